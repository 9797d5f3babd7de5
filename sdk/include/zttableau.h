/*
 * zttableau.h -- the render snapshot ("tableau") interfaces shared by the
 * engine and plug-in modules: the snapshot's context object, shaders and
 * vertex layouts, the triangle soup that surface elements emit into, and the
 * interfaces a plug-in implements for its items (snapshot sources) and for
 * the elements they add (surfaces and instances).
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Boxes are six 32-bit floats (minimum x, y, z, then maximum x, y, z).
 * Operations the renderer has not named yet are SlotN placeholders with the
 * argument count they take.
 */
#ifndef ZTTABLEAU_H
#define ZTTABLEAU_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_TABLEAU "179D9C2F-201F-55F5-B507-E98B7E6ED70A"         /* "tableau.ctxt" */
#define ZT_GUID_TABLEAUSHADER "11DA5473-9896-523F-B2D5-E2EF7D0802AE"   /* no name */
#define ZT_GUID_TABLEAUVERTEX "D82FFE79-164A-5A69-86EE-0989BDEB05FA"   /* "tableau.vertex" */
#define ZT_GUID_TABLEAUSURFACE "D0405F4F-56C8-57F7-AD8E-679DA6CC8B37"  /* no name */
#define ZT_GUID_TABLEAUSOURCE "5E34E68A-4A46-5D86-A62B-0B31D4509401"   /* no name */
#define ZT_GUID_TABLEAUINSTANCE "5CB082B8-1F4A-58AD-AF95-5AE73C46132A" /* no name */
#define ZT_GUID_TRIANGLESOUP "9563B73B-420C-585B-A5FC-2621B8F654FB"    /* "triangle.soup" */
#define ZT_GUID_TABLEAUPROXY "43503F75-1DBD-5A95-AC53-5DBF1769CBCF"    /* no name */

/* Vertex feature type of positions, normals and other vectors (' vrt'). */
#define ZT_TABLEAU_VERTEX_FEATURE 0x20767274u
/* SurfaceBounds: the element has no bounds. */
#define ZT_TABLEAU_UNBOUNDED ZT_RESULT(0x05500001)

/* ---- tableau.ctxt: the snapshot being built ------------------------------ */

typedef struct IZtTableauTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*TimeValues)(void* self, float* first, float* second);           /* 3 */
    ZTresult (*AddElement)(void* self, void* element, void* shader);           /* 4 */
    ZTresult (*AddInstance)(void* self, void* element, void* instance, void* shader); /* 5: shader may be null */
    ZTresult (*EvalChannels)(void* self, int32_t time, void** reader);         /* 6: a channel-read object */
    ZTresult (*ItemTest)(void* self, void* item);                              /* 7: 0 included, 1 left out */
    ZTresult (*ItemShader)(void* self, void* item, void* tags, void** shader); /* 8 */
    ZTresult (*InstancedItem)(void* self, void** item);                        /* 9 */
} IZtTableauTable;

/* A shader of the snapshot; plug-ins hold it and pass it on. */
typedef struct IZtTableauShaderTable
{
    ZT_COMMON_SLOTS;
    /* 3: adds the vertex features the shader needs for an element (its kind
     *    interface) to a tableau.vertex object */
    ZTresult (*DeclareFeatures)(void* self, void* element, void* vertex);
    /* 4: a slice for the packets of a vector type; ZTe_NOTFOUND when the
     *    shader gives none of them */
    ZTresult (*Slice)(void* self, void* vectorType, void* argument, void** slice);
} IZtTableauShaderTable;

/* tableau.vertex: the layout of a surface element's vertex vector. */
typedef struct IZtTableauVertexTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddFeature)(void* self, uint32_t type, const char* name, uint32_t* index); /* 3 */
    /* 4: the feature's offset in floats; ZTe_NOTFOUND when the layout lacks it */
    ZTresult (*LookupFeature)(void* self, uint32_t type, const char* name, uint32_t* offset);
    uint32_t (*Size)(void* self);  /* 5: floats per vertex */
    uint32_t (*Count)(void* self); /* 6: features */
    ZTresult (*ByIndex)(void* self, uint32_t index, uint32_t* type, const char** name,
                        uint32_t* offset); /* 7 */
} IZtTableauVertexTable;

/* triangle.soup: where a surface element emits its triangles. */
typedef struct IZtTriangleSoupTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*BoxVisible)(void* self, const float* box);                     /* 3: 1 when no test */
    ZTresult (*BeginSegment)(void* self, uint32_t segment, uint32_t kind);    /* 4: ZTe_FALSE skips */
    ZTresult (*EmitVertex)(void* self, const float* vector, uint32_t* index); /* 5 */
    ZTresult (*EmitTriangle)(void* self, uint32_t a, uint32_t b, uint32_t c); /* 6 */
    ZTresult (*Connect)(void* self, uint32_t mode);                           /* 7 */
} IZtTriangleSoupTable;

/* ---- Implemented by plug-ins ------------------------------------------------ */

/* A surface element of the snapshot. */
typedef struct IZtTableauSurfaceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*SurfaceBounds)(void* self, float* box);    /* 3: ZT_TABLEAU_UNBOUNDED */
    uint32_t (*CountFeatures)(void* self, uint32_t type); /* 4 */
    ZTresult (*FeatureName)(void* self, uint32_t type, uint32_t index, const char** name); /* 5 */
    ZTresult (*SetVertexLayout)(void* self, void* vertex);                                 /* 6 */
    ZTresult (*SampleElement)(void* self, const float* box, float scale, void* soup);      /* 7 */
    ZTresult (*Slot8)(void* self, void** out); /* 8: the margin; elements without one write 0 */
} IZtTableauSurfaceTable;

/* An item that adds elements to the snapshot. */
typedef struct IZtTableauSourceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddElements)(void* self, void* tableau); /* 3 */
    ZTresult (*Slot4)(void* self, void* tableau);       /* 4: the elements of a preview */
    ZTresult (*Slot5)(void* self, void* a, void* b);    /* 5: (tableau, instance) places instances */
    ZTresult (*Slot6)(void* self, void* a, void* b);    /* 6: (tableau, &shader) the item's own shader */
    /* 7: whether a change of the channel needs a new preview (flags 1) */
    ZTresult (*PreviewNeedsUpdate)(void* self, int32_t channel, int32_t* flags);
    ZTresult (*Slot8)(void* self, void* a); /* 8 */
} IZtTableauSourceTable;

/* A proxy element: stands for elements it adds when a scan reaches it. */
typedef struct IZtTableauProxyTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ProxyBounds)(void* self, float* box); /* 3: ZT_TABLEAU_UNBOUNDED */
    ZTresult (*Slot4)(void* self);                   /* 4 */
    ZTresult (*Slot5)(void* self);                   /* 5 */
    ZTresult (*Slot6)(void* self);                   /* 6 */
    /* 7: adds the proxy's elements for a box to the "tableau" object */
    ZTresult (*Populate)(void* self, const float* box, void* tableau);
} IZtTableauProxyTable;

/* An element's placement. */
typedef struct IZtTableauInstanceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Properties)(void* self, void* vector); /* 3 */
    /* 4: end 0 start, 1 end of the motion interval; three and nine doubles */
    ZTresult (*InstanceTransform)(void* self, int32_t end, double* position, double* matrix);
} IZtTableauInstanceTable;

ZT_INTERFACE_POINTER(IZtTableau);
ZT_INTERFACE_POINTER(IZtTableauShader);
ZT_INTERFACE_POINTER(IZtTableauVertex);
ZT_INTERFACE_POINTER(IZtTriangleSoup);
ZT_INTERFACE_POINTER(IZtTableauSurface);
ZT_INTERFACE_POINTER(IZtTableauSource);
ZT_INTERFACE_POINTER(IZtTableauInstance);
ZT_INTERFACE_POINTER(IZtTableauProxy);

ZT_CHECK_COMMON(IZtTableauTable);
ZT_CHECK_SLOT(IZtTableauTable, TimeValues, 3);
ZT_CHECK_SLOT(IZtTableauTable, AddElement, 4);
ZT_CHECK_SLOT(IZtTableauTable, AddInstance, 5);
ZT_CHECK_SLOT(IZtTableauTable, EvalChannels, 6);
ZT_CHECK_SLOT(IZtTableauTable, ItemTest, 7);
ZT_CHECK_SLOT(IZtTableauTable, ItemShader, 8);
ZT_CHECK_SLOT(IZtTableauTable, InstancedItem, 9);
ZT_STATIC_ASSERT(sizeof(IZtTableauTable) == ZT_SLOT_OFFSET(10), "tableau has 10 slots");
ZT_CHECK_COMMON(IZtTableauShaderTable);
ZT_CHECK_SLOT(IZtTableauShaderTable, DeclareFeatures, 3);
ZT_CHECK_SLOT(IZtTableauShaderTable, Slice, 4);
ZT_STATIC_ASSERT(sizeof(IZtTableauShaderTable) == ZT_SLOT_OFFSET(5), "tableau shader has 5 slots");
ZT_CHECK_COMMON(IZtTableauVertexTable);
ZT_CHECK_SLOT(IZtTableauVertexTable, AddFeature, 3);
ZT_CHECK_SLOT(IZtTableauVertexTable, LookupFeature, 4);
ZT_CHECK_SLOT(IZtTableauVertexTable, Size, 5);
ZT_CHECK_SLOT(IZtTableauVertexTable, Count, 6);
ZT_CHECK_SLOT(IZtTableauVertexTable, ByIndex, 7);
ZT_STATIC_ASSERT(sizeof(IZtTableauVertexTable) == ZT_SLOT_OFFSET(8), "tableau vertex has 8 slots");
ZT_CHECK_COMMON(IZtTriangleSoupTable);
ZT_CHECK_SLOT(IZtTriangleSoupTable, BoxVisible, 3);
ZT_CHECK_SLOT(IZtTriangleSoupTable, BeginSegment, 4);
ZT_CHECK_SLOT(IZtTriangleSoupTable, EmitVertex, 5);
ZT_CHECK_SLOT(IZtTriangleSoupTable, EmitTriangle, 6);
ZT_CHECK_SLOT(IZtTriangleSoupTable, Connect, 7);
ZT_STATIC_ASSERT(sizeof(IZtTriangleSoupTable) == ZT_SLOT_OFFSET(8), "triangle soup has 8 slots");
ZT_CHECK_COMMON(IZtTableauSurfaceTable);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, SurfaceBounds, 3);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, CountFeatures, 4);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, FeatureName, 5);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, SetVertexLayout, 6);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, SampleElement, 7);
ZT_CHECK_SLOT(IZtTableauSurfaceTable, Slot8, 8);
ZT_STATIC_ASSERT(sizeof(IZtTableauSurfaceTable) == ZT_SLOT_OFFSET(9), "tableau surface has 9 slots");
ZT_CHECK_COMMON(IZtTableauSourceTable);
ZT_CHECK_SLOT(IZtTableauSourceTable, AddElements, 3);
ZT_CHECK_SLOT(IZtTableauSourceTable, Slot4, 4);
ZT_CHECK_SLOT(IZtTableauSourceTable, Slot5, 5);
ZT_CHECK_SLOT(IZtTableauSourceTable, Slot6, 6);
ZT_CHECK_SLOT(IZtTableauSourceTable, PreviewNeedsUpdate, 7);
ZT_CHECK_SLOT(IZtTableauSourceTable, Slot8, 8);
ZT_STATIC_ASSERT(sizeof(IZtTableauSourceTable) == ZT_SLOT_OFFSET(9), "tableau source has 9 slots");
ZT_CHECK_COMMON(IZtTableauProxyTable);
ZT_CHECK_SLOT(IZtTableauProxyTable, ProxyBounds, 3);
ZT_CHECK_SLOT(IZtTableauProxyTable, Populate, 7);
ZT_STATIC_ASSERT(sizeof(IZtTableauProxyTable) == ZT_SLOT_OFFSET(8), "tableau proxy has 8 slots");
ZT_CHECK_COMMON(IZtTableauInstanceTable);
ZT_CHECK_SLOT(IZtTableauInstanceTable, Properties, 3);
ZT_CHECK_SLOT(IZtTableauInstanceTable, InstanceTransform, 4);
ZT_STATIC_ASSERT(sizeof(IZtTableauInstanceTable) == ZT_SLOT_OFFSET(5), "tableau instance has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTABLEAU_H */
