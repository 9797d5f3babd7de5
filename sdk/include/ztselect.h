/*
 * ztselect.h -- the selection interfaces shared by the engine and plug-in
 * modules: the selection service of the "global" object and the
 * packet-translation interfaces of the built-in selection types'
 * object ("selPacket").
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

/* ---- Packet translations of the engine's element types --------------------
 * Added to "selPacket" by the selection tools module. Each translates the
 * raw packets of one layout to SDK objects and back. Operations that build a
 * packet fill one buffer of the interface and answer its address: the next
 * call overwrites it, so copy or select it at once. Out-argument operations
 * answer ZTe_OK; objects handed out carry a new reference. Polygon-tag
 * packets {text, type} use IZtVMapPacketTranslation, whose layout they share. */

#define ZT_GUID_SCENEPACKETTRANSLATION "D2747B39-48FE-5AB6-8B1E-9AD187AE64A9"
#define ZT_GUID_CHANNELPACKETTRANSLATION "5BD847E3-6DDC-5B32-B81C-DD7672D7049F"
#define ZT_GUID_CENTERPACKETTRANSLATION "31194C1A-F3A5-51F3-BFF2-2F07BC41E30B"
#define ZT_GUID_LINKPACKETTRANSLATION "9084BBB1-16A3-576E-AAB2-ACAEAB62C586"
#define ZT_GUID_VERTEXPACKETTRANSLATION "36F0ADE8-3E92-55FC-881C-88C88DDDE66E"
#define ZT_GUID_EDGEPACKETTRANSLATION "636DBA84-BC54-581F-B3D2-33D3C9CB14B6"
#define ZT_GUID_POLYGONPACKETTRANSLATION "07BAD183-B99C-5804-A367-D700CE709C69"

typedef struct IZtScenePacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Scene)(void* self, void* packet, void** scene); /* 3 */
    void* (*Packet)(void* self, void* scene);                  /* 4 */
} IZtScenePacketTranslationTable;

typedef struct IZtChannelPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Item)(void* self, void* packet, void** item); /* 3 */
    int32_t (*Index)(void* self, void* packet);              /* 4 */
    void* (*Packet)(void* self, void* item, int32_t index);  /* 5 */
} IZtChannelPacketTranslationTable;

typedef struct IZtCenterPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Item)(void* self, void* packet, void** item); /* 3 */
    void* (*Packet)(void* self, void* item);                 /* 4 */
} IZtCenterPacketTranslationTable;

typedef struct IZtLinkPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*From)(void* self, void* packet, int32_t* index, void** item);                       /* 3 */
    ZTresult (*To)(void* self, void* packet, int32_t* index, void** item);                         /* 4 */
    void* (*Packet)(void* self, void* fromItem, int32_t fromIndex, void* toItem, int32_t toIndex); /* 5 */
} IZtLinkPacketTranslationTable;

/* Vertices and polygons are the engine's element identifiers. */
typedef struct IZtVertexPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Vertex)(void* self, void* packet, void** vertex);          /* 3 */
    ZTresult (*Polygon)(void* self, void* packet, void** polygon);        /* 4 */
    ZTresult (*Mesh)(void* self, void* packet, void** mesh);              /* 5 */
    void* (*Packet)(void* self, void* vertex, void* polygon, void* mesh); /* 6 */
} IZtVertexPacketTranslationTable;

typedef struct IZtEdgePacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Vertices)(void* self, void* packet, void** vertexA, void** vertexB);       /* 3 */
    ZTresult (*Polygon)(void* self, void* packet, void** polygon);                        /* 4 */
    ZTresult (*Mesh)(void* self, void* packet, void** mesh);                              /* 5 */
    void* (*Packet)(void* self, void* vertexA, void* vertexB, void* polygon, void* mesh); /* 6 */
} IZtEdgePacketTranslationTable;

typedef struct IZtPolygonPacketTranslationTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Polygon)(void* self, void* packet, void** polygon); /* 3 */
    ZTresult (*Mesh)(void* self, void* packet, void** mesh);       /* 4 */
    void* (*Packet)(void* self, void* polygon, void* mesh);        /* 5 */
} IZtPolygonPacketTranslationTable;

ZT_INTERFACE_POINTER(IZtScenePacketTranslation);
ZT_INTERFACE_POINTER(IZtChannelPacketTranslation);
ZT_INTERFACE_POINTER(IZtCenterPacketTranslation);
ZT_INTERFACE_POINTER(IZtLinkPacketTranslation);
ZT_INTERFACE_POINTER(IZtVertexPacketTranslation);
ZT_INTERFACE_POINTER(IZtEdgePacketTranslation);
ZT_INTERFACE_POINTER(IZtPolygonPacketTranslation);

ZT_CHECK_COMMON(IZtScenePacketTranslationTable);
ZT_CHECK_SLOT(IZtScenePacketTranslationTable, Packet, 4);
ZT_STATIC_ASSERT(sizeof(IZtScenePacketTranslationTable) == ZT_SLOT_OFFSET(5), "scene packets have 5 slots");
ZT_CHECK_COMMON(IZtChannelPacketTranslationTable);
ZT_CHECK_SLOT(IZtChannelPacketTranslationTable, Index, 4);
ZT_CHECK_SLOT(IZtChannelPacketTranslationTable, Packet, 5);
ZT_STATIC_ASSERT(sizeof(IZtChannelPacketTranslationTable) == ZT_SLOT_OFFSET(6),
                 "channel packets have 6 slots");
ZT_CHECK_COMMON(IZtCenterPacketTranslationTable);
ZT_CHECK_SLOT(IZtCenterPacketTranslationTable, Packet, 4);
ZT_STATIC_ASSERT(sizeof(IZtCenterPacketTranslationTable) == ZT_SLOT_OFFSET(5), "center packets have 5 slots");
ZT_CHECK_COMMON(IZtLinkPacketTranslationTable);
ZT_CHECK_SLOT(IZtLinkPacketTranslationTable, To, 4);
ZT_CHECK_SLOT(IZtLinkPacketTranslationTable, Packet, 5);
ZT_STATIC_ASSERT(sizeof(IZtLinkPacketTranslationTable) == ZT_SLOT_OFFSET(6), "link packets have 6 slots");
ZT_CHECK_COMMON(IZtVertexPacketTranslationTable);
ZT_CHECK_SLOT(IZtVertexPacketTranslationTable, Mesh, 5);
ZT_CHECK_SLOT(IZtVertexPacketTranslationTable, Packet, 6);
ZT_STATIC_ASSERT(sizeof(IZtVertexPacketTranslationTable) == ZT_SLOT_OFFSET(7), "vertex packets have 7 slots");
ZT_CHECK_COMMON(IZtEdgePacketTranslationTable);
ZT_CHECK_SLOT(IZtEdgePacketTranslationTable, Mesh, 5);
ZT_CHECK_SLOT(IZtEdgePacketTranslationTable, Packet, 6);
ZT_STATIC_ASSERT(sizeof(IZtEdgePacketTranslationTable) == ZT_SLOT_OFFSET(7), "edge packets have 7 slots");
ZT_CHECK_COMMON(IZtPolygonPacketTranslationTable);
ZT_CHECK_SLOT(IZtPolygonPacketTranslationTable, Mesh, 4);
ZT_CHECK_SLOT(IZtPolygonPacketTranslationTable, Packet, 5);
ZT_STATIC_ASSERT(sizeof(IZtPolygonPacketTranslationTable) == ZT_SLOT_OFFSET(6),
                 "polygon packets have 6 slots");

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
