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

// What the displacement function gets: once per bin (mode 1, to report the
// bin's largest displacement) and once per display vertex (mode 0, the four
// last words cleared). The function may point `position` at the displaced
// position; it answers non-zero when it displaced the vertex.
typedef struct MeshDispSample
{
    void* bin; // the bin key
    float* position;
    float* normal;
    float* uv;
    float* tangentU;
    float* tangentV;
    void* unused;
    int32_t mode;
    double maxDisplacement;
    int32_t reserved[4];
} MeshDispSample;

typedef int (*MeshVBDispFn)(uint32_t textureValue, MeshDispSample* sample, uint32_t textureFlags);
// The projection (a) gives a display vertex its coordinates from its
// position and normals; the transform (b) rewrites coordinates read from a
// UV map in place. Both get the bin's UV function data first.
typedef void (*MeshVBUVProjectFn)(uint32_t data, const float* position, const float* normal,
                                  const float* polygonNormal, float* uv, uint32_t textureValue2);
typedef void (*MeshVBUVTransformFn)(uint32_t data, float* uv);

// The shading model's questions about a bin key (none installed: no bin is
// displaced, every bin is called "default" and its texture coordinates are
// always valid). tcData answers the bin's texture-coordinate word and valid
// flag; setTCData stores the word and sets the flag.
typedef struct MeshBinDisplayHooks
{
    int (*isDisplaced)(void* binKey);
    const char* (*name)(void* binKey);
    void (*tcData)(void* binKey, uint32_t* word, int* valid);
    void (*setTCData)(void* binKey, uint32_t word);
} MeshBinDisplayHooks;

// A UV display client: one UV map's values for the display vertices of
// every visible polygon, in polygon order.
typedef struct MeshVBUVClient
{
    VMap* map;
    AVBuffer* uv;
    PolyVBuf* generator; // during a build or refresh only
    MeshOT* owner;
    AVBuffer* colors; // a second map's values, or null
} MeshVBUVClient;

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
QUILLON_API void MeshVBSetUVFunc(MeshVBUVProjectFn a, MeshVBUVTransformFn b);
QUILLON_API void MeshDispSetPixelBlending(double value);
QUILLON_API double MeshDispPixelBlending(void);
QUILLON_API double MeshVBGetMaxDisp(MeshOT* ot);
// Rewrites one polygon's display vertices in place; answers 0.
QUILLON_API int MeshVBPolyUpdate(MeshPolygon* polygon, MeshOT* ot);
// Installs the bin questions (null: the defaults); answers the old table.
QUILLON_API const MeshBinDisplayHooks* MeshSetBinDisplayHooks(const MeshBinDisplayHooks* hooks);

// --- Buffer variants ---------------------------------------------------------------------
// Bin operations take a table (0 hidden, 1 visible); a key not in the table
// gives null or 0 and changes nothing.

// The bin's colours of the map (weights through the colour ramp, colour
// maps as they stand); null for maps of dimension 2 and for no map. Asking
// another map than the last drops the table's colour buffers first.
QUILLON_API AVBuffer* MeshVBValidateColorMap(MeshOT* ot, int table, int unused, void* binKey, VMap* map);
QUILLON_API void MeshVBRemoveColorMap(MeshOT* ot, VMap* map);
// The colour of a weight (the weight ramp); exported for the views' legends.
QUILLON_API void MeshVBWeightColor(float weight, float* rgb);
// 1 with the cage (guide) positions and lines stored, 0 without positions.
QUILLON_API int MeshVBValidateCage(MeshOT* ot, void* binKey, int table, AVBuffer** positions,
                                   AVBuffer** lines);
QUILLON_API int MeshVBValidateGuide(MeshOT* ot, void* binKey, int table, AVBuffer** positions,
                                    AVBuffer** lines);
QUILLON_API int MeshVBGetCurves(MeshOT* ot, void* binKey, int table, AVBuffer** positions, AVBuffer** lines);
QUILLON_API AVBuffer* MeshVBValidateFlipNormals(MeshOT* ot, int table, void* binKey);
QUILLON_API AVBuffer* MeshVBValidateFlatNormals(MeshOT* ot, int table, void* binKey);
// The visible vertices' positions and numbers, in vertex order.
QUILLON_API void MeshVBGetPoints(MeshOT* ot, AVBuffer** positions, AVBuffer** indices);
QUILLON_API AVBuffer* MeshVBGetVrtAVB(MeshVertex* vertex, MeshOT* ot, int* index);

// --- Texture coordinates, tangents and displacement ---------------------------------------

// The visible bin's texture coordinates (2 floats per display vertex) from
// the UV map of exactly that name, or projected; with flags 0x1 the tangent
// frame (unit dP/du, unit dP/dv, shading normals) goes to frame, and the
// average tangent lengths to lengths. Null for a key not in the table.
QUILLON_API AVBuffer* MeshVBValidateTexInfo(MeshOT* ot, void* binKey, uint32_t textureValue,
                                            AVBuffer*** frame, float* lengths, uint32_t textureValue2,
                                            uint32_t flags, uint32_t uvData, const char* uvName,
                                            uint32_t key1, uint32_t key2);
// Displaces a visible bin again from its base copies (every polygon, or
// those with mark 0x4); nothing for a bin without coordinates or map.
QUILLON_API void MeshVBDisplaceBin(MeshOT* ot, void* binKey, int all);

// --- UV display clients --------------------------------------------------------------------

QUILLON_API AVBuffer* MeshVBUVClientValidate(VMap* map, MeshOT* ot, AVBuffer** lines, AVBuffer** triangles);
QUILLON_API AVBuffer* MeshVBUVClientValidateColor(VMap* map, VMap* colorMap, MeshOT* ot, AVBuffer** lines,
                                                  AVBuffer** triangles, AVBuffer** colors);
// The UV buffer of client number `client` with the polygon's first vertex
// in it; null for a number outside the clients.
QUILLON_API AVBuffer* MeshVBUVClientGetPolyAVB(MeshOT* ot, int client, MeshPolygon* polygon, int* start);
QUILLON_API int MeshVBGetUVClientCount(MeshOT* ot);
QUILLON_API void MeshVBUVClientRemove(VMap* map, MeshOT* ot);
QUILLON_API void MeshVBUVClientRemoveColor(VMap* map, MeshOT* ot);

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
