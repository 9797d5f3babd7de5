// codec_test.cpp -- the implode decoder, the block codec and the document
// decompressor, on data made with zlib directly and by the writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include <tallyreel/codec.h>
#include <tallyreel/explode.h>
#include <tallyreel/file.h>

#include <docwriter/compress.h>

#include "testdoc.h"

using docwriter::Bytes;

namespace {

struct Source
{
    const Bytes* data;
    size_t chunk;
    size_t at = 0;
    static size_t Read(void* c, const uint8_t** bytes)
    {
        auto* s = static_cast<Source*>(c);
        size_t n = std::min(s->chunk, s->data->size() - s->at);
        *bytes = s->data->data() + s->at;
        s->at += n;
        return n;
    }
};

struct Sink
{
    Bytes out;
    std::vector<size_t> calls;
    int answer = 0;
    static int Write(void* c, const uint8_t* bytes, size_t n)
    {
        auto* s = static_cast<Sink*>(c);
        s->out.insert(s->out.end(), bytes, bytes + n);
        s->calls.push_back(n);
        return s->answer;
    }
};

int Explode(const Bytes& in, Sink& sink, size_t chunk = 2048)
{
    Source src{&in, chunk};
    return suExplode(Source::Read, &src, Sink::Write, &sink);
}

Bytes DecodeStream(const Bytes& in)
{
    Source src{&in, 2048};
    Sink sink;
    CPRawCodecZLib codec;
    EXPECT_EQ(codec.decodeStream(Source::Read, &src, Sink::Write, &sink, 2048), 0);
    for (size_t n : sink.calls)
        EXPECT_LE(n, 2048u);
    return sink.out;
}

Bytes EncodeStream(const Bytes& plain)
{
    struct Ctx
    {
        const Bytes* in;
        size_t at;
        Bytes out;
    } ctx{&plain, 0, {}};
    CPRawCodecZLib codec;
    codec.encodeStream(
        [](uint8_t* buffer, size_t* length, void* c) -> size_t {
            auto* x = static_cast<Ctx*>(c);
            size_t n = std::min(*length, x->in->size() - x->at);
            if (n)
                memcpy(buffer, x->in->data() + x->at, n);
            x->at += n;
            *length = n;
            return n;
        },
        [](const uint8_t* bytes, size_t n, void* c) -> int {
            static_cast<Ctx*>(c)->out.insert(static_cast<Ctx*>(c)->out.end(), bytes, bytes + n);
            return 0;
        },
        &ctx);
    return ctx.out;
}

// Walks block data with zlib alone: the plain lengths of the blocks, and the
// plain content.
std::vector<uint32_t> BlockLengths(const Bytes& data, Bytes* plain)
{
    std::vector<uint32_t> lengths;
    EXPECT_EQ(memcmp(data.data(), docwriter::kSignature, 16), 0);
    size_t at = 16;
    for (;;) {
        uint32_t p, k;
        memcpy(&p, &data[at], 4);
        memcpy(&k, &data[at + 4], 4);
        at += 8;
        if (p == 0 && k == 0)
            break;
        lengths.push_back(p);
        Bytes block(p);
        uLongf len = p;
        EXPECT_EQ(uncompress(block.data(), &len, &data[at], k), Z_OK);
        plain->insert(plain->end(), block.begin(), block.end());
        at += k;
    }
    EXPECT_EQ(at, data.size());
    return lengths;
}

Bytes Decompress(const Bytes& element, uint64_t* produced = nullptr, int* result = nullptr)
{
    CMemFile source, target;
    source.Write(element.data(), element.size());
    suPkZipProc_c proc(&source, &target, 0);
    int r = proc.decompress(0);
    if (result)
        *result = r;
    if (produced)
        *produced = proc.result();
    return target.take();
}

} // namespace

TEST(Explode, DecodesTheFormatsExampleAndTheWritersStreams)
{
    EXPECT_TRUE(suExplodeTablesComplete());
    Sink sink;
    EXPECT_EQ(Explode({0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, sink), suExplodeOk);
    EXPECT_EQ(std::string(sink.out.begin(), sink.out.end()), "AIAIAIAIAIAIA");
    Bytes plain = docwriter::SamplePlain(10000, 7);
    for (int dict : {4, 5, 6}) {
        for (size_t chunk : {size_t(1), size_t(2048)}) {
            Sink s;
            EXPECT_EQ(Explode(docwriter::ImplodeLiterals(plain, dict), s, chunk), suExplodeOk);
            EXPECT_EQ(s.out, plain);
        }
    }
}

TEST(Explode, EncoderStreamsOfEveryCodingDictionaryAndLength)
{
    for (int coding : {0, 1}) {
        for (int dict : {4, 5, 6}) {
            const unsigned window = 64u << dict;
            // Every copy length from 2 to 518, the longest distances of both
            // length classes, and literals between the copies.
            std::vector<docwriter::ImplodeToken> tokens;
            Bytes start = docwriter::SamplePlain(window, unsigned(dict));
            for (uint8_t b : start)
                tokens.push_back({true, b, 0, 0});
            for (unsigned length = 2; length <= 518; length++) {
                unsigned reach = length == 2 ? 256 : window;
                unsigned distance = length % 5 == 0 ? reach : 1 + (length * 97) % reach;
                tokens.push_back({false, 0, length, distance});
                tokens.push_back({true, uint8_t(length), 0, 0});
            }
            Bytes plain;
            Bytes tokenStream = docwriter::ImplodeTokens(tokens, coding, dict, &plain);
            Bytes sample = docwriter::SamplePlain(20000, 3);
            Bytes greedy = docwriter::Implode(sample, coding, dict);
            EXPECT_LT(greedy.size(), sample.size() * 3 / 4); // matches were found
            for (size_t chunk : {size_t(1), size_t(2048)}) {
                Sink a, b;
                EXPECT_EQ(Explode(tokenStream, a, chunk), suExplodeOk);
                EXPECT_EQ(a.out, plain) << coding << " " << dict << " " << chunk;
                EXPECT_EQ(Explode(greedy, b, chunk), suExplodeOk);
                EXPECT_EQ(b.out, sample) << coding << " " << dict << " " << chunk;
            }
        }
    }
}

TEST(Explode, HeaderAndStreamFailures)
{
    struct Case
    {
        Bytes in;
        int result;
    };
    const Case cases[] = {
        {{0x02, 0x06}, suExplodeBadLiteralCoding},
        {{0x00, 0x07}, suExplodeBadDictionary},
        {{0x00, 0x06}, suExplodeInputEnded},
        {{}, suExplodeInputEnded},
        // A first copy reaching before the output: a length (3) and distance 1 with nothing decoded yet.
        {{0x00, 0x04, 0x1F, 0x00}, suExplodeBadDistance},
    };
    for (const Case& c : cases) {
        Sink s;
        EXPECT_EQ(Explode(c.in, s), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(s.out.empty());
        }
    }
}

TEST(Explode, OutputLeavesInWindowBlocks)
{
    Sink exact;
    EXPECT_EQ(Explode(docwriter::ImplodeLiterals(Bytes(4096, 'x')), exact), suExplodeOk);
    EXPECT_EQ(exact.calls, std::vector<size_t>{4096}); // no empty block at the end
    Sink refusing;
    refusing.answer = 1;
    EXPECT_EQ(Explode(docwriter::ImplodeLiterals(Bytes(10, 'x')), refusing),
              suExplodeWriteFailed); // final flush
    Sink early;
    early.answer = 1;
    EXPECT_EQ(Explode(docwriter::ImplodeLiterals(Bytes(5000, 'x')), early), suExplodeWriteFailed);
    EXPECT_EQ(early.calls.size(), 1u);
}

TEST(BlockCodec, EncodesToBlocksThatZlibReads)
{
    const Bytes empty = EncodeStream({});
    Bytes golden(docwriter::kSignature, docwriter::kSignature + 16);
    golden.resize(24, 0);
    EXPECT_EQ(empty, golden); // the 24-byte empty block stream
    struct Case
    {
        size_t size;
        std::vector<uint32_t> blocks;
    };
    for (const Case& c : {Case{1, {1}}, Case{1048576, {1048576}}, Case{1048577, {1048576, 1}}}) {
        Bytes plain = docwriter::SamplePlain(c.size, 3);
        Bytes encoded = EncodeStream(plain);
        Bytes decoded;
        EXPECT_EQ(BlockLengths(encoded, &decoded), c.blocks);
        EXPECT_EQ(decoded, plain);
        EXPECT_EQ(DecodeStream(encoded), plain);
    }
}

TEST(BlockCodec, DecodesWriterDataAndEndsCleanlyAtDamage)
{
    Bytes plain = docwriter::SamplePlain(300000, 9);
    docwriter::BlockData d = docwriter::BlockEncode(plain, 100000);
    ASSERT_EQ(d.headers.size(), 3u);
    EXPECT_EQ(DecodeStream(d.bytes), plain);
    const Bytes first(plain.begin(), plain.begin() + 100000);
    const Bytes two(plain.begin(), plain.begin() + 200000);

    LogCapture log;
    // The second block's header claims 1,048,577 plain bytes: the data ends there.
    Bytes over = d.bytes;
    uint32_t big = 1048577;
    memcpy(&over[d.headers[1]], &big, 4);
    EXPECT_EQ(DecodeStream(over), first);
    // A header cut after 4 bytes reads its packed length as 0.
    Bytes cutHeader(d.bytes.begin(), d.bytes.begin() + d.headers[2] + 4);
    EXPECT_EQ(DecodeStream(cutHeader), two);
    // The third block's packed bytes cut short, or corrupt: the data ends before it.
    Bytes cutBlock(d.bytes.begin(), d.bytes.begin() + d.headers[2] + 8 + 10);
    EXPECT_EQ(DecodeStream(cutBlock), two);
    Bytes corrupt = d.bytes;
    for (size_t i = d.headers[1] + 8 + 2; i < d.headers[1] + 8 + 40; i++)
        corrupt[i] ^= 0x5A;
    EXPECT_EQ(DecodeStream(corrupt), first);
    EXPECT_TRUE(log.contains("block 1"));

    // Every cut gives a prefix made of whole blocks.
    for (size_t n = 0; n < d.bytes.size(); n += 997) {
        Bytes out = DecodeStream(Bytes(d.bytes.begin(), d.bytes.begin() + n));
        EXPECT_EQ(out.size() % 100000, 0u);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
    }
}

TEST(BlockCodec, SignaturelessDataIsImplodeElseLegacyRecords)
{
    Bytes plain = docwriter::SamplePlain(20000, 4);
    EXPECT_EQ(DecodeStream(docwriter::ImplodeLiterals(plain)), plain);
    EXPECT_EQ(DecodeStream(docwriter::LegacyRecords(plain, 3000)), plain);
    // A record that does not fit ends the data after the records before it.
    Bytes cut = docwriter::LegacyRecords(plain, 3000);
    cut.resize(cut.size() - 20);
    Bytes out = DecodeStream(cut);
    EXPECT_EQ(out.size() % 3000, 0u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
    // A record with one length 0 ends the data.
    Bytes half = docwriter::LegacyRecords(Bytes(plain.begin(), plain.begin() + 3000), 3000);
    half.resize(half.size() - 4);
    half.insert(half.end(), {0x10, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    EXPECT_EQ(DecodeStream(half), Bytes(plain.begin(), plain.begin() + 3000));
}

TEST(BlockCodec, PlainOutputIsCapped)
{
    LogCapture log;
    suSetPlainSizeLimit(5000);
    Bytes plain = docwriter::SamplePlain(20000, 2);
    EXPECT_EQ(DecodeStream(docwriter::BlockEncode(plain, 4096).bytes),
              Bytes(plain.begin(), plain.begin() + 5000));
    EXPECT_EQ(DecodeStream(docwriter::ImplodeLiterals(plain)), Bytes(plain.begin(), plain.begin() + 5000));
    EXPECT_EQ(Decompress(docwriter::ImplodeLiterals(plain)), Bytes(plain.begin(), plain.begin() + 5000));
    suSetPlainSizeLimit(uint64_t(1) << 30);
    EXPECT_TRUE(log.contains("limit of 5000 bytes"));
}

TEST(Decompressor, DecidesByTheContent)
{
    Bytes plain = docwriter::SamplePlain(50000, 8);
    uint64_t produced = 0;
    int result = 0;
    EXPECT_EQ(Decompress(docwriter::BlockEncode(plain).bytes, &produced, &result), plain);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(produced, plain.size());
    EXPECT_EQ(Decompress(docwriter::ImplodeLiterals(plain)), plain);
    // 15 bytes or fewer are implode data, even with the signature's start.
    Bytes short15(docwriter::kSignature, docwriter::kSignature + 15);
    Decompress(short15, &produced, &result);
    EXPECT_EQ(result, 1);
    // Corrupt implode data keeps what was decoded, logging the code.
    LogCapture log;
    Bytes broken = docwriter::ImplodeLiterals(plain);
    broken.resize(broken.size() / 2);
    Bytes half = Decompress(broken, &produced, &result);
    EXPECT_EQ(result, 1);
    EXPECT_GT(half.size(), 0u);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), plain.begin()));
    EXPECT_TRUE(log.contains("code 2"));
}

TEST(Decompressor, CompressRoundTripsAndReportsTheRatio)
{
    Bytes plain(100000, 'a');
    CMemFile source, packed, back;
    source.Write(plain.data(), plain.size());
    suPkZipProc_c proc(&source, &packed, 4);
    int ratio = proc.compress();
    EXPECT_GE(ratio, 0);
    EXPECT_LT(ratio, 5);
    suPkZipProc_c again(&packed, &back, 0);
    EXPECT_EQ(again.decompress(0), 1);
    EXPECT_EQ(back.take(), plain);
    CMemFile none, target;
    suPkZipProc_c empty(&none, &target, 4);
    EXPECT_EQ(empty.compress(), 0);
}

TEST(ChunkReader, AShortReadEndsTheInput)
{
    Bytes data(5000, 1);
    Source src{&data, 1000}; // shorter than the chunk size: the first read ends the input
    suChunkReader r(Source::Read, &src, 2048);
    uint8_t buffer[4096];
    EXPECT_EQ(r.read(buffer, 4096), 1000u);
    EXPECT_EQ(r.read(buffer, 10), 0u);
    EXPECT_EQ(src.at, 1000u);
    EXPECT_TRUE(suCheckDiskSpace("/", 1));
    EXPECT_FALSE(suCheckDiskSpace("/", uint64_t(1) << 62));
}
