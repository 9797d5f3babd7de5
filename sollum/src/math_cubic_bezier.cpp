// math_cubic_bezier.cpp -- Bezier segments of four control points:
// evaluation, de Casteljau splitting and trimming.
#include <sollum/curvecubic.h>

#include "math_cubic_internal.h"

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
