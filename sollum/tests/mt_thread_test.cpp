// Engine threads: slots, arguments, identity, groups, stopping and kill
// protection, and the clocks.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <eventually.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/zeze.h>

#include "capture.h"

namespace {

class MT : public ::testing::Test
{
protected:
    void SetUp() override
    {
        level = DBlevel();
        DBenable(2); // the lines checked here print from level 2
        ASSERT_EQ(MTStartup(), 1);
    }
    void TearDown() override
    {
        MTShutdown();
        DBenable(level);
    }
    int level = 0;
};

TEST_F(MT, SlotsRunOutAtSixtyFourAndFreedOnesAreReused)
{
    std::vector<MTSlot*> slots;
    for (int i = 0; i < MT_NUM_SLOTS; ++i) {
        MTSlot* s = MTSlotCreate(0, nullptr, nullptr);
        ASSERT_NE(s, nullptr) << i;
        slots.push_back(s);
    }
    EXPECT_EQ(std::set<MTSlot*>(slots.begin(), slots.end()).size(), size_t(MT_NUM_SLOTS));
    EXPECT_EQ(MTSlotCreate(0, nullptr, nullptr), nullptr) << "the 65th is refused";
    MTSlotDestroy(slots[7]);
    EXPECT_EQ(MTSlotCreate(8, nullptr, nullptr), slots[7]) << "the freed index comes back first";
    for (MTSlot* s : slots)
        MTSlotDestroy(s);
}

struct Freed
{
    std::mutex lock;
    std::vector<void*> values;
    static void Fn(void* value, void* user)
    {
        auto* f = static_cast<Freed*>(user);
        std::lock_guard<std::mutex> guard(f->lock);
        f->values.push_back(value);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values.size();
    }
};

// Destroys a slot when its test stopped early (a failed check, as under the
// sweeps), so that no free function outlives the test's own data.
struct SlotOnExit
{
    MTSlot*& slot;
    ~SlotOnExit()
    {
        if (slot && ::testing::Test::HasFatalFailure())
            MTSlotDestroy(slot);
    }
};

struct BlockProbe
{
    MTSlot* slot;
    void* first = nullptr;
    void* second = nullptr;
    bool zero = false;
};

TEST_F(MT, BlockSlotsGiveEachThreadItsOwnBlockAndFreeItWhenTheThreadEnds)
{
    Freed freed;
    MTSlot* slot = MTSlotCreate(24, Freed::Fn, &freed);
    SlotOnExit destroyOnExit{slot};
    ASSERT_NE(slot, nullptr);
    auto* mine = static_cast<unsigned char*>(MTSlotGet(slot));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(MTSlotGet(slot), mine) << "the same block on every get";
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(mine[i], 0);

    BlockProbe p{slot};
    MTThread* t = MTThreadCreate(
        [](MTThread*, void* arg) -> int32_t {
            auto* p = static_cast<BlockProbe*>(arg);
            p->first = MTSlotGet(p->slot);
            p->second = MTSlotGet(p->slot);
            p->zero = static_cast<unsigned char*>(p->first)[23] == 0;
            return 0;
        },
        &p, MT_PRIORITY_NORMAL);
    ASSERT_NE(t, nullptr);
    MTThreadRun(t);
    MTThreadWait(t);
    EXPECT_NE(p.first, mine);
    EXPECT_EQ(p.first, p.second);
    EXPECT_TRUE(p.zero);
    ASSERT_EQ(freed.count(), 1u) << "the thread's end freed its block";
    EXPECT_EQ(freed.values[0], p.first);

    // A nonzero value cannot be set into a block slot.
    {
        DebugCapture cap;
        int dummy;
        MTSlotSet(slot, &dummy);
        EXPECT_EQ(cap.str(), "can't set allocated slots directly\n");
    }
    EXPECT_EQ(MTSlotGet(slot), mine);
    MTSlotSet(slot, nullptr); // frees
    EXPECT_EQ(freed.count(), 2u);
    EXPECT_EQ(freed.values[1], mine);
    MTThreadDestroy(t);
    MTSlotDestroy(std::exchange(slot, nullptr));
}

struct Holder
{
    MTSlot* slot;
    std::atomic<int> set{0};
    std::atomic<int> release{0};
};

int32_t HoldValue(MTThread* self, void* arg)
{
    auto* h = static_cast<Holder*>(arg);
    MTSlotSet(h->slot, self); // any nonzero value
    h->set++;
    while (!h->release.load())
        MSSleep(1);
    return 0;
}

TEST_F(MT, PlainSlotsFreeOnlyThroughDestroyOnEveryThread)
{
    Freed freed;
    MTSlot* slot = MTSlotCreate(0, Freed::Fn, &freed);
    SlotOnExit destroyOnExit{slot};
    int mine;
    MTSlotSet(slot, &mine);
    MTSlotSet(slot, nullptr);
    EXPECT_EQ(freed.count(), 0u) << "setting 0 frees nothing";
    EXPECT_EQ(MTSlotGet(slot), nullptr);
    MTSlotSet(slot, &mine);

    Holder h{slot};
    MTThread* a = MTThreadCreate(HoldValue, &h, MT_PRIORITY_NORMAL);
    ASSERT_NE(a, nullptr);
    MTThread* b = MTThreadCreate(HoldValue, &h, MT_PRIORITY_NORMAL);
    ASSERT_NE(b, nullptr);
    MTThreadRun(a);
    MTThreadRun(b);
    ASSERT_TRUE(Eventually([&] { return h.set.load() == 2; }));
    MTSlotDestroy(std::exchange(slot, nullptr));
    ASSERT_EQ(freed.count(), 3u);
    EXPECT_EQ(std::set<void*>(freed.values.begin(), freed.values.end()), (std::set<void*>{&mine, a, b}));
    h.release = 1;
    MTThreadWait(a);
    MTThreadWait(b);
    EXPECT_EQ(freed.count(), 3u) << "nothing is freed twice";
    MTThreadDestroy(a);
    MTThreadDestroy(b);
}

TEST_F(MT, ArgumentsAndIdentity)
{
    struct Seen
    {
        MTThread* id = nullptr;
        int count = 0;
        int32_t last = 0;
    } seen;
    MTThread* t = MTThreadCreate(
        [](MTThread* self, void* arg) -> int32_t {
            auto* s = static_cast<Seen*>(arg);
            s->id = MTSysGetThreadID();
            s->count = MTThreadArgCount(self);
            s->last = MTThreadGetArg(self, s->count - 1);
            return 3;
        },
        &seen, MT_PRIORITY_LOW);
    ASSERT_NE(t, nullptr);
    MTThreadSetArgs(t, 5, 1, 2, 3, 4, 5);
    MTThreadSetArgs(t, 3, 10, 20, -30); // replaces the list
    EXPECT_EQ(MTThreadArgCount(t), 3);
    EXPECT_EQ(MTThreadGetArg(t, 1), 20);
    EXPECT_EQ(MTThreadGetArg(t, 7), 0);
    MTThreadRun(t);
    EXPECT_EQ(MTThreadWait(t), 3);
    EXPECT_EQ(MTThreadExitCode(t), 3);
    EXPECT_EQ(seen.id, t) << "a thread's identity is its record";
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.last, -30);
    EXPECT_NE(MTSysGetThreadID(), nullptr) << "the main thread has its own record";
    EXPECT_NE(MTSysGetThreadID(), t);
    MTThreadDestroy(t);
}

struct GroupProbe
{
    MTGroup* group;
    std::atomic<int> go{0};
    MTThread* byIndex[3] = {};
};

int32_t GroupMember(MTThread* self, void* arg)
{
    auto* g = static_cast<GroupProbe*>(arg);
    const int i = MTGroupGetThreadIndex(g->group);
    if (i >= 0 && i < 3)
        g->byIndex[i] = self;
    while (!g->go.load())
        MSSleep(1);
    return 10 + i;
}

// Where no frame is open (a caller outside the engine), a group whose
// allocation fails is null, not a crash.
TEST_F(MT, GroupThatCannotBeMadeIsNull)
{
    StdSetAllocFailHook([](size_t) { return 1; });
    MTGroup* g = MTGroupCreate(MT_PRIORITY_NORMAL);
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(g, nullptr);
}

TEST_F(MT, GroupsRunWaitAndKnowTheirThreads)
{
    GroupProbe g;
    g.group = MTGroupCreate(MT_PRIORITY_NORMAL);
    ASSERT_NE(g.group, nullptr);
    ASSERT_EQ(MTGroupAddThreads(g.group, GroupMember, &g, 2), 1);
    ASSERT_EQ(MTGroupAddThreads(g.group, GroupMember, &g, 1), 1);
    ASSERT_EQ(MTGroupNumThreads(g.group), 3);
    EXPECT_EQ(MTGroupRunning(g.group), 0);
    EXPECT_EQ(MTGroupGetThread(g.group, 3), nullptr);
    MTGroupRun(g.group);
    EXPECT_EQ(MTGroupRunning(g.group), 1);
    EXPECT_EQ(MTGroupGetThreadIndex(g.group), -1) << "the caller is not one of them";
    g.go = 1;
    MTGroupWait(g.group);
    EXPECT_EQ(MTGroupRunning(g.group), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.byIndex[i], MTGroupGetThread(g.group, i)) << i;
        EXPECT_EQ(MTThreadExitCode(MTGroupGetThread(g.group, i)), 10 + i);
    }
    MTGroupClear(g.group);
    EXPECT_EQ(MTGroupNumThreads(g.group), 0);
    MTGroupDestroy(g.group);
    MTGroupWTF();
}

struct Protected
{
    std::atomic<int> inside{0};
    std::atomic<int> release{0};
    std::atomic<int> sawStopInside{-1};
    MTSlot* slot;
};

TEST_F(MT, StopWaitsForKillProtectionThenWakesTheThread)
{
    Freed freed;
    Protected p;
    p.slot = MTSlotCreate(0, Freed::Fn, &freed);
    SlotOnExit destroyOnExit{p.slot};
    MTThread* t = MTThreadCreate(
        [](MTThread* self, void* arg) -> int32_t {
            auto* p = static_cast<Protected*>(arg);
            MTSlotSet(p->slot, self);
            MTKillProtect();
            p->inside = 1;
            while (!p->release.load())
                MSSleep(1);
            p->sawStopInside = MTThreadStopRequested();
            MTKillUnprotect();
            // Waits on a signal nobody sets: the stop request wakes it.
            void* never = MTCreateSignal();
            MTSignalWait(never);
            MTDestroySignal(never);
            return MTThreadStopRequested() ? 7 : 0;
        },
        &p, MT_PRIORITY_NORMAL);
    ASSERT_NE(t, nullptr);
    MTThreadRun(t);
    ASSERT_TRUE(Eventually([&] { return p.inside.load() == 1; }));
    std::atomic<int> stopped{0};
    DebugCapture cap;
    std::thread stopper([&] {
        MTThreadStop(t);
        stopped = 1;
    });
    MSSleep(30);
    EXPECT_EQ(stopped.load(), 0) << "the stop waits while the thread is protected";
    p.release = 1;
    stopper.join();
    EXPECT_EQ(p.sawStopInside.load(), 0);
    EXPECT_EQ(MTThreadRunning(t), 0);
    EXPECT_EQ(MTThreadExitCode(t), 7) << "the thread ended by itself";
    EXPECT_EQ(cap.str().find("did not stop"), std::string::npos);
    ASSERT_EQ(freed.count(), 1u) << "its slot value is freed once";
    EXPECT_EQ(freed.values[0], t);
    MTThreadDestroy(t);
    MTSlotDestroy(std::exchange(p.slot, nullptr));
}

TEST_F(MT, ThreadLetGoByAStopKeepsItsRecordUntilItEnds)
{
    static std::atomic<int> started{0};
    static std::atomic<int> release{0};
    static std::atomic<int> ended{0};
    Freed freed;
    MTSlot* slot = MTSlotCreate(16, Freed::Fn, &freed);
    SlotOnExit destroyOnExit{slot};
    MTThread* t = MTThreadCreate(
        [](MTThread*, void* arg) -> int32_t {
            auto* block = static_cast<char*>(MTSlotGet(static_cast<MTSlot*>(arg)));
            started = 1;
            while (!release.load())
                MSSleep(1);
            block[0] = 1; // still its own
            ended = 1;
            return 0;
        },
        slot, MT_PRIORITY_NORMAL);
    ASSERT_NE(t, nullptr);
    const uint32_t grace = ZEZE_ThreadStopGrace(10);
    {
        DebugCapture cap;
        MTThreadRun(t);
        // A thread let go before it starts never runs its function.
        ASSERT_TRUE(Eventually([&] { return started.load() == 1; }));
        MTThreadStop(t); // ignored: the thread is let go
        EXPECT_NE(cap.str().find("did not stop; left to end by itself"), std::string::npos);
    }
    ZEZE_ThreadStopGrace(grace);
    EXPECT_EQ(MTThreadRunning(t), 0);
    EXPECT_NE(MTThreadRun(t), 0) << "no second thread on a record still in use";
    EXPECT_EQ(freed.count(), 0u) << "the values of a thread that runs on are not freed under it";
    release = 1;
    ASSERT_TRUE(Eventually([&] { return freed.count() == 1; })) << "it frees its own values when it ends";
    EXPECT_EQ(ended.load(), 1);
    ASSERT_TRUE(Eventually([&] { return MTThreadRun(t) == 0; })) << "the record runs again once free";
    MTThreadWait(t);
    MTThreadDestroy(t);
    MTSlotDestroy(std::exchange(slot, nullptr));
}

// Stores ms as the timer's value (retrying should the clock tick between).
void StoreTimer(uint32_t ms)
{
    for (int i = 0; i < 20; ++i) {
        ZEZE_MSCountOffset(0);
        TimerStart();
        ZEZE_MSCountOffset(ms);
        TimerEnd();
        ZEZE_MSCountOffset(0);
        if (TimerMS() == ms)
            return;
    }
    FAIL() << "the clock would not hold still";
}

TEST(MTClock, TimerTextAndRates)
{
    struct Case
    {
        uint32_t ms;
        int32_t n;
        int32_t rate;
        const char* text;
    };
    const Case cases[] = {
        {12345, 1, 0, "12.34"},     {2000, 5000, 2500, " 2.00"},
        {2000, 999, 499, " 2.00"},  {5, 5000, 1000000, " 0.00"},        // a short time with a large count
        {15, 1000, 66666, " 0.01"}, {1, INT32_MAX, INT32_MAX, " 0.00"}, // clamped
        {0, 10, -1, " 0.00"},
    };
    for (const Case& c : cases) {
        StoreTimer(c.ms);
        char text[MT_TIMER_TEXT];
        EXPECT_STREQ(TimerElapsed(text), c.text) << c.ms;
        EXPECT_EQ(TimerIterations(c.n), c.rate) << c.ms << " ms, " << c.n;
    }
    MSTimeReset();
    EXPECT_LT(MSTime(), 1000u);
    EXPECT_GT(MSRuntime(), 0u);
}

TEST(MTLocks, HandlesWrapThePlatformLocks)
{
    void* cs = MTCreateCriticalSectionForSure();
    ASSERT_NE(cs, nullptr);
    MTEnterCS(cs);
    MTEnterCS(cs);
    MTLeaveCS(cs);
    MTLeaveCS(cs);
    MTDestroyCriticalSection(cs);

    void* sem = MTCreateSemaphore(1, 1);
    std::atomic<int> order{0};
    MTSemaphoreWait(sem);
    std::thread other([&] {
        MTSemaphoreWait(sem);
        order = order.load() * 10 + 2;
        MTSemaphoreSignal(sem);
    });
    MSSleep(10);
    order = 1;
    MTSemaphoreSignal(sem);
    other.join();
    EXPECT_EQ(order.load(), 12);
    MTDestroySemaphore(sem);

    MTEnterGlobalCS();
    MTEnterGlobalCS();
    MTLeaveGlobalCS();
    MTLeaveGlobalCS();
}

} // namespace
