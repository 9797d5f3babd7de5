// svec_catalog.cpp -- the sample packet catalogue: the 34 "sample" packets
// that the vector system declares at start-up with their handlers, the
// cached indexes, the accessors of typed sample vectors, and the feature
// arrays of position packets.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>

#include "svec_catalog_internal.h"
#include "svec_internal.h"

int32_t g_svecCatalogIndex[SVC_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

const char kSample[] = ZT_SAMPLE_CATEGORY;

template <typename T>
T* As(void* p)
{
    return static_cast<T*>(p);
}
template <typename T>
const T* As(const void* p)
{
    return static_cast<const T*>(p);
}

// b * t + a * (1 - t), element by element.
template <typename V>
void Mix(V* out, const V* a, const V* b, int n, float t)
{
    for (int i = 0; i < n; ++i)
        out[i] = b[i] * t + a[i] * (1 - t);
}

// --- Initialise handlers (each answers success) ---

template <typename T>
int ZeroAll(void* packet)
{
    memset(packet, 0, sizeof(T));
    return 1;
}

int XfrmInit(void* packet)
{
    auto* x = As<ZtSampleXfrm>(packet);
    MatrixIdent(&x->matrix0[0][0]);
    MatrixIdent(&x->matrix1[0][0]);
    x->scale[0] = x->scale[1] = x->scale[2] = 1.0;
    return 1;
}

int MaskInit(void* packet)
{
    auto* m = As<ZtSampleMask>(packet);
    m->groupMask = 0.0f;
    m->layerMask = 0.0f;
    return 1;
}

int FurInit(void* packet)
{
    memset(packet, 0, sizeof(ZtFurParms));
    As<ZtFurParms>(packet)->scale = 1.0f;
    return 1;
}

// --- Blend and invert handlers ---

void PositionBlend(void* out, const void* a, const void* b, float t, int)
{
    if (t == 1.0f) {
        memmove(out, b, sizeof(ZtSamplePosition));
        return;
    }
    auto* o = As<ZtSamplePosition>(out);
    auto* pa = As<ZtSamplePosition>(a);
    auto* pb = As<ZtSamplePosition>(b);
    Mix(o->wPos, pa->wPos, pb->wPos, 3, t);
    Mix(o->oPos, pa->oPos, pb->oPos, 3, t);
}

void StencilBlend(void* out, const void* a, const void* b, float t, int mode)
{
    if (t == 1.0f && mode == 0) {
        memmove(out, b, sizeof(ZtSampleStencil));
        return;
    }
    float va = As<ZtSampleStencil>(a)->value, vb = As<ZtSampleStencil>(b)->value;
    As<ZtSampleStencil>(out)->value = mode ? SVecBlendMode(va, vb, t, mode) : va * (1 - t) + vb * t;
}

void StencilInvert(void* packet)
{
    auto* s = As<ZtSampleStencil>(packet);
    s->value = 1.0f - s->value;
}

void NormalBlend(void* out, const void* a, const void* b, float t, int mode)
{
    if (t == 1.0f && mode == 0) {
        memmove(out, b, sizeof(ZtSurfaceNormal));
        return;
    }
    // The shading normal and the strand direction.
    Mix(As<ZtSurfaceNormal>(out)->shadeNormal, As<ZtSurfaceNormal>(a)->shadeNormal,
        As<ZtSurfaceNormal>(b)->shadeNormal, 6, t);
}

void BumpBlend(void* out, const void* a, const void* b, float t, int mode)
{
    if (t == 1.0f && mode == 0) {
        memmove(out, b, sizeof(ZtSampleBump));
        return;
    }
    auto* o = As<ZtSampleBump>(out);
    auto* pa = As<ZtSampleBump>(a);
    auto* pb = As<ZtSampleBump>(b);
    Mix(o->normal, pa->normal, pb->normal, 3, t);
    o->amplitude = pb->amplitude * t + pa->amplitude * (1 - t);
    o->height = pb->height * t + pa->height * (1 - t);
}

void BumpInvert(void* packet)
{
    auto* p = As<ZtSampleBump>(packet);
    for (double& n : p->normal)
        n = 1.0 - n;
    p->height = 1.0f - p->height;
}

void DisplaceBlend(void* out, const void* a, const void* b, float t, int)
{
    if (t == 1.0f) {
        memmove(out, b, sizeof(ZtDisplace));
        return;
    }
    auto* o = As<ZtDisplace>(out);
    auto* pa = As<ZtDisplace>(a);
    auto* pb = As<ZtDisplace>(b);
    for (int i = 0; i < 3; ++i)
        o->vector[i] = pa->vector[i] + (pb->vector[i] - pa->vector[i]) * t;
    o->scale = pa->scale + (pb->scale - pa->scale) * t;
    o->amount = pa->amount + (pb->amount - pa->amount) * t;
    o->displaced = pa->displaced > pb->displaced ? pa->displaced : pb->displaced;
    o->largest = pa->largest > pb->largest ? pa->largest : pb->largest;
}

void DisplaceInvert(void* packet)
{
    auto* p = As<ZtDisplace>(packet);
    float old = p->amount;
    p->amount = p->largest != 0.0f ? p->largest - old : 1.0f - old;
    if (old != 0.0f) {
        float k = p->amount / old;
        for (float& v : p->vector)
            v *= k;
    }
}

void FurBlend(void* out, const void*, const void* b, float, int)
{
    memmove(out, b, sizeof(ZtFurParms));
}

#define HANDLERS(init, blend, invert)                                                                        \
    {                                                                                                        \
        init, nullptr, nullptr, nullptr, {}, blend, invert                                                   \
    }

const VPacketHandlers kPosition = HANDLERS(ZeroAll<ZtSamplePosition>, PositionBlend, nullptr);
const VPacketHandlers kXfrm = HANDLERS(XfrmInit, nullptr, nullptr);
const VPacketHandlers kMask = HANDLERS(MaskInit, nullptr, nullptr);
const VPacketHandlers kGroupMask = HANDLERS(ZeroAll<ZtSampleGroupMask>, nullptr, nullptr);
const VPacketHandlers kDriver = HANDLERS(ZeroAll<ZtSampleDriver>, nullptr, nullptr);
const VPacketHandlers kStencil = HANDLERS(ZeroAll<ZtSampleStencil>, StencilBlend, StencilInvert);
const VPacketHandlers kNormal = HANDLERS(nullptr, NormalBlend, nullptr);
const VPacketHandlers kBump = HANDLERS(nullptr, BumpBlend, BumpInvert);
const VPacketHandlers kDisplace = HANDLERS(nullptr, DisplaceBlend, DisplaceInvert);
const VPacketHandlers kFur = HANDLERS(FurInit, FurBlend, nullptr);
const VPacketHandlers kGroupLayer = HANDLERS(ZeroAll<ZtGroupLayer>, nullptr, nullptr);

// --- The catalogue ---

struct CatalogRow
{
    const char* name;
    int size;
    const VPacketHandlers* handlers;
    SVecCatalogSlot slot;
};

// In declaration order; start-up looks them up in slot order.
const CatalogRow kCatalog[SVC_COUNT] = {
    {ZT_PACKET_POSITION, sizeof(ZtSamplePosition), &kPosition, SVC_POSITION},
    {ZT_PACKET_RAY, sizeof(ZtSampleRay), nullptr, SVC_RAY},
    {ZT_PACKET_XFRM, sizeof(ZtSampleXfrm), &kXfrm, SVC_XFRM},
    {ZT_PACKET_PARMS, sizeof(ZtSampleParms), &g_svecParmsHandlers, SVC_PARMS},
    {ZT_PACKET_MASK, sizeof(ZtSampleMask), &kMask, SVC_MASK},
    {ZT_PACKET_GROUPMASK, sizeof(ZtSampleGroupMask), &kGroupMask, SVC_GROUPMASK},
    {ZT_PACKET_DRIVER, sizeof(ZtSampleDriver), &kDriver, SVC_DRIVER},
    {ZT_PACKET_STENCIL, sizeof(ZtSampleStencil), &kStencil, SVC_STENCIL},
    {ZT_PACKET_VOLUME, sizeof(ZtSampleVolume), nullptr, SVC_VOLUME},
    {ZT_PACKET_FACET, sizeof(ZtSampleFacet), nullptr, SVC_FACET},
    {ZT_PACKET_DISSOLVE, sizeof(ZtSampleDissolve), nullptr, SVC_DISSOLVE},
    {ZT_PACKET_TXTRINPUT, sizeof(ZtTextureInput), nullptr, SVC_TXTRINPUT},
    {ZT_PACKET_TXTROUTPUT, sizeof(ZtTextureOutput), nullptr, SVC_TXTROUTPUT},
    {ZT_PACKET_TXTRVALUE, sizeof(ZtTextureValue), nullptr, SVC_TXTRVALUE},
    {ZT_PACKET_TXTRLOCATOR, sizeof(ZtTextureLocator), nullptr, SVC_TXTRLOCATOR},
    {ZT_PACKET_SURFNORMAL, sizeof(ZtSurfaceNormal), &kNormal, SVC_SURFNORMAL},
    {ZT_PACKET_BUMP, sizeof(ZtSampleBump), &kBump, SVC_BUMP},
    {ZT_PACKET_SURFSMOOTH, sizeof(ZtSurfaceSmoothing), nullptr, SVC_SURFSMOOTH},
    {ZT_PACKET_SHADEOPACITY, sizeof(ZtShadeOpacity), nullptr, SVC_SHADEOPACITY},
    {ZT_PACKET_SHADECOMPONENTS, sizeof(ZtShadeComponents), &g_svecComponentsHandlers, SVC_SHADECOMPONENTS},
    {ZT_PACKET_SHADEOUTPUT, sizeof(ZtShadeOutput), &g_svecOutputHandlers, SVC_SHADEOUTPUT},
    {ZT_PACKET_SHADEDIFFUSE, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADEDIFFUSE},
    {ZT_PACKET_SHADESPECULAR, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADESPECULAR},
    {ZT_PACKET_SHADEMIRROR, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADEMIRROR},
    {ZT_PACKET_SHADETRANSPARENCY, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADETRANSPARENCY},
    {ZT_PACKET_SHADESUBSURFACE, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADESUBSURFACE},
    {ZT_PACKET_SHADELUMINOSITY, sizeof(ZtShadeColor), &g_svecShadeColorHandlers, SVC_SHADELUMINOSITY},
    {ZT_PACKET_DISPLACE, sizeof(ZtDisplace), &kDisplace, SVC_DISPLACE},
    {ZT_PACKET_SURFFLAGS, sizeof(ZtSurfFlags), &g_svecSurfFlagsHandlers, SVC_SURFFLAGS},
    {ZT_PACKET_SURFFOG, sizeof(ZtSurfFog), nullptr, SVC_SURFFOG},
    {ZT_PACKET_FUR, sizeof(ZtFurParms), &kFur, SVC_FUR},
    {ZT_PACKET_PARTICLE, sizeof(ZtParticleSample), nullptr, SVC_PARTICLE},
    {ZT_PACKET_SHADERTYPE, sizeof(ZtShaderType), nullptr, SVC_SHADERTYPE},
    {ZT_PACKET_GROUPLAYER, sizeof(ZtGroupLayer), &kGroupLayer, SVC_GROUPLAYER},
};

} // namespace

const char* SVecCatalogName(SVecCatalogSlot slot)
{
    for (const CatalogRow& row : kCatalog)
        if (row.slot == slot)
            return row.name;
    return nullptr;
}

void SVecCatalogStart()
{
    for (const CatalogRow& row : kCatalog)
        VPacketDefine(kSample, row.name, row.handlers, row.size);
    for (int slot = 0; slot < SVC_COUNT; ++slot)
        g_svecCatalogIndex[slot] =
            VPacketOffset(kSample, SVecCatalogName(static_cast<SVecCatalogSlot>(slot)));
    SVecEffectsStartup();
    CkptArm0(0, [] {
        SVecEffectsShutdown();
        SVecEffectsRelease();
    });
    SVecEffectsDeclare();
    TextureEffectSetDefault("surface", "diffColor");
    TextureEffectSetDefault("output", "fullShade");
}

void SVecCatalogStop()
{
    SVecEffectsShutdown();
    SVecEffectsRelease();
    for (int32_t& index : g_svecCatalogIndex)
        index = -1;
}

extern "C" {

float* SVPositionUVNew(ZtSamplePosition* position, int n)
{
    if (n < 1) {
        position->features = nullptr;
        position->featureFlags = nullptr;
        position->featureVectors = nullptr;
        return nullptr;
    }
    size_t count = static_cast<size_t>(n);
    return CkptInner<float*>(nullptr, [&] {
        auto* features = static_cast<float*>(StdAlloc(sizeof(float) * count));
        CkptArm2PS(0, StdFreeArm, features, sizeof(float) * count);
        auto* flags = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * count));
        CkptArm2PS(0, StdFreeArm, flags, sizeof(int32_t) * count);
        auto* vectors = static_cast<float*>(StdAlloc(sizeof(float) * 3 * count));
        position->features = features;
        position->featureFlags = flags;
        position->featureVectors = vectors;
        return vectors;
    });
}

void SVPositionUVFree(ZtSamplePosition* position, int n)
{
    size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    if (position->features)
        FreeHeap(position->features, sizeof(float) * count);
    if (position->featureFlags)
        FreeHeap(position->featureFlags, sizeof(int32_t) * count);
    if (position->featureVectors)
        FreeHeap(position->featureVectors, sizeof(float) * 3 * count);
    position->features = nullptr;
    position->featureFlags = nullptr;
    position->featureVectors = nullptr;
}

} // extern "C"

// --- Accessors ---

namespace {

// Block data + the type's offset of the cached index; null when the type
// does not hold the packet.
template <typename T>
T* Packet(GenVector* v, SVecCatalogSlot slot)
{
    int32_t i = g_svecCatalogIndex[slot];
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(v->tableLength))
        return nullptr;
    int32_t offset = v->offsets[i];
    return offset < 0 ? nullptr : reinterpret_cast<T*>(v->block.data + offset);
}

} // namespace

extern "C" {

ZtSamplePosition* SVPositionPacket(GenVector* vector)
{
    return Packet<ZtSamplePosition>(vector, SVC_POSITION);
}
ZtSampleRay* SVRayPacket(GenVector* vector)
{
    return Packet<ZtSampleRay>(vector, SVC_RAY);
}
ZtSampleXfrm* SVTransformPacket(GenVector* vector)
{
    return Packet<ZtSampleXfrm>(vector, SVC_XFRM);
}
ZtSampleParms* SVParmsPacket(GenVector* vector)
{
    return Packet<ZtSampleParms>(vector, SVC_PARMS);
}
ZtSampleMask* SVMaskPacket(GenVector* vector)
{
    return Packet<ZtSampleMask>(vector, SVC_MASK);
}
ZtSampleGroupMask* SVGroupMaskPacket(GenVector* vector)
{
    return Packet<ZtSampleGroupMask>(vector, SVC_GROUPMASK);
}
ZtSampleDriver* SVDriverPacket(GenVector* vector)
{
    return Packet<ZtSampleDriver>(vector, SVC_DRIVER);
}
ZtSampleStencil* SVStencilPacket(GenVector* vector)
{
    return Packet<ZtSampleStencil>(vector, SVC_STENCIL);
}
ZtSampleVolume* SVVolumePacket(GenVector* vector)
{
    return Packet<ZtSampleVolume>(vector, SVC_VOLUME);
}
ZtSampleFacet* SVFacetPacket(GenVector* vector)
{
    return Packet<ZtSampleFacet>(vector, SVC_FACET);
}
ZtSampleDissolve* SVDissolvePacket(GenVector* vector)
{
    return Packet<ZtSampleDissolve>(vector, SVC_DISSOLVE);
}
ZtTextureInput* SVTxtrInputPacket(GenVector* vector)
{
    return Packet<ZtTextureInput>(vector, SVC_TXTRINPUT);
}
ZtTextureOutput* SVTxtrOutputPacket(GenVector* vector)
{
    return Packet<ZtTextureOutput>(vector, SVC_TXTROUTPUT);
}
ZtTextureValue* SVTxtrValuePacket(GenVector* vector)
{
    return Packet<ZtTextureValue>(vector, SVC_TXTRVALUE);
}
ZtTextureLocator* SVTxtrLocatorPacket(GenVector* vector)
{
    return Packet<ZtTextureLocator>(vector, SVC_TXTRLOCATOR);
}
ZtSurfaceNormal* SVSurfNormalPacket(GenVector* vector)
{
    return Packet<ZtSurfaceNormal>(vector, SVC_SURFNORMAL);
}
ZtSampleBump* SVBumpPacket(GenVector* vector)
{
    return Packet<ZtSampleBump>(vector, SVC_BUMP);
}
ZtSurfaceSmoothing* SVSurfSmoothPacket(GenVector* vector)
{
    return Packet<ZtSurfaceSmoothing>(vector, SVC_SURFSMOOTH);
}
ZtShadeOpacity* SVShadeOpacityPacket(GenVector* vector)
{
    return Packet<ZtShadeOpacity>(vector, SVC_SHADEOPACITY);
}
ZtShadeComponents* SVShadeComponentsPacket(GenVector* vector)
{
    return Packet<ZtShadeComponents>(vector, SVC_SHADECOMPONENTS);
}
ZtShadeOutput* SVShadeOutputPacket(GenVector* vector)
{
    return Packet<ZtShadeOutput>(vector, SVC_SHADEOUTPUT);
}
ZtShadeColor* SVShadeDiffusePacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADEDIFFUSE);
}
ZtShadeColor* SVShadeSpecularPacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADESPECULAR);
}
ZtShadeColor* SVShadeMirrorPacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADEMIRROR);
}
ZtShadeColor* SVShadeTransparencyPacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADETRANSPARENCY);
}
ZtShadeColor* SVShadeSubsurfacePacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADESUBSURFACE);
}
ZtShadeColor* SVShadeLuminosityPacket(GenVector* vector)
{
    return Packet<ZtShadeColor>(vector, SVC_SHADELUMINOSITY);
}
ZtDisplace* SVDisplace(GenVector* vector)
{
    return Packet<ZtDisplace>(vector, SVC_DISPLACE);
}
ZtSurfFlags* SVShadeFlags(GenVector* vector)
{
    return Packet<ZtSurfFlags>(vector, SVC_SURFFLAGS);
}
ZtSurfFog* SVShadeFog(GenVector* vector)
{
    return Packet<ZtSurfFog>(vector, SVC_SURFFOG);
}
ZtFurParms* SVFurParms(GenVector* vector)
{
    return Packet<ZtFurParms>(vector, SVC_FUR);
}
ZtParticleSample* SVParticleSample(GenVector* vector)
{
    return Packet<ZtParticleSample>(vector, SVC_PARTICLE);
}
ZtShaderType* SVShaderType(GenVector* vector)
{
    return Packet<ZtShaderType>(vector, SVC_SHADERTYPE);
}
ZtGroupLayer* SVGroupLayer(GenVector* vector)
{
    return Packet<ZtGroupLayer>(vector, SVC_GROUPLAYER);
}

} // extern "C"
