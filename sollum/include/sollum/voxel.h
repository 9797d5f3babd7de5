// voxel.h -- uniform voxel grids over sub-objects: which sub-objects a ray
// may meet, and which voxels a ray or a box covers.
//
// A grid is built once over a null-terminated array of SSubObj pointers (the
// array is kept, not copied, and must outlive the grid) and never changes.
// Each element is registered in every voxel its box touches and in the
// voxels next to those, so a ray passing within one voxel of a box gathers
// it. Resolution per axis: 2 to 100, from the square root of the element
// count and the axis' share of the mean extent.
//
// Voxel of a point, per axis: clamp to [min, max], then the integer part of
// (c - min + 1e-7) * scale, where scale = (n - 1) / extent, or -1 when the
// extent is 0 (scale 0). Voxels outside 0 .. n - 1 count as outside the grid.
//
// Ray queries walk the voxels from where the ray enters the grid's box (or
// from its origin when it starts inside) to where it leaves, one axis step at
// a time. USubIntersect gathers into the calling thread's own state (kept per
// thread and per grid, freed with the grid), so any number of threads may
// query one grid at once and any number of grids may live. A grid over no
// elements misses every query.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>
#include <sollum/geomprim.h>
#include <sollum/mathvec.h>

typedef struct USubCell
{
    uint32_t count; // element indices in the run
    uint32_t* run;  // ascending element indices; null when count is 0
} USubCell;

typedef struct USub
{
    struct USubThreads* threads; // each querying thread's state
    PrimObj bounds;              // a cube around the grid's box, for ray queries
    SSubObj** elements;          // the caller's array
    USubCell* cells;             // cell (x, y, z) at x + nx (y + ny z)
    uint32_t* refs;              // every cell's run, one after the other
    size_t refCount;             // references + 1
    int32_t count;               // elements
    int32_t res[3];              // nx, ny, nz
    double min[3];
    double max[3];
    double scale[3];
} USub;

typedef int (*USubVoxelFn)(USub* grid, const int* voxel, void* a, void* b);

SOLLUM_EXTERN_C_BEGIN

// A failed allocation passes to the caller's frame (with none, null).
SOLLUM_API USub* USubCreate(SSubObj** elements);
// Must not overlap any query.
SOLLUM_API void USubDestroy(USub* grid);
SOLLUM_API SSubObj* USubIndexToObject(USub* grid, int index);
SOLLUM_API void USubVectorToVoxel(USub* grid, const double* p, int* voxel);
SOLLUM_API void USubVectorToVoxelF(USub* grid, const float* p, int* voxel);
// The voxel's cell, or null outside the grid.
SOLLUM_API USubCell* USubVoxelToIndex(USub* grid, const int* voxel);
// The calling thread's list of candidate elements, each once, in walk order,
// ending with a null pointer; null when the ray misses the grid's box. Valid
// until the thread's next USubIntersect on the grid or the grid's end. The
// thread's first query allocates its state; a failure there passes to the
// caller's frame (with none, null).
SOLLUM_API SSubObj** USubIntersect(USub* grid, const double* origin, const double* direction);
// Calls fn at each voxel of the ray's walk in order; the first non-zero
// answer, else 0 (also for a miss).
SOLLUM_API int USubRayScanVoxels(USub* grid, const double* origin, const double* direction, USubVoxelFn fn,
                                 void* a, void* b);
// Calls fn at each voxel of the box inside the grid, x outermost, then y,
// then z; the first non-zero answer, else 0.
SOLLUM_API int USubBoxScanVoxels(USub* grid, const double* min, const double* max, USubVoxelFn fn, void* a,
                                 void* b);

SOLLUM_EXTERN_C_END
