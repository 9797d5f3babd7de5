// Message tables: a cached lookup (after the first, one hash lookup) against
// a std::unordered_map of strings, and composition against snprintf.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <unordered_map>

#include <vantor/imsg.h>

#include <sollum/config.h>

#include "bench_util.h"

namespace {

const int kKeys = 1000;

// The texts of the message table "bench".
std::string TableBody(std::unordered_map<std::string, std::string>& map)
{
    std::string body = "<atom type=\"Messages\">\n<hash type=\"Table\" key=\"bench.en_US\">\n";
    for (int i = 0; i < kKeys; ++i) {
        const std::string text = "Message number " + std::to_string(i) + " of the table";
        body += "<hash type=\"T\" key=\"" + std::to_string(i) + "\">" + text + "</hash>\n";
        map[std::to_string(i)] = text;
    }
    return body + "</hash>\n</atom>\n";
}

// A message table "bench" of kKeys texts in a temporary user database.
struct Messages
{
    std::unordered_map<std::string, std::string> map;
    BenchDatabase database{TableBody(map)};
    MsgTable* table = nullptr;
    char keys[kKeys][16]; // the keys the lookups ask for, in turn

    Messages()
    {
        for (int i = 0; i < kKeys; ++i)
            snprintf(keys[i], sizeof keys[i], "%d", i);
        MsgTableStartup();
        ConfigMasterEnable();
        table = MsgTableFind("bench", nullptr);
        for (int i = 0; i < kKeys; ++i)
            MsgTableMessageInt(table, static_cast<uint32_t>(i)); // fills the cache
    }
    ~Messages() { MsgTableShutdown(); }
};

Messages& Fixture()
{
    static Messages m;
    return m;
}

void BM_MsgTableMessageCached(benchmark::State& state)
{
    Messages& m = Fixture();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MsgTableMessage(m.table, m.keys[i]));
        i = (i + 1) % kKeys;
    }
}
BENCHMARK(BM_MsgTableMessageCached);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    Messages& m = Fixture();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.map.find(m.keys[i])->second.c_str());
        i = (i + 1) % kKeys;
    }
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_MsgCompose(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(MsgCompose(buffer, sizeof buffer, "Saved %1 items to %2 in %3 s", "%d", 42,
                                            "/tmp/out.ovs", "%.2f", 1.5));
}
BENCHMARK(BM_MsgCompose);

void BM_Snprintf(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        snprintf(buffer, sizeof buffer, "Saved %d items to %s in %.2f s", 42, "/tmp/out.ovs", 1.5);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Snprintf);

} // namespace
