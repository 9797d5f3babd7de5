// poly_internal.h -- shared by the polygon type sources (poly_*.cpp).
#pragma once

#include <quillon/poly.h>

// The source name of the family's assertion lines.
#define POLY_SOURCE "quillon/poly"

// The built-in type records in registration order; count through the pointer.
PolyType** PolyBuiltInTypes(int* count);

// Defaults copied into a new levels record: the patch, subdivision and
// spline patch levels and the curve and Bezier angles (radians) of setting 0
// or 1.
int PolyDefaultPatchLevel(int setting);
int PolyDefaultSubdivLevel(int setting);
int PolyDefaultSpatchLevel(int setting);
float PolyDefaultCurveAngle(int setting);
float PolyDefaultBezierAngle(int setting);
