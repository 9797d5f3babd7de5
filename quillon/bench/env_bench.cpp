// Costs of envelope evaluation, the per-channel hot path: frame-by-frame
// (increasing times) and random times over 10, 100 and 10,000 keys, against
// a plain baseline (std::upper_bound over the key times plus Hermite). The
// "allocations" counter counts heap requests made while evaluating.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/curvecubic.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include <quillon/env.h>

namespace {

std::atomic<int64_t> s_allocations{0};

int CountAllocation(size_t)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// An envelope of n keys one frame (1/30 s) apart with wavy values.
Env* MakeEnvelope(int n, std::vector<double>* times, std::vector<double>* values)
{
    CkptInitialize();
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
    s_allocations = 0;
    const size_t heapBefore = mallinfo2().uordblks;
    StdAllocFailHook previous = StdSetAllocFailHook(CountAllocation);
    for (auto _ : state)
        for (double t : samples)
            benchmark::DoNotOptimize(EnvEvaluate(env, t));
    StdSetAllocFailHook(previous);
    state.counters["allocations"] = static_cast<double>(s_allocations.load());
    state.counters["heap growth"] = static_cast<double>(mallinfo2().uordblks - heapBefore);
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
