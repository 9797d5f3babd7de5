// intrange.h -- integer ranges: value objects holding a set of whole numbers
// written as text, such as "1-5,12-10,20", with optional open ends "..."
// before the first or after the last entry.
//
// A range keeps the numbers twice: as disjoint sorted ranges (ascending) and
// as written ranges in the order of the text, where each entry keeps only
// the numbers that no earlier entry covered and a descending entry (12-10)
// stays descending. So "3,1-5" reads back as "3,1-2,4-5". A cursor walks
// either list: Min/Max start it on the sorted ranges, First/Last on the
// written ranges, Next/Prev step it.
//
// The object type "intrange" carries IZtValue, IZtValueStream, the value
// text interface (IZtValueRawText, ZT_GUID_VALUERAWTEXT: encode and decode)
// and IZtIntRange. The value system finds it as the type "+intrange",
// served by the value server "intrange". A range object is used by one
// thread at a time.
//
//   IZtIntRange* r = IntRngAllocate();
//   IntRngFromString(r, "12-10,3");
//   int32_t n;
//   for (ZTresult rc = IntRngFirst(r, &n); rc == ZTe_OK; rc = IntRngNext(r, &n))
//       ...;                                  // 12, 11, 10, 3
//   XObjectRelease(r);
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>

#define ZT_GUID_INTRANGE "C20183AB-DC97-5209-9A8D-E3F32B0826C5" /* name "intrange" */

// The integer range interface. Cursor operations answer ZTe_OK and write the
// value, or ZTe_FAILED without writing; the open-end and membership tests
// answer ZTe_OK (yes) or ZTe_FALSE (no).
typedef struct IZtIntRangeTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AllBefore)(void* self);               /* 3: open at the start */
    ZTresult (*AllAfter)(void* self);                /* 4: open at the end */
    ZTresult (*Next)(void* self, int32_t* value);    /* 5 */
    ZTresult (*Prev)(void* self, int32_t* value);    /* 6 */
    ZTresult (*Min)(void* self, int32_t* value);     /* 7: sorted mode */
    ZTresult (*Max)(void* self, int32_t* value);     /* 8: sorted mode */
    ZTresult (*First)(void* self, int32_t* value);   /* 9: written mode */
    ZTresult (*Last)(void* self, int32_t* value);    /* 10: written mode */
    ZTresult (*Current)(void* self, int32_t* value); /* 11 */
    ZTresult (*Test)(void* self, int32_t value);     /* 12: a member */
} IZtIntRangeTable;

typedef struct IZtIntRange
{
    const IZtIntRangeTable* table;
    void* object;
} IZtIntRange;

ZT_CHECK_COMMON(IZtIntRangeTable);
ZT_CHECK_SLOT(IZtIntRangeTable, AllBefore, 3);
ZT_CHECK_SLOT(IZtIntRangeTable, AllAfter, 4);
ZT_CHECK_SLOT(IZtIntRangeTable, Next, 5);
ZT_CHECK_SLOT(IZtIntRangeTable, Prev, 6);
ZT_CHECK_SLOT(IZtIntRangeTable, Min, 7);
ZT_CHECK_SLOT(IZtIntRangeTable, Max, 8);
ZT_CHECK_SLOT(IZtIntRangeTable, First, 9);
ZT_CHECK_SLOT(IZtIntRangeTable, Last, 10);
ZT_CHECK_SLOT(IZtIntRangeTable, Current, 11);
ZT_CHECK_SLOT(IZtIntRangeTable, Test, 12);
ZT_STATIC_ASSERT(sizeof(IZtIntRangeTable) == ZT_SLOT_OFFSET(13), "intrange has 13 slots");

SOLLUM_EXTERN_C_BEGIN

// Registers the GUID name "intrange" and the object type "intrange" with its
// four interfaces, once per life of the object model (the image utilities
// module calls it at start-up, after the value types have started). 1 when
// the type is there, 0 on failure (code latched).
SOLLUM_API int IntRngDefineType(void);
// A new empty range object (its IZtValue interface, one reference): what the
// value server "intrange" creates. Null on failure.
SOLLUM_API void* IntRngCreateObject(void);

// A new empty range from the value type "+intrange" (its integer range
// interface, one reference); null when the type is missing or a step fails.
SOLLUM_API IZtIntRange* IntRngAllocate(void);
// The range's text in the buffer (cut nowhere: null when it does not fit,
// the buffer then holding the empty text), or null on failure.
SOLLUM_API char* IntRngToString(IZtIntRange* range, char* buffer, int32_t length);
// Replaces the range by the parsed text (malformed text stops the parse and
// keeps what was read); ZTe_FAILED when the range has no text interface.
SOLLUM_API ZTresult IntRngFromString(IZtIntRange* range, const char* text);
SOLLUM_API ZTresult IntRngAllBefore(IZtIntRange* range);
SOLLUM_API ZTresult IntRngAllAfter(IZtIntRange* range);
SOLLUM_API ZTresult IntRngNext(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngPrev(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngMin(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngMax(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngFirst(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngLast(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngCurrent(IZtIntRange* range, int32_t* value);
SOLLUM_API ZTresult IntRngTest(IZtIntRange* range, int32_t value);

SOLLUM_EXTERN_C_END
