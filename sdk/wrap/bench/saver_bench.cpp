// Benchmarks of the scene saver's polygon scans over a mesh of a million
// quads (a third of them tagged with one of three materials): the counting
// pass, which counts without walking and should take microseconds, against
// the writing pass in walk order and grouped by material (n log n at most).
#include <benchmark/benchmark.h>

#include <ztfake/engine.h>
#include <ztfake/mesh.h>
#include <ztfake/scene.h>
#include <ztwrap/module.h>
#include <ztwrap/saver.h>

extern "C" void* _IZtModule_Create(void);

namespace {

constexpr int kPolygons = 1000000;

struct NullFile : CZtFileFormat
{
    bool open(const char*) override { return true; }
    void set(bool) override {}
    bool test() override { return false; }
    void close() override {}
};

// Scans the mesh's polygons in the chosen pass only.
struct PolygonSaver : CZtSceneSaver
{
    NullFile out;
    void* mesh = nullptr;
    bool inWritePass = true;
    bool sorted = false;
    int visits = 0;
    CZtFileFormat* file() override { return &out; }
    ZTresult scanScene() override
    {
        if (isWritePass() == inWritePass && setItem(mesh))
            scanPolygons(0, sorted);
        return ZTe_OK;
    }
    void visitPolygon() override { ++visits; }
};

struct BigMesh
{
    BigMesh()
    {
        engine.offerSceneService();
        scene = engine.newScene();
        ztfake::Item* item = scene->add("mesh");
        mesh = item->first();
        ztfake::MeshData& data = *item->mesh();
        for (int i = 0; i < 4; ++i)
            data.points.push_back({{double(i & 1), double(i >> 1), 0.0}});
        const char* materials[] = {"red", "green", "blue"};
        data.polygons.resize(kPolygons);
        for (int i = 0; i < kPolygons; ++i) {
            auto& polygon = data.polygons[static_cast<size_t>(i)];
            polygon.type = ztfake::Code("FACE");
            polygon.points = {0, 1, 3, 2};
            if (i % 3 == 0)
                polygon.tags[ztfake::Code("MATR")] = materials[(i / 3) % 3];
        }
    }
    ~BigMesh() { scene->release(); }
    ztfake::Engine engine;
    ztfake::ModuleDriver module{&_IZtModule_Create, engine};
    ztfake::Scene* scene;
    void* mesh;
};

BigMesh& Mesh()
{
    static BigMesh mesh;
    return mesh;
}

void Run(benchmark::State& state, bool writePass, bool sorted)
{
    BigMesh& m = Mesh();
    auto* monitor = new ztfake::Monitor;
    for (auto _ : state) {
        PolygonSaver saver;
        saver.mesh = m.mesh;
        saver.inWritePass = writePass;
        saver.sorted = sorted;
        saver.save(m.scene->first(), "bench.toy", monitor->first());
        benchmark::DoNotOptimize(saver.visits);
    }
    monitor->release();
}

void BM_SaverCountingPass(benchmark::State& state)
{
    Run(state, false, false);
}
BENCHMARK(BM_SaverCountingPass)->Unit(benchmark::kMicrosecond);

void BM_SaverWritingPass(benchmark::State& state)
{
    Run(state, true, false);
}
BENCHMARK(BM_SaverWritingPass)->Unit(benchmark::kMillisecond);

void BM_SaverSortedPass(benchmark::State& state)
{
    Run(state, true, true);
}
BENCHMARK(BM_SaverSortedPass)->Unit(benchmark::kMillisecond);

} // namespace
