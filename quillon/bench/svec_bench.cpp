// Costs of the vector system's hot paths against plain references measured
// in the same run: a typed GVPacket read against the same field of a plain
// struct, a push with the first access of the new level (one level copied)
// and the pop (which resets the level) against a memcpy of a level, and
// VTypeAllocate with its release against new and delete of a record of the
// same size.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

namespace {

const char kCategory[] = "svbench";
const int kPackets = 12;
const int kPacketSize = 96; // a level of 12 packets is 1,152 bytes

struct Started
{
    int index[kPackets];
    void* type;

    Started()
    {
        CkptInitialize();
        SVecStartup();
        static char names[kPackets][16];
        for (int i = 0; i < kPackets; ++i) {
            snprintf(names[i], sizeof(names[i]), "svb.p%d", i);
            VPacketDefine(kCategory, names[i], nullptr, kPacketSize);
            index[i] = VPacketOffset(kCategory, names[i]);
        }
        type = VTypeAllocate(kCategory);
        for (int i = 0; i < kPackets; ++i)
            VTypeAddPacket(type, names[i], VTYPE_SET | VTYPE_GET);
    }
    ~Started()
    {
        XObjectRelease(type);
        SVecShutdown();
    }
};

Started& System()
{
    static Started s;
    return s;
}

// The same record as a plain struct.
struct PlainLevel
{
    float packets[kPackets][kPacketSize / 4];
};

void BM_TypedGVPacket(benchmark::State& state)
{
    Started& s = System();
    GenVector* v = GVCreate(kCategory, s.type, 0);
    int index = s.index[7];
    for (auto _ : state) {
        auto* p = static_cast<float*>(GVPacket(v, index, GV_READ));
        benchmark::DoNotOptimize(p[3]);
        benchmark::ClobberMemory();
    }
    GVDestroy(v);
}
BENCHMARK(BM_TypedGVPacket);

void BM_TypedAccessorFast(benchmark::State& state)
{
    Started& s = System();
    GenVector* v = GVCreate(kCategory, s.type, 0);
    int index = s.index[7];
    for (auto _ : state) {
        auto* p = static_cast<float*>(GVTypePacketFast(v, index));
        benchmark::DoNotOptimize(p[3]);
        benchmark::ClobberMemory();
    }
    GVDestroy(v);
}
BENCHMARK(BM_TypedAccessorFast);

void BM_PlainStructField(benchmark::State& state)
{
    auto* level = new PlainLevel();
    PlainLevel* volatile where = level;
    for (auto _ : state) {
        benchmark::DoNotOptimize(where->packets[7][3]);
        benchmark::ClobberMemory();
    }
    delete level;
}
BENCHMARK(BM_PlainStructField);

void BM_PushFirstAccessPop(benchmark::State& state)
{
    Started& s = System();
    GenVector* v = GVCreate(kCategory, s.type, 0);
    GVPacket(v, s.index[0], GV_WRITE);
    for (auto _ : state) {
        GVPush(v);
        benchmark::DoNotOptimize(GVPacket(v, s.index[0], GV_READ));
        GVPop(v);
    }
    GVDestroy(v);
}
BENCHMARK(BM_PushFirstAccessPop);

void BM_MemcpyLevel(benchmark::State& state)
{
    auto* levels = new PlainLevel[2]();
    for (auto _ : state) {
        memcpy(&levels[1], &levels[0], sizeof(PlainLevel));
        benchmark::DoNotOptimize(levels);
        benchmark::ClobberMemory();
    }
    delete[] levels;
}
BENCHMARK(BM_MemcpyLevel);

void BM_VTypeAllocateRelease(benchmark::State& state)
{
    System();
    for (auto _ : state) {
        void* type = VTypeAllocate(kCategory);
        benchmark::DoNotOptimize(type);
        XObjectRelease(type);
    }
}
BENCHMARK(BM_VTypeAllocateRelease);

// A record of a type's size with its entry storage, as new and delete.
struct TypeRecord
{
    void* words[12];
    int32_t offsets[kPackets];
    int32_t entries[kPackets * 6];
};

void BM_NewDelete(benchmark::State& state)
{
    for (auto _ : state) {
        auto* record = new TypeRecord();
        benchmark::DoNotOptimize(record);
        delete record;
    }
}
BENCHMARK(BM_NewDelete);

} // namespace
