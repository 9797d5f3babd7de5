// env.h -- envelopes: keyed animation curves, with float or integer values,
// their keys and tangent sides, and their evaluation at a time.
//
// Keys are kept in time order; two keys closer than ENV_TIME_TOLERANCE count
// as one time. Every change of keys or settings is undoable and reported on
// the envelope's port (when it has one). Envelopes are changed on one thread
// at a time; evaluation changes nothing, so any number of threads may
// evaluate an envelope that nobody changes meanwhile.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/port.h>

#include <quillon/export.h>

#define ENV_TIME_TOLERANCE 1e-4
// The whole time range that every envelope event names.
#define ENV_TIME_FIRST (-33600000.0)
#define ENV_TIME_LAST 33600000.0

// Envelope types
enum {
    ENV_FLOAT = 0,
    ENV_INTEGER = 1,
};

// Interpolations
enum {
    ENV_CURVE = 0,
    ENV_LINEAR = 1,
    ENV_STEPPED = 2,
};

// Behaviours before the first and after the last key
enum {
    ENV_RESET = 0,
    ENV_CONSTANT = 1,
    ENV_REPEAT = 2,
    ENV_OSCILLATE = 3,
    ENV_OFFSET_REPEAT = 4,
    ENV_LINEAR_BEHAVIOR = 5,
    ENV_NONE = 6,
};

// Key flags: the break types, the active side; bits 16 and up are user flags.
enum {
    ENVKEY_BROKEN_VALUE = 0x1,
    ENVKEY_BROKEN_SLOPE = 0x2,
    ENVKEY_BROKEN_WEIGHT = 0x4,
    ENVKEY_OUT_ACTIVE = 0x8,
};

// Slope types (the low byte of a side's flags) and the manual-weight bit.
enum {
    ENV_SLOPE_MANUAL = 0,
    ENV_SLOPE_AUTO = 1,
    ENV_SLOPE_LINEAR_IN = 2,
    ENV_SLOPE_LINEAR_OUT = 4,
    ENV_SLOPE_FLAT = 8,
    ENV_SLOPE_AUTO_FLAT = 16,
    ENV_SLOPE_STEPPED = 32,
    ENV_SLOPE_TYPE_MASK = 0xff,
    ENV_WEIGHT_MANUAL = 0x100,
};

// Events on an envelope's port (data: EnvEvent)
enum {
    ENVEV_DESTROY = 1,
    ENVEV_KEY_ADD = 2,
    ENVEV_KEY_CHANGE = 3,
    ENVEV_KEY_TIME = 4,
    ENVEV_KEY_REMOVE = 5, // sent before the key goes
    ENVEV_BULK = 6,
};

// One side of a key: side 0 is the incoming side, side 1 the outgoing one.
typedef struct EnvSide
{
    uint32_t flags; // slope type, ENV_WEIGHT_MANUAL; bits 16 and up: user flags
    union
    {
        double value;     // float envelopes
        int32_t valueInt; // integer envelopes
    };
    double slope;  // value units per second
    double weight; // handle length; 0: automatic
} EnvSide;

typedef struct EnvKey
{
    ListNode link;
    double time;
    uint32_t flags; // ENVKEY_*
    EnvSide in;
    EnvSide out;
} EnvKey;

typedef struct Env
{
    void* data;
    Port* port; // null: no events
    int32_t type;
    int32_t interpolation;
    int32_t preBehavior;
    int32_t postBehavior;
    ListHeader keys; // EnvKey, by time
    OrdArray index;  // the same keys by time, for the span search
} Env;

typedef struct EnvEvent
{
    Env* env;
    EnvKey* key;
    double start;
    double end;
} EnvEvent;

QUILLON_EXTERN_C_BEGIN

// --- Envelopes -----------------------------------------------------------------

QUILLON_API Env* EnvCreate(void* data);
QUILLON_API Env* EnvCreateInt(void* data);
// Sends ENVEV_DESTROY and removes the keys undoably; the record lives on
// while an undo step may bring the envelope back.
QUILLON_API void EnvDestroy(Env* env);
QUILLON_API void EnvDestroyNoUndo(Env* env);
// Replaces dst's keys and settings by copies of src's, converting the values
// between integer and float envelopes.
QUILLON_API void EnvCopy(Env* dst, Env* src);
QUILLON_API void EnvClearKeys(Env* env);
QUILLON_API int32_t EnvType(Env* env);
QUILLON_API void* EnvData(Env* env);
QUILLON_API void EnvSetData(Env* env, void* data);
QUILLON_API void EnvSetPort(Env* env, Port* port);
QUILLON_API ListHeader* EnvGetKeyList(Env* env);
// Kept for callers of the old interface; they change nothing.
QUILLON_API void EnvClampAll(Env* env);
QUILLON_API void EnvShiftKeys(Env* env, double offset);
QUILLON_API void EnvScaleKeys(Env* env, double pivot, double factor);

// Defaults for new keys and envelopes (process-wide).
QUILLON_API int32_t EnvKeyDefaultSlopeType(void);
QUILLON_API void EnvKeySetDefaultSlopeType(int32_t type); // undoable
QUILLON_API int32_t EnvGetDefaultInterpolation(void);
QUILLON_API void EnvSetDefaultInterpolation(int32_t interpolation);
QUILLON_API int32_t EnvGetDefaultBehavior(void);
QUILLON_API void EnvSetDefaultBehavior(int32_t behavior);

// --- Keys ----------------------------------------------------------------------

QUILLON_API EnvKey* EnvFirstKey(Env* env);
QUILLON_API EnvKey* EnvLastKey(Env* env);
// The key at the time (within the tolerance), or null.
QUILLON_API EnvKey* EnvGetKey(Env* env, double time);
// The first key later (the last key earlier) than the time by more than the tolerance.
QUILLON_API EnvKey* EnvNextKey(Env* env, double time);
QUILLON_API EnvKey* EnvPrevKey(Env* env, double time);
QUILLON_API double EnvKeyTime(EnvKey* key);
// Side 0: the time from the previous key; side 1: to the next key; 0 without one.
QUILLON_API double EnvKeyGetSpan(EnvKey* key, int32_t side);
QUILLON_API int EnvIsAnimated(Env* env);

// A key at the time with the value (an existing key there takes the value);
// null on an integer envelope. New keys send ENVEV_KEY_ADD only.
QUILLON_API EnvKey* EnvAddKey(Env* env, double time, double value);
// The same for integer envelopes; null on a float envelope.
QUILLON_API EnvKey* EnvAddKeyInt(Env* env, double time, int32_t value);
QUILLON_API void EnvDelKey(Env* env, EnvKey* key);

// The active value: the out side's when the key is broken in value and its
// out side is active, else the in side's (0 for a null key).
QUILLON_API double EnvKeyValue(EnvKey* key);
QUILLON_API int32_t EnvKeyValueInt(EnvKey* key);
QUILLON_API double EnvKeyGetTangentValue(EnvKey* key, int32_t side);
QUILLON_API int32_t EnvKeyGetTangentValueInt(EnvKey* key, int32_t side);
// The side's slope: the stored one for a manual side, else as computed.
QUILLON_API double EnvKeyGetSlopeValue(EnvKey* key, int32_t side);
QUILLON_API int32_t EnvKeyGetSlopeType(EnvKey* key, int32_t side);
// ENV_WEIGHT_MANUAL or 0.
QUILLON_API int32_t EnvKeyGetWeightType(EnvKey* key, int32_t side);
// The effective weight: a manual non-zero weight, else a third of the span.
QUILLON_API double EnvKeyGetWeightValue(EnvKey* key, int32_t side);
QUILLON_API int EnvKeyIsBroken(EnvKey* key, uint32_t types);
QUILLON_API uint32_t EnvKeyGetBreakTypes(EnvKey* key);
// 0 for an unbroken key, else 1 when the out side is active.
QUILLON_API int EnvKeyGetActiveValue(EnvKey* key);
QUILLON_API int EnvKeySetUserFlag(Env* env, EnvKey* key, uint32_t mask);
QUILLON_API int EnvKeyClearUserFlag(Env* env, EnvKey* key, uint32_t mask);
QUILLON_API int EnvKeyGetUserFlag(EnvKey* key, uint32_t mask);
// Side 1 has user flags of its own only while the key is broken.
QUILLON_API void EnvKeyTangentSetUserFlag(EnvKey* key, int32_t side, uint32_t mask);
QUILLON_API void EnvKeyTangentClearUserFlag(EnvKey* key, int32_t side, uint32_t mask);
// -1 for side 1 of an unbroken key, else 1 or 0.
QUILLON_API int EnvKeyTangentGetUserFlag(EnvKey* key, int32_t side, uint32_t mask);
// A copy of the whole record (links included: the caller links it).
QUILLON_API EnvKey* EnvKeyCopy(EnvKey* key);
QUILLON_API void EnvKeyFree(EnvKey* key);

// --- Key edits (undoable; ENVEV_KEY_CHANGE or ENVEV_BULK) -----------------------------------

// The active side's value on a key broken in value, else the in side's;
// each on its own kind of envelope only.
QUILLON_API void EnvKeySetValue(Env* env, EnvKey* key, double value);
QUILLON_API void EnvKeySetValueInt(Env* env, EnvKey* key, int32_t value);
// The side's own value, also on a key not broken in value.
QUILLON_API void EnvKeySetTangentValue(Env* env, EnvKey* key, int32_t side, double value);
QUILLON_API void EnvKeySetTangentValueInt(Env* env, EnvKey* key, int32_t side, int32_t value);
// Not undoable: 1 when the active side changed.
QUILLON_API int EnvKeySetActiveValue(Env* env, EnvKey* key, int32_t side);
// Break types (ENVKEY_BROKEN_*): breaking and unifying copy the in side over
// the out side. 0 with "Key is already broken" / "Key is not broken".
QUILLON_API int EnvKeyBreak(Env* env, EnvKey* key, uint32_t types);
QUILLON_API int EnvKeyUnify(Env* env, EnvKey* key, uint32_t types);
QUILLON_API int EnvKeyUnifyAll(Env* env, EnvKey* key);
// Both slopes of a key not broken in slope; it counts on manual sides only.
QUILLON_API void EnvKeySetSlopeValue(Env* env, EnvKey* key, int32_t side, double slope);
// Also resets the weights to a third of the spans; a type the side has
// already does nothing (manual, 0, always applies).
QUILLON_API void EnvKeySetSlopeType(Env* env, EnvKey* key, int32_t side, int32_t type);
// 0 (automatic) or ENV_WEIGHT_MANUAL; no step when nothing changes.
QUILLON_API void EnvKeySetWeightType(Env* env, EnvKey* key, int32_t side, int32_t type);
// Cut to 4/3 of the span; on a key not broken in weight the other side
// scales by the same ratio.
QUILLON_API void EnvKeySetWeightValue(Env* env, EnvKey* key, int32_t side, double weight);
// Plain stores, no undo and no event.
QUILLON_API void EnvKeySetWeightValueD(EnvKey* key, int32_t side, double weight);
QUILLON_API void EnvKeySetRawTangents(Env* env, EnvKey* key, int32_t side, double value, int32_t slopeType,
                                      double slope, int32_t weightType, double weight);
// Swaps the sides (when swap is not 0) and negates both slopes.
QUILLON_API void EnvKeyTangentInvert(Env* env, EnvKey* key, int swap);
// Every key's value, in one undo block.
QUILLON_API void EnvShiftValues(Env* env, double offset);
QUILLON_API void EnvShiftValuesInt(Env* env, int32_t offset);
QUILLON_API void EnvScaleValues(Env* env, double pivot, double factor);
QUILLON_API void EnvSetPreBehavior(Env* env, int32_t behavior);
QUILLON_API void EnvSetPostBehavior(Env* env, int32_t behavior);
QUILLON_API void EnvSetInterpolation(Env* env, int32_t mode);
QUILLON_API int32_t EnvPreBehavior(Env* env);
QUILLON_API int32_t EnvPostBehavior(Env* env);
QUILLON_API int32_t EnvInterpolation(Env* env);

// --- Moving keys in time (undoable) ------------------------------------------------------------

// Moves one key; a key already at the time goes first. Without reorder the
// key stops a frame short of its neighbour; with it, it passes.
QUILLON_API void EnvKeySetTime(Env* env, EnvKey* key, double time, int reorder);
// The key to the nearest frame (a half frame up; negative times toward 0).
QUILLON_API void EnvKeyQuantise(Env* env, EnvKey* key);
QUILLON_API void EnvShiftAllKeys(Env* env, double offset);
// Moves the keys after the time; a negative offset stops a frame after the
// key before the time.
QUILLON_API void EnvRippleKeys(Env* env, double time, double offset);
// pairs: key, envelope, key, envelope, ... (of any envelopes).
QUILLON_API void EnvMoveKeyArray(OrdArray* pairs, double offset);
QUILLON_API void EnvScaleKeyArray(OrdArray* pairs, double factor, double pivot);
// Times (values 0) snapped to frames, or values, about the pivot.
QUILLON_API void EnvScaleAllKeys(Env* env, double pivot, double factor, int values);
QUILLON_API void EnvDelKeyRange(Env* env, double t0, double t1);
// A cut key belongs to the caller; a pasted one to the envelope.
QUILLON_API void EnvKeyCut(Env* env, EnvKey* key);
QUILLON_API void EnvKeyPaste(Env* env, EnvKey* key, double time);

// --- Blocks and access objects -------------------------------------------------------------------

// The envelope's blocks inside the writer's open block; 1.
QUILLON_API int EnvSave(Env* env, IZtBlockWrite* writer);
// Replaces the keys and behaviours by those read from the reader's open
// block (keys in time order); no event, no undo step for the keys read. 1.
QUILLON_API int EnvLoad(Env* env, IZtBlockRead* reader);
// A new "env.access" object (IZtEnvelopeAccess) for the envelope, held by
// the caller; the envelope must outlive it.
QUILLON_API void* EnvToExport(Env* env, int writable);
// --- Evaluation ----------------------------------------------------------------

// The value at the time: 0 for the other type or without keys.
QUILLON_API double EnvEvaluate(Env* env, double time);
QUILLON_API int32_t EnvEvaluateInt(Env* env, double time);
// The first and last key times (the whole time range without keys).
QUILLON_API void EnvBoundsTime(Env* env, double* first, double* last);
// The least and greatest value of 201 samples from t0 on; 1.
QUILLON_API int EnvBoundsValue(Env* env, double t0, double t1, double* min, double* max);
QUILLON_API int EnvBoundsValueInt(Env* env, double t0, double t1, int32_t* min, int32_t* max);
// The end of the side's tangent handle (span is not used).
QUILLON_API void EnvKeyGetHandle(Env* env, EnvKey* key, double span, int32_t side, double* time,
                                 double* value);
// 0 where a "none" behaviour leaves the envelope without a value, else 1.
QUILLON_API int EnvTestValidTime(Env* env, double time);

QUILLON_EXTERN_C_END
