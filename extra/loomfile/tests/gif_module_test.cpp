// loomfile.zt in the engine's own plug-in host and image library: the
// server's tags, index images loaded through ImageLoad, the log entries, a
// monitor handed to ImageLoad, and a corpus of files made by ImageMagick
// (and here) whose pixels must match ImageMagick's decode of frame 0.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gif_maker.h>
#include <io_status.h>
#include <magick.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/log.h>
#include <sollum/xcom.h>
#include <ztfake/engine.h>
#include <ztfake/folder.h>

namespace {

class GifModule : public IoStatusTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(ImageStartup(), 1);
        ASSERT_EQ(HostAddModule(LOOMFILE_MODULE, nullptr, 0), 1);
        LogMasterEnable();
        LogSysEnableLogging("io-status", 1);
    }
    static void TearDownTestSuite() { ImageShutdown(); }
    std::string Put(const std::string& name, const std::string& bytes) const
    {
        dir.write(name, bytes);
        return dir.path(name);
    }
    // The image's pixels as RGBA bytes: each index looked up in the map.
    static std::vector<uint8_t> Rgba(void* image)
    {
        void* indexed = XObjectQuery(image, GUIDLookup(ZT_GUID_INDEXIMAGE));
        EXPECT_NE(indexed, nullptr);
        std::vector<uint8_t> out;
        if (!indexed)
            return out;
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        std::vector<uint8_t> map(256 * 4);
        for (int i = 0; i < 256; ++i)
            ImageGetMap(indexed, i, ZT_PIXFMT_RGBA, &map[static_cast<size_t>(i) * 4]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int index = ImageGetIndex(indexed, x, y);
                out.insert(out.end(), &map[static_cast<size_t>(index) * 4],
                           &map[static_cast<size_t>(index) * 4 + 4]);
            }
        XObjectRelease(indexed);
        return out;
    }

    ztfake::TempFolder dir;
};

TEST_F(GifModule, TheHostListsTheLoader)
{
    ServerRecord* loader = HostLookupServer("loader", "GIF", 0);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerUserName(loader), "Compuserve GIF");
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.classList"), "image");
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.dosPattern"), "*.GIF");
    EXPECT_STREQ(ServerGetInfoTag(loader, "server.logsubsystem"), "io-status");
    const std::vector<uint8_t> out = ShellOutput("nm -D --defined-only '" LOOMFILE_MODULE "' 2>/dev/null");
    const std::string symbols(out.begin(), out.end());
    EXPECT_NE(symbols.find(" T _IZtModule_Create"), std::string::npos);
    size_t defined = 0;
    for (size_t at = 0; (at = symbols.find('\n', at)) != std::string::npos; ++at)
        ++defined;
    EXPECT_EQ(defined, 1u) << symbols;
}

TEST_F(GifModule, AGifLoadsAsAnIndexImageAndIsLogged)
{
    gifmake::Image image;
    image.w = 5;
    image.h = 4;
    image.interlaced = true;
    for (int i = 0; i < 20; ++i)
        image.indices.push_back(static_cast<uint8_t>(i % 3));
    const std::string path = Put("small.gif",
                                 gifmake::Header() + gifmake::Screen(5, 4, gifmake::Palette(4))
                                     + gifmake::Control(2) + gifmake::ImageBlock(image) + ";");
    void* loaded = ImageLoad(path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ImageGetFormat(loaded), ZT_PIXFMT_RGBA | ZT_PIXFMT_INDEXED);
    EXPECT_STREQ(ImageGetLoadFormat(loaded), "GIF");
    EXPECT_EQ(ImageWidth(loaded), 5);
    EXPECT_EQ(ImageHeight(loaded), 4);
    const std::vector<uint8_t> rgba = Rgba(loaded);
    ASSERT_EQ(rgba.size(), 80u);
    // Row 0 holds data row 0: indices 0, 1, 2.
    const gifmake::Rgb one = gifmake::Palette(4)[1];
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 4, rgba.begin() + 8),
              (std::vector<uint8_t>{one[0], one[1], one[2], 255}));
    EXPECT_EQ(rgba[2 * 4 + 3], 0) << "index 2 is transparent";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"GIF: load/save", "  Image loaded successfully."}));
    XObjectRelease(loaded);

    LogSubSystemClearAll(io);
    const std::string cut = Put("cut.gif", gifmake::Header() + gifmake::Screen(1, 1) + ",");
    EXPECT_EQ(ImageLoad(cut.c_str(), nullptr), nullptr);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"GIF: load/save", "  EOF reading Image Descriptor"}));
}

TEST_F(GifModule, AMonitorCanStopALoad)
{
    gifmake::Image image;
    image.w = 8;
    image.h = 6;
    image.indices.assign(48, 1);
    const std::string path =
        Put("steps.gif", gifmake::Header() + gifmake::Screen(8, 6) + gifmake::ImageBlock(image) + ";");
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(3);
    EXPECT_EQ(ImageLoad(path.c_str(), monitor->first()), nullptr);
    EXPECT_EQ(monitor->total(), 6u);
    monitor->abortAt(-1);
    void* loaded = ImageLoad(path.c_str(), monitor->first());
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(monitor->steps(), 5) << "a step per row but the last";
    if (loaded)
        XObjectRelease(loaded);
    monitor->release();
}

TEST_F(GifModule, PixelsAgreeWithImageMagick)
{
    const std::string magick = MagickConverter();
    // scripts/setup.sh installs ImageMagick, so the check always runs.
    ASSERT_FALSE(magick.empty()) << "ImageMagick is missing: scripts/setup.sh installs it";
    struct Made
    {
        std::string name;
        std::string args; // ImageMagick's arguments, or empty for the bytes below
        std::string bytes;
    };
    std::vector<Made> corpus = {
        {"one.gif", "-size 1x1 xc:red", ""},
        {"plasma.gif", "-size 640x480 plasma:fractal -colors 256", ""},
        {"interlaced.gif", "-size 97x61 gradient:yellow-navy -colors 200 -interlace GIF", ""},
        {"transparent.gif", "-size 24x24 xc:none -fill red -draw 'circle 12,12 12,4'", ""},
        {"animation.gif", "-size 30x20 xc:orange -size 10x5 xc:blue -size 30x20 xc:green -loop 0", ""},
    };
    // Made here: a local table over a global one, a transparent index, an
    // animation whose later frame has its own table, minimum code sizes 2 to 8.
    for (int size = 2; size <= 8; ++size) {
        gifmake::Image image;
        image.w = 37;
        image.h = 11;
        image.minCodeSize = size;
        image.interlaced = size % 2 == 1;
        image.local = gifmake::Palette(size_t{1} << size);
        for (int i = 0; i < image.w * image.h; ++i)
            image.indices.push_back(static_cast<uint8_t>((i * 5 + i / 37) % (1 << size)));
        gifmake::Image later = image;
        later.local = gifmake::Palette(2);
        later.indices.assign(image.indices.size(), 1);
        later.minCodeSize = 2;
        const std::string name = "made" + std::to_string(size) + ".gif";
        corpus.push_back({name, "",
                          gifmake::Header() + gifmake::Screen(37, 11, gifmake::Palette(4))
                              + gifmake::Control(size) + gifmake::ImageBlock(image)
                              + gifmake::ImageBlock(later) + ";"});
    }
    // One ImageMagick process makes its files, one reads frame 0 of every
    // file, their pixels one after the other.
    std::string make = magick + " -seed 1", read = magick;
    for (const Made& m : corpus) {
        const std::string path = dir.path(m.name);
        if (m.args.empty())
            Put(m.name, m.bytes);
        else
            make += " \\( " + m.args + " -write '" + path + "' +delete \\)";
        read += " '" + path + "[0]'";
    }
    (void)!system((make + " -size 1x1 xc:black null: 2>/dev/null").c_str());
    const std::vector<uint8_t> theirs = ShellOutput(read + " -depth 8 rgba:- 2>/dev/null");
    size_t at = 0;
    for (const Made& m : corpus) {
        ILoadCachePurgeImmediate(nullptr);
        void* loaded = ImageLoad(dir.path(m.name).c_str(), nullptr);
        ASSERT_NE(loaded, nullptr) << m.name;
        const std::vector<uint8_t> ours = Rgba(loaded);
        XObjectRelease(loaded);
        ASSERT_LE(at + ours.size(), theirs.size()) << m.name;
        size_t differ = 0;
        for (size_t i = 0; i < ours.size(); i += 4, at += 4) {
            const bool clear = theirs[at + 3] == 0;
            if (ours[i + 3] != theirs[at + 3] || (!clear && memcmp(&ours[i], &theirs[at], 3) != 0))
                ++differ;
        }
        EXPECT_EQ(differ, 0u) << m.name;
    }
    EXPECT_EQ(at, theirs.size());
}

} // namespace
