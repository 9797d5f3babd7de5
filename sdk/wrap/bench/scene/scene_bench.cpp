// Building a mesh of 1M points and 2M triangles with a UV map, through the
// scene helper and through the same engine calls made straight on the mesh
// interfaces (with the loader keeping the element IDs itself). The engine is
// the fake one, the same for both: the difference is what the helper adds
// (index lookups, list appends, failure checks), which should be a small
// constant per call. Its own program: it needs the module's global cache for
// a host of its own.
#include <benchmark/benchmark.h>

#include <vector>

#include <ztfake/engine.h>
#include <ztfake/scene.h>
#include <ztwrap/mesh.h>
#include <ztwrap/scene.h>
#include <ztwrap/wrappers.h>

extern "C" void* _IZtModule_Create(void);

void ZtModuleInit() {}

namespace {

constexpr int kSide = 1000; // points per row and column: 1M points, 1,996,002 triangles
constexpr uint32_t kFace = 0x46414345;
constexpr uint32_t kTexture = 0x54585556; // 'TXUV'

struct Host
{
    Host() { engine.offerSceneService(); }
    ztfake::Engine engine;
    ztfake::ModuleDriver module{&_IZtModule_Create, engine};
};

Host& TheHost()
{
    static Host host;
    return host;
}

int At(int x, int y)
{
    return y * kSide + x;
}

void ThroughTheHelper(benchmark::State& state)
{
    Host& host = TheHost();
    for (auto _ : state) {
        state.PauseTiming();
        ztfake::Scene* scene = host.engine.newScene();
        state.ResumeTiming();
        CZtSceneHelper helper;
        helper.begin(scene->first());
        helper.addMesh();
        const int uv = helper.addVertexMap(kTexture, "Texture");
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int p = helper.addPoint(x, y, 0.0);
                const float value[2] = {float(x) / kSide, float(y) / kSide};
                helper.setPointMapValue(uv, value, p);
            }
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                const int corners[2][3] = {{At(x, y), At(x + 1, y), At(x + 1, y + 1)},
                                           {At(x, y), At(x + 1, y + 1), At(x, y + 1)}};
                for (const auto& triangle : corners) {
                    helper.beginPolygon(kFace);
                    for (int c : triangle)
                        helper.addVertex(c);
                    helper.addPolygon();
                }
            }
        if (helper.end() != ZTe_OK)
            state.SkipWithError("the helper failed");
        state.PauseTiming();
        scene->release();
        state.ResumeTiming();
    }
}

void Straight(benchmark::State& state)
{
    Host& host = TheHost();
    for (auto _ : state) {
        state.PauseTiming();
        ztfake::Scene* scene = host.engine.newScene();
        state.ResumeTiming();
        CZtUser_Scene s;
        CZtUser_ChannelWrite setup;
        CZtUser_Item item;
        CZtUser_Mesh mesh;
        CZtUser_Point points;
        CZtUser_Polygon polygons;
        CZtUser_MeshMap maps;
        CZtUser_SceneService service;
        s.bind(scene->first());
        s.GetChannels(setup, "setup", 0.0);
        s.NewItem(service.ItemType("mesh"), item);
        void* value = nullptr;
        setup.ValueObj(item.pointer(), item.ChannelIndex("mesh"), &value);
        mesh.adopt(value);
        mesh.GetPoints(points);
        mesh.GetPolygons(polygons);
        mesh.GetMaps(maps);
        ZtMeshMapID uv = nullptr;
        maps.New(kTexture, "Texture", &uv);
        std::vector<ZtPointID> ids;
        std::vector<ZtPolygonID> made;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double p[3] = {double(x), double(y), 0.0};
                ZtPointID id = nullptr;
                points.New(p, &id);
                ids.push_back(id);
                const float v[2] = {float(x) / kSide, float(y) / kSide};
                points.Select(id);
                points.SetMapValue(uv, v);
            }
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                const int corners[2][3] = {{At(x, y), At(x + 1, y), At(x + 1, y + 1)},
                                           {At(x, y), At(x + 1, y + 1), At(x, y + 1)}};
                for (const auto& triangle : corners) {
                    ZtPointID vertices[3];
                    for (int k = 0; k < 3; ++k) {
                        points.Select(ids[static_cast<size_t>(triangle[k])]);
                        vertices[k] = points.ID();
                    }
                    ZtPolygonID polygon = nullptr;
                    polygons.New(kFace, vertices, 3, 0, &polygon);
                    made.push_back(polygon);
                }
            }
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        maps.unbind();
        polygons.unbind();
        points.unbind();
        mesh.unbind();
        item.unbind();
        setup.unbind();
        s.unbind();
        scene->release();
        state.ResumeTiming();
    }
}

BENCHMARK(ThroughTheHelper)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Straight)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
