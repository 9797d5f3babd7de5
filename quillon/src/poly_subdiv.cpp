// poly_subdiv.cpp -- the per-mesh settings of the subdivision types
// (polysubdiv.h), kept in the mesh's levels record.
#include <quillon/polysubdiv.h>

#include "poly_internal.h"

namespace {

int32_t* Field(Mesh* mesh, int32_t PolyTypeLevels::*field)
{
    PolyTypeLevels* levels = mesh ? PolyTypeGetLevels(mesh) : nullptr;
    return levels ? &(levels->*field) : nullptr;
}

int32_t* First(Mesh* mesh, int32_t (PolyTypeLevels::*pair)[2])
{
    PolyTypeLevels* levels = mesh ? PolyTypeGetLevels(mesh) : nullptr;
    return levels ? &(levels->*pair)[0] : nullptr;
}

int Get(int32_t* slot)
{
    return slot ? *slot : 0;
}

int Set(int32_t* slot, int value)
{
    if (!slot)
        return 0;
    const int previous = *slot;
    *slot = value;
    return previous;
}

} // namespace

extern "C" {

int SUBDGetLevel(Mesh* mesh)
{
    return Get(First(mesh, &PolyTypeLevels::subdivLevel));
}

int SUBDSetLevel(Mesh* mesh, int level)
{
    return Set(First(mesh, &PolyTypeLevels::subdivLevel), level);
}

int PTCHGetLevel(Mesh* mesh)
{
    return Get(First(mesh, &PolyTypeLevels::patchLevel));
}

int PTCHSetLevel(Mesh* mesh, int level)
{
    return Set(First(mesh, &PolyTypeLevels::patchLevel), level);
}

int SPCHGetLevel(Mesh* mesh)
{
    return Get(First(mesh, &PolyTypeLevels::spatchLevel));
}

int SPCHSetLevel(Mesh* mesh, int level)
{
    return Set(First(mesh, &PolyTypeLevels::spatchLevel), level);
}

int SUBDGetLinearUV(Mesh* mesh)
{
    return Get(Field(mesh, &PolyTypeLevels::linearUV));
}

int SUBDSetLinearUV(Mesh* mesh, int flag)
{
    return Set(Field(mesh, &PolyTypeLevels::linearUV), flag);
}

int PSUBGetCurrentLevel(Mesh* mesh)
{
    return Get(Field(mesh, &PolyTypeLevels::currentLevel));
}

int PSUBSetCurrentLevel(Mesh* mesh, int level)
{
    return Set(Field(mesh, &PolyTypeLevels::currentLevel), level);
}

int PSUBGetBoundRule(Mesh* mesh)
{
    return Get(Field(mesh, &PolyTypeLevels::boundRule));
}

int PSUBSetBoundRule(Mesh* mesh, int rule)
{
    return Set(Field(mesh, &PolyTypeLevels::boundRule), rule);
}

int PSUBGetMultiReso(Mesh* mesh)
{
    return Get(Field(mesh, &PolyTypeLevels::multiReso));
}

int PSUBSetMultiReso(Mesh* mesh, int flag)
{
    return Set(Field(mesh, &PolyTypeLevels::multiReso), flag);
}

void PSUBCopyMesh(Mesh*, Mesh*) {}

} // extern "C"
