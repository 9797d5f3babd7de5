// poly_builtin.cpp -- the built-in polygon types in registration order, and
// the records of the subdivision, spline patch, text and multiresolution
// types with the subdivision types' new-mesh hook and their default levels.
//
// These records carry no geometry yet: each type's tessellation, bounds,
// edges and vertex buffers arrive with its own source file, which then takes
// its record (and its defaults) out of here, as the face, curve and Bezier
// types did.
#include <quillon/meshvmap.h>
#include <quillon/polytext.h>

#include "poly_internal.h"

namespace {

// The subdivision types' maps of edge weights.
void SubdivMeshInit(Mesh* mesh)
{
    VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
}

void SpatchMeshInit(Mesh*) {}

PolyType MakeType(uint32_t code, const char* name, uint32_t flags, uint32_t changeMask,
                  void (*meshInit)(Mesh*))
{
    PolyType type = {};
    type.code = code;
    type.name = name;
    type.flags = flags;
    type.metaChangeMask = changeMask;
    type.meshInit = meshInit;
    return type;
}

PolyType s_subdiv =
    MakeType(POLY_SUBDIV, "subdiv", POLYTYPE_SURFACE | POLYTYPE_CONTROL, 0x2bb, SubdivMeshInit);
PolyType s_spatch =
    MakeType(POLY_SPATCH, "spatch", POLYTYPE_SURFACE | POLYTYPE_CONTROL, 0xe23, SpatchMeshInit);

PolyType s_psubdiv = MakeType(POLY_PSUBDIV, "psubdiv",
                              POLYTYPE_SURFACE | POLYTYPE_CONTROL | POLYTYPE_MULTIRES, 0xbbb, SubdivMeshInit);

PolyType* s_builtIn[7];

} // namespace

PolyType** PolyBuiltInTypes(int* count)
{
    PolyType* types[] = {PolyFaceType(), &s_subdiv, PolyCurveType(), PolyBezierType(),
                         &s_spatch,      TEXTPolyType(), &s_psubdiv};
    for (size_t i = 0; i < sizeof(types) / sizeof(types[0]); ++i)
        s_builtIn[i] = types[i];
    *count = static_cast<int>(sizeof(s_builtIn) / sizeof(s_builtIn[0]));
    return s_builtIn;
}

int PolyDefaultPatchLevel(int)
{
    return 0;
}

int PolyDefaultSubdivLevel(int)
{
    return 0;
}

int PolyDefaultSpatchLevel(int)
{
    return 0;
}
