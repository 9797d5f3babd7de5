// Costs of the mesh model: building a large mesh in one batch and freeing
// half of it, threaded against plain enumeration, a vertex map lookup
// (directly and through a chain of three instances) against a
// std::unordered_map on the same key pair, making an instance of a large
// mesh, and interning material tags.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>

#include <quillon/mesh.h>
#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>

#include "bench_started.h"

namespace {

void Started()
{
    QuillonBenchStarted();
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

std::vector<MeshVertex*> BuildGrid(Mesh* mesh, int side)
{
    return QuillonBenchGrid(mesh, side);
}

// One million vertices and quads made in one batch, half of each freed in
// it, and the batch closed (which removes them).
void BM_BuildHalfFreeAndClose(benchmark::State& state)
{
    Started();
    const int side = static_cast<int>(state.range(0));
    double bytesPerElement = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        Mesh* mesh = MeshCreate();
        MeshBatchBegin(mesh);
        std::vector<MeshVertex*> v = BuildGrid(mesh, side);
        const int polygons = MeshNumPols(mesh);
        const size_t elements = v.size() + static_cast<size_t>(polygons);
        bytesPerElement = static_cast<double>(HeapInUse() - before) / static_cast<double>(elements);
        // Indexes count live polygons only while dead ones wait: take them first.
        std::vector<MeshPolygon*> p;
        p.reserve(static_cast<size_t>(polygons));
        for (int i = 0; i < polygons; ++i)
            p.push_back(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
        for (size_t i = 0; i < p.size(); i += 2)
            MeshFreePolygon(mesh, p[i]);
        for (size_t i = 0; i < v.size(); i += 2)
            MeshFreeVertex(mesh, v[i]);
        MeshBatchEnd(mesh);
        state.PauseTiming();
        MeshDestroy(mesh);
        state.ResumeTiming();
    }
    state.counters["bytes/element"] = bytesPerElement;
}
BENCHMARK(BM_BuildHalfFreeAndClose)->Arg(1000)->Unit(benchmark::kMillisecond);

struct Grid
{
    Mesh* mesh;
    explicit Grid(int side)
    {
        Started();
        mesh = MeshCreate();
        BuildGrid(mesh, side);
    }
    ~Grid() { MeshDestroy(mesh); }
};

// Reads the polygon's positions, as a bounds or normal pass would.
float SumPositions(Mesh* mesh, MeshPolygon* polygon)
{
    float sum = 0;
    for (int i = 0; i < polygon->vertexCount; ++i)
        sum += MeshVertexPosV(mesh, polygon->vertexList[i])[0];
    return sum;
}

int PlainVisit(MeshPolygon* polygon, void* mesh, void* sum)
{
    *static_cast<float*>(sum) += SumPositions(static_cast<Mesh*>(mesh), polygon);
    return 0;
}

void* ThreadedVisit(MeshPolygon* polygon, void* mesh, void*)
{
    benchmark::DoNotOptimize(SumPositions(static_cast<Mesh*>(mesh), polygon));
    return nullptr;
}

void BM_EnumeratePlain(benchmark::State& state)
{
    Grid grid(1000);
    for (auto _ : state) {
        float sum = 0;
        MeshEnumeratePols(grid.mesh, 0, nullptr, PlainVisit, grid.mesh, &sum, nullptr);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EnumeratePlain)->Unit(benchmark::kMillisecond);

void BM_EnumerateThreaded(benchmark::State& state)
{
    Grid grid(1000);
    for (auto _ : state)
        MeshEnumPolsThreaded(grid.mesh, 0, nullptr, ThreadedVisit, nullptr, grid.mesh, nullptr, nullptr);
}
BENCHMARK(BM_EnumerateThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

using MapKeys = std::vector<std::pair<MeshVertex*, MeshPolygon*>>;

// A texture map of the grid with a per-polygon value at each polygon's first
// corner; answers the keys.
MapKeys SetCornerValues(Grid& grid, VMap* uv)
{
    MapKeys keys;
    for (int i = 0; i < MeshNumPols(grid.mesh); ++i) {
        MeshPolygon* p = MeshPolByIndex(grid.mesh, static_cast<uint32_t>(i));
        const float value[2] = {static_cast<float>(i), 0};
        VMapPSet(uv, p->vertexList[0], p, value);
        keys.emplace_back(p->vertexList[0], p);
    }
    return keys;
}

// Per-polygon values of a texture map, looked up by (vertex, polygon).
void BM_MapLookup(benchmark::State& state)
{
    Grid grid(300);
    VMap* uv = VMapCreate(grid.mesh, VMAP_TEXTURE);
    const MapKeys keys = SetCornerValues(grid, uv);
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(VMapPGet(uv, k.first, k.second));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_MapLookup);

// The same lookups in the counterpart of an instance of an instance of an
// instance: three misses before the root's map answers.
void BM_MapLookupThroughInstances(benchmark::State& state)
{
    Grid grid(300);
    VMap* uv = VMapCreate(grid.mesh, VMAP_TEXTURE);
    const MapKeys keys = SetCornerValues(grid, uv);
    Mesh* instance = grid.mesh;
    VMap* map = uv;
    for (int depth = 0; depth < 3; ++depth) {
        instance = MeshInstCreate(instance, 0);
        map = VMapFindInst(instance, map, 1);
    }
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(VMapPGet(map, k.first, k.second));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_MapLookupThroughInstances);

// An instance of a million quads, made and destroyed: nothing is copied.
void BM_InstanceOfALargeMesh(benchmark::State& state)
{
    Grid grid(1000);
    for (auto _ : state)
        MeshDestroy(MeshInstCreate(grid.mesh, 1));
}
BENCHMARK(BM_InstanceOfALargeMesh)->Unit(benchmark::kMicrosecond);

struct PairHash
{
    size_t operator()(const std::pair<const void*, const void*>& k) const
    {
        return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
};

void BM_UnorderedMapLookup(benchmark::State& state)
{
    Grid grid(300);
    std::unordered_map<std::pair<const void*, const void*>, std::array<float, 2>, PairHash> map;
    std::vector<std::pair<const void*, const void*>> keys;
    for (int i = 0; i < MeshNumPols(grid.mesh); ++i) {
        MeshPolygon* p = MeshPolByIndex(grid.mesh, static_cast<uint32_t>(i));
        keys.emplace_back(p->vertexList[0], p);
        map[keys.back()] = {static_cast<float>(i), 0};
    }
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(map.find(k));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_UnorderedMapLookup);

// One million polygons tagged with 100 materials: 100 shared records.
void BM_InternMaterials(benchmark::State& state)
{
    Started();
    Mesh* mesh = MeshCreate();
    MeshSetDefaultTag(mesh, MESH_TAG_MATERIAL, nullptr);
    MeshSetDefaultTag(mesh, MESH_TAG_PART, nullptr);
    const double p[3] = {0, 0, 0};
    MeshVertex* v[3] = {MeshNewVertex(mesh, p), MeshNewVertex(mesh, p), MeshNewVertex(mesh, p)};
    PolyType* face = PolyTypeCodeLookup(POLY_FACE);
    std::vector<MeshPolygon*> polygons;
    for (int i = 0; i < 1000000; ++i)
        polygons.push_back(MeshNewPolygon(mesh, face, 3, v, 0));
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("Material " + std::to_string(i));
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i)
            PTagSet(polygons[i], MESH_TAG_MATERIAL, names[i % names.size()].c_str());
        state.PauseTiming();
        for (MeshPolygon* polygon : polygons)
            PTagDelete(polygon);
        state.ResumeTiming();
    }
    MeshDestroy(mesh);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(polygons.size()));
}
BENCHMARK(BM_InternMaterials)->Unit(benchmark::kMillisecond);

} // namespace
