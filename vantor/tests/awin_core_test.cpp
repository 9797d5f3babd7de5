// awin_core_test.cpp -- the window manager's start and stop, the user-idle
// test, the idle request queue, pointers, input attributes and settings.
#include "awin_test_util.h"

#include <string>

#include <sollum/heap.h>
#include <ztresult.h>

namespace {

using Core = awintest::Headless;

int32_t g_depth = -1;
int32_t Depth()
{
    return g_depth;
}

std::vector<std::string> g_log;

void RunIt(void* data)
{
    g_log.push_back(std::string("run ") + static_cast<const char*>(data));
}
void Cleanup(void* data)
{
    g_log.push_back(std::string("cleanup ") + static_cast<const char*>(data));
}

char kA[] = "a", kB[] = "b", kC[] = "c";

void RunAndQueueB(void* data)
{
    RunIt(data);
    WManDoWhenUserIsIdle(0, RunIt, Cleanup, kB, 0);
}

void RunAndGetBusy(void* data)
{
    RunIt(data);
    g_depth = 0; // a command starts executing
}

TEST(CoreStart, StartAndStopRunCleanWithoutADisplay)
{
    unsetenv("DISPLAY");
    ConfigSetDatabase("", "", "");
    WManSetHeadless(1);
    ASSERT_EQ(WManStartup(), 1);
    EXPECT_EQ(WManStartup(), 1);
    EXPECT_EQ(WManShutdown(), 0);
    EXPECT_EQ(WManShutdown(), 1);
    EXPECT_EQ(WManShutdown(), 0); // not started
    EXPECT_EQ(ZEZEWin_BackendName(), nullptr);
    ASSERT_EQ(WManStartup(), 1); // and again
    EXPECT_NE(WManFindPointer(0xF5A8E018u), nullptr);
    EXPECT_EQ(WManShutdown(), 1);
    WManSetHeadless(0);
}

// The allocation numbered s_failAt fails (0: none); s_allocs counts them.
long s_allocs, s_failAt;
int FailNth(size_t)
{
    return ++s_allocs == s_failAt ? 1 : 0;
}

// A start with the allocation numbered failAt failing (0: none): its answer,
// and the allocations it made.
int StartFailingAt(long failAt, long* allocations)
{
    s_allocs = 0;
    s_failAt = failAt;
    StdAllocFailHook old = StdSetAllocFailHook(FailNth);
    const int ok = WManStartup();
    StdSetAllocFailHook(old);
    *allocations = s_allocs;
    return ok;
}

// A start failing at an allocation leaves nothing behind: it is
// not counted as started, and the next start succeeds with the allocations
// of a start after a clean stop (the first start of a process also fills
// caches that last), and stops cleanly. What a failed start kept shows in
// the leak check at exit.
TEST(CoreStart, AFailedStartLeavesNothingForTheNextStart)
{
    unsetenv("DISPLAY");
    ConfigSetDatabase("", "", "");
    WManSetHeadless(1);
    long first = 0, clean = 0, n = 0;
    ASSERT_EQ(StartFailingAt(0, &first), 1);
    EXPECT_EQ(WManShutdown(), 1);
    ASSERT_EQ(StartFailingAt(0, &clean), 1);
    EXPECT_EQ(WManShutdown(), 1);
    ASSERT_GT(clean, 0);
    // Twelve points spread over the start, from its first allocation to
    // its last (every point: the allocation sweep).
    for (long i = 0; i < 12; ++i) {
        const long k = 1 + i * (clean - 1) / 11;
        if (StartFailingAt(k, &n))
            EXPECT_EQ(WManShutdown(), 1) << k;
        else
            EXPECT_EQ(WManShutdown(), 0) << "a start failing at allocation " << k << " was counted";
        ASSERT_EQ(StartFailingAt(0, &n), 1) << "after a start failing at allocation " << k;
        EXPECT_EQ(n, clean) << "after a start failing at allocation " << k;
        EXPECT_NE(WManFindPointer(0xF5A8E018u), nullptr) << k;
        EXPECT_EQ(WManShutdown(), 1) << k;
    }
    WManSetHeadless(0);
}

TEST_F(Core, HeadlessUserIsIdleUnlessACommandExecutes)
{
    WManSetExecDepthProbe(Depth);
    g_depth = -1;
    ZEZEHeadless_SetKey('A', 1);
    ZEZEHeadless_SetButtons(1);
    EXPECT_EQ(WManIsUserIdle(1), 1); // keys and buttons do not count headless
    g_depth = 0;
    EXPECT_EQ(WManIsUserIdle(0), 0);
    g_depth = -1;
    WManSetHeadless(0);
    EXPECT_EQ(WManIsUserIdle(0), 0); // windowed, a key is down
    ZEZEHeadless_SetKey('A', 0);
    EXPECT_EQ(WManIsUserIdle(0), 0); // a button is down
    ZEZEHeadless_SetButtons(0);
    EXPECT_EQ(WManIsUserIdle(0), 1);
    WManSetHeadless(1);
}

TEST_F(Core, IdleRequestsRunOncePerPassAndNeverTwice)
{
    g_log.clear();
    EXPECT_EQ(WManDoWhenUserIsIdle(0, RunAndQueueB, Cleanup, kA, 0), 2);
    EXPECT_EQ(WManDoWhenUserIsIdle(0, RunAndQueueB, Cleanup, kA, 0), 0); // a duplicate
    EXPECT_EQ(WManIdleRequestCount(), 1);

    EXPECT_EQ(WManGetInput(nullptr, 0), 0); // the idle pass runs a; b waits
    EXPECT_EQ(g_log, (std::vector<std::string>{"run a", "cleanup a"}));
    EXPECT_EQ(WManIdleRequestCount(), 1);
    EXPECT_EQ(WManLazyPendingKinds() & 2, 2u);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"run a", "cleanup a", "run b", "cleanup b"}));
    EXPECT_EQ(WManIdleRequestCount(), 0);
}

TEST_F(Core, APassStoppedByABusyUserEndsLikeAnyPass)
{
    g_log.clear();
    WManSetExecDepthProbe(Depth);
    g_depth = -1;
    WManDoWhenUserIsIdle(0, RunAndGetBusy, nullptr, kA, 0);
    WManDoWhenUserIsIdle(1, RunIt, nullptr, kB, 0); // needs an active application
    WManDoWhenUserIsIdle(0, RunIt, nullptr, kC, 0);
    FireLazyHandlers(2, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"run a"}));
    // The pass ended: a new request joins the normal list, the handler is
    // armed again, and the waiting requests run, in order, once idle.
    EXPECT_EQ(WManLazyPendingKinds() & 2, 2u);
    g_depth = -1;
    FireLazyHandlers(2, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"run a", "run b", "run c"}));
}

TEST_F(Core, StopCallsEachCleanupOnceAndNoRunProcedure)
{
    g_log.clear();
    WManDoWhenUserIsIdle(0, RunIt, Cleanup, kA, 1);
    WManDoWhenUserIsIdle(0, RunIt, nullptr, kB, 0);
    WManDoWhenUserIsIdle(0, RunIt, Cleanup, kC, 1);
    EXPECT_EQ(WManShutdown(), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"cleanup a", "cleanup c"}));
    ASSERT_EQ(WManStartup(), 1); // for the fixture's stop
    EXPECT_EQ(WManIdleRequestCount(), 0);
}

TEST_F(Core, PointersInputAttributesAndSettings)
{
    const uint16_t bits[2] = {0xFFFF, 0};
    PointerDef* first = WManAddPointer(0x1234, bits, 1, 1, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WManAddPointer(0x1234, nullptr, 5, 5, 2, 2), first);
    EXPECT_EQ(first->width, 1);
    PointerDef* zoom = WManFindPointer(0xF5A8E003u);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->hotX, 6);
    EXPECT_EQ(zoom->rows, 16);

    uint32_t result = 0;
    EXPECT_EQ(WManInputAttr(0x1002, &result), 1.0f); // no tablet: neutral pressure
    EXPECT_EQ(WManInputAttr(0x1004, nullptr), 0.0f);
    EXPECT_EQ(WManInputAttr(0x1000, &result), 0.0f);
    EXPECT_EQ(WManInputAttr(0x77, &result), 0.0f);
    EXPECT_EQ(result, ZTe_NOTIMPL);

    WManToolTipDelay(1.5);
    EXPECT_EQ(WManGetToolTipDelay(), 1.5);
    EXPECT_EQ(WManOpenDialogsUnderMouseGet(), 0);
    WManOpenDialogsUnderMouseSet(1);
    EXPECT_EQ(WManOpenDialogsUnderMouseGet(), 1);

    auto proc = [](void*, int32_t) {};
    WManActiveProc(kA, proc);
    WManActiveProc(kA, proc);
    EXPECT_EQ(WManActiveProcCount(), 1);
    WManActiveProcRemove(kB, proc);
    WManActiveProcRemove(kA, proc);
    EXPECT_EQ(WManActiveProcCount(), 0);
}

} // namespace
