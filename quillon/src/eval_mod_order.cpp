// eval_mod_order.cpp -- keeping a scene's channel modifiers in step with it:
// validation against the modifier servers, the ordering pass that places
// writers before readers (keeping the existing order where it still holds),
// cycles and how they are broken, the scene changes that make the set
// invalid, and the structural queries about modified channels.
//
// Everything here runs on the main thread while no evaluated read runs.
//
// Sections: validation; the ordering pass; scene changes; queries.
#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include <zteval.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/xcom.h>

#include <quillon/itemtype.h>

#include "eval_internal.h"

// One modifier during an ordering pass.
struct ModifierWork
{
    ModifierWork* next;
    ModifierWork* prev;
    CineModifier* modifier;
    std::vector<CineModifier*> plainReaders;
    std::vector<CineModifier*> linkReaders;
    std::vector<CineModifier*> upstream;
    std::vector<CineModifier*> linkDependants;
    std::vector<CineModifier*> linkWriters;
    std::vector<EvalChannel*> linkSet;
    int32_t plainCount;
    int32_t linkCount;
    int32_t linkWriterCount;
    bool listed;
};

namespace {

template <class T>
bool AddUnique(std::vector<T*>& list, T* value)
{
    if (std::find(list.begin(), list.end(), value) != list.end())
        return false;
    list.push_back(value);
    return true;
}

template <class T>
bool Holds(const std::vector<T*>& list, T* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// --- Validation -----------------------------------------------------------------------------

int Required(void* user, ServerRecord* server)
{
    auto* data = static_cast<CineEvalData*>(user);
    const char* name = ServerGetInfoTag(server, "modifier.required");
    if (!name)
        return 1;
    const int32_t type = CineLookupType(name);
    if (type <= 0)
        return 1;
    CineModifierType* record = ModTypeOf(data, server, nullptr);
    if (record && !record->instances.empty())
        return 1;
    return CinemaAnyItem(data->scene, type) ? 1 : 0;
}

// The instances are sorted by item pointer, then index.
CineModifier* FindInstance(CineModifierType* record, CineItem* item, int32_t index)
{
    auto at =
        std::lower_bound(record->instances.begin(), record->instances.end(), std::make_pair(item, index),
                         [](const CineModifier* m, const std::pair<CineItem*, int32_t>& key) {
                             if (m->item != key.first)
                                 return std::less<CineItem*>()(m->item, key.first);
                             return m->index < key.second;
                         });
    return at != record->instances.end() && (*at)->item == item && (*at)->index == index ? *at : nullptr;
}

CineItem* ItemOfObject(void* object)
{
    return object ? static_cast<CineItem*>(XObjectCast(object, "item")) : nullptr;
}

int StaleCheck(void* user, ServerRecord* server, void* object)
{
    auto* data = static_cast<CineEvalData*>(user);
    CineModifierType* record = ModTypeOf(data, server, object);
    for (int32_t type : data->newTypes)
        for (int32_t listed : record->types)
            if (listed > 0 && CineTypeTest(type, listed))
                record->upToDate = 0;
    for (CinemaGraph* graph : data->newGraphs)
        for (const char* name : record->graphs)
            if (const char* g = CinemaGraphName(graph); g && strcmp(g, name) == 0)
                record->upToDate = 0;
    if (record->upToDate)
        return 0;
    for (CineModifier* m : record->instances)
        m->flags &= static_cast<uint8_t>(~MOD_PLACED);
    auto* server2 = static_cast<IZtEvalModifier*>(record->object);
    if (ZT_FAILED(server2->table->Reset(server2, data->sceneObject)))
        return 0;
    bool changed = false;
    int32_t index = 0;
    while (void* itemObject = server2->table->Next(server2, &index)) {
        CineItem* item = ItemOfObject(itemObject);
        CineModifier* m = FindInstance(record, item, index);
        if (!m) {
            changed = true;
            continue;
        }
        auto* node = static_cast<IZtModifierNode*>(m->node);
        const ZTresult r = node->table->Test(node, itemObject, index);
        if (r == ZTe_OK) {
            m->flags |= MOD_PLACED;
        } else {
            ModDestroy(m);
            changed = true;
        }
    }
    for (size_t i = record->instances.size(); i-- > 0;) {
        CineModifier* m = record->instances[i];
        if (!(m->flags & MOD_PLACED)) {
            ModDestroy(m);
            changed = true;
        }
    }
    for (CineModifier* m : record->instances)
        m->flags &= static_cast<uint8_t>(~MOD_PLACED);
    if (!changed)
        record->upToDate = 1;
    return 0;
}

int CreationStep(void* user, ServerRecord* server, void* object)
{
    auto* data = static_cast<CineEvalData*>(user);
    CineModifierType* record = ModTypeOf(data, server, object);
    if (record->upToDate)
        return 0;
    auto* server2 = static_cast<IZtEvalModifier*>(record->object);
    if (ZT_FAILED(server2->table->Reset(server2, data->sceneObject)))
        return 0;
    int32_t index = 0;
    std::vector<std::pair<CineItem*, int32_t>> wanted;
    while (void* itemObject = server2->table->Next(server2, &index))
        if (CineItem* item = ItemOfObject(itemObject))
            wanted.emplace_back(item, index);
    for (const auto& w : wanted) {
        CineItem* item = w.first;
        if (FindInstance(record, item, w.second))
            continue;
        CineModifier* m = ModCreate(data, item, record, w.second);
        if (!m) {
            DBLprintf(1, "failed to create modifier: %s for %s\n", ServerName(server),
                      CineItemUniqueName(item));
            continue;
        }
        AddHead(&data->pending, &m->link);
    }
    record->upToDate = 1;
    return 0;
}

// --- The ordering pass ----------------------------------------------------------------------

struct WorkList
{
    ModifierWork* head = nullptr;
    ModifierWork* tail = nullptr;

    void Unlink(ModifierWork* w)
    {
        (w->prev ? w->prev->next : head) = w->next;
        (w->next ? w->next->prev : tail) = w->prev;
        w->next = w->prev = nullptr;
        w->listed = false;
    }
    void InsertBefore(ModifierWork* w, ModifierWork* at)
    {
        w->listed = true;
        if (!at) {
            w->prev = tail;
            w->next = nullptr;
            (tail ? tail->next : head) = w;
            tail = w;
            return;
        }
        w->next = at;
        w->prev = at->prev;
        (at->prev ? at->prev->next : head) = w;
        at->prev = w;
    }
};

bool Ready(const ModifierWork* w)
{
    return w->plainCount + w->linkWriterCount == 0;
}

// Puts a record (off the list) back by its priority: ready records at the
// head in descending link count, a new one before older ones of its count;
// the others at the tail.
void Place(WorkList& list, ModifierWork* w)
{
    if (!Ready(w)) {
        list.InsertBefore(w, nullptr);
        return;
    }
    ModifierWork* at = list.head;
    while (at && Ready(at) && at->linkCount > w->linkCount)
        at = at->next;
    list.InsertBefore(w, at);
}

void Reposition(WorkList& list, ModifierWork* w)
{
    if (!w || !w->listed)
        return;
    list.Unlink(w);
    Place(list, w);
}

ListNode* OrderHead(CineEvalData* data)
{
    return reinterpret_cast<ListNode*>(&data->order);
}

CineModifier* AfterPosition(CineEvalData* data)
{
    ListNode* n = data->position->succ;
    return n && n->succ ? reinterpret_cast<CineModifier*>(n) : nullptr;
}

EvalChannel* TopOf(CineEvalData* data, EvalChannel* record)
{
    if (!record->node)
        return &data->time;
    EvalChannelSlot* slot = EvalPeekSlot(record->node, record->channel);
    return slot ? slot->top.load(std::memory_order_relaxed) : record;
}

void SetTop(EvalChannel* record)
{
    if (!record->node)
        return;
    if (EvalChannelSlot* slot = EvalPeekSlot(record->node, record->channel))
        slot->top.store(record, std::memory_order_release);
}

// Links a modifier into the order after the position and into its chains.
void LinkIn(CineEvalData* data, CineModifier* m)
{
    std::vector<EvalChannel*> noted(m->inputs.size(), nullptr);
    for (size_t i = 0; i < m->inputs.size(); ++i)
        noted[i] = TopOf(data, m->inputs[i] ? m->inputs[i] : m->outputs[i]);
    ::Insert(&data->order, &m->link, data->position);
    m->flags |= MOD_IN_ORDER;
    for (size_t i = 0; i < m->outputs.size(); ++i) {
        EvalChannel* out = m->outputs[i];
        EvalChannel* top = noted[i];
        if (!out || !top || !out->node)
            continue;
        out->next = top->next;
        top->next = out;
        for (size_t r = top->readers.size(); r-- > 0;) {
            CineModifier* reader = top->readers[r];
            if (reader->flags & MOD_PLACED)
                continue;
            top->readers.erase(top->readers.begin() + static_cast<long>(r));
            out->readers.push_back(reader);
            for (EvalChannel*& in : reader->inputs)
                if (in == top)
                    in = out;
            ModInvalidateEverywhere(reader);
        }
    }
    for (size_t i = 0; i < m->inputs.size(); ++i)
        if (m->inputs[i] && noted[i]) {
            m->inputs[i] = noted[i];
            AddUnique(noted[i]->readers, m);
        }
}

// A record of the cycle that ends the walk from w, or null.
ModifierWork* FindCycle(ModifierWork* start)
{
    std::vector<ModifierWork*> path;
    std::vector<size_t> next; // the next upstream writer to visit, per path entry
    std::vector<CineModifier*> done;
    path.push_back(start);
    next.push_back(0);
    ModifierWork* closing = nullptr;
    while (!path.empty() && !closing) {
        ModifierWork* w = path.back();
        size_t& at = next.back();
        ModifierWork* step = nullptr;
        while (at < w->upstream.size() && !step) {
            CineModifier* up = w->upstream[at++];
            if ((up->flags & MOD_PLACED) || !up->work || Holds(done, up))
                continue;
            step = up->work;
        }
        if (!step) {
            done.push_back(w->modifier);
            path.pop_back();
            next.pop_back();
            continue;
        }
        if (std::find(path.begin(), path.end(), step) != path.end()) {
            closing = step;
            break;
        }
        path.push_back(step);
        next.push_back(0);
    }
    if (!closing)
        return nullptr;
    DBprintf("found cycle:\n");
    ModifierWork* victim = nullptr;
    for (size_t i = path.size(); i-- > 0;) {
        ModifierWork* w = path[i];
        CineModifier* m = w->modifier;
        const bool inOrder = (m->flags & MOD_IN_ORDER) != 0;
        DBprintf("  %d/%d/%d (%d): %s:%s\n", w->plainCount, w->linkCount, w->linkWriterCount, inOrder ? 1 : 0,
                 m->type ? ServerUserName(m->type->server) : "", m->item ? CineItemUniqueName(m->item) : "");
        if (!victim) {
            victim = w;
        } else if (!inOrder) {
            const bool victimInOrder = (victim->modifier->flags & MOD_IN_ORDER) != 0;
            if (victimInOrder
                || w->plainCount + w->linkWriterCount < victim->plainCount + victim->linkWriterCount)
                victim = w;
        }
        if (w == closing)
            break;
    }
    return victim;
}

void OrderPass(CineEvalData* data)
{
    std::vector<ModifierWork*> all;
    struct Cleanup
    {
        std::vector<ModifierWork*>& all;
        ~Cleanup()
        {
            for (ModifierWork* w : all) {
                w->modifier->work = nullptr;
                delete w;
            }
        }
    } cleanup{all};
    WorkList list;
    for (ListHeader* source : {&data->order, &data->pending})
        for (ListNode* n = source->head; n->succ; n = n->succ) {
            auto* m = reinterpret_cast<CineModifier*>(n);
            auto* w = new ModifierWork();
            all.push_back(w);
            w->modifier = m;
            m->work = w;
            list.InsertBefore(w, nullptr);
        }
    // Links.
    for (ModifierWork* w : all) {
        CineModifier* m = w->modifier;
        m->flags &= static_cast<uint8_t>(~MOD_PLACED);
        auto* node = static_cast<IZtModifierNode*>(m->node);
        const int32_t links = node->table->LinkCount(node);
        for (int32_t li = 0; li < links; ++li) {
            int32_t attribute = -1;
            void* itemObject = nullptr;
            if (ZT_FAILED(node->table->LinkByIndex(node, li, &attribute, &itemObject)))
                continue;
            EvalChannel* base = nullptr;
            if (attribute >= 0 && static_cast<size_t>(attribute) < m->inputs.size() && m->inputs[attribute])
                base = ModBaseOf(data, m->inputs[attribute]);
            if (base) {
                AddUnique(w->linkSet, base);
                if (itemObject)
                    if (SlotUsers* users = ModUsersOf(data, base))
                        for (CineModifier* writer : users->writers)
                            if (writer->item == ItemOfObject(itemObject) && writer->work) {
                                AddUnique(w->linkWriters, writer);
                                AddUnique(writer->work->linkDependants, m);
                            }
            }
            if (itemObject)
                XObjectRelease(itemObject);
        }
        w->linkWriterCount = static_cast<int32_t>(w->linkWriters.size());
    }
    // Dependencies.
    for (ModifierWork* w : all) {
        CineModifier* m = w->modifier;
        for (EvalChannel* out : m->outputRecords) {
            SlotUsers* users = ModUsersOf(data, out);
            EvalChannel* base = ModBaseOf(data, out);
            if (!users)
                continue;
            for (CineModifier* reader : users->readers) {
                if (reader == m || !reader->work)
                    continue;
                if (Holds(reader->work->linkSet, base))
                    AddUnique(w->linkReaders, reader);
                else
                    AddUnique(w->plainReaders, reader);
            }
        }
        for (CineModifier* r : w->linkReaders)
            r->work->linkCount++;
        for (CineModifier* r : w->plainReaders)
            r->work->plainCount++;
        for (EvalChannel* in : m->inputs)
            if (in)
                if (SlotUsers* users = ModUsersOf(data, in))
                    for (CineModifier* writer : users->writers)
                        if (writer != m)
                            AddUnique(w->upstream, writer);
    }
    // Priorities.
    {
        std::vector<ModifierWork*> taken;
        while (ModifierWork* w = list.head) {
            list.Unlink(w);
            taken.push_back(w);
        }
        for (ModifierWork* w : taken)
            Place(list, w);
    }
    // Start.
    data->position = OrderHead(data);
    for (ListNode* n = data->nodes.head; n->succ; n = n->succ) {
        auto* node = reinterpret_cast<EvalItemNode*>(n);
        SlotTable* t = node->slots.load(std::memory_order_relaxed);
        for (uint32_t i = 0; t && i < t->capacity; ++i)
            if (EvalChannelSlot* slot = t->slots[i].load(std::memory_order_relaxed))
                slot->top.store(&slot->base, std::memory_order_release);
    }
    while (list.head) {
        ModifierWork* chosen = nullptr;
        CineModifier* after = AfterPosition(data);
        ModifierWork* head = list.head;
        if (after && after->work && after->work->listed && Ready(after->work)) {
            chosen = after->work;
        } else if (Ready(head)) {
            if (!(head->modifier->flags & MOD_IN_ORDER)) {
                chosen = head;
            } else if (after) {
                ModTakeOut(after);
                AddTail(&data->pending, &after->link);
                continue;
            } else {
                chosen = head;
            }
        } else {
            data->hasCycles = 1;
            chosen = FindCycle(head);
            if (!chosen)
                chosen = head;
            CineModifier* m = chosen->modifier;
            if ((m->flags & MOD_IN_ORDER) && m != after) {
                ModTakeOut(m);
                AddTail(&data->pending, &m->link);
            }
        }
        CineModifier* m = chosen->modifier;
        if (!(m->flags & MOD_IN_ORDER)) {
            Remove(&m->link);
            LinkIn(data, m);
        }
        data->position = &m->link;
        for (EvalChannel* out : m->outputRecords)
            SetTop(out);
        m->flags |= MOD_PLACED;
        for (CineModifier* r : chosen->plainReaders)
            if (r->work) {
                r->work->plainCount--;
                Reposition(list, r->work);
            }
        for (CineModifier* r : chosen->linkReaders)
            if (r->work) {
                r->work->linkCount--;
                Reposition(list, r->work);
            }
        for (CineModifier* r : chosen->linkDependants)
            if (r->work) {
                r->work->linkWriterCount--;
                Reposition(list, r->work);
            }
        list.Unlink(chosen);
    }
}

// --- Scene changes --------------------------------------------------------------------------

void AddType(CineEvalData* data, CineItem* item)
{
    const int32_t type = item ? CineItemType(item) : 0;
    if (type > 0 && std::find(data->newTypes.begin(), data->newTypes.end(), type) == data->newTypes.end())
        data->newTypes.push_back(type);
}

void AddEveryType(CineEvalData* data, Cinema* scene)
{
    CineForEachItem(scene, [&](CineItem* item) { AddType(data, item); });
}

// --- Queries --------------------------------------------------------------------------------

CineEvalData* DataOf(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    return scene && scene->actionData ? scene->actionData->eval : nullptr;
}

// The base record of a channel when it has one, without making it.
EvalChannel* PeekBase(CineItem* item, int32_t channel)
{
    auto* node = static_cast<EvalItemNode*>(__atomic_load_n(&item->evalNode, __ATOMIC_ACQUIRE));
    EvalChannelSlot* slot = node ? EvalPeekSlot(node, channel) : nullptr;
    return slot ? &slot->base : nullptr;
}

// Searches from the writer through declared inputs (or, with a cache, the
// read sets of the states there) for the base record.
bool Reaches(CineModifier* start, EvalChannel* base, EvalCache* cache)
{
    std::vector<CineModifier*> seen;
    std::vector<CineModifier*> stack{start};
    while (!stack.empty()) {
        CineModifier* m = stack.back();
        stack.pop_back();
        if (!AddUnique(seen, m))
            continue;
        const std::vector<EvalChannel*>* inputs = &m->inputs;
        if (cache) {
            ModifierState* s = ModState(m, cache->id);
            if (!s)
                continue;
            inputs = &s->readSet;
        }
        for (EvalChannel* in : *inputs) {
            if (!in)
                continue;
            if (in == base)
                return true;
            if (in->writer)
                stack.push_back(in->writer);
        }
    }
    return false;
}

} // namespace

// --- Validation -----------------------------------------------------------------------------

void ModOrder(CineEvalData* data)
{
    if (data->pending.head->succ)
        OrderPass(data);
}

void ModValidate(CineEvalData* data)
{
    if (data->valid)
        return;
    if (CinemaInFlux(data->scene))
        DBfail(EVAL_SOURCE, 10734, "Validating modifiers while cinema is in flux !", "");
    DBTimerRecord timer{};
    DBtimer(&timer, 1, "validating modifiers");
    data->hasCycles = 0;
    if (HostListRecord* list = ModServerList()) {
        HostListTScan(list, Required, StaleCheck, data);
        HostListTScan(list, Required, CreationStep, data);
    }
    ModOrder(data);
    DBtimer(&timer, 2, "done validating");
    data->newTypes.clear();
    data->newGraphs.clear();
    data->valid = 1;
}

void ModDropNode(CineEvalData* data, CineItem* item)
{
    data->valid = 0;
    auto* node = static_cast<EvalItemNode*>(item->evalNode);
    // The modifiers of the item go at once, and those using its channels.
    std::vector<CineModifier*> doomed;
    for (ListHeader* source : {&data->order, &data->pending})
        for (ListNode* n = source->head; n->succ; n = n->succ) {
            auto* m = reinterpret_cast<CineModifier*>(n);
            bool uses = m->item == item;
            for (size_t i = 0; i < m->inputs.size() && !uses && node; ++i)
                uses = (m->inputs[i] && m->inputs[i]->node == node)
                    || (m->outputs[i] && m->outputs[i]->node == node);
            if (uses)
                doomed.push_back(m);
        }
    for (CineModifier* m : doomed)
        ModDestroy(m);
    if (node)
        CineEvalForgetItem(item);
    AddType(data, item);
}

void ModHearScene(void* user, void*, uint32_t code, void* eventData)
{
    auto* data = static_cast<CineEvalData*>(user);
    switch (code) {
    case CINEV_SUBSCENE_ADD:
    case CINEV_SUBSCENE_REMOVE:
        if (eventData)
            AddEveryType(data, static_cast<Cinema*>(eventData));
        AddEveryType(data, data->scene);
        break;
    case CINEV_ITEM_ADD:
        AddType(data, static_cast<CineItem*>(eventData));
        break;
    case CINEV_ITEM_REMOVE:
        if (eventData)
            ModDropNode(data, static_cast<CineItem*>(eventData));
        break;
    case CINEV_ITEM_PACKAGE:
    case CINEV_ITEM_REMCHAN:
        if (eventData && static_cast<CineItem*>(eventData)->evalNode)
            ModDropNode(data, static_cast<CineItem*>(eventData));
        break;
    case CINEV_CHANNEL_TYPE: // data: the channel's {item, index}
        if (auto* node = static_cast<CineChanNode*>(eventData); node && node->item && node->item->evalNode)
            ModDropNode(data, node->item);
        break;
    case CINEV_CHANNEL_SHIFT:
        if (auto* e = static_cast<CineShiftEvent*>(eventData); e && e->item && e->item->evalNode)
            ModDropNode(data, e->item);
        break;
    case CINEV_CHANNEL_MOVE:
        if (auto* e = static_cast<CineMoveEvent*>(eventData); e && e->item && e->item->evalNode)
            ModDropNode(data, e->item);
        break;
    case CINEV_LINK_ADD:
    case CINEV_LINK_REMOVE_BEFORE:
    case CINEV_LINK_REORDER:
        if (auto* e = static_cast<CineLinkEvent*>(eventData);
            e && e->graph && !Holds(data->newGraphs, e->graph))
            data->newGraphs.push_back(e->graph);
        break;
    default:
        return;
    }
    data->valid = 0;
}

extern "C" {

int CinemaHasCycles(CineEval* context)
{
    return context && context->data ? context->data->hasCycles : 0;
}

int32_t CineChannelOutput(CineItem* item, int32_t channel)
{
    CineEvalData* data = DataOf(item);
    if (!data || CinemaInFlux(data->scene))
        return -1;
    EvalChannel* base = PeekBase(item, channel);
    if (!base || !base->next)
        return 0;
    EvalChannel* top = TopOf(data, base);
    if (!top || !top->writer)
        return 0;
    return Reaches(top->writer, base, nullptr) ? 1 : 2;
}

int64_t CineEvalChannelOutput(CineEval* context, CineItem* item, int32_t channel)
{
    CineEvalData* data = context ? context->data : nullptr;
    if (!data || !item || CinemaInFlux(data->scene) || !data->valid)
        return -1;
    EvalChannel* base = PeekBase(item, channel);
    if (!base || !base->next)
        return 0;
    if (!context->cache)
        return -1;
    CineEvalChannelVal(context, item, channel);
    EvalChannel* top = TopOf(data, base);
    if (!top || !top->writer)
        return 0;
    return Reaches(top->writer, base, context->cache) ? 1 : 2;
}

int64_t CineChannelIsModified(CineItem* item, int32_t channel)
{
    CineEvalData* data = DataOf(item);
    if (!data || CinemaInFlux(data->scene))
        return -1;
    EvalChannel* base = PeekBase(item, channel);
    return base && base->next ? 1 : 0;
}

int32_t CineChannelIsDriven(CineItem* item, int32_t channel, CineItem* other, int32_t otherChannel)
{
    CineEvalData* data = DataOf(item);
    if (!data || !other)
        return -1;
    return CkptFrame(
        [&]() -> int32_t {
            ModValidate(data);
            EvalChannel* base = PeekBase(other, otherChannel);
            if (!base || !base->next)
                return 0;
            EvalChannel* mine = PeekBase(item, channel);
            EvalChannel* top = mine ? TopOf(data, mine) : nullptr;
            if (!top || !top->writer)
                return 0;
            return Reaches(top->writer, base, nullptr) ? 1 : 0;
        },
        [] { return -1; });
}

} // extern "C"
