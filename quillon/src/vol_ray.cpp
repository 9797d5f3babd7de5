// vol_ray.cpp -- volume rays: their lists of medium segments and surface
// hits, growth, ordering, flattening, the opacity up to a distance, copies.
#include <quillon/vol.h>

#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

namespace {

// Both arrays of a list, grown together: the new blocks are taken before
// anything changes, so a failed growth leaves the list as it was.
template <typename T>
void GrowPair(T** main, T** scratch, int* capacity, int count, int newCapacity)
{
    const size_t oldBytes = (size_t)*capacity * sizeof(T);
    const size_t newBytes = (size_t)newCapacity * sizeof(T);
    T* freshScratch = nullptr;
    T* freshMain = CkptInner<T*>(nullptr, [&] {
        T* made = static_cast<T*>(StdAlloc(newBytes));
        CkptArm2PS(0, StdFreeArm, made, newBytes);
        freshScratch = static_cast<T*>(StdAlloc(newBytes));
        return made;
    });
    if (!freshMain)
        return;
    if (count > 0)
    {
        memcpy(freshMain, *main, (size_t)count * sizeof(T));
        memcpy(freshScratch, *scratch, (size_t)count * sizeof(T));
    }
    if (*main)
    {
        FreeHeap(*main, oldBytes);
        FreeHeap(*scratch, oldBytes);
    }
    *main = freshMain;
    *scratch = freshScratch;
    *capacity = newCapacity;
}

// Stable bottom-up merge sort by distance, with the list's scratch array.
template <typename T>
void SortByDistance(T* items, T* scratch, int count)
{
    T* from = items;
    T* to = scratch;
    for (int width = 1; width < count; width *= 2)
    {
        for (int lo = 0; lo < count; lo += 2 * width)
        {
            const int mid = lo + width < count ? lo + width : count;
            const int hi = lo + 2 * width < count ? lo + 2 * width : count;
            int a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                to[out++] = from[b].t < from[a].t ? from[b++] : from[a++];
            while (a < mid)
                to[out++] = from[a++];
            while (b < hi)
                to[out++] = from[b++];
        }
        T* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        memcpy(items, from, (size_t)count * sizeof(T));
}

inline double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

} // namespace

extern "C" {

VRay* VRayCreate(void)
{
    VRay* ray = static_cast<VRay*>(StdAlloc(sizeof(VRay)));
    if (!ray)
        return nullptr; // no frame open: the failure is latched
    ray->surfacesSorted = 1;
    ray->volumesSorted = 1;
    return ray;
}

} // extern "C"

namespace {

void FreeLists(VRay* ray)
{
    if (ray->volumes)
    {
        FreeHeap(ray->volumes, (size_t)ray->volumeCapacity * sizeof(VRaySegment));
        FreeHeap(ray->volumeScratch, (size_t)ray->volumeCapacity * sizeof(VRaySegment));
    }
    if (ray->surfaces)
    {
        FreeHeap(ray->surfaces, (size_t)ray->surfaceCapacity * sizeof(VRaySurface));
        FreeHeap(ray->surfaceScratch, (size_t)ray->surfaceCapacity * sizeof(VRaySurface));
    }
}

} // namespace

extern "C" {

void VRayDestroy(VRay* ray)
{
    if (!ray)
        return;
    FreeLists(ray);
    FreeHeap(ray, sizeof(VRay));
}

void VRayClear(VRay* ray)
{
    ray->volumeCount = 0;
    ray->surfaceCount = 0;
}

int VRayAddSurface(VRay* ray, const VRaySurface* hit)
{
    if (ray->surfaceCount == ray->surfaceCapacity)
    {
        GrowPair(&ray->surfaces, &ray->surfaceScratch, &ray->surfaceCapacity, ray->surfaceCount,
                 ray->surfaceCapacity + VRAY_GROWTH);
        if (ray->surfaceCount == ray->surfaceCapacity)
            return -1;
    }
    const int index = ray->surfaceCount;
    if (index > 0 && hit->t < ray->surfaces[index - 1].t)
        ray->surfacesSorted = 0;
    ray->surfaces[index] = *hit;
    ray->surfaceCount = index + 1;
    return index;
}

int VRayAddVolume(VRay* ray, const VRaySegment* segment)
{
    if (ray->volumeCount == ray->volumeCapacity)
    {
        GrowPair(&ray->volumes, &ray->volumeScratch, &ray->volumeCapacity, ray->volumeCount,
                 ray->volumeCapacity + VRAY_GROWTH);
        if (ray->volumeCount == ray->volumeCapacity)
            return -1;
    }
    const int index = ray->volumeCount;
    if (index > 0 && segment->t < ray->volumes[index - 1].t)
        ray->volumesSorted = 0;
    ray->volumes[index] = *segment;
    ray->volumeCount = index + 1;
    return index;
}

void VRayOrder(VRay* ray)
{
    if (!ray->volumesSorted)
        SortByDistance(ray->volumes, ray->volumeScratch, ray->volumeCount);
    if (!ray->surfacesSorted)
        SortByDistance(ray->surfaces, ray->surfaceScratch, ray->surfaceCount);
    ray->volumesSorted = 1;
    ray->surfacesSorted = 1;
}

double VRayFlatten(VRay* ray, double* color, double* opacity)
{
    VRayOrder(ray);
    double first = 0.0;
    if (ray->surfaceCount > 0)
    {
        const VRaySurface* hits = ray->surfaces;
        double T[3];
        for (int k = 0; k < 3; k++)
            T[k] = Clamp01(hits[0].transparency[k]);
        for (int i = 1; i < ray->surfaceCount && T[0] * T[0] + T[1] * T[1] + T[2] * T[2] > 0.0; i++)
            for (int k = 0; k < 3; k++)
                T[k] *= Clamp01(hits[i].transparency[k]);
        for (int k = 0; k < 3; k++)
        {
            ray->opacity[k] = 1.0 - T[k];
            ray->color[k] = hits[0].color[k];
        }
        first = hits[0].t;
        ray->firstDist = first;
        ray->lastDist = hits[ray->surfaceCount - 1].t;
    }
    if (ray->volumeCount > 0)
    {
        const VRaySegment* seg = ray->volumes;
        double* sum = ray->volumeScratch[0].extinction;
        for (int k = 0; k < 3; k++)
        {
            sum[k] = seg[0].extinction[k];
            ray->color[k] = seg[0].color[k];
        }
        for (int i = 1; i < ray->volumeCount; i++)
        {
            const double* before = ray->volumeScratch[i - 1].extinction;
            double* now = ray->volumeScratch[i].extinction;
            for (int k = 0; k < 3; k++)
            {
                ray->color[k] += exp(-before[k]) * seg[i].color[k];
                now[k] = before[k] + seg[i].extinction[k];
            }
        }
        const double* total = ray->volumeScratch[ray->volumeCount - 1].extinction;
        for (int k = 0; k < 3; k++)
            ray->opacity[k] = 1.0 - exp(-total[k]);
        first = seg[0].t;
        ray->firstDist = first;
        ray->lastDist = seg[ray->volumeCount - 1].t;
    }
    if (ray->surfaceCount == 0 && ray->volumeCount == 0)
    {
        for (int k = 0; k < 3; k++)
            ray->opacity[k] = ray->color[k] = 0.0;
        ray->firstDist = ray->lastDist = 0.0;
    }
    for (int k = 0; k < 3; k++)
    {
        color[k] = ray->color[k];
        opacity[k] = ray->opacity[k];
    }
    VRayClear(ray);
    return first;
}

float VRayGetOpacity(VRay* ray, double x, double* opacity)
{
    opacity[0] = opacity[1] = opacity[2] = 0.0;
    if (ray->volumeCount == 0 || x < ray->volumes[0].t)
        return 0.0f;
    double sum[3] = {0.0, 0.0, 0.0};
    if (ray->volumeCount == 1)
    {
        for (int k = 0; k < 3; k++)
            sum[k] = ray->volumes[0].extinction[k];
    }
    else
    {
        for (int i = 0; i < ray->volumeCount; i++)
        {
            const VRaySegment* seg = &ray->volumes[i];
            double share;
            if (seg->t + seg->length <= x)
                share = 1.0;
            else if (seg->t <= x)
                share = (x - seg->t) / seg->length;
            else
                continue;
            for (int k = 0; k < 3; k++)
                sum[k] += share * seg->extinction[k];
        }
    }
    for (int k = 0; k < 3; k++)
        opacity[k] = 1.0 - exp(-sum[k]);
    return 0.3f * (float)opacity[0] + 0.59f * (float)opacity[1] + 0.11f * (float)opacity[2];
}

void VRayCopy(VRay* dest, const VRay* source)
{
    // Take every new block first: a failure leaves dest as it was.
    const int volumeCapacity = dest->volumeCapacity + source->volumeCapacity;
    const int surfaceCapacity = dest->surfaceCapacity + source->surfaceCapacity;
    VRay grown;
    memset(&grown, 0, sizeof grown);
    const int done = CkptInner<int>(0, [&] {
        if (volumeCapacity > 0)
        {
            GrowPair(&grown.volumes, &grown.volumeScratch, &grown.volumeCapacity, 0, volumeCapacity);
            CkptArm2PS(0, StdFreeArm, grown.volumes, (size_t)volumeCapacity * sizeof(VRaySegment));
            CkptArm2PS(0, StdFreeArm, grown.volumeScratch, (size_t)volumeCapacity * sizeof(VRaySegment));
        }
        if (surfaceCapacity > 0)
            GrowPair(&grown.surfaces, &grown.surfaceScratch, &grown.surfaceCapacity, 0, surfaceCapacity);
        return 1;
    });
    if (!done)
        return;
    if (source->volumeCount > 0)
        memcpy(grown.volumes, source->volumes, (size_t)source->volumeCount * sizeof(VRaySegment));
    if (source->surfaceCount > 0)
        memcpy(grown.surfaces, source->surfaces, (size_t)source->surfaceCount * sizeof(VRaySurface));
    memcpy(grown.opacity, source->opacity, sizeof grown.opacity);
    memcpy(grown.color, source->color, sizeof grown.color);
    grown.firstDist = source->firstDist;
    grown.lastDist = source->lastDist;
    grown.volumeCount = source->volumeCount;
    grown.surfaceCount = source->surfaceCount;
    grown.volumesSorted = source->volumesSorted;
    grown.surfacesSorted = source->surfacesSorted;
    VRay previous = *dest;
    previous.volumeCount = previous.surfaceCount = 0;
    *dest = grown;
    FreeLists(&previous);
}

size_t VRayMemoryUsage(const VRay* ray)
{
    return (size_t)ray->volumeCapacity * 64 + (size_t)ray->surfaceCapacity * 56;
}

} // extern "C"
