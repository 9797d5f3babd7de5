// The sample packet catalogue: start-up indexes and sizes (the 64-bit
// layouts of the packets with pointers), the initialise, blend and invert
// handlers of the catalogue and of the shading packets, the blend modes, and
// the feature arrays of position packets.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/xcom.h>

#include <quillon/svec.h>
#include <ztsample.h>

#include "../src/svec_catalog_internal.h"
#include "../src/svec_internal.h"

namespace {

const bool k64 = sizeof(void*) == 8;

class SVecCatalogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SVecStartup(), 1); }
    static void TearDownTestSuite() { EXPECT_EQ(SVecShutdown(), 1); }

    // The handler table of a catalogue packet (null when it has none).
    static const VPacketHandlers* Handlers(const char* name)
    {
        int index = VPacketOffset(ZT_SAMPLE_CATEGORY, name);
        void* object = VPacketInterface(ZT_SAMPLE_CATEGORY, index);
        return object ? static_cast<VPacket*>(XObjectPtr(object))->handlers : nullptr;
    }
    static void Blend(const char* name, void* out, const void* a, const void* b, float t, int mode)
    {
        const VPacketHandlers* h = Handlers(name);
        ASSERT_TRUE(h && h->blend) << name;
        h->blend(out, a, b, t, mode);
    }
    static void Init(const char* name, void* packet)
    {
        const VPacketHandlers* h = Handlers(name);
        ASSERT_TRUE(h && h->initialise) << name;
        EXPECT_EQ(h->initialise(packet), 1);
    }
    static void Invert(const char* name, void* packet)
    {
        const VPacketHandlers* h = Handlers(name);
        ASSERT_TRUE(h && h->invert) << name;
        h->invert(packet);
    }
};

TEST_F(SVecCatalogTest, StartUpFixesIndexesSizesAndHandlers)
{
    // Indexes as start-up looks them up; sizes of this machine (packets with
    // pointers are larger on 64-bit); i, b, v: initialise, blend, invert.
    struct Row
    {
        const char* name;
        int index, size32, size64;
        bool i, b, v;
    } rows[] = {
        {"sample.position", 0, 128, 152, 1, 1, 0},
        {"sample.ray", 1, 112, 112, 0, 0, 0},
        {"sample.xfrm", 2, 168, 168, 1, 0, 0},
        {"sample.parms", 3, 224, 224, 0, 1, 1},
        {"sample.mask", 4, 12, 16, 1, 0, 0},
        {"sample.groupMask", 5, 4, 4, 1, 0, 0},
        {"sample.driver", 6, 16, 16, 1, 0, 0},
        {"sample.stencil", 7, 12, 12, 1, 1, 1},
        {"sample.volume", 8, 44, 44, 0, 0, 0},
        {"sample.facet", 9, 224, 224, 0, 0, 0},
        {"sample.bump", 10, 80, 80, 0, 1, 1},
        {"sample.dissolve", 11, 4, 4, 0, 0, 0},
        {"texture.input", 12, 208, 208, 0, 0, 0},
        {"texture.output", 13, 112, 112, 0, 0, 0},
        {"texture.value", 14, 40, 40, 0, 0, 0},
        {"texture.locator", 15, 96, 96, 0, 0, 0},
        {"surface.normal", 16, 72, 72, 0, 1, 0},
        {"shade.opacity", 17, 12, 12, 0, 0, 0},
        {"shade.components", 18, 156, 156, 0, 1, 0},
        {"shade.output", 19, 116, 116, 0, 1, 1},
        {"shade.diffuse", 20, 12, 12, 0, 1, 1},
        {"shade.specular", 21, 12, 12, 0, 1, 1},
        {"shade.mirror", 22, 12, 12, 0, 1, 1},
        {"shade.transparency", 23, 12, 12, 0, 1, 1},
        {"shade.subsurface", 24, 12, 12, 0, 1, 1},
        {"shade.luminosity", 25, 12, 12, 0, 1, 1},
        {"displace", 26, 44, 44, 0, 1, 1},
        {"surfFlags", 27, 44, 48, 0, 1, 0},
        {"surfFog", 28, 32, 32, 0, 0, 0},
        {"fur", 29, 260, 280, 1, 1, 0},
        {"particleSample", 30, 92, 92, 0, 0, 0},
        {"shaderType", 31, 8, 8, 0, 0, 0},
        {"groupLayer", 32, 20, 20, 1, 0, 0},
        {"surface.smoothing", 33, 12, 12, 0, 0, 0},
    };
    ASSERT_EQ(VPacketDefCount(ZT_SAMPLE_CATEGORY), SVC_COUNT);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(VPacketOffset(ZT_SAMPLE_CATEGORY, r.name), r.index);
        EXPECT_EQ(VPacketSize(ZT_SAMPLE_CATEGORY, r.index), k64 ? r.size64 : r.size32);
        const VPacketHandlers* h = Handlers(r.name);
        EXPECT_EQ(h && h->initialise, r.i);
        EXPECT_EQ(h && h->blend, r.b);
        EXPECT_EQ(h && h->invert, r.v);
        // No catalogue packet resets, copies or cleans up by handler.
        EXPECT_TRUE(!h || (!h->reset && !h->copy && !h->cleanup));
    }
    // A second start declares nothing.
    ASSERT_EQ(SVecStartup(), 1);
    EXPECT_EQ(VPacketDefCount(ZT_SAMPLE_CATEGORY), SVC_COUNT);
    EXPECT_EQ(SVecShutdown(), 0);
    EXPECT_EQ(VPacketOffset(ZT_SAMPLE_CATEGORY, "sample.bump"), 10);
}

// A typed sample list: level 0 is zeros, its transform too, while every
// later element is initialised (the transform to identity).
TEST_F(SVecCatalogTest, TypedLevelZeroIsZerosAndLaterTransformsAreIdentity)
{
    void* type = VTypeAllocate(ZT_SAMPLE_CATEGORY);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(VTypeAddPacket(type, "sample.xfrm", VTYPE_SET | VTYPE_GET), 1);
    GenVector* v = GVCreate(ZT_SAMPLE_CATEGORY, type, 1);
    ASSERT_NE(v, nullptr);
    const int xfrm = VPacketOffset(ZT_SAMPLE_CATEGORY, "sample.xfrm");
    for (int element = 0; element < 2; ++element) {
        SCOPED_TRACE(element);
        EXPECT_EQ(GVAppend(v), element);
        const auto* x = static_cast<const ZtSampleXfrm*>(GVPacket(v, xfrm, GV_READ));
        ASSERT_NE(x, nullptr);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(x->matrix0[r][c], element && r == c ? 1.0 : 0.0) << r << c;
    }
    GVDestroy(v);
    XObjectRelease(type);
}

TEST_F(SVecCatalogTest, InitialiseHandlersSetTheirStartValues)
{
    ZtSampleXfrm x;
    memset(&x, 0x55, sizeof(x));
    ASSERT_NO_FATAL_FAILURE(Init("sample.xfrm", &x));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(x.matrix0[r][c], r == c ? 1.0 : 0.0);
            EXPECT_EQ(x.matrix1[r][c], r == c ? 1.0 : 0.0);
        }
    EXPECT_EQ(x.scale[2], 1.0);

    ZtFurParms fur;
    memset(&fur, 0x55, sizeof(fur));
    ASSERT_NO_FATAL_FAILURE(Init("fur", &fur));
    ZtFurParms expect;
    memset(&expect, 0, sizeof(expect));
    expect.scale = 1.0f;
    EXPECT_EQ(memcmp(&fur, &expect, sizeof(fur)), 0);

    // The mask clears its two values and leaves the owner.
    ZtSampleMask mask;
    mask.groupMask = mask.layerMask = 0.5f;
    mask.owner = 7;
    ASSERT_NO_FATAL_FAILURE(Init("sample.mask", &mask));
    EXPECT_EQ(mask.groupMask, 0.0f);
    EXPECT_EQ(mask.layerMask, 0.0f);
    EXPECT_EQ(mask.owner, 7u);
}

TEST_F(SVecCatalogTest, CatalogueBlendsAndInverts)
{
    // Positions: t 0.25 mixes wPos and oPos only; t 1 copies b whole.
    ZtSamplePosition a, b, out;
    memset(&a, 0, sizeof(a));
    memset(&b, 0, sizeof(b));
    memset(&out, 0x11, sizeof(out));
    ZtSamplePosition before;
    memcpy(&before, &out, sizeof(out));
    a.wPos[0] = 4.0;
    b.wPos[0] = 8.0;
    a.oPos[2] = -1.0;
    b.oPos[2] = 3.0;
    b.rayOffset = 9.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("sample.position", &out, &a, &b, 0.25f, 3));
    EXPECT_EQ(out.wPos[0], 5.0);
    EXPECT_EQ(out.oPos[2], 0.0);
    EXPECT_EQ(memcmp(&out.spare, &before.spare, sizeof(ZtSamplePosition) - offsetof(ZtSamplePosition, spare)),
              0);
    EXPECT_EQ(memcmp(out.zero, before.zero, sizeof(out.zero)), 0);
    ASSERT_NO_FATAL_FAILURE(Blend("sample.position", &out, &a, &b, 1.0f, 3));
    EXPECT_EQ(memcmp(&out, &b, sizeof(out)), 0);

    // Displacement invert: largest 0 and amount 0.25 give 0.75, and the
    // vector scales by 3; with a largest distance the amount is m - d.
    ZtDisplace d{};
    d.vector[0] = 1.0f;
    d.vector[1] = -2.0f;
    d.amount = 0.25f;
    ASSERT_NO_FATAL_FAILURE(Invert("displace", &d));
    EXPECT_FLOAT_EQ(d.amount, 0.75f);
    EXPECT_FLOAT_EQ(d.vector[0], 3.0f);
    EXPECT_FLOAT_EQ(d.vector[1], -6.0f);
    d.largest = 2.0f;
    ASSERT_NO_FATAL_FAILURE(Invert("displace", &d));
    EXPECT_FLOAT_EQ(d.amount, 1.25f);
    // Displacement blend: lerps vector, scale and amount, takes the larger
    // largest distance and flag word, leaves the vector displacement.
    ZtDisplace da{}, db{}, dout{};
    da.amount = 1.0f;
    db.amount = 3.0f;
    da.largest = 5.0f;
    db.displaced = 1;
    db.vectorDisp[0] = 9.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("displace", &dout, &da, &db, 0.5f, 0));
    EXPECT_EQ(dout.amount, 2.0f);
    EXPECT_EQ(dout.largest, 5.0f);
    EXPECT_EQ(dout.displaced, 1);
    EXPECT_EQ(dout.vectorDisp[0], 0.0f);

    // Stencil: a mode blends the value only; invert is 1 - value.
    ZtSampleStencil sa{0.25f, 1, 1}, sb{0.75f, 2, 2}, sout{0.0f, 5, 6};
    ASSERT_NO_FATAL_FAILURE(Blend("sample.stencil", &sout, &sa, &sb, 0.5f, 1));
    EXPECT_FLOAT_EQ(sout.value, 0.625f);
    EXPECT_EQ(sout.held, 5);
    ASSERT_NO_FATAL_FAILURE(Invert("sample.stencil", &sout));
    EXPECT_FLOAT_EQ(sout.value, 0.375f);

    // Surface normal: a mode at t 1 still mixes only the shading normal and
    // the strand direction; t 1 with mode 0 copies.
    ZtSurfaceNormal na{}, nb{}, nout{};
    nb.shadeNormal[1] = 1.0f;
    nb.strandDir[2] = 1.0f;
    nb.normal[0] = 1.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("surface.normal", &nout, &na, &nb, 1.0f, 2));
    EXPECT_EQ(nout.shadeNormal[1], 1.0f);
    EXPECT_EQ(nout.strandDir[2], 1.0f);
    EXPECT_EQ(nout.normal[0], 0.0f);

    // Bump invert: the normal and the height, not the amplitude.
    ZtSampleBump bump{};
    bump.normal[0] = 0.25;
    bump.amplitude = 0.5f;
    bump.height = 0.25f;
    ASSERT_NO_FATAL_FAILURE(Invert("sample.bump", &bump));
    EXPECT_EQ(bump.normal[0], 0.75);
    EXPECT_EQ(bump.normal[1], 1.0);
    EXPECT_EQ(bump.height, 0.75f);
    EXPECT_EQ(bump.amplitude, 0.5f);

    // Fur blends to b whatever the opacity.
    ZtFurParms fa{}, fb{}, fout{};
    fb.length = 2.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("fur", &fout, &fa, &fb, 0.0f, 0));
    EXPECT_EQ(fout.length, 2.0f);
}

TEST_F(SVecCatalogTest, MaterialParametersBlend)
{
    ZtSampleParms a{}, b{}, out{};
    a.rough = 0.0f;
    b.rough = 1.0f;
    a.reflRays = 1;
    b.reflRays = 8;
    a.matFlags = ZT_MAT_DOUBLESIDED | 0x100;
    b.matFlags = ZT_MAT_PHYSICAL;
    a.clearBump = 0;
    b.clearBump = 1;
    a.uvSlot = -1;
    b.uvSlot = 4;
    a.reflType = 1;
    b.reflType = 0;
    a.diffColor[0] = 0.2f;
    b.diffColor[0] = 0.6f;
    b.subsPhase = 2.0f;
    out = a; // out is a: fields are read before they are written
    ASSERT_NO_FATAL_FAILURE(Blend("sample.parms", &out, &out, &b, 0.5f, 0));
    EXPECT_FLOAT_EQ(out.rough, 0.5f);
    float e = static_cast<float>(pow(2.0, 10.0 * (1.0 - sqrt(0.5)) + 4.0));
    EXPECT_NEAR(out.specExpU, 121.85, 0.01);
    EXPECT_FLOAT_EQ(out.specExpU, e);
    EXPECT_FLOAT_EQ(out.specExpV, e);
    EXPECT_EQ(out.reflRays, 4); // 4.5 truncated
    EXPECT_FLOAT_EQ(out.diffColor[0], 0.4f);
    EXPECT_FLOAT_EQ(out.subsPhase, 1.0f);
    // From 0.5 on, b's flags win and a keeps only bits outside 0xF0003.
    EXPECT_EQ(out.matFlags, 0x100 | ZT_MAT_PHYSICAL);
    EXPECT_EQ(out.clearBump, 1);
    EXPECT_EQ(out.uvSlot, 4);
    EXPECT_EQ(out.reflType, 1); // never written

    out = b;
    ASSERT_NO_FATAL_FAILURE(Blend("sample.parms", &out, &a, &b, 0.49f, 0));
    EXPECT_EQ(out.matFlags, a.matFlags);
    EXPECT_EQ(out.clearBump, 0);
    EXPECT_EQ(out.reflType, 0);

    // t 1 with mode 0 copies b; aniso tilts the exponents; invert is the
    // diffuse colour only.
    ASSERT_NO_FATAL_FAILURE(Blend("sample.parms", &out, &a, &b, 1.0f, 0));
    EXPECT_EQ(memcmp(&out, &b, sizeof(out)), 0);
    b.aniso = 0.2f;
    ASSERT_NO_FATAL_FAILURE(Blend("sample.parms", &out, &b, &b, 0.5f, 0));
    EXPECT_FLOAT_EQ(out.specExpU, 16.0f * 2.0f);
    EXPECT_FLOAT_EQ(out.specExpV, 16.0f / 2.0f);
    out.diffColor[0] = 0.25f;
    out.specColor[0] = 0.25f;
    ASSERT_NO_FATAL_FAILURE(Invert("sample.parms", &out));
    EXPECT_EQ(out.diffColor[0], 0.75f);
    EXPECT_EQ(out.specColor[0], 0.25f);
}

TEST_F(SVecCatalogTest, ShadingResultsAndSurfaceFlagsBlend)
{
    // surfFlags at 0.5: a's occlusion bit (outside 0xF0F33) stays, a's
    // shadow casting goes when b lacks it; below 0.5 a's flags stay whole.
    ZtSurfFlags a{}, b{}, out{};
    a.surfFlags = ZT_SURF_OCCLUSION | ZT_SURF_CASTSHADOW;
    b.surfFlags = ZT_SURF_CAMERA;
    a.alphaVal = 0.0f;
    b.alphaVal = 1.0f;
    b.indType = 5;
    ASSERT_NO_FATAL_FAILURE(Blend("surfFlags", &out, &a, &b, 0.5f, 0));
    EXPECT_EQ(out.surfFlags, ZT_SURF_OCCLUSION | ZT_SURF_CAMERA);
    EXPECT_FLOAT_EQ(out.alphaVal, 0.5f);
    EXPECT_EQ(out.indType, 0);
    ASSERT_NO_FATAL_FAILURE(Blend("surfFlags", &out, &a, &b, 1.0f, 0)); // no copy case
    EXPECT_EQ(out.indType, 0);
    ASSERT_NO_FATAL_FAILURE(Blend("surfFlags", &out, &a, &b, 0.25f, 0));
    EXPECT_EQ(out.surfFlags, a.surfFlags);

    // shade.output: colour and alpha only; invert turns black white and
    // leaves alpha.
    ZtShadeOutput oa{}, ob{}, oout{};
    ob.color[1] = 1.0f;
    ob.alpha = 1.0f;
    ob.depth = 7.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("shade.output", &oout, &oa, &ob, 0.5f, 1));
    EXPECT_FLOAT_EQ(oout.color[1], 0.5f);
    EXPECT_FLOAT_EQ(oout.alpha, 0.5f);
    EXPECT_EQ(oout.depth, 0.0f);
    ZtShadeOutput black{};
    black.alpha = 0.3f;
    ASSERT_NO_FATAL_FAILURE(Invert("shade.output", &black));
    EXPECT_EQ(black.color[0], 1.0f);
    EXPECT_EQ(black.alpha, 0.3f);

    // shade.components mixes all thirteen colours; the shade colours too.
    ZtShadeComponents ca{}, cb{}, cout{};
    cb.illumUns[2] = 2.0f;
    cb.diffuse[0] = 2.0f;
    ASSERT_NO_FATAL_FAILURE(Blend("shade.components", &cout, &ca, &cb, 0.5f, 0));
    EXPECT_EQ(cout.illumUns[2], 1.0f);
    EXPECT_EQ(cout.diffuse[0], 1.0f);
    ZtShadeColor s{{0.25f, 0.5f, 1.0f}}, t{{1.0f, 1.0f, 1.0f}};
    ASSERT_NO_FATAL_FAILURE(Blend("shade.mirror", &s, &s, &t, 1.0f, 6)); // multiply
    EXPECT_EQ(s.color[0], 0.25f);
    ASSERT_NO_FATAL_FAILURE(Invert("shade.luminosity", &s));
    EXPECT_EQ(s.color[0], 0.75f);
}

TEST_F(SVecCatalogTest, RenderSampleTypeAndAccessors)
{
    // The 34 packets lie 8-byte aligned in one level: 2,540 bytes on a
    // 64-bit machine.
    void* render = RenderSampleVType();
    ASSERT_NE(render, nullptr);
    ASSERT_EQ(VTypeCount(render), SVC_COUNT);
    EXPECT_EQ(VTypeSize(render), k64 ? 2540 : 2500);
    void* pair = VTypeAllocate(ZT_SAMPLE_CATEGORY);
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(VTypeAddPacket(pair, ZT_PACKET_POSITION, 3), 1);
    ASSERT_EQ(VTypeAddPacket(pair, ZT_PACKET_RAY, 3), 1);
    EXPECT_EQ(VTypePacketOffset(pair, 1), k64 ? 152 : 128);
    EXPECT_EQ(VTypeSize(pair), k64 ? 264 : 240);

    // Every accessor answers the packet's place at the materialised level.
    GenVector* v = GVCreate(ZT_SAMPLE_CATEGORY, render, 0);
    ASSERT_NE(v, nullptr);
    using Accessor = void* (*)(GenVector*);
#define ROW(fn, slot)                                                                                        \
    {                                                                                                        \
        reinterpret_cast<Accessor>(fn), slot, #fn                                                            \
    }
    struct Row
    {
        Accessor get;
        int index;
        const char* name;
    } rows[] = {
        ROW(SVPositionPacket, 0),
        ROW(SVRayPacket, 1),
        ROW(SVTransformPacket, 2),
        ROW(SVParmsPacket, 3),
        ROW(SVMaskPacket, 4),
        ROW(SVGroupMaskPacket, 5),
        ROW(SVDriverPacket, 6),
        ROW(SVStencilPacket, 7),
        ROW(SVVolumePacket, 8),
        ROW(SVFacetPacket, 9),
        ROW(SVBumpPacket, 10),
        ROW(SVDissolvePacket, 11),
        ROW(SVTxtrInputPacket, 12),
        ROW(SVTxtrOutputPacket, 13),
        ROW(SVTxtrValuePacket, 14),
        ROW(SVTxtrLocatorPacket, 15),
        ROW(SVSurfNormalPacket, 16),
        ROW(SVShadeOpacityPacket, 17),
        ROW(SVShadeComponentsPacket, 18),
        ROW(SVShadeOutputPacket, 19),
        ROW(SVShadeDiffusePacket, 20),
        ROW(SVShadeSpecularPacket, 21),
        ROW(SVShadeMirrorPacket, 22),
        ROW(SVShadeTransparencyPacket, 23),
        ROW(SVShadeSubsurfacePacket, 24),
        ROW(SVShadeLuminosityPacket, 25),
        ROW(SVDisplace, 26),
        ROW(SVShadeFlags, 27),
        ROW(SVShadeFog, 28),
        ROW(SVFurParms, 29),
        ROW(SVParticleSample, 30),
        ROW(SVShaderType, 31),
        ROW(SVGroupLayer, 32),
        ROW(SVSurfSmoothPacket, 33),
    };
#undef ROW
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.get(v), GVPacket(v, r.index, GV_READ));
    }
    // After a push the accessors see the level once GVPacket materialised it.
    SVParmsPacket(v)->rough = 0.25f;
    GVPush(v);
    ASSERT_NE(GVPacket(v, 3, GV_READ), nullptr);
    EXPECT_EQ(SVParmsPacket(v), GVPacket(v, 3, GV_READ));
    EXPECT_EQ(SVParmsPacket(v)->rough, 0.25f);
    GVPop(v);
    GVDestroy(v);

    // A vector whose type lacks a packet answers null for it.
    GenVector* w = GVCreate(ZT_SAMPLE_CATEGORY, pair, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(SVRayPacket(w), nullptr);
    EXPECT_EQ(SVParmsPacket(w), nullptr);
    EXPECT_EQ(SVSurfSmoothPacket(w), nullptr);
    GVDestroy(w);
    XObjectRelease(pair);
}

TEST(SVecBlendModes, EachModeMixesOneValue)
{
    struct Row
    {
        float c, v, t;
        int mode;
        float expect;
    } rows[] = {
        {0.25f, 0.75f, 0.5f, 0, 0.5f},   {0.25f, 0.75f, 0.5f, 1, 0.625f}, // add: r = 1
        {0.75f, 0.25f, 1.0f, 2, 0.5f},   {0.25f, 0.75f, 1.0f, 3, 0.5f},
        {0.25f, 1.0f, 1.0f, 4, 0.5f},    {0.0f, 0.0f, 1.0f, 5, 0.0f}, // divide
        {0.0f, 1.0f, 1.0f, 5, 1.0f},     {0.5f, 0.5f, 1.0f, 6, 0.25f},
        {0.5f, 0.5f, 1.0f, 7, 0.75f},    {0.4f, 0.5f, 1.0f, 8, 0.2f},    // overlay: c * v
        {0.6f, 0.5f, 1.0f, 8, 0.6f},     {0.5f, 0.25f, 1.0f, 9, 0.375f}, // softlight
        {0.25f, 0.75f, 1.0f, 9, 0.375f}, {-1.0f, 0.75f, 1.0f, 9, 0.0f},
        {0.5f, 0.4f, 1.0f, 10, 0.2f},    {0.5f, 0.75f, 1.0f, 10, 0.75f}, // hardlight
        {0.3f, 0.6f, 1.0f, 11, 0.3f},    {0.3f, 0.6f, 1.0f, 12, 0.6f},
        {0.25f, 0.5f, 1.0f, 13, 0.5f},   {0.75f, 0.5f, 1.0f, 13, 1.0f}, // colordodge
        {0.0f, 0.5f, 1.0f, 13, 0.0f},    {0.5f, 1.0f, 1.0f, 13, 1.0f},
        {1.0f, 0.0f, 1.0f, 14, 1.0f},    {0.5f, 0.0f, 1.0f, 14, 0.0f}, // colorburn
        {0.75f, 0.5f, 1.0f, 14, 0.5f},   {0.25f, 0.5f, 1.0f, 14, 0.0f},
        {0.4f, 0.5f, 1.0f, 15, 0.4f},    {0.4f, 0.9f, 1.0f, 20, 0.0f}, // unknown mode
        {0.4f, 0.9f, 0.5f, 20, 0.2f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " c " << r.c << " v " << r.v << " t " << r.t);
        EXPECT_NEAR(ScalarBlendValue(r.c, r.v, r.t, r.mode), r.expect, 1e-6);
        float a[3] = {r.c, 0.0f, r.c}, b[3] = {r.v, 0.0f, r.v}, out[3];
        EXPECT_EQ(ColorBlendValue(out, a, b, r.t, r.mode), out);
        EXPECT_NEAR(out[2], r.expect, 1e-6);
    }
}

TEST(SVecPositionFeatures, ArraysForNFeatures)
{
    ZtSamplePosition p;
    memset(&p, 0x7F, sizeof(p));
    EXPECT_EQ(SVPositionUVNew(&p, 0), nullptr);
    EXPECT_EQ(p.features, nullptr);
    EXPECT_EQ(p.featureFlags, nullptr);
    EXPECT_EQ(p.featureVectors, nullptr);
    SVPositionUVFree(&p, 0); // nothing to free

    float* vectors = SVPositionUVNew(&p, 3);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(vectors, p.featureVectors);
    ASSERT_NE(p.features, nullptr);
    ASSERT_NE(p.featureFlags, nullptr);
    EXPECT_EQ(p.features[2], 0.0f);
    EXPECT_EQ(p.featureFlags[2], 0);
    EXPECT_EQ(vectors[8], 0.0f);
    SVPositionUVFree(&p, 3);
    EXPECT_EQ(p.features, nullptr);
    EXPECT_EQ(p.featureVectors, nullptr);
}

} // namespace
