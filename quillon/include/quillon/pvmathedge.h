// pvmathedge.h -- the edges of a mesh: one record per pair of vertices that
// are neighbours in some polygon, kept by the metadata kind "edges".
//
// Records are made when first asked for (lazy mode, the usual case) or all
// at once by MeshEdgesAllocate. They live as long as their two vertices stay
// neighbours: a validation after a change refreshes the records that still
// are edges (keeping address and mark bits) and frees the others. An edge
// has no direction; vrt0 and vrt1 keep the order of creation.
//
// Lists answered by MeshVertexEdgeList, MeshVertVisibleEdgeList and
// MeshPolyEdgeList live in the thread's rolling buffers (or its visible-edge
// list) and stay valid until those come round; the polygons of an edge live
// in the thread's edge-polygon cache until another edge is asked about.
// Tables carry no lock: one thread at a time uses the edges of a mesh.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct MeshEdge
{
    struct MeshEdge* next; // the hash chain
    MeshVertex* vrt0;
    MeshVertex* vrt1;
    uint16_t state;       // 0x8000: stale during a refresh
    uint16_t marks;       // mark word, as a vertex's; 0x8000 hidden
    MeshPolygon* polygon; // a visible polygon in which the two are neighbours, or null
} MeshEdge;

typedef struct MeshEdgeTable MeshEdgeTable;
typedef struct MeshIC MeshIC;
typedef struct VMap VMap;
typedef struct OrdArray OrdArray;

// Table state bits
enum {
    MESH_EDGES_BUILT = 0x1,
    MESH_EDGES_COMPLETE = 0x2,
};

typedef int (*MeshEdgeVisitFn)(MeshEdge* edge, void* a, void* b);
typedef int (*PolygonEdgeFn)(MeshPolygon* polygon, MeshVertex* a, MeshVertex* b, void* user);

QUILLON_EXTERN_C_BEGIN

// --- The table ---------------------------------------------------------------------

// The mesh's table in lazy mode: existing records are refreshed, none made.
QUILLON_API MeshEdgeTable* MeshEdgesValidate(Mesh* mesh);
// The mesh's table with every edge in it.
QUILLON_API MeshEdgeTable* MeshEdgesAllocate(Mesh* mesh);
// Posts 0x150000 on the table's mesh, then frees every record; the table
// stays built but no longer complete.
QUILLON_API void MeshEdgesFree(MeshEdgeTable* table);
QUILLON_API uint32_t MeshEdgeTableState(const MeshEdgeTable* table);
QUILLON_API int MeshNumEdges(Mesh* mesh, MeshEdgeTable* table);
// Null starts the thread's iteration; null at the end. Hash order.
QUILLON_API MeshEdge* MeshIterateEdges(MeshEdgeTable* table, MeshEdge* previous);
QUILLON_API MeshEdge* MeshGetEdgeByIndex(Mesh* mesh, MeshEdgeTable* table, int index);
// fn (edge, a, b) for every record marked stale; the first non-zero result.
QUILLON_API int MeshEnumDeadEdges(Mesh* mesh, MeshEdgeTable* table, MeshEdgeVisitFn fn, void* a, void* b);

// --- Finding edges (missing records are made) ---------------------------------------

QUILLON_API MeshEdge* MeshGetEdge(Mesh* mesh, MeshEdgeTable* table, MeshVertex* a, MeshVertex* b);
// Null when b is not a neighbour of a.
QUILLON_API MeshEdge* MeshGetPolyEdge(Mesh* mesh, MeshEdgeTable* table, MeshVertex* a, MeshVertex* b);
QUILLON_API MeshEdge** MeshVertexEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshVertex* vertex, int* count);
QUILLON_API MeshEdge** MeshVertVisibleEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshVertex* vertex,
                                               int* count);
// Null and 0 for a polygon of fewer than 2 vertices, and when the list or an
// edge cannot be made with no frame open.
QUILLON_API MeshEdge** MeshPolyEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshPolygon* polygon, int* count);

// --- Polygons of an edge -----------------------------------------------------------------

// The edges of a polygon in its own order: every side of a surface (a
// 2-vertex face has its one edge twice), the segments of a curve without its
// control points, knot to knot of a Bezier chain. fn's first non-zero result.
QUILLON_API int PolygonEnumerateEdges(MeshPolygon* polygon, PolygonEdgeFn fn, void* user);
QUILLON_API MeshPolygon* MeshEdgeCommonPolygon(MeshEdge* edge);
QUILLON_API int MeshEdgePolyCount(MeshEdge* edge);
QUILLON_API MeshPolygon** MeshEdgePolyList(MeshEdge* edge);
QUILLON_API MeshPolygon* MeshEdgePolyByIndex(MeshEdge* edge, int index);
// The positions of the vertex (vrt0 or vrt1) in each polygon of the edge.
QUILLON_API int* MeshEdgeVPIndex(MeshEdge* edge, MeshVertex* vertex);
QUILLON_API int MeshEdgeVisiblePolyCount(MeshEdge* edge);
QUILLON_API MeshPolygon* MeshEdgeVisiblePolyByIndex(MeshEdge* edge, int index);
QUILLON_API int MeshEdgeIsHidden(MeshEdge* edge);
// 1 when the polygon's first edge joining a and b runs from b to a.
QUILLON_API int MeshEdgeIsReverse(MeshVertex* a, MeshVertex* b, MeshPolygon* polygon);
// The edge's place among the polygon's edges; their count when it has none.
QUILLON_API int MeshEdgePolygonIndex(MeshEdge* edge, MeshPolygon* polygon);

// --- Marks ---------------------------------------------------------------------------------

QUILLON_API void MeshMarkEdge(MeshEdge* edge, uint32_t mark);
QUILLON_API void MeshMarkVrtsOfEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark);
QUILLON_API int MeshMarkEdgesOfVrts(Mesh* mesh, uint32_t test, uint32_t mark);
QUILLON_API int MeshMarkEdgesOfPols(Mesh* mesh, uint32_t test, uint32_t mark);
QUILLON_API void MeshMarkPolsOfEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark);

// --- Classification (read only; the edge-polygon cache moves) -------------------------

// 1 when the edge separates polygons of different values of the tag type
// (with a value: only where one side has that value); untagged polygons
// never make a boundary.
QUILLON_API int MeshEdgeIsBoundary(MeshEdge* edge, uint32_t type, const char* value);
// A seam or an open edge of the map (per-polygon values compared).
QUILLON_API int MeshEdgeIsUVBoundary(MeshEdge* edge, VMap* map);
// 1 when the map lays the edge's two polygons on top of each other.
QUILLON_API int MeshEdgeIsUVFold(MeshEdge* edge, VMap* map);
// Fewer than two polygons, polygons facing opposite ways, or the silhouette
// for the view direction. The second argument is not read.
QUILLON_API int MeshEdgeIsContour(MeshEdge* edge, void* unused, const double* view);
// The two polygons flat within the tolerance (distance over box extent);
// a null mesh reads each vertex in its own.
QUILLON_API int MeshEdgeIsCoplanar(MeshEdge* edge, Mesh* mesh, double tolerance);
// Used by one polygon on one side only.
QUILLON_API int MeshEdgeIsBorder(MeshEdge* edge);
// The angle between the two polygons' corner normals, radians.
QUILLON_API double MeshEdgeSharpness(MeshEdge* edge, Mesh* mesh);
// The first visible, usable surface polygon; its place in the list to *index.
QUILLON_API MeshPolygon* MeshEdgeRepresentativePol(MeshEdge* edge, int* index);
// 1 when a Bezier holds the edge: its segment's two control vertices.
QUILLON_API int MeshEdgeControlVertex(MeshEdge* edge, MeshVertex** first, MeshVertex** second);
QUILLON_API MeshPolygon* MeshEdgeSharedPolygon(MeshEdge* a, MeshEdge* b);

// --- Loops, rings and fans (scratch marks: edge 0x80, polygon 0x40 and 0x80) ----------

// The loop through the edge: the start edge, then the edges beyond its vrt1,
// then those beyond its vrt0 (a closed loop ends with the start edge again).
// With no next edge either way, the outline of its largest face. Rolling buffer.
QUILLON_API MeshEdge** MeshLoopEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshEdge* start, int* count);
// The ring through the edge into out (initialised here, freed by the caller):
// crosses visible, even-sided surface polygons (sharing a bit with the mask
// when it is not 0). Answers the count.
QUILLON_API int EdgeRingList(Mesh* mesh, MeshEdge* start, uint32_t mask, OrdArray* out);
// The even-sided polygons along the ring, each once; null and 0 for none.
QUILLON_API MeshPolygon** MeshLoopPolygonList(Mesh* mesh, MeshEdgeTable* table, MeshEdge* start, int* count);
// The vertex continuing the edge v-w straight on through w, or null.
QUILLON_API MeshVertex* MeshICExtendedVertex(MeshIC* ic, MeshVertex* v, MeshVertex* w);
// The vertex's edges in the order they fan round it, into out (initialised
// here); 1 when out holds exactly the vertex's edge count.
QUILLON_API int VertexEdgeFanList(Mesh* mesh, MeshVertex* vertex, OrdArray* out);

QUILLON_EXTERN_C_END
