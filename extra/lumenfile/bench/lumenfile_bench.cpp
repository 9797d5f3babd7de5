// lumenfile_bench.cpp -- light maps from typical photometric files, end to
// end: recognition, the 65,536 samples of a 256 x 256 map written into the
// fake engine's image, and cleanup. An IES file of 37 vertical by 73
// horizontal angles (2.5 and 5 degrees apart, a full circle) and an
// EULUMDAT file of 24 C-planes by 37 gamma angles; the IES reader alone
// for comparison. Expected well under 10 ms a map.
#include <benchmark/benchmark.h>

#include <math.h>

#include <string>

#include <ies_maker.h>
#include <ldt_maker.h>
#include <lumenfile/ies.h>
#include <ztfake/folder.h>
#include <ztfake/plugin.h>

namespace {

double Candela(double h, double v)
{
    return 1000.0 * (1.0 + cos(v * M_PI / 180.0)) * (1.2 + 0.2 * sin(h * M_PI / 90.0));
}

struct Files
{
    Files()
    {
        iesmake::IesText ies;
        ies.header = "1 1000 1 37 73 1 2 0.5 0.6 0.1\n";
        ies.vertical.clear();
        ies.horizontal.clear();
        ies.candela.clear();
        for (int v = 0; v < 37; ++v)
            ies.vertical += std::to_string(v * 2.5) + (v % 10 == 9 ? "\n" : " ");
        ies.vertical += "\n";
        for (int h = 0; h < 73; ++h) {
            ies.horizontal += std::to_string(h * 5) + (h % 10 == 9 ? "\n" : " ");
            for (int v = 0; v < 37; ++v)
                ies.candela += std::to_string(Candela(h * 5, v * 2.5)) + (v % 10 == 9 ? "\n" : " ");
            ies.candela += "\n";
        }
        ies.horizontal += "\n";
        folder.write("typical.ies", ies.text());

        ldtmake::Ldt ldt;
        ldt.line(4) = "24";
        ldt.line(6) = "37";
        ldt.cAngles.clear();
        ldt.gammaAngles.clear();
        ldt.intensities.clear();
        for (int c = 0; c < 24; ++c)
            ldt.cAngles.push_back(std::to_string(c * 15));
        for (int g = 0; g < 37; ++g)
            ldt.gammaAngles.push_back(std::to_string(g * 5));
        for (int c = 0; c < 24; ++c)
            for (int g = 0; g < 37; ++g)
                ldt.intensities.push_back(std::to_string(static_cast<int>(Candela(c * 15, g * 5) / 10)));
        folder.write("typical.ldt", ldt.text("\r\n"));
    }
    ztfake::TempFolder folder;
};

Files& Shared()
{
    static Files* files = new Files;
    return *files;
}

void LoadMap(benchmark::State& state, const char* server, const char* file)
{
    const std::string path = Shared().folder.path(file);
    ztfake::Engine engine;
    ztfake::PluginFile plugin{LUMENFILE_MODULE, engine};
    const ZtGUID loaderGuid = ztfake::Guid(ZT_GUID_LOADER);
    for (auto _ : state) {
        ztfake::Hold loader(plugin.spawn(server, loaderGuid));
        ztfake::LoadRun run = ztfake::RunLoader(loader.get(), path.c_str());
        if (run.loaded != ZTe_OK)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * 65536);
    state.SetLabel("65536 samples, fake engine image");
}

void BM_IesLightMap(benchmark::State& state)
{
    LoadMap(state, "ies", "typical.ies");
}
BENCHMARK(BM_IesLightMap)->Unit(benchmark::kMillisecond);

void BM_EulumdatLightMap(benchmark::State& state)
{
    LoadMap(state, "EULumDat", "typical.ldt");
}
BENCHMARK(BM_EulumdatLightMap)->Unit(benchmark::kMillisecond);

void BM_IesReadOnly(benchmark::State& state)
{
    const std::string path = Shared().folder.path("typical.ies");
    for (auto _ : state) {
        IESProfile profile{};
        if (!IESReadFile(path.c_str(), &profile))
            state.SkipWithError("read failed");
        IESFreeProfile(&profile);
    }
}
BENCHMARK(BM_IesReadOnly)->Unit(benchmark::kMicrosecond);

} // namespace
