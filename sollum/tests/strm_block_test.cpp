// Block streams in the binary, text and XML forms: exact bytes of small
// trees, the readers' searches and skips, refused places, damaged and
// truncated input, and seeded random trees that round-trip in every form.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_test_util.h"
#include "strm_block_util.h"
#include <capture.h>
#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/stream.h>

namespace {

const BlockDesc kTest = {ZT_ID4('T', 'E', 'S', 'T'), "test"};
const BlockDesc kSubb = {ZT_ID4('S', 'U', 'B', 'B'), "subb"};
const BlockDesc kA = {ZT_ID4('A', 'A', 'A', 'A'), "aaaa"};
const BlockDesc kProp = {ZT_ID4('P', 'R', 'O', 'P'), "prop"};

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

class BlockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(StreamStartup(), 1); }
    void TearDown() override { StreamShutdown(); }

    // A reader over data kept alive by the fixture. A reader that could not
    // be made stops the test (an exception): what follows reads with it.
    IZtBlockRead* Reader(const std::string& data, int mode)
    {
        keep_.push_back(std::make_unique<std::string>(data));
        streams_.push_back(MemStrmReadCreate(keep_.back()->data(), static_cast<int64_t>(data.size()), 0));
        IZtBlockRead* r = BlkReadCreate(streams_.back(), mode);
        if (!r)
            throw std::runtime_error("the block reader was not made");
        return r;
    }
    ~BlockTest() override
    {
        for (ReadStream* s : streams_)
            StrmReadDestroy(s);
    }

    std::vector<std::unique_ptr<std::string>> keep_;
    std::vector<ReadStream*> streams_;
};

// --- Binary form ----------------------------------------------------------------

TEST_F(BlockTest, BinaryBytesOfNestedBlocks)
{
    const std::string out = WrittenBy(BLK_MODE_BINARY, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kTest, 0);
        BlkWriteBlock(w, &kSubb, 0);
        const uint16_t five = 5;
        BlkWriteU2(w, &five, 1);
        BlkWriteString(w, "ab");
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out, "TEST" + Bytes({0, 0, 0, 14}) + "SUBB" + Bytes({0, 0, 0, 6, 0, 5, 'a', 'b', 0, 0}));

    // Depth 2 has 2-byte lengths; the pad byte counts in the parent.
    const std::string deep = WrittenBy(BLK_MODE_BINARY, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kTest, 0);
        BlkWriteBlock(w, &kSubb, 0);
        BlkWriteBlock(w, &kA, 0);
        const uint8_t seven = 7;
        BlkWriteU1(w, &seven, 1);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(deep,
              "TEST" + Bytes({0, 0, 0, 16}) + "SUBB" + Bytes({0, 0, 0, 8}) + "AAAA" + Bytes({0, 1, 7, 0}));

    // Strings take an even number of bytes; an empty block deep down keeps
    // its 2-byte length field.
    const std::string strings = WrittenBy(BLK_MODE_BINARY, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kTest, 0);
        BlkWriteString(w, "abc");
        BlkWriteString(w, "");
        BlkWriteBlock(w, &kSubb, 0);
        BlkWriteBlock(w, &kA, 0);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(strings,
              "TEST" + Bytes({0, 0, 0, 20, 'a', 'b', 'c', 0, 0, 0}) + "SUBB" + Bytes({0, 0, 0, 6}) + "AAAA"
                  + Bytes({0, 0}));
}

TEST_F(BlockTest, BinaryLengthsArePatchedWhenTheOuterBlockCloses)
{
    WriteStream* s = MemStrmWriteCreate();
    ASSERT_MADE(s);
    IZtBlockWrite* w = BlkWriteCreate(s, BLK_MODE_BINARY);
    ASSERT_MADE(w);
    BlkWriteBlock(w, &kTest, 0);
    BlkWriteBlock(w, &kSubb, 0);
    BlkWriteEnd(w);
    const auto* data = static_cast<const uint8_t*>(s->sink);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 4, 4), "3333");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 12, 4), "3333");
    BlkWriteEnd(w);
    data = static_cast<const uint8_t*>(s->sink);
    EXPECT_EQ(data[7], 8);
    EXPECT_EQ(data[15], 0);
    BlkWriteDestroy(w);
    StrmWriteDestroy(s);
}

// Each outermost block closes on its own: a second one follows the first
// instead of overwriting its data, in memory and in a file.
TEST_F(BlockTest, BinaryOutermostBlocksInARow)
{
    const BlockDesc kC = {ZT_ID4('C', 'C', 'C', 'C'), "cccc"};
    const auto writeTwo = [&](WriteStream* s) {
        IZtBlockWrite* w = BlkWriteCreate(s, BLK_MODE_BINARY);
        ASSERT_MADE(w);
        const int32_t seven = 7, minusTwo = -2;
        BlkWriteBlock(w, &kA, 0);
        BlkWriteI4(w, &seven, 1);
        BlkWriteEnd(w);
        BlkWriteBlock(w, &kC, 0);
        BlkWriteBlock(w, &kSubb, 0); // a child, so the second block patches two lengths
        BlkWriteI4(w, &minusTwo, 1);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
        BlkWriteDestroy(w);
    };
    const std::string expected = "AAAA" + Bytes({0, 0, 0, 4, 0, 0, 0, 7}) + "CCCC" + Bytes({0, 0, 0, 12})
        + "SUBB" + Bytes({0, 0, 0, 4, 0xff, 0xff, 0xff, 0xfe});

    WriteStream* m = MemStrmWriteCreate();
    ASSERT_MADE(m);
    writeTwo(m);
    EXPECT_EQ(m->position, 32);
    const int64_t length = m->length;
    auto* data = static_cast<char*>(MemStrmWritePurge(m, nullptr));
    const std::string inMemory(data, static_cast<size_t>(length));
    MemStrmFreeBlock(data);
    StrmWriteDestroy(m);
    EXPECT_EQ(inMemory, expected);

    TempFolder dir;
    const std::string path = dir / "two.bin";
    WriteStream* f = FileStrmWriteOpen(path.c_str());
    ASSERT_NE(f, nullptr);
    writeTwo(f);
    StrmWriteDestroy(f);
    std::ifstream file(path, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, expected);

    // Both read back, one after the other.
    const BlockDesc all[] = {kA, kC, kSubb, {0, nullptr}};
    IZtBlockRead* r = Reader(onDisk, BLK_MODE_BINARY);
    int32_t v = 0;
    ASSERT_EQ(BlkFindBlock(r, all, 0), kA.id);
    EXPECT_EQ(BlkReadI4(r, &v, 1), 1);
    EXPECT_EQ(v, 7);
    BlkReadEnd(r);
    ASSERT_EQ(BlkFindBlock(r, all, 0), kC.id);
    ASSERT_EQ(BlkFindBlock(r, all, 0), kSubb.id);
    EXPECT_EQ(BlkReadI4(r, &v, 1), 1);
    EXPECT_EQ(v, -2);
    BlkReadEnd(r);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), 0u);
    BlkReadDestroy(r);
}

TEST_F(BlockTest, BinaryWriterFailsInsteadOfCuttingOrOverflowing)
{
    // A block deeper than the outer two levels longer than 0xFFFF bytes.
    WriteStream* s = MemStrmWriteCreate();
    ASSERT_MADE(s);
    IZtBlockWrite* w = BlkWriteCreate(s, BLK_MODE_BINARY);
    ASSERT_MADE(w);
    const ZTresult code = CkptFrame(
        [&]() -> ZTresult {
            BlkWriteBlock(w, &kTest, 0);
            BlkWriteBlock(w, &kSubb, 0);
            BlkWriteBlock(w, &kA, 0);
            std::vector<uint8_t> big(0x10000, 1);
            BlkWriteU1(w, big.data(), static_cast<int>(big.size()));
            BlkWriteEnd(w);
            return ZTe_OK;
        },
        [] { return CkptLatchCode(); });
    EXPECT_EQ(code, ZTe_IO_ERROR);
    BlkWriteDestroy(w);
    StrmWriteDestroy(s);

    // More open blocks than the writers and readers hold, in every form.
    DBenable(0);
    for (int mode : {BLK_MODE_BINARY, BLK_MODE_TEXT, BLK_MODE_XML}) {
        WriteStream* m = MemStrmWriteCreate();
        ASSERT_MADE(m);
        IZtBlockWrite* deep = BlkWriteCreate(m, mode);
        ASSERT_MADE(deep);
        int opened = 0;
        const ZTresult c = CkptFrame(
            [&]() -> ZTresult {
                for (int i = 0; i < 100; ++i, ++opened)
                    BlkWriteBlock(deep, &kA, 0);
                return ZTe_OK;
            },
            [] { return CkptLatchCode(); });
        EXPECT_EQ(c, ZTe_IO_ERROR) << mode;
        EXPECT_EQ(opened, BLK_MAX_LEVELS) << mode;
        BlkWriteDestroy(deep);
        StrmWriteDestroy(m);
    }
}

TEST_F(BlockTest, BinaryReaderFindsSkipsAndReads)
{
    const BlockDesc onlyProp[] = {kProp, {0, nullptr}};
    const std::string data = "AAAA" + Bytes({0, 0, 0, 3, 1, 2, 3, 0}) + "PROP"
        + Bytes({0, 0, 0, 13, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 9, 0});
    IZtBlockRead* r = Reader(data, BLK_MODE_BINARY);
    EXPECT_EQ(BlkFindBlock(r, onlyProp, 0), kProp.id);
    EXPECT_EQ(BlkReadDepth(r), 0);
    uint32_t v[10];
    EXPECT_EQ(BlkReadU4(r, v, -10), 3);
    EXPECT_EQ(v[2], 3u);
    BlkReadEnd(r); // skips the unread byte and the pad
    EXPECT_EQ(BlkReadDepth(r), -1);
    EXPECT_EQ(BlkFindBlock(r, onlyProp, 0), 0u);
    BlkReadDestroy(r);

    r = Reader(data, BLK_MODE_BINARY);
    EXPECT_EQ(BlkFindBlock(r, onlyProp, ZT_BLOCKFIND_NEXT), 0u);
    EXPECT_EQ(BlkFindBlock(r, onlyProp, ZT_BLOCKFIND_NEXT), kProp.id);
    // Asking for more than the block holds fails.
    const ZTresult code = CkptFrame(
        [&]() -> ZTresult {
            BlkReadU4(r, v, 4);
            return ZTe_OK;
        },
        [] { return CkptLatchCode(); });
    EXPECT_EQ(code, ZTe_IO_ERROR);
    BlkReadDestroy(r);

    // Infinities and NaNs read as 0; strings are cut to the buffer.
    const std::string fp =
        "TEST" + Bytes({0, 0, 0, 16, 0x7F, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 'h', 'e', 'l', 'l', 'o', 0});
    r = Reader(fp, BLK_MODE_BINARY);
    const BlockDesc test[] = {kTest, {0, nullptr}};
    ASSERT_EQ(BlkFindBlock(r, test, 0), kTest.id);
    float f[2];
    EXPECT_EQ(BlkReadFP(r, f, 2), 2);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 1.0f);
    char text[4];
    EXPECT_EQ(BlkReadString(r, text, sizeof text, 0), 4);
    EXPECT_STREQ(text, "hel");
    EXPECT_EQ(BlkReadU1(r, reinterpret_cast<uint8_t*>(text), -1), 0); // the string's pad was read
    BlkReadDestroy(r);
}

// A stream open that failed answers null: readers and writers made over it
// fail instead of reading through it, in every mode.
TEST_F(BlockTest, NoReaderOrWriterOverANullStream)
{
    for (int mode : {BLK_MODE_BINARY, BLK_MODE_TEXT, BLK_MODE_XML}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(BlkReadCreate(nullptr, mode), nullptr);
        EXPECT_EQ(BlkWriteCreate(nullptr, mode), nullptr);
        EXPECT_EQ(CkptBoundary([&] {
                      BlkReadCreate(nullptr, mode);
                      return ZTe_OK;
                  }),
                  ZTe_INVALIDARG);
    }
}

TEST_F(BlockTest, BinaryReaderRejectsDamagedData)
{
    const BlockDesc all[] = {kTest, kSubb, kA, {0, nullptr}};
    DBenable(1);
    DebugCapture capture;
    // A child longer than its parent.
    const std::string longChild = "TEST" + Bytes({0, 0, 0, 8}) + "SUBB" + Bytes({0, 0, 0, 9});
    IZtBlockRead* r = Reader(longChild, BLK_MODE_BINARY);
    const ZTresult code = CkptFrame(
        [&]() -> ZTresult {
            EXPECT_EQ(BlkFindBlock(r, all, 0), kTest.id);
            BlkFindBlock(r, all, 0);
            return ZTe_OK;
        },
        [] { return CkptLatchCode(); });
    EXPECT_EQ(code, ZTe_IO_ERROR);
    EXPECT_NE(capture.str().find("#[fail] <strm>"), std::string::npos);
    BlkReadDestroy(r);
    // Nesting past what the reader holds, each level holding the next.
    const int levels = 60;
    std::string nested;
    int64_t inner = 0; // bytes inside the current level
    for (int i = levels - 1; i >= 0; --i) {
        std::string header = "AAAA";
        if (i < 2)
            header += Bytes(
                {int(inner >> 24) & 255, int(inner >> 16) & 255, int(inner >> 8) & 255, int(inner) & 255});
        else
            header += Bytes({int(inner >> 8) & 255, int(inner) & 255});
        nested = header + nested;
        inner += static_cast<int64_t>(header.size());
    }
    EXPECT_EQ(WalkData(nested, BLK_MODE_BINARY, all), ZTe_IO_ERROR);
    DBenable(0);
}

// --- Text form ------------------------------------------------------------------

const BlockDesc kScene = {ZT_ID4('S', 'C', 'N', 'E'), "Scene"};
const BlockDesc kItem = {ZT_ID4('I', 'T', 'E', 'M'), "Item"};
const BlockDesc kPos = {ZT_ID4('P', 'O', 'S', ' '), "Pos"};

TEST_F(BlockTest, TextLinesAndReadBack)
{
    const std::string out = WrittenBy(BLK_MODE_TEXT, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kScene, 0);
        BlkWriteBlock(w, &kItem, 0);
        const int32_t v[3] = {1, 2, 3};
        BlkWriteI4(w, v, 3);
        const uint16_t ff = 255;
        BlkWriteU2(w, &ff, 1);
        BlkWriteString(w, "q\"b\\t\tx");
        BlkWriteBlock(w, &kPos, ZT_BLOCK_INLINE);
        const float p[2] = {1.5f, 2.0f};
        BlkWriteFP(w, p, 2);
        EXPECT_EQ(BlkWriteBlock(w, &kPos, 0), 1); // no block inside an inline block
        BlkWriteEnd(w);
        EXPECT_EQ(BlkWriteI4(w, v, 1), 1); // no value after a child block
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out,
              "{ Scene\n"
              "  { Item\n"
              "    1 2 3\n"
              "    ff\n"
              "    \"q\\\"b\\\\tx\"\n"
              "    Pos 1.5 2\n"
              "  }\n"
              "}\n");

    const BlockDesc all[] = {kScene, kItem, kPos, {0, nullptr}};
    IZtBlockRead* r = Reader(out, BLK_MODE_TEXT);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kScene.id);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kItem.id);
    int32_t v[3];
    EXPECT_EQ(BlkReadI4(r, v, 3), 3);
    EXPECT_EQ(v[2], 3);
    uint16_t u;
    EXPECT_EQ(BlkReadU2(r, &u, 1), 1);
    EXPECT_EQ(u, 255);
    char text[32];
    EXPECT_EQ(BlkReadString(r, text, sizeof text, 0), 7);
    EXPECT_STREQ(text, "q\"b\\tx");
    EXPECT_EQ(BlkFindBlock(r, all, 0), kPos.id);
    float p[3];
    int32_t read = 0;
    EXPECT_EQ(r->table->FP(r, p, 3, &read), ZTe_IO_SHORTREAD);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(p[0], 1.5f);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), 0u);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), 0u);
    BlkReadEnd(r);
    EXPECT_EQ(BlkReadDepth(r), -1);
    BlkReadDestroy(r);
}

TEST_F(BlockTest, TextSkipsUnknownBlocksWhole)
{
    const std::string data = "{ Scene\n"
                             "  { Other\n"
                             "    { Item\n"
                             "      7\n"
                             "    }\n"
                             "    Pos 1 2\n"
                             "  }\n"
                             "  { Item\n"
                             "    8\n"
                             "  }\n"
                             "}\n";
    const BlockDesc all[] = {kScene, kItem, {0, nullptr}};
    IZtBlockRead* r = Reader(data, BLK_MODE_TEXT);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kScene.id);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kItem.id);
    int32_t v = 0;
    EXPECT_EQ(BlkReadI4(r, &v, 1), 1);
    EXPECT_EQ(v, 8);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), 0u);
    BlkReadDestroy(r);
}

// --- XML form -------------------------------------------------------------------

const BlockDesc kConfig = {1, "configuration"};
const BlockDesc kKit = {2, "kit"};
const BlockDesc kAtom = {3, "atom"};
const BlockDesc kType = {4, "type"};
const BlockDesc kAnd = {5, "and"};

TEST_F(BlockTest, XmlDocumentOfAConfiguration)
{
    const std::string out = WrittenBy(BLK_MODE_XML_DECL, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kConfig, 0);
        BlkWriteBlock(w, &kKit, ZT_BLOCK_ATTRIBUTE);
        BlkWriteString(w, "x");
        BlkWriteEnd(w);
        BlkWriteBlock(w, &kAtom, 0);
        BlkWriteBlock(w, &kType, ZT_BLOCK_ATTRIBUTE);
        EXPECT_EQ(BlkWriteBlock(w, &kType, 0), 1); // nothing inside an attribute
        BlkWriteString(w, "A");
        BlkWriteEnd(w);
        BlkWriteString(w, "1");
        EXPECT_EQ(BlkWriteString(w, "2"), 1); // one string per element
        BlkWriteEnd(w);
        BlkWriteBlock(w, &kAtom, 0); // empty
        BlkWriteEnd(w);
        BlkWriteBlock(w, &kAtom, 0);
        BlkWriteString(w, "a]]>b <&\" c");
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<configuration kit=\"x\">\n"
              "  <atom type=\"A\">1</atom>\n"
              "  <atom/>\n"
              "  <atom>a]]&gt;b &lt;&amp;&quot; c</atom>\n"
              "</configuration>\n");
}

TEST_F(BlockTest, XmlValuesWrapAfterTheirCount)
{
    const std::string out = WrittenBy(BLK_MODE_XML, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kAtom, 0);
        for (int32_t i = 1; i <= 14; ++i)
            BlkWriteI4(w, &i, 1);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out, "<atom>1 2 3 4\n5 6 7 8 9 10 11 12 13\n14</atom>\n");
}

TEST_F(BlockTest, XmlDocTypeAndComment)
{
    const std::string out = WrittenBy(BLK_MODE_XML_DECL, [](IZtBlockWrite* w) {
        const char* ids[] = {"-//a//b", "c.dtd", nullptr};
        BlkWriteXMLComment(w, "first");
        BlkWriteXMLDocType(w, &kConfig, ids);
        BlkWriteXMLDocType(w, &kConfig, ids); // only once
        BlkWriteBlock(w, &kConfig, 0);
        BlkWriteXMLComment(w, "not inside a start tag");
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out,
              "<!-- first -->\n"
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE configuration PUBLIC \"-//a//b\"\n\t\"c.dtd\">\n"
              "<configuration/>\n");
}

TEST_F(BlockTest, XmlReaderAttributesElementsAndEntities)
{
    const std::string data = "<?xml version=\"1.0\"?>\n"
                             "<!---->\n"
                             "<!DOCTYPE configuration>\n"
                             "<Configuration kit=\"k&amp;1\" skip=\"a>b\" and=\"2\">\n"
                             "  <atom>  text </atom>\n"
                             "  <Atom TYPE=\"B\">&lt;&#233;&#x41;&bogus;&#0;</Atom>\n"
                             "</Configuration>\n";
    const BlockDesc attrs[] = {kKit, kAnd, kAtom, {0, nullptr}};
    const BlockDesc all[] = {kConfig, kKit, kAtom, kType, kAnd, {0, nullptr}};
    IZtBlockRead* r = Reader(data, BLK_MODE_XML_DECL);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kConfig.id);
    char text[40];
    EXPECT_EQ(BlkFindBlock(r, attrs, ZT_BLOCKFIND_TAGEND), kKit.id);
    EXPECT_EQ(BlkReadString(r, text, sizeof text, 0), 4);
    EXPECT_STREQ(text, "k&1");
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, attrs, ZT_BLOCKFIND_TAGEND), kAnd.id);
    int32_t v = 0;
    EXPECT_EQ(BlkReadI4(r, &v, 1), 1);
    EXPECT_EQ(v, 2);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, attrs, ZT_BLOCKFIND_TAGEND), ZT_BLOCK_TAGEND);
    EXPECT_EQ(BlkFindBlock(r, attrs, 0), kAtom.id);
    EXPECT_EQ(BlkReadString(r, text, sizeof text, 0), 8); // blanks kept
    EXPECT_STREQ(text, "  text ");
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kAtom.id);
    EXPECT_EQ(BlkFindBlock(r, all, 0), kType.id);
    BlkReadEnd(r);
    EXPECT_GT(BlkReadString(r, text, sizeof text, 0), 0);
    EXPECT_STREQ(text,
                 "<\xC3\xA9"
                 "AXX"); // references decoded; unknown names read as X
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, all, 0), 0u);
    BlkReadEnd(r);
    EXPECT_EQ(BlkReadDepth(r), -1);
    BlkReadDestroy(r);
}

TEST_F(BlockTest, XmlSkipCountsNestedElementsOfTheSameName)
{
    const std::string data = "<root>\n"
                             "  <other><other><x/></other><atom>1</atom></other>\n"
                             "  <atom>2</atom>\n"
                             "</root>\n";
    const BlockDesc root[] = {{9, "root"}, {0, nullptr}};
    const BlockDesc atom[] = {kAtom, {0, nullptr}};
    IZtBlockRead* r = Reader(data, BLK_MODE_XML);
    EXPECT_EQ(BlkFindBlock(r, root, 0), 9u);
    EXPECT_EQ(BlkFindBlock(r, atom, 0), kAtom.id);
    int32_t v = 0;
    EXPECT_EQ(BlkReadI4(r, &v, 1), 1);
    EXPECT_EQ(v, 2);
    BlkReadEnd(r);
    EXPECT_EQ(BlkFindBlock(r, atom, 0), 0u);
    BlkReadEnd(r);
    BlkReadDestroy(r);
}

TEST_F(BlockTest, XmlReadsAcrossBufferRefills)
{
    // Long text and many elements, so that names, entities and values fall
    // across every edge of the reader's window.
    std::string data = "<root>";
    for (int i = 0; i < 400; ++i)
        data += "<atom type=\"t&amp;" + std::to_string(i) + "\">" + std::to_string(i * 7) + "</atom><pad>"
            + std::string(static_cast<size_t>(i % 13), 'p') + "</pad>";
    data += "</root>";
    const BlockDesc root[] = {{9, "root"}, {0, nullptr}};
    const BlockDesc atomType[] = {kAtom, kType, {0, nullptr}};
    IZtBlockRead* r = Reader(data, BLK_MODE_XML);
    ASSERT_EQ(BlkFindBlock(r, root, 0), 9u);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(BlkFindBlock(r, atomType, 0), kAtom.id) << i;
        ASSERT_EQ(BlkFindBlock(r, atomType, 0), kType.id) << i;
        char text[16];
        BlkReadString(r, text, sizeof text, 0);
        ASSERT_EQ(std::string(text), "t&" + std::to_string(i));
        BlkReadEnd(r);
        int32_t v = -1;
        ASSERT_EQ(BlkReadI4(r, &v, 1), 1);
        ASSERT_EQ(v, i * 7);
        BlkReadEnd(r);
    }
    EXPECT_EQ(BlkFindBlock(r, atomType, 0), 0u);
    BlkReadDestroy(r);
}

TEST_F(BlockTest, NumbersIgnoreTheUserLocale)
{
    // scripts/setup.sh makes the de_DE.UTF-8 locale, so the check always runs.
    ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no locale with a decimal comma: scripts/setup.sh makes de_DE.UTF-8";
    const std::string out = WrittenBy(BLK_MODE_XML, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kAtom, 0);
        const double d[2] = {1.5, -0.25};
        BlkWriteFP8(w, d, 2);
        BlkWriteEnd(w);
    });
    EXPECT_EQ(out, "<atom>1.5 -0.25</atom>\n");
    const BlockDesc atom[] = {kAtom, {0, nullptr}};
    IZtBlockRead* r = Reader(out, BLK_MODE_XML);
    ASSERT_EQ(BlkFindBlock(r, atom, 0), kAtom.id);
    double d[2] = {0, 0};
    EXPECT_EQ(BlkReadFP8(r, d, 2), 2);
    EXPECT_EQ(d[1], -0.25);
    BlkReadDestroy(r);
    setlocale(LC_NUMERIC, "C");
}

// --- Damaged input in every form ---------------------------------------------------

TEST_F(BlockTest, TruncatedInputFailsOrEndsAtEveryLength)
{
    const BlockDesc all[] = {kTest,   kSubb, kA,    kScene, kItem,       kPos,
                             kConfig, kKit,  kAtom, kType,  {0, nullptr}};
    const std::string binary = WrittenBy(BLK_MODE_BINARY, [](IZtBlockWrite* w) {
        BlkWriteBlock(w, &kTest, 0);
        BlkWriteBlock(w, &kSubb, 0);
        const uint16_t five = 5;
        BlkWriteU2(w, &five, 1);
        BlkWriteString(w, "ab");
        BlkWriteBlock(w, &kA, 0);
        const double d = 2.5;
        BlkWriteFP8(w, &d, 1);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
        BlkWriteEnd(w);
    });
    const std::string text = "{ Scene\n  { Item\n    1 2\n    \"s\\\"x\"\n    Pos 1.5 2\n  }\n}\n";
    const std::string xml = "<?xml version=\"1.0\"?>\n<!-- c -->\n<configuration kit=\"x\">\n"
                            "  <atom type=\"A\">1 &amp; &#65;</atom>\n  <atom/>\n</configuration>\n";
    DBenable(0);
    struct Form
    {
        const std::string* data;
        int mode;
        int blocks;
    };
    for (const Form& f :
         {Form{&binary, BLK_MODE_BINARY, 3}, Form{&text, BLK_MODE_TEXT, 3}, Form{&xml, BLK_MODE_XML, 5}}) {
        ASSERT_EQ(WalkData(*f.data, f.mode, all), f.blocks) << f.mode;
        for (size_t n = 0; n < f.data->size(); ++n) {
            const int result = WalkData(f.data->substr(0, n), f.mode, all);
            EXPECT_TRUE(result >= 0 || result == ZTe_IO_ERROR) << f.mode << " " << n << " " << result;
        }
    }
}

// --- Seeded random trees ------------------------------------------------------------

const BlockDesc kNames[] = {
    {ZT_ID4('N', '0', '0', '0'), "n0"},
    {ZT_ID4('N', '0', '0', '1'), "n1"},
    {ZT_ID4('N', '0', '0', '2'), "n2"},
    {ZT_ID4('N', '0', '0', '3'), "n3"},
    {ZT_ID4('N', '0', '0', '4'), "n4"},
    {ZT_ID4('N', '0', '0', '5'), "n5"},
    {ZT_ID4('N', '0', '0', '6'), "n6"},
    {ZT_ID4('N', '0', '0', '7'), "n7"},
    {0, nullptr},
};
constexpr int kNameCount = 8;

enum EntryType { E_VALUES, E_STRING, E_ID, E_CHILD };

struct Node;
struct Entry
{
    EntryType type;
    int kind = 0;
    std::vector<double> values{};
    std::string text{};
    int desc = 0;
    std::shared_ptr<Node> child{};
};
struct Node
{
    int desc = 0;
    int flags = 0;
    std::vector<Entry> entries;
};

class TreeMaker
{
public:
    TreeMaker(int mode, unsigned seed)
        : mode_(mode)
        , rng_(seed)
    {}

    Node Make(int depth, int flags)
    {
        Node n;
        n.desc = Pick(kNameCount);
        n.flags = flags;
        const bool xml = mode_ == BLK_MODE_XML_DECL;
        const bool text = mode_ == BLK_MODE_TEXT;
        if (xml && !(flags & ZT_BLOCK_ATTRIBUTE)) {
            // Attributes (distinct names), then values or one string, then elements.
            std::vector<int> used;
            for (int i = Pick(3); i > 0; --i) {
                const int d = Pick(kNameCount);
                if (std::find(used.begin(), used.end(), d) != used.end())
                    continue;
                used.push_back(d);
                Entry a{E_CHILD};
                a.child = std::make_shared<Node>();
                a.child->desc = d;
                a.child->flags = ZT_BLOCK_ATTRIBUTE;
                a.child->entries.push_back(Pick(2) ? Values() : String());
                n.entries.push_back(a);
            }
            const int content = Pick(3);
            if (content == 1)
                for (int i = 1 + Pick(2); i > 0; --i)
                    n.entries.push_back(Pick(4) ? Values() : Ident());
            else if (content == 2)
                n.entries.push_back(String());
            AddChildren(n, depth, 0);
            return n;
        }
        if (flags & (ZT_BLOCK_INLINE | ZT_BLOCK_ATTRIBUTE)) {
            n.entries.push_back(Values());
            return n;
        }
        if (text) {
            for (int i = Pick(3); i > 0; --i)
                n.entries.push_back(Pick(3) == 0 ? String() : Pick(4) ? Values() : Ident());
            AddChildren(n, depth, ZT_BLOCK_INLINE);
            return n;
        }
        for (int i = Pick(6); i > 0; --i) {
            const int what = Pick(4);
            if (what == 3 && depth < 4)
                n.entries.push_back(Child(depth));
            else
                n.entries.push_back(what == 0 ? String() : what == 1 ? Ident() : Values());
        }
        return n;
    }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    void AddChildren(Node& n, int depth, int inlineFlag)
    {
        if (depth >= 4)
            return;
        for (int i = Pick(4); i > 0; --i) {
            Entry e = Child(depth);
            if (inlineFlag && Pick(3) == 0) {
                e.child = std::make_shared<Node>(Make(depth + 1, inlineFlag));
            }
            n.entries.push_back(e);
        }
    }

    Entry Child(int depth)
    {
        Entry e{E_CHILD};
        e.child = std::make_shared<Node>(Make(depth + 1, 0));
        return e;
    }

    Entry Values()
    {
        Entry e{E_VALUES};
        e.kind = Pick(BK_KINDS_COUNT);
        const bool exactFloats = mode_ == BLK_MODE_BINARY;
        for (int i = 1 + Pick(4); i > 0; --i) {
            double v = 0;
            switch (e.kind) {
            case 0:
                v = Pick(256) - 128;
                break;
            case 1:
                v = Pick(65536) - 32768;
                break;
            case 2:
                v = static_cast<int32_t>(rng_());
                break;
            case 3:
                v = Pick(256);
                break;
            case 4:
                v = Pick(65536);
                break;
            case 5:
                v = static_cast<uint32_t>(rng_());
                break;
            default:
                v = exactFloats ? (static_cast<int32_t>(rng_()) / 1024.0) : (Pick(16000) - 8000) / 8.0;
                if (e.kind == 6)
                    v = static_cast<float>(v);
                break;
            }
            e.values.push_back(v);
        }
        return e;
    }

    Entry String()
    {
        Entry e{E_STRING};
        const bool binary = mode_ == BLK_MODE_BINARY;
        static const char xmlChars[] = "abcXYZ019 <>&\"'\\{}]=;\t";
        static const char textChars[] = "abcXYZ019 <>&\"'\\{}]=;";
        for (int i = Pick(12); i > 0; --i) {
            if (binary)
                e.text += static_cast<char>(1 + Pick(255));
            else if (mode_ == BLK_MODE_XML_DECL)
                e.text += xmlChars[Pick(sizeof xmlChars - 1)];
            else
                e.text += textChars[Pick(sizeof textChars - 1)];
        }
        if (mode_ == BLK_MODE_XML_DECL && (e.text == "\n" || e.text.empty()))
            e.text = "z";
        return e;
    }

    Entry Ident()
    {
        Entry e{E_ID};
        e.desc = Pick(kNameCount);
        return e;
    }

    static constexpr int BK_KINDS_COUNT = 8;
    int mode_;
    std::mt19937 rng_;
};

template <class T>
std::vector<T> Typed(const std::vector<double>& v)
{
    std::vector<T> out;
    for (double d : v)
        out.push_back(static_cast<T>(d));
    return out;
}

void WriteValues(IZtBlockWrite* w, const Entry& e)
{
    const int n = static_cast<int>(e.values.size());
    switch (e.kind) {
    case 0:
        BlkWriteI1(w, Typed<int8_t>(e.values).data(), n);
        break;
    case 1:
        BlkWriteI2(w, Typed<int16_t>(e.values).data(), n);
        break;
    case 2:
        BlkWriteI4(w, Typed<int32_t>(e.values).data(), n);
        break;
    case 3:
        BlkWriteU1(w, Typed<uint8_t>(e.values).data(), n);
        break;
    case 4:
        BlkWriteU2(w, Typed<uint16_t>(e.values).data(), n);
        break;
    case 5:
        BlkWriteU4(w, Typed<uint32_t>(e.values).data(), n);
        break;
    case 6:
        BlkWriteFP(w, Typed<float>(e.values).data(), n);
        break;
    default:
        BlkWriteFP8(w, e.values.data(), n);
        break;
    }
}

template <class T, class Fn>
void ReadAndCompare(IZtBlockRead* r, const Entry& e, Fn read)
{
    std::vector<T> got(e.values.size());
    ASSERT_EQ(read(r, got.data(), static_cast<int>(got.size())), static_cast<int>(got.size()));
    EXPECT_EQ(got, Typed<T>(e.values));
}

void ReadValues(IZtBlockRead* r, const Entry& e)
{
    switch (e.kind) {
    case 0:
        ReadAndCompare<int8_t>(r, e, BlkReadI1);
        break;
    case 1:
        ReadAndCompare<int16_t>(r, e, BlkReadI2);
        break;
    case 2:
        ReadAndCompare<int32_t>(r, e, BlkReadI4);
        break;
    case 3:
        ReadAndCompare<uint8_t>(r, e, BlkReadU1);
        break;
    case 4:
        ReadAndCompare<uint16_t>(r, e, BlkReadU2);
        break;
    case 5:
        ReadAndCompare<uint32_t>(r, e, BlkReadU4);
        break;
    case 6:
        ReadAndCompare<float>(r, e, BlkReadFP);
        break;
    default:
        ReadAndCompare<double>(r, e, BlkReadFP8);
        break;
    }
}

void WriteTree(IZtBlockWrite* w, const Node& n)
{
    ASSERT_EQ(BlkWriteBlock(w, &kNames[n.desc], n.flags), 0);
    for (const Entry& e : n.entries) {
        switch (e.type) {
        case E_VALUES:
            WriteValues(w, e);
            break;
        case E_STRING:
            ASSERT_EQ(BlkWriteString(w, e.text.c_str()), 0);
            break;
        case E_ID:
            ASSERT_EQ(BlkWriteIDCode(w, &kNames[e.desc]), 0);
            break;
        case E_CHILD:
            WriteTree(w, *e.child);
            break;
        }
    }
    BlkWriteEnd(w);
}

void ReadTree(IZtBlockRead* r, const Node& n)
{
    ASSERT_EQ(BlkFindBlock(r, kNames, 0), kNames[n.desc].id);
    for (const Entry& e : n.entries) {
        switch (e.type) {
        case E_VALUES:
            ReadValues(r, e);
            break;
        case E_STRING: {
            std::vector<char> buffer(e.text.size() + 8);
            BlkReadString(r, buffer.data(), static_cast<int>(buffer.size()), 0);
            EXPECT_EQ(std::string(buffer.data()), e.text);
            break;
        }
        case E_ID:
            EXPECT_EQ(BlkReadIDCode(r, kNames), kNames[e.desc].id);
            break;
        case E_CHILD:
            ReadTree(r, *e.child);
            break;
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    BlkReadEnd(r);
}

bool HaveXmllint()
{
    return system("command -v xmllint >/dev/null 2>&1") == 0;
}

TEST_F(BlockTest, RandomTreesRoundTripInEveryForm)
{
    const bool lint = HaveXmllint();
    TempFolder dir;
    for (int mode : {BLK_MODE_BINARY, BLK_MODE_TEXT, BLK_MODE_XML_DECL}) {
        for (unsigned seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " seed " << seed);
            TreeMaker maker(mode, seed);
            const Node root = maker.Make(0, 0);
            const std::string data = WrittenBy(mode, [&](IZtBlockWrite* w) { WriteTree(w, root); });
            IZtBlockRead* r = Reader(data, mode);
            ReadTree(r, root);
            EXPECT_EQ(BlkFindBlock(r, kNames, 0), 0u);
            BlkReadDestroy(r);
            if (HasFatalFailure()) {
                ADD_FAILURE() << data;
                return;
            }
            if (mode == BLK_MODE_XML_DECL && lint && seed <= 5) {
                const std::string path = dir / "tree.xml";
                WriteFile(path, data);
                EXPECT_EQ(system(("xmllint --noout " + path + " 2>&1").c_str()), 0) << data;
            }
        }
    }
}

} // namespace
