// eval_edit.cpp -- editing many value records at once: clearing and copying
// actions, copying channels and items between actions, re-keying records to
// other items, merging an action down into its ancestors, purging the
// records of removed channels and items, and renumbering records when an
// item's channels shift or move. Every change is an undo step.
//
// Sections: steps; clearing and copying; re-keying; merging; purging and
// renumbering.
#include <string.h>

#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include "eval_internal.h"

namespace {

// --- Steps --------------------------------------------------------------------------------

// Records of an action given new keys (code 1) or their old ones back (0).
// No events are sent, except the one named (267 for shifts).
struct RekeyStep
{
    CineAction* action;
    struct Entry
    {
        ActValue* record;
        CineItem* item[2]; // 0: before, 1: after
        int32_t channel[2];
    };
    std::vector<Entry> entries;
    CineItem* eventItem;
    int32_t eventCode;
};

void RekeyAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<RekeyStep*>(data);
    const int side = code ? 1 : 0;
    for (auto& e : step->entries)
        ActHashRemove(step->action, e.record);
    for (auto& e : step->entries) {
        e.record->item = e.item[side];
        ActSetChannel(e.record, e.channel[side]);
        ActHashAdd(step->action, e.record);
    }
    if (step->eventCode && !step->entries.empty())
        ActSendEvent(step->action, step->eventItem, ActChannel(step->entries[0].record), step->eventCode);
    UndoNewCode(code ? 0 : 1);
}

void RekeyFree(void* data, int32_t)
{
    delete static_cast<RekeyStep*>(data);
}

void ApplyRekey(RekeyStep* step)
{
    if (step->entries.empty()) {
        delete step;
        return;
    }
    UndoApplyPending(1, RekeyAction, step, RekeyFree);
}

// A record's value moved to a target record (code 1) or back (0). The
// target's own value waits in the step while the move is in effect.
struct MoveStep
{
    CineAction* source;
    CineAction* target;
    ActValue* from;
    ActValue* to;
    uint32_t fromFlags;
    uint32_t savedFlags;
    ActValue saved; // the target's value while moved
};

void PointEnvelope(ActValue* v, CineAction* action)
{
    if ((ActFlags(v) & ACTV_ANIMATED) && v->value.env) {
        EnvSetData(v->value.env, v);
        EnvSetPort(v->value.env, action->internal);
    } else if ((ActFlags(v) & ACTV_GRADIENT) && v->value.pointer) {
        GradSetData(static_cast<Grad*>(v->value.pointer), v);
        GradSetPort(static_cast<Grad*>(v->value.pointer), action->internal);
    }
}

void MoveAction(void* data, int32_t code, void*)
{
    auto* s = static_cast<MoveStep*>(data);
    if (code) {
        s->savedFlags = ActFlags(s->to);
        s->saved.value = s->to->value;
        s->saved.valueType = s->to->valueType;
        ActSetFlags(s->to, s->fromFlags);
        s->to->value = s->from->value;
        s->to->valueType = s->from->valueType;
        PointEnvelope(s->to, s->target);
        ActSetFlags(s->from, 0);
        ActSendEvent(s->target, ActItem(s->target, s->to), ActChannel(s->to), ACTEV_ADD);
        ActSendEvent(s->source, ActItem(s->source, s->from), ActChannel(s->from), ACTEV_REMOVE);
    } else {
        ActSetFlags(s->from, s->fromFlags);
        s->from->value = s->to->value;
        s->from->valueType = s->to->valueType;
        PointEnvelope(s->from, s->source);
        ActSetFlags(s->to, s->savedFlags);
        s->to->value = s->saved.value;
        s->to->valueType = s->saved.valueType;
        ActSendEvent(s->target, ActItem(s->target, s->to), ActChannel(s->to), ACTEV_REMOVE);
        ActSendEvent(s->source, ActItem(s->source, s->from), ActChannel(s->from), ACTEV_ADD);
    }
    UndoNewCode(code ? 0 : 1);
}

void MoveFree(void* data, int32_t code)
{
    auto* s = static_cast<MoveStep*>(data);
    if (code == 0) { // in effect: the target's old value is the step's alone
        if ((s->savedFlags & ACTV_ANIMATED) && s->saved.value.env) {
            EnvSetPort(s->saved.value.env, nullptr);
            EnvDestroyNoUndo(s->saved.value.env);
        } else if ((s->savedFlags & ACTV_OBJECT) && s->saved.value.pointer && s->saved.valueType) {
            ExoFree(static_cast<ExoType*>(s->saved.valueType), s->saved.value.pointer);
        } else if ((s->savedFlags & ACTV_GRADIENT) && s->saved.value.pointer) {
            auto* grad = static_cast<Grad*>(s->saved.value.pointer);
            GradSetPort(grad, nullptr);
            GradDestroyNoUndo(grad);
        }
    }
    FreeHeap(s, sizeof(MoveStep));
}

// Moves the record's value into the target's own record for the channel.
bool MoveValue(CineAction* action, ActValue* v, CineAction* target)
{
    CineItem* item = ActItem(action, v);
    if (!item || !target)
        return false;
    ActValue* to = ActWriteRecord(target, item, ActChannel(v), 0.0);
    if (!to)
        return false;
    CkptInnerVoid([&] {
        auto* s = static_cast<MoveStep*>(StdAlloc(sizeof(MoveStep)));
        s->source = action;
        s->target = target;
        s->from = v;
        s->to = to;
        s->fromFlags = ActFlags(v);
        UndoApplyPending(1, MoveAction, s, MoveFree);
    });
    return true;
}

CineAction* MergeTarget(CineAction* action, ActValue* v)
{
    CineItem* item = ActItem(action, v);
    Cinema* scene = CineActionContext(action);
    if (ActFlags(v) & ACTV_ANIMATED) {
        CineAction* t = CineActionForChannel(action, item, ActChannel(v), 1, 1);
        return t ? t : ActDefault(scene, 1);
    }
    CineAction* t = CineActionForChannel(action, item, ActChannel(v), -1, 1);
    return t ? t : ActDefault(scene, 0);
}

std::vector<ActValue*> Records(CineAction* action)
{
    std::vector<ActValue*> out;
    for (auto& entry : *action->values)
        out.push_back(entry.second);
    return out;
}

// The copies a failed item-copy step made before they were handed over.
struct PendingCopies
{
    TempOrd records;
    bool handed = false;
};

void FreePendingCopies(void* data)
{
    auto* pending = static_cast<PendingCopies*>(data);
    if (pending->handed)
        return;
    for (uint32_t i = 0; i < pending->records.a.count; ++i)
        ActValueFree(static_cast<ActValue*>(pending->records.a.items[i]));
    pending->records.a.count = 0;
}

// The item-copy step of CineActionCopyItemAll. A copy finds its room in the
// list before it is made, and the copies go with a failure until the bulk
// add takes them.
void CopyItemValues(CineAction* destination, CineAction* source, CineItem* to, CineItem* from,
                    bool throughChain)
{
    CineItem* ego = CineItemEgoPointer(to);
    if (!CineItemLookupEgo(CineActionContext(destination), ego)) {
        DBfail(EVAL_SOURCE, 4031, "item not in action's cinema", "BFD?");
        return;
    }
    TempOrd removals;
    PendingCopies copies;
    CkptInnerVoid([&] {
        CkptArm1(0, FreePendingCopies, &copies);
        auto take = [&](int32_t c) {
            ActValue* r = throughChain ? ActLookup(source, from, c, false) : ActFind(source, from, c, false);
            if (!r)
                return;
            if (ActValue* old = ActFind(destination, to, c, true))
                OrdAppend(&removals.a, old);
            OrdSetMax(&copies.records.a, copies.records.a.count + 1);
            OrdAppend(&copies.records.a, ActCopyRecord(destination, r, ego, c));
        };
        const int32_t common = CineItemCommonChannels(to, from);
        for (int32_t c = 0; c < common; ++c)
            take(c);
        for (int32_t c = CineChannelCount(from) - 1; c >= common && !CineChannelPackage(from, c); --c)
            if (c < CineChannelCount(to))
                take(c);
        ActBulkRemove(destination, &removals.a, false);
        copies.handed = true; // the bulk add owns them, also when it fails
        ActBulkAdd(destination, &copies.records.a);
    });
}

} // namespace

extern "C" {

// --- Clearing and copying ------------------------------------------------------------------

void CineActionClear(CineAction* action)
{
    if (!action || action->values->empty())
        return;
    CkptInnerVoid([&] {
        TempOrd all;
        for (ActValue* v : Records(action))
            OrdAppend(&all.a, v);
        ActBulkRemove(action, &all.a, true);
    });
}

int CineActionCopy(CineAction* destination, CineAction* source)
{
    if (!destination || !source || destination == source)
        return 0;
    return CkptInner(0, [&] {
        CineActionClear(destination);
        TempOrd copies;
        for (ActValue* v : Records(source))
            OrdAppend(&copies.a, ActCopyRecord(destination, v, v->item, ActChannel(v)));
        ActBulkAdd(destination, &copies.a);
        UndoableSetInt(&destination->type, source->type);
        return 1;
    });
}

int CineActionCopyChannel(CineAction* destination, CineAction* source, CineItem* destinationItem,
                          CineItem* sourceItem, const char* channel, int copyValues)
{
    if (!destination || !source || !destinationItem || !sourceItem || !channel)
        return 0;
    const int32_t di = CineItemLookupChannel(destinationItem, channel);
    const int32_t si = CineItemLookupChannel(sourceItem, channel);
    if (di < 0 || si < 0)
        return 0;
    const int32_t kind = CineChannelType(destinationItem, di);
    if (kind != CineChannelType(sourceItem, si))
        return 0;
    return CkptInner(0, [&] {
        if (ActFind(destination, destinationItem, di, false)) {
            if (!copyValues)
                return 0;
            if (kind == 2) {
                CineActionSetConstant(destination, destinationItem, di,
                                      CineActionValue(source, sourceItem, si, 0.0));
            } else if (kind == 1) {
                CineActionSetConstantInt(destination, destinationItem, di,
                                         CineActionValueInt(source, sourceItem, si, 0.0));
            } else if (kind == 3) {
                void* from = CineActionGradient(source, sourceItem, si);
                if (!from)
                    DBfail(EVAL_SOURCE, 5244,
                           "CineActionCopyChannel() Source Gradient Missing for channel:", channel);
                void* to = CineActionWriteGradient(destination, destinationItem, di);
                if (!to)
                    DBfail(EVAL_SOURCE, 5246,
                           "CineActionCopyChannel() Dest Gradient Missing for channel:", channel);
                if (from && to)
                    GradCopy(static_cast<Grad*>(to), static_cast<Grad*>(from));
            } else if (kind == 4) {
                void* object = CineActionWriteCustom(destination, destinationItem, di);
                ActValue* v = ActFind(destination, destinationItem, di, false);
                void* raw = CineActionValueCust(source, sourceItem, si);
                if (object && raw && v && v->valueType) {
                    auto* type = static_cast<ExoType*>(v->valueType);
                    type->modify(type, object, EXOOP_RAW, raw);
                }
            }
            return 0;
        }
        if (ActValue* found = ActLookup(source, sourceItem, si, false)) {
            CineItem* ego = CineItemEgoPointer(destinationItem);
            if (!CineItemLookupEgo(CineActionContext(destination), ego)) {
                DBfail(EVAL_SOURCE, 4031, "item not in action's cinema", "BFD?");
                return 0;
            }
            TempOrd one;
            OrdAppend(&one.a, ActCopyRecord(destination, found, ego, di));
            ActBulkAdd(destination, &one.a);
            return 1;
        }
        if (ActChain(destination, destinationItem, di, false))
            ActWriteRecord(destination, destinationItem, di, 0.0);
        return 1;
    });
}

namespace {

int CopyItemChannels(CineAction* destination, CineAction* source, CineItem* to, CineItem* from,
                     int copyValues, bool ownOnly)
{
    if (!destination || !source || !to || !from || CineItemCommonChannels(to, from) == 0)
        return 0;
    return CkptInner(0, [&] {
        const int32_t count = CineChannelCount(from);
        for (int32_t c = 0; c < count; ++c) {
            const char* name = CineChannelName(from, c);
            if (!name || CineItemLookupChannel(to, name) < 0)
                continue;
            if (ownOnly && !CineActionTestChannel(source, from, c))
                continue;
            CineActionCopyChannel(destination, source, to, from, name, copyValues);
        }
        return 1;
    });
}

} // namespace

int CineActionCopyItem(CineAction* destination, CineAction* source, CineItem* destinationItem,
                       CineItem* sourceItem, int copyValues)
{
    return CopyItemChannels(destination, source, destinationItem, sourceItem, copyValues, false);
}

int CineActionApplyItem(CineAction* destination, CineAction* source, CineItem* destinationItem,
                        CineItem* sourceItem, int copyValues)
{
    return CopyItemChannels(destination, source, destinationItem, sourceItem, copyValues, true);
}

int CineActionCopyItemAll(CineItem* destination, CineItem* source)
{
    if (!destination || !source)
        return 0;
    return CkptInner(0, [&] {
        Cinema* from = CineItemContext(source);
        Cinema* to = CineItemContext(destination);
        if (CineItemReference(source)) {
            CineAction* edit = ActDefault(from, 9);
            CineAction* setup = ActDefault(from, 0);
            if (edit && setup)
                CopyItemValues(setup, edit, destination, source, true);
            return 1;
        }
        ActForEach(from, [&](CineAction* action) {
            if (CineAction* target = action->name ? CineActionLookup(to, action->name) : nullptr)
                CopyItemValues(target, action, destination, source, false);
        });
        return 1;
    });
}

// --- Re-keying --------------------------------------------------------------------------------

int CineActionMap(CineAction* source, CineAction* target)
{
    if (!source) {
        DBfail(EVAL_SOURCE, 5652, "CineActionMap : No source action given", "");
        return 0;
    }
    if (!target) {
        DBfail(EVAL_SOURCE, 5653, "CineActionMap : No target action given", "");
        return 0;
    }
    auto* step = new RekeyStep();
    step->action = source;
    std::vector<ActValue*> targets = Records(target);
    for (ActValue* v : Records(source)) {
        CineItem* item = ActItem(source, v);
        const char* name = item ? CineItemUniqueName(item) : nullptr;
        if (!name)
            continue;
        for (ActValue* w : targets) {
            CineItem* other = ActItem(target, w);
            const char* otherName = other ? CineItemUniqueName(other) : nullptr;
            if (!otherName || strcmp(name, otherName) != 0)
                continue;
            if (other != item) {
                CineItem* ego = CineItemEgoPointer(other);
                step->entries.push_back({v, {v->item, ego}, {ActChannel(v), ActChannel(v)}});
            }
            break;
        }
    }
    const int n = static_cast<int>(step->entries.size());
    CkptInnerVoid([&] { ApplyRekey(step); });
    return n;
}

int CineActionMapChannel(CineAction* action, CineItem* from, CineItem* to, int32_t channel)
{
    ActValue* v = ActFind(action, from, channel, false);
    if (!v || !to || from == to)
        return 0;
    auto* step = new RekeyStep();
    step->action = action;
    step->entries.push_back({v, {v->item, CineItemEgoPointer(to)}, {channel, channel}});
    CkptInnerVoid([&] { ApplyRekey(step); });
    return 1;
}

int CineActionMapItem(CineAction* action, CineItem* from, CineItem* to)
{
    int n = 0;
    const int32_t count = CineChannelCount(from);
    for (int32_t c = 0; c < count; ++c)
        n += CineActionMapChannel(action, from, to, c);
    return n;
}

// --- Merging -------------------------------------------------------------------------------------

int CineActionMerge(CineAction* action)
{
    if (!action)
        return 0;
    return CkptInner(0, [&] {
        for (ActValue* v : Records(action)) {
            if (ActFlags(v) & ACTV_DEAD)
                continue;
            MoveValue(action, v, MergeTarget(action, v));
        }
        CineActionClear(action);
        return 1;
    });
}

int CineActionMergeChannel(CineAction* action, CineAction* target, CineItem* item, int32_t channel)
{
    ActValue* v = ActFind(action, item, channel, false);
    if (!v)
        return 0;
    return CkptInner(0, [&] {
        MoveValue(action, v, target ? target : MergeTarget(action, v));
        CineActionSetState(action, item, channel, ACTSTATE_NONE, 0.0);
        return 1;
    });
}

void CineActionMergeDown(CineAction*) {}

// --- Purging and renumbering ----------------------------------------------------------------------

void CineActionPurgeChannel(CineItem* item, int32_t channel)
{
    if (!item)
        return;
    ActForEach(CineItemContext(item), [&](CineAction* action) {
        if (ActValue* v = ActFind(action, item, channel, true))
            ActRemoveRecord(action, v);
    });
}

void CineActionPurgeItem(CineItem* item)
{
    if (!item)
        return;
    const int32_t count = CineChannelCount(item);
    ActForEach(CineItemContext(item), [&](CineAction* action) {
        for (int32_t c = 0; c < count; ++c)
            if (ActValue* v = ActFind(action, item, c, true))
                ActRemoveRecord(action, v);
    });
}

void CineActionShiftChannels(CineItem* item, int32_t first, int32_t end, int32_t delta)
{
    if (!item || delta == 0)
        return;
    ActForEach(CineItemContext(item), [&](CineAction* action) {
        auto* step = new RekeyStep();
        step->action = action;
        step->eventItem = item;
        step->eventCode = ACTEV_SHIFT;
        for (int32_t c = first; c < end; ++c)
            if (ActValue* v = ActFind(action, item, c, false))
                step->entries.push_back(
                    {v,
                     {v->item, v->item},
                     {c, static_cast<int32_t>(static_cast<uint32_t>(c + delta) & 0xffffff)}});
        CkptInnerVoid([&] { ApplyRekey(step); });
    });
}

void CineActionMoveChannels(CineItem* item, int32_t from, int32_t to)
{
    if (!item || from < 0 || to < 0 || from >= CineChannelCount(item) || to >= CineChannelCount(item))
        return;
    int32_t component = 0, toComponent = 0;
    const int32_t size = CineChannelVectorSize(CineChannelVectorMode(item, from, &component));
    const int32_t first = from - component;
    const int32_t toSize = CineChannelVectorSize(CineChannelVectorMode(item, to, &toComponent));
    const int32_t last = to - toComponent + toSize - 1;
    if (first == last || size < 1)
        return;
    // Each channel's new index: moving up, the vector goes to end at last and
    // the channels between move down by its size; moving down, it goes right
    // after the vector of `to` and the channels between move up.
    std::vector<std::pair<int32_t, int32_t>> moves;
    if (first < last) {
        const int32_t shift = last - first - size + 1;
        for (int32_t c = first; c <= last; ++c)
            moves.push_back({c, c < first + size ? c + shift : c - size});
    } else {
        const int32_t shift = last - first + 1;
        const int32_t lo = last + 1, hi = first + size - 1;
        for (int32_t c = lo; c <= hi; ++c)
            moves.push_back({c, c < first ? c + size : c + shift});
    }
    ActForEach(CineItemContext(item), [&](CineAction* action) {
        auto* step = new RekeyStep();
        step->action = action;
        for (auto& m : moves)
            if (ActValue* v = ActFind(action, item, m.first, false))
                step->entries.push_back({v, {v->item, v->item}, {m.first, m.second}});
        CkptInnerVoid([&] { ApplyRekey(step); });
    });
}

} // extern "C"
