// Containers against the standard library: ordered arrays, hash tables,
// B-tree maps, zones and pools.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sollum/btree.h>
#include <sollum/hash.h>
#include <sollum/ord.h>
#include <sollum/zone.h>

namespace {

std::vector<uintptr_t> Keys(size_t n, uint32_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<uintptr_t> k(n);
    for (auto& v : k)
        v = (rng() | 1) & 0xffffffffffffull;
    return k;
}

void* P(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// ---------------------------------------------------------------- ordered arrays

void BM_OrdInsert(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 1);
    for (auto _ : state) {
        OrdArray a;
        OrdInit(&a);
        for (uintptr_t k : keys)
            OrdInsert(&a, P(k), nullptr);
        benchmark::DoNotOptimize(a.items);
        OrdFree(&a);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_OrdInsert)->Arg(1000)->Arg(10000);

void BM_VectorInsert(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 1);
    for (auto _ : state) {
        std::vector<uintptr_t> v;
        for (uintptr_t k : keys)
            v.insert(std::upper_bound(v.begin(), v.end(), k), k);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_VectorInsert)->Arg(1000)->Arg(10000);

void BM_OrdSearch(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 2);
    OrdArray a;
    OrdInit(&a);
    for (uintptr_t k : keys)
        OrdInsert(&a, P(k), nullptr);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OrdSearch(&a, P(keys[i]), nullptr));
        if (++i == keys.size())
            i = 0;
    }
    OrdFree(&a);
}
BENCHMARK(BM_OrdSearch)->Arg(1000)->Arg(100000);

void BM_VectorLowerBound(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 2);
    std::vector<uintptr_t> v = keys;
    std::sort(v.begin(), v.end());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), keys[i]));
        if (++i == keys.size())
            i = 0;
    }
}
BENCHMARK(BM_VectorLowerBound)->Arg(1000)->Arg(100000);

// ---------------------------------------------------------------- hash tables

struct HElem
{
    void* link;
    uintptr_t key;
    uintptr_t value;
};

uint32_t HElemHash(const void* e)
{
    const uintptr_t k = static_cast<const HElem*>(e)->key;
    return static_cast<uint32_t>(k ^ (k >> 29));
}

// The value of key k in the engine's table (0 when absent).
uintptr_t FindValue(const HashTable* t, uintptr_t k)
{
    const uint32_t h = static_cast<uint32_t>(k ^ (k >> 29));
    for (auto* e = static_cast<HElem*>(HashLookup(t, h)); e; e = static_cast<HElem*>(e->link))
        if (e->key == k)
            return e->value;
    return 0;
}

void BM_HashAddLookup(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 3);
    std::vector<HElem> elems(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        elems[i] = {nullptr, keys[i], i};
    for (auto _ : state) {
        HashTable* t = HashCreate(HElemHash);
        for (auto& e : elems)
            HashAdd(t, &e);
        uintptr_t sum = 0;
        for (uintptr_t k : keys)
            sum += FindValue(t, k);
        benchmark::DoNotOptimize(sum);
        HashDestroy(t);
    }
    state.SetItemsProcessed(state.iterations() * keys.size() * 2);
}
BENCHMARK(BM_HashAddLookup)->Arg(1000)->Arg(100000);

void BM_UnorderedMapAddLookup(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 3);
    for (auto _ : state) {
        std::unordered_map<uintptr_t, uintptr_t> m;
        for (size_t i = 0; i < keys.size(); ++i)
            m.emplace(keys[i], i);
        uintptr_t sum = 0;
        for (uintptr_t k : keys)
            sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size() * 2);
}
BENCHMARK(BM_UnorderedMapAddLookup)->Arg(1000)->Arg(100000);

// Lookups alone at one million 64-bit keys: the engine's table, against
// std::unordered_map and against a plain chained table of the same design
// (same primes, same load of 8 per bucket, chains through the element, an
// inline hash and a division-free bucket index): the ceiling of the design.
constexpr uint32_t kChainPrimes[] = {13, 509, 2039, 8191, 32749, 131071, 524287, 2097143};

struct PlainChained
{
    std::vector<HElem*> buckets;
    uint32_t prime = 13;
    uint64_t magic = UINT64_MAX / 13 + 1;
    size_t count = 0;

    uint32_t Bucket(uint32_t h) const
    {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(magic * h) * prime) >> 64);
    }
    void Grow(uint32_t p)
    {
        std::vector<HElem*> fresh(p, nullptr);
        prime = p;
        magic = UINT64_MAX / p + 1;
        for (HElem* head : buckets)
            for (HElem* e = head; e;) {
                HElem* next = static_cast<HElem*>(e->link);
                const uint32_t b = Bucket(HElemHash(e));
                e->link = fresh[b];
                fresh[b] = e;
                e = next;
            }
        buckets.swap(fresh);
    }
    void Add(HElem* e)
    {
        if (buckets.empty())
            buckets.assign(prime, nullptr);
        const uint32_t b = Bucket(HElemHash(e));
        e->link = buckets[b];
        buckets[b] = e;
        if (++count >= static_cast<size_t>(prime) * 8 && prime != kChainPrimes[7])
            for (uint32_t p : kChainPrimes)
                if (p > prime) {
                    Grow(p);
                    break;
                }
    }
    const HElem* Find(uintptr_t k) const
    {
        for (auto* e = buckets[Bucket(static_cast<uint32_t>(k ^ (k >> 29)))]; e;
             e = static_cast<HElem*>(e->link))
            if (e->key == k)
                return e;
        return nullptr;
    }
};

constexpr int64_t kLookupElems = 1000000;

void BM_HashLookup1M(benchmark::State& state)
{
    const auto keys = Keys(kLookupElems, 5);
    std::vector<HElem> elems(keys.size());
    HashTable* t = HashCreate(HElemHash);
    for (size_t i = 0; i < keys.size(); ++i) {
        elems[i] = {nullptr, keys[i], i};
        HashAdd(t, &elems[i]);
    }
    size_t i = 0;
    uintptr_t sum = 0;
    for (auto _ : state) {
        sum += FindValue(t, keys[i++ % keys.size()]);
    }
    benchmark::DoNotOptimize(sum);
    HashDestroy(t);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashLookup1M);

void BM_UnorderedMapLookup1M(benchmark::State& state)
{
    const auto keys = Keys(kLookupElems, 5);
    std::unordered_map<uintptr_t, uintptr_t> m;
    for (size_t i = 0; i < keys.size(); ++i)
        m.emplace(keys[i], i);
    size_t i = 0;
    uintptr_t sum = 0;
    for (auto _ : state)
        sum += m.find(keys[i++ % keys.size()])->second;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup1M);

void BM_PlainChainedLookup1M(benchmark::State& state)
{
    const auto keys = Keys(kLookupElems, 5);
    std::vector<HElem> elems(keys.size());
    PlainChained t;
    for (size_t i = 0; i < keys.size(); ++i) {
        elems[i] = {nullptr, keys[i], i};
        t.Add(&elems[i]);
    }
    size_t i = 0;
    uintptr_t sum = 0;
    for (auto _ : state)
        sum += t.Find(keys[i++ % keys.size()])->value;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainChainedLookup1M);

// Text tables: adding 100,000 new keys, and looking them up.
std::vector<std::string> TextKeys(size_t n)
{
    std::vector<std::string> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back("name." + std::to_string(i * 2654435761u % 1000003u));
    return out;
}

void BM_StrHashAdd(benchmark::State& state)
{
    const auto keys = TextKeys(100000);
    for (auto _ : state) {
        StrHash* t = StrHashCreate(1);
        for (const auto& k : keys)
            StrHashAdd(t, k.c_str(), nullptr, 0);
        StrHashDestroy(t);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_StrHashAdd);

void BM_UnorderedMapStringAdd(benchmark::State& state)
{
    const auto keys = TextKeys(100000);
    for (auto _ : state) {
        std::unordered_map<std::string, void*> m;
        for (const auto& k : keys)
            m.emplace(k, nullptr);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_UnorderedMapStringAdd);

// ---------------------------------------------------------------- B-tree maps

void BM_LMapSetGet(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 4);
    for (auto _ : state) {
        LMap* m = LMapCreate(LTAB_DEFAULT_ORDER);
        for (size_t i = 0; i < keys.size(); ++i)
            LMapSet(m, P(keys[i]), P(i));
        void* out = nullptr;
        uintptr_t sum = 0;
        for (uintptr_t k : keys) {
            LMapGet(m, P(k), &out);
            sum += reinterpret_cast<uintptr_t>(out);
        }
        for (size_t i = 0; i < keys.size(); i += 2)
            LMapUnset(m, P(keys[i]));
        benchmark::DoNotOptimize(sum);
        LMapDestroy(m);
    }
    state.SetItemsProcessed(state.iterations() * keys.size() * 5 / 2);
}
BENCHMARK(BM_LMapSetGet)->Arg(1000)->Arg(100000);

void BM_StdMapSetGet(benchmark::State& state)
{
    const auto keys = Keys(state.range(0), 4);
    for (auto _ : state) {
        std::map<uintptr_t, uintptr_t> m;
        for (size_t i = 0; i < keys.size(); ++i)
            m[keys[i]] = i;
        uintptr_t sum = 0;
        for (uintptr_t k : keys)
            sum += m.find(k)->second;
        for (size_t i = 0; i < keys.size(); i += 2)
            m.erase(keys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size() * 5 / 2);
}
BENCHMARK(BM_StdMapSetGet)->Arg(1000)->Arg(100000);

// ---------------------------------------------------------------- zones and pools

constexpr int kObjects = 4096;
constexpr uint32_t kObjectSize = 48;

void BM_ZoneAllocFree(benchmark::State& state)
{
    BZZone* z = state.range(0) ? BZCreateMT(kObjectSize) : BZCreate(kObjectSize);
    std::vector<void*> objs(kObjects);
    for (auto _ : state) {
        for (auto& o : objs)
            o = BZAlloc(z);
        for (void* o : objs)
            BZFree(z, o);
    }
    BZDestroy(z);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ZoneAllocFree)->Arg(0)->Arg(1);

void BM_LeCacheAllocFree(benchmark::State& state)
{
    LeCache* c = LeCacheCreate(kObjectSize);
    std::vector<void*> objs(kObjects);
    for (auto _ : state) {
        for (auto& o : objs)
            o = LeCacheAlloc(c);
        for (void* o : objs)
            LeCacheFree(c, o);
    }
    LeCacheDestroy(c);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_LeCacheAllocFree);

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> objs(kObjects);
    for (auto _ : state) {
        for (auto& o : objs)
            o = calloc(1, kObjectSize);
        for (void* o : objs)
            free(o);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MallocFree);

void BM_GoPoolAllocReset(benchmark::State& state)
{
    GoPool* p = GoPoolCreate();
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i)
            benchmark::DoNotOptimize(GoPoolAllocFast(p, 8 + (i & 63)));
        GoPoolReset(p);
    }
    GoPoolDestroy(p);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GoPoolAllocReset);

void BM_MallocVarFree(benchmark::State& state)
{
    std::vector<void*> objs(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i)
            objs[i] = malloc(8 + (i & 63));
        for (void* o : objs)
            free(o);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MallocVarFree);

} // namespace
