// dynarray_test.cpp -- growable arrays: refusals, growth rules, the
// operations' bounds, the holder, and the archive form with hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <tallyreel/dynarray.h>
#include <tallyreel/except.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

std::vector<int32_t> Ints(const void* handle)
{
    auto* p = static_cast<const int32_t*>(handle);
    return std::vector<int32_t>(p, p + amDynamicArrayCount(handle));
}

void* Filled(int capacity, int step, int type, std::initializer_list<int32_t> values)
{
    void* h = suDynArrayAlloc(capacity, step, type, 4);
    for (int32_t v : values)
        h = amDynamicArrayAdd(h, &v);
    return h;
}

} // namespace

TEST(DynArray, AllocationRefusals)
{
    struct Case
    {
        int capacity, step, type, size;
        bool made;
    } cases[] = {
        {10, 5, 3, 4, false}, {10, 5, 1, 0, false},      {10, -1, 1, 4, false}, {-1, 5, 1, 4, false},
        {10, 5, 0, 4, false}, {10, 5, 1, 0x8000, false}, {0, 0, 1, 4, true},    {10, 5, 2, 24, true},
    };
    for (const Case& c : cases) {
        void* h = suDynArrayAlloc(c.capacity, c.step, c.type, c.size);
        EXPECT_EQ(h != nullptr, c.made) << c.capacity << " " << c.step << " " << c.type << " " << c.size;
        void* s = suDynArrayAllocSpecial(c.capacity, c.step, c.type, c.size);
        EXPECT_EQ(s != nullptr, c.made);
        if (h) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 16, 0u);
            EXPECT_EQ(amDynamicArrayCount(h), 0);
            EXPECT_EQ(amDynamicArrayCount(s), c.capacity);
            int step, type, size;
            suDynamicGetStats(s, &step, &type, &size);
            EXPECT_EQ(step, c.step);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(size, c.size);
        }
        amDynamicArrayFree(h);
        amDynamicArrayFree(s);
    }
    EXPECT_EQ(suDynArrayAlloc1(-1, nullptr), nullptr);
}

TEST(DynArray, FullTypeOneWithoutStepRefusesGrowth)
{
    void* h = Filled(2, 0, 1, {7, 8});
    int32_t v = 9;
    EXPECT_EQ(amDynamicArrayAdd(h, &v), nullptr);
    EXPECT_EQ(amDynamicArrayInsertAt(h, 0, &v), nullptr);
    EXPECT_EQ(Ints(h), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(amDynArrayRealloc(h, 10), h); // a step of 0 adds nothing
    EXPECT_EQ(suDynArrayCapacity(h), 2);
    amDynamicArrayFree(h);
}

TEST(DynArray, GrowthRules)
{
    // Type 2 from capacity 0, step 16: 16, then doubling.
    void* h = suDynArrayAlloc(0, 16, 2, 4);
    std::vector<int> capacities;
    for (int32_t i = 0; i < 100; i++) {
        h = amDynamicArrayAdd(h, &i);
        if (capacities.empty() || capacities.back() != suDynArrayCapacity(h))
            capacities.push_back(suDynArrayCapacity(h));
    }
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 64, 128}));
    EXPECT_EQ(static_cast<int32_t*>(h)[99], 99);

    // Type 1 grows by its step; realloc adds whole steps.
    void* g = Filled(1, 3, 1, {1, 2});
    EXPECT_EQ(suDynArrayCapacity(g), 4);
    g = amDynArrayRealloc(g, 9);
    EXPECT_EQ(suDynArrayCapacity(g), 10);
    EXPECT_EQ(Ints(g), (std::vector<int32_t>{1, 2}));
    void* same = amDynArrayRealloc(g, 5); // a smaller minimum keeps the handle
    EXPECT_EQ(same, g);

    // An append of n beyond the step grows by n.
    void* a = Filled(2, 1, 1, {1, 2});
    a = amDynamicArrayAppend(a, h);
    EXPECT_EQ(amDynamicArrayCount(a), 102);
    EXPECT_GE(suDynArrayCapacity(a), 102);
    a = amDynamicArrayAppend(a, a); // itself
    EXPECT_EQ(amDynamicArrayCount(a), 204);
    EXPECT_EQ(static_cast<int32_t*>(a)[203], 99);
    for (void* p : {h, g, a})
        amDynamicArrayFree(p);
}

TEST(DynArray, FreeExtraShrinksOnlyBelowTheSlack)
{
    for (int count : {74, 75}) {
        void* h = suDynArrayAllocSpecial(100, 1, 1, 4);
        h = amDynamicArrayResize(h, count);
        h = amDynamicArrayFreeExtra(h, 0.25);
        EXPECT_EQ(suDynArrayCapacity(h), count == 74 ? 74 : 100);
        amDynamicArrayFree(h);
    }
}

TEST(DynArray, BoundsOfTheOperations)
{
    void* h = Filled(3, 0, 1, {1, 2, 3});
    int32_t v = 4;
    EXPECT_EQ(amDynamicArrayResize(h, 10), h); // never raises
    EXPECT_EQ(amDynamicArrayCount(h), 3);
    EXPECT_EQ(amDynamicArrayInsertAt(h, 4, &v), nullptr); // past the end, even when full
    EXPECT_EQ(amDynamicArraySetAt(h, &v, 3, 1), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(h, &v, 2, 2), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(h, &v, -1, 1), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(h, &v, 1, 1), h);
    EXPECT_EQ(Ints(h), (std::vector<int32_t>{1, 4, 3}));
    amDynamicArrayRemoveAt(h, 2, 2); // beyond the count
    amDynamicArrayRemoveAt(h, 0, 0);
    EXPECT_EQ(Ints(h), (std::vector<int32_t>{1, 4, 3}));
    amDynamicArrayRemoveAt(h, 0, 1);
    EXPECT_EQ(Ints(h), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(suDynArrayCapacity(h), 3);
    h = amDynamicArrayInsertAt(h, 2, &v);                 // at the count: appends
    EXPECT_EQ(amDynamicArrayInsertAt(h, 0, &v), nullptr); // full with step 0
    EXPECT_EQ(Ints(h), (std::vector<int32_t>{4, 3, 4}));
    amDynamicArrayFree(h);

    void* a = Filled(2, 2, 1, {5, 6});
    void* wide = suDynArrayAllocSpecial(1, 1, 1, 8);
    EXPECT_EQ(amDynamicArrayAppend(a, wide), a);
    EXPECT_EQ(amDynamicArrayAppend(a, nullptr), a);
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{5, 6}));
    a = amDynamicArrayInsertAt(a, 1, &v);
    EXPECT_EQ(Ints(a), (std::vector<int32_t>{5, 4, 6}));
    amDynamicArrayFree(a);
    amDynamicArrayFree(wide);
    EXPECT_EQ(amDynamicArrayResize(nullptr, 0), nullptr);
}

TEST(DynArray, CopiesAndAllocationFromAPrototype)
{
    void* empty = suDynArrayAlloc(10, 5, 1, 4);
    void* tight = amDynamicArrayCopy(empty, 1);
    EXPECT_EQ(suDynArrayCapacity(tight), 0);
    int32_t v = 1;
    tight = amDynamicArrayAdd(tight, &v);
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(suDynArrayCapacity(tight), 5);
    void* loose = amDynamicArrayCopy(tight, 0);
    EXPECT_EQ(suDynArrayCapacity(loose), 5);
    EXPECT_EQ(Ints(loose), (std::vector<int32_t>{1}));
    EXPECT_EQ(amDynamicArrayCopy(nullptr, 1), nullptr);
    void* p = suDynArrayAlloc1(7, loose);
    int step, type, size;
    suDynamicGetStats(p, &step, &type, &size);
    EXPECT_EQ(step * 100 + type * 10 + size, 514);
    EXPECT_EQ(amDynamicArrayCount(p), 0);
    for (void* h : {empty, tight, loose, p})
        amDynamicArrayFree(h);
}

TEST(DynArray, FreeingIsSafeTwiceThroughAHolderAndForForeignPointers)
{
    suDynArray<int32_t> holder;
    EXPECT_EQ(holder.add(3), 0);
    void* old = holder.handle();
    holder.free();
    holder.free();
    EXPECT_EQ(holder.count(), 0);
    (void)old;

    alignas(16) unsigned char foreign[64] = {};
    amDynamicArrayFree(foreign + 32); // its "mark" is not itself
    amDynamicArrayFree(nullptr);
}

TEST(DynArray, HolderKeepsItsArrayWhenAnAddIsRefused)
{
    suDynArray<int32_t> holder;
    ASSERT_TRUE(holder.alloc(2, 0, 1));
    EXPECT_EQ(holder.add(1), 0);
    EXPECT_EQ(holder.add(2), 1);
    EXPECT_EQ(holder.add(3), -1);
    ASSERT_NE(holder.handle(), nullptr);
    EXPECT_EQ(Ints(holder.handle()), (std::vector<int32_t>{1, 2}));

    suDynArray<int32_t> copy;
    copy.assign(holder);
    holder.removeAt(0, 1);
    EXPECT_EQ(copy.count(), 2);
    copy.reserve(10); // step 0: nothing to add
    copy.resize(1);
    EXPECT_EQ(*copy.at(0), 1);
    suDynArray<int32_t> none;
    none.resize(3);
    EXPECT_EQ(none.handle(), nullptr);
}

namespace {

Bytes Stored(int32_t size, int32_t step, int32_t type, int32_t count, size_t payload)
{
    ArchiveWriter w;
    w.i32(size).i32(step).i32(type).i32(count);
    for (size_t i = 0; i < payload; i++)
        w.u8(uint8_t(i));
    w.i32(kSentinel);
    return w.bytes();
}

} // namespace

TEST(DynArray, ArchiveForm)
{
    {
        ArchiveWriter w;
        w.i32(0).i32(kSentinel);
        VersionedStream s(w.bytes(), 5000);
        EXPECT_EQ(suDynArrayRead(s.ar), nullptr);
        s.expectSentinelAndEnd();
    }
    {
        VersionedStream s(Stored(4, 7, 2, 3, 12), 5000);
        void* h = suDynArrayRead(s.ar);
        EXPECT_EQ(amDynamicArrayCount(h), 3);
        EXPECT_EQ(suDynArrayCapacity(h), 3);
        EXPECT_EQ(static_cast<uint8_t*>(h)[11], 11);
        s.expectSentinelAndEnd();
        amDynamicArrayFree(h);
    }
    struct Bad
    {
        int32_t size, step, type, count;
        int cause;
    } bad[] = {
        {-4, 1, 1, 1, CArchiveException::genericException},
        {0x8000, 1, 1, 1, CArchiveException::genericException},
        {4, -1, 1, 1, CArchiveException::genericException},
        {4, 0x8000, 1, 1, CArchiveException::genericException},
        {4, 1, 3, 1, CArchiveException::genericException},
        {4, 1, 1, -1, CArchiveException::genericException},
        {4, 1, 1, 0x7FFFFFFF, CArchiveException::endOfFile},
        {0x7FFF, 1, 2, 0x7FFFFFFF, CArchiveException::endOfFile},
        {4, 1, 1, 5, CArchiveException::endOfFile}, // 20 bytes, 16 left with the sentinel
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ReadCause(Stored(b.size, b.step, b.type, b.count, 12), 5000,
                            [](CArchive& ar) { amDynamicArrayFree(suDynArrayRead(ar)); }),
                  b.cause)
            << b.size << " " << b.step << " " << b.type << " " << b.count;
    ExpectEveryCutEndsAtEndOfFile(Stored(4, 1, 1, 2, 8), 5000,
                                  [](CArchive& ar) { amDynamicArrayFree(suDynArrayRead(ar)); });
}
