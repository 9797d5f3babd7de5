// Costs of gradients: a gradient channel evaluated over 1,000 frames (the
// blend at each frame copied into a fresh stack, as the evaluation's
// gradient step does, then read at 16 inputs), and GradStackEvaluate per
// call over a linear filter on an envelope filter, which allocates nothing.
#include <benchmark/benchmark.h>

#include <sollum/ckpt.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <quillon/env.h>
#include <quillon/grad.h>

namespace {

void Started()
{
    struct Module
    {
        Module()
        {
            CkptInitialize();
            PortsStartup();
            UndoSysStartup();
            GradientStartup();
        }
        ~Module()
        {
            GradientShutdown();
            UndoSysShutdown();
            PortsShutdown();
        }
    };
    static Module module;
}

// A curve of 8 keys over the inputs 0 to 1 whose values depend on seed.
Env* Curve(double seed)
{
    Env* env = EnvCreate(nullptr);
    for (int i = 0; i < 8; ++i)
        EnvAddKey(env, i / 7.0, seed + (i % 3) * 0.5);
    return env;
}

// A gradient with a key every 10 frames over 1,000 frames.
Grad* MakeGradient()
{
    Grad* grad = GradCreate(nullptr);
    UndoSuspendBegin();
    for (int k = 0; k <= 100; ++k)
        GradCreateKey(grad, Curve(k * 0.01), k / 3.0);
    UndoSuspendEnd();
    return grad;
}

void BM_GradientChannelOver1000Frames(benchmark::State& state)
{
    Started();
    Grad* grad = MakeGradient();
    double sum = 0.0;
    for (auto _ : state) {
        for (int frame = 0; frame < 1000; ++frame) {
            GradStack* stack = GradStackCreate();
            GradStackAddGradient(stack, grad, frame / 30.0, 0.0);
            for (int i = 0; i < 16; ++i)
                sum += GradStackEvaluate(stack, i / 15.0);
            GradStackDestroy(stack);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 1000);
    GradDestroyNoUndo(grad);
}
BENCHMARK(BM_GradientChannelOver1000Frames)->Unit(benchmark::kMillisecond);

void BM_GradStackEvaluate(benchmark::State& state)
{
    Started();
    Env* curve = Curve(1.0);
    GradStack* stack = GradStackCreate();
    GradStackAddEnvelope(stack, curve, 0.0);
    GradStackAddLinear(stack, 2.0, 1.0);
    double x = 0.0;
    double sum = 0.0;
    for (auto _ : state) {
        sum += GradStackEvaluate(stack, x);
        x = x < 1.0 ? x + 0.001 : 0.0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    GradStackDestroy(stack);
    EnvDestroyNoUndo(curve);
}
BENCHMARK(BM_GradStackEvaluate);

} // namespace
