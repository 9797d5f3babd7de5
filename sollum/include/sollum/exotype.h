// exotype.h -- value types: the registry of typed raw values.
//
// Every typed value of the engine (a command argument, an attribute, a
// configuration value, a tool setting) is a block of raw storage described by
// a value type: a record with a name, a type code, a storage size and four
// functions. Two dispatch handlers take an operation code (EXOOP_*): `query`
// answers operations that read the value, `modify` those that change it,
// compare it or notify the type. Handlers answer 1 (or a pointer) for
// success, 0 for failure, and -1 from `modify` (0 from `query`) for an
// operation the type does not know.
//
// The registry keeps the types sorted by name and by code. It is filled by
// module start functions on the main thread and read without a lock.
//
//   if (!ExoTypeStartup()) ...;
//   ExoType* t = ExoTypeLookup(0, "distance");
//   void* v = ExoAlloc(t);
//   t->modify(t, v, EXOOP_TEXT, (void*)"2 + 50cm");
//   char text[64]; ExoTextBuf buf = {text, sizeof(text)};
//   t->query(t, v, EXOOP_TEXT, &buf);
//   ExoFree(t, v);
//   ExoTypeShutdown();
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>

typedef struct ExoType ExoType;

typedef void* (*ExoAllocFn)(ExoType* type);
typedef void (*ExoFreeFn)(ExoType* type, void* value);
// Handler results are pointer-sized: text encoders and EXOOP_RAW answer
// addresses.
typedef intptr_t (*ExoHandlerFn)(ExoType* type, void* value, int32_t op, void* arg);

struct ExoType
{
    const char* name; // compared byte by byte, case-sensitive
    int32_t code;     // fixed for built-in types; dynamic codes from 4096
    // The storage size in bytes. Three-element vector types keep the element
    // type's name here (const char*), pointer types their function record.
    uintptr_t size;
    ExoAllocFn alloc; // null: ExoDefaultAlloc
    ExoFreeFn free;   // null: ExoDefaultFree
    ExoHandlerFn query;
    ExoHandlerFn modify;
};

// Operation codes.
enum {
    EXOOP_TEXT = 3,        // display text: query (ExoTextBuf*), modify (const char*)
    EXOOP_RAWTEXT = 4,     // raw text, as EXOOP_TEXT
    EXOOP_SHUTDOWN = 5,    // modify: the registry stops (value and argument null)
    EXOOP_COMPARE = 6,     // modify: -1, 0 or 1 against another raw value
    EXOOP_STEP = 7,        // modify (ExoStep*)
    EXOOP_OBJECT = 9,      // query (flags*): the type's own value object, or 0
    EXOOP_DETENT = 10,     // query: 2 major mark, 1 minor mark, 0 none
    EXOOP_ADD = 11,        // modify: adds another raw value
    EXOOP_MULTIPLY = 12,   // modify: multiplies by another raw value
    EXOOP_SCALE = 13,      // modify (double*, vectors: double[3])
    EXOOP_CLEAR = 14,      // modify: zero, empty text, identity matrix
    EXOOP_KIND = 15,       // query: EXOKIND_*; the value may be null
    EXOOP_SUBOBJECT = 16,  // query (flags*, bit 0 writable): an extra interface object
    EXOOP_HASIFACE = 17,   // query (const ZtGUID*): non-zero when EXOOP_SUBOBJECT has it
    EXOOP_COPY = 0xFFF0,   // modify: copies another raw value of the type
    EXOOP_RAW = 0xFFF1,    // query: the raw storage's address; modify: set from raw storage
    EXOOP_STREAM = 0xFFF2, // query: write to a block writer; modify: read from a block reader
};

// Component codes of the vector and colour types (four-character codes).
#define EXOOP_COMP_X 0x58202020     /* 'X   ' */
#define EXOOP_COMP_Y 0x59202020     /* 'Y   ' */
#define EXOOP_COMP_Z 0x5A202020     /* 'Z   ' */
#define EXOOP_COMP_RED 0x52454420   /* 'RED ' */
#define EXOOP_COMP_GREEN 0x47524545 /* 'GREE' */
#define EXOOP_COMP_BLUE 0x424C5545  /* 'BLUE' */

// Value kinds (EXOOP_KIND).
enum {
    EXOKIND_OTHER = 0,
    EXOKIND_INTEGER = 1,
    EXOKIND_FLOAT = 2,
    EXOKIND_STRING = 3,
};

// Step flags (ExoStep.flags).
enum {
    EXOSTEP_FINE = 1,
    EXOSTEP_COARSE = 2,
    EXOSTEP_UNITS = 4, // distance: a step derived from the record's scale
};

// The first dynamic type code.
#define EXO_FIRST_DYNAMIC_CODE 4096

// Fixed codes of the built-in types.
enum {
    EXOCODE_INTEGER = 1,
    EXOCODE_FLOAT = 2,
    EXOCODE_DISTANCE = 3,
    EXOCODE_PERCENT = 4,
    EXOCODE_ANGLE = 5,
    EXOCODE_TIME = 6,
    EXOCODE_LIGHT = 7,
    EXOCODE_STRING = 8,
    EXOCODE_UVCOORD = 9,
    EXOCODE_BOOLEAN = 10,
    EXOCODE_AXIS = 11,
    EXOCODE_MEMORY = 12,
    EXOCODE_PIXEL = 13,
    EXOCODE_FPIXEL = 14,
    EXOCODE_FILEPATH = 15,
    EXOCODE_DATETIME = 16,
    EXOCODE_DATE = 17,
    EXOCODE_TIMEOFDAY = 18,
    EXOCODE_COLOR1 = 19,
};

// A caller's text buffer, for the text encoders.
typedef struct ExoTextBuf
{
    char* buffer;
    int32_t length; // bytes, terminator included
} ExoTextBuf;

// The argument of EXOOP_STEP.
typedef struct ExoStep
{
    double scale; // read by "distance" with EXOSTEP_UNITS
    int32_t count;
    uint32_t flags;
} ExoStep;

// Text storage of "string" and "filepath".
typedef struct ExoText
{
    char* buffer;     // owned, NUL-terminated
    int32_t capacity; // bytes
} ExoText;

// Looks up the type of a name that begins with '+'; null when unknown.
typedef ExoType* (*ExoExternalsFn)(const char* name);

SOLLUM_EXTERN_C_BEGIN

// Reference-counted start and stop of the registry (the value types, the
// value objects and the value service on "global").
SOLLUM_API int ExoTypeStartup(void);
SOLLUM_API void ExoTypeShutdown(void);

// Registers a type under the next dynamic code and answers it; 0 when the
// name is taken (the first definition stays). The record must outlive the
// registry.
SOLLUM_API int32_t ExoTypeDefine(ExoType* type);
// A non-zero code is tried first, then the name; null when unknown ("exotype
// %s not found" at level 1).
SOLLUM_API ExoType* ExoTypeLookup(int32_t code, const char* name);
// The built-in type of a letter of a compound name, or null.
SOLLUM_API ExoType* ExoTypeByLetter(int letter);
// Sets the lookup of names that begin with '+'.
SOLLUM_API void ExoSetExternals(ExoExternalsFn fn);

// The default storage functions: `size` zero-filled bytes of the heap.
SOLLUM_API void* ExoDefaultAlloc(ExoType* type);
SOLLUM_API void ExoDefaultFree(ExoType* type, void* value);
// A value of the type through its own alloc and free (or the defaults).
SOLLUM_API void* ExoAlloc(ExoType* type);
SOLLUM_API void ExoFree(ExoType* type, void* value);

// The fixed-point text of a number: decimals (0..8) after the point, trailing
// zeros removed, "***" when longer than room, "-0" as "0"; with suffix set a
// whole number gets ".0" when room is left. Answers 1 when the text is "0".
// Numbers above 1e20 in magnitude are written with "%g". buffer must hold
// room + 1 bytes (at least 16 for the "%g" form).
SOLLUM_API int EncodeDouble(double x, char* buffer, int room, int decimals, int suffix);

SOLLUM_EXTERN_C_END
