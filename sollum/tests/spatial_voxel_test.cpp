// Uniform voxel grids: resolution, voxel rules, ray walks and gathering
// (checked against a brute-force box test), box scans, crowded cells, many
// grids and many threads.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/voxel.h>

#include "spatial_test_util.h"

namespace {

struct GridDeleter
{
    void operator()(USub* g) const { USubDestroy(g); }
};
using GridPtr = std::unique_ptr<USub, GridDeleter>;

// Owns the sub-objects and the null-terminated pointer array.
struct Elements
{
    std::vector<SSubObj> subs;
    std::vector<SSubObj*> ptrs;

    void Add(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        subs.push_back(SSubObj{{x0, y0, z0, x1, y1, z1}, nullptr});
    }
    SSubObj** Array()
    {
        ptrs.clear();
        for (SSubObj& s : subs)
            ptrs.push_back(&s);
        ptrs.push_back(nullptr);
        return ptrs.data();
    }
};

std::vector<SSubObj*> ToVector(SSubObj** list)
{
    std::vector<SSubObj*> v;
    for (; list && *list; ++list)
        v.push_back(*list);
    return v;
}

std::vector<std::array<int, 3>> RayVoxels(USub* g, const double* o, const double* d)
{
    std::vector<std::array<int, 3>> out;
    USubRayScanVoxels(
        g, o, d,
        [](USub*, const int* v, void* a, void*) {
            static_cast<std::vector<std::array<int, 3>>*>(a)->push_back({v[0], v[1], v[2]});
            return 0;
        },
        &out, nullptr);
    return out;
}

TEST(USub, ResolutionAndVoxels)
{
    Elements cube;
    cube.Add(0, 0, 0, 1, 1, 1);
    GridPtr g(USubCreate(cube.Array()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->res[0], 2);
    EXPECT_EQ(g->res[1], 2);
    EXPECT_EQ(g->res[2], 2);
    EXPECT_EQ(USubIndexToObject(g.get(), 0), &cube.subs[0]);

    Elements bar;
    bar.Add(0, 0, 0, 10, 1, 1);
    GridPtr h(USubCreate(bar.Array()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->res[0], 5);
    EXPECT_EQ(h->res[1], 2);
    EXPECT_EQ(h->res[2], 2);
    EXPECT_DOUBLE_EQ(h->scale[0], 0.4);
    const double p[3] = {10, -5, 0.5};
    int v[3];
    USubVectorToVoxel(h.get(), p, v); // clamped; the maximum is in the last voxel
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 0);
    const float pf[3] = {5, 1, 1};
    USubVectorToVoxelF(h.get(), pf, v);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 1);
    EXPECT_NE(USubVoxelToIndex(h.get(), v), nullptr);
    const int out[3] = {5, 0, 0}, neg[3] = {0, -1, 0};
    EXPECT_EQ(USubVoxelToIndex(h.get(), out), nullptr);
    EXPECT_EQ(USubVoxelToIndex(h.get(), neg), nullptr);

    // A flat grid: scale 0 and voxel -1 on that axis.
    Elements flat;
    flat.Add(0, 0, 2, 1, 1, 2);
    flat.Add(3, 3, 2, 4, 4, 2);
    GridPtr f(USubCreate(flat.Array()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->scale[2], 0.0);
    EXPECT_EQ(f->res[2], 2);
    const double q[3] = {0.5, 0.5, 2};
    USubVectorToVoxel(f.get(), q, v);
    EXPECT_EQ(v[2], -1);
    EXPECT_EQ(USubVoxelToIndex(f.get(), v), nullptr);
}

TEST(USub, RayWalks)
{
    // Two clusters in opposite corners leave the middle of the grid empty.
    Elements e;
    for (int i = 0; i < 50; i++) {
        const float s = i * 0.01f;
        e.Add(s, s, s, s + 0.1f, s + 0.1f, s + 0.1f);
        e.Add(9.9f - s, 9.9f - s, 9.9f - s, 10 - s, 10 - s, 10 - s);
    }
    GridPtr g(USubCreate(e.Array()));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->res[0], 10);

    const double away[3] = {-1, 0, 0}, o[3] = {-5, 5, 5};
    EXPECT_EQ(USubIntersect(g.get(), o, away), nullptr);
    EXPECT_EQ(RayVoxels(g.get(), o, away).size(), 0u);
    EXPECT_EQ(USubRayScanVoxels(
                  g.get(), o, away, [](USub*, const int*, void*, void*) { return 1; }, nullptr, nullptr),
              0);

    const double along[3] = {1, 0, 0};
    SSubObj** list = USubIntersect(g.get(), o, along);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    auto walk = RayVoxels(g.get(), o, along);
    ASSERT_EQ(walk.size(), 10u);
    EXPECT_EQ(walk.front(), (std::array<int, 3>{0, 4, 4}));
    EXPECT_EQ(walk.back(), (std::array<int, 3>{9, 4, 4}));

    // From inside: the walk starts at the origin's own voxel and each step
    // moves along one axis.
    const double in[3] = {3.5, 6.5, 2.5};
    double d[3] = {1, -2, 3};
    const double len = sqrt(14.0);
    for (double& c : d)
        c /= len;
    walk = RayVoxels(g.get(), in, d);
    ASSERT_FALSE(walk.empty());
    int v[3];
    USubVectorToVoxel(g.get(), in, v);
    EXPECT_EQ(walk.front(), (std::array<int, 3>{v[0], v[1], v[2]}));
    for (size_t i = 1; i < walk.size(); i++) {
        int moved = 0;
        for (int a = 0; a < 3; a++)
            moved += abs(walk[i][a] - walk[i - 1][a]);
        EXPECT_EQ(moved, 1);
    }

    // The first non-zero answer stops the walk.
    int calls = 0;
    EXPECT_EQ(USubRayScanVoxels(
                  g.get(), o, along,
                  [](USub*, const int*, void* a, void*) { return ++*static_cast<int*>(a) == 3 ? 9 : 0; },
                  &calls, nullptr),
              9);
    EXPECT_EQ(calls, 3);
}

TEST(USub, GathersEveryCrossedElementOnce)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0, 20), size(0, 2);
    Elements e;
    for (int i = 0; i < 300; i++) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        e.Add(x, y, z, x + size(rng), y + size(rng) * 0.2f, z + size(rng));
    }
    e.Add(0, 0, 0, 22, 22, 22); // covers every voxel
    GridPtr g(USubCreate(e.Array()));
    ASSERT_NE(g, nullptr);
    std::uniform_real_distribution<double> any(-10, 30), dir(-1, 1);
    int checked = 0;
    for (int r = 0; r < 400; r++) {
        double o[3] = {any(rng), any(rng), any(rng)}, d[3] = {dir(rng), dir(rng), dir(rng)};
        if (r % 4 == 0)
            for (double& c : o)
                c = c * 0.5 + 5; // inside
        if (r % 7 == 0)
            d[r % 3] = 0;
        const double n = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (n < 1e-3)
            continue;
        for (double& c : d)
            c /= n;
        const std::vector<SSubObj*> got = ToVector(USubIntersect(g.get(), o, d));
        const std::set<SSubObj*> unique(got.begin(), got.end());
        EXPECT_EQ(unique.size(), got.size()) << "ray " << r;
        for (SSubObj& s : e.subs) {
            if (RayMeetsBox(s.box, o, d)) {
                checked++;
                EXPECT_TRUE(unique.count(&s)) << "ray " << r << " element " << (&s - e.subs.data());
            }
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(USub, BoxScans)
{
    Elements e;
    for (int i = 0; i < 16; i++)
        e.Add(float(i), float(i), float(i), i + 1.0f, i + 1.0f, i + 1.0f);
    GridPtr g(USubCreate(e.Array()));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->res[0], 4);
    std::vector<std::array<int, 3>> seen;
    const double lo[3] = {-5, 0, 16}, hi[3] = {6, 16, 99};
    USubBoxScanVoxels(
        g.get(), lo, hi,
        [](USub*, const int* v, void* a, void*) {
            static_cast<std::vector<std::array<int, 3>>*>(a)->push_back({v[0], v[1], v[2]});
            return 0;
        },
        &seen, nullptr);
    // x 0..1, y 0..3, z 3..3 with z innermost, y, then x.
    std::vector<std::array<int, 3>> want;
    for (int x = 0; x <= 1; x++)
        for (int y = 0; y <= 3; y++)
            want.push_back({x, y, 3});
    EXPECT_EQ(seen, want);
    EXPECT_EQ(USubBoxScanVoxels(
                  g.get(), lo, hi, [](USub*, const int*, void*, void*) { return 4; }, nullptr, nullptr),
              4);
}

TEST(USub, EmptyGridMissesEverything)
{
    SSubObj* none[1] = {nullptr};
    GridPtr g(USubCreate(none));
    ASSERT_NE(g, nullptr);
    const double o[3] = {0, 0, -5}, d[3] = {0, 0, 1}, lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    EXPECT_EQ(USubIntersect(g.get(), o, d), nullptr);
    auto one = [](USub*, const int*, void*, void*) { return 1; };
    EXPECT_EQ(USubRayScanVoxels(g.get(), o, d, one, nullptr, nullptr), 0);
    EXPECT_EQ(USubBoxScanVoxels(g.get(), lo, hi, one, nullptr, nullptr), 0);
    int v[3];
    USubVectorToVoxel(g.get(), o, v);
    EXPECT_EQ(USubVoxelToIndex(g.get(), v), nullptr);
}

TEST(USub, CrowdedCellsKeepSeparateRuns)
{
    // 70,000 references per cell, past a 16-bit count: thin slabs at x = 0
    // in a grid of 100 x 2 x 2 voxels.
    Elements e;
    const int n = 70000;
    for (int i = 0; i < n; i++)
        e.Add(0, 0, 0, 0, 1, 1);
    e.Add(100, 0, 0, 100, 1, 1);
    GridPtr g(USubCreate(e.Array()));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->res[0], 100);
    ASSERT_EQ(g->res[1], 2);
    ASSERT_EQ(g->res[2], 2);
    EXPECT_EQ(g->refCount, size_t(8) * (n + 1) + 1);
    for (int c = 0; c < 8; c++) {
        const int v[3] = {c & 1, c >> 1 & 1, c >> 2};
        const USubCell* cell = USubVoxelToIndex(g.get(), v);
        ASSERT_EQ(cell->count, uint32_t(n));
        for (int i = 0; i < n; i += 997)
            ASSERT_EQ(cell->run[i], uint32_t(i));
        ASSERT_EQ(cell->run[n - 1], uint32_t(n - 1));
    }
    const int last[3] = {99, 1, 1};
    ASSERT_EQ(USubVoxelToIndex(g.get(), last)->count, 1u);
    EXPECT_EQ(USubVoxelToIndex(g.get(), last)->run[0], uint32_t(n));
    const double o[3] = {-1, 0.5, 0.5}, d[3] = {1, 0, 0};
    EXPECT_EQ(ToVector(USubIntersect(g.get(), o, d)).size(), size_t(n + 1));
}

TEST(USub, ManyGridsAndThreads)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 10);
    Elements e;
    for (int i = 0; i < 200; i++) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        e.Add(x, y, z, x + 0.5f, y + 0.5f, z + 0.5f);
    }
    SSubObj** arr = e.Array();

    // Grids take no process-wide resource: far more than 64 live at once.
    std::vector<GridPtr> grids;
    for (int i = 0; i < 150; i++) {
        grids.emplace_back(USubCreate(arr));
        ASSERT_NE(grids.back(), nullptr);
    }
    const double o[3] = {-1, 5, 5}, d[3] = {1, 0, 0};
    const std::vector<SSubObj*> first = ToVector(USubIntersect(grids[0].get(), o, d));
    for (auto& g : grids)
        EXPECT_EQ(ToVector(USubIntersect(g.get(), o, d)), first);
    grids.resize(1);

    std::vector<std::array<double, 6>> rays;
    std::uniform_real_distribution<double> dir(-1, 1);
    for (int r = 0; r < 200; r++) {
        std::array<double, 6> ray{pos(rng) * 2.0 - 5, pos(rng) * 2.0 - 5, pos(rng) * 2.0 - 5,
                                  dir(rng),           dir(rng),           dir(rng)};
        const double n = sqrt(ray[3] * ray[3] + ray[4] * ray[4] + ray[5] * ray[5]);
        for (int a = 3; a < 6; a++)
            ray[a] /= n;
        rays.push_back(ray);
    }
    USub* g = grids[0].get();
    auto runAll = [&] {
        std::vector<std::vector<SSubObj*>> out;
        for (const auto& r : rays)
            out.push_back(ToVector(USubIntersect(g, r.data(), r.data() + 3)));
        return out;
    };
    const auto want = runAll();
    std::vector<std::vector<std::vector<SSubObj*>>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&, t] {
            for (int rep = 0; rep < 3; rep++)
                got[t] = runAll();
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(got[t], want) << "thread " << t;
}

} // namespace
