// Node access: walks with visit masks and visit functions, marks, node
// lists and trace lists, access by index and level conversion.
#include <set>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "psub_fixture.h"

namespace {

class PsubNodeTest : public PsubTest
{
protected:
    // Two quads side by side at level 2 with full grids: 25 nodes each,
    // five on their shared side.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PsubTest::SetUp());
        Levels(2, 1);
        MeshVertex* v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = Vertex(mesh, i % 3, i / 3, 0);
        quads[0] = Cage({v[0], v[1], v[4], v[3]});
        quads[1] = Cage({v[1], v[2], v[5], v[4]});
        Changed();
        ASSERT_NE(Net(), nullptr);
    }
    MeshPolygon* quads[2] = {};
};

struct Tally
{
    std::map<PSNode*, int> seen;
    int calls = 0;
    int answer = 0;           // what the post-visit answers
    PSNode* refuse = nullptr; // refused by the pre-visit
};

int Post(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float*, float)
{
    auto* t = static_cast<Tally*>(user);
    t->seen[node]++;
    t->calls++;
    return t->answer;
}

int Pre(void* user, MeshPolygon*, PSNode* node, PSQuad*, int, float*, float*, float* weight)
{
    *weight = 0.5f;
    return node != static_cast<Tally*>(user)->refuse;
}

TEST_F(PsubNodeTest, WalksVisitOwnedNodesOncePerPolygon)
{
    Tally t;
    int counts[2];
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(PSUBEnumeratePolyNodes(mesh, quads[i], 0, nullptr, Post, 0, &counts[i], &t, 0), 0);
    EXPECT_EQ(counts[0], 64);
    EXPECT_EQ(counts[1], 64);
    EXPECT_EQ(t.calls, 50);
    int twice = 0;
    for (auto& [node, n] : t.seen)
        twice += n == 2;
    EXPECT_EQ(twice, 5);
    EXPECT_EQ(t.seen.size(), 45u);
    // A visit mask skips the shared side in the second polygon; the bits
    // stay until cleared.
    Tally m;
    for (int i = 0; i < 2; ++i)
        PSUBEnumeratePolyNodes(mesh, quads[i], 0x1000, nullptr, Post, 0, &counts[i], &m, 0);
    EXPECT_EQ(m.calls, 45);
    EXPECT_EQ(counts[1], 64);
    PSNode* shared = Poly(quads[0])->quads[1].corner[1];
    EXPECT_NE(PSUBGetNodeMark(shared) & 0x1000, 0u);
    PSUBMarkCurrNodes(mesh, 0x10000000);
    EXPECT_EQ(PSUBGetNodeMark(shared) & 0x1000, 0u);
    // A level limit below the walk level walks nothing.
    Tally none;
    EXPECT_EQ(PSUBEnumeratePolyNodes(mesh, quads[0], 0, nullptr, Post, 0, nullptr, &none, 1), 0);
    EXPECT_EQ(none.calls, 0);
    // All polygons: each node of each polygon once.
    Tally all;
    EXPECT_EQ(PSUBEnumerateNodes(mesh, 0, Post, 0, &all), 0);
    EXPECT_EQ(all.calls, 50);
}

TEST_F(PsubNodeTest, VisitFunctionsRefuseAndStop)
{
    // A refused node is neither counted, marked nor post-visited.
    Tally t;
    t.refuse = Poly(quads[0])->quads[0].corner[0];
    int count = 0;
    PSUBEnumeratePolyNodes(mesh, quads[0], 0x2000, Pre, Post, 0, &count, &t, 0);
    EXPECT_EQ(count, 63);
    EXPECT_EQ(t.calls, 24);
    EXPECT_EQ(t.seen.count(t.refuse), 0u);
    EXPECT_EQ(PSUBGetNodeMark(t.refuse) & 0x2000, 0u);
    PSUBMarkNodes(mesh, 0x20000000);
    // 2 finishes the quad (whose four corners it owns) and stops; 1 stops
    // at once, leaving the node uncounted.
    struct Row
    {
        int answer, calls, count;
    } rows[] = {{2, 4, 4}, {1, 1, 0}, {0, 25, 64}};
    for (const Row& r : rows) {
        Tally s;
        s.answer = r.answer;
        EXPECT_EQ(PSUBEnumeratePolyNodes(mesh, quads[0], 0, nullptr, Post, 0, &count, &s, 0), r.answer);
        EXPECT_EQ(s.calls, r.calls) << r.answer;
        EXPECT_EQ(count, r.count) << r.answer;
    }
}

TEST_F(PsubNodeTest, MarksSetWinsOverClear)
{
    PSNode* node = PSUBNodeByIndex(mesh, 0);
    ASSERT_NE(node, nullptr);
    const uint32_t before = PSUBGetNodeMark(node);
    PSUBSetNodeMark(node, 0x80008000);
    EXPECT_EQ(PSUBGetNodeMark(node), before | 0x8000);
    PSUBSetNodeMark(node, 0x80000000);
    EXPECT_EQ(PSUBGetNodeMark(node), before);
    // Marking a polygon reaches every corner, owned or not.
    PSUBMarkPolyNodes(mesh, quads[1], 0, 0x4000);
    PSNode* shared = Poly(quads[0])->quads[1].corner[1];
    EXPECT_NE(PSUBGetNodeMark(shared) & 0x4000, 0u);
    PSUBMarkNodes(mesh, 0x40000000);
    EXPECT_EQ(PSUBGetNodeMark(shared) & 0x4000, 0u);
}

TEST_F(PsubNodeTest, NodeListsAndTraceLists)
{
    // 16 quads of level 2: 64 candidate corners, 25 nodes.
    std::vector<PSNode*> buffer(64);
    int count = 0;
    EXPECT_EQ(PSUBPolyNodeList(mesh, quads[0], 0, 64, &count, buffer.data(), nullptr, nullptr),
              buffer.data());
    EXPECT_EQ(count, 25);
    EXPECT_EQ(std::set<PSNode*>(buffer.begin(), buffer.begin() + 25).size(), 25u);
    EXPECT_EQ(PSUBPolyNodeList(mesh, quads[0], 0, 63, &count, buffer.data(), nullptr, nullptr), nullptr);
    // Allocated: with the owning quad and corner of each node.
    PSQuad** owners = nullptr;
    uint16_t* corners = nullptr;
    PSNode** nodes = PSUBPolyNodeList(mesh, quads[0], 0, 0, &count, nullptr, &owners, &corners);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(count, 25);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(owners[i]->corner[corners[i]], nodes[i]);
    FreeHeap(nodes, sizeof(PSNode*) * 25);
    FreeHeap(owners, sizeof(PSQuad*) * 25);
    FreeHeap(corners, sizeof(uint16_t) * 25);
    // Trace lists: four indices per quad into the list.
    std::vector<uint16_t> indices(64, 0xFFFF);
    int written = 0;
    nodes = PSUBPolyNodeTraceList(mesh, quads[0], 0, &count, nullptr, &written, indices.data());
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(written, 64);
    std::vector<PSQuad*> level2;
    PSUBForQuadsAtLevel(Net(), Poly(quads[0]), 2, [&](PSQuad* q) { level2.push_back(q); });
    for (size_t i = 0; i < level2.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(nodes[indices[4 * i + k]], level2[i]->corner[k]);
    FreeHeap(nodes, sizeof(PSNode*) * static_cast<size_t>(count));
    // The form with a capacity refuses a short buffer and writes nothing.
    std::vector<uint16_t> small(63, 0xFFFF);
    const ZTresult code = CkptBoundary([&] {
        PSUBPolyNodeTraceListN(mesh, quads[0], 0, &count, &written, small.data(), 63);
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_OUTOFBOUNDS);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0xFFFF), 63);
}

TEST_F(PsubNodeTest, IndexAccessLevelsAndMissingData)
{
    PSUBSetCurrentLevel(mesh, 1);
    ASSERT_NE(Meta(), nullptr);
    PSNet* net = Net();
    ASSERT_EQ(Meta()->curLevel, 1);
    const int all = PSUBNodeNum(mesh);
    EXPECT_EQ(all, static_cast<int>(PSNodeCount(net)));
    // The nodes of the current grid (level 0: 6 vertices, 7 edges, 2 centres).
    PSUBMarkCurrNodes(mesh, 0x1000);
    int marked = 0;
    for (int i = 0; i < all; ++i)
        marked += (PSUBGetNodeMark(PSUBNodeByIndex(mesh, i)) & 0x1000) != 0;
    EXPECT_EQ(marked, 15);
    EXPECT_EQ(net->curCount, 15);
    PSUBMarkNodes(mesh, 0x10000000);
    EXPECT_EQ(PSUBNodeByIndex(mesh, all), nullptr);
    EXPECT_EQ(PSUBNodeByIndex(mesh, -1), nullptr);
    PSNode* last = PSUBNodeByIndex(mesh, all - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(PSUBNodeIndex(last), all - 1);
    EXPECT_EQ(PSUBNodeLevel(last), 1);
    float pos[3], disp[3] = {9, 9, 9};
    EXPECT_EQ(PSUBGetNodePos(mesh, last, pos, disp), 0);
    EXPECT_VEC3(disp, 0.0f, 0.0f, 0.0f);
    // The walk level follows the option for the finest level.
    Tally cur, finest;
    PSUBEnumeratePolyNodes(mesh, quads[0], 0, nullptr, Post, 0, nullptr, &cur, 0);
    PSUBEnumeratePolyNodes(mesh, quads[0], 0, nullptr, Post, PSUB_OPT_FINEST, nullptr, &finest, 0);
    EXPECT_EQ(cur.calls, 9);
    EXPECT_EQ(finest.calls, 25);

    const int levels[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {8, 4}, {255, 8}, {-3, -3}};
    for (auto& l : levels)
        EXPECT_EQ(PSUBConvertLevel(l[0]), l[1]) << l[0];

    // A polygon of a type without multiresolution data fails.
    MeshPolygon* face = Polygon({{5, 0}, {6, 0}, {6, 1}});
    EXPECT_EQ(CkptBoundary([&] {
                  PSUBFindNet(mesh, face, nullptr);
                  return ZTe_OK;
              }),
              static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(CkptBoundary([&] {
                  PSUBMeshNet(nullptr);
                  return ZTe_OK;
              }),
              static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(PSUBEnumeratePolyNodes(mesh, face, 0, nullptr, Post, 0, nullptr, &cur, 0), 0);
}

} // namespace
