// MIP maps: sharing, the level chain, wrapping, filters, level blending,
// anisotropic sampling and rebuilding after an edit.
#include <gtest/gtest.h>

#include <math.h>
#include <thread>
#include <vector>

#include <sollum/heap.h>
#include <sollum/imageutil.h>
#include <sollum/mipmap.h>
#include <sollum/port.h>

#include "image_test_util.h"

namespace {

class Mip : public ImageSuite
{
protected:
    static void SetUpTestSuite()
    {
        ImageSuite::SetUpTestSuite();
        ASSERT_EQ(IUtilStartup(), 1);
    }
    static void TearDownTestSuite()
    {
        IUtilShutdown();
        ImageSuite::TearDownTestSuite();
    }

    // A float RGBA image whose pixel (x, y) is fn(x, y) with alpha 1.
    template <class Fn>
    static Ref FloatImage(int w, int h, Fn fn)
    {
        Ref img(ImageCreate(ZT_PIXFMT_FRGBA, w, h));
        Ref wr = Writable(img);
        if (!wr)
            return Ref(); // not made: the caller stops
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float p[4] = {0, 0, 0, 1};
                fn(x, y, p);
                ImageSetPixel(wr, x, y, ZT_PIXFMT_FRGBA, p);
            }
        return img;
    }
};

// Destroys the map at scope end.
struct MapRef
{
    MIPmap* m;
    ~MapRef() { MIPmapDestroy(m); }
    operator MIPmap*() const { return m; }
};

TEST_F(Mip, EqualSettingsShareOneMap)
{
    Ref img(ImageCreate(ZT_PIXFMT_RGBA, 4, 4));
    ASSERT_MADE(img);
    MIPmap* a = MIPmapCreate(img, 1, 1, 1, 1.0f, 1.0f);
    MIPmap* b = MIPmapCreate(img, 1, 1, 1, 1.0f, 1.0f);
    MIPmap* c = MIPmapCreate(img, 1, 2, 1, 1.0f, 1.0f);
    MIPmap* d = MIPmapCreate(img, 1, 1, 1, 1.0f, 2.0f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    MIPmapDestroy(b);
    MIPmap* e = MIPmapCreate(img, 1, 1, 1, 1.0f, 1.0f); // still alive after one destroy
    EXPECT_EQ(a, e);
    MIPmapDestroy(e);
    MIPmapDestroy(a);
    MIPmapDestroy(c);
    MIPmapDestroy(d);
    EXPECT_EQ(MIPmapCreate(nullptr, 1, 1, 1, 1.0f, 1.0f), nullptr);
    MIPmapSample2(nullptr, 0, 0, 1, 1, nullptr); // does nothing
}

TEST_F(Mip, LevelChainDownToOne)
{
    struct Case
    {
        int w, h;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {300, 10, {{300, 10}, {256, 8}, {128, 4}, {64, 2}, {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}}},
        {16, 16, {{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {1, 5, {{1, 5}, {1, 4}, {1, 2}, {1, 1}}},
        {1, 1, {{1, 1}}},
    };
    for (const Case& c : cases) {
        Ref img(ImageCreate(ZT_PIXFMT_RGB, c.w, c.h));
        ASSERT_MADE(img);
        MapRef m{MIPmapCreate(img, 1, 1, 0, 1.0f, 1.0f)};
        ASSERT_EQ(MIPmapLevelCount(m), int(c.levels.size())) << c.w << "x" << c.h;
        for (int i = 0; i < MIPmapLevelCount(m); ++i) {
            int w, h;
            float scale;
            ASSERT_TRUE(MIPmapLevelInfo(m, i, &w, &h, &scale));
            EXPECT_EQ(w, c.levels[i].first);
            EXPECT_EQ(h, c.levels[i].second);
            int side = w > h ? w : h;
            EXPECT_FLOAT_EQ(scale, float(c.w > c.h ? c.w : c.h) / float(side));
        }
    }
}

TEST_F(Mip, OnePixelImageAnswersItsPixel)
{
    Ref img = FloatImage(1, 1, [](int, int, float* p) { p[0] = 0.25f, p[1] = 0.5f, p[2] = 0.75f; });
    ASSERT_MADE(img);
    MapRef m{MIPmapCreate(img, 1, 1, 2, 1.0f, 1.0f)};
    ASSERT_MADE(m.m);
    for (float fp : {0.0f, 0.5f, 4.0f}) {
        float out[4];
        MIPmapSample(m, 0.3f, 0.7f, fp, out);
        EXPECT_NEAR(out[0], 0.25f, 1e-6f);
        EXPECT_NEAR(out[2], 0.75f, 1e-6f);
    }
}

TEST_F(Mip, WrapModesAtAndBeyondEdges)
{
    // red = (column + 1) / 8, green = (row + 1) / 8
    Ref img = FloatImage(4, 4, [](int x, int y, float* p) { p[0] = (x + 1) / 8.0f, p[1] = (y + 1) / 8.0f; });
    ASSERT_MADE(img);
    struct Case
    {
        int wrap;
        float u;
        int column; // -1: blank
    } cases[] = {
        {1, -0.1f, 0}, {1, -0.3f, 3},  {1, 1.1f, 0},  {1, 2.3f, 1}, {2, -0.3f, 0}, {2, 1.1f, 3}, {2, 2.1f, 0},
        {2, 1.6f, 1},  {0, -0.3f, -1}, {0, 1.0f, -1}, {0, 0.9f, 3}, {3, -5.0f, 0}, {3, 7.0f, 3},
    };
    for (const Case& c : cases) {
        MapRef m{MIPmapCreate(img, c.wrap, 1, 0, 0.0f, 1.0f)};
        ASSERT_MADE(m.m);
        float out[4];
        MIPmapSample(m, c.u, 0.6f, 0.1f, out); // row 2
        if (c.column < 0) {
            for (float ch : out)
                EXPECT_EQ(ch, 0.0f) << c.wrap << " " << c.u;
        } else {
            EXPECT_FLOAT_EQ(out[0], (c.column + 1) / 8.0f) << c.wrap << " " << c.u;
            EXPECT_FLOAT_EQ(out[1], 3 / 8.0f);
        }
    }
    MapRef mirrorV{MIPmapCreate(img, 1, 2, 0, 0.0f, 1.0f)};
    ASSERT_MADE(mirrorV.m);
    float out[4];
    MIPmapSample(mirrorV, 0.1f, -0.3f, 0.1f, out);
    EXPECT_FLOAT_EQ(out[1], 1 / 8.0f);

    // Bilinear repeat at u = -0.1 blends columns 3 and 0.
    MapRef bilinear{MIPmapCreate(img, 1, 1, 1, 0.0f, 1.0f)};
    ASSERT_MADE(bilinear.m);
    MIPmapSample(bilinear, -0.1f, 0.625f, 0.1f, out); // y = 2: row 2 only
    EXPECT_NEAR(out[0], 0.9f * 0.5f + 0.1f * 0.125f, 1e-4f);
    // Entirely outside a blank map: all zero.
    MapRef blank{MIPmapCreate(img, 0, 0, 1, 0.0f, 1.0f)};
    ASSERT_MADE(blank.m);
    MIPmapSample(blank, 3.0f, 0.5f, 0.1f, out);
    for (float ch : out)
        EXPECT_EQ(ch, 0.0f);
}

TEST_F(Mip, NearestBilinearAndCubicFilters)
{
    // A ramp: red = column / 8; cubic weights reproduce it exactly.
    Ref img = FloatImage(8, 8, [](int x, int y, float* p) { p[0] = x / 8.0f, p[1] = y / 8.0f; });
    ASSERT_MADE(img);
    MapRef nearest{MIPmapCreate(img, 1, 1, 0, 0.0f, 1.0f)};
    ASSERT_MADE(nearest.m);
    MapRef bilinear{MIPmapCreate(img, 1, 1, 1, 0.0f, 1.0f)};
    ASSERT_MADE(bilinear.m);
    MapRef cubic{MIPmapCreate(img, 1, 1, 2, 0.0f, 1.0f)};
    ASSERT_MADE(cubic.m);
    float out[4];
    MIPmapSample(nearest, 3.9f / 8, 0.5f, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 3 / 8.0f);
    MIPmapSample(bilinear, 3.0f / 8, 4.25f / 8, 0.0f, out); // x 2.5, y 3.75
    EXPECT_NEAR(out[0], 2.5f / 8, 1e-4f);
    EXPECT_NEAR(out[1], 3.75f / 8, 1e-4f);
    MIPmapSample(cubic, 3.3f / 8, 4.7f / 8, 0.0f, out); // x 2.8, y 4.2
    EXPECT_NEAR(out[0], 2.8f / 8, 1e-4f);
    EXPECT_NEAR(out[1], 4.2f / 8, 1e-4f);
    EXPECT_NEAR(out[3], 1.0f, 1e-4f);
}

TEST_F(Mip, TrilinearBlendsBracketingLevels)
{
    Ref img = FloatImage(8, 8, [](int x, int y, float* p) {
        p[0] = float((x * 7 + y * 3) % 8) / 8.0f;
        p[1] = float((x * x + y) % 5) / 5.0f;
    });
    ASSERT_MADE(img);
    MapRef m{MIPmapCreate(img, 1, 1, 1, 2.0f, 1.0f)}; // footprint 1/8 is one texel
    ASSERT_MADE(m.m);
    MapRef direct{MIPmapCreate(img, 1, 1, 1, 0.0f, 1.0f)};
    ASSERT_MADE(direct.m);
    const float u = 0.41f, v = 0.57f;
    float fine[4], coarse[4], mid[4], base[4], whole[4];
    MIPmapSample(m, u, v, 1.0f / 8, fine); // s = 1: all weight on the image
    MIPmapSample(direct, u, v, 0.0f, base);
    MIPmapSample(m, u, v, 2.0f / 8, coarse); // s = 2: all on the 4x4 level
    MIPmapSample(m, u, v, 1.5f / 8, mid);    // halfway
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(fine[c], base[c], 1e-4f);
        EXPECT_NEAR(mid[c], 0.5f * (fine[c] + coarse[c]), 1e-4f);
    }
    EXPECT_GT(fabsf(fine[0] - coarse[0]) + fabsf(fine[1] - coarse[1]), 0.01f);
    MIPmapSample(m, u, v, 1.0f, whole); // the 1x1 level: the mean
    EXPECT_NEAR(whole[3], 1.0f, 1e-5f);
}

TEST_F(Mip, AnisotropicSampleCounts)
{
    // red grows with the square of the distance from column 32, so the
    // result tells which columns were sampled and with what weight.
    Ref img = FloatImage(64, 64, [](int x, int, float* p) { p[0] = float((x - 32) * (x - 32)) / 1024.0f; });
    ASSERT_MADE(img);
    MapRef m{MIPmapCreate(img, 1, 1, 0, 0.0f, 1.0f)};
    ASSERT_MADE(m.m);
    struct Case
    {
        float ratio;
        float n;
        std::vector<float> pairWeights; // pair j samples columns 32 -+ (j + 1)
    } cases[] = {
        {1.05f, 1.0f, {}},           {1.5f, 1.4444444f, {0.2222222f}}, {3.0f, 3.0f, {1, 0}},
        {5.5f, 5.5f, {1, 1, 0.25f}}, {12.0f, 9.0f, {1, 1, 1, 1, 0}}, // eleven samples, the outer pair weightless
    };
    for (const Case& c : cases) {
        float out[4];
        MIPmapSample2(m, 32.5f / 64, 0.5f, c.ratio / 64, 1.0f / 64, out);
        float want = 0;
        for (size_t j = 0; j < c.pairWeights.size(); ++j)
            want += 2 * c.pairWeights[j] * float((j + 1) * (j + 1)) / 1024.0f;
        EXPECT_NEAR(out[0], want / c.n, 1e-6f) << c.ratio;
        EXPECT_NEAR(out[3], 1.0f, 1e-5f) << c.ratio;
        // Along v the same footprints sample a constant column.
        MIPmapSample2(m, 32.5f / 64, 0.5f, 1.0f / 64, c.ratio / 64, out);
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    }
}

TEST_F(Mip, EditEndRebuildsComputedLevels)
{
    Ref img(ImageCreate(ZT_PIXFMT_RGBA, 8, 8));
    ASSERT_MADE(img);
    auto fill = [&](uint8_t r, uint8_t g) {
        Ref wr = Writable(img);
        ASSERT_MADE(wr);
        const uint8_t p[4] = {r, g, 0, 255};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ImageSetPixel(wr, x, y, ZT_PIXFMT_RGBA, p);
    };
    fill(255, 0);
    MapRef m{MIPmapCreate(img, 1, 1, 1, 2.0f, 1.0f)};
    ASSERT_MADE(m.m);
    float out[4];
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    fill(0, 255);
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f); // the built level is kept
    ImageEditEnd(img);
    PortProcessQueued();
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
    MIPmapSample(m, 0.5f, 0.5f, 3.0f / 8, out); // between the 4x4 and 2x2 levels
    EXPECT_NEAR(out[1], 1.0f, 1e-4f);
}

int FailAll(size_t)
{
    return 1;
}

TEST_F(Mip, FailedBuildLeavesTheOutputAndRetries)
{
    Ref img = FloatImage(16, 16, [](int, int, float* p) { p[0] = 0.5f; });
    ASSERT_MADE(img);
    MapRef m{MIPmapCreate(img, 1, 1, 1, 2.0f, 1.0f)};
    ASSERT_MADE(m.m);
    float out[4] = {-1, -1, -1, -1};
    StdAllocFailHook old = StdSetAllocFailHook(FailAll);
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out); // no frame of ours: returns
    StdSetAllocFailHook(old);
    EXPECT_EQ(out[0], -1.0f);
    MIPmapSample(m, 0.5f, 0.5f, 1.0f, out);
    EXPECT_NEAR(out[0], 0.5f, 1e-5f);
}

TEST_F(Mip, ThreadsBuildLevelsOnce)
{
    Ref img = FloatImage(64, 32, [](int x, int y, float* p) { p[0] = float(x) / 64, p[1] = float(y) / 32; });
    ASSERT_MADE(img);
    MapRef m{MIPmapCreate(img, 1, 1, 1, 2.0f, 1.0f)};
    ASSERT_MADE(m.m);
    std::vector<std::thread> threads;
    std::vector<float> results(8 * 4);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { MIPmapSample(m, 0.3f, 0.6f, 0.2f, &results[t * 4]); });
    for (auto& t : threads)
        t.join();
    for (int t = 1; t < 8; ++t)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(results[t * 4 + c], results[c]);
}

} // namespace
