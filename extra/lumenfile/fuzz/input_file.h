// input_file.h -- the fuzz targets' input as a file of the given name in a
// private folder made once per process (the readers take paths).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

// Writes the input; its path, or an empty text when it cannot be written.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        char path[] = "/tmp/lumenfile_fuzz_XXXXXX";
        if (!mkdtemp(path))
            abort();
        return std::string(path);
    }();
    const std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return {};
    const bool written = fwrite(data, 1, size, f) == size;
    fclose(f);
    return written ? path : std::string();
}
