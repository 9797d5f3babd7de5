// texthint.h -- text hints: how an integer value is shown and typed as text.
//
// A hint table is a static array of {value, name} entries ended by an entry
// whose name is null; the value of that end entry is the table's default.
// The first character of a name gives the entry's kind:
//
//   letter       a choice: the name is the text of this value
//   "="          choice type: the rest names the kind of list ("=distance-unit")
//   "&"          integer limit: "&min" or "&max", the value is the bound
//   "%"          scaled limit: "%min", "%max", "%minDegrees", "%maxDegrees",
//                the bound is value / 10000
//   "+"          flag: "+x" shows the value's bits as the letter x after a "+"
//   "@"          format: "@name", or "@>name" for a write-only format
//
// A table is a choice list when every entry before the end is a choice or a
// choice type and at least one is a choice.
//
// Status of the conversions: ZTe_OK when a choice or flag text was produced
// or matched; ZTe_HINT_NOCHOICE when the table is a choice list but holds no
// entry of the value (the number is used); ZTe_HINT_NOTCHOICELIST when the
// table is not a choice list.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>

typedef struct TextHint
{
    int32_t value;
    const char* name;
} TextHint;

// The size of the text buffers of TextHintEncode: a caller's buffer must hold
// this many bytes; longer texts are cut.
#define TEXTHINT_BUFSIZE 256

SOLLUM_EXTERN_C_BEGIN

// The text of value. With a null buffer the text lies in a rolling buffer
// that the caller neither frees nor keeps.
SOLLUM_API const char* TextHintEncode2(int32_t value, const TextHint* table, char* buffer, ZTresult* status);
SOLLUM_API const char* TextHintEncode(int32_t value, const TextHint* table, char* buffer);
// The value of text: a number (clamped), or a choice word (without regard
// to case) followed by "+" and flag letters. A null text, or a text that
// matches nothing, gives the table's default.
SOLLUM_API int32_t TextHintDecode2(const char* text, const TextHint* table, ZTresult* status);
SOLLUM_API int32_t TextHintDecode(const char* text, const TextHint* table);

// The name of the first entry of any kind with this value, or null.
SOLLUM_API const char* TextHintFind(int32_t value, const TextHint* table);
// {0 "no"}, {1 "yes"}, end {0}.
SOLLUM_API const TextHint* TextHintBoolean(void);

// value clamped by the "&max" and "&min" entries, in table order.
SOLLUM_API int32_t TextHintLimit(int32_t value, const TextHint* table);
// x clamped by every limit entry ("&" plain, "%" scaled), in table order.
SOLLUM_API double TextHintFloatLimit(double x, const TextHint* table);
// 1 when the table has a lower bound: the first of "%minDegrees", "&min" and
// "%min" gives it to number and, rounded, to integer (either may be null).
SOLLUM_API int TextHintHasMin(const TextHint* table, int32_t* integer, double* number);
SOLLUM_API int TextHintHasMax(const TextHint* table, int32_t* integer, double* number);
// 1 and value / 10000 of the first "%minDegrees" ("%maxDegrees") entry.
SOLLUM_API int TextHintHasMinDegrees(const TextHint* table, double* number);
SOLLUM_API int TextHintHasMaxDegrees(const TextHint* table, double* number);

// The number of choices of a choice list, else 0.
SOLLUM_API int TextHintChoiceCount(const TextHint* table);
// The index-th choice entry (other entries skipped), or null.
SOLLUM_API const TextHint* TextHintChoiceByIndex(const TextHint* table, int index);
// The text after "=" of the first choice-type entry, or null.
SOLLUM_API const char* TextHintChoiceType(const TextHint* table);
// The name of the first format entry (after "@" or "@>"), or null.
SOLLUM_API const char* TextHintFormatType(const TextHint* table);
// 1 when the first format entry is write-only ("@>").
SOLLUM_API int TextHintFormatWriteOnly(const TextHint* table);

SOLLUM_EXTERN_C_END
