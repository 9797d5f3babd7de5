// mesh_iface_internal.h -- what the mesh interface sources share: element
// lists and normals of the mesh for the interfaces, and the per-object state
// of the read interface. Edges are the records of the mesh's edge table
// (pvmathedge.h).
#pragma once

#include <vector>

#include "mesh_internal.h"

// The polygons of the mesh that list the vertex, in list order.
std::vector<MeshPolygon*> MeshIfacePolygonsOf(Mesh* mesh, MeshVertex* vertex);
// The visible position of an element in its list, -1 when not there.
int MeshIfaceIndex(Mesh* mesh, int kind, MeshElement* element);
// Newell's normal of a polygon (zero for fewer than three vertices).
void MeshIfacePolygonNormal(Mesh* mesh, MeshPolygon* polygon, double* normal);
// The geometric normal of a polygon (mesh metadata), as doubles.
void MeshIfaceGeoNormal(Mesh* mesh, MeshPolygon* polygon, double* normal);
// The normal of a vertex: the normals of its polygons weighted by their
// corner angles at the vertex.
void MeshIfaceVertexNormal(Mesh* mesh, MeshVertex* vertex, double* normal);
// Frees the per-object state of a mesh object's packet.
void MeshIfaceFreeState(void* packet);
// Fills the operation slots of the engine's read and write interfaces.
struct MeshReadTable;
struct MeshWriteTable;
void MeshIfaceFillTables(MeshReadTable* read, MeshWriteTable* write);
