// psys_buffer_test.cpp -- particle buffers: frames by time, growth,
// replacement, invalidation, copies over empty slots, and the marker block
// of scene files.
#include <string>

#include <sollum/block.h>
#include <sollum/stream.h>
#include <sollum/timesys.h>

#include "block_bytes.h"
#include "psys_fixture.h"

namespace {

struct Buf
{
    PBuffer* b;
    explicit Buf(PBuffer* p) : b(p) {}
    ~Buf() { PBufferDestroy(b); }
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;
};

PVector* WithParticles(int n)
{
    PVector* pv = PVCreate();
    for (int i = 0; pv && i < n; ++i)
        if (PVAddParticle(pv) < 0 || !PVStatePacket(pv, i)) {
            PVDestroy(pv);
            return nullptr;
        }
    return pv;
}

TEST_F(PSysTest, BuffersKeepOneVectorPerFrame)
{
    Buf buf(PBufferCreate());
    ASSERT_MADE(buf.b);
    EXPECT_EQ(PBufferCapacity(buf.b), 200);
    EXPECT_EQ(PBufferStoredCount(buf.b), 1);
    ASSERT_MADE(PBufferGetVector(buf.b, 0.0));
    EXPECT_EQ(PBufferGetVector(buf.b, -1.0), PBufferGetVector(buf.b, 0.0));
    EXPECT_EQ(PBufferGetVector(buf.b, FrameToTime(5)), nullptr);

    PVector* two = WithParticles(2);
    PVector* three = WithParticles(3);
    ASSERT_MADE(two);
    ASSERT_MADE(three);
    const double t450 = FrameToTime(450);
    PBufferSetVector(buf.b, two, t450);
    EXPECT_EQ(PBufferCapacity(buf.b), 600);
    EXPECT_EQ(PBufferStoredCount(buf.b), 2);
    ASSERT_MADE(PBufferGetVector(buf.b, t450));
    EXPECT_NE(PBufferGetVector(buf.b, t450), two); // a copy
    PBufferSetVector(buf.b, three, t450);
    EXPECT_EQ(PBufferStoredCount(buf.b), 2);
    EXPECT_EQ(PVParticleCount(PBufferGetVector(buf.b, t450)), 3);
    EXPECT_EQ(PBufferGetVector(buf.b, FrameToTime(700)), nullptr);
    PBufferSetVector(buf.b, three, 0.0);

    PBufferInvalidate(buf.b);
    PVector* first = PBufferGetVector(buf.b, 0.0);
    EXPECT_EQ(PVParticleCount(first), 0);
    EXPECT_FALSE(PVDirty(first));
    EXPECT_TRUE(PVDirty(PBufferGetVector(buf.b, t450)));

    // Slot 1 of the source is empty though the stored count covers it.
    Buf copy(PBufferCreate());
    ASSERT_MADE(copy.b);
    PBufferSetVector(buf.b, two, 0.0);
    PBufferCopy(copy.b, buf.b);
    EXPECT_EQ(PBufferStoredCount(copy.b), 2);
    EXPECT_EQ(PVParticleCount(PBufferGetVector(copy.b, 0.0)), 2);
    EXPECT_EQ(PBufferGetVector(copy.b, FrameToTime(1)), nullptr);
    PVDestroy(two);
    PVDestroy(three);

    PBufferFlush(buf.b);
    EXPECT_EQ(PBufferCapacity(buf.b), 200);
    EXPECT_EQ(PBufferGetVector(buf.b, 0.0), nullptr);
}

TEST_F(PSysTest, BuffersWriteOnlyTheMarkerAndReadItBack)
{
    const BlockDesc outer = {0x50425546u, "pbuf"};
    Buf buf(PBufferCreate());
    ASSERT_MADE(buf.b);
    const std::string binary = BlockBytes(BLK_MODE_BINARY, outer, [&](IZtBlockWrite* w) { PBufferWrite(buf.b, w); });
    // Outer header (8), the "name" block's id and length (8), 20 bytes.
    ASSERT_EQ(binary.size(), 8u + 8u + 20u);
    EXPECT_EQ(binary.substr(16, 18), "-->ParticleData<--");
    EXPECT_EQ(binary[16 + 18], '\0');
    const std::string xml = BlockBytes(BLK_MODE_XML, outer, [&](IZtBlockWrite* w) { PBufferWrite(buf.b, w); });
    EXPECT_NE(xml.find("<name>--&gt;ParticleData&lt;--</name>"), std::string::npos) << xml;

    // A second marker with an overlong name and a "frame" block: all
    // consumed, at most 512 bytes of the name read.
    const BlockDesc name = {1, "name"}, frame = {2, "frame"};
    const std::string longName(700, 'x');
    const std::string input = BlockBytes(BLK_MODE_BINARY, outer, [&](IZtBlockWrite* w) {
        PBufferWrite(buf.b, w);
        BlkWriteBlock(w, &name, 0);
        BlkWriteString(w, longName.c_str());
        BlkWriteEnd(w);
        BlkWriteBlock(w, &frame, 0);
        BlkWriteString(w, "data");
        BlkWriteEnd(w);
    });
    ReadStream* s = MemStrmReadCreate(input.data(), static_cast<int64_t>(input.size()), 0);
    ASSERT_MADE(s);
    IZtBlockRead* r = BlkReadCreate(s, BLK_MODE_BINARY);
    if (r) {
        const BlockDesc table[] = {outer, {0, nullptr}};
        const ZTresult code = CkptBoundary([&] {
            EXPECT_EQ(BlkFindBlock(r, table, 0), outer.id);
            PBufferRead(buf.b, r);
            BlkReadEnd(r);
            EXPECT_EQ(BlkFindBlock(r, table, 0), 0u);
        });
        EXPECT_EQ(code, ZTe_OK);
        BlkReadDestroy(r);
    }
    StrmReadDestroy(s);
    ASSERT_MADE(r);
    EXPECT_EQ(PBufferStoredCount(buf.b), 1);
}

TEST_F(PSysTest, SystemItemsNeedTypesNobodyRegisters)
{
    EXPECT_EQ(PSysCreate(scene), nullptr);
    EXPECT_EQ(PShapeCreate(scene), nullptr);
    EXPECT_EQ(PSysGetBuffer(nullptr), nullptr);
}

} // namespace
