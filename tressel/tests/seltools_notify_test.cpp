// Selection notifiers: the per-type notifier of select commands, the
// "select.event" and "graphs.event" servers, and the interaction-mode
// contexts.
#include <string>
#include <vector>

#include <sollum/notify.h>
#include <sollum/xcom.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2notify.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/imap.h>

#include "seltools_test_util.h"

namespace {

using seltest::Fixture;

struct Heard
{
    std::vector<uint32_t> flags;
};

void Hear(void* data, uint32_t flags, void*)
{
    static_cast<Heard*>(data)->flags.push_back(flags);
}

void Nothing(void*, int32_t) {}

// An object released with its scope.
struct Held
{
    void* object;
    ~Held()
    {
        if (object)
            XObjectRelease(object);
    }
};

TEST_F(Fixture, PerTypeNotifierTellsWhenVerticesComeAndGo)
{
    if (!HostTestServer("command", "seltest.vertA")) {
        CmdDefine("seltest.vertA", Nothing);
        CmdDefineSelNotifier(SELTYPE_VERX);
        CmdDefine("seltest.vertB", Nothing);
        CmdDefineSelNotifier(SELTYPE_VERX);
    }
    EXPECT_TRUE(HostTestServer("notifier", "notifer.selection.vertex"));
    Held a{CmdSysSpawn(0, "seltest.vertA")};
    Held b{CmdSysSpawn(0, "seltest.vertB")};
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(b.object, nullptr);
    Heard heard;
    Held client{CommandNotify_CreateClientObject("vertex client", &heard, Hear)};
    ASSERT_EQ(CommandNotifyAddClient(a.object, -1, client.object), ZTe_OK);
    std::vector<MeshVertex*> v;
    Quad(&v);
    // Each change sends on every element event of the type (select, and
    // the priority events that come with it): the first tells whether
    // vertices started or stopped existing.
    auto sent = [&](auto&& change) {
        heard.flags.clear();
        change();
        return heard.flags;
    };
    std::vector<uint32_t> first = sent([&] { SelIntegrateVertex(SELMODE_ADD, v[0], nullptr); });
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], 5u);
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_EQ(first[i], 1u);
    EXPECT_EQ(sent([&] { SelIntegrateVertex(SELMODE_ADD, v[1], nullptr); }), (std::vector<uint32_t>{1}));
    std::vector<uint32_t> dropped = sent([&] { SelDrop(SELTYPE_VERX); });
    ASSERT_FALSE(dropped.empty());
    EXPECT_EQ(dropped[0], 5u);
    CommandNotifyRemoveClient(a.object, client.object);
}

TEST_F(Fixture, SelectEventExistFiresOnChangeOfExistence)
{
    Held n{NotifySysSpawn("select.event", "vertex exist")};
    ASSERT_NE(n.object, nullptr);
    Heard heard;
    Held client{CommandNotify_CreateClientObject("exist client", &heard, Hear)};
    ASSERT_EQ(NotifierAddClient(n.object, client.object), ZTe_OK);
    std::vector<MeshVertex*> v;
    Quad(&v);
    SelIntegrateVertex(SELMODE_ADD, v[0], nullptr);
    SelIntegrateVertex(SELMODE_ADD, v[1], nullptr);
    SelIntegrateVertex(SELMODE_REMOVE, v[0], nullptr);
    SelIntegrateVertex(SELMODE_REMOVE, v[1], nullptr);
    EXPECT_EQ(heard.flags, (std::vector<uint32_t>{1, 1}));
    NotifierRemoveClient(n.object, client.object);

    // An unknown type name fails the notifier's creation.
    EXPECT_EQ(NotifySysSpawn("select.event", "nosuchtype"), nullptr);
}

TEST_F(Fixture, MeshesEventTestsTheEventMask)
{
    Held n{NotifySysSpawn("meshes.event", "+p +d")};
    ASSERT_NE(n.object, nullptr);
    Heard heard;
    Held client{CommandNotify_CreateClientObject("mesh client", &heard, Hear)};
    ASSERT_EQ(NotifierAddClient(n.object, client.object), ZTe_OK);
    Vertex(0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    EXPECT_TRUE(heard.flags.empty());
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    EXPECT_EQ(heard.flags, (std::vector<uint32_t>{4}));
    NotifierRemoveClient(n.object, client.object);
    // No event in the word: the notifier is not made.
    EXPECT_EQ(NotifySysSpawn("meshes.event", "+l"), nullptr);
}

TEST_F(Fixture, GraphsEventHearsOnlyItsGraph)
{
    CinemaGraph* parent = CinemaGraphLookup(scene, "parent");
    if (!parent)
        parent = CinemaGraphCreate(scene, "parent", CINEGRAPH_ITEM | CINEGRAPH_TREE);
    CinemaGraph* other = CinemaGraphCreate(scene, "seltest.other", CINEGRAPH_ITEM);
    ASSERT_TRUE(parent && other);
    Held n{NotifySysSpawn("graphs.event", "parent +l")};
    ASSERT_NE(n.object, nullptr);
    Heard heard;
    Held client{CommandNotify_CreateClientObject("graph client", &heard, Hear)};
    ASSERT_EQ(NotifierAddClient(n.object, client.object), ZTe_OK);
    CineLinkEvent link = {other, nullptr, nullptr, -1, -1};
    Cinema_OutEvent(scene, CINEV_LINK_ADD, &link);
    EXPECT_TRUE(heard.flags.empty());
    link.graph = parent;
    Cinema_OutEvent(scene, CINEV_LINK_ADD, &link);
    Cinema_OutEvent(scene, CINEV_ITEM_NAME, &link); // not a link event
    EXPECT_EQ(heard.flags, (std::vector<uint32_t>{2}));
    NotifierRemoveClient(n.object, client.object);
}

TEST_F(Fixture, InputContextsFollowTheTopmostType)
{
    std::vector<MeshVertex*> v;
    Quad(&v);
    const uint32_t before = IMRefreshCount();
    SelIntegrateVertex(SELMODE_SET, v[0], nullptr); // vertices become current
    EXPECT_EQ(IMRefreshCount(), before + 1);
    SelIntegrateVertex(SELMODE_ADD, v[1], nullptr);
    SelIntegrateVertex(SELMODE_ADD, v[2], nullptr);
    EXPECT_EQ(IMRefreshCount(), before + 1);
    int32_t level = 0;
    EXPECT_EQ(IMTestContext(".itemMode", &level), 1);
    EXPECT_EQ(IMTestContext(".componentMode", &level), 0);
    EXPECT_EQ(level, 10);
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_NE(item, nullptr);
    SelSelectElement(SELTYPE_ITEM, item);
    SelSetCurrentType(SELTYPE_ITEM);
    EXPECT_EQ(IMRefreshCount(), before + 2);
    EXPECT_EQ(IMTestContext(".itemMode", &level), 0);
    EXPECT_EQ(IMTestContext(".componentMode", &level), 1);
}

} // namespace
