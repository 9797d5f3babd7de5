// image_module.cpp -- start and stop of the image library: GUID names, the
// image object types, the image service on "global", the locks, the 1 by 1
// image and the alpha reciprocal table.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/port.h>
#include <sollum/guid.h>
#include <sollum/evalstack.h>
#include <sollum/image.h>
#include <sollum/imagestack.h>
#include <sollum/math.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

void ImageStackDefine(void);

Port* g_imagesPort;
int g_imagesPortKey;

namespace {

ZtModuleCount s_module;
void* s_changeLock;
void* s_cacheLock;
void* s_pixelImage; // the 1 by 1 image of format 4
float s_alphaRecip[256];

const ZtGUID* Guid(const char* name, const char* text)
{
    const ZtGUID* guid = name ? GUIDSetAlias(name, text) : GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

void DestroySemaphoreArm(void* semaphore)
{
    MTDestroySemaphore(semaphore);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// Queued events of the "images" port: the image reference and the record.
void ReleaseEvent(void* data, uint32_t)
{
    auto* e = static_cast<ImagePortEvent*>(data);
    if (e->image)
        XObjectRelease(e->image);
    FreeHeap(e, sizeof(ImagePortEvent));
}

void DestroyPortArm()
{
    PortDestroy(g_imagesPort);
    g_imagesPort = nullptr;
}

// The value type "image": one image reference per value.
void* ImageValueAlloc(ExoType*)
{
    return StdAlloc(sizeof(void*));
}

void ImageValueFree(ExoType*, void* value)
{
    void* image = *static_cast<void**>(value);
    if (image)
        XObjectRelease(image);
    FreeHeap(value, sizeof(void*));
}

void StoreImage(void* value, void* image)
{
    void** cell = static_cast<void**>(value);
    if (image)
        XObjectAddRef(image);
    if (*cell)
        XObjectRelease(*cell);
    *cell = image;
}

intptr_t ImageValueQuery(ExoType*, void* value, int32_t op, void*)
{
    void* image = value ? *static_cast<void**>(value) : nullptr;
    switch (op) {
    case EXOOP_OBJECT:
        return reinterpret_cast<intptr_t>(image ? XObjectAddRef(image) : nullptr);
    case EXOOP_RAW:
        return reinterpret_cast<intptr_t>(image);
    default:
        return 0; // unknown to the type: no answer
    }
}

intptr_t ImageValueModify(ExoType*, void* value, int32_t op, void* arg)
{
    switch (op) {
    case EXOOP_COPY:
        StoreImage(value, arg ? *static_cast<void**>(arg) : nullptr);
        return 1;
    case EXOOP_RAW:
        StoreImage(value, arg);
        return 1;
    case EXOOP_STREAM:
        return 1;
    default:
        return -1;
    }
}

ExoType s_imageValueType = {
    "image", 0, sizeof(void*), ImageValueAlloc, ImageValueFree, ImageValueQuery, ImageValueModify};

void NameGuids()
{
    g_imageGuids.image = Guid("image", ZT_GUID_IMAGE);
    Guid("movie", ZT_GUID_MOVIE);
    Guid("layeredimage", ZT_GUID_LAYEREDIMAGE);
    Guid("imageBlockCodec", ZT_GUID_IMAGEBLOCKCODEC);
    GUIDSetClass("image", "image");
    GUIDSetClass(ZT_GUID_INDEXIMAGE, "image");
    GUIDSetClass("movie", "movie");
    GUIDSetClass("layeredimage", "layeredimage");
    g_imageGuids.write = Guid(nullptr, ZT_GUID_IMAGEWRITE);
    g_imageGuids.segment = Guid(nullptr, ZT_GUID_IMAGESEGMENT);
    g_imageGuids.direct = Guid(nullptr, ZT_GUID_IMAGEDIRECT);
    g_imageGuids.index = Guid(nullptr, ZT_GUID_INDEXIMAGE);
    g_imageGuids.indexWrite = Guid(nullptr, ZT_GUID_INDEXIMAGEWRITE);
    g_imageGuids.levels = Guid(nullptr, ZT_GUID_IMAGELEVELS);
    g_imageGuids.layeredWrite = Guid(nullptr, ZT_GUID_LAYEREDIMAGEWRITE);
    g_imageGuids.attributes = Guid(nullptr, ZT_GUID_ATTRIBUTES);
    g_imageGuids.service = Guid(nullptr, ZT_GUID_IMAGESERVICE);
}

} // namespace

int ImageStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(VMathStartup, VMathShutdown);
        ZtModuleRequire(MTStartup, MTShutdown);
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);

        NameGuids();

        ImageDirectDefine();
        ImageIndexDefine();
        ImageLevelDefine();
        ImageServiceDefine();
        ExoTypeDefine(&s_imageValueType);

        ImageResampleStart();
        CkptArm0(0, ImageResampleStop);

        // Image files: incremental and layered images, the built-in "$Targa"
        // loader and saver, the movie file types and the three image caches.
        ImageFilesStart(&s_cacheLock);
        CkptArm0(0, ImageFilesStop);

        // Image stacks: the image and metrics paths of the "imageStack"
        // evaluation stacks, and the per-pixel filter objects.
        EvalStackTypeAddPath("imageStack", Guid(nullptr, ZT_GUID_IMAGEFILTER));
        EvalStackTypeAddPath("imageStack", Guid(nullptr, ZT_GUID_IMAGEFILTERMETRICS));
        ImageStackDefine();

        s_changeLock = MTCreateSemaphore(1, 1);
        CkptArm1(0, DestroySemaphoreArm, s_changeLock);
        s_cacheLock = MTCreateSemaphore(1, 1);
        CkptArm1(0, DestroySemaphoreArm, s_cacheLock);

        s_pixelImage = ImageCreate(ZT_PIXFMT_RGBA, 1, 1);
        CkptArm1(0, ReleaseArm, s_pixelImage);
        const uint8_t black[4] = {0, 0, 0, 0};
        void* write = XObjectMorph(s_pixelImage, g_imageGuids.write);
        ImageSetPixel(write, 0, 0, ZT_PIXFMT_RGBA, black);
        XObjectRelease(write);

        s_alphaRecip[0] = 1.0f;
        for (int i = 1; i < 256; ++i)
            s_alphaRecip[i] = 255.0f / static_cast<float>(i);
        g_imagesPort = GlobalPortAcquire("images", nullptr, &g_imagesPortKey, nullptr);
        if (!g_imagesPort)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm0(0, DestroyPortArm);
        PortSetAsync(g_imagesPort, ReleaseEvent);
    });
}

void ImageShutdown(void)
{
    ZtModuleStop(s_module, [] {
        ImagePaintStop();
        ImageFilesStop();
        ImageResampleStop();
        XObjectRelease(s_pixelImage);
        s_pixelImage = nullptr;
        DestroyPortArm();
        MTDestroySemaphore(s_cacheLock);
        MTDestroySemaphore(s_changeLock);
        s_cacheLock = s_changeLock = nullptr;
        PortsShutdown();
        ExoTypeShutdown();
        MTShutdown();
        VMathShutdown();
        XCOMShutdown();
    });
}

void ImageChangeLock(void)
{
    MTSemaphoreWait(s_changeLock);
}

void ImageChangeUnlock(void)
{
    MTSemaphoreSignal(s_changeLock);
}

void ImagePostEvent(void* image, uint32_t code, int x0, int y0, int x1, int y1)
{
    if (!g_imagesPort || !image)
        return;
    CkptInnerVoid([&] {
        auto* e = static_cast<ImagePortEvent*>(StdAlloc(sizeof(ImagePortEvent)));
        CkptArm2PS(0, StdFreeArm, e, sizeof(ImagePortEvent));
        e->image = XObjectAddRef(image);
        CkptArm1(0, ReleaseArm, e->image);
        e->x0 = x0;
        e->y0 = y0;
        e->x1 = x1;
        e->y1 = y1;
        PortNotify(g_imagesPort, &g_imagesPortKey, code, e); // the port owns e from here
    });
}

void* ImageFallbackImage(void)
{
    return s_pixelImage;
}

const float* ImageAlphaReciprocals(void)
{
    return s_alphaRecip;
}
