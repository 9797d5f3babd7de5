// xcon.h -- item containers and dockets.
//
// A container kind, named by a four-character code ('ITEM', 'CINE', 'VIEW'),
// lets any module hang extra data on records that belong to another module.
// The owning module registers the kind with a function that enumerates the
// items of a group; every owner object (a scene, a view frame) becomes a group
// of the kind, and every record registered with a group carries a value array:
// one pointer-sized word per extra-data slot (xtra.h), first the kind's root
// slots, then the group's own slots.
//
// An item is any record whose third pointer-sized word is reserved for the
// container (see XConItemWord); the container never touches the rest of it.
//
// A docket batches item additions and removals of one group. Applying it
// carries them out and turns it around, so that applying it again takes them
// back: that is how an undoable creation or deletion of items is made.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/btree.h>
#include <sollum/export.h>
#include <sollum/list.h>
#include <sollum/zone.h>

typedef struct XConKind XConKind;
typedef struct XConGroup XConGroup;
typedef struct XConDocket XConDocket;
typedef struct XtraSlot XtraSlot;

// Called by a kind's enumerate function once per item of a group.
typedef void (*XConVisitFn)(XConGroup* group, void* item);
// Supplied by the owning module: calls visit(group, item) for every item of
// the group registered under groupKey, where group is what XConAddGroup
// returned for that key.
typedef void (*XConEnumerateFn)(void* groupKey, XConVisitFn visit);
// Called as fn(user, item) by XConDocketEnumAdd.
typedef void (*XConItemFn)(void* user, void* item);

// Where an item keeps its value array: its third pointer-sized word.
#define XCON_ITEM_WORD_INDEX 2

struct XConKind
{
    ListNode node; // the global list of kinds
    uint32_t code; // four-character code
    XConEnumerateFn enumerate;
    void* third; // third creation argument, kept for the owner
    ListHeader groups;
    LMap* groupMap;       // group key -> XConGroup
    void* lock;           // critical section: groups, slots, value arrays
    XtraSlot** rootSlots; // slots present on every group, in index order
    int32_t rootCount;
    int32_t rootInUse;
    int32_t maxGroupSlots; // largest group-slot count any group has had
    XtraSlot* current;     // the slot being allocated or cleared
};

struct XConGroup
{
    ListNode node; // the kind's list of groups
    XConKind* kind;
    void* key;
    XtraSlot** slots; // the group's own slots, in index order
    int32_t slotCount;
    int32_t slotsInUse;
    BZZone* zone;          // one value array per block; null while the kind has no slots
    BZZone* newZone;       // used while the layout changes
    int32_t preallocCount; // used while the layout changes
};

#define XCON_DOCKET_PAGE 64

typedef struct XConDocketPage
{
    ListNode node;
    int32_t count;
    void* items[XCON_DOCKET_PAGE];
    uintptr_t* arrays[XCON_DOCKET_PAGE];
} XConDocketPage;

struct XConDocket
{
    ListNode node; // the global list of dockets
    XConGroup* group;
    ListHeader add;    // pending additions: {item, value array}
    ListHeader remove; // pending removals: {item, null}
};

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int XConStartup(void);
SOLLUM_API void XConShutdown(void);

SOLLUM_API XConKind* XConCreateR(uint32_t code, XConEnumerateFn enumerate, void* third);
// The first kind created with the code (kinds live until the container
// service stops), or null. A module that can stop and start again while the
// service stays up creates its kinds once and finds them here afterwards.
SOLLUM_API XConKind* XConLookup(uint32_t code);
SOLLUM_API XConGroup* XConAddGroup(XConKind* kind, void* key);
// Removes the group; with freeItems set, every item's slot values are freed
// first and its array word cleared. Owners remove their items (or pass
// freeItems) before removing a group: the group's arrays go with it.
SOLLUM_API void XConRemoveGroup(XConGroup* group, int freeItems);
SOLLUM_API void XConAddItem(XConGroup* group, void* item);
SOLLUM_API void XConPrepareAddItems(XConGroup* group, int n);
SOLLUM_API void XConRemoveItem(XConGroup* group, void* item);

SOLLUM_API XConDocket* XConDocketCreate(XConGroup* group);
SOLLUM_API void XConDocketDestroy(XConDocket* docket);
SOLLUM_API void XConDocketAddItem(XConDocket* docket, void* item);
SOLLUM_API void XConDocketRemoveItem(XConDocket* docket, void* item);
SOLLUM_API void XConDocketApply(XConDocket* docket);
SOLLUM_API void XConDocketEnumAdd(XConDocket* docket, XConItemFn fn, void* user);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
// The item's value-array word.
inline uintptr_t*& XConItemWord(void* item)
{
    return reinterpret_cast<uintptr_t**>(item)[XCON_ITEM_WORD_INDEX];
}
#endif
