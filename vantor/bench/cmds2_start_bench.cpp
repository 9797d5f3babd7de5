// The command system's master enable over 1,000 new command servers (one
// lookup and one insert each), and the "commands" script query over the
// table.
#include <benchmark/benchmark.h>

#include <string>

#include <vantor/cmds2.h>
#include <vantor/cmds2query.h>
#include <vantor/cmds2service.h>
#include <vantor/cmds2start.h>
#include <vantor/cmdsi.h>

#include <sollum/config.h>
#include <sollum/xcom.h>

#include <zthost.h>

#include "bench_util.h"

namespace {

void Nothing(void*, int32_t) {}

struct Started
{
    BenchDatabase database{""};

    Started()
    {
        CmdIntStartup();
        ConfigMasterEnable();
    }
    ~Started() { CmdIntShutdown(); }
};

Started& System()
{
    static Started s;
    return s;
}

// Each round starts a new command system, defines the servers and times
// the master enable that makes their entries.
void BM_MasterEnable1000(benchmark::State& state)
{
    BenchDatabase database{""};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CmdIntStartup();
        if (CmdSysMasterStatus() != 0) {
            CmdIntShutdown();
            state.SkipWithError("the command system is enabled already");
            break;
        }
        const std::string prefix = "enable.r" + std::to_string(round++) + ".c";
        for (int i = 0; i < 1000; ++i)
            CmdDefine((prefix + std::to_string(i)).c_str(), Nothing);
        state.ResumeTiming();
        CmdSysMasterEnable();
        state.PauseTiming();
        CmdIntShutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MasterEnable1000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CommandsQuery(benchmark::State& state)
{
    System();
    CmdSysMasterEnable();
    auto* q = static_cast<IZtScriptQuery*>(CmdSysScriptQueryCreate());
    for (auto _ : state) {
        void* values = CmdSysCreateQueryObject("string");
        benchmark::DoNotOptimize(q->table->QueryValues(q, "commands", values));
        XObjectRelease(values);
    }
    state.counters["commands"] = CmdSysCommandCount();
    XObjectRelease(q);
}
BENCHMARK(BM_CommandsQuery)->Unit(benchmark::kMicrosecond);

} // namespace
