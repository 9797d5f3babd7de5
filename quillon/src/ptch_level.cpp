// ptch_level.cpp -- the subdivision and multiresolution type records, the
// per-mesh levels and settings of the subdivision types, their process-wide
// defaults and the new-mesh hook that gives every mesh its edge-weight map.
#include <sollum/debug.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "psub_internal.h"
#include "ptch_internal.h"

namespace {

struct Defaults
{
    int subdiv[2] = {2, 2};
    int patch[2] = {2, 2};
    int spatch[2] = {16, 16};
} s_defaults;

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

PolyTypeLevels* Levels(Mesh* mesh)
{
    return mesh ? PolyTypeGetLevels(mesh) : nullptr;
}

int SetDefault(int* pair, int value, int which, int high)
{
    const int v = Clamp(value, 1, high);
    pair[which ? 1 : 0] = v;
    return v;
}

// Sets a level that drops the type's metadata when it changes.
int SetTypeLevel(Mesh* mesh, PolyType* type, int32_t* (*slot)(PolyTypeLevels*), int level)
{
    const int v = Clamp(level, 1, 4095);
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return v;
    MeshChangeEvent(mesh, PTCH_EVENT_BEFORE);
    int32_t* at = slot(levels);
    if (*at != v && type && type->meta)
        MeshMetaInvalidate(type->meta, mesh, 0);
    *at = v;
    MeshChangeEvent(mesh, PTCH_EVENT_AFTER);
    return v;
}

void SubdivMeshInit(Mesh* mesh)
{
    VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
}

PolyType s_psubdiv;
PolyType s_subdiv;

} // namespace

PolyType* PSUBTypeRecord(void)
{
    return s_psubdiv.code ? &s_psubdiv : nullptr;
}

PolyType* SUBDTypeRecord(void)
{
    return s_subdiv.code ? &s_subdiv : nullptr;
}

int PolyDefaultPatchLevel(int setting)
{
    return s_defaults.patch[setting ? 1 : 0];
}

int PolyDefaultSubdivLevel(int setting)
{
    return s_defaults.subdiv[setting ? 1 : 0];
}

int PolyDefaultSpatchLevel(int setting)
{
    return s_defaults.spatch[setting ? 1 : 0];
}

extern "C" {

PolyType* SUBDPolyType(void)
{
    PolyType type = {};
    type.code = POLY_SUBDIV;
    type.name = "subdiv";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL;
    SUBDFillOperations(&type);
    type.meshInit = SubdivMeshInit;
    type.metaHandlers = SUBDMetaHandlers();
    type.metaChangeMask = 0x2bb;
    type.metaDeleteMask = 0;
    s_subdiv = type;
    if (!SUBDRegisterInterface())
        return nullptr;
    return &s_subdiv;
}

PolyType* PSUBPolyType(void)
{
    PolyType type = {};
    type.code = POLY_PSUBDIV;
    type.name = "psubdiv";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL | POLYTYPE_MULTIRES;
    PSUBFillOperations(&type);
    type.undoRecord = PSUBMergeEdited;
    type.mergeNew = PSUBMergeNew;
    type.metaHandlers = PSUBMetaHandlers();
    type.metaChangeMask = 0xbbb;
    type.metaDeleteMask = 0;
    s_psubdiv = type;
    return &s_psubdiv;
}

int SUBDSetLevel(Mesh* mesh, int level)
{
    if (level >= 48)
        DBfail(PTCH_SOURCE, __LINE__, "SUBD level set to ridiculous value!", "");
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return level;
    MeshChangeEvent(mesh, PTCH_EVENT_BEFORE);
    SUBDMeta* meta = SUBDMetaOf(mesh);
    PSUBMeta* multi = PSUBMetaOf(mesh);
    const int b = Clamp(level, 1, SUBD_MAX_LEVEL);
    uint32_t after = PTCH_EVENT_AFTER;
    levels->subdivLevel[0] = b;
    if (multi && multi->polyCount > 0 && level != levels->currentLevel) {
        // The multiresolution levels follow the subdivision level.
        levels->currentLevel = level <= 0 ? 1 : (level < b ? level : b);
        PSUBMetaSetLevels(multi, levels->subdivLevel[0], levels->currentLevel);
        after = PTCH_EVENT_AFTER_PSUB;
    }
    if (meta && b != meta->tableLevel) {
        meta->tableLevel = b;
        SUBDFreeTables(meta);
    }
    MeshChangeEvent(mesh, after);
    return level;
}

int SUBDGetLevel(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->subdivLevel[0] : 0;
}

void SUBDSetLinearUV(Mesh* mesh, int flag)
{
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return;
    MeshChangeEvent(mesh, PTCH_EVENT_BEFORE);
    levels->linearUV = flag;
    MeshChangeEvent(mesh, PTCH_EVENT_AFTER);
}

int SUBDGetLinearUV(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->linearUV : 0;
}

int SUBDSetDefaultLevel(int value, int which)
{
    return SetDefault(s_defaults.subdiv, value, which, SUBD_MAX_LEVEL);
}

int SUBDGetDefaultLevel(int which)
{
    return s_defaults.subdiv[which ? 1 : 0];
}

int PTCHSetLevel(Mesh* mesh, int level)
{
    return SetTypeLevel(
        mesh, PTCHTypeRecord(), [](PolyTypeLevels* l) { return &l->patchLevel[0]; }, level);
}

int PTCHGetLevel(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->patchLevel[0] : 0;
}

int PTCHSetDefaultLevel(int value, int which)
{
    return SetDefault(s_defaults.patch, value, which, 4095);
}

int PTCHGetDefaultLevel(int which)
{
    return s_defaults.patch[which ? 1 : 0];
}

int SPCHSetLevel(Mesh* mesh, int level)
{
    return SetTypeLevel(
        mesh, SPCHTypeRecord(), [](PolyTypeLevels* l) { return &l->spatchLevel[0]; }, level);
}

int SPCHGetLevel(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->spatchLevel[0] : 0;
}

int SPCHSetDefaultLevel(int value, int which)
{
    return SetDefault(s_defaults.spatch, value, which, 4095);
}

int SPCHGetDefaultLevel(int which)
{
    return s_defaults.spatch[which ? 1 : 0];
}

} // extern "C"
