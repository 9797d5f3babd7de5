// Worker pools: cost per item and scaling from 1 to 8 threads, against a
// plain queue of std::thread workers under one std::mutex and against a pool
// whose threads claim items with one atomic index (the reference). Each
// iteration starts the threads, hands them the items and waits for them, as
// a RWorkerProcessWork call does. BM_ArithmeticCeiling gives the machine's
// own ceiling: the same work split statically, nothing shared.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/mt.h>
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

constexpr int kItems = 20000;

// The work of one item: `spin` rounds of arithmetic.
inline uint64_t Work(uintptr_t item, int spin)
{
    uint64_t x = item;
    for (int i = 0; i < spin; ++i)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

struct PoolUser
{
    int spin;
    std::atomic<uint64_t> sum{0};
};

void PoolItem(RWorker*, void* item, void**, void* user)
{
    auto* u = static_cast<PoolUser*>(user);
    u->sum.fetch_add(Work(reinterpret_cast<uintptr_t>(item), u->spin), std::memory_order_relaxed);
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
    benchmark::DoNotOptimize(user.sum.load());
    state.SetItemsProcessed(state.iterations() * kItems);
    RWorkerDestroy(w);
}

void BM_StdThreadQueue(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uintptr_t> queue;
    std::mutex lock;
    std::atomic<uint64_t> sum{0};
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
                    sum.fetch_add(Work(item, spin), std::memory_order_relaxed);
                }
            });
        for (std::thread& t : pool)
            t.join();
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_AtomicIndexPool(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int spin = static_cast<int>(state.range(1));
    std::vector<uintptr_t> items(kItems);
    for (int i = 0; i < kItems; ++i)
        items[static_cast<size_t>(i)] = static_cast<uintptr_t>(i + 1);
    std::atomic<uint64_t> sum{0};
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < kItems;)
                    sum.fetch_add(Work(items[static_cast<size_t>(i)], spin), std::memory_order_relaxed);
            });
        for (std::thread& t : pool)
            t.join();
    }
    benchmark::DoNotOptimize(sum.load());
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
BENCHMARK(BM_StdThreadQueue)->Apply(Args);
BENCHMARK(BM_AtomicIndexPool)->Apply(Args);
BENCHMARK(BM_ArithmeticCeiling)->Apply(Args);

} // namespace
