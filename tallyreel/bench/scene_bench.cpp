// scene_bench.cpp -- renderer scenes.
//   ReadCubicalScenes: 10^4 cubical scenes of version 4478 (six walls, each
//     converting a renderer material, and scene settings) read from memory
//     (scenes per second).
//   CopyScenesBaseline: memcpy of the same bytes, the floor of any reader.
//   CubicalWallGeneration: createWalls then updateWalls of a cubical scene
//     in the tilted and the plain room (per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

namespace {

constexpr int kScenes = 10000;
constexpr unsigned kVersion = 4478;

const docwriter::Bytes& SceneBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ArchiveWriter w;
        docwriter::WriteRendererScene(w, docwriter::SampleRendererScene(kVersion), kVersion);
        return w.bytes();
    }();
    return bytes;
}

void ReadCubicalScenes(benchmark::State& state)
{
    const docwriter::Bytes& one = SceneBytes(); // made before the timing
    CMemFile file;
    file.Write(one.data(), one.size());
    for (auto _ : state) {
        for (int i = 0; i < kScenes; i++) {
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            suArchiveVersionMap version(&ar);
            version.version = kVersion;
            ilCubicalScene_c scene;
            scene.Serialize(ar);
            benchmark::DoNotOptimize(scene.walls().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kScenes);
}
BENCHMARK(ReadCubicalScenes)->Unit(benchmark::kMillisecond);

void CopyScenesBaseline(benchmark::State& state)
{
    const docwriter::Bytes& one = SceneBytes();
    std::vector<uint8_t> target(one.size());
    for (auto _ : state) {
        for (int i = 0; i < kScenes; i++) {
            memcpy(target.data(), one.data(), one.size());
            benchmark::DoNotOptimize(target.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kScenes);
}
BENCHMARK(CopyScenesBaseline)->Unit(benchmark::kMillisecond);

void CubicalWallGeneration(benchmark::State& state)
{
    gcBox_c box;
    box.setFromMinMax(gcVec3_c(0, 0, 0), gcVec3_c(2, 4, 6));
    ilCubicalScene_c scene(box, gcXformRotation(0.3, *gcVec3_c::zAxis()), int32_t(state.range(0)), nullptr);
    for (auto _ : state) {
        scene.createWalls();
        scene.updateWalls();
        benchmark::DoNotOptimize(scene.walls().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CubicalWallGeneration)->Arg(0)->Arg(7);

} // namespace
