// Gradient noise, its fractal sums and the cellular noise fields.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <vector>

#include <sollum/noise.h>

#include "../src/noise_cellular_internal.h"

namespace {

TEST(GradientNoise, LatticePointsAndPeriod)
{
    const double lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-1, -7, 255}, {256, -256, 1000}, {-300, 12, -5}};
    for (const auto& q : lattice) {
        EXPECT_EQ(PNoise3D(q[0], q[1], q[2]), 0.5);
        EXPECT_EQ(FNoise3D(float(q[0]), float(q[1]), float(q[2])), 0.0f);
    }
    const double points[][3] = {
        {0.25, 0.5, 0.75}, {3.125, -2.6875, 10.375}, {-0.25, 0.3125, 0.9375}, {100.5, 7.125, -3.875}};
    for (const auto& q : points) {
        const double n = PNoise3D(q[0], q[1], q[2]);
        EXPECT_NE(n, 0.5);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 1.0);
        // The period is 256 along each axis (the offsets are exact in binary).
        EXPECT_EQ(PNoise3D(q[0] + 256, q[1], q[2]), n);
        EXPECT_EQ(PNoise3D(q[0], q[1] - 512, q[2]), n);
        EXPECT_EQ(PNoise3D(q[0], q[1], q[2] + 256 * 3), n);
        const float f = FNoise3D(float(q[0]), float(q[1]), float(q[2]));
        EXPECT_EQ(FNoise3D(float(q[0]) + 256.0f, float(q[1]), float(q[2])), f);
        // The float family is the signed noise of the double family.
        EXPECT_NEAR(f, 2 * n - 1, 1e-5);
    }
}

TEST(GradientNoise, ReferenceValuesAndNegativeCells)
{
    // Improved noise at a few points: the signed value n is 2 * PNoise3D - 1.
    struct Case
    {
        double x, y, z, n;
    };
    const Case cases[] = {
        {3.14, 42.0, 7.0, 0.13691995878400012},
        {0.5, 0.5, 0.5, -0.125},
        {-0.25, 1.75, -3.5, -0.18932104110717773},
        {10.3, -20.7, 0.1, 0.14885800342333508},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(2 * PNoise3D(c.x, c.y, c.z) - 1, c.n, 1e-14) << c.x << "," << c.y << "," << c.z;
    // -0.25 lies in cell -1 (index 255) with fraction 0.75, the same as 255.75.
    EXPECT_EQ(PNoise3D(-0.25, 0.3, 0.6), PNoise3D(255.75, 0.3, 0.6));
    EXPECT_EQ(FNoise3D(-0.25f, 0.3f, 0.6f), FNoise3D(255.75f, 0.3f, 0.6f));
}

TEST(GradientNoise, FractalOctaveCounts)
{
    const double x = 0.3, y = 0.7, z = 1.9;
    EXPECT_EQ(PNoiseFractal(x, y, z, 0.5, 2.0, 0), 0.5);
    EXPECT_EQ(PNoiseFractalSV(x, y, z, 0.5, 2.0, 0, 1.0), 0.5);
    EXPECT_EQ(FNoiseFractal(float(x), float(y), float(z), 0.5f, 0), 0.0f);
    // A negative count takes the first octave alone.
    EXPECT_EQ(PNoiseFractal(x, y, z, 0.5, 2.0, -3), PNoise3D(x, y, z));
    EXPECT_EQ(PNoiseFractalSV(x, y, z, 0.5, 2.0, -3, 2.0), PNoise3D(x, y, z));
    EXPECT_EQ(FNoiseFractal(float(x), float(y), float(z), 0.5f, -3),
              FNoise3D(float(x) * 0.5f, float(y) * 0.5f, float(z) * 0.5f));

    // Three octaves as a weighted mean.
    const double a = 0.6, r = 2.5;
    const double expect = (PNoise3D(x, y, z) + a * PNoise3D(x * r, y * r, z * r)
                           + a * a * PNoise3D(x * r * r, y * r * r, z * r * r))
        / (1 + a + a * a);
    EXPECT_NEAR(PNoiseFractal(x, y, z, a, r, 3), expect, 1e-15);

    // With x = 1 and a ratio of 10 the sum stops once 10^7 is reached: ten
    // octaves sum only the seven at 1 to 10^6.
    const double px = 1.0, py = 0.37, pz = 0.61;
    double sum = 0, weight = 0, amp = 1, s = 1;
    for (int i = 0; i < 7; i++) {
        sum += PNoise3D(px * s, py * s, pz * s) * amp;
        weight += amp;
        amp *= a;
        s *= 10;
    }
    EXPECT_NEAR(PNoiseFractal(px, py, pz, a, 10.0, 10), sum / weight, 1e-15);
    EXPECT_EQ(PNoiseFractal(px, py, pz, a, 10.0, 10), PNoiseFractal(px, py, pz, a, 10.0, 7));
    EXPECT_NE(PNoiseFractal(px, py, pz, a, 10.0, 6), PNoiseFractal(px, py, pz, a, 10.0, 7));

    // The float sum: four octaves at doubling frequencies from half.
    const float fx = 0.3f, fy = 0.7f, fz = 1.9f, fa = 0.5f;
    float fs = 0, famp = 1, scale = 0.5f;
    for (int i = 0; i < 4; i++) {
        fs += FNoise3D(fx * scale, fy * scale, fz * scale) * famp;
        famp *= fa;
        scale *= 2;
    }
    EXPECT_FLOAT_EQ(FNoiseFractal(fx, fy, fz, fa, 4), fs);
}

TEST(GradientNoise, SelfWeightedSum)
{
    const double pts[][3] = {{0.3, 0.7, 1.9}, {12.2, -4.1, 0.45}, {-8.8, 3.3, 5.05}};
    for (const auto& q : pts) {
        // An exponent of 0 or less gives the plain sum.
        EXPECT_EQ(PNoiseFractalSV(q[0], q[1], q[2], 0.5, 2.0, 5, 0.0),
                  PNoiseFractal(q[0], q[1], q[2], 0.5, 2.0, 5));
        EXPECT_EQ(PNoiseFractalSV(q[0], q[1], q[2], 0.5, 2.0, 5, -1.0),
                  PNoiseFractal(q[0], q[1], q[2], 0.5, 2.0, 5));
        // Two octaves by hand: the second is weighted by the first octave's
        // value to the exponent, the weight is not.
        const double n0 = PNoise3D(q[0], q[1], q[2]), n1 = PNoise3D(2 * q[0], 2 * q[1], 2 * q[2]);
        EXPECT_NEAR(PNoiseFractalSV(q[0], q[1], q[2], 0.5, 2.0, 2, 2.0), (n0 + n1 * 0.5 * n0 * n0) / 1.5,
                    1e-15);
        // Three octaves: the level is the running sum over 0.75, clamped.
        const double n2 = PNoise3D(4 * q[0], 4 * q[1], 4 * q[2]);
        const double s1 = n0 + n1 * 0.5 * n0 * n0;
        const double level = std::min(std::max(s1 / 0.75, 0.0), 1.0);
        EXPECT_NEAR(PNoiseFractalSV(q[0], q[1], q[2], 0.5, 2.0, 3, 2.0),
                    (s1 + n2 * 0.25 * level * level) / 1.75, 1e-15);
    }
}

// The feature points of the 27 cubes around p, sorted by distance, by brute
// force (stable: equal distances keep the search order).
struct Feature
{
    double d2;
    int32_t id;
};

std::vector<Feature> BruteForce(const double* p)
{
    std::vector<Feature> all;
    const int32_t c[3] = {int32_t(floor(p[0])), int32_t(floor(p[1])), int32_t(floor(p[2]))};
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                const int32_t X = c[0] + dx, Y = c[1] + dy, Z = c[2] + dz;
                const uint32_t h = CellCubeHash(X, Y, Z);
                uint32_t id = CellStep1(h);
                for (int j = 0; j < kCellPointCount[h >> 24]; j++) {
                    const double o[3] = {(CellStep1(id) + 0.5) / 4294967296.0,
                                         (CellStep2(id) + 0.5) / 4294967296.0,
                                         (CellStep3(id) + 0.5) / 4294967296.0};
                    const double ex = X + o[0] - p[0], ey = Y + o[1] - p[1], ez = Z + o[2] - p[2];
                    all.push_back({ex * ex + ey * ey + ez * ez, int32_t(id)});
                    id = CellStep4(id);
                }
            }
    std::stable_sort(all.begin(), all.end(), [](const Feature& a, const Feature& b) { return a.d2 < b.d2; });
    return all;
}

TEST(CellularNoise, MatchesBruteForceOverNeighbourCubes)
{
    // A fixed pseudo-random walk of query points, including negative cubes,
    // points on cube faces and points far from the origin.
    std::vector<std::array<double, 3>> pts = {
        {0, 0, 0},          {0.5, 0.5, 0.5},           {1, 0.25, 0.75},
        {-0.5, -1.25, 3.0}, {-1000.3, 77.7, 123456.5}, {2.0, -3.0, 4.0},
    };
    uint32_t s = 12345;
    for (int i = 0; i < 400; i++) {
        std::array<double, 3> q;
        for (double& v : q) {
            s = s * 1664525u + 1013904223u;
            v = (double(s) / 4294967296.0 - 0.5) * 40.0;
        }
        pts.push_back(q);
    }
    for (const auto& q : pts) {
        const std::vector<Feature> all = BruteForce(q.data());
        ASSERT_GE(all.size(), 2u);
        int32_t id1 = -7;
        EXPECT_EQ(NField1(q.data(), &id1, nullptr), sqrt(all[0].d2));
        EXPECT_EQ(id1, all[0].id);
        double d[2];
        int32_t ids[2] = {-7, -7};
        NField2(q.data(), d, ids, nullptr);
        EXPECT_EQ(d[0], sqrt(all[0].d2));
        EXPECT_EQ(d[1], sqrt(all[1].d2));
        EXPECT_EQ(ids[0], all[0].id);
        EXPECT_EQ(ids[1], all[1].id);
    }
}

TEST(CellularNoise, IdentifiersBelongToPointsNotQueries)
{
    // A feature point found from two query points on either side of it keeps
    // one identifier; moving the query onto the point gives distance 0.
    const double p[3] = {5.3, -2.6, 8.1};
    double d[2];
    int32_t ids[2];
    NField2(p, d, ids, nullptr);
    const std::vector<Feature> all = BruteForce(p);
    ASSERT_EQ(ids[0], all[0].id);
    // Recover the nearest point's position and query right next to it.
    const uint32_t target = uint32_t(ids[0]);
    const double o[3] = {(CellStep1(target) + 0.5) / 4294967296.0, (CellStep2(target) + 0.5) / 4294967296.0,
                         (CellStep3(target) + 0.5) / 4294967296.0};
    double best = 1e9;
    double at[3] = {0, 0, 0};
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                const double c[3] = {floor(p[0]) + dx + o[0], floor(p[1]) + dy + o[1],
                                     floor(p[2]) + dz + o[2]};
                const double e = (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1])
                    + (c[2] - p[2]) * (c[2] - p[2]);
                if (fabs(sqrt(e) - d[0]) < 1e-12 && e < best) {
                    best = e;
                    at[0] = c[0];
                    at[1] = c[1];
                    at[2] = c[2];
                }
            }
    ASSERT_LT(best, 1e9);
    int32_t id = 0;
    EXPECT_LT(NField1(at, &id, nullptr), 1e-12);
    EXPECT_EQ(id, ids[0]);
}

TEST(CellularNoise, TableShape)
{
    const uint8_t head[] = {4, 3, 1, 1, 1, 2, 4, 2, 2, 2, 5, 1, 0, 2};
    for (size_t i = 0; i < sizeof head; i++)
        EXPECT_EQ(kCellPointCount[i], head[i]);
    const uint8_t tail[] = {4, 5, 3, 2};
    for (size_t i = 0; i < sizeof tail; i++)
        EXPECT_EQ(kCellPointCount[252 + i], tail[i]);
    int histogram[6] = {};
    for (uint8_t c : kCellPointCount) {
        ASSERT_LE(c, 5);
        histogram[c]++;
    }
    const int expected[6] = {6, 41, 92, 55, 35, 27};
    for (int v = 0; v < 6; v++)
        EXPECT_EQ(histogram[v], expected[v]) << "points " << v;
}

} // namespace
