// The edge table: a full build (MeshEdgesAllocate) of one million quads
// against collecting the same vertex pairs in a std::unordered_set, and
// MeshGetEdge look-ups of existing edges against look-ups in that set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sollum/math.h>

#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>

#include "bench_started.h"

namespace {

constexpr int kSide = 1000; // 1000 x 1000 quads

using Pair = std::pair<MeshVertex*, MeshVertex*>;

struct PairHash
{
    size_t operator()(const Pair& p) const noexcept
    {
        return std::hash<const void*>()(p.first) * 31u + std::hash<const void*>()(p.second);
    }
};
using PairSet = std::unordered_set<Pair, PairHash>;

Pair Ordered(MeshVertex* a, MeshVertex* b)
{
    return a < b ? Pair{a, b} : Pair{b, a};
}

// The grid, with its interconnect made, and every polygon side once per
// polygon (shared sides twice), shuffled.
struct Quads
{
    Mesh* mesh = nullptr;
    std::vector<Pair> sides;
    Quads()
    {
        QuillonBenchStarted();
        VMathStartup();
        mesh = MeshCreate();
        MeshBatchBegin(mesh);
        const std::vector<MeshVertex*> v = QuillonBenchGrid(mesh, kSide);
        MeshBatchEnd(mesh);
        MeshICValidate(mesh);
        const int row = kSide + 1;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                MeshVertex* q[4] = {v[y * row + x], v[y * row + x + 1], v[(y + 1) * row + x + 1],
                                    v[(y + 1) * row + x]};
                for (int k = 0; k < 4; ++k)
                    sides.push_back({q[k], q[(k + 1) % 4]});
            }
        std::shuffle(sides.begin(), sides.end(), std::mt19937(7));
    }
    ~Quads()
    {
        MeshDestroy(mesh);
        VMathShutdown();
    }
};

void BM_MeshEdgesAllocate(benchmark::State& state)
{
    Quads quads;
    for (auto _ : state) {
        state.PauseTiming();
        MeshEdgesFree(MeshEdgesValidate(quads.mesh)); // the next full build makes every record
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeshEdgesAllocate(quads.mesh));
    }
    state.counters["edges"] = static_cast<double>(MeshNumEdges(quads.mesh, MeshEdgesValidate(quads.mesh)));
}
BENCHMARK(BM_MeshEdgesAllocate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnorderedSetBuild(benchmark::State& state)
{
    Quads quads;
    size_t count = 0;
    for (auto _ : state) {
        PairSet set;
        for (const Pair& side : quads.sides)
            set.insert(Ordered(side.first, side.second));
        count = set.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["edges"] = static_cast<double>(count);
}
BENCHMARK(BM_UnorderedSetBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeshGetEdge(benchmark::State& state)
{
    Quads quads;
    MeshEdgeTable* table = MeshEdgesAllocate(quads.mesh);
    size_t i = 0;
    for (auto _ : state) {
        const Pair& side = quads.sides[i];
        benchmark::DoNotOptimize(MeshGetEdge(quads.mesh, table, side.first, side.second));
        i = i + 1 == quads.sides.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshGetEdge);

void BM_UnorderedSetLookup(benchmark::State& state)
{
    Quads quads;
    PairSet set;
    for (const Pair& side : quads.sides)
        set.insert(Ordered(side.first, side.second));
    size_t i = 0;
    for (auto _ : state) {
        const Pair& side = quads.sides[i];
        benchmark::DoNotOptimize(set.find(Ordered(side.first, side.second)));
        i = i + 1 == quads.sides.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedSetLookup);

} // namespace
