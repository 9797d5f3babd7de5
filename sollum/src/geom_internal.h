// geom_internal.h -- small vector helpers shared by the geometry
// sources (axis tests, distances, boxes, primitives, plane fitting).
#pragma once

#include <math.h>

namespace geom {

template <class A, class B>
inline double Dot(const A* a, const B* b)
{
    return double(a[0]) * double(b[0]) + double(a[1]) * double(b[1]) + double(a[2]) * double(b[2]);
}

inline void Sub(double* out, const double* a, const double* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void Cross(double* out, const double* a, const double* b)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void Copy(double* out, const double* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

// out = m . v for a row-major 3x3 matrix acting on column vectors.
template <class V>
inline void Mul(double* out, const double* m, const V* v)
{
    const double x = double(v[0]), y = double(v[1]), z = double(v[2]);
    out[0] = m[0] * x + m[1] * y + m[2] * z;
    out[1] = m[3] * x + m[4] * y + m[5] * z;
    out[2] = m[6] * x + m[7] * y + m[8] * z;
}

inline double Tol(double m)
{
    const double t = fabs(m) / 3360000.0;
    return t > 1e-10 ? t : 1e-10;
}

} // namespace geom
