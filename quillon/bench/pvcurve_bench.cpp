// Costs of the curve tools: CurveFitting from 1,000 to 100,000 points (it
// should grow linearly), with its residual beside that of a recursive
// least-squares Bezier fit; GregPatchEval0 per call against the plain
// bicubic patch evaluation.
#include <benchmark/benchmark.h>

#include <math.h>

#include <array>
#include <vector>

#include <sollum/curvecubic.h>
#include <sollum/curvepatch.h>

#include <quillon/pvcurve.h>
#include <quillon/pvmathspline.h>

namespace {

using P3 = std::array<double, 3>;

std::vector<P3> Stroke(int n)
{
    std::vector<P3> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        p[static_cast<size_t>(i)] = {40.0 * t, sin(25.0 * t) + 0.3 * cos(61.0 * t), 2.0 * t * t};
    }
    return p;
}

double D2(const double* a, const double* b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// The squared distances of the inputs to samples of the curve (in order),
// matched by a forward walk.
double Residual(const std::vector<P3>& in, const std::vector<P3>& samples)
{
    double sum = 0.0;
    size_t at = 0;
    for (const P3& p : in) {
        double d = D2(p.data(), samples[at].data());
        while (at + 1 < samples.size()) {
            const double next = D2(p.data(), samples[at + 1].data());
            if (!(next <= d))
                break;
            d = next;
            ++at;
        }
        sum += d;
    }
    return sum;
}

// Samples of the curve through the control points (chord tangents).
std::vector<P3> CurveSamples(const std::vector<P3>& control)
{
    std::vector<P3> s;
    const int n = static_cast<int>(control.size());
    for (int k = 0; k + 1 < n; ++k) {
        Cubic c;
        CubicEncodeV(&c, reinterpret_cast<const double(*)[3]>(control.data()), n, k);
        for (int j = 0; j < 32; ++j) {
            P3 p;
            CubicEval0(&c, j / 32.0, p.data());
            s.push_back(p);
        }
    }
    s.push_back(control.back());
    return s;
}

// One least-squares Bezier per stretch, split at its worst point while the
// worst squared distance exceeds the tolerance.
void FitBezier(const std::vector<P3>& in, size_t a, size_t b, double tolerance, std::vector<P3>& samples,
               int& segments)
{
    std::vector<double> t(b - a + 1, 0.0);
    for (size_t i = a + 1; i <= b; ++i)
        t[i - a] = t[i - a - 1] + sqrt(D2(in[i].data(), in[i - 1].data()));
    const double total = t.back() > 0.0 ? t.back() : 1.0;
    for (double& x : t)
        x /= total;
    const P3& p0 = in[a];
    const P3& p3 = in[b];
    double c11 = 0, c12 = 0, c22 = 0, x1[3] = {}, x2[3] = {};
    for (size_t i = a; i <= b; ++i) {
        const double u = t[i - a], s = 1.0 - u;
        const double b0 = s * s * s, b1 = 3 * u * s * s, b2 = 3 * u * u * s, b3 = u * u * u;
        c11 += b1 * b1;
        c12 += b1 * b2;
        c22 += b2 * b2;
        for (int k = 0; k < 3; ++k) {
            const double r = in[i][k] - b0 * p0[k] - b3 * p3[k];
            x1[k] += b1 * r;
            x2[k] += b2 * r;
        }
    }
    const double det = c11 * c22 - c12 * c12;
    P3 p1, p2;
    for (int k = 0; k < 3; ++k) {
        p1[k] = fabs(det) > 1e-12 ? (x1[k] * c22 - x2[k] * c12) / det : p0[k] + (p3[k] - p0[k]) / 3.0;
        p2[k] = fabs(det) > 1e-12 ? (c11 * x2[k] - c12 * x1[k]) / det : p0[k] + 2.0 * (p3[k] - p0[k]) / 3.0;
    }
    double worst = 0.0;
    size_t split = a;
    for (size_t i = a; i <= b; ++i) {
        const double u = t[i - a], s = 1.0 - u;
        P3 q;
        for (int k = 0; k < 3; ++k)
            q[k] = s * s * s * p0[k] + 3 * u * s * s * p1[k] + 3 * u * u * s * p2[k] + u * u * u * p3[k];
        const double d = D2(q.data(), in[i].data());
        if (d > worst) {
            worst = d;
            split = i;
        }
    }
    if (worst > tolerance && b - a > 3 && split > a && split < b) {
        FitBezier(in, a, split, tolerance, samples, segments);
        FitBezier(in, split, b, tolerance, samples, segments);
        return;
    }
    ++segments;
    Cubic c;
    CubicBezier(&c, p0.data(), p1.data(), p2.data(), p3.data());
    for (int j = 0; j < 32; ++j) {
        P3 p;
        CubicEval0(&c, j / 32.0, p.data());
        samples.push_back(p);
    }
}

void BM_CurveFitting(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<P3> in = Stroke(n);
    std::vector<P3> out(static_cast<size_t>(n / 2 + 1));
    int k = 0;
    for (auto _ : state) {
        k = CurveFitting(reinterpret_cast<double(*)[3]>(out.data()),
                         reinterpret_cast<const double(*)[3]>(in.data()), n);
        benchmark::DoNotOptimize(out.data());
    }
    out.resize(static_cast<size_t>(k));
    std::vector<P3> reference;
    int segments = 0;
    FitBezier(in, 0, in.size() - 1, 1e-4, reference, segments);
    reference.push_back(in.back());
    state.counters["points"] = k;
    state.counters["residual"] = Residual(in, CurveSamples(out));
    state.counters["lsqSegments"] = segments;
    state.counters["lsqResidual"] = Residual(in, reference);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CurveFitting)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

GregPatch* Quad()
{
    auto line = [](P3 a, P3 b, double lift) {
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
    };
    const Cubic a = line({0, 0, 0}, {1, 0, 0}, 0.3), b = line({1, 0, 0}, {1, 1, 0}, 0.0),
                c = line({1, 1, 0}, {0, 1, 0}, -0.2), d = line({0, 1, 0}, {0, 0, 0}, 0.1);
    return GregPatchNewQuad(&a, &b, &c, &d);
}

void BM_GregPatchEval0(benchmark::State& state)
{
    GregPatch* g = Quad();
    double out[3];
    double u = 0.1;
    for (auto _ : state) {
        GregPatchEval0(g, u, 0.6, out);
        benchmark::DoNotOptimize(out);
        u = u > 0.9 ? 0.1 : u + 0.01;
    }
    GregPatchDestroy(g);
}
BENCHMARK(BM_GregPatchEval0);

void BM_BicubicPatchEval0(benchmark::State& state)
{
    GregPatch* g = Quad();
    Vector net[16];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            net[i][k] = g->p[i][k];
    double out[3];
    double u = 0.1;
    for (auto _ : state) {
        CubicPatchEval0(CUBIC_BASIS_BEZIER, net, u, 0.6, out);
        benchmark::DoNotOptimize(out);
        u = u > 0.9 ? 0.1 : u + 0.01;
    }
    GregPatchDestroy(g);
}
BENCHMARK(BM_BicubicPatchEval0);

} // namespace
