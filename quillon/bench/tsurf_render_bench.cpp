// Sampling triangle surfaces: a "triSurf" item whose one surface holds a
// 708 x 708 grid (1,002,528 triangles, with a normal and a UV vector) is
// sampled through its render element into a soup that keeps nothing (one
// scratch vertex per surface, nothing allocated per triangle), against a
// plain loop that writes the same 12-float vertices and the same triangle
// indices. Counters are triangles per second.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/tblx.h>
#include <quillon/tsurf.h>

namespace {

constexpr int kSide = 708;
constexpr uint32_t kNORM = 0x4e4f524du;
constexpr uint32_t kTXUV = 0x54585556u;

struct SampledScene
{
    SampledScene()
    {
        CkptInitialize();
        TriSurfStartup();
        UndoSuspendBegin();
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        CineAction* setup = CineActionGetDefault(scene, 0);
        CineItem* item = CineItemCreate(scene, TriGroupItemType());
        auto* group = static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF));
        auto* s = static_cast<IZtTriangleSurface*>(TriSurfToExport(TriGroupAddSurf(group)));
        const int row = kSide + 1;
        s->table->SetSize(s, row * row, 2 * kSide * kSide);
        int32_t normals = 0, uvs = 0;
        s->table->AddVector(s, kNORM, "normals", &normals);
        s->table->AddVector(s, kTXUV, "uv", &uvs);
        for (int i = 0; i < row * row; ++i) {
            float* p = s->table->VectorAccess(s, 0, i);
            p[0] = static_cast<float>(i % row);
            p[1] = static_cast<float>(i / row);
            p[2] = 0.0f;
            float* n = s->table->VectorAccess(s, normals, i);
            n[0] = n[1] = 0.0f;
            n[2] = 1.0f;
            float* uv = s->table->VectorAccess(s, uvs, i);
            uv[0] = p[0] / kSide;
            uv[1] = p[1] / kSide;
        }
        int32_t t = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int32_t a = y * row + x;
                int32_t* one = s->table->TriangleAccess(s, t++);
                one[0] = a, one[1] = a + 1, one[2] = a + row + 1;
                int32_t* two = s->table->TriangleAccess(s, t++);
                two[0] = a, two[1] = a + row + 1, two[2] = a + row;
            }
        triangles = t;
        vertices = row * row;
        positions.assign(s->table->VectorData(s, 0), s->table->VectorData(s, 0) + 3 * vertices);
        normalData.assign(s->table->VectorData(s, normals), s->table->VectorData(s, normals) + 3 * vertices);
        indices.assign(s->table->TriangleData(s), s->table->TriangleData(s) + 3 * triangles);
        XObjectRelease(s);
        UndoSuspendEnd();

        con = TxConCreate(nullptr, setup);
        const double times[2] = {0.0, 0.0};
        TxConSetMultiples(con, 1, times);
        TxConSetFrame(con, 0.0);
        Tableau* tableau = TxConUpdate(con, 0);
        element = TableauEltByIndex(tableau, TABLEAU_SURFACE, 0);
        TableauEltVertex(element);
    }
    ~SampledScene()
    {
        TxConDestroy(con);
        UndoSysClear();
        CinemaCleanup();
        TriSurfShutdown();
    }

    Cinema* scene = nullptr;
    TxCon* con = nullptr;
    TableauElt* element = nullptr;
    int32_t triangles = 0;
    int32_t vertices = 0;
    std::vector<float> positions, normalData;
    std::vector<int32_t> indices;
};

SampledScene& Sampled()
{
    static SampledScene s;
    return s;
}

// A soup that only sums what it is given, so that nothing is optimised away.
struct NullSoup
{
    float vertexSum = 0.0f;
    uint32_t indexSum = 0;
};

int NullSegment(void*, uint32_t, uint32_t)
{
    return 1;
}
void NullVertex(void* data, const float* vertex)
{
    static_cast<NullSoup*>(data)->vertexSum += vertex[0] + vertex[7];
}
void NullTriangle(void* data, uint32_t a, uint32_t b, uint32_t c)
{
    static_cast<NullSoup*>(data)->indexSum += a ^ b ^ c;
}

const TriangleSoupOps kNullOps = {nullptr, nullptr, NullSegment, NullVertex, NullTriangle, nullptr};

void BM_TriSurfSampleIntoNullSoup(benchmark::State& state)
{
    SampledScene& s = Sampled();
    NullSoup soup;
    for (auto _ : state)
        TableauSampleSurface(s.element, nullptr, 1.0f, &kNullOps, &soup);
    benchmark::DoNotOptimize(soup);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(s.triangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriSurfSampleIntoNullSoup)->Unit(benchmark::kMillisecond);

// The reference: the same vertices (position twice, normal, zero velocity)
// and triangles handed to the same callbacks from a plain loop.
void BM_PlainVertexAndTriangleLoop(benchmark::State& state)
{
    SampledScene& s = Sampled();
    NullSoup soup;
    float vertex[12] = {};
    for (auto _ : state) {
        NullSegment(&soup, 0, 3);
        for (int32_t i = 0; i < s.vertices; ++i) {
            memcpy(vertex, &s.positions[3 * static_cast<size_t>(i)], 3 * sizeof(float));
            memcpy(vertex + 3, &s.positions[3 * static_cast<size_t>(i)], 3 * sizeof(float));
            memcpy(vertex + 6, &s.normalData[3 * static_cast<size_t>(i)], 3 * sizeof(float));
            NullVertex(&soup, vertex);
        }
        for (int32_t t = 0; t < s.triangles; ++t) {
            const int32_t* one = &s.indices[3 * static_cast<size_t>(t)];
            NullTriangle(&soup, static_cast<uint32_t>(one[0]), static_cast<uint32_t>(one[1]),
                         static_cast<uint32_t>(one[2]));
        }
    }
    benchmark::DoNotOptimize(soup);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(s.triangles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainVertexAndTriangleLoop)->Unit(benchmark::kMillisecond);

} // namespace
