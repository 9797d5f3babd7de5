// vol.h -- volume rays: what partly blocks light along one ray, as segments
// of participating media and hits on see-through surfaces, with their
// ordering, their flattening into one colour and one opacity, and the
// opacity up to a distance; the volume module's start and stop and the
// "VolRay" packet that hands a sample's volume ray to the volume elements.
//
// A volume ray belongs to one thread. It is filled for a sample, flattened
// (which empties it) or cleared, and filled again; its lists grow by 200
// entries at a time and never shrink until it is destroyed.
#pragma once

#include <stddef.h>

#include <quillon/export.h>
#include <quillon/svec.h>

// One segment of a medium: start distance, colour, extinction, length.
typedef struct VRaySegment
{
    double t;
    double color[3];
    double extinction[3];
    double length;
} VRaySegment;

// One hit on a see-through surface: distance, colour, transparency.
typedef struct VRaySurface
{
    double t;
    double color[3];
    double transparency[3];
} VRaySurface;

typedef struct VRay
{
    VRaySegment* volumes;
    VRaySegment* volumeScratch; // sort buffer; running sums of extinction
    VRaySurface* surfaces;
    VRaySurface* surfaceScratch; // sort buffer
    double opacity[3];
    double color[3];
    double firstDist;
    double lastDist;
    int volumeCount;
    int surfaceCount;
    int volumeCapacity;
    int surfaceCapacity;
    int surfacesSorted;
    int volumesSorted;
} VRay;

// The "VolRay" packet of the "sample" category: the sample's volume ray and
// the evaluation flags (deep shadow maps write 2).
typedef struct VRayPacket
{
    VRay* ray;
    int flags;
} VRayPacket;

#define VRAY_GROWTH 200
#define VRAY_PACKET "VolRay"

QUILLON_EXTERN_C_BEGIN

// Counted start and stop; the first start starts the sample vectors and the
// scene database, makes the semaphore that serialises deep shadow map
// pixels and defines the "VolRay" packet.
QUILLON_API int VolumeStartup(void);
QUILLON_API void VolumeShutdown(void);
// The semaphore of the deep shadow map pixels (null while stopped).
QUILLON_API void* VolumeSemaphore(void);

// The sample's "VolRay" packet, or null when its vector has none.
QUILLON_API VRayPacket* SVVolRayPacket(GenVector* vector);

// An empty ray (raises on failure); VRayDestroy frees it and its lists.
QUILLON_API VRay* VRayCreate(void);
QUILLON_API void VRayDestroy(VRay* ray);
// Both counts to 0; the storage stays.
QUILLON_API void VRayClear(VRay* ray);
// Append a hit or a segment and answer its index. A failed growth raises and
// leaves the lists as they were. An entry nearer than the last one clears
// its list's sorted flag.
QUILLON_API int VRayAddSurface(VRay* ray, const VRaySurface* hit);
QUILLON_API int VRayAddVolume(VRay* ray, const VRaySegment* segment);
// Sorts each list by distance when its sorted flag is clear.
QUILLON_API void VRayOrder(VRay* ray);
// One colour and one opacity for the whole ray (ordered first); answers the
// first distance (0 for an empty ray) and empties the ray. Segments, when
// there are any, decide the result: opacity 1 - exp(-S) for their summed
// extinction S, each segment's colour dimmed by the extinction before it.
// Otherwise the surface hits do: opacity 1 - the product of their
// transparencies, and the first hit's colour.
QUILLON_API double VRayFlatten(VRay* ray, double* color, double* opacity);
// The opacity of the segments up to distance x per channel, and answered as
// its luminance.
QUILLON_API float VRayGetOpacity(VRay* ray, double x, double* opacity);
// dest becomes a copy of source (raises on failure, dest unchanged).
QUILLON_API void VRayCopy(VRay* dest, const VRay* source);
// Bytes held by the lists: 64 per segment slot and 56 per surface slot.
QUILLON_API size_t VRayMemoryUsage(const VRay* ray);

QUILLON_EXTERN_C_END
