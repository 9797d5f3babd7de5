// Separable convolution: closed forms at the centre and the corners, a
// brute-force 2-D reference on tall and narrow images, channel selection,
// 8-bit round trips, refused destinations and failing bands.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/imagefile.h>
#include <sollum/imageutil.h>
#include <sollum/zeze.h>

#include "capture.h"
#include "image_paint_test_util.h"
#include "image_test_util.h"

namespace {

class Convolve : public ImageSuite
{
protected:
    // Two bands unless a test asks for more.
    void SetUp() override { ZEZE_ProcessorCountOverride(2); }
    void TearDown() override { ZEZE_ProcessorCountOverride(0); }
};

const float kBinomial[3] = {1, 2, 1};

// A float image of the format whose channel c at (x, y) is fn(x, y, c).
template <class Fn>
Ref FloatImage(int format, int w, int h, Fn fn)
{
    Ref img(ImageCreate(format, w, h));
    Ref write = img ? Writable(img) : Ref();
    if (!write)
        return Ref(); // not made: the caller stops
    const int n = format & 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float p[4] = {0, 0, 0, 1};
            for (int c = 0; c < n; ++c)
                p[c] = fn(x, y, c);
            ImageSetPixel(write, x, y, format, p);
        }
    return img;
}

float At(void* image, int x, int y, int c)
{
    float p[4];
    ImageGetPixel(image, x, y, ZT_PIXFMT_FRGBA, p);
    return p[c];
}

// Filters src into a new image of its format, under a frame of the test's
// own. With code, code gets the failure (0 on success) and the image is
// answered whatever the filter did; without, a failed filter answers none,
// so that the caller stops.
Ref Filter(void* src, int count, int first, const float* h, int hn, const float* v, int vn, int normalise = 1,
           ZTresult* code = nullptr)
{
    Ref dst(src ? ImageCreate(ImageGetFormat(src), ImageWidth(src), ImageHeight(src)) : nullptr);
    if (!dst) {
        if (code)
            *code = ZTe_OUTOFMEMORY;
        return Ref(); // not made: the caller stops
    }
    const ZTresult r =
        CkptBoundary([&] { IUtilConvolution2Pass(src, dst, hn, vn, count, first, h, v, normalise); });
    if (code)
        *code = r;
    else if (r != ZTe_OK)
        return Ref();
    return dst;
}

TEST_F(Convolve, BinomialKernelAtTheCentreAndTheCorner)
{
    Ref lone =
        FloatImage(ZT_PIXFMT_FGREY, 7, 7, [](int x, int y, int) { return x == 3 && y == 3 ? 1.0f : 0.0f; });
    Ref out = Filter(lone, 1, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(out);
    const float pattern[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool near = abs(x - 3) <= 1 && abs(y - 3) <= 1;
            const float want = near ? pattern[y - 2][x - 2] / 16.0f : 0.0f;
            EXPECT_NEAR(At(out, x, y, 0), want, 1e-7f) << x << "," << y;
        }

    // The cut kernel (0.5, 0.25) is renormalised to (2/3, 1/3) on both axes.
    Ref corner =
        FloatImage(ZT_PIXFMT_FGREY, 7, 7, [](int x, int y, int) { return x == 0 && y == 0 ? 1.0f : 0.0f; });
    Ref c = Filter(corner, 1, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(c);
    EXPECT_NEAR(At(c, 0, 0, 0), 4.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(At(c, 1, 0, 0), 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(At(c, 0, 1, 0), 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(At(c, 1, 1, 0), 1.0f / 16.0f, 1e-6f);

    const float one = 1.0f;
    Ref copy = Filter(corner, 1, 0, &one, 1, &one, 1);
    ASSERT_MADE(copy);
    EXPECT_EQ(At(copy, 0, 0, 0), 1.0f);
    EXPECT_EQ(At(copy, 1, 0, 0), 0.0f);
}

// The 2-D convolution by brute force: the taps inside the image, divided by
// the sums of the vertical and horizontal weights used.
float Reference(void* src, int x, int y, int c, const std::vector<float>& h, const std::vector<float>& v)
{
    const int hx = (static_cast<int>(h.size()) - 1) / 2, hy = (static_cast<int>(v.size()) - 1) / 2;
    const int w = ImageWidth(src), ht = ImageHeight(src);
    double sum = 0, sh = 0, sv = 0;
    for (int t = -hy; t <= hy; ++t)
        if (y + t >= 0 && y + t < ht)
            sv += v[hy + t];
    for (int s = -hx; s <= hx; ++s)
        if (x + s >= 0 && x + s < w)
            sh += h[hx + s];
    for (int t = -hy; t <= hy; ++t)
        for (int s = -hx; s <= hx; ++s)
            if (y + t >= 0 && y + t < ht && x + s >= 0 && x + s < w)
                sum += static_cast<double>(v[hy + t]) * h[hx + s] * At(src, x + s, y + t, c);
    return static_cast<float>(sum / (sv * sh));
}

TEST_F(Convolve, MatchesBruteForceOnTallAndNarrowImages)
{
    const std::vector<float> h = {0.05f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f}; // sums to 1
    const std::vector<float> v = {0.25f, 0.5f, 0.25f};
    struct Size
    {
        int w, h, threads;
    };
    // 10 x 300 RGBA floats span several line blocks; 5 and 6 columns are
    // narrower than the 7-tap kernel's two sides; 1 row cuts every column.
    for (Size s : {Size{10, 300, 3}, Size{5, 9, 1}, Size{6, 4, 8}, Size{1, 1, 2}, Size{9, 1, 4}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " on " << s.threads);
        ZEZE_ProcessorCountOverride(s.threads);
        Ref src = FloatImage(ZT_PIXFMT_FRGBA, s.w, s.h, [](int x, int y, int c) {
            return static_cast<float>((x * 7 + y * 13 + c * 5) % 17) / 16.0f;
        });
        Ref out = Filter(src, 4, 0, h.data(), 7, v.data(), 3);
        ASSERT_MADE(out);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(At(out, x, y, c), Reference(src, x, y, c, h, v), 2e-6f)
                        << x << "," << y << "," << c;
    }
}

TEST_F(Convolve, ChannelSelection)
{
    auto fill = [](int x, int y, int c) { return static_cast<float>((x + 2 * y + 3 * c) % 5) / 4.0f; };
    Ref rgba = FloatImage(ZT_PIXFMT_FRGBA, 6, 5, fill);
    ASSERT_MADE(rgba);
    Ref alpha = Filter(rgba, 1, 3, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(alpha);
    Ref three = Filter(rgba, 3, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(three);
    Ref all = Filter(rgba, 4, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(all);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(At(alpha, x, y, c), At(rgba, x, y, c)) << "only alpha is filtered";
                EXPECT_EQ(At(three, x, y, c), At(all, x, y, c));
            }
            EXPECT_EQ(At(alpha, x, y, 3), At(all, x, y, 3));
            EXPECT_EQ(At(three, x, y, 3), At(rgba, x, y, 3)) << "alpha is copied";
        }

    Ref rgb = FloatImage(ZT_PIXFMT_FRGB, 6, 5, fill);
    ASSERT_MADE(rgb);
    Ref four = Filter(rgb, 4, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(four);
    Ref threeRgb = Filter(rgb, 3, 0, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(threeRgb);
    Ref fifth = Filter(rgb, 1, 5, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(fifth);
    Ref blue = Filter(rgb, 1, 2, kBinomial, 3, kBinomial, 3);
    ASSERT_MADE(blue);
    EXPECT_EQ(Bytes(four), Bytes(threeRgb));
    EXPECT_EQ(Bytes(fifth), Bytes(blue));
    EXPECT_NE(Bytes(blue), Bytes(rgb));
}

TEST_F(Convolve, EightBitIsFilteredInFloatAndRounded)
{
    Ref src(ImageCreate(ZT_PIXFMT_RGB, 9, 7));
    ASSERT_MADE(src);
    Ref write = Writable(src);
    ASSERT_MADE(write);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint8_t p[3] = {static_cast<uint8_t>(x * 29 + y * 3), static_cast<uint8_t>(y * 37),
                                  static_cast<uint8_t>((x * y * 11) & 255)};
            ImageSetPixel(write, x, y, ZT_PIXFMT_RGB, p);
        }
    const float k[5] = {1, 3, 5, 3, 1};
    Ref out = Filter(src, 3, 0, k, 5, kBinomial, 3);
    ASSERT_MADE(out);
    Ref asFloat(ImageDuplicate(src, ZT_PIXFMT_FRGB));
    ASSERT_MADE(asFloat);
    Ref floatOut = Filter(asFloat, 3, 0, k, 5, kBinomial, 3);
    ASSERT_MADE(floatOut);
    int fractional = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            uint8_t got[3];
            ImageGetPixel(out, x, y, ZT_PIXFMT_RGB, got);
            for (int c = 0; c < 3; ++c) {
                const float f = At(floatOut, x, y, c);
                const double scaled = static_cast<double>(f < 0 ? 0 : (f > 1 ? 1 : f)) * 255.0;
                fractional += scaled != floor(scaled);
                ASSERT_EQ(got[c], static_cast<uint8_t>(lrint(scaled))) << x << "," << y << "," << c;
            }
        }
    EXPECT_GT(fractional, 0);

    // In place.
    Ref same =
        FloatImage(ZT_PIXFMT_FGREY, 8, 40, [](int x, int y, int) { return static_cast<float>((x * y) % 7); });
    Ref apart = Filter(same, 1, 0, k, 5, k, 5);
    ASSERT_MADE(apart);
    IUtilConvolution2Pass(same, same, 5, 5, 1, 0, k, k, 1);
    EXPECT_EQ(Bytes(same), Bytes(apart));

    Ref copy(IUtilConvolution(src));
    ASSERT_MADE(copy);
    EXPECT_EQ(ImageGetFormat(copy), ZT_PIXFMT_RGB);
    EXPECT_EQ(Bytes(copy), Bytes(src));
    IUtilBlend();
}

TEST_F(Convolve, RefusedDestinationsAndKernels)
{
    Ref src = FloatImage(ZT_PIXFMT_FRGBA, 8, 8, [](int, int, int) { return 0.5f; });
    ASSERT_MADE(src);
    Ref smaller(ImageCreate(ZT_PIXFMT_FRGBA, 4, 4));
    ASSERT_MADE(smaller);
    const float sentinel[4] = {9, 9, 9, 9};
    ImageSet(smaller, sentinel);
    ZTresult code =
        CkptBoundary([&] { IUtilConvolution2Pass(src, smaller, 3, 3, 4, 0, kBinomial, kBinomial, 1); });
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(At(smaller, 3, 3, 0), 9.0f);
    Ref bytes(ImageCreate(ZT_PIXFMT_RGBA, 8, 8));
    ASSERT_MADE(bytes);
    code = CkptBoundary([&] { IUtilConvolution2Pass(src, bytes, 3, 3, 4, 0, kBinomial, kBinomial, 1); });
    EXPECT_EQ(code, ZTe_INVALIDARG) << "a float source needs a float destination of its format";
    Ref other(ImageCreate(ZT_PIXFMT_FRGB, 8, 8));
    ASSERT_MADE(other);
    code = CkptBoundary([&] { IUtilConvolution2Pass(src, other, 3, 3, 4, 0, kBinomial, kBinomial, 1); });
    EXPECT_EQ(code, ZTe_INVALIDARG);
    Ref same(ImageCreate(ZT_PIXFMT_FRGBA, 8, 8));
    ASSERT_MADE(same);
    code = CkptBoundary([&] { IUtilConvolution2Pass(src, same, 0, 3, 4, 0, kBinomial, kBinomial, 1); });
    EXPECT_EQ(code, ZTe_INVALIDARG);
    code = CkptBoundary([&] { IUtilConvolution2Pass(src, same, 3, 3, 4, 0, kBinomial, nullptr, 1); });
    EXPECT_EQ(code, ZTe_INVALIDARG);
}

TEST_F(Convolve, EveryBandReportsItsFailure)
{
    ZEZE_ProcessorCountOverride(4);
    Ref src = FloatImage(ZT_PIXFMT_FRGB, 8, 16, [](int, int, int) { return 0.5f; });
    ASSERT_MADE(src);
    DebugCapture capture;
    DBenable(1);
    ZTresult code = ZTe_OK;
    Filter(src, 2, 0, kBinomial, 3, kBinomial, 3, 1, &code);
    DBenable(0);
    EXPECT_EQ(code, static_cast<ZTresult>(0x80000002));
    size_t lines = 0;
    for (size_t at = capture.str().find("allocation failed (size ]"); at != std::string::npos;
         at = capture.str().find("allocation failed (size ]", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << capture.str();
}

} // namespace
