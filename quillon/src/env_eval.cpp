// env_eval.cpp -- the value of an envelope at a time: the behaviours outside
// the keys, the slopes of tangent sides by their slope types, and the
// segments between keys (linear, stepped, Hermite, weighted Bezier); value
// bounds, tangent handles and valid times.
//
// Evaluation only reads: slopes are computed when needed, never stored, and
// the span search uses the envelope's key index, which only edits change.
#include <math.h>
#include <stdint.h>

#include <sollum/curvecubic.h>
#include <sollum/mathint.h>

#include "env_internal.h"

namespace {

bool Near(double a, double b)
{
    return fabs(a - b) <= ENV_TIME_TOLERANCE;
}

int32_t SlopeType(const EnvKey* key, int32_t side)
{
    return static_cast<int32_t>(EnvKeySide(key, side)->flags & ENV_SLOPE_TYPE_MASK);
}

EnvKey* FirstKey(const Env* env)
{
    return env->index.count ? static_cast<EnvKey*>(env->index.items[0]) : nullptr;
}

EnvKey* LastKey(const Env* env)
{
    return env->index.count ? static_cast<EnvKey*>(env->index.items[env->index.count - 1]) : nullptr;
}

double InValue(const Env* env, const EnvKey* key)
{
    return EnvSideValue(env, &key->in);
}

double AutoSlope(const Env* env, const EnvKey* key, int32_t type)
{
    const EnvKey* prev = EnvKeyPrev(key);
    const EnvKey* next = EnvKeyNext(key);
    const double in = InValue(env, key);
    const double out = EnvOutValue(env, key);
    if (prev && next) {
        const double prevOut = EnvOutValue(env, prev);
        const double nextIn = InValue(env, next);
        if (type == ENV_SLOPE_AUTO_FLAT && (fabs(in - prevOut) < 1e-4 || fabs(out - nextIn) < 1e-4))
            return 0.0;
        return ((in - prevOut) + (nextIn - out)) / (next->time - prev->time);
    }
    if (!prev && !next)
        return 0.0;
    if (!prev) { // the first key
        const int32_t pre = env->preBehavior;
        if (pre == ENV_CONSTANT || pre == ENV_OSCILLATE)
            return 0.0;
        if (pre == ENV_OFFSET_REPEAT) {
            const EnvKey* last = LastKey(env);
            const EnvKey* beforeLast = EnvKeyPrev(last);
            if (env->postBehavior != ENV_OFFSET_REPEAT || !beforeLast)
                return EnvKeySlope(env, last, 0);
            return ((InValue(env, last) - EnvOutValue(env, beforeLast)) + (InValue(env, next) - out))
                / ((next->time - key->time) + (last->time - beforeLast->time));
        }
        return (InValue(env, next) - out) / (next->time - key->time);
    }
    // The last key.
    const int32_t post = env->postBehavior;
    if (post == ENV_CONSTANT || post == ENV_OSCILLATE)
        return 0.0;
    if (post == ENV_OFFSET_REPEAT) {
        const EnvKey* first = FirstKey(env);
        const EnvKey* second = EnvKeyNext(first);
        if (env->preBehavior != ENV_OFFSET_REPEAT || !second)
            return EnvKeySlope(env, first, 0);
        return ((in - EnvOutValue(env, prev)) + (InValue(env, second) - EnvOutValue(env, first)))
            / ((key->time - prev->time) + (second->time - first->time));
    }
    return (in - EnvOutValue(env, prev)) / (key->time - prev->time);
}

// The effective weight of a side (the manual one, or a third of the span).
double Weight(const EnvKey* key, int32_t side)
{
    const EnvSide* s = EnvKeySide(key, side);
    if ((s->flags & ENV_WEIGHT_MANUAL) && s->weight != 0.0)
        return s->weight;
    const EnvKey* other = side ? EnvKeyNext(key) : EnvKeyPrev(key);
    return other ? fabs(other->time - key->time) / 3.0 : 0.0;
}

double Linear(const Env* env, const EnvKey* p, const EnvKey* n, double t)
{
    const double from = EnvOutValue(env, p);
    return from + (InValue(env, n) - from) * (t - p->time) / (n->time - p->time);
}

double Cubic(const double* c, double u)
{
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

// The cubic coefficients (a, b, c, d) of a Bezier coordinate.
void BezierCoefficients(double p0, double p1, double p2, double p3, double* out)
{
    const double c = 3.0 * (p1 - p0);
    const double b = 3.0 * (p2 - p1) - c;
    out[0] = (p3 - p0) - c - b;
    out[1] = b;
    out[2] = c;
    out[3] = p0;
}

double Weighted(const Env* env, const EnvKey* p, const EnvKey* n, double t)
{
    const double v0 = EnvOutValue(env, p);
    const double v3 = InValue(env, n);
    const double a0 = atan(EnvKeySlope(env, p, 1));
    const double a1 = atan(EnvKeySlope(env, n, 0));
    const double w0 = Weight(p, 1);
    const double w1 = Weight(n, 0);
    double time[4];
    double value[4];
    BezierCoefficients(p->time, p->time + w0 * cos(a0), n->time - w1 * cos(a1), n->time, time);
    BezierCoefficients(v0, v0 + w0 * sin(a0), v3 - w1 * sin(a1), v3, value);
    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.0;
    do {
        mid = lo + (hi - lo) / 2.0;
        if (Cubic(time, mid) > t)
            hi = mid;
        else
            lo = mid;
    } while (hi - lo > 1e-4);
    return Cubic(value, mid);
}

double Segment(const Env* env, const EnvKey* p, const EnvKey* n, double t)
{
    if (env->interpolation == ENV_LINEAR)
        return Linear(env, p, n, t);
    if (env->interpolation == ENV_STEPPED)
        return EnvActiveValue(env, p);
    if (SlopeType(p, 1) == ENV_SLOPE_LINEAR_OUT && SlopeType(n, 0) == ENV_SLOPE_LINEAR_IN)
        return Linear(env, p, n, t);
    if (SlopeType(n, 0) == ENV_SLOPE_STEPPED)
        return EnvOutValue(env, p);
    if ((p->out.flags & ENV_WEIGHT_MANUAL) || (n->in.flags & ENV_WEIGHT_MANUAL))
        return Weighted(env, p, n, t);
    const double span = n->time - p->time;
    double h[4];
    Hermite((t - p->time) / span, h);
    return EnvOutValue(env, p) * h[0] + InValue(env, n) * h[1]
        + span * (EnvKeySlope(env, p, 1) * h[2] + EnvKeySlope(env, n, 0) * h[3]);
}

// The behaviour step: true with the answer in *answer, or false with the
// time mapped into the keys and the offset to add.
bool Behavior(const Env* env, double x, double* t, double* offset, double* answer)
{
    const EnvKey* first = FirstKey(env);
    const EnvKey* last = LastKey(env);
    *t = x;
    *offset = 0.0;
    bool before;
    if (x < first->time - ENV_TIME_TOLERANCE)
        before = true;
    else if (x > last->time + ENV_TIME_TOLERANCE)
        before = false;
    else
        return false;
    const double firstValue = InValue(env, first);
    const double lastValue = EnvOutValue(env, last);
    const double range = last->time - first->time;
    const int32_t code = before ? env->preBehavior : env->postBehavior;
    switch (code) {
    case ENV_RESET:
        *answer = 0.0;
        return true;
    case ENV_CONSTANT:
    case ENV_NONE:
        *answer = before ? firstValue : lastValue;
        return true;
    case ENV_LINEAR_BEHAVIOR:
        if (env->type == ENV_INTEGER)
            *answer = before ? firstValue : lastValue;
        else if (before)
            *answer = firstValue - EnvKeySlope(env, first, 1) * (first->time - x);
        else
            *answer = lastValue + EnvKeySlope(env, last, 0) * (x - last->time);
        return true;
    case ENV_REPEAT:
    case ENV_OSCILLATE:
    case ENV_OFFSET_REPEAT: {
        if (range == 0.0) {
            *answer = lastValue;
            return true;
        }
        const double q = before ? (first->time - x) / range : (x - last->time) / range;
        const double ip = trunc(q);
        const double f = q - ip;
        const double cycles = 1.0 + ip;
        // Far outside, the cycle count only decides the direction of oscillation.
        const bool odd = fabs(cycles) < 9007199254740992.0 ? fmod(cycles, 2.0) != 0.0 : false;
        if (code == ENV_OSCILLATE && odd)
            *t = before ? first->time + range * f : last->time - range * f;
        else
            *t = before ? last->time - range * f : first->time + range * f;
        if (code == ENV_OFFSET_REPEAT)
            *offset = (before ? firstValue - lastValue : lastValue - firstValue) * cycles;
        return false;
    }
    default:
        return false;
    }
}

// The value at x: integer envelopes take the active value of the key at or
// before the time (of the first key before it), float envelopes interpolate.
double ValueAt(const Env* env, double x)
{
    double t = x;
    double offset = 0.0;
    double answer = 0.0;
    if (Behavior(env, x, &t, &offset, &answer))
        return answer;
    EnvKey* prev = nullptr;
    EnvKey* next = nullptr;
    EnvSpan(env, t, &prev, &next);
    double v;
    if (env->type == ENV_INTEGER)
        v = EnvActiveValue(env, prev ? prev : FirstKey(env));
    else if (!prev)
        v = EnvActiveValue(env, next);
    else if (Near(prev->time, t) || !next)
        v = EnvActiveValue(env, prev);
    else
        v = Segment(env, prev, next, t);
    return v + offset;
}

// The least and greatest of the samples from t0 in 200 steps to t1.
template <class Value>
void Bounds(double t0, double t1, Value&& value, double* lo, double* hi)
{
    double min = value(t0);
    double max = min;
    if (t0 != t1) {
        const double step = (t1 - t0) / 200.0;
        for (double t = t0; t1 >= t;) {
            t += step;
            const double v = value(t);
            min = v < min ? v : min;
            max = v > max ? v : max;
        }
    }
    *lo = min;
    *hi = max;
}

} // namespace

// --- Library-wide -------------------------------------------------------------------------------

double EnvKeySlope(const Env* env, const EnvKey* key, int32_t side)
{
    const int32_t type = SlopeType(key, side);
    switch (type) {
    case ENV_SLOPE_MANUAL:
        return EnvKeySide(key, side)->slope;
    case ENV_SLOPE_LINEAR_IN: {
        const EnvKey* prev = EnvKeyPrev(key);
        return prev ? (InValue(env, key) - EnvOutValue(env, prev)) / (key->time - prev->time) : 0.0;
    }
    case ENV_SLOPE_LINEAR_OUT: {
        const EnvKey* next = EnvKeyNext(key);
        return next ? (InValue(env, next) - EnvOutValue(env, key)) / (next->time - key->time) : 0.0;
    }
    case ENV_SLOPE_AUTO:
    case ENV_SLOPE_AUTO_FLAT:
        return AutoSlope(env, key, type);
    default:
        return 0.0;
    }
}

extern "C" {

double EnvEvaluate(Env* env, double time)
{
    if (env->type != ENV_FLOAT || env->index.count == 0)
        return 0.0;
    return ValueAt(env, time);
}

int32_t EnvEvaluateInt(Env* env, double time)
{
    if (env->type != ENV_INTEGER || env->index.count == 0)
        return 0;
    return UmathTruncate(ValueAt(env, time));
}

void EnvBoundsTime(Env* env, double* first, double* last)
{
    const EnvKey* f = FirstKey(env);
    const EnvKey* l = LastKey(env);
    if (first)
        *first = f ? f->time : ENV_TIME_FIRST;
    if (last)
        *last = l ? l->time : ENV_TIME_LAST;
}

int EnvBoundsValue(Env* env, double t0, double t1, double* min, double* max)
{
    double lo = 0.0;
    double hi = 0.0;
    Bounds(
        t0, t1, [&](double t) { return EnvEvaluate(env, t); }, &lo, &hi);
    if (min)
        *min = lo;
    if (max)
        *max = hi;
    return 1;
}

int EnvBoundsValueInt(Env* env, double t0, double t1, int32_t* min, int32_t* max)
{
    double lo = 0.0;
    double hi = 0.0;
    Bounds(
        t0, t1, [&](double t) { return static_cast<double>(EnvEvaluateInt(env, t)); }, &lo, &hi);
    if (min)
        *min = static_cast<int32_t>(lo);
    if (max)
        *max = static_cast<int32_t>(hi);
    return 1;
}

void EnvKeyGetHandle(Env* env, EnvKey* key, double, int32_t side, double* time, double* value)
{
    const EnvSide* s = EnvKeySide(key, side);
    const double v = EnvSideValue(env, (key->flags & ENVKEY_BROKEN_VALUE) ? s : &key->in);
    const double a = atan(EnvKeySlope(env, key, side));
    const double w = Weight(key, side);
    const double sign = side ? 1.0 : -1.0;
    *time = key->time + sign * w * cos(a);
    *value = v + sign * w * sin(a);
}

int EnvTestValidTime(Env* env, double time)
{
    if (env->preBehavior != ENV_NONE && env->postBehavior != ENV_NONE)
        return 1;
    const EnvKey* first = FirstKey(env);
    if (!first)
        return 0;
    if (time < first->time - ENV_TIME_TOLERANCE && env->preBehavior == ENV_NONE)
        return 0;
    if (time > LastKey(env)->time + ENV_TIME_TOLERANCE && env->postBehavior == ENV_NONE)
        return 0;
    return 1;
}

} // extern "C"
