// item_create.cpp -- items entering and leaving a scene: the per-type item
// lists, making and freeing item records, the item batch (its undoable
// brackets and stages, the package notices and the replace stack), item
// creation, reference items and the localised items of sub-scenes.
//
// Sections: type lists and records; the item batch; creation.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "item_internal.h"

namespace {

// Type codes index a scene's type lists; larger codes are refused.
constexpr int32_t kLargestIndexedType = 1 << 20;

// --- Type lists and records ---------------------------------------------------------------

void FreeRecordArm(void* item)
{
    CineItemFreeRecord(static_cast<CineItem*>(item));
}

// --- The item batch ------------------------------------------------------------------------------

void Release(CineItemBatch* batch)
{
    if (--batch->refs > 0)
        return;
    if (!batch->inScene)
        for (uint32_t i = 0; i < batch->items.count; ++i)
            CineItemFreeRecord(OrdAt<CineItem>(&batch->items, i));
    if (batch->docket)
        XConDocketDestroy(batch->docket);
    if (batch->scene)
        OrdRemoveElt(&batch->scene->batches, batch);
    OrdFree(&batch->items);
    OrdFree(&batch->sources);
    FreeHeap(batch, sizeof(CineItemBatch));
}

void StepRelease(void* data, int32_t)
{
    Release(static_cast<CineItemBatch*>(data));
}

void Renumber(CineTypeItems* list, uint32_t from)
{
    for (uint32_t i = from; i < list->items.count; ++i)
        OrdAt<CineItem>(&list->items, i)->position = i;
}

// The entries of a batch's items in their scene's ego map and ident table,
// as far as they got.
struct Entering
{
    CineItemBatch* batch;
    uint32_t done;
};

void Leave(void* data)
{
    auto* e = static_cast<Entering*>(data);
    Cinema* scene = e->batch->scene;
    // Those done, and the one that failed half-way.
    for (uint32_t i = 0; i <= e->done && i < e->batch->items.count; ++i) {
        auto* item = OrdAt<CineItem>(&e->batch->items, i);
        if (item->ident && StrHashLookup(scene->idents, item->ident) == item)
            StrHashRemove(scene->idents, item->ident);
        void* mapped = nullptr;
        if (LMapGet(scene->egoMap, CineEgo(item), &mapped) && mapped == item)
            LMapUnset(scene->egoMap, CineEgo(item));
    }
}

// Enters the batch's items in the ego map and the ident table, the steps of
// putting them in that can fail: a failure leaves none of them entered.
// False when it failed with no frame open.
bool Enter(CineItemBatch* batch)
{
    Entering e{batch, 0};
    Cinema* scene = batch->scene;
    return CkptInner(false, [&] {
        CkptArm1(0, Leave, &e);
        for (; e.done < batch->items.count; ++e.done) {
            auto* item = OrdAt<CineItem>(&batch->items, e.done);
            if (LMapSet(scene->egoMap, CineEgo(item), item) < 0)
                CkptRecover(ZTe_OUTOFMEMORY);
            if (item->ident && !StrHashAdd(scene->idents, item->ident, item, 1))
                CkptRecover(ZTe_OUTOFMEMORY);
        }
        return true;
    });
}

// Puts the items in their scene, or takes them out; a state the items are
// in already is left alone. Putting them in changes nothing when it fails.
void Place(CineItemBatch* batch, bool in)
{
    if (static_cast<bool>(batch->inScene) == in)
        return;
    Cinema* scene = batch->scene;
    if (in && !Enter(batch))
        return;
    CinemaRootsChanged();
    if (in) {
        XConDocketApply(batch->docket);
        for (uint32_t i = 0; i < batch->items.count; ++i) {
            auto* item = OrdAt<CineItem>(&batch->items, i);
            item->flags &= ~static_cast<uint32_t>(CINEITEM_TRANSITION);
            OrdInsertX(&item->typeList->items, item, item->position);
            Renumber(item->typeList, item->position + 1);
        }
    } else {
        for (uint32_t i = batch->items.count; i-- > 0;) {
            auto* item = OrdAt<CineItem>(&batch->items, i);
            OrdRemove(&item->typeList->items, nullptr, item->position);
            Renumber(item->typeList, item->position);
            if (item->ident && StrHashLookup(scene->idents, item->ident) == item)
                StrHashRemove(scene->idents, item->ident);
            CineNameDrop(item);
            void* mapped = nullptr;
            if (LMapGet(scene->egoMap, CineEgo(item), &mapped) && mapped == item)
                LMapUnset(scene->egoMap, CineEgo(item));
            item->flags |= CINEITEM_TRANSITION;
        }
        scene->uniqueNamesComplete = 0;
        XConDocketApply(batch->docket);
    }
    batch->inScene = in ? 1 : 0;
}

void StageAction(void* data, int32_t code, void*)
{
    auto* batch = static_cast<CineItemBatch*>(data);
    Place(batch, code == 16);
    UndoNewCode(code == 16 ? 32 : 16);
}

void Send(CineItemBatch* batch, uint32_t code, void* data)
{
    Cinema_OutEvent(batch->scene, code, data);
}

void SendEach(CineItemBatch* batch, uint32_t code)
{
    for (uint32_t i = 0; i < batch->items.count; ++i)
        Send(batch, code, batch->items.items[i]);
}

void BracketAction(void* data, int32_t code, void*)
{
    auto* batch = static_cast<CineItemBatch*>(data);
    const int32_t quiet = code & 4;
    int32_t next = 0;
    switch (code & ~4) {
    case 17:
        if (!quiet)
            Send(batch, CINEV_BEGIN, batch->scene);
        next = 34;
        break;
    case 18:
        if (!quiet) {
            SendEach(batch, CINEV_ITEM_ADD);
            Send(batch, CINEV_END, batch->scene);
        }
        next = 33;
        break;
    case 33:
        if (!quiet) {
            Send(batch, CINEV_BEGIN, batch->scene);
            SendEach(batch, CINEV_ITEM_REMOVE);
        }
        next = 18;
        break;
    default: // 34
        if (!quiet) {
            Send(batch, CINEV_ITEMS_REMOVED, nullptr);
            Send(batch, CINEV_END, batch->scene);
        }
        next = 17;
        break;
    }
    batch->open = (code & 3) == 1 && !quiet;
    UndoNewCode(next | quiet);
}

// The creator's hold: an add that fails takes its items out again, and a
// group of changes left open by the failure is closed (when no undo step
// records the brackets, whose undo would close it).
void CreatorRelease(void* data)
{
    auto* batch = static_cast<CineItemBatch*>(data);
    if (CkptRecovering()) {
        if (!batch->removal)
            Place(batch, false);
        if (batch->open && !UndoRecording())
            Send(batch, CINEV_END, batch->scene);
    }
    Release(batch);
}

void PopReplace()
{
    g_cine.replaceDepth--;
}

void AddNotices(CineItemBatch* batch)
{
    if (g_cine.replaceDepth + 1 >= CINEMA_REPLACE_STACK) {
        DBLprintf(1, "item additions nested too deep\n");
        CkptRecover(ZTe_OUTOFBOUNDS);
    }
    Cinema* scene = batch->scene;
    const bool later = scene->loading || scene->creationBatch;
    CkptInnerVoid([&] {
        g_cine.replaceStack[++g_cine.replaceDepth] = batch->replace;
        CkptArm0(1, PopReplace);
        for (uint32_t i = 0; i < batch->items.count; ++i) {
            auto* item = OrdAt<CineItem>(&batch->items, i);
            auto* source = i < batch->sources.count ? OrdAt<CineItem>(&batch->sources, i) : nullptr;
            for (ListNode* n = item->packages.slots.tailpred; n->pred; n = n->pred) {
                auto* slot = reinterpret_cast<PackageSlot*>(n);
                const ZTresult code = later ? CineInstanceNotify(slot, PKGI_ADDED_DEFERRED, nullptr)
                                            : CineInstanceNotify(slot, PKGI_ADDED, source);
                CkptRecover(code);
            }
        }
    });
}

} // namespace

// --- Type lists and records --------------------------------------------------------------------

CineTypeItems* CinemaTypeItems(Cinema* scene, CinePackage* package)
{
    const int32_t code = package->typeCode;
    if (code <= 0 || code > kLargestIndexedType) {
        CkptRecover(ZTe_OUTOFBOUNDS);
        return nullptr;
    }
    const auto index = static_cast<uint32_t>(code);
    if (index < scene->itemLists.count && scene->itemLists.items[index])
        return static_cast<CineTypeItems*>(scene->itemLists.items[index]);
    return CkptInner<CineTypeItems*>(nullptr, [&] {
        OrdSetMax(&scene->itemLists, index + 1);
        auto* list = static_cast<CineTypeItems*>(StdAlloc(sizeof(CineTypeItems)));
        list->scene = scene;
        list->package = package;
        while (scene->itemLists.count <= index)
            OrdAppend(&scene->itemLists, nullptr);
        scene->itemLists.items[index] = list;
        return list;
    });
}

CineItem* CineItemMakeRecord(Cinema* scene, CinePackage* package, CineItem* reference)
{
    return CkptInner<CineItem*>(nullptr, [&] {
        CineTypeItems* list = CinemaTypeItems(scene, package);
        auto* item = static_cast<CineItem*>(StdAlloc(sizeof(CineItem)));
        NewList(&item->packages.slots);
        CkptArm1(0, FreeRecordArm, item);
        item->typeList = list;
        item->reference = reference;
        item->flags = CINEITEM_TRANSITION | (scene->loading ? CINEITEM_LOADED : 0);
        item->uniqueIndex = -1;
        item->object = XObjectAllocate("item", item, g_cine.guidItem);
        for (CinePackage* p = package; p; p = p->superPackage) {
            PackageSlot* slot = CinePackageSlotMake(p);
            AddTail(&item->packages.slots, &slot->link);
            if (p == package)
                item->packages.own = slot;
        }
        if (!scene->loading) {
            const std::string ident = CineItemMakeIdent(item);
            item->ident = StringCopy(ident.c_str());
        }
        // Root type first, each with the instance of its super type.
        void* super = nullptr;
        for (ListNode* n = item->packages.slots.tailpred; n->pred; n = n->pred) {
            auto* slot = reinterpret_cast<PackageSlot*>(n);
            CkptMethod(CineInstanceInit(slot, item, super));
            super = slot->attached;
        }
        if (reference)
            CineItemTakeExtras(item, reference);
        return item;
    });
}

void CineItemTakeExtras(CineItem* item, CineItem* from)
{
    // The extra packages, oldest first, each put at the head.
    PackageSlot* own = from->packages.own;
    for (ListNode* n = own ? own->link.pred : nullptr; n && n->pred; n = n->pred) {
        PackageSlot* slot = CinePackageSlotMake(reinterpret_cast<PackageSlot*>(n)->package);
        AddHead(&item->packages.slots, &slot->link);
    }
    // Then copies of the user channels (each owned by the item once it is
    // in the item's list).
    const OrdArray* users = &from->packages.userChannels;
    for (uint32_t i = 0; i < users->count; ++i)
        CkptInnerVoid(
            [&] { CineChannelDefCopy(OrdAt<ChannelDef>(users, i), nullptr, &item->packages.userChannels); });
}

void CineItemFreeRecord(CineItem* item)
{
    if (!item)
        return;
    item->flags |= CINEITEM_TRANSITION;
    CineEvalForgetItem(item);
    for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ)
        CineInstanceNotify(reinterpret_cast<PackageSlot*>(n), PKGI_CLEANUP, nullptr);
    while (ListNode* n = RemHead(&item->packages.slots))
        CinePackageSlotDestroy(reinterpret_cast<PackageSlot*>(n), false);
    CineItemDropChannelView(item);
    TagArrayFree(&item->packages.tags);
    CineChannelDefsFree(&item->packages.userChannels);
    if (item->object) {
        XObjectRelease(item->object);
        XObjectDelete("item", item);
    }
    StringFree(item->uniqueName);
    StringFree(item->userName);
    StringFree(item->ident);
    FreeHeap(item, sizeof(CineItem));
}

void CineBatchesDetach(Cinema* scene)
{
    for (uint32_t i = 0; i < scene->batches.count; ++i) {
        auto* batch = OrdAt<CineItemBatch>(&scene->batches, i);
        XConDocketDestroy(batch->docket);
        batch->docket = nullptr;
        batch->scene = nullptr;
    }
    OrdFree(&scene->batches);
}

int32_t CineItemChannelCount(CineItem* item)
{
    int32_t n = static_cast<int32_t>(item->packages.userChannels.count);
    for (ListNode* node = item->packages.slots.head; node->succ; node = node->succ)
        n += CinePackageChannels(reinterpret_cast<PackageSlot*>(node)->package);
    return n;
}

// --- The item batch -----------------------------------------------------------------------------

CineItemBatch* CineBatchBegin(Cinema* scene, bool removal)
{
    CineItemBatch* batch = CkptInner<CineItemBatch*>(nullptr, [&] {
        auto* b = static_cast<CineItemBatch*>(StdAlloc(sizeof(CineItemBatch)));
        CkptArm2PS(0, StdFreeArm, b, sizeof(CineItemBatch));
        b->scene = scene;
        b->refs = 1;
        b->removal = removal ? 1 : 0;
        b->inScene = b->removal;
        b->docket = XConDocketCreate(scene->itemGroup);
        CkptArm1(
            0, [](void* d) { XConDocketDestroy(static_cast<XConDocket*>(d)); }, b->docket);
        OrdAppend(&scene->batches, b);
        return b;
    });
    CkptArm1(1, CreatorRelease, batch);
    return batch;
}

// Room for one more item: a new record is made after it, so that the batch
// holds the record from the start (one it could not take was lost).
static void MakeRoom(CineItemBatch* batch)
{
    OrdSetMax(&batch->items, batch->items.count + 1);
    if (batch->items.count >= batch->items.capacity)
        CkptRecover(ZTe_OUTOFMEMORY);
}

void CineBatchAdd(CineItemBatch* batch, CineItem* item, CineItem* source)
{
    OrdAppend(&batch->items, item);
    if (source)
        OrdAppend(&batch->sources, source);
}

void CineBatchBracket(CineItemBatch* batch, int32_t code, int32_t part)
{
    batch->refs++;
    UndoApplyPending(code + part, BracketAction, batch, StepRelease);
}

void CineBatchStage(CineItemBatch* batch, int32_t code)
{
    if (code == 16) {
        for (uint32_t i = 0; i < batch->items.count; ++i) {
            auto* item = OrdAt<CineItem>(&batch->items, i);
            XConDocketAddItem(batch->docket, item);
            uint32_t before = 0;
            for (uint32_t j = 0; j < i; ++j)
                if (OrdAt<CineItem>(&batch->items, j)->typeList == item->typeList)
                    ++before;
            item->position = item->typeList->items.count + before;
            OrdSetMax(&item->typeList->items, item->position + 1);
        }
        batch->refs++;
        UndoApplyPending(16, StageAction, batch, StepRelease);
        AddNotices(batch);
        return;
    }
    Cinema* scene = batch->scene;
    for (uint32_t i = 0; i < batch->items.count; ++i) {
        auto* item = OrdAt<CineItem>(&batch->items, i);
        for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ)
            CineInstanceNotify(reinterpret_cast<PackageSlot*>(n), PKGI_REMOVING, nullptr);
    }
    for (uint32_t i = 0; i < batch->items.count; ++i) {
        auto* item = OrdAt<CineItem>(&batch->items, i);
        CinemaGraphsRemoveItem(scene, item);
        XConDocketRemoveItem(batch->docket, item);
        CineActionPurgeItem(item);
    }
    batch->refs++;
    UndoApplyPending(32, StageAction, batch, StepRelease);
}

void CineBatchRunAdd(CineItemBatch* batch, bool quiet)
{
    CineBatchBracket(batch, 16, quiet ? 5 : 1);
    CineBatchStage(batch, 16);
    CineBatchBracket(batch, 16, quiet ? 6 : 2);
}

void CineBatchRunRemove(CineItemBatch* batch)
{
    CineBatchBracket(batch, 32, 1);
    CineBatchStage(batch, 32);
    CineBatchBracket(batch, 32, 2);
}

void CinemaLocalizeItems(Cinema* parent, Cinema* sub)
{
    CkptInnerVoid([&] {
        CineItemBatch* batch = CineBatchBegin(parent, false);
        CineForEachItem(sub, [&](CineItem* item) {
            if (CineItemLookupEgo(parent, CineEgo(item)))
                return;
            MakeRoom(batch);
            CineItem* ref = CineItemMakeRecord(parent, item->typeList->package, item);
            CineBatchAdd(batch, ref, nullptr);
        });
        if (batch->items.count)
            CineBatchRunAdd(batch, true);
    });
}

extern "C" {

// --- Creation ------------------------------------------------------------------------------------

CineItem* CineItemCreate(Cinema* scene, int32_t type)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!scene)
        return nullptr;
    if (!g_cine.allResolved)
        CineTypesResolveAll();
    CinePackage* package = CineTypePackage(type);
    if (!package) {
        CkptRecover(ZTe_NOTFOUND);
        return nullptr;
    }
    return CkptInner<CineItem*>(nullptr, [&] {
        CineItemBatch* batch = CineBatchBegin(scene, false);
        MakeRoom(batch);
        CineItem* item = CineItemMakeRecord(scene, package, nullptr);
        CineBatchAdd(batch, item, nullptr);
        if (scene->creationBatch)
            OrdAppend(scene->creationBatch, item);
        CineBatchRunAdd(batch, false);
        return item;
    });
}

CineItem* CineItemCreateReference(Cinema* scene, CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!scene || !item)
        return nullptr;
    if (CineItemContext(item) == scene)
        return item;
    if (CineItem* found = CineItemLookupEgo(scene, CineEgo(item)))
        return found;
    return CkptInner<CineItem*>(nullptr, [&] {
        CineItemBatch* batch = CineBatchBegin(scene, false);
        MakeRoom(batch);
        CineItem* ref = CineItemMakeRecord(scene, item->typeList->package, item);
        CineBatchAdd(batch, ref, nullptr);
        CineBatchRunAdd(batch, false);
        return ref;
    });
}

int CinemaEventIsReplace(void)
{
    return g_cine.replaceDepth >= 0 ? g_cine.replaceStack[g_cine.replaceDepth] : 0;
}

int CineItemWasLoaded(CineItem* item)
{
    if (!(item->flags & CINEITEM_LOADED))
        return 0;
    return CineItemContext(item)->loading ? 2 : 1;
}

} // extern "C"
