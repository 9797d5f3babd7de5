// Direct images: line blocks, creation and its failures, the line slots, raw
// segments and the value range.
#include "capture.h"

#include <vector>

#include "image_test_util.h"

namespace {

class Direct : public ImageSuite
{};

TEST_F(Direct, LinesAreGroupedInBlocksOfAbout4096Bytes)
{
    // 100 grey pixels: 64 lines (6400 bytes) per block, then 36 lines.
    Ref image(ImageCreate(1, 100, 100));
    ASSERT_MADE(image);
    DirectImage* d = ImageRawPointer(image);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->table.lineBytes, 100);
    EXPECT_EQ(d->table.elementBytes, 1);
    for (int y = 1; y < 100; ++y) {
        if (y == 64)
            EXPECT_NE(d->table.lines[y], d->table.lines[y - 1] + 100) << "line 64 starts the second block";
        else
            EXPECT_EQ(d->table.lines[y], d->table.lines[y - 1] + 100) << y;
    }
    // Every line is writable over its whole length (the sanitizer checks the blocks).
    std::vector<uint8_t> line(100, 7);
    Ref w = Writable(image);
    ASSERT_MADE(w);
    for (int y = 0; y < 100; ++y)
        ImageSetLine(w, y, 1, line.data());

    // 2000 RGBA pixels make 8000-byte lines, one per block.
    Ref wide(ImageCreate(4, 2000, 3));
    ASSERT_MADE(wide);
    DirectImage* dw = ImageRawPointer(wide);
    EXPECT_EQ(dw->table.lineBytes, 8000);
    EXPECT_NE(dw->table.lines[1], dw->table.lines[0] + 8000);

    // The float bit sets 4 bytes per channel.
    Ref one(ImageCreate(12, 1, 1));
    ASSERT_MADE(one);
    EXPECT_EQ(ImageRawPointer(one)->table.lineBytes, 16);
    EXPECT_EQ(ImageGetFormat(one), 12);
}

TEST_F(Direct, CreationClearsTheIndexBitAndRefusesBadArguments)
{
    Ref image(ImageCreate(0x104, 3, 2));
    ASSERT_MADE(image);
    EXPECT_EQ(ImageGetFormat(image), 4);
    EXPECT_EQ(ImageWidth(image), 3);
    EXPECT_EQ(ImageHeight(image), 2);

    ZTresult code;
    EXPECT_EQ(Created([] { return ImageCreate(4, 0, 10); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(Created([] { return ImageCreate(4, 10, 0); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    // Lines whose size does not fit the record are refused, not wrapped.
    EXPECT_EQ(Created([] { return ImageCreate(12, 1 << 27, 1); }, &code), nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(Created([] { return ImageCreate(5, 10, 10); }, &code), nullptr);
    DBenable(0);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_NE(capture.str().find("#[fail] <image>:"), std::string::npos) << capture.str();
    EXPECT_NE(capture.str().find("Unknown pixel format, cannot continue!"), std::string::npos);
}

TEST_F(Direct, LinesInTheImagesFormatAreItsOwnMemory)
{
    Ref image(ImageCreate(4, 2, 2));
    ASSERT_MADE(image);
    Ref w = Writable(image);
    ASSERT_MADE(w);
    const uint8_t px[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    ImageSetLine(w, 1, 4, px);
    DirectImage* d = ImageRawPointer(image);
    uint8_t buffer[32] = {};
    EXPECT_EQ(ImageDataLine(image, 1, 4, buffer), d->table.lines[1]);
    EXPECT_EQ(buffer[0], 0) << "the buffer is untouched";
    EXPECT_EQ(ImageRawPixel(d, 1, 1), d->table.lines[1] + 4);

    float f[8];
    EXPECT_EQ(ImageDataLine(image, 1, 12, f), f);
    EXPECT_FLOAT_EQ(f[4], 50.0f / 255.0f);
    EXPECT_EQ(f[7], 80.0f * (1.0f / 255.0f));

    // A line given in another format is translated into the image.
    const float in[8] = {1, 0, 0, 1, 0, 0.5f, 0, 0};
    ImageSetLine(w, 0, 12, in);
    const auto* line = static_cast<const uint8_t*>(ImageDataLine(image, 0, 4, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8), (std::vector<uint8_t>{255, 0, 0, 255, 0, 128, 0, 0}));

    // Pixels and lines outside the image are refused, never read or written.
    const int outside[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    uint8_t p[4] = {1, 2, 3, 4};
    for (const auto& xy : outside) {
        EXPECT_EQ(ImageGetPixel(image, xy[0], xy[1], 4, p), ZTe_OUTOFBOUNDS);
        EXPECT_EQ(ImageSetPixel(w, xy[0], xy[1], 4, p), ZTe_OUTOFBOUNDS);
    }
    EXPECT_EQ(ImageDataLine(image, 2, 4, buffer), nullptr);
    EXPECT_EQ(ImageDataLine(image, -1, 4, buffer), nullptr);
    ImageSetLine(w, 2, 4, px); // refused: no frame is open, so nothing is raised
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8), (std::vector<uint8_t>{255, 0, 0, 255, 0, 128, 0, 0}));
}

TEST_F(Direct, SegmentsReadAsFloatAndWriteInAnyFormat)
{
    Ref image(ImageCreate(3, 4, 1));
    ASSERT_MADE(image);
    Ref seg(XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGESEGMENT)));
    ASSERT_NE(seg.get(), nullptr);
    auto* t = static_cast<IZtImageSegment*>(seg.get())->table;
    const uint8_t all[12] = {};
    ImageSetLine(Writable(image), 0, 3, all);
    const uint8_t two[8] = {255, 255, 255, 0, 51, 0, 0, 0};
    EXPECT_EQ(t->WriteSegment(seg, 0, 1, 3, 4, two), ZTe_OK);
    float out[12];
    EXPECT_EQ(t->ReadSegment(seg, 0, 1, 4, out), ZTe_OK);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[4], 51.0f * (1.0f / 255.0f));
    EXPECT_EQ(out[8], 0.0f);
}

TEST_F(Direct, ValueRange)
{
    float lo = -5, hi = -5;
    Ref bytes(ImageCreate(4, 3, 3));
    ASSERT_MADE(bytes);
    EXPECT_EQ(ImageRangeValidate(bytes, &lo, &hi), 1);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);

    Ref image(ImageCreate(12, 3, 2));
    ASSERT_MADE(image);
    Ref w = Writable(image);
    ASSERT_MADE(w);
    const float px[4] = {2, 0.5f, -1, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            ImageSetPixel(w, x, y, 12, px);
    EXPECT_EQ(ImageRangeValidate(image, &lo, &hi), 1);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 2.0f);

    // Kept until invalidated: a change alone is not seen.
    const float big[4] = {9, 9, 9, 9};
    ImageSetPixel(w, 0, 0, 12, big);
    ImageRangeValidate(image, &lo, &hi);
    EXPECT_EQ(hi, 2.0f);
    ImageRangeExpand(image, -3, 1);
    ImageRangeValidate(image, &lo, &hi);
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 2.0f);
    ImageRangeInvalidate(image);
    ImageRangeValidate(image, &lo, &hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 9.0f);

    Ref index(ImageIndexCreate(4, 3, 2, 2));
    ASSERT_MADE(index);
    EXPECT_EQ(ImageRangeValidate(index, &lo, &hi), 0x103);
    EXPECT_EQ(ImageRawPointer(index), nullptr);
    EXPECT_EQ(ImageIsOpaque(index), 1);
    EXPECT_EQ(ImageIsOpaque(image), 0);
}

} // namespace
