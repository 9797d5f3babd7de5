/*
 * ztsubd.h -- the subdivision surface interface of mesh objects ("mesh.ro"
 * and "mesh.rw"): the limit surface of a mesh's subdivision polygons.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 */
#ifndef ZTSUBD_H
#define ZTSUBD_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_SUBDMESH "D72D2AF0-565E-5452-83F2-FE76B3829825"

typedef struct IZtSubdMeshTable
{
    ZT_COMMON_SLOTS;
    /* 3: the vertex's limit point (three floats); ZTe_NOTFOUND when no
     *    subdivision polygon uses it */
    ZTresult (*VertexCorner)(void* self, void* vertex, float* out);
    /* 4: the nine control points (27 floats) of a corner quad's patch;
     *    ZTe_OUTOFBOUNDS for a corner beyond the polygon, ZTe_NOTFOUND for a
     *    polygon without subdivision surface */
    ZTresult (*CornerPatch)(void* self, void* polygon, int32_t corner, float* out);
} IZtSubdMeshTable;

ZTCOM_EXTERN_C_END

#endif
