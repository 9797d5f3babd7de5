// Painting and convolution on 1 to 8 threads (the processor count is set
// through the test hook that every reader of it honours):
// - tiled drawing: tiles per second of ImageDrawTiles over a 1024 x 1024
//   instance with one quad per tile;
// - normalise and merge: tiles per second of ImageDrawNormalizeAndMerge
//   with every pixel of every tile accumulated;
// - convolution: Mpixel/s of a 31-tap blur of a 1024 x 1024 float RGBA
//   image, against a naive 2-D loop on one thread.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imagepaint.h>
#include <sollum/imageutil.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/zeze.h>

namespace {

constexpr int kSide = 1024;
constexpr int kTiles = (kSide / IMAGE_TILE_SIZE) * (kSide / IMAGE_TILE_SIZE);

struct PaintSetup
{
    PaintSetup()
    {
        ImageStartup();
        IUtilStartup();
    }
} s_paintSetup;

void* FloatImage(int side)
{
    void* image = ImageCreate(ZT_PIXFMT_FRGBA, side, side);
    const float grey[4] = {0.4f, 0.5f, 0.6f, 1.0f};
    ImageSet(image, grey);
    return image;
}

struct State
{
    float t;
};

const ImageUVQuad* QuadOf(void*, void* item)
{
    return static_cast<const ImageUVQuad*>(item);
}

void Interp(void* user, int stage, int, int, float t)
{
    if (stage == 3)
        static_cast<State*>(user)->t = t;
}

int Pixel(void* user, int, int, float* c, int)
{
    const float t = static_cast<State*>(user)->t;
    c[0] = t;
    c[1] = 1.0f - t;
    c[2] = 0.5f;
    c[3] = 1.0f;
    return IMAGE_PIXEL_ADD;
}

void Shade(void*, int, int, const float* n, float* paint, const float* base)
{
    for (int c = 0; c < 3; ++c)
        paint[c] = n[c] * 0.8f + base[c] * 0.2f;
    paint[3] = n[3];
}

// Drains the events, counts the tiles and frees the images.
void Finish(benchmark::State& state, void* inst, void* base)
{
    PortProcessQueued();
    state.counters["tiles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTiles, benchmark::Counter::kIsRate);
    ImageInstDestroy(inst);
    XObjectRelease(base);
    ZEZE_ProcessorCountOverride(0);
}

void DrawTiles(benchmark::State& state)
{
    ZEZE_ProcessorCountOverride(static_cast<int>(state.range(0)));
    void* base = FloatImage(kSide);
    void* inst = ImageInstCreate(base, 1.0f, IMAGE_BLEND_NORMAL);
    std::vector<ImageUVQuad> quads;
    const float step = static_cast<float>(IMAGE_TILE_SIZE) / kSide;
    for (int ty = 0; ty < kSide / IMAGE_TILE_SIZE; ++ty)
        for (int tx = 0; tx < kSide / IMAGE_TILE_SIZE; ++tx) {
            const float u = tx * step + step * 0.1f, v = ty * step + step * 0.1f, s = step * 0.8f;
            quads.push_back(ImageUVQuad{{{u, v}, {u + s, v + s * 0.1f}, {u + s, v + s}, {u, v + s * 0.9f}},
                                        {u, v, u + s, v + s}});
        }
    State states[8] = {};
    void* users[8];
    for (int i = 0; i < 8; ++i)
        users[i] = &states[i];
    ImageTileDrawData data{0, 0, kSide - 1, kSide - 1, 8, users};
    for (auto _ : state) {
        state.PauseTiming();
        PortProcessQueued();
        for (ImageUVQuad& q : quads)
            ImageDrawTileAddQuad(inst, &q, &q, nullptr);
        state.ResumeTiming();
        ImageDrawTiles(inst, QuadOf, Shade, Pixel, Interp, &data, nullptr);
    }
    Finish(state, inst, base);
}

void NormalizeAndMerge(benchmark::State& state)
{
    ZEZE_ProcessorCountOverride(static_cast<int>(state.range(0)));
    void* base = FloatImage(kSide);
    void* inst = ImageInstCreate(base, 0.7f, IMAGE_BLEND_SCREEN);
    ImageAllocateTiles(inst, 0, 0, kSide - 1, kSide - 1);
    DirectImage* d = ImageRawPointer(inst);
    auto* g = static_cast<EditTileGrid*>(d->editGrid);
    for (auto _ : state) {
        state.PauseTiming();
        PortProcessQueued();
        ImageAllocateTiles(inst, 0, 0, kSide - 1, kSide - 1);
        for (int i = 0; i < g->across * g->down; ++i)
            if (EditTile* t = g->tiles[i]) {
                for (int k = 0; k < IMAGE_TILE_PIXELS; ++k) {
                    t->weights[k] = 2.0f;
                    t->accum[k * 4] = t->accum[k * 4 + 1] = t->accum[k * 4 + 2] = 1.0f;
                    t->accum[k * 4 + 3] = 2.0f;
                }
                t->painted = 1;
            }
        state.ResumeTiming();
        ImageDrawNormalizeAndMerge(inst, Shade, nullptr);
    }
    Finish(state, inst, base);
}

std::vector<float> Kernel31()
{
    std::vector<float> k(31);
    for (int i = 0; i < 31; ++i)
        k[i] = static_cast<float>(16 - (i > 15 ? i - 15 : 15 - i));
    return k;
}

void Convolution(benchmark::State& state)
{
    ZEZE_ProcessorCountOverride(static_cast<int>(state.range(0)));
    void* src = FloatImage(kSide);
    void* dst = FloatImage(kSide);
    const std::vector<float> k = Kernel31();
    for (auto _ : state)
        IUtilConvolution2Pass(src, dst, 31, 31, 4, 0, k.data(), k.data(), 1);
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
    XObjectRelease(src);
    XObjectRelease(dst);
    ZEZE_ProcessorCountOverride(0);
}

// The same filter as a naive 2-D loop over every tap, on one thread.
void ConvolutionNaive(benchmark::State& state)
{
    const int side = 256; // the 2-D loop costs 31 x 31 taps per pixel
    void* src = FloatImage(side);
    void* dst = FloatImage(side);
    DirectImage* s = ImageRawPointer(src);
    DirectImage* d = ImageRawPointer(dst);
    std::vector<float> k = Kernel31();
    float sum = 0;
    for (float v : k)
        sum += v;
    for (float& v : k)
        v /= sum;
    for (auto _ : state) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                float acc[4] = {0, 0, 0, 0}, wsum = 0;
                for (int t = -15; t <= 15; ++t) {
                    if (y + t < 0 || y + t >= side)
                        continue;
                    const auto* row = reinterpret_cast<const float*>(s->table.lines[y + t]);
                    for (int u = -15; u <= 15; ++u) {
                        if (x + u < 0 || x + u >= side)
                            continue;
                        const float w = k[t + 15] * k[u + 15];
                        wsum += w;
                        for (int c = 0; c < 4; ++c)
                            acc[c] += w * row[(x + u) * 4 + c];
                    }
                }
                auto* out = reinterpret_cast<float*>(d->table.lines[y]) + x * 4;
                for (int c = 0; c < 4; ++c)
                    out[c] = acc[c] / wsum;
            }
        benchmark::DoNotOptimize(d->table.lines[0]);
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * side * side / 1e6, benchmark::Counter::kIsRate);
    XObjectRelease(src);
    XObjectRelease(dst);
}

} // namespace

BENCHMARK(DrawTiles)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NormalizeAndMerge)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Convolution)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvolutionNaive)->Unit(benchmark::kMillisecond);
