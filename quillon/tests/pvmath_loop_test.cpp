// Edge loops, rings and fans: a quad grid, a closed tube, stops at odd
// valences and hidden or locked vertices, rings that stop at triangles,
// hidden polygons and masks, the face outline, the extended vertex, and
// fans round inner, border, curve, pinch and repeated-edge vertices.
#include <math.h>

#include <algorithm>
#include <set>
#include <vector>

#include <sollum/ord.h>

#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>

#include "pvmath_fixture.h"

namespace {

class LoopTest : public PVMathTest
{
protected:
    // side x side quads, reported to the mesh's metadata.
    std::vector<MeshVertex*> Grid(int side, std::vector<MeshPolygon*>* quads = nullptr)
    {
        std::vector<MeshVertex*> v = QuadGrid(mesh, side, quads);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return v;
    }
    MeshEdgeTable* Table() { return MeshEdgesValidate(mesh); }
    MeshEdge* E(MeshVertex* a, MeshVertex* b) { return MeshGetEdge(mesh, Table(), a, b); }
    std::vector<MeshEdge*> Loop(MeshEdge* start)
    {
        int n = 0;
        MeshEdge** list = MeshLoopEdgeList(mesh, Table(), start, &n);
        return std::vector<MeshEdge*>(list, list + n);
    }
    std::vector<MeshEdge*> Ring(MeshEdge* start, uint32_t mask = 0)
    {
        OrdArray out;
        const int n = EdgeRingList(mesh, start, mask, &out);
        std::vector<MeshEdge*> r(reinterpret_cast<MeshEdge**>(out.items),
                                 reinterpret_cast<MeshEdge**>(out.items) + n);
        OrdFree(&out);
        return r;
    }
    std::vector<MeshEdge*> Fan(MeshVertex* c, int* result)
    {
        OrdArray out;
        *result = VertexEdgeFanList(mesh, c, &out);
        std::vector<MeshEdge*> r(reinterpret_cast<MeshEdge**>(out.items),
                                 reinterpret_cast<MeshEdge**>(out.items) + out.count);
        OrdFree(&out);
        return r;
    }
};

TEST_F(LoopTest, GridLoopsAndRings)
{
    const std::vector<MeshVertex*> v = Grid(4); // 5 x 5 vertices
    // The vertical edge between columns 2 and 2 of rows 1-2: loop runs up
    // and down column 2; ring crosses the row strip 1.
    MeshEdge* start = E(v[7], v[12]);
    const std::vector<MeshEdge*> loop = Loop(start);
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0], start);
    std::set<MeshEdge*> column{E(v[2], v[7]), E(v[7], v[12]), E(v[12], v[17]), E(v[17], v[22])};
    EXPECT_EQ(std::set<MeshEdge*>(loop.begin(), loop.end()), column);

    const std::vector<MeshEdge*> ring = Ring(start);
    ASSERT_EQ(ring.size(), 5u);
    for (int x = 0; x < 5; ++x)
        EXPECT_NE(std::find(ring.begin(), ring.end(), E(v[5 + x], v[10 + x])), ring.end()) << x;

    int count = 0;
    MeshPolygon** strip = MeshLoopPolygonList(mesh, Table(), start, &count);
    ASSERT_EQ(count, 4);
    std::set<MeshPolygon*> unique(strip, strip + count);
    EXPECT_EQ(unique.size(), 4u);

    // The extended vertex: straight on through a valence-4 vertex, along
    // the border at a border vertex.
    MeshIC* ic = MeshICValidate(mesh);
    EXPECT_EQ(MeshICExtendedVertex(ic, v[6], v[7]), v[8]);
    EXPECT_EQ(MeshICExtendedVertex(ic, v[0], v[1]), v[2]);
    EXPECT_EQ(MeshICExtendedVertex(ic, v[6], v[8]), nullptr); // not an edge
}

TEST_F(LoopTest, ClosedTube)
{
    // A ring of 6 quads round the z axis, two rows high.
    const int n = 6;
    std::vector<MeshVertex*> v;
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < n; ++i)
            v.push_back(Vertex(mesh, cos(2 * M_PI * i / n), sin(2 * M_PI * i / n), z));
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i)
            AddFace(mesh,
                    {v[z * n + i], v[z * n + (i + 1) % n], v[(z + 1) * n + (i + 1) % n], v[(z + 1) * n + i]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    // The middle circle's edge: a closed loop.
    MeshEdge* start = E(v[n], v[n + 1]);
    const std::vector<MeshEdge*> loop = Loop(start);
    ASSERT_EQ(loop.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(loop.front(), start);
    EXPECT_EQ(loop.back(), start);
    // A vertical edge: the ring goes round once, start edge first.
    MeshEdge* rung = E(v[0], v[n]);
    const std::vector<MeshEdge*> ring = Ring(rung);
    ASSERT_EQ(ring.size(), static_cast<size_t>(n));
    EXPECT_EQ(ring.front(), rung);
    EXPECT_EQ(std::set<MeshEdge*>(ring.begin(), ring.end()).size(), static_cast<size_t>(n));
}

TEST_F(LoopTest, LoopsStop)
{
    std::vector<MeshPolygon*> quads;
    const std::vector<MeshVertex*> v = Grid(4, &quads);
    MeshEdge* start = E(v[6], v[7]);
    // A hidden or locked vertex ahead: the loop stops before it.
    for (uint16_t mark : {uint16_t(0x8000), uint16_t(0x2000)}) {
        v[8]->head.marks |= mark;
        const std::vector<MeshEdge*> loop = Loop(start);
        EXPECT_EQ(std::find(loop.begin(), loop.end(), E(v[7], v[8])), loop.end()) << mark;
        EXPECT_NE(std::find(loop.begin(), loop.end(), E(v[5], v[6])), loop.end()) << mark;
        v[8]->head.marks &= static_cast<uint16_t>(~mark);
    }
    // Valence 5 at v[12]: a fifth edge to a new vertex with a triangle.
    MeshVertex* extra = Vertex(mesh, 2.5, 2.5, 1);
    AddFace(mesh, {v[12], extra, v[13]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    const std::vector<MeshEdge*> loop = Loop(E(v[10], v[11]));
    EXPECT_NE(std::find(loop.begin(), loop.end(), E(v[11], v[12])), loop.end());
    EXPECT_EQ(std::find(loop.begin(), loop.end(), E(v[12], v[13])), loop.end());
    EXPECT_EQ(MeshICExtendedVertex(MeshICValidate(mesh), v[11], v[12]), nullptr);
}

TEST_F(LoopTest, BorderValenceThreeFollowsTheBorder)
{
    const std::vector<MeshVertex*> v = Grid(2);
    // Bottom border: v0-v1-v2; v1 has valence 3.
    const std::vector<MeshEdge*> loop = Loop(E(v[0], v[1]));
    EXPECT_NE(std::find(loop.begin(), loop.end(), E(v[1], v[2])), loop.end());
}

TEST_F(LoopTest, RingsStop)
{
    std::vector<MeshPolygon*> quads;
    const std::vector<MeshVertex*> v = Grid(4, &quads);
    MeshEdge* start = E(v[6], v[11]); // vertical edge, row 1, between quads 4 and 5
    quads[6]->head.marks |= 0x8000;   // hidden: the ring stops before it
    std::vector<MeshEdge*> ring = Ring(start);
    EXPECT_EQ(std::set<MeshEdge*>(ring.begin(), ring.end()),
              (std::set<MeshEdge*>{E(v[5], v[10]), start, E(v[7], v[12])}));
    EXPECT_EQ(ring.size(), 3u);
    quads[6]->head.marks &= 0x7fff;

    // Mask: only polygons carrying bit 0x1 are crossed.
    quads[5]->head.marks |= 0x1;
    ring = Ring(start, 0x1);
    EXPECT_EQ(std::set<MeshEdge*>(ring.begin(), ring.end()), (std::set<MeshEdge*>{start, E(v[7], v[12])}));

    // A triangle ends the ring at the border; it is never listed.
    MeshVertex* tip = Vertex(mesh, 5, 1.5);
    MeshPolygon* tri = AddFace(mesh, {v[14], v[9], tip});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    ring = Ring(start);
    EXPECT_EQ(ring.size(), 5u);
    int count = 0;
    MeshPolygon** strip = MeshLoopPolygonList(mesh, Table(), start, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::find(strip, strip + count, tri), strip + count);

    // An edge of three polygons: the ring stops after it.
    MeshClear(mesh);
    const std::vector<MeshVertex*> w = Grid(3);
    AddFace(mesh, {w[9], w[5], Vertex(mesh, 1, 1, 1), Vertex(mesh, 1, 2, 1)});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    ring = Ring(E(w[4], w[8]));
    EXPECT_EQ(ring, (std::vector<MeshEdge*>{E(w[4], w[8]), E(w[5], w[9])}));
}

TEST_F(LoopTest, OutlineWireAndPolygonList)
{
    // Both ends of a-b have valence 3 and it has two polygons: no next
    // edge either way, so the loop is the quad's outline.
    MeshVertex* a = Vertex(mesh, 0, 0);
    MeshVertex* b = Vertex(mesh, 1, 0);
    MeshVertex* c = Vertex(mesh, 1, 1);
    MeshVertex* d = Vertex(mesh, 0, 1);
    AddFace(mesh, {a, b, c, d});
    AddFace(mesh, {b, a, Vertex(mesh, 0.5, -1)});
    MeshVertex* p = Vertex(mesh, 5, 5);
    MeshVertex* q = Vertex(mesh, 6, 5);
    MeshNewPolygon(mesh, Curve(), 2, std::vector<MeshVertex*>{p, q}.data(), 0);
    MeshVertex* t0 = Vertex(mesh, 9, 0);
    MeshVertex* t1 = Vertex(mesh, 10, 0);
    AddFace(mesh, {t0, t1, Vertex(mesh, 10, 1)});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(Loop(E(a, b)), (std::vector<MeshEdge*>{E(a, b), E(b, c), E(c, d), E(d, a)}));
    EXPECT_EQ(Loop(E(p, q)), (std::vector<MeshEdge*>{E(p, q)}));
    int count = -1;
    EXPECT_EQ(MeshLoopPolygonList(mesh, Table(), E(t0, t1), &count), nullptr); // a lone triangle
    EXPECT_EQ(count, 0);
    MeshPolygon** list = MeshLoopPolygonList(mesh, Table(), E(a, b), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0]->vertexCount, 4);
}

TEST_F(LoopTest, FansInnerBorderCurvePinch)
{
    const std::vector<MeshVertex*> v = Grid(2);
    int result = -1;
    // Inner valence 4: rotational order, each once.
    std::vector<MeshEdge*> fan = Fan(v[4], &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(fan.size(), 4u);
    EXPECT_EQ(std::set<MeshEdge*>(fan.begin(), fan.end()).size(), 4u);
    // Each step turns through the polygon shared by neighbours in the list.
    for (size_t i = 0; i + 1 < fan.size(); ++i)
        EXPECT_NE(MeshEdgeSharedPolygon(fan[i], fan[i + 1]), nullptr) << i;
    // Border vertex v1: quad 1 (v1, v2, v5, v4) leaves it along v1-v2.
    fan = Fan(v[1], &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(fan.size(), 3u);
    EXPECT_EQ(fan.front(), E(v[1], v[2]));
    EXPECT_EQ(fan.back(), E(v[1], v[0]));

    // A curve vertex: the interconnect's order.
    MeshVertex* a = Vertex(mesh, 9, 0);
    MeshVertex* b = Vertex(mesh, 10, 0);
    MeshVertex* c = Vertex(mesh, 11, 0);
    MeshNewPolygon(mesh, Curve(), 3, std::vector<MeshVertex*>{a, b, c}.data(), 0);
    // A pinch: two triangles meeting at one vertex only.
    MeshVertex* pin = Vertex(mesh, 20, 0);
    AddFace(mesh, {pin, Vertex(mesh, 21, 0), Vertex(mesh, 21, 1)});
    AddFace(mesh, {pin, Vertex(mesh, 19, 0), Vertex(mesh, 19, -1)});
    MeshVertex* lone = Vertex(mesh, 30, 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    fan = Fan(b, &result);
    EXPECT_EQ(result, 1);
    int n = 0;
    MeshVertex** around = MeshICVertexList(MeshICValidate(mesh), b, &n);
    ASSERT_EQ(fan.size(), 2u);
    EXPECT_EQ(fan[0], E(b, around[0]));
    EXPECT_EQ(fan[1], E(b, around[1]));

    fan = Fan(pin, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(fan.size(), 4u);
    EXPECT_NE(MeshEdgeSharedPolygon(fan[0], fan[1]), nullptr);
    EXPECT_NE(MeshEdgeSharedPolygon(fan[2], fan[3]), nullptr);

    fan = Fan(lone, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fan.empty());
}

TEST_F(LoopTest, FanRepeatsAnEdgeUsedTwice)
{
    // p1 runs along c-r and back; p2 also holds c-r. The walk goes q, p1,
    // p2 and places c-r after each visit of p1 and p2.
    MeshVertex* c = Vertex(mesh, 0, 0);
    MeshVertex* q = Vertex(mesh, 1, 0);
    MeshVertex* t = Vertex(mesh, 1, 1);
    MeshVertex* r = Vertex(mesh, 0, 1);
    MeshVertex* u = Vertex(mesh, -1, 0);
    AddFace(mesh, {c, q, t});
    AddFace(mesh, {c, r, c, t, u});
    AddFace(mesh, {c, u, r});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    int result = -1;
    const std::vector<MeshEdge*> fan = Fan(c, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fan, (std::vector<MeshEdge*>{E(c, q), E(c, t), E(c, r), E(c, u), E(c, r)}));
}

} // namespace
