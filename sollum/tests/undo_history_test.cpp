// The undo history: the maximum, undo and redo order through nested blocks,
// branches kept and restored, pending blocks, nesting limits, virtual
// entries, the state word, the "undoglobal" events and the undo service.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <assert_made.h>
#include <fault_points.h>

namespace {

std::vector<int> g_calls; // actions run, by data
std::vector<int> g_freed; // free functions run, by data

void* D(int n)
{
    return reinterpret_cast<void*>(intptr_t(n));
}

void Log(void* data, int32_t, void*)
{
    g_calls.push_back(int(intptr_t(data)));
}
void LogFree(void* data, int32_t)
{
    g_freed.push_back(int(intptr_t(data)));
}

// Records a complete entry for an already made change.
void Change(int n)
{
    UndoAddComplete(0, Log, D(n), LogFree);
}

std::vector<std::pair<uint32_t, intptr_t>> g_events;
void Heard(void*, void*, uint32_t code, void* data)
{
    g_events.push_back({code, intptr_t(data)});
}

class Undo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(UndoSysStartup(), 1);
        UndoSysMasterEnable();
        GlobalPortAttach("undoglobal", this, Heard);
        g_calls.clear();
        g_freed.clear();
        g_events.clear();
    }
    void TearDown() override
    {
        GlobalPortDetach("undoglobal", this);
        UndoSysShutdown();
    }
    // Stops the test (an exception) where the block could not begin.
    static void Step(std::initializer_list<int> changes)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        if (!UndoBlockIsEmpty())
            throw std::runtime_error("the undo block could not begin");
        for (int n : changes)
            Change(n);
        UndoBlockEnd();
    }
};

TEST_F(Undo, MaximumZeroKeepsNothing)
{
    EXPECT_EQ(UndoSysGetMax(), 0);
    Step({1, 2});
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2}));
    EXPECT_EQ(UndoSysUndo(0), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Undo, MaximumTwoDropsTheOldestStepsFirst)
{
    UndoSysSetMax(2);
    Step({1, 2});
    Step({3});
    EXPECT_TRUE(g_freed.empty());
    Step({4});
    EXPECT_EQ(UndoNumUndo(), 2);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2}));
    // Lowering the maximum drops old steps first, then newest redo steps.
    UndoSysUndo(0);
    EXPECT_EQ(UndoNumRedo(), 1);
    UndoSysSetMax(1);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(UndoNumRedo(), 1);
    UndoSysSetMax(0);
    EXPECT_EQ(g_freed, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(UndoNumRedo(), 0);
}

TEST_F(Undo, UndoRunsNewestFirstAndRedoOldestFirstThroughNestedBlocks)
{
    UndoSysSetMax(-1);
    int outerData = 0, innerData = 0;
    UndoBlockBegin(UNDO_COMPLETE, &outerData, nullptr);
    Change(1);
    UndoBlockBegin(UNDO_COMPLETE, &innerData, nullptr);
    Change(2);
    Change(3);
    UndoBlockEnd();
    Change(4);
    UndoBlockEnd();
    Step({5});
    EXPECT_EQ(UndoNumUndo(), 2);
    EXPECT_EQ(UndoBlockGetData(UNDO_COMPLETE), nullptr) << "the last step's block has no data";

    EXPECT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(UndoBlockGetData(UNDO_COMPLETE), &outerData);
    EXPECT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(g_calls, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(UndoSysUndo(0), 0);
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(UndoNumRedo(), 2);
    EXPECT_EQ(UndoBlockGetData(UNDO_PENDING), &outerData);

    g_calls.clear();
    EXPECT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(UndoSysRedo(0), 0);
    EXPECT_EQ(UndoNumUndo(), 2);
    EXPECT_EQ(UndoNumRedo(), 0);
}

// The block data handed to actions is the innermost block's.
std::vector<void*> g_blockData;
void LogBlock(void*, int32_t, void* blockData)
{
    g_blockData.push_back(blockData);
}

TEST_F(Undo, ActionsReceiveTheirBlocksData)
{
    UndoSysSetMax(-1);
    int outer = 0, inner = 0;
    g_blockData.clear();
    UndoBlockBegin(UNDO_COMPLETE, &outer, nullptr);
    UndoAddComplete(0, LogBlock, D(1), nullptr);
    UndoBlockBegin(UNDO_COMPLETE, &inner, nullptr);
    UndoAddComplete(0, LogBlock, D(2), nullptr);
    UndoBlockEnd();
    UndoAddComplete(0, LogBlock, D(3), nullptr);
    UndoBlockEnd();
    UndoSysUndo(0);
    EXPECT_EQ(g_blockData, (std::vector<void*>{&outer, &inner, &outer}));
}

TEST_F(Undo, NewBlockKeepsRedoStepsInItsBranch)
{
    UndoSysSetMax(-1);
    int32_t value = 0;
    for (int i = 1; i <= 3; ++i) {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        UndoableSetInt(&value, i);
        Change(i);
        UndoBlockEnd();
    }
    UndoSysUndo(0);
    UndoSysUndo(0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(UndoNumRedo(), 2);

    // Aborting restores the redo steps and reverts the block's changes.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoNumRedo(), 0);
    EXPECT_EQ(UndoBlockIsEmpty(), 1);
    UndoableSetInt(&value, 50);
    EXPECT_EQ(UndoBlockIsEmpty(), 0);
    UndoBlockAbort(1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(UndoNumRedo(), 2);
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(value, 2);
    UndoSysUndo(0);

    // Ending a block drops them.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoableSetInt(&value, 60);
    UndoBlockEnd();
    EXPECT_EQ(UndoNumRedo(), 0);
    EXPECT_EQ(UndoNumUndo(), 2);
    EXPECT_EQ(g_freed, (std::vector<int>{3, 2})) << "newest first, from the branch's tail";
    UndoSysUndo(0);
    EXPECT_EQ(value, 1);
}

TEST_F(Undo, ExplicitBranchRestoreUndoesBackToItsMarker)
{
    UndoSysSetMax(-1);
    int32_t value = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoableSetInt(&value, 1);
    UndoBlockEnd();
    UndoSysUndo(0);
    ASSERT_EQ(UndoNumRedo(), 1);
    UndoEntry* marker = UndoBranchCreate();
    EXPECT_EQ(UndoNumRedo(), 0);
    for (int i = 2; i <= 3; ++i) {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        UndoableSetInt(&value, i);
        UndoBlockEnd();
    }
    UndoBranchRestore(marker);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(UndoNumRedo(), 1);
    UndoSysRedo(0);
    EXPECT_EQ(value, 1);
}

TEST_F(Undo, PendingBlocksApplyWhenTheOutermostPendingBlockCloses)
{
    UndoSysSetMax(-1);
    int32_t a = 0, b = 0;
    // Pending inside complete: made when the pending block ends.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    EXPECT_EQ(UndoableSetInt(&a, 5), 1);
    EXPECT_EQ(a, 0);
    UndoBlockEnd();
    EXPECT_EQ(a, 5);
    UndoBlockEnd();
    // Pending inside pending: made when the outer one ends.
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    UndoableSetInt(&b, 7);
    UndoBlockEnd();
    EXPECT_EQ(b, 0);
    UndoBlockEnd();
    EXPECT_EQ(b, 7);
    EXPECT_EQ(UndoNumUndo(), 2);
    UndoSysUndo(0);
    EXPECT_EQ(b, 0);
    UndoSysUndo(0);
    EXPECT_EQ(a, 0);
    UndoSysRedo(0);
    UndoSysRedo(0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 7);
}

TEST_F(Undo, AbortingANestedBlockKeepsTheOuterOne)
{
    UndoSysSetMax(-1);
    int32_t a = 0, b = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoableSetInt(&a, 1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoableSetInt(&b, 2);
    UndoBlockAbort(1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(UndoSysState(), UNDO_COMPLETE) << "still recording the outer block";
    UndoBlockEnd();
    EXPECT_EQ(UndoNumUndo(), 1);
    UndoSysUndo(0);
    EXPECT_EQ(a, 0);
}

// Ending a block makes no allocation (its end marker is made with the
// begin), so a step whose changes were recorded is always closed; a block
// still open at the last stop goes with everything it holds.
TEST_F(Undo, EndingABlockCannotFail)
{
    UndoSysSetMax(-1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    Change(1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    Change(2);
    {
        FaultPoints counting(FaultKind::Alloc, 0);
        UndoBlockEnd();
        UndoBlockEnd();
        EXPECT_EQ(FaultPoints::count(), 0);
    }
    EXPECT_EQ(UndoSysState(), 0);
    EXPECT_EQ(UndoNumUndo(), 1);
    UndoSysUndo(0);
    EXPECT_EQ(g_calls, (std::vector<int>{2, 1}));
    UndoSysClear();
    g_freed.clear();

    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    Change(3);
    UndoSysShutdown();
    EXPECT_EQ(g_freed, std::vector<int>{3});
    ASSERT_EQ(UndoSysStartup(), 1);
}

TEST_F(Undo, NestingBeyondTheBlockStackFails)
{
    UndoSysSetMax(-1);
    for (int i = 0; i < UNDO_MAX_BLOCKS; ++i)
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    const ZTresult code = CkptBoundary([] { UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr); });
    EXPECT_EQ(code, ZTe_OUTOFBOUNDS);
    Change(1);
    for (int i = 0; i < UNDO_MAX_BLOCKS; ++i)
        UndoBlockEnd();
    EXPECT_EQ(UndoNumUndo(), 1);
    EXPECT_EQ(UndoSysState(), 0);
    UndoSysUndo(0);
    EXPECT_EQ(g_calls, std::vector<int>{1});
}

// An action that undoes again from inside an undo nests the saved modes.
int g_nestDepth;
void Reenter(void*, int32_t, void*)
{
    if (++g_nestDepth < 20)
        UndoSysUndo(0);
}

TEST_F(Undo, ModeStackOverflowFailsInsteadOfOverwriting)
{
    UndoSysSetMax(-1);
    g_nestDepth = 0;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoAddComplete(0, Reenter, nullptr, nullptr);
    UndoBlockEnd();
    const ZTresult code = CkptBoundary([] { UndoSysUndo(0); });
    EXPECT_EQ(code, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(g_nestDepth, UNDO_MAX_MODES);
    EXPECT_EQ(UndoSysState(), 0) << "every saved mode was given back";
}

// --- Virtual entries ------------------------------------------------------------------

std::vector<int> g_virtualUndone;
std::vector<int> g_virtualFreed;
void VirtualUndo(void* data)
{
    g_virtualUndone.push_back(int(intptr_t(data)));
}
void VirtualFree(void* data)
{
    g_virtualFreed.push_back(int(intptr_t(data)));
}

TEST_F(Undo, VirtualEntriesAreRevertedByRealWork)
{
    UndoSysSetMax(-1);
    g_virtualUndone.clear();
    g_virtualFreed.clear();
    int owner = 0, other = 0;
    UndoVirtual* v = UndoVirtualCreate(&owner, nullptr, D(1), VirtualFree, VirtualUndo);
    UndoVirtualAdd(v);
    UndoVirtualDestroy(v); // the list keeps its own reference
    EXPECT_EQ(UndoVirtualActive(&owner, nullptr), v);
    EXPECT_EQ(UndoVirtualGetData(v), D(1));

    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoVirtualSafe();
    Change(10); // carries the mark: the virtual entry survives
    EXPECT_TRUE(g_virtualUndone.empty());
    Change(11);
    EXPECT_EQ(g_virtualUndone, std::vector<int>{1});
    EXPECT_EQ(g_virtualFreed, std::vector<int>{1});
    EXPECT_EQ(UndoVirtualActive(&owner, nullptr), nullptr);
    UndoBlockEnd();

    // Clear keeps the same owner's other entries and reverts the others before it.
    UndoVirtual* mine = UndoVirtualCreate(&owner, D(7), D(2), VirtualFree, VirtualUndo);
    UndoVirtual* theirs = UndoVirtualCreate(&other, nullptr, D(3), VirtualFree, VirtualUndo);
    UndoVirtual* mine2 = UndoVirtualCreate(&owner, nullptr, D(4), VirtualFree, VirtualUndo);
    ASSERT_MADE(mine);
    ASSERT_MADE(theirs);
    ASSERT_MADE(mine2);
    UndoVirtualAdd(mine);
    UndoVirtualAdd(theirs);
    UndoVirtualAdd(mine2); // the list is mine2, theirs, mine
    EXPECT_EQ(UndoVirtualActive(&owner, D(7)), mine);
    EXPECT_EQ(UndoVirtualActive(&owner, nullptr), mine2);
    g_virtualUndone.clear();
    UndoVirtualClear(mine);
    EXPECT_EQ(g_virtualUndone, std::vector<int>{3}) << "theirs reverted, mine2 kept, mine not undone";
    EXPECT_EQ(UndoVirtualActive(&owner, nullptr), mine2);
    UndoVirtualRemove(mine2); // the list's reference passes to the caller
    EXPECT_EQ(UndoVirtualActive(&owner, nullptr), nullptr);
    UndoVirtualDestroy(mine2);
    UndoVirtualDestroy(mine);
    UndoVirtualDestroy(theirs);
    EXPECT_EQ(g_virtualFreed, (std::vector<int>{1, 2, 3}));
    UndoVirtualDestroy(mine2);
    EXPECT_EQ(g_virtualFreed, (std::vector<int>{1, 2, 3, 4}));
}

// An action that shows a preview of its own.
int g_previewOwner;
void ActWithPreview(void* data, int32_t, void*)
{
    UndoVirtual* v = UndoVirtualCreate(&g_previewOwner, nullptr, data, nullptr, VirtualUndo);
    UndoVirtualAdd(v);
    UndoVirtualDestroy(v);
}

TEST_F(Undo, UndoWithFlagRevertsVirtualEntriesAfterEachAction)
{
    UndoSysSetMax(-1);
    g_virtualUndone.clear();
    for (int round = 0; round < 2; ++round) {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        UndoAddComplete(0, ActWithPreview, D(1), nullptr);
        UndoAddComplete(0, ActWithPreview, D(2), nullptr);
        UndoBlockEnd();
    }
    UndoSysUndo(0); // each action reverts the previews before it runs
    EXPECT_EQ(g_virtualUndone, std::vector<int>{2});
    UndoVirtual* left = UndoVirtualActive(&g_previewOwner, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(UndoVirtualGetData(left), D(1));
    g_virtualUndone.clear();
    UndoSysUndo(1); // and with the flag, after it as well
    EXPECT_EQ(g_virtualUndone, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(UndoVirtualActive(&g_previewOwner, nullptr), nullptr);
}

// --- State word and events ----------------------------------------------------------------

int32_t g_stateInAction;
void SeeState(void*, int32_t, void*)
{
    g_stateInAction = UndoSysState();
}

int32_t StateOffMainThread(MTThread*, void* out)
{
    *static_cast<int32_t*>(out) = UndoSysState();
    return 0;
}

TEST_F(Undo, StateWord)
{
    UndoSysSetMax(-1);
    EXPECT_EQ(UndoSysState(), 0);
    UndoSuspendBegin();
    EXPECT_EQ(UndoSysState(), UNDO_SUSPENDED);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoSysState(), UNDO_COMPLETE | UNDO_SUSPENDED);
    UndoSuspendEnd();
    EXPECT_EQ(UndoSysState(), UNDO_COMPLETE);
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    EXPECT_EQ(UndoSysState(), UNDO_PENDING);
    int32_t offMain = -1;
    MTThread* t = MTThreadCreate(StateOffMainThread, &offMain, MT_PRIORITY_NORMAL);
    ASSERT_MADE(t);
    MTThreadRun(t);
    MTThreadWait(t);
    MTThreadDestroy(t);
    EXPECT_EQ(offMain, UNDO_SUSPENDED);
    UndoBlockEnd();
    UndoAddComplete(0, SeeState, nullptr, nullptr);
    UndoBlockEnd();
    UndoSysUndo(0);
    EXPECT_EQ(g_stateInAction, UNDO_UNDOING);
    UndoSysRedo(0);
    EXPECT_EQ(g_stateInAction, UNDO_REDOING);
}

TEST(UndoModule, NothingIsRecordedBeforeMasterEnable)
{
    ASSERT_EQ(UndoSysStartup(), 1);
    EXPECT_EQ(UndoSysState(), UNDO_SUSPENDED);
    int32_t value = 0;
    UndoSysSetMax(-1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(UndoableSetInt(&value, 3), 2);
    UndoBlockEnd();
    EXPECT_EQ(value, 3);
    UndoSysShutdown();
}

TEST_F(Undo, UndoGlobalEvents)
{
    UndoSysSetMax(-1);
    Step({1});
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);  // no begin or end event
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr); // not outermost
    UndoBlockEnd();
    UndoBlockEnd();
    UndoSysUndo(0);
    UndoSysRedo(0);
    UndoSysSetMax(5);
    UndoSysClear();
    EXPECT_EQ(UndoNumUndo(), 0);
    const std::vector<std::pair<uint32_t, intptr_t>> expected = {
        {UNDOEV_MAX, -1},   {UNDOEV_BEGIN, 0}, {UNDOEV_END, 0},     {UNDOEV_UNDONE, 0},
        {UNDOEV_REDONE, 0}, {UNDOEV_MAX, 5},   {UNDOEV_CLEARED, 0},
    };
    EXPECT_EQ(g_events, expected);
}

// --- The undo service -------------------------------------------------------------------------

std::vector<int> g_pluginCalls; // 1 forward, -1 reverse
ZTresult Forward(void*) noexcept
{
    g_pluginCalls.push_back(1);
    return ZTe_OK;
}
ZTresult Reverse(void*) noexcept
{
    g_pluginCalls.push_back(-1);
    return ZTe_OK;
}
IZtUndoActionTable s_action = {nullptr, nullptr, nullptr, Forward, Reverse};

TEST_F(Undo, ServiceAppliesAndRecordsPlugInChanges)
{
    UndoSysSetMax(-1);
    g_pluginCalls.clear();
    XCOMDefineObject("test.change", nullptr);
    XCOMAddInterface("test.change", GUIDLookup("undoaction"), &s_action);
    int data = 0, g = 0;
    void* change = XObjectAllocate("test.change", &data, nullptr);
    auto* service = static_cast<IZtUndoService*>(XObjectAllocate("global", &g, GUIDLookup("undoservice")));
    ASSERT_NE(service, nullptr);

    EXPECT_EQ(service->table->Reserved(service), ZTe_NOTIMPL);
    EXPECT_EQ(service->table->Recording(service), 0);
    EXPECT_EQ(service->table->Apply(service, change), ZTe_NOACCESS);
    EXPECT_EQ(service->table->Record(service, change), ZTe_NOACCESS);

    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(service->table->Recording(service), 1);
    EXPECT_EQ(service->table->Apply(service, change), ZTe_OK);
    EXPECT_EQ(g_pluginCalls, std::vector<int>{1});
    EXPECT_EQ(service->table->Record(service, change), ZTe_OK); // already done by the plug-in
    UndoSuspendBegin();
    EXPECT_EQ(service->table->Recording(service), 2);
    EXPECT_EQ(service->table->Record(service, change), ZTe_OUTOFBOUNDS);
    UndoSuspendEnd();
    UndoBlockBegin(UNDO_PENDING, nullptr, nullptr);
    EXPECT_EQ(service->table->Record(service, change), ZTe_FAILED);
    UndoBlockEnd();
    UndoBlockEnd();

    UndoSysUndo(0);
    EXPECT_EQ(g_pluginCalls, (std::vector<int>{1, -1, -1}));
    UndoSysRedo(0);
    EXPECT_EQ(g_pluginCalls, (std::vector<int>{1, -1, -1, 1, 1}));
    UndoSysClear(); // the entries release their references
    EXPECT_EQ(XObjectRelease(change), 0);
    XObjectRelease(service);
}

} // namespace
