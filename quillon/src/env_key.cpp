// env_key.cpp -- envelope and key records: creation, copying and
// destruction, the defaults, the span search over the key index, lookup,
// adding and deleting keys, and the key accessors.
//
// Every change goes through an undo record applied with UndoApplyPending;
// flag-style records are applied with code 1 (do) or 0 (undo) and name the
// next code with UndoNewCode.
//
// Sections: helpers; undo records; envelopes; defaults; lookup; keys; accessors.
#include <math.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/timesys.h>
#include <sollum/undo.h>

#include "env_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------------

int32_t s_defaultSlopeType = ENV_SLOPE_AUTO;
int32_t s_defaultInterpolation = ENV_CURVE;
int32_t s_defaultBehavior = ENV_CONSTANT;

bool Recording()
{
    return (UndoSysState() & (UNDO_COMPLETE | UNDO_SUSPENDED)) == UNDO_COMPLETE;
}

void Notify(Env* env, uint32_t code, EnvKey* key)
{
    if (!env->port)
        return;
    EnvEvent event = {env, key, ENV_TIME_FIRST, ENV_TIME_LAST};
    PortNotify(env->port, nullptr, code, &event);
}

EnvKey* KeyAt(const Env* env, uint32_t i)
{
    return static_cast<EnvKey*>(env->index.items[i]);
}

// The index of the span search's prev key at the time, or -1 (none).
int32_t PrevIndex(const Env* env, double t)
{
    const auto n = static_cast<int32_t>(env->index.count);
    if (n == 0 || KeyAt(env, 0)->time > t + ENV_TIME_TOLERANCE)
        return -1;
    if (t >= KeyAt(env, static_cast<uint32_t>(n - 1))->time - ENV_TIME_TOLERANCE)
        return n - 1;
    // The first key not before the time: prev when it lies at the time,
    // otherwise the key before it.
    void** first = env->index.items;
    void** at = std::partition_point(
        first, first + n, [&](void* k) { return static_cast<EnvKey*>(k)->time <= t - ENV_TIME_TOLERANCE; });
    const auto i = static_cast<int32_t>(at - first);
    if (i < n && KeyAt(env, static_cast<uint32_t>(i))->time <= t + ENV_TIME_TOLERANCE)
        return i;
    return i - 1;
}

int32_t IndexOf(const Env* env, const EnvKey* key)
{
    for (int32_t i = PrevIndex(env, key->time); i >= 0; --i)
        if (KeyAt(env, static_cast<uint32_t>(i)) == key)
            return i;
    for (uint32_t i = 0; i < env->index.count; ++i)
        if (KeyAt(env, i) == key)
            return static_cast<int32_t>(i);
    return -1;
}

// Inserts the key in time order: after the prev key at its time.
void InsertKey(Env* env, EnvKey* key)
{
    const int32_t prev = PrevIndex(env, key->time);
    OrdInsertX(&env->index, key, static_cast<uint32_t>(prev + 1));
    Insert(&env->keys, &key->link, prev >= 0 ? &KeyAt(env, static_cast<uint32_t>(prev))->link : nullptr);
}

void RemoveKey(Env* env, EnvKey* key)
{
    const int32_t i = IndexOf(env, key);
    ZT_ASSERT(i >= 0, "envelope key not in its index");
    OrdRemove(&env->index, nullptr, static_cast<uint32_t>(i));
    Remove(&key->link);
}

void AppendKey(Env* env, EnvKey* key)
{
    OrdAppend(&env->index, key);
    AddTail(&env->keys, &key->link);
}

EnvKey* NewKey(double time)
{
    auto* key = static_cast<EnvKey*>(StdAlloc(sizeof(EnvKey)));
    memset(key, 0, sizeof(EnvKey));
    key->time = time;
    return key;
}

// Takes every key out of the envelope into keys (in order).
void TakeAllKeys(Env* env, OrdArray* keys)
{
    OrdCopy(keys, &env->index);
    NewList(&env->keys);
    env->index.count = 0;
}

// Appends the keys to the envelope and empties keys.
void PutBackKeys(Env* env, OrdArray* keys)
{
    for (uint32_t i = 0; i < keys->count; ++i)
        AppendKey(env, static_cast<EnvKey*>(keys->items[i]));
    keys->count = 0;
}

void FreeKeys(OrdArray* keys)
{
    for (uint32_t i = 0; i < keys->count; ++i)
        EnvKeyFree(static_cast<EnvKey*>(keys->items[i]));
    OrdFree(keys);
}

// Applies a record through the undo system; the record is freed by it.
void Apply(int32_t code, UndoActionFn action, void* record, UndoFreeFn free)
{
    UndoApplyPending(code, action, record, free);
}

template <class T>
T* NewRecord()
{
    auto* r = static_cast<T*>(StdAlloc(sizeof(T)));
    memset(static_cast<void*>(r), 0, sizeof(T));
    return r;
}

template <class T>
void FreeRecord(T* r)
{
    FreeHeap(r, sizeof(T));
}

// --- Undo records -------------------------------------------------------------------------------

// One key going in (code 1) or out (code 0).
struct KeyStep
{
    Env* env;
    EnvKey* key;
    int32_t deletion; // a deletion also reports the bulk change after the removal
};

void KeyAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<KeyStep*>(data);
    if (code) {
        InsertKey(step->env, step->key);
        Notify(step->env, ENVEV_KEY_ADD, step->key);
    } else {
        Notify(step->env, ENVEV_KEY_REMOVE, step->key);
        RemoveKey(step->env, step->key);
        if (step->deletion)
            Notify(step->env, ENVEV_BULK, nullptr);
    }
    UndoNewCode(code ? 0 : 1);
}

void KeyFree(void* data, int32_t code)
{
    auto* step = static_cast<KeyStep*>(data);
    if (code == 1) // the key is out of the list
        EnvKeyFree(step->key);
    FreeRecord(step);
}

// All keys going out (code 1) or back (code 0).
struct ClearStep
{
    Env* env;
    OrdArray keys;
};

void ClearAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<ClearStep*>(data);
    Env* env = step->env;
    if (code)
        TakeAllKeys(env, &step->keys);
    else
        PutBackKeys(env, &step->keys);
    UndoNewCode(code ? 0 : 1);
    Notify(env, ENVEV_BULK, nullptr);
}

// Frees a record that holds keys, with them when they are out of the envelope.
template <class Step>
void FreeKeysStep(Step* step, bool keysOut)
{
    if (keysOut)
        FreeKeys(&step->keys);
    OrdFree(&step->keys);
    FreeRecord(step);
}

void ClearFree(void* data, int32_t code)
{
    FreeKeysStep(static_cast<ClearStep*>(data), code == 0);
}

// The envelope going (code 1) or back (code 0), with its keys: made whole
// before anything changes, so that a destroy that fails leaves the envelope
// as it was. The keys' array keeps its room, so undo and redo allocate
// nothing. Freed with the record and its keys when the destruction stands
// (code 0 next).
struct DestroyStep
{
    Env* env;
    OrdArray keys;
    int32_t announced; // ENVEV_DESTROY is sent once, when it first goes
};

void DestroyAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<DestroyStep*>(data);
    Env* env = step->env;
    if (code && !step->announced) {
        step->announced = 1;
        Notify(env, ENVEV_DESTROY, nullptr);
    }
    const bool keys = code ? env->index.count != 0 : step->keys.count != 0;
    if (code)
        TakeAllKeys(env, &step->keys);
    else
        PutBackKeys(env, &step->keys);
    UndoNewCode(code ? 0 : 1);
    if (keys)
        Notify(env, ENVEV_BULK, nullptr);
}

void FreeEnvRecord(Env* env)
{
    OrdFree(&env->index);
    FreeHeap(env, sizeof(Env));
}

void DestroyFree(void* data, int32_t code)
{
    auto* step = static_cast<DestroyStep*>(data);
    Env* env = step->env;
    FreeKeysStep(step, code == 0);
    if (code == 0)
        FreeEnvRecord(env);
}

// Frees the envelope's keys at once (no undo); true when it had any.
bool FreeAllKeys(Env* env)
{
    const bool any = env->index.count != 0;
    while (ListNode* node = RemHead(&env->keys))
        EnvKeyFree(reinterpret_cast<EnvKey*>(node));
    env->index.count = 0;
    return any;
}

// Copied keys and settings going in (code 1) or out (code 0).
struct CopyStep
{
    Env* env;
    OrdArray keys;
    int32_t preBehavior;
    int32_t postBehavior;
    int32_t interpolation;
};

void CopyAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<CopyStep*>(data);
    Env* env = step->env;
    std::swap(env->preBehavior, step->preBehavior);
    std::swap(env->postBehavior, step->postBehavior);
    std::swap(env->interpolation, step->interpolation);
    if (code)
        PutBackKeys(env, &step->keys);
    else
        TakeAllKeys(env, &step->keys);
    UndoNewCode(code ? 0 : 1);
    Notify(env, ENVEV_BULK, nullptr);
}

void CopyFree(void* data, int32_t code)
{
    FreeKeysStep(static_cast<CopyStep*>(data), code == 1);
}

// A key's active value exchanged with the record's.
struct ValueStep
{
    Env* env;
    EnvKey* key;
    double value;
    int32_t valueInt;
};

EnvSide* ActiveSide(EnvKey* key)
{
    return (key->flags & ENVKEY_BROKEN_VALUE) && (key->flags & ENVKEY_OUT_ACTIVE) ? &key->out : &key->in;
}

void ValueAction(void* data, int32_t, void*)
{
    auto* step = static_cast<ValueStep*>(data);
    EnvSide* side = ActiveSide(step->key);
    if (step->env->type == ENV_INTEGER)
        std::swap(side->valueInt, step->valueInt);
    else
        std::swap(side->value, step->value);
    Notify(step->env, ENVEV_KEY_CHANGE, step->key);
}

void ValueFree(void* data, int32_t)
{
    FreeRecord(static_cast<ValueStep*>(data));
}

void SetValue(Env* env, EnvKey* key, double value, int32_t valueInt)
{
    CkptInnerVoid([&] {
        auto* step = NewRecord<ValueStep>();
        step->env = env;
        step->key = key;
        step->value = value;
        step->valueInt = valueInt;
        Apply(1, ValueAction, step, ValueFree);
    });
}

struct DefaultSlopeStep
{
    int32_t type;
};

void DefaultSlopeAction(void* data, int32_t, void*)
{
    std::swap(static_cast<DefaultSlopeStep*>(data)->type, s_defaultSlopeType);
}

void DefaultSlopeFree(void* data, int32_t)
{
    FreeRecord(static_cast<DefaultSlopeStep*>(data));
}

// --- Keys ---------------------------------------------------------------------------------------

// A new key at the time, inserted undoably; the port is quiet while its
// value and tangents are set, so it announces itself with ENVEV_KEY_ADD only.
EnvKey* AddNewKey(Env* env, double time, double value, int32_t valueInt)
{
    return CkptInner<EnvKey*>(nullptr, [&] {
        KeyStep* step = CkptInner<KeyStep*>(nullptr, [&] {
            EnvKey* key = NewKey(time);
            CkptArm1(
                0, [](void* k) { EnvKeyFree(static_cast<EnvKey*>(k)); }, key);
            KeyStep* r = NewRecord<KeyStep>();
            r->env = env;
            r->key = key;
            return r;
        });
        EnvKey* key = step->key;
        Apply(1, KeyAction, step, KeyFree); // the undo system owns the record from here
        if (env->type == ENV_INTEGER)
            key->in.valueInt = valueInt;
        else
            key->in.value = value;
        const uint32_t type = static_cast<uint32_t>(s_defaultSlopeType) & ENV_SLOPE_TYPE_MASK;
        key->in.flags = (key->in.flags & ~ENV_SLOPE_TYPE_MASK) | type;
        key->out.flags = (key->out.flags & ~ENV_SLOPE_TYPE_MASK) | type;
        key->in.weight = EnvKeyGetSpan(key, 0) / 3.0;
        key->out.weight = EnvKeyGetSpan(key, 1) / 3.0;
        return key;
    });
}

} // namespace

// --- Library-wide -------------------------------------------------------------------------------

void EnvSpan(const Env* env, double time, EnvKey** prev, EnvKey** next)
{
    const int32_t i = PrevIndex(env, time);
    const auto n = static_cast<int32_t>(env->index.count);
    *prev = i >= 0 ? KeyAt(env, static_cast<uint32_t>(i)) : nullptr;
    *next = i + 1 < n ? KeyAt(env, static_cast<uint32_t>(i + 1)) : nullptr;
}

bool EnvRecording()
{
    return Recording();
}

bool EnvUndoSuspended()
{
    return (UndoSysState() & UNDO_SUSPENDED) != 0;
}

void EnvNotify(Env* env, uint32_t code, EnvKey* key)
{
    Notify(env, code, key);
}

void EnvInsertKey(Env* env, EnvKey* key)
{
    InsertKey(env, key);
}

void EnvRemoveKey(Env* env, EnvKey* key)
{
    RemoveKey(env, key);
}

int32_t EnvKeyIndexOf(const Env* env, const EnvKey* key)
{
    return IndexOf(env, key);
}

void EnvKeyReorder(Env* env, EnvKey* key)
{
    const int32_t i = IndexOf(env, key);
    if (i < 0)
        return;
    const bool before = i > 0 && KeyAt(env, static_cast<uint32_t>(i - 1))->time > key->time;
    const bool after = static_cast<uint32_t>(i + 1) < env->index.count
        && KeyAt(env, static_cast<uint32_t>(i + 1))->time < key->time;
    if (!before && !after)
        return;
    OrdRemove(&env->index, nullptr, static_cast<uint32_t>(i));
    Remove(&key->link);
    InsertKey(env, key);
}

void EnvCopyRaw(Env* dst, const Env* src)
{
    dst->preBehavior = src->preBehavior;
    dst->postBehavior = src->postBehavior;
    dst->interpolation = src->interpolation;
    OrdSetMax(&dst->index, dst->index.count + src->index.count);
    for (uint32_t i = 0; i < src->index.count; ++i) {
        EnvKey* copy = EnvKeyCopy(KeyAt(src, i));
        if (!copy)
            return;
        AppendKey(dst, copy);
    }
}

double EnvSnapTime(double time)
{
    const double fps = TimeGlobalFPS();
    const double frames = time * fps;
    const double whole = trunc(frames);
    return (frames - whole >= 0.5 ? whole + 1.0 : whole) / fps;
}

Env* EnvOfKey(EnvKey* key)
{
    ListNode* node = &key->link;
    while (node->succ)
        node = node->succ;
    auto* header = reinterpret_cast<ListHeader*>(reinterpret_cast<char*>(node) - offsetof(ListHeader, tail));
    return reinterpret_cast<Env*>(reinterpret_cast<char*>(header) - offsetof(Env, keys));
}

extern "C" {

// --- Envelopes ----------------------------------------------------------------------------------

Env* EnvCreate(void* data)
{
    return CkptInner<Env*>(nullptr, [&] {
        auto* env = static_cast<Env*>(StdAlloc(sizeof(Env)));
        memset(env, 0, sizeof(Env));
        env->data = data;
        env->type = ENV_FLOAT;
        env->interpolation = s_defaultInterpolation;
        env->preBehavior = s_defaultBehavior;
        env->postBehavior = s_defaultBehavior;
        NewList(&env->keys);
        OrdInit(&env->index);
        return env;
    });
}

Env* EnvCreateInt(void* data)
{
    Env* env = EnvCreate(data);
    if (env)
        env->type = ENV_INTEGER;
    return env;
}

// A destroy that fails changes nothing (the envelope stays the caller's);
// outside an undo block it goes at once and cannot fail.
void EnvDestroy(Env* env)
{
    if (!env)
        return;
    const int32_t state = UndoSysState();
    if (state != UNDO_COMPLETE && state != UNDO_PENDING) {
        // Nothing records it: it goes at once, and cannot fail.
        Notify(env, ENVEV_DESTROY, nullptr);
        if (FreeAllKeys(env))
            Notify(env, ENVEV_BULK, nullptr);
        FreeEnvRecord(env);
        return;
    }
    // The record and room for the keys first: when they cannot be made,
    // nothing has changed (the undo system frees the record when its entry
    // cannot be made).
    CkptInnerVoid([&] {
        DestroyStep* step = CkptInner<DestroyStep*>(nullptr, [&] {
            auto* r = NewRecord<DestroyStep>();
            CkptArm1(
                0, [](void* d) { DestroyFree(d, 1); }, r);
            r->env = env;
            OrdCopy(&r->keys, &env->index);
            return r;
        });
        Apply(1, DestroyAction, step, DestroyFree);
    });
}

void EnvDestroyNoUndo(Env* env)
{
    if (!env)
        return;
    FreeAllKeys(env);
    FreeEnvRecord(env);
}

void EnvClearKeys(Env* env)
{
    if (!env || env->index.count == 0)
        return;
    if (!Recording() && !(UndoSysState() & UNDO_SUSPENDED))
        DBprintf("Envelope Warning: Keys_ClearAll() called outside Undo Block\n");
    CkptInnerVoid([&] {
        auto* step = NewRecord<ClearStep>();
        step->env = env;
        Apply(1, ClearAction, step, ClearFree);
    });
}

void EnvCopy(Env* dst, Env* src)
{
    if (!dst || !src || dst == src)
        return;
    if (dst->type != src->type)
        DBfail(ENV_SOURCE, 2283, "copying envelopes of different types!", nullptr);
    CkptInnerVoid([&] {
        EnvClearKeys(dst);
        CopyStep* step = CkptInner<CopyStep*>(nullptr, [&] {
            auto* r = NewRecord<CopyStep>();
            CkptArm1(
                0, [](void* d) { CopyFree(d, 1); }, r);
            r->env = dst;
            r->preBehavior = src->preBehavior;
            r->postBehavior = src->postBehavior;
            r->interpolation = src->interpolation;
            OrdSetMax(&r->keys, src->index.count); // appending below allocates nothing
            for (ListNode* n = src->keys.head; n->succ; n = n->succ)
                OrdAppend(&r->keys, EnvKeyCopy(reinterpret_cast<EnvKey*>(n)));
            return r;
        });
        for (uint32_t i = 0; i < step->keys.count; ++i) {
            auto* copy = static_cast<EnvKey*>(step->keys.items[i]);
            // Values change their form between the two types.
            if (src->type != dst->type)
                for (EnvSide* side : {&copy->in, &copy->out}) {
                    if (dst->type == ENV_INTEGER) {
                        const double v = side->value;
                        side->valueInt = v >= 2147483647.0 ? INT32_MAX
                            : v <= -2147483648.0           ? INT32_MIN
                            : v == v                       ? static_cast<int32_t>(v)
                                                           : 0;
                    } else {
                        side->value = static_cast<double>(side->valueInt);
                    }
                }
        }
        Apply(1, CopyAction, step, CopyFree); // the undo system owns the record from here
    });
}

int32_t EnvType(Env* env)
{
    return env->type;
}

void* EnvData(Env* env)
{
    return env->data;
}

void EnvSetData(Env* env, void* data)
{
    env->data = data;
}

void EnvSetPort(Env* env, Port* port)
{
    env->port = port;
}

ListHeader* EnvGetKeyList(Env* env)
{
    return &env->keys;
}

void EnvClampAll(Env*) {}

void EnvShiftKeys(Env*, double) {}

void EnvScaleKeys(Env*, double, double) {}

// --- Defaults -----------------------------------------------------------------------------------

int32_t EnvKeyDefaultSlopeType(void)
{
    return s_defaultSlopeType;
}

void EnvKeySetDefaultSlopeType(int32_t type)
{
    CkptInnerVoid([&] {
        auto* step = NewRecord<DefaultSlopeStep>();
        step->type = type;
        Apply(1, DefaultSlopeAction, step, DefaultSlopeFree);
    });
}

int32_t EnvGetDefaultInterpolation(void)
{
    return s_defaultInterpolation;
}

void EnvSetDefaultInterpolation(int32_t interpolation)
{
    s_defaultInterpolation = interpolation;
}

int32_t EnvGetDefaultBehavior(void)
{
    return s_defaultBehavior;
}

void EnvSetDefaultBehavior(int32_t behavior)
{
    s_defaultBehavior = behavior;
}

// --- Lookup -------------------------------------------------------------------------------------

EnvKey* EnvFirstKey(Env* env)
{
    return env->index.count ? KeyAt(env, 0) : nullptr;
}

EnvKey* EnvLastKey(Env* env)
{
    return env->index.count ? KeyAt(env, env->index.count - 1) : nullptr;
}

EnvKey* EnvGetKey(Env* env, double time)
{
    EnvKey* prev = nullptr;
    EnvKey* next = nullptr;
    EnvSpan(env, time, &prev, &next);
    return prev && fabs(prev->time - time) <= ENV_TIME_TOLERANCE ? prev : nullptr;
}

EnvKey* EnvNextKey(Env* env, double time)
{
    EnvKey* prev = nullptr;
    EnvKey* next = nullptr;
    EnvSpan(env, time, &prev, &next);
    return next;
}

EnvKey* EnvPrevKey(Env* env, double time)
{
    EnvKey* prev = nullptr;
    EnvKey* next = nullptr;
    EnvSpan(env, time, &prev, &next);
    if (prev && prev->time >= time - ENV_TIME_TOLERANCE)
        prev = EnvKeyPrev(prev);
    return prev;
}

double EnvKeyTime(EnvKey* key)
{
    return key->time;
}

double EnvKeyGetSpan(EnvKey* key, int32_t side)
{
    if (side == 0) {
        EnvKey* prev = EnvKeyPrev(key);
        return prev ? key->time - prev->time : 0.0;
    }
    EnvKey* next = EnvKeyNext(key);
    return next ? next->time - key->time : 0.0;
}

int EnvIsAnimated(Env* env)
{
    return env->index.count >= 2 ? 1 : 0;
}

// --- Adding and deleting keys -------------------------------------------------------------------

EnvKey* EnvAddKey(Env* env, double time, double value)
{
    if (env->type != ENV_FLOAT)
        return nullptr;
    if (EnvKey* key = EnvGetKey(env, time)) {
        SetValue(env, key, value, 0);
        return key;
    }
    return AddNewKey(env, time, value, 0);
}

EnvKey* EnvAddKeyInt(Env* env, double time, int32_t value)
{
    if (env->type != ENV_INTEGER)
        return nullptr;
    if (EnvKey* key = EnvGetKey(env, time)) {
        SetValue(env, key, 0.0, value);
        return key;
    }
    return AddNewKey(env, time, 0.0, value);
}

void EnvKeySetValue(Env* env, EnvKey* key, double value)
{
    if (env && key && env->type == ENV_FLOAT)
        SetValue(env, key, value, 0);
}

void EnvKeySetValueInt(Env* env, EnvKey* key, int32_t value)
{
    if (env && key && env->type == ENV_INTEGER)
        SetValue(env, key, 0.0, value);
}

void EnvDelKey(Env* env, EnvKey* key)
{
    if (!env || !key)
        return;
    CkptInnerVoid([&] {
        auto* step = NewRecord<KeyStep>();
        step->env = env;
        step->key = key;
        step->deletion = 1;
        Apply(0, KeyAction, step, KeyFree);
    });
}

// --- Key accessors ------------------------------------------------------------------------------

double EnvKeyValue(EnvKey* key)
{
    return key ? ActiveSide(key)->value : 0.0;
}

int32_t EnvKeyValueInt(EnvKey* key)
{
    return key ? ActiveSide(key)->valueInt : 0;
}

double EnvKeyGetTangentValue(EnvKey* key, int32_t side)
{
    return EnvKeySide(key, side)->value;
}

int32_t EnvKeyGetTangentValueInt(EnvKey* key, int32_t side)
{
    return EnvKeySide(key, side)->valueInt;
}

double EnvKeyGetSlopeValue(EnvKey* key, int32_t side)
{
    if ((EnvKeySide(key, side)->flags & ENV_SLOPE_TYPE_MASK) == ENV_SLOPE_MANUAL)
        return EnvKeySide(key, side)->slope;
    return EnvKeySlope(EnvOfKey(key), key, side);
}

int32_t EnvKeyGetSlopeType(EnvKey* key, int32_t side)
{
    return static_cast<int32_t>(EnvKeySide(key, side)->flags & ENV_SLOPE_TYPE_MASK);
}

int32_t EnvKeyGetWeightType(EnvKey* key, int32_t side)
{
    return (EnvKeySide(key, side)->flags & ENV_WEIGHT_MANUAL) ? ENV_WEIGHT_MANUAL : 0;
}

double EnvKeyGetWeightValue(EnvKey* key, int32_t side)
{
    const EnvSide* s = EnvKeySide(key, side);
    if ((s->flags & ENV_WEIGHT_MANUAL) && s->weight != 0.0)
        return s->weight;
    return EnvKeyGetSpan(key, side) / 3.0;
}

int EnvKeyIsBroken(EnvKey* key, uint32_t types)
{
    return (key->flags & types & (ENVKEY_BROKEN_VALUE | ENVKEY_BROKEN_SLOPE | ENVKEY_BROKEN_WEIGHT)) ? 1 : 0;
}

uint32_t EnvKeyGetBreakTypes(EnvKey* key)
{
    return key->flags & (ENVKEY_BROKEN_VALUE | ENVKEY_BROKEN_SLOPE | ENVKEY_BROKEN_WEIGHT);
}

int EnvKeyGetActiveValue(EnvKey* key)
{
    if ((key->flags & 0xffff) == 0)
        return 0;
    return (key->flags & ENVKEY_OUT_ACTIVE) ? 1 : 0;
}

int EnvKeySetUserFlag(Env*, EnvKey* key, uint32_t mask)
{
    if (key->flags & mask)
        return 0;
    key->flags |= mask;
    return 1;
}

int EnvKeyClearUserFlag(Env*, EnvKey* key, uint32_t mask)
{
    if (!(key->flags & mask))
        return 0;
    key->flags ^= mask;
    return 1;
}

int EnvKeyGetUserFlag(EnvKey* key, uint32_t mask)
{
    return (key->flags & mask) ? 1 : 0;
}

void EnvKeyTangentSetUserFlag(EnvKey* key, int32_t side, uint32_t mask)
{
    if (side == 1 && (key->flags & 0xffff) == 0)
        return;
    EnvKeySide(key, side)->flags |= mask;
}

void EnvKeyTangentClearUserFlag(EnvKey* key, int32_t side, uint32_t mask)
{
    if (side == 1 && (key->flags & 0xffff) == 0)
        return;
    EnvSide* s = EnvKeySide(key, side);
    if (s->flags & mask)
        s->flags ^= mask;
}

int EnvKeyTangentGetUserFlag(EnvKey* key, int32_t side, uint32_t mask)
{
    if (side == 1 && (key->flags & 0xffff) == 0)
        return -1;
    return (EnvKeySide(key, side)->flags & mask) ? 1 : 0;
}

EnvKey* EnvKeyCopy(EnvKey* key)
{
    auto* copy = static_cast<EnvKey*>(StdAlloc(sizeof(EnvKey)));
    if (copy) // null after a failed allocation with no frame open
        memcpy(copy, key, sizeof(EnvKey));
    return copy;
}

void EnvKeyFree(EnvKey* key)
{
    if (key)
        FreeHeap(key, sizeof(EnvKey));
}

} // extern "C"
