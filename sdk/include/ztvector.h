/*
 * ztvector.h -- the vector interfaces shared by the engine and plug-in
 * modules: the packet service of the "global" object, the packet interface
 * of declared packets, the vector type interface, and the stack and list
 * interfaces of the vectors the engine hands to plug-ins.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * Packets are addressed by their index in a category (packet service slot
 * 4). A vector type marks each of its packets with the flags 1 (set: the
 * user writes it), 2 (get: the user reads it) and 4 (a marked read). The
 * stack and list interfaces borrow the engine's vector: they must not be
 * kept beyond the call that handed them out.
 */
#ifndef ZTVECTOR_H
#define ZTVECTOR_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_PACKETSERVICE "6C814934-901F-5A80-BD69-A2B7E71B78D8" /* on "global" */
#define ZT_GUID_VECTORPACKET "47936962-B531-533E-A912-43A252345950"  /* "vectorPacket" */
#define ZT_GUID_VECTORTYPE "F5DC5726-805E-531F-B220-2A75125EA75F"    /* no name */
#define ZT_GUID_VECTORSTACK "ED619025-B482-5951-86C3-1A387BCA407A"   /* no name */
#define ZT_GUID_VECTORLIST "C547BBFB-B0A4-5A0D-805A-1242D7000C8B"    /* no name */

/* ---- packet service: on the "global" object ----------------------------- */

typedef struct IZtPacketServiceTable
{
    ZT_COMMON_SLOTS;
    /* 3: ZTe_NOTIMPL. */
    ZTresult (*Slot3)(void* self);
    /* 4: the packet's index in the category; ZTe_NOTFOUND when the category
     *    has no such packet. */
    ZTresult (*Lookup)(void* self, const char* category, const char* name, int32_t* index);
    /* 5: the packet name of an index; ZTe_OUTOFBOUNDS outside the category. */
    ZTresult (*Name)(void* self, const char* category, int32_t index, const char** name);
    /* 6: the packet's data at the current level of a typed "vec.stack" or
     *    "vec.list"; null when the vector's type does not hold the index. */
    void* (*FastPacket)(void* self, void* vector, int32_t index);
    /* 7: a new vector type of the category (one reference for the caller). */
    ZTresult (*NewType)(void* self, const char* category, void** type);
    /* 8: adds the packet to the type with the flags (ZTe_OK also when the
     *    category has no such packet). */
    ZTresult (*AddPacket)(void* self, void* type, const char* name, int32_t flags);
} IZtPacketServiceTable;

ZT_INTERFACE_POINTER(IZtPacketService);

ZT_CHECK_COMMON(IZtPacketServiceTable);
ZT_CHECK_SLOT(IZtPacketServiceTable, Slot3, 3);
ZT_CHECK_SLOT(IZtPacketServiceTable, Lookup, 4);
ZT_CHECK_SLOT(IZtPacketServiceTable, Name, 5);
ZT_CHECK_SLOT(IZtPacketServiceTable, FastPacket, 6);
ZT_CHECK_SLOT(IZtPacketServiceTable, NewType, 7);
ZT_CHECK_SLOT(IZtPacketServiceTable, AddPacket, 8);
ZT_STATIC_ASSERT(sizeof(IZtPacketServiceTable) == ZT_SLOT_OFFSET(9), "packet service has 9 slots");

/* ---- vectorPacket: the packet interface of a declared packet ------------ */

typedef struct IZtVectorPacketTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Size)(void* self);                                /* 3: bytes of the data */
    const ZtGUID* (*Interface)(void* self);                     /* 4: null for data packets */
    ZTresult (*Initialize)(void* self, void* packet);           /* 5 */
    void (*Reset)(void* self, void* packet);                    /* 6 */
    ZTresult (*Copy)(void* self, void* dest, const void* source); /* 7 */
    void (*Cleanup)(void* self, void* packet);                  /* 8 */
    ZTresult (*Slot9)(void* self);                              /* 9: ZTe_NOTIMPL */
    ZTresult (*Slot10)(void* self);                             /* 10: ZTe_NOTIMPL */
    ZTresult (*Slot11)(void* self);                             /* 11: ZTe_NOTIMPL */
    /* 12: mixes a (bottom) and b (top) into out at opacity t by blend mode. */
    ZTresult (*Blend)(void* self, void* out, const void* a, const void* b, float t, int32_t mode);
    ZTresult (*Invert)(void* self, void* packet); /* 13 */
} IZtVectorPacketTable;

ZT_INTERFACE_POINTER(IZtVectorPacket);

ZT_CHECK_COMMON(IZtVectorPacketTable);
ZT_CHECK_SLOT(IZtVectorPacketTable, Size, 3);
ZT_CHECK_SLOT(IZtVectorPacketTable, Interface, 4);
ZT_CHECK_SLOT(IZtVectorPacketTable, Initialize, 5);
ZT_CHECK_SLOT(IZtVectorPacketTable, Reset, 6);
ZT_CHECK_SLOT(IZtVectorPacketTable, Copy, 7);
ZT_CHECK_SLOT(IZtVectorPacketTable, Cleanup, 8);
ZT_CHECK_SLOT(IZtVectorPacketTable, Slot9, 9);
ZT_CHECK_SLOT(IZtVectorPacketTable, Slot10, 10);
ZT_CHECK_SLOT(IZtVectorPacketTable, Slot11, 11);
ZT_CHECK_SLOT(IZtVectorPacketTable, Blend, 12);
ZT_CHECK_SLOT(IZtVectorPacketTable, Invert, 13);
ZT_STATIC_ASSERT(sizeof(IZtVectorPacketTable) == ZT_SLOT_OFFSET(14), "packet interface has 14 slots");

/* ---- vector type: "vectorType" objects (and texture effects) ------------ */

typedef struct IZtVectorTypeTable
{
    ZT_COMMON_SLOTS;
    const char* (*Category)(void* self);      /* 3 */
    int32_t (*Test)(void* self, int32_t index); /* 4: the index's flags, 0 when absent */
    /* 5: the number of entries select chooses: 2 without 1 the gets, 1
     *    without 2 the sets, anything else all of them. */
    int32_t (*Count)(void* self, int32_t select);
    /* 6: the packet index (and flags, when flags is not null) of the chosen
     *    entry at position; 0 for a position not below the count. */
    int32_t (*ByIndex)(void* self, int32_t select, int32_t position, int32_t* flags);
} IZtVectorTypeTable;

ZT_INTERFACE_POINTER(IZtVectorType);

ZT_CHECK_COMMON(IZtVectorTypeTable);
ZT_CHECK_SLOT(IZtVectorTypeTable, Category, 3);
ZT_CHECK_SLOT(IZtVectorTypeTable, Test, 4);
ZT_CHECK_SLOT(IZtVectorTypeTable, Count, 5);
ZT_CHECK_SLOT(IZtVectorTypeTable, ByIndex, 6);
ZT_STATIC_ASSERT(sizeof(IZtVectorTypeTable) == ZT_SLOT_OFFSET(7), "vector type has 7 slots");

/* ---- vec.stack: a stack of levels --------------------------------------- */

/* Slots 3 to 6 are shared with vec.list. Packet indexes outside the vector
 * answer null (3), ZTe_NOTFOUND (4, 5) or ZTe_FAILED (6). The pointers that 3
 * to 5 answer stay valid until the next call that may add levels; for an
 * object packet they are the object itself. */
typedef struct IZtVectorStackTable
{
    ZT_COMMON_SLOTS;
    void* (*Optional)(void* self, int32_t index);                   /* 3: only a packet with data */
    ZTresult (*Readable)(void* self, int32_t index, void** packet); /* 4 */
    ZTresult (*Writable)(void* self, int32_t index, void** packet); /* 5 */
    /* 6: copies a data packet from source, or stores a reference to the
     *    object source in an object packet. */
    ZTresult (*SetPacket)(void* self, int32_t index, void* source);
    ZTresult (*Push)(void* self); /* 7 */
    ZTresult (*Pop)(void* self);  /* 8: ZTe_OUTOFBOUNDS at level 0 */
} IZtVectorStackTable;

ZT_INTERFACE_POINTER(IZtVectorStack);

ZT_CHECK_COMMON(IZtVectorStackTable);
ZT_CHECK_SLOT(IZtVectorStackTable, Optional, 3);
ZT_CHECK_SLOT(IZtVectorStackTable, Readable, 4);
ZT_CHECK_SLOT(IZtVectorStackTable, Writable, 5);
ZT_CHECK_SLOT(IZtVectorStackTable, SetPacket, 6);
ZT_CHECK_SLOT(IZtVectorStackTable, Push, 7);
ZT_CHECK_SLOT(IZtVectorStackTable, Pop, 8);
ZT_STATIC_ASSERT(sizeof(IZtVectorStackTable) == ZT_SLOT_OFFSET(9), "vector stack has 9 slots");

/* ---- vec.list: a list of elements --------------------------------------- */

typedef struct IZtVectorListTable
{
    ZT_COMMON_SLOTS;
    void* (*Optional)(void* self, int32_t index);                   /* 3 */
    ZTresult (*Readable)(void* self, int32_t index, void** packet); /* 4 */
    ZTresult (*Writable)(void* self, int32_t index, void** packet); /* 5 */
    ZTresult (*SetPacket)(void* self, int32_t index, void* source); /* 6 */
    ZTresult (*Append)(void* self, int32_t* index);                 /* 7: selects the new element */
    int32_t (*Current)(void* self);                                 /* 8 */
    ZTresult (*Select)(void* self, int32_t n);                      /* 9: ZTe_OUTOFBOUNDS past the end */
    int32_t (*Count)(void* self);                                   /* 10 */
    ZTresult (*Clear)(void* self);                                  /* 11 */
} IZtVectorListTable;

ZT_INTERFACE_POINTER(IZtVectorList);

ZT_CHECK_COMMON(IZtVectorListTable);
ZT_CHECK_SLOT(IZtVectorListTable, Optional, 3);
ZT_CHECK_SLOT(IZtVectorListTable, Readable, 4);
ZT_CHECK_SLOT(IZtVectorListTable, Writable, 5);
ZT_CHECK_SLOT(IZtVectorListTable, SetPacket, 6);
ZT_CHECK_SLOT(IZtVectorListTable, Append, 7);
ZT_CHECK_SLOT(IZtVectorListTable, Current, 8);
ZT_CHECK_SLOT(IZtVectorListTable, Select, 9);
ZT_CHECK_SLOT(IZtVectorListTable, Count, 10);
ZT_CHECK_SLOT(IZtVectorListTable, Clear, 11);
ZT_STATIC_ASSERT(sizeof(IZtVectorListTable) == ZT_SLOT_OFFSET(12), "vector list has 12 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTVECTOR_H */
