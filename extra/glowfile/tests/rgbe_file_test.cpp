// The RGBE format: header recognition, pixel coding, run-length packets and
// the two scanline forms, and every way a scanline can be broken.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <limits>
#include <string>
#include <vector>

#include <glowfile/rgbe.h>

namespace {

using Bytes = std::vector<uint8_t>;

// What a write function puts into a stream.
template <class F>
Bytes Written(F write)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    write(f);
    fclose(f);
    Bytes out(data, data + size);
    free(data);
    return out;
}

// A read stream over bytes (which must outlive it).
FILE* Over(const std::string& bytes)
{
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

TEST(RgbePackets, PlanesAreCodedAsTheirRunsAndLiterals)
{
    Bytes distinct(300);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i % 251);
    const Bytes three = {4, 4, 4, 1, 2, 3, 5, 6, 7, 8};
    const struct
    {
        const char* what;
        Bytes plane;
        std::vector<int> counts; // the count bytes of the packets, in order
    } cases[] = {
        {"ten equal bytes", Bytes(10, 9), {138}},
        {"three equal, then seven different", three, {10}},
        {"300 distinct bytes", distinct, {128, 128, 44}},
        {"a short run right at the start, then a long one", {5, 5, 9, 9, 9, 9}, {130, 132}},
        {"a run longer than 127: 127, then a short run", Bytes(130, 1), {255, 131}},
    };
    for (const auto& c : cases) {
        const Bytes out = Written([&](FILE* f) {
            ASSERT_TRUE(rgbe::WritePlane(f, c.plane.data(), static_cast<int>(c.plane.size())));
        });
        std::vector<int> counts;
        Bytes decoded;
        for (size_t i = 0; i < out.size();) {
            const int count = out[i];
            counts.push_back(count);
            if (count > 128) {
                decoded.insert(decoded.end(), static_cast<size_t>(count - 128), out[i + 1]);
                i += 2;
            } else {
                decoded.insert(decoded.end(), out.begin() + static_cast<long>(i) + 1,
                               out.begin() + static_cast<long>(i) + 1 + count);
                i += 1 + static_cast<size_t>(count);
            }
        }
        EXPECT_EQ(counts, c.counts) << c.what;
        EXPECT_EQ(decoded, c.plane) << c.what;
    }
    EXPECT_EQ(Written([&](FILE* f) { rgbe::WritePlane(f, Bytes(10, 9).data(), 10); }), (Bytes{138, 9}));
}

TEST(RgbePixels, ValuesAreCodedToAnEighthOfABitOfTheLargest)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float rgb[3];
        uint8_t rgbe[4];
    } cases[] = {
        {{1.0f, 0.5f, 0.25f}, {128, 64, 32, 129}}, {{1e-33f, 0.0f, 0.0f}, {0, 0, 0, 0}}, // below 1e-32: black
        {{nan, -2.0f, 0.5f}, {0, 0, 128, 128}},    // NaN and negative: 0
        {{inf, 0.0f, 0.0f}, {255, 0, 0, 255}},     // infinity: the largest value
        {{3.0e38f, 1.0f, 0.0f}, {255, 0, 0, 255}}, // past the largest: the largest
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint8_t out[4];
        rgbe::FromFloat(c.rgb, out);
        EXPECT_EQ(Bytes(out, out + 4), Bytes(c.rgbe, c.rgbe + 4))
            << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
    }
    float back[3];
    const uint8_t largest[4] = {255, 0, 0, 255};
    rgbe::ToFloat(largest, back);
    EXPECT_EQ(back[0], rgbe::kMaxValue);
    const uint8_t black[4] = {200, 10, 10, 0};
    rgbe::ToFloat(black, back);
    EXPECT_EQ(back[0], 0.0f) << "an exponent of 0 is black";
    for (float v : {0.001f, 0.37f, 1.0f, 12.5f, 6.5e4f, 3.1e-20f}) {
        const float rgb[3] = {v, v * 0.3f, v * 0.01f};
        uint8_t e[4];
        rgbe::FromFloat(rgb, e);
        rgbe::ToFloat(e, back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], rgb[i], v / 128.0f) << v << " channel " << i;
    }
}

// One scanline of a width: written, then read back.
TEST(RgbeScanlines, TheFormFollowsTheWidthAndEveryWidthReadsBack)
{
    const struct
    {
        int width;
        bool runLength;
    } cases[] = {{7, false}, {8, true}, {32767, true}, {32768, false}, {1, false}};
    for (const auto& c : cases) {
        const size_t w = static_cast<size_t>(c.width);
        std::vector<float> rgb(w * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = i < 3 ? 1.0f : static_cast<float>((i * 37) % 101) / 7.0f; // the first pixel (1, 1, 1)
        Bytes planes(w * 4);
        const Bytes out = Written([&](FILE* f) {
            EXPECT_EQ(rgbe::WriteScanline(f, c.width, rgb.data(), planes.data()), rgbe::Status::kOk);
        });
        ASSERT_GE(out.size(), 4u);
        const Bytes start(out.begin(), out.begin() + 4);
        if (c.runLength) {
            EXPECT_EQ(start, (Bytes{2, 2, uint8_t(c.width >> 8), uint8_t(c.width & 255)})) << c.width;
        } else {
            EXPECT_EQ(start, (Bytes{128, 128, 128, 129})) << c.width;
            EXPECT_EQ(out.size(), w * 4) << c.width;
        }

        const std::string bytes(out.begin(), out.end());
        FILE* in = Over(bytes);
        std::vector<float> back(w * 3);
        EXPECT_EQ(rgbe::ReadScanline(in, c.width, planes.data(), back.data()), rgbe::Status::kOk) << c.width;
        EXPECT_EQ(fgetc(in), EOF) << c.width << ": the whole scanline was read";
        fclose(in);
        for (size_t x = 0; x < w; ++x) {
            uint8_t e[4];
            float want[3];
            rgbe::FromFloat(&rgb[x * 3], e);
            rgbe::ToFloat(e, want);
            ASSERT_EQ(back[x * 3], want[0]) << c.width << " pixel " << x;
            ASSERT_EQ(back[x * 3 + 2], want[2]) << c.width << " pixel " << x;
        }
    }
}

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(RgbeScanlines, BrokenScanlinesFailWithTheirReason)
{
    const std::string literal8 = B({8, 1, 2, 3, 4, 5, 6, 7, 8});
    const std::string run8 = B({136, 200});
    const struct
    {
        const char* what;
        int width;
        std::string bytes;
        rgbe::Status status;
    } cases[] = {
        {"a flat pixel missing", 4, B({128, 128, 128, 129, 1, 2, 3, 129, 5, 5, 5}), rgbe::Status::kReadError},
        {"a scanline start cut", 8, B({2, 2}), rgbe::Status::kReadError},
        {"a start naming width 9", 8, B({2, 2, 0, 9}) + run8 + run8 + run8 + run8, rgbe::Status::kBadWidth},
        {"a count of 0", 8, B({2, 2, 0, 8, 0, 5}), rgbe::Status::kBadData},
        {"a run past the plane", 8, B({2, 2, 0, 8, 137, 5}), rgbe::Status::kBadData},
        {"a literal past the plane", 8, B({2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         rgbe::Status::kBadData},
        {"a run past the rest of a plane", 8, B({2, 2, 0, 8, 132, 1, 133, 2}), rgbe::Status::kBadData},
        {"a packet cut after its count", 8, B({2, 2, 0, 8, 136}), rgbe::Status::kPacketError},
        {"literal bytes missing", 8, B({2, 2, 0, 8, 5, 1, 2}), rgbe::Status::kPacketError},
        {"a plane missing", 8, B({2, 2, 0, 8}) + literal8 + run8 + run8, rgbe::Status::kPacketError},
        {"four whole planes", 8, B({2, 2, 0, 8}) + literal8 + run8 + run8 + B({136, 129}), rgbe::Status::kOk},
    };
    for (const auto& c : cases) {
        FILE* in = Over(c.bytes);
        const size_t w = static_cast<size_t>(c.width);
        Bytes planes(w * 4);
        std::vector<float> rgb(w * 3);
        EXPECT_EQ(rgbe::ReadScanline(in, c.width, planes.data(), rgb.data()), c.status) << c.what;
        fclose(in);
    }
    EXPECT_STREQ(rgbe::StatusText(rgbe::Status::kBadWidth), "Format Error: bad scanline width");
    EXPECT_STREQ(rgbe::StatusText(rgbe::Status::kBadData), "Format Error: bad scanline data");
    EXPECT_STREQ(rgbe::StatusText(rgbe::Status::kReadError), "Read Error.");
    EXPECT_STREQ(rgbe::StatusText(rgbe::Status::kPacketError), "Read Error");
    EXPECT_EQ(rgbe::StatusText(rgbe::Status::kFlatWriteError), nullptr);
}

TEST(RgbeScanlines, ARunLengthRangeScanlineWithoutItsStartIsReadFlat)
{
    // Width 8 in flat pixels: the first does not start with 2, 2 ...
    std::string flat;
    for (int x = 0; x < 8; ++x)
        flat += B({x * 10, 2, 3, 130});
    // ... and one that does, but with the top bit of its third byte set.
    std::string marked = B({2, 2, 0x80, 129});
    for (int x = 1; x < 8; ++x)
        marked += B({1, 1, 1, 129});
    for (const std::string& bytes : {flat, marked}) {
        FILE* in = Over(bytes);
        Bytes planes(32);
        float rgb[24];
        EXPECT_EQ(rgbe::ReadScanline(in, 8, planes.data(), rgb), rgbe::Status::kOk);
        EXPECT_EQ(fgetc(in), EOF);
        fclose(in);
        float first[3];
        rgbe::ToFloat(reinterpret_cast<const uint8_t*>(bytes.data()), first);
        EXPECT_EQ(rgb[0], first[0]);
        EXPECT_EQ(rgb[2], first[2]);
    }
}

TEST(RgbeHeader, RecognitionAndTheResolutionLine)
{
    const std::string format = "FORMAT=32-bit_rle_rgbe\n";
    const struct
    {
        const char* what;
        std::string text;
        bool ok;
        int width, height;
    } cases[] = {
        {"the saver's header",
         "#?RADIANCE\n# Made with Tulo 4\n" + format + "GAMMA=2.2\nEXPOSURE=0\n\n-Y 2 +X 3\n", true, 3, 2},
        {"+X first: the first number is still the height", "#?RGBE\n" + format + "\n+X 4 +Y 3\n", true, 3, 4},
        {"no FORMAT line", "#?RADIANCE\nGAMMA=1\n\n-Y 2 +X 3\n", false, 0, 0},
        {"the FORMAT line ended by CR LF", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\r\n\n-Y 2 +X 3\n", false, 0,
         0},
        {"the file ends inside the header", "#?RADIANCE\n" + format, false, 0, 0},
        {"no program line", "RADIANCE\n" + format + "\n-Y 2 +X 3\n", false, 0, 0},
        {"a program line past 255 bytes", "#?" + std::string(300, 'R') + "\n" + format + "\n-Y 1 +X 1\n",
         false, 0, 0},
        {"a long header line is skipped", "#?A\n" + std::string(600, 'a') + "\n" + format + "\n-Y 1 +X 2\n",
         true, 2, 1},
        {"a comment line past 255 bytes", "#?A\n# " + std::string(400, 'c') + "\n" + format + "\n-Y 1 +X 2\n",
         true, 2, 1},
        {"a zero byte ends the header", "#?A\n" + format + std::string(1, '\0') + "\n-Y 1 +X 2\n", true, 2,
         1},
        {"no resolution line", "#?A\n" + format + "\n", false, 0, 0},
        {"a resolution line without its newline", "#?A\n" + format + "\n-Y 1 +X 2", false, 0, 0},
        {"a resolution line of neither form", "#?A\n" + format + "\n-X 1 +Y 2\n", false, 0, 0},
        {"a height of 0", "#?A\n" + format + "\n-Y 0 +X 2\n", false, 0, 0},
        {"a negative width", "#?A\n" + format + "\n-Y 2 +X -3\n", false, 0, 0},
        {"a width past the image line limit", "#?A\n" + format + "\n-Y 1 +X 134217728\n", false, 0, 0},
        {"the widest width", "#?A\n" + format + "\n-Y 1 +X 134217727\n", true, 134217727, 1},
        {"a number past an int", "#?A\n" + format + "\n-Y 99999999999 +X 1\n", false, 0, 0},
    };
    for (const auto& c : cases) {
        FILE* in = Over(c.text);
        rgbe::Header header;
        int w = 0, h = 0;
        EXPECT_EQ(rgbe::ReadHeader(in, &header, &w, &h), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.what;
            EXPECT_EQ(h, c.height) << c.what;
            EXPECT_EQ(fgetc(in), EOF) << c.what << ": at the first scanline";
        }
        fclose(in);
    }
}

TEST(RgbeHeader, GammaExposureCommentAndProgramType)
{
    const std::string text = "#?RADIANCE extra\n# first\nGAMMA= 2.2\n# Made with Tulo 4\nEXPOSURE=0.5\n"
                             "FORMAT=32-bit_rle_rgbe\nPRIMARIES=0.64 0.33\n\n-Y 1 +X 1\n";
    FILE* in = Over(text);
    rgbe::Header header;
    int w = 0, h = 0;
    ASSERT_TRUE(rgbe::ReadHeader(in, &header, &w, &h));
    fclose(in);
    EXPECT_STREQ(header.programType, "RADIANCE");
    EXPECT_STREQ(header.comment, "# Made with Tulo 4\n") << "a later comment replaces an earlier one";
    EXPECT_EQ(header.gamma, 2.2f);
    EXPECT_EQ(header.exposure, 0.5f);
    EXPECT_EQ(header.flags,
              rgbe::Header::kProgramType | rgbe::Header::kComment | rgbe::Header::kGamma
                  | rgbe::Header::kExposure);

    const Bytes out = Written([](FILE* f) { ASSERT_TRUE(rgbe::WriteHeader(f, 2.2f, 3, 2)); });
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "#?RADIANCE\n# Made with Tulo 4\nFORMAT=32-bit_rle_rgbe\nGAMMA=2.2\nEXPOSURE=0\n\n-Y 2 +X 3\n");
}

} // namespace
