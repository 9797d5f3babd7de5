// tsurf_module.cpp -- the start and stop of the triangle-surface module:
// the modules it needs (value types, object model, render snapshot,
// locators), the surface, group and item surface object types,
// the "tgroup" value type, the GUID names of the surface interfaces and the
// "triSurf" item type.
#include <ztsurface.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include <quillon/iloc.h>
#include <quillon/tblx.h>

#include "tsurf_internal.h"
#include "tsurf_render_internal.h"

namespace {

ZtModuleCount s_module;

} // namespace

extern "C" {

int TriSurfStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(TableauStartup, TableauShutdown);
        if (!ILocatorStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { ILocatorShutdown(); });
        TriSurfDefineObject();
        TriGroupDefineObject();
        TriSurfDefineSurfaceObjects();
        TriGroupDefineValueType();
        TriSurfDefineFromItem();
        // Names kept from whoever set them first.
        GUIDSetAlias("surface", ZT_GUID_SURFACE);
        GUIDSetAlias("surfaceItem", ZT_GUID_SURFACEITEM);
        GUIDSetAlias("surfaceBin", ZT_GUID_SURFACEBIN);
        TriSurfDefineItemType();
        TriSurfRenderStartup();
    });
}

void TriSurfShutdown(void)
{
    ZtModuleStop(s_module, [] {
        TriSurfRenderShutdown();
        TriGroupFreeBoxEdges();
        ILocatorShutdown();
        TableauShutdown();
        XCOMShutdown();
        ExoTypeShutdown();
    });
}

} // extern "C"
