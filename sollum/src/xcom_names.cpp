// Name tables of the object model and the GUID registry: sorted arrays of
// {name, value} entries searched by bisection. The names are the callers'.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/ord.h>

#include "xcom_internal.h"

namespace {

struct NameEntry
{
    const char* name;
    void* value;
};

int CompareName(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const NameEntry*>(element)->name);
}

} // namespace

struct XcomNames
{
    OrdArray entries;
};

XcomNames* XcomNamesCreate()
{
    return static_cast<XcomNames*>(StdAlloc(sizeof(XcomNames)));
}

void* XcomNamesFind(const XcomNames* names, const char* name)
{
    if (!names || !name)
        return nullptr;
    const int at = OrdSearch(&names->entries, name, CompareName);
    return at >= 0 ? OrdAt<NameEntry>(&names->entries, static_cast<uint32_t>(at))->value : nullptr;
}

void XcomNamesAdd(XcomNames* names, const char* name, void* value)
{
    CkptInnerVoid([&] {
        auto* entry = static_cast<NameEntry*>(StdAlloc(sizeof(NameEntry)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(NameEntry));
        entry->name = name;
        entry->value = value;
        const int at = OrdSearch(&names->entries, name, CompareName);
        if (at >= 0)
            CkptRecover(ZTe_ALREADYEXISTS);
        if (!OrdInsertX(&names->entries, entry, static_cast<uint32_t>(~at)))
            CkptRecover(ZTe_OUTOFMEMORY); // the array could not grow
    });
}

void XcomNamesEnumerate(XcomNames* names, XcomNamesVisitFn fn, void* user)
{
    for (uint32_t i = 0; i < names->entries.count; ++i) {
        auto* entry = OrdAt<NameEntry>(&names->entries, i);
        fn(user, entry->name, entry->value);
    }
}

void XcomNamesDestroy(XcomNames* names)
{
    if (!names)
        return;
    for (uint32_t i = 0; i < names->entries.count; ++i) {
        auto* entry = OrdAt<NameEntry>(&names->entries, i);
        FreeHeap(entry, sizeof(NameEntry));
    }
    OrdFree(&names->entries);
    FreeHeap(names, sizeof(XcomNames));
}
