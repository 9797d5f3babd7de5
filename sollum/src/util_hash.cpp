// util_hash.cpp -- the intrusive hash table and the string table.
#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>

#include <string.h>

namespace {

constexpr uint32_t kPrimes[] = {13, 509, 2039, 8191, 32749, 131071, 524287, 2097143, 0};

inline void*& Link(void* element)
{
    return *static_cast<void**>(element);
}

inline uint32_t BucketOf(const HashTable* t, const void* element)
{
    return t->hash(element) % t->bucketCount;
}

void RehashTo(HashTable* t, uint32_t n)
{
    CkptInnerVoid([&] {
        auto* fresh = static_cast<void**>(StdAlloc(static_cast<size_t>(n) * sizeof(void*)));
        for (uint32_t b = 0; b < t->bucketCount; ++b) {
            void* e = t->buckets[b];
            while (e) {
                void* next = Link(e);
                const uint32_t nb = t->hash(e) % n;
                Link(e) = fresh[nb];
                fresh[nb] = e;
                e = next;
            }
        }
        FreeHeap(t->buckets, static_cast<size_t>(t->bucketCount) * sizeof(void*));
        t->buckets = fresh;
        t->bucketCount = n;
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

StrHashEntry* FindEntry(const StrHash* s, const char* key)
{
    const uint32_t h = HashStringIndex(key);
    for (auto* e = static_cast<StrHashEntry*>(HashLookup(s->table, h)); e; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

void FreeEntry(StrHash* s, StrHashEntry* e)
{
    if (s->copyKeys)
        StringFree(e->key);
    FreeHeap(e, sizeof(StrHashEntry));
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
    const uint32_t b = BucketOf(t, element);
    Link(element) = t->buckets[b];
    t->buckets[b] = element;
    t->count++;
    MarkStale(t);
    if (static_cast<uint64_t>(t->count) >= static_cast<uint64_t>(t->bucketCount) * HASH_LOAD_PER_BUCKET
        && kPrimes[t->sizeStep + 1] != 0) {
        t->sizeStep++;
        RehashTo(t, kPrimes[t->sizeStep]);
    }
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
    return t->buckets[hash % t->bucketCount];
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
    RehashTo(t, t->bucketCount);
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
    if (StrHashEntry* e = FindEntry(s, key)) {
        if (!replace)
            return -1;
        e->value = value;
        return 1;
    }
    StrHashEntry* e = CkptInner<StrHashEntry*>(nullptr, [&] {
        auto* fresh = static_cast<StrHashEntry*>(StdAlloc(sizeof(StrHashEntry)));
        CkptArm2PS(0, StdFreeArm, fresh, sizeof(StrHashEntry));
        fresh->key = s->copyKeys ? StringCopy(key) : const_cast<char*>(key);
        fresh->value = value;
        return fresh;
    });
    if (!e)
        return 0;
    HashAdd(s->table, e); // linked first: a failed growth still leaves it added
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
