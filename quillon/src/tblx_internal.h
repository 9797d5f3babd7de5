// tblx_internal.h -- the records of the render snapshot, its texture
// contexts and its placeholder shaders, shared by the tblx sources.
#pragma once

#include <stdint.h>

#include <ztvector.h>

#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xcon.h>

#include <quillon/action.h>
#include <quillon/svec.h>
#include <quillon/tblx.h>

struct Tableau
{
    void* spare[2];
    uintptr_t* xconArray; // the 'TBLX' container's word: never touch
    XConGroup* group;     // the tableau's own 'TBLX' group
    XConGroup* eltGroup;  // its 'TBLE' group: the element records
    Port* port;           // owner key: &port
    void* object;         // "tableau"
    OrdArray environments; // tableauShader interfaces, one reference each
    OrdArray elements[TABLEAU_KINDS];
    TableauElt* remembered;
    CineItem* currentItem;
    CineItem* instanceItem;
    char* bakeUV; // engine string or null
    double instanceOffset;
    float instanceDissolve;
    float time;
    float duration;
};

typedef struct TableauInst
{
    TableauElt* owner;
    void* instance; // tableauInstance interface, one reference
    void* shader;   // tableauShader interface, one reference, or null
    CineItem* item;
} TableauInst;

struct TableauElt
{
    void* kindIfc; // one reference
    Tableau* tableau;
    uintptr_t* xconArray; // the 'TBLE' container's word: never touch
    void* element;  // one reference
    void* shader;   // tableauShader interface, one reference, or null
    void* instance; // the element's tableauInstance interface, one reference, or null
    void* vertex;   // "tableau.vertex", built on first request
    CineItem* item;
    OrdArray instances; // TableauInst
    int32_t* uvGradient; // offsets, uvGradientCount of them
    int32_t uvGradientCount;
    int32_t uvGradientDone; // 1 once computed
    int32_t kind;
    int32_t bakeOK;
};

typedef struct TxStep
{
    Tableau* tableau;
    OrdArray cache; // TxShaderEntry, newest first
    CineEval* start;
    CineEval* end;
    double startTime, endTime;
    double startOffset, endOffset;
} TxStep;

typedef struct TxShaderEntry
{
    CineItem* item;
    MeshBin* bin;
    int32_t surfaceKind;
    int32_t shaderIndex;
    float dissolve;
    void* shader; // one reference
} TxShaderEntry;

struct TxCon
{
    CineItem* render;
    CineAction* action;
    Cinema* scene;
    TxStep* steps;
    int32_t stepCount;
    int32_t current;
    CineEval* frameEval;
    double frameTime;
    void* object; // "tableau.ctxt"
    CineItem* preview;
    Mesh* sampleMesh;
    double previewMatrix[9];
    int32_t draft;
    int32_t refreshKind; // -1: every kind
    TxConItemFilterFn filter;
    void* filterData;
};

// The GUID records of the element kinds, the shader and instance aliases
// (set by TableauStartup).
const ZtGUID* TblxKindGuid(int kind);
const ZtGUID* TblxShaderGuid(void);
const ZtGUID* TblxInstanceGuid(void);

// Defines the object types of the tableau, context and shader sources.
void TblxDefineTableauTypes(void);
void TblxDefineVertexTypes(void);
void TblxDefineSourceTypes(void);
void TblxDefineContextTypes(void);
void TblxDefineShaderTypes(void);
// Makes (or finds) the 'TBLX' and 'TBLE' container kinds.
void TblxDefineContainerKinds(void);
// The shared hide shader, made and released by the module.
void TblxShaderStart(void);
void TblxShaderStop(void);
// The "render" and "polyRender" item types with their channels and the
// render's vertex-map types; the four shader-stack modifiers. Both define
// only what the scene database's run does not have yet.
void TblxDefineRenderTypes(void);
void TblxDefineStackModifiers(void);
// Appends the items whose filters the modifiers put on the item's shading
// stack (bins 0) or bin stack (bins 1), in stack order: what their
// still-valid test compares.
QUILLON_API void TblxStackInputs(CineItem* item, int bins, OrdArray* out);

// The first operation of every element kind's interface: the bound.
typedef struct IZtTableauElementTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Bounds)(void* self, float* box); // 3: ZT_TABLEAU_UNBOUNDED
} IZtTableauElementTable;
ZT_INTERFACE_POINTER(IZtTableauElement);

// The GUID record of the vector type interface (set by TableauStartup).
const ZtGUID* TblxVectorTypeGuid(void);

// The element's bound; the result code of the kind interface.
ZTresult TblxEltBound(TableauElt* elt, float* box);
// The fallback box of bounds that are not finite.
void TblxFallbackBox(BBox* box);

// TableauAddElement with a kind restriction (-1: none).
void TblxAddElement(Tableau* tableau, void* element, void* shader, int kind);
// Drops every element of one kind.
void TblxDropKind(Tableau* tableau, int kind);

// OrdAppend that raises ZTe_OUTOFMEMORY when the array cannot grow.
void TblxAppend(OrdArray* array, void* element);
