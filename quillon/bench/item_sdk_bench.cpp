// Costs of the scene interfaces for plug-ins: a plug-in's loop over every
// root of a scene graph by index (IZtSceneGraph slot 6), against the walk
// by first and next root (slots 7 and 8) over the same roots, and the
// engine's own root lookup by index.
#include <benchmark/benchmark.h>

#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itemiface.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

// A scene of n parentless items and the IZtSceneGraph interface of its
// "parent" graph.
struct Roots
{
    explicit Roots(int n)
    {
        CkptInitialize();
        IZtItemStartup();
        CinePackageDefine("RootItem");
        const int32_t type = CineDefineType(0, 0, nullptr);
        scene = CinemaCreate(0);
        for (int i = 0; i < n; ++i)
            CineItemCreate(scene, type);
        graph = CinemaGraphLookup(scene, "parent");
        void* sceneIfc = XObjectQuery(CinemaAsXObject(scene), GUIDLookup(ZT_GUID_SCENE));
        void* object = nullptr;
        static_cast<IZtScene*>(sceneIfc)->table->GraphLookup(sceneIfc, "parent", &object);
        ifc = static_cast<IZtSceneGraph*>(XObjectQuery(object, GUIDLookup(ZT_GUID_SCENEGRAPH)));
        XObjectRelease(object);
        XObjectRelease(sceneIfc);
    }
    ~Roots()
    {
        XObjectRelease(ifc);
        CinemaCleanup();
        IZtItemShutdown();
    }
    Cinema* scene = nullptr;
    CinemaGraph* graph = nullptr;
    IZtSceneGraph* ifc = nullptr;
};

Roots& Started()
{
    static Roots roots(10000);
    return roots;
}

void RootLoopByIndex(benchmark::State& state)
{
    Roots& r = Started();
    int64_t n = 0;
    for (auto _ : state) {
        int32_t count = 0;
        r.ifc->table->RootCount(r.ifc, &count);
        for (int32_t i = 0; i < count; ++i) {
            void* item = nullptr;
            r.ifc->table->RootByIndex(r.ifc, i, &item);
            XObjectRelease(item);
        }
        n += count;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(RootLoopByIndex)->Unit(benchmark::kMillisecond);

void RootWalkFirstNext(benchmark::State& state)
{
    Roots& r = Started();
    int64_t n = 0;
    for (auto _ : state) {
        void* item = nullptr;
        for (ZTresult code = r.ifc->table->RootFirst(r.ifc, &item); code == ZTe_OK;
             code = r.ifc->table->RootNext(r.ifc, &item)) {
            XObjectRelease(item);
            ++n;
        }
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(RootWalkFirstNext)->Unit(benchmark::kMillisecond);

// The engine's lookup alone, without the objects.
void RootByIndexEngine(benchmark::State& state)
{
    Roots& r = Started();
    int64_t n = 0;
    for (auto _ : state) {
        const int count = CinemaGraphRootCount(r.graph);
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(CinemaGraphRootByIndex(r.graph, i));
        n += count;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(RootByIndexEngine)->Unit(benchmark::kMillisecond);

} // namespace
