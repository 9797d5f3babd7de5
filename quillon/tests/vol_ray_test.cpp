// vol_ray_test.cpp -- volume rays: growth and ordering of their lists,
// flattening, the opacity up to a distance, copies, and the "VolRay" packet
// of the volume module.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/vol.h>

#include "fault_points.h"

namespace {

VRaySegment Segment(double t, double length, double ext, double r, double g, double b)
{
    VRaySegment s = {t, {r, g, b}, {ext, ext, ext}, length};
    return s;
}

VRaySurface Hit(double t, double transparency, double r)
{
    VRaySurface h = {t, {r, 0, 0}, {transparency, transparency, transparency}};
    return h;
}

struct RayHolder
{
    VRay* ray = VRayCreate();
    ~RayHolder() { VRayDestroy(ray); }
};

TEST(VRayTest, SortedFlagsFollowTheOrderOfArrivalAndOrderSortsStably)
{
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    VRay* ray = h.ray;
    EXPECT_TRUE(ray->volumesSorted && ray->surfacesSorted);
    for (int i = 0; i < 5; i++)
    {
        VRaySegment s = Segment(i, 1, 0, i, 0, 0);
        EXPECT_EQ(VRayAddVolume(ray, &s), i);
    }
    VRaySegment same = Segment(4, 1, 0, 99, 0, 0); // equal distance keeps order
    VRayAddVolume(ray, &same);
    EXPECT_TRUE(ray->volumesSorted);
    VRaySegment before[6];
    memcpy(before, ray->volumes, sizeof before);
    VRayOrder(ray);
    EXPECT_EQ(memcmp(before, ray->volumes, sizeof before), 0);

    // One earlier segment clears the flag; Order sorts, equal distances kept
    // in arrival order.
    VRaySegment early = Segment(0.5, 1, 0, 7, 0, 0);
    VRayAddVolume(ray, &early);
    EXPECT_FALSE(ray->volumesSorted);
    VRayOrder(ray);
    EXPECT_TRUE(ray->volumesSorted);
    const double order[] = {0, 0.5, 1, 2, 3, 4, 4};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(ray->volumes[i].t, order[i]) << i;
    EXPECT_EQ(ray->volumes[1].color[0], 7);
    EXPECT_EQ(ray->volumes[6].color[0], 99);

    VRaySurface far = Hit(5, 1, 0), nearHit = Hit(2, 1, 1);
    VRayAddSurface(ray, &far);
    EXPECT_EQ(VRayAddSurface(ray, &nearHit), 1);
    EXPECT_FALSE(ray->surfacesSorted);
    EXPECT_TRUE(ray->volumesSorted);
    VRayOrder(ray);
    EXPECT_EQ(ray->surfaces[0].t, 2);
}

TEST(VRayTest, ListsGrowByTwoHundredKeepingTheirEntriesAndClearKeepsStorage)
{
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    VRay* ray = h.ray;
    EXPECT_EQ(VRayMemoryUsage(ray), 0u);
    // Descending distances: many merge passes over more than one growth.
    for (int i = 0; i < 450; i++)
    {
        VRaySegment s = Segment(450 - i, 1, 0, i, 0, 0);
        ASSERT_EQ(VRayAddVolume(ray, &s), i);
    }
    VRaySurface hit = Hit(1, 0.5, 0);
    VRayAddSurface(ray, &hit);
    EXPECT_EQ(ray->volumeCapacity, 600);
    EXPECT_EQ(ray->surfaceCapacity, 200);
    EXPECT_EQ(VRayMemoryUsage(ray), 600u * 64 + 200u * 56);
    VRayOrder(ray);
    for (int i = 0; i < 450; i++)
        ASSERT_EQ(ray->volumes[i].t, i + 1) << i;
    VRayClear(ray);
    EXPECT_EQ(ray->volumeCount, 0);
    EXPECT_EQ(ray->surfaceCount, 0);
    EXPECT_EQ(VRayMemoryUsage(ray), 600u * 64 + 200u * 56);
}

TEST(VRayTest, FlatteningFollowsBeerLambertAndTheSurfaceTransparencies)
{
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    VRay* ray = h.ray;
    double color[3], opacity[3];

    // Two segments of extinction 1, added out of order.
    VRaySegment s1 = Segment(3, 1, 1, 0.5, 0.25, 2), s0 = Segment(1, 1, 1, 1, 2, 3);
    VRayAddVolume(ray, &s1);
    VRayAddVolume(ray, &s0);
    EXPECT_EQ(VRayFlatten(ray, color, opacity), 1.0);
    const double c0[3] = {1, 2, 3}, c1[3] = {0.5, 0.25, 2};
    for (int k = 0; k < 3; k++)
    {
        EXPECT_DOUBLE_EQ(opacity[k], 1 - exp(-2.0));
        EXPECT_DOUBLE_EQ(color[k], c0[k] + exp(-1.0) * c1[k]);
    }
    EXPECT_EQ(ray->lastDist, 3.0);
    EXPECT_EQ(ray->volumeCount, 0);

    // Surface hits of transparency 0.5 (and one beyond 1, clamped): the
    // first hit's colour; segments, when present, win.
    struct Case
    {
        const char* what;
        double transparencies[3];
        int count;
        double opacity;
    };
    const Case cases[] = {
        {"two halves", {0.5, 0.5}, 2, 0.75},
        {"clamped above 1", {2.0, 0.5}, 2, 0.5},
        {"clamped below 0", {-1.0, 0.5}, 2, 1.0},
        {"three halves", {0.5, 0.5, 0.5}, 3, 0.875},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.count; i++)
        {
            VRaySurface hit = Hit(10 - i, c.transparencies[c.count - 1 - i], 10 - i);
            VRayAddSurface(ray, &hit);
        }
        EXPECT_EQ(VRayFlatten(ray, color, opacity), 11.0 - c.count);
        EXPECT_DOUBLE_EQ(opacity[0], c.opacity);
        EXPECT_EQ(color[0], 11.0 - c.count);
    }

    VRaySurface hit = Hit(0.5, 0.5, 1);
    VRaySegment only = Segment(2, 1, 1, 1, 1, 1);
    VRayAddSurface(ray, &hit);
    VRayAddVolume(ray, &only);
    EXPECT_EQ(VRayFlatten(ray, color, opacity), 2.0);
    EXPECT_DOUBLE_EQ(opacity[0], 1 - exp(-1.0));

    // An empty ray flattens to nothing at distance 0.
    EXPECT_EQ(VRayFlatten(ray, color, opacity), 0.0);
    EXPECT_EQ(opacity[0], 0.0);
    EXPECT_EQ(color[0], 0.0);
}

TEST(VRayTest, OpacityUpToADistance)
{
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    VRay* ray = h.ray;
    double opacity[3] = {9, 9, 9};
    EXPECT_EQ(VRayGetOpacity(ray, 5, opacity), 0.0f);
    EXPECT_EQ(opacity[0], 0.0);

    VRaySegment only = {2, {0, 0, 0}, {1, 2, 3}, 4};
    VRayAddVolume(ray, &only);
    EXPECT_EQ(VRayGetOpacity(ray, 1.5, opacity), 0.0f);
    // A single segment counts whole once x is past its start.
    const float lum = VRayGetOpacity(ray, 2.5, opacity);
    EXPECT_DOUBLE_EQ(opacity[1], 1 - exp(-2.0));
    EXPECT_FLOAT_EQ(lum, 0.3f * (float)(1 - exp(-1.0)) + 0.59f * (float)(1 - exp(-2.0)) +
                             0.11f * (float)(1 - exp(-3.0)));

    VRaySegment second = Segment(6, 2, 2, 0, 0, 0);
    VRayAddVolume(ray, &second);
    struct Case
    {
        double x, sum;
    };
    const Case cases[] = {{1.9, 0}, {2, 0}, {3, 0.25}, {6, 1}, {7, 2}, {8, 3}, {100, 3}};
    for (const Case& c : cases)
    {
        VRayGetOpacity(ray, c.x, opacity);
        EXPECT_DOUBLE_EQ(opacity[0], 1 - exp(-c.sum)) << c.x;
    }
}

TEST(VRayTest, ACopyHoldsTheSourcesEntriesAndLeavesTheSourceAlone)
{
    RayHolder src, dst;
    ASSERT_NE(src.ray, nullptr);
    ASSERT_NE(dst.ray, nullptr);
    for (int i = 0; i < 3; i++)
    {
        VRaySegment s = Segment(3 - i, 1, 1, i, 0, 0);
        ASSERT_EQ(VRayAddVolume(src.ray, &s), i);
    }
    VRaySurface hit = Hit(1, 0.5, 1);
    ASSERT_EQ(VRayAddSurface(dst.ray, &hit), 0);
    ASSERT_EQ(VRayAddSurface(dst.ray, &hit), 1);
    VRayCopy(dst.ray, src.ray);
    ASSERT_EQ(dst.ray->volumeCount, 3);
    EXPECT_EQ(dst.ray->surfaceCount, 0);
    EXPECT_EQ(dst.ray->volumeCapacity, 200);
    EXPECT_EQ(dst.ray->surfaceCapacity, 200);
    EXPECT_FALSE(dst.ray->volumesSorted);
    EXPECT_EQ(memcmp(dst.ray->volumes, src.ray->volumes, 3 * sizeof(VRaySegment)), 0);
    VRayOrder(dst.ray);
    EXPECT_EQ(dst.ray->volumes[0].t, 1.0);
    EXPECT_EQ(src.ray->volumes[0].t, 3.0);
}

TEST(VRayTest, AFailedGrowthRaisesAndLeavesTheListsAsTheyWere)
{
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    VRay* ray = h.ray;
    for (int i = 0; i < 200; i++)
    {
        VRaySegment s = Segment(i, 1, 0, 0, 0, 0);
        VRayAddVolume(ray, &s);
    }
    VRaySegment* before = ray->volumes;
    for (long failAt : {1, 2}) // the list, then its scratch array
    {
        SCOPED_TRACE(failAt);
        int answered = 0;
        {
            FaultPoints faults(FaultKind::Alloc, failAt);
            VRaySegment more = Segment(500, 1, 0, 0, 0, 0);
            answered = CkptInner<int>(-7, [&] { return VRayAddVolume(ray, &more); });
            EXPECT_TRUE(FaultPoints::fired());
        }
        EXPECT_EQ(answered, -7);
        EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
        EXPECT_EQ(ray->volumes, before);
        EXPECT_EQ(ray->volumeCount, 200);
        EXPECT_EQ(ray->volumeCapacity, 200);
    }
}

TEST(VolumeModuleTest, TheVolRayPacketCarriesTheSamplesRay)
{
    ASSERT_EQ(VolumeStartup(), 1);
    ASSERT_EQ(VolumeStartup(), 1);
    EXPECT_NE(VolumeSemaphore(), nullptr);
    EXPECT_EQ(VPacketSize("sample", VPacketOffset("sample", VRAY_PACKET)), (int)sizeof(VRayPacket));
    void* type = VTypeAllocate("sample");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(VTypeAddPacket(type, VRAY_PACKET, GV_READ | GV_WRITE), 1);
    GenVector* vector = GVCreate("sample", type, 0);
    ASSERT_NE(vector, nullptr);
    VRayPacket* packet = SVVolRayPacket(vector);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->ray, nullptr);
    RayHolder h;
    ASSERT_NE(h.ray, nullptr);
    packet->ray = h.ray;
    packet->flags = 2;
    EXPECT_EQ(SVVolRayPacket(vector)->ray, h.ray);
    GVDestroy(vector);
    XObjectRelease(type);
    VolumeShutdown();
    EXPECT_NE(VolumeSemaphore(), nullptr);
    VolumeShutdown();
    EXPECT_EQ(VolumeSemaphore(), nullptr);
}

} // namespace
