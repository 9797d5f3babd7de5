// The servers "HDR" of glowfile.zt, loaded with dlopen and driven as the
// host drives them against the fake engine: registration and tags, the saved
// bytes, gamma, the log entries of every failure, monitors, and saves that
// fail part way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

#include <glowfile/rgbe.h>

namespace {

using Lines = std::vector<std::string>;
using ztfake::Rgba;

const ZtGUID kLoader = ztfake::Guid(ZT_GUID_LOADER);
const ZtGUID kSaver = ztfake::Guid(ZT_GUID_SAVER);

class HdrServers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }

    std::string Path(const char* name) const { return dir.path(name); }
    std::string Read(const std::string& path) const { return dir.read(path.substr(dir.path().size() + 1)); }
    void Write(const std::string& path, const std::string& bytes) const
    {
        dir.write(path.substr(dir.path().size() + 1), bytes);
    }
    int Files() const { return dir.count(); }
    // A w x h float image whose pixels tell their place.
    static ztfake::Image* Pattern(int w, int h, int format = ZT_PIXFMT_FRGB)
    {
        auto* image = new ztfake::Image(format, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->setPixel(x, y, {0.5f + x * 0.25f, 0.125f * y, 3.0f + x, 1.0f});
        return image;
    }
    ZTresult Save(void* source, const std::string& path, void* monitor = nullptr)
    {
        ztfake::Hold saver(plugin.spawn("HDR", kSaver));
        return ztfake::RunSaver(saver.get(), source, path.c_str(), monitor);
    }
    // A save with the process's file size limit set to limit bytes.
    ZTresult SaveWithin(void* source, const std::string& path, rlim_t limit)
    {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = limit;
        void (*was)(int) = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const ZTresult code = Save(source, path);
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, was);
        return code;
    }
    ztfake::LoadRun Load(const std::string& path, void* monitor = nullptr)
    {
        ztfake::Hold loader(plugin.spawn("HDR", kLoader));
        return ztfake::RunLoader(loader.get(), path.c_str(), monitor);
    }
    // The value a pixel has once written as RGBE.
    static Rgba Coded(const Rgba& v)
    {
        uint8_t e[4];
        float back[3];
        rgbe::FromFloat(v.data(), e);
        rgbe::ToFloat(e, back);
        return {back[0], back[1], back[2], 1.0f};
    }

    ztfake::Engine engine;
    ztfake::LogSubsystem& io = engine.service<ztfake::LogService>().addSubsystem("io-status");
    ztfake::PluginFile plugin{GLOWFILE_MODULE, engine};
    ztfake::TempFolder dir;
};

TEST_F(HdrServers, TheSaverThenTheLoaderAreRegisteredWithTheirTags)
{
    const auto servers = plugin.servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].first, "HDR");
    EXPECT_TRUE(ztfake::SameGuid(&servers[0].second, &kSaver));
    EXPECT_EQ(servers[1].first, "HDR");
    EXPECT_TRUE(ztfake::SameGuid(&servers[1].second, &kLoader));
    using Tags = std::vector<std::pair<std::string, std::string>>;
    ztfake::Hold saver(plugin.spawn("HDR", kSaver));
    ztfake::Hold loader(plugin.spawn("HDR", kLoader));
    EXPECT_EQ(ztfake::Tags(saver.get()),
              (Tags{{"saver.outClass", "image"},
                    {"saver.dosType", "hdr"},
                    {"server.username", "Radiance High Dynamic Range HDR"},
                    {"server.logsubsystem", "io-status"}}));
    EXPECT_EQ(ztfake::Tags(loader.get()),
              (Tags{{"loader.classList", "image"},
                    {"loader.dosPattern", "*.HDR"},
                    {"server.username", "Radiance High Dynamic Range HDR"},
                    {"server.logsubsystem", "io-status"}}));
}

TEST_F(HdrServers, ASavedImageIsTheHeaderAndFlatScanlinesAndLoadsBackWithItsGamma)
{
    ztfake::Image* image = Pattern(3, 2);
    image->addAttribute("gamma", "float")->number = 2.2;
    const std::string path = Path("small.hdr");
    EXPECT_EQ(Save(image->first(), path), ZTe_OK);
    std::string want =
        "#?RADIANCE\n# Made with Tulo 4\nFORMAT=32-bit_rle_rgbe\nGAMMA=2.2\nEXPOSURE=0\n\n-Y 2 +X 3\n";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t e[4];
            rgbe::FromFloat(image->pixel(x, y).data(), e);
            want.append(reinterpret_cast<const char*>(e), 4);
        }
    EXPECT_EQ(Read(path), want);
    EXPECT_EQ(io.lines(),
              (Lines{"[1] HDR: load/save", "  [1] Gamma=2.2\n", "[1] HDR: load/save",
                     "  [1] Image saved successfully."}));
    io.clear();

    ztfake::LoadRun run = Load(path);
    EXPECT_EQ(run.recognized, ZTe_OK);
    EXPECT_EQ(run.klass, engine.guids().lookup("image"));
    EXPECT_EQ(run.targetFormat, ZT_PIXFMT_FRGB);
    EXPECT_EQ(run.targetWidth, 3);
    EXPECT_EQ(run.targetHeight, 2);
    EXPECT_EQ(run.targetColours, 0);
    EXPECT_EQ(run.loaded, ZTe_OK);
    EXPECT_EQ(run.cleaned, ZTe_OK);
    ASSERT_NE(run.image, nullptr);
    const ztfake::Attribute* gamma = run.image->attribute("gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->type, "float");
    EXPECT_EQ(gamma->number, static_cast<double>(2.2f));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(run.image->pixel(x, y), Coded(image->pixel(x, y))) << x << "," << y;
    EXPECT_EQ(io.lines(),
              (Lines{"[1] HDR: load/save", "  [1] Gamma=2.2\n", "[1] HDR: load/save",
                     "  [1] Image loaded successfully."}));
    image->release();
}

TEST_F(HdrServers, WithoutGammaTheHeaderSaysOneAndExposureIsNotApplied)
{
    ztfake::Image* image = Pattern(9, 3, ZT_PIXFMT_FRGBA);
    image->setPixel(
        1, 1, {std::numeric_limits<float>::quiet_NaN(), -1.0f, std::numeric_limits<float>::infinity(), 1});
    const std::string path = Path("wide.hdr");
    ASSERT_EQ(Save(image->first(), path), ZTe_OK);
    std::string bytes = Read(path);
    EXPECT_NE(bytes.find("\nGAMMA=1\nEXPOSURE=0\n\n-Y 3 +X 9\n\2\2\0\11", 0, 35), std::string::npos);
    // The same file claiming an exposure of 4 loads the same values.
    bytes.replace(bytes.find("EXPOSURE=0"), 10, "EXPOSURE=4");
    Write(path, bytes);
    ztfake::LoadRun run = Load(path);
    ASSERT_EQ(run.loaded, ZTe_OK);
    ASSERT_NE(run.image->attribute("gamma"), nullptr) << "the file's GAMMA line";
    EXPECT_EQ(run.image->attribute("gamma")->number, 1.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x != 1 || y != 1) {
                EXPECT_EQ(run.image->pixel(x, y), Coded(image->pixel(x, y))) << x << "," << y;
            }
        }
    EXPECT_EQ(run.image->pixel(1, 1), (Rgba{0.0f, 0.0f, rgbe::kMaxValue, 1.0f}));
    image->release();
}

TEST_F(HdrServers, UnrecognisedFilesFailWithoutALogEntry)
{
    const std::string good = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n";
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no FORMAT line", "#?RADIANCE\nGAMMA=1\n\n-Y 1 +X 1\n\1\1\1\201"},
        {"FORMAT ended by CR LF", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\r\n\n-Y 1 +X 1\n\1\1\1\201"},
        {"the end inside the header", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"},
        {"a Targa file", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\30\0\1\2\3", 21)},
    };
    for (const auto& c : cases) {
        Write(Path("x.hdr"), c.bytes);
        ztfake::LoadRun run = Load(Path("x.hdr"));
        EXPECT_EQ(run.recognized, ZTe_FAILED) << c.what;
        EXPECT_EQ(run.cleaned, ZTe_OK) << c.what;
    }
    EXPECT_EQ(Load(Path("missing.hdr")).recognized, ZTe_FAILED);
    EXPECT_EQ(io.lines(), Lines{});
}

TEST_F(HdrServers, BrokenScanlinesAreLoggedAndFailTheLoad)
{
    const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n";
    const std::string row = std::string("\2\2\0\10\210\1\210\2\210\3\210\201", 12);
    const struct
    {
        std::string body;
        const char* reason;
    } cases[] = {
        {row + std::string("\2\2\0\11", 4), "Format Error: bad scanline width"},
        {row + std::string("\2\2\0\10\0\1", 6), "Format Error: bad scanline data"},
        {row + std::string("\2\2\0\10\210", 5), "Read Error"},
        {row + std::string("\1\2\3", 3), "Read Error."},
    };
    for (const auto& c : cases) {
        io.clear();
        Write(Path("broken.hdr"), head + c.body);
        ztfake::LoadRun run = Load(Path("broken.hdr"));
        EXPECT_EQ(run.recognized, ZTe_OK);
        EXPECT_EQ(run.loaded, ZTe_FAILED) << c.reason;
        EXPECT_EQ(io.lines(),
                  (Lines{"[2] HDR: load/save error", std::string("  [1] ") + c.reason,
                         "[2] HDR: load/save error", "  [1] Unable to read entire image."}));
        EXPECT_EQ(run.image->pixel(0, 0), (Rgba{1.0f / 128, 2.0f / 128, 3.0f / 128, 1.0f}))
            << "row 0 was stored";
    }
}

TEST_F(HdrServers, AMonitorThatRefusesAStepEndsALoadOrASaveWithAbort)
{
    ztfake::Image* image = Pattern(8, 4);
    const std::string path = Path("steps.hdr");
    ASSERT_EQ(Save(image->first(), path), ZTe_OK);
    const std::string saved = Read(path);
    io.clear();

    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(2);
    ztfake::LoadRun run = Load(path, monitor->first());
    EXPECT_EQ(run.loaded, ZTe_ABORT);
    EXPECT_EQ(monitor->total(), 4u);
    EXPECT_EQ(monitor->steps(), 2);

    monitor->abortAt(1);
    EXPECT_EQ(Save(image->first(), path, monitor->first()), ZTe_ABORT);
    EXPECT_EQ(Read(path), saved) << "the old file stays";
    EXPECT_EQ(Files(), 1) << "no temporary file is left";
    EXPECT_EQ(io.lines(), (Lines{"[1] HDR: load/save", "  [1] Gamma=1\n"})) << "no success entry";
    monitor->release();
    image->release();
}

// A monitor whose every step throws: an exception raised inside a load or a
// save, after the first row was stored or written.
class ThrowingMonitor : public ztfake::Object
{
public:
    ThrowingMonitor()
        : Object("throwing.monitor")
    {
        static const IZtMonitorTable table = {
            &Object::Query, &Object::AddRef, &Object::Release,
            [](void*, uint32_t) -> ZTresult { return ZTe_OK; },
            [](void*, uint32_t) -> ZTresult { throw std::runtime_error("step"); }};
        add(ztfake::Guid(ZT_GUID_MONITOR), &table);
    }
};

TEST_F(HdrServers, AnExceptionEndsALoadOrASaveAsAFailure)
{
    ztfake::Image* image = Pattern(8, 4);
    const std::string path = Path("thrown.hdr");
    ASSERT_EQ(Save(image->first(), path), ZTe_OK);
    const std::string saved = Read(path);
    io.clear();
    auto* monitor = new ThrowingMonitor;

    ztfake::LoadRun run = Load(path, monitor->first());
    EXPECT_EQ(run.loaded, ZTe_FAILED) << "not the code of the row stored before";
    EXPECT_EQ(run.cleaned, ZTe_OK);
    EXPECT_EQ(io.lines(),
              (Lines{"[1] HDR: load/save", "  [1] Gamma=1\n", "[2] HDR: load/save error",
                     "  [1] Loader failed with unknown error."}));
    io.clear();

    ztfake::Image* other = Pattern(9, 4);
    EXPECT_EQ(Save(other->first(), path, monitor->first()), ZTe_NOACCESS);
    EXPECT_EQ(Read(path), saved) << "the old file stays";
    EXPECT_EQ(Files(), 1) << "no temporary file is left";
    EXPECT_EQ(io.lines(), (Lines{"[2] HDR: load/save error", "  [1] Saver failed with unknown error."}));
    monitor->release();
    other->release();
    image->release();
}

TEST_F(HdrServers, AFailedWriteKeepsTheOldFileWhole)
{
    ztfake::Image* image = Pattern(64, 64);
    const std::string path = Path("kept.hdr");
    Write(path, "the old file");
    const struct
    {
        rlim_t limit;
        ZTresult code;
    } cases[] = {
        {20, ZTe_NOACCESS}, // within the header
        {400, ZTe_FAILED},  // within the scanlines
    };
    for (const auto& c : cases) {
        io.clear();
        EXPECT_EQ(SaveWithin(image->first(), path, c.limit), c.code) << c.limit;
        EXPECT_EQ(Read(path), "the old file") << c.limit;
        EXPECT_EQ(Files(), 1) << c.limit;
        EXPECT_EQ(io.lines(), (Lines{"[2] HDR: load/save error", "  [1] Write Error."})) << c.limit;
    }
    image->release();
}

TEST_F(HdrServers, SourcesAndDestinationsWithoutTheirInterface)
{
    auto* plain = new ztfake::Object("plain");
    plain->add(ztfake::Guid("11111111-2222-3333-4444-555555555555"), &ztfake::UnknownTable());
    EXPECT_EQ(Save(plain->first(), Path("a.hdr")), ZTe_NOACCESS);
    ztfake::Image* image = Pattern(2, 2);
    EXPECT_EQ(Save(image->first(), Path("no/such/folder/a.hdr")), ZTe_NOACCESS);
    ztfake::Image* empty = Pattern(0, 2);
    EXPECT_EQ(Save(empty->first(), Path("empty.hdr")), ZTe_FAILED) << "a file of no pixels is not written";
    EXPECT_EQ(Files(), 0);
    empty->release();

    ASSERT_EQ(Save(image->first(), Path("b.hdr")), ZTe_OK);
    io.clear();
    ztfake::Hold loader(plugin.spawn("HDR", kLoader));
    void* ifc = nullptr;
    ASSERT_EQ(static_cast<IZtUnknown*>(loader.get())->table->Query(loader.get(), &kLoader, &ifc), ZTe_OK);
    auto* l = static_cast<IZtLoader*>(ifc);
    ZtLoadRequest request{};
    const std::string path = Path("b.hdr");
    request.path = path.c_str();
    ASSERT_EQ(l->table->Recognize(ifc, &request), ZTe_OK);
    EXPECT_EQ(l->table->LoadInto(ifc, &request, plain->first()), ZTe_FAILED);
    EXPECT_EQ(l->table->Cleanup(ifc, &request), ZTe_OK);
    ztfake::ReleaseIfc(ifc);
    EXPECT_EQ(io.lines(), Lines{});
    image->release();
    plain->release();
}

} // namespace
