// polyvbuf.h -- polygon vertex buffers: flat vertex and index arrays of a
// mesh for views and the renderer, filled by the polygon types themselves.
//
// The caller describes the arrays it wants (PolyVBDesc), then runs a build:
//   1. PolyVBufCreate: every polygon type present in the mesh makes its
//      state for the build;
//   2. PolyVBufResetCount, then PolyVBufCountPoly for every polygon to draw;
//   3. PolyVBufAllocate makes the buffers of the counted sizes;
//   4. PolyVBufResetCount again, AVBUpdateBegin on the buffers, then
//      PolyVBufGenPoly for the same polygons in the same order; each call
//      writes the polygon's part of every buffer and advances the counts;
//   5. AVBUpdateEnd, PolyVBufDestroy; the buffers stay with the descriptors
//      (PolyVBufFree destroys them).
// Indices are absolute within the build: a polygon's indices are offset by
// the vertices written before it.
#pragma once

#include <stdint.h>

#include <sollum/zone.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

typedef struct VMap VMap;
typedef struct PolyVBuf PolyVBuf;

// Passes: the polygon's filled shape, or its outline. A descriptor of any
// other pass receives nothing.
enum {
    POLYVB_SURFACE = 0,
    POLYVB_WIRE = 1,
};

// Kinds: what a descriptor's buffer holds. Kinds 0 to 3 are integers per
// element, 4 to 8 floats per vertex.
enum {
    POLYVB_TRIANGLES = 0, // 3 indices per triangle
    POLYVB_LINES = 1,     // 2 indices per line, every edge
    POLYVB_EDGE = 2,      // 2 indices per line of the edge named by `width`
    POLYVB_VERTEX = 3,    // the index of the vertex named by `width`
    POLYVB_POSITIONS = 4, // 3 floats
    POLYVB_NORMALS = 5,   // 3 floats, vertex normals
    POLYVB_POLYNORMAL = 6,
    POLYVB_MAP = 7,    // the values of `map` (its dimension)
    POLYVB_VALUES = 8, // `width` floats of the value function
    POLYVB_KINDS = 9,
};

// The floats of a vertex of a polygon for kind 8 (width of them).
typedef const float* (*PolyVBValueFn)(void* userData, MeshVertex* vertex, MeshPolygon* polygon);

struct PolyVBDesc
{
    int32_t pass;
    int32_t kind;
    VMap* map;           // kind 7
    AVBuffer* buffer;    // null until allocated
    PolyVBValueFn value; // kind 8
    void* userData;
    int32_t width;        // kind 8: floats per vertex; kinds 2 and 3: the edge or vertex index
    int32_t vertexCount;  // running count of vertices
    int32_t elementCount; // running count of elements
};

// One edge of a polygon as lines over the polygon's drawn positions; the
// arrays belong to the calling thread and stay valid until its next call.
typedef struct PolyEdgeRequest
{
    int32_t edge; // in
    int32_t vertexCount;
    const float* positions; // 3 per vertex
    int32_t lineCount;
    const uint32_t* lines; // 2 per line
} PolyEdgeRequest;

QUILLON_EXTERN_C_BEGIN

QUILLON_API PolyVBuf* PolyVBufCreate(Mesh* mesh, PolyVBDesc* descriptors, int count);
// The descriptors and their buffers are left alone.
QUILLON_API void PolyVBufDestroy(PolyVBuf* buffer);
// Destroys every descriptor's buffer.
QUILLON_API void PolyVBufFree(PolyVBuf* buffer);
QUILLON_API void PolyVBufResetCount(PolyVBuf* buffer);
QUILLON_API void PolyVBufSetCount(PolyVBuf* buffer, int elementCount, int vertexCount);
QUILLON_API int PolyVBufCountPoly(MeshPolygon* polygon, PolyVBuf* buffer);
// Makes the buffers of the descriptors that have none, through the buffer
// definition (0 system memory, 1 the drawing layer's); answers 1. On a
// failure the buffers made so far stay in their descriptors.
QUILLON_API int PolyVBufAllocate(PolyVBuf* buffer, int definition);
QUILLON_API int PolyVBufGenPoly(MeshPolygon* polygon, PolyVBuf* buffer);
// The build state of a polygon type, null for a type absent from the mesh.
QUILLON_API void* PolyVBufGetData(PolyVBuf* buffer, PolyType* type);

// The build slots of types that fill their buffers from their tessellate,
// count and edge slots.
QUILLON_API void* PolygonVBAlloc(Mesh* mesh, PolyVBDesc* descriptors, int count);
QUILLON_API void PolygonVBFree(void* state);
QUILLON_API void PolygonVBCount(void* state, MeshPolygon* polygon);
QUILLON_API void PolygonVBStore(void* state, MeshPolygon* polygon, void* points);

// Fills the request with one edge of the polygon (request->edge) as drawn;
// answers the number of lines. With the display buffers of the mesh
// (bin: the MeshOT of MeshVBValidate) a polygon drawn from a bin's surface
// buffers gives its lines over the positions the bin holds for it;
// otherwise, and without them, the lines and positions of its wire pass.
QUILLON_API int PolygonVBGenEdge(MeshPolygon* polygon, Mesh* mesh, void* bin, PolyEdgeRequest* request);

QUILLON_EXTERN_C_END
