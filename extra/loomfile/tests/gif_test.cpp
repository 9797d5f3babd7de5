// The loader "GIF" of loomfile.zt, loaded with dlopen and driven as the host
// drives it against the fake engine: registration and tags, recognition and
// the log entries of broken files, the target description, the colour map,
// interlaced rows, the monitor, early ends, refused writes and files that
// change after recognition.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gif_maker.h>
#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

namespace {

using Lines = std::vector<std::string>;
using gifmake::Rgb;
using ztfake::Rgba;

const ZtGUID kLoader = ztfake::Guid(ZT_GUID_LOADER);
const ZtGUID kIndexWrite = ztfake::Guid(ZT_GUID_INDEXIMAGEWRITE);
const ZtGUID kImageWrite = ztfake::Guid(ZT_GUID_IMAGEWRITE);

// A w x h file of one image with a global table of n colours.
std::string Simple(int w, int h, const std::vector<uint8_t>& indices, size_t colours = 4,
                   const char* version = "GIF89a")
{
    gifmake::Image image;
    image.w = w;
    image.h = h;
    image.indices = indices;
    image.minCodeSize = 2;
    return gifmake::Header(version) + gifmake::Screen(w, h, gifmake::Palette(colours))
        + gifmake::ImageBlock(image) + gifmake::Trailer();
}

std::vector<uint8_t> Ramp(int n, int modulo)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(i % modulo));
    return out;
}

Rgba Colour(const Rgb& c, uint8_t alpha = 255)
{
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha / 255.0f};
}

int OpenFiles()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// An index image whose n-th SetIndex fails (from 1; 0 never).
class FlakyImage : public ztfake::Object
{
public:
    FlakyImage(int w, int h, int failAt)
        : Object("image.flaky")
        , m_w(w)
        , m_h(h)
        , m_failAt(failAt)
        , indices(static_cast<size_t>(w * h), -1)
    {
        static const IZtIndexImageWriteTable table = [] {
            IZtIndexImageWriteTable t{};
            t.Query = &Object::Query;
            t.AddRef = &Object::AddRef;
            t.Release = &Object::Release;
            t.Size = [](void* self, int* w, int* h) {
                *w = F(self)->m_w;
                *h = F(self)->m_h;
            };
            t.Format = [](void*) { return ZT_PIXFMT_RGB | ZT_PIXFMT_INDEXED; };
            t.AddAttribute = [](void*, const char*, const char*, uint32_t*) { return ZTe_NOTIMPL; };
            t.SetIndex = [](void* self, int x, int y, int index) {
                FlakyImage* f = F(self);
                if (++f->m_writes == f->m_failAt)
                    return ZTe_OUTOFMEMORY;
                f->indices[static_cast<size_t>(y * f->m_w + x)] = index;
                return ZTe_OK;
            };
            t.SetMap = [](void*, int, int, const void*) { return ZTe_OK; };
            return t;
        }();
        add(kIndexWrite, &table);
    }
    static FlakyImage* F(void* self) { return static_cast<FlakyImage*>(Object::of(self)); }

    int m_w, m_h, m_failAt, m_writes = 0;
    std::vector<int> indices;
};

class GifLoader : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }

    std::string Put(const std::string& bytes, const char* name = "x.gif")
    {
        dir.write(name, bytes);
        return dir.path(name);
    }
    ztfake::LoadRun Load(const std::string& bytes, void* monitor = nullptr)
    {
        const std::string path = Put(bytes);
        ztfake::Hold loader(plugin.spawn("GIF", kLoader));
        return ztfake::RunLoader(loader.get(), path.c_str(), monitor);
    }

    // One loader driven step by step: the test makes the destination.
    struct Steps
    {
        explicit Steps(ztfake::PluginFile& plugin)
            : instance(plugin.spawn("GIF", kLoader))
        {
            void* out = nullptr;
            static_cast<IZtUnknown*>(instance.get())->table->Query(instance.get(), &kLoader, &out);
            ifc = static_cast<IZtLoader*>(out);
        }
        ~Steps() { ztfake::ReleaseIfc(ifc); }
        ZTresult recognize(const std::string& path)
        {
            request.path = path.c_str();
            return ifc->table->Recognize(ifc, &request);
        }
        const int32_t* target() const { return static_cast<const int32_t*>(request.targetInfo); }
        ZTresult load(void* destination) { return ifc->table->LoadInto(ifc, &request, destination); }
        ZTresult cleanup() { return ifc->table->Cleanup(ifc, &request); }

        ztfake::Hold instance;
        IZtLoader* ifc = nullptr;
        ZtLoadRequest request{};
    };

    ztfake::Engine engine;
    ztfake::LogSubsystem& io = engine.service<ztfake::LogService>().addSubsystem("io-status");
    ztfake::PluginFile plugin{LOOMFILE_MODULE, engine};
    ztfake::TempFolder dir;
};

TEST_F(GifLoader, OneLoaderIsRegisteredWithItsTags)
{
    const auto servers = plugin.servers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].first, "GIF");
    EXPECT_TRUE(ztfake::SameGuid(&servers[0].second, &kLoader));
    ztfake::Hold loader(plugin.spawn("GIF", kLoader));
    EXPECT_EQ(ztfake::Tags(loader.get()),
              (std::vector<std::pair<std::string, std::string>>{{"loader.classList", "image"},
                                                                {"loader.dosPattern", "*.GIF"},
                                                                {"server.username", "Compuserve GIF"},
                                                                {"server.logsubsystem", "io-status"}}));
}

TEST_F(GifLoader, BothVersionsLoadIntoAnIndexImageOfTheirColours)
{
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    for (const char* version : {"GIF87a", "GIF89a"}) {
        io.clear();
        ztfake::LoadRun run = Load(Simple(4, 3, indices, 4, version));
        EXPECT_EQ(run.recognized, ZTe_OK) << version;
        EXPECT_EQ(run.klass, engine.guids().lookup("image"));
        EXPECT_EQ(run.targetFormat, ZT_PIXFMT_RGB);
        EXPECT_EQ(run.targetWidth, 4);
        EXPECT_EQ(run.targetHeight, 3);
        EXPECT_EQ(run.targetColours, 256);
        EXPECT_EQ(run.loaded, ZTe_OK);
        EXPECT_EQ(run.cleaned, ZTe_OK);
        ASSERT_NE(run.image, nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(run.image->index(x, y), indices[static_cast<size_t>(y * 4 + x)]) << x << "," << y;
        EXPECT_EQ(run.image->mapEntry(2), Colour(gifmake::Palette(4)[2]));
        EXPECT_EQ(io.lines(), (Lines{"[1] GIF: load/save", "  [1] Image loaded successfully."}));
    }
}

TEST_F(GifLoader, OtherSignaturesAreRefusedWithoutALogEntry)
{
    const std::string body = Simple(1, 1, {0}).substr(6);
    for (const std::string head : {"GIF8xa", "gif89a", "GIF89A", "GIF8", "JFIF89", "GIF9a\n"}) {
        ztfake::LoadRun run = Load(head + (head.size() == 6 ? body : ""));
        EXPECT_EQ(run.recognized, ZTe_FAILED) << head;
        EXPECT_EQ(run.cleaned, ZTe_OK);
    }
    ztfake::Hold loader(plugin.spawn("GIF", kLoader));
    EXPECT_EQ(ztfake::RunLoader(loader.get(), dir.path("missing.gif").c_str()).recognized, ZTe_FAILED);
    EXPECT_EQ(io.lines(), Lines{});
}

TEST_F(GifLoader, TheWholeBlockStructureIsCheckedAtRecognition)
{
    const std::string head = gifmake::Header() + gifmake::Screen(2, 1, gifmake::Palette(2));
    gifmake::Image image;
    image.w = 2;
    image.indices = {0, 1};
    image.minCodeSize = 2;
    const std::string first = gifmake::ImageBlock(image);
    const std::string second = gifmake::ImageBlock(image);
    const std::string unknown = "  [1] Unknown error prevented reading.";
    const struct
    {
        const char* what;
        std::string bytes;
        std::string logged;
    } cases[] = {
        {"no trailer", head + first, "  [1] EOF reading blocks"},
        {"cut inside the second image's sub-blocks", head + first + second.substr(0, second.size() - 3),
         "  [1] EOF reading sub-block"},
        {"cut at the second image's first size byte", head + first + second.substr(0, 11), unknown},
        {"cut at an extension's first size byte", head + first + "\x21\xFE", unknown},
        {"an unknown block", head + first + "\x2A;", "  [1] Invalid GIF block found"},
        {"cut at an extension label", head + first + "\x21", "  [1] EOF reading extension"},
        {"cut in an image descriptor", head + first + second.substr(0, 6),
         "  [1] EOF reading Image Descriptor"},
        {"cut in the screen descriptor", gifmake::Header() + "\2\0\1\0",
         "  [1] EOF reading Logical Screen Descriptor"},
        {"the trailer before any image", head + gifmake::Comment("x") + ";", "  [1] No image found in file."},
    };
    for (const auto& c : cases) {
        io.clear();
        ztfake::LoadRun run = Load(c.bytes);
        EXPECT_EQ(run.recognized, ZTe_FAILED) << c.what;
        EXPECT_EQ(io.lines(), (Lines{"[1] GIF: load/save", c.logged})) << c.what;
        EXPECT_EQ(run.cleaned, ZTe_OK);
    }
}

TEST_F(GifLoader, TheFirstImagesOwnTransparentColourMakesTheMapRgba)
{
    const std::string head = gifmake::Header() + gifmake::Screen(3, 1, gifmake::Palette(4));
    gifmake::Image image;
    image.w = 3;
    image.indices = {0, 1, 2};
    image.minCodeSize = 2;
    const std::string block = gifmake::ImageBlock(image);
    const std::string extensions =
        gifmake::Comment("made here") + "\x21\xFF" + gifmake::SubBlocks("NETSCAPE2.0");
    const struct
    {
        const char* what;
        std::string bytes;
        int format;
    } cases[] = {
        {"no control", head + extensions + block + ";", ZT_PIXFMT_RGB},
        {"a transparent colour before the first image", head + gifmake::Control(1) + extensions + block + ";",
         ZT_PIXFMT_RGBA},
        {"a control without a transparent colour", head + gifmake::Control(-1) + block + ";", ZT_PIXFMT_RGB},
        {"a transparent colour before the second image", head + block + gifmake::Control(1) + block + ";",
         ZT_PIXFMT_RGB},
        {"the later of two controls counts", head + gifmake::Control(1) + gifmake::Control(-1) + block + ";",
         ZT_PIXFMT_RGB},
    };
    for (const auto& c : cases) {
        ztfake::LoadRun run = Load(c.bytes);
        ASSERT_EQ(run.recognized, ZTe_OK) << c.what;
        EXPECT_EQ(run.targetFormat, c.format) << c.what;
        EXPECT_EQ(run.targetColours, 256) << c.what;
        ASSERT_EQ(run.loaded, ZTe_OK) << c.what;
        const bool clear = c.format == ZT_PIXFMT_RGBA;
        EXPECT_EQ(run.image->mapEntry(1), Colour(gifmake::Palette(4)[1], clear ? 0 : 255)) << c.what;
        EXPECT_EQ(run.image->mapEntry(0), Colour(gifmake::Palette(4)[0])) << c.what;
    }
}

TEST_F(GifLoader, ThePaletteComesFromTheLocalTableTheGlobalOneOrAGreyRamp)
{
    const std::vector<Rgb> global = gifmake::Palette(8);
    const std::vector<Rgb> local = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {9, 9, 9}};
    gifmake::Image image;
    image.w = 2;
    image.indices = {3, 5};
    image.minCodeSize = 3;
    gifmake::Image withLocal = image;
    withLocal.local = local;
    withLocal.indices = {3, 0};
    const Rgba white{1, 1, 1, 1};

    ztfake::LoadRun run =
        Load(gifmake::Header() + gifmake::Screen(2, 1, global) + gifmake::ImageBlock(withLocal) + ";");
    ASSERT_EQ(run.loaded, ZTe_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.image->mapEntry(i), Colour(local[static_cast<size_t>(i)])) << "local wins: " << i;
    for (int i = 4; i < 256; ++i)
        ASSERT_EQ(run.image->mapEntry(i), white) << "the rest stays opaque white: " << i;

    ztfake::LoadRun fromGlobal =
        Load(gifmake::Header() + gifmake::Screen(2, 1, global) + gifmake::ImageBlock(image) + ";");
    ASSERT_EQ(fromGlobal.loaded, ZTe_OK);
    EXPECT_EQ(fromGlobal.image->mapEntry(7), Colour(global[7]));
    EXPECT_EQ(fromGlobal.image->mapEntry(8), white);

    ztfake::LoadRun grey = Load(gifmake::Header() + gifmake::Screen(2, 1) + gifmake::ImageBlock(image) + ";");
    ASSERT_EQ(grey.loaded, ZTe_OK);
    for (int i : {0, 1, 128, 255})
        EXPECT_EQ(grey.image->mapEntry(i), Colour({uint8_t(i), uint8_t(i), uint8_t(i)})) << "grey " << i;
    EXPECT_EQ(grey.image->index(1, 0), 5);
}

TEST_F(GifLoader, InterlacedRowsArePlacedPassByPass)
{
    // Row r of the data holds the value r: each image row tells which data
    // row landed there.
    const struct
    {
        int h;
        bool interlaced;
        std::vector<int> rows; // per image row, the data row placed there
    } cases[] = {
        {9, true, {0, 5, 3, 6, 2, 7, 4, 8, 1}},
        {3, true, {0, 2, 1}},
        {1, true, {0}},
        {2, true, {0, 1}},
        {5, false, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const int w = 3;
        gifmake::Image image;
        image.w = w;
        image.h = c.h;
        image.interlaced = c.interlaced;
        image.minCodeSize = 4;
        for (int r = 0; r < c.h; ++r)
            for (int x = 0; x < w; ++x)
                image.indices.push_back(static_cast<uint8_t>(r));
        auto* monitor = new ztfake::Monitor;
        ztfake::LoadRun run = Load(
            gifmake::Header() + gifmake::Screen(w, c.h) + gifmake::ImageBlock(image) + ";", monitor->first());
        ASSERT_EQ(run.loaded, ZTe_OK) << c.h;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(run.image->index(x, y), c.rows[static_cast<size_t>(y)])
                    << c.h << ": " << x << "," << y;
        EXPECT_EQ(run.image->calls(kIndexWrite, 6), w * c.h) << "every row once";
        EXPECT_EQ(monitor->total(), static_cast<uint32_t>(c.h));
        EXPECT_EQ(monitor->steps(), c.h - 1) << "a step per row but the last";
        monitor->release();
    }
}

TEST_F(GifLoader, AMonitorThatRefusesAStepEndsTheLoadWithAbort)
{
    const std::string file = Simple(4, 6, Ramp(24, 4));
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(2);
    ztfake::LoadRun run = Load(file, monitor->first());
    EXPECT_EQ(run.loaded, ZTe_ABORT);
    EXPECT_EQ(monitor->steps(), 2);
    EXPECT_EQ(run.image->calls(kIndexWrite, 6), 8) << "nothing written after the refused step";
    EXPECT_EQ(io.lines(), Lines{});
    monitor->release();
}

TEST_F(GifLoader, AnEarlyEndKeepsThePixelsAndNoPixelAtAllFails)
{
    const std::string head = gifmake::Header() + gifmake::Screen(4, 2, gifmake::Palette(4));
    gifmake::Image image;
    image.w = 4;
    image.h = 2;
    image.minCodeSize = 2;
    gifmake::Image early = image;
    early.indices = {1, 2, 3}; // the end code after three pixels
    gifmake::Image none = image;
    none.data = gifmake::Codes().put(4, 3).put(5, 3).bytes();
    gifmake::Image tooWide = image;
    tooWide.minCodeSize = 12;
    tooWide.data = gifmake::Codes().put(4096, 13).put(1, 13).put(1, 13).bytes();
    gifmake::Image extra = image;
    extra.indices = Ramp(12, 4); // four pixels more than the image holds

    ztfake::LoadRun run = Load(head + gifmake::ImageBlock(early) + ";");
    EXPECT_EQ(run.loaded, ZTe_OK);
    EXPECT_EQ(run.image->index(2, 0), 3);
    EXPECT_EQ(run.image->calls(kIndexWrite, 6), 3);
    for (const gifmake::Image& broken : {none, tooWide}) {
        io.clear();
        ztfake::LoadRun failed = Load(head + gifmake::ImageBlock(broken) + ";");
        EXPECT_EQ(failed.recognized, ZTe_OK);
        EXPECT_EQ(failed.loaded, ZTe_FAILED);
        EXPECT_EQ(failed.image->calls(kIndexWrite, 6), 0);
        EXPECT_EQ(io.lines(), Lines{});
    }
    ztfake::LoadRun full = Load(head + gifmake::ImageBlock(extra) + gifmake::ImageBlock(early) + ";");
    EXPECT_EQ(full.loaded, ZTe_OK);
    EXPECT_EQ(full.image->calls(kIndexWrite, 6), 8) << "data past the last pixel is passed over";
    EXPECT_EQ(full.image->index(3, 1), 3);
}

TEST_F(GifLoader, ADirectImageIsNotWrittenAndCleanupClosesTheFile)
{
    const std::string path = Put(Simple(2, 2, {0, 1, 2, 3}));
    {
        Steps steps(plugin);
        ASSERT_EQ(steps.recognize(path), ZTe_OK);
        auto* direct = new ztfake::Image(ZT_PIXFMT_RGB, 2, 2);
        EXPECT_EQ(steps.load(direct->entry(kImageWrite)), ZTe_FAILED);
        for (int slot = 3; slot <= 7; ++slot)
            EXPECT_EQ(direct->calls(kImageWrite, slot), 0) << slot;
        EXPECT_EQ(steps.cleanup(), ZTe_OK);
        direct->release();
    }
    EXPECT_EQ(io.lines(), Lines{});
    const int before = OpenFiles();
    const std::string broken = Put(gifmake::Header() + gifmake::Screen(1, 1) + "\x2A", "broken.gif");
    const std::string notGif = Put("GIF8", "short.gif");
    for (const std::string& p : {broken, notGif}) {
        Steps steps(plugin);
        EXPECT_EQ(steps.recognize(p), ZTe_FAILED);
        EXPECT_EQ(OpenFiles(), before + 1) << "open until cleanup";
        EXPECT_EQ(steps.cleanup(), ZTe_OK);
        EXPECT_EQ(OpenFiles(), before) << p;
    }
}

TEST_F(GifLoader, ARefusedColourMapOrIndexWriteIsTheResult)
{
    const std::string path = Put(Simple(4, 3, Ramp(12, 4)));
    {
        Steps steps(plugin);
        ASSERT_EQ(steps.recognize(path), ZTe_OK);
        auto* image = new ztfake::Image(ZT_PIXFMT_RGB, 4, 3, 256);
        image->failSlot(kIndexWrite, 7, ZTe_NOACCESS);
        EXPECT_EQ(steps.load(image->entry(kIndexWrite)), ZTe_NOACCESS);
        EXPECT_EQ(image->calls(kIndexWrite, 7), 1) << "the first refusal stops the map";
        EXPECT_EQ(image->calls(kIndexWrite, 6), 0);
        steps.cleanup();
        image->release();
    }
    EXPECT_EQ(io.lines(), (Lines{"[2] GIF: load/save error", "  [1] Unable to install color table."}));
    io.clear();
    // The first index write fails, the later ones succeed: the load fails
    // with the first failure.
    Steps steps(plugin);
    ASSERT_EQ(steps.recognize(path), ZTe_OK);
    auto* flaky = new FlakyImage(4, 3, 1);
    EXPECT_EQ(steps.load(flaky->entry(kIndexWrite)), ZTe_OUTOFMEMORY);
    EXPECT_EQ(flaky->indices[11], 3) << "the batch goes on after the refusal";
    EXPECT_EQ(io.lines(), Lines{});
    steps.cleanup();
    flaky->release();
}

TEST_F(GifLoader, AFileShortenedAfterRecognitionStillEnds)
{
    // Noise that does not compress: far more data than a read buffer.
    const int side = 128;
    gifmake::Image image;
    image.w = side;
    image.h = side;
    uint32_t seed = 1;
    for (int i = 0; i < side * side; ++i) {
        seed = seed * 1103515245u + 12345u;
        image.indices.push_back(static_cast<uint8_t>((seed >> 16) % 251));
    }
    const std::string bytes =
        gifmake::Header() + gifmake::Screen(side, side) + gifmake::ImageBlock(image) + ";";
    ASSERT_GT(bytes.size(), size_t{16000});
    for (size_t keep : {size_t{20}, size_t{25}, size_t{790}, bytes.size() / 2, bytes.size() - 4}) {
        const std::string path = Put(bytes);
        Steps steps(plugin);
        ASSERT_EQ(steps.recognize(path), ZTe_OK);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keep)), 0);
        auto* target = new ztfake::Image(ZT_PIXFMT_RGB, side, side, 256);
        const ZTresult loaded = steps.load(target->entry(kIndexWrite));
        const int writes = target->calls(kIndexWrite, 6);
        EXPECT_EQ(loaded, writes > 0 ? ZTe_OK : ZTe_FAILED) << keep;
        EXPECT_LT(writes, side * side) << keep;
        steps.cleanup();
        target->release();
    }
}

TEST_F(GifLoader, TheFirstImageLoadsAtItsOwnSizeWhereverItLies)
{
    gifmake::Image first;
    first.w = 3;
    first.h = 2;
    first.left = 500;
    first.top = 900;
    first.indices = {1, 2, 3, 4, 5, 6};
    gifmake::Image second;
    second.w = 20;
    second.h = 20;
    second.indices = Ramp(400, 9);
    // A screen smaller than the frame, which lies outside it.
    ztfake::LoadRun run =
        Load(gifmake::Header() + gifmake::Screen(2, 2, gifmake::Palette(8)) + gifmake::ImageBlock(first)
             + gifmake::Control(0) + gifmake::ImageBlock(second) + ";");
    ASSERT_EQ(run.loaded, ZTe_OK);
    EXPECT_EQ(run.targetWidth, 3);
    EXPECT_EQ(run.targetHeight, 2);
    EXPECT_EQ(run.image->index(2, 1), 6);

    // Zero and the largest sizes are described as they stand; the host
    // decides what it can make.
    for (const auto& [w, h] : {std::pair{0, 5}, {7, 0}, {65535, 65535}}) {
        gifmake::Image odd;
        odd.w = w;
        odd.h = h;
        odd.indices = {1, 2, 3};
        Steps steps(plugin);
        ASSERT_EQ(
            steps.recognize(Put(gifmake::Header() + gifmake::Screen(1, 1) + gifmake::ImageBlock(odd) + ";")),
            ZTe_OK);
        EXPECT_EQ(steps.target()[1], w);
        EXPECT_EQ(steps.target()[2], h);
        if (w == 0 || h == 0) {
            auto* image = new ztfake::Image(ZT_PIXFMT_RGB, w, h, 256);
            EXPECT_EQ(steps.load(image->entry(kIndexWrite)), ZTe_FAILED);
            EXPECT_EQ(image->calls(kIndexWrite, 6), 0);
            image->release();
        }
        steps.cleanup();
    }
}

} // namespace
