// Mesh reading in the scene saver: the point, edge and polygon scans in both
// passes, triangle surfaces, the sorted polygon scan, the element reads
// (normals and map values included) and the selected vertex map.
#include "saver_fixture.h"

#include <cmath>

#include <ztfake/mesh.h>

namespace {

using namespace savertest;

constexpr uint32_t kTri = ztfake::Code("FACE");
constexpr uint32_t kQuad = ztfake::Code("PTCH");

// Polygons of a mesh item: type, points and material ("" for none).
void AddPolygon(ztfake::Item* mesh, uint32_t type, std::vector<int> points, const char* material)
{
    ztfake::MeshData::Polygon polygon{type, std::move(points), {}};
    if (*material)
        polygon.tags[ztfake::Code("MATR")] = material;
    mesh->mesh()->polygons.push_back(polygon);
}

ztfake::Item* Cube(ztfake::Scene* scene)
{
    ztfake::Item* mesh = scene->add("mesh");
    for (int i = 0; i < 8; ++i)
        mesh->mesh()->points.push_back({{double(i & 1), double((i >> 1) & 1), double(i >> 2)}});
    return mesh;
}

// Runs the scan on the item, with a monitor; returns the monitor's total.
uint32_t SaveWithMonitor(TestSaver& saver, ztfake::Scene* scene, ztfake::Item* item,
                         std::function<void(TestSaver&)> scan)
{
    saver.scan = [item, scan](TestSaver& s) {
        if (s.setItem(item->first()))
            scan(s);
    };
    auto* monitor = new ztfake::Monitor;
    EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", monitor->first()), ZTe_OK);
    const uint32_t total = monitor->total();
    EXPECT_EQ(monitor->steps(), static_cast<int>(total)); // both passes agree
    monitor->release();
    return total;
}

TEST_F(SceneSaver, PointsAreCountedFirstAndVisitedInTheWritingPass)
{
    ztfake::Item* mesh = Cube(scene);
    std::vector<std::pair<bool, ZtPointID>> visits;
    std::vector<double> zs;
    saver.onPoint = [&](TestSaver& s) {
        visits.emplace_back(s.isWritePass(), s.pointId());
        double pos[3] = {};
        s.pointPosition(pos);
        zs.push_back(pos[2]);
    };
    EXPECT_EQ(SaveWithMonitor(saver, scene, mesh, [](TestSaver& s) { s.scanPoints(); }), 8u);
    ASSERT_EQ(visits.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(visits[i].first);
        EXPECT_EQ(visits[i].second, reinterpret_cast<ZtPointID>(i + 1));
    }
    EXPECT_EQ(zs, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST_F(SceneSaver, TriangleSurfacePointsComeSurfaceAfterSurface)
{
    ztfake::Item* item = scene->add("triSurf");
    auto* group = static_cast<IZtTriangleGroup*>(
        item->channelObject(item->channel("surf"))->entry(ZtGuids::TriangleGroup));
    float next = 0.0f;
    for (int32_t points : {3, 4}) {
        ztfake::Hold surface;
        ASSERT_EQ(group->table->AddSurface(group, surface.out()), ZTe_OK);
        auto* s = static_cast<IZtTriangleSurface*>(surface.get());
        int32_t normals = -1, positions = -1;
        s->table->SetSize(s, points, 0);
        s->table->AddVector(s, ztfake::Code("NORM"), "Normals", &normals);
        s->table->AddVector(s, ztfake::Code("OPOS"), "Position", &positions);
        for (int32_t p = 0; p < points; ++p) {
            float* pos = s->table->VectorAccess(s, positions, p);
            pos[0] = next++, pos[1] = 0.5f, pos[2] = -1.0f;
        }
    }
    std::vector<double> xs;
    saver.onPoint = [&](TestSaver& s) {
        double pos[3] = {};
        s.pointPosition(pos);
        xs.push_back(pos[0]);
    };
    int points = 0, edges = -1;
    EXPECT_EQ(SaveWithMonitor(saver, scene, item,
                              [&](TestSaver& s) {
                                  points = s.pointCount();
                                  edges = s.edgeCount();
                                  s.scanPoints();
                              }),
              7u);
    EXPECT_EQ(points, 7);
    EXPECT_EQ(edges, 0);
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(SceneSaver, PolygonScansFilterByTypeOrGroupByMaterial)
{
    ztfake::Item* mesh = Cube(scene);
    // Walk order: 1 tri "b", 2 quad -, 3 quad "a", 4 tri "b", 5 quad -, 6 tri "a".
    AddPolygon(mesh, kTri, {0, 1, 2}, "b");
    AddPolygon(mesh, kQuad, {0, 1, 3, 2}, "");
    AddPolygon(mesh, kQuad, {4, 5, 7, 6}, "a");
    AddPolygon(mesh, kTri, {4, 5, 6}, "b");
    AddPolygon(mesh, kQuad, {0, 1, 5, 4}, "");
    AddPolygon(mesh, kTri, {2, 3, 7}, "a");
    struct Case
    {
        uint32_t type;
        bool sort;
        std::vector<size_t> visited; // polygon IDs (index + 1)
        uint32_t steps;
    };
    const Case cases[] = {
        {0, false, {1, 2, 3, 4, 5, 6}, 6},
        {kQuad, false, {2, 3, 5}, 6},        // a step for every polygon
        {0, true, {2, 5, 1, 4, 3, 6}, 6},    // untagged, then "b", then "a"
        {kQuad, true, {2, 5, 1, 4, 3, 6}, 6} // sorting applies no type
    };
    for (const Case& c : cases) {
        TestSaver s;
        std::vector<size_t> visited;
        s.onPolygon = [&](TestSaver& t) { visited.push_back(reinterpret_cast<size_t>(t.polygonId())); };
        const uint32_t counted =
            SaveWithMonitor(s, scene, mesh, [&c](TestSaver& t) { t.scanPolygons(c.type, c.sort); });
        EXPECT_EQ(counted, c.steps);
        EXPECT_EQ(visited, c.visited) << ztfake::CodeText(c.type) << " sorted " << c.sort;
    }
}

TEST_F(SceneSaver, PolygonAndTagReadsOfTheCurrentElement)
{
    ztfake::Item* mesh = Cube(scene);
    mesh->tags()[ztfake::Code("NOTE")] = "cube";
    AddPolygon(mesh, kQuad, {0, 1, 3, 2}, "steel"); // the z = 0 face
    std::vector<size_t> vertices;
    const char* material = nullptr;
    double normal[3] = {};
    bool hasNormal = false;
    saver.onPolygon = [&](TestSaver& s) {
        for (int i = 0; i < s.polygonVertexCount(); ++i)
            vertices.push_back(reinterpret_cast<size_t>(s.polygonVertex(i)));
        material = s.polygonMaterial();
        hasNormal = s.polygonNormal(nullptr, normal);
    };
    const char* note = nullptr;
    const char* byIndex = nullptr;
    uint32_t tag = 0;
    int tags = -1;
    saver.scan = [&](TestSaver& s) {
        s.setItem(mesh->first());
        note = s.getTag(ztfake::Code("NOTE"));
        tags = s.tagCount();
        byIndex = s.tagByIndex(0, &tag);
        s.scanPolygons(0, false);
    };
    EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
    EXPECT_STREQ(note, "cube");
    EXPECT_EQ(tags, 1);
    EXPECT_STREQ(byIndex, "cube");
    EXPECT_EQ(tag, ztfake::Code("NOTE"));
    EXPECT_EQ(vertices, (std::vector<size_t>{1, 2, 4, 3}));
    EXPECT_STREQ(material, "steel");
    EXPECT_TRUE(hasNormal);
    EXPECT_DOUBLE_EQ(std::abs(normal[2]), 1.0);
}

TEST_F(SceneSaver, MapsAndBoundsOfTheCurrentMesh)
{
    ztfake::Item* mesh = Cube(scene);
    const uint32_t uv = ztfake::Code("TXUV");
    mesh->mesh()->maps.push_back({uv, "uv", 2, ztfake::MeshData::Flags(uv), {{0, {0.5f, 0.25f}}}, {}, {}});
    std::vector<float> firstValue;
    int valued = 0;
    saver.onPoint = [&](TestSaver& s) {
        float value[2] = {};
        if (s.pointMapValue(value)) {
            ++valued;
            firstValue.assign(value, value + 2);
        }
    };
    bool byName = false, first = false, missing = true;
    double box[12] = {};
    ZTresult bounds = ZTe_FAILED;
    saver.scan = [&](TestSaver& s) {
        s.setItem(mesh->first());
        missing = s.selectMap(ztfake::Code("WGHT"), "none");
        first = s.selectMap(uv, nullptr);
        byName = s.selectMap(uv, "uv");
        bounds = s.meshBounds(box);
        s.scanPoints();
    };
    EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(first && byName);
    EXPECT_EQ(valued, 1); // only point 0 has a value
    EXPECT_EQ(firstValue, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(bounds, ZTe_OK);
    EXPECT_EQ((std::vector<double>(box, box + 6)), (std::vector<double>{0, 0, 0, 1, 1, 1}));
}

TEST_F(SceneSaver, AMeshInstanceReadsItsSourceAndALightHasNoElements)
{
    ztfake::Item* mesh = Cube(scene);
    AddPolygon(mesh, kTri, {0, 1, 2}, "");
    ztfake::Item* instance = scene->add("meshInst");
    instance->setSource(mesh);
    std::vector<std::pair<ZtPointID, ZtPointID>> edges;
    saver.onEdge = [&](TestSaver& s) {
        ZtPointID a = nullptr, b = nullptr;
        EXPECT_TRUE(s.edgeEndpoints(&a, &b));
        edges.emplace_back(a, b);
    };
    EXPECT_EQ(SaveWithMonitor(saver, scene, instance, [](TestSaver& s) { s.scanEdges(); }), 3u);
    EXPECT_EQ(edges.size(), 3u);

    ztfake::Item* light = scene->add("light");
    int polygons = -1, visits = 0;
    bool mapValue = true;
    TestSaver other;
    other.onPolygon = [&](TestSaver&) { ++visits; };
    other.scan = [&](TestSaver& s) {
        s.setItem(mesh->first());
        EXPECT_EQ(s.selectPolygon(reinterpret_cast<ZtPolygonID>(1)), ZTe_OK);
        float value[4];
        mapValue = s.polygonMapValue(value, reinterpret_cast<ZtPointID>(1)); // no map is current
        s.setItem(light->first());
        polygons = s.polygonCount();
        s.scanPolygons(0, false);
    };
    EXPECT_EQ(other.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
    EXPECT_FALSE(mapValue);
    EXPECT_EQ(polygons, 0);
    EXPECT_EQ(visits, 0);
}

TEST_F(SceneSaver, NormalsOfAPointInAPolygonAndAroundIt)
{
    ztfake::Item* mesh = Cube(scene);
    AddPolygon(mesh, kQuad, {0, 1, 3, 2}, ""); // z = 0, facing +z
    AddPolygon(mesh, kQuad, {0, 1, 5, 4}, ""); // y = 0, facing -y
    const auto first = reinterpret_cast<ZtPolygonID>(1), second = reinterpret_cast<ZtPolygonID>(2);
    const auto corner = reinterpret_cast<ZtPointID>(1); // point 0, in both
    const double r = std::sqrt(0.5);
    struct Case
    {
        const char* read;
        std::vector<double> normal;
    };
    std::vector<std::pair<bool, std::vector<double>>> got;
    auto keep = [&got](bool made, const double n[3]) {
        got.emplace_back(made, std::vector<double>(n, n + 3));
    };
    saver.scan = [&](TestSaver& s) {
        double n[3] = {9, 9, 9};
        ASSERT_TRUE(s.setItem(mesh->first()));
        ASSERT_EQ(s.selectPolygon(second), ZTe_OK);
        keep(s.polygonNormal(corner, n), n); // makes the point current
        keep(s.pointNormal(first, n), n);
        keep(s.pointNormal(nullptr, n), n);
        keep(s.polygonNormal(nullptr, n), n);
    };
    EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
    const Case cases[] = {{"the point in the current polygon", {0, -1, 0}},
                          {"the point in another polygon", {0, 0, 1}},
                          {"the point averaged", {0, -r, r}},
                          {"the polygon", {0, -1, 0}}};
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].first) << cases[i].read;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[i].second[k], cases[i].normal[k], 1e-12) << cases[i].read;
    }
}

TEST_F(SceneSaver, EdgeValuesComeFromTheCurrentEdgeMap)
{
    ztfake::Item* mesh = Cube(scene);
    AddPolygon(mesh, kTri, {0, 1, 2}, "");
    const uint32_t sharp = ztfake::Code("SUBV"), uv = ztfake::Code("TXUV");
    mesh->mesh()->maps.push_back(
        {sharp, "sharp", 1, ztfake::MeshData::Flags(sharp), {}, {}, {{{0, 1}, {0.5f}}}});
    mesh->mesh()->maps.push_back({uv, "uv", 2, ztfake::MeshData::Flags(uv), {}, {}, {}});
    std::vector<float> values;
    int refused = 0;
    saver.onEdge = [&](TestSaver& s) {
        float value[2] = {-1, -1};
        if (s.edgeMapValue(value))
            values.push_back(value[0]);
        else
            ++refused;
    };
    saver.scan = [&](TestSaver& s) {
        ASSERT_TRUE(s.setItem(mesh->first()));
        ASSERT_TRUE(s.selectMap(sharp, "sharp"));
        s.scanEdges();
        ASSERT_TRUE(s.selectMap(uv, "uv")); // no edge map: no edge values
        s.scanEdges();
    };
    EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.0f, 0.0f})); // edges (0,1), (0,2), (1,2)
    EXPECT_EQ(refused, 3);
}

TEST_F(SceneSaver, TheSelectedMapIsTheLastOfItsTypeInTheSelection)
{
    ztfake::Item* mesh = Cube(scene);
    const uint32_t uv = ztfake::Code("TXUV"), weight = ztfake::Code("WGHT");
    for (const char* name : {"front", "back"})
        mesh->mesh()->maps.push_back({uv, name, 2, ztfake::MeshData::Flags(uv), {}, {}, {}});
    mesh->mesh()->maps.push_back({weight, "soft", 1, ztfake::MeshData::Flags(weight), {}, {}, {}});
    // Each step selects more maps (after those before) and asks for a type.
    struct Step
    {
        std::vector<std::pair<uint32_t, const char*>> select;
        uint32_t type;
        const char* current; // null: false
    };
    const Step steps[] = {
        {{}, uv, nullptr},
        {{{uv, "back"}, {uv, "front"}, {weight, "soft"}}, uv, "front"},
        {{}, weight, "soft"},
        {{{uv, "back"}}, uv, "back"},
        {{{uv, "gone"}}, uv, nullptr}, // the last of the type names no map of the mesh
    };
    engine.offerSelectionService();
    for (const Step& step : steps) {
        for (const auto& map : step.select)
            engine.selectVertexMap(map.first, map.second);
        bool selected = !step.current;
        std::string current;
        saver.scan = [&](TestSaver& s) {
            ASSERT_TRUE(s.setItem(mesh->first()));
            selected = s.selectSelectedMap(step.type);
            const char* name = nullptr;
            if (s.scanner()->maps.ID() && ZT_SUCCEEDED(s.scanner()->maps.Name(&name)) && name)
                current = name;
        };
        EXPECT_EQ(saver.save(scene->first(), "/tmp/m.toy", nullptr), ZTe_OK);
        EXPECT_EQ(selected, step.current != nullptr) << ztfake::CodeText(step.type);
        if (step.current) {
            EXPECT_EQ(current, step.current);
        }
    }
}

} // namespace
