// host_module_loader.cpp -- the built-in loader server "$ZEZE" of class
// "loader", which recognises a plug-in module file (an ELF shared object of
// this machine that exports _IZtModule_Create) and turns it into the module
// object.
//
// Recognition checks the ELF header before anything is loaded (the platform
// layer's module files), then opens the library and looks its entry up. A
// library that was recognised but not loaded is closed again by the clean-up;
// one whose module object was made stays loaded for the life of the process.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>

#include "zeze_internal.h"

namespace {

struct ZezeLoader
{
    const IZtLoaderTable* table;
    void* library; // recognised last, not yet handed over or closed
    ZtModuleCreateFn entry;
};

ZezeLoader s_loader;

ZTresult Loader_Query(void* self, const ZtGUID* guid, void** out) noexcept
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = nullptr;
    ZtGUID base = {}, loader = {};
    GUIDDecode(&base, ZT_GUID_UNKNOWN);
    GUIDDecode(&loader, ZT_GUID_LOADER);
    if (guid && (GUIDCompare(guid, &base) == 0 || GUIDCompare(guid, &loader) == 0)) {
        *out = self;
        return ZTe_OK;
    }
    return ZTe_NOINTERFACE;
}

int32_t Loader_AddRef(void*) noexcept
{
    return 1;
}

int32_t Loader_Release(void*) noexcept
{
    return 1;
}

ZTresult Loader_Recognize(void* self, ZtLoadRequest* request) noexcept
{
    auto* l = static_cast<ZezeLoader*>(self);
    if (!request || !request->path || !ZezeIsModuleFile(request->path))
        return ZTe_NOTFOUND;
    ZtModuleCreateFn entry = nullptr;
    void* library = ZezeModuleOpen(request->path, &entry);
    if (!library)
        return ZTe_NOTFOUND;
    ZezeModuleClose(l->library);
    l->library = library;
    l->entry = entry;
    request->klass = GUIDLookup("module");
    request->loaderWord = 1;
    return ZTe_OK;
}

ZTresult Loader_LoadObject(void* self, ZtLoadRequest*, void** out) noexcept
{
    auto* l = static_cast<ZezeLoader*>(self);
    const ZTresult code = CkptBoundary([&] {
        if (!l->entry || !out)
            CkptRecover(ZTe_FAILED);
        *out = l->entry();
        if (!*out) {
            DBLprintf(1, "DLL module allocation failed!\n");
            CkptRecover(ZTe_BADMODULE);
        }
        return ZTe_OK;
    });
    if (ZT_FAILED(code))
        return ZTe_FAILED;
    // The library stays loaded for the life of the process.
    l->library = nullptr;
    l->entry = nullptr;
    return ZTe_OK;
}

ZTresult Loader_Cleanup(void* self, ZtLoadRequest*) noexcept
{
    auto* l = static_cast<ZezeLoader*>(self);
    ZezeModuleClose(l->library);
    l->library = nullptr;
    l->entry = nullptr;
    return ZTe_OK;
}

const IZtLoaderTable s_table = {
    Loader_Query, Loader_AddRef, Loader_Release, Loader_Recognize, Loader_LoadObject, nullptr, Loader_Cleanup,
};

void* CreateLoader(void*)
{
    s_loader.table = &s_table;
    s_loader.library = nullptr;
    s_loader.entry = nullptr;
    return &s_loader;
}

} // namespace

int ZEZE_InstallLoaders(void)
{
    ServerRecord* s = HostAddBuiltIn("loader", "$ZEZE", CreateLoader, nullptr);
    if (!s)
        return 0;
    HostAddTag(s, "loader.classList", "module");
    HostAddTag(s, "loader.dosPattern", "*.zt;*.so");
    return 1;
}
