// Colour conversions: HSV, XYZ, wavelengths, the ramp and RGBE.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/mathcolour.h>

namespace {

const double kPi = 3.141592653589793;

TEST(Colour, HSVBothWays)
{
    struct Case
    {
        double rgb[3], hsv[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 1}},
        {{0, 1, 0}, {2 * kPi / 3, 1, 1}},
        {{0, 0, 1}, {4 * kPi / 3, 1, 1}},
        {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 1}, {5 * kPi / 3, 1, 1}},
        {{0.2, 0.4, 0.8}, {2 * kPi * 220 / 360, 0.75, 0.8}},
    };
    for (const Case& c : cases) {
        double hsv[3], rgb[3];
        ColorRGBtoHSV(c.rgb, hsv);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(hsv[i], c.hsv[i], 1e-12) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
        ColorHSVtoRGB(hsv, rgb);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-12);
        float frgb[3] = {float(c.rgb[0]), float(c.rgb[1]), float(c.rgb[2])}, fhsv[3], fback[3];
        FColorRGBtoHSV(frgb, fhsv);
        FColorHSVtoRGB(fhsv, fback);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(fback[i], frgb[i], 1e-6);
    }
    // Hues outside [0, 2pi) wrap.
    const double wraps[][6] = {{-kPi / 3, 1, 1, 1, 0, 1}, {7 * kPi, 1, 1, 0, 1, 1}};
    for (const auto& w : wraps) {
        double rgb[3];
        ColorHSVtoRGB(w, rgb);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(rgb[i], w[3 + i], 1e-12);
    }
}

TEST(Colour, XYZ)
{
    double xyz[3], rgb[3];
    ColorRGBtoXYZ((const double[]){1, 1, 1}, xyz);
    EXPECT_NEAR(xyz[0], 0.950456, 1e-12);
    EXPECT_NEAR(xyz[1], 1.0, 1e-12);
    EXPECT_NEAR(xyz[2], 1.088754, 1e-12);

    const double white[3] = {0.3101 / 0.3162, 1.0, 0.3737 / 0.3162};
    const double scale = ColorXYZtoRGB(white, rgb);
    EXPECT_NEAR(scale, 1.0, 1e-12);
    for (double c : rgb)
        EXPECT_NEAR(c, 1.0, 1e-12);

    EXPECT_EQ(ColorXYZtoRGB((const double[]){0, 0, 0}, rgb), 1.0);
    EXPECT_EQ(rgb[0], 0.0);

    // Out of gamut: white is added, then the largest component becomes 1.
    const double green[3] = {0.3, 0.6, 0.1};
    const double s = ColorXYZtoRGB(green, rgb);
    EXPECT_GT(s, 0.0);
    EXPECT_NEAR(fmax(rgb[0], fmax(rgb[1], rgb[2])), 1.0, 1e-12);
    EXPECT_GE(fmin(rgb[0], fmin(rgb[1], rgb[2])), 0.0);
}

TEST(Colour, WavelengthsAndRamp)
{
    struct Case
    {
        float nm, r, g, b;
    };
    const Case cases[] = {{380, 0.3f, 0, 0.3f}, {550, 0.5714286f, 1, 0}, {781, 0, 0, 0},
                          {379, 0, 0, 0},       {470, 0, 0.6f, 1},       {780, 0.3f, 0, 0}};
    for (const Case& c : cases) {
        float rgb[3];
        ColorWavelengthToRGB(c.nm, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1e-6) << c.nm;
        EXPECT_NEAR(rgb[1], c.g, 1e-6) << c.nm;
        EXPECT_NEAR(rgb[2], c.b, 1e-6) << c.nm;
    }
    const Case ramp[] = {{-1, 0, 0, 1}, {0.25f, 0, 1, 1}, {0.5f, 0, 1, 0}, {0.75f, 1, 1, 0}, {1, 1, 0, 0}};
    for (const Case& c : ramp) {
        float rgb[3];
        EXPECT_EQ(ColorFractionToRGB(c.nm, rgb), 0);
        EXPECT_FLOAT_EQ(rgb[0], c.r) << c.nm;
        EXPECT_FLOAT_EQ(rgb[1], c.g) << c.nm;
        EXPECT_FLOAT_EQ(rgb[2], c.b) << c.nm;
    }
}

TEST(Colour, RGBE)
{
    uint8_t e[4];
    ColorRGBtoRGBE((const float[]){1, 0.5f, 0.25f}, e);
    EXPECT_EQ(e[0], 128);
    EXPECT_EQ(e[1], 64);
    EXPECT_EQ(e[2], 32);
    EXPECT_EQ(e[3], 129);
    float rgb[3];
    ColorRGBEtoRGB(e, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.5f);
    EXPECT_EQ(rgb[2], 0.25f);

    ColorRGBtoRGBE((const float[]){1e-33f, 0, 0}, e);
    EXPECT_EQ(e[0] | e[1] | e[2] | e[3], 0);
    ColorRGBEtoRGB(e, rgb);
    EXPECT_EQ(rgb[0], 0.0f);

    ColorRGBtoRGBE((const float[]){100, 3, 0}, e);
    ColorRGBEtoRGB(e, rgb);
    EXPECT_NEAR(rgb[0], 100, 100 / 128.0);
    EXPECT_NEAR(rgb[1], 3, 100 / 128.0);
}

} // namespace
