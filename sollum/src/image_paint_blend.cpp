// image_paint_blend.cpp -- the pixel blend modes: how one straight RGBA
// colour is laid over another when painting.
#include <math.h>

#include <sollum/image.h>
#include <sollum/imagepaint.h>

namespace {

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// b' and s' of the screen-like modes.
inline double ClampB(float b)
{
    return Clamp(b, 0.0f, 1.0f);
}

inline double ClampS(float s)
{
    return Clamp(s, 0.0f, 0.99999f);
}

float DoubleScreen(float s, float b)
{
    return static_cast<float>(1.0 - 2.0 * (1.0 - ClampB(b)) * (1.0 - ClampS(s)));
}

// The blend value of one channel: s source, b destination.
float BlendValue(int mode, float s, float b)
{
    switch (mode) {
    case IMAGE_BLEND_ADD:
        return b + s;
    case IMAGE_BLEND_SUBTRACT:
        return b - s;
    case IMAGE_BLEND_DIFFERENCE:
        return fabsf(b - s);
    case IMAGE_BLEND_MULTIPLY:
        return b * s;
    case IMAGE_BLEND_SCREEN:
        return static_cast<float>(1.0 - (1.0 - ClampB(b)) * (1.0 - ClampS(s)));
    case IMAGE_BLEND_OVERLAY:
        return b < 0.5f ? b * s : DoubleScreen(s, b);
    case IMAGE_BLEND_SOFTLIGHT:
        if (s < 0.5f)
            return (2.0f * s + (1.0f - 2.0f * s) * b) * b;
        if (b < 0.0f)
            return 0.0f;
        return static_cast<float>(sqrt(static_cast<double>(b)) * (2.0 * s - 1.0)
                                  + 2.0 * b * (1.0 - static_cast<double>(s)));
    case IMAGE_BLEND_HARDLIGHT:
        return s < 0.5f ? b * s : DoubleScreen(s, b);
    case IMAGE_BLEND_DARKEN:
        return s < b ? s : b;
    case IMAGE_BLEND_LIGHTEN:
        return s > b ? s : b;
    case IMAGE_BLEND_COLORDODGE:
        if (b >= 1.0f)
            return 1.0f;
        if (b == 0.0f)
            return 0.0f;
        if (s >= 1.0f)
            return 1.0f;
        return static_cast<float>(fmin(1.0, static_cast<double>(b) / (1.0 - ClampS(s))));
    case IMAGE_BLEND_COLORBURN:
        if (b == 1.0f)
            return 1.0f;
        if (s == 0.0f)
            return 0.0f;
        return static_cast<float>(fmax(0.0, 1.0 - (1.0 - ClampB(b)) / static_cast<double>(s)));
    case IMAGE_BLEND_DOUBLESCREEN:
        return DoubleScreen(s, b);
    default: // normal, and modes this table does not know
        return s;
    }
}

} // namespace

void ImageBlendPixel(const float* source, float* destination, float opacity, int mode, int channels)
{
    float* d = destination;
    const float a = source[3] * opacity;
    const float a1 = a < 1.0f ? a : 1.0f;
    if (mode == IMAGE_BLEND_ERASE) {
        if (channels == 4) {
            d[3] = Clamp(d[3] - a, 0.0f, 1.0f);
        } else {
            d[0] = source[0];
            d[1] = source[1];
            d[2] = source[2];
        }
        return;
    }
    if (mode == IMAGE_BLEND_REPLACE) {
        for (int c = 0; c < 4; ++c)
            d[c] = source[c];
        return;
    }
    if (mode == IMAGE_BLEND_ACCUMULATE) {
        d[0] += source[0];
        d[1] += source[1];
        d[2] += source[2];
        d[3] = d[3] + (1.0f - d[3]) * a1;
        return;
    }
    const float alpha = Clamp(d[3] + (1.0f - d[3]) * a1, 0.0f, 1.0f);
    d[3] = alpha;
    const float k = a1 * ImageAlphaReciprocals()[lrintf(alpha * 255.0f) & 255];
    for (int c = 0; c < channels && c < 3; ++c)
        d[c] = d[c] + k * (BlendValue(mode, source[c], d[c]) - d[c]);
}
