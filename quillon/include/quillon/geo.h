// geo.h -- render geometry: the records of the geometry cache as rays see
// them (surfaces, segments, vertices, triangle entries), the traced ray and
// its closest hit, and the primitive tests that the ray walks run at the
// leaves of a segment tree.
//
// The records carry the fields that the ray code reads; the geometry cache
// and its builders complete them. A test is called with one ray and a run of
// consecutive triangle entries of the ray's current segment. It keeps the
// nearest accepted hit: the ray's far distance shrinks to it and the ray's
// hit record holds it. All arithmetic of the tests is in doubles; results
// are stored as floats. The tests allocate nothing and touch only their ray
// and its hit record, so any number of render threads test at once.
#pragma once

#include <stdint.h>

#include <quillon/export.h>

typedef struct GeoSurface GeoSurface;
typedef struct GeoSegment GeoSegment;
typedef struct GeoVert GeoVert;
typedef struct GeoTri GeoTri;
typedef struct TraceRay TraceRay;
typedef struct TraceHit TraceHit;
typedef struct Bucket Bucket;

// Bytes the geometry cache counts per record in its memory accounting.
enum
{
    GEO_SURFACE_COUNTED_BYTES = 728,
    GEO_SEGMENT_COUNTED_BYTES = 100,
    GEO_VERT_COUNTED_BYTES = 64,
    GEO_POLY_COUNTED_BYTES = 52,
    GEO_ITEM_COUNTED_BYTES = 8,
    GEO_BOX_NODE_COUNTED_BYTES = 128
};

// Kind flags of a surface.
#define GEO_KIND_TRANSFORMED 0x01u
#define GEO_KIND_MOVING 0x02u
#define GEO_KIND_INSTANCE 0x04u
#define GEO_KIND_COPY 0x08u
#define GEO_KIND_DISPLACED 0x10u
#define GEO_KIND_FUR 0x20u
#define GEO_KIND_DOUBLE_SIDED 0x80u
// Visibility flags of a surface: bit 0 lets shadow rays continue.
#define GEO_VIS_SHADOW_PASSES 0x01u
// Extra flags of a surface: the cache's undisplaced copy; bump or
// displacement shading present.
#define GEO_EXTRA_UNDISPLACED_COPY 0x20u
#define GEO_EXTRA_BUMP 0x40u

// Ray flags the primitive tests read.
#define TRACE_RAY_BACK_ONLY 0x20u          // two-sided tests hit back faces only
#define TRACE_RAY_SHADOW 0x400u            // a shadow ray
#define TRACE_RAY_SHADOW_NEAREST 0x800000u // a shadow ray that wants the nearest hit

// Segment kinds (the low two bits of a segment's flags).
#define GEO_SEGMENT_KIND_MASK 0x03u
#define GEO_SEGMENT_STRANDS 1u
#define GEO_SEGMENT_STRANDS_LINES 2u
#define GEO_SEGMENT_TRIANGLES 3u

// What the stencil evaluator of a surface sees of a candidate hit: the hit
// position in world space, the interpolated object position, the unit
// geometric normal (world space) and the back-facing flag, with the hit's
// weights and its entry.
typedef struct GeoStencilSample
{
    double wPos[3];
    float oPos[3];
    float normal[3];
    float weights[3];
    int backFacing;
    const GeoTri* entry;
} GeoStencilSample;

// A surface's stencil evaluator: answers the stencil value of a candidate
// hit; a value of 0.5 or more cuts the surface away there.
typedef float (*GeoStencilFn)(void* data, const GeoStencilSample* sample);

// One vertex of a segment. Object position and velocity are references:
// the object position is the vertex's own position or a record of the
// surface's small zone; the velocity (the movement over the whole shutter
// interval) is a small-zone record or one shared zero vector.
struct GeoVert
{
    GeoVert* next;
    float pos[3];
    float undisplaced[3];
    float normal[3]; // the strand direction on strand segments
    float* objPos;
    float* velocity;
    float* features;
    void* strand;
    float radius; // strand segments only
    uint32_t flags;
};

// One entry of a segment's triangle array; on strand segments of kind 2 a
// line with its second vertex repeated.
struct GeoTri
{
    GeoVert* v[3];
};

// One part of a surface, as the element cut it.
struct GeoSegment
{
    GeoSegment* next;
    float box[6];
    GeoVert* vertices;
    GeoTri* triangles;
    GeoSurface* surface;
    int vertexCount;
    int triangleCount;
    int featureCount;
    uint8_t flags; // bits 0-1 the kind, bit 3 displaced
};

// One surface of the geometry cache (the fields the rays use).
struct GeoSurface
{
    GeoSurface* next;
    float worldBox[6];
    float objectBox[6];
    GeoSegment* segments;
    GeoSurface* master;    // an instance record's surface with the geometry
    GeoSurface* alternate; // the undisplaced copy of a displaced surface
    double rotation0[9], inverse0[9];
    double rotation1[9], inverse1[9];
    float translation0[3], translation1[3];
    GeoStencilFn stencil; // null: the surface has no stencil
    void* stencilData;
    int featureCount;
    uint8_t kindFlags;
    uint8_t visFlags;
    uint8_t extraFlags;
};

// The closest hit of a ray (surface null: no hit).
struct TraceHit
{
    GeoSurface* surface; // the instance surface of the hit
    GeoSegment* segment;
    GeoVert* verts[3];
    float weights[3];
    double rotation[9];
    double inverse[9];
    int32_t backFacing;
    int32_t surfaceFlag; // 1 on the cache's undisplaced copy
};

// The state of one ray during traversal.
struct TraceRay
{
    float origin[3];
    float invDir[3];
    float farDist; // shrinks to the closest accepted hit
    uint8_t planes[6];
    uint16_t octant;
    double dir[3];
    float nearDist;
    float time; // 0: the geometry at rest
    int serial;
    uint32_t flags;
    GeoSurface* surface;      // the instance surface being tested
    GeoSurface* geoSurface;   // the surface whose geometry is tested
    GeoSurface* savedSurface; // the instance surface saved by an instance walk
    GeoSurface* startSurface;
    GeoSegment* segment; // the segment being tested
    Bucket* bucket;
    double rotation[9]; // the current instance's rotation (identity outside)
    double inverse[9];
    float weights[3];
    float ior;
    uint16_t backFacing;
    uint16_t startFlag;
    TraceHit* hit;
};

QUILLON_EXTERN_C_BEGIN

// --- Primitive tests ----------------------------------------------------------------

// Each tests count consecutive entries in order and answers 1 when the ray is
// a shadow ray whose search ended at an opaque hit (its far distance is then
// 1e-12), else 0. One-sided triangles drop back faces; two-sided ones report
// a back face with back-facing 1 at 1e-5 beyond its distance. The moving
// forms move every vertex by the ray's time times its velocity.
QUILLON_API int GeoTriangleHit(TraceRay* ray, const GeoTri* entries, int count);
QUILLON_API int GeoTriangleHitMoving(TraceRay* ray, const GeoTri* entries, int count);
QUILLON_API int GeoTriangleHit2(TraceRay* ray, const GeoTri* entries, int count);
QUILLON_API int GeoTriangleHit2Moving(TraceRay* ray, const GeoTri* entries, int count);
// A capsule of the larger of the two end radii around the strand span from an
// entry's first to its second vertex. A ray that starts inside misses it.
QUILLON_API int GeoStrandHit(TraceRay* ray, const GeoTri* entries, int count);
QUILLON_API int GeoStrandHitMoving(TraceRay* ray, const GeoTri* entries, int count);

// Whether the candidate hit now stored in the ray (its far distance and
// weights) passes the stencil of the ray's instance surface: 1 to accept,
// 0 when the stencil value is at least 0.5.
QUILLON_API int GeoHitStencilTest(TraceRay* ray, const GeoTri* entry);

QUILLON_EXTERN_C_END
