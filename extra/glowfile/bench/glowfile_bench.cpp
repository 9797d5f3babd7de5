// Benchmarks of the RGBE format on a 4096 x 2048 float image (a sky-like
// gradient with fine detail): encoding scanlines into a file and decoding
// them back, in megabytes of float pixels per second, with the run-length
// ratio (file bytes over four bytes a pixel) as a counter; and ImageMagick
// reading and writing the same file, for comparison. The codec works one
// scanline at a time: its memory is two line buffers.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include <glowfile/rgbe.h>

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;
constexpr double kFloatBytes = double(kWidth) * kHeight * 12;

// One row of the image: a bright sky fading down, a soft sun, and detail that
// changes every few pixels (as a rendered frame has).
void Row(int y, std::vector<float>& rgb)
{
    rgb.resize(static_cast<size_t>(kWidth) * 3);
    const float v = float(y) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
        const float u = float(x) / kWidth;
        const float d = (u - 0.7f) * (u - 0.7f) + (v - 0.2f) * (v - 0.2f);
        const float sun = 40.0f * expf(-d * 400.0f);
        const float detail = ((x / 3 + y / 5) % 7) * 0.01f;
        rgb[x * 3 + 0] = 0.3f + 0.5f * v + sun + detail;
        rgb[x * 3 + 1] = 0.5f + 0.3f * v + sun * 0.9f + detail;
        rgb[x * 3 + 2] = 0.9f - 0.2f * v + sun * 0.7f;
    }
}

const std::string& FilePath()
{
    static const std::string path = [] {
        std::string p = "/tmp/glowfile_bench_" + std::to_string(getpid()) + ".hdr";
        FILE* f = fopen(p.c_str(), "wb");
        rgbe::WriteHeader(f, 1.0f, kWidth, kHeight);
        std::vector<float> rgb;
        std::vector<uint8_t> planes(static_cast<size_t>(kWidth) * 4);
        for (int y = 0; y < kHeight; ++y) {
            Row(y, rgb);
            rgbe::WriteScanline(f, kWidth, rgb.data(), planes.data());
        }
        fclose(f);
        return p;
    }();
    return path;
}

double FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) : 0.0;
}

void BM_Encode(benchmark::State& state)
{
    // The rows are made before timing; 64 distinct rows are cycled.
    std::vector<std::vector<float>> rows(64);
    for (int y = 0; y < 64; ++y)
        Row(y * (kHeight / 64), rows[static_cast<size_t>(y)]);
    std::vector<uint8_t> planes(static_cast<size_t>(kWidth) * 4);
    long written = 0;
    for (auto _ : state) {
        FILE* out = fopen("/dev/null", "wb");
        rgbe::WriteHeader(out, 1.0f, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            rgbe::WriteScanline(out, kWidth, rows[static_cast<size_t>(y % 64)].data(), planes.data());
        written = ftell(out);
        fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFloatBytes));
    (void)written;
    state.counters["run-length ratio"] = FileSize(FilePath()) / (double(kWidth) * kHeight * 4);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    const std::string& path = FilePath();
    std::vector<uint8_t> planes(static_cast<size_t>(kWidth) * 4);
    std::vector<float> rgb(static_cast<size_t>(kWidth) * 3);
    for (auto _ : state) {
        FILE* in = fopen(path.c_str(), "rb");
        rgbe::Header header;
        int w = 0, h = 0;
        if (!rgbe::ReadHeader(in, &header, &w, &h))
            state.SkipWithError("not an RGBE file");
        for (int y = 0; y < h; ++y)
            rgbe::ReadScanline(in, w, planes.data(), rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        fclose(in);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFloatBytes));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// ImageMagick, timed around the whole command (its start-up included).
void RunMagick(benchmark::State& state, const std::string& command)
{
    if (system("/usr/bin/convert -version > /dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFloatBytes));
}

void BM_MagickDecode(benchmark::State& state)
{
    RunMagick(state,
              "/usr/bin/convert '" + FilePath()
                  + "' -set colorspace sRGB -depth 32 -define quantum:format=floating-point rgb:/dev/null");
}
BENCHMARK(BM_MagickDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The image as raw floats, the input ImageMagick encodes from.
const std::string& RawPath()
{
    static const std::string path = [] {
        std::string p = FilePath() + ".raw";
        FILE* f = fopen(p.c_str(), "wb");
        std::vector<float> rgb;
        for (int y = 0; y < kHeight; ++y) {
            Row(y, rgb);
            fwrite(rgb.data(), sizeof(float), rgb.size(), f);
        }
        fclose(f);
        return p;
    }();
    return path;
}

void BM_MagickEncode(benchmark::State& state)
{
    RunMagick(state,
              "/usr/bin/convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight)
                  + " -depth 32 -define quantum:format=floating-point -endian LSB 'rgb:" + RawPath()
                  + "' -set colorspace RGB '" + FilePath() + ".out.hdr'");
    state.counters["run-length ratio"] = FileSize(FilePath() + ".out.hdr") / (double(kWidth) * kHeight * 4);
    remove((FilePath() + ".out.hdr").c_str());
}
BENCHMARK(BM_MagickEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove(FilePath().c_str());
    remove((FilePath() + ".raw").c_str());
    return 0;
}
