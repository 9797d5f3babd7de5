// Costs of evaluating multiresolution surfaces: table evaluation of a
// 1k-quad cage into vertex buffers (positions, normals, triangles) at
// levels 3, 5 and 8 on 1 and 8 threads, each thread a build of its share of
// the polygons (points per second); and the refined grid of a regular quad
// after k steps against the reference of evaluating the patch at every grid
// point (CubicPatchEval0F).
//
// The cage has no multiresolution grids (regular regions stay patches, the
// drawing path of most meshes; full grids at level 8 would need some 67
// million nodes); FullGrid measures full grids at levels 3 and 5.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include <sollum/curvepatch.h>

#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/psub.h>
#include <quillon/pvmath.h>

#include "../src/psub_internal.h"
#include "bench_started.h"

namespace {

constexpr int kSide = 32; // 1 024 quads

Mesh* BumpyCage(int level, int multi, std::vector<MeshPolygon*>& polygons)
{
    QuillonBenchStarted();
    PVMathStartup();
    Mesh* mesh = MeshCreate();
    PolyType* psub = PolyTypeCodeLookup(POLY_PSUBDIV);
    PolyTypeLevels* l = PolyTypeGetLevels(mesh);
    l->subdivLevel[0] = level;
    l->currentLevel = level;
    l->multiReso = multi;
    std::vector<MeshVertex*> v = QuillonBenchGrid(mesh, kSide, psub);
    for (size_t i = 0; i < v.size(); ++i) {
        double p[3];
        MeshVertexPos(mesh, v[i], p);
        p[2] = 0.1 * static_cast<double>((i * 7919) % 13) / 13.0;
        MeshVertexSet(mesh, v[i], p);
    }
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshMetaValidate(psub->meta, mesh);
    for (int i = 0; i < MeshNumPols(mesh); ++i)
        polygons.push_back(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
    return mesh;
}

// One buffer build: positions, normals and triangles of the table points.
struct Build
{
    PolyVBDesc d[3] = {};
    PolyVBuf* buffer = nullptr;
    Build(Mesh* mesh)
    {
        d[0].kind = POLYVB_POSITIONS;
        d[1].kind = POLYVB_NORMALS;
        d[2].kind = POLYVB_TRIANGLES;
        buffer = PolyVBufCreate(mesh, d, 3);
    }
    ~Build()
    {
        PolyVBufDestroy(buffer);
        for (PolyVBDesc& x : d)
            if (x.buffer)
                AVBDestroy(x.buffer);
    }
    // Counts and allocates the buffers for every count-th polygon from
    // first, once; then writes them again at every run.
    void Run(const std::vector<MeshPolygon*>& polygons, size_t first, size_t count)
    {
        if (!d[0].buffer) {
            PolyVBufResetCount(buffer);
            for (size_t i = first; i < polygons.size(); i += count)
                PolyVBufCountPoly(polygons[i], buffer);
            PolyVBufAllocate(buffer, 0);
        }
        PolyVBufResetCount(buffer);
        for (PolyVBDesc& x : d)
            AVBUpdateBegin(x.buffer, 0);
        for (size_t i = first; i < polygons.size(); i += count)
            PolyVBufGenPoly(polygons[i], buffer);
        for (PolyVBDesc& x : d)
            AVBUpdateEnd(x.buffer);
    }
};

void Evaluate(benchmark::State& state, int multi)
{
    const int level = static_cast<int>(state.range(0));
    const size_t threads = static_cast<size_t>(state.range(1));
    std::vector<MeshPolygon*> polygons;
    Mesh* mesh = BumpyCage(level, multi, polygons);
    const int c = 1 << (level - 1);
    const int64_t points = static_cast<int64_t>(polygons.size()) * (4 * (c + c * c) + 1);
    {
        // The builds are made on this thread (their making reads the
        // mesh's type list); each worker runs its own.
        std::vector<std::unique_ptr<Build>> builds;
        for (size_t t = 0; t < threads; ++t)
            builds.push_back(std::make_unique<Build>(mesh));
        std::vector<std::thread> first;
        for (size_t t = 0; t < threads; ++t)
            first.emplace_back([&, t] { builds[t]->Run(polygons, t, threads); });
        for (std::thread& t : first)
            t.join();
        for (auto _ : state) {
            if (threads == 1) {
                builds[0]->Run(polygons, 0, 1);
                continue;
            }
            std::vector<std::thread> pool;
            for (size_t t = 0; t < threads; ++t)
                pool.emplace_back([&, t] { builds[t]->Run(polygons, t, threads); });
            for (std::thread& t : pool)
                t.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * points);
    MeshDestroy(mesh);
    PVMathShutdown();
}

void TableEval(benchmark::State& state)
{
    Evaluate(state, 0);
}
BENCHMARK(TableEval)
    ->Args({3, 1})
    ->Args({3, 8})
    ->Args({5, 1})
    ->Args({5, 8})
    ->Args({8, 1})
    ->Args({8, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void TableEvalFullGrid(benchmark::State& state)
{
    Evaluate(state, 1);
}
BENCHMARK(TableEvalFullGrid)->Args({3, 1})->Args({3, 8})->Args({5, 1})->Args({5, 8})->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's own scaling: the same number of points of a level-5 cage
// as patch evaluations, split over the threads without sharing anything.
void EvalReference(benchmark::State& state)
{
    const size_t threads = static_cast<size_t>(state.range(0));
    const int64_t points = 1024 * (4 * (16 + 256) + 1);
    float patch[48];
    for (int i = 0; i < 48; ++i)
        patch[i] = static_cast<float>((i * 7) % 11);
    auto share = [&](size_t t) {
        float out[3], sum = 0.0f;
        for (int64_t i = static_cast<int64_t>(t); i < points; i += static_cast<int64_t>(threads)) {
            CubicPatchEval0F(CUBIC_BASIS_BSPLINE, reinterpret_cast<const FVector*>(patch),
                             static_cast<double>(i % 97) / 97.0, static_cast<double>(i % 89) / 89.0, out);
            sum += out[0];
        }
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back(share, t);
        for (std::thread& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(EvalReference)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A regular quad of its own, with two nets so that every call refines.
struct LoneQuad
{
    float patch[2][48];
    PSQuad quad[2] = {};
    PSUBMeta meta = {};
    PSNet net = {};
    explicit LoneQuad(int steps)
    {
        for (int s = 0; s < 2; ++s) {
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    float* p = patch[s] + 3 * (4 * j + k);
                    p[0] = static_cast<float>(k);
                    p[1] = static_cast<float>(j);
                    p[2] = 0.1f * static_cast<float>((j * 5 + k * 3 + s) % 7);
                }
            quad[s].flags = static_cast<uint16_t>(1 | PSQ_PATCH);
            quad[s].patch = patch[s];
        }
        meta.curLevel = 1 + steps;
        net.meta = &meta;
    }
};

void PatchGrid(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    LoneQuad q(k);
    int which = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PSQuadPatchGrid(&q.net, &q.quad[which], 1));
        which ^= 1;
    }
    const int64_t side = (1 << k) + 1;
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(PatchGrid)->DenseRange(1, 7);

void PatchEvalEveryPoint(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    LoneQuad q(k);
    const int c = 1 << k;
    std::vector<float> out(3 * static_cast<size_t>(c + 1) * static_cast<size_t>(c + 1));
    int which = 0;
    for (auto _ : state) {
        const auto* patch = reinterpret_cast<const FVector*>(q.patch[which]);
        float* at = out.data();
        for (int b = 0; b <= c; ++b)
            for (int a = 0; a <= c; ++a, at += 3)
                CubicPatchEval0F(CUBIC_BASIS_BSPLINE, patch, static_cast<double>(a) / c, static_cast<double>(b) / c,
                                 at);
        benchmark::DoNotOptimize(out.data());
        which ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * (c + 1) * (c + 1));
}
BENCHMARK(PatchEvalEveryPoint)->DenseRange(1, 7);

} // namespace
