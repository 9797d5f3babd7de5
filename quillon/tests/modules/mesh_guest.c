/*
 * mesh_guest.c -- a plug-in module written in C that knows meshes only
 * through the raw table slots of <ztmesh.h>: it counts points, moves one,
 * builds a polygon and sets its vertex list reversed, and composes a mark
 * mode through the "meshservice" of the "global" object.
 */
#include <string.h>

#include <ztsdk.h>

#include "mesh_guest.h"

#define GUEST_API __attribute__((visibility("default")))

/* 64F2A8A2-C789-5E3E-8B7E-90F0BF43E513 */
static const ZtGUID kMeshService = {
    0x64F2A8A2u, 0xC789, 0x5E3E, {0x8B, 0x7E, 0x90, 0xF0, 0xBF, 0x43, 0xE5, 0x13}};

typedef ZTresult (*CountSlot)(void*, int32_t*);
typedef ZTresult (*AccessorSlot)(void*, void**);
typedef ZTresult (*IndexSlot)(void*, int32_t);
typedef ZTresult (*SetPosSlot)(void*, const double*);
typedef ZTresult (*PosSlot)(void*, float*);
typedef void* (*IdSlot)(void*);
typedef ZTresult (*NewPolygonSlot)(void*, uint32_t, void* const*, int32_t, int32_t, void**);
typedef ZTresult (*SetListSlot)(void*, void* const*, int32_t, int32_t);
typedef ZTresult (*VertexSlot)(void*, int32_t, void**);
typedef ZTresult (*SelectSlot)(void*, void*);
typedef ZTresult (*ComposeSlot)(void*, const char*, const char*, uint32_t*);
typedef ZTresult (*QuerySlot)(void*, void**);

#define FACE 0x46414345u /* 'FACE' */

GUEST_API int GuestUseMesh(void* global, void* mesh, GuestMeshAnswers* out)
{
    void* points = NULL;
    void* polygons = NULL;
    void* service = NULL;
    void* ids[4];
    void* polygon = NULL;
    void* query = NULL;
    const double moved[3] = {5.0, 6.0, 7.0};
    int i;

    memset(out, 0, sizeof(*out));
    ((CountSlot)ZT_SLOT(mesh, 3))(mesh, &out->points);
    if (((AccessorSlot)ZT_SLOT(mesh, 11))(mesh, &points) != ZTe_OK || !points)
        return 0;
    ((IndexSlot)ZT_SLOT(points, 8))(points, 0);
    out->setPos = ((SetPosSlot)ZT_SLOT(points, 21))(points, moved);
    ((PosSlot)ZT_SLOT(points, 12))(points, out->position);
    for (i = 0; i < 4 && i < out->points; ++i) {
        ((IndexSlot)ZT_SLOT(points, 8))(points, i);
        ids[i] = ((IdSlot)ZT_SLOT(points, 10))(points);
    }

    if (((AccessorSlot)ZT_SLOT(mesh, 12))(mesh, &polygons) == ZTe_OK && polygons && out->points >= 4) {
        out->newPolygon = ((NewPolygonSlot)ZT_SLOT(polygons, 19))(polygons, FACE, ids, 4, 0, &polygon);
        if (polygon) {
            ((SelectSlot)ZT_SLOT(polygons, 7))(polygons, polygon);
            out->setList = ((SetListSlot)ZT_SLOT(polygons, 24))(polygons, ids, 4, 1);
            for (i = 0; i < 4; ++i)
                ((VertexSlot)ZT_SLOT(polygons, 13))(polygons, i, &out->stored[i]);
        }
        ((ZtReleaseFn)ZT_SLOT(polygons, 2))(polygons);
    }
    ((ZtReleaseFn)ZT_SLOT(points, 2))(points);

    if (((ZtQueryFn)ZT_SLOT(global, 0))(global, &kMeshService, &service) != ZTe_OK || !service)
        return 0;
    out->composed = ((ComposeSlot)ZT_SLOT(service, 4))(service, "select", "hide", &out->mode);
    {
        uint32_t ignored = 0;
        out->unknownMark = ((ComposeSlot)ZT_SLOT(service, 4))(service, "select bogus", "", &ignored);
    }
    out->scriptQuery = ((QuerySlot)ZT_SLOT(service, 3))(service, &query);
    ((ZtReleaseFn)ZT_SLOT(service, 2))(service);
    return 1;
}
