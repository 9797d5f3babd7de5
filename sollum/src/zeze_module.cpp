// zeze_module.cpp -- module files: the ELF check that comes before loading,
// and opening a module's shared object with its entry.
//
// A module file is an ELF shared object of this machine that exports
// _IZtModule_Create. The library is opened with dlopen (the current folder is
// never changed: a module finds the libraries beside it through its own run
// path).
#include <dlfcn.h>
#include <elf.h>
#include <stdio.h>
#include <string.h>

#include <sollum/debug.h>

#include "zeze_internal.h"

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "unknown machine for module recognition"
#endif

} // namespace

// 1 when the file is an ELF shared object of this machine's kind.
int ZezeIsModuleFile(const char* path)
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

void* ZezeModuleOpen(const char* path, ZtModuleCreateFn* entry)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        DBLprintf(1, "DLL not found -- ");
        DBSprintf("plugin", "%s\n", why ? why : path);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(library, ZT_MODULE_ENTRY);
    if (!symbol) {
        DBLprintf(1, "DLL without _IZtModule_Create symbol -- ");
        DBSprintf("plugin", "%s\n", path);
        dlclose(library);
        return nullptr;
    }
    *entry = reinterpret_cast<ZtModuleCreateFn>(symbol);
    return library;
}

void ZezeModuleClose(void* library)
{
    if (library)
        dlclose(library);
}
