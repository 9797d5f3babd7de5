// Tests of gradients: the curve at a time (a key's own envelope, a blend,
// the same blend again), keys kept matching across key envelopes inside
// undo blocks, a key made from the blend, key times, and the "gkey" blocks.
#include <math.h>

#include <string>
#include <vector>

#include <algorithm>

#include <capture.h>
#include <sollum/block.h>
#include <sollum/debug.h>
#include <sollum/scan.h>
#include <sollum/stream.h>
#include <sollum/timesys.h>

#include <quillon/grad.h>

#include "env_fixture.h"

namespace {

class GradTest : public EnvTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnvTest::SetUp());
        ASSERT_EQ(GradientStartup(), 1);
        grad = Ready(GradCreate(nullptr));
        gradPort = PortCreate(nullptr, nullptr, nullptr);
        PortAttach(gradPort, this, HearGrad);
        GradSetPort(grad, gradPort);
    }
    void TearDown() override
    {
        UndoSysClear();
        GradDestroyNoUndo(grad);
        PortDestroy(gradPort);
        GradientShutdown();
        EnvTest::TearDown();
    }
    static void HearGrad(void* user, void*, uint32_t code, void*)
    {
        static_cast<GradTest*>(user)->gradCodes.push_back(code);
    }

    // A key envelope with keys (input, value), not owned by the fixture.
    static Env* Curve(const std::vector<std::pair<double, double>>& keys)
    {
        Env* env = Ready(EnvCreate(nullptr));
        UndoSuspendBegin();
        for (const auto& k : keys)
            EnvAddKey(env, k.first, k.second);
        UndoSuspendEnd();
        return env;
    }
    // Keys at 0 s and 1 s with curves through (0, a0), (1, a1) and (0, b0), (1, b1).
    void TwoKeys()
    {
        Step([&] {
            Ready(GradCreateKey(grad, Curve({{0.0, 2.0}, {1.0, 4.0}}), 0.0));
            Ready(GradCreateKey(grad, Curve({{0.0, 10.0}, {1.0, 20.0}}), 1.0));
        });
        gradCodes.clear();
    }
    Env* KeyEnv(double time) { return GradKeyEnvelope(Ready(GradGetKey(grad, time))); }

    Grad* grad = nullptr;
    Port* gradPort = nullptr;
    std::vector<uint32_t> gradCodes;
};

TEST_F(GradTest, TheCurveAtATime)
{
    TwoKeys();
    EXPECT_EQ(GradGetEnvelope(grad, 0.005), KeyEnv(0.0));
    Env* late = Ready(GradGetEnvelope(grad, 1.0 - 0.005));
    EXPECT_NE(late, KeyEnv(0.0));
    EXPECT_NE(late, KeyEnv(1.0));
    EXPECT_NEAR(EnvEvaluate(late, 0.0), 2.0 + 8.0 * 0.995, 1e-9);

    // A quarter of the way: 3/4 of the first key's values and 1/4 of the second's.
    Env* blend = Ready(GradGetEnvelope(grad, 0.25));
    ASSERT_EQ(blend->index.count, 2u);
    EXPECT_EQ(EnvFirstKey(blend)->time, 0.0);
    EXPECT_EQ(EnvLastKey(blend)->time, 1.0);
    EXPECT_EQ(EnvKeyValue(EnvFirstKey(blend)), 0.75 * 2.0 + 0.25 * 10.0);
    EXPECT_EQ(EnvKeyValue(EnvLastKey(blend)), 0.75 * 4.0 + 0.25 * 20.0);
    EXPECT_EQ(GradGetEnvelope(grad, 0.25), blend); // the same time: the same blend
    Env* other = Ready(GradGetEnvelope(grad, 0.5));
    EXPECT_EQ(grad->blended, other);
    EXPECT_EQ(grad->blendedTime, 0.5);
    EXPECT_EQ(EnvKeyValue(EnvFirstKey(other)), 6.0);

    // Outside the keys: copies of the first or last key's curve.
    EXPECT_EQ(EnvKeyValue(EnvFirstKey(GradGetEnvelope(grad, -3.0))), 2.0);
    EXPECT_EQ(EnvKeyValue(EnvFirstKey(GradGetEnvelope(grad, 3.0))), 10.0);
    EXPECT_TRUE(gradCodes.empty());
}

TEST_F(GradTest, KeyEnvelopesKeepMatchingKeys)
{
    TwoKeys();
    Env* first = KeyEnv(0.0);
    Env* second = KeyEnv(1.0);
    const double own = EnvEvaluate(second, 0.5);
    Step([&] { Ready(EnvAddKey(first, 0.5, 100.0)); });
    ASSERT_EQ(first->index.count, 3u);
    ASSERT_EQ(second->index.count, 3u);
    EXPECT_EQ(EnvNextKey(second, 0.0)->time, 0.5);
    EXPECT_EQ(EnvKeyValue(EnvNextKey(second, 0.0)), own); // its own value there
    EXPECT_EQ(gradCodes, (std::vector<uint32_t>{GRADEV_KEY_CHANGE}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(first->index.count, 2u);
    EXPECT_EQ(second->index.count, 2u);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(second->index.count, 3u);

    // A removal inside an undo block removes the matching keys.
    Step([&] { EnvDelKey(second, EnvNextKey(second, 0.0)); });
    ASSERT_EQ(first->index.count, 2u);
    EXPECT_EQ(EnvNextKey(first, 0.0)->time, 1.0);

    // Keys changed outside undo blocks leave the counts apart: blending and
    // matching work over the keys all have.
    Ready(EnvAddKey(first, 0.25, 1.0));
    Ready(EnvAddKey(first, 0.75, 1.0));
    EXPECT_EQ(second->index.count, 2u);
    Env* blend = Ready(GradGetEnvelope(grad, 0.5));
    EXPECT_EQ(blend->index.count, 2u);
    Step([&] { Ready(EnvAddKey(second, 0.9, 5.0)); });
    EXPECT_EQ(first->index.count, 5u);
}

TEST_F(GradTest, AKeyAddedToTheBlendBecomesAGradientKey)
{
    TwoKeys();
    Env* blend = Ready(GradGetEnvelope(grad, 0.5));
    Step([&] { Ready(EnvAddKey(blend, 0.5, 7.0)); });
    GradKey* key = GradGetKey(grad, 0.5);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(GradKeyEnvelope(key), blend);
    EXPECT_EQ(grad->blended, nullptr);
    EXPECT_EQ(blend->index.count, 3u);
    EXPECT_EQ(KeyEnv(0.0)->index.count, 3u); // the others match it
    EXPECT_EQ(KeyEnv(1.0)->index.count, 3u);
    EXPECT_NE(std::find(gradCodes.begin(), gradCodes.end(), GRADEV_KEY_ADD), gradCodes.end());
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(GradGetKey(grad, 0.5), nullptr);
    EXPECT_EQ(KeyEnv(0.0)->index.count, 2u);

    // Outside an undo block it warns and still makes the key.
    Env* again = Ready(GradGetEnvelope(grad, 0.75));
    DebugCapture capture;
    DBenable(2);
    Ready(EnvAddKey(again, 0.5, 1.0));
    DBenable(0);
    EXPECT_NE(capture.str().find("Gradient Warning: GradCreateKey() called outside Undo Block\n"),
              std::string::npos);
    EXPECT_EQ(GradKeyEnvelope(Ready(GradGetKey(grad, 0.75))), again);

    // A key made the usual way drops the blend with it.
    GradGetEnvelope(grad, 0.6);
    Step([&] { GradCreateKey(grad, Curve({{0.0, 1.0}}), 0.3); });
    EXPECT_EQ(grad->blended, nullptr);
}

TEST_F(GradTest, KeyTimes)
{
    TwoKeys();
    const double f = 1.0 / TimeGlobalFPS();
    GradKey* last = GradGetKey(grad, 1.0);
    Step([&] { GradScaleAllKeys(grad, 0.0, 0.005); }); // too small: nothing
    EXPECT_EQ(GradKeyTime(last), 1.0);
    Step([&] { GradScaleAllKeys(grad, 0.0, 2.0); });
    EXPECT_EQ(GradKeyTime(last), 2.0);
    Step([&] { GradShiftAllKeys(grad, 1.0); });
    EXPECT_EQ(GradKeyTime(GradFirstKey(grad)), 1.0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(GradKeyTime(last), 1.0);

    // Quantising: a half frame goes down.
    Step([&] { GradKeySetTime(grad, last, 2.5 * f); });
    GradKeyQuantise(grad, last);
    EXPECT_NEAR(GradKeyTime(last), 2.0 * f, 1e-12);
    // Moving past the first key stops a frame after it.
    Step([&] { GradKeySetTime(grad, last, -1.0); });
    EXPECT_NEAR(GradKeyTime(last), f, 1e-12);
    EXPECT_EQ(GradLastKey(grad), last);
    EXPECT_EQ(GradNextKey(grad, 0.0), last);
    EXPECT_EQ(GradPrevKey(grad, f), GradFirstKey(grad));
    EXPECT_EQ(GradIsAnimated(grad), 1);

    // Deleting, undoably.
    Step([&] { GradDeleteKey(grad, last); });
    EXPECT_EQ(GradIsAnimated(grad), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(GradLastKey(grad), last);
}

TEST_F(GradTest, BlocksRoundTrip)
{
    ASSERT_EQ(StreamStartup(), 1);
    TwoKeys();
    Step([&] { GradCreateKey(grad, Curve({{0.0, 1.0}, {1.0, 5.0}}), 0.5); });
    const BlockDesc outer = {ZT_ID4('G', 'R', 'A', 'D'), "grad"};
    const BlockDesc outerList[] = {outer, {0, nullptr}};
    for (int mode : {BLK_MODE_BINARY, BLK_MODE_XML}) {
        WriteStream* ws = MemStrmWriteCreate();
        IZtBlockWrite* w = BlkWriteCreate(ws, mode);
        BlkWriteBlock(w, &outer, 0);
        EXPECT_EQ(GradSave(grad, w), 1);
        BlkWriteEnd(w);
        BlkWriteDestroy(w);
        const int64_t length = ws->length;
        auto* data = static_cast<char*>(MemStrmWritePurge(ws, nullptr));
        StrmWriteDestroy(ws);

        Grad* back = Ready(GradCreate(nullptr));
        ReadStream* rs = MemStrmReadCreate(data, length, 0);
        IZtBlockRead* r = BlkReadCreate(rs, mode);
        EXPECT_EQ(CkptBoundary([&] {
                      if (BlkFindBlock(r, outerList, 0)) {
                          EXPECT_EQ(GradLoad(back, r), 1);
                      }
                  }),
                  ZTe_OK);
        BlkReadDestroy(r);
        StrmReadDestroy(rs);
        MemStrmFreeBlock(data);

        std::vector<double> times;
        for (GradKey* k = GradFirstKey(back); k; k = GradNextKey(back, k->time))
            times.push_back(GradKeyTime(k));
        EXPECT_EQ(times, (std::vector<double>{0.0, 0.5, 1.0})) << mode;
        for (double t : {0.0, 0.5, 1.0})
            for (double x : {0.0, 0.3, 1.0})
                EXPECT_EQ(EnvEvaluate(GradGetEnvelope(back, t), x), EnvEvaluate(GradGetEnvelope(grad, t), x));
        GradDestroyNoUndo(back);
    }
    StreamShutdown();
}

} // namespace
