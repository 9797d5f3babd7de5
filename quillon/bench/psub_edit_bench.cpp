// Cost of one sculpt stroke on a multiresolution mesh at level 6 (full
// grids on an 8 x 8 cage, about 280k nodes): a session is opened, 1% of
// the nodes get new shown positions, and the session's end folds them into
// local displacements. The reference is a full rebuild of the same net
// with its displacements carried across (frames saved and restored,
// displacements applied again).
#include <benchmark/benchmark.h>

#include <vector>

#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/psub.h>
#include <quillon/pvmath.h>

#include "../src/psub_internal.h"
#include "bench_started.h"

namespace {

constexpr int kLevel = 6;
constexpr int kSide = 8;

struct SculptCage
{
    Mesh* mesh = nullptr;
    PolyType* psub = nullptr;

    SculptCage()
    {
        QuillonBenchStarted();
        PVMathStartup();
        mesh = MeshCreate();
        psub = PolyTypeCodeLookup(POLY_PSUBDIV);
        PolyTypeLevels* l = PolyTypeGetLevels(mesh);
        l->subdivLevel[0] = kLevel;
        l->currentLevel = kLevel;
        l->multiReso = 1;
        std::vector<MeshVertex*> v = QuillonBenchGrid(mesh, kSide, psub);
        for (size_t i = 0; i < v.size(); ++i) {
            double p[3];
            MeshVertexPos(mesh, v[i], p);
            p[2] = 0.1 * static_cast<double>((i * 7919) % 13) / 13.0;
            MeshVertexSet(mesh, v[i], p);
        }
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        Net();
        Stroke(0.05f); // some displacement to carry
    }
    ~SculptCage()
    {
        MeshDestroy(mesh);
        PVMathShutdown();
    }
    PSNet* Net() { return static_cast<PSUBMeta*>(MeshMetaValidate(psub->meta, mesh))->posNet; }

    // Every 100th node raised by dz, the session closed.
    int Stroke(float dz)
    {
        PSUBEditBegin(mesh);
        PSNet* net = Net();
        int moved = 0;
        for (uint32_t i = 0; i < PSNodeCount(net); i += 100) {
            PSNode* n = PSNodeAt(net, i);
            const float to[3] = {n->pos[0], n->pos[1], n->pos[2] + dz};
            PSUBSetNodePos(mesh, n, to);
            moved++;
        }
        PSUBEditEnd(mesh);
        return moved;
    }
};

void SculptStrokeOnePercent(benchmark::State& state)
{
    SculptCage cage;
    int moved = 0;
    float dz = 0.0f;
    for (auto _ : state) {
        dz = dz > 0.0f ? -0.01f : 0.01f;
        moved = cage.Stroke(dz);
    }
    state.counters["nodes"] = static_cast<double>(PSNodeCount(cage.Net()));
    state.counters["moved"] = moved;
}
BENCHMARK(SculptStrokeOnePercent)->Unit(benchmark::kMillisecond);

void SculptFullRebuild(benchmark::State& state)
{
    SculptCage cage;
    for (auto _ : state) {
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        benchmark::DoNotOptimize(cage.Net());
    }
    state.counters["nodes"] = static_cast<double>(PSNodeCount(cage.Net()));
}
BENCHMARK(SculptFullRebuild)->Unit(benchmark::kMillisecond);

} // namespace
