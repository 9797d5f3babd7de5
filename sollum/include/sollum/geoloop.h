// geoloop.h -- polygon loops: planar outlines of 3D points seen in the plane
// of an axis test, kept in lists, validated, measured, tested for
// containment and nested into outer loops and holes.
//
// A loop's coordinates u and v are the test's first and second plane axes,
// read as they are (the test's rotation is not applied). Edges run from each
// node to the next and from the last back to the first; control points take
// part as ordinary vertices (the control polygon stands for the curve).
//
// Node kinds: 0 an ordinary point, 1 the start of a cubic segment whose two
// control points (kind 2) follow it, then the segment's end point.
//
// The box, reference point and orientation are cached: adding a node clears
// `valid` and GeoLoopValidate brings them up to date; removing nodes,
// editing positions or reversing does not clear it. The inside tests and the
// distance use the cache as it stands. Only closed loops are tested, given an
// orientation and nested. Tolerance of a loop: max(M / 3360000, 1e-10), M the
// largest magnitude among its box's minimum and maximum components.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/geomaxis.h>
#include <sollum/geombox.h>
#include <sollum/list.h>

enum {
    GEOLOOP_POINT = 0,
    GEOLOOP_CUBIC = 1,
    GEOLOOP_CONTROL = 2,
};

typedef struct GeoLoopNode
{
    ListNode node;
    double position[3];
    int32_t kind;
    int32_t user;
} GeoLoopNode;

typedef struct GeoLoop
{
    ListNode node;          // in the caller's list of loops
    ListHeader nodes;       // GeoLoopNode
    struct GeoLoop* parent; // the nearest containing loop, from GeoLoopListSetParents
    BBox box;
    AxisTest test;
    double reference[3]; // the first node that is not a control point
    int32_t ccw;         // 1 when the signed area is positive
    int32_t closed;
    int32_t valid;
} GeoLoop;

SOLLUM_EXTERN_C_BEGIN

// A new loop at the end of the list: a copy of the test, or the test along z
// when null. Counter-clockwise and closed, not valid. Failures pass to the
// caller's frame (with none, null).
SOLLUM_API GeoLoop* GeoLoopNew(ListHeader* list, const AxisTest* test);
SOLLUM_API GeoLoopNode* GeoLoopAddNode(GeoLoop* loop, double x, double y, double z, int user);
SOLLUM_API GeoLoopNode* GeoLoopAddNodeV(GeoLoop* loop, const double* position, int user);
SOLLUM_API void GeoLoopFreeNode(GeoLoopNode* node);
SOLLUM_API void GeoLoopFree(GeoLoop* loop);
SOLLUM_API void GeoLoopFreeList(ListHeader* list);
// A copy at the end of the list: test, reference point, flags, box and every
// node; no parent, not valid.
SOLLUM_API GeoLoop* GeoLoopCopy(ListHeader* list, const GeoLoop* source);
// Reverses the nodes, moves the cubic starts onto the points now before
// their control points, flips the counter-clockwise flag and returns it.
SOLLUM_API int GeoLoopReverse(GeoLoop* loop);
// Refreshes the reference point, removes repeated points (never control
// points), the box and, for a closed loop, the orientation. Returns 1.
SOLLUM_API int GeoLoopValidate(GeoLoop* loop);
SOLLUM_API void GeoLoopListValidate(ListHeader* list);
// Validates every loop of the list, then gives each closed loop the nearest
// closed loop containing its reference point as parent, and turns outer
// loops (an even number of containing loops) counter-clockwise and holes
// clockwise.
SOLLUM_API void GeoLoopListSetParents(ListHeader* list);
// The box of the nodes; without nodes only extent and center are refreshed.
SOLLUM_API void GeoLoopBBox(const GeoLoop* loop, BBox* out);
// The signed area in the (u, v) plane; positive counter-clockwise.
SOLLUM_API double GeoLoopArea(const GeoLoop* loop);
// 1 inside, 0 on the outline, -1 outside or when the loop is open. The
// distance (0 on the outline, else that of GeoLoopDistToPos) is written
// unless the loop is open.
SOLLUM_API int GeoLoopTestPos(const GeoLoop* loop, const double* point, double* distance);
SOLLUM_API int GeoLoopTestPosF(const GeoLoop* loop, const float* point, double* distance);
// The even-odd test over all closed loops of the list, so holes count as
// outside; the distance is the smallest over those loops.
SOLLUM_API int GeoLoopListTestPos(const ListHeader* list, const double* point, double* distance);
SOLLUM_API int GeoLoopListTestPosF(const ListHeader* list, const float* point, double* distance);
// The distance to the outline measured along u or v; +infinity when no
// edge lies across the point's u or v (as for a loop without nodes).
SOLLUM_API double GeoLoopDistToPos(const GeoLoop* loop, const double* point);

SOLLUM_EXTERN_C_END
