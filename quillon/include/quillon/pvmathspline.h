// pvmathspline.h -- splines: chains of cubic segments, made from curve
// polygons or built segment by segment, and scanned into points.
//
// A curve polygon passes through its vertices: one Hermite segment per span,
// with chord-weighted tangents and phantom points beyond both ends (flag
// bits 0 and 1 of the polygon's system flags make the first or the last
// vertex only a control point). Scans walk the spline parameter from 0 to 1
// and report each parameter with its position; fixed-step scans take
// pi / angle steps per segment (the angle at least 0.15 degrees, at least 3
// steps), and a spline can keep the parameters of a fixed-step scan.
#pragma once

#include <stdint.h>

#include <sollum/curvecubic.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct Spline
{
    Cubic* cubics; // count segments, owned
    double* lengthTable;
    int32_t count;
    int32_t room;     // segments allocated
    void* fixedCache; // the parameters of a fixed-step scan, owned
} Spline;

// Called with the scan's data, the spline parameter and the position there.
typedef void (*SplineScanFunc)(void* data, double parameter, const double* position);

QUILLON_EXTERN_C_BEGIN

// A new spline of a curve polygon; null for polygons of other types.
QUILLON_API Spline* SplineEncode(Mesh* mesh, MeshPolygon* polygon);
// The spline with the cubic appended (a new spline when spline is null).
QUILLON_API Spline* SplineAddCubic(Spline* spline, const Cubic* cubic);
QUILLON_API int SplineNumSegment(const Spline* spline);
QUILLON_API Cubic* SplineGetCubic(Spline* spline, int index);
QUILLON_API void SplineDestroy(Spline* spline);

// The number of points reported (a null function only counts them).
QUILLON_API int SplineScanFixed(Spline* spline, SplineScanFunc fn, void* data, double angle);
// One segment as a spline of its own; 0 when the segment does not exist.
QUILLON_API int SplineScanSegmentFixed(Spline* spline, SplineScanFunc fn, void* data, double angle,
                                       int segment);
// Adaptive scans; for now they step as the fixed-step scans do.
QUILLON_API int SplineScanF(Spline* spline, SplineScanFunc fn, void* data, double angle);
QUILLON_API int SplineScanFSegment(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment);
// Keeps the parameters of the fixed-step scan at the angle; answers their number.
QUILLON_API int CacheSplineParamsFixed(Spline* spline, double angle);
QUILLON_API void FreeSplineParamsCache(Spline* spline);

QUILLON_EXTERN_C_END
