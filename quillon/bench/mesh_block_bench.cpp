// Costs of the mesh block format and of mesh stacks: writing and reading a
// mesh of one million quads in the binary and XML forms (bytes per second),
// and a five-level mesh stack evaluated from its cache, cold, and from two
// threads (which serialise on the cache lock).
#include <benchmark/benchmark.h>

#include <string>

#include <sollum/block.h>
#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/stream.h>

#include <quillon/mesh.h>
#include <quillon/meshblock.h>
#include <quillon/meshstack.h>
#include <quillon/meshtag.h>
#include <quillon/poly.h>

#include "bench_started.h"

namespace {

const BlockDesc kMeshDesc[] = {{ZT_ID4('M', 'E', 'S', 'H'), "mesh"}, {0, nullptr}};

// A strip of n quads with a material on every tenth.
Mesh* Strip(int n)
{
    Mesh* mesh = MeshCreate();
    PolyType* face = PolyTypeCodeLookup(POLY_FACE);
    MeshBatchBegin(mesh);
    MeshVertex* previous[2] = {};
    for (int i = 0; i <= n; ++i) {
        const double a[3] = {static_cast<double>(i), 0, 0}, b[3] = {static_cast<double>(i), 1, 0};
        MeshVertex* now[2] = {MeshNewVertex(mesh, a), MeshNewVertex(mesh, b)};
        if (i > 0) {
            MeshVertex* quad[4] = {previous[0], now[0], now[1], previous[1]};
            MeshPolygon* p = MeshNewPolygon(mesh, face, 4, quad, 0);
            if (i % 10 == 0)
                PTagSet(p, MESH_TAG_MATERIAL, "Tenth");
        }
        previous[0] = now[0];
        previous[1] = now[1];
    }
    MeshBatchEnd(mesh);
    return mesh;
}

Mesh* Million()
{
    QuillonBenchStarted();
    StreamStartup();
    static Mesh* mesh = Strip(1000000);
    return mesh;
}

std::string Write(Mesh* mesh, int mode)
{
    WriteStream* s = MemStrmWriteCreate();
    IZtBlockWrite* w = BlkWriteCreate(s, mode);
    BlkWriteBlock(w, kMeshDesc, 0);
    MeshWrite(mesh, w);
    BlkWriteEnd(w);
    BlkWriteDestroy(w);
    const int64_t length = s->length;
    auto* data = static_cast<char*>(MemStrmWritePurge(s, nullptr));
    std::string out(data, static_cast<size_t>(length));
    MemStrmFreeBlock(data);
    StrmWriteDestroy(s);
    return out;
}

void BM_Write(benchmark::State& state)
{
    Mesh* mesh = Million();
    const int mode = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state)
        bytes += Write(mesh, mode).size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Write)->Arg(BLK_MODE_BINARY)->Arg(BLK_MODE_XML_DECL)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const std::string data = Write(Million(), mode);
    for (auto _ : state) {
        ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
        IZtBlockRead* r = BlkReadCreate(s, mode);
        Mesh* mesh = MeshCreate();
        if (BlkFindBlock(r, kMeshDesc, 0))
            MeshRead(mesh, r);
        state.PauseTiming();
        MeshDestroy(mesh);
        BlkReadDestroy(r);
        StrmReadDestroy(s);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(data.size()) * state.iterations());
}
BENCHMARK(BM_Read)->Arg(BLK_MODE_BINARY)->Arg(BLK_MODE_XML_DECL)->Unit(benchmark::kMillisecond);

// Four deformers over an applied strip of 10,000 quads, each moving one
// vertex.
void Lift(void* data, Mesh* mesh, void*)
{
    MeshVertex* v = MeshVrtByIndex(mesh, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    double p[3];
    MeshVertexPos(mesh, v, p);
    p[2] += 1.0;
    MeshVertexSet(mesh, v, p);
}

int Same(void* a, void* b)
{
    return a == b;
}

const MeshFilterOps kLift = {nullptr, nullptr, Same, nullptr, nullptr, Lift, nullptr, nullptr};

EvalStack* FiveLevels()
{
    QuillonBenchStarted();
    static Mesh* base = Strip(10000);
    static EvalStack* stack = [] {
        EvalStack* s = MeshStackCreate();
        MeshStackApplyMesh(s, base, MESHAPPLY_BASE);
        for (uintptr_t i = 0; i < 4; ++i)
            MeshStackAddFilter(s, &kLift, reinterpret_cast<void*>(i * 100), 1);
        return s;
    }();
    return stack;
}

void BM_StackCached(benchmark::State& state)
{
    EvalStack* stack = FiveLevels();
    MeshStackEvaluate(stack);
    for (auto _ : state)
        benchmark::DoNotOptimize(MeshStackEvaluate(stack));
}
BENCHMARK(BM_StackCached)->Threads(1)->Threads(2)->UseRealTime();

void BM_StackCold(benchmark::State& state)
{
    EvalStack* stack = FiveLevels();
    for (auto _ : state) {
        state.PauseTiming();
        CachePurge(CacheLookup("meshStack"), nullptr, nullptr, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeshStackEvaluate(stack));
    }
}
BENCHMARK(BM_StackCold)->Unit(benchmark::kMicrosecond);

} // namespace
