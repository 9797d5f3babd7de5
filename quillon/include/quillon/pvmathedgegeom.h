// pvmathedgegeom.h -- the geometry of single edges and triangles: direction
// and normal of an edge, crossings and split points in the plane of an axis
// test, points inside an edge list's contour, per-edge map values, points
// along an edge's true (curved) shape; triangle measures; and distances from
// a point to vertices, polygons and edges, in model space and in UV maps.
//
// Crossing and inside tests take every position into the axis test's frame
// and work in its two plane coordinates (u = first, w = second). Vertex
// positions come from each vertex's own mesh unless a mesh is passed.
//
// EdgeEval0 and EdgeDistanceToPoint follow the edge's shape: a subdivision
// or patch edge's Bezier curve (from the subdivision hooks of pvmathpoly.h;
// straight while none are installed), a curve polygon's spline segment, or
// the straight segment. They may run off the main thread (they then read the
// mesh's positions rather than the point cache) but still make edge records:
// one thread at a time uses a mesh's edge table.
#pragma once

#include <stdint.h>

#include <sollum/geomaxis.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathedgelist.h>

typedef struct VMap VMap;
typedef struct MeshDisco MeshDisco;

// Answers of the tolerant crossing and split tests
enum {
    EDGE_HIT_CROSS = 0, // crossing or split inside the edge (parameter given)
    EDGE_HIT_START = 1, // at the first end (parameter 0)
    EDGE_HIT_END = 2,   // at the second end (parameter 1)
    EDGE_HIT_NONE = 3,
};

QUILLON_EXTERN_C_BEGIN

// --- Edges ---------------------------------------------------------------------------

// out = position of b - position of a (single precision, stored as doubles).
QUILLON_API double* EdgeVector(double* out, MeshVertex* a, MeshVertex* b);
// The normalised sum of the average normals of the edge's polygons;
// non-zero when it could be normalised (else out is zero).
QUILLON_API int EdgeAverageNormal(MeshEdge* edge, double* out, Mesh* mesh);
// The parameter along a0-a1 at which it crosses b0-b1 (b1 itself
// excluded), or -1.
QUILLON_API double EdgeIntersect(const AxisTest* test, MeshVertex* a0, MeshVertex* a1, MeshVertex* b0,
                                 MeshVertex* b1);
// EDGE_HIT_*: p0 or p1 within the tolerance of q0-q1 first, then a crossing.
QUILLON_API int EdgeIntersectTol(const AxisTest* test, MeshVertex* p0, MeshVertex* p1, MeshVertex* q0,
                                 MeshVertex* q1, double tolerance, double* out);
// 1 when a-b meets a node of the list (nodes with dir 0 and nodes sharing a
// vertex with a-b are skipped).
QUILLON_API int EdgeCrossingTest(EdgeList* list, const AxisTest* test, double tolerance, MeshVertex* a,
                                 MeshVertex* b);
// EDGE_HIT_*: p at a0 or a1 (the tolerance against the squared distance),
// or splitting a0-a1 (the tolerance against each coordinate's deviation).
QUILLON_API int EdgeSplitTol(const AxisTest* test, MeshVertex* a0, MeshVertex* a1, MeshVertex* p,
                             double tolerance, double* out);
// 1 when the position lies inside the contour of the list's nodes (even-odd
// rule, whatever the nodes' order or direction).
QUILLON_API int EdgeInsideTestPos(EdgeList* list, const AxisTest* test, const double* position);
// Copies the subdivision weights of the source edge (both orders) to the
// destination edge: 1 when something was copied.
QUILLON_API int EdgeCopyWeight(Mesh* destination, Mesh* source, MeshVertex* da, MeshVertex* db,
                               MeshVertex* sa, MeshVertex* sb);
// Copies the values of every per-edge map of the source; answers 0.
QUILLON_API int EdgeCopyVMap(Mesh* destination, Mesh* source, MeshVertex* da, MeshVertex* db, MeshVertex* sa,
                             MeshVertex* sb);
// The point at t along the edge from a to b, following its shape; straight
// for two vertices that are not neighbours. Answers out.
QUILLON_API double* EdgeEval0(Mesh* mesh, MeshVertex* a, MeshVertex* b, double t, double* out);
// The UV position (u, v, 0) at t along the edge in the map, for the polygon
// (null: the edge's common polygon): 1, or 0 when a value is missing.
QUILLON_API int EdgeUVEval0(Mesh* mesh, VMap* map, MeshEdge* edge, MeshPolygon* polygon, double t,
                            double* out);

// --- Triangles -------------------------------------------------------------------------

// The unit normal of (b - a) x (c - a): 1, or 0 with a zero normal.
QUILLON_API int TriangleNormal(double* normal, MeshVertex* a, MeshVertex* b, MeshVertex* c);
// Twice the signed area in the test's plane (positive counterclockwise).
QUILLON_API double TriangleDeterm(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c);
// Twice the area over the sum of the squared sides, in the test's plane:
// sqrt(3)/6 at best, 0 when the sides are all zero.
QUILLON_API double TriangleGoodness(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c);
// The turning angle at b from the direction a-b to b-c, in (-pi, pi]:
// positive for a left turn.
QUILLON_API double TriangleCornerAngle(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c);

// --- Distances to a point ------------------------------------------------------------

QUILLON_API double VertexDistanceToPoint(Mesh* mesh, MeshVertex* vertex, const double* point);
// The height above the polygon where the point projects inside it, else
// the distance to its nearest edge (following the edges' shapes).
QUILLON_API double PolygonDistanceToPoint(Mesh* mesh, MeshPolygon* polygon, const double* point);
// The distance to the edge's shape, -1 when a and b share no edge; the
// nearest point's parameter (clamped to [0, 1]) to *parameter.
QUILLON_API double EdgeDistanceToPoint(Mesh* mesh, MeshVertex* a, MeshVertex* b, const double* point,
                                       double* parameter);
// The same in the map's UV space, for the polygon (null: the edge's common
// polygon); -1 when a value is missing.
QUILLON_API double EdgeUVDistanceToPoint(VMap* map, MeshVertex* a, MeshVertex* b, MeshPolygon* polygon,
                                         const float* uv, double* parameter);
// The UV distance to the value of the record's vertex for its polygon; -1
// when it has none.
QUILLON_API double DiscoUVDistanceToPoint(VMap* map, MeshDisco* disco, const float* uv);

QUILLON_EXTERN_C_END
