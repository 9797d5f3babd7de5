// pvedit_unwrap_test.cpp -- polygons from edge lists (outlines with holes,
// failing walks), untwisted loops, the twist test, lead-ins at sharp joints
// and vertices along a closed spline.
#include <gtest/gtest.h>

#include <capture.h>

#include <cmath>

#include <sollum/ckpt.h>

#include <quillon/pvmathedgegeom.h>

#include "pvedit_fixture.h"

namespace {

class UnwrapTest : public EditTest
{
protected:
    void SetUp() override
    {
        EdgeInitList(&edges);
        EdgeInitList(&removed);
        AxisTestSet(&axis, 2);
        ASSERT_NO_FATAL_FAILURE(EditTest::SetUp());
    }
    void TearDown() override
    {
        EdgeFreeList(&edges);
        EdgeFreeList(&removed);
        EditTest::TearDown();
    }
    // A closed loop of forward edges through new vertices at the points.
    std::vector<MeshVertex*> Loop(const std::vector<std::array<double, 2>>& points)
    {
        std::vector<MeshVertex*> v;
        for (auto [x, y] : points)
            v.push_back(Vertex(mesh, x, y));
        for (size_t i = 0; i < v.size(); ++i)
            EdgeCreate(&edges, nullptr, v[i], v[(i + 1) % v.size()], EDGE_DIR_FORWARD);
        return v;
    }
    static int Count(EdgeList* list)
    {
        int n = 0;
        for (EdgeListNode* e = ListFirst<EdgeListNode>(list); e; e = ListNext<EdgeListNode>(e))
            ++n;
        return n;
    }
    EdgeList edges;
    EdgeList removed;
    AxisTest axis;
};

TEST_F(UnwrapTest, AnOutlineWithAHoleBecomesOneBridgedPolygon)
{
    Loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Loop({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    // Counterclockwise outlines: winding flag 1.
    OrdArray made{};
    PolEditUnwrapPolygonsList(session, &edges, nullptr, &axis, 1, 1e-6, &made);
    const uint32_t count = made.count;
    auto* polygon = count ? static_cast<MeshPolygon*>(made.items[0]) : nullptr;
    OrdFree(&made);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(polygon->vertexCount, 10);
    EXPECT_EQ(MeshNumPols(mesh), 1);
    // The bridge is walked once each way: its two ends appear twice.
    int repeats = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            repeats += polygon->vertexList[i] == polygon->vertexList[j];
    EXPECT_EQ(repeats, 2);

    EdgeFreeList(&edges);
    PolEditUnwrapPolygons(session, &edges, nullptr, &axis, 1, 1e-6);
    EXPECT_EQ(MeshNumPols(mesh), 1);
}

TEST_F(UnwrapTest, WalksThatCannotCloseFailAfterTheirAssertionLines)
{
    struct Case
    {
        bool lollipop;
        ZTresult code;
        const char* line;
    } cases[] = {{false, ZTe_MESH_WALKNOWAY, "no way on"}, {true, ZTe_MESH_WALKOVERFLOW, "MESH_WINGING MAXV (6) N (6)"}};
    for (const Case& c : cases) {
        EdgeFreeList(&edges);
        // A stick from s into a (walked first), and for the overflow a ring
        // a, b, c behind it that the walk circles without coming back.
        MeshVertex* s = Vertex(mesh, 0, 0);
        MeshVertex* a = Vertex(mesh, 1, 0);
        ASSERT_MADE(s && a ? s : nullptr);
        EdgeCreate(&edges, nullptr, s, a, EDGE_DIR_FORWARD);
        if (c.lollipop) {
            MeshVertex* b = Vertex(mesh, 2, 0);
            MeshVertex* t = Vertex(mesh, 1, 1);
            ASSERT_MADE(b && t ? b : nullptr);
            EdgeCreate(&edges, nullptr, a, b, EDGE_DIR_FORWARD);
            EdgeCreate(&edges, nullptr, b, t, EDGE_DIR_FORWARD);
            EdgeCreate(&edges, nullptr, t, a, EDGE_DIR_FORWARD);
        }
        DebugLevel level(2);
        DebugCapture capture;
        const ZTresult code = CkptBoundary([&] {
            PolEditUnwrapPolygons(session, &edges, nullptr, &axis, 0, 1e-6);
            return ZTe_OK;
        });
        EXPECT_EQ(code, c.code);
        EXPECT_NE(capture.str().find(c.line), std::string::npos) << capture.str();
        EXPECT_NE(capture.str().find("quillon/pvedit"), std::string::npos);
    }
}

TEST_F(UnwrapTest, AFigureEightSplitsIntoTwoLoopsAtItsCrossing)
{
    // Search mode: both segments' crossings find the same vertex.
    PolEditSetSearch(session, 1, 0.0);
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 2, 2), Vertex(mesh, 2, 0), Vertex(mesh, 0, 2)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    int marker = 0;
    const int last = PolEditCreateUnTwistedEdges(session, 4, v, &marker, &axis, 1e-6, &edges, &removed);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(MeshNumVrts(mesh), 5);
    EXPECT_EQ(Count(&edges), 3);
    EXPECT_EQ(Count(&removed), 3);
    MeshVertex* crossing = MeshVrtByIndex(mesh, 4);
    EXPECT_EQ(PosOf(crossing), P(1, 1));
    for (EdgeListNode* e = ListFirst<EdgeListNode>(&edges); e; e = ListNext<EdgeListNode>(e))
        EXPECT_EQ(e->dir, 1);
    // The first loop, (0, 0) to the crossing to (0, 2), winds counterclockwise:
    // the loop walked the other way round is the one removed.
    bool keepsOrigin = false;
    for (EdgeListNode* e = ListFirst<EdgeListNode>(&edges); e; e = ListNext<EdgeListNode>(e))
        keepsOrigin |= e->vrt0 == v[0] || e->vrt1 == v[0];
    EXPECT_TRUE(keepsOrigin);
    for (EdgeListNode* e = ListFirst<EdgeListNode>(&removed); e; e = ListNext<EdgeListNode>(e)) {
        EXPECT_EQ(e->dir, 1);
        EXPECT_EQ(e->user, e->vrt0); // a vertex of the edited mesh
    }
}

TEST_F(UnwrapTest, ALoopWithoutCrossingsStaysAsItIs)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    EXPECT_EQ(PolEditCreateUnTwistedEdges(session, 4, v, nullptr, &axis, 1e-6, &edges, &removed), 0);
    EXPECT_EQ(Count(&edges), 4);
    EXPECT_EQ(Count(&removed), 0);
    EdgeListNode* e = ListFirst<EdgeListNode>(&edges);
    for (int i = 0; i < 4; ++i, e = ListNext<EdgeListNode>(e)) {
        EXPECT_EQ(e->vrt0, v[i]);
        EXPECT_EQ(e->dir, 1);
    }
}

TEST_F(UnwrapTest, OnlyCrossingEdgesMakeAPolygonTwisted)
{
    struct Case
    {
        std::vector<std::array<double, 2>> points;
        int twisted;
    } cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, 0},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0},
        {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 1},
    };
    for (const Case& c : cases) {
        MeshPolygon* polygon = Polygon(c.points);
        EXPECT_EQ(PolEditTestPolyTwisted(session, polygon), c.twisted) << c.points.size();
    }
}

TEST_F(UnwrapTest, LeadInsSitNearSharpJointsOnly)
{
    struct Case
    {
        double degrees;
        double length;
        std::vector<double> expected; // distances of the new vertices from the joint along the first edge
    } cases[] = {{90, 1, {0.1}}, {180, 1, {}}, {30, 1, {}}, {90, 0.25, {0.125}}};
    for (const Case& c : cases) {
        EdgeFreeList(&edges);
        const double r = c.degrees * M_PI / 180.0;
        MeshVertex* joint = Vertex(mesh, 0, 0);
        MeshVertex* start = Vertex(mesh, -c.length, 0);
        MeshVertex* end = Vertex(mesh, -c.length * std::cos(r), c.length * std::sin(r));
        ASSERT_MADE(joint && start && end ? joint : nullptr);
        EdgeCreate(&edges, nullptr, joint, end, EDGE_DIR_FORWARD);
        EdgeCreate(&edges, nullptr, start, joint, EDGE_DIR_FORWARD);
        // The short case turns at both ends of the first edge (a U shape).
        if (c.length < 0.5) {
            MeshVertex* top = Vertex(mesh, -c.length, 1);
            ASSERT_MADE(top);
            EdgeCreate(&edges, nullptr, top, start, EDGE_DIR_FORWARD);
        }
        const int before = MeshNumVrts(mesh);
        PolEditTinyJoinEdges(session, &edges, 0.1);
        std::vector<double> distances;
        for (int i = before; i < MeshNumVrts(mesh); ++i) {
            const Pos3 p = PosOf(MeshVrtByIndex(mesh, i));
            if (std::fabs(p[1]) < 1e-9 && p[0] < 0)
                distances.push_back(-p[0]);
        }
        ASSERT_EQ(distances.size(), c.expected.size()) << c.degrees << " " << c.length;
        for (size_t k = 0; k < distances.size(); ++k)
            EXPECT_NEAR(distances[k], c.expected[k], 1e-6);
    }
}

TEST_F(UnwrapTest, AClosedSplineEndsOnItsFirstVertex)
{
    const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    Spline* spline = SplineEncodeV(points, 5);
    ASSERT_MADE(spline);
    PolEditSetSearch(session, 1, 0.0);
    SplineVerts* verts = PolEditSplineVertsCreate(session, spline, 0.2);
    ASSERT_MADE(verts);
    ASSERT_GT(verts->count, 4);
    EXPECT_EQ(verts->vertices[verts->count - 1], verts->vertices[0]);
    EXPECT_EQ(MeshNumVrts(mesh), verts->count - 1);
    for (int i = 0; i < verts->count; ++i)
        EXPECT_TRUE(verts->vertices[i]->head.marks & PVEDIT_MARK_NEW);
    SplineVertsDestroy(verts);
    SplineDestroy(spline);
}

} // namespace
