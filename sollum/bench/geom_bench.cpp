// Geometry: per-ray and per-point calls in ns per call, the fits in points
// per second.
#include <benchmark/benchmark.h>

#include <math.h>

#include <vector>

#include <sollum/geombox.h>
#include <sollum/geomdist.h>
#include <sollum/geomplane.h>
#include <sollum/geomprim.h>

namespace {

// A fixed scatter of points in [-1, 1]^3 stretched along a tilted plane.
std::vector<double> Cloud(int n)
{
    std::vector<double> pts;
    uint32_t s = 12345;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1 << 24) * 2.0 - 1.0;
    };
    for (int i = 0; i < n; i++) {
        const double a = next() * 4, b = next() * 2, c = next() * 0.1;
        pts.push_back(a + 0.3 * b + 10);
        pts.push_back(b - 0.2 * a + 5);
        pts.push_back(c + 0.5 * a + 3);
    }
    return pts;
}

void BM_IntersectTriangle(benchmark::State& state)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    double o[3] = {0.25, 0.25, 5};
    const double d[3] = {0, 0, -1};
    double t, u, v;
    int i = 0;
    for (auto _ : state) {
        o[0] = (i++ & 7) * 0.1;
        benchmark::DoNotOptimize(IntersectTriangle(o, d, a, b, c, int(state.range(0)), &t, &u, &v));
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_IntersectTriangle)->Arg(0)->Arg(1);

void BM_BBoxRayIntersect(benchmark::State& state)
{
    BBox box;
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    BBoxInit(&box, lo);
    BBoxExpand(&box, hi);
    double o[3] = {-5, 0.5, 0.5};
    const double d[3] = {0.9, 0.1, 0.05};
    double hit[3];
    int i = 0;
    for (auto _ : state) {
        o[1] = (i++ & 7) * 0.1;
        benchmark::DoNotOptimize(BBoxRayIntersect(&box, o, d, hit));
    }
}
BENCHMARK(BM_BBoxRayIntersect);

void BM_PrimObjIntersect(benchmark::State& state)
{
    PrimObj* p = PrimObjCreate(int(state.range(0)), nullptr);
    switch (state.range(0)) {
    case PRIM_SPHERE:
        PSphereSetSize(p, 1, 2, 1);
        break;
    case PRIM_CONE:
        PConeSetSize(p, 0.5, 0.5, 3);
        break;
    case PRIM_CYLINDER:
        PCylinderSetSize(p, 1, 2);
        break;
    default:
        PCubeSetSize(p, 1, 1, 1);
        break;
    }
    const double angles[3] = {0.3, 0.2, 0.1};
    PrimObjSetRot(p, angles);
    double o[3] = {-5, 0.1, 1};
    double d[3] = {1, 0.02, 0.01};
    const double len = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d)
        c /= len;
    PrimHit hits[3];
    int i = 0;
    for (auto _ : state) {
        o[1] = (i++ & 7) * 0.05;
        benchmark::DoNotOptimize(PrimObjIntersect(p, o, d, hits, 0));
    }
    PrimObjDestroy(p);
}
BENCHMARK(BM_PrimObjIntersect)->Arg(PRIM_SPHERE)->Arg(PRIM_CONE)->Arg(PRIM_CYLINDER)->Arg(PRIM_CUBE);

void BM_OBBoxMake(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<double> pts = Cloud(n);
    OBBox box;
    for (auto _ : state)
        benchmark::DoNotOptimize(OBBoxMake(&box, n, reinterpret_cast<const Vector*>(pts.data())));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OBBoxMake)->Arg(8)->Arg(1000);

void BM_PlaneFit(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<double> pts = Cloud(n);
    PlaneFit fit;
    for (auto _ : state) {
        PlaneFitStart(&fit);
        for (int i = 0; i < n; i++)
            PlaneFitAddPos(&fit, pts.data() + 3 * i);
        benchmark::DoNotOptimize(PlaneFitDone(&fit));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlaneFit)->Arg(8)->Arg(1000);

} // namespace
