// Node positions of multiresolution nets: planes stay planes, the boundary
// rules, semi-sharp creases level by level, the current level 0, and the
// refresh around moved vertices.
#include <math.h>

#include "psub_fixture.h"

namespace {

using PsubPosTest = PsubTest;

TEST_F(PsubPosTest, TiltedGridStaysInItsPlaneAtEveryLevel)
{
    for (int multi = 0; multi < 2; ++multi) {
        Mesh* saved = mesh;
        mesh = MeshCreate();
        Levels(3, multi);
        Grid(3, nullptr, 0.3, -0.2);
        PSNet* net = Net();
        ASSERT_GT(PSNodeCount(net), 100u);
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            const float* p = PSNodeAt(net, i)->pos;
            ASSERT_NEAR(p[2], 0.3f * p[0] - 0.2f * p[1], 1e-5) << i;
            ASSERT_GE(p[0], -1e-5f);
            ASSERT_LE(p[0], 3.00001f);
        }
        MeshDestroy(mesh);
        mesh = saved;
    }
}

TEST_F(PsubPosTest, LoneQuadBoundaryRules)
{
    struct Row
    {
        int rule;
        float corner, edge; // vertex node (corner, corner); bottom edge point (0.5, edge)
    } rows[] = {
        {1, 0.0f, 0.0f},         // corners stay; the border stays straight
        {0, 0.15625f, 0.03125f}, // 3/4, 1/8, 1/8 at level 0 and again at level 1
    };
    for (const Row& r : rows) {
        Mesh* saved = mesh;
        mesh = MeshCreate();
        Levels(2, 1, -2, r.rule);
        std::vector<MeshPolygon*> quads;
        std::vector<MeshVertex*> v = Grid(1, &quads);
        PSNode* corner = VertNode(v[0]);
        ASSERT_NE(corner, nullptr);
        EXPECT_VEC3(corner->pos, r.corner, r.corner, 0.0f);
        EXPECT_VEC3(Poly(quads[0])->quads[0].edge->node->pos, 0.5f, r.edge, 0.0f);
        MeshDestroy(mesh);
        mesh = saved;
    }
    // With rule 1 the corners stay fixed at every level and every node of
    // the bottom border stays on it.
    Levels(4, 1);
    std::vector<MeshVertex*> v = Grid(1);
    EXPECT_VEC3(VertNode(v[0])->pos, 0.0f, 0.0f, 0.0f);
    EXPECT_VEC3(VertNode(v[3])->pos, 1.0f, 1.0f, 0.0f);
    int onBorder = 0;
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i) {
        const float* p = PSNodeAt(Net(), i)->pos;
        if (fabsf(p[1]) < 1e-6f)
            onBorder++;
    }
    EXPECT_EQ(onBorder, 17);
}

TEST_F(PsubPosTest, SemiSharpCreasesStepDownLevelByLevel)
{
    // Step 0 (the cage pass) uses the edge's sharpness S, the pass from
    // level k uses S - k: crease at 1 or more, a blend below, smooth at 0.
    struct Row
    {
        int level;
        float weight;
        std::vector<float> steps;
    } rows[] = {
        {3, 1.0f, {3.0f, 2.0f, 1.0f}},
        {4, 0.25f, {2.5f, 1.5f, 0.5f, 0.0f}},
    };
    for (const Row& r : rows) {
        Mesh* saved = mesh;
        mesh = MeshCreate();
        Levels(r.level, 1);
        std::vector<MeshPolygon*> quads;
        std::vector<MeshVertex*> v = Grid(2, &quads);
        // The inner edge from (1, 0) to (1, 1), between quads 0 and 1.
        SetWeight(v[1], v[4], r.weight);
        PSNet* net = Net();
        PSEdge* crease = Poly(quads[0])->quads[1].edge;
        ASSERT_EQ(crease->polyB, quads[1]);
        EXPECT_FLOAT_EQ(crease->sharp, r.steps[0]);
        for (int k = 1; k < r.level; ++k) {
            int sides = 0;
            for (MeshPolygon* p : {quads[0], quads[1]})
                PSUBForQuadsAtLevel(net, Poly(p), k, [&](PSQuad* q) {
                    for (int side : {0, 3})
                        if (PSQuadSideEdge(q, side) == crease && (q->corner[side]->flags & PSN_EDGE)) {
                            EXPECT_FLOAT_EQ(PSQuadSideSharpness(net, q, side), r.steps[k])
                                << r.level << " " << k;
                            sides++;
                        }
                });
            EXPECT_EQ(sides, 2 << k) << r.level << " " << k;
        }
        // The nodes made by the last pass carry its rule.
        const float last = r.steps.back();
        int made = 0;
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            PSNode* node = PSNodeAt(net, i);
            if (PSNodeLevelOf(node) != r.level - 1 || !(node->flags & PSN_EDGE)
                || fabsf(node->pos[0] - 1.0f) > 1e-5f || node->pos[1] <= 0.0f || node->pos[1] >= 1.0f)
                continue;
            made++;
            EXPECT_EQ((node->flags & PSN_SHARP) != 0, last > 0.0f);
            if (last > 0.0f) {
                EXPECT_FLOAT_EQ(node->sharp, last);
            }
        }
        EXPECT_EQ(made, 1 << (r.level - 1));
        MeshDestroy(mesh);
        mesh = saved;
    }
}

TEST_F(PsubPosTest, CreaseBlendMovesEdgePointsPartWay)
{
    // A roof of two quads over a lifted ridge: the ridge's edge point is
    // the smooth point moved towards the midpoint by the sharpness.
    Levels(1, 1);
    MeshVertex* a = Vertex(mesh, 0, 0, 1);
    MeshVertex* b = Vertex(mesh, 0, 1, 1);
    MeshPolygon* left = Cage({Vertex(mesh, -1, 0, 0), a, b, Vertex(mesh, -1, 1, 0)});
    Cage({a, Vertex(mesh, 1, 0, 0), Vertex(mesh, 1, 1, 0), b});
    Changed();
    PSNode* edge = Poly(left)->quads[1].edge->node;
    // Smooth: (a + b + left centre + right centre) / 4 = (0, 0.5, 0.75).
    EXPECT_VEC3(edge->pos, 0.0f, 0.5f, 0.75f);
    EXPECT_EQ(edge->flags & PSN_SHARP, 0);
    SetWeight(a, b, 0.05f);
    ASSERT_NE(Meta(), nullptr);
    EXPECT_VEC3(edge->pos, 0.0f, 0.5f, 0.875f);
    EXPECT_FLOAT_EQ(edge->sharp, 0.5f);
}

TEST_F(PsubPosTest, VertexWhoseSharpEdgesAddNothingIsSmooth)
{
    // Three quads on the edge (a, b): all four edges at a are borders, so
    // their sharpness counts but adds nothing; a takes the smooth point.
    Levels(1, 1);
    MeshVertex* a = Vertex(mesh, 5, 0, 0);
    MeshVertex* b = Vertex(mesh, 5, 1, 0);
    for (int i = 0; i < 3; ++i)
        Cage({a, b, Vertex(mesh, 5 + i, 1, 1 + i), Vertex(mesh, 5 + i, 0, 1 + i)});
    Changed();
    PSNode* node = VertNode(a);
    ASSERT_NE(node, nullptr);
    // Faces (16.5, 1.5, 3) / 16 + ends (23, 1, 6) / 16 + a / 2.
    EXPECT_VEC3(node->pos, 4.96875f, 0.15625f, 0.5625f);
    EXPECT_EQ(node->flags & PSN_SHARP, 0);
}

TEST_F(PsubPosTest, CurrentLevelZeroKeepsTheCage)
{
    Levels(2, 1, 0);
    std::vector<MeshVertex*> v = Cube();
    ASSERT_EQ(Meta()->curLevel, 0);
    for (MeshVertex* x : v) {
        float p[3];
        MeshVertexPosF(mesh, x, p);
        EXPECT_VEC3(VertNode(x)->pos, p[0], p[1], p[2]);
        for (PSEdge* e = PSUBVertOf(Net(), x)->edges; e; e = e->next) {
            float q[3];
            MeshVertexPosF(mesh, e->toVert->vertex, q);
            EXPECT_VEC3(e->node->pos, (p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2);
        }
    }
}

TEST_F(PsubPosTest, RefreshRecomputesOnlyAroundMovedVertices)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(4, &quads);
    PSNet* net = Net();
    std::vector<std::array<float, 3>> before;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        const float* p = PSNodeAt(net, i)->pos;
        before.push_back({p[0], p[1], p[2]});
    }
    // Lift the inner vertex (1, 1) and report it as a delta change.
    MeshVertex* moved = v[6];
    MeshMarkVertex(moved, MESH_MARK_DELTA);
    const double lifted[3] = {1, 1, 1};
    MeshVertexSet(mesh, moved, lifted);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
    ASSERT_EQ(Net(), net);
    EXPECT_EQ(net->updatedPolys, 4);
    EXPECT_NE(net->netFlags & PSNET_REFRESH, 0);
    // Polygons away from it keep every node; its own node moved.
    PSPoly* far = Poly(quads[15]);
    PSUBForQuadsAtLevel(net, far, 2, [&](PSQuad* q) {
        for (PSNode* c : q->corner) {
            EXPECT_EQ(c->pos[2], before[c->index][2]);
            EXPECT_EQ(c->pos[0], before[c->index][0]);
        }
    });
    const float refreshed = VertNode(moved)->pos[2];
    EXPECT_GT(refreshed, 0.1f);
    // A full pass agrees at the moved vertex.
    MeshMarkVertex(moved, MESH_MARK_DELTA << 16);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    ASSERT_EQ(Net(), net);
    EXPECT_EQ(net->updatedPolys, 16);
    EXPECT_FLOAT_EQ(VertNode(moved)->pos[2], refreshed);
}

} // namespace
