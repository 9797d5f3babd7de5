// Pixel blend modes: the straight-alpha "over" rule and the blend value of
// every mode.
#include <gtest/gtest.h>

#include <sollum/imagepaint.h>

#include "image_test_util.h"

namespace {

class Blend : public ImageSuite
{};

struct Case
{
    const char* name;
    int mode;
    float opacity;
    int channels;
    float source[4];
    float destination[4];
    float expected[4];
};

void Check(const Case& c)
{
    float d[4] = {c.destination[0], c.destination[1], c.destination[2], c.destination[3]};
    ImageBlendPixel(c.source, d, c.opacity, c.mode, c.channels);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(d[i], c.expected[i], 1e-6f) << c.name << " channel " << i;
}

TEST_F(Blend, OverRuleAndSpecialModes)
{
    const Case cases[] = {
        {"normal at half opacity over white",
         IMAGE_BLEND_NORMAL,
         0.5f,
         4,
         {1, 0, 0, 1},
         {1, 1, 1, 1},
         {1, 0.5f, 0.5f, 1}},
        // A = 0.5, k = 0.5 x 255 / 128
        {"half alpha over transparent",
         IMAGE_BLEND_NORMAL,
         1.0f,
         4,
         {1, 1, 1, 0.5f},
         {0, 0, 0, 0},
         {0.99609375f, 0.99609375f, 0.99609375f, 0.5f}},
        {"multiply",
         IMAGE_BLEND_MULTIPLY,
         1.0f,
         4,
         {0.5f, 1, 0, 1},
         {0.5f, 0.5f, 0.5f, 1},
         {0.25f, 0.5f, 0, 1}},
        {"subtract is not clamped",
         IMAGE_BLEND_SUBTRACT,
         1.0f,
         4,
         {0.3f, 0.3f, 0.3f, 1},
         {0.8f, 0.5f, 0.2f, 1},
         {0.5f, 0.2f, -0.1f, 1}},
        {"erase lowers alpha on RGBA",
         IMAGE_BLEND_ERASE,
         0.3f,
         4,
         {0, 0, 0, 1},
         {0.2f, 0.4f, 0.6f, 1},
         {0.2f, 0.4f, 0.6f, 0.7f}},
        {"erase copies the colour on RGB",
         IMAGE_BLEND_ERASE,
         0.3f,
         3,
         {0.9f, 0.8f, 0.7f, 1},
         {0.2f, 0.4f, 0.6f, 1},
         {0.9f, 0.8f, 0.7f, 1}},
        {"accumulate exceeds 1",
         IMAGE_BLEND_ACCUMULATE,
         1.0f,
         4,
         {0.5f, 0.5f, 0.5f, 1},
         {0.8f, 0.8f, 0.8f, 0.5f},
         {1.3f, 1.3f, 1.3f, 1}},
        {"overlay below half multiplies",
         IMAGE_BLEND_OVERLAY,
         1.0f,
         4,
         {0.8f, 0.8f, 0.8f, 1},
         {0.25f, 0.25f, 0.25f, 1},
         {0.2f, 0.2f, 0.2f, 1}},
        {"overlay above half double-screens",
         IMAGE_BLEND_OVERLAY,
         1.0f,
         4,
         {0.8f, 0.8f, 0.8f, 1},
         {0.75f, 0.75f, 0.75f, 1},
         {0.9f, 0.9f, 0.9f, 1}},
        {"replace ignores opacity",
         IMAGE_BLEND_REPLACE,
         0.1f,
         4,
         {0.1f, 0.2f, 0.3f, 0.4f},
         {1, 1, 1, 1},
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"grey blends one channel",
         IMAGE_BLEND_NORMAL,
         1.0f,
         1,
         {0.5f, 0.5f, 0.5f, 1},
         {0.2f, 0.2f, 0.2f, 1},
         {0.5f, 0.2f, 0.2f, 1}},
    };
    for (const Case& c : cases)
        Check(c);
}

// Every mode once over opaque b = 0.6 with opaque s = 0.3 at full opacity
// (k = 1, so the colour becomes the blend value), and the second branch of
// the modes that have one.
TEST_F(Blend, EveryModeOnce)
{
    const float b = 0.6f, s = 0.3f;
    const float value[17] = {
        0.3f,         // normal
        0.6f,         // erase: colour kept (alpha 0)
        0.9f,         // add
        0.3f,         // subtract
        0.3f,         // difference
        0.18f,        // multiply
        0.72f,        // screen 1 - 0.4 x 0.7
        0.44f,        // overlay, b >= 0.5: 1 - 2 x 0.4 x 0.7
        0.504f,       // soft light, s < 0.5: (0.6 + 0.4 x 0.6) x 0.6
        0.18f,        // hard light, s < 0.5: multiply
        0.3f,         // darken
        0.6f,         // lighten
        0.857142857f, // colour dodge: 0.6 / 0.7
        0.0f,         // colour burn: 1 - 0.4 / 0.3 clamped at 0
        0.44f,        // double screen
        0.3f,         // replace
        0.9f,         // accumulate
    };
    for (int mode = 0; mode <= 16; ++mode) {
        const float expectedAlpha = mode == IMAGE_BLEND_ERASE ? 0.0f : 1.0f;
        Check(Case{"mode",
                   mode,
                   1.0f,
                   4,
                   {s, s, s, 1},
                   {b, b, b, 1},
                   {value[mode], value[mode], value[mode], expectedAlpha}});
    }
    const Case branches[] = {
        // sqrt(0.25) x 0.5 + 2 x 0.25 x 0.25
        {"soft light, s >= 0.5",
         IMAGE_BLEND_SOFTLIGHT,
         1.0f,
         4,
         {0.75f, 0.75f, 0.75f, 1},
         {0.25f, 0.25f, 0.25f, 1},
         {0.375f, 0.375f, 0.375f, 1}},
        {"soft light of a negative b",
         IMAGE_BLEND_SOFTLIGHT,
         1.0f,
         4,
         {0.75f, 0.75f, 0.75f, 1},
         {-0.5f, -0.5f, -0.5f, 1},
         {0, 0, 0, 1}},
        {"hard light, s >= 0.5",
         IMAGE_BLEND_HARDLIGHT,
         1.0f,
         4,
         {0.75f, 0.75f, 0.75f, 1},
         {0.25f, 0.25f, 0.25f, 1},
         {0.625f, 0.625f, 0.625f, 1}},
        {"colour burn",
         IMAGE_BLEND_COLORBURN,
         1.0f,
         4,
         {0.8f, 0.8f, 0.8f, 1},
         {0.6f, 0.6f, 0.6f, 1},
         {0.5f, 0.5f, 0.5f, 1}},
        {"colour dodge of white",
         IMAGE_BLEND_COLORDODGE,
         1.0f,
         4,
         {0.5f, 0.5f, 0.5f, 1},
         {1, 1, 1, 1},
         {1, 1, 1, 1}},
    };
    for (const Case& c : branches)
        Check(c);
}

} // namespace
