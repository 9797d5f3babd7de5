// Costs of texture coordinates and displacement in display on a
// one-million-polygon bin: the texture build (coordinates from a UV map,
// tangents, one displacement call per display vertex) and a displacement
// refresh, against writing the same values into one pre-sized vector. The
// mesh's UV derivatives are made before the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include <sollum/hash.h>

#include <quillon/mesh.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathvb.h>

#include "bench_started.h"

namespace {

constexpr int kSide = 1000;

int Displaced(void*)
{
    return 1;
}
void Stale(void*, uint32_t* word, int* valid)
{
    *word = 0;
    *valid = 0; // every request builds again
}
const MeshBinDisplayHooks kHooks = {Displaced, nullptr, Stale, nullptr};

float g_lifted[3];
int Lift(uint32_t, MeshDispSample* s, uint32_t)
{
    if (s->mode == 1) {
        s->maxDisplacement = 0.1;
        return 0;
    }
    g_lifted[0] = s->position[0] + 0.1f * s->normal[0];
    g_lifted[1] = s->position[1] + 0.1f * s->normal[1];
    g_lifted[2] = s->position[2] + 0.1f * s->normal[2] + 0.01f * s->uv[0];
    s->position = g_lifted;
    return 1;
}

struct TexGrid
{
    Mesh* mesh = nullptr;
    MeshOT* ot = nullptr;
    void* key = nullptr;
};

TexGrid& Grid()
{
    static TexGrid g;
    if (!g.mesh) {
        QuillonBenchStarted();
        PVMathStartup();
        MeshSetBinDisplayHooks(&kHooks);
        MeshVBSetDispFunc(Lift);
        MeshVBClientRegister(nullptr, 0, 1, 0);
        g.mesh = MeshCreate();
        MeshBatchBegin(g.mesh);
        const std::vector<MeshVertex*> v = QuillonBenchGrid(g.mesh, kSide);
        VMap* uv = VMapFindPublic(g.mesh, VMAP_TEXTURE, "UV", 1);
        for (size_t i = 0; i < v.size(); ++i) {
            const float value[2] = {static_cast<float>(i % (kSide + 1)) / kSide,
                                    static_cast<float>(i / (kSide + 1)) / kSide};
            VMapSet(uv, v[i], value);
        }
        MeshBatchEnd(g.mesh);
        g.ot = MeshVBValidate(g.mesh);
        // The UV derivatives are the mesh's own cache, made once.
        MeshUVDerivValidate(g.mesh);
        HashCursor cursor;
        g.key = static_cast<MeshOTBin*>(HashIterate(g.ot->tables[1], &cursor, nullptr))->key;
    }
    return g;
}

void BM_TextureBuild(benchmark::State& state)
{
    TexGrid& g = Grid();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            MeshVBValidateTexInfo(g.ot, g.key, 1, nullptr, nullptr, 0, 0x2, 0, "UV", 0, 0));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_TextureBuild)->Unit(benchmark::kMillisecond);

void BM_DisplacementRefresh(benchmark::State& state)
{
    TexGrid& g = Grid();
    MeshVBValidateTexInfo(g.ot, g.key, 1, nullptr, nullptr, 0, 0x2, 0, "UV", 0, 0);
    for (auto _ : state)
        MeshVBDisplaceBin(g.ot, g.key, 1);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DisplacementRefresh)->Unit(benchmark::kMillisecond);

// Coordinates, unit tangents, one displacement call per vertex and the
// displaced positions and normals written into one pre-sized vector.
void BM_TextureVectorBaseline(benchmark::State& state)
{
    const size_t vertices = static_cast<size_t>(kSide) * kSide * 4;
    std::vector<float> out(vertices * (2 + 6 + 6));
    for (auto _ : state) {
        float* p = out.data();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& c : corners) {
                    float position[3] = {x + c[0], y + c[1], 0.0f};
                    float normal[3] = {0.0f, 0.0f, 1.0f};
                    float uv[2] = {(x + c[0]) / kSide, (y + c[1]) / kSide};
                    float tu[3] = {1, 0, 0}, tv[3] = {0, 1, 0};
                    MeshDispSample s = {};
                    s.position = position;
                    s.normal = normal;
                    s.uv = uv;
                    s.tangentU = tu;
                    s.tangentV = tv;
                    Lift(1, &s, 0x2);
                    *p++ = uv[0];
                    *p++ = uv[1];
                    for (float f : tu)
                        *p++ = f;
                    for (float f : tv)
                        *p++ = f;
                    for (int k = 0; k < 3; ++k)
                        *p++ = s.position[k];
                    for (float f : normal)
                        *p++ = f;
                }
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_TextureVectorBaseline)->Unit(benchmark::kMillisecond);

} // namespace
