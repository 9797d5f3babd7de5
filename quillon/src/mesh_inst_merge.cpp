// mesh_inst_merge.cpp -- merging an instance into its source: one mesh undo
// step whose actions give the source the instance's edited elements, move
// the elements made in the instance over (with the actions their polygon
// types add for them), drop the ones it removed, and carry its map values.
//
// While a list kind is merged, the dead flag marks the source's elements
// that the instance no longer lists; it is cleared again before the step is
// first applied.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "mesh_internal.h"

namespace {

DBTimerRecord s_mergeTimer;

// The list action of a merge: the source's list swapped with its snapshot,
// and the group registrations of added and removed elements.
struct ListRecord
{
    UndoOrdReplace* replace;
    XConDocket* docket;
    int32_t kind;
};

void ListApply(void* data, int, MeshUndoStep*)
{
    auto* r = static_cast<ListRecord*>(data);
    UndoableOrdReplaceApply(r->replace);
    XConDocketApply(r->docket);
}

// Frees the elements only the record still holds: what the step removed
// when it is applied, what it added when it is undone.
void ListFree(void* data, int)
{
    auto* r = static_cast<ListRecord*>(data);
    XConDocketEnumAdd(
        r->docket,
        [](void* kind, void* element) {
            MeshElementFree(static_cast<int>(reinterpret_cast<intptr_t>(kind)),
                            static_cast<MeshElement*>(element));
        },
        reinterpret_cast<void*>(static_cast<intptr_t>(r->kind)));
    XConDocketDestroy(r->docket);
    UndoableOrdReplaceDestroy(r->replace);
    FreeHeap(r, sizeof(ListRecord));
}

struct Merge
{
    Mesh* instance;
    Mesh* source;
    MeshUndoStep* step;
    bool positionsOnly = true; // every record was a change of positions
    OrdArray keepCopied;       // shared polygons whose edit copies moved over
};

// The element an edit copy of the instance replaces, or null.
MeshElement* SourceOf(int kind, MeshElement* element)
{
    if (kind == MESH_KIND_POLYGON)
        return reinterpret_cast<MeshElement*>(reinterpret_cast<MeshPolygon*>(element)->sourcePolygon);
    if (kind == MESH_KIND_MAP)
        return reinterpret_cast<MeshElement*>(reinterpret_cast<VMap*>(element)->sourceMap);
    return nullptr;
}

// A map made in the instance keeps its per-polygon values of edit copies
// under the polygons the copies merge into.
void RekeyMovedMap(VMap* map, Mesh* target)
{
    if (!map->values)
        return;
    OrdArray moved = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &moved);
        for (uint32_t b = 0; b < map->values->bucketCount; ++b)
            for (auto* keys = static_cast<VMapKeys*>(map->values->buckets[b]); keys; keys = keys->next) {
                auto* second = reinterpret_cast<MeshPolygon*>(keys->key2);
                if (second && (keys->key2->sysFlags & MESH_SYS_POLYGON) && second->sourcePolygon
                    && second->sourcePolygon->head.mesh == target)
                    OrdAppend(&moved, keys);
            }
        for (uint32_t i = 0; i < moved.count; ++i) {
            auto* keys = OrdAt<VMapKeys>(&moved, i);
            HashRemove(map->values, keys);
            keys->key2 = &reinterpret_cast<MeshPolygon*>(keys->key2)->sourcePolygon->head;
            HashAdd(map->values, keys);
        }
    });
}

void FreeWorkArm(void* array)
{
    OrdFree(static_cast<OrdArray*>(array));
}

// Destroys the docket its slot still holds (the record takes it over).
void DestroyDocketArm(void* slot)
{
    if (auto* docket = *static_cast<XConDocket**>(slot))
        XConDocketDestroy(docket);
}

// Frees the record its slot still holds (MeshUndoAdd takes it over).
void FreeRecordArm(void* slot)
{
    if (auto* record = *static_cast<ListRecord**>(slot))
        FreeHeap(record, sizeof(ListRecord));
}

// Merges the instance's own list of one kind into the source's; answers the
// number of the source's elements the instance removed.
int MergeList(Merge& m, int kind)
{
    Mesh* instance = m.instance;
    Mesh* source = m.source;
    if (!(instance->flags & (1u << kind)))
        return 0;
    MeshElementList* target = MeshListWritable(source, kind);
    MeshElementList* own = &instance->lists[kind];
    int removals = 0;
    OrdArray work = {};  // the source's list after the merge
    OrdArray moved = {}; // the elements made in the instance that move over
    // The docket and the record are this function's until MeshUndoAdd takes
    // the record (and with it the docket), freeing it when it fails.
    XConDocket* heldDocket = nullptr;
    ListRecord* heldRecord = nullptr;
    CkptInnerVoid([&] {
        CkptArm1(1, FreeWorkArm, &work);
        CkptArm1(1, FreeWorkArm, &moved);
        OrdCopy(&work, &own->items);
        XConDocket* docket = XConDocketCreate(target->group);
        heldDocket = docket;
        CkptArm1(0, DestroyDocketArm, &heldDocket);

        for (uint32_t i = 0; i < target->items.count; ++i)
            if (auto* e = static_cast<MeshElement*>(target->items.items[i]))
                e->sysFlags |= MESH_SYS_DEAD;
        for (uint32_t i = 0; i < own->items.count; ++i)
            if (auto* e = static_cast<MeshElement*>(own->items.items[i]))
                e->sysFlags &= static_cast<uint16_t>(~MESH_SYS_DEAD);

        int added = 0;
        for (uint32_t i = 0; i < own->items.count; ++i) {
            auto* e = static_cast<MeshElement*>(own->items.items[i]);
            if (!e)
                continue;
            if (e->mesh != instance) { // read through the chain: stays as it is
                own->items.items[i] = nullptr;
                continue;
            }
            MeshElement* original = SourceOf(kind, e);
            if (original && original->mesh == source) {
                original->sysFlags &= static_cast<uint16_t>(~MESH_SYS_DEAD);
                work.items[i] = original;
                if (!MeshElementRecordState(kind, m.step, original, e))
                    m.positionsOnly = false;
                continue; // the copy stays in the instance's list and is freed below
            }
            // Made in the instance, or an edit copy of an element the source
            // does not own itself: it moves over as the source's own.
            if (original && kind == MESH_KIND_POLYGON) {
                original->sysFlags &= static_cast<uint16_t>(~MESH_SYS_DEAD);
                OrdAppend(&m.keepCopied, original);
            }
            if (kind == MESH_KIND_MAP)
                RekeyMovedMap(reinterpret_cast<VMap*>(e), source);
            XConRemoveItem(own->group, e);
            e->mesh = source;
            XConDocketAddItem(docket, e);
            own->items.items[i] = nullptr;
            OrdAppend(&moved, e);
            ++added;
        }
        for (uint32_t i = 0; i < target->items.count; ++i) {
            auto* e = static_cast<MeshElement*>(target->items.items[i]);
            if (!e || !MeshElementDead(e))
                continue;
            // Shared elements of the source's own source only leave the list.
            if (e->mesh == source)
                XConDocketRemoveItem(docket, e);
            ++removals;
        }
        auto* record = static_cast<ListRecord*>(StdAlloc(sizeof(ListRecord)));
        heldRecord = record;
        CkptArm1(0, FreeRecordArm, &heldRecord);
        record->docket = docket;
        record->kind = kind;
        if (added || removals)
            record->replace = UndoableOrdReplaceCreate(&target->items, &work);
        heldDocket = nullptr;
        heldRecord = nullptr;
        MeshUndoAdd(m.step, ListApply, record, ListFree);
        // The polygon types' own actions for added polygons come after the
        // list's, so that they run once the polygons are in it.
        for (uint32_t i = 0; kind == MESH_KIND_POLYGON && i < moved.count; ++i) {
            auto* p = OrdAt<MeshPolygon>(&moved, i);
            if (p->type && p->type->mergeNew)
                p->type->mergeNew(p, instance, source, m.step);
        }

        for (uint32_t i = 0; i < own->items.count; ++i) {
            auto* e = static_cast<MeshElement*>(own->items.items[i]);
            if (!e)
                continue;
            XConRemoveItem(own->group, e);
            MeshElementFree(kind, e);
        }
        own->items.count = 0;
        own->deadCount = 0;
    });
    return removals;
}

// The instance takes a counterpart of every map of the source it has none
// of, so that the map merge drops the values of removed elements.
void CounterpartsForRemovals(Merge& m, bool continuousToo)
{
    MeshElementList* maps = MeshListFor(m.source, MESH_KIND_MAP);
    OrdArray snapshot = {};
    CkptInnerVoid([&] {
        CkptArm1(1, FreeWorkArm, &snapshot);
        OrdCopy(&snapshot, &maps->items);
        for (uint32_t i = snapshot.count; i-- > 0;) {
            auto* map = OrdAt<VMap>(&snapshot, i);
            if (!map || MeshElementDead(&map->head)
                || (!continuousToo && (map->type->flags & VMAP_CONTINUOUS)))
                continue;
            VMapFindInst(m.instance, map, 1);
        }
    });
}

void ClearMergeFlags(Mesh* source)
{
    for (int kind = 0; kind < MESH_KIND_COUNT; ++kind) {
        MeshElementList* list = MeshListFor(source, kind);
        for (uint32_t i = 0; i < list->items.count; ++i)
            if (auto* e = static_cast<MeshElement*>(list->items.items[i]))
                e->sysFlags &= static_cast<uint16_t>(~(MESH_SYS_DEAD | MESH_SYS_EDITCOPY));
    }
}

// The source as it was before the merge began.
void RestoreSource(Mesh* source, bool counted)
{
    if (counted)
        source->lockCount++;
    source->flags &= ~static_cast<uint32_t>(MESHF_MERGE);
    source->positionMap = nullptr;
    source->inheritedPositionMap = nullptr;
    source->editDepth--;
}

struct FailedMerge
{
    Merge* merge;
    bool counted;
};

void FailedMergeArm(void* data)
{
    auto* f = static_cast<FailedMerge*>(data);
    if (!f->merge)
        return; // the source was restored already
    ClearMergeFlags(f->merge->source);
    RestoreSource(f->merge->source, f->counted);
    if (f->merge->step)
        MeshUndoStepFree(f->merge->step);
}

enum MergeEnd {
    MERGE_DESTROY,
    MERGE_KEEP,
};

void MergeInstance(Mesh* instance, bool virtualStep, void* data, MeshUserFreeFn free, MergeEnd end)
{
    Mesh* source = instance->source;
    if (!source)
        return;
    // An undone virtual step of the source still waits to be reverted: the
    // undo system would revert it once this merge is recorded, over the
    // merge's changes. It is reverted first, so the merge comes after it.
    if (UndoVirtualActive(MESH_VIRTUAL_OWNER, source))
        UndoVirtualUnsafe();
    MeshChangeEvent(instance, MESH_NOTIFY_DELTA);
    Merge m{instance, source, nullptr, true, {}};
    const bool counted = (instance->flags & MESHF_COUNTED) != 0;
    CkptInnerVoid([&] {
        CkptArm1(1, FreeWorkArm, &m.keepCopied);
        DBtimer(&s_mergeTimer, DBTIMER_START, nullptr);
        source->editDepth++;
        source->flags |= MESHF_MERGE;
        if (counted)
            source->lockCount--; // the instance's own lock does not count while it merges
        FailedMerge failed{&m, counted};
        CkptArm1(0, FailedMergeArm, &failed);

        uint32_t mask = instance->delta;
        if (!(mask & ~0xe28u))
            mask |= MESH_CHANGE_DELTA;
        m.step = MeshUndoStepCreate(source, mask);
        if (virtualStep)
            MeshUndoStepVirtualize(m.step, data, free);
        source->iupdateState = MESH_DELTA_NONE;

        if (instance->flags & MESHF_LOCAL_POLYGONS) {
            MeshElementList* polygons = MeshListFor(source, MESH_KIND_POLYGON);
            for (uint32_t i = 0; i < polygons->items.count; ++i)
                if (auto* e = static_cast<MeshElement*>(polygons->items.items[i]))
                    e->sysFlags |= MESH_SYS_DEAD;
            MeshElementList* own = &instance->lists[MESH_KIND_POLYGON];
            for (uint32_t i = 0; i < own->items.count; ++i) {
                auto* p = static_cast<MeshPolygon*>(own->items.items[i]);
                if (!p)
                    continue;
                p->head.sysFlags &= static_cast<uint16_t>(~MESH_SYS_DEAD);
                if (p->sourcePolygon)
                    p->sourcePolygon->head.sysFlags &= static_cast<uint16_t>(~MESH_SYS_DEAD);
            }
            for (uint32_t i = 0; i < polygons->items.count; ++i) {
                auto* e = static_cast<MeshElement*>(polygons->items.items[i]);
                if (e && MeshElementDead(e))
                    MeshElementRecordState(MESH_KIND_POLYGON, m.step, e, nullptr);
            }
        }

        const int vertexRemovals = MergeList(m, MESH_KIND_VERTEX);
        const int polygonRemovals = MergeList(m, MESH_KIND_POLYGON);
        if (vertexRemovals || polygonRemovals)
            CounterpartsForRemovals(m, vertexRemovals > 0);
        MergeList(m, MESH_KIND_MAP);
        if (!m.positionsOnly)
            m.step->mask &= ~static_cast<uint32_t>(MESH_CHANGE_DELTA);

        ClearMergeFlags(source);
        for (uint32_t i = 0; i < m.keepCopied.count; ++i)
            OrdAt<MeshElement>(&m.keepCopied, i)->sysFlags |= MESH_SYS_EDITCOPY;

        if (virtualStep)
            UndoVirtualSafe();
        MeshUndoStep* step = m.step;
        m.step = nullptr; // the undo system has it now
        MeshUndoStepRecord(step);
        RestoreSource(source, counted);
        failed.merge = nullptr;

        if (end == MERGE_DESTROY) {
            MeshDestroy(instance);
        } else {
            instance->positionMap = nullptr;
            instance->inheritedPositionMap = nullptr;
            instance->flags &=
                ~static_cast<uint32_t>(MESHF_LOCAL_VERTICES | MESHF_LOCAL_POLYGONS | MESHF_LOCAL_MAPS);
        }
        DBtimer(&s_mergeTimer, DBTIMER_STOP, "merge instance");
    });
}

} // namespace

extern "C" {

void MeshInstMerge(Mesh* instance)
{
    MergeInstance(instance, false, nullptr, nullptr, MERGE_DESTROY);
}

void MeshInstMergeVirtual(Mesh* instance, void* data, MeshUserFreeFn free)
{
    MergeInstance(instance, true, data, free, MERGE_DESTROY);
}

void MeshStrokeMerge(Mesh* stroke)
{
    MergeInstance(stroke, false, nullptr, nullptr, MERGE_KEEP);
}

} // extern "C"
