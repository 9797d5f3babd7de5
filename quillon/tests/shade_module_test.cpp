// shade_module_test.cpp -- what the shader tree's start registers: the
// filter interface names and the "shaderStack" paths, the "texFilter" value
// type, a start failing at each of its steps, and the queries that place a
// layer in the tree.
#include <gtest/gtest.h>

#include <sollum/exotype.h>

#include <quillon/action.h>
#include <quillon/tblx.h>

#include "fault_points.h"
#include "shade_fixture.h"

namespace {

TEST_F(ShadeTest, FilterInterfacesAreNamedAndEachIsAStackPath)
{
    const struct
    {
        const char* name;
        const char* guid;
        int path;
    } paths[] = {{"textureEval", SHADE_GUID_TEXTUREEVAL, SHADE_PATH_EVAL},
                 {"textureMask", SHADE_GUID_TEXTUREMASK, SHADE_PATH_MASK},
                 {"textureVMap", SHADE_GUID_TEXTUREVMAP, SHADE_PATH_VMAP},
                 {"textureGL", SHADE_GUID_TEXTUREGL, SHADE_PATH_GL}};
    for (const auto& p : paths) {
        EXPECT_EQ(GUIDLookup(p.name), GUIDLookup(p.guid)) << p.name;
        EXPECT_GE(ShadeStackPathNumber(p.path), 0) << p.name;
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(ShadeStackPathNumber(i), ShadeStackPathNumber(i - 1) + 1);
    EXPECT_EQ(ShadeStackPathNumber(4), -1);
    EXPECT_NE(GUIDLookup("valueTexture"), nullptr);

    // A group's entry answers the mask path, a layer's the others.
    CineItem* group = CineItemCreate(scene, CineLookupType("mask"));
    ASSERT_NE(group, nullptr);
    TableAttrs a;
    a.Set(0, 1).Set(1, 1.0);
    int32_t counter = 0;
    void* g = GroupFilterMake(a, &counter, group, 5);
    ASSERT_NE(g, nullptr);
    static IZtTextureEvalTable table = {};
    if (!XCOMSetPacket("test.plain", 0, nullptr, nullptr)) {
        XCOMDefineObject("test.plain", nullptr);
        XCOMAddInterface("test.plain", ShadeEvalGuid(), &table);
    }
    void* layer = TLayerFilterWrap(XObjectAllocate("test.plain", nullptr, ShadeEvalGuid()), nullptr, nullptr, 0,
                                   1.0, 0, 0, nullptr);
    ASSERT_NE(layer, nullptr);
    for (void* filter : {g, layer}) {
        EvalStack* stack = EvalStackCreate();
        ASSERT_NE(stack, nullptr);
        EvalStackSetType(stack, "shaderStack");
        EvalStackAddFilter(stack, filter); // takes the reference over
        const bool isGroup = filter == g;
        EXPECT_NE(EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_EVAL)), nullptr);
        EXPECT_EQ(EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_MASK)) != nullptr, isGroup);
        EXPECT_NE(EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_VMAP)), nullptr);
        EXPECT_EQ(EvalStackPath(stack, ShadeStackPathNumber(SHADE_PATH_GL)) != nullptr, !isGroup);
        EvalStackRelease(stack);
    }
}

TEST_F(ShadeTest, AFilterValueHoldsItsOwnReferenceAndRefusesOtherKinds)
{
    ExoType* type = ExoTypeLookup(0, "texFilter");
    ASSERT_NE(type, nullptr);
    static IZtTextureEvalTable table = {};
    if (!XCOMSetPacket("test.plain", 0, nullptr, nullptr)) {
        XCOMDefineObject("test.plain", nullptr);
        XCOMAddInterface("test.plain", ShadeEvalGuid(), &table);
    }
    void* first = XObjectAllocate("test.plain", nullptr, ShadeEvalGuid());
    void* second = XObjectAllocate("test.plain", reinterpret_cast<void*>(1), ShadeEvalGuid());
    ASSERT_TRUE(first && second);
    void* value = ExoAlloc(type);
    void* other = ExoAlloc(type);
    ASSERT_TRUE(value && other);
    EXPECT_EQ(type->query(type, value, EXOOP_RAW, nullptr), 0);

    EXPECT_EQ(type->modify(type, value, EXOOP_RAW, first), 1);
    XObjectRelease(first); // the value keeps it alive
    EXPECT_EQ(reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)), first);
    EXPECT_EQ(type->query(type, value, EXOOP_TEXT, nullptr), 0);
    EXPECT_EQ(type->modify(type, value, EXOOP_TEXT, const_cast<char*>("x")), -1);
    EXPECT_EQ(type->modify(type, value, EXOOP_CLEAR, nullptr), -1);
    EXPECT_EQ(type->modify(type, value, EXOOP_RAW, nullptr), 1); // a null source keeps it
    EXPECT_EQ(reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)), first);

    EXPECT_EQ(type->modify(type, other, EXOOP_RAW, second), 1);
    XObjectRelease(second);
    EXPECT_EQ(type->modify(type, value, EXOOP_COPY, other), 1); // first is released here
    EXPECT_EQ(reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)), second);
    ExoFree(type, other);
    EXPECT_EQ(reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)), second);
    ExoFree(type, value); // the last reference: the sanitizers see a leak otherwise
}

// Allocations of a first start fail in turn (the first 40, then every
// 13th): the start leaves the frames as they were, a start answering 1 has
// registered everything (a failed log message does not stop a start), and
// the next start works.
TEST_F(SceneTest, AStartFailingAtAnyStepLeavesTheNextStartWhole)
{
    int failed = 0;
    for (long n = 1;; n += n < 40 ? 1 : 13) {
        const int level = CkptLevel();
        const int armed = CkptArmed();
        int started = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            started = ShadeStartup();
            fired = faults.fired();
        }
        CkptLatchCode();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        if (started) {
            EXPECT_GT(CineLookupType("mask"), 0) << n;
            EXPECT_NE(ExoTypeLookup(0, "texFilter"), nullptr) << n;
            EXPECT_GE(ShadeStackPathNumber(SHADE_PATH_GL), 0) << n;
            ShadeShutdown();
        } else {
            ++failed;
        }
        if (!fired)
            break;
        ASSERT_EQ(ShadeStartup(), 1) << "after a start failed at " << n;
        EXPECT_GT(CineLookupType("mask"), 0) << n;
        ShadeShutdown();
    }
    EXPECT_GT(failed, 10);
}

TEST_F(ShadeTest, LayersKnowTheirContextNeighboursAndMaskedLayer)
{
    const int32_t tex = Layer("procedural", "tex", TLAYER_FLAG_EFFECT);
    ASSERT_GT(tex, 0);
    ASSERT_EQ(CinePackageDefine("lightItem"), 1);
    ASSERT_EQ(CineDefineType(5, 0, "lightItem"), 5);
    CineItem* lamp = CineItemCreate(scene, 5);
    CineItem* group = CineItemCreate(scene, CineLookupType("mask"));
    CineItem* first = CineItemCreate(scene, tex);
    CineItem* second = CineItemCreate(scene, tex);
    CineItem* maskLayer = CineItemCreate(scene, tex);
    CineItem* loose = CineItemCreate(scene, tex);
    ASSERT_TRUE(lamp && group && first && second && maskLayer && loose);
    ASSERT_EQ(CineItemSetParent(group, lamp, -1), ZTe_OK);
    ASSERT_EQ(CineItemSetParent(first, group, -1), ZTe_OK);
    ASSERT_EQ(CineItemSetParent(second, group, -1), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(Links(), second, maskLayer), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(Links(), group, loose), ZTe_OK);

    EXPECT_STREQ(TLayerShadeContext(first), "light");
    EXPECT_STREQ(TLayerShadeContext(maskLayer), "light"); // through the layer it masks
    EXPECT_STREQ(TLayerShadeContext(loose), "light"); // the group links to it
    EXPECT_STREQ(TLayerShadeContext(CineItemCreate(scene, tex)), "surface");
    EXPECT_STREQ(TLayerShadeContext(lamp), "light");
    EXPECT_EQ(TLayerNextLayer(first), second);
    EXPECT_EQ(TLayerNextLayer(second), nullptr);
    EXPECT_EQ(TLayerNextLayer(loose), nullptr);
    EXPECT_EQ(TLayerBaseLayer(maskLayer), second);
    EXPECT_EQ(TLayerBaseLayer(second), nullptr);
    EXPECT_EQ(MaskObject(group), loose);
    EXPECT_EQ(MaskObject(first), nullptr);

    // Effects: a mask layer drives "layerMask"; a group's own effect wins
    // over its layers' unless it is "(all)" or theirs is a mask effect.
    CineAction* setup = CineActionGetDefault(scene, 0);
    ASSERT_EQ(CineActionSetString(setup, first, 4, "diffAmount"), 1);
    EXPECT_STREQ(TLayerEffect(first), "diffAmount");
    EXPECT_STREQ(TLayerEffect(maskLayer), "layerMask");
    ASSERT_EQ(CineActionSetString(setup, group, 4, "diffColor"), 1);
    EXPECT_STREQ(TLayerEffect(first), "diffColor");
    ASSERT_EQ(CineActionSetString(setup, first, 4, "groupMask"), 1);
    EXPECT_STREQ(TLayerEffect(first), "groupMask");
    ASSERT_EQ(CineActionSetString(setup, group, 4, "(all)"), 1);
    ASSERT_EQ(CineActionSetString(setup, first, 4, "diffAmount"), 1);
    EXPECT_STREQ(TLayerEffect(first), "diffAmount");
    // An output layer outside groups with no effect drives the output default.
    const int32_t shader = Layer("surface", "shader", TLAYER_FLAG_OUTPUT);
    CineItem* top = CineItemCreate(scene, shader);
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(TLayerEffect(top), TextureEffectDefault("output"));
    EXPECT_STREQ(TLayerEffect(CineItemCreate(scene, Layer("procedural", "plain"))), "");
    EXPECT_EQ(TLayerHasVertexFeature(first), 0);
    EXPECT_EQ(TLayerHasVertexFeature(CineItemCreate(scene, Layer("procedural", "vtx", 0x400))), 1);
}

} // namespace
