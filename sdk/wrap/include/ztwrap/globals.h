// globals.h -- the per-module cache of the host's global services.
//
// The host hands its "global" object to the module through SetContext; plug-in
// code then asks for services by GUID or by name:
//
//   auto* log = static_cast<IZtLogService*>(ZtGetGlobalByName("logservice"));
//   if (log) ...
//
// Guarantees:
// - Pointers are borrowed: the cache owns one reference per service and
//   keeps it until the last module reference is released; never release them.
// - A service already cached is answered by a lock-free scan, without any
//   call into the engine; appending happens under a mutex of the engine's
//   thread service. The GUID service and that mutex are obtained once, on
//   first need, under a private lock.
// - Before SetContext, after the cache was freed, for a null GUID, for a
//   service the host refuses, or when the 100 entries are in use: null, and
//   nothing is cached. Nothing here throws.
// - The module takes its own reference to the host object at SetContext (the
//   host keeps its own) and releases it with the cache.
#pragma once

#include <stdint.h>

#include <atomic>

#include <ztsdk.h>

class CZtGlobalCache
{
public:
    static constexpr uint32_t kCapacity = 100;

    CZtGlobalCache();
    ~CZtGlobalCache();
    CZtGlobalCache(const CZtGlobalCache&) = delete;
    CZtGlobalCache& operator=(const CZtGlobalCache&) = delete;

    // Makes an empty record when there is none.
    void create();
    // Releases every held interface and frees the record.
    void free();
    // Keeps the host object (with a reference of its own); a module serves
    // one host, so a later, different host object is not taken.
    void setHost(void* host);
    void* host() const;

    void* getGlobal(const ZtGUID* guid);
    const ZtGUID* lookupGuid(const char* text);
    // Number of cached interfaces.
    uint32_t cachedCount() const;

private:
    struct Record;
    static IZtGUIDService* guidService(Record* r);
    IZtThreadMutex* mutex(Record* r);

    std::atomic<Record*> m_record{nullptr};
};

// The three act on the plug-in file's one module object (module.h).
// The host object's interface for the GUID, from this module's cache.
void* ZtGetGlobal(const ZtGUID* guid);
// The engine's GUID record for a GUID name ("threadservice") or text.
const ZtGUID* ZtLookupGuid(const char* text);
// ZtGetGlobal(ZtLookupGuid(text)).
void* ZtGetGlobalByName(const char* text);
