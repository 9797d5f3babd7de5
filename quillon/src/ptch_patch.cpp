// ptch_patch.cpp -- the legacy patch record ("patch", 'PTCH'): built but not
// registered (the registry answers 'PTCH' with the subdivision type), and
// its two queries, which report that the old evaluator is gone.
#include <sollum/debug.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "ptch_internal.h"

namespace {

PolyType s_patch;

int Usable(MeshPolygon* polygon)
{
    return polygon->vertexCount == 3 || polygon->vertexCount == 4 ? 1 : 0;
}

} // namespace

PolyType* PTCHTypeRecord(void)
{
    return s_patch.code ? &s_patch : nullptr;
}

extern "C" {

PolyType* PTCHPolyType(void)
{
    PolyType type = {};
    type.code = POLY_PATCH;
    type.name = "patch";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL | POLYTYPE_PATCH;
    type.bound = PolyFaceBound;
    type.usable = Usable;
    type.vbCreate = PolygonVBAlloc;
    type.vbDestroy = PolygonVBFree;
    type.vbCount = PolygonVBCount;
    type.vbGenerate = PolygonVBStore;
    type.metaChangeMask = 0xe23;
    s_patch = type;
    return &s_patch;
}

int PTCHGetCorner(Mesh* mesh, MeshVertex* vertex, float* out)
{
    DBfail(PTCH_SOURCE, __LINE__, "PTCHGetCorner: SubPatch was removed.", "");
    if (vertex && out)
        MeshVertexPosF(mesh, vertex, out);
    return 0;
}

int PTCHGetEdgeBezier(Mesh*, MeshPolygon*, int, float*)
{
    DBfail(PTCH_SOURCE, __LINE__, "PTCHGetEdgeBezier: SubPatch was removed.", "");
    return 0;
}

} // extern "C"
