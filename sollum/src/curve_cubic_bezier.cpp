// curve_cubic_bezier.cpp -- Bezier segments of four control points:
// evaluation, de Casteljau splitting and trimming.
#include <sollum/curvecubic.h>

#include <math.h>

#include "curve_internal.h"

namespace {

template <class P, class T>
void BezierEval0(const P* p, double t, T* out)
{
    const double t2 = t * t, t3 = t2 * t;
    for (int i = 0; i < 3; i++) {
        const double p0 = p[0][i], p1 = p[1][i], p2 = p[2][i], p3 = p[3][i];
        const double b = 3.0 * (p1 - p0);
        const double c = 3.0 * (p2 - p1) - b;
        const double d = p3 - p0 - b - c;
        out[i] = T(p0 + t * b + t2 * c + t3 * d);
    }
}

template <class P, class T>
void BezierEval1(const P* p, double t, T* out)
{
    const double s = 1.0 - t;
    for (int i = 0; i < 3; i++) {
        const double d0 = double(p[1][i]) - p[0][i];
        const double d1 = double(p[2][i]) - p[1][i];
        const double d2 = double(p[3][i]) - p[2][i];
        out[i] = T(3.0 * (s * s * d0 + 2.0 * t * s * d1 + t * t * d2));
    }
}

template <class P>
void BezierSplit(const P* p, double t, P* out)
{
    const double s = 1.0 - t;
    for (int i = 0; i < 3; i++) {
        double q[7];
        SplitScalar(p[0][i], p[1][i], p[2][i], p[3][i], t, s, q);
        for (int k = 0; k < 7; k++)
            out[k][i] = q[k];
    }
}

template <class P>
void BezierTrim(const P* p, double t0, double t1, P* out)
{
    for (int i = 0; i < 3; i++) {
        double d[4] = {p[0][i], p[1][i], p[2][i], p[3][i]};
        TrimScalar(d, t0, t1);
        for (int k = 0; k < 4; k++)
            out[k][i] = d[k];
    }
}

} // namespace

void CubicBezierEval0(const Vector* points, double t, double* out)
{
    BezierEval0(points, t, out);
}

void CubicBezierEval0F(const FVector* points, double t, float* out)
{
    BezierEval0(points, t, out);
}

void CubicBezierEval1(const Vector* points, double t, double* out)
{
    BezierEval1(points, t, out);
}

void CubicBezierEval1F(const FVector* points, double t, float* out)
{
    BezierEval1(points, t, out);
}

void CubicBezierSplit(const Vector* points, double t, Vector* out)
{
    BezierSplit(points, t, out);
}

void CubicBezierSplitF(const FVector* points, double t, FVector* out)
{
    BezierSplit(points, t, out);
}

void CubicBezierTrim(const Vector* points, double t0, double t1, Vector* out)
{
    BezierTrim(points, t0, t1, out);
}

void CubicBezierTrimF(const FVector* points, double t0, double t1, FVector* out)
{
    BezierTrim(points, t0, t1, out);
}

// ------------------------------------------------------------------ crossings with a line

namespace {

constexpr double kEps = 1e-10;
constexpr int kMaxClip = 128;
constexpr int kMaxHalving = 64;
constexpr int kMaxRoots = 16;
constexpr int kMaxOut = 4;

enum class Clip { None, Root, Halve };

// One Bezier clipping step on the distance coefficients d of the piece
// [t0, t1]. On Halve, d and [t0, t1] describe the piece it reached.
Clip ClipStep(double* d, double& t0, double& t1, double& root)
{
    for (int iter = 0; iter < kMaxClip; iter++) {
        if (d[0] > kEps && d[3] > kEps)
            return (d[1] < -kEps || d[2] < -kEps) ? Clip::Halve : Clip::None;
        if (d[0] < -kEps && d[3] < -kEps)
            return (d[1] > kEps || d[2] > kEps) ? Clip::Halve : Clip::None;

        // The convex hull of (i, d_i) cut with the zero line. A coefficient
        // within the tolerance of 0 lies on the line itself.
        double lo = 3.0, hi = 0.0;
        int onLine = 0;
        for (int i = 0; i < 4; i++) {
            if (fabs(d[i]) <= kEps) {
                onLine++;
                lo = fmin(lo, double(i));
                hi = fmax(hi, double(i));
            }
            for (int j = i + 1; j < 4; j++)
                if ((d[i] > 0.0 && d[j] < 0.0) || (d[i] < 0.0 && d[j] > 0.0)) {
                    const double x = i + (j - i) * d[i] / (d[i] - d[j]);
                    lo = fmin(lo, x);
                    hi = fmax(hi, x);
                }
        }
        if (onLine == 4) {
            // The piece lies on the line: one root, at the end nearer to it
            // (so that a touch on a halving point is found at the same
            // parameter from both sides), or at the middle.
            const double e0 = fabs(d[0]), e3 = fabs(d[3]);
            root = e0 < e3 ? t0 : (e3 < e0 ? t1 : 0.5 * (t0 + t1));
            return Clip::Root;
        }
        if (lo > hi)
            return Clip::None;
        const double fa = lo / 3.0, fd = hi / 3.0;
        const double n0 = t0 + fa * (t1 - t0), n1 = t0 + fd * (t1 - t0);
        if (n1 - n0 < kEps) {
            root = 0.5 * (n0 + n1);
            return Clip::Root;
        }
        TrimScalar(d, fa, fd);
        t0 = n0;
        t1 = n1;
        if (fa < 0.01 && fd > 0.99)
            return Clip::Halve;
    }
    return Clip::None;
}

struct Roots
{
    double t[kMaxRoots];
    int n = 0;
    void Add(double r)
    {
        if (n < kMaxRoots)
            t[n++] = r;
    }
};

void Search(const double* coeff, double t0, double t1, int depth, Roots& roots)
{
    double d[4] = {coeff[0], coeff[1], coeff[2], coeff[3]};
    double root = 0.0;
    const Clip r = ClipStep(d, t0, t1, root);
    if (r == Clip::Root) {
        roots.Add(root);
        return;
    }
    if (r == Clip::None || depth >= kMaxHalving)
        return;
    double q[7];
    SplitScalar(d[0], d[1], d[2], d[3], 0.5, 0.5, q);
    const double mid = 0.5 * (t0 + t1);
    Search(q, t0, mid, depth + 1, roots);
    Search(q + 3, mid, t1, depth + 1, roots);
}

inline bool Within(double x, double a, double b)
{
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    return (x >= lo || DCompare(x, lo) == 0) && (x <= hi || DCompare(x, hi) == 0);
}

} // namespace

int CubicBezierIntersectLine(const Vector* points, const double* a, const double* b, const AxisTest* test,
                             double* out)
{
    double ta[3], tb[3];
    if (test->flags & AXISTEST_ROTATED) {
        AxisTestMultiply(ta, test, a);
        AxisTestMultiply(tb, test, b);
    } else {
        for (int i = 0; i < 3; i++) {
            ta[i] = a[i];
            tb[i] = b[i];
        }
    }
    const int ix = test->first, iy = test->second;
    const double ax = ta[ix], ay = ta[iy], bx = tb[ix], by = tb[iy];
    double mx = ay - by, my = bx - ax;
    const double len = sqrt(mx * mx + my * my);
    if (len == 0.0)
        return 0;
    mx /= len;
    my /= len;
    const double e = -(ax * mx + ay * my);
    double d[4];
    for (int i = 0; i < 4; i++)
        d[i] = e + points[i][ix] * mx + points[i][iy] * my;

    Roots roots;
    Search(d, 0.0, 1.0, 0, roots);

    int n = 0;
    for (int r = 0; r < roots.n && n < kMaxOut; r++) {
        const double t = roots.t[r];
        const double s = 1.0 - t;
        const double w[4] = {s * s * s, 3.0 * t * s * s, 3.0 * t * t * s, t * t * t};
        double x = 0.0, y = 0.0;
        for (int i = 0; i < 4; i++) {
            x += w[i] * points[i][ix];
            y += w[i] * points[i][iy];
        }
        if (!Within(x, ax, bx) || !Within(y, ay, by))
            continue;
        bool repeat = false;
        for (int k = 0; k < n; k++)
            repeat = repeat || DCompare(out[k], t) == 0;
        if (!repeat)
            out[n++] = t;
    }
    return n;
}
