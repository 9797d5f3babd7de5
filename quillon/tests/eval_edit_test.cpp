// Tests of editing whole actions: copying channels, merging down with undo,
// clearing, shifting and moving channel records, purging, and re-keying
// records by unique names.
#include "eval_fixture.h"

namespace {

std::vector<double> Values(CineAction* action, CineItem* item, int32_t first, int32_t last)
{
    std::vector<double> out;
    for (int32_t c = first; c <= last; ++c)
        out.push_back(CineActionState(action, item, c) ? CineActionValue(action, item, c, 0.0) : -1.0);
    return out;
}

TEST_F(ActionTest, CopyingAChannel)
{
    CineItem* other = CineItemCreate(scene, locator);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 2.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 4.0, 2.0, 0), 1);
    ASSERT_EQ(CineActionSetConstant(edit, other, CH_S1, 9.0), 1);

    EXPECT_EQ(CineActionCopyChannel(edit, sceneAction, other, item, "s1", 0), 0);
    EXPECT_EQ(CineActionValue(edit, other, CH_S1, 0.0), 9.0);
    EXPECT_EQ(CineActionCopyChannel(edit, sceneAction, other, item, "s1", 1), 0);
    EXPECT_EQ(CineActionState(edit, other, CH_S1), ACTSTATE_CONSTANT);
    EXPECT_EQ(CineActionValue(edit, other, CH_S1, 5.0), 2.0); // the source at time 0

    // Onto an action without a record: an envelope of its own with the keys.
    EXPECT_EQ(CineActionCopyChannel(setup, edit, other, item, "s1", 0), 1);
    Env* copy = CineActionEnv(setup, other, CH_S1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, CineActionEnv(sceneAction, item, CH_S1));
    EXPECT_EQ(CineActionValue(setup, other, CH_S1, 2.0), 4.0);
    EXPECT_EQ(CineActionCopyChannel(setup, edit, other, item, "missing", 1), 0);
}

TEST_F(ActionTest, MergingMovesValuesDownAndUndoRestoresThem)
{
    CineAction* layer = nullptr;
    Undoable([&] {
        layer = CineActionCreate(scene, edit);
        CineActionSetValue(layer, item, CH_S2, 1.0, 0.0, 0);
        CineActionSetValue(layer, item, CH_S2, 3.0, 1.0, 0);
        CineActionSetConstant(layer, item, CH_S3, 5.0);
    });
    ASSERT_NE(layer, nullptr);
    Undoable([&] { EXPECT_EQ(CineActionMerge(layer), 1); });
    EXPECT_EQ(CineActionValueCount(layer), 0);
    EXPECT_EQ(CineActionState(sceneAction, item, CH_S2), ACTSTATE_ANIMATED);
    EXPECT_EQ(CineActionValue(sceneAction, item, CH_S2, 1.0), 3.0);
    EXPECT_EQ(CineActionValue(setup, item, CH_S3, 0.0), 5.0);
    EXPECT_EQ(CineActionValue(layer, item, CH_S2, 1.0), 3.0); // now inherited

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineActionValueCount(layer), 2);
    EXPECT_EQ(CineActionState(layer, item, CH_S2), ACTSTATE_ANIMATED);
    EXPECT_EQ(CineActionValue(layer, item, CH_S3, 0.0), 5.0);
    EXPECT_EQ(CineActionState(sceneAction, item, CH_S2), ACTSTATE_NONE);
    EXPECT_EQ(CineActionState(setup, item, CH_S3), ACTSTATE_NONE);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(CineActionValue(sceneAction, item, CH_S2, 0.0), 1.0);
    UndoSysClear();
    CineActionMergeDown(sceneAction);
    EXPECT_EQ(CineActionValue(sceneAction, item, CH_S2, 1.0), 3.0);
}

TEST_F(ActionTest, ShiftingAndMovingChannelRecords)
{
    for (int32_t c = 5; c <= 6; ++c)
        ASSERT_EQ(CineActionSetConstant(setup, item, c, 10.0 + c), 1);
    Undoable([&] { CineActionShiftChannels(item, 5, 7, 2); });
    EXPECT_EQ(Values(setup, item, 5, 8), (std::vector<double>{-1.0, -1.0, 15.0, 16.0}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Values(setup, item, 5, 8), (std::vector<double>{15.0, 16.0, -1.0, -1.0}));

    for (int32_t c = 2; c <= 4; ++c)
        ASSERT_EQ(CineActionSetConstant(setup, item, c, 10.0 + c), 1);

    // Channel 2 after 5: 2, 3, 4, 5 become 5, 2, 3, 4.
    Undoable([&] { CineActionMoveChannels(item, 2, 5); });
    EXPECT_EQ(Values(setup, item, 2, 5), (std::vector<double>{13.0, 14.0, 15.0, 12.0}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Values(setup, item, 2, 5), (std::vector<double>{12.0, 13.0, 14.0, 15.0}));

    // Channel 5 after 2: 3, 4, 5 become 4, 5, 3.
    Undoable([&] { CineActionMoveChannels(item, 5, 2); });
    EXPECT_EQ(Values(setup, item, 2, 5), (std::vector<double>{12.0, 15.0, 13.0, 14.0}));

    CineActionPurgeChannel(item, 2);
    EXPECT_EQ(CineActionState(setup, item, 2), ACTSTATE_NONE);
    CineActionPurgeItem(item);
    EXPECT_EQ(CineActionValueCount(setup), 0);
}

TEST_F(ActionTest, ClearingAndReKeyingByUniqueNames)
{
    CineItemSetName(item, "Alpha");
    CineAction* source = nullptr;
    Undoable([&] { source = CineActionCreate(scene, nullptr); });
    ASSERT_EQ(CineActionSetConstant(source, item, CH_S0, 1.0), 1);

    // Records are re-keyed to the target's items of equal unique names.
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    CineItem* there = CineItemCreate(other, locator);
    ASSERT_NE(there, nullptr);
    CineItemSetName(there, "Gamma");
    CineAction* otherSetup = CineActionGetDefault(other, 0);
    ASSERT_EQ(CineActionSetConstant(otherSetup, there, CH_S1, 3.0), 1);
    EXPECT_EQ(CineActionMap(source, otherSetup), 0);
    CineItemSetName(item, "Gamma");
    ASSERT_STREQ(CineItemUniqueName(there), CineItemUniqueName(item));
    EXPECT_EQ(CineActionMap(source, otherSetup), 1);
    EXPECT_EQ(CineActionState(source, item, CH_S0), ACTSTATE_NONE);
    EXPECT_EQ(CineActionValue(source, there, CH_S0, 0.0), 1.0);
    EXPECT_EQ(CineActionMap(source, otherSetup), 0); // the same item now

    ASSERT_EQ(CineActionSetConstant(setup, item, CH_S0, 2.0), 1);
    Undoable([&] { CineActionClear(setup); });
    EXPECT_EQ(CineActionValueCount(setup), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineActionValue(setup, item, CH_S0, 0.0), 2.0);
}

} // namespace
