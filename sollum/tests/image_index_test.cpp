// Indexed images: index widths and packing, the colour table, reading
// colours and lines.
#include <vector>

#include "image_test_util.h"

namespace {

class Index : public ImageSuite
{};

Ref IndexWrite(void* image)
{
    return Ref(XObjectQuery(image, GUIDLookup(ZT_GUID_INDEXIMAGEWRITE)));
}

Ref IndexRead(void* image)
{
    return Ref(XObjectQuery(image, GUIDLookup(ZT_GUID_INDEXIMAGE)));
}

struct Plane
{
    int bits;
    int lineBytes;
};

Plane PlaneOf(void* image)
{
    // The index plane is the record's first field (a line table).
    const auto* plane = static_cast<const LineTable*>(XObjectPtr(image));
    return {plane->bitsPerElement, plane->lineBytes};
}

TEST_F(Index, IndexWidthFollowsTheColourCount)
{
    struct Case
    {
        int colours, bits, mapSize;
    };
    const Case cases[] = {{2, 1, 2},    {3, 2, 4},    {4, 2, 4},     {5, 4, 16},       {16, 4, 16},
                          {17, 8, 256}, {32, 8, 256}, {256, 8, 256}, {257, 16, 65536}, {300, 16, 65536}};
    for (const Case& c : cases) {
        Ref image(ImageIndexCreate(c.colours, 3, 10, 2));
        ASSERT_MADE(image);
        EXPECT_EQ(PlaneOf(image).bits, c.bits) << c.colours;
        EXPECT_EQ(PlaneOf(image).lineBytes, (10 * c.bits + 7) / 8) << c.colours;
        Ref read = IndexRead(image);
        EXPECT_EQ(ImageMapSize(read), c.mapSize) << c.colours;
    }
}

TEST_F(Index, OneBitIndicesPackFromTheLowestBit)
{
    Ref image(ImageIndexCreate(2, 4, 10, 1));
    ASSERT_MADE(image);
    Ref w = IndexWrite(image);
    for (int x = 0; x < 10; ++x)
        ImageSetIndex(w, x, 0, 0);
    ImageSetIndex(w, 9, 0, 1);
    ImageSetIndex(w, 0, 0, 3); // only the low bit is kept
    const auto* plane = static_cast<const LineTable*>(XObjectPtr(image));
    EXPECT_EQ(plane->lines[0][0], 0x01);
    EXPECT_EQ(plane->lines[0][1] & 0x03, 0x02) << "bits past the line keep what they held";
    Ref r = IndexRead(image);
    EXPECT_EQ(ImageGetIndex(r, 9, 0), 1);
    EXPECT_EQ(ImageGetIndex(r, 8, 0), 0);
    EXPECT_EQ(ImageGetIndex(r, 0, 0), 1);
}

TEST_F(Index, WideIndicesAreLittleEndian)
{
    Ref image(ImageIndexCreate(300, 4, 3, 1));
    ASSERT_MADE(image);
    Ref w = IndexWrite(image);
    ImageSetIndex(w, 1, 0, 0x1234);
    const auto* plane = static_cast<const LineTable*>(XObjectPtr(image));
    EXPECT_EQ(plane->lines[0][2], 0x34);
    EXPECT_EQ(plane->lines[0][3], 0x12);
    EXPECT_EQ(ImageGetIndex(IndexRead(image), 1, 0), 0x1234);
}

TEST_F(Index, EveryIndexThePixelsCanHoldHasAZeroEntry)
{
    // 17 colours use 8-bit indices: an index read from a file may be up to
    // 255, and the table answers for all of them.
    Ref image(ImageIndexCreate(17, 4, 2, 1));
    ASSERT_MADE(image);
    Ref w = IndexWrite(image);
    ImageSetIndex(w, 0, 0, 255);
    ImageSetIndex(w, 1, 0, 16);
    const uint8_t red[4] = {255, 0, 0, 255};
    ImageSetMap(w, 16, 4, red);
    uint8_t out[8];
    ImageGetPixel(image, 0, 0, 4, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    ImageGetPixel(image, 1, 0, 4, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Index, ColoursReadThroughTheTable)
{
    Ref image(ImageIndexCreate(5, 0x103, 3, 1));
    ASSERT_MADE(image);
    EXPECT_EQ(ImageGetFormat(image), 0x103);
    Ref w = IndexWrite(image);
    const uint8_t a[3] = {10, 20, 30}, b[4] = {40, 50, 60, 70};
    ImageSetMap(w, 1, 3, a);
    ImageSetMap(w, 4, 4, b); // alpha dropped
    ImageSetIndex(w, 0, 0, 1);
    ImageSetIndex(w, 1, 0, 4);
    ImageSetIndex(w, 2, 0, 1);

    uint8_t px[4];
    ImageGetPixel(image, 1, 0, 4, px);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{40, 50, 60, 255}));
    uint8_t entry[3];
    ImageGetMap(IndexRead(image), 1, 3, entry);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 3), (std::vector<uint8_t>{10, 20, 30}));

    // A line in the table's format is copied entry by entry.
    uint8_t line[9];
    EXPECT_EQ(ImageDataLine(image, 0, 3, line), line);
    EXPECT_EQ(std::vector<uint8_t>(line, line + 9),
              (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 10, 20, 30}));
    // Another format goes through the colour line and the translation.
    float f[12];
    EXPECT_EQ(ImageDataLine(image, 0, 12, f), f);
    EXPECT_EQ(f[4], 40.0f * (1.0f / 255.0f));
    EXPECT_EQ(f[7], 1.0f);
}

TEST_F(Index, CreationFailures)
{
    ZTresult code;
    EXPECT_EQ(Created([] { return ImageIndexCreate(1, 4, 2, 2); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(Created([] { return ImageIndexCreate(4, 4, 0, 2); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(Created([] { return ImageIndexCreate(4, 7, 2, 2); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
}

} // namespace
