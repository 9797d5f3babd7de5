// pvedit_create_test.cpp -- vertices and polygons made through a session:
// merging of new vertices, mid and face vertices with their values,
// transformed copies, quads, corner-corrected polygons and renewed vertex
// lists.
#include <gtest/gtest.h>

#include <cmath>

#include "pvedit_fixture.h"

namespace {

using V2 = std::vector<float>;

class CreateTest : public EditTest
{
protected:
    static void Shift(void* data, VPos*, MeshVertex*, float* position)
    {
        position[0] += static_cast<float>(*static_cast<double*>(data));
    }
};

TEST_F(CreateTest, NewVerticesMergeWithinTheTablesToleranceInSearchMode)
{
    for (int mode : {1, 0}) {
        PolEditSetSearch(session, mode, 0.0);
        PolEditSetVerxTolerance(session, 0.001);
        MeshVertex* first = PolEditNewVertex(session, P(10 + mode, 0).data());
        MeshVertex* second = PolEditNewVertex(session, P(10.0005 + mode, 0).data());
        ASSERT_MADE(first);
        ASSERT_MADE(second);
        EXPECT_EQ(first == second, mode == 1) << "mode " << mode;
        EXPECT_TRUE(first->head.marks & PVEDIT_MARK_NEW);
    }
    MeshVertex* lone = PolEditNewLoneVertex(session, P(11, 0).data());
    ASSERT_MADE(lone);
    EXPECT_TRUE(lone->head.marks & PVEDIT_MARK_NEW);
}

TEST_F(CreateTest, AMidVertexLandsOnTheEdgeOrTakesOverTheTableVertexThere)
{
    MeshVertex* a = Vertex(mesh, 0, 0, 0);
    MeshVertex* b = Vertex(mesh, 2, 0, 0);
    ASSERT_MADE(a && b ? a : nullptr);
    SetUV(a, 0, 0);
    SetUV(b, 1, 1);
    Changed();
    MeshVertex* m = PolEditAddMidVertex(session, a, b, 0.5, nullptr, nullptr);
    ASSERT_MADE(m);
    EXPECT_EQ(PosOf(m), P(1, 0));
    EXPECT_EQ(Value(VMapGet(UV(), m), 2), (V2{0.5f, 0.5f}));

    MeshVertex* there = Vertex(mesh, 1, 0, 0);
    ASSERT_MADE(there);
    SetUV(there, 7, 7);
    Changed();
    PolEditSetVrts(session, 0);
    PolEditSetSearch(session, 1, 0.0);
    MeshVertex* again = PolEditAddMidVertex(session, a, b, 0.5, nullptr, nullptr);
    ASSERT_TRUE(again == there || again == m);
    EXPECT_EQ(Value(VMapGet(UV(), again), 2), (V2{0.5f, 0.5f}));
}

TEST_F(CreateTest, AFaceVertexAveragesPositionsAndValues)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 2, 0), Vertex(mesh, 2, 2), Vertex(mesh, 0, 4)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    MeshPolygon* quad = Face({v[0], v[1], v[2], v[3]});
    ASSERT_MADE(quad);
    for (int i = 0; i < 4; ++i)
        SetUV(v[i], static_cast<float>(i), 1);
    MeshVertex* c = PolEditAddFaceVertex(session, quad, nullptr, nullptr, nullptr);
    ASSERT_MADE(c);
    EXPECT_EQ(PosOf(c), P(1, 1.5));
    EXPECT_EQ(Value(VMapGet(UV(), c), 2), (V2{1.5f, 1.0f}));

    // Weights that sum to nothing count as equal weights.
    const double cancel[4] = {1, -1, 1, -1};
    MeshVertex* even = PolEditAddFaceVertex(session, quad, cancel, nullptr, nullptr);
    ASSERT_MADE(even);
    EXPECT_EQ(PosOf(even), P(1, 1.5));
    EXPECT_EQ(Value(VMapGet(UV(), even), 2), (V2{1.5f, 1.0f}));

    const double corner[4] = {0, 0, 3, 0};
    MeshVertex* at = PolEditAddFaceVertex(session, quad, corner, nullptr, nullptr);
    ASSERT_MADE(at);
    EXPECT_EQ(PosOf(at), P(2, 2));

    VMapUnset(UV(), v[3]);
    MeshVertex* none = PolEditAddFaceVertex(session, quad, nullptr, nullptr, nullptr);
    ASSERT_MADE(none);
    EXPECT_EQ(VMapGet(UV(), none), nullptr);
}

TEST_F(CreateTest, ATransformedCopyWeldsSmallMovesAndCarriesValues)
{
    MeshVertex* v = Vertex(mesh, 1, 2, 3);
    ASSERT_MADE(v);
    SetUV(v, 0.25f, 0.75f);
    Changed();
    double move = 0.005;
    EXPECT_EQ(PolEditAddXfrmVertex(session, v, Shift, &move, 1, 0.01), v);
    EXPECT_NEAR(PosOf(v)[0], 1.0025, 1e-6);

    move = 0.02;
    MeshVertex* copy = PolEditAddXfrmVertex(session, v, Shift, &move, 1, 0.01);
    ASSERT_MADE(copy);
    EXPECT_NE(copy, v);
    EXPECT_NEAR(PosOf(copy)[0], 1.0225, 1e-6);
    EXPECT_EQ(PosOf(copy)[1], 2.0);
    EXPECT_EQ(Value(VMapGet(UV(), copy), 2), (V2{0.25f, 0.75f}));
    EXPECT_TRUE(copy->head.marks & PVEDIT_MARK_NEW);
}

TEST_F(CreateTest, QuadsDropRepeatedAndMissingCorners)
{
    MeshVertex* a = Vertex(mesh, 0, 0);
    MeshVertex* c = Vertex(mesh, 1, 1);
    MeshVertex* d = Vertex(mesh, 0, 1);
    ASSERT_MADE(a && c && d ? a : nullptr);
    MeshPolygon* tri = PolEditNewQuad(session, nullptr, a, a, c, d);
    ASSERT_MADE(tri);
    ASSERT_EQ(tri->vertexCount, 3);
    EXPECT_EQ(tri->vertexList[0], a);
    EXPECT_EQ(tri->vertexList[1], c);
    EXPECT_EQ(tri->vertexList[2], d);
    EXPECT_EQ(PolEditNewQuad(session, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    MeshPolygon* closing = PolEditNewQuad(session, nullptr, a, c, d, a);
    ASSERT_MADE(closing);
    EXPECT_EQ(closing->vertexCount, 3);
}

TEST_F(CreateTest, MakePolygonStartsAtAConvexCorner)
{
    // An arrowhead whose first corner, at (1, 1), is concave.
    MeshVertex* p[4] = {Vertex(mesh, 1, 1), Vertex(mesh, 0, 0), Vertex(mesh, 2, 1), Vertex(mesh, 0, 2)};
    MeshVertex* q[4] = {Vertex(mesh, 4, 4), Vertex(mesh, 6, 4), Vertex(mesh, 6, 6), Vertex(mesh, 4, 6)};
    for (int i = 0; i < 4; ++i)
        ASSERT_MADE(p[i] && q[i] ? p[i] : nullptr);
    MeshPolygon* proto = Face({q[0], q[1], q[2], q[3]});
    ASSERT_MADE(proto);
    MeshPolygon* made = PolEditMakePolygon(session, proto, 4, p, 0);
    ASSERT_MADE(made);
    EXPECT_EQ(made->vertexList[0], p[1]);
    EXPECT_EQ(made->vertexList[3], p[0]);

    // Without a prototype, or with fewer corners, the list stays as given.
    MeshPolygon* plain = PolEditMakePolygon(session, nullptr, 4, p, 0);
    ASSERT_MADE(plain);
    EXPECT_EQ(plain->vertexList[0], p[0]);
    MeshPolygon* tri = PolEditMakePolygon(session, proto, 3, p, 0);
    ASSERT_MADE(tri);
    EXPECT_EQ(tri->vertexList[0], p[0]);
}

TEST_F(CreateTest, RenewedVertexListsKeepTheirFirstVertexWhenReversed)
{
    MeshVertex* v[5] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1),
                        Vertex(mesh, 0.5, 2)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    MeshPolygon* tri = Face({v[0], v[1], v[2]});
    ASSERT_MADE(tri);
    MeshPolygon* renewed = PolEditRenewVList(session, tri, v, 4, 1);
    ASSERT_MADE(renewed);
    ASSERT_EQ(renewed->vertexCount, 4);
    const MeshVertex* expected[4] = {v[0], v[3], v[2], v[1]};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(renewed->vertexList[k], expected[k]) << k;
    renewed = PolEditRenewVList(session, renewed, v, 5, 0);
    ASSERT_EQ(renewed->vertexCount, 5);
    EXPECT_EQ(renewed->vertexList[4], v[4]);
}

TEST_F(CreateTest, CopiedPolygonsShareCoincidentVertices)
{
    Mesh* source = MeshCreate();
    ASSERT_NE(source, nullptr);
    QuadStrip(source, 2);
    PolEditSetSearch(session, 1, 0.0);
    for (int i = 0; i < MeshNumPols(source); ++i)
        ASSERT_MADE(PolEditCopyPolygon(session, source, MeshPolByIndex(source, i), 0));
    EXPECT_EQ(MeshNumPols(mesh), 2);
    EXPECT_EQ(MeshNumVrts(mesh), 6);
    MeshDestroy(source);
}

} // namespace
