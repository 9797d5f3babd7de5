// util_hash.cpp -- the intrusive hash table and the string table.
#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>

#include <string.h>

namespace {

constexpr uint32_t kPrimes[] = {13, 509, 2039, 8191, 32749, 131071, 524287, 2097143, 0};

// The bucket index is hash mod prime. The primes are fixed, so the modulo is
// a multiply by a precomputed constant and a high-half multiply by the prime,
// exact for every 32-bit hash: (hash * M mod 2^64) * prime / 2^64 with
// M = floor((2^64 - 1) / prime) + 1. No hardware division.
constexpr uint64_t MagicFor(uint32_t prime)
{
    return prime ? UINT64_MAX / prime + 1 : 0;
}

constexpr uint64_t kMagic[] = {MagicFor(kPrimes[0]), MagicFor(kPrimes[1]), MagicFor(kPrimes[2]),
                               MagicFor(kPrimes[3]), MagicFor(kPrimes[4]), MagicFor(kPrimes[5]),
                               MagicFor(kPrimes[6]), MagicFor(kPrimes[7]), 0};

static_assert(sizeof kMagic == sizeof kPrimes * 2);

// hash mod n, where n is the prime of `step` (a table whose fields were set
// apart by hand falls back to the division).
inline uint32_t Reduce(uint32_t hash, int32_t step, uint32_t n)
{
    if (__builtin_expect(static_cast<uint32_t>(step) < 8 && kPrimes[step] == n, 1)) {
        const uint64_t low = kMagic[step] * hash;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * n) >> 64);
    }
    return hash % n;
}

inline void*& Link(void* element)
{
    return *static_cast<void**>(element);
}

inline uint32_t BucketOf(const HashTable* t, const void* element)
{
    return Reduce(t->hash(element), t->sizeStep, t->bucketCount);
}

// Rebuilds the chains for n buckets (the prime of `step`); the table takes the new size
// (bucket count and step together) only when the new buckets were made.
void RehashTo(HashTable* t, int32_t step, uint32_t n)
{
    CkptInnerVoid([&] {
        auto* fresh = static_cast<void**>(StdAlloc(static_cast<size_t>(n) * sizeof(void*)));
        for (uint32_t b = 0; b < t->bucketCount; ++b) {
            void* e = t->buckets[b];
            while (e) {
                void* next = Link(e);
                const uint32_t nb = Reduce(t->hash(e), step, n);
                Link(e) = fresh[nb];
                fresh[nb] = e;
                e = next;
            }
        }
        FreeHeap(t->buckets, static_cast<size_t>(t->bucketCount) * sizeof(void*));
        t->buckets = fresh;
        t->bucketCount = n;
        t->sizeStep = step;
    });
}

inline void MarkStale(HashTable* t)
{
    t->cache.count = 0;
}

uint32_t EntryHash(const void* element)
{
    return HashStringIndex(static_cast<const StrHashEntry*>(element)->key);
}

StrHashEntry* FindIn(StrHashEntry* e, const char* key)
{
    for (; e; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

StrHashEntry* FindEntry(const StrHash* s, const char* key)
{
    return FindIn(static_cast<StrHashEntry*>(HashLookup(s->table, HashStringIndex(key))), key);
}

// An entry and, when the table keeps its own keys, the key's copy right
// behind it: one block.
size_t EntrySize(const StrHash* s, const char* key)
{
    return sizeof(StrHashEntry) + (s->copyKeys ? strlen(key) + 1 : 0);
}

void FreeEntry(StrHash* s, StrHashEntry* e)
{
    FreeHeap(e, EntrySize(s, e->key));
}

// Links an element into bucket b (its hash's bucket) and grows the table at
// the load limit. The add cannot fail: a growth whose buckets cannot be had
// leaves the table at its size (the element added, every chain whole) and
// the next add tries again. A failure passed on from here would reach a
// caller that frees the element while the table still holds it.
void AddAt(HashTable* t, void* element, uint32_t b)
{
    Link(element) = t->buckets[b];
    t->buckets[b] = element;
    t->count++;
    MarkStale(t);
    if (static_cast<uint64_t>(t->count) >= static_cast<uint64_t>(t->bucketCount) * HASH_LOAD_PER_BUCKET
        && kPrimes[t->sizeStep + 1] != 0)
        CkptFrame([&] { RehashTo(t, t->sizeStep + 1, kPrimes[t->sizeStep + 1]); }, [] {});
}

} // namespace

extern "C" {

HashTable* HashCreate(HashFn hash)
{
    return CkptInner<HashTable*>(nullptr, [&] {
        auto* t = static_cast<HashTable*>(StdAlloc(sizeof(HashTable)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(HashTable));
        t->buckets = static_cast<void**>(StdAlloc(HASH_INITIAL_BUCKETS * sizeof(void*)));
        t->hash = hash;
        OrdInit(&t->cache);
        t->bucketCount = HASH_INITIAL_BUCKETS;
        t->sizeStep = 0;
        t->count = 0;
        return t;
    });
}

void HashAdd(HashTable* t, void* element)
{
    AddAt(t, element, BucketOf(t, element));
}

void HashRemove(HashTable* t, void* element)
{
    MarkStale(t);
    void** slot = &t->buckets[BucketOf(t, element)];
    while (*slot) {
        if (*slot == element) {
            *slot = Link(element);
            t->count--;
            return;
        }
        slot = &Link(*slot);
    }
}

void* HashLookup(const HashTable* t, uint32_t hash)
{
    return t->buckets[Reduce(hash, t->sizeStep, t->bucketCount)];
}

void HashEnumerate(HashTable* t, HashVisitFn function, void* user)
{
    for (uint32_t b = 0; b < t->bucketCount; ++b) {
        void* e = t->buckets[b];
        while (e) {
            void* next = Link(e);
            function(user, e);
            e = next;
        }
    }
}

void* HashIterate(const HashTable* t, HashCursor* cursor, void* previous)
{
    if (!previous) {
        cursor->bucket = 0;
        cursor->next = t->buckets[0];
    }
    while (!cursor->next) {
        if (cursor->bucket + 1 >= t->bucketCount)
            return nullptr;
        cursor->bucket++;
        cursor->next = t->buckets[cursor->bucket];
    }
    void* e = cursor->next;
    cursor->next = Link(e);
    return e;
}

int HashNumEntries(const HashTable* t)
{
    return t->count;
}

OrdArray* HashAsArray(HashTable* t)
{
    if (t->cache.count == static_cast<uint32_t>(t->count))
        return &t->cache;
    CkptInnerVoid([&] {
        t->cache.count = 0;
        OrdSetMax(&t->cache, static_cast<uint32_t>(t->count));
        for (uint32_t b = 0; b < t->bucketCount; ++b)
            for (void* e = t->buckets[b]; e; e = Link(e))
                OrdAppend(&t->cache, e);
    });
    return &t->cache;
}

void HashClear(HashTable* t)
{
    memset(t->buckets, 0, static_cast<size_t>(t->bucketCount) * sizeof(void*));
    t->count = 0;
    MarkStale(t);
}

void HashFlush(HashTable* t, HashFreeFn function)
{
    for (uint32_t b = 0; b < t->bucketCount; ++b) {
        void* e = t->buckets[b];
        while (e) {
            void* next = Link(e);
            function(e);
            e = next;
        }
    }
    HashClear(t);
}

void HashRehash(HashTable* t)
{
    RehashTo(t, t->sizeStep, t->bucketCount);
}

void HashDestroy(HashTable* t)
{
    if (!t)
        return;
    OrdFree(&t->cache);
    FreeHeap(t->buckets, static_cast<size_t>(t->bucketCount) * sizeof(void*));
    FreeHeap(t, sizeof(HashTable));
}

uint32_t HashPointerIndex(const void* element)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element));
}

uint32_t HashStringIndex(const char* text)
{
    uint32_t h = 0;
    if (text)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            h = h * 31 + *p;
    return h;
}

StrHash* StrHashCreate(int copyKeys)
{
    return CkptInner<StrHash*>(nullptr, [&] {
        auto* s = static_cast<StrHash*>(StdAlloc(sizeof(StrHash)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(StrHash));
        s->table = HashCreate(EntryHash);
        s->copyKeys = copyKeys;
        return s;
    });
}

int StrHashAdd(StrHash* s, const char* key, void* value, int replace)
{
    HashTable* t = s->table;
    const uint32_t b = Reduce(HashStringIndex(key), t->sizeStep, t->bucketCount);
    if (StrHashEntry* e = FindIn(static_cast<StrHashEntry*>(t->buckets[b]), key)) {
        if (!replace)
            return -1;
        e->value = value;
        return 1;
    }
    const size_t size = EntrySize(s, key);
    auto* e = static_cast<StrHashEntry*>(CkptInner<void*>(nullptr, [&] { return StdAlloc(size); }));
    if (!e)
        return 0;
    if (s->copyKeys) {
        e->key = reinterpret_cast<char*>(e + 1);
        memcpy(e->key, key, size - sizeof(StrHashEntry));
    } else {
        e->key = const_cast<char*>(key);
    }
    e->value = value;
    AddAt(t, e, b);
    return 1;
}

void* StrHashLookup(const StrHash* s, const char* key)
{
    StrHashEntry* e = FindEntry(s, key);
    return e ? e->value : nullptr;
}

const char* StrHashLookupKey(const StrHash* s, const char* key)
{
    StrHashEntry* e = FindEntry(s, key);
    return e ? e->key : nullptr;
}

int StrHashRemove(StrHash* s, const char* key)
{
    StrHashEntry* e = FindEntry(s, key);
    if (!e)
        return 0;
    HashRemove(s->table, e);
    FreeEntry(s, e);
    return 1;
}

void StrHashEnumerate(StrHash* s, StrHashVisitFn function, void* user)
{
    HashTable* t = s->table;
    for (uint32_t b = 0; b < t->bucketCount; ++b) {
        auto* e = static_cast<StrHashEntry*>(t->buckets[b]);
        while (e) {
            StrHashEntry* next = e->next;
            function(user, e->key, e->value);
            e = next;
        }
    }
}

void StrHashClear(StrHash* s)
{
    HashTable* t = s->table;
    for (uint32_t b = 0; b < t->bucketCount; ++b) {
        auto* e = static_cast<StrHashEntry*>(t->buckets[b]);
        while (e) {
            StrHashEntry* next = e->next;
            FreeEntry(s, e);
            e = next;
        }
    }
    HashClear(t);
}

void StrHashDestroy(StrHash* s)
{
    if (!s)
        return;
    StrHashClear(s);
    HashDestroy(s->table);
    FreeHeap(s, sizeof(StrHash));
}

} // extern "C"
