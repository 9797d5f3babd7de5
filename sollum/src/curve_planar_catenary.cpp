// curve_planar_catenary.cpp -- the hanging rope of a given length between two points.
//
// With x the horizontal offset from the lowest point, the rope is
// y = (cosh(kx) - 1) / k and its arc length from the lowest point is
// s = sinh(kx) / k. For ends a span h apart horizontally and a rise v apart
// vertically, a rope of length L > sqrt(h^2 + v^2) satisfies
// sqrt(L^2 - v^2) = (2/k) sinh(kh/2), and the middle of the span lies at
// x = atanh(v / L) / k.
#include <sollum/curveplanar.h>

#include <math.h>

namespace {

// (sinh(z) - z) / z, accurate also for small z.
double SinhcMinusOne(double z)
{
    if (fabs(z) < 1e-2) {
        const double z2 = z * z;
        return z2 / 6.0 * (1.0 + z2 / 20.0 * (1.0 + z2 / 42.0 * (1.0 + z2 / 72.0)));
    }
    return (sinh(z) - z) / z;
}

// The z > 0 with sinh(z) / z = 1 + rho, rho > 0, by bisection.
double SolveSinhc(double rho)
{
    double lo = 0.0, hi = 1.0;
    while (SinhcMinusOne(hi) < rho && hi < 1024.0)
        hi *= 2.0;
    for (int i = 0; i < 2000; i++) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            break;
        if (SinhcMinusOne(mid) < rho)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// (cosh(kx) - 1) / k without cancellation.
inline double Height(double k, double x)
{
    const double h = sinh(0.5 * k * x);
    return 2.0 * h * h / k;
}

} // namespace

void InitCatenary(Catenary* c, const float* a, const float* b, double length, int upAxis)
{
    if (upAxis < 0 || upAxis > 2)
        upAxis = 1;
    const bool ordered = b[upAxis] >= a[upAxis];
    const float* low = ordered ? a : b;
    const float* high = ordered ? b : a;
    float dir[3];
    for (int i = 0; i < 3; i++) {
        c->low[i] = low[i];
        c->high[i] = high[i];
        dir[i] = high[i] - low[i];
    }
    c->upAxis = upAxis;
    c->length = length;
    c->rise = double(float(high[upAxis] - low[upAxis]));
    dir[upAxis] = 0.0f;
    const float sum = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    const double root = sqrt(double(sum));
    c->span = root;
    for (int i = 0; i < 3; i++)
        c->direction[i] = sum > 0.0f ? float(dir[i] / root) : dir[i];

    c->sag = 0.0;
    c->q = 0.0;
    c->curvature = 0.0;
    const double h = c->span, v = c->rise, L = length;
    const double chord2 = L * L - v * v;
    // A rope no longer than the straight distance, or hanging straight down
    // between ends above each other, is the straight segment.
    if (!(h > 0.0) || !(L > 0.0) || !(chord2 > h * h))
        return;

    const double chord = sqrt(chord2);
    const double rho = (chord2 - h * h) / (h * (chord + h));
    const double z = SolveSinhc(rho);
    const double k = 2.0 * z / h;
    const double x1 = atanh(v / L) / k - 0.5 * h; // the low end from the lowest point
    const double depth = Height(k, x1);
    c->curvature = k;
    c->q = sinh(k * x1) / k;
    c->sag = x1 < 0.0 ? depth : -depth;
}

double EvalCatenary(const Catenary* c, double s, double* out)
{
    const int up = c->upAxis;
    const double k = c->curvature;
    if (!(k > 0.0)) {
        const double dist = sqrt(c->span * c->span + c->rise * c->rise);
        const double f = dist > 0.0 ? s / dist : 0.0;
        for (int i = 0; i < 3; i++)
            out[i] = c->low[i] + (double(c->high[i]) - c->low[i]) * f;
        return c->rise * f;
    }
    const double x = asinh(k * s) / k;
    const double x1 = asinh(k * c->q) / k;
    const double along = x - x1;
    for (int i = 0; i < 3; i++)
        out[i] = c->low[i] + double(c->direction[i]) * along;
    const double y = Height(k, x);
    out[up] = double(c->low[up]) - fabs(c->sag) + y;
    return y;
}
