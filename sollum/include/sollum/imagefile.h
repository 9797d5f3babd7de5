// imagefile.h -- image files: loading through the plug-in host's loaders of
// the class "image" (shared through the load cache, optionally scaled by the
// load limit), saving through savers named by their format ("$Targa" is
// built in and the default), the format table, the library's settings, the
// whole-image operations, incremental images, the image block codec and the
// movie file types.
//
// Images handed back are owned by the caller (one reference). A failure of
// the library itself (exhausted memory) raises into the caller's frame, or
// gives a null or zero result when none is open.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztimage.h>

#include <sollum/export.h>
#include <sollum/pixel.h>

// Room of the default format name, terminator included; a longer name is
// refused by ImageSetDefaultFormat.
#define IMAGE_FORMAT_NAME_SIZE 512
#define IMAGE_DEFAULT_FORMAT "$Targa"

// Line callback of an incremental image: a pointer to line y, width pixels
// in the image's format, valid until the next call.
typedef const void* (*ImageLineFn)(void* data, int y);
// Release callback of an incremental image: called once, when it goes away.
typedef void (*ImageReleaseFn)(void* data);
// Set-up callback of ImageSaveIncremental, called before the save.
typedef void (*ImageSetupFn)(void* data, void* image);

SOLLUM_EXTERN_C_BEGIN

// ---- loading ------------------------------------------------------------

// The image of a file (IZtImage), or null. A file already in the load cache
// gives the cached object with a reference added. monitor: IZtMonitor or
// null, passed to the loader.
SOLLUM_API void* ImageLoad(const char* path, void* monitor);
// For a caller inside a loader callback of the host: request is the current
// recognition's ZtLoadRequest. The cached image of its file, else loaded
// through the current loader as ImageLoad does.
SOLLUM_API void* ImageLoadAccess(void* request);
// Fills metrics (an ImageMetrics, <sollum/imagecache.h>) without loading
// pixels when it can: 0 when they came from the load cache, else the result
// of the loader search (0 only when a loader's callback failed; when no
// loader recognised the file the record is left as it was).
SOLLUM_API int ImageLoadMetrics(const char* path, void* metrics);
// The format name (the recognising loader's server name) of a file, or null.
// The text stays valid until the next call on the same thread.
SOLLUM_API const char* ImageRecognizeFormat(const char* path);
// The image's ".FileFormat" text (in a rolling buffer), else the default
// format. Outside any frame, null when no buffer can be had (inside one
// the failure raises).
SOLLUM_API const char* ImageGetLoadFormat(void* image);

// ---- saving -------------------------------------------------------------

// Sets the image's ".FileFormat" to format, then saves through the saver of
// that name. ImageSave: 1 when the saver's code is not a failure, else 0;
// ImageSave2: the code (ZTe_NOTFOUND when no saver has that name).
SOLLUM_API int ImageSave(void* image, const char* format, const char* path, void* monitor);
SOLLUM_API ZTresult ImageSave2(void* image, const char* format, const char* path, void* monitor);

// ---- the format table (savers of the image class, in the host's order) ----

SOLLUM_API int ImageNumFormats(void);
// "(none)" for an index below 0 or not below the count.
SOLLUM_API const char* ImageFormatUserName(int index);
SOLLUM_API const char* ImageFormatName(int index);
SOLLUM_API int ImageFormatIndex(const char* format);

// ---- settings -------------------------------------------------------------

SOLLUM_API void ImageSetIsLoadLimited(int flag);
SOLLUM_API int ImageGetIsLoadLimited(void);
// Images whose area exceeds limit x limit are scaled down as they load.
SOLLUM_API void ImageSetLoadLimit(int limit);
SOLLUM_API int ImageGetLoadLimit(void);
SOLLUM_API void ImageSetTileLimit(double limit);
SOLLUM_API double ImageGetTileLimit(void);
SOLLUM_API void ImageSetDefaultAA(int value);
SOLLUM_API int ImageGetDefaultAA(void);
// 1 when set; 0 for null or a name of IMAGE_FORMAT_NAME_SIZE bytes or more
// (the default is then unchanged).
SOLLUM_API int ImageSetDefaultFormat(const char* format);
// The library's own buffer of IMAGE_FORMAT_NAME_SIZE bytes.
SOLLUM_API const char* ImageGetDefaultFormat(void);
// The load limit's size rule: the width and height a w x h image loads at.
SOLLUM_API void ImageLoadLimitSize(int* width, int* height);

// ---- whole-image operations -------------------------------------------------

// A new direct image of format and image's size holding its pixels and
// attributes.
SOLLUM_API void* ImageDuplicate(void* image, PixelFormat format);
// dst (any image with IZtImageWrite) gets src's pixels line by line, then
// src's attributes. Different sizes: the assertion line and ZTe_INVALIDARG,
// nothing written.
SOLLUM_API void ImageConvert(void* dst, void* src);
// dst must be a direct image: rebuilt in src's format and size when they
// differ, then ImageConvert.
SOLLUM_API void ImageCopy(void* dst, void* src);
// Every channel of every pixel 0.
SOLLUM_API void ImageClear(void* image);
// Every pixel the colour (four floats, RGBA).
SOLLUM_API void ImageSet(void* image, const float* colour);
// width x height x channels (x 4 for float channels), in bytes.
SOLLUM_API int64_t ImageSizeOf(void* image);
// The object's IZtImage (null when it is no image); the object reference
// given is released.
SOLLUM_API void* ImageObjToImageID(void* object);

// ---- incremental images ("image.incr") --------------------------------------

// An image whose lines come from line(data, y) when asked for; set pixel and
// set line answer ZTe_NOTIMPL. Only the last line fetched is remembered, and
// one thread at a time may read it. release (or null) is called once with
// data when the image goes away. Returns IZtImage.
SOLLUM_API void* ImageCreateIncremental(PixelFormat format, int width, int height, ImageLineFn line,
                                        void* data, ImageReleaseFn release);
// Saves the lines that line produces through the saver saverName: setup
// (or null) may add attributes first; a refusal of the saver or a failed save
// answers 0 (the code goes to message, an IZtMessage, when given), else 1.
SOLLUM_API int ImageSaveIncremental(PixelFormat format, int width, int height, ImageLineFn line,
                                    ImageSetupFn setup, void* data, const char* saverName, const char* path,
                                    void* monitor, void* message);
// Adds an attribute to an incremental image and sets it from raw storage
// (an int32_t, a double or a text, by the type's base type). Failures raise.
SOLLUM_API void ImageSaveIncAttribute(void* image, const char* name, const char* typeName, const void* value);

// ---- the image block codec (server "PNG" of the class "imageBlockCodec") ----

// The compressed block of the image and its size, or null (size untouched)
// when there is no codec or it fails. Hand the block back with
// ImageCodecFree.
SOLLUM_API void* ImageCodecCompress(void* image, size_t* size);
// The codec's result; 0 when there is no codec.
SOLLUM_API ZTresult ImageCodecFree(void* block, size_t size);
// A new image (IZtImage) from a block, or null; the block stays the caller's.
SOLLUM_API void* ImageCodecDecompress(const void* block, size_t size);
// Deletes the codec instance the library holds (done by ImageShutdown).
SOLLUM_API void ImageCodecRelease(void);

// ---- movie file types ----------------------------------------------------------

// The file type registry's sources for movie servers: what 0 user name,
// 1 "loader.dosPattern", 2 "saver.dosType". className "movie_st" selects
// stereoscopic servers, "movie_nost" the others, any name of the movie class
// all of them.
typedef void (*ImageMovieScanFn)(void* data, const char* userName, const char* value, const char* serverName);
SOLLUM_API const char* ImageMovieLookup(const char* className, const char* serverName, int what);
SOLLUM_API void ImageMovieScan(const char* className, int what, ImageMovieScanFn fn, void* data);

SOLLUM_EXTERN_C_END
