// tess_bench.cpp -- growable arrays and tessellation records.
//   DynArrayAppend/N, VectorAppend/N: 10^7 appends of N-byte elements (4
//     and 24) to a growable array (type 2, step 16) and to a std::vector.
//   ReadTessellation / MemcpyTessellationBaseline: a part with one face of
//     10^6 triangles (one strip: positions, normals, uvs) read from memory,
//     against memcpy of the same bytes into fresh blocks.
//   ReleaseAppearances: releasing the appearances of 10^5 faces that share
//     100 objects.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tallyreel/file.h>
#include <tallyreel/tess.h>

#include <docwriter/tessrecords.h>

namespace {

constexpr int kAppends = 10000000;

template <size_t N>
struct Element
{
    char bytes[N];
};

template <size_t N>
void DynArrayAppend(benchmark::State& state)
{
    Element<N> e{};
    for (auto _ : state) {
        void* h = suDynArrayAlloc(0, 16, 2, int(N));
        for (int i = 0; i < kAppends; i++) {
            e.bytes[0] = char(i);
            h = amDynamicArrayAdd(h, &e);
        }
        benchmark::DoNotOptimize(h);
        amDynamicArrayFree(h);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAppends);
}
BENCHMARK(DynArrayAppend<4>)->Unit(benchmark::kMillisecond);
BENCHMARK(DynArrayAppend<24>)->Unit(benchmark::kMillisecond);

template <size_t N>
void VectorAppend(benchmark::State& state)
{
    Element<N> e{};
    for (auto _ : state) {
        std::vector<Element<N>> v;
        for (int i = 0; i < kAppends; i++) {
            e.bytes[0] = char(i);
            v.push_back(e);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAppends);
}
BENCHMARK(VectorAppend<4>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorAppend<24>)->Unit(benchmark::kMillisecond);

constexpr int kTriangles = 1000000;

const docwriter::Bytes& PartBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::PartForm p;
        p.bodies.resize(1);
        p.bodies[0].faces.push_back(docwriter::SampleFace(kTriangles + 2, 1));
        docwriter::ArchiveWriter w;
        docwriter::WritePart(w, p, 5000);
        return w.bytes();
    }();
    return bytes;
}

void ReadTessellation(benchmark::State& state)
{
    const docwriter::Bytes& bytes = PartBytes();
    CMemFile file(bytes.size());
    file.Write(bytes.data(), bytes.size());
    for (auto _ : state) {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        suArchiveVersionMap registration(&ar);
        benchmark::DoNotOptimize(ar.readObject<uoTempPartTessData_c>());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadTessellation)->Unit(benchmark::kMillisecond);

void MemcpyTessellationBaseline(benchmark::State& state)
{
    const docwriter::Bytes& bytes = PartBytes();
    // Three blocks of the sizes of positions, normals and uvs.
    const size_t vertices = kTriangles + 2;
    const size_t sizes[] = {vertices * 12, vertices * 12, vertices * 8};
    for (auto _ : state) {
        size_t at = 0;
        for (size_t size : sizes) {
            void* block = malloc(size);
            memcpy(block, bytes.data() + at, size);
            benchmark::DoNotOptimize(block);
            free(block);
            at += size;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MemcpyTessellationBaseline)->Unit(benchmark::kMillisecond);

void ReleaseAppearances(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* part = new uoTempPartTessData_c;
        auto* body = new uoTempBodyTessData_c;
        part->append(body);
        std::vector<moVisualProperties_c*> shared;
        for (int i = 0; i < 100; i++)
            shared.push_back(new moVisualProperties_c);
        for (int i = 0; i < 100000; i++) {
            auto* face = new uoTempFaceTessData_c;
            face->visualProperties[-1] = shared[size_t(i % 100)];
            body->append(face);
        }
        state.ResumeTiming();
        part->releaseVisualProperties();
        state.PauseTiming();
        delete part;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(ReleaseAppearances)->Unit(benchmark::kMillisecond);

} // namespace
