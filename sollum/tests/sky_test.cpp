// The daylight model: sky luminance and colour, the brightest sky point,
// solar irradiance and colour, and black-body colours.
#include <gtest/gtest.h>

#include <math.h>

#include <thread>
#include <vector>

#include <sollum/sun.h>
#include <sollum/sky.h>

namespace {

const double kPi = 3.141592653589793;

void ExpectColour(const double* got, const double* want, double tol, const char* what)
{
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

TEST(Sky, ZenithAndSunDirections)
{
    // Looking straight up with haze 1 and the sun at 45 degrees: the zenith
    // luminance and the colour of the zenith chromaticity; the same for
    // either up axis.
    for (int up : {1, 2}) {
        double v[3] = {0, 0, 0};
        v[up] = 1.0;
        double c[3];
        EXPECT_NEAR(SkyRadiance(v, 0.0, kPi / 4, 1.0, up, c), 447.2, 0.05) << up;
        const double want[3] = {0.311, 0.504, 1.0};
        ExpectColour(c, want, 0.0005, "zenith");
    }
    // The brightest point is the sun itself.
    double c[3];
    const double peak = MaxIrradiance(0.0, kPi / 4, 1.0, 1, c);
    EXPECT_NEAR(peak, 1850.7, 0.05);
    const double want[3] = {0.612, 0.730, 1.0};
    ExpectColour(c, want, 0.0005, "sun");
    double toSun[3] = {0.0, sin(kPi / 4), cos(kPi / 4)}, c2[3];
    EXPECT_NEAR(SkyRadiance(toSun, 0.0, kPi / 4, 1.0, 1, c2), peak, 1e-6 * peak);
    ExpectColour(c2, c, 1e-9, "view at the sun");
    // Away from the sun and towards the horizon the sky differs.
    double away[3] = {0.0, 0.2, -1.0}, c3[3];
    EXPECT_LT(SkyRadiance(away, 0.0, kPi / 4, 1.0, 1, c3), peak);
    EXPECT_NEAR(away[0] * away[0] + away[1] * away[1] + away[2] * away[2], 1.0, 1e-15); // normalised in place
}

TEST(Sky, ElevationAndHazeLimits)
{
    struct Case
    {
        double elevation, limited;
    };
    const Case cases[] = {{-0.3, 0.0}, {2.0, kPi / 2}, {0.7, 0.7}};
    for (const Case& k : cases) {
        double a[3], b[3];
        EXPECT_EQ(MaxIrradiance(0.4, k.elevation, 2.0, 1, a), MaxIrradiance(0.4, k.limited, 2.0, 1, b))
            << k.elevation;
        ExpectColour(a, b, 0.0, "limited elevation");
    }
    // The turbidity is haze + 1.66 within [1.645, 10].
    double a[3], b[3];
    double v1[3] = {0.3, 0.5, 0.8}, v2[3] = {0.3, 0.5, 0.8};
    EXPECT_EQ(SkyRadiance(v1, 1.0, 0.5, -5.0, 1, a), SkyRadiance(v2, 1.0, 0.5, 1.645 - 1.66, 1, b));
    double v3[3] = {0.3, 0.5, 0.8}, v4[3] = {0.3, 0.5, 0.8};
    EXPECT_EQ(SkyRadiance(v3, 1.0, 0.5, 20.0, 1, a), SkyRadiance(v4, 1.0, 0.5, 10.0 - 1.66, 1, b));
    double v5[3] = {0.3, 0.5, 0.8}, v6[3] = {0.3, 0.5, 0.8};
    EXPECT_NE(SkyRadiance(v5, 1.0, 0.5, 3.0, 1, a), SkyRadiance(v6, 1.0, 0.5, 4.0, 1, b));
}

TEST(Sky, OppositeToTheSun)
{
    // A view exactly opposite to the sun (gamma = pi) gives a finite sky,
    // and SunViewAngle agrees on the angle.
    const double az = 0.6, el = 0.4;
    double v[3] = {-sin(az) * cos(el), -sin(el), -cos(az) * cos(el)};
    double check[3] = {v[0], v[1], v[2]};
    EXPECT_NEAR(SunViewAngle(check, az, el, 1), kPi, 1e-7);
    double c[3];
    const double y = SkyRadiance(v, az, el, 1.0, 1, c);
    EXPECT_TRUE(isfinite(y));
    for (double e : c)
        EXPECT_TRUE(isfinite(e));
}

TEST(Sky, SolarValues)
{
    struct Case
    {
        float elevation;
        double colour[3], result;
    };
    const Case cases[] = {
        {float(kPi / 2), {1, 0.965, 0.695}, 192.9},
        {0.0f, {1, 0.083, 0.001}, 3.06},
        {-0.5f, {1, 0.083, 0.001}, 3.06},
    };
    for (const Case& k : cases) {
        double c[3];
        EXPECT_NEAR(SolarColor(k.elevation, 0.0f, 1.0f, c), k.result, 0.05) << k.elevation;
        ExpectColour(c, k.colour, 0.0005, "sun colour");
        // A repeated call answers the same.
        double again[3];
        EXPECT_EQ(SolarColor(k.elevation, 0.0f, 1.0f, again), SolarColor(k.elevation, 0.0f, 1.0f, c));
        ExpectColour(again, c, 0.0, "repeat");
    }
    EXPECT_NEAR(SolarIrradiance(float(kPi / 2), 0.0f, 1.0f), 513.8, 0.05);
    EXPECT_NEAR(SolarIrradiance(0.5f, 0.0f, 1.0f), 402.3, 0.05);
    EXPECT_NEAR(SolarIrradiance(0.0f, 0.0f, 1.0f), 2.66, 0.005);
    EXPECT_EQ(SolarIrradiance(-0.7f, 0.0f, 1.0f), SolarIrradiance(0.0f, 0.0f, 1.0f));
    // Haze and ozone dim the sun.
    EXPECT_LT(SolarIrradiance(0.5f, 2.0f, 1.0f), SolarIrradiance(0.5f, 0.0f, 1.0f));
    EXPECT_LT(SolarIrradiance(0.5f, 0.0f, 3.0f), SolarIrradiance(0.5f, 0.0f, 1.0f));
}

TEST(Sky, BlackBodies)
{
    struct Case
    {
        double kelvin, gamma, colour[3];
    };
    const Case cases[] = {
        {1000, 1, {1, 0.043, 0}},     {3000, 1, {1, 0.650, 0.210}}, {10000, 1, {0.700, 0.780, 1}},
        {3000, 2, {1, 0.807, 0.458}}, {3000, 0, {1, 0.650, 0.210}}, {3000, -1, {1, 0.650, 0.210}},
    };
    for (const Case& k : cases) {
        double c[3];
        EXPECT_GT(BlackbodyColor(k.kelvin, c, k.gamma), 0.0);
        ExpectColour(c, k.colour, 0.001, "black body");
    }
    // Hotter bodies radiate more; too cold for visible light gives black.
    double c[3];
    EXPECT_GT(BlackbodyColor(6500, c, 1), BlackbodyColor(5000, c, 1));
    EXPECT_EQ(BlackbodyColor(10, c, 1), 0.0);
    for (double e : c)
        EXPECT_EQ(e, 0.0);
}

TEST(Sky, RemembersPerThread)
{
    // Render threads call with their own suns at once; every thread sees the
    // values of its own arguments.
    double wantColour[4][3];
    double want[4];
    for (int i = 0; i < 4; i++)
        want[i] = SolarColor(0.2f * float(i + 1), 0.5f, 1.0f, wantColour[i]);
    std::vector<std::thread> threads;
    int bad[4] = {0, 0, 0, 0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int n = 0; n < 200; n++) {
                const int i = (t + n) % 4;
                double c[3];
                const double r = SolarColor(0.2f * float(i + 1), 0.5f, 1.0f, c);
                if (r != want[i] || c[0] != wantColour[i][0] || c[1] != wantColour[i][1]
                    || c[2] != wantColour[i][2])
                    bad[t]++;
                if (MaxIrradiance(0.1, 0.2 * (i + 1), 1.0, 1, c) <= 0.0)
                    bad[t]++;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int b : bad)
        EXPECT_EQ(b, 0);
}

} // namespace
