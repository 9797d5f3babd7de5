/*
 * zttrisurf.h -- the triangle surface interfaces shared by the engine and
 * plug-in modules: a group of triangle surfaces ("trigroup") and one surface
 * ("trisurf", which also carries IZtStringTag for the surface's tags, keyed
 * by four-character codes such as 'MATR' and 'PART').
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A surface holds a number of vertices, a number of triangles (three vertex
 * indices each, in winding order) and any number of named per-vertex
 * vectors, each typed by a vertex-map type code whose dimension gives its
 * float count. Vector 0 is always the positions ("opos", 'OPOS', 3 floats).
 *
 * Lifetime: a surface belongs to its group. A "trisurf" object carries no
 * ownership: it is valid only while its group keeps the surface (as long as
 * some value or reference holds the group), whatever references it still
 * has. Release it before the group goes.
 *
 * Writing a surface: the group's AddSurface, SetSize, AddVector for each
 * further vector, VectorAccess and TriangleAccess to fill the data,
 * optionally ComputeNormals, then the string-tag Set for its tags. SetSize
 * after filling drops what it resizes. Indices are checked: a vector or
 * vertex out of range gives a null pointer, a triangle index written past
 * the vertex count makes the engine's readers skip that triangle.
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
    /* 3: a new triangle count makes new triangles, a new vertex count new
     *    data for every vector (the old values are gone); equal counts keep
     *    everything. ZTe_INVALIDARG for a negative count. */
    ZTresult (*SetSize)(void* self, int32_t vertices, int32_t triangles);
    /* 4: appends a vector of a registered vertex-map type (ZTe_INVALIDARG
     *    for an unknown one) and gives its index. */
    ZTresult (*AddVector)(void* self, uint32_t type, const char* name, int32_t* index);
    /* 5: the vertex's values in the vector, for writing; null out of range. */
    float* (*VectorAccess)(void* self, int32_t vector, int32_t vertex);
    /* 6: the triangle's three indices, for writing; null out of range. */
    int32_t* (*TriangleAccess)(void* self, int32_t triangle);
    /* 7: adds or repairs the 'NORM' vector ("Normals"). */
    ZTresult (*ComputeNormals)(void* self);
    ZTresult (*GetSize)(void* self, int32_t* vertices, int32_t* triangles); /* 8 */
    const int32_t* (*TriangleData)(void* self);                            /* 9: all triangles */
    /* 10: ZTe_OUTOFBOUNDS past the end */
    ZTresult (*VectorInfo)(void* self, int32_t vector, uint32_t* type, const char** name, int32_t* dimension);
    const float* (*VectorData)(void* self, int32_t vector); /* 11: all vertices; null past the end */
} IZtTriangleSurfaceTable;

typedef struct IZtTriangleGroupTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddSurface)(void* self, void** surface);                      /* 3: a new empty surface */
    ZTresult (*SurfaceByIndex)(void* self, uint32_t index, void** surface); /* 4: ZTe_OUTOFBOUNDS */
} IZtTriangleGroupTable;

ZT_INTERFACE_POINTER(IZtTriangleSurface);
ZT_INTERFACE_POINTER(IZtTriangleGroup);

ZT_CHECK_COMMON(IZtTriangleSurfaceTable);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, SetSize, 3);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, AddVector, 4);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorAccess, 5);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, TriangleAccess, 6);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, ComputeNormals, 7);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, GetSize, 8);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, TriangleData, 9);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorInfo, 10);
ZT_CHECK_SLOT(IZtTriangleSurfaceTable, VectorData, 11);
ZT_STATIC_ASSERT(sizeof(IZtTriangleSurfaceTable) == ZT_SLOT_OFFSET(12), "triangle surface has 12 slots");

ZT_CHECK_COMMON(IZtTriangleGroupTable);
ZT_CHECK_SLOT(IZtTriangleGroupTable, AddSurface, 3);
ZT_CHECK_SLOT(IZtTriangleGroupTable, SurfaceByIndex, 4);
ZT_STATIC_ASSERT(sizeof(IZtTriangleGroupTable) == ZT_SLOT_OFFSET(5), "triangle group has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTRISURF_H */
