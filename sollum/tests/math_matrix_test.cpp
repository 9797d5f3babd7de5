// 2x2, 3x3 and 4x4 matrices: conventions, inversion, Euler and
// heading-pitch-bank angles, eigenvectors, decomposition and mirroring.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/mathmatrix.h>

namespace {

const double kPi = 3.141592653589793;

void ExpectMatrixNear(const double* a, const double* b, int n, double tol)
{
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// R_k(c).R_j(b).R_i(a) for the order code.
void Ordered(double* m, int order, const double* perAxis)
{
    const int* ax = RotationOrder(order);
    MatrixIdent(m);
    for (int n = 0; n < 3; n++)
        MatrixRotate(m, perAxis[ax[n]], ax[n]);
}

// Euler angles a (about the order's axes ax[0], ax[1], ax[2]) rebuild m.
void ExpectRebuilds(const double* m, int order, const int* ax, const double* a)
{
    double back[3];
    back[ax[0]] = a[0];
    back[ax[1]] = a[1];
    back[ax[2]] = a[2];
    Matrix r;
    Ordered(r, order, back);
    ExpectMatrixNear(r, m, 9, 1e-12);
}

TEST(Matrix3, ConventionsAndComposition)
{
    Matrix m;
    MatrixIdent(m);
    MatrixRotate(m, kPi / 2, 2);
    const double x[3] = {1, 0, 0};
    double out[3];
    MatrixMultiply(out, m, x);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);

    // Compose(A, B) applies A, then B.
    Matrix a, b;
    MatrixIdent(a);
    MatrixRotate(a, 0.3, 0);
    const double s[3] = {2, 3, 4};
    MatrixScale(a, s);
    MatrixIdent(b);
    MatrixRotate(b, -1.1, 1);
    MatrixRotate(b, 0.7, 2);
    const double v[3] = {0.5, -1.5, 2.5};
    double step[3], twice[3], once[3];
    MatrixMultiply(step, a, v);
    MatrixMultiply(twice, b, step);
    MatrixCompose(a, b);
    MatrixMultiply(once, a, v);
    ExpectMatrixNear(once, twice, 3, 1e-14);

    // HPB: a positive pitch tips the forward vector down.
    const double hpb[3] = {0, kPi / 4, 0};
    MatrixHPB(m, hpb);
    const double fwd[3] = {0, 0, 1};
    MatrixMultiply(out, m, fwd);
    EXPECT_NEAR(out[1], -sqrt(0.5), 1e-15);
    EXPECT_NEAR(out[2], sqrt(0.5), 1e-15);
    const double angles[][3] = {{0.4, -1.2, 2.9}, {-2.5, 0.3, -0.1}, {3.0, 1.5, 0.0}};
    for (const auto& h : angles) {
        double back[3];
        MatrixHPB(m, h);
        MatrixToHPB(back, m);
        ExpectMatrixNear(back, h, 3, 1e-12);
    }

    // An axis rotation about z matches the elementary one.
    const double z[3] = {0, 0, 1};
    Matrix r;
    MatrixAxisRotation(r, z, sin(0.6), cos(0.6));
    MatrixIdent(m);
    MatrixRotate(m, 0.6, 2);
    ExpectMatrixNear(r, m, 9, 1e-15);

    EXPECT_EQ(MatrixHandedness(m), 0);
    const double mirror[3] = {-1, 1, 1};
    MatrixScale(m, mirror);
    EXPECT_EQ(MatrixHandedness(m), 1);
}

TEST(Matrix3, IdentityAndTolerantEquality)
{
    Matrix a, b;
    MatrixIdent(a);
    EXPECT_EQ(MatrixIsIdent(a), 1);
    MatrixCopy(b, a);
    b[4] += 1e-15;
    EXPECT_EQ(MatrixIsIdent(b), 0);
    double sum = -1;
    EXPECT_EQ(MatrixEqual(a, b, &sum), 1);
    EXPECT_EQ(sum, 0.0);
    b[1] = 0.5;
    EXPECT_EQ(MatrixEqual(a, b, &sum), 0);
    EXPECT_DOUBLE_EQ(sum, 0.25);
    EXPECT_EQ(MatrixEqual(a, b, nullptr), 0);

    const double s[3] = {1, 2, 1};
    MatrixScale(a, s);
    EXPECT_EQ(MatrixIsUnity(a, 0.1), 0);
    EXPECT_EQ(MatrixIsUnity(a, 1.0), 1);
    EXPECT_DOUBLE_EQ(MatrixMaxLength(a), 2.0);
}

TEST(Matrix3, VectorRotation)
{
    Matrix m, expect;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, mz[3] = {0, 0, -1};
    MatrixVectorRotation(m, x, y);
    MatrixIdent(expect);
    MatrixRotate(expect, kPi / 2, 2);
    ExpectMatrixNear(m, expect, 9, 1e-15);

    MatrixVectorRotation(m, z, mz); // opposite: the half turn about y
    const double half[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    ExpectMatrixNear(m, half, 9, 1e-15);

    MatrixVectorRotation(m, x, x);
    EXPECT_EQ(MatrixIsIdent(m), 1);

    const double from[3] = {0.6, 0.0, 0.8}, to[3] = {0.0, -0.28, 0.96};
    double out[3];
    MatrixVectorRotation(m, from, to);
    MatrixMultiply(out, m, from);
    ExpectMatrixNear(out, to, 3, 1e-14);

    MatrixVectorRotationStep(m, x, y, 0.5f);
    MatrixMultiply(out, m, x);
    EXPECT_NEAR(out[0], sqrt(0.5), 1e-7);
    EXPECT_NEAR(out[1], sqrt(0.5), 1e-7);
}

TEST(Matrix3, InversionByLU)
{
    const Matrix zeroRow = {1, 2, 3, 0, 0, 0, 4, 5, 6};
    Matrix dst = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(MatrixInvert(dst, zeroRow), 0);
    EXPECT_EQ(dst[0], 9.0);

    Matrix r, t, inv;
    MatrixIdent(r);
    MatrixRotate(r, 0.7, 0);
    MatrixRotate(r, -1.3, 1);
    MatrixCopy(t, r);
    MatrixTranspose(t);
    ASSERT_EQ(MatrixInvert(inv, r), 1);
    ExpectMatrixNear(inv, t, 9, 1e-15);

    // dst may be src; a general matrix times its inverse is the identity.
    Matrix g = {0, 2, 1, 3, -1, 4, 2, 5, 0.5}, orig, prod, id;
    MatrixCopy(orig, g);
    ASSERT_EQ(MatrixInvert(g, g), 1);
    MatrixCopy(prod, orig);
    MatrixCompose(prod, g);
    ExpectMatrixNear(prod, MatrixIdent(id), 9, 1e-14);

    // Two equal rows are not reported: the zero pivot becomes 1e-20.
    const Matrix twin = {1, 2, 3, 1, 2, 3, 0, 1, 1};
    EXPECT_EQ(MatrixInvert(dst, twin), 1);
    EXPECT_GT(fabs(dst[0]) + fabs(dst[1]) + fabs(dst[2]), 1e10);
}

TEST(Matrix3, EulerAnglesInAllSixOrders)
{
    const double sets[][3] = {{0.3, -0.7, 1.9}, {-2.8, 0.2, -0.4}, {1.0, 1.4, -3.0}};
    for (int order = 0; order < 6; order++) {
        const int* ax = RotationOrder(order);
        for (const auto& perAxis : sets) {
            Matrix m;
            Ordered(m, order, perAxis);
            double a[3];
            MatrixToEuler(m, ax[0], ax[1], ax[2], 0, a);
            // a0 about i, a1 about j, a2 about k: rebuilding gives M again.
            ExpectRebuilds(m, order, ax, a);
            // Within the principal range the angles themselves come back.
            if (fabs(perAxis[ax[1]]) < kPi / 2) {
                EXPECT_NEAR(a[0], perAxis[ax[0]], 1e-12) << order;
                EXPECT_NEAR(a[1], perAxis[ax[1]], 1e-12) << order;
                EXPECT_NEAR(a[2], perAxis[ax[2]], 1e-12) << order;
            }
            double swapped[3];
            MatrixToEuler(m, ax[0], ax[1], ax[2], 1, swapped);
            EXPECT_EQ(swapped[0], a[2]);
            EXPECT_EQ(swapped[2], a[0]);

            // The search from nearby angles finds the per-axis angles again.
            double guess[3] = {perAxis[0] + 0.01, perAxis[1] - 0.02, perAxis[2] + 0.015};
            EXPECT_EQ(MatrixUpdateEuler(m, guess, order), 1);
            Matrix r;
            Ordered(r, order, guess);
            ExpectMatrixNear(r, m, 9, 2e-3);
            ExpectMatrixNear(guess, perAxis, 3, 2e-2);
        }
        // Gimbal lock: the middle angle at pi/2 leaves a2 = 0 and a0 with the rest.
        double lock[3] = {0, 0, 0};
        lock[ax[0]] = 0.4;
        lock[ax[1]] = kPi / 2;
        lock[ax[2]] = 0.9;
        Matrix m;
        Ordered(m, order, lock);
        double a[3];
        MatrixToEuler(m, ax[0], ax[1], ax[2], 0, a);
        EXPECT_EQ(a[2], 0.0) << order;
        ExpectRebuilds(m, order, ax, a);
    }
    // A matrix that is no rotation is never reached: the search gives up.
    Matrix scaled;
    MatrixIdent(scaled);
    const double twice[3] = {2, 2, 2};
    MatrixScale(scaled, twice);
    double guess[3] = {0.1, 0.2, 0.3};
    EXPECT_EQ(MatrixUpdateEuler(scaled, guess, 0), 0);

    EXPECT_EQ(RotationOrder(6), nullptr);
    EXPECT_EQ(RotationOrder(3)[0], 1);
    EXPECT_EQ(RotationOrder(3)[2], 0);
}

TEST(Matrix3, Eigenvectors)
{
    Matrix diag = {3, 0, 0, 0, -1, 0, 0, 0, 2}, vec;
    double values[3];
    EXPECT_EQ(MatrixEigenVectors(diag, values, vec), 1);
    EXPECT_EQ(values[0], 3.0);
    EXPECT_EQ(values[1], -1.0);
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(MatrixIsIdent(vec), 1);

    const Matrix sym = {4, 1, 2, 1, 3, 0.5, 2, 0.5, 5};
    Matrix work;
    MatrixCopy(work, sym);
    EXPECT_EQ(MatrixEigenVectors(work, values, vec), 1);
    for (int c = 0; c < 3; c++) {
        const double v[3] = {vec[c], vec[3 + c], vec[6 + c]};
        double mv[3];
        MatrixMultiply(mv, sym, v);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(mv[i], values[c] * v[i], 1e-12);
    }

    const double largest = fmax(values[0], fmax(values[1], values[2]));
    double v[3], lambda;
    EXPECT_EQ(MatrixMaxEigenVector(sym, v, &lambda), 1);
    EXPECT_NEAR(lambda, largest, 1e-9);

    const Matrix zero = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(MatrixMaxEigenVector(zero, v, &lambda), 1);
    EXPECT_EQ(lambda, 0.0);
    EXPECT_DOUBLE_EQ(v[0], 1 / sqrt(3.0));
}

TEST(Matrix3, Normalize)
{
    Matrix m = {2, 0, 0, 1, 3, 0, 5, 5, 5};
    MatrixNormalize(m);
    const double expect[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectMatrixNear(m, expect, 9, 1e-15);
}

TEST(Matrix2, Operations)
{
    Matrix2D m, inv;
    Matrix2DIdent(m);
    Matrix2DRotate(m, kPi / 2);
    const double x[2] = {1, 0};
    double out[2];
    Matrix2DMultiply(out, m, x);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);
    const double s[2] = {2, 4};
    Matrix2DScale(m, s);
    ASSERT_EQ(Matrix2DInvert(inv, m), 1);
    Matrix2DCompose(inv, m);
    EXPECT_NEAR(inv[0], 1, 1e-15);
    EXPECT_NEAR(inv[1], 0, 1e-15);
    const Matrix2D singular = {1, 2, 2, 4};
    Matrix2D keep = {7, 7, 7, 7};
    EXPECT_EQ(Matrix2DInvert(keep, singular), 0);
    EXPECT_EQ(keep[0], 7.0);
    Matrix2D t = {1, 2, 3, 4};
    Matrix2DTranspose(t);
    EXPECT_EQ(t[1], 3.0);
}

TEST(Matrix4, BuildingAndMultiplying)
{
    Matrix4 t, r;
    const double p[3] = {1, 2, 3}, move[3] = {10, 20, 30};
    double out[3];
    Matrix4CreateTranslation(t, move);
    Matrix4Multiply(out, t, p);
    EXPECT_EQ(out[0], 11.0);
    EXPECT_EQ(out[1], 22.0);
    EXPECT_EQ(out[2], 33.0);
    Matrix4CreateRotation(r, kPi / 2, 2);
    Matrix4Multiply(out, r, p);
    EXPECT_NEAR(out[0], -2, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);
    EXPECT_NEAR(out[2], 3, 1e-15);

    // Compose(T, R) moves first, then rotates the moved point.
    Matrix4Compose(t, r);
    Matrix4Multiply(out, t, p);
    EXPECT_NEAR(out[0], -22, 1e-13);
    EXPECT_NEAR(out[1], 11, 1e-13);
    EXPECT_NEAR(out[2], 33, 1e-13);

    // The sub-matrix, transposed, is the column-layout rotation.
    for (int axis = 0; axis < 3; axis++) {
        Matrix sub, m3;
        Matrix4CreateRotation(r, 0.8, axis);
        Matrix4GetSubMatrix(sub, r, 1);
        MatrixIdent(m3);
        MatrixRotate(m3, 0.8, axis);
        ExpectMatrixNear(sub, m3, 9, 0);
        Matrix4 back;
        Matrix4Ident(back);
        back[15] = 5;
        Matrix4SetSubMatrix(back, m3, 1);
        ExpectMatrixNear(back, r, 15, 0);
        EXPECT_EQ(back[15], 5.0);
    }
    Matrix4CreateRotation(r, 0.0, 1);
    EXPECT_EQ(Matrix4IsIdent(r), 1);
    Matrix4CreateRotation(r, 1.0, 3);
    EXPECT_EQ(Matrix4IsIdent(r), 1);

    Matrix4GetTranslation(out, t);
    EXPECT_NEAR(out[0], -20, 1e-13);
    Matrix4InvertTranslation(t);
    EXPECT_NEAR(t[12], 20, 1e-13);
}

TEST(Matrix4, InversionThreshold)
{
    Matrix4 m;
    const double tiny[3] = {0.01, 0.01, 0.01}, small[3] = {0.1, 0.1, 0.1};
    Matrix4CreateScale(m, tiny);
    EXPECT_EQ(Matrix4Invert(m), 0); // determinant 1e-6
    EXPECT_EQ(m[0], 0.01);
    Matrix4CreateScale(m, small);
    ASSERT_EQ(Matrix4Invert(m), 1);
    EXPECT_NEAR(m[0], 10, 1e-12);
    EXPECT_NEAR(m[10], 10, 1e-12);
    EXPECT_EQ(m[15], 1.0);

    const Matrix4 g = {2, 1, 0, 0.1, 0, 3, 1, 0, 1, 0, 4, 0.2, 5, -2, 7, 1};
    Matrix4 inv, prod, id;
    Matrix4Copy(inv, g);
    ASSERT_EQ(Matrix4Invert(inv), 1);
    Matrix4Copy(prod, g);
    Matrix4Compose(prod, inv);
    ExpectMatrixNear(prod, Matrix4Ident(id), 16, 1e-13);
}

TEST(Matrix4, Decomposition)
{
    Matrix4Decomposition d;
    // scale (2, 3, 4), a rotation in order yxz, translation.
    const double perAxis[3] = {0.3, -0.5, 1.2};
    Matrix rot;
    Ordered(rot, 2, perAxis);
    Matrix4 m;
    Matrix4Ident(m);
    Matrix4SetSubMatrix(m, rot, 1);
    Matrix4 s;
    const double scale[3] = {2, 3, 4};
    Matrix4CreateScale(s, scale);
    Matrix4Compose(s, m);
    const double move[3] = {5, 6, 7};
    Matrix4SetTranslation(s, move);
    ASSERT_EQ(Matrix4Decompose(s, &d, 2), 1);
    ExpectMatrixNear(d.scale, scale, 3, 1e-12);
    ExpectMatrixNear(d.shear, (const double[]){0, 0, 0}, 3, 1e-12);
    ExpectMatrixNear(d.rotate, perAxis, 3, 1e-12);
    ExpectMatrixNear(d.translate, move, 3, 0);

    // A shear of row 1 along row 0.
    Matrix4 sh;
    Matrix4Ident(sh);
    sh[4] = 0.5;
    ASSERT_EQ(Matrix4Decompose(sh, &d, 0), 1);
    EXPECT_NEAR(d.shear[0], 0.5, 1e-15);
    EXPECT_NEAR(d.scale[1], 1.0, 1e-15);

    // m15 = 2 divides everything first.
    Matrix4 w;
    Matrix4Ident(w);
    w[0] = w[5] = w[10] = w[15] = 2;
    w[12] = 8;
    ASSERT_EQ(Matrix4Decompose(w, &d, 0), 1);
    EXPECT_EQ(d.scale[0], 1.0);
    EXPECT_EQ(d.translate[0], 4.0);

    Matrix4Ident(w);
    w[3] = 0.1;
    EXPECT_EQ(Matrix4Decompose(w, &d, 0), 0);
    Matrix4Ident(w);
    w[15] = 0;
    EXPECT_EQ(Matrix4Decompose(w, &d, 0), 0);

    Matrix4Ident(w);
    w[5] = 0;
    w[13] = 3;
    memset(&d, 0x55, sizeof d);
    ASSERT_EQ(Matrix4Decompose(w, &d, 0), 1);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d.scale[i], 0.0);
        EXPECT_EQ(d.shear[i], 0.0);
        EXPECT_EQ(d.rotate[i], 0.0);
    }
    EXPECT_EQ(d.translate[1], 3.0);

    // A mirror puts the sign on the x scale and no rotation.
    const double flip[3] = {-1, 1, 1};
    Matrix4CreateScale(w, flip);
    ASSERT_EQ(Matrix4Decompose(w, &d, 0), 1);
    ExpectMatrixNear(d.scale, flip, 3, 0);
    ExpectMatrixNear(d.rotate, (const double[]){0, 0, 0}, 3, 0);
    const double flipY[3] = {1, -1, 1};
    Matrix4CreateScale(w, flipY);
    ASSERT_EQ(Matrix4Decompose(w, &d, 0), 1);
    EXPECT_EQ(d.scale[0], -1.0);                // the mirror always goes to x ...
    EXPECT_EQ(d.scale[1], 1.0);                 // ... lengths are positive ...
    EXPECT_NEAR(fabs(d.rotate[2]), kPi, 1e-15); // ... and a half turn about z is left
}

TEST(Matrix4, Mirror)
{
    Matrix4 m;
    const double move[3] = {5, 1, 1};
    Matrix4CreateTranslation(m, move);
    EXPECT_NE(Matrix4Mirror(m, nullptr, 0, 0, 1), 0);
    EXPECT_EQ(m[12], -5.0);
    EXPECT_EQ(m[13], 1.0);
    EXPECT_EQ(m[0], 1.0);
    Matrix4 before;
    Matrix4Copy(before, m);
    EXPECT_EQ(Matrix4Mirror(m, nullptr, 0, 0, 3), 0);
    ExpectMatrixNear(m, before, 16, 0);

    // Mode 2 negates the axis column; keep rebuilds the row right-handed.
    Matrix4 r;
    Matrix4CreateRotation(r, 0.5, 2);
    Matrix4 plain;
    Matrix4Copy(plain, r);
    Matrix4Mirror(plain, nullptr, 0, 0, 2);
    EXPECT_EQ(plain[0], -r[0]);
    EXPECT_EQ(plain[4], -r[4]);
    {
        Matrix sub;
        Matrix4GetSubMatrix(sub, plain, 0);
        EXPECT_EQ(MatrixHandedness(sub), 1);
        Matrix4Mirror(r, nullptr, 0, 1, 2);
        Matrix4GetSubMatrix(sub, r, 0);
        EXPECT_EQ(MatrixHandedness(sub), 0);
        EXPECT_NEAR(sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.0, 1e-15);
    }

    // About a pivot: the translation mirrors in the pivot's frame.
    Matrix4 pivot;
    const double at[3] = {2, 0, 0};
    Matrix4CreateTranslation(pivot, at);
    const double p[3] = {3, 4, 5};
    Matrix4CreateTranslation(m, p);
    Matrix4Mirror(m, pivot, 0, 0, 1);
    EXPECT_NEAR(m[12], 1.0, 1e-15); // 3 mirrored about x = 2
    EXPECT_NEAR(m[13], 4.0, 1e-15);
}

} // namespace
