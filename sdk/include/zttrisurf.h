/*
 * zttrisurf.h -- the triangle surface interfaces shared by the engine and
 * plug-in modules: a group of triangle surfaces ("trigroup") and one surface
 * ("trisurf", which also carries IZtStringTag for the surface's tags).
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A surface holds a number of points, a number of triangles (three point
 * indices each) and any number of named per-point vectors, each typed by a
 * vertex-map type code whose dimension gives its component count. A surface
 * object is valid only while its group keeps the surface.
 */
#ifndef ZTTRISURF_H
#define ZTTRISURF_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_TRIANGLESURFACE "84C81D36-4DA9-5908-8CBB-7E9709542EA6"
#define ZT_GUID_TRIANGLEGROUP "350D59FA-D4B0-5EFD-88AF-B1A5012AF494"

typedef struct IZtTriangleSurfaceTable
{
    ZT_COMMON_SLOTS;
    /* 3: re-makes the triangles when their count changes, every vector when
     *    the point count changes */
    ZTresult (*SetSize)(void* self, int32_t points, int32_t triangles);
    ZTresult (*AddVector)(void* self, uint32_t type, const char* name, int32_t* vector); /* 4 */
    float* (*VectorData)(void* self, int32_t vector, int32_t point);                     /* 5: for writing */
    int32_t* (*TriangleData)(void* self, int32_t triangle);        /* 6: three indices */
    ZTresult (*FixNormals)(void* self);                            /* 7: the "Normals" vector ('NORM') */
    void (*Size)(void* self, int32_t* points, int32_t* triangles); /* 8 */
    const int32_t* (*Triangles)(void* self);                       /* 9 */
    /* 10: ZTe_OUTOFBOUNDS past the end */
    ZTresult (*VectorInfo)(void* self, int32_t vector, uint32_t* type, const char** name, int32_t* dimension);
    const float* (*VectorRead)(void* self, int32_t vector); /* 11: null past the end */
} IZtTriangleSurfaceTable;

typedef struct IZtTriangleGroupTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddSurface)(void* self, void** surface);                /* 3: a new empty surface */
    ZTresult (*GetSurface)(void* self, int32_t index, void** surface); /* 4: ZTe_OUTOFBOUNDS */
} IZtTriangleGroupTable;

ZT_INTERFACE_POINTER(IZtTriangleSurface);
ZT_INTERFACE_POINTER(IZtTriangleGroup);

ZT_CHECK_COMMON(IZtTriangleSurfaceTable);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, SetSize, 3);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, AddVector, 4);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorData, 5);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, TriangleData, 6);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, FixNormals, 7);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, Size, 8);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, Triangles, 9);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorInfo, 10);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorRead, 11);
ZT_STATIC_ASSERT(sizeof(IZtTriangleSurfaceTable) == ZT_SLOT_OFFSET(12), "triangle surface has 12 slots");

ZT_CHECK_COMMON(IZtTriangleGroupTable);
ZT_CHECK_SLOT(IZtTriangleGroupTable, AddSurface, 3);
ZT_CHECK_SLOT(IZtTriangleGroupTable, GetSurface, 4);
ZT_STATIC_ASSERT(sizeof(IZtTriangleGroupTable) == ZT_SLOT_OFFSET(5), "triangle group has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTRISURF_H */
