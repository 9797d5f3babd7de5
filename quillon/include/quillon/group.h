// group.h -- groups: items of type "group" (type code 1) that gather items
// and channels of their scene, such as selection sets, assemblies and
// locked or hidden sets.
//
// Membership lives in two default graphs of every scene: "itemGroups" links
// a group to its member items, "chanGroups" links the node {group, -1} to
// its member channels {item, channel}, both in member order. A third graph,
// "groups", links the scene item (the first item of type code 48) to every
// top-level group; the module's listener keeps it in step as groups are
// added and parented. Groups nest through the ordinary item hierarchy. A
// group's type is its 'GTYP' item tag. All of it runs on the main thread and
// every change is undoable.
#pragma once

#include <stdint.h>

#include <sollum/hygraph.h>
#include <sollum/ord.h>

#include <quillon/cinema.h>
#include <quillon/export.h>

// The item type of groups, and the type whose first item links the
// top-level groups.
#define GROUP_ITEM_TYPE 1
#define GROUP_SCENE_ITEM_TYPE 48
// The item tag that holds a group's type: "assembly", "locked" or "hidden".
#define GROUP_TYPE_TAG 0x47545950u // 'GTYP'

// Group types (GroupType, GroupSetType)
enum {
    GROUP_TYPE_NONE = 0,
    GROUP_TYPE_ASSEMBLY = 1,
    GROUP_TYPE_LOCKED = 2,
    GROUP_TYPE_HIDDEN = 3,
};

// Scopes of the scans: which items, from the given one, are visited.
enum {
    GROUP_SCOPE_ITEM = 0,      // the item
    GROUP_SCOPE_HIERARCHY = 1, // the item and its descendants
    // The highest ancestor reached through parents with at most one child,
    // and its descendants.
    GROUP_SCOPE_BRANCH = 2,
    GROUP_SCOPE_SIBLINGS = 3, // the descendants of that ancestor's parent
    GROUP_SCOPE_ROOT = 4,     // the item's root and its descendants
};

// Called for each member: channel is -1 for item members; node is the
// listed group (item members) or its node {group, -1} (channel members).
// A non-zero result ends the scan.
typedef int (*GroupScanFn)(void* data, CineItem* item, int32_t channel, HyGraph* graph, const void* node,
                           int32_t index);

QUILLON_EXTERN_C_BEGIN

// Counted; the first start defines the "group" item type and the three
// graphs and attaches the listener. 1, or 0 after a failure.
QUILLON_API int GroupStartup(void);
QUILLON_API void GroupShutdown(void);

// The scene's "groups", "itemGroups" and "chanGroups" links (null when absent).
QUILLON_API HyGraph* GroupGraph(Cinema* scene);
QUILLON_API HyGraph* GroupItemGraph(Cinema* scene);
QUILLON_API HyGraph* GroupChanGraph(Cinema* scene);
// Low 32 bits 1 for the "itemGroups" (or "chanGroups") graph, else 0.
QUILLON_API int64_t GraphIsGroupItemGraph(CinemaGraph* graph);
QUILLON_API int64_t GraphIsGroupChanGraph(CinemaGraph* graph);

// Membership: 1 when something changed, 0 when the member was there
// (adding) or not there (removing). A null group removes the item from
// every group.
QUILLON_API int GroupAddItem(CineItem* group, CineItem* item);
QUILLON_API int GroupRemItem(CineItem* group, CineItem* item);
QUILLON_API int GroupAddChannel(CineItem* group, CineItem* item, int32_t channel);
QUILLON_API int GroupRemChannel(CineItem* group, CineItem* item, int32_t channel);
// Moves (or makes) the member at that position among the members; 1.
QUILLON_API int GroupSetItemPosition(CineItem* group, CineItem* item, int32_t position);
QUILLON_API int GroupSetChannelPosition(CineItem* group, CineItem* item, int32_t channel, int32_t position);
// kind 0: item members; otherwise channel members.
QUILLON_API int GroupMemberCount(CineItem* group, int32_t kind);
// The member's index, or -1.
QUILLON_API int GroupMemberItem(CineItem* group, CineItem* item);
QUILLON_API int GroupMemberChannel(CineItem* group, CineItem* item, int32_t channel);
// The first group the item (kind 0) or the channel (kind 1) belongs to, or null.
QUILLON_API CineItem* GroupGet(CineItem* item, int32_t channel, int32_t kind);

// Types: the low 32 bits of GroupType are a GROUP_TYPE_*. GroupSetType
// answers 0 and changes nothing when the group has a type already.
QUILLON_API int64_t GroupType(CineItem* group);
QUILLON_API int GroupSetType(CineItem* group, int32_t type);
QUILLON_API int GroupIsAssembly(CineItem* item);

// Visit the item members (kind 0) or channel members (kind 1) of the groups
// a scope lists, forward or from the last member back; 0, or the first
// non-zero result of fn. Any other kind visits nothing.
QUILLON_API int GroupScan(CineItem* item, int32_t kind, GroupScanFn fn, int32_t scope, void* data);
QUILLON_API int GroupScanRev(CineItem* item, int32_t kind, GroupScanFn fn, int32_t scope, void* data);
// Appends the items the scope lists, in scan order.
QUILLON_API void GroupHierarchyArray(CineItem* item, int32_t scope, OrdArray* out);

QUILLON_EXTERN_C_END
