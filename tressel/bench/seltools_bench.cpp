// The selection tools: counting 10^6 selected vertex packets (a plain one
// and three disco ones per vertex) with SelNumGeometries against an
// unordered_set of vertex pointers, and sorting 10^5 edge and polygon-tag
// packets with the registered compares against std::sort with a plain
// field-wise comparator (strcmp for the tag text).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/math.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include <quillon/cinema.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

#include <vantor/awin.h>
#include <vantor/sel.h>

#include <tressel/seltools.h>

namespace {

constexpr int kVertices = 250000; // four packets each: 10^6
constexpr size_t kSorted = 100000;

struct Started
{
    std::string folder;
    Mesh* mesh = nullptr;
    std::vector<SelVertexPacket> packets;

    Started()
    {
        CkptInitialize();
        char pattern[] = "/tmp/sbenchXXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"res", "module", "user"})
            std::filesystem::create_directories(folder + "/" + sub);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (folder + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (folder + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (folder + "/user").c_str());
        const std::string file = folder + "/user.cfg";
        FILE* f = fopen(file.c_str(), "w");
        fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n</configuration>\n");
        fclose(f);
        ConfigSetDatabase("", "", file.c_str());
        WManSetHeadless(1);
        CinemaStartup();
        PolyTypeStartup();
        VMathStartup();
        SelToolsStartup();
        ConfigMasterEnable();
        mesh = MeshCreate();
        // Disco packets name a polygon that the count never reads.
        static MeshPolygon fakes[3];
        SelStartBatch();
        for (int i = 0; i < kVertices; ++i) {
            const double at[3] = {double(i), 0.0, 0.0};
            MeshVertex* v = MeshNewVertex(mesh, at);
            for (MeshPolygon* p : {static_cast<MeshPolygon*>(nullptr), &fakes[0], &fakes[1], &fakes[2]}) {
                SelVertexPacket packet = {mesh, v, p};
                packets.push_back(packet);
                SelSelectElement(SELTYPE_VERX, &packet);
            }
        }
        SelEndBatch();
    }
    ~Started()
    {
        SelDrop(SELTYPE_VERX);
        MeshDestroy(mesh);
        SelToolsShutdown();
        VMathShutdown();
        PolyTypeShutdown();
        CinemaCleanup();
        CinemaShutdown();
        WManSetHeadless(0);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
};

Started& Module()
{
    static Started s;
    return s;
}

void BM_SelNumGeometries(benchmark::State& state)
{
    Module();
    for (auto _ : state)
        benchmark::DoNotOptimize(SelNumGeometries(SELTYPE_VERX));
    state.SetItemsProcessed(state.iterations() * 4 * kVertices);
}
BENCHMARK(BM_SelNumGeometries)->Unit(benchmark::kMillisecond);

void BM_UnorderedSetOfVertices(benchmark::State& state)
{
    const std::vector<SelVertexPacket>& packets = Module().packets;
    for (auto _ : state) {
        std::unordered_set<MeshVertex*> seen;
        for (const SelVertexPacket& p : packets)
            seen.insert(p.vertex);
        benchmark::DoNotOptimize(seen.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(packets.size()));
}
BENCHMARK(BM_UnorderedSetOfVertices)->Unit(benchmark::kMillisecond);

std::vector<SelEdgePacket> Edges()
{
    std::mt19937_64 random(7);
    std::vector<SelEdgePacket> out(kSorted);
    for (SelEdgePacket& e : out)
        e = {reinterpret_cast<Mesh*>(random() % 4 * 64 + 64),
             reinterpret_cast<MeshVertex*>(random() % 50000 * 16),
             reinterpret_cast<MeshVertex*>(random() % 50000 * 16),
             reinterpret_cast<MeshPolygon*>(random() % 3 * 32)};
    return out;
}

std::vector<std::string> g_texts;

std::vector<SelPTagPacket> Tags()
{
    std::mt19937_64 random(11);
    g_texts.resize(kSorted);
    std::vector<SelPTagPacket> out(kSorted);
    for (size_t i = 0; i < kSorted; ++i) {
        g_texts[i] = "Material" + std::to_string(random() % 20000);
        out[i] = {g_texts[i].c_str(), uint32_t(0x4D415400u + random() % 4)};
    }
    return out;
}

template <class P, class Less>
void SortAll(benchmark::State& state, const std::vector<P>& source, Less less)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<P> v = source;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), less);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.size()));
}

void BM_SortEdgesRegistered(benchmark::State& state)
{
    Module();
    const SelCompareFn compare = SelToolsCompare(SELTYPE_EDGE);
    SortAll(state, Edges(), [compare](SelEdgePacket a, SelEdgePacket b) { return compare(&a, &b) < 0; });
}
BENCHMARK(BM_SortEdgesRegistered)->Unit(benchmark::kMillisecond);

void BM_SortEdgesPlain(benchmark::State& state)
{
    SortAll(state, Edges(), [](const SelEdgePacket& a, const SelEdgePacket& b) {
        if (a.vertex0 != b.vertex0)
            return a.vertex0 < b.vertex0;
        if (a.vertex1 != b.vertex1)
            return a.vertex1 < b.vertex1;
        if (a.polygon != b.polygon)
            return a.polygon < b.polygon;
        return a.mesh < b.mesh;
    });
}
BENCHMARK(BM_SortEdgesPlain)->Unit(benchmark::kMillisecond);

void BM_SortTagsRegistered(benchmark::State& state)
{
    Module();
    const SelCompareFn compare = SelToolsCompare(SELTYPE_PTAG);
    SortAll(state, Tags(), [compare](SelPTagPacket a, SelPTagPacket b) { return compare(&a, &b) < 0; });
}
BENCHMARK(BM_SortTagsRegistered)->Unit(benchmark::kMillisecond);

void BM_SortTagsPlain(benchmark::State& state)
{
    SortAll(state, Tags(), [](const SelPTagPacket& a, const SelPTagPacket& b) {
        if (a.type != b.type)
            return a.type < b.type;
        return strcmp(a.text, b.text) < 0;
    });
}
BENCHMARK(BM_SortTagsPlain)->Unit(benchmark::kMillisecond);

} // namespace
