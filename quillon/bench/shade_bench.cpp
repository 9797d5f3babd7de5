// Cost of the layer filters' value path: a stack of ten layers, each in its
// own blend mode (1 to 10) at opacity 0.7, driving a scalar ("diffAmount")
// or colour ("diffColor") effect, evaluated on one sample vector per thread
// (time per sample; divide by 10 for a layer), against a hand-written loop
// applying the same blend arithmetic to a float array. The same stack at
// opacity 1 in mode 0 must make no scratch vector. On 1 and 8 threads:
// evaluation takes no lock and a thread's scratch is made once.
#include <benchmark/benchmark.h>

#include <math.h>

#include <sollum/xcom.h>

#include <quillon/shade.h>
#include <quillon/svec.h>

#include "../src/shade_internal.h"

namespace {

constexpr int kLayers = 10;

// The texture every layer runs: a direct value.
void TextureEvaluate(void*, GenVector* vector, int32_t) noexcept
{
    if (ZtTextureOutput* out = SVTxtrOutputPacket(vector)) {
        out->kind = 1;
        out->x0 = 0.6;
        out->c0[0] = 0.2;
        out->c0[1] = 0.5;
        out->c0[2] = 0.8;
    }
}

IZtTextureEvalTable s_texture = {nullptr, nullptr, nullptr, nullptr, nullptr, TextureEvaluate, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct Stack
{
    void* layers[kLayers] = {};
    void* sampleType = nullptr;

    Stack(const char* effect, bool plain)
    {
        ShadeStartup();
        if (!XCOMSetPacket("bench.texture", 0, nullptr, nullptr)) {
            XCOMDefineObject("bench.texture", nullptr);
            XCOMAddInterface("bench.texture", ShadeEvalGuid(), &s_texture);
        }
        for (int i = 0; i < kLayers; ++i)
            layers[i] = TLayerFilterWrap(XObjectAllocate("bench.texture", nullptr, ShadeEvalGuid()), nullptr,
                                         effect, TLAYER_FLAG_EFFECT, plain ? 1.0 : 0.7, plain ? 0 : 1 + i, 0,
                                         nullptr);
        sampleType = VTypeAllocate("sample");
        for (const char* name : {"sample.mask", "texture.input", "texture.output", "texture.value", "sample.parms"})
            VTypeAddPacket(sampleType, name, VTYPE_SET | VTYPE_GET);
    }
    bool ok() const
    {
        for (void* l : layers)
            if (!l)
                return false;
        return sampleType != nullptr;
    }
};

Stack& Scalar()
{
    static Stack s("diffAmount", false);
    return s;
}

Stack& Colour()
{
    static Stack s("diffColor", false);
    return s;
}

Stack& Plain()
{
    static Stack s("diffAmount", true);
    return s;
}

void RunStack(benchmark::State& state, Stack& s)
{
    if (!s.ok()) {
        state.SkipWithError("no stack");
        return;
    }
    GenVector* v = GVCreate("sample", s.sampleType, 0);
    ZtSampleParms* parms = v ? SVParmsPacket(v) : nullptr;
    if (!parms) {
        state.SkipWithError("no vector");
        return;
    }
    for (auto _ : state) {
        parms->diffAmount = 0.3f;
        for (void* layer : s.layers)
            (*static_cast<IZtTextureEvalTable* const*>(layer))->Evaluate(layer, v, 0);
        benchmark::DoNotOptimize(parms->diffAmount);
    }
    state.SetItemsProcessed(state.iterations());
    GVDestroy(v);
}

void BM_LayerStackScalar(benchmark::State& state)
{
    RunStack(state, Scalar());
}

void BM_LayerStackColour(benchmark::State& state)
{
    RunStack(state, Colour());
}

void BM_LayerStackOpaqueNormal(benchmark::State& state)
{
    RunStack(state, Plain());
    if (state.thread_index() == 0) {
        int made = 0;
        for (void* layer : Plain().layers)
            made += TLayerFilterScratchCount(layer);
        if (made != 0)
            state.SkipWithError("a scratch vector was made at opacity 1 in mode 0");
    }
}

// The same arithmetic on a float array: ten modes at weight 0.7.
double Mode(double e, double s, int mode)
{
    switch (mode) {
    case 1: return e + s;
    case 2: return e - s;
    case 3: return fabs(e - s);
    case 4: return sqrt(fabs(e * s));
    case 5: return ((s + 1.0) / (e + 1.0) - 0.5) / 1.5;
    case 6: return e * s;
    case 7: return 1.0 - (1.0 - s) * (1.0 - e);
    case 8: return e < 0.5 ? e * s : 1.0 - 2.0 * (1.0 - s) * (1.0 - e);
    case 9: return s < 0.5 ? e * (2.0 * s + e * (1.0 - 2.0 * s)) : sqrt(e) * (2.0 * s - 1.0) + 2.0 * e * (1.0 - s);
    default: return s < 0.5 ? e * s : 1.0 - 2.0 * (1.0 - s) * (1.0 - e);
    }
}

void BM_PlainBlendLoop(benchmark::State& state)
{
    float value[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const int components = static_cast<int>(state.range(0));
    for (auto _ : state) {
        value[0] = value[1] = value[2] = 0.3f;
        for (int layer = 0; layer < kLayers; ++layer)
            for (int c = 0; c < components; ++c) {
                const double e = value[c];
                value[c] = static_cast<float>(e * 0.3 + 0.7 * Mode(e, 0.6, 1 + layer));
            }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_LayerStackScalar)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_LayerStackColour)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LayerStackOpaqueNormal)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_PlainBlendLoop)->Arg(1)->Arg(3)->Threads(1)->Threads(8)->UseRealTime();
