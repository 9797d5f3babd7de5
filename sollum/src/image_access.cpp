// image_access.cpp -- the thin helpers over the image slots, the writable
// interface of any image, and the operations on a direct image's record
// (raw pixels, the value range).
#include <sollum/ckpt.h>
#include <sollum/image.h>
#include <sollum/xcom.h>

#include "image_internal.h"

namespace {

inline const IZtImageTable* ImageTable(void* image)
{
    return static_cast<IZtImage*>(image)->table;
}

inline void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

// Whether (x, y) is a pixel of the image (y alone when x is 0): the slots
// read and write without looking.
bool Inside(void* image, int x, int y)
{
    int w = 0, h = 0;
    ImageTable(image)->Size(image, &w, &h);
    return x >= 0 && y >= 0 && x < w && y < h;
}

} // namespace

void ImageGetSize(void* image, int* width, int* height)
{
    ImageTable(image)->Size(image, width, height);
}

int ImageWidth(void* image)
{
    int w = 0, h = 0;
    ImageTable(image)->Size(image, &w, &h);
    return w;
}

int ImageHeight(void* image)
{
    int w = 0, h = 0;
    ImageTable(image)->Size(image, &w, &h);
    return h;
}

int ImageGetFormat(void* image)
{
    return ImageTable(image)->Format(image);
}

// A pixel or line outside the image is refused: ZTe_OUTOFBOUNDS (raised by
// ImageSetLine), or null from ImageDataLine.
ZTresult ImageGetPixel(void* image, int x, int y, PixelFormat format, void* out)
{
    if (!Inside(image, x, y))
        return ZTe_OUTOFBOUNDS;
    return ImageTable(image)->GetPixel(image, x, y, format, out);
}

const void* ImageDataLine(void* image, int y, PixelFormat format, void* buffer)
{
    if (!Inside(image, 0, y))
        return nullptr;
    return ImageTable(image)->GetLine(image, y, format, buffer);
}

ZTresult ImageSetPixel(void* image, int x, int y, PixelFormat format, const void* value)
{
    if (!Inside(image, x, y))
        return ZTe_OUTOFBOUNDS;
    return static_cast<IZtImageWrite*>(image)->table->SetPixel(image, x, y, format, value);
}

void ImageSetLine(void* image, int y, PixelFormat format, const void* data)
{
    CkptInnerVoid([&] {
        if (!Inside(image, 0, y))
            CkptRecover(ZTe_OUTOFBOUNDS);
        Raise(static_cast<IZtImageWrite*>(image)->table->SetLine(image, y, format, data));
    });
}

int ImageMapSize(void* image)
{
    int n = 0;
    static_cast<IZtIndexImage*>(image)->table->MapSize(image, &n);
    return n;
}

int ImageGetIndex(void* image, int x, int y)
{
    int index = 0;
    static_cast<IZtIndexImage*>(image)->table->GetIndex(image, x, y, &index);
    return index;
}

ZTresult ImageGetMap(void* image, int index, PixelFormat format, void* out)
{
    return static_cast<IZtIndexImage*>(image)->table->GetMap(image, index, format, out);
}

void ImageSetIndex(void* image, int x, int y, int index)
{
    Raise(static_cast<IZtIndexImageWrite*>(image)->table->SetIndex(image, x, y, index));
}

void ImageSetMap(void* image, int index, PixelFormat format, const void* value)
{
    Raise(static_cast<IZtIndexImageWrite*>(image)->table->SetMap(image, index, format, value));
}

void* ImageToWritable(void* image)
{
    if (void* w = XObjectQuery(image, g_imageGuids.indexWrite))
        return w;
    if (void* w = XObjectQuery(image, g_imageGuids.layeredWrite))
        return w;
    return XObjectMorph(image, g_imageGuids.write);
}

DirectImage* ImageRawPointer(void* image)
{
    if (ImageGetFormat(image) & ZT_PIXFMT_INDEXED)
        return nullptr;
    return static_cast<DirectImage*>(XObjectPtr(image));
}

uint8_t* ImageRawPixel(DirectImage* record, int x, int y)
{
    return record->table.lines[y] + static_cast<size_t>(x) * static_cast<size_t>(record->table.elementBytes);
}

int ImageIsOpaque(void* image)
{
    void* direct = XObjectQuery(image, g_imageGuids.direct);
    if (!direct)
        return 1;
    XObjectRelease(direct);
    return 0;
}

int ImageRangeValidate(void* image, float* minimum, float* maximum)
{
    const int format = ImageGetFormat(image);
    if (format & ZT_PIXFMT_INDEXED)
        return format;
    DirectImage* d = ImageRawPointer(image);
    if (d->rangeValid) {
        *minimum = d->rangeMin;
        *maximum = d->rangeMax;
        return 1;
    }
    if (!(format & ZT_PIXFMT_FLOAT)) {
        d->rangeMin = *minimum = 0.0f;
        d->rangeMax = *maximum = 1.0f;
        return 1;
    }
    float lo = d->rangeAccumulate ? d->rangeMin : 1e19f;
    float hi = d->rangeAccumulate ? d->rangeMax : -1e19f;
    float px[4];
    for (int y = d->scan[1]; y <= d->scan[3]; ++y) {
        for (int x = d->scan[0]; x <= d->scan[2]; ++x) {
            ImageGetPixel(image, x, y, ZT_PIXFMT_FRGBA, px);
            for (int c = 0; c < 3; ++c) {
                if (px[c] < lo)
                    lo = px[c];
                if (px[c] > hi)
                    hi = px[c];
            }
        }
    }
    d->rangeAccumulate = 1;
    d->rangeValid = 1;
    d->rangeMin = *minimum = lo;
    d->rangeMax = *maximum = hi;
    return 1;
}

void ImageRangeExpand(void* image, float low, float high)
{
    const int format = ImageGetFormat(image);
    if ((format & ZT_PIXFMT_INDEXED) || !(format & ZT_PIXFMT_FLOAT))
        return;
    DirectImage* d = ImageRawPointer(image);
    if (low < d->rangeMin)
        d->rangeMin = low;
    if (high > d->rangeMax)
        d->rangeMax = high;
    d->rangeAccumulate = 1;
    d->rangeValid = 1;
}

void ImageRangeInvalidate(void* image)
{
    if (ImageGetFormat(image) & ZT_PIXFMT_INDEXED)
        return;
    ImageRangeReset(ImageRawPointer(image));
}

void ImageRangeReset(DirectImage* d)
{
    d->rangeMin = 0.0f;
    d->rangeMax = 1.0f;
    d->rangeAccumulate = 0;
    d->rangeValid = 0;
    d->scan[0] = 0;
    d->scan[1] = 0;
    d->scan[2] = d->table.width - 1;
    d->scan[3] = d->table.height - 1;
}
