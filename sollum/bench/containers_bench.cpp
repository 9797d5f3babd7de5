// Containers against the standard library: ordered arrays, hash tables,
// B-tree maps, zones and pools.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <random>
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
        for (uintptr_t k : keys) {
            const uint32_t h = static_cast<uint32_t>(k ^ (k >> 29));
            for (auto* e = static_cast<HElem*>(HashLookup(t, h)); e; e = static_cast<HElem*>(e->link))
                if (e->key == k) {
                    sum += e->value;
                    break;
                }
        }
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
