// bitmap.cpp -- reading images into pixel buffers and saving numbered
// bitmaps.
//
// Sections: decoding; sizes, resampling and flipping; reading; the bitmap
// folder; saving.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_resize.h>
#include <tiffio.h>

#include <tallyreel/bitmap.h>
#include <tallyreel/runtime.h>
#include <tallyreel/storage.h>

namespace {

constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
constexpr int kMaxSide = 2048;

struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // blue, green, red, alpha
};

// ---- decoding

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < INT_MAX;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        out.resize(done);
        ok = done > 0;
    }
    close(fd);
    return ok;
}

bool IsTiff(const std::vector<uint8_t>& b)
{
    return b.size() >= 4
        && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0)
            || (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// libtiff over the bytes already read.
struct TiffMemory
{
    const std::vector<uint8_t>* bytes;
    toff_t position = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    toff_t left = m->position < m->bytes->size() ? m->bytes->size() - m->position : 0;
    toff_t n = std::min<toff_t>(left, toff_t(size));
    memcpy(buffer, m->bytes->data() + m->position, size_t(n));
    m->position += n;
    return tsize_t(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t)
{
    return 0;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes->size() : 0;
    m->position = base + offset;
    return m->position;
}
int TiffClose(thandle_t)
{
    return 0;
}
toff_t TiffSize(thandle_t h)
{
    return static_cast<TiffMemory*>(h)->bytes->size();
}
int TiffMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

bool DecodeTiff(const std::vector<uint8_t>& bytes, Image& out)
{
    static const bool quiet = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    TiffMemory memory{&bytes};
    TIFF* tif = TIFFClientOpen("image", "rm", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                               TiffMap, TiffUnmap);
    if (!tif)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    bool unassociated = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0
        && extra[0] == EXTRASAMPLE_UNASSALPHA;
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && w > 0
        && h > 0 && uint64_t(w) * h <= kMaxPixels;
    if (ok) {
        std::vector<uint32_t> raster(size_t(w) * h);
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
        if (ok) {
            out.width = int(w), out.height = int(h);
            out.pixels.resize(raster.size() * 4);
            for (size_t i = 0; i < raster.size(); i++) {
                uint32_t p = raster[i];
                out.pixels[4 * i] = uint8_t(TIFFGetB(p));
                out.pixels[4 * i + 1] = uint8_t(TIFFGetG(p));
                out.pixels[4 * i + 2] = uint8_t(TIFFGetR(p));
                out.pixels[4 * i + 3] = uint8_t(TIFFGetA(p));
                // libtiff hands unassociated alpha over premultiplied.
                unsigned a = TIFFGetA(p);
                if (unassociated && a > 0 && a < 255)
                    for (int c = 0; c < 3; c++)
                        out.pixels[4 * i + c] =
                            uint8_t(std::min(255u, (out.pixels[4 * i + c] * 255u + a / 2) / a));
            }
        }
    }
    TIFFClose(tif);
    return ok;
}

bool Decode(const std::string& path, Image& out)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
        return false;
    if (IsTiff(bytes))
        return DecodeTiff(bytes, out);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) || w <= 0 || h <= 0
        || uint64_t(w) * uint64_t(h) > kMaxPixels)
        return false;
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!rgba)
        return false;
    out.width = w, out.height = h;
    out.pixels.assign(rgba, rgba + size_t(w) * h * 4);
    stbi_image_free(rgba);
    for (size_t i = 0; i < out.pixels.size(); i += 4)
        std::swap(out.pixels[i], out.pixels[i + 2]);
    return true;
}

// ---- sizes, resampling and flipping

int NearestPowerOfTwo(int side)
{
    int p = 1;
    while (p <= side / 2)
        p *= 2;
    // side < 1.5 p keeps p
    return 2 * int64_t(side) < 3 * int64_t(p) ? p : 2 * p;
}

void FlipRows(Image& image)
{
    size_t row = size_t(image.width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int top = 0, bottom = image.height - 1; top < bottom; top++, bottom--) {
        uint8_t* a = image.pixels.data() + row * top;
        uint8_t* b = image.pixels.data() + row * bottom;
        memcpy(tmp.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, tmp.data(), row);
    }
}

bool Resample(Image& image, int width, int height)
{
    std::vector<uint8_t> out(size_t(width) * height * 4);
    if (!stbir_resize_uint8(image.pixels.data(), image.width, image.height, 0, out.data(), width, height, 0,
                            4))
        return false;
    image.pixels = std::move(out);
    image.width = width, image.height = height;
    return true;
}

// ---- the bitmap folder

std::string& Folder()
{
    static auto* folder = new std::string;
    return *folder;
}

// Whether the path is a folder of ours that no one else can enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
        && (st.st_mode & 077) == 0;
}

// The bitmap folder, made again (mode 0700) when it is gone; empty when
// there is none or what is there is not ours.
std::string UsableFolder()
{
    std::string folder = Folder();
    if (folder.empty())
        return {};
    std::string bare = folder.substr(0, folder.size() - 1);
    struct stat st;
    if (lstat(bare.c_str(), &st) != 0 && mkdir(bare.c_str(), 0700) != 0)
        return {};
    return IsPrivateFolder(bare) ? folder : std::string();
}

// One more than the largest number of the folder's bitmaps.
long long NextNumber(const std::string& folder)
{
    long long largest = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            for (char& c : name)
                c = char(tolower(static_cast<unsigned char>(c)));
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0)
                continue;
            long long n = 0;
            for (size_t i = 0; i < name.size() && isdigit(static_cast<unsigned char>(name[i])); i++)
                n = n > (LLONG_MAX - 9) / 10 ? LLONG_MAX - 1 : n * 10 + (name[i] - '0');
            largest = std::max(largest, n);
        }
        closedir(d);
    }
    return largest + 1;
}

// ---- saving

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A 32-bit bitmap with an alpha mask (V4 header). Rows are stored
// bottom-up, so the buffer's first row becomes the image's last: the image
// is the buffer flipped.
std::vector<uint8_t> EncodeBitmap(int width, int height, int stride, const uint8_t* pixels)
{
    const uint32_t header = 14 + 108, row = uint32_t(width) * 4, size = row * uint32_t(height);
    std::vector<uint8_t> b;
    b.reserve(header + size);
    b.push_back('B');
    b.push_back('M');
    Put32(b, header + size);
    Put32(b, 0);
    Put32(b, header);
    Put32(b, 108);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 3); // bit fields
    Put32(b, size);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0x00FF0000);
    Put32(b, 0x0000FF00);
    Put32(b, 0x000000FF);
    Put32(b, 0xFF000000);
    Put32(b, 0x73524742); // "sRGB"
    b.resize(b.size() + 36 + 12, 0);
    for (int y = 0; y < height; y++) {
        const uint8_t* r = pixels + size_t(y) * size_t(stride);
        b.insert(b.end(), r, r + row);
    }
    return b;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bool ok = close(fd) == 0 && done == bytes.size();
    if (!ok)
        unlink(path.c_str());
    return ok;
}

} // namespace

// ---- reading

void suBitmapTargetSize(int width, int height, int flag, int* outWidth, int* outHeight)
{
    int w = width, h = height;
    if (w > kMaxSide || h > kMaxSide) {
        double r = double(w) / double(h);
        if (w >= h)
            w = kMaxSide, h = std::max(1, int(kMaxSide / r));
        else
            h = kMaxSide, w = std::max(1, int(kMaxSide * r));
    }
    if (flag) {
        w = NearestPowerOfTwo(w);
        h = NearestPowerOfTwo(h);
    }
    *outWidth = w;
    *outHeight = h;
}

int gnh_GetBitmapDataFromFile(const CString& path, int& width, int& height, int& stride, uint8_t** pixels,
                              int flag, int* loadedWidth, int* loadedHeight)
{
    Image image;
    try {
        if (!Decode(suWideToAnsi(path), image))
            return 0;
        if (loadedWidth && loadedHeight) {
            *loadedWidth = image.width;
            *loadedHeight = image.height;
        }
        int w, h;
        suBitmapTargetSize(image.width, image.height, flag, &w, &h);
        if ((w != image.width || h != image.height) && !Resample(image, w, h))
            return 0;
        if (flag)
            FlipRows(image);
        auto* out = new uint8_t[image.pixels.size()];
        memcpy(out, image.pixels.data(), image.pixels.size());
        *pixels = out;
        width = image.width;
        height = image.height;
        stride = image.width * 4;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int gnh_GetPictureFileData(const CString& path, int& width, int& height, int& stride, uint8_t** pixels,
                           int flag, int, int)
{
    return gnh_GetBitmapDataFromFile(path, width, height, stride, pixels, flag, nullptr, nullptr);
}

// ---- the bitmap folder and saving

CString gnh_MakeTempBMPFolder()
{
    std::string pattern = suSystemTempFolder() + "/gnt" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return {};
    return suAnsiToWide(std::string(buffer.data()) + "/");
}

void gnh_SetTempBMPFolder(const CString& folder)
{
    suLibraryLock lock;
    std::string narrow = suWideToAnsi(folder);
    if (!narrow.empty() && narrow.back() != '/')
        narrow += '/';
    Folder() = narrow;
}

CString gnh_GetTempBMPFolder()
{
    suLibraryLock lock;
    return suAnsiToWide(Folder());
}

CString gnh_SaveAsBitmap(int width, int height, int stride, const uint8_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels || stride < width * 4 || uint64_t(width) * height > kMaxPixels)
        return {};
    suLibraryLock lock;
    try {
        std::string folder = UsableFolder();
        if (folder.empty())
            return {};
        std::string path = folder + std::to_string(NextNumber(folder)) + ".bmp";
        if (!WriteNewFile(path, EncodeBitmap(width, height, stride, pixels)))
            return {};
        return suAnsiToWide(path);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void gnh_ClearTempBMPFiles()
{
    suLibraryLock lock;
    std::string folder = Folder();
    if (folder.empty() || !IsPrivateFolder(folder.substr(0, folder.size() - 1)))
        return;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                unlink((folder + name).c_str());
        }
        closedir(d);
    }
    rmdir(folder.c_str());
}
