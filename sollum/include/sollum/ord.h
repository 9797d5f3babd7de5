// ord.h -- ordered arrays: growable arrays of pointers, kept sorted by a
// compare callback and searched by bisection, or used in insertion order as
// a vector and a stack.
//
// An OrdArray is embedded by value in its owner; all fields 0 is the empty
// array. String arrays own copies of their strings and are ordered by the
// current language's collation or byte by byte.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>

typedef struct OrdArray
{
    void** items;      // storage of `capacity` slots, null when never grown
    uint32_t count;    // elements in use: items[0 .. count-1]
    uint32_t capacity; // slots in the storage
} OrdArray;

// compare(key, element): negative when key goes before element, 0 when equal,
// positive when after. A null callback means ComparePointers.
typedef int (*OrdCompareFn)(const void* key, const void* element);
typedef void (*OrdFreeFn)(void* element);
typedef void (*OrdFreeDataFn)(void* user, void* element);

SOLLUM_EXTERN_C_BEGIN

// -1, 0 or 1 by unsigned comparison of the two addresses.
SOLLUM_API int ComparePointers(const void* a, const void* b);

SOLLUM_API void OrdInit(OrdArray* array);
SOLLUM_API void OrdFree(OrdArray* array);
SOLLUM_API void OrdFreeAll(OrdArray* array, OrdFreeFn free);
SOLLUM_API void OrdFreeAllWithData(OrdArray* array, OrdFreeDataFn free, void* user);
SOLLUM_API void OrdFreeAllStrings(OrdArray* array);
SOLLUM_API void OrdResetAndFreeAllStrings(OrdArray* array);
SOLLUM_API size_t OrdSizeOf(const OrdArray* array);

SOLLUM_API void OrdSetMax(OrdArray* array, uint32_t n);
SOLLUM_API void OrdTrim(OrdArray* array);

// Unsorted use
SOLLUM_API int OrdAppend(OrdArray* array, void* element);
// Inserts at index (0 to count); null, with nothing inserted, for an index
// past the count or when the array cannot grow.
SOLLUM_API void* OrdInsertX(OrdArray* array, void* element, uint32_t index);
SOLLUM_API void* OrdPop(OrdArray* array);
SOLLUM_API void* OrdShift(OrdArray* array);
SOLLUM_API void OrdExchange(OrdArray* array, uint32_t from, uint32_t to);
SOLLUM_API void OrdCopy(OrdArray* target, const OrdArray* source);
SOLLUM_API void OrdJoin(OrdArray* target, const OrdArray* source);

// Sorted use
SOLLUM_API void OrdInsert(OrdArray* array, void* element, OrdCompareFn compare);
// The element when inserted. With an equal element present: 0 with a compare
// callback, the present element's index with pointer order (null callback).
SOLLUM_API void* OrdInsertUnique(OrdArray* array, void* element, OrdCompareFn compare);
// Index of an equal element, or -(insertion point + 1).
SOLLUM_API int OrdSearch(const OrdArray* array, const void* key, OrdCompareFn compare);
SOLLUM_API int OrdLookup(const OrdArray* array, const void* key, OrdCompareFn compare);
SOLLUM_API void* OrdDelete(OrdArray* array, const void* key, OrdCompareFn compare);
SOLLUM_API void* OrdRemove(OrdArray* array, void* element, uint32_t index);
SOLLUM_API void OrdRemoveElt(OrdArray* array, void* element);
SOLLUM_API void OrdSort(OrdArray* array, OrdCompareFn compare);

// Structure checks (the test build runs them after every change): OrdCheck
// answers 1 when the count is within the storage; OrdCheckSorted also when
// every element is in order by the callback (null: pointer order).
SOLLUM_API int OrdCheck(const OrdArray* array);
SOLLUM_API int OrdCheckSorted(const OrdArray* array, OrdCompareFn compare);

// String arrays: locale order (current language) and byte order.
SOLLUM_API int OrdInsertString(OrdArray* array, const char* text, int unique);
SOLLUM_API int OrdInsertRawString(OrdArray* array, const char* text, int unique);
SOLLUM_API int OrdLookupString(const OrdArray* array, const char* text);
SOLLUM_API int OrdLookupRawString(const OrdArray* array, const char* text);
SOLLUM_API void OrdSortStrings(OrdArray* array);
SOLLUM_API void OrdSortRawStrings(OrdArray* array);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
template <class T>
inline T* OrdAt(const OrdArray* array, uint32_t index)
{
    return static_cast<T*>(array->items[index]);
}
#endif
