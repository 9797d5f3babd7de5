// tpipe_config.cpp -- tool presets in the configuration: the attribute
// sequence objects ("attrSeq") that write tool settings as "Attr" items,
// writing and applying "Tool" items, the tool cache of retired tools,
// storing, loading and clearing presets and cache entries.
//
// Sections: Attribute sequence, Tool items, Cache of retired tools, Stored
// presets.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "tpipe_internal.h"

namespace {

const char kSeqType[] = "attrSeq";
constexpr int kRawSize = 4096;

// --- Attribute sequence ---

struct SeqData
{
    ConfigParm* list; // the "Attr" parm; null: the sequence writes nothing
    ConfigValue* tool;
};

ZTresult Append(void* self, const char* name, const char* type, const char* text)
{
    auto* d = static_cast<SeqData*>(XObjectPtr(self));
    if (!d->list)
        return ZTe_OK;
    return CkptBoundary([&]() -> ZTresult {
        ConfigValue* item = ConfigListAppend(d->tool, d->list);
        if (!item || !ConfigSet(item, name ? name : "", type, text ? text : ""))
            return ZTe_NOACCESS;
        return ZTe_OK;
    });
}

ZTresult S_Integer(void* self, const char* name, int32_t value) noexcept
{
    char text[32];
    snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return Append(self, name, "integer", text);
}

ZTresult S_Float(void* self, const char* name, double value) noexcept
{
    char text[400];
    snprintf(text, sizeof(text), "%f", value);
    return Append(self, name, "float", text);
}

ZTresult S_String(void* self, const char* name, const char* text) noexcept
{
    return Append(self, name, "string", text);
}

// The raw text of a value object into buffer (kRawSize bytes); 0 when the
// value has no raw text conversion or the encoding fails.
int RawText(void* value, char* buffer)
{
    auto* raw = static_cast<IZtValueText*>(XObjectQuery(value, GUIDLookup(ZT_GUID_VALUERAWTEXT)));
    if (!raw)
        return 0;
    buffer[0] = 0;
    const ZTresult code = raw->table->Encode(raw, buffer, kRawSize);
    XObjectRelease(raw);
    buffer[kRawSize - 1] = 0;
    return ZT_FAILED(code) ? 0 : 1;
}

ZTresult S_Value(void* self, const char* name, void* value) noexcept
{
    auto* d = static_cast<SeqData*>(XObjectPtr(self));
    if (!d->list || !value)
        return ZTe_OK;
    char* buffer = static_cast<char*>(AllocHeap(kRawSize));
    if (!buffer)
        return ZTe_OK;
    const int ok = CkptGuard<int>(0, [&] { return RawText(value, buffer); });
    if (ok)
        Append(self, name, "value", buffer);
    FreeHeap(buffer, kRawSize);
    return ZTe_OK;
}

IZtAttrSequenceTable s_seqTable = {nullptr, nullptr, nullptr, S_Integer, S_Float, S_String, S_Value};

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

// Writes every attribute of the tool through the sequence, in index order.
void WalkAttributes(IZtAttributes* a, void* seq)
{
    auto* s = static_cast<IZtAttrSequence*>(seq);
    const int n = a->table->Count(a);
    for (int i = 0; i < n; ++i) {
        const uint32_t u = static_cast<uint32_t>(i);
        int32_t kind = 0;
        const char* name = nullptr;
        if (ZT_FAILED(a->table->Type(a, u, &kind)) || ZT_FAILED(a->table->Name(a, u, &name)))
            continue;
        switch (kind) {
        case EXOKIND_INTEGER: {
            int32_t v = 0;
            if (!ZT_FAILED(a->table->GetInt(a, u, &v)))
                s->table->Integer(s, name, v);
            break;
        }
        case EXOKIND_FLOAT: {
            double v = 0.0;
            if (!ZT_FAILED(a->table->GetFlt(a, u, &v)))
                s->table->Float(s, name, v);
            break;
        }
        case EXOKIND_STRING: {
            char text[1024] = "";
            if (!ZT_FAILED(a->table->GetString(a, u, text, sizeof(text))))
                s->table->String(s, name, text);
            break;
        }
        default: {
            void* value = nullptr;
            if (!ZT_FAILED(a->table->Value(a, u, &value, 0)) && value) {
                s->table->Value(s, name, value);
                XObjectRelease(value);
            }
            break;
        }
        }
    }
}

// --- Tool items ---

const char* ItemName(ConfigValue* item)
{
    const char* name = nullptr;
    ConfigGet(item, &name, nullptr, nullptr);
    return name;
}

void ClearAttrs(ConfigValue* item, ConfigParm* attrParm)
{
    for (int i = ConfigListCount(item, attrParm) - 1; i >= 0; --i)
        ConfigRemValue(ConfigListByIndex(item, attrParm, i));
}

ConfigParm* ToolParm(int cache)
{
    return cache ? g_tpipe.parms.cacheTool : g_tpipe.parms.presetTool;
}

ConfigParm* AttrParm(int cache)
{
    return cache ? g_tpipe.parms.cacheAttr : g_tpipe.parms.presetAttr;
}

ConfigParm* HashParm(int cache)
{
    return cache ? g_tpipe.parms.cache : g_tpipe.parms.preset;
}

ConfigValue* FindEntry(int cache, const char* name)
{
    ConfigValue* lists = TPipeLists(0);
    return lists && name ? ConfigFindHash(lists, HashParm(cache), name) : nullptr;
}

} // namespace

void TPipeDefineSequence()
{
    if (XCOMSetPacket(kSeqType, sizeof(SeqData), nullptr, nullptr))
        return;
    XCOMDefineObject(kSeqType, nullptr);
    XCOMSetPacket(kSeqType, sizeof(SeqData), nullptr, nullptr);
    XCOMAddInterface(kSeqType, g_tpipe.seqGuid, &s_seqTable);
}

void* TPipeSequenceAllocate(ConfigParm* attrParm, ConfigValue* toolItem)
{
    SeqData d = {attrParm, toolItem};
    return XObjectAllocate(kSeqType, &d, nullptr);
}

ConfigValue* TPipeLists(int create)
{
    return ConfigFindAtom(nullptr, g_tpipe.parms.lists, create);
}

ConfigValue* TPipeFindToolItem(ConfigValue* entry, ConfigParm* toolParm, const char* name)
{
    const int n = entry ? ConfigListCount(entry, toolParm) : 0;
    for (int i = 0; name && i < n; ++i) {
        ConfigValue* item = ConfigListByIndex(entry, toolParm, i);
        const char* itemName = ItemName(item);
        if (itemName && strcmp(itemName, name) == 0)
            return item;
    }
    return nullptr;
}

int TPipeApplyAttrs(ConfigValue* toolItem, ConfigParm* attrParm, IZtAttributes* a)
{
    const int n = toolItem ? ConfigListCount(toolItem, attrParm) : 0;
    for (int i = 0; a && i < n; ++i) {
        const char* name = nullptr;
        const char* type = nullptr;
        const char* text = nullptr;
        if (!ConfigGet(ConfigListByIndex(toolItem, attrParm, i), &name, &type, &text) || !name)
            continue;
        uint32_t index = 0;
        int32_t kind = 0;
        if (ZT_FAILED(a->table->Lookup(a, name, &index)) || ZT_FAILED(a->table->Type(a, index, &kind)))
            continue;
        const char* value = text ? text : "";
        switch (kind) {
        case EXOKIND_INTEGER:
            a->table->SetInt(a, index, static_cast<int32_t>(strtol(value, nullptr, 10)));
            break;
        case EXOKIND_FLOAT:
            a->table->SetFlt(a, index, strtod(value, nullptr));
            break;
        case EXOKIND_STRING:
            a->table->SetString(a, index, value);
            break;
        default: {
            void* object = nullptr;
            if (ZT_FAILED(a->table->Value(a, index, &object, 1)) || !object)
                break;
            auto* raw = static_cast<IZtValueText*>(XObjectQuery(object, GUIDLookup(ZT_GUID_VALUERAWTEXT)));
            if (raw) {
                raw->table->Decode(raw, value);
                XObjectRelease(raw);
            }
            XObjectRelease(object);
            break;
        }
        }
    }
    return n;
}

ZTresult TPipeWriteTool(ConfigValue* entry, int cache, ToolPipeEntry* e, uint32_t flags, int attributes)
{
    return CkptInner<ZTresult>(ZTe_FAILED, [&]() -> ZTresult {
        ConfigParm* toolParm = ToolParm(cache);
        ConfigParm* attrParm = AttrParm(cache);
        ConfigValue* item = TPipeFindToolItem(entry, toolParm, e->name);
        if (item)
            ClearAttrs(item, attrParm);
        else
            item = ConfigListAppend(entry, toolParm);
        if (!item || !ConfigSet(item, e->name, static_cast<int32_t>(flags), e->task))
            return ZTe_OK;
        if (!attributes)
            return ZTe_OK;
        if (!e->toolIfc->table->Sequence) {
            DBfail(TPIPE_SOURCE, __LINE__, "Whoa! NULL Tool Sequence Method!", "Hold on, I'm going down");
            return ZTe_OK;
        }
        void* seq = TPipeSequenceAllocate(attrParm, item);
        if (!seq)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, ReleaseArm, seq);
        ZTresult code = e->toolIfc->table->Sequence(e->toolIfc, seq);
        if (code == ZTe_NOTIMPL) {
            code = ZTe_OK;
            if (e->attrs)
                WalkAttributes(e->attrs, seq);
        }
        return code;
    });
}

void TPipeApplyStored(ToolPipeEntry* e)
{
    const char* key = e->preset ? e->preset->name : e->name;
    ConfigValue* entry = FindEntry(1, key);
    int cache = 1;
    if (!entry || ConfigListCount(entry, ToolParm(1)) == 0) {
        entry = FindEntry(0, key);
        cache = 0;
    }
    if (ConfigValue* item = TPipeFindToolItem(entry, ToolParm(cache), e->name))
        TPipeApplyAttrs(item, AttrParm(cache), e->attrs);
}

// --- Cache of retired tools ---

void TPipeCacheRetired(ToolPipe* pipe, int index)
{
    CkptInnerVoid([&] {
        ToolPipeEntry* e = TPipeEntry(pipe, index);
        ConfigValue* lists = TPipeLists(1);
        if (!e || !lists)
            return;
        if (e->flags & TOOLF_LOCKED) {
            ConfigValue* entry = e->preset ? FindEntry(1, e->preset->name) : nullptr;
            ConfigValue* item =
                entry && index < ConfigListCount(entry, ToolParm(1)) ? ConfigListByIndex(entry, ToolParm(1), index)
                                                                      : nullptr;
            if (!item)
                return;
            TPipeApplyAttrs(item, AttrParm(1), e->attrs);
        }
        ConfigValue* entry = ConfigAddHash(lists, g_tpipe.parms.cache, e->preset ? e->preset->name : e->name);
        if (entry)
            TPipeWriteTool(entry, 1, e, e->flags, 1);
    });
}

// --- Stored presets ---

namespace {

ZTresult Store(ToolPipe* pipe, int cache, int noAttributes)
{
    return CkptInner<ZTresult>(ZTe_FAILED, [&]() -> ZTresult {
        ToolPreset* p = TPipePresetOf(pipe);
        if (!p)
            return ZTe_FAILED;
        if (p->flags & 1)
            return ZTe_OK;
        ConfigValue* lists = TPipeLists(0);
        if (!lists)
            return ZTe_FAILED;
        ConfigValue* entry = ConfigAddHash(lists, HashParm(cache), p->name);
        if (!entry)
            return ZTe_FAILED;
        ZTresult code = ZTe_OK;
        for (int i = 0; i < ToolPipeCount(pipe); ++i) {
            ToolPipeEntry* e = TPipeEntry(pipe, i);
            if (!e->tool)
                continue;
            const uint32_t flags = e->flags & ~static_cast<uint32_t>(TOOLF_RUNTIME);
            code = TPipeWriteTool(entry, cache, e, flags, !noAttributes && !(e->flags & TOOLF_NOATTRS));
        }
        return code;
    });
}

} // namespace

void TPipeStoreAtCreation(const char* name, ToolPipe* source)
{
    ConfigValue* lists = TPipeLists(0);
    if (!lists)
        return;
    ConfigValue* entry = ConfigAddHash(lists, g_tpipe.parms.preset, name);
    if (ConfigValue* cached = ConfigFindHash(lists, g_tpipe.parms.cache, name))
        ConfigRemValue(cached);
    for (int i = 0; entry && i < ToolPipeCount(source); ++i) {
        ToolPipeEntry* e = TPipeEntry(source, i);
        TPipeWriteTool(entry, 0, e, e->flags & ~static_cast<uint32_t>(TOOLF_RUNTIME),
                       !(e->flags & TOOLF_NOATTRS));
    }
}

void TPipeRemoveStored(const char* name)
{
    if (ConfigValue* entry = FindEntry(0, name))
        ConfigRemValue(entry);
}

ZTresult TPipeLoad(const char* name, int cache)
{
    return CkptInner<ZTresult>(ZTe_FAILED, [&]() -> ZTresult {
        ConfigValue* entry = FindEntry(cache, name);
        if (!entry)
            return ZTe_FAILED;
        ToolPipe* pipe = ToolPresetLookup(name, 0);
        const bool existed = pipe != nullptr;
        if (!pipe)
            pipe = ToolPresetCreate(name, nullptr, 0);
        if (!pipe)
            CkptRecover(ZTe_FAILED);
        const int n = ConfigListCount(entry, ToolParm(cache));
        for (int i = 0; i < n; ++i) {
            ConfigValue* item = ConfigListByIndex(entry, ToolParm(cache), i);
            const char* toolName = nullptr;
            int32_t flags = 0;
            if (!ConfigGet(item, &toolName, &flags, nullptr) || !toolName)
                continue;
            char copy[256];
            snprintf(copy, sizeof(copy), "%s", toolName);
            if (!ToolPipeAdd(pipe, copy))
                continue;
            const int k = ToolPipeNameIndex(pipe, copy);
            ToolPipeEntry* e = TPipeEntry(pipe, k);
            if (!e)
                continue;
            e->flags = static_cast<uint32_t>(flags) & ~static_cast<uint32_t>(TOOLF_RUNTIME);
            TPipeApplyAttrs(item, AttrParm(cache), e->attrs);
        }
        if (existed)
            ToolPresetNotify(TOOLPRESET_RELOADED, const_cast<char*>(name));
        return ZTe_OK;
    });
}

int TPipeFillSingle(const char* name, ToolPipe* pipe)
{
    ConfigValue* lists = TPipeLists(1);
    ConfigValue* entry = lists ? ConfigFindHash(lists, g_tpipe.parms.cache, name) : nullptr;
    const int n = entry ? ConfigListCount(entry, ToolParm(1)) : 0;
    int added = 0;
    for (int i = 0; i < n; ++i) {
        ConfigValue* item = ConfigListByIndex(entry, ToolParm(1), i);
        const char* toolName = nullptr;
        int32_t flags = 0;
        if (!ConfigGet(item, &toolName, &flags, nullptr) || !toolName)
            continue;
        char copy[256];
        snprintf(copy, sizeof(copy), "%s", toolName);
        if (!ToolPipeAdd(pipe, copy))
            continue;
        added++;
        ToolPipeEntry* e = TPipeEntry(pipe, ToolPipeNameIndex(pipe, copy));
        if (!e) {
            DBfail(TPIPE_SOURCE, __LINE__, "Ooops preset missing tool named: ", copy);
            continue;
        }
        e->flags = static_cast<uint32_t>(flags) & ~static_cast<uint32_t>(TOOLF_RUNTIME);
        TPipeApplyAttrs(item, AttrParm(1), e->attrs);
    }
    return added;
}

// The first synchronisation loads every stored preset and gives their
// entries the flags of the cache.
void TPipePresetSync(ConfigParm*, int direction)
{
    if (direction != CONFIG_SYNC_APPLY || g_tpipe.presetsLoaded)
        return;
    g_tpipe.presetsLoaded = 1;
    OrdArray names;
    OrdInit(&names);
    CkptInnerVoid([&] {
        ConfigValue* lists = TPipeLists(0);
        if (!lists)
            return;
        CkptArm1(1, [](void* a) { OrdFreeAllStrings(static_cast<OrdArray*>(a)); }, &names);
        const int n = ConfigHashCount(lists, g_tpipe.parms.preset);
        for (int i = 0; i < n; ++i) {
            const char* key = nullptr;
            if (ConfigGetHash(ConfigHashByIndex(lists, g_tpipe.parms.preset, i), &key) && key)
                OrdAppend(&names, StringCopy(key));
        }
        for (uint32_t i = 0; i < names.count; ++i)
            ToolPresetRecall(static_cast<const char*>(names.items[i]));
        for (uint32_t i = 0; i < names.count; ++i) {
            const char* name = static_cast<const char*>(names.items[i]);
            ConfigValue* cached = FindEntry(1, name);
            ToolPipe* pipe = ToolPresetLookup(name, 0);
            const int tools = cached && pipe ? ConfigListCount(cached, ToolParm(1)) : 0;
            for (int k = 0; k < tools; ++k) {
                const char* toolName = nullptr;
                int32_t flags = 0;
                if (!ConfigGet(ConfigListByIndex(cached, ToolParm(1), k), &toolName, &flags, nullptr) || !toolName)
                    continue;
                ToolPipeEntry* e = TPipeEntry(pipe, ToolPipeNameIndex(pipe, toolName));
                if (e)
                    e->flags = static_cast<uint32_t>(flags) & ~static_cast<uint32_t>(TOOLF_RUNTIME);
            }
        }
    });
}

extern "C" {

ZTresult ToolPresetStore(ToolPipe* pipe, int noAttributes)
{
    ZT_ASSERT_MAIN_THREAD();
    return Store(pipe, 0, noAttributes);
}

ZTresult ToolPresetWriteCache(ToolPipe* pipe)
{
    ZT_ASSERT_MAIN_THREAD();
    return Store(pipe, 1, 0);
}

ZTresult ToolPresetReadCache(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    return TPipeLoad(name, 1);
}

ZTresult ToolPresetRecall(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    return TPipeLoad(name, 0);
}

int ToolPresetClearCache(const char* name, int reset)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<int>(0, [&] {
        ConfigValue* lists = TPipeLists(0);
        if (!lists)
            return 0;
        if (!name) {
            ConfigClear(lists, g_tpipe.parms.cache);
            return 1;
        }
        ConfigValue* cached = ConfigFindHash(lists, g_tpipe.parms.cache, name);
        if (!reset)
            return cached && ConfigRemValue(cached) ? 1 : 0;
        ConfigValue* stored = ConfigFindHash(lists, g_tpipe.parms.preset, name);
        if (!cached || !stored)
            return 0;
        for (int i = ConfigListCount(cached, ToolParm(1)) - 1; i >= 0; --i)
            ConfigRemValue(ConfigListByIndex(cached, ToolParm(1), i));
        const int n = ConfigListCount(stored, ToolParm(0));
        for (int i = 0; i < n; ++i) {
            ConfigValue* from = ConfigListByIndex(stored, ToolParm(0), i);
            ConfigValue* to = ConfigListAppend(cached, ToolParm(1));
            if (!to)
                return 0;
            ConfigRawSet(to, ConfigRawGet(from));
            const int attrs = ConfigListCount(from, AttrParm(0));
            for (int k = 0; k < attrs; ++k) {
                ConfigValue* a = ConfigListAppend(to, AttrParm(1));
                if (a)
                    ConfigRawSet(a, ConfigRawGet(ConfigListByIndex(from, AttrParm(0), k)));
            }
        }
        return 1;
    });
}

int ToolPresetPurge(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* lists = TPipeLists(0);
    if (!lists)
        return 0;
    if (ConfigValue* cached = ConfigFindHash(lists, g_tpipe.parms.cache, name))
        ConfigRemValue(cached);
    if (ConfigValue* stored = ConfigFindHash(lists, g_tpipe.parms.preset, name))
        ConfigRemValue(stored);
    return 1;
}

int ToolPresetConfigTest(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* lists = TPipeLists(0);
    if (!lists)
        return 0;
    int mask = 0;
    if (ConfigValue* cached = ConfigAddHash(lists, g_tpipe.parms.cache, name))
        mask += 0x400000 + (ConfigTestValue(cached) << 16);
    if (ConfigValue* stored = ConfigFindHash(lists, g_tpipe.parms.preset, name))
        mask += 0x40 + ConfigTestValue(stored);
    return mask;
}

int ToolPresetExportConfig(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* lists = TPipeLists(0);
    const int n = lists ? ConfigHashCount(lists, g_tpipe.parms.preset) : 0;
    int marked = 0;
    for (int i = 0; i < n; ++i) {
        ConfigValue* v = ConfigHashByIndex(lists, g_tpipe.parms.preset, i);
        if (ConfigTestValue(v) & 1) {
            ConfigExportValue(v, 1);
            marked++;
        }
    }
    return marked;
}

int ToolPresetStashCount(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* lists = TPipeLists(1);
    return lists ? ConfigHashCount(lists, g_tpipe.parms.preset) : 0;
}

const char* ToolPresetStashName(int index)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* lists = TPipeLists(1);
    if (!lists || index < 0 || index >= ConfigHashCount(lists, g_tpipe.parms.preset))
        return nullptr;
    const char* key = nullptr;
    ConfigGetHash(ConfigHashByIndex(lists, g_tpipe.parms.preset, index), &key);
    return key;
}

} // extern "C"
