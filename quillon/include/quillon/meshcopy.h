// meshcopy.h -- copying meshes and single elements into another mesh.
//
// Within one outermost batch on the target, every copied element (vertex,
// polygon, map) is remembered: copying a polygon reuses the vertices copied
// before it in that batch, and map values follow the same correspondence.
// Copies made in separate batches (or with no batch open on the target)
// share nothing.
//
// Polygons copied with reverse keep their first vertex first and reverse the
// rest; a two-vertex polygon swaps its vertices. Per-polygon map values
// travel only with MeshCopy (they are carried with the maps).
//
// Failures raise through the caller's checkpoint frame; MeshCopy and
// MeshCopyAttrs close their batch on every path.
#pragma once

#include <quillon/export.h>
#include <quillon/mesh.h>

QUILLON_EXTERN_C_BEGIN

// Appends copies of the visible vertices, polygons and maps of source to
// target and reports 0x1 | 0x2 | 0x8 on target once.
QUILLON_API void MeshCopy(Mesh* target, Mesh* source, int reverse);
QUILLON_API MeshPolygon* MeshCopyPolygon(Mesh* target, MeshPolygon* polygon, int reverse);
// A vertex without a position in sourceMesh is copied without one.
QUILLON_API MeshVertex* MeshCopyVertex(Mesh* target, Mesh* sourceMesh, MeshVertex* vertex);
// The per-mesh settings of the subdivision, curve and Bezier types.
QUILLON_API void MeshCopyAttrs(Mesh* target, Mesh* source);
// A new root mesh holding a copy of the mesh; destroyed again when the copy
// fails.
QUILLON_API Mesh* MeshClone(Mesh* mesh);

QUILLON_EXTERN_C_END
