// Sampling: the start-up jitter and offset tables, the Poisson-disc
// sequence and ordered dither.
#include <gtest/gtest.h>

#include <math.h>

#include <set>
#include <utility>

#include <sollum/math.h>
#include <sollum/mathsample.h>
#include <sollum/scan.h>

namespace {

// The tables must be exactly what the runtime's generator gives.
float Step(int32_t* s)
{
    return NextRandom(s);
}

struct Sampling : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // Building the tables leaves the process-wide generator where it was.
        SeedRandom(12345);
        ASSERT_EQ(VMathStartup(), 1);
        ASSERT_EQ(SeedRandom(1), 12345);
    }
    static void TearDownTestSuite() { VMathShutdown(); }
};

TEST_F(Sampling, JitterTablesComeFromTheFixedSeed)
{
    float a[1024], b[1024];
    int32_t index[1024];
    int32_t s = 1963;
    for (float& v : a)
        v = Step(&s);
    for (float& v : b)
        v = Step(&s);
    for (int32_t& v : index)
        v = int32_t(Step(&s) * 1024.0f);
    const float a0[] = {0.0153632f, 0.2086781f, 0.2532475f, 0.330209f};
    const float b0[] = {0.9534943f, 0.3780289f, 0.5322009f};
    const int32_t i0[] = {939, 57, 903, 106, 178, 21};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(a[i], a0[i], 1e-7);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(b[i], b0[i], 1e-7);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(index[i], i0[i]);

    // The hashes read exactly these tables.
    for (int n = 0; n < 1024; n++) {
        ASSERT_EQ(Jitter(n, 0, 0), a[(n + index[n]) & 1023]) << n;
        float u, v;
        Jitter2(0, n, 0, &u, &v);
        ASSERT_EQ(v, b[(n + index[n]) & 1023]) << n;
        ASSERT_EQ(u, Jitter(0, n, 0));
        ASSERT_EQ(Jitter3F(0, 0, 0, n), a[index[n] & 1023]);
    }
    // Arithmetic wraps before the mask.
    EXPECT_EQ(Jitter(INT32_MAX, INT32_MIN, 7),
              a[(0x7fffffffu + 59u * 0x80000000u + index[(0x7fffffffu + 7u) & 1023]) & 1023]);
    const float big = Jitter3F(1e6f, -3e7f, 12.5f, 99);
    EXPECT_GE(big, 0.0f);
    EXPECT_LE(big, 1.0f);

    int32_t offsetSeed = 19770525;
    EXPECT_NEAR(Step(&offsetSeed), 0.7314291f, 1e-7);
}

TEST_F(Sampling, OffsetTablesAreSpreadApart)
{
    EXPECT_EQ(SampleOffset1D(130, 1), SampleOffset1D(2, 1));
    EXPECT_EQ(SampleOffset1D(5, 300), SampleOffset1D(5, 44));
    // Negative indices stay inside the tables.
    EXPECT_EQ(SampleOffset1D(-1, -128), SampleOffset1D(127, 0));
    float nx, ny;
    SampleOffset2D(-3, 0, &nx, &ny);
    PoissonDiskSample(-1, &nx, &ny);
    float lx, ly;
    PoissonDiskSample(4095, &lx, &ly);
    EXPECT_EQ(nx, lx);
    // Neighbours of a refined table differ much more than independent values
    // (whose mean wrapped distance is 0.25).
    double sum1 = 0, sum2 = 0;
    for (int j = 0; j < 128; j++)
        for (int i = 0; i < 128; i++) {
            const float v = SampleOffset1D(i, j);
            ASSERT_GT(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            float d = fabsf(v - SampleOffset1D(i + 1, j));
            sum1 += d > 0.5f ? 1 - d : d;
            float x, y, nx, ny;
            SampleOffset2D(i, j, &x, &y);
            ASSERT_GT(x, 0.0f);
            ASSERT_LE(y, 1.0f);
            SampleOffset2D(i + 1, j, &nx, &ny);
            float dx = fabsf(x - nx), dy = fabsf(y - ny);
            dx = dx > 0.5f ? 1 - dx : dx;
            dy = dy > 0.5f ? 1 - dy : dy;
            sum2 += sqrt(dx * dx + dy * dy);
        }
    EXPECT_GT(sum1 / 16384, 0.28);
    EXPECT_GT(sum2 / 16384, 0.42); // independent pairs give about 0.38
}

TEST_F(Sampling, PoissonDiskSequence)
{
    float x, y;
    PoissonDiskSample(0, &x, &y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    const float lead[][2] = {{0.985297f, 0.879589f},
                             {0.420830f, 0.896516f},
                             {0.979260f, 0.415462f},
                             {0.603687f, 0.160519f},
                             {0.294232f, 0.164397f}};
    for (int n = 1; n <= 5; n++) {
        PoissonDiskSample(n, &x, &y);
        EXPECT_NEAR(x, lead[n - 1][0], 1e-6);
        EXPECT_NEAR(y, lead[n - 1][1], 1e-6);
    }
    float x2, y2;
    PoissonDiskSample(4096 + 3, &x2, &y2);
    PoissonDiskSample(3, &x, &y);
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);

    // Every prefix is evenly spread: point n keeps roughly 0.75/sqrt(n) from
    // all points before it, and no point leaves [0.0003, 0.99999].
    float px[4096], py[4096];
    for (int n = 0; n < 4096; n++) {
        PoissonDiskSample(n, &px[n], &py[n]);
        ASSERT_GE(px[n], 0.0003f);
        ASSERT_LE(py[n], 0.99999f);
    }
    for (int n : {64, 1024, 4095}) {
        double nearest = 2;
        for (int i = 0; i < n; i++)
            nearest = fmin(nearest, hypot(px[n] - px[i], py[n] - py[i]));
        EXPECT_GT(nearest, 0.75 / sqrt(n) * 0.8) << n;
        EXPECT_LT(nearest, 0.75 / sqrt(n) * 1.3) << n;
    }

    PoissonDiskOffsetSample(0, 0.75f, 0.25f, &x, &y);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    PoissonDiskOffsetSample(7, 0, 0, &x, &y);
    EXPECT_EQ(x, px[7]);
    EXPECT_EQ(y, py[7]);
    PoissonDiskOffsetSample(0, 2.0f, -1.0f, &x, &y);
    EXPECT_EQ(x, 1.5f); // reduced once only
    EXPECT_EQ(y, -0.5f);
}

TEST(SampleScatter, OrderedDither)
{
    int x, y;
    for (int n = 0; n < 5; n++) {
        SampleScatter(1, n, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    const int two[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (int n = 0; n < 4; n++) {
        SampleScatter(2, n, &x, &y);
        EXPECT_EQ(x, two[n][0]);
        EXPECT_EQ(y, two[n][1]);
    }
    int bayer[4][4];
    for (int n = 0; n < 16; n++) {
        SampleScatter(4, n, &x, &y);
        bayer[y][x] = n;
    }
    EXPECT_EQ(bayer[0][0], 0);
    EXPECT_EQ(bayer[0][1], 8);
    EXPECT_EQ(bayer[0][2], 2);
    EXPECT_EQ(bayer[0][3], 10);
    EXPECT_EQ(bayer[1][0], 12);
    EXPECT_EQ(bayer[1][3], 6);
    std::set<std::pair<int, int>> cells;
    for (int n = 0; n < 64; n++) {
        SampleScatter(8, n, &x, &y);
        ASSERT_GE(x, 0);
        ASSERT_LT(y, 8);
        cells.insert({x, y});
    }
    EXPECT_EQ(cells.size(), 64u);

    EXPECT_DOUBLE_EQ(SpacingToDensity(1), 1.155);
    EXPECT_DOUBLE_EQ(SpacingToDensity(0.5), 4.62);
}

} // namespace
