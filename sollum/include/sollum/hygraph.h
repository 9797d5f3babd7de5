// hygraph.h -- hyper graphs: directed, ordered links between an owner's
// nodes, with each node's forward and reverse lists kept in step.
//
// Graphs nest: a graph sees the nodes and links of its subgraphs as its own
// until it changes them, and then takes a local copy of the lists it changes.
// Every change is undoable and announced on the graph's port with a
// HyGraphEvent as datum; undo and redo send the mirrored events. The graph
// knows nothing of nodes: the owner's class hashes, compares, permits and
// maps them. Graphs are changed on the main thread.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>
#include <sollum/ord.h>
#include <sollum/port.h>

#define HYGRAPH_GUID "D9373283-8847-5D76-B4CC-9B9D8297388B"

// Events on a graph's port (low byte: 1 add, 2 remove, 4 move; high byte:
// 1 before, 2 after).
enum {
    HYGRAPH_BEFORE_ADD = 0x101,
    HYGRAPH_AFTER_ADD = 0x201,
    HYGRAPH_BEFORE_REMOVE = 0x102,
    HYGRAPH_AFTER_REMOVE = 0x202,
    HYGRAPH_BEFORE_MOVE = 0x104,
    HYGRAPH_AFTER_MOVE = 0x204,
};

typedef struct HyGraph HyGraph;

typedef uint32_t (*HyGraphHashFn)(void* owner, const void* node);
// 0 when a and b are the same node.
typedef int (*HyGraphCompareFn)(void* owner, const void* a, const void* b);
// A failure code refuses the new link.
typedef ZTresult (*HyGraphAllowLinkFn)(void* owner, const void* from, const void* to);
// 1 refuses removing the link.
typedef int (*HyGraphAllowUnlinkFn)(void* owner, const void* from, const void* to);
// A subgraph's node as this graph sees it (may be written into scratch), or
// null when it has no counterpart here.
typedef void* (*HyGraphMapFn)(void* owner, const void* node, void* scratch);

typedef struct HyGraphClass
{
    int32_t packetSize; // 0: nodes are pointers kept as they are; >0: packets copied in
    HyGraphHashFn hash;
    HyGraphCompareFn compare;
    HyGraphAllowLinkFn allowLink;     // may be null
    HyGraphAllowUnlinkFn allowUnlink; // may be null
    HyGraphMapFn map;                 // may be null
} HyGraphClass;

// The datum of every port event.
typedef struct HyGraphEvent
{
    HyGraph* graph;
    void* from;
    void* to;
    uint32_t undoCode; // what undoing or redoing the change sends
} HyGraphEvent;

// The interface of "hyper.graph" objects.
typedef struct IZtHyGraphTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*AddLink)(void* self, void* from, void* to);                                   // 3
    ZTresult (*SetLink)(void* self, void* from, int32_t forward, void* to, int32_t reverse); // 4
    ZTresult (*DeleteLink)(void* self, void* from, void* to);                                // 5
    ZTresult (*DeleteNode)(void* self, void* node);                                          // 6
    int32_t (*FwdCount)(void* self, void* node);                                             // 7
    void* (*FwdByIndex)(void* self, void* node, int32_t index);                              // 8
    int32_t (*RevCount)(void* self, void* node);                                             // 9
    void* (*RevByIndex)(void* self, void* node, int32_t index);                              // 10
} IZtHyGraphTable;

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int HyGraphStartup(void);
SOLLUM_API void HyGraphShutdown(void);

SOLLUM_API HyGraph* HyGraphCreate(const HyGraphClass* graphClass, void* owner);
SOLLUM_API void HyGraphDestroy(HyGraph* graph);

SOLLUM_API ZTresult HyGraphAddLink(HyGraph* graph, const void* from, const void* to);
// -1 keeps an existing link's position, and puts a new one at the end.
SOLLUM_API ZTresult HyGraphSetLink(HyGraph* graph, const void* from, int32_t forward, const void* to,
                                   int32_t reverse);
// 0 removed; 1 refused or no such link.
SOLLUM_API int HyGraphDeleteLink(HyGraph* graph, const void* from, const void* to);
SOLLUM_API void HyGraphClearNode(HyGraph* graph, const void* node);
SOLLUM_API void HyGraphDeleteNode(HyGraph* graph, const void* node);

SOLLUM_API int32_t HyGraphFwdCount(HyGraph* graph, const void* node);
SOLLUM_API int32_t HyGraphRevCount(HyGraph* graph, const void* node);
SOLLUM_API void* HyGraphFwdByIndex(HyGraph* graph, const void* node, int32_t index);
SOLLUM_API void* HyGraphRevByIndex(HyGraph* graph, const void* node, int32_t index);
SOLLUM_API int32_t HyGraphFwdTest(HyGraph* graph, const void* node, const void* other);
SOLLUM_API int32_t HyGraphRevTest(HyGraph* graph, const void* node, const void* other);

// The lists this graph holds itself (not those seen through subgraphs).
SOLLUM_API int32_t HyGraphLocalCount(HyGraph* graph, const void* node, int forward);
SOLLUM_API void* HyGraphLocalByIndex(HyGraph* graph, const void* node, int forward, int32_t index);
SOLLUM_API int32_t HyGraphLocalTest(HyGraph* graph, const void* node, const void* other, int forward);
SOLLUM_API void HyGraphLocalClear(HyGraph* graph, const void* node, int forward);

SOLLUM_API int HyGraphIsEmpty(HyGraph* graph);
SOLLUM_API void HyGraphPacketsToList(HyGraph* graph, OrdArray* array);

SOLLUM_API void HyGraphAddSubgraph(HyGraph* graph, HyGraph* subgraph);
SOLLUM_API void HyGraphRemSubgraph(HyGraph* graph, HyGraph* subgraph);
SOLLUM_API HyGraph* HyGraphParentGraph(HyGraph* graph);
SOLLUM_API void HyGraphCleanupSublinks(HyGraph* graph);

SOLLUM_API Port* HyGraphPort(HyGraph* graph);
SOLLUM_API void* HyGraphToExport(HyGraph* graph);

SOLLUM_EXTERN_C_END
