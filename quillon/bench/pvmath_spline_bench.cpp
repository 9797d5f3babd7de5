// Splines: adaptive scans at 6, 5 and 3 degrees (points per second and per
// segment) against uniform sampling that reaches the same chord error; the
// length-table look-up of an arc-length parameter against a binary search
// of the cumulative lengths; SplineIntersect against crossing every pair of
// segments of the two scanned polylines.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include <sollum/curvecubic.h>
#include <sollum/math.h>

#include <quillon/pvmathspline.h>

#include "bench_started.h"

namespace {

constexpr int kPoints = 65; // 64 segments

// A wavy spline through kPoints positions with growing curvature.
Spline* Wave(double phase)
{
    std::vector<double> p(3 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double x = i * 0.5;
        p[3 * i] = x;
        p[3 * i + 1] = sin(x * (0.5 + i / 40.0) + phase) * 3.0;
        p[3 * i + 2] = cos(x * 0.3) * 0.5;
    }
    return SplineEncodeV(reinterpret_cast<const double(*)[3]>(p.data()), kPoints);
}

struct Sample
{
    std::vector<double> s;
    std::vector<std::array<double, 3>> p;
};

void Collect(void* data, double s, const double* p)
{
    auto* out = static_cast<Sample*>(data);
    out->s.push_back(s);
    out->p.push_back({p[0], p[1], p[2]});
}

// The largest distance between the curve's point half-way (in parameter)
// along each step and the middle of the step's chord.
double ChordError(const Spline* spline, const Sample& sample)
{
    double worst = 0.0;
    for (size_t i = 1; i < sample.s.size(); ++i) {
        double mid[3];
        SplineEval0(spline, 0.5 * (sample.s[i - 1] + sample.s[i]), mid);
        double d = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double c = 0.5 * (sample.p[i - 1][k] + sample.p[i][k]) - mid[k];
            d += c * c;
        }
        worst = std::max(worst, sqrt(d));
    }
    return worst;
}

Sample Uniform(const Spline* spline, int perSegment)
{
    Sample out;
    const int n = perSegment * spline->count;
    for (int i = 0; i <= n; ++i) {
        double p[3];
        const double s = static_cast<double>(i) / n;
        SplineEval0(spline, s, p);
        out.s.push_back(s);
        out.p.push_back({p[0], p[1], p[2]});
    }
    return out;
}

double Degrees(int index)
{
    static const double kDegrees[3] = {6.0, 5.0, 3.0};
    return kDegrees[index] * M_PI / 180.0;
}

void BM_AdaptiveScan(benchmark::State& state)
{
    QuillonBenchStarted();
    Spline* spline = Wave(0.0);
    const double angle = Degrees(static_cast<int>(state.range(0)));
    int64_t points = 0;
    for (auto _ : state)
        points += SplineScanF(
            spline, [](void*, double, const double*) {}, nullptr, angle);
    Sample sample;
    SplineScanF(spline, Collect, &sample, angle);
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
    state.counters["points/segment"] = static_cast<double>(sample.s.size()) / spline->count;
    state.counters["chord error"] = ChordError(spline, sample);
    SplineDestroy(spline);
}
BENCHMARK(BM_AdaptiveScan)->DenseRange(0, 2)->ArgName("6,5,3 degrees");

// Uniform steps, as few per segment as reach the adaptive scan's error.
void BM_UniformSameError(benchmark::State& state)
{
    QuillonBenchStarted();
    Spline* spline = Wave(0.0);
    Sample adaptive;
    SplineScanF(spline, Collect, &adaptive, Degrees(static_cast<int>(state.range(0))));
    const double target = ChordError(spline, adaptive);
    int perSegment = 1;
    while (perSegment < 4096 && ChordError(spline, Uniform(spline, perSegment)) > target)
        perSegment *= 2;
    int64_t points = 0;
    for (auto _ : state) {
        const int n = perSegment * spline->count;
        double p[3];
        for (int i = 0; i <= n; ++i) {
            SplineEval0(spline, static_cast<double>(i) / n, p);
            benchmark::DoNotOptimize(p);
        }
        points += n + 1;
    }
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
    state.counters["points/segment"] = perSegment;
    SplineDestroy(spline);
}
BENCHMARK(BM_UniformSameError)->DenseRange(0, 2)->ArgName("6,5,3 degrees");

// Arc-length parameters through the table (SplineEval0 of a reparametrised
// spline) against a binary search of the same cumulative lengths.
void BM_LengthTableLookup(benchmark::State& state)
{
    QuillonBenchStarted();
    Spline* spline = Wave(0.0);
    SplineReparmLen(spline);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> s(4096);
    for (double& x : s)
        x = u(rng);
    size_t i = 0;
    double p[3];
    for (auto _ : state) {
        SplineEval0(spline, s[i++ & 4095], p);
        benchmark::DoNotOptimize(p);
    }
    SplineDestroy(spline);
}
BENCHMARK(BM_LengthTableLookup);

void BM_LengthBinarySearch(benchmark::State& state)
{
    QuillonBenchStarted();
    Spline* spline = Wave(0.0);
    // The cumulative arc length at 200 steps per segment, as the table keeps.
    const int steps = 200 * spline->count;
    std::vector<double> length(static_cast<size_t>(steps) + 1, 0.0);
    double last[3];
    SplineEval0(spline, 0.0, last);
    for (int j = 1; j <= steps; ++j) {
        double p[3];
        SplineEval0(spline, static_cast<double>(j) / steps, p);
        length[static_cast<size_t>(j)] = length[static_cast<size_t>(j - 1)]
            + sqrt((p[0] - last[0]) * (p[0] - last[0]) + (p[1] - last[1]) * (p[1] - last[1])
                   + (p[2] - last[2]) * (p[2] - last[2]));
        std::copy(p, p + 3, last);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> s(4096);
    for (double& x : s)
        x = u(rng) * length.back();
    size_t i = 0;
    double p[3];
    for (auto _ : state) {
        const double want = s[i++ & 4095];
        const auto it = std::upper_bound(length.begin(), length.end(), want);
        const size_t j = std::min(static_cast<size_t>(it - length.begin()), length.size() - 1);
        const double a = length[j - 1], b = length[j];
        const double f = b > a ? (want - a) / (b - a) : 0.0;
        SplineEval0(spline, (static_cast<double>(j - 1) + f) / steps, p);
        benchmark::DoNotOptimize(p);
    }
    SplineDestroy(spline);
}
BENCHMARK(BM_LengthBinarySearch);

// Two waves crossing each other many times.
void BM_SplineIntersect(benchmark::State& state)
{
    QuillonBenchStarted();
    VMathStartup();
    Spline* a = Wave(0.0);
    Spline* b = Wave(1.3);
    double s1[64], s2[64];
    int found = 0;
    for (auto _ : state)
        found = SplineIntersect(a, b, 64, s1, s2);
    state.counters["crossings"] = found;
    SplineDestroy(a);
    SplineDestroy(b);
}
BENCHMARK(BM_SplineIntersect);

// Every pair of segments of the two polylines scanned at quality 2,
// crossed in the xy plane.
void BM_BruteForceCrossings(benchmark::State& state)
{
    QuillonBenchStarted();
    Spline* a = Wave(0.0);
    Spline* b = Wave(1.3);
    int found = 0;
    for (auto _ : state) {
        Sample pa, pb;
        SplineScan(a, Collect, &pa, 2);
        SplineScan(b, Collect, &pb, 2);
        found = 0;
        for (size_t i = 1; i < pa.p.size(); ++i)
            for (size_t j = 1; j < pb.p.size(); ++j) {
                const auto &p0 = pa.p[i - 1], &p1 = pa.p[i], &q0 = pb.p[j - 1], &q1 = pb.p[j];
                const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
                const double ex = q1[0] - q0[0], ey = q1[1] - q0[1];
                const double den = dx * ey - dy * ex;
                if (den == 0.0)
                    continue;
                const double t = ((q0[0] - p0[0]) * ey - (q0[1] - p0[1]) * ex) / den;
                const double u = ((q0[0] - p0[0]) * dy - (q0[1] - p0[1]) * dx) / den;
                found += t >= 0.0 && t < 1.0 && u >= 0.0 && u < 1.0;
            }
    }
    state.counters["crossings"] = found;
    SplineDestroy(a);
    SplineDestroy(b);
}
BENCHMARK(BM_BruteForceCrossings);

} // namespace
