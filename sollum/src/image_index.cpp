// image_index.cpp -- indexed images ("image.index"): a plane of packed
// indices and a colour table.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

// The record of an "image.index" object.
struct IndexImage
{
    LineTable plane;  // packed indices, one byte per element
    LineTable table;  // colour table, 16 entries per line
    uint8_t* scratch; // width x 16 bytes, for line translation
    uint8_t* colours; // width x max(entry bytes, 4): a line's entries
    int tableFormat;  // without 0x100
    int colourBytes;  // size of `colours`
    int width;        // pixels per line
    int entries;      // the map size: every value an index can hold
    void* attributes;
};

inline IndexImage* Rec(void* self)
{
    return static_cast<IndexImage*>(XObjectPtr(self));
}

inline uint32_t ReadIndex(const IndexImage* d, int x, int y)
{
    const int bits = d->plane.bitsPerElement;
    const size_t p = static_cast<size_t>(x) * static_cast<size_t>(bits);
    const uint8_t* b = d->plane.lines[y] + (p >> 3);
    switch (bits) {
    case 8:
        return b[0];
    case 16:
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8);
    case 32:
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8)
            | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    default:
        return (b[0] >> (p & 7)) & static_cast<uint32_t>(d->plane.elementMask);
    }
}

inline void WriteIndex(IndexImage* d, int x, int y, uint32_t v)
{
    const int bits = d->plane.bitsPerElement;
    const size_t p = static_cast<size_t>(x) * static_cast<size_t>(bits);
    uint8_t* b = d->plane.lines[y] + (p >> 3);
    switch (bits) {
    case 32:
        b[3] = static_cast<uint8_t>(v >> 24);
        b[2] = static_cast<uint8_t>(v >> 16);
        [[fallthrough]];
    case 16:
        b[1] = static_cast<uint8_t>(v >> 8);
        [[fallthrough]];
    case 8:
        b[0] = static_cast<uint8_t>(v);
        break;
    default: {
        const uint32_t mask = static_cast<uint32_t>(d->plane.elementMask) << (p & 7);
        b[0] = static_cast<uint8_t>((((v & static_cast<uint32_t>(d->plane.elementMask)) << (p & 7)) & mask)
                                    | (b[0] & ~mask));
        break;
    }
    }
}

inline uint8_t* Entry(IndexImage* d, uint32_t i)
{
    return d->table.lines[i >> 4] + static_cast<size_t>(i & 15) * static_cast<size_t>(d->table.elementBytes);
}

void IndexRef(void* data, int flag)
{
    if (flag)
        return;
    auto* d = static_cast<IndexImage*>(data);
    if (d->scratch)
        FreeHeap(d->scratch, static_cast<size_t>(d->width) * 16);
    if (d->colours)
        FreeHeap(d->colours, static_cast<size_t>(d->colourBytes));
    LineTableFree(&d->table);
    LineTableFree(&d->plane);
    if (d->attributes)
        ImageAttrListRelease(d->attributes);
    FreeHeap(d, sizeof(IndexImage));
}

void* IndexFallback(void* data, const ZtGUID* guid)
{
    if (GUIDCompare(guid, g_imageGuids.attributes) == 0)
        return ImageAttrListQuery(static_cast<IndexImage*>(data)->attributes);
    return nullptr;
}

void IndexSize(void* self, int* width, int* height)
{
    IndexImage* d = Rec(self);
    *width = d->width;
    *height = d->plane.height;
}

int IndexFormat(void* self)
{
    return Rec(self)->tableFormat | ZT_PIXFMT_INDEXED;
}

ZTresult IndexGetPixel(void* self, int x, int y, int format, void* out)
{
    IndexImage* d = Rec(self);
    ImagePixelGetConvert(Entry(d, ReadIndex(d, x, y)), d->tableFormat, out, format);
    return ZTe_OK;
}

const void* IndexGetLine(void* self, int y, int format, void* buffer)
{
    IndexImage* d = Rec(self);
    const size_t eb = static_cast<size_t>(d->table.elementBytes);
    auto* out = (format == d->tableFormat) ? static_cast<uint8_t*>(buffer) : d->colours;
    for (int x = 0; x < d->width; ++x)
        memcpy(out + static_cast<size_t>(x) * eb, Entry(d, ReadIndex(d, x, y)), eb);
    if (format != d->tableFormat)
        ImageLineTranslate(d->colours, buffer, d->scratch, d->tableFormat, format, d->width);
    return buffer;
}

ZTresult IndexMapSize(void* self, int* count)
{
    *count = Rec(self)->entries;
    return ZTe_OK;
}

ZTresult IndexGetIndex(void* self, int x, int y, int* index)
{
    *index = static_cast<int>(ReadIndex(Rec(self), x, y));
    return ZTe_OK;
}

ZTresult IndexGetMap(void* self, int index, int format, void* out)
{
    IndexImage* d = Rec(self);
    ImagePixelGetConvert(Entry(d, static_cast<uint32_t>(index)), d->tableFormat, out, format);
    return ZTe_OK;
}

ZTresult IndexAddAttribute(void* self, const char* name, const char* typeName, uint32_t* index) noexcept
{
    return CkptBoundary([&] { return ImageAttrListAdd(Rec(self)->attributes, name, typeName, index); });
}

ZTresult IndexSetIndex(void* self, int x, int y, int index)
{
    WriteIndex(Rec(self), x, y, static_cast<uint32_t>(index));
    return ZTe_OK;
}

ZTresult IndexSetMap(void* self, int index, int format, const void* value)
{
    IndexImage* d = Rec(self);
    ImagePixelSetConvert(Entry(d, static_cast<uint32_t>(index)), d->tableFormat, value, format);
    return ZTe_OK;
}

IZtImageTable s_imageTable = {nullptr, nullptr, nullptr, IndexSize, IndexFormat, IndexGetPixel, IndexGetLine};
IZtIndexImageTable s_indexTable = {nullptr,     nullptr,      nullptr,       IndexSize,
                                   IndexFormat, IndexMapSize, IndexGetIndex, IndexGetMap};
IZtIndexImageWriteTable s_indexWriteTable = {nullptr,     nullptr,           nullptr,       IndexSize,
                                             IndexFormat, IndexAddAttribute, IndexSetIndex, IndexSetMap};

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void FreeUnowned(void* record, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeHeap(record, sizeof(IndexImage));
}

int BitsPerIndex(int k)
{
    if (k <= 2)
        return k;
    if (k <= 4)
        return 4;
    if (k <= 8)
        return 8;
    if (k <= 16)
        return 16;
    return 32;
}

} // namespace

void ImageIndexDefine(void)
{
    XCOMDefineObject("image.index", IndexRef);
    XCOMSetContainer("image.index", IndexFallback);
    XCOMAddInterface("image.index", g_imageGuids.image, &s_imageTable);
    XCOMAddInterface("image.index", g_imageGuids.index, &s_indexTable);
    XCOMAddInterface("image.index", g_imageGuids.indexWrite, &s_indexWriteTable);
}

void* ImageIndexCreate(int colours, PixelFormat tableFormat, int width, int height)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        switch (tableFormat) {
        case 257:
        case 259:
        case 260:
            tableFormat &= ~ZT_PIXFMT_INDEXED;
            break;
        default:
            ImageCheckFormat(tableFormat, __LINE__);
        }
        if (colours < 2 || width < 1 || height < 1)
            CkptRecover(ZTe_INVALIDARG);
        const int k = 32 - __builtin_clz(static_cast<unsigned>(colours - 1));
        const int bits = BitsPerIndex(k);
        // The table holds every value an index of that width can take, so
        // that indices read from a file never point past it; 32-bit indices
        // get the 2^k entries the colours need.
        const int64_t entries = (bits <= 16) ? (int64_t{1} << bits) : (int64_t{1} << k);
        const int64_t tableLines = (entries + 15) / 16;
        const int eb = PixelFormatBytes(tableFormat);
        if (static_cast<int64_t>(width) * 16 > IMAGE_MAX_LINE_BYTES || tableLines > INT32_MAX)
            CkptRecover(ZTe_INVALIDARG);

        int owned = 0;
        auto* d = static_cast<IndexImage*>(StdAlloc(sizeof(IndexImage)));
        CkptArm2(0, FreeUnowned, d, &owned);
        d->width = width;
        d->tableFormat = tableFormat;
        d->entries = static_cast<int>(entries < INT32_MAX ? entries : INT32_MAX);
        void* image = XObjectAllocate("image.index", d, g_imageGuids.image);
        owned = 1;
        CkptArm1(0, ReleaseArm, image);
        d->scratch = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(width) * 16));
        d->colourBytes = width * (eb > 4 ? eb : 4);
        d->colours = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(d->colourBytes)));
        LineTableBuild(&d->plane, (static_cast<int64_t>(width) * bits + 7) / 8, height, 1);
        d->plane.bitsPerElement = bits;
        d->plane.elementMask = (bits == 32) ? -1 : static_cast<int>((1u << bits) - 1);
        LineTableBuild(&d->table, 16, static_cast<int>(tableLines), eb);
        for (int i = 0; i < d->table.height; ++i)
            memset(d->table.lines[i], 0, static_cast<size_t>(d->table.lineBytes));
        d->attributes = ImageAttrListCreate(image);
        return image;
    });
}
