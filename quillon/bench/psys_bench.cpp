// Cost of the particle module's two heavy paths, each against a reference
// measured in the same run:
// - enumerating the replicas of 1,000,000 particles with 10 sources
//   (replicas per second), against a plain loop that makes the same random
//   draws and matrix products;
// - a surface generator scattering points over a surface of about 100,000
//   triangles (points per second), against the point cloud alone over the
//   same triangles at the same spacing.
#include <benchmark/benchmark.h>

#include <vector>

#include <sollum/mathmatrix.h>
#include <sollum/mathsample.h>
#include <sollum/pointcloud.h>
#include <sollum/scan.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/meshstack.h>
#include <quillon/psys.h>

#include "bench_started.h"

namespace {

constexpr int kParticles = 1000000;
constexpr int kSources = 10;
constexpr int kSide = 224; // 50,176 quads: 100,352 triangles
constexpr double kSpacing = 0.5;

struct Scene
{
    Cinema* scene = nullptr;
    CineAction* setup = nullptr;
    CineItem* replicator = nullptr;
    CineItem* generator = nullptr;
};

Scene& Started()
{
    static Scene s = [] {
        QuillonBenchStarted();
        PSysStartup();
        UndoSuspendBegin();
        Scene made;
        made.scene = CinemaCreate(ILOC_TYPE_SCENE);
        made.setup = CineActionGetDefault(made.scene, 0);
        CineItem* particles = CineItemCreate(made.scene, IMESH_TYPE_MESH);
        auto* mesh = static_cast<Mesh*>(CineActionWriteCustom(made.setup, particles, IMESH_CHAN_MESH));
        MeshBatchBegin(mesh);
        for (int i = 0; i < kParticles; ++i) {
            const double p[3] = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
            MeshNewVertex(mesh, p);
        }
        MeshBatchEnd(mesh);
        made.replicator = CineItemCreate(made.scene, ReplicatorItemType());
        ReplicatorSetParticle(made.replicator, particles);
        for (int i = 0; i < kSources; ++i)
            ReplicatorAddSource(made.replicator, CineItemCreate(made.scene, ILOC_TYPE_LOCATOR));
        CineActionSetConstantInt(made.setup, made.replicator, CineItemLookupChannel(made.replicator, "source"), 0);

        CineItem* surface = CineItemCreate(made.scene, IMESH_TYPE_MESH);
        auto* grid = static_cast<Mesh*>(CineActionWriteCustom(made.setup, surface, IMESH_CHAN_MESH));
        MeshBatchBegin(grid);
        QuillonBenchGrid(grid, kSide);
        MeshBatchEnd(grid);
        made.generator = CineItemCreate(made.scene, SurfGenItemType());
        CineActionSetConstant(made.setup, made.generator, CineItemLookupChannel(made.generator, "spacing"), kSpacing);
        CineActionSetConstantInt(made.setup, made.generator, CineItemLookupChannel(made.generator, "maxCount"),
                                 10000000);
        UndoSuspendEnd();
        return made;
    }();
    return s;
}

CineEval* Evaluation(const Scene& s)
{
    CineEval* eval = CineEvalCreate(s.scene);
    CineEvalSetAction(eval, s.setup);
    CineEvalSetTime(eval, 0.0);
    CinemaEvaluate(eval);
    return eval;
}

void Count(void* data, const double*, const double*, float, float, CineItem*)
{
    ++*static_cast<int64_t*>(data);
}

void BM_ReplicatorEnumerate1M(benchmark::State& state)
{
    Scene& s = Started();
    CineEval* eval = Evaluation(s);
    int64_t replicas = 0;
    for (auto _ : state) {
        int64_t n = 0;
        ReplicatorEnumerate(s.replicator, eval, 0, Count, &n);
        benchmark::DoNotOptimize(n);
        replicas += n;
    }
    CineEvalDestroy(eval);
    state.SetItemsProcessed(replicas);
}
BENCHMARK(BM_ReplicatorEnumerate1M)->Unit(benchmark::kMillisecond);

// The same draws and products per particle, with nothing else around them.
void BM_PlainReplicaDraws1M(benchmark::State& state)
{
    double placement[16];
    Matrix4Ident(placement);
    double sub[9];
    MatrixIdent(sub);
    for (auto _ : state) {
        int32_t keep = 401, jitter = 401;
        double sum = 0.0;
        for (int i = 0; i < kParticles; ++i) {
            NextRandom(&keep);
            NextRandom(&keep);
            double o[3];
            for (double& x : o)
                x = 2.0 * NextRandom(&jitter) - 1.0;
            const double point[3] = {static_cast<double>(i % 1000) + o[0], static_cast<double>(i / 1000) + o[1],
                                     o[2]};
            double q[3];
            Matrix4Multiply(q, placement, point);
            const double scale = 2.0 * NextRandom(&jitter);
            const double sv[3] = {scale, scale, scale};
            double r[9];
            MatrixIdent(r);
            MatrixScale(r, sv);
            for (int a = 0; a < 3; ++a)
                MatrixRotate(r, 2.0 * NextRandom(&jitter) - 1.0, a);
            MatrixCompose(r, sub);
            NextRandom(&jitter); // the source's new key
            sum += q[0] + r[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainReplicaDraws1M)->Unit(benchmark::kMillisecond);

void BM_SurfaceGenerator100kTriangles(benchmark::State& state)
{
    Scene& s = Started();
    const int32_t seed = CineItemLookupChannel(s.generator, "seed");
    const int32_t meshChannel = CineItemLookupChannel(s.generator, "mesh");
    int64_t points = 0;
    int32_t round = 0;
    for (auto _ : state) {
        UndoSuspendBegin();
        CineActionSetConstantInt(s.setup, s.generator, seed, ++round); // a new generation each time
        UndoSuspendEnd();
        CineEval* eval = Evaluation(s);
        auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, s.generator, meshChannel));
        Mesh* mesh = stack ? MeshStackEvaluate(stack) : nullptr;
        points += mesh ? MeshNumVrts(mesh) : 0;
        CineEvalDestroy(eval);
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_SurfaceGenerator100kTriangles)->Unit(benchmark::kMillisecond);

float FlatDensity(void*, const float*)
{
    return static_cast<float>(SpacingToDensity(kSpacing));
}

int CountPoint(void* data, const double*)
{
    ++*static_cast<int64_t*>(data);
    return 0;
}

void BM_SurfaceCloudAlone100kTriangles(benchmark::State& state)
{
    QuillonBenchStarted();
    PSysStartup(); // the math module's sampling tables
    std::vector<float> v;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x)
            v.insert(v.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
    const int row = kSide + 1;
    int64_t points = 0;
    int32_t round = 0;
    for (auto _ : state) {
        int64_t n = 0;
        SurfaceCloud* cloud = SurfaceCloudCreate(3, 0, kSpacing, kSpacing * 0.25, FlatDensity, CountPoint, &n);
        SurfaceCloudSetSeed(cloud, ++round);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float* a = &v[3 * static_cast<size_t>(y * row + x)];
                const float* b = &v[3 * static_cast<size_t>(y * row + x + 1)];
                const float* c = &v[3 * static_cast<size_t>((y + 1) * row + x + 1)];
                const float* d = &v[3 * static_cast<size_t>((y + 1) * row + x)];
                SurfaceCloudTriangle(cloud, a, b, c);
                SurfaceCloudTriangle(cloud, a, c, d);
            }
        SurfaceCloudDestroy(cloud);
        points += n;
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_SurfaceCloudAlone100kTriangles)->Unit(benchmark::kMillisecond);

} // namespace
