// image_file_save_ops.cpp -- the library's file settings (load limit, tile limit,
// default anti-aliasing, default format) and the whole-image operations
// (duplicate, convert, copy, clear, fill, size).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagefile.h>
#include <sollum/math.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

std::atomic<int> s_loadLimited{0};
std::atomic<int> s_loadLimit{4096};
std::atomic<double> s_tileLimit{268435456.0};
std::atomic<int> s_defaultAA{1};
char s_defaultFormat[IMAGE_FORMAT_NAME_SIZE] = IMAGE_DEFAULT_FORMAT;
std::mutex s_formatLock;

inline void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void TempReleaseArm(void* buffer)
{
    TempRelease(buffer);
}

} // namespace

// ---- settings ----------------------------------------------------------------

void ImageSetIsLoadLimited(int flag)
{
    s_loadLimited = flag;
}

int ImageGetIsLoadLimited(void)
{
    return s_loadLimited;
}

void ImageSetLoadLimit(int limit)
{
    s_loadLimit = limit;
}

int ImageGetLoadLimit(void)
{
    return s_loadLimit;
}

void ImageSetTileLimit(double limit)
{
    s_tileLimit = limit;
}

double ImageGetTileLimit(void)
{
    return s_tileLimit;
}

void ImageSetDefaultAA(int value)
{
    s_defaultAA = value;
}

int ImageGetDefaultAA(void)
{
    return s_defaultAA;
}

int ImageSetDefaultFormat(const char* format)
{
    if (!format)
        return 0;
    const size_t n = strlen(format);
    if (n >= IMAGE_FORMAT_NAME_SIZE)
        return 0;
    std::lock_guard<std::mutex> hold(s_formatLock);
    memcpy(s_defaultFormat, format, n + 1);
    return 1;
}

const char* ImageGetDefaultFormat(void)
{
    return s_defaultFormat;
}

void ImageLoadLimitSize(int* width, int* height)
{
    const int64_t limit = s_loadLimit;
    if (!s_loadLimited || limit == 0)
        return;
    const int64_t w = *width, h = *height;
    if (w * h <= limit * limit)
        return;
    const double s = static_cast<double>(limit) / sqrt(static_cast<double>(w) * static_cast<double>(h));
    *width = static_cast<int>(fmax(1.0, static_cast<double>(w) * s));
    *height = static_cast<int>(fmax(1.0, static_cast<double>(h) * s));
}

// ---- whole-image operations --------------------------------------------------

void ImageConvert(void* dst, void* src)
{
    CkptInnerVoid([&] {
        void* write = XObjectMorph(dst, g_imageGuids.write);
        CkptArm1(1, ReleaseArm, write);
        int dw = 0, dh = 0, sw = 0, sh = 0;
        ImageGetSize(dst, &dw, &dh);
        ImageGetSize(src, &sw, &sh);
        if (dw != sw || dh != sh) {
            DBfail(IMAGE_SOURCE, __LINE__, "", "");
            CkptRecover(ZTe_INVALIDARG);
        }
        const int format = ImageGetFormat(dst) & ~ZT_PIXFMT_INDEXED;
        void* line = TempAcquire(static_cast<uint32_t>(dw) * 16);
        CkptArm1(1, TempReleaseArm, line);
        auto* w = static_cast<IZtImageWrite*>(write);
        for (int y = 0; y < dh; ++y) {
            const void* data = ImageDataLine(src, y, format, line);
            if (!data)
                CkptRecover(ZTe_FAILED);
            Raise(w->table->SetLine(write, y, format, data));
        }
        // Attributes: those src has and dst lacks are added, then all values copied.
        void* from = XObjectQuery(src, g_imageGuids.attributes);
        if (!from)
            return;
        CkptArm1(1, ReleaseArm, from);
        auto* fa = static_cast<IZtAttributes*>(from);
        const int count = AttribIDCount(fa);
        for (int i = 0; i < count; ++i) {
            const char* name = AttribIDName(fa, i);
            const char* type = AttribIDTypeName(fa, i);
            if (!name || !type || AttribLookup(dst, name) >= 0)
                continue;
            uint32_t index = 0;
            Raise(w->table->AddAttribute(write, name, type, &index));
        }
        AttribCopyAll(dst, src);
    });
}

void* ImageDuplicate(void* image, PixelFormat format)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        void* copy = ImageCreate(format, w, h);
        CkptArm1(0, ReleaseArm, copy);
        ImageConvert(copy, image);
        return copy;
    });
}

void ImageCopy(void* dst, void* src)
{
    CkptInnerVoid([&] {
        DirectImage* d = ImageRawPointer(dst);
        if (!d)
            CkptRecover(ZTe_INVALIDARG);
        int sw = 0, sh = 0;
        ImageGetSize(src, &sw, &sh);
        const int format = ImageGetFormat(src) & ~ZT_PIXFMT_INDEXED;
        if (d->table.width != sw || d->table.height != sh || d->format != format) {
            ImageCheckFormat(format, __LINE__);
            // Build the new storage first, so a failure leaves dst as it was.
            LineTable table{};
            LineTableBuild(&table, sw, sh, PixelFormatBytes(format));
            auto* scratch = static_cast<uint8_t*>(AllocHeap(static_cast<size_t>(sw) * 16));
            if (!scratch) {
                LineTableFree(&table);
                CkptRecover(ZTe_OUTOFMEMORY);
            }
            FreeHeap(d->scratch, static_cast<size_t>(d->table.width) * 16);
            LineTableFree(&d->table);
            d->table = table;
            d->scratch = scratch;
            d->format = format;
            d->scan[0] = d->scan[1] = 0;
            d->scan[2] = sw - 1;
            d->scan[3] = sh - 1;
            d->rangeValid = 0;
        }
        ImageConvert(dst, src);
    });
}

void ImageClear(void* image)
{
    CkptInnerVoid([&] {
        void* write = XObjectMorph(image, g_imageGuids.write);
        CkptArm1(1, ReleaseArm, write);
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        const int format = ImageGetFormat(image);
        const size_t size = static_cast<size_t>(w) * static_cast<size_t>(PixelFormatBytes(format));
        void* zero = StdAlloc(size);
        CkptArm2PS(1, StdFreeArm, zero, size);
        auto* wr = static_cast<IZtImageWrite*>(write);
        for (int y = 0; y < h; ++y)
            Raise(wr->table->SetLine(write, y, format, zero));
    });
}

void ImageSet(void* image, const float* colour)
{
    CkptInnerVoid([&] {
        void* write = XObjectMorph(image, g_imageGuids.write);
        CkptArm1(1, ReleaseArm, write);
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        auto* wr = static_cast<IZtImageWrite*>(write);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Raise(wr->table->SetPixel(write, x, y, ZT_PIXFMT_FRGBA, colour));
    });
}

int64_t ImageSizeOf(void* image)
{
    int w = 0, h = 0;
    ImageGetSize(image, &w, &h);
    const int format = ImageGetFormat(image);
    return static_cast<int64_t>(w) * h * (format & 7) * ((format & 8) ? 4 : 1);
}

void* ImageObjToImageID(void* object)
{
    if (!object)
        return nullptr;
    void* image = XObjectQuery(object, g_imageGuids.image);
    XObjectRelease(object);
    return image;
}

void ImageMessageSetCode(void* message, ZTresult code)
{
    if (!message)
        return;
    using SetCodeFn = ZTresult (*)(void*, ZTresult);
    reinterpret_cast<SetCodeFn>(ZT_SLOT(message, 4))(message, code);
}

const char* ImageGetLoadFormat(void* image)
{
    const char* text = nullptr;
    if (image && ImageFindAttribute(image, ".FileFormat", nullptr, &text) >= 0 && text) {
        char* copy = static_cast<char*>(RollBuf(IMAGE_FORMAT_NAME_SIZE));
        if (!copy)
            return nullptr; // no buffer, and no frame open to fail
        snprintf(copy, IMAGE_FORMAT_NAME_SIZE, "%s", text);
        return copy;
    }
    return s_defaultFormat;
}
