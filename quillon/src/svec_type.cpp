// svec_type.cpp -- vector types: pools of type records, adding packets and
// their offsets, merging, copying and comparing types, the render sample
// type, the shading contexts' output types and the "vectorType" object.
//
// Sections: Pools, Records, Adding packets, Reading, Comparing, Kept types,
// Object type.
#include <stdlib.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include "svec_internal.h"

namespace {

const char kTypeObject[] = "vectorType";
const char kSample[] = "sample";
const int32_t kSamplePoolSlots = 1000;
const int32_t kPoolSlots = 100;

const ZtGUID* s_typeGuid;
OrdArray s_pools;        // VTypePool*
OrdArray s_retired;      // blocks replaced by pool growth
OrdArray s_retiredSizes; // their sizes (as pointers)
void* s_renderType;
void* s_contextTypes[3]; // surface, environment, light
std::atomic<int> s_countEnabled{0};
std::atomic<int> s_allocations{0};
std::atomic<int> s_adds{0};

struct
{
    ZT_COMMON_SLOTS;
    const char* (*Category)(void* self);
    int32_t (*Test)(void* self, int32_t index);
    int32_t (*Count)(void* self, int32_t select);
    int32_t (*ByIndex)(void* self, int32_t select, int32_t position, int32_t* flags);
} s_typeTable;

// --- Pools ---

template <class T>
T* AllocArray(int64_t n)
{
    if (n <= 0)
        return nullptr;
    auto* block = static_cast<T*>(StdAlloc(sizeof(T) * static_cast<size_t>(n)));
    CkptArm2PS(0, StdFreeArm, block, sizeof(T) * static_cast<size_t>(n));
    return block;
}

template <class T>
void FreeArray(T* block, int64_t n)
{
    if (block)
        FreeHeap(block, sizeof(T) * static_cast<size_t>(n));
}

int32_t* AllocOffsets(int64_t n)
{
    int32_t* block = AllocArray<int32_t>(n);
    for (int64_t i = 0; i < n; ++i)
        block[i] = -1;
    return block;
}

// Keeps a replaced block until shutdown (a reader may still hold it).
template <class T>
void Retire(T* block, int64_t n)
{
    if (!block)
        return;
    OrdAppend(&s_retired, block);
    CkptArm1(
        0, [](void* b) { OrdRemoveElt(&s_retired, b); }, block);
    OrdAppend(&s_retiredSizes,
              reinterpret_cast<void*>(static_cast<uintptr_t>(sizeof(T) * static_cast<size_t>(n))));
    CkptArm0(0, [] { OrdPop(&s_retiredSizes); });
}

// Points the slot at its parts of the pool's storage.
void PointSlot(VTypePool* pool, VType* rec)
{
    int64_t base = static_cast<int64_t>(rec->slot) * pool->perType;
    rec->entries.store(pool->entries ? pool->entries + base : nullptr, std::memory_order_release);
    rec->gets.store(pool->lists ? pool->lists + 2 * base : nullptr, std::memory_order_release);
    rec->sets.store(pool->lists ? pool->lists + 2 * base + pool->perType : nullptr,
                    std::memory_order_release);
    rec->offsets.store(pool->offsets ? pool->offsets + base : nullptr, std::memory_order_release);
    rec->tableLength.store(pool->perType, std::memory_order_release);
    rec->capacity = pool->perType;
}

// Fills new get and set arrays from the entries by their flags (their
// counts stay: readers may read them).
void RebuildLists(VType* rec, int32_t* gets, int32_t* sets)
{
    VTypeEntry* entries = rec->entries.load(std::memory_order_relaxed);
    int32_t g = 0;
    int32_t st = 0;
    for (int32_t i = 0; i < rec->count; ++i) {
        if (entries[i].flags & VTYPE_GET)
            gets[g++] = i;
        if (entries[i].flags & VTYPE_SET)
            sets[st++] = i;
    }
}

VTypePool* MakePool(const char* category)
{
    int32_t perType = VPacketDefCount(category);
    auto* pool = static_cast<VTypePool*>(StdAlloc(sizeof(VTypePool)));
    CkptArm2PS(0, StdFreeArm, pool, sizeof(VTypePool));
    pool->category = category;
    pool->capacity = strcmp(category, kSample) == 0 ? kSamplePoolSlots : kPoolSlots;
    pool->perType = perType;
    pool->records = AllocArray<VType>(pool->capacity);
    pool->used = AllocArray<uint8_t>(pool->capacity);
    int64_t n = static_cast<int64_t>(pool->capacity) * perType;
    pool->entries = AllocArray<VTypeEntry>(n);
    pool->offsets = AllocOffsets(n);
    pool->lists = AllocArray<int32_t>(2 * n);
    for (int32_t i = 0; i < pool->capacity; ++i) {
        VType* rec = new (&pool->records[i]) VType();
        rec->category = category;
        rec->pool = pool;
        rec->slot = i;
        PointSlot(pool, rec);
    }
    OrdAppend(&s_pools, pool);
    return pool;
}

void FreePool(void* element)
{
    auto* pool = static_cast<VTypePool*>(element);
    int64_t n = static_cast<int64_t>(pool->capacity) * pool->perType;
    FreeArray(pool->entries, n);
    FreeArray(pool->offsets, n);
    FreeArray(pool->lists, 2 * n);
    FreeArray(pool->used, pool->capacity);
    FreeArray(pool->records, pool->capacity);
    FreeHeap(pool, sizeof(VTypePool));
}

// Grows every slot of the pool to n category indexes; under the lock. The
// replaced storage is kept until shutdown.
void GrowPool(VTypePool* pool, int32_t n)
{
    CkptInnerVoid([&] {
        int64_t total = static_cast<int64_t>(pool->capacity) * n;
        VTypeEntry* entries = AllocArray<VTypeEntry>(total);
        int32_t* offsets = AllocOffsets(total);
        int32_t* lists = AllocArray<int32_t>(2 * total);
        int64_t old = static_cast<int64_t>(pool->capacity) * pool->perType;
        Retire(pool->entries, old);
        Retire(pool->offsets, old);
        Retire(pool->lists, 2 * old);
        for (int32_t i = 0; i < pool->capacity; ++i) {
            VType* rec = &pool->records[i];
            int64_t base = static_cast<int64_t>(i) * n;
            int32_t length = rec->tableLength.load(std::memory_order_relaxed);
            if (length > 0)
                memcpy(offsets + base, rec->offsets.load(std::memory_order_relaxed),
                       sizeof(int32_t) * length);
            if (rec->count > 0)
                memcpy(entries + base, rec->entries.load(std::memory_order_relaxed),
                       sizeof(VTypeEntry) * rec->count);
        }
        pool->entries = entries;
        pool->offsets = offsets;
        pool->lists = lists;
        pool->perType = n;
        for (int32_t i = 0; i < pool->capacity; ++i) {
            VType* rec = &pool->records[i];
            int64_t base = static_cast<int64_t>(i) * n;
            rec->entries.store(entries + base, std::memory_order_release);
            RebuildLists(rec, lists + 2 * base, lists + 2 * base + n);
            rec->gets.store(lists + 2 * base, std::memory_order_release);
            rec->sets.store(lists + 2 * base + n, std::memory_order_release);
            rec->offsets.store(offsets + base, std::memory_order_release);
            rec->tableLength.store(n, std::memory_order_release);
            rec->capacity = n;
        }
    });
}

// --- Records ---

// Empties a record: no entries, size 0, every offset -1.
void ResetRecord(VType* rec)
{
    int32_t* offsets = rec->offsets.load(std::memory_order_relaxed);
    VTypeEntry* entries = rec->entries.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < rec->count; ++i)
        offsets[entries[i].index] = -1;
    rec->count = rec->getCount = rec->setCount = 0;
    rec->size = 0;
}

// Takes a free slot of a pool of the category (made when all are full).
VType* TakeSlot(const char* category)
{
    std::lock_guard<std::recursive_mutex> guard(SVecLock());
    return CkptInner<VType*>(nullptr, [&] {
        VTypePool* pool = nullptr;
        for (uint32_t i = 0; i < s_pools.count && !pool; ++i) {
            auto* p = static_cast<VTypePool*>(s_pools.items[i]);
            if (p->usedCount < p->capacity && strcmp(p->category, category) == 0)
                pool = p;
        }
        if (!pool) {
            pool = CkptInner<VTypePool*>(nullptr, [&] { return MakePool(category); });
            if (!pool)
                return static_cast<VType*>(nullptr);
        }
        int32_t slot = -1;
        for (int32_t i = pool->hint; i < pool->capacity && slot < 0; ++i)
            if (!pool->used[i])
                slot = i;
        for (int32_t i = 0; i < pool->hint && slot < 0; ++i)
            if (!pool->used[i])
                slot = i;
        pool->used[slot] = 1;
        pool->usedCount++;
        pool->hint = slot + 1;
        VType* rec = &pool->records[slot];
        ResetRecord(rec);
        return rec;
    });
}

void GiveBack(VType* rec)
{
    std::lock_guard<std::recursive_mutex> guard(SVecLock());
    ResetRecord(rec);
    VTypePool* pool = rec->pool;
    pool->used[rec->slot] = 0;
    pool->usedCount--;
    if (rec->slot < pool->hint)
        pool->hint = rec->slot;
}

void TypeReference(void* data, int flag)
{
    if (flag == 0)
        GiveBack(static_cast<VType*>(data));
}

void* Allocate(const char* category, void* master)
{
    if (!category)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        VType* rec = TakeSlot(category);
        if (!rec)
            return nullptr;
        CkptArm1(
            0, [](void* r) { GiveBack(static_cast<VType*>(r)); }, rec);
        void* object = master ? XObjectSubAllocate(kTypeObject, rec, master, s_typeGuid)
                              : XObjectAllocate(kTypeObject, rec, s_typeGuid);
        if (object && s_countEnabled.load(std::memory_order_relaxed))
            s_allocations.fetch_add(1, std::memory_order_relaxed);
        return object;
    });
}

// --- Adding packets ---

VTypeEntry* FindEntry(VType* rec, const char* name, int key)
{
    VTypeEntry* entries = rec->entries.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < rec->count; ++i)
        if (entries[i].key == key && strcmp(entries[i].name, name) == 0)
            return &entries[i];
    return nullptr;
}

VTypeEntry* FindIndex(VType* rec, int index)
{
    VTypeEntry* entries = rec->entries.load(std::memory_order_acquire);
    for (int32_t i = 0; i < rec->count; ++i)
        if (entries[i].index == index)
            return &entries[i];
    return nullptr;
}

// Widens an entry's flags by the set and get bits; the mark stays only when
// the new flags carry it too.
void Widen(VType* rec, VTypeEntry* entry, int flags)
{
    int old = entry->flags;
    entry->flags = ((old | flags) & (VTYPE_SET | VTYPE_GET)) | (old & flags & ~(VTYPE_SET | VTYPE_GET));
    int32_t position = static_cast<int32_t>(entry - rec->entries.load(std::memory_order_relaxed));
    if ((entry->flags & VTYPE_GET) && !(old & VTYPE_GET))
        rec->gets.load(std::memory_order_relaxed)[rec->getCount++] = position;
    if ((entry->flags & VTYPE_SET) && !(old & VTYPE_SET))
        rec->sets.load(std::memory_order_relaxed)[rec->setCount++] = position;
}

// Adds the packet of a category index (or widens its entry).
int AddIndex(VType* rec, int index, const char* name, int key, int flags)
{
    if (index < 0)
        return 0;
    if (VTypeEntry* entry = FindIndex(rec, index)) {
        Widen(rec, entry, flags);
        return 1;
    }
    std::lock_guard<std::recursive_mutex> guard(SVecLock());
    return CkptInner<int>(0, [&] {
        int32_t count = VPacketDefCount(rec->category);
        if (rec->tableLength.load(std::memory_order_relaxed) != count)
            GrowPool(rec->pool, count);
        VTypeEntry* entry = &rec->entries.load(std::memory_order_relaxed)[rec->count++];
        entry->name = name;
        entry->key = key;
        entry->index = index;
        entry->flags = 0;
        entry->offset = VTypeRound(rec->size);
        int32_t size = VPacketSize(rec->category, index);
        rec->size = entry->offset + (size > 0 ? size : 4);
        rec->offsets.load(std::memory_order_relaxed)[index] = entry->offset;
        Widen(rec, entry, flags);
        entry->flags = flags;
        return 1;
    });
}

int AddPacket(void* type, const char* name, int key, int flags)
{
    VType* rec = VTypeRecord(type);
    if (!rec || !name)
        return 0;
    if (VTypeEntry* entry = FindEntry(rec, name, key)) {
        Widen(rec, entry, flags);
        return 1;
    }
    int index = key ? VPacketItemOffset(rec->category, name, key) : VPacketOffset(rec->category, name);
    return AddIndex(rec, index, name, key, flags);
}

// --- Reading ---

int RecFlags(VType* rec, int index)
{
    VTypeEntry* entry = FindIndex(rec, index);
    return entry ? entry->flags : 0;
}

// The chosen entries' positions and count: gets (2 without 1), sets (1
// without 2), else all (null: every position).
const int32_t* Chosen(VType* rec, int select, int32_t* count)
{
    int choice = select & (VTYPE_SET | VTYPE_GET);
    if (choice == VTYPE_GET) {
        *count = rec->getCount;
        return rec->gets.load(std::memory_order_acquire);
    }
    if (choice == VTYPE_SET) {
        *count = rec->setCount;
        return rec->sets.load(std::memory_order_acquire);
    }
    *count = rec->count;
    return nullptr;
}

int RecSelectCount(VType* rec, int select)
{
    int32_t count = 0;
    Chosen(rec, select, &count);
    return count;
}

int RecSelectPacket(VType* rec, int select, int position, int* flags)
{
    int32_t count = 0;
    const int32_t* chosen = Chosen(rec, select, &count);
    if (position < 0 || position >= count) {
        DBfail("svec", 3333, "VType out of range\n", nullptr);
        return 0;
    }
    const VTypeEntry& entry =
        rec->entries.load(std::memory_order_acquire)[chosen ? chosen[position] : position];
    if (flags)
        *flags = entry.flags;
    return entry.index;
}

// A source type: a record of ours, or another object's vector type
// interface (a texture effect), which the view holds a reference to.
struct View
{
    VType* rec = nullptr;
    IZtVectorType* ifc = nullptr;

    explicit View(void* type)
    {
        rec = VTypeRecord(type);
        if (!rec && type)
            ifc = static_cast<IZtVectorType*>(XObjectQuery(type, s_typeGuid));
    }
    ~View()
    {
        if (ifc)
            XObjectRelease(ifc);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    bool Valid() const { return rec || ifc; }
    const char* Category() const { return rec ? rec->category : ifc ? ifc->table->Category(ifc) : nullptr; }
    int Flags(int index) const { return rec ? RecFlags(rec, index) : ifc ? ifc->table->Test(ifc, index) : 0; }
    int Count(int select) const
    {
        return rec ? RecSelectCount(rec, select) : ifc ? ifc->table->Count(ifc, select) : 0;
    }
    int Packet(int select, int position, int* flags) const
    {
        int32_t f = 0;
        int index = rec ? RecSelectPacket(rec, select, position, flags)
                        : ifc->table->ByIndex(ifc, select, position, &f);
        if (ifc && flags)
            *flags = f;
        return index;
    }
};

void MergeByFlags(void* dest, void* source, int select, int swap)
{
    VType* rec = VTypeRecord(dest);
    View src(source);
    if (!rec || !src.Valid())
        return;
    int choice = select & (VTYPE_SET | VTYPE_GET);
    if (choice == 0)
        choice = VTYPE_SET | VTYPE_GET;
    int n = src.Count(choice);
    for (int i = 0; i < n; ++i) {
        int flags = 0;
        int index = src.Packet(choice, i, &flags);
        if (swap) {
            if (select & VTYPE_GET)
                flags = (flags & ~VTYPE_GET) | VTYPE_SET;
            else if (select & VTYPE_SET)
                flags = (flags & ~VTYPE_SET) | VTYPE_GET;
        }
        const char* name = VPacketName(rec->category, index);
        if (name)
            AddPacket(dest, name, 0, flags);
    }
}

// --- Kept types ---

void ReleaseKept(void** slot)
{
    if (void* type = *slot) {
        *slot = nullptr;
        XObjectRelease(type);
    }
}

void* MakeContextType(const char* const* names)
{
    return CkptInner<void*>(nullptr, [&] {
        void* type = VTypeAllocate(kSample);
        CkptArm1(
            0, [](void* t) { XObjectRelease(t); }, type);
        for (; *names; ++names)
            VTypeAddPacket(type, *names, VTYPE_SET);
        return type;
    });
}

// --- Object type ---

const char* Type_Category(void* self) noexcept
{
    return CkptGuard<const char*>(nullptr, [&] { return VTypeCategory(self); });
}

int32_t Type_Test(void* self, int32_t index) noexcept
{
    return CkptGuard<int32_t>(0, [&] { return VTypePacketFlags(self, index); });
}

int32_t Type_Count(void* self, int32_t select) noexcept
{
    return CkptGuard<int32_t>(0, [&] { return VTypeSelectCount(self, select); });
}

int32_t Type_ByIndex(void* self, int32_t select, int32_t position, int32_t* flags) noexcept
{
    return CkptGuard<int32_t>(0, [&] {
        int f = 0;
        int index = VTypeSelectPacket(self, select, position, &f);
        if (flags)
            *flags = f;
        return index;
    });
}

} // namespace

// --- Library-private ---

VType* VTypeRecord(void* type)
{
    if (!type || !XObjectIsType(type, kTypeObject))
        return nullptr;
    return static_cast<VType*>(XObjectPtr(type));
}

const ZtGUID* VTypeGuid()
{
    return s_typeGuid;
}

void SVecTypesStartup()
{
    s_typeGuid = GUIDLookup(ZT_GUID_VECTORTYPE);
    OrdInit(&s_pools);
    OrdInit(&s_retired);
    OrdInit(&s_retiredSizes);
    if (XCOMSetPacket(kTypeObject, 0, nullptr, nullptr))
        return; // an earlier life of the vector system defined the type
    s_typeTable.Category = Type_Category;
    s_typeTable.Test = Type_Test;
    s_typeTable.Count = Type_Count;
    s_typeTable.ByIndex = Type_ByIndex;
    XCOMDefineObject(kTypeObject, TypeReference);
    XCOMAddInterface(kTypeObject, s_typeGuid, &s_typeTable);
}

void SVecTypesShutdown()
{
    ReleaseKept(&s_renderType);
    for (void*& type : s_contextTypes)
        ReleaseKept(&type);
    OrdFreeAll(&s_pools, FreePool);
    for (uint32_t i = 0; i < s_retired.count; ++i)
        FreeHeap(s_retired.items[i], reinterpret_cast<uintptr_t>(s_retiredSizes.items[i]));
    OrdFree(&s_retired);
    OrdFree(&s_retiredSizes);
}

extern "C" {

void* VTypeAllocate(const char* category)
{
    return Allocate(category, nullptr);
}

void* VTypeSubAllocate(const char* category, void* master)
{
    return Allocate(category, master);
}

int VTypeAddPacket(void* type, const char* name, int flags)
{
    return AddPacket(type, name, 0, flags);
}

int VTypeAddItemPacket(void* type, const char* name, int key, int flags)
{
    return AddPacket(type, name, key, flags);
}

void VTypeMerge(void* dest, void* source)
{
    MergeByFlags(dest, source, 0, 0);
}

void VTypeMergeByFlags(void* dest, void* source, int select, int swap)
{
    MergeByFlags(dest, source, select, swap);
}

void* VTypeCopy(void* type)
{
    View src(type);
    if (!src.Valid())
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        void* copy = VTypeAllocate(src.Category());
        CkptArm1(
            0, [](void* t) { XObjectRelease(t); }, copy);
        VTypeMerge(copy, type);
        return copy;
    });
}

void VTypeClear(void* type)
{
    if (VType* rec = VTypeRecord(type))
        ResetRecord(rec);
}

int VTypeAddCategoryPackets(void* type)
{
    VType* rec = VTypeRecord(type);
    if (!rec)
        return 0;
    VPacketCategory* cat = SVecCategory(rec->category);
    int n = VPacketDefCount(rec->category);
    for (int i = 0; i < n; ++i) {
        VPacketEntry* e = SVecEntry(cat, i);
        AddIndex(rec, i, e->name, e->key, VTYPE_SET | VTYPE_GET);
    }
    return n;
}

int VTypeCount(void* type)
{
    VType* rec = VTypeRecord(type);
    return rec ? rec->count : 0;
}

int VTypeSize(void* type)
{
    VType* rec = VTypeRecord(type);
    return rec ? rec->size : 0;
}

int VTypePacketOffset(void* type, int index)
{
    VType* rec = VTypeRecord(type);
    if (!rec || index < 0 || index >= rec->tableLength.load(std::memory_order_acquire))
        return -1;
    return rec->offsets.load(std::memory_order_acquire)[index];
}

int VTypeTestName(void* type, const char* name)
{
    VType* rec = VTypeRecord(type);
    if (!rec || !name)
        return 0;
    VTypeEntry* entry = FindEntry(rec, name, 0);
    return entry ? entry->flags : 0;
}

int VTypeTestNameSet(void* type, const char* name)
{
    return VTypeTestName(type, name) & VTYPE_SET;
}

int VTypeTestNameGet(void* type, const char* name)
{
    return VTypeTestName(type, name) & VTYPE_GET;
}

int VTypeIntersect(void* a, void* b, int swap)
{
    View va(a);
    View vb(b);
    if (!va.Valid() || !vb.Valid())
        return 0;
    int result = 0;
    int n = va.Count(0);
    for (int i = 0; i < n; ++i) {
        int f = 0;
        int index = va.Packet(0, i, &f);
        if (swap)
            f = ((f & 2) >> 1) | ((2 << ((f & 1) * 2)) - 2);
        result |= f & vb.Flags(index);
    }
    return result;
}

int VTypeOverwrite(void* a, void* b)
{
    View va(a);
    View vb(b);
    if (!va.Valid() || !vb.Valid())
        return 0;
    int n = va.Count(VTYPE_SET);
    for (int i = 0; i < n; ++i)
        if (!(vb.Flags(va.Packet(VTYPE_SET, i, nullptr)) & VTYPE_SET))
            return 0;
    return 1;
}

const char* VTypeCategory(void* type)
{
    VType* rec = VTypeRecord(type);
    return rec ? rec->category : nullptr;
}

int VTypePacketFlags(void* type, int index)
{
    VType* rec = VTypeRecord(type);
    return rec ? RecFlags(rec, index) : 0;
}

int VTypeSelectCount(void* type, int select)
{
    VType* rec = VTypeRecord(type);
    return rec ? RecSelectCount(rec, select) : 0;
}

int VTypeSelectPacket(void* type, int select, int position, int* flags)
{
    VType* rec = VTypeRecord(type);
    return rec ? RecSelectPacket(rec, select, position, flags) : 0;
}

void* RenderSampleVType(void)
{
    std::lock_guard<std::recursive_mutex> guard(SVecLock());
    ReleaseKept(&s_renderType);
    return CkptInner<void*>(nullptr, [&] {
        void* type = VTypeAllocate(kSample);
        CkptArm1(
            0, [](void* t) { XObjectRelease(t); }, type);
        VTypeAddCategoryPackets(type);
        DBSprintf("rndr", "Sample Vector Max Size: %d bytes \n", VTypeSize(type));
        s_renderType = type;
        return type;
    });
}

void* ShadeContextOutput(const char* context)
{
    static const char* const kNames[3] = {"surface", "environment", "light"};
    static const char* const kSurface[] = {"shade.output", "surfFlags", "displace", "sample.stencil",
                                           nullptr};
    static const char* const kEnvironment[] = {"environment.color", nullptr};
    static const char* const kLight[] = {"light.color", nullptr};
    static const char* const* const kPackets[3] = {kSurface, kEnvironment, kLight};
    if (!context)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(SVecLock());
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (!s_contextTypes[0]) {
            void* made[3] = {};
            for (int i = 0; i < 3; ++i) {
                made[i] = MakeContextType(kPackets[i]);
                CkptArm1(
                    0, [](void* t) { XObjectRelease(t); }, made[i]);
            }
            for (int i = 0; i < 3; ++i)
                s_contextTypes[i] = made[i];
        }
        for (int i = 0; i < 3; ++i)
            if (strcmp(context, kNames[i]) == 0)
                return s_contextTypes[i];
        return nullptr;
    });
}

void VTypeAddPacketCountEnable(int flag)
{
    s_countEnabled.store(flag, std::memory_order_relaxed);
    s_allocations.store(0, std::memory_order_relaxed);
    s_adds.store(0, std::memory_order_relaxed);
}

int VTypeAllocateCount(void)
{
    return s_allocations.load(std::memory_order_relaxed);
}

int VTypeAddPacketCount(void)
{
    return s_adds.load(std::memory_order_relaxed);
}

} // extern "C"
