// Picking queries: ray hits and their rules, the nearest polygon to a point
// and its search box, nearest vertices and corner records with their ties,
// and both polygon query forms against a brute-force search, also from
// several threads at once.
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include <sollum/geomdist.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathquery.h>

#include "pvmath_fixture.h"

namespace {

class QueryTest : public PVMathTest
{
protected:
    // A unit square at height z, wound counter-clockwise seen from above.
    MeshPolygon* Square(double z, double x = 0.0)
    {
        return Polygon3({{x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 1, z}});
    }
};

const double kDown[3] = {0, 0, -1};
const double kUp[3] = {0, 0, 1};

using RayFn = MeshPolygon* (*)(Mesh*, int, uint32_t, int, int, const double*, const double*, const double*,
                               double*, double*, VMap*, double*);
using PointFn = MeshPolygon* (*)(Mesh*, int, uint32_t, const double*, double, double*, double*, double*,
                                 VMap*, double*);
const RayFn kRays[] = {MeshHitTestByRay, MeshHitTestByRayThread};
const PointFn kPoints[] = {MeshDistanceToPoint, MeshDistanceToPointThread};

TEST_F(QueryTest, RaysReportTheNearestHitByTheirRules)
{
    MeshPolygon* low = Square(0);
    MeshPolygon* high = Square(2);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    for (int i = 0; i < 4; ++i) {
        const float value[2] = {i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
        VMapSet(uv, high->vertexList[i], value);
    }
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    for (RayFn ray : kRays) {
        SCOPED_TRACE(ray == MeshHitTestByRay ? "main" : "thread");
        double d = 0, n[3], t[2];
        const double above[3] = {0.25, 0.75, 5};
        EXPECT_EQ(ray(mesh, 0x3, 0, 0, 1, above, kDown, nullptr, &d, n, uv, t), high);
        EXPECT_DOUBLE_EQ(d, 3.0);
        EXPECT_DOUBLE_EQ(std::fabs(n[2]), 1.0);
        EXPECT_NEAR(t[0], 0.25, 1e-6);
        EXPECT_NEAR(t[1], 0.75, 1e-6);
        const double between[3] = {0.5, 0.5, 1.5};
        EXPECT_EQ(ray(mesh, 0x3, 0, 0, 1, between, kDown, nullptr, &d, nullptr, nullptr, nullptr), low);
        EXPECT_DOUBLE_EQ(d, 1.5);
        EXPECT_EQ(ray(mesh, 0x3, 0, 0, 0, between, kDown, nullptr, &d, nullptr, nullptr, nullptr), high);
        EXPECT_DOUBLE_EQ(d, -0.5);
        // Seen from below the squares show their backs.
        const double below[3] = {0.5, 0.5, -1};
        EXPECT_EQ(ray(mesh, 0x3, 0, 1, 1, below, kUp, nullptr, &d, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(ray(mesh, 0x3, 0, 0, 1, below, kUp, nullptr, &d, nullptr, nullptr, nullptr), low);
        EXPECT_EQ(ray(mesh, 0x3, 0, 1, 1, above, kDown, nullptr, &d, nullptr, nullptr, nullptr), high);
        // Marks: a masked polygon is passed over.
        MeshMarkPolygon(high, 0x10);
        EXPECT_EQ(ray(mesh, 0x3, 0x10, 0, 1, above, kDown, nullptr, &d, nullptr, nullptr, nullptr), low);
        MeshMarkPolygon(high, 0x10 << 16);
        // A scale moves the squares: z 2 scaled by 2 lies at 4.
        const double scale[3] = {1, 1, 2};
        EXPECT_EQ(ray(mesh, 0x3, 0, 0, 1, above, kDown, scale, &d, nullptr, nullptr, nullptr), high);
        EXPECT_DOUBLE_EQ(d, 1.0);
    }
}

TEST_F(QueryTest, HiddenAndTwoVertexPolygonsAreNeverFound)
{
    MeshPolygon* hidden = Square(1);
    MeshMarkPolygon(hidden, MESH_MARK_HIDE);
    Polygon3({{0, 0.5, 0.5}, {1, 0.5, 0.5}});
    MeshPolygon* low = Square(0);
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    const double above[3] = {0.5, 0.5, 5};
    const double point[3] = {0.5, 0.5, 0.9};
    for (int f = 0; f < 2; ++f) {
        double d = 0;
        EXPECT_EQ(kRays[f](mesh, 0x3, 0, 0, 1, above, kDown, nullptr, &d, nullptr, nullptr, nullptr), low);
        EXPECT_EQ(kPoints[f](mesh, 0x3, 0, point, 0, &d, nullptr, nullptr, nullptr, nullptr), low);
        EXPECT_DOUBLE_EQ(d, 0.9);
    }
}

TEST_F(QueryTest, TheSearchBoxOfThePointQuery)
{
    MeshPolygon* square = Square(0);
    const double far[3] = {0.5, 0.5, 10};
    for (PointFn query : kPoints) {
        double d = 0, closest[3], n[3];
        EXPECT_EQ(query(mesh, 0x2, 0, far, 0.0, &d, closest, n, nullptr, nullptr), square);
        EXPECT_DOUBLE_EQ(d, 10.0);
        EXPECT_DOUBLE_EQ(closest[0], 0.5);
        EXPECT_DOUBLE_EQ(std::fabs(n[2]), 1.0);
        EXPECT_EQ(query(mesh, 0x2, 0, far, 5.0, &d, nullptr, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(query(mesh, 0x2, 0, far, 10.5, &d, nullptr, nullptr, nullptr, nullptr), square);
    }
}

TEST_F(QueryTest, NearestVerticesTieOnTheirFeetThenTheFirstVisited)
{
    MeshVertex* a = Vertex(mesh, 5, 0, 1);
    MeshVertex* b = Vertex(mesh, 1, 0, -1); // as far from z = 0, its foot nearer the origin
    MeshVertex* c = Vertex(mesh, -1, 0, 1); // a foot as near as b's
    MeshVertex* hidden = Vertex(mesh, 0, 0, 0);
    MeshMarkVertex(hidden, MESH_MARK_HIDE);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    const double origin[3] = {0, 0, 0};
    double d = 0, p[3];
    EXPECT_EQ(MeshClosestVertexToPlane(mesh, 0, 0, origin, kUp, &d, p), b);
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_EQ(MeshClosestVertexToPlane(mesh, 0x1, 0, origin, kUp, &d, p), nullptr); // none marked
    MeshMarkVertex(a, 0x1);
    EXPECT_EQ(MeshClosestVertexToPlane(mesh, 0x1, 0, origin, kUp, &d, p), a);
    // The line along x: all three lie at distance 1, the feet decide.
    const double x[3] = {1, 0, 0};
    EXPECT_EQ(MeshClosestVertexToLine(mesh, 0, 0, origin, x, &d, p), b);
    EXPECT_DOUBLE_EQ(d, 1.0);
    (void)c;
}

TEST_F(QueryTest, TheNearestCornerRecordWithMarkRules)
{
    MeshPolygon* tri = Polygon({{0, 0}, {1, 0}, {0, 1}});
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    const float values[3][2] = {{0.1f, 0.0f}, {0.5f, 0.0f}, {0.9f, 0.0f}};
    for (int i = 0; i < 3; ++i)
        VMapSet(uv, tri->vertexList[i], values[i]);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    MeshDiscoTable* table = MeshDiscoAllocate(mesh);
    MeshMarkDisco(MeshGetDisco(table, nullptr, tri->vertexList[0], tri), 0x3);
    MeshMarkDisco(MeshGetDisco(table, nullptr, tri->vertexList[1], tri), 0x2);
    MeshMarkDisco(MeshGetDisco(table, nullptr, tri->vertexList[2], tri), 0x2);
    const double origin[3] = {0, 0, 0};
    const double x[3] = {1, 0, 0};
    double d = 0, p[3];
    MeshDisco* found = MeshClosestDiscoToPlane(uv, 0x00010002, 0, origin, x, &d, p);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->vertex, tri->vertexList[1]);
    EXPECT_NEAR(d, 0.5, 1e-6);
    EXPECT_EQ(MeshClosestDiscoToPlane(uv, 0x2, 1, origin, x, &d, p)->vertex, tri->vertexList[0]);
    EXPECT_NEAR(p[0], 0.1, 1e-6);
    EXPECT_EQ(MeshClosestDiscoToPlane(uv, 0x4, 0, origin, x, &d, p), nullptr);
}

// --- Against a brute-force search over all triangles ---

struct Probe
{
    double origin[3];
    double direction[3];
    double rayDistance; // NAN for a miss
    double pointDistance;
};

TEST_F(QueryTest, BothFormsAgreeWithABruteForceSearchAlsoOnFourThreads)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<std::array<double, 3>, 3>> triangles;
    for (int i = 0; i < 150; ++i) {
        std::array<double, 3> c = {unit(random) * 4, unit(random) * 4, unit(random) * 4};
        std::array<std::array<double, 3>, 3> t;
        for (auto& v : t)
            for (int k = 0; k < 3; ++k)
                v[k] = c[k] + (unit(random) - 0.5) * 0.8;
        triangles.push_back(t);
        Polygon3({t[0], t[1], t[2]});
    }
    std::vector<Probe> probes;
    for (int i = 0; i < 60; ++i) {
        Probe p = {};
        // Most rays aim at a triangle's centre, the others anywhere.
        const auto& aim = triangles[random() % triangles.size()];
        for (int k = 0; k < 3; ++k) {
            p.origin[k] = unit(random) * 6 - 1;
            p.direction[k] =
                i % 4 ? (aim[0][k] + aim[1][k] + aim[2][k]) / 3 - p.origin[k] : unit(random) - 0.5;
        }
        p.rayDistance = NAN;
        p.pointDistance = INFINITY;
        for (const auto& t : triangles) {
            double hit = 0, u = 0, v = 0, nearest[3], s = 0, r = 0;
            if (IntersectTriangle(p.origin, p.direction, t[0].data(), t[1].data(), t[2].data(), 0, &hit, &u,
                                  &v)
                && hit >= 0 && !(hit >= p.rayDistance))
                p.rayDistance = hit;
            const double d = std::sqrt(
                DistancePointTriangle(p.origin, t[0].data(), t[1].data(), t[2].data(), nearest, &s, &r));
            p.pointDistance = std::min(p.pointDistance, d);
        }
        probes.push_back(p);
    }
    auto check = [&](RayFn ray, PointFn point, const Probe& p) {
        double d = NAN;
        const bool hit =
            ray(mesh, 0x3, 0, 0, 1, p.origin, p.direction, nullptr, &d, nullptr, nullptr, nullptr);
        int failures = 0;
        failures += hit != !std::isnan(p.rayDistance);
        failures += hit && std::fabs(d - p.rayDistance) > 1e-5;
        point(mesh, 0x3, 0, p.origin, 0.0, &d, nullptr, nullptr, nullptr, nullptr);
        failures += std::fabs(d - p.pointDistance) > 1e-5;
        return failures;
    };
    int hits = 0;
    for (const Probe& p : probes) {
        hits += !std::isnan(p.rayDistance);
        EXPECT_EQ(check(MeshHitTestByRay, MeshDistanceToPoint, p), 0);
        EXPECT_EQ(check(MeshHitTestByRayThread, MeshDistanceToPointThread, p), 0);
    }
    EXPECT_GT(hits, 30);
    int failures[4] = {};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (const Probe& p : probes)
                failures[w] += check(MeshHitTestByRayThread, MeshDistanceToPointThread, p);
        });
    for (std::thread& t : workers)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
