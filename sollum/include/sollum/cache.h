// cache.h -- memory caches: named sets of slots holding recomputable data
// within a byte limit.
//
// A slot belongs to the code that allocated it and carries at most one block
// of data with its size and free function. When the data of a cache grows
// past its limit, the data of the least recently used unlocked slots is freed
// (the slot survives, empty, on the cache's evicted list) and a report goes
// to the log subsystem "Cache". An owner finds its data gone (null) on its
// next use and computes it again.
//
// Every change takes one recursive critical section shared by all caches and
// the evaluation stacks (CacheCriticalSection). Free functions run outside
// it. Data read with CacheSlotGetData stays valid while the reader holds the
// critical section or the slot is locked. Readers on other threads use
// CacheSlotHoldData: the data is then neither evicted nor freed (a store of
// new data retires it) until the matching CacheSlotReleaseData.
//
//   CacheStartup();
//   Cache* c = CacheCreate("images", 0, FreeImage);
//   CacheSlot* s = CacheSlotAllocate(c);
//   if (!CacheSlotGetData(s)) CacheSlotSetData(s, Decode(), 0, bytes, nullptr);
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct Cache Cache;
typedef struct CacheSlot CacheSlot;

typedef void (*CacheFreeFn)(void* data);

// A slot's statistics, in this order (the name is the slot's own copy).
typedef struct CacheSlotInfo
{
    const char* name;
    uint32_t setTime;    // ms since program start when data was last stored
    int32_t callerValue; // stored with the data
    uint32_t lastUse;    // ms since program start at the last CacheSlotGetData
    uint32_t useCount;
    uint32_t missCount; // uses that found no data since it was last dropped
    uint32_t size;      // bytes of data, 0 without data
    int32_t refCount;
} CacheSlotInfo;

// test(slot, info, user): nonzero selects the slot.
typedef int (*CachePurgeTestFn)(CacheSlot* slot, const CacheSlotInfo* info, void* user);
typedef int (*CacheEnumFn)(CacheSlot* slot, void* user);
typedef void (*CachePatternFn)(void* user, CacheSlot* slot);

#define CACHE_DEFAULT_LIMIT 0xA00000u

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int CacheStartup(void);
SOLLUM_API void CacheShutdown(void);
SOLLUM_API void* CacheCriticalSection(void);

SOLLUM_API Cache* CacheCreate(const char* name, uintptr_t reserved, CacheFreeFn defaultFree);
SOLLUM_API void CacheDestroy(Cache* cache);
SOLLUM_API Cache* CacheLookup(const char* name);
// 0 removes the limit.
SOLLUM_API void CacheSetAbsoluteMaxMemory(Cache* cache, uint32_t limit);
SOLLUM_API uint32_t CacheAbsoluteMaxMemory(Cache* cache);
SOLLUM_API uint32_t CacheSizeOfAll(Cache* cache);
SOLLUM_API uint32_t CacheSizeOfActive(Cache* cache);
// Counters of the eviction rule and the slots, for statistics and tests.
SOLLUM_API int32_t CacheEvictionCounter(Cache* cache);
SOLLUM_API int32_t CacheSlotCount(Cache* cache);

SOLLUM_API CacheSlot* CacheSlotAllocate(Cache* cache);
SOLLUM_API CacheSlot* CacheSlotAddRef(CacheSlot* slot);
SOLLUM_API void CacheSlotRelease(CacheSlot* slot);
// A null free function keeps the slot's own.
SOLLUM_API void CacheSlotSetData(CacheSlot* slot, void* data, int32_t callerValue, uint32_t size,
                                 CacheFreeFn free);
SOLLUM_API void CacheSlotUpdate(CacheSlot* slot, int32_t callerValue, uint32_t size);
SOLLUM_API void CacheSlotPurge(CacheSlot* slot);
// The data, counting a use (and a miss without data).
SOLLUM_API void* CacheSlotGetData(CacheSlot* slot);
// As CacheSlotGetData, and the data is not evicted until CacheSlotReleaseData.
SOLLUM_API void* CacheSlotHoldData(CacheSlot* slot);
SOLLUM_API void CacheSlotReleaseData(CacheSlot* slot);
SOLLUM_API void* CacheSlotData(CacheSlot* slot);
SOLLUM_API void CacheSlotSetName(CacheSlot* slot, const char* name);
SOLLUM_API void CacheSlotSetLock(CacheSlot* slot, int32_t lock);
SOLLUM_API int32_t CacheSlotGetLock(CacheSlot* slot);
SOLLUM_API void CacheSlotGetInfo(CacheSlot* slot, CacheSlotInfo* info);
SOLLUM_API Cache* CacheSlotCache(CacheSlot* slot);
SOLLUM_API CacheSlot* CacheSlotLookup(Cache* cache, const char* name);
SOLLUM_API void CacheSlotLookupPattern(Cache* cache, const char* text, CachePatternFn fn, void* user);
// A null cache enumerates every cache.
SOLLUM_API int CacheSlotEnumerate(Cache* cache, CacheEnumFn fn, void* user);
SOLLUM_API void CachePurge(Cache* cache, CachePurgeTestFn test, void* user, int destroy);
SOLLUM_API void CacheDumpLog(Cache* cache);
SOLLUM_API void CacheDump(Cache* cache);

SOLLUM_EXTERN_C_END
