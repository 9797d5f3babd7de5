// Tests of envelope evaluation: behaviours outside the keys, broken keys,
// the interpolations (linear, stepped, Hermite, weighted Bezier), slopes,
// value bounds, handles and valid times, and that evaluation changes nothing.
#include <math.h>
#include <string.h>

#include <thread>
#include <vector>

#include <sollum/curvecubic.h>

#include "env_fixture.h"

namespace {

TEST_F(EnvTest, BehavioursOutsideTheKeys)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 10.0}});
    struct Case
    {
        int32_t pre;
        int32_t post;
        double at;
        double same; // the time whose value it repeats
        double offset;
    };
    const Case cases[] = {
        {ENV_CONSTANT, ENV_REPEAT, 1.25, 0.25, 0.0},
        {ENV_CONSTANT, ENV_OFFSET_REPEAT, 1.25, 0.25, 10.0},
        {ENV_CONSTANT, ENV_OSCILLATE, 1.25, 0.75, 0.0},
        {ENV_CONSTANT, ENV_OSCILLATE, 2.25, 0.25, 0.0},
        {ENV_OFFSET_REPEAT, ENV_CONSTANT, -0.25, 0.75, -10.0},
        {ENV_REPEAT, ENV_CONSTANT, -1.75, 0.25, 0.0},
        {ENV_OFFSET_REPEAT, ENV_OFFSET_REPEAT, 3.5, 0.5, 30.0},
    };
    for (const Case& c : cases) {
        env->preBehavior = c.pre;
        env->postBehavior = c.post;
        EXPECT_DOUBLE_EQ(EnvEvaluate(env, c.at), EnvEvaluate(env, c.same) + c.offset) << c.pre << " " << c.at;
    }
    env->preBehavior = ENV_RESET;
    env->postBehavior = ENV_NONE;
    EXPECT_EQ(EnvEvaluate(env, -3.0), 0.0);
    EXPECT_EQ(EnvEvaluate(env, 3.0), 10.0);
    env->postBehavior = ENV_LINEAR_BEHAVIOR;
    EXPECT_DOUBLE_EQ(EnvEvaluate(env, 2.0), 10.0 + EnvKeyGetSlopeValue(EnvLastKey(env), 0));

    // A single key answers its outgoing value everywhere outside it.
    Env* single = Keyed({{2.0, 3.0}});
    EnvKey* key = EnvFirstKey(single);
    key->flags |= ENVKEY_BROKEN_VALUE;
    key->out.value = 8.0;
    single->preBehavior = ENV_REPEAT;
    single->postBehavior = ENV_REPEAT;
    EXPECT_EQ(EnvEvaluate(single, -5.0), 8.0);
    EXPECT_EQ(EnvEvaluate(single, 50.0), 8.0);
    EXPECT_EQ(EnvEvaluate(single, 2.0), 3.0);

    // "linear" holds the last value of an integer envelope.
    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 0.0, 0));
    Ready(EnvAddKeyInt(ints, 1.0, 10));
    ints->postBehavior = ENV_LINEAR_BEHAVIOR;
    EXPECT_EQ(EnvEvaluateInt(ints, 5.0), 10);
    EXPECT_EQ(EnvEvaluateInt(ints, 0.99), 0); // never interpolated
    ints->postBehavior = ENV_OFFSET_REPEAT;
    EXPECT_EQ(EnvEvaluateInt(ints, 1.5), 10);
    EXPECT_EQ(EnvEvaluate(ints, 0.5), 0.0);
    EXPECT_EQ(EnvEvaluateInt(env, 0.5), 0);
}

TEST_F(EnvTest, BrokenKeysAndInterpolations)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 10.0}, {2.0, 0.0}});
    EnvKey* middle = EnvGetKey(env, 1.0);
    middle->flags |= ENVKEY_BROKEN_VALUE | ENVKEY_OUT_ACTIVE;
    middle->out.value = 20.0;
    env->interpolation = ENV_LINEAR;
    EXPECT_EQ(EnvEvaluate(env, 1.0), 20.0);
    EXPECT_EQ(EnvEvaluate(env, 1.5), 10.0); // starts from the out value
    EXPECT_EQ(EnvEvaluate(env, 0.5), 5.0);  // ends at the in value
    env->interpolation = ENV_STEPPED;
    EXPECT_EQ(EnvEvaluate(env, 1.9), 20.0);
    EXPECT_EQ(EnvEvaluate(env, 0.9), 0.0);

    // Curves: linear sides, a stepped side.
    env->interpolation = ENV_CURVE;
    middle->out.flags = ENV_SLOPE_LINEAR_OUT;
    EnvLastKey(env)->in.flags = ENV_SLOPE_LINEAR_IN;
    EXPECT_EQ(EnvEvaluate(env, 1.5), 10.0);
    EnvLastKey(env)->in.flags = ENV_SLOPE_STEPPED;
    EXPECT_EQ(EnvEvaluate(env, 1.99), 20.0);
}

TEST_F(EnvTest, HermiteUnlessAWeightIsManual)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 10.0}, {2.0, 30.0}});
    EnvKey* p = EnvGetKey(env, 1.0);
    EnvKey* n = EnvLastKey(env);
    EXPECT_EQ(EnvKeyGetSlopeValue(p, 1), 15.0); // auto: across both neighbours
    EXPECT_EQ(EnvKeyGetSlopeValue(n, 0), 0.0);  // the last key before "constant"
    double h[4];
    Hermite(0.5, h);
    const double hermite = 10.0 * h[0] + 30.0 * h[1] + 1.0 * (15.0 * h[2] + 0.0 * h[3]);
    EXPECT_DOUBLE_EQ(EnvEvaluate(env, 1.5), hermite);
    p->out.flags |= ENV_WEIGHT_MANUAL; // weight 0: the automatic weight, in Bezier form
    const double bezier = EnvEvaluate(env, 1.5);
    EXPECT_NE(bezier, hermite);
    EXPECT_NEAR(bezier, hermite, 1.0);
    EXPECT_EQ(EnvEvaluate(env, 1.0), 10.0);
    EXPECT_NEAR(EnvEvaluate(env, 1.9999), 30.0, 0.01);

    // The handle of the manual side: a third of the span along the slope.
    double time = 0.0, value = 0.0;
    EnvKeyGetHandle(env, p, 1.0, 1, &time, &value);
    const double a = atan(15.0);
    EXPECT_DOUBLE_EQ(time, 1.0 + cos(a) / 3.0);
    EXPECT_DOUBLE_EQ(value, 10.0 + sin(a) / 3.0);
    EnvKeyGetHandle(env, p, 1.0, 0, &time, &value);
    EXPECT_DOUBLE_EQ(time, 1.0 - cos(a) / 3.0);

    // Slope types by their rules; a manual side keeps its stored slope.
    struct Case
    {
        uint32_t type;
        double slope;
    };
    const Case cases[] = {
        {ENV_SLOPE_LINEAR_IN, 10.0}, {ENV_SLOPE_LINEAR_OUT, 20.0}, {ENV_SLOPE_FLAT, 0.0},
        {ENV_SLOPE_AUTO_FLAT, 15.0}, {ENV_SLOPE_STEPPED, 0.0},
    };
    for (const Case& c : cases) {
        p->in.flags = c.type;
        EXPECT_EQ(EnvKeyGetSlopeValue(p, 0), c.slope) << c.type;
    }
    p->in.flags = ENV_SLOPE_MANUAL;
    p->in.slope = -4.0;
    EXPECT_EQ(EnvKeyGetSlopeValue(p, 0), -4.0);
}

TEST_F(EnvTest, EvaluationChangesNothing)
{
    Env* env = Keyed({{0.0, 1.0}, {0.5, 4.0}, {1.0, -2.0}, {3.0, 6.0}});
    std::vector<EnvKey> before;
    for (ListNode* n = EnvGetKeyList(env)->head; n->succ; n = n->succ)
        before.push_back(*reinterpret_cast<EnvKey*>(n));
    for (double t = -1.0; t < 4.0; t += 0.1)
        EnvEvaluate(env, t);
    EnvKeyGetSlopeValue(EnvFirstKey(env), 1);
    size_t i = 0;
    for (ListNode* n = EnvGetKeyList(env)->head; n->succ; n = n->succ, ++i)
        EXPECT_EQ(memcmp(&before[i], n, sizeof(EnvKey)), 0) << i;

    // Two threads evaluating one envelope see what one thread sees.
    std::vector<double> alone;
    for (int k = 0; k < 400; ++k)
        alone.push_back(EnvEvaluate(env, k * 0.01 - 0.5));
    std::vector<double> other(alone.size());
    std::thread worker([&] {
        for (size_t k = other.size(); k-- > 0;)
            other[k] = EnvEvaluate(env, static_cast<double>(k) * 0.01 - 0.5);
    });
    std::vector<double> mine;
    for (int k = 0; k < 400; ++k)
        mine.push_back(EnvEvaluate(env, k * 0.01 - 0.5));
    worker.join();
    EXPECT_EQ(mine, alone);
    EXPECT_EQ(other, alone);
}

TEST_F(EnvTest, BoundsAndValidTimes)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 1.0}});
    env->postBehavior = ENV_LINEAR_BEHAVIOR;
    EnvFirstKey(env)->out.flags = ENV_SLOPE_LINEAR_OUT;
    EnvLastKey(env)->in.flags = ENV_SLOPE_LINEAR_IN;
    double lo = -1.0, hi = -1.0;
    EXPECT_EQ(EnvBoundsValue(env, 0.0, 1.0, &lo, &hi), 1);
    EXPECT_EQ(lo, 0.0);
    // The 201st sample lies just above 1 (the steps add up), not a step beyond.
    EXPECT_GE(hi, 1.0);
    EXPECT_LT(hi, 1.0 + 1e-9);
    EXPECT_EQ(EnvBoundsValue(env, 0.5, 0.5, &lo, nullptr), 1);
    EXPECT_EQ(lo, 0.5);
    EXPECT_EQ(EnvBoundsValue(env, 1.0, 0.0, &lo, &hi), 1); // only t0
    EXPECT_EQ(hi, 1.0);
    double first = 0.0, last = 0.0;
    EnvBoundsTime(env, &first, &last);
    EXPECT_EQ(last, 1.0);
    Env* empty = Make();
    EnvBoundsTime(empty, &first, nullptr);
    EXPECT_EQ(first, ENV_TIME_FIRST);

    EXPECT_EQ(EnvTestValidTime(env, -5.0), 1);
    env->preBehavior = ENV_NONE;
    EXPECT_EQ(EnvTestValidTime(env, -0.001), 0);
    EXPECT_EQ(EnvTestValidTime(env, -0.00005), 1);
    EXPECT_EQ(EnvTestValidTime(env, 5.0), 1);
    empty->postBehavior = ENV_NONE;
    EXPECT_EQ(EnvTestValidTime(empty, 0.0), 0);

    Env* ints = Make(true);
    Ready(EnvAddKeyInt(ints, 0.0, 3));
    Ready(EnvAddKeyInt(ints, 1.0, -2));
    int32_t imin = 0, imax = 0;
    EnvBoundsValueInt(ints, 0.0, 1.0, &imin, &imax);
    EXPECT_EQ(imin, -2);
    EXPECT_EQ(imax, 3);
}

} // namespace
