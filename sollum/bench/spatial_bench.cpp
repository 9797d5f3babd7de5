// Spatial structures: voxel grid and box tree ray queries in rays per second
// against a brute-force loop over the boxes, octree finds against a linear
// scan, and surface point clouds in points per second.
#include <benchmark/benchmark.h>

#include <math.h>

#include <array>
#include <utility>
#include <vector>

#include <sollum/boxtree.h>
#include <sollum/math.h>
#include <sollum/octree.h>
#include <sollum/pointcloud.h>
#include <sollum/voxel.h>

#include "../tests/spatial_test_util.h"

namespace {

uint32_t Next(uint32_t& s)
{
    s = s * 1664525u + 1013904223u;
    return s;
}

float Unit(uint32_t& s)
{
    return float(Next(s) >> 8) / float(1 << 24);
}

struct Scene
{
    std::vector<SSubObj> subs;
    std::vector<SSubObj*> ptrs;
    std::vector<std::array<double, 6>> rays;

    explicit Scene(int n)
    {
        uint32_t s = 99;
        subs.resize(size_t(n));
        for (SSubObj& b : subs) {
            for (int a = 0; a < 3; a++) {
                b.box[a] = Unit(s) * 100;
                b.box[3 + a] = b.box[a] + Unit(s) * 2;
            }
            b.prim = nullptr;
        }
        for (SSubObj& b : subs)
            ptrs.push_back(&b);
        ptrs.push_back(nullptr);
        for (int r = 0; r < 256; r++) {
            std::array<double, 6> ray{Unit(s) * 100.0, Unit(s) * 100.0, -10, Unit(s) - 0.5, Unit(s) - 0.5, 1};
            const double len = sqrt(ray[3] * ray[3] + ray[4] * ray[4] + 1);
            for (int a = 3; a < 6; a++)
                ray[a] /= len;
            rays.push_back(ray);
        }
    }
};

void BM_USubIntersect(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    USub* g = USubCreate(scene.ptrs.data());
    size_t i = 0;
    for (auto _ : state) {
        const auto& r = scene.rays[i++ & 255];
        benchmark::DoNotOptimize(USubIntersect(g, r.data(), r.data() + 3));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    USubDestroy(g);
}
BENCHMARK(BM_USubIntersect)->Arg(1000)->Arg(10000);

void BM_RaysBruteForce(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const auto& r = scene.rays[i++ & 255];
        int hits = 0;
        for (const SSubObj& b : scene.subs)
            hits += RayMeetsBox(b.box, r.data(), r.data() + 3);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RaysBruteForce)->Arg(1000)->Arg(10000);

struct TreeItem
{
    void* link;
    const SSubObj* sub;
};

struct RayUser
{
    const double* o;
    const double* d;
    int hits;
};

void BM_BoxTreeEnumerate(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    std::vector<TreeItem> items;
    for (const SSubObj& b : scene.subs)
        items.push_back(TreeItem{nullptr, &b});
    BoxTree* t = BoxTreeCreate(
        nullptr, [](void*, void* e, float*) { return &static_cast<TreeItem*>(e)->sub->box[0]; });
    for (TreeItem& it : items)
        BoxTreeAddElement(t, &it);
    size_t i = 0;
    for (auto _ : state) {
        const auto& r = scene.rays[i++ & 255];
        RayUser u{r.data(), r.data() + 3, 0};
        BoxTreeEnumerate(
            t, &u,
            [](void* user, const float* mn, const float*) {
                const auto* k = static_cast<RayUser*>(user);
                return RayMeetsBox(mn, k->o, k->d) ? 1 : 0; // min and max are contiguous
            },
            [](void* user, void*) {
                static_cast<RayUser*>(user)->hits++;
                return 0;
            });
        benchmark::DoNotOptimize(u.hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    BoxTreeDestroy(t);
}
BENCHMARK(BM_BoxTreeEnumerate)->Arg(1000)->Arg(10000);

std::vector<std::array<float, 3>> Points(int n)
{
    uint32_t s = 7;
    std::vector<std::array<float, 3>> pts(static_cast<size_t>(n));
    for (auto& p : pts)
        p = {Unit(s) * 200 - 100, Unit(s) * 200 - 100, Unit(s) * 200 - 100};
    return pts;
}

void BM_OctreeFind(benchmark::State& state)
{
    const auto pts = Points(int(state.range(0)));
    Octree* t = OctreeCreate(8, nullptr);
    for (const auto& p : pts)
        OctreeAddPoint(t, p.data(), const_cast<float*>(p.data()));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(OctreeFind(t, pts[(i += 7919) % pts.size()].data()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    OctreeDestroy(t);
}
BENCHMARK(BM_OctreeFind)->Arg(1000)->Arg(100000);

void BM_OctreeLinearScan(benchmark::State& state)
{
    const auto pts = Points(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const auto& q = pts[(i += 7919) % pts.size()];
        const float tol = fmaxf(fmaxf(fabsf(q[0]), fmaxf(fabsf(q[1]), fabsf(q[2]))) / 3360000.0f, 1e-10f);
        const void* found = nullptr;
        for (const auto& p : pts)
            if (fabsf(p[0] - q[0]) <= tol && fabsf(p[1] - q[1]) <= tol && fabsf(p[2] - q[2]) <= tol) {
                found = &p;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OctreeLinearScan)->Arg(1000)->Arg(100000);

float Density(void*, const float*)
{
    return 2000.0f;
}

int Count(void* user, const double*)
{
    ++*static_cast<int64_t*>(user);
    return 0;
}

// Points per second; range(0) is the minimum distance in thousandths.
void BM_SurfaceCloudTriangle(benchmark::State& state)
{
    VMathStartup();
    int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SurfaceCloud* c = SurfaceCloudCreate(3, 0, 0.2, 0.0, Density, Count, &points);
        if (state.range(0) > 0)
            SurfaceCloudSetCollision(c, double(state.range(0)) / 1000.0);
        state.ResumeTiming();
        for (int k = 0; k < 4; k++) {
            const float a[3] = {float(k), 0, 0}, b[3] = {float(k) + 1, 0, 0}, d[3] = {float(k), 1, 0};
            SurfaceCloudTriangle(c, a, b, d);
        }
        state.PauseTiming();
        SurfaceCloudDestroy(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(points);
    VMathShutdown();
}
BENCHMARK(BM_SurfaceCloudTriangle)->Arg(0)->Arg(10);

} // namespace
