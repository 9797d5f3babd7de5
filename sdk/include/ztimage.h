/*
 * ztimage.h -- the image interfaces shared by the engine and plug-in
 * modules: reading and writing images, raw segments, indexed images with
 * their colour tables, pre-filtered levels, and the image service of the
 * "global" object.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * Pixel format codes: the low three bits are the channel count (1 grey,
 * 3 RGB, 4 RGBA); 8 marks 32-bit float channels (nominal range 0 to 1),
 * otherwise channels are bytes; 0x100 marks an indexed image whose low bits
 * give the format of its colour table. Channels lie in the order red, green,
 * blue, alpha, packed, straight (not premultiplied). Line 0 is the top line.
 * No slot checks its coordinates.
 */
#ifndef ZTIMAGE_H
#define ZTIMAGE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_IMAGE "C015F276-AC42-5b2D-B04B-9357FBC8C6A4" /* "image" */
#define ZT_GUID_IMAGEWRITE "26A2D30F-B52D-532a-BB24-615F44140AC2"
#define ZT_GUID_IMAGESEGMENT "1A173099-397E-5F4F-B867-7011A52E9B25"
#define ZT_GUID_IMAGEDIRECT "3BDEE904-A349-54CB-9007-A5777535D95F"
#define ZT_GUID_INDEXIMAGE "8F91DE60-4428-570E-8670-0EDDE49E14FF"
#define ZT_GUID_INDEXIMAGEWRITE "A9F4DBA7-E746-56Cb-9E14-E2481C137A23"
#define ZT_GUID_IMAGELEVELS "99111CBE-4047-53C1-913C-EECDADC76B04"
#define ZT_GUID_IMAGESERVICE "DC6E31DF-86BF-51ED-9191-FA26C9635E70"
#define ZT_GUID_MOVIE "15CEC226-82CA-500B-BDC7-4B6E94E91DE8"        /* "movie" */
#define ZT_GUID_LAYEREDIMAGE "931438B2-387D-59CF-9418-CF31D456AB9F" /* "layeredimage" */
#define ZT_GUID_LAYEREDIMAGEWRITE "470D243E-1603-5484-A8A2-756D32352F69"
#define ZT_GUID_IMAGEBLOCKCODEC "E7C72D94-F000-5C5F-AE09-20363B0CFBED" /* "imageBlockCodec" */

/* Pixel format codes. */
#define ZT_PIXFMT_GREY 1
#define ZT_PIXFMT_RGB 3
#define ZT_PIXFMT_RGBA 4
#define ZT_PIXFMT_FLOAT 8
#define ZT_PIXFMT_FGREY 9
#define ZT_PIXFMT_FRGB 11
#define ZT_PIXFMT_FRGBA 12
#define ZT_PIXFMT_INDEXED 0x100

/* The longest line of an image, in bytes: a line of the widest pixels (16
 * bytes, four float channels) must fit in an int. */
#define ZT_IMAGE_MAX_LINE_BYTES 0x7fffffff

/* ---- image: reading any image ------------------------------------------- */

typedef struct IZtImageTable
{
    ZT_COMMON_SLOTS;
    void (*Size)(void* self, int* width, int* height); /* 3 */
    int (*Format)(void* self);                         /* 4 */
    /* 5: the pixel at (x, y) in the requested format into out (16 bytes) */
    ZTresult (*GetPixel)(void* self, int x, int y, int format, void* out);
    /* 6: line y in the requested format: the image's own memory when the
     *    format is the image's, else buffer (width pixels), filled */
    const void* (*GetLine)(void* self, int y, int format, void* buffer);
} IZtImageTable;

/* ---- imagewrite: writing an image --------------------------------------- */

typedef struct IZtImageWriteTable
{
    ZT_COMMON_SLOTS;
    void (*Size)(void* self, int* width, int* height); /* 3 */
    int (*Format)(void* self);                         /* 4 */
    /* 5: adds an attribute of the named value type (a present name keeps its
     *    entry and type); its index in out */
    ZTresult (*AddAttribute)(void* self, const char* name, const char* typeName, uint32_t* index);
    ZTresult (*SetPixel)(void* self, int x, int y, int format, const void* value); /* 6 */
    ZTresult (*SetLine)(void* self, int y, int format, const void* data);          /* 7 */
} IZtImageWriteTable;

/* ---- imagesegment: part of one line ------------------------------------- */

typedef struct IZtImageSegmentTable
{
    ZT_COMMON_SLOTS;
    /* 3: pixels x0 up to x1 (excluded) of line y as float RGBA */
    ZTresult (*ReadSegment)(void* self, int y, int x0, int x1, float* out);
    /* 4: pixels x0 up to x1 (excluded) of line y from data in format */
    ZTresult (*WriteSegment)(void* self, int y, int x0, int x1, int format, const void* data);
} IZtImageSegmentTable;

/* ---- imagedirect: a marker without operations --------------------------- */

typedef struct IZtImageDirectTable
{
    ZT_COMMON_SLOTS;
} IZtImageDirectTable;

/* ---- indeximage: indices and a colour table ----------------------------- */

typedef struct IZtIndexImageTable
{
    ZT_COMMON_SLOTS;
    void (*Size)(void* self, int* width, int* height);                /* 3 */
    int (*Format)(void* self);                                        /* 4: table format | 0x100 */
    ZTresult (*MapSize)(void* self, int* count);                      /* 5 */
    ZTresult (*GetIndex)(void* self, int x, int y, int* index);       /* 6 */
    ZTresult (*GetMap)(void* self, int index, int format, void* out); /* 7 */
} IZtIndexImageTable;

typedef struct IZtIndexImageWriteTable
{
    ZT_COMMON_SLOTS;
    void (*Size)(void* self, int* width, int* height);                                             /* 3 */
    int (*Format)(void* self);                                                                     /* 4 */
    ZTresult (*AddAttribute)(void* self, const char* name, const char* typeName, uint32_t* index); /* 5 */
    ZTresult (*SetIndex)(void* self, int x, int y, int index);                                     /* 6 */
    ZTresult (*SetMap)(void* self, int index, int format, const void* value);                      /* 7 */
} IZtIndexImageWriteTable;

/* ---- imagelevels: pre-filtered levels of an image ----------------------- */

/* One request of ReadPixels: the colour of (x, y) as four floats into rgba. */
typedef struct ZtLevelPixel
{
    int x;
    int y;
    float* rgba;
} ZtLevelPixel;

typedef struct IZtImageLevelsTable
{
    ZT_COMMON_SLOTS;
    int (*Count)(void* self);                                                         /* 3 */
    ZTresult (*LevelSize)(void* self, int level, int* width, int* height);            /* 4 */
    ZTresult (*ReadPixels)(void* self, int level, ZtLevelPixel* requests, int count); /* 5 */
    ZTresult (*GetPixel)(void* self, int level, int x, int y, int format, void* out); /* 6 */
    /* 7: line y of the level as float RGBA into out; answers out */
    float* (*GetLine)(void* self, int level, int y, float* out);
} IZtImageLevelsTable;

/* ---- imageservice, on "global" ------------------------------------------ */

typedef struct IZtImageServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Unused3)(void* self); /* 3: ZTe_NOTIMPL */
    /* 4: colours 0: a direct image; else an indexed image of that many
     *    colours, format naming its table. One reference in out. */
    ZTresult (*Create)(void* self, int width, int height, int format, int colours, void** out);
    /* 5: a copy of image in format */
    ZTresult (*Duplicate)(void* self, void* image, int format, void** out);
    /* 6: the image of a file through the load cache; ZTe_NOTFOUND */
    ZTresult (*Load)(void* self, const char* fileName, void** out);
    ZTresult (*Unused7)(void* self); /* 7: ZTe_NOTIMPL */
    /* 8: resamples src into dst; x0, y0, x1, y1 are not read (0, 0, 1, 1) */
    ZTresult (*Resample)(void* self, void* dst, void* src, int mode, double x0, double y0, double x1,
                         double y1);
    ZTresult (*Composite)(void* self, void* dst, void* src, const float* position);    /* 9 */
    ZTresult (*DrawLine)(void* self, void* image, const float* from, const float* to); /* 10 */
    ZTresult (*Blackbody)(void* self, float kelvin, float* rgb);                       /* 11 */
    ZTresult (*Temperature)(void* self, const float* rgb, float* kelvin);              /* 12 */
} IZtImageServiceTable;

/* ---- layeredimage: an ordered list of named layers ----------------------
 * Every operation with a layer index answers ZTe_FAILED when the index is
 * not below the layer count (outputs untouched), else ZTe_OK. */

typedef struct IZtLayeredImageTable
{
    ZT_COMMON_SLOTS;
    void (*Size)(void* self, int* width, int* height); /* 3 */
    int (*LayerCount)(void* self);                     /* 4 */
    /* 5: the layer's image (may be null), one reference for the caller */
    ZTresult (*LayerImage)(void* self, int index, void** out);
    ZTresult (*LayerName)(void* self, int index, const char** out); /* 6: may be null */
    /* 7: the mode value and text ("" when none) */
    ZTresult (*LayerMode)(void* self, int index, int* mode, const char** text);
    ZTresult (*LayerOffset)(void* self, int index, int* x, int* y); /* 8 */
    ZTresult (*LayerExtra)(void* self, int index, int* value);      /* 9 */
    /* 10: channel below 4, else ZTe_FAILED; the text may be null */
    ZTresult (*ChannelName)(void* self, int index, int channel, const char** out);
} IZtLayeredImageTable;

typedef struct IZtLayeredImageWriteTable
{
    ZT_COMMON_SLOTS;
    /* 3: appends a layer holding a reference on image (may be null); names
     *    (or null) gives one channel name per channel of the image's format */
    ZTresult (*AddLayer)(void* self, void* image, const char* name, const char* const* channelNames);
    /* 4: a null or empty text clears the mode text */
    ZTresult (*SetLayerMode)(void* self, int index, int mode, const char* text);
    ZTresult (*SetLayerOffset)(void* self, int index, int x, int y);                               /* 5 */
    ZTresult (*SetLayerExtra)(void* self, int index, int value);                                   /* 6 */
    ZTresult (*AddAttribute)(void* self, const char* name, const char* typeName, uint32_t* index); /* 7 */
} IZtLayeredImageWriteTable;

/* ---- imageBlockCodec: compressed blocks of small images ------------------ */

typedef struct IZtImageBlockCodecTable
{
    ZT_COMMON_SLOTS;
    /* 3: a block of the image's pixels; it belongs to the codec until freed */
    ZTresult (*Compress)(void* self, void* image, void** block, size_t* size);
    ZTresult (*Free)(void* self, void* block, size_t size); /* 4 */
    /* 5: a new image from a block (one reference in out) */
    ZTresult (*Decompress)(void* self, const void* block, size_t size, void** out);
} IZtImageBlockCodecTable;

#define ZT_IMAGE_POINTER(name)                                                                               \
    typedef struct name                                                                                      \
    {                                                                                                        \
        const name##Table* table;                                                                            \
        void* object;                                                                                        \
    } name

ZT_IMAGE_POINTER(IZtImage);
ZT_IMAGE_POINTER(IZtImageWrite);
ZT_IMAGE_POINTER(IZtImageSegment);
ZT_IMAGE_POINTER(IZtImageDirect);
ZT_IMAGE_POINTER(IZtIndexImage);
ZT_IMAGE_POINTER(IZtIndexImageWrite);
ZT_IMAGE_POINTER(IZtImageLevels);
ZT_IMAGE_POINTER(IZtImageService);
ZT_IMAGE_POINTER(IZtLayeredImage);
ZT_IMAGE_POINTER(IZtLayeredImageWrite);
ZT_IMAGE_POINTER(IZtImageBlockCodec);

#undef ZT_IMAGE_POINTER

#define ZT_IMAGE_SLOT(table, field, n)                                                                       \
    ZT_STATIC_ASSERT(offsetof(table, field) == ZT_SLOT_OFFSET(n), #table " slot " #n)
#define ZT_IMAGE_COMMON(table)                                                                               \
    ZT_IMAGE_SLOT(table, Query, 0);                                                                          \
    ZT_IMAGE_SLOT(table, AddRef, 1);                                                                         \
    ZT_IMAGE_SLOT(table, Release, 2)

ZT_IMAGE_COMMON(IZtImageTable);
ZT_IMAGE_SLOT(IZtImageTable, Size, 3);
ZT_IMAGE_SLOT(IZtImageTable, Format, 4);
ZT_IMAGE_SLOT(IZtImageTable, GetPixel, 5);
ZT_IMAGE_SLOT(IZtImageTable, GetLine, 6);
ZT_STATIC_ASSERT(sizeof(IZtImageTable) == ZT_SLOT_OFFSET(7), "image has 7 slots");

ZT_IMAGE_COMMON(IZtImageWriteTable);
ZT_IMAGE_SLOT(IZtImageWriteTable, Size, 3);
ZT_IMAGE_SLOT(IZtImageWriteTable, Format, 4);
ZT_IMAGE_SLOT(IZtImageWriteTable, AddAttribute, 5);
ZT_IMAGE_SLOT(IZtImageWriteTable, SetPixel, 6);
ZT_IMAGE_SLOT(IZtImageWriteTable, SetLine, 7);
ZT_STATIC_ASSERT(sizeof(IZtImageWriteTable) == ZT_SLOT_OFFSET(8), "image write has 8 slots");

ZT_IMAGE_COMMON(IZtImageSegmentTable);
ZT_IMAGE_SLOT(IZtImageSegmentTable, ReadSegment, 3);
ZT_IMAGE_SLOT(IZtImageSegmentTable, WriteSegment, 4);
ZT_STATIC_ASSERT(sizeof(IZtImageSegmentTable) == ZT_SLOT_OFFSET(5), "image segment has 5 slots");

ZT_IMAGE_COMMON(IZtImageDirectTable);
ZT_STATIC_ASSERT(sizeof(IZtImageDirectTable) == ZT_SLOT_OFFSET(3), "image direct has 3 slots");

ZT_IMAGE_COMMON(IZtIndexImageTable);
ZT_IMAGE_SLOT(IZtIndexImageTable, Size, 3);
ZT_IMAGE_SLOT(IZtIndexImageTable, Format, 4);
ZT_IMAGE_SLOT(IZtIndexImageTable, MapSize, 5);
ZT_IMAGE_SLOT(IZtIndexImageTable, GetIndex, 6);
ZT_IMAGE_SLOT(IZtIndexImageTable, GetMap, 7);
ZT_STATIC_ASSERT(sizeof(IZtIndexImageTable) == ZT_SLOT_OFFSET(8), "index image has 8 slots");

ZT_IMAGE_COMMON(IZtIndexImageWriteTable);
ZT_IMAGE_SLOT(IZtIndexImageWriteTable, Size, 3);
ZT_IMAGE_SLOT(IZtIndexImageWriteTable, Format, 4);
ZT_IMAGE_SLOT(IZtIndexImageWriteTable, AddAttribute, 5);
ZT_IMAGE_SLOT(IZtIndexImageWriteTable, SetIndex, 6);
ZT_IMAGE_SLOT(IZtIndexImageWriteTable, SetMap, 7);
ZT_STATIC_ASSERT(sizeof(IZtIndexImageWriteTable) == ZT_SLOT_OFFSET(8), "index image write has 8 slots");

ZT_IMAGE_COMMON(IZtImageLevelsTable);
ZT_IMAGE_SLOT(IZtImageLevelsTable, Count, 3);
ZT_IMAGE_SLOT(IZtImageLevelsTable, LevelSize, 4);
ZT_IMAGE_SLOT(IZtImageLevelsTable, ReadPixels, 5);
ZT_IMAGE_SLOT(IZtImageLevelsTable, GetPixel, 6);
ZT_IMAGE_SLOT(IZtImageLevelsTable, GetLine, 7);
ZT_STATIC_ASSERT(sizeof(IZtImageLevelsTable) == ZT_SLOT_OFFSET(8), "image levels has 8 slots");

ZT_IMAGE_COMMON(IZtImageServiceTable);
ZT_IMAGE_SLOT(IZtImageServiceTable, Unused3, 3);
ZT_IMAGE_SLOT(IZtImageServiceTable, Create, 4);
ZT_IMAGE_SLOT(IZtImageServiceTable, Duplicate, 5);
ZT_IMAGE_SLOT(IZtImageServiceTable, Load, 6);
ZT_IMAGE_SLOT(IZtImageServiceTable, Unused7, 7);
ZT_IMAGE_SLOT(IZtImageServiceTable, Resample, 8);
ZT_IMAGE_SLOT(IZtImageServiceTable, Composite, 9);
ZT_IMAGE_SLOT(IZtImageServiceTable, DrawLine, 10);
ZT_IMAGE_SLOT(IZtImageServiceTable, Blackbody, 11);
ZT_IMAGE_SLOT(IZtImageServiceTable, Temperature, 12);
ZT_STATIC_ASSERT(sizeof(IZtImageServiceTable) == ZT_SLOT_OFFSET(13), "image service has 13 slots");

ZT_IMAGE_COMMON(IZtLayeredImageTable);
ZT_IMAGE_SLOT(IZtLayeredImageTable, Size, 3);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerCount, 4);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerImage, 5);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerName, 6);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerMode, 7);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerOffset, 8);
ZT_IMAGE_SLOT(IZtLayeredImageTable, LayerExtra, 9);
ZT_IMAGE_SLOT(IZtLayeredImageTable, ChannelName, 10);
ZT_STATIC_ASSERT(sizeof(IZtLayeredImageTable) == ZT_SLOT_OFFSET(11), "layered image has 11 slots");

ZT_IMAGE_COMMON(IZtLayeredImageWriteTable);
ZT_IMAGE_SLOT(IZtLayeredImageWriteTable, AddLayer, 3);
ZT_IMAGE_SLOT(IZtLayeredImageWriteTable, SetLayerMode, 4);
ZT_IMAGE_SLOT(IZtLayeredImageWriteTable, SetLayerOffset, 5);
ZT_IMAGE_SLOT(IZtLayeredImageWriteTable, SetLayerExtra, 6);
ZT_IMAGE_SLOT(IZtLayeredImageWriteTable, AddAttribute, 7);
ZT_STATIC_ASSERT(sizeof(IZtLayeredImageWriteTable) == ZT_SLOT_OFFSET(8), "layered image write has 8 slots");

ZT_IMAGE_COMMON(IZtImageBlockCodecTable);
ZT_IMAGE_SLOT(IZtImageBlockCodecTable, Compress, 3);
ZT_IMAGE_SLOT(IZtImageBlockCodecTable, Free, 4);
ZT_IMAGE_SLOT(IZtImageBlockCodecTable, Decompress, 5);
ZT_STATIC_ASSERT(sizeof(IZtImageBlockCodecTable) == ZT_SLOT_OFFSET(6), "image block codec has 6 slots");

#undef ZT_IMAGE_SLOT
#undef ZT_IMAGE_COMMON

ZTCOM_EXTERN_C_END

#endif /* ZTIMAGE_H */
