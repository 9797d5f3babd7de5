// Tests of the key edits: breaking and unifying, weights (ratio, limit, no
// old weight), slope types (no step for a type the side has, manual always),
// weight types, tangent inversion, values in bulk and settings, with undo.
#include <math.h>
#include <string.h>

#include <string>

#include <capture.h>
#include <sollum/debug.h>

#include "env_fixture.h"

namespace {

class EnvEditTest : public EnvTest
{
protected:
    // Three keys (0, 0), (1, 10), (3, 4) with manual slopes, on the port.
    Env* Three()
    {
        Env* env = Make();
        for (auto [t, v] : {std::pair{0.0, 0.0}, {1.0, 10.0}, {3.0, 4.0}})
            Ready(EnvAddKey(env, t, v));
        heard.clear();
        return env;
    }
};

TEST_F(EnvEditTest, BreakingAndUnifyingCopyTheInSide)
{
    Env* env = Three();
    EnvKey* key = EnvGetKey(env, 1.0);
    Step([&] {
        EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_MANUAL);
        EnvKeySetSlopeValue(env, key, 0, 2.0);
    });
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 1), 2.0); // unbroken: both sides
    heard.clear();

    Step([&] { EXPECT_EQ(EnvKeyBreak(env, key, ENVKEY_BROKEN_SLOPE), 1); });
    EXPECT_EQ(EnvKeyGetBreakTypes(key), static_cast<uint32_t>(ENVKEY_BROKEN_SLOPE));
    EXPECT_EQ(EnvKeyGetSlopeType(key, 1), ENV_SLOPE_MANUAL);
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 1), 2.0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_KEY_CHANGE}));

    // A broken key's out slope changes alone.
    Step([&] { EnvKeySetSlopeValue(env, key, 1, 5.0); });
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 0), 2.0);
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 1), 5.0);

    // Unifying copies the in side over again; undo gives the broken key back.
    Step([&] { EXPECT_EQ(EnvKeyUnify(env, key, ENVKEY_BROKEN_SLOPE), 1); });
    EXPECT_EQ(EnvKeyGetBreakTypes(key), 0u);
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 1), 2.0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvKeyGetBreakTypes(key), static_cast<uint32_t>(ENVKEY_BROKEN_SLOPE));
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 1), 5.0);

    // The refusals print and change nothing.
    std::string out;
    {
        DebugCapture capture;
        DBenable(2);
        EXPECT_EQ(EnvKeyBreak(env, key, ENVKEY_BROKEN_SLOPE), 0);
        EXPECT_EQ(EnvKeyUnify(env, key, ENVKEY_BROKEN_VALUE), 0);
        DBenable(0);
        out = capture.str();
    }
    EXPECT_NE(out.find("Key is already broken\n"), std::string::npos);
    EXPECT_NE(out.find("Key is not broken\n"), std::string::npos);

    // Breaking in value copies the value; the other value is the out side's own.
    Step([&] { EnvKeyBreak(env, key, ENVKEY_BROKEN_VALUE); });
    Step([&] { EnvKeySetTangentValue(env, key, 1, 7.0); });
    EXPECT_EQ(EnvKeyGetTangentValue(key, 0), 10.0);
    EXPECT_EQ(EnvKeyGetTangentValue(key, 1), 7.0);
    EXPECT_EQ(EnvKeyValue(key), 10.0);
    EXPECT_EQ(EnvKeySetActiveValue(env, key, 1), 1);
    EXPECT_EQ(EnvKeyValue(key), 7.0);
    EXPECT_EQ(EnvKeySetActiveValue(env, key, 1), 0);
    EXPECT_EQ(EnvKeyUnifyAll(env, key), 1);
    EXPECT_EQ(EnvKeyGetBreakTypes(key), 0u);
    EXPECT_EQ(EnvKeyGetTangentValue(key, 1), 10.0);
}

TEST_F(EnvEditTest, WeightsScaleTogetherAndStopAtTheirLimit)
{
    Env* env = Three();
    EnvKey* key = EnvGetKey(env, 1.0);
    Step([&] { EnvKeySetWeightType(env, key, 0, ENV_WEIGHT_MANUAL); });
    EXPECT_EQ(EnvKeyGetWeightType(key, 1), ENV_WEIGHT_MANUAL); // both sides of an unbroken key
    const double in = EnvKeyGetWeightValue(key, 0);
    const double out = EnvKeyGetWeightValue(key, 1);
    EXPECT_DOUBLE_EQ(in, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(out, 2.0 / 3.0);

    // Doubling the in weight doubles the out weight.
    Step([&] { EnvKeySetWeightValue(env, key, 0, 2.0 * in); });
    EXPECT_DOUBLE_EQ(EnvKeyGetWeightValue(key, 0), 2.0 * in);
    EXPECT_DOUBLE_EQ(EnvKeyGetWeightValue(key, 1), 2.0 * out);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_DOUBLE_EQ(EnvKeyGetWeightValue(key, 0), in);
    EXPECT_DOUBLE_EQ(EnvKeyGetWeightValue(key, 1), out);

    // A handle reaching past 4/3 of the span is cut to end exactly there.
    Step([&] {
        EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_MANUAL);
        EnvKeySetSlopeValue(env, key, 0, 3.0);
        EnvKeySetWeightType(env, key, 0, ENV_WEIGHT_MANUAL);
        EnvKeyBreak(env, key, ENVKEY_BROKEN_WEIGHT);
        EnvKeySetWeightValue(env, key, 1, 100.0);
    });
    double t = 0.0, v = 0.0;
    EnvKeyGetHandle(env, key, 2.0, 1, &t, &v);
    EXPECT_NEAR(t, 1.0 + 4.0 / 3.0 * 2.0, 1e-12);

    // A side without a weight (no neighbour) gives no ratio: the other side stays.
    EnvKey* first = EnvFirstKey(env);
    Step([&] { EnvKeySetWeightType(env, first, 1, ENV_WEIGHT_MANUAL); });
    const double firstOut = EnvKeyGetWeightValue(first, 1);
    Step([&] { EnvKeySetWeightValue(env, first, 0, 0.5); });
    EXPECT_EQ(EnvKeyGetWeightValue(first, 1), firstOut);
    EXPECT_TRUE(std::isfinite(first->out.weight));
}

TEST_F(EnvEditTest, TypesThatChangeNothingRecordNothing)
{
    Env* env = Three();
    EnvKey* key = EnvGetKey(env, 1.0);
    Step([&] {
        EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_AUTO); // it has it already
        EnvKeySetWeightType(env, key, 1, 0);             // it is automatic already
        EXPECT_EQ(UndoBlockIsEmpty(), 1);
    });
    EXPECT_TRUE(heard.empty());

    // Manual always applies, keeps the slope the side had and resets the weights.
    const double slope = EnvKeyGetSlopeValue(key, 0);
    key->in.weight = key->out.weight = 9.0;
    Step([&] { EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_MANUAL); });
    EXPECT_EQ(EnvKeyGetSlopeType(key, 1), ENV_SLOPE_MANUAL);
    EXPECT_EQ(EnvKeyGetSlopeValue(key, 0), slope);
    EXPECT_DOUBLE_EQ(key->in.weight, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(key->out.weight, 2.0 / 3.0);
    Step([&] {
        EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_MANUAL);
        EXPECT_EQ(UndoBlockIsEmpty(), 0); // manual again still applies
    });
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvKeyGetSlopeType(key, 0), ENV_SLOPE_AUTO);
    EXPECT_EQ(key->in.weight, 9.0);

    // A weight type undone gives the manual weights back.
    Step([&] {
        EnvKeySetWeightType(env, key, 0, ENV_WEIGHT_MANUAL);
        EnvKeySetWeightValue(env, key, 0, 0.25);
    });
    const double manual = EnvKeyGetWeightValue(key, 0);
    Step([&] { EnvKeySetWeightType(env, key, 0, 0); });
    EXPECT_EQ(EnvKeyGetWeightType(key, 0), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvKeyGetWeightValue(key, 0), manual);
}

TEST_F(EnvEditTest, InvertingTwiceRestoresTheKey)
{
    Env* env = Three();
    EnvKey* key = EnvGetKey(env, 1.0);
    Step([&] {
        EnvKeySetSlopeType(env, key, 0, ENV_SLOPE_MANUAL);
        EnvKeyBreak(env, key, ENVKEY_BROKEN_SLOPE);
        EnvKeySetSlopeValue(env, key, 0, 1.5);
        EnvKeySetSlopeType(env, key, 1, ENV_SLOPE_FLAT);
    });
    EnvKey before = *key;
    heard.clear();
    Step([&] { EnvKeyTangentInvert(env, key, 1); });
    EXPECT_EQ(EnvKeyValue(key), 10.0); // the key keeps its value
    EXPECT_EQ(EnvKeyGetSlopeType(key, 0), ENV_SLOPE_FLAT);
    EXPECT_EQ(key->out.slope, -1.5);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_BULK}));
    Step([&] { EnvKeyTangentInvert(env, key, 1); });
    EXPECT_EQ(memcmp(&before, key, sizeof before), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(key->out.slope, -1.5);
}

TEST_F(EnvEditTest, ValuesInBulkAndSettings)
{
    Env* env = Three();
    EnvShiftValues(env, 1.0);
    EXPECT_EQ(EnvKeyValue(EnvLastKey(env)), 5.0);
    EnvScaleValues(env, 1.0, 2.0);
    EXPECT_EQ(EnvKeyValue(EnvGetKey(env, 1.0)), 21.0);
    ASSERT_EQ(UndoSysUndo(0), 1); // each is one step
    EXPECT_EQ(EnvKeyValue(EnvGetKey(env, 1.0)), 11.0);

    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 0.0, 3));
    EnvShiftValuesInt(ints, -4);
    EXPECT_EQ(EnvKeyValueInt(EnvFirstKey(ints)), -1);
    EnvScaleValues(ints, 0.0, 2.0); // integer envelopes do not scale
    EXPECT_EQ(EnvKeyValueInt(EnvFirstKey(ints)), -1);

    heard.clear();
    Step([&] {
        EnvSetPreBehavior(env, ENV_REPEAT);
        EnvSetPreBehavior(env, ENV_REPEAT); // unchanged: nothing
        EnvSetPostBehavior(env, ENV_OSCILLATE);
        EnvSetInterpolation(env, ENV_LINEAR);
    });
    EXPECT_EQ(EnvPreBehavior(env), ENV_REPEAT);
    EXPECT_EQ(EnvPostBehavior(env), ENV_OSCILLATE);
    EXPECT_EQ(EnvInterpolation(env), ENV_LINEAR);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].key, EnvFirstKey(env)); // a behaviour passes the first key
    EXPECT_EQ(heard[2].key, nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvPreBehavior(env), ENV_CONSTANT);
    EXPECT_EQ(EnvInterpolation(env), ENV_CURVE);
}

} // namespace
