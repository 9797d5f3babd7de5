// meshvmap.h -- vertex maps: floats attached to the vertices of one mesh.
//
// A map has a type (a four-character code with a name, a dimension and
// flags) and optionally a public name shared across meshes. A value is keyed
// by a vertex and a second element: none (the continuous value), a polygon
// (a per-polygon value at one corner of it) or a second vertex (an edge
// value; in an edge map a key matches in either order). The vertex positions
// are the continuous values of the mesh's 'OPOS' map.
//
// An instance mesh overlays its source's maps with counterparts that hold
// only what it changed (and removal records hiding source values), and may
// stand any map in for a virtual map whose values come from a callback.
//
// Getters answer pointers into the stored values, valid until the entry
// changes. Lookups only read and may run on the worker threads of a threaded
// enumeration while nothing changes the mesh. Map creations, deletions and
// renames are announced on the global port "vmaps" (VMapEvent).
#pragma once

#include <stdint.h>

#include <sollum/ord.h>
#include <sollum/scan.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct VMap VMap;

// Built-in map types
#define VMAP_PICK ZT_ID4('P', 'I', 'C', 'K')
#define VMAP_WEIGHT ZT_ID4('W', 'G', 'H', 'T')
#define VMAP_EDGEPICK ZT_ID4('E', 'P', 'C', 'K')
#define VMAP_SUBDIV ZT_ID4('S', 'U', 'B', 'V')
#define VMAP_TEXTURE ZT_ID4('T', 'X', 'U', 'V')
#define VMAP_POSITION ZT_ID4('O', 'P', 'O', 'S')
#define VMAP_MORPH ZT_ID4('M', 'O', 'R', 'F')
#define VMAP_SPOT ZT_ID4('S', 'P', 'O', 'T')
#define VMAP_NORMAL ZT_ID4('N', 'O', 'R', 'M')
#define VMAP_RGB ZT_ID4('R', 'G', 'B', ' ')
#define VMAP_RGBA ZT_ID4('R', 'G', 'B', 'A')

// Type flags
enum {
    VMAP_CONTINUOUS = 0x1,   // continuous values only: per-polygon copies skip it
    VMAP_EDGE = 0x2,         // keyed by two vertices, in either order
    VMAP_ZERO_MISSING = 0x4, // a missing value evaluates as zeros
    VMAP_SINGLE = 0x8,       // one map of the type per mesh
};

// Events on "vmaps"; the data is a VMapEvent.
enum {
    VMAP_EVENT_CREATED = 1,
    VMAP_EVENT_DELETED = 2,
    VMAP_EVENT_RENAMED = 4,
};

typedef struct VMapEvent
{
    void* reserved;
    VMap* map;
    uint32_t type;
    const char* name; // the public name, or null
} VMapEvent;

// The values of a virtual map: dimension floats for the key, or null.
typedef const float* (*VMapVirtualFn)(void* data, MeshElement* key1, MeshElement* key2);
typedef void (*VMapVirtualDestroyFn)(void* data);

QUILLON_EXTERN_C_BEGIN

// --- Types ------------------------------------------------------------------------

// Appends a type; lookups find the first registration of a code. Answers 1.
QUILLON_API int VMapDefineType(uint32_t code, const char* name, int dimension, uint32_t flags);
QUILLON_API uint32_t VMapTypeByName(const char* name);
QUILLON_API const char* VMapTypeName(uint32_t code);
// -1 for an unregistered code.
QUILLON_API int VMapTypeDimension(uint32_t code);
// 0xFFFFFFFF for an unregistered code.
QUILLON_API uint32_t VMapTypeFlags(uint32_t code);

// --- Maps of a mesh -----------------------------------------------------------------

// A new map of the type; for a one-per-mesh type the mesh's map (a new
// counterpart when it belongs to a source mesh). Null for an unknown type.
QUILLON_API VMap* VMapCreate(Mesh* mesh, uint32_t code);
QUILLON_API VMap* VMapEdit(Mesh* mesh, VMap* map);
QUILLON_API VMap* VMapFindInst(Mesh* mesh, VMap* map, int create);
QUILLON_API void VMapDestroy(VMap* map);
// Visible maps of the type (0: all types), overrides of the instance winning.
QUILLON_API int VMapCount(Mesh* mesh, uint32_t code);
QUILLON_API VMap* VMapByIndex(Mesh* mesh, uint32_t code, int index);
// The same over a zero-terminated list of codes (null: all types).
QUILLON_API int VMapXCount(Mesh* mesh, const uint32_t* codes);
QUILLON_API VMap* VMapXByIndex(Mesh* mesh, const uint32_t* codes, int index);
QUILLON_API int VMapGetList(OrdArray* list, Mesh* mesh, const uint32_t* codes);
QUILLON_API int VMapIndex(VMap* map);
QUILLON_API uint32_t VMapType(const VMap* map);
QUILLON_API uint32_t VMapFlags(const VMap* map);
QUILLON_API int VMapDimension(const VMap* map);
QUILLON_API Mesh* VMapMesh(const VMap* map);
QUILLON_API uint32_t VMapUserFlags(const VMap* map);
QUILLON_API uint32_t VMapSetUserFlags(VMap* map, uint32_t flags);
QUILLON_API uint32_t VMapMarks(const VMap* map);
QUILLON_API void VMapSetMarks(VMap* map, uint32_t markWord);
QUILLON_API int VMapNumEntries(const VMap* map);
QUILLON_API void VMapClear(VMap* map);

// --- Public names -------------------------------------------------------------------

QUILLON_API const char* VMapPublicName(const VMap* map);
QUILLON_API const char* VMapFindName(const VMap* map);
QUILLON_API VMap* VMapFindPublic(Mesh* mesh, uint32_t code, const char* name, int create);
// Renames the map (undoably); a name its type already uses in the mesh gets
// the scene's index style. Answers the map that now carries the name.
QUILLON_API VMap* VMapSetPublicName(VMap* map, const char* name);
QUILLON_API VMap* VMapFindForMesh(VMap* map, Mesh* mesh);

// --- Values -------------------------------------------------------------------------

QUILLON_API const float* VMapGet(const VMap* map, MeshVertex* vertex);
QUILLON_API const float* VMapPGet(const VMap* map, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API const float* VMapEGet(const VMap* map, MeshVertex* vertex1, MeshVertex* vertex2);
// The per-polygon value, else (not for edge maps) the continuous one.
QUILLON_API const float* VMapEval(const VMap* map, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API const float* VMapEdgeEval(const VMap* map, MeshVertex* vertex1, MeshVertex* vertex2);
QUILLON_API void VMapSet(VMap* map, MeshVertex* vertex, const float* values);
QUILLON_API void VMapPSet(VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* values);
QUILLON_API void VMapESet(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2, const float* values);
// The continuous value when the vertex has none; nothing when it equals it;
// a per-polygon value otherwise. Edge maps: set (vertex, polygon).
QUILLON_API void VMapAssign(VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* values);
// Sets (vertex1, vertex2) and, except in edge maps, unsets (vertex2, vertex1).
QUILLON_API void VMapEdgeAssign(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2, const float* values);
QUILLON_API void VMapUnset(VMap* map, MeshVertex* vertex);
QUILLON_API void VMapPUnset(VMap* map, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API void VMapEUnset(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2);
QUILLON_API void VMapUnsetDiscos(VMap* map, MeshVertex* vertex);
QUILLON_API void VMapDelete(Mesh* mesh, MeshVertex* vertex);
QUILLON_API int VMapTestPolygon(const VMap* map, MeshPolygon* polygon);

// Single elements across every map of a mesh
QUILLON_API void VMapMerge(MeshVertex* vertex, MeshVertex* fromVertex);
QUILLON_API void VMapCopyPolygon(MeshVertex* vertex, MeshPolygon* fromPolygon, MeshPolygon* toPolygon);
QUILLON_API void VMapAssignPolygon(MeshVertex* fromVertex, MeshVertex* toVertex, MeshPolygon* fromPolygon,
                                   MeshPolygon* toPolygon);
QUILLON_API void VMapRemovePolygon(MeshVertex* vertex, MeshPolygon* polygon);

// --- Virtual maps -------------------------------------------------------------------

// Stands a callback in for a map (null: the position map) in the mesh.
QUILLON_API VMap* VMapVirtualize(Mesh* mesh, VMap* map, VMapVirtualFn callback, void* data);
QUILLON_API VMap* VMapVirtualizeF(Mesh* mesh, VMap* map, VMapVirtualFn callback, VMapVirtualDestroyFn destroy,
                                  void* data);
QUILLON_API void* VMapVirtualData(Mesh* mesh, VMap* map, Mesh* instance);

QUILLON_EXTERN_C_END
