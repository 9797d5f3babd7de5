// Splines: curve and bezier encoding, ranges and position arrays, the
// parameter mapping with and without the length table, arc length and the
// nearest point; the scans, vertices along a spline and intersections.
#include <math.h>

#include <array>
#include <vector>

#include <sollum/debug.h>

#include <assert_made.h>

#include <quillon/pvmathspline.h>

#include "capture.h"
#include "pvmath_fixture.h"

namespace {

using P3 = std::array<double, 3>;

class SplineTest : public PolyGeomTest
{
protected:
    static PolyType* Bezier() { return PolyTypeCodeLookup(POLY_BEZIER); }

    MeshPolygon* CurveOf(const std::vector<P3>& points, int flags = 0, PolyType* type = nullptr)
    {
        MeshPolygon* p = Polygon3(points, type ? type : Curve());
        p->head.sysFlags |= static_cast<uint32_t>(flags);
        return p;
    }
    static P3 At(const Spline* s, double u)
    {
        P3 out;
        SplineEval0(s, u, out.data());
        return out;
    }
    static void ExpectNear(const P3& a, const P3& b, double tol = 1e-6)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
    }
};

// Straight inputs stay straight at uniform speed.
TEST_F(SplineTest, StraightCurvesRunAtUniformSpeed)
{
    struct Case
    {
        std::vector<P3> points;
        int segments;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {3, 0, 0}}, 1},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 3},
    };
    for (const Case& c : cases) {
        Spline* s = SplineEncode(mesh, CurveOf(c.points));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SplineNumSegment(s), c.segments);
        for (double u : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
            ExpectNear(At(s, u), {3 * u, 0, 0});
        double d[3];
        SplineEval1(s, 0.3, d);
        EXPECT_NEAR(d[0], 3.0, 1e-6);
        EXPECT_EQ(SplineIsClosed(s), 0);
        SplineDestroy(s);
    }
}

TEST_F(SplineTest, ControlOnlyEndsAndConstantRange)
{
    // Both ends only control points: the curve is the middle vertex alone.
    Spline* s = SplineEncode(mesh, CurveOf({{0, 0, 0}, {1, 2, 3}, {2, 0, 0}}, 3));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SplineNumSegment(s), 1);
    ExpectNear(At(s, 0.0), {1, 2, 3});
    ExpectNear(At(s, 0.7), {1, 2, 3});
    EXPECT_EQ(SplineIsClosed(s), 1);
    SplineDestroy(s);

    // The first vertex only shapes the start tangent.
    MeshPolygon* curve = CurveOf({{0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}}, 1);
    s = SplineEncode(mesh, curve);
    ASSERT_MADE(s);
    EXPECT_EQ(SplineNumSegment(s), 2);
    ExpectNear(At(s, 0.0), {1, 0, 0});
    Cubic c;
    CubicEncode(&c, mesh, curve, 0);
    for (double t : {0.0, 0.3, 1.0}) {
        P3 a, b;
        CubicEval0(&c, t, a.data());
        SplineEval0(s, t / 2, b.data());
        ExpectNear(a, b);
    }
    SplineDestroy(s);
}

TEST_F(SplineTest, BezierSegmentsAndOtherTypes)
{
    std::vector<P3> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({double(i), double(i % 2), 0});
    const std::pair<int, int> cases[] = {{7, 2}, {4, 1}, {3, 0}};
    for (auto [n, segments] : cases) {
        std::vector<P3> points(seven.begin(), seven.begin() + n);
        Spline* s = SplineEncode(mesh, CurveOf(points, 0, Bezier()));
        EXPECT_EQ(SplineNumSegment(s), segments) << n;
        if (s) {
            ExpectNear(At(s, 0.0), points[0]);
            ExpectNear(At(s, 1.0), points[3 * segments]);
        }
        SplineDestroy(s);
    }
    MeshPolygon* face = Polygon({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(SplineEncode(mesh, face), nullptr);
    Cubic c;
    EXPECT_EQ(SplineEdgeCubic(mesh, face, 0, &c), nullptr);
    const double pts[2][3] = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(SplinePartialEncodeV(pts, 2, Face(), 0, 0, 1), nullptr);
}

TEST_F(SplineTest, ReversedRangeAndEdgeCubics)
{
    const std::vector<P3> points = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}, {6, 1, 0}};
    MeshPolygon* curve = CurveOf(points);
    Spline* forward = SplineEncode(mesh, curve);
    ASSERT_MADE(forward);
    Spline* backward = SplinePartialEncode(mesh, curve, 4, 0);
    ASSERT_EQ(SplineNumSegment(backward), 4);
    for (double u : {0.0, 0.2, 0.45, 0.9, 1.0})
        ExpectNear(At(backward, u), At(forward, 1.0 - u));
    for (int e = 0; e < 4; ++e) {
        Cubic c;
        ASSERT_EQ(SplineEdgeCubic(mesh, curve, e, &c), &c);
        const Cubic* own = SplineGetCubic(forward, e);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(c.a[i], own->a[i]);
            EXPECT_DOUBLE_EQ(c.b[i], own->b[i]);
            EXPECT_DOUBLE_EQ(c.c[i], own->c[i]);
            EXPECT_DOUBLE_EQ(c.d[i], own->d[i]);
        }
    }
    // The same positions as an array give the same curve.
    double array[5][3];
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 3; ++i)
            array[k][i] = points[k][i];
    Spline* v = SplineEncodeV(array, 5);
    ASSERT_MADE(v);
    for (double u : {0.1, 0.6})
        ExpectNear(At(v, u), At(forward, u));
    SplineDestroy(v);
    SplineDestroy(backward);
    SplineDestroy(forward);
}

TEST_F(SplineTest, DerivativeScalesWithCount)
{
    const double array[5][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 2, 0}, {4, 0, 0}};
    Spline* s = SplineEncodeV(array, 5);
    ASSERT_EQ(SplineNumSegment(s), 4);
    double d[3], local[3], ref[3], t;
    SplineEval1(s, 0.6, d);
    SplineEval1d(s, 0.6, local);
    EXPECT_EQ(SplineSegment(s, 0.6, &t), 2);
    EXPECT_NEAR(t, 0.4, 1e-12);
    CubicEval1(SplineGetCubic(s, 2), t, ref);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(d[i], 4 * ref[i], 1e-12);
        EXPECT_NEAR(local[i], ref[i], 1e-12);
    }
    EXPECT_EQ(SplineEval1n(s, 0.6, d), 1);
    EXPECT_NEAR(sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-12);
    SplineDestroy(s);
}

TEST_F(SplineTest, LengthTableGivesUniformArcLength)
{
    // Short and long spans: the plain parameter is far from uniform.
    const double array[4][3] = {{0, 0, 0}, {0.2, 0, 0}, {0.4, 0.1, 0}, {5, 3, 0}};
    Spline* s = SplineEncodeV(array, 4);
    ASSERT_MADE(s);
    const double total = SplineArcLength(s, 0.0, 1.0);
    EXPECT_EQ(SplineArcLength(s, 0.7, 0.3), 0.0);
    EXPECT_EQ(SplineArcLength(s, 1.5, 2.0), 0.0); // both clamped to 1
    EXPECT_NEAR(SplineArcLength(s, -1.0, 0.4) + SplineArcLength(s, 0.4, 2.0), total, 1e-9);
    const P3 before = At(s, 0.5);

    SplineReparmLen(s);
    ASSERT_NE(s->lengthTable, nullptr);
    // The half-arc point: the arc from 0 to the parameter of At(s, 0.5).
    const double half = SplinePointClosestToPos(s, At(s, 0.5).data(), nullptr, nullptr);
    EXPECT_NEAR(half, 0.5, 1e-4);
    double t;
    const int i = SplineSegment(s, 0.5, &t);
    const double u = (i + t) / 3.0;
    Spline* plain = SplineDuplicate(s);
    ASSERT_MADE(plain);
    SplineReparmLen(plain); // a copy keeps the table; rebuilding gives the same one
    ExpectNear(At(plain, 0.5), At(s, 0.5));
    SplineDestroy(plain);
    // Measured on the plain parameter by dense chords, the point lies at
    // half the length.
    Spline* bare = SplineEncodeV(array, 4);
    ASSERT_MADE(bare);
    auto chords = [&](double to) {
        double length = 0.0;
        P3 prev = At(bare, 0.0);
        for (int k = 1; k <= 4000; ++k) {
            const P3 next = At(bare, to * k / 4000);
            length +=
                sqrt((next[0] - prev[0]) * (next[0] - prev[0]) + (next[1] - prev[1]) * (next[1] - prev[1]));
            prev = next;
        }
        return length;
    };
    EXPECT_NEAR(chords(u) / chords(1.0), 0.5, 1e-4);
    SplineDestroy(bare);
    EXPECT_GT(fabs(At(s, 0.5)[0] - before[0]), 0.1);
    ExpectNear(At(s, 0.0), {0, 0, 0});
    ExpectNear(At(s, 1.0), {5, 3, 0});
    SplineDestroy(s);
}

TEST_F(SplineTest, NearestPointAndRecode)
{
    const double array[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Spline* s = SplineEncodeV(array, 3);
    ASSERT_MADE(s);
    double distance, point[3];
    const double beyond[3] = {5, 1, 0};
    EXPECT_EQ(SplinePointClosestToPos(s, beyond, &distance, point), 1.0);
    EXPECT_NEAR(distance, sqrt(10.0), 1e-9);
    const double junction[3] = {1, 1, 0};
    EXPECT_NEAR(SplinePointClosestToPos(s, junction, nullptr, nullptr), 0.5, 1e-9);

    // Recoding drops the length table and keeps the record.
    SplineReparmLen(s);
    EXPECT_EQ(SplineRecodeV(s, array, 3, 2, 0), s);
    EXPECT_EQ(s->lengthTable, nullptr);
    ExpectNear(At(s, 0.25), {1.5, 0, 0});
    EXPECT_EQ(SplineRecodeV(s, array, 3, 1, 1), s);
    EXPECT_EQ(SplineNumSegment(s), 0);
    EXPECT_EQ(s->cubics, nullptr);
    SplineDestroy(s);

    s = SplineEncodeV(array, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SplineNumSegment(s), 0);
    SplineDestroy(s);
}

TEST_F(SplineTest, EncodeByVertices)
{
    MeshVertex* a = Vertex(mesh, 0, 0, 0);
    ASSERT_MADE(a);
    MeshVertex* b = Vertex(mesh, 3, 0, 0);
    ASSERT_MADE(b);
    MeshVertex* prev = Vertex(mesh, -1, 1, 0);
    ASSERT_MADE(prev);
    MeshVertex* next = Vertex(mesh, 4, 1, 0);
    ASSERT_MADE(next);
    Cubic c;
    EXPECT_EQ(CubicEncodeByVrts(&c, mesh, a, b, nullptr, next), 1.0);
    P3 mid;
    CubicEval0(&c, 0.5, mid.data());
    ExpectNear(mid, {1.5, 0, 0});
    const double dot = CubicEncodeByVrts(&c, mesh, a, b, prev, next);
    double t0[3], t1[3];
    CubicEval1(&c, 0.0, t0);
    CubicEval1(&c, 1.0, t1);
    EXPECT_NEAR(dot, t0[0] * t1[0] + t0[1] * t1[1] + t0[2] * t1[2], 1e-9);
    EXPECT_LT(t0[1], 0.0); // it bends away from the previous vertex
}

std::vector<double> Params(int (*scan)(Spline*, SplineScanFunc, void*, double), Spline* s, double angle)
{
    std::vector<double> out;
    scan(
        s, [](void* user, double u, const double*) { static_cast<std::vector<double>*>(user)->push_back(u); },
        &out, angle);
    return out;
}

TEST_F(SplineTest, ScansOfStraightSplines)
{
    const double line[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Spline* s = SplineEncodeV(line, 4);
    ASSERT_MADE(s);
    EXPECT_EQ(Params(SplineScanF, s, 0.1), (std::vector<double>{0.0, 1.0}));

    std::vector<double> even;
    const int n = SplineScan(
        s, [](void* user, double u, const double*) { static_cast<std::vector<double>*>(user)->push_back(u); },
        &even, 0);
    ASSERT_EQ(n, 5 * 3 + 1);
    ASSERT_EQ(even.size(), 16u);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(even[k], k / 15.0, 1e-12);

    // Fixed steps: pi / 0.25 = 12 per segment; the cache follows the
    // segment count.
    Spline* two = SplineEncodeV(line, 3);
    ASSERT_MADE(two);
    const std::vector<double> fixed = Params(SplineScanFixed, two, 0.25);
    ASSERT_EQ(fixed.size(), 25u);
    for (int k = 0; k < 25; ++k)
        EXPECT_NEAR(fixed[k], k / 24.0, 1e-12);
    EXPECT_EQ(CacheSplineParamsFixed(two, 0.25), 25);
    SplineRecodeV(two, line, 4, 0, 3);
    EXPECT_EQ(SplineScanFixed(two, nullptr, nullptr, 0.25), 37);
    EXPECT_EQ(Params(SplineScanFixed, two, 0.25).size(), 37u);
    EXPECT_EQ(CacheSplineParamsFixed(two, 0.25), 37);
    EXPECT_EQ(SplineScanSegmentFixed(two, nullptr, nullptr, 0.25, 3), 0);
    EXPECT_EQ(SplineScanRange(two, nullptr, nullptr, 0.1, 0.8, 0.2), 0);
    SplineDestroy(two);
    SplineDestroy(s);
}

TEST_F(SplineTest, AdaptiveStepsStayWithinBounds)
{
    const double wave[5][3] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 2, 1}, {4, 0, 0}};
    Spline* s = SplineEncodeV(wave, 5);
    ASSERT_MADE(s);
    std::vector<double> u;
    SplineScan(
        s, [](void* user, double x, const double*) { static_cast<std::vector<double>*>(user)->push_back(x); },
        &u, 0);
    ASSERT_GE(u.size(), 3u);
    EXPECT_EQ(u.front(), 0.0);
    EXPECT_EQ(u.back(), 1.0);
    const double smax = 1.0 / 16, smin = 1.0 / 40;
    for (size_t k = 1; k + 1 < u.size(); ++k) {
        const double step = u[k] - u[k - 1];
        if (u[k] == 1.0 - smin)
            continue; // pulled back to the last smallest step
        EXPECT_LE(step, smax + 1e-12) << k;
        EXPECT_GE(step, smin - 1e-12) << k;
    }
    // A finer angle gives more points; the range scan keeps its ends.
    EXPECT_GT(SplineScanF(s, nullptr, nullptr, 0.02), SplineScanF(s, nullptr, nullptr, 0.2));
    std::vector<double> range;
    SplineScanRange(
        s, [](void* user, double x, const double*) { static_cast<std::vector<double>*>(user)->push_back(x); },
        &range, 0.1, 0.25, 0.5);
    ASSERT_GE(range.size(), 2u);
    EXPECT_EQ(range.front(), 0.25);
    EXPECT_EQ(range.back(), 0.5);

    Spline* both[] = {s, nullptr};
    SplineParms* parms = SplineParmsCreate(both, 2);
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->values[0], 0.0);
    EXPECT_EQ(parms->values[parms->count - 1], 1.0);
    SplineParmsDestroy(parms);
    SplineDestroy(s);
}

TEST_F(SplineTest, BezierPolygonScanReportsJunctionsOnce)
{
    MeshPolygon* bezier =
        CurveOf({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}}, 0, Bezier());
    const std::vector<double> u = [&] {
        std::vector<double> out;
        SplineScanPoly(
            mesh, bezier,
            [](void* user, double x, const double*) {
                static_cast<std::vector<double>*>(user)->push_back(x);
            },
            &out, 0.1);
        return out;
    }();
    ASSERT_GE(u.size(), 3u);
    for (size_t k = 1; k < u.size(); ++k)
        EXPECT_LT(u[k - 1], u[k]) << k;
    EXPECT_EQ(u.back(), 2.0 / 7.0);
    EXPECT_EQ(SplineScanPoly(mesh, Polygon({{0, 0}, {1, 0}, {1, 1}}), nullptr, nullptr, 0.1), 0);
}

TEST_F(SplineTest, VerticesAlongSplines)
{
    const double loop[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    const double open[3][3] = {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}};
    for (int closed : {1, 0}) {
        Spline* s = closed ? SplineEncodeV(loop, 5) : SplineEncodeV(open, 3);
        ASSERT_MADE(s);
        const int before = MeshNumVrts(mesh);
        SplineVerts* v = SplineVertsCreate(s, mesh, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->count, SplineScan(s, nullptr, nullptr, 0));
        EXPECT_EQ(v->closed, closed);
        EXPECT_EQ(v->vertices[v->count - 1] == v->vertices[0], closed == 1);
        EXPECT_EQ(MeshNumVrts(mesh) - before, v->count - closed);
        SplineVertsDestroy(v);
        SplineDestroy(s);
    }
}

std::vector<std::pair<double, double>> Crossings(Spline* a, Spline* b, int max)
{
    std::vector<double> s1(static_cast<size_t>(max)), s2(static_cast<size_t>(max));
    const int n = SplineIntersect(a, b, max, s1.data(), s2.data());
    std::vector<std::pair<double, double>> out;
    for (int k = 0; k < n; ++k)
        out.emplace_back(s1[static_cast<size_t>(k)], s2[static_cast<size_t>(k)]);
    return out;
}

TEST_F(SplineTest, IntersectionsAreFoundOnceAndRefined)
{
    // Crossing at a node of both scans: seen by two segment pairs, kept once.
    const double h[3][3] = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    const double v[3][3] = {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}};
    Spline* a = SplineEncodeV(h, 3);
    ASSERT_MADE(a);
    Spline* b = SplineEncodeV(v, 3);
    ASSERT_MADE(b);
    auto found = Crossings(a, b, 4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].first, 0.5, 1e-9);
    EXPECT_NEAR(found[0].second, 0.5, 1e-9);

    // A bent curve crossing a line between its nodes: the refined
    // parameters meet far closer than the polyline would.
    const double arc[4][3] = {{0, -1, 0}, {0.7, -0.3, 0}, {0.7, 0.4, 0}, {0.1, 1.2, 0}};
    Spline* c = SplineEncodeV(arc, 4);
    ASSERT_MADE(c);
    found = Crossings(c, a, 4);
    ASSERT_EQ(found.size(), 1u);
    P3 p = At(c, found[0].first), q = At(a, found[0].second);
    ExpectNear(p, q, 1e-9);
    EXPECT_NEAR(p[1], 0.0, 1e-9);

    // Identical splines overlap everywhere: at most max pairs. Apart: none.
    Spline* same = SplineEncodeV(arc, 4);
    ASSERT_MADE(same);
    EXPECT_EQ(Crossings(c, same, 3).size(), 3u);
    const double far[2][3] = {{5, 5, 0}, {6, 7, 0}};
    Spline* d = SplineEncodeV(far, 2);
    ASSERT_MADE(d);
    EXPECT_TRUE(Crossings(c, d, 4).empty());
    for (Spline* s : {a, b, c, same, d})
        SplineDestroy(s);
}

TEST_F(SplineTest, NewtonFailuresKeepTheStartValues)
{
    // y = 0 and y = 1 never meet: parallel, the determinant is zero. The
    // curve (t, 1 + t^2) never meets the x axis either: 101 updates.
    const Cubic line = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Cubic above = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Cubic bowl = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    Spline* x = SplineAddCubic(nullptr, &line);
    ASSERT_MADE(x);
    Spline* y = SplineAddCubic(nullptr, &above);
    ASSERT_MADE(y);
    Spline* z = SplineAddCubic(nullptr, &bowl);
    ASSERT_MADE(z);
    AxisTest test;
    AxisTestSet(&test, 2);
    struct Case
    {
        Spline* other;
        const char* line;
    } cases[] = {{y, "SL_NewtonRaphson (ZERO DET) - det[0.000000] ds[0.000000] dt[0.000000]\n"},
                 {z, "SL_NewtonRaphson (COUNT OVER) - det["}};
    for (const Case& c : cases) {
        DebugCapture cap;
        DBenable(2);
        double s1 = 0.3, s2 = 0.4;
        EXPECT_EQ(SL_NewtonRaphson(c.other, x, &test, &s1, &s2), 0);
        DBenable(0);
        EXPECT_EQ(s1, 0.3);
        EXPECT_EQ(s2, 0.4);
        EXPECT_EQ(cap.str().rfind(c.line, 0), 0u) << cap.str();
    }
    // Agreement writes the parameters.
    Spline* diagonal = SplineAddCubic(nullptr, &bowl);
    ASSERT_MADE(diagonal);
    diagonal->cubics[0] = Cubic{{0, -1, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}};
    double s1 = 0.6, s2 = 0.4;
    EXPECT_EQ(SL_NewtonRaphson(diagonal, x, &test, &s1, &s2), 1);
    EXPECT_NEAR(s1, 0.5, 1e-9);
    EXPECT_NEAR(s2, 0.0, 1e-9);
    for (Spline* s : {x, y, z, diagonal})
        SplineDestroy(s);
}

} // namespace
