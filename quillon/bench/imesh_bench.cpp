// Cost of tessellating a mesh item element of about 100,000 faces into a
// soup that keeps nothing (vertices per second), against a reference in
// the same run: one vertex-buffer build of the same mesh's positions,
// normals and triangles into whole-mesh buffers.
#include <benchmark/benchmark.h>

#include <ztcom.h>
#include <zttableau.h>

#include <sollum/xcom.h>
#include <sollum/zone.h>

#include <quillon/imesh.h>
#include <quillon/mesh.h>
#include <quillon/polyvbuf.h>

#include "../src/imesh_internal.h"
#include "bench_started.h"

namespace {

constexpr int kSide = 316; // 99,856 faces

int32_t NoRefs(void*)
{
    return 1;
}

ZTresult Visible(void*, const float*)
{
    return 1;
}

ZTresult Segment(void*, uint32_t, uint32_t)
{
    return ZTe_OK;
}

ZTresult Vertex(void*, const float*, uint32_t* index)
{
    *index = 0;
    return ZTe_OK;
}

ZTresult Triangle(void*, uint32_t, uint32_t, uint32_t)
{
    return ZTe_OK;
}

ZTresult Connect(void*, uint32_t)
{
    return ZTe_OK;
}

const IZtTriangleSoupTable kNullSoup = {nullptr, NoRefs, NoRefs, Visible, Segment, Vertex, Triangle, Connect};

struct NullSoup
{
    const IZtTriangleSoupTable* table = &kNullSoup;
};

Mesh* Grid()
{
    static Mesh* mesh = [] {
        QuillonBenchStarted();
        IMeshStartup();
        Mesh* m = MeshCreate();
        MeshBatchBegin(m);
        QuillonBenchGrid(m, kSide);
        MeshBatchEnd(m);
        return m;
    }();
    return mesh;
}

void BM_TessellateElementIntoNullSoup(benchmark::State& state)
{
    Mesh* mesh = Grid();
    void* element = IMeshElementCreate(nullptr, nullptr, mesh, nullptr, false);
    IMeshElement* e = IMeshElementOf(element);
    for (int i = 0; i < MeshNumPols(mesh); ++i)
        e->polygons.push_back(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
    const auto* surface = *static_cast<const IZtTableauSurfaceTable* const*>(element);
    NullSoup soup;
    const float box[6] = {-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f};
    for (auto _ : state)
        benchmark::DoNotOptimize(surface->SampleElement(element, box, -1.0f, &soup));
    state.SetItemsProcessed(state.iterations() * 4 * static_cast<int64_t>(MeshNumPols(mesh)));
    XObjectRelease(element);
}
BENCHMARK(BM_TessellateElementIntoNullSoup)->Unit(benchmark::kMillisecond);

// The reference: the same vertices built once into whole-mesh buffers.
void BM_VertexBufferBuildReference(benchmark::State& state)
{
    Mesh* mesh = Grid();
    for (auto _ : state) {
        PolyVBDesc desc[3] = {};
        desc[0].kind = POLYVB_TRIANGLES;
        desc[1].kind = POLYVB_POSITIONS;
        desc[2].kind = POLYVB_NORMALS;
        PolyVBuf* build = PolyVBufCreate(mesh, desc, 3);
        PolyVBufResetCount(build);
        const int n = MeshNumPols(mesh);
        for (int i = 0; i < n; ++i)
            PolyVBufCountPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), build);
        PolyVBufAllocate(build, 0);
        PolyVBufResetCount(build);
        for (PolyVBDesc& d : desc)
            AVBUpdateBegin(d.buffer, 0);
        for (int i = 0; i < n; ++i)
            PolyVBufGenPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), build);
        for (PolyVBDesc& d : desc)
            AVBUpdateEnd(d.buffer);
        PolyVBufFree(build);
        PolyVBufDestroy(build);
    }
    state.SetItemsProcessed(state.iterations() * 4 * static_cast<int64_t>(MeshNumPols(mesh)));
}
BENCHMARK(BM_VertexBufferBuildReference)->Unit(benchmark::kMillisecond);

} // namespace
