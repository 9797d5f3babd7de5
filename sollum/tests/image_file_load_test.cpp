// Image files: the settings, the load limit's size rule, and the
// whole-image operations (duplicate, convert, copy, clear, fill, size).
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sollum/imageattr.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/layered.h>
#include <sollum/nfile.h>
#include <sollum/host.h>

#include "image_test_util.h"

namespace {

class ImageFiles : public ImageSuite
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/image_load_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        ILoadCachePurgeImmediate(nullptr);
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// A w x h RGB image whose pixels tell their place.
void* Pattern(int w, int h, int format = 3)
{
    void* image = ImageCreate(format, w, h);
    Ref write = Writable(image);
    if (!write) {
        if (image)
            XObjectRelease(image);
        return nullptr; // not made: the caller stops
    }
    std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = static_cast<uint8_t>(y * 31 + i * 7);
        ImageSetLine(write, y, format, line.data());
    }
    return image;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

long FileSize(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fclose(f);
    return n;
}

TEST_F(ImageFiles, SaveAndLoadThroughTheTargaServers)
{
    const std::string path = Path("frame.tga");
    Ref image(Pattern(5, 4));
    ASSERT_EQ(ImageSave(image, "$Targa", path.c_str(), nullptr), 1);
    EXPECT_STREQ(ImageGetLoadFormat(image), "$Targa");
    EXPECT_EQ(FileSize(path), 18 + 5 * 4 * 3);

    void* first = ImageLoad(path.c_str(), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ImageGetFormat(first), 3);
    EXPECT_STREQ(ImageGetLoadFormat(first), "$Targa");
    uint8_t a[16], b[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            ImageGetPixel(first, x, y, 3, a);
            ImageGetPixel(image, x, y, 3, b);
            ASSERT_EQ(memcmp(a, b, 3), 0) << x << "," << y;
        }
    void* second = ImageLoad(path.c_str(), nullptr);
    ASSERT_MADE(second);
    EXPECT_EQ(second, first) << "the load cache shares one object";
    XObjectRelease(second);
    XObjectRelease(first);
    EXPECT_NE(ILoadCacheBaseImage(path.c_str(), nullptr), nullptr) << "the cache keeps its own reference";
    EXPECT_STREQ(ImageRecognizeFormat(path.c_str()), "$Targa");

    ILoadCachePurgeImmediate(path.c_str());
    EXPECT_EQ(ILoadCacheBaseImage(path.c_str(), nullptr), nullptr);
    Ref again(ImageLoad(path.c_str(), nullptr));
    ASSERT_NE(again.get(), nullptr) << "the file is read again";

    ImageMetrics m{};
    EXPECT_EQ(ImageLoadMetrics(path.c_str(), &m), 0) << "answered from the cache";
    EXPECT_EQ(m.width, 5);
    EXPECT_EQ(m.height, 4);
    EXPECT_EQ(m.format, 3);
    EXPECT_EQ(m.ratio, 1.0);
    EXPECT_STREQ(m.fileName, path.c_str());
    EXPECT_STREQ(m.formatName, "$Targa");
}

// Paths as long as the system allows: the host's loader search and the
// load cache take them whole.
TEST_F(ImageFiles, LongPathsSaveAndLoad)
{
    for (size_t length : {511, 512, 700, 3000}) {
        std::string folder = dir_;
        while (folder.size() + 1 + 200 + 12 < length) {
            folder += "/" + std::string(200, 'd');
            ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) << folder;
        }
        std::string path = folder + "/";
        path += std::string(length - path.size() - 4, 'f') + ".tga";
        ASSERT_EQ(path.size(), length);
        Ref image(Pattern(3, 2));
        ASSERT_EQ(ImageSave(image, "$Targa", path.c_str(), nullptr), 1) << length;
        Ref loaded(ImageLoad(path.c_str(), nullptr));
        ASSERT_NE(loaded.get(), nullptr) << length;
        EXPECT_EQ(ImageGetFormat(loaded), 3);
        ImageMetrics m{};
        ILoadCachePurgeImmediate(path.c_str());
        EXPECT_EQ(ImageLoadMetrics(path.c_str(), &m), 1) << length;
        EXPECT_EQ(m.width, 3);
    }
}

TEST_F(ImageFiles, FilesNoLoaderTakesGiveNothing)
{
    const std::string refused = Path("mapped.tga");
    std::vector<uint8_t> header(18 + 12, 0);
    header[1] = 1; // colour-mapped
    header[2] = 1;
    header[12] = header[14] = 2;
    header[16] = 8;
    WriteBytes(refused, header);
    EXPECT_EQ(ImageLoad(refused.c_str(), nullptr), nullptr);
    EXPECT_EQ(ImageRecognizeFormat(refused.c_str()), nullptr);
    ImageMetrics m{};
    m.width = 77;
    ImageLoadMetrics(refused.c_str(), &m);
    EXPECT_EQ(m.width, 77) << "the record is left as it was";
    EXPECT_EQ(ImageLoad(Path("none.tga").c_str(), nullptr), nullptr);

    // A short file fails its load and leaves nothing in the cache.
    const std::string shortFile = Path("short.tga");
    std::vector<uint8_t> cut(18 + 5, 0);
    cut[2] = 2;
    cut[12] = cut[14] = 2;
    cut[16] = 24;
    WriteBytes(shortFile, cut);
    EXPECT_EQ(ImageLoad(shortFile.c_str(), nullptr), nullptr);
    EXPECT_EQ(ILoadCacheBaseImage(shortFile.c_str(), nullptr), nullptr);
}

TEST_F(ImageFiles, TheLoadLimitShrinksLoadsAndMetricsAlike)
{
    const std::string path = Path("big.tga");
    Ref image(Pattern(60, 40, 4));
    ASSERT_EQ(ImageSave(image, "$Targa", path.c_str(), nullptr), 1);
    ImageSetIsLoadLimited(1);
    ImageSetLoadLimit(41);
    ImageMetrics m{};
    EXPECT_NE(ImageLoadMetrics(path.c_str(), &m), 0);
    EXPECT_EQ(m.width, 50);
    EXPECT_EQ(m.height, 33);
    EXPECT_EQ(m.format, 4);
    Ref loaded(ImageLoad(path.c_str(), nullptr));
    ASSERT_MADE(loaded);
    ImageSetIsLoadLimited(0);
    ImageSetLoadLimit(4096);
    ASSERT_NE(loaded.get(), nullptr);
    EXPECT_EQ(ImageWidth(loaded), 50);
    EXPECT_EQ(ImageHeight(loaded), 33);
    EXPECT_STREQ(ImageGetLoadFormat(loaded), "$Targa");
}

TEST_F(ImageFiles, SavingByFormatNameAndTheFormatTable)
{
    Ref image(Pattern(2, 2));
    ASSERT_MADE(image);
    const std::string path = Path("x.img");
    EXPECT_EQ(ImageSave2(image, "$NoSuchFormat", path.c_str(), nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(ImageSave(image, "$NoSuchFormat", path.c_str(), nullptr), 0);
    EXPECT_STREQ(ImageGetLoadFormat(image), "$NoSuchFormat") << "set all the same";
    EXPECT_EQ(FileSize(path), -1);
    EXPECT_EQ(ImageSave2(image, "$Targa", Path("no/such/folder.tga").c_str(), nullptr), ZTe_FAILED);

    const int n = ImageNumFormats();
    ASSERT_GE(n, 1);
    const int targa = ImageFormatIndex("$Targa");
    ASSERT_GE(targa, 0);
    EXPECT_STREQ(ImageFormatName(targa), "$Targa");
    EXPECT_STREQ(ImageFormatUserName(targa), "Targa");
    EXPECT_STREQ(ImageFormatUserName(-1), "(none)");
    EXPECT_STREQ(ImageFormatUserName(n), "(none)");
}

// Incremental saving: lines pulled in order from the top.
struct Rows
{
    std::vector<int> asked;
    uint8_t line[3 * 3];
};

const void* RowOf(void* data, int y)
{
    auto* r = static_cast<Rows*>(data);
    r->asked.push_back(y);
    for (int i = 0; i < 9; ++i)
        r->line[i] = static_cast<uint8_t>(y * 10 + i);
    return r->line;
}

void AddLayerName(void* data, void* image)
{
    ImageSaveIncAttribute(image, "Layer", "string", "beauty");
    static_cast<Rows*>(data)->asked.push_back(-1);
}

TEST_F(ImageFiles, IncrementalAndLayeredSaves)
{
    Rows rows;
    const std::string path = Path("inc.tga");
    EXPECT_EQ(
        ImageSaveIncremental(3, 3, 4, RowOf, AddLayerName, &rows, "$Targa", path.c_str(), nullptr, nullptr),
        1);
    EXPECT_EQ(rows.asked, (std::vector<int>{-1, 0, 1, 2, 3}));
    Ref loaded(ImageLoad(path.c_str(), nullptr));
    ASSERT_NE(loaded.get(), nullptr);
    uint8_t px[16];
    ImageGetPixel(loaded, 2, 3, 3, px);
    EXPECT_EQ(px[0], 36);
    EXPECT_EQ(px[2], 38);

    EXPECT_EQ(ImageSaveIncremental(3, 3, 4, RowOf, nullptr, &rows, "$None", Path("none.tga").c_str(), nullptr,
                                   nullptr),
              0);
    EXPECT_EQ(FileSize(Path("none.tga")), -1);

    Ref layered(LayeredImageCreate(4, 4, 0));
    ASSERT_MADE(layered);
    EXPECT_EQ(LayeredImageSave(layered, nullptr, Path("layers.exr").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(FileSize(Path("layers.exr")), -1) << "no layered saver is installed";
}

// Movie servers of a test: one stereoscopic, one plain without a save type.
void* NoInstance(void*)
{
    return nullptr;
}

void Collect(void* data, const char* user, const char* value, const char* name)
{
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(user) + "|" + value + "|" + name);
}

TEST_F(ImageFiles, MovieFileTypes)
{
    ServerRecord* st = HostAddBuiltIn("movie", "$StereoMovie", NoInstance, nullptr);
    ServerRecord* plain = HostAddBuiltIn("movie", "$PlainMovie", NoInstance, nullptr);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(plain, nullptr);
    HostAddTag(st, "server.username", "Stereo movie");
    HostAddTag(st, "movie.stereoscopic", "1");
    HostAddTag(st, "loader.dosPattern", "*.smv");
    HostAddTag(st, "saver.dosType", "smv");
    HostAddTag(plain, "server.username", "Plain movie");
    HostAddTag(plain, "loader.dosPattern", "*.pmv");

    std::vector<std::string> got;
    ImageMovieScan("movie_st", 1, Collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"Stereo movie|*.smv|$StereoMovie"}));
    got.clear();
    ImageMovieScan("movie_nost", 1, Collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"Plain movie|*.pmv|$PlainMovie"}));
    got.clear();
    ImageMovieScan("movie", 1, Collect, &got);
    EXPECT_EQ(got.size(), 2u);
    got.clear();
    ImageMovieScan("movie", 2, Collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"Stereo movie|smv|$StereoMovie"}));
    got.clear();
    ImageMovieScan("image", 1, Collect, &got);
    ImageMovieScan("movie", 3, Collect, &got);
    EXPECT_TRUE(got.empty());

    EXPECT_STREQ(ImageMovieLookup("movie", "$PlainMovie", 0), "Plain movie");
    EXPECT_STREQ(ImageMovieLookup("movie_st", "$StereoMovie", 2), "smv");
    EXPECT_EQ(ImageMovieLookup("movie", "$PlainMovie", 2), nullptr);
    EXPECT_EQ(ImageMovieLookup("movie_st", "$PlainMovie", 0), nullptr);
    EXPECT_EQ(ImageMovieLookup("image", "$StereoMovie", 0), nullptr);

    // The registry asks the library after its own types.
    EXPECT_STREQ(FileTypeLookup("movie", "$StereoMovie", 1), "*.smv");
    ServerRemove(st);
    ServerRemove(plain);
}

TEST_F(ImageFiles, LoadLimitScalesAsSpecified)
{
    struct
    {
        int limited, limit, w, h, ew, eh;
    } cases[] = {
        {1, 4096, 6000, 4000, 5016, 3344},
        {1, 4096, 4096, 4096, 4096, 4096},
        {1, 4096, 4097, 4096, 4096, 4095},
        {1, 16, 100000, 1, 5059, 1},
        {1, 16, 1, 100000, 1, 5059},
        {1, 10, 65535, 2, 1810, 1},
        {1, 0, 6000, 4000, 6000, 4000},
        {0, 4096, 6000, 4000, 6000, 4000},
        {1, 46341, 65535, 65535, 46341, 46341},
    };
    for (const auto& c : cases) {
        ImageSetIsLoadLimited(c.limited);
        ImageSetLoadLimit(c.limit);
        int w = c.w, h = c.h;
        ImageLoadLimitSize(&w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " limit " << c.limit;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " limit " << c.limit;
    }
    ImageSetIsLoadLimited(0);
    ImageSetLoadLimit(4096);
}

TEST_F(ImageFiles, Settings)
{
    EXPECT_EQ(ImageGetIsLoadLimited(), 0);
    EXPECT_EQ(ImageGetLoadLimit(), 4096);
    EXPECT_EQ(ImageGetTileLimit(), 268435456.0);
    EXPECT_EQ(ImageGetDefaultAA(), 1);
    EXPECT_STREQ(ImageGetDefaultFormat(), "$Targa");
    Ref image(ImageCreate(3, 2, 2));
    ASSERT_MADE(image);
    EXPECT_STREQ(ImageGetLoadFormat(image), "$Targa");

    ImageSetTileLimit(5.5);
    EXPECT_EQ(ImageGetTileLimit(), 5.5);
    ImageSetDefaultAA(3);
    EXPECT_EQ(ImageGetDefaultAA(), 3);
    ImageSetDefaultAA(1);
    EXPECT_EQ(ImageSetDefaultFormat("$Other"), 1);
    EXPECT_STREQ(ImageGetDefaultFormat(), "$Other");
    EXPECT_STREQ(ImageGetLoadFormat(image), "$Other");
    const std::string tooLong(IMAGE_FORMAT_NAME_SIZE, 'x');
    EXPECT_EQ(ImageSetDefaultFormat(tooLong.c_str()), 0);
    EXPECT_STREQ(ImageGetDefaultFormat(), "$Other") << "a name that does not fit changes nothing";
    const std::string fits(IMAGE_FORMAT_NAME_SIZE - 1, 'y');
    EXPECT_EQ(ImageSetDefaultFormat(fits.c_str()), 1);
    EXPECT_EQ(std::string(ImageGetDefaultFormat()), fits);
    ImageSetDefaultFormat("$Targa");

    const char* png = "$PNG";
    ImageAddAttribute(image, ".FileFormat", "string", png);
    EXPECT_STREQ(ImageGetLoadFormat(image), "$PNG");
}

TEST_F(ImageFiles, DuplicateConvertsAndCopiesAttributes)
{
    Ref rgb(ImageCreate(3, 3, 2));
    ASSERT_MADE(rgb);
    Ref w = Writable(rgb);
    ASSERT_MADE(w);
    const uint8_t line[9] = {0, 51, 255, 10, 20, 30, 255, 0, 128};
    ImageSetLine(w, 0, 3, line);
    ImageSetLine(w, 1, 3, line);
    const double lumens = 800.0;
    ImageAddAttribute(rgb, "LightMap.Lumens", "float", &lumens);
    const char* name = "sun";
    ImageAddAttribute(rgb, "LightMap.Name", "string", name);

    Ref copy(ImageDuplicate(rgb, 12));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(ImageGetFormat(copy), 12);
    EXPECT_EQ(ImageWidth(copy), 3);
    EXPECT_EQ(ImageHeight(copy), 2);
    float px[4];
    ImageGetPixel(copy, 0, 1, 12, px);
    EXPECT_FLOAT_EQ(px[1], 0.2f);
    EXPECT_FLOAT_EQ(px[2], 1.0f);
    EXPECT_EQ(px[3], 1.0f) << "alpha of an RGB source is 1";
    double out = 0;
    EXPECT_GE(ImageFindAttribute(copy, "LightMap.Lumens", "float", &out), 0);
    EXPECT_EQ(out, 800.0);
    const char* text = nullptr;
    EXPECT_GE(ImageFindAttribute(copy, "LightMap.Name", "string", &text), 0);
    EXPECT_STREQ(text, "sun");
}

TEST_F(ImageFiles, ConvertRefusesMismatchedSizes)
{
    Ref a(ImageCreate(1, 3, 4));
    ASSERT_MADE(a);
    Ref b(ImageCreate(1, 4, 3));
    ASSERT_MADE(b);
    ImageClear(b);
    const uint8_t ones[3] = {1, 1, 1};
    for (int y = 0; y < 4; ++y)
        ImageSetLine(Writable(a), y, 1, ones);
    const ZTresult code = CkptBoundary([&] { ImageConvert(b, a); });
    EXPECT_EQ(code, ZTe_INVALIDARG);
    uint8_t v = 9;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            ImageGetPixel(b, x, y, 1, &v);
            EXPECT_EQ(v, 0);
        }
}

TEST_F(ImageFiles, CopyRebuildsClearAndSetFill)
{
    Ref src(ImageCreate(12, 5, 3));
    ASSERT_MADE(src);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    ImageSet(src, colour);
    Ref dst(ImageCreate(1, 2, 2));
    ASSERT_MADE(dst);
    ImageCopy(dst, src);
    EXPECT_EQ(ImageGetFormat(dst), 12);
    EXPECT_EQ(ImageWidth(dst), 5);
    EXPECT_EQ(ImageHeight(dst), 3);
    float px[4];
    ImageGetPixel(dst, 4, 2, 12, px);
    EXPECT_EQ(px[0], 0.25f);
    EXPECT_EQ(px[3], 0.125f);

    ImageClear(dst);
    ImageGetPixel(dst, 4, 2, 12, px);
    EXPECT_EQ(px[0], 0.0f);
    EXPECT_EQ(px[3], 0.0f) << "alpha too";

    Ref ten3(ImageCreate(3, 10, 10));
    ASSERT_MADE(ten3);
    Ref ten12(ImageCreate(12, 10, 10));
    ASSERT_MADE(ten12);
    EXPECT_EQ(ImageSizeOf(ten3), 300);
    EXPECT_EQ(ImageSizeOf(ten12), 1600);

    void* obj = XObjectAddRef(ten3);
    ASSERT_MADE(obj);
    void* id = ImageObjToImageID(obj);
    EXPECT_EQ(XObjectPtr(id), XObjectPtr(ten3));
    XObjectRelease(id);
}

} // namespace

namespace {

// The file-type registry forgets its sources when the file service stops:
// each start of the image library lists its movie types again, once.
TEST(ImageMovieTypes, AskedAfterEveryRestart)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ImageStartup(), 1) << round;
        ASSERT_EQ(ImageStartup(), 1) << "a nested start lists nothing twice";
        ServerRecord* st = HostAddBuiltIn("movie", "$RestartMovie", NoInstance, nullptr);
        ASSERT_NE(st, nullptr);
        HostAddTag(st, "loader.dosPattern", "*.rmv");
        EXPECT_STREQ(FileTypeLookup("movie", "$RestartMovie", 1), "*.rmv") << round;
        int seen = 0;
        FileTypeScan(
            "movie", 1, [](void* data, const char*, const char*, const char*) { ++*static_cast<int*>(data); },
            &seen);
        EXPECT_EQ(seen, 1) << round;
        ServerRemove(st);
        ImageShutdown();
        ImageShutdown();
    }
}

TEST(ImageCodec, WithoutACodecServerNothingIsDone)
{
    ASSERT_EQ(ImageStartup(), 1);
    {
        Ref image(ImageCreate(3, 2, 2));
        ASSERT_MADE(image);
        size_t size = 1234;
        EXPECT_EQ(ImageCodecCompress(image, &size), nullptr);
        EXPECT_EQ(size, 1234u);
        const uint8_t block[4] = {1, 2, 3, 4};
        EXPECT_EQ(ImageCodecDecompress(block, sizeof block), nullptr);
        EXPECT_EQ(ImageCodecFree(nullptr, 0), 0);
    }
    ImageShutdown();
}

} // namespace
