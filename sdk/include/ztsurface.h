/*
 * ztsurface.h -- the surface interfaces of items with renderable geometry,
 * shared by the engine and plug-in modules. An item hands out its geometry
 * at a time as a surface object ("surfaceItem"); the surface gives its
 * bounds, casts rays, lists its mesh bins (the groups of polygons that share
 * a material and part) and its polygon tags ("surface"); each bin gives its
 * own bounds ("surfaceBin"). The GUID names "surface", "surfaceItem" and
 * "surfaceBin" are set by the modules that implement them.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, every method answers a
 * ztresult.h code. Boxes are ZtSurfaceBox records: the minimum and maximum
 * corners, then the extent and the centre (12 doubles).
 *
 * A surface is valid as long as the value it came from; release a bin
 * object before its surface.
 */
#ifndef ZTSURFACE_H
#define ZTSURFACE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_SURFACE "00A0F7B1-FAFD-5fD2-A0F1-BE0B1078C360"     /* "surface" */
#define ZT_GUID_SURFACEITEM "111F362B-2568-5298-899B-8C70D8CC1915" /* "surfaceItem" */
#define ZT_GUID_SURFACEBIN "E48E0404-0B29-5FB7-B533-CACA2E21FB99"  /* "surfaceBin" */

typedef struct ZtSurfaceBox
{
    double min[3];
    double max[3];
    double extent[3];
    double center[3];
} ZtSurfaceBox;

/* A ray, filled by the caller. The two flags mean what the surface's kind
 * says: triangle surfaces take `cull` (hit front faces only) and `forward`
 * (no hits behind the origin); mesh surfaces ignore both. */
typedef struct ZtSurfaceRay
{
    double origin[3];
    double direction[3];
    int32_t cull;
    int32_t forward;
    const char* uvMap; /* UV map name, may be null */
    uint32_t uvType;   /* normally 'TXUV' */
} ZtSurfaceRay;

/* A hit, filled by RayCast; a miss leaves it as the caller set it. */
typedef struct ZtSurfaceHit
{
    double position[3];
    double normal[3];
    double uv[3]; /* the first two are written */
    double distance;
    void* bin; /* the mesh bin of the hit polygon */
} ZtSurfaceHit;

typedef struct IZtSurfaceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Bound)(void* self, ZtSurfaceBox* box); /* 3 */
    /* 4: the box of the polygons in front of the plane through the point
     *    with the axis as normal */
    ZTresult (*FrontBox)(void* self, const double* point, const double* axis, ZtSurfaceBox* box);
    ZTresult (*RayCast)(void* self, const ZtSurfaceRay* ray, ZtSurfaceHit* hit); /* 5 */
    ZTresult (*BinCount)(void* self, int32_t* count);                           /* 6 */
    /* 7: a new surfaceBin object; ZTe_OUTOFBOUNDS at or past the count */
    ZTresult (*BinByIndex)(void* self, uint32_t index, void** bin);
    /* 8: the number of polygon tag values of that type */
    ZTresult (*TagCount)(void* self, uint32_t type, int32_t* count);
    /* 9: one of them (the surface owns the text); ZTe_OUTOFBOUNDS past the end */
    ZTresult (*TagByIndex)(void* self, uint32_t type, uint32_t index, const char** text);
    ZTresult (*GLCount)(void* self, int32_t* count); /* 10: polygons as drawn */
} IZtSurfaceTable;

typedef struct IZtSurfaceItemTable
{
    ZT_COMMON_SLOTS;
    /* 3: the surface from a channel-read object (IZtChannelRead); the morph
     *    flag asks for the morph primary where the item has one */
    ZTresult (*GetSurface)(void* self, void* channels, int32_t morph, void** surface);
    /* 4: adds the item's geometry channel to an evaluation (IZtEvaluation)
     *    and gives its attribute index */
    ZTresult (*Prepare)(void* self, void* evaluation, int32_t* index);
    /* 5: the surface from the evaluated attributes (IZtAttributes) */
    ZTresult (*Evaluate)(void* self, void* attributes, int32_t index, void** surface);
} IZtSurfaceItemTable;

typedef struct IZtSurfaceBinTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Bound)(void* self, ZtSurfaceBox* box);                                                /* 3 */
    ZTresult (*FrontBox)(void* self, const double* point, const double* axis, ZtSurfaceBox* box); /* 4 */
} IZtSurfaceBinTable;

ZT_INTERFACE_POINTER(IZtSurface);
ZT_INTERFACE_POINTER(IZtSurfaceItem);
ZT_INTERFACE_POINTER(IZtSurfaceBin);

ZT_STATIC_ASSERT(sizeof(ZtSurfaceBox) == 12 * sizeof(double), "a surface box is 12 doubles");
ZT_STATIC_ASSERT(offsetof(ZtSurfaceRay, cull) == 6 * sizeof(double), "ray flags follow the vectors");
ZT_STATIC_ASSERT(offsetof(ZtSurfaceHit, distance) == 9 * sizeof(double), "hit distance follows the uv");

ZT_CHECK_COMMON(IZtSurfaceTable);
ZT_CHECK_SLOT(IZtSurfaceTable, Bound, 3);
ZT_CHECK_SLOT(IZtSurfaceTable, FrontBox, 4);
ZT_CHECK_SLOT(IZtSurfaceTable, RayCast, 5);
ZT_CHECK_SLOT(IZtSurfaceTable, BinCount, 6);
ZT_CHECK_SLOT(IZtSurfaceTable, BinByIndex, 7);
ZT_CHECK_SLOT(IZtSurfaceTable, TagCount, 8);
ZT_CHECK_SLOT(IZtSurfaceTable, TagByIndex, 9);
ZT_CHECK_SLOT(IZtSurfaceTable, GLCount, 10);
ZT_STATIC_ASSERT(sizeof(IZtSurfaceTable) == ZT_SLOT_OFFSET(11), "surface has 11 slots");

ZT_CHECK_COMMON(IZtSurfaceItemTable);
ZT_CHECK_SLOT(IZtSurfaceItemTable, GetSurface, 3);
ZT_CHECK_SLOT(IZtSurfaceItemTable, Prepare, 4);
ZT_CHECK_SLOT(IZtSurfaceItemTable, Evaluate, 5);
ZT_STATIC_ASSERT(sizeof(IZtSurfaceItemTable) == ZT_SLOT_OFFSET(6), "surface item has 6 slots");

ZT_CHECK_COMMON(IZtSurfaceBinTable);
ZT_CHECK_SLOT(IZtSurfaceBinTable, Bound, 3);
ZT_CHECK_SLOT(IZtSurfaceBinTable, FrontBox, 4);
ZT_STATIC_ASSERT(sizeof(IZtSurfaceBinTable) == ZT_SLOT_OFFSET(5), "surface bin has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSURFACE_H */
