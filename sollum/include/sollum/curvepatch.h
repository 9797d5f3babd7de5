// curvepatch.h -- bicubic patches: evaluation in a built-in or given basis,
// conversion between the built-in bases, and trimming of Bezier patches.
//
// A patch is sixteen control points row by row: point 4j + k, k = 0..3
// along the first parameter u, j = 0..3 along the second parameter v
// (Vector for the double forms, FVector for the float forms).
//
// A basis matrix is sixteen doubles, four rows of four: the rows hold the
// coefficients of t^3, t^2, t and 1, column i belongs to control point i, so
// the weight of point i is w_i(t) = M[0][i] t^3 + M[1][i] t^2 + M[2][i] t +
// M[3][i], and P(u, v) = sum over j, k of w_j(v) w_k(u) point[4j + k].
//
// Built-in bases by index: CUBIC_BASIS_BEZIER (0), CUBIC_BASIS_BSPLINE (1,
// uniform cubic B-spline) and CUBIC_BASIS_CATMULLROM (2). Another index
// makes the evaluations give the zero point and the conversion write
// nothing.
//
// Weights and products are doubles in both forms; the float forms keep the
// running sums in single precision. Nothing allocates or keeps state.
#pragma once

#include <sollum/export.h>
#include <sollum/mathvec.h>

#define CUBIC_BASIS_BEZIER 0
#define CUBIC_BASIS_BSPLINE 1
#define CUBIC_BASIS_CATMULLROM 2

SOLLUM_EXTERN_C_BEGIN

// P(u, v) in the built-in basis in both directions.
SOLLUM_API void CubicPatchEval0(int basis, const Vector* patch, double u, double v, double* out);
SOLLUM_API void CubicPatchEval0F(int basis, const FVector* patch, double u, double v, float* out);
// dP/du and dP/dv.
SOLLUM_API void CubicPatchEval1u(int basis, const Vector* patch, double u, double v, double* out);
SOLLUM_API void CubicPatchEval1uF(int basis, const FVector* patch, double u, double v, float* out);
SOLLUM_API void CubicPatchEval1v(int basis, const Vector* patch, double u, double v, double* out);
SOLLUM_API void CubicPatchEval1vF(int basis, const FVector* patch, double u, double v, float* out);
// P(u, v) with the basis matrix mu in u and mv in v (any basis, or a
// derivative matrix for a derivative).
SOLLUM_API void CubicPatchEval(const double* mu, const double* mv, const Vector* patch, double u, double v,
                               double* out);
SOLLUM_API void CubicPatchEvalF(const double* mu, const double* mv, const FVector* patch, double u, double v,
                                float* out);

// The control points in the target basis of the surface that the source
// patch spans in the source basis; out may be in.
SOLLUM_API void CubicPatchConvert(int target, Vector* out, int source, const Vector* in);
SOLLUM_API void CubicPatchConvertF(int target, FVector* out, int source, const FVector* in);

// The Bezier patch of the piece [umin, umax] x [vmin, vmax] of a Bezier
// patch; out may be in.
SOLLUM_API void CubicPatchBezierTrim(Vector* out, double umin, double umax, double vmin, double vmax,
                                     const Vector* in);
SOLLUM_API void CubicPatchBezierTrimF(FVector* out, double umin, double umax, double vmin, double vmax,
                                      const FVector* in);

SOLLUM_EXTERN_C_END
