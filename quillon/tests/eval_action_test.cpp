// Tests of actions: the standard actions and their lookup, renaming, the
// parent lists and their refusals, destruction and its undo, and the
// forwarding of parent events to children that inherit the channel, and the
// extra data of actions.
#include <algorithm>
#include <string>

#include <sollum/xtra.h>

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

// Extra data: every block holds a mark; the free function records the
// marks of the blocks it is given.
struct Marks
{
    std::vector<int> freed;
    static void Free(void* block, void* user)
    {
        static_cast<Marks*>(user)->freed.push_back(*static_cast<int*>(block));
    }
    std::vector<int> Sorted() const
    {
        std::vector<int> out = freed;
        std::sort(out.begin(), out.end());
        return out;
    }
};

void Mark(XtraSlot* slot, CineAction* action, int mark)
{
    auto* block = static_cast<int*>(XtraGet(slot, action));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block, 0); // zero-filled on first use
    *block = mark;
}

int MarkOf(XtraSlot* slot, CineAction* action)
{
    return *static_cast<int*>(XtraGet(slot, action));
}

TEST_F(ActionTest, ExtraDataOnTheActionsOfOneSceneOrOfAll)
{
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    CineAction* otherEdit = CineActionGetDefault(other, 9);
    CineAction* otherSetup = CineActionGetDefault(other, 0);

    Marks all, own;
    XtraSlot* everywhere = CineActionAllocXtraF(nullptr, sizeof(int), Marks::Free, &all);
    ASSERT_NE(everywhere, nullptr);
    Mark(everywhere, edit, 1);
    Mark(everywhere, setup, 2);
    Mark(everywhere, otherEdit, 3);

    // A slot of one scene changes every array of that scene's actions: the
    // blocks of the first slot stay with their actions.
    XtraSlot* mine = CineActionAllocXtraF(scene, sizeof(int), Marks::Free, &own);
    ASSERT_NE(mine, nullptr);
    Mark(mine, edit, 10);
    Mark(mine, sceneAction, 11);
    EXPECT_EQ(MarkOf(everywhere, edit), 1);
    EXPECT_EQ(MarkOf(everywhere, setup), 2);
    EXPECT_EQ(MarkOf(everywhere, otherEdit), 3);
    EXPECT_EQ(XtraTest(everywhere, otherSetup), 0); // untouched

    // Clearing the scene's slot reaches only that scene's actions.
    XtraClear(mine);
    EXPECT_EQ(own.Sorted(), (std::vector<int>{10, 11}));
    EXPECT_TRUE(all.freed.empty());
    EXPECT_EQ(MarkOf(mine, edit), 0);
    XtraFree(mine);

    // The slot of all scenes reaches the actions of every scene.
    XtraFree(everywhere);
    EXPECT_EQ(all.Sorted(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ActionTest, ExtraDataComesAndGoesWithTheActions)
{
    Marks marks;
    XtraSlot* slot = CineActionAllocXtraF(scene, sizeof(int), Marks::Free, &marks);
    ASSERT_NE(slot, nullptr);
    Mark(slot, edit, 1);

    // A new action has the slot; undoing its creation frees its block, and a
    // redo brings it back with an empty one.
    CineAction* layer = nullptr;
    Undoable([&] { layer = CineActionCreate(scene, edit); });
    ASSERT_NE(layer, nullptr);
    Mark(slot, layer, 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(marks.freed, (std::vector<int>{2}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    Mark(slot, layer, 3);

    // Destroying it frees the block at once; discarding the undo history
    // then frees the record and nothing twice.
    Undoable([&] { CineActionDestroy(layer); });
    EXPECT_EQ(marks.freed, (std::vector<int>{2, 3}));
    UndoSysClear();
    EXPECT_EQ(marks.freed, (std::vector<int>{2, 3}));

    // A creation undone and then discarded.
    Undoable([&] { layer = CineActionCreate(scene, nullptr); });
    Mark(slot, layer, 4);
    ASSERT_EQ(UndoSysUndo(0), 1);
    UndoSysClear();
    EXPECT_EQ(marks.freed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(MarkOf(slot, edit), 1);

    // A scene that goes frees the blocks of its actions, and the module's
    // stop frees every slot and the container itself; a new start makes it
    // again.
    Marks rootMarks;
    XtraSlot* everywhere = CineActionAllocXtraF(nullptr, sizeof(int), Marks::Free, &rootMarks);
    ASSERT_NE(everywhere, nullptr);
    Mark(everywhere, setup, 5);
    Mark(everywhere, CineActionGetDefault(CinemaRoot(), 0), 6);
    UndoSysClear();
    CinemaCleanup();
    EXPECT_EQ(marks.freed, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(rootMarks.Sorted(), (std::vector<int>{5, 6}));
    CinemaShutdown();
    EXPECT_EQ(XConLookup(CINE_ACTION_CONTAINER), nullptr);
    ASSERT_EQ(CinemaStartup(), 1);
    XtraSlot* again = CineActionAllocXtra(nullptr, sizeof(int));
    ASSERT_NE(again, nullptr);
    Mark(again, CineActionGetDefault(CinemaCreate(0), 9), 7);
}

} // namespace
