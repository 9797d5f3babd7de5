// svec_packet.cpp -- packet declarations, categories and their indexes, the
// "vecPacket" object, and the vector system's start and stop.
#include <stdlib.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/module.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "svec_catalog_internal.h"
#include "svec_internal.h"

namespace {

const char kPacketClass[] = "vectorPacket";
const char kPacketObject[] = "vecPacket";
const char kCategoryTag[] = "vpacket.category";
const int32_t kFirstCapacity = 64;

// The one-entry lookup cache: an immutable pair, swapped as one pointer;
// one pair a category, naming it by the category's own copy of its name
// (a caller's buffer may later hold another name at the same address).
struct CachePair
{
    const char* name;
    VPacketCategory* category;
};

ZtModuleCount s_module;
std::recursive_mutex s_lock;
OrdArray s_categories; // VPacketCategory*
OrdArray s_pairs;      // CachePair*, kept until shutdown
std::atomic<const CachePair*> s_cache{nullptr};
VPacket* s_lastDefined;
const ZtGUID* s_packetGuid;

// --- Declarations ---

void FreeDefinition(void* definition)
{
    FreeHeap(definition, sizeof(VPacket));
}

void ReleaseDefault(void* data, int flag)
{
    if (flag)
        return;
    auto* def = static_cast<VPacket*>(data);
    if (void* object = def->defaultObject) {
        def->defaultObject = nullptr;
        XObjectRelease(object);
    }
}

void* QueryDefault(void* data, const ZtGUID* guid, void*)
{
    auto* def = static_cast<VPacket*>(data);
    if (def->objectInterface && def->defaultObject && GUIDCompare(guid, def->objectInterface) == 0)
        return XObjectAddRef(def->defaultObject);
    return nullptr;
}

// The instance factory of every "vectorPacket" server of this library.
void* MakeInstance(void* data)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* def = static_cast<VPacket*>(data);
        void* instance = XObjectAllocate(kPacketObject, def, nullptr);
        CkptArm1(
            0, [](void* p) { XObjectRelease(p); }, instance);
        if (def->objectInterface && !def->defaultObject) {
            void* objectData = def->construct ? def->construct(def) : &def->defaultObject;
            def->defaultObject =
                XObjectSubAllocate(def->className, objectData, instance, def->objectInterface);
        }
        return instance;
    });
}

// --- Categories ---

void FreeEntry(VPacketEntry* entry)
{
    if (entry->object)
        ServerDelete(entry->object);
    StringFree(entry->category);
    FreeHeap(entry, sizeof(VPacketEntry));
}

void FreeCategory(void* element)
{
    auto* cat = static_cast<VPacketCategory*>(element);
    VPacketEntry** index = cat->index.load(std::memory_order_relaxed);
    int32_t count = cat->count.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i)
        FreeEntry(index[i]);
    if (cat->entries)
        HashDestroy(cat->entries);
    if (index)
        FreeHeap(index, sizeof(VPacketEntry*) * static_cast<size_t>(cat->capacity));
    // Retired arrays had the capacities 64, 128, ... in order.
    for (uint32_t i = 0; i < cat->retired.count; ++i)
        FreeHeap(cat->retired.items[i], sizeof(VPacketEntry*) * (static_cast<size_t>(kFirstCapacity) << i));
    OrdFree(&cat->retired);
    StringFree(cat->name);
    cat->~VPacketCategory();
    FreeHeap(cat, sizeof(VPacketCategory));
}

uint32_t EntryHash(const void* element)
{
    return HashStringIndex(static_cast<const VPacketEntry*>(element)->name);
}

void StoreCache(VPacketCategory* cat)
{
    for (uint32_t i = 0; i < s_pairs.count; ++i) {
        auto* pair = static_cast<const CachePair*>(s_pairs.items[i]);
        if (pair->category == cat) {
            s_cache.store(pair, std::memory_order_release);
            return;
        }
    }
    // The pair's free is armed in a frame of its own: once listed, the pair
    // belongs to the list, whatever fails later in the caller's frame.
    CkptInnerVoid([&] {
        auto* pair = static_cast<CachePair*>(StdAlloc(sizeof(CachePair)));
        CkptArm2PS(0, StdFreeArm, pair, sizeof(CachePair));
        pair->name = cat->name;
        pair->category = cat;
        OrdAppend(&s_pairs, pair);
        s_cache.store(pair, std::memory_order_release);
    });
}

// The entry of name and key in the category (key 0 takes the first of the
// name); called under the lock.
VPacketEntry* FindEntry(VPacketCategory* cat, const char* name, int key)
{
    VPacketEntry* found = nullptr;
    for (auto* e = static_cast<VPacketEntry*>(HashLookup(cat->entries, HashStringIndex(name))); e;
         e = e->chain) {
        if (strcmp(e->name, name) == 0 && (key == 0 || e->key == key) && (!found || e->index < found->index))
            found = e;
    }
    return found;
}

// Appends an entry to the index array, growing it into a new array that is
// published before the count.
void AppendIndex(VPacketCategory* cat, VPacketEntry* entry)
{
    int32_t count = cat->count.load(std::memory_order_relaxed);
    VPacketEntry** index = cat->index.load(std::memory_order_relaxed);
    if (count == cat->capacity) {
        int32_t capacity = cat->capacity ? cat->capacity * 2 : kFirstCapacity;
        size_t bytes = sizeof(VPacketEntry*) * static_cast<size_t>(capacity);
        auto* grown = static_cast<VPacketEntry**>(StdAlloc(bytes));
        CkptArm2PS(0, StdFreeArm, grown, bytes);
        if (index) {
            // The replaced array stays until shutdown: a reader may hold it.
            OrdAppend(&cat->retired, index);
            memcpy(grown, index, sizeof(VPacketEntry*) * static_cast<size_t>(count));
        }
        cat->capacity = capacity;
        index = grown;
        cat->index.store(grown, std::memory_order_release);
    }
    index[count] = entry;
    cat->count.store(count + 1, std::memory_order_release);
}

// Makes the entry of a server in the category; under the lock.
VPacketEntry* MakeEntry(VPacketCategory* cat, ServerRecord* server, const char* word, int key)
{
    return CkptInner<VPacketEntry*>(nullptr, [&] {
        auto* entry = static_cast<VPacketEntry*>(StdAlloc(sizeof(VPacketEntry)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(VPacketEntry));
        entry->object = ServerAllocate(server);
        CkptArm1(
            0, [](void* p) { ServerDelete(p); }, entry->object);
        entry->category = StringCopy(word);
        CkptArm1(
            0, [](void* p) { StringFree(static_cast<char*>(p)); }, entry->category);
        entry->name = ServerName(server);
        entry->key = key;
        auto* def = static_cast<VPacket*>(XObjectPtr(entry->object));
        entry->objectInterface = def->objectInterface;
        entry->handlers = def->handlers;
        entry->size = def->objectInterface ? static_cast<int32_t>(sizeof(void*)) : def->size;
        entry->index = cat->count.load(std::memory_order_relaxed);
        HashAdd(cat->entries, entry);
        CkptArm2(
            0, [](void* t, void* e) { HashRemove(static_cast<HashTable*>(t), e); }, cat->entries, entry);
        AppendIndex(cat, entry);
        return entry;
    });
}

int LookupIndex(const char* category, const char* name, int key, int line)
{
    if (!category) {
        DBfail("svec", line, "got to have a category!", nullptr);
        return -1;
    }
    if (!name)
        return -1;
    return CkptInner<int>(-1, [&] {
        VPacketCategory* cat = SVecCategory(category);
        std::lock_guard<std::recursive_mutex> guard(s_lock);
        if (VPacketEntry* e = FindEntry(cat, name, key))
            return e->index;
        ServerRecord* server = HostLookupServer(kPacketClass, name, 0);
        if (!server)
            return -1;
        const char* tag = ServerGetInfoTag(server, kCategoryTag);
        if (!tag)
            return -1;
        const char* text = PullWhite(tag);
        while (*text) {
            char word[256];
            if (strcspn(text, " \t") >= sizeof(word))
                return -1;
            text = PullWord(text, word);
            if (strcmp(word, cat->name) == 0) {
                VPacketEntry* e = MakeEntry(cat, server, word, key);
                return e ? e->index : -1;
            }
        }
        return -1;
    });
}

// The category for a read (made empty when new; null for a null name or a
// failure).
VPacketCategory* ReadCategory(const char* name)
{
    if (!name)
        return nullptr;
    return CkptGuard<VPacketCategory*>(nullptr, [&] { return SVecCategory(name); });
}

// The categories and the look-up cache: freed at the last stop, and by a
// start that fails after making them.
void FreeDeclarations()
{
    s_cache.store(nullptr, std::memory_order_release);
    OrdFreeAll(&s_categories, FreeCategory);
    for (uint32_t i = 0; i < s_pairs.count; ++i)
        FreeHeap(s_pairs.items[i], sizeof(CachePair));
    OrdFree(&s_pairs);
    s_lastDefined = nullptr;
}

} // namespace

std::recursive_mutex& SVecLock()
{
    return s_lock;
}

VPacketCategory* SVecCategory(const char* name)
{
    const CachePair* pair = s_cache.load(std::memory_order_acquire);
    if (pair && (pair->name == name || strcmp(pair->name, name) == 0))
        return pair->category;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    for (uint32_t i = 0; i < s_categories.count; ++i) {
        auto* cat = static_cast<VPacketCategory*>(s_categories.items[i]);
        if (strcmp(cat->name, name) == 0) {
            StoreCache(cat);
            return cat;
        }
    }
    return CkptInner<VPacketCategory*>(nullptr, [&] {
        auto* cat = new (StdAlloc(sizeof(VPacketCategory))) VPacketCategory();
        CkptArm1(0, FreeCategory, cat);
        cat->name = StringCopy(name);
        cat->entries = HashCreate(EntryHash);
        OrdAppend(&s_categories, cat);
        CkptArm1(
            0, [](void* c) { OrdRemoveElt(&s_categories, c); }, cat);
        StoreCache(cat);
        return cat;
    });
}

VPacketEntry* SVecEntry(VPacketCategory* cat, int index)
{
    if (!cat || index < 0 || index >= cat->count.load(std::memory_order_acquire))
        return nullptr;
    return cat->index.load(std::memory_order_acquire)[index];
}

extern "C" {

// --- Declaring packets ---

void VPacketDefine(const char* category, const char* name, const VPacketHandlers* handlers, int size)
{
    // The definition goes on the clean-up list before a server can point at
    // it, so a failure later on never leaves a server with freed data.
    VPacket* def = CkptInner<VPacket*>(nullptr, [&] {
        auto* made = static_cast<VPacket*>(StdAlloc(sizeof(VPacket)));
        CkptArm2PS(0, StdFreeArm, made, sizeof(VPacket));
        made->handlers = handlers;
        made->size = size;
        GlobalListSetCleanup(FreeDefinition, made);
        return made;
    });
    if (!def)
        return;
    CkptInner<int>(0, [&] {
        ServerRecord* server = HostAddBuiltIn(kPacketClass, name, MakeInstance, def);
        if (!category)
            DBfail("svec", 2958, "got to have at least one category!", nullptr);
        HostAddTag(server, kCategoryTag, category);
        s_lastDefined = def;
        return 1;
    });
}

void VPacketSetObject(const ZtGUID* guid, const char* className, VPacketConstructFn construct)
{
    VPacket* def = s_lastDefined;
    if (!def) {
        DBfail("svec", __LINE__, "no packet declared before VPacketSetObject", nullptr);
        return;
    }
    def->objectInterface = guid;
    def->className = className;
    def->construct = construct;
}

// --- Indexes ---

int VPacketOffset(const char* category, const char* name)
{
    return LookupIndex(category, name, 0, 2771);
}

int VPacketItemOffset(const char* category, const char* name, int key)
{
    return LookupIndex(category, name, key, 2781);
}

int VPacketDefCount(const char* category)
{
    VPacketCategory* cat = ReadCategory(category);
    return cat ? cat->count.load(std::memory_order_acquire) : 0;
}

const char* VPacketName(const char* category, int index)
{
    VPacketEntry* e = SVecEntry(ReadCategory(category), index);
    return e ? e->name : nullptr;
}

int VPacketSize(const char* category, int index)
{
    VPacketEntry* e = SVecEntry(ReadCategory(category), index);
    return e ? e->size : -1;
}

void* VPacketInterface(const char* category, int index)
{
    VPacketEntry* e = SVecEntry(ReadCategory(category), index);
    return e ? e->object : nullptr;
}

// --- Start and stop ---

int SVecStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(HostStartup, HostShutdown);
        s_packetGuid = GUIDSetAlias(kPacketClass, "47936962-B531-533E-A912-43A252345950");
        OrdInit(&s_categories);
        OrdInit(&s_pairs);
        CkptArm0(0, FreeDeclarations);
        if (!XCOMSetPacket(kPacketObject, 0, nullptr, nullptr)) {
            // The first life of the vector system defines its object types.
            XCOMDefineObject(kPacketObject, ReleaseDefault);
            XCOMSetContainer2(kPacketObject, QueryDefault);
            XCOMAddInterface(kPacketObject, s_packetGuid, &g_svecPacketTable);
        }
        SVecTypesStartup();
        CkptArm0(0, SVecTypesShutdown);
        SVecIfaceStartup();
        CkptArm0(0, [] {
            for (int32_t& index : g_svecCatalogIndex)
                index = -1;
        });
        SVecCatalogStart();
        s_lastDefined = nullptr; // no object binding for start-up's own packets
    });
}

int SVecShutdown(void)
{
    int result = 0;
    ZtModuleStop(s_module, [&] {
        SVecCatalogStop();
        SVecTypesShutdown();
        FreeDeclarations();
        HostShutdown();
        result = 1;
    });
    return result;
}

} // extern "C"
