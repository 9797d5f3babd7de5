// The built-in value types: display and raw text, parsing, steps and
// detents, one table per type.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "umath_test_util.h"

namespace {

using ValueTypes = ValueTypesTest;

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
                        {1.004, 0, 0, 1.0}, // a count of 0 only snaps
                        {37.0, -2, 0, 36.6}, // steps of 0.2 below 100
                    },
                    {{2.0, 2}, {4.0, 1}, {2.5, 0}, {0.0, 1}, {-20.0, 2}});
}

TEST_F(ValueTypes, UVCoordAndFPixel)
{
    CheckDoubleType("uvcoord", {{0.5, 256, "0.5", "0.5"}}, {{"1/4", 0, 0.25}}, {{0.5, 1, 0, 0.505}}, {{0.5, 2}});
    CheckDoubleType("fpixel",
                    {{1.5, 256, "1.5 pixels", "1.5"}, {2.0, 256, "2.0 pixels", "2.0"}, {1.2345, 256, "1.235 pixels", "1.235"}},
                    {{"12 pixels", 0, 12}, {"3*2", 0, 6}, {"4.5", 1, 4.5}}, {{10.0, 1, 0, 10.1}}, {{10.0, 2}});
}

TEST_F(ValueTypes, Percent)
{
    CheckDoubleType("percent",
                    {{0.5, 256, "50.0 %", "0.5"}, {0.123456, 256, "12.3456 %", "0.1235"}, {1.0, 5, "** %", "1.0"},
                     {10.0, 5, "** %", "10.0"}},
                    {{"50", 0, 0.5}, {"50%", 0, 0.5}, {"50%*2", 0, 1.0}, {"50+10%", 0, 0.6}, {"0.5", 1, 0.5}},
                    {{0.123, 1, 0, 0.13}, {0.123, 1, EXOSTEP_FINE, 0.1231}, {0.123, 1, EXOSTEP_COARSE, 0.15},
                     {0.5, -1, 0, 0.495}},
                    {{1.0, 2}, {2.0, 2}, {0.1, 1}, {0.123, 0}});
}

TEST_F(ValueTypes, Angle)
{
    CheckDoubleType("angle",
                    {{M_PI / 2, 256, "90.0 \xB0", "90.0"}, {M_PI, 256, "180.0 \xB0", "180.0"},
                     {-M_PI / 4, 256, "-45.0 \xB0", "-45.0"}, {M_PI, 10, "180 \xB0", "180.0"}, {M_PI, 8, "** \xB0", "180.0"}},
                    {{"90", 0, M_PI / 2},
                     {"30 15'", 0, 30.25 * kDeg},
                     {"30\xB0" "15'", 0, 30.25 * kDeg},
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
    CheckDoubleType("time",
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
    CheckDoubleType("color1", {{0.5, 256, "0.5", "0.5"}, {1.0, 256, "1.0", "1.0"}, {0.333, 256, "0.33", "0.333"}},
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
                 {{"  -12", 0, -12}, {"abc", 0, 0}, {"2*3+1", 0, 7}, {"7/2", 0, 4}, {"5/2", 0, 2}, {"3.9", 1, 3},
                  {"  -8x", 1, -8}, {"x", 1, 0}, {"1e30", 0, INT32_MAX}});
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
    CheckIntType("pixel", {{12, "12 pixels", "12"}}, {{"-5", 0, 0}, {"12 pixels", 0, 12}, {"2.5", 0, 2}, {"7", 1, 7}});
}

TEST_F(ValueTypes, Boolean)
{
    CheckIntType("boolean", {{1, "True", "true"}, {0, "False", "false"}},
                 {{"YES", 0, 1}, {"On", 0, 1}, {"TRUE", 1, 1}, {"2", 0, 1}, {"0", 0, 0}, {"no", 1, 0}, {"-1", 0, 0},
                  {"truex", 0, 0}});
    Value v("boolean");
    int32_t seven = 7;
    v.type()->modify(v.type(), v.raw(), EXOOP_COPY, &seven);
    EXPECT_EQ(v.i(), 1);
}

TEST_F(ValueTypes, Axis)
{
    CheckIntType("axis", {{0, "X", "x"}, {1, "Y", "y"}, {2, "Z", "z"}, {5, "ERROR", "ERROR"}, {-1, "ERROR", "ERROR"}},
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
        EXPECT_EQ(reinterpret_cast<char*>(v.type()->query(v.type(), v.raw(), EXOOP_RAW, nullptr)), text->buffer);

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
    EXPECT_EQ(reinterpret_cast<double*>(f.type()->query(f.type(), f.raw(), EXOOP_COMP_Z, nullptr)), &f.v()[2]);
    EXPECT_EQ(f.type()->query(f.type(), f.raw(), EXOOP_COMP_RED, nullptr), 0);

    Value c("color");
    EXPECT_EQ(reinterpret_cast<double*>(c.type()->query(c.type(), c.raw(), EXOOP_COMP_RED, nullptr)), &c.v()[0]);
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
}

} // namespace
