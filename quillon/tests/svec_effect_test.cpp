// Texture effects: every declared effect's category, type word and value
// type, get after set through the effect interface, the effects whose set
// does more than store a value, the effect objects, defaults and lists.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>
#include <ztsample.h>
#include <ztvector.h>

namespace {

const IZtTextureEffectTable* Table(void* effect)
{
    return static_cast<IZtTextureEffect*>(effect)->table;
}

class SVecEffectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SVecStartup(), 1); }
    static void TearDownTestSuite() { EXPECT_EQ(SVecShutdown(), 1); }

    void SetUp() override
    {
        void* type = RenderSampleVType();
        ASSERT_NE(type, nullptr);
        v_ = GVCreate(ZT_SAMPLE_CATEGORY, type, 0);
        ASSERT_NE(v_, nullptr);
        stack_ = GVToExport(v_);
        ASSERT_NE(stack_, nullptr);
    }
    void TearDown() override
    {
        if (stack_)
            XObjectRelease(stack_);
        if (v_)
            GVDestroy(v_);
    }

    // Sets and gets an effect through its interface.
    ZTresult Set(const char* name, const float* value)
    {
        void* fx = TextureEffectAllocate(name);
        if (!fx)
            return ZTe_NOTFOUND;
        ZTresult r = Table(fx)->Set(fx, stack_, value);
        XObjectRelease(fx);
        return r;
    }
    ZTresult Get(const char* name, float* value)
    {
        void* fx = TextureEffectAllocate(name);
        if (!fx)
            return ZTe_NOTFOUND;
        ZTresult r = Table(fx)->Get(fx, stack_, value);
        XObjectRelease(fx);
        return r;
    }
    float Get1(const char* name)
    {
        float value[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
        EXPECT_EQ(Get(name, value), ZTe_OK) << name;
        return value[0];
    }

    GenVector* v_ = nullptr;
    void* stack_ = nullptr;
};

TEST_F(SVecEffectTest, EveryEffectHasItsCategoryTypeAndValueType)
{
    // plain: get after set answers the value set.
    struct Row
    {
        const char* name;
        const char* category;
        int type;
        const char* valueType;
        bool plain;
    } rows[] = {
        {"diffColor", "surface", 0x31, "percent", 1},
        {"specColor", "surface", 0x31, "percent", 1},
        {"reflColor", "surface", 0x31, "percent", 1},
        {"tranColor", "surface", 0x31, "percent", 1},
        {"subsColor", "surface", 0x31, "percent", 1},
        {"lumiColor", "surface", 0x31, "percent", 1},
        {"diffAmount", "surface", 0x30, "distance", 1},
        {"specAmount", "surface", 0x30, "percent", 1},
        {"reflAmount", "surface", 0x30, "percent", 1},
        {"tranAmount", "surface", 0x30, "percent", 1},
        {"subsAmount", "surface", 0x30, "percent", 1},
        {"lumiAmount", "surface", 0x30, "percent", 1},
        {"coatAmount", "surface", 0x30, "percent", 1},
        {"rough", "surface", 0x30, "percent", 1},
        {"specFresnel", "surface", 0x30, "percent", 1},
        {"reflFresnel", "surface", 0x30, "percent", 1},
        {"tranRough", "surface", 0x30, "percent", 1},
        {"anisoDir", "surface", 0x31, "percent", 1},
        {"bump", "surface", 0x30, "percent", 1},
        {"displace", "surface", 0x30, "distance", 0},
        {"normal", "surface", 0x31, "angle", 0},
        {"vectorDisplace", "surface", 0x31, "distance", 0},
        {"stencil", "surface", 0x30, "percent", 1},
        {"RGBA", "surface", 0x31, "percent", 0},
        {"dissolve", "surface", 0x30, "percent", 1},
        {"furLength", "surface", 0x30, "distance", 0},
        {"furFlex", "surface", 0x30, "percent", 1},
        {"furDensity", "surface", 0x30, "percent", 1},
        {"furCurls", "surface", 0x30, "percent", 1},
        {"furClumps", "surface", 0x30, "percent", 1},
        {"furClumpDensity", "surface", 0x30, "percent", 1},
        {"furStrays", "surface", 0x30, "percent", 1},
        {"furBend", "surface", 0x30, "percent", 1},
        {"furGrowthJitter", "surface", 0x30, "percent", 1},
        {"furKink", "surface", 0x30, "percent", 1},
        {"furKinkTip", "surface", 0x30, "percent", 1},
        {"furFrizz", "surface", 0x30, "percent", 1},
        {"furFrizzTip", "surface", 0x30, "percent", 1},
        {"furBump", "surface", 0x30, "percent", 1},
        {"furVector", "surface", 0x31, "percent", 0},
        {"furDirection", "surface", 0x31, "percent", 0},
        {"surfParticleDensity", "surface", 0x30, "percent", 1},
        {"surfParticleSize", "surface", 0x30, "percent", 1},
        {"surfParticleNormal", "surface", 0x31, "percent", 0},
        {"layerMask", "procedural", 0x70, "percent", 0},
        {"groupMask", "procedural", 0x70, "percent", 1},
        {"driverA", "procedural", 0x70, "percent", 1},
        {"driverB", "procedural", 0x70, "percent", 1},
        {"driverC", "procedural", 0x70, "percent", 1},
        {"driverD", "procedural", 0x70, "percent", 1},
        {"fullShade", "output", 0x31, "float", 1},
        {"diffShade", "output", 0x31, "float", 1},
        {"specShade", "output", 0x31, "float", 1},
        {"reflShade", "output", 0x31, "float", 1},
        {"tranShade", "output", 0x31, "float", 1},
        {"subsShade", "output", 0x31, "float", 1},
        {"lumiShade", "output", 0x31, "float", 1},
        {"fogShade", "output", 0x31, "float", 1},
        {"textureValue", "procedural", 0x50, "percent", 0},
        {"cameraDistance", "procedural", 0x50, "distance", 0},
        {"distance", "procedural", 0x50, "distance", 0},
        {"distanceX", "procedural", 0x50, "distance", 0},
        {"distanceY", "procedural", 0x50, "distance", 0},
        {"distanceZ", "procedural", 0x50, "distance", 0},
        {"screenX", "procedural", 0x50, "float", 0},
        {"screenY", "procedural", 0x50, "float", 0},
        {"screenR", "procedural", 0x50, "float", 0},
        {"displaceHeight", "surface", 0x50, "percent", 0},
        {"bumpHeight", "surface", 0xD0, "percent", 0},
        {"slope", "surface", 0x50, "angle", 0},
        {"incidenceAngle", "surface", 0x50, "percent", 0},
        {"textureU", "surface", 0x50, "float", 0},
        {"textureV", "surface", 0x50, "float", 0},
        {"locatorIncAngle", "surface", 0x50, "percent", 0},
        {"particleID", "surface", 0x50, "float", 0},
        {"hairLength", "surface", 0x50, "percent", 0},
        {"backFacing", "surface", 0x50, "percent", 0},
    };
    EXPECT_EQ(HostNumServers("textureEffect"), static_cast<int>(sizeof(rows) / sizeof(rows[0])));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ServerRecord* server = HostLookupServer("textureEffect", r.name, 0);
        ASSERT_NE(server, nullptr);
        EXPECT_STREQ(ServerGetInfoTag(server, "textureFX.category"), r.category);
        void* fx = TextureEffectAllocate(r.name);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(Table(fx)->Type(fx), r.type);
        EXPECT_STREQ(Table(fx)->ValueType(fx), r.valueType);
        const float value[3] = {0.25f, 0.5f, 0.75f};
        float back[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Read-only effects have no set.
        EXPECT_EQ(Table(fx)->Set(fx, stack_, value), (r.type & 0x20) ? ZTe_OK : ZTe_NOTIMPL);
        EXPECT_EQ(Table(fx)->Get(fx, stack_, back), ZTe_OK);
        if (r.plain) {
            EXPECT_EQ(back[0], value[0]);
            EXPECT_EQ(back[2], (r.type & 1) ? value[2] : 0.0f);
        }
        XObjectRelease(fx);
    }
}

TEST_F(SVecEffectTest, SettersThatDoMore)
{
    // rough recomputes the specular exponents; 1 gives 16 at aniso 0.
    const float one = 1.0f;
    ASSERT_EQ(Set("rough", &one), ZTe_OK);
    EXPECT_FLOAT_EQ(SVParmsPacket(v_)->specExpU, 16.0f);
    EXPECT_FLOAT_EQ(SVParmsPacket(v_)->specExpV, 16.0f);

    // tranAmount and dissolve mark the surface transparent.
    for (const char* name : {"tranAmount", "dissolve"}) {
        SCOPED_TRACE(name);
        SVShadeFlags(v_)->surfFlags = ZT_SURF_CAMERA;
        const float half = 0.5f;
        ASSERT_EQ(Set(name, &half), ZTe_OK);
        EXPECT_EQ(SVShadeFlags(v_)->surfFlags, ZT_SURF_CAMERA | ZT_SURF_TRANSPARENT);
    }

    // Held bump writes only count; a write before its update is not taken.
    ZtSampleBump* bump = SVBumpPacket(v_);
    bump->height = 0.1f;
    bump->hold = 1;
    const float h = 0.7f;
    ASSERT_EQ(Set("bump", &h), ZTe_OK);
    ASSERT_EQ(Set("bump", &h), ZTe_OK);
    EXPECT_EQ(bump->held, 2);
    EXPECT_EQ(bump->height, 0.1f);
    bump->hold = 0;
    bump->update = 3;
    bump->takeFrom = 2;
    ASSERT_EQ(Set("bump", &h), ZTe_OK);
    EXPECT_EQ(bump->height, 0.1f);
    bump->takeFrom = 3;
    ASSERT_EQ(Set("bump", &h), ZTe_OK);
    EXPECT_EQ(bump->height, 0.7f);
    EXPECT_FLOAT_EQ(Get1("bumpHeight"), 0.7f);

    // The stencil holds writes the same way; RGBA writes the diffuse colour
    // and an opaque texture clears the stencil.
    ZtSampleStencil* stencil = SVStencilPacket(v_);
    stencil->hold = 1;
    ASSERT_EQ(Set("stencil", &h), ZTe_OK);
    EXPECT_EQ(stencil->held, 1);
    EXPECT_EQ(stencil->value, 0.0f);
    stencil->hold = 0;
    SVTxtrValuePacket(v_)->alpha = 1.0;
    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    ASSERT_EQ(Set("RGBA", rgb), ZTe_OK);
    EXPECT_EQ(stencil->value, 0.0f);
    SVTxtrValuePacket(v_)->alpha = 0.5;
    ASSERT_EQ(Set("RGBA", rgb), ZTe_OK);
    EXPECT_EQ(stencil->value, 1.0f);
    stencil->value = 0.25f;
    float rgba[4];
    ASSERT_EQ(Get("RGBA", rgba), ZTe_OK);
    EXPECT_EQ(rgba[1], 0.2f);
    EXPECT_EQ(rgba[3], 0.75f);
    EXPECT_EQ(SVTxtrInputPacket(v_)->alphaIgnored, 1);

    // anisoDir stores the unit direction (2R - 1, 2B - 1), (1, 0) for none.
    const float dir[3] = {1.0f, 0.3f, 1.0f};
    ASSERT_EQ(Set("anisoDir", dir), ZTe_OK);
    EXPECT_FLOAT_EQ(SVParmsPacket(v_)->anisoU, sqrtf(0.5f));
    EXPECT_FLOAT_EQ(SVParmsPacket(v_)->anisoV, sqrtf(0.5f));
    const float none[3] = {0.5f, 0.0f, 0.5f};
    ASSERT_EQ(Set("anisoDir", none), ZTe_OK);
    EXPECT_EQ(SVParmsPacket(v_)->anisoU, 1.0f);
    EXPECT_EQ(SVParmsPacket(v_)->anisoV, 0.0f);

    // layerMask hands its value to the next layer; get reads 1.
    const float m = 0.4f;
    ASSERT_EQ(Set("layerMask", &m), ZTe_OK);
    EXPECT_EQ(SVMaskPacket(v_)->layerMask, 0.4f);
    EXPECT_EQ(SVMaskPacket(v_)->owner, 1u);
    EXPECT_EQ(Get1("layerMask"), 1.0f);
}

TEST_F(SVecEffectTest, DisplacementAndFur)
{
    ZtSurfaceNormal* n = SVSurfNormalPacket(v_);
    n->normal[2] = 1.0f;
    n->geoNormal[2] = 1.0f;
    ZtTextureInput* in = SVTxtrInputPacket(v_);
    in->dPdu[0] = 2.0f;
    in->dPdv[1] = 1.0f;
    ZtDisplace* d = SVDisplace(v_);
    d->scale = 2.0f;
    d->largest = 1.5f;
    d->amount = 0.5f;
    d->vector[2] = 0.5f;
    d->vectorDisp[0] = 1.0f;

    // displace: amount = value * scale clamped to the largest distance; the
    // vector moves along the interpolated normal.
    const float value = 1.0f;
    ASSERT_EQ(Set("displace", &value), ZTe_OK);
    EXPECT_EQ(d->amount, 1.5f);
    EXPECT_EQ(d->vector[2], 1.5f);
    EXPECT_EQ(d->vectorDisp[0], 0.0f);
    EXPECT_EQ(d->displaced, 1);
    EXPECT_FLOAT_EQ(Get1("displace"), 0.75f);
    EXPECT_FLOAT_EQ(Get1("displaceHeight"), 0.75f);

    // vectorDisplace: the value in the (dPdu, dPdv, N) frame times the scale.
    float vec[3];
    ASSERT_EQ(Get("vectorDisplace", vec), ZTe_OK); // no vector: (0, 0, height)
    EXPECT_FLOAT_EQ(vec[2], 0.75f);
    const float xyz[3] = {0.5f, 0.0f, 0.25f};
    ASSERT_EQ(Set("vectorDisplace", xyz), ZTe_OK);
    EXPECT_FLOAT_EQ(d->vectorDisp[0], 1.0f);
    EXPECT_FLOAT_EQ(d->vectorDisp[2], 0.5f);
    EXPECT_FLOAT_EQ(d->amount, 0.5f);
    EXPECT_FLOAT_EQ(d->vector[0], 1.0f);
    EXPECT_FLOAT_EQ(d->vector[2], 2.0f);

    // Fur: the length effect is relative to the fur length and clamped.
    ZtFurParms* fur = SVFurParms(v_);
    fur->length = 2.0f;
    fur->baseLength = 3.0f;
    const float twice = 2.0f;
    ASSERT_EQ(Set("furLength", &twice), ZTe_OK);
    EXPECT_EQ(fur->evalLength, 2.0f);
    EXPECT_EQ(Get1("furLength"), 1.0f);
    // Clumps and vectors are left alone while the renderer evaluates.
    fur->rendering = 1;
    const float c = 0.5f;
    ASSERT_EQ(Set("furClumps", &c), ZTe_OK);
    EXPECT_EQ(fur->clumps, 0.0f);
    ASSERT_EQ(Set("furVector", xyz), ZTe_OK);
    EXPECT_EQ(fur->evalLength, 3.0f);
    fur->rendering = 0;
    // The growth vector below the surface is lifted onto it; the displace
    // packet is left as it was.
    ZtDisplace before = *d;
    const float down[3] = {0.5f, 0.0f, 0.0f};
    in->dPdu[2] = -1.0f; // tangent tilted below; the frame makes it orthogonal
    ASSERT_EQ(Set("furVector", down), ZTe_OK);
    ZtParticleSample* ps = SVParticleSample(v_);
    EXPECT_FLOAT_EQ(ps->normal[0], 1.0f);
    EXPECT_NEAR(ps->normal[2], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(fur->evalLength, 1.5f);
    EXPECT_EQ(memcmp(&before, d, sizeof(before)), 0);
}

TEST_F(SVecEffectTest, NormalMapColourReadsBackUnchanged)
{
    // Orthonormal frame from the UV map's tangents at slot 12; the base
    // normal equals the interpolated one.
    ZtSamplePosition* pos = SVPositionPacket(v_);
    float* vectors = SVPositionUVNew(pos, 14);
    ASSERT_NE(vectors, nullptr);
    vectors[3 * 12 + 0] = 1.0f; // T
    vectors[3 * 13 + 1] = 1.0f; // B
    ZtSurfaceNormal* n = SVSurfNormalPacket(v_);
    n->normal[2] = 1.0f;
    n->baseNormal[2] = 1.0f;
    SVTxtrInputPacket(v_)->uvSlot = 12;
    const float c[3] = {0.8f, 0.9f, 0.5f}; // 2c - 1 = (0.6, 0.8, 0)
    EXPECT_EQ(Set("normal", c), ZTe_OK);
    EXPECT_NEAR(n->shadeNormal[0], 0.6f, 1e-6);
    EXPECT_NEAR(n->shadeNormal[1], 0.8f, 1e-6);
    float back[3];
    EXPECT_EQ(Get("normal", back), ZTe_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], c[i], 1e-6) << i;

    // A UV map below slot 12 gives no frame: success without a value.
    SVTxtrInputPacket(v_)->uvSlot = 3;
    back[0] = -1.0f;
    EXPECT_EQ(Get("normal", back), ZTe_OK);
    EXPECT_EQ(back[0], -1.0f);
    SVPositionUVFree(pos, 14);
}

TEST_F(SVecEffectTest, InputEffectsRead)
{
    ZtSamplePosition* pos = SVPositionPacket(v_);
    pos->wPos[0] = 3.0;
    pos->wPos[1] = 4.0;
    SVTxtrLocatorPacket(v_)->pos[1] = 8.0;
    ZtSurfaceNormal* n = SVSurfNormalPacket(v_);
    n->shadeNormal[1] = 1.0f;
    n->backFacing = 1;
    ZtSampleRay* ray = SVRayPacket(v_);
    ray->dist = 2.0f;
    ray->travelled = 3.0f;
    ray->dir[1] = -1.0f;
    SVTxtrValuePacket(v_)->value = 0.5;
    SVParticleSample(v_)->hairLength = 0.25f;
    struct Row
    {
        const char* name;
        float expect;
    } rows[] = {
        {"textureValue", 0.5f},   {"cameraDistance", 5.0f},
        {"distance", 5.0f},       {"distanceX", 3.0f},
        {"distanceY", 4.0f},      {"distanceZ", 0.0f},
        {"screenR", 0.0f},        {"slope", 0.0f},
        {"incidenceAngle", 0.0f}, {"locatorIncAngle", 1.0f - 0.8f},
        {"hairLength", 0.25f},    {"backFacing", 1.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(Get1(r.name), r.expect, 1e-6) << r.name;
    EXPECT_EQ(SVParticleSample(v_)->hairRead, 1);
}

TEST_F(SVecEffectTest, ObjectsDefaultsAndLists)
{
    EXPECT_EQ(TextureEffectAllocate("(all)"), nullptr);
    EXPECT_EQ(TextureEffectAllocate(""), nullptr);
    EXPECT_EQ(TextureEffectAllocate("noSuchEffect"), nullptr);
    EXPECT_STREQ(TextureEffectDefault("output"), "fullShade");
    EXPECT_STREQ(TextureEffectDefault("surface"), "diffColor");
    EXPECT_EQ(TextureEffectDefault("light"), nullptr);
    EXPECT_EQ(TextureEffectSetDefault("light", "lightColor"), 0);
    EXPECT_STREQ(TextureEffectDefault("light"), "lightColor");
    EXPECT_NE(TextureEffectSetDefault("tool", "x"), 0);
    EXPECT_EQ(TextureEffectDefault("tool"), nullptr);

    // The effect object answers the vector type interface for its packets.
    void* fx = TextureEffectAllocate("tranAmount");
    ASSERT_NE(fx, nullptr);
    auto* type = static_cast<IZtVectorType*>(XObjectQuery(fx, GUIDLookup(ZT_GUID_VECTORTYPE)));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->table->Category(type), "sample");
    EXPECT_EQ(type->table->Count(type, 1), 2);
    EXPECT_EQ(type->table->Test(type, VPacketOffset("sample", "surfFlags")), 1);
    XObjectRelease(type);
    XObjectRelease(fx);
    // The texture effect GUID has its alias.
    EXPECT_EQ(GUIDLookup("textureEffect"), GUIDLookup(ZT_GUID_TEXTUREEFFECT));

    // The read-write list of a context is cached; asking without "(all)"
    // rebuilds it.
    OrdArray* a = TextureRWFXList("surface", 1);
    ASSERT_NE(a, nullptr);
    std::vector<std::string> first;
    for (uint32_t i = 0; i < a->count; ++i)
        first.push_back(static_cast<const char*>(a->items[i]));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "(all)");
    OrdArray* b = TextureRWFXList("surface", 1);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->count, first.size());
    OrdArray* c = TextureRWFXList("surface", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, first.size() - 1);
    EXPECT_EQ(static_cast<const char*>(c->items[0]), first[1]);
    // Masks and drivers are procedural and read-write; inputs are not.
    auto has = [](OrdArray* list, const char* name) {
        for (uint32_t i = 0; i < list->count; ++i)
            if (strcmp(static_cast<const char*>(list->items[i]), name) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(c, "driverA"));
    EXPECT_FALSE(has(c, "slope"));
    EXPECT_FALSE(has(c, "fullShade"));
    OrdArray* out = TextureRWFXList("output", 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(has(out, "fullShade"));
    EXPECT_FALSE(has(out, "driverA"));
    EXPECT_EQ(TextureRWFXList("tool", 1), nullptr);

    // The group list of surfaces adds the output effects; output has none.
    OrdArray* g = TextureGroupRWFXList("surface");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(static_cast<const char*>(g->items[0]), "(all)");
    EXPECT_TRUE(has(g, "fogShade"));
    EXPECT_TRUE(has(g, "driverD"));
    EXPECT_EQ(TextureGroupRWFXList("surface"), g);
    EXPECT_EQ(TextureGroupRWFXList("output"), nullptr);

    // Filtered lists: inputs of surfaces are scalar and readable only.
    OrdArray list;
    OrdInit(&list);
    int inputs = TextureInputEffectList("surface", &list);
    EXPECT_EQ(inputs, static_cast<int>(list.count));
    EXPECT_TRUE(has(&list, "slope"));
    EXPECT_TRUE(has(&list, "textureValue"));
    EXPECT_TRUE(has(&list, "bumpHeight"));
    EXPECT_TRUE(has(&list, "layerMask")); // 0x70: readable too
    EXPECT_FALSE(has(&list, "normal"));
    list.count = 0;
    TextureEffectList("output", 0, 1, &list);
    EXPECT_EQ(list.count, 0u); // output effects are read and written
    TextureEffectList("output", 1, 1, &list);
    EXPECT_EQ(list.count, 8u);
    list.count = 0;
    TextureScalarEffectList("surface", 1, 1, &list);
    EXPECT_TRUE(has(&list, "rough"));
    EXPECT_FALSE(has(&list, "diffColor"));
    EXPECT_FALSE(has(&list, "bumpHeight")); // not written
    OrdFree(&list);
}

} // namespace
