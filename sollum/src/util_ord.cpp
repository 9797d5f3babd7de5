// util_ord.cpp -- ordered arrays.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/ord.h>

#include <lingra/lang.h>

#include <string.h>

#include "util_list_internal.h"

namespace {

constexpr uint32_t kHalfStepFrom = 65536; // growth by half from here on

inline size_t Bytes(uint32_t slots)
{
    return static_cast<size_t>(slots) * sizeof(void*);
}

uint32_t NextCapacity(uint32_t capacity)
{
    if (capacity <= 3)
        return capacity + 4;
    if (capacity < kHalfStepFrom)
        return capacity * 2;
    const uint64_t next = static_cast<uint64_t>(capacity) + capacity / 2;
    return next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
}

// Moves the array to storage of newCapacity slots. Inside a frame: a failure
// passes to the caller's frame, and with none the array stays as it was and
// the answer is false.
bool Resize(OrdArray* a, uint32_t newCapacity)
{
    return CkptInner(false, [&] {
        if (newCapacity <= a->capacity) // no larger size exists
            CkptRecover(ZTe_OUTOFMEMORY);
        auto* block = static_cast<void**>(AllocHeap(Bytes(newCapacity)));
        if (!block) {
            RipcordArmCleanup(Bytes(newCapacity));
            return false;
        }
        if (a->count)
            memcpy(block, a->items, Bytes(a->count));
        if (a->items)
            FreeHeap(a->items, Bytes(a->capacity));
        a->items = block;
        a->capacity = newCapacity;
        return true;
    });
}

// Makes room for one more element; false when none could be had.
inline bool Grow(OrdArray* a)
{
    if (a->count < a->capacity)
        return true;
    return Resize(a, NextCapacity(a->capacity));
}

inline OrdCompareFn OrDefault(OrdCompareFn compare)
{
    return compare ? compare : ComparePointers;
}

void InsertAt(OrdArray* a, void* element, uint32_t index)
{
    ZT_ASSERT(index <= a->count && a->count < a->capacity, "ordered array: insertion past its end");
    if (index < a->count)
        memmove(a->items + index + 1, a->items + index, Bytes(a->count - index));
    a->items[index] = element;
    a->count++;
    ZT_ASSERT(OrdCheck(a), "ordered array: structure after an insertion");
}

void* RemoveAt(OrdArray* a, uint32_t index)
{
    ZT_ASSERT(index < a->count, "ordered array: removal past its end");
    void* e = a->items[index];
    a->count--;
    if (index < a->count)
        memmove(a->items + index, a->items + index + 1, Bytes(a->count - index));
    ZT_ASSERT(OrdCheck(a), "ordered array: structure after a removal");
    return e;
}

// Insertion index after every element equal to `element`.
uint32_t StablePoint(const OrdArray* a, const void* element, OrdCompareFn compare)
{
    const int found = OrdSearch(a, element, compare);
    uint32_t pos = found >= 0 ? static_cast<uint32_t>(found) : static_cast<uint32_t>(~found);
    while (pos < a->count && compare(element, a->items[pos]) == 0)
        ++pos;
    return pos;
}

// Bisection in pointer order, with the comparison inline.
int SearchPointers(const OrdArray* a, const void* key)
{
    const uintptr_t k = reinterpret_cast<uintptr_t>(key);
    uint32_t lo = 0, hi = a->count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const uintptr_t e = reinterpret_cast<uintptr_t>(a->items[mid]);
        if (k == e)
            return static_cast<int>(mid);
        if (k > e)
            lo = mid + 1;
        else
            hi = mid;
    }
    return ~static_cast<int>(lo);
}

int LinearFind(const OrdArray* a, const void* pointer)
{
    for (uint32_t i = 0; i < a->count; ++i)
        if (a->items[i] == pointer)
            return static_cast<int>(i);
    return -1;
}

int FindPointer(const OrdArray* a, const void* pointer)
{
    const int i = OrdSearch(a, pointer, ComparePointers);
    return i >= 0 ? i : LinearFind(a, pointer);
}

int SortTrampoline(void* element, void* pivot, void* user)
{
    return static_cast<OrdCompareFn>(*static_cast<OrdCompareFn*>(user))(element, pivot);
}

int CompareRaw(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const char*>(element));
}

// The current language's collation.
int CompareLocale(const void* key, const void* element)
{
    return LingraCompare(static_cast<const char*>(key), static_cast<const char*>(element));
}

int InsertStringBy(OrdArray* a, const char* text, int unique, OrdCompareFn compare)
{
    return CkptInner(0, [&] {
        if (unique && OrdSearch(a, text, compare) >= 0)
            return 0;
        const uint32_t pos = StablePoint(a, text, compare);
        char* copy = StringCopy(text);
        CkptArm1(0, StringFreeArm, copy);
        if (!Grow(a))
            return 0;
        InsertAt(a, copy, pos);
        ZT_ASSERT(OrdCheckSorted(a, compare), "ordered array: out of order after an insertion");
        return 1;
    });
}

int LookupBy(const OrdArray* a, const char* text, OrdCompareFn compare)
{
    const int i = OrdSearch(a, text, compare);
    return i >= 0 ? i : -1;
}

} // namespace

extern "C" {

int ComparePointers(const void* a, const void* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void OrdInit(OrdArray* array)
{
    array->items = nullptr;
    array->count = 0;
    array->capacity = 0;
}

void OrdFree(OrdArray* array)
{
    if (array->items)
        FreeHeap(array->items, Bytes(array->capacity));
    OrdInit(array);
}

void OrdFreeAll(OrdArray* array, OrdFreeFn free)
{
    for (uint32_t i = 0; i < array->count; ++i)
        free(array->items[i]);
    OrdFree(array);
}

void OrdFreeAllWithData(OrdArray* array, OrdFreeDataFn free, void* user)
{
    for (uint32_t i = 0; i < array->count; ++i)
        free(user, array->items[i]);
    OrdFree(array);
}

void OrdFreeAllStrings(OrdArray* array)
{
    OrdResetAndFreeAllStrings(array);
    OrdFree(array);
}

void OrdResetAndFreeAllStrings(OrdArray* array)
{
    for (uint32_t i = 0; i < array->count; ++i)
        StringFree(static_cast<char*>(array->items[i]));
    array->count = 0;
}

size_t OrdSizeOf(const OrdArray* array)
{
    return Bytes(array->capacity);
}

void OrdSetMax(OrdArray* array, uint32_t n)
{
    if (array->capacity >= n)
        return;
    uint64_t size;
    if (n > kHalfStepFrom) {
        size = kHalfStepFrom;
        while (size < n)
            size += size / 2;
    } else {
        size = 4;
        while (size < n)
            size *= 2;
    }
    Resize(array, size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
}

void OrdTrim(OrdArray* array)
{
    const uint32_t unused = array->capacity - array->count;
    if (unused < 4 || static_cast<uint64_t>(unused) * 20 / array->capacity < 1)
        return;
    // A failed reallocation is caught here: the array stays as it was.
    CkptGuard(0, [&] {
        void* block = StdRealloc(array->items, Bytes(array->capacity), Bytes(array->count));
        if (array->count && !block)
            return 0; // no frame took the failure: the old storage is still ours
        array->items = static_cast<void**>(block);
        array->capacity = array->count;
        return 1;
    });
}

int OrdAppend(OrdArray* array, void* element)
{
    const bool room = Grow(array);
    if (!array->items) {
        DBfail("sollum/util", __LINE__,
               "OrdAppend:", "Array with NULL list, probably from failed Ord_Expand");
        array->count = 0;
        return 0;
    }
    if (!room)
        return 0; // the storage is full and could not grow: nothing is written
    array->items[array->count++] = element;
    return static_cast<int>(array->count);
}

void* OrdInsertX(OrdArray* array, void* element, uint32_t index)
{
    // An index past the count (after an append that failed, say) would write
    // outside the elements: nothing is inserted.
    if (index > array->count || !Grow(array))
        return nullptr;
    InsertAt(array, element, index);
    return element;
}

void* OrdPop(OrdArray* array)
{
    if (!array->count)
        return nullptr;
    return array->items[--array->count];
}

void* OrdShift(OrdArray* array)
{
    if (!array->count)
        return nullptr;
    return RemoveAt(array, 0);
}

void OrdExchange(OrdArray* array, uint32_t from, uint32_t to)
{
    if (from == to)
        return;
    void* e = array->items[from];
    if (from < to)
        memmove(array->items + from, array->items + from + 1, Bytes(to - from));
    else
        memmove(array->items + to + 1, array->items + to, Bytes(from - to));
    array->items[to] = e;
}

void OrdCopy(OrdArray* target, const OrdArray* source)
{
    if (target == source)
        return;
    if (target->capacity >= source->count) {
        if (source->count)
            memcpy(target->items, source->items, Bytes(source->count));
        target->count = source->count;
        return;
    }
    CkptInnerVoid([&] {
        auto* block = static_cast<void**>(AllocHeap(Bytes(source->capacity)));
        if (!block) {
            RipcordArmCleanup(Bytes(source->capacity));
            return;
        }
        memcpy(block, source->items, Bytes(source->count));
        if (target->items)
            FreeHeap(target->items, Bytes(target->capacity));
        target->items = block;
        target->capacity = source->capacity;
        target->count = source->count;
    });
}

void OrdJoin(OrdArray* target, const OrdArray* source)
{
    const uint32_t n = source->count;
    OrdSetMax(target, target->count + n);
    if (target->capacity < target->count + n)
        return; // could not make room
    for (uint32_t i = 0; i < n; ++i)
        target->items[target->count++] = source->items[i];
}

void OrdInsert(OrdArray* array, void* element, OrdCompareFn compare)
{
    compare = OrDefault(compare);
    const uint32_t pos = StablePoint(array, element, compare);
    if (Grow(array)) {
        InsertAt(array, element, pos);
        ZT_ASSERT(OrdCheckSorted(array, compare), "ordered array: out of order after an insertion");
    }
}

void* OrdInsertUnique(OrdArray* array, void* element, OrdCompareFn compare)
{
    const int found = OrdSearch(array, element, OrDefault(compare));
    if (found >= 0)
        return compare ? nullptr : reinterpret_cast<void*>(static_cast<intptr_t>(found));
    if (!Grow(array))
        return nullptr;
    InsertAt(array, element, static_cast<uint32_t>(~found));
    ZT_ASSERT(OrdCheckSorted(array, compare), "ordered array: out of order after an insertion");
    return element;
}

int OrdSearch(const OrdArray* array, const void* key, OrdCompareFn compare)
{
    if (!compare || compare == ComparePointers)
        return SearchPointers(array, key);
    uint32_t lo = 0, hi = array->count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int c = compare(key, array->items[mid]);
        if (c == 0)
            return static_cast<int>(mid);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return ~static_cast<int>(lo);
}

int OrdLookup(const OrdArray* array, const void* key, OrdCompareFn compare)
{
    if (!compare)
        return FindPointer(array, key);
    const int i = OrdSearch(array, key, compare);
    return i >= 0 ? i : -1;
}

void* OrdDelete(OrdArray* array, const void* key, OrdCompareFn compare)
{
    const int i = OrdSearch(array, key, compare);
    if (i < 0)
        return nullptr;
    return RemoveAt(array, static_cast<uint32_t>(i));
}

void* OrdRemove(OrdArray* array, void* element, uint32_t index)
{
    if (element) {
        const int i = FindPointer(array, element);
        if (i < 0)
            return nullptr;
        index = static_cast<uint32_t>(i);
    }
    return RemoveAt(array, index);
}

void OrdRemoveElt(OrdArray* array, void* element)
{
    if (element)
        OrdRemove(array, element, 0);
}

void OrdSort(OrdArray* array, OrdCompareFn compare)
{
    compare = OrDefault(compare);
    SortRunToEnd(array->items, array->count, SortTrampoline, &compare);
    ZT_ASSERT(OrdCheckSorted(array, compare), "ordered array: out of order after sorting");
}

int OrdCheck(const OrdArray* array)
{
    if (!array || array->count > array->capacity)
        return 0;
    return array->capacity == 0 || array->items != nullptr;
}

int OrdCheckSorted(const OrdArray* array, OrdCompareFn compare)
{
    if (!OrdCheck(array))
        return 0;
    compare = OrDefault(compare);
    for (uint32_t i = 1; i < array->count; ++i)
        if (compare(array->items[i - 1], array->items[i]) > 0)
            return 0;
    return 1;
}

int OrdInsertString(OrdArray* array, const char* text, int unique)
{
    return InsertStringBy(array, text, unique, CompareLocale);
}

int OrdLookupString(const OrdArray* array, const char* text)
{
    return LookupBy(array, text, CompareLocale);
}

void OrdSortStrings(OrdArray* array)
{
    OrdSort(array, CompareLocale);
}

int OrdInsertRawString(OrdArray* array, const char* text, int unique)
{
    return InsertStringBy(array, text, unique, CompareRaw);
}

int OrdLookupRawString(const OrdArray* array, const char* text)
{
    return LookupBy(array, text, CompareRaw);
}

void OrdSortRawStrings(OrdArray* array)
{
    OrdSort(array, CompareRaw);
}

} // extern "C"
