// Cost of delivering a port event to callback listeners, throughput of the
// asynchronous queue (send and drain), and the cost of recording an
// undoable integer change.
#include <benchmark/benchmark.h>

#include <sollum/port.h>
#include <sollum/undo.h>

namespace {

int g_key;
long g_sum;

void Listener(void*, void*, uint32_t code, void*)
{
    g_sum += code;
}

void BM_PortDelivery(benchmark::State& state)
{
    PortsStartup();
    Port* port = PortCreate(nullptr, &g_key, nullptr);
    const int listeners = static_cast<int>(state.range(0));
    static int users[64];
    for (int i = 0; i < listeners; ++i)
        PortAttach(port, &users[i], Listener);
    for (auto _ : state)
        PortNotify(port, &g_key, 1, nullptr);
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(state.iterations() * listeners);
    PortDestroy(port);
    PortsShutdown();
}
BENCHMARK(BM_PortDelivery)->Arg(1)->Arg(8)->Arg(64);

void BM_PortAsyncQueue(benchmark::State& state)
{
    PortsStartup();
    Port* port = PortCreate(nullptr, &g_key, nullptr);
    static int user;
    PortAttach(port, &user, Listener);
    PortSetAsync(port, nullptr);
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            PortNotify(port, &g_key, 1, nullptr);
        PortProcessQueued();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    PortDestroy(port);
    PortsShutdown();
}
BENCHMARK(BM_PortAsyncQueue)->Arg(1)->Arg(256);

void BM_UndoableSetInt(benchmark::State& state)
{
    UndoSysStartup();
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    const bool recording = state.range(0) != 0;
    int32_t value = 0;
    int32_t n = 0;
    if (recording)
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    for (auto _ : state) {
        UndoableSetInt(&value, ++n);
        if (recording && (n & 1023) == 0) { // keep the open step bounded
            state.PauseTiming();
            UndoBlockEnd();
            UndoSysClear();
            UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
            state.ResumeTiming();
        }
    }
    if (recording)
        UndoBlockEnd();
    benchmark::DoNotOptimize(value);
    UndoSysShutdown();
}
BENCHMARK(BM_UndoableSetInt)->Arg(0)->Arg(1);

} // namespace
