// Tests of scene graphs: the root order, trees (a new parent replaces the
// old one, cycles are refused), graphs of one name, the kinds that
// "pkg.graphs" declares, and the graph work of a removed item.
#include <vector>

#include <sollum/host.h>

#include "item_fixture.h"

namespace {

using GraphTest = SceneTest;

std::vector<CineItem*> Roots(CinemaGraph* graph)
{
    std::vector<CineItem*> roots;
    for (CineItem* r = CinemaGraphFirstRoot(graph); r; r = CinemaGraphNextRoot(graph))
        roots.push_back(r);
    return roots;
}

TEST_F(GraphTest, RootOrderPlacesRootsExplicitly)
{
    std::vector<CineItem*> items;
    for (int i = 0; i < 5; ++i)
        ASSERT_MADE(items.emplace_back(CineItemCreate(scene, locator)));
    CinemaGraph* parent = CinemaParentGraph(scene);
    EXPECT_EQ(Roots(parent), items);
    EXPECT_EQ(CinemaGraphRootCount(parent), 5);

    // Position 3 on an empty order: the first three others, then the item.
    Step([&] { ASSERT_EQ(CinemaGraphRootSetPos(parent, items[4], 3), 0); });
    EXPECT_EQ(Roots(parent), (std::vector<CineItem*>{items[0], items[1], items[2], items[4], items[3]}));
    EXPECT_EQ(CinemaGraphRootByIndex(parent, 3), items[4]);
    EXPECT_EQ(CinemaGraphRootByIndex(parent, 4), items[3]);
    EXPECT_EQ(CineItemSubIndex(scene, items[4]), 3);

    // A placed root that gets a parent leaves the order; unparented it is an
    // implicit root after the placed ones.
    HyGraph* links = CinemaGraphHyGraph(parent);
    ASSERT_EQ(HyGraphAddLink(links, items[0], items[3]), ZTe_OK);
    EXPECT_EQ(CinemaGraphRootRemove(parent, items[0]), -2);
    EXPECT_EQ(CinemaGraphRootSetPos(parent, items[0], 0), -2);
    EXPECT_EQ(CineItemSubIndex(scene, items[0]), 0);
    ASSERT_EQ(HyGraphDeleteLink(links, items[0], items[3]), 0);
    EXPECT_EQ(Roots(parent), (std::vector<CineItem*>{items[1], items[2], items[4], items[0], items[3]}));
}

TEST_F(GraphTest, UndoingARootPlacementRestoresTheOrder)
{
    std::vector<CineItem*> items;
    for (int i = 0; i < 3; ++i)
        ASSERT_MADE(items.emplace_back(CineItemCreate(scene, locator)));
    CinemaGraph* parent = CinemaParentGraph(scene);
    Listen();
    Step([&] { ASSERT_EQ(CinemaGraphRootSetPos(parent, items[2], 0), 0); });
    EXPECT_EQ(Roots(parent), (std::vector<CineItem*>{items[2], items[0], items[1]}));
    EXPECT_EQ(log.Count(CINEV_GRAPH_ROOTS), 1u);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Roots(parent), items);
    EXPECT_EQ(log.Count(CINEV_GRAPH_ROOTS), 2u);
    EXPECT_EQ(CinemaGraphRootRemove(parent, items[2]), -2);
}

TEST_F(GraphTest, TreesKeepOneParentAndRefuseCycles)
{
    CineItem* a = CineItemCreate(scene, locator);
    ASSERT_MADE(a);
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_MADE(b);
    CineItem* c = CineItemCreate(scene, locator);
    ASSERT_MADE(c);
    HyGraph* links = CinemaGraphHyGraph(CinemaParentGraph(scene));
    ASSERT_EQ(HyGraphAddLink(links, b, a), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, c, b), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, c, a), ZTe_OK);
    EXPECT_EQ(HyGraphFwdCount(links, c), 1);
    EXPECT_EQ(HyGraphFwdByIndex(links, c, 0), a);
    EXPECT_EQ(HyGraphRevCount(links, b), 0);

    EXPECT_EQ(HyGraphAddLink(links, a, c), ZTe_GRAPH_CYCLE);
    EXPECT_EQ(HyGraphAddLink(links, a, a), ZTe_GRAPH_CYCLE);
    EXPECT_EQ(HyGraphFwdCount(links, a), 0);
}

TEST_F(GraphTest, SecondGraphOfOneNameIsRefusedQuietly)
{
    Listen();
    CinemaGraph* graph = CinemaGraphCreate(scene, "groups", CINEGRAPH_ITEM);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(log.DataOf(CINEV_GRAPH_ADD), std::vector<void*>{graph});
    log.Clear();
    EXPECT_EQ(CinemaGraphCreate(scene, "groups", CINEGRAPH_CHANNEL), nullptr);
    EXPECT_TRUE(log.events.empty());

    Step([&] { EXPECT_EQ(CinemaGraphDestroy(scene, graph), 1); });
    EXPECT_EQ(CinemaGraphLookup(scene, "groups"), nullptr);
    EXPECT_EQ(log.DataOf(CINEV_GRAPH_REMOVE), std::vector<void*>{graph});
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CinemaGraphLookup(scene, "groups"), graph);
}

struct TagCase
{
    const char* name;
    uint32_t kind;
};

TEST(GraphTagTest, PackageGraphsDeclareKindsByFlags)
{
    ASSERT_EQ(CinemaStartup(), 1);
    ASSERT_EQ(CinePackageDefine("Rig"), 1);
    HostAddTag(HostLookupServer("package", "Rig", 0), "pkg.graphs",
               "plain; chans+c;tree+i+t;acyc+a ; 9bad; late");
    Cinema* scene = CinemaCreate(0);
    ASSERT_NE(scene, nullptr);
    for (const TagCase& c :
         {TagCase{"plain", 1}, TagCase{"chans", 2}, TagCase{"tree", 5}, TagCase{"acyc", 9}}) {
        CinemaGraph* graph = CinemaGraphLookup(scene, c.name);
        ASSERT_NE(graph, nullptr) << c.name;
        EXPECT_EQ(CinemaGraphType(graph), c.kind) << c.name;
    }
    // An invalid name ends the reading of the tag.
    EXPECT_EQ(CinemaGraphLookup(scene, "late"), nullptr);
    CinemaCleanup();
    CinemaShutdown();
}

TEST_F(GraphTest, RemovedItemHandsItsChildrenToItsParent)
{
    CineItem* top = CineItemCreate(scene, locator);
    ASSERT_MADE(top);
    CineItem* middle = CineItemCreate(scene, locator);
    ASSERT_MADE(middle);
    CineItem* first = CineItemCreate(scene, locator);
    ASSERT_MADE(first);
    CineItem* second = CineItemCreate(scene, locator);
    ASSERT_MADE(second);
    HyGraph* links = CinemaGraphHyGraph(CinemaParentGraph(scene));
    HyGraphAddLink(links, middle, top);
    HyGraphAddLink(links, first, middle);
    HyGraphAddLink(links, second, middle);

    Step([&] { CineItemDestroy(middle); });
    ASSERT_EQ(HyGraphRevCount(links, top), 2);
    EXPECT_EQ(HyGraphRevByIndex(links, top, 0), second);
    EXPECT_EQ(HyGraphRevByIndex(links, top, 1), first);
    EXPECT_EQ(HyGraphFwdCount(links, middle), 0);

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(HyGraphFwdByIndex(links, first, 0), middle);
    EXPECT_EQ(HyGraphFwdByIndex(links, middle, 0), top);
    EXPECT_EQ(HyGraphRevCount(links, top), 1);
}

} // namespace
