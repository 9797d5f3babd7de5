// pvmathgeom.h -- geometry a mesh keeps as metadata: the vertex-polygon
// interconnect, the cached point positions, the polygon and vertex normals
// and the UV derivatives, and the smooth normal of a polygon at a vertex
// built on them.
//
// Each is the data of a metadata kind (pvmath.h): "interconnect" (refreshed
// when points or polygons are added or removed), "pntPos", "geoNormal" and
// "pntNormal" (also when positions change; during incremental updates only
// the changed elements are refreshed), "dpdu" (also when vertex maps or UVs
// change). The validate functions answer the kind's data for the mesh,
// valid until the mesh changes again; callers free nothing.
//
// Lists answered by the interconnect belong to it and stay valid until it is
// validated again after points or polygons changed. Queries of one mesh
// belong to one thread at a time (lists lose their duplicates lazily).
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct MeshIC MeshIC;
typedef struct MeshPPCache MeshPPCache;
typedef struct MeshGNCache MeshGNCache;
typedef struct MeshVNCache MeshVNCache;
typedef struct MeshUVDerivData MeshUVDerivData;
typedef struct VMap VMap;

// Called with each polygon across a side; a non-zero result stops the walk.
typedef int (*MeshICPolygonFn)(MeshPolygon* other, void* data, int unused);

QUILLON_EXTERN_C_BEGIN

// --- The interconnect -----------------------------------------------------------------

QUILLON_API MeshIC* MeshICValidate(Mesh* mesh);
// The polygons that use the vertex, each once.
QUILLON_API MeshPolygon** MeshICPolygonList(MeshIC* ic, MeshVertex* vertex, int* count);
// The vertices joined to the vertex by a polygon side or a curve segment,
// each once (a Bezier chain joins only its points on the curve).
QUILLON_API MeshVertex** MeshICVertexList(MeshIC* ic, MeshVertex* vertex, int* count);
// The one other polygon across the side from corner to corner + 1 (corners
// taken modulo the vertex count), null when there is none or more than one;
// the number of such polygons goes to *count when count is not null.
QUILLON_API MeshPolygon* MeshICNeighborPol(MeshIC* ic, MeshPolygon* polygon, int corner, int* count);
// Calls fn for each other polygon across the side from corner to corner + 1
// whose marks pass the mark mode; answers the first non-zero result, else 0.
QUILLON_API int MeshICEnumerateEdgePols(MeshIC* ic, MeshPolygon* polygon, int corner, uint32_t markMode,
                                        MeshICPolygonFn fn, void* data);
// The unit normal of the polygon's corner at the vertex, (next - p) x
// (previous - p), turned to the side of the first corner's normal; 0 for a
// polygon of two vertices or fewer, a vertex it does not use, or a zero
// normal (out then (0, 0, 0)). A null mesh means the polygon's own.
QUILLON_API int PolygonVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double* out);
// The normal of the polygon at the vertex blended with the normals of the
// vertex's other polygons that share a smoothing group with it and lie
// within the angle whose cosine is cosLimit: amount 0 gives the polygon's
// own normal, 1 the normalised average. 0 when the sum is the zero vector.
QUILLON_API int MeshICGetSmoothNormal(MeshIC* ic, Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex,
                                      double cosLimit, double amount, double* out);
// The same from corner normals (PolygonVertexNormal) instead of polygon normals.
QUILLON_API int MeshICGetSmoothNormalAverage(MeshIC* ic, Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex,
                                             double cosLimit, double amount, double* out);

// --- Vertex normals, corner positions and counts --------------------------------------
//
// Polygons with mark 0x800 (drawn from the display's curve set) are not
// asked for corner positions or normals. The corner queries of the patch
// and subdivision types answer 1 with their limit values; the fallbacks
// answer 0.

// The normalised sum of the vertex's polygon normals; 0 (out zero) when it
// cannot be normalised or the vertex has no polygon.
QUILLON_API int VertexGeoNormal(MeshVertex* vertex, double* out);
// The normalised sum of the vertex's corner normals; 0 without polygons.
QUILLON_API int VertexVirtualNormal(Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API int VertexCornerNormal(Mesh* mesh, MeshVertex* vertex, float* out);
// The limit position, else the cached position (0).
QUILLON_API int VertexCornerPosition(Mesh* mesh, MeshVertex* vertex, float* out);
// The position for UV projection: the limit position unless UVs are
// linear, else the base position (0).
QUILLON_API int VertexPositionToProject(Mesh* mesh, MeshVertex* vertex, float* out);
// (u, v, 0) of the vertex at the polygon's corner (null: its first polygon).
QUILLON_API int VertexUVPosition(Mesh* mesh, VMap* map, MeshVertex* vertex, MeshPolygon* polygon,
                                 double* out);
QUILLON_API int MeshMaxValence(Mesh* mesh, uint32_t mode);
QUILLON_API int MeshMaxVertPolygons(Mesh* mesh, uint32_t mode);
QUILLON_API int MeshMaxPolygonSize(Mesh* mesh, uint32_t mode);
QUILLON_API int MeshNumMarkVrts(Mesh* mesh, uint32_t mode);
// types: null, or a zero-terminated list of type codes.
QUILLON_API int MeshNumMarkPols(Mesh* mesh, const uint32_t* types, uint32_t mode);

// --- Point positions and polygon normals ----------------------------------------------

QUILLON_API MeshPPCache* MeshPPValidate(Mesh* mesh);
// The cached position, null for a vertex without one.
QUILLON_API const float* MeshPPosition(MeshPPCache* cache, MeshVertex* vertex);
// Copies the cached position ((0, 0, 0) for a vertex without one).
QUILLON_API void MeshPPositionF(MeshPPCache* cache, MeshVertex* vertex, float* out);
// The cached position; a vertex without one gets its current position.
QUILLON_API float* MeshPPositionV(MeshPPCache* cache, Mesh* mesh, MeshVertex* vertex);

QUILLON_API MeshGNCache* MeshGNValidate(Mesh* mesh);
// The unit normal (b - a) x (c - a) of the first, second and last vertex;
// (0, 0, 0) for fewer than three vertices or a degenerate polygon. Null for a
// polygon without one.
QUILLON_API const float* MeshPolyGeoNormal(MeshGNCache* cache, MeshPolygon* polygon);

// Vertex normals are made on request after each validation: the normalised
// sum of the normals of the vertex's polygons; (0, 0, 0) while that sum is
// zero (then summed again on every request).
QUILLON_API MeshVNCache* MeshVNValidate(Mesh* mesh);
QUILLON_API const float* MeshVertexGeoNormal(MeshVNCache* cache, MeshVertex* vertex);

// --- UV derivatives -----------------------------------------------------------------------

QUILLON_API MeshUVDerivData* MeshUVDerivValidate(Mesh* mesh);
// dP/du and dP/dv of the polygon's corner at the vertex for the UV map;
// zero vectors when there are none.
QUILLON_API void MeshUVDerivGet(MeshUVDerivData* data, MeshVertex* vertex, MeshPolygon* polygon, VMap* map,
                                float* dPdu, float* dPdv);
// The count of clients that want UV derivatives in display buffers; the
// remove stops at 0.
QUILLON_API void MeshUVDerivativeClientAdd(void);
QUILLON_API void MeshUVDerivativeClientRemove(void);
QUILLON_API int MeshUVDerivativeClientCount(void);

// The first corner of the polygon at the vertex, or -1.
QUILLON_API int PolygonVertexIndex(MeshPolygon* polygon, MeshVertex* vertex);

QUILLON_EXTERN_C_END
