// poly.h -- polygon types: what a polygon's vertex list means (a flat face,
// a curve, a Bezier chain, a subdivision cage, a text outline) and the
// geometry every polygon answers through its type.
//
// The registry links the static type records of their defining modules, in
// registration order, and gives each an index, a container group and a
// per-mesh metadata kind. It is filled by PolyTypeStartup and read without a
// lock until PolyTypeShutdown. Each root mesh carries one PolyTypeLevels
// record shared by its instances.
#pragma once

#include <stdint.h>

#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/scan.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmath.h>

typedef struct XConGroup XConGroup;

#define POLY_FACE ZT_ID4('F', 'A', 'C', 'E')
#define POLY_SUBDIV ZT_ID4('S', 'U', 'B', 'D')
#define POLY_CURVE ZT_ID4('C', 'U', 'R', 'V')
#define POLY_BEZIER ZT_ID4('B', 'E', 'Z', 'R')
#define POLY_SPATCH ZT_ID4('S', 'P', 'C', 'H')
#define POLY_TEXT ZT_ID4('T', 'E', 'X', 'T')
#define POLY_PSUBDIV ZT_ID4('P', 'S', 'U', 'B')
#define POLY_PATCH ZT_ID4('P', 'T', 'C', 'H') // resolves to the subdivision type

// Type flags
enum {
    POLYTYPE_SURFACE = 0x1,   // covers an area, tessellates into triangles or quads
    POLYTYPE_FLAT = 0x2,      // its surface is its own vertex loop (the face type)
    POLYTYPE_CURVE = 0x4,     // a curve; two vertices are enough
    POLYTYPE_CONTROL = 0x8,   // vertices are control points
    POLYTYPE_PATCH = 0x10,    // the patch type
    POLYTYPE_MULTIRES = 0x20, // the multiresolution subdivision type
    POLYTYPE_SCRATCH = 0x80,  // set and cleared while a visible-type list is built
};

// Display geometry of one polygon, filled by a type's tessellate and count.
typedef struct PolyTess
{
    uint32_t flags; // in: 0x1 normals, 0x2 source weights, 0x4 adaptive curves, 0x8 angle of setting 1
    int32_t kind;   // 0 nothing, 1 points, 2 lines, 3 triangles, 4 quads
    int32_t vertexCount;
    int32_t elementCount;
    int32_t weighted;
    uint32_t* elements; // kind indices per element
    float* positions;   // three per vertex
    float* normals;     // three per vertex, when asked for
    int32_t* sourceIndices;
    float* sourceWeights;
} PolyTess;

// The points along one edge of a polygon, filled by a type's edge.
typedef struct PolyEdgeGeom
{
    int32_t edge;       // in: edge i runs from vertex i to vertex i + 1 (the last one back to 0)
    int32_t pointCount; // 0 outside the polygon or with too few vertices
    float* points;      // three per point, owned by the type's metadata
} PolyEdgeGeom;

typedef struct PolyVBDesc PolyVBDesc; // a vertex-buffer descriptor of a display build

struct PolyType
{
    ListNode links;       // the registry's list
    uintptr_t* xconArray; // the item container's word: never touch
    uint32_t code;
    uint32_t flags; // POLYTYPE_*
    const char* name;
    void (*bound)(MeshPolygon* polygon, Mesh* mesh, void* points, float* box);
    void (*tessellate)(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess);
    void (*count)(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess);
    void (*edge)(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry);
    int (*usable)(MeshPolygon* polygon);
    int (*hardEdge)(MeshPolygon* polygon, Mesh* mesh, int edge);                    // optional
    void* (*undoRecord)(MeshPolygon* polygon, Mesh* mesh, void* data);              // optional
    void (*undoReapply)(MeshPolygon* polygon, Mesh* mesh, Mesh* other, void* data); // optional
    // optional: called by a merge for each polygon it adds to mesh (other is
    // the merged instance, data the merge's undo step)
    void (*mergeNew)(MeshPolygon* polygon, Mesh* other, Mesh* mesh, void* data);
    void* (*vbCreate)(Mesh* mesh, PolyVBDesc* descriptors, int count);              // optional
    void (*vbDestroy)(void* state);
    void (*vbCount)(void* state, MeshPolygon* polygon);
    void (*vbGenerate)(void* state, MeshPolygon* polygon, void* points);
    int32_t index;                // set by the registry
    XConGroup* group;             // set by the registry
    MeshMetaKind* meta;           // set by the registry when metaHandlers is given
    void (*meshInit)(Mesh* mesh); // optional, called for every new mesh
    const MeshMetaHandlers* metaHandlers;
    uint32_t metaChangeMask;
    uint32_t metaDeleteMask;
};

// Per root mesh: subdivision levels and curve angles of the built-in types.
// Each pair holds setting 0, then setting 1.
typedef struct PolyTypeLevels
{
    int32_t patchLevel[2];
    int32_t subdivLevel[2];
    int32_t spatchLevel[2];
    float curveAngle[2];  // radians
    float bezierAngle[2]; // radians
    int32_t linearUV;
    int32_t boundRule;
    int32_t currentLevel;
    int32_t multiReso;
    int32_t normalCache;
} PolyTypeLevels;

QUILLON_EXTERN_C_BEGIN

// Counted; the first start registers the built-in types (and starts the mesh
// module). The stop answers the count left.
QUILLON_API int PolyTypeStartup(void);
QUILLON_API int PolyTypeShutdown(void);

QUILLON_API PolyType* PolyTypeCodeLookup(uint32_t code);
// Byte for byte; "patch" is "subdiv". An unknown name logs "Unknown Poly Type".
QUILLON_API PolyType* PolyTypeLookup(const char* name);
QUILLON_API uint32_t PolyTypeGetID(const PolyType* type);
// Counts the types (with filter, those whose code it lists) in registration
// order and writes their codes and a 0 to out when out is not null.
QUILLON_API int PolyTypeList(uint32_t* out, const uint32_t* filter);
// The types of the mesh's polygons that are not hidden, in registration order.
QUILLON_API OrdArray* PolyTypeVisibleList(Mesh* mesh);
QUILLON_API void PolyTypeValidate(Mesh* mesh);
QUILLON_API void PolyTypeMeshInitialize(Mesh* mesh);
QUILLON_API PolyTypeLevels* PolyTypeGetLevels(Mesh* mesh);

QUILLON_EXTERN_C_END
