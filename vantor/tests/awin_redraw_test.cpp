// awin_redraw_test.cpp -- the idle redraw's result codes, its 33 ms slice and
// the failure alert, the urgent flush.
#include "awin_test_util.h"

#include <vantor/imsg.h>

namespace {

using Redraw = awintest::Headless;

int g_alerts = 0;
uintptr_t g_alertArgs[3];

int CountAlert(void*, uintptr_t a, uintptr_t b, uintptr_t c)
{
    ++g_alerts;
    g_alertArgs[0] = a;
    g_alertArgs[1] = b;
    g_alertArgs[2] = c;
    return 0;
}

TEST_F(Redraw, SyncRunsUrgentStepsOnly)
{
    awintest::Counter urgent, almost;
    ASSERT_NE(awintest::AddCounter(&urgent, 1000), nullptr);
    ASSERT_NE(awintest::AddCounter(&almost, 999), nullptr);
    EXPECT_EQ(RedrawSyncIsNeeded(), 1);
    EXPECT_EQ(RedrawSync(), 0);
    EXPECT_EQ(urgent.taken, 1);
    EXPECT_EQ(almost.taken, 0);
    EXPECT_EQ(RedrawSyncIsNeeded(), 0);
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_STEPS_DONE);
    EXPECT_EQ(almost.taken, 1);
}

TEST_F(Redraw, IdleCodesSliceAndTheAlertShownOnce)
{
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_NOTHING);

    awintest::Counter slow;
    slow.steps = 3;
    slow.ms = 20; // the second step passes the 33 ms slice
    ASSERT_NE(awintest::AddCounter(&slow, 0), nullptr);
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_SHARED_STEPS_SLICE_OUT);
    EXPECT_EQ(slow.taken, 2);
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_STEPS_DONE);
    EXPECT_EQ(slow.taken, 3);

    CommonAlertOverride(CountAlert, nullptr);
    awintest::Counter bad;
    bad.fail = true;
    bad.steps = 5;
    ASSERT_NE(awintest::AddCounter(&bad, 0), nullptr);
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_STEP_FAILED);
    EXPECT_EQ(RedrawIdle(nullptr), REDRAW_STEP_FAILED);
    CommonAlertOverride(nullptr, nullptr);
    EXPECT_EQ(g_alerts, 1);
    EXPECT_EQ(g_alertArgs[0], 100u);
    EXPECT_EQ(g_alertArgs[1], 1340u);
    EXPECT_EQ(g_alertArgs[2], 0u);
}

} // namespace
