// mesh.h -- meshes: the editable polygon model of the engine.
//
// A mesh holds vertices, polygons that list vertices, and vertex maps
// (meshvmap.h) that attach floats to vertices, polygon corners and edges;
// polygons carry tags (meshtag.h) and a polygon type (poly.h). The mesh
// record itself is private to the library; callers hold Mesh pointers and
// read elements through the records below.
//
// Contracts:
// - Freeing is deferred. A freed vertex, polygon or map is marked dead at
//   once (counts drop, lookups by index skip it) and freed when the outermost
//   batch of its mesh closes (MeshBatchEnd). An element pointer stays valid
//   until then.
// - Changes are reported in batches: MeshChangeEvent inside a batch only
//   gathers bits; the outermost MeshBatchEnd reports them once, to the
//   mesh's instances, its metadata, its own port and then the global port
//   "meshes". A mask with bit MESH_NOTIFY is a notification: it bypasses
//   batches and reaches only the two ports. Creating and editing functions
//   report nothing themselves; the freeing functions report through their
//   own batch.
// - Threads: a mesh and its elements carry no lock and are edited by one
//   thread at a time. The list of all meshes is guarded by the cache
//   system's critical section. The threaded enumerations read the lists on
//   worker threads: their visit functions may only read the mesh.
// - Mark words and mode filters: a mark word sets its low 16 bits and clears
//   its high 16 bits; a mode selects elements whose marks include every low
//   bit and none of the high bits (mode 0: every visible element).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztcom.h>

#include <quillon/export.h>

typedef struct Mesh Mesh;
typedef struct PolyType PolyType;
typedef struct PTagRecord PTagRecord;
typedef struct Port Port;

// The head of every mesh element (vertex, polygon, vertex map).
typedef struct MeshElement
{
    Mesh* mesh;           // the mesh that created the element (its owner)
    uint16_t sysFlags;    // MESH_SYS_*
    uint16_t marks;       // free mark bits for callers (selection, tool state)
    uint32_t spare;       // zero
    uintptr_t* xconArray; // the item container's word: never touch
} MeshElement;

typedef struct MeshVertex
{
    MeshElement head; // a vertex's position is its value in the position map
} MeshVertex;

typedef struct MeshPolygon
{
    MeshElement head;
    MeshPolygon* sourcePolygon; // edit copy in an instance: the polygon it replaces
    PolyType* type;
    MeshVertex** vertexList; // vertexCount entries; null for none
    PTagRecord** tags;       // sorted by tag type; null without tags
    uint16_t vertexCount;
    uint16_t tagCount;
} MeshPolygon;

// Element system flags
enum {
    MESH_SYS_VERTEX = 0x0100,
    MESH_SYS_POLYGON = 0x0200,
    MESH_SYS_MAP = 0x0400,
    MESH_SYS_ELEMENT = 0x1000,  // vertices and polygons
    MESH_SYS_VIRTUAL = 0x2000,  // virtual map
    MESH_SYS_EDITCOPY = 0x4000, // an instance holds an edit copy of this polygon
    MESH_SYS_DEAD = 0x8000,
};

// Marks with a meaning of their own
enum {
    MESH_MARK_DELTA = 0x0004, // listed by an incremental update
    MESH_MARK_HIDE = 0x8000,
};

// Change bits and notification codes of MeshChangeEvent
enum {
    MESH_CHANGE_VERTICES = 0x1,
    MESH_CHANGE_POLYGONS = 0x2,
    MESH_CHANGE_MAPS = 0x8,
    MESH_CHANGE_VIRTUAL = 0x20,
    MESH_CHANGE_DELTA = 0x80,     // only the elements of the delta lists changed
    MESH_CHANGE_POLYTYPE = 0x100, // settings of a polygon type
    MESH_NOTIFY = 0x100000,
    MESH_NOTIFY_DESTROYED = 0x110000,
    MESH_NOTIFY_LOCKED = 0x120000,
    MESH_NOTIFY_UNLOCKED = 0x130000,
    MESH_NOTIFY_DELTA = 0x140000,
};

// Vertex and polygon counts the polygon record can hold.
#define MESH_MAX_POLYGON_VERTICES 65535

// Size estimates of MeshSizeOf.
#define MESH_VERTEX_BYTES 16
#define MESH_POLYGON_BYTES 32

// Length of the default-name buffers, terminator included.
#define MESH_NAME_BUFFER 512

typedef int (*MeshVertexVisitFn)(MeshVertex* vertex, void* data1, void* data2);
typedef int (*MeshPolygonVisitFn)(MeshPolygon* polygon, void* data1, void* data2);
typedef void* (*MeshVertexThreadFn)(MeshVertex* vertex, void* data1, void* data2);
typedef void* (*MeshPolygonThreadFn)(MeshPolygon* polygon, void* data1, void* data2);
typedef void (*MeshCollectFn)(void* result, void* data1, void* data2);

QUILLON_EXTERN_C_BEGIN

// --- The module -----------------------------------------------------------------
//
// Start and stop are counted; the first start sets every setting and name to
// its default. Settings are process-wide, read without locking.

QUILLON_API int MeshStartup(void);
QUILLON_API void MeshShutdown(void);

QUILLON_API double MeshSetFlatnessLimit(double value);
QUILLON_API double MeshFlatnessLimit(void);
QUILLON_API int MeshSetPolygonMode(int mode);
QUILLON_API int MeshPolygonMode(void);
QUILLON_API int MeshSetDeleteMode(int mode);
QUILLON_API int MeshDeleteMode(void);
// Values below 0 store 0, values above 0.866025 store 0.866025.
QUILLON_API double MeshSetTriangleQualityThreshold(double value);
QUILLON_API double MeshTriangleQualityThreshold(void);
QUILLON_API double MeshSetTriangleQualityMinimum(double value);
QUILLON_API double MeshTriangleQualityMinimum(void);

// Names are kept in MESH_NAME_BUFFER-byte buffers: longer texts are cut to
// 511 bytes. A null text leaves the name unchanged.
QUILLON_API void MeshSetDefaultMaterialName(const char* text);
QUILLON_API const char* MeshDefaultMaterialName(void);
QUILLON_API void MeshSetDefaultPartName(const char* text);
QUILLON_API const char* MeshDefaultPartName(void);
// kind 0 weight, 1 texture, 2 morph, 3 colour; other kinds are refused (the
// setter does nothing, the getter answers null).
QUILLON_API void MeshSetDefaultVMapName(int kind, const char* text);
QUILLON_API const char* MeshDefaultVMapName(int kind);

// The clipboard mesh, made on first request, destroyed with the module.
QUILLON_API Mesh* MeshClipboard(void);

// A mesh's default polygon tags, given to the polygons it creates.
QUILLON_API const char* MeshDefaultTag(Mesh* mesh, uint32_t type);
// A null text removes the type's entry.
QUILLON_API void MeshSetDefaultTag(Mesh* mesh, uint32_t type, const char* text);

// --- Meshes and element lists ------------------------------------------------------

// A new empty mesh with its position map and the default 'MATR' and 'PART'
// tags; the caller owns it. Nothing is reported while it is made.
QUILLON_API Mesh* MeshCreate(void);
// Reports MESH_NOTIFY_DESTROYED, then frees the mesh and, for a root mesh,
// every instance of it.
QUILLON_API void MeshDestroy(Mesh* mesh);
// Removes every map but the position map, every polygon and every vertex,
// in one batch.
QUILLON_API void MeshClear(Mesh* mesh);

QUILLON_API int MeshIsEmpty(Mesh* mesh);
// MESH_VERTEX_BYTES per live vertex plus MESH_POLYGON_BYTES per live polygon.
QUILLON_API size_t MeshSizeOf(Mesh* mesh);
QUILLON_API int MeshNumVrts(Mesh* mesh);
QUILLON_API int MeshNumPols(Mesh* mesh);
// Null beyond the last visible element. While dead elements wait for the
// batch to close, the index counts visible elements only (a linear walk).
QUILLON_API MeshVertex* MeshVrtByIndex(Mesh* mesh, uint32_t index);
QUILLON_API MeshPolygon* MeshPolByIndex(Mesh* mesh, uint32_t index);
QUILLON_API Port* MeshEventPort(Mesh* mesh);

QUILLON_API void MeshMarkVertex(MeshVertex* vertex, uint32_t markWord);
QUILLON_API void MeshMarkPolygon(MeshPolygon* polygon, uint32_t markWord);
// Applies the mark word to every visible element that passes the mode and,
// when test is given, for which test (element, data1, data2) is non-zero.
QUILLON_API void MeshMarkVrts(Mesh* mesh, uint32_t mode, uint32_t markWord, MeshVertexVisitFn test,
                              void* data1, void* data2);
// types: null for every polygon type, else a zero-terminated list of type
// codes (PolyTypeGetID); a list starting with 0 selects nothing.
QUILLON_API void MeshMarkPols(Mesh* mesh, uint32_t mode, uint32_t markWord, const uint32_t* types,
                              MeshPolygonVisitFn test, void* data1, void* data2);
QUILLON_API void MeshMarkVrtsOfPols(Mesh* mesh, uint32_t mode, uint32_t markWord, const uint32_t* types);

// Calls visit for each selected element in list order. A non-zero result
// stops the walk and is returned; 1 when the monitor asked to stop (its
// Increment is called with 1 after each visit); 0 after the last element.
QUILLON_API int MeshEnumerateVrts(Mesh* mesh, uint32_t mode, MeshVertexVisitFn visit, void* data1,
                                  void* data2, IZtMonitor* monitor);
QUILLON_API int MeshEnumeratePols(Mesh* mesh, uint32_t mode, const uint32_t* types, MeshPolygonVisitFn visit,
                                  void* data1, void* data2, IZtMonitor* monitor);
// Visits the dead entries of the mesh's own list; 0 at once without one.
QUILLON_API int MeshEnumDeadVrts(Mesh* mesh, MeshVertexVisitFn visit, void* data1, void* data2);
QUILLON_API int MeshEnumDeadPols(Mesh* mesh, MeshPolygonVisitFn visit, void* data1, void* data2);

// The same selection spread over one slice per processor. visit runs on
// worker threads and must only read the mesh; collect (when given) receives
// the non-null results on one thread at a time, slice by slice. With one
// processor everything runs on the calling thread and collect also receives
// null results. 1 when the monitor asked to stop (the slices have stopped
// when the call returns), else 0. Not re-entrant: visit and collect must not
// start another threaded enumeration.
QUILLON_API int MeshEnumVrtsThreaded(Mesh* mesh, uint32_t mode, MeshVertexThreadFn visit,
                                     MeshCollectFn collect, void* data1, void* data2, IZtMonitor* monitor);
QUILLON_API int MeshEnumPolsThreaded(Mesh* mesh, uint32_t mode, const uint32_t* types,
                                     MeshPolygonThreadFn visit, MeshCollectFn collect, void* data1,
                                     void* data2, IZtMonitor* monitor);

// --- Vertices and polygons ---------------------------------------------------------

QUILLON_API MeshVertex* MeshNewVertex(Mesh* mesh, const double* position);
// The position as doubles or floats: 1, or 0 with zeros written when the
// vertex has no position.
QUILLON_API int MeshVertexPos(Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API int MeshVertexPosF(Mesh* mesh, MeshVertex* vertex, float* out);
// The stored three floats (or a virtual map's answer), null without a position.
QUILLON_API const float* MeshVertexPosV(Mesh* mesh, MeshVertex* vertex);
QUILLON_API void MeshVertexSet(Mesh* mesh, MeshVertex* vertex, const double* position);
QUILLON_API void MeshVertexSetF(Mesh* mesh, MeshVertex* vertex, const float* position);
QUILLON_API void MeshFreeVertex(Mesh* mesh, MeshVertex* vertex);

// A polygon of count vertices (at most MESH_MAX_POLYGON_VERTICES) with the
// mesh's default tags. reverse with more than two vertices keeps the first
// vertex first for a surface type and reverses the whole list otherwise.
// A null among the vertices (one whose creation failed) is refused with
// ZTe_INVALIDARG: no polygon is made.
QUILLON_API MeshPolygon* MeshNewPolygon(Mesh* mesh, PolyType* type, int count, MeshVertex* const* vertices,
                                        int reverse);
// A polygon whose vertex list of count entries the caller fills; no tags.
QUILLON_API MeshPolygon* MeshNewEmptyPolygon(Mesh* mesh, PolyType* type, int count);
// A polygon of the prototype's type with exactly the prototype's tags, its
// low eight system flags and its per-polygon map values.
QUILLON_API MeshPolygon* MeshNewPolygonProto(Mesh* mesh, MeshPolygon* prototype, int count,
                                             MeshVertex* const* vertices, int reverse);
// The polygon itself when the mesh owns it, else an edit copy in the mesh.
QUILLON_API MeshPolygon* MeshEditPolygon(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API void MeshRetypePolygon(Mesh* mesh, MeshPolygon* polygon, PolyType* type);
QUILLON_API void MeshFreePolygon(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API int MeshNumVrtInPol(const MeshPolygon* polygon);
QUILLON_API MeshVertex* MeshPolVrtByIndex(const MeshPolygon* polygon, int index);
QUILLON_API int MeshPolTestDelta(const MeshPolygon* polygon);

// Vertex lists: 1 to 4 entries come from a zone per length, longer ones from
// the heap, none (null) for 0. Free with the count they were made with.
QUILLON_API MeshVertex** MeshAllocVList(int count);
QUILLON_API void MeshFreeVList(MeshVertex** list, int count);

// --- Change events and batches -----------------------------------------------------

QUILLON_API void MeshChangeEvent(Mesh* mesh, uint32_t mask);
QUILLON_API void MeshBatchBegin(Mesh* mesh);
// The outermost close removes dead elements, then reports the gathered bits.
QUILLON_API void MeshBatchEnd(Mesh* mesh);
// The bits gathered by the open batch; 0xFFFFFFFF (-1) when none is open.
QUILLON_API uint32_t MeshBatchMask(Mesh* mesh);

QUILLON_EXTERN_C_END
