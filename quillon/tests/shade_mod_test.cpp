// shade_mod_test.cpp -- the shader tree's channel modifiers: what makes a
// recorded layer or group stale, and the filters scene evaluation leaves in
// the "filter" and "binFilter" channels.
#include <gtest/gtest.h>

#include <quillon/action.h>
#include <quillon/eval.h>

#include "shade_fixture.h"

namespace {

enum { kLayerMod = 0, kGroupMod = 1, kBinMod = 2 };

// The filter of every test layer: a textureEval object that does nothing.
void* MakeInner(void*, void*, CineItem*, int32_t)
{
    static IZtTextureEvalTable table = {};
    if (!XCOMSetPacket("test.inner", 0, nullptr, nullptr)) {
        XCOMDefineObject("test.inner", nullptr);
        XCOMAddInterface("test.inner", ShadeEvalGuid(), &table);
    }
    return XObjectAllocate("test.inner", nullptr, ShadeEvalGuid());
}

class ShadeModTest : public ShadeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShadeTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(DefineLinkTargets());
        projected = TextureLayerDefine("procedural", "grid", nullptr, TLAYER_FLAG_LOCATOR | TLAYER_FLAG_EFFECT,
                                       reinterpret_cast<TextureLayerFuncs*>(&funcs));
        plain = TextureLayerDefine("procedural", "flat", nullptr, TLAYER_FLAG_EFFECT,
                                   reinterpret_cast<TextureLayerFuncs*>(&funcs));
        mask = CineLookupType("mask");
        ASSERT_TRUE(projected > 0 && plain > 0 && mask > 0);
    }
    void TearDown() override
    {
        for (void* r : records)
            ShadeModFree(r);
        ShadeTest::TearDown();
    }

    void* Record(int kind, CineItem* item)
    {
        void* r = ShadeModRecord(kind, item);
        if (r)
            records.push_back(r);
        return r;
    }

    CineItem* Under(int32_t type, CineItem* parent)
    {
        CineItem* item = CineItemCreate(scene, type);
        if (item && parent) {
            EXPECT_EQ(CineItemSetParent(item, parent, -1), ZTe_OK);
        }
        return item;
    }

    TextureLayerTypeFuncs funcs = {{nullptr, nullptr}, nullptr, nullptr, nullptr, MakeInner, nullptr, nullptr};
    int32_t projected = 0, plain = 0, mask = 0;
    std::vector<void*> records;
};

TEST_F(ShadeModTest, AMovedOrNewlyMaskedLayerIsMadeAgain)
{
    CineItem* a = Under(mask, nullptr);
    CineItem* b = Under(mask, nullptr);
    CineItem* layer = Under(projected, a); // gets its own locator
    ASSERT_TRUE(a && b && layer);
    ASSERT_NE(TLayerLocator(layer), nullptr);
    void* r = Record(kLayerMod, layer);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 1);

    ASSERT_EQ(CineItemSetParent(layer, b, -1), ZTe_OK);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 0);
    r = Record(kLayerMod, layer);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 1);

    CineItem* maskLayer = Under(plain, nullptr);
    ASSERT_EQ(HyGraphAddLink(Links(), layer, maskLayer), ZTe_OK);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 0);
    r = Record(kLayerMod, layer);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 1);
    // A second locator is a new dependency too.
    CineItem* locator = CineItemCreate(scene, 8);
    ASSERT_EQ(HyGraphAddLink(Links(), layer, locator), ZTe_OK);
    EXPECT_EQ(ShadeModStillValid(kLayerMod, r, layer), 0);
}

TEST_F(ShadeModTest, GroupFiltersFollowTheirInputsAndSkipRenderOutputs)
{
    CineItem* group = Under(mask, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(Under(plain, group), nullptr);
    void* filter = Record(kGroupMod, group);
    void* bin = Record(kBinMod, group);
    ASSERT_TRUE(filter && bin);

    // A render output counts for neither; a plain layer only for the filter.
    ASSERT_NE(Under(CineLookupType("renderOutput"), group), nullptr);
    EXPECT_EQ(ShadeModStillValid(kGroupMod, filter, group), 1);
    EXPECT_EQ(ShadeModStillValid(kBinMod, bin, group), 1);
    ASSERT_NE(Under(plain, group), nullptr);
    EXPECT_EQ(ShadeModStillValid(kGroupMod, filter, group), 0);
    EXPECT_EQ(ShadeModStillValid(kBinMod, bin, group), 1);
    // A child group changes both.
    filter = Record(kGroupMod, group);
    ASSERT_NE(Under(mask, group), nullptr);
    EXPECT_EQ(ShadeModStillValid(kGroupMod, filter, group), 0);
    EXPECT_EQ(ShadeModStillValid(kBinMod, bin, group), 0);
}

TEST_F(ShadeModTest, EvaluationGivesEveryLayerAndGroupItsFilters)
{
    CineItem* group = Under(mask, nullptr);
    CineItem* inner = Under(mask, group);
    CineItem* masked = Under(plain, group);
    CineItem* maskLayer = Under(plain, nullptr);
    CineItem* last = Under(plain, group);
    ASSERT_TRUE(group && inner && masked && maskLayer && last);
    ASSERT_EQ(HyGraphAddLink(Links(), masked, maskLayer), ZTe_OK);
    CineAction* setup = CineActionGetDefault(scene, 0);
    CineEval* eval = CineEvalCreate(scene);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, setup);
    CineEvalSetTime(eval, 0.0);
    CinemaEvaluate(eval);

    for (CineItem* layer : {masked, maskLayer, last}) {
        void* f = CineEvalChannelVal(eval, layer, 5);
        ASSERT_NE(f, nullptr);
        for (const ZtGUID* guid : {ShadeEvalGuid(), ShadeVMapGuid(), ShadeGLGuid()}) {
            void* ifc = XObjectQuery(f, guid);
            EXPECT_NE(ifc, nullptr);
            if (ifc)
                XObjectRelease(ifc);
        }
    }
    for (int channel : {5, 11}) {
        void* f = CineEvalChannelVal(eval, group, channel);
        ASSERT_NE(f, nullptr) << channel;
        void* m = XObjectQuery(f, ShadeMaskGuid());
        ASSERT_NE(m, nullptr) << channel;
        EvalStack* stack = nullptr;
        (*static_cast<IZtTextureMaskTable* const*>(m))->ChildStack(m, &stack);
        std::vector<CineItem*> order; // top first
        for (EvalStack* s = stack; s; s = EvalStackSource(s)) {
            void* e = EvalStackPath(s, ShadeStackPathNumber(SHADE_PATH_EVAL));
            if (!e)
                break;
            CineItem* item = nullptr;
            (*static_cast<IZtTextureEvalTable* const*>(e))->Item(e, &item);
            order.push_back(item);
        }
        if (channel == 5)
            EXPECT_EQ(order, (std::vector<CineItem*>{last, masked, maskLayer, inner}));
        else
            EXPECT_EQ(order, (std::vector<CineItem*>{inner}));
        XObjectRelease(m);
    }
    CineEvalDestroy(eval);
}

} // namespace
