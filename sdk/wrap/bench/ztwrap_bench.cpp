// Benchmarks of the SDK wrapper library: a cached global found by the
// lock-free scan (first and hundredth entry, eight threads) against a plain
// pointer read, and a wrapper's forwarding call against a direct table call.
// The two of each pair should be equal within noise.
#include <benchmark/benchmark.h>

#include <vector>

#include <ztfake/engine.h>
#include <ztwrap/module.h>
#include <ztwrap/wrappers.h>

extern "C" void* _IZtModule_Create(void);

void ZtModuleInit() {}

namespace {

// A fake engine whose 100 services are all cached by the program's module.
struct Cached
{
    Cached()
    {
        for (uint32_t i = 0; i < CZtGlobalCache::kCapacity; ++i) {
            guids.push_back(ZtGUID{i + 1, 0xBE, 0xEF, {1, 2, 3, 4, 5, 6, 7, 8}});
            auto* s = new ztfake::Object("bench.service");
            s->add(guids.back(), &ztfake::UnknownTable());
            engine.global().offer(guids.back(), s);
            s->release();
        }
        for (const ZtGUID& g : guids)
            ZtGetGlobal(&g);
    }
    ztfake::Engine engine;
    ztfake::ModuleDriver module{&_IZtModule_Create, engine};
    std::vector<ZtGUID> guids;
};

Cached& Globals()
{
    static Cached c;
    return c;
}

void BM_GetGlobalCached(benchmark::State& state)
{
    const ZtGUID guid = Globals().guids[static_cast<size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(ZtGetGlobal(&guid));
}
BENCHMARK(BM_GetGlobalCached)->Arg(0)->Arg(99)->Threads(1)->Threads(8);

void* g_pointer = &g_pointer;

void BM_PlainPointerRead(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = g_pointer;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PlainPointerRead)->Threads(1)->Threads(8);

// A monitor whose Increment does nothing, so the call itself is measured.
struct Quiet : ztfake::Object
{
    Quiet()
        : Object("bench.monitor")
    {
        static const IZtMonitorTable table = {&Object::Query, &Object::AddRef, &Object::Release,
                                              [](void*, uint32_t) noexcept { return ZTe_OK; },
                                              [](void*, uint32_t) noexcept { return ZTe_OK; }};
        add(ZtGuids::Monitor, &table);
    }
};

void BM_WrapperForward(benchmark::State& state)
{
    auto* q = new Quiet;
    CZtLoc_Monitor monitor;
    monitor.adopt(q->first());
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.Increment(1u));
}
BENCHMARK(BM_WrapperForward);

void BM_DirectTableCall(benchmark::State& state)
{
    auto* q = new Quiet;
    auto* ifc = static_cast<IZtMonitor*>(q->first());
    for (auto _ : state)
        benchmark::DoNotOptimize(ifc->table->Increment(ifc, 1u));
    q->release();
}
BENCHMARK(BM_DirectTableCall);

} // namespace
