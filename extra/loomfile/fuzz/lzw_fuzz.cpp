// lzw_fuzz.cpp -- libFuzzer target for the LZW decoder alone: the first byte
// chooses the minimum code size (0 to 15), the next two the output room (1
// to 4096), the fourth the sub-block length (1 to 255); the rest is the code
// stream. Every input must decode without a sanitizer report and end: each
// call that answers true writes a byte or finishes a sub-block or the stream.
//
// Build and run as sollum/fuzz/block_fuzz.cpp describes:
//   cmake --build build/fuzz --target loomfile_lzw_fuzz loomfile_gif_fuzz
//   mkdir -p build/fuzz/lzw-corpus build/fuzz/gif-corpus
//   build/fuzz/bin/loomfile_lzw_fuzz build/fuzz/lzw-corpus -max_total_time=300
//   build/fuzz/bin/loomfile_gif_fuzz build/fuzz/gif-corpus extra/loomfile/fuzz/seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <loomfile/lzw.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int codeSize = data[0] % 16;
    const int32_t room = 1 + ((data[1] | (data[2] << 8)) % 4096);
    const size_t chunk = 1 + data[3] % 255;
    data += 4;
    size -= 4;
    CGIFLzwDecoder lzw;
    lzw.initialize(codeSize);
    std::vector<uint8_t> out(static_cast<size_t>(room)); // exactly sized for AddressSanitizer
    size_t written = 0, calls = 0, blocks = 0;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = chunk < size - at ? chunk : size - at;
        memcpy(lzw.setInput(static_cast<int32_t>(n)), data + at, n);
        ++blocks;
        int32_t count = room;
        while (lzw.decode(out.data(), count)) {
            if (count < 0 || count > room)
                abort();
            written += static_cast<size_t>(count);
            ++calls;
            // Every answer but the last of a sub-block writes something.
            if (calls > written + blocks + 1)
                abort();
            count = room;
        }
    }
    return 0;
}
