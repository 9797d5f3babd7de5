// meshdelta.h -- strokes, delta lists and mesh undo: what interactive tools
// use to change many vertices many times a second.
//
// - A stroke is an uncounted instance of a mesh (meshinst.h) that collects
//   the vertices and polygons it changed in two delta lists; it is merged
//   back when the stroke ends (MeshStrokeMerge).
// - A mesh's delta state says whether its delta lists are being collected
//   (an incremental update runs) or final. Enumerations with mark mode
//   MESH_MARK_DELTA then walk the delta lists only, and the change bit
//   MESH_CHANGE_DELTA tells metadata to refresh only those elements.
// - A mesh undo step holds a list of actions on one target mesh and replays
//   them forward (first to last) or backward (last to first), reporting the
//   step's change mask each time. Merges make them; the polygon types add
//   actions of their own (MeshUndoAdd).
// - An incremental update folds further changes of a mesh into the open
//   virtual step of its last virtual merge instead of making new steps.
//
// Also here: the per-mesh switches such tools set (edit mode, the preview,
// animation and stroke kinds, the stroke-morph flag, the metadata lock and
// the fast-metadata flag). Everything runs on the main thread; the delta
// mark (MESH_MARK_DELTA) is a plain element mark.
#pragma once

#include <stdint.h>

#include <sollum/ord.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/meshinst.h>

typedef struct MeshUndoStep MeshUndoStep;

// direction 0 applies forward (do, redo), 1 backward (undo).
typedef void (*MeshUndoApplyFn)(void* data, int direction, MeshUndoStep* step);
// state: the step's state when the action is released (1 applied, 0 undone).
typedef void (*MeshUndoFreeFn)(void* data, int state);
typedef int (*MeshStrokeInvalFn)(void* data);
// Non-zero allows the metadata kind of that name to be refreshed.
typedef int (*MeshMetaLockFn)(void* data, Mesh* mesh, const char* kindName);

// Mesh kinds, in the upper 16 bits of a mesh's flags
enum {
    MESH_KIND_FLAG_PREVIEW = 0x160000,
    MESH_KIND_FLAG_ANIMATION = 0x170000,
    MESH_KIND_FLAG_STROKE = 0x180000,
};

QUILLON_EXTERN_C_BEGIN

// --- Modes and switches ------------------------------------------------------------
//
// The edit-mode counter of a mesh is its direct source's (its own for a
// root), so every instance of one source shares it.

// Adds 1 (on non-zero) or subtracts 1; answers the new counter.
QUILLON_API int MeshSetEditMode(Mesh* mesh, int on);
QUILLON_API int MeshIsEditMode(Mesh* mesh);
// The kinds are or-ed into the flags: preview then animation gives the
// animation kind.
QUILLON_API void MeshSetPreview(Mesh* mesh);
QUILLON_API int MeshIsPreview(Mesh* mesh);
QUILLON_API void MeshSetAnimation(Mesh* mesh);
QUILLON_API int MeshIsAnimation(Mesh* mesh);
// Answers the flags word (bit 0 the stroke-morph flag).
QUILLON_API uint32_t MeshSetStrokeMorph(Mesh* mesh, int on);
QUILLON_API int MeshStrokeMorph(Mesh* mesh);
QUILLON_API void MeshSetMetaLock(Mesh* mesh, MeshMetaLockFn test, void* data, int enable);
// 0 when the lock is off; else the test's answer (1 without a test).
QUILLON_API int MeshMetaTestLock(Mesh* mesh, const char* kindName);
// While set, metadata may take faster, coarser roads (flat face normals,
// stale triangle lists).
QUILLON_API int MeshMetaSetFast(Mesh* mesh, int fast);
QUILLON_API int MeshMetaFast(Mesh* mesh);

// --- Strokes -------------------------------------------------------------------------

// A new uncounted instance of source of the stroke kind.
QUILLON_API Mesh* MeshStrokeCreate(Mesh* source);
// Attaches a stroke to the mesh (null detaches); answers the stroke
// invalidation function's result (0 without one).
QUILLON_API int MeshSetStroke(Mesh* mesh, Mesh* stroke);
QUILLON_API Mesh* MeshStroke(Mesh* mesh);
// 1 when the mesh is the stroke attached to its own root.
QUILLON_API int MeshIsStroke(Mesh* mesh);
// The attached stroke, else the first mesh of the instance list (the mesh
// itself included) of a preview, animation or stroke kind, else null.
QUILLON_API Mesh* MeshHasStroke(Mesh* mesh);
// The process-wide function called when a stroke is attached or detached.
QUILLON_API void MeshStrokeSetInvalFunc(MeshStrokeInvalFn fn, void* data);
// Records a vertex (once) and the polygons around it in the stroke's delta
// lists.
QUILLON_API void MeshStrokeAddVertex(Mesh* stroke, MeshVertex* vertex);
// Records a polygon (once) and answers its index in the polygon delta list;
// copyPositions first gives the stroke its own copy of the polygon's
// positions.
QUILLON_API int MeshStrokeAddPolygon(Mesh* stroke, MeshPolygon* polygon, int copyPositions);
// Makes the deltas final; collect first adds the vertices of the listed
// polygons, and the neighbours and polygons of those vertices.
QUILLON_API void MeshStrokeEndDeltas(Mesh* stroke, int collect);
// Empties both delta lists (marks and the delta state stay).
QUILLON_API void MeshStrokeClearDeltas(Mesh* stroke);
QUILLON_API OrdArray* MeshStrokePolygonList(Mesh* stroke);
QUILLON_API OrdArray* MeshStrokeVertexList(Mesh* stroke);

// --- Deltas ----------------------------------------------------------------------------

// Records the polygon and its vertices while the mesh collects deltas;
// does nothing otherwise.
QUILLON_API void MeshDeltaAddPolygon(Mesh* mesh, MeshPolygon* polygon);

// --- Mesh undo -------------------------------------------------------------------------

// Appends an action to the step (freed again when a failure is raised).
QUILLON_API void MeshUndoAdd(MeshUndoStep* step, MeshUndoApplyFn apply, void* data, MeshUndoFreeFn free);

// --- Incremental updates ------------------------------------------------------------------

// The data of the mesh's open virtual step when that step was made with the
// free function key; 0 otherwise, and always while the debug channel
// "vuoff" is on.
QUILLON_API void* MeshIUpdateActive(Mesh* mesh, MeshUserFreeFn key);
// Starts an update of the mesh's open virtual step (ask MeshIUpdateActive
// first): the batch depth of its target after opening, or 0 when the deltas
// are final already and no batch was opened.
QUILLON_API int MeshIUpdateBegin(Mesh* mesh);
// Records a changed vertex and its polygons.
QUILLON_API void MeshIUpdateVertex(Mesh* mesh, MeshVertex* vertex);
// Ends the update: records the step again as a completed undo step and
// reports mask (with MESH_CHANGE_DELTA when vertices were recorded).
// Answers the mesh whose edit-mode counter it lowered.
QUILLON_API Mesh* MeshIUpdateEnd(Mesh* mesh, uint32_t mask);

QUILLON_EXTERN_C_END
