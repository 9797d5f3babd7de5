// cinema.h -- scenes: the scene module, scene records and their tree of
// sub-scenes, scene tags and extra data, the change events every scene sends
// with its changed state, the scene graphs with their root order, and the
// registry of scene-file clients.
//
// A scene ("cinema") holds typed items (item.h) linked in named graphs.
// Every scene but the root scene hangs under a parent scene; a parent shows
// the items of a sub-scene through reference items. Changes go out as 32-bit
// event codes on the scene's port and on the global port "cinema-db". All of
// it belongs to the main thread and runs inside the undo system.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztscene.h>

#include <zthost.h>

#include <sollum/hygraph.h>
#include <sollum/port.h>
#include <sollum/reftab.h>
#include <sollum/xtra.h>

#include <quillon/export.h>

typedef struct Cinema Cinema;
typedef struct CineItem CineItem;
typedef struct CinemaGraph CinemaGraph;
typedef struct CineTrans CineTrans;

// The file name of the root scene.
#define CINEMA_ROOT_NAME "{rootCinema}"

// Extra-data containers of items and scenes.
#define CINEMA_ITEM_CONTAINER 0x4954454du  // 'ITEM'
#define CINEMA_SCENE_CONTAINER 0x43494e45u // 'CINE'

// Scene events: graphs (data: the graph), scenes (data: the scene, or the
// sub-scene for the two sub-scene codes) and items (data: the item unless
// noted). An include mask of 0x12000 passes graph, scene and item events;
// 0x1A000 passes action events (0x8000-0x8005) too.
enum {
    CINEV_GRAPH_ADD = 0x10000,
    CINEV_GRAPH_REMOVE = 0x10001,
    CINEV_GRAPH_ROOTS = 0x10002,
    CINEV_SCENE_ADD = 0x11000,
    CINEV_SCENE_REMOVE = 0x11001,
    CINEV_SCENE_CHANGED = 0x11002, // clean and changed switched, or the file name changed
    CINEV_SCENE_ADD2 = 0x11003,
    CINEV_SUBSCENE_ADD = 0x11004,    // sent to the parent
    CINEV_SUBSCENE_REMOVE = 0x11005, // sent to the former parent
    CINEV_BEGIN = 0x12000,           // a group of changes begins; data: the scene
    CINEV_ITEMS_REMOVED = 0x12001,   // no data
    CINEV_ITEM_ADD = 0x12002,
    CINEV_ITEM_REMOVE = 0x12003,
    CINEV_ITEM_PARENT = 0x12004, // data: the child
    CINEV_ITEM_CHILD = 0x12005,  // data: the parent
    CINEV_ITEM_ADDCHAN = 0x12006,
    CINEV_ITEM_OTHER = 0x12007,
    CINEV_ITEM_NAME = 0x12008,
    CINEV_ITEM_SOURCE = 0x12009,
    CINEV_ITEM_PACKAGE = 0x1200A,
    CINEV_LINK_ADD = 0x1200C,           // data: CineLinkEvent
    CINEV_LINK_REMOVE_BEFORE = 0x1200D, // data: CineLinkEvent
    CINEV_LINK_REORDER = 0x1200E,       // data: CineLinkEvent
    CINEV_LINK_REMOVE = 0x1200F,        // data: CineLinkEvent
    CINEV_END = 0x12010,                // a group of changes ends; data: the scene
    CINEV_ITEM_TAGS = 0x12011,
    CINEV_ITEM_TAG_ADD = 0x12012,
    CINEV_ITEM_TAG_REMOVE = 0x12013,
    CINEV_ITEM_REMCHAN = 0x12014,
    CINEV_CHANNEL_SHIFT = 0x12015, // data: CineShiftEvent
    CINEV_CHANNEL_NAME = 0x12016,
    CINEV_CHANNEL_HINT = 0x12017,
    CINEV_CHANNEL_DEFAULT = 0x12018,
    CINEV_CHANNEL_TYPE = 0x12019,
    CINEV_CHANNEL_MOVE = 0x1201A, // data: CineMoveEvent
    CINEV_CHANNEL_MOVED = 0x1201B,
    CINEV_ACTION_ADD = 0x8000,
    CINEV_ACTION_REMOVE = 0x8001,
    CINEV_ACTION_PRE = 0x8002,   // data: an action event record
    CINEV_ACTION_VALUE = 0x8003, // data: an action event record
    CINEV_ACTION_PARENTS = 0x8004,
    CINEV_ACTION_TYPE = 0x8005,
    // Item type events on "cinema-db" (data: the package record).
    CINEV_PACKAGE_ADD = 0x40001,
    CINEV_TYPE_ADD = 0x40002,
};

// Graph kinds (flags); "pkg.graphs" writes them "+i", "+c", "+t", "+a", "+N", "+X".
enum {
    CINEGRAPH_ITEM = 1,
    CINEGRAPH_CHANNEL = 2,
    CINEGRAPH_TREE = 4,
    CINEGRAPH_ACYCLIC = 8,
    CINEGRAPH_NOCOPY = 16,
    CINEGRAPH_NODUPLICATE = 32,
};

// A node of a channel graph: a channel of an item (-1: the item as a whole).
typedef struct CineChanNode
{
    CineItem* item;
    int32_t channel;
} CineChanNode;

// The data of the link events: in item graphs the channels are -1.
typedef struct CineLinkEvent
{
    CinemaGraph* graph;
    CineItem* from;
    CineItem* to;
    int32_t fromChannel;
    int32_t toChannel;
} CineLinkEvent;

// Channels first to end-1 of the item become first+delta to end-1+delta.
typedef struct CineShiftEvent
{
    CineItem* item;
    int32_t first;
    int32_t end;
    int32_t delta;
} CineShiftEvent;

// Two inclusive ranges of the item's channels move by their shifts.
typedef struct CineMoveEvent
{
    CineItem* item;
    int32_t destination;
    int32_t count;
    int32_t firstA;
    int32_t lastA;
    int32_t firstB;
    int32_t lastB;
    int32_t shiftA;
    int32_t shiftB;
} CineMoveEvent;

typedef void (*CinemaReportFn)(const char* title, const char* message, const char* detail);
typedef void (*CinemaXtraFreeFn)(void* block, void* user);
// The functions of a scene-file client: a result code.
typedef ZTresult (*CinemaIOFn)(Cinema* scene, int32_t phase, CineTrans* trans);

// The phases of a save (1, 3, 4, 2) and a load (1, 5 per block, 6, 2).
enum {
    CINEIO_PREPARE = 1,
    CINEIO_CLEANUP = 2,
    CINEIO_NUMBER = 3,
    CINEIO_WRITE = 4,
    CINEIO_READ = 5,
    CINEIO_FINISH = 6,
};

// The results of the "$Cinema" saver that are not result codes.
#define CINEMA_SAVE_NOFILE ((ZTresult)-100) // the file could not be opened
#define CINEMA_SAVE_FAILED ((ZTresult)-101) // the writing failed

QUILLON_EXTERN_C_BEGIN

// --- The module -----------------------------------------------------------------
//
// Counted: the first start registers the servers, containers, ports, object
// types and default graphs; the last stop frees them (scenes are not freed
// there: CinemaCleanup does that, after the undo history was cleared).

QUILLON_API int CinemaStartup(void);
QUILLON_API int CinemaShutdown(void);
QUILLON_API void CinemaCleanup(void);

QUILLON_API const char* CinemaDefaultFormat(void);
// The caller keeps the text alive.
QUILLON_API void CinemaSetDefaultFormat(const char* format);

// --- Scenes -------------------------------------------------------------------

// A new scene under the root scene (made first when missing); null after a failure.
QUILLON_API Cinema* CinemaCreate(int32_t rootType);
// Takes the scene out of its parent and the scene list with its sub-scenes,
// undoably. The root scene is refused (ZTe_INVALIDARG).
QUILLON_API void CinemaDestroy(Cinema* scene);
QUILLON_API void CinemaClear(Cinema* scene);
QUILLON_API Cinema* CinemaRoot(void);
QUILLON_API int CinemaCount(void);
QUILLON_API Cinema* CinemaByIndex(int index);
QUILLON_API int CinemaIndex(Cinema* scene);
QUILLON_API int32_t CinemaItemRootType(Cinema* scene);
QUILLON_API Port* CinemaPort(Cinema* scene);
// 2 while loading, else 1 inside a group of changes, else 0.
QUILLON_API int CinemaInFlux(Cinema* scene);
QUILLON_API const char* CinemaFilename(Cinema* scene);
// The number an untitled scene shows (1 for the first).
QUILLON_API int32_t CinemaUntitledNumber(Cinema* scene);
// The scene's object, without (AsXObject) or with (ToExport) a new reference.
QUILLON_API void* CinemaAsXObject(Cinema* scene);
QUILLON_API void* CinemaToExport(Cinema* scene);
QUILLON_API XtraSlot* CinemaAllocXtra(Cinema* group, uint32_t size);
QUILLON_API XtraSlot* CinemaAllocXtraF(Cinema* group, uint32_t size, CinemaXtraFreeFn free, void* user);

// Tags: four-character types, undoable, in type order.
QUILLON_API const char* CinemaGetTag(Cinema* scene, uint32_t type);
QUILLON_API int CinemaSetTag(Cinema* scene, uint32_t type, const char* text);
QUILLON_API int CinemaNumTags(Cinema* scene);
QUILLON_API uint32_t CinemaTagByIndex(Cinema* scene, int index, const char** text);

// --- Sub-scenes ---------------------------------------------------------------
//
// A null parent means the root scene. Adding a scene under itself or under
// one of its own sub-scenes is refused (ZTe_INVALIDARG), as are indexes
// outside the list.

QUILLON_API int CineSubCinemaAdd(Cinema* parent, Cinema* sub, int localize);
QUILLON_API int CineSubCinemaRemove(Cinema* parent, Cinema* sub);
QUILLON_API Cinema* CineSubCinemaParent(Cinema* scene);
QUILLON_API int CineSubCinemaCount(Cinema* scene, int32_t rootType);
QUILLON_API Cinema* CineSubCinemaByIndex(Cinema* scene, int32_t rootType, int index);
QUILLON_API int CineSubCinemaIndex(Cinema* scene, Cinema* sub, int32_t rootType);
QUILLON_API int CineSubCinemaSetIndex(Cinema* scene, Cinema* sub, int index);
QUILLON_API const char* CineSubCinemaIdent(Cinema* parent, Cinema* sub);
// The ident the next CineSubCinemaAdd on the parent uses (the text is kept, not copied).
QUILLON_API void CinemaPrimeSubIdent(Cinema* parent, const char* ident);
QUILLON_API int CineSubCinemaTest(Cinema* scene, Cinema* other);

// --- Change events ------------------------------------------------------------

QUILLON_API void Cinema_OutEvent(Cinema* scene, uint32_t code, void* data);
QUILLON_API int Cinema_QuietEvent(Cinema* scene);
// An undoable event: when non-zero sends it now and on every redo, when 0
// only on undo.
QUILLON_API void Cinema_UndoableEvent(int when, Cinema* scene, uint32_t code, void* data);
// Quiet scenes send nothing (their bookkeeping goes on).
QUILLON_API void CinemaSetQuiet(Cinema* scene, int quiet);
QUILLON_API void CinemaChanged(Cinema* scene, int set);
QUILLON_API int32_t CinemaHasChanged(Cinema* scene);

// --- Graphs -------------------------------------------------------------------

// Declares a graph every scene has (made at once in the existing scenes).
QUILLON_API void CinemaGraphDefault(const char* name, uint32_t kind);
// Null when the scene has a graph of that name.
QUILLON_API CinemaGraph* CinemaGraphCreate(Cinema* scene, const char* name, uint32_t kind);
QUILLON_API int CinemaGraphDestroy(Cinema* scene, CinemaGraph* graph);
QUILLON_API CinemaGraph* CinemaGraphLookup(Cinema* scene, const char* name);
QUILLON_API int CinemaGraphCount(Cinema* scene);
QUILLON_API CinemaGraph* CinemaGraphByIndex(Cinema* scene, int index);
QUILLON_API const char* CinemaGraphName(CinemaGraph* graph);
QUILLON_API Cinema* CinemaGraphContext(CinemaGraph* graph);
QUILLON_API uint32_t CinemaGraphType(CinemaGraph* graph);
QUILLON_API HyGraph* CinemaGraphHyGraph(CinemaGraph* graph);
QUILLON_API CinemaGraph* CinemaParentGraph(Cinema* scene);
QUILLON_API void CinemaSubgraphCleanup(Cinema* scene);

// The roots (items without forward links): the explicitly placed ones in
// their order, then the others in item order. One root walk per graph at a time.
QUILLON_API int CinemaGraphRootCount(CinemaGraph* graph);
QUILLON_API CineItem* CinemaGraphRootByIndex(CinemaGraph* graph, int index);
QUILLON_API CineItem* CinemaGraphFirstRoot(CinemaGraph* graph);
QUILLON_API CineItem* CinemaGraphNextRoot(CinemaGraph* graph);
QUILLON_API void CinemaGraphAbortEnum(CinemaGraph* graph);
// 0; -2 when the item is no root (or not placed, for the removal).
QUILLON_API int CinemaGraphRootSetPos(CinemaGraph* graph, CineItem* item, int position);
QUILLON_API int CinemaGraphRootRemove(CinemaGraph* graph, CineItem* item);

// --- Scene-file clients -------------------------------------------------------

// Registers a client, called in ascending order (1).
QUILLON_API int CinemaIOClient(const char* name, const char* blockName, int32_t order, CinemaIOFn write,
                               CinemaIOFn read);
QUILLON_API int CinemaIOClientCount(void);
QUILLON_API const char* CinemaIOClientName(int index);
// 1 when some client owns value blocks of that name.
QUILLON_API int CinemaIOExoBlock(const char* name);
// The transaction's reference table of that name, made on first request.
QUILLON_API RefTab* CineTransRefTable(CineTrans* trans, const char* name);
// The block writer (saving) or reader (loading), null otherwise.
QUILLON_API IZtBlockWrite* CineTransWriteStrm(CineTrans* trans);
QUILLON_API IZtBlockRead* CineTransReadStrm(CineTrans* trans);
QUILLON_API const char* CineTransFilename(CineTrans* trans);

// --- Loading and saving -------------------------------------------------------
//
// Any loader of the class "scene" fills a scene, any saver whose output class
// is "scene" writes one; the engine's own are "$Cinema" ("*.ovs"). A load
// into a new scene adds it to the scene list only when it succeeded; an
// import is one undo step.

// Fills a scene in place of a loader: a result code.
typedef ZTresult (*CinemaLoadFn)(void* data, Cinema* scene);

// flags go to the loader search; the load takes only 0.
QUILLON_API Cinema* CinemaLoad(const char* fileName, uint32_t flags);
QUILLON_API int CinemaImport(const char* fileName, Cinema* scene, uint32_t flags);
// Through a request whose loader the host has chosen (inside its callback).
QUILLON_API Cinema* CinemaLoadAccess(ZtLoadRequest* request);
// Fills a new scene (null) or the given one through fn, bracketed as a load.
QUILLON_API Cinema* CinemaLoadCustom(Cinema* scene, CinemaLoadFn fn, void* data);
QUILLON_API int32_t CinemaLoadFlags(Cinema* scene);
// Saves through the saver named format (null: the scene's) to fileName (null:
// the scene's); monitor and result go to the saver call. 1 on success, and
// CinemaSave then adopts the name and format and marks the scene clean.
QUILLON_API int CinemaSave(Cinema* scene, const char* format, const char* fileName, void* monitor,
                           ZTresult* result);
// The same save; the scene keeps its name, format and changed state.
QUILLON_API int CinemaExport(Cinema* scene, const char* format, const char* fileName, void* monitor,
                             ZTresult* result);
QUILLON_API int CinemaVerify(Cinema* scene, const char* format, void* message);
QUILLON_API const char* CinemaFileFormat(Cinema* scene);
QUILLON_API void CinemaSetFilename(Cinema* scene, const char* name);
// Also gives the file name the extension the format declares.
QUILLON_API void CinemaSetFileFormat(Cinema* scene, const char* format);
// Flags: 2 without the extension; 1 with "*" when changed (resets the change mark).
QUILLON_API const char* CinemaFriendlyFilename(Cinema* scene, int flags);
QUILLON_API Cinema* CinemaByFilename(const char* name, Cinema* skip);

QUILLON_EXTERN_C_END
