// svec_catalog_internal.h -- what the sample packet catalogue shares with the
// rest of the vector system: the cached indexes of the "sample" packets that
// start-up declares, the blend rule of one value, the handler tables of the
// shading packets, and the start and stop of the catalogue and its effects.
#pragma once

#include <stdint.h>

#include <quillon/svec.h>

// The catalogue's packets in the order of their start-up indexes.
enum SVecCatalogSlot {
    SVC_POSITION,
    SVC_RAY,
    SVC_XFRM,
    SVC_PARMS,
    SVC_MASK,
    SVC_GROUPMASK,
    SVC_DRIVER,
    SVC_STENCIL,
    SVC_VOLUME,
    SVC_FACET,
    SVC_BUMP,
    SVC_DISSOLVE,
    SVC_TXTRINPUT,
    SVC_TXTROUTPUT,
    SVC_TXTRVALUE,
    SVC_TXTRLOCATOR,
    SVC_SURFNORMAL,
    SVC_SHADEOPACITY,
    SVC_SHADECOMPONENTS,
    SVC_SHADEOUTPUT,
    SVC_SHADEDIFFUSE,
    SVC_SHADESPECULAR,
    SVC_SHADEMIRROR,
    SVC_SHADETRANSPARENCY,
    SVC_SHADESUBSURFACE,
    SVC_SHADELUMINOSITY,
    SVC_DISPLACE,
    SVC_SURFFLAGS,
    SVC_SURFFOG,
    SVC_FUR,
    SVC_PARTICLE,
    SVC_SHADERTYPE,
    SVC_GROUPLAYER,
    SVC_SURFSMOOTH,
    SVC_COUNT
};

// The "sample" index of each catalogue packet, cached by start-up (-1 before).
extern int32_t g_svecCatalogIndex[SVC_COUNT];

// One value blended by a mode other than 0: bottom c, top v, opacity t.
float SVecBlendMode(float c, float v, float t, int mode);
// The mix the packet handlers use: the mode's rule, or a lerp for mode 0.
inline float SVecBlendOrLerp(float a, float b, float t, int mode)
{
    return mode ? SVecBlendMode(a, b, t, mode) : a + (b - a) * t;
}

// The specular exponents of material parameters, from their rough and
// aniso: e = 2^(10 (1 - sqrt(clamp(rough, 0, 1))) + 4), specExpU = e 2^(5
// aniso), specExpV = e 2^(-5 aniso).
void SVecSpecExponents(ZtSampleParms* parms);

// Handler tables of the shading packets.
extern const VPacketHandlers g_svecParmsHandlers;
extern const VPacketHandlers g_svecComponentsHandlers;
extern const VPacketHandlers g_svecOutputHandlers;
extern const VPacketHandlers g_svecShadeColorHandlers;
extern const VPacketHandlers g_svecSurfFlagsHandlers;

// The packet name of a catalogue slot.
const char* SVecCatalogName(SVecCatalogSlot slot);
// A catalogue packet at the current level of a typed vector (materialised
// first); null when the vector's type does not hold it.
template <typename T>
T* SVecAt(GenVector* vector, SVecCatalogSlot slot)
{
    return static_cast<T*>(GVPacket(vector, g_svecCatalogIndex[slot], GV_READ | GV_WRITE));
}

// Called by the vector system's start (inside its frame; failures raise)
// and at the start of its last stop.
void SVecCatalogStart();
void SVecCatalogStop();

// Texture effects: the object type, defaults and list caches; the effects
// that start-up declares with their vector types (kept until the stop).
void SVecEffectsStartup();
void SVecEffectsShutdown();
void SVecEffectsDeclare();
void SVecEffectsRelease();
