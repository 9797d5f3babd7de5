// Compositing, anti-aliased lines, fractional reads and the module's start.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <sollum/host.h>
#include <sollum/imageutil.h>

#include "image_test_util.h"

namespace {

class ImageUtil : public ImageSuite
{
protected:
    static void SetUpTestSuite()
    {
        ImageSuite::SetUpTestSuite();
        ASSERT_EQ(IUtilStartup(), 1);
        ASSERT_EQ(IUtilStartup(), 1);
        IUtilShutdown();
    }
    static void TearDownTestSuite()
    {
        IUtilShutdown();
        ImageSuite::TearDownTestSuite();
    }

    static Ref Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        Ref img(ImageCreate(ZT_PIXFMT_RGBA, w, h));
        Ref wr = img ? Writable(img) : Ref();
        if (!wr)
            return Ref(); // not made: the caller stops
        const uint8_t p[4] = {r, g, b, a};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ImageSetPixel(wr, x, y, ZT_PIXFMT_RGBA, p);
        return img;
    }
    static void Px(void* img, int x, int y, uint8_t* p) { ImageGetPixel(img, x, y, ZT_PIXFMT_RGBA, p); }
};

TEST_F(ImageUtil, StartRegistersTheRangeServer)
{
    EXPECT_TRUE(HostTestServer("value", "intrange"));
}

TEST_F(ImageUtil, CompositeBlendsByAlpha)
{
    struct Case
    {
        uint8_t s[4], d[4], want[4];
    } cases[] = {
        {{10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}}, // opaque source copies
        {{10, 20, 30, 0}, {200, 100, 50, 255}, {200, 100, 50, 255}},  // clear source keeps
        {{10, 20, 30, 0}, {200, 100, 50, 0}, {200, 100, 50, 0}},      // both clear: colour stays
        {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},     // half over opaque
    };
    for (const Case& c : cases) {
        Ref src = Filled(1, 1, c.s[0], c.s[1], c.s[2], c.s[3]);
        ASSERT_MADE(src);
        Ref dst = Filled(1, 1, c.d[0], c.d[1], c.d[2], c.d[3]);
        ASSERT_MADE(dst);
        const float at[2] = {0, 0};
        EXPECT_EQ(ImageComposite(dst, src, at), 0);
        uint8_t p[4];
        Px(dst, 0, 0, p);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p[k], c.want[k]) << int(c.s[3]) << " channel " << k;
    }
}

TEST_F(ImageUtil, CompositeClipsAtNegativeOffsets)
{
    Ref src(ImageCreate(ZT_PIXFMT_RGBA, 6, 5));
    ASSERT_MADE(src);
    {
        Ref wr = Writable(src);
        ASSERT_MADE(wr);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const uint8_t p[4] = {uint8_t(x), uint8_t(y), 7, 255};
                ImageSetPixel(wr, x, y, ZT_PIXFMT_RGBA, p);
            }
    }
    Ref dst = Filled(4, 4, 99, 99, 99, 255);
    ASSERT_MADE(dst);
    const float at[2] = {-3.7f, -2.2f}; // truncates to (-3, -2)
    ImageComposite(dst, src, at);
    uint8_t p[4];
    Px(dst, 0, 0, p);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 2);
    Px(dst, 2, 2, p);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 4);
    Px(dst, 3, 0, p); // beyond the source's right edge
    EXPECT_EQ(p[0], 99);
    Px(dst, 0, 3, p); // beyond its bottom edge
    EXPECT_EQ(p[0], 99);

    const float outside[3][2] = {{4, 0}, {0, 4}, {-7, 0}};
    for (const auto& o : outside) {
        Ref d2 = Filled(4, 4, 99, 99, 99, 255);
        ASSERT_MADE(d2);
        ImageComposite(d2, src, o);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Px(d2, x, y, p);
                ASSERT_EQ(p[0], 99);
            }
    }
}

// Every pixel of a white image after a line: the expected value per pixel.
void ExpectLine(void* img, int w, int h, const std::vector<std::array<int, 3>>& shaded)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int want = 255;
            for (const auto& s : shaded)
                if (s[0] == x && s[1] == y)
                    want = s[2];
            uint8_t p[4];
            ImageGetPixel(img, x, y, ZT_PIXFMT_RGBA, p);
            EXPECT_EQ(p[0], want) << x << "," << y;
            EXPECT_EQ(p[1], want) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
}

TEST_F(ImageUtil, LineShadesTheWuPixels)
{
    Ref img = Filled(6, 4, 255, 255, 255, 255);
    ASSERT_MADE(img);
    const float a[2] = {0, 0}, b[2] = {4, 2};
    ImageDrawLine(img, a, b);
    // w = 128 scales 255 to 128 on the main pixel, 127 below it; w = 0 the
    // reverse.
    ExpectLine(
        img, 6, 4,
        {{0, 0, 0}, {1, 0, 128}, {1, 1, 127}, {2, 1, 0}, {2, 2, 255}, {3, 1, 128}, {3, 2, 127}, {4, 2, 0}});
}

TEST_F(ImageUtil, LineStraightCasesAndOrdering)
{
    {
        Ref img = Filled(4, 4, 255, 255, 255, 255);
        ASSERT_MADE(img);
        const float a[2] = {1, 1};
        ImageDrawLine(img, a, a);
        ExpectLine(img, 4, 4, {{1, 1, 0}});
    }
    {
        Ref img = Filled(5, 5, 255, 255, 255, 255);
        ASSERT_MADE(img);
        const float a[2] = {3.9f, 4}, b[2] = {0, 0.5f}; // ordered by y: (0,0) to (3,4)
        const float c[2] = {4, 1}, d[2] = {1, 1};       // horizontal, leftwards
        ImageDrawLine(img, a, b);
        Ref img2 = Filled(5, 5, 255, 255, 255, 255);
        ASSERT_MADE(img2);
        ImageDrawLine(img2, c, d);
        ExpectLine(img2, 5, 5, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}});
        uint8_t p[4];
        Px(img, 0, 0, p);
        EXPECT_EQ(p[0], 0);
        Px(img, 3, 4, p);
        EXPECT_EQ(p[0], 0);
    }
    {
        Ref img = Filled(4, 4, 255, 255, 255, 255);
        ASSERT_MADE(img);
        const float a[2] = {3, 0}, b[2] = {0, 3}; // diagonal
        ImageDrawLine(img, a, b);
        ExpectLine(img, 4, 4, {{3, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 3, 0}});
    }
}

TEST_F(ImageUtil, LineOutsideTheImageIsClipped)
{
    // Endpoints beyond every edge, and far enough apart that 16-bit
    // differences would wrap: only pixels inside are written.
    Ref img = Filled(8, 8, 255, 255, 255, 255);
    ASSERT_MADE(img);
    const float a[2] = {-40000, -3}, b[2] = {40000, 20};
    const float c[2] = {8, 8}, d[2] = {7, 100000};
    ImageDrawLine(img, a, b);
    ImageDrawLine(img, c, d);
    const float e[2] = {7, 7}, f[2] = {7, 7};
    ImageDrawLine(img, e, f);
    uint8_t p[4];
    Px(img, 7, 7, p);
    EXPECT_EQ(p[0], 0);
}

TEST_F(ImageUtil, PixelBlendAtEdgesAndInside)
{
    Ref img(ImageCreate(ZT_PIXFMT_FRGBA, 4, 2));
    ASSERT_MADE(img);
    {
        Ref wr = Writable(img);
        ASSERT_MADE(wr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const float p[4] = {float(x), float(y), 0.5f, 1};
                ImageSetPixel(wr, x, y, ZT_PIXFMT_FRGBA, p);
            }
    }
    float out[4];
    ImageGetPixelBlend(img, 1.0f, 0.0f, 4, 2, out); // last column, no blend
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    ImageGetPixelBlend(img, 0.3f, 1.0f, 4, 2, out); // last row
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    ImageGetPixelBlend(img, 0.375f, 0.25f, 4, 2, out); // x 1.5, y 0.5
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    ImageGetPixelBlend(img, -2.0f, 0.0f, 4, 2, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST_F(ImageUtil, ServiceForwardsCompositeLineAndTemperature)
{
    Ref serviceRef = ImageService();
    ASSERT_NE(serviceRef.get(), nullptr);
    void* raw = serviceRef.get();
    auto* service = static_cast<IZtImageService*>(raw);
    Ref img = Filled(3, 3, 255, 255, 255, 255);
    ASSERT_MADE(img);
    const float a[2] = {0, 1}, b[2] = {2, 1};
    EXPECT_EQ(service->table->DrawLine(service, img, a, b), ZTe_OK);
    ExpectLine(img, 3, 3, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    Ref src = Filled(1, 1, 1, 2, 3, 255);
    ASSERT_MADE(src);
    const float at[2] = {2, 2};
    EXPECT_EQ(service->table->Composite(service, img, src, at), ZTe_OK);
    uint8_t p[4];
    ImageGetPixel(img, 2, 2, ZT_PIXFMT_RGBA, p);
    EXPECT_EQ(p[2], 3);

    float rgb[3], kelvin = 0;
    EXPECT_EQ(service->table->Blackbody(service, 3000.0f, rgb), ZTe_OK);
    EXPECT_NEAR(rgb[1], 0.650f, 0.01f);
    EXPECT_EQ(service->table->Temperature(service, rgb, &kelvin), ZTe_OK);
    EXPECT_NEAR(kelvin, 3000.0f, 30.0f);
}

} // namespace
