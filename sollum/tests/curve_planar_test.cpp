// Catenaries, plane casts and stereo parallax.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/curveplanar.h>

namespace {

void ExpectVec(const double* got, const double* want, double eps)
{
    EXPECT_NEAR(got[0], want[0], eps);
    EXPECT_NEAR(got[1], want[1], eps);
    EXPECT_NEAR(got[2], want[2], eps);
}

// The rope's length measured along the evaluated curve.
double MeasuredLength(const Catenary& c, double s0, double s1)
{
    double prev[3], cur[3], sum = 0;
    EvalCatenary(&c, s0, prev);
    const int n = 2000;
    for (int i = 1; i <= n; i++) {
        EvalCatenary(&c, s0 + (s1 - s0) * i / n, cur);
        sum += sqrt((cur[0] - prev[0]) * (cur[0] - prev[0]) + (cur[1] - prev[1]) * (cur[1] - prev[1])
                    + (cur[2] - prev[2]) * (cur[2] - prev[2]));
        memcpy(prev, cur, sizeof prev);
    }
    return sum;
}

TEST(Catenary, HangsThroughBothEnds)
{
    struct Case
    {
        float a[3], b[3];
        double length;
        int up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 2, 0}, 14, 1},    // the lowest point within the span
        {{10, 2, 0}, {0, 0, 0}, 14, 1},    // the same rope, high end first
        {{0, 5, 0}, {0, 5, 4}, 6, 1},      // level ends
        {{0, 0, 0}, {1, 10, 0}, 10.1, 1},  // the lowest point beyond the low end
        {{3, 1, -2}, {-1, 4, 7}, 12.5, 2}, // z up
        {{0, 0, 0}, {20, 0, 1}, 20.05, 2}, // nearly taut
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        Catenary c;
        InitCatenary(&c, k.a, k.b, k.length, k.up);
        EXPECT_EQ(c.length, k.length);
        EXPECT_EQ(c.upAxis, k.up);
        ASSERT_GT(c.curvature, 0.0);
        const float* low = k.a[k.up] <= k.b[k.up] ? k.a : k.b;
        const float* high = low == k.a ? k.b : k.a;
        EXPECT_EQ(memcmp(c.low, low, sizeof c.low), 0);
        EXPECT_EQ(c.rise, double(high[k.up] - low[k.up]));

        const double lowD[3] = {low[0], low[1], low[2]}, highD[3] = {high[0], high[1], high[2]};
        double p[3];
        EXPECT_NEAR(EvalCatenary(&c, c.q, p), fabs(c.sag), 1e-9);
        ExpectVec(p, lowD, 1e-5);
        EXPECT_NEAR(EvalCatenary(&c, c.q + c.length, p), fabs(c.sag) + c.rise, 1e-5);
        ExpectVec(p, highD, 1e-5);
        EXPECT_NEAR(MeasuredLength(c, c.q, c.q + c.length), k.length, 1e-4);

        // The lowest point: nothing on the rope lies below it.
        double bottom[3];
        EXPECT_EQ(EvalCatenary(&c, 0.0, bottom), 0.0);
        EXPECT_NEAR(bottom[k.up], low[k.up] - fabs(c.sag), 1e-9);
        for (int i = 0; i <= 20; i++) {
            EvalCatenary(&c, c.q + c.length * i / 20, p);
            EXPECT_GE(p[k.up], bottom[k.up] - 1e-9);
        }
    }
}

TEST(Catenary, TextbookValues)
{
    const float a[3] = {0, 0, 0}, b[3] = {10, 2, 0};
    Catenary c;
    InitCatenary(&c, a, b, 14.0, 1);
    EXPECT_NEAR(c.curvature, 0.2888, 5e-4);
    EXPECT_NEAR(c.sag, 3.3630, 5e-4);
    EXPECT_EQ(c.span, 10.0);
    EXPECT_EQ(c.rise, 2.0);
    EXPECT_EQ(c.direction[0], 1.0f);
    double p[3];
    EvalCatenary(&c, 0.0, p);
    EXPECT_NEAR(p[0], 4.502, 1e-3);
    EXPECT_NEAR(p[1], -3.3630, 5e-4);

    // A longer rope sags deeper: the length argument counts.
    Catenary longer;
    InitCatenary(&longer, a, b, 20.0, 1);
    EXPECT_GT(longer.sag, c.sag + 1.0);

    // Level ends hang symmetrically.
    const float l0[3] = {-3, 1, 0}, l1[3] = {3, 1, 0};
    InitCatenary(&c, l0, l1, 10.0, 1);
    EXPECT_EQ(c.rise, 0.0);
    EXPECT_NEAR(c.q, -5.0, 1e-9);
    EvalCatenary(&c, 0.0, p);
    EXPECT_NEAR(p[0], 0.0, 1e-9);

    // The lowest point beyond the low end: negative sag, the low end at q > 0.
    const float s0[3] = {0, 0, 0}, s1[3] = {1, 10, 0};
    InitCatenary(&c, s0, s1, 10.1, 1);
    EXPECT_LT(c.sag, 0.0);
    EXPECT_GT(c.q, 0.0);
}

TEST(Catenary, StraightWhenNotLongerThanTheDistance)
{
    const float a[3] = {3, 4, 0}, b[3] = {0, 0, 0};
    for (double length : {5.0, 4.0, 1.0, 0.0, -7.0}) {
        Catenary c;
        InitCatenary(&c, a, b, length, 1);
        EXPECT_EQ(c.curvature, 0.0);
        EXPECT_EQ(c.sag, 0.0);
        EXPECT_EQ(c.q, 0.0);
        double p[3];
        EXPECT_NEAR(EvalCatenary(&c, 2.5, p), 2.0, 1e-12);
        const double mid[3] = {1.5, 2, 0};
        ExpectVec(p, mid, 1e-12);
        EvalCatenary(&c, 5.0, p);
        const double top[3] = {3, 4, 0};
        ExpectVec(p, top, 1e-12);
    }
    // Ends one above the other.
    const float u0[3] = {1, 0, 1}, u1[3] = {1, 3, 1};
    Catenary c;
    InitCatenary(&c, u0, u1, 10.0, 1);
    EXPECT_EQ(c.curvature, 0.0);
    double p[3];
    EXPECT_NEAR(EvalCatenary(&c, 1.0, p), 1.0, 1e-12);
    const double want[3] = {1, 1, 1};
    ExpectVec(p, want, 1e-12);
}

TEST(RaytracePlane, Cases)
{
    const double point[3] = {0, 0, 5}, normal[3] = {0, 0, 1}, origin[3] = {1, 2, 0};
    const double hitWant[3] = {1, 2, 5};
    struct Case
    {
        double dir[3];
        int result;
    } cases[] = {{{0, 0, 2}, 1}, {{0, 0, -1}, -1}, {{1, 1, 10}, 1}};
    for (const Case& c : cases) {
        double hit[3] = {9, 9, 9};
        EXPECT_EQ(RaytracePlane(point, normal, origin, c.dir, hit), c.result);
        if (c.dir[0] == 0)
            ExpectVec(hit, hitWant, 1e-12);
        EXPECT_NEAR(hit[2], 5.0, 1e-12);
        EXPECT_EQ(RaytracePlane(point, normal, origin, c.dir, nullptr), c.result);
    }
    const double sideways[3] = {1, 0, 0};
    double hit[3] = {9, 9, 9};
    EXPECT_EQ(RaytracePlane(point, normal, origin, sideways, hit), 0);
    EXPECT_EQ(hit[0], 9.0);
    const double onPlane[3] = {4, 4, 5}, down[3] = {0, 0, -3};
    EXPECT_EQ(RaytracePlane(point, normal, onPlane, down, hit), -1);
    ExpectVec(hit, onPlane, 0);
}

TEST(StereoParallax, Offsets)
{
    const double camera[3] = {1, 2, 3}, axis[3] = {0.06, 0, 0}, conv[3] = {0, 0, -5};
    const double target[3] = {1, 2, -2};
    EXPECT_NEAR(StereoParallaxOffset(camera, 0.5, axis, conv, target), 0.0, 1e-15);

    const double zeroAxis[3] = {0, 0, 0};
    for (const double* p : {target, camera + 0, axis + 0}) {
        const double pt[3] = {p[0] + 0.3, p[1] - 1, p[2] - 7};
        EXPECT_EQ(StereoParallaxOffset(camera, 0.5, zeroAxis, conv, pt), 0.0);
    }

    // Eyes at x = -1 and +1, converging at (0, 0, 10): a point at depth 5 is
    // seen 0.1 / 1.02 further right by the second eye than by the first.
    const double origin[3] = {0, 0, 0}, wide[3] = {2, 0, 0}, far[3] = {0, 0, 10};
    const double near[3] = {0, 0, 5}, lifted[3] = {0, 3, 5};
    EXPECT_NEAR(StereoParallaxOffset(origin, 1.0, wide, far, near), -0.1 / 1.02, 1e-12);
    // Out of the plane of the eyes and the view it counts the same.
    EXPECT_NEAR(StereoParallaxOffset(origin, 1.0, wide, far, lifted), -0.1 / 1.02, 1e-12);
    // A narrower image doubles the fraction.
    EXPECT_NEAR(StereoParallaxOffset(origin, 0.5, wide, far, near), -0.2 / 1.02, 1e-12);
    // Beyond the convergence point the sign turns.
    const double beyond[3] = {0, 0, 20};
    EXPECT_GT(StereoParallaxOffset(origin, 1.0, wide, far, beyond), 0.0);
}

} // namespace
