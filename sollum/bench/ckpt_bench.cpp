// Cost of checkpoint frames on the normal path, against a plain call and an
// empty try/catch.
#include <benchmark/benchmark.h>

#include <sollum/ckpt.h>

namespace {

void Nothing(void*) {}

__attribute__((noinline)) int PlainWork(int x)
{
    benchmark::DoNotOptimize(x);
    return x + 1;
}

void BM_PlainCall(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state)
        x = PlainWork(x);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_PlainCall);

void BM_EmptyTryCatch(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state) {
        try {
            x = PlainWork(x);
        } catch (int) {
            x = 0;
        }
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_EmptyTryCatch);

void BM_FrameOpenEnd(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state)
        x = CkptInner(0, [&] { return PlainWork(x); });
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_FrameOpenEnd);

void BM_FrameOpenArmEnd(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state) {
        x = CkptInner(0, [&] {
            CkptArm1(0, Nothing, &x);
            return PlainWork(x);
        });
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_FrameOpenArmEnd);

void BM_PrimitiveBeginEnd(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(CkptBeginBuf());
        CkptEnd();
    }
}
BENCHMARK(BM_PrimitiveBeginEnd);

} // namespace
