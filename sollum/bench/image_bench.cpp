// Images: resampling a 4096 x 4096 RGBA image on 1 to 8 threads (the
// thread count is set through the calling thread's processor affinity, which
// the resampler's threads inherit), and per-pixel conversion throughput.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/mt.h>
#include <sollum/resample.h>
#include <sollum/xcom.h>

namespace {

struct ImageSetup
{
    // The checkpoint stack of the thread comes on first use.
    ImageSetup() { ImageStartup(); }
} s_imageSetup;

void* Filled(int format, int w, int h)
{
    void* image = ImageCreate(format, w, h);
    void* write = XObjectMorph(image, GUIDLookup(ZT_GUID_IMAGEWRITE));
    std::vector<uint8_t> line(static_cast<size_t>(w) * static_cast<size_t>(PixelFormatBytes(format)));
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(y) * 17);
        ImageSetLine(write, y, format, line.data());
    }
    XObjectRelease(write);
    return image;
}

// Limits the calling thread (and the threads it starts) to n processors.
class Affinity
{
public:
    explicit Affinity(int n)
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t set;
        CPU_ZERO(&set);
        int added = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && added < n; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &set);
                ++added;
            }
        ok_ = added == n && sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~Affinity() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};

// args: threads, mode, destination size
void BM_Resample4096(benchmark::State& state)
{
    static void* src = Filled(ZT_PIXFMT_RGBA, 4096, 4096);
    const int threads = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int size = static_cast<int>(state.range(2));
    Affinity affinity(threads);
    if (!affinity.ok()) {
        state.SkipWithError("not enough processors");
        return;
    }
    void* dst = ImageCreate(ZT_PIXFMT_RGBA, size, size);
    for (auto _ : state)
        ImageResample(dst, src, mode, 0, 0, 1, 1);
    XObjectRelease(dst);
    state.counters["Mpixel/s"] = benchmark::Counter(
        4096.0 * 4096.0 / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample4096)
    ->ArgNames({"threads", "mode", "size"})
    ->ArgsProduct({{1, 2, 4, 8}, {RESAMPLE_BOX, RESAMPLE_GAUSSIAN}, {1024}})
    ->Args({1, RESAMPLE_NEAREST, 8192})
    ->Args({8, RESAMPLE_NEAREST, 8192})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference for the scaling of BM_Resample4096: the same separable work
// (a horizontal pass over every source line into float rows, a vertical pass
// over every destination line) with the lines split statically into one
// band per thread and nothing shared but the rows between the passes. Its
// time on n threads against 1 thread is the machine's ceiling for this work.
// args: threads, taps per destination pixel in each direction
void BM_ResampleStaticSplit(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int taps = static_cast<int>(state.range(1));
    Affinity affinity(threads);
    if (!affinity.ok()) {
        state.SkipWithError("not enough processors");
        return;
    }
    constexpr int kSrc = 4096, kDst = 1024, kStep = kSrc / kDst;
    std::vector<uint8_t> pixels(static_cast<size_t>(kSrc) * kSrc * 4); // as Filled makes them
    for (size_t y = 0; y < kSrc; ++y)
        for (size_t i = 0; i < kSrc * 4; ++i)
            pixels[y * kSrc * 4 + i] = static_cast<uint8_t>(i * 31 + y * 17);
    std::vector<float> rows(static_cast<size_t>(kSrc) * kDst * 4);
    std::vector<uint8_t> out(static_cast<size_t>(kDst) * kDst * 4);
    const float w = 1.0f / static_cast<float>(taps);
    auto horizontal = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kDst; ++x)
                for (int c = 0; c < 4; ++c) {
                    double sum = 0;
                    for (int k = 0; k < taps; ++k) {
                        const int sx = std::min(kSrc - 1, x * kStep + k - taps / 2 + kStep / 2);
                        sum += w * pixels[(static_cast<size_t>(y) * kSrc + std::max(0, sx)) * 4 + c];
                    }
                    rows[(static_cast<size_t>(y) * kDst + x) * 4 + c] = static_cast<float>(sum);
                }
    };
    auto vertical = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int i = 0; i < kDst * 4; ++i) {
                float sum = 0;
                for (int k = 0; k < taps; ++k) {
                    const int sy = std::max(0, std::min(kSrc - 1, y * kStep + k - taps / 2 + kStep / 2));
                    sum += w * rows[static_cast<size_t>(sy) * kDst * 4 + static_cast<size_t>(i)];
                }
                out[static_cast<size_t>(y) * kDst * 4 + static_cast<size_t>(i)] =
                    static_cast<uint8_t>(std::min(255.0f, sum + 0.5f));
            }
    };
    auto split = [&](int lines, auto&& pass) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] { pass(lines * t / threads, lines * (t + 1) / threads); });
        for (std::thread& th : pool)
            th.join();
    };
    for (auto _ : state) {
        split(kSrc, horizontal);
        split(kDst, vertical);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        4096.0 * 4096.0 / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleStaticSplit)
    ->ArgNames({"threads", "taps"})
    ->ArgsProduct({{1, 2, 4, 8}, {4, 12}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Resample4096_ST(benchmark::State& state)
{
    static void* src = Filled(ZT_PIXFMT_RGBA, 4096, 4096);
    void* dst = ImageCreate(ZT_PIXFMT_RGBA, 1024, 1024);
    for (auto _ : state)
        ImageResample_ST(dst, src, RESAMPLE_GAUSSIAN, 0, 0, 1, 1);
    XObjectRelease(dst);
    state.counters["Mpixel/s"] = benchmark::Counter(
        4096.0 * 4096.0 / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample4096_ST)->Unit(benchmark::kMillisecond);

// One pixel read through the get-pixel slot: args image format, requested.
void BM_GetPixel(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const int requested = static_cast<int>(state.range(1));
    void* image = Filled(format, 256, 256);
    alignas(16) uint8_t out[16];
    for (auto _ : state) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ImageGetPixel(image, x, y, requested, out);
        benchmark::DoNotOptimize(out);
    }
    XObjectRelease(image);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_GetPixel)->ArgNames({"image", "as"})->Args({4, 12})->Args({12, 4})->Args({1, 4})->Args({3, 3});

// One pixel written through the set-pixel slot: args image format, given.
void BM_SetPixel(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const int given = static_cast<int>(state.range(1));
    void* image = Filled(format, 256, 256);
    void* write = XObjectMorph(image, GUIDLookup(ZT_GUID_IMAGEWRITE));
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ImageSetPixel(write, x, y, given, value);
    XObjectRelease(write);
    XObjectRelease(image);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_SetPixel)->ArgNames({"image", "given"})->Args({4, 12})->Args({1, 12})->Args({12, 12});

// Whole lines: args source, destination format.
void BM_LineTranslate(benchmark::State& state)
{
    const int src = static_cast<int>(state.range(0));
    const int dst = static_cast<int>(state.range(1));
    constexpr int n = 4096;
    std::vector<uint8_t> in(n * 16, 100), out(n * 16), scratch(n * 16);
    for (auto _ : state) {
        ImageLineTranslate(in.data(), out.data(), scratch.data(), src, dst, n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LineTranslate)
    ->ArgNames({"from", "to"})
    ->Args({4, 12})
    ->Args({12, 4})
    ->Args({1, 12})
    ->Args({12, 1})
    ->Args({3, 4});

} // namespace
