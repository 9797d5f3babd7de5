// Loader search over 100 registered loader servers: candidates are chosen
// from the registry's tags, so no module is loaded; one loader of the 100
// takes the file.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/xcom.h>

namespace {

ZTresult Recognize(void* self, ZtLoadRequest* r) noexcept
{
    if (XObjectPtr(self) == nullptr)
        return ZTe_NOTFOUND;
    r->klass = GUIDLookup("benchdoc");
    return ZTe_OK;
}
ZTresult Cleanup(void*, ZtLoadRequest*) noexcept
{
    return ZTe_OK;
}
IZtLoaderTable s_table = {nullptr, nullptr, nullptr, Recognize, nullptr, nullptr, Cleanup};

int s_taker;
void* Make(void* data)
{
    return XObjectAllocate("bench.loader", data, GUIDLookup("loader"));
}
ZTresult Callback(void*, ZtLoadRequest*)
{
    return ZTe_OK;
}

void BM_LoaderSearch100(benchmark::State& state)
{
    CkptInitialize();
    HostStartup();
    XCOMDefineObject("bench.loader", nullptr);
    XCOMAddInterface("bench.loader", GUIDLookup("loader"), &s_table);
    GUIDSetAlias("benchdoc", "7A1C0B11-3D2E-4F50-9A61-0B2C3D4E5F60");
    GUIDSetClass("benchdoc", "benchdoc");
    GUIDSetAlias("otherdoc", "7A1C0B11-3D2E-4F50-9A61-0B2C3D4E5F61");
    GUIDSetClass("otherdoc", "otherdoc");
    for (int i = 0; i < 100; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "loader%03d", i);
        // Only the last one takes the file; the others read other classes.
        ServerRecord* s = HostAddBuiltIn("loader", name, Make, i == 99 ? &s_taker : nullptr);
        HostAddTag(s, "loader.classList", i == 99 ? "benchdoc" : "otherdoc image");
        HostAddTag(s, "loader.dosPattern", "*.bench");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LoaderFind("/tmp/x.bench", "benchdoc", Callback, nullptr, 0));
    HostShutdown();
}
BENCHMARK(BM_LoaderSearch100);

} // namespace
