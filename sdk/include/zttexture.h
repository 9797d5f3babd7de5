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

/* ---- texture: the texture-layer interface of shader-tree layers ------------
 * On the objects that texture layer items carry. The operations scene
 * builders use: 4 links a texture locator item to the layer ("shadeLoc"),
 * null removes the first linked locator; 6 links a clip item (replacing the
 * linked clip; the same clip changes nothing; null removes it); 12 writes
 * the layer's "effect" channel. Each answers ZTe_OK. */

#define ZT_GUID_TEXTURELAYER "90B198EE-2656-5dbD-8480-CFCA01F60393" /* "texture" */

typedef struct IZtTextureLayerTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Slot3)(void* self);                         /* 3 */
    ZTresult (*SetLocator)(void* self, void* locator);     /* 4 */
    ZTresult (*Slot5)(void* self);                         /* 5 */
    ZTresult (*SetClip)(void* self, void* clip);           /* 6 */
    ZTresult (*Slot7)(void* self);                         /* 7 */
    ZTresult (*Slot8)(void* self);                         /* 8 */
    ZTresult (*Slot9)(void* self);                         /* 9 */
    ZTresult (*Slot10)(void* self);                        /* 10 */
    ZTresult (*Slot11)(void* self);                        /* 11 */
    ZTresult (*SetEffect)(void* self, const char* effect); /* 12 */
} IZtTextureLayerTable;

ZT_INTERFACE_POINTER(IZtTextureLayer);

ZT_CHECK_COMMON(IZtTextureLayerTable);
ZT_CHECK_SLOT(IZtTextureLayerTable, SetLocator, 4);
ZT_CHECK_SLOT(IZtTextureLayerTable, SetClip, 6);
ZT_CHECK_SLOT(IZtTextureLayerTable, SetEffect, 12);
ZT_STATIC_ASSERT(sizeof(IZtTextureLayerTable) == ZT_SLOT_OFFSET(13), "texture layer has 13 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTEXTURE_H */
