// geombox.h -- axis-aligned bounding boxes (BBox) and oriented bounding boxes
// fitted to points (OBBox).
//
// BBox: min and max are the primary fields; extent (max - min) and center
// ((min + max) / 2) are derived copies refreshed only by BBoxSetExtent and
// the functions that say so. There is no empty box: start a box from its
// first point with BBoxInit and grow it with BBoxExpand. Point and overlap
// tests compare exactly on closed intervals; a box whose min lies above its
// max contains no point.
//
// Corner k (0..7) takes max.x when bit 0 of k is set and min.x otherwise, y by
// bit 1 and z by bit 2: corner 0 is min, corner 7 is max.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/geomaxis.h>
#include <sollum/mathvec.h>
#include <sollum/zone.h>

typedef struct BBox
{
    double min[3];
    double max[3];
    double extent[3];
    double center[3];
} BBox;

// The box center + sum of s_k axis[k] with |s_k| <= extent[k] / 2; the axes
// are unit, mutually perpendicular and ordered by decreasing spread.
typedef struct OBBox
{
    double axis[3][3];
    double extent[3];
    double center[3];
} OBBox;

// Point enumeration for OBBoxMakeByEnum: the enumerate function calls
// visit(point, visitData) once for every point, the same points on every
// call. The visitor returns 0.
typedef int (*OBBoxVisitFn)(const double* point, void* visitData);
typedef void (*OBBoxEnumFn)(void* enumData, OBBoxVisitFn visit, void* visitData);

SOLLUM_EXTERN_C_BEGIN

// Building and maintaining
SOLLUM_API BBox* BBoxInit(BBox* box, const double* point);
SOLLUM_API void BBoxInitF(BBox* box, const float* point);
SOLLUM_API void BBoxExpand(BBox* box, const double* point);
SOLLUM_API void BBoxExpandF(BBox* box, const float* point);
// Union into box; other is not changed.
SOLLUM_API void BBoxUnifon(BBox* box, const BBox* other);
// Copies min and max and refreshes the destination's extent and center.
SOLLUM_API void BBoxCopy(BBox* dst, const BBox* src);
SOLLUM_API BBox* BBoxSetExtent(BBox* box);
// min and max from center and extent.
SOLLUM_API BBox* BBoxSetMinMax(BBox* box);
// Grows (or with a negative margin shrinks) min, max and extent; center stays.
SOLLUM_API BBox* BBoxInflate(BBox* box, double margin);
SOLLUM_API void BBoxOffset(BBox* box, const double* delta);
// The box of the eight corners multiplied by the matrix; refreshes extent
// and center.
SOLLUM_API void BBoxTransform(BBox* box, const double* matrix);
// Pads the box by its tolerance (center stays) and returns the pad.
SOLLUM_API double BBoxFudge(BBox* box);

// Measures
SOLLUM_API double BBoxTolerance(const BBox* box);
// The largest stored extent (the box must be current).
SOLLUM_API double BBoxMaxExtent(const BBox* box);
// The largest distance between corresponding corners.
SOLLUM_API double BBoxMaxOffset(const BBox* a, const BBox* b);
// The squared distance from the point to the box; 0 inside.
SOLLUM_API double BBoxDistanceToPoint(const BBox* box, const double* point);

// Tests (exact, closed)
SOLLUM_API int BBoxOverlap(const BBox* a, const BBox* b);
SOLLUM_API int BBoxTestPoint(const BBox* box, const double* point);
SOLLUM_API int BBoxTestPointF(const BBox* box, const float* point);
// Only the test's two plane axes are compared; its rotation is not applied.
SOLLUM_API int BBoxTestPointOnAxis(const BBox* box, const double* point, const AxisTest* test);
SOLLUM_API int BBoxTestPointOnAxisF(const BBox* box, const float* point, const AxisTest* test);

// Rays and lines. Faces are tried in the order max x, min x, max y, min y,
// max z, min z, and the first face hit is reported (not the nearest). The
// hit point (optional) is the crossing point of that face.
SOLLUM_API int BBoxRayIntersect(const BBox* box, const double* origin, const double* direction, double* hit);
// 1 when origin + t direction, t0 <= t <= t1, touches the box (a segment
// wholly inside counts).
SOLLUM_API int BBoxRayIntersectTest(const BBox* box, const double* origin, const double* direction, double t0,
                                    double t1);
SOLLUM_API int BBoxLineIntersect(const BBox* box, const double* point, const double* direction, double* hit);

// Drawing buffers. BBoxVertexAVB creates an 8-element buffer of 3 floats of
// the kind when none is given and, when a box is given, refreshes the box's
// extent and center and writes its corners. BBoxEdgeAVB creates a 12-element
// buffer of 2 integers: the corner pairs of the edges (x edges, then y, then
// z). A failure of the buffer kind passes to the caller's frame (with none,
// null is returned); a buffer created here is then destroyed. Null when the
// kind has no definition.
SOLLUM_API AVBuffer* BBoxVertexAVB(BBox* box, AVBuffer* buffer, int kind);
SOLLUM_API AVBuffer* BBoxEdgeAVB(int kind);

// Oriented boxes fitted by principal components. 1 when the fitted box was
// no better than the axis-aligned box and that box (with identity axes) was
// returned instead; 0 otherwise, and 0 with the box untouched when there are
// no points.
SOLLUM_API int OBBoxMake(OBBox* box, int count, const Vector* points);
SOLLUM_API int OBBoxMakeF(OBBox* box, int count, const FVector* points);
SOLLUM_API int OBBoxMakeByEnum(OBBox* box, OBBoxEnumFn enumerate, void* enumData);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <type_traits>
static_assert(std::is_standard_layout_v<BBox> && sizeof(BBox) == 12 * sizeof(double),
              "BBox is embedded by callers");
static_assert(std::is_standard_layout_v<OBBox> && sizeof(OBBox) == 15 * sizeof(double),
              "OBBox is embedded by callers");
#endif
