// Mesh building through the scene helper on the recording scene: calls
// before a mesh, point indexes per mesh, polygons and their tags, shared and
// per-corner map values (also of maps wider than ten values), the first map
// of a type, and edge values.
#include "scene_fixture.h"

namespace {

using wraptest::SceneBuild;
using wraptest::Thrown;
using ztfake::Code;
using ztfake::MeshData;

class MeshBuild : public SceneBuild
{
protected:
    // The mesh of the scene's item at the index (the helper made them all).
    MeshData& MeshOf(int index) { return *scene->items().at(static_cast<size_t>(index))->mesh(); }
    // A mesh item with a quad and a triangle sharing the edge 1-2.
    int Quad()
    {
        const int item = helper.addMesh();
        for (double x : {0.0, 1.0, 2.0, 3.0})
            helper.addPoint(x, 0.0, 0.0);
        helper.addPoint(4.0, 0.0, 0.0);
        helper.beginPolygon(Code("FACE"));
        for (int p : {0, 1, 2, 3})
            helper.addVertex(p);
        helper.addPolygon();
        helper.beginPolygon(Code("FACE"));
        for (int p : {1, 2, 4})
            helper.addVertex(p);
        helper.addPolygon();
        return item;
    }
};

TEST_F(MeshBuild, BeforeAnyMeshTheMeshCallsDoNothing)
{
    helper.addItem("locator");
    EXPECT_FALSE(helper.hasMesh());
    EXPECT_EQ(helper.addPoint(1.0, 2.0, 3.0), 0);
    helper.beginPolygon(Code("FACE"));
    helper.addVertex(0);
    EXPECT_EQ(helper.addPolygon(), 0);
    EXPECT_EQ(helper.addVertexMap(Code("TXUV"), "Texture"), 0);
    EXPECT_FALSE(helper.selectMap(Code("TXUV"), nullptr));
    const float uv[2] = {0.5f, 0.5f};
    helper.setMapValue(0, uv, 0, 0);
    EXPECT_TRUE(helper.ok());
    EXPECT_EQ(scene->dump(), "item locator#1 type=locator parent=-\n");
}

TEST_F(MeshBuild, PointIndexesStartAgainWithEveryMesh)
{
    const int first = helper.addMesh();
    EXPECT_TRUE(helper.hasMesh());
    const float f[3] = {1.5f, 2.0f, -3.25f};
    EXPECT_EQ(helper.addPoint(f), 0);
    const double d[3] = {1.5, 2.0, -3.25};
    EXPECT_EQ(helper.addPoint(d), 1);
    const int second = helper.addMesh();
    EXPECT_EQ(helper.addPoint(7.0, 8.0, 9.0), 0);
    EXPECT_EQ(second, first + 1);
    const MeshData& m = MeshOf(first);
    ASSERT_EQ(m.points.size(), 2u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m.points[0].pos[k], m.points[1].pos[k]);
    EXPECT_EQ(MeshOf(second).points.size(), 1u);
}

TEST_F(MeshBuild, PolygonsAreMadeFromTheCornersSinceBeginPolygon)
{
    helper.addMesh();
    for (int k = 0; k < 3; ++k)
        helper.addPoint(k, k * k, 0.0);
    helper.beginPolygon(Code("FACE"));
    for (int p : {0, 1, 2})
        helper.addVertex(p);
    EXPECT_EQ(helper.addPolygon(), 0);
    EXPECT_EQ(helper.addPolygon(true), 1);
    helper.setPolygonTag(1, Code("MATR"), "Steel");
    const MeshData& m = MeshOf(0);
    ASSERT_EQ(m.polygons.size(), 2u);
    EXPECT_EQ(m.polygons[0].points, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.polygons[1].points.size(), 3u);
    EXPECT_EQ(m.polygons[1].tags.at(Code("MATR")), "Steel");

    EXPECT_EQ(Thrown([&] { helper.setPolygonTag(2, Code("MATR"), "Iron"); }), ZTe_OUTOFBOUNDS);
    EXPECT_FALSE(helper.hasMesh());

    helper.begin(scene->first());
    helper.addMesh();
    helper.addPoint(0.0, 0.0, 0.0);
    helper.beginPolygon(Code("FACE"));
    EXPECT_EQ(Thrown([&] { helper.addPolygon(); }), ZTe_INVALIDARG);
    EXPECT_EQ(helper.end(), ZTe_INVALIDARG);

    helper.begin(scene->first());
    helper.addMesh();
    EXPECT_EQ(Thrown([&] { helper.addVertex(0); }), ZTe_OUTOFBOUNDS);
}

TEST_F(MeshBuild, MapValuesStayOnThePointWhereTheyAgree)
{
    const int item = Quad();
    const int map = helper.addVertexMap(Code("TXUV"), "Texture");
    EXPECT_EQ(helper.addVertexMap(Code("TXUV"), "Texture"), 1); // found again, listed again
    const float a[2] = {0.25f, 0.5f}, b[2] = {0.75f, 0.5f};
    helper.setMapValue(map, a, 1, 0); // no value yet: the point's
    helper.setMapValue(map, a, 1, 1); // the same: nothing more
    helper.setMapValue(map, b, 2, 0);
    helper.setMapValue(map, a, 2, 1); // differs: the triangle's corner only
    helper.setPointMapValue(map, a, 4);
    helper.setPolygonMapValue(map, b, 4, 1);
    EXPECT_EQ(helper.end(), ZTe_OK);
    const MeshData::Map& m = MeshOf(item).maps.at(0);
    EXPECT_EQ(m.points.size(), 3u);
    EXPECT_EQ(m.points.at(1), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(m.points.at(2), (std::vector<float>{0.75f, 0.5f}));
    EXPECT_EQ(m.points.at(4), (std::vector<float>{0.25f, 0.5f}));
    const std::map<std::pair<int, int>, std::vector<float>> corners = {{{1, 2}, {0.25f, 0.5f}},
                                                                       {{1, 4}, {0.75f, 0.5f}}};
    EXPECT_EQ(m.corners, corners);
}

TEST_F(MeshBuild, MapsWiderThanTenValuesAreComparedWhole)
{
    MeshData::DefineType(Code("WIDE"), 16, 0);
    const int item = Quad();
    const int map = helper.addVertexMap(Code("WIDE"), "Wide");
    float a[16], b[16];
    for (int k = 0; k < 16; ++k)
        a[k] = b[k] = static_cast<float>(k);
    b[15] = -1.0f; // differs only past the tenth value
    helper.setMapValue(map, a, 1, 0);
    helper.setMapValue(map, b, 1, 1);
    EXPECT_EQ(helper.end(), ZTe_OK);
    const MeshData::Map& m = MeshOf(item).maps.at(0);
    EXPECT_EQ(m.points.at(1), std::vector<float>(a, a + 16));
    EXPECT_EQ(m.corners.at({1, 1}), std::vector<float>(b, b + 16));
}

TEST_F(MeshBuild, TheFirstMapOfATypeTakesEdgeValues)
{
    const int item = Quad();
    helper.addVertexMap(Code("SUBV"), "First");
    helper.addVertexMap(Code("SUBV"), "Second");
    EXPECT_TRUE(helper.selectMap(Code("SUBV"), nullptr));
    EXPECT_FALSE(helper.selectMap(Code("RGB "), nullptr));
    EXPECT_FALSE(helper.selectMap(Code("SUBV"), "Third"));
    EXPECT_TRUE(helper.selectMap(Code("SUBV"), nullptr));
    const float crease[1] = {0.5f};
    helper.setEdgeMapValue(crease, 1, 2);
    helper.setEdgeMapValue(crease, 0, 2); // no edge: nothing, no failure
    EXPECT_TRUE(helper.ok());
    EXPECT_TRUE(helper.selectMap(Code("SUBV"), "Second"));
    helper.setEdgeMapValue(crease, 2, 3);
    EXPECT_EQ(Thrown([&] { helper.setEdgeMapValue(crease, 2, 9); }), ZTe_OUTOFBOUNDS);
    const MeshData& m = MeshOf(item);
    const std::map<std::pair<int, int>, std::vector<float>> first = {{{1, 2}, {0.5f}}};
    const std::map<std::pair<int, int>, std::vector<float>> second = {{{2, 3}, {0.5f}}};
    EXPECT_EQ(m.maps.at(0).edges, first);
    EXPECT_EQ(m.maps.at(1).edges, second);
}

} // namespace
