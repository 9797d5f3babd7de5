// Curve fitting: short inputs, bounds, end points, repeatability.
#include <math.h>

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <quillon/pvcurve.h>

namespace {

using Points = std::vector<std::array<double, 3>>;

// A sine stroke of n points.
Points Stroke(int n)
{
    Points p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        p[static_cast<size_t>(i)] = {10.0 * t, sin(6.0 * t), 0.5 * t};
    }
    return p;
}

Points Fit(const Points& in)
{
    const int n = static_cast<int>(in.size());
    Points out(static_cast<size_t>(std::max(n / 2, 2) + 1 + (n < 5 ? n : 0)));
    const int k = CurveFitting(reinterpret_cast<double(*)[3]>(out.data()),
                               reinterpret_cast<const double(*)[3]>(in.data()), n);
    out.resize(static_cast<size_t>(k));
    return out;
}

TEST(CurveFitting, ShortInputsComeBackUnchanged)
{
    const Points in = Stroke(4);
    EXPECT_EQ(Fit(in), in);
}

TEST(CurveFitting, KeepsEndsAndBoundsAndRepeats)
{
    for (int n : {5, 6, 11, 40, 200}) {
        SCOPED_TRACE(n);
        const Points in = Stroke(n);
        const Points out = Fit(in);
        ASSERT_GE(out.size(), 2u);
        EXPECT_LE(static_cast<int>(out.size()), std::max(n / 2, 2) + 1);
        if (n == 5) {
            EXPECT_LE(out.size(), 3u);
        }
        EXPECT_EQ(out.front(), in.front());
        EXPECT_EQ(out.back(), in.back());
        EXPECT_EQ(Fit(in), out);
    }
}

TEST(CurveFitting, FitsTheStrokeClosely)
{
    // The fitted control points lie on the input polyline; a smooth stroke
    // needs far fewer of them than it has points.
    const Points in = Stroke(300);
    const Points out = Fit(in);
    EXPECT_LT(out.size(), in.size() / 4);
    for (const auto& p : out) {
        double best = 1e30;
        for (size_t i = 0; i + 1 < in.size(); ++i) {
            double d = 0.0;
            for (int k = 0; k < 3; ++k)
                d += (p[k] - in[i][k]) * (p[k] - in[i][k]);
            best = std::min(best, d);
        }
        EXPECT_LT(best, 0.01);
    }
}

TEST(CurveFitting, EqualInputs)
{
    const Points in(9, {1.0, 2.0, 3.0});
    const Points out = Fit(in);
    ASSERT_GE(out.size(), 2u);
    for (const auto& p : out)
        EXPECT_EQ(p, in[0]);
}

TEST(CurveFitting, LongStrokesUseFullIndices)
{
    // Past 32,767 points the random draws still reach only real inputs.
    const Points in = Stroke(33000);
    const Points out = Fit(in);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), in.back());
    for (const auto& p : out)
        EXPECT_TRUE(p[0] >= 0.0 && p[0] <= 10.0);
}

} // namespace
