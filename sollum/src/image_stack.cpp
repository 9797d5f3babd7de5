// image_stack.cpp -- image stacks: evaluation through the "imageStack"
// cache, metrics, point samples, and the lazy per-pixel filter objects
// "filter.image" and "filter.level".
//
// Sections: cache entries and metrics; "filter.image"; evaluation; exported.
#include <string.h>

#include <chrono>
#include <vector>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imagestack.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>
#include <sollum/pixel.h>
#include <sollum/resample.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "image_internal.h"

// The 1 by 1 image made at start-up (image_module.cpp).
void* ImageFallbackImage(void);

// --- Cache entries and metrics -----------------------------------------------

namespace {

const char* const kTypeName = "imageStack";

struct Locked
{
    Locked() { ImageCacheLock(); }
    ~Locked() { ImageCacheUnlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

int32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

IZtImageFilter* FilterPath(EvalStack* s)
{
    return static_cast<IZtImageFilter*>(EvalStackPath(s, 0));
}

IZtImageFilterMetrics* MetricsPath(EvalStack* s)
{
    return static_cast<IZtImageFilterMetrics*>(EvalStackPath(s, 1));
}

// The entry of a slot, made when the slot holds none.
ImageCacheEntry* SlotEntry(CacheSlot* slot)
{
    auto* entry = static_cast<ImageCacheEntry*>(CacheSlotGetData(slot));
    if (!entry) {
        entry = ImageCacheEntryCreate();
        entry->slot = slot;
        CacheSlotSetData(slot, entry, 0, 0, ImageCacheEntryFree);
    }
    return entry;
}

// The stack's slot with a reference for the scope.
struct Held
{
    CacheSlot* slot = nullptr;
    explicit Held(EvalStack* s)
    {
        CacheSlot* found = EvalStackFilterCache(s);
        if (!found) {
            if (EvalStackSource(s)) {
                found = EvalStackAddCache(s);
            } else {
                std::vector<char> block(sizeof(ImageMetrics), 0);
                auto* m = reinterpret_cast<ImageMetrics*>(block.data());
                if (IZtImageFilterMetrics* mp = MetricsPath(s))
                    mp->table->BaseMetrics(mp, m);
                m->fileName[IMAGE_METRICS_PATH - 1] = 0;
                CacheSlot* named = nullptr;
                if (m->fileName[0]) {
                    void* cs = CacheCriticalSection();
                    MTEnterCS(cs);
                    named = CacheSlotAddRef(CacheSlotLookup(ImageCacheGet(IMAGE_CACHE_STACK), m->fileName));
                    MTLeaveCS(cs);
                }
                if (named) {
                    found = EvalStackFilterRefCache(s, named);
                    CacheSlotRelease(named);
                } else {
                    found = EvalStackAddCache(s);
                    CacheSlotSetName(found, m->fileName);
                }
            }
        }
        if (!found)
            CkptRecover(ZTe_OUTOFMEMORY);
        slot = CacheSlotAddRef(found);
        ImageCacheEntry* entry = SlotEntry(slot);
        if (EvalStackFilterCacheIsStale(s)) {
            int32_t cost;
            {
                Locked lock;
                entry->stale = 1;
                cost = entry->cost;
            }
            EvalStackFilterRefreshCache(s, cost);
        }
    }
    ~Held() { CacheSlotRelease(slot); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ImageCacheEntry* Entry() const { return SlotEntry(slot); }
};

// The slot locked against eviction for a scope.
struct Pinned
{
    CacheSlot* slot;
    explicit Pinned(CacheSlot* s)
        : slot(CacheSlotAddRef(s))
    {
        CacheSlotSetLock(slot, 1);
    }
    ~Pinned()
    {
        CacheSlotSetLock(slot, 0);
        CacheSlotRelease(slot);
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
};

uint32_t ByteSize(void* image)
{
    const int64_t size = ImageSizeOf(image);
    return size > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(size);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// The entry takes over the image's reference (released when it cannot).
void AddImage(const Held& held, void* image, int32_t ms)
{
    CkptInnerVoid([&] {
        CkptArm1(0, ReleaseArm, image);
        const uint32_t bytes = ByteSize(image);
        Pinned pin(held.slot);
        ImageCacheEntry* entry = held.Entry();
        int32_t cost;
        uint32_t size;
        {
            Locked lock;
            OrdSetMax(&entry->images, entry->images.count + 1);
            OrdAppend(&entry->images, image);
            entry->size += bytes;
            entry->cost += ms;
            cost = entry->cost;
            size = entry->size;
        }
        CacheSlotUpdate(held.slot, cost, size);
    });
}

void FetchMetrics(EvalStack* s, ImageMetrics* out)
{
    Held held(s);
    {
        Locked lock;
        ImageCacheEntry* entry = held.Entry();
        *out = entry->metrics;
        if (entry->metricsValid && !entry->stale)
            return;
    }
    EvalStack* below = EvalStackSource(s);
    if (below)
        FetchMetrics(below, out);
    const int32_t start = NowMs();
    if (IZtImageFilterMetrics* mp = MetricsPath(s)) {
        if (below) {
            std::vector<char> block(sizeof(ImageMetrics));
            auto* in = reinterpret_cast<ImageMetrics*>(block.data());
            *in = *out;
            mp->table->ModifyMetrics(mp, in, out);
            out->fileName[0] = 0;
            out->formatName[0] = 0;
        } else {
            mp->table->BaseMetrics(mp, out);
        }
    }
    out->fileName[IMAGE_METRICS_PATH - 1] = 0;
    out->formatName[IMAGE_METRICS_FORMAT - 1] = 0;
    const int32_t ms = NowMs() - start;
    Pinned pin(held.slot);
    ImageCacheEntry* entry = held.Entry();
    int32_t cost;
    uint32_t size;
    {
        Locked lock;
        entry->metrics = *out;
        entry->cost += ms;
        entry->size += sizeof(ImageMetrics);
        entry->metricsValid = 1;
        cost = entry->cost;
        size = entry->size;
    }
    CacheSlotUpdate(held.slot, cost, size);
    if (!below)
        CacheSlotSetName(held.slot, out->fileName);
}

// ---- "filter.image" -------------------------------------------------------------

struct FilterImage
{
    void* source;
    IZtImageFilter* filter;
    int format;
    int width;
    uint8_t* line0; // filtered pixels, four floats each
    uint8_t* line1; // the source's line
};

struct FilterLevel
{
    IZtImageLevels* levels;
    IZtImageFilter* filter;
};

FilterImage* FRec(void* self)
{
    return static_cast<FilterImage*>(XObjectPtr(self));
}

FilterLevel* LRec(void* self)
{
    return static_cast<FilterLevel*>(XObjectPtr(self));
}

void Filter(IZtImageFilter* f, float* rgba)
{
    const float in[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    f->table->FilterPixel(f, in, rgba);
}

void FilterImageRef(void* data, int flag)
{
    if (flag)
        return;
    auto* r = static_cast<FilterImage*>(data);
    const size_t bytes = static_cast<size_t>(r->width) * 16;
    if (r->line0)
        FreeHeap(r->line0, bytes);
    if (r->line1)
        FreeHeap(r->line1, bytes);
    if (r->source)
        XObjectRelease(r->source);
    if (r->filter)
        XObjectRelease(r->filter);
    FreeHeap(r, sizeof(FilterImage));
}

void FilterLevelRef(void* data, int flag)
{
    if (flag)
        return;
    auto* r = static_cast<FilterLevel*>(data);
    if (r->levels)
        XObjectRelease(r->levels);
    if (r->filter)
        XObjectRelease(r->filter);
    FreeHeap(r, sizeof(FilterLevel));
}

void* FilterImageFallback(void* data, const ZtGUID* guid)
{
    if (GUIDCompare(guid, g_imageGuids.levels) != 0)
        return nullptr;
    auto* r = static_cast<FilterImage*>(data);
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        void* levels = XObjectQuery(r->source, g_imageGuids.levels);
        if (!levels)
            return nullptr;
        CkptArm1(0, ReleaseArm, levels);
        auto* rec = static_cast<FilterLevel*>(StdAlloc(sizeof(FilterLevel)));
        CkptArm2PS(0, StdFreeArm, rec, sizeof(FilterLevel));
        void* object = XObjectAllocate("filter.level", rec, g_imageGuids.levels);
        rec->levels = static_cast<IZtImageLevels*>(levels);
        rec->filter = static_cast<IZtImageFilter*>(XObjectAddRef(r->filter));
        return object;
    });
}

void FSize(void* self, int* width, int* height)
{
    ImageGetSize(FRec(self)->source, width, height);
}

int FFormat(void* self)
{
    return FRec(self)->format;
}

ZTresult FGetPixel(void* self, int x, int y, int format, void* out) noexcept
{
    return CkptBoundary([&] {
        FilterImage* r = FRec(self);
        float c[4] = {0, 0, 0, 0};
        const ZTresult code = ImageGetPixel(r->source, x, y, ZT_PIXFMT_FRGBA, c);
        if (ZT_FAILED(code))
            return code;
        Filter(r->filter, c);
        ImagePixelGetConvert(reinterpret_cast<const uint8_t*>(c), ZT_PIXFMT_FRGBA, out, format);
        return ZTe_OK;
    });
}

const void* FGetLine(void* self, int y, int format, void* buffer) noexcept
{
    return CkptGuard<const void*>(nullptr, [&]() -> const void* {
        FilterImage* r = FRec(self);
        const void* line = ImageDataLine(r->source, y, ZT_PIXFMT_FRGBA, r->line1);
        if (!line)
            return nullptr;
        const float* in = static_cast<const float*>(line);
        float* out = reinterpret_cast<float*>(r->line0);
        for (int x = 0; x < r->width; ++x) {
            float c[4] = {in[4 * x], in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]};
            r->filter->table->FilterPixel(r->filter, c, out + 4 * x);
        }
        if (format == ZT_PIXFMT_FRGBA)
            return r->line0;
        ImageLineTranslate(r->line0, buffer, r->line1, ZT_PIXFMT_FRGBA, format, r->width);
        return buffer;
    });
}

IZtImageTable s_filterImageTable = {nullptr, nullptr, nullptr, FSize, FFormat, FGetPixel, FGetLine};

int LCount(void* self) noexcept
{
    IZtImageLevels* l = LRec(self)->levels;
    return l->table->Count(l);
}

ZTresult LLevelSize(void* self, int level, int* width, int* height) noexcept
{
    IZtImageLevels* l = LRec(self)->levels;
    return l->table->LevelSize(l, level, width, height);
}

ZTresult LReadPixels(void* self, int level, ZtLevelPixel* requests, int count) noexcept
{
    FilterLevel* r = LRec(self);
    const ZTresult code = r->levels->table->ReadPixels(r->levels, level, requests, count);
    if (!ZT_FAILED(code))
        for (int i = 0; i < count; ++i)
            Filter(r->filter, requests[i].rgba);
    return code;
}

ZTresult LGetPixel(void* self, int level, int x, int y, int format, void* out) noexcept
{
    FilterLevel* r = LRec(self);
    float c[4] = {0, 0, 0, 0};
    const ZTresult code = r->levels->table->GetPixel(r->levels, level, x, y, ZT_PIXFMT_FRGBA, c);
    Filter(r->filter, c);
    if (format == ZT_PIXFMT_FRGBA) {
        memcpy(out, c, sizeof c);
    } else {
        auto* bytes = static_cast<uint8_t*>(out);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(Dnint(static_cast<double>(c[i]) * 255.0));
    }
    return code;
}

float* LGetLine(void* self, int level, int y, float* out) noexcept
{
    FilterLevel* r = LRec(self);
    int width = 0, height = 0;
    if (ZT_FAILED(r->levels->table->LevelSize(r->levels, level, &width, &height)))
        return nullptr;
    const float* line = r->levels->table->GetLine(r->levels, level, y, out);
    if (!line)
        return nullptr;
    if (line != out)
        memcpy(out, line, static_cast<size_t>(width) * 16);
    for (int x = 0; x < width; ++x)
        Filter(r->filter, out + 4 * x);
    return out;
}

IZtImageLevelsTable s_filterLevelTable = {nullptr,    nullptr,     nullptr,   LCount,
                                          LLevelSize, LReadPixels, LGetPixel, LGetLine};

void* MakeFilterImage(EvalStack* s, void* source, IZtImageFilter* filter)
{
    std::vector<char> block(sizeof(ImageMetrics));
    auto* m = reinterpret_cast<ImageMetrics*>(block.data());
    FetchMetrics(s, m);
    int width = 0, height = 0;
    ImageGetSize(source, &width, &height);
    if (width < 1 || static_cast<int64_t>(width) * 16 > IMAGE_MAX_LINE_BYTES)
        return nullptr;
    // The record and its lines first, each freed if a later step fails; once
    // the object is made it holds them (its release frees them), and nothing
    // after it fails.
    return CkptInner<void*>(nullptr, [&] {
        const size_t bytes = static_cast<size_t>(width) * 16;
        auto* r = static_cast<FilterImage*>(StdAlloc(sizeof(FilterImage)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(FilterImage));
        memset(static_cast<void*>(r), 0, sizeof(FilterImage));
        r->format = m->format & ~ZT_PIXFMT_INDEXED;
        if (!r->format)
            r->format = ImageGetFormat(source) & ~ZT_PIXFMT_INDEXED;
        r->width = width;
        r->line0 = static_cast<uint8_t*>(StdAlloc(bytes));
        CkptArm2PS(0, StdFreeArm, r->line0, bytes);
        r->line1 = static_cast<uint8_t*>(StdAlloc(bytes));
        CkptArm2PS(0, StdFreeArm, r->line1, bytes);
        void* object = XObjectAllocate("filter.image", r, g_imageGuids.image);
        r->source = XObjectAddRef(source);
        r->filter = static_cast<IZtImageFilter*>(XObjectAddRef(filter));
        return object;
    });
}

// A new image: the stack's top filter applied to source, or null.
void* ApplyFilter(EvalStack* s, void* source)
{
    IZtImageFilter* f = FilterPath(s);
    if (!f)
        return nullptr;
    const int kind = f->table->Kind(f);
    if (kind == 2) {
        void* out = nullptr;
        const ZTresult code = f->table->FilterImage(f, 0, source, &out);
        return ZT_FAILED(code) ? nullptr : out;
    }
    if (kind == 1)
        return MakeFilterImage(s, source, f);
    return nullptr;
}

// A new w x h image of format holding source resampled, or null.
// --- Evaluation --------------------------------------------------------------

void* Resampled(void* source, int w, int h, int format)
{
    return CkptInner<void*>(nullptr, [&] {
        void* image = ImageCreate(format, w, h);
        CkptArm1(0, ReleaseArm, image);
        ImageResample(image, source, RESAMPLE_GAUSSIAN, 0.0, 0.0, 1.0, 1.0);
        return image;
    });
}

inline bool Fits(void* image, int format)
{
    return format == 0 || (ImageGetFormat(image) & ~ZT_PIXFMT_INDEXED) == format;
}

void* Evaluate(EvalStack* s, int w, int h, int mode, int format)
{
    Held held(s);
    void* candidate = nullptr;
    std::vector<void*> dropped;
    {
        Locked lock;
        ImageCacheEntry* entry = held.Entry();
        if (entry->stale) {
            dropped.assign(entry->images.items, entry->images.items + entry->images.count);
            entry->images.count = 0;
            entry->size = 0;
            entry->cost = 0;
            entry->stale = 0;
        }
        int cw = 0, ch = 0;
        for (uint32_t i = 0; i < entry->images.count; ++i) {
            void* image = entry->images.items[i];
            int iw = 0, ih = 0;
            ImageGetSize(image, &iw, &ih);
            if (iw == w && ih == h && Fits(image, format))
                return image;
            if (mode == IMAGESTACK_SMALLER) {
                if (iw <= w && ih <= h && (!candidate || (iw > cw && ih > ch)))
                    candidate = image, cw = iw, ch = ih;
            } else if (iw >= w && ih >= h && (!candidate || (iw < cw && ih < ch))) {
                candidate = image, cw = iw, ch = ih;
            }
        }
    }
    for (void* image : dropped)
        XObjectRelease(image);

    if (candidate) {
        if (mode != IMAGESTACK_EXACT && Fits(candidate, format))
            return candidate;
        const int32_t start = NowMs();
        void* image =
            Resampled(candidate, w, h, format ? format : ImageGetFormat(candidate) & ~ZT_PIXFMT_INDEXED);
        if (!image)
            return nullptr;
        AddImage(held, image, NowMs() - start);
        return image;
    }

    if (EvalStack* below = EvalStackSource(s)) {
        void* source = Evaluate(below, w, h, mode, 0);
        if (!source)
            return ImageFallbackImage();
        const int32_t start = NowMs();
        void* image = ApplyFilter(s, source);
        if (!image)
            return ImageFallbackImage();
        AddImage(held, image, NowMs() - start);
        return image;
    }

    IZtImageFilter* f = FilterPath(s);
    if (!f)
        return nullptr;
    const int32_t start = NowMs();
    void* object = nullptr;
    if (ZT_FAILED(f->table->Generate(f, w, h, 0, &object)) || !object)
        return nullptr;
    void* image = ImageObjToImageID(object);
    if (!image) {
        DBfail(IMAGE_SOURCE, __LINE__, "IStack_Evaluate()", "Image Generate Failed");
        return nullptr;
    }
    AddImage(held, image, NowMs() - start);
    std::vector<char> block(sizeof(ImageMetrics));
    FetchMetrics(s, reinterpret_cast<ImageMetrics*>(block.data()));
    int iw = 0, ih = 0;
    ImageGetSize(image, &iw, &ih);
    if ((w > 0 && w != iw) || (h > 0 && h != ih)) {
        const int32_t again = NowMs();
        void* copy = Resampled(image, w, h, ImageGetFormat(image) & ~ZT_PIXFMT_INDEXED);
        if (!copy)
            return ImageFallbackImage();
        AddImage(held, copy, NowMs() - again);
        return copy;
    }
    return image;
}

} // namespace

// --- Exported ----------------------------------------------------------------

void ImageStackDefine(void)
{
    XCOMDefineObject("filter.image", FilterImageRef);
    XCOMSetContainer("filter.image", FilterImageFallback);
    XCOMAddInterface("filter.image", g_imageGuids.image, &s_filterImageTable);
    XCOMDefineObject("filter.level", FilterLevelRef);
    XCOMAddInterface("filter.level", g_imageGuids.levels, &s_filterLevelTable);
}

EvalStack* ImageStackCreate(void)
{
    return CkptInner<EvalStack*>(nullptr, [] {
        EvalStack* s = EvalStackCreate();
        EvalStackSetType(s, kTypeName);
        return s;
    });
}

void ImageStackAddFilter(EvalStack* stack, void* filter)
{
    EvalStackAddFilter(stack, filter);
}

EvalStack* ImageStackAddRef(EvalStack* stack)
{
    return EvalStackAddRef(stack);
}

void ImageStackDestroy(EvalStack* stack)
{
    EvalStackRelease(stack);
}

void* ImageStackEvaluate(EvalStack* stack, int width, int height, int mode)
{
    return ImageStackEvaluateFormat(stack, width, height, mode, 0);
}

void* ImageStackEvaluateFormat(EvalStack* stack, int width, int height, int mode, int format)
{
    if (!stack)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] { return Evaluate(stack, width, height, mode, format); });
}

void ImageStackFetchMetrics(EvalStack* stack, ImageMetrics* metrics)
{
    if (!stack || !metrics)
        return;
    CkptInnerVoid([&] { FetchMetrics(stack, metrics); });
}

void* ImageStackBaseImage(EvalStack* stack, ImageMetrics* metrics)
{
    if (!stack || !metrics)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        FetchMetrics(stack, metrics);
        return Evaluate(stack, metrics->width, metrics->height, IMAGESTACK_EXACT, 0);
    });
}

int ImageStackEvaluateSample(EvalStack* stack, float u, float v, float size, float* colour)
{
    for (int i = 0; i < 4; ++i)
        colour[i] = 0.0f;
    if (!stack || !(size >= 0.0f) || !(u >= 0.0f && u <= 1.0f) || !(v >= 0.0f && v <= 1.0f))
        return 0;
    return CkptInner<int>(0, [&] {
        std::vector<char> block(sizeof(ImageMetrics));
        auto* m = reinterpret_cast<ImageMetrics*>(block.data());
        FetchMetrics(stack, m);
        if (size > 1.0f) {
            void* image = Evaluate(stack, 1, 1, IMAGESTACK_EXACT, 0);
            if (!image)
                return 0;
            ImageGetPixel(image, 0, 0, ZT_PIXFMT_FRGBA, colour);
            return 1;
        }
        void* image = Evaluate(stack, m->width, m->height, IMAGESTACK_EXACT, 0);
        if (!image)
            return 0;
        // The pixels read stay inside the image: the right column and the
        // bottom row are reused past the edge.
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        if (w < 1 || h < 1)
            return 0;
        const float x = u * static_cast<float>(w), y = v * static_cast<float>(h);
        const int xi = static_cast<int>(x), yi = static_cast<int>(y);
        const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
        const int x0 = xi < w ? xi : w - 1, y0 = yi < h ? yi : h - 1;
        const int x1 = xi + 1 < w ? xi + 1 : w - 1, y1 = yi + 1 < h ? yi + 1 : h - 1;
        float p[4][4] = {};
        ImageGetPixel(image, x0, y0, ZT_PIXFMT_FRGBA, p[0]);
        ImageGetPixel(image, x1, y0, ZT_PIXFMT_FRGBA, p[1]);
        ImageGetPixel(image, x0, y1, ZT_PIXFMT_FRGBA, p[2]);
        ImageGetPixel(image, x1, y1, ZT_PIXFMT_FRGBA, p[3]);
        const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        for (int c = 0; c < 4; ++c)
            colour[c] = p[0][c] * wt[0] + p[1][c] * wt[1] + p[2][c] * wt[2] + p[3][c] * wt[3];
        return 1;
    });
}
