// rjob.h -- the render job module: the current render job and the render
// service, and the output machinery a render writes into: buffer types
// (servers of the class "renderBuffer"), frame buffers of named layers, and
// their composition into layered images line by line.
//
//   RenderJobStartup();
//   XFrameBuffer* fb = XFrameBufferCreate(640, 480);
//   void* color = BufferAllocate(fb, "shade.color", 0, "beauty", 1);
//   // ... accumulate samples through the buffer's IZtRenderBuffer slot 9 ...
//   int layers = XFrameBufferSaveByLine(fb, 640, 480, "$Layered", "out.x", 2.2, ...);
//   XFrameBufferDestroy(fb);
//
// Frame buffers, render buffers and the buffer type table take no lock: one
// thread builds and composes a frame buffer; render threads may accumulate
// into distinct pixels. The current job is module-wide and used from one
// thread at a time.
#pragma once

#include <stdint.h>

#include <ztrender.h>

#include <sollum/ord.h>

#include <quillon/export.h>
#include <quillon/svec.h>

typedef struct XFrameBuffer XFrameBuffer;

// A buffer type's accessor: adds weight times the value it reads from the
// sample vector to the pixel's components (one or three floats).
typedef void (*RenderBufferAccessFn)(GenVector* vector, float* pixel, float weight);
// A composition's row source: the floats of row y of the buffer (an
// IZtRenderBuffer), at the frame buffer's row pitch.
typedef const float* (*FrameBufferLineFn)(void* buffer, int y);
// Called after every layer was added, with the layered image's
// IZtLayeredImageWrite.
typedef void (*FrameBufferDoneFn)(void* data, void* imageWrite);

// The driver table the render controller installs; the module keeps the
// caller's pointer.
typedef struct RenderJobFuncs
{
    ZTresult (*run)(void* job);
    ZTresult (*abort)(void);
    ZTresult (*stats)(void);
    ZTresult (*status)(void); // ZT_RSRV_RENDERING while a job renders
    ZTresult (*progress)(void);
    ZTresult (*cleanup)(void);
} RenderJobFuncs;

QUILLON_EXTERN_C_BEGIN

// --- Module ---------------------------------------------------------------------
// Counted start and stop; the first start starts the plug-in host and the
// vector system, adds "renderservice" to the "global" object, defines the
// "renderBuffer" and "frameBuffer" objects and the built-in buffer types.
QUILLON_API int RenderJobStartup(void);
QUILLON_API void RenderJobShutdown(void);

// --- Buffer types -----------------------------------------------------------------

// Makes the buffer type and registers it as the "renderBuffer" server name.
// The name is kept, not copied; the accessor is read from the cell at every
// accumulation (a null cell or function adds nothing). components: 0 one
// float per pixel, 1 three. The type lives until the program ends. Returns
// the server record; failures raise into the caller's frame.
QUILLON_API void* FloatBufferDefine(const char* name, int components, int flags, void* vectorType,
                                    RenderBufferAccessFn* cell);
// The user names of every "renderBuffer" server, in server order (filled by
// the first call that finds the list empty).
QUILLON_API OrdArray* RenderBufferList(void);

// --- Frame buffers ------------------------------------------------------------------

// Failures raise into the caller's frame (null without one).
QUILLON_API XFrameBuffer* XFrameBufferCreate(int width, int height);
QUILLON_API void XFrameBufferDestroy(XFrameBuffer* frameBuffer);
// The buffer (IZtRenderBuffer, owned by the layer) of the first layer of
// the type whose key matches (key 0 matches any); otherwise a new layer of
// the frame buffer's size named layerName (at most 63 characters), whose
// channels take the standard names when standardNames is nonzero. An
// unknown type raises ZTe_NOTFOUND.
QUILLON_API void* BufferAllocate(XFrameBuffer* frameBuffer, const char* typeName, int key, const char* layerName,
                                 int standardNames);
QUILLON_API void* BufferLookup(XFrameBuffer* frameBuffer, const char* typeName, int key);
QUILLON_API int BufferCount(XFrameBuffer* frameBuffer);
// Null for an index outside 0 to count-1.
QUILLON_API void* BufferByIndex(XFrameBuffer* frameBuffer, int index);
// A new "frameBuffer" object (IZtFrameBuffer) over the frame buffer, which
// must outlive it.
QUILLON_API void* XFrameBufferToExport(XFrameBuffer* frameBuffer);

// --- Composition and saving --------------------------------------------------------

// A new layered image (IZtLayeredImage, released by the caller) with one
// layer per buffer layer, whose rows are composed when read: from line when
// given, else from the buffer with gamma (types with ZT_RBUF_GAMMA) and
// dither (ZT_RBUF_DITHER). Null when the frame buffer is null, has no
// layers, or is smaller than width x height. *count (when given) receives
// the number of layers added; unused is not read.
QUILLON_API void* XFrameBufferAsLayeredImageByLine(XFrameBuffer* frameBuffer, int width, int height, double gamma,
                                                   FrameBufferLineFn line, FrameBufferDoneFn done, void* data,
                                                   int unused, int* count);
// Composes the same image and saves it through the layered-image saver
// (null: the first one). Answers the layer count, or 0 when there was
// nothing to compose or the saver failed. saveFlags is not read.
QUILLON_API int XFrameBufferSaveByLine(XFrameBuffer* frameBuffer, int width, int height, const char* saverName,
                                       const char* fileName, double gamma, FrameBufferLineFn line,
                                       FrameBufferDoneFn done, void* data, int saveFlags, void* monitor);
// Adds an attribute to a layered image (through its IZtLayeredImageWrite)
// and, when value is given, sets it by the attribute's kind: an int32_t, a
// double or a text. Nothing happens when the image lacks the interfaces or
// the attribute cannot be added.
QUILLON_API void XFrameBufferAttribute(void* layered, const char* name, const char* typeName, const void* value);

// --- Render jobs -------------------------------------------------------------------
// Every operation answers ZTe_NOTAVAILABLE (RSrvJobStats 0) until a driver
// table is installed.

// Installs the driver table (null removes it); returns it.
QUILLON_API RenderJobFuncs* RenderJobSetFuncs(RenderJobFuncs* funcs);
QUILLON_API ZTresult RSrvJobSetCurrent(void* object);
// A new reference, or null.
QUILLON_API void* RSrvJobCurrent(void);
QUILLON_API ZTresult RSrvJobStart(void);
QUILLON_API ZTresult RSrvJobStatus(void);
QUILLON_API ZTresult RSrvJobStats(void);
QUILLON_API ZTresult RSrvJobCleanup(int clear);
QUILLON_API ZTresult RSrvUpdateProgressImage(void);
QUILLON_API ZTresult RSrvJobAbort(void);

QUILLON_EXTERN_C_END
