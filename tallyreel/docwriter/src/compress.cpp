// compress.cpp -- compressed element builders.
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include <docwriter/compress.h>

namespace docwriter {

const uint8_t kSignature[16] = {0x23, 0x1D, 0xD5, 0x71, 0xDA, 0x81, 0x48, 0xA2,
                                0xA8, 0x58, 0x98, 0xB2, 0x1B, 0x89, 0xEF, 0x99};

Bytes Deflate(const Bytes& plain)
{
    uLongf length = compressBound(plain.size());
    Bytes out(length);
    if (compress2(out.data(), &length, plain.data(), plain.size(), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

void AppendBlock(Bytes& out, uint32_t plainLength, uint32_t packedLength, const Bytes& packed)
{
    PutU32(out, plainLength);
    PutU32(out, packedLength);
    out.insert(out.end(), packed.begin(), packed.end());
}

BlockData BlockEncode(const Bytes& plain, size_t blockSize)
{
    BlockData d;
    d.bytes.assign(kSignature, kSignature + 16);
    for (size_t at = 0; at < plain.size(); at += blockSize) {
        Bytes block(plain.begin() + at, plain.begin() + std::min(plain.size(), at + blockSize));
        Bytes packed = Deflate(block);
        d.headers.push_back(d.bytes.size());
        AppendBlock(d.bytes, uint32_t(block.size()), uint32_t(packed.size()), packed);
    }
    PutU32(d.bytes, 0);
    PutU32(d.bytes, 0);
    return d;
}

namespace {

// Bits least significant first.
struct BitWriter
{
    Bytes out;
    uint32_t buffer = 0;
    int count = 0;
    void put(uint32_t value, int bits)
    {
        buffer |= value << count;
        count += bits;
        while (count >= 8) {
            out.push_back(uint8_t(buffer));
            buffer >>= 8;
            count -= 8;
        }
    }
    void finish()
    {
        if (count > 0)
            out.push_back(uint8_t(buffer));
        buffer = 0;
        count = 0;
    }
};

// The canonical code of symbol 15 of the length table (the end code's
// symbol), from the table's code lengths {2, 35, 36, 53, 38, 23}.
void PutEndCode(BitWriter& w)
{
    const uint8_t compact[] = {2, 35, 36, 53, 38, 23};
    int length[16], n = 0;
    for (uint8_t b : compact)
        for (int r = 0; r <= (b >> 4); r++)
            length[n++] = b & 15;
    // Canonical codes: shorter codes first, then by symbol.
    int code = 0, symbolCode = 0, symbolLength = length[15];
    for (int len = 1; len <= 13; len++) {
        for (int s = 0; s < 16; s++) {
            if (length[s] != len)
                continue;
            if (s == 15)
                symbolCode = code;
            code++;
        }
        code <<= 1;
    }
    w.put(1, 1); // a length follows
    // Codes go most significant bit first, each bit inverted.
    for (int b = symbolLength - 1; b >= 0; b--)
        w.put(((symbolCode >> b) & 1) ^ 1, 1);
    w.put(519 - 264, 8); // extra bits of symbol 15 (base 264)
}

} // namespace

Bytes ImplodeLiterals(const Bytes& plain, int dictBits)
{
    BitWriter w;
    w.put(0, 8);
    w.put(uint32_t(dictBits), 8);
    for (uint8_t b : plain) {
        w.put(0, 1);
        w.put(b, 8);
    }
    PutEndCode(w);
    w.finish();
    return w.out;
}

Bytes LegacyRecords(const Bytes& plain, size_t recordSize)
{
    Bytes out;
    recordSize = std::min<size_t>(recordSize, 0xFFFF);
    for (size_t at = 0; at < plain.size(); at += recordSize) {
        Bytes block(plain.begin() + at, plain.begin() + std::min(plain.size(), at + recordSize));
        Bytes packed = Deflate(block);
        PutU16(out, uint16_t(block.size()));
        PutU16(out, uint16_t(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    PutU16(out, 0);
    PutU16(out, 0);
    return out;
}

Bytes SamplePlain(size_t size, uint32_t seed)
{
    static const char kText[] = "The display lists of a part keep its tessellation, lights and views. ";
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        x = x * 1664525u + 1013904223u;
        out[i] = (x >> 28) < 12 ? uint8_t(kText[i % (sizeof kText - 1)]) : uint8_t(x >> 13);
    }
    return out;
}

} // namespace docwriter
