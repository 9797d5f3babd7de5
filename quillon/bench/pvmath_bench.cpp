// Costs of the metadata cache and its kinds: a request for valid data from
// 1 and 8 threads against a plain pointer read; the interconnect of one
// million quads against a compressed-sparse-row adjacency build; sorting the
// octree of one million triangles, and rays through it against a loop over
// every triangle; an incremental refresh of 1% of the vertices against a
// full rebuild.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <random>
#include <vector>

#include <sollum/geombox.h>
#include <sollum/geomdist.h>

#include <quillon/mesh.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>

#include "bench_started.h"

namespace {

// A grid of side x side quads, made in one batch.
Mesh* Grid(int side)
{
    QuillonBenchStarted();
    Mesh* mesh = MeshCreate();
    MeshBatchBegin(mesh);
    QuillonBenchGrid(mesh, side);
    MeshBatchEnd(mesh);
    return mesh;
}

// n random small triangles in a 100-unit cube.
Mesh* Triangles(int n)
{
    QuillonBenchStarted();
    Mesh* mesh = MeshCreate();
    PolyType* face = PolyTypeCodeLookup(POLY_FACE);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0.0, 100.0), size(0.05, 0.5);
    MeshBatchBegin(mesh);
    for (int i = 0; i < n; ++i) {
        const double c[3] = {where(random), where(random), where(random)}, s = size(random);
        const double a[3] = {c[0] - s, c[1], c[2]}, b[3] = {c[0] + s, c[1] + s, c[2]},
                     d[3] = {c[0], c[1], c[2] + s};
        MeshVertex* t[3] = {MeshNewVertex(mesh, a), MeshNewVertex(mesh, b), MeshNewVertex(mesh, d)};
        MeshNewPolygon(mesh, face, 3, t, 0);
    }
    MeshBatchEnd(mesh);
    return mesh;
}

// --- Requests on valid data ----------------------------------------------------------

Mesh* s_shared;

void BM_MetaValidateValid(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        s_shared = Grid(4);
        MeshPPValidate(s_shared);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MeshPPValidate(s_shared));
    if (state.thread_index() == 0)
        MeshDestroy(s_shared);
}
BENCHMARK(BM_MetaValidateValid)->Threads(1)->Threads(8);

void BM_PlainPointerRead(benchmark::State& state)
{
    static std::atomic<void*> pointer{&pointer};
    for (auto _ : state)
        benchmark::DoNotOptimize(pointer.load(std::memory_order_acquire));
}
BENCHMARK(BM_PlainPointerRead)->Threads(1)->Threads(8);

// --- The interconnect -----------------------------------------------------------------

void BM_InterconnectBuild(benchmark::State& state)
{
    Mesh* mesh = Grid(1000);
    MeshICValidate(mesh); // the first build also makes every vertex's record
    for (auto _ : state) {
        MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
        benchmark::DoNotOptimize(MeshICValidate(mesh));
    }
    MeshDestroy(mesh);
}
BENCHMARK(BM_InterconnectBuild)->Unit(benchmark::kMillisecond);

void BM_CompressedRowAdjacency(benchmark::State& state)
{
    const int side = 1000, row = side + 1, vertices = row * row;
    std::vector<int> quads;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            quads.insert(quads.end(),
                         {y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x});
    for (auto _ : state) {
        std::vector<int> start(vertices + 1, 0), polygons(quads.size());
        for (int v : quads)
            ++start[v + 1];
        for (int v = 0; v < vertices; ++v)
            start[v + 1] += start[v];
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < quads.size(); ++i)
            polygons[fill[quads[i]]++] = static_cast<int>(i / 4);
        benchmark::DoNotOptimize(polygons.data());
    }
}
BENCHMARK(BM_CompressedRowAdjacency)->Unit(benchmark::kMillisecond);

// --- The octree ---------------------------------------------------------------------------

void BM_OctreeSort(benchmark::State& state)
{
    Mesh* mesh = Triangles(1000000);
    for (auto _ : state) {
        MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL); // flattens the cells
        benchmark::DoNotOptimize(MeshOTValidateSubdivision(mesh, 0x2));
    }
    MeshDestroy(mesh);
}
BENCHMARK(BM_OctreeSort)->Unit(benchmark::kMillisecond);

struct Rays
{
    std::vector<std::array<double, 6>> rays;
    Rays()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> where(0.0, 100.0), turn(-1.0, 1.0);
        for (int i = 0; i < 1024; ++i)
            rays.push_back({where(random), where(random), -1.0, turn(random) * 0.1, turn(random) * 0.1, 1.0});
    }
};

void BM_OctreeRays(benchmark::State& state)
{
    Mesh* mesh = Triangles(1000000);
    MeshOT* ot = MeshOTValidateSubdivision(mesh, 0x2);
    Rays r;
    double first = 0; // the polygon types' own data is made by the first ray
    MeshOTPolygonIntersect(ot, r.rays[0].data(), r.rays[0].data() + 3, nullptr, &first);
    size_t i = 0;
    for (auto _ : state) {
        const auto& ray = r.rays[i++ % r.rays.size()];
        double distance = 0;
        benchmark::DoNotOptimize(MeshOTPolygonIntersect(ot, ray.data(), ray.data() + 3, nullptr, &distance));
    }
    state.SetItemsProcessed(state.iterations());
    MeshDestroy(mesh);
}
BENCHMARK(BM_OctreeRays);

void BM_BruteForceRays(benchmark::State& state)
{
    Mesh* mesh = Triangles(1000000);
    std::vector<double> corners;
    const int n = MeshNumPols(mesh);
    for (int p = 0; p < n; ++p) {
        MeshPolygon* polygon = MeshPolByIndex(mesh, static_cast<uint32_t>(p));
        for (int k = 0; k < 3; ++k) {
            double v[3];
            MeshVertexPos(mesh, polygon->vertexList[k], v);
            corners.insert(corners.end(), v, v + 3);
        }
    }
    Rays r;
    size_t i = 0;
    for (auto _ : state) {
        const auto& ray = r.rays[i++ % r.rays.size()];
        double best = -1;
        for (size_t t = 0; t < corners.size(); t += 9) {
            double d = 0, u = 0, v = 0;
            if (IntersectTriangle(ray.data(), ray.data() + 3, &corners[t], &corners[t + 3], &corners[t + 6],
                                  0, &d, &u, &v)
                && d > 0 && (best < 0 || d < best))
                best = d;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
    MeshDestroy(mesh);
}
BENCHMARK(BM_BruteForceRays)->Unit(benchmark::kMillisecond);

// --- Refreshes -----------------------------------------------------------------------------

void Refresh(benchmark::State& state, bool incremental)
{
    Mesh* mesh = Grid(1000);
    MeshGNValidate(mesh);
    const int vertices = MeshNumVrts(mesh);
    for (int v = 0; v < vertices; v += 100)
        MeshMarkVertex(MeshVrtByIndex(mesh, static_cast<uint32_t>(v)), MESH_MARK_DELTA);
    for (auto _ : state) {
        MeshChangeEvent(mesh, incremental ? MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA : MESH_CHANGE_VIRTUAL);
        benchmark::DoNotOptimize(MeshGNValidate(mesh));
    }
    MeshDestroy(mesh);
}

void BM_RefreshOnePercent(benchmark::State& state)
{
    Refresh(state, true);
}
BENCHMARK(BM_RefreshOnePercent)->Unit(benchmark::kMillisecond);

void BM_RebuildAll(benchmark::State& state)
{
    Refresh(state, false);
}
BENCHMARK(BM_RebuildAll)->Unit(benchmark::kMillisecond);

} // namespace
