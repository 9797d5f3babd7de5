// xcon_xtra.cpp -- extra-data slots: allocation with the re-layout of the
// items' value arrays, retirement, clearing and the per-item accessors.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "xcon_internal.h"

namespace {

inline uintptr_t& Value(XtraSlot* slot, void* item)
{
    return XConItemWord(item)[slot->index];
}

inline XtraSlot* Current(XConGroup* group)
{
    return group->kind->current;
}

// --- visits over the items of a slot's scope (the kind's current slot) ---

void ZeroVisit(XConGroup* group, void* item)
{
    if (uintptr_t* array = XConItemWord(item))
        array[Current(group)->index] = 0;
}

void FreeVisit(XConGroup* group, void* item)
{
    XtraFreeValue(Current(group), item, 0);
}

void CountVisit(XConGroup* group, void*)
{
    group->preallocCount++;
}

// Gives the item a new array from the group's new zone, each slot keeping its
// value at its new index and the new slot (the current one) reading 0.
void RelayoutVisit(XConGroup* group, void* item)
{
    XConKind* kind = group->kind;
    XtraSlot* added = kind->current;
    auto* fresh = static_cast<uintptr_t*>(BZAlloc(group->newZone));
    const uintptr_t* old = XConItemWord(item);
    if (old) {
        const int32_t roots = kind->rootCount;
        if (added->group) {
            memcpy(fresh, old, sizeof(uintptr_t) * static_cast<size_t>(roots + group->slotCount - 1));
        } else {
            memcpy(fresh, old, sizeof(uintptr_t) * static_cast<size_t>(roots - 1));
            memcpy(fresh + roots, old + roots - 1, sizeof(uintptr_t) * static_cast<size_t>(group->slotCount));
        }
    }
    XConItemWord(item) = fresh;
}

void DiscardNewZone(void* g)
{
    auto* group = static_cast<XConGroup*>(g);
    BZDestroy(group->newZone);
    group->newZone = nullptr;
}

template <class Fn>
void ForScope(XConKind* kind, XConGroup* group, Fn&& fn)
{
    if (group) {
        fn(group);
        return;
    }
    for (XConGroup* g : ListItems<XConGroup>(&kind->groups))
        fn(g);
}

// Adds a slot record to the target (the group, or the kind's root slots) and
// re-lays out the value arrays of the groups concerned. Everything that can
// fail happens before the first change.
XtraSlot* AddSlot(XConKind* kind, XConGroup* group)
{
    XConState& s = XConGlobal();
    XtraSlot**& slots = group ? group->slots : kind->rootSlots;
    int32_t& count = group ? group->slotCount : kind->rootCount;
    const int32_t newRoots = kind->rootCount + (group ? 0 : 1);

    XtraSlot** grown = nullptr;
    XtraSlot* record = nullptr;
    CkptInnerVoid([&] {
        grown = static_cast<XtraSlot**>(StdAlloc(sizeof(XtraSlot*) * static_cast<size_t>(count + 1)));
        CkptArm2PS(0, StdFreeArm, grown, sizeof(XtraSlot*) * static_cast<size_t>(count + 1));
        record = static_cast<XtraSlot*>(BZAlloc(s.slotZone));
        CkptArm2(
            0, [](void* z, void* r) { BZFree(static_cast<BZZone*>(z), r); }, s.slotZone, record);
        ForScope(kind, group, [&](XConGroup* g) {
            const int32_t slotsAfter = newRoots + g->slotCount + (g == group ? 1 : 0);
            g->newZone = BZCreate(static_cast<uint32_t>(sizeof(uintptr_t) * static_cast<size_t>(slotsAfter)));
            CkptArm1(0, DiscardNewZone, g);
            g->preallocCount = 0;
            XConEnumScope(kind, g, CountVisit);
            BZPreAlloc(g->newZone, g->preallocCount + XConPendingAdds(g));
        });
    });

    // The new slot array, with the record at its end.
    if (count > 0)
        memcpy(grown, slots, sizeof(XtraSlot*) * static_cast<size_t>(count));
    if (slots)
        FreeHeap(slots, sizeof(XtraSlot*) * static_cast<size_t>(count));
    grown[count] = record;
    slots = grown;
    count++;
    record->kind = kind;
    record->group = group;
    if (group) {
        record->index = kind->rootCount + group->slotCount - 1;
    } else {
        record->index = kind->rootCount - 1;
        for (XConGroup* g : ListItems<XConGroup>(&kind->groups)) {
            for (int32_t i = 0; i < g->slotCount; i++)
                g->slots[i]->index++;
        }
    }

    kind->current = record;
    ForScope(kind, group, [&](XConGroup* g) {
        XConEnumScope(kind, g, RelayoutVisit);
        XConRenewDocketArrays(g);
        BZDestroy(g->zone);
        g->zone = g->newZone;
        g->newZone = nullptr;
    });
    if (group && group->slotCount > kind->maxGroupSlots)
        kind->maxGroupSlots = group->slotCount;
    return record;
}

void RetireArm(void* slot)
{
    static_cast<XtraSlot*>(slot)->inUse = 0;
}

void ReleaseArm(void* slot)
{
    XtraReleaseRecord(static_cast<XtraSlot*>(slot));
}

} // namespace

void XtraFreeValue(XtraSlot* slot, void* item, uintptr_t newValue)
{
    uintptr_t* array = XConItemWord(item);
    if (!array)
        return;
    const uintptr_t v = array[slot->index];
    if (v) {
        if (slot->free)
            slot->free(reinterpret_cast<void*>(v), slot->user);
        if (slot->zone) {
            if (!slot->inUse)
                return;
            BZFree(slot->zone, reinterpret_cast<void*>(v));
        }
    }
    if (slot->inUse)
        array[slot->index] = newValue;
}

void XtraReleaseRecord(XtraSlot* slot)
{
    BZDestroy(slot->zone);
    slot->zone = nullptr;
    if (slot->semaphore)
        MTDestroySemaphore(slot->semaphore);
    slot->semaphore = nullptr;
}

extern "C" {

XtraSlot* XtraAlloc(uint32_t code, void* groupKey, uint32_t size, XtraFreeFn freeFn, void* user)
{
    return CkptInner<XtraSlot*>(nullptr, [&] {
        XConKind* kind = XConLookup(code);
        if (!kind) {
            DBfail("xtra", 931, "", "");
            CkptRecover(ZTe_NOTFOUND);
        }
        XConEnter(kind);
        CkptArm1(1, XConLeaveArm, kind);

        XConGroup* group = nullptr;
        if (groupKey) {
            void* found = nullptr;
            if (!LMapGet(kind->groupMap, groupKey, &found)) {
                DBfail("xtra", 939, "", "");
                CkptRecover(ZTe_NOTFOUND);
            }
            group = static_cast<XConGroup*>(found);
        }

        XtraSlot* slot = nullptr;
        XtraSlot** slots = group ? group->slots : kind->rootSlots;
        const int32_t count = group ? group->slotCount : kind->rootCount;
        for (int32_t i = 0; i < count && !slot; i++)
            if (!slots[i]->inUse)
                slot = slots[i];
        if (!slot)
            slot = AddSlot(kind, group);

        slot->inUse = 1;
        CkptArm1(0, RetireArm, slot);
        slot->free = freeFn;
        slot->user = user;
        if (size) {
            slot->zone = BZCreate(size);
            CkptArm1(0, ReleaseArm, slot);
        }
        kind->current = slot;
        XConEnumScope(kind, group, ZeroVisit);
        if (group)
            group->slotsInUse++;
        else
            kind->rootInUse++;
        return slot;
    });
}

void XtraFree(XtraSlot* slot)
{
    if (!slot)
        return;
    XConKind* kind = slot->kind;
    slot->inUse = 0;
    XConLocked(kind, [&] {
        if (slot->group)
            slot->group->slotsInUse--;
        else
            kind->rootInUse--;
    });
    XConLocked(kind, [&] {
        kind->current = slot;
        XConEnumScope(kind, slot->group, FreeVisit);
    });
    XtraReleaseRecord(slot);
}

void XtraThreadSafety(XtraSlot* slot)
{
    if (!slot->semaphore)
        slot->semaphore = MTCreateSemaphore(1, 1);
}

void* XtraGet(XtraSlot* slot, void* item)
{
    uintptr_t& value = Value(slot, item);
    if (!slot->zone)
        return reinterpret_cast<void*>(value);
    if (const uintptr_t v = __atomic_load_n(&value, __ATOMIC_ACQUIRE))
        return reinterpret_cast<void*>(v);
    if (!slot->semaphore) {
        value = reinterpret_cast<uintptr_t>(BZAlloc(slot->zone));
        return reinterpret_cast<void*>(value);
    }
    MTSemaphoreWait(slot->semaphore);
    CkptInnerVoid([&] {
        CkptArm1(1, MTSemaphoreSignal, slot->semaphore);
        uintptr_t& again = Value(slot, item);
        if (!__atomic_load_n(&again, __ATOMIC_ACQUIRE))
            __atomic_store_n(&again, reinterpret_cast<uintptr_t>(BZAlloc(slot->zone)), __ATOMIC_RELEASE);
    });
    return reinterpret_cast<void*>(__atomic_load_n(&Value(slot, item), __ATOMIC_ACQUIRE));
}

void* XtraFastGet(XtraSlot* slot, void* item)
{
    return reinterpret_cast<void*>(Value(slot, item));
}

void* XtraOptGet(XtraSlot* slot, void* item)
{
    return reinterpret_cast<void*>(Value(slot, item));
}

int XtraTest(XtraSlot* slot, void* item)
{
    return Value(slot, item) != 0;
}

void XtraSet(XtraSlot* slot, void* item, void* value)
{
    XtraFreeValue(slot, item, reinterpret_cast<uintptr_t>(value));
}

void XtraUnget(XtraSlot* slot, void* item)
{
    uintptr_t& value = Value(slot, item);
    if (slot->zone && value)
        BZFree(slot->zone, reinterpret_cast<void*>(value));
    value = 0;
}

void XtraClear(XtraSlot* slot)
{
    XConKind* kind = slot->kind;
    XConLocked(kind, [&] {
        XtraSlot* previous = kind->current;
        kind->current = slot;
        XConEnumScope(kind, slot->group, FreeVisit);
        kind->current = previous;
    });
}

} // extern "C"
