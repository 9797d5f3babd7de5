// imesh_internal.h -- what the sources of the mesh item module share: the
// module state (graph cache, batch map stack, morph setting), the
// registration steps each source offers to the start, and the helpers on
// items and the "meshInst" graph.
#pragma once

#include <stdint.h>

#include <vector>

#include <sollum/btree.h>
#include <sollum/evalstack.h>
#include <sollum/geombox.h>
#include <sollum/hygraph.h>
#include <sollum/octree.h>
#include <sollum/zone.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <ztcom.h>

#include <quillon/cinema.h>
#include <quillon/export.h>
#include <quillon/imesh.h>
#include <quillon/item.h>

// The source name of the module's failure lines.
#define IMESH_SOURCE "quillon/imesh"

// The function table of an interface pointer.
template <class Table>
const Table* IMeshTableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// Releases an object reference (null: nothing); fits CkptArm1.
inline void IMeshRelease(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// Module state of the main thread.
struct IMeshState
{
    // The graph cache: the scene and its "meshInst" graph last looked up.
    Cinema* graphScene = nullptr;
    HyGraph* graph = nullptr;
    // The batch map stack: one map (new item to root) per open batch level,
    // created on first need; level -1 when no batch is open. It grows with
    // the nesting.
    std::vector<LMap*> batchMaps;
    int batchLevel = -1;
    // The type code of "triSurf", looked up by name while below 1.
    int32_t triSurfType = 0;
    // The "cinema-db" listener's key.
    int cinemaKey = 0;
};

extern IMeshState g_imesh;

// --- Items and the "meshInst" graph (imesh_inst.cpp) ---

// The "meshInst" graph of the item's scene (cached), or null.
HyGraph* IMeshGraph(CineItem* item);
// The item followed through its sources while it is a "meshInst"; null
// when a source is missing (or the sources go round in a circle).
CineItem* IMeshRoot(CineItem* item);
// True for a "mesh" or "triSurf" item: what may be a root.
bool IMeshIsRootType(CineItem* item);
// Replaces the item's "meshInst" links by one from root.
void IMeshLinkRoot(CineItem* root, CineItem* item);
// The "meshInst" package's event function and the "cinema-db" listener.
void IMeshInstEvent(CineItem* item, void* local, int32_t event, void* from);
void IMeshDbListener(void* user, void* portData, uint32_t code, void* data);
// Drops the batch maps (the module's last stop).
void IMeshInstStop();

// --- The "mesh" item (imesh_item.cpp) ---

// Defines the packages and types "mesh" and "meshInst" (once per run of the
// scene database) and the "mesh" client of the scene file.
void IMeshDefineTypes();
// Installs and removes the hooks through which lower families reach the
// module (the item of a mesh, the scene services' instance slots).
void IMeshInstallHooks(bool on);

// --- The scene file client (imesh_file.cpp) ---

ZTresult IMeshFileWrite(Cinema* scene, int32_t phase, CineTrans* trans);
ZTresult IMeshFileRead(Cinema* scene, int32_t phase, CineTrans* trans);

// --- Morph primary and face smoothing (imesh_morph.cpp) ---

// Clears the setting, allocates the 'MESH' slot and attaches the "meshes"
// listener; installs the face type's material callbacks. Arms its undoing.
void IMeshMorphStart();
void IMeshMorphStop();

// --- Render elements (imesh_elt.cpp) ---

struct IMeshElement;

// An instance of a proxy's elements: its item, its tableau instance object
// and placement at the shutter times, and its shader per element.
struct IMeshInstance
{
    CineItem* item = nullptr;
    std::vector<void*> shaders; // one per element, held, or null
    void* instance = nullptr;   // held
    double startOffset[3] = {0, 0, 0};
    double endOffset[3] = {0, 0, 0};
    double startMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double endMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double dissolve = 0.0;
};

// A mesh item's proxy in a render snapshot: the item's meshes at the
// shutter times, its placement, and its elements (one per bin and kind).
// The "imesh.proxy" object owns it; each element object made for the
// tableau holds a reference on that object, so the record stays while any
// of them lives.
struct IMeshProxy
{
    CineItem* item = nullptr;
    void* context = nullptr; // TxCon*
    void* object = nullptr;  // the "imesh.proxy" object (not held)
    EvalStack* startStack = nullptr; // owned copies
    EvalStack* endStack = nullptr;
    EvalStack* basisStack = nullptr;
    Mesh* sampleMesh = nullptr; // the mesh given for items that are no mesh items
    Mesh* deformRoot = nullptr; // on-demand elements of a deformed instance mesh
    double sampleMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double startMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double endMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double inverseMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double startOffset[3] = {0, 0, 0};
    double endOffset[3] = {0, 0, 0};
    std::vector<IMeshElement*> elements;
    std::vector<IMeshInstance*> instances;
    BBox localBound = {};
    BBox worldBound = {};
    float radius = 0.0f;
    float dissolve = 0.0f;
    bool preview = false;
    bool draft = false;
    bool curves = false;
    bool shown = false;
    bool motion = false;
    bool complete = false;
    bool validated = false;
};

// Element flags
enum {
    IMESH_ELT_ADDED = 0x1,
    IMESH_ELT_REFERENCED = 0x2,
    IMESH_ELT_FUR_STRIPS = 0x4,
    IMESH_ELT_BOUNDS = 0x8, // the local bound must be computed
    IMESH_ELT_MARGIN = 0x10,
    IMESH_ELT_OWNS_PROXY = 0x20,
};

// Element kinds
enum {
    IMESH_KIND_SURFACE = 0,
    IMESH_KIND_FUR = 1,
    IMESH_KIND_STRANDS = 2,
};

// One element: the polygons of a bin (or of a list) as one kind.
struct IMeshElement
{
    IMeshProxy* proxy = nullptr;
    Mesh* mesh = nullptr; // on-demand elements
    void* bin = nullptr;  // null: the polygon list
    std::vector<MeshPolygon*> polygons;
    void* shader = nullptr;    // held
    void* vertex = nullptr;    // the renderer's vertex description, held
    void* companion = nullptr; // held
    BBox localBound = {};
    BBox worldBound = {};
    float margin = 0.0f;
    uint32_t flags = 0;
    int index = 0;
    int shaderKind = 1;
    int layer = 0;
    int kind = IMESH_KIND_SURFACE;
};

// The object type of elements, defined by the module's start.
#define IMESH_SURFACE_TYPE "imesh.surface"
void IMeshDefineElementObjects();
// An on-demand element over the mesh's bin (null: an empty polygon list to
// fill), as an "imesh.surface" object through its tableau surface interface
// that frees its whole record with it. (Exported for the library's tests.)
QUILLON_API void* IMeshElementCreate(CineItem* item, void* context, Mesh* mesh, void* bin, bool strands);
QUILLON_API IMeshElement* IMeshElementOf(void* object);
// The mesh an element's polygons belong to.
Mesh* IMeshElementMesh(IMeshElement* element);
// The element's local bound (computed when its flag asks).
void IMeshElementBound(IMeshElement* element);
// The bound of the element's polygons in the mesh (strands inflated by the
// radius), extent set; the margin of a fur layer that asks for it.
void IMeshElementBoundOn(IMeshElement* element, Mesh* mesh, BBox* box);
// The proxy's matrices and offsets at the shutter times from its context's
// evaluations (evaluated first); a proxy with a sample mesh keeps its matrix.
void IMeshProxyTransforms(IMeshProxy* proxy);
void IMeshProxyFree(IMeshProxy* proxy);

// --- Proxies of the render snapshot (imesh_proxy.cpp) ---

#define IMESH_PROXY_TYPE "imesh.proxy"
// The object types "imesh.proxy" and "inst.instance", the per-tableau
// proxy cache slot (armed), and the tableau sources of "mesh" and
// "meshInst" (once per run of the scene database, with the packages).
void IMeshDefineProxyObjects();
void IMeshProxyStart();
void IMeshProxyStop();
void IMeshDefineTableauSources();
// The proxy of the item in the context's current tableau, made when missing
// (shown: the item is shaded; 0 asks the context's item filter). The
// context's cache holds the object. (Exported for the library's tests.)
QUILLON_API IMeshProxy* IMeshProxyGet(void* context, CineItem* item, int shown);
// The tableau source's strands of a tag set: a strand element (one
// reference) over the item's curves at the shutter start whose polygon
// tags equal every non-empty tag of the IZtStringTag object. Raises.
QUILLON_API void* IMeshTaggedStrands(CineItem* item, void* context, void* tags);

// --- Tessellation (imesh_tess.cpp) ---

// Samples the element into the soup (IZtTriangleSoup) at the scale; the
// code of the first failure.
ZTresult IMeshElementSample(IMeshElement* element, const float* box, float scale, void* soup);

// --- Freezing surfaces into meshes (imesh_trisoup.cpp) ---

#define IMESH_TRISOUP_TYPE "imesh.trisoup"

struct IMeshSoupVertex
{
    MeshVertex* point;       // the target point, once built
    float* vector;           // the vertex vector (vertex size floats)
    IMeshSoupVertex* twin;   // an earlier vertex of the same position, or null
};

struct IMeshSoupPrimitive
{
    IMeshSoupVertex* vertices[3];
    int32_t connect; // the connect code it came with, -1 for none
};

// A target UV map and the offset of its values in the vertex vector.
struct IMeshSoupUV
{
    VMap* map;
    int offset;
};

// The record of one conversion into a mesh.
struct IMeshTriSoup
{
    CineItem* item = nullptr;
    Mesh* mesh = nullptr;
    void* tags = nullptr; // the current element's string-tag interface, or null
    VMap* normals = nullptr;
    std::vector<IMeshSoupUV> uvs;
    int vertexSize = 12; // floats
    int normalOffset = 6;
    GoPool* pool = nullptr;
    Octree* octree = nullptr;
    std::vector<IMeshSoupVertex*> vertices;
    std::vector<IMeshSoupPrimitive> primitives;
    size_t segmentBase = 0;
    int32_t connect = -1;
};

void IMeshDefineTriSoupObject();
// A soup writing into the mesh (its "normals" map made when missing), as an
// "imesh.trisoup" object (IZtTriangleSoup) that frees its record with it.
// (Exported for the library's tests, like the next three.)
QUILLON_API void* IMeshTriSoupCreate(CineItem* item, Mesh* mesh);
QUILLON_API IMeshTriSoup* IMeshTriSoupOf(void* object);
// Empties the vertices, primitives and point octree for the next element.
QUILLON_API void IMeshTriSoupReset(IMeshTriSoup* soup);
// Gives the vertices their points and writes the polygons.
QUILLON_API void IMeshTriSoupBuild(IMeshTriSoup* soup);
// Freezes the item's surface (its IZtSurface) into the mesh: every bin with
// a render element is sampled at the mesh's own level into a soup over the
// mesh; then reports change 3. The first failure ends it and is raised.
QUILLON_API void IMeshFreezeSurface(CineItem* item, void* surface, Mesh* mesh);

// --- Surface interfaces (imesh_surf.cpp) ---

// The GUIDs the surface objects use ("surface", "surfaceItem", "surfaceBin" set).
void IMeshDefineSurfaceGuids();
// The "mesh" and "meshInst" packages' attach functions (surfaceItem).
void IMeshAttachSurfaceItems();
void IMeshDefineSurfaceObjects();
