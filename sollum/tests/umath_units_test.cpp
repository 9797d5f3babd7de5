// Distance units: nice steps, unit texts in every system, the distance terms,
// and the "distance" and "percent" types under the unit and percent systems.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/units.h>

#include "umath_test_util.h"

namespace {

std::string UnitText(double x, int room = 20)
{
    return EncodedText(EncodeUnits, x, room);
}

// Every test starts and ends in the start-up settings.
class UnitsTest : public DisplaySystemsTest
{
protected:
    void Reset() override
    {
        for (int s = 4; s >= 0; --s) {
            UnitSystemSet(s);
            StandardUnitSet(s == 1 ? 3 : s == 2 ? 2 : s == 0 ? 2 : 0);
        }
        EnglishSetInchLimit(36);
        GameUnitSetScale(0.01875);
        PercentSystemSet(0);
    }
};

TEST(NiceSteps, DecimalAngleTable)
{
    struct Row
    {
        double x;
        int mask, mode;
        double step;
    };
    const Row rows[] = {
        {0.37, 5, 0, 0.5}, {0.37, 5, -1, 0.2}, {-30, 0, 0, -10},  {250, 2, 0, 250}, {0, 5, 0, 0},
        {0.37, 5, 1, 0.5}, {7.5, 0, 0, 10},    {0.5, 5, -1, 0.5}, {20, 5, -1, 20},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(NiceStep(r.x, r.mask, r.mode), r.step, 1e-12) << r.x << " " << r.mask << " " << r.mode;

    const double deg = M_PI / 180.0;
    EXPECT_NEAR(NiceAngleStep(100 * deg, 5, 0), 90 * deg, 1e-12);
    EXPECT_NEAR(NiceAngleStep(100 * deg, 5, 1), 180 * deg, 1e-12);
    EXPECT_NEAR(NiceAngleStep(100 * deg, 5, -1), 90 * deg, 1e-12);
    EXPECT_NEAR(NiceAngleStep(5 * deg, 5, 0), 5 * deg, 1e-12); // decimal rule
    EXPECT_NEAR(NiceAngleStep(1500 * deg, 5, 0), 2000 * deg, 1e-9);
}

TEST_F(UnitsTest, SystemsAndUnitIndexes)
{
    EXPECT_EQ(NumberOfUnits(), 5);
    EXPECT_STREQ(UnitSuffix(1), "mm");
    EXPECT_EQ(BestUnits(0.0005), 0); // below the second unit: the first
    EXPECT_EQ(BestUnits(0.005), 1);
    EXPECT_EQ(BestUnits(1500), 3);
    EXPECT_EQ(BestUnits(0), 2);
    EXPECT_EQ(BestUnits(-2.0), 2);
    EXPECT_EQ(BestUnits(1e-12), 2); // far below the smallest unit
    EXPECT_DOUBLE_EQ(ConvertToUnits(1500, 3), 1.5);
    EXPECT_DOUBLE_EQ(ConvertFromUnits(2, 1), 0.002);

    // A system index out of range is stored but leaves the active system.
    UnitSystemSet(1);
    UnitSystemSet(7);
    EXPECT_EQ(UnitSystemGet(), 7);
    EXPECT_EQ(NumberOfUnits(), 6);
    EXPECT_STREQ(UnitSuffix(2), "cm");

    // Unit indexes are clamped to the system's units.
    EXPECT_STREQ(UnitSuffix(99), "Mm");
    EXPECT_STREQ(UnitSuffix(-3), "um");
    StandardUnitSet(42);
    EXPECT_EQ(StandardUnitGet(), 5);
    EXPECT_EQ(TextHintDecode(nullptr, StandardUnitHint()), 5); // the default follows
    EXPECT_EQ(UnitText(0), "0 Mm");
    StandardUnitSet(-1);
    EXPECT_EQ(StandardUnitGet(), 0);
    StandardUnitSet(3);

    UnitSystemSet(2);
    EXPECT_STREQ(TextHintChoiceType(StandardUnitHint()), "distance-unit");
    EXPECT_EQ(TextHintChoiceCount(StandardUnitHint()), 4);
    EXPECT_STREQ(TextHintEncode(1, StandardUnitHint(), nullptr), "inches");
}

TEST_F(UnitsTest, TextsInEverySystem)
{
    struct Row
    {
        int system;
        double x;
        int room;
        const char* text;
    };
    const Row rows[] = {
        {0, 1.5, 20, "1.5 m"},
        {0, 0.0004, 20, "400 um"},
        {0, 0, 20, "0 m"},
        {0, -2500, 20, "-2.5 km"},
        {0, 1.23456789, 20, "1.2346 m"},
        {0, 1.23456789, 6, "1.24m"},
        {0, 123456, 5, "**km"},
        {1, 0.05, 20, "5 cm"},
        {1, 0.000001, 20, "1 um"},
        {2, 0.5, 20, "19.685\""},
        {2, 1.8288, 20, "6'"},
        {2, 1.905, 20, "6'3\""},
        {2, 20000, 20, "12.4274 mi"},
        {2, 0, 20, "0 ft"},
        {2, 0.0001, 20, "3.937 mil"},
        {2, 0.9, 20, "35.4331\""}, // below the inch limit: inches only
        {3, 0.01875 * 2, 20, "2"},
        {3, 0.01875 * 20.25, 20, "20.3"},
        {3, 0.01875 * 3.123456, 20, "3.12346"},
        {4, 0, 20, "0"},
        {4, 0.012345, 20, "0.012"},
        {4, 1234.5, 20, "1234.5"},
    };
    for (const Row& r : rows) {
        UnitSystemSet(r.system);
        EXPECT_EQ(UnitText(r.x, r.room), r.text)
            << "system " << r.system << " x " << r.x << " room " << r.room;
    }

    UnitSystemSet(2);
    EnglishSetInchLimit(12);
    EXPECT_EQ(UnitText(0.5), "1'7.685\"");
}

TEST_F(UnitsTest, ExpressionsWithUnits)
{
    struct Row
    {
        int system;
        const char* text;
        double metres;
    };
    const Row rows[] = {
        {0, "2", 2.0},
        {0, "2 + 50cm", 2.5},
        {0, "3ft*2", 1.8288},
        {0, "6 foo", 6.0},
        {0, "1mil", 0.0000254},
        {0, "5'6\"", 5 * 0.3048 + 6 * 0.0254},
        {0, "2\"", 0.0508},
        {0, "1 km - 1m", 999},
        {0, "(1+1)*3mm", 0.006},
        {0, "", 0.0},
        {1, "2", 2.0},
        {2, "2", 0.6096}, // a bare number in the standard unit: feet
        {2, "1 + 6in", 0.3048 + 0.1524},
        {3, "4", 0.075},
        {3, "2u", 0.0375},
    };
    for (const Row& r : rows) {
        UnitSystemSet(r.system);
        double out = -1;
        EXPECT_EQ(ParseExpression(r.text, &out, 1), &out);
        EXPECT_NEAR(out, r.metres, 1e-12) << r.system << " '" << r.text << "'";
    }
    double out = 0;
    UnitSystemSet(0);
    EXPECT_NEAR(*ParseExpression("2^3^2", &out, 0), 64.0, 1e-12);
    EXPECT_NEAR(*ParseExpression("2cm", &out, 0), 2.0, 1e-12); // no units: the word is no term

    GameUnitSetScale(0.5);
    EXPECT_NEAR(*ParseExpression("3u", &out, 1), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(GameUnitScale(), 0.5);
}

TEST_F(UnitsTest, UnitAndGameSteps)
{
    struct Row
    {
        int system;
        double x;
        int mode;
        double step;
    };
    const Row rows[] = {
        {0, 0.37, 0, 0.5},
        {2, 20000, 0, 16093.44},          // ten miles
        {2, 2.0, 0, 0.3048 * 5},          // feet
        {2, 5000, 1, 6096},               // 20000 ft
        {2, 16000, 1, 16093.44},          // 100000 ft capped at ten miles
        {2, 0.03, 0, 0.0254},             // table: 1 inch
        {2, 0.002, 1, 0.003175},          // table: 1/8 inch up
        {2, 0.0001, 0, 0.000127},         // below 0.01 inch: decimal in inches
        {3, 0.01875 * 3, 0, 0.01875 * 4}, // 3/2 above 1.414
        {3, 0.01875 * 5, 0, 0.01875 * 4},
        {3, 0.01875 * 5, 1, 0.01875 * 8},
        {3, 0.01875 * 5, -1, 0.01875 * 4},
    };
    for (const Row& r : rows) {
        UnitSystemSet(r.system);
        EXPECT_NEAR(NiceUnitStep(r.x, 5, r.mode), r.step, 1e-9) << r.system << " " << r.x << " " << r.mode;
    }
}

TEST_F(UnitsTest, DistanceAndPercentTypes)
{
    Value d("distance");
    struct Row
    {
        int system;
        double value;
        const char* display;
        const char* raw;
    };
    const Row rows[] = {
        {0, 1.5, "1.5 m", "1.5"},     {0, -0.25, "-250 mm", "-0.25"}, {1, 0.05, "5 cm", "0.05"},
        {2, 1.905, "6'3\"", "1.905"}, {3, 0.0375, "2", "0.0375"},
    };
    for (const Row& r : rows) {
        UnitSystemSet(r.system);
        d.d() = r.value;
        EXPECT_EQ(d.Text(), r.display) << r.value;
        EXPECT_EQ(d.Raw(), r.raw) << r.value;
    }
    // A bare number takes the standard unit of the active system.
    UnitSystemSet(2);
    EXPECT_EQ(d.Parse("3"), 1);
    EXPECT_NEAR(d.d(), 0.9144, 1e-12);
    UnitSystemSet(0);
    EXPECT_EQ(d.Parse("3"), 1);
    EXPECT_NEAR(d.d(), 3.0, 1e-12);
    StandardUnitSet(1);
    EXPECT_EQ(d.Parse("3"), 1);
    EXPECT_NEAR(d.d(), 0.003, 1e-12);
    StandardUnitSet(2);

    // The percent system: a bare number is percent in system 0, raw otherwise.
    Value p("percent");
    p.d() = 0.5;
    EXPECT_EQ(p.Text(), "50.0 %");
    EXPECT_EQ(p.Parse("25"), 1);
    EXPECT_NEAR(p.d(), 0.25, 1e-12);
    PercentSystemSet(1);
    EXPECT_EQ(PercentSystemGet(), 1);
    p.d() = 0.5;
    EXPECT_EQ(p.Text(), "0.5");
    EXPECT_EQ(p.Parse("25"), 1);
    EXPECT_NEAR(p.d(), 25.0, 1e-12);
}

} // namespace
