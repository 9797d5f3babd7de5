// mathmatrix.h -- 2x2, 3x3 and 4x4 matrices, rotation orders, Euler and
// heading-pitch-bank angles, eigenvectors and decomposition.
//
// Matrix: nine doubles m0..m8 row by row, acting on column vectors (each
// result component is a row dotted with the vector), so the columns of a
// rotation are the images of the unit axes. Building and composing multiply
// on the left: MatrixCompose(A, B) makes A = B.A (A first, then B).
// Matrix2D: four doubles {m00, m01, m10, m11} with the same convention.
//
// Matrix4: sixteen doubles row by row acting on row vectors: a point is
// (x, y, z, 1).M, rows 0..2 are the images of the unit axes and row 3 is the
// translation. Matrix4Compose(A, B) makes A = A.B (A first, then B). The
// upper-left 3x3 block of a Matrix4 is the transpose of the Matrix doing the
// same rotation.
//
// Rotations are right-handed. A rotation order code 0..5 names axes (i, j, k)
// applied in that order: 0 xyz, 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx, the
// rotation being R_k.R_j.R_i.
#pragma once

#include <sollum/export.h>
#include <sollum/mathvec.h>

typedef double Matrix[9];
typedef double Matrix2D[4];
typedef double Matrix4[16];

// Written by Matrix4Decompose.
typedef struct Matrix4Decomposition
{
    double scale[3];  // x, y, z
    double shear[3];  // xy, xz, yz
    double rotate[3]; // angle about x, about y, about z
    double translate[3];
} Matrix4Decomposition;

SOLLUM_EXTERN_C_BEGIN

// 2D
SOLLUM_API double* Matrix2DIdent(double* m);
SOLLUM_API void Matrix2DCopy(double* dst, const double* src);
SOLLUM_API void Matrix2DCompose(double* a, const double* b);
SOLLUM_API void Matrix2DMultiply(double* dst, const double* m, const double* src);
SOLLUM_API void Matrix2DMultiplyF(float* dst, const double* m, const float* src);
SOLLUM_API void Matrix2DRotate(double* m, double angle);
SOLLUM_API void Matrix2DScale(double* m, const double* scale);
SOLLUM_API double* Matrix2DTranspose(double* m);
SOLLUM_API int Matrix2DInvert(double* dst, const double* src);

// 3x3
SOLLUM_API double* MatrixIdent(double* m);
SOLLUM_API int MatrixIsIdent(const double* m);
SOLLUM_API void MatrixCopy(double* dst, const double* src);
// 1 when every element pair is equal under the relative tolerance; the sum of
// the squared differences that are not goes to *sum when given.
SOLLUM_API int MatrixEqual(const double* a, const double* b, double* sum);
SOLLUM_API void MatrixFromXYZ(double* m, const double* x, const double* y, const double* z);
SOLLUM_API void MatrixToXYZ(const double* m, double* x, double* y, double* z);
SOLLUM_API int MatrixIsUnity(const double* m, double tolerance);
SOLLUM_API void MatrixInterpolate(double* out, const double* a, const double* b, double t);
SOLLUM_API void MatrixCompose(double* a, const double* b);
SOLLUM_API void MatrixMultiply(double* dst, const double* m, const double* src);
SOLLUM_API void MatrixMultiplyF(float* dst, const double* m, const float* src);
SOLLUM_API void MatrixRotate(double* m, double angle, int axis);
SOLLUM_API void MatrixScale(double* m, const double* s);
SOLLUM_API double MatrixMaxLength(const double* m);
SOLLUM_API void MatrixAxisRotation(double* m, const double* axis, double sine, double cosine);
// Ry(heading).Rx(pitch).Rz(bank).
SOLLUM_API double* MatrixHPB(double* m, const double* hpb);
SOLLUM_API void MatrixToHPB(double* hpb, const double* m);
SOLLUM_API void MatrixVectorRotation(double* m, const double* from, const double* to);
SOLLUM_API void MatrixVectorRotationStep(double* m, const double* from, const double* to, float fraction);
SOLLUM_API double* MatrixNormalize(double* m);
SOLLUM_API double* MatrixTranspose(double* m);
// 1 with dst the inverse (dst may be src), 0 for a singular matrix.
SOLLUM_API int MatrixInvert(double* dst, const double* src);
SOLLUM_API int MatrixHandedness(const double* m);
// The three axis indices of an order code, or null for a code outside 0..5.
SOLLUM_API const int* RotationOrder(int code);
// Angles (a0 about i, a1 about j, a2 about k) with M = R_k(a2).R_j(a1).R_i(a0)
// when rotating is 0; rotating exchanges a0 and a2.
SOLLUM_API void MatrixToEuler(const double* m, int i, int j, int k, int rotating, double* angles);
// Per-axis angles for the order that reproduce M, found from and nearest to
// the angles given. 1 when found, 0 when the search gave up (the angles then
// hold its best step).
SOLLUM_API int MatrixUpdateEuler(const double* m, double* angles, int order);
SOLLUM_API int MatrixMaxEigenVector(const double* m, double* v, double* lambda);
// Symmetric matrix only; its elements above the diagonal are used as work space.
SOLLUM_API int MatrixEigenVectors(double* m, double* values, double* vectors);

// 4x4
SOLLUM_API double* Matrix4Ident(double* m);
SOLLUM_API int Matrix4IsIdent(const double* m);
SOLLUM_API void Matrix4Copy(double* dst, const double* src);
SOLLUM_API void Matrix4CreateRotation(double* m, double angle, int axis);
SOLLUM_API void Matrix4CreateTranslation(double* m, const double* t);
SOLLUM_API void Matrix4CreateScale(double* m, const double* s);
SOLLUM_API void Matrix4Multiply(double* dst, const double* m, const double* point);
SOLLUM_API void Matrix4Compose(double* a, const double* b);
SOLLUM_API double* Matrix4Transpose(double* m);
SOLLUM_API double* Matrix4InvertTranslation(double* m);
// In place; 0 and unchanged when |determinant| <= 1e-5.
SOLLUM_API int Matrix4Invert(double* m);
SOLLUM_API void Matrix4GetSubMatrix(double* dst, const double* m4, int transpose);
SOLLUM_API void Matrix4SetSubMatrix(double* m4, const double* src, int transpose);
SOLLUM_API void Matrix4GetTranslation(double* t, const double* m);
SOLLUM_API void Matrix4SetTranslation(double* m, const double* t);
SOLLUM_API void Matrix4GetScale(double* s, const double* m);
SOLLUM_API void Matrix4GetShear(double* s, const double* m);
SOLLUM_API int Matrix4Decompose(const double* m, Matrix4Decomposition* out, int order);
SOLLUM_API int Matrix4Mirror(double* m, const double* pivot, int axis, int keep, int mode);

SOLLUM_EXTERN_C_END
