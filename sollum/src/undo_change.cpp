// Undoable changes: the general apply-and-record call and the ready-made
// forms for integers, pointers, strings, memory and ordered arrays.
#include <sollum/undo.h>

#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "undo_internal.h"

namespace {

inline bool Recording(int32_t state)
{
    return (state & 0x110) == UNDO_COMPLETE;
}

// On failure: the entry (or, before it exists, the data) is released.
struct Taken
{
    UndoEntry* entry;
    void* data;
    UndoFreeFn free;
    int32_t code;
};

void ReleaseTaken(void* p)
{
    auto* taken = static_cast<Taken*>(p);
    if (taken->entry)
        UndoDropEntry(taken->entry);
    else if (taken->data && taken->free)
        taken->free(taken->data, taken->code);
}

int AddEntry(int32_t code, UndoActionFn action, void* data, UndoFreeFn free, bool complete)
{
    return CkptInner(0, [&] {
        Taken taken{nullptr, data, free, code};
        CkptArm1(0, ReleaseTaken, &taken);
        taken.entry = UndoNewEntry(action, free, data, code);
        UndoInsertEntry(taken.entry, complete);
        return 1;
    });
}

// --- Integers, pointers, strings, memory -------------------------------------------------

void SwapInt(void* data, int32_t code, void*)
{
    auto* address = static_cast<int32_t*>(data);
    const int32_t old = *address;
    *address = code;
    UndoNewCode(old);
}

void SwapPointer(void* data, int32_t, void* blockData)
{
    auto* address = static_cast<void**>(blockData);
    void* old = *address;
    *address = data;
    UndoNewData(old, nullptr);
}

void FreeString(void* data, int32_t)
{
    StringFree(static_cast<char*>(data));
}

void SwapString(void* data, int32_t, void* blockData)
{
    auto* address = static_cast<char**>(blockData);
    char* old = *address;
    *address = static_cast<char*>(data);
    UndoNewData(old, FreeString);
}

void AbortBlock(int undo)
{
    UndoBlockAbort(undo);
}

// A pending block around one entry: made when the block closes, unless an
// enclosing pending block defers it.
int RecordInOwnBlock(void* address, UndoActionFn action, void* value, UndoFreeFn free)
{
    return CkptInner(0, [&] {
        Taken taken{nullptr, value, free, 0};
        CkptArm1(0, ReleaseTaken, &taken); // the value until its entry holds it
        UndoBlockBegin(UNDO_PENDING, address, nullptr);
        CkptArm1I(0, AbortBlock, 0);
        taken.data = nullptr;
        UndoAddPending(0, action, value, free);
        UndoBlockEnd();
        return 1;
    });
}

struct PointerRecord
{
    void** address;
    void* value;
    UndoValueFreeFn free;
};

void SwapPointerRecord(void* data, int32_t, void*)
{
    auto* r = static_cast<PointerRecord*>(data);
    std::swap(*r->address, r->value);
}

void FreePointerRecord(void* data, int32_t)
{
    auto* r = static_cast<PointerRecord*>(data);
    if (r->free && r->value)
        r->free(r->value);
    FreeHeap(r, sizeof(PointerRecord));
}

struct MemoryRecord
{
    unsigned char* destination;
    unsigned char* saved;
    size_t count;
};

void SwapMemory(void* data, int32_t, void*)
{
    auto* r = static_cast<MemoryRecord*>(data);
    for (size_t i = 0; i < r->count; ++i)
        std::swap(r->destination[i], r->saved[i]);
}

void FreeMemoryRecord(void* data, int32_t)
{
    auto* r = static_cast<MemoryRecord*>(data);
    if (r->saved)
        FreeHeap(r->saved, r->count);
    FreeHeap(r, sizeof(MemoryRecord));
}

// --- Ordered arrays --------------------------------------------------------------------------

struct OrdRecord
{
    OrdArray* array;
    void* element;
    OrdFreeFn free;
    uint32_t index;
};

// Code 1: the element is outside the array and goes in; 0: it comes out.
void InsertOrRemove(void* data, int32_t code, void*)
{
    auto* r = static_cast<OrdRecord*>(data);
    if (code == 1)
        OrdInsertX(r->array, r->element, r->index);
    else
        OrdRemove(r->array, nullptr, r->index);
    UndoNewCode(code == 1 ? 0 : 1);
}

void FreeOrdRecord(void* data, int32_t code)
{
    auto* r = static_cast<OrdRecord*>(data);
    if (code == 1 && r->free && r->element)
        r->free(r->element);
    FreeHeap(r, sizeof(OrdRecord));
}

struct MoveRecord
{
    OrdArray* array;
    uint32_t a;
    uint32_t b;
};

void MoveElement(void* data, int32_t code, void*)
{
    auto* r = static_cast<MoveRecord*>(data);
    if (code == 0)
        OrdExchange(r->array, r->a, r->b);
    else
        OrdExchange(r->array, r->b, r->a);
    UndoNewCode(code == 0 ? 1 : 0);
}

void FreeMoveRecord(void* data, int32_t)
{
    FreeHeap(data, sizeof(MoveRecord));
}

size_t ReplaceSize(uint32_t room)
{
    return offsetof(UndoOrdReplace, saved) + static_cast<size_t>(room) * sizeof(void*);
}

void ApplyReplace(void* data, int32_t, void*)
{
    UndoableOrdReplaceApply(static_cast<UndoOrdReplace*>(data));
}

void FreeReplace(void* data, int32_t)
{
    UndoableOrdReplaceDestroy(static_cast<UndoOrdReplace*>(data));
}

template <class T>
T* NewRecord()
{
    auto* r = static_cast<T*>(StdAlloc(sizeof(T)));
    return r;
}

} // namespace

// --- The general forms ----------------------------------------------------------------------

int UndoApplyPending(int32_t code, UndoActionFn action, void* data, UndoFreeFn free)
{
    const int32_t state = UndoSysState();
    const UndoSanityFn sanity = UndoSanity();
    const bool check = sanity && !UndoLenient() && !(state & UNDO_SUSPENDED);
    if (check)
        sanity();
    return CkptInner(0, [&] {
        Taken taken{nullptr, data, free, code};
        CkptArm1(0, ReleaseTaken, &taken);
        taken.entry = UndoNewEntry(action, free, data, code);
        if (state == UNDO_PENDING) {
            UndoInsertEntry(taken.entry, false);
            return 1;
        }
        UndoRunAction(taken.entry, UndoInnermostData());
        if (state == UNDO_COMPLETE) {
            UndoInsertEntry(taken.entry, true);
            return 1;
        }
        if (check)
            sanity();
        UndoEntry* entry = taken.entry;
        taken.entry = nullptr;
        taken.free = nullptr;
        UndoDropEntry(entry);
        return 2;
    });
}

int UndoAddComplete(int32_t code, UndoActionFn action, void* data, UndoFreeFn free)
{
    return AddEntry(code, action, data, free, true);
}

int UndoAddPending(int32_t code, UndoActionFn action, void* data, UndoFreeFn free)
{
    return AddEntry(code, action, data, free, false);
}

// --- Ready-made forms ------------------------------------------------------------------------

int UndoableSetInt(int32_t* address, int32_t value)
{
    // Off the main thread and while free functions run, the state word is
    // UNDO_SUSPENDED: the value is simply stored.
    const int32_t state = UndoSysState();
    if (state == UNDO_PENDING)
        return UndoAddPending(value, SwapInt, address, nullptr);
    if (state == UNDO_COMPLETE) {
        return CkptInner(0, [&] {
            UndoEntry* entry = UndoNewEntry(SwapInt, nullptr, address, *address);
            *address = value;
            UndoInsertEntry(entry, true);
            return 1;
        });
    }
    *address = value;
    return 2;
}

int UndoableSetPointer(void** address, void* value)
{
    if (!Recording(UndoSysState())) {
        *address = value;
        return 2;
    }
    return RecordInOwnBlock(address, SwapPointer, value, nullptr);
}

int UndoableSetString(char** address, const char* text)
{
    return CkptInner(0, [&] {
        char* copy = StringCopy(text);
        if (!Recording(UndoSysState())) {
            StringFree(*address);
            *address = copy;
            return 2;
        }
        return RecordInOwnBlock(address, SwapString, copy, FreeString);
    });
}

int UndoableSetPointerF(void** address, void* value, UndoValueFreeFn free)
{
    if (!Recording(UndoSysState())) {
        if (free && *address)
            free(*address);
        *address = value;
        return 2;
    }
    // The change takes over the value: where its record cannot be had, the
    // value is freed here; from the record on, the entry call frees it.
    auto* r = CkptInner<PointerRecord*>(nullptr, [] { return NewRecord<PointerRecord>(); });
    if (!r) {
        if (free && value)
            free(value);
        return 0;
    }
    r->address = address;
    r->value = value;
    r->free = free;
    return UndoApplyPending(0, SwapPointerRecord, r, FreePointerRecord);
}

int UndoableMemCopy(void* destination, const void* source, size_t count)
{
    if (!Recording(UndoSysState())) {
        memmove(destination, source, count);
        return 2;
    }
    auto* r = CkptInner<MemoryRecord*>(nullptr, [&] {
        auto* m = NewRecord<MemoryRecord>();
        CkptArm2PS(0, StdFreeArm, m, sizeof(MemoryRecord));
        m->destination = static_cast<unsigned char*>(destination);
        m->count = count;
        if (count) {
            m->saved = static_cast<unsigned char*>(StdAlloc(count));
            memcpy(m->saved, source, count);
        }
        return m;
    });
    // The entry call owns the record, also when it fails.
    return r ? UndoApplyPending(0, SwapMemory, r, FreeMemoryRecord) : 0;
}

int UndoableOrdInsert(OrdArray* array, void* element, OrdCompareFn compare, int32_t index, OrdFreeFn free)
{
    uint32_t at;
    if (compare) {
        const int found = OrdSearch(array, element, compare);
        at = static_cast<uint32_t>(found >= 0 ? found : -(found + 1));
    } else {
        at = index < 0 || static_cast<uint32_t>(index) > array->count ? array->count
                                                                      : static_cast<uint32_t>(index);
    }
    // The element is the call's until the array or the record holds it: a
    // failure before then frees it with its free function.
    struct Held
    {
        void* element;
        OrdFreeFn free;
    } held{element, free};
    return CkptInner(0, [&] {
        CkptArm1(
            0,
            [](void* p) {
                auto* h = static_cast<Held*>(p);
                if (h->element && h->free)
                    h->free(h->element);
            },
            &held);
        if (!Recording(UndoSysState())) {
            const int inserted = OrdInsertX(array, element, at) ? 2 : 0;
            held.element = nullptr;
            return inserted;
        }
        // Reserve the slot now, so that the insertion itself cannot fail.
        if (!OrdAppend(array, nullptr))
            CkptRecover(ZTe_OUTOFMEMORY);
        array->count--;
        auto* r = NewRecord<OrdRecord>();
        r->array = array;
        r->element = element;
        r->free = free;
        r->index = at;
        held.element = nullptr;
        return UndoApplyPending(1, InsertOrRemove, r, FreeOrdRecord);
    });
}

int UndoableOrdRemove(OrdArray* array, int32_t index, OrdFreeFn free)
{
    if (array->count == 0 || (index >= 0 && static_cast<uint32_t>(index) >= array->count))
        return 0; // nothing there to remove
    const uint32_t at = index < 0 ? array->count - 1 : static_cast<uint32_t>(index);
    if (!Recording(UndoSysState())) {
        void* element = OrdRemove(array, nullptr, at);
        if (free && element)
            free(element);
        return 2;
    }
    return CkptInner(0, [&] {
        auto* r = NewRecord<OrdRecord>();
        r->array = array;
        r->element = array->items[at];
        r->free = free;
        r->index = at;
        return UndoApplyPending(0, InsertOrRemove, r, FreeOrdRecord);
    });
}

int UndoableOrdExchange(OrdArray* array, uint32_t from, uint32_t to)
{
    if (from == to)
        return 1;
    if (from >= array->count || to >= array->count)
        return 0; // outside the array
    if (!Recording(UndoSysState())) {
        OrdExchange(array, from, to);
        return 2;
    }
    return CkptInner(0, [&] {
        auto* r = NewRecord<MoveRecord>();
        r->array = array;
        r->a = from;
        r->b = to;
        return UndoApplyPending(0, MoveElement, r, FreeMoveRecord);
    });
}

int UndoableOrdReplace(OrdArray* array, const OrdArray* contents)
{
    return CkptInner(0, [&] {
        UndoOrdReplace* r = UndoableOrdReplaceCreate(array, contents);
        if (r)
            UndoApplyPending(0, ApplyReplace, r, FreeReplace);
        return 1;
    });
}

UndoOrdReplace* UndoableOrdReplaceCreate(OrdArray* array, const OrdArray* contents)
{
    return CkptInner<UndoOrdReplace*>(nullptr, [&]() -> UndoOrdReplace* {
        OrdSetMax(array, contents->count);
        const uint32_t na = array->count, nc = contents->count;
        uint32_t i = 0;
        while (i < na && i < nc && array->items[i] == contents->items[i])
            i++;
        if (i == na && i == nc)
            return nullptr;
        uint32_t ea = na, ec = nc;
        while (ea > i && ec > i && array->items[ea - 1] == contents->items[ec - 1]) {
            ea--;
            ec--;
        }
        const uint32_t n = ea - i, m = ec - i;
        const uint32_t room = std::max({n, m, 1u});
        auto* r = static_cast<UndoOrdReplace*>(StdAlloc(ReplaceSize(room)));
        r->array = array;
        r->start = i;
        r->arrayRun = n;
        r->savedRun = m;
        r->room = room;
        if (m)
            memcpy(r->saved, contents->items + i, m * sizeof(void*));
        return r;
    });
}

void UndoableOrdReplaceApply(UndoOrdReplace* r)
{
    if (!r)
        return;
    OrdArray* a = r->array;
    const uint32_t n = r->arrayRun, m = r->savedRun, s = r->start;
    if (m > n)
        OrdSetMax(a, a->count + (m - n)); // normally already there
    void** items = a->items;
    const uint32_t k = std::min(n, m);
    for (uint32_t i = 0; i < k; ++i)
        std::swap(items[s + i], r->saved[i]);
    const uint32_t tail = a->count - s - n;
    if (m > n) {
        memmove(items + s + m, items + s + n, tail * sizeof(void*));
        memcpy(items + s + n, r->saved + n, (m - n) * sizeof(void*));
    } else if (n > m) {
        memcpy(r->saved + m, items + s + m, (n - m) * sizeof(void*));
        memmove(items + s + m, items + s + n, tail * sizeof(void*));
    }
    a->count = a->count - n + m;
    r->arrayRun = m;
    r->savedRun = n;
}

void UndoableOrdReplaceDestroy(UndoOrdReplace* r)
{
    if (r)
        FreeHeap(r, ReplaceSize(r->room));
}
