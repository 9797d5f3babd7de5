// tsurf_bin.cpp -- mesh bins of triangle surfaces: the item's bin for a
// surface's tag set, the bin's lock while a bin object lives, and the query
// fallback of the bin object, which answers the bin's tags and a render
// element over its one surface.
#include <ztscene.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/mbin.h>

#include "tsurf_internal.h"
#include "tsurf_render_internal.h"

MeshBin* TriSurfBinOf(TriSurf* surface, CineItem* item)
{
    return item ? MeshBinLookupObj(item, surface->object) : nullptr;
}

void TriSurfBinLock(MeshBin* bin, int value)
{
    if (bin)
        MeshBinSetLock(bin, value);
}

// The bin's tags (IZtStringTag) and a render element over the bin's one
// surface (IZtTableauSurface, made without a texture context), each with the
// bin object as master. Other interfaces are not answered.
void* TriSurfBinQuery(void* data, const ZtGUID* guid, void* self)
{
    auto* b = static_cast<TriBinData*>(data);
    if (!b || !b->bin || !guid)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        void* other = nullptr;
        if (GUIDCompare(guid, GUIDLookup(ZT_GUID_STRINGTAG)) == 0)
            other = MeshBinAcquireTags(b->bin);
        else if (b->surface && GUIDCompare(guid, GUIDLookup(ZT_GUID_TABLEAUSURFACE)) == 0)
            other = TriSurfSurfElement(b->surface, b->bin);
        else
            return nullptr;
        void* answer = other ? XObjectQuery(other, guid) : nullptr;
        if (other)
            XObjectRelease(other);
        if (answer)
            XObjectSetMaster(answer, self);
        return answer;
    });
}

extern "C" MeshBin* TriSurfMeshBin(TriSurf* surface, CineItem* item)
{
    return TriSurfBinOf(surface, item);
}
