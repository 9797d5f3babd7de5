// Heap blocks, engine strings and low-memory clients.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "capture.h"

namespace {

size_t g_failSize = 0; // allocations of this size fail
int FailHook(size_t size)
{
    return size == g_failSize;
}

struct FailAllocations
{
    explicit FailAllocations(size_t size)
    {
        g_failSize = size;
        StdSetAllocFailHook(FailHook);
    }
    ~FailAllocations() { StdSetAllocFailHook(nullptr); }
};

std::vector<int> g_clients;

TEST(Heap, BlocksAreZeroedAndReallocKeepsContents)
{
    void* empty = StdAlloc(0);
    EXPECT_NE(empty, nullptr) << "a block of 0 bytes does not fail";
    FreeHeap(empty, 0);
    auto* b = static_cast<unsigned char*>(StdAlloc(64));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(b[i], 0);
    memset(b, 0xab, 10);

    struct Case
    {
        size_t oldSize, newSize, kept;
    };
    for (const Case& c : {Case{10, 4, 4}, Case{4, 10, 4}}) {
        auto* src = static_cast<unsigned char*>(StdAlloc(c.oldSize));
        ASSERT_NE(src, nullptr);
        memset(src, 0xab, c.oldSize);
        auto* r = static_cast<unsigned char*>(StdRealloc(src, c.oldSize, c.newSize));
        ASSERT_NE(r, nullptr);
        for (size_t i = 0; i < c.newSize; ++i)
            EXPECT_EQ(r[i], i < c.kept ? 0xab : 0) << i;
        FreeHeap(r, c.newSize);
    }
    EXPECT_EQ(StdRealloc(b, 64, 0), nullptr);
}

TEST(Heap, StringsCopyFreeAndSwap)
{
    EXPECT_EQ(StringCopy(nullptr), nullptr);
    StringFree(nullptr);
    char* s = StringCopy("abc");
    EXPECT_STREQ(s, "abc");
    const unsigned long before = StdFreedBytes();
    StringFree(s);
    EXPECT_EQ(StdFreedBytes() - before, 4u);

    char* slot = StringCopy("old");
    StringSwap(&slot, "new");
    EXPECT_STREQ(slot, "new");
    StringSwap(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);

    // A failed copy leaves the slot's old string.
    slot = StringCopy("keep");
    {
        FailAllocations fail(strlen("other") + 1);
        EXPECT_EQ(CkptBoundary([&] {
                      StringSwap(&slot, "other");
                      return ZTe_OK;
                  }),
                  ZTe_OUTOFMEMORY);
    }
    EXPECT_STREQ(slot, "keep");
    StringFree(slot);
}

TEST(Heap, FailedAllocationLogsAndFailsTheFrame)
{
    DebugCapture cap;
    const int level = DBlevel();
    DBenable(1);
    RipcordFlushCaches(-1);
    static bool cleaned;
    cleaned = false;
    ZTresult code;
    {
        FailAllocations fail(12345);
        code = CkptBoundary([] {
            CkptArm1(
                0, [](void*) { cleaned = true; }, nullptr);
            StdAlloc(12345);
            ADD_FAILURE() << "StdAlloc returned after failing";
            return ZTe_OK;
        });
        // StdRealloc fails the same way and leaves the old block alone.
        void* old = StdAlloc(16);
        EXPECT_EQ(CkptBoundary([&] {
                      StdRealloc(old, 16, 12345);
                      return ZTe_OK;
                  }),
                  ZTe_OUTOFMEMORY);
        FreeHeap(old, 16);
        // With no frame open the caller gets null.
        EXPECT_EQ(StdAlloc(12345), nullptr);
        CkptLatchCode();
    }
    DBenable(level);
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
    EXPECT_TRUE(cleaned);
    EXPECT_NE(cap.str().find("allocation failed (12345 bytes)\n"), std::string::npos);
    EXPECT_EQ(RipcordLowMemory(), 1) << "a failure on the main thread sets the mark";
    RipcordFlushCaches(-1);
    EXPECT_EQ(RipcordLowMemory(), 0);
}

TEST(Heap, LowMemoryClientsAndTheMark)
{
    // Clients are never removed, so this test adds its two only once.
    RipcordAddClient([] { g_clients.push_back(1); });
    RipcordAddClient([] {
        g_clients.push_back(2);
        // Allocations failing while the clients run are neither marked nor
        // reported, and still fail their frame.
        FailAllocations fail(777);
        EXPECT_EQ(CkptBoundary([] {
                      StdAlloc(777);
                      return ZTe_OK;
                  }),
                  ZTe_OUTOFMEMORY);
    });
    RipcordFlushCaches(-1);
    EXPECT_EQ(RipcordFlushCaches(0), 0);
    EXPECT_TRUE(g_clients.empty()) << "no mark: nobody is called";

    RipcordArmCleanup(0); // only sets the mark, no line, no failure
    EXPECT_EQ(RipcordLowMemory(), 1);
    RipcordFlushCaches(0);
    EXPECT_EQ(g_clients, (std::vector<int>{2, 1})) << "newest client first";
    EXPECT_EQ(RipcordLowMemory(), 0);

    g_clients.clear();
    RipcordArmCleanup(0);
    RipcordFlushCaches(-1);
    EXPECT_EQ(RipcordLowMemory(), 0);
    RipcordFlushCaches(0);
    EXPECT_TRUE(g_clients.empty());
}

TEST(Heap, WorkerThreadFailureDoesNotSetTheMark)
{
    RipcordFlushCaches(-1);
    ZTresult code = 0;
    FailAllocations fail(4242);
    std::thread t([&] {
        code = CkptBoundary([] {
            StdAlloc(4242);
            return ZTe_OK;
        });
    });
    t.join();
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
    EXPECT_EQ(RipcordLowMemory(), 0);
}

TEST(Heap, CompactsAfterFourMegabytesFreed)
{
    DebugCapture cap;
    const int level = DBlevel();
    DBenable(3);
    // Bring the count to a known point: free until it wraps to 0.
    while (cap.str().find("calling heapmin") == std::string::npos)
        FreeHeap(nullptr, 1 << 20);
    cap.clear();
    EXPECT_EQ(StdFreedBytes(), 0u);
    FreeHeap(nullptr, 0x400000); // exactly 4 MiB: no compaction
    EXPECT_EQ(cap.str(), "");
    EXPECT_EQ(StdFreedBytes(), 0x400000u);
    FreeHeap(nullptr, 1); // the next byte does
    EXPECT_EQ(cap.str(), "calling heapmin\n");
    EXPECT_EQ(StdFreedBytes(), 0u);
    DBenable(level);
}

} // namespace
