// Procedural noise: gradient noise and its fractal sums, and the cellular
// fields, as evaluations per second.
#include <benchmark/benchmark.h>

#include <sollum/noise.h>

namespace {

// A cheap bounded walk through space so that successive calls hit different
// cells.
struct Walk
{
    double x = 0.123, y = 4.567, z = -8.9;
    void Step()
    {
        x += 0.7131;
        y -= 0.3377;
        z += 0.1919;
        // Stay in a bounded region: the fractal sums stop past 1e6.
        if (x > 500.0)
            x -= 1000.0;
        if (y < -500.0)
            y += 1000.0;
        if (z > 500.0)
            z -= 1000.0;
    }
};

void BM_PNoise3D(benchmark::State& state)
{
    Walk w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PNoise3D(w.x, w.y, w.z));
        w.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PNoise3D);

void BM_FNoise3D(benchmark::State& state)
{
    Walk w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FNoise3D(float(w.x), float(w.y), float(w.z)));
        w.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FNoise3D);

void BM_PNoiseFractal8(benchmark::State& state)
{
    Walk w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PNoiseFractal(w.x, w.y, w.z, 0.5, 2.0, 8));
        w.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PNoiseFractal8);

void BM_NField1(benchmark::State& state)
{
    Walk w;
    int32_t id = 0;
    for (auto _ : state) {
        const double p[3] = {w.x, w.y, w.z};
        benchmark::DoNotOptimize(NField1(p, &id, nullptr));
        w.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NField1);

void BM_NField2(benchmark::State& state)
{
    Walk w;
    double d[2];
    int32_t id[2];
    for (auto _ : state) {
        const double p[3] = {w.x, w.y, w.z};
        NField2(p, d, id, nullptr);
        benchmark::DoNotOptimize(d[1]);
        w.Step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NField2);

} // namespace
