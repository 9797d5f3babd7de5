/*
 * ztselect.h -- the selection interfaces shared by the engine and plug-in
 * modules: the selection service of the "global" object and the
 * packet-translation objects ("selPacket") of the "item" and "vmap"
 * selection types.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * A selection type is a four-character code; a packet is an opaque pointer
 * owned by the selection system.
 */
#ifndef ZTSELECT_H
#define ZTSELECT_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_SELECTIONSERVICE "18A39064-A38C-51E4-885B-C26398287633" /* "SelectionServiceIfc" */
#define ZT_GUID_ITEMPACKETTRANSLATION "42B42A64-B9C3-5181-8A38-9C34E3D17E13"
#define ZT_GUID_VMAPPACKETTRANSLATION "DF0F64A5-62F6-56AA-8873-EE96A42531C6"

typedef struct IZtSelectionServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self);                          /* 3: ZTe_NOTIMPL */
    int32_t (*Count)(void* self, uint32_t type);                /* 4: selected packets */
    void* (*ByIndex)(void* self, uint32_t type, int32_t index); /* 5: null past the end */
    void* (*Recent)(void* self, uint32_t type);                 /* 6 */
    /* 7 to 14: test, select, deselect, toggle and clear packets; declared by
     *    the selection system's own header */
    ZtUnusedFn Slot7, Slot8, Slot9, Slot10, Slot11, Slot12, Slot13, Slot14;
    ZtUnusedFn Reserved15, Reserved16, Reserved17;        /* 15 to 17: ZTe_NOTIMPL */
    const char* (*LookupName)(void* self, uint32_t type); /* 18: null when unknown */
    uint32_t (*LookupType)(void* self, const char* name); /* 19: 0 when unknown */
    /* 20: the type's packet-translation object; ZTe_NOTFOUND for an unknown name */
    ZTresult (*Allocate)(void* self, const char* name, void** translation);
} IZtSelectionServiceTable;

typedef struct IZtItemPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Item)(void* self, void* packet, void** item); /* 3 */
    void* (*Packet)(void* self, void* item);                 /* 4 */
} IZtItemPacketTranslationTable;

typedef struct IZtVMapPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, void* packet, const char** name); /* 3 */
    ZTresult (*Type)(void* self, void* packet, uint32_t* type);    /* 4 */
    void* (*Packet)(void* self, uint32_t type, const char* name);  /* 5 */
} IZtVMapPacketTranslationTable;

ZT_INTERFACE_POINTER(IZtSelectionService);
ZT_INTERFACE_POINTER(IZtItemPacketTranslation);
ZT_INTERFACE_POINTER(IZtVMapPacketTranslation);

ZT_CHECK_COMMON(IZtSelectionServiceTable);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Reserved3, 3);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Count, 4);
ZT_CHECK_SLOT(IZtSelectionServiceTable, ByIndex, 5);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Recent, 6);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot7, 7);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot8, 8);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot9, 9);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot10, 10);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot11, 11);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot12, 12);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot13, 13);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Slot14, 14);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Reserved15, 15);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Reserved16, 16);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Reserved17, 17);
ZT_CHECK_SLOT(IZtSelectionServiceTable, LookupName, 18);
ZT_CHECK_SLOT(IZtSelectionServiceTable, LookupType, 19);
ZT_CHECK_SLOT(IZtSelectionServiceTable, Allocate, 20);
ZT_STATIC_ASSERT(sizeof(IZtSelectionServiceTable) == ZT_SLOT_OFFSET(21), "selection service has 21 slots");

ZT_CHECK_COMMON(IZtItemPacketTranslationTable);
ZT_CHECK_SLOT(IZtItemPacketTranslationTable, Item, 3);
ZT_CHECK_SLOT(IZtItemPacketTranslationTable, Packet, 4);
ZT_STATIC_ASSERT(sizeof(IZtItemPacketTranslationTable) == ZT_SLOT_OFFSET(5), "item packets have 5 slots");

ZT_CHECK_COMMON(IZtVMapPacketTranslationTable);
ZT_CHECK_SLOT(IZtVMapPacketTranslationTable, Name, 3);
ZT_CHECK_SLOT(IZtVMapPacketTranslationTable, Type, 4);
ZT_CHECK_SLOT(IZtVMapPacketTranslationTable, Packet, 5);
ZT_STATIC_ASSERT(sizeof(IZtVMapPacketTranslationTable) == ZT_SLOT_OFFSET(6), "vmap packets have 6 slots");

/* ---- Selection listeners -------------------------------------------------
 * An object attached to the selection's port hears the changes of the
 * selection through this interface. Nothing is answered. */

#define ZT_GUID_SELECTIONLISTENER "147D7E83-0B4A-58C7-88C9-88972E45E8AD" /* no name */

typedef struct IZtSelectionListenerTable
{
    ZT_COMMON_SLOTS;
    void (*CurrentType)(void* self, uint32_t type);           /* 3: the current selection type changed */
    void (*Added)(void* self, uint32_t type, void* packet);   /* 4 */
    void (*Removed)(void* self, uint32_t type, void* packet); /* 5 */
    void (*Time)(void* self, double time);                    /* 6: the current time */
    void (*TimeRange)(void* self, uint32_t type);             /* 7 */
} IZtSelectionListenerTable;

ZT_INTERFACE_POINTER(IZtSelectionListener);

ZT_CHECK_COMMON(IZtSelectionListenerTable);
ZT_CHECK_SLOT(IZtSelectionListenerTable, CurrentType, 3);
ZT_CHECK_SLOT(IZtSelectionListenerTable, Added, 4);
ZT_CHECK_SLOT(IZtSelectionListenerTable, Removed, 5);
ZT_CHECK_SLOT(IZtSelectionListenerTable, Time, 6);
ZT_CHECK_SLOT(IZtSelectionListenerTable, TimeRange, 7);
ZT_STATIC_ASSERT(sizeof(IZtSelectionListenerTable) == ZT_SLOT_OFFSET(8), "selection listener has 8 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTSELECT_H */
