// pvmathpoly.h -- the geometry of single polygons: triangulation and the
// planar tests it needs.
//
// Triangles are never stored: each is handed to the caller's triangle
// function as three vertices of the polygon's own list, in the polygon's
// winding. Only surface types (POLYTYPE_SURFACE) are triangulated. Where a
// mesh argument may be null, each vertex's own mesh gives its position.
// Nothing here changes a mesh beyond validating its metadata.
#pragma once

#include <stdint.h>

#include <sollum/geomaxis.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct BBox BBox;
typedef struct OBBox OBBox;
typedef struct VMap VMap;
typedef struct PolyVBuf PolyVBuf;

typedef void (*PolyTriangleFn)(void* data, MeshPolygon* polygon, MeshVertex* a, MeshVertex* b, MeshVertex* c);

// Triangulation methods
enum {
    POLY_TRIANGULATE_EARS = 0,
    POLY_TRIANGULATE_STRIP = 1, // falls back to the split method
    POLY_TRIANGULATE_SPLIT = 2,
};

// What the ear tests share about one vertex list.
typedef struct EarTestContext
{
    AxisTest axis;
    Mesh* mesh; // may be null
    MeshVertex** list;
    double tolerance;    // BBoxTolerance of the list's box
    int32_t orientation; // 1 when the list winds counterclockwise (or has no area) in the test plane
    int32_t count;
} EarTestContext;

// What the measures ask of subdivision surfaces: each query answers 0 when
// it has nothing. Until the subdivision library installs its table, the
// queries answer 0 and UVs count as not linear.
typedef struct PolySubdivHooks
{
    int (*linearUV)(Mesh* mesh);
    // The seven UV Bezier control points (u, v pairs) of the polygon's edge.
    int (*uvEdgeBezier)(MeshPolygon* polygon, VMap* map, int edge, float* points);
    // The UV box (u min, v min, u max, v max) of a polygon's nodes.
    int (*uvBox)(MeshPolygon* polygon, VMap* map, float* box);
    // The limit position of a vertex on its polygons of the type code, the
    // limit normal and the limit UV at a polygon's corner.
    int (*limitPosition)(uint32_t code, Mesh* mesh, MeshVertex* vertex, float* out);
    int (*limitNormal)(uint32_t code, Mesh* mesh, MeshPolygon* polygon, int corner, float* out);
    int (*limitUV)(uint32_t code, Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* out);
    // Writes a subdivision polygon's smoothed edge normals into the buffer
    // (an AVBuffer) at the polygon's vertex start.
    void (*smoothEdge)(PolyVBuf* build, MeshPolygon* polygon, void* normals, int start);
    // The limit curve of a subdivision polygon's edge (corner edge to edge +
    // 1): seven points (21 floats), two cubic halves sharing the middle one.
    // May be null.
    int (*edgeBezier)(Mesh* mesh, MeshPolygon* polygon, int edge, float* points);
    // The Bezier curve of a patch polygon's edge: four points (12 floats).
    // May be null.
    int (*patchEdgeBezier)(Mesh* mesh, MeshPolygon* polygon, int edge, float* points);
} PolySubdivHooks;

QUILLON_EXTERN_C_BEGIN

// Installs the table (null restores the one that answers 0); answers the
// table it replaces.
QUILLON_API const PolySubdivHooks* PolySetSubdivHooks(const PolySubdivHooks* hooks);

// --- Triangulation -------------------------------------------------------------------

// A triangle gives (0, 1, 2) under any method; fewer than three vertices or
// a type that is not a surface give nothing; unknown methods give nothing.
QUILLON_API void PolygonTriangulate(MeshPolygon* polygon, PolyTriangleFn fn, void* data, int method);
QUILLON_API void PolygonTriangulateEars(MeshPolygon* polygon, PolyTriangleFn fn, void* data);
// 0 when it declines (a concave polygon, or a sliver in the strip).
QUILLON_API int PolygonTriangulateStrip(MeshPolygon* polygon, PolyTriangleFn fn, void* data);
QUILLON_API void PolygonTriangulateSplit(MeshPolygon* polygon, PolyTriangleFn fn, void* data);

// --- Planar tests -------------------------------------------------------------------------

// 1 when set from the first corner's normal, 0 when from the bounding box.
QUILLON_API int PolygonSetTestAxis(Mesh* mesh, MeshPolygon* polygon, AxisTest* test);
QUILLON_API int PolygonOrientation(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test);
QUILLON_API int TriangleOrient(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c);
// Twice the area over the largest squared side; -1 with a zero-length side.
QUILLON_API double TriangleQuality(Mesh* mesh, MeshVertex* a, MeshVertex* b, MeshVertex* c);
// The best ear corner of the list (0 when none qualifies).
QUILLON_API int VertexGoodPoint(MeshVertex** list, int count, Mesh* mesh);
// Splits a list of 50 vertices or more along an inner diagonal: 1 with the
// two sub-lists' starts and counts, else 0.
QUILLON_API int VertexSplitList(const AxisTest* test, Mesh* mesh, int count, MeshVertex** list, int* startA,
                                int* startB, int* countA, int* countB);
// Contact of segment A with segment B in the test plane: 1 (parameter 0)
// when A0 touches B, 2 (parameter 1) when A1 does, 0 with the parameter
// along A when they cross, 3 for no contact.
QUILLON_API int EdgeIntersectTolByPos(const AxisTest* test, const double* a0, const double* a1,
                                      const double* b0, const double* b1, double tolerance,
                                      double* parameter);
// 1 convex, -1 reflex, 0 when the first corner cannot be told.
QUILLON_API int PolygonFirstConvex(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API int PolygonIsConvex(Mesh* mesh, MeshPolygon* polygon);
// 1 when the polygon runs along a to b and also along b to a.
QUILLON_API int PolygonEdgeIsKeyholeBridge(MeshPolygon* polygon, MeshVertex* a, MeshVertex* b);
QUILLON_API int EarIsEmpty(const EarTestContext* context, MeshVertex* prev, MeshVertex* cur,
                           MeshVertex* next);
// -1 when the list has no other vertex.
QUILLON_API double EarClearance(const EarTestContext* context, MeshVertex* prev, MeshVertex* cur,
                                MeshVertex* next);

// --- Measures ------------------------------------------------------------------------------

// The average of the vertex positions ((0, 0, 0) without vertices).
QUILLON_API void PolygonGetCentroid(MeshPolygon* polygon, double* center, Mesh* mesh);
// 0 when a vertex has no UV (or the type's UV box is not available).
QUILLON_API int PolygonGetUVCentroid(MeshPolygon* polygon, VMap* map, double* center);
QUILLON_API void PolygonGetBound(MeshPolygon* polygon, BBox* box, Mesh* mesh);
QUILLON_API void PolygonGetOrientedBound(Mesh* mesh, MeshPolygon* polygon, OBBox* box);
QUILLON_API double PolygonGetTolerance(MeshPolygon* polygon, Mesh* mesh);
// The first corner's unit normal; 0 when it is degenerate (normal zeroed)
// or the polygon has fewer than three vertices (normal untouched).
QUILLON_API int PolygonGetNormal(MeshPolygon* polygon, double* normal, Mesh* mesh);
// Ritter's bounding sphere; answers the radius.
QUILLON_API double PolygonGetSphere(MeshPolygon* polygon, double* center, Mesh* mesh);
// The first corner's normal scaled by 0.7071 times the sphere's radius.
QUILLON_API int PolygonGetScaledNormal(MeshPolygon* polygon, double* center, double* normal, Mesh* mesh);
QUILLON_API int PolygonAverageNormal(MeshPolygon* polygon, double* normal, Mesh* mesh);
// The largest distance from the first corner's plane over the largest box
// extent: 0 flat, -1 for a degenerate first corner.
QUILLON_API double VertexArrayFlatness(Mesh* mesh, MeshVertex** list, int count);
QUILLON_API double PolygonFlatness(Mesh* mesh, MeshPolygon* polygon);
// 1 for a face whose flatness passes the limit or is negative.
QUILLON_API int PolygonBadFlatness(Mesh* mesh, MeshPolygon* polygon, double limit);
QUILLON_API double PolygonArea(Mesh* mesh, MeshPolygon* polygon, BBox* box);
QUILLON_API double PolygonAreaUV(VMap* map, MeshPolygon* polygon, BBox* box);
// A point well inside: the centre of the best ear triangle.
QUILLON_API double* PolygonRepresentativePoint(Mesh* mesh, MeshPolygon* polygon, double* point);
// The vertex weights that mix to the position: 1 for a hit on a vertex, an
// edge or the nearest corner's triangle, 0 for inverse-square weights.
QUILLON_API int PolygonPositionWeights(Mesh* mesh, MeshPolygon* polygon, const double* position,
                                       double* weights);

QUILLON_EXTERN_C_END

QUILLON_EXTERN_C_BEGIN

// --- Inside tests ---------------------------------------------------------------------------
//
// Model-space tests look along the test axis; UV tests use the polygon's
// values in a two-component map, along the outline its type draws when its
// UVs are curved (a surface type other than the face while subdivision UVs
// are not linear). A polygon without vertices, or with a vertex missing
// from the map, is outside (0) and far away (1e10).

// 1 inside, 0 outside (a point on the outline falls on either side).
QUILLON_API int PolygonTestPos(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test,
                               const double* position);
QUILLON_API int PolygonTestPosF(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test,
                                const float* position);
// 1 inside, 0 within the tolerance of the outline, -1 outside; the test's
// plane components without its rotation.
QUILLON_API int PolygonTestPosTol(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test,
                                  const double* position, double tolerance);
QUILLON_API int PolygonTestPosTolF(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test,
                                   const float* position, double tolerance);
QUILLON_API int PolygonTestUVPos(VMap* map, MeshPolygon* polygon, const double* uv);
QUILLON_API int PolygonTestUVPosF(VMap* map, MeshPolygon* polygon, const float* uv);
// The distance to edge k (vertex k to k + 1) in UV space; 1e10 beyond its ends.
QUILLON_API double PolyEdgeTestUVPos(VMap* map, MeshPolygon* polygon, int edge, const double* uv);
QUILLON_API double PolyEdgeTestUVPosF(VMap* map, MeshPolygon* polygon, int edge, const float* uv);
// The distance to vertex k in UV space.
QUILLON_API double PolyVerxTestUVPos(VMap* map, MeshPolygon* polygon, int vertex, const double* uv);
QUILLON_API double PolyVerxTestUVPosF(VMap* map, MeshPolygon* polygon, int vertex, const float* uv);

QUILLON_EXTERN_C_END

typedef struct MeshEdge MeshEdge;
typedef int (*PolyVertexFn)(MeshPolygon* polygon, MeshVertex* vertex, void* data);

QUILLON_EXTERN_C_BEGIN

// --- Comparisons, neighbours and marks ----------------------------------------------------

// 1 the same polygon in the same direction, -1 reversed, 0 different (with
// tags: also the same material and part).
QUILLON_API int PolygonsEquivalent(MeshPolygon* a, MeshPolygon* b, int compareTags);
// 1 when another polygon of the mesh is the same polygon, either way round.
QUILLON_API int PolygonCoLocated(Mesh* mesh, MeshPolygon* polygon);
// 1 when every neighbour's normal is within about 11.5 degrees (cosine 0.98).
QUILLON_API int PolygonCoPlanar(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API int PolygonIsAngle(Mesh* mesh, MeshPolygon* polygon);
// Applies the mark word to every neighbour (met once per shared vertex)
// whose marks pass the test word.
QUILLON_API void PolygonMarkNeighbors(MeshPolygon* polygon, uint32_t mark, uint32_t test);
// The first edge of a that b also has, or null.
QUILLON_API MeshEdge* PolygonCommonEdge(MeshPolygon* a, MeshPolygon* b);
// Marks the inner vertices of straight runs; answers how many.
QUILLON_API int PolygonMarkColinearVrts(Mesh* mesh, MeshPolygon* polygon, uint16_t bits, double tolerance);
// Polygons of one or two vertices only as faces in delete mode 1.
QUILLON_API int PolygonCreatable(int count, uint32_t typeCode);
// Every vertex of a surface, every vertex of a curve, the knots but the last
// of a Bezier chain; fn's first non-zero result.
QUILLON_API int PolygonEnumerateVrts(MeshPolygon* polygon, PolyVertexFn fn, void* data);

// --- Vertex lists and vertices --------------------------------------------------------

QUILLON_API double VertexDistance(MeshVertex* a, MeshVertex* b);
// The squared distance in the test's plane.
QUILLON_API double VertexDistance2D(const AxisTest* test, MeshVertex* a, MeshVertex* b);
QUILLON_API void VertexTestAxisPos(const AxisTest* test, Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API void VertexTestAxisPosF(const AxisTest* test, Mesh* mesh, MeshVertex* vertex, float* out);
// 1 when the loop winds counterclockwise (or has no area) in the test's plane.
QUILLON_API int VertexListOrientation(const AxisTest* test, Mesh* mesh, int count, MeshVertex** list);
// The list rotated to start at its most pronounced corner of the winding
// (1 counterclockwise), into output (not the list).
QUILLON_API void VertexCorrectList(MeshVertex** list, int count, Mesh* mesh, const AxisTest* test,
                                   int winding, MeshVertex** output);
// Rotates the list until its first corner has a normal: the rotations, or -1.
QUILLON_API int VertexAdjustOrder(void* unused, MeshVertex** list, int count);
// The centre of the list's best ear triangle.
QUILLON_API void VertexRepresentativePoint(MeshVertex** list, int count, Mesh* mesh, double* out);
// 1 or 0 as a border polygon beside the list runs the same or the other
// way; fallback when none decides.
QUILLON_API int VertexPolygonOrient(void* unused, MeshVertex** list, int count, PolyType* type, int fallback);
// 1 when the vertex has two neighbours and lies inside a straight run of its
// first polygon.
QUILLON_API int VertexIsColinear(Mesh* mesh, MeshVertex* vertex, double tolerance);
QUILLON_API void VertexMarkNeighbors(MeshVertex* vertex, uint32_t markWord, uint32_t mode);

QUILLON_EXTERN_C_END
