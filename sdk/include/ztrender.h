/*
 * ztrender.h -- the render interfaces shared by the engine and plug-in
 * modules: frame buffers and their layer buffers ("frameBuffer",
 * "renderBuffer"), the render job a controller hands to the engine
 * ("renderjob") and the render service of the "global" object
 * ("renderservice").
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A render buffer is a float raster of one output: one float per pixel
 * (component flag 0) or three (flag 1), row after row. Its buffer type names
 * the output and adds samples to pixels through its accessor. A frame buffer
 * is an ordered list of named layers, each with one render buffer of the
 * frame buffer's size.
 */
#ifndef ZTRENDER_H
#define ZTRENDER_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_FRAMEBUFFER "7847C12C-9314-5B42-8D41-227C8A5E45E7"   /* "frameBuffer" */
#define ZT_GUID_RENDERBUFFER "923BE4E2-01D8-5058-A32E-927A114B350A"  /* "renderBuffer" */
#define ZT_GUID_RENDERJOB "29927BA8-E812-560B-AB5C-27E62E3ADEBB"     /* "renderjob" */
#define ZT_GUID_RENDERSERVICE "7694A7AC-CAC9-523f-86DB-528DC27C94AB" /* "renderservice", on "global" */

/* Buffer type flags. */
#define ZT_RBUF_DITHER 0x2   /* dithered when composed into an image */
#define ZT_RBUF_GAMMA 0x4    /* the composition's gamma applies */
#define ZT_RBUF_STDNAMES 0x8 /* standard channel names (R G B, A, Z) */

/* Results of the render service. */
#define ZT_RSRV_NOJOB ZT_RESULT(0x86400001)     /* no current job */
#define ZT_RSRV_BUSY ZT_RESULT(0x86400002)      /* the current job is still rendering */
#define ZT_RSRV_NOTAJOB ZT_RESULT(0x85700008)   /* the object has no "renderjob" interface */
#define ZT_RSRV_JOBSET ZT_RESULT(0x06400001)    /* a job is current but not started */
#define ZT_RSRV_RENDERING ZT_RESULT(0x06400002) /* a job is rendering */

/* ---- renderBuffer: one layer's float raster -------------------------------
 * Every slot answers 0 unless a value is named. Pixel and row addresses are
 * null outside the buffer. */

typedef struct IZtRenderBufferTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*SetFlags)(void* self, int32_t flags); /* 3: into the buffer type */
    int32_t (*Flags)(void* self);                   /* 4 */
    int32_t (*Components)(void* self);              /* 5: the component flag */
    void* (*VectorType)(void* self);                /* 6: no new reference */
    /* 7: the pixel array, zero-filled; nothing for a component flag other
     *    than 0 or 1; ZTe_OUTOFMEMORY when it cannot be held */
    ZTresult (*Allocate)(void* self, int32_t width, int32_t height);
    ZTresult (*Clear)(void* self, int32_t x, int32_t y); /* 8 */
    /* 9: adds weight times the sample vector's value to pixel (x, y) */
    ZTresult (*Accumulate)(void* self, void* vector, int32_t x, int32_t y, float weight);
    float* (*Pixel)(void* self, int32_t x, int32_t y); /* 10 */
    float* (*Row)(void* self, int32_t y);              /* 11 */
    ZTresult (*TypeName)(void* self, const char** out); /* 12 */
    ZTresult (*SetUserData)(void* self, void* data);    /* 13 */
    ZTresult (*UserData)(void* self, void** out);       /* 14 */
} IZtRenderBufferTable;

/* ---- frameBuffer: the layers of one frame --------------------------------- */

typedef struct IZtFrameBufferTable
{
    ZT_COMMON_SLOTS;
    /* 3: the buffer of the first layer of the type whose key matches (0
     *    matches any), else of a new layer; null when the type is unknown */
    void* (*Allocate)(void* self, const char* typeName, int32_t key, const char* layerName,
                      int32_t standardNames);
    void* (*Lookup)(void* self, const char* typeName, int32_t key); /* 4: null when none */
    int32_t (*Count)(void* self);                                   /* 5 */
    void* (*ByIndex)(void* self, int32_t index);                    /* 6: null outside */
} IZtFrameBufferTable;

/* ---- renderjob: a job object of the render controller ---------------------
 * The engine only keeps and hands back job objects; the interface has the
 * common slots alone. */

typedef struct IZtRenderJobTable
{
    ZT_COMMON_SLOTS;
} IZtRenderJobTable;

/* ---- renderservice, on "global" -------------------------------------------- */

typedef struct IZtRenderServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Slot3)(void* self);                      /* 3: ZTe_NOTIMPL */
    ZTresult (*SetCurrent)(void* self, void* object);  /* 4 */
    ZTresult (*Current)(void* self, void** out);       /* 5: a new reference */
    ZTresult (*Start)(void* self);                     /* 6 */
    ZTresult (*Abort)(void* self);                     /* 7 */
    ZTresult (*Status)(void* self);                    /* 8 */
    ZTresult (*Stats)(void* self);                     /* 9 */
    ZTresult (*Cleanup)(void* self, int32_t clear);    /* 10 */
    ZTresult (*UpdateProgressImage)(void* self);       /* 11 */
} IZtRenderServiceTable;

ZT_INTERFACE_POINTER(IZtRenderBuffer);
ZT_INTERFACE_POINTER(IZtFrameBuffer);
ZT_INTERFACE_POINTER(IZtRenderJob);
ZT_INTERFACE_POINTER(IZtRenderService);

ZT_CHECK_COMMON(IZtRenderBufferTable);
ZT_CHECK_SLOT(IZtRenderBufferTable, SetFlags, 3);
ZT_CHECK_SLOT(IZtRenderBufferTable, Flags, 4);
ZT_CHECK_SLOT(IZtRenderBufferTable, Components, 5);
ZT_CHECK_SLOT(IZtRenderBufferTable, VectorType, 6);
ZT_CHECK_SLOT(IZtRenderBufferTable, Allocate, 7);
ZT_CHECK_SLOT(IZtRenderBufferTable, Clear, 8);
ZT_CHECK_SLOT(IZtRenderBufferTable, Accumulate, 9);
ZT_CHECK_SLOT(IZtRenderBufferTable, Pixel, 10);
ZT_CHECK_SLOT(IZtRenderBufferTable, Row, 11);
ZT_CHECK_SLOT(IZtRenderBufferTable, TypeName, 12);
ZT_CHECK_SLOT(IZtRenderBufferTable, SetUserData, 13);
ZT_CHECK_SLOT(IZtRenderBufferTable, UserData, 14);
ZT_STATIC_ASSERT(sizeof(IZtRenderBufferTable) == ZT_SLOT_OFFSET(15), "render buffer has 15 slots");

ZT_CHECK_COMMON(IZtFrameBufferTable);
ZT_CHECK_SLOT(IZtFrameBufferTable, Allocate, 3);
ZT_CHECK_SLOT(IZtFrameBufferTable, Lookup, 4);
ZT_CHECK_SLOT(IZtFrameBufferTable, Count, 5);
ZT_CHECK_SLOT(IZtFrameBufferTable, ByIndex, 6);
ZT_STATIC_ASSERT(sizeof(IZtFrameBufferTable) == ZT_SLOT_OFFSET(7), "frame buffer has 7 slots");

ZT_CHECK_COMMON(IZtRenderJobTable);
ZT_STATIC_ASSERT(sizeof(IZtRenderJobTable) == ZT_SLOT_OFFSET(3), "render job has 3 slots");

ZT_CHECK_COMMON(IZtRenderServiceTable);
ZT_CHECK_SLOT(IZtRenderServiceTable, Slot3, 3);
ZT_CHECK_SLOT(IZtRenderServiceTable, SetCurrent, 4);
ZT_CHECK_SLOT(IZtRenderServiceTable, Current, 5);
ZT_CHECK_SLOT(IZtRenderServiceTable, Start, 6);
ZT_CHECK_SLOT(IZtRenderServiceTable, Abort, 7);
ZT_CHECK_SLOT(IZtRenderServiceTable, Status, 8);
ZT_CHECK_SLOT(IZtRenderServiceTable, Stats, 9);
ZT_CHECK_SLOT(IZtRenderServiceTable, Cleanup, 10);
ZT_CHECK_SLOT(IZtRenderServiceTable, UpdateProgressImage, 11);
ZT_STATIC_ASSERT(sizeof(IZtRenderServiceTable) == ZT_SLOT_OFFSET(12), "render service has 12 slots");

ZTCOM_EXTERN_C_END

#endif
