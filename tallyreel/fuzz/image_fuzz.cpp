// image_fuzz.cpp -- libFuzzer target for image files: the bytes are written
// to a private file and read with gnh_GetBitmapDataFromFile, without and
// with the power-of-two flag (the first byte's low bit). Every input must
// end in pixels or 0, never a crash, a hang or a leak. Commands: see
// document_fuzz.cpp; seeds in tallyreel/fuzz/seeds/image (made by
// tallyreel_fuzz_seeds).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <tallyreel/bitmap.h>
#include <tallyreel/storage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = [] {
        std::string pattern = suSystemTempFolder() + "/image-fuzz.XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        return pattern;
    }();
    if (size < 1)
        return 0;
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return 0;
    ssize_t written = write(fd, data + 1, size - 1);
    close(fd);
    if (written != ssize_t(size - 1))
        return 0;
    int width, height, stride;
    uint8_t* pixels = nullptr;
    if (gnh_GetBitmapDataFromFile(suAnsiToWide(path), width, height, stride, &pixels, data[0] & 1, nullptr,
                                  nullptr))
        delete[] pixels;
    return 0;
}
