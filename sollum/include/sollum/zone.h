// zone.h -- special-purpose allocators: object zones, free-list caches,
// grow-only pools and aligned blocks; and the attribute vertex buffers,
// which dispatch buffer operations to the implementation of a buffer kind.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>
#include <sollum/list.h>

// An object zone: many records of one size from blocks of slots. Blocks with
// free slots are kept in front, full blocks at the back.
typedef struct BZZone
{
    uint32_t objectSize; // requested size, at least 4
    ListHeader blocks;
    void* semaphore; // set for a zone shared between threads
    uint32_t slotsPerBlock;
    int32_t blockCount;
    uint32_t slotSize; // bytes per slot: the owner word and the object, 8-aligned
} BZZone;

// A free-list cache of records of one size, on top of its own zone.
typedef struct LeCache
{
    ListHeader freeRecords; // records given back, linked through their first two words
    BZZone* zone;
    uint32_t recordSize;
    int32_t count; // records ever taken from the zone
} LeCache;

// A grow-only pool: bump allocation through chunks, freed all at once.
typedef struct GoPool
{
    ListHeader open; // chunks still searched for room
    ListHeader full; // chunks with fewer than 128 bytes left
    size_t used;     // bytes handed out since the last reset
} GoPool;

#define GOPOOL_CHUNK_SIZE 8192
#define GOPOOL_FULL_BELOW 128

// Vertex buffers. A buffer's first word points to its kind's operations.
typedef struct AVBuffer AVBuffer;
typedef struct AVBOps
{
    void (*destroy)(AVBuffer* buffer);
    int (*updateBegin)(AVBuffer* buffer, int value);
    int (*updateEnd)(AVBuffer* buffer);
    void* (*grab)(AVBuffer* buffer, int index, int count);
    int (*drop)(AVBuffer* buffer);
    int (*set)(AVBuffer* buffer, int index, const void* data, int bytes);
} AVBOps;

struct AVBuffer
{
    const AVBOps* ops;
};

// Creates a buffer of count elements of `components` values, copying the
// initial data when it is given.
typedef AVBuffer* (*AVBCreateFn)(int count, int components, const void* data);

// A buffer kind: creation for float data, then for integer data.
typedef struct AVBKind
{
    AVBCreateFn createV;
    AVBCreateFn createI;
} AVBKind;

#define AVB_KIND_COUNT 4

SOLLUM_EXTERN_C_BEGIN

// Zones
SOLLUM_API BZZone* BZCreate(uint32_t objectSize);
SOLLUM_API BZZone* BZCreateMT(uint32_t objectSize);
SOLLUM_API void* BZAlloc(BZZone* zone);
SOLLUM_API void BZFree(BZZone* zone, void* object);
SOLLUM_API void BZPreAlloc(BZZone* zone, int n);
SOLLUM_API void BZClear(BZZone* zone);
SOLLUM_API void BZDestroy(BZZone* zone);

// Free-list caches
SOLLUM_API LeCache* LeCacheCreate(uint32_t recordSize);
SOLLUM_API void* LeCacheAlloc(LeCache* cache);
SOLLUM_API void LeCacheFree(LeCache* cache, void* record);
SOLLUM_API void LeCacheDestroy(LeCache* cache);

// Grow-only pools
SOLLUM_API GoPool* GoPoolCreate(void);
SOLLUM_API void* GoPoolAlloc(GoPool* pool, size_t bytes);
SOLLUM_API void* GoPoolAllocFast(GoPool* pool, size_t bytes);
SOLLUM_API char* GoPoolString(GoPool* pool, const char* text);
SOLLUM_API void GoPoolReset(GoPool* pool);
SOLLUM_API void GoPoolClear(GoPool* pool);
SOLLUM_API void GoPoolDestroy(GoPool* pool);

// Aligned blocks: alignment a power of two from 4 to 128.
SOLLUM_API void* AlignedAlloc(uint32_t alignment, size_t size);
SOLLUM_API void AlignedFree(void* block);

// Vertex buffers
SOLLUM_API extern const AVBKind AVBSystemKind; // kind 0: system memory
SOLLUM_API const AVBKind* AVBSetDefinition(int kind, const AVBKind* definition);
SOLLUM_API AVBuffer* AVBCreateV(int kind, int count, int components, const void* data);
SOLLUM_API AVBuffer* AVBCreateI(int kind, int count, int components, const void* data);
SOLLUM_API void AVBDestroy(AVBuffer* buffer);
SOLLUM_API int AVBUpdateBegin(AVBuffer* buffer, int value);
SOLLUM_API int AVBUpdateEnd(AVBuffer* buffer);
// Grab answers elements index .. index + count - 1 for access, null when the
// range leaves the buffer; set refuses such a range too (answers 0).
SOLLUM_API void* AVBGrab(AVBuffer* buffer, int index, int count);
SOLLUM_API int AVBDrop(AVBuffer* buffer);
SOLLUM_API int AVBSet(AVBuffer* buffer, int index, const void* data, int bytes);
// For a system-memory buffer: element size, components, count and data kind
// (0 float, 1 integer) through the pointers (each may be null); the data
// address. Null for a buffer of another kind.
SOLLUM_API void* AVBGetSystemData(AVBuffer* buffer, int* elementSize, int* components, int* count, int* kind);

SOLLUM_EXTERN_C_END
