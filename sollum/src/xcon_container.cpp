// xcon_container.cpp -- item containers: kinds, groups, item registration and
// dockets.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/scan.h>

#include "xcon_internal.h"

namespace {

ZtModuleCount s_module;

inline size_t ArrayBytes(int32_t slots)
{
    return sizeof(uintptr_t) * static_cast<size_t>(slots);
}

void FreeItemVisit(XConGroup* group, void* item)
{
    XConFreeItemValues(group, item);
    XConItemWord(item) = nullptr;
}

void DestroySlotRecords(XtraSlot** slots, int32_t count)
{
    XConState& s = XConGlobal();
    for (int32_t i = 0; i < count; i++) {
        XtraReleaseRecord(slots[i]);
        BZFree(s.slotZone, slots[i]);
    }
}

// Puts the entry at the head page of the list, starting a new head page when
// the list is empty or its head page is full.
void Record(ListHeader* list, void* item, uintptr_t* array)
{
    XConDocketPage* page = ListFirst<XConDocketPage>(list);
    if (!page || page->count == XCON_DOCKET_PAGE) {
        page = static_cast<XConDocketPage*>(StdAlloc(sizeof(XConDocketPage)));
        AddHead(list, &page->node);
    }
    page->items[page->count] = item;
    page->arrays[page->count] = array;
    page->count++;
}

template <class Fn>
void ForPages(ListHeader* list, Fn&& fn)
{
    for (XConDocketPage* page : ListItems<XConDocketPage>(list))
        fn(page);
}

void FreePages(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        FreeHeap(n, sizeof(XConDocketPage));
}

void FreeBlockArm(void* zone, void* block)
{
    BZFree(static_cast<BZZone*>(zone), block);
}

} // namespace

XConState& XConGlobal()
{
    static XConState s;
    return s;
}

void XConLeaveArm(void* kind)
{
    XConLeave(static_cast<XConKind*>(kind));
}

void XConFreeItemValues(XConGroup* group, void* item)
{
    XConKind* kind = group->kind;
    for (int32_t i = 0; i < kind->rootCount; i++)
        if (kind->rootSlots[i]->inUse)
            XtraFreeValue(kind->rootSlots[i], item, 0);
    for (int32_t i = 0; i < group->slotCount; i++)
        if (group->slots[i]->inUse)
            XtraFreeValue(group->slots[i], item, 0);
}

void XConEnumScope(XConKind* kind, XConGroup* group, XConVisitFn visit)
{
    if (!kind->enumerate)
        return;
    if (group) {
        kind->enumerate(group->key, visit);
        return;
    }
    for (XConGroup* g : ListItems<XConGroup>(&kind->groups))
        kind->enumerate(g->key, visit);
}

int XConPendingAdds(XConGroup* group)
{
    XConState& s = XConGlobal();
    std::lock_guard<std::mutex> guard(s.listLock);
    int count = 0;
    for (XConDocket* d : ListItems<XConDocket>(&s.dockets)) {
        if (d->group == group)
            ForPages(&d->add, [&](XConDocketPage* p) { count += p->count; });
    }
    return count;
}

void XConRenewDocketArrays(XConGroup* group)
{
    XConState& s = XConGlobal();
    std::lock_guard<std::mutex> guard(s.listLock);
    for (XConDocket* d : ListItems<XConDocket>(&s.dockets)) {
        if (d->group != group)
            continue;
        ForPages(&d->add, [&](XConDocketPage* p) {
            for (int32_t i = 0; i < p->count; i++)
                p->arrays[i] = static_cast<uintptr_t*>(BZAlloc(group->newZone));
        });
    }
}

extern "C" {

int XConStartup(void)
{
    return ZtModuleStart(s_module, [] {
        XConState& s = XConGlobal();
        NewList(&s.kinds);
        NewList(&s.dockets);
        s.slotZone = BZCreateMT(sizeof(XtraSlot));
    });
}

void XConShutdown(void)
{
    ZtModuleStop(s_module, [] {
        XConState& s = XConGlobal();
        while (ListNode* n = RemHead(&s.kinds)) {
            auto* kind = reinterpret_cast<XConKind*>(n);
            if (kind->rootCount > 0 || kind->maxGroupSlots > 0)
                DBLprintf(4, "xtra [%s], max root: %2d, max sub: %d\n", ID4String(kind->code),
                          kind->rootCount, kind->maxGroupSlots);
            while (XConGroup* g = ListFirst<XConGroup>(&kind->groups))
                XConRemoveGroup(g, 1);
            DestroySlotRecords(kind->rootSlots, kind->rootCount);
            if (kind->rootSlots)
                FreeHeap(kind->rootSlots, sizeof(XtraSlot*) * static_cast<size_t>(kind->rootCount));
            LMapDestroy(kind->groupMap);
            MTDestroyCriticalSection(kind->lock);
            FreeHeap(kind, sizeof(XConKind));
        }
        BZDestroy(s.slotZone);
        s.slotZone = nullptr;
    });
}

XConKind* XConCreateR(uint32_t code, XConEnumerateFn enumerate, void* third)
{
    return CkptInner<XConKind*>(nullptr, [&] {
        auto* kind = static_cast<XConKind*>(StdAlloc(sizeof(XConKind)));
        CkptArm2PS(0, StdFreeArm, kind, sizeof(XConKind));
        kind->code = code;
        kind->enumerate = enumerate;
        kind->third = third;
        NewList(&kind->groups);
        kind->groupMap = LMapCreate(4);
        CkptArm1(
            0, [](void* m) { LMapDestroy(static_cast<LMap*>(m)); }, kind->groupMap);
        kind->lock = MTCreateCriticalSection();
        XConState& s = XConGlobal();
        std::lock_guard<std::mutex> guard(s.listLock);
        AddTail(&s.kinds, &kind->node);
        return kind;
    });
}

XConKind* XConLookup(uint32_t code)
{
    if (s_module.count <= 0)
        return nullptr;
    XConState& s = XConGlobal();
    std::lock_guard<std::mutex> guard(s.listLock);
    for (ListNode* n = s.kinds.head; n->succ; n = n->succ)
        if (reinterpret_cast<XConKind*>(n)->code == code)
            return reinterpret_cast<XConKind*>(n);
    return nullptr;
}

XConGroup* XConAddGroup(XConKind* kind, void* key)
{
    return CkptInner<XConGroup*>(nullptr, [&] {
        auto* group = static_cast<XConGroup*>(StdAlloc(sizeof(XConGroup)));
        CkptArm2PS(0, StdFreeArm, group, sizeof(XConGroup));
        group->kind = kind;
        group->key = key;
        XConLocked(kind, [&] {
            if (kind->rootCount > 0) {
                group->zone = BZCreate(static_cast<uint32_t>(ArrayBytes(kind->rootCount)));
                CkptArm1(
                    0, [](void* z) { BZDestroy(static_cast<BZZone*>(z)); }, group->zone);
            }
            LMapSet(kind->groupMap, key, group);
            AddTail(&kind->groups, &group->node);
        });
        return group;
    });
}

void XConRemoveGroup(XConGroup* group, int freeItems)
{
    if (!group)
        return;
    XConKind* kind = group->kind;
    XConLocked(kind, [&] {
        Remove(&group->node);
        LMapUnset(kind->groupMap, group->key);
        if (freeItems)
            XConEnumScope(kind, group, FreeItemVisit);
    });
    DestroySlotRecords(group->slots, group->slotCount);
    if (group->slots)
        FreeHeap(group->slots, sizeof(XtraSlot*) * static_cast<size_t>(group->slotCount));
    BZDestroy(group->zone);
    FreeHeap(group, sizeof(XConGroup));
}

void XConAddItem(XConGroup* group, void* item)
{
    XConLocked(group->kind, [&] {
        XConItemWord(item) = group->zone ? static_cast<uintptr_t*>(BZAlloc(group->zone)) : nullptr;
    });
}

void XConPrepareAddItems(XConGroup* group, int n)
{
    XConLocked(group->kind, [&] {
        if (group->zone)
            BZPreAlloc(group->zone, n);
    });
}

void XConRemoveItem(XConGroup* group, void* item)
{
    XConLocked(group->kind, [&] {
        XConFreeItemValues(group, item);
        if (group->zone)
            BZFree(group->zone, XConItemWord(item));
        XConItemWord(item) = nullptr;
    });
}

XConDocket* XConDocketCreate(XConGroup* group)
{
    return CkptInner<XConDocket*>(nullptr, [&] {
        auto* d = static_cast<XConDocket*>(StdAlloc(sizeof(XConDocket)));
        d->group = group;
        NewList(&d->add);
        NewList(&d->remove);
        XConState& s = XConGlobal();
        std::lock_guard<std::mutex> guard(s.listLock);
        AddTail(&s.dockets, &d->node);
        return d;
    });
}

void XConDocketDestroy(XConDocket* docket)
{
    if (!docket)
        return;
    {
        XConState& s = XConGlobal();
        std::lock_guard<std::mutex> guard(s.listLock);
        Remove(&docket->node);
    }
    BZZone* zone = docket->group->zone;
    ForPages(&docket->add, [&](XConDocketPage* p) {
        for (int32_t i = 0; i < p->count; i++)
            if (p->arrays[i])
                BZFree(zone, p->arrays[i]);
    });
    FreePages(&docket->add);
    FreePages(&docket->remove);
    FreeHeap(docket, sizeof(XConDocket));
}

void XConDocketAddItem(XConDocket* docket, void* item)
{
    CkptInnerVoid([&] {
        BZZone* zone = docket->group->zone;
        uintptr_t* array = nullptr;
        if (zone) {
            array = static_cast<uintptr_t*>(BZAlloc(zone));
            CkptArm2(0, FreeBlockArm, zone, array);
        }
        Record(&docket->add, item, array);
    });
}

void XConDocketRemoveItem(XConDocket* docket, void* item)
{
    CkptInnerVoid([&] { Record(&docket->remove, item, nullptr); });
}

void XConDocketApply(XConDocket* docket)
{
    XConGroup* group = docket->group;
    XConKind* kind = group->kind;
    ListHeader adds, removes;
    NewList(&adds);
    NewList(&removes);
    MoveList(&adds, &docket->add);
    MoveList(&removes, &docket->remove);

    while (ListNode* n = RemHead(&adds)) {
        auto* p = reinterpret_cast<XConDocketPage*>(n);
        for (int32_t i = 0; i < p->count; i++) {
            XConItemWord(p->items[i]) = p->arrays[i];
            p->arrays[i] = nullptr;
        }
        AddTail(&docket->remove, n);
    }
    const size_t bytes = ArrayBytes(kind->rootCount + group->slotCount);
    while (ListNode* n = RemHead(&removes)) {
        auto* p = reinterpret_cast<XConDocketPage*>(n);
        for (int32_t i = 0; i < p->count; i++) {
            void* item = p->items[i];
            uintptr_t* array = XConItemWord(item);
            if (array)
                XConFreeItemValues(group, item);
            XConItemWord(item) = nullptr;
            if (array)
                memset(array, 0, bytes);
            p->arrays[i] = array;
        }
        AddTail(&docket->add, n);
    }
}

void XConDocketEnumAdd(XConDocket* docket, XConItemFn fn, void* user)
{
    ForPages(&docket->add, [&](XConDocketPage* p) {
        for (int32_t i = 0; i < p->count; i++)
            fn(user, p->items[i]);
    });
}

} // extern "C"
