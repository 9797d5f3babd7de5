// image_direct.cpp -- line tables, direct images ("image.direct") and their
// interfaces, the thin helpers over the image slots, and the operations on
// a direct image's record.
#include <limits.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/xcom.h>

#include "image_internal.h"

ImageGuids g_imageGuids;

// ---- line tables ----------------------------------------------------------

int LineTableLinesPerBlock(int64_t lineBytes, int height)
{
    int lines = 1;
    int64_t size = lineBytes;
    while (size < 4096 && lines < height) {
        lines *= 2;
        size *= 2;
    }
    return lines;
}

namespace {

void FreeBlocks(uint8_t** lines, int upTo, int perBlock, size_t lineBytes, int height)
{
    for (int first = 0; first < upTo; first += perBlock) {
        const int n = (height - first < perBlock) ? height - first : perBlock;
        FreeHeap(lines[first], static_cast<size_t>(n) * lineBytes);
    }
}

} // namespace

void LineTableBuild(LineTable* table, int64_t width, int height, int elementBytes)
{
    const int64_t lineBytes = width * elementBytes;
    if (width < 1 || height < 1 || lineBytes > IMAGE_MAX_LINE_BYTES) {
        CkptRecover(ZTe_INVALIDARG);
        return;
    }
    auto** lines = static_cast<uint8_t**>(StdAlloc(static_cast<size_t>(height) * sizeof(uint8_t*)));
    const int perBlock = LineTableLinesPerBlock(lineBytes, height);
    for (int first = 0; first < height; first += perBlock) {
        const int n = (height - first < perBlock) ? height - first : perBlock;
        const size_t size = static_cast<size_t>(n) * static_cast<size_t>(lineBytes);
        auto* block = static_cast<uint8_t*>(AllocHeap(size));
        if (!block) {
            FreeBlocks(lines, first, perBlock, static_cast<size_t>(lineBytes), height);
            FreeHeap(lines, static_cast<size_t>(height) * sizeof(uint8_t*));
            RipcordArmCleanup(size);
            CkptRecover(ZTe_OUTOFMEMORY); // no frame took the report
            return;
        }
        for (int i = 0; i < n; ++i)
            lines[first + i] = block + static_cast<size_t>(i) * static_cast<size_t>(lineBytes);
    }
    table->lines = lines;
    table->width = static_cast<int>(width);
    table->height = height;
    table->elementBytes = elementBytes;
    table->lineBytes = static_cast<int>(lineBytes);
}

void LineTableFree(LineTable* table)
{
    if (!table->lines)
        return;
    const int perBlock = LineTableLinesPerBlock(table->lineBytes, table->height);
    FreeBlocks(table->lines, table->height, perBlock, static_cast<size_t>(table->lineBytes), table->height);
    FreeHeap(table->lines, static_cast<size_t>(table->height) * sizeof(uint8_t*));
    table->lines = nullptr;
}

void ImageCheckFormat(int format, int line)
{
    if (!PixelFormatIsDirect(format)) {
        DBfail(IMAGE_SOURCE, line, "ImageCreate", "Unknown pixel format, cannot continue!");
        CkptRecover(ZTe_INVALIDARG);
    }
}

// ---- direct images --------------------------------------------------------

namespace {

inline DirectImage* Rec(void* self)
{
    return static_cast<DirectImage*>(XObjectPtr(self));
}

inline uint8_t* PixelAt(DirectImage* d, int x, int y)
{
    return d->table.lines[y] + static_cast<size_t>(x) * static_cast<size_t>(d->table.elementBytes);
}

void DirectRef(void* data, int flag)
{
    if (flag)
        return;
    auto* d = static_cast<DirectImage*>(data);
    if (!d->base) {
        if (d->scratch)
            FreeHeap(d->scratch, static_cast<size_t>(d->table.width) * 16);
        LineTableFree(&d->table);
        if (d->attributes)
            ImageAttrListRelease(d->attributes);
        OrdFree(&d->edits);
    } else {
        ImageInstFree(d); // an editable instance: its tiles and its base
    }
    FreeHeap(d, sizeof(DirectImage));
}

void* DirectFallback(void* data, const ZtGUID* guid)
{
    auto* d = static_cast<DirectImage*>(data);
    if (GUIDCompare(guid, g_imageGuids.attributes) == 0)
        return ImageAttrListQuery(d->attributes);
    return nullptr;
}

void DirectSize(void* self, int* width, int* height)
{
    DirectImage* d = Rec(self);
    *width = d->table.width;
    *height = d->table.height;
}

int DirectFormat(void* self)
{
    return Rec(self)->format;
}

ZTresult DirectGetPixel(void* self, int x, int y, int format, void* out)
{
    DirectImage* d = Rec(self);
    ImagePixelGetConvert(PixelAt(d, x, y), d->format, out, format);
    return ZTe_OK;
}

const void* DirectGetLine(void* self, int y, int format, void* buffer)
{
    DirectImage* d = Rec(self);
    if (format == d->format)
        return d->table.lines[y];
    ImageLineTranslate(d->table.lines[y], buffer, d->scratch, d->format, format, d->table.width);
    return buffer;
}

ZTresult DirectAddAttribute(void* self, const char* name, const char* typeName, uint32_t* index) noexcept
{
    return CkptBoundary([&] { return ImageAttrListAdd(Rec(self)->attributes, name, typeName, index); });
}

ZTresult DirectSetPixel(void* self, int x, int y, int format, const void* value)
{
    DirectImage* d = Rec(self);
    ImagePixelSetConvert(PixelAt(d, x, y), d->format, value, format);
    return ZTe_OK;
}

ZTresult DirectSetLine(void* self, int y, int format, const void* data)
{
    DirectImage* d = Rec(self);
    if (format == d->format)
        memcpy(d->table.lines[y], data, static_cast<size_t>(d->table.lineBytes));
    else
        ImageLineTranslate(data, d->table.lines[y], d->scratch, format, d->format, d->table.width);
    return ZTe_OK;
}

ZTresult DirectReadSegment(void* self, int y, int x0, int x1, float* out)
{
    DirectImage* d = Rec(self);
    if (d->format == ZT_PIXFMT_FRGBA)
        memcpy(out, PixelAt(d, x0, y), static_cast<size_t>(x1 - x0) * 16);
    else
        ImageLineTranslate(PixelAt(d, x0, y), out, d->scratch, d->format, ZT_PIXFMT_FRGBA, x1 - x0);
    return ZTe_OK;
}

ZTresult DirectWriteSegment(void* self, int y, int x0, int x1, int format, const void* data)
{
    DirectImage* d = Rec(self);
    if (format == d->format)
        memcpy(PixelAt(d, x0, y), data,
               static_cast<size_t>(x1 - x0) * static_cast<size_t>(d->table.elementBytes));
    else
        ImageLineTranslate(data, PixelAt(d, x0, y), d->scratch, format, d->format, x1 - x0);
    return ZTe_OK;
}

IZtImageTable s_imageTable = {nullptr,      nullptr,        nullptr,      DirectSize,
                              DirectFormat, DirectGetPixel, DirectGetLine};
IZtImageWriteTable s_writeTable = {
    nullptr, nullptr, nullptr, DirectSize, DirectFormat, DirectAddAttribute, DirectSetPixel, DirectSetLine};
IZtImageSegmentTable s_segmentTable = {nullptr, nullptr, nullptr, DirectReadSegment, DirectWriteSegment};
IZtImageDirectTable s_directTable = {nullptr, nullptr, nullptr};

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// Failure action of a creation: frees the record unless its object owns it.
void FreeUnowned(void* record, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeHeap(record, sizeof(DirectImage));
}

} // namespace

void ImageDirectDefine(void)
{
    XCOMDefineObject("image.direct", DirectRef);
    XCOMSetContainer("image.direct", DirectFallback);
    XCOMAddInterface("image.direct", g_imageGuids.image, &s_imageTable);
    XCOMAddInterface("image.direct", g_imageGuids.write, &s_writeTable);
    XCOMAddInterface("image.direct", g_imageGuids.segment, &s_segmentTable);
    XCOMAddInterface("image.direct", g_imageGuids.direct, &s_directTable);
}

DirectImage* ImageDirectRecord(void* image)
{
    if (!image)
        return nullptr;
    const void* table = static_cast<IZtUnknown*>(image)->table;
    if (table == &s_imageTable || table == &s_writeTable || table == &s_segmentTable
        || table == &s_directTable)
        return Rec(image);
    return nullptr;
}

void* ImageCreate(PixelFormat format, int width, int height)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (width < 1 || height < 1)
            CkptRecover(ZTe_INVALIDARG);
        format &= ~ZT_PIXFMT_INDEXED;
        ImageCheckFormat(format, __LINE__);
        if (static_cast<int64_t>(width) * 16 > IMAGE_MAX_LINE_BYTES)
            CkptRecover(ZTe_INVALIDARG);
        int owned = 0;
        auto* d = static_cast<DirectImage*>(StdAlloc(sizeof(DirectImage)));
        CkptArm2(0, FreeUnowned, d, &owned);
        void* image = XObjectAllocate("image.direct", d, g_imageGuids.image);
        // From here the object owns the record: its release frees what is built.
        owned = 1;
        CkptArm1(0, ReleaseArm, image);
        d->format = format;
        LineTableBuild(&d->table, width, height, PixelFormatBytes(format));
        d->scratch = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(width) * 16));
        d->changed[0] = d->changed[1] = d->changed[2] = d->changed[3] = -1;
        ImageRangeReset(d);
        d->attributes = ImageAttrListCreate(image);
        return image;
    });
}
