// Math kernel: scratch and rolling buffers, the start-up tables and the
// hottest vector and matrix calls.
#include <benchmark/benchmark.h>

#include <sollum/math.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathsample.h>
#include <sollum/mathvec.h>

namespace {

struct MathRunning
{
    MathRunning() { VMathStartup(); }
    ~MathRunning() { VMathShutdown(); }
};

void BM_TempAcquireRelease(benchmark::State& state)
{
    MathRunning math;
    void* warm[8];
    for (auto*& p : warm)
        p = TempAcquire(256);
    for (auto* p : warm)
        TempRelease(p);
    for (auto _ : state) {
        void* p = TempAcquireFast(200);
        benchmark::DoNotOptimize(p);
        TempRelease(p);
    }
}
BENCHMARK(BM_TempAcquireRelease);

void BM_RollBuf(benchmark::State& state)
{
    MathRunning math;
    for (auto _ : state)
        benchmark::DoNotOptimize(RollBuf(100));
}
BENCHMARK(BM_RollBuf);

// Building the tables at the module's first start; the goal is well under
// 100 ms.
void BM_StartupTables(benchmark::State& state)
{
    for (auto _ : state) {
        JitterTableInit();
        SampleOffsetTableInit();
    }
    state.SetLabel("goal < 100 ms");
}
BENCHMARK(BM_StartupTables)->Unit(benchmark::kMillisecond);

void BM_DCompare(benchmark::State& state)
{
    double a = 1.0, b = 1.0 + 1e-7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(DCompare(a, b));
    }
}
BENCHMARK(BM_DCompare);

void BM_VNormalize(benchmark::State& state)
{
    double v[3] = {1, 2, 3};
    for (auto _ : state) {
        v[0] = 1;
        v[1] = 2;
        v[2] = 3;
        benchmark::DoNotOptimize(VNormalize(v));
    }
}
BENCHMARK(BM_VNormalize);

void BM_Matrix4Invert(benchmark::State& state)
{
    const Matrix4 g = {2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 5, -2, 7, 1};
    Matrix4 m;
    for (auto _ : state) {
        Matrix4Copy(m, g);
        benchmark::DoNotOptimize(Matrix4Invert(m));
    }
}
BENCHMARK(BM_Matrix4Invert);

} // namespace
