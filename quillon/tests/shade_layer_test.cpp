// shade_layer_test.cpp -- the layer filter: how a texture's output is
// blended into the effect it drives (opacity, modes, alpha, invert), the
// mask handshake between a mask layer and the layer it masks, whole-packet
// layers and their copies, the effect a layer drives, and when no filter is
// made.
#include <gtest/gtest.h>

#include <cmath>

#include <quillon/action.h>

#include "shade_fixture.h"

namespace {

// The texture a test layer runs: writes the scripted output, or (packet
// layers) diffAmount; may list vertex maps.
struct Texture
{
    ZtTextureOutput output = {};
    float diffAmount = 1.0f;
    int32_t maps = 0;
    int runs = 0;

    static Texture* Of(void* self) { return static_cast<Texture*>(XObjectPtr(self)); }
    static void Evaluate(void* self, GenVector* vector, int32_t) noexcept
    {
        Texture* t = Of(self);
        ++t->runs;
        if (ZtTextureOutput* out = SVTxtrOutputPacket(vector))
            *out = t->output;
        else if (ZtSampleParms* parms = SVParmsPacket(vector))
            parms->diffAmount = t->diffAmount;
    }
    static int32_t Count(void* self) noexcept { return Of(self)->maps; }

    // A new textureEval object over the record, one reference.
    void* Make()
    {
        static IZtTextureEvalTable evalTable = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                Evaluate, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr};
        static IZtTextureVMapTable vmapTable = {nullptr, nullptr, nullptr, Count, nullptr, nullptr};
        if (!XCOMSetPacket("test.texture", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.texture", nullptr);
            XCOMAddInterface("test.texture", ShadeEvalGuid(), &evalTable);
            XCOMAddInterface("test.texture", ShadeVMapGuid(), &vmapTable);
        }
        return XObjectAllocate("test.texture", this, ShadeEvalGuid());
    }
};

ZtTextureOutput Direct(double x, double alpha = 1.0)
{
    ZtTextureOutput o = {};
    o.kind = 1;
    o.x0 = x;
    o.a0 = o.a1 = alpha;
    o.c0[0] = o.c0[1] = o.c0[2] = x;
    return o;
}

class LayerTest : public ShadeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShadeTest::SetUp());
        sampleType = VTypeAllocate("sample");
        for (const char* name : {"sample.mask", "texture.input", "texture.output", "texture.value", "sample.parms"})
            ASSERT_EQ(VTypeAddPacket(sampleType, name, VTYPE_SET | VTYPE_GET), 1) << name;
        vector = GVCreate("sample", sampleType, 0);
        ASSERT_NE(vector, nullptr);
        packetType = VTypeAllocate("sample");
        VTypeAddPacket(packetType, "sample.parms", VTYPE_SET | VTYPE_GET);
        packets = GVCreate("sample", packetType, 0);
        ASSERT_NE(packets, nullptr);
    }
    void TearDown() override
    {
        for (void* f : filters)
            XObjectRelease(f);
        for (GenVector* v : {vector, packets})
            if (v)
                GVDestroy(v);
        for (void* t : {sampleType, packetType})
            if (t)
                XObjectRelease(t);
        ShadeTest::TearDown();
    }

    // A layer filter around the texture, released at the end.
    void* Wrap(Texture& t, const char* effect, double opacity, int blend = 0, int invert = 0,
               uint32_t flags = TLAYER_FLAG_EFFECT, void* layerType = nullptr)
    {
        void* f = TLayerFilterWrap(t.Make(), layerType, effect, flags, opacity, blend, invert, nullptr);
        if (f)
            filters.push_back(f);
        return f;
    }

    static const IZtTextureEvalTable* Eval(void* f) { return *static_cast<IZtTextureEvalTable* const*>(f); }

    // diffAmount after evaluating the filter on a sample holding base.
    float Shade(void* f, float base)
    {
        GVReset(vector);
        SVParmsPacket(vector)->diffAmount = base;
        Eval(f)->Evaluate(f, vector, 0);
        return SVParmsPacket(vector)->diffAmount;
    }

    void* sampleType = nullptr;
    void* packetType = nullptr;
    GenVector* vector = nullptr;
    GenVector* packets = nullptr;
    std::vector<void*> filters;
};

TEST_F(LayerTest, TheTextureBlendsIntoTheEffectValue)
{
    const struct
    {
        const char* what;
        ZtTextureOutput output;
        double opacity;
        int blend, invert;
        float base, expected;
    } cases[] = {
        {"opacity 0, inverted", Direct(0.9), 0.0, 0, 1, 0.3f, 0.3f},
        {"normal replaces", Direct(0.9), 1.0, 0, 0, 0.3f, 0.9f},
        {"half opacity", Direct(0.9), 0.5, 0, 0, 0.3f, 0.6f},
        {"overlay below half", Direct(0.5), 1.0, 8, 0, 0.4f, 0.2f},
        {"overlay above half", Direct(0.5), 1.0, 8, 0, 0.6f, 0.6f},
        {"divide 0 by 0", Direct(0.0), 1.0, 5, 0, 0.0f, 1.0f / 3.0f},
        {"direct inverted", Direct(0.25), 1.0, 0, 1, 0.0f, 0.75f},
        {"mixed inverted at t 0", [] {
             ZtTextureOutput o = {};
             o.x0 = 0.2;
             o.x1 = 0.8;
             o.a0 = o.a1 = 1.0;
             return o;
         }(),
         1.0, 0, 1, 0.0f, 0.8f},
    };
    for (const auto& c : cases) {
        Texture t;
        t.output = c.output;
        void* f = Wrap(t, "diffAmount", c.opacity, c.blend, c.invert);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_NEAR(Shade(f, c.base), c.expected, 1e-6) << c.what;
        EXPECT_EQ(t.runs, c.opacity == 0.0 ? 0 : 1) << c.what;
    }
}

TEST_F(LayerTest, ATransparentTextureLeavesTheValueInEveryMode)
{
    for (int mode = 0; mode < TextureLayerBlendCount(); ++mode) {
        Texture t;
        t.output = Direct(0.9, 0.0);
        void* f = Wrap(t, "diffAmount", 1.0, mode);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(Shade(f, 0.3f), 0.3f) << "mode " << mode;
    }
}

TEST_F(LayerTest, AColourTextureReplacesTheColourAtFullOpacity)
{
    Texture t;
    t.output = Direct(0.5);
    t.output.c0[0] = 0.1;
    t.output.c0[2] = 0.9;
    void* f = Wrap(t, "diffColor", 1.0);
    ASSERT_NE(f, nullptr);
    GVReset(vector);
    Eval(f)->Evaluate(f, vector, 0);
    const float* colour = SVParmsPacket(vector)->diffColor;
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.9f);
    EXPECT_EQ(SVTxtrInputPacket(vector)->valueKind, 1);
}

TEST_F(LayerTest, PacketLayersCopyOnlyWhenTheyBlend)
{
    Texture full, half;
    full.diffAmount = half.diffAmount = 1.0f;
    void* f = Wrap(full, nullptr, 1.0, 0, 0, 0, packetType);
    void* h = Wrap(half, nullptr, 0.5, 0, 0, 0, packetType);
    ASSERT_TRUE(f && h);
    for (void* layer : {f, h}) {
        GVReset(packets);
        SVParmsPacket(packets)->diffAmount = 0.2f;
        Eval(layer)->Evaluate(layer, packets, 0);
        EXPECT_FLOAT_EQ(SVParmsPacket(packets)->diffAmount, layer == f ? 1.0f : 0.6f);
    }
    EXPECT_EQ(TLayerFilterScratchCount(f), 0);
    EXPECT_EQ(TLayerFilterScratchCount(h), 1);
}

// Layer types whose filter is a test texture, for layers made from items.
class LayerItemTest : public LayerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerTest::SetUp());
        for (auto [name, flags] : {std::pair<const char*, uint32_t>{"tex", TLAYER_FLAG_EFFECT},
                                   {"shader", TLAYER_FLAG_OUTPUT},
                                   {"anyFx", TLAYER_FLAG_OWN_EFFECT | TLAYER_FLAG_EFFECT}}) {
            const int32_t type =
                TextureLayerDefine("procedural", name, nullptr, flags, reinterpret_cast<TextureLayerFuncs*>(&funcs));
            ASSERT_GT(type, 0) << name;
            types[name] = type;
        }
        setup = CineActionGetDefault(scene, 0);
        ASSERT_NE(setup, nullptr);
    }

    static void* MakeTexture(void*, void*, CineItem* item, int32_t)
    {
        return Current()->texturesByItem[item]->Make();
    }
    static LayerItemTest*& Current()
    {
        static LayerItemTest* current;
        return current;
    }

    // A layer filter of the item from the attributes.
    void* Layer(CineItem* item, const TableAttrs& a, ShadeLayerAttrs at = {-1, -1, -1})
    {
        Current() = this;
        void* f = TLayerFilterMake(a, at, nullptr, item);
        if (f)
            filters.push_back(f);
        return f;
    }

    static TableAttrs Settings(const char* effect = nullptr, double opacity = 1.0)
    {
        TableAttrs a;
        a.Set(0, 1).Set(1, opacity).Set(2, 0).Set(3, 0).Text(4, effect);
        return a;
    }

    TextureLayerTypeFuncs funcs = {{nullptr, nullptr}, nullptr, nullptr, nullptr, MakeTexture, nullptr, nullptr};
    std::map<std::string, int32_t> types;
    std::map<CineItem*, Texture*> texturesByItem;
    CineAction* setup = nullptr;
};

TEST_F(LayerItemTest, AMaskLayerScalesTheLayerItMasksOnce)
{
    CineItem* masked = CineItemCreate(scene, types["tex"]);
    CineItem* maskLayer = CineItemCreate(scene, types["tex"]);
    ASSERT_TRUE(masked && maskLayer);
    ASSERT_EQ(HyGraphAddLink(Links(), masked, maskLayer), ZTe_OK);
    Texture maskTexture, texture;
    maskTexture.output = Direct(0.5);
    texture.output = Direct(1.0);
    texturesByItem = {{masked, &texture}, {maskLayer, &maskTexture}};
    void* m = Layer(maskLayer, Settings("diffAmount")); // a mask layer drives "layerMask"
    void* f = Layer(masked, Settings("diffAmount"));
    ASSERT_TRUE(m && f);

    GVReset(vector);
    Eval(m)->Evaluate(m, vector, 0);
    EXPECT_FLOAT_EQ(SVMaskPacket(vector)->layerMask, 0.5f);
    EXPECT_EQ(SVMaskPacket(vector)->owner, reinterpret_cast<uintptr_t>(masked));
    Eval(f)->Evaluate(f, vector, 0);
    EXPECT_FLOAT_EQ(SVParmsPacket(vector)->diffAmount, 0.5f);
    EXPECT_EQ(SVMaskPacket(vector)->owner, 0u);
    SVParmsPacket(vector)->diffAmount = 0.0f;
    Eval(f)->Evaluate(f, vector, 0); // later evaluations are not scaled
    EXPECT_FLOAT_EQ(SVParmsPacket(vector)->diffAmount, 1.0f);

    // No filter for a mask layer whose masked layer is disabled.
    TableAttrs off = Settings();
    off.Set(6, 0);
    EXPECT_EQ(Layer(maskLayer, off, {-1, 6, -1}), nullptr);
    off.Set(6, 1);
    EXPECT_NE(Layer(maskLayer, off, {-1, 6, -1}), nullptr);
}

TEST_F(LayerItemTest, TheEffectComesFromTheLayerItsGroupOrItsContext)
{
    const std::string surface = TextureEffectDefault("surface"), output = TextureEffectDefault("output");
    const struct
    {
        const char* type;
        const char* own;
        const char* parent;
        std::string expected;
    } cases[] = {
        {"tex", "diffAmount", "diffColor", "diffColor"},
        {"tex", "diffAmount", "(all)", "diffAmount"},
        {"tex", "layerMask", "diffColor", "layerMask"},
        {"tex", "groupMask", "diffColor", "groupMask"},
        {"tex", nullptr, nullptr, surface},
        {"tex", "(all)", nullptr, surface},
        {"shader", nullptr, nullptr, output},
        {"anyFx", nullptr, nullptr, "(all)"},
        {"anyFx", "(all)", nullptr, "(all)"},
    };
    for (const auto& c : cases) {
        CineItem* item = CineItemCreate(scene, types[c.type]);
        ASSERT_NE(item, nullptr);
        Texture t;
        texturesByItem[item] = &t;
        TableAttrs a = Settings(c.own);
        a.Text(6, c.parent);
        void* f = Layer(item, a, {6, -1, -1});
        ASSERT_NE(f, nullptr);
        const char* chosen = TLayerFilterEffect(f);
        EXPECT_EQ(std::string(chosen ? chosen : ""), c.expected)
            << c.type << " " << (c.own ? c.own : "-") << " " << (c.parent ? c.parent : "-");
    }
}

TEST_F(LayerItemTest, DisabledLayersAndRenderOutputsGetNoFilter)
{
    CineItem* item = CineItemCreate(scene, types["tex"]);
    CineItem* render = CineItemCreate(scene, CineLookupType("renderOutput"));
    ASSERT_TRUE(item && render);
    Texture t;
    t.maps = 2;
    texturesByItem[item] = &t;
    TableAttrs off = Settings("diffAmount");
    off.Set(0, 0);
    EXPECT_EQ(Layer(item, off), nullptr);
    EXPECT_EQ(Layer(render, Settings()), nullptr);

    // The vertex maps are the texture's, none at opacity 0.
    void* f = Layer(item, Settings("diffAmount"));
    void* z = Layer(item, Settings("diffAmount", 0.0));
    ASSERT_TRUE(f && z);
    for (void* layer : {f, z}) {
        void* vmap = XObjectQuery(layer, ShadeVMapGuid());
        ASSERT_NE(vmap, nullptr);
        const auto* table = *static_cast<IZtTextureVMapTable* const*>(vmap);
        EXPECT_EQ(table->Count(vmap), layer == f ? 2 : 0);
        XObjectRelease(vmap);
    }
}

} // namespace
