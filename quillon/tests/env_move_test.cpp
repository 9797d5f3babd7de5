// Tests of moving keys in time: one key with and without reorder, onto an
// occupied time, quantising (also past a neighbour), shifting, ripples,
// scaling (mirroring, snapping keys together), key arrays of two
// envelopes, range deletion, cut and paste; every key list stays in order.
#include <math.h>

#include <string>
#include <vector>

#include <capture.h>
#include <sollum/debug.h>
#include <sollum/timesys.h>

#include "env_fixture.h"

namespace {

std::vector<double> Times(Env* env)
{
    std::vector<double> out;
    for (EnvKey* k = EnvFirstKey(env); k; k = EnvNextKey(env, k->time))
        out.push_back(k->time);
    return out;
}

// Walks the list itself and checks the order the span search relies on.
bool Sorted(Env* env)
{
    double last = -INFINITY;
    size_t count = 0;
    for (ListNode* n = EnvGetKeyList(env)->head; n->succ; n = n->succ, ++count) {
        const double t = reinterpret_cast<EnvKey*>(n)->time;
        if (t < last)
            return false;
        last = t;
    }
    return count == env->index.count;
}

double Frame()
{
    return 1.0 / TimeGlobalFPS();
}

class EnvMoveTest : public EnvTest
{};

TEST_F(EnvMoveTest, OneKeyWithAndWithoutReorder)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    EnvKey* key = EnvGetKey(env, 1.0);
    Step([&] { EnvKeySetTime(env, key, 3.0, 0); });
    EXPECT_DOUBLE_EQ(key->time, 2.0 - Frame()); // a frame short of its neighbour
    Step([&] { EnvKeySetTime(env, key, 3.0, 1); });
    EXPECT_EQ(key->time, 3.0);
    EXPECT_EQ(EnvLastKey(env), key);
    EXPECT_TRUE(Sorted(env));
    Step([&] { EnvKeySetTime(env, key, 0.0 - 0.5, 1); });
    EXPECT_EQ(EnvFirstKey(env), key);
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_TRUE(Sorted(env));

    // Onto an occupied time: that key goes first; undo gives both back.
    EnvKey* other = EnvGetKey(env, 2.0);
    Step([&] { EnvKeySetTime(env, key, 2.00005, 1); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.00005}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(EnvGetKey(env, 2.0), other);
}

TEST_F(EnvMoveTest, QuantisingKeepsTheOrder)
{
    const double f = Frame();
    struct Case
    {
        double frames;
        double expected;
    };
    for (const Case& c : {Case{1.6, 2.0}, Case{-1.6, -1.0}, Case{2.5, 3.0}, Case{2.4, 2.0}}) {
        Env* env = Keyed({{-10.0, 0.0}, {c.frames * f, 1.0}});
        EnvKey* key = EnvLastKey(env);
        Step([&] { EnvKeyQuantise(env, key); });
        EXPECT_NEAR(key->time, c.expected * f, 1e-12) << c.frames;
    }

    // The first key quantised to a time before it stays.
    Env* first = Keyed({{1.4 * f, 0.0}, {5.0, 1.0}});
    Step([&] { EnvKeyQuantise(first, EnvFirstKey(first)); });
    EXPECT_EQ(EnvFirstKey(first)->time, 1.4 * f);

    // Keys less than half a frame apart: one passes the other and the list stays sorted.
    Env* env = Keyed({{0.0, 0.0}, {2.3 * f, 1.0}, {2.45 * f, 2.0}, {10.0, 3.0}});
    EnvKey* late = EnvGetKey(env, 2.45 * f);
    Step([&] { EnvKeyQuantise(env, late); });
    EXPECT_NEAR(late->time, 2.0 * f, 1e-12);
    EXPECT_TRUE(Sorted(env));
    EXPECT_EQ(EnvNextKey(env, 0.0), late);
    EXPECT_EQ(EnvEvaluate(env, 2.0 * f), 2.0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_TRUE(Sorted(env));
    EXPECT_EQ(EnvLastKey(env)->link.pred, &late->link);
}

TEST_F(EnvMoveTest, ShiftAndRipple)
{
    Env* env = Keyed({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    Step([&] { EnvShiftAllKeys(env, 0.5); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.5, 1.5, 2.5}));
    DebugCapture capture;
    DBenable(2);
    EnvShiftAllKeys(env, -0.5); // still done
    DBenable(0);
    EXPECT_NE(capture.str().find("Envelope Warning: EnvShiftAllKeys() called outside Undo Block\n"),
              std::string::npos);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0, 2.0}));

    // A negative ripple stops a frame after the key before the ripple time.
    Step([&] { EnvRippleKeys(env, 0.5, -5.0); });
    EXPECT_NEAR(EnvGetKey(env, Frame())->time, Frame(), 1e-12);
    EXPECT_NEAR(EnvLastKey(env)->time, 1.0 + Frame(), 1e-12);
    ASSERT_EQ(UndoSysUndo(0), 1);
    Step([&] { EnvRippleKeys(env, 0.5, 1.0); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.0, 3.0}));

    // Keys less than a frame apart: the limit turns the offset positive and
    // every key after the time moves with the first, keeping the order.
    Env* close = Keyed({{0.0, 0.0}, {0.01, 1.0}, {0.02, 2.0}});
    Step([&] { EnvRippleKeys(close, 0.005, -1.0); });
    EXPECT_TRUE(Sorted(close));
    EXPECT_NEAR(EnvGetKey(close, Frame())->time, Frame(), 1e-12);
    EXPECT_NEAR(EnvLastKey(close)->time, 0.01 + Frame(), 1e-12);
}

TEST_F(EnvMoveTest, ScalingMirrorsAndSnaps)
{
    Env* env = Make();
    Ready(EnvAddKey(env, 0.0, 0.0));
    Ready(EnvAddKey(env, 1.0, 10.0));
    Ready(EnvAddKey(env, 2.0, 4.0));
    EnvKey* mid = EnvGetKey(env, 1.0);
    Step([&] {
        EnvKeySetSlopeType(env, mid, 0, ENV_SLOPE_MANUAL);
        EnvKeyBreak(env, mid, ENVKEY_BROKEN_SLOPE);
        EnvKeySetSlopeValue(env, mid, 0, 3.0);
        EnvKeySetSlopeValue(env, mid, 1, -1.0);
    });
    std::vector<double> before;
    for (double t = -0.5; t <= 2.5; t += 0.25)
        before.push_back(EnvEvaluate(env, t));
    heard.clear();
    Step([&] { EnvScaleAllKeys(env, 0.0, -1.0, 0); });
    EXPECT_EQ(Times(env), (std::vector<double>{-2.0, -1.0, 0.0}));
    EXPECT_EQ(EnvKeyGetSlopeValue(mid, 0), 1.0); // the sides swap and negate
    EXPECT_EQ(EnvKeyGetSlopeValue(mid, 1), -3.0);
    size_t i = 0;
    for (double t = -0.5; t <= 2.5; t += 0.25)
        EXPECT_NEAR(EnvEvaluate(env, -t), before[i++], 1e-9) << t;
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENVEV_BULK}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(EnvKeyGetSlopeValue(mid, 0), 3.0);

    // Keys a frame apart scaled by 0.1 land on few frames: one key each.
    const double f = Frame();
    std::vector<std::pair<double, double>> keys;
    for (int k = 0; k < 25; ++k)
        keys.push_back({k * f, k});
    Env* dense = Keyed(keys);
    Step([&] { EnvScaleAllKeys(dense, 0.0, 0.1, 0); });
    const std::vector<double> snapped = Times(dense); // 0 to 2.4 frames: frames 0, 1, 2 (3 at most)
    EXPECT_GE(snapped.size(), 3u);
    EXPECT_LE(snapped.size(), 4u);
    for (double t : snapped)
        EXPECT_NEAR(t * TimeGlobalFPS(), round(t * TimeGlobalFPS()), 1e-9);
    EXPECT_TRUE(Sorted(dense));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(dense).size(), 25u);
    EXPECT_TRUE(Sorted(dense));
    ASSERT_EQ(UndoSysRedo(0), 1);
    // Discarding the history while the scale stands frees the keys it took out.
    UndoSysClear();

    // Values about a pivot.
    Env* values = Keyed({{0.0, 2.0}, {1.0, 4.0}});
    Step([&] { EnvScaleAllKeys(values, 1.0, 3.0, 1); });
    EXPECT_EQ(EnvKeyValue(EnvLastKey(values)), 10.0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(EnvKeyValue(EnvLastKey(values)), 4.0);
}

TEST_F(EnvMoveTest, KeyArraysOfTwoEnvelopes)
{
    Env* a = Keyed({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    Env* b = Keyed({{0.0, 5.0}, {1.5, 6.0}});
    OrdArray pairs;
    OrdInit(&pairs);
    for (void* p : {static_cast<void*>(EnvGetKey(a, 1.0)), static_cast<void*>(a),
                    static_cast<void*>(EnvGetKey(b, 0.0)), static_cast<void*>(b)})
        ASSERT_TRUE(OrdAppend(&pairs, p));
    Step([&] { EnvMoveKeyArray(&pairs, 1.0); });
    EXPECT_EQ(Times(a), (std::vector<double>{0.0, 2.0})); // the key at 2 was displaced
    EXPECT_EQ(EnvKeyValue(EnvGetKey(a, 2.0)), 1.0);
    EXPECT_EQ(Times(b), (std::vector<double>{1.0, 1.5}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(a), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(EnvKeyValue(EnvGetKey(a, 2.0)), 2.0);
    ASSERT_EQ(UndoSysRedo(0), 1);
    Step([&] { EnvScaleKeyArray(&pairs, 2.0, 0.0); });
    EXPECT_TRUE(Sorted(a));
    EXPECT_TRUE(Sorted(b));
    OrdFree(&pairs);
}

TEST_F(EnvMoveTest, RangesCutAndPaste)
{
    Env* env = Make();
    for (double t : {0.0, 1.0, 2.00005, 2.0002, 3.0})
        Ready(EnvAddKey(env, t, t));
    Step([&] { EnvDelKeyRange(env, 1.0, 2.0); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.0002, 3.0}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env).size(), 5u);
    ASSERT_EQ(UndoSysRedo(0), 1);

    EnvKey* key = EnvGetKey(env, 3.0);
    Step([&] { EnvKeyCut(env, key); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.0002}));
    Step([&] { EnvKeyPaste(env, key, 1.0); });
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 1.0, 2.0002}));
    EXPECT_EQ(EnvKeyValue(EnvGetKey(env, 1.0)), 3.0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Times(env), (std::vector<double>{0.0, 2.0002}));
    UndoSysClear();
    EnvKeyFree(key); // a cut key is the caller's
}

} // namespace
