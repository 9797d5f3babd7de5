// meshiface.h -- meshes seen by plug-ins: the IZtMesh interface of the
// "mesh.ro" and "mesh.rw" objects, the accessors "acc.point",
// "acc.polygon" (with IZtStringTag), "acc.edge" and "acc.vmap" (ztmesh.h),
// and the "meshservice" interface of the object "global".
//
// Every method answers a result code and never lets a failure escape.
// Changing methods of an accessor or mesh object without write access
// answer ZTe_NOACCESS (the polygon accessor's New, NewProto, Remove,
// AddEdge and contour methods answer ZTe_FAILED). An element's ID is its
// record pointer.
//
// Until the mesh geometry metadata exists, edges are the polygon sides of
// the mesh taken when an edge accessor (or the edge count) asks for them,
// indexes are list positions, and a polygon's edge list makes a contour
// only when it chains into one closed loop. The subdivision settings are
// those of polysubdiv.h.
#pragma once

#include <stdint.h>

#include <ztmesh.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

QUILLON_EXTERN_C_BEGIN

// Counted start and stop of the plug-in interfaces (and the mesh module).
QUILLON_API int IZtMeshStartup(void);
QUILLON_API void IZtMeshShutdown(void);

// A "mesh.rw" (writable non-zero) or "mesh.ro" object of the mesh as its
// IZtMesh interface, with one reference for the caller.
QUILLON_API void* MeshToExportNEW(Mesh* mesh, int writable);
// A new writable polygon accessor of the mesh with no current polygon.
QUILLON_API void* PolyAccessAlloc(Mesh* mesh);
// The change bits that SDK edit bits stand for.
QUILLON_API uint32_t MeshSDKChangeMask(uint32_t sdkBits);

QUILLON_EXTERN_C_END
