// item_copy.cpp -- items made from other items, and creation batches.
//
// A copy scope maps each source item to its copy, so that copying a group
// of items copies each once and links between copied items join the
// copies. Copies wait outside the scene (pending) until the outermost scope
// ends; then the scope is applied: the copies enter through one item batch,
// take the sources' links (mapped through the scope), values, names and
// tags. Scopes applied inside the application of others stack up to
// CINEMA_COPY_FINISHED deep. A creation batch collects the items made while
// it is open and tells their packages that they are complete at its end.
//
// Sections: copy maps; link copies; applying a scope; making one copy;
// scopes; copies; creation batches.
#include <string>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "item_internal.h"

// One source and its copy.
struct CopyEntry
{
    CineItem* source;
    CineItem* copy;
    uint32_t flags; // COPY_*
};

struct CineCopyMap
{
    OrdArray entries; // CopyEntry*, in the order the sources were first copied
    LMap* index;      // source -> entry
};

namespace {

enum {
    COPY_INSTANCE = 0x1,  // the copy becomes an instance of its source
    COPY_HIERARCHY = 0x2, // the source's link in the "parent" graph is copied too
    COPY_REPLACE = 0x4,   // the copy replaces its source
    COPY_NAME = 0x8,      // the copy takes the source's display name
    COPY_PENDING = 0x10,  // the copy is not in a scene yet
};

// Options of a link copy.
enum {
    LINKS_NO_PARENT = 1,
    LINKS_NO_SOURCE = 2,
    LINKS_APPEND_TREES = 4, // forward links of tree graphs go at the end
};

// --- Copy maps ---------------------------------------------------------------------------------

CineCopyMap* MapCreate()
{
    return CkptInner<CineCopyMap*>(nullptr, [&] {
        auto* map = static_cast<CineCopyMap*>(StdAlloc(sizeof(CineCopyMap)));
        CkptArm2PS(0, StdFreeArm, map, sizeof(CineCopyMap));
        map->index = LMapCreate(16);
        return map;
    });
}

CopyEntry* MapFind(CineCopyMap* map, CineItem* source)
{
    void* found = nullptr;
    return map && LMapGet(map->index, source, &found) ? static_cast<CopyEntry*>(found) : nullptr;
}

// Frees the entries, and the copies still pending with them.
void MapDestroy(CineCopyMap* map)
{
    if (!map)
        return;
    for (uint32_t i = 0; i < map->entries.count; ++i) {
        auto* entry = OrdAt<CopyEntry>(&map->entries, i);
        if (entry->flags & COPY_PENDING)
            CineItemFreeRecord(entry->copy);
        FreeHeap(entry, sizeof(CopyEntry));
    }
    OrdFree(&map->entries);
    LMapDestroy(map->index);
    FreeHeap(map, sizeof(CineCopyMap));
}

// The copy the innermost finished map of the scene made of the item, or null.
CineItem* Redirect(Cinema* scene, CineItem* item)
{
    const CineCopyState& state = scene->copy;
    if (state.finishedCount <= 0)
        return nullptr;
    CopyEntry* entry = MapFind(state.finished[state.finishedCount - 1], item);
    return entry ? entry->copy : nullptr;
}

// --- Link copies -----------------------------------------------------------------------------

// Copies the source's links in the item graphs of the copy's scene to the
// copy. map gives the copies of linked items (null: nothing is mapped).
// Unmapped linked items of the same scene are linked beside the source's
// link (in graphs without CINEGRAPH_NODUPLICATE); refs (CineItemCopyRefs)
// links the others at the end, a scope application leaves them out.
void CopyLinks(CineItem* copy, CineItem* source, Cinema* mapScene, uint32_t options, bool refs)
{
    Cinema* scene = CineItemContext(copy);
    Cinema* from = CineItemContext(source);
    for (uint32_t g = 0; g < scene->graphs.count; ++g) {
        auto* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
        if (!(graph->kind & CINEGRAPH_ITEM) || (graph->kind & CINEGRAPH_NOCOPY))
            continue;
        if (((options & LINKS_NO_PARENT) && graph == scene->parentGraph)
            || ((options & LINKS_NO_SOURCE) && graph->links == scene->sourceLinks))
            continue;
        CinemaGraph* origin = CinemaGraphLookup(from, graph->name);
        if (!origin)
            continue;
        HyGraph* links = graph->links;
        HyGraph* old = origin->links;
        const bool beside = scene == from && !(graph->kind & CINEGRAPH_NODUPLICATE);
        const bool tree = (graph->kind & CINEGRAPH_TREE) != 0;
        auto mapped = [&](void* node) {
            return mapScene ? Redirect(mapScene, static_cast<CineItem*>(node)) : nullptr;
        };
        if (HyGraphRevCount(links, copy) == 0) {
            for (int32_t i = 0, n = HyGraphRevCount(old, source); i < n; ++i) {
                void* linking = HyGraphRevByIndex(old, source, i);
                if (!linking)
                    continue;
                if (CineItem* to = mapped(linking)) {
                    CkptRecover(HyGraphAddLink(links, to, copy));
                } else if (beside && (refs || !(options & LINKS_APPEND_TREES) || !tree)) {
                    const int32_t at = HyGraphFwdTest(links, linking, source);
                    CkptRecover(HyGraphSetLink(links, linking, at < 0 ? -1 : at + 1, copy, -1));
                } else if (refs) {
                    CkptRecover(HyGraphAddLink(links, linking, copy));
                }
            }
        }
        if (HyGraphFwdCount(links, copy) == 0) {
            for (int32_t i = 0, n = HyGraphFwdCount(old, source); i < n; ++i) {
                void* target = HyGraphFwdByIndex(old, source, i);
                if (!target)
                    continue;
                if (CineItem* to = mapped(target)) {
                    CkptRecover(HyGraphAddLink(links, copy, to));
                } else if (beside && !((options & LINKS_APPEND_TREES) && tree)) {
                    const int32_t at = HyGraphRevTest(links, target, source);
                    CkptRecover(HyGraphSetLink(links, copy, -1, target, at < 0 ? -1 : at + 1));
                } else if (beside || refs) {
                    CkptRecover(HyGraphAddLink(links, copy, target));
                }
            }
        }
    }
}

// --- Applying a scope ----------------------------------------------------------------------------

struct Quiet
{
    Cinema* scene;
    int32_t was;
};

void QuietRestore(void* data)
{
    auto* q = static_cast<Quiet*>(data);
    CinemaSetQuiet(q->scene, q->was);
}

// A failed application takes the instance links of its copies out again
// (the copies go with the batch).
struct SourceLinks
{
    HyGraph* links;
    OrdArray copies;
};

void SourceLinksEnd(void* data)
{
    auto* s = static_cast<SourceLinks*>(data);
    if (CkptRecovering())
        for (uint32_t i = 0; i < s->copies.count; ++i)
            HyGraphDeleteNode(s->links, s->copies.items[i]);
    OrdFree(&s->copies);
}

void PopFinished(void* data)
{
    auto* scene = static_cast<Cinema*>(data);
    CineCopyState& state = scene->copy;
    MapDestroy(state.finished[--state.finishedCount]);
    state.finished[state.finishedCount] = nullptr;
}

void Apply(Cinema* scene, CineCopyMap* map, Cinema* target)
{
    CineCopyState& state = scene->copy;
    if (state.finishedCount >= CINEMA_COPY_FINISHED) {
        MapDestroy(map);
        DBLprintf(1, "item copies nested too deep\n");
        CkptRecover(ZTe_OUTOFBOUNDS);
        return;
    }
    Cinema* home = target ? target : scene;
    SourceLinks sourceLinks = {home->sourceLinks, {}};
    Quiet quiet = {home, home->quiet};
    CkptInnerVoid([&] {
        state.finished[state.finishedCount++] = map;
        CkptArm1(1, PopFinished, scene);
        CineItemBatch* batch = CineBatchBegin(home, false);
        CkptArm1(1, SourceLinksEnd, &sourceLinks);
        // Room first: a copy is either pending in the map or held by the batch.
        OrdSetMax(&batch->items, map->entries.count);
        OrdSetMax(&batch->sources, map->entries.count);
        // The instance links are made quietly.
        CinemaSetQuiet(home, 1);
        CkptArm1(1, QuietRestore, &quiet);
        for (uint32_t i = 0; i < map->entries.count; ++i) {
            auto* entry = OrdAt<CopyEntry>(&map->entries, i);
            CineBatchAdd(batch, entry->copy, entry->source);
            batch->replace = (entry->flags & COPY_REPLACE) ? 1 : 0;
            entry->flags &= ~static_cast<uint32_t>(COPY_PENDING);
            if ((entry->flags & COPY_INSTANCE) && home->sourceLinks) {
                OrdAppend(&sourceLinks.copies, entry->copy);
                CkptRecover(HyGraphAddLink(home->sourceLinks, entry->copy, entry->source));
            }
        }
        QuietRestore(&quiet);
        CineBatchBracket(batch, 16, 1);
        CineBatchStage(batch, 16);
        for (uint32_t i = 0; i < map->entries.count; ++i) {
            auto* entry = OrdAt<CopyEntry>(&map->entries, i);
            CineItem* copy = entry->copy;
            CineItem* source = entry->source;
            uint32_t options = 0;
            if (!(entry->flags & COPY_HIERARCHY))
                options |= LINKS_NO_PARENT;
            if (entry->flags & COPY_INSTANCE)
                options |= LINKS_NO_SOURCE;
            if (!(entry->flags & COPY_REPLACE))
                options |= LINKS_APPEND_TREES;
            CopyLinks(copy, source, scene, options, false);
            if (!(entry->flags & COPY_INSTANCE))
                CineActionCopyItemAll(copy, source);
            if (entry->flags & COPY_NAME) {
                const std::string name = CineItemDisplayName(source);
                CineItemSetName(copy, name.c_str());
            }
            const OrdArray* tags = &source->packages.tags;
            for (uint32_t t = 0; t < tags->count; ++t)
                CineItemSetTag(copy, OrdAt<ItemTag>(tags, t)->type, OrdAt<ItemTag>(tags, t)->text);
        }
        CineBatchBracket(batch, 16, 2);
    });
}

// --- Making one copy -------------------------------------------------------------------------------

void AbortArm(void* scene)
{
    CinemaCopyAbort(static_cast<Cinema*>(scene));
}

// The common core of copies, duplicates and replacements: the copy of source
// in the type list (of the source's scene), made or found in the scope.
CineItem* MakeCopy(CineTypeItems* list, CineItem* source, uint32_t flags)
{
    Cinema* scene = list->scene;
    return CkptInner<CineItem*>(nullptr, [&] {
        CineItem* copy = CkptInner<CineItem*>(nullptr, [&] {
            CinemaCopyBegin(scene, nullptr);
            CkptArm1(0, AbortArm, scene);
            CineCopyState& state = scene->copy;
            const bool named = source->userName && source->userName[0];
            if (!(flags & COPY_INSTANCE)) {
                if (flags & COPY_REPLACE) {
                    if (source->reference || named)
                        flags |= COPY_NAME;
                } else if (source->typeList == list && named) {
                    flags |= COPY_NAME;
                }
            }
            if (state.target) {
                list = CinemaTypeItems(state.target, list->package);
                flags = (flags | COPY_NAME) & ~static_cast<uint32_t>(COPY_INSTANCE);
            }
            CopyEntry* entry = MapFind(state.current, source);
            if (!entry) {
                CineItem* made = CineItemMakeRecord(list->scene, list->package, nullptr);
                CkptArm1(
                    0, [](void* item) { CineItemFreeRecord(static_cast<CineItem*>(item)); }, made);
                CineItemTakeExtras(made, source);
                entry = static_cast<CopyEntry*>(StdAlloc(sizeof(CopyEntry)));
                CkptArm2PS(0, StdFreeArm, entry, sizeof(CopyEntry));
                entry->source = source;
                entry->copy = made;
                entry->flags = COPY_PENDING;
                // The map takes both only when nothing can fail any more.
                OrdSetMax(&state.current->entries, state.current->entries.count + 1);
                LMapSet(state.current->index, source, entry);
                OrdAppend(&state.current->entries, entry);
            }
            entry->flags = (entry->flags & COPY_PENDING) | flags;
            return entry->copy;
        });
        CinemaCopyEnd(scene);
        return copy;
    });
}

} // namespace

// --- Creation batches (internal) ---------------------------------------------------------------

extern "C" {

// --- Scopes ----------------------------------------------------------------------------------------

void CinemaCopyBegin(Cinema* scene, Cinema* target)
{
    ZT_ASSERT_MAIN_THREAD();
    CineCopyState& state = scene->copy;
    if (state.nesting == 0) {
        CineCopyMap* map = MapCreate();
        if (!map)
            return;
        state.current = map;
        state.target = target;
    }
    state.nesting++;
}

void CinemaCopyEnd(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    CineCopyState& state = scene->copy;
    if (state.nesting <= 0 || --state.nesting > 0)
        return;
    CineCopyMap* map = state.current;
    Cinema* target = state.target;
    state.current = nullptr;
    state.target = nullptr;
    Apply(scene, map, target);
}

void CinemaCopyAbort(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    CineCopyState& state = scene->copy;
    if (state.nesting <= 0 || --state.nesting > 0)
        return;
    MapDestroy(state.current);
    state.current = nullptr;
    state.target = nullptr;
}

// --- Copies ------------------------------------------------------------------------------------

CineItem* CineItemCopy(CineItem* item, int hierarchy)
{
    ZT_ASSERT_MAIN_THREAD();
    return MakeCopy(item->typeList, item, hierarchy ? COPY_HIERARCHY : 0);
}

CineItem* CineItemDuplicate(CineItem* item, int hierarchy)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<CineItem*>(nullptr, [&] {
        CineTypeItems* list = item->typeList;
        PackageSlot* own = item->packages.own;
        if (auto* inst = own ? static_cast<IZtPackageInstance*>(own->instance) : nullptr) {
            const int32_t type = inst->table->DuplicateType(inst);
            CinePackage* package = type > 0 ? CineTypePackage(type) : nullptr;
            if (package)
                list = CinemaTypeItems(CineItemContext(item), package);
        }
        return MakeCopy(list, item, COPY_INSTANCE | (hierarchy ? COPY_HIERARCHY : 0));
    });
}

CineItem* CineItemReplace(CineItem* item, int32_t type)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<CineItem*>(nullptr, [&] {
        CinePackage* package = CineTypePackage(type);
        if (!package)
            CkptRecover(ZTe_NOTFOUND);
        CineTypeItems* list = CinemaTypeItems(CineItemContext(item), package);
        return MakeCopy(list, item, COPY_HIERARCHY | COPY_REPLACE);
    });
}

CineItem* CineItemRedirectCopy(CineItem* item)
{
    if (!item)
        return nullptr;
    CineItem* copy = Redirect(CineItemContext(item), item);
    return copy ? copy : item;
}

void CineItemCopyRefs(CineItem* destination, CineItem* source, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] { CopyLinks(destination, source, nullptr, flags, true); });
}

// --- Creation batches --------------------------------------------------------------------------

void CinemaBatchCreateBegin(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    if (scene->creationBatch) {
        // One batch at a time: a second would lose the items of the first.
        DBLprintf(1, "a creation batch is open already\n");
        CkptRecover(ZTe_ALREADYEXISTS);
        return;
    }
    scene->creationBatch =
        CkptInner<OrdArray*>(nullptr, [&] { return static_cast<OrdArray*>(StdAlloc(sizeof(OrdArray))); });
}

void CinemaBatchCreateAbort(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    OrdArray* batch = scene->creationBatch;
    if (!batch)
        return;
    scene->creationBatch = nullptr;
    OrdFree(batch);
    FreeHeap(batch, sizeof(OrdArray));
}

void CinemaBatchCreateEnd(Cinema* scene)
{
    ZT_ASSERT_MAIN_THREAD();
    OrdArray* batch = scene->creationBatch;
    if (!batch)
        return;
    scene->creationBatch = nullptr;
    CkptInnerVoid([&] {
        CkptArm1(
            1,
            [](void* b) {
                OrdFree(static_cast<OrdArray*>(b));
                FreeHeap(b, sizeof(OrdArray));
            },
            batch);
        for (uint32_t i = 0; i < batch->count; ++i) {
            auto* item = OrdAt<CineItem>(batch, i);
            for (ListNode* n = item->packages.slots.tailpred; n->pred; n = n->pred)
                CkptRecover(
                    CineInstanceNotify(reinterpret_cast<PackageSlot*>(n), PKGI_DEFERRED_COMPLETE, nullptr));
        }
    });
}

} // extern "C"
