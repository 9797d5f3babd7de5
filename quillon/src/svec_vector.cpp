// svec_vector.cpp -- vectors: typed and untyped stacks and lists of packet
// data, their levels (copied on first access), packet access, setting,
// resetting, copying, blending and inverting packets.
//
// Sections: Packet handlers, Levels, Access, Vectors, Stacks and lists,
// Packets, Copy blend invert.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "svec_internal.h"

namespace {

// --- Packet handlers ---

const VPacketHandlers* Handlers(VPacketEntry* e)
{
    return static_cast<VPacket*>(XObjectPtr(e->object))->handlers;
}

// A new level's packet: the default object of an object packet, else the
// initialise method (zeros stay without one).
void InitPacket(VPacketEntry* e, uint8_t* p)
{
    if (e->objectInterface) {
        *reinterpret_cast<void**>(p) = XObjectMorph(e->object, e->objectInterface);
        return;
    }
    const VPacketHandlers* h = Handlers(e);
    if (h && h->initialise && !h->initialise(p))
        CkptRecover(ZTe_FAILED);
}

void ReleaseSlot(uint8_t* p)
{
    void** slot = reinterpret_cast<void**>(p);
    if (void* object = *slot) {
        *slot = nullptr;
        XObjectRelease(object);
    }
}

// Vacates a packet: objects released, data reset (zeros without a method).
void VacatePacket(VPacketEntry* e, uint8_t* p)
{
    if (e->objectInterface) {
        ReleaseSlot(p);
        return;
    }
    const VPacketHandlers* h = Handlers(e);
    if (h && h->reset)
        h->reset(p);
    else
        memset(p, 0, static_cast<size_t>(e->size));
}

// The end of a packet's data: objects released, the cleanup method run.
void CleanupPacket(VPacketEntry* e, uint8_t* p)
{
    if (e->objectInterface) {
        ReleaseSlot(p);
        return;
    }
    const VPacketHandlers* h = Handlers(e);
    if (h && h->cleanup)
        h->cleanup(p);
}

// Copies a packet: a new reference for an object slot, else the copy
// method (bytes without one), whose failure is raised.
void CopyPacket(VPacketEntry* e, uint8_t* dest, const uint8_t* source)
{
    if (dest == source)
        return;
    if (e->objectInterface) {
        void* object = *reinterpret_cast<void* const*>(source);
        ReleaseSlot(dest);
        *reinterpret_cast<void**>(dest) = object ? XObjectAddRef(object) : nullptr;
        return;
    }
    const VPacketHandlers* h = Handlers(e);
    if (h && h->copy) {
        if (!h->copy(dest, source))
            CkptRecover(ZTe_FAILED);
    } else {
        memcpy(dest, source, static_cast<size_t>(e->size));
    }
}

// --- Levels ---

int32_t LevelCapacity(int32_t n)
{
    if (n <= 1)
        return 1;
    if (n <= 8)
        return 8;
    if (n <= 512)
        return (n + 31) & ~31;
    return (n + 255) & ~255;
}

// Makes room for n levels (new ones zero-filled) and initialises those not
// yet initialised through init(level data). A level counts as initialised
// before its packets are, so a failure part-way leaves it to the cleanup.
template <class Init>
void EnsureLevels(GVLevels& L, int32_t n, Init&& init)
{
    if (n > L.capacity) {
        int32_t capacity = LevelCapacity(n);
        size_t stride = static_cast<size_t>(L.stride);
        L.base = static_cast<uint8_t*>(StdRealloc(L.base, stride * static_cast<size_t>(L.capacity),
                                                  stride * static_cast<size_t>(capacity)));
        L.capacity = capacity;
        L.data = L.level >= 0 ? L.base + stride * static_cast<size_t>(L.level) : nullptr;
    }
    while (L.inited < n) {
        int32_t level = L.inited++;
        init(L.base + static_cast<size_t>(L.stride) * static_cast<size_t>(level));
    }
}

uint8_t* LevelData(const GVLevels& L, int32_t level)
{
    return L.base + static_cast<size_t>(L.stride) * static_cast<size_t>(level);
}

void Materialise(GVLevels& L, int32_t level)
{
    L.level = level;
    L.data = LevelData(L, level);
}

VPacketEntry* EntryOf(GenVector* v, int index)
{
    return SVecEntry(v->cat, index);
}

// Walks the type's entries with their category entries.
template <class Fn>
void ForTypeEntries(GenVector* v, Fn&& fn)
{
    VType* rec = v->record;
    VTypeEntry* entries = rec->entries.load(std::memory_order_acquire);
    for (int32_t i = 0; i < rec->count; ++i)
        fn(EntryOf(v, entries[i].index), entries[i].offset);
}

void InitTypedLevel(GenVector* v, uint8_t* level)
{
    ForTypeEntries(v, [&](VPacketEntry* e, int32_t offset) { InitPacket(e, level + offset); });
}

// --- Access ---

// Brings a typed vector's current level into being (stacks copy every level
// up to it from the one below).
void MaterialiseTyped(GenVector* v)
{
    GVLevels& L = v->block;
    EnsureLevels(L, v->current + 1, [&](uint8_t* level) { InitTypedLevel(v, level); });
    if (!v->list && L.level >= 0) {
        for (int32_t level = L.level + 1; level <= v->current; ++level) {
            uint8_t* below = LevelData(L, level - 1);
            uint8_t* here = LevelData(L, level);
            ForTypeEntries(
                v, [&](VPacketEntry* e, int32_t offset) { CopyPacket(e, here + offset, below + offset); });
        }
    }
    Materialise(L, v->current);
}

// The address of a packet at the current level (the slot of an object
// packet), following the access flags; null when the vector has none.
uint8_t* Address(GenVector* v, int index, int flags)
{
    if (v->record) {
        if (index < 0 || index >= v->tableLength)
            return nullptr;
        int32_t offset = v->offsets[index];
        if (offset < 0)
            return nullptr;
        if (v->block.level != v->current) {
            bool ok = CkptInner<bool>(false, [&] {
                MaterialiseTyped(v);
                return true;
            });
            if (!ok)
                return nullptr;
        }
        return v->block.data + offset;
    }
    // Untyped vectors take any index: only those of their slots are answered.
    if (index < 0 || index >= v->slotCount)
        return nullptr;
    GVSlot& s = v->slots[index];
    GVLevels& L = s.levels;
    if (L.level == v->current && L.level >= 0)
        return L.data;
    if ((flags & GV_PRESENT) && !L.base)
        return nullptr;
    if (!v->list && !(flags & GV_WRITE) && L.level >= 0)
        return L.data; // the nearest lower level that has data
    return CkptInner<uint8_t*>(nullptr, [&] {
        VPacketEntry* e = s.entry;
        int32_t from = L.level;
        EnsureLevels(L, v->current + 1, [&](uint8_t* level) { InitPacket(e, level); });
        if (!v->list && from >= 0)
            for (int32_t level = from + 1; level <= v->current; ++level)
                CopyPacket(e, LevelData(L, level), LevelData(L, level - 1));
        Materialise(L, v->current);
        return L.data;
    });
}

bool IsObject(GenVector* v, int index)
{
    if (v->record)
        return v->isObject[index] != 0;
    return v->slots[index].entry->objectInterface != nullptr;
}

// The address of a packet at the materialised level, without level
// handling; null when the vector has none there.
uint8_t* FastAddress(GenVector* v, int index)
{
    if (v->record) {
        if (index < 0 || index >= v->tableLength || v->offsets[index] < 0 || !v->block.data)
            return nullptr;
        return v->block.data + v->offsets[index];
    }
    if (index < 0 || index >= v->slotCount)
        return nullptr;
    return v->slots[index].levels.data;
}

// --- Vectors ---

void FreeLevels(GVLevels& L)
{
    if (L.base)
        FreeHeap(L.base, static_cast<size_t>(L.stride) * static_cast<size_t>(L.capacity));
    L = GVLevels{};
}

// Ends every initialised level: objects released, cleanup methods run.
void CleanupAll(GenVector* v)
{
    if (v->record) {
        GVLevels& L = v->block;
        for (int32_t level = 0; level < L.inited; ++level) {
            uint8_t* data = LevelData(L, level);
            ForTypeEntries(v, [&](VPacketEntry* e, int32_t offset) { CleanupPacket(e, data + offset); });
        }
        return;
    }
    for (int32_t i = 0; i < v->slotCount; ++i) {
        GVSlot& s = v->slots[i];
        for (int32_t level = 0; level < s.levels.inited; ++level)
            CleanupPacket(s.entry, LevelData(s.levels, level));
    }
}

void FreeVector(GenVector* v)
{
    CleanupAll(v);
    if (v->record) {
        FreeLevels(v->block);
        if (v->isObject)
            FreeHeap(v->isObject, static_cast<size_t>(v->tableLength));
        XObjectRelease(v->type);
    }
    if (v->slots) {
        for (int32_t i = 0; i < v->slotCount; ++i)
            FreeLevels(v->slots[i].levels);
        FreeHeap(v->slots, sizeof(GVSlot) * static_cast<size_t>(v->slotCount));
    }
    FreeHeap(v, sizeof(GenVector));
}

void SetupTyped(GenVector* v, void* type)
{
    VType* rec = VTypeRecord(type);
    if (!rec)
        CkptRecover(ZTe_INVALIDARG);
    v->type = XObjectAddRef(type);
    v->record = rec;
    v->tableLength = rec->tableLength.load(std::memory_order_acquire);
    v->offsets = rec->offsets.load(std::memory_order_acquire);
    if (v->tableLength > 0) {
        v->isObject = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(v->tableLength)));
        ForTypeEntries(v, [&](VPacketEntry* e, int32_t) {
            if (e->objectInterface)
                v->isObject[e->index] = 1;
        });
    }
    GVLevels& L = v->block;
    L.stride = VTypeRound(rec->size > 0 ? rec->size : 1);
    L.base = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(L.stride)));
    L.capacity = 1;
    L.inited = 1; // level 0 stays zeros, with null objects
    Materialise(L, 0);
}

void SetupUntyped(GenVector* v)
{
    int32_t count = v->cat->count.load(std::memory_order_acquire);
    if (count <= 0)
        return;
    v->slots = static_cast<GVSlot*>(StdAlloc(sizeof(GVSlot) * static_cast<size_t>(count)));
    v->slotCount = count;
    for (int32_t i = 0; i < count; ++i) {
        GVSlot& s = v->slots[i];
        s.entry = SVecEntry(v->cat, i);
        s.levels.stride = VTypeRound(s.entry->size > 0 ? s.entry->size : 1);
        s.levels.level = -1;
    }
}

// --- Copy blend invert ---

// The set entries' packet indexes of a type (or of a texture effect).
template <class Fn>
void ForSetPackets(void* type, Fn&& fn)
{
    int n = VTypeSelectCount(type, VTYPE_SET);
    if (n == 0 && !VTypeRecord(type)) {
        auto* ifc = static_cast<IZtVectorType*>(XObjectQuery(type, VTypeGuid()));
        if (!ifc)
            return;
        int m = ifc->table->Count(ifc, VTYPE_SET);
        for (int i = 0; i < m; ++i)
            fn(ifc->table->ByIndex(ifc, VTYPE_SET, i, nullptr));
        XObjectRelease(ifc);
        return;
    }
    for (int i = 0; i < n; ++i)
        fn(VTypeSelectPacket(type, VTYPE_SET, i, nullptr));
}

void CopyOne(GenVector* dest, GenVector* source, int index, int sourceFlags, bool fast)
{
    uint8_t* s = fast ? FastAddress(source, index) : Address(source, index, sourceFlags);
    if (!s)
        return;
    uint8_t* d = fast ? FastAddress(dest, index) : Address(dest, index, GV_WRITE);
    if (!d)
        return;
    if (!fast)
        s = Address(source, index, sourceFlags); // dest may be source
    VPacketEntry* e = EntryOf(dest, index);
    if (s && e)
        CkptInnerVoid([&] { CopyPacket(e, d, s); });
}

void BlendOne(GenVector* out, GenVector* a, GenVector* b, int index, float t, int mode, bool fast)
{
    if (!(fast ? FastAddress(out, index) : Address(out, index, GV_READ | GV_PRESENT)))
        return;
    uint8_t* pa = fast ? FastAddress(a, index) : Address(a, index, GV_WRITE);
    uint8_t* pb = fast ? FastAddress(b, index) : Address(b, index, GV_WRITE);
    // out may be a or b: its address is taken again after theirs.
    uint8_t* o = fast ? FastAddress(out, index) : Address(out, index, GV_READ | GV_PRESENT);
    VPacketEntry* e = EntryOf(out, index);
    if (!o || !pa || !pb || !e || e->objectInterface)
        return;
    const VPacketHandlers* h = Handlers(e);
    if (h && h->blend)
        h->blend(o, pa, pb, t, mode);
}

void InvertOne(GenVector* v, int index, int flags, bool fast)
{
    uint8_t* p = fast ? FastAddress(v, index) : Address(v, index, flags);
    VPacketEntry* e = EntryOf(v, index);
    if (!p || !e || e->objectInterface)
        return;
    const VPacketHandlers* h = Handlers(e);
    if (h && h->invert)
        h->invert(p);
}

int MinSlots(GenVector* a, GenVector* b)
{
    return a->slotCount < b->slotCount ? a->slotCount : b->slotCount;
}

// --- Packets ---

ZTresult SetData(GenVector* v, int index, VPacketEntry* e, const void* source)
{
    return CkptBoundary([&] {
        uint8_t* p = Address(v, index, GV_WRITE | GV_READ);
        if (!p || !source)
            return ZTe_FAILED;
        const VPacketHandlers* h = Handlers(e);
        if (h && h->copy)
            return h->copy(p, source) ? ZTe_OK : ZTe_FAILED;
        memcpy(p, source, static_cast<size_t>(e->size));
        return ZTe_OK;
    });
}

ZTresult SetObject(GenVector* v, int index, VPacketEntry* e, void* source)
{
    return CkptBoundary([&] {
        void* ref = XObjectQuery(source, e->objectInterface);
        if (!ref)
            return ZTe_FAILED;
        CkptArm1(
            0, [](void* r) { XObjectRelease(r); }, ref);
        uint8_t* slot = Address(v, index, GV_WRITE | GV_READ);
        if (!slot) {
            XObjectRelease(ref);
            return ZTe_FAILED;
        }
        ReleaseSlot(slot);
        *reinterpret_cast<void**>(slot) = ref;
        return ZTe_OK;
    });
}

// The category entry of a packet the vector holds; null for an index
// outside it.
VPacketEntry* HeldEntry(GenVector* v, int index)
{
    if (v->record) {
        if (index < 0 || index >= v->tableLength || v->offsets[index] < 0)
            return nullptr;
        return EntryOf(v, index);
    }
    if (index < 0 || index >= v->slotCount)
        return nullptr;
    return v->slots[index].entry;
}

} // namespace

extern "C" {

// --- Vectors (exported) ---

GenVector* GVCreate(const char* category, void* type, int list)
{
    if (!category)
        return nullptr;
    return CkptInner<GenVector*>(nullptr, [&] {
        auto* v = static_cast<GenVector*>(StdAlloc(sizeof(GenVector)));
        CkptArm1(
            0, [](void* p) { FreeVector(static_cast<GenVector*>(p)); }, v);
        v->category = category;
        v->list = list ? 1 : 0;
        v->cat = SVecCategory(category);
        if (type)
            SetupTyped(v, type);
        else
            SetupUntyped(v);
        return v;
    });
}

void GVDestroy(GenVector* vector)
{
    if (vector)
        FreeVector(vector);
}

const char* GVCategory(GenVector* vector)
{
    return vector ? vector->category : nullptr;
}

void* GVPacket(GenVector* vector, int index, int flags)
{
    uint8_t* p = Address(vector, index, flags);
    if (!p)
        return nullptr;
    return IsObject(vector, index) ? *reinterpret_cast<void**>(p) : p;
}

void* GVPacketFast(GenVector* vector, int index)
{
    return FastAddress(vector, index);
}

void* GVTypePacketFast(GenVector* vector, int index)
{
    return vector->block.data + vector->offsets[index];
}

void* GVPacketBlock(GenVector* vector)
{
    return vector->record ? vector->block.data : nullptr;
}

ZTresult GVSetPacket(GenVector* vector, int index, const void* source)
{
    VPacketEntry* e = HeldEntry(vector, index);
    if (!e)
        return ZTe_FAILED;
    if (!e->objectInterface)
        return SetData(vector, index, e, source);
    return SetObject(vector, index, e, const_cast<void*>(source));
}

ZTresult GVSetObject(GenVector* vector, int index, void* object)
{
    VPacketEntry* e = HeldEntry(vector, index);
    if (!e)
        return ZTe_FAILED;
    const ZtGUID* first = static_cast<VPacket*>(XObjectPtr(e->object))->objectInterface;
    if (!first) {
        DBfail("svec", 8209, "Object packet has no interface !", nullptr);
        const ZtGUID* again = static_cast<VPacket*>(XObjectPtr(e->object))->objectInterface;
        if (again != first)
            DBfail("svec", 8216, "Successive attempts to get the same interface give different results !",
                   "This could be a threading issue with GVSetPavket()");
        return ZTe_FALSE;
    }
    return SetObject(vector, index, e, object);
}

void GVReset(GenVector* vector)
{
    CkptInnerVoid([&] {
        auto reset = [](VPacketEntry* e, uint8_t* p) {
            if (e->objectInterface) {
                ReleaseSlot(p);
                InitPacket(e, p);
            } else {
                VacatePacket(e, p);
            }
        };
        if (vector->record) {
            if (uint8_t* data = vector->block.data)
                ForTypeEntries(vector, [&](VPacketEntry* e, int32_t offset) { reset(e, data + offset); });
            return;
        }
        for (int32_t i = 0; i < vector->slotCount; ++i) {
            GVSlot& s = vector->slots[i];
            if (s.levels.level >= 0)
                reset(s.entry, s.levels.data);
        }
    });
}

void GVCopy(GenVector* dest, GenVector* source)
{
    if (dest->record || source->record)
        return;
    int n = MinSlots(dest, source);
    for (int i = 0; i < n; ++i)
        if (source->slots[i].levels.base)
            CopyOne(dest, source, i, GV_READ | GV_PRESENT, false);
}

void GVCopyType(GenVector* dest, GenVector* source, void* type)
{
    if (type)
        ForSetPackets(type, [&](int index) { CopyOne(dest, source, index, GV_READ, false); });
}

void GVCopyTypeFast(GenVector* dest, GenVector* source, void* type)
{
    if (type)
        ForSetPackets(type, [&](int index) { CopyOne(dest, source, index, 0, true); });
}

void GVBlend(GenVector* out, GenVector* a, GenVector* b, double t, int mode, void* type)
{
    float ft = static_cast<float>(t);
    if (type) {
        ForSetPackets(type, [&](int index) { BlendOne(out, a, b, index, ft, mode, false); });
        return;
    }
    if (out->record || a->record || b->record)
        return;
    int n = MinSlots(out, a);
    if (b->slotCount < n)
        n = b->slotCount;
    for (int i = 0; i < n; ++i)
        BlendOne(out, a, b, i, ft, mode, false);
}

void GVBlendTypeFast(GenVector* out, GenVector* a, GenVector* b, double t, int mode, void* type)
{
    float ft = static_cast<float>(t);
    if (type)
        ForSetPackets(type, [&](int index) { BlendOne(out, a, b, index, ft, mode, true); });
}

void GVInvert(GenVector* vector, void* type)
{
    if (type) {
        ForSetPackets(type, [&](int index) { InvertOne(vector, index, GV_WRITE, false); });
        return;
    }
    for (int32_t i = 0; i < vector->slotCount; ++i)
        InvertOne(vector, i, GV_READ | GV_PRESENT, false);
}

void GVInvertTypeFast(GenVector* vector, void* type)
{
    if (type)
        ForSetPackets(type, [&](int index) { InvertOne(vector, index, 0, true); });
}

// --- Stacks and lists ---

GenVector* GVPush(GenVector* vector)
{
    vector->current++;
    return vector;
}

int GVPop(GenVector* vector)
{
    if (vector->current <= 0)
        return 0;
    if (vector->record) {
        GVLevels& L = vector->block;
        if (L.level == vector->current) {
            uint8_t* data = L.data;
            ForTypeEntries(vector, [&](VPacketEntry* e, int32_t offset) { VacatePacket(e, data + offset); });
            Materialise(L, L.level - 1);
        }
    } else {
        for (int32_t i = 0; i < vector->slotCount; ++i) {
            GVSlot& s = vector->slots[i];
            if (s.levels.level == vector->current) {
                VacatePacket(s.entry, s.levels.data);
                Materialise(s.levels, s.levels.level - 1);
            }
        }
    }
    return --vector->current;
}

int GVAppend(GenVector* vector)
{
    int index = vector->count++;
    vector->current = index;
    return index;
}

int GVCurrent(GenVector* vector)
{
    return vector->current;
}

void GVSetCurrent(GenVector* vector, int n)
{
    vector->current = n < 0 ? 0 : n > vector->count ? vector->count : n;
}

int GVCount(GenVector* vector)
{
    return vector->count;
}

void GVClear(GenVector* vector)
{
    CleanupAll(vector);
    // Every element starts afresh: zeros, then its initialise methods.
    auto empty = [](GVLevels& L) {
        if (L.base)
            memset(L.base, 0, static_cast<size_t>(L.stride) * static_cast<size_t>(L.capacity));
        L.inited = 0;
        L.level = -1;
        L.data = nullptr;
    };
    if (vector->record)
        empty(vector->block);
    for (int32_t i = 0; i < vector->slotCount; ++i)
        empty(vector->slots[i].levels);
    vector->current = 0;
    vector->count = 0;
}

void* GVListPacket(GenVector*, int)
{
    return nullptr;
}

} // extern "C"
