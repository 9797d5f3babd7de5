// pointcloud.h -- surface point clouds: random points scattered over
// triangles at a density that may vary over the surface, optionally kept a
// minimum distance apart.
//
// Each triangle is subdivided adaptively on shared edges (so the pieces stay
// conforming) until its edges are short enough and the density does not vary
// too much across a piece; each piece then receives a Poisson-distributed
// number of candidates (mean: area x mean corner density) placed by the
// repeatable jitter hash (mathsample.h, so the math module must have started)
// keyed by the piece's centroid and the cloud's running counter. With a
// minimum distance, candidates closer than it to an earlier point are dropped
// and accepted points are kept in a point octree.
//
// A vertex is `valueCount` floats: the position (x, y, z at `positionIndex`)
// and whatever other values the caller carries; emitted points carry the
// barycentric blend of every value, in double precision.
//
// The pieces of a split are made in a fixed order (it fixes which random
// numbers each piece receives): one split edge gives the piece at the
// edge's first corner, then the one at its second; two split edges give the
// corner piece, then the quadrilateral's two halves, cut along its shorter
// diagonal (on a tie, the one from the unsplit edge's first corner); three
// give the three corner pieces in corner order, then the middle one.
//
// A cloud belongs to one thread at a time.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/list.h>
#include <sollum/octree.h>
#include <sollum/zone.h>

// The density at a vertex (valueCount floats).
typedef float (*SurfaceCloudDensityFn)(void* userData, const float* values);
// One accepted point (valueCount doubles); the result is ignored.
typedef int (*SurfaceCloudEmitFn)(void* userData, const double* values);

typedef struct SurfaceCloud
{
    float maxEdge; // edges longer than this are always split
    float minEdge; // edges shorter than this are never split
    SurfaceCloudDensityFn densityFn;
    SurfaceCloudEmitFn emitFn;
    void* userData;
    double minDistance; // 0: no distance test
    int32_t vertexSize; // valueCount x 4 bytes
    int32_t pooledSize; // valueCount x 4 + 4 bytes
    int32_t valueCount;
    int32_t positionIndex;
    int32_t counter;   // the random counter, 2251 after creation
    GoPool* pool;      // the vertices, edges and pieces of one triangle
    Octree* octree;    // the accepted points, while a distance is set
    float* scratch;    // midpoint values under construction
    double* output;    // the point being emitted
    ListHeader leaves; // pieces ready to receive points
    ListHeader work;   // pieces waiting to be subdivided
} SurfaceCloud;

SOLLUM_EXTERN_C_BEGIN

// Refuses (ZTe_INVALIDARG) fewer than three values, a position that does not
// fit in them, and a maxEdge and minEdge both 0 or less (nothing would stop
// the splitting). Failures pass to the caller's frame (with none, null).
SOLLUM_API SurfaceCloud* SurfaceCloudCreate(int valueCount, int positionIndex, double maxEdge, double minEdge,
                                            SurfaceCloudDensityFn densityFn, SurfaceCloudEmitFn emitFn,
                                            void* userData);
SOLLUM_API void SurfaceCloudSetSeed(SurfaceCloud* cloud, int seed);
// A positive distance makes the point octree when there is none; a cloud
// that already has one keeps it and its points.
SOLLUM_API void SurfaceCloudSetCollision(SurfaceCloud* cloud, double distance);
// Emits the points of one triangle. A failure (an allocation, or one raised
// by a callback) passes on; the points emitted before it stay emitted and
// stored, and the counter keeps its advanced value. A triangle with a
// non-finite position emits nothing.
SOLLUM_API void SurfaceCloudTriangle(SurfaceCloud* cloud, const float* v0, const float* v1, const float* v2);
SOLLUM_API void SurfaceCloudDestroy(SurfaceCloud* cloud);

SOLLUM_EXTERN_C_END
