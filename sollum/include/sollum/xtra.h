// xtra.h -- extra-data slots: one word of extra data on every item of a
// container kind (xcon.h), or on every item of one of its groups.
//
// Modules allocate slots at start-up and then read and write them per item in
// constant time. A plain slot (size 0) holds values the user manages; a block
// slot owns fixed-size zero-filled blocks that it makes on first access
// (XtraGet) and frees itself.
//
// The per-item accessors take no lock: allocate slots before items are read
// from several threads, and give a block slot that several threads may touch
// first on the same item a semaphore with XtraThreadSafety.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>
#include <sollum/xcon.h>

// Called as fn(value, user) when a nonzero value of a slot is freed.
typedef void (*XtraFreeFn)(void* value, void* user);

struct XtraSlot
{
    XConKind* kind;
    XConGroup* group; // null for a root slot (present on every group)
    int32_t index;    // position in the items' value arrays
    int32_t inUse;
    BZZone* zone;    // blocks of the slot's value size; null for a plain slot
    void* semaphore; // set by XtraThreadSafety
    XtraFreeFn free;
    void* user;
};

SOLLUM_EXTERN_C_BEGIN

// A slot on the kind with the given code: on every group when groupKey is
// null, else on the group registered under it. size 0 makes a plain slot.
// An unknown code or group key raises ZTe_NOTFOUND.
SOLLUM_API XtraSlot* XtraAlloc(uint32_t code, void* groupKey, uint32_t size, XtraFreeFn freeFn, void* user);
SOLLUM_API void XtraFree(XtraSlot* slot);
SOLLUM_API void XtraThreadSafety(XtraSlot* slot);

SOLLUM_API void* XtraGet(XtraSlot* slot, void* item);
SOLLUM_API void* XtraFastGet(XtraSlot* slot, void* item);
SOLLUM_API void* XtraOptGet(XtraSlot* slot, void* item);
SOLLUM_API int XtraTest(XtraSlot* slot, void* item);
SOLLUM_API void XtraSet(XtraSlot* slot, void* item, void* value);
SOLLUM_API void XtraUnget(XtraSlot* slot, void* item);
SOLLUM_API void XtraClear(XtraSlot* slot);

SOLLUM_EXTERN_C_END
