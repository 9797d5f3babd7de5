// svec_effect.cpp -- texture effects: their declaration as "textureEffect"
// servers, the "txtrFX.wrapper" objects with the texture effect and vector
// type interfaces, the default effect of each context, and the effect lists
// with their caches.
//
// Sections: Definitions, Objects, Lists, Start and stop.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/xcom.h>

#include "svec_catalog_internal.h"
#include "svec_internal.h"

namespace {

const char kEffectClass[] = "textureEffect";
const char kEffectObject[] = "txtrFX.wrapper";
const char kCategoryTag[] = "textureFX.category";
const char kAll[] = "(all)";
const char kProcedural[] = "procedural";
const char kOutput[] = "output";

// The four contexts of defaults and write lists, and the three of group
// lists (the first three).
const char* const kContexts[] = {"surface", "light", "environment", "output"};
constexpr int kContextCount = 4;
constexpr int kGroupContextCount = 3;

struct EffectDef
{
    const TextureEffectMethods* methods;
    void* type; // the packets read (flag 2) and written (flag 1)
};

const ZtGUID* s_effectGuid;
const char* s_defaults[kContextCount];
OrdArray s_rwLists[kContextCount];
OrdArray s_groupLists[kGroupContextCount];
bool s_groupBuilt[kGroupContextCount];

IZtTextureEffectTable s_effectTable;
IZtVectorTypeTable s_typeTable;

int ContextIndex(const char* context, int count)
{
    if (!context)
        return -1;
    for (int i = 0; i < count; ++i)
        if (strcmp(context, kContexts[i]) == 0)
            return i;
    return -1;
}

// --- Definitions ---

void FreeDefinition(void* def)
{
    FreeHeap(def, sizeof(EffectDef));
}

void* MakeEffect(void* data)
{
    // Each object carries its own copy of the definition pointer.
    return XObjectAllocate(kEffectObject, &data, s_effectGuid);
}

EffectDef* DefinitionOf(void* self)
{
    auto* data = static_cast<EffectDef**>(XObjectPtr(self));
    return data ? *data : nullptr;
}

// --- Objects ---

int32_t Fx_Type(void* self) noexcept
{
    EffectDef* def = DefinitionOf(self);
    return def ? def->methods->type() : 0;
}

const char* Fx_ValueType(void* self) noexcept
{
    EffectDef* def = DefinitionOf(self);
    return def ? def->methods->valueType() : nullptr;
}

ZTresult Fx_Get(void* self, void* vector, float* value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EffectDef* def = DefinitionOf(self);
        GenVector* v = GVFromExport(vector);
        if (!def || !v || !value)
            return ZTe_INVALIDARG;
        return def->methods->get(v, value) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Fx_Set(void* self, void* vector, const float* value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EffectDef* def = DefinitionOf(self);
        if (def && !def->methods->set)
            return ZTe_NOTIMPL;
        GenVector* v = GVFromExport(vector);
        if (!def || !v || !value)
            return ZTe_INVALIDARG;
        return def->methods->set(v, value) ? ZTe_OK : ZTe_FAILED;
    });
}

// The vector type interface answers for the effect's type.
const char* Ty_Category(void* self) noexcept
{
    EffectDef* def = DefinitionOf(self);
    return def ? CkptGuard<const char*>(nullptr, [&] { return VTypeCategory(def->type); }) : nullptr;
}

int32_t Ty_Test(void* self, int32_t index) noexcept
{
    EffectDef* def = DefinitionOf(self);
    return def ? CkptGuard<int32_t>(0, [&] { return VTypePacketFlags(def->type, index); }) : 0;
}

int32_t Ty_Count(void* self, int32_t select) noexcept
{
    EffectDef* def = DefinitionOf(self);
    return def ? CkptGuard<int32_t>(0, [&] { return VTypeSelectCount(def->type, select); }) : 0;
}

int32_t Ty_ByIndex(void* self, int32_t select, int32_t position, int32_t* flags) noexcept
{
    EffectDef* def = DefinitionOf(self);
    if (!def)
        return 0;
    return CkptGuard<int32_t>(0, [&] {
        int f = 0;
        int index = VTypeSelectPacket(def->type, select, position, &f);
        if (flags)
            *flags = f;
        return index;
    });
}

// --- Lists ---

// The type word of a server's effect, from a temporary instance (raises
// when the instance cannot be made).
int ServerType(ServerRecord* server)
{
    void* effect = ServerAllocate(server);
    if (!effect)
        return 0;
    int type = Fx_Type(effect);
    ServerDelete(effect);
    return type;
}

// Appends the user names of the servers whose category tag is the category
// (or "procedural" when procedural is set) and whose type word keep() takes.
template <typename Keep>
int Collect(const char* category, bool procedural, OrdArray* list, Keep keep)
{
    int n = HostNumServers(kEffectClass);
    for (int i = 0; i < n; ++i) {
        ServerRecord* server = ServerByIndex(kEffectClass, i);
        const char* tag = server ? ServerGetInfoTag(server, kCategoryTag) : nullptr;
        if (!tag)
            continue;
        if (!(category && strcmp(tag, category) == 0) && !(procedural && strcmp(tag, kProcedural) == 0))
            continue;
        if (keep(ServerType(server)))
            OrdAppend(list, const_cast<char*>(ServerUserName(server)));
    }
    return static_cast<int>(list->count);
}

bool Filter(int type, int input, int write)
{
    return ((type & TXFX_INPUT) != 0) == (input != 0) && ((type & TXFX_WRITE) != 0) == (write != 0);
}

bool ReadWrite(int type)
{
    return (type & (TXFX_INPUT | TXFX_WRITE)) == (TXFX_INPUT | TXFX_WRITE);
}

// Answers a list, or null when a failure (raised inside) left it partial.
OrdArray* Built(OrdArray* list, void (*build)(OrdArray*, const char*, int), const char* context, int withAll)
{
    int ok = CkptInner<int>(0, [&] {
        build(list, context, withAll);
        return 1;
    });
    if (!ok) {
        list->count = 0;
        return nullptr;
    }
    return list;
}

void BuildRW(OrdArray* list, const char* context, int withAll)
{
    list->count = 0;
    if (withAll)
        OrdAppend(list, const_cast<char*>(kAll));
    Collect(context, strcmp(context, kOutput) != 0, list, ReadWrite);
}

void BuildGroup(OrdArray* list, const char* context, int)
{
    list->count = 0;
    OrdAppend(list, const_cast<char*>(kAll));
    Collect(context, true, list, ReadWrite);
    if (strcmp(context, "surface") == 0)
        Collect(kOutput, false, list, ReadWrite);
}

} // namespace

// --- Start and stop ---

void SVecEffectsStartup()
{
    s_effectGuid = GUIDSetAlias(kEffectClass, ZT_GUID_TEXTUREEFFECT);
    for (OrdArray& list : s_rwLists)
        OrdInit(&list);
    for (OrdArray& list : s_groupLists)
        OrdInit(&list);
    for (bool& built : s_groupBuilt)
        built = false;
    for (const char*& name : s_defaults)
        name = nullptr;
    if (!XCOMSetPacket(kEffectObject, sizeof(EffectDef*), nullptr, nullptr)) {
        // The first life of the vector system defines the object type.
        s_effectTable.Type = Fx_Type;
        s_effectTable.ValueType = Fx_ValueType;
        s_effectTable.Get = Fx_Get;
        s_effectTable.Set = Fx_Set;
        s_typeTable.Category = Ty_Category;
        s_typeTable.Test = Ty_Test;
        s_typeTable.Count = Ty_Count;
        s_typeTable.ByIndex = Ty_ByIndex;
        XCOMDefineObject(kEffectObject, nullptr);
        XCOMSetPacket(kEffectObject, sizeof(EffectDef*), nullptr, nullptr);
        XCOMAddInterface(kEffectObject, s_effectGuid, &s_effectTable);
        XCOMAddInterface(kEffectObject, VTypeGuid(), &s_typeTable);
    }
}

void SVecEffectsShutdown()
{
    for (OrdArray& list : s_rwLists)
        OrdFree(&list);
    for (OrdArray& list : s_groupLists)
        OrdFree(&list);
    for (const char*& name : s_defaults)
        name = nullptr;
}

extern "C" {

// --- Definitions (exported) ---

void TextureEffectDefine(const char* category, const char* name, void* type,
                         const TextureEffectMethods* methods)
{
    CkptInner<int>(0, [&] {
        auto* def = static_cast<EffectDef*>(StdAlloc(sizeof(EffectDef)));
        CkptArm2PS(0, StdFreeArm, def, sizeof(EffectDef));
        def->methods = methods;
        def->type = type;
        ServerRecord* server = HostAddBuiltIn(kEffectClass, name, MakeEffect, def);
        if (category)
            HostAddTag(server, kCategoryTag, category);
        GlobalListSetCleanup(FreeDefinition, def);
        return 1;
    });
}

void* TextureEffectAllocate(const char* name)
{
    if (!name || !*name || strcmp(name, kAll) == 0)
        return nullptr;
    ServerRecord* server = HostLookupServer(kEffectClass, name, 0);
    void* instance = server ? ServerAllocate(server) : nullptr;
    if (!instance)
        return nullptr;
    // The caller's reference is a plain one (released with XObjectRelease);
    // the host forgets its instance.
    void* effect = XObjectAddRef(instance);
    ServerDelete(instance);
    return effect;
}

int TextureEffectGetValue(void* effect, GenVector* vector, float* value)
{
    EffectDef* def = effect ? DefinitionOf(effect) : nullptr;
    return def && vector && value && def->methods->get(vector, value) ? 1 : 0;
}

int TextureEffectSetValue(void* effect, GenVector* vector, const float* value)
{
    EffectDef* def = effect ? DefinitionOf(effect) : nullptr;
    return def && def->methods->set && vector && value && def->methods->set(vector, value) ? 1 : 0;
}

const char* TextureEffectDefault(const char* context)
{
    int i = ContextIndex(context, kContextCount);
    return i < 0 ? nullptr : s_defaults[i];
}

int TextureEffectSetDefault(const char* context, const char* name)
{
    int i = ContextIndex(context, kContextCount);
    if (i < 0)
        return 1;
    s_defaults[i] = name;
    return 0;
}

// --- Lists (exported) ---

int TextureEffectList(const char* category, int input, int write, OrdArray* list)
{
    bool procedural = !category || strcmp(category, kOutput) != 0;
    return Collect(category, procedural, list, [&](int type) { return Filter(type, input, write); });
}

int TextureScalarEffectList(const char* category, int input, int write, OrdArray* list)
{
    return Collect(category, true, list,
                   [&](int type) { return (type & ~0xF0) == 0 && Filter(type, input, write); });
}

int TextureInputEffectList(const char* category, OrdArray* list)
{
    return Collect(category, true, list, [](int type) { return (type & ~0xF0) == 0 && (type & TXFX_INPUT); });
}

OrdArray* TextureRWFXList(const char* context, int withAll)
{
    int i = ContextIndex(context, kContextCount);
    if (i < 0)
        return nullptr;
    OrdArray* list = &s_rwLists[i];
    bool ledByAll = list->count > 0 && strcmp(static_cast<const char*>(list->items[0]), kAll) == 0;
    if (list->count > 0 && ledByAll == (withAll != 0))
        return list;
    return Built(list, BuildRW, kContexts[i], withAll);
}

OrdArray* TextureGroupRWFXList(const char* context)
{
    int i = ContextIndex(context, kGroupContextCount);
    if (i < 0)
        return nullptr;
    if (s_groupBuilt[i])
        return &s_groupLists[i];
    OrdArray* list = Built(&s_groupLists[i], BuildGroup, kContexts[i], 1);
    s_groupBuilt[i] = list != nullptr;
    return list;
}

} // extern "C"
