// Tests of actions: the standard actions and their lookup, renaming, the
// parent lists and their refusals, destruction and its undo, and the
// forwarding of parent events to children that inherit the channel.
#include <string>

#include "eval_fixture.h"

namespace {

std::vector<std::string> Names(Cinema* scene)
{
    std::vector<std::string> out;
    for (CineAction* a = CineActionFirst(scene); a; a = CineActionNext(a))
        out.push_back(CineActionName(a) ? CineActionName(a) : "");
    return out;
}

TEST_F(ActionTest, StandardActionsAndTheirLookup)
{
    EXPECT_EQ(Names(scene), (std::vector<std::string>{"edit", "scene", "setup"}));
    EXPECT_EQ(CineActionParent(edit), sceneAction);
    EXPECT_EQ(CineActionParent(sceneAction), setup);
    EXPECT_EQ(CineActionParentCount(setup), 0);
    EXPECT_EQ(CineActionLast(scene), setup);
    EXPECT_EQ(CineActionPrev(setup), sceneAction);
    EXPECT_EQ(CineActionLookup(scene, "SeTuP"), setup);
    EXPECT_EQ(CineActionType(edit), 9);

    FailLines lines;
    EXPECT_EQ(CineActionGetDefault(scene, 2), nullptr);
    EXPECT_TRUE(
        lines.Has("<quillon/eval>:5149 CineActionGetDefault Requested action is missing for that cinema !"));

    // A rename in other letter case keeps the lookup; another name loses it.
    Undoable([&] { CineActionSetName(sceneAction, "SCENE"); });
    EXPECT_EQ(CineActionGetDefault(scene, 1), sceneAction);
    Undoable([&] { CineActionSetName(sceneAction, "shot"); });
    EXPECT_EQ(CineActionGetDefault(scene, 1), nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(CineActionName(sceneAction), "SCENE");
}

TEST_F(ActionTest, ParentsAreAddedOnceAndNeverInALoop)
{
    CineAction* layer = nullptr;
    Undoable([&] { layer = CineActionCreate(scene, nullptr); });
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(CineActionFirst(scene), layer);

    // (The scene is a sub-scene of the root: its "edit" also inherits from
    // the root's "setup".)
    const int count = CineActionParentCount(edit);
    const int32_t steps = UndoNumUndo();
    EXPECT_EQ(CineActionAddParent(edit, sceneAction, 1), 0); // already a parent
    EXPECT_EQ(UndoNumUndo(), steps);
    Undoable([&] { EXPECT_EQ(CineActionAddParent(edit, layer, 1), 1); });
    EXPECT_EQ(CineActionParentByIndex(edit, 0), layer);
    EXPECT_EQ(CineActionParentByIndex(edit, 1), sceneAction);
    EXPECT_EQ(CineActionParentByIndex(edit, count + 1), nullptr);

    // The action itself and its descendants are refused.
    EXPECT_EQ(CineActionAddParent(setup, setup, 0), 0);
    EXPECT_EQ(CineActionAddParent(setup, edit, 0), 0);
    EXPECT_EQ(CineActionParentCount(setup), 0);
    EXPECT_EQ(CineActionSearchForParent(edit, edit), 1);
    EXPECT_EQ(CineActionSearchForParent(edit, setup), 1);
    EXPECT_EQ(CineActionSearchForParent(setup, edit), 0);
    EXPECT_EQ(CineActionIsParent(edit, edit), 0);

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineActionParentCount(edit), count);
}

TEST_F(ActionTest, DestroyingTakesTheActionOutOfItsChildren)
{
    CineAction* layer = nullptr;
    Undoable([&] {
        layer = CineActionCreate(scene, nullptr);
        CineActionAddParent(edit, layer, 0);
    });
    Undoable([&] { CineActionDestroy(sceneAction); });
    EXPECT_EQ(Names(scene), (std::vector<std::string>{"", "edit", "setup"}));
    EXPECT_EQ(CineActionIsParent(edit, sceneAction), 0);
    EXPECT_EQ(CineActionIsParent(edit, layer), 1);

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineActionFirst(scene), sceneAction); // back at the head
    EXPECT_EQ(CineActionParentByIndex(edit, 0), sceneAction);
    EXPECT_EQ(CineActionIsParent(edit, layer), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    UndoSysClear(); // frees the destroyed action
    EXPECT_EQ(CineActionIsParent(edit, layer), 1);
    EXPECT_EQ(CineActionValue(edit, item, CH_S0, 0.0), 0.0);
}

TEST_F(ActionTest, ParentEventsReachChildrenThatInherit)
{
    ActionLog heard;
    PortAttach(CineActionPort(edit), &heard, ActionLog::Hear);
    Listen();
    ASSERT_EQ(CineActionSetConstant(setup, item, CH_S0, 1.0), 1);
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events.back().code, ACTEV_CONSTANT);
    EXPECT_EQ(heard.events.back().action, edit);
    EXPECT_EQ(heard.events.back().item, item);
    EXPECT_GT(log.Count(CINEV_ACTION_VALUE), 0u);

    ASSERT_EQ(CineActionSetConstant(sceneAction, item, CH_S1, 1.0), 1);
    heard.Clear();
    ASSERT_EQ(CineActionSetConstant(setup, item, CH_S1, 2.0), 1);
    EXPECT_TRUE(heard.events.empty()); // "scene" sets it: the event stops there
    PortDetach(CineActionPort(edit), &heard);
}

} // namespace
