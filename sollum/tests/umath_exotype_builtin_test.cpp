// The built-in value types: display and raw text, parsing, steps, detents
// and stream forms, one table per type.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/timesys.h>
#include <sollum/units.h>

#include "umath_stream_util.h"
#include "umath_test_util.h"

namespace {

using ValueTypes = ValueStreamTest;

const double kDeg = M_PI / 180.0;

// Text rows: a stored number, the buffer length, its display and raw text.
struct TextRow
{
    double value;
    int length;
    const char* display;
    const char* raw;
};

// Parse rows: a text, display (0) or raw (1) parsing, the stored number.
struct ParseRow
{
    const char* text;
    int raw;
    double value;
};

// Step rows: start, count, flags, result.
struct StepRow
{
    double start;
    int32_t count;
    uint32_t flags;
    double result;
};

struct DetentRow
{
    double value;
    int detent;
};

void CheckDoubleType(const char* typeName, std::initializer_list<TextRow> texts,
                     std::initializer_list<ParseRow> parses, std::initializer_list<StepRow> steps,
                     std::initializer_list<DetentRow> detents)
{
    SCOPED_TRACE(typeName);
    Value v(typeName);
    ASSERT_NE(v.raw(), nullptr);
    EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_FLOAT);
    for (const TextRow& r : texts) {
        v.d() = r.value;
        EXPECT_EQ(v.Text(r.length), r.display) << r.value;
        EXPECT_EQ(v.Raw(r.length), r.raw) << r.value;
        // Stream form: one 32-bit float, widened again on reading.
        StreamedCopy back(v);
        EXPECT_EQ(back.answer(), 1) << r.value;
        EXPECT_EQ(back.d(), static_cast<double>(static_cast<float>(r.value))) << r.value;
    }
    for (const ParseRow& r : parses) {
        v.d() = 12345;
        EXPECT_EQ(r.raw ? v.ParseRaw(r.text) : v.Parse(r.text), 1) << r.text;
        EXPECT_NEAR(v.d(), r.value, 1e-9 * (1 + fabs(r.value))) << r.text;
    }
    for (const StepRow& r : steps) {
        v.d() = r.start;
        EXPECT_EQ(v.Step(r.count, r.flags), 1);
        EXPECT_NEAR(v.d(), r.result, 1e-12) << r.start << " by " << r.count << " flags " << r.flags;
    }
    for (const DetentRow& r : detents) {
        v.d() = r.value;
        EXPECT_EQ(v.Detent(), r.detent) << r.value;
    }
}

TEST_F(ValueTypes, Float)
{
    CheckDoubleType("float",
                    {
                        {1.0, 256, "1.0", "1.0"},
                        {1.23456, 256, "1.2346", "1.2346"},
                        {-0.00001, 256, "0.0", "0.0"},
                        {-0.0, 256, "0.0", "0.0"},
                        {-2.5, 256, "-2.5", "-2.5"},
                        {2e21, 256, "2e+21", "2e+21"},
                        {123.5, 4, "***", "***"},
                        {12.0, 4, "12", "12"}, // no room left for the suffix
                    },
                    {
                        {"2^3", 0, 8},
                        {"-(1+2)*2", 0, -6},
                        {"1+", 0, 1},
                        {"3)", 0, 3},
                        {"", 0, 0},
                        {"-1.5e3", 1, -1500},
                        {"abc", 1, 0},
                        {"2*3", 1, 2}, // raw text is a plain number
                    },
                    {
                        {1.0, 1, 0, 1.01},
                        {1.0, 1, EXOSTEP_FINE, 1.0001},
                        {1.0, 1, EXOSTEP_COARSE, 2.0},
                        {0.0, 1, 0, 0.001},
                        {1.004, 0, 0, 1.0},  // a count of 0 only snaps
                        {37.0, -2, 0, 36.6}, // steps of 0.2 below 100
                    },
                    {{2.0, 2}, {4.0, 1}, {2.5, 0}, {0.0, 1}, {-20.0, 2}});
}

TEST_F(ValueTypes, UVCoordAndFPixel)
{
    CheckDoubleType("uvcoord", {{0.5, 256, "0.5", "0.5"}}, {{"1/4", 0, 0.25}}, {{0.5, 1, 0, 0.505}},
                    {{0.5, 2}});
    CheckDoubleType("fpixel",
                    {{1.5, 256, "1.5 pixels", "1.5"},
                     {2.0, 256, "2.0 pixels", "2.0"},
                     {1.2345, 256, "1.235 pixels", "1.235"}},
                    {{"12 pixels", 0, 12}, {"3*2", 0, 6}, {"4.5", 1, 4.5}}, {{10.0, 1, 0, 10.1}},
                    {{10.0, 2}});
}

TEST_F(ValueTypes, Percent)
{
    CheckDoubleType("percent",
                    {{0.5, 256, "50.0 %", "0.5"},
                     {0.123456, 256, "12.3456 %", "0.1235"},
                     {1.0, 5, "** %", "1.0"},
                     {10.0, 5, "** %", "10.0"}},
                    {{"50", 0, 0.5}, {"50%", 0, 0.5}, {"50%*2", 0, 1.0}, {"50+10%", 0, 0.6}, {"0.5", 1, 0.5}},
                    {{0.123, 1, 0, 0.13},
                     {0.123, 1, EXOSTEP_FINE, 0.1231},
                     {0.123, 1, EXOSTEP_COARSE, 0.15},
                     {0.5, -1, 0, 0.495}},
                    {{1.0, 2}, {2.0, 2}, {0.1, 1}, {0.123, 0}});
}

TEST_F(ValueTypes, Angle)
{
    CheckDoubleType("angle",
                    {{M_PI / 2, 256, "90.0 \xB0", "90.0"},
                     {M_PI, 256, "180.0 \xB0", "180.0"},
                     {-M_PI / 4, 256, "-45.0 \xB0", "-45.0"},
                     {M_PI, 10, "180 \xB0", "180.0"},
                     {M_PI, 8, "** \xB0", "180.0"}},
                    {{"90", 0, M_PI / 2},
                     {"30 15'", 0, 30.25 * kDeg},
                     {"30\xB0"
                      "15'",
                      0, 30.25 * kDeg},
                     {"30 15'30\"", 0, (30 + 15.5 / 60) * kDeg},
                     {"180", 1, M_PI},
                     {"-90", 1, -M_PI / 2}},
                    {{1 * kDeg, 1, EXOSTEP_COARSE, 5 * kDeg},
                     {1 * kDeg, 1, 0, 1.1 * kDeg},
                     {1 * kDeg, 1, EXOSTEP_FINE, 1.001 * kDeg},
                     {1.04 * kDeg, 0, 0, 1.0 * kDeg}},
                    {{90 * kDeg, 2}, {-180 * kDeg, 2}, {30 * kDeg, 1}, {45 * kDeg, 1}, {10 * kDeg, 0}});
    Value a("angle");
    EXPECT_EQ(a.ParseRaw(nullptr), 1);
    EXPECT_EQ(a.d(), 0.0);
}

TEST_F(ValueTypes, DistanceInTheStartUnitSystem)
{
    CheckDoubleType("distance",
                    {{1.5, 20, "1.5 m", "1.5"},
                     {0.0004, 20, "400 um", "0.0004"},
                     {-2.0, 20, "-2 m", "-2.0"},
                     {1500.0, 20, "1.5 km", "1500.0"},
                     {0.0, 20, "0 m", "0.0"},
                     {0.0123, 20, "12.3 mm", "0.0123"}},
                    {{"2 + 50cm", 0, 2.5}, {"3ft*2", 0, 1.8288}, {"2", 0, 2.0}, {"2.5", 1, 2.5}},
                    {{1.0, 1, 0, 1.01}, {1.0, 1, EXOSTEP_COARSE, 2.0}},
                    {{1.0, 2}, {0.0, 1}, {4.0, 1}, {2.5, 0}});
    Value d("distance");
    d.d() = 0.37;
    EXPECT_EQ(d.Step(1, EXOSTEP_UNITS, 0.37), 1); // steps of the scale's nice step, 0.5 m
    EXPECT_DOUBLE_EQ(d.d(), 1.0);
}

TEST_F(ValueTypes, TimeInSeconds)
{
    CheckDoubleType(
        "time",
        {{2.0, 256, "2.0 s", "2.0"}, {1.23456, 256, "1.235 s", "1.2346"}, {-0.0001, 256, "0.0 s", "-0.0001"}},
        {{"2s + 15f", 0, 2.5}, {"45", 0, 45}, {"1.5", 1, 1.5}},
        {{1.0, 1, 0, 31.0 / 30}, {1.0, 1, EXOSTEP_COARSE, 2.0}, {1.0, 1, EXOSTEP_FINE, 31.0 / 30}},
        {{10.0, 2}, {3.0, 1}, {3.01, 1}, {3.5, 0}});
}

TEST_F(ValueTypes, LightInRadiance)
{
    CheckDoubleType("light", {{1.0, 256, "1.0 W/srm2", "1.0"}, {0.12345, 256, "0.123 W/srm2", "0.1235"}},
                    {{"179 cd/m2", 0, 1.0}, {"1 W/srm2", 0, 1.0}, {"2", 0, 2.0}, {"3 CD/M2", 0, 3.0 / 179}},
                    {{1.0, 1, 0, 1.01}}, {{2.0, 2}});
}

TEST_F(ValueTypes, ColourComponentAsNumber)
{
    CheckDoubleType("color1",
                    {{0.5, 256, "0.5", "0.5"}, {1.0, 256, "1.0", "1.0"}, {0.333, 256, "0.33", "0.333"}},
                    {{"0.25*2", 0, 0.5}, {"0.75", 1, 0.75}}, {{0.5, 1, 0, 0.505}}, {{1.0, 2}});
}

// Integer rows: stored value, display and raw text.
struct IntTextRow
{
    int32_t value;
    const char* display;
    const char* raw;
};

struct IntParseRow
{
    const char* text;
    int raw;
    int32_t value;
};

void CheckIntType(const char* typeName, std::initializer_list<IntTextRow> texts,
                  std::initializer_list<IntParseRow> parses)
{
    SCOPED_TRACE(typeName);
    Value v(typeName);
    ASSERT_NE(v.raw(), nullptr);
    EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_INTEGER);
    for (const IntTextRow& r : texts) {
        v.i() = r.value;
        EXPECT_EQ(v.Text(), r.display) << r.value;
        EXPECT_EQ(v.Raw(), r.raw) << r.value;
        // Stream form: stored as it is (no clamping on reading).
        StreamedCopy back(v);
        EXPECT_EQ(back.answer(), 1) << r.value;
        EXPECT_EQ(back.i(), r.value) << r.value;
    }
    for (const IntParseRow& r : parses) {
        v.i() = 12345;
        EXPECT_EQ(r.raw ? v.ParseRaw(r.text) : v.Parse(r.text), 1) << r.text;
        EXPECT_EQ(v.i(), r.value) << r.text;
    }
}

TEST_F(ValueTypes, Integer)
{
    CheckIntType("integer", {{-12, "-12", "-12"}, {0, "0", "0"}},
                 {{"  -12", 0, -12},
                  {"abc", 0, 0},
                  {"2*3+1", 0, 7},
                  {"7/2", 0, 4},
                  {"5/2", 0, 2},
                  {"3.9", 1, 3},
                  {"  -8x", 1, -8},
                  {"x", 1, 0},
                  {"1e30", 0, INT32_MAX}});
    Value v("integer");
    const struct
    {
        int32_t value;
        int detent;
    } detents[] = {{100, 2}, {30, 1}, {7, 0}, {-50, 2}, {-20, 1}, {0, 2}};
    for (const auto& r : detents) {
        v.i() = r.value;
        EXPECT_EQ(v.Detent(), r.detent) << r.value;
    }
    v.i() = 5;
    EXPECT_EQ(v.Step(3, EXOSTEP_COARSE), 1); // flags are ignored
    EXPECT_EQ(v.i(), 8);
    v.i() = INT32_MAX;
    v.Step(1); // wraps like the stored word, without undefined behaviour
    EXPECT_EQ(v.i(), INT32_MIN);
    v.i() = 7;
    double factor = 1.5;
    v.type()->modify(v.type(), v.raw(), EXOOP_SCALE, &factor);
    EXPECT_EQ(v.i(), 11); // 10.5 + 0.5, truncated
}

TEST_F(ValueTypes, Pixel)
{
    CheckIntType("pixel", {{12, "12 pixels", "12"}},
                 {{"-5", 0, 0}, {"12 pixels", 0, 12}, {"2.5", 0, 2}, {"7", 1, 7}});
}

TEST_F(ValueTypes, Boolean)
{
    CheckIntType("boolean", {{1, "True", "true"}, {0, "False", "false"}},
                 {{"YES", 0, 1},
                  {"On", 0, 1},
                  {"TRUE", 1, 1},
                  {"2", 0, 1},
                  {"0", 0, 0},
                  {"no", 1, 0},
                  {"-1", 0, 0},
                  {"truex", 0, 0}});
    Value v("boolean");
    int32_t seven = 7;
    v.type()->modify(v.type(), v.raw(), EXOOP_COPY, &seven);
    EXPECT_EQ(v.i(), 1);
}

TEST_F(ValueTypes, Axis)
{
    CheckIntType("axis",
                 {{0, "X", "x"}, {1, "Y", "y"}, {2, "Z", "z"}, {5, "ERROR", "ERROR"}, {-1, "ERROR", "ERROR"}},
                 {{"Y", 0, 1}, {"z", 1, 2}, {"7", 0, 2}, {"1", 0, 1}, {"-1", 0, 0}, {"w", 0, 0}});
    Value v("axis");
    int32_t nine = 9;
    v.type()->modify(v.type(), v.raw(), EXOOP_RAW, &nine);
    EXPECT_EQ(v.i(), 2);
}

TEST_F(ValueTypes, Memory)
{
    Value v("memory");
    EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_FLOAT);
    const struct
    {
        double bytes;
        int length;
        const char* display;
        const char* raw;
    } texts[] = {
        {1536, 256, "1.5 K", "1536"},
        {1048576, 256, "1 MB", "1048576"},
        {3221225472.0, 256, "3 GB", "3221225472"},
        {1234567, 256, "1.18 MB", "1234567"},
        // The unit keeps its room in a short buffer; the number gives way.
        {1234567, 6, "** MB", "12345"},
        {1234567, 4, " MB", "123"},
        {1536, 2, " ", "1"},
    };
    for (const auto& r : texts) {
        v.d() = r.bytes;
        EXPECT_EQ(v.Text(r.length), r.display) << r.bytes << " in " << r.length;
        EXPECT_EQ(v.Raw(r.length), r.raw) << r.bytes << " in " << r.length;
        StreamedCopy back(v); // a whole double
        EXPECT_EQ(back.answer(), 1);
        EXPECT_EQ(back.d(), r.bytes);
    }
    const struct
    {
        const char* text;
        int raw;
        double bytes;
    } parses[] = {
        {"2", 0, 2147483648.0}, {"512 K", 0, 524288}, {"1.5 MB", 0, 1572864}, {"-3 K", 0, 0},
        {"100b", 0, 100},       {"4096", 1, 4096},    {"-5", 1, 0},
    };
    for (const auto& r : parses) {
        EXPECT_EQ(r.raw ? v.ParseRaw(r.text) : v.Parse(r.text), 1);
        EXPECT_EQ(v.d(), r.bytes) << r.text;
    }
    v.d() = 2048;
    EXPECT_EQ(v.Detent(), 2);
    v.d() = 1000;
    EXPECT_EQ(v.Detent(), 0);
    v.d() = 0;
    v.Step(1);
    EXPECT_EQ(v.d(), 8388608);
    v.Step(1, EXOSTEP_FINE);
    EXPECT_EQ(v.d(), 8388608 + 524288);
    v.Step(-1, EXOSTEP_COARSE);
    EXPECT_EQ(v.d(), 0); // clamped
    // A negative count in a stream reads as 0.
    v.d() = 5;
    const std::string minusFive = ValueBlockBytes(std::string("\xC0\x14\0\0\0\0\0\0", 8));
    EXPECT_EQ(StreamIn(v.type(), v.raw(), minusFive), 1);
    EXPECT_EQ(v.d(), 0);
}

TEST_F(ValueTypes, StringAndFilePath)
{
    for (const char* name : {"string", "filepath"}) {
        SCOPED_TRACE(name);
        Value v(name);
        auto* text = static_cast<ExoText*>(v.raw());
        EXPECT_EQ(text->capacity, 256);
        EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_STRING);

        const std::string s255(255, 'a'), s256(256, 'b');
        v.Parse(s255.c_str());
        EXPECT_EQ(text->capacity, 256);
        EXPECT_EQ(v.Raw(), s255);
        v.ParseRaw(s256.c_str());
        EXPECT_EQ(text->capacity, 257);
        EXPECT_EQ(v.Text(300), s256);

        v.Parse("abcdefghij");
        EXPECT_EQ(v.Text(8), "abcdefg");
        EXPECT_EQ(reinterpret_cast<char*>(v.type()->query(v.type(), v.raw(), EXOOP_RAW, nullptr)),
                  text->buffer);

        Value w(name);
        w.Parse("abcdefghik");
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), -1);
        w.Parse("\xE9");
        v.Parse("z");
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), -1); // bytes are unsigned
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COPY, w.raw()), 1);
        EXPECT_EQ(v.Raw(), "\xE9");
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), 0);
        v.Parse(nullptr);
        EXPECT_EQ(v.Raw(), "");

        // Stream form: a block-format string, read whole even when longer
        // than the fresh value's buffer.
        for (const std::string& t : {std::string(), std::string("\xE9t\xE9"), s256, std::string(3000, 'p')}) {
            v.Parse(t.c_str());
            StreamedCopy back(v);
            EXPECT_EQ(back.answer(), 1) << t.size();
            EXPECT_EQ(back.Raw(4000), t);
        }
        // Reading replaces a longer text.
        v.Parse(s256.c_str());
        Value shorter(name);
        shorter.Parse("ab");
        EXPECT_EQ(StreamIn(v.type(), v.raw(), StreamOut(shorter.type(), shorter.raw())), 1);
        EXPECT_EQ(v.Raw(), "ab");
    }
}

int s_failNext;

int FailLarge(size_t size)
{
    return s_failNext && size > 1000;
}

TEST_F(ValueTypes, AFailedGrowthKeepsTheOldText)
{
    Value v("string");
    v.Parse("kept");
    const std::string big(5000, 'x');
    s_failNext = 1;
    StdAllocFailHook old = StdSetAllocFailHook(FailLarge);
    const ZTresult code = CkptBoundary([&] { v.Parse(big.c_str()); });
    StdSetAllocFailHook(old);
    s_failNext = 0;
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
    EXPECT_EQ(v.Raw(), "kept");
    EXPECT_EQ(static_cast<ExoText*>(v.raw())->capacity, 256);
}

TEST_F(ValueTypes, Vectors)
{
    for (const char* name : {"float3", "distance3", "percent3", "angle3", "color"}) {
        SCOPED_TRACE(name);
        Value v(name);
        EXPECT_EQ(v.type()->query(v.type(), nullptr, EXOOP_KIND, nullptr), EXOKIND_OTHER);
        v.v()[0] = 1;
        v.v()[1] = 2.5;
        v.v()[2] = -0.00001;
        EXPECT_EQ(v.Text(), "1.0 2.5 0.0");
        EXPECT_EQ(v.Raw(), "1.0 2.5 0.0");
        EXPECT_EQ(v.Text(11), "<none>"); // the whole text must fit
        EXPECT_EQ(v.Text(12), "1.0 2.5 0.0");
        StreamedCopy back(v); // three 32-bit floats
        EXPECT_EQ(back.answer(), 1);
        EXPECT_EQ(back.v()[0], 1.0);
        EXPECT_EQ(back.v()[1], 2.5);
        EXPECT_EQ(back.v()[2], static_cast<double>(-0.00001f));
        v.v()[0] = 1e20; // 21 digits
        EXPECT_EQ(v.Text(), std::string(20, '*') + " 2.5 0.0");

        EXPECT_EQ(v.Parse("1 2"), 0);
        EXPECT_EQ(v.v()[0], 1);
        EXPECT_EQ(v.v()[1], 2);
        EXPECT_EQ(v.ParseRaw("4 -5 6e1"), 1);
        EXPECT_EQ(v.v()[2], 60);

        Value w(name);
        w.ParseRaw("4 -5 7");
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), -1); // the other is smaller
        w.ParseRaw("4 -5 60.0000001");
        EXPECT_EQ(v.type()->modify(v.type(), v.raw(), EXOOP_COMPARE, w.raw()), 0); // within tolerance
        v.type()->modify(v.type(), v.raw(), EXOOP_ADD, w.raw());
        EXPECT_EQ(v.v()[0], 8);
        double scale[3] = {0.5, 2, 0};
        v.type()->modify(v.type(), v.raw(), EXOOP_SCALE, scale);
        EXPECT_EQ(v.v()[0], 4);
        EXPECT_EQ(v.v()[1], -20);
        EXPECT_EQ(v.v()[2], 0);
    }
}

TEST_F(ValueTypes, ComponentCodes)
{
    Value f("float3");
    double seven = 7;
    EXPECT_EQ(f.type()->modify(f.type(), f.raw(), EXOOP_COMP_Y, &seven), 1);
    EXPECT_EQ(f.v()[1], 7);
    EXPECT_EQ(reinterpret_cast<double*>(f.type()->query(f.type(), f.raw(), EXOOP_COMP_Z, nullptr)),
              &f.v()[2]);
    EXPECT_EQ(f.type()->query(f.type(), f.raw(), EXOOP_COMP_RED, nullptr), 0);

    Value c("color");
    EXPECT_EQ(reinterpret_cast<double*>(c.type()->query(c.type(), c.raw(), EXOOP_COMP_RED, nullptr)),
              &c.v()[0]);
    EXPECT_EQ(c.type()->modify(c.type(), c.raw(), EXOOP_COMP_X, &seven), -1);
    EXPECT_EQ(c.type()->modify(c.type(), c.raw(), EXOOP_COMP_BLUE, &seven), 1);
    EXPECT_EQ(c.v()[2], 7);
}

TEST_F(ValueTypes, Matrices)
{
    Value m3("matrix3"), m4("matrix4");
    const double ident3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(memcmp(m3.raw(), ident3, sizeof(ident3)), 0);
    EXPECT_EQ(m4.v()[0], 1);
    EXPECT_EQ(m4.v()[15], 1);
    EXPECT_EQ(m4.v()[12], 0);

    const double skew[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
    m3.type()->modify(m3.type(), m3.raw(), EXOOP_RAW, const_cast<double*>(skew));
    Value copy("matrix3");
    copy.type()->modify(copy.type(), copy.raw(), EXOOP_COPY, m3.raw());
    EXPECT_EQ(m3.type()->modify(m3.type(), m3.raw(), EXOOP_COMPARE, copy.raw()), 0);
    copy.v()[1] = 3;
    EXPECT_EQ(m3.type()->modify(m3.type(), m3.raw(), EXOOP_COMPARE, copy.raw()), 1);
    m3.type()->modify(m3.type(), m3.raw(), EXOOP_CLEAR, nullptr);
    EXPECT_EQ(memcmp(m3.raw(), ident3, sizeof(ident3)), 0);

    EXPECT_EQ(m3.Text(), "<none>");
    EXPECT_EQ(m3.Parse("1 2 3"), -1);

    // Stream form: the elements as 32-bit floats in storage order.
    m3.type()->modify(m3.type(), m3.raw(), EXOOP_RAW, const_cast<double*>(skew));
    StreamedCopy back3(m3);
    EXPECT_EQ(back3.answer(), 1);
    EXPECT_EQ(memcmp(back3.raw(), skew, sizeof(skew)), 0);
    EXPECT_EQ(StreamOut(m3.type(), m3.raw()).size(), 8u + 9 * 4);
    for (int i = 0; i < 16; ++i)
        m4.v()[i] = i * 0.5 - 3;
    StreamedCopy back4(m4);
    EXPECT_EQ(back4.answer(), 1);
    EXPECT_EQ(memcmp(back4.raw(), m4.raw(), 16 * sizeof(double)), 0);
    EXPECT_EQ(StreamOut(m4.type(), m4.raw()).size(), 8u + 16 * 4);
}

// The exact bytes of the binary stream forms (big-endian numbers).
TEST_F(ValueTypes, StreamFormBytes)
{
    Value i("integer"), b("boolean"), x("axis"), f("float"), m("memory"), s("string"), c("color"),
        dt("datetime");
    i.i() = 7;
    b.i() = 1;
    x.i() = 2;
    f.d() = 1.5;
    m.d() = 1536;
    s.Parse("ab");
    c.v()[0] = 1;
    c.v()[1] = 0.5;
    c.v()[2] = -2;
    dt.d() = 2011036.5;
    const struct
    {
        const Value* value;
        std::string data;
    } rows[] = {
        {&i, std::string("\0\0\0\7", 4)},
        {&b, std::string("\1", 1)}, // one byte, then the block's pad
        {&x, std::string("\2", 1)},
        {&f, std::string("\x3F\xC0\0\0", 4)},
        {&m, std::string("\x40\x98\0\0\0\0\0\0", 8)},
        {&s, std::string("ab\0\0", 4)},
        {&c, std::string("\x3F\x80\0\0\x3F\0\0\0\xC0\0\0\0", 12)},
        {&dt, std::string("\x49\xF5\x7C\xE4", 4)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(StreamOut(r.value->type(), r.value->raw()), ValueBlockBytes(r.data))
            << r.value->type()->name;

    // A boolean byte reads back sign-extended, not made 0 or 1.
    Value flag("boolean");
    EXPECT_EQ(StreamIn(flag.type(), flag.raw(), ValueBlockBytes("\xFE")), 1);
    EXPECT_EQ(flag.i(), -2);
    // Infinities and NaNs read as 0.
    f.d() = 9;
    EXPECT_EQ(StreamIn(f.type(), f.raw(), ValueBlockBytes(std::string("\x7F\x80\0\0", 4))), 1);
    EXPECT_EQ(f.d(), 0.0);
    // A number past the float range is written as an infinity, so it reads as 0.
    f.d() = 1e300;
    EXPECT_EQ(StreamOut(f.type(), f.raw()), ValueBlockBytes(std::string("\x7F\x80\0\0", 4)));
    // A block too short for the value fails the read and leaves the value.
    i.i() = 5;
    EXPECT_EQ(StreamIn(i.type(), i.raw(), ValueBlockBytes(std::string("\0\1", 2))), ZTe_IO_ERROR);
    EXPECT_EQ(i.i(), 5);
    Value v3("float3");
    EXPECT_EQ(StreamIn(v3.type(), v3.raw(), ValueBlockBytes(std::string(8, '\x3F'))), ZTe_IO_ERROR);
    EXPECT_EQ(v3.v()[0], 0.0);
    // A string missing its terminator ends with the block.
    Value cut("string");
    EXPECT_EQ(StreamIn(cut.type(), cut.raw(), ValueBlockBytes("abc")), 1);
    EXPECT_EQ(cut.Raw(), "abc");
}

// The same stream forms through the text and XML block forms (numbers there
// keep six significant digits).
TEST_F(ValueTypes, StreamFormsInTextAndXml)
{
    Value i("pixel"), b("boolean"), a("axis"), f("distance"), m("memory"), s("filepath"), v("angle3"),
        tod("timeofday");
    i.i() = -123456;
    b.i() = 1;
    a.i() = 2;
    f.d() = 1.25;
    m.d() = 1536;
    s.Parse("a \"quoted\" <path> & more");
    v.v()[0] = 0.5;
    v.v()[1] = -1;
    v.v()[2] = 2.75;
    tod.d() = 13.5;
    for (int mode : {BLK_MODE_TEXT, BLK_MODE_XML, BLK_MODE_XML_DECL}) {
        SCOPED_TRACE(mode);
        for (const Value* value : {&i, &b, &a, &f, &m, &s, &v, &tod}) {
            StreamedCopy back(*value, mode);
            EXPECT_EQ(back.answer(), 1) << value->type()->name;
            EXPECT_EQ(value->type()->modify(value->type(), back.raw(), EXOOP_COMPARE, value->raw()), 0)
                << value->type()->name << ": " << back.Raw() << " for " << value->Raw();
        }
    }
}

// Raw text is what files store: a vector component too long for the fixed
// form reads back as itself; display text may show that it does not fit.
TEST_F(ValueTypes, VectorRawTextReadsBackLargeComponents)
{
    struct Case
    {
        double component;
        double tolerance; // 0: exact (the shortest form fits 20 characters)
    };
    const Case cases[] = {
        {-1e19, 0},         {-5.5e19, 0}, {-1e20, 0}, {1e20, 0}, {1e300, 0}, {-1.2345678901234567e25, 1e12},
        {12345.6789, 1e-9},
    };
    Value v("distance3"), back("distance3");
    for (const Case& c : cases) {
        v.v()[0] = c.component;
        v.v()[1] = -c.component;
        v.v()[2] = 0.5;
        const std::string raw = v.Raw();
        ASSERT_EQ(back.ParseRaw(raw.c_str()), 1) << raw;
        EXPECT_NEAR(back.v()[0], c.component, c.tolerance) << raw;
        EXPECT_NEAR(back.v()[1], -c.component, c.tolerance) << raw;
        EXPECT_EQ(back.v()[2], 0.5);
    }
}

// Numbers from users and files that no type can hold: huge, infinite or
// NaN values, years far outside any calendar, counts at the limit. Every
// type in every time and unit system answers them with some text and a
// defined value; the sanitizer stops on any undefined conversion.
TEST_F(ValueTypes, UnboundedNumbersStayDefined)
{
    const char* texts[] = {
        "1e400",
        "-1e400",
        "15e399",
        "nan",
        "0/0",
        "1/0",
        "-0/0",
        "3000000",
        "-3000000",
        "2147483648",
        "-2147483649",
        "1/1/3000000",
        "12/31/-3000000",
        "99999999999/99999999999/99999999999",
        "1/1/2000 99999999999:99999999999:1e300",
        "1e300:1e300:1e300",
        "4294967296 m",
        "1e308 km",
    };
    const double numbers[] = {INFINITY, -INFINITY, NAN, 1e300, -1e300, 3e12, -3e12, 2147483648.0, 1e19};
    const int32_t counts[] = {1, -1, INT32_MAX, INT32_MIN};
    for (int timeSystem : {TIMESYS_SECONDS, TIMESYS_FRAMES, TIMESYS_SMPTE, TIMESYS_FILM}) {
        TimeSystemSet(timeSystem);
        for (int units : {UNITS_SI, UNITS_ENGLISH}) {
            UnitSystemSet(units);
            for (int32_t code = 1; code < 64; ++code) {
                ExoType* type = ExoTypeLookup(code, nullptr);
                if (!type)
                    continue;
                SCOPED_TRACE(type->name);
                Value v(type->name);
                auto exercise = [&] {
                    v.Text();
                    v.Raw();
                    v.Detent();
                    for (int32_t count : counts)
                        for (uint32_t flags : {0u, 1u, 2u}) {
                            v.Step(count, flags, 1e300);
                            v.Text();
                        }
                };
                for (const char* text : texts) {
                    SCOPED_TRACE(text);
                    v.Parse(text);
                    exercise();
                    v.ParseRaw(text);
                    exercise();
                }
                if (type->query(type, nullptr, EXOOP_KIND, nullptr) == EXOKIND_FLOAT
                    && type->size == sizeof(double))
                    for (double number : numbers) {
                        v.d() = number;
                        exercise();
                    }
            }
        }
    }
    TimeSystemSet(TIMESYS_SECONDS);
    UnitSystemSet(UNITS_SI);
}

} // namespace
