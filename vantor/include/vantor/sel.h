// sel.h -- the records of the selection system that the selection packet
// defaults (selpacket.h) read and change: selection type records, the two
// selection stacks with their entries and packet holders, change records,
// clients and scans, and the hooks through which the selection system's own
// operations are reached.
//
// The selection system keeps these records; until it arrives, tests build
// them by hand and set small stand-ins for its operations (SelSetHooks).
// Every change of a stack goes through SelStackTouch, which clears the
// stack's entry-array flag and counts the change, so walks notice it.
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <sollum/btree.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/undo.h>

#include <vantor/export.h>

// A selection type (kept in the list of registered types, SelGlobal()->types).
typedef struct SelTypeRecord
{
    ListNode link;
    uint32_t type;     // four-character code
    void* server;      // its "SelectionType" interface
    char* name;        // owned by the record
    const char* table; // message table, or null
    int32_t count;     // selected elements
    uint32_t packetSize;
    int32_t stack; // 0 not undoable, 1 undoable
    uint32_t flags;
    void* toString;
    void* subtypeDescription;
} SelTypeRecord;

// A selected packet: the packet, a copy of packet-size bytes, or the
// caller's pointer itself when the type's packet size is 0.
typedef struct SelPacketHolder
{
    ListNode link;
    void* packet;
} SelPacketHolder;

// The packets of one type and subtype, in a stack's current or history list.
typedef struct SelEntry
{
    ListNode link;
    SelTypeRecord* type;
    uint32_t subtype;
    int32_t holderCount;
    BTree* tree;        // holder pointers, ordered by SelHolderCompare
    ListHeader holders; // SelPacketHolder, in selection order
} SelEntry;

// One (type, subtype) pair of a stack's subpriority queue.
typedef struct SelSubNode
{
    ListNode link;
    SelTypeRecord* type;
    uint32_t subtype;
} SelSubNode;

typedef struct SelStack
{
    OrdArray priority;              // SelTypeRecord*: the explicit priority list, in order
    OrdArray implicitPriority;      // SelTypeRecord*
    ListHeader subQueue;            // SelSubNode, newest first
    ListHeader current;             // SelEntry
    ListHeader history;             // SelEntry
    struct SelectionChange* change; // the open batch's record, or null
    OrdArray entries;               // SelEntry*: the current entries by type priority
    int32_t valid;                  // `entries` is up to date
    uint32_t changes;               // counted by SelStackTouch
} SelStack;

typedef struct SelectionChange
{
    SelStack* stack;
    UndoVirtual* virtualUndo; // made by a virtual batch, or null
    ListHeader steps;
    ListHeader events;
} SelectionChange;

typedef int (*SelFilterFn)(void* data, int32_t slot, uint32_t subtype);

typedef struct SelClient
{
    void* data;
    int32_t slot; // the slot last stored in it
    SelFilterFn filter;
} SelClient;

typedef int (*SelScanTestFn)(void* data, uint32_t type, uint32_t subtype);

typedef struct SelScan
{
    SelScanTestFn test;
    void* data;
    SelEntry* entry;
    SelPacketHolder* holder;
    SelPacketHolder* next;
    OrdArray* array; // the current entry array, or null when no walk is under way
    int32_t stack;
    int32_t position;
    uint32_t changes[2]; // the stacks' change counts when the walk began
} SelScan;

// The selection system's operations that the service interface forwards
// (slots 10 to 14), and those the undo callbacks call. Null hooks do nothing.
typedef struct SelHooks
{
    void (*select)(uint32_t type, void* packet);
    void (*deselect)(uint32_t type, void* packet);
    void (*remove)(uint32_t type, void* packet);
    void (*toggle)(uint32_t type, void* packet);
    void (*drop)(uint32_t type);
    void (*changeReplay)(SelectionChange* change, int notify);
    void (*changeFree)(SelectionChange* change);
    double (*time)(void);
} SelHooks;

typedef struct SelState
{
    ListHeader types; // SelTypeRecord, registered types
    SelStack stacks[2];
    SelHooks hooks;
    int ownerKey; // the selection system's owner key is its address
} SelState;

VANTOR_EXTERN_C_BEGIN

// The process-wide selection state (lists made on first use).
VANTOR_API SelState* SelGlobal(void);
VANTOR_API void SelSetHooks(const SelHooks* hooks);
// A change of a stack: its entry array is rebuilt before the next read.
VANTOR_API void SelStackTouch(SelStack* stack);
// The registered type of a code, or null.
VANTOR_API SelTypeRecord* SelTypeFind(uint32_t type);
// The owner and kind of the selection system's virtual undos.
VANTOR_API void* SelOwnerKey(void);
#define SEL_VIRTUAL_KIND 0x73656C73u /* 'sels' */

VANTOR_EXTERN_C_END
