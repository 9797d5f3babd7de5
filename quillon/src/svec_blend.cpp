// svec_blend.cpp -- the blend modes with which shader-tree layers and packet
// blend handlers mix a bottom value with a top value at an opacity.
#include <math.h>

#include "svec_catalog_internal.h"

namespace {

// The mode's result r for bottom c and top v.
double ModeResult(double c, double v, int mode)
{
    switch (mode) {
    case 0: // normal
        return v;
    case 1: // add
        return c + v;
    case 2: // subtract
        return c - v;
    case 3: // difference
        return fabs(c - v);
    case 4: // normal multiply
        return sqrt(fabs(c * v));
    case 5: // divide
        if (c == 0.0 && v == 0.0)
            return 0.0;
        return ((v + 1.0) / (c + 1.0) - 0.5) / 1.5;
    case 6: // multiply
        return c * v;
    case 7: // screen
        return 1.0 - (1.0 - c) * (1.0 - v);
    case 8: // overlay: the lower half is c * v, not 2cv
        return c < 0.5 ? c * v : 1.0 - 2.0 * (1.0 - c) * (1.0 - v);
    case 9: // softlight
        if (v < 0.5)
            return 2.0 * c * v + c * c * (1.0 - 2.0 * v);
        return c >= 0.0 ? sqrt(c) * (2.0 * v - 1.0) + 2.0 * c * (1.0 - v) : 0.0;
    case 10: // hardlight: the lower half is c * v, not 2cv
        return v < 0.5 ? c * v : 1.0 - 2.0 * (1.0 - c) * (1.0 - v);
    case 11: // darken
        return c < v ? c : v;
    case 12: // lighten
        return c > v ? c : v;
    case 13: { // colordodge
        if (c >= 1.0)
            return 1.0;
        if (c == 0.0)
            return 0.0;
        if (v >= 1.0)
            return 1.0;
        double q = c / (1.0 - v);
        return q > 1.0 ? 1.0 : q;
    }
    case 14: { // colorburn
        if (c >= 1.0)
            return 1.0;
        if (v == 0.0)
            return 0.0;
        double r = 1.0 - (1.0 - c) / v;
        return r > 0.0 ? r : 0.0;
    }
    case 15: // the upper half of overlay and hardlight
        return 1.0 - 2.0 * (1.0 - c) * (1.0 - v);
    default:
        return 0.0;
    }
}

} // namespace

float SVecBlendMode(float c, float v, float t, int mode)
{
    double r = ModeResult(c, v, mode);
    return static_cast<float>(static_cast<double>(c) * (1.0 - t) + r * t);
}

void SVecSpecExponents(ZtSampleParms* parms)
{
    double r = parms->rough < 0.0f ? 0.0 : parms->rough > 1.0f ? 1.0 : parms->rough;
    double e = 10.0 * (1.0 - sqrt(r)) + 4.0, a = 5.0 * parms->aniso;
    parms->specExpU = static_cast<float>(exp2(e + a));
    parms->specExpV = static_cast<float>(exp2(e - a));
}

extern "C" {

float* ColorBlendValue(float* out, const float* a, const float* b, float t, int mode)
{
    for (int i = 0; i < 3; ++i)
        out[i] = SVecBlendOrLerp(a[i], b[i], t, mode);
    return out;
}

float ScalarBlendValue(float a, float b, float t, int mode)
{
    return mode ? SVecBlendMode(a, b, t, mode) : (1.0f - t) * a + t * b;
}

} // extern "C"
