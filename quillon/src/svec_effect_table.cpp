// svec_effect_table.cpp -- the texture effects that the vector system
// declares at start-up: surface material, geometry, fur and particle,
// procedural, output and input effects, their get and set methods on typed
// sample vectors and the vector types of the packets they touch.
//
// Sections: Helpers, Material, Geometry, Fur and particles, Procedural and
// input, Declarations.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include "svec_catalog_internal.h"
#include "svec_internal.h"

namespace {

// --- Helpers ---

template <int W>
int Word()
{
    return W;
}
const char* Percent()
{
    return "percent";
}
const char* Distance()
{
    return "distance";
}
const char* Angle()
{
    return "angle";
}
const char* Float()
{
    return "float";
}

float* FloatAt(void* packet, size_t offset)
{
    return reinterpret_cast<float*>(static_cast<char*>(packet) + offset);
}

// Plain get and set of N floats at an offset of a catalogue packet.
template <typename T, SVecCatalogSlot S, size_t Off, int N>
int GetField(GenVector* v, float* value)
{
    T* p = SVecAt<T>(v, S);
    if (!p)
        return 0;
    memcpy(value, FloatAt(p, Off), sizeof(float) * N);
    return 1;
}
template <typename T, SVecCatalogSlot S, size_t Off, int N>
int SetField(GenVector* v, const float* value)
{
    T* p = SVecAt<T>(v, S);
    if (!p)
        return 0;
    memcpy(FloatAt(p, Off), value, sizeof(float) * N);
    return 1;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool IsZero(const float* a)
{
    return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f;
}

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

// amount / scale, the amount alone when the scale is 0.
float Height(const ZtDisplace* d)
{
    return d->scale != 0.0f ? d->amount / d->scale : d->amount;
}

// --- Material ---

int SetRough(GenVector* v, const float* value)
{
    auto* p = SVecAt<ZtSampleParms>(v, SVC_PARMS);
    if (!p)
        return 0;
    p->rough = *value;
    SVecSpecExponents(p);
    return 1;
}

int SetTranAmount(GenVector* v, const float* value)
{
    auto* p = SVecAt<ZtSampleParms>(v, SVC_PARMS);
    auto* f = SVecAt<ZtSurfFlags>(v, SVC_SURFFLAGS);
    if (!p || !f)
        return 0;
    p->tranAmount = *value;
    f->surfFlags |= ZT_SURF_TRANSPARENT;
    return 1;
}

int SetAnisoDir(GenVector* v, const float* value)
{
    auto* p = SVecAt<ZtSampleParms>(v, SVC_PARMS);
    if (!p)
        return 0;
    memcpy(p->anisoDir, value, sizeof(p->anisoDir));
    float u = 2.0f * value[0] - 1.0f, w = 2.0f * value[2] - 1.0f;
    float len = sqrtf(u * u + w * w);
    if (u == 0.0f && w == 0.0f) {
        p->anisoU = 1.0f;
        p->anisoV = 0.0f;
    } else {
        p->anisoU = u / len;
        p->anisoV = w / len;
    }
    return 1;
}

// --- Geometry ---

int GetBump(GenVector* v, float* value)
{
    auto* b = SVecAt<ZtSampleBump>(v, SVC_BUMP);
    if (!b)
        return 0;
    *value = b->height;
    return 1;
}

int SetBump(GenVector* v, const float* value)
{
    auto* b = SVecAt<ZtSampleBump>(v, SVC_BUMP);
    if (!b)
        return 0;
    if (b->hold)
        b->held++;
    else if (b->takeFrom >= b->update)
        b->height = *value;
    return 1;
}

int GetDisplace(GenVector* v, float* value)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    if (!d)
        return 0;
    *value = Height(d);
    return 1;
}

int SetDisplace(GenVector* v, const float* value)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!d || !n)
        return 0;
    float amount = Clamp(*value * d->scale, -d->largest, d->largest);
    for (int i = 0; i < 3; ++i) {
        d->vector[i] += (amount - d->amount) * n->normal[i];
        d->vectorDisp[i] = 0.0f;
    }
    d->amount = amount;
    d->displaced = 1;
    return 1;
}

// The vector displacement rule: a value in the frame of the interpolated
// normal and the UV tangents, scaled by the displacement's scale, becomes
// the vector displacement of d.
int VectorDisplace(GenVector* v, ZtDisplace* d, const float* value)
{
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    auto* in = SVecAt<ZtTextureInput>(v, SVC_TXTRINPUT);
    if (!n || !in)
        return 0;
    d->displaced = 1;
    if (d->flag || IsZero(value) || d->scale == 0.0f)
        return 1;
    float N[3], T[3], B[3];
    memcpy(N, n->normal, sizeof(N));
    memcpy(T, in->dPdu, sizeof(T));
    memcpy(B, in->dPdv, sizeof(B));
    VNormalizeF(N);
    NUVBasisF(N, T, B);
    float s = d->scale, D[3];
    for (int i = 0; i < 3; ++i)
        D[i] = T[i] * (s * value[0]) + B[i] * (s * value[1]) + N[i] * (s * value[2]);
    for (int i = 0; i < 3; ++i) {
        d->vector[i] += D[i] - d->vectorDisp[i];
        d->vectorDisp[i] = D[i];
    }
    d->amount = Dot(D, N);
    return 1;
}

int GetVectorDisplace(GenVector* v, float* value)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    if (!d)
        return 0;
    if (IsZero(d->vectorDisp)) {
        value[0] = value[1] = 0.0f;
        value[2] = Height(d);
    } else {
        memcpy(value, d->vectorDisp, sizeof(d->vectorDisp));
    }
    return 1;
}

int SetVectorDisplace(GenVector* v, const float* value)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    return d ? VectorDisplace(v, d, value) : 0;
}

// The tangent frame of normal mapping: answers 0 when a packet is missing,
// -1 when there is no frame (a base normal but no usable UV map), else 1.
int NormalFrame(GenVector* v, float* T, float* B, float* N, ZtSurfaceNormal** normal)
{
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    auto* in = SVecAt<ZtTextureInput>(v, SVC_TXTRINPUT);
    auto* pos = SVecAt<ZtSamplePosition>(v, SVC_POSITION);
    if (!n || !in || !pos)
        return 0;
    *normal = n;
    if (IsZero(n->baseNormal)) {
        memcpy(n->baseNormal, n->normal, sizeof(n->baseNormal));
        memcpy(T, in->dPdu, 3 * sizeof(float));
        memcpy(B, in->dPdv, 3 * sizeof(float));
    } else {
        if (in->uvSlot < 12 || !pos->featureVectors)
            return -1;
        const float* tangents = pos->featureVectors + 3 * static_cast<size_t>(in->uvSlot);
        memcpy(T, tangents, 3 * sizeof(float));
        memcpy(B, tangents + 3, 3 * sizeof(float));
    }
    memcpy(N, n->baseNormal, 3 * sizeof(float));
    VNormalizeF(N);
    NUVBasisF(N, T, B);
    return 1;
}

int GetNormal(GenVector* v, float* value)
{
    float T[3], B[3], N[3];
    ZtSurfaceNormal* n = nullptr;
    int frame = NormalFrame(v, T, B, N, &n);
    if (frame <= 0)
        return frame < 0;
    value[0] = Dot(n->shadeNormal, T) * 0.5f + 0.5f;
    value[1] = Dot(n->shadeNormal, B) * 0.5f + 0.5f;
    value[2] = Dot(n->shadeNormal, N) * 0.5f + 0.5f;
    return 1;
}

int SetNormal(GenVector* v, const float* value)
{
    float T[3], B[3], N[3];
    ZtSurfaceNormal* n = nullptr;
    int frame = NormalFrame(v, T, B, N, &n);
    if (frame <= 0)
        return frame < 0;
    float x = 2.0f * value[0] - 1.0f, y = 2.0f * value[1] - 1.0f, z = 2.0f * value[2] - 1.0f;
    float S[3];
    for (int i = 0; i < 3; ++i)
        S[i] = T[i] * x + B[i] * y + N[i] * (z - 1.0f) + n->normal[i];
    VNormalizeF(S);
    memcpy(n->shadeNormal, S, sizeof(S));
    return 1;
}

int GetStencil(GenVector* v, float* value)
{
    auto* s = SVecAt<ZtSampleStencil>(v, SVC_STENCIL);
    if (!s)
        return 0;
    *value = s->value;
    return 1;
}

int SetStencil(GenVector* v, const float* value)
{
    auto* s = SVecAt<ZtSampleStencil>(v, SVC_STENCIL);
    if (!s)
        return 0;
    if (s->hold)
        s->held++;
    else
        s->value = *value;
    return 1;
}

// RGBA reads four values: the diffuse colour and the stencil's opacity.
int GetRGBA(GenVector* v, float* value)
{
    auto* p = SVecAt<ZtSampleParms>(v, SVC_PARMS);
    auto* s = SVecAt<ZtSampleStencil>(v, SVC_STENCIL);
    auto* in = SVecAt<ZtTextureInput>(v, SVC_TXTRINPUT);
    if (!p || !s || !in)
        return 0;
    memcpy(value, p->diffColor, sizeof(p->diffColor));
    value[3] = Clamp(1.0f - s->value, 0.0f, 1.0f);
    in->alphaIgnored = 1;
    return 1;
}

int SetRGBA(GenVector* v, const float* value)
{
    auto* p = SVecAt<ZtSampleParms>(v, SVC_PARMS);
    auto* s = SVecAt<ZtSampleStencil>(v, SVC_STENCIL);
    auto* tv = SVecAt<ZtTextureValue>(v, SVC_TXTRVALUE);
    if (!p || !s || !tv)
        return 0;
    memcpy(p->diffColor, value, sizeof(p->diffColor));
    if (s->hold)
        s->held++;
    else
        s->value = tv->alpha <= 0.98 ? 1.0f : 0.0f;
    return 1;
}

int SetDissolve(GenVector* v, const float* value)
{
    auto* d = SVecAt<ZtSampleDissolve>(v, SVC_DISSOLVE);
    auto* f = SVecAt<ZtSurfFlags>(v, SVC_SURFFLAGS);
    if (!d || !f)
        return 0;
    d->amount = *value;
    f->surfFlags |= ZT_SURF_TRANSPARENT;
    return 1;
}

// --- Fur and particles ---

int GetFurLength(GenVector* v, float* value)
{
    auto* f = SVecAt<ZtFurParms>(v, SVC_FUR);
    if (!f)
        return 0;
    *value = f->length > 0.0f ? f->evalLength / f->length : 0.0f;
    return 1;
}

int SetFurLength(GenVector* v, const float* value)
{
    auto* f = SVecAt<ZtFurParms>(v, SVC_FUR);
    if (!f)
        return 0;
    f->evalLength = Clamp(*value * f->length, -f->length, f->length);
    return 1;
}

int SetFurClumps(GenVector* v, const float* value)
{
    auto* f = SVecAt<ZtFurParms>(v, SVC_FUR);
    if (!f)
        return 0;
    if (!f->rendering)
        f->clumps = *value;
    return 1;
}

int GetVectorDisp(GenVector* v, float* value)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    if (!d)
        return 0;
    memcpy(value, d->vectorDisp, sizeof(d->vectorDisp));
    return 1;
}

// The direction rule of fur and particles: the vector displacement rule on
// a copy of the displace packet (the packet is left as it was), lifted to
// the surface when it points below it. Answers the vector's length.
int GrowthVector(GenVector* v, const float* value, float scale, float* dir, float* length)
{
    auto* d = SVecAt<ZtDisplace>(v, SVC_DISPLACE);
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!d || !n)
        return 0;
    ZtDisplace copy = *d;
    copy.scale = scale;
    if (!VectorDisplace(v, &copy, value))
        return 0;
    memcpy(dir, copy.vectorDisp, 3 * sizeof(float));
    float G[3];
    memcpy(G, n->geoNormal, sizeof(G));
    if (VNormalizeF(G)) {
        float below = Dot(dir, G);
        if (below < 0.0f)
            for (int i = 0; i < 3; ++i)
                dir[i] -= below * G[i];
    }
    *length = VMagDirF(dir);
    return 1;
}

template <bool Length>
int SetFurVector(GenVector* v, const float* value)
{
    auto* f = SVecAt<ZtFurParms>(v, SVC_FUR);
    auto* ps = SVecAt<ZtParticleSample>(v, SVC_PARTICLE);
    if (!f || !ps)
        return 0;
    if (f->rendering) {
        f->evalLength = f->baseLength;
        return 1;
    }
    float dir[3], length = 0.0f;
    if (!GrowthVector(v, value, f->baseLength, dir, &length))
        return 0;
    memcpy(ps->normal, dir, sizeof(dir));
    if (Length)
        f->evalLength = length;
    return 1;
}

int SetParticleNormal(GenVector* v, const float* value)
{
    auto* ps = SVecAt<ZtParticleSample>(v, SVC_PARTICLE);
    if (!ps)
        return 0;
    float dir[3], length = 0.0f;
    if (!GrowthVector(v, value, 1.0f, dir, &length))
        return 0;
    memcpy(ps->normal, dir, sizeof(dir));
    return 1;
}

// --- Procedural and input ---

int GetOne(GenVector* v, float* value)
{
    if (!SVecAt<ZtSampleMask>(v, SVC_MASK))
        return 0;
    *value = 1.0f;
    return 1;
}

int SetLayerMask(GenVector* v, const float* value)
{
    auto* m = SVecAt<ZtSampleMask>(v, SVC_MASK);
    if (!m)
        return 0;
    m->layerMask = *value;
    m->owner = 1;
    return 1;
}

int SetGroupMask(GenVector* v, const float* value)
{
    auto* m = SVecAt<ZtSampleMask>(v, SVC_MASK);
    auto* g = SVecAt<ZtSampleGroupMask>(v, SVC_GROUPMASK);
    if (!m || !g)
        return 0;
    m->groupMask = *value;
    g->value = *value;
    return 1;
}

int GetTextureValue(GenVector* v, float* value)
{
    auto* t = SVecAt<ZtTextureValue>(v, SVC_TXTRVALUE);
    if (!t)
        return 0;
    *value = static_cast<float>(t->value);
    return 1;
}

int GetCameraDistance(GenVector* v, float* value)
{
    auto* r = SVecAt<ZtSampleRay>(v, SVC_RAY);
    if (!r)
        return 0;
    *value = r->dist + r->travelled;
    return 1;
}

// Axis 0 to 2: the absolute difference along it; 3: the distance.
template <int Axis>
int GetDistance(GenVector* v, float* value)
{
    auto* p = SVecAt<ZtSamplePosition>(v, SVC_POSITION);
    auto* l = SVecAt<ZtTextureLocator>(v, SVC_TXTRLOCATOR);
    if (!p || !l)
        return 0;
    double d[3] = {p->wPos[0] - l->pos[0], p->wPos[1] - l->pos[1], p->wPos[2] - l->pos[2]};
    *value = static_cast<float>(Axis < 3 ? fabs(d[Axis]) : sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    return 1;
}

// The render bucket of a sample; there is none until the renderer's buckets
// exist, so the screen effects read 0 and the slope measures against Y.
void* BucketOf(GenVector*)
{
    return nullptr;
}

int GetScreen(GenVector* v, float* value)
{
    *value = 0.0f;
    (void)BucketOf(v);
    return 1;
}

int GetDisplaceHeight(GenVector* v, float* value)
{
    return GetDisplace(v, value);
}

int GetSlope(GenVector* v, float* value)
{
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!n)
        return 0;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    *value = acosf(Clamp(Dot(n->shadeNormal, up), 0.0f, 1.0f));
    return 1;
}

int GetIncidence(GenVector* v, float* value)
{
    auto* r = SVecAt<ZtSampleRay>(v, SVC_RAY);
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!r || !n)
        return 0;
    *value = 1.0f - fabsf(Dot(r->dir, n->shadeNormal));
    return 1;
}

int GetLocatorIncidence(GenVector* v, float* value)
{
    auto* p = SVecAt<ZtSamplePosition>(v, SVC_POSITION);
    auto* l = SVecAt<ZtTextureLocator>(v, SVC_TXTRLOCATOR);
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!p || !l || !n)
        return 0;
    double d[3] = {l->pos[0] - p->wPos[0], l->pos[1] - p->wPos[1], l->pos[2] - p->wPos[2]};
    if (!VNormalize(d)) {
        *value = 1.0f;
        return 1;
    }
    *value = static_cast<float>(
        1.0 - (d[0] * n->shadeNormal[0] + d[1] * n->shadeNormal[1] + d[2] * n->shadeNormal[2]));
    return 1;
}

int GetHairLength(GenVector* v, float* value)
{
    auto* ps = SVecAt<ZtParticleSample>(v, SVC_PARTICLE);
    if (!ps)
        return 0;
    *value = ps->hairLength;
    ps->hairRead = 1;
    return 1;
}

int GetBackFacing(GenVector* v, float* value)
{
    auto* n = SVecAt<ZtSurfaceNormal>(v, SVC_SURFNORMAL);
    if (!n)
        return 0;
    *value = n->backFacing ? 1.0f : 0.0f;
    return 1;
}

// --- Declarations ---

struct Uses
{
    SVecCatalogSlot slot;
    int flags;
};

struct EffectRow
{
    const char* category;
    const char* name;
    TextureEffectMethods methods;
    Uses uses[6]; // ended by a zero flags entry
};

constexpr int W = 1, R = 2, RW = 3;

#define PARMS_FIELD(f) offsetof(ZtSampleParms, f)
#define GET_PARMS(f, n) GetField<ZtSampleParms, SVC_PARMS, PARMS_FIELD(f), n>
#define SET_PARMS(f, n) SetField<ZtSampleParms, SVC_PARMS, PARMS_FIELD(f), n>
#define MAT_COLOR(name)                                                                                      \
    {                                                                                                        \
        "surface", #name, {Word<0x31>, Percent, GET_PARMS(name, 3), SET_PARMS(name, 3)},                     \
        {                                                                                                    \
            {                                                                                                \
                SVC_PARMS, W                                                                                 \
            }                                                                                                \
        }                                                                                                    \
    }
#define MAT_AMOUNT(name)                                                                                     \
    {                                                                                                        \
        "surface", #name, {Word<0x30>, Percent, GET_PARMS(name, 1), SET_PARMS(name, 1)},                     \
        {                                                                                                    \
            {                                                                                                \
                SVC_PARMS, W                                                                                 \
            }                                                                                                \
        }                                                                                                    \
    }
#define FUR_FIELD(name, f)                                                                                   \
    {                                                                                                        \
        "surface", name,                                                                                     \
            {Word<0x30>, Percent, GetField<ZtFurParms, SVC_FUR, offsetof(ZtFurParms, f), 1>,                 \
             SetField<ZtFurParms, SVC_FUR, offsetof(ZtFurParms, f), 1>},                                     \
        {                                                                                                    \
            {SVC_TXTROUTPUT, R}, {SVC_FUR, W},                                                               \
            {                                                                                                \
                SVC_PARTICLE, W                                                                              \
            }                                                                                                \
        }                                                                                                    \
    }
#define SHADE_GET GetField<ZtShadeOutput, SVC_SHADEOUTPUT, offsetof(ZtShadeOutput, color), 3>
#define SHADE_SET SetField<ZtShadeOutput, SVC_SHADEOUTPUT, offsetof(ZtShadeOutput, color), 3>
#define OUTPUT(name, component)                                                                              \
    {                                                                                                        \
        "output", name, {Word<0x31>, Float, SHADE_GET, SHADE_SET},                                           \
        {                                                                                                    \
            {component, W}, {SVC_SURFFLAGS, W}, {SVC_SURFFOG, W},                                            \
            {                                                                                                \
                SVC_SHADEOUTPUT, RW                                                                          \
            }                                                                                                \
        }                                                                                                    \
    }
#define DRIVER(name, f)                                                                                      \
    {                                                                                                        \
        "procedural", name,                                                                                  \
            {Word<0x70>, Percent, GetField<ZtSampleDriver, SVC_DRIVER, offsetof(ZtSampleDriver, f), 1>,      \
             SetField<ZtSampleDriver, SVC_DRIVER, offsetof(ZtSampleDriver, f), 1>},                          \
        {                                                                                                    \
            {                                                                                                \
                SVC_DRIVER, RW                                                                               \
            }                                                                                                \
        }                                                                                                    \
    }
#define INPUT(category, name, vt, get, ...)                                                                  \
    {                                                                                                        \
        category, name, {Word<0x50>, vt, get, nullptr},                                                      \
        {                                                                                                    \
            __VA_ARGS__                                                                                      \
        }                                                                                                    \
    }

const EffectRow kEffects[] = {
    // Surface material.
    MAT_COLOR(diffColor),
    MAT_COLOR(specColor),
    MAT_COLOR(reflColor),
    {"surface",
     "tranColor",
     {Word<0x31>, Percent, GET_PARMS(tranColor, 3), SET_PARMS(tranColor, 3)},
     {{SVC_PARMS, W}, {SVC_SURFFLAGS, W}}},
    MAT_COLOR(subsColor),
    MAT_COLOR(lumiColor),
    {"surface",
     "diffAmount",
     {Word<0x30>, Distance, GET_PARMS(diffAmount, 1), SET_PARMS(diffAmount, 1)},
     {{SVC_PARMS, W}}},
    MAT_AMOUNT(specAmount),
    MAT_AMOUNT(reflAmount),
    {"surface",
     "tranAmount",
     {Word<0x30>, Percent, GET_PARMS(tranAmount, 1), SetTranAmount},
     {{SVC_PARMS, W}, {SVC_SURFFLAGS, W}}},
    MAT_AMOUNT(subsAmount),
    MAT_AMOUNT(lumiAmount),
    MAT_AMOUNT(coatAmount),
    {"surface", "rough", {Word<0x30>, Percent, GET_PARMS(rough, 1), SetRough}, {{SVC_PARMS, W}}},
    MAT_AMOUNT(specFresnel),
    MAT_AMOUNT(reflFresnel),
    MAT_AMOUNT(tranRough),
    {"surface", "anisoDir", {Word<0x31>, Percent, GET_PARMS(anisoDir, 3), SetAnisoDir}, {{SVC_PARMS, W}}},
    // Geometry.
    {"surface", "bump", {Word<0x30>, Percent, GetBump, SetBump}, {{SVC_TXTRVALUE, R}, {SVC_BUMP, W}}},
    {"surface",
     "displace",
     {Word<0x30>, Distance, GetDisplace, SetDisplace},
     {{SVC_SURFNORMAL, R}, {SVC_DISPLACE, W}}},
    {"surface",
     "normal",
     {Word<0x31>, Angle, GetNormal, SetNormal},
     {{SVC_POSITION, W}, {SVC_TXTRINPUT, W}, {SVC_TXTROUTPUT, R}, {SVC_SURFNORMAL, W}}},
    {"surface",
     "vectorDisplace",
     {Word<0x31>, Distance, GetVectorDisplace, SetVectorDisplace},
     {{SVC_POSITION, W}, {SVC_TXTRINPUT, W}, {SVC_TXTROUTPUT, R}, {SVC_DISPLACE, W}, {SVC_SURFNORMAL, R}}},
    {"surface",
     "stencil",
     {Word<0x30>, Percent, GetStencil, SetStencil},
     {{SVC_TXTROUTPUT, R}, {SVC_STENCIL, W}}},
    {"surface",
     "RGBA",
     {Word<0x31>, Percent, GetRGBA, SetRGBA},
     {{SVC_TXTROUTPUT, W}, {SVC_TXTRINPUT, R}, {SVC_PARMS, W}, {SVC_STENCIL, W}, {SVC_TXTRVALUE, R}}},
    {"surface",
     "dissolve",
     {Word<0x30>, Percent, GetField<ZtSampleDissolve, SVC_DISSOLVE, 0, 1>, SetDissolve},
     {{SVC_TXTROUTPUT, R}, {SVC_DISSOLVE, W}, {SVC_SURFFLAGS, W}}},
    // Fur and particles.
    {"surface",
     "furLength",
     {Word<0x30>, Distance, GetFurLength, SetFurLength},
     {{SVC_TXTROUTPUT, R}, {SVC_FUR, W}, {SVC_PARTICLE, W}}},
    FUR_FIELD("furFlex", flex),
    FUR_FIELD("furDensity", density),
    FUR_FIELD("furCurls", curls),
    {"surface",
     "furClumps",
     {Word<0x30>, Percent, GetField<ZtFurParms, SVC_FUR, offsetof(ZtFurParms, clumps), 1>, SetFurClumps},
     {{SVC_TXTROUTPUT, R}, {SVC_FUR, W}, {SVC_PARTICLE, W}}},
    FUR_FIELD("furClumpDensity", scale),
    FUR_FIELD("furStrays", strays),
    FUR_FIELD("furBend", rootBend),
    FUR_FIELD("furGrowthJitter", growthJitter),
    FUR_FIELD("furKink", kinkAmp),
    FUR_FIELD("furKinkTip", kinkAmpTip),
    FUR_FIELD("furFrizz", frizAmp),
    FUR_FIELD("furFrizzTip", frizAmpTip),
    FUR_FIELD("furBump", furBump),
    {"surface",
     "furVector",
     {Word<0x31>, Percent, GetVectorDisp, SetFurVector<true>},
     {{SVC_TXTROUTPUT, R},
      {SVC_FUR, W},
      {SVC_PARTICLE, W},
      {SVC_DISPLACE, R},
      {SVC_SURFNORMAL, R},
      {SVC_TXTRINPUT, R}}},
    {"surface",
     "furDirection",
     {Word<0x31>, Percent, GetVectorDisp, SetFurVector<false>},
     {{SVC_TXTROUTPUT, R},
      {SVC_FUR, W},
      {SVC_PARTICLE, W},
      {SVC_DISPLACE, R},
      {SVC_SURFNORMAL, R},
      {SVC_TXTRINPUT, R}}},
    {"surface",
     "surfParticleDensity",
     {Word<0x30>, Percent, GetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, density), 1>,
      SetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, density), 1>},
     {{SVC_TXTROUTPUT, R}, {SVC_PARTICLE, W}}},
    {"surface",
     "surfParticleSize",
     {Word<0x30>, Percent, GetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, size), 1>,
      SetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, size), 1>},
     {{SVC_TXTROUTPUT, R}, {SVC_PARTICLE, W}}},
    {"surface",
     "surfParticleNormal",
     {Word<0x31>, Percent, GetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, normal), 3>,
      SetParticleNormal},
     {{SVC_TXTROUTPUT, R}, {SVC_PARTICLE, W}, {SVC_DISPLACE, R}, {SVC_SURFNORMAL, R}, {SVC_TXTRINPUT, R}}},
    // Procedural.
    {"procedural", "layerMask", {Word<0x70>, Percent, GetOne, SetLayerMask}, {{SVC_MASK, W}}},
    {"procedural",
     "groupMask",
     {Word<0x70>, Percent, GetField<ZtSampleMask, SVC_MASK, offsetof(ZtSampleMask, groupMask), 1>,
      SetGroupMask},
     {{SVC_MASK, W}, {SVC_GROUPMASK, W}}},
    DRIVER("driverA", driverA),
    DRIVER("driverB", driverB),
    DRIVER("driverC", driverC),
    DRIVER("driverD", driverD),
    // Output.
    {"output",
     "fullShade",
     {Word<0x31>, Float, SHADE_GET, SHADE_SET},
     {{SVC_SHADECOMPONENTS, W}, {SVC_SURFFLAGS, W}, {SVC_SURFFOG, W}, {SVC_SHADEOUTPUT, W}}},
    OUTPUT("diffShade", SVC_SHADEDIFFUSE),
    OUTPUT("specShade", SVC_SHADESPECULAR),
    OUTPUT("reflShade", SVC_SHADEMIRROR),
    OUTPUT("tranShade", SVC_SHADETRANSPARENCY),
    OUTPUT("subsShade", SVC_SHADESUBSURFACE),
    OUTPUT("lumiShade", SVC_SHADELUMINOSITY),
    {"output",
     "fogShade",
     {Word<0x31>, Float, SHADE_GET, SHADE_SET},
     {{SVC_SURFFOG, W}, {SVC_SHADEOUTPUT, RW}}},
    // Input (read only).
    INPUT("procedural", "textureValue", Percent, GetTextureValue, {SVC_TXTRVALUE, R}),
    INPUT("procedural", "cameraDistance", Distance, GetCameraDistance, {SVC_RAY, R}),
    INPUT("procedural", "distance", Distance, GetDistance<3>, {SVC_POSITION, R}, {SVC_TXTRLOCATOR, R}),
    INPUT("procedural", "distanceX", Distance, GetDistance<0>, {SVC_POSITION, R}, {SVC_TXTRLOCATOR, R}),
    INPUT("procedural", "distanceY", Distance, GetDistance<1>, {SVC_POSITION, R}, {SVC_TXTRLOCATOR, R}),
    INPUT("procedural", "distanceZ", Distance, GetDistance<2>, {SVC_POSITION, R}, {SVC_TXTRLOCATOR, R}),
    INPUT("procedural", "screenX", Float, GetScreen),
    INPUT("procedural", "screenY", Float, GetScreen),
    INPUT("procedural", "screenR", Float, GetScreen),
    INPUT("surface", "displaceHeight", Percent, GetDisplaceHeight, {SVC_DISPLACE, R}),
    {"surface", "bumpHeight", {Word<0xD0>, Percent, GetBump, nullptr}, {{SVC_BUMP, R}}},
    INPUT("surface", "slope", Angle, GetSlope, {SVC_SURFNORMAL, R}),
    INPUT("surface", "incidenceAngle", Percent, GetIncidence, {SVC_RAY, R}, {SVC_SURFNORMAL, R}),
    INPUT("surface", "textureU", Float,
          (GetField<ZtTextureInput, SVC_TXTRINPUT, offsetof(ZtTextureInput, u), 1>), {SVC_TXTRINPUT, R}),
    INPUT("surface", "textureV", Float,
          (GetField<ZtTextureInput, SVC_TXTRINPUT, offsetof(ZtTextureInput, v), 1>), {SVC_TXTRINPUT, R}),
    INPUT("surface", "locatorIncAngle", Percent, GetLocatorIncidence, {SVC_POSITION, R}, {SVC_TXTRLOCATOR, R},
          {SVC_SURFNORMAL, R}),
    INPUT("surface", "particleID", Float,
          (GetField<ZtParticleSample, SVC_PARTICLE, offsetof(ZtParticleSample, particleID), 1>),
          {SVC_PARTICLE, R}),
    INPUT("surface", "hairLength", Percent, GetHairLength, {SVC_PARTICLE, R}),
    INPUT("surface", "backFacing", Percent, GetBackFacing, {SVC_SURFNORMAL, W}),
};

OrdArray s_types; // the effects' vector types, released at the stop

void ReleaseType(void* type)
{
    XObjectRelease(type);
}

} // namespace

void SVecEffectsDeclare()
{
    OrdInit(&s_types);
    OrdSetMax(&s_types, sizeof(kEffects) / sizeof(kEffects[0])); // appends below cannot fail
    for (const EffectRow& row : kEffects) {
        void* type = VTypeAllocate(ZT_SAMPLE_CATEGORY);
        OrdAppend(&s_types, type);
        for (const Uses& u : row.uses) {
            if (!u.flags)
                break;
            VTypeAddPacket(type, SVecCatalogName(u.slot), u.flags);
        }
        TextureEffectDefine(row.category, row.name, type, &row.methods);
    }
}

void SVecEffectsRelease()
{
    OrdFreeAll(&s_types, ReleaseType);
}
