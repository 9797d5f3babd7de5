// compress.cpp -- compressed element builders.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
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

// The format's three fixed Huffman codes, from their code lengths in the
// compact form (count - 1 in the high nibble, length in the low one).
const uint8_t kLiteralLengths[] = {
    11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23,  8,  9,
    7,  6,   7,   8,   7,   6,   55,  8,  23, 24, 12, 11, 7,  9,  11, 12, 6,  7,   22, 5,
    7,  24,  6,   11,  9,   6,   7,   22, 7,  11, 38, 7,  9,  8,  25, 11, 8,  11,  9,  12,
    8,  12,  5,   38,  5,   38,  5,   11, 7,  5,  6,  21, 6,  10, 53, 8,  7,  24,  10, 27,
    44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173,
};
const uint8_t kLengthLengths[] = {2, 35, 36, 53, 38, 23};
const uint8_t kDistanceLengths[] = {2, 20, 53, 230, 247, 151, 248};
const unsigned kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const int kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Canonical codes: shorter codes first, equal lengths by symbol.
struct Code
{
    std::vector<int> length, code;
    Code(const uint8_t* compact, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            for (int r = 0; r <= (compact[i] >> 4); r++)
                length.push_back(compact[i] & 15);
        code.assign(length.size(), 0);
        int next = 0;
        for (int len = 1; len <= 13; len++) {
            for (size_t s = 0; s < length.size(); s++)
                if (length[s] == len)
                    code[s] = next++;
            next <<= 1;
        }
    }
    // Most significant bit first, each bit inverted.
    void put(BitWriter& w, int symbol) const
    {
        for (int b = length[symbol] - 1; b >= 0; b--)
            w.put(((code[symbol] >> b) & 1) ^ 1, 1);
    }
};

const Code& LiteralCode()
{
    static const Code c(kLiteralLengths, sizeof kLiteralLengths);
    return c;
}
const Code& LengthCode()
{
    static const Code c(kLengthLengths, sizeof kLengthLengths);
    return c;
}
const Code& DistanceCode()
{
    static const Code c(kDistanceLengths, sizeof kDistanceLengths);
    return c;
}

// A length (2 to 519) with its symbol and extra bits.
void PutLength(BitWriter& w, unsigned length)
{
    // Symbols 0 and 1 stand for 3 and 2; from symbol 2 on the bases rise.
    int symbol = length == 2 ? 1 : length == 3 ? 0 : 15;
    while (symbol > 1 && kLengthBase[symbol] > length)
        symbol--;
    w.put(1, 1); // a copy follows
    LengthCode().put(w, symbol);
    if (kLengthExtra[symbol])
        w.put(length - kLengthBase[symbol], kLengthExtra[symbol]);
}

} // namespace

Bytes ImplodeTokens(const std::vector<ImplodeToken>& tokens, int literalCoding, int dictBits, Bytes* plain)
{
    BitWriter w;
    w.put(uint32_t(literalCoding), 8);
    w.put(uint32_t(dictBits), 8);
    Bytes out;
    for (const ImplodeToken& t : tokens) {
        if (t.literal) {
            w.put(0, 1);
            if (literalCoding)
                LiteralCode().put(w, t.byte);
            else
                w.put(t.byte, 8);
            out.push_back(t.byte);
            continue;
        }
        if (t.length < 2 || t.length > 518 || t.distance == 0 || t.distance > out.size())
            throw std::invalid_argument("implode token out of range");
        int lowBits = t.length == 2 ? 2 : dictBits;
        unsigned symbol = (t.distance - 1) >> lowBits;
        if (symbol > 63)
            throw std::invalid_argument("implode distance beyond the window");
        PutLength(w, t.length);
        DistanceCode().put(w, int(symbol));
        w.put((t.distance - 1) & ((1u << lowBits) - 1), lowBits);
        for (unsigned i = 0; i < t.length; i++)
            out.push_back(out[out.size() - t.distance]);
    }
    PutLength(w, 519); // the end code
    w.finish();
    if (plain)
        *plain = std::move(out);
    return w.out;
}

Bytes ImplodeLiterals(const Bytes& plain, int dictBits)
{
    std::vector<ImplodeToken> tokens;
    tokens.reserve(plain.size());
    for (uint8_t b : plain)
        tokens.push_back({true, b, 0, 0});
    return ImplodeTokens(tokens, 0, dictBits);
}

Bytes Implode(const Bytes& plain, int literalCoding, int dictBits)
{
    const size_t window = size_t(64) << dictBits;
    const size_t n = plain.size();
    constexpr int kCandidates = 16;
    std::vector<int64_t> head(1 << 16, -1), last2(1 << 16, -1), previous(n, -1);
    auto hash3 = [&](size_t i) { return ((plain[i] << 8) ^ (plain[i + 1] << 4) ^ plain[i + 2]) & 0xFFFF; };
    auto pair = [&](size_t i) { return (plain[i] << 8) | plain[i + 1]; };
    auto insert = [&](size_t i) {
        if (i + 2 < n) {
            int h = hash3(i);
            previous[i] = head[h];
            head[h] = int64_t(i);
        }
        if (i + 1 < n)
            last2[pair(i)] = int64_t(i);
    };
    std::vector<ImplodeToken> tokens;
    size_t i = 0;
    while (i < n) {
        unsigned bestLength = 0, bestDistance = 0;
        if (i + 2 < n) {
            int64_t c = head[hash3(i)];
            for (int k = 0; k < kCandidates && c >= 0 && i - size_t(c) <= window; k++, c = previous[c]) {
                unsigned len = 0;
                while (len < 518 && i + len < n && plain[size_t(c) + len] == plain[i + len])
                    len++;
                if (len > bestLength)
                    bestLength = len, bestDistance = unsigned(i - size_t(c));
            }
        }
        if (bestLength < 3) {
            bestLength = 0;
            if (i + 1 < n) {
                int64_t c = last2[pair(i)];
                if (c >= 0 && i - size_t(c) <= 256)
                    bestLength = 2, bestDistance = unsigned(i - size_t(c));
            }
        }
        if (bestLength >= 2) {
            tokens.push_back({false, 0, bestLength, bestDistance});
            for (unsigned k = 0; k < bestLength; k++)
                insert(i + k);
            i += bestLength;
        } else {
            tokens.push_back({true, plain[i], 0, 0});
            insert(i);
            i++;
        }
    }
    return ImplodeTokens(tokens, literalCoding, dictBits);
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
