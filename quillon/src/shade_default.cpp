// shade_default.cpp -- the default shader and the effect display: the
// "defaultShader" layer type with its channels, the default shader record
// and its defaults, its pass table and passes (surface shading through the
// renderer's shading functions, the "surfFlags" and "surfFog" settings,
// the bump update count), the evaluation counter, the effect display's
// passes, and the default surface parameters a layered-shader build gives
// a bin.
#include <math.h>
#include <string.h>

#include <atomic>

#include <sollum/ckpt.h>

#include <quillon/cinema.h>
#include <quillon/itempackage.h>
#include <quillon/shade.h>

#include "iloc_internal.h"
#include "shade_internal.h"
#include "shade_material_internal.h"

namespace {

constexpr int kFloat = 1, kInt = 2, kRGB = 3;

const TextHint kShadeRate[] = {{1000, "%min"}, {20000, "%max"}, {0, nullptr}};
const TextHint kIndType[] = {{0, "none"}, {1, "mc"}, {2, "ic"}, {0, nullptr}};
const TextHint kFogType[] = {{0, "none"}, {1, "linear"}, {2, "exp"}, {0, nullptr}};
const TextHint kAlphaType[] = {{0, "opacity"}, {1, "constant"}, {2, "shadow"}, {0, nullptr}};
const TextHint kLightLink[] = {{0, "include"}, {1, "exclude"}, {0, nullptr}};

// The channels after the six every layer has (indexes 6 to 28).
const ILocChannelRow kDefaultShader[] = {
    {"shadeRate", "fpixel", nullptr, 1.0, kFloat, -1, kShadeRate, 0, nullptr},
    {"dirMult", "percent", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"indMult", "percent", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"indSat", "percent", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"indType", "integer", nullptr, 2, kInt, -1, kIndType, 0, nullptr},
    {"fogType", "integer", nullptr, 0, kInt, -1, kFogType, 0, nullptr},
    {"fogEnv", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"fogColor", "color1", nullptr, 0.5, kFloat, kRGB, nullptr, 0, nullptr},
    {"fogStart", "distance", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"fogEnd", "distance", nullptr, 10.0, kFloat, -1, nullptr, 0, nullptr},
    {"fogDensity", "percent", nullptr, 0.1, kFloat, -1, nullptr, 0, nullptr},
    {"alphaType", "integer", nullptr, 0, kInt, -1, kAlphaType, 0, nullptr},
    {"alphaVal", "percent", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"lightLink", "integer", nullptr, 1, kInt, -1, kLightLink, 0, nullptr},
    {"shadCast", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"shadRecv", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"visCam", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"visInd", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"visRefl", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"visRefr", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"visOccl", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
};

std::atomic<int> s_evalCount;

bool Named(const char* name, const char* what)
{
    return name && strcmp(name, what) == 0;
}

// The renderer's surface shading, until it exists: each component writes
// its marker colour into "shade.output" and counts its call.
std::atomic<int> s_shadingCalls[9];

void Marker(int pass, ZtShadeOutput* out)
{
    s_shadingCalls[pass].fetch_add(1, std::memory_order_relaxed);
    if (out) {
        out->color[0] = static_cast<float>(pass) / 8.0f;
        out->color[1] = 1.0f;
        out->color[2] = 0.0f;
    }
}

} // namespace

void ShadeDefineDefaultShader(void)
{
    if (!CinePackageFind("defaultShader")) {
        if (!CinePackageDefine("defaultShader"))
            CkptRecover(ZTe_FAILED);
        ILocAddChannels(kDefaultShader);
    }
    if (TextureLayerDefine("surface", "defaultShader", nullptr, 0x20010, nullptr) <= 0)
        CkptRecover(ZTe_FAILED);
}

extern "C" {

void DefaultShaderDefaults(DefaultShaderFilter* d)
{
    *d = DefaultShaderFilter{};
    d->fogColor[0] = d->fogColor[1] = d->fogColor[2] = 0.5f;
    d->shadeRate = d->dirMult = d->indMult = d->indSat = 1.0f;
    d->fogEnd = 10.0f;
    d->fogDensity = 0.1f;
    d->alphaVal = 1.0f;
    d->opacity = 1.0;
    d->indType = 2;
    d->lightLink = 1;
    d->visibility = DEFSHADE_VISIBILITY;
    d->writesFlags = 1;
    d->writesFog = 1;
    d->writes = DEFSHADE_WRITES_OUTPUT;
}

int DefaultShaderPassIndex(const DefaultShaderFilter* d, const char* packet)
{
    if (Named(packet, "surfFog"))
        return 10;
    if (Named(packet, "surfFlags"))
        return 9;
    if (Named(packet, "sample.bump"))
        return 8;
    if (Named(packet, "shade.opacity"))
        return 0;
    if (Named(packet, "shade.output")) {
        static const uint32_t kRefine[] = {DEFSHADE_WRITES_COMPONENTS, DEFSHADE_WRITES_LUMINOSITY,
                                           DEFSHADE_WRITES_DIFFUSE,    DEFSHADE_WRITES_SUBSURFACE,
                                           DEFSHADE_WRITES_SPECULAR,   DEFSHADE_WRITES_MIRROR,
                                           DEFSHADE_WRITES_TRANSPARENCY};
        for (int i = 0; i < 7; ++i)
            if (d->writes & kRefine[i])
                return i + 1;
        return 1;
    }
    return -1;
}

void DefaultShaderEvaluate(const DefaultShaderFilter* d, const DefaultShaderPackets* s, int pass)
{
    s_evalCount.fetch_add(1, std::memory_order_relaxed);
    if (pass >= 0 && pass <= 7) {
        if (s->hasGeometry)
            Marker(pass, s->output);
        return;
    }
    if (pass == 8) {
        if (s->bump)
            ++s->bump->update;
        return;
    }
    if (pass == 9 && s->flags) {
        ZtSurfFlags* f = s->flags;
        f->lightGroup = d->lightGroup;
        f->shadeRate = d->shadeRate;
        f->dirMult = d->dirMult;
        f->indMult = d->indMult;
        f->indSat = d->indSat;
        f->alphaVal = d->alphaVal;
        f->indType = d->indType;
        f->alphaType = d->alphaType;
        f->lightLink = d->lightLink;
        if (d->writesFlags)
            f->surfFlags = (f->surfFlags & ~DEFSHADE_VISIBILITY) | static_cast<int32_t>(d->visibility);
        return;
    }
    if (pass == 10 && d->writesFog && s->fog) {
        ZtSurfFog* g = s->fog;
        memcpy(g->color, d->fogColor, sizeof g->color);
        g->fogStart = d->fogStart;
        g->fogEnd = d->fogEnd;
        g->fogDensity = d->fogDensity;
        g->fogType = d->fogType;
        g->fogEnv = d->fogEnv;
    }
}

int DefaultShaderShadingCalls(int pass)
{
    return pass >= 0 && pass <= 7 ? s_shadingCalls[pass].load() : 0;
}

void DefShadeEvalClearCount(void)
{
    s_evalCount.store(0);
}

int DefShadeEvalCount(void)
{
    return s_evalCount.load();
}

int FxShadePassIndex(const char* packet)
{
    if (Named(packet, "surfFlags"))
        return 1;
    return Named(packet, "shade.opacity") ? 2 : 0;
}

void FxShadeEvaluate(const float* value, uint32_t typeWord, ZtShadeOutput* output, ZtSurfFlags* flags, int pass)
{
    if (pass == 0 && output) {
        const uint32_t valueType = typeWord & ~0xF0u;
        if (valueType == 1) {
            memcpy(output->color, value, 3 * sizeof(float));
            return;
        }
        const float v = value[0];
        const bool tint = (typeWord & 0x10) && !(typeWord & 0x20) && !((typeWord & 0x80) && valueType == 0);
        if (tint) {
            output->color[0] = v + (1.0f - v) * output->color[0];
            output->color[1] = (1.0f - v) * output->color[1];
            output->color[2] = (1.0f - v) * output->color[2];
        } else {
            output->color[0] = output->color[1] = output->color[2] = v;
        }
        output->alpha = 1.0f;
    } else if (pass == 1 && flags) {
        flags->shadeRate = flags->dirMult = flags->indMult = flags->indSat = 1.0f;
        flags->indType = 2;
        flags->surfFlags |= DEFSHADE_VISIBILITY;
    }
}

void DefaultSurfaceParms(const char* component, ZtSampleParms* p)
{
    *p = ZtSampleParms{};
    p->bump = 1.0f;
    p->bumpAmp = 0.02f;
    p->rough = 1.0f;
    p->tranDist = p->subsDist = 0.05f;
    const double rough = p->rough < 0.0f ? 0.0 : (p->rough > 1.0f ? 1.0 : p->rough);
    p->specExpU = p->specExpV = static_cast<float>(pow(2.0, 10.0 * (1.0 - sqrt(rough)) + 4.0));
    auto white = [](float* c) { c[0] = c[1] = c[2] = 1.0f; };
    if (Named(component, "diffColor"))
        p->diffAmount = 1.0f;
    else if (Named(component, "specColor"))
        p->specAmount = 0.4f;
    else if (Named(component, "reflColor"))
        p->reflAmount = 1.0f;
    else if (Named(component, "tranColor")) {
        p->tranAmount = 1.0f;
        p->matFlags |= ZT_MAT_TRANSPARENT;
    } else if (Named(component, "subsColor"))
        p->subsAmount = 1.0f;
    else if (Named(component, "lumiColor"))
        p->lumiAmount = 1.0f;
    else if (Named(component, "diffAmount"))
        white(p->diffColor);
    else if (Named(component, "specAmount"))
        white(p->specColor);
    else if (Named(component, "rough")) {
        white(p->specColor);
        p->specAmount = 0.4f;
    } else if (Named(component, "reflAmount"))
        white(p->reflColor);
    else if (Named(component, "tranAmount")) {
        white(p->tranColor);
        p->matFlags |= ZT_MAT_TRANSPARENT;
    } else if (Named(component, "subsAmount"))
        white(p->subsColor);
    else if (Named(component, "lumiAmount"))
        white(p->lumiColor);
    else {
        p->diffColor[0] = p->diffColor[1] = p->diffColor[2] = 0.8f;
        p->diffAmount = 1.0f;
    }
}

} // extern "C"
