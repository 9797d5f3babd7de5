// opalnt_loop_test.cpp -- the event loop on the headless backend: blocking
// and non-blocking calls, the "input-cycle" port, wake-up from other threads,
// timers on the virtual clock, watched descriptors, nested loops, keys and
// keep-awake.
#include "awin_test_util.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <capture.h>

#include <sollum/ckpt.h>
#include <sollum/port.h>

namespace {

using Loop = awintest::Headless;

std::vector<std::string> g_log;

void Note(void* data)
{
    g_log.push_back(static_cast<const char*>(data));
}

void StoreZero(void*, void*, uint32_t code, void* data)
{
    if (code == 1)
        *static_cast<int32_t*>(data) = 0;
}

TEST_F(Loop, StartsHeadlessAndCountsNestedStarts)
{
    EXPECT_STREQ(ZEZEWin_BackendName(), "headless");
    EXPECT_EQ(WManStartup(), 1);
    EXPECT_EQ(WManShutdown(), 0); // the nested stop stops nothing
    EXPECT_STREQ(ZEZEWin_BackendName(), "headless");
    EXPECT_EQ(WManGetInput(nullptr, 0), 0);
}

TEST_F(Loop, EmptyQueueAndWindowedRunWithoutWindows)
{
    EXPECT_EQ(WManGetInput(nullptr, 0), 0); // at once
    ASSERT_EQ(ZEZE_PostMessage(nullptr, ZEZE_MSG_INTERNAL, 1, 2), 1);
    EXPECT_EQ(WManGetInput(nullptr, 1), 1);
    WManSetHeadless(0);
    EXPECT_EQ(WManGetInput(nullptr, 1), -1); // no window to wait for
    WManSetHeadless(1);
    EXPECT_EQ(WManGetInput(reinterpret_cast<void*>(0x10), 1), -1); // the modal window is not open
    EXPECT_EQ(WManGetInputWasModal(), 1);
}

TEST_F(Loop, AnInputCycleListenerKeepsABlockingCallFromWaiting)
{
    int key = 0;
    ASSERT_TRUE(GlobalPortAttach("input-cycle", &key, StoreZero));
    EXPECT_EQ(WManGetInput(nullptr, 1), 0);
    GlobalPortDetach("input-cycle", &key);
}

struct Heard
{
    std::atomic<int> count{0};
    std::thread::id thread;
};

void Hear(void* user, void*, uint32_t, void*)
{
    auto* h = static_cast<Heard*>(user);
    h->thread = std::this_thread::get_id();
    ++h->count;
}

TEST_F(Loop, AWorkersPortEventIsDeliveredOnTheMainThread)
{
    int owner = 0;
    Port* port = PortCreate(nullptr, &owner, nullptr);
    PortSetAsync(port, nullptr);
    Heard heard;
    PortAttach(port, &heard, Hear);

    // Queued before the loop ever waited.
    std::thread([&] { PortNotify(port, &owner, 7, nullptr); }).join();
    EXPECT_EQ(WManGetInput(nullptr, 1), 1);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.thread, std::this_thread::get_id());

    // Queued while the loop blocks: the worker starts once the call is under
    // way (the input-cycle listener runs just before the wait).
    std::atomic<int> go{0};
    int key = 0;
    GlobalPortAttach("input-cycle", &go, [](void* user, void*, uint32_t, void*) {
        static_cast<std::atomic<int>*>(user)->store(1);
    });
    std::thread worker([&] {
        while (!go.load()) {}
        PortNotify(port, &owner, 8, nullptr);
    });
    EXPECT_EQ(WManGetInput(nullptr, 1), 1);
    worker.join();
    EXPECT_EQ(heard.count, 2);
    GlobalPortDetach("input-cycle", &go);
    (void)key;
    PortDestroy(port);
}

TEST_F(Loop, TimersFireInOrderAndReArm)
{
    ZEZEHeadless_HoldClock(1); // only the test moves the clock
    g_log.clear();
    char a[] = "a", b[] = "b";
    WManSetTimer(Note, a, 100);
    WManSetTimer(Note, a, 30); // the same pair: one timer, the second period
    WManSetTimer(Note, b, 10);
    WManClearTimer(Note, nullptr); // unknown pair: ignored
    EXPECT_EQ(ZEZE_TimerCount(), 2);

    EXPECT_EQ(WManGetInput(nullptr, 0), 0);
    ZEZEHeadless_AdvanceClock(30);
    EXPECT_EQ(WManGetInput(nullptr, 0), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "a"})); // earliest due first

    g_log.clear();
    ZEZEHeadless_AdvanceClock(10); // b again, a not yet
    WManGetInput(nullptr, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b"}));
    WManClearTimer(Note, b);
    ZEZEHeadless_AdvanceClock(20);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ZEZE_TimerCount(), 1);
}

void ClearSelf(void* data)
{
    ++*static_cast<int*>(data);
    WManClearTimer(ClearSelf, data);
}

TEST_F(Loop, ATimerThatClearsItselfFiresOnce)
{
    ZEZEHeadless_HoldClock(1); // only the test moves the clock
    int fired = 0;
    WManSetTimer(ClearSelf, &fired, 5);
    ZEZEHeadless_AdvanceClock(50);
    WManGetInput(nullptr, 0);
    ZEZEHeadless_AdvanceClock(50);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(ZEZE_TimerCount(), 0);
}

TEST_F(Loop, TimesSurviveTheWrapOfTheMillisecondCount)
{
    ZEZEHeadless_HoldClock(1); // only the test moves the clock
    int fired = 0;
    ZEZEHeadless_AdvanceClock(0u - ZEZE_MSCount() - 5); // 5 ms before the wrap
    WManSetTimer([](void* d) { ++*static_cast<int*>(d); }, &fired, 10);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(fired, 0);
    ZEZEHeadless_AdvanceClock(10);
    WManGetInput(nullptr, 0);
    EXPECT_EQ(fired, 1);
}

struct Nested
{
    int outer = 0;
    int inner = 0;
};

void NestedTimer(void* data)
{
    auto* n = static_cast<Nested*>(data);
    ++n->outer;
    ZEZE_PostMessage(nullptr, ZEZE_MSG_INTERNAL, 0, 0);
    n->inner += WManGetInput(nullptr, 0); // a modal loop inside a callback
}

TEST_F(Loop, ANestedLoopRunsInsideATimerCallback)
{
    ZEZEHeadless_HoldClock(1); // only the test moves the clock
    Nested n;
    WManSetTimer(NestedTimer, &n, 10);
    ZEZEHeadless_AdvanceClock(10);
    EXPECT_EQ(WManGetInput(nullptr, 0), 1);
    EXPECT_EQ(n.outer, 1); // re-armed, not due again inside
    EXPECT_EQ(n.inner, 1);
}

struct Reader
{
    int calls = 0;
    int unwatch = 0;
};

void ReadOne(void* data, int fd, int16_t)
{
    auto* r = static_cast<Reader*>(data);
    char c;
    ASSERT_EQ(read(fd, &c, 1), 1);
    ++r->calls;
    if (r->unwatch)
        ZEZE_UnwatchDescriptor(fd);
}

TEST_F(Loop, WatchedDescriptorsWakeAndDispatch)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Reader r;
    EXPECT_EQ(ZEZE_WatchDescriptor(-1, POLLIN, ReadOne, &r), 0);
    ASSERT_EQ(ZEZE_WatchDescriptor(fds[0], POLLIN, ReadOne, &r), 1);
    EXPECT_EQ(WManGetInput(nullptr, 0), 0);
    ASSERT_EQ(write(fds[1], "xy", 2), 2);
    EXPECT_EQ(WManGetInput(nullptr, 1), 1); // one call reads while the pipe is ready
    EXPECT_EQ(r.calls, 2);
    // A handler that removes itself: the next byte is not read.
    r.unwatch = 1;
    ASSERT_EQ(write(fds[1], "zw", 2), 2);
    EXPECT_EQ(WManGetInput(nullptr, 0), 1);
    EXPECT_EQ(WManGetInput(nullptr, 0), 0);
    EXPECT_EQ(r.calls, 3);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Loop, KeysDownAndKeepAwake)
{
    EXPECT_EQ(WManTestKey(0x1161), 0);
    ZEZEHeadless_SetKey(0xA1, 1); // the right Shift key
    ZEZEHeadless_SetKey('Q', 1);
    ZEZEHeadless_SetKey(0x70, 1); // F1
    EXPECT_EQ(WManTestKey(0x1161), 1);
    int32_t count = 0;
    const uint16_t* keys = WManKeysDown(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(keys[0], 0x1161);
    EXPECT_EQ(keys[1], 0x1051);
    EXPECT_EQ(keys[2], 0x1101);
    ZEZEHeadless_SetKey(0xA1, 0);
    EXPECT_EQ(WManTestKey(0x1161), 0);

    DebugCapture out;
    DBenable(1);
    EXPECT_EQ(WManEndInsomnia(), 0);
    DBenable(0);
    EXPECT_EQ(WManTestInsomnia(), 0);
    size_t at = out.str().find("WManEndInsomnia() called more times than WManBeginInsomnia!");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.str().find("WManEndInsomnia()", at + 1), std::string::npos);
    EXPECT_EQ(WManBeginInsomnia(), 1);
    EXPECT_EQ(ZEZEHeadless_ExecutionState(), 0x80000041u);
    EXPECT_EQ(WManBeginInsomnia(), 2);
    EXPECT_EQ(WManEndInsomnia(), 1);
    EXPECT_EQ(ZEZEHeadless_ExecutionState(), 0x80000041u);
    EXPECT_EQ(WManEndInsomnia(), 0);
    EXPECT_EQ(ZEZEHeadless_ExecutionState(), 0x80000000u);
}

} // namespace
