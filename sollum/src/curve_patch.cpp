// curve_patch.cpp -- bicubic patches in the Bezier, B-spline and Catmull-Rom
// bases: evaluation, basis conversion and Bezier trimming.
#include <sollum/curvepatch.h>

#include <string.h>

#include <sollum/mathmatrix.h>

#include "curve_internal.h"

namespace {

struct Basis
{
    double m[16];
};

constexpr Basis kBasis[3] = {
    // Bezier (Bernstein)
    {{-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0}},
    // uniform cubic B-spline
    {{-1.0 / 6, 1.0 / 2, -1.0 / 2, 1.0 / 6, 1.0 / 2, -1, 1.0 / 2, 0, -1.0 / 2, 0, 1.0 / 2, 0, 1.0 / 6,
      2.0 / 3, 1.0 / 6, 0}},
    // Catmull-Rom
    {{-1.0 / 2, 3.0 / 2, -3.0 / 2, 1.0 / 2, 1, -5.0 / 2, 2, -1.0 / 2, -1.0 / 2, 0, 1.0 / 2, 0, 0, 1, 0, 0}},
};

constexpr Basis kInverse[3] = {
    {{0, 0, 0, 1, 0, 0, 1.0 / 3, 1, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1, 1}},
    {{0, 2.0 / 3, -1, 1, 0, -1.0 / 3, 0, 1, 0, 2.0 / 3, 1, 1, 6, 11.0 / 3, 2, 1}},
    {{1, 1, -1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 6, 4, 2, 1}},
};

// Exact conversions between the B-spline and the Bezier basis.
constexpr double kBSplineToBezier[16] = {1.0 / 6, 2.0 / 3, 1.0 / 6, 0, 0, 2.0 / 3, 1.0 / 3, 0,
                                         0,       1.0 / 3, 2.0 / 3, 0, 0, 1.0 / 6, 2.0 / 3, 1.0 / 6};
constexpr double kBezierToBSpline[16] = {6, -7, 2, 0, 0, 2, -1, 0, 0, -1, 2, 0, 0, 2, -7, 6};

// Derivative weights: rows t^3, t^2, t, 1 are 0, 3 x row t^3, 2 x row t^2
// and row t of the basis.
constexpr Basis Derivative(const Basis& b)
{
    Basis d{};
    for (int i = 0; i < 4; i++) {
        d.m[i] = 0.0;
        d.m[4 + i] = 3.0 * b.m[i];
        d.m[8 + i] = 2.0 * b.m[4 + i];
        d.m[12 + i] = b.m[8 + i];
    }
    return d;
}

constexpr Basis kDerivative[3] = {Derivative(kBasis[0]), Derivative(kBasis[1]), Derivative(kBasis[2])};

static_assert(kDerivative[0].m[4] == -3 && kDerivative[0].m[9] == -12 && kDerivative[0].m[13] == 3,
              "Bezier derivative table");

inline bool ValidBasis(int basis)
{
    return basis >= 0 && basis <= 2;
}

inline void Weights(const double* m, double t, double* w)
{
    const double t2 = t * t, t3 = t2 * t;
    for (int i = 0; i < 4; i++)
        w[i] = m[i] * t3 + m[4 + i] * t2 + m[8 + i] * t + m[12 + i];
}

void Sum(const double* wu, const double* wv, const Vector* p, double* out)
{
    for (int i = 0; i < 3; i++) {
        double s = 0.0;
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                s += p[4 * j + k][i] * wv[j] * wu[k];
        out[i] = s;
    }
}

void Sum(const double* wu, const double* wv, const FVector* p, float* out)
{
    for (int i = 0; i < 3; i++) {
        float s = 0.0f;
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                s = float(double(s) + double(p[4 * j + k][i]) * wv[j] * wu[k]);
        out[i] = s;
    }
}

template <class P, class T>
void Eval(const double* mu, const double* mv, const P* patch, double u, double v, T* out)
{
    double wu[4], wv[4];
    Weights(mu, u, wu);
    Weights(mv, v, wv);
    Sum(wu, wv, patch, out);
}

template <class P, class T>
void EvalBuiltIn(const Basis* tu, const Basis* tv, int basis, const P* patch, double u, double v, T* out)
{
    if (!ValidBasis(basis)) {
        out[0] = out[1] = out[2] = T(0);
        return;
    }
    Eval(tu[basis].m, tv[basis].m, patch, u, v, out);
}

template <class P>
void Convert(int target, P* out, int source, const P* in)
{
    if (!ValidBasis(target) || !ValidBasis(source))
        return;
    double k[16], kt[16];
    if (source == CUBIC_BASIS_BSPLINE && target == CUBIC_BASIS_BEZIER) {
        memcpy(k, kBSplineToBezier, sizeof k);
    } else if (source == CUBIC_BASIS_BEZIER && target == CUBIC_BASIS_BSPLINE) {
        memcpy(k, kBezierToBSpline, sizeof k);
    } else {
        memcpy(k, kInverse[target].m, sizeof k);
        Matrix4Compose(k, kBasis[source].m);
    }
    memcpy(kt, k, sizeof kt);
    Matrix4Transpose(kt);

    double grid[3][16];
    for (int i = 0; i < 3; i++) {
        double g[16];
        for (int n = 0; n < 16; n++)
            g[n] = in[n][i];
        double r[16];
        memcpy(r, k, sizeof r);
        Matrix4Compose(r, g);
        Matrix4Compose(r, kt);
        memcpy(grid[i], r, sizeof r);
    }
    for (int n = 0; n < 16; n++)
        for (int i = 0; i < 3; i++)
            out[n][i] = grid[i][n];
}

// Trims the four points at stride apart, first, first + stride, ..., from
// src into dst.
template <class P>
void TrimLine(const P* src, P* dst, int first, int stride, double t0, double t1)
{
    for (int i = 0; i < 3; i++) {
        double d[4];
        for (int n = 0; n < 4; n++)
            d[n] = src[first + n * stride][i];
        TrimScalar(d, t0, t1);
        for (int n = 0; n < 4; n++)
            dst[first + n * stride][i] = d[n];
    }
}

template <class P>
void Trim(P* out, double umin, double umax, double vmin, double vmax, const P* in)
{
    const bool rows = !(umin == 0.0 && umax == 1.0);
    const bool cols = !(vmin == 0.0 && vmax == 1.0);
    if (!rows && !cols) {
        if (out != in)
            memmove(out, in, 16 * sizeof(P));
        return;
    }
    P temp[16];
    const P* src = in;
    if (rows) {
        P* dst = cols ? temp : out;
        for (int j = 0; j < 4; j++)
            TrimLine(src, dst, 4 * j, 1, umin, umax);
        src = dst;
    }
    if (cols)
        for (int k = 0; k < 4; k++)
            TrimLine(src, out, k, 4, vmin, vmax);
}

} // namespace

void CubicPatchEval0(int basis, const Vector* patch, double u, double v, double* out)
{
    EvalBuiltIn(kBasis, kBasis, basis, patch, u, v, out);
}

void CubicPatchEval0F(int basis, const FVector* patch, double u, double v, float* out)
{
    EvalBuiltIn(kBasis, kBasis, basis, patch, u, v, out);
}

void CubicPatchEval1u(int basis, const Vector* patch, double u, double v, double* out)
{
    EvalBuiltIn(kDerivative, kBasis, basis, patch, u, v, out);
}

void CubicPatchEval1uF(int basis, const FVector* patch, double u, double v, float* out)
{
    EvalBuiltIn(kDerivative, kBasis, basis, patch, u, v, out);
}

void CubicPatchEval1v(int basis, const Vector* patch, double u, double v, double* out)
{
    EvalBuiltIn(kBasis, kDerivative, basis, patch, u, v, out);
}

void CubicPatchEval1vF(int basis, const FVector* patch, double u, double v, float* out)
{
    EvalBuiltIn(kBasis, kDerivative, basis, patch, u, v, out);
}

void CubicPatchEval(const double* mu, const double* mv, const Vector* patch, double u, double v, double* out)
{
    Eval(mu, mv, patch, u, v, out);
}

void CubicPatchEvalF(const double* mu, const double* mv, const FVector* patch, double u, double v, float* out)
{
    Eval(mu, mv, patch, u, v, out);
}

void CubicPatchConvert(int target, Vector* out, int source, const Vector* in)
{
    Convert(target, out, source, in);
}

void CubicPatchConvertF(int target, FVector* out, int source, const FVector* in)
{
    Convert(target, out, source, in);
}

void CubicPatchBezierTrim(Vector* out, double umin, double umax, double vmin, double vmax, const Vector* in)
{
    Trim(out, umin, umax, vmin, vmax, in);
}

void CubicPatchBezierTrimF(FVector* out, double umin, double umax, double vmin, double vmax,
                           const FVector* in)
{
    Trim(out, umin, umax, vmin, vmax, in);
}
