// group.cpp -- groups: the module (the "group" item type with its "mirror"
// channel, the three default graphs and the listener that links top-level
// groups from the scene item), membership of items and channels, group
// types and the scans over a group and its sub-groups.
//
// Sections: graphs; the listener; scopes; the module; membership; types;
// scans.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/module.h>
#include <sollum/port.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>

#include <quillon/group.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

const char* const kGroupsGraph = "groups";
const char* const kItemGraph = "itemGroups";
const char* const kChanGraph = "chanGroups";

const TextHint kMirrorHints[] = {
    {0, "x"},     {1, "y"}, {2, "z"}, {3, "xw"}, {4, "yw"}, {5, "zw"}, {6, "off"}, {0, "=assembly-mirror"},
    {0, nullptr},
};

const char* const kTypeNames[] = {nullptr, "assembly", "locked", "hidden"};

ZtModuleCount s_groups;
int s_listener; // the listener's key on "cinema-db"

// --- Graphs --------------------------------------------------------------------------------------

HyGraph* Links(Cinema* scene, const char* name)
{
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, name) : nullptr;
    return graph ? CinemaGraphHyGraph(graph) : nullptr;
}

HyGraph* LinksOf(CineItem* item, const char* name)
{
    return item ? Links(CineItemContext(item), name) : nullptr;
}

// The links of a group, failing the caller's frame when its scene lacks the graph.
HyGraph* NeedLinks(CineItem* group, const char* name)
{
    HyGraph* links = LinksOf(group, name);
    if (!links)
        CkptRecover(ZTe_NOTFOUND);
    return links;
}

// --- The listener ---------------------------------------------------------------------------------

bool Replaying()
{
    return (UndoSysState() & UNDO_UNDOING) != 0;
}

void LinkFromSceneItem(CineItem* group)
{
    Cinema* scene = CineItemContext(group);
    HyGraph* links = Links(scene, kGroupsGraph);
    CineItem* sceneItem = CineItemByIndex(scene, GROUP_SCENE_ITEM_TYPE, 0);
    if (links && sceneItem)
        CkptRecover(HyGraphAddLink(links, sceneItem, group));
}

void ItemAdded(CineItem* item)
{
    if (CineItemSource(item)) {
        // An instance of an assembly starts without members.
        if (GroupIsAssembly(item)) {
            if (HyGraph* links = LinksOf(item, kItemGraph))
                while (void* member = HyGraphFwdByIndex(links, item, 0))
                    if (HyGraphDeleteLink(links, item, member) != 0)
                        break;
            if (HyGraph* links = LinksOf(item, kChanGraph)) {
                const CineChanNode node = {item, -1};
                HyGraphClearNode(links, &node);
            }
        }
        return;
    }
    if (!CineItemParent(item))
        LinkFromSceneItem(item);
}

void ParentChanged(CineItem* item)
{
    if (!CineItemParent(item)) {
        LinkFromSceneItem(item);
        return;
    }
    if (HyGraph* links = LinksOf(item, kGroupsGraph))
        HyGraphClearNode(links, item);
}

void Listener(void*, void*, uint32_t code, void* data)
{
    if (code != CINEV_ITEM_ADD && code != CINEV_ITEM_PARENT)
        return;
    auto* item = static_cast<CineItem*>(data);
    // Undo and redo restore the links the change made with it.
    if (!item || CineItemType(item) != GROUP_ITEM_TYPE || Replaying())
        return;
    // A failure here is the change's own: it is raised into its frame.
    if (code == CINEV_ITEM_ADD)
        ItemAdded(item);
    else
        ParentChanged(item);
}

// --- Scopes ------------------------------------------------------------------------------------------

// The highest ancestor reached from the item's parent through items with at
// most one child that have a parent; the item itself when it has no parent.
CineItem* Branch(CineItem* item)
{
    CineItem* at = CineItemParent(item);
    if (!at)
        return item;
    while (CineSubItemCount(nullptr, at) <= 1)
        if (CineItem* up = CineItemParent(at))
            at = up;
        else
            break;
    return at;
}

void AppendDescendants(CineItem* item, OrdArray* out)
{
    for (int i = 0, n = CineSubItemCount(nullptr, item); i < n; ++i)
        if (CineItem* child = CineSubItemByIndex(nullptr, item, i)) {
            OrdAppend(out, child);
            AppendDescendants(child, out);
        }
}

void ListScope(CineItem* item, int32_t scope, OrdArray* out)
{
    CineItem* start = item;
    bool withStart = true;
    switch (scope) {
    case GROUP_SCOPE_ITEM:
        OrdAppend(out, item);
        return;
    case GROUP_SCOPE_BRANCH:
        start = Branch(item);
        break;
    case GROUP_SCOPE_SIBLINGS: {
        CineItem* up = CineItemParent(Branch(item));
        if (CineItemParent(item) && up)
            start = up;
        withStart = false;
        break;
    }
    case GROUP_SCOPE_ROOT:
        if (CineItem* root = CineItemRoot(item))
            start = root;
        break;
    default:
        break;
    }
    if (withStart)
        OrdAppend(out, start);
    AppendDescendants(start, out);
}

// --- Scans -------------------------------------------------------------------------------------------

int Scan(CineItem* item, int32_t kind, GroupScanFn fn, int32_t scope, void* data, bool reverse)
{
    if (kind != 0 && kind != 1)
        return 0;
    OrdArray listed = {};
    return CkptInner(0, [&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &listed);
        ListScope(item, scope, &listed);
        HyGraph* links = LinksOf(item, kind == 0 ? kItemGraph : kChanGraph);
        if (!links)
            return 0;
        for (uint32_t l = 0; l < listed.count; ++l) {
            auto* group = OrdAt<CineItem>(&listed, l);
            const CineChanNode groupNode = {group, -1};
            const void* node = kind == 0 ? static_cast<const void*>(group) : &groupNode;
            const int32_t n = HyGraphFwdCount(links, node);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t index = reverse ? n - 1 - k : k;
                void* member = HyGraphFwdByIndex(links, node, index);
                if (!member)
                    continue;
                int result;
                if (kind == 0) {
                    result = fn(data, static_cast<CineItem*>(member), -1, links, node, index);
                } else {
                    auto* channel = static_cast<CineChanNode*>(member);
                    result = fn(data, channel->item, channel->channel, links, node, index);
                }
                if (result)
                    return result;
            }
        }
        return 0;
    });
}

} // namespace

extern "C" {

// --- The module --------------------------------------------------------------------------------------

int GroupStartup(void)
{
    return ZtModuleStart(s_groups, [] {
        ZtModuleRequire(PortsStartup, PortsShutdown);
        if (!CinemaStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { CinemaShutdown(); });
        ZtModuleRequire(HyGraphStartup, HyGraphShutdown);
        // The type lasts as long as the scene module's run.
        if (!CinePackageFind("group")) {
            if (!CinePackageDefine("group"))
                CkptRecover(ZTe_FAILED);
            CkptMethod(CinePackageSetLocal(
                nullptr, nullptr, [](CineItem*, void*, int32_t, void*) {}, 0));
            if (!CinePackageAddChannel(nullptr, CINECHAN_BEGIN, "mirror", 1, nullptr, CINECHAN_INTEGER, 6,
                                       CINECHAN_HINTS, kMirrorHints, 0, CINECHAN_INTERNAL, CINECHAN_BEGIN,
                                       nullptr))
                CkptRecover(ZTe_FAILED);
            CineDefineType(GROUP_ITEM_TYPE, 0, nullptr);
            CineTypeAddTag(GROUP_ITEM_TYPE, "isMaskItem", ".");
        }
        CinemaGraphDefault(kGroupsGraph, CINEGRAPH_ITEM);
        CinemaGraphDefault(kItemGraph, CINEGRAPH_ITEM);
        CinemaGraphDefault(kChanGraph, CINEGRAPH_CHANNEL);
        if (!GlobalPortAttach("cinema-db", &s_listener, Listener))
            CkptRecover(ZTe_FAILED);
        GlobalPortSetFilter("cinema-db", &s_listener, 0x12000, 0);
    });
}

void GroupShutdown(void)
{
    ZtModuleStop(s_groups, [] {
        GlobalPortDetach("cinema-db", &s_listener);
        HyGraphShutdown();
        CinemaShutdown();
        PortsShutdown();
    });
}

// --- Graphs --------------------------------------------------------------------------------------------

HyGraph* GroupGraph(Cinema* scene)
{
    return Links(scene, kGroupsGraph);
}

HyGraph* GroupItemGraph(Cinema* scene)
{
    return Links(scene, kItemGraph);
}

HyGraph* GroupChanGraph(Cinema* scene)
{
    return Links(scene, kChanGraph);
}

int64_t GraphIsGroupItemGraph(CinemaGraph* graph)
{
    return graph && strcmp(CinemaGraphName(graph), kItemGraph) == 0 ? 1 : 0;
}

int64_t GraphIsGroupChanGraph(CinemaGraph* graph)
{
    return graph && strcmp(CinemaGraphName(graph), kChanGraph) == 0 ? 1 : 0;
}

// --- Membership ------------------------------------------------------------------------------------------

int GroupAddItem(CineItem* group, CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner(0, [&] {
        HyGraph* links = NeedLinks(group, kItemGraph);
        if (HyGraphFwdTest(links, group, item) >= 0)
            return 0;
        CkptRecover(HyGraphAddLink(links, group, item));
        return 1;
    });
}

int GroupRemItem(CineItem* group, CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner(0, [&] {
        if (!group) {
            if (HyGraph* links = LinksOf(item, kItemGraph))
                HyGraphDeleteNode(links, item);
            return 1;
        }
        HyGraph* links = NeedLinks(group, kItemGraph);
        if (HyGraphFwdTest(links, group, item) < 0)
            return 0;
        return HyGraphDeleteLink(links, group, item) == 0 ? 1 : 0;
    });
}

int GroupAddChannel(CineItem* group, CineItem* item, int32_t channel)
{
    ZT_ASSERT_MAIN_THREAD();
    const CineChanNode from = {group, -1};
    const CineChanNode to = {item, channel};
    return CkptInner(0, [&] {
        HyGraph* links = NeedLinks(group, kChanGraph);
        if (HyGraphFwdTest(links, &from, &to) >= 0)
            return 0;
        CkptRecover(HyGraphAddLink(links, &from, &to));
        return 1;
    });
}

int GroupRemChannel(CineItem* group, CineItem* item, int32_t channel)
{
    ZT_ASSERT_MAIN_THREAD();
    const CineChanNode from = {group, -1};
    const CineChanNode to = {item, channel};
    return CkptInner(0, [&] {
        HyGraph* links = NeedLinks(group, kChanGraph);
        if (HyGraphFwdTest(links, &from, &to) < 0)
            return 0;
        return HyGraphDeleteLink(links, &from, &to) == 0 ? 1 : 0;
    });
}

int GroupSetItemPosition(CineItem* group, CineItem* item, int32_t position)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner(0, [&] {
        CkptRecover(HyGraphSetLink(NeedLinks(group, kItemGraph), group, position, item, -1));
        return 1;
    });
}

int GroupSetChannelPosition(CineItem* group, CineItem* item, int32_t channel, int32_t position)
{
    ZT_ASSERT_MAIN_THREAD();
    const CineChanNode from = {group, -1};
    const CineChanNode to = {item, channel};
    return CkptInner(0, [&] {
        CkptRecover(HyGraphSetLink(NeedLinks(group, kChanGraph), &from, position, &to, -1));
        return 1;
    });
}

int GroupMemberCount(CineItem* group, int32_t kind)
{
    const CineChanNode node = {group, -1};
    HyGraph* links = LinksOf(group, kind == 0 ? kItemGraph : kChanGraph);
    if (!links)
        return 0;
    return kind == 0 ? HyGraphFwdCount(links, group) : HyGraphFwdCount(links, &node);
}

int GroupMemberItem(CineItem* group, CineItem* item)
{
    HyGraph* links = LinksOf(group, kItemGraph);
    return links ? HyGraphFwdTest(links, group, item) : -1;
}

int GroupMemberChannel(CineItem* group, CineItem* item, int32_t channel)
{
    const CineChanNode from = {group, -1};
    const CineChanNode to = {item, channel};
    HyGraph* links = LinksOf(group, kChanGraph);
    return links ? HyGraphFwdTest(links, &from, &to) : -1;
}

CineItem* GroupGet(CineItem* item, int32_t channel, int32_t kind)
{
    if (kind == 0) {
        HyGraph* links = LinksOf(item, kItemGraph);
        return links ? static_cast<CineItem*>(HyGraphRevByIndex(links, item, 0)) : nullptr;
    }
    if (kind == 1) {
        const CineChanNode node = {item, channel};
        HyGraph* links = LinksOf(item, kChanGraph);
        auto* group = links ? static_cast<CineChanNode*>(HyGraphRevByIndex(links, &node, 0)) : nullptr;
        return group ? group->item : nullptr;
    }
    return nullptr;
}

// --- Types ----------------------------------------------------------------------------------------------

int64_t GroupType(CineItem* group)
{
    const char* text = CineItemGetTag(group, GROUP_TYPE_TAG);
    for (int32_t type = GROUP_TYPE_ASSEMBLY; text && type <= GROUP_TYPE_HIDDEN; ++type)
        if (strcmp(text, kTypeNames[type]) == 0)
            return type;
    return GROUP_TYPE_NONE;
}

int GroupSetType(CineItem* group, int32_t type)
{
    ZT_ASSERT_MAIN_THREAD();
    const char* text = CineItemGetTag(group, GROUP_TYPE_TAG);
    if (text && text[0])
        return 0;
    return CkptInner(0, [&] {
        const bool named = type >= GROUP_TYPE_ASSEMBLY && type <= GROUP_TYPE_HIDDEN;
        CineItemSetTag(group, GROUP_TYPE_TAG, named ? kTypeNames[type] : nullptr);
        CineItemInvalidateName(group);
        return 1;
    });
}

int GroupIsAssembly(CineItem* item)
{
    if (!item || CineItemType(item) != GROUP_ITEM_TYPE)
        return 0;
    const char* text = CineItemGetTag(item, GROUP_TYPE_TAG);
    return text && strcmp(text, kTypeNames[GROUP_TYPE_ASSEMBLY]) == 0 ? 1 : 0;
}

// --- Scans ------------------------------------------------------------------------------------------------

int GroupScan(CineItem* item, int32_t kind, GroupScanFn fn, int32_t scope, void* data)
{
    return Scan(item, kind, fn, scope, data, false);
}

int GroupScanRev(CineItem* item, int32_t kind, GroupScanFn fn, int32_t scope, void* data)
{
    return Scan(item, kind, fn, scope, data, true);
}

void GroupHierarchyArray(CineItem* item, int32_t scope, OrdArray* out)
{
    CkptInnerVoid([&] { ListScope(item, scope, out); });
}

} // extern "C"
