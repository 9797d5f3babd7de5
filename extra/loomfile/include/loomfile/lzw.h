// lzw.h -- the decoder of the LZW code streams of GIF image data: codes of
// growing width (minimum code size + 1 up to 12 bits) packed least
// significant bit first, a clear code and an end-of-information code. The
// bit state carries over from one data sub-block to the next.
//
//   CGIFLzwDecoder lzw;
//   lzw.initialize(minimumCodeSize);
//   for each sub-block:
//       memcpy(lzw.setInput(length), bytes, length);
//       uint8_t out[4096];
//       int32_t count = sizeof out;
//       while (lzw.decode(out, count)) { use count bytes; count = sizeof out; }
//
// A stream ends at its end code, at a code above the next free code, at any
// code but the clear code once the table is full, and at a first code (of
// the stream or after a clear) that is not a root code; afterwards decode
// answers false. A minimum code size outside 0 to 11 ends the stream at its
// first code. A sequence longer than the output room is handed out at a code
// boundary in the next call, or in parts when it does not fit an empty
// buffer. No entry grows past 4094 bytes, so the table holds at most about
// 8 MB.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

class CGIFLzwDecoder
{
public:
    static constexpr int32_t kTableSize = 4096;

    CGIFLzwDecoder();
    ~CGIFLzwDecoder();
    CGIFLzwDecoder(const CGIFLzwDecoder&) = delete;
    CGIFLzwDecoder& operator=(const CGIFLzwDecoder&) = delete;

    // Sets the decoder up for a stream of that minimum code size.
    void initialize(int32_t codeSize);
    // The input block for one sub-block of length bytes, for the caller to
    // fill; grows only when a longer block arrives.
    uint8_t* setInput(int32_t length);
    // Decodes pending input into out. count: the room in out on entry, the
    // bytes written on return. False when there is nothing to do (no input
    // pending, the stream has ended, or no room); out and count untouched.
    bool decode(uint8_t* out, int32_t& count);
    // Ends the stream: decode answers false from now on.
    void finish() { m_finished = true; }
    bool finished() const { return m_finished; }

private:
    static constexpr int32_t kNone = kTableSize;

    void resetRoots();
    // Takes the code's place in the table once decoded: the next code and
    // the code width grow, the code becomes the previous one.
    void advance(int32_t code);

    std::vector<std::vector<uint8_t>> m_table;
    bool m_finished = false;
    bool m_unusable = false; // a minimum code size outside 0 to 11
    int32_t m_codeSize = 0;
    int32_t m_clear = 0;
    int32_t m_end = 0;
    int32_t m_next = 0;
    int32_t m_codeWidth = 0;
    uint32_t m_codeMask = 0;
    int32_t m_previous = kNone;
    uint32_t m_bits = 0;
    int32_t m_bitCount = 0;
    std::unique_ptr<uint8_t[]> m_block;
    int32_t m_capacity = 0;
    int32_t m_inputLength = 0;
    int32_t m_readPosition = 0;
    // The rest of a sequence that did not fit an empty buffer.
    int32_t m_partCode = kNone;
    int32_t m_partOffset = 0;
};
