// dynarray.cpp -- growable arrays: the block and its header, growth, the
// exported operations and the archive form.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <tallyreel/archive.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/except.h>

static_assert(std::endian::native == std::endian::little, "stored arrays are copied as little-endian bytes");

namespace {

struct alignas(16) Header
{
    int32_t count;
    int32_t capacity;
    int16_t elementSize;
    int16_t step;
    int16_t type;
    int16_t unused;
    const void* mark; // the handle while the array lives
};
static_assert(sizeof(Header) % 16 == 0);

Header* HeaderOf(const void* handle)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(handle)) - sizeof(Header));
}

char* Elements(Header* h)
{
    return reinterpret_cast<char*>(h) + sizeof(Header);
}

bool FitsBlock(int64_t slots, int elementSize)
{
    return slots >= 0
        && slots <= (int64_t(std::numeric_limits<int32_t>::max()) - int64_t(sizeof(Header))) / elementSize;
}

// A new block for the header's fields with `capacity` slots; null when the
// size is out of range or memory is short.
void* NewBlock(int64_t capacity, int step, int type, int elementSize, int count)
{
    if (!FitsBlock(capacity, elementSize))
        return nullptr;
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size_t(capacity) * size_t(elementSize)));
    if (!h)
        return nullptr;
    h->count = count;
    h->capacity = int32_t(capacity);
    h->elementSize = int16_t(elementSize);
    h->step = int16_t(step);
    h->type = int16_t(type);
    h->unused = 0;
    h->mark = Elements(h);
    return Elements(h);
}

bool Refused(int capacity, int step, int type, int elementSize)
{
    return elementSize <= 0 || elementSize > 0x7FFF || step < 0 || step > 0x7FFF || (type != 1 && type != 2)
        || capacity < 0;
}

// Moves the array into a block of `capacity` slots; null (array unchanged)
// when the block cannot be had.
void* Rehome(void* handle, int64_t capacity)
{
    Header* h = HeaderOf(handle);
    void* fresh = NewBlock(capacity, h->step, h->type, h->elementSize, h->count);
    if (!fresh)
        return nullptr;
    int64_t keep = std::min<int64_t>(capacity, h->capacity);
    std::memcpy(fresh, handle, size_t(keep) * size_t(h->elementSize));
    h->mark = nullptr;
    std::free(h);
    return fresh;
}

// Grows a full array for `n` more elements with the growth rule; null when
// the rule gives no slots.
void* Grow(void* handle, int n)
{
    Header* h = HeaderOf(handle);
    int64_t extra = n > 1 ? std::max<int64_t>(h->step, n) : h->step;
    if (h->type > 1 && h->count >= extra)
        extra = int64_t(h->count) * (h->type - 1);
    if (extra <= 0)
        return nullptr;
    return Rehome(handle, int64_t(h->capacity) + extra);
}

} // namespace

extern "C" {

void* suDynArrayAlloc(int capacity, int step, int type, int elementSize)
{
    if (Refused(capacity, step, type, elementSize))
        return nullptr;
    return NewBlock(capacity, step, type, elementSize, 0);
}

void* suDynArrayAllocSpecial(int capacity, int step, int type, int elementSize)
{
    if (Refused(capacity, step, type, elementSize))
        return nullptr;
    return NewBlock(capacity, step, type, elementSize, capacity);
}

void* suDynArrayAlloc1(int capacity, const void* prototype)
{
    if (capacity < 0 || !prototype)
        return nullptr;
    const Header* p = HeaderOf(prototype);
    return NewBlock(capacity, p->step, p->type, p->elementSize, 0);
}

void* amDynArrayRealloc(void* handle, int minimumCapacity)
{
    Header* h = HeaderOf(handle);
    if (minimumCapacity <= h->capacity || h->step <= 0)
        return handle;
    double k = std::ceil(double(minimumCapacity - h->capacity) / double(h->step));
    void* fresh = Rehome(handle, int64_t(h->capacity) + int64_t(k) * h->step);
    return fresh ? fresh : handle;
}

int amDynamicArrayCount(const void* handle)
{
    return HeaderOf(handle)->count;
}

void suDynamicGetStats(const void* handle, int* step, int* type, int* elementSize)
{
    const Header* h = HeaderOf(handle);
    *step = h->step;
    *type = h->type;
    *elementSize = h->elementSize;
}

void* amDynamicArrayFreeExtra(void* handle, double slack)
{
    Header* h = HeaderOf(handle);
    if (double(h->capacity) * (1.0 - slack) > double(h->count)) {
        void* fresh = Rehome(handle, h->count);
        return fresh ? fresh : handle;
    }
    return handle;
}

void* amDynamicArrayAdd(void* handle, const void* element)
{
    Header* h = HeaderOf(handle);
    if (h->count == h->capacity) {
        handle = Grow(handle, 1);
        if (!handle)
            return nullptr;
        h = HeaderOf(handle);
    }
    std::memcpy(Elements(h) + size_t(h->count) * size_t(h->elementSize), element, size_t(h->elementSize));
    h->count++;
    return handle;
}

void amDynamicArrayFree(void* handle)
{
    if (!handle || !suDynArrayIsLive(handle))
        return;
    Header* h = HeaderOf(handle);
    h->mark = nullptr;
    std::free(h);
}

bool suDynArraySetCount(void* handle, int n)
{
    if (!handle || n < 0 || n > HeaderOf(handle)->capacity)
        return false;
    HeaderOf(handle)->count = n;
    return true;
}

void* amDynamicArrayResize(void* handle, int count)
{
    if (!handle)
        return handle;
    Header* h = HeaderOf(handle);
    if (count >= 0 && count < h->count)
        h->count = count;
    return handle;
}

void* amDynamicArrayInsertAt(void* handle, int index, const void* element)
{
    Header* h = HeaderOf(handle);
    if (index < 0 || index > h->count)
        return nullptr;
    if (h->count == h->capacity) {
        handle = Grow(handle, 1);
        if (!handle)
            return nullptr;
        h = HeaderOf(handle);
    }
    size_t size = size_t(h->elementSize);
    char* at = Elements(h) + size_t(index) * size;
    std::memmove(at + size, at, size_t(h->count - index) * size);
    std::memcpy(at, element, size);
    h->count++;
    return handle;
}

void* amDynamicArraySetAt(void* handle, const void* source, int index, int n)
{
    Header* h = HeaderOf(handle);
    if (index < 0 || n <= 0 || int64_t(index) + n > h->count)
        return nullptr;
    std::memcpy(Elements(h) + size_t(index) * size_t(h->elementSize), source,
                size_t(n) * size_t(h->elementSize));
    return handle;
}

void amDynamicArrayRemoveAt(void* handle, int index, int n)
{
    Header* h = HeaderOf(handle);
    if (index < 0 || n < 1 || int64_t(index) + n > h->count)
        return;
    size_t size = size_t(h->elementSize);
    char* at = Elements(h) + size_t(index) * size;
    std::memmove(at, at + size_t(n) * size, size_t(h->count - index - n) * size);
    h->count -= n;
}

void* amDynamicArrayAppend(void* destination, const void* source)
{
    if (!source)
        return destination;
    Header* d = HeaderOf(destination);
    const Header* s = HeaderOf(source);
    if (d->elementSize != s->elementSize)
        return destination;
    if (source == destination) { // appending an array to itself: from a copy
        void* copy = amDynamicArrayCopy(source, 1);
        if (!copy)
            return nullptr;
        void* answer = amDynamicArrayAppend(destination, copy);
        amDynamicArrayFree(copy);
        return answer;
    }
    int n = s->count;
    if (int64_t(d->count) + n > d->capacity) {
        destination = Grow(destination, n);
        if (!destination)
            return nullptr;
        d = HeaderOf(destination);
        if (int64_t(d->count) + n > d->capacity) // doubling fell short of n
        {
            void* fresh = Rehome(destination, int64_t(d->count) + n);
            if (!fresh)
                return nullptr;
            destination = fresh;
            d = HeaderOf(destination);
        }
    }
    std::memcpy(Elements(d) + size_t(d->count) * size_t(d->elementSize), source,
                size_t(n) * size_t(d->elementSize));
    d->count += n;
    return destination;
}

void* amDynamicArrayCopy(const void* handle, int tight)
{
    if (!handle)
        return nullptr;
    const Header* h = HeaderOf(handle);
    void* copy = NewBlock(tight ? h->count : h->capacity, h->step, h->type, h->elementSize, h->count);
    if (copy)
        std::memcpy(copy, handle, size_t(h->count) * size_t(h->elementSize));
    return copy;
}

} // extern "C"

int suDynArrayCapacity(const void* handle)
{
    return HeaderOf(handle)->capacity;
}

bool suDynArrayIsLive(const void* handle)
{
    // Only pointers that came from this library are asked about; their
    // header precedes them.
    return handle && HeaderOf(handle)->mark == handle;
}

void* suDynArrayRead(CArchive& ar)
{
    int32_t elementSize, step, type, count;
    ar >> elementSize;
    if (elementSize == 0)
        return nullptr;
    ar >> step >> type >> count;
    if (elementSize < 0 || elementSize > 0x7FFF || step < 0 || step > 0x7FFF || (type != 1 && type != 2)
        || count < 0)
        throw CArchiveException(CArchiveException::genericException, {}, "A stored array has a bad header.");
    ar.checkCount(uint64_t(count), uint64_t(elementSize));
    void* handle = suDynArrayAllocSpecial(count, step, type, elementSize);
    if (!handle)
        throw CMemoryException();
    try {
        ar.ReadExact(handle, size_t(count) * size_t(elementSize));
    } catch (...) {
        amDynamicArrayFree(handle);
        throw;
    }
    return handle;
}
