// Costs of the polygon types: triangulating convex and concave n-gons by
// ear clipping, and a vertex-buffer build of a million faces (with the
// number of heap allocations its generate pass makes).
#include <benchmark/benchmark.h>

#include <math.h>

#include <atomic>
#include <chrono>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/polyface.h>
#include <quillon/polyvbuf.h>

#include "bench_started.h"

namespace {

void Started()
{
    QuillonBenchStarted();
}

// An n-gon around the origin; concave ones alternate two radii (a star).
MeshPolygon* NGon(Mesh* mesh, int n, bool concave)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        const double radius = concave && (i % 2) ? 0.5 : 1.0;
        const double p[3] = {radius * cos(angle), radius * sin(angle), 0};
        v.push_back(MeshNewVertex(mesh, p));
    }
    MeshPolygon* polygon = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), n, v.data(), 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    return polygon;
}

// Each round moves nothing but reports positions changed, which makes the
// triangle list stale; the tessellation triangulates again.
void Triangulate(benchmark::State& state, bool concave)
{
    Started();
    Mesh* mesh = MeshCreate();
    const int n = static_cast<int>(state.range(0));
    MeshPolygon* polygon = NGon(mesh, n, concave);
    for (auto _ : state) {
        MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
        PolyTess tess = {};
        polygon->type->tessellate(polygon, mesh, &tess);
        benchmark::DoNotOptimize(tess.elements);
    }
    MeshDestroy(mesh);
    state.SetComplexityN(n);
}

void BM_TriangulateConvex(benchmark::State& state)
{
    Triangulate(state, false);
}
BENCHMARK(BM_TriangulateConvex)->RangeMultiplier(4)->Range(4, 1024)->Arg(1000)->Complexity();

void BM_TriangulateConcave(benchmark::State& state)
{
    Triangulate(state, true);
}
BENCHMARK(BM_TriangulateConcave)->RangeMultiplier(4)->Range(4, 1024)->Arg(1000)->Complexity();

std::atomic<int64_t> s_allocations{0};

#if GLISTEN_FAULT_INJECTION
int CountAllocation(size_t)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
#endif

// side x side quads: triangles, positions and vertex normals of every face.
void BM_VertexBufferBuild(benchmark::State& state)
{
    Started();
    const int side = static_cast<int>(state.range(0));
    Mesh* mesh = MeshCreate();
    std::vector<MeshVertex*> v;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            const double p[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
            v.push_back(MeshNewVertex(mesh, p));
        }
    PolyType* face = PolyTypeCodeLookup(POLY_FACE);
    std::vector<MeshPolygon*> polygons;
    const int row = side + 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            MeshVertex* quad[4] = {v[y * row + x], v[y * row + x + 1], v[(y + 1) * row + x + 1],
                                   v[(y + 1) * row + x]};
            polygons.push_back(MeshNewPolygon(mesh, face, 4, quad, 0));
        }
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    int64_t generateAllocations = 0;
    double generateMs = 0;
    for (auto _ : state) {
        PolyVBDesc d[3] = {};
        d[0].kind = POLYVB_TRIANGLES;
        d[1].kind = POLYVB_POSITIONS;
        d[2].kind = POLYVB_NORMALS;
        PolyVBuf* buffer = PolyVBufCreate(mesh, d, 3);
        PolyVBufResetCount(buffer);
        for (MeshPolygon* p : polygons)
            PolyVBufCountPoly(p, buffer);
        PolyVBufAllocate(buffer, 0);
        PolyVBufResetCount(buffer);
        s_allocations = 0;
#if GLISTEN_FAULT_INJECTION
        StdAllocFailHook previous = StdSetAllocFailHook(CountAllocation);
#endif
        const auto start = std::chrono::steady_clock::now();
        for (MeshPolygon* p : polygons)
            PolyVBufGenPoly(p, buffer);
        generateMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
#if GLISTEN_FAULT_INJECTION
        StdSetAllocFailHook(previous);
#endif
        generateAllocations = s_allocations.load();
        PolyVBufFree(buffer);
        PolyVBufDestroy(buffer);
    }
    MeshDestroy(mesh);
#if GLISTEN_FAULT_INJECTION
    // Allocations are counted through the heap's hook, which only the test
    // build has; elsewhere the counter is left out.
    state.counters["generate allocations"] = static_cast<double>(generateAllocations);
#else
    (void)generateAllocations;
#endif
    state.counters["generate ms"] = generateMs; // of the last build
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(polygons.size()));
}
BENCHMARK(BM_VertexBufferBuild)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
