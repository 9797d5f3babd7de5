// Hyper graphs: links kept forward and back, positions, refusals, nested
// graphs copied on write, mapping, node removal, undo and redo with their
// mirrored events, packets and the exported object.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/hygraph.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <assert_made.h>

namespace {

// Nodes are the addresses of these.
int a, b, c, d, x, y, z;

struct Owner
{
    const void* unmapped = nullptr; // the node the map function has no counterpart for
    int refuseUnlink = 0;
    ZTresult refuseLink = ZTe_OK;
};

uint32_t Hash(void*, const void* node)
{
    return HashPointerIndex(node);
}
int Compare(void*, const void* p, const void* q)
{
    return p == q ? 0 : 1;
}
ZTresult AllowLink(void* owner, const void*, const void*)
{
    return static_cast<Owner*>(owner)->refuseLink;
}
int AllowUnlink(void* owner, const void*, const void*)
{
    return static_cast<Owner*>(owner)->refuseUnlink;
}
void* Map(void* owner, const void* node, void*)
{
    return node == static_cast<Owner*>(owner)->unmapped ? nullptr : const_cast<void*>(node);
}

const HyGraphClass kClass = {0, Hash, Compare, AllowLink, AllowUnlink, Map};

struct Heard
{
    uint32_t code;
    const void* from;
    const void* to;
    bool operator==(const Heard& o) const { return code == o.code && from == o.from && to == o.to; }
};
std::vector<Heard> g_events;
void Listen(void*, void*, uint32_t code, void* data)
{
    auto* e = static_cast<HyGraphEvent*>(data);
    g_events.push_back({code, e->from, e->to});
}

std::vector<const void*> Fwd(HyGraph* g, const void* node)
{
    std::vector<const void*> out;
    for (int32_t i = 0; i < HyGraphFwdCount(g, node); ++i)
        out.push_back(HyGraphFwdByIndex(g, node, i));
    return out;
}
std::vector<const void*> Rev(HyGraph* g, const void* node)
{
    std::vector<const void*> out;
    for (int32_t i = 0; i < HyGraphRevCount(g, node); ++i)
        out.push_back(HyGraphRevByIndex(g, node, i));
    return out;
}
using Nodes = std::vector<const void*>;

class Graphs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(HyGraphStartup(), 1);
        g_events.clear();
        graph = HyGraphCreate(&kClass, &owner);
        ASSERT_MADE(graph);
        PortAttach(HyGraphPort(graph), this, Listen);
    }
    void TearDown() override
    {
        HyGraphDestroy(graph);
        HyGraphShutdown();
    }
    Owner owner;
    HyGraph* graph = nullptr;
};

TEST_F(Graphs, LinksAreKeptForwardAndBack)
{
    EXPECT_EQ(HyGraphAddLink(graph, &a, &b), ZTe_OK);
    EXPECT_EQ(HyGraphAddLink(graph, &a, &b), ZTe_OK); // already there
    const std::vector<Heard> once = {{HYGRAPH_BEFORE_ADD, &a, &b}, {HYGRAPH_AFTER_ADD, &a, &b}};
    EXPECT_EQ(g_events, once);
    HyGraphAddLink(graph, &a, &c);
    HyGraphAddLink(graph, &d, &c);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b, &c}));
    EXPECT_EQ(Rev(graph, &c), (Nodes{&a, &d}));
    EXPECT_EQ(HyGraphFwdTest(graph, &a, &c), 1);
    EXPECT_EQ(HyGraphRevTest(graph, &c, &d), 1);
    EXPECT_EQ(HyGraphFwdTest(graph, &a, &d), -1);
    EXPECT_EQ(HyGraphFwdCount(graph, &z), 0);
    EXPECT_EQ(HyGraphFwdByIndex(graph, &a, 2), nullptr);
    EXPECT_EQ(HyGraphFwdByIndex(graph, &a, -1), nullptr);
    EXPECT_EQ(HyGraphLocalCount(graph, &a, 1), 2);
    EXPECT_EQ(HyGraphLocalCount(graph, &b, 1), -1) << "b has only a reverse list";

    g_events.clear();
    EXPECT_EQ(HyGraphDeleteLink(graph, &a, &b), 0);
    EXPECT_EQ(HyGraphDeleteLink(graph, &a, &b), 1);
    EXPECT_EQ(HyGraphDeleteLink(graph, &z, &b), 1);
    const std::vector<Heard> removed = {{HYGRAPH_BEFORE_REMOVE, &a, &b}, {HYGRAPH_AFTER_REMOVE, &a, &b}};
    EXPECT_EQ(g_events, removed);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&c}));
    EXPECT_EQ(Rev(graph, &b), Nodes{});
}

TEST_F(Graphs, SetLinkMovesOrInsertsAtPositions)
{
    HyGraphAddLink(graph, &a, &b);
    HyGraphAddLink(graph, &a, &c);
    HyGraphAddLink(graph, &d, &c);
    g_events.clear();
    EXPECT_EQ(HyGraphSetLink(graph, &a, 0, &c, -1), ZTe_OK);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&c, &b}));
    EXPECT_EQ(Rev(graph, &c), (Nodes{&a, &d})) << "the reverse list keeps its order";
    const std::vector<Heard> moved = {{HYGRAPH_BEFORE_MOVE, &a, &c}, {HYGRAPH_AFTER_MOVE, &a, &c}};
    EXPECT_EQ(g_events, moved);
    g_events.clear();
    EXPECT_EQ(HyGraphSetLink(graph, &a, -1, &c, -1), ZTe_OK); // where it is: nothing
    EXPECT_EQ(HyGraphSetLink(graph, &a, 99, &c, -5), ZTe_OK); // clamped
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b, &c}));
    EXPECT_EQ(Rev(graph, &c), (Nodes{&a, &d}));
    // A new link: -1 is the end; other indices are clamped to the list.
    EXPECT_EQ(HyGraphSetLink(graph, &d, -7, &b, 0), ZTe_OK);
    EXPECT_EQ(Fwd(graph, &d), (Nodes{&b, &c}));
    EXPECT_EQ(Rev(graph, &b), (Nodes{&d, &a}));
}

TEST_F(Graphs, OwnerRefusals)
{
    HyGraphAddLink(graph, &a, &b);
    owner.refuseUnlink = 1;
    g_events.clear();
    EXPECT_EQ(HyGraphDeleteLink(graph, &a, &b), 1);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b}));
    owner.refuseLink = ZTe_NOACCESS;
    EXPECT_EQ(HyGraphAddLink(graph, &a, &c), ZTe_NOACCESS);
    EXPECT_EQ(HyGraphSetLink(graph, &a, 0, &c, 0), ZTe_NOACCESS);
    EXPECT_EQ(HyGraphAddLink(graph, &a, &b), ZTe_OK) << "an existing link is not asked about";
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b}));
}

TEST_F(Graphs, ClearAndDeleteNodes)
{
    HyGraphAddLink(graph, &a, &b);
    HyGraphAddLink(graph, &b, &c);
    HyGraphAddLink(graph, &d, &b);
    g_events.clear();
    HyGraphClearNode(graph, &b);
    EXPECT_EQ(HyGraphFwdCount(graph, &b), 0);
    EXPECT_EQ(HyGraphRevCount(graph, &b), 0);
    EXPECT_EQ(HyGraphFwdCount(graph, &a), 0);
    EXPECT_EQ(HyGraphRevCount(graph, &c), 0);
    ASSERT_EQ(g_events.size(), 6u);
    EXPECT_EQ(g_events[0], (Heard{HYGRAPH_BEFORE_REMOVE, &b, &c})) << "forward links first";
    EXPECT_EQ(g_events[2], (Heard{HYGRAPH_BEFORE_REMOVE, &d, &b})) << "then reverse links, last first";

    HyGraphAddLink(graph, &b, &c);
    HyGraphDeleteNode(graph, &b);
    EXPECT_EQ(HyGraphLocalCount(graph, &b, 1), -1) << "its record is gone";
    EXPECT_EQ(HyGraphRevCount(graph, &c), 0);
    OrdArray nodes = {};
    HyGraphPacketsToList(graph, &nodes);
    EXPECT_EQ(nodes.count, 3u); // a, c and d keep their (empty) records
    OrdFree(&nodes);
}

TEST_F(Graphs, UndoAndRedoAreMirroredByEvents)
{
    ASSERT_EQ(UndoSysStartup(), 1);
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    ASSERT_TRUE(UndoBlockIsEmpty()) << "the undo block could not begin";
    HyGraphAddLink(graph, &a, &b);
    UndoBlockEnd();
    g_events.clear();
    UndoSysUndo(0);
    EXPECT_EQ(HyGraphFwdCount(graph, &a), 0);
    EXPECT_EQ(HyGraphRevCount(graph, &b), 0);
    const std::vector<Heard> undone = {{HYGRAPH_BEFORE_REMOVE, &a, &b}, {HYGRAPH_AFTER_REMOVE, &a, &b}};
    EXPECT_EQ(g_events, undone);
    g_events.clear();
    UndoSysRedo(0);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b}));
    const std::vector<Heard> redone = {{HYGRAPH_BEFORE_ADD, &a, &b}, {HYGRAPH_AFTER_ADD, &a, &b}};
    EXPECT_EQ(g_events, redone);

    // A removed node comes back with its links.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    ASSERT_TRUE(UndoBlockIsEmpty()) << "the undo block could not begin";
    HyGraphDeleteNode(graph, &a);
    UndoBlockEnd();
    EXPECT_EQ(HyGraphLocalCount(graph, &a, 1), -1);
    UndoSysUndo(0);
    EXPECT_EQ(Fwd(graph, &a), (Nodes{&b}));
    EXPECT_EQ(Rev(graph, &b), (Nodes{&a}));
    UndoSysRedo(0);
    EXPECT_EQ(HyGraphFwdCount(graph, &a), 0);
    UndoSysClear(); // frees the removed record
    UndoSysShutdown();
}

// --- Nested graphs -----------------------------------------------------------------------

class Nested : public Graphs
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Graphs::SetUp());
        sub = HyGraphCreate(&kClass, &owner);
        ASSERT_MADE(sub);
        ASSERT_EQ(HyGraphAddLink(sub, &x, &y), ZTe_OK);
        HyGraphAddSubgraph(graph, sub);
        ASSERT_EQ(HyGraphParentGraph(sub), graph);
        g_events.clear();
    }
    void TearDown() override
    {
        if (sub) {
            HyGraphRemSubgraph(graph, sub);
            EXPECT_EQ(HyGraphParentGraph(sub), nullptr);
            HyGraphDestroy(sub);
        }
        Graphs::TearDown();
    }
    HyGraph* sub = nullptr;
};

TEST_F(Nested, SubgraphLinksAreSeenAndCopiedOnWrite)
{
    EXPECT_EQ(HyGraphParentGraph(sub), graph);
    HyGraphAddSubgraph(graph, sub); // already there: nothing
    EXPECT_EQ(Fwd(graph, &x), (Nodes{&y}));
    EXPECT_EQ(HyGraphLocalCount(graph, &x, 1), -1) << "no record of its own yet";
    EXPECT_EQ(HyGraphAddLink(graph, &x, &z), ZTe_OK);
    EXPECT_EQ(Fwd(graph, &x), (Nodes{&y, &z}));
    EXPECT_EQ(HyGraphLocalCount(graph, &x, 1), 2);
    EXPECT_EQ(Rev(graph, &y), (Nodes{&x}));
    EXPECT_EQ(Fwd(sub, &x), (Nodes{&y})) << "the subgraph is unchanged";
    EXPECT_EQ(HyGraphIsEmpty(graph), 0);

    // Deleting the copied link leaves the subgraph's.
    EXPECT_EQ(HyGraphDeleteLink(graph, &x, &y), 0);
    EXPECT_EQ(Fwd(graph, &x), (Nodes{&z}));
    EXPECT_EQ(Fwd(sub, &x), (Nodes{&y}));
}

TEST_F(Nested, LocalClearHidesTheSubgraphsList)
{
    HyGraphLocalClear(graph, &x, 1);
    EXPECT_EQ(HyGraphFwdCount(graph, &x), 0);
    EXPECT_EQ(HyGraphLocalCount(graph, &x, 1), 0);
    EXPECT_EQ(HyGraphLocalTest(graph, &x, &y, 1), -1);
    EXPECT_EQ(HyGraphFwdCount(sub, &x), 1);
    EXPECT_EQ(HyGraphRevCount(graph, &y), 1) << "only the forward side was hidden";
}

TEST_F(Nested, UnmappedNodesAreLeftOutOfCopies)
{
    owner.unmapped = &y;
    HyGraphAddLink(graph, &x, &z);
    EXPECT_EQ(Fwd(graph, &x), (Nodes{&z}));
    EXPECT_EQ(HyGraphLocalTest(graph, &x, &z, 1), 0);
    EXPECT_EQ(HyGraphLocalByIndex(graph, &x, 1, 0), &z);
}

TEST_F(Nested, CleanupSublinksCopiesListsWithUnmappedNodes)
{
    owner.unmapped = &y;
    HyGraphCleanupSublinks(graph);
    EXPECT_EQ(HyGraphLocalCount(graph, &x, 1), 0) << "x's copy leaves y out";
    EXPECT_EQ(HyGraphLocalCount(graph, &y, 0), -1) << "y maps to nothing: not copied";
}

TEST_F(Nested, DeletingANodeClearsItInParentsToo)
{
    HyGraph* inner = HyGraphCreate(&kClass, &owner);
    ASSERT_MADE(inner);
    HyGraphAddSubgraph(sub, inner);
    HyGraphAddLink(inner, &c, &d);
    HyGraphAddLink(graph, &x, &z);
    HyGraphAddLink(sub, &x, &d);
    EXPECT_EQ(Fwd(graph, &x), (Nodes{&y, &z}));
    HyGraphDeleteNode(sub, &x);
    EXPECT_EQ(HyGraphFwdCount(sub, &x), 0);
    EXPECT_EQ(HyGraphFwdCount(graph, &x), 0) << "the parent's copy was cleared as well";
    EXPECT_EQ(Fwd(sub, &c), (Nodes{&d})) << "seen through the inner graph";
    HyGraphRemSubgraph(sub, inner);
    HyGraphDestroy(inner);
}

// The graph module started for a test of graphs made in the test.
class GraphModule : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(HyGraphStartup(), 1); }
    void TearDown() override { HyGraphShutdown(); }
};

using HyGraphEmpty = GraphModule;

TEST_F(HyGraphEmpty, OnlyASubgraphOfASubgraphHoldsARecord)
{
    Owner owner;
    HyGraph* top = HyGraphCreate(&kClass, &owner);
    HyGraph* mid = HyGraphCreate(&kClass, &owner);
    HyGraph* low = HyGraphCreate(&kClass, &owner);
    if (!top || !mid || !low) {
        HyGraphDestroy(top);
        HyGraphDestroy(mid);
        HyGraphDestroy(low);
        FAIL() << "a graph was not made";
    }
    HyGraphAddSubgraph(top, mid);
    HyGraphAddSubgraph(mid, low);
    EXPECT_EQ(HyGraphIsEmpty(top), 1);
    HyGraphLocalClear(low, &a, 1);
    EXPECT_EQ(HyGraphIsEmpty(top), 0);
    HyGraphAddSubgraph(top, low); // already has a parent: refused
    EXPECT_EQ(HyGraphParentGraph(low), mid);
    HyGraphDestroy(top);
    HyGraphDestroy(mid);
    HyGraphDestroy(low);
}

// --- Packets and the exported object ---------------------------------------------------------

struct Packet
{
    int32_t id;
    int32_t pad;
};
uint32_t PacketHash(void*, const void* node)
{
    return static_cast<uint32_t>(static_cast<const Packet*>(node)->id);
}
int PacketCompare(void*, const void* p, const void* q)
{
    return static_cast<const Packet*>(p)->id != static_cast<const Packet*>(q)->id;
}
const HyGraphClass kPackets = {sizeof(Packet), PacketHash, PacketCompare, nullptr, nullptr, nullptr};

using HyGraphPackets = GraphModule;

TEST_F(HyGraphPackets, PacketsAreCopiedIn)
{
    HyGraph* g = HyGraphCreate(&kPackets, nullptr);
    ASSERT_MADE(g);
    {
        Packet p1{1, 0}, p2{2, 0};
        HyGraphAddLink(g, &p1, &p2);
        p1.id = 99; // the graph holds its own copies
    }
    Packet key{1, 0};
    if (HyGraphFwdCount(g, &key) != 1) {
        HyGraphDestroy(g);
        FAIL() << "the link was not added";
    }
    auto* to = static_cast<Packet*>(HyGraphFwdByIndex(g, &key, 0));
    EXPECT_EQ(to->id, 2);
    OrdArray nodes = {};
    HyGraphPacketsToList(g, &nodes);
    ASSERT_EQ(nodes.count, 2u);
    const int sum = static_cast<Packet*>(nodes.items[0])->id + static_cast<Packet*>(nodes.items[1])->id;
    EXPECT_EQ(sum, 3);
    OrdFree(&nodes);
    HyGraphDestroy(g);
}

TEST_F(Graphs, ExportedObjectWorksOnTheGraph)
{
    auto* ifc = static_cast<ZtEntry*>(HyGraphToExport(graph));
    ASSERT_NE(ifc, nullptr);
    void* again = HyGraphToExport(graph);
    EXPECT_EQ(again, ifc);
    XObjectRelease(again);
    auto* t = static_cast<const IZtHyGraphTable*>(ifc->table);
    EXPECT_EQ(t->AddLink(ifc, &a, &b), ZTe_OK);
    EXPECT_EQ(t->SetLink(ifc, &a, -1, &c, -1), ZTe_OK);
    EXPECT_EQ(t->FwdCount(ifc, &a), 2);
    EXPECT_EQ(t->FwdByIndex(ifc, &a, 1), &c);
    EXPECT_EQ(t->RevCount(ifc, &b), 1);
    EXPECT_EQ(t->RevByIndex(ifc, &b, 0), &a);
    EXPECT_EQ(t->DeleteLink(ifc, &a, &b), 0);
    EXPECT_EQ(t->DeleteLink(ifc, &a, &b), 1);
    EXPECT_EQ(t->DeleteNode(ifc, &a), ZTe_OK);
    EXPECT_EQ(HyGraphFwdCount(graph, &a), 0);
    XObjectRelease(ifc);
}

} // namespace
