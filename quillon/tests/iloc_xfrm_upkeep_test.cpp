// iloc_xfrm_upkeep_test.cpp -- transform lists kept whole: destroyed with
// their item (shared transforms survive), copied with copies and instances,
// handed over on replacement, the automatic standard transforms, pivots of
// older files moved into the list, the default order of new rotations,
// undo and redo left alone, and the listener back on after a failure.
#include <gtest/gtest.h>

#include <capture.h>
#include <fault_points.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/ord.h>
#include <sollum/undo.h>

#include <quillon/itemtype.h>
#include <quillon/xfrm.h>

#include "iloc_xfrm_fixture.h"

namespace {

class UpkeepTest : public XfrmFixture
{
protected:
    void TearDown() override
    {
        XfrmSetAutoTransforms(0);
        XfrmSetDefaultRotationOrder(4);
        XfrmFixture::TearDown();
    }

    CineItem* Copy(CineItem* item, bool instance)
    {
        CineItem* copy = nullptr;
        Step([&] {
            CinemaCopyBegin(scene, nullptr);
            copy = instance ? CineItemDuplicate(item, 0) : CineItemCopy(item, 0);
            CinemaCopyEnd(scene);
        });
        return copy;
    }

    void Destroy(CineItem* item)
    {
        Step([&] { CineItemDestroy(item); });
    }

    int Transforms() { return CineItemCount(scene, ILOC_TYPE_TRANSFORM); }

    HyGraph* Core() { return XfrmCoreGraph(scene); }
    HyGraph* Local() { return XfrmLocalGraph(scene); }
};

TEST_F(UpkeepTest, DestroyingAnItemDestroysItsTransformsButNotSharedOnes)
{
    CineItem* a = Make(ILOC_TYPE_LOCATOR);
    CineItem* b = Make(ILOC_TYPE_LOCATOR);
    for (int32_t kind : {XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION, XFRM_PIVOT})
        ASSERT_NE(Add(a, kind), nullptr);
    CineItem* shared = XfrmGetStdTransform(a, XFRM_ROTATION, 0);
    ASSERT_EQ(HyGraphAddLink(Core(), shared, b), ZTe_OK);
    ASSERT_EQ(Transforms(), 5);
    Destroy(a);
    EXPECT_EQ(Transforms(), 1);
    EXPECT_EQ(CineItemCount(scene, ILOC_TYPE_ROTATION), 1);
    EXPECT_EQ(HyGraphFwdCount(Core(), shared), 1);
    EXPECT_EQ(XfrmRootItem(shared), b);
    EXPECT_EQ(List(b), std::vector<CineItem*>{shared});

    // A pivot destroyed alone takes its inverse along.
    CineItem* pivot = Add(b, XFRM_PIVOT);
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(Transforms(), 3);
    Destroy(pivot);
    EXPECT_EQ(Transforms(), 1);
    EXPECT_EQ(List(b), std::vector<CineItem*>{shared});
}

TEST_F(UpkeepTest, UndoAndRedoReplayWithoutTheListener)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    for (int32_t kind : {XFRM_ROTATION, XFRM_TRANSLATION, XFRM_PIVOT})
        ASSERT_NE(Add(item, kind), nullptr);
    const std::vector<CineItem*> before = List(item);
    ASSERT_EQ(before.size(), 4u);
    Destroy(item);
    EXPECT_EQ(Transforms(), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Transforms(), 4);
    EXPECT_EQ(List(item), before);
    EXPECT_EQ(XfrmGetInverseTransformItem(XfrmGetStdTransform(item, XFRM_PIVOT, 0)), before.front());
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Transforms(), 0);
    EXPECT_EQ(CineItemCount(scene, ILOC_TYPE_LOCATOR), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(List(item), before);
}

TEST_F(UpkeepTest, CopiesAndInstancesGetTheirOwnLists)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    for (int32_t kind : {XFRM_SCALE, XFRM_ROTATION, XFRM_PIVOT})
        ASSERT_NE(Add(item, kind), nullptr);
    const std::vector<CineItem*> original = List(item);
    for (bool instance : {false, true}) {
        SCOPED_TRACE(instance ? "instance" : "copy");
        CineItem* copy = Copy(item, instance);
        ASSERT_NE(copy, nullptr);
        const std::vector<CineItem*> list = List(copy);
        ASSERT_EQ(list.size(), original.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_NE(list[i], original[i]);
            EXPECT_EQ(CineItemType(list[i]), CineItemType(original[i]));
            EXPECT_EQ(XfrmStdTransformType(list[i]), XfrmStdTransformType(original[i]));
            EXPECT_EQ(CineItemSource(list[i]) == original[i], instance);
        }
        // The copied pivot's inverse is the copy of the inverse.
        CineItem* pivot = XfrmGetStdTransform(copy, XFRM_PIVOT, 0);
        ASSERT_NE(pivot, nullptr);
        EXPECT_EQ(XfrmGetInverseTransformItem(pivot), list.front());
        EXPECT_EQ(HyGraphFwdCount(Local(), pivot), 1);
    }
    EXPECT_EQ(List(item), original);
}

TEST_F(UpkeepTest, AReplacementTakesOverTheList)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(Add(item, XFRM_TRANSLATION), nullptr);
    const std::vector<CineItem*> list = List(item);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CinemaCopyBegin(scene, nullptr);
    CineItem* camera = CineItemReplace(item, ILOC_TYPE_CAMERA);
    CinemaCopyEnd(scene);
    UndoBlockEnd();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(List(camera), list);
    EXPECT_TRUE(List(item).empty());
    EXPECT_EQ(Transforms(), 1);
}

TEST_F(UpkeepTest, AutomaticTransformsAndTheDefaultOrder)
{
    XfrmSetAutoTransforms(1);
    EXPECT_EQ(XfrmAutoTransforms(), 1);
    ASSERT_EQ(XfrmSetDefaultRotationOrder(2), 2);
    CineItem* item = Make(ILOC_TYPE_CAMERA);
    ASSERT_NE(item, nullptr);
    std::vector<CineItem*> list = List(item);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], XfrmGetStdTransform(item, XFRM_SCALE, 0));
    EXPECT_EQ(list[1], XfrmGetStdTransform(item, XFRM_ROTATION, 0));
    EXPECT_EQ(list[2], XfrmGetStdTransform(item, XFRM_TRANSLATION, 0));
    EXPECT_EQ(SetupInt(list[1], XFRM_CHAN_ORDER), 2);
    // A copy gets copies, not a trio of its own; a duplicated rotation gets
    // the default order, not the one it was copied from. An instance's
    // rotation shows its source's.
    CineActionSetConstantInt(setup, list[1], XFRM_CHAN_ORDER, 5);
    XfrmSetDefaultRotationOrder(3);
    CineItem* copy = Copy(item, false);
    CineItem* instance = Copy(item, true);
    ASSERT_TRUE(copy && instance);
    EXPECT_EQ(List(copy).size(), 3u);
    EXPECT_EQ(List(instance).size(), 3u);
    EXPECT_EQ(SetupInt(XfrmGetStdTransform(copy, XFRM_ROTATION, 0), XFRM_CHAN_ORDER), 3);
    EXPECT_EQ(SetupInt(XfrmGetStdTransform(instance, XFRM_ROTATION, 0), XFRM_CHAN_ORDER), 5);
    EXPECT_EQ(CineItemCount(scene, ILOC_TYPE_TRANSFORM), 9);
    // Without the flag a new item starts empty.
    XfrmSetAutoTransforms(0);
    EXPECT_TRUE(List(Make(ILOC_TYPE_LOCATOR)).empty());
}

// A file of the older form keeps the pivot P and its compensation Q as
// forward links and the inverse V as a reverse link of the item in
// "xfrmLocal"; loading moves them into the list.
TEST_F(UpkeepTest, PivotsOfOlderFilesMoveIntoTheList)
{
    struct Made
    {
        CineItem* item;
        CineItem* scale;
        CineItem* p;
        CineItem* q;
        CineItem* v;
    };
    static Made made;
    made = {};
    DebugCapture capture;
    DBenable(2);
    Cinema* loaded = CinemaLoadCustom(
        nullptr,
        [](void*, Cinema* s) -> ZTresult {
            CineAction* setup = CineActionGetDefault(s, 0);
            HyGraph* core = XfrmCoreGraph(s);
            HyGraph* local = XfrmLocalGraph(s);
            made.item = CineItemCreate(s, ILOC_TYPE_LOCATOR);
            made.scale = CineItemCreate(s, ILOC_TYPE_SCALE);
            made.p = CineItemCreate(s, ILOC_TYPE_TRANSLATION);
            made.q = CineItemCreate(s, ILOC_TYPE_TRANSLATION);
            made.v = CineItemCreate(s, ILOC_TYPE_TRANSFORM);
            if (!made.item || !made.scale || !made.p || !made.q || !made.v || !core || !local)
                return ZTe_FAILED;
            CineActionSetConstantInt(setup, made.scale, XFRM_CHAN_TYPE, XFRM_VALUE_CORE);
            CineActionSetConstantInt(setup, made.p, XFRM_CHAN_TYPE, XFRM_VALUE_PIVOT);
            CineActionSetConstantInt(setup, made.q, XFRM_CHAN_TYPE, XFRM_VALUE_PIVOT_COMP);
            CineActionSetConstantInt(setup, made.v, XFRM_CHAN_TYPE, XFRM_VALUE_INVERSE);
            HyGraphAddLink(core, made.scale, made.item);
            HyGraphAddLink(local, made.item, made.p);
            HyGraphAddLink(local, made.item, made.q);
            HyGraphAddLink(local, made.v, made.item);
            return ZTe_OK;
        },
        nullptr);
    DBenable(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(capture.str().find("Moving pivots to core graph"), std::string::npos);
    EXPECT_EQ(List(made.item), (std::vector<CineItem*>{made.v, made.scale, made.p, made.q}));
    HyGraph* local = XfrmLocalGraph(loaded);
    EXPECT_EQ(HyGraphFwdCount(local, made.item), 0);
    EXPECT_EQ(HyGraphRevCount(local, made.item), 0);
    EXPECT_EQ(XfrmGetInverseTransformItem(made.p), made.v);
    EXPECT_EQ(XfrmGetStdTransform(made.item, XFRM_PIVOT_COMP, 0), made.q);
}

// A failure while the listener destroys an item's transforms leaves it on:
// every later destruction still takes its transforms along.
TEST_F(UpkeepTest, TheListenerIsBackOnAfterAFailure)
{
    int failed = 0;
    for (long n = 1; n < 400; ++n) {
        CineItem* victim = Make(ILOC_TYPE_LOCATOR);
        ASSERT_NE(victim, nullptr);
        for (int32_t kind : {XFRM_SCALE, XFRM_ROTATION, XFRM_TRANSLATION})
            ASSERT_NE(Add(victim, kind), nullptr);
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
            CkptFrame([&] { CineItemDestroy(victim); }, [] {});
            UndoBlockEnd();
            fired = FaultPoints::fired();
        }
        CkptLatchCode();
        failed += fired ? 1 : 0;
        // What is left of the victim goes now; then a fresh item with its
        // transforms shows whether the listener hears.
        if (CineItemCount(scene, ILOC_TYPE_LOCATOR) > 0)
            Destroy(CineItemByIndex(scene, ILOC_TYPE_LOCATOR, 0));
        const int left = Transforms();
        CineItem* probe = Make(ILOC_TYPE_LOCATOR);
        ASSERT_NE(probe, nullptr);
        ASSERT_NE(Add(probe, XFRM_TRANSLATION), nullptr);
        Destroy(probe);
        ASSERT_EQ(Transforms(), left) << "after a failure at allocation " << n;
        UndoSysClear();
        if (!fired)
            break;
    }
    EXPECT_GT(failed, 0);
}

TEST_F(UpkeepTest, LinkMovesInTheListAreLogged)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    CineItem* scale = Add(item, XFRM_SCALE);
    CineItem* translation = Add(item, XFRM_TRANSLATION);
    ASSERT_TRUE(scale && translation);
    CineItemSetName(item, "holder");
    CineItemSetName(translation, "mover");
    DebugCapture capture;
    DBenable(2);
    ASSERT_EQ(HyGraphSetLink(Core(), translation, -1, item, 0), ZTe_OK);
    DBenable(0);
    EXPECT_NE(capture.str().find("Transform Link: SET mover to holder"), std::string::npos);
}

} // namespace
