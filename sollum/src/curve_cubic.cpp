// curve_cubic.cpp -- cubic curve segments: fitting, evaluation, length,
// tension, nearest point, arcs, tangent choice, and the blend weights.
#include <sollum/curvecubic.h>

#include <math.h>

#include <initializer_list>

#include "geom_internal.h"

using geom::Cross;
using geom::Dot;

namespace {

constexpr double kPi = 3.141592653589793;

// The squared speed |b + 2ct + 3dt^2|^2, expanded.
inline double SpeedSquared(const Cubic* c, double t)
{
    const double bb = Dot(c->b, c->b), bc = Dot(c->b, c->c), cc = Dot(c->c, c->c);
    const double bd = Dot(c->b, c->d), cd = Dot(c->c, c->d), dd = Dot(c->d, c->d);
    const double t2 = t * t;
    const double s = bb + 4.0 * t * bc + t2 * (4.0 * cc + 6.0 * bd) + 12.0 * t2 * t * cd + 9.0 * t2 * t2 * dd;
    return s > 0.0 ? s : 0.0; // rounding may dip below 0 where the speed vanishes
}

template <class T>
void FitInto(Cubic* c, const T* p0, const T* p1, const T* t0, const T* t1)
{
    for (int i = 0; i < 3; i++) {
        const T a = p0[i];
        const T b = t0[i];
        const T cc = T(3) * (p1[i] - p0[i]) - T(2) * t0[i] - t1[i];
        const T d = T(2) * (p0[i] - p1[i]) + t0[i] + t1[i];
        c->a[i] = a;
        c->b[i] = b;
        c->c[i] = cc;
        c->d[i] = d;
    }
}

template <class T>
void BezierInto(Cubic* c, const T* p0, const T* p1, const T* p2, const T* p3)
{
    for (int i = 0; i < 3; i++) {
        const T a = p0[i];
        const T b = T(3) * (p1[i] - p0[i]);
        const T cc = T(3) * (p0[i] - T(2) * p1[i] + p2[i]);
        const T d = p3[i] - p0[i] + T(3) * (p1[i] - p2[i]);
        c->a[i] = a;
        c->b[i] = b;
        c->c[i] = cc;
        c->d[i] = d;
    }
}

template <class T>
void GetBezierInto(const Cubic* c, T* p0, T* p1, T* p2, T* p3)
{
    for (int i = 0; i < 3; i++) {
        const double q0 = c->a[i];
        const double q1 = q0 + c->b[i] / 3.0;
        const double q2 = c->c[i] / 3.0 - q0 + 2.0 * q1;
        const double q3 = 3.0 * (q2 - q1) + c->d[i] + q0;
        p0[i] = T(q0);
        p1[i] = T(q1);
        p2[i] = T(q2);
        p3[i] = T(q3);
    }
}

template <class T>
void Eval0Into(const Cubic* c, double t, T* out)
{
    const double t2 = t * t, t3 = t2 * t;
    for (int i = 0; i < 3; i++)
        out[i] = T(c->a[i] + c->b[i] * t + c->c[i] * t2 + c->d[i] * t3);
}

template <class T>
void Eval1Into(const Cubic* c, double t, T* out)
{
    const double t2 = t * t;
    for (int i = 0; i < 3; i++)
        out[i] = T(c->b[i] + 2.0 * c->c[i] * t + 3.0 * c->d[i] * t2);
}

template <class T>
void Eval2Into(const Cubic* c, double t, T* out)
{
    for (int i = 0; i < 3; i++)
        out[i] = T(2.0 * c->c[i] + 6.0 * c->d[i] * t);
}

} // namespace

void CubicFit(Cubic* c, const double* p0, const double* p1, const double* t0, const double* t1)
{
    FitInto(c, p0, p1, t0, t1);
}

void CubicFitF(Cubic* c, const float* p0, const float* p1, const float* t0, const float* t1)
{
    FitInto(c, p0, p1, t0, t1);
}

void CubicBezier(Cubic* c, const double* p0, const double* p1, const double* p2, const double* p3)
{
    BezierInto(c, p0, p1, p2, p3);
}

void CubicBezierF(Cubic* c, const float* p0, const float* p1, const float* p2, const float* p3)
{
    BezierInto(c, p0, p1, p2, p3);
}

void CubicGetBezier(const Cubic* c, double* p0, double* p1, double* p2, double* p3)
{
    GetBezierInto(c, p0, p1, p2, p3);
}

void CubicGetBezierF(const Cubic* c, float* p0, float* p1, float* p2, float* p3)
{
    GetBezierInto(c, p0, p1, p2, p3);
}

void CubicEval0(const Cubic* c, double t, double* out)
{
    Eval0Into(c, t, out);
}

void CubicEval0F(const Cubic* c, double t, float* out)
{
    Eval0Into(c, t, out);
}

void CubicEval1(const Cubic* c, double t, double* out)
{
    Eval1Into(c, t, out);
}

void CubicEval1F(const Cubic* c, double t, float* out)
{
    Eval1Into(c, t, out);
}

void CubicEval2(const Cubic* c, double t, double* out)
{
    Eval2Into(c, t, out);
}

void CubicEval2F(const Cubic* c, double t, float* out)
{
    Eval2Into(c, t, out);
}

double CubicArcLength(const Cubic* c, double t0, double t1)
{
    constexpr double kStep = 0.05;
    if (t0 < 0.0)
        t0 = 0.0;
    if (t1 > 1.0)
        t1 = 1.0;
    if (!(t0 < t1))
        return 0.0;
    double sum = 0.0;
    double t = t0;
    double speed = sqrt(SpeedSquared(c, t));
    while (t <= t1 - kStep) {
        sum += kStep * speed;
        t += kStep;
        speed = sqrt(SpeedSquared(c, t));
    }
    return sum + (t1 - t) * speed;
}

void CubicTension(Cubic* c, double k)
{
    if (k == 1.0)
        return;
    for (int i = 0; i < 3; i++) {
        const double p0 = c->a[i];
        const double p1 = c->a[i] + c->b[i] + c->c[i] + c->d[i];
        const double t0 = k * c->b[i];
        const double t1 = k * (c->b[i] + 2.0 * c->c[i] + 3.0 * c->d[i]);
        c->b[i] = t0;
        c->c[i] = 3.0 * (p1 - p0) - 2.0 * t0 - t1;
        c->d[i] = 2.0 * (p0 - p1) + t0 + t1;
    }
}

namespace {

// f(t) = (P(t) - q).P'(t) and its derivative |P'|^2 + (P - q).P''.
struct NearestState
{
    double diff[3], d1[3], d2[3];
    double f, df, dist2;
};

void Nearest(const Cubic* c, const double* q, double t, NearestState& s)
{
    double p[3];
    CubicEval0(c, t, p);
    CubicEval1(c, t, s.d1);
    CubicEval2(c, t, s.d2);
    for (int i = 0; i < 3; i++)
        s.diff[i] = p[i] - q[i];
    s.f = Dot(s.diff, s.d1);
    s.df = Dot(s.d1, s.d1) + Dot(s.diff, s.d2);
    s.dist2 = Dot(s.diff, s.diff);
}

double DistanceAt(const Cubic* c, const double* q, double t)
{
    double p[3];
    CubicEval0(c, t, p);
    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    return sqrt(Dot(d, d));
}

} // namespace

double CubicDistanceToPoint(const Cubic* c, const double* q, double* distance)
{
    constexpr double kEps = 1e-10;
    const double chord[3] = {c->b[0] + c->c[0] + c->d[0], c->b[1] + c->c[1] + c->d[1],
                             c->b[2] + c->c[2] + c->d[2]};
    const double chord2 = Dot(chord, chord);
    double t;
    if (chord2 > 0.0) {
        const double qa[3] = {q[0] - c->a[0], q[1] - c->a[1], q[2] - c->a[2]};
        t = Dot(qa, chord) / chord2;
    } else {
        // No chord to project on: start from the best of the ends and the middle.
        t = 0.0;
        double best = DistanceAt(c, q, 0.0);
        for (double cand : {0.5, 1.0}) {
            const double d = DistanceAt(c, q, cand);
            if (d < best) {
                best = d;
                t = cand;
            }
        }
    }

    NearestState s;
    Nearest(c, q, t, s);
    for (int n = 0; n < 100 && fabs(s.f) > kEps; n++) {
        if (s.dist2 < kEps)
            break;
        const double step = s.f / s.df;
        if (!isfinite(step) || fabs(step) < kEps)
            break; // a flat derivative gives no step; keep the current t
        t -= step;
        Nearest(c, q, t, s);
    }
    if (t < 0.0)
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    if (distance)
        *distance = DistanceAt(c, q, t);
    return t;
}

int CubicArc(Cubic* c, const double* p0, const double* p1, const double* centre)
{
    double u[3], v[3];
    for (int i = 0; i < 3; i++) {
        u[i] = p0[i] - centre[i];
        v[i] = p1[i] - centre[i];
    }
    const double theta = AngleVectors(u, v);
    if (DCompare(theta, 0.0) == 0 || DCompare(theta, kPi) == 0) {
        double q1[3], q2[3];
        for (int i = 0; i < 3; i++) {
            q1[i] = (2.0 * p0[i] + p1[i]) / 3.0;
            q2[i] = (p0[i] + 2.0 * p1[i]) / 3.0;
        }
        CubicBezier(c, p0, q1, q2, p1);
        return 0;
    }
    double n[3], d0[3], d1[3];
    Cross(n, u, v);
    Cross(d0, n, u);
    Cross(d1, n, v);
    VNormalize(d0);
    VNormalize(d1);
    const double half = theta / 2.0;
    const double k = 4.0 * (1.0 - cos(half)) / sin(half);
    const double k0 = sqrt(Dot(u, u)) * k, k1 = sqrt(Dot(v, v)) * k;
    double t0[3], t1[3];
    for (int i = 0; i < 3; i++) {
        t0[i] = k0 * d0[i];
        t1[i] = k1 * d1[i];
    }
    CubicFit(c, p0, p1, t0, t1);
    return 1;
}

void CubicTangents1(const double* p0, const double* p1, double* t0, double* t1)
{
    VNormalize(t0);
    VNormalize(t1);
    const double chord[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double k = Dot(t0, t1);
    const double c0 = Dot(chord, t0), c1 = Dot(chord, t1);
    const double den = 4.0 - k * k;
    const double alpha = (6.0 * c0 - 3.0 * k * c1) / den;
    const double beta = (6.0 * c1 - 3.0 * k * c0) / den;
    for (int i = 0; i < 3; i++) {
        t0[i] *= alpha;
        t1[i] *= beta;
    }
}

void CubicTangents2(const double* p0, const double* p1, double* t0, double* t1)
{
    const double back[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const double chord = sqrt(Dot(back, back));
    for (double* t : {t0, t1}) {
        const double len = sqrt(Dot(t, t));
        if (len == 0.0)
            continue;
        double scale = chord / len;
        for (int i = 0; i < 3; i++)
            t[i] *= scale;
        if (Dot(back, t) > 0.0)
            for (int i = 0; i < 3; i++)
                t[i] = -t[i];
    }
}

// ------------------------------------------------------------------ weights

void Hermite(double t, double* w)
{
    const double t2 = t * t, t3 = t2 * t;
    const double h = 3.0 * t2 - 2.0 * t3;
    w[0] = 1.0 - h;
    w[1] = h;
    w[2] = t - 2.0 * t2 + t3;
    w[3] = t3 - t2;
}

void CubicCoefficients(double t, double* w)
{
    const double t2 = t * t, t3 = t2 * t;
    w[0] = (-2.0 * t + 3.0 * t2 - t3) / 6.0;
    w[1] = (3.0 * (t3 - t) + 6.0 - 6.0 * t2) / 6.0;
    w[2] = (3.0 * (t2 - t3) + 6.0 * t) / 6.0;
    w[3] = (t3 - t) / 6.0;
}

double EaseFraction(const double* slopes, double x)
{
    if (x >= 1.0)
        return 1.0;
    if (x <= 0.0)
        return 0.0;
    const double x2 = x * x, x3 = x2 * x;
    return (3.0 * x2 - 2.0 * x3) + slopes[0] * (x - 2.0 * x2 + x3) + slopes[1] * (x3 - x2);
}

double EaseFracShape(const EaseShape* shape, double x)
{
    if (shape->flags & EASE_MIRROR) {
        x *= 2.0;
        if (x > 1.0)
            x = 2.0 - x;
    }
    if (shape->flags & EASE_REVERSE)
        x = 1.0 - x;
    const double slopes[2] = {shape->tangent0, shape->tangent1};
    return EaseFraction(slopes, x);
}
