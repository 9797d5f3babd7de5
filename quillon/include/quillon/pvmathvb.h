// pvmathvb.h -- the display buffers of a mesh's bins and the boxes of
// polygons, bins and whole meshes.
//
// Views draw each display bin of the octree (pvmathot.h) from vertex
// buffers built here: positions, normals and triangle or line indices of
// the bin's visible polygons, for the display clients registered. A full
// build counts every polygon through its type's generator, allocates the
// buffers at their exact sizes and writes every polygon; each octree entry
// records where its vertices and indices lie. Point moves rewrite the
// vertex buffers in place, polygon by polygon; index buffers are only made
// by a full build. Polygons that give no surface vertices (curves, faces of
// one or two vertices) are drawn from the bin's curve set and carry
// polygon mark MESHVB_CURVE_MARK, which every full build sets or clears.
//
// Clients, the buffer type, the callbacks and the scratch of
// MeshVBGetPolyVrts are process-wide and belong to the main thread.
//
// Boxes: a polygon's and a bin's boxes are those the octree keeps; the
// whole mesh's box is the metadata kind "bbAVB", with its corners and edges
// in vertex buffers for drawing.
#pragma once

#include <stdint.h>

#include <sollum/geombox.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathot.h>

#define MESHVB_CURVE_MARK 0x800

// A registered display client: index 0 draws shaded triangles, 1 lines (2
// and 3 are counted and select nothing); normals asks for vertex normals.
typedef struct MeshVBClient
{
    void* data;
    int32_t index;
    int32_t normals;
} MeshVBClient;

typedef void (*MeshVBInvalFn)(void* data);
typedef void (*MeshVBDispFn)(void* data);
typedef void (*MeshVBUVFn)(void* data);

// The shading model's questions about a bin key (none installed: no bin is
// displaced and every bin is called "default").
typedef struct MeshBinDisplayHooks
{
    int (*isDisplaced)(void* binKey);
    const char* (*name)(void* binKey);
} MeshBinDisplayHooks;

QUILLON_EXTERN_C_BEGIN

// --- Display bins and vertex buffers ---------------------------------------------------

// The octree with its visible bins' display buffers built; also builds
// those of the stroke mesh found among the mesh's instances.
QUILLON_API MeshOT* MeshVBValidate(Mesh* mesh);
// A bin's buffers for a client (table 0 hidden, 1 visible): 1 with positions
// stored, 0 when the bin or its positions are missing.
QUILLON_API int MeshVBGet(MeshOT* ot, MeshVBClient* client, void* binKey, int table, AVBuffer** positions,
                          AVBuffer** normals, void* unused, AVBuffer** indices);
// The element (triangle) count of all bins; 0 without display buffers.
QUILLON_API int MeshVBGLPolyCount(Mesh* mesh);
// The positions buffer a polygon is drawn from, with its vertex start and
// (optional) the index buffer and index start.
QUILLON_API AVBuffer* MeshVBGetPolyAVB(MeshPolygon* polygon, MeshOT* ot, int* vertexStart,
                                       AVBuffer** indexBuffer, int* indexStart);
// One polygon's display geometry as plain arrays (each out optional):
// positions (returned), normals, triangles numbered from its first vertex,
// the map's values and, for a two-dimensional map, normalised dP/du and
// dP/dv per vertex. Null with a triangle count of 0 when it has no display
// vertex. The arrays are shared scratch, valid until the next call.
QUILLON_API float* MeshVBGetPolyVrts(MeshPolygon* polygon, Mesh* mesh, float** normals, uint32_t** triangles,
                                     VMap* map, float** mapValues, float** tangents, int* triangleCount,
                                     int* vertexCount);
QUILLON_API MeshVBClient* MeshVBClientRegister(void* data, int index, int normals, int bufferType);
QUILLON_API void MeshVBClientRemove(MeshVBClient* client);
// The five counters: clients of index 0 to 3, then clients wanting normals.
QUILLON_API int MeshVBClientCount(int counter);
QUILLON_API int MeshVBGetAVBType(void);
QUILLON_API void MeshVBSetAVBType(int type);
// Frees every display buffer of the mesh; descriptors and counts stay.
QUILLON_API void MeshVBFreeAVBs(Mesh* mesh);
QUILLON_API void AVBClientSetInvalFunc(MeshVBInvalFn fn, void* data);
QUILLON_API void MeshVBSetDispFunc(MeshVBDispFn fn);
QUILLON_API void MeshVBSetUVFunc(MeshVBUVFn a, MeshVBUVFn b);
QUILLON_API void MeshDispSetPixelBlending(double value);
QUILLON_API double MeshDispPixelBlending(void);
QUILLON_API double MeshVBGetMaxDisp(MeshOT* ot);
// Rewrites one polygon's display vertices in place; answers 0.
QUILLON_API int MeshVBPolyUpdate(MeshPolygon* polygon, MeshOT* ot);
// Installs the bin questions (null: the defaults); answers the old table.
QUILLON_API const MeshBinDisplayHooks* MeshSetBinDisplayHooks(const MeshBinDisplayHooks* hooks);

// --- Boxes -----------------------------------------------------------------------------

// The octree with the visible table's bounds computed.
QUILLON_API MeshOT* MeshBBValidate(Mesh* mesh);
// The six floats (min, max) of a polygon's box, null for an unbinned one.
QUILLON_API const float* MeshBBGet(MeshOT* ot, MeshPolygon* polygon);
QUILLON_API void MeshBBGetBox(MeshOT* ot, MeshPolygon* polygon, BBox* box);
// One bin's box (binKey) or all bins' of the tables (0x1 hidden, 0x2
// visible); zeros when no bin contributed.
QUILLON_API void MeshBBGroupBox(MeshOT* ot, BBox* box, int tables, void* binKey);
// The "bbAVB" corner buffer (8 vertices) and, optionally, its edge buffer.
QUILLON_API AVBuffer* MeshBBGroupAVB(Mesh* mesh, AVBuffer** edges);
// The box of the mesh's visible vertices.
QUILLON_API BBox* MeshBBGroupAVBBox(Mesh* mesh);
// Deletes all metadata but "bbAVB" on the instance family; 1 when anything went.
QUILLON_API int MeshBBPurgeNonAVB(Mesh* mesh);
// The box of the vertices in front of the plane (point, normal), of one bin
// or (null key) the whole mesh. Vertices of polygons reaching behind the
// plane are left out and keep vertex mark 0x80.
QUILLON_API void MeshBinFrontBox(Mesh* mesh, void* binKey, const double* point, const double* normal,
                                 BBox* box);

QUILLON_EXTERN_C_END
