// Costs of the multiresolution nets over a 10k-quad cage: building the
// position net at levels 3, 5 and 8 (time, and bytes per cage quad as a
// counter), a refresh after moving 1% of the vertices against a full
// rebuild, node walks per second, and as the reference a plain array-based
// Catmull-Clark refinement of the same cage to the same level.
//
// Full grids keep every quad of every level, which at level 5 and above
// outgrows memory on a 10k-quad cage (4^(L-1) quads per corner): they are
// measured at level 3 and on a 2.5k-quad cage at level 5; adaptive grids
// (regular regions stay patches) at 3, 5 and 8 on the full cage.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/psub.h>
#include <quillon/ptch.h>
#include <quillon/pvmath.h>

#include "../src/psub_internal.h"
#include "bench_started.h"

namespace {

constexpr int kSide = 100; // 10 000 quads

struct Cage
{
    Mesh* mesh = nullptr;
    std::vector<MeshVertex*> vertices;
    PolyType* psub = nullptr;
    int side = kSide;

    Cage(int level, int multi, int cageSide = kSide)
        : side(cageSide)
    {
        QuillonBenchStarted();
        PVMathStartup();
        mesh = MeshCreate();
        psub = PolyTypeCodeLookup(POLY_PSUBDIV);
        PolyTypeLevels* l = PolyTypeGetLevels(mesh);
        l->subdivLevel[0] = level;
        l->currentLevel = level;
        l->multiReso = multi;
        vertices = QuillonBenchGrid(mesh, side, psub);
        // Small bumps so that the rules do real work.
        for (size_t i = 0; i < vertices.size(); ++i) {
            double p[3];
            MeshVertexPos(mesh, vertices[i], p);
            p[2] = 0.1 * static_cast<double>((i * 7919) % 13) / 13.0;
            MeshVertexSet(mesh, vertices[i], p);
        }
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    }
    ~Cage()
    {
        MeshDestroy(mesh);
        PVMathShutdown();
    }
    PSUBMeta* Validate() { return static_cast<PSUBMeta*>(MeshMetaValidate(psub->meta, mesh)); }
    double BytesPerQuad()
    {
        PSNet* net = Validate()->posNet;
        const double bytes = static_cast<double>(net->quadCount) * sizeof(PSQuad)
            + static_cast<double>(PSNodeCount(net)) * (sizeof(PSNode) + sizeof(void*));
        return bytes / (static_cast<double>(side) * side);
    }
};

void BuildNet(benchmark::State& state, int level, int multi, int side)
{
    Cage cage(level, multi, side);
    for (auto _ : state) {
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        benchmark::DoNotOptimize(cage.Validate());
    }
    state.counters["bytes/cage quad"] = cage.BytesPerQuad();
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BuildFull3(benchmark::State& state)
{
    BuildNet(state, 3, 1, kSide);
}
BENCHMARK(BuildFull3)->Unit(benchmark::kMillisecond);

void BuildFull5Small(benchmark::State& state)
{
    BuildNet(state, 5, 1, kSide / 2);
}
BENCHMARK(BuildFull5Small)->Unit(benchmark::kMillisecond);

void BuildAdaptive(benchmark::State& state)
{
    BuildNet(state, static_cast<int>(state.range(0)), 0, kSide);
}
BENCHMARK(BuildAdaptive)->Arg(3)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// One percent of the vertices, spread over the cage, moved and refreshed.
void RefreshOnePercent(benchmark::State& state)
{
    Cage cage(3, 1);
    cage.Validate();
    std::vector<MeshVertex*> moved;
    for (size_t i = 0; i < cage.vertices.size(); i += 100)
        moved.push_back(cage.vertices[i]);
    double z = 0;
    for (auto _ : state) {
        z += 0.001;
        for (MeshVertex* v : moved) {
            double p[3];
            MeshVertexPos(cage.mesh, v, p);
            p[2] = z;
            MeshVertexSet(cage.mesh, v, p);
            MeshMarkVertex(v, MESH_MARK_DELTA);
        }
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
        benchmark::DoNotOptimize(cage.Validate());
    }
}
BENCHMARK(RefreshOnePercent)->Unit(benchmark::kMillisecond);

void FullPositionPass(benchmark::State& state)
{
    Cage cage(3, 1);
    cage.Validate();
    for (auto _ : state) {
        MeshChangeEvent(cage.mesh, MESH_CHANGE_VIRTUAL);
        benchmark::DoNotOptimize(cage.Validate());
    }
}
BENCHMARK(FullPositionPass)->Unit(benchmark::kMillisecond);

int CountNode(void* user, MeshPolygon*, PSNode*, PSQuad*, int, float*, float*, float*, float)
{
    ++*static_cast<int64_t*>(user);
    return 0;
}

void NodeWalk(benchmark::State& state)
{
    Cage cage(3, 1);
    cage.Validate();
    int64_t nodes = 0;
    for (auto _ : state)
        PSUBEnumerateNodes(cage.mesh, 0, CountNode, 0, &nodes);
    state.SetItemsProcessed(nodes);
}
BENCHMARK(NodeWalk)->Unit(benchmark::kMillisecond);

// --- The reference: array-based Catmull-Clark refinement of the quads ---------------

struct Plain
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 4>> quads;
};

Plain Step(const Plain& in)
{
    Plain out;
    const size_t nv = in.points.size();
    std::map<std::pair<int, int>, int> edgeIndex;
    std::vector<std::pair<int, int>> edges;
    std::vector<std::vector<int>> edgeFaces;
    std::vector<std::array<int, 4>> faceEdges(in.quads.size());
    for (size_t f = 0; f < in.quads.size(); ++f)
        for (int k = 0; k < 4; ++k) {
            int a = in.quads[f][k], b = in.quads[f][(k + 1) % 4];
            std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = edgeIndex.find(key);
            int e;
            if (it == edgeIndex.end()) {
                e = static_cast<int>(edges.size());
                edgeIndex.emplace(key, e);
                edges.push_back(key);
                edgeFaces.emplace_back();
            } else {
                e = it->second;
            }
            edgeFaces[static_cast<size_t>(e)].push_back(static_cast<int>(f));
            faceEdges[f][k] = e;
        }
    std::vector<std::array<double, 3>> face(in.quads.size());
    for (size_t f = 0; f < in.quads.size(); ++f)
        for (int c = 0; c < 3; ++c)
            face[f][c] = 0.25
                * (in.points[in.quads[f][0]][c] + in.points[in.quads[f][1]][c] + in.points[in.quads[f][2]][c]
                   + in.points[in.quads[f][3]][c]);
    std::vector<std::array<double, 3>> edgePoint(edges.size());
    std::vector<int> boundary(nv, 0);
    std::vector<std::array<double, 3>> sumF(nv), sumE(nv), sumB(nv);
    std::vector<int> valence(nv, 0), faces(nv, 0);
    for (size_t e = 0; e < edges.size(); ++e) {
        const auto& a = in.points[static_cast<size_t>(edges[e].first)];
        const auto& b = in.points[static_cast<size_t>(edges[e].second)];
        const bool border = edgeFaces[e].size() != 2;
        for (int c = 0; c < 3; ++c) {
            const double mid = 0.5 * (a[c] + b[c]);
            edgePoint[e][c] = border ? mid
                                     : 0.25
                    * (a[c] + b[c] + face[static_cast<size_t>(edgeFaces[e][0])][c]
                       + face[static_cast<size_t>(edgeFaces[e][1])][c]);
        }
        for (int end = 0; end < 2; ++end) {
            const size_t v = static_cast<size_t>(end ? edges[e].second : edges[e].first);
            const auto& o = end ? a : b;
            valence[v]++;
            for (int c = 0; c < 3; ++c)
                sumE[v][c] += o[c];
            if (border) {
                boundary[v]++;
                for (int c = 0; c < 3; ++c)
                    sumB[v][c] += o[c];
            }
        }
    }
    for (size_t f = 0; f < in.quads.size(); ++f)
        for (int k = 0; k < 4; ++k) {
            const size_t v = static_cast<size_t>(in.quads[f][k]);
            faces[v]++;
            for (int c = 0; c < 3; ++c)
                sumF[v][c] += face[f][c];
        }
    out.points.resize(nv + edges.size() + in.quads.size());
    for (size_t v = 0; v < nv; ++v) {
        const double n = valence[v];
        for (int c = 0; c < 3; ++c) {
            const double p = in.points[v][c];
            if (boundary[v] >= 2)
                out.points[v][c] = boundary[v] == 2 && faces[v] > 1 ? 0.75 * p + 0.125 * sumB[v][c] : p;
            else
                out.points[v][c] = sumF[v][c] / (n * n) + sumE[v][c] / (n * n) + p * (n - 2) / n;
        }
    }
    for (size_t e = 0; e < edges.size(); ++e)
        out.points[nv + e] = edgePoint[e];
    for (size_t f = 0; f < in.quads.size(); ++f)
        out.points[nv + edges.size() + f] = face[f];
    const int base = static_cast<int>(nv + edges.size());
    for (size_t f = 0; f < in.quads.size(); ++f)
        for (int k = 0; k < 4; ++k) {
            const int ek = static_cast<int>(nv) + faceEdges[f][k];
            const int ep = static_cast<int>(nv) + faceEdges[f][(k + 3) % 4];
            out.quads.push_back({in.quads[f][k], ek, base + static_cast<int>(f), ep});
        }
    return out;
}

void PlainRefinement(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    Plain cage;
    const int row = kSide + 1;
    for (int i = 0; i < row * row; ++i)
        cage.points.push_back({double(i % row), double(i / row), 0.1 * double((i * 7919) % 13) / 13.0});
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            cage.quads.push_back({y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x});
    size_t bytes = 0;
    for (auto _ : state) {
        Plain p = cage;
        for (int l = 0; l < level; ++l)
            p = Step(p);
        bytes = p.points.size() * sizeof(p.points[0]) + p.quads.size() * sizeof(p.quads[0]);
        benchmark::DoNotOptimize(p.points.data());
    }
    state.counters["bytes/cage quad"] = static_cast<double>(bytes) / (kSide * kSide);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(PlainRefinement)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
