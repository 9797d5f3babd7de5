// Sparse bit masks: capacity, collapse of full runs, set algebra, enumeration.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include <sollum/bitmask.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>

namespace {

void Collect(void* user, uint32_t index)
{
    static_cast<std::vector<uint32_t>*>(user)->push_back(index);
}

std::vector<uint32_t> Indices(const BitMask* mask)
{
    std::vector<uint32_t> out;
    BitMaskEnumerate(mask, Collect, &out);
    return out;
}

// Counts the heap allocations made while it is alive; fails them on request.
struct AllocWatch
{
    static inline int count = 0;
    static inline bool fail = false;
    StdAllocFailHook previous;
    AllocWatch()
    {
        count = 0;
        fail = false;
        previous = StdSetAllocFailHook([](size_t) {
            ++count;
            return fail ? 1 : 0;
        });
    }
    ~AllocWatch() { StdSetAllocFailHook(previous); }
};

uint64_t CapacityOf(const BitMask* mask)
{
    BitMask* probe = const_cast<BitMask*>(mask);
    BitMaskFill(probe, 1);
    const uint64_t n = Indices(probe).size();
    BitMaskFill(probe, 0);
    return n;
}

TEST(BitMask, CapacityIsThirtyTwoTimesAPowerOfEight)
{
    const struct
    {
        uint32_t size;
        uint64_t capacity;
    } cases[] = {{0, 32}, {1, 32}, {32, 32}, {33, 256}, {256, 256}, {257, 2048}, {16384, 16384}};
    for (const auto& c : cases) {
        BitMask* m = BitMaskCreate(c.size);
        ASSERT_MADE(m);
        EXPECT_EQ(CapacityOf(m), c.capacity) << c.size;
        // Indices beyond the capacity are outside the mask.
        BitMaskSetBit(m, static_cast<uint32_t>(c.capacity));
        EXPECT_FALSE(BitMaskTest(m, static_cast<uint32_t>(c.capacity)));
        EXPECT_TRUE(BitMaskIsEmpty(m));
        BitMaskDestroy(m);
    }
}

TEST(BitMask, FullLeafCollapsesAndExpandsAgain)
{
    BitMask* m = BitMaskCreate(256);
    ASSERT_MADE(m);
    {
        AllocWatch watch;
        for (uint32_t i = 64; i < 96; ++i)
            BitMaskSetBit(m, i);
        EXPECT_EQ(AllocWatch::count, 1); // the one leaf of 64..95
    }
    // The leaf is gone: its run is a full bit, so clearing inside it must
    // build a filled leaf again, and fails when that allocation fails.
    {
        AllocWatch watch;
        AllocWatch::fail = true;
        const int ok = CkptGuard(0, [&] {
            BitMaskClearBit(m, 70);
            return 1;
        });
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
        EXPECT_EQ(AllocWatch::count, 1);
    }
    for (uint32_t i = 64; i < 96; ++i)
        EXPECT_TRUE(BitMaskTest(m, i));
    {
        AllocWatch watch;
        BitMaskClearBit(m, 70);
        EXPECT_EQ(AllocWatch::count, 1);
    }
    std::vector<uint32_t> expected;
    for (uint32_t i = 64; i < 96; ++i)
        if (i != 70)
            expected.push_back(i);
    EXPECT_EQ(Indices(m), expected);
    // Setting it again collapses the leaf; clearing everything empties the mask.
    BitMaskSetBit(m, 70);
    for (uint32_t i = 64; i < 96; ++i)
        BitMaskClearBit(m, i);
    EXPECT_TRUE(BitMaskIsEmpty(m));
    EXPECT_TRUE(Indices(m).empty());
    BitMaskDestroy(m);
}

TEST(BitMask, FillEnumerateAndEmptiness)
{
    BitMask* m = BitMaskCreate(2048);
    ASSERT_MADE(m);
    EXPECT_TRUE(BitMaskIsEmpty(m));
    EXPECT_FALSE(BitMaskHasOverlap(m, m));
    BitMaskFill(m, 1);
    const std::vector<uint32_t> all = Indices(m);
    ASSERT_EQ(all.size(), 2048u);
    for (uint32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(all[i], i);
    EXPECT_TRUE(BitMaskHasOverlap(m, m));
    // Clearing one index of a full mask splits the full bits down to a leaf.
    BitMaskClearBit(m, 1000);
    EXPECT_FALSE(BitMaskTest(m, 1000));
    EXPECT_TRUE(BitMaskTest(m, 999));
    EXPECT_EQ(Indices(m).size(), 2047u);
    BitMaskFill(m, 0);
    EXPECT_TRUE(BitMaskIsEmpty(m));
    BitMaskSetBit(m, 5);
    EXPECT_FALSE(BitMaskIsEmpty(m));
    BitMaskClearBit(m, 5);
    EXPECT_TRUE(BitMaskIsEmpty(m));
    BitMaskDestroy(m);

    BitMask* leaf = BitMaskCreate(1);

    ASSERT_MADE(leaf);
    BitMaskSetBit(leaf, 31);
    BitMaskSetBit(leaf, 0);
    EXPECT_EQ(Indices(leaf), (std::vector<uint32_t>{0, 31}));
    BitMaskDestroy(leaf);
}

// A mask whose node cannot be had with no frame open is null; nothing is
// written through it.
TEST(BitMask, AMaskThatCannotBeMadeIsNull)
{
    for (uint32_t size : {1u, 16384u}) {
        AllocWatch watch;
        AllocWatch::fail = true;
        EXPECT_EQ(BitMaskCreate(size), nullptr) << size;
        EXPECT_EQ(AllocWatch::count, 1) << size;
    }
    EXPECT_NE(CkptLatchCode(), ZTe_OK);
}

TEST(BitMask, FailedSetLeavesTheMaskAsItWas)
{
    BitMask* m = BitMaskCreate(16384);
    ASSERT_MADE(m);
    {
        AllocWatch watch;
        AllocWatch::fail = true;
        EXPECT_EQ(CkptGuard(0,
                            [&] {
                                BitMaskSetBit(m, 12345);
                                return 1;
                            }),
                  0);
    }
    CkptLatchCode();
    EXPECT_FALSE(BitMaskTest(m, 12345));
    EXPECT_TRUE(BitMaskIsEmpty(m));
    BitMaskDestroy(m);
}

// Every operation against std::set, with runs dense enough to collapse.
TEST(BitMask, AgreesWithAStdSet)
{
    constexpr uint32_t kSize = 2048;
    std::mt19937 rng(7);
    auto pick = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };

    // A change that could not be had (no frame is open: its code is
    // latched) stops the test: the set would no longer be the mask's.
    auto fillRandom = [&](BitMask* m, std::set<uint32_t>& s) {
        for (int r = 0; r < 12; ++r) {
            const uint32_t start = pick(0, kSize - 1);
            const uint32_t len = pick(1, r % 3 == 0 ? 600 : 40);
            const bool set = pick(0, 3) != 0;
            for (uint32_t i = start; i < start + len && i < kSize; ++i) {
                if (set) {
                    BitMaskSetBit(m, i);
                    s.insert(i);
                } else {
                    BitMaskClearBit(m, i);
                    s.erase(i);
                }
                ASSERT_EQ(CkptLatchCode(), ZTe_OK) << "bit " << i;
            }
        }
    };
    auto same = [&](const BitMask* m, const std::set<uint32_t>& s) {
        EXPECT_EQ(Indices(m), std::vector<uint32_t>(s.begin(), s.end()));
        EXPECT_EQ(BitMaskIsEmpty(m) != 0, s.empty());
        for (int k = 0; k < 50; ++k) {
            const uint32_t i = pick(0, kSize - 1);
            EXPECT_EQ(BitMaskTest(m, i) != 0, s.count(i) != 0);
        }
    };

    CkptLatchCode();
    for (int round = 0; round < 40; ++round) {
        std::unique_ptr<BitMask, void (*)(BitMask*)> ma(BitMaskCreate(kSize), BitMaskDestroy);
        ASSERT_MADE(ma.get());
        std::unique_ptr<BitMask, void (*)(BitMask*)> mb(BitMaskCreate(kSize), BitMaskDestroy);
        ASSERT_MADE(mb.get());
        BitMask* a = ma.get();
        BitMask* b = mb.get();
        std::set<uint32_t> sa, sb;
        ASSERT_NO_FATAL_FAILURE(fillRandom(a, sa));
        ASSERT_NO_FATAL_FAILURE(fillRandom(b, sb));
        if (round % 5 == 0) {
            BitMaskFill(b, 1);
            for (uint32_t i = 0; i < kSize; ++i)
                sb.insert(i);
            const uint32_t hole = pick(0, kSize - 1);
            BitMaskClearBit(b, hole);
            sb.erase(hole);
            ASSERT_EQ(CkptLatchCode(), ZTe_OK) << "round " << round;
        }
        same(a, sa);
        same(b, sb);

        bool overlap = false;
        for (uint32_t i : sa)
            overlap = overlap || sb.count(i);
        EXPECT_EQ(BitMaskHasOverlap(a, b) != 0, overlap);

        if (round % 2 == 0) {
            BitMaskAddMask(a, b);
            sa.insert(sb.begin(), sb.end());
        } else {
            BitMaskSubtractMask(a, b);
            for (uint32_t i : sb)
                sa.erase(i);
        }
        ASSERT_EQ(CkptLatchCode(), ZTe_OK) << "round " << round;
        same(a, sa);
        same(b, sb);
        EXPECT_FALSE(round % 2 == 1 && BitMaskHasOverlap(a, b));
    }
}

TEST(BitMask, UnionOfComplementsIsFullAndDifferenceOfEqualsIsEmpty)
{
    BitMask* a = BitMaskCreate(256);
    ASSERT_MADE(a);
    BitMask* b = BitMaskCreate(256);
    ASSERT_MADE(b);
    for (uint32_t i = 0; i < 256; ++i)
        BitMaskSetBit(i % 3 ? a : b, i);
    EXPECT_FALSE(BitMaskHasOverlap(a, b));
    BitMaskAddMask(a, b);
    EXPECT_EQ(Indices(a).size(), 256u);
    BitMaskSubtractMask(a, a);
    EXPECT_TRUE(BitMaskIsEmpty(a));

    BitMask* small = BitMaskCreate(32); // other capacity: left alone

    ASSERT_MADE(small);
    BitMaskFill(small, 1);
    BitMaskAddMask(a, small);
    EXPECT_TRUE(BitMaskIsEmpty(a));
    EXPECT_FALSE(BitMaskHasOverlap(small, b));
    BitMaskDestroy(small);
    BitMaskDestroy(a);
    BitMaskDestroy(b);
}

} // namespace
