// eval_write.cpp -- writing channel values into actions: records made for
// writing, their undoable addition and removal (singly and in bulk), deep
// copies, constants, switching between constant and animated, keying values
// at a time, and value objects for writing. Every change is an undo step
// that sends its action events each time it is applied.
//
// Sections: record steps; records for writing; constants; states; keyed
// values; value objects.
#include <string.h>

#include <utility>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include "eval_internal.h"

namespace {

template <class T>
T* NewStep()
{
    auto* step = static_cast<T*>(StdAlloc(sizeof(T)));
    memset(static_cast<void*>(step), 0, sizeof(T));
    return step;
}

template <class T>
void FreeStep(T* step)
{
    FreeHeap(step, sizeof(T));
}

// Hands a step to the undo system, applied with the code; the step is
// released by its free function, also when that fails.
template <class T>
void ApplyStep(int32_t code, UndoActionFn action, T* step, UndoFreeFn free)
{
    UndoApplyPending(code, action, step, free);
}

// Allocates a step, fills it and applies it; the step is freed if filling fails.
template <class T, class Fill>
void RunStep(int32_t code, UndoActionFn action, UndoFreeFn free, Fill&& fill)
{
    T* pending = nullptr;
    CkptInnerVoid([&] {
        pending = NewStep<T>();
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* step = *static_cast<T**>(holder))
                    FreeStep(step);
            },
            &pending);
        fill(pending);
        T* step = pending;
        pending = nullptr;
        ApplyStep(code, action, step, free);
    });
}

// --- Record steps -----------------------------------------------------------------------

// Records going into the action's hash (code 1) or out of it (code 0); the
// records out of the hash are freed with the step. `clear` sends one event
// 259 for a removal instead of 261 for each record.
struct RecordsStep
{
    CineAction* action;
    OrdArray records;
    int32_t clear;
};

void RecordsAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<RecordsStep*>(data);
    CineAction* action = step->action;
    for (uint32_t i = 0; i < step->records.count; ++i) {
        auto* v = OrdAt<ActValue>(&step->records, i);
        if (code) {
            ActHashAdd(action, v);
            ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_ADD);
        } else {
            ActHashRemove(action, v);
            if (!step->clear)
                ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_REMOVE);
        }
    }
    if (!code && step->clear)
        ActSendEvent(action, nullptr, 0, ACTEV_CLEAR);
    UndoNewCode(code ? 0 : 1);
}

void RecordsFree(void* data, int32_t code)
{
    auto* step = static_cast<RecordsStep*>(data);
    if (code == 1) // out of the hash
        for (uint32_t i = 0; i < step->records.count; ++i)
            ActValueFree(OrdAt<ActValue>(&step->records, i));
    OrdFree(&step->records);
    FreeStep(step);
}

// Applies a records step; the records belong to the step from the call on
// (code 1: records not yet in the hash, freed if the step cannot be made).
void ApplyRecords(CineAction* action, OrdArray* records, int32_t code, bool clear)
{
    struct Holder
    {
        RecordsStep* step;
        OrdArray* records; // new records, freed unless handed over
    } holder{nullptr, code ? records : nullptr};
    CkptInnerVoid([&] {
        CkptArm1(
            0,
            [](void* h) {
                auto* held = static_cast<Holder*>(h);
                if (held->step) {
                    OrdFree(&held->step->records);
                    FreeStep(held->step);
                }
                if (held->records)
                    for (uint32_t i = 0; i < held->records->count; ++i)
                        ActValueFree(OrdAt<ActValue>(held->records, i));
            },
            &holder);
        holder.step = NewStep<RecordsStep>();
        holder.step->action = action;
        holder.step->clear = clear ? 1 : 0;
        for (uint32_t i = 0; i < records->count; ++i)
            OrdAppend(&holder.step->records, records->items[i]);
        RecordsStep* step = holder.step;
        holder.step = nullptr;
        holder.records = nullptr; // the step owns them from here, also on failure
        ApplyStep(code, RecordsAction, step, RecordsFree);
    });
}

ActValue* NewRecord(CineItem* ego, int32_t channel, uint32_t flags)
{
    auto* v = static_cast<ActValue*>(StdAlloc(sizeof(ActValue)));
    memset(static_cast<void*>(v), 0, sizeof(ActValue));
    v->item = ego;
    v->word = (static_cast<uint32_t>(channel) & 0xffffff) | (flags << 24);
    return v;
}

// A copy of the envelope's keys and settings, made without undo steps or
// events (the envelope is new and not yet installed).
void CopyEnvQuiet(Env* to, Env* from)
{
    Port* port = to->port;
    to->port = nullptr;
    UndoSuspendBegin();
    EnvCopy(to, from);
    UndoSuspendEnd();
    to->port = port;
}

} // namespace

void ActBulkAdd(CineAction* action, OrdArray* records)
{
    if (records->count == 0)
        return;
    ApplyRecords(action, records, 1, action->values->empty());
}

void ActBulkRemove(CineAction* action, OrdArray* records, bool clear)
{
    if (records->count == 0)
        return;
    ApplyRecords(action, records, 0, clear);
}

void ActRemoveRecord(CineAction* action, ActValue* value)
{
    TempOrd one;
    CkptInnerVoid([&] {
        OrdAppend(&one.a, value);
        ApplyRecords(action, &one.a, 0, false);
    });
}

Grad* ActNewGradient(ActValue* record, Grad* from, CineAction* action)
{
    return CkptInner<Grad*>(nullptr, [&] {
        Grad* grad = GradCreate(record);
        if (!grad)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(
            0, [](void* g) { GradDestroyNoUndo(static_cast<Grad*>(g)); }, grad);
        if (from) {
            UndoSuspendBegin(); // the new gradient's keys belong to the record's step
            const int copied = CkptGuard(0, [&] { return GradCopy(grad, from); });
            UndoSuspendEnd();
            if (!copied)
                CkptRecover(CkptLatchCode());
        }
        GradSetPort(grad, action->internal);
        return grad;
    });
}

ActValue* ActCopyRecord(CineAction* destination, const ActValue* source, CineItem* ego, int32_t channel)
{
    ActValue* pending = nullptr;
    return CkptInner<ActValue*>(nullptr, [&] {
        const uint32_t flags = ActFlags(source) & ~ACTV_DEAD;
        pending = NewRecord(ego, channel, flags);
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* v = *static_cast<ActValue**>(holder))
                    ActValueFree(v);
            },
            &pending);
        ActValue* v = pending;
        v->valueType = source->valueType;
        if ((flags & ACTV_ANIMATED) && source->value.env) {
            Env* env = flags & ACTV_INT ? EnvCreateInt(v) : EnvCreate(v);
            if (!env)
                CkptRecover(ZTe_OUTOFMEMORY);
            v->value.env = env;
            CopyEnvQuiet(env, source->value.env);
            EnvSetPort(env, destination->internal);
        } else if ((flags & ACTV_OBJECT) && source->value.pointer && source->valueType) {
            auto* type = static_cast<ExoType*>(source->valueType);
            v->value.pointer = ExoAlloc(type);
            type->modify(type, v->value.pointer, EXOOP_COPY, source->value.pointer);
        } else if ((flags & ACTV_GRADIENT) && source->value.pointer) {
            v->value.pointer = ActNewGradient(v, static_cast<Grad*>(source->value.pointer), destination);
        } else if (flags & ACTV_GRADIENT) {
            v->value.pointer = nullptr;
        } else {
            v->value = source->value;
        }
        pending = nullptr;
        return v;
    });
}

// --- Records for writing ---------------------------------------------------------------

ActValue* ActWriteRecord(CineAction* action, CineItem* item, int32_t channel, double time)
{
    if (!action || !item)
        return nullptr;
    if (ActValue* v = ActFind(action, item, channel, true)) {
        ActSetFlags(v, ActFlags(v) & ~ACTV_DEAD);
        return v;
    }
    Cinema* scene = CineActionContext(action);
    CineItem* ego = CineItemEgoPointer(item);
    if (!CineItemLookupEgo(scene, ego)) {
        DBfail(EVAL_SOURCE, 4031, "item not in action's cinema", "BFD?");
        return nullptr;
    }
    ChannelDef* def = ActChannelDef(item, channel);
    if (!def)
        return nullptr;
    ActValue* pending = nullptr;
    return CkptInner<ActValue*>(nullptr, [&] {
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* v = *static_cast<ActValue**>(holder))
                    ActValueFree(v);
            },
            &pending);
        const int32_t kind = CineChannelType(item, channel);
        switch (kind) {
        case 1:
            pending = NewRecord(ego, channel, ACTV_INT);
            pending->value.integer = CineActionValueInt(action, item, channel, time);
            break;
        case 2:
            pending = NewRecord(ego, channel, ACTV_FLOAT);
            pending->value.number = CineActionValue(action, item, channel, time);
            break;
        case 3: {
            // A copy of the gradient a parent action holds, if any.
            pending = NewRecord(ego, channel, ACTV_GRADIENT);
            ActValue* inherited = ActChain(action, item, channel, false);
            Grad* from = inherited && (ActFlags(inherited) & ACTV_GRADIENT)
                ? static_cast<Grad*>(inherited->value.pointer)
                : nullptr;
            pending->value.pointer = ActNewGradient(pending, from, action);
            break;
        }
        case 4: {
            pending = NewRecord(ego, channel, ACTV_OBJECT);
            auto* type = static_cast<ExoType*>(CineChannelStorageType(item, channel));
            pending->valueType = type;
            if (type) {
                pending->value.pointer = ExoAlloc(type);
                type->modify(type, pending->value.pointer, 18, nullptr);
                if (CinemaInFlux(scene) == 2)
                    type->modify(type, pending->value.pointer, 18, scene);
                ActValue* inherited = ActChain(action, item, channel, false);
                if (inherited && (ActFlags(inherited) & ACTV_OBJECT) && inherited->value.pointer)
                    type->modify(type, pending->value.pointer, EXOOP_COPY, inherited->value.pointer);
            }
            break;
        }
        default:
            pending = NewRecord(ego, channel, 0);
            break;
        }
        ActValue* v = pending;
        TempOrd one;
        OrdAppend(&one.a, v);
        pending = nullptr; // the step owns it from here
        ApplyRecords(action, &one.a, 1, false);
        return v;
    });
}

namespace {

// --- Constants ----------------------------------------------------------------------------

struct ConstStep
{
    CineAction* action;
    CineItem* item;
    ActValue* record;
    int32_t channel;
    double number;
    int32_t integer;
};

void ConstAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<ConstStep*>(data);
    ActValue* v = step->record;
    ActSendEvent(step->action, step->item, step->channel, ACTEV_CONSTANT_PRE);
    if (ActFlags(v) & ACTV_INT)
        std::swap(v->value.integer, step->integer);
    else
        std::swap(v->value.number, step->number);
    ActSendEvent(step->action, step->item, step->channel, ACTEV_CONSTANT);
    UndoNewCode(code ? 0 : 1);
}

void ConstFree(void* data, int32_t)
{
    FreeStep(static_cast<ConstStep*>(data));
}

int SetConstant(CineAction* action, CineItem* item, int32_t channel, double number, int32_t integer,
                bool isInt)
{
    return CkptInner(0, [&] {
        ActValue* v = ActWriteRecord(action, item, channel, 0.0);
        if (!v || !(ActFlags(v) & (ACTV_INT | ACTV_FLOAT)))
            return 0;
        if (ActStateOf(v) != ACTSTATE_CONSTANT)
            CineActionSetState(action, item, channel, ACTSTATE_CONSTANT, 0.0);
        RunStep<ConstStep>(1, ConstAction, ConstFree, [&](ConstStep* step) {
            step->action = action;
            step->item = item;
            step->record = v;
            step->channel = channel;
            step->number = isInt ? integer : number;
            step->integer = isInt ? integer : static_cast<int32_t>(number);
        });
        return 1;
    });
}

// --- States --------------------------------------------------------------------------------

// Collapse (code 1) of an envelope to its value at the time, or its return (0).
struct CollapseStep
{
    CineAction* action;
    ActValue* record;
    Env* env;
    double time;
};

void CollapseAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<CollapseStep*>(data);
    ActValue* v = step->record;
    CineAction* action = step->action;
    if (code) {
        Env* env = step->env;
        if (ActFlags(v) & ACTV_INT)
            v->value.integer = EnvEvaluateInt(env, step->time);
        else
            v->value.number = EnvEvaluate(env, step->time);
        EnvSetPort(env, nullptr);
        ActSetFlags(v, ActFlags(v) & ~ACTV_ANIMATED);
        ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_ENV_DESTROY);
    } else {
        EnvSetPort(step->env, action->internal);
        v->value.env = step->env;
        ActSetFlags(v, ActFlags(v) | ACTV_ANIMATED);
        ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_ENV_CREATE);
    }
    UndoNewCode(code ? 0 : 1);
}

void CollapseFree(void* data, int32_t code)
{
    auto* step = static_cast<CollapseStep*>(data);
    if (code == 0) // collapsed: the envelope is the step's alone
        EnvDestroyNoUndo(step->env);
    FreeStep(step);
}

// Installation (code 1) of a new envelope on a constant record, or its removal (0).
struct AnimateStep
{
    CineAction* action;
    ActValue* record;
    Env* env;
    double number;
    int32_t integer;
};

void AnimateAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<AnimateStep*>(data);
    ActValue* v = step->record;
    CineAction* action = step->action;
    if (code) {
        if (ActFlags(v) & ACTV_INT)
            step->integer = v->value.integer;
        else
            step->number = v->value.number;
        EnvSetPort(step->env, action->internal);
        v->value.env = step->env;
        ActSetFlags(v, ActFlags(v) | ACTV_ANIMATED);
        ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_ENV_CREATE);
    } else {
        if (ActFlags(v) & ACTV_INT)
            v->value.integer = step->integer;
        else
            v->value.number = step->number;
        EnvSetPort(step->env, nullptr);
        ActSetFlags(v, ActFlags(v) & ~ACTV_ANIMATED);
        ActSendEvent(action, ActItem(action, v), ActChannel(v), ACTEV_ENV_DESTROY);
    }
    UndoNewCode(code ? 0 : 1);
}

void AnimateFree(void* data, int32_t code)
{
    auto* step = static_cast<AnimateStep*>(data);
    if (code == 1 && step->env) // undone: the envelope is the step's alone
        EnvDestroyNoUndo(step->env);
    FreeStep(step);
}

void Animate(CineAction* action, CineItem* item, int32_t channel, ActValue* v, bool hadLive, double time)
{
    const bool isInt = (ActFlags(v) & ACTV_INT) != 0;
    const double number = v->value.number;
    const int32_t integer = v->value.integer;
    Env* env = nullptr;
    RunStep<AnimateStep>(1, AnimateAction, AnimateFree, [&](AnimateStep* step) {
        env = isInt ? EnvCreateInt(v) : EnvCreate(v);
        if (!env)
            CkptRecover(ZTe_OUTOFMEMORY);
        step->env = env;
        step->action = action;
        step->record = v;
    });
    if (!env || !(ActFlags(v) & ACTV_ANIMATED))
        return;
    if (action->parents.count && !hadLive) {
        CineAction* holder = CineActionForChannel(action, item, channel, -1, 0);
        if (Env* from = CineActionEnv(holder, item, channel)) {
            EnvCopy(env, from);
            return;
        }
    }
    if (isInt)
        EnvAddKeyInt(env, time, integer);
    else
        EnvAddKey(env, time, number);
}

// --- Keyed values ---------------------------------------------------------------------------

int SetValue(CineAction* action, CineItem* item, int32_t channel, double number, int32_t integer, double time,
             int32_t mode, bool isInt)
{
    if (!action || !ActChannelDef(item, channel))
        return 0;
    return CkptInner(0, [&] {
        const int32_t low = mode & 0xf;
        int32_t count = 1;
        const int32_t first = Item_ChanRange(item, channel, low == 1 ? 0 : low == 2 ? 2 : 1, &count);
        if (mode & ACTMODE_CONSTANT) {
            for (int32_t c = first; c < first + count; ++c)
                CineActionSetState(action, item, c, ACTSTATE_CONSTANT, time);
            return SetConstant(action, item, channel, number, integer, isInt);
        }
        for (int32_t c = first; c < first + count; ++c) {
            CineActionSetState(action, item, c, ACTSTATE_ANIMATED, time);
            Env* env = CineActionEnv(action, item, c);
            if (!env)
                continue;
            if (c == channel) {
                if (env->type == ENV_INTEGER)
                    EnvAddKeyInt(env, time, isInt ? integer : static_cast<int32_t>(number));
                else
                    EnvAddKey(env, time, isInt ? integer : number);
            } else if (isInt && env->type == ENV_INTEGER) {
                EnvAddKeyInt(env, time, EnvEvaluateInt(env, time));
            } else if (!isInt && env->type == ENV_FLOAT) {
                EnvAddKey(env, time, EnvEvaluate(env, time));
            }
        }
        return 1;
    });
}

// --- Value objects ----------------------------------------------------------------------------

// An event sent now and again at every undo and redo.
struct NoticeStep
{
    CineAction* action;
    CineItem* item;
    int32_t channel;
    int32_t code;
};

void NoticeAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<NoticeStep*>(data);
    ActSendEvent(step->action, step->item, step->channel, step->code);
    UndoNewCode(code ? 0 : 1);
}

void NoticeFree(void* data, int32_t)
{
    FreeStep(static_cast<NoticeStep*>(data));
}

struct ObjectStep
{
    CineAction* action;
    CineItem* item;
    ActValue* record;
    int32_t channel;
    void* other;
};

void ObjectAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<ObjectStep*>(data);
    ActSendEvent(step->action, step->item, step->channel, ACTEV_OBJECT_PRE);
    std::swap(step->record->value.pointer, step->other);
    ActSendEvent(step->action, step->item, step->channel, ACTEV_OBJECT);
    UndoNewCode(code ? 0 : 1);
}

void ObjectFree(void* data, int32_t)
{
    auto* step = static_cast<ObjectStep*>(data);
    if (step->other && step->record->valueType)
        ExoFree(static_cast<ExoType*>(step->record->valueType), step->other);
    FreeStep(step);
}

} // namespace

extern "C" {

int CineActionSetConstant(CineAction* action, CineItem* item, int32_t channel, double value)
{
    return SetConstant(action, item, channel, value, 0, false);
}

int CineActionSetConstantInt(CineAction* action, CineItem* item, int32_t channel, int32_t value)
{
    return SetConstant(action, item, channel, 0.0, value, true);
}

int CineActionSetState(CineAction* action, CineItem* item, int32_t channel, int32_t state, double time)
{
    if (!action || !item)
        return 0;
    return CkptInner(0, [&] {
        if (state == ACTSTATE_NONE) {
            if (ActValue* v = ActFind(action, item, channel, true))
                ActRemoveRecord(action, v);
            return 1;
        }
        const bool hadLive = ActFind(action, item, channel, false) != nullptr;
        ActValue* v = ActWriteRecord(action, item, channel, time);
        if (!v)
            return 0;
        const uint32_t flags = ActFlags(v);
        if (state == ACTSTATE_DEAD) {
            ActSetFlags(v, flags | ACTV_DEAD);
            return 1;
        }
        if (!(flags & (ACTV_INT | ACTV_FLOAT)))
            return 1;
        if (state == ACTSTATE_CONSTANT && (flags & ACTV_ANIMATED)) {
            Env* env = v->value.env;
            RunStep<CollapseStep>(1, CollapseAction, CollapseFree, [&](CollapseStep* step) {
                step->action = action;
                step->record = v;
                step->env = env;
                step->time = time;
            });
        } else if (state == ACTSTATE_ANIMATED && !(flags & ACTV_ANIMATED)) {
            Animate(action, item, channel, v, hadLive, time);
        }
        return 1;
    });
}

int CineActionSetValue(CineAction* action, CineItem* item, int32_t channel, double value, double time,
                       int32_t mode)
{
    return SetValue(action, item, channel, value, 0, time, mode, false);
}

int CineActionSetValueInt(CineAction* action, CineItem* item, int32_t channel, int32_t value, double time,
                          int32_t mode)
{
    return SetValue(action, item, channel, 0.0, value, time, mode, true);
}

void* CineActionWriteCustom(CineAction* action, CineItem* item, int32_t channel)
{
    if (!action || !item)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        Cinema* scene = CineActionContext(action);
        CineItem* local = CineItemContext(item) == scene ? item : CineItemLocalize(scene, item);
        RunStep<NoticeStep>(1, NoticeAction, NoticeFree, [&](NoticeStep* step) {
            step->action = action;
            step->item = local ? local : item;
            step->channel = channel;
            step->code = ACTEV_ENABLE;
        });
        ActValue* v = ActWriteRecord(action, item, channel, 0.0);
        return v && (ActFlags(v) & ACTV_OBJECT) ? v->value.pointer : nullptr;
    });
}

void* CineActionWriteCustom2(CineAction* action, CineItem* item, int32_t channel)
{
    void* object = CineActionWriteCustom(action, item, channel);
    ActValue* v = object ? ActFind(action, item, channel, false) : nullptr;
    if (!v || !v->valueType)
        return nullptr;
    auto* type = static_cast<ExoType*>(v->valueType);
    return reinterpret_cast<void*>(type->query(type, object, EXOOP_RAW, nullptr));
}

int CineActionSetCustom(CineAction* action, CineItem* item, int32_t channel, void* value)
{
    if (!action || !item || !ActChannelDef(item, channel) || CineChannelType(item, channel) != 4)
        return 0;
    return CkptInner(0, [&] {
        ActValue* v = ActWriteRecord(action, item, channel, 0.0);
        if (!v)
            return 0;
        RunStep<ObjectStep>(1, ObjectAction, ObjectFree, [&](ObjectStep* step) {
            step->action = action;
            step->item = item;
            step->record = v;
            step->channel = channel;
            step->other = value;
        });
        return 1;
    });
}

int CineActionSetString(CineAction* action, CineItem* item, int32_t channel, const char* text)
{
    ExoType* type = ExoTypeLookup(EXOCODE_STRING, nullptr);
    if (!type || !action || !item)
        return 0;
    return CkptInner(0, [&] {
        void* value = ExoAlloc(type);
        if (!ActChannelDef(item, channel) || CineChannelType(item, channel) != 4) {
            ExoFree(type, value);
            return 0;
        }
        type->modify(type, value, EXOOP_RAW, const_cast<char*>(text));
        return CineActionSetCustom(action, item, channel, value);
    });
}

void* CineActionWriteGradient(CineAction* action, CineItem* item, int32_t channel)
{
    ActValue* v = ActWriteRecord(action, item, channel, 0.0);
    if (!v) {
        DBfail(EVAL_SOURCE, 6367, "ActValue_Find failed", "CineActionWriteGradient()");
        return nullptr;
    }
    if (!(ActFlags(v) & ACTV_GRADIENT) || !v->value.pointer)
        DBfail(EVAL_SOURCE, 6370, "ActValue_Find found value w/ NULL gradient", "CineActionWriteGradient()");
    ActSendEvent(action, item, channel, ACTEV_ENABLE);
    return (ActFlags(v) & ACTV_GRADIENT) ? v->value.pointer : nullptr;
}

} // extern "C"
