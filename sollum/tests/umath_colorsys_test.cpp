// Colour, light and coordinate systems: component texts and parsing, light
// terms, and the "color1" and "light" types under their systems.
#include <gtest/gtest.h>

#include <string>

#include <sollum/colorsys.h>
#include <sollum/evaluate.h>
#include <sollum/exotype.h>

#include "umath_test_util.h"

namespace {

std::string ColorText(double x, int room = 10)
{
    return EncodedText(EncodeColor, x, room);
}

class ColorSysTest : public DisplaySystemsTest
{
protected:
    void Reset() override
    {
        ColorSystemSet(COLORSYS_NUMBER);
        LightSystemSet(LIGHTSYS_RADIANCE);
        LightGlobalSetLPW(179.0);
        CoordSysSetUpAxis(1);
    }
};

TEST_F(ColorSysTest, ComponentTexts)
{
    struct Row
    {
        int system;
        double x;
        int room;
        const char* text;
    };
    const Row rows[] = {
        {1, 0.5, 10, "0.5"}, {1, 1.0, 10, "1.0"}, {1, 0.333, 10, "0.33"},  {1, 1.0, 2, "1"},
        {1, 0.25, 3, "***"}, {2, 0.5, 10, "50%"}, {2, 0.125, 10, "12.5%"}, {2, 0.333, 10, "33.3%"},
        {3, 1.0, 10, "255"}, {3, -0.2, 10, "0"},  {3, 1.2, 10, "306"},     {3, 0.5, 10, "128"},
        {4, 1.0, 10, "ff"},  {4, -0.2, 10, "00"}, {4, 1.2, 10, "132"},     {4, 0.5, 10, "80"},
        {9, 0.5, 10, ""},
    };
    for (const Row& r : rows) {
        ColorSystemSet(r.system);
        EXPECT_EQ(ColorText(r.x, r.room), r.text) << r.system << " " << r.x;
    }
}

TEST_F(ColorSysTest, ParsingComponents)
{
    EXPECT_EQ(ParseColor("ff", 4), 1.0);
    EXPECT_EQ(ParseColor("255", 3), 1.0);
    EXPECT_EQ(ParseColor("0", 4), 0.0);
    EXPECT_EQ(ParseColor("80", 4), static_cast<double>(128.0f * 0.003921569f));
    EXPECT_DOUBLE_EQ(ParseColor("50", 2), 0.5);
    EXPECT_DOUBLE_EQ(ParseColor("50%", 2), 0.5);
    EXPECT_DOUBLE_EQ(ParseColor("0.25*2", 1), 0.5);
    EXPECT_EQ(ParseColor("1", 9), 0.0);
    ColorSystemSet(COLORSYS_HEX);
    EXPECT_EQ(ParseColor("ff", 0), 1.0); // 0: the current system

    Value c("color1");
    struct Row
    {
        int system;
        double value;
        const char* display;
    };
    const Row rows[] = {{1, 0.5, "0.5"}, {2, 0.5, "50%"}, {3, 0.5, "128"}, {4, 1.0, "ff"}};
    for (const Row& r : rows) {
        ColorSystemSet(r.system);
        c.d() = r.value;
        EXPECT_EQ(c.Text(), r.display) << r.system;
        EXPECT_EQ(c.Raw(), r.value == 1.0 ? "1.0" : "0.5") << r.system;
    }
    ColorSystemSet(COLORSYS_HEX);
    EXPECT_EQ(c.Parse("80"), 1);
    EXPECT_EQ(c.d(), static_cast<double>(128.0f * 0.003921569f));
}

TEST_F(ColorSysTest, LightTermsAndTypes)
{
    auto parse = [](const char* text) {
        ExprPair r = {0.0, 0};
        ExprEvaluate(text, LightTermSet(), &r, 0);
        return r;
    };
    for (int system : {LIGHTSYS_RADIANCE, LIGHTSYS_LUMINANCE}) {
        LightSystemSet(system);
        ExprPair r = parse("179 cd/m2");
        EXPECT_NEAR(r.value, 1.0, 1e-12);
        EXPECT_EQ(r.dimension, 1);
        r = parse("1 W/srm2");
        EXPECT_NEAR(r.value, 1.0, 1e-12);
        r = parse("1 w/SRM2");
        EXPECT_EQ(r.dimension, 1);
        r = parse("1 cd/m"); // cut short at the end of the text: no unit
        EXPECT_EQ(r.dimension, 0);
    }
    EXPECT_DOUBLE_EQ(RadianceToLuminance(2.0), 358.0);
    EXPECT_DOUBLE_EQ(LuminanceToRadiance(358.0), 2.0);

    Value l("light");
    LightSystemSet(LIGHTSYS_LUMINANCE);
    EXPECT_EQ(l.Parse("179"), 1); // a bare number is cd/m2
    EXPECT_NEAR(l.d(), 1.0, 1e-12);
    EXPECT_EQ(l.Text(), "179 cd/m2");
    EXPECT_EQ(l.Parse("1 W/srm2 + 179"), 1);
    EXPECT_NEAR(l.d(), 2.0, 1e-12);
    LightSystemSet(LIGHTSYS_RADIANCE);
    EXPECT_EQ(l.Parse("179"), 1);
    EXPECT_NEAR(l.d(), 179.0, 1e-12);
    EXPECT_EQ(l.Text(), "179.0 W/srm2");
}

TEST_F(ColorSysTest, UpAxis)
{
    double v[3] = {9, 9, 9};
    CoordSysUpVector(v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 1.0);
    CoordSysSetUpAxis(2);
    EXPECT_EQ(CoordSysUpAxis(), 2);
    CoordSysUpVector(v);
    EXPECT_EQ(v[2], 1.0);
    EXPECT_EQ(v[1], 0.0);
}

} // namespace

#include <sollum/port.h>
#include <sollum/timesys.h>
#include <sollum/units.h>

#include <vector>

namespace {

// The display settings tell the global port "units", even when unchanged.
TEST_F(ColorSysTest, SettingsNotifyUnitsPort)
{
    std::vector<std::pair<uint32_t, intptr_t>> heard;
    auto listen = [](void* user, void*, uint32_t code, void* data) {
        static_cast<std::vector<std::pair<uint32_t, intptr_t>>*>(user)->emplace_back(
            code, reinterpret_cast<intptr_t>(data));
    };
    ASSERT_TRUE(GlobalPortAttach("units", &heard, listen));
    ColorSystemSet(COLORSYS_NUMBER);
    ColorSystemSet(COLORSYS_NUMBER);
    LightSystemSet(LIGHTSYS_LUMINANCE);
    TimeSystemSet(TIMESYS_SECONDS);
    UnitSystemSet(7); // stored, but the active system stays and is the datum
    UnitSystemSet(0);
    GlobalPortDetach("units", &heard);
    const std::vector<std::pair<uint32_t, intptr_t>> expected = {
        {UNITS_EVENT_COLOR, 1}, {UNITS_EVENT_COLOR, 1},  {UNITS_EVENT_LIGHT, 1},
        {UNITS_EVENT_TIME, 0},  {UNITS_EVENT_SYSTEM, 0}, {UNITS_EVENT_SYSTEM, 0},
    };
    EXPECT_EQ(heard, expected);
}

} // namespace
