// env_internal.h -- what the envelope sources (env_*.cpp) share: the key
// rules, the span search and the slope of a tangent side.
#pragma once

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include <quillon/env.h>

// The source name of the family's assertion lines.
#define ENV_SOURCE "quillon/env"

inline bool EnvIsKey(const ListNode* node)
{
    return node && node->succ && node->pred;
}

inline EnvKey* EnvKeyOf(ListNode* node)
{
    return EnvIsKey(node) ? reinterpret_cast<EnvKey*>(node) : nullptr;
}

inline EnvKey* EnvKeyNext(const EnvKey* key)
{
    return EnvKeyOf(key->link.succ);
}

inline EnvKey* EnvKeyPrev(const EnvKey* key)
{
    return EnvKeyOf(key->link.pred);
}

inline const EnvSide* EnvKeySide(const EnvKey* key, int32_t side)
{
    return side ? &key->out : &key->in;
}

inline EnvSide* EnvKeySide(EnvKey* key, int32_t side)
{
    return side ? &key->out : &key->in;
}

// The side's value as a double, in the envelope's type.
inline double EnvSideValue(const Env* env, const EnvSide* side)
{
    return env->type == ENV_INTEGER ? static_cast<double>(side->valueInt) : side->value;
}

// The outgoing value: the out side's when the key is broken in value.
inline double EnvOutValue(const Env* env, const EnvKey* key)
{
    return EnvSideValue(env, (key->flags & ENVKEY_BROKEN_VALUE) ? &key->out : &key->in);
}

inline double EnvActiveValue(const Env* env, const EnvKey* key)
{
    const bool out = (key->flags & ENVKEY_BROKEN_VALUE) && (key->flags & ENVKEY_OUT_ACTIVE);
    return EnvSideValue(env, out ? &key->out : &key->in);
}

// The keys around a time: prev at or before it (within the tolerance), next
// after prev. Reads only.
void EnvSpan(const Env* env, double time, EnvKey** prev, EnvKey** next);

// The slope of a tangent side by its slope type (a manual side's stored slope).
double EnvKeySlope(const Env* env, const EnvKey* key, int32_t side);

// The envelope whose list holds the key.
Env* EnvOfKey(EnvKey* key);

// --- Shared by the editing sources -----------------------------------------------------------

// An undo block records (envelope edits then keep their records).
bool EnvRecording();
// The undo system is suspended (edits made then print no warning).
bool EnvUndoSuspended();
void EnvNotify(Env* env, uint32_t code, EnvKey* key);
// Inserts the key in time order (after the keys at its time) / takes it out;
// both keep the key index in step.
void EnvInsertKey(Env* env, EnvKey* key);
void EnvRemoveKey(Env* env, EnvKey* key);
// The key's place in the envelope, or -1 when it is not in it.
int32_t EnvKeyIndexOf(const Env* env, const EnvKey* key);
// The key at the place (no check).
inline EnvKey* EnvKeyAtIndex(const Env* env, uint32_t i)
{
    return static_cast<EnvKey*>(env->index.items[i]);
}
// Puts the key back in time order when a time change left it out of order.
void EnvKeyReorder(Env* env, EnvKey* key);

// A zero-filled record of the checkpoint heap, and its release.
template <class T>
T* EnvNewRecord()
{
    return static_cast<T*>(StdAlloc(sizeof(T)));
}

template <class T>
void EnvFreeRecord(T* r)
{
    FreeHeap(r, sizeof(T));
}

// Builds a record (zero-filled, filled by fill) inside a frame and applies it
// through the undo system, which owns it from then on.
template <class T, class Fill>
void EnvApplyRecord(int32_t code, UndoActionFn action, UndoFreeFn free, Fill fill)
{
    CkptInnerVoid([&] {
        T* r = EnvNewRecord<T>();
        fill(r);
        UndoApplyPending(code, action, r, free);
    });
}

// The free function of a record that holds nothing of its own.
template <class T>
void EnvFreeStep(void* data, int32_t)
{
    EnvFreeRecord(static_cast<T*>(data));
}

// The time snapped to the global frame rate: the nearer frame for a
// positive time (a half frame upward), toward zero for a negative one.
double EnvSnapTime(double time);

// Exchanges a key's two sides (a key not broken in value keeps its value)
// and negates both slopes.
void EnvKeyExchangeSides(EnvKey* key);

// Gives dst copies of src's keys and settings: no undo step, no event (for
// envelopes nobody else sees yet, on any thread). A failed allocation
// raises with the keys copied so far in dst.
void EnvCopyRaw(Env* dst, const Env* src);
