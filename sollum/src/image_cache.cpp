// image_cache.cpp -- the three image caches: entries, lookups by file name,
// storing, purging, invalidation and saving edited images.
#include <stdio.h>
#include <string.h>

#include <vector>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/saver.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

Cache* s_caches[3];
void** s_lockAddress;

// The cache lock held for a scope.
struct Locked
{
    Locked() { ImageCacheLock(); }
    ~Locked() { ImageCacheUnlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// A slot found by name, with a reference for the scope (null when none).
struct FoundSlot
{
    CacheSlot* slot = nullptr;
    FoundSlot(Cache* cache, const char* name)
    {
        if (!cache || !name)
            return;
        void* cs = CacheCriticalSection();
        MTEnterCS(cs);
        slot = CacheSlotAddRef(CacheSlotLookup(cache, name));
        MTLeaveCS(cs);
    }
    ~FoundSlot() { CacheSlotRelease(slot); }
    FoundSlot(const FoundSlot&) = delete;
    FoundSlot& operator=(const FoundSlot&) = delete;
};

void* BaseImage(Cache* cache, const char* name, ImageMetrics* metrics)
{
    FoundSlot found(cache, name);
    if (!found.slot)
        return nullptr;
    auto* entry = static_cast<ImageCacheEntry*>(CacheSlotGetData(found.slot));
    if (!entry)
        return nullptr;
    Locked lock;
    if (entry->stale)
        return nullptr;
    if (metrics)
        *metrics = entry->metrics;
    return entry->images.count ? entry->images.items[0] : nullptr;
}

uint32_t ByteSize(void* image)
{
    const int64_t size = ImageSizeOf(image);
    return size > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(size);
}

void ReleaseSlotArm(void* slot)
{
    CacheSlotRelease(static_cast<CacheSlot*>(slot));
}

int SetImage(Cache* cache, const char* owner, const char* name, void* image, const ImageMetrics* metrics)
{
    if (!cache || !name || !image)
        return 0;
    return CkptGuard(0, [&] {
        void* cs = CacheCriticalSection();
        MTEnterCS(cs);
        CacheSlot* slot = CacheSlotLookup(cache, name);
        MTLeaveCS(cs);
        if (!slot) {
            slot = CacheSlotAllocate(cache);
            if (!slot)
                CkptRecover(ZTe_OUTOFMEMORY);
            CkptArm1(0, ReleaseSlotArm, slot);
            CacheSlotSetName(slot, name);
        }
        auto* entry = static_cast<ImageCacheEntry*>(CacheSlotGetData(slot));
        if (!entry) {
            entry = ImageCacheEntryCreate();
            entry->slot = slot;
            CacheSlotSetData(slot, entry, 0, 0, ImageCacheEntryFree);
        }
        char* ownerCopy = owner ? StringCopy(owner) : nullptr;
        void* old = nullptr;
        uint32_t size = 0;
        int32_t cost = 0;
        {
            Locked lock;
            if (metrics)
                entry->metrics = *metrics;
            StringFree(entry->owner);
            entry->owner = ownerCopy;
            // The cache's reference is taken once the image has its place
            // (a failed append raises from inside OrdAppend).
            if (entry->images.count) {
                old = entry->images.items[0];
                entry->images.items[0] = image;
            } else if (!OrdAppend(&entry->images, image)) {
                CkptRecover(ZTe_OUTOFMEMORY);
            }
            XObjectAddRef(image);
            entry->size = size = ByteSize(image);
            entry->cost = cost = static_cast<int32_t>(MSRuntime());
        }
        if (old)
            XObjectRelease(old);
        CacheSlotUpdate(slot, cost, size);
        return 1;
    });
}

// Purge tests and walks.
struct AgeTest
{
    uint32_t now;
    uint32_t age;
};

int OlderThan(CacheSlot*, const CacheSlotInfo* info, void* user)
{
    auto* t = static_cast<AgeTest*>(user);
    return t->now - info->lastUse > t->age;
}

void PurgeOlderThan(uint32_t age)
{
    if (!s_caches[IMAGE_CACHE_LOAD])
        return;
    AgeTest test{MSRuntime(), age};
    CachePurge(s_caches[IMAGE_CACHE_LOAD], OlderThan, &test, 1);
}

// The slots of a cache that a test selects, each with a reference.
template <class Select>
std::vector<CacheSlot*> Slots(Cache* cache, Select select)
{
    std::vector<CacheSlot*> slots;
    if (!cache)
        return slots;
    void* cs = CacheCriticalSection();
    MTEnterCS(cs);
    struct Walk
    {
        Select* select;
        std::vector<CacheSlot*>* out;
    } walk{&select, &slots};
    CacheSlotEnumerate(
        cache,
        [](CacheSlot* slot, void* user) -> int {
            auto* w = static_cast<Walk*>(user);
            CacheSlotInfo info{};
            CacheSlotGetInfo(slot, &info);
            if ((*w->select)(info.name))
                w->out->push_back(CacheSlotAddRef(slot));
            return 0;
        },
        &walk);
    MTLeaveCS(cs);
    return slots;
}

void Invalidate(const char* text, bool pattern, bool metricsOnly)
{
    if (!text)
        return;
    std::vector<CacheSlot*> slots = Slots(s_caches[IMAGE_CACHE_STACK], [&](const char* name) {
        return !name || (pattern ? strstr(name, text) != nullptr : strcmp(name, text) == 0);
    });
    {
        Locked lock;
        for (CacheSlot* slot : slots)
            if (auto* entry = static_cast<ImageCacheEntry*>(CacheSlotData(slot))) {
                if (metricsOnly)
                    entry->metricsValid = 0;
                else
                    entry->stale = 1;
            }
    }
    for (CacheSlot* slot : slots)
        CacheSlotRelease(slot);
}

inline bool SameOwner(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}

} // namespace

// ---- start, stop, lock ----------------------------------------------------------

void ImageCachesStart(void** cacheLock)
{
    s_lockAddress = cacheLock;
    static const char* const names[3] = {"imageStack", "imageLoader", "imageEdit"};
    for (int i = 0; i < 3; ++i) {
        s_caches[i] = CacheCreate(names[i], 0, ImageCacheEntryFree);
        if (!s_caches[i])
            CkptRecover(ZTe_OUTOFMEMORY);
        CacheSetAbsoluteMaxMemory(s_caches[i], 0xffffffffu);
    }
}

void ImageCachesStop(void)
{
    for (Cache*& c : s_caches) {
        if (c)
            CacheDestroy(c);
        c = nullptr;
    }
}

Cache* ImageCacheGet(int which)
{
    return which >= 0 && which < 3 ? s_caches[which] : nullptr;
}

void ImageCacheLock(void)
{
    if (s_lockAddress && *s_lockAddress)
        MTSemaphoreWait(*s_lockAddress);
}

void ImageCacheUnlock(void)
{
    if (s_lockAddress && *s_lockAddress)
        MTSemaphoreSignal(*s_lockAddress);
}

// ---- entries ------------------------------------------------------------------------

// Null when it cannot be made outside any frame (inside one the failure
// raises).
ImageCacheEntry* ImageCacheEntryCreate(void)
{
    auto* entry = static_cast<ImageCacheEntry*>(StdAlloc(sizeof(ImageCacheEntry)));
    if (entry)
        entry->metrics.ratio = 1.0;
    return entry;
}

void ImageCacheEntryFree(void* data)
{
    auto* entry = static_cast<ImageCacheEntry*>(data);
    if (!entry)
        return;
    for (uint32_t i = 0; i < entry->images.count; ++i) {
        void* image = entry->images.items[i];
        if (!image)
            continue;
        if (g_imagesPort) {
            auto* e = static_cast<ImagePortEvent*>(AllocHeap(sizeof(ImagePortEvent)));
            if (e) {
                memset(e, 0, sizeof *e);
                e->image = XObjectAddRef(image);
                // A free function never fails: an event that cannot be
                // queued is dropped with its reference.
                if (!CkptGuard(0, [&] {
                        PortNotify(g_imagesPort, &g_imagesPortKey, 3, e);
                        return 1;
                    })) {
                    XObjectRelease(e->image);
                    FreeHeap(e, sizeof(ImagePortEvent));
                }
            }
        }
        XObjectRelease(image);
    }
    OrdFree(&entry->images);
    StringFree(entry->owner);
    FreeHeap(entry, sizeof(ImageCacheEntry));
}

// ---- lookups --------------------------------------------------------------------------

void* ImageCacheBaseImage(const char* name, ImageMetrics* metrics)
{
    return BaseImage(s_caches[IMAGE_CACHE_STACK], name, metrics);
}

void* ILoadCacheBaseImage(const char* name, ImageMetrics* metrics)
{
    return BaseImage(s_caches[IMAGE_CACHE_LOAD], name, metrics);
}

void* IEditCacheBaseImage(const char* name, ImageMetrics* metrics)
{
    return BaseImage(s_caches[IMAGE_CACHE_EDIT], name, metrics);
}

int ILoadCacheMetrics(const char* name, ImageMetrics* metrics)
{
    FoundSlot found(s_caches[IMAGE_CACHE_LOAD], name);
    if (!found.slot || !metrics)
        return 0;
    Locked lock;
    auto* entry = static_cast<ImageCacheEntry*>(CacheSlotData(found.slot));
    if (!entry)
        return 0;
    *metrics = entry->metrics;
    return 1;
}

// ---- storing ---------------------------------------------------------------------------

int ILoadCacheSetImage(const char* name, void* image, const ImageMetrics* metrics)
{
    return SetImage(s_caches[IMAGE_CACHE_LOAD], nullptr, name, image, metrics);
}

int IEditCacheSetImage(const char* owner, const char* name, void* image, const ImageMetrics* metrics)
{
    return SetImage(s_caches[IMAGE_CACHE_EDIT], owner, name, image, metrics);
}

// ---- dropping --------------------------------------------------------------------------

void ImageCachePurgeByName(const char* name)
{
    FoundSlot found(s_caches[IMAGE_CACHE_STACK], name);
    if (found.slot)
        CacheSlotPurge(found.slot);
}

void ILoadCachePurge(void)
{
    PurgeOlderThan(5000);
}

void ILoadCachePurgeImmediate(const char* name)
{
    if (!name) {
        if (s_caches[IMAGE_CACHE_LOAD])
            CachePurge(s_caches[IMAGE_CACHE_LOAD], nullptr, nullptr, 1);
        return;
    }
    Cache* cache = s_caches[IMAGE_CACHE_LOAD];
    if (!cache)
        return;
    void* cs = CacheCriticalSection();
    MTEnterCS(cs);
    CacheSlot* slot = CacheSlotLookup(cache, name);
    MTLeaveCS(cs);
    CacheSlotRelease(slot);
}

void ILoadCachePurgeImmediatePattern(const char* text)
{
    if (!text) {
        ILoadCachePurgeImmediate(nullptr);
        return;
    }
    Cache* cache = s_caches[IMAGE_CACHE_LOAD];
    if (!cache)
        return;
    std::vector<CacheSlot*> slots;
    void* cs = CacheCriticalSection();
    MTEnterCS(cs);
    CacheSlotLookupPattern(
        cache, text,
        [](void* user, CacheSlot* slot) { static_cast<std::vector<CacheSlot*>*>(user)->push_back(slot); },
        &slots);
    MTLeaveCS(cs);
    for (CacheSlot* slot : slots)
        CacheSlotRelease(slot);
}

void IEditCachePurge(const char* owner)
{
    Cache* cache = s_caches[IMAGE_CACHE_EDIT];
    if (!cache || !owner)
        return;
    std::vector<CacheSlot*> slots = Slots(cache, [](const char*) { return true; });
    std::vector<CacheSlot*> drop;
    {
        Locked lock;
        for (CacheSlot* slot : slots) {
            auto* entry = static_cast<ImageCacheEntry*>(CacheSlotData(slot));
            if (entry && SameOwner(entry->owner, owner))
                drop.push_back(slot);
        }
    }
    // The cache's own reference goes with the entry; then the walk's.
    for (CacheSlot* slot : drop)
        CacheSlotRelease(slot);
    for (CacheSlot* slot : slots)
        CacheSlotRelease(slot);
}

// ---- invalidation -----------------------------------------------------------------------

void ImageCacheInvalidate(const char* name)
{
    Invalidate(name, false, false);
}

void ImageCacheMetricsInvalidate(const char* name)
{
    Invalidate(name, false, true);
}

void ImageCacheInvalidatePattern(const char* text)
{
    Invalidate(text, true, false);
}

void ImageCacheMetricsInvalidatePattern(const char* text)
{
    Invalidate(text, true, true);
}

// ---- saving edited images -----------------------------------------------------------------

int IEditCacheSave(const char* owner, void* monitor)
{
    Cache* cache = s_caches[IMAGE_CACHE_EDIT];
    if (!cache || !owner)
        return 0;
    struct Job
    {
        void* image;
        ImageMetrics* metrics;
    };
    std::vector<CacheSlot*> slots = Slots(cache, [](const char*) { return true; });
    std::vector<Job> jobs;
    {
        Locked lock;
        for (CacheSlot* slot : slots) {
            auto* entry = static_cast<ImageCacheEntry*>(CacheSlotData(slot));
            if (!entry || !SameOwner(entry->owner, owner) || !entry->images.count || !entry->images.items[0])
                continue;
            auto* m = static_cast<ImageMetrics*>(AllocHeap(sizeof(ImageMetrics)));
            if (!m)
                continue;
            *m = entry->metrics;
            jobs.push_back({XObjectAddRef(entry->images.items[0]), m});
        }
    }
    for (CacheSlot* slot : slots)
        CacheSlotRelease(slot);
    int saved = 0;
    for (const Job& job : jobs) {
        ZTresult code = ZTe_FAILED;
        ImageAddAttribute(job.image, ".FileFormat", "string", job.metrics->formatName);
        if (SaverSave(job.metrics->fileName, job.metrics->formatName, job.image, monitor, &code))
            ++saved;
        else
            DBLprintf(1, "Saving the edited image %s as %s failed (%08x)\n", job.metrics->fileName,
                      job.metrics->formatName, static_cast<unsigned>(code));
        XObjectRelease(job.image);
        FreeHeap(job.metrics, sizeof(ImageMetrics));
    }
    return saved;
}
