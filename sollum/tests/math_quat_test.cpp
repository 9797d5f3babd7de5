// Quaternions: the two matrix layouts, angle and axis, slerp and matrix
// interpolation.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/mathquat.h>

namespace {

const double kPi = 3.141592653589793;

void ExpectNear(const double* a, const double* b, int n, double tol)
{
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(Quaternion, MatrixLayouts)
{
    const double qz[4] = {0, 0, sin(kPi / 4), cos(kPi / 4)};
    Matrix m;
    QuaternionToMatrix(qz, m);
    EXPECT_NEAR(m[1], 1.0, 1e-15); // the row-vector layout
    EXPECT_NEAR(m[3], -1.0, 1e-15);

    Matrix r;
    MatrixIdent(r);
    MatrixRotate(r, kPi / 2, 2);
    double q[4];
    MatrixToQuaternion(r, q);
    ExpectNear(q, (const double[]){0, 0, sqrt(0.5), sqrt(0.5)}, 4, 1e-15);

    // Converting to a quaternion and back gives the transpose.
    MatrixIdent(r);
    MatrixRotate(r, 0.4, 0);
    MatrixRotate(r, -1.2, 1);
    MatrixRotate(r, 2.0, 2);
    MatrixToQuaternion(r, q);
    QuaternionToMatrix(q, m);
    MatrixTranspose(m);
    ExpectNear(m, r, 9, 1e-14);

    QuaternionToMatrix((const double[]){0, 0, 0, 0}, m);
    EXPECT_EQ(MatrixIsIdent(m), 1);
    QuaternionToMatrix((const double[]){0, 0, 0, 2}, m);
    EXPECT_EQ(MatrixIsIdent(m), 1);

    // A half turn about each axis takes the second branch.
    const Matrix halfTurns[3] = {
        {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    for (int a = 0; a < 3; a++) {
        MatrixToQuaternion(halfTurns[a], q);
        double expect[4] = {0, 0, 0, 0};
        expect[a] = 1;
        ExpectNear(q, expect, 4, 0);
    }
}

TEST(Quaternion, AxisAngleAndNormalize)
{
    const double axis[3] = {0, 0.6, 0.8};
    double q[4], angle, back[3] = {7, 7, 7};
    VectorToQuaternion(axis, 1.3, q);
    QuaternionAngleAxis(q, &angle, back);
    EXPECT_NEAR(angle, 1.3, 1e-15);
    ExpectNear(back, axis, 3, 1e-15);

    const double scaled[4] = {2 * q[0], 2 * q[1], 2 * q[2], 2 * q[3]};
    QuaternionAngleAxis(scaled, &angle, back);
    EXPECT_NEAR(angle, 1.3, 1e-15);

    double keep[3] = {7, 8, 9};
    QuaternionAngleAxis((const double[]){0, 0, 0, 1}, &angle, keep);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(keep[0], 7.0);

    double n[4];
    QuaternionNormalize(scaled, n);
    ExpectNear(n, q, 4, 1e-15);
    QuaternionNormalize((const double[]){0, 0, 0, 0}, n);
    ExpectNear(n, (const double[]){0, 0, 0, 1}, 4, 0);
    n[0] = 3;
    n[3] = 4;
    QuaternionNormalize(n, n); // in place
    EXPECT_DOUBLE_EQ(n[0], 0.6);
}

TEST(Quaternion, SlerpAndInterpolation)
{
    const double y[3] = {0, 1, 0};
    double q1[4], q2[4], out[4], expect[4];
    VectorToQuaternion(y, 0.2, q1);
    VectorToQuaternion(y, 1.4, q2);
    QuaternionSlerp(q1, q2, 0.25, out);
    VectorToQuaternion(y, 0.5, expect);
    ExpectNear(out, expect, 4, 1e-15);

    // q and -q are the same rotation: the shorter arc is the linear branch.
    const double neg[4] = {-q1[0], -q1[1], -q1[2], -q1[3]};
    QuaternionSlerp(q1, neg, 0.5, out);
    ExpectNear(out, q1, 4, 0);

    Matrix id, ry, out3, expect3;
    MatrixIdent(id);
    MatrixIdent(ry);
    MatrixRotate(ry, 1.0, 1);
    RotationMatrixInterpolate(id, ry, 0.5, out3);
    MatrixIdent(expect3);
    MatrixRotate(expect3, 0.5, 1);
    MatrixTranspose(expect3);
    ExpectNear(out3, expect3, 9, 1e-15);
    RotationMatrixInterpolate(id, ry, 1.0, out3);
    MatrixCopy(expect3, ry);
    ExpectNear(out3, MatrixTranspose(expect3), 9, 1e-15);
}

} // namespace
