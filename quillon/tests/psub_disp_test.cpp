// Displacements of multiresolution nodes: local frames, prediction from the
// parents, single node reads and writes, object mode and back, copying, and
// the displacement steps after the position passes (rebuilds, level raises,
// refreshes).
#include <math.h>

#include <quillon/meshinst.h>
#include <quillon/ptch.h>

#include "psub_disp_fixture.h"

namespace {

using PsubDispFrameTest = PsubDispTest;

TEST_F(PsubDispFrameTest, FlatSquareFramesFollowTheFirstEdgeAndTheCornerOrder)
{
    struct Row
    {
        bool reversed;
        float nz;
    } rows[] = {{false, 1.0f}, {true, -1.0f}};
    for (const Row& r : rows) {
        Mesh* made = MeshCreate();
        ASSERT_MADE(made);
        Mesh* saved = Swap(made);
        ASSERT_NE(PolyTypeGetLevels(mesh), nullptr);
        Levels(2, 1);
        std::vector<MeshVertex*> v = {Vertex(mesh, 0, 0, 0), Vertex(mesh, 2, 0, 0), Vertex(mesh, 2, 2, 0),
                                      Vertex(mesh, 0, 2, 0)};
        if (r.reversed)
            v = {v[0], v[3], v[2], v[1]};
        MeshPolygon* p = Cage(v);
        Changed();
        PSPoly* poly = Poly(p);
        ASSERT_NE(poly, nullptr);
        const float firstEdge[3] = {r.reversed ? 0.0f : 1.0f, r.reversed ? 1.0f : 0.0f, 0.0f};
        // The centre (level 0) and a level-1 node share the polygon's frame.
        for (PSNode* node : {poly->centre, poly->quads[0].centre}) {
            ASSERT_NE(node, nullptr);
            float T[3], B[3], N[3];
            ASSERT_EQ(PSNodeFrame(Net(), node, T, B, N), 1);
            EXPECT_VEC3(N, 0.0f, 0.0f, r.nz);
            EXPECT_VEC3(T, firstEdge[0], firstEdge[1], firstEdge[2]);
            EXPECT_NEAR(B[0] * T[0] + B[1] * T[1] + B[2] * T[2], 0.0, 1e-6);
            // The cached frame answers the same.
            float T2[3], B2[3], N2[3];
            PSNodeFrame(Net(), node, T2, B2, N2);
            EXPECT_VEC3(N2, N[0], N[1], N[2]);
        }
        MeshDestroy(mesh);
        mesh = saved;
    }
}

TEST_F(PsubDispFrameTest, CageVertexFramesComeFromTheNormalAndAnEdgeOrAnAxis)
{
    Levels(2, 1);
    std::vector<MeshVertex*> v = Grid(1);
    PSVert* r = PSUBVertOf(Net(), v[0]);
    ASSERT_NE(r, nullptr);
    float T[3], B[3], N[3];
    // With its listed edge, T runs along it.
    ASSERT_EQ(PSNodeFrame(Net(), r->node, T, B, N), 1);
    EXPECT_VEC3(N, 0.0f, 0.0f, 1.0f);
    EXPECT_VEC3(T, 1.0f, 0.0f, 0.0f);
    // Without one, the axis after the normal's largest component: z gives x.
    PSEdge* edges = r->edges;
    r->edges = nullptr;
    r->flags = static_cast<uint16_t>(r->flags & ~PSV_FRAME);
    PSVert* head = PSUBVertOf(Net(), v[3]);
    PSEdge* headEdges = head->edges;
    head->edges = nullptr;
    head->flags = static_cast<uint16_t>(head->flags & ~PSV_FRAME);
    ASSERT_EQ(PSNodeFrame(Net(), head->node, T, B, N), 1);
    EXPECT_VEC3(T, 1.0f, 0.0f, 0.0f);
    EXPECT_VEC3(B, 0.0f, 1.0f, 0.0f);
    r->edges = edges;
    head->edges = headEdges;
    // An object vector goes to local form and back unchanged.
    const float o[3] = {0.3f, -0.2f, 0.7f};
    float d[3], back[3];
    PSNodeToLocal(Net(), head->node, o, d);
    PSNodeToObject(Net(), head->node, d, back);
    EXPECT_VEC3(back, o[0], o[1], o[2]);
}

TEST_F(PsubDispFrameTest, AFullRebuildGivesDisplacedCornersTheirDisplacementsInTheNewFrames)
{
    Levels(2, 1);
    std::vector<MeshVertex*> v = Grid(2, nullptr, 0.2, 0.1);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{NodeNear(0.75f, 0.75f, 1), {0.0f, 0.1f, 0.4f}},
            {NodeNear(1.25f, 0.5f, 1), {0.2f, 0.0f, -0.3f}},
            {NodeNear(1.0f, 1.0f, 0), {0.0f, 0.0f, 0.25f}}}));
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    // What a displaced node is offset by in object space, and where it shows.
    std::map<uint32_t, std::array<float, 3>> offset, shown;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* n = PSNodeAt(net, i);
        if (HasShort(n) && (Local(n)[0] != 0.0f || Local(n)[1] != 0.0f || Local(n)[2] != 0.0f)) {
            float v[3];
            PSNodeToObject(net, n, PSDispVector(n), v);
            offset[i] = {v[0], v[1], v[2]};
            shown[i] = {n->pos[0], n->pos[1], n->pos[2]};
        }
    }
    ASSERT_GE(offset.size(), 3u);
    // Turn the cage a quarter about z and rebuild it completely: the
    // displacements keep their object-space offsets from the turned surface.
    for (MeshVertex* x : v) {
        double p[3];
        ASSERT_EQ(MeshVertexPos(mesh, x, p), 1);
        const double to[3] = {-p[1], p[0], p[2]};
        MeshVertexSet(mesh, x, to);
    }
    Changed();
    net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->netFlags & PSNET_BUILT, PSNET_BUILT);
    for (auto& [i, o] : offset) {
        ASSERT_LT(i, PSNodeCount(net));
        PSNode* n = PSNodeAt(net, i);
        ASSERT_TRUE(HasShort(n)) << i;
        float v[3];
        PSNodeToObject(net, n, PSDispVector(n), v);
        EXPECT_VEC3(v, o[0], o[1], o[2]);
        const float under[3] = {shown[i][0] - o[0], shown[i][1] - o[1], shown[i][2] - o[2]};
        EXPECT_VEC3(n->pos, -under[1] + o[0], under[0] + o[1], under[2] + o[2]);
    }
    // Nodes without displacement stay undisplaced.
    EXPECT_EQ(Records(net), static_cast<int>(offset.size()));
}

TEST_F(PsubDispFrameTest, RaisingTheLevelKeepsTheDisplacedShape)
{
    Levels(2, 1);
    Grid(2);
    const uint32_t bumpIndex = NodeNear(1.25f, 1.0f, 1);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{bumpIndex, {0.0f, 0.0f, 0.5f}}}));
    ASSERT_NEAR(At(bumpIndex)->pos[2], 0.5f, 1e-5);
    const int before = Records(Net());
    SUBDSetLevel(mesh, 3);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(Meta()->level, 3);
    // The bump is still there, the far corner is still flat, and nodes of
    // the new level carry displacements of their own.
    EXPECT_GT(PSNodeAt(net, bumpIndex)->pos[2], 0.2f);
    EXPECT_NEAR(At(NodeNear(0.0f, 0.0f))->pos[2], 0.0f, 1e-6);
    int finest = 0;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        finest += PSNodeLevelOf(PSNodeAt(net, i)) == 2 && (PSNodeAt(net, i)->flags & PSN_DISP);
    EXPECT_GT(finest, 0);
    EXPECT_GT(Records(net), before);
    // The surface between the bump's neighbours follows it smoothly.
    PSNode* between = At(NodeNear(1.125f, 1.0f, 2));
    EXPECT_GT(between->pos[2], 0.1f);
    EXPECT_LT(between->pos[2], PSNodeAt(net, bumpIndex)->pos[2] + 1e-5f);
}

TEST_F(PsubDispFrameTest, ARefreshOfFewPolygonsReappliesOnlyTheirNodes)
{
    Levels(2, 1);
    std::vector<MeshVertex*> v = Grid(4);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{NodeNear(3.5f, 3.5f, 1), {0.0f, 0.0f, 0.3f}}, {NodeNear(1.0f, 1.0f, 0), {0.0f, 0.0f, 0.2f}}}));
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    PSNode* far = At(NodeNear(3.5f, 3.5f, 1));
    ASSERT_TRUE(HasShort(far));
    // A far node whose position is spoiled: a refresh that treats only the
    // updated nodes leaves it, a full pass re-applies it.
    const float spoiled = far->pos[2] + 5.0f;
    far->pos[2] = spoiled;
    MeshVertex* moved = v[6];
    MeshMarkVertex(moved, MESH_MARK_DELTA);
    const double lifted[3] = {1, 1, 0.5};
    MeshVertexSet(mesh, moved, lifted);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
    ASSERT_EQ(Net(), net);
    EXPECT_EQ(net->updatedPolys, 4);
    EXPECT_EQ(far->pos[2], spoiled);
    // The displaced vertex node moved with its vertex and kept its bump.
    EXPECT_NEAR(At(NodeNear(1.0f, 1.0f, 0))->pos[2], 0.2f + 0.5f * 0.5f, 0.3f);
    MeshMarkVertex(moved, MESH_MARK_DELTA << 16);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    ASSERT_EQ(Net(), net);
    EXPECT_NEAR(far->pos[2], 0.3f, 1e-5);
}

TEST_F(PsubDispFrameTest, AnInstanceOnItsSourcesCageCopiesTheSourcesNodes)
{
    Levels(2, 1);
    std::vector<MeshVertex*> v = Grid(1);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{NodeNear(0.25f, 0.25f, 1), {0.0f, 0.0f, 0.3f}}}));
    PSNet* source = Net();
    // A copy, not a pass of its own: a source node out of place stays so.
    PSNodeAt(source, 1)->pos[2] = 9.0f;
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    auto* own = static_cast<PSUBMeta*>(MeshMetaInstValidate(Psub()->meta, instance));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, Meta());
    ASSERT_EQ(PSNodeCount(own->posNet), PSNodeCount(source));
    for (uint32_t i = 0; i < PSNodeCount(source); ++i) {
        ASSERT_EQ(PSNodeAt(own->posNet, i)->pos[2], PSNodeAt(source, i)->pos[2]) << i;
        ASSERT_EQ(own->basePos[3 * i + 2], Meta()->basePos[3 * i + 2]) << i;
    }
    // Once a vertex of the instance moves, it smooths its own cage.
    const double lifted[3] = {1, 1, 1};
    MeshVertexSet(instance, v[3], lifted);
    MeshChangeEvent(instance, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    own = static_cast<PSUBMeta*>(MeshMetaInstValidate(Psub()->meta, instance));
    ASSERT_NE(own, nullptr);
    EXPECT_GT(PSNodeAt(own->posNet, PSUBVertOf(own->posNet, v[3])->node->index)->pos[2], 0.5f);
    ASSERT_NE(VertNode(v[3]), nullptr);
    EXPECT_EQ(VertNode(v[3])->pos[2], 0.0f);
    MeshDestroy(instance);
}

using PsubDispRecordTest = PsubDispTest;

TEST_F(PsubDispRecordTest, PredictionsAreMidpointsAndMeans)
{
    for (int n : {3, 4, 7, 255}) {
        Mesh* made = MeshCreate();
        ASSERT_MADE(made);
        Mesh* saved = Swap(made);
        ASSERT_NE(PolyTypeGetLevels(mesh), nullptr);
        Levels(1, 1);
        std::vector<MeshVertex*> v;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            v.push_back(Vertex(mesh, cos(a), sin(a), 0.1 * (i % 3)));
        }
        MeshPolygon* p = Cage(v);
        Changed();
        PSPoly* poly = Poly(p);
        ASSERT_NE(poly, nullptr) << n;
        PSNet* net = Net();
        ASSERT_NE(net, nullptr);
        float mean[3] = {0, 0, 0}, out[3];
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                mean[k] += poly->quads[i].corner[0]->pos[k] / n;
        ASSERT_EQ(PSNodePredict(net, poly->centre, out), 1);
        EXPECT_VEC3(out, mean[0], mean[1], mean[2]);
        for (int i : {0, n - 1}) {
            const float* a = poly->quads[i].corner[0]->pos;
            const float* b = poly->quads[(i + 1) % n].corner[0]->pos;
            ASSERT_EQ(PSNodePredict(net, poly->quads[i].edge->node, out), 1);
            EXPECT_VEC3(out, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        }
        EXPECT_EQ(PSNodePredict(net, poly->quads[0].corner[0], out), 0); // a cage vertex
        MeshDestroy(mesh);
        mesh = saved;
    }
}

TEST_F(PsubDispRecordTest, ObjectModeAndBack)
{
    Levels(2, 1);
    Grid(2);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    // Nothing displaced: object mode makes no record.
    EXPECT_EQ(PSUBDispToObject(mesh), 1);
    EXPECT_EQ(Records(net), 0);
    EXPECT_EQ(Meta()->editActive, 1);
    EXPECT_EQ(PSUBDispToLocal(mesh), 0);
    EXPECT_EQ(Meta()->editActive, 0);

    const uint32_t raisedIndex = NodeNear(1.0f, 1.0f, 1);
    const uint32_t stillIndex = NodeNear(0.5f, 0.5f, 1);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{raisedIndex, {0.0f, 0.0f, 0.3f}}}));
    ASSERT_TRUE(HasShort(At(raisedIndex)));
    const std::array<float, 3> d = Local(At(raisedIndex));
    const int records = Records(net);

    EXPECT_EQ(PSUBDispToObject(mesh), 1);
    PSNode* raised = At(raisedIndex);
    PSNode* still = At(stillIndex);
    EXPECT_EQ(Records(net, true), records);
    float o[3], local[3];
    PSUBGetNodeDisp(mesh, raised, 1, o);
    EXPECT_NEAR(o[2], 0.3f, 1e-5);
    PSUBGetNodeDisp(mesh, raised, 0, local); // the local form of a long record: zeros
    EXPECT_VEC3(local, 0.0f, 0.0f, 0.0f);
    // A long record that moves nothing: the node stays on its prediction.
    ASSERT_EQ(still->flags & PSN_DISP, 0);
    ASSERT_NE(PSDispLongRecord(still, 1), nullptr);

    EXPECT_EQ(PSUBDispToLocal(mesh), 0);
    EXPECT_EQ(Meta()->editActive, 0);
    EXPECT_EQ(Records(net, true), 0);
    EXPECT_EQ(still->flags & PSN_DISP, 0);
    ASSERT_TRUE(HasShort(raised));
    EXPECT_VEC3(Local(raised), d[0], d[1], d[2]);
    EXPECT_NEAR(raised->pos[2], 0.3f, 1e-5);
}

TEST_F(PsubDispRecordTest, SettingANodePosition)
{
    Levels(2, 1);
    Grid(2, nullptr, 0.3, -0.2); // a tilted plane: frames are not the axes
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    PSNode* node = At(NodeNear(1.0f, 1.0f, 1));
    // In object mode: the delta, and back to the node's own position keeps
    // the record with a zero delta.
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    const float up[3] = {node->pos[0], node->pos[1], node->pos[2] + 0.4f};
    PSUBSetNodePos(mesh, node, up);
    float o[3];
    PSUBGetNodeDisp(mesh, node, 1, o);
    EXPECT_VEC3(o, 0.0f, 0.0f, 0.4f);
    const float same[3] = {node->pos[0], node->pos[1], node->pos[2]};
    PSUBSetNodePos(mesh, node, same);
    EXPECT_TRUE(HasLong(node));
    PSUBGetNodeDisp(mesh, node, 1, o);
    EXPECT_VEC3(o, 0.0f, 0.0f, 0.0f);
    // The session's end folds every delta, also of nodes outside the
    // polygons the stroke listed.
    PSUBEditEnd(mesh);
    EXPECT_EQ(node->flags & PSN_DISP, 0);

    // Outside it the position is folded into the local displacement: twice,
    // and once over a long record; every time a full pass puts the node
    // where it was set.
    const float targets[3][3] = {{1.1f, 0.9f, 0.8f}, {1.0f, 1.0f, -0.1f}, {0.9f, 1.05f, 0.5f}};
    for (int t = 0; t < 3; ++t) {
        if (t == 2) {
            ASSERT_NE(PSDispLengthen(node), nullptr);
        }
        PSUBSetNodePos(mesh, node, targets[t]);
        EXPECT_TRUE(HasShort(node)) << t;
        EXPECT_VEC3(node->pos, targets[t][0], targets[t][1], targets[t][2]);
        MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
        ASSERT_EQ(Net(), net);
        EXPECT_VEC3(node->pos, targets[t][0], targets[t][1], targets[t][2]);
    }
}

TEST_F(PsubDispRecordTest, CopyingDisplacementsNeedsEqualPolygonCounts)
{
    Levels(2, 1);
    Grid(2);
    const uint32_t index = NodeNear(1.0f, 1.0f, 1);
    ASSERT_NO_FATAL_FAILURE(Sculpt({{index, {0.0f, 0.0f, 0.3f}}}));
    PSNode* node = At(index);
    const std::array<float, 3> d = Local(node);

    Mesh* home = mesh;
    struct Case
    {
        int side, multi, level;
        bool copied;
    } cases[] = {{1, 1, 1, false}, {2, 0, 2, true}}; // one polygon against four; four
    for (const Case& c : cases) {
        Mesh* other = MeshCreate();
        ASSERT_MADE(other);
        Swap(other);
        Levels(1, c.multi);
        Grid(c.side);
        PSUBCopyMesh(other, home);
        PSUBMeta* meta = Meta();
        PSNode* copied = meta && c.copied ? At(index) : nullptr;
        const bool hasShort = copied && HasShort(copied);
        const std::array<float, 3> got = copied ? Local(copied) : std::array<float, 3>{};
        const int records = Records(Net());
        const int level = meta ? meta->level : -1;
        Swap(home);
        MeshDestroy(other);
        EXPECT_EQ(level, c.level);
        if (c.copied) {
            ASSERT_TRUE(hasShort);
            EXPECT_VEC3(got, d[0], d[1], d[2]);
        } else {
            EXPECT_EQ(records, 0);
        }
    }
}

} // namespace

