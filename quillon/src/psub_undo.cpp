// psub_undo.cpp -- undo of multiresolution displacements, which the undo
// of mesh edits does not cover: records of one polygon's or a whole mesh's
// displacements in the undo history, the record of a clear, and the
// records the 'PSUB' type adds to an instance merge so that a sculpt
// stroke, or an edit that reshapes displaced polygons, can be undone.
//
// History records toggle a state on every call: a polygon record does
// nothing on its first call (the undo of its step) and writes the recorded
// displacements onto the nodes that have none on the next (the redo); a
// mesh record restores every recorded displacement on its first call. The
// record of a clear and the stroke record exchange the displacements they
// hold with the mesh's on every call. Main thread only.
//
// Sections: records; polygon records; mesh records; merge records.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include <quillon/meshdelta.h>
#include <quillon/pvmath.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

void Set3(float* a, const float* b)
{
    memcpy(a, b, 3 * sizeof(float));
}

bool IsZero(const float* v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// --- Records -----------------------------------------------------------------------------------

struct UndoRecord
{
    Mesh* mesh;
    MeshPolygon* polygon; // null for a whole mesh
    PSNet* net;
    int32_t* indices;
    float* vectors;
    int32_t count;
    int32_t state;
};

void FreeArrays(int32_t* indices, float* vectors, int32_t count)
{
    if (count <= 0)
        return;
    if (indices)
        FreeHeap(indices, sizeof(int32_t) * static_cast<size_t>(count));
    if (vectors)
        FreeHeap(vectors, 3 * sizeof(float) * static_cast<size_t>(count));
}

void RecordFree(UndoRecord* r)
{
    FreeArrays(r->indices, r->vectors, r->count);
    FreeHeap(r, sizeof(UndoRecord));
}

void UndoFree(void* data, int32_t)
{
    RecordFree(static_cast<UndoRecord*>(data));
}

void MergeFree(void* data, int)
{
    RecordFree(static_cast<UndoRecord*>(data));
}

// Frees the record its slot still holds when the frame fails (whoever
// takes the record over empties the slot first).
void HeldFreeArm(void* slot)
{
    if (auto* r = *static_cast<UndoRecord**>(slot))
        RecordFree(r);
    *static_cast<UndoRecord**>(slot) = nullptr;
}

// A record of count entries (arrays made only for count > 0), held in
// *slot until taken over.
UndoRecord* RecordCreate(Mesh* mesh, MeshPolygon* polygon, PSNet* net, int32_t count, int32_t state,
                         UndoRecord** slot)
{
    auto* r = static_cast<UndoRecord*>(StdAlloc(sizeof(UndoRecord)));
    *slot = r;
    CkptArm1(0, HeldFreeArm, slot);
    r->mesh = mesh;
    r->polygon = polygon;
    r->net = net;
    r->state = state;
    if (count > 0) {
        const size_t n = static_cast<size_t>(count);
        r->indices = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * n));
        r->count = count; // from here the arrays go with the record
        r->vectors = static_cast<float*>(StdAlloc(3 * sizeof(float) * n));
    }
    return r;
}

bool Recording()
{
    const int32_t state = UndoSysState();
    return (state & UNDO_COMPLETE) && !(state & UNDO_SUSPENDED);
}

// The d a node's record holds for undo: the long record's during a
// session, otherwise the short one's; zeros when that is missing.
void RecordedDisp(PSNode* node, bool editing, float* out)
{
    static const float zero[3] = {0, 0, 0};
    const float* d = zero;
    if (editing) {
        if (PSDispLong* r = PSDispLongRecord(node, 0))
            d = r->disp;
    } else if (PSDisp* r = PSDispShort(node, 0)) {
        d = r->disp;
    }
    Set3(out, d);
}

bool HasRecord(const PSNode* node)
{
    return (node->flags & PSN_DISP) && node->link;
}

// Hands a finished record to the undo history, which takes it over (and
// frees it when it fails).
void AddToHistory(UndoRecord** held, UndoActionFn apply)
{
    UndoRecord* r = *held;
    *held = nullptr;
    UndoAddComplete(0, apply, r, UndoFree);
}

// The walk position of every node a post-visit reaches, the next entry of
// a record to compare with, and how many entries were reached.
struct WriteWalk
{
    UndoRecord* record;
    PSNet* net;
    int32_t j;
    int32_t k;
    int32_t reached;
    bool editing;
};

// The record's vector for the walk's current node, or null when the record
// holds none for it; counts the node as reached.
const float* RecordedAt(WriteWalk* w)
{
    UndoRecord* r = w->record;
    if (w->k >= r->count || r->indices[w->k] != w->j)
        return nullptr;
    const float* v = r->vectors + 3 * w->k;
    w->k++;
    w->reached++;
    return v;
}

int WriteMissing(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* w = static_cast<WriteWalk*>(user);
    if (const float* v = RecordedAt(w)) {
        if (!(node->flags & PSN_DISP)) {
            if (w->editing)
                Set3(PSDispLongRecord(node, 1)->delta, v);
            else
                Set3(PSDispShort(node, 1)->disp, v);
        }
    }
    w->j++;
    return 0;
}

void MarkDisplaced(PSNet* net, MeshPolygon* polygon)
{
    if (PSPoly* poly = PSUBPolyOf(net, polygon))
        poly->flags |= PSP_DISPLACED;
}

// The walk of a polygon's finest level, fetching displacements, with the
// net chosen again (the record's net may have been rebuilt since).
int WalkFinest(Mesh* mesh, MeshPolygon* polygon, PSPostVisitFn post, void* user)
{
    int count = 0;
    return PSUBEnumeratePolyNodes(mesh, polygon, 0, nullptr, post, PSUB_OPT_DISP | PSUB_OPT_FINEST, &count, user,
                                  0);
}

// --- Polygon records -------------------------------------------------------------------------

void PolyUndoApply(void* data, int32_t, void*)
{
    auto* r = static_cast<UndoRecord*>(data);
    if (!r->net->meta->multiRes)
        return;
    if (r->state == 1 && r->polygon && r->polygon->vertexCount >= 3 && r->polygon->vertexCount <= 255) {
        // An undo step cannot fail: what could not be written stays unwritten.
        CkptFrame(
            [&] {
                PSNet* net = PSUBFindNet(r->mesh, r->polygon, nullptr);
                if (!net)
                    return;
                WriteWalk w{r, net, 0, 0, 0, PSUBEditActive(net->meta)};
                WalkFinest(r->mesh, r->polygon, WriteMissing, &w);
                if (w.reached > 0)
                    MarkDisplaced(net, r->polygon);
            },
            [] {});
    }
    r->state = 1 - r->state;
}

} // namespace

extern "C" void PSUBPolyAddUndoAction(Mesh* mesh, MeshPolygon* polygon, uint32_t mask)
{
    if (!Recording() || !polygon)
        return;
    UndoRecord* held = nullptr;
    CkptInnerVoid([&] {
        PSNet* net = PSUBFindNet(mesh, polygon, nullptr);
        int count = 0;
        PSNode** list = net ? PSUBPolyNodeList(mesh, polygon, PSUB_OPT_FINEST, 0, &count, nullptr, nullptr, nullptr)
                            : nullptr;
        if (!list)
            return;
        const size_t listBytes = sizeof(PSNode*) * static_cast<size_t>(count > 0 ? count : 1);
        CkptArm2PS(1, StdFreeArm, list, listBytes);
        int selected = 0;
        for (int i = 0; i < count; ++i)
            if (!mask || (list[i]->flags & mask))
                selected++;
        RecordCreate(mesh, polygon, net, selected, 0, &held);
        const bool editing = PSUBEditActive(net->meta);
        int k = 0;
        for (int i = 0; i < count; ++i) {
            if (mask && !(list[i]->flags & mask))
                continue;
            held->indices[k] = i;
            RecordedDisp(list[i], editing, held->vectors + 3 * k);
            k++;
        }
        AddToHistory(&held, PolyUndoApply);
    });
}

// --- Mesh records --------------------------------------------------------------------------------

namespace {

void WriteNodes(UndoRecord* r, PSNet* net);

// A record of every node of the net that has a displacement record.
UndoRecord* MeshRecord(Mesh* mesh, PSNet* net, int32_t state, UndoRecord** slot)
{
    const bool editing = PSUBEditActive(net->meta);
    int32_t count = 0;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        if (HasRecord(PSNodeAt(net, i)))
            count++;
    UndoRecord* r = RecordCreate(mesh, nullptr, net, count, state, slot);
    int32_t k = 0;
    for (uint32_t i = 0; i < PSNodeCount(net) && k < count; ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (!HasRecord(node))
            continue;
        r->indices[k] = static_cast<int32_t>(i);
        RecordedDisp(node, editing, r->vectors + 3 * k);
        k++;
    }
    return r;
}

// Gives the net's nodes the record's displacements: a recorded node its d
// in a short record, every other node no short record. The polygons' flags
// follow, so that a later rebuild carries the displacements over.
void WriteAll(UndoRecord* r, PSNet* net)
{
    WriteNodes(r, net);
    PSUBPolysUpdateDispFlag(net, 0);
}

void WriteNodes(UndoRecord* r, PSNet* net)
{
    int32_t k = 0;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (k < r->count && r->indices[k] == static_cast<int32_t>(i)) {
            if (PSDisp* d = PSDispShort(node, 1))
                Set3(d->disp, r->vectors + 3 * k);
            k++;
        } else if (PSDispShort(node, 0)) {
            PSDispRemove(node);
        }
    }
}

bool MeshApplicable(UndoRecord* r)
{
    PSUBMeta* meta = r->net->meta;
    return meta->multiRes && !PSUBEditActive(meta);
}

void MeshUndoApply(void* data, int32_t, void*)
{
    auto* r = static_cast<UndoRecord*>(data);
    if (!MeshApplicable(r))
        return;
    if (r->state == 1) {
        CkptFrame(
            [&] {
                PSUBNetBuild(r->net, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
                WriteAll(r, r->net);
            },
            [] {});
        MeshChangeEvent(r->net->meta->mesh, MESH_CHANGE_VIRTUAL);
    }
    r->state = 1 - r->state;
}

// The record of a clear exchanges what it holds with the mesh's
// displacements, so that a redo clears again what the undo restored.
void ClearSwapApply(void* data, int32_t, void*)
{
    auto* r = static_cast<UndoRecord*>(data);
    if (!MeshApplicable(r))
        return;
    UndoRecord* now = nullptr;
    CkptFrame(
        [&] {
            PSUBNetBuild(r->net, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
            MeshRecord(r->mesh, r->net, 0, &now);
            WriteAll(r, r->net);
            FreeArrays(r->indices, r->vectors, r->count);
            r->indices = now->indices;
            r->vectors = now->vectors;
            r->count = now->count;
            FreeHeap(now, sizeof(UndoRecord));
            now = nullptr;
        },
        [] {});
    MeshChangeEvent(r->net->meta->mesh, MESH_CHANGE_VIRTUAL);
}

} // namespace

extern "C" void PSUBMeshAddUndoAction(Mesh* mesh)
{
    if (!Recording())
        return;
    UndoRecord* held = nullptr;
    CkptInnerVoid([&] {
        PSNet* net = PSUBMeshNet(mesh);
        MeshRecord(mesh, net, 1, &held);
        AddToHistory(&held, MeshUndoApply);
    });
}

void PSUBClearDispRecord(Mesh* mesh)
{
    if (!Recording())
        return;
    UndoRecord* held = nullptr;
    CkptInnerVoid([&] {
        PSNet* net = PSUBMeshNet(mesh);
        MeshRecord(mesh, net, 1, &held);
        AddToHistory(&held, ClearSwapApply);
    });
}

// --- Merge records ----------------------------------------------------------------------------
//
// The merge of an instance calls the type's record hook for each of the
// mesh's polygons that an edit copy replaces, and its new-polygon hook for
// each polygon the merge adds; the actions they add run with the merge
// step (direction 0 forward: the merge and its redo; 1 back).

namespace {

// Grows with the walk: entries {walk position, vector}.
struct Collect
{
    PSNet* net;
    int32_t* indices;
    float* vectors;
    int32_t count;
    int32_t room;
    int32_t j;
};

int CollectObject(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* c = static_cast<Collect*>(user);
    PSDisp* d = PSDispShort(node, 0);
    if (d && c->count < c->room) {
        c->indices[c->count] = c->j;
        PSNodeToObject(c->net, node, d->disp, c->vectors + 3 * c->count);
        c->count++;
    }
    c->j++;
    return 0;
}

int WriteObject(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* w = static_cast<WriteWalk*>(user);
    if (const float* v = RecordedAt(w)) {
        PSDisp* d = PSDispShort(node, 0);
        if (!d && !IsZero(v))
            d = PSDispShort(node, 1);
        if (d)
            PSNodeToLocal(w->net, node, v, d->disp);
    } else if (PSDispShort(node, 0)) {
        PSDispRemove(node);
    }
    w->j++;
    return 0;
}

// Writes a merge record onto its polygon when the step runs forward, the
// polygon's nodes made first when the net has none of it yet.
void MergeWrite(UndoRecord* r, int direction, PSPostVisitFn post, bool sessionAware)
{
    if (direction != 0 || !r->net->meta->multiRes)
        return;
    CkptFrame(
        [&] {
            if (!PSUBPolyOf(r->net, r->polygon))
                MeshChangeEvent(r->mesh, MESH_CHANGE_POLYGONS);
            PSNet* net = PSUBFindNet(r->mesh, r->polygon, nullptr);
            if (!net)
                return;
            WriteWalk w{r, net, 0, 0, 0, sessionAware && PSUBEditActive(net->meta)};
            WalkFinest(r->mesh, r->polygon, post, &w);
            if (w.reached > 0)
                MarkDisplaced(net, r->polygon);
        },
        [] {});
}

void MergeObjectApply(void* data, int direction, MeshUndoStep*)
{
    MergeWrite(static_cast<UndoRecord*>(data), direction, WriteObject, false);
}

// The displacements taken off a polygon the merge added go back onto its
// nodes that have none.
void MergeNewApply(void* data, int direction, MeshUndoStep*)
{
    auto* r = static_cast<UndoRecord*>(data);
    if (r->polygon->vertexCount < 3 || r->polygon->vertexCount > 255)
        return;
    MergeWrite(r, direction, WriteMissing, true);
}

void MergeStrokeSwap(void* data, int, MeshUndoStep*)
{
    auto* r = static_cast<UndoRecord*>(data);
    PSUBMeta* meta = r->net->meta;
    if (!meta->multiRes || PSUBEditActive(meta))
        return;
    PSNet* net = r->net;
    CkptFrame(
        [&] {
            for (int32_t k = 0; k < r->count; ++k) {
                if (r->indices[k] < 0 || static_cast<uint32_t>(r->indices[k]) >= PSNodeCount(net))
                    continue;
                PSNode* node = PSNodeAt(net, static_cast<uint32_t>(r->indices[k]));
                float* v = r->vectors + 3 * k;
                if (float* d = PSDispVector(node)) {
                    float t[3];
                    Set3(t, d);
                    Set3(d, v);
                    Set3(v, t);
                    if (IsZero(d))
                        PSDispRemove(node);
                } else if (!IsZero(v)) {
                    Set3(PSDispShort(node, 1)->disp, v);
                    v[0] = v[1] = v[2] = 0.0f;
                }
            }
        },
        [] {});
    if (PSUBStrokeMergeMask() == 0)
        MeshDeltaAddPolygon(r->mesh, r->polygon);
    MeshChangeEvent(r->mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
}

// Lists the nodes a stroke may have changed: level-0 nodes, nodes with a
// delta, and nodes whose maker quad or its parents have a corner with one.
struct StrokeList
{
    PSNode** nodes;
    int32_t count;
    int32_t room;
};

bool QuadMoved(PSQuad* q)
{
    for (; q; q = q->parent)
        for (PSNode* c : q->corner)
            if (PSDispLong* d = PSDispLongRecord(c, 0))
                if (!IsZero(d->delta))
                    return true;
    return false;
}

int StrokeFilter(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* l = static_cast<StrokeList*>(user);
    bool take = PSNodeLevelOf(node) == 0;
    if (!take)
        if (PSDispLong* d = PSDispLongRecord(node, 0))
            take = !IsZero(d->delta);
    if (!take)
        take = QuadMoved(PSNodeMaker(node));
    if (take && l->count < l->room)
        l->nodes[l->count++] = node;
    return 0;
}

int32_t WalkRoom(MeshPolygon* polygon, int level)
{
    const int32_t side = (1 << level) + 1;
    return polygon->vertexCount * side * side;
}

// Hands a merge record to the step, which takes it over.
void AddToStep(MeshUndoStep* step, MeshUndoApplyFn apply, UndoRecord** held)
{
    UndoRecord* r = *held;
    *held = nullptr;
    MeshUndoAdd(step, apply, r, MergeFree);
}

void MergeEditedObject(MeshPolygon* target, Mesh* mesh, PSNet* net, MeshUndoStep* step)
{
    UndoRecord* held = nullptr;
    Collect c{net, nullptr, nullptr, 0, WalkRoom(target, net->meta->level), 0};
    CkptInnerVoid([&] {
        const size_t room = static_cast<size_t>(c.room);
        c.indices = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * room));
        CkptArm2PS(1, StdFreeArm, c.indices, sizeof(int32_t) * room);
        c.vectors = static_cast<float*>(StdAlloc(3 * sizeof(float) * room));
        CkptArm2PS(1, StdFreeArm, c.vectors, 3 * sizeof(float) * room);
        WalkFinest(mesh, target, CollectObject, &c);
        if (c.count == 0)
            return;
        UndoRecord* r = RecordCreate(mesh, target, net, c.count, 0, &held);
        memcpy(r->indices, c.indices, sizeof(int32_t) * static_cast<size_t>(c.count));
        memcpy(r->vectors, c.vectors, 3 * sizeof(float) * static_cast<size_t>(c.count));
        AddToStep(step, MergeObjectApply, &held);
    });
}

// Collects the non-zero short records of a polygon the merge added, and
// the nodes that carry short records at all (they lose them once the
// record is taken over).
struct CollectNew
{
    Collect c;
    PSNode** carriers;
    int32_t carrierCount;
};

int CollectNewVisit(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* n = static_cast<CollectNew*>(user);
    Collect* c = &n->c;
    if (PSDisp* d = PSDispShort(node, 0)) {
        if (!IsZero(d->disp) && c->count < c->room) {
            c->indices[c->count] = c->j;
            Set3(c->vectors + 3 * c->count, d->disp);
            c->count++;
        }
        if (n->carrierCount < c->room)
            n->carriers[n->carrierCount++] = node;
    }
    c->j++;
    return 0;
}

void MergeEditedStroke(MeshPolygon* target, Mesh* mesh, PSNet* net, MeshUndoStep* step)
{
    if (!PSUBPolyOf(net, target))
        return;
    UndoRecord* held = nullptr;
    StrokeList l{nullptr, 0, WalkRoom(target, net->meta->level)};
    CkptInnerVoid([&] {
        const size_t room = static_cast<size_t>(l.room);
        l.nodes = static_cast<PSNode**>(StdAlloc(sizeof(PSNode*) * room));
        CkptArm2PS(1, StdFreeArm, l.nodes, sizeof(PSNode*) * room);
        int count = 0;
        PSUBEnumeratePolyNodes(mesh, target, PSUBStrokeMergeMask(), nullptr, StrokeFilter, PSUB_OPT_FINEST, &count,
                               &l, 0);
        if (l.count == 0)
            return;
        UndoRecord* r = RecordCreate(mesh, target, net, l.count, 0, &held);
        for (int32_t k = 0; k < l.count; ++k) {
            PSDispLong* d = PSDispLongRecord(l.nodes[k], 1);
            r->indices[k] = static_cast<int32_t>(l.nodes[k]->index);
            Set3(r->vectors + 3 * k, d->disp);
        }
        AddToStep(step, MergeStrokeSwap, &held);
    });
}

} // namespace

void* PSUBMergeEdited(MeshPolygon* target, Mesh* mesh, void* step)
{
    PolyType* type = PSUBTypeRecord();
    // A polygon the instance removed has no edited copy to follow.
    if (!target || !type || target->type != type || MeshElementDead(&target->head) || !type->meta
        || !MeshMetaTestValid(type->meta, mesh))
        return nullptr;
    PSNet* net = PSUBMeshNet(mesh);
    if (!net || !net->meta->multiRes)
        return nullptr;
    auto* s = static_cast<MeshUndoStep*>(step);
    if (!PSUBEditActive(net->meta))
        MergeEditedObject(target, mesh, net, s);
    else if (target->vertexCount >= 3 && target->vertexCount <= 255)
        MergeEditedStroke(target, mesh, net, s);
    return nullptr;
}

void PSUBMergeNew(MeshPolygon* polygon, Mesh*, Mesh* mesh, void* step)
{
    PolyType* type = PSUBTypeRecord();
    if (!polygon || !type || polygon->type != type || !type->meta || !MeshMetaTestValid(type->meta, mesh))
        return;
    PSNet* own = PSUBMeshNet(mesh);
    if (!own || !own->meta->multiRes)
        return;
    PSNet* net = PSUBFindNet(mesh, polygon, nullptr);
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly || !(poly->flags & PSP_DISPLACED))
        return;
    auto* s = static_cast<MeshUndoStep*>(step);
    UndoRecord* held = nullptr;
    CollectNew n{{net, nullptr, nullptr, 0, WalkRoom(polygon, net->meta->level), 0}, nullptr, 0};
    CkptInnerVoid([&] {
        const size_t room = static_cast<size_t>(n.c.room);
        n.c.indices = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * room));
        CkptArm2PS(1, StdFreeArm, n.c.indices, sizeof(int32_t) * room);
        n.c.vectors = static_cast<float*>(StdAlloc(3 * sizeof(float) * room));
        CkptArm2PS(1, StdFreeArm, n.c.vectors, 3 * sizeof(float) * room);
        n.carriers = static_cast<PSNode**>(StdAlloc(sizeof(PSNode*) * room));
        CkptArm2PS(1, StdFreeArm, n.carriers, sizeof(PSNode*) * room);
        WalkFinest(mesh, polygon, CollectNewVisit, &n);
        if (n.c.count > 0) {
            UndoRecord* r = RecordCreate(mesh, polygon, net, n.c.count, 0, &held);
            memcpy(r->indices, n.c.indices, sizeof(int32_t) * static_cast<size_t>(n.c.count));
            memcpy(r->vectors, n.c.vectors, 3 * sizeof(float) * static_cast<size_t>(n.c.count));
            AddToStep(s, MergeNewApply, &held);
        }
        // Only once the step holds them: a failed recording keeps them.
        for (int32_t i = 0; i < n.carrierCount; ++i)
            PSDispRemove(n.carriers[i]);
    });
}
