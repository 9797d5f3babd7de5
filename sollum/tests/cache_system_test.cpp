// Memory caches: slots within the limit, eviction of the least recently used
// data, purges and reports.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <sollum/cache.h>
#include <sollum/log.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include "capture.h"

namespace {

std::vector<void*> g_freed;

void Freed(void* data)
{
    g_freed.push_back(data);
}

class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CacheStartup(), 1);
        g_freed.clear();
        cache = CacheCreate("test", 0, Freed);
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override { CacheShutdown(); }
    Cache* cache = nullptr;
    char a[1], b[1], c[1];
};

TEST_F(CacheTest, SecondStoreEvictsTheOlderSlot)
{
    EXPECT_EQ(CacheLookup("test"), cache);
    EXPECT_EQ(CacheAbsoluteMaxMemory(cache), CACHE_DEFAULT_LIMIT);
    CacheSetAbsoluteMaxMemory(cache, 100);
    CacheSlot* first = CacheSlotAllocate(cache);
    CacheSlot* second = CacheSlotAllocate(cache);
    CacheSlotSetName(first, "first");
    CacheSlotSetName(second, "second");
    EXPECT_EQ(CacheEvictionCounter(cache), 2);
    CacheSlotSetData(first, a, 7, 60, nullptr);
    EXPECT_EQ(CacheSlotGetData(first), a);
    CacheSlotSetData(second, b, 8, 60, nullptr);

    // The second is locked for its own store; the first goes.
    EXPECT_EQ(g_freed, std::vector<void*>{a});
    EXPECT_EQ(CacheSlotData(first), nullptr);
    EXPECT_EQ(CacheSlotData(second), b);
    EXPECT_EQ(CacheSlotGetLock(second), 0);
    EXPECT_EQ(CacheEvictionCounter(cache), 1);
    EXPECT_EQ(CacheSlotLookup(cache, "first"), nullptr); // evicted slots are not found
    EXPECT_EQ(CacheSlotLookup(cache, "second"), second);

    // The report went to the "Cache" log.
    LogSubSystem* log = LogSubSystemLookup("Cache");
    ASSERT_NE(log, nullptr);
    ASSERT_GE(LogSubSystemEntryCount(log), 4);
    EXPECT_STREQ(LogEntryMessage(LogSubSystemPeekEntryByIndex(log, 0)),
                 "Cache Dump (test): active = 64   all = 64  inactive = 0");
    EXPECT_STREQ(LogEntryMessage(LogSubSystemPeekEntryByIndex(log, 1)),
                 "   Cache Slot (second) =  0.000 Mb (active, useCount = 1)");
    XObjectRelease(log);

    // An evicted slot answers null and counts a miss.
    CacheSlotInfo info;
    CacheSlotGetInfo(first, &info);
    const uint32_t misses = info.missCount;
    EXPECT_EQ(CacheSlotGetData(first), nullptr);
    CacheSlotGetInfo(first, &info);
    EXPECT_EQ(info.missCount, misses + 1);
    EXPECT_STREQ(info.name, "first");
    CacheSlotRelease(first);
    CacheSlotRelease(second);
    EXPECT_EQ(CacheSlotCount(cache), 0);
}

TEST_F(CacheTest, WhatIsNeverEvicted)
{
    CacheSetAbsoluteMaxMemory(cache, 10);
    CacheSlot* only = CacheSlotAllocate(cache);
    CacheSlotSetData(only, a, 0, 1000, nullptr);
    EXPECT_EQ(CacheSlotData(only), a); // a single slot never goes

    CacheSlot* locked = CacheSlotAllocate(cache);
    CacheSlot* empty = CacheSlotAllocate(cache);
    CacheSlot* zero = CacheSlotAllocate(cache);
    CacheSlotSetLock(only, 1);
    CacheSlotSetData(locked, b, 0, 5, nullptr);
    CacheSlotSetLock(locked, 1);
    CacheSlotSetData(zero, c, 0, 0, nullptr);
    CacheSlot* fresh = CacheSlotAllocate(cache);
    static char d[1];
    CacheSlotSetData(fresh, d, 0, 50, nullptr);
    CacheSlotSetLock(fresh, 1);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(CacheSlotData(only), a);
    EXPECT_EQ(CacheSlotData(locked), b);
    EXPECT_EQ(CacheSlotData(zero), c);
    EXPECT_EQ(CacheSlotData(empty), nullptr);

    // Data held by a reader is not evicted until it is given back.
    CacheSlotSetLock(only, 0);
    EXPECT_EQ(CacheSlotHoldData(only), a);
    CacheSetAbsoluteMaxMemory(cache, 20);
    EXPECT_EQ(CacheSlotData(only), a);
    CacheSlotReleaseData(only);
    CacheSetAbsoluteMaxMemory(cache, 20);
    EXPECT_EQ(CacheSlotData(only), nullptr);
    EXPECT_EQ(g_freed, std::vector<void*>{a});

    // No limit, or one out of reach.
    CacheSetAbsoluteMaxMemory(cache, 0);
    CacheSlotSetData(only, a, 0, 100000, nullptr);
    CacheSetAbsoluteMaxMemory(cache, 0xFFFFFFFFu);
    EXPECT_EQ(CacheSlotData(only), a);
}

TEST_F(CacheTest, UpdatingTheSameDataCanEvictIt)
{
    CacheSetAbsoluteMaxMemory(cache, 100);
    CacheSlot* s1 = CacheSlotAllocate(cache);
    CacheSlot* s2 = CacheSlotAllocate(cache);
    CacheSlotSetData(s1, a, 0, 10, nullptr);
    CacheSlotSetData(s2, b, 0, 10, nullptr);
    CacheSlotGetData(s2);
    // s1 is the least recently used; growing its own data evicts it.
    CacheSlotSetData(s1, a, 5, 200, nullptr);
    EXPECT_EQ(CacheSlotData(s1), nullptr);
    EXPECT_EQ(CacheSlotData(s2), b);
    EXPECT_EQ(g_freed, std::vector<void*>{a});
}

TEST_F(CacheTest, PurgesAndReleases)
{
    CacheSlot* s1 = CacheSlotAllocate(cache);
    CacheSlot* s2 = CacheSlotAllocate(cache);
    CacheSlotSetName(s1, "mesh.one");
    CacheSlotSetName(s2, "image.two");
    CacheSlotSetData(s1, a, 0, 10, nullptr);
    CacheSlotSetData(s2, b, 0, 20, nullptr);
    EXPECT_EQ(CacheSizeOfAll(cache), 38u);
    CacheSlotRelease(CacheSlotAddRef(s2));
    EXPECT_EQ(CacheSizeOfActive(cache), 38u);

    int found = 0;
    CacheSlotLookupPattern(
        cache, "mesh", [](void* user, CacheSlot*) { ++*static_cast<int*>(user); }, &found);
    EXPECT_EQ(found, 1);

    CachePurge(cache, nullptr, nullptr, 0);
    EXPECT_EQ(CacheSlotCount(cache), 2);
    EXPECT_EQ(CacheSlotData(s1), nullptr);
    EXPECT_EQ(g_freed.size(), 2u);

    CacheSlotSetData(s1, a, 0, 10, nullptr);
    CachePurge(
        cache, [](CacheSlot*, const CacheSlotInfo* info, void*) { return info->size > 0 ? 1 : 0; }, nullptr,
        1);
    EXPECT_EQ(CacheSlotCount(cache), 1);
    EXPECT_EQ(CacheSlotLookup(cache, "image.two"), s2);

    int visited = 0;
    CacheSlotEnumerate(
        nullptr, [](CacheSlot*, void* user) { return ++*static_cast<int*>(user); }, &visited);
    EXPECT_EQ(visited, 1);

    const int level = DBlevel();
    DBenable(2);
    DebugCapture capture;
    CacheDump(cache);
    DBenable(level);
    EXPECT_NE(capture.str().find("Cache Dump (test): active = 4   all = 4  inactive = 0\n"),
              std::string::npos);
    EXPECT_NE(capture.str().find("   Cache Slot (image.two) = 0 bytes \n"), std::string::npos);
    EXPECT_EQ(CacheSlotAllocate(nullptr), nullptr);
}

TEST_F(CacheTest, ReadersOnOtherThreadsAndEviction)
{
    CacheSetAbsoluteMaxMemory(cache, 100);
    CacheSlot* shared = CacheSlotAllocate(cache);
    ASSERT_NE(shared, nullptr);
    CacheSlot* other = CacheSlotAllocate(cache);
    if (!other)
        CacheSlotRelease(shared);
    ASSERT_NE(other, nullptr);
    std::vector<char*> blocks;
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            if (char* data = static_cast<char*>(CacheSlotHoldData(shared))) {
                EXPECT_EQ(data[0], 'x');
                CacheSlotReleaseData(shared);
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto* block = static_cast<char*>(malloc(1));
        block[0] = 'x';
        CacheSlotSetData(shared, block, i, 60, [](void* p) {
            static_cast<char*>(p)[0] = 0;
            free(p);
        });
        CacheSlotSetData(other, b, i, 60, nullptr);
        CacheSlotPurge(other);
    }
    reader.join();
    CacheSlotRelease(shared);
    CacheSlotRelease(other);
}

} // namespace
