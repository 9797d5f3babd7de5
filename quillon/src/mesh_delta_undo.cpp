// mesh_delta_undo.cpp -- mesh undo steps: their actions, application and
// release, their virtual undo entries; the records that polygon and map
// changes leave on a step; delta collection on a step's target; and the
// incremental update of an open virtual step.
//
// Sections: steps; delta collection; polygon records; map records;
// incremental updates.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "mesh_internal.h"

namespace {

// --- Steps ----------------------------------------------------------------------------------

DBTimerRecord s_stepTimer;
DBTimerRecord s_updateTimer;

bool Reporting(const Mesh* mesh)
{
    return mesh->batchDepth != -1 && !CkptRecovering() && !(mesh->flags & MESHF_QUIET);
}

void FreeStepContents(MeshUndoStep* step)
{
    while (ListNode* n = RemHead(&step->actions)) {
        auto* action = reinterpret_cast<MeshUndoAction*>(n);
        if (action->free)
            action->free(action->data, step->state);
        FreeHeap(action, sizeof(MeshUndoAction));
    }
    if (step->userFree)
        step->userFree(step->userData);
    OrdFree(&step->elements);
    FreeHeap(step, sizeof(MeshUndoStep));
}

// The undo system re-applies a virtual step when it reverts its entry.
void VirtualRun(void* data)
{
    auto* step = static_cast<MeshUndoStep*>(data);
    step->state = MESH_STEP_REAPPLIED;
    MeshUndoStepApply(step);
}

void VirtualFree(void* data)
{
    FreeStepContents(static_cast<MeshUndoStep*>(data));
}

void StepUndoApply(void* data, int32_t, void*)
{
    MeshUndoStepApply(static_cast<MeshUndoStep*>(data));
}

void StepUndoFree(void* data, int32_t)
{
    MeshUndoStepFree(static_cast<MeshUndoStep*>(data));
}

// --- Delta collection ---------------------------------------------------------------------

void Append(OrdArray* list, MeshElement* element)
{
    OrdAppend(list, element);
    element->marks |= MESH_MARK_DELTA;
}

void UnmarkAll(OrdArray* list)
{
    for (uint32_t i = 0; i < list->count; ++i)
        static_cast<MeshElement*>(list->items[i])->marks &= static_cast<uint16_t>(~MESH_MARK_DELTA);
}

} // namespace

// Shared by the end of incremental updates and the end of a stroke's deltas.
void MeshDeltaCollect(Mesh* mesh, MeshIC* ic)
{
    OrdArray* vertices = &mesh->iupdateVertices;
    OrdArray* polygons = &mesh->iupdatePolygons;
    const uint32_t v0 = vertices->count;
    for (uint32_t i = 0; i < polygons->count; ++i) {
        auto* polygon = OrdAt<MeshPolygon>(polygons, i);
        for (int k = 0; k < polygon->vertexCount; ++k)
            if (!(polygon->vertexList[k]->head.marks & MESH_MARK_DELTA))
                Append(vertices, &polygon->vertexList[k]->head);
    }
    const uint32_t v1 = vertices->count;
    for (uint32_t i = v0; i < v1; ++i) {
        auto* vertex = OrdAt<MeshVertex>(vertices, i);
        int count = 0;
        MeshVertex** neighbours = MeshICVertexList(ic, vertex, &count);
        for (int k = 0; k < count; ++k)
            if (!(neighbours[k]->head.marks & MESH_MARK_DELTA))
                OrdAppend(vertices, neighbours[k]);
        MeshPolygon** around = MeshICPolygonList(ic, vertex, &count);
        for (int k = 0; k < count; ++k)
            if (!(around[k]->head.marks & MESH_MARK_DELTA))
                Append(polygons, &around[k]->head);
    }
}

void MeshDeltaListVertex(Mesh* mesh, MeshIC* ic, MeshVertex* vertex)
{
    if (mesh->iupdateState == MESH_DELTA_FINAL || (vertex->head.marks & MESH_MARK_DELTA))
        return;
    Append(&mesh->iupdateVertices, &vertex->head);
    int count = 0;
    MeshPolygon** around = MeshICPolygonList(ic, vertex, &count);
    for (int i = 0; i < count; ++i)
        if (!(around[i]->head.marks & MESH_MARK_DELTA))
            Append(&mesh->iupdatePolygons, &around[i]->head);
}

void MeshDeltaPrepare(MeshUndoStep* step)
{
    Mesh* target = step->target;
    if (target->iupdateState == MESH_DELTA_FINAL) {
        UnmarkAll(&target->iupdateVertices);
        UnmarkAll(&target->iupdatePolygons);
    } else {
        MeshMarkVrts(target, 0, MESH_UNMARK_DELTA, nullptr, nullptr, nullptr);
        MeshMarkPols(target, 0, MESH_UNMARK_DELTA, nullptr, nullptr, nullptr, nullptr);
    }
    MeshElementList* maps = MeshListFor(target, MESH_KIND_MAP);
    for (uint32_t i = 0; i < maps->items.count; ++i)
        if (auto* map = static_cast<VMap*>(maps->items.items[i]))
            VMapSetMarks(map, MESH_UNMARK_DELTA);
    for (uint32_t i = 0; i < step->elements.count; ++i)
        OrdAt<MeshElement>(&step->elements, i)->marks |= MESH_MARK_DELTA;
    target->iupdateVertices.count = 0;
    target->iupdatePolygons.count = 0;
    target->iupdateState = MESH_DELTA_COLLECTING;
    step->interconnect = MeshICValidate(target);
    MeshBatchBegin(target);
}

void MeshDeltaFinish(MeshUndoStep* step)
{
    Mesh* target = step->target;
    if (target->iupdateState != MESH_DELTA_COLLECTING)
        return;
    MeshDeltaCollect(target, step->interconnect);
    target->iupdateState = MESH_DELTA_FINAL;
    step->interconnect = nullptr;
    MeshBatchEnd(target);
}

// --- Steps ------------------------------------------------------------------------------------

MeshUndoStep* MeshUndoStepCreate(Mesh* target, uint32_t mask)
{
    auto* step = static_cast<MeshUndoStep*>(StdAlloc(sizeof(MeshUndoStep)));
    step->target = target;
    NewList(&step->actions);
    step->mask = mask;
    return step;
}

void MeshUndoStepApply(MeshUndoStep* step)
{
    Mesh* target = step->target;
    DBtimer(&s_stepTimer, DBTIMER_START, nullptr);
    if (Reporting(target))
        MeshNotifyPorts(target, MESH_NOTIFY_DELTA);
    UndoVirtual* entry = step->virtualEntry;
    const bool active = entry && entry->link.succ;
    if (step->state == MESH_STEP_REAPPLIED) {
        step->state = MESH_STEP_APPLIED;
    } else if (entry && (active || step->state == MESH_STEP_APPLIED)) {
        // A virtual step is undone by putting its entry on the active list:
        // the undo system reverts it when it runs its active entries, unless
        // an update takes it over first. Applying it while its entry waits
        // there (redo) takes the entry off again: nothing was reverted.
        if (active)
            UndoVirtualClear(entry);
        else
            UndoVirtualAdd(entry);
        DBtimer(&s_stepTimer, DBTIMER_STOP, nullptr);
        return;
    }
    const bool delta = (step->mask & MESH_CHANGE_DELTA) != 0;
    if (delta)
        MeshDeltaPrepare(step);
    if (step->state == MESH_STEP_UNDONE) {
        for (ListNode* n = step->actions.head; n->succ; n = n->succ) {
            auto* action = reinterpret_cast<MeshUndoAction*>(n);
            action->apply(action->data, 0, step);
        }
        step->state = MESH_STEP_APPLIED;
    } else {
        for (ListNode* n = step->actions.tailpred; n->pred; n = n->pred) {
            auto* action = reinterpret_cast<MeshUndoAction*>(n);
            action->apply(action->data, 1, step);
        }
        step->state = MESH_STEP_UNDONE;
    }
    MeshChangeEvent(target, step->mask);
    if (delta)
        MeshDeltaFinish(step);
    else
        DBtimer(nullptr, 0, "delta event %lx", static_cast<unsigned long>(step->mask));
    DBtimer(&s_stepTimer, DBTIMER_STOP, "mesh %s %p", step->state == MESH_STEP_APPLIED ? "redo" : "undo",
            static_cast<void*>(target));
}

void MeshUndoStepFree(MeshUndoStep* step)
{
    if (step->virtualEntry)
        UndoVirtualDestroy(step->virtualEntry); // its free function frees the step
    else
        FreeStepContents(step);
}

void MeshUndoStepRecord(MeshUndoStep* step)
{
    UndoApplyPending(1, StepUndoApply, step, StepUndoFree);
}

UndoVirtual* MeshUndoStepVirtualize(MeshUndoStep* step, void* data, MeshUserFreeFn free)
{
    step->virtualEntry = UndoVirtualCreate(MESH_VIRTUAL_OWNER, step->target, step, VirtualFree, VirtualRun);
    step->userData = data;
    step->userFree = free;
    return step->virtualEntry;
}

// --- Polygon records ----------------------------------------------------------------------

namespace {

// What differs between a polygon and the edit copy that replaces it.
enum {
    POLYREC_VERTICES = 0x1,
    POLYREC_FLAGS = 0x2,
    POLYREC_TAGS = 0x4,
    POLYREC_TYPE = 0x8,
};

// The system flags a record exchanges: the element's state bits stay.
constexpr uint16_t kStateFlags = MESH_SYS_DEAD | MESH_SYS_EDITCOPY | MESH_SYS_UNGROUPED;

struct PolygonRecord
{
    MeshPolygon shadow; // the parts not on the polygon; marks: POLYREC_*
    MeshPolygon* polygon;
    Mesh* mesh;
    void* hookData; // from the type's undo-record hook
};

bool SameVertices(const MeshPolygon* a, const MeshPolygon* b)
{
    return a->vertexCount == b->vertexCount
        && (a->vertexCount == 0
            || memcmp(a->vertexList, b->vertexList, sizeof(MeshVertex*) * a->vertexCount) == 0);
}

bool SameTags(const MeshPolygon* a, const MeshPolygon* b)
{
    return a->tagCount == b->tagCount
        && (a->tagCount == 0 || memcmp(a->tags, b->tags, sizeof(PTagRecord*) * a->tagCount) == 0);
}

template <class T>
void Swap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

// Undo and redo are the same exchange.
void PolygonRecordApply(void* data, int, MeshUndoStep*)
{
    auto* r = static_cast<PolygonRecord*>(data);
    MeshPolygon* p = r->polygon;
    MeshPolygon* s = &r->shadow;
    const uint16_t bits = s->head.marks;
    if (bits & POLYREC_VERTICES) {
        Swap(p->vertexList, s->vertexList);
        Swap(p->vertexCount, s->vertexCount);
    }
    if (bits & POLYREC_TAGS) {
        Swap(p->tags, s->tags);
        Swap(p->tagCount, s->tagCount);
    }
    if (bits & POLYREC_FLAGS) {
        const uint16_t kept = p->head.sysFlags & kStateFlags;
        const uint16_t mine = p->head.sysFlags & static_cast<uint16_t>(~kStateFlags);
        p->head.sysFlags = static_cast<uint16_t>(s->head.sysFlags | kept);
        s->head.sysFlags = mine;
    }
    if (bits & POLYREC_TYPE)
        Swap(p->type, s->type);
    if (p->type && p->type->undoReapply)
        p->type->undoReapply(p, r->mesh, nullptr, r->hookData);
}

void PolygonRecordFree(void* data, int)
{
    auto* r = static_cast<PolygonRecord*>(data);
    PTagDelete(&r->shadow);
    MeshFreeVList(r->shadow.vertexList, r->shadow.vertexCount);
    FreeHeap(r, sizeof(PolygonRecord));
}

} // namespace

bool MeshPolygonRecordState(MeshUndoStep* step, MeshPolygon* polygon, MeshPolygon* copy)
{
    if (!copy) {
        if (polygon->type && polygon->type->undoRecord)
            polygon->type->undoRecord(polygon, step->target, step);
        return true;
    }
    uint16_t bits = 0;
    if (!SameVertices(polygon, copy))
        bits |= POLYREC_VERTICES;
    if (!SameTags(polygon, copy))
        bits |= POLYREC_TAGS;
    if ((polygon->head.sysFlags & ~kStateFlags) != (copy->head.sysFlags & ~kStateFlags))
        bits |= POLYREC_FLAGS;
    if (polygon->type != copy->type)
        bits |= POLYREC_TYPE;
    void* hookData = nullptr;
    if (polygon->type && polygon->type->undoRecord)
        hookData = polygon->type->undoRecord(polygon, step->target, step);
    if (!bits)
        return true;
    auto* r = static_cast<PolygonRecord*>(StdAlloc(sizeof(PolygonRecord)));
    r->polygon = polygon;
    r->mesh = step->target;
    r->hookData = hookData;
    MeshPolygon* s = &r->shadow;
    s->head.marks = bits;
    if (bits & POLYREC_VERTICES) {
        s->vertexList = copy->vertexList;
        s->vertexCount = copy->vertexCount;
        copy->vertexList = nullptr;
        copy->vertexCount = 0;
    }
    if (bits & POLYREC_TAGS) {
        s->tags = copy->tags;
        s->tagCount = copy->tagCount;
        copy->tags = nullptr;
        copy->tagCount = 0;
    }
    s->head.sysFlags = copy->head.sysFlags & static_cast<uint16_t>(~kStateFlags);
    s->type = copy->type;
    MeshUndoAdd(step, PolygonRecordApply, r, PolygonRecordFree);
    return false;
}

// --- Map records ------------------------------------------------------------------------------

namespace {

// One key of a map record: the value before the step and after it.
struct MapItem
{
    MeshElement* key1;
    MeshElement* key2;
    int32_t hasOld;
    int32_t hasNew;
    float values[]; // dimension old floats, then dimension new floats
};

struct MapRecord
{
    VMap* map;
    size_t itemBytes;
    uint32_t count;
    uint32_t room;
    char* items;
};

MapItem* ItemAt(MapRecord* r, uint32_t i)
{
    return reinterpret_cast<MapItem*>(r->items + r->itemBytes * i);
}

// A per-polygon key of an edit copy that the merge gives back to the
// polygon it replaces (the map's owner owns that polygon) is that polygon.
MeshElement* SourceKey(const VMap* map, MeshElement* key)
{
    if (key && (key->sysFlags & MESH_SYS_POLYGON)) {
        MeshPolygon* source = reinterpret_cast<MeshPolygon*>(key)->sourcePolygon;
        if (source && source->head.mesh == map->head.mesh)
            return &source->head;
    }
    return key;
}

void AddItem(MapRecord* r, MeshElement* key1, MeshElement* key2, const float* next, bool hasNew)
{
    MapItem* item = ItemAt(r, r->count++);
    const int dim = r->map->type->dimension;
    item->key1 = key1;
    item->key2 = key2;
    const float* before = VMapLookup(r->map, key1, key2);
    item->hasOld = before != nullptr;
    item->hasNew = hasNew;
    if (before)
        memcpy(item->values, before, sizeof(float) * static_cast<size_t>(dim));
    if (hasNew)
        memcpy(item->values + dim, next, sizeof(float) * static_cast<size_t>(dim));
}

template <class Fn>
void ForKeys(HashTable* table, Fn&& fn)
{
    if (!table)
        return;
    for (uint32_t b = 0; b < table->bucketCount; ++b)
        for (auto* keys = static_cast<VMapKeys*>(table->buckets[b]); keys; keys = keys->next)
            fn(keys);
}

bool KeyRemoved(const VMapKeys* keys)
{
    return MeshElementDead(keys->key1) || (keys->key2 && MeshElementDead(keys->key2));
}

void MapRecordApply(void* data, int direction, MeshUndoStep* step)
{
    auto* r = static_cast<MapRecord*>(data);
    const int dim = r->map->type->dimension;
    Mesh* target = step->target;
    for (uint32_t i = 0; i < r->count; ++i) {
        MapItem* item = ItemAt(r, i);
        const bool has = direction == 0 ? item->hasNew : item->hasOld;
        if (has)
            VMapStore(r->map, item->key1, item->key2, item->values + (direction == 0 ? dim : 0));
        else
            VMapUnstore(r->map, item->key1, item->key2);
        if (target->iupdateState == MESH_DELTA_COLLECTING && (item->key1->sysFlags & MESH_SYS_VERTEX))
            MeshDeltaListVertex(target, step->interconnect, reinterpret_cast<MeshVertex*>(item->key1));
    }
}

void MapRecordFree(void* data, int)
{
    auto* r = static_cast<MapRecord*>(data);
    if (r->items)
        FreeHeap(r->items, r->itemBytes * r->room);
    FreeHeap(r, sizeof(MapRecord));
}

void MapRecordFreeArm(void* data)
{
    MapRecordFree(data, 0);
}

} // namespace

bool MeshMapRecordState(MeshUndoStep* step, VMap* map, VMap* counterpart)
{
    if (!counterpart || (map->head.sysFlags & MESH_SYS_VIRTUAL))
        return true;
    uint32_t room = 0;
    ForKeys(counterpart->values, [&](VMapKeys*) { ++room; });
    ForKeys(counterpart->removals, [&](VMapKeys*) { ++room; });
    ForKeys(map->values, [&](VMapKeys* keys) { room += KeyRemoved(keys) ? 1 : 0; });
    if (room > 0) {
        auto* r = CkptInner<MapRecord*>(nullptr, [&] {
            auto* r = static_cast<MapRecord*>(StdAlloc(sizeof(MapRecord)));
            CkptArm1(0, MapRecordFreeArm, r);
            r->map = map;
            r->itemBytes =
                (sizeof(MapItem) + 2 * sizeof(float) * static_cast<size_t>(map->type->dimension) + 7)
                & ~static_cast<size_t>(7);
            r->room = room;
            r->items = static_cast<char*>(StdAlloc(r->itemBytes * room));
            ForKeys(counterpart->values, [&](VMapKeys* keys) {
                AddItem(r, keys->key1, SourceKey(map, keys->key2), reinterpret_cast<VMapEntry*>(keys)->values,
                        true);
            });
            ForKeys(counterpart->removals, [&](VMapKeys* keys) {
                AddItem(r, keys->key1, SourceKey(map, keys->key2), nullptr, false);
            });
            // The source's values of elements the instance removed go with them.
            ForKeys(map->values, [&](VMapKeys* keys) {
                if (KeyRemoved(keys))
                    AddItem(r, keys->key1, keys->key2, nullptr, false);
            });
            return r;
        });
        MeshUndoAdd(step, MapRecordApply, r, MapRecordFree);
    }
    VMapFreeEntries(counterpart);
    return map->type->code == VMAP_POSITION;
}

// --- Incremental updates --------------------------------------------------------------------

extern "C" {

void MeshUndoAdd(MeshUndoStep* step, MeshUndoApplyFn apply, void* data, MeshUndoFreeFn free)
{
    CkptFrame(
        [&] {
            auto* action = static_cast<MeshUndoAction*>(StdAlloc(sizeof(MeshUndoAction)));
            action->data = data;
            action->apply = apply;
            action->free = free;
            AddTail(&step->actions, &action->links);
        },
        [&] {
            if (free)
                free(data, step->state);
            CkptPropagate();
        });
}

void* MeshIUpdateActive(Mesh* mesh, MeshUserFreeFn key)
{
    if (DBtest("vuoff"))
        return nullptr;
    UndoVirtual* entry = UndoVirtualActive(MESH_VIRTUAL_OWNER, mesh);
    auto* step = entry ? static_cast<MeshUndoStep*>(UndoVirtualGetData(entry)) : nullptr;
    return step && step->userFree == key ? step->userData : nullptr;
}

int MeshIUpdateBegin(Mesh* mesh)
{
    MeshSetEditMode(mesh, 1);
    if (Reporting(mesh))
        MeshNotifyPorts(mesh, MESH_NOTIFY_LOCKED);
    UndoVirtual* entry = UndoVirtualActive(MESH_VIRTUAL_OWNER, mesh);
    auto* step = entry ? static_cast<MeshUndoStep*>(UndoVirtualGetData(entry)) : nullptr;
    mesh->iupdateStep = step;
    if (!step || mesh->iupdateState == MESH_DELTA_FINAL)
        return 0;
    MeshDeltaPrepare(step);
    return step->target->batchDepth;
}

void MeshIUpdateVertex(Mesh* mesh, MeshVertex* vertex)
{
    MeshUndoStep* step = mesh->iupdateStep;
    if (!step)
        return;
    MeshDeltaListVertex(step->target, step->interconnect, vertex);
}

Mesh* MeshIUpdateEnd(Mesh* mesh, uint32_t mask)
{
    MeshUndoStep* step = mesh->iupdateStep;
    Mesh* target = step ? step->target : mesh;
    if (step) {
        MeshDeltaFinish(step);
        mesh->iupdateStep = nullptr;
        if (UndoVirtual* entry = step->virtualEntry) {
            UndoVirtualRemove(entry);
            UndoVirtualSafe();
        }
        UndoAddComplete(1, StepUndoApply, step, StepUndoFree);
    }
    DBtimer(&s_updateTimer, DBTIMER_START, nullptr);
    uint32_t reported = mask;
    if (target->iupdateVertices.count > 0)
        reported |= MESH_CHANGE_DELTA;
    MeshChangeEvent(target, reported);
    DBtimer(&s_updateTimer, DBTIMER_STOP, "iupdate event %lx", static_cast<unsigned long>(mask));
    if (Reporting(mesh))
        MeshNotifyPorts(mesh, MESH_NOTIFY_UNLOCKED);
    Mesh* counter = mesh->source ? mesh->source : mesh;
    MeshSetEditMode(mesh, 0);
    return counter;
}

} // extern "C"
