// math_vec.cpp -- scalars and vectors: tolerance, comparisons, rounding,
// angles, normalising and frames.
#include <sollum/mathvec.h>

#include <math.h>
#include <string.h>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

inline double Tol(double m)
{
    const double t = fabs(m) / MATH_TOLERANCE_DIVISOR;
    return t > MATH_TOLERANCE_FLOOR ? t : MATH_TOLERANCE_FLOOR;
}

inline double PairTol(double a, double b)
{
    const double fa = fabs(a), fb = fabs(b);
    return Tol(fa > fb ? fa : fb);
}

inline int CompareWith(double d, double t)
{
    return (d > -t) - (d < t);
}

template <class T>
inline double Dot(const T* a, const T* b)
{
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

} // namespace

double DTolerance(double x)
{
    return Tol(x);
}

int DCompare(double a, double b)
{
    return CompareWith(a - b, PairTol(a, b));
}

int FCompare(float a, float b)
{
    const float d = a - b;
    return CompareWith(d, PairTol(a, b));
}

int DVecEqual(const double* a, const double* b, int n)
{
    for (int i = n - 1; i >= 0; i--)
        if (DCompare(a[i], b[i]) != 0)
            return 0;
    return 1;
}

int FVecEqual(const float* a, const float* b, int n)
{
    for (int i = n - 1; i >= 0; i--)
        if (DCompare(a[i], b[i]) != 0)
            return 0;
    return 1;
}

double VTolerance(const double* v)
{
    double m = fabs(v[0]);
    if (fabs(v[1]) > m)
        m = fabs(v[1]);
    if (fabs(v[2]) > m)
        m = fabs(v[2]);
    return Tol(m);
}

double VToleranceF(const float* v)
{
    const double d[3] = {v[0], v[1], v[2]};
    return VTolerance(d);
}

int IEEEFloatTest(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7f800000u) != 0x7f800000u)
        return 0;
    return (bits & 0x007fffffu) ? -1 : 1;
}

int Dnint(double x)
{
    return static_cast<int>(lrint(x));
}

int Fnint(float x)
{
    return static_cast<int>(lrintf(x));
}

double DFract(double x)
{
    if (fabs(x) >= 4503599627370496.0) // 2^52
        return 0.0;
    return x - floor(x);
}

float FFract(float x)
{
    if (fabsf(x) >= 8388608.0f) // 2^23
        return 0.0f;
    return x - floorf(x);
}

double XYAngle(double x, double y)
{
    double r;
    if (x != 0.0 || isnan(x))
        r = atan(y / x);
    else
        r = y > 0.0 ? kHalfPi : -kHalfPi;
    if (x < 0.0)
        r += y < 0.0 ? -kPi : kPi;
    return r;
}

void VectorToPolar(const double* v, double* heading, double* pitch)
{
    const double x = v[0], y = v[1], z = v[2];
    if (x == 0.0 && z == 0.0) {
        *heading = 0.0;
        *pitch = y < 0.0 ? kHalfPi : (y > 0.0 ? -kHalfPi : 0.0);
        return;
    }
    if (z == 0.0) {
        *heading = x > 0.0 ? kHalfPi : -kHalfPi;
    } else {
        *heading = atan(x / z);
        if (z < 0.0)
            *heading -= kPi;
    }
    const double r = sqrt(x * x + z * z);
    if (r == 0.0)
        *pitch = y < 0.0 ? kHalfPi : -kHalfPi;
    else
        *pitch = -atan(y / r);
}

void VectorToPolarF(const float* v, float* heading, float* pitch)
{
    const float x = v[0], y = v[1], z = v[2];
    const float halfPi = static_cast<float>(kHalfPi);
    if (x == 0.0f && z == 0.0f) {
        *heading = 0.0f;
        *pitch = y < 0.0f ? halfPi : (y > 0.0f ? -halfPi : 0.0f);
        return;
    }
    if (z == 0.0f) {
        *heading = x > 0.0f ? halfPi : -halfPi;
    } else {
        const float q = x / z;
        double h = atan(q);
        if (z < 0.0f)
            h -= kPi;
        *heading = static_cast<float>(h);
    }
    const float r = sqrtf(x * x + z * z);
    if (r == 0.0f) {
        *pitch = y < 0.0f ? halfPi : -halfPi;
    } else {
        const float q = y / r;
        *pitch = static_cast<float>(-atan(q));
    }
}

void VectorToAngles(const double* v, double* a)
{
    a[1] = asin(v[1]);
    const double s = sqrt(1.0 - v[1] * v[1]);
    if (s == 0.0) {
        a[0] = 0.0;
        return;
    }
    const double c = v[2] / s;
    if (c >= 1.0) {
        a[0] = kPi;
    } else if (c <= -1.0) {
        a[0] = 0.0;
    } else {
        const double t = acos(c);
        a[0] = kPi + (v[0] < 0.0 ? -t : t);
    }
}

void VectorToAnglesF(const float* v, double* a)
{
    const double d[3] = {v[0], v[1], v[2]};
    VectorToAngles(d, a);
}

void AnglesToVector(const double* a, double* v)
{
    v[0] = -sin(a[0]) * cos(a[1]);
    v[1] = sin(a[1]);
    v[2] = -cos(a[0]) * cos(a[1]);
}

double AngleVectors(const double* a, const double* b)
{
    const double la = sqrt(Dot(a, a));
    const double lb = sqrt(Dot(b, b));
    if (la < Tol(la) || lb < Tol(lb))
        return 0.0;
    double c = Dot(a, b) / (la * lb);
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return acos(c);
}

void SquareToCircle(float* px, float* py)
{
    const float x = *px, y = *py;
    const float q = 0.7853982f;
    float r, phi;
    if (x > -y) {
        if (x > y) {
            r = x;
            phi = q * (y / x);
        } else {
            r = y;
            phi = q * (2.0f - x / y);
        }
    } else {
        if (y > x) {
            r = -x;
            phi = q * (4.0f + y / x);
        } else {
            r = -y;
            phi = y != 0.0f ? q * (6.0f - x / y) : 0.0f;
        }
    }
    *px = r * cosf(phi);
    *py = r * sinf(phi);
}

double FauxSin(double x)
{
    const double c = 2.4674011002723395;
    const double k = 0.6741915533174536;
    const double r = static_cast<double>(fmodl(static_cast<long double>(x), 6.283185307179586L));
    if (r <= kPi) {
        const double a = r > kHalfPi ? kPi - r : r;
        return a * (a - c) / (a * k - c);
    }
    const double b = r - kPi;
    const double a = b > kHalfPi ? kPi - b : b;
    return -(a * (a - c) / (a * k - c));
}

int VNormalize(double* v)
{
    const double s = Dot(v, v);
    if (!(s > 0.0))
        return 0;
    const double f = 1.0 / sqrt(s);
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
    return 1;
}

int VNormalizeF(float* v)
{
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(s > 0.0f))
        return 0;
    const double f = 1.0 / sqrt(double(s));
    v[0] = static_cast<float>(v[0] * f);
    v[1] = static_cast<float>(v[1] * f);
    v[2] = static_cast<float>(v[2] * f);
    return 1;
}

int VNormalized(double* out, const double* in)
{
    const double s = Dot(in, in);
    if (!(s > 0.0))
        return 0;
    const double f = 1.0 / sqrt(s);
    out[0] = in[0] * f;
    out[1] = in[1] * f;
    out[2] = in[2] * f;
    return 1;
}

int VNormalizedF(float* out, const float* in)
{
    const float s = in[0] * in[0] + in[1] * in[1] + in[2] * in[2];
    if (!(s > 0.0f))
        return 0;
    const double f = 1.0 / sqrt(double(s));
    out[0] = static_cast<float>(in[0] * f);
    out[1] = static_cast<float>(in[1] * f);
    out[2] = static_cast<float>(in[2] * f);
    return 1;
}

double VMagDir(double* v)
{
    const double s = Dot(v, v);
    if (!(s > 0.0))
        return 0.0;
    const double m = sqrt(s);
    const double f = 1.0 / m;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
    return m;
}

float VMagDirF(float* v)
{
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(s > 0.0f))
        return 0.0f;
    const double m = sqrt(double(s));
    const double f = 1.0 / m;
    v[0] = static_cast<float>(v[0] * f);
    v[1] = static_cast<float>(v[1] * f);
    v[2] = static_cast<float>(v[2] * f);
    return static_cast<float>(m);
}

void VSetLength(double* v, double length)
{
    if (length == 0.0)
        return;
    const double f = length / sqrt(Dot(v, v));
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
}

void VOrthogonalize(double* v, const double* n)
{
    const double d = Dot(v, n);
    v[0] -= n[0] * d;
    v[1] -= n[1] * d;
    v[2] -= n[2] * d;
}

void VOrthogonalizeF(float* v, const float* n)
{
    const double d = Dot(v, n);
    v[0] = static_cast<float>(v[0] - n[0] * d);
    v[1] = static_cast<float>(v[1] - n[1] * d);
    v[2] = static_cast<float>(v[2] - n[2] * d);
}

namespace {

template <class T>
int ScalePerp(T* v, const T* n)
{
    const double d = Dot(v, n);
    const double m = Dot(n, n);
    if (d != 0.0) {
        const double f = m / d;
        for (int i = 0; i < 3; i++)
            v[i] = static_cast<T>(v[i] * f);
        return 1;
    }
    if (m == 0.0 && (v[0] != 0 || v[1] != 0 || v[2] != 0)) {
        v[0] = v[1] = v[2] = 0;
        return 1;
    }
    return 0;
}

} // namespace

int VScalePerp(double* v, const double* n)
{
    return ScalePerp(v, n);
}

int VScalePerpF(float* v, const float* n)
{
    return ScalePerp(v, n);
}

int VCrossNormal(double* out, const double* a, const double* b, const double* c)
{
    const double e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double f[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    out[0] = e[1] * f[2] - e[2] * f[1];
    out[1] = e[2] * f[0] - e[0] * f[2];
    out[2] = e[0] * f[1] - e[1] * f[0];
    return VNormalize(out);
}

int VCrossNormalF(float* out, const float* a, const float* b, const float* c)
{
    const float e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float f[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    out[0] = e[1] * f[2] - e[2] * f[1];
    out[1] = e[2] * f[0] - e[0] * f[2];
    out[2] = e[0] * f[1] - e[1] * f[0];
    return VNormalizeF(out);
}

void NUVBasis(const double* n, double* u, double* v)
{
    VOrthogonalize(u, n);
    VNormalize(u);
    for (int pass = 0; pass < 2; pass++) {
        VOrthogonalize(v, u);
        VOrthogonalize(v, n);
    }
    VNormalize(v);
}

void NUVBasisF(const float* n, float* u, float* v)
{
    VOrthogonalizeF(u, n);
    VNormalizeF(u);
    for (int pass = 0; pass < 2; pass++) {
        VOrthogonalizeF(v, u);
        VOrthogonalizeF(v, n);
    }
    VNormalizeF(v);
}

int UVGradient(const float* p0, const float* p1, const float* p2, const float* uv0, const float* uv1,
               const float* uv2, float* dPdu, float* dPdv)
{
    const double s0 = double(uv0[0]) - uv2[0], t0 = double(uv0[1]) - uv2[1];
    const double s1 = double(uv1[0]) - uv2[0], t1 = double(uv1[1]) - uv2[1];
    const double d = s0 * t1 - s1 * t0;
    if (d == 0.0)
        return 0;
    for (int i = 0; i < 3; i++) {
        const double e0 = double(p0[i]) - p2[i];
        const double e1 = double(p1[i]) - p2[i];
        dPdu[i] = static_cast<float>((t1 * e0 - t0 * e1) / d);
        dPdv[i] = static_cast<float>((s0 * e1 - s1 * e0) / d);
    }
    return 1;
}

void AxisGetVector(int axis, double* v)
{
    if (axis < 0 || axis > 2)
        return;
    v[0] = v[1] = v[2] = 0.0;
    v[axis] = 1.0;
}
