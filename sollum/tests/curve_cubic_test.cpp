// Cubic segments, Bezier segments and the blend weights.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/curvecubic.h>
#include <sollum/geomaxis.h>
#include <sollum/mathmatrix.h>

namespace {

const double kPi = 3.141592653589793;

void ExpectVec(const double* got, double x, double y, double z, double eps = 1e-12)
{
    EXPECT_NEAR(got[0], x, eps);
    EXPECT_NEAR(got[1], y, eps);
    EXPECT_NEAR(got[2], z, eps);
}

double Length(const double* v)
{
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Cubic Sample()
{
    Cubic c = {{1, 2, 3}, {0.5, -1, 2}, {-3, 0.25, 1}, {2, 1, -0.5}};
    return c;
}

TEST(Cubic, EvaluationAndDerivatives)
{
    const Cubic c = Sample();
    double p[3];
    CubicEval0(&c, 0.0, p);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 2.0);
    EXPECT_EQ(p[2], 3.0);
    CubicEval0(&c, 1.0, p);
    ExpectVec(p, 0.5, 2.25, 5.5);
    // No clamping: t = 2 extrapolates a + 2b + 4c + 8d.
    CubicEval0(&c, 2.0, p);
    ExpectVec(p, 1 + 1 - 12 + 16, 2 - 2 + 1 + 8, 3 + 4 + 4 - 4);
    CubicEval1(&c, 1.0, p);
    ExpectVec(p, 0.5 - 6 + 6, -1 + 0.5 + 3, 2 + 2 - 1.5);
    CubicEval2(&c, 0.5, p);
    ExpectVec(p, -6 + 6, 0.5 + 3, 2 - 1.5);

    float f[3];
    CubicEval0F(&c, 1.0, f);
    EXPECT_FLOAT_EQ(f[1], 2.25f);
    CubicEval1F(&c, 0.0, f);
    EXPECT_FLOAT_EQ(f[2], 2.0f);
    CubicEval2F(&c, 0.0, f);
    EXPECT_FLOAT_EQ(f[0], -6.0f);
}

TEST(Cubic, BezierAndHermiteRoundTrips)
{
    const double p0[3] = {0, 0, 0}, p1[3] = {1, 2, -1}, p2[3] = {3, -1, 0.5}, p3[3] = {4, 0, 2};
    Cubic c;
    CubicBezier(&c, p0, p1, p2, p3);
    double q[4][3];
    CubicGetBezier(&c, q[0], q[1], q[2], q[3]);
    ExpectVec(q[0], 0, 0, 0);
    ExpectVec(q[1], 1, 2, -1);
    ExpectVec(q[2], 3, -1, 0.5);
    ExpectVec(q[3], 4, 0, 2);
    // The Cubic and the control points describe the same curve.
    const Vector pts[4] = {{0, 0, 0}, {1, 2, -1}, {3, -1, 0.5}, {4, 0, 2}};
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
        double a[3], b[3];
        CubicEval0(&c, t, a);
        CubicBezierEval0(pts, t, b);
        ExpectVec(a, b[0], b[1], b[2]);
        CubicEval1(&c, t, a);
        CubicBezierEval1(pts, t, b);
        ExpectVec(a, b[0], b[1], b[2]);
    }

    const float fp0[3] = {0, 0, 0}, fp1[3] = {1, 2, -1}, fp2[3] = {3, -1, 0.5f}, fp3[3] = {4, 0, 2};
    Cubic cf;
    CubicBezierF(&cf, fp0, fp1, fp2, fp3);
    float fq[4][3];
    CubicGetBezierF(&cf, fq[0], fq[1], fq[2], fq[3]);
    EXPECT_FLOAT_EQ(fq[2][2], 0.5f);
    EXPECT_FLOAT_EQ(fq[1][1], 2.0f);

    const double t0[3] = {1, 0, 0}, t1[3] = {0, 3, -2};
    CubicFit(&c, p0, p3, t0, t1);
    double d[3];
    CubicEval1(&c, 0.0, d);
    ExpectVec(d, 1, 0, 0);
    CubicEval1(&c, 1.0, d);
    ExpectVec(d, 0, 3, -2);
    CubicEval0(&c, 1.0, d);
    ExpectVec(d, 4, 0, 2);

    // The Hermite weights reproduce the fitted cubic.
    for (double t : {0.0, 0.25, 0.6, 1.0}) {
        double w[4], e[3];
        Hermite(t, w);
        CubicEval0(&c, t, e);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(w[0] * p0[i] + w[1] * p3[i] + w[2] * t0[i] + w[3] * t1[i], e[i], 1e-12);
    }

    // The float fit computes in single precision.
    const float ft0[3] = {0.1f, 0, 0}, ft1[3] = {0, 0, 0};
    Cubic cff;
    CubicFitF(&cff, fp0, fp3, ft0, ft1);
    EXPECT_EQ(cff.c[0], double(3.0f * 4.0f - 2.0f * 0.1f));
}

TEST(Cubic, ArcLengthAndTension)
{
    const Cubic line = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_NEAR(CubicArcLength(&line, 0.0, 1.0), 1.0, 1e-12);
    EXPECT_EQ(CubicArcLength(&line, 0.5, 0.5), 0.0);
    EXPECT_EQ(CubicArcLength(&line, 0.7, 0.2), 0.0);
    EXPECT_NEAR(CubicArcLength(&line, -1.0, 2.0), CubicArcLength(&line, 0.0, 1.0), 1e-15);
    EXPECT_NEAR(CubicArcLength(&line, 0.25, 0.5), 0.25, 1e-12);

    // A quarter circle of radius 1 by the rectangle rule: close to pi/2.
    Cubic arc;
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0}, o[3] = {0, 0, 0};
    CubicArc(&arc, p0, p1, o);
    EXPECT_NEAR(CubicArcLength(&arc, 0.0, 1.0), kPi / 2, 1e-2);

    Cubic c = Sample();
    const Cubic before = c;
    CubicTension(&c, 1.0);
    EXPECT_EQ(memcmp(&c, &before, sizeof c), 0);

    double e0[3], e1[3], f0[3], f1[3];
    CubicEval0(&before, 0.0, e0);
    CubicEval0(&before, 1.0, e1);
    CubicTension(&c, 0.0);
    ExpectVec(c.b, 0, 0, 0);
    CubicEval0(&c, 0.0, f0);
    CubicEval0(&c, 1.0, f1);
    ExpectVec(f0, e0[0], e0[1], e0[2]);
    ExpectVec(f1, e1[0], e1[1], e1[2]);
    CubicEval1(&c, 1.0, f1);
    ExpectVec(f1, 0, 0, 0);

    c = before;
    CubicTension(&c, 2.0);
    double d0[3], d1[3];
    CubicEval1(&c, 0.0, d0);
    CubicEval1(&before, 0.0, d1);
    ExpectVec(d0, 2 * d1[0], 2 * d1[1], 2 * d1[2]);
}

TEST(Cubic, NearestPoint)
{
    const Cubic line = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const double q[3] = {1.5, 1, 0};
    double dist = -1;
    EXPECT_NEAR(CubicDistanceToPoint(&line, q, &dist), 0.75, 1e-9);
    EXPECT_NEAR(dist, 1.0, 1e-9);
    // Beyond the end the parameter is clamped and the distance taken there.
    const double beyond[3] = {5, 0, 0};
    EXPECT_EQ(CubicDistanceToPoint(&line, beyond, &dist), 1.0);
    EXPECT_NEAR(dist, 3.0, 1e-12);
    EXPECT_EQ(CubicDistanceToPoint(&line, beyond, nullptr), 1.0);

    // A curved segment: the answer is a stationary point of the distance.
    Cubic arc;
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0}, o[3] = {0, 0, 0};
    CubicArc(&arc, p0, p1, o);
    const double onDiag[3] = {2, 2, 0};
    const double t = CubicDistanceToPoint(&arc, onDiag, &dist);
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(dist, 2 * sqrt(2.0) - 1, 1e-3);

    // A loop whose ends coincide has no chord: it starts from the best of
    // t = 0, 0.5 and 1.
    const double a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {3, 3, 0};
    Cubic loop;
    CubicBezier(&loop, a, b, c, a);
    const double nearEnd[3] = {-0.5, 0, 0};
    EXPECT_NEAR(CubicDistanceToPoint(&loop, nearEnd, &dist), 0.0, 1e-9);
    EXPECT_NEAR(dist, 0.5, 1e-9);
    double mid[3];
    CubicEval0(&loop, 0.5, mid);
    mid[0] += 0.01;
    EXPECT_NEAR(CubicDistanceToPoint(&loop, mid, &dist), 0.5, 1e-3);
    EXPECT_LT(dist, 0.011);
}

TEST(Cubic, CircularArc)
{
    Cubic c;
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0}, o[3] = {0, 0, 0};
    EXPECT_EQ(CubicArc(&c, p0, p1, o), 1);
    const double k = 4 * tan(kPi / 8);
    EXPECT_NEAR(k, 1.65685, 1e-5);
    double t[3];
    CubicEval1(&c, 0.0, t);
    ExpectVec(t, 0, k, 0);
    CubicEval1(&c, 1.0, t);
    ExpectVec(t, -k, 0, 0);
    double p[3];
    CubicEval0(&c, 0.5, p);
    EXPECT_NEAR(Length(p), 1.0, 1e-12);
    double worst = 0;
    for (int i = 0; i <= 100; i++) {
        CubicEval0(&c, i / 100.0, p);
        worst = fmax(worst, fabs(Length(p) - 1.0));
    }
    EXPECT_LT(worst, 2.8e-4);

    // Around a moved centre, with a different radius at each end.
    const double centre[3] = {1, 1, 1}, a[3] = {3, 1, 1}, b[3] = {1, 1, 4};
    EXPECT_EQ(CubicArc(&c, a, b, centre), 1);
    CubicEval1(&c, 0.0, t);
    ExpectVec(t, 0, 0, 2 * k);
    CubicEval1(&c, 1.0, t);
    ExpectVec(t, -3 * k, 0, 0);

    // In line with the centre, or equal ends: the straight segment.
    const double opposite[3] = {-1, 0, 0};
    struct Case
    {
        const double* a;
        const double* b;
    } straight[] = {{p0, opposite}, {p0, p0}, {o, p1}};
    for (const Case& s : straight) {
        EXPECT_EQ(CubicArc(&c, s.a, s.b, o), 0);
        ExpectVec(c.c, 0, 0, 0);
        ExpectVec(c.d, 0, 0, 0);
        ExpectVec(c.b, s.b[0] - s.a[0], s.b[1] - s.a[1], s.b[2] - s.a[2]);
        ExpectVec(c.a, s.a[0], s.a[1], s.a[2]);
    }
}

TEST(Cubic, TangentChoice)
{
    const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0};
    double zero[3] = {0, 0, 0}, back[3] = {-0.5, 0, 0};
    CubicTangents2(p0, p1, zero, back);
    ExpectVec(zero, 0, 0, 0);
    ExpectVec(back, 2, 0, 0);
    double up[3] = {0, 3, 0}, slant[3] = {1, 1, 0};
    CubicTangents2(p0, p1, up, slant);
    ExpectVec(up, 0, 2, 0);
    ExpectVec(slant, sqrt(2.0), sqrt(2.0), 0);

    // Directions along the chord: the least-energy tangents are the chord
    // itself (a straight, evenly paced segment).
    double t0[3] = {5, 0, 0}, t1[3] = {0.1, 0, 0};
    CubicTangents1(p0, p1, t0, t1);
    ExpectVec(t0, 2, 0, 0);
    ExpectVec(t1, 2, 0, 0);
    // Perpendicular directions: alpha = beta = 6 c.t / 4.
    double a[3] = {1, 1, 0}, b[3] = {1, -1, 0};
    CubicTangents1(p0, p1, a, b);
    const double m = 6 * sqrt(2.0) / 4 / sqrt(2.0);
    ExpectVec(a, m, m, 0);
    ExpectVec(b, m, -m, 0);
}

TEST(CubicBezier, SplitAndTrim)
{
    const Vector pts[4] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 1}, {3, 0, 0}};
    Vector q[7];
    CubicBezierSplit(pts, 0.0, q);
    for (int i = 0; i < 4; i++) {
        ExpectVec(q[i], 0, 0, 0);
        ExpectVec(q[3 + i], pts[i][0], pts[i][1], pts[i][2]);
    }
    CubicBezierSplit(pts, 0.5, q);
    double mid[3];
    CubicBezierEval0(pts, 0.5, mid);
    ExpectVec(q[3], mid[0], mid[1], mid[2]);
    // Each half evaluates to its part of the curve.
    for (double t : {0.2, 0.9}) {
        double whole[3], lo[3], hi[3];
        CubicBezierEval0(pts, t * 0.5, whole);
        CubicBezierEval0(q, t, lo);
        ExpectVec(lo, whole[0], whole[1], whole[2]);
        CubicBezierEval0(pts, 0.5 + t * 0.5, whole);
        CubicBezierEval0(q + 3, t, hi);
        ExpectVec(hi, whole[0], whole[1], whole[2]);
    }

    Vector r[4];
    CubicBezierTrim(pts, 0.0, 1.0, r);
    for (int i = 0; i < 4; i++)
        ExpectVec(r[i], pts[i][0], pts[i][1], pts[i][2]);
    CubicBezierTrim(pts, 0.5, 1.0, r);
    for (int i = 0; i < 4; i++)
        ExpectVec(r[i], q[3 + i][0], q[3 + i][1], q[3 + i][2]);
    // An inner piece evaluates to the curve over [0.2, 0.6].
    CubicBezierTrim(pts, 0.2, 0.6, r);
    for (double t : {0.0, 0.5, 1.0}) {
        double whole[3], piece[3];
        CubicBezierEval0(pts, 0.2 + 0.4 * t, whole);
        CubicBezierEval0(r, t, piece);
        ExpectVec(piece, whole[0], whole[1], whole[2]);
    }
    // t0 >= 1: the part after t0, unchanged.
    CubicBezierTrim(pts, 1.0, 0.5, r);
    for (int i = 0; i < 4; i++)
        ExpectVec(r[i], 3, 0, 0);

    const FVector fp[4] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 1}, {3, 0, 0}};
    FVector fq[7], fr[4];
    CubicBezierSplitF(fp, 0.5, fq);
    CubicBezierTrimF(fp, 0.5, 1.0, fr);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(fr[i][k], fq[3 + i][k]);
            EXPECT_FLOAT_EQ(fq[3 + i][k], float(q[3 + i][k]));
        }
    float f[3];
    CubicBezierEval0F(fp, 0.5, f);
    EXPECT_FLOAT_EQ(f[1], float(mid[1]));
    CubicBezierEval1F(fp, 0.0, f);
    EXPECT_FLOAT_EQ(f[1], 6.0f);
}

// Crossings of a Bezier segment seen along z with the segment from a to b.
std::vector<double> Crossings(const Vector* pts, const double* a, const double* b, const AxisTest* test)
{
    double out[5] = {-7, -7, -7, -7, -7};
    const int n = CubicBezierIntersectLine(pts, a, b, test, out);
    EXPECT_LE(n, 4);
    EXPECT_EQ(out[4], -7);
    for (int i = n; i < 4; i++)
        EXPECT_EQ(out[i], -7) << "written past the count";
    return std::vector<double>(out, out + n);
}

TEST(CubicBezier, CrossingsWithALine)
{
    AxisTest z;
    AxisTestSet(&z, 2);

    const Vector straight[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const double a1[3] = {1, -1, 0}, b1[3] = {1, 1, 0};
    auto r = Crossings(straight, a1, b1, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], 1.0 / 3, 1e-10);

    const Vector wave[4] = {{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 0, 0}};
    const double a2[3] = {-1, 0.1, 0}, b2[3] = {4, 0.1, 0};
    r = Crossings(wave, a2, b2, &z);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0], 0.0176, 1e-4);
    EXPECT_NEAR(r[1], 0.4665, 1e-4);
    for (double t : r) {
        double p[3];
        CubicBezierEval0(wave, t, p);
        EXPECT_NEAR(p[1], 0.1, 1e-9);
    }
    // A shorter segment keeps only the crossing within its extent.
    const double b3[3] = {0.5, 0.1, 0};
    r = Crossings(wave, a2, b3, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], 0.0176, 1e-4);
    // Line points that coincide in the plane (here along z) give nothing.
    const double c0[3] = {1, 1, 0}, c1[3] = {1, 1, 5};
    double untouched[4] = {-7, -7, -7, -7};
    EXPECT_EQ(CubicBezierIntersectLine(wave, c0, c1, &z, untouched), 0);
    EXPECT_EQ(untouched[0], -7);

    // A crossing on the first halving point is reported once.
    const Vector sym[4] = {{0, -1, 0}, {1, -1, 0}, {2, 1, 0}, {3, 1, 0}};
    const double a4[3] = {-1, 0, 0}, b4[3] = {4, 0, 0};
    r = Crossings(sym, a4, b4, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], 0.5, 1e-10);
    // A touch at 0.5: both halves find it, it is written once.
    const Vector touch[4] = {{0, 3, 0}, {1, -1, 0}, {2, -1, 0}, {3, 3, 0}};
    r = Crossings(touch, a4, b4, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], 0.5);
    // Three crossings; a curve starting on the line crosses at 0.
    const Vector three[4] = {{0, -1, 0}, {1, 3, 0}, {2, -3, 0}, {3, 1, 0}};
    r = Crossings(three, a4, b4, &z);
    ASSERT_EQ(r.size(), 3u);
    for (double t : r) {
        double p[3];
        CubicBezierEval0(three, t, p);
        EXPECT_NEAR(p[1], 0.0, 1e-9);
    }
    const Vector start[4] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    r = Crossings(start, a4, b4, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], 0.0);
    // A curve lying on the line: one parameter, the middle.
    r = Crossings(straight, a4, b4, &z);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], 0.5);

    // A rotated test: control points in its frame, line points in the world.
    AxisTest rot;
    const double dir[3] = {1, 0.5, 2};
    AxisTestSetFromVector(&rot, dir);
    ASSERT_EQ(rot.flags & AXISTEST_ROTATED, AXISTEST_ROTATED);
    double wa[3], wb[3];
    MatrixMultiply(wa, rot.inverse, a2);
    MatrixMultiply(wb, rot.inverse, b2);
    r = Crossings(wave, wa, wb, &rot);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0], 0.0176, 1e-4);
    EXPECT_NEAR(r[1], 0.4665, 1e-4);
    // Seen along x instead, the plane axes are y and z.
    AxisTest x;
    AxisTestSet(&x, 0);
    const Vector yz[4] = {{5, 0, 0}, {5, 0, 1}, {5, 0, 2}, {5, 0, 3}};
    const double a5[3] = {0, -1, 1}, b5[3] = {0, 1, 1};
    r = Crossings(yz, a5, b5, &x);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], 1.0 / 3, 1e-10);
}

TEST(CubicWeights, InterpolationAndEasing)
{
    double w[4];
    CubicCoefficients(0.5, w);
    EXPECT_DOUBLE_EQ(w[0], -1.0 / 16);
    EXPECT_DOUBLE_EQ(w[1], 9.0 / 16);
    EXPECT_DOUBLE_EQ(w[2], 9.0 / 16);
    EXPECT_DOUBLE_EQ(w[3], -1.0 / 16);
    CubicCoefficients(0.0, w);
    EXPECT_EQ(w[1], 1.0);
    EXPECT_EQ(w[0] + w[2] + w[3], 0.0);
    CubicCoefficients(1.0, w);
    EXPECT_EQ(w[2], 1.0);
    for (double t : {0.1, 0.37, 0.99}) {
        CubicCoefficients(t, w);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-15);
        // The cubic through samples of a cubic is that cubic.
        auto f = [](double x) { return 2 * x * x * x - x * x + 3; };
        EXPECT_NEAR(w[0] * f(-1) + w[1] * f(0) + w[2] * f(1) + w[3] * f(2), f(t), 1e-12);
    }

    const double flat[2] = {0, 0};
    EXPECT_DOUBLE_EQ(EaseFraction(flat, 0.5), 0.5);
    EXPECT_EQ(EaseFraction(flat, -1.0), 0.0);
    EXPECT_EQ(EaseFraction(flat, 7.0), 1.0);
    const double steep[2] = {3, 0};
    EXPECT_DOUBLE_EQ(EaseFraction(steep, 0.5), 0.5 + 3 * 0.125);

    const EaseShape mirror = {0.5, 2.0, EASE_MIRROR};
    const EaseShape both = {0.5, 2.0, EASE_MIRROR | EASE_REVERSE};
    const EaseShape reverse = {0.5, 2.0, EASE_REVERSE};
    const double slopes[2] = {0.5, 2.0};
    EXPECT_DOUBLE_EQ(EaseFracShape(&mirror, 0.75), EaseFraction(slopes, 0.5));
    EXPECT_DOUBLE_EQ(EaseFracShape(&both, 0.25), EaseFraction(slopes, 0.5));
    EXPECT_DOUBLE_EQ(EaseFracShape(&mirror, 0.2), EaseFraction(slopes, 0.4));
    EXPECT_DOUBLE_EQ(EaseFracShape(&reverse, 0.3), EaseFraction(slopes, 0.7));
    EXPECT_EQ(EaseFracShape(&reverse, 0.0), 1.0);
}

} // namespace
