// Costs of the scene database: creating many unnamed items of one type and
// giving them their unique names (the first, "Locator", then "Locator (2)"
// and on), the lookup of all unique names, and walks over the items.
#include <benchmark/benchmark.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/undo.h>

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
        CinePackageDefine("Locator");
        type = CineDefineType(0, 0, nullptr);
    }
    ~Module()
    {
        CinemaCleanup();
        CinemaShutdown();
    }
    int32_t type = 0;
};

Module& Started()
{
    static Module module;
    return module;
}

void CreateAndName(benchmark::State& state)
{
    const int32_t type = Started().type;
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Cinema* scene = CinemaCreate(0);
        for (int i = 0; i < n; ++i)
            CineItemUniqueName(CineItemCreate(scene, type));
        state.PauseTiming();
        CinemaDestroy(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CreateAndName)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every item's unique name, filled by one lookup after the items were made.
void FillUniqueNames(benchmark::State& state)
{
    const int32_t type = Started().type;
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Cinema* scene = CinemaCreate(0);
        for (int i = 0; i < n; ++i)
            CineItemCreate(scene, type);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CineLookupItem(scene, "Locator (77)"));
        state.PauseTiming();
        CinemaDestroy(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(FillUniqueNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void WalkItems(benchmark::State& state)
{
    const int32_t type = Started().type;
    Cinema* scene = CinemaCreate(0);
    for (int i = 0; i < 100000; ++i)
        CineItemCreate(scene, type);
    for (auto _ : state) {
        int n = 0;
        for (CineItem* item = CineFirstItem(scene, type); item; item = CineNextItem(scene))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    CinemaDestroy(scene);
}
BENCHMARK(WalkItems)->Unit(benchmark::kMillisecond);

} // namespace
