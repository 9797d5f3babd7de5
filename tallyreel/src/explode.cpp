// explode.cpp -- the implode-method decoder.
//
// The format: a header byte for the literal coding (0 plain bytes, 1 coded)
// and one for the dictionary size in bits (4, 5, 6), then a bit stream read
// least significant bit first: 0 and a literal, or 1, a length and a
// distance. Huffman codes are stored with every bit inverted and decoded
// canonically. A length of 519 ends the data.
#include <cstring>

#include <tallyreel/explode.h>

namespace {

constexpr int kMaxBits = 13;
constexpr unsigned kWindow = 4096;

struct Huffman
{
    short count[kMaxBits + 1];
    short symbol[256];
    bool complete;
};

// Code lengths in the compact form: count - 1 in the high nibble, the length
// in the low one, for consecutive symbols.
const uint8_t kLiteralLengths[] = {
    11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23,  8,  9,
    7,  6,   7,   8,   7,   6,   55,  8,  23, 24, 12, 11, 7,  9,  11, 12, 6,  7,   22, 5,
    7,  24,  6,   11,  9,   6,   7,   22, 7,  11, 38, 7,  9,  8,  25, 11, 8,  11,  9,  12,
    8,  12,  5,   38,  5,   38,  5,   11, 7,  5,  6,  21, 6,  10, 53, 8,  7,  24,  10, 27,
    44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173,
};
const uint8_t kLengthLengths[] = {2, 35, 36, 53, 38, 23};
const uint8_t kDistanceLengths[] = {2, 20, 53, 230, 247, 151, 248};
const short kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

Huffman Build(const uint8_t* compact, size_t n)
{
    Huffman h{};
    short length[256];
    int symbols = 0;
    for (size_t i = 0; i < n; i++) {
        int len = compact[i] & 15, repeat = (compact[i] >> 4) + 1;
        while (repeat-- && symbols < 256)
            length[symbols++] = short(len);
    }
    for (int s = 0; s < symbols; s++)
        h.count[length[s]]++;
    int left = 1;
    for (int len = 1; len <= kMaxBits; len++) {
        left = (left << 1) - h.count[len];
        if (left < 0)
            break;
    }
    h.complete = left == 0;
    short offset[kMaxBits + 2] = {};
    for (int len = 1; len < kMaxBits; len++)
        offset[len + 1] = short(offset[len] + h.count[len]);
    for (int s = 0; s < symbols; s++)
        if (length[s])
            h.symbol[offset[length[s]]++] = short(s);
    return h;
}

struct Tables
{
    Huffman literal, length, distance;
    Tables()
        : literal(Build(kLiteralLengths, sizeof kLiteralLengths))
        , length(Build(kLengthLengths, sizeof kLengthLengths))
        , distance(Build(kDistanceLengths, sizeof kDistanceLengths))
    {}
};
const Tables s_tables; // built when the library is loaded

struct State
{
    State(suReadCallback r, void* rc, suWriteCallback w, void* wc)
        : read(r)
        , readContext(rc)
        , write(w)
        , writeContext(wc)
    {}
    suReadCallback read;
    void* readContext;
    const uint8_t* in = nullptr;
    size_t left = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    bool inputEnded = false;
    suWriteCallback write;
    void* writeContext;
    unsigned next = 0; // bytes in the window
    bool first = true;
    uint8_t window[kWindow];

    // need <= 24 bits; false when the input ended.
    bool bits(int need, uint32_t* value)
    {
        while (bitCount < need) {
            if (left == 0) {
                left = inputEnded ? 0 : read(readContext, &in);
                if (left == 0) {
                    inputEnded = true;
                    return false;
                }
            }
            bitBuffer |= uint32_t(*in++) << bitCount;
            left--;
            bitCount += 8;
        }
        *value = bitBuffer & ((1u << need) - 1);
        bitBuffer >>= need;
        bitCount -= need;
        return true;
    }

    // The symbol, -1 when the input ended, -2 when no code matches.
    int decode(const Huffman& h)
    {
        int code = 0, firstCode = 0, index = 0;
        for (int len = 1; len <= kMaxBits; len++) {
            uint32_t bit;
            if (!bits(1, &bit))
                return -1;
            code |= int(bit ^ 1);
            int count = h.count[len];
            if (code - firstCode < count)
                return h.symbol[index + (code - firstCode)];
            index += count;
            firstCode += count;
            firstCode <<= 1;
            code <<= 1;
        }
        return -2;
    }

    bool flush()
    {
        bool ok = write(writeContext, window, next) == 0;
        next = 0;
        first = false;
        return ok;
    }
};

int Run(State& s)
{
    uint32_t literalCoding, dictionary;
    if (!s.bits(8, &literalCoding) || !s.bits(8, &dictionary))
        return suExplodeInputEnded;
    if (literalCoding > 1)
        return suExplodeBadLiteralCoding;
    if (dictionary < 4 || dictionary > 6)
        return suExplodeBadDictionary;
    for (;;) {
        uint32_t flag;
        if (!s.bits(1, &flag))
            return suExplodeInputEnded;
        if (flag) {
            int symbol = s.decode(s_tables.length);
            if (symbol < 0)
                return symbol == -1 ? suExplodeInputEnded : suExplodeBadCode;
            uint32_t extra = 0;
            if (kLengthExtra[symbol] && !s.bits(kLengthExtra[symbol], &extra))
                return suExplodeInputEnded;
            unsigned length = unsigned(kLengthBase[symbol]) + extra;
            if (length == 519)
                return suExplodeOk;
            int lowBits = length == 2 ? 2 : int(dictionary);
            int high = s.decode(s_tables.distance);
            if (high < 0)
                return high == -1 ? suExplodeInputEnded : suExplodeBadCode;
            uint32_t low;
            if (!s.bits(lowBits, &low))
                return suExplodeInputEnded;
            unsigned distance = (unsigned(high) << lowBits) + low + 1;
            if (s.first && distance > s.next)
                return suExplodeBadDistance;
            while (length > 0) {
                unsigned to = s.next;
                unsigned from = (to + kWindow - distance) % kWindow;
                // Copy in pieces that cross neither the window's end nor the source's.
                unsigned piece = kWindow - to;
                if (from + piece > kWindow)
                    piece = kWindow - from;
                if (piece > length)
                    piece = length;
                for (unsigned i = 0; i < piece; i++)
                    s.window[to + i] = s.window[from + i];
                s.next += piece;
                length -= piece;
                if (s.next == kWindow && !s.flush())
                    return suExplodeWriteFailed;
            }
        } else {
            uint32_t literal;
            if (literalCoding) {
                int symbol = s.decode(s_tables.literal);
                if (symbol < 0)
                    return symbol == -1 ? suExplodeInputEnded : suExplodeBadCode;
                literal = uint32_t(symbol);
            } else if (!s.bits(8, &literal)) {
                return suExplodeInputEnded;
            }
            s.window[s.next++] = uint8_t(literal);
            if (s.next == kWindow && !s.flush())
                return suExplodeWriteFailed;
        }
    }
}

} // namespace

int suExplode(suReadCallback read, void* readContext, suWriteCallback write, void* writeContext)
{
    State s(read, readContext, write, writeContext);
    int result = Run(s);
    if (result != suExplodeWriteFailed && s.next > 0) {
        if (write(writeContext, s.window, s.next) != 0 && result == suExplodeOk)
            result = suExplodeWriteFailed;
    }
    return result;
}

// Used by the tests: whether the three fixed codes are complete.
bool suExplodeTablesComplete()
{
    return s_tables.literal.complete && s_tables.length.complete && s_tables.distance.complete;
}
