// Painting into tiles: brushes and pixel edits, UV quad rasterising, tiled
// drawing, the merge, normalise and blur drivers, their change events, and
// the same pixels whatever the number of threads.
#include <gtest/gtest.h>

#include <assert_made.h>
#include <fault_points.h>

#include <array>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>

#include "image_paint_test_util.h"

namespace {

class Draw : public PaintSuite
{};

// ---- tiles, brushes and pixels ---------------------------------------------------

TEST_F(Draw, EdgeTileCopiesOnlyThePixelsInsideTheImage)
{
    Ref base = PatternImage(ZT_PIXFMT_RGBA, 100, 40);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    ImageAllocateTiles(inst, 96, 32, 99, 39);
    EditTile* t = Tile(inst, 3, 1);
    ASSERT_TRUE(t && t->weights && t->accum);
    EXPECT_EQ(Tile(inst, 2, 1), nullptr);
    DirectImage* d = ImageRawPointer(base);
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
            for (int c = 0; c < 4; ++c) {
                const uint8_t got = t->base[(v * 32 + u) * 4 + c];
                const float gotF = t->baseFloat[(v * 32 + u) * 4 + c];
                if (u < 4 && v < 8) {
                    const uint8_t want = d->table.lines[32 + v][(96 + u) * 4 + c];
                    ASSERT_EQ(got, want) << u << "," << v;
                    ASSERT_FLOAT_EQ(gotF, want * (1.0f / 255.0f));
                } else {
                    ASSERT_EQ(got, 0) << u << "," << v;
                    ASSERT_EQ(gotF, 0.0f);
                }
            }
}

// A pixel callback answering a scripted result with a fixed colour.
struct PixelScript
{
    int answer;
    float colour[4];
    int calls = 0;
};

int ScriptedPixel(void* user, int, int, float* colour, int zero)
{
    auto* s = static_cast<PixelScript*>(user);
    EXPECT_EQ(zero, 0);
    ++s->calls;
    memcpy(colour, s->colour, sizeof s->colour);
    return s->answer;
}

TEST_F(Draw, PixelAddsAndSets)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 20, 10));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    PixelScript add{IMAGE_PIXEL_ADD, {1, 0, 0, 1}};
    ImageDrawPixel(inst, 20, 3, ScriptedPixel, &add);
    ImageDrawPixel(inst, 3, 10, ScriptedPixel, &add);
    ImageDrawPixel(inst, 3, 3, nullptr, &add);
    EXPECT_EQ(add.calls, 0);
    EXPECT_EQ(Tile(inst, 0, 0), nullptr);

    ImageDrawPixel(inst, 3, 4, ScriptedPixel, &add);
    ImageDrawPixel(inst, 3, 4, ScriptedPixel, &add);
    EditTile* t = Tile(inst, 0, 0);
    ASSERT_TRUE(t && t->weights && t->accum);
    const int i = 4 * 32 + 3;
    EXPECT_TRUE(t->painted);
    EXPECT_EQ(t->weights[i], 2.0f);
    const float two[4] = {2, 0, 0, 2};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(t->accum[i * 4 + c], two[c]);
    PixelScript set{IMAGE_PIXEL_SET, {0, 1, 0, 1}};
    ImageDrawPixel(inst, 3, 4, ScriptedPixel, &set);
    EXPECT_EQ(t->weights[i], 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(t->accum[i * 4 + c], set.colour[c]);
    PixelScript skip{IMAGE_PIXEL_SKIP, {9, 9, 9, 9}};
    ImageDrawPixel(inst, 3, 4, ScriptedPixel, &skip);
    EXPECT_EQ(t->weights[i], 1.0f);
}

// With no frame open, a pixel whose tile or buffers cannot be had is not
// painted (at every allocation of the first draw); drawn again, it counts once.
TEST_F(Draw, PixelWithoutRoomForItsTileIsNotPainted)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 80, 50));
    ASSERT_MADE(base);
    PixelScript add{IMAGE_PIXEL_ADD, {0.5f, 0.5f, 0.5f, 1}};
    const int i = (45 - 32) * 32 + (70 - 64);
    for (long n = 1;; ++n) {
        Ref inst(ImageInstCreate(base, 1.0f, 0));
        ASSERT_MADE(inst);
        bool fired;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            ImageDrawPixel(inst, 70, 45, ScriptedPixel, &add);
            fired = faults.fired();
        }
        if (!fired)
            break;
        ImageDrawPixel(inst, 70, 45, ScriptedPixel, &add);
        EditTile* t = Tile(inst, 2, 1);
        ASSERT_TRUE(t && t->weights && t->accum) << "failing at allocation " << n;
        EXPECT_EQ(t->weights[i], 1.0f) << "failing at allocation " << n;
        EXPECT_EQ(t->accum[i * 4], 0.5f) << "failing at allocation " << n;
    }
}

// Records the normalised colours the shading callback sees.
struct ShadeLog
{
    std::vector<std::array<float, 6>> seen;
    std::vector<std::thread::id> threads;
};

void LogShade(void* user, int x, int y, const float* n, float* paint, const float*)
{
    auto* log = static_cast<ShadeLog*>(user);
    log->seen.push_back({static_cast<float>(x), static_cast<float>(y), n[0], n[1], n[2], n[3]});
    log->threads.push_back(std::this_thread::get_id());
    memcpy(paint, n, 4 * sizeof(float));
}

TEST_F(Draw, NormaliseDividesByTheWeightWithImageCoordinates)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 80, 50));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    PixelScript add{IMAGE_PIXEL_ADD, {0.5f, 0.5f, 0.5f, 1}};
    ImageDrawPixel(inst, 70, 45, ScriptedPixel, &add);
    ImageDrawPixel(inst, 70, 45, ScriptedPixel, &add);
    ShadeLog log;
    ImageDrawNormalize(inst, LogShade, &log);
    ASSERT_EQ(log.seen.size(), 1u);
    const std::array<float, 6> want = {70, 45, 0.5f, 0.5f, 0.5f, 1};
    EXPECT_EQ(log.seen[0], want);
    EXPECT_EQ(Tile(inst, 2, 1)->accum, nullptr) << "normalising frees the accumulation";
}

TEST_F(Draw, BrushWithoutMergeLeavesTheImage)
{
    Ref base = PatternImage(ZT_PIXFMT_RGB, 70, 70);
    ASSERT_MADE(base);
    const std::vector<uint8_t> before = Bytes(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float red[4] = {1, 0, 0, 1};
    ImageDrawBrush(inst, 60, 60, 80, 80, PaintColour, const_cast<float*>(red), 0);
    EXPECT_EQ(Bytes(base), before);
    EditTile* t = Tile(inst, 2, 2);
    ASSERT_TRUE(t && t->painted);
    EXPECT_EQ(t->weights[5 * 32 + 5], 1.0f) << "the callback's weight is ignored";
    EXPECT_EQ(t->weights[10 * 32 + 10], 1.0f) << "pixels past the image edge are visited";
    EXPECT_EQ(Tile(inst, 1, 1)->weights[0], 0.0f) << "outside the rectangle";
    EXPECT_EQ(Tile(inst, 1, 1)->weights[28 * 32 + 28], 1.0f);
    EXPECT_EQ(Tile(inst, 0, 0), nullptr);

    ImageDrawMerge(inst);
    uint8_t p[3];
    ImageGetPixel(base, 69, 69, ZT_PIXFMT_RGB, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    ImageGetPixel(base, 59, 59, ZT_PIXFMT_RGB, p);
    EXPECT_EQ(p[0], before[(59 * 70 + 59) * 3]);
    EXPECT_EQ(t->weights, nullptr);
    EXPECT_EQ(t->painted, 0);
}

TEST_F(Draw, GreyMergeTakesThePaintsGrey)
{
    const float black[4] = {0, 0, 0, 1};
    Ref base = SolidImage(ZT_PIXFMT_GREY, 4, 4, black);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float paint[4] = {1, 0.5f, 0, 1}; // 0.3 + 0.295 = 0.595
    ImageEdit(inst, PaintColour, const_cast<float*>(paint));
    uint8_t g = 0;
    ImageGetPixel(base, 2, 2, ZT_PIXFMT_GREY, &g);
    EXPECT_EQ(g, 152); // 0.595 x 255 = 151.7
}

// ---- UV quads ----------------------------------------------------------------------

ImageUVQuad Box(float u0, float v0, float u1, float v1)
{
    return ImageUVQuad{{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, {u0, v0, u1, v1}};
}

struct QuadLog
{
    std::vector<std::array<int, 2>> pixels;
    std::vector<std::tuple<int, int, int, float>> stages;
    int abortAt = -1;
    int answer = IMAGE_PIXEL_ADD;
    int againOnce = 0; // answer AGAIN to the first call of each pixel
};

int LogPixel(void* user, int x, int y, float* colour, int)
{
    auto* log = static_cast<QuadLog*>(user);
    log->pixels.push_back({x, y});
    if (static_cast<int>(log->pixels.size()) == log->abortAt)
        return IMAGE_PIXEL_ABORT;
    for (int c = 0; c < 4; ++c)
        colour[c] = 1.0f;
    if (log->againOnce && log->pixels.size() % 2 == 1)
        return IMAGE_PIXEL_AGAIN;
    return log->answer;
}

void LogInterp(void* user, int stage, int from, int to, float t)
{
    static_cast<QuadLog*>(user)->stages.emplace_back(stage, from, to, t);
}

float WeightAt(void* inst, int x, int y)
{
    EditTile* t = Tile(inst, x >> 5, y >> 5);
    return t && t->weights ? t->weights[(y & 31) * 32 + (x & 31)] : -1.0f;
}

TEST_F(Draw, QuadRowsColumnsAndCoverage)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 4, 4));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const ImageUVQuad q = Box(0.25f, 0.25f, 0.75f, 0.75f);
    QuadLog log;
    float colour[4];
    EXPECT_EQ(ImageDrawUVQuadAA(inst, &q, LogPixel, LogInterp, &log, colour, nullptr), 6);
    const std::vector<std::array<int, 2>> visited = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
    EXPECT_EQ(log.pixels, visited);
    const float weight[2][3] = {{0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}}; // f x g
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(WeightAt(inst, 1 + c, 1 + r), weight[r][c]) << c << "," << r;
    EXPECT_EQ(WeightAt(inst, 1, 3), 0.0f) << "row 3 has f = 0";
    EXPECT_EQ(colour[0], 0.0f) << "the colour buffer holds colour x weight of the last pixel";
    // Row 1: the span starts on edge 3 -> 0 and ends on edge 1 -> 2; the
    // pixel centres lie at t = 0.25, 0.75, 1.25 across it.
    ASSERT_GE(log.stages.size(), 5u);
    EXPECT_EQ(log.stages[0], std::make_tuple(1, 3, 0, 0.75f));
    EXPECT_EQ(log.stages[1], std::make_tuple(2, 1, 2, 0.25f));
    EXPECT_EQ(log.stages[2], std::make_tuple(3, 0, 0, 0.25f));
    EXPECT_EQ(log.stages[3], std::make_tuple(3, 0, 0, 0.75f));
    EXPECT_EQ(log.stages[4], std::make_tuple(3, 0, 0, 1.25f));

    // Without coverage every pixel weighs 1.
    Ref inst2(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst2);
    QuadLog plain;
    EXPECT_EQ(ImageDrawUVQuad(inst2, &q, LogPixel, nullptr, &plain, colour, nullptr), 6);
    EXPECT_EQ(WeightAt(inst2, 3, 1), 1.0f);
    EXPECT_EQ(colour[0], 1.0f);
}

TEST_F(Draw, OnePixelQuads)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 4, 4));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    float colour[4];
    // Half a pixel by half a pixel inside pixel (1, 1).
    const ImageUVQuad quarter = Box(0.28f, 0.28f, 0.405f, 0.405f);
    QuadLog log;
    log.againOnce = 1;
    EXPECT_EQ(ImageDrawUVQuadAA(inst, &quarter, LogPixel, LogInterp, &log, colour, nullptr), 1);
    EXPECT_EQ(log.pixels.size(), 2u) << "AGAIN asks once more";
    EXPECT_EQ(log.stages.size(), 6u) << "after setting the three stages up again";
    EXPECT_NEAR(WeightAt(inst, 1, 1), 0.25f, 1e-6f);
    EXPECT_NEAR(colour[0], 0.25f, 1e-6f);

    // Outside the image: drawn on the nearest border pixel; with an
    // offset the same quad lands inside.
    const ImageUVQuad outside = Box(1.5f, -0.6f, 1.55f, -0.55f);
    QuadLog out;
    EXPECT_EQ(ImageDrawUVQuad(inst, &outside, LogPixel, nullptr, &out, colour, nullptr), 1);
    ASSERT_EQ(out.pixels.size(), 1u);
    EXPECT_EQ(out.pixels[0], (std::array<int, 2>{3, 0}));
    const float offset[2] = {1.0f, -1.0f};
    QuadLog moved;
    ImageDrawUVQuad(inst, &outside, LogPixel, nullptr, &moved, colour, offset);
    EXPECT_EQ(moved.pixels[0], (std::array<int, 2>{2, 1}));

    QuadLog skip;
    skip.answer = IMAGE_PIXEL_SKIP;
    Ref fresh(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(fresh);
    EXPECT_EQ(ImageDrawUVQuad(fresh, &quarter, LogPixel, nullptr, &skip, colour, nullptr), 0);
    const ImageUVQuad big = Box(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(ImageDrawUVQuadAA(fresh, &big, LogPixel, nullptr, &skip, colour, nullptr), 0);
    EXPECT_EQ(Tile(fresh, 0, 0), nullptr) << "skipped pixels make no tiles";
}

// With no frame open, a quad whose tiles cannot be made stops with -1, and
// one that cannot be queued latches the failure; nothing is written through
// a tile that is not there (at every allocation of each call).
TEST_F(Draw, QuadsWithoutRoomForTheirTilesStop)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 40, 40));
    ASSERT_MADE(base);
    const ImageUVQuad onePixel = Box(0.28f, 0.28f, 0.29f, 0.29f);
    const ImageUVQuad wide = Box(0.1f, 0.1f, 0.9f, 0.9f); // over four tiles
    struct Case
    {
        const char* name;
        int (*call)(void* inst, const ImageUVQuad* q);
        const ImageUVQuad* quad;
    };
    const Case cases[] = {
        {"one pixel",
         [](void* inst, const ImageUVQuad* q) {
             QuadLog log;
             float colour[4];
             return ImageDrawUVQuad(inst, q, LogPixel, nullptr, &log, colour, nullptr);
         },
         &onePixel},
        {"rows with coverage",
         [](void* inst, const ImageUVQuad* q) {
             QuadLog log;
             float colour[4];
             return ImageDrawUVQuadAA(inst, q, LogPixel, nullptr, &log, colour, nullptr);
         },
         &wide},
        {"queued",
         [](void* inst, const ImageUVQuad* q) {
             ImageDrawTileAddQuad(inst, q, const_cast<ImageUVQuad*>(q), nullptr);
             return CkptLatchCode() == ZTe_OUTOFMEMORY ? -1 : 1;
         },
         &wide},
    };
    for (const Case& c : cases) {
        for (long n = 1;; ++n) {
            Ref inst(ImageInstCreate(base, 1.0f, 0));
            ASSERT_MADE(inst);
            CkptLatchCode(); // reading the latch clears it
            int answer;
            bool fired;
            {
                FaultPoints faults(FaultKind::Alloc, n);
                answer = c.call(inst, c.quad);
                fired = faults.fired();
            }
            if (!fired) {
                EXPECT_GT(answer, 0) << c.name;
                break;
            }
            EXPECT_EQ(answer, -1) << c.name << ", failing at allocation " << n;
        }
    }
}

TEST_F(Draw, AbortKeepsWhatWasWrittenAndBadQuadsAreSkipped)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 4, 4));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const ImageUVQuad q = Box(0.25f, 0.25f, 0.75f, 0.75f);
    QuadLog log;
    log.abortAt = 3;
    float colour[4];
    EXPECT_EQ(ImageDrawUVQuad(inst, &q, LogPixel, nullptr, &log, colour, nullptr), -1);
    ASSERT_EQ(WeightAt(inst, 1, 1), 1.0f) << "the tile was made";
    EXPECT_EQ(WeightAt(inst, 2, 1), 1.0f);
    EXPECT_EQ(WeightAt(inst, 3, 1), 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (ImageUVQuad bad : {Box(nan, 0, 1, 1), Box(0, 0, inf, 1), Box(-1e38f, -1e38f, 1e38f, 1e38f)}) {
        QuadLog none;
        EXPECT_EQ(ImageDrawUVQuadAA(inst, &bad, LogPixel, nullptr, &none, colour, nullptr), 0);
        EXPECT_TRUE(none.pixels.empty());
        ImageDrawTileAddQuad(inst, &bad, &none, nullptr);
    }
    const float badOffset[2] = {nan, 0};
    QuadLog none;
    EXPECT_EQ(ImageDrawUVQuad(inst, &q, LogPixel, nullptr, &none, colour, badOffset), 0);
    EXPECT_EQ(Tile(inst, 0, 0)->quads.count, 0u);
}

// ---- tiled drawing and the drivers ---------------------------------------------------

// Per-thread state of the tiled drawing callbacks: the interpolation kept
// between the calls.
struct DrawState
{
    float t1, t2, t3;
    ShadeLog* log; // for StateShade
};

const ImageUVQuad* QuadOfItem(void*, void* item)
{
    return static_cast<const ImageUVQuad*>(item);
}

void StateInterp(void* user, int stage, int, int, float t)
{
    auto* s = static_cast<DrawState*>(user);
    (stage == 1 ? s->t1 : stage == 2 ? s->t2 : s->t3) = t;
}

int StatePixel(void* user, int x, int y, float* c, int)
{
    auto* s = static_cast<DrawState*>(user);
    c[0] = s->t3;
    c[1] = static_cast<float>(x % 7) / 7.0f;
    c[2] = s->t1 * 0.5f + s->t2 * 0.5f;
    c[3] = static_cast<float>(y % 5) / 4.0f;
    return (x + y) % 11 == 0 ? IMAGE_PIXEL_SET : IMAGE_PIXEL_ADD;
}

void StateShade(void* user, int x, int y, const float* n, float* paint, const float* base)
{
    LogShade(static_cast<DrawState*>(user)->log, x, y, n, paint, base);
}

void MixShade(void*, int x, int, const float* n, float* paint, const float* base)
{
    for (int c = 0; c < 3; ++c)
        paint[c] = n[c] * 0.7f + base[c] * 0.3f;
    paint[3] = x % 3 ? n[3] : 1.0f;
}

int CountedPixel(void* user, int x, int y, float* c, int)
{
    c[0] = static_cast<float>(x % 9) / 9.0f;
    c[1] = static_cast<float>(y % 4) / 4.0f;
    c[2] = 0.25f;
    c[3] = 0.75f;
    return *static_cast<int*>(user) % 5 == 0 ? IMAGE_PIXEL_SET : IMAGE_PIXEL_ADD;
}

// Quads, tiled drawing, pixel edits and every driver on a fresh instance of
// a patterned image; answers the final bytes.
std::vector<uint8_t> PaintScene(int format, int mode)
{
    Ref base = PatternImage(format, 150, 110, 7);
    Ref inst(base ? ImageInstCreate(base, 0.8f, mode) : nullptr);
    if (!inst)
        return {}; // not made: no bytes
    std::vector<ImageUVQuad> quads;
    unsigned seed = 3;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int k = 0; k < 60; ++k) {
        const float u = next() * 1.2f - 0.1f, v = next() * 1.2f - 0.1f, s = 0.01f + next() * 0.12f;
        ImageUVQuad q{{{u, v}, {u + s, v + s * 0.3f}, {u + s * 0.8f, v + s}, {u - s * 0.2f, v + s * 0.7f}},
                      {}};
        q.bounds[0] = u - s * 0.2f;
        q.bounds[1] = v;
        q.bounds[2] = u + s;
        q.bounds[3] = v + s;
        quads.push_back(q);
    }
    for (ImageUVQuad& q : quads)
        ImageDrawTileAddQuad(inst, &q, &q, nullptr);
    DrawState states[8] = {};
    void* users[8];
    for (int i = 0; i < 8; ++i)
        users[i] = &states[i];
    ImageTileDrawData data{0, 0, 149, 109, 8, users};
    ImageDrawTiles(inst, QuadOfItem, MixShade, StatePixel, StateInterp, &data, nullptr);

    for (int k = 0; k < 1000; ++k) {
        int n = k;
        ImageDrawPixel(inst, static_cast<unsigned>(next() * 150), static_cast<unsigned>(next() * 110),
                       CountedPixel, &n);
    }
    ImageDrawNormalizeAndMerge(inst, MixShade, nullptr);
    for (int k = 0; k < 600; ++k) {
        int n = k;
        ImageDrawPixel(inst, static_cast<unsigned>(next() * 150), static_cast<unsigned>(next() * 110),
                       CountedPixel, &n);
    }
    ImageDrawNormalize(inst, MixShade, nullptr);
    ImageDrawMerge(inst);
    return Bytes(base);
}

TEST_F(Draw, SamePixelsWithOneAndEightThreads)
{
    for (int format : {ZT_PIXFMT_RGBA, ZT_PIXFMT_FRGB}) {
        SCOPED_TRACE(format);
        ZEZE_ProcessorCountOverride(1);
        const std::vector<uint8_t> one = PaintScene(format, IMAGE_BLEND_OVERLAY);
        ZEZE_ProcessorCountOverride(8);
        const std::vector<uint8_t> eight = PaintScene(format, IMAGE_BLEND_OVERLAY);
        EXPECT_EQ(one, eight);
        Ref pattern = PatternImage(format, 150, 110, 7);
        ASSERT_MADE(pattern);
        EXPECT_NE(one, Bytes(pattern)) << "something was painted";
    }
}

TEST_F(Draw, TwoThreadsPaintingAtOnceKeepTheirJobs)
{
    ZEZE_ProcessorCountOverride(3);
    const std::vector<uint8_t> a = PaintScene(ZT_PIXFMT_RGBA, IMAGE_BLEND_NORMAL);
    const std::vector<uint8_t> b = PaintScene(ZT_PIXFMT_FRGBA, IMAGE_BLEND_SCREEN);
    std::vector<uint8_t> gotA, gotB;
    std::thread other([&] { gotB = PaintScene(ZT_PIXFMT_FRGBA, IMAGE_BLEND_SCREEN); });
    gotA = PaintScene(ZT_PIXFMT_RGBA, IMAGE_BLEND_NORMAL);
    other.join();
    EXPECT_EQ(gotA, a);
    EXPECT_EQ(gotB, b);
}

TEST_F(Draw, OneProcessorWorksOnTheCallingThread)
{
    ZEZE_ProcessorCountOverride(1);
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 100, 100));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    PixelScript add{IMAGE_PIXEL_ADD, {1, 1, 1, 1}};
    for (int k = 0; k < 100; k += 7)
        ImageDrawPixel(inst, static_cast<unsigned>(k), static_cast<unsigned>(k), ScriptedPixel, &add);
    ShadeLog log;
    ImageDrawNormalizeAndMerge(inst, LogShade, &log);
    EXPECT_EQ(log.seen.size(), 15u);
    const ImageUVQuad q = Box(0.1f, 0.1f, 0.9f, 0.9f);
    ImageDrawTileAddQuad(inst, &q, const_cast<ImageUVQuad*>(&q), nullptr);
    DrawState state{0, 0, 0, &log};
    void* users[1] = {&state};
    ImageTileDrawData data{0, 0, 99, 99, 1, users};
    ImageDrawTiles(inst, QuadOfItem, StateShade, StatePixel, StateInterp, &data, nullptr);
    EXPECT_GT(log.seen.size(), 15u + 6000u);
    for (std::thread::id id : log.threads)
        ASSERT_EQ(id, std::this_thread::get_id());
}

TEST_F(Draw, MergePicksPaintedTilesWithWeights)
{
    const float white[4] = {1, 1, 1, 1};
    Ref base = SolidImage(ZT_PIXFMT_FRGBA, 64, 32, white);
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float red[4] = {1, 0, 0, 1};
    ImageInstSetEditPixel(inst, 5, 5, red);                                      // painted, no weights
    ImageDrawBrush(inst, 40, 5, 40, 5, PaintColour, const_cast<float*>(red), 0); // painted with weights
    ImageDrawMerge(inst);
    float p[4];
    Pixel(base, 5, 5, p);
    EXPECT_EQ(p[1], 1.0f);
    Pixel(base, 40, 5, p);
    EXPECT_EQ(p[1], 0.0f);

    // Normalise and merge visits every tile that has paint accumulated.
    PixelScript add{IMAGE_PIXEL_ADD, {0, 0, 1, 1}};
    ImageDrawPixel(inst, 6, 6, ScriptedPixel, &add);
    ShadeLog log;
    ImageDrawNormalizeAndMerge(inst, LogShade, &log);
    EXPECT_EQ(log.seen.size(), 1u);
    Pixel(base, 6, 6, p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[2], 1.0f);
    EXPECT_EQ(Tile(inst, 0, 0)->painted, 0);
}

TEST_F(Draw, DriversPostPerTileOutsideABatch)
{
    Ref base(ImageCreate(ZT_PIXFMT_RGBA, 100, 40));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    PaintEvents events;
    auto paint = [&] {
        PixelScript add{IMAGE_PIXEL_ADD, {1, 0, 0, 1}};
        for (unsigned x : {3u, 40u, 99u})
            ImageDrawPixel(inst, x, 35, ScriptedPixel, &add);
    };
    paint();
    ImageDrawNormalizeAndMerge(inst, nullptr, nullptr);
    std::vector<PaintEvent> got = events.Take();
    ASSERT_EQ(got.size(), 3u);
    const int rects[3][4] = {{0, 32, 32, 39}, {32, 32, 64, 39}, {96, 32, 99, 39}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[k].r[c], rects[k][c]);

    ImageBatchBegin(inst);
    paint();
    ImageDrawNormalizeAndMerge(inst, nullptr, nullptr);
    EXPECT_TRUE(events.Take().empty());
    ImageBatchEnd(inst);
    got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    const int all[4] = {0, 32, 99, 39};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(got[0].r[c], all[c]);

    ImageUpdate(base);
    got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 1u);
    EXPECT_EQ(got[0].object, XObjectPtr(base));
    const int whole[4] = {0, 0, 99, 39};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(got[0].r[c], whole[c]);
    ImageEditEnd(base);
    got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 2u);
}

int NoNeighbours(void*, int, int)
{
    return 0;
}

TEST_F(Draw, BlurAveragesPaintWithNeighboursTwice)
{
    Ref base(ImageCreate(ZT_PIXFMT_FRGBA, 64, 32));
    ASSERT_MADE(base);
    Ref inst(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    ImageDrawBrush(inst, 10, 10, 10, 10, PaintColour, const_cast<float*>(red), 0);
    ImageDrawBrush(inst, 31, 20, 31, 20, PaintColour, const_cast<float*>(red), 0);
    ImageDrawBrush(inst, 32, 20, 32, 20, PaintColour, const_cast<float*>(green), 0);
    ImageDrawBlurEdit(inst, nullptr, nullptr);
    float out[4];
    // A lone pixel: (1, 0, 0, 1) / 5, then (0.2 x 0.2, 0, 0, 0.2) / 5.
    ImageInstEditPixel(inst, 10, 10, out);
    EXPECT_NEAR(out[0], 0.008f, 1e-7f);
    EXPECT_NEAR(out[3], 0.04f, 1e-7f);
    ImageInstEditPixel(inst, 11, 10, out);
    EXPECT_EQ(out[3], 0.0f) << "pixels without weight are not blurred";
    // Across the tile edge each reads the other's paint, already blurred
    // when its tile came first.
    ImageInstEditPixel(inst, 31, 20, out);
    EXPECT_NEAR(out[0], 0.016896f, 1e-6f);
    EXPECT_NEAR(out[1], 0.028096f, 1e-6f);
    EXPECT_NEAR(out[3], 0.136f, 1e-6f);
    ImageInstEditPixel(inst, 32, 20, out);
    EXPECT_NEAR(out[0], 0.0013555712f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0128602112f, 1e-6f);
    EXPECT_NEAR(out[3], 0.0832f, 1e-6f);

    // With no neighbour taking part a pixel keeps its premultiplied colour.
    Ref inst2(ImageInstCreate(base, 1.0f, 0));
    ASSERT_MADE(inst2);
    const float half[4] = {1, 0.5f, 0, 0.5f};
    ImageDrawBrush(inst2, 3, 3, 3, 3, PaintColour, const_cast<float*>(half), 0);
    ImageDrawBlurEdit(inst2, NoNeighbours, nullptr);
    ImageInstEditPixel(inst2, 3, 3, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f); // 1 x 0.5 x 0.5 after two passes
    EXPECT_FLOAT_EQ(out[1], 0.125f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
}

} // namespace
