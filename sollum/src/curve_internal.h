// curve_internal.h -- de Casteljau steps on one coordinate of a Bezier
// segment, shared by the curve, patch and line-crossing code.
#pragma once

// Split of the coefficients p0..p3 at t (s = 1 - t) into q[0..6].
inline void SplitScalar(double p0, double p1, double p2, double p3, double t, double s, double* q)
{
    q[0] = p0;
    q[1] = s * p0 + t * p1;
    q[2] = s * s * p0 + 2.0 * t * s * p1 + t * t * p2;
    q[3] = s * s * s * p0 + 3.0 * t * s * s * p1 + 3.0 * t * t * s * p2 + t * t * t * p3;
    q[4] = s * s * p1 + 2.0 * t * s * p2 + t * t * p3;
    q[5] = s * p2 + t * p3;
    q[6] = p3;
}

// The coefficients d[0..3] cut to the piece [t0, t1], in place: the part
// after t0, then its part before (t1 - t0) / (1 - t0) (or before 1 when
// 1 - t0 is not positive).
inline void TrimScalar(double* d, double t0, double t1)
{
    const double s0 = 1.0 - t0;
    const double r0 =
        s0 * s0 * s0 * d[0] + 3.0 * t0 * s0 * s0 * d[1] + 3.0 * t0 * t0 * s0 * d[2] + t0 * t0 * t0 * d[3];
    const double r1 = s0 * s0 * d[1] + 2.0 * t0 * s0 * d[2] + t0 * t0 * d[3];
    const double r2 = s0 * d[2] + t0 * d[3];
    const double r3 = d[3];
    const double u = s0 > 0.0 ? (t1 - t0) / s0 : 1.0;
    const double v = 1.0 - u;
    d[0] = r0;
    d[1] = v * r0 + u * r1;
    d[2] = v * v * r0 + 2.0 * u * v * r1 + u * u * r2;
    d[3] = v * v * v * r0 + 3.0 * u * v * v * r1 + 3.0 * u * u * v * r2 + u * u * u * r3;
}
