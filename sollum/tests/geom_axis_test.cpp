// Axis tests: extents and major axes, setting tests from directions and
// frames, projection onto planes, triangle orientation, frames around a
// direction and mirror symmetry.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/geomaxis.h>

namespace {

void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

TEST(AxisIndex, ExtentsTiesAndMajor)
{
    struct Case
    {
        double v[3];
        int max, min;
    } cases[] = {
        {{1, 1, 1}, 2, 2},  {{1, 1, 0}, 1, 2},  {{0, 0, 1}, 2, 1}, {{3, -1, 2}, 0, 1},
        {{-1, 5, 5}, 2, 0}, {{0, -7, 2}, 1, 0}, {{2, 2, 1}, 1, 2}, {{0, 0, 0}, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AxisMaxExtent(c.v), c.max) << c.v[0] << "," << c.v[1] << "," << c.v[2];
        EXPECT_EQ(AxisMinExtent(c.v), c.min) << c.v[0] << "," << c.v[1] << "," << c.v[2];
        const float f[3] = {float(c.v[0]), float(c.v[1]), float(c.v[2])};
        EXPECT_EQ(AxisMaxExtentF(f), c.max);
        EXPECT_EQ(AxisMinExtentF(f), c.min);
    }

    struct Major
    {
        double v[3];
        int axis;
    } majors[] = {
        {{0.9995, 0.0316, 0}, 0}, {{1, 1, 0}, -1}, {{0, 0, 0}, -1}, {{0, -3, 0.01}, 1}, {{0, 0.01, -2}, 2},
    };
    for (const Major& m : majors)
        EXPECT_EQ(AxisGetMajor(m.v), m.axis);

    double v[3];
    AxisSetMajor(v, -1, -3);
    ExpectVec(v, 0, 0, 1, 0);
    AxisSetMajor(v, 0, 2.5);
    ExpectVec(v, 2.5, 0, 0, 0);
    AxisSetMajor(v, 1, 0);
    ExpectVec(v, 0, 1, 0, 0);

    int a = -1, b = -1;
    AxisGetNormals(1, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    AxisGetViewPlane(0, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    AxisGetNormals(5, &a, &b); // nothing written
    EXPECT_EQ(a, 2);
}

TEST(AxisTestSetting, AlignedRotatedAndHalfTurn)
{
    AxisTest t;
    const double y[3] = {0, 1, 0};
    AxisTestSetFromVector(&t, y);
    EXPECT_EQ(t.axis, 1);
    EXPECT_EQ(t.first, 2);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.flags, 0);
    EXPECT_TRUE(MatrixIsIdent(t.matrix));

    const double y2[3] = {0, 2, 0};
    AxisTestSetFromVector(&t, y2);
    EXPECT_EQ(t.flags, 3);
    EXPECT_TRUE(MatrixIsIdent(t.matrix));

    const double down[3] = {0, 0, -1};
    AxisTestSetFromVector(&t, down);
    EXPECT_EQ(t.axis, 2);
    EXPECT_EQ(t.flags, 3);
    const double halfTurnY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(t.matrix[i], halfTurnY[i], 1e-12) << i;

    // A slanted direction is turned onto its major axis; the inverse turns back.
    const double d[3] = {0.3, -0.4, 0.866};
    AxisTestSetFromVector(&t, d);
    double out[3], back[3];
    AxisTestMultiply(out, &t, d);
    const double len = sqrt(0.3 * 0.3 + 0.4 * 0.4 + 0.866 * 0.866);
    ExpectVec(out, 0, 0, len);
    MatrixMultiply(back, t.inverse, out);
    ExpectVec(back, d[0], d[1], d[2]);

    // Thinnest side of a box.
    const double size[3] = {4, 0.5, 2};
    AxisTestSetFromExtent(&t, size);
    EXPECT_EQ(t.axis, 1);
    EXPECT_EQ(t.flags, 0);

    // A frame: its z goes onto the test axis.
    const double fx[3] = {0.8, 0, -0.6}, fy[3] = {0, 1, 0}, fz[3] = {0.6, 0, 0.8};
    AxisTestSetFromXYZ(&t, fx, fy, fz);
    EXPECT_EQ(t.axis, 2);
    EXPECT_EQ(t.flags, 3);
    AxisTestMultiply(out, &t, fz);
    ExpectVec(out, 0, 0, 1);
    MatrixMultiply(back, t.inverse, out);
    ExpectVec(back, 0.6, 0, 0.8);
    // x, y and z all have y as their major axis: z is written last and wins.
    const double s = sqrt(0.5);
    const double gx[3] = {s, s, 0}, gz[3] = {s, -s, 0};
    AxisTestSetFromXYZ(&t, gx, fy, gz);
    EXPECT_EQ(t.axis, 1);
    ExpectVec(t.matrix, 1, 0, 0, 0);
    ExpectVec(t.matrix + 3, s, -s, 0, 0);
    ExpectVec(t.matrix + 6, 0, 0, 1, 0); // no vector has z as its major axis

    float ff[3];
    const float in[3] = {1, 2, 3};
    AxisTestSet(&t, 0);
    AxisTestMultiplyF(ff, &t, in);
    EXPECT_EQ(ff[2], 3.0f);
    float first, second, depth;
    AxisTestToPlaneF(&t, in, &first, &second, &depth);
    EXPECT_EQ(first, 2.0f);
    EXPECT_EQ(second, 3.0f);
    EXPECT_EQ(depth, 1.0f);
    double df;
    const double dv[3] = {1, 2, 3};
    AxisTestToPlane(&t, dv, nullptr, &df, nullptr);
    EXPECT_EQ(df, 3.0);
}

TEST(AxisProject, AlignedAndRotated)
{
    AxisTest t;
    AxisTestSet(&t, 2);
    const double n[3] = {0, 0, 1};
    const float p[3] = {0, 0, 5};
    const float v[3] = {1, 2, 3};
    double out[3] = {9, 9, 9};
    ASSERT_EQ(AxisProjectVertex(&t, n, p, v, out), 1);
    ExpectVec(out, 1, 2, 5, 0);
    const double nx[3] = {1, 0, 0};
    EXPECT_EQ(AxisProjectVertex(&t, nx, p, v, out), 0);

    // A slanted plane seen along z: the point moves along z only.
    const double ns[3] = {0, 1, 1};
    ASSERT_EQ(AxisProjectVertex(&t, ns, p, v, out), 1);
    ExpectVec(out, 1, 2, 3, 0); // (1,2,3) already lies on y + z = 5

    // Rotated test along (0, 0, -1): the projection still lands on z = 5.
    const double down[3] = {0, 0, -1};
    AxisTestSetFromVector(&t, down);
    ASSERT_EQ(AxisProjectVertex(&t, n, p, v, out), 1);
    ExpectVec(out, 1, 2, 5);

    // Without a valid inverse, it is computed once from the matrix.
    t.flags = AXISTEST_ROTATED;
    for (double& e : t.inverse)
        e = 0.0;
    ASSERT_EQ(AxisProjectVertex(&t, n, p, v, out), 1);
    EXPECT_EQ(t.flags, 3);
    ExpectVec(out, 1, 2, 5);
    ExpectVec(t.inverse, -1, 0, 0);
    // Once valid it is trusted as it stands.
    t.inverse[0] = 2.0;
    ASSERT_EQ(AxisProjectVertex(&t, n, p, v, out), 1);
    EXPECT_NEAR(out[0], 2.0 * -1.0, 1e-12);

    // A singular matrix leaves the old inverse but marks it valid.
    t.flags = AXISTEST_ROTATED;
    const double keep[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        t.inverse[i] = keep[i];
    const double singular[9] = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        t.matrix[i] = singular[i];
    ASSERT_EQ(AxisProjectVertex(&t, n, p, v, out), 1);
    EXPECT_EQ(t.flags, 3);
    EXPECT_EQ(t.inverse[0], 1.0);
}

TEST(AxisTriangle, DetermAndOrient)
{
    AxisTest t;
    AxisTestSet(&t, 2);
    const double a[3] = {0, 0, 7}, b[3] = {1, 0, 3}, c[3] = {0, 1, -2};
    EXPECT_DOUBLE_EQ(AxisTriangleDeterm(&t, a, b, c), 1.0);
    EXPECT_EQ(AxisTriangleOrient(&t, a, b, c), 1);
    EXPECT_EQ(AxisTriangleOrient(&t, a, c, b), 0);
    EXPECT_EQ(AxisTriangleOrient(&t, a, a, b), 1); // zero counts as oriented

    // Seen along -z the same triangle runs the other way.
    const double down[3] = {0, 0, -1};
    AxisTestSetFromVector(&t, down);
    EXPECT_NEAR(AxisTriangleDeterm(&t, a, b, c), -1.0, 1e-12);
}

TEST(AxisCross, FramesAroundDirections)
{
    double side[3], other[3], u[3];
    const double z[3] = {0, 0, 2};
    EXPECT_EQ(AxisComputeCross(z, nullptr, side, other, u), 1);
    ExpectVec(side, 0, 1, 0);
    ExpectVec(other, 1, 0, 0);
    ExpectVec(u, 0, 0, 1);

    const double up[3] = {0, 1, 1};
    EXPECT_EQ(AxisComputeCross(z, up, side, other, nullptr), 2);
    ExpectVec(side, 0, 1, 0);

    // Up parallel to the direction falls back to the made-up side.
    EXPECT_EQ(AxisComputeCross(z, z, side, other, nullptr), 1);
    ExpectVec(side, 0, 1, 0);

    const double zero[3] = {0, 0, 0};
    side[0] = 42;
    EXPECT_EQ(AxisComputeCross(zero, nullptr, side, other, nullptr), 0);
    EXPECT_EQ(side[0], 42);

    // Directions along (1, 1, -1) used to give a zero frame: every direction
    // gets a unit side perpendicular to it.
    const double dirs[][3] = {{1, 1, -1}, {-2, -2, 2}, {1, 0, 0}, {0.2, -5, 3}, {1, 1, -1.0000001}};
    for (const auto& d : dirs) {
        ASSERT_EQ(AxisComputeCross(d, nullptr, side, other, u), 1);
        EXPECT_NEAR(side[0] * side[0] + side[1] * side[1] + side[2] * side[2], 1.0, 1e-9);
        EXPECT_NEAR(side[0] * u[0] + side[1] * u[1] + side[2] * u[2], 0.0, 1e-9);
        EXPECT_NEAR(other[0] * other[0] + other[1] * other[1] + other[2] * other[2], 1.0, 1e-9);
    }
}

TEST(AxisSymmetry, MirrorAndProject)
{
    const double n[3] = {1, 0, 0};
    const double p[3] = {5, 1, 1};
    double out[3];
    EXPECT_EQ(AxisSymmetryPos(n, 2, p, out), 1);
    ExpectVec(out, -1, 1, 1, 0);
    EXPECT_EQ(AxisSymmetryCenter(n, 2, p, out), 1);
    ExpectVec(out, 2, 1, 1, 0);
    const double on[3] = {2, 8, -3};
    EXPECT_EQ(AxisSymmetryPos(n, 2, on, out), 0);
    ExpectVec(out, 2, 8, -3, 0);
    const double behind[3] = {1.5, 0, 0};
    EXPECT_EQ(AxisSymmetryPos(n, 2, behind, out), -1);
    ExpectVec(out, 2.5, 0, 0, 0);

    const float nf[3] = {0, 1, 0}, pf[3] = {1, 4, 2};
    float of[3];
    EXPECT_EQ(AxisSymmetryPosF(nf, 1, pf, of), 1);
    EXPECT_EQ(of[1], -2.0f);
    EXPECT_EQ(AxisSymmetryCenterF(nf, 1, pf, of), 1);
    EXPECT_EQ(of[1], 1.0f);
}

} // namespace
