// eulumdat_fuzz.cpp -- libFuzzer target for the EULUMDAT reader: the header
// and data reads of each input, then samples at C and gamma angles taken
// from the input's bytes (beyond the usual ranges too). Every input must end
// without a sanitizer report. Build and run as ies_fuzz.cpp describes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "input_file.h"

#include <lumenfile/eulumdat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("in.ldt", data, size);
    if (path.empty())
        return 0;
    EULUMDATStream in;
    EULUMDATProfile profile;
    if (!in.open(path.c_str()) || EULUMDATReadHeader(in, profile) != ZTe_OK)
        return 0;
    EULUMDATReadData(in, profile);
    volatile double sink = 0.0;
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const double c = (static_cast<int>(data[i]) - 64) * 3.0;
        const double gamma = (static_cast<int>(data[i + 1]) - 32) * 1.5;
        sink = sink + EULUMDATSample(profile, c, gamma);
    }
    for (int y = 0; y < 256; ++y)
        sink = sink + EULUMDATSample(profile, 0.0, y * 180.0 / 256);
    (void)sink;
    return 0;
}
