// Tests of evaluation contexts and caches: evaluated reads against the
// action values, sharing, re-timing and ageing of shared caches, what stays
// valid over time changes, action events, special contexts, reads without a
// cache or an action, and many threads reading one cache.
#include <algorithm>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "fault_points.h"

#include "../src/eval_internal.h"
#include "eval_fixture.h"

namespace {

class EvalTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 0.0, 0.0, 0), 1);
        ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S1, 10.0, 10.0, 0), 1);
        ASSERT_EQ(CineActionSetConstant(setup, item, CH_S2, 4.0), 1);
    }
    void TearDown() override
    {
        for (CineEval* c : contexts)
            CineEvalDestroy(c);
        ActionTest::TearDown();
    }
    CineEval* Context(CineAction* action, double time, int32_t mode = 0)
    {
        CineEval* c = mode ? CineEvalCreateSpecial(scene, mode) : CineEvalCreate(scene);
        EXPECT_NE(c, nullptr);
        contexts.push_back(c);
        CineEvalSetAction(c, action);
        CineEvalSetTime(c, time);
        CinemaEvaluate(c);
        return c;
    }
    static int CacheCount(CineEval* c)
    {
        int n = 0;
        for (ListNode* node = c->data->caches.head; node->succ; node = node->succ)
            ++n;
        return n;
    }
    std::vector<CineEval*> contexts;
};

TEST_F(EvalTest, EvaluatedReadsEqualTheActionValues)
{
    CineEval* c = Context(edit, 2.5);
    for (int32_t ch : {CH_S0, CH_S1, CH_S2, CH_POS_X})
        EXPECT_EQ(CineEvalChannel(c, item, ch), CineActionValue(edit, item, ch, 2.5)) << ch;
    EXPECT_EQ(CineEvalChannelInt(c, item, CH_COUNT), 7);
    EXPECT_EQ(CineEvalIsAnimated(c, item, CH_S1), 1);
    EXPECT_EQ(CineEvalIsAnimated(c, item, CH_S2), 0);
    EXPECT_EQ(CineEvalRawChannel(c, item, CH_S1), CineActionValue(edit, item, CH_S1, 2.5));

    CineEvalSetTime(c, 7.0);
    CinemaEvaluate(c);
    EXPECT_EQ(CineEvalChannel(c, item, CH_S1), CineActionValue(edit, item, CH_S1, 7.0));

    // A written value reaches the cache through the action's events.
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S2, 6.0), 1);
    EXPECT_EQ(CineEvalChannel(c, item, CH_S2), 6.0);

    std::vector<int32_t> animated;
    CineEvalEnumAnimated(
        c, [](void* data, CineItem*, int32_t ch) { static_cast<std::vector<int32_t>*>(data)->push_back(ch); },
        &animated);
    EXPECT_EQ(animated, std::vector<int32_t>{CH_S1});
}

TEST_F(EvalTest, SharedContextsShareAndReuseCaches)
{
    CineEval* a = Context(edit, 1.0);
    CineEval* b = Context(edit, 1.0);
    EXPECT_EQ(a->cache, b->cache);
    EXPECT_EQ(a->cache->users, 2);

    // b moves on: a new cache, since a still uses the first.
    CineEvalSetTime(b, 3.0);
    EXPECT_EQ(b->cache, nullptr);
    CinemaEvaluate(b);
    EvalCache* first = a->cache;
    EvalCache* second = b->cache;
    EXPECT_NE(first, second);

    // An idle cache of the action nearest in time is taken.
    CineEval* c = Context(edit, 8.0);
    EvalCache* third = c->cache;
    CineEvalSetTime(c, 20.0);
    CineEvalSetTime(b, 9.0); // second (3.0) and third (8.0) are idle now
    CinemaEvaluate(b);
    EXPECT_EQ(b->cache, third);
    EXPECT_EQ(CineEvalChannel(b, item, CH_S1), CineActionValue(edit, item, CH_S1, 9.0));

    // Without an idle cache of its action, another action's idle cache is
    // moved to it and invalidated.
    CinemaEvaluate(c); // takes second, the last idle cache
    EXPECT_EQ(c->cache, second);
    CineEvalSetAction(b, setup);
    CinemaEvaluate(b);
    EXPECT_EQ(b->cache, third);
    EXPECT_EQ(third->action, setup);
    EXPECT_EQ(CineEvalChannel(b, item, CH_S1), 0.5); // the default: "setup" does not set it
}

TEST_F(EvalTest, IdleCachesAgeOut)
{
    CineEval* a = Context(edit, 0.0);
    CineEval* b = Context(edit, 2.0);
    CineEval* walker = Context(edit, 0.0);
    CineEval* gone = Context(edit, 7.0);
    contexts.pop_back();
    CineEvalDestroy(gone); // its cache stays, idle
    ASSERT_EQ(CacheCount(a), 3);
    (void)b;
    for (int i = 1; i <= 6; ++i) {
        CineEvalSetTime(walker, i % 2 ? 2.0 : 0.0);
        CinemaEvaluate(walker); // an exact match each time
        EXPECT_EQ(CacheCount(a), i < 6 ? 3 : 2) << i;
    }
}

TEST_F(EvalTest, WhatStaysValidOverTimeAndEvents)
{
    // A float that moves within the tolerance keeps its number.
    ASSERT_EQ(CineActionSetValue(setup, item, CH_S3, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(setup, item, CH_S3, 1.0 + 1e-9, 1.0, 0), 1);
    CineEval* s = Context(setup, 0.0, 1);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S3), 1.0);
    CineEvalSetTime(s, 1.0);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S3), 1.0);

    // Changes the cache does not hear: a constant stays valid over time.
    EXPECT_EQ(CineEvalChannel(s, item, CH_S2), 4.0);
    CinemaSetQuiet(scene, 1);
    ASSERT_EQ(CineActionSetConstant(setup, item, CH_S2, 5.0), 1);
    CinemaSetQuiet(scene, 0);
    CineEvalSetTime(s, 2.0);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S2), 4.0);

    // An event outside the cache's time changes nothing; one inside does.
    CineActionEvent outside{setup, item, CH_S2, ACTEV_CONSTANT, 5.0, 6.0};
    PortNotify(CineActionPort(setup), nullptr, ACTEV_CONSTANT, &outside);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S2), 4.0);
    CineActionEvent inside{setup, item, CH_S2, ACTEV_CONSTANT, 0.0, 6.0};
    PortNotify(CineActionPort(setup), nullptr, ACTEV_CONSTANT, &inside);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S2), 5.0);

    // A special context moved to another action reads its values.
    CineEvalSetTime(s, 5.0);
    CineEvalSetAction(s, sceneAction);
    EXPECT_EQ(CineEvalChannel(s, item, CH_S1), CineActionValue(sceneAction, item, CH_S1, 5.0));
    EXPECT_EQ(CineEvalIsAnimated(s, item, CH_S1), 1);
}

TEST_F(EvalTest, ReadsWithoutCacheOrAction)
{
    CineEval* c = CineEvalCreate(scene);
    contexts.push_back(c);
    EXPECT_EQ(CineEvalRawChannel(c, item, CH_S3), 1.5); // the default
    EXPECT_EQ(CineEvalRawChannelInt(c, item, CH_COUNT), 7);
    FailLines lines;
    CineEvalEnumAnimated(
        c, [](void*, CineItem*, int32_t) { ADD_FAILURE(); }, nullptr);
    EXPECT_TRUE(lines.Has(":14414 EnumAnimated on eval context with no current action."));

    // Never evaluated: the raw value, and a log line.
    CineEvalSetAction(c, edit);
    CineEvalSetTime(c, 5.0);
    lines.clear();
    EXPECT_EQ(CineEvalChannel(c, item, CH_S1), CineActionValue(edit, item, CH_S1, 5.0));
    EXPECT_TRUE(lines.Has("without a cache"));
}

TEST_F(EvalTest, FreedItemsLeaveTheCache)
{
    CineItem* doomed = CineItemCreate(scene, locator);
    ASSERT_NE(doomed, nullptr);
    ASSERT_EQ(CineActionSetValue(setup, doomed, CH_S0, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(setup, doomed, CH_S0, 3.0, 2.0, 0), 1);
    CineEval* s = Context(edit, 1.0, 1);
    EXPECT_EQ(CineEvalChannel(s, doomed, CH_S0), CineActionValue(edit, doomed, CH_S0, 1.0));
    Undoable([&] { CineItemDestroy(doomed); });
    UndoSysClear(); // frees the item
    CineEvalSetTime(s, 1.5);
    std::vector<int32_t> animated;
    CineEvalEnumAnimated(
        s, [](void* data, CineItem*, int32_t ch) { static_cast<std::vector<int32_t>*>(data)->push_back(ch); },
        &animated);
    EXPECT_EQ(animated, std::vector<int32_t>{});
    EXPECT_EQ(CineEvalChannel(s, item, CH_S2), 4.0);
}

TEST_F(EvalTest, AnimatedListsFollowFreedActionsAndItems)
{
    CineItem* doomed = CineItemCreate(scene, locator);
    ASSERT_NE(doomed, nullptr);
    ASSERT_EQ(CineActionSetValue(setup, doomed, CH_S0, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(setup, doomed, CH_S0, 3.0, 2.0, 0), 1);
    CineAction* extra = nullptr;
    Undoable([&] { extra = CineActionCreate(scene, setup); });
    ASSERT_NE(extra, nullptr);
    const auto animatedOf = [](CineEval* c) {
        std::vector<int32_t> animated;
        CineEvalEnumAnimated(
            c,
            [](void* data, CineItem*, int32_t ch) {
                static_cast<std::vector<int32_t>*>(data)->push_back(ch);
            },
            &animated);
        std::sort(animated.begin(), animated.end());
        return animated;
    };
    // The doomed item's channel is animated in both actions' lists.
    CineEval* e = Context(edit, 1.0);
    CineEval* x = Context(extra, 1.0);
    EXPECT_EQ(CineEvalChannel(e, doomed, CH_S0), 2.0);
    EXPECT_EQ(CineEvalChannel(x, doomed, CH_S0), 2.0);
    EXPECT_EQ(CineEvalChannel(x, doomed, CH_S0), 2.0); // asked again: listed once
    EXPECT_EQ(animatedOf(x), std::vector<int32_t>{CH_S0});

    // The extra action goes first, then the item: the item's records must
    // not reach back into the freed action.
    CineEvalDestroy(x);
    contexts.erase(std::find(contexts.begin(), contexts.end(), x));
    Undoable([&] { CineActionDestroy(extra); });
    UndoSysClear();
    Undoable([&] { CineItemDestroy(doomed); });
    UndoSysClear();
    CineEvalSetTime(e, 1.5);
    CinemaEvaluate(e);
    const std::vector<int32_t> left = animatedOf(e);
    EXPECT_EQ(std::count(left.begin(), left.end(), CH_S0), 0);
}

TEST_F(EvalTest, ManyThreadsReadOneCache)
{
    std::vector<CineItem*> items{item};
    for (int i = 0; i < 15; ++i) {
        CineItem* it = CineItemCreate(scene, locator);
        ASSERT_NE(it, nullptr);
        ASSERT_EQ(CineActionSetValue(setup, it, CH_S0 + i % 9, i, 0.0, 0), 1);
        ASSERT_EQ(CineActionSetValue(setup, it, CH_S0 + i % 9, 2 * i, 4.0, 0), 1);
        items.push_back(it);
    }
    CineEval* c = Context(edit, 1.5);
    std::vector<double> expected;
    for (CineItem* it : items)
        for (int32_t ch = CH_S0; ch <= CH_POS_Z; ++ch)
            expected.push_back(CineActionValue(edit, it, ch, 1.5));
    std::vector<std::vector<double>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (CineItem* it : items)
                for (int32_t ch = CH_S0; ch <= CH_POS_Z; ++ch)
                    got[t].push_back(CineEvalChannel(c, it, ch));
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(got[t], expected) << t;
}

} // namespace

namespace {

TEST_F(GradientChannelTest, GradientChannelsEvaluateToStacks)
{
    // Gradient keys at 0 s and 1 s in "setup": curves 2.5 flat, then (0, 1)-(1, 3).
    auto* grad = static_cast<Grad*>(CineActionWriteGradient(setup, ramped, kRamp));
    ASSERT_NE(grad, nullptr);
    Step([&] { GradCreateKey(grad, Curve({{0.0, 1.0}, {1.0, 3.0}}), 1.0); });
    CineEval* context = CineEvalCreate(scene);
    ASSERT_NE(context, nullptr);
    CineEvalSetAction(context, edit);
    for (double time : {0.0, 0.5, 1.0, 2.0}) {
        CineEvalSetTime(context, time);
        CinemaEvaluate(context);
        auto* stack = static_cast<GradStack*>(CineEvalChannelVal(context, ramped, kRamp));
        ASSERT_NE(stack, nullptr);
        for (double x : {0.0, 0.5, 1.0})
            EXPECT_EQ(GradStackEvaluate(stack, x), EnvEvaluate(GradGetEnvelope(grad, time), x))
                << time << " " << x;
    }

    // Without a gradient the stack gives the channel's default.
    CineItem* ramped2 = nullptr;
    Step([&] { ramped2 = CineItemCreate(scene, mesh); });
    ASSERT_NE(ramped2, nullptr);
    ASSERT_EQ(CineActionSetState(setup, ramped2, kRamp, ACTSTATE_NONE, 0.0), 1);
    CinemaEvaluate(context);
    auto* stack = static_cast<GradStack*>(CineEvalChannelVal(context, ramped2, kRamp));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(GradStackEvaluate(stack, 0.7), 2.5);
    CineEvalDestroy(context);
}

// Each allocation of a first read of a gradient channel (the value's record
// and its stack) fails in turn inside a frame: the frame fails, nothing is
// left armed or open, nothing leaks, and the next read makes the stack.
TEST_F(GradientChannelTest, EveryFailedAllocationOfAFirstReadLeavesNothing)
{
    auto* grad = static_cast<Grad*>(CineActionWriteGradient(setup, ramped, kRamp));
    ASSERT_NE(grad, nullptr);
    Step([&] { GradCreateKey(grad, Curve({{0.0, 1.0}, {1.0, 3.0}}), 1.0); });
    const double expected = EnvEvaluate(GradGetEnvelope(grad, 0.5), 0.5);
    long points = 0;
    for (long n = 1;; ++n) {
        CineEval* context = CineEvalCreate(scene);
        ASSERT_NE(context, nullptr);
        CineEvalSetAction(context, edit);
        CineEvalSetTime(context, 0.5);
        CinemaEvaluate(context);
        const int level = CkptLevel();
        const int armed = CkptArmed();
        bool fired = false;
        int read = 0;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            read = CkptFrame([&] { return CineEvalChannelVal(context, ramped, kRamp) ? 1 : 0; },
                             [] { return -1; });
            fired = faults.fired();
        }
        Latched();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        auto* stack = static_cast<GradStack*>(CineEvalChannelVal(context, ramped, kRamp));
        ASSERT_NE(stack, nullptr) << n;
        EXPECT_EQ(GradStackEvaluate(stack, 0.5), expected) << n;
        CineEvalDestroy(context);
        if (!fired) {
            EXPECT_EQ(read, 1);
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 0);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
