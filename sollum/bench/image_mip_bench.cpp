// MIP maps: bilinear and trilinear samples per second, on one thread and on
// eight (Google Benchmark's ->Threads; the map is shared, its levels built
// before timing).
#include <benchmark/benchmark.h>

#include <vector>

#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/imageutil.h>
#include <sollum/mipmap.h>
#include <sollum/xcom.h>

namespace {

MIPmap* SharedMap(int filter, float blur)
{
    static struct Setup
    {
        void* image = nullptr;
        Setup()
        {
            ImageStartup();
            IUtilStartup();
            image = ImageCreate(ZT_PIXFMT_RGBA, 1024, 1024);
            void* write = XObjectMorph(image, GUIDLookup(ZT_GUID_IMAGEWRITE));
            std::vector<uint8_t> line(1024 * 4);
            for (int y = 0; y < 1024; ++y) {
                for (size_t i = 0; i < line.size(); ++i)
                    line[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(y) * 17);
                ImageSetLine(write, y, ZT_PIXFMT_RGBA, line.data());
            }
            XObjectRelease(write);
        }
    } setup;
    MIPmap* m = MIPmapCreate(setup.image, MIP_WRAP_REPEAT, MIP_WRAP_REPEAT, filter, blur, 1.0f);
    float out[4];
    for (float fp = 1.0f / 2048; fp <= 1.0f; fp *= 2) // builds every level
        MIPmapSample(m, 0.5f, 0.5f, fp, out);
    return m;
}

void Sample(benchmark::State& state, float blur, float footprint)
{
    static MIPmap* maps[2] = {SharedMap(MIP_FILTER_BILINEAR, 0.0f), SharedMap(MIP_FILTER_BILINEAR, 2.0f)};
    MIPmap* m = maps[blur > 0 ? 1 : 0];
    float out[4];
    float u = 0.013f * static_cast<float>(state.thread_index()), v = 0.37f;
    for (auto _ : state) {
        MIPmapSample(m, u, v, footprint, out);
        benchmark::DoNotOptimize(out);
        u += 0.000731f;
        if (u > 1.0f)
            u -= 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MipBilinear(benchmark::State& state)
{
    Sample(state, 0.0f, 0.0f);
}

void BM_MipTrilinear(benchmark::State& state)
{
    Sample(state, 2.0f, 3.0f / 1024);
}

BENCHMARK(BM_MipBilinear)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MipTrilinear)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
