// item.h -- the items of a scene: records and identity (idents, reference
// items and ego items, instances), destruction, enumeration and lookup,
// creation through the one undoable item batch, copies and creation
// batches, names (user names, display names, unique names with their index
// styles), the hierarchy, tags and extra data.
//
// Items belong to the main thread, like their scenes (cinema.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztcom.h>

#include <sollum/ord.h>

#include <quillon/cinema.h>
#include <quillon/export.h>

// Room a name needs beyond its own length for any index style.
#define CINEMA_INDEX_ROOM 32

// The item interface of "item" objects.
#define CINE_ITEM_IFC_GUID "F3FD78EA-6EDC-578C-8E2D-3B2D88F085B7"

// Item flags
enum {
    CINEITEM_LOADED = 0x1,      // made while its scene was loading
    CINEITEM_TRANSITION = 0x10, // not yet added, or already removed
};

// Index styles: how a name and an index above 1 are joined.
enum {
    CINEMA_STYLE_PAREN = 0,       // "%s (%d)"
    CINEMA_STYLE_PAREN_TIGHT = 1, // "%s(%d)"
    CINEMA_STYLE_SPACE = 2,       // "%s %d"
    CINEMA_STYLE_UNDERSCORE = 3,  // "%s_%d"
    CINEMA_STYLE_PLAIN = 4,       // "%s%d"
};

typedef struct CineItemEnum CineItemEnum;

// The internal interface of item objects (CINE_ITEM_IFC_GUID); each slot
// takes the item object first.
typedef struct CineItemIfcTable
{
    ZT_COMMON_SLOTS;
    const char* (*TypeName)(void* self);                                                         // 3
    ZTresult (*TestType)(void* self, const char* typeName);                                      // 4
    const char* (*Ident)(void* self);                                                            // 5
    const char* (*GetTag)(void* self, uint32_t type);                                            // 6
    ZTresult (*SetTag)(void* self, uint32_t type, const char* text);                             // 7
    int32_t (*SubCount)(void* self);                                                             // 8
    ZTresult (*SubByIndex)(void* self, int32_t index, void** out);                               // 9
    const char* (*UniqueName)(void* self);                                                       // 10
    ZTresult (*SetName)(void* self, const char* name);                                           // 11
    ZTresult (*Root)(void* self, void** out);                                                    // 12
    ZTresult (*Parent)(void* self, void** out);                                                  // 13
    ZTresult (*SetParent)(void* self, void* parent, int32_t position);                           // 14
    int32_t (*ChannelCount)(void* self);                                                         // 15
    const char* (*ChannelName)(void* self, int32_t channel);                                     // 16
    ZTresult (*ChannelLookup)(void* self, const char* name, int32_t* channel);                   // 17
    ZTresult (*LegacyChannel)(void* self, const char* name, int32_t* channel, void** transform); // 18
} CineItemIfcTable;

QUILLON_EXTERN_C_BEGIN

// --- Records and identity -----------------------------------------------------

QUILLON_API Cinema* CineItemContext(CineItem* item);
QUILLON_API int CineItemTestContext(CineItem* item, Cinema* scene);
QUILLON_API void* CineItemAsXObject(CineItem* item);
QUILLON_API void* CineItemToExport(CineItem* item);
QUILLON_API const char* CineItemIdentString(CineItem* item);
// Keeps letters, digits and "_" of the text; a duplicate or a reference item
// keeps its ident. Answers the item's ident (null while importing).
QUILLON_API const char* CineItemSetIdentString(CineItem* item, const char* text);
// Gives the item a fresh ident from its user name, or from its type's
// package name and the scene's ident counter (for loaders and copies).
QUILLON_API const char* CineItemGenerateIdent(CineItem* item);

QUILLON_API CineItem* CineItemEgoPointer(CineItem* item);
QUILLON_API CineItem* CineItemReference(CineItem* item);
QUILLON_API CineItem* CineItemLookupEgo(Cinema* scene, CineItem* item);
QUILLON_API CineItem* CineItemLocalize(Cinema* scene, CineItem* item);
QUILLON_API CineItem* CineItemCreateReference(Cinema* scene, CineItem* item);
QUILLON_API int CineItemCollectReferences(CineItem* item, OrdArray* out);

QUILLON_API CineItem* CineItemSource(CineItem* item);
QUILLON_API void CineItemSetSource(CineItem* item, CineItem* source);
QUILLON_API CineItem* CineItemRootSource(CineItem* item);
QUILLON_API int CineItemInstanceCount(CineItem* item);
QUILLON_API CineItem* CineItemInstanceByIndex(CineItem* item, int index);
QUILLON_API int CineItemCollectInstances(CineItem* item, OrdArray* out);
QUILLON_API int CineItemIsRefed(CineItem* item);

// The lookup behind slot 18 of the item interface: the transform item that
// holds a channel of an older positioned item by its old name ("pos.X"),
// made when missing, with the channel's index; null when there is none.
// Installed by the locator module; without it the slot answers ZTe_NOTIMPL.
typedef CineItem* (*CineLegacyChannelFn)(CineItem* item, const char* name, int32_t* channel);
QUILLON_API void CineItemSetLegacyChannelHook(CineLegacyChannelFn fn);

// With its instances (Destroy) or alone (DestroySingle); undoable.
QUILLON_API void CineItemDestroy(CineItem* item);
QUILLON_API void CineItemDestroySingle(CineItem* item);

// --- Enumeration and lookup ---------------------------------------------------
//
// Items are walked type list by type list, in ascending type code, each list
// in position order; a type code finds the items of its derived types too.
// Walks allocate nothing. A scene keeps a stack of 6 walks for
// CineFirstItem and CineNextItem: a walk left before its end must call
// CineAbortEnum; a seventh is refused (ZTe_OUTOFBOUNDS).

QUILLON_API CineItemEnum* CineItemEnumCreate(Cinema* scene, int32_t type);
QUILLON_API CineItemEnum* CineItemEnumIfcCreate(Cinema* scene, const ZtGUID* guid);
QUILLON_API void CineItemEnumDestroy(CineItemEnum* walk);
QUILLON_API CineItem* CineItemEnumFirst(CineItemEnum* walk);
QUILLON_API CineItem* CineItemEnumNext(CineItemEnum* walk);
QUILLON_API CineItem* CineItemEnumCinemaFirst(Cinema* scene, CineItemEnum* walk);

QUILLON_API CineItem* CineFirstItem(Cinema* scene, int32_t type);
QUILLON_API CineItem* CineNextItem(Cinema* scene);
QUILLON_API void CineAbortEnum(Cinema* scene);
// The depth of the scene's walk stack, -1 when none runs.
QUILLON_API int CineEnumDepth(Cinema* scene);
QUILLON_API void CinemaResetEnumStacks(CinemaReportFn report);

QUILLON_API int CineItemCount(Cinema* scene, int32_t type);
QUILLON_API int CineItemCountByTypes(Cinema* scene, const int32_t* types);
QUILLON_API CineItem* CineItemByIndex(Cinema* scene, int32_t type, int index);
QUILLON_API CineItem* CineItemByIndexByTypes(Cinema* scene, const int32_t* types, int index);
QUILLON_API CineItem* CineLookupItem(Cinema* scene, const char* text);
QUILLON_API CineItem* CinemaAnyItem(Cinema* scene, int32_t type);
QUILLON_API int CineItemToIndex(Cinema* scene, CineItem* item);
QUILLON_API int CineItemSubIndex(Cinema* scene, CineItem* item);
QUILLON_API CineItem* CineItemLookupByNameType(Cinema* scene, const char* name);

// --- Creation -----------------------------------------------------------------

// A new item of a defined type; null (ZTe_NOTFOUND raised) for a code that
// names no item type.
QUILLON_API CineItem* CineItemCreate(Cinema* scene, int32_t type);
// During the added notices of an add: 1 when the new items replace their sources.
QUILLON_API int CinemaEventIsReplace(void);
// 0 not made while loading; 1 made by a load that ended; 2 by the running one.
QUILLON_API int CineItemWasLoaded(CineItem* item);

// --- Copies and creation batches --------------------------------------------------
//
// A copy scope maps each source item to its copy: inside one scope an item
// is copied once, and links between copied items join the copies. Copies
// enter the scene when the outermost scope of their scene ends (one item
// batch), with the sources' links, values (not for instances), names and
// tags. Scopes whose ending makes further copies nest at most 16 deep
// (ZTe_OUTOFBOUNDS).

// Opens a scope, or nests into the open one; the outermost call sets the
// scene copies go to (null: each copy in its source's scene).
QUILLON_API void CinemaCopyBegin(Cinema* scene, Cinema* target);
QUILLON_API void CinemaCopyEnd(Cinema* scene);
// Leaves one level; at the outermost the copies made are dropped.
QUILLON_API void CinemaCopyAbort(Cinema* scene);
// An independent copy of the item's type; with hierarchy, under the
// source's parent. A named source's copy takes its display name.
QUILLON_API CineItem* CineItemCopy(CineItem* item, int hierarchy);
// A copy that is an instance of the item (of the type its package asks for),
// without copied values.
QUILLON_API CineItem* CineItemDuplicate(CineItem* item, int hierarchy);
// A copy of another type that takes the item's place among its links; the
// item itself stays for the caller to remove.
QUILLON_API CineItem* CineItemReplace(CineItem* item, int32_t type);
// While a scope of the item's scene ends: the item's copy there; otherwise
// the item.
QUILLON_API CineItem* CineItemRedirectCopy(CineItem* item);
// Copies the source's links in the item graphs to the destination, beside
// the source's within one scene. flags: 1 skips the "parent" graph, 2 the
// "source" graph, 4 appends the forward links of tree graphs.
QUILLON_API void CineItemCopyRefs(CineItem* destination, CineItem* source, uint32_t flags);

// A creation batch collects the items made in the scene; their packages
// hear ItemAddedDeferred, and DeferredComplete at the end. One at a time: a
// second begin fails (ZTe_ALREADYEXISTS). Abort drops the batch unended.
QUILLON_API void CinemaBatchCreateBegin(Cinema* scene);
QUILLON_API void CinemaBatchCreateEnd(Cinema* scene);
QUILLON_API void CinemaBatchCreateAbort(Cinema* scene);

// --- Names --------------------------------------------------------------------

// Null or "" clears the user name; undoable, marks the scene changed.
QUILLON_API void CineItemSetName(CineItem* item, const char* name);
QUILLON_API const char* CineItemName(CineItem* item);
// The display name, with an index when other items show the same text.
QUILLON_API const char* CineItemUniqueName(CineItem* item);
QUILLON_API int32_t CineItemUniqueIndex(CineItem* item);
QUILLON_API void CineItemSetUniqueIndex(CineItem* item, int32_t index);
QUILLON_API void CineItemInvalidateName(CineItem* item);

// The name itself for index 1; otherwise the name and the index in the
// current index style, written to buffer (which holds the name's length plus
// CINEMA_INDEX_ROOM bytes).
QUILLON_API const char* CinemaAppendIndex(const char* name, char* buffer, int index);
QUILLON_API int CinemaIndexStyle(void);
// ZTe_INVALIDARG for a style outside 0 to 4.
QUILLON_API ZTresult CinemaSetIndexStyle(int style);
// Strips a trailing index in place.
QUILLON_API char* CinemaRemoveIndex(char* name);
// Sets the base of untitled scene names ("untitled" at first; the caller
// keeps the text alive) and answers it; null only answers it.
QUILLON_API const char* CinemaDefineStrings(const char* untitled);

// --- Hierarchy ----------------------------------------------------------------
//
// Items form a tree through their scene's "parent" graph: a link goes from a
// child to its parent, children keep their order, and the items without a
// parent are the scene's roots in the graph's root order. Sub-items of an
// item are its children; sub-items of a scene (null item) are its roots. A
// scene argument picks the "parent" graph read (null: the item's scene).
// Type filters pass an item whose type is the code or derives from it; code
// arrays are zero-terminated.

// A parent makes it the item's parent at that place among its children (a
// negative index appends); null removes the item's parent. 0, or the refusal
// of the item type's package (1), or the graph's failure (ZTe_GRAPH_CYCLE for
// the item itself or one of its descendants). Undoable.
QUILLON_API int CineItemSetParent(CineItem* item, CineItem* parent, int32_t index);
QUILLON_API CineItem* CineItemParent(CineItem* item);
// The topmost ancestor; null for an item without parent.
QUILLON_API CineItem* CineItemRoot(CineItem* item);
// The nearest ancestor of the type (never the item itself), or null.
QUILLON_API CineItem* CineItemParentOfType(CineItem* item, int32_t type);
// With both null: 0.
QUILLON_API int CineSubItemCount(Cinema* scene, CineItem* item);
// Null past the last.
QUILLON_API CineItem* CineSubItemByIndex(Cinema* scene, CineItem* item, int index);
// -1 when sub is not there.
QUILLON_API int CineSubItemIndex(Cinema* scene, CineItem* item, CineItem* sub);
// Places a root in the root order (CinemaGraphRootSetPos).
QUILLON_API int CineSubItemSetRootIndex(Cinema* scene, CineItem* item, int index);
QUILLON_API int CineSubItemCountType(Cinema* scene, CineItem* item, int32_t type);
QUILLON_API CineItem* CineSubItemByIndexType(Cinema* scene, CineItem* item, int32_t type, int index);
QUILLON_API int CineSubItemCountByTypes(Cinema* scene, CineItem* item, const int32_t* types);
QUILLON_API CineItem* CineSubItemByIndexByTypes(Cinema* scene, CineItem* item, const int32_t* types,
                                                int index);
// Append the parent, its parent and so on; the children in order; the item
// and its descendants depth first, each before its children, leaving out
// items the array holds already. Each answers the number appended.
QUILLON_API int CineItemCollectParents(CineItem* item, OrdArray* out);
QUILLON_API int CineItemCollectChildren(CineItem* item, OrdArray* out);
QUILLON_API int CineItemCollectHierarchy(CineItem* item, OrdArray* out);

// --- Tags and extra data ------------------------------------------------------
//
// Four-character tags with texts, at most one per type, listed in ascending
// type order. Changes are undoable and send 0x12012 (a new tag) and 0x12011,
// or 0x12013 (a tag is removed).

QUILLON_API const char* CineItemGetTag(CineItem* item, uint32_t type);
// Sets or replaces the tag; a null text removes it. 1 (0 after a failure
// with no frame open).
QUILLON_API int CineItemSetTag(CineItem* item, uint32_t type, const char* text);
QUILLON_API int CineItemNumTags(CineItem* item);
// The type of the tag at an index below CineItemNumTags; its text through
// text when that is not null.
QUILLON_API uint32_t CineItemTagByIndex(CineItem* item, int index, const char** text);
// An extra-data slot on the items of the scene, or of every scene (null).
QUILLON_API XtraSlot* CineItemAllocXtra(Cinema* scene, uint32_t size);
QUILLON_API XtraSlot* CineItemAllocXtraF(Cinema* scene, uint32_t size, CinemaXtraFreeFn free, void* user);

// --- Channels ----------------------------------------------------------------
//
// An item's channels are numbered root type's package first, then each
// derived type's, then the extra packages in the order they were added, then
// the item's user channels. Index arguments must be valid.

typedef struct ChannelDef ChannelDef;
typedef struct TextHint TextHint;
typedef struct CinePackage CinePackage;

// What CineChannelGetInfo tells of one channel; fields that do not apply to
// the storage mode are zero.
typedef struct CineChannelInfo
{
    CineItem* item;
    int32_t index;
    const char* name;
    int32_t storageMode; // 1 integer, 2 float, 3 gradient, 4 custom, 5 other
    int32_t vectorMode;
    int32_t component; // the index minus the vector base within its own package
    void* valueType;   // integer and float: the value type; custom: the storage type
    void* evalType;
    const TextHint* hints;  // integer and float
    int32_t gradientInput;  // gradient: the input type code
    int32_t gradientOutput; // gradient: the output type code
    int32_t defaultInt;     // integer
    float defaultFloat;     // float
} CineChannelInfo;

// A user channel type of CineChannelSetType.
enum {
    CINECHAN_TYPE_FLOAT = 0,
    CINECHAN_TYPE_DISTANCE = 1,
    CINECHAN_TYPE_ANGLE = 2,
    CINECHAN_TYPE_PERCENT = 3,
    CINECHAN_TYPE_INTEGER = 4,
    CINECHAN_TYPE_BOOLEAN = 5,
};

QUILLON_API int32_t CineChannelCount(CineItem* item); // 0 for a null item
QUILLON_API ChannelDef* Item_Chan(CineItem* item, int32_t index);
QUILLON_API const char* CineChannelName(CineItem* item, int32_t index);
// The first channel of exactly that name, or -1.
QUILLON_API int32_t CineItemLookupChannel(CineItem* item, const char* name);
// The first user channel of that name (its index among all channels), or -1.
QUILLON_API int32_t CineItemLookupUserChannel(CineItem* item, const char* name);
// The package that defines the channel, or null for a user channel.
QUILLON_API CinePackage* CineChannelPackage(CineItem* item, int32_t index);
// The vector mode; component (when asked) is the channel's place in its vector.
QUILLON_API int32_t CineChannelVectorMode(CineItem* item, int32_t index, int32_t* component);
// Mode 2: the whole item; mode 0: the channel's vector; otherwise the channel
// alone. The first index, with the length in count.
QUILLON_API int32_t Item_ChanRange(CineItem* item, int32_t index, int32_t mode, int32_t* count);
// The channels of all items of the scene, in walk order; also stores every
// item's channel offset.
QUILLON_API int32_t Cinema_ChanCount(Cinema* scene);
QUILLON_API int32_t Item_ChanOffset(Cinema* scene, CineItem* item);
// The storage mode (1 integer, 2 float, 3 gradient, 4 custom, 5 other).
QUILLON_API int32_t CineChannelType(CineItem* item, int32_t index);
QUILLON_API int CineChannelIsInternal(CineItem* item, int32_t index);
QUILLON_API const TextHint* CineChannelIntHint(CineItem* item, int32_t index);
// The type values are stored in: the value type of integer and float kinds,
// the storage type of a custom channel; null for gradients and other kinds.
QUILLON_API void* CineChannelStorageType(CineItem* item, int32_t index);
// The type evaluation gives (the gradient stack type for a gradient).
QUILLON_API void* CineChannelEvalType(CineItem* item, int32_t index);
// 1 for a gradient channel, with its input and output type codes.
QUILLON_API int CineChannelGradient(CineItem* item, int32_t index, int32_t* input, int32_t* output);
// Components of a vector mode: 1, 2, 3, 3, 4 for modes 0-4; 0 otherwise.
QUILLON_API int32_t CineChannelVectorSize(int32_t mode);
// The vector modes "V", "XY", "XYZ", "RGB", "RGBA" (values 0-4).
QUILLON_API const TextHint* CineChannelVectorTextHints(void);
// Fills info (cleared first) and answers 1; 0 when there is no such channel.
QUILLON_API int CineChannelGetInfo(CineItem* item, int32_t index, CineChannelInfo* info);

// The index in b of the channel that matches a's channel at that index, or -1.
QUILLON_API int32_t CineItemMatchChannelIndex(CineItem* a, int32_t index, CineItem* b);
// 1 when the channel lies where both items carry the same packages in the
// same order, or is a user channel of the same value type on both.
QUILLON_API int CineChannelIsCommon(CineItem* a, int32_t index, CineItem* b);

// --- User channels -------------------------------------------------------------
//
// Every change applies to the whole instance family of the item (nothing
// when the family is refused), is undoable, and refuses package channels (0).
// A user channel is found on each member by its place among the user channels.

typedef struct CineChannelTag CineChannelTag;

// Adds the channels of a tag list (as CinePackageAddChannel reads it); 1 when
// every member took them.
QUILLON_API int CineItemAddChannel(CineItem* item, ...);
QUILLON_API int CineItemAddChannelTags(CineItem* item, const CineChannelTag* tags, int count);
// An "addChan" object that adds user channels to this item alone; null for a
// reference item.
QUILLON_API void* CineItemAddChannelToExport(CineItem* item);
// Removes the channel's whole vector.
QUILLON_API void CineItemRemChannel(CineItem* item, int32_t index);
// Moves the channel's vector to end before the channel at target; 0 when
// nothing moves.
QUILLON_API int CineItemMoveChannel(CineItem* item, int32_t index, int32_t target);
// Appends a copy of the source's channel to the destination alone; the copy's name.
QUILLON_API const char* CineItemDuplicateChannel(CineItem* destination, CineItem* source, int32_t index);
QUILLON_API int CineChannelSetName(CineItem* item, int32_t index, const char* name);
// type: CINECHAN_TYPE_*; another code changes nothing.
QUILLON_API int CineChannelSetType(CineItem* item, int32_t index, int32_t type);
QUILLON_API int CineChannelSetDefault(CineItem* item, int32_t index, double value);
// which: 0 the minimum, 1 the maximum.
QUILLON_API int CineChannelSetMinMaxHint(CineItem* item, int32_t index, int32_t which, double value);
QUILLON_API int CineChannelRemoveMinMaxHint(CineItem* item, int32_t index, int32_t which);
// A new empty hint table of three entries, owned by the scene.
QUILLON_API TextHint* UserChannelCreateHints(Cinema* scene);
// Copies the name keeping ".", "_", digits and letters, cut to fit size
// bytes; 1 when nothing was dropped or cut.
QUILLON_API int CineChannelNameVerify(const char* name, char* buffer, size_t size);
// 0 when the item has no channel of that name; else writes the name with the
// lowest number 1, 2, ... that no channel has and answers 1, or answers
// ZTe_INVALIDARG when that does not fit size bytes.
QUILLON_API int CineChannelUniqueName(CineItem* item, const char* name, char* buffer, size_t size);

// --- Channel references ----------------------------------------------------------
//
// In a channel graph, links from {item, -1} to {channel item, channel}.

QUILLON_API int CineChannelRefAdd(CinemaGraph* graph, CineItem* item, CineItem* channelItem, int32_t channel);
QUILLON_API int CineChannelRefRemove(CinemaGraph* graph, CineItem* item, CineItem* channelItem,
                                     int32_t channel);
QUILLON_API int32_t CineChannelRefCount(CinemaGraph* graph, CineItem* item);
QUILLON_API const CineChanNode* CineChannelRefByIndex(CinemaGraph* graph, CineItem* item, int32_t index);
QUILLON_API const CineChanNode* CineChannelRefLookup(CinemaGraph* graph, CineItem* item,
                                                     CineItem* channelItem, int32_t channel);

QUILLON_EXTERN_C_END
