// curvereduce.h -- thinning of sampled value and colour curves.
//
// The input is n >= 2 samples ordered by strictly increasing position; the
// output has room for n points and receives at most n. One pass keeps a
// corridor of line slopes from the last kept point and emits a point
// whenever a sample (the last one included) leaves it, so that straight
// lines between the kept points stay within the tolerance of every sample,
// in every channel.
//
// The first output point is a copy of the first sample. The last has the
// last sample's position and value, clamped to [0, 1] when the clamp flag is
// not 0. The points between are placed at sample positions with the value
// in the middle of the corridor there (clamped with the flag).
#pragma once

#include <sollum/export.h>

typedef struct CurvePoint
{
    double value;
    double pos;
} CurvePoint;

typedef struct ColorCurvePoint
{
    double r;
    double g;
    double b;
    double pos;
} ColorCurvePoint;

SOLLUM_EXTERN_C_BEGIN

// The number of output points, 2 to n (n itself for n < 2, 0 for n <= 0).
SOLLUM_API int CurveReduce(int n, double tolerance, const CurvePoint* in, CurvePoint* out, int clamp);
SOLLUM_API int ColorCurveReduce(int n, double tolerance, const ColorCurvePoint* in, ColorCurvePoint* out,
                                int clamp);

SOLLUM_EXTERN_C_END
