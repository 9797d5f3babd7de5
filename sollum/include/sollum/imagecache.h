// imagecache.h -- the image library's three memory caches: "imageLoader"
// (one image per loaded file), "imageStack" (images and metrics made by
// image stacks) and "imageEdit" (images changed by the editors, kept under
// their file name with their owner's text until saved or dropped).
//
// Slots are named by the file name itself: the full name, compared byte for
// byte, as the file system compares names here. Every read or change of an
// entry's fields happens under the library's cache lock. Images handed out
// by the lookups are borrowed: add a reference to keep one.
#pragma once

#include <stdint.h>

#include <sollum/cache.h>
#include <sollum/export.h>
#include <sollum/ord.h>

#define IMAGE_METRICS_PATH 4096  // room of a metrics record's file name
#define IMAGE_METRICS_FORMAT 512 // room of its format name

// An image file described without its pixels.
typedef struct ImageMetrics
{
    int width;
    int height;
    int format;   // pixel format, plus 0x100 for a file holding an indexed image
    double ratio; // 1.0 as filled by the load path; stored and copied only
    char fileName[IMAGE_METRICS_PATH];
    char formatName[IMAGE_METRICS_FORMAT];
} ImageMetrics;

// The data of one slot of the three caches.
typedef struct ImageCacheEntry
{
    CacheSlot* slot;
    ImageMetrics metrics;
    OrdArray images;  // references owned by the entry (load and edit caches: one)
    char* owner;      // the edit cache's owner text, or null
    int32_t cost;     // ms: store time (load, edit), production time (stacks)
    uint32_t size;    // bytes
    int stale;        // answers as if it held no image and no metrics
    int metricsValid; // image stacks: metrics computed
} ImageCacheEntry;

enum {
    IMAGE_CACHE_STACK = 0, // "imageStack"
    IMAGE_CACHE_LOAD = 1,  // "imageLoader"
    IMAGE_CACHE_EDIT = 2,  // "imageEdit"
};

SOLLUM_EXTERN_C_BEGIN

// The cache (null while the library is stopped), and the cache lock.
SOLLUM_API Cache* ImageCacheGet(int which);
SOLLUM_API void ImageCacheLock(void);
SOLLUM_API void ImageCacheUnlock(void);
// A new zero-filled entry (ratio 1.0), and the entry free function: posts
// code 3 on the "images" port for each image it holds, releases them and
// frees the entry.
SOLLUM_API ImageCacheEntry* ImageCacheEntryCreate(void);
SOLLUM_API void ImageCacheEntryFree(void* entry);

// Lookups: the entry's first image, or null (no slot, no image, or stale);
// metrics (may be null) receives the entry's metrics unless it is stale.
SOLLUM_API void* ImageCacheBaseImage(const char* name, ImageMetrics* metrics);
SOLLUM_API void* ILoadCacheBaseImage(const char* name, ImageMetrics* metrics);
SOLLUM_API void* IEditCacheBaseImage(const char* name, ImageMetrics* metrics);
// Copies the load-cache entry's metrics: 1, or 0 when there is none.
SOLLUM_API int ILoadCacheMetrics(const char* name, ImageMetrics* metrics);

// Stores the image (a reference is taken) and its metrics (may be null)
// under the file name: 1, or 0 on failure. The edit cache also keeps a copy
// of owner (null clears it).
SOLLUM_API int ILoadCacheSetImage(const char* name, void* image, const ImageMetrics* metrics);
SOLLUM_API int IEditCacheSetImage(const char* owner, const char* name, void* image,
                                  const ImageMetrics* metrics);

// Dropping.
SOLLUM_API void ImageCachePurgeByName(const char* name);
// Entries not used for more than 5000 ms.
SOLLUM_API void ILoadCachePurge(void);
// The slot of that name (null: every entry).
SOLLUM_API void ILoadCachePurgeImmediate(const char* name);
// Every slot whose name contains text (null: every entry).
SOLLUM_API void ILoadCachePurgeImmediatePattern(const char* text);
// Every edit-cache entry whose owner text equals owner.
SOLLUM_API void IEditCachePurge(const char* owner);

// Image cache invalidation: the entries of that name (or whose name contains
// text) and every entry of an unnamed slot become stale, or lose their
// metrics. A null name or text does nothing.
SOLLUM_API void ImageCacheInvalidate(const char* name);
SOLLUM_API void ImageCacheMetricsInvalidate(const char* name);
SOLLUM_API void ImageCacheInvalidatePattern(const char* text);
SOLLUM_API void ImageCacheMetricsInvalidatePattern(const char* text);

// Saves every edit-cache image of owner under its metrics' file name and
// format; answers how many were saved. A failed save is logged.
SOLLUM_API int IEditCacheSave(const char* owner, void* monitor);

SOLLUM_EXTERN_C_END
