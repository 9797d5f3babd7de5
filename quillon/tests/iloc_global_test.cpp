// iloc_global_test.cpp -- the module's global settings: the draw size (an
// undoable change that new locators start from), the default rotation
// order, and the default time system a loaded scene item gets.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <string>

#include "iloc_fixture.h"

namespace {

using ILocGlobalTest = ILocTest;

// Restores the process-wide settings a test changes.
struct KeepGlobals
{
    double size = ILocDrawSize();
    int order = XfrmDefaultRotationOrder();
    int system = AnimDefaultTimeSys();
    ~KeepGlobals()
    {
        UndoSuspendBegin();
        ILocSetDrawSize(size);
        UndoSuspendEnd();
        XfrmSetDefaultRotationOrder(order);
        AnimSetDefaultTimeSys(system);
    }
};

void SetDrawSizeStep(double size)
{
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    ILocSetDrawSize(size);
    UndoBlockEnd();
}

TEST_F(ILocGlobalTest, DrawSizeIsClampedAndUndone)
{
    KeepGlobals keep;
    struct Row
    {
        double set;
        double stored;
    };
    const Row rows[] = {{2.5, 2.5}, {-2.0, 0.0}, {NAN, 0.0}, {-INFINITY, 0.0}, {0.0, 0.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        SetDrawSizeStep(3.0);
        SetDrawSizeStep(r.set);
        EXPECT_EQ(ILocDrawSize(), r.stored);
        ASSERT_TRUE(UndoSysUndo(0));
        EXPECT_EQ(ILocDrawSize(), 3.0);
        ASSERT_TRUE(UndoSysRedo(0));
        EXPECT_EQ(ILocDrawSize(), r.stored);
    }
}

TEST_F(ILocGlobalTest, NewLocatorsStartFromTheDrawSize)
{
    KeepGlobals keep;
    SetDrawSizeStep(NAN);
    CineItem* first = Make(ILOC_TYPE_CAMERA);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Setup(first, ILOC_CHAN_SIZE), 0.0);
    SetDrawSizeStep(2.5);
    CineItem* second = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Setup(second, ILOC_CHAN_SIZE), 2.5);

    // A copy and an instance keep the size they were copied with.
    SetDrawSizeStep(7.0);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CinemaCopyBegin(scene, nullptr);
    CineItem* copy = CineItemCopy(second, 0);
    CineItem* instance = CineItemDuplicate(second, 0);
    CinemaCopyEnd(scene);
    UndoBlockEnd();
    ASSERT_TRUE(copy && instance);
    EXPECT_EQ(CineItemSource(instance), second);
    EXPECT_EQ(Setup(copy, ILOC_CHAN_SIZE), 2.5);
    EXPECT_EQ(Setup(instance, ILOC_CHAN_SIZE), 2.5);
}

TEST_F(ILocGlobalTest, RotationOrderOutsideTheTableIsZxy)
{
    KeepGlobals keep;
    const int rows[][2] = {{-1, 4}, {6, 4}, {5, 5}, {0, 0}, {4, 4}, {100, 4}};
    for (const auto& r : rows) {
        EXPECT_EQ(XfrmSetDefaultRotationOrder(r[0]), r[1]) << r[0];
        EXPECT_EQ(XfrmDefaultRotationOrder(), r[1]) << r[0];
    }
}

// A scene item loaded without a time system gets the default; one that
// has one keeps it.
TEST_F(ILocGlobalTest, LoadedSceneItemGetsTheDefaultTimeSystem)
{
    KeepGlobals keep;
    char pattern[] = "/tmp/ilocsceneXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    struct Row
    {
        int saved; // -1: no value
        int loaded;
    };
    AnimSetDefaultTimeSys(2);
    for (const Row& r : {Row{-1, 2}, Row{3, 3}, Row{0, 0}}) {
        SCOPED_TRACE(r.saved);
        Cinema* made = CinemaCreate(ILOC_TYPE_SCENE);
        ASSERT_NE(made, nullptr);
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        CineItem* item = CineItemCreate(made, ILOC_TYPE_SCENE);
        if (item && r.saved >= 0)
            CineActionSetConstantInt(CineActionGetDefault(made, 0), item, SCENE_CHAN_TIMESYS, r.saved);
        UndoBlockEnd();
        ASSERT_NE(item, nullptr);
        const std::string path = folder + "/scene.ovs";
        ZTresult saved = 0;
        CinemaExport(made, nullptr, path.c_str(), nullptr, &saved);
        ASSERT_EQ(saved, ZTe_OK);
        Cinema* loaded = CinemaLoad(path.c_str(), 0);
        ASSERT_NE(loaded, nullptr);
        CineItem* back = SceneItem(loaded);
        ASSERT_NE(back, nullptr);
        CineAction* action = CineActionGetDefault(loaded, 0);
        EXPECT_TRUE(CineActionTestChannel(action, back, SCENE_CHAN_TIMESYS));
        EXPECT_EQ(CineActionValueInt(action, back, SCENE_CHAN_TIMESYS, 0.0), r.loaded);
    }
    system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(ILocGlobalTest, SceneItemAndUpAxis)
{
    EXPECT_EQ(SceneItem(scene), nullptr);
    CineItem* item = Make(ILOC_TYPE_SCENE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(SceneItem(scene), item);
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    EXPECT_EQ(SceneUpAxis(eval), 1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineActionSetConstantInt(setup, item, SCENE_CHAN_UPAXIS, 2);
    UndoBlockEnd();
    CinemaEvaluate(eval);
    EXPECT_EQ(SceneUpAxis(eval), 2);
    CineEvalDestroy(eval);
}

} // namespace
