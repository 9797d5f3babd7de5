// Watch items: changed words are reported at every check until restored.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/watch.h>

#include "capture.h"

namespace {

std::string Line(const void* address, const char* name, uintptr_t was, uintptr_t now)
{
    char buf[200];
    snprintf(buf, sizeof buf, "WATCH ITEM %p (%s) WAS %p NOW %p\n", address, name,
             reinterpret_cast<void*>(was), reinterpret_cast<void*>(now));
    return buf;
}

struct WatchTest : ::testing::Test
{
    int level = DBlevel();
    void SetUp() override { DBenable(1); }
    void TearDown() override { DBenable(level); }
};

TEST_F(WatchTest, ChangedWordIsReportedUntilRestored)
{
    uintptr_t word = 0x1234;
    uintptr_t other = 7;
    WatchSetItem(&word, "word");
    WatchSetItem(&other, "other");
    DebugCapture capture;
    EXPECT_EQ(WatchVerifyAll(), 1);
    EXPECT_EQ(capture.str(), "");

    word = 0x5678;
    EXPECT_EQ(WatchVerifyAll(), 0);
    EXPECT_EQ(capture.str(), Line(&word, "word", 0x1234, 0x5678));
    capture.clear();
    EXPECT_EQ(WatchVerifyAll(), 0); // the registered value is not updated
    EXPECT_EQ(capture.str(), Line(&word, "word", 0x1234, 0x5678));

    capture.clear();
    word = 0x1234;
    EXPECT_EQ(WatchVerifyAll(), 1);
    EXPECT_EQ(capture.str(), "");

    WatchSetItem(&word, nullptr);
    WatchSetItem(&other, nullptr);
    WatchSetItem(&other, nullptr); // no longer watched: ignored
    word = 1;
    other = 2;
    EXPECT_EQ(WatchVerifyAll(), 1);
}

TEST_F(WatchTest, RemovingATwiceWatchedWordRemovesTheNewerRecord)
{
    uintptr_t word = 1;
    WatchSetItem(&word, "older");
    word = 2;
    WatchSetItem(&word, "newer");
    WatchSetItem(&word, nullptr);
    DebugCapture capture;
    // Only the older record (registered at 1) is left, so 2 is a change.
    EXPECT_EQ(WatchVerifyAll(), 0);
    EXPECT_EQ(capture.str(), Line(&word, "older", 1, 2));
    WatchSetItem(&word, nullptr);
    EXPECT_EQ(WatchVerifyAll(), 1);
}

TEST_F(WatchTest, FailedRegistrationRaises)
{
    uintptr_t word = 3;
    StdAllocFailHook previous = StdSetAllocFailHook([](size_t) { return 1; });
    const int ok = CkptGuard(0, [&] {
        WatchSetItem(&word, "word");
        return 1;
    });
    StdSetAllocFailHook(previous);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    word = 4;
    EXPECT_EQ(WatchVerifyAll(), 1);
}

} // namespace
