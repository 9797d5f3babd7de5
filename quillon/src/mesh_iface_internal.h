// mesh_iface_internal.h -- what the mesh interface sources share: the
// stand-in edge list of a mesh (its polygon sides) until the mesh geometry
// metadata lists edges, and the per-object state of the read interface.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "mesh_internal.h"

// One edge: its two vertices and the edge's own marks.
struct MeshIfaceEdge
{
    MeshVertex* v1;
    MeshVertex* v2;
    uint16_t marks;
    std::vector<MeshPolygon*> polygons; // the polygons with this side, in list order
};

// The sides of a mesh's live polygons (curves: their segments), each once,
// in polygon-list order; shared by reference count.
struct MeshIfaceEdges
{
    int32_t refs = 1;
    std::vector<std::unique_ptr<MeshIfaceEdge>> edges;
    std::map<std::pair<MeshVertex*, MeshVertex*>, MeshIfaceEdge*> byEnds;

    MeshIfaceEdge* Find(MeshVertex* a, MeshVertex* b) const
    {
        const auto found = byEnds.find(a < b ? std::pair{a, b} : std::pair{b, a});
        return found == byEnds.end() ? nullptr : found->second;
    }
};

MeshIfaceEdges* MeshIfaceListEdges(Mesh* mesh);
void MeshIfaceReleaseEdges(MeshIfaceEdges* list);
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
