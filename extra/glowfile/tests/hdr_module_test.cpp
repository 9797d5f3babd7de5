// glowfile.zt in the engine's own plug-in host and image library: images
// saved and loaded through the servers "HDR", their log entries, a monitor
// handed to ImageLoad, and files read and written by ImageMagick.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <io_status.h>
#include <magick.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/log.h>
#include <sollum/xcom.h>
#include <ztfake/engine.h>
#include <ztfake/folder.h>

#include <glowfile/rgbe.h>

namespace {

class HdrModule : public IoStatusTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(ImageStartup(), 1);
        ASSERT_EQ(HostAddModule(GLOWFILE_MODULE, nullptr, 0), 2);
        // The servers name "io-status"; the engine keeps it off by default.
        LogMasterEnable();
        LogSysEnableLogging("io-status", 1);
    }
    static void TearDownTestSuite() { ImageShutdown(); }
    std::string Path(const char* name) const { return dir.path(name); }

    // A w x h image of three float channels whose pixels tell their place.
    static void* Pattern(int w, int h, float scale = 1.0f)
    {
        void* image = ImageCreate(ZT_PIXFMT_FRGB, w, h);
        void* write = image ? XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGEWRITE)) : nullptr;
        if (!write) { // not made (a failed allocation): the caller stops
            if (image)
                XObjectRelease(image);
            return nullptr;
        }
        std::vector<float> line(static_cast<size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                line[x * 3 + 0] = scale * (x + 1) / w;
                line[x * 3 + 1] = scale * (y + 1) / h;
                line[x * 3 + 2] = scale * ((x + y) % 5) / 5.0f;
            }
            ImageSetLine(write, y, ZT_PIXFMT_FRGB, line.data());
        }
        XObjectRelease(write);
        return image;
    }
    static std::vector<float> Floats(void* image)
    {
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        std::vector<float> out(static_cast<size_t>(w) * h * 3);
        void* read = XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGE));
        if (!read)
            return {};
        for (int y = 0; y < h; ++y) {
            std::vector<float> line(static_cast<size_t>(w) * 3);
            const auto* row = static_cast<const float*>(ImageDataLine(read, y, ZT_PIXFMT_FRGB, line.data()));
            memcpy(&out[static_cast<size_t>(y) * w * 3], row, line.size() * sizeof(float));
        }
        XObjectRelease(read);
        return out;
    }
    // Equal to RGBE precision: within 1/128 of the pixel's largest component.
    static void ExpectClose(const std::vector<float>& a, const std::vector<float>& b, const char* what)
    {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); i += 3) {
            const float big = fmaxf(fmaxf(a[i], a[i + 1]), a[i + 2]);
            for (size_t k = 0; k < 3; ++k)
                ASSERT_NEAR(a[i + k], b[i + k], big / 128.0f + 2e-5f) << what << " value " << i + k;
        }
    }

    ztfake::TempFolder dir;
};

TEST_F(HdrModule, TheHostListsTheSaverAndTheLoader)
{
    ServerRecord* saver = HostLookupServer("saver", "HDR", 0);
    ServerRecord* loader = HostLookupServer("loader", "HDR", 0);
    ASSERT_NE(saver, nullptr);
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(ServerUserName(saver), "Radiance High Dynamic Range HDR");
    EXPECT_STREQ(ServerGetInfoTag(saver, "saver.dosType"), "hdr");
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.classList"), "image");
    EXPECT_STREQ(ServerGetInfoTag(loader, "server.logsubsystem"), "io-status");
}

TEST_F(HdrModule, TheModuleFileExportsOnlyItsEntry)
{
    // The symbols the file defines for others: text, data, weak.
    const std::vector<uint8_t> out = ShellOutput("nm -D --defined-only '" GLOWFILE_MODULE "' 2>/dev/null");
    std::string symbols;
    size_t start = 0;
    const std::string text(out.begin(), out.end());
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        const size_t blank = line.rfind(' ');
        if (blank != std::string::npos && blank >= 2 && strchr("TDBWVR", line[blank - 1]))
            symbols += line.substr(blank + 1) + "\n";
    }
    EXPECT_EQ(symbols, "_IZtModule_Create\n");
}

TEST_F(HdrModule, ImagesSaveAndLoadAsFloatImagesWithTheirGamma)
{
    void* image = Pattern(40, 6, 20.0f);
    ASSERT_NE(image, nullptr);
    const double gamma = 2.2;
    ImageAddAttribute(image, "gamma", "float", &gamma);
    const std::string path = Path("render.hdr");
    ASSERT_EQ(ImageSave(image, "HDR", path.c_str(), nullptr), 1);

    void* loaded = ImageLoad(path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ImageGetFormat(loaded), ZT_PIXFMT_FRGB);
    EXPECT_STREQ(ImageGetLoadFormat(loaded), "HDR");
    double back = 0;
    ASSERT_GE(ImageFindAttribute(loaded, "gamma", "float", &back), 0);
    EXPECT_EQ(back, static_cast<double>(2.2f));
    ExpectClose(Floats(loaded), Floats(image), "render.hdr");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"HDR: load/save", "  Gamma=2.2\n", "HDR: load/save",
                                        "  Image saved successfully.", "HDR: load/save", "  Gamma=2.2\n",
                                        "HDR: load/save", "  Image loaded successfully."}));
    XObjectRelease(loaded);
    XObjectRelease(image);
}

TEST_F(HdrModule, ErrorsAppearUnderIoStatusAndAMonitorCanStopALoad)
{
    const std::string path = Path("cut.hdr");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n", f);
    fwrite("\2\2\0\10\210\1\210\2\210\3\210\201\2\2\0\11", 1, 16, f);
    fclose(f);
    EXPECT_EQ(ImageLoad(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"HDR: load/save error", "  Format Error: bad scanline width",
                                        "HDR: load/save error", "  Unable to read entire image."}));

    void* image = Pattern(8, 4);
    ASSERT_NE(image, nullptr);
    const std::string good = Path("good.hdr");
    ASSERT_EQ(ImageSave(image, "HDR", good.c_str(), nullptr), 1);
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(1);
    EXPECT_EQ(ImageLoad(good.c_str(), monitor->first()), nullptr) << "the monitor's abort ends the load";
    EXPECT_EQ(monitor->total(), 4u);
    monitor->abortAt(-1);
    void* loaded = ImageLoad(good.c_str(), monitor->first());
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(monitor->steps(), 4);
    if (loaded)
        XObjectRelease(loaded);
    monitor->release();
    XObjectRelease(image);
}

// The floats ImageMagick reads from a file, three per pixel, as the file
// holds them (no conversion to sRGB on the way out).
std::vector<float> MagickFloats(const std::string& magick, const std::string& path)
{
    const std::vector<uint8_t> bytes =
        ShellOutput(magick + " '" + path
                    + "' -set colorspace sRGB -define quantum:format=floating-point -depth 32 -endian LSB "
                      "rgb:- 2>/dev/null");
    std::vector<float> out(bytes.size() / sizeof(float));
    memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

TEST_F(HdrModule, FilesAgreeWithImageMagickBothWays)
{
    const std::string magick = MagickConverter();
    // scripts/setup.sh installs ImageMagick, so the check always runs.
    ASSERT_FALSE(magick.empty()) << "ImageMagick is missing: scripts/setup.sh installs it";
    // Written here (flat and run-length), read there. ImageMagick's quantum
    // ends at 1, so the values stay below it.
    for (int width : {5, 37}) {
        void* image = Pattern(width, 4, 0.9f);
        ASSERT_NE(image, nullptr);
        const std::string ours = Path("ours.hdr");
        ASSERT_EQ(ImageSave(image, "HDR", ours.c_str(), nullptr), 1);
        ExpectClose(MagickFloats(magick, ours), Floats(image), "read by ImageMagick");
        XObjectRelease(image);
    }
    // Written there, read here.
    for (const char* args :
         {"-size 9x4 gradient:red-blue", "-size 40x3 plasma:fractal -seed 3", "-size 6x5 xc:gray50"}) {
        const std::string theirs = Path("theirs.hdr");
        ILoadCachePurgeImmediate(nullptr);
        (void)!system((magick + " -seed 3 " + args + " '" + theirs + "' 2>/dev/null").c_str());
        void* loaded = ImageLoad(theirs.c_str(), nullptr);
        ASSERT_NE(loaded, nullptr) << args;
        ExpectClose(Floats(loaded), MagickFloats(magick, theirs), args);
        XObjectRelease(loaded);
    }
}

} // namespace
