// font_fuzz.cpp -- libFuzzer target for the Type 1 font reader and the
// charstring interpreter. The first input byte picks what the rest is
// (FuzzInputFont in font_writer.h): with an even byte a font file, whose
// codes 0-255 are all built; with an odd byte the program of glyph "B",
// which is built.
// Every input must end in a font and glyphs or a failure code, never a
// crash, a hang or a read out of bounds.
//
// Build and run as block_fuzz.cpp describes, with the target sollum_font_fuzz:
//   cmake --build build/fuzz --target sollum_font_fuzz
//   mkdir -p build/fuzz/font-corpus
//   build/fuzz/bin/sollum_font_fuzz build/fuzz/font-corpus sollum/fuzz/font-seeds -max_total_time=300
// Inputs that failed are kept as regression cases in sollum/tests/data/font.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/font.h>

#include "../../testsupport/font_writer.h"

namespace {

int Line(void*, int, int, int, int, int)
{
    return 0;
}

int Curve(void*, int, int, int, int, int, int, int, int, int)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        CkptInitialize();
        const char* folder = getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/font_fuzz." + std::to_string(getpid());
    }();
    if (size < 1)
        return 0;
    const std::string bytes = fonttest::FuzzInputFont(std::string(reinterpret_cast<const char*>(data), size));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    CkptBoundary([&] {
        OFont* font = OFontLoad(path.c_str());
        if (!font)
            return;
        for (int code = (data[0] & 1) ? 'B' : 0; code < 256; ++code) {
            CkptBoundary([&] { OFontBuildChar(font, code, Line, Curve, nullptr); });
            if (data[0] & 1)
                break;
        }
        OFontDestroy(font);
    });
    return 0;
}
