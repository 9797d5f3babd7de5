// image_file_internal.h -- shared inside the image files family of sollum
// (loading, saving, Targa, caches, incremental and layered images).
#pragma once

#include <ztcom.h>

// Object types of the family, defined by ImageStartup.
void ImageLayeredDefine(void);
void ImageIncrementalDefine(void);
// The layered image interface's GUID record (after ImageLayeredDefine).
const ZtGUID* ImageLayeredGuid(void);

// Sets the message's code (an IZtMessage; its slot 4) when message is set.
void ImageMessageSetCode(void* message, ZTresult code);

// Start and stop of the image files family, inside ImageStartup's frame and
// ImageShutdown: object types, the built-in Targa servers, the movie file
// types and the caches. cacheLock: the address of the library's cache lock.
void ImageFilesStart(void** cacheLock);
void ImageFilesStop(void);

// The built-in "$Targa" loader and saver of the plug-in host.
void ImageTargaRegister(void);
void ImageTargaUnregister(void);
// The three caches, created without a memory limit.
void ImageCachesStart(void** cacheLock);
void ImageCachesStop(void);
// The movie file types of the file type registry.
void ImageMovieRegister(void);
