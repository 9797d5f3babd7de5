// The math module's start and stop, the scratch pool and the rolling rings.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>

#include "capture.h"

namespace {

// Every test starts from a stopped module and stops it again, so each one
// sees an empty pool and fresh rings.
struct MathModule : ::testing::Test
{
    int level = 0;
    void SetUp() override
    {
        level = DBlevel();
        ASSERT_EQ(VMathStartup(), 1);
    }
    void TearDown() override
    {
        VMathShutdown();
        DBenable(level);
        StdSetAllocFailHook(nullptr);
        CkptLatchCode();
    }
    // Stops the module and answers the statistics lines it printed.
    std::string Stop()
    {
        DBenable(3);
        DebugCapture capture;
        VMathShutdown();
        const std::string text = capture.str();
        DBenable(level);
        EXPECT_EQ(VMathStartup(), 1);
        return text;
    }
};

TEST_F(MathModule, StartsAndStopsCounted)
{
    EXPECT_EQ(VMathStartup(), 1); // second start only counts
    TempAcquire(100);
    DBenable(3);
    {
        DebugCapture capture;
        VMathShutdown(); // matches the second start: nothing yet
        EXPECT_EQ(capture.str(), "");
    }
    EXPECT_EQ(Stop(),
              "1 temp buffers; 100 total bytes; 100 max bytes\n"
              "0 rolling buffers; 0 max bytes\n");
}

TEST_F(MathModule, EmptyRequestsShareOneStaticBlock)
{
    void* a = TempAcquire(0);
    void* b = TempAcquireFast(0);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    TempRelease(a);
    EXPECT_EQ(TempAcquire(0), a);
    EXPECT_EQ(Stop(),
              "0 temp buffers; 0 total bytes; 0 max bytes\n"
              "0 rolling buffers; 0 max bytes\n");
}

TEST_F(MathModule, HeldBuffersAreDistinctAndReleasedOnesAreReused)
{
    void* a = TempAcquire(24);
    void* b = TempAcquire(24);
    EXPECT_NE(a, b);
    TempRelease(a);
    EXPECT_EQ(TempAcquire(20), a);
    TempRelease(a);
    TempRelease(b);
}

TEST_F(MathModule, ChoosesTheSmallestFitElseGrowsTheSmallestFree)
{
    void* big = TempAcquire(64);
    void* mid = TempAcquire(40);
    void* small = TempAcquire(10); // a new record gets at least 32 bytes
    TempRelease(big);
    TempRelease(mid);
    TempRelease(small);

    void* got = TempAcquire(50);
    EXPECT_EQ(got, big); // 64 is the only free record that holds 50 bytes
    void* grown = TempAcquire(100);
    EXPECT_NE(grown, small); // the 32-byte record, reallocated to 100
    EXPECT_NE(grown, mid);
    TempRelease(got);
    EXPECT_EQ(TempAcquire(40), mid); // 40 is untouched
    TempRelease(mid);
    TempRelease(grown);
    EXPECT_EQ(Stop(),
              "3 temp buffers; 204 total bytes; 100 max bytes\n"
              "0 rolling buffers; 0 max bytes\n");
}

TEST_F(MathModule, AcquireClearsTheRequestedBytesOnReuse)
{
    auto* p = static_cast<unsigned char*>(TempAcquireFast(48));
    ASSERT_NE(p, nullptr);
    memset(p, 0xab, 48);
    TempRelease(p);
    auto* q = static_cast<unsigned char*>(TempAcquire(40));
    ASSERT_EQ(q, p);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(q[i], 0) << i;
    EXPECT_EQ(q[40], 0xab); // only the requested size is cleared
    TempRelease(q);
}

TEST_F(MathModule, StringCopiesAndForeignPointers)
{
    char* s = TempStringCopy("scratch text");
    EXPECT_STREQ(s, "scratch text");
    char local[8];
    TempRelease(local);            // never handed out: ignored
    TempRelease(nullptr);          // ignored
    EXPECT_NE(TempAcquire(13), s); // s is still held
    TempRelease(s);
    EXPECT_EQ(Stop(),
              "2 temp buffers; 64 total bytes; 32 max bytes\n"
              "0 rolling buffers; 0 max bytes\n"); // each new record gets 32
}

TEST_F(MathModule, ShutdownFreesBuffersStillHeld)
{
    TempAcquire(500);
    TempAcquire(70);
    RollBuf(10);
    RollBuf(300);
    EXPECT_EQ(Stop(),
              "2 temp buffers; 570 total bytes; 500 max bytes\n"
              "2 rolling buffers; 300 max bytes\n");
}

TEST_F(MathModule, FailedAllocationsFailTheFrameAndLeaveThePoolUsable)
{
    void* kept = TempAcquire(40);
    TempRelease(kept);

    StdSetAllocFailHook([](size_t) { return 1; });
    EXPECT_EQ(TempAcquire(100), nullptr); // no frame open: null
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    bool reached = false;
    const int r = CkptGuard(0, [&] {
        TempAcquire(200);
        reached = true;
        return 1;
    });
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(reached);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_EQ(RollBuf(10), nullptr);
    CkptLatchCode();
    StdSetAllocFailHook(nullptr);

    // The lock was released and the record that could not grow is free again
    // with its old block.
    EXPECT_EQ(TempAcquire(40), kept);
    TempRelease(kept);
}

TEST_F(MathModule, ThreadsNeverShareAScratchBuffer)
{
    std::mutex lock;
    std::set<void*> held;
    std::atomic<int> clashes{0};
    auto work = [&](int id) {
        for (int n = 0; n < 300; n++) {
            const uint32_t size = 16 + 8 * ((n + id) % 5);
            auto* p = static_cast<unsigned char*>(TempAcquire(size));
            if (!p) // an allocation the sweeps failed
                continue;
            {
                std::lock_guard<std::mutex> g(lock);
                if (!held.insert(p).second)
                    clashes++;
            }
            memset(p, id, size);
            std::this_thread::yield();
            for (uint32_t i = 0; i < size; i++)
                if (p[i] != id) {
                    clashes++;
                    break;
                }
            {
                std::lock_guard<std::mutex> g(lock);
                held.erase(p);
            }
            TempRelease(p);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 8; t++)
        threads.emplace_back(work, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
}

TEST_F(MathModule, RollingRingGoesRoundAfter64)
{
    void* first = RollBuf(10);
    std::set<void*> seen{first};
    for (int n = 2; n <= 64; n++)
        seen.insert(RollBuf(10));
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(RollBuf(100), first); // the 65th: 128 bytes still hold 100
    EXPECT_EQ(Stop(),
              "0 temp buffers; 0 total bytes; 0 max bytes\n"
              "64 rolling buffers; 128 max bytes\n");
}

TEST_F(MathModule, RollingFloorOnlyGrows)
{
    RollBuf(1000);
    // Every later slot that needs a block takes the floor of 1000 bytes.
    for (int n = 0; n < 10; n++) {
        auto* p = static_cast<char*>(RollBuf(5));
        ASSERT_NE(p, nullptr);
        memset(p, 'x', 1000); // the sanitizer catches a smaller block
    }
    char* copy = RollBufCopy("rolled");
    EXPECT_STREQ(copy, "rolled");
    EXPECT_EQ(Stop(),
              "0 temp buffers; 0 total bytes; 0 max bytes\n"
              "12 rolling buffers; 1000 max bytes\n");
}

TEST_F(MathModule, EachThreadHasItsOwnRing)
{
    void* first = RollBuf(10);
    std::set<void*> other;
    std::thread t([&] {
        for (int n = 0; n < 100; n++)
            other.insert(RollBuf(10));
    });
    t.join();
    EXPECT_EQ(other.size(), 64u);
    EXPECT_EQ(other.count(first), 0u);
    for (int n = 2; n <= 64; n++)
        RollBuf(10);
    EXPECT_EQ(RollBuf(10), first); // the other thread did not move this ring
}

} // namespace
