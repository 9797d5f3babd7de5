// Item containers, dockets and extra-data slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcon.h>
#include <sollum/xtra.h>

#include "capture.h"

namespace {

// An item of an owning module: two words of its own, the container's word,
// then its data.
struct Item
{
    void* link[2];
    uintptr_t* xtra;
    int id;
};
static_assert(offsetof(Item, xtra) == XCON_ITEM_WORD_INDEX * sizeof(void*));

// An owner object: its items, registered with its group.
struct Owner
{
    XConGroup* group = nullptr;
    std::vector<std::unique_ptr<Item>> items;
};

void Enumerate(void* key, XConVisitFn visit)
{
    auto* owner = static_cast<Owner*>(key);
    for (auto& item : owner->items)
        visit(owner->group, item.get());
}

// Frees recorded: (value, user) pairs.
std::vector<std::pair<uintptr_t, void*>> g_freed;
void RecordFree(void* value, void* user)
{
    g_freed.emplace_back(reinterpret_cast<uintptr_t>(value), user);
}

class XCon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(XConStartup(), 1);
        g_freed.clear();
    }
    void TearDown() override
    {
        for (auto& o : owners)
            if (o->group)
                RemoveItems(*o);
        XConShutdown();
    }

    XConKind* Kind(const char* code) { return XConCreateR(StringID4(code), Enumerate, nullptr); }

    Owner& AddOwner(XConKind* kind)
    {
        owners.push_back(std::make_unique<Owner>());
        Owner& o = *owners.back();
        o.group = kind ? XConAddGroup(kind, &o) : nullptr;
        return o;
    }

    Item* AddItem(Owner& o, int id)
    {
        o.items.push_back(std::make_unique<Item>());
        Item* it = o.items.back().get();
        it->id = id;
        added = added && o.group && CkptGuard(0, [&] {
                    XConAddItem(o.group, it);
                    return 1;
                });
        return it;
    }

    void RemoveItems(Owner& o)
    {
        for (auto& it : o.items)
            if (it->xtra)
                XConRemoveItem(o.group, it.get());
    }

    std::vector<std::unique_ptr<Owner>> owners;
    // Every AddItem so far registered its item. Set-up steps can fail under
    // the fault sweeps: a test stops where one did (ASSERT_*).
    bool added = true;
};

ZTresult FailureOf(uint32_t code, void* key)
{
    CkptGuard(0, [&] {
        XtraAlloc(code, key, 0, nullptr, nullptr);
        return 1;
    });
    return CkptLatchCode();
}

TEST_F(XCon, ItemsGetArraysOnceTheKindHasSlots)
{
    XConKind* kind = Kind("ITEM");
    ASSERT_NE(kind, nullptr);
    Owner& o = AddOwner(kind);
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    EXPECT_EQ(a->xtra, nullptr);

    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->index, 0);
    ASSERT_NE(a->xtra, nullptr);
    EXPECT_EQ(XtraFastGet(s, a), nullptr);
    EXPECT_EQ(XtraTest(s, a), 0);

    XtraSet(s, a, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(XtraGet(s, a), reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(XtraOptGet(s, a), reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(XtraTest(s, a), 1);

    // A group added later starts with arrays for the root slots.
    Owner& o2 = AddOwner(kind);
    ASSERT_NE(o2.group, nullptr);
    Item* b = AddItem(o2, 2);
    ASSERT_TRUE(added);
    ASSERT_NE(b->xtra, nullptr);
    EXPECT_EQ(XtraFastGet(s, b), nullptr);

    XConRemoveItem(o.group, a);
    EXPECT_EQ(a->xtra, nullptr);
}

TEST_F(XCon, UnknownKindOrGroupFails)
{
    ASSERT_NE(Kind("ITEM"), nullptr);
    int notAGroup = 0;
    const struct
    {
        const char* code;
        void* key;
        const char* line;
    } cases[] = {
        {"NONE", nullptr, "#[fail] <xtra>:931  \n"},
        {"ITEM", &notAGroup, "#[fail] <xtra>:939  \n"},
    };
    DBenable(1);
    for (const auto& c : cases) {
        DebugCapture cap;
        EXPECT_EQ(FailureOf(StringID4(c.code), c.key), static_cast<ZTresult>(0x80000017)) << c.code;
        EXPECT_NE(cap.str().find(c.line), std::string::npos) << cap.str();
    }
    DBenable(0);
}

TEST_F(XCon, SecondRootSlotMovesGroupSlotsUp)
{
    XConKind* kind = Kind("ITEM");
    ASSERT_NE(kind, nullptr);
    Owner& o1 = AddOwner(kind);
    ASSERT_NE(o1.group, nullptr);
    Owner& o2 = AddOwner(kind);
    ASSERT_NE(o2.group, nullptr);
    std::vector<Item*> items;
    for (int i = 0; i < 5; i++)
        items.push_back(AddItem(i < 3 ? o1 : o2, i));
    ASSERT_TRUE(added);

    XtraSlot* root1 = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(root1, nullptr);
    XtraSlot* g1 = XtraAlloc(StringID4("ITEM"), &o1, 0, nullptr, nullptr);
    ASSERT_NE(g1, nullptr);
    XtraSlot* g2a = XtraAlloc(StringID4("ITEM"), &o2, 0, nullptr, nullptr);
    ASSERT_NE(g2a, nullptr);
    XtraSlot* g2b = XtraAlloc(StringID4("ITEM"), &o2, 0, nullptr, nullptr);
    ASSERT_NE(g2b, nullptr);
    EXPECT_EQ(g1->index, 1);
    EXPECT_EQ(g2a->index, 1);
    EXPECT_EQ(g2b->index, 2);
    for (Item* it : items) {
        XtraSet(root1, it, reinterpret_cast<void*>(uintptr_t(100 + it->id)));
        if (it->id < 3) {
            XtraSet(g1, it, reinterpret_cast<void*>(uintptr_t(200 + it->id)));
        } else {
            XtraSet(g2a, it, reinterpret_cast<void*>(uintptr_t(300 + it->id)));
            XtraSet(g2b, it, reinterpret_cast<void*>(uintptr_t(400 + it->id)));
        }
    }

    XtraSlot* root2 = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(root2, nullptr);
    EXPECT_EQ(root2->index, 1);
    EXPECT_EQ(g1->index, 2);
    EXPECT_EQ(g2a->index, 2);
    EXPECT_EQ(g2b->index, 3);
    for (Item* it : items) {
        EXPECT_EQ(XtraFastGet(root1, it), reinterpret_cast<void*>(uintptr_t(100 + it->id)));
        EXPECT_EQ(XtraFastGet(root2, it), nullptr);
        if (it->id < 3) {
            EXPECT_EQ(XtraFastGet(g1, it), reinterpret_cast<void*>(uintptr_t(200 + it->id)));
        } else {
            EXPECT_EQ(XtraFastGet(g2a, it), reinterpret_cast<void*>(uintptr_t(300 + it->id)));
            EXPECT_EQ(XtraFastGet(g2b, it), reinterpret_cast<void*>(uintptr_t(400 + it->id)));
        }
    }
    EXPECT_EQ(kind->maxGroupSlots, 2);
}

TEST_F(XCon, BlockSlotAllocatesOnFirstAccess)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    int user = 0;
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 16, RecordFree, &user);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(XtraOptGet(s, a), nullptr);
    auto* block = static_cast<unsigned char*>(XtraGet(s, a));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + 16, [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(XtraGet(s, a), block);
    EXPECT_EQ(XtraFastGet(s, a), block);
    std::memset(block, 0xab, 16);

    XtraUnget(s, a);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(XtraTest(s, a), 0);
    auto* again = static_cast<unsigned char*>(XtraGet(s, a));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(std::all_of(again, again + 16, [](unsigned char c) { return c == 0; }));

    // Removing the item frees its block through the free function.
    XConRemoveItem(o.group, a);
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0].first, reinterpret_cast<uintptr_t>(again));
    EXPECT_EQ(g_freed[0].second, &user);
}

TEST_F(XCon, SetFreesTheOldValueFirst)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    int user = 0;
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 0, RecordFree, &user);
    ASSERT_NE(s, nullptr);
    XtraSet(s, a, reinterpret_cast<void*>(0x10));
    EXPECT_TRUE(g_freed.empty()); // nothing was there before
    XtraSet(s, a, reinterpret_cast<void*>(0x20));
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0], std::make_pair(uintptr_t(0x10), static_cast<void*>(&user)));
    EXPECT_EQ(XtraGet(s, a), reinterpret_cast<void*>(0x20));
    XtraSet(s, a, nullptr);
    EXPECT_EQ(g_freed.size(), 2u);
    EXPECT_EQ(XtraTest(s, a), 0);
}

TEST_F(XCon, FreedSlotIsReusedWithItsIndexAndCleared)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    Item* b = AddItem(o, 2);
    ASSERT_TRUE(added);
    XtraSlot* keep0 = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(keep0, nullptr);
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 0, RecordFree, nullptr);
    ASSERT_NE(s, nullptr);
    XtraSlot* keep2 = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(keep2, nullptr);
    XtraSet(keep2, a, reinterpret_cast<void*>(0x99));
    XtraSet(s, a, reinterpret_cast<void*>(0x1));
    XtraSet(s, b, reinterpret_cast<void*>(0x2));
    const int32_t index = s->index;

    XtraFree(s);
    EXPECT_EQ(g_freed.size(), 2u); // every value once
    XtraSlot* t = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, s);
    EXPECT_EQ(t->index, index);
    EXPECT_EQ(XtraFastGet(t, a), nullptr);
    EXPECT_EQ(XtraFastGet(t, b), nullptr);
    EXPECT_EQ(XtraFastGet(keep2, a), reinterpret_cast<void*>(0x99));
    EXPECT_EQ(g_freed.size(), 2u); // reuse clears without freeing again
    (void)keep0;

    // A freed block slot releases its blocks with its zone.
    XtraSlot* blocks = XtraAlloc(StringID4("ITEM"), nullptr, 32, RecordFree, nullptr);
    ASSERT_NE(blocks, nullptr);
    XtraGet(blocks, a);
    XtraGet(blocks, b);
    g_freed.clear();
    XtraFree(blocks);
    EXPECT_EQ(g_freed.size(), 2u);
}

TEST_F(XCon, ClearOfARootSlotVisitsEveryGroup)
{
    XConKind* kind = Kind("ITEM");
    ASSERT_NE(kind, nullptr);
    Owner& o1 = AddOwner(kind);
    ASSERT_NE(o1.group, nullptr);
    Owner& o2 = AddOwner(kind);
    ASSERT_NE(o2.group, nullptr);
    std::vector<Item*> items = {AddItem(o1, 1), AddItem(o1, 2), AddItem(o2, 3)};
    ASSERT_TRUE(added);
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 0, RecordFree, nullptr);
    ASSERT_NE(s, nullptr);
    XtraSlot* other = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (Item* it : items) {
        XtraSet(s, it, reinterpret_cast<void*>(uintptr_t(it->id)));
        XtraSet(other, it, reinterpret_cast<void*>(uintptr_t(7)));
    }
    XtraClear(s);
    std::vector<uintptr_t> freed;
    for (auto& f : g_freed)
        freed.push_back(f.first);
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<uintptr_t>{1, 2, 3}));
    for (Item* it : items) {
        EXPECT_EQ(XtraTest(s, it), 0);
        EXPECT_EQ(XtraFastGet(other, it), reinterpret_cast<void*>(uintptr_t(7)));
    }
    EXPECT_EQ(kind->current, other); // the previous current slot is back
}

TEST_F(XCon, RemovingAGroupFreesEveryValueOnce)
{
    XConKind* kind = Kind("ITEM");
    ASSERT_NE(kind, nullptr);
    Owner& o = AddOwner(kind);
    ASSERT_NE(o.group, nullptr);
    Owner& keep = AddOwner(kind);
    ASSERT_NE(keep.group, nullptr);
    std::vector<Item*> items = {AddItem(o, 1), AddItem(o, 2), AddItem(o, 3)};
    ASSERT_TRUE(added);
    Item* kept = AddItem(keep, 9);
    ASSERT_TRUE(added);
    XtraSlot* root = XtraAlloc(StringID4("ITEM"), nullptr, 0, RecordFree, nullptr);
    ASSERT_NE(root, nullptr);
    XtraSlot* sub = XtraAlloc(StringID4("ITEM"), &o, 8, RecordFree, nullptr);
    ASSERT_NE(sub, nullptr);
    for (Item* it : items) {
        XtraSet(root, it, reinterpret_cast<void*>(uintptr_t(it->id)));
        XtraGet(sub, it);
    }
    XtraSet(root, kept, reinterpret_cast<void*>(uintptr_t(9)));
    XConRemoveGroup(o.group, 1);
    o.group = nullptr;
    EXPECT_EQ(g_freed.size(), 6u);
    for (Item* it : items)
        EXPECT_EQ(it->xtra, nullptr);
    EXPECT_EQ(XtraFastGet(root, kept), reinterpret_cast<void*>(uintptr_t(9)));
    // Its key no longer names a group.
    EXPECT_EQ(FailureOf(StringID4("ITEM"), &o), static_cast<ZTresult>(0x80000017));
}

TEST_F(XCon, DocketPagesAreVisitedNewestFirst)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    XConDocket* d = XConDocketCreate(o.group);
    ASSERT_NE(d, nullptr);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 70; i++) {
        items.push_back(std::make_unique<Item>());
        items.back()->id = i;
        XConDocketAddItem(d, items.back().get());
    }
    int pages = 0;
    for (ListNode* n = d->add.head; n->succ; n = n->succ)
        pages++;
    EXPECT_EQ(pages, 2);
    std::vector<int> seen;
    XConDocketEnumAdd(
        d,
        [](void* user, void* item) {
            static_cast<std::vector<int>*>(user)->push_back(static_cast<Item*>(item)->id);
        },
        &seen);
    std::vector<int> expected;
    for (int i = 64; i < 70; i++)
        expected.push_back(i);
    for (int i = 0; i < 64; i++)
        expected.push_back(i);
    EXPECT_EQ(seen, expected);
    XConDocketDestroy(d);
}

TEST_F(XCon, DocketAppliedTwiceReversesItself)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* x = AddItem(o, 1);
    ASSERT_TRUE(added);
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 0, RecordFree, nullptr);
    ASSERT_NE(s, nullptr);
    XtraSet(s, x, reinterpret_cast<void*>(0x77));

    auto y = std::make_unique<Item>();
    y->id = 2;
    XConDocket* d = XConDocketCreate(o.group);
    ASSERT_NE(d, nullptr);
    XConDocketAddItem(d, y.get());
    XConDocketRemoveItem(d, x);
    EXPECT_EQ(y->xtra, nullptr);

    // First apply: Y is added, X removed with its values freed.
    XConDocketApply(d);
    ASSERT_NE(y->xtra, nullptr);
    EXPECT_EQ(XtraFastGet(s, y.get()), nullptr);
    EXPECT_EQ(x->xtra, nullptr);
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0].first, 0x77u);
    XtraSet(s, y.get(), reinterpret_cast<void*>(0x55));

    // Second apply: X comes back zero-filled, Y is removed.
    XConDocketApply(d);
    ASSERT_NE(x->xtra, nullptr);
    EXPECT_EQ(XtraFastGet(s, x), nullptr);
    EXPECT_EQ(y->xtra, nullptr);
    EXPECT_EQ(g_freed.size(), 2u);

    // Third apply: the same as the first.
    XConDocketApply(d);
    EXPECT_NE(y->xtra, nullptr);
    EXPECT_EQ(x->xtra, nullptr);
    XConDocketApply(d);
    o.items.push_back(std::move(y)); // Y's kept array goes back to the zone with the docket
    XConDocketDestroy(d);
}

TEST_F(XCon, PendingDocketAdditionsFollowTheLayout)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    auto y = std::make_unique<Item>();
    XConDocket* d = XConDocketCreate(o.group);
    ASSERT_NE(d, nullptr);
    XConDocketAddItem(d, y.get()); // the kind has no slots: no array yet

    XtraSlot* root = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    XtraSet(root, a, reinterpret_cast<void*>(0x1));
    XtraSlot* sub = XtraAlloc(StringID4("ITEM"), &o, 0, nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    XtraSet(sub, a, reinterpret_cast<void*>(0x2));
    XConDocketApply(d);
    ASSERT_NE(y->xtra, nullptr);
    XtraSet(root, y.get(), reinterpret_cast<void*>(0x3));
    XtraSet(sub, y.get(), reinterpret_cast<void*>(0x4));
    EXPECT_EQ(XtraFastGet(root, a), reinterpret_cast<void*>(0x1));
    EXPECT_EQ(XtraFastGet(sub, a), reinterpret_cast<void*>(0x2));
    o.items.push_back(std::move(y));
    XConDocketDestroy(d);
}

TEST_F(XCon, ThreadSafeSlotMakesOneBlockPerItem)
{
    Owner& o = AddOwner(Kind("ITEM"));
    ASSERT_NE(o.group, nullptr);
    Item* a = AddItem(o, 1);
    ASSERT_TRUE(added);
    XtraSlot* s = XtraAlloc(StringID4("ITEM"), nullptr, 24, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    XtraThreadSafety(s);
    std::atomic<int> go{0};
    void* got[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            got[i] = XtraGet(s, a);
        });
    go = 1;
    for (auto& t : threads)
        t.join();
    for (void* p : got)
        EXPECT_EQ(p, got[0]);
    EXPECT_NE(got[0], nullptr);
}

std::atomic<int> g_allocCalls{0};
int g_failAt = 0;
int FailNth(size_t)
{
    return ++g_allocCalls == g_failAt;
}

TEST_F(XCon, FailedAllocationLeavesTheLayoutAlone)
{
    XConKind* kind = Kind("ITEM");
    ASSERT_NE(kind, nullptr);
    Owner& o1 = AddOwner(kind);
    ASSERT_NE(o1.group, nullptr);
    Owner& o2 = AddOwner(kind);
    ASSERT_NE(o2.group, nullptr);
    Item* a = AddItem(o1, 1);
    ASSERT_TRUE(added);
    Item* b = AddItem(o2, 2);
    ASSERT_TRUE(added);
    XtraSlot* root = XtraAlloc(StringID4("ITEM"), nullptr, 0, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    XtraSlot* sub = XtraAlloc(StringID4("ITEM"), &o2, 0, nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    XtraSet(root, a, reinterpret_cast<void*>(0x1));
    XtraSet(root, b, reinterpret_cast<void*>(0x2));
    XtraSet(sub, b, reinterpret_cast<void*>(0x3));

    // Fail the first, second, ... allocation of a new root block slot until
    // one attempt gets through; every failed attempt leaves the items alone.
    for (g_failAt = 1;; g_failAt++) {
        ASSERT_LT(g_failAt, 20);
        g_allocCalls = 0;
        StdSetAllocFailHook(FailNth);
        XtraSlot* s = CkptGuard<XtraSlot*>(
            nullptr, [] { return XtraAlloc(StringID4("ITEM"), nullptr, 16, nullptr, nullptr); });
        StdSetAllocFailHook(nullptr);
        EXPECT_EQ(XtraFastGet(root, a), reinterpret_cast<void*>(0x1));
        EXPECT_EQ(XtraFastGet(root, b), reinterpret_cast<void*>(0x2));
        EXPECT_EQ(XtraFastGet(sub, b), reinterpret_cast<void*>(0x3));
        EXPECT_EQ(sub->index, kind->rootCount);
        if (s) {
            EXPECT_EQ(kind->rootInUse, 2);
            EXPECT_NE(XtraGet(s, a), nullptr);
            break;
        }
        EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
        EXPECT_EQ(kind->rootInUse, 1);
    }
    EXPECT_GT(g_failAt, 3);
}

TEST(XConShutdown, LogsKindsThatHadSlots)
{
    ASSERT_EQ(XConStartup(), 1);
    ASSERT_EQ(XConStartup(), 1);
    auto enumerate = [](void*, XConVisitFn) {};
    XConCreateR(StringID4("NONE"), enumerate, nullptr);
    XConKind* kind = XConCreateR(StringID4("VIEW"), enumerate, nullptr);
    int key = 0;
    if (kind) // null when the sweeps failed its allocation
        XConAddGroup(kind, &key);
    XtraAlloc(StringID4("VIEW"), nullptr, 0, nullptr, nullptr);
    XtraAlloc(StringID4("VIEW"), &key, 0, nullptr, nullptr);
    XtraAlloc(StringID4("VIEW"), &key, 16, nullptr, nullptr);

    DBenable(4);
    DebugCapture cap;
    XConShutdown(); // not the last stop
    EXPECT_EQ(cap.str(), "");
    XConShutdown();
    DBenable(0);
    EXPECT_EQ(cap.str(), "xtra [VIEW], max root:  1, max sub: 2\n");
}

} // namespace
