// The command table and command strings: CmdSysLookup among 500 commands
// against a std::map with a case-insensitive comparator, and spawning a
// command from a line of five arguments against splitting the same line
// with a std::string_view tokenizer. Execution: "noop" from a command
// string and as a spawned command against a direct function call, and an
// undoable command with its undo block.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <strings.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmdsi.h>

#include <sollum/config.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "bench_util.h"

namespace {

const int kCommands = 500;

void Nothing(void*, int32_t) {}

int32_t g_value = 0;

void SetValue(void*, int32_t)
{
    UndoableSetInt(&g_value, g_value + 1);
}

// What "noop" does, called directly.
__attribute__((noinline)) void DirectNoop(void* command, int32_t flags)
{
    benchmark::DoNotOptimize(command);
    benchmark::DoNotOptimize(flags);
}

const CmdArgDef kArgs[] = {
    {"name", "string", 0, nullptr},
    {"count", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {"size", "float", ZTfCMDARG_OPTIONAL, nullptr},
    {"on", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {"length", "distance", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const char* const kLine = "bench.cmd250 \"a name\" count:12 size:2.5 on:1 length:[30 cm]";

struct NoCase
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// The command system in a temporary user database, with kCommands
// commands in the table.
struct Commands
{
    BenchDatabase database{""};
    std::vector<std::string> names;
    std::map<std::string, uint16_t, NoCase> map;

    Commands()
    {
        CmdIntStartup();
        ConfigMasterEnable();
        for (int i = 0; i < kCommands; ++i) {
            names.push_back("bench.cmd" + std::to_string(i));
            CmdDefine(names.back().c_str(), Nothing);
            CmdDefineArgs(kArgs, 0, nullptr);
            XObjectRelease(CmdSysProto(0, names.back().c_str())); // makes the table entry
            map[names.back()] = CmdSysLookup(names.back().c_str());
        }
        CmdDefine("bench.undoable", SetValue);
        CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO, nullptr);
        UndoSysMasterEnable();
        UndoSysSetMax(64);
    }
    ~Commands() { CmdIntShutdown(); }
};

Commands& Table()
{
    static Commands c;
    return c;
}

void BM_CmdSysLookup(benchmark::State& state)
{
    Commands& c = Table();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CmdSysLookup(c.names[i].c_str()));
        i = (i + 7) % c.names.size();
    }
}
BENCHMARK(BM_CmdSysLookup);

void BM_MapLookup(benchmark::State& state)
{
    Commands& c = Table();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.map.find(c.names[i])->second);
        i = (i + 7) % c.names.size();
    }
}
BENCHMARK(BM_MapLookup);

void BM_CmdSysSpawnFromString(benchmark::State& state)
{
    Table();
    for (auto _ : state) {
        int32_t flags = 0;
        void* command = CmdSysSpawnFromString(kLine, &flags, nullptr);
        benchmark::DoNotOptimize(command);
        XObjectRelease(command);
    }
}
BENCHMARK(BM_CmdSysSpawnFromString);

// Splits the line into words and name/value pairs, quotes and brackets
// kept whole.
void BM_StringViewTokens(benchmark::State& state)
{
    for (auto _ : state) {
        std::string_view rest(kLine);
        std::vector<std::pair<std::string_view, std::string_view>> tokens;
        while (!rest.empty()) {
            const size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            size_t end = 0;
            if (rest[0] == '"' || rest[0] == '[') {
                end = rest.find(rest[0] == '"' ? '"' : ']', 1);
                end = end == std::string_view::npos ? rest.size() : end + 1;
            } else {
                end = rest.find(' ');
                const size_t open = rest.find_first_of("\"[");
                if (open < end) {
                    const size_t close = rest.find(rest[open] == '"' ? '"' : ']', open + 1);
                    end = close == std::string_view::npos ? rest.size() : close + 1;
                }
                end = end == std::string_view::npos ? rest.size() : end;
            }
            std::string_view token = rest.substr(0, end);
            const size_t colon = token.find(':');
            tokens.emplace_back(colon == std::string_view::npos ? std::string_view() : token.substr(0, colon),
                                colon == std::string_view::npos ? token : token.substr(colon + 1));
            rest.remove_prefix(end);
        }
        benchmark::DoNotOptimize(tokens.data());
    }
}
BENCHMARK(BM_StringViewTokens);

void BM_ExecuteNoopString(benchmark::State& state)
{
    Table();
    for (auto _ : state)
        benchmark::DoNotOptimize(CmdSysExecuteArgString(0, 0, "noop"));
}
BENCHMARK(BM_ExecuteNoopString);

void BM_ExecuteNoopSpawned(benchmark::State& state)
{
    Table();
    void* noop = CmdSysSpawn(0, "noop");
    for (auto _ : state)
        benchmark::DoNotOptimize(CmdSysExecute(noop, 0));
    XObjectRelease(noop);
}
BENCHMARK(BM_ExecuteNoopSpawned);

void BM_DirectCall(benchmark::State& state)
{
    for (auto _ : state)
        DirectNoop(nullptr, 0);
}
BENCHMARK(BM_DirectCall);

void BM_ExecuteUndoable(benchmark::State& state)
{
    Table();
    void* command = CmdSysSpawn(0, "bench.undoable");
    for (auto _ : state)
        benchmark::DoNotOptimize(CmdSysExecute(command, 0));
    XObjectRelease(command);
}
BENCHMARK(BM_ExecuteUndoable);

} // namespace
