// Message tables: a cached lookup (after the first, one hash lookup) against
// a std::unordered_map of strings, and composition against snprintf.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include <vantor/imsg.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include <lingra/lang.h>

namespace {

const int kKeys = 1000;

// A message table "bench" of kKeys texts in a temporary user database.
struct Messages
{
    std::string folder;
    MsgTable* table = nullptr;
    std::unordered_map<std::string, std::string> map;
    char keys[kKeys][16]; // the keys the lookups ask for, in turn

    Messages()
    {
        CkptInitialize();
        LingraSetLanguage("en_US");
        char pattern[] = "/tmp/vmsgbenchXXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"res", "module", "user"})
            std::filesystem::create_directories(folder + "/" + sub);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (folder + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (folder + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (folder + "/user").c_str());
        const std::string file = folder + "/user.cfg";
        FILE* f = fopen(file.c_str(), "w");
        fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n<atom type=\"Messages\">\n"
              "<hash type=\"Table\" key=\"bench.en_US\">\n",
              f);
        for (int i = 0; i < kKeys; ++i) {
            snprintf(keys[i], sizeof keys[i], "%d", i);
            fprintf(f, "<hash type=\"T\" key=\"%d\">Message number %d of the table</hash>\n", i, i);
            map[std::to_string(i)] = "Message number " + std::to_string(i) + " of the table";
        }
        fputs("</hash>\n</atom>\n</configuration>\n", f);
        fclose(f);
        ConfigSetDatabase("", "", file.c_str());
        MsgTableStartup();
        ConfigMasterEnable();
        table = MsgTableFind("bench", nullptr);
        for (int i = 0; i < kKeys; ++i)
            MsgTableMessageInt(table, static_cast<uint32_t>(i)); // fills the cache
    }
    ~Messages()
    {
        MsgTableShutdown();
        std::filesystem::remove_all(folder);
    }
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
