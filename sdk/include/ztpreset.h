/*
 * ztpreset.h -- the preset interfaces shared by the engine and plug-in
 * modules: preset-browser servers (servers of class "presetbrowserserver"
 * that recognise files and apply them to a destination) and the shader
 * preset destination that a drop onto a 3D view hands to Apply.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Operations the presets system has not named yet are SlotN placeholders
 * with the argument count they take.
 */
#ifndef ZTPRESET_H
#define ZTPRESET_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_PRESETBROWSERSERVER "23EC8A32-B238-5AD1-AD5F-69D88F48B063" /* "presetbrowserserver" */
#define ZT_GUID_SHADERPREDEST "BED31F14-89C0-5174-9AD8-157F4746C580"       /* "shaderPresetDestination" */

/* ---- presetbrowserserver ------------------------------------------------- */

typedef struct IZtPresetBrowserServerTable
{
    ZT_COMMON_SLOTS;
    /* 3: ZTe_OK (or another success) with the destination type when the file
     *    is one of the server's presets; ZTe_FALSE when not. */
    ZTresult (*Recognize)(void* self, const char* path, const ZtGUID** destination);
    /* 4: the destination types the server applies to, a null-terminated list */
    ZTresult (*DestinationTypes)(void* self, const ZtGUID* const** list);
    ZTresult (*Apply)(void* self, const char* path, void* destination); /* 5 */
    ZTresult (*Do)(void* self, const char* path);                       /* 6 */
    ZTresult (*Slot7)(void* self, void* a, void* b);                    /* 7 */
    ZTresult (*Slot8)(void* self, void** out);                          /* 8 */
    ZTresult (*Slot9)(void* self, void** out);                          /* 9 */
    ZTresult (*Slot10)(void* self, void* a, void* b, void* c);          /* 10 */
    /* 11: makes the metrics object of a preset file */
    ZTresult (*Metrics)(void* self, void* a, void* b, void* c, void* d, void* e, void* f);
    ZTresult (*Slot12)(void* self, void* a, void* b); /* 12 */
    ZTresult (*Slot13)(void* self, void* a);          /* 13 */
} IZtPresetBrowserServerTable;

/* ---- shaderPresetDestination: where a dropped shader preset goes --------- */

typedef struct IZtShaderPreDestTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Scene)(void* self, void** out);                        /* 3: ZTe_FAILED when none */
    ZTresult (*Item)(void* self, int32_t mode, void** out);           /* 4: ZTe_FAILED when no item */
    ZTresult (*ContainerItem)(void* self, void** out);                /* 5: ZTe_FAILED when none */
    ZTresult (*HitItem)(void* self, void** out);                      /* 6: null when none, ZTe_OK */
    ZTresult (*GetTag)(void* self, uint32_t type, const char** text); /* 7: ZTe_NOTFOUND */
    ZTresult (*Mode)(void* self, int32_t* mode);                      /* 8 */
} IZtShaderPreDestTable;

ZT_INTERFACE_POINTER(IZtPresetBrowserServer);
ZT_INTERFACE_POINTER(IZtShaderPreDest);

ZT_CHECK_COMMON(IZtPresetBrowserServerTable);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Recognize, 3);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, DestinationTypes, 4);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Apply, 5);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Do, 6);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot7, 7);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot8, 8);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot9, 9);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot10, 10);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Metrics, 11);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot12, 12);
ZT_CHECK_SLOT(IZtPresetBrowserServerTable, Slot13, 13);
ZT_STATIC_ASSERT(sizeof(IZtPresetBrowserServerTable) == ZT_SLOT_OFFSET(14),
                 "preset browser server has 14 slots");
ZT_CHECK_COMMON(IZtShaderPreDestTable);
ZT_CHECK_SLOT(IZtShaderPreDestTable, Scene, 3);
ZT_CHECK_SLOT(IZtShaderPreDestTable, Item, 4);
ZT_CHECK_SLOT(IZtShaderPreDestTable, ContainerItem, 5);
ZT_CHECK_SLOT(IZtShaderPreDestTable, HitItem, 6);
ZT_CHECK_SLOT(IZtShaderPreDestTable, GetTag, 7);
ZT_CHECK_SLOT(IZtShaderPreDestTable, Mode, 8);
ZT_STATIC_ASSERT(sizeof(IZtShaderPreDestTable) == ZT_SLOT_OFFSET(9), "shader preset destination has 9 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTPRESET_H */
