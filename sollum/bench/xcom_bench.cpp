// Cost of the object model's common operations (query, add-reference and
// release through the table) against copying a std::shared_ptr, and the
// scaling of add-reference and release on 1 to 8 threads (each on its own
// object of one type) against an atomic increment and decrement pair.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include <sollum/guid.h>
#include <sollum/xcom.h>

namespace {

struct BenchTable
{
    ZT_COMMON_SLOTS;
};
BenchTable s_tables[4];

const char* const kGuids[4] = {
    "B0000000-0000-0000-0000-000000000001",
    "B0000000-0000-0000-0000-000000000002",
    "B0000000-0000-0000-0000-000000000003",
    "B0000000-0000-0000-0000-000000000004",
};

struct Model
{
    int data = 0;
    void* ifc = nullptr;
    Model()
    {
        XCOMStartup();
        XCOMDefineObject("benchobject", nullptr);
        for (int i = 0; i < 4; ++i)
            XCOMAddInterface("benchobject", GUIDLookup(kGuids[i]), &s_tables[i]);
        ifc = XObjectAllocate("benchobject", &data, nullptr);
    }
    ~Model()
    {
        XObjectRelease(ifc);
        XCOMShutdown();
    }
};

void BM_AddRefRelease(benchmark::State& state)
{
    Model model;
    auto* unknown = static_cast<IZtUnknown*>(model.ifc);
    for (auto _ : state) {
        unknown->table->AddRef(unknown);
        benchmark::DoNotOptimize(unknown->table->Release(unknown));
    }
}
BENCHMARK(BM_AddRefRelease);

// A query for the last of four interfaces, then its release.
void BM_QueryRelease(benchmark::State& state)
{
    Model model;
    auto* unknown = static_cast<IZtUnknown*>(model.ifc);
    const ZtGUID* last = GUIDLookup(kGuids[3]);
    for (auto _ : state) {
        void* out = nullptr;
        unknown->table->Query(unknown, last, &out);
        benchmark::DoNotOptimize(static_cast<IZtUnknown*>(out)->table->Release(out));
    }
}
BENCHMARK(BM_QueryRelease);

void BM_SharedPtrCopy(benchmark::State& state)
{
    auto shared = std::make_shared<int>(0);
    for (auto _ : state) {
        std::shared_ptr<int> copy = shared;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedPtrCopy);

void BM_AllocateRelease(benchmark::State& state)
{
    Model model;
    int data = 0;
    for (auto _ : state)
        XObjectRelease(XObjectAllocate("benchobject", &data, nullptr));
}
BENCHMARK(BM_AllocateRelease);

void BM_MakeShared(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<int>(0));
}
BENCHMARK(BM_MakeShared);

// One model for the threaded runs, made by the first thread that needs it.
Model& SharedModel()
{
    static Model model;
    return model;
}

void BM_AddRefReleaseThreads(benchmark::State& state)
{
    SharedModel();
    int data = 0;
    void* ifc = XObjectAllocate("benchobject", &data, nullptr);
    auto* unknown = static_cast<IZtUnknown*>(ifc);
    for (auto _ : state) {
        unknown->table->AddRef(unknown);
        benchmark::DoNotOptimize(unknown->table->Release(unknown));
    }
    XObjectRelease(ifc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRefReleaseThreads)->ThreadRange(1, 8)->UseRealTime();

void BM_AtomicIncDecThreads(benchmark::State& state)
{
    alignas(64) std::atomic<int32_t> count{1};
    for (auto _ : state) {
        count.fetch_add(1, std::memory_order_relaxed);
        benchmark::DoNotOptimize(count.fetch_sub(1, std::memory_order_acq_rel));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicIncDecThreads)->ThreadRange(1, 8)->UseRealTime();

} // namespace
