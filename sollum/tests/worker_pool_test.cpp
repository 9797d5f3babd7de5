// Worker pools, the shared job pool and the parallel loop.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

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
        g.worker = w;
        for (int i = 0; i < 2 * c.expected; ++i)
            RWorkerAddWork(w, Item(i));
        EXPECT_EQ(RWorkerProcessWork(w, c.threads), 1);
        EXPECT_EQ(g.timedOut.load(), 0) << c.threads << ": fewer threads than " << c.expected;
        EXPECT_EQ(static_cast<int>(g.indices.size()), c.expected) << c.threads;
        EXPECT_EQ(*g.indices.begin(), 0);
        EXPECT_EQ(*g.indices.rbegin(), c.expected - 1) << c.threads;
        RWorkerDestroy(w);
    }
}

TEST_F(Worker, BackgroundPoolsKeepAliveUntilAskedToFinish)
{
    Log log;
    RWorker* w = RWorkerCreate(&log, Times10, Collect);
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
    m.worker = w;
    for (int i = 12; i >= 0; --i) // items 0-3 are taken last... after 12 to 4
        RWorkerAddWork(w, Item(i));
    EXPECT_EQ(RWorkerProcessWork(w, 4), 1);
    EXPECT_EQ(m.calls.load(), 4);
    EXPECT_EQ(m.faults.load(), 0) << "another thread was busy while the function ran";
    EXPECT_EQ(m.leaders, (std::set<int>{0, 1, 2, 3}));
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
    Jobs a, b, c, blocker;
    FreelanceSet* set = FreelanceCreate();
    EXPECT_EQ(FreelanceAddJob(set, &a, JobRun, JobDone, 1), 1);
    EXPECT_EQ(FreelanceAddJob(nullptr, &b, JobRun, JobDone, 0), 1);
    EXPECT_EQ(FreelanceAddJob(set, &c, JobFail, JobDone, 0), 1);
    ASSERT_TRUE(Eventually([&] { return a.ran.load() == 1 && b.done.load() == 1; }));
    MSSleep(5);
    EXPECT_EQ(a.done.load(), 0) << "no done function with the no-done flag";
    EXPECT_EQ(c.done.load(), 0) << "a failed job has no done call";

    // Hold every pool thread, then queue a job in the set and destroy the set.
    const int threads = MTSysNumProcessors() > 1 ? MTSysNumProcessors() - 1 : 1;
    for (int i = 0; i < threads; ++i)
        FreelanceAddJob(nullptr, &blocker, JobBlock, nullptr, 0);
    ASSERT_TRUE(Eventually([&] { return blocker.blocked.load() == threads; }));
    Jobs pending;
    FreelanceAddJob(set, &pending, JobRun, JobDone, 0);
    FreelanceDestroy(set);
    EXPECT_EQ(pending.ran.load(), 0);
    blocker.release = 1;
    ASSERT_TRUE(Eventually([&] { return pending.done.load() == 1; })) << "a detached job still runs";
    EXPECT_EQ(pending.ran.load(), 1);
    ASSERT_TRUE(Eventually([&] { return blocker.ran.load() == threads; }));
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
