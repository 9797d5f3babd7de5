// Worker pools: cost per item and scaling from 1 to 8 threads (the pool,
// the parallel loop, and the shared pool of jobs on all processors but one), against a
// plain queue of std::thread workers under one std::mutex and against a pool
// whose threads claim items with one atomic index (the reference). Each
// iteration starts the threads, hands them the items and waits for them, as
// a RWorkerProcessWork call does. BM_ArithmeticCeiling gives the machine's
// own ceiling: the same work split statically, nothing shared.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

namespace {

struct Setup
{
    Setup()
    {
        CkptInitialize();
        MTStartup();
    }
} s_setup;

constexpr int kItems = 200000;

// The work of one item: `spin` rounds of arithmetic.
inline uint64_t Work(uintptr_t item, int spin)
{
    uint64_t x = item;
    for (int i = 0; i < spin; ++i)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

// Keeps an item's result without a write to memory that threads share (a
// shared sum would turn every item into a contended cache line and measure
// that instead of the pool).
inline void Sink(uint64_t value)
{
    benchmark::DoNotOptimize(value);
}

struct PoolUser
{
    int spin;
};

void PoolItem(RWorker*, void* item, void**, void* user)
{
    auto* u = static_cast<PoolUser*>(user);
    Sink(Work(reinterpret_cast<uintptr_t>(item), u->spin));
}

void BM_WorkerPool(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    PoolUser user{static_cast<int>(state.range(1))};
    RWorker* w = RWorkerCreate(&user, PoolItem, nullptr);
    for (auto _ : state) {
        RWorkerBatchAddWorkBegin(w);
        for (int i = 0; i < kItems; ++i)
            RWorkerBatchAddWork(w, reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
        RWorkerBatchAddWorkEnd(w);
        RWorkerProcessWork(w, threads);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    RWorkerDestroy(w);
}

// The parallel loop over an ordered array: thread i takes items i, i + n, ...
struct LoopUser
{
    int spin;
};

void LoopItem(void* item, void* user)
{
    auto* u = static_cast<LoopUser*>(user);
    Sink(Work(reinterpret_cast<uintptr_t>(item), u->spin));
}

void BM_ProcessWorklist(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    LoopUser user{static_cast<int>(state.range(1))};
    OrdArray items{};
    for (int i = 0; i < kItems; ++i)
        OrdAppend(&items, reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
    for (auto _ : state)
        MTProcessWorklist(LoopItem, &items, threads, &user);
    state.SetItemsProcessed(state.iterations() * kItems);
    OrdFree(&items);
}

// Fire-and-forget jobs on the shared pool (one thread per processor but
// one), added one by one from this thread; an iteration ends when all ran.
// Each pool thread counts the jobs it ran on a line of its own (threads
// past the 64th share lines): a counter that every job stepped would be one
// contended cache line and measure that instead of the pool.
struct alignas(64) JobsRan
{
    std::atomic<int64_t> n{0};
};

constexpr int kCounters = 64;
JobsRan s_jobsRan[kCounters];
std::atomic<int> s_jobsCounters{0};
thread_local JobsRan* t_jobsRan = nullptr;

double ThreadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

int64_t JobsRanTotal()
{
    int64_t total = 0;
    for (const JobsRan& c : s_jobsRan)
        total += c.n.load(std::memory_order_acquire);
    return total;
}

void JobItem(void* user)
{
    JobsRan* ran = t_jobsRan;
    if (!ran)
        ran = t_jobsRan = &s_jobsRan[s_jobsCounters.fetch_add(1) % kCounters];
    Sink(Work(reinterpret_cast<uintptr_t>(ran), static_cast<PoolUser*>(user)->spin));
    ran->n.fetch_add(1, std::memory_order_release);
}

// The counter add_ns is the adding thread's processor time per job added
// (its own clock, so that a loaded machine's descheduling does not count).
void BM_FreelanceJobs(benchmark::State& state)
{
    PoolUser user{static_cast<int>(state.range(1))};
    double adding = 0;
    for (auto _ : state) {
        const int64_t until = JobsRanTotal() + kItems;
        const double start = ThreadNanoseconds();
        for (int i = 0; i < kItems; ++i)
            FreelanceAddJob(nullptr, &user, JobItem, nullptr, 1);
        adding += ThreadNanoseconds() - start;
        while (JobsRanTotal() < until) // seldom: each look takes the counters' lines from their threads
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["add_ns"] = adding / static_cast<double>(state.iterations() * kItems);
}

void BM_StdThreadQueue(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uintptr_t> queue;
    std::mutex lock;
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i)
            queue.push_back(static_cast<uintptr_t>(i + 1));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (;;) {
                    uintptr_t item;
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        if (queue.empty())
                            return;
                        item = queue.back();
                        queue.pop_back();
                    }
                    Sink(Work(item, spin));
                }
            });
        for (std::thread& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_AtomicIndexPool(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uintptr_t> items(kItems);
    for (int i = 0; i < kItems; ++i)
        items[static_cast<size_t>(i)] = static_cast<uintptr_t>(i + 1);
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < kItems;)
                    Sink(Work(items[static_cast<size_t>(i)], spin));
            });
        for (std::thread& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The same pool, filling its array every time as the worker pool's callers
// fill its list: the reference for the pool's cost per item with adding
// included (the one above reuses one array).
void BM_AtomicIndexPoolFilled(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uintptr_t> items;
    for (auto _ : state) {
        items.clear();
        for (int i = 0; i < kItems; ++i)
            items.push_back(static_cast<uintptr_t>(i + 1));
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < kItems;)
                    Sink(Work(items[static_cast<size_t>(i)], spin));
            });
        for (std::thread& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ArithmeticCeiling(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uint64_t> sums(static_cast<size_t>(threads) * 8);
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                uint64_t local = 0;
                for (int i = t; i < kItems; i += threads)
                    local += Work(static_cast<uintptr_t>(i + 1), spin);
                sums[static_cast<size_t>(t) * 8] = local;
            });
        for (std::thread& t : pool)
            t.join();
    }
    benchmark::DoNotOptimize(sums.data());
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Arguments: threads, and the work per item (0: the pool's own cost per item;
// 500 rounds: about a microsecond).
void Args(benchmark::internal::Benchmark* b)
{
    for (int spin : {0, 500})
        for (int threads : {1, 2, 4, 8})
            b->Args({threads, spin});
    b->UseRealTime();
}

BENCHMARK(BM_WorkerPool)->Apply(Args);
BENCHMARK(BM_ProcessWorklist)->Apply(Args);
// The shared pool's thread count is fixed: the first argument is unused.
BENCHMARK(BM_FreelanceJobs)->Args({0, 0})->Args({0, 500})->UseRealTime();
BENCHMARK(BM_StdThreadQueue)->Apply(Args);
BENCHMARK(BM_AtomicIndexPool)->Apply(Args);
BENCHMARK(BM_AtomicIndexPoolFilled)->Apply(Args);
BENCHMARK(BM_ArithmeticCeiling)->Apply(Args);

} // namespace
