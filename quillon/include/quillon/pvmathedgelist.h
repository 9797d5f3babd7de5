// pvmathedgelist.h -- edge lists: loose sets of edges (a polygon's outline,
// the edges of several polygons) kept as small nodes, each naming two
// vertices, the polygon it came from and the direction it is used in, with
// the operations that fill, clean and search them.
//
// An EdgeList is a list (sollum/list.h) of EdgeListNode records; new nodes
// are linked at the head. Nodes are zero-filled heap blocks owned by their
// list; the cleaning functions free the nodes they drop.
//
// An EdgeHash keeps the same nodes in a hash table (sollum/hash.h) chained
// through their first word, keyed on the ordered vertex pair (both full
// addresses mixed), for lookups by pair without a scan.
#pragma once

#include <stdint.h>

#include <sollum/hash.h>
#include <sollum/list.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

// Direction bits of a node.
enum {
    EDGE_DIR_FORWARD = 1,  // used from vrt0 to vrt1
    EDGE_DIR_BACKWARD = 2, // used from vrt1 to vrt0
    EDGE_DIR_INNER = 3,    // used both ways: an inner edge
};

typedef struct EdgeListNode
{
    struct EdgeListNode* next; // list links: the node's ListNode
    struct EdgeListNode* prev;
    MeshPolygon* polygon; // the polygon (or curve) the edge came from, or null
    MeshVertex* vrt0;
    MeshVertex* vrt1;
    int32_t dir;  // EDGE_DIR_* bits, 0 for none
    int32_t work; // bit 0: placed while a contour is ordered (edit engine: bit 0 a split mark, bit 1 split off another edge)
    // Kept for the edit engine's walks and cuts (zero from EdgeCreate): a
    // value carried along, and the ends of the whole edge (or loop segment)
    // this one was cut from.
    void* user;
    MeshVertex* full0;
    MeshVertex* full1;
} EdgeListNode;

typedef ListHeader EdgeList;
typedef HashTable EdgeHash;

typedef struct MeshEdge MeshEdge;
typedef struct MeshEdgeTable MeshEdgeTable;

// Makes the vertex of one sample of a curve: (mesh, curve, position,
// parameter along the curve, data).
typedef MeshVertex* (*EdgeVertexFn)(Mesh* mesh, MeshPolygon* curve, const double* position, double parameter,
                                    void* data);
// A test of one mesh edge: (edge, data1, data2), non-zero to pass.
typedef int (*MeshEdgeTestFn)(MeshEdge* edge, void* data1, void* data2);

QUILLON_EXTERN_C_BEGIN

QUILLON_API void EdgeInitList(EdgeList* list);
// Frees every node; answers null.
QUILLON_API EdgeListNode* EdgeFreeList(EdgeList* list);
// Adds a node at the head; null (the list unchanged) when it cannot be
// allocated with no frame open.
QUILLON_API EdgeListNode* EdgeCreate(EdgeList* list, MeshPolygon* polygon, MeshVertex* vrt0, MeshVertex* vrt1,
                                     int dir);
// The first node from the head on a and b in either order.
QUILLON_API EdgeListNode* EdgeFindAny(EdgeList* list, MeshVertex* a, MeshVertex* b);
// The polygon's edges (v[i - 1], v[i]) for i = 0 .. n - 1, forward; the
// closing edge ends up last. Nothing for fewer than 2 vertices.
QUILLON_API void EdgeAddFromPoly(EdgeList* list, MeshPolygon* polygon);
// Merges pairs of nodes that use one edge in opposite directions into one
// inner node: of polygons of the same type (of the same polygon when
// strict; nodes without polygon only when not strict), never the two edges
// of one 2-vertex face.
QUILLON_API void EdgeConsolidate(EdgeList* list, int strict);
// Drops inner nodes on a vertex pair that another node also uses, keeping a
// directed node, or one of several inner ones.
QUILLON_API void EdgeRemoveExtra(EdgeList* list);
// Drops nodes from a vertex to itself (except those of 1-vertex polygons).
QUILLON_API void EdgeRemoveNull(EdgeList* list);
// Drops the inner nodes.
QUILLON_API void EdgeReduceToContour(EdgeList* list);
// The outline of the polygon: an edge it runs over twice is dropped.
QUILLON_API void EdgeContourFromPoly(EdgeList* list, MeshPolygon* polygon);
// A polyline sampled from a curve or bezier polygon (others add nothing):
// one new vertex per sample, one forward node per pair of samples; the
// curve's own vertices are untouched.
QUILLON_API void EdgeAddFromCurve(EdgeList* list, MeshPolygon* curve, Mesh* mesh);
// The same with each vertex made by fn.
QUILLON_API void EdgeAddFromCurveVerx(EdgeList* list, MeshPolygon* curve, Mesh* mesh, EdgeVertexFn fn,
                                      void* data);
// The border of the polygons carrying the group mark (which the caller set),
// in the direction of those polygons, as ordered chains. Leaves the group
// mark on the border's edges and vertices and clears it on all others.
// types: null or a zero-terminated list of type codes.
QUILLON_API void EdgeContourFromPolyGroup(EdgeList* list, Mesh* mesh, uint32_t groupMark,
                                          const uint32_t* types);
// The mesh edges that pass the test word, each oriented by its common
// polygon, as ordered chains.
QUILLON_API void EdgeContourFromEdges(EdgeList* list, Mesh* mesh, uint32_t test);
// The next node after `after` (from the head when null) that leaves the
// vertex (reverse 0) or enters it.
QUILLON_API EdgeListNode* EdgeFindVertexEdge(EdgeList* list, MeshVertex* vertex, int reverse,
                                             EdgeListNode* after);
// The first node used in exactly one direction.
QUILLON_API EdgeListNode* EdgeSingleDir(EdgeList* list);

// --- Edge hashes -----------------------------------------------------------------------

QUILLON_API EdgeHash* EdgeHashCreate(void);
// Frees every node and the hash.
QUILLON_API void EdgeHashDestroy(EdgeHash* hash);
QUILLON_API EdgeListNode* EdgeHashCreateEdge(EdgeHash* hash, MeshPolygon* polygon, MeshVertex* vrt0,
                                             MeshVertex* vrt1, int dir);
// The node on a and b, stored as (a, b) or as (b, a).
QUILLON_API EdgeListNode* EdgeHashFindAny(EdgeHash* hash, MeshVertex* a, MeshVertex* b);
// Looks where a node stored as (a, b) (flags bit 1) or as (b, a) (bit 2)
// would be; null for flags without either bit.
QUILLON_API EdgeListNode* EdgeHashFindDir(EdgeHash* hash, MeshVertex* a, MeshVertex* b, int flags);

// --- Marks on the mesh's edge table --------------------------------------------------

// Applies the mark word to every edge that passes the test word (and fn,
// when given). Answers null.
QUILLON_API void* MeshMarkEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark, MeshEdgeTestFn fn,
                                void* data1, void* data2);
// Marks the border edges of the polygons that pass the test word (and the
// edges' vertices): edges whose other polygons do not all pass, or are not
// in the type list (not closed types when there is no list).
QUILLON_API int MeshMarkContourOfPols(Mesh* mesh, uint32_t test, uint32_t mark, const uint32_t* types);
// fn (edge, data1, data2) for every edge that passes the test word; the
// first non-zero result, else 0.
QUILLON_API int MeshEnumerateEdges(Mesh* mesh, MeshEdgeTable* table, uint32_t test, MeshEdgeTestFn fn,
                                   void* data1, void* data2);

QUILLON_EXTERN_C_END
