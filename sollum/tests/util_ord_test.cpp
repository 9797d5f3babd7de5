// Ordered arrays: growth, sorted insertion and search, removal, strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/ord.h>

#include <lingra/lang.h>

#include "capture.h"

namespace {

struct Rec
{
    int key;
    char name;
};

int ByKey(const void* key, const void* element)
{
    return static_cast<const Rec*>(key)->key - static_cast<const Rec*>(element)->key;
}

std::string Names(const OrdArray& a)
{
    std::string s;
    for (uint32_t i = 0; i < a.count; ++i)
        s += OrdAt<Rec>(&a, i)->name;
    return s;
}

void* P(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

TEST(Ord, GrowthSteps)
{
    OrdArray a;
    OrdInit(&a);
    std::vector<uint32_t> caps;
    for (uint32_t i = 0; i < 150000; ++i) {
        const uint32_t before = a.capacity;
        ASSERT_EQ(OrdAppend(&a, P(i + 1)), static_cast<int>(i + 1));
        if (a.capacity != before)
            caps.push_back(a.capacity);
    }
    const std::vector<uint32_t> expect = {4,    8,    16,   32,    64,    128,   256,   512,    1024,
                                          2048, 4096, 8192, 16384, 32768, 65536, 98304, 147456, 221184};
    EXPECT_EQ(caps, expect);
    EXPECT_EQ(OrdSizeOf(&a), 221184 * sizeof(void*));
    EXPECT_EQ(a.items[149999], P(150000));
    OrdFree(&a);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0u);

    struct Case
    {
        uint32_t n, capacity;
    };
    for (Case c : {Case{0, 0}, Case{1, 4}, Case{5, 8}, Case{64, 64}, Case{65536, 65536}, Case{65537, 98304},
                   Case{70000, 98304}, Case{100000, 147456}}) {
        OrdInit(&a);
        OrdSetMax(&a, c.n);
        EXPECT_EQ(a.capacity, c.capacity) << c.n;
        OrdFree(&a);
    }
}

TEST(Ord, TrimThresholds)
{
    struct Case
    {
        uint32_t capacity, count, after;
    };
    for (Case c : {Case{100, 97, 100}, Case{100, 95, 95}, Case{200, 195, 200}, Case{200, 190, 190},
                   Case{8, 0, 0}, Case{4, 0, 0}}) {
        // Storage of an exact capacity, as growth by other steps would leave.
        OrdArray a{static_cast<void**>(AllocHeap(c.capacity * sizeof(void*))), c.count, c.capacity};
        ASSERT_NE(a.items, nullptr);
        for (uint32_t i = 0; i < c.count; ++i)
            a.items[i] = P(i + 1);
        OrdTrim(&a);
        EXPECT_EQ(a.capacity, c.after) << c.capacity << "/" << c.count;
        EXPECT_EQ(a.count, c.count);
        if (c.count) {
            EXPECT_EQ(a.items[c.count - 1], P(c.count));
        }
        if (c.after == 0) {
            EXPECT_EQ(a.items, nullptr);
        }
        OrdFree(&a);
    }
}

TEST(Ord, SortedInsertIsStableAndSearchAnswersComplements)
{
    OrdArray a;
    OrdInit(&a);
    EXPECT_EQ(OrdSearch(&a, P(5), nullptr), -1);
    EXPECT_EQ(OrdLookup(&a, P(5), nullptr), -1);

    Rec a1{1, 'a'}, b{2, 'b'}, a2{1, 'A'}, a3{1, '3'}, c{3, 'c'}, z{0, 'z'};
    OrdInsert(&a, &a1, ByKey);
    OrdInsert(&a, &b, ByKey);
    OrdInsert(&a, &a2, ByKey);
    OrdInsert(&a, &c, ByKey);
    OrdInsert(&a, &a3, ByKey);
    OrdInsert(&a, &z, ByKey);
    EXPECT_EQ(Names(a), "zaA3bc");

    Rec k4{4, '?'}, k0{-1, '?'}, k2{2, '?'}, k25{1, '?'};
    EXPECT_EQ(OrdSearch(&a, &k4, ByKey), ~6);
    EXPECT_EQ(OrdSearch(&a, &k0, ByKey), -1);
    EXPECT_EQ(OrdSearch(&a, &k2, ByKey), 4);
    EXPECT_EQ(ByKey(&k25, a.items[OrdSearch(&a, &k25, ByKey)]), 0);
    EXPECT_EQ(OrdLookup(&a, &k4, ByKey), -1);

    // Unique insertion: 0 with a callback, the index with pointer order.
    Rec b2{2, 'B'};
    EXPECT_EQ(OrdInsertUnique(&a, &b2, ByKey), nullptr);
    EXPECT_EQ(a.count, 6u);
    Rec d{5, 'd'};
    EXPECT_EQ(OrdInsertUnique(&a, &d, ByKey), &d);
    EXPECT_EQ(Names(a), "zaA3bcd");

    EXPECT_EQ(OrdDelete(&a, &k2, ByKey), &b);
    EXPECT_EQ(OrdDelete(&a, &k4, ByKey), nullptr);
    EXPECT_EQ(Names(a), "zaA3cd");
    OrdFree(&a);

    OrdArray p;
    OrdInit(&p);
    for (uintptr_t v : {40, 10, 30, 20})
        EXPECT_EQ(OrdInsertUnique(&p, P(v), nullptr), P(v));
    EXPECT_EQ(OrdInsertUnique(&p, P(30), nullptr), P(2)); // index of the present one
    EXPECT_EQ(p.count, 4u);
    OrdFree(&p);
}

TEST(Ord, AgreesWithLowerBoundOnRandomInsertions)
{
    std::mt19937 rng(3);
    OrdArray a;
    OrdInit(&a);
    std::vector<uintptr_t> ref;
    for (int i = 0; i < 3000; ++i) {
        const uintptr_t v = 1 + rng() % 500;
        if (rng() % 4 == 0 && !ref.empty()) {
            const bool present = std::binary_search(ref.begin(), ref.end(), v);
            EXPECT_EQ(OrdDelete(&a, P(v), nullptr) != nullptr, present);
            if (present)
                ref.erase(std::lower_bound(ref.begin(), ref.end(), v));
        } else {
            OrdInsert(&a, P(v), nullptr);
            ref.insert(std::upper_bound(ref.begin(), ref.end(), v), v);
        }
    }
    ASSERT_EQ(a.count, ref.size());
    for (uint32_t i = 0; i < a.count; ++i)
        ASSERT_EQ(a.items[i], P(ref[i]));
    for (uintptr_t v = 0; v <= 501; ++v) {
        const int s = OrdSearch(&a, P(v), nullptr);
        if (std::binary_search(ref.begin(), ref.end(), v)) {
            EXPECT_EQ(a.items[s], P(v));
        } else {
            EXPECT_EQ(~s, std::lower_bound(ref.begin(), ref.end(), v) - ref.begin());
        }
    }
    OrdFree(&a);
}

TEST(Ord, VectorAndStackUse)
{
    OrdArray a;
    OrdInit(&a);
    EXPECT_EQ(OrdPop(&a), nullptr);
    EXPECT_EQ(OrdShift(&a), nullptr);
    for (uintptr_t v : {50, 10, 40, 20, 30})
        OrdAppend(&a, P(v));
    // Pointer lookup falls back to a scan in an unsorted array.
    EXPECT_EQ(OrdLookup(&a, P(40), nullptr), 2);
    EXPECT_EQ(OrdLookup(&a, P(50), nullptr), 0);
    EXPECT_EQ(OrdLookup(&a, P(60), nullptr), -1);
    EXPECT_EQ(OrdInsertX(&a, P(5), 0), P(5));
    EXPECT_EQ(OrdInsertX(&a, P(98), 7), nullptr) << "past the count: nothing inserted";
    EXPECT_EQ(OrdInsertX(&a, P(99), 6), P(99));
    OrdExchange(&a, 1, 4); // 5 50 10 40 20 30 99 -> 5 10 40 20 50 30 99
    OrdExchange(&a, 5, 0); // -> 30 5 10 40 20 50 99
    std::vector<void*> got(a.items, a.items + a.count);
    EXPECT_EQ(got, (std::vector<void*>{P(30), P(5), P(10), P(40), P(20), P(50), P(99)}));
    EXPECT_EQ(OrdRemove(&a, P(40), 0), P(40));
    EXPECT_EQ(OrdRemove(&a, P(41), 0), nullptr);
    EXPECT_EQ(OrdRemove(&a, nullptr, 0), P(30));
    OrdRemoveElt(&a, P(99));
    OrdRemoveElt(&a, nullptr);
    EXPECT_EQ(OrdShift(&a), P(5));
    EXPECT_EQ(OrdPop(&a), P(50));
    got.assign(a.items, a.items + a.count);
    EXPECT_EQ(got, (std::vector<void*>{P(10), P(20)}));

    OrdArray b;
    OrdInit(&b);
    OrdAppend(&b, P(7));
    OrdJoin(&b, &a);
    OrdJoin(&b, &b);
    got.assign(b.items, b.items + b.count);
    EXPECT_EQ(got, (std::vector<void*>{P(7), P(10), P(20), P(7), P(10), P(20)}));
    OrdSort(&b, nullptr);
    got.assign(b.items, b.items + b.count);
    EXPECT_EQ(got, (std::vector<void*>{P(7), P(7), P(10), P(10), P(20), P(20)}));
    OrdCopy(&a, &b); // a is too small: it takes storage of b's capacity
    EXPECT_EQ(a.count, 6u);
    EXPECT_EQ(a.capacity, b.capacity);
    EXPECT_EQ(a.items[5], P(20));
    OrdFree(&a);
    OrdFree(&b);
}

int g_freed;
void CountFree(void* e)
{
    g_freed += static_cast<int>(reinterpret_cast<uintptr_t>(e));
}
void CountFreeData(void* user, void* e)
{
    g_freed += *static_cast<int*>(user) * static_cast<int>(reinterpret_cast<uintptr_t>(e));
}

TEST(Ord, FreeFunctionsSeeEveryElement)
{
    OrdArray a;
    OrdInit(&a);
    for (uintptr_t v : {1, 2, 3})
        OrdAppend(&a, P(v));
    g_freed = 0;
    OrdFreeAll(&a, CountFree);
    EXPECT_EQ(g_freed, 6);
    EXPECT_EQ(a.items, nullptr);
    for (uintptr_t v : {1, 2, 3})
        OrdAppend(&a, P(v));
    int factor = 10;
    g_freed = 0;
    OrdFreeAllWithData(&a, CountFreeData, &factor);
    EXPECT_EQ(g_freed, 60);
    EXPECT_EQ(a.count, 0u);
}

TEST(Ord, FailedGrowthLeavesTheArrayAsItWas)
{
    OrdArray a;
    OrdInit(&a);
    for (uintptr_t v : {1, 2, 3, 4})
        OrdAppend(&a, P(v));
    ASSERT_EQ(a.capacity, 4u);
    void** before = a.items;
    StdSetAllocFailHook([](size_t) { return 1; });
    // Inside a frame the failure reaches it.
    const int r = CkptGuard(-1, [&] { return OrdAppend(&a, P(5)); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    // With no frame open nothing is written past the storage.
    EXPECT_EQ(OrdAppend(&a, P(5)), 0);
    CkptLatchCode();
    OrdInsert(&a, P(9), nullptr);
    CkptLatchCode();
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(a.count, 4u);
    EXPECT_EQ(a.capacity, 4u);
    EXPECT_EQ(a.items[3], P(4));

    // The guard for an array that never got storage.
    OrdArray e;
    OrdInit(&e);
    StdSetAllocFailHook([](size_t) { return 1; });
    DBenable(1);
    {
        DebugCapture cap;
        EXPECT_EQ(OrdAppend(&e, P(1)), 0);
        EXPECT_NE(cap.str().find("#[fail] <sollum/util>:"), std::string::npos);
        EXPECT_NE(cap.str().find("OrdAppend: Array with NULL list, probably from failed Ord_Expand\n"),
                  std::string::npos);
    }
    DBenable(0);
    StdSetAllocFailHook(nullptr);
    CkptLatchCode();
    EXPECT_EQ(e.count, 0u);
    OrdFree(&a);
}

TEST(Ord, RawStrings)
{
    OrdArray a;
    OrdInit(&a);
    EXPECT_EQ(OrdInsertRawString(&a, "b", 1), 1);
    EXPECT_EQ(OrdInsertRawString(&a, "b", 1), 0);
    EXPECT_EQ(OrdInsertRawString(&a, "b", 0), 1);
    EXPECT_EQ(OrdInsertRawString(&a, "\xe9t\xe9", 0), 1); // high bytes sort last
    EXPECT_EQ(OrdInsertRawString(&a, "B", 0), 1);
    EXPECT_EQ(OrdInsertRawString(&a, "a", 0), 1);
    ASSERT_EQ(a.count, 5u);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < a.count; ++i)
        got.push_back(OrdAt<char>(&a, i));
    EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "b", "b", "\xe9t\xe9"}));
    EXPECT_EQ(OrdLookupRawString(&a, "a"), 1);
    EXPECT_EQ(OrdLookupRawString(&a, "c"), -1);
    OrdExchange(&a, 0, 4);
    OrdSortRawStrings(&a);
    EXPECT_STREQ(OrdAt<char>(&a, 0), "B");
    EXPECT_STREQ(OrdAt<char>(&a, 4), "\xe9t\xe9");
    OrdResetAndFreeAllStrings(&a);
    EXPECT_EQ(a.count, 0u);
    EXPECT_NE(a.items, nullptr);
    OrdInsertRawString(&a, "x", 0);
    OrdFreeAllStrings(&a);
    EXPECT_EQ(a.items, nullptr);
}

TEST(Ord, LocaleStrings)
{
    OrdArray a;
    OrdInit(&a);
    // The language's collation puts 'a' before 'B' (byte order would not).
    const char* words[] = {"b", "B", "a", "ab", "A", "b"};
    for (const char* w : words)
        EXPECT_EQ(OrdInsertString(&a, w, 0), 1);
    EXPECT_EQ(OrdInsertString(&a, "b", 1), 0);
    ASSERT_EQ(a.count, 6u);
    for (uint32_t i = 1; i < a.count; ++i)
        EXPECT_LE(LingraCompare(OrdAt<char>(&a, i - 1), OrdAt<char>(&a, i)), 0) << i;
    EXPECT_LT(OrdLookupString(&a, "a"), OrdLookupString(&a, "B"));
    EXPECT_LT(OrdLookupString(&a, "a"), OrdLookupString(&a, "ab"));
    EXPECT_EQ(OrdLookupString(&a, "zz"), -1);
    EXPECT_STREQ(OrdAt<char>(&a, static_cast<uint32_t>(OrdLookupString(&a, "ab"))), "ab");

    // The copies are the array's own.
    char mutable_word[] = "kiwi";
    OrdInsertString(&a, mutable_word, 1);
    mutable_word[0] = 'x';
    EXPECT_GE(OrdLookupString(&a, "kiwi"), 0);

    OrdExchange(&a, 0, a.count - 1);
    OrdSortStrings(&a);
    for (uint32_t i = 1; i < a.count; ++i)
        EXPECT_LE(LingraCompare(OrdAt<char>(&a, i - 1), OrdAt<char>(&a, i)), 0) << i;
    OrdFreeAllStrings(&a);
}

TEST(OrdCheck, StructureAndOrder)
{
    OrdArray a{};
    EXPECT_EQ(OrdCheck(&a), 1);
    EXPECT_EQ(OrdCheckSorted(&a, nullptr), 1);
    for (uintptr_t v : {3, 1, 2})
        OrdAppend(&a, reinterpret_cast<void*>(v));
    EXPECT_EQ(OrdCheck(&a), 1);
    EXPECT_EQ(OrdCheckSorted(&a, nullptr), 0);
    OrdSort(&a, nullptr);
    EXPECT_EQ(OrdCheckSorted(&a, nullptr), 1);
    OrdArray broken = a;
    broken.count = broken.capacity + 1;
    EXPECT_EQ(OrdCheck(&broken), 0);
    OrdFree(&a);
}

#if ZT_DEBUG_CHECKS
TEST(OrdCheck, ASortedInsertIntoAnUnsortedArrayStops)
{
    OrdArray a{};
    for (uintptr_t v : {40, 10, 30})
        OrdAppend(&a, reinterpret_cast<void*>(v));
    EXPECT_DEATH(OrdInsert(&a, reinterpret_cast<void*>(20), nullptr), "out of order after an insertion");
    OrdFree(&a);
}
#endif

} // namespace
