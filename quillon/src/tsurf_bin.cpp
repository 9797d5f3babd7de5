// tsurf_bin.cpp -- mesh bins of triangle surfaces: the item's bin for a
// surface's tag set, the bin's lock while a bin object lives, and the query
// fallback of the bin object, which answers the bin's tags.
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/mbin.h>

#include "tsurf_internal.h"

MeshBin* TriSurfBinOf(TriSurf* surface, CineItem* item)
{
    return item ? MeshBinLookupObj(item, surface->object) : nullptr;
}

void TriSurfBinLock(MeshBin* bin, int value)
{
    if (bin)
        MeshBinSetLock(bin, value);
}

// The bin's tags (IZtStringTag), with the bin object as master. Other
// interfaces are not answered.
void* TriSurfBinQuery(void* data, const ZtGUID* guid, void* self)
{
    auto* b = static_cast<TriBinData*>(data);
    if (!b || !b->bin || !guid)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        if (GUIDCompare(guid, GUIDLookup(ZT_GUID_STRINGTAG)) != 0)
            return nullptr;
        void* tags = MeshBinAcquireTags(b->bin);
        void* answer = tags ? XObjectQuery(tags, guid) : nullptr;
        if (tags)
            XObjectRelease(tags);
        if (answer)
            XObjectSetMaster(answer, self);
        return answer;
    });
}

extern "C" MeshBin* TriSurfMeshBin(TriSurf* surface, CineItem* item)
{
    return TriSurfBinOf(surface, item);
}
