// eval_mod.cpp -- channel modifiers: built-in servers ("mod.wrap" objects made
// from a table of functions, and their "mod.node" nodes), the per-scene
// record of each server, modifier instances with their creation, destruction
// and runs in a cache, and the "mod.eval" object through which a modifier
// declares its channels and reads and writes their values.
//
// A modifier runs on whichever thread reads one of its outputs, under its own
// lock; its states per cache are kept in a table guarded by a second lock, so
// that the cache of another run can drop them without waiting for a run.
//
// Sections: definitions; built-in servers; per-scene server records;
// instances; running; the evaluation object; exported functions.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include <zteval.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mathint.h>
#include <sollum/mt.h>
#include <sollum/scan.h>
#include <sollum/typecode.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include <quillon/itemtype.h>

#include "eval_internal.h"

namespace {

#define MOD_WRAP "mod.wrap"
#define MOD_NODE "mod.node"
#define MOD_EVAL "mod.eval"

// One CineMod2Define.
struct ModDef
{
    ModifierFuncs funcs;
    void* client;
    char* firstType; // the first word of the type list, or null
    ServerRecord* server;
};

// The record of a "mod.node" object.
struct ModNode
{
    ModDef* def;
    IZtAttributes* attributes; // one reference
    void* data;                // the allocate function's
};

std::vector<ModDef*> s_defs;
HostListRecord* s_list;
XConKind* s_container;
const ZtGUID* s_guidServer;
const ZtGUID* s_guidNode;
const ZtGUID* s_guidEval;
const ZtGUID* s_guidAttributes;

// The one enumeration of the built-in servers (validation, main thread).
Cinema* s_wrapScene;
int s_wrapCursor;

// --- Definitions ------------------------------------------------------------------------

CineItem* ItemOf(void* object)
{
    return object ? static_cast<CineItem*>(XObjectCast(object, "item")) : nullptr;
}

// --- Built-in servers ---------------------------------------------------------------------

ZTresult WrapReset(void*, void* sceneObject)
{
    s_wrapScene = sceneObject ? static_cast<Cinema*>(XObjectCast(sceneObject, "scene")) : nullptr;
    s_wrapCursor = 0;
    return ZTe_OK;
}

void* WrapNext(void* self, int32_t* index)
{
    return CkptGuard(static_cast<void*>(nullptr), [&]() -> void* {
        auto* def = static_cast<ModDef*>(XObjectPtr(self));
        if (!s_wrapScene)
            return nullptr;
        const int32_t type = def->firstType ? CineLookupType(def->firstType) : -1;
        for (;;) {
            CineItem* item = CineItemByIndex(s_wrapScene, type, s_wrapCursor);
            if (!item)
                return nullptr;
            ++s_wrapCursor;
            if (!def->funcs.test || def->funcs.test(def->client, item)) {
                *index = 0;
                return CineItemAsXObject(item);
            }
        }
    });
}

ZTresult WrapAllocate(void* self, void* itemObject, int32_t, void* evaluation, void** out)
{
    return CkptBoundary([&]() -> ZTresult {
        *out = nullptr;
        auto* def = static_cast<ModDef*>(XObjectPtr(self));
        auto* node = static_cast<ModNode*>(StdAlloc(sizeof(ModNode)));
        CkptArm2PS(0, StdFreeArm, node, sizeof(ModNode));
        node->def = def;
        node->attributes = static_cast<IZtAttributes*>(XObjectMorph(evaluation, s_guidAttributes));
        CkptArm1(
            0, [](void* a) { XObjectRelease(a); }, node->attributes);
        if (def->funcs.allocate)
            node->data = def->funcs.allocate(def->client, evaluation, ItemOf(itemObject));
        *out = XObjectAllocate(MOD_NODE, node, s_guidNode);
        return ZTe_OK;
    });
}

IZtEvalModifierTable s_wrapTable = {nullptr, nullptr, nullptr, WrapReset, WrapNext, WrapAllocate};

void* WrapCreate(void* data)
{
    return XObjectAllocate(MOD_WRAP, data, s_guidServer);
}

ModNode* NodeOf(void* self)
{
    return static_cast<ModNode*>(XObjectPtr(self));
}

ZTresult NodeEvaluate(void* self)
{
    return CkptBoundary([&] {
        ModNode* n = NodeOf(self);
        n->def->funcs.evaluate(n->def->client, n->data, n->attributes);
    });
}

ZTresult NodeTest(void* self, void* itemObject, int32_t)
{
    return CkptBoundary([&]() -> ZTresult {
        ModNode* n = NodeOf(self);
        if (!n->def->funcs.testNode)
            return ZTe_OK;
        return n->def->funcs.testNode(n->def->client, n->data, ItemOf(itemObject)) == 0 ? ZTe_FALSE : ZTe_OK;
    });
}

ZTresult NodeChanged(void* self, void* itemObject, int32_t channel)
{
    return CkptBoundary([&]() -> ZTresult {
        ModNode* n = NodeOf(self);
        if (!n->def->funcs.affected)
            return ZTe_NOTIMPL;
        return n->def->funcs.affected(n->def->client, n->data, ItemOf(itemObject), channel) == 0 ? ZTe_FALSE
                                                                                                 : ZTe_OK;
    });
}

int32_t NodeLinkCount(void* self)
{
    return CkptGuard(static_cast<int32_t>(0), [&]() -> int32_t {
        ModNode* n = NodeOf(self);
        return n->def->funcs.linkCount ? n->def->funcs.linkCount(n->def->client, n->data) : 0;
    });
}

ZTresult NodeLinkByIndex(void* self, int32_t index, int32_t* attribute, void** item)
{
    return CkptBoundary([&]() -> ZTresult {
        *item = nullptr;
        ModNode* n = NodeOf(self);
        if (!n->def->funcs.link)
            return ZTe_NOTIMPL;
        CineItem* linked = n->def->funcs.link(n->def->client, n->data, index, attribute);
        *item = linked ? CineItemToExport(linked) : nullptr;
        return ZTe_OK;
    });
}

void NodeFreeCache(void* self, void* cacheData)
{
    CkptGuard(0, [&] {
        ModNode* n = NodeOf(self);
        if (n->def->funcs.freeCache)
            n->def->funcs.freeCache(n->def->client, n->data, cacheData);
        return 0;
    });
}

void NodeFree(void* data)
{
    auto* n = static_cast<ModNode*>(data);
    if (n->def->funcs.free)
        n->def->funcs.free(n->def->client, n->data);
    XObjectRelease(n->attributes);
    FreeHeap(n, sizeof(ModNode));
}

IZtModifierNodeTable s_nodeTable = {nullptr,     nullptr,       nullptr,         NodeEvaluate, NodeTest,
                                    NodeChanged, NodeLinkCount, NodeLinkByIndex, NodeFreeCache};

// --- Per-scene server records -------------------------------------------------------------

void AddWords(const char* text, bool types, CineModifierType* record)
{
    char word[256];
    while (text && (text = PullWord(text, word)) != nullptr && word[0]) {
        if (types)
            record->types.push_back(CineLookupType(word));
        else
            record->graphs.push_back(StringCopy(word));
    }
}

void FreeType(CineModifierType* record)
{
    for (char* g : record->graphs)
        StringFree(g);
    if (record->object)
        XObjectRelease(record->object);
    if (record->server)
        PlugServerRelease(record->server);
    delete record;
}

// --- Instances ----------------------------------------------------------------------------

// The container's group visitor: the scene's modifiers, placed and pending.
void EnumerateModifiers(void* key, XConVisitFn visit)
{
    auto* data = static_cast<CineEvalData*>(key);
    for (ListHeader* list : {&data->order, &data->pending})
        for (ListNode* n = list->head; n->succ; n = n->succ)
            visit(data->modGroup, n);
}

bool InstanceLess(const CineModifier* a, CineItem* item, int32_t index)
{
    return a->item != item ? std::less<CineItem*>()(a->item, item) : a->index < index;
}

void RemoveFrom(std::vector<CineModifier*>& list, CineModifier* m)
{
    auto it = std::find(list.begin(), list.end(), m);
    if (it != list.end())
        list.erase(it);
}

void AddOnce(std::vector<CineModifier*>& list, CineModifier* m)
{
    if (std::find(list.begin(), list.end(), m) == list.end())
        list.push_back(m);
}

void FreeOutput(EvalChannel* record)
{
    for (CineAction* action : record->animatedIn)
        OrdRemoveElt(&action->animated, record);
    record->animatedIn.clear();
    if (ValueTable* t = record->table.load(std::memory_order_relaxed)) {
        for (uint32_t i = 0; i < t->capacity; ++i)
            if (EvalValue* v = t->values[i].load(std::memory_order_relaxed)) {
                if (v->value != &v->inline_ && v->value && v->type)
                    ExoFree(v->type, v->value);
                delete v;
            }
        free(t);
    }
    for (ValueTable* old : record->retired)
        free(old);
    delete record;
}

// Takes the modifier out of the slots of its channels and frees what it owns.
void Discard(CineModifier* m)
{
    CineEvalData* data = m->data;
    for (size_t i = 0; i < m->inputs.size(); ++i) {
        EvalChannel* in = m->inputs[i];
        EvalChannel* out = m->outputs[i];
        if (in)
            if (SlotUsers* users = ModUsersOf(data, in))
                RemoveFrom(users->readers, m);
        if (out)
            if (SlotUsers* users = ModUsersOf(data, out))
                RemoveFrom(users->writers, m);
    }
    for (uint32_t id = 0; id < m->states.size(); ++id)
        ModFreeStates(m, id);
    if (m->registered)
        XConRemoveItem(data->modGroup, m);
    if (m->node)
        XObjectRelease(m->node);
    for (EvalChannel* record : m->outputRecords)
        FreeOutput(record);
    MTDestroyCriticalSection(m->lock);
    MTDestroyCriticalSection(m->statesLock);
    delete m;
}

// --- Running --------------------------------------------------------------------------------

int KindOf(EvalChannel* record, EvalValue* v)
{
    if (record->kind == 1 || record->kind == 2)
        return record->kind;
    if (!record->type)
        return 0;
    return static_cast<int>(record->type->query(record->type, v ? v->value : nullptr, EXOOP_KIND, nullptr));
}

void ResetValue(EvalChannel* record, EvalValue* v)
{
    if (record->kind == 1)
        v->inline_.integer = 0;
    else if (record->kind == 2)
        v->inline_.number = 0.0;
    else if (record->type && v->value && v->value != &v->inline_)
        record->type->modify(record->type, v->value, EXOOP_CLEAR, nullptr);
}

void CopyValue(EvalChannel* record, EvalValue* to, EvalValue* from)
{
    if (record->kind == 1 || record->kind == 2)
        to->inline_ = from->inline_;
    else if (record->type && to->value && from->value && to->value != &to->inline_)
        record->type->modify(record->type, to->value, EXOOP_COPY, from->value);
}

void DropAlternate(CineModifier* m)
{
    if (EvalCache* alternate = m->alternate) {
        m->alternate = nullptr;
        alternate->action = nullptr; // it never listened
        EvalDestroyCache(alternate);
    }
}

// The private cache of the run at the time.
ZTresult MakeAlternate(CineModifier* m, double time, bool keep)
{
    if (m->alternate && (keep || m->alternate->time == time))
        return ZTe_OK;
    DropAlternate(m);
    EvalCache* alternate = EvalCreateCache(m->data, true, true);
    if (!alternate)
        return ZTe_OUTOFMEMORY;
    // Private to this run: it reads the current cache's action and never
    // listens to it (no action events arrive during a run).
    alternate->action = m->current->action;
    alternate->time = time;
    m->alternate = alternate;
    return ZTe_OK;
}

// --- The evaluation object ------------------------------------------------------------------

CineModifier* ModOf(void* self)
{
    return static_cast<CineModifier*>(XObjectPtr(self));
}

ZTresult Declare(CineModifier* m, CineItem* item, int32_t channel, int32_t flags, int32_t* index, bool time)
{
    CineEvalData* data = m->data;
    if (data->allocating != m)
        return ZTe_NOACCESS;
    if (!time && !(flags & (CINEMOD_READ | CINEMOD_WRITE)))
        return ZTe_INVALIDARG;
    if (!time && (!item || !ActChannelDef(item, channel)))
        return ZTe_NOTFOUND;
    EvalChannel* input = nullptr;
    EvalChannel* output = nullptr;
    SlotUsers* users = &data->timeUsers;
    if (time) {
        input = &data->time;
    } else {
        EvalItemNode* node = EvalGetNode(data, item);
        EvalChannelSlot* slot = node ? EvalGetSlot(data, node, channel) : nullptr;
        if (!slot)
            return ZTe_OUTOFMEMORY;
        users = &slot->users;
        if (flags & CINEMOD_READ)
            input = &slot->base;
        if (flags & CINEMOD_WRITE) {
            output = new (std::nothrow) EvalChannel();
            if (!output)
                return ZTe_OUTOFMEMORY;
            output->node = node;
            output->writer = m;
            output->channel = channel;
            output->kind = slot->base.kind;
            output->type = slot->base.type;
        }
    }
    try {
        // Room first, so that nothing below fails half-way.
        m->inputs.reserve(m->inputs.size() + 1);
        m->outputs.reserve(m->outputs.size() + 1);
        m->outputRecords.reserve(m->outputRecords.size() + 1);
        users->readers.reserve(users->readers.size() + 1);
        users->writers.reserve(users->writers.size() + 1);
    } catch (const std::bad_alloc&) {
        delete output;
        return ZTe_OUTOFMEMORY;
    }
    *index = static_cast<int32_t>(m->inputs.size());
    m->inputs.push_back(input);
    m->outputs.push_back(output);
    if (output)
        m->outputRecords.push_back(output);
    if (input)
        AddOnce(users->readers, m);
    if (output)
        AddOnce(users->writers, m);
    if (time)
        m->flags |= MOD_READS_TIME;
    return ZTe_OK;
}

ZTresult EvAddChannel(void* self, void* item, int32_t channel, int32_t flags, int32_t* index)
{
    return CkptBoundary([&] { return Declare(ModOf(self), ItemOf(item), channel, flags, index, false); });
}

ZTresult EvAddChannelName(void* self, void* item, const char* name, int32_t flags, int32_t* index)
{
    return CkptBoundary([&]() -> ZTresult {
        CineModifier* m = ModOf(self);
        if (m->data->allocating != m)
            return ZTe_NOACCESS;
        CineItem* it = ItemOf(item);
        const int32_t channel = it && name ? CineItemLookupChannel(it, name) : -1;
        if (channel < 0)
            return ZTe_NOTFOUND;
        return Declare(m, it, channel, flags, index, false);
    });
}

ZTresult EvAddTime(void* self, int32_t* index)
{
    return CkptBoundary([&] { return Declare(ModOf(self), nullptr, 0, CINEMOD_READ, index, true); });
}

ZTresult EvSetAlternateTime(void* self, double time)
{
    return CkptBoundary([&]() -> ZTresult {
        CineModifier* m = ModOf(self);
        if (!m->current || !m->state)
            return ZTe_NOACCESS;
        m->state->flags |= MODSTATE_ALTERNATE;
        return MakeAlternate(m, time, false);
    });
}

ZTresult EvSetAlternate(void* self, void** out)
{
    return CkptBoundary([&]() -> ZTresult {
        *out = nullptr;
        CineModifier* m = ModOf(self);
        if (!m->current || !m->state)
            return ZTe_NOACCESS;
        m->state->flags |= MODSTATE_ALTERNATE;
        if (ZTresult r = MakeAlternate(m, m->current->time, true))
            return r;
        *out = EvalCacheObject(m->alternate);
        return *out ? ZTe_OK : ZTe_OUTOFMEMORY;
    });
}

ZTresult EvClearAlternate(void* self)
{
    return CkptBoundary([&] { DropAlternate(ModOf(self)); });
}

ZTresult EvSetCacheData(void* self, void* value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineModifier* m = ModOf(self);
        if (!m->state)
            return ZTe_NOACCESS;
        m->state->cacheData = value;
        return ZTe_OK;
    });
}

uint32_t EvCacheFlags(void* self)
{
    CineModifier* m = ModOf(self);
    return m && m->state ? m->state->flags : 0;
}

IZtEvaluationTable s_evalTable = {nullptr,
                                  nullptr,
                                  nullptr,
                                  EvAddChannel,
                                  EvAddChannelName,
                                  EvAddTime,
                                  EvSetAlternateTime,
                                  EvSetAlternate,
                                  EvClearAlternate,
                                  EvSetCacheData,
                                  EvCacheFlags};

// The input of attribute i, read in the run's cache (or its private cache).
ZTresult ReadInput(CineModifier* m, uint32_t i, EvalChannel** record, EvalValue** value)
{
    if (i >= m->inputs.size())
        return ZTe_OUTOFBOUNDS;
    EvalChannel* in = m->inputs[i];
    if (!in || !m->current || !m->state)
        return ZTe_NOACCESS;
    EvalValue* v = EvalCompute(m->alternate ? m->alternate : m->current, in);
    if (!v)
        return ZTe_OUTOFMEMORY;
    ModifierState* state = m->state;
    if (std::find(state->readSet.begin(), state->readSet.end(), in) == state->readSet.end())
        state->readSet.push_back(in);
    if (EvalStateOf(v) == EVSTATE_ANIMATED)
        state->flags |= MODSTATE_ANIMATED;
    *record = in;
    *value = v;
    return ZTe_OK;
}

// The output of attribute i in the run's cache, prepared for a write.
ZTresult PrepareOutput(CineModifier* m, uint32_t i, EvalChannel** record, EvalValue** value)
{
    if (i >= m->outputs.size())
        return ZTe_OUTOFBOUNDS;
    EvalChannel* out = m->outputs[i];
    if (!out || !m->current || !m->state)
        return ZTe_NOACCESS;
    EvalValue* v = EvalMakeValue(m->current, out);
    if (!v)
        return ZTe_OUTOFMEMORY;
    if (EvalChannel* in = m->inputs[i]) {
        EvalValue* from = EvalCompute(m->current, in);
        if (from)
            CopyValue(out, v, from);
        ModifierState* state = m->state;
        if (std::find(state->readSet.begin(), state->readSet.end(), in) == state->readSet.end())
            state->readSet.push_back(in);
        if (from && EvalStateOf(from) == EVSTATE_ANIMATED)
            state->flags |= MODSTATE_ANIMATED;
    } else {
        ResetValue(out, v);
    }
    *record = out;
    *value = v;
    return ZTe_OK;
}

int32_t AtCount(void* self)
{
    return static_cast<int32_t>(ModOf(self)->inputs.size());
}

ZTresult AtName(void*, uint32_t, const char** name)
{
    *name = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult AtLookup(void*, const char*, uint32_t*)
{
    return ZTe_NOTIMPL;
}

EvalChannel* AttributeRecord(CineModifier* m, uint32_t i)
{
    if (i >= m->inputs.size())
        return nullptr;
    return m->inputs[i] ? m->inputs[i] : m->outputs[i];
}

ZTresult AtType(void* self, uint32_t i, int32_t* kind)
{
    return CkptBoundary([&]() -> ZTresult {
        EvalChannel* r = AttributeRecord(ModOf(self), i);
        if (!r)
            return ZTe_OUTOFBOUNDS;
        *kind = KindOf(r, nullptr);
        return ZTe_OK;
    });
}

ZTresult AtTypeName(void* self, uint32_t i, const char** name)
{
    EvalChannel* r = AttributeRecord(ModOf(self), i);
    if (!r)
        return ZTe_OUTOFBOUNDS;
    *name = r->type ? r->type->name : nullptr;
    return ZTe_OK;
}

const void* AtHints(void*, uint32_t)
{
    return nullptr;
}

ZTresult AtValue(void* self, uint32_t i, void** out, int32_t writable)
{
    return CkptBoundary([&]() -> ZTresult {
        *out = nullptr;
        CineModifier* m = ModOf(self);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        const ZTresult r = writable ? PrepareOutput(m, i, &record, &v) : ReadInput(m, i, &record, &v);
        if (r == ZTe_OUTOFBOUNDS)
            return r;
        if (r || !record->type)
            return ZTe_FAILED;
        *out = ExoValueToExport(record->type, v->value, writable ? 1 : 0);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

// A number read from a value of any kind; false when the kind has none.
bool NumberOf(EvalChannel* record, EvalValue* v, double* number)
{
    switch (KindOf(record, v)) {
    case 1:
        *number = *static_cast<int32_t*>(v->value);
        return true;
    case 2:
        *number = *static_cast<double*>(v->value);
        return true;
    case 3: {
        auto* text = record->type
            ? reinterpret_cast<const char*>(record->type->query(record->type, v->value, EXOOP_RAW, nullptr))
            : nullptr;
        *number = text ? strtod(text, nullptr) : 0.0;
        return true;
    }
    default:
        return false;
    }
}

ZTresult AtGetInt(void* self, uint32_t i, int32_t* out)
{
    return CkptBoundary([&]() -> ZTresult {
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        if (ZTresult r = ReadInput(ModOf(self), i, &record, &v))
            return r;
        if (KindOf(record, v) == 1) {
            *out = *static_cast<int32_t*>(v->value);
            return ZTe_OK;
        }
        double x = 0.0;
        if (KindOf(record, v) == 3) {
            auto* text = reinterpret_cast<const char*>(
                record->type->query(record->type, v->value, EXOOP_RAW, nullptr));
            *out = text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
            return ZTe_OK;
        }
        if (!NumberOf(record, v, &x))
            return ZTe_FAILED;
        *out = UmathTruncate(x);
        return ZTe_OK;
    });
}

ZTresult AtGetFlt(void* self, uint32_t i, double* out)
{
    return CkptBoundary([&]() -> ZTresult {
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        if (ZTresult r = ReadInput(ModOf(self), i, &record, &v))
            return r;
        return NumberOf(record, v, out) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult AtGetString(void* self, uint32_t i, char* buffer, int32_t size)
{
    return CkptBoundary([&]() -> ZTresult {
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        if (ZTresult r = ReadInput(ModOf(self), i, &record, &v))
            return r;
        if (!buffer || size <= 0)
            return ZTe_INVALIDARG;
        buffer[0] = 0;
        EncodeValue(v->code, v->value, buffer, size);
        return ZTe_OK;
    });
}

template <class Store>
ZTresult Write(void* self, uint32_t i, Store&& store)
{
    return CkptBoundary([&]() -> ZTresult {
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        if (ZTresult r = PrepareOutput(ModOf(self), i, &record, &v))
            return r;
        return store(record, v, KindOf(record, v)) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult AtSetInt(void* self, uint32_t i, int32_t value)
{
    return Write(self, i, [&](EvalChannel*, EvalValue* v, int kind) {
        if (kind == 1)
            *static_cast<int32_t*>(v->value) = value;
        else if (kind == 2)
            *static_cast<double*>(v->value) = value;
        return kind == 1 || kind == 2;
    });
}

ZTresult AtSetFlt(void* self, uint32_t i, double value)
{
    return Write(self, i, [&](EvalChannel*, EvalValue* v, int kind) {
        if (kind == 2)
            *static_cast<double*>(v->value) = value;
        else if (kind == 1)
            *static_cast<int32_t*>(v->value) = UmathTruncate(value);
        return kind == 1 || kind == 2;
    });
}

ZTresult AtSetString(void* self, uint32_t i, const char* text)
{
    return Write(self, i, [&](EvalChannel* record, EvalValue* v, int kind) {
        if (kind != 3 || !record->type)
            return false;
        record->type->modify(record->type, v->value, EXOOP_RAW, const_cast<char*>(text ? text : ""));
        return true;
    });
}

IZtAttributesTable s_attributesTable = {nullptr,  nullptr,    nullptr,     AtCount,    AtName,   AtLookup,
                                        AtType,   AtTypeName, AtHints,     AtValue,    AtGetInt, AtSetInt,
                                        AtGetFlt, AtSetFlt,   AtGetString, AtSetString};

// The modifier behind an evaluation or attributes object of "mod.eval".
CineModifier* ModOfObject(void* object)
{
    return object ? static_cast<CineModifier*>(XObjectCast(object, MOD_EVAL)) : nullptr;
}

// Raises a failure code into the caller's frame.
void Raise(ZTresult r)
{
    if (ZT_FAILED(r))
        CkptRecover(r);
}

} // namespace

// --- Instances, states and runs -------------------------------------------------------------

HostListRecord* ModServerList(void)
{
    return s_list;
}

SlotUsers* ModUsersOf(CineEvalData* data, EvalChannel* record)
{
    if (!record->node)
        return &data->timeUsers;
    EvalChannelSlot* slot = EvalPeekSlot(record->node, record->channel);
    return slot ? &slot->users : nullptr;
}

EvalChannel* ModBaseOf(CineEvalData* data, EvalChannel* record)
{
    if (!record->node)
        return &data->time;
    EvalChannelSlot* slot = EvalPeekSlot(record->node, record->channel);
    return slot ? &slot->base : nullptr;
}

ModifierState* ModState(CineModifier* m, uint32_t id)
{
    MTEnterCS(m->statesLock);
    ModifierState* s = id < m->states.size() ? m->states[id] : nullptr;
    MTLeaveCS(m->statesLock);
    return s;
}

void ModFreeStates(CineModifier* m, uint32_t id)
{
    MTEnterCS(m->statesLock);
    ModifierState* s = nullptr;
    if (id < m->states.size()) {
        s = m->states[id];
        m->states[id] = nullptr;
    }
    MTLeaveCS(m->statesLock);
    if (!s)
        return;
    if (s->cacheData && m->node) {
        auto* node = static_cast<IZtModifierNode*>(m->node);
        node->table->FreeCache(node, s->cacheData);
    }
    delete s;
}

void ModInvalidateState(CineModifier* m, EvalCache* cache, bool onlyValid)
{
    ModifierState* s = ModState(m, cache->id);
    if (onlyValid && (!s || !(s->flags & MODSTATE_VALID)))
        return;
    if (s)
        s->flags &= static_cast<uint8_t>(~MODSTATE_VALID);
    for (EvalChannel* out : m->outputRecords)
        EvalInvalidate(cache, out, true);
}

void ModInvalidateEverywhere(CineModifier* m)
{
    EvalForEachCache(m->data, [&](EvalCache* cache) { ModInvalidateState(m, cache); });
}

void ModRun(CineModifier* m, EvalCache* cache)
{
    // A failed step lets go of the modifier's lock on the way out.
    CkptInnerVoid([&] {
        MTEnterCS(m->lock);
        CkptArm1(1, MTLeaveCS, m->lock);
        EvalChannel* first = nullptr;
        for (EvalChannel* out : m->outputs)
            if (out && !first)
                first = out;
        if (!first || EvalIsValid(EvalPeekValue(first, cache->id)) || !m->node)
            return;
        MTEnterCS(m->statesLock);
        ModifierState* state = nullptr;
        if (cache->id >= m->states.size())
            m->states.resize(cache->id + 1, nullptr);
        state = m->states[cache->id];
        if (!state)
            state = m->states[cache->id] = new ModifierState();
        MTLeaveCS(m->statesLock);
        state->modifier = m;
        state->readSet.clear();
        state->flags &= static_cast<uint8_t>(~(MODSTATE_ANIMATED | MODSTATE_ALTERNATE));
        // Every output starts from its type's reset value, so that one the run
        // leaves unwritten still has a value.
        for (EvalChannel* out : m->outputRecords)
            if (EvalValue* v = EvalMakeValue(cache, out)) {
                EvalSetValid(v, false);
                ResetValue(out, v);
            }
        EvalCache* outerCache = m->current;
        ModifierState* outerState = m->state;
        m->current = cache;
        m->state = state;
        auto* node = static_cast<IZtModifierNode*>(m->node);
        node->table->Evaluate(node);
        state->flags |= MODSTATE_VALID;
        DropAlternate(m);
        m->current = outerCache;
        m->state = outerState;
        const int animated = (state->flags & MODSTATE_ANIMATED) ? EVSTATE_ANIMATED : EVSTATE_CONSTANT;
        for (EvalChannel* out : m->outputRecords)
            if (EvalValue* v = EvalPeekValue(out, cache->id)) {
                EvalSetState(cache, out, v, animated);
                EvalSetValid(v, true);
            }
    });
}

CineModifier* ModCreate(CineEvalData* data, CineItem* item, CineModifierType* type, int32_t index)
{
    auto* m = new (std::nothrow) CineModifier();
    if (!m)
        return nullptr;
    m->data = data;
    m->type = type;
    m->item = item;
    m->index = index;
    m->lock = MTCreateCriticalSection();
    m->statesLock = MTCreateCriticalSection();
    if (!m->lock || !m->statesLock) {
        Discard(m);
        return nullptr;
    }
    const ZTresult r = CkptBoundary([&]() -> ZTresult {
        XConAddItem(data->modGroup, m);
        m->registered = 1;
        void* evaluation = XObjectAllocate(MOD_EVAL, m, s_guidEval);
        CkptArm1(
            1, [](void* e) { XObjectRelease(e); }, evaluation);
        auto* server = static_cast<IZtEvalModifier*>(type->object);
        void* nodeObject = nullptr;
        data->allocating = m;
        const ZTresult made =
            server->table->Allocate(server, CineItemAsXObject(item), index, evaluation, &nodeObject);
        data->allocating = nullptr;
        if (ZT_FAILED(made))
            return made;
        if (!nodeObject)
            return ZTe_FAILED;
        CkptArm1(
            1, [](void* n) { XObjectRelease(n); }, nodeObject);
        m->node = XObjectMorph(nodeObject, s_guidNode);
        auto at = std::lower_bound(
            type->instances.begin(), type->instances.end(), m,
            [](CineModifier* a, CineModifier* b) { return InstanceLess(a, b->item, b->index); });
        type->instances.insert(at, m);
        m->inputs.shrink_to_fit();
        m->outputs.shrink_to_fit();
        return ZTe_OK;
    });
    data->allocating = nullptr;
    if (ZT_FAILED(r)) {
        Discard(m);
        return nullptr;
    }
    return m;
}

void ModUnlink(CineEvalData* data, EvalChannel* record, EvalChannel* pred)
{
    if (!record->node)
        return; // the time channel has no chain
    if (!pred || pred->next != record) {
        pred = ModBaseOf(data, record);
        while (pred && pred->next != record)
            pred = pred->next;
    }
    EvalChannelSlot* slot = EvalPeekSlot(record->node, record->channel);
    if (!pred) {
        // Not in its chain (a modifier still pending).
        if (slot && slot->top.load(std::memory_order_relaxed) == record)
            slot->top.store(&slot->base, std::memory_order_release);
        return;
    }
    pred->next = record->next;
    record->next = nullptr;
    const std::vector<CineModifier*> readers = record->readers;
    for (CineModifier* reader : readers) {
        for (EvalChannel*& in : reader->inputs)
            if (in == record)
                in = pred;
        AddOnce(pred->readers, reader);
        ModInvalidateEverywhere(reader);
    }
    record->readers.clear();
    if (slot && slot->top.load(std::memory_order_relaxed) == record)
        slot->top.store(pred, std::memory_order_release);
}

void ModTakeOut(CineModifier* m)
{
    CineEvalData* data = m->data;
    data->valid = 0;
    for (size_t i = 0; i < m->outputs.size(); ++i)
        if (m->outputs[i])
            ModUnlink(data, m->outputs[i], m->inputs[i]);
    for (EvalChannel*& in : m->inputs)
        if (in) {
            RemoveFrom(in->readers, m);
            in = ModBaseOf(data, in);
        }
    ModInvalidateEverywhere(m);
    m->flags &= static_cast<uint8_t>(~MOD_IN_ORDER);
    if (data->position == &m->link)
        data->position = m->link.pred;
    Remove(&m->link);
}

void ModDestroy(CineModifier* m)
{
    ModTakeOut(m);
    if (m->type)
        RemoveFrom(m->type->instances, m);
    Discard(m);
}

void ModFreeTypes(CineEvalData* data)
{
    for (CineModifierType* record : data->modifierTypes)
        FreeType(record);
    data->modifierTypes.clear();
}

// The server's record in the scene; made on first visit when the server's
// object is given.
CineModifierType* ModTypeOf(CineEvalData* data, ServerRecord* server, void* object)
{
    for (CineModifierType* record : data->modifierTypes)
        if (record->server == server)
            return record;
    if (!object)
        return nullptr;
    // A record that fails part-way (a word or the list cannot grow) is freed
    // with the references it took.
    return CkptInner<CineModifierType*>(nullptr, [&] {
        auto* record = new CineModifierType();
        CkptArm1(0, [](void* p) { FreeType(static_cast<CineModifierType*>(p)); }, record);
        record->server = server;
        PlugServerAddRef(server);
        record->object = XObjectAddRef(object);
        AddWords(ServerGetInfoTag(server, "modifier.typeList"), true, record);
        AddWords(ServerGetInfoTag(server, "modifier.graphList"), false, record);
        record->upToDate = 0;
        if (!record->types.empty()) {
            bool any = false;
            for (int32_t type : record->types)
                any = any || (type > 0 && CinemaAnyItem(data->scene, type));
            record->upToDate = any ? 0 : 1;
        }
        data->modifierTypes.push_back(record);
        return record;
    });
}

namespace {

// Whether the server was made by a definition with these lists, functions
// and client.
bool SameDefinition(ServerRecord* server, const char* typeList, const char* graphList,
                    const ModifierFuncs* funcs, void* client)
{
    const auto same = [](const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; };
    for (const ModDef* def : s_defs)
        if (def->server == server)
            return def->client == client && memcmp(&def->funcs, funcs, sizeof(ModifierFuncs)) == 0 &&
                   same(ServerGetInfoTag(server, "modifier.typeList"), typeList) &&
                   same(ServerGetInfoTag(server, "modifier.graphList"), graphList);
    return false;
}

} // namespace

void CineModStartup(void)
{
    s_guidServer = GUIDLookup(ZT_GUID_EVALMODIFIER);
    s_guidNode = GUIDLookup(ZT_GUID_MODIFIERNODE);
    s_guidEval = GUIDLookup(ZT_GUID_EVALUATION);
    s_guidAttributes = GUIDLookup(ZT_GUID_ATTRIBUTES);
    if (!XCOMSetPacket(MOD_WRAP, 0, nullptr, nullptr)) {
        XCOMDefineObject(MOD_WRAP, nullptr);
        XCOMAddInterface(MOD_WRAP, s_guidServer, &s_wrapTable);
        XCOMDefineObject(MOD_NODE, nullptr);
        XCOMSetPacket(MOD_NODE, 0, nullptr, NodeFree);
        XCOMAddInterface(MOD_NODE, s_guidNode, &s_nodeTable);
        XCOMDefineObject(MOD_EVAL, nullptr);
        XCOMAddInterface(MOD_EVAL, s_guidEval, &s_evalTable);
        XCOMAddInterface(MOD_EVAL, s_guidAttributes, &s_attributesTable);
    }
    // Kinds live as long as the container service: a restart finds it.
    s_container = XConLookup(CINE_MODIFIER_CONTAINER);
    if (!s_container)
        s_container = XConCreateR(CINE_MODIFIER_CONTAINER, EnumerateModifiers, nullptr);
    if (!s_container)
        CkptRecover(ZTe_STARTUP);
    s_list = HostListCreate("evalModifier");
    if (!s_list)
        CkptRecover(ZTe_STARTUP);
}

XConGroup* ModAddGroup(CineEvalData* data)
{
    XConGroup* group = s_container ? XConAddGroup(s_container, data) : nullptr;
    if (!group)
        CkptRecover(ZTe_OUTOFMEMORY);
    return group;
}

void CineModShutdown(void)
{
    s_container = nullptr;
    if (s_list)
        HostListDestroy(s_list);
    s_list = nullptr;
    // The built-in servers go with their definitions: a server left behind
    // would make its objects from a freed record.
    for (ModDef* def : s_defs) {
        if (def->server)
            ServerRemove(def->server);
        if (def->firstType)
            StringFree(def->firstType);
        FreeHeap(def, sizeof(ModDef));
    }
    s_defs.clear();
    s_wrapScene = nullptr;
}

extern "C" {

// --- Exported functions ---------------------------------------------------------------------

int CineMod2Define(const char* serverName, const char* typeList, const char* graphList,
                   const ModifierFuncs* funcs, void* client)
{
    if (!serverName || !funcs || !funcs->evaluate)
        return 0;
    return CkptInner<int>(0, [&] {
        // A name already defined keeps its server and definition: the host
        // would hand back the live record with its tags cleared, so a later
        // failure could not give it back. The same definition again (a module
        // started anew while the scene database runs) is a success.
        if (HostTestServer("evalModifier", serverName)) {
            if (!SameDefinition(HostLookupServer("evalModifier", serverName, 0), typeList, graphList, funcs,
                                client))
                CkptRecover(ZTe_FAILED);
            return 1;
        }
        auto* def = static_cast<ModDef*>(StdAlloc(sizeof(ModDef)));
        CkptArm2PS(0, StdFreeArm, def, sizeof(ModDef));
        def->funcs = *funcs;
        def->client = client;
        if (typeList) {
            char word[256];
            if (PullWord(typeList, word) && word[0]) {
                def->firstType = StringCopy(word);
                CkptArm1(0, StringFreeArm, def->firstType);
            }
        }
        def->server = HostAddBuiltIn("evalModifier", serverName, WrapCreate, def);
        if (!def->server)
            CkptRecover(ZTe_FAILED);
        CkptArm1(
            0, [](void* s) { ServerRemove(static_cast<ServerRecord*>(s)); }, def->server);
        if (typeList)
            HostAddTag(def->server, "modifier.typeList", typeList);
        if (graphList)
            HostAddTag(def->server, "modifier.graphList", graphList);
        s_defs.push_back(def);
        return 1;
    });
}

void CineMod2DefineRequired(const char* serverName, const char* typeName)
{
    if (ServerRecord* server = serverName ? HostLookupServer("evalModifier", serverName, 0) : nullptr)
        HostAddTag(server, "modifier.required", typeName);
}

CineModifierType* CineMod2Invalidate(Cinema* scene, const char* serverName)
{
    CineEvalData* data = scene && scene->actionData ? scene->actionData->eval : nullptr;
    ServerRecord* server = data && serverName ? HostLookupServer("evalModifier", serverName, 0) : nullptr;
    CineModifierType* record = server ? ModTypeOf(data, server, nullptr) : nullptr;
    if (!record)
        return nullptr;
    record->upToDate = 0;
    data->valid = 0;
    return record;
}

void CineMod2Reset(Cinema* scene, const char* serverName)
{
    CineEvalData* data = scene && scene->actionData ? scene->actionData->eval : nullptr;
    ServerRecord* server = data && serverName ? HostLookupServer("evalModifier", serverName, 0) : nullptr;
    CineModifierType* record = server ? ModTypeOf(data, server, nullptr) : nullptr;
    if (!record)
        return;
    for (CineModifier* m : record->instances)
        ModInvalidateEverywhere(m);
}

Cinema* CineModContext(CineModifier* modifier)
{
    return modifier ? modifier->data->scene : nullptr;
}

const char* CineModName(CineModifier* modifier)
{
    return modifier && modifier->type ? ServerName(modifier->type->server) : nullptr;
}

CineItem* CineModMasterChannel(CineModifier* modifier, int32_t* index)
{
    if (!modifier)
        return nullptr;
    if (index)
        *index = modifier->index;
    return modifier->item;
}

XtraSlot* CineModAllocXtraF(Cinema* scene, uint32_t size, CineModXtraFreeFn free, void* user)
{
    return CkptInner<XtraSlot*>(nullptr, [&] {
        CineEvalData* data = scene && scene->actionData ? scene->actionData->eval : nullptr;
        if (scene && !data)
            CkptRecover(ZTe_NOTFOUND);
        return XtraAlloc(CINE_MODIFIER_CONTAINER, data, size, free, user);
    });
}

XtraSlot* CineModAllocXtra(Cinema* scene, uint32_t size)
{
    return CineModAllocXtraF(scene, size, nullptr, nullptr);
}

int32_t CineEval2AddChannel(void* evaluation, CineItem* item, int32_t channel, int32_t flags)
{
    return CkptInner<int32_t>(-1, [&] {
        int32_t index = -1;
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->AddChannel(e, item ? CineItemAsXObject(item) : nullptr, channel, flags, &index));
        return index;
    });
}

int32_t CineEval2AddChannelName(void* evaluation, CineItem* item, const char* name, int32_t flags)
{
    return CkptInner<int32_t>(-1, [&] {
        int32_t index = -1;
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->AddChannelName(e, item ? CineItemAsXObject(item) : nullptr, name, flags, &index));
        return index;
    });
}

int32_t CineEval2AddTime(void* evaluation)
{
    return CkptInner<int32_t>(-1, [&] {
        int32_t index = -1;
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->AddTime(e, &index));
        return index;
    });
}

void CineEval2SetAlternateTime(void* evaluation, double time)
{
    CkptInnerVoid([&] {
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->SetAlternateTime(e, time));
    });
}

void* CineEval2SetAlternate(void* evaluation)
{
    return CkptInner<void*>(nullptr, [&] {
        void* out = nullptr;
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->SetAlternate(e, &out));
        return out;
    });
}

void CineEval2ClearAlternate(void* evaluation)
{
    CkptInnerVoid([&] {
        auto* e = static_cast<IZtEvaluation*>(evaluation);
        Raise(e->table->ClearAlternate(e));
    });
}

Cinema* CineEval2InterfaceContext(void* evaluation)
{
    CineModifier* m = ModOfObject(evaluation);
    return m ? m->data->scene : nullptr;
}

Cinema* CineEval2AttrContext(void* attributes)
{
    return CineEval2InterfaceContext(attributes);
}

double CineEval2AttrGetFloat(void* attributes, int32_t index)
{
    return CkptInner<double>(0.0, [&] {
        CineModifier* m = ModOfObject(attributes);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        Raise(m ? ReadInput(m, static_cast<uint32_t>(index), &record, &v) : ZTe_INVALIDARG);
        double x = 0.0;
        // Never past the value's storage: other kinds give their number.
        if (record->kind == 2)
            x = v->inline_.number;
        else if (!NumberOf(record, v, &x))
            Raise(ZTe_FAILED);
        return x;
    });
}

int32_t CineEval2AttrGetInt(void* attributes, int32_t index)
{
    return CkptInner<int32_t>(0, [&] {
        CineModifier* m = ModOfObject(attributes);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        Raise(m ? ReadInput(m, static_cast<uint32_t>(index), &record, &v) : ZTe_INVALIDARG);
        if (record->kind == 1)
            return v->inline_.integer;
        double x = 0.0;
        if (!NumberOf(record, v, &x))
            Raise(ZTe_FAILED);
        return UmathTruncate(x);
    });
}

void* CineEval2AttrReadVal(void* attributes, int32_t index)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        CineModifier* m = ModOfObject(attributes);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        Raise(m ? ReadInput(m, static_cast<uint32_t>(index), &record, &v) : ZTe_INVALIDARG);
        if (v->value == &v->inline_ || !record->type)
            return v->value;
        return reinterpret_cast<void*>(record->type->query(record->type, v->value, EXOOP_RAW, nullptr));
    });
}

void* CineEval2AttrWriteVal(void* attributes, int32_t index)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        CineModifier* m = ModOfObject(attributes);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        Raise(m ? PrepareOutput(m, static_cast<uint32_t>(index), &record, &v) : ZTe_INVALIDARG);
        if (v->value == &v->inline_ || !record->type)
            return v->value;
        return reinterpret_cast<void*>(record->type->query(record->type, v->value, EXOOP_RAW, nullptr));
    });
}

void* CineEval2AttrWriteRawVal(void* attributes, int32_t index)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        CineModifier* m = ModOfObject(attributes);
        EvalChannel* record = nullptr;
        EvalValue* v = nullptr;
        Raise(m ? PrepareOutput(m, static_cast<uint32_t>(index), &record, &v) : ZTe_INVALIDARG);
        return v->value;
    });
}

} // extern "C"
