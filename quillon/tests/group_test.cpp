// Tests of groups: the "group" type and its "mirror" channel, item and
// channel membership, the "groups" links from the scene item, instances of
// assemblies, group types, and the scans with their scopes.
#include <string.h>

#include <vector>

#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include <quillon/group.h>

#include "item_fixture.h"

namespace {

class GroupTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GroupStartup(), 1);
        started = true;
        // The scene item's type, which the scene file's loader would bring.
        ASSERT_EQ(CinePackageDefine("sceneItem"), 1);
        ASSERT_EQ(CineDefineType(GROUP_SCENE_ITEM_TYPE, 0, nullptr), GROUP_SCENE_ITEM_TYPE);
        sceneItem = CineItemCreate(scene, GROUP_SCENE_ITEM_TYPE);
        ASSERT_NE(sceneItem, nullptr);
    }
    void TearDown() override
    {
        if (started)
            GroupShutdown();
        SceneTest::TearDown();
    }

    CineItem* NewGroup() { return CineItemCreate(scene, GROUP_ITEM_TYPE); }

    std::vector<CineItem*> Members(CineItem* group)
    {
        std::vector<CineItem*> out;
        HyGraph* links = GroupItemGraph(scene);
        for (int32_t i = 0, n = HyGraphFwdCount(links, group); i < n; ++i)
            out.push_back(static_cast<CineItem*>(HyGraphFwdByIndex(links, group, i)));
        return out;
    }

    bool LinkedFromSceneItem(CineItem* group)
    {
        return HyGraphFwdTest(GroupGraph(scene), sceneItem, group) >= 0;
    }

    bool started = false;
    CineItem* sceneItem = nullptr;
};

TEST_F(GroupTest, TheGroupTypeHasAnInternalMirrorChannelReadingOff)
{
    CineItem* group = NewGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(CineTypeName(GROUP_ITEM_TYPE), "group");
    EXPECT_EQ(CineTypeIsMask(GROUP_ITEM_TYPE), 1);
    ASSERT_EQ(CineChannelCount(group), 1);
    EXPECT_STREQ(CineChannelName(group, 0), "mirror");
    CineChannelInfo info;
    ASSERT_EQ(CineChannelGetInfo(group, 0, &info), 1);
    EXPECT_EQ(info.storageMode, 1);
    EXPECT_EQ(info.defaultInt, 6);
    EXPECT_EQ(CineChannelIsInternal(group, 0), 1);
    char buffer[TEXTHINT_BUFSIZE];
    EXPECT_STREQ(TextHintEncode(6, CineChannelIntHint(group, 0), buffer), "off");
    EXPECT_STREQ(TextHintEncode(4, CineChannelIntHint(group, 0), buffer), "yw");

    CinemaGraph* items = CinemaGraphLookup(scene, "itemGroups");
    CinemaGraph* channels = CinemaGraphLookup(scene, "chanGroups");
    ASSERT_TRUE(items && channels && CinemaGraphLookup(scene, "groups"));
    EXPECT_EQ(CinemaGraphType(channels), static_cast<uint32_t>(CINEGRAPH_CHANNEL));
    EXPECT_EQ(GraphIsGroupItemGraph(items), 1);
    EXPECT_EQ(GraphIsGroupItemGraph(channels), 0);
    EXPECT_EQ(GraphIsGroupChanGraph(channels), 1);
}

TEST_F(GroupTest, MembershipOfItemsAndChannels)
{
    CineItem* group = NewGroup();
    CineItem* other = NewGroup();
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, locator);
    CineItem* c = CineItemCreate(scene, locator);
    EXPECT_EQ(GroupAddItem(group, a), 1);
    EXPECT_EQ(GroupAddItem(group, a), 0);
    EXPECT_EQ(GroupAddItem(group, b), 1);
    EXPECT_EQ(GroupAddItem(other, a), 1);
    EXPECT_EQ(GroupMemberCount(group, 0), 2);
    EXPECT_EQ(GroupMemberItem(group, b), 1);
    EXPECT_EQ(GroupMemberItem(group, c), -1);
    EXPECT_EQ(GroupGet(a, -1, 0), group);
    EXPECT_EQ(GroupGet(c, -1, 0), nullptr);
    EXPECT_EQ(GroupGet(a, -1, 7), nullptr);

    EXPECT_EQ(GroupSetItemPosition(group, c, 0), 1);
    EXPECT_EQ(Members(group), (std::vector<CineItem*>{c, a, b}));
    EXPECT_EQ(GroupSetItemPosition(group, b, 0), 1);
    EXPECT_EQ(Members(group), (std::vector<CineItem*>{b, c, a}));
    EXPECT_EQ(GroupRemItem(group, c), 1);
    EXPECT_EQ(GroupRemItem(group, c), 0);
    // Without a group: out of every group.
    EXPECT_EQ(GroupRemItem(nullptr, a), 1);
    EXPECT_EQ(Members(group), (std::vector<CineItem*>{b}));
    EXPECT_EQ(GroupMemberCount(other, 0), 0);

    EXPECT_EQ(GroupAddChannel(group, a, 0), 1);
    EXPECT_EQ(GroupAddChannel(group, a, 0), 0);
    EXPECT_EQ(GroupAddChannel(group, b, 0), 1);
    EXPECT_EQ(GroupMemberCount(group, 1), 2);
    EXPECT_EQ(GroupMemberChannel(group, b, 0), 1);
    EXPECT_EQ(GroupMemberChannel(group, c, 0), -1);
    EXPECT_EQ(GroupGet(b, 0, 1), group);
    EXPECT_EQ(GroupSetChannelPosition(group, b, 0, 0), 1);
    EXPECT_EQ(GroupMemberChannel(group, b, 0), 0);
    EXPECT_EQ(GroupRemChannel(group, a, 0), 1);
    EXPECT_EQ(GroupRemChannel(group, a, 0), 0);
    EXPECT_EQ(GroupMemberCount(group, 1), 1);
}

TEST_F(GroupTest, TopLevelGroupsAreLinkedFromTheSceneItem)
{
    CineItem* group = NewGroup();
    CineItem* holder = CineItemCreate(scene, locator);
    EXPECT_TRUE(LinkedFromSceneItem(group));
    ASSERT_EQ(CineItemSetParent(group, holder, -1), 0);
    EXPECT_FALSE(LinkedFromSceneItem(group));
    ASSERT_EQ(CineItemSetParent(group, nullptr, 0), 0);
    EXPECT_TRUE(LinkedFromSceneItem(group));

    // Undo puts back what the change did, no more.
    Step([&] { ASSERT_EQ(CineItemSetParent(group, holder, -1), 0); });
    EXPECT_FALSE(LinkedFromSceneItem(group));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_TRUE(LinkedFromSceneItem(group));
    EXPECT_EQ(HyGraphRevCount(GroupGraph(scene), group), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_FALSE(LinkedFromSceneItem(group));
}

TEST_F(GroupTest, InstancesOfAssembliesStartWithoutMembers)
{
    CineItem* member = CineItemCreate(scene, locator);
    CineItem* assembly = NewGroup();
    CineItem* plain = NewGroup();
    for (CineItem* g : {assembly, plain}) {
        ASSERT_EQ(GroupAddItem(g, member), 1);
        ASSERT_EQ(GroupAddChannel(g, member, 0), 1);
    }
    ASSERT_EQ(GroupSetType(assembly, GROUP_TYPE_ASSEMBLY), 1);

    CineItem* assemblyInstance = CineItemDuplicate(assembly, 0);
    CineItem* plainInstance = CineItemDuplicate(plain, 0);
    ASSERT_TRUE(assemblyInstance && plainInstance);
    EXPECT_EQ(GroupIsAssembly(assemblyInstance), 1);
    EXPECT_EQ(GroupMemberCount(assemblyInstance, 0), 0);
    EXPECT_EQ(GroupMemberCount(assemblyInstance, 1), 0);
    // Copies take item links only: the plain instance keeps its item members.
    EXPECT_EQ(GroupMemberCount(plainInstance, 0), 1);
    EXPECT_EQ(GroupMemberCount(plainInstance, 1), 0);
    EXPECT_EQ(GroupMemberCount(assembly, 0), 1);
    EXPECT_TRUE(LinkedFromSceneItem(assemblyInstance));
}

TEST_F(GroupTest, TypesAreSetOnce)
{
    CineItem* group = NewGroup();
    CineItem* notGroup = CineItemCreate(scene, locator);
    EXPECT_EQ(GroupType(group), GROUP_TYPE_NONE);
    EXPECT_EQ(GroupSetType(group, 9), 1); // no type: no tag
    EXPECT_EQ(CineItemGetTag(group, GROUP_TYPE_TAG), nullptr);
    EXPECT_EQ(GroupSetType(group, GROUP_TYPE_LOCKED), 1);
    EXPECT_EQ(GroupType(group), GROUP_TYPE_LOCKED);
    EXPECT_EQ(GroupSetType(group, GROUP_TYPE_HIDDEN), 0);
    EXPECT_STREQ(CineItemGetTag(group, GROUP_TYPE_TAG), "locked");
    EXPECT_EQ(GroupIsAssembly(group), 0);
    ASSERT_EQ(CineItemSetTag(group, GROUP_TYPE_TAG, "odd"), 1);
    EXPECT_EQ(GroupType(group), GROUP_TYPE_NONE);
    ASSERT_EQ(CineItemSetTag(notGroup, GROUP_TYPE_TAG, "assembly"), 1);
    EXPECT_EQ(GroupIsAssembly(notGroup), 0);
}

struct Visit
{
    CineItem* item;
    int32_t channel;
    int32_t index;
};

struct Visits
{
    std::vector<Visit> seen;
    size_t stopAt = 100; // the visit that answers non-zero
};

int Record(void* data, CineItem* item, int32_t channel, HyGraph*, const void*, int32_t index)
{
    auto* v = static_cast<Visits*>(data);
    v->seen.push_back({item, channel, index});
    return v->seen.size() == v->stopAt ? 42 : 0;
}

TEST_F(GroupTest, ScansVisitMembersForwardOrBackAndStopAtTheFirstAnswer)
{
    CineItem* group = NewGroup();
    CineItem* sub = NewGroup();
    ASSERT_EQ(CineItemSetParent(sub, group, -1), 0);
    std::vector<CineItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(CineItemCreate(scene, locator));
        ASSERT_EQ(GroupAddItem(group, items.back()), 1);
    }
    ASSERT_EQ(GroupAddItem(sub, items[0]), 1);
    ASSERT_EQ(GroupAddChannel(group, items[1], 0), 1);

    Visits v;
    EXPECT_EQ(GroupScan(group, 0, Record, GROUP_SCOPE_ITEM, &v), 0);
    ASSERT_EQ(v.seen.size(), 3u);
    EXPECT_EQ(v.seen[2].item, items[2]);
    EXPECT_EQ(v.seen[2].channel, -1);
    EXPECT_EQ(v.seen[2].index, 2);

    v = Visits{};
    v.stopAt = 2;
    EXPECT_EQ(GroupScanRev(group, 0, Record, GROUP_SCOPE_ITEM, &v), 42);
    ASSERT_EQ(v.seen.size(), 2u);
    EXPECT_EQ(v.seen[0].item, items[2]);
    EXPECT_EQ(v.seen[1].index, 1);

    // The group and its sub-group.
    v = Visits{};
    EXPECT_EQ(GroupScan(group, 0, Record, GROUP_SCOPE_HIERARCHY, &v), 0);
    EXPECT_EQ(v.seen.size(), 4u);
    EXPECT_EQ(v.seen[3].item, items[0]);

    v = Visits{};
    EXPECT_EQ(GroupScan(group, 1, Record, GROUP_SCOPE_HIERARCHY, &v), 0);
    ASSERT_EQ(v.seen.size(), 1u);
    EXPECT_EQ(v.seen[0].item, items[1]);
    EXPECT_EQ(v.seen[0].channel, 0);
    v = Visits{};
    EXPECT_EQ(GroupScan(group, 2, Record, GROUP_SCOPE_HIERARCHY, &v), 0);
    EXPECT_TRUE(v.seen.empty());
}

TEST_F(GroupTest, ScopesListTheirItems)
{
    // root -> p -> x -> {y, z}
    CineItem* root = NewGroup();
    CineItem* p = NewGroup();
    CineItem* x = NewGroup();
    CineItem* y = NewGroup();
    CineItem* z = NewGroup();
    ASSERT_EQ(CineItemSetParent(p, root, -1), 0);
    ASSERT_EQ(CineItemSetParent(x, p, -1), 0);
    ASSERT_EQ(CineItemSetParent(y, x, -1), 0);
    ASSERT_EQ(CineItemSetParent(z, x, -1), 0);
    struct Case
    {
        CineItem* item;
        int32_t scope;
        std::vector<CineItem*> listed;
    };
    const Case cases[] = {
        {y, GROUP_SCOPE_ITEM, {y}},
        {x, GROUP_SCOPE_HIERARCHY, {x, y, z}},
        {y, GROUP_SCOPE_BRANCH, {x, y, z}},          // x has two children
        {x, GROUP_SCOPE_BRANCH, {root, p, x, y, z}}, // up through single children
        {root, GROUP_SCOPE_BRANCH, {root, p, x, y, z}},
        {y, GROUP_SCOPE_SIBLINGS, {x, y, z}},
        {root, GROUP_SCOPE_SIBLINGS, {p, x, y, z}},
        {z, GROUP_SCOPE_ROOT, {root, p, x, y, z}},
        {x, 77, {x, y, z}},
    };
    for (const Case& k : cases) {
        OrdArray array = {};
        GroupHierarchyArray(k.item, k.scope, &array);
        std::vector<CineItem*> got(reinterpret_cast<CineItem**>(array.items),
                                   reinterpret_cast<CineItem**>(array.items) + array.count);
        EXPECT_EQ(got, k.listed) << "scope " << k.scope;
        OrdFree(&array);
    }
}

} // namespace
