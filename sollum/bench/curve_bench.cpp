// Curves and patches: the per-vertex and per-sample calls.
#include <benchmark/benchmark.h>

#include <sollum/curvecubic.h>
#include <sollum/curvepatch.h>

namespace {

void BM_CubicEval0(benchmark::State& state)
{
    const Cubic c = {{1, 2, 3}, {0.5, -1, 2}, {-3, 0.25, 1}, {2, 1, -0.5}};
    double p[3];
    double t = 0.0;
    for (auto _ : state) {
        CubicEval0(&c, t, p);
        benchmark::DoNotOptimize(p);
        t = t < 1.0 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_CubicEval0);

void BM_CubicBezierEval0(benchmark::State& state)
{
    const Vector pts[4] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 1}, {3, 0, 0}};
    double p[3];
    double t = 0.0;
    for (auto _ : state) {
        CubicBezierEval0(pts, t, p);
        benchmark::DoNotOptimize(p);
        t = t < 1.0 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_CubicBezierEval0);

void BM_CubicPatchEval0F(benchmark::State& state)
{
    FVector patch[16];
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) {
            patch[4 * j + k][0] = float(k);
            patch[4 * j + k][1] = float(j);
            patch[4 * j + k][2] = float((j * k) % 3);
        }
    float p[3];
    double u = 0.0;
    for (auto _ : state) {
        CubicPatchEval0F(CUBIC_BASIS_BSPLINE, patch, u, 1.0 - u, p);
        benchmark::DoNotOptimize(p);
        u = u < 1.0 ? u + 0.001 : 0.0;
    }
}
BENCHMARK(BM_CubicPatchEval0F);

void BM_CubicBezierIntersectLine(benchmark::State& state)
{
    const Vector pts[4] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 0, 0}};
    const double a[3] = {-1, 0.1, 0}, b[3] = {4, 0.1, 0};
    AxisTest test;
    AxisTestSet(&test, 2);
    double out[4];
    for (auto _ : state) {
        const int n = CubicBezierIntersectLine(pts, a, b, &test, out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CubicBezierIntersectLine);

} // namespace
