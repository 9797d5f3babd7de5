/*
 * ztlocator.h -- the locator interface shared by the engine and plug-in
 * modules: the transforms of a positioned item ("locator.item" objects).
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * A transform type is 0 (scale), 1 (rotation), 2 or 3 (translation); any
 * other value answers ZTe_INVALIDARG. A vector is three doubles (X, Y, Z),
 * written to the transform item's vector channels. Where a channel write
 * object is asked for (IZtChannelWrite, ztscene.h), null means the scene's
 * "setup" action. An out item receives one reference the caller owns; an out
 * channel (which may be null) receives the index of the transform item's
 * first vector channel.
 */
#ifndef ZTLOCATOR_H
#define ZTLOCATOR_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_LOCATOR "DB2EE870-14A4-53C3-A86F-B3E4522886E6"

#define ZT_XFRM_SCALE 0
#define ZT_XFRM_ROTATION 1
#define ZT_XFRM_TRANSLATION 2
#define ZT_XFRM_PIVOT 3

typedef ZTresult (*ZtLocatorAddXfrmFn)(void* self, void* channels, int32_t type, const double* vector,
                                       void** item, int32_t* channel);

typedef struct IZtLocatorTable
{
    ZT_COMMON_SLOTS;
    /* 3: ZTe_OK / ZTe_FALSE from the item's evaluated state: bit 1 of the
     *    "glstate" flags word (set for an item hidden in the views) as 1 or
     *    0; ZTe_FAILED when the object is no evaluation */
    ZTresult (*EvalTest)(void* self, void* evaluation);
    /* 4: the "worldMatrix" channel: nine doubles and a position */
    ZTresult (*WorldTransform)(void* self, void* evaluation, double* matrix, double* position);
    ZTresult (*GetTransformItem)(void* self, int32_t type, void** item); /* 5: ZTe_NOTFOUND */
    ZTresult (*AddTransformItem)(void* self, int32_t type, void** item, int32_t* channel);          /* 6 */
    ZTresult (*SetTransformVector)(void* self, void* channels, int32_t type, const double* vector); /* 7 */
    ZtLocatorAddXfrmFn AddPreTransformItem;  /* 8: linked before the locator's own item of the type */
    ZtLocatorAddXfrmFn AddPostTransformItem; /* 9: linked after it */
    ZTresult (*Reserved)(void* self);        /* 10: ZTe_OK */
    ZtLocatorAddXfrmFn PrependTransformItem; /* 11: before all transforms */
    ZtLocatorAddXfrmFn AppendTransformItem;  /* 12: after all transforms */
} IZtLocatorTable;

ZT_INTERFACE_POINTER(IZtLocator);

ZT_CHECK_COMMON(IZtLocatorTable);
ZT_CHECK_SLOT(IZtLocatorTable, EvalTest, 3);
ZT_CHECK_SLOT(IZtLocatorTable, WorldTransform, 4);
ZT_CHECK_SLOT(IZtLocatorTable, GetTransformItem, 5);
ZT_CHECK_SLOT(IZtLocatorTable, AddTransformItem, 6);
ZT_CHECK_SLOT(IZtLocatorTable, SetTransformVector, 7);
ZT_CHECK_SLOT(IZtLocatorTable, AddPreTransformItem, 8);
ZT_CHECK_SLOT(IZtLocatorTable, AddPostTransformItem, 9);
ZT_CHECK_SLOT(IZtLocatorTable, Reserved, 10);
ZT_CHECK_SLOT(IZtLocatorTable, PrependTransformItem, 11);
ZT_CHECK_SLOT(IZtLocatorTable, AppendTransformItem, 12);
ZT_STATIC_ASSERT(sizeof(IZtLocatorTable) == ZT_SLOT_OFFSET(13), "locator has 13 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTLOCATOR_H */
