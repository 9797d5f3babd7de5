// gif_maker.h -- GIF files and LZW code streams made by the tests (test
// only): codes packed at chosen widths, an LZW encoder, the file's blocks.
//
//   std::string file = gifmake::Header() + gifmake::Screen(4, 2, palette)
//                    + gifmake::ImageBlock({4, 2, pixels}) + gifmake::Trailer();
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gifmake {

using Rgb = std::array<uint8_t, 3>;

inline std::string Le16(int v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// Codes packed least significant bit first, each at its own width.
class Codes
{
public:
    Codes& put(int code, int width)
    {
        m_bits |= static_cast<uint64_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<char>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
        return *this;
    }
    std::string bytes() const
    {
        std::string out = m_bytes;
        if (m_count > 0)
            out.push_back(static_cast<char>(m_bits & 0xFF));
        return out;
    }

private:
    std::string m_bytes;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// The LZW code stream of the indices: a clear code first, the longest known
// string at each step, a clear code whenever the table is full, the end code
// last. Widths follow the reader's table, which trails the writer's by one.
inline std::string Lzw(const std::vector<uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    Codes out;
    std::map<std::pair<int, int>, int> known;
    int next = end + 1;       // the writer's next entry
    int readerNext = end + 1; // the reader's
    int width = minCodeSize + 1;
    bool first = true;
    auto emit = [&](int code) {
        out.put(code, width);
        if (!first && readerNext < 4096 && ++readerNext < 4096 && readerNext == (1 << width))
            ++width;
        first = false;
    };
    auto reset = [&] {
        out.put(clear, width);
        known.clear();
        next = end + 1;
        readerNext = end + 1;
        width = minCodeSize + 1;
        first = true;
    };
    reset();
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const int c = indices[i];
            const auto found = known.find({prefix, c});
            if (found != known.end()) {
                prefix = found->second;
                continue;
            }
            emit(prefix);
            known[{prefix, c}] = next++;
            if (next == 4096)
                reset();
            prefix = c;
        }
        emit(prefix);
    }
    out.put(end, width);
    return out.bytes();
}

// Data split into sub-blocks of at most chunk bytes, then the terminator.
inline std::string SubBlocks(const std::string& data, size_t chunk = 255)
{
    std::string out;
    for (size_t at = 0; at < data.size(); at += chunk) {
        const size_t n = std::min(chunk, data.size() - at);
        out.push_back(static_cast<char>(n));
        out += data.substr(at, n);
    }
    out.push_back('\0');
    return out;
}

// The size bits of a colour table of n entries (2 to 256, a power of two).
inline int TableBits(size_t n)
{
    int bits = 0;
    while ((2u << bits) < n)
        ++bits;
    return bits;
}

inline std::string Table(const std::vector<Rgb>& colours)
{
    std::string out;
    for (const Rgb& c : colours)
        out.append(reinterpret_cast<const char*>(c.data()), 3);
    return out;
}

inline std::string Header(const char* version = "GIF89a")
{
    return version;
}

// The logical screen descriptor and the global colour table (none when empty).
inline std::string Screen(int w, int h, const std::vector<Rgb>& global = {})
{
    const int packed = global.empty() ? 0 : (0x80 | TableBits(global.size()));
    return Le16(w) + Le16(h) + static_cast<char>(packed) + '\0' + '\0' + Table(global);
}

// A graphics control extension; transparent -1 gives no transparent colour.
inline std::string Control(int transparent)
{
    std::string out = "\x21\xF9\x04";
    out.push_back(transparent >= 0 ? 1 : 0);
    out += Le16(10) + static_cast<char>(transparent >= 0 ? transparent : 0) + '\0';
    return out;
}

// A comment extension.
inline std::string Comment(const std::string& text)
{
    std::string out = "\x21\xFE";
    return out + SubBlocks(text);
}

struct Image
{
    int w = 1, h = 1;
    std::vector<uint8_t> indices; // in the order of the data (interlaced rows as stored)
    std::vector<Rgb> local;       // none when empty
    bool interlaced = false;
    int minCodeSize = 8;
    int left = 0, top = 0;
    size_t chunk = 255;
    std::string data; // the code stream itself, when not empty
};

inline std::string ImageBlock(const Image& image)
{
    int packed = image.interlaced ? 0x40 : 0;
    if (!image.local.empty())
        packed |= 0x80 | TableBits(image.local.size());
    std::string out = "\x2C";
    out += Le16(image.left) + Le16(image.top) + Le16(image.w) + Le16(image.h);
    out.push_back(static_cast<char>(packed));
    out += Table(image.local);
    out.push_back(static_cast<char>(image.minCodeSize));
    out += SubBlocks(image.data.empty() ? Lzw(image.indices, image.minCodeSize) : image.data, image.chunk);
    return out;
}

inline std::string Trailer()
{
    return ";";
}

// n colours that differ from each other: (i, 2i, 255 - i).
inline std::vector<Rgb> Palette(size_t n)
{
    std::vector<Rgb> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(255 - i)});
    return out;
}

} // namespace gifmake
