// bitmap_test.cpp -- image files into pixel buffers (formats, sizes, flips,
// failures) and numbered bitmaps in the bitmap folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <tallyreel/bitmap.h>

#include <docwriter/scenedata.h>

#include "testdoc.h"

using docwriter::Bytes;
using docwriter::TestImage;

namespace {

// Distinct pixels: blue = x, green = y, red = 7, alpha = 100 + x + y.
TestImage Pattern(int width, int height)
{
    TestImage image{width, height, Bytes(size_t(width) * height * 4)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = image.pixels.data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = uint8_t(100 + x + y);
        }
    return image;
}

TestImage Flat(int width, int height)
{
    TestImage image{width, height, Bytes(size_t(width) * height * 4, 0x80)};
    return image;
}

struct Loaded
{
    int result = 0, width = -1, height = -1, stride = -1, loadedWidth = -1, loadedHeight = -1;
    std::unique_ptr<uint8_t[]> pixels;
    Bytes bytes() const
    {
        return pixels ? Bytes(pixels.get(), pixels.get() + size_t(width) * height * 4) : Bytes();
    }
};

Loaded Load(const std::string& path, int flag)
{
    Loaded l;
    uint8_t* p = nullptr;
    l.result = gnh_GetBitmapDataFromFile(suAnsiToWide(path), l.width, l.height, l.stride, &p, flag,
                                         &l.loadedWidth, &l.loadedHeight);
    l.pixels.reset(p);
    return l;
}

// A bitmap folder of its own for the test's life.
struct BitmapFolder
{
    BitmapFolder()
    {
        path = suWideToAnsi(gnh_MakeTempBMPFolder());
        gnh_SetTempBMPFolder(suAnsiToWide(path));
    }
    ~BitmapFolder()
    {
        gnh_ClearTempBMPFiles();
        gnh_SetTempBMPFolder(CString());
    }
    std::string path;
};

} // namespace

TEST(Bitmap, FormatsDecodeToBlueGreenRedAlpha)
{
    TempFolder dir;
    TestImage image = Pattern(5, 3);
    TestImage opaque = image;
    for (size_t i = 3; i < opaque.pixels.size(); i += 4)
        opaque.pixels[i] = 255;
    TestImage extremes = opaque;
    for (size_t i = 0; i < extremes.pixels.size(); i++)
        extremes.pixels[i] = (i % 4 == 3 || (i / 4 + i) % 3 == 0) ? 255 : 0;
    std::vector<uint8_t> indexes = {0, 1, 2, 1, 0, 2}, second = {2, 2, 2, 2, 2, 2};
    std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    TestImage gif{3, 2, {}};
    for (uint8_t i : indexes) {
        const uint8_t* c = palette.data() + 3 * i;
        gif.pixels.insert(gif.pixels.end(), {c[2], c[1], c[0], 255});
    }
    struct Case
    {
        const char* name;
        Bytes file;
        const TestImage& expected;
        int tolerance;
    };
    const Case cases[] = {
        {"a.bmp", docwriter::WriteBmp(image, false), opaque, 0},
        {"b.bmp", docwriter::WriteBmp(image, true), image, 0},
        {"c.tga", docwriter::WriteTga(image), image, 0},
        {"d.png", docwriter::WritePng(image), image, 0},
        {"e.tif", docwriter::WriteTiff(image), image, 2}, // alpha unpremultiplied
        {"f.gif", docwriter::WriteGif(3, 2, indexes, palette, &second), gif, 0},
        {"g.jpg", docwriter::WriteJpeg(opaque), opaque, 12},
        {"h.hdr", docwriter::WriteHdr(extremes), extremes, 1}, // 0 and 1.0 survive the tone mapping
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = Load(dir.file(c.name, c.file), 0);
        ASSERT_EQ(l.result, 1);
        EXPECT_EQ(l.width, c.expected.width);
        EXPECT_EQ(l.height, c.expected.height);
        EXPECT_EQ(l.stride, c.expected.width * 4);
        Bytes got = l.bytes();
        ASSERT_EQ(got.size(), c.expected.pixels.size());
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_LE(std::abs(int(got[i]) - int(c.expected.pixels[i])), c.tolerance) << "byte " << i;
    }
}

TEST(Bitmap, SizesAndFlips)
{
    // The size rule, on the sizes of large images.
    struct Size
    {
        int width, height, flag, wantWidth, wantHeight;
    };
    const Size sizes[] = {
        {4000, 1000, 0, 2048, 512},
        {1000, 4000, 0, 512, 2048},
        {3000, 3000, 0, 2048, 2048},
        {2048, 2048, 0, 2048, 2048},
        {1000, 600, 1, 1024, 512},
        {3, 5, 1, 4, 4},
        {1535, 4, 1, 1024, 4},
        {1536, 4, 1, 2048, 4},
        {5000, 2, 0, 2048, 1},
        {2, 5000, 1, 1, 2048},
        {1, 1, 1, 1, 1},
        {3000, 1000, 1, 2048, 512},
    };
    for (const Size& c : sizes) {
        int w = 0, h = 0;
        suBitmapTargetSize(c.width, c.height, c.flag, &w, &h);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height << " flag " << c.flag;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height << " flag " << c.flag;
    }

    // Generated images read at those sizes.
    TempFolder dir;
    const Size images[] = {
        {2100, 30, 0, 2048, 29}, {30, 2100, 0, 29, 2048}, {1000, 600, 1, 1024, 512},
        {3, 5, 1, 4, 4},         {5000, 2, 0, 2048, 1},   {1536, 4, 1, 2048, 4},
    };
    for (const Size& c : images) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " flag "
                     + std::to_string(c.flag));
        Loaded l = Load(dir.file("flat.png", docwriter::WritePng(Flat(c.width, c.height))), c.flag);
        ASSERT_EQ(l.result, 1);
        EXPECT_EQ(l.width, c.wantWidth);
        EXPECT_EQ(l.height, c.wantHeight);
        EXPECT_EQ(l.stride, c.wantWidth * 4);
        EXPECT_EQ(l.loadedWidth, c.width);
        EXPECT_EQ(l.loadedHeight, c.height);
        EXPECT_EQ(l.pixels[0], 0x80);
    }

    // With the flag, rows come upside down, even at power-of-two sizes; a
    // 1000 x 600 image with a red top half and a blue bottom half.
    TestImage halves = Flat(1000, 600);
    for (size_t i = 0; i < halves.pixels.size(); i += 4) {
        bool top = i < halves.pixels.size() / 2;
        halves.pixels[i] = top ? 0 : 255, halves.pixels[i + 2] = top ? 255 : 0, halves.pixels[i + 3] = 255;
    }
    Loaded flipped = Load(dir.file("halves.png", docwriter::WritePng(halves)), 1);
    ASSERT_EQ(flipped.result, 1);
    EXPECT_EQ(flipped.pixels[0], 255);                          // first row blue
    EXPECT_EQ(flipped.pixels[size_t(1024) * 511 * 4 + 2], 255); // last row red
    TestImage small = Pattern(4, 2);
    Loaded exact = Load(dir.file("small.png", docwriter::WritePng(small)), 1);
    ASSERT_EQ(exact.result, 1);
    Bytes got = exact.bytes();
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), Bytes(small.pixels.begin() + 16, small.pixels.end()));
}

TEST(Bitmap, ImagesThatDoNotLoad)
{
    TempFolder dir;
    // A PNG header claiming 20000 x 20000 pixels (more than 2^28).
    Bytes huge = docwriter::WritePng(Flat(1, 1));
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
    huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
    Bytes cut = docwriter::WritePng(Pattern(8, 8));
    cut.resize(40);
    const std::string paths[] = {
        dir.path() + "/missing.png",
        dir.file("empty.png", {}),
        dir.file("text.png", Bytes(100, 'x')),
        dir.file("placeable.wmf", Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x10, 0}),
        dir.file("cut.png", cut),
        dir.file("huge.png", huge),
        dir.path(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Loaded l = Load(path, 1);
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(l.pixels, nullptr);
        EXPECT_EQ(l.width + l.height + l.stride + l.loadedWidth + l.loadedHeight, -5);
    }
}

TEST(Bitmap, SavesAreNumberedInThePrivateFolder)
{
    EXPECT_EQ(gnh_SaveAsBitmap(1, 1, 4, Bytes(4).data()), CString()); // no folder handed over
    BitmapFolder folder;
    std::string name = folder.path.substr(folder.path.rfind('/', folder.path.size() - 2) + 1);
    EXPECT_EQ(name.rfind("gnt" + std::to_string(getpid()) + "-", 0), 0u) << name;
    struct stat st;
    ASSERT_EQ(lstat(folder.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Read with the flag and saved: reads back in the source's orientation.
    TempFolder dir;
    TestImage source = Pattern(4, 2);
    Loaded read = Load(dir.file("s.tga", docwriter::WriteTga(source)), 1);
    ASSERT_EQ(read.result, 1);
    CString first = gnh_SaveAsBitmap(read.width, read.height, read.stride, read.pixels.get());
    EXPECT_EQ(suWideToAnsi(first), folder.path + "1.bmp");
    EXPECT_EQ(Load(suWideToAnsi(first), 0).bytes(), source.pixels);

    // With 1 and 7 (and a name without digits) present, the next is 8.
    for (const char* other : {"7.BMP", "abc.bmp", "99.txt"}) {
        FILE* f = fopen((folder.path + other).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    EXPECT_EQ(suWideToAnsi(gnh_SaveAsBitmap(4, 2, 16, source.pixels.data())), folder.path + "8.bmp");

    // Cleared: the next save makes the folder again and starts at 1.
    gnh_ClearTempBMPFiles();
    EXPECT_NE(lstat(folder.path.c_str(), &st), 0);
    EXPECT_EQ(suWideToAnsi(gnh_SaveAsBitmap(4, 2, 16, source.pixels.data())), folder.path + "1.bmp");
    ASSERT_EQ(lstat(folder.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder others may enter is not used; nor are sizes the buffer
    // cannot hold.
    chmod(folder.path.c_str(), 0755);
    EXPECT_EQ(gnh_SaveAsBitmap(4, 2, 16, source.pixels.data()), CString());
    chmod(folder.path.c_str(), 0700);
    EXPECT_EQ(gnh_SaveAsBitmap(0, 2, 16, source.pixels.data()), CString());
    EXPECT_EQ(gnh_SaveAsBitmap(4, 2, 8, source.pixels.data()), CString());
}
