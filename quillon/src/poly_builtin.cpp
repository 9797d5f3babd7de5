// poly_builtin.cpp -- the records of the built-in polygon types: codes,
// names, flags and metadata change masks, with the subdivision types'
// new-mesh hook and the defaults of the levels record.
//
// The records carry no geometry yet: each type's tessellation, bounds, edges
// and vertex buffers arrive with its own source file, which then takes its
// record (and its defaults) out of here.
#include <quillon/meshvmap.h>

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

PolyType s_face = MakeType(POLY_FACE, "face", POLYTYPE_SURFACE | POLYTYPE_FLAT, 0xab, nullptr);
PolyType s_subdiv =
    MakeType(POLY_SUBDIV, "subdiv", POLYTYPE_SURFACE | POLYTYPE_CONTROL, 0x2bb, SubdivMeshInit);
PolyType s_curve = MakeType(POLY_CURVE, "curve", POLYTYPE_CURVE, 0xa3, nullptr);
PolyType s_bezier = MakeType(POLY_BEZIER, "bezier", POLYTYPE_CURVE | POLYTYPE_CONTROL, 0xa3, nullptr);
PolyType s_spatch =
    MakeType(POLY_SPATCH, "spatch", POLYTYPE_SURFACE | POLYTYPE_CONTROL, 0xe23, SpatchMeshInit);
PolyType s_text = MakeType(POLY_TEXT, "text", POLYTYPE_SURFACE, 0x27, nullptr);
PolyType s_psubdiv = MakeType(POLY_PSUBDIV, "psubdiv",
                              POLYTYPE_SURFACE | POLYTYPE_CONTROL | POLYTYPE_MULTIRES, 0xbbb, SubdivMeshInit);

PolyType* s_builtIn[] = {&s_face, &s_subdiv, &s_curve, &s_bezier, &s_spatch, &s_text, &s_psubdiv};

// Curve and Bezier angles: 6 degrees for setting 0, 5 for setting 1.
constexpr float kAngleSetting0 = 0.1047197551f;
constexpr float kAngleSetting1 = 0.0872664626f;

} // namespace

PolyType** PolyBuiltInTypes(int* count)
{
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

float PolyDefaultCurveAngle(int setting)
{
    return setting ? kAngleSetting1 : kAngleSetting0;
}

float PolyDefaultBezierAngle(int setting)
{
    return setting ? kAngleSetting1 : kAngleSetting0;
}
