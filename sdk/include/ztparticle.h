/*
 * ztparticle.h -- the particle item interface, shared by the engine and
 * plug-in modules. An item type is a particle source when its items answer
 * this interface: a replicator asks it which channel carries the item's
 * particles and then for the particle object built from that channel's
 * evaluated value. A particle object is a tableau surface (zttableau.h)
 * whose "vertices" are the particles, described by the features "pos"
 * (3 floats), "xfrm" (9 floats, a 3x3 matrix column by column) and "id"
 * (1 float in [0, 1)) of the feature type 'prti'.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 */
#ifndef ZTPARTICLE_H
#define ZTPARTICLE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_PARTICLEITEM "97345808-93CD-5ED9-8686-35BF4A80E31C" /* no name */

/* Vertex feature type of particles ('prti'). */
#define ZT_PARTICLE_FEATURE 0x70727469u

typedef struct IZtParticleItemTable
{
    ZT_COMMON_SLOTS;
    /* 3: declares the channel that carries the particles, for reading, in an
     *    evaluation (IZtEvaluation) and gives its attribute index */
    ZTresult (*Prepare)(void* self, void* evaluation, int32_t* index);
    /* 4: the particle object (IZtTableauSurface) built from the evaluated
     *    value at the index of an attribute set; the caller owns it */
    ZTresult (*Evaluate)(void* self, void* attributes, int32_t index, void** object);
} IZtParticleItemTable;

ZT_INTERFACE_POINTER(IZtParticleItem);

ZT_CHECK_COMMON(IZtParticleItemTable);
ZT_CHECK_SLOT(IZtParticleItemTable, Prepare, 3);
ZT_CHECK_SLOT(IZtParticleItemTable, Evaluate, 4);
ZT_STATIC_ASSERT(sizeof(IZtParticleItemTable) == ZT_SLOT_OFFSET(5), "particle item has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTPARTICLE_H */
