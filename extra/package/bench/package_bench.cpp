// Benchmarks of package.zt: installing a package of 10,000 small files (a
// kit) and one of a single 1 GB entry, each against "unzip -o" extracting
// the same archive into a folder of the same kind. Each installation starts
// from an empty install folder, so no file is asked about.
//
//   cmake --build build/release --target package_bench package
//   build/release/bin/package_bench
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

namespace {

// The two packages, made once with zip from files on disk.
struct Packages
{
    Packages()
    {
        const std::string src = dir.path("src");
        mkdir(src.c_str(), 0777);
        mkdir((src + "/kit").c_str(), 0777);
        for (int i = 0; i < 10000; ++i) {
            char name[64];
            snprintf(name, sizeof name, "src/kit/%05d.cfg", i);
            dir.write(name, "setting = " + std::to_string(i) + "\n");
        }
        dir.write("src/index.xml", "<package><kit><source>kit/</source><target>K</target></kit></package>");
        mkdir((src + "/big").c_str(), 0777);
        dir.write("src/big/index.xml",
                  "<package><asset><source>big.bin</source><target>big.bin</target></asset></package>");
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u) >> 24);
        FILE* f = fopen((src + "/big/big.bin").c_str(), "wb");
        for (int i = 0; f && i < 1024; ++i)
            fwrite(block.data(), 1, block.size(), f);
        if (f)
            fclose(f);
        small = dir.path("small.lpk");
        big = dir.path("big.lpk");
        Shell("cd '" + src + "' && zip -q -r '" + small + "' index.xml kit && cd big && zip -q '" + big
              + "' index.xml big.bin");
    }
    static void Shell(const std::string& command)
    {
        if (system(command.c_str()) != 0)
            fprintf(stderr, "failed: %s\n", command.c_str());
    }

    ztfake::TempFolder dir;
    std::string small, big;
};

Packages& Made()
{
    static Packages packages;
    return packages;
}

void Install(benchmark::State& state, const std::string& package)
{
    ztfake::Engine engine;
    engine.service<ztfake::LogService>().addSubsystem("io-status");
    auto& files = engine.service<ztfake::FileService>();
    engine.service<ztfake::DialogService>();
    ztfake::PluginFile plugin(PACKAGE_MODULE, engine);
    const std::string root = Made().dir.path("install");
    for (const char* folder : {"asset", "configs", "scripts"})
        files.setSystemPath(folder, (root + "/" + folder).c_str());
    for (auto _ : state) {
        state.PauseTiming();
        Packages::Shell("rm -rf '" + root + "' && mkdir -p '" + root + "/asset' '" + root + "/configs' '"
                        + root + "/scripts'");
        state.ResumeTiming();
        ztfake::Hold loader(plugin.spawn("Package", ztfake::Guid(ZT_GUID_LOADER)));
        ztfake::LoadRun run = ztfake::RunSideEffectLoader(loader.get(), package.c_str());
        if (run.loaded != ZTe_OK)
            state.SkipWithError("the load failed");
    }
}

void Unzip(benchmark::State& state, const std::string& package)
{
    const std::string out = Made().dir.path("unzipped");
    for (auto _ : state) {
        state.PauseTiming();
        Packages::Shell("rm -rf '" + out + "' && mkdir -p '" + out + "'");
        state.ResumeTiming();
        Packages::Shell("unzip -o -q '" + package + "' -d '" + out + "'");
    }
}

void BM_InstallSmallFiles(benchmark::State& state)
{
    Install(state, Made().small);
}
void BM_UnzipSmallFiles(benchmark::State& state)
{
    Unzip(state, Made().small);
}
void BM_InstallOneBigEntry(benchmark::State& state)
{
    Install(state, Made().big);
}
void BM_UnzipOneBigEntry(benchmark::State& state)
{
    Unzip(state, Made().big);
}

BENCHMARK(BM_InstallSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InstallOneBigEntry)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UnzipOneBigEntry)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
