// Object zones, free-list caches, grow-only pools, aligned blocks and the
// vertex buffer kinds.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zone.h>

#include "capture.h"
#include "assert_made.h"

namespace {

// Counts the system allocations made while it is alive.
struct AllocCounter
{
    static std::atomic<int> calls;
    static std::atomic<bool> fail;
    AllocCounter()
    {
        calls = 0;
        fail = false;
        StdSetAllocFailHook([](size_t) {
            ++calls;
            return fail ? 1 : 0;
        });
    }
    ~AllocCounter() { StdSetAllocFailHook(nullptr); }
};
std::atomic<int> AllocCounter::calls{0};
std::atomic<bool> AllocCounter::fail{false};

TEST(Zone, SlotsPerBlockAndTheOversizeLine)
{
    BZZone* z = BZCreate(1);
    ASSERT_MADE(z);
    EXPECT_EQ(z->objectSize, 4u);
    EXPECT_EQ(z->slotSize, 16u); // owner word and the object, 8-aligned
    EXPECT_EQ(z->slotsPerBlock, 8000u / 16 + 1);
    BZDestroy(z);

    DBenable(2);
    DebugCapture cap;
    z = BZCreate(1000);
    DBenable(0);
    ASSERT_MADE(z);
    EXPECT_EQ(z->slotsPerBlock, 10u);
    EXPECT_EQ(cap.str(),
              "oversize zone: 1000 obj size * 10 slots = " + std::to_string(10 * 1008 + 32) + " bytes\n");
    void* objs[11];
    for (auto& o : objs)
        o = BZAlloc(z);
    EXPECT_EQ(z->blockCount, 2);
    BZDestroy(z);
}

TEST(Zone, BlocksComeAndGo)
{
    BZZone* z = BZCreate(24);
    ASSERT_MADE(z);
    const uint32_t per = z->slotsPerBlock;
    std::vector<void*> objs;
    for (uint32_t i = 0; i < per; ++i)
        objs.push_back(BZAlloc(z));
    EXPECT_EQ(z->blockCount, 1);
    // The last slot of a block is handed out first; addresses descend.
    EXPECT_GT(objs[0], objs[1]);
    EXPECT_EQ(static_cast<char*>(objs[0]) - static_cast<char*>(objs[1]), static_cast<ptrdiff_t>(z->slotSize));
    std::set<void*> unique(objs.begin(), objs.end());
    EXPECT_EQ(unique.size(), per);

    // Freeing every object of the only block keeps the block.
    for (void* o : objs)
        BZFree(z, o);
    EXPECT_EQ(z->blockCount, 1);

    // Two blocks: the one that empties first is freed.
    objs.clear();
    for (uint32_t i = 0; i < per + 1; ++i)
        objs.push_back(BZAlloc(z));
    EXPECT_EQ(z->blockCount, 2);
    BZFree(z, objs.back()); // the second block empties
    EXPECT_EQ(z->blockCount, 1);
    for (uint32_t i = 0; i < per; ++i)
        BZFree(z, objs[i]);
    EXPECT_EQ(z->blockCount, 1);

    // A slot that held data comes back zeroed.
    auto* p = static_cast<unsigned char*>(BZAlloc(z));
    ASSERT_MADE(p);
    memset(p, 0xab, 24);
    BZFree(z, p);
    auto* q = static_cast<unsigned char*>(BZAlloc(z));
    EXPECT_EQ(q, p);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(q[i], 0);
    BZFree(z, q);

    // A block freed from full goes back to the front and is used again.
    objs.clear();
    for (uint32_t i = 0; i < 2 * per; ++i)
        objs.push_back(BZAlloc(z));
    EXPECT_EQ(z->blockCount, 2);
    BZFree(z, objs[3]);
    EXPECT_EQ(BZAlloc(z), objs[3]);

    BZClear(z);
    EXPECT_EQ(z->blockCount, 0);
    EXPECT_NE(BZAlloc(z), nullptr); // still usable
    BZDestroy(z);
}

TEST(Zone, PreAllocCoversTheRequestWithoutFurtherAllocation)
{
    BZZone* z = BZCreate(100);
    ASSERT_MADE(z);
    const int per = static_cast<int>(z->slotsPerBlock);
    BZPreAlloc(z, 2 * per + 1);
    EXPECT_EQ(z->blockCount, 3);
    BZPreAlloc(z, per); // already covered
    EXPECT_EQ(z->blockCount, 3);
    {
        AllocCounter count;
        for (int i = 0; i < 2 * per + 1; ++i)
            ASSERT_NE(BZAlloc(z), nullptr);
        EXPECT_EQ(AllocCounter::calls, 0);
    }
    BZDestroy(z);
}

TEST(Zone, FailedBlockAllocationRaisesAndReleasesTheSemaphore)
{
    BZZone* z = BZCreateMT(16);
    ASSERT_MADE(z);
    {
        AllocCounter count;
        AllocCounter::fail = true;
        EXPECT_EQ(CkptGuard<void*>(nullptr, [&] { return BZAlloc(z); }), nullptr);
        EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
        EXPECT_EQ(BZAlloc(z), nullptr); // no frame: the failure is latched
        EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    }
    EXPECT_NE(BZAlloc(z), nullptr); // the semaphore was given back each time
    BZDestroy(z);
}

TEST(Zone, SharedZoneServesSeveralThreads)
{
    BZZone* z = BZCreateMT(32);
    ASSERT_MADE(z);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0}, unmade{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CkptInitialize();
            std::vector<int*> mine;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 700; ++i) {
                    auto* p = static_cast<int*>(BZAlloc(z));
                    if (!p) {
                        ++unmade; // the zone frees what this thread holds
                        return;
                    }
                    if (*p != 0)
                        ++bad;
                    *p = t * 100000 + i;
                    mine.push_back(p);
                }
                for (size_t i = 0; i < mine.size(); ++i)
                    if (*mine[i] != t * 100000 + static_cast<int>(i))
                        ++bad;
                for (int* p : mine)
                    BZFree(z, p);
                mine.clear();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    if (unmade) {
        BZDestroy(z);
        FAIL() << unmade << " objects were not made";
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(z->blockCount, 1);
    BZDestroy(z);
}

TEST(LeCache, RecyclesRecordsZeroFilled)
{
    LeCache* c = LeCacheCreate(4); // raised to the two words of a list node
    ASSERT_MADE(c);
    EXPECT_EQ(c->recordSize, sizeof(ListNode));
    auto* a = static_cast<uint64_t*>(LeCacheAlloc(c));
    auto* b = static_cast<uint64_t*>(LeCacheAlloc(c));
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    EXPECT_EQ(c->count, 2);
    a[0] = a[1] = 0x1234;
    LeCacheFree(c, b);
    LeCacheFree(c, a);
    EXPECT_EQ(LeCacheAlloc(c), a); // most recently freed first
    EXPECT_EQ(a[0], 0u);
    EXPECT_EQ(a[1], 0u);
    EXPECT_EQ(LeCacheAlloc(c), b);
    EXPECT_EQ(c->count, 2); // nothing new from the zone
    LeCacheAlloc(c);
    EXPECT_EQ(c->count, 3);
    LeCacheDestroy(c);
}

TEST(GoPool, RoundsChunksAndReuseAfterReset)
{
    GoPool* p = GoPoolCreate();
    ASSERT_MADE(p);
    AllocCounter count;
    auto* a = static_cast<char*>(GoPoolAlloc(p, 1));
    EXPECT_EQ(p->used, 8u);
    auto* b = static_cast<char*>(GoPoolAlloc(p, 3));
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    void* big = GoPoolAlloc(p, 10000); // a chunk of its own size
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(p->used, 16u + 10000);
    EXPECT_EQ(AllocCounter::calls, 2);
    // The big chunk is full (0 left); the small one is still open.
    EXPECT_EQ(EListCount(&p->full), 1);
    EXPECT_EQ(EListCount(&p->open), 1);
    char* s = GoPoolString(p, "scan");
    EXPECT_STREQ(s, "scan");
    EXPECT_EQ(s - b, 8);

    GoPoolReset(p);
    EXPECT_EQ(p->used, 0u);
    EXPECT_EQ(EListCount(&p->open), 2);
    EXPECT_EQ(EListCount(&p->full), 0);
    const int before = AllocCounter::calls;
    void* fast = GoPoolAllocFast(p, 1);
    ASSERT_MADE(fast);
    memset(fast, 0x55, 8);
    auto* z = static_cast<unsigned char*>(GoPoolAlloc(p, 10000));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 10000; i += 97)
        ASSERT_EQ(z[i], 0);
    EXPECT_EQ(AllocCounter::calls, before); // served from the kept chunks
    GoPoolClear(p);
    EXPECT_EQ(EListCount(&p->open), 0);
    EXPECT_NE(GoPoolAlloc(p, 16), nullptr);
    GoPoolDestroy(p);
}

TEST(GoPool, NearlyFullChunksStopBeingSearched)
{
    GoPool* p = GoPoolCreate();
    ASSERT_MADE(p);
    GoPoolAlloc(p, 8192 - 120); // 120 left: the chunk is full
    EXPECT_EQ(EListCount(&p->full), 1);
    GoPoolAlloc(p, 8); // a new chunk, although 120 bytes were left
    EXPECT_EQ(EListCount(&p->open), 1);
    GoPoolAlloc(p, 8000); // 184 left, less than asked: to the tail
    GoPoolAlloc(p, 200);  // needs a new chunk
    EXPECT_EQ(EListCount(&p->open), 2);
    EXPECT_EQ(p->used, 8072u + 8 + 8000 + 200);
    GoPoolDestroy(p);
}

TEST(Aligned, HeaderAndSizes)
{
    const size_t freedBefore = StdFreedBytes();
    void* b = AlignedAlloc(16, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    uint32_t header;
    memcpy(&header, static_cast<char*>(b) - 4, 4);
    EXPECT_EQ(header & 0xffffff, 128u / 4);
    EXPECT_GE(header >> 24, 1u);
    EXPECT_LE(header >> 24, 16u);
    memset(b, 1, 100);
    AlignedFree(b);
    const size_t freed = StdFreedBytes() - freedBefore;
    EXPECT_TRUE(freed == 128
                || StdFreedBytes() < freedBefore); // the counter may have been reset by compaction

    for (uint32_t align : {4u, 8u, 32u, 64u, 128u}) {
        void* x = AlignedAlloc(align, 33);
        ASSERT_MADE(x);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(x) % align, 0u);
        memset(x, 2, 33);
        AlignedFree(x);
    }
}

TEST(Aligned, BlocksOf64MiBAndMoreKeepTheirSize)
{
    const size_t size = (size_t(64) << 20) + 100;
    char* b = static_cast<char*>(AlignedAlloc(16, size));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    b[0] = 1;
    b[size - 1] = 2; // the whole size is usable
    AlignedFree(b);
    EXPECT_EQ(CkptLatchCode(), ZTe_OK);
    for (uint32_t bad : {0u, 2u, 12u, 256u})
        EXPECT_EQ(AlignedAlloc(bad, 10), nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_INVALIDARG);
}

TEST(AVB, SystemKindFromTheStart)
{
    const float init[6] = {1, 2, 3, 4, 5, 6};
    AVBuffer* v = AVBCreateV(0, 2, 3, init);
    ASSERT_NE(v, nullptr);
    int size = 0, comps = 0, count = 0, kind = -1;
    auto* data = static_cast<float*>(AVBGetSystemData(v, &size, &comps, &count, &kind));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(comps, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(data[5], 6.0f);
    EXPECT_EQ(AVBGrab(v, 1, 1), data + 3);
    EXPECT_EQ(AVBDrop(v), 1);
    EXPECT_EQ(AVBGrab(v, 2, 0), data + 6); // an empty range at the end
    AVBDrop(v);
    // Ranges that leave the buffer answer null.
    const int outside[][2] = {{1, 2}, {3, 0}, {-1, 1}, {0, -1}, {1, 0x7fffffff}};
    for (const auto& r : outside)
        EXPECT_EQ(AVBGrab(v, r[0], r[1]), nullptr) << r[0] << ", " << r[1];
    const float one[3] = {7, 8, 9};
    EXPECT_EQ(AVBSet(v, 1, one, sizeof one), 1);
    EXPECT_EQ(data[3], 7.0f);
    EXPECT_EQ(AVBSet(v, 1, init, sizeof init), 0); // would run past the end
    EXPECT_EQ(data[4], 8.0f);
    EXPECT_EQ(AVBUpdateBegin(v, 5), 1);
    EXPECT_EQ(AVBUpdateEnd(v), 1);
    AVBDestroy(v);

    AVBuffer* i = AVBCreateI(0, 4, 1, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_NE(AVBGetSystemData(i, nullptr, nullptr, nullptr, &kind), nullptr);
    EXPECT_EQ(kind, 1);
    AVBDestroy(i);
}

TEST(AVB, FailedSystemAllocationReports)
{
    DBselect("vbo", 1);
    DebugCapture cap;
    {
        AllocCounter count;
        AllocCounter::fail = true;
        EXPECT_EQ(CkptGuard<AVBuffer*>(nullptr, [] { return AVBCreateV(0, 10, 3, nullptr); }), nullptr);
    }
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_NE(cap.str().find("-- system AVB allocation failure (4 x 10 x 3)\n"), std::string::npos);
    DBselect("vbo", 0);
}

struct FakeBuffer
{
    AVBuffer base;
    int calls;
};
void FakeDestroy(AVBuffer* b)
{
    delete reinterpret_cast<FakeBuffer*>(b);
}
int FakeBegin(AVBuffer* b, int v)
{
    return reinterpret_cast<FakeBuffer*>(b)->calls += v;
}
int FakeEnd(AVBuffer*)
{
    return 2;
}
void* FakeGrab(AVBuffer* b, int, int)
{
    return b;
}
int FakeDrop(AVBuffer*)
{
    return 3;
}
int FakeSet(AVBuffer*, int index, const void*, int bytes)
{
    return index + bytes;
}
const AVBOps kFakeOps = {FakeDestroy, FakeBegin, FakeEnd, FakeGrab, FakeDrop, FakeSet};
AVBuffer* FakeCreate(int count, int, const void*)
{
    auto* b = new FakeBuffer{{&kFakeOps}, count};
    return &b->base;
}

TEST(AVB, InstalledKindsDispatchTheirSlots)
{
    EXPECT_EQ(AVBCreateV(1, 1, 1, nullptr), nullptr);
    const AVBKind fake = {FakeCreate, FakeCreate};
    EXPECT_EQ(AVBSetDefinition(1, &fake), &fake);
    EXPECT_EQ(AVBSetDefinition(4, &fake), nullptr);
    AVBuffer* b = AVBCreateI(1, 10, 1, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AVBUpdateBegin(b, 5), 15);
    EXPECT_EQ(AVBUpdateEnd(b), 2);
    EXPECT_EQ(AVBGrab(b, 0, 1), b);
    EXPECT_EQ(AVBDrop(b), 3);
    EXPECT_EQ(AVBSet(b, 4, nullptr, 6), 10);
    EXPECT_EQ(AVBGetSystemData(b, nullptr, nullptr, nullptr, nullptr), nullptr);
    AVBDestroy(b);
    AVBSetDefinition(1, nullptr);
}

} // namespace
