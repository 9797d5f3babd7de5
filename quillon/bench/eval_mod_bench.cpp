// Costs of channel modifier validation: creating and ordering 10,000
// modifiers in chains of 100 (each reads the previous item's output), and a
// re-validation after one item of the modifiers' type is added.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

constexpr int kModifiers = 10000;
constexpr int kChain = 100;

struct ChainScene
{
    ChainScene()
    {
        CkptInitialize();
        CinemaStartup();
        CinePackageDefine("ModBench");
        CinePackageAddChannel("ModBench", 1, "in", 0, "float", 1, "out", 0, "float", 1, nullptr);
        type = CineDefineType(0, 0, nullptr);
        UndoSuspendBegin();
        scene = CinemaCreate(0);
        for (int i = 0; i < kModifiers; ++i) {
            items.push_back(CineItemCreate(scene, type));
            places[items.back()] = i;
        }
        UndoSuspendEnd();
        ModifierFuncs funcs{};
        funcs.test = [](void* client, CineItem*) { return static_cast<ChainScene*>(client)->on ? 1 : 0; };
        funcs.allocate = [](void* client, void* evaluation, CineItem* item) -> void* {
            auto* self = static_cast<ChainScene*>(client);
            auto place = self->places.find(item);
            const int at = place == self->places.end() ? 0 : place->second;
            // Each reads its predecessor's output within its chain, or its own input.
            CineItem* from = at % kChain ? self->items[static_cast<size_t>(at) - 1] : item;
            CineEval2AddChannel(evaluation, from, from == item ? 0 : 1, CINEMOD_READ);
            CineEval2AddChannel(evaluation, item, 1, CINEMOD_WRITE);
            return nullptr;
        };
        funcs.evaluate = [](void*, void*, void*) {};
        CineMod2Define("chain", "ModBench", nullptr, &funcs, this);
        context = CineEvalCreate(scene);
        CineEvalSetAction(context, CineActionGetDefault(scene, 9));
    }
    ~ChainScene()
    {
        CineEvalDestroy(context);
        CinemaCleanup();
        CinemaShutdown();
    }
    void Switch(bool state)
    {
        on = state;
        CineMod2Invalidate(scene, "chain");
        CinemaEvaluate(context);
    }
    Cinema* scene = nullptr;
    CineEval* context = nullptr;
    int32_t type = 0;
    std::vector<CineItem*> items;
    std::unordered_map<CineItem*, int> places;
    bool on = false;
};

ChainScene& Chains()
{
    static ChainScene s;
    return s;
}

// Creating the 10,000 modifiers and the ordering pass that places them.
void OrderNewModifiers(benchmark::State& state)
{
    ChainScene& s = Chains();
    for (auto _ : state) {
        state.PauseTiming();
        s.Switch(false);
        state.ResumeTiming();
        s.Switch(true);
    }
    state.SetItemsProcessed(state.iterations() * kModifiers);
}
BENCHMARK(OrderNewModifiers)->Unit(benchmark::kMillisecond);

// One item added: the server is asked again, one modifier is made, and the
// ordering pass keeps the existing order.
void RevalidateAfterOneItem(benchmark::State& state)
{
    ChainScene& s = Chains();
    if (!s.on)
        s.Switch(true);
    for (auto _ : state) {
        state.PauseTiming();
        UndoSuspendBegin();
        CineItem* extra = CineItemCreate(s.scene, s.type);
        UndoSuspendEnd();
        state.ResumeTiming();
        CinemaEvaluate(s.context);
        state.PauseTiming();
        UndoSuspendBegin();
        CineItemDestroy(extra);
        UndoSuspendEnd();
        CinemaEvaluate(s.context);
        state.ResumeTiming();
    }
}
BENCHMARK(RevalidateAfterOneItem)->Unit(benchmark::kMillisecond);

} // namespace
