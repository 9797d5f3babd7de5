// Selection batches: events once per outermost batch, on the port and to
// listener objects, nested changes from listeners, unbalanced ends, failed
// allocations and aborts; undo and redo of batches, virtual batches, and
// selections made while undo runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ztselect.h>

#include <vantor/sel.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "capture.h"
#include "sel_test_util.h"

namespace {

std::vector<std::string> g_heard;

void Heard(const std::string& what)
{
    g_heard.push_back(what);
}

IZtSelectionListenerTable g_listenerTable = {
    nullptr,
    nullptr,
    nullptr,
    [](void*, uint32_t type) { Heard("current " + std::to_string(type)); },
    [](void*, uint32_t type, void* sub) {
        Heard("selected " + std::to_string(type) + " " + std::to_string(reinterpret_cast<uintptr_t>(sub)));
    },
    [](void*, uint32_t type, void* sub) {
        Heard("deselected " + std::to_string(type) + " " + std::to_string(reinterpret_cast<uintptr_t>(sub)));
    },
    [](void*, double time) { Heard("time " + std::to_string(time)); },
    [](void*, uint32_t key) { Heard("range " + std::to_string(key)); },
};

class Batches : public SelFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SelFixture::SetUp());
        g_heard.clear();
        if (!XCOMSetPacket("selTestListener", 0, nullptr, nullptr)) {
            XCOMDefineObject("selTestListener", nullptr);
            XCOMAddInterface("selTestListener", GUIDLookup(ZT_GUID_SELECTIONLISTENER), &g_listenerTable);
        }
        listener = XObjectAllocate("selTestListener", &listenerData, nullptr);
        ASSERT_NE(listener, nullptr);
        PortAttachAll(listener);
    }

    void TearDown() override
    {
        if (listener) {
            PortDetachAll(listener);
            XObjectRelease(listener);
        }
        SelFixture::TearDown();
    }

    void* listener = nullptr;
    int listenerData = 0;
};

const SelEventRecord Sel(uint32_t type, uint32_t sub)
{
    return {SELEV_SELECT, type, sub};
}

const SelEventRecord Desel(uint32_t type, uint32_t sub)
{
    return {SELEV_DESELECT, type, sub};
}

// The events that are not priority changes.
std::vector<SelEventRecord> Changes(const std::vector<SelEventRecord>& all)
{
    std::vector<SelEventRecord> out;
    for (const auto& e : all)
        if (e.code == SELEV_SELECT || e.code == SELEV_DESELECT)
            out.push_back(e);
    return out;
}

TEST_F(Batches, EventsOncePerOutermostBatch)
{
    Vert a{1, 1, 0}, b{1, 2, 0}, c{2, 1, 0};
    SelStartBatch();
    SelSelectElement(kVerx, &a);
    SelSelectElement(kVerx, &b);
    EXPECT_TRUE(events.empty()); // nothing before the outermost end
    EXPECT_EQ(SelTestBatch(), 1);
    SelEndBatch();
    EXPECT_EQ(SelTestBatch(), 0);
    EXPECT_EQ(events, std::vector<SelEventRecord>{Sel(kVerx, 1)}); // vertices were touched last already
    // The listener object hears the selection, not the implicit priority.
    EXPECT_EQ(g_heard, std::vector<std::string>{"selected " + std::to_string(kVerx) + " 1"});

    // Select then deselect in one batch: 256, then 257.
    events.clear();
    SelStartBatch();
    SelSelectElement(kVerx, &c);
    SelDeselectElement(kVerx, &c);
    SelEndBatch();
    EXPECT_EQ(Changes(events), (std::vector<SelEventRecord>{Sel(kVerx, 2), Desel(kVerx, 2)}));

    // A current type: 258 on the port and slot 3 of the listener.
    g_heard.clear();
    events.clear();
    SelSetCurrentType(kEdge);
    EXPECT_EQ(events, (std::vector<SelEventRecord>{{SELEV_IMPLICIT, kEdge, 0}, {SELEV_CURRENT, kEdge, 0}}));
    EXPECT_EQ(g_heard, std::vector<std::string>{"current " + std::to_string(kEdge)});

    // Time events: slot 6 hears the new time, slot 7 a range's key.
    g_heard.clear();
    SelSetTime(0.0);
    SelSetTime(3.0);
    SelSetKeyTime(1.0);
    SelSetTimeRange(7, 0.0, 10.0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"time 3.000000", "range 7"}));
}

TEST_F(Batches, ListenerChangesRunAnotherPass)
{
    Vert a{1, 1, 0}, b{2, 1, 0};
    bool once = false;
    onEvent = [&](uint32_t code) {
        if (code == SELEV_SELECT && !once) {
            once = true;
            SelSelectElement(kVerx, &b);
        }
    };
    SelSelectElement(kVerx, &a);
    EXPECT_EQ(Changes(events), (std::vector<SelEventRecord>{Sel(kVerx, 1), Sel(kVerx, 2)}));
    EXPECT_EQ(SelNumElements(kVerx), 2);
    EXPECT_EQ(SelTestBatch(), 0);
}

TEST_F(Batches, UnbalancedEndIsReported)
{
    DebugCapture capture;
    DBenable(1);
    SelEndBatch();
    DBenable(0);
    EXPECT_EQ(SelTestBatch(), 0);
    EXPECT_NE(capture.str().find("SelEndBatch() called with no open selection block; ignored."),
              std::string::npos);
}

int g_failAt = 0;
int g_allocs = 0;

int FailNth(size_t)
{
    return ++g_allocs == g_failAt ? 1 : 0;
}

TEST_F(Batches, FailuresRollBothStacksBack)
{
    static int view;
    Vert a{1, 1, 0}, b{2, 1, 0};
    SelSelectElement(kVerx, &a); // something to keep
    const std::vector<uint32_t> prior = {SelGetPriorType(0), SelGetPriorType(1), SelGetPriorType(4)};
    bool succeeded = false;
    for (g_failAt = 1; !succeeded && g_failAt < 200; ++g_failAt) {
        SCOPED_TRACE("allocation " + std::to_string(g_failAt));
        events.clear();
        g_allocs = 0;
        StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
        const int ok = CkptGuard(0, [&] {
            SelStartBatch();
            CkptArm0(0, SelAbortBatch);
            SelSelectElement(kView, &view);
            SelSetCurrentType(kPoly);
            SelDeselectElement(kVerx, &a);
            SelSelectElement(kVerx, &b);
            return 1;
        });
        StdSetAllocFailHook(previous);
        CkptLatchCode();
        if (!ok) {
            ASSERT_EQ(SelTestBatch(), 0);
            ASSERT_TRUE(events.empty());
            ASSERT_EQ(SelNumElements(kView), 0);
            ASSERT_EQ(SelTestElement(kVerx, &a), 9);
            ASSERT_EQ(SelTestElement(kVerx, &b), 0);
            ASSERT_EQ(SelNumElements(kVerx), 1);
            ASSERT_EQ(prior,
                      (std::vector<uint32_t>{SelGetPriorType(0), SelGetPriorType(1), SelGetPriorType(4)}));
            continue;
        }
        succeeded = true;
        SelEndBatch();
    }
    ASSERT_TRUE(succeeded);
    EXPECT_GT(g_failAt, 5);
    EXPECT_EQ(SelNumElements(kView), 1);
    EXPECT_EQ(SelTestElement(kVerx, &b), 9);
}

TEST_F(Batches, LeftOpenBatchesAreAborted)
{
    static int view;
    Vert a{1, 1, 0};
    SelStartBatch();
    SelStartBatch();
    SelSelectElement(kView, &view);
    SelSelectElement(kVerx, &a);
    SelEndBatch();
    // The main loop closes what was left open.
    while (SelTestBatch() > 0)
        SelAbortBatch();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SelNumElements(kView), 0);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(SelTestElement(kVerx, &a), 0);
    EXPECT_EQ(UndoNumUndo(), 0);
}

std::string Dump()
{
    DebugCapture capture;
    DBenable(2);
    SelectDump(0x0E);
    DBenable(0);
    return capture.str();
}

int Collect(void* data, void* packet, uint32_t)
{
    static_cast<std::vector<int>*>(data)->push_back(static_cast<Vert*>(packet)->index);
    return 0;
}

std::vector<int> Order()
{
    std::vector<int> out;
    SelScanElements(kVerx, Collect, &out, 0);
    return out;
}

TEST_F(Batches, UndoAndRedo)
{
    Vert a{1, 1, 0}, b{1, 2, 0}, c{1, 3, 0};
    Undoable([&] { SelSelectElement(kVerx, &c); });
    Undoable([&] {
        SelStartBatch();
        SelSelectElement(kVerx, &a);
        SelSelectElement(kVerx, &b);
        SelSetCurrentType(kVerx);
        SelEndBatch();
    });
    ASSERT_EQ(UndoNumUndo(), 2);
    const std::string before = Dump();
    const std::vector<int> order = Order();
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));

    events.clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Changes(events), std::vector<SelEventRecord>{Desel(kVerx, 1)});
    EXPECT_EQ(Order(), std::vector<int>{3});
    events.clear();
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Changes(events), std::vector<SelEventRecord>{Sel(kVerx, 1)});
    EXPECT_EQ(Order(), order);
    EXPECT_EQ(Dump(), before);

    // Batches that add no step: stack 0 only, and an empty one.
    static int view;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    SelSelectElement(kView, &view);
    SelStartBatch();
    SelEndBatch();
    EXPECT_TRUE(UndoBlockIsEmpty());
    SelSelectElement(kVerx, &c); // selected already: no batch either
    EXPECT_TRUE(UndoBlockIsEmpty());
    SelDeselectElement(kVerx, &c);
    EXPECT_FALSE(UndoBlockIsEmpty());
    UndoBlockEnd();
    EXPECT_EQ(SelNumElements(kView), 1);
}

TEST_F(Batches, VirtualBatches)
{
    Vert a{1, 1, 0}, b{1, 2, 0};
    Undoable([&] {
        SelStartBatch();
        SelVirtualBatch();
        SelSelectElement(kVerx, &a);
        SelEndBatch();
    });
    ASSERT_EQ(UndoNumUndo(), 1);
    // The undo changes nothing yet.
    events.clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SelNumElements(kVerx), 1);
    // A redo before the next batch keeps the selection.
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(SelNumElements(kVerx), 1);
    EXPECT_TRUE(events.empty());
    // Undo again; the next outermost batch reverts it, with its events.
    ASSERT_EQ(UndoSysUndo(0), 1);
    SelSelectElement(kEdge, &b);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(Changes(events), (std::vector<SelEventRecord>{Desel(kVerx, 1), Sel(kEdge, 0)}));

    // Reapplied, the pending change is kept as a new step.
    UndoSysClear();
    Undoable([&] {
        SelStartBatch();
        SelVirtualBatch();
        SelSelectElement(kVerx, &a);
        SelEndBatch();
    });
    ASSERT_EQ(UndoSysUndo(0), 1);
    Undoable([] { SelReapplyVirtual(); });
    EXPECT_EQ(UndoNumUndo(), 1);
    SelSelectElement(kEdge, &a);
    EXPECT_EQ(SelNumElements(kVerx), 1);
    // The new step's undo is pending again until the next batch.
    events.clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(SelNumElements(kVerx), 1);
    SelStartBatch();
    SelEndBatch();
    EXPECT_EQ(Changes(events), std::vector<SelEventRecord>{Desel(kVerx, 1)});
    EXPECT_EQ(SelNumElements(kVerx), 0);

    // Without an active entry there is nothing to reapply.
    DebugCapture capture;
    DBenable(1);
    SelReapplyVirtual();
    DBenable(0);
    EXPECT_NE(capture.str().find("reapply virtual: no virtual active!"), std::string::npos) << capture.str();
    EXPECT_EQ(SelNumElements(kVerx), 0);
}

TEST_F(Batches, UnrecordedChangesKeepWhatOlderStepsName)
{
    // A recorded step moves a header into the history; a change made
    // while undo does not record takes that header out; undoing the older
    // step then moves it again (the address sanitizer watches).
    Vert a{1, 1, 0}, b{1, 2, 0};
    Undoable([&] {
        SelSelectElement(kVerx, &a);
        SelDeselectElement(kVerx, &a);
    });
    ASSERT_EQ(SelTestElement(kVerx, &a), 16);
    SelSelectElement(kVerx, &b); // not recorded: takes the history header out
    ASSERT_EQ(SelTestElement(kVerx, &a), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(SelTestElement(kVerx, &b), 9);
}

Vert g_during{4, 4, 0};

void SelectingAction(void*, int32_t, void*)
{
    SelSelectElement(kVerx, &g_during);
}

TEST_F(Batches, SelectionDuringUndo)
{
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoAddComplete(0, SelectingAction, nullptr, nullptr);
    UndoBlockEnd();
    ASSERT_EQ(UndoNumUndo(), 1);
    DebugCapture capture;
    DBenable(1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    DBenable(0);
    EXPECT_NE(capture.str().find("Attempting selection during undo/redo!"), std::string::npos);
    EXPECT_EQ(SelTestElement(kVerx, &g_during), 9);
    EXPECT_EQ(Changes(events), std::vector<SelEventRecord>{Sel(kVerx, 4)});
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(UndoNumRedo(), 1);

    // Undo neither recording nor suspended: the change is made, not recorded.
    Vert v{5, 5, 0};
    SelSelectElement(kVerx, &v);
    EXPECT_EQ(SelNumElements(kVerx), 2);
    EXPECT_EQ(UndoNumRedo(), 1);
}

} // namespace
