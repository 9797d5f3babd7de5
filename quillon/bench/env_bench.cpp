// Costs of envelope evaluation, the per-channel hot path: frame-by-frame
// (increasing times) and random times over 10, 100 and 10,000 keys, against
// a plain baseline (std::upper_bound over the key times plus Hermite). The
// "allocations" counter counts the heap requests (malloc, calloc, realloc)
// the process makes while evaluating: the program's own allocator entry
// points count them and pass them on to the C library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/curvecubic.h>

#include <quillon/env.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {
void Count();
}

extern "C" void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    Count();
    return __libc_realloc(block, size);
}

namespace {

std::atomic<int64_t> s_allocations{0};
std::atomic<bool> s_counting{false};

void Count()
{
    if (s_counting.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
}

// An envelope of n keys one frame (1/30 s) apart with wavy values.
Env* MakeEnvelope(int n, std::vector<double>* times, std::vector<double>* values)
{
    static const bool started = [] {
        CkptInitialize();
        return true;
    }();
    (void)started;
    Env* env = EnvCreate(nullptr);
    for (int i = 0; i < n; ++i) {
        const double t = i / 30.0;
        const double v = (i % 7) * 1.5 - (i % 3);
        EnvAddKey(env, t, v);
        times->push_back(t);
        values->push_back(v);
    }
    return env;
}

// Sample times: increasing by a third of a frame, or shuffled.
std::vector<double> SampleTimes(int n, bool random)
{
    std::vector<double> out;
    for (int i = 0; i < 3 * n; ++i)
        out.push_back(i / 90.0);
    if (random)
        std::shuffle(out.begin(), out.end(), std::mt19937(7));
    return out;
}

void Evaluate(benchmark::State& state, bool random)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> times;
    std::vector<double> values;
    Env* env = MakeEnvelope(n, &times, &values);
    const std::vector<double> samples = SampleTimes(n, random);
    int64_t allocations = 0;
    for (auto _ : state) {
        s_allocations = 0;
        s_counting = true;
        for (double t : samples)
            benchmark::DoNotOptimize(EnvEvaluate(env, t));
        s_counting = false;
        allocations += s_allocations.load();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
    EnvDestroyNoUndo(env);
}

void BM_EnvFrameByFrame(benchmark::State& state)
{
    Evaluate(state, false);
}
BENCHMARK(BM_EnvFrameByFrame)->Arg(10)->Arg(100)->Arg(10000);

void BM_EnvRandomTimes(benchmark::State& state)
{
    Evaluate(state, true);
}
BENCHMARK(BM_EnvRandomTimes)->Arg(10)->Arg(100)->Arg(10000);

// The baseline: the segment found by std::upper_bound, Hermite with
// Catmull-Rom slopes.
void Baseline(benchmark::State& state, bool random)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> times;
    std::vector<double> values;
    Env* env = MakeEnvelope(n, &times, &values);
    EnvDestroyNoUndo(env);
    const std::vector<double> samples = SampleTimes(n, random);
    auto slope = [&](size_t i) {
        if (i == 0 || i + 1 >= times.size())
            return 0.0;
        return (values[i + 1] - values[i - 1]) / (times[i + 1] - times[i - 1]);
    };
    for (auto _ : state)
        for (double t : samples) {
            const size_t hi =
                static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
            double v;
            if (hi == 0)
                v = values.front();
            else if (hi >= times.size())
                v = values.back();
            else {
                const size_t lo = hi - 1;
                const double span = times[hi] - times[lo];
                double h[4];
                Hermite((t - times[lo]) / span, h);
                v = values[lo] * h[0] + values[hi] * h[1] + span * (slope(lo) * h[2] + slope(hi) * h[3]);
            }
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}

void BM_BaselineFrameByFrame(benchmark::State& state)
{
    Baseline(state, false);
}
BENCHMARK(BM_BaselineFrameByFrame)->Arg(10)->Arg(100)->Arg(10000);

void BM_BaselineRandomTimes(benchmark::State& state)
{
    Baseline(state, true);
}
BENCHMARK(BM_BaselineRandomTimes)->Arg(10)->Arg(100)->Arg(10000);

} // namespace
