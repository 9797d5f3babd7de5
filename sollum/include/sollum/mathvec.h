// mathvec.h -- scalars and vectors: the relative tolerance, tolerant
// comparisons, rounding, angle conventions, normalising and frames.
//
// Vector is three doubles, FVector three floats; every function taking one
// accepts a pointer to the first element of any larger array. Angles are in
// radians, the y axis is up. Functions are stateless and reentrant; an int
// result of 1 means done and 0 a degenerate input.
//
// Relative tolerance of a magnitude m: max(|m| / 3360000, 1e-10). Every
// tolerant comparison of the library uses it.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef double Vector[3];
typedef float FVector[3];

#define MATH_TOLERANCE_DIVISOR 3360000.0
#define MATH_TOLERANCE_FLOOR 1e-10

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API double DTolerance(double x);
// 1 when a - b >= t, -1 when a - b <= -t, else 0 (NaN compares equal), with
// t the relative tolerance of the larger magnitude.
SOLLUM_API int DCompare(double a, double b);
SOLLUM_API int FCompare(float a, float b);
// 1 when every pair compares equal (tested last to first); n = 0 gives 1.
SOLLUM_API int DVecEqual(const double* a, const double* b, int n);
SOLLUM_API int FVecEqual(const float* a, const float* b, int n);
SOLLUM_API double VTolerance(const double* v);
SOLLUM_API double VToleranceF(const float* v);

// 0 finite, 1 plus or minus infinity, -1 NaN.
SOLLUM_API int IEEEFloatTest(float value);
// Nearest integer in the current rounding mode (halves to even by default).
SOLLUM_API int Dnint(double x);
SOLLUM_API int Fnint(float x);
// x - floor(x); magnitudes of 2^52 (2^23) and more give 0.
SOLLUM_API double DFract(double x);
SOLLUM_API float FFract(float x);

// The angle of (x, y) in (-pi, pi]; the origin gives -pi/2.
SOLLUM_API double XYAngle(double x, double y);
// Heading in the x-z plane from +z towards +x, pitch positive below the
// horizon.
SOLLUM_API void VectorToPolar(const double* v, double* heading, double* pitch);
SOLLUM_API void VectorToPolarF(const float* v, float* heading, float* pitch);
// a[0] in [0, 2pi) (0 looks along -z, pi/2 along -x), a[1] the elevation.
SOLLUM_API void VectorToAngles(const double* v, double* angles);
SOLLUM_API void VectorToAnglesF(const float* v, double* angles);
SOLLUM_API void AnglesToVector(const double* angles, double* v);
// The angle between two vectors, 0 to pi; 0 when either is shorter than 1e-10.
SOLLUM_API double AngleVectors(const double* a, const double* b);
// Concentric map of the square [-1, 1]^2 onto the unit disc, in place.
SOLLUM_API void SquareToCircle(float* x, float* y);
// A fast sine approximation for x >= 0, exact at 0, pi/2 and pi.
SOLLUM_API double FauxSin(double x);

// Scale to unit length; 0, unchanged, when the squared length is not > 0.
SOLLUM_API int VNormalize(double* v);
SOLLUM_API int VNormalizeF(float* v);
SOLLUM_API int VNormalized(double* out, const double* in);
SOLLUM_API int VNormalizedF(float* out, const float* in);
// Normalises in place and returns the former length (0 for a zero vector).
SOLLUM_API double VMagDir(double* v);
SOLLUM_API float VMagDirF(float* v);
// Scales v to the length; a length of exactly 0 leaves v unchanged.
SOLLUM_API void VSetLength(double* v, double length);
// v becomes v - n (v.n) for a unit n.
SOLLUM_API void VOrthogonalize(double* v, const double* n);
SOLLUM_API void VOrthogonalizeF(float* v, const float* n);
// Scales v so that v.n = n.n.
SOLLUM_API int VScalePerp(double* v, const double* n);
SOLLUM_API int VScalePerpF(float* v, const float* n);
// out = unit vector of (a - b) x (b - c).
SOLLUM_API int VCrossNormal(double* out, const double* a, const double* b, const double* c);
SOLLUM_API int VCrossNormalF(float* out, const float* a, const float* b, const float* c);
// Makes (n, u, v) an orthonormal frame around the unit normal n.
SOLLUM_API void NUVBasis(const double* n, double* u, double* v);
SOLLUM_API void NUVBasisF(const float* n, float* u, float* v);
// Surface derivatives of a textured triangle; 0 when the texture triangle is
// degenerate.
SOLLUM_API int UVGradient(const float* p0, const float* p1, const float* p2, const float* uv0,
                          const float* uv1, const float* uv2, float* dPdu, float* dPdv);

// The unit vector of axis 0, 1 or 2; any other index writes nothing.
SOLLUM_API void AxisGetVector(int axis, double* v);

SOLLUM_EXTERN_C_END
