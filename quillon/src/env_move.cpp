// env_move.cpp -- the undoable edits that move keys in time: one key, frame
// quantising, shifting all keys, ripples, moving and scaling key arrays of
// several envelopes, scaling all keys of an envelope, range deletion, and
// cut and paste of single keys.
//
// Every edit leaves each key list in time order: a key whose new time passes
// a neighbour is taken out and inserted again at its place.
//
// Sections: helpers; one key; all keys; key arrays; ranges, cut and paste.
#include <math.h>
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/ord.h>
#include <sollum/timesys.h>
#include <sollum/undo.h>

#include "env_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------------

double Frame()
{
    return 1.0 / TimeGlobalFPS();
}

bool Near(double a, double b)
{
    return fabs(a - b) <= ENV_TIME_TOLERANCE;
}

// Sets a key's time and keeps the list in order.
void SetKeyTime(Env* env, EnvKey* key, double time)
{
    key->time = time;
    EnvKeyReorder(env, key);
}

// The warning of an edit made while no undo block records.
void WarnOutside(const char* text)
{
    if (!EnvRecording() && !EnvUndoSuspended())
        DBprintf("%s", text);
}

// --- One key ------------------------------------------------------------------------------------

struct TimeStep
{
    Env* env;
    EnvKey* key;
    double time;
    int32_t reorder;
};

void TimeAction(void* data, int32_t, void*)
{
    auto* r = static_cast<TimeStep*>(data);
    Env* env = r->env;
    EnvKey* key = r->key;
    const double old = key->time;
    double t = r->time;
    if (t < old) {
        EnvKey* prev = EnvKeyPrev(key);
        if (prev && t <= prev->time) {
            if (r->reorder) {
                if (t == prev->time)
                    t = prev->time - Frame();
            } else {
                t = prev->time + Frame();
            }
        }
    } else {
        EnvKey* next = EnvKeyNext(key);
        if (next && t >= next->time) {
            if (r->reorder) {
                if (t == next->time)
                    t = next->time + Frame();
            } else {
                t = next->time - Frame();
            }
        }
    }
    SetKeyTime(env, key, t);
    r->time = old;
    EnvNotify(env, ENVEV_KEY_TIME, key);
}

struct QuantiseStep
{
    Env* env;
    EnvKey* key;
    double time; // the other time
};

void QuantiseAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<QuantiseStep*>(data);
    const double old = r->key->time;
    SetKeyTime(r->env, r->key, r->time);
    r->time = old;
    UndoNewCode(code ? 0 : 1);
}

// --- All keys -----------------------------------------------------------------------------------

struct ShiftStep
{
    Env* env;
    double offset;
};

void ShiftAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<ShiftStep*>(data);
    const double offset = code ? r->offset : -r->offset;
    for (uint32_t i = 0; i < r->env->index.count; ++i)
        EnvKeyAtIndex(r->env, i)->time += offset;
    UndoNewCode(code ? 0 : 1);
    EnvNotify(r->env, ENVEV_KEY_TIME, nullptr);
}

// Moves the keys from the start key to the end: a uniform shift of the tail,
// which keeps the order.
struct RippleStep
{
    Env* env;
    EnvKey* start;
    double offset;
    double time;
};

void RippleAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<RippleStep*>(data);
    const double offset = code ? r->offset : -r->offset;
    for (EnvKey* key = r->start; key; key = EnvKeyNext(key))
        key->time += offset;
    UndoNewCode(code ? 0 : 1);
    EnvNotify(r->env, ENVEV_BULK, nullptr);
}

// --- Key arrays ---------------------------------------------------------------------------------

// One moved key: its envelope, its state before the edit, and whether it is
// out of its envelope now (displaced by another moved key).
struct Moved
{
    EnvKey* key;
    Env* env;
    EnvKey saved;
    int32_t out;
};

struct Displaced
{
    EnvKey* key;
    Env* env;
};

struct ArrayStep
{
    Moved* moved;
    uint32_t count;
    Displaced* displaced; // room for count entries
    uint32_t displacedCount;
    Env** envs; // the distinct envelopes
    uint32_t envCount;
    double amount; // offset or factor
    double pivot;
    int32_t move;   // 1 move, 0 scale
    int32_t snap;   // snap the times to frames
    int32_t values; // scale values instead of times
};

bool IsMoved(const ArrayStep* r, const EnvKey* key)
{
    for (uint32_t i = 0; i < r->count; ++i)
        if (r->moved[i].key == key)
            return true;
    return false;
}

void MarkOut(ArrayStep* r, const EnvKey* key)
{
    for (uint32_t i = 0; i < r->count; ++i)
        if (r->moved[i].key == key)
            r->moved[i].out = 1;
}

// Restores a key's sides (not its links or time) from the saved copy.
void RestoreSides(EnvKey* key, const EnvKey& saved)
{
    key->flags = saved.flags;
    key->in = saved.in;
    key->out = saved.out;
}

void ScaleValues(ArrayStep* r, int32_t code)
{
    for (uint32_t i = 0; i < r->count; ++i) {
        Moved& m = r->moved[i];
        RestoreSides(m.key, m.saved);
        if (!code)
            continue;
        for (EnvSide* side : {&m.key->in, &m.key->out}) {
            if (m.env->type == ENV_INTEGER) {
                const double v = (side->valueInt - r->pivot) * r->amount + r->pivot;
                side->valueInt = v >= 2147483647.0 ? INT32_MAX
                    : v <= -2147483648.0           ? INT32_MIN
                    : v == v                       ? static_cast<int32_t>(v)
                                                   : 0;
            } else {
                side->value = (side->value - r->pivot) * r->amount + r->pivot;
            }
            if (r->amount < 0.0)
                side->slope = -side->slope;
        }
    }
}

void ArrayAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<ArrayStep*>(data);
    if (r->values) {
        ScaleValues(r, code);
    } else {
        for (uint32_t i = 0; i < r->count; ++i) {
            Moved& m = r->moved[i];
            if (!m.out)
                EnvRemoveKey(m.env, m.key);
            m.out = 1;
        }
        if (code) {
            r->displacedCount = 0;
            for (uint32_t i = 0; i < r->count; ++i) {
                Moved& m = r->moved[i];
                RestoreSides(m.key, m.saved);
                double t =
                    r->move ? m.saved.time + r->amount : (m.saved.time - r->pivot) * r->amount + r->pivot;
                if (!r->move && r->amount < 0.0)
                    EnvKeyExchangeSides(m.key);
                if (r->snap)
                    t = EnvSnapTime(t);
                m.key->time = t;
                if (EnvKey* there = EnvGetKey(m.env, t)) {
                    EnvRemoveKey(m.env, there);
                    if (IsMoved(r, there))
                        MarkOut(r, there);
                    else
                        r->displaced[r->displacedCount++] = {there, m.env};
                }
                EnvInsertKey(m.env, m.key);
                m.out = 0;
            }
        } else {
            for (uint32_t i = 0; i < r->count; ++i) {
                Moved& m = r->moved[i];
                RestoreSides(m.key, m.saved);
                m.key->time = m.saved.time;
                EnvInsertKey(m.env, m.key);
                m.out = 0;
            }
            for (uint32_t i = 0; i < r->displacedCount; ++i)
                EnvInsertKey(r->displaced[i].env, r->displaced[i].key);
            r->displacedCount = 0;
        }
    }
    for (uint32_t i = 0; i < r->envCount; ++i)
        EnvNotify(r->envs[i], ENVEV_BULK, nullptr);
    UndoNewCode(code ? 0 : 1);
}

void ArrayFree(void* data, int32_t code)
{
    auto* r = static_cast<ArrayStep*>(data);
    if (code == 0) { // the edit stands: what it took out is gone for good
        for (uint32_t i = 0; i < r->displacedCount; ++i)
            EnvKeyFree(r->displaced[i].key);
        for (uint32_t i = 0; i < r->count; ++i)
            if (r->moved && r->moved[i].out)
                EnvKeyFree(r->moved[i].key);
    }
    if (r->moved)
        FreeHeap(r->moved, sizeof(Moved) * r->count);
    if (r->displaced)
        FreeHeap(r->displaced, sizeof(Displaced) * r->count);
    if (r->envs)
        FreeHeap(r->envs, sizeof(Env*) * r->count);
    EnvFreeRecord(r);
}

// Builds and applies a key array record over the (key, envelope) pairs.
void ApplyArray(uint32_t count, EnvKey* (*keyAt)(void*, uint32_t), Env* (*envAt)(void*, uint32_t),
                void* source, double amount, double pivot, int32_t move, int32_t snap, int32_t values)
{
    if (count == 0)
        return;
    CkptInnerVoid([&] {
        ArrayStep* r = CkptInner<ArrayStep*>(nullptr, [&] {
            ArrayStep* r = EnvNewRecord<ArrayStep>();
            CkptArm1(
                0, [](void* d) { ArrayFree(d, 1); }, r);
            r->moved = static_cast<Moved*>(StdAlloc(sizeof(Moved) * count));
            r->count = count;
            r->displaced = static_cast<Displaced*>(StdAlloc(sizeof(Displaced) * count));
            r->envs = static_cast<Env**>(StdAlloc(sizeof(Env*) * count));
            for (uint32_t i = 0; i < count; ++i) {
                Moved& m = r->moved[i];
                m.key = keyAt(source, i);
                m.env = envAt(source, i);
                m.saved = *m.key;
                if (std::find(r->envs, r->envs + r->envCount, m.env) == r->envs + r->envCount)
                    r->envs[r->envCount++] = m.env;
            }
            r->amount = amount;
            r->pivot = pivot;
            r->move = move;
            r->snap = snap;
            r->values = values;
            return r;
        });
        UndoApplyPending(1, ArrayAction, r, ArrayFree);
    });
}

// --- Ranges, cut and paste ----------------------------------------------------------------------

struct RangeStep
{
    Env* env;
    OrdArray keys;
};

void RangeAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<RangeStep*>(data);
    for (uint32_t i = 0; i < r->keys.count; ++i) {
        auto* key = static_cast<EnvKey*>(r->keys.items[i]);
        if (code)
            EnvRemoveKey(r->env, key);
        else
            EnvInsertKey(r->env, key);
    }
    UndoNewCode(code ? 0 : 1);
    EnvNotify(r->env, ENVEV_BULK, nullptr);
}

void RangeFree(void* data, int32_t code)
{
    auto* r = static_cast<RangeStep*>(data);
    if (code == 0)
        for (uint32_t i = 0; i < r->keys.count; ++i)
            EnvKeyFree(static_cast<EnvKey*>(r->keys.items[i]));
    OrdFree(&r->keys);
    EnvFreeRecord(r);
}

// A key going out (code 1) or in (code 0); a paste exchanges its time first
// and runs the other way round.
struct CutStep
{
    Env* env;
    EnvKey* key;
    double time;
    int32_t paste;
};

void CutAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<CutStep*>(data);
    if (r->paste)
        std::swap(r->key->time, r->time);
    if (code != r->paste)
        EnvRemoveKey(r->env, r->key);
    else
        EnvInsertKey(r->env, r->key);
    UndoNewCode(code ? 0 : 1);
    EnvNotify(r->env, ENVEV_BULK, nullptr);
}

EnvKey* PairKey(void* pairs, uint32_t i)
{
    return static_cast<EnvKey*>(static_cast<OrdArray*>(pairs)->items[2 * i]);
}

Env* PairEnv(void* pairs, uint32_t i)
{
    return static_cast<Env*>(static_cast<OrdArray*>(pairs)->items[2 * i + 1]);
}

EnvKey* AllKey(void* env, uint32_t i)
{
    return EnvKeyAtIndex(static_cast<Env*>(env), i);
}

Env* AllEnv(void* env, uint32_t)
{
    return static_cast<Env*>(env);
}

} // namespace

extern "C" {

// --- One key ------------------------------------------------------------------------------------

void EnvKeySetTime(Env* env, EnvKey* key, double time, int reorder)
{
    if (!env || !key || time == key->time)
        return;
    EnvKey* there = EnvGetKey(env, time);
    if (there && there != key)
        EnvDelKey(env, there);
    EnvApplyRecord<TimeStep>(1, TimeAction, EnvFreeStep<TimeStep>, [&](TimeStep* r) {
        r->env = env;
        r->key = key;
        r->time = time;
        r->reorder = reorder;
    });
}

void EnvKeyQuantise(Env* env, EnvKey* key)
{
    if (!env || !key)
        return;
    const double t = EnvSnapTime(key->time);
    EnvKey* prev = nullptr;
    EnvKey* next = nullptr;
    EnvSpan(env, t, &prev, &next);
    if (!prev)
        return; // before the first key: the key stays
    if (prev != key && Near(prev->time, t))
        EnvDelKey(env, prev);
    if (t == key->time)
        return;
    EnvApplyRecord<QuantiseStep>(1, QuantiseAction, EnvFreeStep<QuantiseStep>, [&](QuantiseStep* r) {
        r->env = env;
        r->key = key;
        r->time = t;
    });
}

// --- All keys -----------------------------------------------------------------------------------

void EnvShiftAllKeys(Env* env, double offset)
{
    WarnOutside("Envelope Warning: EnvShiftAllKeys() called outside Undo Block\n");
    EnvApplyRecord<ShiftStep>(1, ShiftAction, EnvFreeStep<ShiftStep>, [&](ShiftStep* r) {
        r->env = env;
        r->offset = offset;
    });
}

void EnvRippleKeys(Env* env, double time, double offset)
{
    if (offset == 0.0)
        return;
    EnvKey* first = EnvNextKey(env, time);
    if (!first)
        return;
    if (offset < 0.0) {
        EnvKey* before = EnvKeyPrev(first);
        // The first key moved stays a frame after the key before the time.
        if (before && before->time + Frame() >= first->time + offset)
            offset = before->time + Frame() - first->time;
        if (offset == 0.0)
            return;
    }
    EnvApplyRecord<RippleStep>(1, RippleAction, EnvFreeStep<RippleStep>, [&](RippleStep* r) {
        r->env = env;
        r->start = first;
        r->offset = offset;
        r->time = time;
    });
}

// --- Key arrays ---------------------------------------------------------------------------------

void EnvMoveKeyArray(OrdArray* pairs, double offset)
{
    if (!pairs || offset == 0.0)
        return;
    ApplyArray(pairs->count / 2, PairKey, PairEnv, pairs, offset, 0.0, 1, 0, 0);
}

void EnvScaleKeyArray(OrdArray* pairs, double factor, double pivot)
{
    if (!pairs || factor == 1.0)
        return;
    ApplyArray(pairs->count / 2, PairKey, PairEnv, pairs, factor, pivot, 0, 1, 0);
}

void EnvScaleAllKeys(Env* env, double pivot, double factor, int values)
{
    if (!env || factor == 0.0)
        return;
    ApplyArray(env->index.count, AllKey, AllEnv, env, factor, pivot, 0, 1, values ? 1 : 0);
}

// --- Ranges, cut and paste ----------------------------------------------------------------------

void EnvDelKeyRange(Env* env, double t0, double t1)
{
    EnvKey* key = EnvGetKey(env, t0);
    if (!key)
        key = EnvNextKey(env, t0);
    if (!key || key->time > t1 + ENV_TIME_TOLERANCE)
        return;
    CkptInnerVoid([&] {
        RangeStep* r = CkptInner<RangeStep*>(nullptr, [&] {
            RangeStep* step = EnvNewRecord<RangeStep>();
            CkptArm1(
                0, [](void* d) { RangeFree(d, 1); }, step);
            step->env = env;
            OrdInit(&step->keys);
            for (EnvKey* k = key; k && k->time <= t1 + ENV_TIME_TOLERANCE; k = EnvKeyNext(k))
                OrdAppend(&step->keys, k);
            return step;
        });
        UndoApplyPending(1, RangeAction, r, RangeFree);
    });
}

void EnvKeyCut(Env* env, EnvKey* key)
{
    EnvApplyRecord<CutStep>(1, CutAction, EnvFreeStep<CutStep>, [&](CutStep* r) {
        r->env = env;
        r->key = key;
    });
}

void EnvKeyPaste(Env* env, EnvKey* key, double time)
{
    if (EnvKey* there = EnvGetKey(env, time))
        EnvDelKey(env, there);
    EnvApplyRecord<CutStep>(1, CutAction, EnvFreeStep<CutStep>, [&](CutStep* r) {
        r->env = env;
        r->key = key;
        r->time = time;
        r->paste = 1;
    });
}

} // extern "C"
