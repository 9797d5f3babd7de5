// Debug output: levels, channels, prefix, capture, log file, the profiler
// and the fatal stop.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <thread>
#include <sollum/debug.h>
#include <sollum/zeze.h>

#include "capture.h"

namespace {

struct DebugTest : ::testing::Test
{
    int level = 0;
    void SetUp() override { level = DBlevel(); }
    void TearDown() override
    {
        DBenable(level);
        DBsetPrefix(nullptr);
    }
};

TEST_F(DebugTest, LevelsGateThePlainFunctions)
{
    struct Case
    {
        int global;
        const char* expected;
    };
    for (const Case& c : {Case{-1, ""}, Case{0, "L0;"}, Case{1, "L0;L1;"}, Case{2, "P;L0;L1;"}}) {
        DebugCapture cap;
        DBenable(c.global);
        DBprintf("P;");
        DBLprintf(0, "L0;");
        DBLprintf(1, "L1;");
        EXPECT_EQ(cap.str(), c.expected) << "level " << c.global;
    }
}

TEST_F(DebugTest, ChannelsTestAndPrefixTheirLines)
{
    DebugCapture cap;
    DBenable(0);
    EXPECT_EQ(DBtest("never-made"), 0);
    DBSprintf("never-made", "dropped\n");
    DBSprintf(nullptr, "always\n");

    DBselect("x", -1); // new channel, level 5
    DBenable(4);
    EXPECT_EQ(DBtest("x"), 0);
    DBenable(5);
    EXPECT_EQ(DBtest("x"), 1);
    DBSprintf("x", "v=%d\n", 3);

    DBselect("y", 0);
    DBsystem("y", 1); // an existing channel switched off stays off
    EXPECT_EQ(DBtest("y"), 0);
    DBselect("y", 1);
    EXPECT_EQ(DBtest("y"), 1);

    DBsystem("z", 7); // new channel: enabled -1 at level 7
    EXPECT_EQ(DBtest("z"), 0);
    DBLSprintf(9, "y", "too chatty\n");
    DBLSprintf(5, "y", "ok\n");
    EXPECT_EQ(cap.str(), "always\n[x] v=3\n[y] ok\n");
}

TEST_F(DebugTest, PrefixBeginsEveryLine)
{
    // The prefix reaches standard output only; read it back through a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    DBenable(0);
    DBsetPrefix("#");
    DBLprintf(0, "a\nb");
    DBLprintf(0, "c\n");
    DBsetPrefix(nullptr);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buf, "#a\n#bc\n");
}

TEST_F(DebugTest, LogFileGetsCopiesUntilClosed)
{
    char path[] = "/tmp/dblogXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    DBenable(0);
    DBlogFile(path);
    DBLprintf(0, "first\n");
    DBlogFile(nullptr);
    DBLprintf(0, "second\n");
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "first\n");
    unlink(path);
    DBlogFile("/nonexistent-folder/x.log"); // cannot open: no log file
    DBLprintf(0, "third\n");
}

TEST_F(DebugTest, LongTextIsCutAtTheBuffer)
{
    DebugCapture cap;
    DBenable(0);
    const std::string big(5000, 'q');
    DBLprintf(0, "%s", big.c_str());
    EXPECT_EQ(cap.str(), std::string(DB_BUFFER_SIZE - 1, 'q'));
    cap.clear();
    DBselect("long", 1);
    DBSprintf("long", "%s", big.c_str());
    EXPECT_EQ(cap.str().size(), size_t(DB_BUFFER_SIZE - 1));
    EXPECT_EQ(cap.str().substr(0, 8), "[long] q");
}

TEST_F(DebugTest, AssertionLine)
{
    DebugCapture cap;
    DBenable(1);
    DBfail("sollum/util", 42, "OrdAppend:", "Array with NULL list");
    EXPECT_EQ(cap.str(), "#[fail] <sollum/util>:42 OrdAppend: Array with NULL list\n");
    cap.clear();
    DBenable(0);
    DBfail("sollum/util", 42, "a", "b");
    EXPECT_EQ(cap.str(), "");
}

TEST_F(DebugTest, ProfilerCyclesAndTimers)
{
    DebugCapture cap;
    DBtimer(nullptr, 0, nullptr); // channel "time" off: nothing
    EXPECT_EQ(cap.str(), "");
    DBselect("time", 1);
    ZEZE_MSCountOffset(0);
    DBtimer(nullptr, 0, nullptr); // first mark only starts the clock
    EXPECT_EQ(cap.str(), "");
    DBTimerRecord never = {};
    DBtimer(&never, DBTIMER_STOP, nullptr); // a stop without a start: only the flags change
    EXPECT_EQ(never.flags, unsigned(DBTIMER_STOP));
    EXPECT_EQ(never.count, 0u);
    EXPECT_EQ(never.id, 0u);

    DBTimerRecord t = {};
    DBtimer(&t, DBTIMER_START, "work");
    EXPECT_NE(t.id, 0u);
    ZEZE_MSCountOffset(30); // 30 ms pass
    DBtimer(&t, DBTIMER_STOP, "done");
    EXPECT_GE(t.last, 30u);
    EXPECT_EQ(t.count, 1u);
    DBtimer(nullptr, 0, nullptr);
    ZEZE_MSCountOffset(0);
    DBselect("time", 0);
    const std::string out = cap.str();
    char head[64];
    snprintf(head, sizeof head, "[time%02X ", t.id);
    EXPECT_NE(out.find(head), std::string::npos) << out;
    EXPECT_NE(out.find(":        start       ] work\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] done\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[time   0000: CYCLE  milliseconds] ---------------  "), std::string::npos) << out;
}

TEST(DebugDeathTest, PanicEndsWithCode10)
{
    EXPECT_EXIT(
        {
            DBenable(0);
            panic("out of luck");
        },
        ::testing::ExitedWithCode(10), "Anomalous Exit!: out of luck");
}

TEST(DebugMisc, Hooks)
{
    EXPECT_EQ(crash(), 0);
    EXPECT_EQ(MSWinVersion(), 3);
}

#if ZT_DEBUG_CHECKS
TEST(DebugChecks, AFailedCheckPrintsTheFailLineAndStops)
{
    EXPECT_DEATH(ZT_ASSERT(1 + 1 == 3, "arithmetic"),
                 "#\\[fail\\] <util_debug_test.cpp>:[0-9]+ 1 \\+ 1 == 3 arithmetic");
    ZT_ASSERT(1 + 1 == 2, "never printed");
}

TEST(DebugChecks, MainThreadOnlyCallsStopOnOtherThreads)
{
    EXPECT_EQ(DBonMainThread(), 1);
    int other = -1;
    std::thread([&] { other = DBonMainThread(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_DEATH(std::thread([] { ZT_ASSERT_MAIN_THREAD(); }).join(), "main thread only");
}
#endif

} // namespace
