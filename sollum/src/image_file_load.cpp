// image_file_load.cpp -- loading images through the loaders of the class
// "image": the load cache, the load limit, metrics and format recognition.
#include <stdio.h>
#include <string.h>

#include <zthost.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/loader.h>
#include <sollum/math.h>
#include <sollum/resample.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

// The target info a loader of images hands over.
struct TargetInfo
{
    int format;
    int width;
    int height;
    int colours;
};

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void ReleaseHeldArm(void* held)
{
    if (void* image = *static_cast<void**>(held))
        XObjectRelease(image);
}

inline bool OwnObject(const ZtLoadRequest* request)
{
    return request->loaderWord != 0;
}

// The load limit applied to a loaded image: the image itself, or a new,
// smaller one (the loaded image then released). Any failure keeps the
// loaded image.
void* ApplyLoadLimit(void* image)
{
    int w = 0, h = 0;
    ImageGetSize(image, &w, &h);
    int nw = w, nh = h;
    ImageLoadLimitSize(&nw, &nh);
    if (nw == w && nh == h)
        return image;
    void* smaller = CkptGuard<void*>(nullptr, [&]() -> void* {
        void* made = ImageCreate(ImageGetFormat(image), nw, nh);
        CkptArm1(0, ReleaseArm, made);
        ImageResample(made, image, RESAMPLE_GAUSSIAN, 0.0, 0.0, 1.0, 1.0);
        return made;
    });
    if (!smaller)
        return image;
    XObjectRelease(image);
    return smaller;
}

void FillMetrics(ImageMetrics* m, ZtLoadRequest* request, TargetInfo info)
{
    snprintf(m->fileName, sizeof m->fileName, "%s", request->path ? request->path : "");
    snprintf(m->formatName, sizeof m->formatName, "%s",
             request->format ? request->format : ImageGetDefaultFormat());
    ImageLoadLimitSize(&info.width, &info.height);
    m->width = info.width;
    m->height = info.height;
    m->format = info.format | (info.colours ? ZT_PIXFMT_INDEXED : 0);
    m->ratio = 1.0;
}

// The load callback: builds the image of the recognised file.
ZTresult LoadCallback(void* data, ZtLoadRequest* request) noexcept
{
    auto* result = static_cast<void**>(data);
    if (OwnObject(request)) {
        *result = LoaderLoadObject();
        return *result ? ZTe_OK : ZTe_FAILED;
    }
    void* image = nullptr; // released by the failure action, whichever it is then
    return CkptBoundary([&] {
        const auto* info = static_cast<const TargetInfo*>(request->targetInfo);
        if (!info)
            return ZTe_FAILED;
        image = info->colours ? ImageIndexCreate(info->colours, info->format, info->width, info->height)
                              : ImageCreate(info->format, info->width, info->height);
        CkptArm1(0, ReleaseHeldArm, &image);
        const ZtGUID* guid = info->colours ? g_imageGuids.indexWrite : g_imageGuids.write;
        void* destination = XObjectMorph(image, guid);
        const ZTresult code =
            CkptFrame([&] { return LoaderLoadData(destination); }, [&] { return CkptLatchCode(); });
        XObjectRelease(destination);
        if (ZT_FAILED(code))
            CkptRecover(code);
        ImageMetrics* metrics = static_cast<ImageMetrics*>(StdAlloc(sizeof(ImageMetrics)));
        CkptArm2PS(1, StdFreeArm, metrics, sizeof(ImageMetrics));
        FillMetrics(metrics, request, *info);
        // From here a failure of the limit keeps the full image.
        image = ApplyLoadLimit(image);
        ILoadCacheSetImage(request->path, image, metrics);
        const char* format = metrics->formatName;
        ImageAddAttribute(image, ".FileFormat", "string", format);
        *result = image;
        return ZTe_OK;
    });
}

void* CachedImage(const char* name)
{
    void* image = ILoadCacheBaseImage(name, nullptr);
    return image ? XObjectAddRef(image) : nullptr;
}

ZTresult MetricsCallback(void* data, ZtLoadRequest* request) noexcept
{
    return CkptBoundary([&] {
        TargetInfo info{};
        if (OwnObject(request)) {
            void* object = LoaderLoadObject();
            if (!object)
                return ZTe_FAILED;
            void* image = XObjectQuery(object, g_imageGuids.image);
            XObjectRelease(object);
            if (!image)
                return ZTe_FAILED;
            ImageGetSize(image, &info.width, &info.height);
            info.format = ImageGetFormat(image);
            XObjectRelease(image);
        } else if (request->targetInfo) {
            info = *static_cast<const TargetInfo*>(request->targetInfo);
        } else {
            return ZTe_FAILED;
        }
        FillMetrics(static_cast<ImageMetrics*>(data), request, info);
        return ZTe_OK;
    });
}

thread_local char t_format[IMAGE_FORMAT_NAME_SIZE];

ZTresult FormatCallback(void* data, ZtLoadRequest* request) noexcept
{
    snprintf(t_format, sizeof t_format, "%s", request->format ? request->format : ImageGetDefaultFormat());
    *static_cast<const char**>(data) = t_format;
    return ZTe_OK;
}

} // namespace

void* ImageLoad(const char* path, void* monitor)
{
    if (!path)
        return nullptr;
    if (void* cached = CachedImage(path))
        return cached;
    void* result = nullptr;
    if (!LoaderFindWithMonitor(path, "image", LoadCallback, &result, 0, monitor) && result) {
        XObjectRelease(result);
        return nullptr;
    }
    return result;
}

void* ImageLoadAccess(void* requestData)
{
    auto* request = static_cast<ZtLoadRequest*>(requestData);
    if (!request || !request->path)
        return nullptr;
    if (void* cached = CachedImage(request->path))
        return cached;
    void* result = nullptr;
    if (ZT_FAILED(LoadCallback(&result, request)))
        return nullptr;
    return result;
}

int ImageLoadMetrics(const char* path, void* out)
{
    auto* metrics = static_cast<ImageMetrics*>(out);
    if (!path || !metrics)
        return 0;
    ImageMetrics cached;
    if (ILoadCacheBaseImage(path, &cached)) {
        *metrics = cached;
        return 0;
    }
    return LoaderFind(path, "image", MetricsCallback, metrics, 0);
}

const char* ImageRecognizeFormat(const char* path)
{
    if (!path)
        return nullptr;
    ImageMetrics* cached = static_cast<ImageMetrics*>(AllocHeap(sizeof(ImageMetrics)));
    if (cached) {
        const int found = ILoadCacheMetrics(path, cached) && ILoadCacheBaseImage(path, nullptr);
        if (found)
            snprintf(t_format, sizeof t_format, "%s", cached->formatName);
        FreeHeap(cached, sizeof(ImageMetrics));
        if (found)
            return t_format;
    }
    const char* format = nullptr;
    LoaderFind(path, "image", FormatCallback, &format, 0);
    return format;
}
