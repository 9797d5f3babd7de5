// item_internal.h -- the records of the scene database (scenes, items, type
// lists, packages and their definitions, graphs, item batches) and the
// module state, shared by the item family's sources (item_*.cpp) and by the
// families of the library that build on scenes.
//
// Sections: records; module state; helpers of the sources.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <ztscene.h>

#include <sollum/btree.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/host.h>
#include <sollum/hygraph.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/xcon.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

// The source name of the family's assertion lines.
#define ITEM_SOURCE "quillon/item"

// The depth of a scene's walk stack.
#define CINEMA_ENUM_STACK 6
// Adds nested inside the added notices of adds.
#define CINEMA_REPLACE_STACK 20

// --- Records ---------------------------------------------------------------------

// A walk over a scene's items (also the entries of a scene's walk stack).
struct CineItemEnum
{
    Cinema* scene;
    const ZtGUID* ifc; // null: no interface filter
    int32_t type;      // -1: every type
    int32_t position;  // -2 ended or not started, -1 started, then items returned - 1
    struct CineTypeItems* current;
    uint32_t listIndex;
    uint32_t itemIndex;
};

// A scene's items of one type, in position order.
typedef struct CineTypeItems
{
    Cinema* scene;
    CinePackage* package;
    OrdArray items;
} CineTypeItems;

// A four-character tag with its text (scenes and items).
typedef struct ItemTag
{
    uint32_t type;
    char* text;
} ItemTag;

// One package on one item; the item's slots run from the most recently
// added extra package (head) through the item type's own package to the
// root type's (tail).
typedef struct PackageSlot
{
    ListNode link;
    CinePackage* package;
    void* attached; // what AttachItem made
    void* instance; // its packageInstance interface, or null
} PackageSlot;

typedef struct ItemPackageSet
{
    PackageSlot* own; // the slot of the item type's package
    ListHeader slots;
    OrdArray userChannels; // ChannelDef*, owned by the item
    OrdArray tags;         // ItemTag*, sorted by type
    void* channelView;     // cached, or null
} ItemPackageSet;

// An item. Its third word belongs to the 'ITEM' container.
struct CineItem
{
    CineTypeItems* typeList;
    CineItem* reference; // the item of a sub-scene it stands for, or null
    uintptr_t* xconArray;
    ItemPackageSet packages;
    void* object; // its "item" object (one reference)
    char* ident;
    char* userName;
    char* uniqueName;
    uint32_t position; // in its type list
    int32_t channelOffset;
    int32_t uniqueIndex;
    uint32_t flags; // CINEITEM_*
    void* evalNode; // the evaluation's node of the item, published with a release store
};

typedef struct SubSceneRef
{
    Cinema* scene;
    char* ident;
} SubSceneRef;

// The copy scopes of a scene (item_copy.cpp): the map of the open scope,
// and the maps of the scopes being applied, innermost last.
#define CINEMA_COPY_FINISHED 16
typedef struct CineCopyMap CineCopyMap;
typedef struct CineCopyState
{
    CineCopyMap* current;
    CineCopyMap* finished[CINEMA_COPY_FINISHED];
    int32_t finishedCount;
    int32_t nesting;
    Cinema* target; // the scene copies go to, or null
} CineCopyState;

// A scene. Its third word belongs to the 'CINE' container.
struct Cinema
{
    ListNode link; // the scene list
    uintptr_t* xconArray;
    CineActionData* actionData;
    LMap* egoMap;       // ego item of a sub-scene -> the reference item here
    OrdArray itemLists; // CineTypeItems*, by type code; element 0 is null
    Cinema* parent;
    OrdArray subScenes; // SubSceneRef*
    OrdArray graphs;    // CinemaGraph*
    StrHash* idents;
    StrHash* uniqueNames;
    StrHash* nameHints; // display name -> the lowest index that may be free
    CinemaGraph* parentGraph;
    HyGraph* parentLinks;
    HyGraph* sourceLinks;
    char* fileName;
    char* saverFormat;
    OrdArray tags;       // ItemTag*, sorted by type
    OrdArray hintTables; // hint tables of user channels, owned
    int32_t rootType;
    XConGroup* itemGroup;
    XConGroup* sceneGroup;
    void* object; // the "scene" object (one reference)
    void* stored; // a client's object (one reference), or null
    Port* port;
    CineItemEnum walk; // the module's own walks
    CineItemEnum enumStack[CINEMA_ENUM_STACK];
    int32_t enumDepth;
    int32_t changed;
    int32_t changedLast;
    OrdArray* creationBatch; // present while a creation batch is open
    CineCopyState copy;
    OrdArray batches; // live item batches (undo steps may outlive the scene)
    const char* primedIdent;
    int32_t channelTotal;
    uint32_t loadOption;
    int32_t loading; // 1 loading into a new scene, 2 importing
    int32_t quiet;
    int32_t changeDepth;
    int32_t uniqueNamesComplete;
    int32_t identCounter;
    int32_t untitledNumber;
    int32_t listed; // in the scene list
};

// One channel of a package, or a user channel of an item.
struct ChannelDef
{
    CinePackage* owner;
    char* name;
    void* valueType;
    void* storageType;
    void* evalFunc;
    const void* hints;
    void* defaultValue;
    double defaultFloat;
    int32_t defaultInt;
    int32_t storageMode;
    int32_t vectorMode;
    int32_t vectorBase;
    int32_t internal;
};

typedef struct QueryFuncEntry
{
    ListNode link;
    void* function;
    const ZtGUID* guid;
    void* data;
} QueryFuncEntry;

// A built-in package's definition.
typedef struct CinePackageDef
{
    ListNode link;
    char* name;
    OrdArray channels; // ChannelDef*
    const CinePackageFuncs* funcs;
    CinePackageSynthFn synthName;
    CinePackagePostLoadFn postLoad;
    CinePackageAttachFn attach;
    CinePackageAttach2Fn attach2;
    CinePackageIfcTestFn interfaceTest;
    void* attachArg;
    CinePackageAddChanFn addChannels;
    void* addChannelsData;
    ListHeader queryFuncs;
    ListHeader subObjectFuncs;
    CinePackageLocalQueryFn localQuery;
    CinePackageLocalEventFn localEvent;
    uint32_t localSize;
    int32_t typeCode;
    ServerRecord* server;
} CinePackageDef;

// One record per "package" server. The record holds a reference on its server.
struct CinePackage
{
    ListNode link;
    ServerRecord* server;
    const char* name; // the server's
    void* serverObject;
    IZtPackage* ifc; // the server object's package interface
    CinePackage* superPackage;
    OrdArray channels; // ChannelDef*
    OrdArray subTypes; // CinePackage*
    void* typeView;
    int32_t typeCode; // 0 unresolved, -1 no item type
    int32_t useCount;
    int32_t builtIn;
    int32_t setUp;
    int32_t resolving;
};

// The data of a built-in package's instance on one item.
typedef struct PackageInstanceData
{
    CinePackageDef* def;
    void* local;
    CineItem* item;
    IZtPackageInstance* superInstance;
    void* attached;
} PackageInstanceData;

struct CinemaGraph
{
    Cinema* scene;
    char* name;
    HyGraph* links;
    OrdArray rootOrder;
    LTab* rootSet;
    CineItemEnum rootEnum;
    int32_t rootPosition; // -1 idle; beyond rootOrder's length: walking rootEnum
    OrdArray rootCache;   // every root in order, while rootStamp is the module's
    uint32_t rootStamp;
    uint32_t kind;
    int32_t inScene;
};

typedef struct CinemaGraphDecl
{
    ListNode link;
    char* name;
    uint32_t kind;
} CinemaGraphDecl;

struct CineTypeList
{
    ListNode link;
    int32_t* array; // zero-terminated, or null when stale
    CineTypeTestFn test;
    void* data;
    int32_t length; // with the terminator
};

// The record of one change of a scene's item set.
typedef struct CineItemBatch
{
    Cinema* scene;
    OrdArray items;
    OrdArray sources;
    XConDocket* docket;
    int32_t refs;
    int32_t replace;
    int32_t removal;
    int32_t inScene; // the items are in their scene
    int32_t open;    // the opening bracket was sent, the closing one not yet
} CineItemBatch;

typedef struct CinemaIOClientRec
{
    char* name;
    char* blockName;
    int32_t order;
    CinemaIOFn write;
    CinemaIOFn read;
} CinemaIOClientRec;

// --- Module state ------------------------------------------------------------------

typedef struct CinemaModule
{
    Cinema* root;
    ListHeader scenes;
    ListHeader packages;    // CinePackage
    ListHeader definitions; // CinePackageDef
    StrHash* packageNames;
    OrdArray types; // CinePackage*, by code
    ListHeader typeLists;
    ListHeader graphDecls;
    int32_t nextTypeCode;
    int32_t allResolved;
    int32_t* maskTypes;
    int32_t maskTypeLength;
    const char* defaultFormat;
    Port* port; // "cinema-db"
    Cinema* sending;
    XConKind* itemKind;
    XConKind* sceneKind;
    const ZtGUID* guidScene;
    const ZtGUID* guidPackage;
    const ZtGUID* guidInstance;
    const ZtGUID* guidAddChannel;
    const ZtGUID* guidItem;
    const ZtGUID* guidSceneListener;
    const ZtGUID* guidLinkListener;
    OrdArray ioClients;
    int32_t debugChanged;
    CinePackageDef* current;
    CinePackageSynthFn synthFallback;
    int32_t replaceStack[CINEMA_REPLACE_STACK];
    int32_t replaceDepth;
    ServerRecord* saver;
    ServerRecord* loader;
    int32_t running;
    // Moves on with every change that may change some graph's roots (every
    // scene event, items entering or leaving, root sets); 0 is never current.
    uint32_t rootStamp;
} CinemaModule;

extern CinemaModule g_cine;

// Every graph's cached roots are stale.
inline void CinemaRootsChanged()
{
    if (++g_cine.rootStamp == 0)
        g_cine.rootStamp = 1;
}

// --- Helpers of the sources --------------------------------------------------------

// Defines an object type whose objects keep the data pointer they are made
// with, once per life of the object model; define() adds its interfaces.
template <class Define>
void CineDefineObjectOnce(const char* name, XCOMPacketFreeFn free, Define&& define)
{
    if (XCOMSetPacket(name, 0, nullptr, free))
        return;
    XCOMDefineObject(name, nullptr);
    XCOMSetPacket(name, 0, nullptr, free);
    define();
}

// True while an undo block records the changes made.
inline bool UndoRecording()
{
    return (UndoSysState() & (UNDO_COMPLETE | UNDO_SUSPENDED)) == UNDO_COMPLETE;
}

// item_chandef.cpp
void CineChannelDefFree(ChannelDef* def);
void CineChannelDefFreeArm(void* def);
void CineChannelDefsFree(OrdArray* defs);
// Copies the record whole (its own name and default value) with the owner and appends it;
// a failure leaves the target as it was.
ChannelDef* CineChannelDefCopy(const ChannelDef* from, CinePackage* owner, OrdArray* target);
void CineAddChannelDefine(void);
// An "addChan" object that appends to target (item: the item whose user
// channels are defined; owner: the owner of the new records).
void* CineAddChannelCreate(CineItem* item, CinePackage* owner, OrdArray* target);
// Copies records into the object's target, with the object's owner.
void CineAddChannelCopyDefs(void* adder, const OrdArray* from);
// Completes the open channel; the object's kept failure, or 0.
ZTresult CineAddChannelEnd(void* adder);
// The vector mode hint table: "V", "XY", "XYZ", "RGB", "RGBA".
const TextHint* CineChannelVectorHints(void);
// Defines the channels of a tag list through the object (up to CINECHAN_BEGIN
// with a null name, or to the end); failures are raised.
void CineAddChannelParse(void* adder, const CineChannelTag* tags, size_t count);
// Reads a variadic tag list up to its end (CINECHAN_BEGIN with a null name,
// kept) or up to an unknown tag, whose arguments cannot be read.
std::vector<CineChannelTag> CineChannelTagsRead(va_list args);

// item_channel.cpp
// The item's cached channel view is dropped (its packages or user channels changed).
void CineItemDropChannelView(CineItem* item);
void CinePackageDropTypeView(CinePackage* package);
// The number of channels before the channel's package (or before the user
// channels), and the package (null for a user channel).
int32_t CineChannelStart(CineItem* item, int32_t index, CinePackage** package);

// item_userchan.cpp
// Frees the hint tables of the scene's user channels.
void CinemaHintTablesFree(Cinema* scene);

// item_cinema.cpp
void CinemaFreeRecord(Cinema* scene);
// The display name of a scene: its file name without the folder, or the
// untitled base with the untitled number.
std::string CinemaDisplayName(Cinema* scene);

// item_tag.cpp: arrays of ItemTag kept sorted by type, changed undoably.
// The tag of that type, or null; at (when asked) gets its index, or the
// index a tag of that type goes to.
ItemTag* TagArrayFind(const OrdArray* tags, uint32_t type, uint32_t* at);
void TagArrayInsert(OrdArray* tags, uint32_t at, uint32_t type, const char* text);
void TagArrayRemove(OrdArray* tags, uint32_t at);
// The type at the index (0 outside the array), and its text when asked.
uint32_t TagArrayByIndex(const OrdArray* tags, int index, const char** text);
void TagArrayFree(OrdArray* tags);

// item_cinema_sub.cpp
void CinemaDetachFromParent(Cinema* scene);

// item_cinema_event.cpp
void CinemaEventTranslators(Port* port);
void CinemaMarkChanged(Cinema* scene);

// item_cinema_graph.cpp
void CinemaGraphsCreateDefaults(Cinema* scene);
void CinemaGraphFree(CinemaGraph* graph);
void CinemaGraphDeclsFree(void);
void CinemaGraphsFromTag(const char* text);
// Takes the item out of a scene's graphs before it leaves the scene.
void CinemaGraphsRemoveItem(Cinema* scene, CineItem* item);
void CinemaGraphShiftChannels(Cinema* scene, const CineShiftEvent* shift);
void CinemaGraphMoveChannels(Cinema* scene, const CineMoveEvent* move);
bool CinemaGraphHasForward(CinemaGraph* graph, CineItem* item);

// item_cinema_io.cpp
void CinemaIORegister(void);
void CinemaIOFree(void);
// The transaction of one save or load.
struct CineTrans
{
    IZtBlockWrite* writer;
    IZtBlockRead* reader;
    char* fileName;
    OrdArray tables; // named reference tables, in creation order
    OrdArray data;   // the clients' own records for the transaction
};
CineTrans* CineTransCreate(const char* fileName);
void CineTransFree(CineTrans* trans);
// A client's record for the transaction (null when none), freed with it.
void* CineTransClientData(CineTrans* trans, const char* client);
void CineTransSetClientData(CineTrans* trans, const char* client, void* data, void (*free)(void*));
// The writer: 0, CINEMA_SAVE_NOFILE or CINEMA_SAVE_FAILED.
ZTresult CinemaWriteFile(Cinema* scene, const char* path);
// The load step over a transaction whose reader stands in the root block.
ZTresult CinemaReadFile(Cinema* scene, CineTrans* trans);

// item_cinema_file_items.cpp: the clients "item" and "link".
ZTresult CineItemIOWrite(Cinema* scene, int32_t phase, CineTrans* trans);
ZTresult CineItemIORead(Cinema* scene, int32_t phase, CineTrans* trans);
ZTresult CineLinkIOWrite(Cinema* scene, int32_t phase, CineTrans* trans);
ZTresult CineLinkIORead(Cinema* scene, int32_t phase, CineTrans* trans);

// item_cinema.cpp: a new scene record, not yet in the scene list, and its listing.
Cinema* CinemaBuildUnlisted(int32_t rootType);
void CinemaFreeUnlisted(Cinema* scene);
void CinemaAddToList(Cinema* scene);

// item_enum.cpp
void CineEnumReset(CineItemEnum* walk, Cinema* scene, const ZtGUID* ifc, int32_t type);
void CineEnumStart(CineItemEnum* walk);
CineItem* CineEnumAdvance(CineItemEnum* walk);
// Calls fn for every item of the scene in walk order (no stack, no allocation).
template <class Fn>
inline void CineForEachItem(Cinema* scene, Fn&& fn)
{
    for (uint32_t l = 0; l < scene->itemLists.count; ++l) {
        auto* list = static_cast<CineTypeItems*>(scene->itemLists.items[l]);
        if (!list)
            continue;
        for (uint32_t i = 0; i < list->items.count; ++i)
            if (auto* item = static_cast<CineItem*>(list->items.items[i]))
                fn(item);
    }
}

// item_record.cpp
CineItem* CineEgo(CineItem* item);
// eval_cache.cpp: the evaluation lets go of an item that is freed.
void CineEvalForgetItem(CineItem* item);
bool CineItemIsTransition(CineItem* item);
// The instance family of the item (false when refused).
bool CineItemFamily(CineItem* item, OrdArray* out);
void CineItemObjectsDefine(void);
// Ident generation into text.
std::string CineItemMakeIdent(CineItem* item);
void CineItemEnterIdent(CineItem* item);

// item_create.cpp
CineTypeItems* CinemaTypeItems(Cinema* scene, CinePackage* package);
CineItem* CineItemMakeRecord(Cinema* scene, CinePackage* package, CineItem* reference);
// Gives a new record the extra packages (without InstanceInit) and copies of
// the user channels of another item, as a reference or copy has them.
void CineItemTakeExtras(CineItem* item, CineItem* from);
void CineItemFreeRecord(CineItem* item);
// A freed scene's batches that undo steps still hold let go of the scene.
void CineBatchesDetach(Cinema* scene);
CineItemBatch* CineBatchBegin(Cinema* scene, bool removal);
void CineBatchAdd(CineItemBatch* batch, CineItem* item, CineItem* source);
void CineBatchBracket(CineItemBatch* batch, int32_t code, int32_t part);
void CineBatchStage(CineItemBatch* batch, int32_t code);
// Adds the items of the batch quietly or not: bracket, stage, bracket.
void CineBatchRunAdd(CineItemBatch* batch, bool quiet);
void CineBatchRunRemove(CineItemBatch* batch);
int32_t CineItemChannelCount(CineItem* item);
// Reference items for every item of the sub-scene, in one quiet batch.
void CinemaLocalizeItems(Cinema* parent, Cinema* sub);

// item_name.cpp
void CineNameDrop(CineItem* item); // the cached unique name leaves the table
void CineNamesFillAll(Cinema* scene);
std::string CineItemDisplayName(CineItem* item);

// item_package.cpp
// The named built-in definition (null: the current one), made current; or null.
CinePackageDef* CinePackageDefFind(const char* name);
IZtPackage* CinePackageSetUp(CinePackage* package);
PackageSlot* CinePackageSlotMake(CinePackage* package);
void CinePackageSlotDestroy(PackageSlot* slot, bool cleanup);
void CinePackageObjectsDefine(void);
void CinePackageDefsFree(void);
int32_t CinePackageChannels(CinePackage* package);
// The notices a package instance hears about its item.
enum {
    PKGI_CLEANUP,
    PKGI_ADDED, // arg: the item copied from, or null
    PKGI_ADDED_DEFERRED,
    PKGI_DEFERRED_COMPLETE,
    PKGI_REMOVING,
};
// The instance's result (ZTe_OK for the methods without one).
ZTresult CineInstanceNotify(PackageSlot* slot, int method, CineItem* from);
// InstanceInit with the item's object and the super instance's object.
ZTresult CineInstanceInit(PackageSlot* slot, CineItem* item, void* superObject);
// A name synthesised by the instance of the item's own type, or empty.
std::string CinePackageInstanceName(CineItem* item);
PackageInstanceData* CinePackageInstanceData(void* instance);

// item_type.cpp
void CineTypesResolveAll(void);
int32_t CinePackageResolve(CinePackage* package);
CinePackage* CineTypePackage(int32_t type);
void CineTypeListsInvalidateAll(void);
void CinePackageRegister(ServerRecord* server);
void CinePackagesFree(void);
