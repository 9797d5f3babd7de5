// The value type registry: lookups, definitions, dynamic codes, start and
// stop counting, and the fixed-point number text.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/port.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "capture.h"
#include "umath_test_util.h"

namespace {

using ExoRegistry = ValueTypesTest;

TEST_F(ExoRegistry, LooksTypesUpByCodeAndName)
{
    ExoType* byName = ExoTypeLookup(0, "integer");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(ExoTypeLookup(1, nullptr), byName);
    EXPECT_EQ(ExoTypeLookup(1, "float"), byName); // the code is tried first
    EXPECT_EQ(ExoTypeLookup(999, "float")->code, EXOCODE_FLOAT);

    DebugCapture capture;
    EXPECT_EQ(ExoTypeLookup(0, "Integer"), nullptr);
    EXPECT_NE(capture.str().find("exotype Integer not found"), std::string::npos) << capture.str();
    capture.clear();
    EXPECT_EQ(ExoTypeLookup(0, "@zz"), nullptr); // compound names are not logged here
    EXPECT_EQ(capture.str(), "");
    EXPECT_EQ(ExoTypeLookup(0, nullptr), nullptr);
}

TEST_F(ExoRegistry, BuiltInTypesHaveTheirCodesAndLetters)
{
    struct Case
    {
        const char* name;
        int32_t code;
        char letter;
    };
    const Case cases[] = {
        {"integer", 1, 'i'}, {"float", 2, 'f'},      {"distance", 3, 'd'},  {"percent", 4, 'p'},
        {"angle", 5, 'a'},   {"time", 6, 0},         {"light", 7, 0},       {"string", 8, 's'},
        {"uvcoord", 9, 'u'}, {"boolean", 10, 'b'},   {"axis", 11, 'x'},     {"memory", 12, 'm'},
        {"pixel", 13, 'X'},  {"fpixel", 14, 0},      {"filepath", 15, 0},   {"color1", 19, 0},
        {"float3", 4096, 0}, {"distance3", 4097, 0}, {"percent3", 4098, 0}, {"angle3", 4099, 0},
        {"color", 4100, 0},  {"matrix3", 4101, 0},   {"matrix4", 4102, 0},
    };
    for (const Case& c : cases) {
        ExoType* t = ExoTypeLookup(0, c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->code, c.code) << c.name;
        EXPECT_EQ(ExoTypeLookup(c.code, nullptr), t) << c.name;
        if (c.letter) {
            EXPECT_EQ(ExoTypeByLetter(c.letter), t) << c.name;
        }
    }
    EXPECT_EQ(ExoTypeByLetter('Q'), nullptr);
}

intptr_t NoQuery(ExoType*, void*, int32_t, void*)
{
    return 0;
}

intptr_t NoModify(ExoType*, void*, int32_t op, void*)
{
    return op == EXOOP_SHUTDOWN ? 1 : -1;
}

TEST_F(ExoRegistry, DefinitionsGetTheNextCodeAndRefuseTakenNames)
{
    static ExoType mine = {"test.mine", 0, 4, nullptr, nullptr, NoQuery, NoModify};
    static ExoType other = {"test.other", 0, 4, nullptr, nullptr, NoQuery, NoModify};
    static ExoType floatAgain = {"float", 0, 8, nullptr, nullptr, NoQuery, NoModify};

    EXPECT_EQ(ExoTypeDefine(&mine), 4103);
    EXPECT_EQ(ExoTypeDefine(&other), 4104);
    EXPECT_EQ(ExoTypeLookup(4103, nullptr), &mine);

    DebugCapture capture;
    EXPECT_EQ(ExoTypeDefine(&floatAgain), 0);
    EXPECT_NE(capture.str().find("exo-type already defined: float"), std::string::npos) << capture.str();
    EXPECT_EQ(ExoTypeLookup(0, "float")->code, EXOCODE_FLOAT);
    EXPECT_NE(ExoTypeLookup(0, "float"), &floatAgain);

    // The default storage is `size` zero-filled bytes.
    auto* v = static_cast<int32_t*>(ExoAlloc(&mine));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 0);
    ExoFree(&mine, v);
}

TEST(ExoRegistryLife, StartsAreCountedAndStopsAtTheLast)
{
    ASSERT_EQ(ExoTypeStartup(), 1);
    ASSERT_EQ(ExoTypeStartup(), 1);
    static ExoType once = {"test.once", 0, 4, nullptr, nullptr, NoQuery, NoModify};
    EXPECT_EQ(ExoTypeDefine(&once), 4103);
    ExoTypeShutdown();
    EXPECT_NE(ExoTypeLookup(0, "integer"), nullptr); // still running
    ExoTypeShutdown();

    // A fresh start hands out the dynamic codes again from the beginning.
    ASSERT_EQ(ExoTypeStartup(), 1);
    EXPECT_EQ(ExoTypeLookup(0, "float3")->code, 4096);
    EXPECT_EQ(ExoTypeLookup(0, "test.once"), nullptr);
    ExoTypeShutdown();
}

TEST(ExoRegistryLife, RestartsWhileTheObjectModelStays)
{
    ASSERT_EQ(XCOMStartup(), 1);
    for (int round = 0; round < 2; ++round) {
        DebugCapture capture;
        DBenable(1);
        ASSERT_EQ(ExoTypeStartup(), 1);
        DBenable(0);
        for (const char* type : {" exo\n", "vector.", "matrix", "exo.pointer", "exotype"}) // no redefinitions
            EXPECT_EQ(capture.str().find(type), std::string::npos)
                << "round " << round << ": " << capture.str();
        ExoType* f = ExoTypeLookup(0, "float");
        double d = 2.0;
        void* v = ExoValueToExport(f, &d, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(XObjectRelease(v), 0);
        ExoTypeShutdown();
    }
    XCOMShutdown();
}

int s_heard;

void HearUnits(void*, void*, uint32_t code, void*)
{
    s_heard = static_cast<int>(code);
}

TEST_F(ExoRegistry, KeepsTheUnitsPort)
{
    s_heard = 0;
    // Listeners find the port by name while the value types run.
    ASSERT_NE(GlobalPortAttach("units", &s_heard, HearUnits), 0);
    Port* units = GlobalPortAcquire("units", nullptr, nullptr, nullptr);
    ASSERT_NE(units, nullptr);
    PortNotify(units, units->ownerKey, 4, nullptr);
    EXPECT_EQ(s_heard, 4);
    GlobalPortDetach("units", &s_heard);
}

TEST(EncodeDouble, FixedPointText)
{
    ASSERT_EQ(ExoTypeStartup(), 1);
    struct Case
    {
        double x;
        int room;
        int decimals;
        int suffix;
        const char* text;
        int zero;
    };
    const Case cases[] = {
        {2.0, 10, 3, 1, "2.0", 0},
        {-0.00001, 10, 3, 0, "0", 1},
        {-0.00001, 10, 4, 1, "0.0", 1}, // "-0" never shows
        {123.456, 3, 3, 0, "***", 0},
        {1.23456, 10, 4, 1, "1.2346", 0},
        {0.125, 10, 2, 0, "0.13", 0}, // the nudge rounds halves away from zero
        {-0.125, 10, 2, 0, "-0.13", 0},
        {1.000000004, 12, 8, 0, "1", 0}, // 8 decimals nudge by 0.05e-8 too
        {1.000000006, 12, 8, 0, "1.00000001", 0},
        {2.0, 2, 3, 1, "2", 0}, // no room for the suffix
        {2.0, 3, 3, 1, "2.0", 0},
        {2e21, 20, 4, 1, "2e+21", 0},
        {1.5, 10, 12, 0, "1.5", 0}, // decimals are clamped to 8
    };
    for (const Case& c : cases) {
        char buffer[64];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(EncodeDouble(c.x, buffer, c.room, c.decimals, c.suffix), c.zero) << c.text;
        EXPECT_STREQ(buffer, c.text);
    }
    ExoTypeShutdown();
}

} // namespace
