// Hash tables: growth through the primes, chains, iteration, the array
// cache, and the string table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>

#include "assert_made.h"

namespace {

struct Elem
{
    void* link;
    uint32_t key;
};

uint32_t KeyHash(const void* e)
{
    return static_cast<const Elem*>(e)->key;
}

Elem* Find(HashTable* t, uint32_t key)
{
    for (auto* e = static_cast<Elem*>(HashLookup(t, key)); e; e = static_cast<Elem*>(e->link))
        if (e->key == key)
            return e;
    return nullptr;
}

TEST(Hash, GrowsThroughThePrimesAtEightPerBucket)
{
    HashTable* t = HashCreate(KeyHash);
    ASSERT_MADE(t);
    EXPECT_EQ(t->bucketCount, 13u);
    std::vector<Elem> elems(70000);
    std::vector<uint32_t> seen = {13};
    for (uint32_t i = 0; i < elems.size(); ++i) {
        elems[i].key = i * 7919u;
        HashAdd(t, &elems[i]);
        if (i == 102) {
            EXPECT_EQ(t->bucketCount, 13u); // 103 elements
        }
        if (t->bucketCount != seen.back())
            seen.push_back(t->bucketCount);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{13, 509, 2039, 8191, 32749}));
    EXPECT_EQ(HashNumEntries(t), 70000);
    for (uint32_t i = 0; i < elems.size(); i += 997)
        EXPECT_EQ(Find(t, i * 7919u), &elems[i]);
    HashDestroy(t);

    // The 104th element gives 509.
    t = HashCreate(KeyHash);
    ASSERT_MADE(t);
    for (uint32_t i = 0; i < 104; ++i)
        HashAdd(t, &elems[i]);
    EXPECT_EQ(t->bucketCount, 509u);
    EXPECT_EQ(t->sizeStep, 1);
    HashDestroy(t);
}

TEST(Hash, LastPrimeIsTheCap)
{
    // A table on the last step of the list never grows, whatever it holds.
    HashTable* t = HashCreate(KeyHash);
    ASSERT_MADE(t);
    t->sizeStep = 7; // 2097143 is the last prime
    std::vector<Elem> elems(300);
    for (uint32_t i = 0; i < elems.size(); ++i) {
        elems[i].key = i;
        HashAdd(t, &elems[i]);
    }
    EXPECT_EQ(t->bucketCount, 13u);
    EXPECT_EQ(t->sizeStep, 7);
    HashDestroy(t);
}

// The add that reaches the load limit while the 509 new buckets cannot be
// had: the element is added all the same, nothing fails (under a frame or
// with none, so a caller that frees its element on failure cannot free one
// the table holds), the table stays at 13 buckets, and the next add grows it.
TEST(Hash, AGrowthWithoutRoomLeavesTheAddStanding)
{
    static const size_t kBuckets = 509 * sizeof(void*);
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "under a frame" : "no frame");
        HashTable* t = HashCreate(KeyHash);
        ASSERT_MADE(t);
        StrHash* s = StrHashCreate(1);
        ASSERT_MADE(s);
        std::vector<Elem> elems(105);
        for (uint32_t i = 0; i < 103; ++i) {
            elems[i].key = i;
            HashAdd(t, &elems[i]);
            ASSERT_EQ(StrHashAdd(s, std::to_string(i).c_str(), &elems[i], 0), 1);
        }
        elems[103].key = 103;
        int added = 0;
        StdSetAllocFailHook([](size_t size) { return size == kBuckets ? 1 : 0; });
        const auto add = [&] {
            HashAdd(t, &elems[103]);
            added = StrHashAdd(s, "103", &elems[103], 0);
        };
        const ZTresult code = framed ? CkptBoundary(add) : (add(), ZTe_OK);
        StdSetAllocFailHook(nullptr);
        EXPECT_EQ(code, ZTe_OK);
        EXPECT_EQ(added, 1);
        for (HashTable* table : {t, s->table}) {
            EXPECT_EQ(table->bucketCount, 13u);
            EXPECT_EQ(HashNumEntries(table), 104);
        }
        EXPECT_EQ(Find(t, 103), &elems[103]);
        EXPECT_EQ(StrHashLookup(s, "103"), &elems[103]);

        elems[104].key = 104;
        HashAdd(t, &elems[104]);
        EXPECT_EQ(StrHashAdd(s, "104", &elems[104], 0), 1);
        for (HashTable* table : {t, s->table})
            EXPECT_EQ(table->bucketCount, 509u);
        for (uint32_t i = 0; i < 105; ++i) {
            EXPECT_EQ(Find(t, i), &elems[i]) << i;
            EXPECT_EQ(StrHashLookup(s, std::to_string(i).c_str()), &elems[i]) << i;
        }
        StrHashDestroy(s);
        HashDestroy(t);
    }
}

int g_freed;
void CountFlush(void* e)
{
    ++g_freed;
    static_cast<Elem*>(e)->link = reinterpret_cast<void*>(0xdead); // the table read its link first
}
void RemoveVisited(void* user, void* e)
{
    HashRemove(static_cast<HashTable*>(user), e);
}

TEST(Hash, RemoveIterateEnumerateAndFlush)
{
    HashTable* t = HashCreate(KeyHash);
    ASSERT_MADE(t);
    Elem one{nullptr, 5};
    HashCursor cur;
    EXPECT_EQ(HashIterate(t, &cur, nullptr), nullptr);
    HashAdd(t, &one);
    void* first = HashIterate(t, &cur, nullptr);
    EXPECT_EQ(first, &one);
    EXPECT_EQ(HashIterate(t, &cur, first), nullptr);

    // Several elements per chain (keys equal modulo 13).
    std::vector<Elem> elems(40);
    for (uint32_t i = 0; i < elems.size(); ++i) {
        elems[i].key = (i % 4) + 13 * i;
        HashAdd(t, &elems[i]);
    }
    std::set<void*> walked;
    for (void* e = HashIterate(t, &cur, nullptr); e; e = HashIterate(t, &cur, e))
        EXPECT_TRUE(walked.insert(e).second);
    EXPECT_EQ(walked.size(), 41u);

    for (uint32_t i = 0; i < elems.size(); i += 2)
        HashRemove(t, &elems[i]);
    EXPECT_EQ(HashNumEntries(t), 21);
    EXPECT_EQ(Find(t, elems[2].key), nullptr);
    EXPECT_EQ(Find(t, elems[3].key), &elems[3]);

    HashRehash(t);
    EXPECT_EQ(Find(t, elems[3].key), &elems[3]);
    EXPECT_EQ(HashNumEntries(t), 21);

    // Iteration may remove the element just returned.
    for (void* e = HashIterate(t, &cur, nullptr); e; e = HashIterate(t, &cur, e))
        if (static_cast<Elem*>(e)->key % 2)
            HashRemove(t, e);
    HashEnumerate(t, RemoveVisited, t); // and so may enumeration
    EXPECT_EQ(HashNumEntries(t), 0);
    EXPECT_EQ(HashIterate(t, &cur, nullptr), nullptr);

    for (auto& e : elems)
        HashAdd(t, &e);
    g_freed = 0;
    HashFlush(t, CountFlush);
    EXPECT_EQ(g_freed, 40);
    EXPECT_EQ(HashNumEntries(t), 0);
    EXPECT_EQ(HashIterate(t, &cur, nullptr), nullptr);
    HashDestroy(t);
}

TEST(Hash, ArrayCacheIsRebuiltOnlyWhenTheCountChanged)
{
    HashTable* t = HashCreate(HashPointerIndex);
    ASSERT_MADE(t);
    OrdArray* a = HashAsArray(t);
    EXPECT_EQ(a->count, 0u);
    std::vector<Elem> elems(30);
    for (auto& e : elems)
        HashAdd(t, &e);
    a = HashAsArray(t);
    ASSERT_EQ(a->count, 30u);
    void** storage = a->items;
    a->items[0] = nullptr; // untouched unless rebuilt
    EXPECT_EQ(HashAsArray(t), a);
    EXPECT_EQ(a->items, storage);
    EXPECT_EQ(a->items[0], nullptr);
    Elem extra{};
    HashAdd(t, &extra);
    a = HashAsArray(t);
    EXPECT_EQ(a->count, 31u);
    std::set<void*> members(a->items, a->items + a->count);
    EXPECT_EQ(members.size(), 31u);
    EXPECT_TRUE(members.count(&extra));
    HashClear(t);
    EXPECT_EQ(HashAsArray(t)->count, 0u);
    HashDestroy(t);
}

TEST(Hash, StringIndex)
{
    EXPECT_EQ(HashStringIndex(nullptr), 0u);
    EXPECT_EQ(HashStringIndex(""), 0u);
    EXPECT_EQ(HashStringIndex("ab"), 97u * 31 + 98);
    EXPECT_EQ(HashStringIndex("\xff"), 255u); // bytes are unsigned
    uint32_t h = 0;
    for (char c : std::string("a long key that wraps around"))
        h = h * 31 + static_cast<unsigned char>(c);
    EXPECT_EQ(HashStringIndex("a long key that wraps around"), h);
}

void* V(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

TEST(StrHash, AddReplaceLookupRemove)
{
    for (int copy : {0, 1}) {
        StrHash* s = StrHashCreate(copy);
        ASSERT_MADE(s);
        char key[] = "a";
        EXPECT_EQ(StrHashAdd(s, key, V(1), 0), 1);
        EXPECT_EQ(StrHashAdd(s, "a", V(2), 0), -1);
        EXPECT_EQ(StrHashLookup(s, "a"), V(1));
        EXPECT_EQ(StrHashAdd(s, "a", V(2), 1), 1);
        EXPECT_EQ(StrHashLookup(s, "a"), V(2));
        EXPECT_EQ(StrHashLookupKey(s, "a") == key, copy == 0);
        EXPECT_STREQ(StrHashLookupKey(s, "a"), "a");
        EXPECT_EQ(StrHashLookup(s, "b"), nullptr);
        EXPECT_EQ(StrHashLookupKey(s, "b"), nullptr);
        EXPECT_EQ(StrHashRemove(s, "b"), 0);
        EXPECT_EQ(StrHashRemove(s, "a"), 1);
        EXPECT_EQ(StrHashLookup(s, "a"), nullptr);
        StrHashDestroy(s);
    }
}

void Collect(void* user, const char* key, void* value)
{
    (*static_cast<std::map<std::string, uintptr_t>*>(user))[key] = reinterpret_cast<uintptr_t>(value);
}

TEST(StrHash, ManyKeysEnumerateAndClear)
{
    StrHash* s = StrHashCreate(1);
    ASSERT_MADE(s);
    std::map<std::string, uintptr_t> expect;
    for (uintptr_t i = 0; i < 2000; ++i) {
        std::string k = "key" + std::to_string(i * 31);
        expect[k] = i;
        ASSERT_EQ(StrHashAdd(s, k.c_str(), V(i), 0), 1);
    }
    EXPECT_EQ(s->table->bucketCount, 509u);
    std::map<std::string, uintptr_t> got;
    StrHashEnumerate(s, Collect, &got);
    EXPECT_EQ(got, expect);
    StrHashClear(s);
    got.clear();
    StrHashEnumerate(s, Collect, &got);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(StrHashAdd(s, "again", V(3), 0), 1);
    EXPECT_EQ(StrHashLookup(s, "again"), V(3));
    StrHashDestroy(s);
}

TEST(StrHash, FailedAddLeavesNothingBehind)
{
    StrHash* s = StrHashCreate(1);
    ASSERT_MADE(s);
    StdSetAllocFailHook([](size_t) { return 1; });
    EXPECT_EQ(CkptGuard(-2, [&] { return StrHashAdd(s, "k", V(1), 0); }), -2);
    EXPECT_EQ(StrHashAdd(s, "k", V(1), 0), 0); // no frame: the failure is latched
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_EQ(HashNumEntries(s->table), 0);
    StrHashDestroy(s);
}

} // namespace
