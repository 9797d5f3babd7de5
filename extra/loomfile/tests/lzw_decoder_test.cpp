// The LZW decoder alone, on small hand-made code streams: code widths, the
// clear and end codes, the code not yet in the table, a full table, codes
// across sub-blocks, small output buffers, and streams that must end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gif_maker.h>
#include <loomfile/lzw.h>

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded
{
    Bytes bytes;
    bool finished = false;
};

// Decodes the stream handed over in sub-blocks of chunk bytes, asking for at
// most room bytes at a time.
Decoded Decode(int minCodeSize, const std::string& stream, size_t chunk = 255, int32_t room = 4096)
{
    CGIFLzwDecoder lzw;
    lzw.initialize(minCodeSize);
    Decoded out;
    Bytes buffer(static_cast<size_t>(room));
    for (size_t at = 0; at < stream.size(); at += chunk) {
        const size_t n = std::min(chunk, stream.size() - at);
        memcpy(lzw.setInput(static_cast<int32_t>(n)), stream.data() + at, n);
        int32_t count = room;
        int calls = 0;
        while (lzw.decode(buffer.data(), count)) {
            EXPECT_LE(count, room);
            out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + count);
            count = room;
            if (++calls > 1 << 20) {
                ADD_FAILURE() << "decode does not end";
                return out;
            }
        }
        EXPECT_EQ(count, room) << "a false answer leaves count";
    }
    out.finished = lzw.finished();
    return out;
}

// With minimum code size 8, the k-th code after a clear code (from 1) is 9
// bits wide up to k = 255, then 10 bits from 256, 11 from 768 and 12 from
// 1792, as the next free code passes 512, 1024 and 2048.
int Width8(int k)
{
    return k >= 1792 ? 12 : k >= 768 ? 11 : k >= 256 ? 10 : 9;
}

TEST(LzwDecoder, HandMadeStreamsDecodeAsTheTableSays)
{
    // Size 8: root codes k * 7 % 256 up to k = 1900, then code 258 (the
    // first entry: the first two codes' bytes), then the end code.
    gifmake::Codes wide;
    Bytes wideWant;
    wide.put(256, 9);
    for (int k = 1; k <= 1900; ++k) {
        wide.put(k * 7 % 256, Width8(k));
        wideWant.push_back(static_cast<uint8_t>(k * 7 % 256));
    }
    wide.put(258, 12).put(257, 12);
    wideWant.insert(wideWant.end(), {7, 14});

    const struct
    {
        const char* what;
        int minCodeSize;
        std::string stream;
        Bytes want;
        bool finished;
    } cases[] = {
        {"size 8: clear 256, end 257, first entry 258, widths 9 to 12", 8, wide.bytes(), wideWant, true},
        {"no leading clear code",
         2,
         gifmake::Codes().put(1, 3).put(1, 3).put(6, 3).put(5, 4).bytes(),
         {1, 1, 1, 1},
         true},
        {"the code equal to the next code, then used as defined",
         2,
         gifmake::Codes().put(4, 3).put(2, 3).put(6, 3).put(7, 3).put(7, 4).put(5, 4).bytes(),
         {2, 2, 2, 2, 2, 2, 2, 2, 2},
         true},
        {"a code above the next code ends the stream",
         2,
         gifmake::Codes().put(4, 3).put(1, 3).put(7, 3).put(0, 3).bytes(),
         {1},
         true},
        {"bytes after the end code are never read",
         2,
         gifmake::Codes().put(4, 3).put(3, 3).put(5, 3).put(0, 3).put(0, 3).put(0, 3).bytes() + "\xFF\xFF",
         {3},
         true},
        {"a stream without an end code runs to the end of its data",
         2,
         gifmake::Codes().put(4, 3).put(3, 3).put(2, 3).put(1, 3).put(6, 4).bytes(),
         {3, 2, 1, 3, 2},
         false},
        {"a clear code sets the width back",
         2,
         gifmake::Codes().put(1, 3).put(2, 3).put(3, 3).put(4, 4).put(0, 3).put(6, 3).put(5, 3).bytes(),
         {1, 2, 3, 0, 0, 0},
         true},
    };
    for (const auto& c : cases) {
        for (size_t chunk : {size_t{255}, size_t{1}, size_t{2}}) {
            const Decoded got = Decode(c.minCodeSize, c.stream, chunk);
            EXPECT_EQ(got.bytes, c.want) << c.what << ", sub-blocks of " << chunk;
            EXPECT_EQ(got.finished, c.finished) << c.what;
        }
    }
}

// Size 8, every entry up to 4095 defined by root codes: the table is full.
gifmake::Codes FullTable(Bytes* want)
{
    gifmake::Codes codes;
    codes.put(256, 9);
    for (int k = 1; k <= 4096 - 258 + 1; ++k) {
        codes.put(k % 256, Width8(k));
        want->push_back(static_cast<uint8_t>(k % 256));
    }
    return codes;
}

TEST(LzwDecoder, AFullTableTakesOnlyTheClearCode)
{
    Bytes want;
    gifmake::Codes ended = FullTable(&want);
    EXPECT_EQ(Decode(8, ended.put(4095, 12).put(9, 12).bytes()).bytes, want)
        << "a defined code ends the stream, the bytes so far stand";
    Bytes cleared = want;
    gifmake::Codes clear = FullTable(&want);
    cleared.insert(cleared.end(), {5, 6, 5, 6});
    const Decoded got = Decode(8, clear.put(256, 12).put(5, 9).put(6, 9).put(258, 9).put(257, 9).bytes());
    EXPECT_EQ(got.bytes, cleared);
    EXPECT_TRUE(got.finished);
}

TEST(LzwDecoder, SmallOutputBuffersGiveTheSameBytes)
{
    // Runs and repeats make long entries (up to dozens of bytes).
    for (int minCodeSize : {2, 3, 8}) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 3000; ++i)
            pixels.push_back(static_cast<uint8_t>(((i / 37) % 5 + (i % 11 == 0)) & ((1 << minCodeSize) - 1)));
        const std::string stream = gifmake::Lzw(pixels, minCodeSize);
        const Decoded whole = Decode(minCodeSize, stream);
        EXPECT_EQ(whole.bytes, pixels) << minCodeSize;
        for (int32_t room : {1, 2, 7}) {
            EXPECT_EQ(Decode(minCodeSize, stream, 255, room).bytes, pixels)
                << minCodeSize << ", room " << room;
            EXPECT_EQ(Decode(minCodeSize, stream, 3, room).bytes, pixels) << minCodeSize << ", room " << room;
        }
    }
}

TEST(LzwDecoder, StreamsThatCannotDecodeEndAtTheirFirstCode)
{
    const struct
    {
        const char* what;
        int minCodeSize;
        std::string stream;
        Bytes want;
    } cases[] = {
        {"minimum code size 12", 12, gifmake::Codes().put(4096, 13).put(1, 13).put(4097, 13).bytes(), {}},
        {"minimum code size 255", 255, std::string(8, '\x11'), {}},
        {"a negative minimum code size", -1, std::string(8, '\x11'), {}},
        // The first code after a clear code is the next code (end + 1): it
        // would copy what that entry kept from before the clear.
        {"the next code first after a clear",
         2,
         gifmake::Codes().put(4, 3).put(1, 3).put(2, 3).put(4, 3).put(6, 3).put(6, 3).bytes(),
         {1, 2}},
        {"the next code first in the stream", 2, gifmake::Codes().put(6, 3).put(1, 3).bytes(), {}},
    };
    for (const auto& c : cases) {
        for (int32_t room : {1, 4096}) {
            const Decoded got = Decode(c.minCodeSize, c.stream, 255, room);
            EXPECT_EQ(got.bytes, c.want) << c.what;
            EXPECT_TRUE(got.finished) << c.what;
        }
    }
    // Clear after clear, each first code the next code: the stream ends at
    // once instead of growing one entry a byte per clear.
    gifmake::Codes stall;
    stall.put(4, 3).put(1, 3).put(1, 3);
    for (int i = 0; i < 5000; ++i)
        stall.put(4, 3).put(6, 3);
    const Decoded got = Decode(2, stall.bytes());
    EXPECT_EQ(got.bytes, (Bytes{1, 1}));
    EXPECT_TRUE(got.finished);
}

TEST(LzwDecoder, NothingToDoAnswersFalse)
{
    CGIFLzwDecoder lzw;
    lzw.initialize(2);
    uint8_t out[4] = {9, 9, 9, 9};
    int32_t count = 4;
    EXPECT_FALSE(lzw.decode(out, count)) << "no input";
    const std::string stream = gifmake::Codes().put(4, 3).put(3, 3).put(5, 3).bytes();
    memcpy(lzw.setInput(static_cast<int32_t>(stream.size())), stream.data(), stream.size());
    count = 0;
    EXPECT_FALSE(lzw.decode(out, count)) << "no room";
    count = 4;
    ASSERT_TRUE(lzw.decode(out, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0], 3);
    memcpy(lzw.setInput(1), "\x0B", 1);
    count = 4;
    EXPECT_FALSE(lzw.decode(out, count)) << "the stream has ended";
    EXPECT_EQ(count, 4);
    // A new stream on the same decoder starts afresh.
    lzw.initialize(2);
    memcpy(lzw.setInput(static_cast<int32_t>(stream.size())), stream.data(), stream.size());
    ASSERT_TRUE(lzw.decode(out, count));
    EXPECT_EQ(count, 1);
}

} // namespace
