// Costs of the display buffers and the picking queries: the full build of a
// one-million-polygon bin against writing the same vertex and index data
// into one pre-sized vector; a refresh after moving 1% of the points
// against a full build; rays and nearest-polygon queries, main-thread and
// Thread forms, against a loop over every triangle.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <sollum/geomdist.h>

#include <quillon/mesh.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathquery.h>
#include <quillon/pvmathvb.h>

#include "bench_started.h"

namespace {

struct DisplayGrid
{
    Mesh* mesh = nullptr;
    std::vector<MeshVertex*> vertices;
    int side = 0;
};

// One grid per size, built once with its display buffers.
DisplayGrid& GridOf(int side)
{
    static DisplayGrid grids[2];
    DisplayGrid& g = grids[side >= 1000 ? 1 : 0];
    if (!g.mesh) {
        QuillonBenchStarted();
        PVMathStartup();
        g.side = side;
        g.mesh = MeshCreate();
        MeshBatchBegin(g.mesh);
        g.vertices = QuillonBenchGrid(g.mesh, side);
        MeshBatchEnd(g.mesh);
        MeshVBValidate(g.mesh);
    }
    return g;
}

void BM_DisplayFullBuild(benchmark::State& state)
{
    DisplayGrid& g = GridOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MeshVBFreeAVBs(g.mesh);
        benchmark::DoNotOptimize(MeshVBValidate(g.mesh));
    }
    state.SetItemsProcessed(state.iterations() * g.side * g.side);
}
BENCHMARK(BM_DisplayFullBuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same positions, normals, triangles and lines written into one vector.
void BM_DisplayVectorBaseline(benchmark::State& state)
{
    DisplayGrid& g = GridOf(static_cast<int>(state.range(0)));
    const size_t quads = static_cast<size_t>(g.side) * g.side;
    std::vector<float> out(quads * (4 * 3 * 2 + 6 + 8));
    for (auto _ : state) {
        float* p = out.data();
        for (int y = 0; y < g.side; ++y)
            for (int x = 0; x < g.side; ++x) {
                const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& c : corners) {
                    *p++ = static_cast<float>(x) + c[0];
                    *p++ = static_cast<float>(y) + c[1];
                    *p++ = 0.0f;
                    *p++ = 0.0f;
                    *p++ = 0.0f;
                    *p++ = 1.0f;
                }
                const uint32_t base = static_cast<uint32_t>(4 * (y * g.side + x));
                const uint32_t indices[14] = {0, 1, 2, 0, 2, 3, 0, 1, 1, 2, 2, 3, 3, 0};
                for (uint32_t i : indices)
                    *p++ = static_cast<float>(base + i);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * g.side * g.side);
}
BENCHMARK(BM_DisplayVectorBaseline)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Moves 1% of the points (marked as the delta) and brings the display up to date.
void BM_DisplayRefreshOnePercent(benchmark::State& state)
{
    DisplayGrid& g = GridOf(static_cast<int>(state.range(0)));
    std::mt19937 random(3);
    const size_t moved = g.vertices.size() / 100;
    double lift = 0.0;
    for (auto _ : state) {
        lift += 0.01;
        MeshMarkVrts(g.mesh, 0, MESH_MARK_DELTA << 16, nullptr, nullptr, nullptr);
        MeshMarkPols(g.mesh, 0, MESH_MARK_DELTA << 16, nullptr, nullptr, nullptr, nullptr);
        MeshIC* ic = MeshICValidate(g.mesh);
        for (size_t i = 0; i < moved; ++i) {
            MeshVertex* v = g.vertices[random() % g.vertices.size()];
            double p[3];
            MeshVertexPos(g.mesh, v, p);
            p[2] = lift;
            MeshVertexSet(g.mesh, v, p);
            MeshMarkVertex(v, MESH_MARK_DELTA);
            int count = 0;
            MeshPolygon** around = MeshICPolygonList(ic, v, &count);
            for (int k = 0; k < count; ++k)
                MeshMarkPolygon(around[k], MESH_MARK_DELTA);
        }
        MeshChangeEvent(g.mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
        benchmark::DoNotOptimize(MeshVBValidate(g.mesh));
    }
}
BENCHMARK(BM_DisplayRefreshOnePercent)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// --- Queries ---

struct Probe
{
    double origin[3];
    double direction[3];
};

std::vector<Probe> Probes(int side)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> across(0.0, side);
    std::vector<Probe> probes(256);
    for (Probe& p : probes) {
        p.origin[0] = across(random);
        p.origin[1] = across(random);
        p.origin[2] = 10.0;
        p.direction[0] = 0.01;
        p.direction[1] = -0.02;
        p.direction[2] = -1.0;
    }
    return probes;
}

// Runs query (mesh, probe) over the probes, one per iteration.
template <class Query>
void RunProbes(benchmark::State& state, Query&& query)
{
    DisplayGrid& g = GridOf(static_cast<int>(state.range(0)));
    const std::vector<Probe> probes = Probes(g.side);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(query(g.mesh, probes[i++ % probes.size()]));
    state.SetItemsProcessed(state.iterations());
}

template <bool Threaded>
void BM_Ray(benchmark::State& state)
{
    RunProbes(state, [](Mesh* mesh, const Probe& p) {
        double d = 0;
        auto query = Threaded ? MeshHitTestByRayThread : MeshHitTestByRay;
        return query(mesh, 0x2, 0, 0, 1, p.origin, p.direction, nullptr, &d, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_Ray<false>)->Arg(100)->Arg(1000);
BENCHMARK(BM_Ray<true>)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

template <bool Threaded>
void BM_Nearest(benchmark::State& state)
{
    RunProbes(state, [](Mesh* mesh, const Probe& p) {
        double d = 0;
        auto query = Threaded ? MeshDistanceToPointThread : MeshDistanceToPoint;
        return query(mesh, 0x2, 0, p.origin, 0.0, &d, nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_Nearest<false>)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest<true>)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every triangle of the grid against the ray, and against the point.
void BM_RayBruteForce(benchmark::State& state)
{
    DisplayGrid& g = GridOf(static_cast<int>(state.range(0)));
    const std::vector<Probe> probes = Probes(g.side);
    size_t i = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ % probes.size()];
        double best = 1e300;
        for (int y = 0; y < g.side; ++y)
            for (int x = 0; x < g.side; ++x) {
                const double a[3] = {double(x), double(y), 0}, b[3] = {x + 1.0, double(y), 0},
                             c[3] = {x + 1.0, y + 1.0, 0}, d[3] = {double(x), y + 1.0, 0};
                double t = 0, u = 0, v = 0;
                if (IntersectTriangle(p.origin, p.direction, a, b, c, 0, &t, &u, &v) && t >= 0 && t < best)
                    best = t;
                if (IntersectTriangle(p.origin, p.direction, a, c, d, 0, &t, &u, &v) && t >= 0 && t < best)
                    best = t;
                double nearest[3], s = 0, r = 0;
                benchmark::DoNotOptimize(DistancePointTriangle(p.origin, a, b, c, nearest, &s, &r));
            }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayBruteForce)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
