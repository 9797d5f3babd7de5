// magick.h -- ImageMagick for interoperation tests (test only): the
// converter's command, and what a shell command writes.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// The ImageMagick converter, when a real one is installed; empty otherwise
// (some machines have a stand-in named convert that converts nothing).
// scripts/setup.sh installs ImageMagick.
inline std::string MagickConverter()
{
    for (const char* candidate : {"/usr/bin/convert", "convert"}) {
        const std::string cmd = std::string(candidate) + " -version 2>/dev/null";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256] = {0};
            const size_t n = fread(buf, 1, sizeof buf - 1, p);
            pclose(p);
            if (n && strstr(buf, "ImageMagick"))
                return candidate;
        }
    }
    return {};
}

// The bytes a shell command writes to its standard output.
inline std::vector<uint8_t> ShellOutput(const std::string& cmd)
{
    std::vector<uint8_t> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.insert(out.end(), buf, buf + n);
        pclose(p);
    }
    return out;
}
