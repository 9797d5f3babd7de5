// grad.h -- gradients: curves of output values against an input value that
// change over time, and gradient stacks, their evaluated form.
//
// A gradient's keys lie along time; each holds an envelope whose key times
// are input values. The curve at a time is the envelope of the key at that
// time, or a blend of the two keys around it. All key envelopes of a
// gradient hold the same number of keys while keys are added and removed
// inside undo blocks: a key added to or removed from one is added to or
// removed from all. Gradient key times compare with DCompare.
//
// A gradient stack is a function of one input value: a chain of filters,
// each of which may read the value of the chain below it. Chains are shared
// between stacks by reference counting. The "gradstack" value type holds a
// stack; its query 9 gives a "gradstack.eval" object (IZtGradientEval).
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/list.h>
#include <sollum/port.h>

#include <quillon/env.h>
#include <quillon/export.h>

// Events on a gradient's port (data: GradEvent)
enum {
    GRADEV_DESTROY = 257,
    GRADEV_KEY_ADD = 259,
    GRADEV_KEY_CHANGE = 260, // a key's envelope changed
    GRADEV_KEY_REMOVE = 261, // sent before the key goes
    GRADEV_KEY_TIME = 262,
    GRADEV_TYPES = 263,
    GRADEV_BULK = 264, // behaviours taken from a key envelope, keys cleared, copied
};

typedef struct GradKey
{
    ListNode link;
    Env* env; // owned; its key times are input values
    double time;
} GradKey;

typedef struct Grad
{
    void* data;
    void* inputType; // value types of the input and output (ExoType)
    void* outputType;
    Port* port;    // the gradient's change port, or null
    Port* keyPort; // every key envelope and the blend report here
    Env* blended;  // the last blend, or null
    int32_t preBehavior;
    int32_t postBehavior;
    double blendedTime; // ENV_TIME_FIRST when there is no blend
    ListHeader keys;    // GradKey, by time
    void* lock;         // guards the blend for readers on other threads
} Grad;

typedef struct GradEvent
{
    Grad* grad;
    GradKey* key;
    double start;
    double end;
} GradEvent;

typedef struct GradFilter GradFilter;

// A stack: its top filter, or null when empty.
typedef struct GradStack
{
    GradFilter* top;
} GradStack;

// A filter's value at the input; below is the stack under the filter.
typedef double (*GradFilterFn)(void* data, GradStack* below, double input);
typedef void (*GradFilterFreeFn)(void* data);

QUILLON_EXTERN_C_BEGIN

// --- The module ------------------------------------------------------------------------------

// Counted; the first start registers "gradstack" and "gradstack.eval".
QUILLON_API int GradientStartup(void);
QUILLON_API void GradientShutdown(void);

// --- Gradients -------------------------------------------------------------------------------

QUILLON_API Grad* GradCreate(void* data);
// Sends GRADEV_DESTROY; the key envelopes go undoably.
QUILLON_API void GradDestroy(Grad* grad);
QUILLON_API void GradDestroyNoUndo(Grad* grad);
// dst takes copies of src's keys and its value types (not its data or port).
QUILLON_API int GradCopy(Grad* dst, Grad* src);
QUILLON_API void GradClearKeys(Grad* grad);
QUILLON_API void* GradGetData(Grad* grad);
QUILLON_API void GradSetData(Grad* grad, void* data);
QUILLON_API void GradSetPort(Grad* grad, Port* port);
QUILLON_API void GradSetIOTypes(Grad* grad, void* input, void* output);
QUILLON_API void GradIOTypes(Grad* grad, void** input, void** output);
// which 0: before the first key; else after the last.
QUILLON_API void GradSetBehavior(Grad* grad, int32_t which, int32_t behavior);
QUILLON_API int32_t GradBehavior(Grad* grad, int32_t which);
// "gkey" blocks, each with the key's time and envelope; 1.
QUILLON_API int GradSave(Grad* grad, IZtBlockWrite* writer);
// Replaces the keys by those of the "gkey" blocks (no undo step); 1.
QUILLON_API int GradLoad(Grad* grad, IZtBlockRead* reader);

// --- Keys ------------------------------------------------------------------------------------

// The key at the time (DCompare), or a new key holding the envelope (the
// gradient takes it over).
QUILLON_API GradKey* GradCreateKey(Grad* grad, Env* envelope, double time);
QUILLON_API void GradDeleteKey(Grad* grad, GradKey* key);
QUILLON_API GradKey* GradFirstKey(Grad* grad);
QUILLON_API GradKey* GradLastKey(Grad* grad);
QUILLON_API GradKey* GradNextKey(Grad* grad, double time);
QUILLON_API GradKey* GradPrevKey(Grad* grad, double time);
QUILLON_API GradKey* GradGetKey(Grad* grad, double time);
QUILLON_API double GradKeyTime(GradKey* key);
QUILLON_API Env* GradKeyEnvelope(GradKey* key);
QUILLON_API int GradIsAnimated(Grad* grad);
QUILLON_API void GradKeySetTime(Grad* grad, GradKey* key, double time);
// To the nearer frame (a half frame goes down).
QUILLON_API void GradKeyQuantise(Grad* grad, GradKey* key);
QUILLON_API void GradShiftAllKeys(Grad* grad, double offset);
QUILLON_API void GradScaleAllKeys(Grad* grad, double pivot, double factor);

// --- Evaluation ------------------------------------------------------------------------------

// The curve at the time: a key's envelope or the blend (owned by the
// gradient, valid until the next call). Main thread.
QUILLON_API Env* GradGetEnvelope(Grad* grad, double time);

// --- Gradient stacks -------------------------------------------------------------------------

QUILLON_API GradStack* GradStackCreate(void);
// A stack sharing the source's filters.
QUILLON_API GradStack* GradStackCopy(GradStack* stack);
QUILLON_API void GradStackDestroy(GradStack* stack);
QUILLON_API int GradStackAddFilter(GradStack* stack, void* data, GradFilterFn evaluate,
                                   GradFilterFreeFn free);
// A filter of a private copy of the envelope: its value plus weight times
// the value below.
QUILLON_API int GradStackAddEnvelope(GradStack* stack, Env* envelope, double weight);
// scale times the value below plus offset (offset alone for scale 0).
QUILLON_API int GradStackAddLinear(GradStack* stack, double scale, double offset);
// An envelope filter of the gradient's curve at the time, built and copied
// under the gradient's lock: any thread may call it while the main thread
// changes nothing.
QUILLON_API int GradStackAddGradient(GradStack* stack, Grad* grad, double time, double weight);
// 0 for an empty stack or an input that is not a finite 32-bit float.
QUILLON_API double GradStackEvaluate(GradStack* stack, double input);

QUILLON_EXTERN_C_END
