// loomfile_bench.cpp -- decoding speed of GIF files: the LZW decoder alone
// and the whole load (decoder plus index writes into the fake engine's
// image) on a 4096 x 4096 image, ImageMagick reading the same file, and
// recognition of a 300-frame animation against decoding all its frames.
// Results per pixel: divide the time by the pixel count in the label.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gif_maker.h>
#include <loomfile/lzw.h>
#include <magick.h>
#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

namespace {

const int kSide = 4096;

// A picture of smooth areas and noise, as photographs reduced to 256 colours.
std::vector<uint8_t> Picture(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = ((seed >> 16) & 7) == 0 ? static_cast<int>((seed >> 20) & 3) : 0;
            out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(((x / 16) ^ (y / 24)) + noise);
        }
    return out;
}

struct Files
{
    Files()
    {
        const std::vector<uint8_t> pixels = Picture(kSide, kSide, 7);
        stream = gifmake::Lzw(pixels, 8);
        gifmake::Image image;
        image.w = kSide;
        image.h = kSide;
        image.data = stream;
        folder.write("big.gif",
                     gifmake::Header() + gifmake::Screen(kSide, kSide, gifmake::Palette(256))
                         + gifmake::ImageBlock(image) + ";");
        std::string anim = gifmake::Header() + gifmake::Screen(320, 240, gifmake::Palette(256));
        for (int frame = 0; frame < 300; ++frame) {
            gifmake::Image f;
            f.w = 320;
            f.h = 240;
            f.indices = Picture(320, 240, static_cast<uint32_t>(frame));
            frames.push_back(gifmake::Lzw(f.indices, 8));
            f.data = frames.back();
            anim += gifmake::Control(-1) + gifmake::ImageBlock(f);
        }
        folder.write("anim.gif", anim + ";");
    }
    ztfake::TempFolder folder;
    std::string stream;
    std::vector<std::string> frames;
};

Files& Shared()
{
    static Files* files = new Files;
    return *files;
}

size_t DecodeStream(const std::string& stream)
{
    CGIFLzwDecoder lzw;
    lzw.initialize(8);
    uint8_t out[4096];
    size_t total = 0;
    for (size_t at = 0; at < stream.size(); at += 255) {
        const size_t n = std::min<size_t>(255, stream.size() - at);
        memcpy(lzw.setInput(static_cast<int32_t>(n)), stream.data() + at, n);
        int32_t count = sizeof out;
        while (lzw.decode(out, count)) {
            total += static_cast<size_t>(count);
            count = sizeof out;
        }
    }
    return total;
}

void BM_LzwDecode4096(benchmark::State& state)
{
    const std::string& stream = Shared().stream;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeStream(stream));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel("16777216 pixels");
}
BENCHMARK(BM_LzwDecode4096)->Unit(benchmark::kMillisecond);

struct Loader
{
    Loader() { engine.service<ztfake::LogService>().addSubsystem("io-status"); }
    ztfake::Engine engine;
    ztfake::PluginFile plugin{LOOMFILE_MODULE, engine};
};

void BM_LoadWithIndexWrites4096(benchmark::State& state)
{
    const std::string path = Shared().folder.path("big.gif");
    Loader l;
    for (auto _ : state) {
        ztfake::Hold loader(l.plugin.spawn("GIF", ztfake::Guid(ZT_GUID_LOADER)));
        ztfake::LoadRun run = ztfake::RunLoader(loader.get(), path.c_str());
        if (run.loaded != ZTe_OK)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel("16777216 pixels, fake engine image");
}
BENCHMARK(BM_LoadWithIndexWrites4096)->Unit(benchmark::kMillisecond);

void BM_ImageMagickRead4096(benchmark::State& state)
{
    const std::string magick = MagickConverter();
    if (magick.empty()) {
        state.SkipWithError("no ImageMagick");
        return;
    }
    const std::string cmd = magick + " '" + Shared().folder.path("big.gif") + "' -depth 8 gray:/dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(system(cmd.c_str()));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel("16777216 pixels, process included");
}
BENCHMARK(BM_ImageMagickRead4096)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecognizeAnimation300(benchmark::State& state)
{
    const std::string path = Shared().folder.path("anim.gif");
    Loader l;
    const ZtGUID loaderGuid = ztfake::Guid(ZT_GUID_LOADER);
    for (auto _ : state) {
        ztfake::Hold instance(l.plugin.spawn("GIF", loaderGuid));
        void* out = nullptr;
        static_cast<IZtUnknown*>(instance.get())->table->Query(instance.get(), &loaderGuid, &out);
        auto* loader = static_cast<IZtLoader*>(out);
        ZtLoadRequest request{};
        request.path = path.c_str();
        benchmark::DoNotOptimize(loader->table->Recognize(loader, &request));
        loader->table->Cleanup(loader, &request);
        ztfake::ReleaseIfc(loader);
    }
    state.SetLabel("300 frames of 320 x 240");
}
BENCHMARK(BM_RecognizeAnimation300)->Unit(benchmark::kMicrosecond);

void BM_DecodeAnimation300(benchmark::State& state)
{
    const std::vector<std::string>& frames = Shared().frames;
    for (auto _ : state)
        for (const std::string& f : frames)
            benchmark::DoNotOptimize(DecodeStream(f));
    state.SetLabel("300 frames of 320 x 240, LZW only");
}
BENCHMARK(BM_DecodeAnimation300)->Unit(benchmark::kMicrosecond);

} // namespace
