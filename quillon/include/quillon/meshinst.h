// meshinst.h -- mesh instances: cheap copies that read another mesh.
//
// An instance starts with no elements of its own and reads the vertices,
// polygons and maps of its source (itself possibly an instance); the root is
// the end of the source chain and lists every instance of its family in
// creation order. An instance gets its own list of a kind, and its own copy
// of an element, only where it is edited (mesh.h: MeshEditPolygon; the map
// functions make counterparts). Merging gives the instance's changes to its
// source as one undoable step.
//
// A counted instance locks its source while it lives: the source's dead
// elements stay visible until their batch closes, and the source reports
// MESH_NOTIFY_LOCKED and MESH_NOTIFY_UNLOCKED as its first counted instance
// comes and its last goes. Reports on a root reach its uncounted instances
// first.
//
// Instances are made, merged and destroyed on the main thread. A root must
// outlive its instances; destroying a mesh destroys the instances made from
// it.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

// Called with the data of each mesh of a walk; MeshEnumMeshInst answers the
// result of the last call.
typedef int (*MeshVisitFn)(void* data, Mesh* mesh);
// Frees the user data handed to a virtual merge.
typedef void (*MeshUserFreeFn)(void* data);

QUILLON_EXTERN_C_BEGIN

// A new instance of source; counted non-zero locks the source.
QUILLON_API Mesh* MeshInstCreate(Mesh* source, int counted);
// The end of the source chain (the mesh itself for a root; null for null).
QUILLON_API Mesh* MeshInstRoot(Mesh* mesh);
QUILLON_API Mesh* MeshInstSource(Mesh* mesh);
// What the instance changed relative to its source (the change bits
// reported on it); 0xFFFFFFFF for a root.
QUILLON_API uint32_t MeshInstDelta(Mesh* mesh);
QUILLON_API int MeshInstIsDeform(Mesh* mesh);
QUILLON_API int MeshIsLocked(Mesh* mesh);
// 1 for an instance with maps of its own but neither its own vertex list
// nor its own polygon list (typically only its own positions).
QUILLON_API int MeshIsVirtualized(Mesh* mesh);
// 1 while a merge into the mesh's source (into a root: into itself) runs.
QUILLON_API int MeshInMerge(Mesh* mesh);

// Gives the instance's vertices, polygons and maps to its source as one
// mesh undo step (meshdelta.h), recorded when undo records, and destroys
// the instance.
QUILLON_API void MeshInstMerge(Mesh* instance);
// The same, with the step kept by a virtual undo entry carrying data; the
// free function frees data with the step and is the key that
// MeshIUpdateActive (meshdelta.h) asks for.
QUILLON_API void MeshInstMergeVirtual(Mesh* instance, void* data, MeshUserFreeFn free);
// Merges a stroke and keeps it as a fresh view of its source.
QUILLON_API void MeshStrokeMerge(Mesh* stroke);

// A "mesh.rw" (writable non-zero) or "mesh.ro" object of the mesh: its first
// interface, with one reference for the caller. The object does not own the
// mesh.
QUILLON_API void* MeshToExport(Mesh* mesh, int writable);
// The mesh of such an object, null for any other object.
QUILLON_API Mesh* MeshFromExport(void* object);
// Saves the mesh as a "mesh.ro" object (its packet flags are flags without
// bit 0) through the named saver: the saver's code, ZTe_NOTFOUND for a
// missing saver, or the code of a failure raised on the way.
QUILLON_API ZTresult MeshExport(Mesh* mesh, const char* saverName, const char* fileName, uint32_t flags);
// Does nothing.
QUILLON_API void MeshInsert(void);

// Calls fn for every mesh of the process in creation order, holding the
// mesh-list lock: fn must not create or destroy meshes.
QUILLON_API void MeshEnumMeshes(MeshVisitFn fn, void* data);
// Calls fn for the mesh and then, for a root, for each of its instances in
// creation order.
QUILLON_API int MeshEnumMeshInst(Mesh* mesh, MeshVisitFn fn, void* data);

QUILLON_EXTERN_C_END
