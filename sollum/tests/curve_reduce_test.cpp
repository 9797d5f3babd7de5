// Curve reduction of value and colour samples.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include <sollum/curvereduce.h>

namespace {

std::vector<CurvePoint> Reduce(const std::vector<CurvePoint>& in, double tol, int clamp)
{
    // One spare slot behind the output catches a write past n.
    std::vector<CurvePoint> out(in.size() + 1, CurvePoint{-99, -99});
    const int n = CurveReduce(int(in.size()), tol, in.data(), out.data(), clamp);
    EXPECT_LE(n, int(in.size()));
    EXPECT_EQ(out[in.size()].value, -99);
    out.resize(n < 0 ? 0 : n);
    return out;
}

// Every sample lies within the tolerance of the polyline through the kept
// points.
template <class P, class F>
double WorstDeviation(const std::vector<P>& in, const std::vector<P>& out, F channel)
{
    double worst = 0;
    size_t seg = 0;
    for (const P& s : in) {
        while (seg + 2 < out.size() && out[seg + 1].pos <= s.pos)
            seg++;
        const P& a = out[seg];
        const P& b = out[seg + 1];
        const double f = (s.pos - a.pos) / (b.pos - a.pos);
        const double line = channel(a) + (channel(b) - channel(a)) * f;
        worst = fmax(worst, fabs(channel(s) - line));
    }
    return worst;
}

TEST(CurveReduce, Examples)
{
    struct Case
    {
        std::vector<CurvePoint> in;
        double tol;
        std::vector<CurvePoint> want;
    };
    std::vector<CurvePoint> ramp;
    for (int i = 0; i <= 10; i++)
        ramp.push_back({i / 10.0, double(i)});
    const Case cases[] = {
        {{{0.25, 0}, {0.75, 1}}, 0.1, {{0.25, 0}, {0.75, 1}}},
        {ramp, 0.001, {{0, 0}, {1, 10}}},
        {{{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}, 0.1, {{0, 0}, {0, 2}, {1, 3}, {1, 5}}},
        // The last sample is tested too: the line from (0, 1) straight to
        // (1, 3) would miss (1, 2) by 0.5.
        {{{0, 0}, {0, 1}, {1, 2}, {1, 3}}, 0.1, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{{0, 0}, {0.05, 1}, {0, 2}}, 0.1, {{0, 0}, {0, 2}}},
        {{{0, 0}, {1, 1}, {0, 2}}, 0.1, {{0, 0}, {1, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        const auto got = Reduce(c.in, c.tol, 0);
        ASSERT_EQ(got.size(), c.want.size()) << "first value " << c.in[1].value;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_NEAR(got[i].value, c.want[i].value, 1e-12) << i;
            EXPECT_EQ(got[i].pos, c.want[i].pos) << i;
        }
        EXPECT_LE(WorstDeviation(c.in, got, [](const CurvePoint& p) { return p.value; }), c.tol + 1e-12);
    }
}

TEST(CurveReduce, ClampAndBounds)
{
    const auto two = Reduce({{1.5, 0}, {1.5, 1}}, 0.1, 1);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].value, 1.5);
    EXPECT_EQ(two[1].value, 1.0);
    EXPECT_EQ(Reduce({{1.5, 0}, {1.5, 1}}, 0.1, 0)[1].value, 1.5);

    // Inner points are clamped too.
    const auto inner = Reduce({{0, 0}, {2, 1}, {0, 2}, {0, 3}}, 0.1, 1);
    ASSERT_EQ(inner.size(), 4u);
    EXPECT_EQ(inner[1].value, 1.0);

    // A wiggly curve: never more points than samples, always within the
    // tolerance.
    std::vector<CurvePoint> wiggle;
    for (int i = 0; i < 200; i++)
        wiggle.push_back({sin(i * 0.37) * (i % 7) * 0.1, i * 0.5});
    for (double tol : {0.0, 1e-3, 0.05, 0.3}) {
        const auto got = Reduce(wiggle, tol, 0);
        EXPECT_GE(got.size(), 2u);
        EXPECT_LE(WorstDeviation(wiggle, got, [](const CurvePoint& p) { return p.value; }), tol + 1e-9);
    }

    // Fewer than two samples.
    CurvePoint one = {0.5, 3}, out[2] = {{-1, -1}, {-1, -1}};
    EXPECT_EQ(CurveReduce(1, 0.1, &one, out, 1), 1);
    EXPECT_EQ(out[0].value, 0.5);
    EXPECT_EQ(out[1].value, -1);
    EXPECT_EQ(CurveReduce(0, 0.1, &one, out, 1), 0);
}

TEST(ColorCurveReduce, EveryChannelCounts)
{
    // Red constant, green a hat: green must keep its peak.
    std::vector<ColorCurvePoint> hat;
    for (int i = 0; i <= 8; i++) {
        const double g = i <= 4 ? i * 0.25 : (8 - i) * 0.25;
        hat.push_back({0.5, g, 0.2, double(i)});
    }
    std::vector<ColorCurvePoint> out(hat.size());
    int n = ColorCurveReduce(int(hat.size()), 0.1, hat.data(), out.data(), 1);
    ASSERT_EQ(n, 3);
    out.resize(n);
    EXPECT_EQ(out[1].pos, 4.0);
    EXPECT_NEAR(out[1].g, 1.0, 0.1);
    EXPECT_NEAR(out[1].r, 0.5, 1e-12);
    for (auto channel :
         {+[](const ColorCurvePoint& p) { return p.r; }, +[](const ColorCurvePoint& p) { return p.g; },
          +[](const ColorCurvePoint& p) { return p.b; }})
        EXPECT_LE(WorstDeviation(hat, out, channel), 0.1 + 1e-12);

    // All channels flat: the two ends.
    std::vector<ColorCurvePoint> flat;
    for (int i = 0; i < 6; i++)
        flat.push_back({0.5, 0.25, 0.75 + i * 0.01, double(i)});
    out.assign(flat.size(), {});
    EXPECT_EQ(ColorCurveReduce(int(flat.size()), 0.1, flat.data(), out.data(), 1), 2);
    EXPECT_DOUBLE_EQ(out[1].b, 0.8);

    // A blue step shows in its last sample; clamping applies to every channel.
    std::vector<ColorCurvePoint> step = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}, {0.05, 1.4, 1, 3}};
    out.assign(step.size(), {});
    n = ColorCurveReduce(int(step.size()), 0.1, step.data(), out.data(), 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[1].pos, 2.0);
    EXPECT_EQ(out[2].g, 1.0);
    EXPECT_EQ(out[2].b, 1.0);

    // Random colours: within the tolerance in every channel, never past n.
    std::vector<ColorCurvePoint> noise;
    unsigned seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < 100; i++)
        noise.push_back({rnd(), rnd(), rnd(), i * 1.0});
    out.assign(noise.size() + 1, {-5, -5, -5, -5});
    n = ColorCurveReduce(int(noise.size()), 0.2, noise.data(), out.data(), 0);
    EXPECT_LE(n, 100);
    EXPECT_EQ(out[100].r, -5);
    out.resize(n);
    for (auto channel :
         {+[](const ColorCurvePoint& p) { return p.r; }, +[](const ColorCurvePoint& p) { return p.g; },
          +[](const ColorCurvePoint& p) { return p.b; }})
        EXPECT_LE(WorstDeviation(noise, out, channel), 0.2 + 1e-9);
}

} // namespace
