// Triangulation: the three methods on triangles, quads, an L-shaped hexagon
// and random simple polygons, failures unwinding them, and the planar tests
// (segment contact, keyhole bridges, first corners).
#include <math.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include <sollum/ckpt.h>

#include <quillon/pvmathpoly.h>

#include "fault_points.h"
#include "pvmath_fixture.h"

namespace {

using Tri = std::array<MeshVertex*, 3>;

class TriTest : public PolyGeomTest
{
protected:
    static std::vector<Tri> Triangles(MeshPolygon* p, int method)
    {
        std::vector<Tri> out;
        PolygonTriangulate(
            p,
            [](void* data, MeshPolygon*, MeshVertex* a, MeshVertex* b, MeshVertex* c) {
                static_cast<std::vector<Tri>*>(data)->push_back({a, b, c});
            },
            &out, method);
        return out;
    }

    static std::vector<MeshVertex*> Corners(MeshPolygon* p)
    {
        return std::vector<MeshVertex*>(p->vertexList, p->vertexList + p->vertexCount);
    }
};

TEST_F(TriTest, TrianglesQuadsAndTheLShape)
{
    MeshPolygon* triangle = Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshVertex** t = triangle->vertexList;
    for (int method : {0, 1, 2, 7})
        EXPECT_EQ(Triangles(triangle, method), (std::vector<Tri>{{t[0], t[1], t[2]}})) << method;
    EXPECT_TRUE(Triangles(Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Curve()), 0).empty());
    EXPECT_TRUE(Triangles(Polygon({{0, 0}, {1, 0}}), 0).empty());
    EXPECT_TRUE(Triangles(Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 7).empty());

    // A convex quad under the strip method: a zig-zag from the best corner.
    MeshPolygon* quad = Polygon({{0, 0}, {2, 0}, {2.2, 1}, {0, 1.1}});
    MeshVertex** q = quad->vertexList;
    const int s = VertexGoodPoint(q, 4, mesh);
    auto at = [&](int k) { return q[(s + k) % 4]; };
    EXPECT_EQ(Triangles(quad, 1), (std::vector<Tri>{{at(0), at(1), at(3)}, {at(2), at(3), at(1)}}));

    // The L shape is concave: the strip declines and the split method cuts it.
    MeshPolygon* ell = Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(PolygonIsConvex(mesh, ell), 0);
    EXPECT_EQ(PolygonTriangulateStrip(
                  ell, [](void*, MeshPolygon*, MeshVertex*, MeshVertex*, MeshVertex*) {}, nullptr),
              0);
    double sum = 0.0;
    const std::vector<Tri> cut = Triangles(ell, 1);
    EXPECT_EQ(cut.size(), 4u);
    for (const Tri& tri : cut) {
        const double a = Area({tri[0], tri[1], tri[2]});
        EXPECT_GT(a, 0.0);
        sum += a;
    }
    EXPECT_NEAR(sum, 3.0, 1e-9);
}

// Convex, star and comb polygons, listed from every kind of corner: n - 2
// triangles of the polygon's vertices, covering its area in its winding
// (corner 3 of a comb is a notch: a reflex first corner).
TEST_F(TriTest, RandomSimplePolygonsUnderTheEarAndSplitMethods)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> radius(0.4, 1.0), unit(0.0, 1.0);
    std::vector<std::vector<std::array<double, 2>>> shapes;
    for (int n : {5, 12, 49, 60, 90}) {
        std::vector<std::array<double, 2>> convex, star;
        for (int i = 0; i < n; ++i) {
            const double angle = 2.0 * M_PI * (i + 0.3 * unit(random)) / n;
            convex.push_back({cos(angle), sin(angle)});
            const double r = radius(random);
            star.push_back({r * cos(angle), r * sin(angle)});
        }
        shapes.push_back(convex);
        shapes.push_back(star);
    }
    for (int teeth : {3, 30}) {
        std::vector<std::array<double, 2>> comb = {{0, 0}, {double(teeth), 0}};
        for (int i = teeth; i >= 1; --i) {
            comb.push_back({double(i), 2});
            comb.push_back({i - 0.5, 0.5});
        }
        comb.push_back({0, 2});
        shapes.push_back(comb);
    }
    for (const auto& shape : shapes) {
        const int n = static_cast<int>(shape.size());
        for (int start : {0, 3, 1 + static_cast<int>(unit(random) * (n - 1))}) {
            std::vector<std::array<double, 2>> rotated(shape.begin() + start, shape.end());
            rotated.insert(rotated.end(), shape.begin(), shape.begin() + start);
            MeshPolygon* p = Polygon(rotated);
            const std::vector<MeshVertex*> corners = Corners(p);
            const std::set<MeshVertex*> own(corners.begin(), corners.end());
            const double area = Area(corners);
            for (int method : {0, 2}) {
                const std::vector<Tri> cut = Triangles(p, method);
                ASSERT_EQ(static_cast<int>(cut.size()), n - 2) << n << " " << method;
                double sum = 0.0;
                for (const Tri& tri : cut) {
                    for (MeshVertex* v : tri)
                        EXPECT_TRUE(own.count(v));
                    const double a = Area({tri[0], tri[1], tri[2]});
                    EXPECT_GT(a, -1e-12) << n << " from " << start << " method " << method;
                    sum += a;
                }
                EXPECT_NEAR(sum, area, 1e-9 * n) << n << " from " << start << " method " << method;
            }
        }
    }
}

// Every scratch list goes back to the pool when a failure unwinds the ear or
// the split method: a triangle function that fails, and each allocation of
// a run failing in turn. The pool is kept busy meanwhile, so that every list
// the run takes is a new allocation (the sub-lists of the split method too).
TEST_F(TriTest, FailuresHandEveryScratchListBack)
{
    // A star of 120 corners (split twice over) and a 12-corner one (ears).
    auto star = [&](int n) {
        std::vector<std::array<double, 2>> points;
        for (int i = 0; i < n; ++i) {
            const double r = i % 2 ? 0.6 : 1.0, angle = 2.0 * M_PI * i / n;
            points.push_back({r * cos(angle), r * sin(angle)});
        }
        return Polygon(points);
    };
    struct Run
    {
        int triangles = 0;
        int failAt = -1;
    };
    auto count = [](void* data, MeshPolygon*, MeshVertex*, MeshVertex*, MeshVertex*) {
        auto* run = static_cast<Run*>(data);
        if (run->triangles++ == run->failAt)
            CkptRecover(ZTe_ABORT);
    };
    // Takes every free block of the pool.
    auto exhaust = [] {
        std::vector<void*> held;
        for (;;) {
            FaultPoints counting(FaultKind::Alloc, 0);
            held.push_back(TempAcquireFast(64));
            if (FaultPoints::count() > 0)
                return held;
        }
    };
    for (int method : {POLY_TRIANGULATE_EARS, POLY_TRIANGULATE_SPLIT}) {
        SCOPED_TRACE(method);
        const int n = method == POLY_TRIANGULATE_EARS ? 12 : 120;
        MeshPolygon* p = star(n);
        const int idle = TempBuffersInUse();
        for (int failAt : {0, n / 2, n - 3}) {
            Run run;
            run.failAt = failAt;
            EXPECT_EQ(CkptBoundary([&] { PolygonTriangulate(p, count, &run, method); }), ZTe_ABORT);
            EXPECT_EQ(TempBuffersInUse(), idle) << failAt;
        }
        for (long k = 1;; ++k) {
            SCOPED_TRACE(k);
            std::vector<void*> held = exhaust();
            const int busy = TempBuffersInUse();
            Run run;
            ZTresult code;
            bool fired;
            {
                FaultPoints faults(FaultKind::Alloc, k);
                code = CkptBoundary([&] { PolygonTriangulate(p, count, &run, method); });
                fired = FaultPoints::fired();
            }
            EXPECT_EQ(TempBuffersInUse(), busy);
            for (void* block : held)
                TempRelease(block);
            if (!fired) {
                EXPECT_EQ(code, ZTe_OK);
                EXPECT_EQ(run.triangles, n - 2);
                EXPECT_GT(k, 1); // the runs did allocate
                break;
            }
            EXPECT_EQ(code, ZTe_OUTOFMEMORY);
        }
    }
}

TEST_F(TriTest, LongListsSplitFromFiftyVertices)
{
    for (int n : {49, 50}) {
        std::vector<std::array<double, 2>> points;
        for (int i = 0; i < n; ++i)
            points.push_back({cos(2 * M_PI * i / n), sin(2 * M_PI * i / n)});
        MeshPolygon* p = Polygon(points);
        AxisTest test;
        PolygonSetTestAxis(mesh, p, &test);
        int a = -1, b = -1, ca = -1, cb = -1;
        const int split = VertexSplitList(&test, mesh, n, p->vertexList, &a, &b, &ca, &cb);
        if (n == 49) {
            EXPECT_EQ(split, 0);
            EXPECT_EQ(a, -1); // untouched
        } else {
            ASSERT_EQ(split, 1);
            EXPECT_GE(ca, 4);
            EXPECT_GE(cb, 4);
            EXPECT_EQ(ca + cb, n + 2);
            EXPECT_EQ((a + ca - 1) % n, b);
        }
    }
}

TEST_F(TriTest, PlanarTests)
{
    AxisTest test;
    AxisTestSet(&test, 2);
    const double a0[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, b1[3] = {0, 1, 0};
    double s = -1.0;
    EXPECT_EQ(EdgeIntersectTolByPos(&test, a0, a1, a0, b1, 1e-10, &s), 1);
    EXPECT_EQ(s, 0.0);
    const double c0[3] = {0, 1, 0}, c1[3] = {1, 1, 0};
    EXPECT_EQ(EdgeIntersectTolByPos(&test, a0, a1, c0, c1, 1e-10, &s), 3);
    const double d0[3] = {0.25, -1, 0}, d1[3] = {0.25, 1, 0};
    EXPECT_EQ(EdgeIntersectTolByPos(&test, a0, a1, d0, d1, 1e-10, &s), 0);
    EXPECT_DOUBLE_EQ(s, 0.25);

    // A square with a slit to an inner square: the slit runs both ways.
    std::vector<MeshVertex*> o, i;
    for (auto [x, y] : std::vector<std::array<double, 2>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}})
        o.push_back(Vertex(mesh, x, y));
    for (auto [x, y] : std::vector<std::array<double, 2>>{{1, 1}, {1, 3}, {3, 3}, {3, 1}})
        i.push_back(Vertex(mesh, x, y));
    MeshPolygon* keyhole = AddFace(mesh, {o[0], o[1], o[2], o[3], o[0], i[0], i[1], i[2], i[3], i[0]});
    EXPECT_EQ(PolygonEdgeIsKeyholeBridge(keyhole, o[0], i[0]), 1);
    EXPECT_EQ(PolygonEdgeIsKeyholeBridge(keyhole, o[0], o[1]), 0);

    EXPECT_EQ(PolygonFirstConvex(mesh, Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})), 1);
    EXPECT_EQ(PolygonFirstConvex(mesh, Polygon({{1, 1}, {0, 0}, {2, 0}, {3, 1}, {0, 2}})), -1);
    EXPECT_EQ(PolygonFirstConvex(mesh, Polygon({{0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})), 0);
    EXPECT_EQ(PolygonFirstConvex(mesh, Polygon({{0, 0}, {1, 0}})), 0);
}

} // namespace
