// item_tag.cpp -- four-character tags with texts, on items and on scenes:
// arrays kept sorted by type with at most one tag per type, changed
// undoably; the item tag functions with their events, and the reservation
// of extra-data slots on items.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/undo.h>
#include <sollum/xtra.h>

#include "item_internal.h"

namespace {

void FreeTag(void* element)
{
    auto* tag = static_cast<ItemTag*>(element);
    StringFree(tag->text);
    FreeHeap(tag, sizeof(ItemTag));
}

// Undoable events: sent now and on redo (after a change), or only on undo
// (before it), so that listeners hear the state each application leaves.
void AfterChange(Cinema* scene, uint32_t code, CineItem* item)
{
    Cinema_UndoableEvent(1, scene, code, item);
}

void OnUndo(Cinema* scene, uint32_t code, CineItem* item)
{
    Cinema_UndoableEvent(0, scene, code, item);
}

} // namespace

// --- Tag arrays ---------------------------------------------------------------------------------

ItemTag* TagArrayFind(const OrdArray* tags, uint32_t type, uint32_t* at)
{
    uint32_t low = 0, high = tags->count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (static_cast<ItemTag*>(tags->items[middle])->type < type)
            low = middle + 1;
        else
            high = middle;
    }
    if (at)
        *at = low;
    auto* tag = low < tags->count ? static_cast<ItemTag*>(tags->items[low]) : nullptr;
    return tag && tag->type == type ? tag : nullptr;
}

void TagArrayInsert(OrdArray* tags, uint32_t at, uint32_t type, const char* text)
{
    CkptInnerVoid([&] {
        ItemTag* fresh = CkptInner<ItemTag*>(nullptr, [&] {
            auto* t = static_cast<ItemTag*>(StdAlloc(sizeof(ItemTag)));
            CkptArm2PS(0, StdFreeArm, t, sizeof(ItemTag));
            t->type = type;
            t->text = StringCopy(text);
            return t;
        });
        UndoableOrdInsert(tags, fresh, nullptr, static_cast<int32_t>(at), FreeTag);
    });
}

void TagArrayRemove(OrdArray* tags, uint32_t at)
{
    UndoableOrdRemove(tags, static_cast<int32_t>(at), FreeTag);
}

void TagArrayFree(OrdArray* tags)
{
    OrdFreeAll(tags, FreeTag);
}

uint32_t TagArrayByIndex(const OrdArray* tags, int index, const char** text)
{
    if (index < 0 || static_cast<uint32_t>(index) >= tags->count)
        return 0;
    auto* tag = static_cast<ItemTag*>(tags->items[index]);
    if (text)
        *text = tag->text;
    return tag->type;
}

extern "C" {

// --- Item tags ----------------------------------------------------------------------------------

const char* CineItemGetTag(CineItem* item, uint32_t type)
{
    ItemTag* tag = TagArrayFind(&item->packages.tags, type, nullptr);
    return tag ? tag->text : nullptr;
}

int CineItemSetTag(CineItem* item, uint32_t type, const char* text)
{
    ZT_ASSERT_MAIN_THREAD();
    OrdArray* tags = &item->packages.tags;
    Cinema* scene = CineItemContext(item);
    return CkptInner(0, [&] {
        uint32_t at = 0;
        ItemTag* tag = TagArrayFind(tags, type, &at);
        if (tag && text) {
            OnUndo(scene, CINEV_ITEM_TAGS, item);
            UndoableSetString(&tag->text, text);
            AfterChange(scene, CINEV_ITEM_TAGS, item);
        } else if (text) {
            OnUndo(scene, CINEV_ITEM_TAGS, item);
            TagArrayInsert(tags, at, type, text);
            AfterChange(scene, CINEV_ITEM_TAG_ADD, item);
            AfterChange(scene, CINEV_ITEM_TAGS, item);
        } else if (tag) {
            OnUndo(scene, CINEV_ITEM_TAGS, item);
            AfterChange(scene, CINEV_ITEM_TAG_REMOVE, item);
            TagArrayRemove(tags, at);
            // The removal event alone would leave the scene looking clean.
            CinemaChanged(scene, 1);
        }
        return 1;
    });
}

int CineItemNumTags(CineItem* item)
{
    return static_cast<int>(item->packages.tags.count);
}

uint32_t CineItemTagByIndex(CineItem* item, int index, const char** text)
{
    ZT_ASSERT(index >= 0 && index < CineItemNumTags(item), "tag index out of range");
    return TagArrayByIndex(&item->packages.tags, index, text);
}

// --- Extra data ---------------------------------------------------------------------------------

XtraSlot* CineItemAllocXtra(Cinema* scene, uint32_t size)
{
    return XtraAlloc(CINEMA_ITEM_CONTAINER, scene, size, nullptr, nullptr);
}

XtraSlot* CineItemAllocXtraF(Cinema* scene, uint32_t size, CinemaXtraFreeFn free, void* user)
{
    return XtraAlloc(CINEMA_ITEM_CONTAINER, scene, size, free, user);
}

} // extern "C"
