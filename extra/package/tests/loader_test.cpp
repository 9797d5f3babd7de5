// The loader "Package" of package.zt, loaded with dlopen and run as
// "app.load" runs it against the fake engine: registration and tags,
// recognition, where the manifest is found, and the results and log
// entries of whole loads.
#include <gtest/gtest.h>

#include <stdexcept>

#include <loader_fixture.h>

namespace {

const ZtGUID kLoader = ztfake::Guid(ZT_GUID_LOADER);

const std::string kOneAsset =
    PackageLoads::Manifest("<asset><source>a.txt</source><target>a.txt</target></asset>");

TEST_F(PackageLoads, OneLoaderOfTheSideEffectClassIsRegisteredWithItsTags)
{
    const auto servers = plugin.servers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].first, "Package");
    EXPECT_TRUE(ztfake::SameGuid(&servers[0].second, &kLoader));
    ztfake::Hold loader(plugin.spawn("Package", kLoader));
    using Tags = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ztfake::Tags(loader.get()),
              (Tags{{"loader.classList", "75A235A4-7CE4-5F7F-BDE5-E6B4CCE01F4F"},
                    {"loader.dosPattern", "*.LPK"},
                    {"server.username", "Package"},
                    {"server.logsubsystem", "io-status"}}));
}

TEST_F(PackageLoads, PackagesAreRecognisedByTheirExtensionInAnyCase)
{
    mkdir(dir.path("content.lpk").c_str(), 0777);
    struct Case
    {
        const char* name;
        bool recognised;
    } cases[] = {
        {"pack.LPK", true},      {"pack.Lpk", true}, {"pack.lpk", true},
        {"pack.lpk.zip", false}, {"pack.lp", false}, {"content.lpk/file", false},
    };
    for (const Case& c : cases) {
        dir.write(c.name, "not even a zip");
        ztfake::LoadRun run = Run(dir.path(c.name));
        EXPECT_EQ(run.recognized, c.recognised ? ZTe_OK : ZTe_FAILED) << c.name;
        EXPECT_EQ(run.cleaned, ZTe_OK) << c.name;
        if (c.recognised) {
            EXPECT_EQ(run.klass, engine.guids().lookup("sideeffect")) << c.name;
        }
    }
    EXPECT_EQ(Run(dir.path("missing.lpk")).recognized, ZTe_FAILED);
}

TEST_F(PackageLoads, OnlyAManifestAtTheRootCountsInAnyLetterCase)
{
    const Entry asset = archivemake::File("a.txt", "asset");
    ZTresult run = Load(Package({archivemake::File("INDEX.XML", kOneAsset), asset}));
    EXPECT_EQ(run, ZTe_OK);
    EXPECT_EQ(Installed("asset/a.txt"), "asset");

    io.clear();
    run = Load(Package({archivemake::File("data/index.xml", kOneAsset), archivemake::File("b.txt", "b")}, "",
                       "other.lpk"));
    EXPECT_EQ(run, ZTe_OK);
    EXPECT_EQ(Log(), (Lines{"error: No package manifest found."}));

    // A file that is no archive at all loads the same way: nothing written.
    io.clear();
    dir.write("text.lpk", "plain text");
    run = Load(dir.path("text.lpk"));
    EXPECT_EQ(run, ZTe_OK);
    EXPECT_EQ(Log(), (Lines{"error: No package manifest found."}));
    // Nor does a manifest without "package", or one nested too deeply.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep = "<package>" + deep + "</package>";
    for (const std::string& manifest : {std::string("<Package/>"), deep}) {
        io.clear();
        run = Load(Package({asset}, std::string(300, ' ') + manifest, "odd.lpk"));
        EXPECT_EQ(run, ZTe_OK);
        EXPECT_EQ(Log(), (Lines{"error: No package manifest found."}));
    }
}

TEST_F(PackageLoads, TheResultIsTheLastFolderLookupsAndAnEmptyManifestFails)
{
    const std::string manifest =
        Manifest(Item("asset", "a", {"a"}) + Item("config", "c", {"c"}) + Item("script", "s", {"s"}));
    const std::vector<Entry> entries = {archivemake::File("a", "A"), archivemake::File("c", "C"),
                                        archivemake::File("s", "S")};
    files.setSystemPath("asset", nullptr);
    ZTresult run = Load(Package(entries, manifest));
    EXPECT_EQ(run, ZTe_OK) << "assets skipped, the rest installed";
    EXPECT_FALSE(Exists("asset/a"));
    EXPECT_EQ(Installed("configs/c"), "C");
    EXPECT_EQ(Installed("scripts/s"), "S");
    EXPECT_EQ(Log().back(), "info: Package installed successfully.");

    io.clear();
    files.setSystemPath("asset", (Root() + "/asset").c_str());
    files.setSystemPath("configs", nullptr);
    run = Load(Package(entries, manifest, "second.lpk"));
    EXPECT_EQ(run, ZTe_NOTFOUND) << "the configs lookup's code";
    EXPECT_EQ(Installed("asset/a"), "A");
    EXPECT_EQ(Log().back(), "info: File already exists.\n") << "the script was there; no success entry";
}

TEST_F(PackageLoads, AZeroLengthOrDamagedManifestFailsWithoutTheSuccessEntry)
{
    ZTresult run = Load(Package({archivemake::File("a.txt", "x")}, "", "empty.lpk"));
    EXPECT_EQ(run, ZTe_OK) << "no manifest at all";
    io.clear();
    run = Load(Package({archivemake::File("index.xml", "")}, "", "zero.lpk"));
    EXPECT_EQ(run, ZTe_FAILED);
    EXPECT_EQ(Log(), Lines{});
    Entry damaged = archivemake::File("index.xml", kOneAsset);
    damaged.stored = true;
    damaged.declaredCrc = 1;
    run = Load(Package({damaged, archivemake::File("a.txt", "x")}, "", "damaged.lpk"));
    EXPECT_EQ(run, ZTe_FAILED);
    EXPECT_EQ(Log(), (Lines{"error: Error in ZIP file.\n"}));
    EXPECT_FALSE(Exists("asset/a.txt"));
}

// A platform service whose OSType throws: an exception inside a load.
class ThrowingPlatform : public ztfake::Object
{
public:
    ThrowingPlatform()
        : Object("throwing.platform")
    {
        static const IZtPlatformServiceTable table = [] {
            IZtPlatformServiceTable t{};
            ZTFAKE_COMMON(t);
            t.OSType = [](void*, int32_t*) -> ZTresult { throw std::runtime_error("os"); };
            return t;
        }();
        add(ztfake::Guid(ZT_GUID_PLATFORMSERVICE), &table);
    }
};

TEST_F(PackageLoads, AnExceptionEndsTheLoadAsAFailureWithOneEntry)
{
    engine.adopt(new ThrowingPlatform);
    const std::string manifest =
        Manifest(Item("asset", "a", {"a"}) + Item("asset", "b", {"<source platform=\"Win32\">b</source>"}));
    ZTresult run = Load(Package({archivemake::File("a", "A"), archivemake::File("b", "B")}, manifest));
    EXPECT_EQ(run, ZTe_FAILED);
    EXPECT_EQ(Installed("asset/a"), "A") << "what came before stays";
    Lines log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "error: Loader failed with unknown error.");
    log.pop_back();
    EXPECT_EQ(log, (Lines{"info: File installed: " + Root() + "/asset/a\n"}));
}

TEST_F(PackageLoads, ADestinationObjectAndAMonitorAreNotUsed)
{
    auto* monitor = new ztfake::Monitor;
    auto* image = new ztfake::Image(ZT_PIXFMT_FRGB, 1, 1);
    ztfake::Hold loader(plugin.spawn("Package", kLoader));
    ztfake::LoadRun ran = ztfake::RunSideEffectLoader(
        loader.get(), Package({archivemake::File("a.txt", "x")}, kOneAsset).c_str(), monitor->first(),
        image->first());
    EXPECT_EQ(ran.loaded, ZTe_OK);
    EXPECT_EQ(Installed("asset/a.txt"), "x");
    EXPECT_EQ(monitor->total(), 0u);
    EXPECT_EQ(monitor->steps(), 0);
    monitor->release();
    image->release();
}

} // namespace
