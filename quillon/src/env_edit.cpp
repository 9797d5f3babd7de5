// env_edit.cpp -- the undoable edits of a key's values and tangents and of an
// envelope's settings: tangent values, the active side, breaking and
// unifying, slopes, slope types, weight types and weights, raw tangent
// stores, tangent inversion, values in bulk, behaviours and interpolation.
//
// Exchange-style records swap what they hold with the live value, so each
// application undoes the previous one; flag-style records take a code.
//
// Sections: helpers; tangent values; breaking; slopes and weights; inversion;
// values in bulk; settings.
#include <math.h>
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/undo.h>

#include "env_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------------

bool HasNeighbour(EnvKey* key, int32_t side)
{
    return (side ? EnvKeyNext(key) : EnvKeyPrev(key)) != nullptr;
}

// The slope a side has now: the stored one of a manual side, else computed.
double CurrentSlope(Env* env, EnvKey* key, int32_t side)
{
    return EnvKeySlope(env, key, side);
}

// --- Tangent values -----------------------------------------------------------------------------

struct TangentValueStep
{
    Env* env;
    EnvKey* key;
    double value;
    int32_t valueInt;
    int32_t side;
};

void TangentValueAction(void* data, int32_t, void*)
{
    auto* r = static_cast<TangentValueStep*>(data);
    EnvKey* key = r->key;
    EnvSide* side = EnvKeySide(key, r->side);
    // The value handed back is the side's on a key broken in value, else the in value.
    EnvSide* from = (key->flags & ENVKEY_BROKEN_VALUE) ? side : &key->in;
    if (r->env->type == ENV_INTEGER) {
        const int32_t old = from->valueInt;
        side->valueInt = r->valueInt;
        r->valueInt = old;
    } else {
        const double old = from->value;
        side->value = r->value;
        r->value = old;
    }
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
}

void SetTangentValue(Env* env, EnvKey* key, int32_t side, double value, int32_t valueInt)
{
    EnvApplyRecord<TangentValueStep>(1, TangentValueAction, EnvFreeStep<TangentValueStep>,
                                     [&](TangentValueStep* r) {
                                         r->env = env;
                                         r->key = key;
                                         r->side = side ? 1 : 0;
                                         r->value = value;
                                         r->valueInt = valueInt;
                                     });
}

// --- Breaking and unifying ----------------------------------------------------------------------

// The in side's contents, copied over the out side when a key is broken or
// unified (code 1 sets the break bits, code 0 clears them).
struct BreakStep
{
    Env* env;
    EnvKey* key;
    uint32_t types;
    double slope;
    double weight;
    double value;
    uint32_t slopeType;
    uint32_t manualWeight;
};

void BreakAction(void* data, int32_t code, void*)
{
    auto* r = static_cast<BreakStep*>(data);
    EnvKey* key = r->key;
    EnvSide* out = &key->out;
    switch (r->types) {
    case ENVKEY_BROKEN_VALUE:
        if (r->env->type == ENV_INTEGER) {
            const double old = out->valueInt;
            const double v = r->value;
            out->valueInt = v >= 2147483647.0 ? INT32_MAX
                : v <= -2147483648.0          ? INT32_MIN
                                              : static_cast<int32_t>(v);
            r->value = old;
        } else {
            std::swap(out->value, r->value);
        }
        break;
    case ENVKEY_BROKEN_SLOPE: {
        const uint32_t type = out->flags & ENV_SLOPE_TYPE_MASK;
        out->flags = (out->flags & ~ENV_SLOPE_TYPE_MASK) | (r->slopeType & ENV_SLOPE_TYPE_MASK);
        r->slopeType = type;
        std::swap(out->slope, r->slope);
        break;
    }
    case ENVKEY_BROKEN_WEIGHT: {
        const uint32_t manual = (out->flags & ENV_WEIGHT_MANUAL) ? 1 : 0;
        out->flags = r->manualWeight ? (out->flags | ENV_WEIGHT_MANUAL) : (out->flags & ~ENV_WEIGHT_MANUAL);
        r->manualWeight = manual;
        std::swap(out->weight, r->weight);
        break;
    }
    default: // several types at once exchange nothing
        break;
    }
    if (code)
        key->flags |= r->types;
    else
        key->flags &= ~r->types;
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
    UndoNewCode(code ? 0 : 1);
}

void BreakOrUnify(Env* env, EnvKey* key, uint32_t types, int32_t code)
{
    // The in side as it is now (its slope as computed, so a manual copy keeps it).
    const double slope = CurrentSlope(env, key, 0);
    EnvApplyRecord<BreakStep>(code, BreakAction, EnvFreeStep<BreakStep>, [&](BreakStep* r) {
        r->env = env;
        r->key = key;
        r->types = types;
        r->slope = slope;
        r->weight = key->in.weight;
        r->value = EnvSideValue(env, &key->in);
        r->slopeType = key->in.flags & ENV_SLOPE_TYPE_MASK;
        r->manualWeight = (key->in.flags & ENV_WEIGHT_MANUAL) ? 1 : 0;
    });
}

// --- Slopes and weights -------------------------------------------------------------------------

struct SlopeStep
{
    Env* env;
    EnvKey* key;
    int32_t side;
    double slope;
};

void SlopeAction(void* data, int32_t, void*)
{
    auto* r = static_cast<SlopeStep*>(data);
    EnvKey* key = r->key;
    const double old = EnvKeySide(key, r->side)->slope;
    if (key->flags & ENVKEY_BROKEN_SLOPE) {
        EnvKeySide(key, r->side)->slope = r->slope;
    } else {
        key->in.slope = r->slope;
        key->out.slope = r->slope;
    }
    r->slope = old;
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
}

struct SlopeTypeStep
{
    Env* env;
    EnvKey* key;
    int32_t side;
    uint32_t type;
    double slope;
    double inWeight;
    double outWeight;
};

void SetType(EnvSide* side, uint32_t type)
{
    side->flags = (side->flags & ~ENV_SLOPE_TYPE_MASK) | (type & ENV_SLOPE_TYPE_MASK);
}

void SlopeTypeAction(void* data, int32_t, void*)
{
    auto* r = static_cast<SlopeTypeStep*>(data);
    EnvKey* key = r->key;
    EnvSide* side = EnvKeySide(key, r->side);
    const uint32_t oldType = side->flags & ENV_SLOPE_TYPE_MASK;
    const double oldSlope = side->slope;
    const double oldIn = key->in.weight;
    const double oldOut = key->out.weight;
    if (key->flags & ENVKEY_BROKEN_SLOPE) {
        SetType(side, r->type);
        side->slope = r->slope;
        side->weight = r->side ? r->outWeight : r->inWeight;
    } else {
        SetType(&key->in, r->type);
        SetType(&key->out, r->type);
        key->in.slope = r->slope;
        key->out.slope = r->slope;
        key->in.weight = r->inWeight;
        key->out.weight = r->outWeight;
    }
    r->type = oldType;
    r->slope = oldSlope;
    r->inWeight = oldIn;
    r->outWeight = oldOut;
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
}

// The manual-weight bits and both weights exchanged with the record's. The
// weights travel too, so undoing a change of weight type gives the old
// weights back.
struct WeightTypeStep
{
    Env* env;
    EnvKey* key;
    uint32_t inFlags;
    uint32_t outFlags;
    double inWeight;
    double outWeight;
};

void WeightTypeAction(void* data, int32_t, void*)
{
    auto* r = static_cast<WeightTypeStep*>(data);
    EnvKey* key = r->key;
    const uint32_t in = key->in.flags & ENV_WEIGHT_MANUAL;
    const uint32_t out = key->out.flags & ENV_WEIGHT_MANUAL;
    key->in.flags = (key->in.flags & ~ENV_WEIGHT_MANUAL) | r->inFlags;
    key->out.flags = (key->out.flags & ~ENV_WEIGHT_MANUAL) | r->outFlags;
    r->inFlags = in;
    r->outFlags = out;
    std::swap(key->in.weight, r->inWeight);
    std::swap(key->out.weight, r->outWeight);
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
}

struct WeightStep
{
    Env* env;
    EnvKey* key;
    int32_t side;
    double weight;
};

void WeightAction(void* data, int32_t, void*)
{
    auto* r = static_cast<WeightStep*>(data);
    EnvKey* key = r->key;
    const int32_t s = r->side;
    const double old = EnvKeyGetWeightValue(key, s);
    double weight = r->weight;
    if (HasNeighbour(key, s)) {
        const double limit = 4.0 / 3.0 * EnvKeyGetSpan(key, s);
        const double c = cos(atan(CurrentSlope(r->env, key, s)));
        if (weight * c > limit)
            weight = limit / c;
    }
    EnvSide* side = EnvKeySide(key, s);
    if (key->flags & ENVKEY_BROKEN_WEIGHT) {
        side->weight = std::max(weight, 0.01);
    } else {
        side->weight = weight;
        const int32_t o = s ? 0 : 1;
        // A side without a weight before gives no ratio: the other side stays.
        if (old != 0.0 && HasNeighbour(key, o))
            EnvKeySide(key, o)->weight = weight / old * EnvKeyGetWeightValue(key, o);
    }
    r->weight = old;
    EnvNotify(r->env, ENVEV_KEY_CHANGE, key);
}

// --- Inversion ----------------------------------------------------------------------------------

struct InvertStep
{
    Env* env;
    EnvKey* key;
    int32_t swap;
};

// Exchanges the two sides (keeping the key's value on a key not broken in
// value) and negates both slopes; applying twice restores the key.
void ExchangeSides(EnvKey* key)
{
    std::swap(key->in, key->out);
    if (!(key->flags & ENVKEY_BROKEN_VALUE)) {
        // The values go back to their sides: the key keeps its value.
        unsigned char tmp[sizeof(double)];
        memcpy(tmp, &key->in.value, sizeof tmp);
        memcpy(&key->in.value, &key->out.value, sizeof tmp);
        memcpy(&key->out.value, tmp, sizeof tmp);
    }
}

void InvertAction(void* data, int32_t, void*)
{
    auto* r = static_cast<InvertStep*>(data);
    EnvKey* key = r->key;
    if (r->swap)
        ExchangeSides(key);
    key->in.slope = -key->in.slope;
    key->out.slope = -key->out.slope;
    EnvNotify(r->env, ENVEV_BULK, nullptr);
}

// --- Settings -----------------------------------------------------------------------------------

struct BehaviorStep
{
    Env* env;
    int32_t behavior;
    int32_t which; // 0 pre, 1 post
};

void BehaviorAction(void* data, int32_t, void*)
{
    auto* r = static_cast<BehaviorStep*>(data);
    std::swap(r->which ? r->env->postBehavior : r->env->preBehavior, r->behavior);
    EnvNotify(r->env, ENVEV_BULK, EnvFirstKey(r->env));
}

void SetBehavior(Env* env, int32_t behavior, int32_t which)
{
    if ((which ? env->postBehavior : env->preBehavior) == behavior)
        return;
    EnvApplyRecord<BehaviorStep>(1, BehaviorAction, EnvFreeStep<BehaviorStep>, [&](BehaviorStep* r) {
        r->env = env;
        r->behavior = behavior;
        r->which = which;
    });
}

struct InterpolationStep
{
    Env* env;
    int32_t mode;
};

void InterpolationAction(void* data, int32_t, void*)
{
    auto* r = static_cast<InterpolationStep*>(data);
    std::swap(r->env->interpolation, r->mode);
    EnvNotify(r->env, ENVEV_BULK, nullptr);
}

// Sets every key's value in one undo block.
template <class Fn>
void SetAllValues(Env* env, Fn fn)
{
    CkptInnerVoid([&] {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        CkptArm1(
            1, [](void*) { UndoBlockEnd(); }, nullptr);
        for (uint32_t i = 0; i < env->index.count; ++i)
            fn(EnvKeyAtIndex(env, i));
    });
}

} // namespace

// --- Shared with the other editing sources ------------------------------------------------------

void EnvKeyExchangeSides(EnvKey* key)
{
    ExchangeSides(key);
    key->in.slope = -key->in.slope;
    key->out.slope = -key->out.slope;
}

extern "C" {

// --- Tangent values -----------------------------------------------------------------------------

void EnvKeySetTangentValue(Env* env, EnvKey* key, int32_t side, double value)
{
    if (env && key && env->type == ENV_FLOAT)
        SetTangentValue(env, key, side, value, 0);
}

void EnvKeySetTangentValueInt(Env* env, EnvKey* key, int32_t side, int32_t value)
{
    if (env && key && env->type == ENV_INTEGER)
        SetTangentValue(env, key, side, 0.0, value);
}

int EnvKeySetActiveValue(Env* env, EnvKey* key, int32_t side)
{
    if (side < 0 || side > 1 || (side == 1 && (key->flags & 0xffff) == 0))
        return 0;
    const uint32_t flags = side ? (key->flags | ENVKEY_OUT_ACTIVE) : (key->flags & ~ENVKEY_OUT_ACTIVE);
    if (flags == key->flags)
        return 0;
    key->flags = flags;
    EnvNotify(env, ENVEV_KEY_CHANGE, key);
    return 1;
}

// --- Breaking and unifying ----------------------------------------------------------------------

int EnvKeyBreak(Env* env, EnvKey* key, uint32_t types)
{
    if (key->flags & types) {
        DBprintf("Key is already broken\n");
        return 0;
    }
    BreakOrUnify(env, key, types, 1);
    return 1;
}

int EnvKeyUnify(Env* env, EnvKey* key, uint32_t types)
{
    if (!(key->flags & types)) {
        DBprintf("Key is not broken\n");
        return 0;
    }
    BreakOrUnify(env, key, types, 0);
    return 1;
}

int EnvKeyUnifyAll(Env* env, EnvKey* key)
{
    int any = 0;
    for (uint32_t type : {ENVKEY_BROKEN_VALUE, ENVKEY_BROKEN_SLOPE, ENVKEY_BROKEN_WEIGHT})
        any |= EnvKeyUnify(env, key, type);
    return any;
}

// --- Slopes and weights -------------------------------------------------------------------------

void EnvKeySetSlopeValue(Env* env, EnvKey* key, int32_t side, double slope)
{
    EnvApplyRecord<SlopeStep>(1, SlopeAction, EnvFreeStep<SlopeStep>, [&](SlopeStep* r) {
        r->env = env;
        r->key = key;
        r->side = side ? 1 : 0;
        r->slope = slope;
    });
}

void EnvKeySetSlopeType(Env* env, EnvKey* key, int32_t side, int32_t type)
{
    if (type < 0 || type > 255)
        return;
    const bool own = side == 1 && (key->flags & 0xffff);
    const uint32_t current = (own ? key->out.flags : key->in.flags) & ENV_SLOPE_TYPE_MASK;
    if (current & static_cast<uint32_t>(type))
        return;
    const int32_t s = side ? 1 : 0;
    // The slope the side has now: a side turned manual keeps it.
    const double slope = CurrentSlope(env, key, s);
    EnvApplyRecord<SlopeTypeStep>(1, SlopeTypeAction, EnvFreeStep<SlopeTypeStep>, [&](SlopeTypeStep* r) {
        r->env = env;
        r->key = key;
        r->side = s;
        r->type = static_cast<uint32_t>(type);
        r->slope = slope;
        r->inWeight = EnvKeyGetSpan(key, 0) / 3.0;
        r->outWeight = EnvKeyGetSpan(key, 1) / 3.0;
    });
}

void EnvKeySetWeightType(Env* env, EnvKey* key, int32_t side, int32_t type)
{
    if (type != 0 && type != ENV_WEIGHT_MANUAL)
        return;
    const uint32_t bit = static_cast<uint32_t>(type);
    uint32_t in = key->in.flags & ENV_WEIGHT_MANUAL;
    uint32_t out = key->out.flags & ENV_WEIGHT_MANUAL;
    double inWeight = key->in.weight;
    double outWeight = key->out.weight;
    if (key->flags & ENVKEY_BROKEN_WEIGHT) {
        uint32_t& mine = side ? out : in;
        if (mine == bit)
            return; // nothing changes: no undo step
        mine = bit;
        (side ? outWeight : inWeight) = 0.0;
    } else {
        if (in == bit && out == bit)
            return;
        in = out = bit;
        inWeight = outWeight = 0.0;
    }
    EnvApplyRecord<WeightTypeStep>(1, WeightTypeAction, EnvFreeStep<WeightTypeStep>, [&](WeightTypeStep* r) {
        r->env = env;
        r->key = key;
        r->inFlags = in;
        r->outFlags = out;
        r->inWeight = inWeight;
        r->outWeight = outWeight;
    });
}

void EnvKeySetWeightValue(Env* env, EnvKey* key, int32_t side, double weight)
{
    EnvApplyRecord<WeightStep>(1, WeightAction, EnvFreeStep<WeightStep>, [&](WeightStep* r) {
        r->env = env;
        r->key = key;
        r->side = side ? 1 : 0;
        r->weight = weight;
    });
}

void EnvKeySetWeightValueD(EnvKey* key, int32_t side, double weight)
{
    EnvKeySide(key, side)->weight = weight;
}

void EnvKeySetRawTangents(Env* env, EnvKey* key, int32_t side, double value, int32_t slopeType, double slope,
                          int32_t weightType, double weight)
{
    EnvSide* s = EnvKeySide(key, side);
    if (key->flags & ENVKEY_BROKEN_SLOPE) {
        s->slope = slope;
    } else {
        key->in.slope = slope;
        key->out.slope = slope;
    }
    if (key->flags & ENVKEY_BROKEN_WEIGHT) {
        s->weight = weight;
    } else {
        key->in.weight = weight;
        key->out.weight = weight;
    }
    if (env && env->type == ENV_INTEGER)
        s->valueInt = static_cast<int32_t>(value);
    else
        s->value = value;
    SetType(s, static_cast<uint32_t>(slopeType));
    s->flags =
        (weightType & ENV_WEIGHT_MANUAL) ? (s->flags | ENV_WEIGHT_MANUAL) : (s->flags & ~ENV_WEIGHT_MANUAL);
}

// --- Inversion ----------------------------------------------------------------------------------

void EnvKeyTangentInvert(Env* env, EnvKey* key, int swap)
{
    EnvApplyRecord<InvertStep>(1, InvertAction, EnvFreeStep<InvertStep>, [&](InvertStep* r) {
        r->env = env;
        r->key = key;
        r->swap = swap;
    });
}

// --- Values in bulk -----------------------------------------------------------------------------

void EnvShiftValues(Env* env, double offset)
{
    SetAllValues(env, [&](EnvKey* key) { EnvKeySetValue(env, key, EnvKeyValue(key) + offset); });
}

void EnvShiftValuesInt(Env* env, int32_t offset)
{
    SetAllValues(env, [&](EnvKey* key) { EnvKeySetValueInt(env, key, EnvKeyValueInt(key) + offset); });
}

void EnvScaleValues(Env* env, double pivot, double factor)
{
    if (env->type != ENV_FLOAT)
        return;
    SetAllValues(env,
                 [&](EnvKey* key) { EnvKeySetValue(env, key, (EnvKeyValue(key) - pivot) * factor + pivot); });
}

// --- Settings -----------------------------------------------------------------------------------

void EnvSetPreBehavior(Env* env, int32_t behavior)
{
    SetBehavior(env, behavior, 0);
}

void EnvSetPostBehavior(Env* env, int32_t behavior)
{
    SetBehavior(env, behavior, 1);
}

void EnvSetInterpolation(Env* env, int32_t mode)
{
    EnvApplyRecord<InterpolationStep>(1, InterpolationAction, EnvFreeStep<InterpolationStep>,
                                      [&](InterpolationStep* r) {
                                          r->env = env;
                                          r->mode = mode;
                                      });
}

int32_t EnvPreBehavior(Env* env)
{
    return env->preBehavior;
}

int32_t EnvPostBehavior(Env* env)
{
    return env->postBehavior;
}

int32_t EnvInterpolation(Env* env)
{
    return env->interpolation;
}

} // extern "C"
