// Pixel conversion: every pair of pixel formats read and written through
// 1 by 1 images, and line translation.
#include <math.h>

#include <optional>
#include <vector>

#include <sollum/pixel.h>

#include "image_test_util.h"

namespace {

const int kFormats[] = {1, 3, 4, 9, 11, 12};
const float kK = 1.0f / 255.0f;

using Bytes = std::vector<uint8_t>;

uint8_t B(float f)
{
    double v = f < 0 ? 0.0 : (f > 1 ? 1.0 : f);
    return static_cast<uint8_t>(lrint(v * 255.0));
}

Bytes FloatBytes(std::initializer_list<float> v)
{
    Bytes out(v.size() * 4);
    memcpy(out.data(), std::data(v), out.size());
    return out;
}

// Representative pixels of each format.
std::vector<Bytes> Samples(int format)
{
    switch (format) {
    case 1:
        return {{0}, {200}, {255}};
    case 3:
        return {{255, 0, 0}, {10, 128, 250}};
    case 4:
        return {{255, 0, 0, 77}, {255, 255, 255, 0}, {1, 2, 3, 4}};
    case 9:
        return {FloatBytes({1.0f}), FloatBytes({0.25f}), FloatBytes({2.0f}), FloatBytes({-0.5f})};
    case 11:
        return {FloatBytes({0.5f, 1.2f, -0.1f}), FloatBytes({0.1f, 0.2f, 0.3f})};
    default:
        return {FloatBytes({2.0f, 2.0f, 2.0f, 1.0f}), FloatBytes({0.5f, 0.0f, 1.0f, 0.75f})};
    }
}

// The pixel as floats (channels of the format, alpha added when missing).
std::vector<float> Channels(int format, const Bytes& px)
{
    std::vector<float> c;
    const int n = format & 7;
    for (int i = 0; i < n; ++i) {
        if (format & 8) {
            float f;
            memcpy(&f, px.data() + 4 * i, 4);
            c.push_back(f);
        } else {
            c.push_back(px[i]);
        }
    }
    return c;
}

// Reading by the read table; nullopt for pairs that do not convert.
std::optional<Bytes> ExpectRead(int format, const Bytes& px, int requested)
{
    if (format == requested)
        return px;
    std::vector<float> c = Channels(format, px);
    if (c.size() == 1)
        c = {c[0], c[0], c[0]};
    const bool isFloat = format & 8;
    if (c.size() == 3)
        c.push_back(isFloat ? 1.0f : 255.0f);
    if (requested == 4) {
        Bytes out;
        for (float v : c)
            out.push_back(isFloat ? B(v) : static_cast<uint8_t>(v));
        return out;
    }
    if (requested == 12) {
        Bytes out(16);
        float f[4];
        for (int i = 0; i < 4; ++i)
            f[i] = isFloat ? c[i] : static_cast<float>(c[i]) * kK;
        memcpy(out.data(), f, 16);
        return out;
    }
    return std::nullopt;
}

// Writing by the write table.
std::optional<Bytes> ExpectWrite(int input, const Bytes& px, int format)
{
    if (input == format)
        return px;
    if (input != 4 && input != 12)
        return std::nullopt;
    std::vector<float> c = Channels(input, px);
    Bytes out;
    if (format == 1) {
        if (input == 4)
            out.push_back(static_cast<uint8_t>((77 * px[0] + 150 * px[1] + 29 * px[2]) >> 8));
        else
            out.push_back(B(static_cast<float>((77.0 * c[0] + 150.0 * c[1] + 29.0 * c[2]) / 256.0)));
        return out;
    }
    if (format == 9) {
        float g = input == 4 ? static_cast<float>((77.0 * px[0] + 150.0 * px[1] + 29.0 * px[2]) / 256.0) * kK
                             : static_cast<float>((77.0 * c[0] + 150.0 * c[1] + 29.0 * c[2]) / 256.0);
        return FloatBytes({g});
    }
    const int n = format & 7;
    for (int i = 0; i < n; ++i) {
        if (format & 8) {
            const float f = input == 4 ? c[i] * kK : c[i];
            Bytes b = FloatBytes({f});
            out.insert(out.end(), b.begin(), b.end());
        } else {
            out.push_back(input == 4 ? static_cast<uint8_t>(c[i]) : B(c[i]));
        }
    }
    return out;
}

class Pixel : public ImageSuite
{};

TEST_F(Pixel, EveryPairReadsByTheReadTable)
{
    for (int format : kFormats) {
        Ref image(ImageCreate(format, 1, 1));
        ASSERT_MADE(image);
        Ref write = Writable(image);
        ASSERT_MADE(write);
        for (const Bytes& px : Samples(format)) {
            ImageSetLine(write, 0, format, px.data());
            for (int requested : kFormats) {
                uint8_t out[16];
                memset(out, 0xA5, sizeof out);
                EXPECT_EQ(ImageGetPixel(image, 0, 0, requested, out), ZTe_OK);
                const std::optional<Bytes> want = ExpectRead(format, px, requested);
                SCOPED_TRACE(testing::Message() << format << " read as " << requested);
                if (!want) {
                    for (uint8_t b : out)
                        EXPECT_EQ(b, 0xA5);
                    continue;
                }
                EXPECT_EQ(Bytes(out, out + want->size()), *want);
                for (size_t i = want->size(); i < sizeof out; ++i)
                    EXPECT_EQ(out[i], 0xA5);
            }
        }
    }
}

TEST_F(Pixel, EveryPairWritesByTheWriteTable)
{
    for (int format : kFormats) {
        Ref image(ImageCreate(format, 1, 1));
        ASSERT_MADE(image);
        Ref write = Writable(image);
        ASSERT_MADE(write);
        const size_t size = static_cast<size_t>(PixelFormatBytes(format));
        for (int input : kFormats) {
            for (const Bytes& px : Samples(input)) {
                const Bytes before(size, 0x5A);
                ImageSetLine(write, 0, format, before.data());
                EXPECT_EQ(ImageSetPixel(write, 0, 0, input, px.data()), ZTe_OK);
                const auto* stored = static_cast<const uint8_t*>(ImageDataLine(image, 0, format, nullptr));
                const std::optional<Bytes> want = ExpectWrite(input, px, format);
                SCOPED_TRACE(testing::Message() << input << " written into " << format);
                EXPECT_EQ(Bytes(stored, stored + size), want ? *want : before);
            }
        }
    }
}

float F(const uint8_t* p, int i)
{
    float f;
    memcpy(&f, p + 4 * i, 4);
    return f;
}

TEST_F(Pixel, ValuesOfTheConversionRules)
{
    uint8_t out[16];
    // Grey 200 as 8-bit and float RGBA.
    Ref grey(ImageCreate(1, 1, 1));
    ASSERT_MADE(grey);
    const uint8_t g = 200;
    ImageSetLine(Writable(grey), 0, 1, &g);
    ImageGetPixel(grey, 0, 0, 4, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{200, 200, 200, 255}));
    ImageGetPixel(grey, 0, 0, 12, out);
    EXPECT_EQ(F(out, 0), 200.0f * kK);
    EXPECT_EQ(F(out, 3), 1.0f);

    // Float RGB (0.5, 1.2, -0.1): 127.5 rounds to 128, clamped at both ends.
    Ref rgb(ImageCreate(11, 1, 1));
    ASSERT_MADE(rgb);
    const float c[3] = {0.5f, 1.2f, -0.1f};
    ImageSetLine(Writable(rgb), 0, 11, c);
    ImageGetPixel(rgb, 0, 0, 4, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{128, 255, 0, 255}));

    // Grey weights 77, 150, 29 (of 256), alpha ignored.
    Ref w = Writable(grey);
    ASSERT_MADE(w);
    const uint8_t cases[][5] = {
        {255, 0, 0, 77, 76}, {0, 255, 0, 0, 149}, {0, 0, 255, 0, 28}, {255, 255, 255, 0, 255}};
    for (const auto& k : cases) {
        ImageSetPixel(w, 0, 0, 4, k);
        EXPECT_EQ(*static_cast<const uint8_t*>(ImageDataLine(grey, 0, 1, nullptr)), k[4]);
    }

    // Float grey keeps 2.0; 8-bit grey clamps it to 255.
    const float two[4] = {2, 2, 2, 1};
    Ref fgrey(ImageCreate(9, 1, 1));
    ASSERT_MADE(fgrey);
    ImageSetPixel(Writable(fgrey), 0, 0, 12, two);
    EXPECT_EQ(F(static_cast<const uint8_t*>(ImageDataLine(fgrey, 0, 9, nullptr)), 0), 2.0f);
    ImageSetPixel(w, 0, 0, 12, two);
    EXPECT_EQ(*static_cast<const uint8_t*>(ImageDataLine(grey, 0, 1, nullptr)), 255);
}

TEST(PixelLine, TranslationMatchesTheOnePixelReads)
{
    ASSERT_EQ(ImageStartup(), 1);
    for (int src : kFormats) {
        for (int dst : {4, 12}) {
            if (src == dst)
                continue;
            std::vector<Bytes> samples = Samples(src);
            Bytes line;
            for (const Bytes& s : samples)
                line.insert(line.end(), s.begin(), s.end());
            const int n = static_cast<int>(samples.size());
            Bytes out(static_cast<size_t>(n) * 16), scratch(static_cast<size_t>(n) * 16);
            ImageLineTranslate(line.data(), out.data(), scratch.data(), src, dst, n);
            size_t at = 0;
            for (const Bytes& s : samples) {
                const Bytes want = *ExpectRead(src, s, dst);
                EXPECT_EQ(Bytes(out.begin() + at, out.begin() + at + want.size()), want)
                    << src << " to " << dst;
                at += want.size();
            }
        }
    }
    ImageShutdown();
}

TEST(PixelLine, TranslationStages)
{
    // Equal formats write nothing.
    uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {};
    uint8_t scratch[64];
    ImageLineTranslate(src, dst, scratch, 4, 4, 2);
    EXPECT_EQ(Bytes(dst, dst + 8), Bytes(8, 0));

    // Grey bytes to float RGB through the scratch line.
    const uint8_t grey[2] = {0, 255};
    float rgb[6];
    ImageLineTranslate(grey, rgb, scratch, 1, 11, 2);
    EXPECT_EQ(std::vector<float>(rgb, rgb + 6), (std::vector<float>{0, 0, 0, 255 * kK, 255 * kK, 255 * kK}));

    // Float RGBA to grey bytes: the float grey, then clamped and rounded.
    const float rgba[8] = {1, 1, 1, 0, 0.5f, 0.5f, 0.5f, 1};
    uint8_t g[2];
    ImageLineTranslate(rgba, g, scratch, 12, 1, 2);
    EXPECT_EQ(Bytes(g, g + 2), (Bytes{255, 128}));

    // 8-bit RGB to RGBA (opaque) and float RGBA to RGB keep their type.
    const uint8_t rgb8[3] = {9, 8, 7};
    uint8_t rgba8[4];
    ImageLineTranslate(rgb8, rgba8, nullptr, 3, 4, 1);
    EXPECT_EQ(Bytes(rgba8, rgba8 + 4), (Bytes{9, 8, 7, 255}));
}

} // namespace
