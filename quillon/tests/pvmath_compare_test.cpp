// Polygon comparisons: equivalence and co-location, coplanar neighbours,
// shared edges, straight runs, creatable sizes and vertex walks.
#include <math.h>

#include <vector>

#include <quillon/meshtag.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathpoly.h>

#include "pvmath_fixture.h"

namespace {

using CompareTest = PolyGeomTest;

TEST_F(CompareTest, EquivalentAndCoLocatedPolygons)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(Vertex(mesh, i == 1 || i == 2, i >= 2));
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    MeshPolygon* reversed = AddFace(mesh, {v[3], v[2], v[1], v[0]});
    MeshPolygon* bowTie = AddFace(mesh, {v[0], v[2], v[1], v[3]});
    MeshPolygon* copy = AddFace(mesh, {v[1], v[2], v[3], v[0]});
    PTagSet(copy, ZT_ID4('M', 'A', 'T', 'R'), "Brass");
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(PolygonsEquivalent(quad, quad, 1), 1);
    EXPECT_EQ(PolygonsEquivalent(quad, reversed, 0), -1);
    EXPECT_EQ(PolygonsEquivalent(quad, bowTie, 0), 0);
    EXPECT_EQ(PolygonsEquivalent(quad, copy, 0), 1);
    EXPECT_EQ(PolygonsEquivalent(quad, copy, 1), 0);
    EXPECT_EQ(PolygonCoLocated(mesh, reversed), 1);

    Mesh* other = MeshCreate();
    MeshVertex* a = Vertex(other, 0);
    MeshVertex* b = Vertex(other, 1);
    MeshVertex* c = Vertex(other, 1, 1);
    MeshPolygon* lone = AddFace(other, {a, b, c});
    EXPECT_EQ(PolygonCoLocated(other, lone), 0);
    MeshDestroy(other);
}

TEST_F(CompareTest, CoplanarNeighboursAndMarks)
{
    for (double degrees : {10.0, 15.0}) {
        MeshClear(mesh);
        const double c = cos(degrees * M_PI / 180), s = sin(degrees * M_PI / 180);
        MeshVertex* v[6] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0),        Vertex(mesh, 1, 1),
                            Vertex(mesh, 0, 1), Vertex(mesh, 1 + c, 0, s), Vertex(mesh, 1 + c, 1, s)};
        MeshPolygon* flat = AddFace(mesh, {v[0], v[1], v[2], v[3]});
        MeshPolygon* hinged = AddFace(mesh, {v[1], v[4], v[5], v[2]});
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        const int coplanar = degrees < 11 ? 1 : 0;
        EXPECT_EQ(PolygonCoPlanar(mesh, flat), coplanar) << degrees;
        EXPECT_EQ(PolygonIsAngle(mesh, hinged), 1 - coplanar) << degrees;

        PolygonMarkNeighbors(flat, 0x4, 0);
        EXPECT_EQ(hinged->head.marks & 0x4, 0x4);
        EXPECT_EQ(flat->head.marks & 0x4, 0);
        PolygonMarkNeighbors(flat, 0x4 << 16, 0x8); // the test fails: nothing cleared
        EXPECT_EQ(hinged->head.marks & 0x4, 0x4);
    }
}

TEST_F(CompareTest, CommonEdges)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 9; ++i)
        v.push_back(Vertex(mesh, i % 3, i / 3));
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    MeshPolygon* rightReversed = AddFace(mesh, {v[4], v[5], v[2], v[1]});
    MeshPolygon* corner = AddFace(mesh, {v[4], v[5], v[8], v[7]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshEdge* shared = PolygonCommonEdge(left, right);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(PolygonCommonEdge(left, rightReversed), shared);
    EXPECT_EQ(PolygonCommonEdge(right, left), shared);
    EXPECT_EQ(MeshGetEdge(mesh, MeshEdgesValidate(mesh), v[4], v[1]), shared);
    EXPECT_EQ(PolygonCommonEdge(left, corner), nullptr);
}

TEST_F(CompareTest, StraightRunsCreatableSizesAndVertexWalks)
{
    // A square with its side midpoints, from a corner and from a midpoint.
    const std::vector<std::array<double, 2>> ring = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5},
                                                     {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    MeshPolygon* fromCorner = Polygon(ring);
    std::vector<std::array<double, 2>> rotated(ring.begin() + 1, ring.end());
    rotated.push_back(ring[0]);
    MeshPolygon* fromMidpoint = Polygon(rotated);
    EXPECT_EQ(PolygonMarkColinearVrts(mesh, fromCorner, 0x10, 1e-6), 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((fromCorner->vertexList[i]->head.marks & 0x10) != 0, i % 2 == 1) << i;
    EXPECT_EQ(PolygonMarkColinearVrts(mesh, fromMidpoint, 0x10, 1e-6), 3);
    EXPECT_EQ(fromMidpoint->vertexList[0]->head.marks & 0x10, 0);
    EXPECT_EQ(PolygonMarkColinearVrts(mesh, Polygon({{0, 0}, {1, 0}}), 0x10, 1e-6), 0);

    const int mode = MeshDeleteMode();
    MeshSetDeleteMode(1);
    EXPECT_EQ(PolygonCreatable(2, POLY_FACE), 1);
    EXPECT_EQ(PolygonCreatable(2, POLY_CURVE), 0);
    EXPECT_EQ(PolygonCreatable(0, POLY_FACE), 0);
    MeshSetDeleteMode(0);
    EXPECT_EQ(PolygonCreatable(2, POLY_FACE), 0);
    EXPECT_EQ(PolygonCreatable(3, POLY_CURVE), 1);
    MeshSetDeleteMode(mode);

    MeshPolygon* bezier =
        Polygon({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}}, PolyTypeCodeLookup(POLY_BEZIER));
    std::vector<MeshVertex*> seen;
    auto collect = [](MeshPolygon*, MeshVertex* vertex, void* data) {
        static_cast<std::vector<MeshVertex*>*>(data)->push_back(vertex);
        return 0;
    };
    EXPECT_EQ(PolygonEnumerateVrts(bezier, collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<MeshVertex*>{bezier->vertexList[0], bezier->vertexList[3]}));
    seen.clear();
    PolygonEnumerateVrts(fromCorner, collect, &seen);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(PolygonEnumerateVrts(
                  fromCorner, [](MeshPolygon*, MeshVertex*, void*) { return 5; }, nullptr),
              5);
}

} // namespace
