// sel.h -- the selection system: which elements of every registered
// selection type are selected, in which order, and which were last.
//
// A selection type is named by a four-character code and a name. A packet
// names one selected thing: a copy of the type's packet size in bytes, or
// the caller's pointer itself when that size is 0. Types whose changes are
// undoable live on stack 1, the others (viewports) on stack 0.
//
// Every change runs inside a batch (SelStartBatch / SelEndBatch); the
// outermost batch's end announces each change once on the global port
// "selglobal" (events below, data: two 32-bit words {type code, subtype or
// key}) and to the clients, and records stack 1's changes as one undo step.
// Codes that no module registered are answered as "nothing": queries give
// 0, none or 'NULL', changes do nothing.
//
// Everything runs on the main thread. Assertion lines carry the source
// name "front/sel".
#pragma once

#include <stdint.h>

#include <vantor/export.h>

typedef struct SelectionType SelectionType;
typedef struct SelectionChange SelectionChange;
typedef struct SelScan SelScan;
typedef struct SelClient SelClient;

// Events of "selglobal".
enum {
    SELEV_SELECT = 0x100,     // {type, subtype}: packets were selected
    SELEV_DESELECT = 0x101,   // {type, subtype}: packets were deselected or removed
    SELEV_CURRENT = 0x102,    // {type, 0}: the explicit priority changed
    SELEV_IMPLICIT = 0x104,   // {type, 0}: the implicit priority changed
    SELEV_TIMESET = 0x1000,   // the time or key time is being set
    SELEV_TIME = 0x1001,      // the time changed
    SELEV_KEYTIME = 0x1002,   // the key time changed
    SELEV_TIMERANGE = 0x1004, // {key, 0}: a time range was set
};

// SelTestElement flags
enum {
    SELTEST_PRIMARY = 0x1,
    SELTEST_NOTPRIMARY = 0x2,
    SELTEST_RECENT = 0x4,
    SELTEST_SELECTED = 0x8,
    SELTEST_HISTORY = 0x10,
};

#define SEL_TYPE_NULL 0x4E554C4Cu    /* 'NULL' */
#define SEL_VIRTUAL_KIND 0x73656C73u /* 'sels' */

typedef int32_t (*SelCompareFn)(void* a, void* b);
typedef uint32_t (*SelSubtypeFn)(void* packet);
typedef const char* (*SelSubtypeNameFn)(uint32_t subtype);
typedef uint32_t (*SelNameToSubtypeFn)(const char* name);
// (code, packet, buffer, size 512) -> text
typedef const char* (*SelPacketStringFn)(uint32_t code, void* packet, char* buffer, int size);
// test (data, packet) -> non-zero to purge
typedef int (*SelPurgeFn)(void* data, void* packet);
// Scan tests: non-zero to visit a header of (type, subtype).
typedef int (*SelScanTestFn)(void* data, uint32_t type, uint32_t subtype);
// Per-type walks: the first non-zero answer stops the walk.
typedef int (*SelElementFn)(void* data, void* packet, uint32_t code);
// Client callbacks: the filter accepts a header of a subtype for a slot;
// the change callback hears the events of the slots' types.
typedef int (*SelClientFilterFn)(void* data, int32_t slot, uint32_t subtype);
typedef void (*SelClientEventFn)(void* data, int32_t slot, uint32_t code);

VANTOR_EXTERN_C_BEGIN

// --- Types --------------------------------------------------------------------------------

// 1, or 0 when a type of that name is registered already (the first stays).
// Registers the built-in "SelectionType" server of the name and
// instantiates it at once.
VANTOR_API int SelRegisterType(uint32_t code, const char* name, uint32_t packetSize, SelCompareFn compare,
                               int undoable);
VANTOR_API void SelRegisterMessages(uint32_t code, const char* tableName);
VANTOR_API void SelRegisterPacketToString(uint32_t code, SelPacketStringFn fn);
// The name-to-subtype function is kept for the types' owners.
VANTOR_API void SelRegisterSubtypes(uint32_t code, SelSubtypeFn subtype, SelSubtypeNameFn subtypeName,
                                    SelNameToSubtypeFn nameToSubtype);
VANTOR_API const char* SelTypeLookupName(uint32_t code);
VANTOR_API uint32_t SelTypeLookupTypeByName(const char* name);
VANTOR_API const char* SelTypeUserName(uint32_t code);
// Phrases and packet texts are rolling buffers: do not keep them.
VANTOR_API const char* SelTypeEncodeCount(uint32_t code, int32_t count);
VANTOR_API const char* SelTypeEncodePacket(uint32_t code, void* packet);
VANTOR_API uint32_t SelTypePacketSize(uint32_t code);
VANTOR_API int SelTypeIsUndoable(uint32_t code);
VANTOR_API int32_t SelTypeCount(void);
VANTOR_API uint32_t SelTypeByIndex(int32_t index);
// The instantiated type of a code (made from its server on first use), or null.
VANTOR_API SelectionType* SelTypeFind(uint32_t code);

// --- Changes --------------------------------------------------------------------------------

VANTOR_API void SelSelectElement(uint32_t code, void* packet);
VANTOR_API void SelDeselectElement(uint32_t code, void* packet);
VANTOR_API void SelRemoveElement(uint32_t code, void* packet);
VANTOR_API void SelToggleElement(uint32_t code, void* packet);
VANTOR_API void SelSetCurrentType(uint32_t code);
VANTOR_API void SelDrop(uint32_t code);
VANTOR_API void SelClear(uint32_t code);
VANTOR_API void SelPurge(uint32_t code, SelPurgeFn test, void* data);

// --- Queries --------------------------------------------------------------------------------

VANTOR_API int32_t SelNumElements(uint32_t code);
VANTOR_API void* SelGetPrimary(uint32_t code);
VANTOR_API void* SelGetMostRecent(uint32_t code);
VANTOR_API void* SelGetRetained(uint32_t code);
VANTOR_API int SelCheckElement(uint32_t code, void* packet);
VANTOR_API int32_t SelTestElement(uint32_t code, void* packet);
VANTOR_API uint32_t SelElementSubtype(uint32_t code, void* packet);
VANTOR_API int32_t SelGetSubtypeList(uint32_t code, uint32_t* subtypes, int32_t max);
// codes: ended by 0 or 'NULL'.
VANTOR_API uint32_t SelTopmostType(const uint32_t* codes);
VANTOR_API uint32_t SelTopmostImplicit(const uint32_t* codes);
VANTOR_API uint32_t SelGetPriorType(int32_t index);

// --- Batches ---------------------------------------------------------------------------------

VANTOR_API void SelStartBatch(void);
VANTOR_API void SelEndBatch(void);
VANTOR_API void SelAbortBatch(void);
VANTOR_API int32_t SelTestBatch(void);
VANTOR_API void SelVirtualBatch(void);
VANTOR_API void SelReapplyVirtual(void);
// A change record run backwards (the next run goes forwards again), with
// or without its events; and its release with every node it holds.
VANTOR_API void SelChangeReplay(SelectionChange* change, int events);
VANTOR_API void SelChangeFree(SelectionChange* change);

// --- Scans and walks -------------------------------------------------------------------------

VANTOR_API SelScan* SelScanCreate(SelScanTestFn test, void* data);
VANTOR_API SelScan* SelScanCreateForType(uint32_t code);
VANTOR_API void SelScanDestroy(SelScan* scan);
VANTOR_API void SelScanSetData(SelScan* scan, void* data);
VANTOR_API void SelScanReset(SelScan* scan);
// 0 at the end (the next call starts over); type and subtype may be null.
VANTOR_API void* SelScanNextPacket(SelScan* scan, uint32_t* type, uint32_t* subtype);
VANTOR_API void* SelScanPrevPacket(SelScan* scan, uint32_t* type, uint32_t* subtype);
VANTOR_API int SelScanElements(uint32_t code, SelElementFn fn, void* data, int reverse);
// previous: 0 to start, then the last answer; 0 and *packet 0 at the end.
VANTOR_API void* SelScanElementsLoop(void* previous, uint32_t code, void** packet);
VANTOR_API void* SelScanElementsLoopR(void* previous, uint32_t code, void** packet);

// --- Clients ---------------------------------------------------------------------------------

VANTOR_API SelClient* SelClientCreate(void* data);
VANTOR_API void SelClientDestroy(SelClient* client);
VANTOR_API void* SelClientData(SelClient* client);
// The stack bit of the type (1 stack 0, 2 stack 1), 0 when refused.
VANTOR_API int SelClientSetType(SelClient* client, int32_t slot, uint32_t code);
VANTOR_API void SelClientSetFilter(SelClient* client, SelClientFilterFn filter);
VANTOR_API void SelClientSetEvent(SelClient* client, SelClientEventFn callback);
VANTOR_API int32_t SelClientTestType(SelClient* client, uint32_t code);
VANTOR_API int32_t SelClientTopmostIndex(SelClient* client);
VANTOR_API int32_t SelClientRecentIndex(SelClient* client);
VANTOR_API void* SelClientPrimary(SelClient* client, int32_t slot);
VANTOR_API void* SelClientMostRecent(SelClient* client, int32_t slot);
VANTOR_API void* SelClientRetained(SelClient* client, int32_t slot);
VANTOR_API int SelClientEnumCurrent(SelClient* client, int32_t slot);
VANTOR_API int SelClientEnumHistory(SelClient* client, int32_t slot);
VANTOR_API void* SelClientNextPacket(SelClient* client);
VANTOR_API int32_t SelClientNumElements(SelClient* client, int32_t slot);
VANTOR_API int SelClientCheckElement(SelClient* client, int32_t slot, void* packet);
VANTOR_API void SelClientDrop(SelClient* client, int32_t slot);
VANTOR_API void SelClientClear(SelClient* client, int32_t slot);
VANTOR_API void SelClientSetTopmost(SelClient* client, int32_t slot);

// --- The module, time and dump -----------------------------------------------------------------

// Counted start and stop (bootstrap entry 9, every mode); 1, or 0 with the
// code latched.
VANTOR_API int SelectionStartup(void);
VANTOR_API void SelectionShutdown(void);
// Frees every header of both stacks without events.
VANTOR_API void SelectionCleanup(void);
VANTOR_API void SelSetTime(double time);
VANTOR_API double SelTime(void);
VANTOR_API void SelSetKeyTime(double time);
VANTOR_API double SelKeyTime(void);
VANTOR_API int SelSetTimeRange(uint32_t key, double start, double end);
VANTOR_API int SelTimeRange(uint32_t key, double* start, double* end);
VANTOR_API int32_t SelNumTimeRanges(void);
// flags: 1 types; 2 headers, 4 priorities, 8 history; 0x10 / 0x20 leave
// out stack 0 / stack 1.
VANTOR_API void SelectDump(uint32_t flags);
// The owner of the module's port and of its virtual undo entries.
VANTOR_API void* SelOwnerKey(void);
// How often a stack's header cache was rebuilt since the start (a
// statistic: between two changes a walk rebuilds it at most once).
VANTOR_API uint32_t SelCacheBuilds(void);

VANTOR_EXTERN_C_END
