// eval_cache.cpp -- evaluation contexts and caches: the per-scene evaluation
// data, item nodes with their channel slots and base records, caches and
// their values, contexts with their time and action, attaching caches,
// invalidation, and the evaluated and raw reads.
//
// Reads run on any number of threads while the main thread changes nothing.
// A valid value is found without a lock: the item's node (published in the
// item record), the node's slot table, the slot's top record, and the
// record's value table at the cache's index, each published with a release
// store and read with an acquire load. Nodes and slots are made under the
// main lock, values under the record's stripe lock. Tables that grow are
// replaced whole; the old ones are kept until the node or record goes, since
// a reader may still hold them. The thread-side allocations use the C heap,
// never checkpoint frames, so that reads need no frame on worker threads.
//
// Sections: records; nodes and records; values; caches; contexts; reads;
// the per-scene data.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include <zteval.h>

#include "eval_internal.h"

namespace {

CineEvalRefireFn s_refire;

template <class T>
T* NewTable(uint32_t capacity)
{
    // One element is part of the struct.
    size_t size = sizeof(T) + (capacity ? capacity - 1 : 0) * sizeof(decltype(T::values[0]));
    auto* t = static_cast<T*>(calloc(1, size));
    if (t)
        t->capacity = capacity;
    return t;
}

template <>
SlotTable* NewTable<SlotTable>(uint32_t capacity)
{
    size_t size = sizeof(SlotTable) + (capacity ? capacity - 1 : 0) * sizeof(std::atomic<EvalChannelSlot*>);
    auto* t = static_cast<SlotTable*>(calloc(1, size));
    if (t)
        t->capacity = capacity;
    return t;
}

void* Stripe(CineEvalData* data, EvalItemNode* node, int32_t channel)
{
    const uint32_t h = static_cast<uint32_t>(channel) + (node ? HashPointerIndex(node) : 0);
    return data->stripes[h % EVAL_STRIPES];
}

uint32_t Grow(uint32_t need)
{
    uint32_t c = 16;
    while (c <= need)
        c *= 2;
    return c;
}

// --- Nodes and records ---------------------------------------------------------------

EvalItemNode* PeekNode(CineItem* item)
{
    return static_cast<EvalItemNode*>(__atomic_load_n(&item->evalNode, __ATOMIC_ACQUIRE));
}

EvalChannelSlot* PeekSlot(EvalItemNode* node, int32_t channel)
{
    SlotTable* t = node->slots.load(std::memory_order_acquire);
    if (!t || static_cast<uint32_t>(channel) >= t->capacity)
        return nullptr;
    return t->slots[channel].load(std::memory_order_acquire);
}

EvalValue* PeekValue(EvalChannel* record, uint32_t id)
{
    ValueTable* t = record->table.load(std::memory_order_acquire);
    if (!t || id >= t->capacity)
        return nullptr;
    return t->values[id].load(std::memory_order_acquire);
}

EvalItemNode* GetNode(CineEvalData* data, CineItem* item)
{
    if (EvalItemNode* node = PeekNode(item))
        return node;
    MTEnterCS(data->mainLock);
    EvalItemNode* node = PeekNode(item);
    if (!node) {
        node = new (std::nothrow) EvalItemNode();
        if (node) {
            node->data = data;
            node->item = item;
            AddTail(&data->nodes, &node->link);
            __atomic_store_n(&item->evalNode, node, __ATOMIC_RELEASE);
        }
    }
    MTLeaveCS(data->mainLock);
    return node;
}

EvalChannelSlot* GetSlot(CineEvalData* data, EvalItemNode* node, int32_t channel)
{
    if (EvalChannelSlot* slot = PeekSlot(node, channel))
        return slot;
    EvalChannelSlot* made = nullptr;
    MTEnterCS(data->mainLock);
    SlotTable* t = node->slots.load(std::memory_order_relaxed);
    if (!t || static_cast<uint32_t>(channel) >= t->capacity) {
        SlotTable* grown = NewTable<SlotTable>(Grow(static_cast<uint32_t>(channel)));
        if (grown && t) {
            for (uint32_t i = 0; i < t->capacity; ++i)
                grown->slots[i].store(t->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
            node->retired.push_back(t);
        }
        if (grown) {
            node->slots.store(grown, std::memory_order_release);
            t = grown;
        }
    }
    if (t && static_cast<uint32_t>(channel) < t->capacity) {
        EvalChannelSlot* slot = t->slots[channel].load(std::memory_order_relaxed);
        if (!slot) {
            slot = new (std::nothrow) EvalChannelSlot();
            if (slot) {
                EvalChannel* base = &slot->base;
                base->node = node;
                base->channel = channel;
                ChannelDef* def = ActChannelDef(node->item, channel);
                base->kind = def ? CineChannelType(node->item, channel) : 0;
                base->type = static_cast<ExoType*>(def ? CineChannelEvalType(node->item, channel) : nullptr);
                base->evalFunc = def ? reinterpret_cast<CineChannelEvalFn>(def->evalFunc) : nullptr;
                // An object channel's values are of its storage type, unless
                // a value constructor makes them: then of the type evaluation
                // gives (a "mesh" channel's stack is an "evalstack").
                if (base->kind == 4 && !base->evalFunc)
                    base->type = static_cast<ExoType*>(CineChannelStorageType(node->item, channel));
                slot->top.store(base, std::memory_order_release);
                t->slots[channel].store(slot, std::memory_order_release);
            }
        }
        made = slot;
    }
    MTLeaveCS(data->mainLock);
    return made;
}

EvalChannel* GetTop(CineEvalData* data, EvalItemNode* node, int32_t channel)
{
    EvalChannelSlot* slot = GetSlot(data, node, channel);
    return slot ? slot->top.load(std::memory_order_acquire) : nullptr;
}

template <class Fn>
void ForEachRecord(CineEvalData* data, Fn&& fn)
{
    fn(&data->time);
    for (ListNode* n = data->nodes.head; n->succ; n = n->succ) {
        auto* node = reinterpret_cast<EvalItemNode*>(n);
        if (!node->item)
            continue; // its item is gone
        SlotTable* t = node->slots.load(std::memory_order_acquire);
        for (uint32_t i = 0; t && i < t->capacity; ++i)
            if (EvalChannelSlot* slot = t->slots[i].load(std::memory_order_acquire))
                fn(&slot->base);
    }
}

// The output records of every modifier (the order and the pending list).
template <class Fn>
void ForEachOutput(CineEvalData* data, Fn&& fn)
{
    for (ListHeader* list : {&data->order, &data->pending})
        for (ListNode* n = list->head; n->succ; n = n->succ)
            for (EvalChannel* record : reinterpret_cast<CineModifier*>(n)->outputRecords)
                fn(record);
}

EvalChannelSlot* FindSlot(CineItem* item, int32_t channel)
{
    EvalItemNode* node = item ? PeekNode(item) : nullptr;
    return node ? PeekSlot(node, channel) : nullptr;
}

// --- Values ----------------------------------------------------------------------------------

int StateOf(EvalValue* v)
{
    return (v->flags.load(std::memory_order_acquire) & EVALUE_STATE_MASK) >> EVALUE_STATE_SHIFT;
}

void SetFlags(EvalValue* v, bool valid, int state)
{
    v->flags.store(static_cast<uint8_t>((valid ? EVALUE_VALID : 0) | (state << EVALUE_STATE_SHIFT)),
                   std::memory_order_release);
}

bool IsValid(EvalValue* v)
{
    return v && (v->flags.load(std::memory_order_acquire) & EVALUE_VALID);
}

CineItem* RecordItem(EvalChannel* record)
{
    return record->node ? record->node->item : nullptr;
}

// A new state of the value, with the action's animated list kept in step.
void SetState(EvalCache* cache, EvalChannel* record, EvalValue* v, int state)
{
    const int old = StateOf(v);
    if (old == state)
        return;
    const uint8_t keep = v->flags.load(std::memory_order_relaxed) & EVALUE_VALID;
    v->flags.store(static_cast<uint8_t>(keep | (state << EVALUE_STATE_SHIFT)), std::memory_order_release);
    CineAction* action = cache->action;
    if (!action || state == EVSTATE_UNKNOWN)
        return;
    MTEnterCS(cache->data->mainLock);
    std::vector<CineAction*>& in = record->animatedIn;
    const auto at = std::find(in.begin(), in.end(), action);
    if (state == EVSTATE_ANIMATED && at == in.end()) {
        if (OrdAppend(&action->animated, record) > 0)
            in.push_back(action);
    } else if (state == EVSTATE_CONSTANT && at != in.end()) {
        OrdRemoveElt(&action->animated, record);
        in.erase(at);
    }
    MTLeaveCS(cache->data->mainLock);
}

} // namespace

void EvalForgetAnimated(CineAction* action)
{
    for (uint32_t i = 0; i < action->animated.count; ++i) {
        std::vector<CineAction*>& in = OrdAt<EvalChannel>(&action->animated, i)->animatedIn;
        in.erase(std::remove(in.begin(), in.end(), action), in.end());
    }
}

namespace {

void FreeValue(EvalValue* v)
{
    if (!v)
        return;
    if (v->value != &v->inline_ && v->value && v->type)
        ExoFree(v->type, v->value);
    delete v;
}

// The record's value in the cache, made if needed (under the record's stripe lock).
EvalValue* MakeValue(EvalCache* cache, EvalChannel* record)
{
    if (EvalValue* v = PeekValue(record, cache->id))
        return v;
    ValueTable* t = record->table.load(std::memory_order_relaxed);
    if (!t || cache->id >= t->capacity) {
        ValueTable* grown = NewTable<ValueTable>(Grow(cache->id));
        if (!grown)
            return nullptr;
        if (t) {
            for (uint32_t i = 0; i < t->capacity; ++i)
                grown->values[i].store(t->values[i].load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
            record->retired.push_back(t);
        }
        record->table.store(grown, std::memory_order_release);
        t = grown;
    }
    auto* v = new (std::nothrow) EvalValue();
    if (!v)
        return nullptr;
    v->type = record->type;
    v->code = record->type ? static_cast<uint16_t>(record->type->code) : 0;
    v->value = &v->inline_;
    v->kind = static_cast<int8_t>(record->kind);
    // The table owns the value once it holds it; a failed read of its
    // storage frees it here.
    return CkptInner<EvalValue*>(nullptr, [&] {
        CkptArm1(
            0, [](void* value) { FreeValue(static_cast<EvalValue*>(value)); }, v);
        CineItem* item = RecordItem(record);
        if (record->evalFunc && item) {
            CineEval temporary{};
            temporary.data = cache->data;
            temporary.action = cache->action;
            temporary.time = cache->time;
            temporary.cache = cache;
            if (void* storage = record->evalFunc(item, record->channel, &temporary))
                v->value = storage;
        } else if (record->kind != 1 && record->kind != 2 && record->node && record->type) {
            v->value = ExoAlloc(record->type);
        }
        t->values[cache->id].store(v, std::memory_order_release);
        return v;
    });
}

// Computes the raw value of a base record in the cache.
EvalValue* ComputeRaw(EvalCache* cache, EvalChannel* record)
{
    void* lock = Stripe(cache->data, record->node, record->node ? record->channel : 0);
    return CkptInner<EvalValue*>(nullptr, [&] {
        MTEnterCS(lock);
        CkptArm1(1, MTLeaveCS, lock);
        EvalValue* v = MakeValue(cache, record);
        if (v && !IsValid(v)) {
            CineItem* item = RecordItem(record);
            CineAction* action = cache->action;
            const int32_t ch = record->channel;
            if (!record->node) {
                v->inline_.number = cache->time;
                SetFlags(v, true, EVSTATE_ANIMATED);
            } else if (record->evalFunc) {
                SetState(cache, record, v, EVSTATE_CONSTANT);
                SetFlags(v, true, EVSTATE_CONSTANT);
            } else {
                if (StateOf(v) == EVSTATE_UNKNOWN)
                    SetState(cache, record, v,
                             action && CineActionIsAnimated(action, item, ch) ? EVSTATE_ANIMATED
                                                                              : EVSTATE_CONSTANT);
                switch (record->kind) {
                case 2:
                    v->inline_.number = CineActionValue(action, item, ch, cache->time);
                    break;
                case 1:
                    v->inline_.integer = CineActionValueInt(action, item, ch, cache->time);
                    break;
                case 4:
                    if (record->type && v->value)
                        if (void* raw = CineActionValueCust(action, item, ch))
                            record->type->modify(record->type, v->value, EXOOP_RAW, raw);
                    break;
                case 3:
                    // The gradient's curve at the cache's time (copied into the
                    // stack under the gradient's lock), else the default.
                    if (record->type && v->value) {
                        record->type->modify(record->type, v->value, EXOOP_CLEAR, nullptr);
                        auto* stack = reinterpret_cast<GradStack*>(
                            record->type->query(record->type, v->value, EXOOP_RAW, nullptr));
                        auto* grad =
                            action ? static_cast<Grad*>(CineActionGradient(action, item, ch)) : nullptr;
                        if (stack && grad)
                            GradStackAddGradient(stack, grad, cache->time, 0.0);
                        else if (stack)
                            GradStackAddLinear(stack, 0.0, ActChannelDef(item, ch)->defaultFloat);
                    }
                    break;
                default:
                    if (record->type && v->value)
                        record->type->modify(record->type, v->value, EXOOP_CLEAR, nullptr);
                    break;
                }
                const uint8_t state = v->flags.load(std::memory_order_relaxed) & EVALUE_STATE_MASK;
                v->flags.store(static_cast<uint8_t>(state | EVALUE_VALID), std::memory_order_release);
            }
        }
        return v;
    });
}

void Invalidate(EvalCache* cache, EvalChannel* record, bool resetState)
{
    EvalValue* v = PeekValue(record, cache->id);
    if (!IsValid(v))
        return;
    const int state = resetState ? EVSTATE_UNKNOWN : StateOf(v);
    SetFlags(v, false, state);
    // The modifiers that read the record in this cache, and what they wrote.
    const std::vector<CineModifier*> readers = record->readers;
    for (CineModifier* modifier : readers) {
        ModifierState* ms = ModState(modifier, cache->id);
        if (!ms || !(ms->flags & MODSTATE_VALID))
            continue;
        bool read = false;
        for (EvalChannel* r : ms->readSet)
            read = read || r == record;
        if (!read)
            continue;
        if (!(ms->flags & MODSTATE_ALWAYS) && modifier->node) {
            auto* node = static_cast<IZtModifierNode*>(modifier->node);
            EvalCache* current = modifier->current;
            ModifierState* currentState = modifier->state;
            modifier->current = cache;
            modifier->state = ms;
            CineItem* item = RecordItem(record);
            const ZTresult r =
                node->table->Changed(node, item ? CineItemAsXObject(item) : nullptr, record->channel);
            modifier->current = current;
            modifier->state = currentState;
            if (r == ZTe_FALSE)
                continue;
            if (r == ZTe_NOTIMPL)
                ms->flags |= MODSTATE_ALWAYS;
        }
        ms->flags &= static_cast<uint8_t>(~MODSTATE_VALID);
        for (EvalChannel* out : modifier->outputRecords)
            Invalidate(cache, out, resetState);
    }
}

// A record's value in the cache: valid already, computed by its writer, or
// its raw value.
EvalValue* Compute(EvalCache* cache, EvalChannel* record)
{
    EvalValue* v = PeekValue(record, cache->id);
    if (IsValid(v))
        return v;
    if (CineModifier* writer = record->writer) {
        for (EvalChannel* input : writer->inputs)
            if (input)
                Compute(cache, input);
        ModRun(writer, cache);
        v = PeekValue(record, cache->id);
        return v;
    }
    return ComputeRaw(cache, record);
}

// --- Caches -------------------------------------------------------------------------------------

void InvalidateAll(EvalCache* cache)
{
    ForEachRecord(cache->data, [&](EvalChannel* record) { Invalidate(cache, record, true); });
}

// An action event: values of the item and channel (and of the items made
// from it) are stale.
void InvalidateItem(EvalCache* cache, CineItem* item, int32_t channel, int depth)
{
    if (depth > 64)
        return;
    if (EvalChannelSlot* slot = FindSlot(item, channel))
        Invalidate(cache, &slot->base, true);
    const int count = CineItemInstanceCount(item);
    int32_t mapped = -1;
    for (int i = 0; i < count; ++i) {
        CineItem* instance = CineItemInstanceByIndex(item, i);
        if (!instance)
            continue;
        if (i == 0)
            mapped = CineItemMatchChannelIndex(item, channel, instance);
        if (mapped >= 0)
            InvalidateItem(cache, instance, mapped, depth + 1);
    }
}

void HearAction(void* user, void*, uint32_t, void* data)
{
    auto* cache = static_cast<EvalCache*>(user);
    auto* event = static_cast<CineActionEvent*>(data);
    if (!event || cache->time < event->start || cache->time > event->end)
        return;
    if (event->item) {
        InvalidateItem(cache, event->item, event->channel, 0);
    } else if (!cache->allDirty) {
        InvalidateAll(cache);
        cache->allDirty = 1;
    }
}

EvalCache* CreateCache(CineEvalData* data, bool special, bool mapMode)
{
    // Alternate caches are made on the thread that runs a modifier: the C
    // heap, and the main lock around the scene's lists.
    auto* cache = static_cast<EvalCache*>(calloc(1, sizeof(EvalCache)));
    if (!cache)
        return nullptr;
    cache->data = data;
    cache->special = special ? 1 : 0;
    cache->mapMode = mapMode ? 1 : 0;
    cache->allDirty = 1;
    MTEnterCS(data->mainLock);
    uint32_t id = 0;
    while (id < data->ids.size() && data->ids[id])
        ++id;
    if (id == data->ids.size())
        data->ids.push_back(true);
    else
        data->ids[id] = true;
    cache->id = id;
    if (special) {
        data->specials.push_back(cache);
    } else {
        AddTail(&data->caches, &cache->link);
        cache->listed = 1;
    }
    MTLeaveCS(data->mainLock);
    return cache;
}

void DestroyCache(EvalCache* cache)
{
    CineEvalData* data = cache->data;
    if (cache->action)
        PortDetach(CineActionPort(cache->action), cache);
    MTEnterCS(data->mainLock);
    if (cache->listed)
        Remove(&cache->link);
    for (size_t i = 0; i < data->specials.size(); ++i)
        if (data->specials[i] == cache) {
            data->specials.erase(data->specials.begin() + static_cast<long>(i));
            break;
        }
    MTLeaveCS(data->mainLock);
    auto freeValue = [&](EvalChannel* record) {
        void* lock = Stripe(data, record->node, record->node ? record->channel : 0);
        MTEnterCS(lock);
        ValueTable* t = record->table.load(std::memory_order_relaxed);
        if (t && cache->id < t->capacity) {
            FreeValue(t->values[cache->id].load(std::memory_order_relaxed));
            t->values[cache->id].store(nullptr, std::memory_order_relaxed);
        }
        MTLeaveCS(lock);
    };
    // The node list grows under the main lock while other threads read (a
    // modifier's private cache goes on the thread that ran it).
    std::vector<EvalChannel*> records;
    MTEnterCS(data->mainLock);
    ForEachRecord(data, [&](EvalChannel* record) { records.push_back(record); });
    MTLeaveCS(data->mainLock);
    for (EvalChannel* record : records)
        freeValue(record);
    ForEachOutput(data, freeValue);
    for (ListHeader* list : {&data->order, &data->pending})
        for (ListNode* n = list->head; n->succ; n = n->succ)
            ModFreeStates(reinterpret_cast<CineModifier*>(n), cache->id);
    MTEnterCS(data->mainLock);
    data->ids[cache->id] = false;
    MTLeaveCS(data->mainLock);
    free(cache);
}

// Re-checks the values after a change of the cache's time.
void RecheckAfterTime(EvalCache* cache)
{
    CineAction* action = cache->action;
    ForEachRecord(cache->data, [&](EvalChannel* record) {
        if (!record->node)
            return;
        EvalValue* v = PeekValue(record, cache->id);
        if (!IsValid(v))
            return;
        CineItem* item = RecordItem(record);
        const int32_t ch = record->channel;
        if (StateOf(v) == EVSTATE_UNKNOWN)
            SetState(cache, record, v,
                     action && CineActionIsAnimated(action, item, ch) ? EVSTATE_ANIMATED : EVSTATE_CONSTANT);
        if (StateOf(v) == EVSTATE_CONSTANT || record->evalFunc)
            return;
        if (record->kind == 2) {
            const double now = action
                ? CineActionValue(action, item, ch, cache->time)
                : (ActChannelDef(item, ch) ? ActChannelDef(item, ch)->defaultFloat : 0.0);
            if (DCompare(now, v->inline_.number) == 0)
                return;
            Invalidate(cache, record, false);
            v->inline_.number = now;
            SetFlags(v, true, StateOf(v));
        } else if (record->kind == 1) {
            const int32_t now = action ? CineActionValueInt(action, item, ch, cache->time)
                                       : (ActChannelDef(item, ch) ? ActChannelDef(item, ch)->defaultInt : 0);
            if (now == v->inline_.integer)
                return;
            Invalidate(cache, record, false);
            v->inline_.integer = now;
            SetFlags(v, true, StateOf(v));
        } else {
            Invalidate(cache, record, false);
        }
    });
}

void SetCacheTime(EvalCache* cache, double time)
{
    EvalValue* timeValue = PeekValue(&cache->data->time, cache->id);
    if (time == cache->time && timeValue)
        return;
    cache->time = time;
    Invalidate(cache, &cache->data->time, false);
    RecheckAfterTime(cache);
    if (EvalValue* v = MakeValue(cache, &cache->data->time)) {
        v->inline_.number = time;
        SetFlags(v, true, EVSTATE_ANIMATED);
    }
}

void MoveCache(EvalCache* cache, CineAction* action)
{
    if (cache->action == action)
        return;
    if (cache->action)
        PortDetach(CineActionPort(cache->action), cache);
    cache->action = action;
    if (action) {
        PortAttach(CineActionPort(action), cache, HearAction);
        if (!cache->allDirty) {
            InvalidateAll(cache);
            cache->allDirty = 1;
        }
    }
}

int32_t ReadersWithoutCache(CineEvalData* data, CineAction* action)
{
    int32_t n = 0;
    for (ListNode* c = data->contexts.head; c->succ; c = c->succ) {
        auto* context = reinterpret_cast<CineEval*>(c);
        if (!context->cache && context->action == action)
            ++n;
    }
    return n;
}

bool EveryContextHasCache(CineEvalData* data)
{
    for (ListNode* c = data->contexts.head; c->succ; c = c->succ)
        if (!reinterpret_cast<CineEval*>(c)->cache)
            return false;
    return true;
}

void AttachCache(CineEval* context)
{
    CineEvalData* data = context->data;
    if (context->cache) {
        context->cache->allDirty = 0;
        return;
    }
    EvalCache* cache = nullptr;
    if (context->mode) {
        cache = CreateCache(data, true, context->mode == 2);
    } else {
        for (ListNode* n = data->caches.head; n->succ && !cache; n = n->succ) {
            auto* c = reinterpret_cast<EvalCache*>(n);
            if (c->action == context->action && c->time == context->time)
                cache = c;
        }
        if (!cache) {
            double best = INFINITY;
            for (ListNode* m = data->caches.head; m->succ; m = m->succ) {
                auto* c = reinterpret_cast<EvalCache*>(m);
                if (c->users || c->action != context->action)
                    continue;
                const double d = fabs(c->time - context->time);
                if (!cache || d < best) {
                    best = d;
                    cache = c;
                }
            }
        }
        if (!cache) {
            int32_t fewest = INT32_MAX;
            for (ListNode* m = data->caches.head; m->succ; m = m->succ) {
                auto* c = reinterpret_cast<EvalCache*>(m);
                if (c->users)
                    continue;
                const int32_t readers = ReadersWithoutCache(data, c->action);
                if (readers < fewest) {
                    fewest = readers;
                    cache = c;
                }
            }
        }
        if (!cache)
            cache = CreateCache(data, false, false);
    }
    if (!cache)
        CkptRecover(ZTe_OUTOFMEMORY);
    MoveCache(cache, context->action);
    SetCacheTime(cache, context->time);
    context->cache = cache;
    cache->allDirty = 0;
    if (context->mode)
        return;
    cache->users++;
    if (!EveryContextHasCache(data))
        return;
    EvalCache* expired = nullptr;
    for (ListNode* n = data->caches.head; n->succ; n = n->succ) {
        auto* c = reinterpret_cast<EvalCache*>(n);
        if (c->users)
            continue;
        if (++c->age > 5 && !expired)
            expired = c;
    }
    if (expired)
        DestroyCache(expired);
}

void ReleaseCache(CineEval* context)
{
    EvalCache* cache = context->cache;
    if (!cache)
        return;
    cache->users--;
    cache->age = 0;
    context->cache = nullptr;
}

// A read on a context that CinemaEvaluate has not made ready.
void NoCache(const char* what)
{
    DBfail(EVAL_SOURCE, __LINE__, what, "read on an evaluation context without a cache");
}

EvalValue* Read(CineEval* context, CineItem* item, int32_t channel)
{
    EvalCache* cache = context->cache;
    // The fast path: four lookups, no lock.
    if (EvalItemNode* node = PeekNode(item))
        if (EvalChannelSlot* slot = PeekSlot(node, channel))
            if (EvalChannel* top = slot->top.load(std::memory_order_acquire))
                if (EvalValue* v = PeekValue(top, cache->id); IsValid(v))
                    return v;
    if (!ActChannelDef(item, channel))
        return nullptr;
    EvalItemNode* node = GetNode(context->data, item);
    EvalChannel* top = node ? GetTop(context->data, node, channel) : nullptr;
    return top ? Compute(cache, top) : nullptr;
}

double DefaultDouble(CineItem* item, int32_t channel)
{
    ChannelDef* def = ActChannelDef(item, channel);
    return def ? def->defaultFloat : 0.0;
}

} // namespace

// --- What the modifiers use --------------------------------------------------------------------

EvalValue* EvalPeekValue(EvalChannel* record, uint32_t id)
{
    return PeekValue(record, id);
}

EvalValue* EvalMakeValue(EvalCache* cache, EvalChannel* record)
{
    void* lock = Stripe(cache->data, record->node, record->node ? record->channel : 0);
    return CkptInner<EvalValue*>(nullptr, [&] {
        MTEnterCS(lock);
        CkptArm1(1, MTLeaveCS, lock);
        return MakeValue(cache, record);
    });
}

EvalValue* EvalCompute(EvalCache* cache, EvalChannel* record)
{
    return Compute(cache, record);
}

void EvalInvalidate(EvalCache* cache, EvalChannel* record, bool resetState)
{
    Invalidate(cache, record, resetState);
}

void EvalSetState(EvalCache* cache, EvalChannel* record, EvalValue* value, int state)
{
    SetState(cache, record, value, state);
}

bool EvalIsValid(EvalValue* value)
{
    return IsValid(value);
}

int EvalStateOf(EvalValue* value)
{
    return StateOf(value);
}

void EvalSetValid(EvalValue* value, bool valid)
{
    SetFlags(value, valid, StateOf(value));
}

EvalItemNode* EvalGetNode(CineEvalData* data, CineItem* item)
{
    return GetNode(data, item);
}

EvalChannelSlot* EvalGetSlot(CineEvalData* data, EvalItemNode* node, int32_t channel)
{
    return GetSlot(data, node, channel);
}

EvalChannelSlot* EvalPeekSlot(EvalItemNode* node, int32_t channel)
{
    return PeekSlot(node, channel);
}

EvalChannel* EvalGetTop(CineEvalData* data, EvalItemNode* node, int32_t channel)
{
    return GetTop(data, node, channel);
}

EvalCache* EvalCreateCache(CineEvalData* data, bool special, bool mapMode)
{
    return CreateCache(data, special, mapMode);
}

void EvalDestroyCache(EvalCache* cache)
{
    DestroyCache(cache);
}

void EvalSetCacheTime(EvalCache* cache, double time)
{
    SetCacheTime(cache, time);
}

void EvalMoveCache(EvalCache* cache, CineAction* action)
{
    MoveCache(cache, action);
}

void EvalAttachCache(CineEval* context)
{
    AttachCache(context);
}

EvalValue* EvalReadTop(CineEval* context, CineItem* item, int32_t channel, EvalChannel** top)
{
    *top = nullptr;
    if (!context || !context->cache || !item)
        return nullptr;
    EvalValue* v = Read(context, item, channel);
    if (EvalItemNode* node = PeekNode(item))
        if (EvalChannelSlot* slot = PeekSlot(node, channel))
            *top = slot->top.load(std::memory_order_acquire);
    return v;
}

// --- The per-scene data ----------------------------------------------------------------------------

CineEvalData* CineEvalDataCreate(Cinema* scene, int flags)
{
    auto* data = new (std::nothrow) CineEvalData();
    if (!data)
        CkptRecover(ZTe_OUTOFMEMORY);
    data->scene = scene;
    data->flags = flags;
    NewList(&data->nodes);
    NewList(&data->contexts);
    NewList(&data->caches);
    data->time.kind = 2;
    data->time.type = ExoTypeLookup(EXOCODE_TIME, nullptr);
    NewList(&data->order);
    NewList(&data->pending);
    data->mainLock = MTCreateCriticalSectionForSure();
    for (void*& stripe : data->stripes)
        stripe = MTCreateCriticalSectionForSure();
    data->valid = 0;
    CkptArm1(
        0, [](void* d) { CineEvalDataDestroy(static_cast<CineEvalData*>(d)); }, data);
    data->modGroup = ModAddGroup(data);
    if (scene) {
        data->sceneObject = CinemaToExport(scene);
        if (scene->port) {
            PortAttach(scene->port, data, ModHearScene);
            data->listening = 1;
        }
    }
    return data;
}

void CineEvalDataDestroy(CineEvalData* data)
{
    if (!data)
        return;
    while (ListNode* n = data->contexts.head->succ ? data->contexts.head : nullptr) {
        auto* context = reinterpret_cast<CineEval*>(n);
        Remove(n);
        context->cache = nullptr;
        context->data = nullptr;
    }
    if (data->listening)
        PortDetach(data->scene->port, data);
    while (data->caches.head->succ)
        DestroyCache(reinterpret_cast<EvalCache*>(data->caches.head));
    while (!data->specials.empty())
        DestroyCache(data->specials.back());
    while (data->pending.tailpred != reinterpret_cast<ListNode*>(&data->pending))
        ModDestroy(reinterpret_cast<CineModifier*>(data->pending.tailpred));
    while (data->order.tailpred != reinterpret_cast<ListNode*>(&data->order))
        ModDestroy(reinterpret_cast<CineModifier*>(data->order.tailpred));
    ModFreeTypes(data);
    if (data->modGroup)
        XConRemoveGroup(data->modGroup, 0);
    auto freeRecord = [](EvalChannel* record) {
        for (CineAction* action : record->animatedIn)
            OrdRemoveElt(&action->animated, record);
        if (ValueTable* t = record->table.load(std::memory_order_relaxed)) {
            for (uint32_t i = 0; i < t->capacity; ++i)
                FreeValue(t->values[i].load(std::memory_order_relaxed));
            free(t);
        }
        for (ValueTable* old : record->retired)
            free(old);
    };
    freeRecord(&data->time);
    while (ListNode* n = RemHead(&data->nodes)) {
        auto* node = reinterpret_cast<EvalItemNode*>(n);
        if (node->item)
            node->item->evalNode = nullptr;
        if (SlotTable* t = node->slots.load(std::memory_order_relaxed)) {
            for (uint32_t i = 0; i < t->capacity; ++i)
                if (EvalChannelSlot* slot = t->slots[i].load(std::memory_order_relaxed)) {
                    freeRecord(&slot->base);
                    delete slot;
                }
            free(t);
        }
        for (SlotTable* old : node->retired)
            free(old);
        delete node;
    }
    MTDestroyCriticalSection(data->mainLock);
    for (void* stripe : data->stripes)
        MTDestroyCriticalSection(stripe);
    if (data->sceneObject)
        XObjectRelease(data->sceneObject);
    delete data;
}

void CineEvalForgetItem(CineItem* item)
{
    if (auto* node = static_cast<EvalItemNode*>(item->evalNode))
        node->item = nullptr;
    item->evalNode = nullptr;
}

void CineEvalForgetAction(CineAction* action)
{
    CineEvalData* data = action->owner->eval;
    for (ListNode* n = data->caches.head; n->succ; n = n->succ) {
        auto* cache = reinterpret_cast<EvalCache*>(n);
        if (cache->action == action) {
            PortDetach(action->port, cache);
            cache->action = nullptr;
        }
    }
    for (EvalCache* cache : data->specials)
        if (cache->action == action) {
            PortDetach(action->port, cache);
            cache->action = nullptr;
        }
    for (ListNode* n = data->contexts.head; n->succ; n = n->succ) {
        auto* context = reinterpret_cast<CineEval*>(n);
        if (context->action == action)
            context->action = nullptr;
    }
}

extern "C" {

// --- Contexts -----------------------------------------------------------------------------------

CineEval* CineEvalCreateSpecial(Cinema* scene, int32_t mode)
{
    CineEvalData* data = scene && scene->actionData ? scene->actionData->eval : nullptr;
    if (!data)
        return nullptr;
    return CkptInner<CineEval*>(nullptr, [&] {
        auto* context = static_cast<CineEval*>(StdAlloc(sizeof(CineEval)));
        context->data = data;
        context->mode = mode;
        MTEnterCS(data->mainLock);
        AddTail(&data->contexts, &context->link);
        MTLeaveCS(data->mainLock);
        return context;
    });
}

CineEval* CineEvalCreate(Cinema* scene)
{
    return CineEvalCreateSpecial(scene, 0);
}

void CineEvalDestroy(CineEval* context)
{
    if (!context)
        return;
    if (CineEvalData* data = context->data) {
        MTEnterCS(data->mainLock);
        Remove(&context->link);
        MTLeaveCS(data->mainLock);
        if (context->mode && context->cache)
            DestroyCache(context->cache);
        else
            ReleaseCache(context);
    }
    FreeHeap(context, sizeof(CineEval));
}

Cinema* CineEvalContext(CineEval* context)
{
    return context && context->data ? context->data->scene : nullptr;
}

CineAction* CineEvalAction(CineEval* context)
{
    return context ? context->action : nullptr;
}

double CineEvalTime(CineEval* context)
{
    return context ? context->time : 0.0;
}

void CineEvalSetAction(CineEval* context, CineAction* action)
{
    if (!context || context->action == action)
        return;
    context->action = action;
    if (!context->mode)
        ReleaseCache(context);
    else if (context->cache)
        MoveCache(context->cache, action);
}

void CineEvalSetTime(CineEval* context, double time)
{
    if (!context || context->time == time)
        return;
    context->time = time;
    if (!context->mode)
        ReleaseCache(context);
    else if (context->cache)
        SetCacheTime(context->cache, time);
}

void CineEvalSetIncremental(CineEval*, int) {}

int CinemaEvaluate(CineEval* context)
{
    if (!context || !context->data)
        return 0;
    return CkptFrame(
        [&] {
            ModValidate(context->data);
            // Channel views are made on first use: make them here, on the
            // main thread, before reads on other threads need them.
            CineForEachItem(context->data->scene, [](CineItem* item) { CineChannelCount(item); });
            AttachCache(context);
            return 1;
        },
        [] { return 0; });
}

void CineEvalRefireNotify(CineEvalRefireFn function)
{
    s_refire = function;
}

// --- Reads -----------------------------------------------------------------------------------------

double CineEvalChannel(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !item)
        return 0.0;
    if (!context->cache) {
        NoCache("CineEvalChannel");
        return CineEvalRawChannel(context, item, channel);
    }
    EvalValue* v = Read(context, item, channel);
    if (!v)
        return DefaultDouble(item, channel);
    return v->kind == 2 ? *static_cast<double*>(v->value)
        : v->kind == 1  ? *static_cast<int32_t*>(v->value)
                        : 0.0;
}

int32_t CineEvalChannelInt(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !item)
        return 0;
    if (!context->cache) {
        NoCache("CineEvalChannelInt");
        return CineEvalRawChannelInt(context, item, channel);
    }
    EvalValue* v = Read(context, item, channel);
    if (!v)
        return 0;
    return v->kind == 1 ? *static_cast<int32_t*>(v->value)
        : v->kind == 2  ? static_cast<int32_t>(*static_cast<double*>(v->value))
                        : 0;
}

void* CineEvalChannelVal(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !item)
        return nullptr;
    if (!context->cache) {
        NoCache("CineEvalChannelVal");
        return nullptr;
    }
    EvalValue* v = Read(context, item, channel);
    if (!v || !v->value)
        return nullptr;
    if (v->value == &v->inline_ || !v->type)
        return v->value;
    return reinterpret_cast<void*>(v->type->query(v->type, v->value, EXOOP_RAW, nullptr));
}

int CineEvalIsAnimated(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !item)
        return 0;
    if (!context->cache) {
        NoCache("CineEvalIsAnimated");
        return 0;
    }
    EvalValue* v = Read(context, item, channel);
    return v && StateOf(v) == EVSTATE_ANIMATED ? 1 : 0;
}

double CineEvalRawChannel(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !context->action || !item)
        return DefaultDouble(item, channel);
    return CineActionValue(context->action, item, channel, context->time);
}

int32_t CineEvalRawChannelInt(CineEval* context, CineItem* item, int32_t channel)
{
    if (!context || !context->action || !item) {
        ChannelDef* def = ActChannelDef(item, channel);
        return def ? def->defaultInt : 0;
    }
    return CineActionValueInt(context->action, item, channel, context->time);
}

Env* CineEvalRawChannelEnv(CineEval* context, CineItem* item, int32_t channel)
{
    return context ? CineActionValueEnv(context->action, item, channel) : nullptr;
}

void* CineEvalRawChannelVal(CineEval* context, CineItem* item, int32_t channel)
{
    return context ? CineActionValueCust(context->action, item, channel) : nullptr;
}

void CineEvalEnumAnimated(CineEval* context, CineEvalAnimatedFn function, void* data)
{
    if (!context || !context->action) {
        DBfail(EVAL_SOURCE, 14414, "EnumAnimated on eval context with no current action.", "");
        return;
    }
    OrdArray* list = &context->action->animated;
    for (uint32_t i = 0; i < list->count; ++i) {
        auto* record = OrdAt<EvalChannel>(list, i);
        if (CineItem* item = RecordItem(record))
            function(data, item, record->channel);
    }
}

} // extern "C"
