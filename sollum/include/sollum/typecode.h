// typecode.h -- value text by type code, ordinals, value tracks and compound
// value types.
//
// Ordinals are NUL-terminated strings of bytes 1..255 compared byte by byte
// (unsigned; a prefix sorts first). OrdinalGenerate always finds one between
// two others, so user-ordered lists keep their order without renumbering.
// Their text form is the bytes in decimal joined by "." ("128.132").
//
// A value track turns mouse drags or wheel clicks into value steps, with
// sticky detents: after a step lands on a mark, the next increments in the
// same direction are swallowed (12 or 36; fewer with coarse steps).
//
//   ExoTrack* t = ExoTrackCreate(EXOCODE_ANGLE);
//   ExoTrackSetFloat(t, 0.0);
//   ExoTrackDelta(t, +1);          // per wheel click
//   double a = ExoTrackFloat(t);
//   ExoTrackDestroy(t);
//
// A compound type is a record of named members, each a value of its own
// type; its value is an array of member pointers (null until set). "@" and
// type letters name compound types made on first use ("@fds": a float, a
// distance and a string).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/exotype.h>
#include <sollum/export.h>

// The step flags of a track: EXOSTEP_FINE, EXOSTEP_COARSE, and
// EXOSTEP_UNITS (distance steps from the scale, set by ExoTrackSetScale).
typedef struct ExoTrack
{
    ExoType* type;
    void* value; // owned, from the type's alloc
    ExoStep step;
    double unitStep; // the distance grid of EXOSTEP_UNITS
    int32_t hold;    // increments still to swallow at a detent
    uint32_t detents;
} ExoTrack;

// A member of a compound type; a zero id ends the table.
typedef struct ExoCompMember
{
    uint32_t id;          // usually a four-character code
    const char* name;     // block name in the text and XML block forms; may be null
    const char* typeName; // resolved as ExoTypeLookup does ('@' and '+' names too)
} ExoCompMember;

// Gives the raw value of a member for ExoCompWrite, or null for none.
typedef void* (*ExoCompGetFn)(void* user2, void* user1, uint32_t id, int zero);
// Takes the raw value of a member read by ExoCompRead (null when absent).
typedef void (*ExoCompSetFn)(void* user2, void* user1, uint32_t id, void* raw);

SOLLUM_EXTERN_C_BEGIN

// --- Text by type code (code 0 and unknown codes do nothing) -------------------

SOLLUM_API void EncodeValue(int32_t code, void* value, char* buffer, int32_t length);
SOLLUM_API void EncodeValueRaw(int32_t code, void* value, char* buffer, int32_t length);
SOLLUM_API void DecodeValue(int32_t code, const char* text, void* value);
SOLLUM_API void DecodeValueRaw(int32_t code, const char* text, void* value);
// 1 when a writable value object of the type answers the raw-text or the
// display-text interface; 0 otherwise or on any failure.
SOLLUM_API int ExoTypeSupportsStrings(ExoType* type);
// For a '+' type name the object itself, otherwise the raw value of the
// "exo" object.
SOLLUM_API void* ExoValueExtract(const char* typeName, void* object);

// --- Ordinals ----------------------------------------------------------------

// An ordinal after low and before high (empty: no bound) into out, which
// holds the longer input's length plus two bytes.
SOLLUM_API void OrdinalGenerate(const char* low, const char* high, char* out);
// The ordinal of numerator / denominator (0 <= n < d) in a static buffer that
// the next call overwrites.
SOLLUM_API const char* OrdinalFraction(uint32_t numerator, uint32_t denominator);
// 1 and the dotted text, or 0 when it and its NUL do not fit in size bytes.
SOLLUM_API int OrdinalEncode(const char* ordinal, char* buffer, size_t size);
// Reads numbers 1..255 joined by "." into at most maximum bytes (NUL ended;
// ordinal holds maximum + 1 bytes); the position after the last number, or
// null for a number out of range or none.
SOLLUM_API const char* OrdinalPull(const char* text, char* ordinal, size_t maximum);

// --- Value tracks --------------------------------------------------------------

SOLLUM_API ExoTrack* ExoTrackCreate(int32_t code);
SOLLUM_API void ExoTrackDestroy(ExoTrack* track);
// Distance tracks only: steps from the unit system's grid for this scale.
SOLLUM_API void ExoTrackSetScale(ExoTrack* track, double scale);
SOLLUM_API void ExoTrackDetents(ExoTrack* track, int on);
SOLLUM_API void ExoTrackSetFlags(ExoTrack* track, uint32_t flags);
SOLLUM_API void ExoTrackSet(ExoTrack* track, void* value);
SOLLUM_API void ExoTrackSetInt(ExoTrack* track, int32_t value);
SOLLUM_API void ExoTrackSetFloat(ExoTrack* track, double value);
SOLLUM_API void ExoTrackGet(ExoTrack* track, void* out);
SOLLUM_API int32_t ExoTrackInt(ExoTrack* track);
SOLLUM_API double ExoTrackFloat(ExoTrack* track);
SOLLUM_API void ExoTrackDelta(ExoTrack* track, int32_t increments);

// --- Compound types ------------------------------------------------------------

// A registered compound type (name copied; the member table stays the
// caller's and must outlive the registry), or null.
SOLLUM_API ExoType* ExoCompNewType_FromDef(const char* name, const ExoCompMember* members);
SOLLUM_API void** ExoCompNew(ExoType* type);
SOLLUM_API void ExoCompFree(ExoType* type, void** value);
// The member's raw value, allocated when it had none, and its type; null
// when the id is no member.
SOLLUM_API void* ExoCompExoGet(ExoType* type, void** value, uint32_t id, ExoType** memberType);
// The compound handlers: EXOOP_STREAM, or a member id (query: the member's
// raw address; modify: set from raw storage, or clear with a null argument).
SOLLUM_API intptr_t ExoCompGet(ExoType* type, void* value, int32_t op, void* arg);
SOLLUM_API intptr_t ExoCompSet(ExoType* type, void* value, int32_t op, void* arg);
// Writes a compound value made from getter's members; reads one and hands
// each member to setter. writer and reader are block streams.
SOLLUM_API void ExoCompWrite(void* user1, void* user2, ExoType* type, ExoCompGetFn getter, void* writer);
SOLLUM_API void ExoCompRead(void* user1, void* user2, ExoType* type, ExoCompSetFn setter, void* reader);

SOLLUM_EXTERN_C_END
