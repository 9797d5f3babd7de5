// math_temp.cpp -- the math module's start and stop, the scratch buffer pool
// and the per-thread rolling buffer rings.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/mathsample.h>
#include <sollum/module.h>

#include <string.h>

#include <mutex>

namespace {

ZtModuleCount s_math;
bool s_offsetTablesBuilt = false;

// ---- scratch pool -------------------------------------------------------

struct TempRecord
{
    void* buffer;
    uint32_t capacity;
    uint32_t inUse; // 0 free, else the size its holder asked for
};

// The pool lock exists for the life of the process, so that a buffer taken
// before the module's first start (or after its last stop) is still safe.
std::mutex s_poolLock;
TempRecord** s_pool = nullptr; // append-only while the module runs
uint32_t s_poolCount = 0;
uint32_t s_poolCapacity = 0;

alignas(16) unsigned char s_emptyBlock[8];

// The free record of smallest capacity that is at least size (first on ties);
// with any = true the free record of smallest capacity whatever its size.
TempRecord* BestFree(uint32_t size, bool any)
{
    TempRecord* best = nullptr;
    for (uint32_t i = 0; i < s_poolCount; i++) {
        TempRecord* r = s_pool[i];
        if (r->inUse || (!any && r->capacity < size))
            continue;
        if (!best || r->capacity < best->capacity)
            best = r;
    }
    return best;
}

// Appends a record; called with the lock held inside the caller's frame.
void AppendRecord(TempRecord* record)
{
    if (s_poolCount == s_poolCapacity) {
        const uint32_t grown = s_poolCapacity ? s_poolCapacity * 2 : 16;
        s_pool = static_cast<TempRecord**>(
            StdRealloc(s_pool, s_poolCapacity * sizeof(TempRecord*), grown * sizeof(TempRecord*)));
        s_poolCapacity = grown;
    }
    s_pool[s_poolCount++] = record;
}

void MarkFree(void* record)
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    static_cast<TempRecord*>(record)->inUse = 0;
}

void FreePool(long* count, long* total, long* largest)
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    for (uint32_t i = 0; i < s_poolCount; i++) {
        TempRecord* r = s_pool[i];
        *total += r->capacity;
        if (r->capacity > *largest)
            *largest = r->capacity;
        if (r->capacity)
            FreeHeap(r->buffer, r->capacity);
        FreeHeap(r, sizeof(TempRecord));
    }
    *count = s_poolCount;
    if (s_pool)
        FreeHeap(s_pool, s_poolCapacity * sizeof(TempRecord*));
    s_pool = nullptr;
    s_poolCount = s_poolCapacity = 0;
}

// ---- rolling rings ------------------------------------------------------

constexpr int kRollSlots = 64;
constexpr uint32_t kRollFloor = 128;

struct RollSlot
{
    void* buffer;
    uint32_t capacity;
};

// One ring per thread. Rings are linked into a registry so that the module's
// last stop can free every thread's blocks; a thread's own ring is freed when
// the thread ends.
struct RollRing
{
    RollSlot slots[kRollSlots] = {};
    unsigned cursor = 0;
    uint32_t floor = kRollFloor;
    RollRing* prev = nullptr;
    RollRing* next = nullptr;

    RollRing();
    ~RollRing();
    void Free(long* count, long* largest);
};

std::mutex s_ringLock;
RollRing* s_rings = nullptr;

RollRing::RollRing()
{
    std::lock_guard<std::mutex> guard(s_ringLock);
    next = s_rings;
    if (s_rings)
        s_rings->prev = this;
    s_rings = this;
}

RollRing::~RollRing()
{
    std::lock_guard<std::mutex> guard(s_ringLock);
    long count = 0, largest = 0;
    Free(&count, &largest);
    if (prev)
        prev->next = next;
    else
        s_rings = next;
    if (next)
        next->prev = prev;
}

// Called with the registry lock held.
void RollRing::Free(long* count, long* largest)
{
    for (RollSlot& slot : slots) {
        if (slot.capacity == 0)
            continue;
        FreeHeap(slot.buffer, slot.capacity);
        (*count)++;
        if (slot.capacity > *largest)
            *largest = slot.capacity;
        slot.buffer = nullptr;
        slot.capacity = 0;
    }
    cursor = 0;
    floor = kRollFloor;
}

RollRing& ThreadRing()
{
    thread_local RollRing ring;
    return ring;
}

// Copies text with its terminator into a block that take(size) hands out;
// null when take has none.
char* CopyTextInto(const char* text, void* (*take)(uint32_t size))
{
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(take(static_cast<uint32_t>(length + 1)));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

int VMathStartup(void)
{
    return ZtModuleStart(s_math, [] {
        JitterTableInit();
        // The offset tables come out the same every time they are built, so a
        // restart of the module keeps the ones it built before.
        if (!s_offsetTablesBuilt) {
            SampleOffsetTableInit();
            s_offsetTablesBuilt = true;
        }
    });
}

void VMathShutdown(void)
{
    ZtModuleStop(s_math, [] {
        long count = 0, total = 0, largest = 0;
        FreePool(&count, &total, &largest);
        DBLprintf(3, "%d temp buffers; %ld total bytes; %ld max bytes\n", (int)count, total, largest);

        long rolls = 0, rollMax = 0;
        {
            std::lock_guard<std::mutex> guard(s_ringLock);
            for (RollRing* ring = s_rings; ring; ring = ring->next)
                ring->Free(&rolls, &rollMax);
        }
        DBLprintf(3, "%ld rolling buffers; %ld max bytes\n", rolls, rollMax);
    });
}

void* TempAcquireFast(uint32_t size)
{
    if (size == 0)
        return s_emptyBlock;

    TempRecord* record;
    {
        // Held until the record is chosen; a failure unwinds through the guard.
        std::unique_lock<std::mutex> guard(s_poolLock);
        if (TempRecord* fit = BestFree(size, false)) {
            fit->inUse = size;
            return fit->buffer;
        }
        // Nothing fits: take the smallest free record, or a new one, and grow
        // it below, outside the lock (it is marked in use first).
        record = CkptInner<TempRecord*>(nullptr, [&] {
            TempRecord* r = BestFree(size, true);
            if (!r) {
                r = static_cast<TempRecord*>(StdAlloc(sizeof(TempRecord)));
                CkptArm2PS(0, StdFreeArm, r, sizeof(TempRecord));
                AppendRecord(r);
            }
            r->inUse = size;
            return r;
        });
    }
    if (!record)
        return nullptr;
    if (record->capacity >= size)
        return record->buffer;

    return CkptInner<void*>(nullptr, [&] {
        // A failed growth gives the record back with its old block.
        CkptArm1(0, MarkFree, record);
        const uint32_t capacity = size > 32 ? size : 32;
        void* block = StdRealloc(record->buffer, record->capacity, capacity);
        // Other threads' releases scan the buffer fields under the lock.
        std::lock_guard<std::mutex> guard(s_poolLock);
        record->buffer = block;
        record->capacity = capacity;
        return block;
    });
}

void* TempAcquire(uint32_t size)
{
    void* block = TempAcquireFast(size);
    if (block && size)
        memset(block, 0, size);
    return block;
}

char* TempStringCopy(const char* text)
{
    return CopyTextInto(text, TempAcquireFast);
}

void TempRelease(void* buffer)
{
    if (!buffer || buffer == s_emptyBlock)
        return;
    std::lock_guard<std::mutex> guard(s_poolLock);
    for (uint32_t i = 0; i < s_poolCount; i++) {
        if (s_pool[i]->buffer == buffer) {
            s_pool[i]->inUse = 0;
            return;
        }
    }
}

int TempBuffersInUse(void)
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    int count = 0;
    for (uint32_t i = 0; i < s_poolCount; i++)
        count += s_pool[i]->inUse ? 1 : 0;
    return count;
}

void* RollBuf(uint32_t size)
{
    RollRing& ring = ThreadRing();
    RollSlot& slot = ring.slots[ring.cursor];
    ring.cursor = (ring.cursor + 1) % kRollSlots;
    if (slot.capacity != 0 && slot.capacity >= size)
        return slot.buffer;

    return CkptInner<void*>(nullptr, [&] {
        if (slot.capacity)
            FreeHeap(slot.buffer, slot.capacity);
        slot.buffer = nullptr;
        slot.capacity = 0;
        if (size > ring.floor)
            ring.floor = size;
        void* block = StdAlloc(ring.floor);
        slot.buffer = block;
        slot.capacity = ring.floor;
        return block;
    });
}

char* RollBufCopy(const char* text)
{
    return CopyTextInto(text, RollBuf);
}
