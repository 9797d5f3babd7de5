// Symmetry tables, tag lists and parts on large meshes: the symmetry build
// of one million vertices (one octree insertion and one box query each)
// against pairing the same points through a nanoflann k-d tree; tag lists
// of one million polygons with 100 materials against counting into a
// std::map; connected parts against a union-find over the polygons'
// vertices.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <nanoflann.hpp>

#include <sollum/math.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>

#include <quillon/mesh.h>
#include <quillon/meshtag.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathsym.h>
#include <quillon/pvmathtags.h>

#include "bench_started.h"

namespace {

constexpr int kHalf = 500000; // 1M vertices in mirrored pairs
constexpr int kSide = 1000;   // 1000 x 1000 quads

// 500,000 random points with x > 0 and their mirror images across x = 0,
// shuffled, as the vertices of a mesh without polygons.
struct MirroredCloud
{
    Mesh* mesh = nullptr;
    std::vector<std::array<float, 3>> points;
    MirroredCloud()
    {
        QuillonBenchStarted();
        VMathStartup();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.01f, 100.0f);
        for (int i = 0; i < kHalf; ++i) {
            const std::array<float, 3> p{u(rng), u(rng) - 50.0f, u(rng) - 50.0f};
            points.push_back(p);
            points.push_back({-p[0], p[1], p[2]});
        }
        std::shuffle(points.begin(), points.end(), rng);
        mesh = MeshCreate();
        MeshBatchBegin(mesh);
        for (const auto& p : points) {
            const double d[3] = {p[0], p[1], p[2]};
            MeshNewVertex(mesh, d);
        }
        MeshBatchEnd(mesh);
    }
    ~MirroredCloud()
    {
        MeshDestroy(mesh);
        VMathShutdown();
    }
};

void BM_SymmetryBuild(benchmark::State& state)
{
    MirroredCloud cloud;
    MeshSym* sym = MeshSMValidate(cloud.mesh);
    for (auto _ : state) {
        MeshChangeEvent(cloud.mesh, 0x20); // positions changed: the next request rebuilds
        sym = MeshSMValidate(cloud.mesh);
        benchmark::DoNotOptimize(sym);
    }
    int paired = 0;
    for (int i = 0; i < MeshNumVrts(cloud.mesh); ++i)
        paired += MeshSymVertex(sym, MeshVrtByIndex(cloud.mesh, static_cast<uint32_t>(i))) ? 1 : 0;
    state.counters["paired"] = paired;
}
BENCHMARK(BM_SymmetryBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

struct CloudAdaptor
{
    const std::vector<std::array<float, 3>>& points;
    size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(size_t i, size_t dim) const { return points[i][dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};
using KDTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, CloudAdaptor>, CloudAdaptor, 3>;

// The same pairing: a tree of all points, then for each point its nearest
// neighbour to the mirror image, taken when within the tolerance.
void BM_NanoflannPairing(benchmark::State& state)
{
    MirroredCloud cloud;
    int paired = 0;
    for (auto _ : state) {
        CloudAdaptor adaptor{cloud.points};
        KDTree tree(3, adaptor, nanoflann::KDTreeSingleIndexAdaptorParams(8));
        tree.buildIndex();
        std::vector<int> mirror(cloud.points.size(), -1);
        paired = 0;
        for (size_t i = 0; i < cloud.points.size(); ++i) {
            if (mirror[i] >= 0)
                continue;
            const auto& p = cloud.points[i];
            const float m[3] = {-p[0], p[1], p[2]};
            uint32_t index = 0;
            float distance = 0.0f;
            tree.knnSearch(m, 1, &index, &distance);
            const float tolerance = 10.0f * static_cast<float>(VToleranceF(m));
            if (distance <= tolerance * tolerance && mirror[index] < 0) {
                mirror[i] = static_cast<int>(index);
                mirror[index] = static_cast<int>(i);
                paired += 2;
            }
        }
        benchmark::DoNotOptimize(mirror.data());
    }
    state.counters["paired"] = paired;
}
BENCHMARK(BM_NanoflannPairing)->Unit(benchmark::kMillisecond)->Iterations(3);

// One million quads, tagged with 100 materials in turn.
struct TaggedGrid
{
    Mesh* mesh = nullptr;
    std::vector<MeshVertex*> vertices;
    TaggedGrid()
    {
        QuillonBenchStarted();
        VMathStartup();
        mesh = MeshCreate();
        MeshBatchBegin(mesh);
        vertices = QuillonBenchGrid(mesh, kSide);
        for (int i = 0; i < MeshNumPols(mesh); ++i)
            PTagSet(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), MESH_TAG_MATERIAL,
                    ("material" + std::to_string(i % 100)).c_str());
        MeshBatchEnd(mesh);
    }
    ~TaggedGrid()
    {
        MeshDestroy(mesh);
        VMathShutdown();
    }
};

void BM_MeshMaterialList(benchmark::State& state)
{
    TaggedGrid grid;
    uint32_t count = 0;
    for (auto _ : state) {
        MeshChangeEvent(grid.mesh, 0x4); // tags changed: the lists are counted again
        count = MeshMaterialList(MeshMPValidate(grid.mesh))->count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["materials"] = count;
}
BENCHMARK(BM_MeshMaterialList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdMapCount(benchmark::State& state)
{
    TaggedGrid grid;
    size_t count = 0;
    for (auto _ : state) {
        std::map<std::string, int> counts;
        const int n = MeshNumPols(grid.mesh);
        for (int i = 0; i < n; ++i) {
            MeshPolygon* p = MeshPolByIndex(grid.mesh, static_cast<uint32_t>(i));
            if (p->head.marks & 0x8000)
                continue;
            if (const char* tag = PTagGet(p, MESH_TAG_MATERIAL))
                ++counts[tag];
        }
        count = counts.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["materials"] = static_cast<double>(count);
}
BENCHMARK(BM_StdMapCount)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeshParts(benchmark::State& state)
{
    TaggedGrid grid;
    int parts = 0;
    for (auto _ : state) {
        // Renumbered, with the interconnect made again outside the timing:
        // only the flood fill of the parts is measured.
        state.PauseTiming();
        MeshChangeEvent(grid.mesh, 0x2);
        MeshICValidate(grid.mesh);
        MeshElementIndex* index = MeshIndexValidate(grid.mesh);
        state.ResumeTiming();
        parts = MeshElementPartCount(index);
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = parts;
}
BENCHMARK(BM_MeshParts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnionFindParts(benchmark::State& state)
{
    TaggedGrid grid;
    std::unordered_map<MeshVertex*, int> index;
    for (size_t i = 0; i < grid.vertices.size(); ++i)
        index[grid.vertices[i]] = static_cast<int>(i);
    int parts = 0;
    for (auto _ : state) {
        std::vector<int> parent(grid.vertices.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int x) {
            while (parent[static_cast<size_t>(x)] != x) {
                parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
                x = parent[static_cast<size_t>(x)];
            }
            return x;
        };
        const int n = MeshNumPols(grid.mesh);
        for (int i = 0; i < n; ++i) {
            MeshPolygon* p = MeshPolByIndex(grid.mesh, static_cast<uint32_t>(i));
            const int first = find(index[p->vertexList[0]]);
            for (int k = 1; k < p->vertexCount; ++k) {
                const int other = find(index[p->vertexList[k]]);
                if (other != first)
                    parent[static_cast<size_t>(other)] = first;
            }
        }
        parts = 0;
        for (size_t i = 0; i < parent.size(); ++i)
            parts += find(static_cast<int>(i)) == static_cast<int>(i) ? 1 : 0;
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = parts;
}
BENCHMARK(BM_UnionFindParts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
