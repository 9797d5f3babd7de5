// IFF files: the FORM layout, chunk and sub-chunk lengths, the parse loop
// with property handlers, and damaged files.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/iff.h>
#include <sollum/scan.h>
#include <sollum/stream.h>

namespace {

constexpr uint32_t kForm = ZT_ID4('F', 'O', 'R', 'M');
constexpr uint32_t kTest = ZT_ID4('T', 'E', 'S', 'T');
constexpr uint32_t kName = ZT_ID4('N', 'A', 'M', 'E');
constexpr uint32_t kProp = ZT_ID4('P', 'R', 'O', 'P');
constexpr uint32_t kXxxx = ZT_ID4('X', 'X', 'X', 'X');
constexpr uint32_t kSub = ZT_ID4('S', 'U', 'B', ' ');

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

class IffTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(StreamStartup(), 1); }
    void TearDown() override { StreamShutdown(); }

    // An IFF file written by body. A stream or writer that could not be
    // made stops the test (an exception).
    static std::string Written(const std::function<void(IFFWriter*)>& body)
    {
        WriteStream* s = MemStrmWriteCreate();
        if (!s)
            throw std::runtime_error("the memory stream was not made");
        IFFWriter* w = IFFWCreate(s);
        if (!w) {
            StrmWriteDestroy(s);
            throw std::runtime_error("the IFF writer was not made");
        }
        body(w);
        IFFWDestroy(w);
        const int64_t length = s->length;
        auto* data = static_cast<char*>(MemStrmWritePurge(s, nullptr));
        std::string out = data ? std::string(data, static_cast<size_t>(length)) : std::string();
        MemStrmFreeBlock(data);
        StrmWriteDestroy(s);
        return out;
    }
};

TEST_F(IffTest, FormLayout)
{
    const std::string out = Written([](IFFWriter* w) {
        IFFWChunkOpen(w, kForm, kTest);
        IFFWChunkOpen(w, kName, 0);
        BlkWriteString(IFFToBlockWrite(w), "ab");
        IFFWChunkClose(w);
        IFFWChunkClose(w);
    });
    EXPECT_EQ(out, "FORM" + Bytes({0, 0, 0, 16}) + "TEST" + "NAME" + Bytes({0, 0, 0, 4, 'a', 'b', 0, 0}));

    const std::string sub = Written([](IFFWriter* w) {
        IFFWChunkOpen(w, kForm, kTest);
        IFFWChunkOpen(w, kName, kSub);
        IFFWChunkOpen(w, kSub, 0);
        const uint8_t b = 9;
        BlkWriteU1(IFFToBlockWrite(w), &b, 1);
        IFFWChunkClose(w);
        IFFWChunkClose(w);
        IFFWChunkClose(w);
    });
    EXPECT_EQ(sub,
              "FORM" + Bytes({0, 0, 0, 24}) + "TEST" + "NAME" + Bytes({0, 0, 0, 12}) + "SUB " + "SUB "
                  + Bytes({0, 1, 9, 0}));
}

// Stores a count of calls and the chunk's first byte.
struct PropLog
{
    int reads = 0;
    std::vector<intptr_t> freed;
};

void* ReadProp(IFFReader* r, void* user, uint32_t)
{
    auto* log = static_cast<PropLog*>(user);
    uint8_t b = 0;
    BlkReadU1(IFFToBlockRead(r), &b, 1);
    log->reads++;
    return reinterpret_cast<void*>(static_cast<intptr_t>(b));
}

void FreeProp(void* value, void* user)
{
    static_cast<PropLog*>(user)->freed.push_back(reinterpret_cast<intptr_t>(value));
}

TEST_F(IffTest, ParseStopsAtAskedChunksAndFeedsProperties)
{
    const std::string data = Written([](IFFWriter* w) {
        IFFWChunkOpen(w, kForm, kTest);
        const uint8_t one = 1, two = 2;
        IFFWChunkOpen(w, kProp, 0);
        BlkWriteU1(IFFToBlockWrite(w), &one, 1);
        IFFWChunkClose(w);
        IFFWChunkOpen(w, kXxxx, 0);
        BlkWriteString(IFFToBlockWrite(w), "skipped");
        IFFWChunkClose(w);
        IFFWChunkOpen(w, kName, 0);
        BlkWriteString(IFFToBlockWrite(w), "abc");
        IFFWChunkClose(w);
        IFFWChunkOpen(w, kProp, 0);
        BlkWriteU1(IFFToBlockWrite(w), &two, 1);
        IFFWChunkClose(w);
        IFFWChunkClose(w);
    });
    ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    ASSERT_MADE(s);
    IFFReader* r = IFFRCreate(s);
    ASSERT_MADE(r);
    IFFRFormType(r, kTest);
    PropLog log;
    IFFRSetProp(r, kProp, ReadProp, FreeProp, &log);
    const uint32_t stops[] = {kName, 0};
    EXPECT_EQ(IFFRParse(r, stops), kName);
    EXPECT_EQ(log.reads, 1);
    EXPECT_EQ(IFFRGetProp(r, kProp), reinterpret_cast<void*>(1));
    EXPECT_EQ(IFFRChunkLength(r), 4);
    EXPECT_EQ(IFFRParse(r, stops), 0u); // the chunk was left unread
    EXPECT_EQ(log.reads, 2);
    EXPECT_EQ(log.freed, std::vector<intptr_t>{1});
    EXPECT_EQ(IFFRGetProp(r, kProp), reinterpret_cast<void*>(2));
    EXPECT_EQ(IFFRGetProp(r, kName), nullptr);
    IFFRDestroy(r);
    EXPECT_EQ(log.freed, (std::vector<intptr_t>{1, 2}));
    // The stream stays open.
    EXPECT_EQ(s->remaining, 0);
    StrmReadDestroy(s);

    // Another form type: nothing is read.
    s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    r = IFFRCreate(s);
    IFFRFormType(r, ZT_ID4('A', 'B', 'C', 'D'));
    EXPECT_EQ(IFFRParse(r, stops), 0u);
    EXPECT_EQ(IFFRParse(r, stops), 0u);
    EXPECT_EQ(s->remaining, static_cast<int64_t>(data.size()) - 12);
    IFFRDestroy(r);
    StrmReadDestroy(s);
}

TEST_F(IffTest, DamagedFilesFailWithACode)
{
    const std::string data = Written([](IFFWriter* w) {
        IFFWChunkOpen(w, kForm, kTest);
        IFFWChunkOpen(w, kName, 0);
        IFFWChunkOpen(w, kSub, 0);
        BlkWriteString(IFFToBlockWrite(w), "xyz");
        IFFWChunkClose(w);
        IFFWChunkClose(w);
        IFFWChunkOpen(w, kName, 0);
        IFFWChunkClose(w);
        IFFWChunkClose(w);
    });
    DBenable(0);
    const uint32_t stops[] = {kName, 0};
    const BlockDesc subs[] = {{kSub, "*"}, {0, nullptr}};
    for (size_t n = 0; n <= data.size(); ++n) {
        ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(n), 0);
        ASSERT_MADE(s);
        IFFReader* r = IFFRCreate(s);
        ASSERT_MADE(r);
        IFFRFormType(r, kTest);
        int chunks = 0;
        const ZTresult code = CkptFrame(
            [&]() -> ZTresult {
                while (IFFRParse(r, stops) == kName) {
                    ++chunks;
                    char text[8];
                    if (BlkFindBlock(IFFToBlockRead(r), subs, 0))
                        BlkReadString(IFFToBlockRead(r), text, sizeof text, ZT_BLOCKSTR_STRICT);
                }
                return ZTe_OK;
            },
            [] { return CkptLatchCode(); });
        EXPECT_TRUE(code == ZTe_OK || code == ZTe_IO_ERROR) << n;
        if (n == data.size()) {
            EXPECT_EQ(code, ZTe_OK);
            EXPECT_EQ(chunks, 2);
        }
        IFFRDestroy(r);
        StrmReadDestroy(s);
    }
}

} // namespace
