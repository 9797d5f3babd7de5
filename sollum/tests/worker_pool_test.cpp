// Worker pools, the shared job pool and the parallel loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <assert_made.h>
#include <eventually.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

namespace {

class Worker : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(MTStartup(), 1); }
    void TearDown() override { MTShutdown(); }
};

inline void* Item(intptr_t i)
{
    return reinterpret_cast<void*>(i);
}

inline intptr_t Num(void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// Records items and results in the order they were handled.
struct Log
{
    std::mutex lock;
    std::vector<intptr_t> items;
    std::vector<intptr_t> results;
    std::atomic<int> done{0};
};

void Times10(RWorker*, void* item, void** out, void* user)
{
    auto* log = static_cast<Log*>(user);
    {
        std::lock_guard<std::mutex> guard(log->lock);
        log->items.push_back(Num(item));
    }
    *out = Item(Num(item) * 10);
    log->done++;
}

void Collect(RWorker*, void* result, void* user)
{
    auto* log = static_cast<Log*>(user);
    std::lock_guard<std::mutex> guard(log->lock);
    log->results.push_back(Num(result));
}

// The allocation numbered s_failAt fails (counted from 1).
int s_allocs, s_failAt;
int FailNth(size_t)
{
    return ++s_allocs == s_failAt ? 1 : 0;
}

// Each allocation of a worker's creation fails in turn: the creation answers
// null and keeps nothing (its list mutex was kept; the leak check at exit
// sees it).
TEST_F(Worker, ACreationThatFailsKeepsNothing)
{
    RWorker* w = nullptr;
    for (s_failAt = 1; !w && s_failAt < 100; ++s_failAt) {
        s_allocs = 0;
        StdAllocFailHook old = StdSetAllocFailHook(FailNth);
        w = RWorkerCreate(nullptr, Times10, Collect);
        StdSetAllocFailHook(old);
    }
    ASSERT_NE(w, nullptr);
    EXPECT_GT(s_failAt, 2) << "the creation allocates";
    RWorkerDestroy(w);
}

TEST_F(Worker, OneThreadTakesItemsLastAddedFirst)
{
    Log log;
    RWorker* w = RWorkerCreate(&log, Times10, Collect);
    ASSERT_MADE(w);
    EXPECT_EQ(RWorkerProcessWork(w, 1), 0) << "an empty list starts nothing";
    EXPECT_TRUE(log.items.empty());
    RWorkerAddWork(w, Item(1));
    RWorkerAddWork(w, Item(2));
    RWorkerAddWork(w, Item(3));
    EXPECT_EQ(RWorkerProcessWork(w, 1), 1);
    EXPECT_EQ(log.items, (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(log.results, (std::vector<intptr_t>{30, 20, 10}));
    EXPECT_EQ(RWorkerWorkerIndex(w), -1);
    // Batches: appended under one hold of the list.
    RWorkerBatchAddWorkBegin(w);
    RWorkerBatchAddWork(w, Item(4));
    RWorkerBatchAddWork(w, Item(5));
    RWorkerBatchAddWorkEnd(w);
    EXPECT_EQ(RWorkerProcessWork(w, 2), 1);
    EXPECT_EQ(log.done.load(), 5);
    EXPECT_EQ(RWorkerWaitForWork(), -1);
    RWorkerDestroy(w);
}

// Items that hold until `expected` of them run at once, and note which pool
// thread ran them.
struct Gather
{
    int expected;
    std::atomic<int> arrived{0};
    std::atomic<int> timedOut{0};
    std::mutex lock;
    std::set<int> indices;
    RWorker* worker;
};

void GatherItem(RWorker* w, void*, void**, void* user)
{
    auto* g = static_cast<Gather*>(user);
    {
        std::lock_guard<std::mutex> guard(g->lock);
        g->indices.insert(RWorkerWorkerIndex(w));
    }
    g->arrived++;
    if (!Eventually([&] { return g->arrived.load() >= g->expected; }))
        g->timedOut = 1;
}

TEST_F(Worker, ThreadCountAddsZeroOrLessToTheProcessorCount)
{
    const int p = MTSysNumProcessors();
    const struct
    {
        int threads, expected;
    } cases[] = {{0, p}, {-1, p > 1 ? p - 1 : 1}, {-1000, 1}, {3, 3}};
    for (const auto& c : cases) {
        Gather g;
        g.expected = c.expected;
        RWorker* w = RWorkerCreate(&g, GatherItem, nullptr);
        ASSERT_MADE(w);
        g.worker = w;
        for (int i = 0; i < 2 * c.expected; ++i)
            RWorkerAddWork(w, Item(i));
        EXPECT_EQ(RWorkerProcessWork(w, c.threads), 1);
        EXPECT_EQ(g.timedOut.load(), 0) << c.threads << ": fewer threads than " << c.expected;
        EXPECT_EQ(static_cast<int>(g.indices.size()), c.expected) << c.threads;
        if (!g.indices.empty()) { // none when no thread could be started
            EXPECT_EQ(*g.indices.begin(), 0);
            EXPECT_EQ(*g.indices.rbegin(), c.expected - 1) << c.threads;
        }
        RWorkerDestroy(w);
    }
}

TEST_F(Worker, BackgroundPoolsKeepAliveUntilAskedToFinish)
{
    Log log;
    RWorker* w = RWorkerCreate(&log, Times10, Collect);
    ASSERT_MADE(w);
    EXPECT_EQ(RWorkerProcessWorkAsync(w, 2, 0, MT_PRIORITY_NORMAL), 0) << "nothing to do";
    EXPECT_EQ(RWorkerWaitCompletion(w, 0), 0) << "idle";
    ASSERT_EQ(RWorkerProcessWorkAsync(w, 2, 1, MT_PRIORITY_LOW), 1);
    RWorkerAddWork(w, Item(7));
    ASSERT_TRUE(Eventually([&] { return log.done.load() == 1; }));
    MSSleep(5);
    RWorkerAddWork(w, Item(8)); // the sleeping threads wake for it
    ASSERT_TRUE(Eventually([&] { return log.done.load() == 2; }));
    EXPECT_EQ(RWorkerWaitCompletion(w, 0), 1) << "still running; now told to end";
    ASSERT_TRUE(Eventually([&] { return RWorkerWaitCompletion(w, 1) == 0; }));
    EXPECT_EQ(RWorkerWaitCompletion(w, 0), 0);

    // Without keep-alive the threads end when the list runs dry.
    for (int i = 0; i < 20; ++i)
        RWorkerAddWork(w, Item(i));
    ASSERT_EQ(RWorkerProcessWorkAsync(w, 3, 0, MT_PRIORITY_HIGH), 1);
    EXPECT_EQ(RWorkerWaitCompletion(w, -1), 0);
    EXPECT_EQ(log.done.load(), 22);
    EXPECT_EQ(log.results.size(), 22u);
    RWorkerDestroy(w);
}

// Idle threads of a background pool wake for added work, as many as there
// are items: four items that each wait for all four to run at once need every
// thread, whether added one by one or as one batch. The first round only
// makes sure that the threads run; before the others they are asleep. An
// item's value is the count of items that must have arrived.
void GatherUpTo(RWorker* w, void* item, void**, void* user)
{
    auto* g = static_cast<Gather*>(user);
    {
        std::lock_guard<std::mutex> guard(g->lock);
        g->indices.insert(RWorkerWorkerIndex(w));
    }
    g->arrived++;
    if (!Eventually([&] { return g->arrived.load() >= Num(item); }))
        g->timedOut = 1;
}

TEST_F(Worker, IdleThreadsWakeForEveryItemAdded)
{
    Gather g;
    RWorker* w = RWorkerCreate(&g, GatherUpTo, nullptr);
    ASSERT_MADE(w);
    ASSERT_EQ(RWorkerProcessWorkAsync(w, 4, 1, MT_PRIORITY_NORMAL), 1);
    intptr_t upTo = 0;
    for (const char* round : {"first", "one by one", "batch"}) {
        const bool batch = round[0] == 'b';
        upTo += 4;
        if (round[0] != 'f')
            MSSleep(5); // the threads find nothing and go to sleep
        if (batch)
            RWorkerBatchAddWorkBegin(w);
        for (int i = 0; i < 4; ++i) {
            if (batch)
                RWorkerBatchAddWork(w, Item(upTo));
            else
                RWorkerAddWork(w, Item(upTo));
        }
        if (batch)
            RWorkerBatchAddWorkEnd(w);
        EXPECT_TRUE(Eventually([&] { return g.arrived.load() == upTo; })) << round;
        EXPECT_EQ(g.timedOut.load(), 0) << round << ": a thread slept on";
    }
    EXPECT_EQ(RWorkerWaitCompletion(w, -1), 0);
    EXPECT_EQ(g.indices.size(), 4u);
    RWorkerDestroy(w);
}

struct Meeting
{
    RWorker* worker;
    std::atomic<int> started{0};
    std::atomic<int> busy{0};   // threads inside item code, outside a rendezvous
    std::atomic<int> inside{0}; // threads inside the rendezvous function
    std::atomic<int> calls{0};
    std::atomic<int> faults{0};
    std::mutex lock;
    std::set<int> leaders;
};

void MeetingFn(void* user)
{
    auto* m = static_cast<Meeting*>(user);
    if (m->inside.fetch_add(1) != 0 || m->busy.load() != 0)
        m->faults++;
    MSSleep(2);
    {
        std::lock_guard<std::mutex> guard(m->lock);
        m->leaders.insert(RWorkerWorkerIndex(m->worker));
    }
    m->calls++;
    m->inside--;
}

void MeetingItem(RWorker* w, void* item, void**, void* user)
{
    auto* m = static_cast<Meeting*>(user);
    m->busy++;
    if (Num(item) < 4) {
        // The four meeting items run at once, one on each thread.
        m->started++;
        Eventually([&] { return m->started.load() >= 4; });
        m->busy--;
        RWorkerRendezvous(w, MeetingFn, m);
        m->busy++;
    } else {
        MSSleep(1);
    }
    m->busy--;
}

TEST_F(Worker, RendezvousRunsAloneOnceForEveryThreadThatCalls)
{
    Meeting m;
    RWorker* w = RWorkerCreate(&m, MeetingItem, nullptr);
    ASSERT_MADE(w);
    m.worker = w;
    for (int i = 12; i >= 0; --i) // items 0-3 are taken last... after 12 to 4
        RWorkerAddWork(w, Item(i));
    EXPECT_EQ(RWorkerProcessWork(w, 4), 1);
    EXPECT_EQ(m.calls.load(), 4);
    EXPECT_EQ(m.faults.load(), 0) << "another thread was busy while the function ran";
    EXPECT_EQ(m.leaders, (std::set<int>{0, 1, 2, 3}));
    RWorkerDestroy(w);
}

// Items added while a thread works through the items it took are still
// taken first: the order of a one-thread pool is exactly last added, first
// taken, whether items come one by one or as a batch.
struct Adding
{
    RWorker* worker;
    std::vector<intptr_t> order;
};

void AddingItem(RWorker* w, void* item, void**, void* user)
{
    auto* a = static_cast<Adding*>(user);
    a->order.push_back(Num(item));
    if (Num(item) == 20) {
        RWorkerAddWork(w, Item(100));
        RWorkerAddWork(w, Item(101));
    } else if (Num(item) == 15) {
        RWorkerBatchAddWorkBegin(w);
        RWorkerBatchAddWork(w, Item(200));
        RWorkerBatchAddWork(w, Item(201));
        RWorkerBatchAddWorkEnd(w);
    }
}

TEST_F(Worker, ItemsAddedDuringProcessingAreTakenFirst)
{
    Adding a;
    RWorker* w = RWorkerCreate(&a, AddingItem, nullptr);
    ASSERT_MADE(w);
    a.worker = w;
    for (intptr_t i = 1; i <= 20; ++i)
        RWorkerAddWork(w, Item(i));
    EXPECT_EQ(RWorkerProcessWork(w, 1), 1);
    std::vector<intptr_t> expected{20, 101, 100, 19, 18, 17, 16, 15, 201, 200};
    for (intptr_t i = 14; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(a.order, expected);
    RWorkerDestroy(w);
}

// Between batch begin and end the caller may edit the array, and it holds
// every item not yet started, also those a thread had already claimed: the
// items the caller removes there never run.
struct Editing
{
    std::atomic<int> firstStarted{0};
    std::atomic<int> edited{0};
    std::mutex lock;
    std::vector<intptr_t> ran;
};

void EditedItem(RWorker*, void* item, void**, void* user)
{
    auto* e = static_cast<Editing*>(user);
    {
        std::lock_guard<std::mutex> guard(e->lock);
        e->ran.push_back(Num(item));
    }
    if (e->firstStarted.exchange(1) == 0)
        Eventually([&] { return e->edited.load() == 1; });
}

TEST_F(Worker, ABatchSeesAndCanRemoveClaimedItems)
{
    Editing e;
    RWorker* w = RWorkerCreate(&e, EditedItem, nullptr);
    ASSERT_MADE(w);
    for (intptr_t i = 1; i <= 40; ++i)
        RWorkerAddWork(w, Item(i));
    ASSERT_EQ(RWorkerProcessWorkAsync(w, 1, 0, MT_PRIORITY_NORMAL), 1);
    ASSERT_TRUE(Eventually([&] { return e.firstStarted.load() == 1; }));
    RWorkerBatchAddWorkBegin(w);
    OrdArray* array = WorkListGetArray(RWorkerBatchGetWorkList(w));
    EXPECT_EQ(array->count, 39u) << "every item but the one in progress";
    for (uint32_t i = 0; i < array->count; ++i)
        EXPECT_EQ(Num(array->items[i]), static_cast<intptr_t>(i + 1)) << "in the order they were added";
    array->count = 0;
    RWorkerBatchAddWorkEnd(w);
    e.edited = 1;
    EXPECT_EQ(RWorkerWaitCompletion(w, -1), 0);
    EXPECT_EQ(e.ran, (std::vector<intptr_t>{40}));
    RWorkerDestroy(w);
}

// Many items on four threads, one of which meets the others in a rendezvous
// while they are in the middle of the items they took. The rendezvous waits
// only for the items in progress: after it is called, each other thread
// starts at most the item it was already taking; none starts while the
// function runs, and every item runs exactly once.
struct Tally
{
    static constexpr int kItems = 2000;
    static constexpr intptr_t kMeet = 1500; // taken early, in a thread's first share
    std::atomic<int> runs[kItems];
    std::atomic<int> started{0};
    std::atomic<int> busy{0};
    std::atomic<int> faults{0};
    std::atomic<int> meetings{0};
    int atCall = 0;      // items started when the rendezvous was called
    int startedLate = 0; // items started after that, before the function ran
};

void TallyMeet(void* user)
{
    auto* t = static_cast<Tally*>(user);
    const int before = t->started.load();
    t->startedLate = before - t->atCall;
    if (t->busy.load() != 0)
        t->faults++;
    MSSleep(3); // time for a thread that ignored the pause to start an item
    if (t->started.load() != before || t->busy.load() != 0)
        t->faults++;
    t->meetings++;
}

void TallyItem(RWorker* w, void* item, void**, void* user)
{
    auto* t = static_cast<Tally*>(user);
    const intptr_t i = Num(item);
    t->busy++;
    t->started++;
    t->runs[i]++;
    if (i == Tally::kMeet) {
        // The others are well into their shares when the meeting starts.
        const int now = t->started.load();
        Eventually([&] { return t->started.load() >= now + 20; });
        t->busy--;
        t->atCall = t->started.load();
        RWorkerRendezvous(w, TallyMeet, t);
        t->busy++;
    } else {
        // Fifty microseconds of work, so that an item outlasts the call.
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < end) {}
    }
    t->busy--;
}

TEST_F(Worker, ARendezvousStopsThreadsMidShareAndEveryItemRunsOnce)
{
    Tally t;
    for (auto& r : t.runs)
        r = 0;
    RWorker* w = RWorkerCreate(&t, TallyItem, nullptr);
    ASSERT_MADE(w);
    RWorkerBatchAddWorkBegin(w);
    for (intptr_t i = 0; i < Tally::kItems; ++i)
        RWorkerBatchAddWork(w, Item(i));
    RWorkerBatchAddWorkEnd(w);
    EXPECT_EQ(RWorkerProcessWork(w, 4), 1);
    EXPECT_EQ(t.meetings.load(), 1);
    EXPECT_EQ(t.faults.load(), 0) << "an item started during the rendezvous";
    // Three items in progress at most, with room for those the others took
    // while the call was on its way to the pause (a thread that ignored the
    // pause would run on through its share of up to 64 items).
    EXPECT_LE(t.startedLate, 24) << "the rendezvous waited for more than the items in progress";
    int wrong = 0;
    for (intptr_t i = 0; i < Tally::kItems; ++i)
        if (t.runs[i].load() != 1 && wrong++ < 5)
            ADD_FAILURE() << "item " << i << " ran " << t.runs[i].load() << " times";
    EXPECT_EQ(t.started.load(), Tally::kItems);
    RWorkerDestroy(w);
}

// A thread held up by one long item does not hold up the items it took
// with it: a free thread runs them. The first item taken (the last added)
// waits until all the others are done.
struct Held
{
    static constexpr int kItems = 40;
    std::atomic<int> finished{0};
    std::atomic<int> timedOut{0};
    std::atomic<int> runs[kItems + 1];
};

void WaitForTheOthers(RWorker*, void* item, void**, void* user)
{
    auto* h = static_cast<Held*>(user);
    h->runs[Num(item)]++;
    if (Num(item) == Held::kItems && !Eventually([&] { return h->finished.load() == Held::kItems - 1; }))
        h->timedOut++;
    h->finished++;
}

TEST_F(Worker, AFreeThreadRunsWhatABusyThreadTook)
{
    Held h;
    for (auto& r : h.runs)
        r = 0;
    RWorker* w = RWorkerCreate(&h, WaitForTheOthers, nullptr);
    ASSERT_MADE(w);
    RWorkerBatchAddWorkBegin(w);
    for (intptr_t i = 1; i <= Held::kItems; ++i)
        RWorkerBatchAddWork(w, Item(i));
    RWorkerBatchAddWorkEnd(w);
    EXPECT_EQ(RWorkerProcessWork(w, 2), 1);
    EXPECT_EQ(h.timedOut.load(), 0) << "items waited behind the busy one";
    EXPECT_EQ(h.finished.load(), Held::kItems);
    for (intptr_t i = 1; i <= Held::kItems; ++i)
        EXPECT_EQ(h.runs[i].load(), 1) << i;
    RWorkerDestroy(w);
}

struct Jobs
{
    std::atomic<int> ran{0};
    std::atomic<int> done{0};
    std::atomic<int> blocked{0};
    std::atomic<int> release{0};
};

void JobRun(void* user)
{
    static_cast<Jobs*>(user)->ran++;
}

void JobDone(void* user)
{
    static_cast<Jobs*>(user)->done++;
}

void JobFail(void*)
{
    CkptRecover(ZTe_FAILED);
}

void JobBlock(void* user)
{
    auto* j = static_cast<Jobs*>(user);
    j->blocked++;
    Eventually([&] { return j->release.load() == 1; });
    j->ran++;
}

TEST_F(Worker, FreelanceJobsRunDoneFunctionsAndOutliveTheirSet)
{
    Jobs a, b, c, blocker, pending;
    int aAdded = 0, bAdded = 0, blockers = 0, pendingAdded = 0;
    // The jobs use this test's stack: whatever stops the test, the blocked
    // ones are let go and every job added is waited for (its last touch).
    struct Settle
    {
        std::function<void()> wait;
        ~Settle() { wait(); }
    } settle{[&] {
        blocker.release = 1;
        Eventually([&] {
            return a.ran.load() == aAdded && b.done.load() == bAdded && blocker.ran.load() == blockers
                && pending.done.load() == pendingAdded;
        });
    }};
    FreelanceSet* set = FreelanceCreate();
    ASSERT_MADE(set);
    aAdded = FreelanceAddJob(set, &a, JobRun, JobDone, 1);
    EXPECT_EQ(aAdded, 1);
    bAdded = FreelanceAddJob(nullptr, &b, JobRun, JobDone, 0);
    EXPECT_EQ(bAdded, 1);
    EXPECT_EQ(FreelanceAddJob(set, &c, JobFail, JobDone, 0), 1);
    ASSERT_TRUE(Eventually([&] { return a.ran.load() == 1 && b.done.load() == 1; }));
    MSSleep(5);
    EXPECT_EQ(a.done.load(), 0) << "no done function with the no-done flag";
    EXPECT_EQ(c.done.load(), 0) << "a failed job has no done call";

    // Hold every pool thread, then queue a job in the set and destroy the set.
    const int threads = MTSysNumProcessors() > 1 ? MTSysNumProcessors() - 1 : 1;
    for (int i = 0; i < threads; ++i)
        blockers += FreelanceAddJob(nullptr, &blocker, JobBlock, nullptr, 0);
    ASSERT_TRUE(Eventually([&] { return blocker.blocked.load() == threads; }));
    pendingAdded = FreelanceAddJob(set, &pending, JobRun, JobDone, 0);
    FreelanceDestroy(set);
    ASSERT_EQ(pendingAdded, 1);
    EXPECT_EQ(pending.ran.load(), 0);
    blocker.release = 1;
    ASSERT_TRUE(Eventually([&] { return pending.done.load() == 1; })) << "a detached job still runs";
    EXPECT_EQ(pending.ran.load(), 1);
    ASSERT_TRUE(Eventually([&] { return blocker.ran.load() == threads; }));
}

// Jobs added from several threads at once, with and without a set, in
// rounds with the pool asleep in between and a restart of the thread layer
// (whose job records go with it) in the middle: every job runs once and every
// done function is called once, so no add is lost, no record serves two
// pending jobs and no thread keeps records from before the restart.
struct Slot
{
    std::atomic<int> ran{0};
    std::atomic<int> done{0};
};

void SlotRun(void* user)
{
    static_cast<Slot*>(user)->ran++;
}

void SlotDone(void* user)
{
    static_cast<Slot*>(user)->done++;
}

TEST_F(Worker, JobsAddedFromManyThreadsRunOnceEach)
{
    constexpr int kAdders = 4, kPerAdder = 500, kRounds = 3;
    constexpr int kPerRound = (kAdders + 1) * kPerAdder;
    std::vector<Slot> slots(kRounds * kPerRound);
    for (int round = 0; round < kRounds; ++round) {
        Slot* first = &slots[static_cast<size_t>(round * kPerRound)];
        if (round == 1) {
            MTShutdown();
            ASSERT_EQ(MTStartup(), 1);
        }
        MSSleep(5); // the pool's threads find nothing and sleep
        FreelanceSet* set = FreelanceCreate();
        auto add = [&](int adder) {
            for (int i = 0; i < kPerAdder; ++i) {
                const bool withSet = i % 2 == 1;
                EXPECT_EQ(FreelanceAddJob(withSet ? set : nullptr, first + adder * kPerAdder + i, SlotRun,
                                          SlotDone, 0),
                          1);
            }
        };
        std::vector<std::thread> adders;
        for (int a = 0; a < kAdders; ++a)
            adders.emplace_back(add, a);
        add(kAdders); // this thread too, across the restart
        for (std::thread& t : adders)
            t.join();
        const bool all = Eventually([&] {
            for (int i = 0; i < kPerRound; ++i)
                if (first[i].done.load() == 0)
                    return false;
            return true;
        });
        EXPECT_TRUE(all) << "round " << round << ": jobs never ran";
        FreelanceDestroy(set);
        int wrong = 0;
        for (int i = 0; i < kPerRound; ++i)
            if ((first[i].ran.load() != 1 || first[i].done.load() != 1) && wrong++ < 5)
                ADD_FAILURE() << "round " << round << ": a job ran " << first[i].ran.load()
                              << " times, its done function " << first[i].done.load();
    }
}

// Jobs added one at a time, each after the one before ran and after a
// pause that varies around the time an idle thread watches for work before
// it sleeps: adds meet threads watching, going to sleep and asleep, and
// every job runs (a lost wake would leave one waiting for good).
void CountJob(void* user)
{
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

TEST_F(Worker, JobsAddedOneAtATimeAroundTheThreadsSleepAllRun)
{
    static std::atomic<int> ran; // a job that ran late finds it still there
    ran = 0;
    for (int i = 0; i < 400; ++i) {
        const auto resume = std::chrono::steady_clock::now() + std::chrono::microseconds((i % 9) * 12);
        while (std::chrono::steady_clock::now() < resume) {}
        ASSERT_EQ(FreelanceAddJob(nullptr, &ran, CountJob, nullptr, 0), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ran.load() <= i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(ran.load(), i + 1) << "job " << i << " never ran";
    }
}

// Jobs added while every pool thread is held run newest first (they wait
// on a stack that the threads take from before the list): once one thread
// is let go while the others stay held, it runs them exactly last added,
// first, and jobs that a job adds, alone or several, run before the older
// ones it had taken with it.
struct Started
{
    std::mutex lock;
    std::vector<intptr_t> order;
    std::atomic<int> added{0}; // jobs added (by the test and by jobs)
};

struct Numbered
{
    Started* started;
    intptr_t n;
    std::vector<Numbered*> adds; // added, in this order, when the job runs
};

// Adds first: the note is the job's last touch of the test's memory (the
// added jobs start only after it, on the one free thread).
void NoteStart(void* user)
{
    auto* job = static_cast<Numbered*>(user);
    for (Numbered* add : job->adds)
        job->started->added += FreelanceAddJob(nullptr, add, NoteStart, nullptr, 0);
    std::lock_guard<std::mutex> guard(job->started->lock);
    job->started->order.push_back(job->n);
}

TEST_F(Worker, JobsAddedMeanwhileRunNewestFirst)
{
    Jobs held, first;
    int heldAdded = 0, firstAdded = 0;
    constexpr int kJobs = 200;
    Started started;
    std::vector<Numbered> jobs(kJobs);
    // Job 190 adds two jobs, job 120 one.
    Numbered two[2] = {{&started, 1000, {}}, {&started, 1001, {}}};
    Numbered one{&started, 2000, {}};
    // The jobs use this test's stack: whatever stops the test, the held ones
    // are let go and every job added is waited for (its last touch).
    struct Settle
    {
        std::function<void()> wait;
        ~Settle() { wait(); }
    } settle{[&] {
        held.release = 1;
        first.release = 1;
        Eventually([&] {
            std::lock_guard<std::mutex> guard(started.lock);
            return held.ran.load() == heldAdded && first.ran.load() == firstAdded
                && started.order.size() == static_cast<size_t>(started.added.load());
        });
    }};
    const int threads = MTSysNumProcessors() > 1 ? MTSysNumProcessors() - 1 : 1;
    for (int i = 0; i < threads - 1; ++i) {
        ASSERT_EQ(FreelanceAddJob(nullptr, &held, JobBlock, nullptr, 0), 1);
        ++heldAdded;
    }
    ASSERT_TRUE(Eventually([&] { return held.blocked.load() == threads - 1; }));
    ASSERT_EQ(FreelanceAddJob(nullptr, &first, JobBlock, nullptr, 0), 1);
    ++firstAdded;
    ASSERT_TRUE(Eventually([&] { return first.blocked.load() == 1; }));
    std::vector<intptr_t> expected;
    for (int i = 0; i < kJobs; ++i) {
        jobs[static_cast<size_t>(i)] = Numbered{&started, i, {}};
        if (i == 190)
            jobs[static_cast<size_t>(i)].adds = {&two[0], &two[1]};
        if (i == 120)
            jobs[static_cast<size_t>(i)].adds = {&one};
        const int added = FreelanceAddJob(nullptr, &jobs[static_cast<size_t>(i)], NoteStart, nullptr, 0);
        started.added += added;
        ASSERT_EQ(added, 1);
        expected.insert(expected.begin(), i);
    }
    expected.insert(expected.begin() + (kJobs - 120), 2000);
    expected.insert(expected.begin() + (kJobs - 190), {1001, 1000});
    first.release = 1;
    EXPECT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(started.lock);
        return started.order.size() == expected.size();
    }));
    held.release = 1;
    ASSERT_TRUE(Eventually([&] { return held.ran.load() == threads - 1; }));
    EXPECT_EQ(started.order, expected);
}

struct Striped
{
    std::mutex lock;
    std::map<intptr_t, MTThread*> byItem;
};

void Stripe(void* item, void* user)
{
    auto* s = static_cast<Striped*>(user);
    std::lock_guard<std::mutex> guard(s->lock);
    s->byItem[Num(item)] = MTSysGetThreadID();
}

TEST_F(Worker, ParallelLoopStripesItemsOverItsThreads)
{
    OrdArray items{};
    for (intptr_t i = 0; i < 10; ++i)
        OrdAppend(&items, Item(i));
    Striped s;
    MTProcessWorklist(Stripe, &items, 4, &s);
    ASSERT_EQ(s.byItem.size(), 10u);
    for (intptr_t i = 0; i < 10; ++i)
        EXPECT_EQ(s.byItem[i], s.byItem[i % 4]) << i;
    std::set<MTThread*> threads;
    for (auto& [item, thread] : s.byItem)
        threads.insert(thread);
    EXPECT_EQ(threads.size(), 4u);

    Striped all;
    MTProcessWorklist(Stripe, &items, 0, &all);
    EXPECT_EQ(all.byItem.size(), 10u);
    OrdFree(&items);
}

} // namespace
