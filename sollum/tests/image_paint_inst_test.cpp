// Editable instances: their tile grid, per-pixel access, batches of change
// events, revert, merge as one undo step, and MIP maps of the base.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <string>

#include <sollum/heap.h>
#include <sollum/mipmap.h>

#include "capture.h"
#include "image_paint_test_util.h"

namespace {

class Inst : public PaintSuite
{};

TEST_F(Inst, CreationAndRoot)
{
    Ref base(ImageCreate(ZT_PIXFMT_RGBA, 64, 64));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, IMAGE_BLEND_NORMAL));
    ASSERT_TRUE(inst.get());
    EditTileGrid* g = Grid(inst);
    EXPECT_EQ(g->across, 3);
    EXPECT_EQ(g->down, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g->tiles[i], nullptr);
    EXPECT_EQ(ImageWidth(inst), 64);
    EXPECT_EQ(ImageRawPointer(inst)->table.lines, ImageRawPointer(base)->table.lines) << "lines are shared";

    EXPECT_EQ(ImageInstCreate(inst, 1.0f, 0), nullptr) << "no instance of an instance";
    EXPECT_EQ(ImageInstRoot(base), nullptr);
    EXPECT_EQ(XObjectPtr(ImageInstRoot(inst)), XObjectPtr(base));
}

TEST_F(Inst, DestroyKeepsTheBaseWhileTheInstanceLives)
{
    void* base = ImageCreate(ZT_PIXFMT_FRGB, 40, 40);
    ASSERT_MADE(base);
    void* inst = ImageInstCreate(base, 1.0f, 0);
    ASSERT_MADE(inst);
    XObjectRelease(base); // the instance holds the base
    ImageAllocateTiles(inst, 0, 0, 39, 39);
    void* held = XObjectAddRef(inst); // as a queued event would
    ImageInstDestroy(inst);
    float p[4];
    Pixel(held, 39, 39, p); // still readable: the base is alive
    XObjectRelease(held);   // tiles and base go now (checked by the leak sanitizer)

    // Not an instance: the assertion line, and only the image released.
    Ref plain(ImageCreate(ZT_PIXFMT_RGBA, 4, 4));
    ASSERT_MADE(plain);
    XObjectAddRef(plain);
    DebugCapture capture;
    DBenable(1);
    ImageInstDestroy(plain);
    float out[4] = {7, 7, 7, 7};
    ImageInstGetPixel(plain, 0, 0, nullptr, nullptr, out);
    ImageInstMerge(plain);
    ImageInstRevert(plain);
    DBenable(0);
    EXPECT_EQ(out[0], 7.0f);
    const std::string text = capture.str();
    EXPECT_NE(text.find("ImageInstDestroy Image is not an instance !"), std::string::npos) << text;
    EXPECT_NE(text.find("ImageInstGetPixel Image is not an instance !"), std::string::npos) << text;
    EXPECT_NE(text.find("ImageInstMerge Image is not an instance !"), std::string::npos) << text;
    EXPECT_NE(text.find("#[fail] <image>:"), std::string::npos) << text;
}

TEST_F(Inst, PixelReadsAndWrites)
{
    const float grey[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Ref base = SolidImage(ZT_PIXFMT_FRGBA, 64, 64, grey);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    float out[4];

    // Coordinates are clamped: (-5, 70) reads (0, 63), which has no tile.
    EXPECT_EQ(ImageInstEditPixel(inst, -5, 70, out), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(ImageInstUndoPixel(inst, 3, 4, out), 0) << "no tile: the current pixel";
    EXPECT_FLOAT_EQ(out[2], 0.75f);

    const float c[4] = {1.0f, 0.0f, 0.5f, 0.8f};
    ImageInstSetEditPixel(inst, 0, 63, c);
    ASSERT_MADE(Tile(inst, 0, 1));
    EXPECT_EQ(ImageInstEditPixel(inst, -5, 70, out), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], c[i]);
    EXPECT_EQ(ImageInstAccuPixel(inst, 0, 63, out), 0) << "no weights yet";
    EXPECT_EQ(ImageInstUndoPixel(inst, 0, 63, out), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], grey[i]);
    EXPECT_TRUE(Tile(inst, 0, 1)->painted);

    // With weights: the accumulation divided by the weight.
    ImageAllocateTiles(inst, 0, 63, 0, 63);
    EXPECT_EQ(ImageInstAccuPixel(inst, 0, 63, out), 0) << "weight 0";
    EditTile* t = Tile(inst, 0, 1);
    ASSERT_TRUE(t->weights && t->accum);
    const int i = (63 - 32) * 32;
    t->weights[i] = 2.0f;
    for (int k = 0; k < 4; ++k)
        t->accum[i * 4 + k] = 1.0f;
    EXPECT_EQ(ImageInstAccuPixel(inst, 0, 63, out), 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    ImageInstSetEditPixel(inst, 0, 63, c); // clears weight and accumulation
    EXPECT_EQ(t->weights[i], 0.0f);
    EXPECT_EQ(t->accum[i * 4], 0.0f);

    // Copying: the edit colour and the weight, into a new tile.
    EXPECT_EQ(ImageInstCopyPixel(inst, 40, 40, 10, 10), 0) << "no source tile";
    t->weights[i] = 3.0f;
    EXPECT_EQ(ImageInstCopyPixel(inst, 40, 40, 0, 63), 1);
    EditTile* d = Tile(inst, 1, 1);
    ASSERT_TRUE(d && d->weights);
    EXPECT_EQ(d->weights[8 * 32 + 8], 3.0f);
    EXPECT_EQ(d->paint[(8 * 32 + 8) * 4 + 2], 0.5f);
    EXPECT_EQ(d->accum, nullptr);
}

int FailAll(size_t)
{
    return 1;
}

TEST_F(Inst, FailedTileCreationReleasesTheChangeLock)
{
    Ref base(ImageCreate(ZT_PIXFMT_RGBA, 64, 64));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    StdAllocFailHook old = StdSetAllocFailHook(FailAll);
    const ZTresult code = CkptBoundary([&] { ImageAllocateTiles(inst, 0, 0, 63, 63); });
    const float c[4] = {1, 1, 1, 1};
    const ZTresult code2 = CkptBoundary([&] { ImageInstSetEditPixel(inst, 1, 1, c); });
    StdSetAllocFailHook(old);
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
    EXPECT_EQ(code2, ZTe_OUTOFMEMORY);
    EXPECT_EQ(Tile(inst, 0, 0), nullptr);
    ImageAllocateTiles(inst, 0, 0, 63, 63); // the lock is free again
    EXPECT_NE(Tile(inst, 1, 1), nullptr);
}

// With no frame open, an edit or copy whose tile cannot be made latches the
// failure and writes nothing.
TEST_F(Inst, EditsWithoutRoomForTheirTileChangeNothing)
{
    Ref base(ImageCreate(ZT_PIXFMT_RGBA, 64, 64));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float c[4] = {1, 0, 0, 1};
    ImageInstSetEditPixel(inst, 1, 1, c);
    ASSERT_NE(Tile(inst, 0, 0), nullptr);
    StdAllocFailHook old = StdSetAllocFailHook(FailAll);
    ImageInstSetEditPixel(inst, 40, 40, c);
    const ZTresult setCode = CkptLatchCode();
    const int copied = ImageInstCopyPixel(inst, 40, 1, 1, 1);
    const ZTresult copyCode = CkptLatchCode();
    StdSetAllocFailHook(old);
    EXPECT_EQ(setCode, ZTe_OUTOFMEMORY);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(copyCode, ZTe_OUTOFMEMORY);
    EXPECT_EQ(Tile(inst, 1, 1), nullptr);
    EXPECT_EQ(Tile(inst, 1, 0), nullptr);
}

TEST_F(Inst, TileCopiesByFormat)
{
    Ref rgb(ImageCreate(ZT_PIXFMT_RGB, 8, 8));
    ASSERT_MADE(rgb);
    const uint8_t orange[3] = {255, 128, 0};
    ImageSetPixel(Writable(rgb), 2, 3, ZT_PIXFMT_RGB, orange);
    Ref inst(ImageInstCreate(rgb, 1.0f, 0));
    ASSERT_MADE(inst);
    const float c[4] = {0, 0, 0, 1};
    ImageInstSetEditPixel(inst, 2, 3, c);
    float out[4];
    EXPECT_EQ(ImageInstUndoPixel(inst, 2, 3, out), 1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.501961f, 1e-6f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);

    Ref grey(ImageCreate(ZT_PIXFMT_GREY, 8, 8));
    ASSERT_MADE(grey);
    Ref ginst(ImageInstCreate(grey, 1.0f, 0));
    ASSERT_MADE(ginst);
    const float e[4] = {0.3f, 0.9f, 0.9f, 0.6f};
    ImageInstSetEditPixel(ginst, 1, 1, e);
    EXPECT_EQ(ImageInstEditPixel(ginst, 1, 1, out), 1);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[1], 0.3f) << "grey: channels 1 and 2 are the first";
    EXPECT_FLOAT_EQ(out[2], 0.3f);
    EXPECT_FLOAT_EQ(out[3], 0.6f);
}

// The shading callback of ImageInstGetPixel: sees the normalised paint and
// may change the edit colour.
void HalveGreen(void* user, int x, int y, const float* normalised, float* paint, const float*)
{
    auto* seen = static_cast<float*>(user);
    memcpy(seen, normalised, 4 * sizeof(float));
    seen[4] = static_cast<float>(x);
    seen[5] = static_cast<float>(y);
    paint[1] = 0.5f;
}

TEST_F(Inst, GetPixelBlendsTheEditOverTheBaseCopy)
{
    const float white[4] = {1, 1, 1, 1};
    Ref base = SolidImage(ZT_PIXFMT_FRGBA, 40, 40, white);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 0.5f, IMAGE_BLEND_NORMAL));
    ASSERT_MADE(inst);
    float out[4];
    ImageInstGetPixel(inst, 35, 35, nullptr, nullptr, out); // no tile: the base
    EXPECT_EQ(out[1], 1.0f);

    ImageAllocateTiles(inst, 35, 35, 35, 35);
    EditTile* t = Tile(inst, 1, 1);
    ASSERT_TRUE(t && t->weights && t->accum);
    const float red[4] = {1, 0, 0, 1};
    ImageInstSetEditPixel(inst, 35, 35, red);
    ImageInstGetPixel(inst, 35, 35, nullptr, nullptr, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);

    // With weight, the callback sees accumulation / weight (alpha clamped).
    const int i = 3 * 32 + 3;
    t->weights[i] = 2.0f;
    const float acc[4] = {1.0f, 0.5f, 0.0f, 4.0f};
    memcpy(t->accum + i * 4, acc, sizeof acc);
    float seen[6] = {};
    ImageInstGetPixel(inst, 35, 35, HalveGreen, seen, out);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 0.25f);
    EXPECT_FLOAT_EQ(seen[3], 1.0f);
    EXPECT_EQ(seen[4], 35.0f);
    EXPECT_FLOAT_EQ(out[1], 0.75f) << "the callback's green 0.5 at opacity 0.5 over 1";
}

TEST_F(Inst, BatchesPostOneEventWithTheUnion)
{
    const float blue[4] = {0, 0, 1, 1};
    Ref base(ImageCreate(ZT_PIXFMT_RGBA, 100, 100));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    PaintEvents events;

    ImageBatchBegin(inst);
    ImageBatchBegin(inst);
    ImageDrawBrush(inst, 2, 2, 4, 4, PaintColour, const_cast<float*>(blue), 1);
    ImageBatchEnd(inst);
    ImageDrawBrush(inst, 70, 40, 71, 41, PaintColour, const_cast<float*>(blue), 1);
    EXPECT_TRUE(events.Take().empty()) << "nothing before the outermost end";
    ImageBatchEnd(inst);
    std::vector<PaintEvent> got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 1u);
    EXPECT_EQ(got[0].object, XObjectPtr(inst));
    const int expected[4] = {0, 0, 96, 64}; // tiles (0, 0) and (2, 1)
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[0].r[k], expected[k]);

    ImageBatchEnd(inst); // without a begin
    ImageBatchBegin(inst);
    ImageDrawBrush(inst, 2, 2, 4, 4, PaintColour, const_cast<float*>(blue), 1);
    ImageBatchAbort(inst);
    EXPECT_TRUE(events.Take().empty());

    // Outside a batch every merged tile posts at once.
    ImageDrawBrush(inst, 30, 30, 33, 33, PaintColour, const_cast<float*>(blue), 1);
    got = events.Take();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].r[0], 32);
    EXPECT_EQ(got[3].r[2], 64);
}

TEST_F(Inst, RevertRestoresEveryTouchedByte)
{
    for (int format : {ZT_PIXFMT_RGBA, ZT_PIXFMT_FRGB, ZT_PIXFMT_GREY}) {
        SCOPED_TRACE(format);
        Ref base = PatternImage(format, 100, 70);
        ASSERT_MADE(base);
        const std::vector<uint8_t> before = Bytes(base);
        Ref inst(ImageInstCreate(base, 0.7f, IMAGE_BLEND_MULTIPLY));
        ASSERT_MADE(inst);
        const float paint[4] = {0.2f, 0.9f, 0.4f, 1.0f};
        ImageDrawBrush(inst, 10, 5, 60, 40, PaintColour, const_cast<float*>(paint), 1);
        EXPECT_NE(Bytes(base), before);
        // A change outside every tile after the instance was made stays.
        const float white[4] = {1, 1, 1, 1};
        ImageSetPixel(Writable(base), 99, 69, ZT_PIXFMT_FRGBA, white);
        std::vector<uint8_t> expected = before;
        DirectImage* d = ImageRawPointer(base);
        const size_t at =
            static_cast<size_t>(69) * d->table.lineBytes + 99 * static_cast<size_t>(d->table.elementBytes);
        memcpy(expected.data() + at, d->table.lines[69] + 99 * d->table.elementBytes, d->table.elementBytes);

        PaintEvents events;
        ImageInstRevert(inst);
        EXPECT_EQ(Bytes(base), expected);
        const std::vector<PaintEvent> got = events.Take();
        ASSERT_EQ(got.size(), 1u) << "one batch on the base";
        EXPECT_EQ(got[0].object, XObjectPtr(base));
        EXPECT_EQ(got[0].r[2], 64);
        EXPECT_EQ(got[0].r[3], 64);
        EXPECT_EQ(Tile(inst, 0, 0), nullptr);
        // The grid stays: a new edit starts from the restored pixels.
        ImageDrawBrush(inst, 0, 0, 0, 0, PaintColour, const_cast<float*>(paint), 0);
        EXPECT_NE(Tile(inst, 0, 0), nullptr);
    }
}

TEST_F(Inst, MergeIsOneUndoStep)
{
    Ref base = PatternImage(ZT_PIXFMT_RGBA, 50, 50);
    ASSERT_MADE(base);
    const std::vector<uint8_t> before = Bytes(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float green[4] = {0, 1, 0, 1};
    ImageDrawBrush(inst, 5, 5, 45, 20, PaintColour, const_cast<float*>(green), 1);
    const std::vector<uint8_t> painted = Bytes(base);
    ASSERT_NE(painted, before);

    PaintEvents events;
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    ImageInstMerge(inst);
    UndoBlockEnd();
    EXPECT_EQ(Bytes(base), painted) << "the merge leaves the pixels";
    EXPECT_EQ(Grid(inst), nullptr) << "the tiles went to the undo entry";
    events.Take();

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Bytes(base), before);
    std::vector<PaintEvent> got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].object, XObjectPtr(base));
    const int rect[4] = {0, 0, 49, 32};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[0].r[k], rect[k]);

    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Bytes(base), painted);
    EXPECT_EQ(events.Take().size(), 1u);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Bytes(base), before) << "the exchange twice is an identity";
}

TEST_F(Inst, MergeWithNothingRecordingKeepsThePaint)
{
    Ref base = PatternImage(ZT_PIXFMT_FRGBA, 40, 40);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float red[4] = {1, 0, 0, 1};
    ImageDrawBrush(inst, 0, 0, 39, 39, PaintColour, const_cast<float*>(red), 1);
    const std::vector<uint8_t> painted = Bytes(base);
    ImageInstMerge(inst);
    EXPECT_EQ(Bytes(base), painted);
    EXPECT_EQ(UndoNumUndo(), 0);
    ImageInstMerge(inst); // a second merge finds nothing to do
}

TEST_F(Inst, MipMapOfTheBaseShowsThePaintAfterTheEditEnds)
{
    const float black[4] = {0, 0, 0, 1};
    Ref base = SolidImage(ZT_PIXFMT_RGBA, 8, 8, black);
    ASSERT_MADE(base);
    MIPmap* m = MIPmapCreate(base, 1, 1, 1, 2.0f, 1.0f);
    ASSERT_NE(m, nullptr);
    float out[4];
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float white[4] = {1, 1, 1, 1};
    ImageEdit(inst, PaintColour, const_cast<float*>(white));
    ImageEditEnd(inst);
    PortProcessQueued();
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    MIPmapDestroy(m);
}

} // namespace
