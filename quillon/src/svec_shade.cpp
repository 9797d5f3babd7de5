// svec_shade.cpp -- blend and invert handlers of the shading packets:
// sample.parms, shade.components, shade.output, the six shade colours and
// surfFlags. Flag words are not blended: the top input's flags win from an
// opacity of 0.5 on.
#include <string.h>

#include "svec_catalog_internal.h"

namespace {

void MixFloats(float* out, const float* a, const float* b, int n, float t, int mode)
{
    for (int i = 0; i < n; ++i)
        out[i] = SVecBlendOrLerp(a[i], b[i], t, mode);
}

int MixInt(int32_t a, int32_t b, float t, int mode)
{
    return static_cast<int>(SVecBlendOrLerp(static_cast<float>(a), static_cast<float>(b), t, mode));
}

bool CopiesWhole(float t, int mode)
{
    return t == 1.0f && mode == 0;
}

void Invert3(float* c)
{
    for (int i = 0; i < 3; ++i)
        c[i] = 1.0f - c[i];
}

// --- sample.parms ---

void ParmsBlend(void* out, const void* a, const void* b, float t, int mode)
{
    auto* o = static_cast<ZtSampleParms*>(out);
    auto* pa = static_cast<const ZtSampleParms*>(a);
    auto* pb = static_cast<const ZtSampleParms*>(b);
    if (CopiesWhole(t, mode)) {
        memmove(o, pb, sizeof(*o));
        return;
    }
    // The eight colours, the fourteen floats from diffAmount to anisoU, and
    // anisoV and specFresnel to subsPhase; the exponents are derived below.
    MixFloats(o->diffColor, pa->diffColor, pb->diffColor, 24, t, mode);
    MixFloats(&o->diffAmount, &pa->diffAmount, &pb->diffAmount, 14, t, mode);
    o->anisoV = SVecBlendOrLerp(pa->anisoV, pb->anisoV, t, mode);
    MixFloats(&o->specFresnel, &pa->specFresnel, &pb->specFresnel, 8, t, mode);
    o->reflRays = MixInt(pa->reflRays, pb->reflRays, t, mode);
    o->tranRays = MixInt(pa->tranRays, pb->tranRays, t, mode);
    o->subsSmps = MixInt(pa->subsSmps, pb->subsSmps, t, mode);
    SVecSpecExponents(o);
    if (t >= 0.5f) {
        o->matFlags = (pa->matFlags & ~0xF0003) | pb->matFlags;
        o->clearBump = pb->clearBump;
    } else {
        o->matFlags = pa->matFlags;
        o->clearBump = pa->clearBump;
    }
    if (pb->uvSlot >= 0 && o->uvSlot < 0)
        o->uvSlot = pb->uvSlot;
}

void ParmsInvert(void* packet)
{
    Invert3(static_cast<ZtSampleParms*>(packet)->diffColor);
}

// --- shade.components, shade.output and the shade colours ---

void ComponentsBlend(void* out, const void* a, const void* b, float t, int mode)
{
    if (CopiesWhole(t, mode)) {
        memmove(out, b, sizeof(ZtShadeComponents));
        return;
    }
    MixFloats(static_cast<ZtShadeComponents*>(out)->diffuse,
              static_cast<const ZtShadeComponents*>(a)->diffuse,
              static_cast<const ZtShadeComponents*>(b)->diffuse, 39, t, mode);
}

void OutputBlend(void* out, const void* a, const void* b, float t, int mode)
{
    auto* o = static_cast<ZtShadeOutput*>(out);
    auto* pa = static_cast<const ZtShadeOutput*>(a);
    auto* pb = static_cast<const ZtShadeOutput*>(b);
    if (CopiesWhole(t, mode)) {
        memmove(o, pb, sizeof(*o));
        return;
    }
    MixFloats(o->color, pa->color, pb->color, 3, t, mode);
    o->alpha = SVecBlendOrLerp(pa->alpha, pb->alpha, t, mode);
}

void OutputInvert(void* packet)
{
    Invert3(static_cast<ZtShadeOutput*>(packet)->color);
}

void ColorBlend(void* out, const void* a, const void* b, float t, int mode)
{
    if (CopiesWhole(t, mode)) {
        memmove(out, b, sizeof(ZtShadeColor));
        return;
    }
    MixFloats(static_cast<ZtShadeColor*>(out)->color, static_cast<const ZtShadeColor*>(a)->color,
              static_cast<const ZtShadeColor*>(b)->color, 3, t, mode);
}

void ColorInvert(void* packet)
{
    Invert3(static_cast<ZtShadeColor*>(packet)->color);
}

// --- surfFlags ---

void SurfFlagsBlend(void* out, const void* a, const void* b, float t, int mode)
{
    auto* o = static_cast<ZtSurfFlags*>(out);
    auto* pa = static_cast<const ZtSurfFlags*>(a);
    auto* pb = static_cast<const ZtSurfFlags*>(b);
    o->surfFlags = t >= 0.5f ? (pa->surfFlags & ~0xF0F33) | pb->surfFlags : pa->surfFlags;
    o->alphaVal = SVecBlendOrLerp(pa->alphaVal, pb->alphaVal, t, mode);
    o->refIndex = SVecBlendOrLerp(pa->refIndex, pb->refIndex, t, mode);
}

} // namespace

const VPacketHandlers g_svecParmsHandlers = {nullptr, nullptr, nullptr, nullptr, {}, ParmsBlend, ParmsInvert};
const VPacketHandlers g_svecComponentsHandlers = {nullptr, nullptr,         nullptr, nullptr,
                                                  {},      ComponentsBlend, nullptr};
const VPacketHandlers g_svecOutputHandlers = {nullptr, nullptr,     nullptr,     nullptr,
                                              {},      OutputBlend, OutputInvert};
const VPacketHandlers g_svecShadeColorHandlers = {nullptr, nullptr,    nullptr,    nullptr,
                                                  {},      ColorBlend, ColorInvert};
const VPacketHandlers g_svecSurfFlagsHandlers = {nullptr, nullptr,        nullptr, nullptr,
                                                 {},      SurfFlagsBlend, nullptr};
