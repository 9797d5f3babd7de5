// Cost of shading through a layered shader: one slice of 30 layer nodes
// evaluated on a typed sample vector per thread, on 1 and 8 threads, against
// the same 30 steps called directly on a plain struct (the fixed shading
// record of a renderer without packets). Evaluation takes no lock and
// allocates nothing, so the 8-thread figure should scale like the plain one.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <sollum/xcom.h>

#include <quillon/svec.h>
#include <quillon/tblx.h>

namespace {

constexpr const char* kCat = "lshBench";
constexpr int kNodes = 30;

struct Step
{
    int sets;
    int gets;
    float scale;
};

// A layer node: sets one packet from another (a float each).
void StepEvaluate(void* data, GenVector* v, void*)
{
    auto* step = static_cast<const Step*>(data);
    const float in = *static_cast<const float*>(GVPacket(v, step->gets, GV_READ));
    *static_cast<float*>(GVPacket(v, step->sets, GV_WRITE)) = in * step->scale + 1.0f;
}

const LayerNodeMethods kStepMethods = {nullptr, StepEvaluate, nullptr, nullptr, nullptr, nullptr};

struct Setup
{
    Step steps[kNodes];
    void* shader = nullptr;
    void* slice = nullptr;
    void* type = nullptr;
    int index[4];

    Setup()
    {
        TableauStartup(); // the thread's checkpoint stack is made on first use
        const char* names[4] = {"bench.p0", "bench.p1", "bench.p2", "bench.p3"};
        for (const char* name : names)
            VPacketDefine(kCat, name, nullptr, sizeof(float));
        type = VTypeAllocate(kCat);
        for (int i = 0; i < 4; ++i) {
            index[i] = VPacketOffset(kCat, names[i]);
            VTypeAddPacket(type, names[i], VTYPE_SET | VTYPE_GET);
        }
        shader = LShaderAllocate(kCat, nullptr, nullptr, nullptr);
        for (int i = 0; i < kNodes; ++i) {
            steps[i] = Step{index[(i + 1) % 4], index[i % 4], 0.5f};
            LShaderAddLayer(shader, i, &kStepMethods, "step", 0, &steps[i]);
            LShaderAddPacket(shader, names[(i + 1) % 4], VTYPE_SET);
            LShaderAddPacket(shader, names[i % 4], VTYPE_GET);
        }
        auto* ifc = static_cast<IZtTableauShader*>(shader);
        ifc->table->Slice(ifc, type, nullptr, &slice);
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void BM_LShaderSlice30(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.slice) {
        state.SkipWithError("no slice");
        return;
    }
    GenVector* v = GVCreate(kCat, s.type, 0);
    auto* slice = static_cast<LShaderSliceTable* const*>(s.slice);
    for (auto _ : state) {
        *static_cast<float*>(GVPacket(v, s.index[0], GV_WRITE)) = 1.0f;
        (*slice)->Evaluate(s.slice, v);
        benchmark::DoNotOptimize(GVPacket(v, s.index[2], GV_READ));
    }
    GVDestroy(v);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LShaderSlice30)->Threads(1)->Threads(8)->UseRealTime();

// The reference: the same 30 steps through function pointers on a struct.
struct PlainRecord
{
    float p[4];
};
struct PlainStep
{
    int sets, gets;
    float scale;
};
__attribute__((noinline)) void PlainEvaluate(const PlainStep* step, PlainRecord* r)
{
    r->p[step->sets] = r->p[step->gets] * step->scale + 1.0f;
}

void BM_PlainSteps30(benchmark::State& state)
{
    PlainStep steps[kNodes];
    for (int i = 0; i < kNodes; ++i)
        steps[i] = PlainStep{(i + 1) % 4, i % 4, 0.5f};
    void (*volatile fn)(const PlainStep*, PlainRecord*) = PlainEvaluate;
    PlainRecord r{};
    for (auto _ : state) {
        r.p[0] = 1.0f;
        for (int i = kNodes; i > 0; --i)
            fn(&steps[i - 1], &r);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSteps30)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
