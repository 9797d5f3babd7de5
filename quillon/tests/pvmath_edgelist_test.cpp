// Edge lists: polygon edges, consolidation of opposite uses, removal of
// extra, null and inner nodes, outlines and searches.
#include <utility>
#include <vector>

#include <quillon/pvmathedgelist.h>

#include <assert_made.h>
#include <fault_points.h>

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
    MeshPolygon* faces[] = {AddFace(mesh, {a, b, c}), AddFace(mesh, {a}), AddFace(mesh, {a, b, c, d}),
                            AddFace(mesh, {a, b, c, b}), AddFace(mesh, {a, b})};
    for (MeshPolygon* f : faces)
        ASSERT_MADE(f);
    EdgeAddFromPoly(&list, faces[0]);
    EXPECT_EQ(Nodes(), (std::vector<std::pair<Pair, int>>{{{b, c}, 1}, {{a, b}, 1}, {{c, a}, 1}}));
    EdgeFreeList(&list);
    EdgeAddFromPoly(&list, faces[1]);
    EXPECT_TRUE(Nodes().empty());

    EdgeContourFromPoly(&list, faces[2]);
    EXPECT_EQ(Nodes().size(), 4u);
    EdgeFreeList(&list);
    // A slit: each edge used twice in opposite directions.
    EdgeContourFromPoly(&list, faces[3]);
    EXPECT_TRUE(Nodes().empty());
    // The two edges of a 2-vertex face are never merged.
    EdgeAddFromPoly(&list, faces[4]);
    EdgeConsolidate(&list, 0);
    EXPECT_EQ(Nodes().size(), 2u);
}

TEST_F(EdgeListTest, ConsolidationOfAdjacentQuads)
{
    const std::vector<MeshVertex*> v = Vertices(6);
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    ASSERT_MADE(left);
    ASSERT_MADE(right);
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
    ASSERT_MADE(EdgeCreate(&list, nullptr, b, a, EDGE_DIR_INNER));
    ASSERT_MADE(EdgeCreate(&list, nullptr, a, b, EDGE_DIR_FORWARD));
    ASSERT_MADE(EdgeCreate(&list, nullptr, b, c, EDGE_DIR_INNER));
    ASSERT_MADE(EdgeCreate(&list, nullptr, c, b, EDGE_DIR_INNER));
    ASSERT_MADE(EdgeCreate(&list, nullptr, c, c, EDGE_DIR_FORWARD));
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
    ASSERT_MADE(back);
    ASSERT_MADE(fwd);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 0, nullptr), fwd);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 0, fwd), back);
    EXPECT_EQ(EdgeFindVertexEdge(&list, b, 1, nullptr), nullptr);
    EXPECT_EQ(EdgeFindVertexEdge(&list, a, 1, nullptr), back);
    EXPECT_EQ(EdgeFindVertexEdge(&list, c, 1, nullptr), fwd);
}

// With no frame open, a node that cannot be allocated is not made and the
// list keeps what it held.
TEST_F(EdgeListTest, NodeWithoutRoomLeavesTheListAsItWas)
{
    const std::vector<MeshVertex*> v = Vertices(2);
    ASSERT_NE(EdgeCreate(&list, nullptr, v[0], v[1], EDGE_DIR_FORWARD), nullptr);
    EdgeListNode* made;
    {
        FaultPoints faults(FaultKind::Alloc, 1);
        made = EdgeCreate(&list, nullptr, v[1], v[0], EDGE_DIR_BACKWARD);
        ASSERT_TRUE(faults.fired());
    }
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_EQ(Nodes(), (std::vector<std::pair<Pair, int>>{{{v[0], v[1]}, EDGE_DIR_FORWARD}}));
}

TEST_F(EdgeListTest, HashFindsPairsByDirection)
{
    const std::vector<MeshVertex*> v = Vertices(150);
    EdgeHash* hash = EdgeHashCreate();
    ASSERT_MADE(hash);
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

namespace {

// Each node's vrt1 is the next node's vrt0 (the last one's the first one's
// when closed).
void ExpectChain(EdgeList* list, bool closed)
{
    std::vector<EdgeListNode*> nodes;
    for (EdgeListNode* n = ListFirst<EdgeListNode>(list); n; n = ListNext<EdgeListNode>(n))
        nodes.push_back(n);
    ASSERT_FALSE(nodes.empty());
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->vrt1, nodes[i + 1]->vrt0) << i;
    EXPECT_EQ(nodes.back()->vrt1 == nodes.front()->vrt0, closed);
}

TEST_F(EdgeListTest, GroupBorderOrdersIntoOneClosedChain)
{
    std::vector<MeshPolygon*> quads;
    const std::vector<MeshVertex*> v = QuadGrid(mesh, 2, &quads); // 3 x 3 vertices
    for (MeshPolygon* q : quads)
        ASSERT_MADE(q);
    // The bottom two quads form the group; vertex 8 carries scratch bits
    // that the ordering must give back.
    MeshMarkPolygon(quads[0], 0x10);
    MeshMarkPolygon(quads[1], 0x10);
    MeshMarkVertex(v[8], 0xC0);
    EdgeContourFromPolyGroup(&list, mesh, 0x10, nullptr);
    const auto nodes = Nodes();
    ASSERT_EQ(nodes.size(), 6u);
    ExpectChain(&list, true);
    // The border runs the way the quads do: (0, 1) forwards.
    ASSERT_NE(EdgeFindVertexEdge(&list, v[0], 0, nullptr), nullptr);
    EXPECT_EQ(EdgeFindVertexEdge(&list, v[0], 0, nullptr)->vrt1, v[1]);
    EXPECT_EQ(EdgeFindAny(&list, v[1], v[4]), nullptr); // the inner edge is not part of it
    EXPECT_EQ(v[8]->head.marks & 0xC0, 0xC0);
    EXPECT_EQ(v[0]->head.marks & 0xC0, 0); // scratch bits cleared again
    EXPECT_EQ(v[0]->head.marks & 0x10, 0x10);
    EXPECT_EQ(v[4]->head.marks & 0x10, 0x10);
    EXPECT_EQ(v[7]->head.marks & 0x10, 0); // off the border
}

TEST_F(EdgeListTest, SelectedEdgesOrderFromTheirFreeEnd)
{
    const std::vector<MeshVertex*> v = Vertices(4);
    ASSERT_MADE(AddFace(mesh, {v[0], v[1], v[2], v[3]}));
    MeshEdgeTable* table = MeshEdgesAllocate(mesh);
    ASSERT_MADE(table);
    for (int i = 0; i < 3; ++i)
        MeshMarkEdge(MeshGetEdge(mesh, table, v[static_cast<size_t>(i + 1)], v[static_cast<size_t>(i)]),
                     0x20);
    EdgeContourFromEdges(&list, mesh, 0x20);
    EXPECT_EQ(Nodes(),
              (std::vector<std::pair<Pair, int>>{{{v[0], v[1]}, 1}, {{v[1], v[2]}, 1}, {{v[2], v[3]}, 1}}));
    EdgeFreeList(&list);
    EdgeContourFromEdges(&list, mesh, 0);
    EXPECT_EQ(Nodes().size(), 4u);
    ExpectChain(&list, true);
}

TEST_F(EdgeListTest, MeshEdgeMarksAndEnumeration)
{
    std::vector<MeshPolygon*> quads;
    QuadGrid(mesh, 2, &quads);
    for (MeshPolygon* q : quads) {
        ASSERT_MADE(q);
        MeshMarkPolygon(q, 0x4);
    }
    MeshEdgeTable* table = MeshEdgesAllocate(mesh);
    ASSERT_MADE(table);
    EXPECT_EQ(MeshMarkContourOfPols(mesh, 0x4, 0x8, nullptr), 0);
    struct Count
    {
        int calls = 0;
        int stopAt = 0;
    } count;
    auto counter = [](MeshEdge*, void* data, void*) {
        auto* c = static_cast<Count*>(data);
        return ++c->calls == c->stopAt ? 5 : 0;
    };
    EXPECT_EQ(MeshEnumerateEdges(mesh, table, 0x8, counter, &count, nullptr), 0);
    EXPECT_EQ(count.calls, 8); // the grid's outer edges
    count = {0, 3};
    EXPECT_EQ(MeshEnumerateEdges(mesh, table, 0, counter, &count, nullptr), 5);
    EXPECT_EQ(count.calls, 3);

    // A test function narrows the marking; the mark word clears bits too.
    auto firstOnly = [](MeshEdge* e, void* data, void*) {
        return e == *static_cast<MeshEdge**>(data) ? 1 : 0;
    };
    MeshEdge* first = MeshIterateEdges(table, nullptr);
    ASSERT_MADE(first);
    EXPECT_EQ(MeshMarkEdges(table, 0, 0x80000 | 0x100, firstOnly, &first, nullptr), nullptr);
    count = {};
    MeshEnumerateEdges(mesh, table, 0x100, counter, &count, nullptr);
    EXPECT_EQ(count.calls, 1);
    EXPECT_EQ(first->marks & 0x8, 0);
}

TEST_F(EdgeListTest, CurveSamplesBecomeNewVerticesAndNodes)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(Vertex(mesh, i, (i % 2) * 2.0));
    MeshPolygon* curve = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_CURVE), 4, v.data(), 0);
    ASSERT_MADE(curve);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    struct Made
    {
        std::vector<MeshVertex*> vertices;
        std::vector<double> parameters;
    } made;
    EdgeAddFromCurveVerx(
        &list, curve, mesh,
        [](Mesh* m, MeshPolygon*, const double* pos, double t, void* data) {
            auto* out = static_cast<Made*>(data);
            out->parameters.push_back(t);
            out->vertices.push_back(MeshNewVertex(m, pos));
            return out->vertices.back();
        },
        &made);
    const size_t s = made.vertices.size();
    ASSERT_GT(s, 4u);
    EXPECT_EQ(Nodes().size(), s - 1);
    EXPECT_EQ(made.parameters.front(), 0.0);
    EXPECT_EQ(made.parameters.back(), 1.0);
    // The head is the last segment; every node belongs to the curve.
    EdgeListNode* head = ListFirst<EdgeListNode>(&list);
    EXPECT_EQ(head->vrt1, made.vertices.back());
    EXPECT_EQ(head->polygon, curve);
    EXPECT_EQ(MeshNumVrts(mesh), static_cast<int>(4 + s));
    EdgeFreeList(&list);

    // The plain form makes the same number of vertices itself; a face adds nothing.
    EdgeAddFromCurve(&list, curve, mesh);
    EXPECT_EQ(Nodes().size(), s - 1);
    EXPECT_EQ(MeshNumVrts(mesh), static_cast<int>(4 + 2 * s));
    EdgeFreeList(&list);
    MeshPolygon* face = AddFace(mesh, {v[0], v[1], v[2]});
    ASSERT_MADE(face);
    EdgeAddFromCurve(&list, face, mesh);
    EXPECT_TRUE(Nodes().empty());
}

} // namespace
