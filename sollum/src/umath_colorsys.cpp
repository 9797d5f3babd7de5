// umath_colorsys.cpp -- the colour system with its component texts, the light
// system with its terms, and the up axis of the world.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sollum/colorsys.h>
#include <sollum/evaluate.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/units.h>

#include "umath_systems_internal.h"

namespace {

int s_colorSystem = COLORSYS_NUMBER;
int s_lightSystem = LIGHTSYS_RADIANCE;
double s_efficacy = 179.0;
int s_upAxis = 1;

// Compares the next characters with word without regard to case; never
// reads past the end of the text.
bool MatchNoCase(const char* p, const char* word)
{
    for (; *word; ++p, ++word)
        if (!*p || LowerCase(static_cast<unsigned char>(*p)) != LowerCase(static_cast<unsigned char>(*word)))
            return false;
    return true;
}

const char* LightTerm(const char* text, ExprPair* out)
{
    const char* p = PullUDouble(text, &out->value);
    if (!p)
        return nullptr;
    p = PullWhite(p);
    if (MatchNoCase(p, "cd/m2")) {
        out->value /= s_efficacy;
        out->dimension = 1;
        p += 5;
    } else if (MatchNoCase(p, "W/srm2")) {
        out->dimension = 1;
        p += 6;
    }
    return p;
}

double LightConvert(double value, int32_t power)
{
    if (s_lightSystem != LIGHTSYS_LUMINANCE)
        return value;
    for (; power > 0; --power)
        value /= s_efficacy;
    for (; power < 0; ++power)
        value *= s_efficacy;
    return value;
}

const ExprTermSet kLightTerms = {LightTerm, LightConvert};

// The 8-bit integer of a component: nearest to 255 x, at least 0.
int ComponentByte(double x)
{
    const double v = 255.0 * x;
    if (!(v > 0.0))
        return 0;
    if (v > 2.0e9)
        return 2000000000;
    return Dnint(v);
}

} // namespace

void ColorSystemSet(int system)
{
    s_colorSystem = system;
    UmathUnitsNotify(UNITS_EVENT_COLOR, system);
}

int ColorSystemGet(void)
{
    return s_colorSystem;
}

void EncodeColor(char* buffer, double x, int room)
{
    if (!buffer || room < 0)
        return;
    char text[600];
    switch (s_colorSystem) {
    case COLORSYS_NUMBER:
        UmathSysFixed(x, text, room, 2, true);
        break;
    case COLORSYS_PERCENT: {
        char number[256];
        UmathSysFixed(100.0 * x, number, room - 2, 1, false);
        snprintf(text, sizeof(text), "%s%%", number);
        break;
    }
    case COLORSYS_INTEGER:
        snprintf(text, sizeof(text), "%d", ComponentByte(x));
        break;
    case COLORSYS_HEX:
        snprintf(text, sizeof(text), "%02x", ComponentByte(x));
        break;
    default:
        return;
    }
    UmathSysPut(buffer, room, text);
}

double ParseColor(const char* text, int system)
{
    if (!text)
        text = "";
    if (system == 0)
        system = s_colorSystem;
    switch (system) {
    case COLORSYS_NUMBER: {
        ExprPair r = {0.0, 0};
        ExprEvaluate(text, ExprPlainTerms(), &r, 0);
        return r.value;
    }
    case COLORSYS_PERCENT: {
        ExprPair r = {0.0, 0};
        ExprEvaluate(text, ExprPercentTerms(), &r, 0);
        return ExprToUnit(&r, PercentSystemGet() == 0 ? 0.01 : 1.0);
    }
    case COLORSYS_INTEGER: {
        int32_t v = 0;
        PullInteger(text, &v);
        return static_cast<double>(static_cast<float>(v) * 0.003921569f);
    }
    case COLORSYS_HEX: {
        uint32_t v = 0;
        PullHexInt(text, &v);
        return static_cast<double>(static_cast<float>(v) * 0.003921569f);
    }
    default:
        return 0.0;
    }
}

void LightSystemSet(int system)
{
    s_lightSystem = system;
    UmathUnitsNotify(UNITS_EVENT_LIGHT, system);
}

int LightSystemGet(void)
{
    return s_lightSystem;
}

double LightGlobalLPW(void)
{
    return s_efficacy;
}

void LightGlobalSetLPW(double efficacy)
{
    s_efficacy = efficacy;
}

double RadianceToLuminance(double x)
{
    return x * s_efficacy;
}

double LuminanceToRadiance(double x)
{
    return x / s_efficacy;
}

const ExprTermSet* LightTermSet(void)
{
    return &kLightTerms;
}

int CoordSysUpAxis(void)
{
    return s_upAxis;
}

void CoordSysSetUpAxis(int axis)
{
    s_upAxis = axis;
}

void CoordSysUpVector(double* vector)
{
    AxisGetVector(s_upAxis, vector);
}
