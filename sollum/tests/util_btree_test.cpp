// B-trees, pointer sets and maps: structure after splits, borrows and
// merges, and agreement with std::set / std::map under random operations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "assert_made.h"

namespace {

using Entries = std::vector<std::pair<uintptr_t, uintptr_t>>;

void* P(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}
uintptr_t U(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Checks the tree with the library's own check (BTCheck: counts, parent
// links, leaf depth, order) and fills `keys` with the first word of every
// element in iteration order.
struct Checker
{
    explicit Checker(BTree* tree)
        : t(tree)
    {}
    BTree* t;
    std::vector<uintptr_t> keys;

    void Check()
    {
        keys.clear();
        const char* fault = nullptr;
        ASSERT_EQ(BTCheck(t, &fault), 1) << fault;
        BTCursor cursor;
        for (void* e = BTFirst(t, &cursor); e; e = BTNext(t, &cursor)) {
            uintptr_t k;
            memcpy(&k, e, sizeof k);
            keys.push_back(k);
        }
    }
};

void Collect(void* user, void* p)
{
    static_cast<std::vector<uintptr_t>*>(user)->push_back(U(p));
}

TEST(LTab, AddRemoveTest)
{
    LTab* s = LTabCreate();
    ASSERT_MADE(s);
    EXPECT_EQ(LTabTest(s, P(8)), 0);
    EXPECT_EQ(LTabAdd(s, P(8)), 1);
    EXPECT_EQ(LTabAdd(s, P(8)), 0);
    EXPECT_EQ(LTabTest(s, P(8)), 1);
    EXPECT_EQ(LTabRem(s, P(9)), 0);
    EXPECT_EQ(LTabRem(s, P(8)), 1);
    EXPECT_EQ(LTabTest(s, P(8)), 0);
    EXPECT_EQ(s->root, nullptr);
    BTCursor cur{reinterpret_cast<BTNode*>(1), 7};
    EXPECT_EQ(BTSearch(s, P(8), &cur), nullptr);
    EXPECT_EQ(cur.node, nullptr);
    EXPECT_EQ(cur.index, 0);
    LTabDestroy(s);
}

TEST(LTab, SixtyFiveMembersSplitTheRoot)
{
    LTab* s = LTabCreate();
    ASSERT_MADE(s);
    std::vector<uintptr_t> expect;
    for (uintptr_t i = 65; i >= 1; --i) {
        ASSERT_EQ(LTabAdd(s, P(i * 16)), 1);
        expect.insert(expect.begin(), i * 16);
        if (i == 2) { // 64 members: one full node
            ASSERT_EQ(s->root->count, 64);
            ASSERT_EQ(s->root->children[0], nullptr);
        }
    }
    ASSERT_NE(s->root, nullptr);
    EXPECT_EQ(s->root->count, 1);
    EXPECT_EQ(s->root->children[0]->count, 32);
    EXPECT_EQ(s->root->children[1]->count, 32);
    void* middle;
    memcpy(&middle, s->root->elements, sizeof middle);
    EXPECT_EQ(middle, P(33 * 16));
    std::vector<uintptr_t> got;
    LTabEnumerate(s, Collect, &got);
    EXPECT_EQ(got, expect);
    Checker(s).Check();
    LTabDestroy(s);
}

TEST(LTab, BorrowAndMerge)
{
    // Order 2: nodes of 2 to 4 elements.
    LTab* s = LTabCreateRank(2);
    ASSERT_MADE(s);
    for (uintptr_t v = 1; v <= 5; ++v)
        ASSERT_EQ(LTabAdd(s, P(v)), 1); // root {3}, children {1,2} {4,5}
    ASSERT_EQ(s->root->count, 1);
    ASSERT_EQ(LTabAdd(s, P(6)), 1); // right child {4,5,6}
    LTabRem(s, P(1)); // left falls below 2 and borrows from {4,5,6}
    ASSERT_EQ(s->root->count, 1);
    EXPECT_EQ(s->root->children[0]->count, 2);
    EXPECT_EQ(s->root->children[1]->count, 2);
    Checker c(s);
    c.Check();
    EXPECT_EQ(c.keys, (std::vector<uintptr_t>{2, 3, 4, 5, 6}));
    LTabRem(s, P(2)); // {3} + {5,6} merge and the root goes away
    c.Check();
    EXPECT_EQ(c.keys, (std::vector<uintptr_t>{3, 4, 5, 6}));
    EXPECT_EQ(s->root->children[0], nullptr);
    for (uintptr_t v : {3, 4, 5, 6})
        EXPECT_EQ(LTabRem(s, P(v)), 1);
    EXPECT_EQ(s->root, nullptr);
    LTabClear(s);
    EXPECT_EQ(LTabAdd(s, P(1)), 1);
    LTabDestroy(s);
}

TEST(LTab, AgreesWithStdSetUnderRandomOperations)
{
    for (uint32_t order : {2u, 3u, 32u}) {
        std::mt19937 rng(1234 + order);
        LTab* s = LTabCreateRank(order);
        ASSERT_MADE(s);
        std::set<uintptr_t> ref;
        Checker c(s);
        const uintptr_t range = order == 32 ? 3000 : 400;
        for (int op = 0; op < 4000; ++op) {
            const uintptr_t v = 1 + rng() % range;
            // Grow for the first half, shrink for the second, so that every
            // node size is visited on the way up and down.
            const bool add = (rng() % 100) < (op < 2000 ? 70u : 30u);
            if (add) {
                ASSERT_EQ(LTabAdd(s, P(v)), ref.insert(v).second ? 1 : 0);
            } else {
                ASSERT_EQ(LTabRem(s, P(v)), ref.erase(v) ? 1 : 0);
            }
            ASSERT_EQ(LTabTest(s, P(v)), ref.count(v) ? 1 : 0);
            if (op % 97 == 0) {
                c.Check();
                ASSERT_EQ(c.keys, std::vector<uintptr_t>(ref.begin(), ref.end()))
                    << "order " << order << " op " << op;
            }
        }
        std::vector<uintptr_t> got;
        LTabEnumerate(s, Collect, &got);
        EXPECT_EQ(got, std::vector<uintptr_t>(ref.begin(), ref.end()));
        for (uintptr_t v : std::vector<uintptr_t>(ref.begin(), ref.end()))
            ASSERT_EQ(LTabRem(s, P(v)), 1);
        EXPECT_EQ(s->root, nullptr);
        LTabDestroy(s);
    }
}

std::vector<std::pair<uintptr_t, uintptr_t>> g_freed;
void RecordFree(void* value, void* user)
{
    g_freed.push_back({U(value), U(user)});
}
void CollectEntry(void* user, void* key, void* value)
{
    static_cast<std::vector<std::pair<uintptr_t, uintptr_t>>*>(user)->push_back({U(key), U(value)});
}

TEST(LMap, SetGetUnsetAndFreeFunction)
{
    LMap* m = LMapCreate(2);
    ASSERT_MADE(m);
    void* out = P(77);
    EXPECT_EQ(LMapGet(m, P(1), &out), 0);
    EXPECT_EQ(out, P(77));
    EXPECT_EQ(LMapSet(m, P(1), P(100)), 1);
    EXPECT_EQ(LMapGet(m, P(1), &out), 1);
    EXPECT_EQ(out, P(100));

    g_freed.clear();
    LMapSetFree(m, RecordFree, P(5));
    EXPECT_EQ(LMapSet(m, P(1), P(100)), 0); // same pointer: the old value is still freed
    EXPECT_EQ(g_freed, (std::vector<std::pair<uintptr_t, uintptr_t>>{{100, 5}}));
    EXPECT_EQ(LMapSet(m, P(1), P(101)), 0);
    LMapUnset(m, P(2)); // absent: nothing
    EXPECT_EQ(g_freed.size(), 2u);
    LMapUnset(m, P(1));
    EXPECT_EQ(g_freed.back(), (std::pair<uintptr_t, uintptr_t>{101, 5}));
    EXPECT_EQ(LMapGet(m, P(1), &out), 0);

    for (uintptr_t k : {30, 10, 20, 50, 40, 60})
        LMapSet(m, P(k), P(k + 1));
    g_freed.clear();
    LMapClear(m);
    std::vector<std::pair<uintptr_t, uintptr_t>> expect;
    for (uintptr_t k : {10, 20, 30, 40, 50, 60})
        expect.push_back({k + 1, 5});
    EXPECT_EQ(g_freed, expect); // once per value, in key order
    EXPECT_EQ(LMapSet(m, P(3), P(4)), 1);
    g_freed.clear();
    LMapDestroy(m);
    EXPECT_EQ(g_freed.size(), 1u);
}

int ByText(void*, const void* a, const void* b)
{
    return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

TEST(LMap, KeyCompare)
{
    LMap* m = LMapCreate(2);
    ASSERT_MADE(m);
    LMapSetCompare(m, ByText, nullptr);
    const char* words[] = {"pear", "apple", "fig", "kiwi", "banana", "cherry"};
    for (uintptr_t i = 0; i < 6; ++i)
        LMapSet(m, const_cast<char*>(words[i]), P(i));
    char key[] = "fig"; // another pointer, equal text
    void* out = nullptr;
    EXPECT_EQ(LMapGet(m, key, &out), 1);
    EXPECT_EQ(out, P(2));
    std::vector<std::pair<uintptr_t, uintptr_t>> got;
    LMapEnumerate(m, CollectEntry, &got);
    std::vector<std::string> order;
    for (auto& kv : got)
        order.push_back(reinterpret_cast<const char*>(kv.first));
    EXPECT_EQ(order, (std::vector<std::string>{"apple", "banana", "cherry", "fig", "kiwi", "pear"}));
    LMapDestroy(m);
}

TEST(LMap, AgreesWithStdMapUnderRandomOperations)
{
    for (uint32_t order : {2u, 5u}) {
        std::mt19937 rng(99 + order);
        LMap* m = LMapCreate(order);
        ASSERT_MADE(m);
        std::map<uintptr_t, uintptr_t> ref;
        for (int op = 0; op < 4000; ++op) {
            const uintptr_t k = 1 + rng() % 600;
            const uint32_t what = rng() % 100;
            if (what < (op < 2000 ? 60u : 25u)) {
                const uintptr_t v = rng();
                ASSERT_EQ(LMapSet(m, P(k), P(v)), ref.count(k) ? 0 : 1);
                ref[k] = v;
            } else if (what < 80) {
                LMapUnset(m, P(k));
                ref.erase(k);
            } else {
                void* out = P(1);
                const auto it = ref.find(k);
                ASSERT_EQ(LMapGet(m, P(k), &out), it != ref.end() ? 1 : 0);
                ASSERT_EQ(out, it != ref.end() ? P(it->second) : P(1));
            }
        }
        Checker c(m->tree);
        c.Check();
        std::vector<std::pair<uintptr_t, uintptr_t>> got;
        LMapEnumerate(m, CollectEntry, &got);
        EXPECT_EQ(got, Entries(ref.begin(), ref.end()));
        LMapDestroy(m);
    }
}

TEST(BTree, IterationAndEmptyTree)
{
    BTree* t = LTabCreateRank(2);
    ASSERT_MADE(t);
    BTCursor cur;
    EXPECT_EQ(BTFirst(t, &cur), nullptr);
    for (uintptr_t v = 1; v <= 40; ++v)
        ASSERT_EQ(LTabAdd(t, P(v * 3)), 1);
    uintptr_t expect = 3;
    int n = 0;
    for (void* e = BTFirst(t, &cur); e; e = BTNext(t, &cur), expect += 3, ++n)
        ASSERT_EQ(*static_cast<void**>(e), P(expect));
    EXPECT_EQ(n, 40);
    // Past the end the cursor stays on the last element.
    EXPECT_EQ(*reinterpret_cast<void**>(cur.node->elements + cur.index * sizeof(void*)), P(120));
    EXPECT_EQ(BTNext(t, &cur), nullptr);
    BTClear(t);
    EXPECT_EQ(BTFirst(t, &cur), nullptr);
    LTabDestroy(t);
}

TEST(BTree, FailedAllocationLeavesTheSetIntact)
{
    LTab* s = LTabCreateRank(2);
    ASSERT_MADE(s);
    for (uintptr_t v = 1; v <= 4; ++v)
        ASSERT_EQ(LTabAdd(s, P(v)), 1); // the root is full: the next add splits
    // The split needs scratch blocks that cannot be had: nothing changes.
    StdSetAllocFailHook([](size_t) { return 1; });
    EXPECT_EQ(LTabAdd(s, P(9)), -1);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_EQ(CkptGuard(-2, [&] { return LTabAdd(s, P(9)); }), -2);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    StdSetAllocFailHook(nullptr);
    {
        Checker c(s);
        c.Check();
        EXPECT_EQ(c.keys, (std::vector<uintptr_t>{1, 2, 3, 4}));
    }
    EXPECT_EQ(LTabTest(s, P(9)), 0);
    EXPECT_EQ(LTabAdd(s, P(9)), 1);
    Checker c(s);
    c.Check();
    std::vector<uintptr_t> got;
    LTabEnumerate(s, Collect, &got);
    EXPECT_EQ(got, c.keys);
    for (uintptr_t v : got)
        EXPECT_EQ(LTabTest(s, P(v)), 1);
    LTabDestroy(s);
}

TEST(LTab, AsyncSetSharedBetweenThreads)
{
    LTab* s = LTabCreateRank(4);
    ASSERT_MADE(s);
    LTabSetAsync(s);
    std::vector<std::thread> threads;
    for (uintptr_t t = 0; t < 4; ++t) {
        threads.emplace_back([s, t] {
            CkptInitialize();
            for (uintptr_t i = 0; i < 500; ++i)
                LTabAdd(s, P(1 + i * 4 + t));
            for (uintptr_t i = 0; i < 500; i += 2)
                LTabRem(s, P(1 + i * 4 + t));
        });
    }
    for (auto& th : threads)
        th.join();
    std::vector<uintptr_t> got;
    LTabEnumerate(s, Collect, &got);
    EXPECT_EQ(got.size(), 1000u);
    Checker(s).Check();
    LTabDestroy(s);
}

TEST(BTCheck, FindsBrokenTrees)
{
    struct Case
    {
        const char* name;
        void (*breakIt)(BTree* t);
        const char* fault;
    };
    const Case cases[] = {
        {"swapped elements",
         [](BTree* t) {
             BTNode* leaf = t->root->children[0];
             std::swap(reinterpret_cast<void**>(leaf->elements)[0],
                       reinterpret_cast<void**>(leaf->elements)[1]);
         },
         "elements out of order"},
        {"parent link", [](BTree* t) { t->root->children[1]->parent = t->root->children[0]; }, "parent link"},
        {"short node", [](BTree* t) { t->root->children[0]->count = 3; }, "element count"},
        {"root as leaf", [](BTree* t) { t->root->children[1] = nullptr; }, "mixes leaf and inner"},
    };
    for (const Case& c : cases) {
        LTab* s = LTabCreateRank(4);
        ASSERT_MADE(s);
        for (uintptr_t i = 1; i <= 40; ++i)
            ASSERT_EQ(LTabAdd(s, P(i * 8)), 1) << c.name;
        const char* fault = nullptr;
        ASSERT_EQ(BTCheck(s, &fault), 1) << c.name;
        EXPECT_EQ(fault, nullptr);
        BTNode* saved[2] = {s->root->children[0], s->root->children[1]};
        const int count = s->root->children[0]->count;
        c.breakIt(s);
        EXPECT_EQ(BTCheck(s, &fault), 0) << c.name;
        EXPECT_NE(fault ? std::string(fault).find(c.fault) : std::string::npos, std::string::npos) << c.name;
        // Mend what was broken so that the tree frees cleanly.
        s->root->children[0] = saved[0];
        s->root->children[1] = saved[1];
        saved[0]->count = count;
        saved[1]->parent = s->root;
        void** e = reinterpret_cast<void**>(saved[0]->elements);
        if (e[0] > e[1])
            std::swap(e[0], e[1]);
        ASSERT_EQ(BTCheck(s, &fault), 1) << c.name << ": " << fault;
        LTabDestroy(s);
    }
}

} // namespace
