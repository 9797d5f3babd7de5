// image.h -- images in memory: the image module, direct images (object type
// "image.direct") and indexed images ("image.index"), the thin helpers over
// the image interfaces of <ztimage.h>, and the operations that work on a
// direct image's record itself.
//
// Every image is an object of the object model reached through its
// interfaces: IZtImage to read, IZtImageWrite (or IZtIndexImageWrite) to
// write, IZtAttributes for its attributes. The caller of a creating function
// owns one reference. No slot checks coordinates, line numbers or buffer
// sizes. Reading and writing take no lock: several threads may work on
// distinct lines of one image, but a direct image has one scratch line, so
// only one thread at a time may read or write lines in a format that differs
// from the image's in both channel count and channel type (an indexed image:
// one thread at a time reading lines at all in another format).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztimage.h>

#include <sollum/export.h>
#include <sollum/ord.h>
#include <sollum/pixel.h>

// Line storage of a direct image and of both planes of an indexed image.
// Lines are grouped in heap blocks of about 4096 bytes (one line per block
// when a line alone is that long); their memory is not cleared.
typedef struct LineTable
{
    uint8_t** lines;    // one pointer per line, line 0 on top
    int width;          // elements per line
    int height;         // lines
    int elementBytes;   // bytes per element
    int lineBytes;      // width x elementBytes
    int bitsPerElement; // index plane only
    int elementMask;    // index plane only
} LineTable;

// The record of an "image.direct" object.
typedef struct DirectImage
{
    LineTable table;
    uint8_t* scratch; // width x 16 bytes, for line translation
    int format;       // 1, 3, 4, 9, 11 or 12
    void* base;       // the base image of an editable instance, else null
    void* editGrid;   // paint tiles of an editable instance, else null
    int changed[4];   // x0, y0, x1, y1; -1 when empty
    OrdArray edits;
    float rangeMin; // value range (0 and 1 at creation)
    float rangeMax;
    int rangeAccumulate;
    int rangeValid;
    int scan[4]; // x0, y0, x1, y1: the whole image
    int batchDepth;
    void* attributes; // the image's attribute list (an object), or null
} DirectImage;

// Largest line (and scratch line) in bytes.
#define IMAGE_MAX_LINE_BYTES 0x7fffffff

SOLLUM_EXTERN_C_BEGIN

// Reference-counted start and stop of the image library.
SOLLUM_API int ImageStartup(void);
SOLLUM_API void ImageShutdown(void);

// A new direct image of the format (bit 0x100 is cleared), its pixels
// undefined. Width or height below 1, an unknown format, or a line or
// scratch line past IMAGE_MAX_LINE_BYTES fail with ZTe_INVALIDARG (an
// unknown format also prints the assertion line "Unknown pixel format,
// cannot continue!"); exhausted memory with ZTe_OUTOFMEMORY. Failures raise
// into the caller's frame (null without one). Returns IZtImage.
SOLLUM_API void* ImageCreate(PixelFormat format, int width, int height);
// A new indexed image for colours (at least 2) with a colour table of
// tableFormat (1, 3, 4, 9, 11, 12, or 257, 259, 260); indices undefined,
// table entries zero. Failures as ImageCreate. Returns IZtImage.
SOLLUM_API void* ImageIndexCreate(int colours, PixelFormat tableFormat, int width, int height);

// Thin calls of the image slots.
SOLLUM_API void ImageGetSize(void* image, int* width, int* height);
SOLLUM_API int ImageWidth(void* image);
SOLLUM_API int ImageHeight(void* image);
SOLLUM_API int ImageGetFormat(void* image);
SOLLUM_API ZTresult ImageGetPixel(void* image, int x, int y, PixelFormat format, void* out);
SOLLUM_API const void* ImageDataLine(void* image, int y, PixelFormat format, void* buffer);
// image: an IZtImageWrite interface.
SOLLUM_API ZTresult ImageSetPixel(void* image, int x, int y, PixelFormat format, const void* value);
// image: an IZtImageWrite interface; a failure of the slot is raised.
SOLLUM_API void ImageSetLine(void* image, int y, PixelFormat format, const void* data);
// Indexed images: image is IZtIndexImage, or IZtIndexImageWrite for the setters.
SOLLUM_API int ImageMapSize(void* image);
SOLLUM_API int ImageGetIndex(void* image, int x, int y);
SOLLUM_API ZTresult ImageGetMap(void* image, int index, PixelFormat format, void* out);
SOLLUM_API void ImageSetIndex(void* image, int x, int y, int index);
SOLLUM_API void ImageSetMap(void* image, int index, PixelFormat format, const void* value);
// The first writable interface of the image, with a reference: its
// IZtIndexImageWrite, else its writable layered interface, else its
// IZtImageWrite (ZTe_NOINTERFACE raised when it has none).
SOLLUM_API void* ImageToWritable(void* image);

// Direct images' own records. ImageRawPointer: null for an indexed format.
SOLLUM_API DirectImage* ImageRawPointer(void* image);
SOLLUM_API uint8_t* ImageRawPixel(DirectImage* record, int x, int y);
// 1 when the image is not a direct image.
SOLLUM_API int ImageIsOpaque(void* image);
// The value range: 0 and 1 for 8-bit images; for float images the least and
// greatest red, green or blue value, scanned once and kept until invalidated.
// Answers 1 (an indexed image: its format, nothing done).
SOLLUM_API int ImageRangeValidate(void* image, float* minimum, float* maximum);
SOLLUM_API void ImageRangeExpand(void* image, float low, float high);
SOLLUM_API void ImageRangeInvalidate(void* image);

// The 256 alpha reciprocals of blending: entry 0 is 1, entry i is 255 / i.
SOLLUM_API const float* ImageAlphaReciprocals(void);

SOLLUM_EXTERN_C_END
