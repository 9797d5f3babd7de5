// Costs of the scene file: saving and loading a scene of many items, each
// with twelve animated float channels (two keys each) in the "scene"
// action. Both grow linearly with the number of items.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

struct Module
{
    Module()
    {
        CkptInitialize();
        CinemaStartup();
        CinePackageDefine("Animated");
        for (int c = 0; c < 12; ++c) {
            const std::string name = "c" + std::to_string(c);
            CinePackageAddChannel("Animated", 1, name.c_str(), 0, "float", 4, 0.0, 1, nullptr);
        }
        type = CineDefineType(0, 0, nullptr);
        char pattern[] = "/tmp/scenebenchXXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
    }
    ~Module()
    {
        if (!folder.empty()) {
            unlink((folder + "/bench.ovs").c_str());
            rmdir(folder.c_str());
        }
        CinemaCleanup();
        CinemaShutdown();
    }
    int32_t type = 0;
    std::string folder;
};

Module& Started()
{
    static Module module;
    return module;
}

// A scene of n items with every channel animated by two keys.
Cinema* MakeScene(int n)
{
    Module& m = Started();
    Cinema* scene = CinemaCreate(0);
    CineAction* action = CineActionGetDefault(scene, 1);
    UndoSuspendBegin();
    for (int i = 0; i < n; ++i) {
        CineItem* item = CineItemCreate(scene, m.type);
        for (int32_t c = 0; c < 12; ++c) {
            CineActionSetValue(action, item, c, 1.0 + c, 0.0, 0);
            CineActionSetValue(action, item, c, 2.0 + c, 1.0, 0);
        }
    }
    UndoSuspendEnd();
    return scene;
}

void SaveScene(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Cinema* scene = MakeScene(n);
    const std::string path = Started().folder + "/bench.ovs";
    for (auto _ : state)
        benchmark::DoNotOptimize(CinemaExport(scene, nullptr, path.c_str(), nullptr, nullptr));
    CinemaDestroy(scene);
    UndoSysClear();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(SaveScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void LoadScene(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Cinema* scene = MakeScene(n);
    const std::string path = Started().folder + "/bench.ovs";
    CinemaExport(scene, nullptr, path.c_str(), nullptr, nullptr);
    CinemaDestroy(scene);
    for (auto _ : state) {
        Cinema* loaded = CinemaLoad(path.c_str(), 0);
        state.PauseTiming();
        if (loaded)
            CinemaDestroy(loaded);
        UndoSysClear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(LoadScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
