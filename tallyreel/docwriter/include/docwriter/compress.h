// compress.h -- compressed elements made from the format's rules: block data
// made with zlib directly, literal-only implode data, legacy records, and
// damaged variants.
#pragma once

#include <cstdint>
#include <vector>

#include <docwriter/archive.h>

namespace docwriter {

struct BlockData
{
    Bytes bytes;
    std::vector<size_t> headers; // offset of each block's 8-byte header
};

// The block format: signature, blocks of blockSize plain bytes (the last
// one shorter), end marker. zlib level 9.
BlockData BlockEncode(const Bytes& plain, size_t blockSize = 0x100000);
// A block header with the given lengths and packed bytes, for hand-made data.
void AppendBlock(Bytes& out, uint32_t plainLength, uint32_t packedLength, const Bytes& packed);
// zlib's compress2 at level 9.
Bytes Deflate(const Bytes& plain);
extern const uint8_t kSignature[16];

// Implode data with plain 8-bit literals only and the end code; dictBits 4, 5 or 6.
Bytes ImplodeLiterals(const Bytes& plain, int dictBits = 6);

// One step of implode data: a literal byte, or a copy of `length` bytes
// (2 to 518) from `distance` bytes back (at most 256 for length 2, else
// 64 << dictBits).
struct ImplodeToken
{
    bool literal;
    uint8_t byte;
    unsigned length;
    unsigned distance;
};
// Implode data of the tokens, literals plain (literalCoding 0) or through
// the fixed literal code (1), ending with the end code. When plain is given
// it receives the bytes the tokens stand for.
Bytes ImplodeTokens(const std::vector<ImplodeToken>& tokens, int literalCoding, int dictBits,
                    Bytes* plain = nullptr);
// Greedy implode of the bytes: the longest earlier match of 3 bytes or more
// within the window (a few candidates per position), else a 2-byte match
// within 256 bytes, else a literal.
Bytes Implode(const Bytes& plain, int literalCoding = 1, int dictBits = 6);
// Legacy records of at most recordSize plain bytes each, then a (0, 0) record.
Bytes LegacyRecords(const Bytes& plain, size_t recordSize = 4096);

// A deterministic mixture of text and noise that compresses moderately.
Bytes SamplePlain(size_t size, uint32_t seed = 1);

} // namespace docwriter
