// Sculpt edit sessions of multiresolution meshes: opening and closing,
// spreading a stroke's deltas to the finer levels, shown positions, the
// nodes around a node, mirror searches and the session octree's lifetime.
#include <algorithm>

#include <sollum/ckpt.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathgeom.h>

#include "fault_points.h"
#include "psub_disp_fixture.h"

namespace {

using PsubEditTest = PsubDispTest;

float Delta(PSNode* node, int k)
{
    PSDispLong* d = PSDispLongRecord(node, 0);
    return d ? d->delta[k] : 0.0f;
}

TEST_F(PsubEditTest, SessionsOpenOnceAndEndWithoutTheirOctree)
{
    Levels(2, 0);
    Grid(1);
    EXPECT_EQ(PSUBEditBegin(mesh), 0); // no multiresolution
    PSUBSetMultiReso(mesh, 1);
    ASSERT_NE(Net(), nullptr);
    EXPECT_EQ(PSUBEditBegin(mesh), 1);
    EXPECT_EQ(Meta()->editActive, 1);
    EXPECT_NE(Net()->octree, nullptr);
    EXPECT_EQ(PSUBEditBegin(mesh), 0);
    PSUBEditEnd(mesh);
    EXPECT_EQ(Meta()->editActive, 0);
    EXPECT_EQ(Net()->octree, nullptr);
    PSUBEditEnd(mesh); // without a session: nothing
    EXPECT_EQ(Meta()->editActive, 0);
}

TEST_F(PsubEditTest, ShownPositionsAddTheDeltaInASession)
{
    Levels(1, 1);
    std::vector<MeshVertex*> v = Grid(1);
    PSNode* node = VertNode(v[0]);
    ASSERT_NE(node, nullptr);
    float pos[3];
    ASSERT_EQ(PSUBGetCorner(mesh, v[0], pos), 1);
    EXPECT_VEC3(pos, node->pos[0], node->pos[1], node->pos[2]);
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    const float to[3] = {node->pos[0], node->pos[1], node->pos[2] + 0.5f};
    PSUBSetNodePos(mesh, node, to);
    ASSERT_EQ(PSUBGetCorner(mesh, v[0], pos), 1);
    EXPECT_VEC3(pos, to[0], to[1], to[2]);
    float shown[3];
    PSNodeShowPos(Net(), node, 0, shown); // not a stroke: the working position
    EXPECT_NEAR(shown[2], to[2] - 0.5f, 1e-6);
    PSNodeShowPos(Net(), node, 1, shown);
    EXPECT_NEAR(shown[2], to[2], 1e-6);
    PSUBEditEnd(mesh);
    // Folded: the working position is the shown one now.
    ASSERT_EQ(PSUBGetCorner(mesh, v[0], pos), 1);
    EXPECT_NEAR(pos[2], to[2], 1e-6);
}

// The geometry library's corner position of a cage vertex is its node's
// shown position, displacements and session deltas included.
TEST_F(PsubEditTest, TheGeometryCornerOfAVertexIsItsShownPosition)
{
    Levels(1, 1);
    std::vector<MeshVertex*> v = Grid(1);
    PSNode* node = VertNode(v[0]);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    const float to[3] = {node->pos[0] + 0.25f, node->pos[1], node->pos[2] + 0.5f};
    PSUBSetNodePos(mesh, node, to);
    float pos[3] = {0, 0, 0};
    ASSERT_EQ(VertexCornerPosition(mesh, v[0], pos), 1);
    EXPECT_VEC3(pos, to[0], to[1], to[2]);
    PSUBEditEnd(mesh);
    ASSERT_EQ(VertexCornerPosition(mesh, v[0], pos), 1);
    EXPECT_NEAR(pos[2], to[2], 1e-6);
}

TEST_F(PsubEditTest, StrokesSpreadTheCurrentLevelsDeltas)
{
    // Level 3 with the current level 1: the level-0 nodes are the grid
    // that is sculpted.
    Levels(3, 1, 1);
    std::vector<MeshVertex*> v = Grid(2);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(Meta()->curLevel, 1);
    PSNode* top = VertNode(v[4]); // the inner vertex (1, 1)
    ASSERT_NE(top, nullptr);
    std::vector<std::array<float, 3>> working;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        working.push_back({PSNodeAt(net, i)->pos[0], PSNodeAt(net, i)->pos[1], PSNodeAt(net, i)->pos[2]});

    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    const float to[3] = {top->pos[0], top->pos[1], top->pos[2] + 0.8f};
    PSUBSetNodePos(mesh, top, to);
    // At the finest current level a stroke has nothing to spread.
    Meta()->curLevel = 3;
    PSUBEditStroke(mesh, 0, 0);
    EXPECT_EQ(Records(net), 1);
    Meta()->curLevel = 1;

    PSUBEditStroke(mesh, 0, 0);
    // Linear: the current grid (level-0 nodes, half an edge apart) keeps
    // its deltas; each finer node takes the midpoint of its quad side.
    EXPECT_NEAR(Delta(top, 2), 0.8f, 1e-6);
    EXPECT_EQ(Delta(At(NodeNear(1.5f, 1.0f, 0)), 2), 0.0f);
    EXPECT_NEAR(Delta(At(NodeNear(1.25f, 1.0f, 1)), 2), 0.4f, 1e-6);
    EXPECT_NEAR(Delta(At(NodeNear(1.125f, 1.0f, 2)), 2), 0.6f, 1e-6);
    EXPECT_NEAR(Delta(At(NodeNear(1.375f, 1.0f, 2)), 2), 0.2f, 1e-6);
    EXPECT_NEAR(Delta(At(NodeNear(1.25f, 1.25f, 1)), 2), 0.2f, 1e-6); // a quad centre
    EXPECT_EQ(Delta(At(NodeNear(2.0f, 2.0f, 0)), 2), 0.0f);
    // The working positions are back.
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        ASSERT_EQ(PSNodeAt(net, i)->pos[2], working[i][2]) << i;

    // Smooth: a constant field stays constant, also across the border.
    for (uint32_t i = 0; i < static_cast<uint32_t>(net->curCount); ++i) {
        PSNode* n = PSNodeAt(net, i);
        const float up[3] = {n->pos[0], n->pos[1], n->pos[2] + 0.25f};
        PSUBSetNodePos(mesh, n, up);
    }
    PSUBEditStroke(mesh, 0, 1);
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        ASSERT_NEAR(Delta(PSNodeAt(net, i), 2), 0.25f, 1e-5) << i;
        ASSERT_EQ(PSNodeAt(net, i)->pos[2], working[i][2]) << i;
    }
    PSUBEditEnd(mesh);
    EXPECT_EQ(Records(net, true), 0);
    EXPECT_NEAR(At(NodeNear(1.25f, 1.0f, 1))->pos[2], 0.25f, 1e-5);
}

TEST_F(PsubEditTest, AFailedStrokePutsTheWorkingPositionsBack)
{
    Levels(3, 1, 1);
    std::vector<MeshVertex*> v = Grid(2);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    PSNode* top = VertNode(v[4]);
    ASSERT_NE(top, nullptr);
    const float to[3] = {top->pos[0], top->pos[1], top->pos[2] + 0.8f};
    PSUBSetNodePos(mesh, top, to);
    std::vector<float> z;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        z.push_back(PSNodeAt(net, i)->pos[2]);
    // Fail each allocation of a smooth stroke in turn: the positions that
    // held deltas meanwhile are the working ones again.
    for (long n = 1;; ++n) {
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            CkptFrame([&] { PSUBEditStroke(mesh, 0, 1); }, [] {});
            fired = FaultPoints::fired();
        }
        for (uint32_t i = 0; i < PSNodeCount(net); ++i)
            ASSERT_EQ(PSNodeAt(net, i)->pos[2], z[i]) << n << " " << i;
        if (!fired)
            break;
    }
    PSUBEditEnd(mesh);
}

TEST_F(PsubEditTest, NodesAroundANodeStopAtTheRingsSize)
{
    Levels(1, 1);
    std::vector<MeshVertex*> v = Grid(2);
    struct Row
    {
        int vertex, count;
    } rows[] = {{4, 4}, {1, 2}}; // inner (a closed fan of 4), border (2 quads, 3 sides)
    for (const Row& r : rows) {
        PSNode* centre = VertNode(v[r.vertex]);
        ASSERT_NE(centre, nullptr);
        PSQuad* quad = nullptr;
        int corner = -1;
        for (int i = 0; i < MeshNumPols(mesh) && !quad; ++i) {
            PSPoly* p = Poly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
            ASSERT_NE(p, nullptr);
            for (int k = 0; k < p->n && !quad; ++k)
                if ((corner = PSQuadIndexOf(&p->quads[k], centre)) >= 0)
                    quad = &p->quads[k];
        }
        ASSERT_NE(quad, nullptr);
        int count = 0;
        PSICNode* list = PSUBICNodeList(mesh, quad, corner, &count);
        ASSERT_EQ(count, r.count) << r.vertex;
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(list[i].node, centre);
            EXPECT_NEAR(list[i].normal[2], 1.0f, 1e-5);
            for (int j = 0; j < i; ++j)
                EXPECT_NE(list[i].node, list[j].node);
            // Each lies half an edge away.
            const float dx = list[i].pos[0] - centre->pos[0], dy = list[i].pos[1] - centre->pos[1];
            EXPECT_NEAR(dx * dx + dy * dy, 0.25f, 1e-5);
        }
    }
}

TEST_F(PsubEditTest, MirrorsAreFoundOnceAndRememberedForTheSession)
{
    Levels(1, 1);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads); // x from 0 to 2, mirrored at x = 1
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    PSQuad* oq = nullptr;
    int oc = -1;
    // A node on the plane is its own candidate.
    PSNode* onPlane = VertNode(v[1]);
    ASSERT_NE(onPlane, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Poly(quads[i]), nullptr);
    PSQuad* from = &Poly(quads[0])->quads[1];
    ASSERT_EQ(from->corner[0], onPlane);
    EXPECT_EQ(PSUBSymmetricNode(mesh, quads[0], quads[1], onPlane, 0, 1.0f, from, 0, &oq, &oc), onPlane);
    EXPECT_EQ(oc, 0);
    // A node at x = 0.5 finds the edge node at x = 1.5 in the other quad.
    PSNode* left = Poly(quads[0])->quads[0].edge->node;
    PSNode* right = Poly(quads[1])->quads[0].edge->node;
    ASSERT_NEAR(left->pos[0], 0.5f, 1e-6);
    ASSERT_NEAR(right->pos[0], 1.5f, 1e-6);
    PSNode* found = PSUBSymmetricNode(mesh, quads[0], quads[1], left, 0, 1.0f, &Poly(quads[0])->quads[0], 1, &oq, &oc);
    EXPECT_EQ(found, right);
    // Both directions are remembered: answered without the search polygon.
    EXPECT_EQ(PSUBSymmetricNode(mesh, quads[0], quads[2], left, 0, 1.0f, nullptr, 1, &oq, &oc), right);
    EXPECT_EQ(PSUBSymmetricNode(mesh, quads[1], quads[2], right, 0, 1.0f, nullptr, 1, &oq, &oc), left);
    // A rebuild frees the nodes the pairs name: the octree goes with them
    // and the search starts over.
    Changed();
    ASSERT_NE(Net(), nullptr);
    EXPECT_EQ(Net()->octree, nullptr);
    ASSERT_NE(Poly(quads[0]), nullptr);
    ASSERT_NE(Poly(quads[1]), nullptr);
    left = Poly(quads[0])->quads[0].edge->node;
    right = Poly(quads[1])->quads[0].edge->node;
    EXPECT_EQ(PSUBSymmetricNode(mesh, quads[0], quads[2], left, 0, 1.0f, nullptr, 1, &oq, &oc), nullptr);
    EXPECT_EQ(PSUBSymmetricNode(mesh, quads[0], quads[1], left, 0, 1.0f, nullptr, 1, &oq, &oc), right);
    PSUBEditEnd(mesh);
}

TEST_F(PsubEditTest, EndingThroughAStrokeMorphInstanceMovesItsNodes)
{
    Levels(1, 1);
    std::vector<MeshVertex*> v = Grid(1);
    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);
    MeshSetStroke(mesh, stroke);
    MeshSetStrokeMorph(stroke, 1);
    auto* own = static_cast<PSUBMeta*>(MeshMetaInstValidate(Psub()->meta, stroke));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, Meta());
    ASSERT_EQ(PSUBEditBegin(stroke), 1);
    EXPECT_EQ(Meta()->strokeMorph, 1);
    PSNode* node = VertNode(v[2]);
    ASSERT_NE(node, nullptr);
    const float to[3] = {node->pos[0], node->pos[1], node->pos[2] + 0.5f};
    PSUBSetNodePos(mesh, node, to);
    PSNode* mine = PSNodeAt(own->posNet, node->index);
    const float before = mine->pos[2];
    EventLog log;
    log.AttachMesh(mesh);
    PSUBEditEnd(stroke);
    EXPECT_NEAR(mine->pos[2], before + 0.5f, 1e-6);
    EXPECT_EQ(Meta()->editActive, 0);
    const std::vector<uint32_t> codes = log.Codes("mesh");
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<uint32_t>(MESH_CHANGE_VIRTUAL)), codes.end());
    log.DetachMesh();
    MeshSetStroke(mesh, nullptr);
}

} // namespace
