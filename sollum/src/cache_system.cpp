// cache_system.cpp -- memory caches: caches and slots, storing and dropping
// data, eviction of the least recently used data, purges and reports.
//
// Sections: start and stop; caches; slots.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/log.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include "cache_internal.h"

struct Cache
{
    ListNode link;
    ListHeader slots;   // newest first
    ListHeader evicted; // most recently evicted first
    uint32_t limit;
    uint32_t total;
    int32_t evictCounter;
    int32_t slotCount;
    char* name;
    uintptr_t reserved;
    CacheFreeFn defaultFree;
};

struct CacheSlot
{
    ListNode link;
    Cache* cache;
    CacheSlotInfo info; // info.name is the slot's own copy
    CacheFreeFn free;
    void* data;
    int32_t lock;
    int32_t evicted;
    int32_t holds;           // readers keeping the data alive
    struct Retired* retired; // data dropped while held, freed at the last release
};

struct Retired
{
    Retired* next;
    void* data;
    CacheFreeFn fn;
};

namespace {

ZtModuleCount s_module;
ListHeader s_caches;
void* s_cs;
LogSubSystem* s_log;

// Data taken off slots, freed once the critical section is left.
struct PendingFree
{
    void* data;
    CacheFreeFn fn;
};
typedef std::vector<PendingFree> Frees;

// Holds the critical section for a scope and frees taken data after it.
struct Section
{
    Frees frees;
    bool held = false;
    Section()
    {
        if (s_cs) {
            MTEnterCS(s_cs);
            held = true;
        }
    }
    ~Section()
    {
        if (held)
            MTLeaveCS(s_cs);
        for (const PendingFree& f : frees)
            f.fn(f.data);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
};

// Takes the slot's data off it; its free goes to frees.
void DropData(CacheSlot* s, Frees& frees)
{
    void* data = s->data;
    if (!data)
        return;
    s->data = nullptr;
    s->info.missCount = 0;
    s->cache->total -= std::min(s->cache->total, s->info.size);
    s->info.size = 0;
    CacheFreeFn fn = s->free ? s->free : s->cache->defaultFree;
    if (!fn)
        return;
    if (s->holds > 0) {
        // A reader still uses it: freed when the last reader lets go.
        s->retired = new Retired{s->retired, data, fn};
        return;
    }
    frees.push_back({data, fn});
}

void FreeRetired(CacheSlot* s, Frees& frees)
{
    while (Retired* r = s->retired) {
        s->retired = r->next;
        frees.push_back({r->data, r->fn});
        delete r;
    }
}

void Report(Cache* c, bool toLog);

void Evict(Cache* c, Frees& frees)
{
    std::vector<CacheSlot*> candidates;
    for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s; s = ListNext(s))
        if (!s->lock && !s->holds && s->data && s->info.size > 0)
            candidates.push_back(s);
    std::stable_sort(candidates.begin(), candidates.end(), [](const CacheSlot* a, const CacheSlot* b) {
        return a->info.lastUse < b->info.lastUse;
    });
    for (CacheSlot* s : candidates) {
        DropData(s, frees);
        Remove(&s->link);
        AddHead(&c->evicted, &s->link);
        s->evicted = 1;
        --c->evictCounter;
        if (c->total < c->limit || c->evictCounter <= 1)
            break;
    }
    if (MTSysMainThread())
        Report(c, true);
}

void EvictIfOver(Cache* c, Frees& frees)
{
    if (c->limit && c->total > c->limit && c->evictCounter > 1)
        Evict(c, frees);
}

uint32_t Recount(Cache* c)
{
    uint32_t total = 0;
    for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s; s = ListNext(s))
        total += s->info.size + 4;
    c->total = total;
    return total;
}

uint32_t Active(Cache* c)
{
    uint32_t total = 0;
    for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s; s = ListNext(s))
        if (s->info.refCount)
            total += s->info.size + 4;
    return total;
}

void Report(Cache* c, bool toLog)
{
    const uint32_t all = Recount(c);
    const uint32_t active = Active(c);
    const char* name = c->name ? c->name : "";
    if (!toLog) {
        DBprintf("\n");
        DBprintf("Cache Dump (%s): active = %d   all = %d  inactive = %d\n", name, static_cast<int>(active),
                 static_cast<int>(all), static_cast<int>(all - active));
        DBprintf("\n");
        for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s; s = ListNext(s))
            DBprintf("   Cache Slot (%s) = %d bytes \n", s->info.name ? s->info.name : "",
                     static_cast<int>(s->info.size));
        return;
    }
    if (!s_log || !MTSysMainThread())
        return;
    LogMessage(s_log, ZTe_INFO, "Cache Dump (%s): active = %d   all = %d  inactive = %d", name,
               static_cast<int>(active), static_cast<int>(all), static_cast<int>(all - active));
    double activeMb = 0, inactiveMb = 0;
    for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s; s = ListNext(s)) {
        const double mb = s->info.size * (1.0 / 1048576.0);
        const char* slotName = s->info.name ? s->info.name : "";
        if (s->info.refCount >= 1) {
            LogMessage(s_log, ZTe_INFO, "   Cache Slot (%s) = %6.3f Mb (active, useCount = %d)", slotName, mb,
                       static_cast<int>(s->info.refCount));
            activeMb += mb;
        } else {
            LogMessage(s_log, ZTe_INFO, "   Cache Slot (%s) = %6.3f Mb (inactive)", slotName, mb);
            inactiveMb += mb;
        }
    }
    LogMessage(s_log, ZTe_INFO, "   -> Total Active = %6.3f Mb", activeMb);
    LogMessage(s_log, ZTe_INFO, "   -> Total Inactive = %6.3f Mb", inactiveMb);
}

// Unlinks and frees a slot whatever its count; its data goes to frees.
void DestroySlot(CacheSlot* s, Frees& frees)
{
    Cache* c = s->cache;
    Remove(&s->link);
    s->holds = 0;
    DropData(s, frees);
    FreeRetired(s, frees);
    --c->slotCount;
    StringFree(const_cast<char*>(s->info.name));
    FreeHeap(s, sizeof(CacheSlot));
}

void DestroyCache(Cache* c, Frees& frees)
{
    DBLprintf(3, "CacheDestroy():  Cache %s had %d remaining slots\n", c->name ? c->name : "",
              static_cast<int>(c->slotCount));
    Remove(&c->link);
    while (CacheSlot* s = ListFirst<CacheSlot>(&c->slots))
        DestroySlot(s, frees);
    while (CacheSlot* s = ListFirst<CacheSlot>(&c->evicted))
        DestroySlot(s, frees);
    StringFree(c->name);
    FreeHeap(c, sizeof(Cache));
}

void FreeCacheArm(void* p)
{
    auto* c = static_cast<Cache*>(p);
    StringFree(c->name);
    FreeHeap(c, sizeof(Cache));
}

void DestroySection()
{
    if (s_cs)
        MTDestroyCriticalSection(s_cs);
    s_cs = nullptr;
}

void Teardown()
{
    EvalStackTeardown();
    {
        Section section;
        while (Cache* c = ListFirst<Cache>(&s_caches))
            DestroyCache(c, section.frees);
    }
    EvalStackFreeTypes();
    DestroySection();
    s_log = nullptr;
}

} // namespace

// --- Start and stop ---------------------------------------------------------------------

int CacheStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        ZtModuleRequire(LogStartup, LogShutdown);
        NewList(&s_caches);
        s_cs = MTCreateCriticalSectionForSure();
        CkptArm0(0, DestroySection);
        // Armed first: what the set-up made before a failure is freed too.
        CkptArm0(0, EvalStackFreeTypes);
        EvalStackInit();
        s_log = LogRegisterSubSystem("Cache");
        if (!s_log) {
            // A restart finds the subsystem of the earlier life.
            s_log = LogSubSystemLookup("Cache");
            if (s_log)
                XObjectRelease(s_log);
        }
    });
}

void CacheShutdown(void)
{
    ZtModuleStop(s_module, [] {
        Teardown();
        LogShutdown();
        ExoTypeShutdown();
    });
}

void* CacheCriticalSection(void)
{
    return s_cs;
}

void CacheEnter()
{
    if (s_cs)
        MTEnterCS(s_cs);
}

void CacheLeave()
{
    if (s_cs)
        MTLeaveCS(s_cs);
}

// --- Caches ------------------------------------------------------------------------------

Cache* CacheCreate(const char* name, uintptr_t reserved, CacheFreeFn defaultFree)
{
    return CkptInner<Cache*>(nullptr, [&] {
        auto* c = static_cast<Cache*>(StdAlloc(sizeof(Cache)));
        CkptArm1(0, FreeCacheArm, c);
        c->name = StringCopy(name);
        NewList(&c->slots);
        NewList(&c->evicted);
        c->limit = CACHE_DEFAULT_LIMIT;
        c->reserved = reserved;
        c->defaultFree = defaultFree;
        Section section;
        AddTail(&s_caches, &c->link);
        return c;
    });
}

void CacheDestroy(Cache* cache)
{
    if (!cache)
        return;
    Section section;
    DestroyCache(cache, section.frees);
}

Cache* CacheLookup(const char* name)
{
    if (!name || !s_module.count)
        return nullptr;
    for (Cache* c = ListFirst<Cache>(&s_caches); c; c = ListNext(c))
        if (c->name && strcmp(c->name, name) == 0)
            return c;
    return nullptr;
}

void CacheSetAbsoluteMaxMemory(Cache* cache, uint32_t limit)
{
    if (!cache)
        return;
    Section section;
    cache->limit = limit;
    EvictIfOver(cache, section.frees);
}

uint32_t CacheAbsoluteMaxMemory(Cache* cache)
{
    return cache ? cache->limit : 0;
}

uint32_t CacheSizeOfAll(Cache* cache)
{
    if (!cache)
        return 0;
    Section section;
    return Recount(cache);
}

uint32_t CacheSizeOfActive(Cache* cache)
{
    if (!cache)
        return 0;
    Section section;
    return Active(cache);
}

int32_t CacheEvictionCounter(Cache* cache)
{
    return cache ? cache->evictCounter : 0;
}

int32_t CacheSlotCount(Cache* cache)
{
    return cache ? cache->slotCount : 0;
}

// --- Slots -----------------------------------------------------------------------------------

CacheSlot* CacheSlotAllocate(Cache* cache)
{
    if (!cache) {
        DBfail("sollum/cache", __LINE__, "NULL cache used to access cache slots", "");
        return nullptr;
    }
    return CkptInner<CacheSlot*>(nullptr, [&] {
        auto* s = static_cast<CacheSlot*>(StdAlloc(sizeof(CacheSlot)));
        s->cache = cache;
        s->info.refCount = 1;
        Section section;
        AddHead(&cache->slots, &s->link);
        ++cache->slotCount;
        ++cache->evictCounter;
        return s;
    });
}

CacheSlot* CacheSlotAddRef(CacheSlot* slot)
{
    if (slot) {
        Section section;
        ++slot->info.refCount;
    }
    return slot;
}

void CacheSlotRelease(CacheSlot* slot)
{
    if (!slot)
        return;
    Section section;
    if (--slot->info.refCount > 0)
        return;
    DestroySlot(slot, section.frees);
}

void CacheSlotSetData(CacheSlot* slot, void* data, int32_t callerValue, uint32_t size, CacheFreeFn free)
{
    if (!slot)
        return;
    Section section;
    Cache* c = slot->cache;
    if (data && data == slot->data) {
        c->total -= std::min(c->total, slot->info.size);
        slot->info.callerValue = callerValue;
        slot->info.size = size;
        c->total += size;
        EvictIfOver(c, section.frees);
        return;
    }
    DropData(slot, section.frees);
    if (!data)
        return;
    slot->data = data;
    slot->info.callerValue = callerValue;
    slot->info.setTime = MSRuntime();
    slot->info.size = size;
    if (free)
        slot->free = free;
    c->total += size;
    if (c->limit && c->total > c->limit) {
        // Newly stored data is never evicted by its own store.
        const int32_t wasLocked = slot->lock;
        if (!wasLocked)
            slot->lock = 1;
        if (c->evictCounter > 1)
            Evict(c, section.frees);
        if (!wasLocked)
            slot->lock = 0;
    }
}

void CacheSlotUpdate(CacheSlot* slot, int32_t callerValue, uint32_t size)
{
    if (!slot)
        return;
    Section section;
    Cache* c = slot->cache;
    c->total -= std::min(c->total, slot->info.size);
    slot->info.callerValue = callerValue;
    slot->info.size = size;
    c->total += size;
    EvictIfOver(c, section.frees);
}

void CacheSlotPurge(CacheSlot* slot)
{
    if (!slot)
        return;
    Section section;
    DropData(slot, section.frees);
}

namespace {

void* Use(CacheSlot* slot)
{
    ++slot->info.useCount;
    if (!slot->data)
        ++slot->info.missCount;
    slot->info.lastUse = MSRuntime();
    return slot->data;
}

} // namespace

void* CacheSlotGetData(CacheSlot* slot)
{
    if (!slot)
        return nullptr;
    Section section;
    return Use(slot);
}

void* CacheSlotHoldData(CacheSlot* slot)
{
    if (!slot)
        return nullptr;
    Section section;
    void* data = Use(slot);
    if (data)
        ++slot->holds;
    return data;
}

void CacheSlotReleaseData(CacheSlot* slot)
{
    if (!slot)
        return;
    Section section;
    if (slot->holds > 0 && --slot->holds == 0)
        FreeRetired(slot, section.frees);
}

void* CacheSlotData(CacheSlot* slot)
{
    if (!slot)
        return nullptr;
    Section section;
    return slot->data;
}

void CacheSlotSetName(CacheSlot* slot, const char* name)
{
    if (!slot)
        return;
    Section section;
    char* copy = name ? StringCopy(name) : nullptr;
    StringFree(const_cast<char*>(slot->info.name));
    slot->info.name = copy;
}

void CacheSlotSetLock(CacheSlot* slot, int32_t lock)
{
    if (!slot)
        return;
    Section section;
    slot->lock = lock;
}

int32_t CacheSlotGetLock(CacheSlot* slot)
{
    return slot ? slot->lock : 0;
}

void CacheSlotGetInfo(CacheSlot* slot, CacheSlotInfo* info)
{
    if (!slot || !info)
        return;
    Section section;
    *info = slot->info;
}

Cache* CacheSlotCache(CacheSlot* slot)
{
    return slot ? slot->cache : nullptr;
}

CacheSlot* CacheSlotLookup(Cache* cache, const char* name)
{
    if (!cache || !name)
        return nullptr;
    Section section;
    for (CacheSlot* s = ListFirst<CacheSlot>(&cache->slots); s; s = ListNext(s))
        if (s->info.name && strcmp(s->info.name, name) == 0)
            return s;
    return nullptr;
}

void CacheSlotLookupPattern(Cache* cache, const char* text, CachePatternFn fn, void* user)
{
    if (!cache || !text || !fn)
        return;
    for (CacheSlot* s = ListFirst<CacheSlot>(&cache->slots); s;) {
        CacheSlot* next = ListNext(s);
        if (s->info.name && strstr(s->info.name, text))
            fn(user, s);
        s = next;
    }
}

int CacheSlotEnumerate(Cache* cache, CacheEnumFn fn, void* user)
{
    if (!fn)
        return 0;
    int last = 0;
    for (Cache* c = cache ? cache : ListFirst<Cache>(&s_caches); c; c = cache ? nullptr : ListNext(c))
        for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s;) {
            CacheSlot* next = ListNext(s);
            last = fn(s, user);
            s = next;
        }
    return last;
}

void CachePurge(Cache* cache, CachePurgeTestFn test, void* user, int destroy)
{
    Section section;
    for (Cache* c = cache ? cache : ListFirst<Cache>(&s_caches); c; c = cache ? nullptr : ListNext(c))
        for (CacheSlot* s = ListFirst<CacheSlot>(&c->slots); s;) {
            CacheSlot* next = ListNext(s);
            if (!test || test(s, &s->info, user)) {
                if (destroy)
                    DestroySlot(s, section.frees);
                else
                    DropData(s, section.frees);
            }
            s = next;
        }
}

void CacheDumpLog(Cache* cache)
{
    Section section;
    for (Cache* c = cache ? cache : ListFirst<Cache>(&s_caches); c; c = cache ? nullptr : ListNext(c))
        Report(c, true);
}

void CacheDump(Cache* cache)
{
    Section section;
    for (Cache* c = cache ? cache : ListFirst<Cache>(&s_caches); c; c = cache ? nullptr : ListNext(c))
        Report(c, false);
}

void CacheSlotStamp(CacheSlot* slot, int32_t callerValue)
{
    if (!slot)
        return;
    Section section;
    slot->info.callerValue = callerValue;
    slot->info.setTime = MSRuntime();
}
