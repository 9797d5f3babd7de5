// surfitem_fixture.h -- an item type for tests whose items have a surface
// without being mesh or triangle-surface items: they answer surfaceItem
// with the surfaceItem of another item.
#pragma once

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

// The item whose surface the "surfaceStandIn" items show.
inline CineItem* g_standInShown = nullptr;

// An item type "surfaceStandIn" (a locator) whose items answer surfaceItem
// with the surfaceItem of g_standInShown: an item with a surface that is
// neither a mesh nor a triangle-surface item. 0 when it cannot be made.
inline int32_t SurfaceStandInType()
{
    if (CinePackageFind("surfaceStandIn"))
        return CineLookupType("surfaceStandIn");
    if (!CinePackageDefine("surfaceStandIn"))
        return 0;
    auto query = [](CineItem*, void* data, const ZtGUID* guid) -> void* {
        CineItem* shown = *static_cast<CineItem**>(data);
        return shown ? XObjectQuery(CineItemAsXObject(shown), guid) : nullptr;
    };
    if (CinePackageAddQueryFunc("surfaceStandIn", query, &g_standInShown, GUIDLookup("surfaceItem")) != ZTe_OK)
        return 0;
    return CineDefineType(0, ILOC_TYPE_LOCATOR, "surfaceStandIn");
}

