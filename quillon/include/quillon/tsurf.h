// tsurf.h -- triangle surfaces and triangle groups: the engine's plain
// triangle meshes (a vertex count, a triangle list and named per-vertex
// vectors, positions first, with string tags naming material and part),
// the groups that hold them, and the "triSurf" item type whose "surf"
// channel (23) holds a group. The CAD scene loader writes every tessellated
// part into the surfaces of a "triSurf" item.
//
// A surface (TriSurf) belongs to its group; a "trisurf" object (the
// IZtTriangleSurface and IZtStringTag interfaces of <zttrisurf.h>) does not
// own it and is valid only while the group keeps the surface. Derived data
// (edge list, bounds, hit-test tree, UV gradients, converted buffers) is
// built on first request on the calling thread and dropped by the change
// that makes it stale. No locks: a surface is filled and first read on one
// thread.
//
// The exported functions take the caller's word for their indices (vector
// indices below TriSurfNumVectors, surfaces below TriGroupCount); the
// plug-in interfaces check theirs. Every reader skips a triangle whose index
// lies outside the vertex count. Failures raise into the caller's frame.
//
//   if (!TriSurfStartup()) ...;
//   TriGroup* group = TriGroupCreate();
//   TriSurf* surface = TriGroupAddSurf(group);
//   IZtTriangleSurface* ifc = (IZtTriangleSurface*)TriSurfToExport(surface);
//   ifc->table->SetSize(ifc, 3, 1);
//   ...
//   XObjectRelease(ifc);
//   TriGroupDestroy(group);
//   TriSurfShutdown();
#pragma once

#include <stdint.h>

#include <sollum/boxtree.h>
#include <sollum/geombox.h>
#include <sollum/zone.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>

typedef struct TriSurf TriSurf;
typedef struct TriGroup TriGroup;
typedef struct TriGen TriGen;
typedef struct Mesh Mesh;
typedef struct MeshBin MeshBin;

// The "surf" channel of a "triSurf" item.
#define TRISURF_CHAN_SURF 23

// Buffer kinds of TriSurfCastAVBType: 0 system memory, 1 the drawing layer's.
enum {
    TRISURF_AVB_SYSTEM = 0,
    TRISURF_AVB_DISPLAY = 1,
};

// The group filter of TriGroupHitTestByRayF: 0 skips the surface.
typedef int (*TriGroupFilterFn)(void* data, TriSurf* surface);
// The box test of TriGroupEnumerate (minimum and maximum, 3 floats each):
// non-zero lets the box's triangles through.
typedef int (*TriGroupBoxTestFn)(void* data, const float* min, const float* max);
// Called for every triangle reached; a non-zero answer ends the enumeration.
typedef int (*TriGroupTriangleFn)(void* data, TriSurf* surface, int32_t triangle, const float* p0,
                                  const float* p1, const float* p2);

// What a "triSurf" item made from another item asks of the mesh item module,
// which installs it (TriSurfSetMeshItemFuncs) while it runs.
typedef struct TriSurfMeshItemFuncs
{
    // Gives the template's instances to the new item's root while one item
    // takes the place of another.
    void (*newborn)(CineItem* item, CineItem* templateItem);
    // The source of a "meshInst" item; null for any other item.
    CineItem* (*instanceSource)(CineItem* item);
    // The stored mesh of a "mesh" item in the action; null for any other item.
    Mesh* (*mesh)(CineItem* item, CineAction* action);
} TriSurfMeshItemFuncs;

QUILLON_EXTERN_C_BEGIN

// --- Module ----------------------------------------------------------------------

// Counted. The first start starts the value types, the object model, the
// render snapshot (with the mesh bins) and the locator module, defines the "trisurf", "trigroup" and item surface object
// types, the "tgroup" value type and the "triSurf" item type, and sets the
// GUID names "surface", "surfaceItem" and "surfaceBin" where missing. 1, or
// 0 when the first start failed (everything it did undone).
QUILLON_API int TriSurfStartup(void);
QUILLON_API void TriSurfShutdown(void);

// --- Surfaces --------------------------------------------------------------------

// A new surface: 0 vertices, 0 triangles, vector 0 "opos" ('OPOS', 3
// floats), no tags. The creator destroys it (a group's surfaces go with the
// group).
QUILLON_API TriSurf* TriSurfCreate(void);
QUILLON_API void TriSurfDestroy(TriSurf* surface);
// The surface's "trisurf" object (its IZtTriangleSurface) with one added
// reference.
QUILLON_API void* TriSurfToExport(TriSurf* surface);
QUILLON_API int32_t TriSurfNumVrts(TriSurf* surface);
QUILLON_API int32_t TriSurfNumTris(TriSurf* surface);
// Three 32-bit vertex indices per triangle, in winding order.
QUILLON_API AVBuffer* TriSurfTriList(TriSurf* surface);
// The edges (a, b), (b, c), (c, a) of every triangle in order (3T elements
// of 2 integers; shared edges not merged), built on the first call.
QUILLON_API AVBuffer* TriSurfEdgeList(TriSurf* surface);
// The tag's text, null when the surface has none of that type.
QUILLON_API const char* TriSurfGetTag(TriSurf* surface, uint32_t type);
// Sets or replaces the tag; tags keep the order of their first setting.
QUILLON_API void TriSurfSetTag(TriSurf* surface, uint32_t type, const char* value);
QUILLON_API int32_t TriSurfNumVectors(TriSurf* surface);
QUILLON_API uint32_t TriSurfVecType(TriSurf* surface, int32_t index);
QUILLON_API const char* TriSurfVecName(TriSurf* surface, int32_t index);
// One element per vertex of the vector's dimension in floats.
QUILLON_API AVBuffer* TriSurfVector(TriSurf* surface, int32_t index);
// A 'TXUV' vector's per-vertex surface derivatives (dP/du then dP/dv, 6
// floats), the mean over the triangles using the vertex (zero for a vertex
// no triangle uses); built on the first call and kept until the vector's
// data goes. Null for any other type.
QUILLON_API AVBuffer* TriSurfVecGradient(TriSurf* surface, int32_t index);
// The buffer itself for kind 0; for another kind one converted copy, kept
// until the source buffer is discarded (the surface owns it). Null when the
// kind has no definition.
QUILLON_API AVBuffer* TriSurfCastAVBType(TriSurf* surface, AVBuffer* buffer, int kind);
// The bounds of the positions (min and max), computed when stale; a
// surface without vertices keeps its stored box (zeros for a new one).
QUILLON_API const BBox* TriSurfBound(TriSurf* surface);
// The nearest hit (smallest |t|) of the ray with the triangles: cull hits
// front faces only, forward refuses hits behind the origin. 1 with the
// triangle, distance (in units of the direction's length), barycentric u
// and v and the unit normal of the winding; 0 for a miss or a surface
// without triangles. Every out pointer may be null.
QUILLON_API int TriSurfHitTestByRay(TriSurf* surface, int cull, int forward, const double* origin,
                                    const double* direction, int32_t* triangle, double* distance, double* u,
                                    double* v, double* normal);

// The item's mesh bin for the surface's tag set, made when missing.
QUILLON_API MeshBin* TriSurfMeshBin(TriSurf* surface, CineItem* item);

// --- Groups ----------------------------------------------------------------------

// A new empty group without an object; its creator destroys it.
QUILLON_API TriGroup* TriGroupCreate(void);
// Destroys every surface, the box buffer and the group.
QUILLON_API void TriGroupDestroy(TriGroup* group);
// The group's owning "trigroup" object (IZtTriangleGroup) with an added
// reference, or for a group without one a new object that does not own it.
QUILLON_API void* TriGroupToExport(TriGroup* group);
QUILLON_API TriSurf* TriGroupAddSurf(TriGroup* group);
QUILLON_API int32_t TriGroupCount(TriGroup* group);
QUILLON_API TriSurf* TriGroupByIndex(TriGroup* group, int32_t index);
// Copies the bounds of every surface with vertices into box and answers the
// bounded vertex count (0, with a zero box, when no surface has vertices).
// Recomputed whenever a surface was added, resized or had positions written
// since the last call.
QUILLON_API int32_t TriGroupBound(TriGroup* group, BBox* box);
// The buffer of the eight corners of the group's box (kept by the group,
// remade when the bounds change) and, through edges (may be null), the
// shared buffer of the twelve box edges.
QUILLON_API AVBuffer* TriGroupBoxAVB(TriGroup* group, AVBuffer** edges);
// The item type code of "triSurf".
QUILLON_API int32_t TriGroupItemType(void);
// The group held by the item's "surf" channel in the action, or in the
// evaluation.
QUILLON_API TriGroup* TriGroupFromItem(CineItem* item, CineAction* action);
QUILLON_API TriGroup* TriGroupFromEval(CineItem* item, CineEval* evaluation);
// The nearest hit over every surface (an earlier surface wins a tie), as
// TriSurfHitTestByRay, with the surface hit.
QUILLON_API int TriGroupHitTestByRay(TriGroup* group, int cull, int forward, const double* origin,
                                     const double* direction, TriSurf** surface, int32_t* triangle,
                                     double* distance, double* u, double* v, double* normal);
// The same over the surfaces the filter accepts.
QUILLON_API int TriGroupHitTestByRayF(TriGroup* group, int cull, int forward, const double* origin,
                                      const double* direction, TriSurf** surface, int32_t* triangle,
                                      double* distance, double* u, double* v, double* normal,
                                      TriGroupFilterFn filter, void* data);
// Walks every surface's hit-test tree (boxes pass when test is null or
// answers non-zero) and calls fn for each triangle reached. 0, or the first
// non-zero answer of fn. A surface without triangles fails with ZTe_FAILED.
QUILLON_API int TriGroupEnumerate(TriGroup* group, TriGroupBoxTestFn test, TriGroupTriangleFn fn, void* data);

// --- Building surfaces ------------------------------------------------------------
//
// A builder collects vertices with their vector values, welds a vertex to an
// earlier one when its position lies within the tolerance (the largest
// absolute coordinate / 3,360,000, at least 1e-10) and every value differs
// by at most 1e-5, and writes one compact surface. Add every vector before
// the first vertex. One builder makes one surface and is then destroyed.

QUILLON_API TriGen* TriGenCreate(void);
QUILLON_API void TriGenDestroy(TriGen* gen);
// Appends a vector of a registered vertex-map type; answers its first value
// slot (positions take slots 0 to 2). Logs a failure line, and still adds
// it, after the first vertex.
QUILLON_API int32_t TriGenAddVector(TriGen* gen, uint32_t type, const char* name);
// The values the next vertex carries in the vector at that slot.
QUILLON_API void TriGenSetVector(TriGen* gen, int32_t slot, const float* values);
// The index of the welded or new vertex at the position.
QUILLON_API int32_t TriGenAddVert(TriGen* gen, const float* position);
QUILLON_API void TriGenAddTriangle(TriGen* gen, int32_t a, int32_t b, int32_t c);
// Replaces the surface's vectors and size with the built ones. Triangles
// come out newest thousand first, each thousand in insertion order.
QUILLON_API void TriGenMakeSurf(TriGen* gen, TriSurf* surface);

// Adds one surface per distinct polygon tag set of the mesh (vectors
// "opos", "normals" and one per public vertex map), tagged like its
// polygons. 1, or 0 after a failure (surfaces added before it stay).
QUILLON_API int TriGroupFromMesh(TriGroup* group, Mesh* mesh);
// Adds the group's triangles to the mesh as 'FACE' polygons, welding equal
// positions across surfaces, with the surfaces' vectors as vertex maps and
// their tags as polygon tags; reports change 3. 1, or 0 after a failure
// (what was added before it stays).
QUILLON_API int TriGroupToMesh(TriGroup* group, Mesh* mesh);

// --- Items made from other items --------------------------------------------------
//
// A "triSurf" item made from another item (a copy or replacement whose
// template is that item) gets its group from it: a "mesh" item, or an
// instance of one, through TriGroupFromMesh; an instance of a "triSurf" item
// shares that item's group; any other item by sampling its surface in the
// "edit" action bin by bin, one surface per bin that gives triangles
// (vectors "opos", "normals" and the bin's UV maps, tags 'MATR', 'PART',
// 'PICK' and 'SMGP').

// Installs (null: removes) the mesh item module's functions; kept, not copied.
QUILLON_API void TriSurfSetMeshItemFuncs(const TriSurfMeshItemFuncs* funcs);

QUILLON_EXTERN_C_END
