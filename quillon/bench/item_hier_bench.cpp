// Costs of the item hierarchy: reading every root of a scene by index (each
// call past the placed roots walks the roots again), against one walk of
// the root order; and the children of one parent by index.
#include <benchmark/benchmark.h>

#include <sollum/ckpt.h>

#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

struct Scene
{
    Scene()
    {
        CkptInitialize();
        CinemaStartup();
        CinePackageDefine("HierBench");
        type = CineDefineType(0, 0, nullptr);
    }
    ~Scene()
    {
        CinemaCleanup();
        CinemaShutdown();
    }
    int32_t type = 0;
};

Scene& Started()
{
    static Scene module;
    return module;
}

Cinema* Roots(int n)
{
    Cinema* scene = CinemaCreate(0);
    for (int i = 0; i < n; ++i)
        CineItemCreate(scene, Started().type);
    return scene;
}

void RootsByIndex(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Cinema* scene = Roots(n);
    for (auto _ : state)
        for (int i = 0, count = CineSubItemCount(scene, nullptr); i < count; ++i)
            benchmark::DoNotOptimize(CineSubItemByIndex(scene, nullptr, i));
    state.SetItemsProcessed(state.iterations() * n);
    CinemaDestroy(scene);
}
BENCHMARK(RootsByIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void RootsWalked(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Cinema* scene = Roots(n);
    CinemaGraph* graph = CinemaParentGraph(scene);
    for (auto _ : state)
        for (CineItem* root = CinemaGraphFirstRoot(graph); root; root = CinemaGraphNextRoot(graph))
            benchmark::DoNotOptimize(root);
    state.SetItemsProcessed(state.iterations() * n);
    CinemaDestroy(scene);
}
BENCHMARK(RootsWalked)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChildrenByIndex(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Cinema* scene = Roots(n);
    CineItem* parent = CineItemCreate(scene, Started().type);
    for (int i = 0; i < n; ++i)
        CineItemSetParent(CineSubItemByIndex(scene, nullptr, 0), parent, -1);
    for (auto _ : state)
        for (int i = 0, count = CineSubItemCount(nullptr, parent); i < count; ++i)
            benchmark::DoNotOptimize(CineSubItemByIndex(nullptr, parent, i));
    state.SetItemsProcessed(state.iterations() * n);
    CinemaDestroy(scene);
}
BENCHMARK(ChildrenByIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
