// shade_material.cpp -- the advanced material: the "advancedMaterial" layer
// type with its channels, the material filter record filled from the
// channel values (the "sample.parms" image, specular exponents from
// roughness and anisotropy, material flags, effect flags), its pass table
// and the evaluation of each pass on the sample's packets.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>

#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/shade.h>

#include "iloc_internal.h"
#include "shade_internal.h"
#include "shade_material_internal.h"

namespace {

constexpr int kNone = 0, kFloat = 1, kInt = 2, kRGB = 3;

const TextHint kMin0[] = {{0, "&min"}, {0, nullptr}};
const TextHint kMin1[] = {{1, "&min"}, {0, nullptr}};
const TextHint kReflType[] = {{0, "full"}, {1, "environ"}, {0, nullptr}};

// The channels after the six every layer has (indexes 6 to 60).
const ILocChannelRow kMaterial[] = {
    {"diffCol", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"diffAmt", "percent", nullptr, 0.8, kFloat, -1, kMin0, 0, nullptr},
    {"specCol", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"specAmt", "percent", nullptr, 0.2, kFloat, -1, kMin0, 0, nullptr},
    {"reflCol", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"reflAmt", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"tranCol", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"tranAmt", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"subsCol", "color1", nullptr, 0.8, kFloat, kRGB, nullptr, 0, nullptr},
    {"subsAmt", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"lumiCol", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"radiance", "light", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"exitCol", "color1", nullptr, 0.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"coatAmt", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"dissAmt", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"rough", "percent", nullptr, 0.4, kFloat, -1, kMin0, 0, nullptr},
    {"aniso", "percent", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"specFres", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"reflFres", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"refIndex", "float", nullptr, 1.0, kFloat, -1, kMin0, 0, nullptr},
    {"disperse", "float", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"tranRough", "percent", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"tranDist", "distance", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"subsDist", "distance", nullptr, 0.005, kFloat, -1, kMin0, 0, nullptr},
    {"subsPhase", "percent", nullptr, 0.5, kFloat, -1, nullptr, 0, nullptr},
    {"bump", "percent", nullptr, -666.0, kFloat, -1, nullptr, 0, nullptr},
    {"bumpAmp", "distance", nullptr, 0.005, kFloat, -1, nullptr, 0, nullptr},
    {"displace", "distance", nullptr, 0.02, kFloat, -1, nullptr, 0, nullptr},
    {"smooth", "percent", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"smAngle", "angle", nullptr, 0.6981317007977318, kFloat, -1, nullptr, 0, nullptr},
    {"dblSided", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"physical", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"reflSpec", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"reflType", "integer", nullptr, 0, kInt, -1, kReflType, 0, nullptr},
    {"reflBlur", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"reflRays", "integer", nullptr, 64, kInt, -1, kMin1, 0, nullptr},
    {"tranRays", "integer", nullptr, 64, kInt, -1, kMin1, 0, nullptr},
    {"subsSmps", "integer", nullptr, 64, kInt, -1, kMin1, 0, nullptr},
    {"sameSurf", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"clearBump", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"uvMap", "string", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
};

double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

double At(const double* ch, int index)
{
    return ch[index - MATERIAL_FIRST_CHANNEL];
}

void Color(float* out, const double* ch, int index)
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(At(ch, index + k));
}

bool Named(const char* name, const char* what)
{
    return name && strcmp(name, what) == 0;
}

// The displacement step of pass 0: the material's distance, and the bound
// raised to it when asked.
void Displace(const MaterialFilter* m, ZtDisplace* d)
{
    const float dist = static_cast<float>(m->displace);
    d->scale = dist;
    if (dist > d->largest && d->flag)
        d->largest = dist;
}

void Bump(const MaterialFilter* m, ZtSampleBump* b)
{
    if (b->hold == 0 && b->update <= b->takeFrom) {
        b->amplitude = static_cast<float>(m->bumpAmp);
        if (m->clearBump)
            b->height = 0.0f;
    }
}

} // namespace

void ShadeDefineMaterial(void)
{
    if (!CinePackageFind("advancedMaterial")) {
        if (!CinePackageDefine("advancedMaterial"))
            CkptRecover(ZTe_FAILED);
        ILocAddChannels(kMaterial);
    }
    if (TextureLayerDefine("surface", "advancedMaterial", nullptr, 0x40128, nullptr) <= 0)
        CkptRecover(ZTe_FAILED);
}

extern "C" {

int MaterialUpdateClass(int32_t channel)
{
    if (channel == 0 || channel == 47 || channel == 48 || channel == 49 || channel == 60)
        return 1;
    if (channel >= 18 && channel <= 21)
        return 66;
    return channel == 50 ? 16 : 2;
}

void MaterialFilterInit(MaterialFilter* m, const double* ch, const char* uvMap, const char* effect, double opacity,
                        int blend, int invert)
{
    *m = MaterialFilter{};
    ZtSampleParms& p = m->parms;
    Color(p.diffColor, ch, 6);
    Color(p.specColor, ch, 10);
    Color(p.reflColor, ch, 14);
    Color(p.tranColor, ch, 18);
    Color(p.subsColor, ch, 22);
    Color(p.lumiColor, ch, 26);
    Color(p.exitColor, ch, 30);
    p.diffAmount = static_cast<float>(At(ch, 9));
    p.specAmount = static_cast<float>(At(ch, 13));
    p.reflAmount = static_cast<float>(At(ch, 17));
    p.tranAmount = static_cast<float>(At(ch, 21));
    p.subsAmount = static_cast<float>(At(ch, 25));
    p.lumiAmount = static_cast<float>(At(ch, 29));
    p.coatAmount = static_cast<float>(Clamp01(At(ch, 33)));
    p.dissAmount = static_cast<float>(At(ch, 34));
    p.bump = static_cast<float>(At(ch, 45));
    p.bumpAmp = static_cast<float>(At(ch, 46));
    p.unit = 1.0f;
    const double rough = Clamp01(At(ch, 35));
    p.rough = static_cast<float>(rough);
    const double e = pow(2.0, 10.0 * (1.0 - sqrt(rough)) + 4.0);
    const bool hasUV = uvMap && *uvMap && strcmp(uvMap, "(none)") != 0;
    const double aniso = At(ch, 36);
    p.anisoU = 1.0f;
    p.anisoV = 0.0f;
    p.specExpU = p.specExpV = static_cast<float>(e);
    if (hasUV) {
        p.aniso = static_cast<float>(aniso);
        if (aniso > 0.0) {
            p.specExpU = static_cast<float>(e * pow(2.0, 5.0 * aniso));
            p.specExpV = static_cast<float>(e / pow(2.0, 5.0 * aniso));
        } else if (aniso < 0.0) {
            p.specExpU = static_cast<float>(e / pow(2.0, -5.0 * aniso));
            p.specExpV = static_cast<float>(e * pow(2.0, -5.0 * aniso));
        }
        if (aniso != 0.0)
            snprintf(m->uvMap, sizeof m->uvMap, "%s", uvMap);
    }
    p.specFresnel = static_cast<float>(At(ch, 37));
    p.reflFresnel = static_cast<float>(At(ch, 38));
    p.refIndex = static_cast<float>(At(ch, 39));
    p.disperse = static_cast<float>(At(ch, 40));
    p.tranRough = static_cast<float>(At(ch, 41));
    p.tranDist = static_cast<float>(At(ch, 42));
    p.subsDist = static_cast<float>(At(ch, 43));
    p.subsPhase = static_cast<float>(At(ch, 44));
    p.reflType = std::clamp(static_cast<int32_t>(lround(At(ch, 53))), 0, 1);
    p.reflRays = std::max(1, static_cast<int32_t>(lround(At(ch, 55))));
    p.tranRays = std::max(1, static_cast<int32_t>(lround(At(ch, 56))));
    p.subsSmps = std::max(1, static_cast<int32_t>(lround(At(ch, 57))));
    int32_t flags = 0;
    if (At(ch, 50) != 0.0)
        flags |= ZT_MAT_DOUBLESIDED;
    if (At(ch, 21) > 0.0 || At(ch, 34) > 0.0)
        flags |= ZT_MAT_TRANSPARENT;
    if (At(ch, 51) != 0.0)
        flags |= ZT_MAT_PHYSICAL;
    if (At(ch, 52) != 0.0)
        flags |= ZT_MAT_REFLSPEC;
    if (At(ch, 54) != 0.0)
        flags |= ZT_MAT_REFLBLUR;
    if (At(ch, 58) != 0.0)
        flags |= ZT_MAT_SAMESURF;
    p.matFlags = flags;
    m->matFlags = flags;
    m->clearBump = At(ch, 59) != 0.0;
    p.clearBump = m->clearBump;
    m->displace = At(ch, 47);
    m->bumpAmp = At(ch, 46);
    m->smooth = At(ch, 48);
    m->smAngle = At(ch, 49);
    m->refIndex = At(ch, 39);
    m->opacity = Clamp01(opacity);
    m->blend = blend;
    m->invert = invert;
    m->enable = 1;
    const bool hasEffect = effect && *effect && strcmp(effect, "(all)") != 0;
    m->effectMode = hasEffect;
    if (hasEffect) {
        snprintf(m->effect, sizeof m->effect, "%s", effect);
        m->fxBump = Named(effect, "bump");
        m->fxDisplace = Named(effect, "displace");
        // No effect of these names exists: in effect mode passes 1, 2 and 4
        // then never run.
        m->fxTransparency = Named(effect, "transparency");
        m->fxStencil = Named(effect, "sample.stencil");
    }
    m->opaque = blend == 0 && m->opacity == 1.0 && !hasEffect && m->clearBump;
}

int MaterialPassIndex(const char* packet)
{
    static const char* const kOrder[] = {"surfFlags", "shade.output", "shade.opacity", "displace",
                                         "sample.stencil", "fur", "sample.bump"};
    static const int kPass[] = {2, 0, 1, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i)
        if (Named(packet, kOrder[i]))
            return kPass[i];
    return -1;
}

void MaterialEvaluate(const MaterialFilter* m, const MaterialPackets* s, int pass)
{
    const bool plain = !m->effectMode;
    switch (pass) {
    case 0:
        if (plain) {
            if (s->parms)
                *s->parms = m->parms;
        } else if (s->output) {
            s->output->kind = 1;
            s->output->a0 = 1.0;
            s->output->x0 = m->effectValue[0];
            if (s->input && s->input->valueKind == 1)
                for (int k = 0; k < 3; ++k)
                    s->output->c0[k] = m->effectValue[k];
        }
        if ((plain || m->fxDisplace) && s->displace)
            Displace(m, s->displace);
        if (s->bump)
            Bump(m, s->bump);
        if (plain && s->parms)
            s->parms->uvSlot = m->uvMap[0] && s->input ? s->input->uvSlot : -1;
        return;
    case 1:
        if ((plain || m->fxTransparency) && s->parms) {
            ZtSampleParms& p = *s->parms;
            memcpy(p.tranColor, m->parms.tranColor, sizeof p.tranColor);
            p.tranAmount = m->parms.tranAmount;
            p.specFresnel = m->parms.specFresnel;
            p.reflFresnel = m->parms.reflFresnel;
            p.refIndex = m->parms.refIndex;
            p.tranRough = m->parms.tranRough;
            p.tranDist = m->parms.tranDist;
        }
        return;
    case 2:
        if ((plain || m->fxTransparency) && s->flags) {
            if (m->opacity >= 1.0)
                s->flags->surfFlags = (s->flags->surfFlags & ~0xF0003) | m->matFlags;
            else
                s->flags->surfFlags |= m->matFlags;
            s->flags->refIndex = static_cast<float>(m->refIndex);
        }
        return;
    case 3:
        if ((plain || m->fxDisplace) && s->displace) {
            ZtDisplace* d = s->displace;
            const float dist = static_cast<float>(m->displace);
            if (dist > d->largest && d->flag) {
                d->largest = dist;
                d->scale = dist;
            } else {
                d->scale = dist;
                if (d->flag == 0) {
                    memset(d->vector, 0, sizeof d->vector);
                    d->amount = 0.0f;
                    if (s->normal)
                        memcpy(s->normal->shadeNormal, s->normal->geoNormal, sizeof s->normal->shadeNormal);
                }
            }
        }
        return;
    case 4:
        if ((plain || m->fxStencil) && s->stencil)
            s->stencil->value = 0.0f;
        return;
    case 5:
        if (s->fur)
            s->fur->layerOn = 0;
        return;
    case 6:
        if (s->bump)
            Bump(m, s->bump);
        return;
    default:
        return;
    }
}

} // extern "C"
