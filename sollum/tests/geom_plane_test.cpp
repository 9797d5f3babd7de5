// Plane fitting: least-squares planes, planes through the origin, single
// points and float input.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>

#include <sollum/geomplane.h>

namespace {

void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

PlaneFit FitSquareAt(double z)
{
    PlaneFit f;
    PlaneFitStart(&f);
    const double pts[4][3] = {{0, 0, z}, {1, 0, z}, {0, 1, z}, {1, 1, z}};
    for (const auto& p : pts)
        PlaneFitAddPos(&f, p);
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(PlaneFitDone(&f), 1);
    return f;
}

TEST(PlaneFit, SquaresAboveBelowAndThroughTheOrigin)
{
    PlaneFit f = FitSquareAt(5);
    ExpectVec(f.normal, 0, 0, 1);
    ExpectVec(f.center, 0.5, 0.5, 5);

    f = FitSquareAt(-3);
    ExpectVec(f.normal, 0, 0, -1);
    ExpectVec(f.center, 0.5, 0.5, -3);

    f = FitSquareAt(0);
    ExpectVec(f.normal, 0, 0, 1);
    ExpectVec(f.box.extent, 1, 1, 0, 0);
    ExpectVec(f.box.center, 0.5, 0.5, 0, 0);
}

TEST(PlaneFit, SlantedPlaneThroughTheOriginTakesItsLeastSpread)
{
    // These points span the plane x = y; the thinnest box axis would be wrong.
    PlaneFit f;
    PlaneFitStart(&f);
    const double pts[4][3] = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const auto& p : pts)
        PlaneFitAddPos(&f, p);
    ASSERT_EQ(PlaneFitDone(&f), 1);
    const double s = sqrt(0.5);
    EXPECT_NEAR(fabs(f.normal[0] * s - f.normal[1] * s), 1.0, 1e-9);
    EXPECT_NEAR(f.normal[2], 0.0, 1e-9);
    ExpectVec(f.box.extent, 1, 1, 1, 0);

    // A tilted plane off the origin is solved directly.
    PlaneFitStart(&f);
    const double tilted[4][3] = {{0, 0, 2}, {1, 0, 1}, {0, 1, 2}, {1, 1, 1}}; // x + z = 2
    for (const auto& p : tilted)
        PlaneFitAddPos(&f, p);
    ASSERT_EQ(PlaneFitDone(&f), 1);
    ExpectVec(f.normal, s, 0, s, 1e-12);
}

// Random planes, through the origin and off it: rounding in the moments
// never passes for a plane.
TEST(PlaneFit, RandomPlanesThroughTheOriginAndOffIt)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        double n[3] = {u(rng), u(rng), u(rng)};
        const double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& c : n)
            c /= len;
        // Two directions in the plane.
        double a[3] = {n[1], -n[0], 0.0};
        if (fabs(n[2]) > 0.9)
            a[0] = 0.0, a[1] = n[2], a[2] = -n[1];
        const double b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        const double offset = trial % 2 ? 0.0 : 5.0 * u(rng);
        const double scale = trial % 3 == 0 ? 1e4 : 1.0;
        PlaneFit f;
        PlaneFitStart(&f);
        for (int i = 0; i < 12; ++i) {
            const double s = scale * u(rng), t = scale * u(rng);
            const double p[3] = {s * a[0] + t * b[0] + offset * n[0], s * a[1] + t * b[1] + offset * n[1],
                                 s * a[2] + t * b[2] + offset * n[2]};
            PlaneFitAddPos(&f, p);
        }
        ASSERT_EQ(PlaneFitDone(&f), 1);
        const double dot = f.normal[0] * n[0] + f.normal[1] * n[1] + f.normal[2] * n[2];
        EXPECT_GT(fabs(dot), 1.0 - 1e-9) << "trial " << trial << " offset " << offset;
    }
}

TEST(PlaneFit, PointsAndLinesFallBackToTheBox)
{
    PlaneFit f;
    PlaneFitStart(&f);
    const double p[3] = {2, 3, -4};
    PlaneFitAddPos(&f, p);
    ASSERT_EQ(PlaneFitDone(&f), 1);
    ExpectVec(f.normal, 0, 0, -1, 0);
    ExpectVec(f.box.extent, 0, 0, 0, 0);
    ExpectVec(f.center, 2, 3, -4, 0);

    // Points on a line through the origin along x: the thinnest axis (z).
    PlaneFitStart(&f);
    const double l0[3] = {0, 0, 0}, l1[3] = {2, 0, 0}, l2[3] = {5, 0, 0};
    PlaneFitAddPos(&f, l0);
    PlaneFitAddPos(&f, l1);
    PlaneFitAddPos(&f, l2);
    ASSERT_EQ(PlaneFitDone(&f), 1);
    ExpectVec(f.normal, 0, 0, 1, 0);
}

TEST(PlaneFit, EmptyAndFloatInput)
{
    PlaneFit f;
    PlaneFitStart(&f);
    f.normal[0] = 7;
    PlaneFit before = f;
    EXPECT_EQ(PlaneFitDone(&f), 0);
    EXPECT_EQ(memcmp(&f, &before, sizeof f), 0);

    PlaneFitStart(&f);
    const float p[3] = {1.5f, 2.5f, 3.5f};
    PlaneFitAddPosF(&f, p);
    EXPECT_EQ(f.moments[0][0], 2.25);
    EXPECT_EQ(f.moments[0][1], 3.75);
    EXPECT_EQ(f.moments[2][2], 12.25);
    EXPECT_EQ(f.moments[1][3], 2.5);
    ExpectVec(f.center, 1.5, 2.5, 3.5, 0);
    ExpectVec(f.box.min, 1.5, 2.5, 3.5, 0);
    PlaneFitAddPosF(&f, p);
    EXPECT_EQ(f.moments[0][0], 4.5);

    // Float and double input agree on the plane.
    PlaneFit d;
    PlaneFitStart(&d);
    PlaneFitStart(&f);
    const float fp[4][3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5.5f}, {1, 1, 5.5f}};
    for (const auto& q : fp) {
        PlaneFitAddPosF(&f, q);
        const double dq[3] = {q[0], q[1], q[2]};
        PlaneFitAddPos(&d, dq);
    }
    ASSERT_EQ(PlaneFitDone(&f), 1);
    ASSERT_EQ(PlaneFitDone(&d), 1);
    ExpectVec(f.normal, d.normal[0], d.normal[1], d.normal[2], 1e-12);
}

} // namespace
