// util_zone.cpp -- object zones, free-list caches, grow-only pools and
// aligned blocks.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zeze.h>
#include <sollum/zone.h>

#include <string.h>

namespace {

// ---------------------------------------------------------------- zones

constexpr uint32_t kZoneBlockBytes = 8000;
constexpr uint32_t kOversizeSlots = 10;

struct ZoneBlock
{
    ListNode node;
    void* freeList; // first free slot
    int32_t freeCount;
    int32_t reserved;
};
static_assert(sizeof(ZoneBlock) % 16 == 0);

inline size_t BlockBytes(const BZZone* z)
{
    return sizeof(ZoneBlock) + static_cast<size_t>(z->slotSize) * z->slotsPerBlock;
}

inline char* FirstSlot(ZoneBlock* b)
{
    return reinterpret_cast<char*>(b + 1);
}

inline void*& SlotWord(void* slot)
{
    return *static_cast<void**>(slot);
}

// Fails the innermost frame for a failed system allocation; with no frame
// open it only reports.
void AllocationFailed(size_t size)
{
    RipcordArmCleanup(size);
    CkptRecover(ZTe_OUTOFMEMORY); // also while the low-memory clients run
}

void SemWait(BZZone* z)
{
    if (z->semaphore)
        OPALmt_Semaphore(&z->semaphore, OPALSEM_WAIT, 0, 0);
}

void SemRelease(BZZone* z)
{
    if (z->semaphore)
        OPALmt_Semaphore(&z->semaphore, OPALSEM_RELEASE, 0, 0);
}

void SemReleaseArm(void* zone)
{
    SemRelease(static_cast<BZZone*>(zone));
}

// A new block at the head of the list, its slots linked so that the last is
// handed out first. Null (with the failure raised) when none can be had.
ZoneBlock* NewBlock(BZZone* z)
{
    const size_t bytes = BlockBytes(z);
    auto* b = static_cast<ZoneBlock*>(AllocHeap(bytes));
    if (!b) {
        AllocationFailed(bytes);
        return nullptr;
    }
    char* slot = FirstSlot(b);
    void* prev = nullptr;
    for (uint32_t i = 0; i < z->slotsPerBlock; ++i, slot += z->slotSize) {
        SlotWord(slot) = prev;
        prev = slot;
    }
    b->freeList = prev;
    b->freeCount = static_cast<int32_t>(z->slotsPerBlock);
    b->reserved = 0;
    AddHead(&z->blocks, &b->node);
    z->blockCount++;
    return b;
}

// NewBlock for a shared zone: the semaphore is released when it fails.
ZoneBlock* NewBlockHeld(BZZone* z)
{
    if (!z->semaphore)
        return NewBlock(z);
    return CkptInner<ZoneBlock*>(nullptr, [&] {
        CkptArm1(0, SemReleaseArm, z);
        return NewBlock(z);
    });
}

void FreeBlocks(BZZone* z)
{
    const size_t bytes = BlockBytes(z);
    while (ListNode* n = RemHead(&z->blocks))
        FreeHeap(n, bytes);
    z->blockCount = 0;
}

BZZone* MakeZone(uint32_t objectSize, bool shared)
{
    return CkptInner<BZZone*>(nullptr, [&] {
        auto* z = static_cast<BZZone*>(StdAlloc(sizeof(BZZone)));
        CkptArm2PS(0, StdFreeArm, z, sizeof(BZZone));
        z->objectSize = objectSize < 4 ? 4 : objectSize;
        NewList(&z->blocks);
        // Each slot is the owner word and the object, kept 8-aligned.
        const uint64_t slot = sizeof(void*) + ((static_cast<uint64_t>(z->objectSize) + 7) & ~uint64_t(7));
        if (slot > UINT32_MAX / kOversizeSlots)
            CkptRecover(ZTe_OUTOFMEMORY);
        z->slotSize = static_cast<uint32_t>(slot);
        const uint32_t per = kZoneBlockBytes / z->slotSize;
        if (per < 9) {
            z->slotsPerBlock = kOversizeSlots;
            DBLprintf(2, "oversize zone: %d obj size * %d slots = %d bytes\n", static_cast<int>(objectSize),
                      static_cast<int>(kOversizeSlots), static_cast<int>(BlockBytes(z)));
        } else {
            z->slotsPerBlock = per + 1;
        }
        if (shared) {
            OPALmt_Semaphore(&z->semaphore, OPALSEM_CREATE, 1, 1);
            if (!z->semaphore)
                CkptRecover(ZTe_OUTOFMEMORY);
        }
        return z;
    });
}

// ---------------------------------------------------------------- pools

struct PoolChunk
{
    ListNode node;
    char* next;  // next free address
    size_t left; // bytes left
    size_t size; // data size
};

inline char* ChunkData(PoolChunk* c)
{
    return reinterpret_cast<char*>(c + 1);
}

void* PoolTake(GoPool* pool, size_t bytes)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (bytes > SIZE_MAX - 8 - sizeof(PoolChunk) - GOPOOL_CHUNK_SIZE)
            CkptRecover(ZTe_OUTOFMEMORY);
        const size_t need = (bytes + 7) & ~size_t(7);
        PoolChunk* chunk = nullptr;
        for (PoolChunk* c : ListItems<PoolChunk>(&pool->open)) {
            if (c->left >= need) {
                chunk = c;
                break;
            }
        }
        if (!chunk) {
            const size_t size = need > GOPOOL_CHUNK_SIZE ? need : GOPOOL_CHUNK_SIZE;
            chunk = static_cast<PoolChunk*>(AllocHeap(sizeof(PoolChunk) + size));
            if (!chunk) {
                AllocationFailed(sizeof(PoolChunk) + size);
                return nullptr;
            }
            chunk->next = ChunkData(chunk);
            chunk->left = size;
            chunk->size = size;
            AddHead(&pool->open, &chunk->node);
        }
        void* out = chunk->next;
        chunk->next += need;
        chunk->left -= need;
        pool->used += need;
        Remove(&chunk->node);
        if (chunk->left < GOPOOL_FULL_BELOW)
            AddHead(&pool->full, &chunk->node);
        else if (chunk->left < need)
            AddTail(&pool->open, &chunk->node);
        else
            AddHead(&pool->open, &chunk->node);
        return out;
    });
}

void FreeChunks(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        FreeHeap(n, sizeof(PoolChunk) + reinterpret_cast<PoolChunk*>(n)->size);
}

// ---------------------------------------------------------------- aligned blocks

// The header word below an aligned block: bits 0-23 the size of the
// underlying allocation in 4-byte words, bits 24-31 the distance from its
// start. A block of 64 MiB or more keeps 0 in the size bits and its full
// size in the 8 bytes below the header word.
constexpr uint32_t kSizeBits = 0x00ffffffu;
constexpr size_t kLargeHeader = 4 + sizeof(size_t);

} // namespace

extern "C" {

BZZone* BZCreate(uint32_t objectSize)
{
    return MakeZone(objectSize, false);
}

BZZone* BZCreateMT(uint32_t objectSize)
{
    return MakeZone(objectSize, true);
}

void* BZAlloc(BZZone* z)
{
    SemWait(z);
    ZoneBlock* b = ListFirst<ZoneBlock>(&z->blocks);
    if (!b || b->freeCount == 0) {
        b = NewBlockHeld(z);
        if (!b)
            return nullptr; // no frame open; a shared zone's semaphore is already released
    }
    void* slot = b->freeList;
    b->freeList = SlotWord(slot);
    SlotWord(slot) = b;
    if (--b->freeCount == 0) {
        Remove(&b->node);
        AddTail(&z->blocks, &b->node);
    }
    SemRelease(z);
    void* object = static_cast<char*>(slot) + sizeof(void*);
    memset(object, 0, z->objectSize);
    return object;
}

void BZFree(BZZone* z, void* object)
{
    if (!object)
        return;
    SemWait(z);
    void* slot = static_cast<char*>(object) - sizeof(void*);
    auto* b = static_cast<ZoneBlock*>(SlotWord(slot));
    const bool wasFull = b->freeCount == 0;
    SlotWord(slot) = b->freeList;
    b->freeList = slot;
    b->freeCount++;
    if (static_cast<uint32_t>(b->freeCount) == z->slotsPerBlock && z->blockCount > 1) {
        Remove(&b->node);
        FreeHeap(b, BlockBytes(z));
        z->blockCount--;
    } else if (wasFull) {
        Remove(&b->node);
        AddHead(&z->blocks, &b->node);
    }
    SemRelease(z);
}

void BZPreAlloc(BZZone* z, int n)
{
    SemWait(z);
    int64_t missing = n;
    // Blocks with free slots come first, full ones last (BZAlloc moves a
    // block that fills up to the tail, BZFree one that gets a slot back to
    // the head): the walk stops at the first full block or once enough is free.
    for (ZoneBlock* b : ListItems<ZoneBlock>(&z->blocks)) {
        if (missing <= 0 || b->freeCount == 0)
            break;
        missing -= b->freeCount;
    }
    while (missing > 0) {
        if (!NewBlockHeld(z))
            return; // no frame open; the semaphore is already released
        missing -= z->slotsPerBlock;
    }
    SemRelease(z);
}

void BZClear(BZZone* z)
{
    SemWait(z);
    FreeBlocks(z);
    SemRelease(z);
}

void BZDestroy(BZZone* z)
{
    if (!z)
        return;
    BZClear(z);
    if (z->semaphore)
        OPALmt_Semaphore(&z->semaphore, OPALSEM_CLOSE, 0, 0);
    FreeHeap(z, sizeof(BZZone));
}

LeCache* LeCacheCreate(uint32_t recordSize)
{
    return CkptInner<LeCache*>(nullptr, [&] {
        auto* c = static_cast<LeCache*>(StdAlloc(sizeof(LeCache)));
        CkptArm2PS(0, StdFreeArm, c, sizeof(LeCache));
        // A free record is linked through its first two words.
        c->recordSize = recordSize < sizeof(ListNode) ? sizeof(ListNode) : recordSize;
        NewList(&c->freeRecords);
        c->zone = BZCreate(c->recordSize);
        c->count = 0;
        return c;
    });
}

void* LeCacheAlloc(LeCache* c)
{
    if (ListNode* n = RemHead(&c->freeRecords)) {
        memset(n, 0, c->recordSize);
        return n;
    }
    void* r = BZAlloc(c->zone);
    if (r)
        c->count++;
    return r;
}

void LeCacheFree(LeCache* c, void* record)
{
    if (record)
        AddHead(&c->freeRecords, static_cast<ListNode*>(record));
}

void LeCacheDestroy(LeCache* c)
{
    if (!c)
        return;
    BZDestroy(c->zone);
    FreeHeap(c, sizeof(LeCache));
}

GoPool* GoPoolCreate(void)
{
    return CkptInner<GoPool*>(nullptr, [] {
        auto* p = static_cast<GoPool*>(StdAlloc(sizeof(GoPool)));
        NewList(&p->open);
        NewList(&p->full);
        p->used = 0;
        return p;
    });
}

void* GoPoolAlloc(GoPool* pool, size_t bytes)
{
    void* p = PoolTake(pool, bytes);
    if (p)
        memset(p, 0, bytes);
    return p;
}

void* GoPoolAllocFast(GoPool* pool, size_t bytes)
{
    return PoolTake(pool, bytes);
}

char* GoPoolString(GoPool* pool, const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(PoolTake(pool, n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

void GoPoolReset(GoPool* pool)
{
    AppendList(&pool->open, &pool->full);
    for (PoolChunk* c : ListItems<PoolChunk>(&pool->open)) {
        c->next = ChunkData(c);
        c->left = c->size;
    }
    pool->used = 0;
}

void GoPoolClear(GoPool* pool)
{
    FreeChunks(&pool->open);
    FreeChunks(&pool->full);
    pool->used = 0;
}

void GoPoolDestroy(GoPool* pool)
{
    if (!pool)
        return;
    GoPoolClear(pool);
    FreeHeap(pool, sizeof(GoPool));
}

void* AlignedAlloc(uint32_t alignment, size_t size)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (alignment < 4 || alignment > 128 || (alignment & (alignment - 1)))
            CkptRecover(ZTe_INVALIDARG); // the distance must fit its 8 bits
        if (size > SIZE_MAX - 2 * alignment - kLargeHeader)
            CkptRecover(ZTe_OUTOFMEMORY);
        size_t total = (size + alignment + alignment - 1) & ~static_cast<size_t>(alignment - 1);
        const bool large = total / 4 > kSizeBits;
        if (large) // room below the block for the full size
            total = (size + alignment + kLargeHeader + alignment - 1) & ~static_cast<size_t>(alignment - 1);
        auto* start = static_cast<char*>(AllocHeap(total));
        if (!start) {
            AllocationFailed(total);
            return nullptr;
        }
        const uintptr_t base = reinterpret_cast<uintptr_t>(start) + (large ? kLargeHeader - 1 : 0);
        const uintptr_t addr = (base + alignment) & ~static_cast<uintptr_t>(alignment - 1);
        char* block = reinterpret_cast<char*>(addr);
        const uint32_t distance = static_cast<uint32_t>(block - start);
        const uint32_t header = (distance << 24) | (large ? 0u : static_cast<uint32_t>(total / 4));
        memcpy(block - 4, &header, 4);
        if (large)
            memcpy(block - kLargeHeader, &total, sizeof(size_t));
        return block;
    });
}

void AlignedFree(void* block)
{
    if (!block)
        return;
    char* b = static_cast<char*>(block);
    uint32_t header;
    memcpy(&header, b - 4, 4);
    size_t total = static_cast<size_t>(header & kSizeBits) * 4;
    if (total == 0)
        memcpy(&total, b - kLargeHeader, sizeof(size_t));
    FreeHeap(b - (header >> 24), total);
}

} // extern "C"
