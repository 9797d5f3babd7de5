// tblx.h -- the render snapshot ("tableau"), texture contexts and layered
// shaders, as far as the item types that feed the renderer need them today.
//
// A texture context (TxCon) holds a render item, the action whose values
// are rendered, the evaluations at the frame and at the start and end of
// each motion step, and one tableau per step. Updating a step asks every
// renderable item, through its tableau source (TableauItemPackage), to add
// its elements; an element is an object answering one or more of the five
// element kinds (surface, volume, light, filter, proxy), held by the tableau
// with its shader and any number of placed instances. The renderer reads the
// elements back and samples surfaces into its triangle soups
// (TableauSampleSurface, zttableau.h).
//
// Layered shaders are "lShader" objects (IZtTableauShader); the functions
// below take and answer their interface pointers. Shaders here are
// placeholders: they carry their bin, their category and the constant
// packets added to them, declare no vertex features and give no slices
// (ZTe_NOTIMPL) until the shader tree is built.
//
// Everything is built on the thread that drives the context; element
// bounds, vertex descriptions and sampling may then run on render threads.
#pragma once

#include <stdint.h>

#include <zttableau.h>

#include <sollum/port.h>
#include <sollum/xtra.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/mbin.h>
#include <quillon/mesh.h>

typedef struct Tableau Tableau;
typedef struct TableauElt TableauElt;
typedef struct TxCon TxCon;

// Extra-data container of tableaux: every tableau is the one item of its
// own group, so a module's slot (XtraAlloc with this code) is per tableau.
#define TABLEAU_CONTAINER 0x54424c58u // 'TBLX'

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

// A new empty "tableau.vertex" object (IZtTableauVertex), one reference.
QUILLON_API void* TableauVertexAllocate(void);
// The element's vertex description, built on the first call: "pos",
// "opos", "norm", "vel", the surface's "rad" and "plen", the shaders'
// features; handed to the surface's set-vertex operation.
QUILLON_API void* TableauEltVertex(TableauElt* elt);
// Samples a surface element into the caller's soup: box is six floats or
// null (the element's own bound). Failures of the element are raised.
QUILLON_API void TableauSampleSurface(TableauElt* elt, const float* box, float scale,
                                      const TriangleSoupOps* ops, void* data);
// Every surface element, with the element filter, scale 1.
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

// A new "lShader" object with one reference. freeFn(clientData) runs when
// it is destroyed.
QUILLON_API void* LShaderAllocate(const char* category, LShaderFreeFn freeFn, void* clientData, MeshBin* bin);
QUILLON_API MeshBin* LShaderGetMeshBin(void* shader);
QUILLON_API const char* LShaderCategory(void* shader);
// Adds a constant packet (a copy of size bytes) at the priority.
QUILLON_API void LShaderAddStatic(void* shader, int priority, const char* packetName, const void* bytes,
                                  uint32_t size);
// The bytes of the constant packet named packetName (its size through size),
// the one of the highest priority; null when the shader has none.
QUILLON_API const void* LShaderStatic(void* shader, const char* packetName, uint32_t* size);
// The number of live layered shaders.
QUILLON_API int LShaderLiveCount(void);
// A shader that switches a surface off: no shadows, no rays, no displacement.
QUILLON_API void* HideShaderAllocate(void* argument);
// The shared hide shader with one added reference.
QUILLON_API void* HideShaderReference(void);
// The layered shader of a shader stack for a bin or item (one reference).
// Without the shader tree every stack gives a shader without layers, with
// the "shaderType" packet (surfaceKind, shaderIndex).
QUILLON_API void* TLStackEvalTblx(void* stack, MeshBin* bin, CineItem* item, int surfaceKind, int shaderIndex,
                                  const char* effectName, const char* uvMapName, const char* componentName,
                                  void* context, TLayerFilterFn filter, void* filterData);

// --- Texture layers ----------------------------------------------------------------
//
// Until the shader tree exists: layer item types over the "textureLayer"
// base (its channels "enable", "opacity", "blend", "invert", "effect" and
// "filter"), every layer applying to every bin, and the opacity rule.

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
// Nonzero when a layer of the opacity and blend mode covers what lies below.
QUILLON_API int TLayerIsOpaque(double opacity, int blend, CineItem* layer);

// --- Item surfaces -----------------------------------------------------------------

// The item's surface object (its "surfaceItem" GetSurface) from the action's
// values at time 0, with the morph flag; null when the item has no surface.
QUILLON_API void* CineItemGetActionSurface(CineItem* item, CineAction* action, int flag);

QUILLON_EXTERN_C_END
