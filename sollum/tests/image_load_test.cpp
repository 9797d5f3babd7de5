// Image files: the settings, the load limit's size rule, and the
// whole-image operations (duplicate, convert, copy, clear, fill, size).
#include <sollum/imageattr.h>
#include <sollum/imagefile.h>

#include <string>

#include "image_test_util.h"

namespace {

class ImageFiles : public ImageSuite
{
};

TEST_F(ImageFiles, LoadLimitScalesAsSpecified)
{
    struct
    {
        int limited, limit, w, h, ew, eh;
    } cases[] = {
        {1, 4096, 6000, 4000, 5016, 3344}, {1, 4096, 4096, 4096, 4096, 4096}, {1, 4096, 4097, 4096, 4096, 4095},
        {1, 16, 100000, 1, 5059, 1},       {1, 16, 1, 100000, 1, 5059},       {1, 10, 65535, 2, 1810, 1},
        {1, 0, 6000, 4000, 6000, 4000},    {0, 4096, 6000, 4000, 6000, 4000}, {1, 46341, 65535, 65535, 46341, 46341},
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
    Ref w = Writable(rgb);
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
    Ref b(ImageCreate(1, 4, 3));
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
    const float colour[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    ImageSet(src, colour);
    Ref dst(ImageCreate(1, 2, 2));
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
    Ref ten12(ImageCreate(12, 10, 10));
    EXPECT_EQ(ImageSizeOf(ten3), 300);
    EXPECT_EQ(ImageSizeOf(ten12), 1600);

    void* obj = XObjectAddRef(ten3);
    void* id = ImageObjToImageID(obj);
    EXPECT_EQ(XObjectPtr(id), XObjectPtr(ten3));
    XObjectRelease(id);
}

} // namespace
