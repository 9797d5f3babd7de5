// Spline patches: the grid and its corners, three-sided patches, sides that
// follow open and closed curves, bounds, and buffers written as counted.
#include <cmath>

#include <quillon/polyvbuf.h>

#include "ptch_fixture.h"

namespace {

class PtchSpatchTest : public SubdTest
{
protected:
    static PolyType* Spch() { return PolyTypeCodeLookup(POLY_SPATCH); }
    MeshPolygon* Patch(std::vector<MeshVertex*> v)
    {
        MeshPolygon* p = MeshNewPolygon(mesh, Spch(), static_cast<int>(v.size()), v.data(), 0);
        Changed();
        return p;
    }
    MeshPolygon* Curve(std::vector<MeshVertex*> v, uint16_t flags = 0)
    {
        MeshPolygon* p =
            MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_CURVE), static_cast<int>(v.size()), v.data(), 0);
        p->head.sysFlags |= flags;
        Changed();
        return p;
    }
};

TEST_F(PtchSpatchTest, StraightSidesAtLevelOneGiveTheCorners)
{
    MeshVertex* v[4] = {Vertex(mesh, 1, 1), Vertex(mesh, 0, 1), Vertex(mesh, 0, 0), Vertex(mesh, 1, 0)};
    MeshPolygon* p = Patch({v[0], v[1], v[2], v[3]});
    SPCHSetLevel(mesh, 1);
    PolyTess t = {};
    t.flags = 0x1;
    Spch()->tessellate(p, mesh, &t);
    ASSERT_EQ(t.kind, 4);
    EXPECT_EQ(t.vertexCount, 4);
    EXPECT_EQ(t.elementCount, 1);
    EXPECT_EQ(t.weighted, 4);
    // (0, 0) is V2, (0, 1) V1, (1, 0) V3, (1, 1) V0.
    EXPECT_VEC3(t.positions, 0.0f, 0.0f, 0.0f);
    EXPECT_VEC3(t.positions + 3, 0.0f, 1.0f, 0.0f);
    EXPECT_VEC3(t.positions + 6, 1.0f, 0.0f, 0.0f);
    EXPECT_VEC3(t.positions + 9, 1.0f, 1.0f, 0.0f);
    EXPECT_NEAR(std::fabs(t.normals[2]), 1.0f, 1e-5f);
    // The outline: four segments, eight entries.
    PolyVBDesc d = {};
    d.pass = POLYVB_WIRE;
    d.kind = POLYVB_LINES;
    PolyVBuf* buffer = PolyVBufCreate(mesh, &d, 1);
    ASSERT_NE(buffer, nullptr);
    PolyVBufCountPoly(p, buffer);
    EXPECT_EQ(d.vertexCount, 8);
    EXPECT_EQ(d.elementCount, 8);
    PolyVBufDestroy(buffer);
    // Five sides get a bound and no tessellation.
    MeshPolygon* five = Patch({v[0], v[1], v[2], v[3], Vertex(mesh, 2, 0.5)});
    Spch()->tessellate(five, mesh, &t);
    EXPECT_EQ(t.kind, 0);
    float box[6];
    Spch()->bound(five, mesh, nullptr, box);
    EXPECT_FLOAT_EQ(box[3], 2.0f);
}

TEST_F(PtchSpatchTest, ThreeSidedPatchesCollapseOntoTheFirstCorner)
{
    MeshVertex* v[3] = {Vertex(mesh, 1, 1), Vertex(mesh, 0, 1), Vertex(mesh, 0, 0)};
    MeshPolygon* p = Patch({v[0], v[1], v[2]});
    SPCHSetLevel(mesh, 4);
    PolyTess t = {};
    Spch()->tessellate(p, mesh, &t);
    ASSERT_EQ(t.vertexCount, 25);
    for (int j = 0; j <= 4; ++j) {
        const int k = 4 * 5 + j; // u = 1
        EXPECT_VEC3(t.positions + 3 * k, 1.0f, 1.0f, 0.0f);
    }
    // Corner 0 takes the weight u (its two slots together).
    for (int k = 0; k < 25; ++k) {
        float w0 = 0;
        for (int c = 0; c < 4; ++c)
            if (t.sourceIndices[4 * k + c] == 0)
                w0 += t.sourceWeights[4 * k + c];
        EXPECT_NEAR(w0, (k / 5) / 4.0f, 1e-6f);
    }
}

TEST_F(PtchSpatchTest, SidesFollowCurvesAndBoundsIncludeThem)
{
    MeshVertex* v[4] = {Vertex(mesh, 1, 1), Vertex(mesh, 0, 1), Vertex(mesh, 0, 0), Vertex(mesh, 1, 0)};
    MeshVertex* bulge = Vertex(mesh, 0.5, -0.5);
    Curve({v[2], bulge, v[3]});
    MeshPolygon* p = Patch({v[0], v[1], v[2], v[3]});
    SPCHSetLevel(mesh, 2);
    PolyEdgeGeom g = {};
    g.edge = 2;
    Spch()->edge(p, mesh, &g);
    ASSERT_EQ(g.pointCount, 3);
    EXPECT_NEAR(g.points[4], -0.5f, 1e-3f);
    PolyTess t = {};
    Spch()->tessellate(p, mesh, &t);
    EXPECT_NEAR(t.positions[3 * 3 + 1], -0.5f, 1e-3f); // grid (1, 0)
    float box[6];
    Spch()->bound(p, mesh, nullptr, box);
    EXPECT_FLOAT_EQ(box[1], -0.5f);
}

TEST_F(PtchSpatchTest, SidesOnClosedCurvesTakeTheShorterWay)
{
    // Eight points round a circle, listed as a closed curve: the last point
    // first and the first two again at the end shape the loop.
    std::vector<MeshVertex*> q;
    for (int k = 0; k < 8; ++k)
        q.push_back(Vertex(mesh, std::cos(k * M_PI / 4), std::sin(k * M_PI / 4)));
    std::vector<MeshVertex*> loop{q[7]};
    loop.insert(loop.end(), q.begin(), q.end());
    loop.push_back(q[0]);
    loop.push_back(q[1]);
    Curve(loop, 0x3);
    MeshVertex* far = Vertex(mesh, 3, 0);
    MeshPolygon* p = Patch({far, Vertex(mesh, 3, 1), q[1], q[7]}); // side 2 runs q1 to q7
    SPCHSetLevel(mesh, 8);
    PolyEdgeGeom g = {};
    g.edge = 2;
    Spch()->edge(p, mesh, &g);
    ASSERT_EQ(g.pointCount, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_GT(g.points[3 * i], 0.6f) << i;
}

TEST_F(PtchSpatchTest, BuffersAreWrittenAsCounted)
{
    MeshVertex* v[4] = {Vertex(mesh, 1, 1), Vertex(mesh, 0, 1), Vertex(mesh, 0, 0), Vertex(mesh, 1, 0)};
    Patch({v[0], v[1], v[2], v[3]});
    Patch({v[0], v[3], Vertex(mesh, 2, 0)});
    SPCHSetLevel(mesh, 3);
    PolyVBDesc d[8] = {};
    const int kinds[8][3] = {{0, POLYVB_TRIANGLES, 0},  {1, POLYVB_LINES, 0},     {0, POLYVB_EDGE, 1},
                             {1, POLYVB_VERTEX, 2},     {0, POLYVB_POSITIONS, 0}, {1, POLYVB_NORMALS, 0},
                             {0, POLYVB_POLYNORMAL, 0}, {2, POLYVB_POSITIONS, 0}};
    for (int i = 0; i < 8; ++i) {
        d[i].pass = kinds[i][0];
        d[i].kind = kinds[i][1];
        d[i].width = kinds[i][2];
    }
    PolyVBuf* buffer = PolyVBufCreate(mesh, d, 8);
    ASSERT_NE(buffer, nullptr);
    const int polygons = MeshNumPols(mesh);
    PolyVBufResetCount(buffer);
    for (int i = 0; i < polygons; ++i)
        PolyVBufCountPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
    int counted[8][2];
    for (int i = 0; i < 8; ++i) {
        counted[i][0] = d[i].vertexCount;
        counted[i][1] = d[i].elementCount;
    }
    EXPECT_EQ(counted[0][1], 2 * 2 * 9);
    EXPECT_EQ(counted[1][1], 2 * 4 * 6);
    EXPECT_EQ(counted[7][0], 0);
    ASSERT_EQ(PolyVBufAllocate(buffer, 0), 1);
    PolyVBufResetCount(buffer);
    for (int i = 0; i < 8; ++i)
        if (d[i].buffer)
            AVBUpdateBegin(d[i].buffer, 0);
    for (int i = 0; i < polygons; ++i)
        PolyVBufGenPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
    for (int i = 0; i < 8; ++i) {
        if (d[i].buffer)
            AVBUpdateEnd(d[i].buffer);
        EXPECT_EQ(d[i].vertexCount, counted[i][0]) << i;
        EXPECT_EQ(d[i].elementCount, counted[i][1]) << i;
    }
    PolyVBufFree(buffer);
    PolyVBufDestroy(buffer);
}

} // namespace
