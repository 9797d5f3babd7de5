// poly_internal.h -- shared by the polygon type sources (poly_*.cpp): the
// built-in records and their defaults, and the vertex-buffer build.
#pragma once

#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathgeom.h>

// The source name of the family's assertion lines.
#define POLY_SOURCE "quillon/poly"

// The built-in type records in registration order; count through the pointer.
PolyType** PolyBuiltInTypes(int* count);
// The registered type of an index, null outside the registry.
PolyType* PolyTypeByIndex(int index);

// The records of the face, curve and Bezier types, filled for registration.
PolyType* PolyFaceType(void);
PolyType* PolyCurveType(void);
PolyType* PolyBezierType(void);
// The box of a polygon's vertex positions (the face type's bound slot).
void PolyFaceBound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box);

// Defaults copied into a new levels record: the patch, subdivision and
// spline patch levels and the curve and Bezier angles (radians) of setting 0
// or 1.
int PolyDefaultPatchLevel(int setting);
int PolyDefaultSubdivLevel(int setting);
int PolyDefaultSpatchLevel(int setting);
float PolyDefaultCurveAngle(int setting);
float PolyDefaultBezierAngle(int setting);

// --- Vertex-buffer builds -------------------------------------------------------------

struct PolyVBuf
{
    PolyVBDesc* descriptors;
    Mesh* mesh;
    void** states; // by type index; null for types absent or without vbCreate
    int32_t stateCount;
    MeshPPCache* points;
    int32_t count; // descriptors
};

inline bool PolyVBCountsElements(int kind)
{
    return kind >= POLYVB_TRIANGLES && kind <= POLYVB_VERTEX;
}

// Floats or integers per entry of a descriptor's buffer.
int PolyVBComponents(const PolyVBDesc* descriptor);

// The part of a descriptor's buffer from its running count on (elements
// for kinds 0 to 3, vertices otherwise), null without a buffer. Drop it with
// AVBDrop after writing.
template <class T>
T* PolyVBGrab(PolyVBDesc* descriptor, int count)
{
    if (!descriptor->buffer)
        return nullptr;
    const int at =
        PolyVBCountsElements(descriptor->kind) ? descriptor->elementCount : descriptor->vertexCount;
    return static_cast<T*>(AVBGrab(descriptor->buffer, at, count));
}

// The floats of kinds 7 and 8 for a vertex of a polygon, null when none.
const float* PolyVBValue(const PolyVBDesc* descriptor, MeshVertex* vertex, MeshPolygon* polygon);

// Writes count samples along a span: sample i of count is
// end * i / (count - 1) + start * (1 - i / (count - 1)); zeros when either
// end has no value.
void PolyVBInterpolate(float* out, int dimension, const float* start, const float* end, int count);

// The build state of a type that keeps per-mesh metadata: its metadata, the
// mesh and the descriptors. vbDestroy of such types is PolyVBStateFree.
typedef struct PolyVBState
{
    void* meta;
    Mesh* mesh;
    PolyVBDesc* descriptors;
    int32_t count;
} PolyVBState;

// A state for the metadata, null without one.
void* PolyVBStateCreate(void* meta, Mesh* mesh, PolyVBDesc* descriptors, int count);
void PolyVBStateFree(void* state);

// Frees the calling thread's scratch arrays of PolygonVBGenEdge.
void PolyVBufFreeScratch(void);
