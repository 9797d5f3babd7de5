// mbin_query_test.cpp -- what a bin answers about the shader tree: the
// layers under the render item that apply to it (groups it did not pass
// pruned), the layer walk for an item, the displacement flag, the group
// scan over its key, and the polygon census.
#include "imesh_fixture.h"

#include <algorithm>
#include <vector>

#include <sollum/hygraph.h>

#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/meshtag.h>
#include <quillon/pvmathot.h>
#include <quillon/shade.h>

#include "../src/mbin_internal.h"

namespace {

std::vector<MBinGroupNode> g_tree;

void ReadTree(EvalStack*, std::vector<MBinGroupNode>* out)
{
    *out = g_tree;
}

class BinQueryTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        ASSERT_EQ(ShadeStartup(), 1);
        shadeStarted = true;
        previous = MBinSetGroupReader(ReadTree);
        group = CineLookupType("mask");
        if (group <= 0)
            group = TextureLayerDefine("procedural", "mask", nullptr, 0x79, nullptr);
        layer = TextureLayerBaseType();
        ASSERT_GT(group, 0);
        ASSERT_MADE(render = Make(CineLookupType("polyRender")));
        ASSERT_MADE(item = Make(IMESH_TYPE_MESH));
        ASSERT_MADE(mesh = Stored(item));
        ASSERT_MADE(polygon = AddFace(mesh, {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 0, 1)}));
    }
    void TearDown() override
    {
        if (shadeStarted) {
            MBinSetGroupReader(previous);
            g_tree.clear();
        }
        UndoSysClear();
        CinemaCleanup();
        if (shadeStarted)
            ShadeShutdown();
        IMeshTest::TearDown();
    }

    CineItem* Under(CineItem* parent, int32_t type)
    {
        CineItem* child = Make(type);
        if (child)
            Step([&] { CineItemSetParent(child, parent, -1); });
        return child;
    }
    // The bin of the polygon with the tree of passing groups.
    MeshBin* BinPassing(std::vector<CineItem*> groups)
    {
        g_tree.clear();
        uint32_t index = 0;
        for (CineItem* g : groups) {
            MBinGroupNode node;
            node.groupIndex = index++;
            node.groupItem = g;
            g_tree.push_back(node);
        }
        MeshOTInvalidateAll(mesh);
        MeshOTValidatePCount(mesh, nullptr);
        auto* bin = static_cast<MeshBin*>(MeshOTPolyBin(mesh, polygon));
        if (bin)
            bin->set->groupsValid = 0; // the next pass reads the tree again
        return bin;
    }
    std::vector<CineItem*> Walk(MeshBin* bin, CineItem* forItem)
    {
        std::vector<CineItem*> seen;
        MeshBinEnumerateLayers(
            bin, forItem,
            [](void* data, CineItem* l) {
                static_cast<std::vector<CineItem*>*>(data)->push_back(l);
                return 0;
            },
            &seen);
        return seen;
    }

    bool shadeStarted = false;
    MBinGroupReaderFn previous = nullptr;
    int32_t group = 0, layer = 0;
    CineItem* render = nullptr;
    CineItem* item = nullptr;
    Mesh* mesh = nullptr;
    MeshPolygon* polygon = nullptr;
};

TEST_F(BinQueryTest, GroupsWithoutApplicableLayersArePrunedFromTheCache)
{
    CineItem* outer = Under(render, group);
    CineItem* inner = Under(outer, group);
    ASSERT_TRUE(outer && inner);
    ASSERT_MADE(Under(inner, layer));
    // The bin passed the outer group only: the inner one and, left empty,
    // the outer one are pruned, and nothing applies under the render item.
    MeshBin* bin = BinPassing({outer});
    ASSERT_NE(bin, nullptr);
    int count = -1;
    EXPECT_EQ(MeshBinRootLayers(bin, &count), nullptr);
    EXPECT_EQ(count, 0);

    CineItem* plain = Under(render, layer);
    ASSERT_MADE(plain);
    bin = BinPassing({outer});
    CineItem* const* root = MeshBinRootLayers(bin, &count);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::vector<CineItem*>(root, root + count), (std::vector<CineItem*>{plain}));

    // Passing both, the tree is walked in order.
    bin = BinPassing({outer, inner});
    std::vector<CineItem*> walked = Walk(bin, nullptr);
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_EQ(walked[0], outer);
    EXPECT_EQ(walked[1], inner);
    EXPECT_EQ(walked[3], plain);
    EXPECT_EQ(MeshBinLayerApplies(bin, walked[2]), 1);
}

TEST_F(BinQueryTest, AWalkForNoItemStopsAtTheFirstGroupRestrictedToAnObject)
{
    CineItem* restricted = Under(render, group);
    CineItem* inside = restricted ? Under(restricted, layer) : nullptr;
    CineItem* after = Under(render, layer);
    CineItem* object = Make(ILOC_TYPE_GROUP_LOCATOR);
    CineItem* member = object ? Under(object, ILOC_TYPE_LOCATOR) : nullptr;
    ASSERT_TRUE(restricted && inside && after && object && member);
    ASSERT_EQ(HyGraphAddLink(TextureLayerHyGraph(scene), restricted, object), ZTe_OK);
    MeshBin* bin = BinPassing({restricted});
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(TextureLayerTestBinItem(after, bin, nullptr), 0) << "the walk stopped at the restricted group";
    EXPECT_EQ(TextureLayerTestBinItem(inside, bin, member), 1);
    EXPECT_EQ(TextureLayerTestBinItem(after, bin, member), 1);
    EXPECT_EQ(TextureLayerTestBinItem(inside, bin, item), 0) << "the mesh item is no member";
    EXPECT_EQ(Walk(bin, item), (std::vector<CineItem*>{after}));
}

TEST_F(BinQueryTest, DisplacementIsComputedOnlyWhenAsked)
{
    const int32_t flagged = TextureLayerDefine("surface", "mbinDisplacing", nullptr, 0x2000, nullptr);
    ASSERT_GT(flagged, 0);
    ASSERT_MADE(Under(render, flagged)); // the flag without a displacing effect
    MeshBin* bin = BinPassing({});
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(MeshBinIsDisplaced(bin, 0), 0);
    EXPECT_EQ(bin->displaced, -1) << "not computed";
    EXPECT_EQ(MeshBinIsDisplaced(bin, 1), 0);
    EXPECT_EQ(bin->displaced, 0) << "computed and kept";
    EXPECT_EQ(MeshBinIsFurry(bin, 0), 0);
    EXPECT_EQ(bin->furry, -1);
}

TEST_F(BinQueryTest, TheScanFindsOnlyThePassedGroupsInTreeOrder)
{
    CineItem* a = Under(render, group);
    CineItem* b = Under(render, group);
    CineItem* c = Under(render, group);
    ASSERT_TRUE(a && b && c);
    MeshBin* bin = BinPassing({a, c});
    ASSERT_NE(bin, nullptr);
    ASSERT_NE(MeshBinScanInit(bin), nullptr);
    // The tree's indexes as numbered for the scene (a, b, c in order).
    bin->k.key = {MBinGroupIndex(a), MBinGroupIndex(c)};
    MeshBinScanSetNode(bin, a);
    EXPECT_EQ(MeshBinScanFind(bin), 1);
    MeshBinScanSetNode(bin, b);
    EXPECT_EQ(MeshBinScanFind(bin), 0);
    const uint32_t saved = MeshBinScanCurrent(bin);
    MeshBinScanSetNode(bin, c);
    EXPECT_EQ(MeshBinScanFind(bin), 1);
    EXPECT_EQ(MeshBinScanFind(bin), 0) << "read once";
    MeshBinScanSetCurrent(bin, saved);
    EXPECT_EQ(MeshBinScanFind(bin), 1);
    EXPECT_EQ(MeshBinScanInit(nullptr), nullptr);
}

TEST_F(BinQueryTest, TheCensusMarksPolygonsAndCurvesWhicheverComesFirst)
{
    MeshVertex* v[2];
    ASSERT_MADE(v[0] = Vertex(mesh, 5));
    ASSERT_MADE(v[1] = Vertex(mesh, 6));
    MeshPolygon* curve = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_BEZIER), 2, v, 0);
    ASSERT_MADE(curve);
    struct Case
    {
        std::vector<MeshPolygon*> order;
        int word;
    };
    const Case cases[] = {{{}, 0}, {{polygon}, 1}, {{polygon, curve}, 3}, {{curve, polygon}, 3}};
    for (const Case& c : cases) {
        int word = 0;
        EXPECT_EQ(MBinCensusCell(&word, 0), 1);
        for (MeshPolygon* p : c.order)
            EXPECT_EQ(MBinCensusPolygon(&word, p), p == curve ? 0 : 1);
        EXPECT_EQ(word, c.word);
    }
}

} // namespace
