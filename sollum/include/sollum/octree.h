// octree.h -- a point octree: float points with a user pointer each, found
// by position (within the relative tolerance) and visited by box.
//
// The tree needs no bounds in advance. Space is split into the eight sign
// octants (bit 0 x < 0, bit 1 y < 0, bit 2 z < 0; -0.0 is not negative), each
// with its own root cell. Inside an octant a point is handled by its mirrored
// position (|x|, |y|, |z|), so every cell lies in the positive octant: a node
// of edge e at integer cell (i, j, k) covers [i e, (i + 1) e] x ... and its
// child index has bit 0 for the upper half in x, bit 1 in y, bit 2 in z. A
// root starts as the smallest power of two not below the point's largest
// coordinate (at least 1e-5) and doubles to enclose later points.
//
// A leaf holding more points than the capacity splits one level when a point
// is added to it; splitting stops at cell coordinates of 35,000,000 or an
// edge of 5e-11, so copies of one position end up sharing one leaf.
//
// Points with a NaN or infinite coordinate are not stored and find nothing.
//
// No locking: adding, clearing and destroying must not overlap any other
// operation on the same tree; concurrent queries alone are safe.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/list.h>

typedef void (*OctreeFreeFn)(void* data);
// Called for each point inside the box; a non-zero answer ends the scan.
typedef int (*OctreeScanFn)(void* user, const float* point, void* data);

typedef struct OctreePoint
{
    ListNode node;
    float position[3]; // as given, with its signs
    void* data;
} OctreePoint;

typedef struct OctreeNode
{
    struct OctreeNode* child[8];
    ListHeader points; // insertion order; empty once split
    int32_t count;     // points in the list
    double edge;
    uint32_t cell[3];
} OctreeNode;

typedef struct Octree
{
    OctreeNode* root[8]; // by octant, null until a point of it arrives
    OctreeFreeFn freeFn;
    int32_t capacity;
} Octree;

SOLLUM_EXTERN_C_BEGIN

// A failed allocation passes to the caller's frame (with none, null).
SOLLUM_API Octree* OctreeCreate(int capacity, OctreeFreeFn freeFn);
// Stores the point; an equal point is stored again. A failed allocation
// passes to the caller's frame (with none, the point is not stored).
SOLLUM_API void OctreeAddPoint(Octree* tree, const float* point, void* data);
// The data of the first stored point within the tolerance of point, in scan
// order (not the nearest), or null.
SOLLUM_API void* OctreeFind(Octree* tree, const float* point);
// box: minimum x, y, z, then maximum x, y, z (closed). Octants 0 to 7, then
// children depth first in index order, then points in insertion order.
SOLLUM_API int OctreeScanBBox(Octree* tree, const double* box, OctreeScanFn fn, void* user);
// Frees all points and nodes, handing each point's data to the free
// function; the tree stays usable.
SOLLUM_API void OctreeClear(Octree* tree);
SOLLUM_API void OctreeDestroy(Octree* tree);

SOLLUM_EXTERN_C_END
