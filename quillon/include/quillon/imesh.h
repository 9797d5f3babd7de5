// imesh.h -- the mesh item module: the item types "mesh" (an item whose
// "mesh" channel holds a mesh stack over its stored mesh) and "meshInst" (an
// item that shows another item's geometry with its own placement), the
// per-scene graph "meshInst" that links a source to its instances, the
// "mesh" client of the scene file, the morph primary (a vertex map that
// moves the points of every mesh through a per-mesh morph instance), the
// smoothing settings the face polygons ask for, and smoothed normals.
//
// IMeshStartup is counted: only the first start registers, only the last
// stop tears down. Everything here runs on the main thread.
//
//   if (!IMeshStartup()) ...;
//   CineItem* item = CineItemCreate(scene, IMESH_TYPE_MESH);
//   Mesh* stored = IMeshGetMesh(item, CineActionGetDefault(scene, 0));
//   ...
//   IMeshShutdown();
#pragma once

#include <stdint.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/item.h>
#include <quillon/mesh.h>
#include <quillon/meshvmap.h>
#include <quillon/polyface.h>

// Item type codes of the module.
enum {
    IMESH_TYPE_MESH = 4,
    IMESH_TYPE_INSTANCE = 7,
};

// Channels of "mesh" (after the 11 transform-core and 12 locator channels).
enum {
    IMESH_CHAN_CURVES = 23, // "curves": curve polygons render as strands
    IMESH_CHAN_RADIUS = 24, // "radius": the strands' radius
    IMESH_CHAN_MESH = 25,   // "mesh": the stored mesh, evaluated as a mesh stack
};

typedef struct TxCon TxCon;

// The graph linking a source item to its instances.
#define IMESH_GRAPH_INSTANCE "meshInst"

QUILLON_EXTERN_C_BEGIN

// --- The module -------------------------------------------------------------------

// 1, or 0 when a start step failed (nothing stays registered then).
QUILLON_API int IMeshStartup(void);
QUILLON_API void IMeshShutdown(void);

// --- Meshes of items ----------------------------------------------------------------

// The stored mesh of a mesh item in an action (null when the action holds none).
QUILLON_API Mesh* IMeshGetMesh(CineItem* item, CineAction* action);
// The same in the "edit" action of the item's scene.
QUILLON_API Mesh* IMeshAutoMesh(CineItem* item);
// A new "evalstack" value holding a mesh stack whose base is the given mesh
// (none: an empty stack); null when the value type is missing. The value
// of a "mesh" output channel.
QUILLON_API void* IMeshNewStackValue(Mesh* base);
// The mesh the item's mesh stack evaluates to in the evaluation (owned by the
// stack's cache: read it, do not keep it).
QUILLON_API Mesh* IMeshGetEvalMesh(CineItem* item, CineEval* eval);
// The mesh item whose action holds the mesh, or a mesh up the mesh's
// instance chain; localized into the scene when one is given, else into the
// outermost parent scene that shows it. Scans every scene, action and mesh
// item: keep it off hot paths.
QUILLON_API CineItem* IMeshGetItem(Mesh* mesh, Cinema* scene);

// --- Instances ------------------------------------------------------------------------

// The item's source in "meshInst" (its first reverse link), or null.
QUILLON_API CineItem* IInstGetSource(CineItem* item);
// Links the item to the root of source (sources followed through
// instances) when that is a "mesh" or "triSurf" item, replacing the item's
// links; otherwise nothing changes. Undoable.
QUILLON_API void IInstSetSource(CineItem* item, CineItem* source);
QUILLON_API int IMeshInstCount(CineItem* item);
QUILLON_API CineItem* IMeshInstByIndex(CineItem* item, int index);
// While an item replaces another (template): gives the template's
// instances to the new item's root.
QUILLON_API void InstSourceNewborn(CineItem* item, CineItem* templateItem);

// --- Morph primary, smoothing and normals -------------------------------------------------

// The mesh's stroke when it has one; else the mesh itself without a morph
// primary; else the mesh's morph instance (made on first use).
QUILLON_API Mesh* MeshMorphPrimary(Mesh* mesh);
// The mesh's morph instance, made on first use (then 0 is written to out
// when given). The two words are not read.
QUILLON_API Mesh* MeshMorphInstance(Mesh* mesh, void* unused1, void* unused2, int* out);
// Sets the map (type and name; a null name clears it) that moves every mesh's
// morph instance. Setting what is set already changes nothing.
QUILLON_API void MeshMorphSetPrimary(uint32_t type, const char* name);
// The smoothing a face polygon gets (the face type's settings callback):
// its bin's record, or (1.0, 0.0001) when the bin gives none. Every polygon
// of one bin gets the same record.
QUILLON_API const FACESmoothing* IMeshPolygonSmoothing(Mesh* mesh, MeshPolygon* polygon);
// Writes per-polygon vertex normals into the normal map: each corner gets the
// mean of its polygon's normal and the normals of the other polygons at the
// vertex whose cosine to it is above 0.5. The function and data are not
// consulted. 1, or 0 when a failure was raised.
QUILLON_API int IMeshSmoothNormals(CineItem* item, Mesh* mesh, VMap* normals, void* function, void* data);

// --- The render snapshot ------------------------------------------------------------------
//
// A mesh item enters a texture context's tableau as a proxy: an element
// (tableauProxy) holding the item's meshes at the shutter times and one
// element per bin (a surface, and strands when "curves" is set), which it
// adds to the tableau only when asked to populate a box their world bounds
// overlap. Mesh instance items add instances of their source's elements.
// A proxy is made once per item and tableau; an item with dissolve 1.0 is
// added with hide shaders.

// The item's proxy object in the context's current tableau, made when
// missing, shaded whatever the context's item filter says (no added
// reference: the context keeps it). Raises.
QUILLON_API void* MeshProxyAllocate(TxCon* context, CineItem* item);

QUILLON_EXTERN_C_END
