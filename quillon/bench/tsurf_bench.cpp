// Triangle surfaces: filling a surface of about 1M triangles through its
// plug-in interface (triangles per second, positions and indices written
// one by one as a CAD loader does), and ray hits per second through the
// surface's box tree against a brute-force loop over every triangle. The
// hit benchmarks first check that both find the same distances.
#include <benchmark/benchmark.h>

#include <math.h>

#include <vector>

#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/geomdist.h>
#include <sollum/xcom.h>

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
