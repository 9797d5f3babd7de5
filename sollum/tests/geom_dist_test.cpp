// Distances, ray-triangle hits and areas.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/geomdist.h>

namespace {

void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// Triangle in z = 0 facing +z.
const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, 1, 0};

TEST(IntersectTriangle, BothModes)
{
    struct Case
    {
        const char* name;
        double o[3], d[3];
        int cull, hit;
        double t, u, v;
    } cases[] = {
        {"front", {0.25, 0.25, 5}, {0, 0, -1}, 1, 1, 5, 0.25, 0.25},
        {"front two-sided", {0.25, 0.25, 5}, {0, 0, -1}, 0, 1, 5, 0.25, 0.25},
        {"from behind, culled", {0.25, 0.25, -5}, {0, 0, 1}, 1, 0, 0, 0, 0},
        {"from behind, two-sided", {0.25, 0.25, -5}, {0, 0, 1}, 0, 1, 5, 0.25, 0.25},
        {"in plane, culled", {-1, 0.25, 0}, {1, 0, 0}, 1, 0, 0, 0, 0},
        {"in plane, two-sided", {-1, 0.25, 0}, {1, 0, 0}, 0, 0, 0, 0, 0},
        {"behind the origin", {0.25, 0.25, -5}, {0, 0, -1}, 1, 1, -5, 0.25, 0.25},
        {"behind the origin two-sided", {0.25, 0.25, -5}, {0, 0, -1}, 0, 1, -5, 0.25, 0.25},
        {"edge u = 0", {0, 0.5, 3}, {0, 0, -1}, 1, 1, 3, 0, 0.5},
        {"edge u = 0 two-sided", {0, 0.5, 3}, {0, 0, -2}, 0, 1, 1.5, 0, 0.5},
        {"just outside the edge", {-1e-9, 0.5, 3}, {0, 0, -1}, 0, 0, 0, 0, 0},
        {"outside bc", {0.6, 0.6, 1}, {0, 0, -1}, 1, 0, 0, 0, 0},
        {"hypotenuse", {0.5, 0.5, 1}, {0, 0, -1}, 0, 1, 1, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        double t = 1234, u = 0, v = 0;
        const int hit = IntersectTriangle(c.o, c.d, A, B, C, c.cull, &t, &u, &v);
        EXPECT_EQ(hit, c.hit) << c.name;
        if (hit && c.hit) {
            EXPECT_NEAR(t, c.t, 1e-12) << c.name;
            EXPECT_NEAR(u, c.u, 1e-12) << c.name;
            EXPECT_NEAR(v, c.v, 1e-12) << c.name;
        } else {
            EXPECT_EQ(t, 1234) << c.name;
        }
    }
}

TEST(PointInTriangle, EdgesAndProjection)
{
    struct Case
    {
        double p[3];
        int in;
    } cases[] = {
        {{0.25, 0.25, 0}, 1}, {{0.5, 0, 0}, 0}, {{0, 0.5, 0}, 0},   {{0.5, 0.5, 0}, 1},
        {{0.6, 0.6, 0}, 0},   {{0, 0, 0}, 0},   {{0.2, 0.2, 9}, 1}, // the dropped z does not matter
    };
    for (const Case& c : cases) {
        double s, t;
        EXPECT_EQ(PointInTriangle(c.p, A, B, C, &s, &t), c.in) << c.p[0] << "," << c.p[1];
        const float pf[3] = {float(c.p[0]), float(c.p[1]), float(c.p[2])};
        const float af[3] = {0, 0, 0}, bf[3] = {1, 0, 0}, cf[3] = {0, 1, 0};
        float sf, tf;
        EXPECT_EQ(PointInTriangleF(pf, af, bf, cf, &sf, &tf), c.in);
    }
    // A triangle in the x = 2 plane: the x coordinate is dropped.
    const double a[3] = {2, 0, 0}, b[3] = {2, 2, 0}, c[3] = {2, 0, 2}, p[3] = {7, 0.5, 1};
    double s, t;
    EXPECT_EQ(PointInTriangle(p, a, b, c, &s, &t), 1);
    EXPECT_NEAR(s, 0.25, 1e-15);
    EXPECT_NEAR(t, 0.5, 1e-15);
    // Degenerate: 0.
    const double d[3] = {2, 0, 0};
    EXPECT_EQ(PointInTriangle(p, a, a, d, &s, &t), 0);
}

TEST(Distances, LinesSegmentsAndRays)
{
    const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0};
    const double p[3] = {2, 1, 0};
    double dist = 0;
    EXPECT_DOUBLE_EQ(DistancePointLineSegment(p, o, x1, &dist), 2.0);
    EXPECT_DOUBLE_EQ(dist, sqrt(2.0));
    const double before[3] = {-3, 4, 0};
    EXPECT_DOUBLE_EQ(DistancePointLineSegment(before, o, x1, &dist), -3.0);
    EXPECT_DOUBLE_EQ(dist, 5.0);
    const double mid[3] = {0.5, 2, 0};
    EXPECT_DOUBLE_EQ(DistancePointLineSegment(mid, o, x1, nullptr), 0.5);

    double nearest[3];
    const double dir[3] = {5, 0, 0};
    EXPECT_DOUBLE_EQ(DistancePointLine(p, o, dir, nearest), 1.0);
    ExpectVec(nearest, 2, 0, 0);
    const double zero[3] = {0, 0, 0};
    EXPECT_DOUBLE_EQ(DistancePointLine(p, o, zero, nearest), sqrt(5.0));
    ExpectVec(nearest, 0, 0, 0);

    // Segments: parallel, crossing, and apart.
    const double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, q0[3] = {-5, 1, 0}, q1[3] = {20, 1, 0};
    double s = -1, t = -1;
    EXPECT_DOUBLE_EQ(DistanceLineSegments(p0, p1, q0, q1, &s, &t), 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_DOUBLE_EQ(t, 0.2);
    const double r0[3] = {5, -1, 2}, r1[3] = {5, 1, 2};
    EXPECT_DOUBLE_EQ(DistanceLineSegments(p0, p1, r0, r1, &s, &t), 4.0);
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_DOUBLE_EQ(t, 0.5);
    const double w0[3] = {12, 3, 0}, w1[3] = {14, 5, 0};
    EXPECT_DOUBLE_EQ(DistanceLineSegments(p0, p1, w0, w1, &s, &t), 13.0);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(t, 0.0);

    // Ray against segment.
    const double ro[3] = {0, 0, 0}, rd[3] = {0, 0, 1};
    const double sa[3] = {-1, 2, 5}, sb[3] = {1, 2, 5};
    double rs = -7, rdist = -7;
    EXPECT_EQ(DistanceRayLineSegment(ro, rd, sa, sb, &rs, &rdist), 1);
    EXPECT_DOUBLE_EQ(rs, 0.5);
    EXPECT_DOUBLE_EQ(rdist, 2.0);
    const double fa[3] = {3, 2, 5}, fb[3] = {5, 2, 5};
    EXPECT_EQ(DistanceRayLineSegment(ro, rd, fa, fb, &rs, nullptr), 0);
    EXPECT_DOUBLE_EQ(rs, -1.5);
    const double pa[3] = {1, 0, 0}, pb[3] = {1, 0, 3};
    rs = -7;
    EXPECT_EQ(DistanceRayLineSegment(ro, rd, pa, pb, &rs, &rdist), -1);
    EXPECT_EQ(rs, -7);
}

TEST(Distances, CirclesArcsTrianglesPlanes)
{
    const double centre[3] = {1, 1, 0};
    double nearest[3];
    const double p[3] = {4, 5, 0};
    EXPECT_DOUBLE_EQ(DistPointToCircle(p, centre, 2, nearest), 3.0);
    ExpectVec(nearest, 1 + 1.2, 1 + 1.6, 0);
    EXPECT_DOUBLE_EQ(DistPointToCircle(centre, centre, 2, nearest), 0.0);
    ExpectVec(nearest, 1, 1, 0);

    // Quarter arc of radius 1 about the origin from (1,0,0) to (0,1,0).
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    const double beyond[3] = {-2, 3, 0};
    EXPECT_DOUBLE_EQ(DistPointToArc(beyond, o, a, b, nearest), sqrt(8.0));
    ExpectVec(nearest, 0, 1, 0);
    const double before[3] = {3, -2, 0};
    EXPECT_DOUBLE_EQ(DistPointToArc(before, o, a, b, nullptr), sqrt(8.0));
    const double on[3] = {2, 2, 0};
    EXPECT_NEAR(DistPointToArc(on, o, a, b, nearest), sqrt(8.0) - 1.0, 1e-12);
    ExpectVec(nearest, sqrt(0.5), sqrt(0.5), 0);

    // Point to triangle: one case per region.
    const double ta[3] = {0, 0, 0}, tb[3] = {2, 0, 0}, tc[3] = {0, 2, 0};
    struct Case
    {
        double p[3];
        double sq, n[3];
    } cases[] = {
        {{0.5, 0.5, 3}, 9, {0.5, 0.5, 0}}, // interior: height squared
        {{2, 2, 0}, 2, {1, 1, 0}},         // beyond the hypotenuse
        {{-1, -1, 1}, 3, {0, 0, 0}},       // corner a
        {{-1, 1, 0}, 1, {0, 1, 0}},        // edge s = 0
        {{1, -2, 0}, 4, {1, 0, 0}},        // edge t = 0
        {{-1, 3, 0}, 2, {0, 2, 0}},        // corner c
        {{3, -1, 0}, 2, {2, 0, 0}},        // corner b
    };
    for (const Case& c : cases) {
        double n[3], s, t;
        EXPECT_NEAR(DistancePointTriangle(c.p, ta, tb, tc, n, &s, &t), c.sq, 1e-12)
            << c.p[0] << "," << c.p[1];
        ExpectVec(n, c.n[0], c.n[1], c.n[2]);
    }
    EXPECT_DOUBLE_EQ(DistancePointTriangle(cases[0].p, ta, tb, tc, nullptr, nullptr, nullptr), 9.0);

    const double q[3] = {0, 0, 1}, n[3] = {0, 0, 1}, pp[3] = {3, 4, -2};
    EXPECT_DOUBLE_EQ(DistancePointPlane(pp, q, n, nearest), -3.0);
    ExpectVec(nearest, 3, 4, 1);
}

TEST(Areas, TrianglesAndSigned)
{
    const double a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {0, 4, 0}, d[3] = {6, 0, 0};
    EXPECT_DOUBLE_EQ(AreaTriangle(a, b, c), 6.0);
    EXPECT_EQ(AreaTriangle(a, b, d), 0.0);
    const float af[3] = {0, 0, 1}, bf[3] = {0, 3, 1}, cf[3] = {0, 0, 5};
    EXPECT_DOUBLE_EQ(AreaTriangleF(af, bf, cf), 6.0);
    EXPECT_DOUBLE_EQ(AreaTriangle2D(0, 0, 3, 0, 0, 4), 6.0);
    EXPECT_DOUBLE_EQ(AreaTriangle2D(0, 0, 0, 4, 3, 0), -6.0);
}

} // namespace
