// pvedit_bench.cpp -- the mesh edit engine: the vertex table's inserts and
// lookups against a linear scan and a spatial hash (with and without a
// tolerance, and on many coincident vertices); polygons built from outlines
// with many holes against a nearest-visible-vertex bridging baseline; a
// grid cut by knife lines through one slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

#include <quillon/mesh.h>
#include <quillon/pvedit.h>
#include <quillon/pvmathgeom.h>

#include "bench_started.h"

namespace {

struct Started
{
    Started()
    {
        QuillonBenchStarted();
        PVEditStartup();
    }
};

void Start()
{
    static Started started;
}

// A mesh of n vertices: random in the unit cube, or on `distinct` positions
// only (coincident vertices) when distinct > 0.
struct Cloud
{
    Mesh* mesh = nullptr;
    std::vector<MeshVertex*> vertices;
    std::vector<std::array<float, 3>> positions;

    Cloud(int n, int distinct)
    {
        Start();
        mesh = MeshCreate();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<std::array<double, 3>> spots;
        for (int i = 0; i < distinct; ++i)
            spots.push_back({unit(random), unit(random), unit(random)});
        vertices.reserve(n);
        for (int i = 0; i < n; ++i) {
            std::array<double, 3> p = distinct ? spots[i % distinct]
                                               : std::array<double, 3>{unit(random), unit(random), unit(random)};
            vertices.push_back(MeshNewVertex(mesh, p.data()));
            positions.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
        }
    }
    ~Cloud() { MeshDestroy(mesh); }
    // Query positions: half of them stored positions nudged within 0.0005,
    // half random.
    std::vector<std::array<float, 3>> Queries(int n) const
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), nudge(-0.0005f, 0.0005f);
        std::uniform_int_distribution<size_t> pick(0, positions.size() - 1);
        std::vector<std::array<float, 3>> q;
        for (int i = 0; i < n; ++i) {
            if (i % 2) {
                q.push_back({unit(random), unit(random), unit(random)});
                continue;
            }
            auto p = positions[pick(random)];
            for (float& c : p)
                c += nudge(random);
            q.push_back(p);
        }
        return q;
    }
};

constexpr double kTolerance = 0.001;

bool Within(const std::array<float, 3>& p, const std::array<float, 3>& q, bool tolerance)
{
    for (int k = 0; k < 3; ++k) {
        if (tolerance ? std::fabs(static_cast<double>(p[k] - q[k])) > kTolerance : FCompare(p[k], q[k]) != 0)
            return false;
    }
    return true;
}

// --- The vertex table ---

void BM_VerxTableInsert(benchmark::State& state)
{
    Cloud cloud(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        VerxTable* table = VerxTableCreate(nullptr);
        for (MeshVertex* v : cloud.vertices)
            VerxTableAdd(table, v);
        VerxTableDestroy(table);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerxTableInsert)->Args({1000000, 0})->Args({100000, 100})->Unit(benchmark::kMillisecond);

void BM_VerxTableLookup(benchmark::State& state)
{
    Cloud cloud(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    VerxTable* table = VerxTableCreate(nullptr);
    for (MeshVertex* v : cloud.vertices)
        VerxTableAdd(table, v);
    VerxTableSetTolerance(table, static_cast<int>(state.range(2)), kTolerance);
    const auto queries = cloud.Queries(100000);
    size_t found = 0;
    for (auto _ : state)
        for (const auto& q : queries)
            found += VerxTableFindPos(table, q.data()) != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
    VerxTableDestroy(table);
}
BENCHMARK(BM_VerxTableLookup)
    ->Args({1000000, 0, 0})
    ->Args({1000000, 0, 1})
    ->Args({100000, 100, 1})
    ->Unit(benchmark::kMillisecond);

// Reference: every lookup scans all candidates.
void BM_LinearScanLookup(benchmark::State& state)
{
    Cloud cloud(static_cast<int>(state.range(0)), 0);
    const bool tolerance = state.range(1) != 0;
    const auto queries = cloud.Queries(200);
    size_t found = 0;
    for (auto _ : state)
        for (const auto& q : queries)
            for (const auto& p : cloud.positions)
                if (Within(p, q, tolerance)) {
                    ++found;
                    break;
                }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_LinearScanLookup)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

// Reference: a hash of cells of the tolerance's size; a lookup visits the
// 27 cells around the target.
struct CellHash
{
    std::unordered_map<uint64_t, std::vector<int>> cells;
    static int64_t Cell(float c) { return static_cast<int64_t>(std::floor(c / kTolerance)); }
    static uint64_t Key(int64_t x, int64_t y, int64_t z)
    {
        return (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u)
               ^ (static_cast<uint64_t>(z) * 83492791u);
    }
};

void BM_SpatialHash(benchmark::State& state)
{
    Cloud cloud(static_cast<int>(state.range(0)), 0);
    const bool lookups = state.range(1) != 0;
    const auto queries = cloud.Queries(100000);
    CellHash built;
    auto fill = [&](CellHash& h) {
        h.cells.clear();
        for (size_t i = 0; i < cloud.positions.size(); ++i) {
            const auto& p = cloud.positions[i];
            h.cells[CellHash::Key(CellHash::Cell(p[0]), CellHash::Cell(p[1]), CellHash::Cell(p[2]))].push_back(
                static_cast<int>(i));
        }
    };
    if (lookups)
        fill(built);
    size_t found = 0;
    for (auto _ : state) {
        if (!lookups) {
            CellHash h;
            fill(h);
            benchmark::DoNotOptimize(h.cells.size());
            continue;
        }
        for (const auto& q : queries) {
            const int64_t cx = CellHash::Cell(q[0]), cy = CellHash::Cell(q[1]), cz = CellHash::Cell(q[2]);
            bool hit = false;
            for (int64_t dx = -1; dx <= 1 && !hit; ++dx)
                for (int64_t dy = -1; dy <= 1 && !hit; ++dy)
                    for (int64_t dz = -1; dz <= 1 && !hit; ++dz) {
                        auto it = built.cells.find(CellHash::Key(cx + dx, cy + dy, cz + dz));
                        if (it == built.cells.end())
                            continue;
                        for (int i : it->second)
                            if (Within(cloud.positions[i], q, true)) {
                                hit = true;
                                break;
                            }
                    }
            found += hit;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * (lookups ? static_cast<int64_t>(queries.size()) : state.range(0)));
}
BENCHMARK(BM_SpatialHash)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

// --- Outlines with holes ---

// A square outline with holes x holes small square holes on a grid.
struct Outline
{
    std::vector<std::array<double, 2>> outline;
    std::vector<std::vector<std::array<double, 2>>> holes;
    explicit Outline(int count)
    {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        const double size = 3.0 * side + 1.0;
        outline = {{0, 0}, {size, 0}, {size, size}, {0, size}};
        for (int i = 0; i < count; ++i) {
            const double x = 1.0 + 3.0 * (i % side), y = 1.0 + 3.0 * (i / side);
            holes.push_back({{x, y}, {x, y + 2}, {x + 2, y + 2}, {x + 2, y}}); // clockwise
        }
    }
};

void BM_UnwrapHoles(benchmark::State& state)
{
    Start();
    const Outline shape(static_cast<int>(state.range(0)));
    AxisTest axis;
    AxisTestSet(&axis, 2);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh* mesh = MeshCreate();
        PolEdit* session = PolEditCreate();
        PolEditSetMesh(session, mesh, mesh);
        EdgeList edges;
        EdgeInitList(&edges);
        auto loop = [&](const std::vector<std::array<double, 2>>& points) {
            std::vector<MeshVertex*> v;
            for (auto [x, y] : points) {
                const double p[3] = {x, y, 0};
                v.push_back(MeshNewVertex(mesh, p));
            }
            for (size_t i = 0; i < v.size(); ++i)
                EdgeCreate(&edges, nullptr, v[i], v[(i + 1) % v.size()], EDGE_DIR_FORWARD);
        };
        loop(shape.outline);
        for (const auto& hole : shape.holes)
            loop(hole);
        state.ResumeTiming();
        PolEditUnwrapPolygons(session, &edges, nullptr, &axis, 1, 1e-9);
        state.PauseTiming();
        EdgeFreeList(&edges);
        PolEditDestroy(session);
        MeshDestroy(mesh);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnwrapHoles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: each hole (by its leftmost vertex, holes by decreasing x) is
// bridged to the nearest vertex of the growing outline that it can see.
double Cross(const std::array<double, 2>& o, const std::array<double, 2>& a, const std::array<double, 2>& b)
{
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}
bool SegmentsCross(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c,
                   const std::array<double, 2>& d)
{
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

void BM_BridgeNearestVisible(benchmark::State& state)
{
    const Outline shape(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::array<double, 2>> ring = shape.outline;
        std::vector<std::vector<std::array<double, 2>>> holes = shape.holes;
        std::sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) { return a[0][0] > b[0][0]; });
        // Every edge a bridge must not cross: the outline and all holes.
        std::vector<std::pair<std::array<double, 2>, std::array<double, 2>>> walls;
        auto addWalls = [&](const std::vector<std::array<double, 2>>& loop) {
            for (size_t i = 0; i < loop.size(); ++i)
                walls.push_back({loop[i], loop[(i + 1) % loop.size()]});
        };
        addWalls(ring);
        for (const auto& h : holes)
            addWalls(h);
        std::vector<size_t> order;
        for (const auto& hole : holes) {
            const auto& h = hole[0];
            order.resize(ring.size());
            for (size_t i = 0; i < ring.size(); ++i)
                order[i] = i;
            auto dist = [&](size_t i) {
                return (ring[i][0] - h[0]) * (ring[i][0] - h[0]) + (ring[i][1] - h[1]) * (ring[i][1] - h[1]);
            };
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
            size_t to = order[0];
            for (size_t i : order) {
                bool blocked = false;
                for (const auto& w : walls)
                    if (SegmentsCross(ring[i], h, w.first, w.second)) {
                        blocked = true;
                        break;
                    }
                if (!blocked) {
                    to = i;
                    break;
                }
            }
            std::vector<std::array<double, 2>> merged(ring.begin(), ring.begin() + to + 1);
            merged.insert(merged.end(), hole.begin(), hole.end());
            merged.push_back(hole[0]);
            merged.insert(merged.end(), ring.begin() + to, ring.end());
            walls.push_back({ring[to], h});
            ring.swap(merged);
        }
        benchmark::DoNotOptimize(ring.size());
    }
}
BENCHMARK(BM_BridgeNearestVisible)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// --- Slicing a grid ---

void BM_SliceGrid(benchmark::State& state)
{
    Start();
    const int side = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    int64_t polygons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh* mesh = MeshCreate();
        Mesh* probes = MeshCreate();
        QuillonBenchGrid(mesh, side);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        std::vector<MeshPolygon*> quads;
        for (int i = 0; i < MeshNumPols(mesh); ++i)
            quads.push_back(MeshPolByIndex(mesh, i));
        std::vector<std::pair<MeshVertex*, MeshVertex*>> knives;
        for (int k = 0; k < lines; ++k) {
            const double x = (k + 0.5) * side / lines + 0.013;
            const double a[3] = {x, -1, 0}, b[3] = {x, side + 1.0, 0};
            knives.push_back({MeshNewVertex(probes, a), MeshNewVertex(probes, b)});
        }
        Slice* slice = SliceCreate();
        SliceSetAxis(slice, 2);
        state.ResumeTiming();
        MeshBatchBegin(mesh);
        for (MeshPolygon* q : quads) {
            double lo = 1e30, hi = -1e30;
            for (int i = 0; i < q->vertexCount; ++i) {
                double p[3];
                MeshVertexPos(mesh, q->vertexList[i], p);
                lo = std::min(lo, p[0]);
                hi = std::max(hi, p[0]);
            }
            SliceStart(slice, mesh, mesh, q, 0);
            for (int k = 0; k < lines; ++k) {
                const double x = (k + 0.5) * side / lines + 0.013;
                if (x > lo && x < hi)
                    SliceKnife(slice, knives[k].first, knives[k].second);
            }
            SliceDone(slice);
        }
        MeshBatchEnd(mesh);
        state.PauseTiming();
        polygons += static_cast<int64_t>(quads.size());
        SliceDestroy(slice);
        MeshDestroy(probes);
        MeshDestroy(mesh);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(polygons);
}
BENCHMARK(BM_SliceGrid)->Args({316, 100})->Args({100, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
