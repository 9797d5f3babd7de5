// Tests of actions: the standard actions and their lookup, renaming, the
// parent lists, their refusals and their failed changes, destruction and
// its undo, the forwarding of parent events to children that inherit the
// channel, and the extra data of actions.
#include <algorithm>
#include <stdexcept>
#include <string>

#include <fault_points.h>

#include <sollum/ckpt.h>
#include <sollum/ord.h>
#include <sollum/xtra.h>

#include "../src/eval_internal.h"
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

// Whether every parent of the action lists it as a child and every child
// as a parent.
bool ListEachOther(CineAction* action)
{
    const auto has = [](const OrdArray& array, CineAction* a) {
        return std::count(array.items, array.items + array.count, a) == 1;
    };
    for (uint32_t i = 0; i < action->parents.count; ++i)
        if (!has(OrdAt<CineAction>(&action->parents, i)->children, action))
            return false;
    for (uint32_t i = 0; i < action->children.count; ++i)
        if (!has(OrdAt<CineAction>(&action->children, i)->parents, action))
            return false;
    return true;
}

std::vector<CineAction*> Parents(CineAction* action)
{
    std::vector<CineAction*> out;
    for (int i = 0; i < CineActionParentCount(action); ++i)
        out.push_back(CineActionParentByIndex(action, i));
    return out;
}

// Each allocation of taking on a parent fails in turn inside a frame: the
// frame fails, frames and armed actions balance, and the action keeps the
// parents it had and hears nothing from the new one; a parent and its child
// list each other both ways throughout (a parent whose list of children
// could not grow stayed the child's parent, to be read once it was freed).
TEST_F(ActionTest, EveryFailedAllocationOfANewParentLeavesTheOldParents)
{
    ActionLog heard;
    PortAttach(CineActionPort(edit), &heard, ActionLog::Hear);
    const std::vector<CineAction*> before = Parents(edit);
    long points = 0;
    for (long n = 1;; ++n) {
        CineAction* layer = CineActionCreate(scene, nullptr);
        ASSERT_MADE(layer);
        const int level = CkptLevel();
        const int armed = CkptArmed();
        int added = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            added = CkptFrame([&] { return CineActionAddParent(edit, layer, 1); }, [] { return -1; });
            fired = faults.fired();
        }
        Latched();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        ASSERT_TRUE(ListEachOther(edit) && ListEachOther(layer)) << n;
        heard.Clear();
        ASSERT_EQ(CineActionSetConstant(layer, item, CH_S0, 1.0), 1) << n;
        if (added == 1) {
            EXPECT_EQ(Parents(edit).front(), layer) << n;
            EXPECT_FALSE(heard.events.empty()) << n;
        } else {
            EXPECT_EQ(added, -1) << n;
            EXPECT_EQ(Parents(edit), before) << n;
            EXPECT_TRUE(heard.events.empty()) << n;
        }
        CineActionDestroy(layer);
        EXPECT_EQ(Parents(edit), before) << n;
        if (!fired) {
            EXPECT_EQ(added, 1);
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 0);
    PortDetach(CineActionPort(edit), &heard);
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

// The action's block of the slot; stops the test (an exception) where the
// action or its block could not be had.
int* Block(XtraSlot* slot, CineAction* action)
{
    auto* block = action ? static_cast<int*>(XtraGet(slot, action)) : nullptr;
    if (!block)
        throw std::runtime_error("the action's block was not had");
    return block;
}

void Mark(XtraSlot* slot, CineAction* action, int mark)
{
    int* block = Block(slot, action);
    EXPECT_EQ(*block, 0); // zero-filled on first use
    *block = mark;
}

int MarkOf(XtraSlot* slot, CineAction* action)
{
    return *Block(slot, action);
}

// The marks live in the fixture: a test that stops early leaves its slots
// to the tear-down, whose clean-up gives the actions' blocks to them.
class ActionExtraDataTest : public ActionTest
{
protected:
    Marks all, own;
};

TEST_F(ActionExtraDataTest, OnTheActionsOfOneSceneOrOfAll)
{
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    CineAction* otherEdit = CineActionGetDefault(other, 9);
    CineAction* otherSetup = CineActionGetDefault(other, 0);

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

TEST_F(ActionExtraDataTest, ComesAndGoesWithTheActions)
{
    XtraSlot* slot = CineActionAllocXtraF(scene, sizeof(int), Marks::Free, &own);
    ASSERT_NE(slot, nullptr);
    Mark(slot, edit, 1);

    // A new action has the slot; undoing its creation frees its block, and a
    // redo brings it back with an empty one.
    CineAction* layer = nullptr;
    Undoable([&] { layer = CineActionCreate(scene, edit); });
    ASSERT_NE(layer, nullptr);
    Mark(slot, layer, 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(own.freed, (std::vector<int>{2}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    Mark(slot, layer, 3);

    // Destroying it frees the block at once; discarding the undo history
    // then frees the record and nothing twice.
    Undoable([&] { CineActionDestroy(layer); });
    EXPECT_EQ(own.freed, (std::vector<int>{2, 3}));
    UndoSysClear();
    EXPECT_EQ(own.freed, (std::vector<int>{2, 3}));

    // A creation undone and then discarded.
    Undoable([&] { layer = CineActionCreate(scene, nullptr); });
    Mark(slot, layer, 4);
    ASSERT_EQ(UndoSysUndo(0), 1);
    UndoSysClear();
    EXPECT_EQ(own.freed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(MarkOf(slot, edit), 1);

    // A scene that goes frees the blocks of its actions, and the module's
    // stop frees every slot and the container itself; a new start makes it
    // again.
    XtraSlot* everywhere = CineActionAllocXtraF(nullptr, sizeof(int), Marks::Free, &all);
    ASSERT_NE(everywhere, nullptr);
    Mark(everywhere, setup, 5);
    Mark(everywhere, CineActionGetDefault(CinemaRoot(), 0), 6);
    UndoSysClear();
    CinemaCleanup();
    EXPECT_EQ(own.freed, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(all.Sorted(), (std::vector<int>{5, 6}));
    CinemaShutdown();
    EXPECT_EQ(XConLookup(CINE_ACTION_CONTAINER), nullptr);
    ASSERT_EQ(CinemaStartup(), 1);
    XtraSlot* again = CineActionAllocXtra(nullptr, sizeof(int));
    ASSERT_NE(again, nullptr);
    Mark(again, CineActionGetDefault(CinemaCreate(0), 9), 7);
}

} // namespace
