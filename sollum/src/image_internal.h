// image_internal.h -- shared inside the image family of sollum.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztimage.h>

#include <sollum/image.h>

// Source name of the family's assertion lines.
#define IMAGE_SOURCE "image"

// One pixel read from (written to) an image's memory in another format;
// pairs outside the conversion tables leave the output (pixel) untouched.
void ImagePixelGetConvert(const uint8_t* pixel, int format, void* out, int requested);
void ImagePixelSetConvert(uint8_t* pixel, int format, const void* value, int valueFormat);

// Builds the line blocks of a table for width elements of elementBytes
// bytes and height lines (fields set, memory not cleared); raises
// ZTe_INVALIDARG when a line passes IMAGE_MAX_LINE_BYTES and
// ZTe_OUTOFMEMORY when a block cannot be had (nothing is then left).
void LineTableBuild(LineTable* table, int64_t width, int height, int elementBytes);
// Frees the blocks and the pointer array; an unbuilt table is left alone.
void LineTableFree(LineTable* table);
// Lines per block of the table's block rule.
int LineTableLinesPerBlock(int64_t lineBytes, int height);

// GUID records, looked up by ImageGuidsInit (in ImageStartup).
struct ImageGuids
{
    const ZtGUID* image;
    const ZtGUID* write;
    const ZtGUID* segment;
    const ZtGUID* direct;
    const ZtGUID* index;
    const ZtGUID* indexWrite;
    const ZtGUID* levels;
    const ZtGUID* layeredWrite;
    const ZtGUID* attributes;
    const ZtGUID* service;
};
extern ImageGuids g_imageGuids;

// Forgets a direct image's value range: 0 to 1, not accumulated, the whole
// image to scan (image_access.cpp).
void ImageRangeReset(DirectImage* image);

// The record behind any interface of an "image.direct" object; null for
// null and for every other object. Cheap: no query, no reference.
DirectImage* ImageDirectRecord(void* image);

// Object types of the family, defined by ImageStartup.
void ImageDirectDefine(void);
void ImageIndexDefine(void);
void ImageLevelDefine(void);
void ImageServiceDefine(void);

// The asynchronous global port "images" (alive while the library runs) and
// the owner key its events are sent with. Events carry an ImagePortEvent
// (code 1 changed rectangle, 2 end of an edit, 3 dropped from a cache), made
// with StdAlloc and holding a reference on its image; the port releases
// both after delivery.
struct Port;
extern Port* g_imagesPort;
extern int g_imagesPortKey;
struct ImagePortEvent
{
    void* image;
    int x0, y0, x1, y1;
};
// Posts an event of code with the rectangle for image (a reference added);
// nothing when the library is not running. Allocation failures raise.
void ImagePostEvent(void* image, uint32_t code, int x0, int y0, int x1, int y1);

// The change lock: a plain semaphore (no path may take it twice) guarding
// changed rectangles, batch depths and the creation of paint tiles.
void ImageChangeLock(void);
void ImageChangeUnlock(void);

// Painting (image_paint_*.cpp): the parts of an editable instance freed
// with its record, and the drivers' worker pools, destroyed at shutdown.
void ImageInstFree(DirectImage* record);
void ImagePaintStop(void);

// Jobs over worker threads: fn(context, i) for every i below count, on
// `threads` threads of pool, or in order on the calling thread when pool is
// null. Each call runs in a checkpoint frame of its own; once all have
// ended the first failure is raised in the caller's frame. A pool is used
// by one caller at a time.
struct RWorker;
typedef void (*ImageJobFn)(void* context, int index);
RWorker* ImageJobPoolCreate(void);
void ImageRunJobs(RWorker* pool, int threads, int count, ImageJobFn fn, void* context);

// The attribute list of a new image (a sub-object of outer, which holds
// the list's only reference); released with the image.
void* ImageAttrListCreate(void* outer);
void ImageAttrListRelease(void* list);
// Add-attribute slot of every image: adds to the list.
ZTresult ImageAttrListAdd(void* list, const char* name, const char* typeName, uint32_t* index);
// The list with a reference added, for the IZtAttributes query fallback.
void* ImageAttrListQuery(void* list);

// Resample cache (image_resample.cpp): lock created and table freed by the
// module.
void ImageResampleStart(void);
void ImageResampleStop(void);

// The check every creating function makes: a direct format, else the
// assertion line and ZTe_INVALIDARG.
void ImageCheckFormat(int format, int line);
