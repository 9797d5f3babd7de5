// Configuration database: a full validation (merging every source into the
// merged tree) of a user database of about 10,000 values, and reading that
// file again.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <sollum/config.h>
#include <sollum/path.h>

namespace {

// 4000 list items and 2000 hash entries with two child atoms each.
struct Database
{
    std::string folder;
    ConfigParm *items = nullptr, *table = nullptr, *a = nullptr, *b = nullptr;

    Database()
    {
        char pattern[] = "/tmp/zconfbenchXXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"res", "module", "user"}) {
            std::filesystem::create_directories(folder + "/" + sub);
        }
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (folder + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (folder + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (folder + "/user").c_str());
        const std::string file = folder + "/user.cfg";
        FILE* f = fopen(file.c_str(), "w");
        fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n", f);
        for (int i = 0; i < 4000; ++i)
            fprintf(f, "  <list type=\"items\">item number %d</list>\n", i);
        for (int i = 0; i < 2000; ++i)
            fprintf(f,
                    "  <hash type=\"table\" key=\"key%d\">\n    <atom type=\"a\">%d</atom>\n"
                    "    <atom type=\"b\">%g</atom>\n  </hash>\n",
                    i, i, i * 0.5);
        fputs("</configuration>\n", f);
        fclose(f);
        ConfigSetDatabase("", "", file.c_str());
        ConfigStartup();
        items = ConfigAddParm(nullptr, "items", CONFIG_LIST, "s");
        table = ConfigAddParm(nullptr, "table", CONFIG_HASH, "s");
        a = ConfigAddParm(table, "a", CONFIG_ATOM, "i");
        b = ConfigAddParm(table, "b", CONFIG_ATOM, "f");
        ConfigMasterEnable();
    }
    ~Database()
    {
        ConfigShutdown();
        std::filesystem::remove_all(folder);
    }
};

void BM_ConfigFullValidation(benchmark::State& state)
{
    Database db;
    if (ConfigListCount(nullptr, db.items) != 4000 || ConfigHashCount(nullptr, db.table) != 2000) {
        state.SkipWithError("the database was not read");
        return;
    }
    for (auto _ : state) {
        ConfigParmSetUserName(db.items); // invalidates the merged tree
        ConfigValidate();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ConfigFullValidation)->Unit(benchmark::kMillisecond);

void BM_ConfigReadFile(benchmark::State& state)
{
    Database db;
    for (auto _ : state) {
        ConfigRevert();
        ConfigValidate();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ConfigReadFile)->Unit(benchmark::kMillisecond);

} // namespace
