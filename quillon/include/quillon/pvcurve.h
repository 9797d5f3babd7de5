// pvcurve.h -- curve tools of the modelling operations: fitting a few
// control points to a dense stroke, and Gregory patches that fill regions
// bounded by cubics.
//
// CurveFitting keeps the first and last input points and chooses the knots
// in between by simulated annealing over the curve of curve polygons
// (chord-weighted tangents, phantom end points, pvmathspline.h). It draws
// from a private random state seeded with 2251 on every call, so equal
// inputs give equal outputs. Everything it uses lives for one call.
//
// A Gregory patch is a bicubic net of 16 points (row r by w, column c by u:
// point 4r + c) with two interior points per corner: P5 and P16, P6 and
// P17, P9 and P18, P10 and P19 are blended by the parameters. Boundary
// cubics run around the region in order, each ending where the next begins
// (tolerant equality). The operations use only their arguments and may run
// on any thread.
#pragma once

#include <stdint.h>

#include <sollum/curvecubic.h>
#include <sollum/ord.h>

#include <quillon/export.h>

typedef struct GregPatch
{
    double p[20][3];
} GregPatch;

QUILLON_EXTERN_C_BEGIN

// --- Curve fitting ---------------------------------------------------------------------

// Writes the control points fitted to n input points into out, which has
// room for max(n div 2, 2) + 1 points (n points when n < 5). Answers the
// number written: n for n < 5 (a copy), else 1 + the knot count; 0 when
// memory runs out.
QUILLON_API int CurveFitting(double (*out)[3], const double (*in)[3], int n);

// --- Gregory patches --------------------------------------------------------------------

QUILLON_API GregPatch* GregPatchCreate(void);
QUILLON_API void GregPatchDestroy(GregPatch* patch);
// The patch bounded by a (row 0), b (column 3), c (row 3, backwards) and d
// (column 0, backwards); null when the four do not close.
QUILLON_API GregPatch* GregPatchNewQuad(const Cubic* a, const Cubic* b, const Cubic* c, const Cubic* d);
// n patches around a centre point, appended in side order to the array
// (initialised first); 1 on success, 0 for n < 3 or an open loop (the
// array is then left empty). Three sides take the three-sided form.
QUILLON_API int GregPatchInterpolateNSided(int n, const Cubic* cubics, OrdArray* patches);
QUILLON_API int GregPatchInterpolateThreeSided(const Cubic* a, const Cubic* b, const Cubic* c,
                                               OrdArray* patches);
QUILLON_API void GregPatchEval0(const GregPatch* patch, double u, double w, double* out);
QUILLON_API void GregPatchEval1u(const GregPatch* patch, double u, double w, double* out);
QUILLON_API void GregPatchEval1w(const GregPatch* patch, double u, double w, double* out);

// Solves the n x n system a x = b for three right-hand sides at once (b and
// x: n rows of x, y, z) by Gauss-Jordan elimination with partial pivoting.
// a and b are overwritten. 0, with a debug line, when a pivot is zero.
QUILLON_API int SolveEquations(double* a, double (*b)[3], double (*x)[3], int n);

QUILLON_EXTERN_C_END
