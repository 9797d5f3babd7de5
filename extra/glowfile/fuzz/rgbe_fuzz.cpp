// rgbe_fuzz.cpp -- libFuzzer target for reading RGBE files as the loader
// "HDR" reads them: the header and resolution line, then every scanline of
// images up to a million pixels, into line buffers of the image's width.
// Every input must end in rows or a failure status, never a crash or a read
// or write out of bounds.
//
// Build and run as sollum/fuzz/block_fuzz.cpp describes, with the target
// glowfile_rgbe_fuzz:
//   cmake --build build/fuzz --target glowfile_rgbe_fuzz
//   mkdir -p build/fuzz/rgbe-corpus
//   build/fuzz/bin/glowfile_rgbe_fuzz build/fuzz/rgbe-corpus extra/glowfile/fuzz/seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include <glowfile/rgbe.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in)
        return 0;
    rgbe::Header header;
    int width = 0, height = 0;
    if (rgbe::ReadHeader(in, &header, &width, &height)
        && static_cast<int64_t>(width) * height <= (int64_t{1} << 20)) {
        // Exactly sized buffers, so that AddressSanitizer sees any overrun.
        std::vector<uint8_t> planes(static_cast<size_t>(width) * 4);
        std::vector<float> rgb(static_cast<size_t>(width) * 3);
        for (int row = 0; row < height; ++row)
            if (rgbe::ReadScanline(in, width, planes.data(), rgb.data()) != rgbe::Status::kOk)
                break;
    }
    fclose(in);
    return 0;
}
