// Outline fonts: glyphs built per second from a Type 1 font file (Nimbus
// Sans of fonts-urw-base35) and from an installed font (DejaVu Sans), the
// outlines handed to callbacks that only count the segments.
#include <benchmark/benchmark.h>

#include <sollum/ckpt.h>
#include <sollum/font.h>

namespace {

void StartThread()
{
    static const bool started = [] {
        CkptInitialize();
        return true;
    }();
    (void)started;
}

int CountLine(void* user, int, int, int, int, int)
{
    ++*static_cast<long*>(user);
    return 0;
}

int CountCurve(void* user, int, int, int, int, int, int, int, int, int)
{
    ++*static_cast<long*>(user);
    return 0;
}

// Builds the printable Latin-1 codes in turn.
void BuildGlyphs(benchmark::State& state, const char* id)
{
    StartThread();
    OFont* font = OFontLoad(id);
    if (!font) {
        state.SkipWithError("the font does not open");
        return;
    }
    long segments = 0;
    int code = 32;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OFontBuildChar(font, code, CountLine, CountCurve, &segments));
        code = code == 126 ? 160 : code == 255 ? 32 : code + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["segments/glyph"] = double(segments) / double(state.iterations());
    OFontDestroy(font);
}

void BM_Type1Glyphs(benchmark::State& state)
{
    BuildGlyphs(state, "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
}
BENCHMARK(BM_Type1Glyphs);

void BM_SystemGlyphs(benchmark::State& state)
{
    BuildGlyphs(state, "@T:DejaVu Sans 400:2048 0 0 400 0 0 34 DejaVu Sans");
}
BENCHMARK(BM_SystemGlyphs);

// Reading a whole Type 1 file: recognising, decrypting and parsing.
void BM_Type1Read(benchmark::State& state)
{
    StartThread();
    for (auto _ : state) {
        OFont* font = OFontLoad("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
        if (!font) {
            state.SkipWithError("the font does not open");
            return;
        }
        OFontDestroy(font);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Type1Read);

} // namespace
