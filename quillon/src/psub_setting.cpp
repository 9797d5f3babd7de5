// psub_setting.cpp -- the multiresolution level and mode settings of a
// mesh, kept in its levels record (read by metadata made later) and in its
// multiresolution metadata, with the change events that announce them.
#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

enum {
    EVENT_BEFORE = 0x140000,
    EVENT_MODE = MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS,
};

PolyTypeLevels* Levels(Mesh* mesh)
{
    return mesh ? PolyTypeGetLevels(mesh) : nullptr;
}

// A mode setter: announces, writes the levels record and the mesh's own
// metadata, then reports the change that rebuilds the nets.
template <class Fn>
void SetMode(Mesh* mesh, Fn&& write)
{
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return;
    MeshChangeEvent(mesh, EVENT_BEFORE);
    write(levels, PSUBMetaOf(mesh));
    MeshChangeEvent(mesh, EVENT_MODE);
}

} // namespace

extern "C" {

int PSUBGetCurrentLevel(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->currentLevel : 0;
}

int PSUBSetCurrentLevel(Mesh* mesh, int level)
{
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return level;
    MeshChangeEvent(mesh, EVENT_BEFORE);
    PSUBMeta* meta = PSUBMetaOf(mesh);
    if (level == levels->currentLevel)
        return level;
    const int subd = levels->subdivLevel[0];
    int stored;
    if (!meta)
        stored = level;
    else if (meta->multiRes)
        stored = level <= 0 ? 1 : (level < subd ? level : subd);
    else
        stored = meta->level;
    levels->currentLevel = stored;
    if (meta)
        PSUBMetaSetLevels(meta, subd, stored);
    return level;
}

int PSUBGetBoundRule(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->boundRule : 0;
}

void PSUBSetBoundRule(Mesh* mesh, int rule)
{
    SetMode(mesh, [&](PolyTypeLevels* levels, PSUBMeta* meta) {
        if (meta)
            meta->boundRule = rule;
        levels->boundRule = rule;
    });
}

int PSUBGetMultiReso(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->multiReso : 0;
}

void PSUBSetMultiReso(Mesh* mesh, int on)
{
    SetMode(mesh, [&](PolyTypeLevels* levels, PSUBMeta* meta) {
        if (meta)
            meta->multiRes = meta->multiResGrid = on;
        levels->multiReso = on;
    });
}

int PSUBGetNormCache(Mesh* mesh)
{
    PolyTypeLevels* levels = Levels(mesh);
    return levels ? levels->normalCache : 0;
}

void PSUBSetNormCache(Mesh* mesh, int on)
{
    PolyTypeLevels* levels = Levels(mesh);
    if (!levels)
        return;
    MeshChangeEvent(mesh, EVENT_BEFORE);
    PSUBMeta* meta = PSUBMetaOf(mesh);
    if (meta)
        meta->normCacheOn = on;
    levels->normalCache = on;
    if (meta && !on && meta->normCacheCount > 0)
        PSUBNormCacheFree(meta);
}

void PSUBUpdateTopology(Mesh* mesh)
{
    PSUBNetBuild(PSUBMeshNet(mesh), MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
}

} // extern "C"
