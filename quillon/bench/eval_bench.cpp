// Costs of evaluation: a valid read from a shared cache on 1 and 8 threads
// against std::unordered_map on an (item, channel) pair, and re-timing a
// context and attaching its cache over 10,000 items with 12 channels each.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

constexpr int kItems = 10000;
constexpr int kChannels = 12;

struct Scene
{
    Scene()
    {
        CkptInitialize();
        CinemaStartup();
        CinePackageDefine("EvalBench");
        for (int c = 0; c < kChannels; ++c) {
            char name[8] = {'c', static_cast<char>('a' + c), 0};
            CinePackageAddChannel("EvalBench", 1, name, 0, "float", 1, nullptr);
        }
        const int32_t type = CineDefineType(0, 0, nullptr);
        UndoSuspendBegin();
        scene = CinemaCreate(0);
        CineAction* setup = CineActionGetDefault(scene, 0);
        for (int i = 0; i < kItems; ++i) {
            CineItem* item = CineItemCreate(scene, type);
            items.push_back(item);
            CineActionSetValue(setup, item, i % kChannels, 0.0, 0.0, 0);
            CineActionSetValue(setup, item, i % kChannels, 1.0, 10.0, 0);
        }
        UndoSuspendEnd();
        context = CineEvalCreate(scene);
        CineEvalSetAction(context, CineActionGetDefault(scene, 9));
        CinemaEvaluate(context);
        for (CineItem* item : items)
            for (int c = 0; c < kChannels; ++c)
                CineEvalChannel(context, item, c);
    }
    ~Scene()
    {
        CineEvalDestroy(context);
        CinemaCleanup();
        CinemaShutdown();
    }
    Cinema* scene = nullptr;
    CineEval* context = nullptr;
    std::vector<CineItem*> items;
};

Scene& Started()
{
    static Scene s;
    return s;
}

void CachedRead(benchmark::State& state)
{
    Scene& s = Started();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    double sum = 0.0;
    for (auto _ : state) {
        sum += CineEvalChannel(s.context, s.items[i % kItems], static_cast<int32_t>(i % kChannels));
        i += 13;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CachedRead)->Threads(1)->Threads(8);

struct PairHash
{
    size_t operator()(const std::pair<const void*, int32_t>& k) const
    {
        return std::hash<const void*>()(k.first) * 31 + static_cast<size_t>(k.second);
    }
};

void UnorderedMapRead(benchmark::State& state)
{
    Scene& s = Started();
    static std::unordered_map<std::pair<const void*, int32_t>, double, PairHash> map = [&] {
        std::unordered_map<std::pair<const void*, int32_t>, double, PairHash> m;
        for (CineItem* item : s.items)
            for (int32_t c = 0; c < kChannels; ++c)
                m[{item, c}] = c;
        return m;
    }();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    double sum = 0.0;
    for (auto _ : state) {
        sum += map.find({s.items[i % kItems], static_cast<int32_t>(i % kChannels)})->second;
        i += 13;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnorderedMapRead)->Threads(1)->Threads(8);

// Re-timing a context and attaching its cache: the values that depend on
// time are checked again.
void RetimeAndEvaluate(benchmark::State& state)
{
    Scene& s = Started();
    double t = 0.0;
    for (auto _ : state) {
        t = t > 9.0 ? 0.0 : t + 0.5;
        CineEvalSetTime(s.context, t);
        CinemaEvaluate(s.context);
    }
    state.SetItemsProcessed(state.iterations() * kItems * kChannels);
}
BENCHMARK(RetimeAndEvaluate)->Unit(benchmark::kMillisecond);

} // namespace
