// image_intrange.cpp -- integer range value objects: parsing, normalising
// into sorted and written ranges, text, cursor walks and membership.
//
// Sections: parsing; cursor; interface slots.
#include <sollum/intrange.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

namespace {

// A growable list of (a, b) pairs of 32-bit integers.
struct PairList
{
    int32_t* a;
    int32_t* b;
    int32_t count;
    int32_t capacity;
};

void ListFree(PairList* l)
{
    if (l->capacity) {
        FreeHeap(l->a, sizeof(int32_t) * size_t(l->capacity));
        FreeHeap(l->b, sizeof(int32_t) * size_t(l->capacity));
    }
    memset(l, 0, sizeof *l);
}

// Grows the list to hold `want` pairs; a failure leaves it as it was.
void ListReserve(PairList* l, int32_t want)
{
    if (want <= l->capacity)
        return;
    int32_t cap = l->capacity ? l->capacity : 8;
    while (cap < want)
        cap *= 2;
    const size_t oldBytes = sizeof(int32_t) * size_t(l->capacity), bytes = sizeof(int32_t) * size_t(cap);
    int32_t* a = nullptr;
    int32_t* b = nullptr;
    CkptInnerVoid([&] {
        a = static_cast<int32_t*>(StdAlloc(bytes));
        CkptArm2PS(0, StdFreeArm, a, bytes);
        b = static_cast<int32_t*>(StdAlloc(bytes));
    });
    if (l->count) {
        memcpy(a, l->a, sizeof(int32_t) * size_t(l->count));
        memcpy(b, l->b, sizeof(int32_t) * size_t(l->count));
    }
    if (l->capacity) {
        FreeHeap(l->a, oldBytes);
        FreeHeap(l->b, oldBytes);
    }
    l->a = a;
    l->b = b;
    l->capacity = cap;
}

void ListCopy(PairList* to, const PairList* from)
{
    to->count = 0;
    ListReserve(to, from->count);
    if (from->count) {
        memcpy(to->a, from->a, sizeof(int32_t) * size_t(from->count));
        memcpy(to->b, from->b, sizeof(int32_t) * size_t(from->count));
    }
    to->count = from->count;
}

enum { kSorted = 0, kWritten = 1 };

struct IntRange
{
    PairList sorted;  // a: low ends, b: high ends
    PairList written; // a: starts, b: ends
    int32_t openStart;
    int32_t openEnd;
    int32_t mode;
    int32_t current;
    int32_t index;
};

const char kTypeName[] = "intrange";

struct Guids
{
    const ZtGUID* value;
    const ZtGUID* stream;
    const ZtGUID* text;
    const ZtGUID* range;
};
Guids s_guids;

IZtValueTable s_valueTable;
IZtValueStreamTable s_streamTable;
IZtValueTextTable s_textTable;
IZtIntRangeTable s_rangeTable;

IntRange* RangeOf(void* self)
{
    return static_cast<IntRange*>(XObjectPtr(self));
}

// The range behind any interface of a range object; null for anything else.
IntRange* OtherRange(void* ifc)
{
    if (!ifc || !XObjectPtr(ifc))
        return nullptr;
    void* r = XObjectQuery(ifc, s_guids.range);
    if (!r)
        return nullptr;
    IntRange* range = RangeOf(r);
    XObjectRelease(r);
    return range;
}

void RangeReference(void* data, int flag)
{
    if (flag != 0 || !data)
        return;
    IntRange* r = static_cast<IntRange*>(data);
    ListFree(&r->sorted);
    ListFree(&r->written);
    FreeHeap(r, sizeof *r);
}

void CopyRange(IntRange* to, const IntRange* from)
{
    ListCopy(&to->sorted, &from->sorted);
    ListCopy(&to->written, &from->written);
    to->openStart = from->openStart;
    to->openEnd = from->openEnd;
    to->mode = from->mode;
    to->current = from->current;
    to->index = from->index;
}

// --- Parsing -------------------------------------------------------------

struct Entry
{
    int32_t start, end;
};

// A part of an entry as placed among the sorted ranges.
struct Part
{
    int32_t lo, hi, entry;
};

// Reads the entries of the text (after any open start). Parsing stops at the
// first character it cannot use; the entries read before it are kept.
void ReadEntries(IntRange* r, const char* p, std::vector<Entry>& entries)
{
    for (;;) {
        if (p[0] == '.' && strcmp(p, "...") == 0) {
            r->openEnd = 1;
            return;
        }
        int32_t first = 0, second = 0;
        const char* q = PullInteger(p, &first);
        if (!q)
            return;
        q = PullWhite(q);
        bool single = true;
        if (*q == '-') {
            q = PullInteger(q + 1, &second);
            if (!q)
                return; // "5-": the entry is dropped
            single = false;
            q = PullWhite(q);
        } else {
            second = first;
        }
        if (single && *q != ',' && *q != '.' && *q != '\0')
            return; // "5x": the number is dropped
        entries.push_back({first, second});
        if (*q == ',') {
            p = q + 1;
            continue;
        }
        if (strncmp(q, "...", 3) == 0)
            r->openEnd = 1;
        return;
    }
}

// Places the parts of each entry that no earlier entry covered among the
// sorted ranges, then rebuilds both lists.
void BuildRanges(IntRange* r, const std::vector<Entry>& entries)
{
    std::vector<Part> parts; // ascending, disjoint
    const int32_t count = int32_t(entries.size());
    for (int32_t e = 0; e < count; e++) {
        const int64_t lo = entries[e].start < entries[e].end ? entries[e].start : entries[e].end;
        const int64_t hi = entries[e].start < entries[e].end ? entries[e].end : entries[e].start;
        int64_t next = lo; // the first number of lo..hi not yet looked at
        size_t i = 0;
        while (i < parts.size() && parts[i].hi < next)
            i++;
        while (next <= hi) {
            if (i < parts.size() && parts[i].lo <= next) {
                next = int64_t(parts[i].hi) + 1; // covered by an earlier entry
                i++;
                continue;
            }
            const int64_t gapEnd =
                i < parts.size() && int64_t(parts[i].lo) - 1 < hi ? int64_t(parts[i].lo) - 1 : hi;
            parts.insert(parts.begin() + ptrdiff_t(i), Part{int32_t(next), int32_t(gapEnd), e});
            i++;
            next = gapEnd + 1;
        }
    }
    const int32_t n = int32_t(parts.size());
    ListReserve(&r->sorted, n);
    ListReserve(&r->written, n);
    for (int32_t i = 0; i < n; i++) {
        r->sorted.a[i] = parts[size_t(i)].lo;
        r->sorted.b[i] = parts[size_t(i)].hi;
    }
    r->sorted.count = n;
    int32_t w = 0;
    for (int32_t e = 0; e < count; e++) {
        const bool down = entries[e].start > entries[e].end;
        for (int32_t k = 0; k < n; k++) {
            const Part& part = parts[size_t(down ? n - 1 - k : k)];
            if (part.entry != e)
                continue;
            r->written.a[w] = down ? part.hi : part.lo;
            r->written.b[w] = down ? part.lo : part.hi;
            w++;
        }
    }
    r->written.count = w;
}

void Decode(IntRange* r, const char* text)
{
    r->sorted.count = 0;
    r->written.count = 0;
    r->openStart = 0;
    r->openEnd = 0;
    if (!text || !*text)
        return;
    const char* p = PullWhite(text);
    if (strncmp(p, "...", 3) == 0) {
        r->openStart = 1;
        p += 3;
    }
    if (!*p)
        return;
    std::vector<Entry> entries;
    ReadEntries(r, p, entries);
    BuildRanges(r, entries);
}

// The text of the range; false when it does not fit `size` bytes.
bool Encode(const IntRange* r, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return false;
    int32_t used = 0;
    auto put = [&](const char* piece) {
        const size_t len = strlen(piece);
        if (used + int64_t(len) >= size)
            return false;
        memcpy(buffer + used, piece, len);
        used += int32_t(len);
        return true;
    };
    bool ok = true;
    if (r->openStart)
        ok = put("...");
    for (int32_t i = 0; ok && i < r->written.count; i++) {
        char piece[32];
        const int32_t s = r->written.a[i], e = r->written.b[i];
        if (s == e)
            snprintf(piece, sizeof piece, "%s%d", i ? "," : "", s);
        else
            snprintf(piece, sizeof piece, "%s%d-%d", i ? "," : "", s, e);
        ok = put(piece);
    }
    if (ok && r->openEnd && r->written.count > 0)
        ok = put("...");
    buffer[ok ? used : 0] = '\0';
    return ok;
}

// --- Cursor --------------------------------------------------------------

const PairList& Active(const IntRange* r)
{
    return r->mode == kWritten ? r->written : r->sorted;
}

ZTresult Start(IntRange* r, int32_t mode, bool atEnd, int32_t* value)
{
    const PairList& l = mode == kWritten ? r->written : r->sorted;
    if (l.count == 0)
        return ZTe_FAILED;
    r->mode = mode;
    r->index = atEnd ? l.count - 1 : 0;
    r->current = atEnd ? l.b[r->index] : l.a[0];
    *value = r->current;
    return ZTe_OK;
}

ZTresult Step(IntRange* r, bool forward, int32_t* value)
{
    const PairList& l = Active(r);
    const int32_t n = l.count;
    if (forward) {
        if (r->index >= n)
            return ZTe_FAILED;
        if (r->index < 0)
            return Start(r, r->mode, false, value);
        const int32_t s = l.a[r->index], e = l.b[r->index];
        if (r->current == e) {
            r->index++;
            if (r->index >= n)
                return ZTe_FAILED;
            r->current = l.a[r->index];
        } else {
            r->current += s < e ? 1 : -1;
        }
    } else {
        if (r->index < 0)
            return ZTe_FAILED;
        if (r->index >= n)
            return Start(r, r->mode, true, value);
        const int32_t s = l.a[r->index], e = l.b[r->index];
        if (r->current == s) {
            r->index--;
            if (r->index < 0)
                return ZTe_FAILED;
            r->current = l.b[r->index];
        } else {
            r->current += s < e ? -1 : 1;
        }
    }
    *value = r->current;
    return ZTe_OK;
}

// --- Interface slots -----------------------------------------------------

void* NewObject()
{
    return CkptInner<void*>(nullptr, [&] {
        IntRange* r = static_cast<IntRange*>(StdAlloc(sizeof(IntRange)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(IntRange));
        r->index = -1;
        return XObjectAllocate(kTypeName, r, nullptr);
    });
}

ZTresult Value_Clone(void* self, void** out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        void* copy = NewObject();
        if (!copy)
            return ZTe_FAILED;
        CkptArm1(
            0, [](void* p) { XObjectRelease(p); }, copy);
        CopyRange(RangeOf(copy), RangeOf(self));
        *out = copy;
        return ZTe_OK;
    });
}

ZTresult Value_Copy(void* self, void* source) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        IntRange* from = OtherRange(source);
        if (!from)
            return ZTe_INVALIDARG;
        IntRange* to = RangeOf(self);
        if (from != to)
            CopyRange(to, from);
        return ZTe_OK;
    });
}

ZTresult Value_Compare(void* self, void* other, int32_t* order) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const IntRange* a = RangeOf(self);
        const IntRange* b = OtherRange(other);
        if (!b)
            return ZTe_INVALIDARG;
        int64_t result = 0;
        int32_t i = 0;
        for (; i < a->written.count; i++) {
            if (i >= b->written.count) {
                result = -1;
                break;
            }
            if (a->written.a[i] != b->written.a[i]) {
                result = int64_t(a->written.a[i]) - b->written.a[i];
                break;
            }
            if (a->written.b[i] != b->written.b[i]) {
                result = int64_t(a->written.b[i]) - b->written.b[i];
                break;
            }
        }
        if (i == a->written.count && b->written.count > a->written.count)
            result = 1;
        // Differences beyond 32 bits keep their sign.
        if (result > INT32_MAX)
            result = INT32_MAX;
        if (result < INT32_MIN)
            result = INT32_MIN;
        if (order)
            *order = int32_t(result);
        return ZTe_OK;
    });
}

int32_t Value_Type(void*) noexcept
{
    return 0;
}
ZTresult Value_GetInt(void*, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Value_SetInt(void*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Value_GetFlt(void*, double*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Value_SetFlt(void*, double) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Value_GetString(void*, char*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult Value_SetString(void*, const char*) noexcept
{
    return ZTe_NOTIMPL;
}
void* Value_RawValue(void*) noexcept
{
    return nullptr;
}

ZTresult Stream_Unused(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Text_Encode(void* self, char* buffer, int32_t size) noexcept
{
    return CkptBoundary(
        [&]() -> ZTresult { return Encode(RangeOf(self), buffer, size) ? ZTe_OK : ZTe_TRUNCATED; });
}

ZTresult Text_Decode(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        Decode(RangeOf(self), text);
        return ZTe_OK;
    });
}

ZTresult Range_AllBefore(void* self) noexcept
{
    return RangeOf(self)->openStart ? ZTe_OK : ZTe_FALSE;
}
ZTresult Range_AllAfter(void* self) noexcept
{
    return RangeOf(self)->openEnd ? ZTe_OK : ZTe_FALSE;
}
ZTresult Range_Next(void* self, int32_t* value) noexcept
{
    return Step(RangeOf(self), true, value);
}
ZTresult Range_Prev(void* self, int32_t* value) noexcept
{
    return Step(RangeOf(self), false, value);
}
ZTresult Range_Min(void* self, int32_t* value) noexcept
{
    return Start(RangeOf(self), kSorted, false, value);
}
ZTresult Range_Max(void* self, int32_t* value) noexcept
{
    return Start(RangeOf(self), kSorted, true, value);
}
ZTresult Range_First(void* self, int32_t* value) noexcept
{
    return Start(RangeOf(self), kWritten, false, value);
}
ZTresult Range_Last(void* self, int32_t* value) noexcept
{
    return Start(RangeOf(self), kWritten, true, value);
}
ZTresult Range_Current(void* self, int32_t* value) noexcept
{
    const IntRange* r = RangeOf(self);
    if (r->index < 0 || r->index >= Active(r).count)
        return ZTe_FAILED;
    *value = r->current;
    return ZTe_OK;
}
ZTresult Range_Test(void* self, int32_t value) noexcept
{
    const PairList& l = RangeOf(self)->sorted;
    // The sorted ranges are disjoint and ascending: find the last low end
    // at or below the value.
    int32_t lo = 0, hi = l.count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (l.a[mid] <= value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo > 0 && value <= l.b[lo - 1] ? ZTe_OK : ZTe_FALSE;
}

void FillTables()
{
    ValueTableFill(&s_valueTable, Value_Clone, Value_Copy, Value_Compare, Value_Type, Value_GetInt,
                   Value_SetInt, Value_GetFlt, Value_SetFlt, Value_GetString, Value_SetString,
                   Value_RawValue);
    s_streamTable.Write = Stream_Unused;
    s_streamTable.Read = Stream_Unused;
    s_textTable.Encode = Text_Encode;
    s_textTable.Decode = Text_Decode;
    s_rangeTable.AllBefore = Range_AllBefore;
    s_rangeTable.AllAfter = Range_AllAfter;
    s_rangeTable.Next = Range_Next;
    s_rangeTable.Prev = Range_Prev;
    s_rangeTable.Min = Range_Min;
    s_rangeTable.Max = Range_Max;
    s_rangeTable.First = Range_First;
    s_rangeTable.Last = Range_Last;
    s_rangeTable.Current = Range_Current;
    s_rangeTable.Test = Range_Test;
}

// The range interface's table, to call the slots of a range given by any
// caller (also one from a plug-in).
const IZtIntRangeTable* TableOf(IZtIntRange* range)
{
    return range->table;
}

} // namespace

int IntRngDefineType(void)
{
    return CkptInner<int>(0, [&] {
        // Defined once per life of the object model: the GUID carries its
        // name from then on.
        const char* known = GUIDGetName(GUIDLookup(ZT_GUID_INTRANGE));
        if (known && strcmp(known, kTypeName) == 0)
            return 1;
        const ZtGUID* range = GUIDSetAlias(kTypeName, ZT_GUID_INTRANGE);
        if (!range)
            CkptRecover(ZTe_FAILED);
        FillTables();
        s_guids.value = GUIDLookup(ZT_GUID_VALUE);
        s_guids.stream = GUIDLookup(ZT_GUID_VALUESTREAM);
        s_guids.text = GUIDLookup(ZT_GUID_VALUERAWTEXT);
        if (!s_guids.value || !s_guids.stream || !s_guids.text)
            CkptRecover(ZTe_FAILED);
        XCOMDefineObject(kTypeName, RangeReference);
        XCOMAddInterface(kTypeName, s_guids.value, &s_valueTable);
        XCOMAddInterface(kTypeName, s_guids.stream, &s_streamTable);
        XCOMAddInterface(kTypeName, s_guids.text, &s_textTable);
        XCOMAddInterface(kTypeName, range, &s_rangeTable);
        s_guids.range = range;
        return 1;
    });
}

void* IntRngCreateObject(void)
{
    return NewObject();
}

IZtIntRange* IntRngAllocate(void)
{
    return CkptInner<IZtIntRange*>(nullptr, [&]() -> IZtIntRange* {
        ExoType* type = ExoTypeLookup(0, "+intrange");
        const ZtGUID* guid = GUIDLookup(ZT_GUID_INTRANGE);
        if (!type || !guid)
            return nullptr;
        void* value = ExoAlloc(type);
        if (!value)
            return nullptr;
        CkptArm2(
            1, [](void* t, void* v) { ExoFree(static_cast<ExoType*>(t), v); }, type, value);
        void* object = ExoValueToExport(type, value, 1);
        if (!object)
            return nullptr;
        CkptArm1(
            1, [](void* o) { XObjectRelease(o); }, object);
        return static_cast<IZtIntRange*>(XObjectQuery(object, guid));
    });
}

char* IntRngToString(IZtIntRange* range, char* buffer, int32_t length)
{
    auto* text = static_cast<IZtUnknown*>(XObjectQuery(range, GUIDLookup(ZT_GUID_VALUERAWTEXT)));
    if (!text)
        return nullptr;
    auto* table = reinterpret_cast<const IZtValueTextTable*>(text->table);
    const ZTresult rc = table->Encode(text, buffer, length);
    XObjectRelease(text);
    return ZT_FAILED(rc) ? nullptr : buffer;
}

ZTresult IntRngFromString(IZtIntRange* range, const char* text)
{
    auto* ifc = static_cast<IZtUnknown*>(XObjectQuery(range, GUIDLookup(ZT_GUID_VALUERAWTEXT)));
    if (!ifc)
        return ZTe_FAILED;
    auto* table = reinterpret_cast<const IZtValueTextTable*>(ifc->table);
    const ZTresult rc = table->Decode(ifc, text);
    XObjectRelease(ifc);
    return rc;
}

ZTresult IntRngAllBefore(IZtIntRange* range)
{
    return TableOf(range)->AllBefore(range);
}
ZTresult IntRngAllAfter(IZtIntRange* range)
{
    return TableOf(range)->AllAfter(range);
}
ZTresult IntRngNext(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Next(range, value);
}
ZTresult IntRngPrev(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Prev(range, value);
}
ZTresult IntRngMin(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Min(range, value);
}
ZTresult IntRngMax(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Max(range, value);
}
ZTresult IntRngFirst(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->First(range, value);
}
ZTresult IntRngLast(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Last(range, value);
}
ZTresult IntRngCurrent(IZtIntRange* range, int32_t* value)
{
    return TableOf(range)->Current(range, value);
}
ZTresult IntRngTest(IZtIntRange* range, int32_t value)
{
    return TableOf(range)->Test(range, value);
}
