// Edge lists: polygon edges, consolidation of opposite uses, removal of
// extra, null and inner nodes, outlines and searches.
#include <utility>
#include <vector>

#include <quillon/pvmathedgelist.h>

#include "pvmath_fixture.h"

namespace {

using Pair = std::pair<MeshVertex*, MeshVertex*>;

class EdgeListTest : public PolyGeomTest
{
protected:
    void SetUp() override
    {
        PolyGeomTest::SetUp();
        EdgeInitList(&list);
    }
    void TearDown() override
    {
        EXPECT_EQ(EdgeFreeList(&list), nullptr);
        PolyGeomTest::TearDown();
    }
    // The nodes from the head as (vrt0, vrt1), with their dir.
    std::vector<std::pair<Pair, int>> Nodes()
    {
        std::vector<std::pair<Pair, int>> out;
        for (EdgeListNode* n = ListFirst<EdgeListNode>(&list); n; n = ListNext<EdgeListNode>(n))
            out.push_back({{n->vrt0, n->vrt1}, n->dir});
        return out;
    }
    std::vector<MeshVertex*> Vertices(int n)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Vertex(mesh, i, i * i, 0));
        return v;
    }
    EdgeList list;
};

TEST_F(EdgeListTest, PolygonEdgesAndOutlines)
{
    const std::vector<MeshVertex*> v = Vertices(4);
    MeshVertex *a = v[0], *b = v[1], *c = v[2], *d = v[3];
    EdgeAddFromPoly(&list, AddFace(mesh, {a, b, c}));
    EXPECT_EQ(Nodes(), (std::vector<std::pair<Pair, int>>{{{b, c}, 1}, {{a, b}, 1}, {{c, a}, 1}}));
    EdgeFreeList(&list);
    EdgeAddFromPoly(&list, AddFace(mesh, {a}));
    EXPECT_TRUE(Nodes().empty());

    EdgeContourFromPoly(&list, AddFace(mesh, {a, b, c, d}));
    EXPECT_EQ(Nodes().size(), 4u);
    EdgeFreeList(&list);
    // A slit: each edge used twice in opposite directions.
    EdgeContourFromPoly(&list, AddFace(mesh, {a, b, c, b}));
    EXPECT_TRUE(Nodes().empty());
    // The two edges of a 2-vertex face are never merged.
    EdgeAddFromPoly(&list, AddFace(mesh, {a, b}));
    EdgeConsolidate(&list, 0);
    EXPECT_EQ(Nodes().size(), 2u);
}

TEST_F(EdgeListTest, ConsolidationOfAdjacentQuads)
{
    const std::vector<MeshVertex*> v = Vertices(6);
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    for (int strict : {0, 1}) {
        EdgeAddFromPoly(&list, left);
        EdgeAddFromPoly(&list, right);
        EdgeConsolidate(&list, strict);
        const auto nodes = Nodes();
        int inner = 0;
        for (const auto& n : nodes)
            inner += n.second == EDGE_DIR_INNER;
        EXPECT_EQ(nodes.size(), strict ? 8u : 7u);
        EXPECT_EQ(inner, strict ? 0 : 1);
        if (!strict) {
            EdgeListNode* shared = EdgeFindAny(&list, v[4], v[1]);
            ASSERT_NE(shared, nullptr);
            EXPECT_EQ(shared->dir, EDGE_DIR_INNER);
            EdgeReduceToContour(&list);
            EXPECT_EQ(Nodes().size(), 6u);
            EXPECT_EQ(EdgeFindAny(&list, v[1], v[4]), nullptr);
        }
        EdgeFreeList(&list);
    }
}

TEST_F(EdgeListTest, CleaningAndSearches)
{
    const std::vector<MeshVertex*> v = Vertices(3);
    MeshVertex *a = v[0], *b = v[1], *c = v[2];
    // A directed node wins over an inner one; of two inner nodes one stays.
    EdgeCreate(&list, nullptr, b, a, EDGE_DIR_INNER);
    EdgeCreate(&list, nullptr, a, b, EDGE_DIR_FORWARD);
    EdgeCreate(&list, nullptr, b, c, EDGE_DIR_INNER);
    EdgeCreate(&list, nullptr, c, b, EDGE_DIR_INNER);
    EdgeCreate(&list, nullptr, c, c, EDGE_DIR_FORWARD);
    EdgeRemoveExtra(&list);
    EdgeRemoveNull(&list);
    auto nodes = Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(EdgeFindAny(&list, a, b)->dir, EDGE_DIR_FORWARD);
    EXPECT_EQ(EdgeFindAny(&list, b, c)->dir, EDGE_DIR_INNER);
    EXPECT_EQ(EdgeSingleDir(&list), EdgeFindAny(&list, a, b));

    // Leaving and entering a vertex, by direction bits.
    EdgeFreeList(&list);
    EdgeListNode* back = EdgeCreate(&list, nullptr, a, b, EDGE_DIR_BACKWARD);
    EdgeListNode* fwd = EdgeCreate(&list, nullptr, b, c, EDGE_DIR_FORWARD);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 0, nullptr), fwd);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 0, fwd), back);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 1, nullptr), nullptr);
    EXPECT_EQ(EdgeFindVertexEdge(&list, a, 1, nullptr), back);
    EXPECT_EQ(EdgeFindVertexEdge(&list, c, 1, nullptr), fwd);
}

TEST_F(EdgeListTest, HashFindsPairsByDirection)
{
    const std::vector<MeshVertex*> v = Vertices(150);
    EdgeHash* hash = EdgeHashCreate();
    // Enough nodes to make the table grow; each stored as (v[i + 1], v[i]).
    for (int i = 0; i + 1 < 150; ++i)
        EdgeHashCreateEdge(hash, nullptr, v[static_cast<size_t>(i + 1)], v[static_cast<size_t>(i)],
                           EDGE_DIR_FORWARD);
    for (int i = 0; i + 1 < 150; ++i) {
        MeshVertex *a = v[static_cast<size_t>(i)], *b = v[static_cast<size_t>(i + 1)];
        EdgeListNode* stored = EdgeHashFindAny(hash, a, b);
        ASSERT_NE(stored, nullptr) << i;
        EXPECT_EQ(stored->vrt0, b);
        EXPECT_EQ(EdgeHashFindAny(hash, b, a), stored);
        EXPECT_EQ(EdgeHashFindDir(hash, a, b, 3), stored);
        EXPECT_EQ(EdgeHashFindDir(hash, b, a, 1), stored);
        EXPECT_EQ(EdgeHashFindDir(hash, a, b, 0), nullptr);
    }
    EXPECT_EQ(EdgeHashFindAny(hash, v[0], v[2]), nullptr);
    EdgeHashDestroy(hash);
}

} // namespace
