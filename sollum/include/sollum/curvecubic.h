// curvecubic.h -- cubic curve segments, Bezier segments and the small blend
// weights built on cubics (Hermite, four-sample interpolation, eased
// fractions).
//
// A Cubic is the segment P(t) = a + b t + c t^2 + d t^3, t in [0, 1]:
// P(0) = a, P(1) = a + b + c + d, P'(0) = b, P'(1) = b + 2c + 3d. It is
// twelve doubles in every form; the float functions (names ending in F) only
// take or give FVector points.
//
// A Bezier segment is an array of four points P0..P3 (Vector, or FVector for
// the float forms): B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3.
// The Cubic of the same curve: a = P0, b = 3(P1 - P0), c = 3(P0 - 2P1 + P2),
// d = P3 - P0 + 3(P1 - P2). A split gives seven points Q0..Q6: Q0..Q3 the
// first part, Q3..Q6 the second.
//
// Parameters are doubles in every form. Functions are stateless, reentrant
// and allocate nothing; apart from the distance pointer of
// CubicDistanceToPoint they do not check their pointers.
#pragma once

#include <sollum/export.h>
#include <sollum/geomaxis.h>
#include <sollum/mathvec.h>

typedef struct Cubic
{
    Vector a, b, c, d;
} Cubic;

// Shaping of EaseFracShape: flag 1 reverses the fraction, flag 2 mirrors it
// about the middle (rise to the middle, fall back after it).
typedef struct EaseShape
{
    double tangent0;
    double tangent1;
    int flags;
} EaseShape;

#define EASE_REVERSE 1
#define EASE_MIRROR 2

SOLLUM_EXTERN_C_BEGIN

// ------------------------------------------------------------------ Cubic

// Hermite form from end points and end tangents. The float form computes in
// single precision and stores doubles.
SOLLUM_API void CubicFit(Cubic* c, const double* p0, const double* p1, const double* t0, const double* t1);
SOLLUM_API void CubicFitF(Cubic* c, const float* p0, const float* p1, const float* t0, const float* t1);
// The Cubic of a Bezier segment given by its four control points. The float
// form computes in single precision and stores doubles.
SOLLUM_API void CubicBezier(Cubic* c, const double* p0, const double* p1, const double* p2, const double* p3);
SOLLUM_API void CubicBezierF(Cubic* c, const float* p0, const float* p1, const float* p2, const float* p3);
// The four Bezier control points of a Cubic.
SOLLUM_API void CubicGetBezier(const Cubic* c, double* p0, double* p1, double* p2, double* p3);
SOLLUM_API void CubicGetBezierF(const Cubic* c, float* p0, float* p1, float* p2, float* p3);

// Position, first and second derivative at t, in double for every t (values
// outside [0, 1] extrapolate); the float forms round the result.
SOLLUM_API void CubicEval0(const Cubic* c, double t, double* out);
SOLLUM_API void CubicEval0F(const Cubic* c, double t, float* out);
SOLLUM_API void CubicEval1(const Cubic* c, double t, double* out);
SOLLUM_API void CubicEval1F(const Cubic* c, double t, float* out);
SOLLUM_API void CubicEval2(const Cubic* c, double t, double* out);
SOLLUM_API void CubicEval2F(const Cubic* c, double t, float* out);

// Length between t0 and t1, both clamped to [0, 1] (0 when t0 >= t1), summed
// in fixed steps of 0.05.
SOLLUM_API double CubicArcLength(const Cubic* c, double t0, double t1);
// Keeps both end points and scales both end tangents by the tension; exactly
// 1 leaves the cubic untouched, 0 makes it straight.
SOLLUM_API void CubicTension(Cubic* c, double tension);
// The parameter in [0, 1] of the curve point nearest to q (Newton's method
// from the projection on the chord, at most 100 updates; a cubic whose ends
// coincide starts from the best of t = 0, 0.5 and 1). The distance goes to
// *distance when it is not null.
SOLLUM_API double CubicDistanceToPoint(const Cubic* c, const double* q, double* distance);
// An arc about the centre from p0 to p1 the short way, each end keeping its
// own radius: 1. Ends in line with the centre (or a zero radius) give the
// straight segment: 0.
SOLLUM_API int CubicArc(Cubic* c, const double* p0, const double* p1, const double* centre);
// End tangents of least bending energy along the two directions, for a
// CubicFit from p0 to p1 (in place).
SOLLUM_API void CubicTangents1(const double* p0, const double* p1, double* t0, double* t1);
// Each non-zero direction scaled to the chord length |p1 - p0| and turned
// round when it points from p1 back towards p0 (in place).
SOLLUM_API void CubicTangents2(const double* p0, const double* p1, double* t0, double* t1);

// ------------------------------------------------------------------ Bezier segments

SOLLUM_API void CubicBezierEval0(const Vector* points, double t, double* out);
SOLLUM_API void CubicBezierEval0F(const FVector* points, double t, float* out);
SOLLUM_API void CubicBezierEval1(const Vector* points, double t, double* out);
SOLLUM_API void CubicBezierEval1F(const FVector* points, double t, float* out);
// de Casteljau split at t into seven points.
SOLLUM_API void CubicBezierSplit(const Vector* points, double t, Vector* out);
SOLLUM_API void CubicBezierSplitF(const FVector* points, double t, FVector* out);
// The four control points of the piece between t0 and t1. t0 = 0, t1 = 1
// reproduces the input; t0 >= 1 gives the part after t0.
SOLLUM_API void CubicBezierTrim(const Vector* points, double t0, double t1, Vector* out);
SOLLUM_API void CubicBezierTrimF(const FVector* points, double t0, double t1, FVector* out);
// The parameters at which the curve crosses the segment from a to b, both
// seen in the test's plane (coordinates of its first and second plane axis).
// The control points are already in the test's frame; a and b are world
// points, turned into it for a rotated test. Parameters are found by Bezier
// clipping, kept when the curve point lies within the segment's extent,
// written in the order found without repeats, at most four of them; the
// result is their number. Parameters are not limited to (0, 1). A segment
// whose ends coincide in the plane gives 0 and leaves out untouched.
SOLLUM_API int CubicBezierIntersectLine(const Vector* points, const double* a, const double* b,
                                        const AxisTest* test, double* out);

// ------------------------------------------------------------------ weights

// Weights of P0, P1, T0, T1 in a Hermite segment at t.
SOLLUM_API void Hermite(double t, double* w);
// Weights of four samples at -1, 0, 1 and 2 in the cubic through them, at t
// (normally in [0, 1)); they sum to 1.
SOLLUM_API void CubicCoefficients(double t, double* w);
// 0 for x <= 0, 1 for x >= 1, between them the Hermite step with the slopes
// slopes[0] at 0 and slopes[1] at 1.
SOLLUM_API double EaseFraction(const double* slopes, double x);
// EaseFraction of x shaped by the flags (mirror first, then reverse).
SOLLUM_API double EaseFracShape(const EaseShape* shape, double x);

SOLLUM_EXTERN_C_END
