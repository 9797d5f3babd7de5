// Triangle surfaces: filling a surface of about 1M triangles through its
// plug-in interface (triangles per second, positions and indices written
// one by one as a CAD loader does), and ray hits per second through the
// surface's box tree against a brute-force loop over every triangle. The
// hit benchmarks first check that both find the same distances. Welding
// about 1M corners through the triangle builder and the group-to-mesh
// conversion, against std::unordered_map on quantised positions.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/geomdist.h>
#include <sollum/mathvec.h>
#include <sollum/xcom.h>

#include <quillon/mesh.h>
#include <quillon/tsurf.h>

#include "bench_started.h"

namespace {

constexpr int kSide = 707; // 2 * 707^2 = 999,698 triangles

void Started()
{
    struct Module
    {
        Module()
        {
            QuillonBenchStarted();
            TriSurfStartup();
        }
        ~Module() { TriSurfShutdown(); }
    };
    static Module module;
}

float Height(int x, int y)
{
    return static_cast<float>(0.3 * sin(0.05 * x) * cos(0.07 * y));
}

// A wavy grid of side x side quads, two triangles each.
void Fill(IZtTriangleSurface* s, int side)
{
    const int row = side + 1;
    s->table->SetSize(s, row * row, 2 * side * side);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            float* p = s->table->VectorAccess(s, 0, y * row + x);
            p[0] = static_cast<float>(x);
            p[1] = static_cast<float>(y);
            p[2] = Height(x, y);
        }
    int t = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * row + x, b = a + 1, c = a + row, d = c + 1;
            int32_t* first = s->table->TriangleAccess(s, t++);
            first[0] = a, first[1] = b, first[2] = c;
            int32_t* second = s->table->TriangleAccess(s, t++);
            second[0] = c, second[1] = b, second[2] = d;
        }
}

struct Grid
{
    TriGroup* group = nullptr;
    TriSurf* surface = nullptr;
    IZtTriangleSurface* ifc = nullptr;
    Grid()
    {
        Started();
        group = TriGroupCreate();
        surface = TriGroupAddSurf(group);
        ifc = static_cast<IZtTriangleSurface*>(TriSurfToExport(surface));
        Fill(ifc, kSide);
    }
    ~Grid()
    {
        XObjectRelease(ifc);
        TriGroupDestroy(group);
    }
};

Grid& SharedGrid()
{
    static Grid grid;
    return grid;
}

// Rays from above the grid, slanted, spread over it.
void Ray(int i, double* origin, double* direction)
{
    origin[0] = 3.0 + (i * 37 % 700);
    origin[1] = 5.0 + (i * 53 % 690);
    origin[2] = 10.0;
    direction[0] = 0.1;
    direction[1] = -0.05;
    direction[2] = -1.0;
}

double BruteForce(TriSurf* s, const double* origin, const double* direction)
{
    const auto* p = static_cast<const float*>(AVBGetSystemData(TriSurfVector(s, 0), nullptr, nullptr, nullptr, nullptr));
    const auto* t = static_cast<const int32_t*>(AVBGetSystemData(TriSurfTriList(s), nullptr, nullptr, nullptr, nullptr));
    double best = INFINITY;
    for (int32_t i = 0; i < TriSurfNumTris(s); ++i) {
        double c[3][3];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                c[k][j] = p[3 * t[3 * i + k] + j];
        double d = 0.0, u = 0.0, v = 0.0;
        if (IntersectTriangle(origin, direction, c[0], c[1], c[2], 0, &d, &u, &v) && d >= 0.0 && d < best)
            best = d;
    }
    return best;
}

void BM_TriSurfFill(benchmark::State& state)
{
    Started();
    for (auto _ : state) {
        TriGroup* group = TriGroupCreate();
        auto* ifc = static_cast<IZtTriangleSurface*>(TriSurfToExport(TriGroupAddSurf(group)));
        Fill(ifc, kSide);
        XObjectRelease(ifc);
        TriGroupDestroy(group);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kSide * kSide);
}
BENCHMARK(BM_TriSurfFill)->Unit(benchmark::kMillisecond);

void BM_TriSurfRayHits(benchmark::State& state)
{
    Grid& g = SharedGrid();
    for (int i = 0; i < 8; ++i) {
        double o[3], d[3], t = 0.0;
        Ray(i, o, d);
        if (!TriSurfHitTestByRay(g.surface, 0, 1, o, d, nullptr, &t, nullptr, nullptr, nullptr)
            || fabs(t - BruteForce(g.surface, o, d)) > 1e-9) {
            state.SkipWithError("tree and brute force disagree");
            return;
        }
    }
    int i = 0;
    for (auto _ : state) {
        double o[3], d[3], t = 0.0;
        Ray(i++, o, d);
        benchmark::DoNotOptimize(TriSurfHitTestByRay(g.surface, 0, 1, o, d, nullptr, &t, nullptr, nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriSurfRayHits);

void BM_BruteForceRayHits(benchmark::State& state)
{
    Grid& g = SharedGrid();
    int i = 0;
    for (auto _ : state) {
        double o[3], d[3];
        Ray(i++, o, d);
        benchmark::DoNotOptimize(BruteForce(g.surface, o, d));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BruteForceRayHits)->Unit(benchmark::kMillisecond);

} // namespace

// --- Welding -------------------------------------------------------------------------
//
// About 1M corners: every triangle of a 408 x 408 quad grid brings its own
// three corners, which weld back to the 409^2 grid vertices. The builder
// and the group-to-mesh conversion are timed against a weld through
// std::unordered_map on positions quantised to the builder's tolerance;
// each reports the vertices it kept.

constexpr int kWeldSide = 408; // 2 * 408^2 * 3 = 998,784 corners

template <class Fn>
void ForEachCorner(Fn&& fn)
{
    for (int y = 0; y < kWeldSide; ++y)
        for (int x = 0; x < kWeldSide; ++x) {
            const int quad[6][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x, y + 1}, {x + 1, y}, {x + 1, y + 1}};
            for (const auto& c : quad) {
                const float p[3] = {static_cast<float>(c[0]), static_cast<float>(c[1]), Height(c[0], c[1])};
                fn(p);
            }
        }
}

void BM_TriGenWeld(benchmark::State& state)
{
    Started();
    int32_t kept = 0;
    for (auto _ : state) {
        TriGen* gen = TriGenCreate();
        int32_t corner[3];
        int n = 0;
        ForEachCorner([&](const float* p) {
            corner[n++] = TriGenAddVert(gen, p);
            if (n == 3) {
                TriGenAddTriangle(gen, corner[0], corner[1], corner[2]);
                n = 0;
            }
        });
        kept = corner[2] + 1;
        TriGenDestroy(gen);
    }
    state.counters["vertices"] = kept;
    state.SetItemsProcessed(state.iterations() * 6 * kWeldSide * kWeldSide);
}
BENCHMARK(BM_TriGenWeld)->Unit(benchmark::kMillisecond);

void BM_TriGroupToMeshWeld(benchmark::State& state)
{
    Started();
    TriGroup* group = TriGroupCreate();
    auto* ifc = static_cast<IZtTriangleSurface*>(TriSurfToExport(TriGroupAddSurf(group)));
    const int corners = 6 * kWeldSide * kWeldSide;
    ifc->table->SetSize(ifc, corners, corners / 3);
    int v = 0;
    ForEachCorner([&](const float* p) {
        float* to = ifc->table->VectorAccess(ifc, 0, v);
        to[0] = p[0], to[1] = p[1], to[2] = p[2];
        int32_t* t = ifc->table->TriangleAccess(ifc, v / 3);
        t[v % 3] = v;
        ++v;
    });
    int kept = 0;
    for (auto _ : state) {
        Mesh* mesh = MeshCreate();
        TriGroupToMesh(group, mesh);
        kept = MeshNumVrts(mesh);
        MeshDestroy(mesh);
    }
    XObjectRelease(ifc);
    TriGroupDestroy(group);
    state.counters["vertices"] = kept;
    state.SetItemsProcessed(state.iterations() * corners);
}
BENCHMARK(BM_TriGroupToMeshWeld)->Unit(benchmark::kMillisecond);

struct Key
{
    int64_t q[3];
    bool operator==(const Key& o) const { return q[0] == o.q[0] && q[1] == o.q[1] && q[2] == o.q[2]; }
};

struct KeyHash
{
    size_t operator()(const Key& k) const
    {
        return std::hash<int64_t>()(k.q[0] * 73856093 ^ k.q[1] * 19349663 ^ k.q[2] * 83492791);
    }
};

void BM_UnorderedMapWeld(benchmark::State& state)
{
    size_t kept = 0;
    for (auto _ : state) {
        std::unordered_map<Key, int32_t, KeyHash> index;
        ForEachCorner([&](const float* p) {
            const double tol = std::max(1e-10, VToleranceF(p));
            const Key k = {{llround(p[0] / tol), llround(p[1] / tol), llround(p[2] / tol)}};
            index.emplace(k, static_cast<int32_t>(index.size()));
        });
        kept = index.size();
    }
    state.counters["vertices"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * 6 * kWeldSide * kWeldSide);
}
BENCHMARK(BM_UnorderedMapWeld)->Unit(benchmark::kMillisecond);
