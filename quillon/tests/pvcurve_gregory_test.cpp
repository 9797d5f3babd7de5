// Gregory patches: the four-sided patch, n-sided filling, derivatives and
// the solver.
#include <math.h>

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <sollum/curvecubic.h>

#include <quillon/pvcurve.h>

#include "capture.h"

namespace {

using P3 = std::array<double, 3>;

Cubic Line(P3 a, P3 b)
{
    P3 p1, p2;
    for (int k = 0; k < 3; ++k) {
        p1[k] = a[k] + (b[k] - a[k]) / 3.0;
        p2[k] = a[k] + 2.0 * (b[k] - a[k]) / 3.0;
    }
    Cubic c;
    CubicBezier(&c, a.data(), p1.data(), p2.data(), b.data());
    return c;
}

// A bulging arc from a to b, lifted along z in its middle.
Cubic Arc(P3 a, P3 b, double lift)
{
    P3 p1, p2;
    for (int k = 0; k < 3; ++k) {
        p1[k] = a[k] + (b[k] - a[k]) / 3.0;
        p2[k] = a[k] + 2.0 * (b[k] - a[k]) / 3.0;
    }
    p1[2] += lift;
    p2[2] += lift;
    Cubic c;
    CubicBezier(&c, a.data(), p1.data(), p2.data(), b.data());
    return c;
}

P3 Eval(const GregPatch* g, double u, double w)
{
    P3 p;
    GregPatchEval0(g, u, w, p.data());
    return p;
}

struct Patches
{
    OrdArray array = {};
    ~Patches() { OrdFreeAll(&array, reinterpret_cast<OrdFreeFn>(GregPatchDestroy)); }
    GregPatch* operator[](int i) const { return static_cast<GregPatch*>(array.items[i]); }
};

P3 Pt(const GregPatch* g, int i)
{
    return {g->p[i][0], g->p[i][1], g->p[i][2]};
}

void ExpectNear(P3 a, P3 b, double eps)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], eps) << "component " << k;
}

// A curved quad: a bulging bottom side and straight others, closing.
struct CurvedQuad
{
    Cubic a = Arc({0, 0, 0}, {2, 0, 0}, 0.8);
    Cubic b = Line({2, 0, 0}, {2, 2, 0});
    Cubic c = Arc({2, 2, 0}, {0, 2, 0}, -0.5);
    Cubic d = Line({0, 2, 0}, {0, 0, 0});
};

TEST(GregPatch, FlatSquareStaysFlat)
{
    const Cubic a = Line({0, 0, 1}, {1, 0, 1}), b = Line({1, 0, 1}, {1, 1, 1}),
                c = Line({1, 1, 1}, {0, 1, 1}), d = Line({0, 1, 1}, {0, 0, 1});
    GregPatch* g = GregPatchNewQuad(&a, &b, &c, &d);
    ASSERT_NE(g, nullptr);
    ExpectNear(Eval(g, 0.5, 0.5), {0.5, 0.5, 1.0}, 1e-12);
    for (double u : {0.1, 0.4, 0.9})
        for (double w : {0.2, 0.7})
            EXPECT_NEAR(Eval(g, u, w)[2], 1.0, 1e-12);
    GregPatchDestroy(g);
}

TEST(GregPatch, CornersAndBoundary)
{
    CurvedQuad q;
    GregPatch* g = GregPatchNewQuad(&q.a, &q.b, &q.c, &q.d);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Eval(g, 0, 0), Pt(g, 0));
    EXPECT_EQ(Eval(g, 1, 0), Pt(g, 3));
    EXPECT_EQ(Eval(g, 0, 1), Pt(g, 12));
    EXPECT_EQ(Eval(g, 1, 1), Pt(g, 15));
    for (double u : {0.1, 0.25, 0.5, 0.8}) {
        P3 expect;
        CubicEval0(&q.a, u, expect.data());
        ExpectNear(Eval(g, u, 0.0), expect, 1e-12);
    }
    GregPatchDestroy(g);
}

TEST(GregPatch, OpenLoopsAreRefused)
{
    CurvedQuad q;
    const Cubic gap = Line({0, 2.5, 0}, {0, 0, 0});
    EXPECT_EQ(GregPatchNewQuad(&q.a, &q.b, &q.c, &gap), nullptr);
    Patches p;
    const Cubic sides[4] = {q.a, q.b, q.c, gap};
    EXPECT_EQ(GregPatchInterpolateNSided(4, sides, &p.array), 0);
    EXPECT_EQ(p.array.count, 0u);
    EXPECT_EQ(GregPatchInterpolateNSided(2, sides, &p.array), 0);
    EXPECT_EQ(GregPatchInterpolateNSided(0, sides, &p.array), 0);
    EXPECT_EQ(GregPatchInterpolateThreeSided(&q.a, &q.b, &gap, &p.array), 0);
}

// n arcs around a regular polygon, each lifted in its middle.
std::vector<Cubic> Ring(int n)
{
    std::vector<Cubic> sides;
    for (int i = 0; i < n; ++i) {
        const double t0 = 2 * M_PI * i / n, t1 = 2 * M_PI * (i + 1) / n;
        sides.push_back(Arc({cos(t0), sin(t0), 0}, {cos(t1), sin(t1), 0}, 0.3));
    }
    return sides;
}

TEST(GregPatch, NSidedFillingSharesRadialCurves)
{
    for (int n : {3, 4, 5, 6}) {
        SCOPED_TRACE(n);
        const std::vector<Cubic> sides = Ring(n);
        Patches p;
        ASSERT_EQ(GregPatchInterpolateNSided(n, sides.data(), &p.array), 1);
        ASSERT_EQ(p.array.count, static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i) {
            const GregPatch* g = p[i];
            const GregPatch* before = p[(i + n - 1) % n];
            EXPECT_EQ(Pt(g, 15), Pt(p[0], 15));
            EXPECT_EQ(Pt(g, 13), Pt(before, 7));
            EXPECT_EQ(Pt(g, 14), Pt(before, 11));
            // Each patch starts at its side's start and meets the side's middle.
            P3 start, middle;
            CubicEval0(&sides[static_cast<size_t>(i)], 0.0, start.data());
            CubicEval0(&sides[static_cast<size_t>(i)], 0.5, middle.data());
            ExpectNear(Eval(g, 0, 0), start, 1e-12);
            ExpectNear(Eval(g, 1, 0), middle, 1e-12);
            for (int k = 0; k < 20; ++k)
                for (double v : g->p[k])
                    EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(GregPatch, DerivativesMatchDifferences)
{
    CurvedQuad q;
    GregPatch* quad = GregPatchNewQuad(&q.a, &q.b, &q.c, &q.d);
    ASSERT_NE(quad, nullptr);
    const std::vector<Cubic> sides = Ring(5);
    Patches five;
    if (GregPatchInterpolateNSided(5, sides.data(), &five.array) != 1) {
        GregPatchDestroy(quad);
        FAIL() << "the five-sided filling was not made";
    }
    const double h = 1e-6;
    for (const GregPatch* g : {static_cast<const GregPatch*>(quad), static_cast<const GregPatch*>(five[2])})
        for (auto [u, w] :
             std::vector<std::array<double, 2>>{{0.3, 0.6}, {0.5, 0.5}, {0.9, 0.1}, {0.05, 0.95}}) {
            SCOPED_TRACE(u);
            SCOPED_TRACE(w);
            P3 du, dw;
            GregPatchEval1u(g, u, w, du.data());
            GregPatchEval1w(g, u, w, dw.data());
            const P3 u0 = Eval(g, u - h, w), u1 = Eval(g, u + h, w), w0 = Eval(g, u, w - h),
                     w1 = Eval(g, u, w + h);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(du[k], (u1[k] - u0[k]) / (2 * h), 1e-5);
                EXPECT_NEAR(dw[k], (w1[k] - w0[k]) / (2 * h), 1e-5);
            }
        }
    GregPatchDestroy(quad);
}

TEST(GregPatch, SingularSystemsFail)
{
    DebugCapture capture;
    DBenable(2);
    double a[4] = {1, 2, 2, 4};
    double b[2][3] = {{1, 1, 1}, {2, 2, 2}};
    double x[2][3];
    EXPECT_EQ(SolveEquations(a, b, x, 2), 0);
    DBenable(0);
    EXPECT_NE(capture.str().find("SolveEquations (ERR) P = 0.0 k[1]"), std::string::npos);
    double c[4] = {0, 2, 3, 0};
    double d[2][3] = {{2, 4, 6}, {3, 6, 9}};
    ASSERT_EQ(SolveEquations(c, d, x, 2), 1);
    EXPECT_DOUBLE_EQ(x[0][0], 1.0);
    EXPECT_DOUBLE_EQ(x[1][2], 3.0);
}

} // namespace
