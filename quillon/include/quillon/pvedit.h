// pvedit.h -- the mesh edit engine: edit sessions (PolEdit) through which
// modelling operations create, copy and delete vertices and polygons of one
// mesh while coincident vertices merge through a k-d vertex table
// (VerxTable) and every new vertex carries the mesh's vertex maps; polygons
// made from edge lists (outlines with holes), untwisted vertex loops and
// spline vertices; sorted vertex lists (SortVL); slices (Slice) that cut one
// polygon at a time along knife lines.
//
// Contracts:
// - Main thread only. The module state (the shared sort axis, the list of
//   frozen meshes) is not re-entrant; debug builds check the thread.
// - Every vertex the engine makes carries mark bit 0x200 (PVEDIT_MARK_NEW);
//   the polygons a session makes get it while the session holds
//   displacement stores.
// - Failures go to the caller's checkpoint frame. The engine's own failures
//   (ZTe_MESH_WALKNOWAY, ZTe_MESH_WALKOVERFLOW, ZTe_MESH_SLICEOVERFLOW,
//   ZTe_MESH_LISTOVERFLOW) come after an assertion line naming
//   "quillon/pvedit".
// - A session owns its vertex table, vertex list, position source, part
//   stamp slot and displacement stores; never the meshes, polygons, maps or
//   callback data. A slice owns its session and edge list.
#pragma once

#include <stdint.h>

#include <sollum/geomaxis.h>
#include <sollum/geombox.h>
#include <sollum/list.h>
#include <sollum/ord.h>

#include <ztresult.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedgelist.h>
#include <quillon/pvmathspline.h>
#include <quillon/pvmathsym.h>

typedef struct VMap VMap;
typedef struct XtraSlot XtraSlot;
typedef struct MeshPPCache MeshPPCache;

#define PVEDIT_MARK_NEW 0x200

// Failures of the edit engine.
#define ZTe_MESH_WALKNOWAY ZT_RESULT(0x85200002)    // an edge walk finds no way on
#define ZTe_MESH_WALKOVERFLOW ZT_RESULT(0x85200003) // an edge walk longer than its capacity
#define ZTe_MESH_SLICEOVERFLOW ZT_RESULT(0x85200004)
#define ZTe_MESH_LISTOVERFLOW ZT_RESULT(0x85200005)

// --- Vertex table ---------------------------------------------------------------------

#define VERX_LEAF_SIZE 32
#define VERX_NODE_AXIS 0x3
#define VERX_NODE_LEAF 0x100

// The stored position of a vertex (three floats), null without one.
typedef const float* (*VerxPosFn)(MeshVertex* vertex);

// One record for both kinds of node; children belong to their parent.
typedef struct VerxNode
{
    uint32_t flags; // VERX_NODE_AXIS: split axis; VERX_NODE_LEAF
    VerxPosFn pos;
    MeshVertex* vertices[VERX_LEAF_SIZE]; // a leaf's, sorted by their coordinate on its axis
    int32_t count;                        // a leaf's vertices
    float split;                          // an inner node's split value
    struct VerxNode* upper;               // coordinate >= split
    struct VerxNode* lower;               // coordinate < split
} VerxNode;

typedef struct VerxNodeBlock VerxNodeBlock;

typedef struct VerxTable
{
    VerxNode* root;
    const uint32_t* filter; // map type codes (0-terminated; a leading 0: all maps); null: positions only
    int32_t toleranceOn;
    double tolerance; // half-width of the tolerance box
    // The table's node pool: blocks of nodes and the free ones.
    VerxNodeBlock* blocks;
    VerxNode* freeNodes;
} VerxTable;

// --- Sessions ------------------------------------------------------------------------------

typedef MeshPolygon* (*PolEditNewPolygonFn)(void* data, Mesh* mesh, MeshPolygon* prototype, int count,
                                            MeshVertex** list, int flip);
typedef void (*PolEditDelPolygonFn)(void* data, Mesh* mesh, MeshPolygon* polygon);
// Position of a vertex made at t between a and b.
typedef void (*PolEditMidPosFn)(void* data, VPos* vpos, MeshVertex* a, MeshVertex* b, double t, double* out);
// Position of a vertex made inside the polygon from its vertices' weights
// (null: 1 each).
typedef void (*PolEditFacePosFn)(void* data, VPos* vpos, MeshPolygon* polygon, const double* weights,
                                 double* out);
// Replaces the position by its transformed value.
typedef void (*PolEditXfrmFn)(void* data, VPos* vpos, MeshVertex* vertex, float* position);
// Told of each interpolated value stored for a mid vertex.
typedef void (*PolEditIValFn)(void* data, const float* valueA, const float* valueB, VMap* map,
                              MeshPolygon* polygon);
// Adjusts an interpolated per-polygon value of a mid vertex.
typedef void (*PolEditVFunc)(void* data, VPos* vpos, VMap* map, MeshVertex* a, MeshVertex* b,
                             MeshPolygon* polygon, double t, float* value);
// Adjusts (or stores) a map value of a transformed vertex.
typedef void (*PolEditXfrmValueFn)(void* data, VPos* vpos, VMap* map, MeshVertex* vertex, MeshPolygon* polygon,
                                   float* value);

typedef struct PolEdit
{
    Mesh* mesh;           // the edited mesh
    Mesh* base;           // the reference positions (the layer before the edit)
    MeshPolygon* polygon; // the polygon worked on, or null
    BBox searchBox;
    AxisTest testAxis;
    double tolerance;
    int32_t searchMode; // 0 no merging; 1 merge and add new vertices; other: merge only
    PolEditNewPolygonFn newPolygon;
    void* newPolygonData;
    PolEditDelPolygonFn delPolygon;
    void* delPolygonData;
    OrdArray vertices; // merge candidates, in insertion order
    VPos* vpos;
    int32_t mapsInvalid;
    VerxTable* table;
    int32_t shared; // vertices of any mesh enter the table
    VMap* morph;    // instance on the edited mesh
    MeshPPCache* basePositions;
    XtraSlot* partStamps; // 'VERX', one int32 per vertex: part + 1
    int32_t part;
    OrdArray stores; // displacement stores
} PolEdit;

// --- Slices ------------------------------------------------------------------------------------

typedef struct Slice
{
    PolEdit* session;
    AxisTest testAxis;
    EdgeList edges;
    int32_t cuts;
    double normal[3];
    MeshVertex** crossings;
    int32_t crossingCapacity;
    double* weights;
    int32_t weightCapacity;
} Slice;

// A knife point located by the caller.
typedef struct SliceKnifePoint
{
    MeshVertex* edgeStart;
    MeshVertex* edgeEnd;
    MeshPolygon* polygon; // null on the edge; the containing polygon when inside one
    MeshVertex* probe;    // its stored position is the point
    double fraction;      // 0 at the edge's start, 1 at its end
} SliceKnifePoint;

// --- Sorted vertex lists --------------------------------------------------------------------

typedef struct SortVL
{
    const AxisTest* axis; // its two plane axes
    MeshVertex** array;   // the caller's storage
    int32_t count;
    int32_t capacity;
    int32_t sortAxis; // 0..2, -1 until chosen
    int32_t ascending;
} SortVL;

QUILLON_EXTERN_C_BEGIN

// --- The module ---------------------------------------------------------------------------

QUILLON_API int PVEditStartup(void);
QUILLON_API void PVEditShutdown(void);

// --- Sessions -------------------------------------------------------------------------------

// Null when an allocation fails and no frame outside takes the failure.
QUILLON_API PolEdit* PolEditCreate(void);
QUILLON_API void PolEditDestroy(PolEdit* session);
QUILLON_API void PolEditSetMesh(PolEdit* session, Mesh* mesh, Mesh* base);
QUILLON_API Mesh* PolEditMesh(PolEdit* session);
QUILLON_API Mesh* PolEditBaseMesh(PolEdit* session);
QUILLON_API MeshPolygon* PolEditPolygon(PolEdit* session);
QUILLON_API AxisTest* PolEditTestAxis(PolEdit* session);
QUILLON_API double PolEditTolerance(PolEdit* session);
QUILLON_API VPos* PolEditGetVPos(PolEdit* session);
// Answers the polygon's part (the previous part with null, which keeps the
// test axis, tolerance and part).
QUILLON_API int PolEditSetPolygon(PolEdit* session, MeshPolygon* polygon);
QUILLON_API void PolEditSetPart(PolEdit* session, int part);
QUILLON_API void PolEditSetMorph(PolEdit* session, VMap* morph);
QUILLON_API void PolEditSetNewPolygon(PolEdit* session, PolEditNewPolygonFn fn, void* data);
QUILLON_API void PolEditSetDelPolygon(PolEdit* session, PolEditDelPolygonFn fn, void* data);
QUILLON_API MeshPolygon* PolEditNewPolygon(PolEdit* session, MeshPolygon* prototype, int count,
                                           MeshVertex** list, int flip);
QUILLON_API void PolEditDelPolygon(PolEdit* session, MeshPolygon* polygon);

// --- Vertex tables and merging -------------------------------------------------------------

QUILLON_API VerxTable* VerxTableCreate(const uint32_t* filter);
QUILLON_API int VerxTableAdd(VerxTable* table, MeshVertex* vertex);
QUILLON_API MeshVertex* VerxTableFind(VerxTable* table, MeshVertex* vertex);
QUILLON_API MeshVertex* VerxTableFindPos(VerxTable* table, const float* position);
QUILLON_API int VerxTableClear(VerxTable* table);
QUILLON_API void VerxTableSetTolerance(VerxTable* table, int on, double tolerance);
QUILLON_API void VerxTableDestroy(VerxTable* table);
// 0 different, 1 same position and agreeing values where both have one, 2
// the same in everything compared.
QUILLON_API int VertexEqual(MeshVertex* a, MeshVertex* b, const uint32_t* filter);

QUILLON_API double PolEditSetVerxTolerance(PolEdit* session, double tolerance);
QUILLON_API void PolEditSetSearch(PolEdit* session, int mode, double tolerance);
// box: min x, y, z, max x, y, z (null: search mode 0).
QUILLON_API void PolEditSetSearchBox(PolEdit* session, const double* box, double tolerance);
QUILLON_API void PolEditSetSearchPolygon(PolEdit* session, MeshPolygon* polygon, int search);
QUILLON_API void PolEditSetVrts(PolEdit* session, uint32_t markMode);
QUILLON_API void PolEditSetVrtsSearchBox(PolEdit* session, uint32_t markMode, const double* box);
// The session's merge lookup: the first table vertex passing the merge test.
QUILLON_API MeshVertex* PolEditFindVertex(PolEdit* session, const float* position);

// --- Vertex maps ---------------------------------------------------------------------------

QUILLON_API void PolEditVMapSet(PolEdit* session, VMap* map, MeshVertex* vertex, const float* value);
QUILLON_API const float* PolEditVMapGet(PolEdit* session, VMap* map, MeshVertex* vertex);
QUILLON_API void PolEditVMapPSet(PolEdit* session, VMap* map, MeshVertex* vertex, MeshPolygon* polygon,
                                 const float* value);
QUILLON_API const float* PolEditVMapPGet(PolEdit* session, VMap* map, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API void PolEditVMapESet(PolEdit* session, VMap* map, MeshVertex* vertex, MeshVertex* other,
                                 const float* value);
QUILLON_API const float* PolEditVMapEGet(PolEdit* session, VMap* map, MeshVertex* vertex, MeshVertex* other);
QUILLON_API void PolEditVMapAssign(PolEdit* session, VMap* map, MeshVertex* vertex, MeshPolygon* polygon,
                                   const float* value);
QUILLON_API const float* PolEditVMapEval(PolEdit* session, VMap* map, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API void PolEditVMapMergeDiscos(PolEdit* session, VMap* map, MeshVertex* vertex);
QUILLON_API void PolEditVMapValidate(PolEdit* session);
QUILLON_API void PolEditVMapMerge(PolEdit* session, MeshVertex* vertex, MeshVertex* source);
QUILLON_API void PolEditVMapPCopy(PolEdit* session, MeshVertex* vertex, MeshPolygon* polygon, MeshVertex* source,
                                  MeshPolygon* sourcePolygon);
QUILLON_API void PolEditVMapPECopy(PolEdit* session, MeshPolygon* polygon, MeshPolygon* source, int reversed);
QUILLON_API void PolEditLerpVMaps(PolEdit* session, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t);

// --- Vertices and polygons -------------------------------------------------------------------

QUILLON_API MeshVertex* PolEditNewLoneVertex(PolEdit* session, const double* position);
QUILLON_API MeshVertex* PolEditNewVertex(PolEdit* session, const double* position);
QUILLON_API MeshVertex* PolEditCopyVertex(PolEdit* session, MeshVertex* source, const double* position);
QUILLON_API MeshVertex* PolEditCopyVrtOfPol(PolEdit* session, MeshVertex* source, MeshPolygon* polygon,
                                            const double* position);
QUILLON_API void PolEditSetMidVertex(PolEdit* session, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t,
                                     PolEditMidPosFn fn, void* data);
QUILLON_API MeshVertex* PolEditAddMidVertex(PolEdit* session, MeshVertex* a, MeshVertex* b, double t,
                                            PolEditMidPosFn fn, void* data);
QUILLON_API MeshVertex* PolEditAddMidVertexIVal(PolEdit* session, MeshVertex* a, MeshVertex* b, double t,
                                                PolEditMidPosFn fn, void* data, PolEditIValFn ival,
                                                void* ivalData);
QUILLON_API MeshVertex* PolEditAddMidVertexVFunc(PolEdit* session, MeshVertex* a, MeshVertex* b, double t,
                                                 PolEditMidPosFn fn, void* data, PolEditVFunc vfunc,
                                                 void* vfuncData);
// Weights that sum to 0 count as equal weights.
QUILLON_API MeshVertex* PolEditAddFaceVertex(PolEdit* session, MeshPolygon* polygon, const double* weights,
                                             PolEditFacePosFn fn, void* data);
QUILLON_API void PolEditNewXfrmPos(PolEdit* session, MeshVertex* vertex, PolEditXfrmFn fn, void* data);
QUILLON_API void PolEditNewXfrmPosVFunc(PolEdit* session, MeshVertex* vertex, PolEditXfrmFn fn, void* data,
                                        PolEditXfrmValueFn value, PolEditXfrmValueFn store, void* valueData);
QUILLON_API MeshVertex* PolEditAddXfrmVertex(PolEdit* session, MeshVertex* vertex, PolEditXfrmFn fn, void* data,
                                             int weld, double tolerance);
QUILLON_API MeshPolygon* PolEditMakePolygon(PolEdit* session, MeshPolygon* prototype, int count,
                                            MeshVertex** list, int flip);
QUILLON_API MeshPolygon* PolEditNewQuad(PolEdit* session, MeshPolygon* prototype, MeshVertex* a, MeshVertex* b,
                                        MeshVertex* c, MeshVertex* d);
QUILLON_API MeshPolygon* PolEditCopyPolygon(PolEdit* session, Mesh* source, MeshPolygon* polygon, int flip);
QUILLON_API MeshPolygon* PolEditRenewVList(PolEdit* session, MeshPolygon* polygon, MeshVertex** list, int count,
                                           int reverse);

// --- Edge lists ---------------------------------------------------------------------------------

QUILLON_API void PolEditUnwrapPolygons(PolEdit* session, EdgeList* list, MeshPolygon* prototype,
                                       const AxisTest* axis, int winding, double tolerance);
QUILLON_API void PolEditUnwrapPolygonsList(PolEdit* session, EdgeList* list, MeshPolygon* prototype,
                                           const AxisTest* axis, int winding, double tolerance, OrdArray* result);
QUILLON_API int PolEditCreateUnTwistedEdges(PolEdit* session, int count, MeshVertex** vertices, void* user,
                                            const AxisTest* axis, double tolerance, EdgeList* out,
                                            EdgeList* removed);
QUILLON_API int PolEditTestPolyTwisted(PolEdit* session, MeshPolygon* polygon);
QUILLON_API void PolEditTinyJoinEdges(PolEdit* session, EdgeList* list, double distance);
// Free the record with SplineVertsDestroy.
QUILLON_API SplineVerts* PolEditSplineVertsCreate(PolEdit* session, Spline* spline, double sampling);

// --- Sorted vertex lists ------------------------------------------------------------------------

QUILLON_API void SortVertexArray(MeshVertex** array, int count);
QUILLON_API void SortVLInit(SortVL* list, const AxisTest* axis, MeshVertex** array, int capacity,
                            MeshVertex* first, MeshVertex* second);
QUILLON_API int SortVLAddVertex(SortVL* list, MeshVertex* vertex);
QUILLON_API int SortVLValid(SortVL* list);

// --- Slices ---------------------------------------------------------------------------------------

QUILLON_API Slice* SliceCreate(void);
QUILLON_API void SliceDestroy(Slice* slice);
QUILLON_API void SliceStart(Slice* slice, Mesh* mesh, Mesh* base, MeshPolygon* polygon, int takeAxis);
QUILLON_API int SliceDone(Slice* slice);
QUILLON_API void SliceKnife(Slice* slice, MeshVertex* a, MeshVertex* b);
QUILLON_API void SliceKnifePols(Slice* slice, const SliceKnifePoint* a, const SliceKnifePoint* b);
QUILLON_API int SliceKnifeEdges(Slice* slice, const SliceKnifePoint* p);
QUILLON_API void SliceSetTestAxis(Slice* slice, const AxisTest* axis);
QUILLON_API void SliceSetAxis(Slice* slice, int axis);
QUILLON_API AxisTest* SliceTestAxis(Slice* slice);
QUILLON_API void SliceSetNewPolygon(Slice* slice, PolEditNewPolygonFn fn, void* data);
QUILLON_API void SliceSetDelPolygon(Slice* slice, PolEditDelPolygonFn fn, void* data);
QUILLON_API MeshPolygon* SlicePolygon(Slice* slice);
QUILLON_API Mesh* SliceEditMesh(Slice* slice);
QUILLON_API Mesh* SliceBaseMesh(Slice* slice);
QUILLON_API BBox* SlicePolygonBound(Slice* slice);
QUILLON_API void SliceEnableShared(Slice* slice, int on);
QUILLON_API OrdArray* SliceNewVertexList(Slice* slice);
QUILLON_API void SliceSetTolerance(Slice* slice, double tolerance);

QUILLON_EXTERN_C_END
