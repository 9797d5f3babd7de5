// The topology of multiresolution nets: full grids and adaptive grids,
// growing and trimming levels, odd polygons and edges, the rings of quads
// around nodes, UV seams and the change kinds.
#include <math.h>

#include "psub_fixture.h"

namespace {

using PsubBuildTest = PsubTest;

TEST_F(PsubBuildTest, CubeGridsAtLevelThree)
{
    Levels(3, 1);
    Cube();
    std::map<int, int> quads = QuadLevels(Net());
    EXPECT_EQ(quads[1], 24);
    EXPECT_EQ(quads[2], 96);
    EXPECT_EQ(quads[3], 384);
    EXPECT_EQ(quads.size(), 3u);
    EXPECT_EQ(NodeLevels(Net())[0], 8 + 12 + 6);
    EXPECT_EQ(Meta()->polyCount, 6);
    // Node indices are their places, levels ascend.
    PSNet* net = Net();
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        ASSERT_EQ(PSNodeAt(net, i)->index, i);
        if (i > 0) {
            ASSERT_LE(PSNodeLevelOf(PSNodeAt(net, i - 1)), PSNodeLevelOf(PSNodeAt(net, i)));
        }
    }
}

TEST_F(PsubBuildTest, AdaptiveGridsMakePatchesOnlyWhereRegular)
{
    // Cube: every corner quad touches a valence-3 vertex.
    Levels(2, 0);
    Cube();
    std::map<int, int> patches;
    auto count = [&](MeshPolygon* p, auto&& self, PSQuad* q) -> void {
        if (q->flags & PSQ_PATCH)
            patches[PSQuadLevelOf(q)]++;
        if (q->children)
            for (int c = 0; c < 4; ++c)
                self(p, self, &q->children[c]);
    };
    auto patchesOf = [&] {
        patches.clear();
        for (int i = 0; i < MeshNumPols(mesh); ++i) {
            MeshPolygon* p = MeshPolByIndex(mesh, static_cast<uint32_t>(i));
            if (PSPoly* poly = Poly(p))
                for (int k = 0; k < poly->n; ++k)
                    count(p, count, &poly->quads[k]);
        }
        return patches[1];
    };
    EXPECT_EQ(patchesOf(), 0);
    // A 4 x 4 grid: the corner quads at the nine inner vertices are patches,
    // and a patch inside a regular region stays a leaf.
    Mesh* saved = mesh;
    mesh = MeshCreate();
    Levels(3, 0);
    Grid(4);
    EXPECT_EQ(patchesOf(), 9 * 4);
    int leaves = 0;
    for (int i = 0; i < MeshNumPols(mesh); ++i)
        if (PSPoly* poly = Poly(MeshPolByIndex(mesh, static_cast<uint32_t>(i))))
            for (int k = 0; k < poly->n; ++k)
                if ((poly->quads[k].flags & PSQ_PATCH) && !poly->quads[k].children)
                    leaves++;
    EXPECT_GT(leaves, 0);
    MeshDestroy(mesh);
    mesh = saved;
}

TEST_F(PsubBuildTest, LevelChangesSplitAndTrimKeepingIndices)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(2, &quads);
    PSNet* net = Net();
    const uint32_t before = PSNodeCount(net);
    std::vector<PSNode*> kept;
    for (uint32_t i = 0; i < before; ++i)
        kept.push_back(PSNodeAt(net, i));
    SUBDSetLevel(mesh, 4);
    ASSERT_EQ(Net(), net);
    EXPECT_EQ(Meta()->level, 4);
    std::map<int, int> levels = QuadLevels(net);
    EXPECT_EQ(levels[3], 4 * 4 * 16);
    EXPECT_EQ(levels[4], 4 * 4 * 64);
    EXPECT_GT(PSNodeCount(net), before);
    for (uint32_t i = 0; i < before; ++i)
        ASSERT_EQ(PSNodeAt(net, i), kept[i]);
    SUBDSetLevel(mesh, 2);
    ASSERT_EQ(Net(), net);
    levels = QuadLevels(net);
    EXPECT_EQ(levels.count(3), 0u);
    EXPECT_EQ(levels[2], 4 * 4 * 4);
    ASSERT_EQ(PSNodeCount(net), before);
    for (uint32_t i = 0; i < before; ++i) {
        ASSERT_EQ(PSNodeAt(net, i), kept[i]);
        ASSERT_EQ(PSNodeAt(net, i)->index, i);
    }
    // The level-2 quads still form one circular list.
    PSQuad* first = PSQuadFirstAtLevel(Poly(quads[0]), 2);
    ASSERT_NE(first, nullptr);
    int listed = 0;
    PSQuad* q = first;
    do {
        EXPECT_EQ(PSQuadLevelOf(q), 2);
        q = q->next;
        listed++;
    } while (q && q != first && listed < 100);
    EXPECT_EQ(listed, 16);
}

TEST_F(PsubBuildTest, OddPolygonsAndEdges)
{
    Levels(1, 1);
    // A triangle's centre has valence 3.
    std::vector<MeshVertex*> t = {Vertex(mesh, 0, 0, 0), Vertex(mesh, 1, 0, 0), Vertex(mesh, 0, 1, 0)};
    MeshPolygon* tri = Cage(t);
    // Three quads on the edge (a, b) in different directions.
    MeshVertex* a = Vertex(mesh, 5, 0, 0);
    MeshVertex* b = Vertex(mesh, 5, 1, 0);
    MeshPolygon* fins[3];
    for (int i = 0; i < 3; ++i) {
        MeshVertex* c = Vertex(mesh, 5 + i, 1, 1 + i);
        MeshVertex* d = Vertex(mesh, 5 + i, 0, 1 + i);
        fins[i] = Cage({a, b, c, d});
    }
    // 255 and 256 vertices.
    MeshPolygon* big[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<MeshVertex*> ring;
        for (int i = 0; i < 255 + k; ++i)
            ring.push_back(Vertex(mesh, 20 * k + cos(i * 0.0245), sin(i * 0.0245), 3));
        big[k] = Cage(ring);
    }
    Changed();
    PSNet* net = Net();
    PSPoly* tp = Poly(tri);
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(PSQuadCornerValence(net, &tp->quads[0], 2), 3);
    for (MeshPolygon* f : fins) {
        PSPoly* p = Poly(f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->quads[0].edge->polyA, nullptr);
        EXPECT_EQ(p->quads[0].edge->polyB, nullptr);
        EXPECT_EQ(p->quads[0].nbr[0], nullptr);
        EXPECT_EQ(p->quads[1].nbr[3], nullptr);
        EXPECT_FLOAT_EQ(PSQuadCornerSharpness(net, &p->quads[0], 0), 9.0f);
    }
    EXPECT_EQ(Poly(fins[0])->quads[0].edge, Poly(fins[2])->quads[0].edge);
    EXPECT_NE(Poly(big[0]), nullptr);
    EXPECT_EQ(Poly(big[1]), nullptr);
}

TEST_F(PsubBuildTest, RingsAroundNodes)
{
    Levels(1, 1);
    // Five quads around an inner vertex, three around a border vertex,
    // and a pentagon.
    auto fan = [&](double x0, int count, double step) {
        MeshVertex* c = Vertex(mesh, x0, 0, 0);
        std::vector<MeshVertex*> spokes, between;
        for (int i = 0; i <= count; ++i) {
            const double a = i * step, h = (i + 0.5) * step;
            spokes.push_back(Vertex(mesh, x0 + cos(a), sin(a), 0));
            between.push_back(Vertex(mesh, x0 + 1.5 * cos(h), 1.5 * sin(h), 0));
        }
        if (step * count > 6.2)
            spokes[count] = spokes[0];
        std::vector<MeshPolygon*> polys;
        for (int i = 0; i < count; ++i)
            polys.push_back(Cage({c, spokes[i], between[i], spokes[i + 1]}));
        return polys;
    };
    std::vector<MeshPolygon*> inner = fan(0, 5, 2 * M_PI / 5);
    std::vector<MeshPolygon*> border = fan(10, 3, M_PI / 3);
    std::vector<MeshVertex*> pv;
    for (int i = 0; i < 5; ++i)
        pv.push_back(Vertex(mesh, 20 + cos(i * 1.2566), sin(i * 1.2566), 0));
    MeshPolygon* pentagon = Cage(pv);
    Changed();
    PSNet* net = Net();
    struct Row
    {
        MeshPolygon* polygon;
        int corner, want;
    } rows[] = {
        {inner[0], 0, 5},  {inner[3], 0, 5},  {border[1], 0, 3},
        {border[0], 0, 3}, {border[2], 0, 3}, {pentagon, 2, 5},
    };
    for (const Row& r : rows) {
        PSQuad* q = &Poly(r.polygon)->quads[0];
        int count = -1;
        PSQuad** ring = PSQuad_QuadIC(net, q, r.corner, &count);
        EXPECT_EQ(count, r.want);
        EXPECT_EQ(ring[0], q);
        EXPECT_EQ(ring[count], nullptr);
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(PSQuadIndexOf(ring[i], q->corner[r.corner]), 0);
            for (int j = 0; j < i; ++j)
                EXPECT_NE(ring[i], ring[j]);
        }
    }
}

TEST_F(PsubBuildTest, UVSeamsSplitVerticesAndBlockPatches)
{
    Levels(2, 0);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(4, &quads);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    for (MeshVertex* x : v) {
        float p[3];
        MeshVertexPosF(mesh, x, p);
        VMapSet(uv, x, p);
    }
    // The column x = 2 is a seam: the right-hand polygons have their own UVs.
    for (MeshPolygon* p : quads)
        for (int k = 0; k < 4; ++k) {
            MeshVertex* x = p->vertexList[k];
            float pos[3];
            MeshVertexPosF(mesh, x, pos);
            if (pos[0] == 2.0f && (pos[0] < 2.0f || p->vertexList[(k + 1) % 4] != x)) {
                bool right = false;
                for (int j = 0; j < 4; ++j) {
                    float o[3];
                    MeshVertexPosF(mesh, p->vertexList[j], o);
                    right = right || o[0] > 2.0f;
                }
                if (right) {
                    const float shifted[2] = {pos[0] + 10.0f, pos[1]};
                    VMapPSet(uv, x, p, shifted);
                }
            }
        }
    PSNet* net = PSUBNetCreate(Meta(), uv);
    ASSERT_EQ(PSUBNetBuild(net, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS), 1);
    int seamVerts = 0, patchesOnSeam = 0, patches = 0;
    for (MeshVertex* x : v) {
        float pos[3];
        MeshVertexPosF(mesh, x, pos);
        PSVert* r = PSUBVertOf(net, x);
        ASSERT_NE(r, nullptr);
        if (pos[0] == 2.0f) {
            ASSERT_NE(r->next, nullptr);
            EXPECT_EQ(r->next->next, nullptr);
            EXPECT_NE(r->flags & PSV_SEAM, 0);
            EXPECT_NE(r->next->flags & PSV_SEAM, 0);
            EXPECT_NE(r->node, r->next->node);
            seamVerts++;
        } else {
            EXPECT_EQ(r->next, nullptr);
        }
    }
    EXPECT_EQ(seamVerts, 5);
    for (MeshPolygon* p : quads) {
        PSPoly* poly = PSUBPolyOf(net, p);
        ASSERT_NE(poly, nullptr);
        for (int k = 0; k < 4; ++k) {
            PSQuad* q = &poly->quads[k];
            if (!(q->flags & PSQ_PATCH))
                continue;
            patches++;
            if (q->vert->flags & PSV_SEAM)
                patchesOnSeam++;
        }
    }
    EXPECT_GT(patches, 0);
    EXPECT_EQ(patchesOnSeam, 0);
}

TEST_F(PsubBuildTest, ChangeKinds)
{
    Levels(2, 1);
    Grid(2);
    PSUBMeta* meta = Meta();
    PSNet* net = meta->posNet;
    ASSERT_NE(net->weightMap, nullptr);
    struct Row
    {
        uint32_t bits;
        int level, builtLevel, cur, builtCur, multi;
        int want;
    } rows[] = {
        {0x800, 2, 2, 2, 2, 1, 2}, // the weight map changed
        {0x01, 3, 2, 2, 2, 1, 1},  // level moved
        {0x01, 2, 2, 2, 2, 0, 2},  // adaptive: rebuild
        {0x01, 2, 2, 2, 2, 1, 2},  // same current level: rebuild
        {0x01, 2, 2, 2, 1, 1, 3},  // current level raised
        {0x01, 2, 2, 1, 2, 1, 0},  // lowered: on to the polygon rule, none
        {0x02, 3, 2, 2, 2, 1, 1},  //
        {0x02, 2, 2, 2, 1, 1, 3},  //
        {0x02, 2, 2, 2, 2, 0, 2},  //
        {0x02, 2, 2, 1, 2, 1, 0},  //
        {0x02, 2, 2, 2, 2, 1, 0},  // the same polygons
        {0x10, 2, 2, 2, 2, 1, 0},  // position net
        {0x20, 3, 2, 2, 2, 1, 0},  //
    };
    const PSUBMeta saved = *meta;
    for (const Row& r : rows) {
        meta->level = r.level;
        meta->builtLevel = r.builtLevel;
        meta->curLevel = r.cur;
        meta->builtCurLevel = r.builtCur;
        meta->multiRes = r.multi;
        EXPECT_EQ(PSUBNetChangeKind(r.bits, net, mesh), r.want)
            << std::hex << r.bits << std::dec << " " << r.level;
    }
    meta->level = saved.level;
    meta->builtLevel = saved.builtLevel;
    meta->curLevel = saved.curLevel;
    meta->builtCurLevel = saved.builtCurLevel;
    meta->multiRes = saved.multiRes;
    // Unbuilt nets and changed polygon sets rebuild.
    net->netFlags &= static_cast<uint8_t>(~PSNET_BUILT);
    EXPECT_EQ(PSUBNetChangeKind(0, net, mesh), 2);
    net->netFlags |= PSNET_BUILT;
    Cage({MeshVrtByIndex(mesh, 0), MeshVrtByIndex(mesh, 1), MeshVrtByIndex(mesh, 4)});
    EXPECT_EQ(PSUBNetChangeKind(0x02, net, mesh), 2);
}

} // namespace
