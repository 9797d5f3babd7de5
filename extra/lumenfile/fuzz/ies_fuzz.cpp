// ies_fuzz.cpp -- libFuzzer target for the IES reader: each input is written
// to "in.ies" in a private folder (the name passes the 1986 edition's
// extension rule) and read; a read that succeeds must hold arrays of its
// counts, and the profile is released. Every input must end without a
// sanitizer report and without a leak.
//
// Build and run as sollum/fuzz/block_fuzz.cpp describes:
//   cmake --build build/fuzz --target lumenfile_ies_fuzz lumenfile_eulumdat_fuzz
//   mkdir -p build/fuzz/ies-corpus build/fuzz/ldt-corpus
//   build/fuzz/bin/lumenfile_ies_fuzz build/fuzz/ies-corpus extra/lumenfile/fuzz/seeds -max_total_time=300
//   build/fuzz/bin/lumenfile_eulumdat_fuzz build/fuzz/ldt-corpus extra/lumenfile/fuzz/seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "input_file.h"

#include <lumenfile/ies.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("in.ies", data, size);
    if (path.empty())
        return 0;
    IESProfile profile{};
    if (IESReadFile(path.c_str(), &profile)) {
        // Touch the last value of every array: ASan reports a short one.
        volatile float sink = profile.verticalAngles[profile.verticalCount - 1]
            + profile.horizontalAngles[profile.horizontalCount - 1];
        for (int32_t h = 0; h < profile.horizontalCount; ++h)
            sink = sink + profile.candela[h][profile.verticalCount - 1];
        if (profile.tiltCount > 0)
            sink =
                sink + profile.tiltAngles[profile.tiltCount - 1] + profile.tiltFactors[profile.tiltCount - 1];
        (void)sink;
    }
    IESFreeProfile(&profile);
    return 0;
}
