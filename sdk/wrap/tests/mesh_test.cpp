// Mesh wrappers on fake meshes: counts and the edge list, accessors handed to
// wrappers, read-only meshes, vertex-map walks by type, and building a small
// mesh with tags and map values.
#include "wrap_test_util.h"

#include <ztwrap/mesh.h>
#include <ztwrap/wrappers.h>

namespace {

using ztfake::Code;
using ztfake::MeshData;

std::shared_ptr<MeshData> Quad()
{
    auto d = std::make_shared<MeshData>();
    for (double p : {0.0, 1.0, 2.0, 3.0})
        d->points.push_back(MeshData::Point{{p, p, 0}});
    d->polygons.push_back(MeshData::Polygon{Code("FACE"), {0, 1, 2, 3}, {}});
    return d;
}

class Meshes : public ::testing::Test
{
protected:
    void Bind(std::shared_ptr<MeshData> d, bool writable)
    {
        object = new ztfake::Mesh(d, writable);
        ASSERT_TRUE(mesh.adopt(object->first()));
    }
    ztfake::Mesh* object = nullptr;
    CZtUser_Mesh mesh;
};

TEST_F(Meshes, CountsAndTheEdgeListBuiltOnDemand)
{
    auto d = Quad();
    Bind(d, true);
    EXPECT_EQ(mesh.PointCount(), 4);
    EXPECT_EQ(mesh.PolygonCount(), 1);
    EXPECT_EQ(d->edgesBuilt(), 0);
    EXPECT_EQ(mesh.EdgeCount(), 4);
    EXPECT_EQ(d->edgesBuilt(), 1);
    object->failSlot(ZtGuids::Mesh, 3, ZTe_FAILED);
    EXPECT_EQ(mesh.PointCount(), -1);
}

TEST_F(Meshes, GettersReleaseTheOldAccessorAlsoOnFailure)
{
    Bind(Quad(), true);
    CZtUser_Point points;
    ASSERT_TRUE(mesh.GetPoints(points));
    ztfake::Object* first = ztfake::Object::of(points.pointer());
    first->addRef(); // the test's own, to watch it
    EXPECT_EQ(first->refs(), 2);
    object->failSlot(ZtGuids::Mesh, 11, ZTe_FAILED);
    EXPECT_FALSE(mesh.GetPoints(points));
    EXPECT_FALSE(points.isBound());
    EXPECT_EQ(first->refs(), 1);
    first->release();

    object->clearFailures();
    CZtUser_Polygon wrongKind;
    EXPECT_FALSE(mesh.GetPoints(wrongKind)); // the accessor lacks IZtPolygon: released
    EXPECT_TRUE(mesh.GetPolygons(wrongKind));
}

TEST_F(Meshes, ReadOnlyAccessorsChangeNothing)
{
    auto d = Quad();
    d->maps.push_back(MeshData::Map{Code("WGHT"), "w", 1, MeshData::Flags(Code("WGHT")), {}, {}, {}});
    Bind(d, false);
    CZtUser_Point points;
    CZtUser_MeshMap maps;
    ASSERT_TRUE(mesh.GetPoints(points) && mesh.GetMaps(maps));
    ASSERT_EQ(maps.SelectByName(Code("WGHT"), "w"), ZTe_OK);
    ZtMeshMapID map = maps.ID();
    ASSERT_EQ(points.SelectByIndex(1), ZTe_OK);
    const double pos[3] = {9, 9, 9};
    const float value = 0.5f;
    ZtPointID made = nullptr;
    ZtMeshMapID newMap = nullptr;
    EXPECT_EQ(points.New(pos, &made), ZTe_NOACCESS);
    EXPECT_EQ(points.SetPos(pos), ZTe_NOACCESS);
    EXPECT_EQ(points.SetMapValue(map, &value), ZTe_NOACCESS);
    EXPECT_EQ(maps.New(Code("TXUV"), "uv", &newMap), ZTe_NOACCESS);
    EXPECT_EQ(mesh.SetMeshEdits(1u), ZTe_NOACCESS);
    float pos1[3];
    ASSERT_EQ(points.Pos(pos1), ZTe_OK);
    EXPECT_EQ(pos1[0], 1.0f);
    EXPECT_EQ(d->points.size(), 4u);
    EXPECT_TRUE(d->maps[0].points.empty());
    EXPECT_EQ(d->maps.size(), 1u);
}

struct MapNames : CZtImpl_AbstractVisitor
{
    explicit MapNames(const CZtUser_MeshMap& m)
        : maps(m)
    {}
    ZTresult evaluate() override
    {
        const char* name = nullptr;
        const ZTresult code = maps.Name(&name);
        names.push_back(name ? name : "?");
        return code;
    }
    const CZtUser_MeshMap& maps;
    std::vector<std::string> names;
};

TEST_F(Meshes, MapWalksHonourTheTypeFilter)
{
    Bind(Quad(), true);
    CZtUser_MeshMap maps;
    ASSERT_TRUE(mesh.GetMaps(maps));
    ZtMeshMapID id = nullptr;
    ASSERT_EQ(maps.New(Code("TXUV"), "uv1", &id), ZTe_OK);
    ASSERT_EQ(maps.New(Code("WGHT"), "w", &id), ZTe_OK);
    ASSERT_EQ(maps.New(Code("TXUV"), "uv2", &id), ZTe_OK);
    const struct
    {
        uint32_t filter;
        std::vector<std::string> names;
    } cases[] = {
        {Code("TXUV"), {"uv1", "uv2"}}, {Code("WGHT"), {"w"}}, {Code("RGBA"), {}}, {0, {"uv1", "w", "uv2"}}};
    for (const auto& c : cases) {
        ASSERT_EQ(maps.FilterByType(c.filter), ZTe_OK);
        MapNames v(maps);
        EXPECT_EQ(maps.Enum(v), ZTe_OK);
        EXPECT_EQ(v.names, c.names) << ztfake::CodeText(c.filter);
    }
}

TEST_F(Meshes, BuildingThroughTheAccessorsShowsInTheSceneDump)
{
    ztfake::Engine engine;
    ztfake::Scene* scene = engine.newScene();
    ztfake::Item* item = scene->add("mesh");
    item->setName("Box");
    CZtUser_Item box;
    ASSERT_TRUE(box.bind(item->first()));
    CZtUser_Scene s;
    CZtUser_ChannelWrite setup;
    ASSERT_TRUE(s.bind(scene->first()) && s.GetChannels(setup, "setup", 0.0));
    CZtUser_Mesh m;
    ASSERT_TRUE(setup.Envelope(box.pointer(), 0, m) == false); // an object channel has no envelope
    void* value = nullptr;
    ASSERT_EQ(setup.ValueObj(box.pointer(), box.ChannelIndex("mesh"), &value), ZTe_OK);
    ASSERT_TRUE(m.adopt(value));

    CZtUser_Point points;
    CZtUser_Polygon polygons;
    CZtUser_MeshMap maps;
    CZtUser_StringTag tags;
    ASSERT_TRUE(m.GetPoints(points) && m.GetPolygons(polygons) && m.GetMaps(maps) && tags.bindFrom(polygons));
    ZtPointID ids[3];
    const double at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(points.New(at[i], &ids[i]), ZTe_OK);
    ZtMeshMapID uv = nullptr;
    ASSERT_EQ(maps.New(Code("TXUV"), "Texture", &uv), ZTe_OK);
    const float st[2] = {0.25f, 0.75f};
    ASSERT_EQ(points.Select(ids[1]), ZTe_OK);
    ASSERT_EQ(points.SetMapValue(uv, st), ZTe_OK);
    ZtPolygonID poly = nullptr;
    ASSERT_EQ(polygons.New(Code("FACE"), ids, 3, 0, &poly), ZTe_OK);
    ASSERT_EQ(polygons.Select(poly), ZTe_OK);
    ASSERT_EQ(tags.Set(Code("MATR"), "Steel"), ZTe_OK);
    EXPECT_EQ(m.EdgeCount(), 3);
    EXPECT_EQ(scene->dump(),
              "item Box type=mesh parent=-\n"
              "mesh Box map TXUV \"Texture\"\n"
              "mesh Box map TXUV \"Texture\" point 1 = 0.25 0.75\n"
              "mesh Box point 0 0 0 0\n"
              "mesh Box point 1 1 0 0\n"
              "mesh Box point 2 0 1 0\n"
              "mesh Box poly 0 FACE 0 1 2\n"
              "mesh Box poly 0 tag MATR=Steel\n");
    scene->release();
}

} // namespace
