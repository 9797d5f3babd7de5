// Intrusive lists, the global clean-up list and the stepwise sort.
#include <gtest/gtest.h>

#include <stddef.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/list.h>

#include "assert_made.h"

namespace {

struct Item
{
    ListPriNode n; // priority doubles as the sort key
    int tag;
};

std::vector<int> Tags(const ListHeader& h)
{
    std::vector<int> out;
    for (ListNode* n = h.head; n->succ; n = n->succ)
        out.push_back(reinterpret_cast<Item*>(n)->tag);
    return out;
}

// Walks backwards too, so broken pred links show.
std::vector<int> TagsBackwards(const ListHeader& h)
{
    std::vector<int> out;
    for (ListNode* n = h.tailpred; n->pred; n = n->pred)
        out.insert(out.begin(), reinterpret_cast<Item*>(n)->tag);
    return out;
}

TEST(List, LinkingAndUnlinking)
{
    ListHeader h;
    NewList(&h);
    EXPECT_TRUE(ListIsEmpty(&h));
    EXPECT_EQ(RemHead(&h), nullptr);
    EXPECT_EQ(RemTail(&h), nullptr);
    EXPECT_TRUE(ListIsEmpty(&h));

    Item it[5] = {};
    for (int i = 0; i < 5; ++i)
        it[i].tag = i;
    AddTail(&h, &it[1].n.node);
    AddHead(&h, &it[0].n.node);
    AddTail(&h, &it[3].n.node);
    Insert(&h, &it[2].n.node, &it[1].n.node);
    Insert(&h, &it[4].n.node, nullptr);
    EXPECT_EQ(Tags(h), (std::vector<int>{4, 0, 1, 2, 3}));
    EXPECT_EQ(TagsBackwards(h), Tags(h));
    EXPECT_EQ(EListCount(&h), 5);
    EXPECT_EQ(EListByIndex(&h, 2), &it[1].n.node);
    EXPECT_EQ(EListByIndex(&h, 5), nullptr);

    Remove(&it[1].n.node);
    EXPECT_EQ(RemHead(&h), &it[4].n.node);
    EXPECT_EQ(RemTail(&h), &it[3].n.node);
    EXPECT_EQ(Tags(h), (std::vector<int>{0, 2}));
    EXPECT_EQ(TagsBackwards(h), Tags(h));
    RemTail(&h);
    RemTail(&h);
    EXPECT_TRUE(ListIsEmpty(&h));
    EXPECT_EQ(h.tailpred, reinterpret_cast<ListNode*>(&h));
}

TEST(List, MoveAndAppend)
{
    Item it[4] = {};
    for (int i = 0; i < 4; ++i)
        it[i].tag = i;
    ListHeader a, b;
    NewList(&a);
    NewList(&b);
    AddTail(&a, &it[0].n.node);
    AddTail(&b, &it[1].n.node);
    AddTail(&b, &it[2].n.node);

    AppendList(&a, &b);
    EXPECT_EQ(Tags(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TagsBackwards(a), Tags(a));
    EXPECT_TRUE(ListIsEmpty(&b));
    AppendList(&a, &b); // an empty source changes nothing
    EXPECT_EQ(Tags(a), (std::vector<int>{0, 1, 2}));

    AddTail(&b, &it[3].n.node);
    MoveList(&a, &b); // a's old nodes are dropped
    EXPECT_EQ(Tags(a), (std::vector<int>{3}));
    EXPECT_EQ(TagsBackwards(a), Tags(a));
    EXPECT_TRUE(ListIsEmpty(&b));
    AddTail(&a, &it[0].n.node); // the moved list links into its new header
    EXPECT_EQ(TagsBackwards(a), (std::vector<int>{3, 0}));

    MoveList(&a, &b); // from an empty source the target empties
    EXPECT_TRUE(ListIsEmpty(&a));
}

TEST(List, InsertSeqPutsEqualPrioritiesAfterThoseAlreadyThere)
{
    Item it[4] = {};
    const int pri[] = {3, 1, 3, 2};
    ListHeader h;
    NewList(&h);
    for (int i = 0; i < 4; ++i) {
        it[i].tag = i;
        it[i].n.priority = pri[i];
        InsertSeq(&h, &it[i].n);
    }
    EXPECT_EQ(Tags(h), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(TagsBackwards(h), Tags(h));
}

int ByPriority(ListNode* a, ListNode* b)
{
    return reinterpret_cast<ListPriNode*>(a)->priority - reinterpret_cast<ListPriNode*>(b)->priority;
}

TEST(List, MergeSortIsStable)
{
    std::mt19937 rng(7);
    for (int size : {0, 1, 2, 3, 7, 64, 301}) {
        std::vector<Item> items(size);
        ListHeader h;
        NewList(&h);
        for (int i = 0; i < size; ++i) {
            items[i].tag = i;
            items[i].n.priority = static_cast<int>(rng() % 10);
            AddTail(&h, &items[i].n.node);
        }
        EListSort(&h, ByPriority);
        std::vector<Item> expect = items;
        std::stable_sort(expect.begin(), expect.end(),
                         [](const Item& x, const Item& y) { return x.n.priority < y.n.priority; });
        std::vector<int> tags;
        for (const Item& e : expect)
            tags.push_back(e.tag);
        EXPECT_EQ(Tags(h), tags) << "size " << size;
        EXPECT_EQ(TagsBackwards(h), tags) << "size " << size;
    }
}

std::string g_order;
void Note(void* p)
{
    g_order += static_cast<const char*>(p);
    if (g_order == "c") // registered while the clean-ups run: runs too
        GlobalListSetCleanup(Note, (void*)"x");
}

TEST(List, GlobalCleanupsRunNewestFirst)
{
    GlobalListCleanup(); // nothing registered yet: nothing happens
    EXPECT_EQ(GlobalListSetCleanup(Note, (void*)"a"), 1);
    GlobalListSetCleanup(Note, (void*)"b");
    GlobalListSetCleanup(Note, (void*)"c");
    GlobalListCleanup();
    EXPECT_EQ(g_order, "cxba");
    g_order.clear();
    GlobalListCleanup();
    EXPECT_EQ(g_order, "");
}

int CompareInts(void* a, void* b, void* user)
{
    ++*static_cast<int*>(user);
    const intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(StepwiseSort, SortsOneComparisonPerStep)
{
    std::mt19937 rng(11);
    for (int size : {0, 1, 2, 3, 5, 16, 100, 1000}) {
        for (int range : {3, 1000000}) {
            std::vector<void*> v(size);
            for (auto& p : v)
                p = reinterpret_cast<void*>(static_cast<intptr_t>(rng() % range));
            std::vector<void*> expect = v;
            std::sort(expect.begin(), expect.end());
            int compares = 0;
            SortState* s = SortCreate(v.data(), size, CompareInts, &compares);
            ASSERT_MADE(s);
            ASSERT_NE(s, nullptr);
            int steps = 0;
            while (true) {
                const int before = compares;
                const int r = SortStep(s);
                EXPECT_LE(compares - before, 1);
                if (!r)
                    break;
                ++steps;
            }
            EXPECT_EQ(SortStep(s), 0);
            SortDestroy(s);
            EXPECT_EQ(v, expect) << "size " << size << " range " << range;
            if (size <= 1) {
                EXPECT_EQ(steps, 0);
            }
            if (size == 2) {
                EXPECT_LE(steps, 8);
            }
        }
    }
}

TEST(StepwiseSort, EqualElementsStayInPlace)
{
    std::vector<void*> v(50, reinterpret_cast<void*>(intptr_t(9)));
    int compares = 0;
    SortState* s = SortCreate(v.data(), 50, CompareInts, &compares);
    ASSERT_MADE(s);
    while (SortStep(s)) {}
    SortDestroy(s);
    EXPECT_EQ(v, std::vector<void*>(50, reinterpret_cast<void*>(intptr_t(9))));
}

struct Tagged
{
    int value;
    ListNode link; // not the first member: walks need its offset
};

TEST(ListTyped, WalksAtAnOffsetBothWaysAndPastTheEnds)
{
    ListHeader h;
    NewList(&h);
    constexpr size_t kOff = offsetof(Tagged, link);
    EXPECT_EQ((ListFirst<Tagged, kOff>(&h)), nullptr);
    EXPECT_EQ((ListLast<Tagged, kOff>(&h)), nullptr);
    Tagged items[4] = {{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    for (Tagged& t : items)
        AddTail(&h, &t.link);
    std::vector<int> forward, backward;
    for (Tagged* t = ListFirst<Tagged, kOff>(&h); t; t = ListNext<Tagged, kOff>(t))
        forward.push_back(t->value);
    for (Tagged* t = ListLast<Tagged, kOff>(&h); t; t = ListPrev<Tagged, kOff>(t))
        backward.push_back(t->value);
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(backward, (std::vector<int>{4, 3, 2, 1}));

    // The range walk lets the body remove the element it is given.
    std::vector<int> seen;
    for (Tagged* t : ListItems<Tagged, kOff>(&h)) {
        seen.push_back(t->value);
        if (t->value % 2 == 0)
            Remove(&t->link);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    forward.clear();
    for (Tagged* t : ListItems<Tagged, kOff>(&h))
        forward.push_back(t->value);
    EXPECT_EQ(forward, (std::vector<int>{1, 3}));

    ListHeader zero{};
    int count = 0;
    for (Tagged* t : ListItems<Tagged, kOff>(&zero))
        count += t->value;
    EXPECT_EQ(count, 0);
    EXPECT_EQ((ListFirst<Tagged, kOff>(&zero)), nullptr);
}

} // namespace
