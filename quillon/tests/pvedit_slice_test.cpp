// pvedit_slice_test.cpp -- slices: knife lines across, into and beside a
// polygon, through corners, ending on the mirrored side of a symmetric mesh,
// across a two-vertex polygon, through morphed new vertices; knife points on
// edges and inside a polygon; a face point on aligned corners; neighbouring
// polygons cut with one slice; a failed finish.
#include <gtest/gtest.h>

#include <sollum/ckpt.h>

#include <quillon/pvmathsym.h>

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

TEST_F(SliceTest, AKnifeEndOnTheNegativeSideProjectsThroughTheMirrorsFirstCorner)
{
    struct SymmetryOn
    {
        int was = SymSetActive(1); // mirror plane x = 0
        ~SymmetryOn() { SymSetActive(was); }
    } on;
    // A warped quad left of the plane, corner 2 lifted, and its mirror,
    // whose first corner is the image of corner 2.
    const Pos3 left[4] = {P(-2, 0), P(-1, 0), P(-1, 1, 1), P(-2, 1)};
    MeshVertex* l[4];
    MeshVertex* r[4];
    for (int i = 0; i < 4; ++i) {
        l[i] = Vertex(mesh, left[i][0], left[i][1], left[i][2]);
        r[i] = Vertex(mesh, -left[i][0], left[i][1], left[i][2]);
        ASSERT_MADE(l[i] && r[i] ? l[i] : nullptr);
    }
    MeshPolygon* quad = Face({l[0], l[1], l[2], l[3]});
    ASSERT_MADE(quad);
    MeshPolygon* mirror = Face({r[2], r[1], r[0], r[3]});
    ASSERT_MADE(mirror);
    ASSERT_EQ(SymPolygon(mesh, quad), mirror);
    ASSERT_EQ(SymVertex(mesh, r[2]), l[2]);

    const int before = MeshNumVrts(mesh);
    EXPECT_EQ(Cut(quad, -1.5, -1, -1.5, 0.5), 1);
    ASSERT_EQ(MeshNumVrts(mesh) - before, 2); // the crossing, then the end
    // The end lies on the plane through corner 2 with the polygon's normal,
    // not on the one through corner 0.
    const double* n = slice->normal;
    ASSERT_NE(n[2], 0.0);
    auto height = [&](const Pos3& ref) {
        return ref[2] - (n[0] * (-1.5 - ref[0]) + n[1] * (0.5 - ref[1])) / n[2];
    };
    ASSERT_GT(std::fabs(height(left[2]) - height(left[0])), 0.01);
    const Pos3 end = PosOf(MeshVrtByIndex(mesh, before + 1));
    EXPECT_DOUBLE_EQ(end[0], -1.5);
    EXPECT_DOUBLE_EQ(end[1], 0.5);
    EXPECT_NEAR(end[2], height(left[2]), 1e-6);
    EXPECT_EQ(SliceDone(slice), 1);
}

TEST_F(SliceTest, KnifePointsInsideThePolygonBecomeEndsNotEdgeMatches)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    for (MeshVertex* v : corners) {
        const Pos3 p = PosOf(v);
        SetUV(v, static_cast<float>(p[0]), static_cast<float>(p[1]));
    }
    Changed();
    // Inside points name an edge too: it must not be matched or split.
    const SliceKnifePoint onEdge{corners[0], corners[1], nullptr, Probe(1, 0), 0.5};
    const SliceKnifePoint centre{corners[1], corners[2], quad, Probe(1, 1), 0.5};
    const SliceKnifePoint left{corners[3], corners[0], quad, Probe(0.5, 1.5), 0.5};
    const SliceKnifePoint right{corners[1], corners[2], quad, Probe(1.5, 1.5), 0.5};
    struct Case
    {
        const char* name;
        const SliceKnifePoint *a, *b;
        std::vector<Pos3> made;
    } cases[] = {
        {"edge to centre", &onEdge, &centre, {P(1, 0), P(1, 1)}},
        {"wholly inside", &left, &right, {P(0.5, 1.5), P(1.5, 1.5)}},
    };
    for (const Case& c : cases) {
        const int before = MeshNumVrts(mesh);
        SliceStart(slice, mesh, mesh, quad, 0);
        SliceKnifePols(slice, c.a, c.b);
        EXPECT_EQ(slice->cuts, 1) << c.name;
        EXPECT_EQ(CutEdges(), 1) << c.name;
        EXPECT_EQ(Edges(), 4 + 1 + (c.a->polygon ? 0 : 1)) << c.name;
        ASSERT_EQ(MeshNumVrts(mesh) - before, static_cast<int>(c.made.size())) << c.name;
        for (size_t i = 0; i < c.made.size(); ++i) {
            MeshVertex* v = MeshVrtByIndex(mesh, before + static_cast<int>(i));
            const Pos3 p = PosOf(v);
            EXPECT_EQ(p, c.made[i]) << c.name;
            // UVs follow the positions, also at the centre, which lies on
            // both diagonals and so in no corner triangle's interior.
            const std::vector<float> value = Value(VMapGet(UV(), v), 2);
            ASSERT_EQ(value.size(), 2u) << c.name;
            EXPECT_NEAR(value[0], p[0], 1e-6) << c.name;
            EXPECT_NEAR(value[1], p[1], 1e-6) << c.name;
        }
    }
    EXPECT_EQ(SliceDone(slice), 1);
}

TEST_F(SliceTest, AFacePointOnThreeAlignedCornersFallsBackToTheTable)
{
    // Tips at (-2, 0) and (6, 0) and a notch from the top down to (2, 0):
    // the three corners on y = 0 form the flattest triangle around any point
    // of that line, and it cannot give weights.
    const double outline[][2] = {{-2, 0}, {0, -2}, {4, -2}, {6, 0}, {4, 2}, {3, 2}, {2, 0}, {1, 2}, {0, 2}};
    std::vector<MeshVertex*> vs;
    for (auto [x, y] : outline) {
        vs.push_back(Vertex(mesh, x, y));
        ASSERT_MADE(vs.back());
        SetUV(vs.back(), static_cast<float>(x), static_cast<float>(y));
    }
    MeshPolygon* notched = Face(vs);
    ASSERT_MADE(notched);

    const int before = MeshNumVrts(mesh);
    EXPECT_EQ(Cut(notched, -0.5, -3, -0.5, 0), 1);
    ASSERT_EQ(MeshNumVrts(mesh) - before, 2); // the crossing, then the end
    MeshVertex* end = MeshVrtByIndex(mesh, before + 1);
    EXPECT_EQ(PosOf(end), P(-0.5, 0));
    EXPECT_TRUE(end->head.marks & PVEDIT_MARK_NEW);
    EXPECT_EQ(VMapGet(UV(), end), nullptr); // a plain vertex, no carried values
    EXPECT_EQ(CutEdges(), 1);

    // Again on the same polygon: the end is found in the vertex table.
    EXPECT_EQ(Cut(notched, -0.5, -3, -0.5, 0), 1);
    EXPECT_EQ(MeshNumVrts(mesh) - before, 2);
    EXPECT_EQ(SliceDone(slice), 1);
}

TEST_F(SliceTest, AMorphedSessionCutsNewVerticesAtTheirMorphedPositions)
{
    MeshPolygon* quad = Square();
    ASSERT_MADE(quad);
    VMap* morph = VMapFindPublic(mesh, VMAP_MORPH, "m", 1);
    ASSERT_NE(morph, nullptr);
    Mesh* instance = MeshInstCreate(mesh, 0); // destroyed with the mesh
    ASSERT_NE(instance, nullptr);
    SliceStart(slice, instance, instance, quad, 0);
    PolEditSetMorph(slice->session, morph);
    ASSERT_NE(slice->session->morph, nullptr);
    SliceKnife(slice, Probe(0.5, -1), Probe(0.5, 0));
    ASSERT_EQ(MeshNumVrts(instance), 5);
    MeshVertex* split = MeshVrtByIndex(instance, 4);
    ASSERT_EQ(PosOf(split), P(0.5, 0));
    // Morphed, the bottom edge's first segment runs from (0, 0) to (1.5, 0):
    // a knife at x = 1.2 crosses it at 0.8, which is x = 0.4 in the base.
    const float offset[3] = {1, 0, 0};
    VMapSet(slice->session->morph, split, offset);
    SliceKnife(slice, Probe(1.2, -1), Probe(1.2, 0));
    ASSERT_GE(MeshNumVrts(instance), 6); // the crossing comes before any end
    const Pos3 cut = PosOf(MeshVrtByIndex(instance, 5));
    EXPECT_NEAR(cut[0], 0.4, 1e-6);
    EXPECT_EQ(cut[1], 0.0);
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
