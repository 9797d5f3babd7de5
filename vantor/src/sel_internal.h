// sel_internal.h -- the selection system's records, shared by its sources:
// types, priority and subpriority nodes, headers and elements, the two
// stacks, change records with their logs and events, scans, clients and the
// module state.
#pragma once

#include <stdint.h>

#include <vantor/imsg.h>
#include <vantor/sel.h>
#include <vantor/selpacket.h>

#include <sollum/btree.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#define SEL_SOURCE "front/sel"
// The largest packet a type server may answer.
#define SEL_MAX_PACKET 65536u

struct SelPriNode
{
    ListNode link;
    SelectionType* type;
};

struct SelectionType
{
    ListNode link;
    uint32_t code;
    void* server;            // its SelectionType interface; null until instantiated
    void* instance;          // the host's instance behind it
    ServerRecord* builtIn;   // the server SelRegisterType added, or null
    SelTypeDescriptor* desc; // built-in types: the descriptor
    char* name;
    MsgTable* table;
    int32_t count;
    uint32_t packetSize;
    int32_t stack;
    uint32_t flags;
    SelPacketStringFn toString;
    SelSubtypeNameFn subtypeName;
    SelNameToSubtypeFn nameToSubtype;
    SelPriNode* explicitNode;
    SelPriNode* implicitNode;
    int32_t refused; // its server answered a packet size out of range
};

struct SelSubNode
{
    ListNode link;
    SelectionType* type;
    uint32_t subtype;
};

// One packet; a copy of `size` bytes follows the record when size > 0.
struct SelElement
{
    ListNode link;
    void* packet;
    uint32_t size;
};

struct SelHeader
{
    ListNode link;
    SelectionType* type;
    uint32_t subtype;
    int32_t count;
    BTree* tree;         // SelElement*, by the type's compare slot
    ListHeader elements; // in selection order
};

enum { SEL_LOG_MOVE = 0, SEL_LOG_TREEOUT = 1, SEL_LOG_TREEIN = 2, SEL_LOG_COUNT = 3 };

struct SelLogEntry
{
    SelLogEntry* next;
    int32_t kind;
    ListNode* node; // moves: the node and its predecessor before the move
    ListNode* pred;
    SelHeader* header; // tree changes
    SelElement* element;
    SelectionType* type; // count changes
    int32_t amount;      // tree changes: 0 or 1; count changes: what to add
};

struct SelEvent
{
    ListNode link;
    uint32_t type;
    uint32_t key;
    uint32_t code;  // current code
    uint32_t first; // the code when queued
    int32_t sent;
};

struct SelStack;

struct SelectionChange
{
    ListNode link;   // in the list of every record
    SelStack* stack; // null once the module stopped: replays do nothing
    int32_t keep;    // not (yet) in the undo history: keep what it took out
    UndoVirtual* virtualUndo;
    SelLogEntry* log;  // newest first
    ListHeader events; // oldest first
    // Nodes the batch made or took out.
    ListHeader newElements;
    ListHeader removedElements;
    ListHeader newHeaders;
    ListHeader removedHeaders;
    ListHeader newSubs;
    ListHeader removedSubs;
};

struct SelStack
{
    int32_t index;
    ListHeader explicitList; // SelPriNode, the current type first
    ListHeader implicitList; // SelPriNode, the type touched last first
    ListHeader subQueue;     // SelSubNode, newest first
    ListHeader headers;      // SelHeader, the current selection
    ListHeader history;      // SelHeader, newest first
    SelectionChange* change;
    OrdArray cache; // SelHeader*, by explicit priority
    int32_t valid;
    uint32_t changes; // counted by every change, for the walks
};

struct SelScan
{
    ListNode link;
    SelScanTestFn test;
    void* data;
    SelHeader* header;
    SelElement* element;
    int32_t stack; // -1: not started
    int32_t position;
    int32_t reverse;
    uint32_t changes[2];
};

struct SelClient
{
    ListNode link;
    SelectionType** slots;
    int32_t slotCount;
    uint32_t stackMask;
    void* data;
    SelClientEventFn callback;
    SelClientFilterFn filter;
    int32_t dead; // destroyed during a delivery: freed after it
    // Enumeration.
    int32_t enumSlot;
    int32_t sources;
    int32_t source; // -1: none
    int32_t position;
    SelHeader* header;
    SelElement* element;
    uint32_t changes;
    OrdArray historySnapshot;
};

struct SelTimeRangeRecord
{
    ListNode link;
    uint32_t key;
    double start;
    double end;
};

struct SelModule
{
    ListHeader types;
    int32_t typeCount;
    SelStack stacks[2];
    int32_t depth;
    Port* port;
    ListHeader clients;
    int32_t delivering;
    uint32_t cacheBuilds;
    // Nodes that changes outside the undo history took out: older undo
    // steps may still name them, so they live until the module stops.
    ListHeader keptElements;
    ListHeader keptHeaders;
    ListHeader keptSubs;
    SelScan* loopScan;
    SelScan* queuedScan;
    uint32_t loopType;
    uint32_t queuedType;
    uint32_t queuedSubtypes[128];
    int32_t queuedCount;
    double time;
    double keyTime;
    ListHeader ranges;
};

// The module state: null while the module is stopped.
extern SelModule* g_sel;

// --- Helpers shared by the sources ------------------------------------------------------------

void SelFail(int line, const char* text1, const char* text2 = "");
int32_t SelCompare(SelectionType* t, void* a, void* b);
uint32_t SelSubtypeOf(SelectionType* t, void* packet);
SelStack* SelStackOf(SelectionType* t);
// Instantiated type of a code, or null; never raises.
SelectionType* SelFindType(uint32_t code);
// The cache of a stack, rebuilt when invalid.
OrdArray* SelCache(SelStack* s);
void SelTouch(SelStack* s);
void SelFreeHeader(SelHeader* h);
void SelFreeTypes();
// Node walks.
template <class T>
inline T* SelFirst(const ListHeader* list)
{
    return ListFirst<T>(list);
}

// Recording (sel_batch.cpp): every change of a stack goes through these,
// inside a batch.
void SelLogMove(SelStack* s, ListNode* node, ListHeader* list, ListNode* pred);
void SelLogTreeInsert(SelStack* s, SelHeader* h, SelElement* e, int32_t amount);
void SelLogTreeRemove(SelStack* s, SelHeader* h, SelElement* e, int32_t amount);
void SelLogCount(SelStack* s, SelectionType* t, int32_t delta);
void SelQueueEvent(SelStack* s, uint32_t code, uint32_t type, uint32_t key);
// At the module's stop: the records the undo system still holds are cut
// off from the stacks.
void SelOrphanChanges();
void SelDeliverToClients(uint32_t code, uint32_t type, uint32_t key);
void SelFreeDeadClients();
// Runs body inside a batch level (opened, armed for abort, closed).
template <class Body>
void SelInBatch(Body&& body);

// The drop of Part's client variants: drop or clear with a subtype test.
typedef int (*SelSubtypeTest)(void* data, uint32_t subtype);
void SelDropWith(SelectionType* t, int makeCurrent, SelSubtypeTest test, void* data);
// Takes out of the subpriority queue the pairs of the type the test rejects.
void SelPruneSubs(SelectionType* t, SelSubtypeTest test, void* data);
void SelMakeCurrent(SelectionType* t);

// Scan internals for the module (sel_scan.cpp).
void SelScanMakeModuleScans();
void SelScanFreeAll();
// The service's subtype-list loop (slot 9).
void* SelQueuedLoop(void* previous, uint32_t code, void** packet);

#include <sollum/ckpt.h>

template <class Body>
void SelInBatch(Body&& body)
{
    const int ok = CkptInner(0, [&] {
        SelStartBatch();
        CkptArm0(0, SelAbortBatch);
        body();
        return 1;
    });
    if (ok)
        SelEndBatch();
}
