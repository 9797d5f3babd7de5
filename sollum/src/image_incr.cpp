// image_incr.cpp -- incremental images ("image.incr"): images whose lines
// come from their creator's callback when asked for, one line remembered.
#include <string.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

struct IncrementalImage
{
    void* attributes;
    void* data;
    ImageLineFn line;
    int format;
    int width;
    int height;
    int bytesPerPixel;
    const void* cached;
    uint8_t* scratch;
    int cachedY;
    ImageReleaseFn release;
};

const char* const kTypeName = "image.incr";

inline IncrementalImage* Rec(void* self)
{
    return static_cast<IncrementalImage*>(XObjectPtr(self));
}

const uint8_t* Fetch(IncrementalImage* r, int y)
{
    if (y != r->cachedY || !r->cached) {
        r->cached = r->line(r->data, y);
        r->cachedY = y;
    }
    return static_cast<const uint8_t*>(r->cached);
}

void IncrRef(void* data, int flag)
{
    if (flag)
        return;
    auto* r = static_cast<IncrementalImage*>(data);
    if (r->release)
        r->release(r->data);
    if (r->scratch)
        FreeHeap(r->scratch, static_cast<size_t>(r->width) * 16);
    if (r->attributes)
        ImageAttrListRelease(r->attributes);
    FreeHeap(r, sizeof(IncrementalImage));
}

void* IncrFallback(void* data, const ZtGUID* guid)
{
    auto* r = static_cast<IncrementalImage*>(data);
    if (GUIDCompare(guid, g_imageGuids.attributes) == 0)
        return ImageAttrListQuery(r->attributes);
    return nullptr;
}

void ISize(void* self, int* width, int* height)
{
    *width = Rec(self)->width;
    *height = Rec(self)->height;
}

int IFormat(void* self)
{
    return Rec(self)->format;
}

ZTresult IGetPixel(void* self, int x, int y, int format, void* out) noexcept
{
    return CkptBoundary([&] {
        IncrementalImage* r = Rec(self);
        const uint8_t* line = Fetch(r, y);
        if (!line)
            return ZTe_FAILED;
        ImagePixelGetConvert(line + static_cast<size_t>(x) * r->bytesPerPixel, r->format, out, format);
        return ZTe_OK;
    });
}

const void* IGetLine(void* self, int y, int format, void* buffer) noexcept
{
    return CkptGuard<const void*>(nullptr, [&]() -> const void* {
        IncrementalImage* r = Rec(self);
        const uint8_t* line = Fetch(r, y);
        if (!line || format == r->format)
            return line;
        ImageLineTranslate(line, buffer, r->scratch, r->format, format, r->width);
        return buffer;
    });
}

ZTresult IAddAttribute(void* self, const char* name, const char* typeName, uint32_t* index) noexcept
{
    return CkptBoundary([&] { return ImageAttrListAdd(Rec(self)->attributes, name, typeName, index); });
}

ZTresult ISetPixel(void*, int, int, int, const void*)
{
    return ZTe_NOTIMPL;
}

ZTresult ISetLine(void*, int, int, const void*)
{
    return ZTe_NOTIMPL;
}

IZtImageTable s_imageTable = {nullptr, nullptr, nullptr, ISize, IFormat, IGetPixel, IGetLine};
IZtImageWriteTable s_writeTable = {nullptr, nullptr,       nullptr,   ISize,
                                   IFormat, IAddAttribute, ISetPixel, ISetLine};

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// Before the object owns the record, a failure frees it without calling
// the creator's release callback.
void FreeUnowned(void* record, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeHeap(record, sizeof(IncrementalImage));
}

} // namespace

void ImageIncrementalDefine(void)
{
    XCOMDefineObject(kTypeName, IncrRef);
    XCOMSetContainer(kTypeName, IncrFallback);
    XCOMAddInterface(kTypeName, g_imageGuids.image, &s_imageTable);
    XCOMAddInterface(kTypeName, g_imageGuids.write, &s_writeTable);
}

void* ImageCreateIncremental(PixelFormat format, int width, int height, ImageLineFn line, void* data,
                             ImageReleaseFn release)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        format &= ~ZT_PIXFMT_INDEXED;
        if (width < 1 || height < 1 || !line)
            CkptRecover(ZTe_INVALIDARG);
        ImageCheckFormat(format, __LINE__);
        if (static_cast<int64_t>(width) * 16 > IMAGE_MAX_LINE_BYTES)
            CkptRecover(ZTe_INVALIDARG);
        int owned = 0;
        auto* r = static_cast<IncrementalImage*>(StdAlloc(sizeof(IncrementalImage)));
        CkptArm2(0, FreeUnowned, r, &owned);
        r->format = format;
        r->width = width;
        r->height = height;
        r->bytesPerPixel = PixelFormatBytes(format);
        r->line = line;
        r->data = data;
        r->cachedY = -1;
        void* object = XObjectAllocate(kTypeName, r, g_imageGuids.image);
        owned = 1;
        CkptArm1(0, ReleaseArm, object);
        r->scratch = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(width) * 16));
        r->attributes = ImageAttrListCreate(object);
        // Only a made image calls the release callback.
        r->release = release;
        return object;
    });
}

void ImageSaveIncAttribute(void* image, const char* name, const char* typeName, const void* value)
{
    CkptInnerVoid([&] {
        IncrementalImage* r = static_cast<IncrementalImage*>(XObjectCast(image, kTypeName));
        if (!r)
            CkptRecover(ZTe_INVALIDARG);
        uint32_t index = 0;
        const ZTresult code = ImageAttrListAdd(r->attributes, name, typeName, &index);
        if (ZT_FAILED(code))
            CkptRecover(code);
        AttribSet(r->attributes, static_cast<int>(index), value);
    });
}
