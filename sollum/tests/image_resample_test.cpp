// Resampling: filter weights, the threaded and single-threaded forms, the
// filter table cache.
#include <math.h>

#include <random>
#include <vector>

#include <sollum/resample.h>

#include "image_test_util.h"

namespace {

class Resample : public ImageSuite
{};

// A one-line float grey image holding the values.
Ref Row(const std::vector<float>& v)
{
    Ref image(ImageCreate(9, static_cast<int>(v.size()), 1));
    Ref write = Writable(image);
    if (!write)
        return Ref(); // not made: the caller stops
    ImageSetLine(write, 0, 9, v.data());
    return image;
}

std::vector<float> RowOf(void* image)
{
    const int w = ImageWidth(image);
    const auto* line = static_cast<const float*>(ImageDataLine(image, 0, 9, nullptr));
    return std::vector<float>(line, line + w);
}

// dst pixel m's weight of source pixel i, read by resampling one-hot rows.
double Weight(int mode, int srcSize, int dstSize, int m, int i)
{
    std::vector<float> v(static_cast<size_t>(srcSize), 0.0f);
    v[static_cast<size_t>(i)] = 1.0f;
    Ref src = Row(v);
    Ref dst(ImageCreate(9, dstSize, 1));
    if (!src || !dst)
        return -1.0; // not made: no weight
    ImageResample(dst, src, mode, 0, 0, 1, 1);
    return RowOf(dst)[static_cast<size_t>(m)];
}

TEST_F(Resample, FilterWeights)
{
    // Enlarging takes the nearest pixel: indices (1 + 2m) / 4.
    Ref src = Row({0.25f, 0.75f});
    ASSERT_MADE(src);
    Ref dst(ImageCreate(9, 4, 1));
    ASSERT_MADE(dst);
    ImageResample(dst, src, RESAMPLE_BOX, 0, 0, 1, 1);
    EXPECT_EQ(RowOf(dst), (std::vector<float>{0.25f, 0.25f, 0.75f, 0.75f}));

    struct Case
    {
        int mode, src, dst, m, i;
        double weight;
    };
    const double g = sqrt(2 * M_PI);
    const double g0 = g * exp(-0.125), g2 = g * exp(-1.125);
    const Case cases[] = {{RESAMPLE_BOX, 3, 2, 0, 0, 2.0 / 3},
                          {RESAMPLE_BOX, 3, 2, 0, 1, 1.0 / 3},
                          {RESAMPLE_BOX, 3, 2, 0, 2, 0},
                          {RESAMPLE_BOX, 3, 2, 1, 1, 1.0 / 3},
                          {RESAMPLE_BOX, 3, 2, 1, 2, 2.0 / 3},
                          {RESAMPLE_BOX, 4, 2, 1, 2, 0.5},
                          {RESAMPLE_BOX, 4, 2, 1, 3, 0.5},
                          {RESAMPLE_BOX, 4, 2, 0, 2, 0},
                          // Gaussian 4 to 2: sigma 1, pixel 0 keeps sources 0, 1 and 2.
                          {RESAMPLE_GAUSSIAN, 4, 2, 0, 0, g0 / (2 * g0 + g2)},
                          {RESAMPLE_GAUSSIAN, 4, 2, 0, 1, g0 / (2 * g0 + g2)},
                          {RESAMPLE_GAUSSIAN, 4, 2, 0, 2, g2 / (2 * g0 + g2)},
                          {RESAMPLE_GAUSSIAN, 4, 2, 0, 3, 0},
                          {RESAMPLE_NEAREST, 4, 2, 0, 1, 1},
                          {RESAMPLE_NEAREST, 4, 2, 1, 3, 1},
                          {RESAMPLE_NEAREST, 4, 2, 1, 2, 0},
                          // Unknown modes give no contributors when shrinking.
                          {7, 4, 2, 0, 0, 0},
                          {7, 4, 2, 1, 3, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Weight(c.mode, c.src, c.dst, c.m, c.i), c.weight, 1e-6)
            << c.mode << ": " << c.src << " to " << c.dst << ", pixel " << c.m << " from " << c.i;
}

Ref Noise(int format, int w, int h, unsigned seed)
{
    Ref image(ImageCreate(format, w, h));
    Ref write = Writable(image);
    if (!write)
        return Ref(); // not made: the caller stops
    std::mt19937 rng(seed);
    const int px = PixelFormatBytes(format);
    std::vector<uint8_t> line(static_cast<size_t>(w * px));
    for (int y = 0; y < h; ++y) {
        if (format & 8) {
            auto* f = reinterpret_cast<float*>(line.data());
            for (int i = 0; i < w * (format & 7); ++i)
                f[i] = static_cast<float>(rng() % 1000) / 800.0f;
        } else {
            for (uint8_t& b : line)
                b = static_cast<uint8_t>(rng());
        }
        ImageSetLine(write, y, format, line.data());
    }
    return image;
}

std::vector<uint8_t> Pixels(void* image)
{
    const int w = ImageWidth(image), h = ImageHeight(image), f = ImageGetFormat(image);
    std::vector<uint8_t> all;
    for (int y = 0; y < h; ++y) {
        const auto* line = static_cast<const uint8_t*>(ImageDataLine(image, y, f, nullptr));
        all.insert(all.end(), line, line + static_cast<size_t>(w * PixelFormatBytes(f)));
    }
    return all;
}

TEST_F(Resample, EqualSizesCopyExactly)
{
    for (int mode : {RESAMPLE_BOX, RESAMPLE_GAUSSIAN}) {
        Ref src = Noise(4, 13, 7, 1);
        ASSERT_MADE(src);
        Ref dst(ImageCreate(4, 13, 7));
        ASSERT_MADE(dst);
        ImageResample(dst, src, mode, 0, 0, 1, 1);
        EXPECT_EQ(Pixels(dst), Pixels(src));
    }
}

TEST_F(Resample, ThreadsGiveTheSinglePassPixels)
{
    struct Case
    {
        int srcFormat, w, h, dstFormat, wd, hd, mode;
    };
    const Case cases[] = {
        {4, 211, 150, 4, 67, 41, RESAMPLE_GAUSSIAN},
        {4, 211, 150, 4, 100, 90, RESAMPLE_BOX},
        {12, 90, 120, 12, 37, 50, RESAMPLE_GAUSSIAN},
        {4, 40, 30, 4, 97, 71, RESAMPLE_BOX},
        // An 8-bit grey source read for a float destination translates both
        // channels and type: each thread uses its own scratch.
        {1, 150, 160, 12, 61, 59, RESAMPLE_BOX},
        {3, 120, 90, 9, 50, 40, RESAMPLE_GAUSSIAN},
    };
    for (const Case& c : cases) {
        Ref src = Noise(c.srcFormat, c.w, c.h, 7);
        ASSERT_MADE(src);
        Ref threaded(ImageCreate(c.dstFormat, c.wd, c.hd));
        ASSERT_MADE(threaded);
        Ref single(ImageCreate(c.dstFormat, c.wd, c.hd));
        ASSERT_MADE(single);
        ImageResample(threaded, src, c.mode, 0, 0, 1, 1);
        ImageResample_ST(single, src, c.mode, 0, 0, 1, 1);
        EXPECT_EQ(Pixels(threaded), Pixels(single)) << c.srcFormat << " to " << c.dstFormat;
    }
    // Indexed sources are read one thread at a time.
    Ref index(ImageIndexCreate(4, 3, 64, 64));
    ASSERT_MADE(index);
    Ref iw(XObjectQuery(index, GUIDLookup(ZT_GUID_INDEXIMAGEWRITE)));
    ASSERT_MADE(iw);
    for (int i = 0; i < 4; ++i) {
        const uint8_t c[3] = {static_cast<uint8_t>(60 * i), 10, static_cast<uint8_t>(250 - 60 * i)};
        ImageSetMap(iw, i, 3, c);
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ImageSetIndex(iw, x, y, (x * 7 + y * 3) % 4);
    Ref a(ImageCreate(12, 30, 20)), b(ImageCreate(12, 30, 20));
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ImageResample(a, index, RESAMPLE_GAUSSIAN, 0, 0, 1, 1);
    ImageResample_ST(b, index, RESAMPLE_GAUSSIAN, 0, 0, 1, 1);
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST_F(Resample, EightBitPathsRoundAfterEachPass)
{
    // Box 3 to 2 of 0, 255, 0: 85 after rounding, both directions.
    Ref src(ImageCreate(1, 3, 3));
    ASSERT_MADE(src);
    Ref w = Writable(src);
    ASSERT_MADE(w);
    const uint8_t rows[3][3] = {{0, 255, 0}, {255, 255, 255}, {0, 255, 0}};
    for (int y = 0; y < 3; ++y)
        ImageSetLine(w, y, 1, rows[y]);
    Ref dst(ImageCreate(4, 2, 2));
    ASSERT_MADE(dst);
    ImageResample(dst, src, RESAMPLE_BOX, 0, 0, 1, 1);
    uint8_t px[4];
    ImageGetPixel(dst, 0, 0, 4, px);
    // horizontal: row 0 -> 85, row 1 -> 255; vertical: 2/3 * 85 + 1/3 * 255 = 141.67
    EXPECT_EQ(px[0], 142);
    EXPECT_EQ(px[3], 255);
}

TEST_F(Resample, CacheCountsHitsAndMisses)
{
    auto slot = [](int mode, int s, int d) {
        return ((static_cast<uint32_t>(mode) << 28) | (static_cast<uint32_t>(s) << 14)
                | static_cast<uint32_t>(d))
            % 499;
    };
    // Two widths whose tables fall in one slot; the heights' table elsewhere.
    ASSERT_EQ(slot(1, 1000, 10), slot(1, 1000, 509));
    ASSERT_NE(slot(1, 1000, 10), slot(0, 1, 1));
    Ref src(ImageCreate(9, 1000, 1));
    ASSERT_MADE(src);
    Ref a(ImageCreate(9, 10, 1)), b(ImageCreate(9, 509, 1));
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    ImageResample(a, src, RESAMPLE_BOX, 0, 0, 1, 1);
    int gen0, hit0, miss0, gen, hit, miss;
    ImageResampleCacheCounts(&gen0, &hit0, &miss0);
    ImageResample(a, src, RESAMPLE_BOX, 0, 0, 1, 1);
    ImageResampleCacheCounts(&gen, &hit, &miss);
    EXPECT_EQ(hit - hit0, 2);
    EXPECT_EQ(gen - gen0 + miss - miss0, 0);
    ImageResample_ST(b, src, RESAMPLE_BOX, 0, 0, 1, 1);
    ImageResample(a, src, RESAMPLE_BOX, 0, 0, 1, 1);
    ImageResampleCacheCounts(&gen, &hit, &miss);
    EXPECT_EQ(miss - miss0, 2);
    EXPECT_EQ(hit - hit0, 4);
}

TEST_F(Resample, DestinationMustBeWritable)
{
    Ref src(ImageCreate(4, 4, 4));
    ASSERT_MADE(src);
    Ref index(ImageIndexCreate(4, 4, 2, 2));
    ASSERT_MADE(index);
    const ZTresult code = CkptBoundary([&] { ImageResample(index, src, RESAMPLE_BOX, 0, 0, 1, 1); });
    EXPECT_EQ(code, ZTe_NOINTERFACE);
}

// A null image (a failed make handed on) is refused, through both forms and
// the image service, and nothing is read through it.
TEST_F(Resample, AMissingImageIsRefused)
{
    Ref image(ImageCreate(4, 4, 4));
    ASSERT_MADE(image);
    Ref service = ImageService();
    ASSERT_MADE(service);
    auto* raw = static_cast<IZtImageService*>(service.get());
    for (const bool dstMissing : {true, false}) {
        SCOPED_TRACE(dstMissing ? "no destination" : "no source");
        void* dst = dstMissing ? nullptr : image.get();
        void* src = dstMissing ? image.get() : nullptr;
        EXPECT_EQ(CkptBoundary([&] { ImageResample(dst, src, RESAMPLE_BOX, 0, 0, 1, 1); }), ZTe_INVALIDARG);
        EXPECT_EQ(CkptBoundary([&] { ImageResample_ST(dst, src, RESAMPLE_BOX, 0, 0, 1, 1); }), ZTe_INVALIDARG);
        EXPECT_EQ(raw->table->Resample(raw, dst, src, RESAMPLE_BOX, 0, 0, 1, 1), ZTe_INVALIDARG);
    }
}

} // namespace
