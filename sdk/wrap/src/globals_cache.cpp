// globals_cache.cpp -- the cache of the host's global services: the record
// with the host object, the GUID service, the engine mutex and the cached
// interfaces; the lock-free lookup of cached services and the locked append.
#include <ztwrap/globals.h>
#include <ztwrap/guid.h>

#include <string.h>

#include <mutex>

namespace {

ZTresult QueryOf(void* ifc, const ZtGUID* guid, void** out)
{
    return static_cast<IZtUnknown*>(ifc)->table->Query(ifc, guid, out);
}

void AddRefOf(void* ifc)
{
    static_cast<IZtUnknown*>(ifc)->table->AddRef(ifc);
}

void ReleaseOf(void* ifc)
{
    if (ifc)
        static_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

} // namespace

// Entries are only appended, under the mutex. Entry i's interface and GUID are
// written before count covers them and before its number (i + 1) enters the
// open-addressed index (release stores), so lookups without the mutex (acquire
// loads) see only whole entries. The index keeps the lock-free lookup of a
// cached global as quick with a hundred entries as with one.
struct CZtGlobalCache::Record
{
    static constexpr uint32_t kSlots = 256; // a power of two, well above kCapacity

    std::atomic<void*> host{nullptr};
    std::atomic<IZtGUIDService*> guids{nullptr};
    std::atomic<IZtThreadMutex*> mutex{nullptr};
    std::mutex setup; // obtaining the GUID service and the mutex
    void* ifc[kCapacity] = {};
    const ZtGUID* guid[kCapacity] = {};
    std::atomic<uint32_t> count{0};
    std::atomic<uint8_t> index[kSlots] = {}; // entry number + 1, 0 for a free slot

    static uint32_t Slot(const ZtGUID* g)
    {
        uint64_t a, b;
        memcpy(&a, g, sizeof a);
        memcpy(&b, reinterpret_cast<const char*>(g) + sizeof a, sizeof b);
        return static_cast<uint32_t>(((a ^ (b >> 1)) * 0x9E3779B97F4A7C15ull) >> 56) & (kSlots - 1);
    }
    // The cached interface for the GUID, or null; no lock.
    void* find(const ZtGUID* g) const
    {
        for (uint32_t k = 0, s = Slot(g); k < kSlots; ++k, s = (s + 1) & (kSlots - 1)) {
            const uint8_t e = index[s].load(std::memory_order_acquire);
            if (e == 0)
                return nullptr;
            if (ZtGuidEqual(guid[e - 1], g))
                return ifc[e - 1];
        }
        return nullptr;
    }
    // Appends an entry (the caller holds the mutex and checked the room).
    void append(void* i, const ZtGUID* g)
    {
        const uint32_t n = count.load(std::memory_order_relaxed);
        ifc[n] = i;
        guid[n] = g;
        count.store(n + 1, std::memory_order_release);
        uint32_t s = Slot(g);
        while (index[s].load(std::memory_order_relaxed) != 0)
            s = (s + 1) & (kSlots - 1);
        index[s].store(static_cast<uint8_t>(n + 1), std::memory_order_release);
    }
};

CZtGlobalCache::CZtGlobalCache()
{
    create();
}

CZtGlobalCache::~CZtGlobalCache()
{
    free();
}

void CZtGlobalCache::create()
{
    if (m_record.load(std::memory_order_acquire))
        return;
    Record* fresh = new Record;
    Record* expected = nullptr;
    if (!m_record.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
        delete fresh;
}

void CZtGlobalCache::free()
{
    Record* r = m_record.exchange(nullptr, std::memory_order_acq_rel);
    if (!r)
        return;
    const uint32_t n = r->count.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < n; ++i)
        ReleaseOf(r->ifc[i]);
    ReleaseOf(r->guids.load());
    ReleaseOf(r->mutex.load());
    ReleaseOf(r->host.load());
    delete r;
}

void CZtGlobalCache::setHost(void* host)
{
    if (!host)
        return;
    create();
    Record* r = m_record.load(std::memory_order_acquire);
    void* expected = nullptr;
    if (r->host.compare_exchange_strong(expected, host))
        AddRefOf(host);
}

void* CZtGlobalCache::host() const
{
    Record* r = m_record.load(std::memory_order_acquire);
    return r ? r->host.load() : nullptr;
}

uint32_t CZtGlobalCache::cachedCount() const
{
    Record* r = m_record.load(std::memory_order_acquire);
    return r ? r->count.load(std::memory_order_acquire) : 0;
}

IZtGUIDService* CZtGlobalCache::guidService(Record* r)
{
    if (IZtGUIDService* g = r->guids.load(std::memory_order_acquire))
        return g;
    std::lock_guard<std::mutex> lock(r->setup);
    if (IZtGUIDService* g = r->guids.load(std::memory_order_relaxed))
        return g;
    void* host = r->host.load();
    void* service = nullptr;
    if (!host || ZT_FAILED(QueryOf(host, &ZtGuids::GuidService, &service)) || !service)
        return nullptr;
    r->guids.store(static_cast<IZtGUIDService*>(service), std::memory_order_release);
    return static_cast<IZtGUIDService*>(service);
}

IZtThreadMutex* CZtGlobalCache::mutex(Record* r)
{
    if (IZtThreadMutex* m = r->mutex.load(std::memory_order_acquire))
        return m;
    const ZtGUID* threads = lookupGuid(ZT_GUID_THREADSERVICE);
    std::lock_guard<std::mutex> lock(r->setup);
    if (IZtThreadMutex* m = r->mutex.load(std::memory_order_relaxed))
        return m;
    void* host = r->host.load();
    void* service = nullptr;
    if (!host || !threads || ZT_FAILED(QueryOf(host, threads, &service)) || !service)
        return nullptr;
    auto* ts = static_cast<IZtThreadService*>(service);
    void* made = nullptr;
    const ZTresult code = ts->table->CreateMutex(ts, &made);
    ReleaseOf(service);
    if (ZT_FAILED(code) || !made)
        return nullptr;
    r->mutex.store(static_cast<IZtThreadMutex*>(made), std::memory_order_release);
    return static_cast<IZtThreadMutex*>(made);
}

const ZtGUID* CZtGlobalCache::lookupGuid(const char* text)
{
    Record* r = m_record.load(std::memory_order_acquire);
    if (!r || !text)
        return nullptr;
    IZtGUIDService* g = guidService(r);
    return g ? g->table->Lookup(g, text) : nullptr;
}

void* CZtGlobalCache::getGlobal(const ZtGUID* guid)
{
    Record* r = m_record.load(std::memory_order_acquire);
    if (!r || !guid || !r->host.load(std::memory_order_relaxed))
        return nullptr;
    if (void* cached = r->find(guid))
        return cached;

    IZtGUIDService* g = guidService(r);
    const ZtGUID* canonical = g ? g->table->Canonical(g, guid) : nullptr;
    if (!canonical)
        return nullptr;
    IZtThreadMutex* m = mutex(r);
    if (!m)
        return nullptr;
    m->table->Enter(m);
    void* result = r->find(canonical);
    // A full table answers null and caches nothing.
    if (!result && r->count.load(std::memory_order_relaxed) < kCapacity) {
        void* got = nullptr;
        if (ZT_SUCCEEDED(QueryOf(r->host.load(), canonical, &got)) && got) {
            r->append(got, canonical);
            result = got;
        }
    }
    m->table->Leave(m);
    return result;
}
