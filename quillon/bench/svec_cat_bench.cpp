// Cost of blending the material parameters of a sample: the sample.parms
// blend of two typed sample vectors (GVBlendTypeFast through the packet's
// handler) and the handler alone, against a hand-written lerp of the same
// fields of two plain structs; also one blend-mode value against a lerp.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>
#include <ztsample.h>

#include "../src/svec_internal.h"

namespace {

struct Started
{
    Started()
    {
        CkptInitialize();
        SVecStartup();
        type = VTypeAllocate(ZT_SAMPLE_CATEGORY);
        VTypeAddPacket(type, ZT_PACKET_PARMS, 3);
        index = VPacketOffset(ZT_SAMPLE_CATEGORY, ZT_PACKET_PARMS);
        handlers = static_cast<VPacket*>(XObjectPtr(VPacketInterface(ZT_SAMPLE_CATEGORY, index)))->handlers;
    }
    ~Started()
    {
        XObjectRelease(type);
        SVecShutdown();
    }
    void* type;
    int index;
    const VPacketHandlers* handlers;
};

Started& System()
{
    static Started s;
    return s;
}

void Fill(ZtSampleParms* p, float base)
{
    float* f = p->diffColor;
    for (int i = 0; i < 49; ++i)
        f[i] = base + 0.01f * static_cast<float>(i);
    p->rough = base;
    p->reflRays = 2;
    p->uvSlot = -1;
}

// What a renderer with a fixed shading record would write by hand: the same
// fields, lerped, and the exponents from the blended roughness.
void HandLerp(ZtSampleParms* o, const ZtSampleParms* a, const ZtSampleParms* b, float t)
{
    for (int i = 0; i < 3; ++i) {
        o->diffColor[i] = a->diffColor[i] + (b->diffColor[i] - a->diffColor[i]) * t;
        o->specColor[i] = a->specColor[i] + (b->specColor[i] - a->specColor[i]) * t;
        o->reflColor[i] = a->reflColor[i] + (b->reflColor[i] - a->reflColor[i]) * t;
        o->tranColor[i] = a->tranColor[i] + (b->tranColor[i] - a->tranColor[i]) * t;
        o->subsColor[i] = a->subsColor[i] + (b->subsColor[i] - a->subsColor[i]) * t;
        o->lumiColor[i] = a->lumiColor[i] + (b->lumiColor[i] - a->lumiColor[i]) * t;
        o->exitColor[i] = a->exitColor[i] + (b->exitColor[i] - a->exitColor[i]) * t;
        o->anisoDir[i] = a->anisoDir[i] + (b->anisoDir[i] - a->anisoDir[i]) * t;
    }
    const float* fa = &a->diffAmount;
    const float* fb = &b->diffAmount;
    float* fo = &o->diffAmount;
    for (int i = 0; i < 15; ++i)
        fo[i] = fa[i] + (fb[i] - fa[i]) * t;
    for (int i = 17; i < 25; ++i)
        fo[i] = fa[i] + (fb[i] - fa[i]) * t;
    o->reflRays = static_cast<int>(a->reflRays + (b->reflRays - a->reflRays) * t);
    o->tranRays = static_cast<int>(a->tranRays + (b->tranRays - a->tranRays) * t);
    o->subsSmps = static_cast<int>(a->subsSmps + (b->subsSmps - a->subsSmps) * t);
    float e = powf(2.0f, 10.0f * (1.0f - sqrtf(o->rough)) + 4.0f);
    o->specExpU = e * powf(2.0f, 5.0f * o->aniso);
    o->specExpV = e * powf(2.0f, -5.0f * o->aniso);
    o->matFlags = t >= 0.5f ? (a->matFlags & ~0xF0003) | b->matFlags : a->matFlags;
    o->clearBump = t >= 0.5f ? b->clearBump : a->clearBump;
}

void BM_ParmsBlendVectors(benchmark::State& state)
{
    Started& s = System();
    GenVector* out = GVCreate(ZT_SAMPLE_CATEGORY, s.type, 0);
    GenVector* a = GVCreate(ZT_SAMPLE_CATEGORY, s.type, 0);
    GenVector* b = GVCreate(ZT_SAMPLE_CATEGORY, s.type, 0);
    Fill(SVParmsPacket(a), 0.2f);
    Fill(SVParmsPacket(b), 0.6f);
    float t = 0.3f;
    for (auto _ : state) {
        GVBlendTypeFast(out, a, b, t, 0, s.type);
        benchmark::DoNotOptimize(SVParmsPacket(out)->specExpU);
    }
    GVDestroy(out);
    GVDestroy(a);
    GVDestroy(b);
}
BENCHMARK(BM_ParmsBlendVectors);

void BM_ParmsBlendHandler(benchmark::State& state)
{
    Started& s = System();
    ZtSampleParms a, b, out;
    Fill(&a, 0.2f);
    Fill(&b, 0.6f);
    memset(&out, 0, sizeof(out));
    float t = 0.3f;
    for (auto _ : state) {
        s.handlers->blend(&out, &a, &b, t, 0);
        benchmark::DoNotOptimize(out.specExpU);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParmsBlendHandler);

void BM_ParmsHandLerp(benchmark::State& state)
{
    ZtSampleParms a, b, out;
    Fill(&a, 0.2f);
    Fill(&b, 0.6f);
    memset(&out, 0, sizeof(out));
    float t = 0.3f;
    for (auto _ : state) {
        HandLerp(&out, &a, &b, t);
        benchmark::DoNotOptimize(out.specExpU);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParmsHandLerp);

// One value through a blend mode: overlay (8) against the lerp of mode 0.
void BM_ScalarBlend(benchmark::State& state)
{
    float c = 0.3f, v = 0.7f;
    int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScalarBlendValue(c, v, 0.4f, mode));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScalarBlend)->Arg(8)->Arg(0);

} // namespace
