// ptch_spatch.cpp -- the spline patch type ("spatch", 'SPCH'): three- and
// four-sided polygons whose sides follow the mesh's curves.
#include "mesh_internal.h"
#include "poly_internal.h"
#include "ptch_internal.h"

namespace {

PolyType s_spatch;

int Usable(MeshPolygon* polygon)
{
    return polygon->vertexCount == 3 || polygon->vertexCount == 4 ? 1 : 0;
}

void MeshInit(Mesh*) {}

} // namespace

PolyType* SPCHTypeRecord(void)
{
    return s_spatch.code ? &s_spatch : nullptr;
}

extern "C" PolyType* SPCHPolyType(void)
{
    PolyType type = {};
    type.code = POLY_SPATCH;
    type.name = "spatch";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL;
    type.bound = PolyFaceBound;
    type.usable = Usable;
    type.meshInit = MeshInit;
    type.metaChangeMask = 0xe23;
    s_spatch = type;
    return &s_spatch;
}
