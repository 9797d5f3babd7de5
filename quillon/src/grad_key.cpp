// grad_key.cpp -- gradients: records and settings, keys and their undoable
// edits, the blend of two key envelopes at a time, the listener that keeps
// every key envelope holding the same keys, and the "gkey" blocks.
//
// Sections: helpers; undo records; the listener; gradients; keys; blocks;
// evaluation.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/timesys.h>
#include <sollum/undo.h>

#include "env_internal.h"
#include "grad_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------------

const double kKeyNear = 0.01; // a time this close to a key gives the key's own envelope

bool Recording()
{
    return (UndoSysState() & (UNDO_COMPLETE | UNDO_SUSPENDED)) == UNDO_COMPLETE;
}

void WarnOutside(const char* text)
{
    if (!Recording() && !(UndoSysState() & UNDO_SUSPENDED))
        DBprintf("%s", text);
}

void Notify(Grad* grad, uint32_t code, GradKey* key)
{
    if (!grad->port)
        return;
    GradEvent event = {grad, key, ENV_TIME_FIRST, ENV_TIME_LAST};
    PortNotify(grad->port, nullptr, code, &event);
}

GradKey* KeyOf(ListNode* node)
{
    return node && node->succ && node->pred ? reinterpret_cast<GradKey*>(node) : nullptr;
}

GradKey* Next(GradKey* key)
{
    return KeyOf(key->link.succ);
}

GradKey* Prev(GradKey* key)
{
    return KeyOf(key->link.pred);
}

GradKey* First(Grad* grad)
{
    return KeyOf(grad->keys.head);
}

uint32_t Count(Grad* grad)
{
    uint32_t n = 0;
    for (GradKey* k = First(grad); k; k = Next(k))
        ++n;
    return n;
}

// Inserts in time order: before the first key the time compares below.
void Insert(Grad* grad, GradKey* key)
{
    for (GradKey* k = First(grad); k; k = Next(k))
        if (DCompare(key->time, k->time) < 0) {
            Insert(&grad->keys, &key->link, k->link.pred);
            return;
        }
    AddTail(&grad->keys, &key->link);
}

// Puts a key whose time changed back in order.
void Reorder(Grad* grad, GradKey* key)
{
    GradKey* prev = Prev(key);
    GradKey* next = Next(key);
    if ((prev && prev->time > key->time) || (next && next->time < key->time)) {
        Remove(&key->link);
        Insert(grad, key);
    }
}

GradKey* KeyOfEnvelope(Grad* grad, Env* env)
{
    for (GradKey* k = First(grad); k; k = Next(k))
        if (k->env == env)
            return k;
    return nullptr;
}

void FreeKey(GradKey* key, bool undoable)
{
    if (Env* env = key->env) {
        // Whatever the envelope's undo steps do later, the gradient is not told.
        env->port = nullptr;
        env->data = nullptr;
        if (undoable)
            EnvDestroy(env);
        else
            EnvDestroyNoUndo(env);
    }
    FreeHeap(key, sizeof(GradKey));
}

void DropBlend(Grad* grad)
{
    if (Env* blend = grad->blended) {
        grad->blended = nullptr;
        blend->port = nullptr;
        EnvDestroyNoUndo(blend);
    }
    grad->blendedTime = ENV_TIME_FIRST;
}

double Frame()
{
    return 1.0 / TimeGlobalFPS();
}

// --- Undo records -------------------------------------------------------------------------------

// A key going in or out; a deletion runs the other way round.
struct KeyStep
{
    Grad* grad;
    GradKey* key;
    int32_t deletion;
    int32_t in; // the key is in the list
};

void KeyAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<KeyStep*>(data);
    Grad* grad = r->grad;
    if ((code != 0) != (r->deletion != 0)) {
        Insert(grad, r->key);
        r->in = 1;
        // The blend goes, unless it just became this key's envelope.
        if (grad->blended == r->key->env)
            grad->blended = nullptr;
        DropBlend(grad);
        Notify(grad, GRADEV_KEY_ADD, r->key);
    } else {
        Notify(grad, GRADEV_KEY_REMOVE, r->key);
        Remove(&r->key->link);
        r->in = 0;
    }
    UndoNewCode(code ? 0 : 1);
}

void KeyFree(void* data, int32_t)
{
    auto* r = static_cast<KeyStep*>(data);
    if (!r->in)
        FreeKey(r->key, false);
    FreeHeap(r, sizeof(KeyStep));
}

struct TimeStep
{
    Grad* grad;
    GradKey* key;
    double time;
};

void TimeAction(void* data, int32_t, void*)
{
    auto* r = static_cast<TimeStep*>(data);
    GradKey* key = r->key;
    const double old = key->time;
    double t = r->time;
    if (t < old) {
        if (GradKey* prev = Prev(key); prev && prev->time >= t)
            t = prev->time + Frame();
    } else if (GradKey* next = Next(key); next && next->time <= t) {
        t = next->time - Frame();
    }
    key->time = t;
    Reorder(r->grad, key);
    r->time = old;
    Notify(r->grad, GRADEV_KEY_TIME, key);
}

// Shifts (scale 0) or scales every key's time.
struct AllStep
{
    Grad* grad;
    double offset;
    double pivot;
    double factor;
};

void AllAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<AllStep*>(data);
    for (GradKey* k = First(r->grad); k; k = Next(k)) {
        if (r->factor == 0.0)
            k->time += code ? r->offset : -r->offset;
        else if (code)
            k->time = r->pivot + (k->time - r->pivot) * r->factor;
        else
            k->time = (k->time - r->pivot) / r->factor + r->pivot;
    }
    UndoNewCode(code ? 0 : 1);
    Notify(r->grad, GRADEV_KEY_TIME, r->factor == 0.0 ? nullptr : First(r->grad));
}

// --- The listener -------------------------------------------------------------------------------

// Adds the key that matches the source's n-th key to every other key
// envelope, each with its own value there.
void AddMatchingKeys(Grad* grad, Env* source, int32_t n)
{
    if (n < 0 || static_cast<uint32_t>(n) >= source->index.count)
        return;
    double f = EnvKeyAtIndex(source, static_cast<uint32_t>(n))->time;
    PortDisable(grad->keyPort, grad);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PortEnable(static_cast<Grad*>(g)->keyPort, g); }, grad);
        for (GradKey* k = First(grad); k; k = Next(k)) {
            Env* env = k->env;
            if (env == source || !env)
                continue;
            const uint32_t count = env->index.count;
            if (n > 0 && count > 0) {
                // Envelopes with fewer keys than the others use their last key.
                EnvKey* p = EnvKeyAtIndex(env, std::min<uint32_t>(static_cast<uint32_t>(n) - 1, count - 1));
                if (DCompare(p->time, f) >= 0) {
                    EnvKey* after = EnvKeyNext(p);
                    f = after ? (p->time + after->time) / 2.0 : p->time + kKeyNear;
                }
            } else if (n == 0 && count > 0) {
                EnvKey* first = EnvKeyAtIndex(env, 0);
                if (DCompare(first->time, f) >= 0)
                    f = first->time - kKeyNear;
            }
            EnvAddKey(env, f, EnvEvaluate(env, f));
        }
    });
}

// Deletes the n-th key of every other key envelope (those that have one).
void DeleteMatchingKeys(Grad* grad, Env* source, int32_t n)
{
    PortDisable(grad->keyPort, grad);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PortEnable(static_cast<Grad*>(g)->keyPort, g); }, grad);
        for (GradKey* k = First(grad); k; k = Next(k))
            if (k->env && k->env != source && n >= 0 && static_cast<uint32_t>(n) < k->env->index.count)
                EnvDelKey(k->env, EnvKeyAtIndex(k->env, static_cast<uint32_t>(n)));
    });
}

void TakeBehaviors(Grad* grad, Env* env)
{
    if (grad->preBehavior != env->preBehavior)
        grad->preBehavior = env->preBehavior;
    if (grad->postBehavior != env->postBehavior)
        grad->postBehavior = env->postBehavior;
}

void Hear(Grad* grad, uint32_t code, void* data);

// A callback of the port: a failure inside stays here (the change that
// caused the report stands; the matching keys may then be incomplete).
void Listener(void* user, void*, uint32_t code, void* data)
{
    CkptBoundary([&] { Hear(static_cast<Grad*>(user), code, data); });
}

void Hear(Grad* grad, uint32_t code, void* data)
{
    if (code < ENVEV_DESTROY || code > ENVEV_BULK || !data)
        return;
    auto* event = static_cast<EnvEvent*>(data);
    Env* env = event->env;
    if (env == grad->blended) {
        if (code == ENVEV_KEY_ADD) {
            // A key added to the blend makes the blend a gradient key.
            const int32_t i = EnvKeyIndexOf(env, event->key);
            if (i < 0)
                return;
            const double time = grad->blendedTime;
            GradKey* key = GradCreateKey(grad, env, time);
            if (grad->blended == env) { // a key was there already: the blend stays ours
                grad->blended = nullptr;
                if (!key || key->env != env) {
                    env->port = nullptr;
                    EnvDestroyNoUndo(env);
                }
            }
            if (key && key->env == env && Count(grad) > 1)
                AddMatchingKeys(grad, env, i);
            grad->blendedTime = ENV_TIME_FIRST;
        } else if (code == ENVEV_BULK) {
            TakeBehaviors(grad, env);
        }
        return;
    }
    GradKey* key = KeyOfEnvelope(grad, env);
    if (!key || code == ENVEV_DESTROY)
        return;
    switch (code) {
    case ENVEV_KEY_ADD:
        if (Recording() && Count(grad) >= 2)
            AddMatchingKeys(grad, env, EnvKeyIndexOf(env, event->key));
        Notify(grad, GRADEV_KEY_CHANGE, key);
        break;
    case ENVEV_KEY_REMOVE:
        if (Recording())
            DeleteMatchingKeys(grad, env, EnvKeyIndexOf(env, event->key));
        Notify(grad, GRADEV_KEY_CHANGE, key);
        break;
    case ENVEV_BULK:
        TakeBehaviors(grad, env);
        Notify(grad, GRADEV_BULK, nullptr);
        break;
    default:
        Notify(grad, GRADEV_KEY_CHANGE, key);
        break;
    }
}

// --- The blend ----------------------------------------------------------------------------------

double Mix(double a, double b, double u)
{
    return a + (b - a) * u;
}

// The blend of the keys of a and b at u, key by key over the keys both have.
void BlendKeys(Env* blend, Env* a, Env* b, double u)
{
    const uint32_t count = std::min(a->index.count, b->index.count);
    OrdSetMax(&blend->index, count);
    for (uint32_t i = 0; i < count; ++i) {
        EnvKey* ka = EnvKeyAtIndex(a, i);
        EnvKey* kb = EnvKeyAtIndex(b, i);
        auto* key = static_cast<EnvKey*>(StdAlloc(sizeof(EnvKey)));
        memset(key, 0, sizeof(EnvKey));
        key->time = Mix(ka->time, kb->time, u);
        key->in.value = Mix(EnvActiveValue(a, ka), EnvActiveValue(b, kb), u);
        const uint32_t inA = ka->in.flags & ENV_SLOPE_TYPE_MASK, inB = kb->in.flags & ENV_SLOPE_TYPE_MASK;
        const uint32_t outA = ka->out.flags & ENV_SLOPE_TYPE_MASK, outB = kb->out.flags & ENV_SLOPE_TYPE_MASK;
        if ((ka->flags & ENVKEY_BROKEN_SLOPE) || (kb->flags & ENVKEY_BROKEN_SLOPE) || inA != inB
            || outA != outB) {
            key->flags |= ENVKEY_BROKEN_SLOPE; // manual slopes, blended
            key->in.slope = Mix(EnvKeySlope(a, ka, 0), EnvKeySlope(b, kb, 0), u);
            key->out.slope = Mix(EnvKeySlope(a, ka, 1), EnvKeySlope(b, kb, 1), u);
        } else { // both keys have one slope type: so has the blend
            key->in.flags = inA;
            key->out.flags = inA;
        }
        key->flags |= ENVKEY_BROKEN_WEIGHT;
        key->in.flags |= ENV_WEIGHT_MANUAL;
        key->out.flags |= ENV_WEIGHT_MANUAL;
        key->in.weight = Mix(EnvKeyGetWeightValue(ka, 0), EnvKeyGetWeightValue(kb, 0), u);
        key->out.weight = Mix(EnvKeyGetWeightValue(ka, 1), EnvKeyGetWeightValue(kb, 1), u);
        EnvInsertKey(blend, key);
    }
}

} // namespace

// --- Library-wide -------------------------------------------------------------------------------

void GradLock(Grad* grad)
{
    static_cast<std::mutex*>(grad->lock)->lock();
}

void GradUnlock(Grad* grad)
{
    static_cast<std::mutex*>(grad->lock)->unlock();
}

Env* GradBlendLocked(Grad* grad, double t)
{
    GradKey* k = First(grad);
    if (k && !Next(k)) {
        grad->blendedTime = ENV_TIME_FIRST;
        return k->env;
    }
    GradKey* k2 = nullptr;
    if (k) {
        for (;;) {
            if (fabs(k->time - t) <= kKeyNear) {
                grad->blendedTime = ENV_TIME_FIRST;
                return k->env;
            }
            GradKey* next = Next(k);
            if (!next || DCompare(next->time, t) > 0)
                break;
            k = next;
        }
        k2 = Next(k);
    }
    if (grad->blended && DCompare(t, grad->blendedTime) == 0)
        return grad->blended;
    DropBlend(grad);
    Env* blend = EnvCreate(grad);
    if (!blend)
        return nullptr;
    blend->preBehavior = grad->preBehavior;
    blend->postBehavior = grad->postBehavior;
    blend->interpolation = ENV_CURVE;
    grad->blended = blend;
    grad->blendedTime = t;
    GradKey* first = First(grad);
    GradKey* last = KeyOf(grad->keys.tailpred);
    if (first && DCompare(t, first->time) < 0)
        EnvCopyRaw(blend, first->env);
    else if (last && DCompare(t, last->time) > 0)
        EnvCopyRaw(blend, last->env);
    else if (k && k2)
        BlendKeys(blend, k->env, k2->env, (t - k->time) / (k2->time - k->time));
    blend->data = grad;
    blend->port = grad->keyPort;
    return blend;
}

extern "C" {

// --- Gradients ----------------------------------------------------------------------------------

Grad* GradCreate(void* data)
{
    return CkptInner<Grad*>(nullptr, [&] {
        auto* grad = static_cast<Grad*>(StdAlloc(sizeof(Grad)));
        CkptArm2PS(0, StdFreeArm, grad, sizeof(Grad));
        grad->lock = new std::mutex;
        CkptArm1(
            0, [](void* g) { delete static_cast<std::mutex*>(static_cast<Grad*>(g)->lock); }, grad);
        grad->data = data;
        grad->preBehavior = EnvGetDefaultBehavior();
        grad->postBehavior = EnvGetDefaultBehavior();
        grad->blendedTime = ENV_TIME_FIRST;
        NewList(&grad->keys);
        grad->keyPort = PortCreate(grad, nullptr, nullptr);
        if (!grad->keyPort)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(
            0, [](void* p) { PortDestroy(static_cast<Port*>(p)); }, grad->keyPort);
        if (!PortAttach(grad->keyPort, grad, Listener))
            CkptRecover(ZTe_OUTOFMEMORY);
        return grad;
    });
}

static void Destroy(Grad* grad, bool undoable)
{
    if (!grad)
        return;
    if (undoable)
        Notify(grad, GRADEV_DESTROY, nullptr);
    while (ListNode* node = RemHead(&grad->keys))
        FreeKey(reinterpret_cast<GradKey*>(node), undoable);
    DropBlend(grad);
    PortDestroy(grad->keyPort);
    delete static_cast<std::mutex*>(grad->lock);
    FreeHeap(grad, sizeof(Grad));
}

void GradDestroy(Grad* grad)
{
    Destroy(grad, true);
}

void GradDestroyNoUndo(Grad* grad)
{
    Destroy(grad, false);
}

void GradClearKeys(Grad* grad)
{
    while (ListNode* node = RemHead(&grad->keys))
        FreeKey(reinterpret_cast<GradKey*>(node), true);
    Notify(grad, GRADEV_BULK, nullptr);
}

int GradCopy(Grad* dst, Grad* src)
{
    return CkptInner(0, [&] {
        DropBlend(dst);
        GradClearKeys(dst);
        for (GradKey* k = First(src); k; k = Next(k)) {
            Env* env = EnvCreate(dst);
            if (!env)
                return 0;
            CkptInnerVoid([&] {
                CkptArm1(
                    0, [](void* e) { EnvDestroyNoUndo(static_cast<Env*>(e)); }, env);
                auto* key = static_cast<GradKey*>(StdAlloc(sizeof(GradKey)));
                CkptArm2PS(0, StdFreeArm, key, sizeof(GradKey));
                EnvCopyRaw(env, k->env);
                env->port = dst->keyPort;
                key->env = env;
                key->time = k->time;
                AddTail(&dst->keys, &key->link);
            });
        }
        dst->preBehavior = src->preBehavior;
        dst->postBehavior = src->postBehavior;
        dst->inputType = src->inputType;
        dst->outputType = src->outputType;
        Notify(dst, GRADEV_BULK, nullptr);
        return 1;
    });
}

void* GradGetData(Grad* grad)
{
    return grad ? grad->data : nullptr;
}

void GradSetData(Grad* grad, void* data)
{
    if (grad)
        grad->data = data;
}

void GradSetPort(Grad* grad, Port* port)
{
    grad->port = port;
}

void GradSetIOTypes(Grad* grad, void* input, void* output)
{
    if (!grad)
        return;
    grad->inputType = input;
    grad->outputType = output;
    Notify(grad, GRADEV_TYPES, nullptr);
}

void GradIOTypes(Grad* grad, void** input, void** output)
{
    if (!grad)
        return;
    if (input)
        *input = grad->inputType;
    if (output)
        *output = grad->outputType;
}

void GradSetBehavior(Grad* grad, int32_t which, int32_t behavior)
{
    (which ? grad->postBehavior : grad->preBehavior) = behavior;
}

int32_t GradBehavior(Grad* grad, int32_t which)
{
    return which ? grad->postBehavior : grad->preBehavior;
}

// --- Keys ---------------------------------------------------------------------------------------

GradKey* GradCreateKey(Grad* grad, Env* envelope, double time)
{
    if (GradKey* there = GradGetKey(grad, time))
        return there;
    WarnOutside("Gradient Warning: GradCreateKey() called outside Undo Block\n");
    return CkptInner<GradKey*>(nullptr, [&] {
        auto* step = CkptInner<KeyStep*>(nullptr, [&] {
            auto* key = static_cast<GradKey*>(StdAlloc(sizeof(GradKey)));
            CkptArm2PS(0, StdFreeArm, key, sizeof(GradKey));
            auto* r = static_cast<KeyStep*>(StdAlloc(sizeof(KeyStep)));
            key->env = envelope;
            key->time = time;
            r->grad = grad;
            r->key = key;
            return r;
        });
        envelope->port = grad->keyPort;
        envelope->data = grad;
        GradKey* key = step->key;
        UndoApplyPending(1, KeyAction, step, KeyFree);
        return key;
    });
}

void GradDeleteKey(Grad* grad, GradKey* key)
{
    if (!grad || !key)
        return;
    WarnOutside("Gradient Warning: GradDeleteKey() called outside Undo Block\n");
    EnvApplyRecord<KeyStep>(1, KeyAction, KeyFree, [&](KeyStep* r) {
        r->grad = grad;
        r->key = key;
        r->deletion = 1;
        r->in = 1;
    });
}

GradKey* GradFirstKey(Grad* grad)
{
    return First(grad);
}

GradKey* GradLastKey(Grad* grad)
{
    return KeyOf(grad->keys.tailpred);
}

GradKey* GradNextKey(Grad* grad, double time)
{
    for (GradKey* k = First(grad); k; k = Next(k))
        if (DCompare(k->time, time) > 0)
            return k;
    return nullptr;
}

GradKey* GradPrevKey(Grad* grad, double time)
{
    GradKey* found = nullptr;
    for (GradKey* k = First(grad); k && DCompare(k->time, time) < 0; k = Next(k))
        found = k;
    return found;
}

GradKey* GradGetKey(Grad* grad, double time)
{
    for (GradKey* k = First(grad); k; k = Next(k))
        if (DCompare(k->time, time) == 0)
            return k;
    return nullptr;
}

double GradKeyTime(GradKey* key)
{
    return key->time;
}

Env* GradKeyEnvelope(GradKey* key)
{
    return key->env;
}

int GradIsAnimated(Grad* grad)
{
    GradKey* first = grad ? First(grad) : nullptr;
    return first && Next(first) ? 1 : 0;
}

void GradKeySetTime(Grad* grad, GradKey* key, double time)
{
    if (time == key->time)
        return;
    WarnOutside("Gradient Warning: GradKeySetTime() called outside Undo Block\n");
    EnvApplyRecord<TimeStep>(1, TimeAction, EnvFreeStep<TimeStep>, [&](TimeStep* r) {
        r->grad = grad;
        r->key = key;
        r->time = time;
    });
}

void GradKeyQuantise(Grad* grad, GradKey* key)
{
    const double fps = TimeGlobalFPS();
    const double frames = key->time * fps;
    const double whole = trunc(frames);
    const double t = (frames - whole > 0.5 ? whole + 1.0 : whole) / fps;
    GradKey* at = nullptr;
    for (GradKey* k = First(grad); k && DCompare(k->time, t) <= 0; k = Next(k))
        at = k;
    if (!at)
        return;
    if (at != key && DCompare(at->time, t) == 0)
        GradDeleteKey(grad, at);
    key->time = t;
    Reorder(grad, key);
}

void GradShiftAllKeys(Grad* grad, double offset)
{
    WarnOutside("Gradient Warning: GradShiftAllKeys() called outside Undo Block\n");
    EnvApplyRecord<AllStep>(1, AllAction, EnvFreeStep<AllStep>, [&](AllStep* r) {
        r->grad = grad;
        r->offset = offset;
    });
}

void GradScaleAllKeys(Grad* grad, double pivot, double factor)
{
    if (factor < 0.01)
        return;
    WarnOutside("Gradient Warning: GradScaleAllKeys() called outside Undo Block\n");
    EnvApplyRecord<AllStep>(1, AllAction, EnvFreeStep<AllStep>, [&](AllStep* r) {
        r->grad = grad;
        r->pivot = pivot;
        r->factor = factor;
    });
}

// --- Blocks -------------------------------------------------------------------------------------

static const BlockDesc kGKey = {1, "gkey"};
static const BlockDesc kTime = {2, "time"};
static const BlockDesc kGradBlocks[] = {{9999, "-p-a-d-"}, kGKey, kTime, {0, nullptr}};
static const BlockDesc kTimeBlocks[] = {kTime, {0, nullptr}};

int GradSave(Grad* grad, IZtBlockWrite* writer)
{
    return CkptInner(0, [&] {
        for (GradKey* k = First(grad); k; k = Next(k)) {
            BlkWriteBlock(writer, &kGKey, 0);
            BlkWriteBlock(writer, &kTime, ZT_BLOCK_ATTRIBUTE);
            const float time = static_cast<float>(k->time);
            BlkWriteFP(writer, &time, 1);
            BlkWriteEnd(writer);
            EnvSave(k->env, writer);
            BlkWriteEnd(writer);
        }
        return 1;
    });
}

int GradLoad(Grad* grad, IZtBlockRead* reader)
{
    DropBlend(grad);
    while (ListNode* node = RemHead(&grad->keys))
        FreeKey(reinterpret_cast<GradKey*>(node), false);
    while (const uint32_t id = BlkFindBlock(reader, kGradBlocks, 0)) {
        if (id == kGKey.id) {
            GradKey* key = CkptInner<GradKey*>(nullptr, [&] {
                auto* k = static_cast<GradKey*>(StdAlloc(sizeof(GradKey)));
                CkptArm1(
                    0, [](void* p) { FreeKey(static_cast<GradKey*>(p), false); }, k);
                k->env = EnvCreate(grad);
                if (BlkFindBlock(reader, kTimeBlocks, ZT_BLOCKFIND_NEXT) == kTime.id) {
                    float time = 0.0f;
                    BlkReadFP(reader, &time, 1);
                    k->time = time;
                    BlkReadEnd(reader);
                }
                EnvLoad(k->env, reader);
                k->env->port = grad->keyPort;
                return k;
            });
            if (key)
                Insert(grad, key);
        }
        BlkReadEnd(reader);
    }
    return 1;
}

// --- Evaluation ---------------------------------------------------------------------------------

Env* GradGetEnvelope(Grad* grad, double time)
{
    return CkptInner<Env*>(nullptr, [&] {
        std::lock_guard<std::mutex> hold(*static_cast<std::mutex*>(grad->lock));
        return GradBlendLocked(grad, time);
    });
}

} // extern "C"
