// mathquat.h -- quaternions {x, y, z, w} and rotation interpolation.
//
// MatrixToQuaternion reads a Matrix in the column-vector layout of
// mathmatrix.h; QuaternionToMatrix writes the transposed (row-vector) layout
// used inside Matrix4. A round trip therefore gives the transpose, and
// RotationMatrixInterpolate answers in the transposed layout: store it into a
// Matrix4 with Matrix4SetSubMatrix and the transpose flag clear.
#pragma once

#include <sollum/export.h>
#include <sollum/mathmatrix.h>

typedef double Quaternion[4];

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void QuaternionNormalize(const double* q, double* out);
SOLLUM_API void QuaternionToMatrix(const double* q, double* m);
SOLLUM_API void MatrixToQuaternion(const double* m, double* q);
SOLLUM_API void VectorToQuaternion(const double* axis, double angle, double* q);
SOLLUM_API void QuaternionAngleAxis(const double* q, double* angle, double* axis);
SOLLUM_API void QuaternionSlerp(const double* q1, const double* q2, double t, double* out);
SOLLUM_API void RotationMatrixInterpolate(const double* a, const double* b, double t, double* out);

SOLLUM_EXTERN_C_END
