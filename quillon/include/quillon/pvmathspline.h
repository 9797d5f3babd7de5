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

// The parameter s in [0, 1] runs over the segments at count x s (segment i,
// local t = count x s - i); a spline with a length table (SplineReparmLen)
// maps s through the table instead, so that s runs at uniform arc length.
// Segment and table indices are 32 bits wide.
typedef struct Spline
{
    Cubic* cubics;       // count segments, owned
    double* lengthTable; // 200 x count + 1 entries in segment units, owned
    int32_t count;
    int32_t room;     // segments allocated
    void* fixedCache; // the parameters of a fixed-step scan, owned
} Spline;

// A growable list of spline parameters.
typedef struct SplineParms
{
    double* values;
    int32_t count;
    int32_t capacity;
} SplineParms;

// Mesh vertices along a spline; the vertices belong to the mesh, the record
// and its array to the caller. A closed spline ends on its first vertex.
typedef struct SplineVerts
{
    MeshVertex** vertices;
    int32_t count;
    int32_t closed;
    int32_t capacity;
} SplineVerts;

// Called with the scan's data, the spline parameter and the position there.
typedef void (*SplineScanFunc)(void* data, double parameter, const double* position);

QUILLON_EXTERN_C_BEGIN

// --- Encoding ---------------------------------------------------------------------------
// Bezier polygons take vertices 3k .. 3k + 3 as segment k ((n - 1) div 3
// segments). Ranges are polygon vertex indices; a reversed range gives the
// same curve backwards. Encoders answer null for polygons of other types.

QUILLON_API Spline* SplineCreate(void);
// A curve range with first = last gives one constant segment.
QUILLON_API Spline* SplineEncode(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API Spline* SplinePartialEncode(Mesh* mesh, MeshPolygon* polygon, int first, int last);
// Through all positions (curve rules); fewer than 2 give an empty spline.
QUILLON_API Spline* SplineEncodeV(const double (*positions)[3], int n);
QUILLON_API Spline* SplinePartialEncodeV(const double (*positions)[3], int n, PolyType* type, int flags,
                                         int first, int last);
// Re-encodes the spline (or a new one) over the range; drops its length table.
QUILLON_API Spline* SplineRecodeV(Spline* spline, const double (*positions)[3], int n, int first, int last);
// The spline with the cubic appended (a new spline when spline is null).
QUILLON_API Spline* SplineAddCubic(Spline* spline, const Cubic* cubic);
// A copy with the length table, without the fixed-step cache.
QUILLON_API Spline* SplineDuplicate(const Spline* spline);
QUILLON_API int SplineNumSegment(const Spline* spline);
QUILLON_API Cubic* SplineGetCubic(Spline* spline, int index);
QUILLON_API void SplineDestroy(Spline* spline);

// The segment starting at vertex edge (curve) or the edge-th one (bezier).
QUILLON_API Cubic* SplineEdgeCubic(Mesh* mesh, MeshPolygon* polygon, int edge, Cubic* cubic);
// Segment number segment of a curve polygon, counted from its first on-curve vertex.
QUILLON_API void CubicEncode(Cubic* cubic, Mesh* mesh, MeshPolygon* polygon, int segment);
QUILLON_API void CubicEncodeV(Cubic* cubic, const double (*positions)[3], int n, int segment);
// The segment between two vertices; the dot product of its end tangents, or
// 1 for the straight segment made when previous or next is null.
QUILLON_API double CubicEncodeByVrts(Cubic* cubic, Mesh* mesh, MeshVertex* v0, MeshVertex* v1,
                                     MeshVertex* previous, MeshVertex* next);
// Control point k (-1 .. n) of a curve polygon: -1 and n are phantom points.
QUILLON_API void CurveControlPoint(Mesh* mesh, MeshPolygon* polygon, int k, double* out);
// The chord-weighted tangent at p1 between p0 and p2 (zero for a zero chord sum).
QUILLON_API void ChordTangent(const double* p0, const double* p1, const double* p2, double* out);

// --- Evaluation ------------------------------------------------------------------------

// Builds (or rebuilds) the length table.
QUILLON_API void SplineReparmLen(Spline* spline);
QUILLON_API void SplineEval0(const Spline* spline, double s, double* out);
// The derivative scaled by the segment count.
QUILLON_API void SplineEval1(const Spline* spline, double s, double* out);
// The derivative by the local parameter.
QUILLON_API void SplineEval1d(const Spline* spline, double s, double* out);
// The unit tangent; 0 when the derivative is zero.
QUILLON_API int SplineEval1n(const Spline* spline, double s, double* out);
// The segment index at s; writes the local parameter.
QUILLON_API int SplineSegment(const Spline* spline, double s, double* t);
// The arc length between s0 and s1 (clamped to [0, 1]; 0 when s0 >= s1).
QUILLON_API double SplineArcLength(const Spline* spline, double s0, double s1);
// The parameter of the nearest point (the spline has segments); distance
// and point may be null.
QUILLON_API double SplinePointClosestToPos(const Spline* spline, const double* position, double* distance,
                                           double* point);
QUILLON_API int SplineIsClosed(const Spline* spline);

// --- Scans -----------------------------------------------------------------------------
// Scans walk s from 0 to 1 and report each parameter with its position (a
// null function only counts). Adaptive steps keep each chord within the
// angle of the tangents at both its ends, bounded per segment; quality 0,
// 1 and 2 allow about 6, 5 and 3 degrees. Angles are clamped to 0.15 .. 89
// degrees.

QUILLON_API int SplineScan(Spline* spline, SplineScanFunc fn, void* data, int quality);
// Angle scan; inner points in line with their neighbours are dropped.
QUILLON_API int SplineScanF(Spline* spline, SplineScanFunc fn, void* data, double angle);
// One segment as a spline of its own (local parameters); 0 when it does not exist.
QUILLON_API int SplineScanFSegment(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment);
// A curve or bezier polygon (bezier parameters (k + t) / vertex count).
QUILLON_API int SplineScanPoly(Mesh* mesh, MeshPolygon* polygon, SplineScanFunc fn, void* data, double angle);
// [s0, s1] clamped to [0, 1]; 0 when empty.
QUILLON_API int SplineScanRange(Spline* spline, SplineScanFunc fn, void* data, double angle, double s0,
                                double s1);
// Fixed steps: pi / angle per segment (at least 3); replays the spline's
// cache when it was made for the same steps and segment count.
QUILLON_API int SplineScanFixed(Spline* spline, SplineScanFunc fn, void* data, double angle);
QUILLON_API int SplineScanSegmentFixed(Spline* spline, SplineScanFunc fn, void* data, double angle,
                                       int segment);
// Keeps the parameters of the fixed-step scan; their number (0 on failure).
QUILLON_API int CacheSplineParamsFixed(Spline* spline, double angle);
QUILLON_API void FreeSplineParamsCache(Spline* spline);
// The common parameters of the splines, scanned together at quality 1.
QUILLON_API SplineParms* SplineParmsCreate(Spline** splines, int n);
QUILLON_API void SplineParmsDestroy(SplineParms* parms);

// --- Vertices and intersections --------------------------------------------------------

// A new vertex at every point of SplineScan at the quality.
QUILLON_API SplineVerts* SplineVertsCreate(Spline* spline, Mesh* mesh, int quality);
QUILLON_API void SplineVertsDestroy(SplineVerts* verts);
// Crossings of the two splines seen along the view of least extent: the
// scans' polylines (quality 2) are crossed and each crossing refined by
// SL_NewtonRaphson. At most max pairs of parameters are written; pairs equal
// to an earlier one are dropped.
QUILLON_API int SplineIntersect(Spline* a, Spline* b, int max, double* s1, double* s2);
// Refines the parameters until both positions agree in the test's plane;
// 1 with the new parameters written, 0 (with a debug line) when the
// determinant is zero or 101 updates do not agree.
QUILLON_API int SL_NewtonRaphson(const Spline* a, const Spline* b, const AxisTest* test, double* s1,
                                 double* s2);

QUILLON_EXTERN_C_END
