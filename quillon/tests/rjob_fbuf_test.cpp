// Frame buffers: layers and their keys, channel names of composed layers,
// gamma and dither, every built-in buffer type's accumulation, render
// buffers outside their size, saving through a layered-image saver and image
// attributes.
#include <gtest/gtest.h>

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include <assert_made.h>

#include <sollum/ckpt.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <quillon/rjob.h>
#include <quillon/svec.h>

#include "rjob_fixture.h"

namespace {

using rjobfx::RJobTest;
using rjobfx::SavedLayer;
using rjobfx::T;

using Names = std::vector<std::string>;

struct FrameBuffer
{
    explicit FrameBuffer(int w, int h) : fb(XFrameBufferCreate(w, h)) {}
    ~FrameBuffer() { XFrameBufferDestroy(fb); }
    XFrameBuffer* fb;
};

struct Layered
{
    explicit Layered(void* i) : image(i) {}
    ~Layered()
    {
        if (image)
            XObjectRelease(image);
    }
    void* image;
};

class FrameBufferTest : public RJobTest
{
};

TEST_F(FrameBufferTest, ComposedLayersGetTheirChannelNames)
{
    FrameBuffer f(3, 2);
    ASSERT_MADE(f.fb);
    struct Case
    {
        const char* type;
        const char* name;
        int standard;
        const char* layer; // expected layer name
        Names channels;
    } cases[] = {
        {"shade.color", "Color", 1, "Color", {"R", "G", "B"}},
        {"shade.alpha", "Alpha", 1, "Alpha", {"A"}},
        {"depth", "Depth", 1, "Depth", {"Z"}},
        {"shade.normal", "a;b;c", 0, "a;b;c", {"a", "b", "c"}},
        {"geo.normal", "n", 0, "n", {"n.R", "n.G", "n.B"}},
        {"motion", "", 0, "layer", {"layer.R", "layer.G", "layer.B"}},
        {"geo.uv", "uv", 1, "uv", {"uv.R", "uv.G", "uv.B"}}, // standard names only for the three types
        {"shadow", "sh", 0, "sh", {"sh"}},
    };
    for (const Case& c : cases)
        ASSERT_NE(BufferAllocate(f.fb, c.type, 0, c.name, c.standard), nullptr) << c.type;

    // A later layer of the same type without standard names leaves the
    // channels of the earlier frame buffer's layer alone.
    FrameBuffer other(3, 2);
    ASSERT_NE(BufferAllocate(other.fb, "shade.color", 0, "plain", 0), nullptr);

    int count = -1;
    Layered image(XFrameBufferAsLayeredImageByLine(f.fb, 3, 2, 1.0, nullptr, nullptr, nullptr, 0, &count));
    ASSERT_MADE(image.image);
    EXPECT_EQ(count, 8);
    const std::vector<SavedLayer> layers = rjobfx::ReadLayers(image.image);
    ASSERT_EQ(layers.size(), std::size(cases));
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].name, cases[i].layer) << cases[i].type;
        EXPECT_EQ(layers[i].channels, cases[i].channels) << cases[i].type;
    }
    Layered second(XFrameBufferAsLayeredImageByLine(other.fb, 3, 2, 1.0, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_MADE(second.image);
    EXPECT_EQ(rjobfx::ReadLayers(second.image)[0].channels, (Names{"plain.R", "plain.G", "plain.B"}));
}

TEST_F(FrameBufferTest, GammaAndDitherApplyOnlyToBufferRows)
{
    FrameBuffer f(2, 1);
    void* color = BufferAllocate(f.fb, "shade.color", 0, "c", 1);
    ASSERT_NE(color, nullptr);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            T(color)->Pixel(color, x, 0)[c] = 0.25f + 0.125f * static_cast<float>(c);
    const int flags = T(color)->Flags(color);
    ASSERT_EQ(flags & 0x6, 0x6);

    auto compose = [&](double gamma, FrameBufferLineFn line) {
        Layered image(XFrameBufferAsLayeredImageByLine(f.fb, 2, 1, gamma, line, nullptr, nullptr, 0, nullptr));
        EXPECT_NE(image.image, nullptr);
        return image.image ? rjobfx::ReadLayers(image.image)[0].pixels : std::vector<float>();
    };

    // Gamma 1 with flag 0x4: no power; the dither adds one amount per pixel
    // to its three components, below 1/255.
    std::vector<float> px = compose(1.0, nullptr);
    ASSERT_EQ(px.size(), 6u);
    for (int x = 0; x < 2; ++x) {
        const float amount = px[x * 3] - 0.25f;
        EXPECT_GT(amount, 0.0f);
        EXPECT_LT(amount, 1.0f / 255.0f);
        EXPECT_FLOAT_EQ(px[x * 3 + 1], 0.375f + amount);
        EXPECT_FLOAT_EQ(px[x * 3 + 2], 0.5f + amount);
    }

    // Without dither, gamma 2 takes the square root.
    ASSERT_EQ(T(color)->SetFlags(color, flags & ~0x2), ZTe_OK);
    px = compose(2.0, nullptr);
    ASSERT_EQ(px.size(), 6u);
    EXPECT_FLOAT_EQ(px[0], 0.5f);
    EXPECT_FLOAT_EQ(px[2], sqrtf(0.5f));

    // A line function's rows are taken as they are.
    static const float kRow[] = {0.25f, 0.375f, 0.5f, 0.25f, 0.375f, 0.5f};
    ASSERT_EQ(T(color)->SetFlags(color, flags), ZTe_OK);
    px = compose(2.0, [](void*, int) -> const float* { return kRow; });
    EXPECT_EQ(px, std::vector<float>(std::begin(kRow), std::end(kRow)));
}

TEST_F(FrameBufferTest, LayersAreFoundByTypeAndKey)
{
    FrameBuffer f(4, 4);
    void* first = BufferAllocate(f.fb, "depth", 5, "d5", 0);
    void* second = BufferAllocate(f.fb, "depth", 7, "d7", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(BufferLookup(f.fb, "depth", 0), first);
    EXPECT_EQ(BufferLookup(f.fb, "depth", 7), second);
    EXPECT_EQ(BufferLookup(f.fb, "depth", 9), nullptr);
    EXPECT_EQ(BufferLookup(f.fb, "shadow", 0), nullptr);
    EXPECT_EQ(BufferAllocate(f.fb, "depth", 7, "again", 1), second);
    EXPECT_EQ(BufferAllocate(f.fb, "depth", 0, "any", 1), first);
    EXPECT_EQ(BufferCount(f.fb), 2);
    EXPECT_EQ(BufferByIndex(f.fb, 1), second);
    EXPECT_EQ(BufferByIndex(f.fb, 2), nullptr);
    EXPECT_EQ(BufferByIndex(f.fb, -1), nullptr);

    void* user = nullptr;
    ASSERT_EQ(T(second)->UserData(second, &user), ZTe_OK);
    EXPECT_STREQ(static_cast<const char*>(user), "d7");

    // An unknown type raises ZTe_NOTFOUND and adds nothing.
    void* unknown = reinterpret_cast<void*>(1);
    const ZTresult code = CkptBoundary([&] {
        unknown = BufferAllocate(f.fb, "no.such.type", 0, "x", 0);
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_NOTFOUND);
    EXPECT_EQ(BufferCount(f.fb), 2);

    // The same through the "frameBuffer" object.
    void* exported = XFrameBufferToExport(f.fb);
    ASSERT_MADE(exported);
    auto* fbi = static_cast<IZtFrameBuffer*>(exported);
    EXPECT_EQ(fbi->table->Count(exported), 2);
    EXPECT_EQ(fbi->table->Lookup(exported, "depth", 7), second);
    EXPECT_EQ(fbi->table->ByIndex(exported, 0), first);
    void* alpha = fbi->table->Allocate(exported, "shade.alpha", 0, "a", 1);
    EXPECT_NE(alpha, nullptr);
    EXPECT_EQ(fbi->table->Allocate(exported, "no.such.type", 0, "x", 0), nullptr);
    EXPECT_EQ(BufferCount(f.fb), 3);
    XObjectRelease(exported);
}

// Every built-in type: a sample with a distinct value in every field,
// accumulated at weight 0.5, puts half the named field into the pixel.
TEST_F(FrameBufferTest, EveryBuiltInTypeAccumulatesItsField)
{
    void* type = VTypeAllocate("sample");
    ASSERT_MADE(type);
    for (const char* p : {"shade.output", "shade.components", "sample.parms"})
        ASSERT_EQ(VTypeAddPacket(type, p, VTYPE_SET | VTYPE_GET), 1) << p;
    GenVector* v = GVCreate("sample", type, 0);
    XObjectRelease(type);
    ASSERT_MADE(v);
    auto* out = static_cast<ZtShadeOutput*>(GVPacket(v, VPacketOffset("sample", "shade.output"), GV_WRITE));
    auto* comp = static_cast<ZtShadeComponents*>(GVPacket(v, VPacketOffset("sample", "shade.components"), GV_WRITE));
    auto* parms = static_cast<ZtSampleParms*>(GVPacket(v, VPacketOffset("sample", "sample.parms"), GV_WRITE));
    ASSERT_TRUE(out && comp && parms);
    float next = 1.0f;
    auto fill = [&](void* p, size_t bytes) {
        float* f = static_cast<float*>(p);
        for (size_t i = 0; i < bytes / sizeof(float); ++i, next += 1.0f)
            f[i] = next;
    };
    fill(out, sizeof(*out));
    fill(comp, sizeof(*comp));
    fill(parms, offsetof(ZtSampleParms, bump));

    struct Case
    {
        const char* type;
        const float* rgb;  // three floats, or one
        const float* scale; // null: 1
    } cases[] = {
        {"shade.color", out->color, nullptr},         {"shade.alpha", &out->alpha, nullptr},
        {"depth", &out->depth, nullptr},              {"motion", out->motion, nullptr},
        {"shadow", &out->shadow, nullptr},            {"occl.ambient", &out->occlAmbient, nullptr},
        {"occl.reflect", &out->occlReflect, nullptr}, {"shade.normal", out->normal, nullptr},
        {"geo.normal", out->geoNormal, nullptr},      {"geo.uv", out->uv, nullptr},
        {"geo.dpdu", out->dPdu, nullptr},             {"geo.dpdv", out->dPdv, nullptr},
        {"ic.position", out->color, nullptr},         {"ic.value", out->icValue, nullptr},
        {"shade.diffuse", comp->diffuse, nullptr},    {"shade.diffDir", comp->diffDir, nullptr},
        {"shade.diffInd", comp->diffInd, nullptr},    {"shade.diffUns", comp->diffUns, nullptr},
        {"shade.specular", comp->specular, nullptr},  {"shade.reflection", comp->reflection, nullptr},
        {"shade.transparency", comp->transparency, nullptr}, {"shade.subsurface", comp->subsurface, nullptr},
        {"shade.luminosity", comp->luminosity, nullptr}, {"shade.illum", comp->illum, nullptr},
        {"shade.illumDir", comp->illumDir, nullptr},  {"shade.illumInd", comp->illumInd, nullptr},
        {"shade.illumUns", comp->illumUns, nullptr},  {"mat.diffuse", parms->diffColor, &parms->diffAmount},
        {"mat.specular", parms->specColor, &parms->specAmount},
        {"mat.reflection", parms->reflColor, &parms->reflAmount},
    };
    ASSERT_EQ(std::size(cases), 30u);
    FrameBuffer f(2, 2);
    for (const Case& c : cases) {
        void* b = BufferAllocate(f.fb, c.type, 0, c.type, 0);
        ASSERT_NE(b, nullptr) << c.type;
        const int n = T(b)->Components(b) == 1 ? 3 : 1;
        EXPECT_EQ(T(b)->VectorType(b) != nullptr, true) << c.type;
        ASSERT_EQ(T(b)->Accumulate(b, v, 1, 1, 0.5f), ZTe_OK);
        const float* px = T(b)->Pixel(b, 1, 1);
        ASSERT_NE(px, nullptr);
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(px[i], 0.5f * c.rgb[i] * (c.scale ? *c.scale : 1.0f)) << c.type << " " << i;
        EXPECT_EQ(T(b)->Pixel(b, 0, 0)[0], 0.0f) << c.type;
        const char* name = nullptr;
        T(b)->TypeName(b, &name);
        EXPECT_STREQ(name, c.type);
    }
    GVDestroy(v);

    OrdArray* list = RenderBufferList();
    ASSERT_NE(list, nullptr);
    for (const Case& c : cases)
        EXPECT_GE(OrdLookupString(list, c.type), 0) << c.type;
}

TEST_F(FrameBufferTest, RenderBuffersRefusePlacesOutsideThem)
{
    static RenderBufferAccessFn cell = [](GenVector*, float* pixel, float weight) { pixel[0] += weight; };
    ASSERT_NE(FloatBufferDefine("test.count", 0, 0, nullptr, &cell), nullptr);
    ASSERT_NE(FloatBufferDefine("test.odd", 2, 0, nullptr, nullptr), nullptr);
    FrameBuffer f(3, 2);
    void* b = BufferAllocate(f.fb, "test.count", 0, "n", 0);
    ASSERT_NE(b, nullptr);
    struct Place
    {
        int x, y;
        bool inside;
    } places[] = {{0, 0, true}, {2, 1, true}, {3, 0, false}, {0, 2, false}, {-1, 0, false}, {0, -1, false}};
    for (const Place& p : places) {
        EXPECT_EQ(T(b)->Pixel(b, p.x, p.y) != nullptr, p.inside) << p.x << "," << p.y;
        EXPECT_EQ(T(b)->Accumulate(b, nullptr, p.x, p.y, 1.0f), ZTe_OK);
        EXPECT_EQ(T(b)->Clear(b, p.x, p.y), ZTe_OK);
    }
    EXPECT_EQ(T(b)->Row(b, 1), T(b)->Pixel(b, 0, 1));
    EXPECT_EQ(T(b)->Row(b, 2), nullptr);
    EXPECT_EQ(T(b)->Row(b, -1), nullptr);
    ASSERT_EQ(T(b)->Accumulate(b, nullptr, 1, 0, 2.0f), ZTe_OK);
    EXPECT_EQ(T(b)->Pixel(b, 1, 0)[0], 2.0f);

    // A cell whose function is null adds nothing.
    RenderBufferAccessFn saved = cell;
    cell = nullptr;
    EXPECT_EQ(T(b)->Accumulate(b, nullptr, 1, 0, 2.0f), ZTe_OK);
    cell = saved;
    EXPECT_EQ(T(b)->Pixel(b, 1, 0)[0], 2.0f);

    // Sizes that cannot be held, and a component flag other than 0 or 1.
    void* color = BufferAllocate(f.fb, "shade.color", 0, "c", 0);
    ASSERT_NE(color, nullptr);
    T(color)->Pixel(color, 2, 1)[2] = 4.0f;
    EXPECT_EQ(T(color)->Allocate(color, 0x7fffffff, 0x7fffffff), ZTe_OUTOFMEMORY);
    EXPECT_EQ(T(color)->Allocate(color, -1, 2), ZTe_INVALIDARG);
    EXPECT_EQ(T(color)->Pixel(color, 2, 1)[2], 4.0f) << "a refused size keeps the pixels";
    void* odd = BufferAllocate(f.fb, "test.odd", 0, "odd", 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(T(odd)->Pixel(odd, 0, 0), nullptr);

    // A composition larger than the frame buffer is refused.
    EXPECT_EQ(XFrameBufferAsLayeredImageByLine(f.fb, 4, 2, 1.0, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(XFrameBufferAsLayeredImageByLine(f.fb, 3, 3, 1.0, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    // A layer buffer made smaller afterwards composes rows it lacks as 0.
    void* shrunk = BufferAllocate(f.fb, "depth", 0, "d", 0);
    ASSERT_NE(shrunk, nullptr);
    ASSERT_EQ(T(shrunk)->Allocate(shrunk, 1, 1), ZTe_OK);
    T(shrunk)->Pixel(shrunk, 0, 0)[0] = 5.0f;
    Layered image(XFrameBufferAsLayeredImageByLine(f.fb, 3, 2, 1.0, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_MADE(image.image);
    const std::vector<SavedLayer> layers = rjobfx::ReadLayers(image.image);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[3].pixels, std::vector<float>(6, 0.0f));

    FrameBuffer empty(3, 2);
    EXPECT_EQ(XFrameBufferAsLayeredImageByLine(empty.fb, 3, 2, 1.0, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(XFrameBufferAsLayeredImageByLine(nullptr, 3, 2, 1.0, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
}

struct Done
{
    int calls = 0;
};

TEST_F(FrameBufferTest, SavingAnswersTheLayerCountOrZeroOnFailure)
{
    FrameBuffer f(2, 2);
    void* depth = BufferAllocate(f.fb, "depth", 0, "Depth", 1);
    ASSERT_NE(BufferAllocate(f.fb, "shade.alpha", 0, "Alpha", 1), nullptr);
    ASSERT_NE(depth, nullptr);
    T(depth)->Pixel(depth, 1, 1)[0] = 3.5f;
    Done done;
    FrameBufferDoneFn onDone = [](void* data, void* write) {
        ++static_cast<Done*>(data)->calls;
        static const int32_t kFrame = 12;
        void* layered = XObjectQuery(write, GUIDLookup(ZT_GUID_LAYEREDIMAGE));
        XFrameBufferAttribute(layered, "frame", "integer", &kFrame);
        XObjectRelease(layered);
    };
    EXPECT_EQ(XFrameBufferSaveByLine(f.fb, 2, 2, "$RJobTest", "/tmp/unused.layers", 1.0, nullptr, onDone, &done,
                                     0, nullptr),
              2);
    EXPECT_EQ(done.calls, 1);
    ASSERT_EQ(saver_.layers.size(), 2u);
    EXPECT_EQ(saver_.layers[0].channels, Names{"Z"});
    EXPECT_EQ(saver_.layers[0].pixels, (std::vector<float>{0, 0, 0, 3.5f}));

    saver_.answer = ZTe_IO_ERROR;
    EXPECT_EQ(XFrameBufferSaveByLine(f.fb, 2, 2, "$RJobTest", "/tmp/unused.layers", 1.0, nullptr, nullptr,
                                     nullptr, 0, nullptr),
              0);
    EXPECT_EQ(saver_.saves, 2);
    FrameBuffer empty(2, 2);
    EXPECT_EQ(XFrameBufferSaveByLine(empty.fb, 2, 2, "$RJobTest", "/tmp/unused.layers", 1.0, nullptr, nullptr,
                                     nullptr, 0, nullptr),
              0);
    EXPECT_EQ(saver_.saves, 2);
}

TEST_F(FrameBufferTest, AttributesAreAddedAndSetByTheirKind)
{
    FrameBuffer f(1, 1);
    ASSERT_NE(BufferAllocate(f.fb, "depth", 0, "Depth", 1), nullptr);
    Layered image(XFrameBufferAsLayeredImageByLine(f.fb, 1, 1, 1.0, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_MADE(image.image);
    const int32_t frame = 12;
    const double exposure = 0.25;
    XFrameBufferAttribute(image.image, "frame", "integer", &frame);
    XFrameBufferAttribute(image.image, "exposure", "float", &exposure);
    XFrameBufferAttribute(image.image, "camera", "string", "Camera 1");
    XFrameBufferAttribute(image.image, "empty", "integer", nullptr);
    XFrameBufferAttribute(image.image, "bad", "no.such.value.type", &frame);
    XFrameBufferAttribute(nullptr, "frame", "integer", &frame);

    void* a = XObjectQuery(image.image, GUIDLookup(ZT_GUID_ATTRIBUTES));
    ASSERT_MADE(a);
    auto* t = static_cast<IZtAttributes*>(a)->table;
    uint32_t index = 0;
    int32_t i = 0;
    double d = 0;
    char text[32] = {};
    ASSERT_EQ(t->Lookup(a, "frame", &index), ZTe_OK);
    EXPECT_EQ(t->GetInt(a, index, &i), ZTe_OK);
    EXPECT_EQ(i, 12);
    ASSERT_EQ(t->Lookup(a, "exposure", &index), ZTe_OK);
    EXPECT_EQ(t->GetFlt(a, index, &d), ZTe_OK);
    EXPECT_EQ(d, 0.25);
    ASSERT_EQ(t->Lookup(a, "camera", &index), ZTe_OK);
    EXPECT_EQ(t->GetString(a, index, text, sizeof(text)), ZTe_OK);
    EXPECT_STREQ(text, "Camera 1");
    EXPECT_EQ(t->Lookup(a, "empty", &index), ZTe_OK);
    EXPECT_NE(t->Lookup(a, "bad", &index), ZTe_OK);
    XObjectRelease(a);
}

} // namespace
