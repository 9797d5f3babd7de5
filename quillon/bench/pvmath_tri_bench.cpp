// Triangulation in triangles per second: convex and concave (star) n-gons
// of 4 to 1000 corners under the ear and the split methods, against a
// brute-force ear clipper over plain points. Each benchmark first checks
// that its triangles cover the polygon's area.
#include <benchmark/benchmark.h>

#include <math.h>

#include <array>
#include <vector>

#include <sollum/math.h>

#include <quillon/mesh.h>
#include <quillon/pvmathpoly.h>

#include "bench_started.h"

namespace {

using Point = std::array<double, 2>;

// n corners on the unit circle, counterclockwise; a star alternates radii
// 1 and 0.6, so every inner corner is reflex.
std::vector<Point> Corners(int n, bool concave)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        const double r = concave && i % 2 ? 0.6 : 1.0, angle = 2.0 * M_PI * i / n;
        points.push_back({r * cos(angle), r * sin(angle)});
    }
    return points;
}

double Cross(const Point& a, const Point& b, const Point& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

double Area(const std::vector<Point>& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
        sum += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
    return sum / 2.0;
}

// The textbook clipper: take the first convex corner whose triangle holds
// no other corner, cut it off, start again. Adds the triangles' areas.
double BruteForceEars(const std::vector<Point>& points)
{
    std::vector<int> left(points.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int>(i);
    double area = 0.0;
    while (left.size() > 3) {
        const size_t n = left.size();
        size_t ear = 0;
        for (size_t c = 0; c < n; ++c) {
            const Point& a = points[left[(c + n - 1) % n]];
            const Point& b = points[left[c]];
            const Point& d = points[left[(c + 1) % n]];
            if (Cross(a, b, d) <= 0.0)
                continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                if (k == c || k == (c + 1) % n || k == (c + n - 1) % n)
                    continue;
                const Point& q = points[left[k]];
                empty = !(Cross(a, b, q) >= 0.0 && Cross(b, d, q) >= 0.0 && Cross(d, a, q) >= 0.0);
            }
            if (empty) {
                ear = c;
                break;
            }
        }
        area += Cross(points[left[(ear + n - 1) % n]], points[left[ear]], points[left[(ear + 1) % n]]) / 2.0;
        left.erase(left.begin() + static_cast<long>(ear));
    }
    return area + Cross(points[left[0]], points[left[1]], points[left[2]]) / 2.0;
}

struct Sum
{
    Mesh* mesh;
    double area;
    long triangles;
};

void AddTriangle(void* data, MeshPolygon*, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    auto* sum = static_cast<Sum*>(data);
    double p[3][3];
    MeshVertexPos(sum->mesh, a, p[0]);
    MeshVertexPos(sum->mesh, b, p[1]);
    MeshVertexPos(sum->mesh, c, p[2]);
    sum->area += Cross({p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}) / 2.0;
    ++sum->triangles;
}

// state.range(0): corners; range(1): 1 for a star; range(2): the method.
void BM_PolygonTriangulate(benchmark::State& state)
{
    QuillonBenchStarted();
    VMathStartup();
    const int n = static_cast<int>(state.range(0));
    const std::vector<Point> points = Corners(n, state.range(1) != 0);
    Mesh* mesh = MeshCreate();
    std::vector<MeshVertex*> v;
    for (const Point& p : points) {
        const double at[3] = {p[0], p[1], 0.0};
        v.push_back(MeshNewVertex(mesh, at));
    }
    MeshPolygon* polygon = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), n, v.data(), 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    const int method = static_cast<int>(state.range(2));
    // The mesh keeps its positions in single precision: the area to cover is
    // that of the stored corners.
    std::vector<Point> stored;
    for (MeshVertex* vertex : v) {
        double at[3];
        MeshVertexPos(mesh, vertex, at);
        stored.push_back({at[0], at[1]});
    }
    Sum sum = {mesh, 0.0, 0};
    PolygonTriangulate(polygon, AddTriangle, &sum, method);
    if (sum.triangles != n - 2 || fabs(sum.area - Area(stored)) > 1e-9 * n)
        state.SkipWithError("the triangles do not cover the polygon");
    long triangles = 0;
    for (auto _ : state) {
        sum = {mesh, 0.0, 0};
        PolygonTriangulate(polygon, AddTriangle, &sum, method);
        triangles += sum.triangles;
    }
    state.counters["triangles"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
    MeshDestroy(mesh);
    VMathShutdown();
}
BENCHMARK(BM_PolygonTriangulate)
    ->ArgNames({"n", "star", "method"})
    ->ArgsProduct({{4, 16, 64, 256, 1000}, {0, 1}, {POLY_TRIANGULATE_EARS, POLY_TRIANGULATE_SPLIT}});

void BM_BruteForceEars(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<Point> points = Corners(n, state.range(1) != 0);
    if (fabs(BruteForceEars(points) - Area(points)) > 1e-9 * n)
        state.SkipWithError("the triangles do not cover the polygon");
    for (auto _ : state)
        benchmark::DoNotOptimize(BruteForceEars(points));
    state.counters["triangles"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (n - 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BruteForceEars)->ArgNames({"n", "star"})->ArgsProduct({{4, 16, 64, 256, 1000}, {0, 1}});

} // namespace
