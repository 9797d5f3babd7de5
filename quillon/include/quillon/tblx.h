// tblx.h -- the render snapshot ("tableau"), texture contexts and layered
// shaders, as far as the item types that feed the renderer need them today.
//
// A texture context (TxCon) holds a render item, the action whose values
// are rendered, the evaluations at the frame and at the start and end of
// each motion step, and one tableau per step. Updating a step asks every
// renderable item, through its tableau source (TableauItemPackage), to add
// its elements; an element is an object answering one or more of the five
// element kinds (surface, volume, light, filter, proxy), held by the tableau
// with its shader and any number of placed instances, beside the list of
// environment shaders. The renderer reads the elements back by kind or by
// scans (which populate proxies on the way), takes their bounds, and
// samples surfaces into its triangle soups (TableauSampleSurface,
// zttableau.h). A tableau holds a reference to everything added to it and
// releases them all when destroyed.
//
// Layered shaders are "lShader" objects (IZtTableauShader); the functions
// below take and answer their interface pointers. Until the shader tree is
// built, a shader stack gives a shader holding only its "shaderType".
//
// Everything is built on the thread that drives the context; element
// bounds, vertex descriptions and sampling may then run on render threads.
#pragma once

#include <stdint.h>

#include <zttableau.h>

#include <sollum/geombox.h>
#include <sollum/hygraph.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xtra.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/mbin.h>
#include <quillon/mesh.h>
#include <quillon/svec.h>

typedef struct Tableau Tableau;
typedef struct TableauElt TableauElt;
typedef struct TxCon TxCon;

// Extra-data container of tableaux: every tableau is the one item of its
// own group, so a module's slot (XtraAlloc with this code) is per tableau.
#define TABLEAU_CONTAINER 0x54424c58u // 'TBLX'
// Extra-data container of elements: a tableau's group holds every one of
// its element records (TableauElt), kind by kind, each in insertion order.
#define TABLEAU_ELEMENT_CONTAINER 0x54424c45u // 'TBLE'

// An element kind's interface answers this code from its bound when the
// element has no finite bound.
#define TABLEAU_UNBOUNDED ZT_TABLEAU_UNBOUNDED

// Element kinds, in the order a new element is asked for them.
enum {
    TABLEAU_SURFACE = 0,
    TABLEAU_VOLUME = 1,
    TABLEAU_LIGHT = 2,
    TABLEAU_FILTER = 3,
    TABLEAU_PROXY = 4,
    TABLEAU_KINDS = 5,
};

// Events on a tableau's port, sent by its texture context.
enum {
    TABLEAU_EVENT_SHADER = 1,   // data: an element's rebuilt shader
    TABLEAU_EVENT_SHADERS = 2,  // data: the tableau
    TABLEAU_EVENT_DROPKIND = 3, // data: points at the kind index being dropped
};

// Vertex feature types (the feature sizes are fixed by type and name).
#define TABLEAU_FEATURE_VRT ZT_TABLEAU_VERTEX_FEATURE // ' vrt'
#define TABLEAU_FEATURE_DPDU 0x64706475u              // 'dpdu'

// The callbacks of a triangle soup, all called with the caller's data first.
typedef struct TriangleSoupOps
{
    int (*boxTest)(void* data, const float* box);          // optional; nonzero accepts
    int (*elementFilter)(void* data, TableauElt* element); // TableauAllSurfaces only
    int (*segment)(void* data, uint32_t id, uint32_t kind); // nonzero accepts the segment
    void (*vertex)(void* data, const float* vertex);
    void (*triangle)(void* data, uint32_t a, uint32_t b, uint32_t c);
    void (*connect)(void* data, uint32_t argument); // optional
} TriangleSoupOps;

// The functions behind an item type's tableau source; any may be null.
// Failures are raised.
typedef struct TableauSourceFuncs
{
    void (*elements)(void* data, CineItem* item, TxCon* context);
    void (*preview)(void* data, CineItem* item, TxCon* context);
    void (*instance)(void* data, CineItem* item, TxCon* context, void* instance);
    void* (*shader)(void* data, CineItem* item, TxCon* context); // a layered shader
    void (*value)(void* data, CineItem* item, void* argument, void* result);
    void* (*taggedElement)(CineItem* item, TxCon* context, void* tags); // an element object
} TableauSourceFuncs;

// Scans: the test gets the element's bound (six floats, minimum then
// maximum) and answers nonzero to visit it.
typedef int (*TableauTestFn)(void* data, const float* bound);
typedef void (*TableauVisitFn)(void* data, TableauElt* elt);

// An instancer's description of one instance (TxConAddInstanceItem).
typedef struct TxConInstanceDesc
{
    void* object; // a "tableau.instance" object, or null to have one made
    double startPosition[3];
    double endPosition[3];
    double startMatrix[9];
    double endMatrix[9];
    double offset;
    double dissolve;
} TxConInstanceDesc;

// The item filter of a context: nonzero keeps the item.
typedef int (*TxConItemFilterFn)(void* data, CineItem* item);
typedef void (*LShaderFreeFn)(void* clientData);
// A shader-tree layer filter: 0 leaves the layer or group item out.
typedef int (*TLayerFilterFn)(CineItem* item, void* data);

QUILLON_EXTERN_C_BEGIN

// --- Module ------------------------------------------------------------------------
//
// Counted start and stop. The first start registers the element-kind GUID
// aliases ("tableauSurface", "tableauVolume", "tableauLight",
// "tableauFilter", "tableauProxy", "tableauShader", "tableauInstance"), the
// 'TBLX' container, the object types and the shared hide shader; it starts
// the scene database and the mesh bins.

QUILLON_API int TableauStartup(void);
QUILLON_API void TableauShutdown(void);

// --- Tableau -----------------------------------------------------------------------

QUILLON_API Tableau* TableauCreate(float time, float duration);
QUILLON_API void TableauDestroy(Tableau* tableau);
QUILLON_API Port* TableauEventPort(Tableau* tableau);
// The "tableau" object (IZtTableau) with one added reference.
QUILLON_API void* TableauToExport(Tableau* tableau);
// The sample time; the shutter duration through duration (may be null).
QUILLON_API float TableauGetTime(Tableau* tableau, float* duration);
QUILLON_API void TableauSetInstanceItem(Tableau* tableau, CineItem* item);
// Adds the element under every kind it answers, with the shader's
// tableauShader interface (a null shader: none). A null element makes the
// shader an environment. An element of no kind fails with ZTe_NOTFOUND; a
// failure part-way leaves the tableau as it was.
QUILLON_API void TableauAddElement(Tableau* tableau, void* element, void* shader);
// Places an instance of an element added before (an unknown element is
// ignored); a null shader uses the element's.
QUILLON_API void TableauAddInstance(Tableau* tableau, void* element, void* instance, void* shader);

QUILLON_API int TableauEltCount(Tableau* tableau, int kind);
QUILLON_API TableauElt* TableauEltByIndex(Tableau* tableau, int kind, int index);
QUILLON_API int TableauEltType(TableauElt* elt);
// The element's interface of its kind (no added reference).
QUILLON_API void* TableauEltInterface(TableauElt* elt);
QUILLON_API void* TableauEltShader(TableauElt* elt);
QUILLON_API CineItem* TableauEltItem(TableauElt* elt);
QUILLON_API int TableauInstCount(TableauElt* elt);
QUILLON_API CineItem* TableauInstItem(TableauElt* elt, int index);
// The instance's own shader, else the element's.
QUILLON_API void* TableauInstShader(TableauElt* elt, int index);
// Transforms at the shutter start (endpoint 0) or end (1): three doubles
// and a 3 x 3 matrix. Without an instance interface: zero and identity.
QUILLON_API void TableauEltXfrm(TableauElt* elt, int endpoint, double* position, double* matrix);
QUILLON_API void TableauInstXfrm(TableauElt* elt, int index, int endpoint, double* position, double* matrix);
QUILLON_API int TableauEnvironmentCount(Tableau* tableau);
// The environment's tableauShader interface (no added reference), or null.
QUILLON_API void* TableauEnvironment(Tableau* tableau, int index);
// Copies the "sample" packet of the first environment whose shader sets it
// into destination (the packet's full size). Nothing set: destination is
// left as it was. A packet that cannot be read back fails (ZTe_NOTFOUND).
QUILLON_API void TableauEnvironmentPacket(Tableau* tableau, const char* packetName, void* destination);

// The bake UV map's name (copied; null: none). Elements added afterwards
// whose surfaces have a UV map of that name are marked and get its 'TXUV'
// and 'dpdu' features.
QUILLON_API void TableauSetBakeUV(Tableau* tableau, const char* name);
// Nonzero when the element's description holds the bake UV map.
QUILLON_API int TableauEltBakeOK(TableauElt* elt);

// Scans visit the elements of one kind, first populating the proxies the
// scan accepts (their new elements are visited by the same scan). An
// unbounded element is visited whatever the test; one whose bound fails is
// skipped. The current item is the element's while it is visited.
QUILLON_API void TableauScan(Tableau* tableau, int kind, TableauTestFn test, void* testData, TableauVisitFn visit,
                             void* visitData);
// Elements whose bound overlaps the box (null: every element).
QUILLON_API void TableauScanBox(Tableau* tableau, int kind, const BBox* box, TableauVisitFn visit, void* visitData);
// Every element of the kind, for a ray (ray and extra are passed through).
QUILLON_API void TableauScanRay(Tableau* tableau, int kind, const void* ray, const void* rayExtra,
                                TableauVisitFn visit, void* visitData);

// Bounds as double boxes with their extent set: 1 when the element has a
// finite bound; else 0 and the fallback box (-1e10 to 1e10 on every axis).
// The instance box is the element's bound placed by the instance's start
// transform; the box with instances covers every instance (the element's
// own bound when it has none).
QUILLON_API int TableauEltBox(TableauElt* elt, BBox* box);
QUILLON_API int TableauInstBox(TableauElt* elt, int index, BBox* box);
QUILLON_API int TableauEltBoxWithInst(TableauElt* elt, BBox* box);

// Lets the element's (or the instance's) instance interface write its
// properties into a sample vector object; nothing without one.
QUILLON_API void TableauEltInitSample(TableauElt* elt, void* vector);
QUILLON_API void TableauInstInitSample(TableauElt* elt, int index, void* vector);

// Debug print of the tableau on the channel "tableaudump".
QUILLON_API void TableauDump(Tableau* tableau);

// A new empty "tableau.vertex" object (IZtTableauVertex), one reference.
QUILLON_API void* TableauVertexAllocate(void);
// The element's vertex description, built on the first call: "pos",
// "opos", "norm", "vel", the surface's "rad" and "plen", the shaders'
// features; handed to the surface's set-vertex operation.
QUILLON_API void* TableauEltVertex(TableauElt* elt);
// Offsets (floats) of the ' vrt' features "rad" and "plen" in the element's
// description, -1 when absent; the description must have been built.
QUILLON_API int TableauEltRadiusOffset(TableauElt* elt);
QUILLON_API int TableauEltParamLengthOffset(TableauElt* elt);
// The offsets of the element's 'TXUV' features less the four leading
// three-float features, when a shader of the element (or of an instance)
// holds "sample.xfrm" or the element holds the bake UV map; else none
// (count 0). Computed once, from the built description.
QUILLON_API const int32_t* TableauEltUVGradient(TableauElt* elt, int* count);
// Samples a surface element into the caller's soup: box is six floats or
// null (the element's own bound). Failures of the element are raised.
QUILLON_API void TableauSampleSurface(TableauElt* elt, const float* box, float scale,
                                      const TriangleSoupOps* ops, void* data);
// Every surface element a box scan visits (TableauScanBox: proxies are
// populated first), filtered by the element filter, at scale 1.
QUILLON_API void TableauAllSurfaces(Tableau* tableau, const float* box, const TriangleSoupOps* ops, void* data);

// Attaches a tableau source to the items of a package: their query for
// IZtTableauSource answers a "tableau.itemQuery" object over funcs (kept,
// not copied) and data.
QUILLON_API ZTresult TableauItemPackage(const char* packageName, const TableauSourceFuncs* funcs, void* data);

// --- Texture contexts --------------------------------------------------------------

QUILLON_API TxCon* TxConCreate(CineItem* renderItem, CineAction* action);
QUILLON_API void TxConDestroy(TxCon* con);
// count steps; times holds count + 1 offsets from the frame time (step i
// spans times[i] to times[i + 1]). Purges the context.
QUILLON_API void TxConSetMultiples(TxCon* con, int count, const double* times);
// Purges, then makes the frame evaluation and each step's start and end
// evaluations at the frame time plus the step's offsets.
QUILLON_API void TxConSetFrame(TxCon* con, double time);
// Drops evaluations, tableaux and cached shaders.
QUILLON_API void TxConPurge(TxCon* con);
// Builds the step's tableau from the scene's items and makes the step current.
QUILLON_API Tableau* TxConUpdate(TxCon* con, int step);
// Makes the step current, sends TABLEAU_EVENT_DROPKIND with the kind on its
// tableau's port and drops the elements of that kind.
QUILLON_API void TxConFlushElements(TxCon* con, int step, int kind);
QUILLON_API void TxConSetItemFilter(TxCon* con, TxConItemFilterFn filter, void* data);
// Nonzero when there is no item filter or it keeps the item.
QUILLON_API int TxConFilterItem(TxCon* con, CineItem* item);
// The preview's sample mesh and its rotation (copied; identity when null).
QUILLON_API void TxConSetPreview(TxCon* con, CineItem* previewItem, Mesh* sampleMesh, const double* matrix,
                                 int draft);
// The sample mesh (null: none); its 3 x 3 matrix through matrix when not null.
QUILLON_API Mesh* TxConSampleMesh(TxCon* con, double* matrix);

QUILLON_API CineItem* TxConGetRender(TxCon* con);
// The render item's scene; the action through action (may be null).
QUILLON_API Cinema* TxConGetAction(TxCon* con, CineAction** action);
QUILLON_API CineEval* TxConGetEvalFrame(TxCon* con);
QUILLON_API CineEval* TxConGetEvalStart(TxCon* con);
QUILLON_API CineEval* TxConGetEvalEnd(TxCon* con);
QUILLON_API Tableau* TxConGetTableau(TxCon* con);
// The "tableau.ctxt" object (IZtTableau) with one added reference.
QUILLON_API void* TxConToExport(TxCon* con);
// The context of a "tableau.ctxt" object, or null for anything else.
QUILLON_API TxCon* TxConFromExport(void* object);
// The item being instanced (null outside TxConAddInstanceItem); its offset
// and dissolve through the pointers when not null.
QUILLON_API CineItem* TxConGetInstanceData(TxCon* con, double* offset, float* dissolve);

QUILLON_API void TxConAddElement(TxCon* con, void* element, void* shader);
QUILLON_API void TxConAddInstance(TxCon* con, void* element, void* instance, void* shader);
// Asks source's tableau source to place its elements as instances of
// instancer, as the description says.
QUILLON_API void TxConAddInstanceItem(TxCon* con, CineItem* instancer, CineItem* source, TxConInstanceDesc* desc);

// The layered shader of an item and bin (surface kind 1 surface, 2 fur),
// cached per step: the same arguments give the same shader. No added
// reference. While an instance is added, its item and dissolve replace the
// given ones (not in the NoInst form).
QUILLON_API void* TxConLookupShader(TxCon* con, CineItem* item, MeshBin* bin, int surfaceKind, int shaderIndex,
                                    float dissolve);
QUILLON_API void* TxConLookupShaderNoInst(TxCon* con, CineItem* item, MeshBin* bin, int surfaceKind,
                                          int shaderIndex, float dissolve);

// --- Layered shaders ---------------------------------------------------------------
//
// A layered shader ("lShader", IZtTableauShader) is an ordered list of
// nodes: layers of the shader tree, packets with a fixed value, nested
// shaders. Nodes are kept in ascending priority; a new node goes after every
// node of lower or equal priority. Each node has an input and an output
// vector type of the shader's category; the shader's own vector type is the
// union of the input types, recomputed on demand after a change. Asked for
// the "vectorType" interface, the shader answers that merged type with one
// added reference.
//
// Before shading, the renderer asks the shader (IZtTableauShader slot 4) for
// a slice: the nodes needed for the packets of a requested type, each set
// up once. A slice ("slice.lShader", LShaderSliceTable) is then evaluated on
// any number of sample vectors, from the highest priority down, by any
// number of threads at once: it takes no lock and allocates nothing.
//
// Shaders are built and sliced on one thread (the one preparing a render).
// A slice must not outlive its shader. Functions taking a shader take its
// interface pointer; building failures are raised.

// The methods of a node; any may be null. Called with the node's data.
typedef struct LayerNodeMethods
{
    void (*free)(void* data);                                          // 0: the node goes
    void (*evaluate)(void* data, GenVector* vector, void* setupValue); // 1: shades a vector
    // 2: adds the vertex features the node needs for an element (its kind
    // interface) to a "tableau.vertex" object
    void (*declare)(void* data, void* element, void* vertex);
    // 3: prepares the node for a slice that wants outputType of it; the
    // answer is the setupValue its evaluate gets
    void* (*setup)(void* data, void* outputType, void* argument);
    // 4: (without setup) a nested slice interface, one reference
    void* (*nestedSlice)(void* data, void* outputType, void* argument);
    // 5: may store in *type (null on entry) a vector type, one reference,
    // that replaces the node's input type while a slice for outputType is
    // worked out
    void (*passType)(void* data, void* outputType, void** type);
} LayerNodeMethods;

// The interface of a slice (GUID LSHADER_SLICE_GUID), slot 3: evaluates the
// slice on a sample vector.
#define LSHADER_SLICE_GUID "6997B628-CC9F-5F0D-8D5B-C511F4BCF2FF"
typedef struct LShaderSliceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Evaluate)(void* self, GenVector* vector); // 3
} LShaderSliceTable;

typedef void (*LShaderLayerFn)(void* nodeData, void* data);

// A new "lShader" object with one reference, of the packet category given
// ("sample" when null). freeFn(clientData) runs when it is destroyed (either
// may be null); bin is kept for LShaderGetMeshBin.
QUILLON_API void* LShaderAllocate(const char* category, LShaderFreeFn freeFn, void* clientData, MeshBin* bin);
QUILLON_API MeshBin* LShaderGetMeshBin(void* shader);
QUILLON_API const char* LShaderCategory(void* shader);
// Inserts a node (name copied, may be null). always: every slice selects
// the node. On failure the caller keeps data.
QUILLON_API void LShaderAddLayer(void* shader, int priority, const LayerNodeMethods* methods, const char* name,
                                 int always, void* data);
// Adds a packet with the flags (VTYPE_SET, VTYPE_GET) to the input type of
// the node added last, which must exist (ZTe_INVALIDARG otherwise). 1 when
// added, 0 when the category has no such packet. The name is kept, not
// copied, as VTypeAddPacket keeps it.
QUILLON_API int LShaderAddPacket(void* shader, const char* packetName, int flags);
// Merges a vector type into the input type of the node added last.
QUILLON_API void LShaderMergeVType(void* shader, void* vectorType);
// A node that writes a fixed value (a copy of size bytes) into the packet;
// it writes at most the packet's own size and nothing into object packets.
QUILLON_API void LShaderAddStatic(void* shader, int priority, const char* packetName, const void* bytes,
                                  uint32_t size);
// A node that runs another layered shader (one reference taken). Fails
// with the query's code when nested is not a layered shader with a vector
// type.
QUILLON_API void LShaderAddShader(void* shader, int priority, void* nested);
// A node, in every slice, that zeroes the fur group counters of "groupLayer".
QUILLON_API void LShaderAddGroupInit(void* shader, int priority);
// Removes every node.
QUILLON_API void LShaderClear(void* shader);
// fn(node data, data) for every node in ascending (R: descending) priority.
QUILLON_API void LShaderEnumerateLayers(void* shader, LShaderLayerFn fn, void* data);
QUILLON_API void LShaderEnumerateLayersR(void* shader, LShaderLayerFn fn, void* data);
// The first 32-bit integer of the highest-priority fixed packet named
// "shaderType"; 0 without one.
QUILLON_API int LShaderType(void* shader);
// The bytes of the highest-priority fixed packet named packetName (its size
// through size); null when the shader has none.
QUILLON_API const void* LShaderStatic(void* shader, const char* packetName, uint32_t* size);
// The number of live layered shaders; the evaluation counter (nothing here
// advances it).
QUILLON_API int LShaderLiveCount(void);
QUILLON_API void LShaderEvalClearCount(void);
QUILLON_API int LShaderEvalCount(void);
// Debug prints on the channel "tableaudump".
QUILLON_API void LShaderDump(void* shader);
QUILLON_API void LShaderSliceDump(void* slice);
QUILLON_API void LShaderDumpCount(void);
// A shader ("sample", no bin) that switches a surface off: its flags word
// in "surfFlags" becomes 0 (no shadows, no rays) and "displace" is zeroed.
// The argument is not used.
QUILLON_API void* HideShaderAllocate(void* argument);
// The shared hide shader with one added reference.
QUILLON_API void* HideShaderReference(void);
// The layered shader of a shader stack for a bin or item (one reference):
// the fixed packets of a bin (surface flags, default surface parameters
// made visible for the component named, displacement bound, "shaderType"
// with surfaceKind and shaderIndex, group initialisation) and its default
// shader layer, a light's colour or the environment's. Builds are
// serialised by one lock.
QUILLON_API void* TLStackEvalTblx(void* stack, MeshBin* bin, CineItem* item, int surfaceKind, int shaderIndex,
                                  const char* effectName, const char* uvMapName, const char* componentName,
                                  void* context, TLayerFilterFn filter, void* filterData);

// --- Texture layers ----------------------------------------------------------------
//
// Layer item types over the "textureLayer" base (its channels "enable",
// "opacity", "blend", "invert", "effect" and "filter"; shade.h has the rest
// of the shader tree); until groups and mesh bins decide, every layer
// applies to every bin, and the opacity rule.

// The 8 entries of a layer type's function block; unused ones are null.
// Entry 2 answers whether the layer applies (item), entry 3 declares the
// channels the layer reads (evaluation object, item), entry 5 makes the
// layer's filter.
typedef struct TextureLayerFuncs
{
    void* entries[8];
} TextureLayerFuncs;

// Makes the package typeName (defined by the caller, with its channels) a
// layer item type of the category with the vector type (kept, not
// referenced) and flags; its type code, 0 on failure. The table is kept.
QUILLON_API int32_t TextureLayerDefine(const char* category, const char* typeName, void* vectorType, uint32_t flags,
                                       const TextureLayerFuncs* funcs);
// The type code of the "textureLayer" base, defined on the first call (a
// layer's package is defined after it); 0 on failure.
QUILLON_API int32_t TextureLayerBaseType(void);
// Nonzero when the layer applies to the bin of the item (every bin for now).
QUILLON_API int TextureLayerTestBinItem(CineItem* layer, MeshBin* bin, CineItem* item);
// 1 when a layer of the opacity and blend mode covers what lies below: mode
// 0 at opacity exactly 1, no mask layer linked, and no texture layer under
// its parent with the effect "layerMask" or "groupMask".
QUILLON_API int TLayerIsOpaque(double opacity, int blend, CineItem* layer);

// --- Item surfaces -----------------------------------------------------------------

// The item's surface object (its "surfaceItem" GetSurface) from the action's
// values at time 0, with the morph flag; null when the item has no surface.
QUILLON_API void* CineItemGetActionSurface(CineItem* item, CineAction* action, int flag);

// --- Texture layers: links and bins ---------------------------------------------------

// The scene's texture-layer link graph "shadeLoc" (layers link to the
// clips and locators they use), or null when the scene has no such graph.
QUILLON_API HyGraph* TextureLayerHyGraph(Cinema* scene);
// Appends to out the bins the texture layer applies to. Until the shader
// tree decides, a layer applies to every bin of every mesh item of its
// scene (the stored meshes of the "edit" action); the octree is validated
// on the main thread only.
QUILLON_API void TLayerBins(CineItem* layer, OrdArray* out);

// --- The render item -------------------------------------------------------------------

// The render item's type ("render", a root type); a scene holds one of the
// derived type "polyRender", whose channels follow those of "render". Its
// "shadeStack" holds the filters of its child layers (render outputs left
// out, a layer's mask layer before it), its "binStack" the bin filters of
// its child groups; a light's and an environment's "stack" are filled the
// same way from their children.
#define TBLX_TYPE_RENDER 9

// The render camera: the first "shadeLoc" link of the scene's first render
// item, else the scene's first camera; null without a scene or render item.
QUILLON_API CineItem* RenderCamera(Cinema* scene);
// Links the render item to the camera alone; nothing unless the scene has a
// render item and camera is a camera item of that scene.
QUILLON_API void RenderSetCamera(Cinema* scene, CineItem* camera);

QUILLON_EXTERN_C_END
