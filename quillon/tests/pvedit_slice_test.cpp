// pvedit_slice_test.cpp -- slices: knife lines across, into and beside a
// polygon, through corners, across a two-vertex polygon; knife points on
// edges; neighbouring polygons cut with one slice; a failed finish.
#include <gtest/gtest.h>

#include <sollum/ckpt.h>

#include "pvedit_fixture.h"

namespace {

class SliceTest : public EditTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditTest::SetUp());
        scratch = MeshCreate();
        ASSERT_NE(scratch, nullptr);
        slice = SliceCreate();
        ASSERT_NE(slice, nullptr);
        SliceSetAxis(slice, 2);
    }
    void TearDown() override
    {
        SliceDestroy(slice);
        if (scratch)
            MeshDestroy(scratch);
        EditTest::TearDown();
    }
    // The 2 x 2 square (0, 0) to (2, 2).
    MeshPolygon* Square()
    {
        for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {2, 2}, {0, 2}})
            corners.push_back(Vertex(mesh, x, y));
        for (MeshVertex* v : corners)
            if (!v)
                return nullptr;
        return Face(corners);
    }
    MeshVertex* Probe(double x, double y) { return Vertex(scratch, x, y); }
    // One knife cut from (x0, y0) to (x1, y1) on the polygon; answers the
    // cut count before the finish.
    int Cut(MeshPolygon* polygon, double x0, double y0, double x1, double y1)
    {
        SliceStart(slice, mesh, mesh, polygon, 0);
        SliceKnife(slice, Probe(x0, y0), Probe(x1, y1));
        return slice->cuts;
    }
    int CutEdges()
    {
        int n = 0;
        for (EdgeListNode* e = ListFirst<EdgeListNode>(&slice->edges); e; e = ListNext<EdgeListNode>(e))
            n += e->dir == EDGE_DIR_INNER;
        return n;
    }
    int Edges()
    {
        int n = 0;
        for (EdgeListNode* e = ListFirst<EdgeListNode>(&slice->edges); e; e = ListNext<EdgeListNode>(e))
            ++n;
        return n;
    }
    Mesh* scratch = nullptr;
    Slice* slice = nullptr;
    std::vector<MeshVertex*> corners;
};

TEST_F(SliceTest, AKnifeAcrossAQuadSplitsItInTwo)
{
    struct Case
    {
        const char* name;
        double x0, y0, x1, y1;
        int newVertices;
    } cases[] = {
        {"across two edges", 1, -1, 1, 3, 2},
        {"through two corners", -1, -1, 3, 3, 0},
        {"past a corner within tolerance", -1, -1 + 1e-8, 3, 3 + 1e-8, 0},
    };
    for (const Case& c : cases) {
        corners.clear();
        MeshPolygon* quad = Square();
        ASSERT_MADE(quad);
        const int before = MeshNumVrts(mesh), polygons = MeshNumPols(mesh);
        EXPECT_EQ(Cut(quad, c.x0, c.y0, c.x1, c.y1), 1) << c.name;
        EXPECT_EQ(CutEdges(), 1) << c.name;
        EXPECT_EQ(MeshNumVrts(mesh) - before, c.newVertices) << c.name;
        EXPECT_EQ(SliceDone(slice), 1);
        EXPECT_EQ(MeshNumPols(mesh), polygons + 1) << c.name;
        for (MeshPolygon* p : Polygons())
            EXPECT_NE(p, quad);
        EXPECT_EQ(Edges(), 0);
    }
}

TEST_F(SliceTest, KnifeEndsInsideThePolygonMakeVertices)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    int before = MeshNumVrts(mesh);
    EXPECT_EQ(Cut(quad, 1, 1, 1, 3), 1);
    EXPECT_EQ(MeshNumVrts(mesh) - before, 2);
    EXPECT_EQ(CutEdges(), 1);
    bool atEnd = false;
    for (int i = before; i < MeshNumVrts(mesh); ++i)
        atEnd |= PosOf(MeshVrtByIndex(mesh, i)) == P(1, 1);
    EXPECT_TRUE(atEnd);

    // Wholly inside: two vertices and the cut between them.
    before = MeshNumVrts(mesh);
    SliceStart(slice, mesh, mesh, quad, 0);
    SliceKnife(slice, Probe(0.5, 1), Probe(1.5, 1));
    EXPECT_EQ(slice->cuts, 1);
    EXPECT_EQ(CutEdges(), 1);
    EXPECT_EQ(MeshNumVrts(mesh) - before, 2);

    // An end within tolerance of the crossing adds nothing of its own.
    before = MeshNumVrts(mesh);
    SliceStart(slice, mesh, mesh, quad, 0);
    const double tol = PolEditTolerance(slice->session);
    ASSERT_GT(tol, 0.0);
    SliceKnife(slice, Probe(1.3, -1), Probe(1.3, 2 - tol * 0.5));
    EXPECT_EQ(MeshNumVrts(mesh) - before, 2);
}

TEST_F(SliceTest, AKnifeThatMissesLeavesThePolygonAlone)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    EXPECT_EQ(Cut(quad, 5, 5, 6, 7), 0);
    EXPECT_EQ(SliceDone(slice), 0);
    ASSERT_EQ(Polygons().size(), 1u);
    EXPECT_EQ(Polygons()[0], quad);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
}

TEST_F(SliceTest, ATwoVertexPolygonCrossedOnceCountsOneCut)
{
    MeshVertex* a = Vertex(mesh, 0, 0);
    MeshVertex* b = Vertex(mesh, 2, 0);
    ASSERT_MADE(a && b ? a : nullptr);
    MeshPolygon* line = Face({a, b});
    ASSERT_MADE(line);
    EXPECT_EQ(Cut(line, 1, -1, 1, 1), 1);
    EXPECT_EQ(MeshNumVrts(mesh), 3);
}

TEST_F(SliceTest, KnifePointsOnAnEdgeSplitItOnce)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    SliceStart(slice, mesh, mesh, quad, 0);
    SliceKnifePoint p{corners[0], corners[1], nullptr, nullptr, 0.0};
    for (double f : {0.0, 1.0}) {
        p.fraction = f;
        p.probe = Probe(2 * f, 0);
        EXPECT_EQ(SliceKnifeEdges(slice, &p), 1) << f;
    }
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    EXPECT_EQ(slice->cuts, 2);

    p.fraction = 0.25;
    p.probe = Probe(0.5, 0);
    EXPECT_EQ(SliceKnifeEdges(slice, &p), 1);
    // Now on the split edge from (0.5, 0) to (2, 0).
    p.fraction = 0.5;
    p.probe = Probe(1, 0);
    EXPECT_EQ(SliceKnifeEdges(slice, &p), 1);
    ASSERT_EQ(MeshNumVrts(mesh), 6);
    EXPECT_EQ(PosOf(MeshVrtByIndex(mesh, 4)), P(0.5, 0));
    EXPECT_EQ(PosOf(MeshVrtByIndex(mesh, 5)), P(1, 0));
    EXPECT_EQ(Edges(), 6);
}

TEST_F(SliceTest, NeighboursCutWithOneSliceShareTheirNewVertices)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2)); // (0..2, 0..1)
    for (int i = 0; i < MeshNumVrts(mesh); ++i) {
        const Pos3 p = PosOf(MeshVrtByIndex(mesh, i));
        SetUV(MeshVrtByIndex(mesh, i), static_cast<float>(p[0]), static_cast<float>(p[1]));
    }
    Changed();
    std::vector<MeshPolygon*> quads = Polygons();
    ASSERT_EQ(quads.size(), 2u);
    for (MeshPolygon* q : quads) {
        EXPECT_EQ(Cut(q, -1, 0.5, 3, 0.5), 1);
        EXPECT_EQ(SliceDone(slice), 1);
    }
    ASSERT_EQ(MeshNumVrts(mesh), 9);
    EXPECT_EQ(MeshNumPols(mesh), 4);
    for (int i = 6; i < 9; ++i) {
        MeshVertex* v = MeshVrtByIndex(mesh, i);
        ASSERT_MADE(v);
        const Pos3 p = PosOf(v);
        EXPECT_EQ(p[1], 0.5);
        EXPECT_EQ(Value(VMapGet(UV(), v), 2), (std::vector<float>{static_cast<float>(p[0]), 0.5f}));
    }
}

TEST_F(SliceTest, AFailedFinishLeavesNoEdgesForTheNextPolygon)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    MeshVertex* far[4] = {Vertex(mesh, 10, 0), Vertex(mesh, 11, 0), Vertex(mesh, 11, 1), Vertex(mesh, 10, 1)};
    MeshPolygon* other = Face({far[0], far[1], far[2], far[3]});
    ASSERT_MADE(other);
    SliceSetNewPolygon(
        slice,
        [](void*, Mesh*, MeshPolygon*, int, MeshVertex**, int) -> MeshPolygon* {
            CkptRecover(ZTe_FAILED);
            return nullptr;
        },
        nullptr);
    EXPECT_EQ(Cut(quad, 1, -1, 1, 3), 1);
    EXPECT_EQ(SliceDone(slice), 0);
    SliceSetNewPolygon(slice, nullptr, nullptr);
    SliceStart(slice, mesh, mesh, other, 0);
    EXPECT_EQ(Edges(), 4);
    EXPECT_EQ(SliceDone(slice), 0);
}

} // namespace
