// Scalars and vectors: tolerant comparison, rounding, angles and normalising.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/mathvec.h>

namespace {

const double kPi = 3.141592653589793;

TEST(MathScalar, TolerantComparison)
{
    struct Case
    {
        double a, b;
        int expected;
    };
    const Case cases[] = {
        {1.0, 1.0 + 1e-7, 0}, {0.0, 1e-10, -1}, {0.0, 0.99e-10, 0}, {1e9, 1e9 + 200, 0}, {1e9, 1e9 + 400, -1},
        {1e9 + 400, 1e9, 1},  {NAN, 1.0, 0},    {1.0, NAN, 0},      {-5.0, -5.0, 0},     {2.0, 1.0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(DCompare(c.b, c.a), isnan(c.a + c.b) ? 0 : -c.expected);
    }
    // A difference of exactly the tolerance is not equal.
    EXPECT_EQ(DCompare(0.0, 1e-10), -1);
    EXPECT_EQ(FCompare(1.0f, 1.0f + 1e-7f), 0);
    EXPECT_DOUBLE_EQ(DTolerance(-3360000.0), 1.0);
    EXPECT_DOUBLE_EQ(DTolerance(0.0), 1e-10);

    const double a[3] = {1.0, 2.0, 3.0};
    const double b[3] = {1.0, 2.0 + 1e-7, 3.5};
    EXPECT_EQ(DVecEqual(a, b, 0), 1);
    EXPECT_EQ(DVecEqual(a, b, 2), 1);
    EXPECT_EQ(DVecEqual(a, b, 3), 0);
    const float fa[2] = {1.0f, 2.0f}, fb[2] = {1.0f, 2.5f};
    EXPECT_EQ(FVecEqual(fa, fb, 1), 1);
    EXPECT_EQ(FVecEqual(fa, fb, 2), 0);
    const double v[3] = {-6720000.0, 1.0, 2.0};
    EXPECT_DOUBLE_EQ(VTolerance(v), 2.0);
}

TEST(MathScalar, RoundingAndFractions)
{
    EXPECT_EQ(Dnint(2.5), 2);
    EXPECT_EQ(Dnint(3.5), 4);
    EXPECT_EQ(Dnint(-1.5), -2);
    EXPECT_EQ(Dnint(-2.6), -3);
    EXPECT_EQ(Fnint(2.5f), 2);
    EXPECT_DOUBLE_EQ(DFract(-0.25), 0.75);
    EXPECT_DOUBLE_EQ(DFract(3.75), 0.75);
    EXPECT_EQ(DFract(4503599627370497.0), 0.0);
    EXPECT_FLOAT_EQ(FFract(-0.25f), 0.75f);
    EXPECT_EQ(FFract(8388609.0f), 0.0f);

    EXPECT_EQ(IEEEFloatTest(1.5f), 0);
    EXPECT_EQ(IEEEFloatTest(INFINITY), 1);
    EXPECT_EQ(IEEEFloatTest(-INFINITY), 1);
    EXPECT_EQ(IEEEFloatTest(NAN), -1);
    EXPECT_EQ(IEEEFloatTest(3.4e38f), 0);
}

TEST(MathAngles, DirectionsToAngles)
{
    EXPECT_DOUBLE_EQ(XYAngle(0, 0), -kPi / 2);
    EXPECT_DOUBLE_EQ(XYAngle(-1, 0), kPi);
    EXPECT_NEAR(XYAngle(-1, -0.0001), -kPi, 1e-3);
    EXPECT_DOUBLE_EQ(XYAngle(1, 1), kPi / 4);

    struct Case
    {
        double v[3];
        double heading, pitch;
    };
    const Case cases[] = {
        {{0, 5, 0}, 0, -kPi / 2}, {{0, -5, 0}, 0, kPi / 2}, {{0, 0, 1}, 0, 0},
        {{1, 0, 0}, kPi / 2, 0},  {{0, 0, -1}, -kPi, 0},    {{1, 0, -1}, -5 * kPi / 4, 0},
        {{0, -1, 1}, 0, kPi / 4},
    };
    for (const Case& c : cases) {
        double h, p;
        VectorToPolar(c.v, &h, &p);
        EXPECT_NEAR(h, c.heading, 1e-12);
        EXPECT_NEAR(p, c.pitch, 1e-12);
        float fv[3] = {float(c.v[0]), float(c.v[1]), float(c.v[2])}, fh, fp;
        VectorToPolarF(fv, &fh, &fp);
        EXPECT_NEAR(fh, c.heading, 1e-6);
        EXPECT_NEAR(fp, c.pitch, 1e-6);
    }

    double a[2];
    const double up[3] = {0, 1, 0};
    VectorToAngles(up, a);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_DOUBLE_EQ(a[1], kPi / 2);
    // a[0]: 0 looks along -z, pi/2 along -x, pi along +z, 3pi/2 along +x.
    const double dirs[4][3] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 4; i++) {
        VectorToAngles(dirs[i], a);
        EXPECT_NEAR(a[0], i * kPi / 2, 1e-12) << i;
    }
    const double unit[3] = {0.48, 0.6, -0.64};
    VectorToAngles(unit, a);
    double back[3];
    AnglesToVector(a, back);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(back[i], unit[i], 1e-12);

    const double x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0}, zero[3] = {0, 0, 0};
    EXPECT_EQ(AngleVectors(x, zero), 0.0);
    EXPECT_DOUBLE_EQ(AngleVectors(x, mx), kPi);
    EXPECT_DOUBLE_EQ(AngleVectors(x, up), kPi / 2);
}

TEST(MathAngles, SquareToCircleAndFauxSin)
{
    const float pts[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 0.5f}, {-0.5f, -1}, {0, 0}, {0.3f, -0.2f}};
    for (const auto& p : pts) {
        float x = p[0], y = p[1];
        SquareToCircle(&x, &y);
        const float r = fmaxf(fabsf(p[0]), fabsf(p[1]));
        EXPECT_NEAR(sqrtf(x * x + y * y), r, 1e-6) << p[0] << "," << p[1];
    }
    float x = 1, y = 1;
    SquareToCircle(&x, &y);
    EXPECT_NEAR(x, cosf(kPi / 4), 1e-6);

    EXPECT_NEAR(FauxSin(kPi / 2), 1.0, 1e-12);
    EXPECT_NEAR(FauxSin(kPi), 0.0, 1e-12);
    EXPECT_NEAR(FauxSin(3 * kPi / 2), -1.0, 1e-12);
    EXPECT_EQ(FauxSin(0.0), 0.0);
    for (double t = 0; t < 20; t += 0.37)
        EXPECT_NEAR(FauxSin(t), sin(t), 0.026) << t;
}

TEST(MathVector, Normalising)
{
    double v[3] = {0, 0, 0};
    EXPECT_EQ(VNormalize(v), 0);
    EXPECT_EQ(v[0], 0.0);
    double tiny[3] = {1e-200, 0, 0};
    EXPECT_EQ(VNormalize(tiny), 0); // the squared length underflows
    EXPECT_EQ(tiny[0], 1e-200);
    double small[3] = {1e-150, 0, 0};
    EXPECT_EQ(VNormalize(small), 1);
    EXPECT_DOUBLE_EQ(small[0], 1.0);
    double nan3[3] = {NAN, 0, 0};
    EXPECT_EQ(VNormalize(nan3), 0);

    double in[3] = {3, 0, 4}, out[3] = {7, 7, 7};
    EXPECT_EQ(VNormalized(out, in), 1);
    EXPECT_DOUBLE_EQ(out[2], 0.8);
    EXPECT_EQ(in[2], 4.0);
    double zero[3] = {0, 0, 0}, untouched[3] = {7, 7, 7};
    EXPECT_EQ(VNormalized(untouched, zero), 0);
    EXPECT_EQ(untouched[0], 7.0);

    double m[3] = {0, 3, 4};
    EXPECT_DOUBLE_EQ(VMagDir(m), 5.0);
    EXPECT_DOUBLE_EQ(m[1], 0.6);
    float fm[3] = {0, 3, 4};
    EXPECT_FLOAT_EQ(VMagDirF(fm), 5.0f);
    EXPECT_FLOAT_EQ(fm[2], 0.8f);
    float fz[3] = {0, 0, 0};
    EXPECT_EQ(VNormalizeF(fz), 0);

    double s[3] = {3, 4, 0};
    VSetLength(s, 0);
    EXPECT_EQ(s[0], 3.0);
    VSetLength(s, 10);
    EXPECT_DOUBLE_EQ(s[0], 6.0);
    EXPECT_DOUBLE_EQ(s[1], 8.0);
}

TEST(MathVector, PerpendicularsAndFrames)
{
    double v[3] = {1, 1, 0};
    const double n[3] = {2, 0, 0};
    EXPECT_EQ(VScalePerp(v, n), 1);
    EXPECT_DOUBLE_EQ(v[0], 2.0);
    EXPECT_DOUBLE_EQ(v[1], 2.0);
    double w[3] = {0, 1, 0};
    EXPECT_EQ(VScalePerp(w, n), 0); // perpendicular: unchanged
    EXPECT_EQ(w[1], 1.0);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(VScalePerp(w, zero), 1);
    EXPECT_EQ(w[1], 0.0);

    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
    double out[3] = {9, 9, 9};
    EXPECT_EQ(VCrossNormal(out, a, b, c), 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2], 0.0);
    const double p[3] = {1, 0, 0}, q[3] = {0, 0, 0}, r[3] = {0, 1, 0};
    EXPECT_EQ(VCrossNormal(out, p, q, r), 1);
    EXPECT_DOUBLE_EQ(out[2], -1.0); // (1, 0, 0) x (0, -1, 0)

    double o[3] = {1, 2, 3};
    const double up[3] = {0, 1, 0};
    VOrthogonalize(o, up);
    EXPECT_EQ(o[1], 0.0);

    const double nn[3] = {0, 0, 1};
    double u[3] = {1, 0, 0.5}, vv[3] = {1, 1, 1};
    NUVBasis(nn, u, vv);
    EXPECT_DOUBLE_EQ(u[0], 1.0);
    EXPECT_EQ(u[2], 0.0);
    EXPECT_NEAR(vv[0], 0.0, 1e-15);
    EXPECT_NEAR(vv[1], 1.0, 1e-15);
    EXPECT_NEAR(vv[2], 0.0, 1e-15);
}

TEST(MathVector, UVGradient)
{
    // p = (2u, 3v, 1): dP/du = (2, 0, 0), dP/dv = (0, 3, 0).
    const float p0[3] = {0, 0, 1}, p1[3] = {2, 0, 1}, p2[3] = {0, 3, 1};
    const float uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1};
    float du[3], dv[3];
    EXPECT_EQ(UVGradient(p0, p1, p2, uv0, uv1, uv2, du, dv), 1);
    EXPECT_FLOAT_EQ(du[0], 2);
    EXPECT_FLOAT_EQ(du[1], 0);
    EXPECT_FLOAT_EQ(dv[1], 3);
    EXPECT_FLOAT_EQ(dv[2], 0);
    float keep[3] = {5, 5, 5};
    EXPECT_EQ(UVGradient(p0, p1, p2, uv0, uv0, uv2, keep, dv), 0);
    EXPECT_EQ(keep[0], 5.0f);
}

TEST(MathVector, AxisVectors)
{
    double v[3] = {7, 7, 7};
    AxisGetVector(3, v);
    EXPECT_EQ(v[0], 7.0);
    AxisGetVector(1, v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], 0.0);
}

} // namespace
