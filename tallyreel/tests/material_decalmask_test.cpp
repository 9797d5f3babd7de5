// material_decalmask_test.cpp -- decal images combined with mask images
// and mask colours, and the caches of their results.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include <tallyreel/bitmap.h>
#include <tallyreel/material.h>

#include <docwriter/scenedata.h>

#include "testdoc.h"

using docwriter::Bytes;
using docwriter::TestImage;

namespace {

struct Pixels
{
    int width = 0, height = 0, stride = 0;
    std::unique_ptr<uint8_t[]> data;
    const uint8_t* at(int row, int column) const
    {
        return data.get() + size_t(row) * stride + size_t(column) * 4;
    }
};

Pixels Read(const CString& path, int flag)
{
    Pixels p;
    uint8_t* raw = nullptr;
    EXPECT_EQ(gnh_GetBitmapDataFromFile(path, p.width, p.height, p.stride, &raw, flag, nullptr, nullptr), 1)
        << suWideToAnsi(path);
    p.data.reset(raw);
    return p;
}

// Blue = the function of the position, green 9, red 11, alpha 255.
template <class F>
TestImage Image(int width, int height, F blue)
{
    TestImage image{width, height, Bytes(size_t(width) * height * 4)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = image.pixels.data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(blue(x, y)), p[1] = 9, p[2] = 11, p[3] = 255;
        }
    return image;
}

// A bitmap folder and a folder of source images for the test's life.
struct Fixture
{
    Fixture() { gnh_SetTempBMPFolder(gnh_MakeTempBMPFolder()); }
    ~Fixture()
    {
        gnh_ClearTempBMPFiles();
        gnh_SetTempBMPFolder(CString());
    }
    CString file(const std::string& name, const Bytes& bytes)
    {
        return suAnsiToWide(images.file(name, bytes));
    }
    TempFolder images;
};

dlDecal DecalOf(const CString& image)
{
    dlDecal decal;
    decal.Texture.FileName = image;
    return decal;
}

} // namespace

TEST(DecalMask, MaskFileSameSizeAndScaled)
{
    Fixture f;
    // Mask blue 0 and 200 in a checkerboard; its green and red differ.
    TestImage mask = Image(4, 4, [](int x, int y) { return (x + y) % 2 ? 200 : 0; });
    for (size_t i = 0; i < mask.pixels.size(); i += 4)
        mask.pixels[i + 1] = uint8_t(i), mask.pixels[i + 2] = 77, mask.pixels[i + 3] = 3;
    CString image =
        f.file("decal.bmp", docwriter::WriteBmp(Image(4, 4, [](int x, int) { return 40 * x; }), false));
    CString maskPath = f.file("mask.bmp", docwriter::WriteBmp(mask, true));

    for (bool invert : {false, true}) {
        dlDecal decal = DecalOf(image);
        decal.generateNewImageUsingMaskFile(CString(), maskPath, invert);
        ASSERT_NE(decal.Texture.FileName, image);
        Pixels out = Read(decal.Texture.FileName, 0); // saved in the source's orientation
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                int blue = (x + y) % 2 ? 200 : 0;
                EXPECT_EQ(out.at(y, x)[3], invert ? 255 - blue : blue) << x << "," << y;
                EXPECT_EQ(out.at(y, x)[0], 40 * x);
                EXPECT_EQ(out.at(y, x)[1], 9);
                EXPECT_EQ(out.at(y, x)[2], 11);
            }
    }

    // A 256 x 256 image with a 128 x 64 mask: image row 200, column 100
    // takes mask row 50, column 50 (both as read, flipped).
    CString big = f.file("big.bmp", docwriter::WriteBmp(Image(256, 256, [](int, int) { return 1; }), false));
    CString small = f.file(
        "small.bmp",
        docwriter::WriteBmp(Image(128, 64, [](int x, int y) { return (x * 3 + y * 5) & 0xFF; }), false));
    dlDecal decal = DecalOf(big);
    decal.generateNewImageUsingMaskFile(CString(), small, false);
    Pixels combined = Read(decal.Texture.FileName, 1), maskRead = Read(small, 1);
    EXPECT_EQ(combined.at(200, 100)[3], maskRead.at(50, 50)[0]);
    EXPECT_EQ(combined.at(0, 0)[3], maskRead.at(0, 0)[0]);
    EXPECT_EQ(combined.at(255, 255)[3], maskRead.at(63, 127)[0]);
}

TEST(DecalMask, MaskColours)
{
    Fixture f;
    // Pure red, nearly red, blue, green in a row.
    TestImage image{4, 1, Bytes{0, 0, 255, 255, 0, 0, 254, 255, 255, 0, 0, 255, 0, 255, 0, 255}};
    CString path = f.file("colours.bmp", docwriter::WriteBmp(image, false));
    dlDecal decal = DecalOf(path);
    decal.setColorMask({0x0000FF});
    decal.generateNewImageUsingMaskColors(CString());
    Pixels out = Read(decal.Texture.FileName, 0);
    EXPECT_EQ(out.at(0, 0)[3], 0);
    for (int x = 1; x < 4; x++)
        EXPECT_EQ(out.at(0, x)[3], 255);

    // Two colours, then the same two in the other order: a new image.
    dlDecal both = DecalOf(path), reversed = DecalOf(path), again = DecalOf(path);
    both.setColorMask({0x0000FF, 0xFF0000});
    reversed.setColorMask({0xFF0000, 0x0000FF});
    again.setColorMask({0x0000FF, 0xFF0000});
    both.generateNewImageUsingMaskColors(CString());
    reversed.generateNewImageUsingMaskColors(CString());
    again.generateNewImageUsingMaskColors(CString());
    EXPECT_NE(both.Texture.FileName, reversed.Texture.FileName);
    EXPECT_EQ(both.Texture.FileName, again.Texture.FileName);
    Pixels two = Read(both.Texture.FileName, 0);
    EXPECT_EQ(two.at(0, 2)[3], 0); // blue is 0xFF0000
    EXPECT_EQ(two.at(0, 3)[3], 255);
}

TEST(DecalMask, CachesAndFailures)
{
    Fixture f;
    CString image =
        f.file("Cached.bmp", docwriter::WriteBmp(Image(2, 2, [](int x, int) { return x; }), false));
    CString mask =
        f.file("CachedMask.bmp", docwriter::WriteBmp(Image(2, 2, [](int, int y) { return 100 * y; }), false));

    // Nothing saved without a bitmap folder: the decal and the caches stay.
    CString folder = gnh_GetTempBMPFolder();
    gnh_SetTempBMPFolder(CString());
    dlDecal unsaved = DecalOf(image);
    unsaved.generateNewImageUsingMaskFile(CString(), mask, false);
    EXPECT_EQ(unsaved.Texture.FileName, image);
    gnh_SetTempBMPFolder(folder);

    dlDecal first = DecalOf(image);
    first.generateNewImageUsingMaskFile(CString(), mask, false);
    ASSERT_NE(first.Texture.FileName, image);

    // The same image, mask and flag in other letter case reuse the result
    // without reading a file (the sources are gone).
    std::string narrowImage = suWideToAnsi(image), narrowMask = suWideToAnsi(mask);
    unlink(narrowImage.c_str());
    unlink(narrowMask.c_str());
    auto upper = [](std::string s) {
        size_t slash = s.rfind('/');
        std::transform(s.begin() + long(slash), s.end(), s.begin() + long(slash), ::toupper);
        return suAnsiToWide(s);
    };
    dlDecal second = DecalOf(upper(narrowImage));
    second.generateNewImageUsingMaskFile(CString(), upper(narrowMask), false);
    EXPECT_EQ(second.Texture.FileName, first.Texture.FileName);
    // The other flag needs the files: they are gone, so nothing changes.
    dlDecal inverted = DecalOf(image);
    inverted.generateNewImageUsingMaskFile(CString(), mask, true);
    EXPECT_EQ(inverted.Texture.FileName, image);

    // With the files back, the other flag gives a separate image; a missing
    // mask gives an unmasked copy.
    f.file("Cached.bmp", docwriter::WriteBmp(Image(2, 2, [](int x, int) { return x; }), false));
    f.file("CachedMask.bmp", docwriter::WriteBmp(Image(2, 2, [](int, int y) { return 100 * y; }), false));
    inverted.generateNewImageUsingMaskFile(CString(), mask, true);
    EXPECT_NE(inverted.Texture.FileName, image);
    EXPECT_NE(inverted.Texture.FileName, first.Texture.FileName);
    EXPECT_EQ(Read(inverted.Texture.FileName, 0).at(1, 0)[3], 155);
    dlDecal unmasked = DecalOf(image);
    unmasked.generateNewImageUsingMaskFile(CString(), suAnsiToWide(f.images.path() + "/nomask.bmp"), false);
    ASSERT_NE(unmasked.Texture.FileName, image);
    EXPECT_EQ(Read(unmasked.Texture.FileName, 0).at(1, 1)[3], 255);

    // A missing image leaves the decal as it was.
    CString missing = suAnsiToWide(f.images.path() + "/none.bmp");
    dlDecal nothing = DecalOf(missing);
    nothing.generateNewImageUsingMaskFile(CString(), mask, false);
    nothing.setColorMask({1});
    nothing.generateNewImageUsingMaskColors(CString());
    EXPECT_EQ(nothing.Texture.FileName, missing);
}
