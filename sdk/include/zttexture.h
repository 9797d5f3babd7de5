/*
 * zttexture.h -- the value texture interface a plug-in implements: a
 * procedural texture layer whose value and colour the shading engine asks
 * for at every sample. The engine defines the texture layer item type "val."
 * followed by the server name for every server of class "valueTexture".
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Per layer the engine calls 5 (read channels), 6 (customise), 7 (evaluate,
 * once per sample) and 8 (clean up), in that order; 3 and 4 set up and link
 * the texture's channels.
 */
#ifndef ZTTEXTURE_H
#define ZTTEXTURE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_VALUETEXTURE "815B033D-7C00-5D52-B56F-5DD35FF78E4B" /* "valueTexture" */

typedef struct IZtValueTextureTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*SetupChannels)(void* self, void* addChannel);                   /* 3 */
    ZTresult (*LinkChannels)(void* self, void* evaluation, void* item);        /* 4 */
    ZTresult (*ReadChannels)(void* self, void* attributes, void** data);       /* 5: per-layer data */
    ZTresult (*Customize)(void* self, void* filter, void* data);               /* 6: "sfilt.valueTx" */
    void (*Evaluate)(void* self, void* vectorStack, void* output, void* data); /* 7 */
    void (*Cleanup)(void* self, void* data);                                   /* 8 */
} IZtValueTextureTable;

ZT_INTERFACE_POINTER(IZtValueTexture);

ZT_CHECK_COMMON(IZtValueTextureTable);
ZT_CHECK_SLOT(IZtValueTextureTable, SetupChannels, 3);
ZT_CHECK_SLOT(IZtValueTextureTable, LinkChannels, 4);
ZT_CHECK_SLOT(IZtValueTextureTable, ReadChannels, 5);
ZT_CHECK_SLOT(IZtValueTextureTable, Customize, 6);
ZT_CHECK_SLOT(IZtValueTextureTable, Evaluate, 7);
ZT_CHECK_SLOT(IZtValueTextureTable, Cleanup, 8);
ZT_STATIC_ASSERT(sizeof(IZtValueTextureTable) == ZT_SLOT_OFFSET(9), "value texture has 9 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTEXTURE_H */
