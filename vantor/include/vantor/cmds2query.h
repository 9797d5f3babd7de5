// cmds2query.h -- queries: asking a command for the current value of one
// argument instead of executing it, the relative marks that set an argument
// from its current value, boolean command lines, and query value arrays.
//
// The argument to answer is marked in the command string with "?" (as a
// positional value, or "name:?"). Only one "?" may appear in an argument
// string, even inside quotes. A mark with an operator is a relative mark,
// applied when the line is parsed:
//
//   "?+" "?-"        step to the next or previous choice (or value step)
//   "?+<" "?->"...   fine ("<") and coarse (">") steps
//   "?+5" "?-0.5"    add
//   "?*2" "?/4"      scale (divide by 0 gives 0)
//   "?min" "?max"    the first or last choice; 0 or 1 for booleans
//   "?(1|5|10)"      cycle through the entries
//
// Answers come in a "queryvalues" object: a value array (IZtValueArray of
// <ztcom.h>) of the argument's value type. Kinds: 1 integer-stored
// ("integer", "boolean", "axis", "pixel"), 3 text ("string", "filepath"),
// 2 any other built-in type, 0 other types. The QueryVal functions take the
// array first; everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <sollum/exotype.h>

#include <vantor/export.h>

// Kinds of query marks.
enum {
    CMDQUERY_NONE = 0,
    CMDQUERY_PLAIN = 1,
    CMDQUERY_ADD = 2,
    CMDQUERY_SCALE = 3,
    CMDQUERY_STEP = 4,
    CMDQUERY_STEP_FINE = 5,   // "<"
    CMDQUERY_STEP_COARSE = 6, // ">"
    CMDQUERY_MIN = 7,
    CMDQUERY_MAX = 8,
    CMDQUERY_CYCLE = 9,
};

VANTOR_EXTERN_C_BEGIN

// --- Queries ---------------------------------------------------------------------------

// A new array with the argument's current values, or null.
VANTOR_API void* CmdSysQuery(void* command, int32_t index);
// A new empty array of a value type, or null for an unknown name.
VANTOR_API void* CmdSysCreateQueryObject(const char* typeName);
// Queries a command from a command string (hasName: the text is a whole
// line, else an argument string): ZTe_CMD_NO_QUERY_MARKED when the text
// holds no plain query mark (a relative mark is executed, not queried).
// The marked index is written; with `values` the arguments are parsed and
// the query answered into a new array.
VANTOR_API ZTresult CmdSysQueryArgString(void* command, int32_t flags, const char* text, void** values,
                                         int32_t* index, int hasName);
// The marked argument of an argument string: its index, the mark's kind,
// relative value and canonical text (valid until the next call); each out
// may be null.
VANTOR_API ZTresult CmdSysFindQueryArgSpecial(void* command, const char* text, int32_t* index, int32_t* kind,
                                              double* relative, const char** mark);
// True for a line whose marked argument is a boolean (or an integer shown
// as an "iBoolean" popup): executing it flips that argument.
VANTOR_API int CmdSysIsBooleanArgString(const char* text);

// --- Query value arrays ------------------------------------------------------------------

VANTOR_API int32_t QueryValType(void* values);
VANTOR_API const char* QueryValTypeName(void* values);
VANTOR_API ExoType* QueryValExoType(void* values);
VANTOR_API int32_t QueryValCount(void* values);
// Appends an empty value, handed out as a value object (with a reference)
// when value is not null.
VANTOR_API ZTresult QueryValAddEmptyValue(void* values, void** value);
// Appends a copy of raw storage of the array's type.
VANTOR_API ZTresult QueryValAddValue(void* values, const void* raw);
// Appends a value set from the raw native form (the type's raw conversion).
VANTOR_API ZTresult QueryValAddExoValue(void* values, const void* raw);
VANTOR_API ZTresult QueryValAddInt(void* values, int32_t value);
VANTOR_API ZTresult QueryValAddFloat(void* values, double value);
VANTOR_API ZTresult QueryValAddString(void* values, const char* text);
// The raw storage of a value, or null.
VANTOR_API void* QueryValGetValue(void* values, int32_t index);
VANTOR_API void* QueryValGetExoValue(void* values, int32_t index);
// Texts are parsed, numbers converted (floats truncated); the fallback on
// failure.
VANTOR_API int32_t QueryValGetInt(void* values, int32_t index, int32_t fallback);
VANTOR_API double QueryValGetFloat(void* values, int32_t index, double fallback);
// The raw text; without a buffer in a rolling buffer of that length. Null
// for a length below 1 or on failure.
VANTOR_API const char* QueryValGetString(void* values, int32_t index, char* buffer, int32_t length);
// The index of the first value unlike value 0; -1 when all are alike or
// there are fewer than two.
VANTOR_API int32_t QueryValFirstUnique(void* values);
VANTOR_API ZTresult QueryValReset(void* values);

VANTOR_EXTERN_C_END
