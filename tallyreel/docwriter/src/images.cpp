// images.cpp -- small test images in several file formats. Bitmaps, Targa,
// PNG and GIF are written here byte by byte; JPEG and HDR through
// stb_image_write, TIFF through libtiff.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <stb_image_write.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <docwriter/scenedata.h>

namespace docwriter {

namespace {

void PutBig32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; i--)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The image as rows of red, green, blue, alpha.
Bytes Rgba(const TestImage& image)
{
    Bytes out(image.pixels.size());
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = image.pixels[i + 2];
        out[i + 1] = image.pixels[i + 1];
        out[i + 2] = image.pixels[i];
        out[i + 3] = image.pixels[i + 3];
    }
    return out;
}

void AppendFromFunc(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBig32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

void GifFrame(Bytes& b, int width, int height, const std::vector<uint8_t>& indexes)
{
    b.push_back(0x2C);
    PutU16(b, 0), PutU16(b, 0), PutU16(b, uint16_t(width)), PutU16(b, uint16_t(height));
    b.push_back(0);
    b.push_back(8); // minimum code size
    // Literal codes of 9 bits, a clear code before every 200 of them, so
    // the code width never grows.
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    auto code = [&](uint32_t c) {
        acc |= c << bits;
        bits += 9;
        while (bits >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < indexes.size(); i++) {
        if (i % 200 == 0)
            code(256);
        code(indexes[i]);
    }
    code(257);
    if (bits > 0)
        data.push_back(uint8_t(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    b.push_back(0);
}

} // namespace

Bytes WriteBmp(const TestImage& image, bool withAlpha)
{
    const uint32_t infoSize = withAlpha ? 124 : 40;
    const uint32_t row = withAlpha ? uint32_t(image.width) * 4 : (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t size = row * uint32_t(image.height);
    Bytes b = {'B', 'M'};
    PutU32(b, 14 + infoSize + size), PutU32(b, 0), PutU32(b, 14 + infoSize);
    PutU32(b, infoSize), PutU32(b, uint32_t(image.width)), PutU32(b, uint32_t(image.height));
    PutU16(b, 1), PutU16(b, withAlpha ? 32 : 24), PutU32(b, withAlpha ? 3 : 0), PutU32(b, size);
    PutU32(b, 2835), PutU32(b, 2835), PutU32(b, 0), PutU32(b, 0);
    if (withAlpha) {
        PutU32(b, 0x00FF0000), PutU32(b, 0x0000FF00), PutU32(b, 0x000000FF), PutU32(b, 0xFF000000);
        PutU32(b, 0x73524742);
        b.resize(b.size() + 36 + 12 + 16, 0);
    }
    for (int y = image.height - 1; y >= 0; y--) {
        size_t start = b.size();
        for (int x = 0; x < image.width; x++) {
            const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
            b.insert(b.end(), p, p + (withAlpha ? 4 : 3));
        }
        b.resize(start + row, 0);
    }
    return b;
}

Bytes WriteTga(const TestImage& image)
{
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0};
    PutU16(b, 0), PutU16(b, 0), PutU16(b, uint16_t(image.width)), PutU16(b, uint16_t(image.height));
    b.push_back(32);
    b.push_back(0x28); // 8 alpha bits, rows top to bottom
    b.insert(b.end(), image.pixels.begin(), image.pixels.end());
    return b;
}

Bytes WritePng(const TestImage& image)
{
    const size_t row = size_t(image.width) * 4 + 1;
    Bytes raw(row * size_t(image.height));
    for (int y = 0; y < image.height; y++) {
        uint8_t* out = raw.data() + row * size_t(y);
        const uint8_t* in = image.pixels.data() + (row - 1) * size_t(y);
        out[0] = 0;
        for (int x = 0; x < image.width; x++, in += 4)
            out[1 + 4 * x] = in[2], out[2 + 4 * x] = in[1], out[3 + 4 * x] = in[0], out[4 + 4 * x] = in[3];
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 1);
    packed.resize(packedSize);
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig32(header, uint32_t(image.width)), PutBig32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

Bytes WriteJpeg(const TestImage& image)
{
    Bytes rgba = Rgba(image), out;
    stbi_write_jpg_to_func(AppendFromFunc, &out, image.width, image.height, 4, rgba.data(), 95);
    return out;
}

Bytes WriteHdr(const TestImage& image)
{
    std::vector<float> values(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < values.size() / 3; i++)
        for (int c = 0; c < 3; c++)
            values[3 * i + c] = float(image.pixels[4 * i + 2 - c]) / 255.0f;
    Bytes out;
    stbi_write_hdr_to_func(AppendFromFunc, &out, image.width, image.height, 3, values.data());
    return out;
}

Bytes WriteTiff(const TestImage& image)
{
    char name[] = "/tmp/docwriter-tiff-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    TIFF* tif = TIFFOpen(name, "w");
    if (!tif)
        throw std::runtime_error("TIFFOpen failed");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height));
    Bytes rgba = Rgba(image);
    for (int y = 0; y < image.height; y++)
        TIFFWriteScanline(tif, rgba.data() + size_t(y) * image.width * 4, uint32_t(y), 0);
    TIFFClose(tif);
    Bytes out;
    if (FILE* f = fopen(name, "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        fclose(f);
    }
    unlink(name);
    return out;
}

Bytes WriteGif(int width, int height, const std::vector<uint8_t>& indexes,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>* secondFrame)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(b, uint16_t(width)), PutU16(b, uint16_t(height));
    b.push_back(0xF7); // a global table of 256 colours
    b.push_back(0), b.push_back(0);
    Bytes table = palette;
    table.resize(768, 0);
    b.insert(b.end(), table.begin(), table.end());
    GifFrame(b, width, height, indexes);
    if (secondFrame)
        GifFrame(b, width, height, *secondFrame);
    b.push_back(0x3B);
    return b;
}

} // namespace docwriter
