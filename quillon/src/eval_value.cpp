// eval_value.cpp -- the value records of actions and their lookup: a
// channel's value is found in the action, then in its parents depth-first,
// then through the item's source item, and finally from the channel's
// default. Also the read-only questions asked of actions (state, animation,
// extents, counts, scans), the search for the action that holds a channel,
// and the envelope events that become action events.
//
// Sections: records; lookup; readers; questions; holders; envelope events.
#include <vector>

#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>

#include "eval_internal.h"

// --- Records --------------------------------------------------------------------------

ChannelDef* ActChannelDef(CineItem* item, int32_t channel)
{
    if (!item || channel < 0 || channel >= CineChannelCount(item))
        return nullptr;
    return Item_Chan(item, channel);
}

void ActValueFree(ActValue* value)
{
    if (!value)
        return;
    const uint32_t flags = ActFlags(value);
    if ((flags & ACTV_ANIMATED) && value->value.env) {
        EnvSetPort(value->value.env, nullptr);
        EnvDestroyNoUndo(value->value.env);
    } else if ((flags & ACTV_OBJECT) && value->value.pointer && value->valueType) {
        ExoFree(static_cast<ExoType*>(value->valueType), value->value.pointer);
    } else if ((flags & ACTV_GRADIENT) && value->value.pointer) {
        auto* grad = static_cast<Grad*>(value->value.pointer);
        GradSetPort(grad, nullptr);
        GradDestroyNoUndo(grad);
    }
    FreeHeap(value, sizeof(ActValue));
}

void ActHashAdd(CineAction* action, ActValue* value)
{
    (*action->values)[ActKey{value->item, ActChannel(value)}] = value;
}

void ActHashRemove(CineAction* action, ActValue* value)
{
    auto it = action->values->find(ActKey{value->item, ActChannel(value)});
    if (it != action->values->end() && it->second == value)
        action->values->erase(it);
}

int ActStateOf(const ActValue* value)
{
    if (!value)
        return ACTSTATE_NONE;
    const uint32_t flags = ActFlags(value);
    if (flags & ACTV_DEAD)
        return ACTSTATE_DEAD;
    return flags & ACTV_ANIMATED ? ACTSTATE_ANIMATED : ACTSTATE_CONSTANT;
}

CineItem* ActItem(CineAction* action, ActValue* value)
{
    return CineItemLookupEgo(CineActionContext(action), value->item);
}

// --- Lookup -------------------------------------------------------------------------------

namespace {

ActValue* Own(CineAction* action, CineItem* ego, int32_t channel)
{
    auto it = action->values->find(ActKey{ego, channel});
    return it == action->values->end() ? nullptr : it->second;
}

ActValue* Chain(CineAction* action, CineItem* ego, int32_t channel, bool deadEnds)
{
    if (ActValue* v = Own(action, ego, channel))
        if (deadEnds || !(ActFlags(v) & ACTV_DEAD))
            return v;
    for (uint32_t i = 0; i < action->parents.count; ++i)
        if (ActValue* v = Chain(OrdAt<CineAction>(&action->parents, i), ego, channel, deadEnds))
            return v;
    return nullptr;
}

// The record of an action that holds the channel: mode 0 a live one, mode 1 any.
bool Holds(CineAction* action, CineItem* item, int32_t channel, int32_t type, int mode)
{
    if (type != -1 && action->type != type)
        return false;
    return ActFind(action, item, channel, mode == 1) != nullptr;
}

CineAction* SearchUp(CineAction* action, CineItem* item, int32_t channel, int32_t type, int mode);

// The first holder among the parents and their ancestors, depth-first; mode 1
// does not leave the action's scene.
CineAction* SearchParents(CineAction* action, CineItem* item, int32_t channel, int32_t type, int mode)
{
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        auto* parent = OrdAt<CineAction>(&action->parents, i);
        if (mode == 1 && CineActionContext(parent) != CineActionContext(action))
            continue;
        if (CineAction* found = SearchUp(parent, item, channel, type, mode))
            return found;
    }
    return nullptr;
}

CineAction* SearchUp(CineAction* action, CineItem* item, int32_t channel, int32_t type, int mode)
{
    return Holds(action, item, channel, type, mode) ? action
                                                    : SearchParents(action, item, channel, type, mode);
}

double DefaultDouble(CineItem* item, int32_t channel)
{
    ChannelDef* def = ActChannelDef(item, channel);
    return def ? def->defaultFloat : 0.0;
}

int32_t DefaultInt(CineItem* item, int32_t channel)
{
    ChannelDef* def = ActChannelDef(item, channel);
    return def ? def->defaultInt : 0;
}

} // namespace

ActValue* ActFind(CineAction* action, CineItem* item, int32_t channel, bool countDead)
{
    if (!action || !item)
        return nullptr;
    ActValue* v = Own(action, CineItemEgoPointer(item), channel);
    if (v && !countDead && (ActFlags(v) & ACTV_DEAD))
        return nullptr;
    return v;
}

ActValue* ActChain(CineAction* action, CineItem* item, int32_t channel, bool deadEnds)
{
    if (!action || !item)
        return nullptr;
    return Chain(action, CineItemEgoPointer(item), channel, deadEnds);
}

ActValue* ActLookup(CineAction* action, CineItem* item, int32_t channel, bool deadEnds)
{
    if (!action || !item)
        return nullptr;
    for (int guard = 0; guard < 1024; ++guard) {
        if (ActValue* v = ActChain(action, item, channel, deadEnds))
            return v;
        CineItem* source = CineItemSource(item);
        if (!source)
            return nullptr;
        const int32_t mapped = CineItemMatchChannelIndex(item, channel, source);
        if (mapped < 0)
            return nullptr;
        item = source;
        channel = mapped;
    }
    return nullptr;
}

extern "C" {

// --- Readers ---------------------------------------------------------------------------------

double CineActionValue(CineAction* action, CineItem* item, int32_t channel, double time)
{
    ActValue* v = ActLookup(action, item, channel, false);
    if (v) {
        const uint32_t flags = ActFlags(v);
        if ((flags & ACTV_ANIMATED) && v->value.env)
            return EnvEvaluate(v->value.env, time);
        if (flags & ACTV_FLOAT)
            return v->value.number;
        if (flags & ACTV_INT)
            return v->value.integer;
    }
    return DefaultDouble(item, channel);
}

int32_t CineActionValueInt(CineAction* action, CineItem* item, int32_t channel, double time)
{
    ActValue* v = ActLookup(action, item, channel, false);
    if (v) {
        const uint32_t flags = ActFlags(v);
        if ((flags & ACTV_ANIMATED) && v->value.env)
            return EnvEvaluateInt(v->value.env, time);
        if (flags & ACTV_INT)
            return v->value.integer;
        if (flags & ACTV_FLOAT)
            return static_cast<int32_t>(v->value.number);
    }
    return DefaultInt(item, channel);
}

void* CineActionValueCust(CineAction* action, CineItem* item, int32_t channel)
{
    ChannelDef* def = ActChannelDef(item, channel);
    auto* type = static_cast<ExoType*>(def ? CineChannelStorageType(item, channel) : nullptr);
    if (!type)
        return nullptr;
    ActValue* v = ActLookup(action, item, channel, false);
    void* object = v && (ActFlags(v) & ACTV_OBJECT) ? v->value.pointer : def->defaultValue;
    if (!object)
        return nullptr;
    return reinterpret_cast<void*>(type->query(type, object, EXOOP_RAW, nullptr));
}

void* CineActionGradient(CineAction* action, CineItem* item, int32_t channel)
{
    ActValue* v = ActLookup(action, item, channel, false);
    return v && (ActFlags(v) & ACTV_GRADIENT) ? v->value.pointer : nullptr;
}

Env* CineActionEnv(CineAction* action, CineItem* item, int32_t channel)
{
    ActValue* v = ActFind(action, item, channel, false);
    return v && (ActFlags(v) & ACTV_ANIMATED) ? v->value.env : nullptr;
}

Env* CineActionValueEnv(CineAction* action, CineItem* item, int32_t channel)
{
    if (Env* own = CineActionEnv(action, item, channel))
        return own;
    if (!action)
        return nullptr;
    return CineActionEnv(CineActionForChannel(action, item, channel, -1, 0), item, channel);
}

int CineActionIsAnimated(CineAction* action, CineItem* item, int32_t channel)
{
    ActValue* v = ActLookup(action, item, channel, true);
    if (!v)
        return 0;
    const uint32_t flags = ActFlags(v);
    if (flags & ACTV_DEAD)
        return 0;
    if ((flags & ACTV_ANIMATED) && v->value.env)
        return EnvIsAnimated(v->value.env) ? 1 : 0;
    if ((flags & ACTV_GRADIENT) && v->value.pointer)
        return GradIsAnimated(static_cast<Grad*>(v->value.pointer));
    return 0;
}

// --- Questions -------------------------------------------------------------------------------

int CineActionState(CineAction* action, CineItem* item, int32_t channel)
{
    return ActStateOf(ActFind(action, item, channel, true));
}

int CineActionValueState(CineAction* action, CineItem* item, int32_t channel)
{
    for (CineAction* a = action; a; a = CineActionParentByIndex(a, 0))
        if (ActValue* v = ActFind(a, item, channel, true))
            return ActStateOf(v);
    return ACTSTATE_NONE;
}

int CineActionValueStateFinal(CineAction* action, CineItem* item, int32_t channel)
{
    return ActStateOf(ActLookup(action, item, channel, true));
}

int CineActionTestChannel(CineAction* action, CineItem* item, int32_t channel)
{
    return ActFind(action, item, channel, true) ? 1 : 0;
}

int CineActionTestItem(CineAction* action, CineItem* item)
{
    const int32_t count = CineChannelCount(item);
    for (int32_t c = 0; c < count; ++c)
        if (ActFind(action, item, c, true))
            return 1;
    return 0;
}

int CineActionValueCount(CineAction* action)
{
    return action ? static_cast<int>(action->values->size()) : 0;
}

int CineActionScan(CineAction* action, CineActionScanFn function, void* data)
{
    if (!action || !function)
        return 0;
    // A copy: the function may change the action.
    std::vector<ActValue*> records;
    for (auto& entry : *action->values)
        records.push_back(entry.second);
    for (ActValue* v : records)
        if (int result = function(data, action, ActItem(action, v), ActChannel(v)))
            return result;
    return 0;
}

int CineActionExtents(CineAction* action, double* first, double* last)
{
    if (!action)
        return 0;
    double lo = ENV_TIME_LAST, hi = ENV_TIME_FIRST;
    for (auto& entry : *action->values) {
        ActValue* v = entry.second;
        const uint32_t flags = ActFlags(v);
        if ((flags & ACTV_DEAD) || !(flags & ACTV_ANIMATED) || !v->value.env)
            continue;
        double a = 0.0, b = 0.0;
        EnvBoundsTime(v->value.env, &a, &b);
        if (a == ENV_TIME_FIRST && b == ENV_TIME_LAST)
            continue;
        lo = a < lo ? a : lo;
        hi = b > hi ? b : hi;
    }
    if (lo == ENV_TIME_LAST && hi == ENV_TIME_FIRST)
        return 0;
    if (first)
        *first = lo;
    if (last)
        *last = hi;
    return 1;
}

// --- Holders ------------------------------------------------------------------------------------

CineAction* CineActionForChannel(CineAction* action, CineItem* item, int32_t channel, int32_t type, int mode)
{
    if (!action) {
        DBfail(EVAL_SOURCE, 5037, "CineActionForChannel: ", "NULL action");
        return nullptr;
    }
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        auto* parent = OrdAt<CineAction>(&action->parents, i);
        if (Holds(parent, item, channel, type, mode))
            return parent;
    }
    return SearchParents(action, item, channel, type, mode);
}

CineAction* CineActionForItem(CineAction* action, CineItem* item, int32_t type, int mode)
{
    if (!action || !item)
        return nullptr;
    const int32_t count = CineChannelCount(item);
    for (int32_t c = 0; c < count; ++c)
        if (Holds(action, item, c, type, mode))
            return action;
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        auto* parent = OrdAt<CineAction>(&action->parents, i);
        for (int32_t c = 0; c < count; ++c)
            if (Holds(parent, item, c, type, mode))
                return parent;
    }
    for (int32_t c = 0; c < count; ++c)
        if (CineAction* found = CineActionForChannel(action, item, c, type, mode))
            return found;
    return nullptr;
}

} // extern "C"

// --- Envelope events ---------------------------------------------------------------------------

namespace {

void HearInternal(void* user, void*, uint32_t code, void* data)
{
    auto* action = static_cast<CineAction*>(user);
    static const int32_t kEnvCodes[] = {0,
                                        ACTEV_ENV_DESTROY,
                                        ACTEV_ENV_KEY_ADD,
                                        ACTEV_ENV_KEY_CHANGE,
                                        ACTEV_ENV_KEY_TIME,
                                        ACTEV_ENV_KEY_REMOVE,
                                        ACTEV_ENV_BULK};
    if (!data)
        return;
    if (code >= GRADEV_DESTROY) { // a gradient's report
        auto* event = static_cast<GradEvent*>(data);
        auto* record = static_cast<ActValue*>(GradGetData(event->grad));
        if (!record)
            return;
        int32_t mapped = ACTEV_ENV_BULK;
        switch (code) {
        case GRADEV_DESTROY:
            mapped = ACTEV_GRAD_DESTROY;
            break;
        case GRADEV_KEY_ADD:
            mapped = ACTEV_GRAD_KEY_ADD;
            break;
        case GRADEV_KEY_CHANGE:
            mapped = ACTEV_GRAD_KEY_CHANGE;
            break;
        case GRADEV_KEY_REMOVE:
            mapped = ACTEV_GRAD_KEY_REMOVE;
            break;
        case GRADEV_KEY_TIME:
            mapped = ACTEV_GRAD_KEY_TIME;
            break;
        case GRADEV_TYPES:
            mapped = ACTEV_GRAD_TYPES;
            break;
        case GRADEV_BULK:
            mapped = ACTEV_GRAD_BULK;
            break;
        default:
            break;
        }
        ActSendEvent(action, ActItem(action, record), ActChannel(record), mapped, event->start, event->end);
        return;
    }
    if (code < ENVEV_DESTROY || code > ENVEV_BULK)
        return;
    auto* event = static_cast<EnvEvent*>(data);
    auto* record = static_cast<ActValue*>(EnvData(event->env));
    if (!record)
        return;
    ActSendEvent(action, ActItem(action, record), ActChannel(record), kEnvCodes[code], event->start,
                 event->end);
}

} // namespace

void ActInternalListen(CineAction* action)
{
    PortAttach(action->internal, action, HearInternal);
}
