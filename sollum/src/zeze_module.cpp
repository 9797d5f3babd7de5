// zeze_module.cpp -- the platform's loader of plug-in modules: the built-in
// loader server "$ZEZE" of class "loader", which recognises a module file
// (an ELF shared object of this machine that exports _IZtModule_Create) and
// turns it into the module object.
//
// Recognition reads the ELF header before anything is loaded, then opens the
// library with dlopen (the current folder is never changed: a module finds
// the libraries beside it through its own run path) and looks its entry up.
// A library that was recognised but not loaded is closed again by the
// clean-up; one whose module object was made stays loaded for the life of
// the process.
#include <dlfcn.h>
#include <elf.h>
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>

namespace {

struct ZezeLoader
{
    const IZtLoaderTable* table;
    void* library; // recognised last, not yet handed over or closed
    ZtModuleCreateFn entry;
};

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "unknown machine for module recognition"
#endif

ZezeLoader s_loader;

// 1 when the file is an ELF shared object of this machine's kind.
int IsModuleFile(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return 0;
    Elf64_Ehdr header;
    const size_t got = fread(&header, 1, sizeof(header), f);
    fclose(f);
    if (got != sizeof(header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return 0;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return 0;
    return header.e_type == ET_DYN && header.e_machine == kMachine;
}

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
    if (!request || !request->path || !IsModuleFile(request->path))
        return ZTe_NOTFOUND;
    void* library = dlopen(request->path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        DBLprintf(1, "DLL not found -- ");
        DBSprintf("plugin", "%s\n", why ? why : request->path);
        return ZTe_NOTFOUND;
    }
    dlerror();
    void* entry = dlsym(library, ZT_MODULE_ENTRY);
    if (!entry) {
        DBLprintf(1, "DLL without _IZtModule_Create symbol -- ");
        DBSprintf("plugin", "%s\n", request->path);
        dlclose(library);
        return ZTe_NOTFOUND;
    }
    if (l->library)
        dlclose(l->library);
    l->library = library;
    l->entry = reinterpret_cast<ZtModuleCreateFn>(entry);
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
    if (l->library)
        dlclose(l->library);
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
