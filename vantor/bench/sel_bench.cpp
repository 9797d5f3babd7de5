// The selection: selecting, testing, scanning, dropping and undoing and
// redoing N 12-byte packets (N = 10^5 and 10^6, and 10^4 where every
// element has a header of its own), in one subtype, in 100 subtypes (in
// runs) and in alternating subtypes (one header per element), against a
// std::set with the same compare and a std::unordered_set. The counter
// "rebuilds" is the number of header-cache rebuilds a walk costs after a
// change (one per stack).
#include <benchmark/benchmark.h>

#include <set>
#include <unordered_set>
#include <vector>

#include <vantor/imsg.h>
#include <vantor/sel.h>

#include <sollum/ckpt.h>
#include <sollum/undo.h>

#include "bench_util.h"

namespace {

struct Packet
{
    int32_t mesh;
    int32_t index;
    int32_t spare;
};

int32_t ComparePackets(void* a, void* b)
{
    const auto* x = static_cast<const Packet*>(a);
    const auto* y = static_cast<const Packet*>(b);
    if (x->mesh != y->mesh)
        return x->mesh < y->mesh ? -1 : 1;
    return x->index < y->index ? -1 : (x->index > y->index ? 1 : 0);
}

uint32_t MeshOf(void* packet)
{
    return static_cast<uint32_t>(static_cast<const Packet*>(packet)->mesh);
}

struct Less
{
    bool operator()(const Packet& a, const Packet& b) const
    {
        return ComparePackets(const_cast<Packet*>(&a), const_cast<Packet*>(&b)) < 0;
    }
};

struct Hash
{
    size_t operator()(const Packet& p) const
    {
        return std::hash<int64_t>()((static_cast<int64_t>(p.mesh) << 32) ^ p.index);
    }
};

struct Equal
{
    bool operator()(const Packet& a, const Packet& b) const { return a.mesh == b.mesh && a.index == b.index; }
};

constexpr uint32_t kType = 0x56455258; // 'VERX'

// Layouts: 0 one subtype, 1 a hundred subtypes in runs, 2 alternating.
std::vector<Packet> Packets(int64_t n, int64_t layout)
{
    std::vector<Packet> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        int32_t mesh = 0;
        if (layout == 1)
            mesh = static_cast<int32_t>(i * 100 / n);
        else if (layout == 2)
            mesh = static_cast<int32_t>(i % 2);
        out[static_cast<size_t>(i)] = {mesh, static_cast<int32_t>(i), 0};
    }
    return out;
}

struct Selection
{
    BenchDatabase db{""};

    Selection()
    {
        SelectionStartup();
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        SelRegisterType(kType, "vertex", sizeof(Packet), ComparePackets, 1);
        SelRegisterSubtypes(kType, MeshOf, nullptr, nullptr);
    }
    ~Selection()
    {
        UndoSysClear();
        SelectionShutdown();
    }

    void SelectAll(std::vector<Packet>& packets)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        SelStartBatch();
        for (Packet& p : packets)
            SelSelectElement(kType, &p);
        SelEndBatch();
        UndoBlockEnd();
    }
};

void Args(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {100000, 1000000})
        for (int64_t layout : {0, 1})
            b->Args({n, layout});
    b->Args({10000, 2});
    b->Unit(benchmark::kMillisecond);
}

void BM_SelSelect(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto* sel = new Selection;
        state.ResumeTiming();
        sel->SelectAll(packets);
        benchmark::DoNotOptimize(SelNumElements(kType));
        state.PauseTiming();
        delete sel;
        state.ResumeTiming();
    }
}

void BM_SelTestScanDrop(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    Selection sel;
    sel.SelectAll(packets);
    SelScan* scan = SelScanCreateForType(kType);
    uint32_t rebuilds = 0;
    for (auto _ : state) {
        int32_t sum = 0;
        for (Packet& p : packets)
            sum += SelTestElement(kType, &p);
        SelSetCurrentType(kType); // a change: the next walk rebuilds
        const uint32_t before = SelCacheBuilds();
        int64_t seen = 0;
        while (SelScanNextPacket(scan, nullptr, nullptr))
            ++seen;
        while (SelScanNextPacket(scan, nullptr, nullptr))
            ++seen;
        rebuilds = SelCacheBuilds() - before;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(seen);
    }
    state.counters["rebuilds"] = rebuilds;
    SelScanDestroy(scan);
}

void BM_SelDropUndoRedo(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    Selection sel;
    sel.SelectAll(packets);
    for (auto _ : state) {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        SelDrop(kType);
        UndoBlockEnd();
        UndoSysUndo(0);
        UndoSysRedo(0);
        UndoSysUndo(0);
        benchmark::DoNotOptimize(SelNumElements(kType));
    }
}

// Undo and redo of the batch that selected everything.
void BM_SelUndoRedoSelect(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    Selection sel;
    sel.SelectAll(packets);
    for (auto _ : state) {
        UndoSysUndo(0);
        UndoSysRedo(0);
        benchmark::DoNotOptimize(SelNumElements(kType));
    }
}

void BM_StdSet(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    for (auto _ : state) {
        std::set<Packet, Less> set;
        for (const Packet& p : packets)
            set.insert(p);
        int64_t found = 0;
        for (const Packet& p : packets)
            found += static_cast<int64_t>(set.count(p));
        for (const Packet& p : set)
            found += p.spare;
        set.clear();
        benchmark::DoNotOptimize(found);
    }
}

void BM_StdUnorderedSet(benchmark::State& state)
{
    std::vector<Packet> packets = Packets(state.range(0), state.range(1));
    for (auto _ : state) {
        std::unordered_set<Packet, Hash, Equal> set;
        for (const Packet& p : packets)
            set.insert(p);
        int64_t found = 0;
        for (const Packet& p : packets)
            found += static_cast<int64_t>(set.count(p));
        for (const Packet& p : set)
            found += p.spare;
        set.clear();
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_SelSelect)->Apply(Args)->Iterations(1);
BENCHMARK(BM_SelTestScanDrop)->Apply(Args)->Iterations(1);
BENCHMARK(BM_SelDropUndoRedo)->Apply(Args)->Iterations(1);
BENCHMARK(BM_SelUndoRedoSelect)->Apply(Args)->Iterations(1);
BENCHMARK(BM_StdSet)->Apply(Args)->Iterations(1);
BENCHMARK(BM_StdUnorderedSet)->Apply(Args)->Iterations(1);
