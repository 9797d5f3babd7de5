// tblx_shader.cpp -- an item's surface from an action.
#include <string.h>

#include <ztsurface.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>

#include "tblx_internal.h"

namespace {

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

} // namespace

extern "C" {

void* CineItemGetActionSurface(CineItem* item, CineAction* action, int flag)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* source = static_cast<IZtSurfaceItem*>(CineItemInterface(item, GUIDLookup(ZT_GUID_SURFACEITEM)));
        if (!source)
            return nullptr;
        CkptArm1(1, Release, source);
        void* channels = CineActionToExport(action, 0.0);
        CkptArm1(1, Release, channels);
        void* surface = nullptr;
        if (ZT_FAILED(source->table->GetSurface(source, channels, flag, &surface)))
            return nullptr;
        return surface;
    });
}

} // extern "C"
