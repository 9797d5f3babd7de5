// Costs of the subdivision surface over a 10k-quad cage: a full build of its
// metadata, vertex buffers (positions, normals, triangles) at levels 2, 4
// and 8 in points per second, and a one-vertex incremental refresh against
// the full build.
#include <benchmark/benchmark.h>

#include <vector>

#include <sollum/zone.h>

#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/ptch.h>
#include <quillon/pvmath.h>

#include "bench_started.h"

namespace {

constexpr int kSide = 100; // 10 000 quads

struct Cage
{
    Mesh* mesh = nullptr;
    std::vector<MeshVertex*> vertices;
    PolyType* subd = nullptr;

    Cage()
    {
        QuillonBenchStarted();
        PVMathStartup();
        mesh = MeshCreate();
        subd = PolyTypeCodeLookup(POLY_SUBDIV);
        vertices = QuillonBenchGrid(mesh, kSide, subd);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    }
    ~Cage()
    {
        MeshDestroy(mesh);
        PVMathShutdown();
    }
    void Validate() { benchmark::DoNotOptimize(MeshMetaValidate(subd->meta, mesh)); }
};

void FullBuild(benchmark::State& state)
{
    Cage cage;
    for (auto _ : state) {
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        cage.Validate();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(FullBuild)->Unit(benchmark::kMillisecond);

void OneVertexRefresh(benchmark::State& state)
{
    Cage cage;
    cage.Validate();
    MeshVertex* moved = cage.vertices[static_cast<size_t>(kSide / 2 * (kSide + 1) + kSide / 2)];
    MeshMarkVertex(moved, MESH_MARK_DELTA);
    double z = 0;
    for (auto _ : state) {
        z += 0.001;
        const double p[3] = {kSide / 2.0, kSide / 2.0, z};
        MeshVertexSet(cage.mesh, moved, p);
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
        cage.Validate();
    }
}
BENCHMARK(OneVertexRefresh)->Unit(benchmark::kMicrosecond);

void FillBuffers(benchmark::State& state)
{
    Cage cage;
    SUBDSetLevel(cage.mesh, static_cast<int>(state.range(0)));
    cage.Validate();
    const int polygons = MeshNumPols(cage.mesh);
    int64_t points = 0;
    for (auto _ : state) {
        PolyVBDesc d[3] = {};
        d[0].kind = POLYVB_POSITIONS;
        d[1].kind = POLYVB_NORMALS;
        d[2].kind = POLYVB_TRIANGLES;
        PolyVBuf* build = PolyVBufCreate(cage.mesh, d, 3);
        PolyVBufResetCount(build);
        for (int i = 0; i < polygons; ++i)
            PolyVBufCountPoly(MeshPolByIndex(cage.mesh, static_cast<uint32_t>(i)), build);
        PolyVBufAllocate(build, 0);
        PolyVBufResetCount(build);
        for (PolyVBDesc& desc : d)
            AVBUpdateBegin(desc.buffer, 0);
        for (int i = 0; i < polygons; ++i)
            PolyVBufGenPoly(MeshPolByIndex(cage.mesh, static_cast<uint32_t>(i)), build);
        for (PolyVBDesc& desc : d)
            AVBUpdateEnd(desc.buffer);
        points += d[0].vertexCount;
        PolyVBufFree(build);
        PolyVBufDestroy(build);
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(FillBuffers)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
