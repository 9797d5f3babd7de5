// geom_dist.cpp -- distances, ray-triangle intersection and areas.
#include <sollum/geomdist.h>

#include <math.h>

#include "geom_internal.h"

using geom::Cross;
using geom::Dot;
using geom::Sub;

namespace {

constexpr double kEps = 1e-10;

inline double Dist(const double* a, const double* b)
{
    double d[3];
    Sub(d, a, b);
    return sqrt(Dot(d, d));
}

template <class T>
int InTriangle(const T* p, const T* a, const T* b, const T* c, T* s, T* t)
{
    T e3[3], f3[3], g3[3];
    for (int i = 0; i < 3; i++) {
        e3[i] = b[i] - a[i];
        f3[i] = c[i] - a[i];
        g3[i] = p[i] - a[i];
    }
    const T nx = e3[1] * f3[2] - e3[2] * f3[1];
    const T ny = e3[2] * f3[0] - e3[0] * f3[2];
    const T nz = e3[0] * f3[1] - e3[1] * f3[0];
    const T ax = fabs(nx), ay = fabs(ny), az = fabs(nz);
    int i0, i1; // the two kept coordinates, in x, y, z order
    if (ax > ay && ax > az) {
        i0 = 1;
        i1 = 2;
    } else if (ay >= ax && ay > az) {
        i0 = 0;
        i1 = 2;
    } else {
        i0 = 0;
        i1 = 1;
    }
    const T k = e3[i0] * f3[i1] - e3[i1] * f3[i0];
    *s = (g3[i0] * f3[i1] - g3[i1] * f3[i0]) / k;
    *t = (e3[i0] * g3[i1] - e3[i1] * g3[i0]) / k;
    return *s > 0 && *t > 0 && *s + *t <= 1;
}

} // namespace

int IntersectTriangle(const double* origin, const double* direction, const double* a, const double* b,
                      const double* c, int cull, double* t, double* u, double* v)
{
    double e1[3], e2[3], pv[3], tv[3], qv[3];
    Sub(e1, b, a);
    Sub(e2, c, a);
    Cross(pv, direction, e2);
    const double det = Dot(e1, pv);
    const double pl = sqrt(Dot(pv, pv));
    const double nd = pl != 0.0 ? det / pl : 0.0;
    if (cull) {
        if (nd < kEps)
            return 0;
        Sub(tv, origin, a);
        const double uu = Dot(tv, pv);
        *u = uu;
        if (uu < -kEps || uu > det + kEps)
            return 0;
        Cross(qv, tv, e1);
        const double vv = Dot(direction, qv);
        *v = vv;
        if (vv < -kEps || uu + vv > det + kEps)
            return 0;
        *t = Dot(e2, qv) / det;
        *u = uu / det;
        *v = vv / det;
        return 1;
    }
    if (nd > -kEps && nd < kEps)
        return 0;
    Sub(tv, origin, a);
    *u = Dot(tv, pv) / det;
    if (*u < -kEps || *u > 1.0000000001)
        return 0;
    Cross(qv, tv, e1);
    *v = Dot(direction, qv) / det;
    if (*v < -kEps || *u + *v > 1.0000000001)
        return 0;
    *t = Dot(e2, qv) / det;
    return 1;
}

int PointInTriangle(const double* p, const double* a, const double* b, const double* c, double* s, double* t)
{
    return InTriangle(p, a, b, c, s, t);
}

int PointInTriangleF(const float* p, const float* a, const float* b, const float* c, float* s, float* t)
{
    return InTriangle(p, a, b, c, s, t);
}

double DistancePointLine(const double* p, const double* q, const double* d, double* nearest)
{
    double dir[3] = {d[0], d[1], d[2]};
    VNormalize(dir);
    double w[3];
    Sub(w, p, q);
    const double h = Dot(w, dir);
    const double sq = Dot(w, w) - h * h;
    if (nearest)
        for (int i = 0; i < 3; i++)
            nearest[i] = q[i] + h * dir[i];
    return sq > 0.0 ? sqrt(sq) : 0.0;
}

double DistancePointLineSegment(const double* p, const double* a, const double* b, double* distance)
{
    double e[3], w[3];
    Sub(e, b, a);
    Sub(w, p, a);
    const double t = Dot(w, e) / Dot(e, e);
    if (distance) {
        if (t < 0.0) {
            *distance = sqrt(Dot(w, w));
        } else if (t > 1.0) {
            *distance = Dist(p, b);
        } else {
            const double r[3] = {w[0] - t * e[0], w[1] - t * e[1], w[2] - t * e[2]};
            *distance = sqrt(Dot(r, r));
        }
    }
    return t;
}

int DistanceRayLineSegment(const double* origin, const double* direction, const double* a, const double* b,
                           double* s, double* distance)
{
    double e[3], w[3], n[3];
    Sub(e, b, a);
    Cross(w, direction, e);
    Cross(n, w, direction);
    if (!(Dot(n, n) > 0.0))
        return -1;
    VNormalize(n);
    const double r = Dot(e, n);
    if (r == 0.0)
        return 0;
    double oa[3];
    Sub(oa, origin, a);
    const double sv = Dot(oa, n) / r;
    if (Dot(w, w) > 0.0)
        VNormalize(w);
    const double x[3] = {oa[0] - sv * e[0], oa[1] - sv * e[1], oa[2] - sv * e[2]};
    if (s)
        *s = sv;
    if (distance)
        *distance = fabs(Dot(x, w));
    return sv >= 0.0 && sv <= 1.0;
}

double DistanceLineSegments(const double* p0, const double* p1, const double* q0, const double* q1, double* s,
                            double* t)
{
    double u[3], v[3], w[3];
    Sub(u, p1, p0);
    Sub(v, q1, q0);
    Sub(w, p0, q0);
    const double a = Dot(u, u), b = Dot(u, v), c = Dot(v, v), d = Dot(u, w), e = Dot(v, w);
    const double D = a * c - b * b;
    double sN, sD = D, tN, tD = D;
    if (D < kEps) {
        sN = 0.0;
        sD = 1.0;
        tN = e;
        tD = c;
    } else {
        sN = b * e - c * d;
        tN = a * e - b * d;
        if (sN < 0.0) {
            sN = 0.0;
            tN = e;
            tD = c;
        } else if (sN > sD) {
            sN = sD;
            tN = e + b;
            tD = c;
        }
    }
    if (tN < 0.0) {
        tN = 0.0;
        if (-d < 0.0) {
            sN = 0.0;
        } else if (-d > a) {
            sN = sD;
        } else {
            sN = -d;
            sD = a;
        }
    } else if (tN > tD) {
        tN = tD;
        if (b - d < 0.0) {
            sN = 0.0;
        } else if (b - d > a) {
            sN = sD;
        } else {
            sN = b - d;
            sD = a;
        }
    }
    const double sc = sN / sD, tc = tN / tD;
    if (s)
        *s = sc;
    if (t)
        *t = tc;
    const double r[3] = {w[0] + sc * u[0] - tc * v[0], w[1] + sc * u[1] - tc * v[1],
                         w[2] + sc * u[2] - tc * v[2]};
    return Dot(r, r);
}

double DistPointToCircle(const double* p, const double* centre, double radius, double* nearest)
{
    double r[3];
    Sub(r, p, centre);
    const double len = sqrt(Dot(r, r));
    const double k = len != 0.0 ? radius / len : radius;
    double n[3];
    for (int i = 0; i < 3; i++)
        n[i] = centre[i] + k * r[i];
    if (nearest)
        geom::Copy(nearest, n);
    return Dist(p, n);
}

double DistPointToArc(const double* p, const double* centre, const double* a, const double* b,
                      double* nearest)
{
    double e[3], ac[3], bc[3], pc[3];
    Sub(e, b, a);
    Sub(ac, a, centre);
    Sub(bc, b, centre);
    Sub(pc, p, centre);
    const double ra = Dot(e, ac), rb = Dot(e, bc), rp = Dot(e, pc);
    double n[3];
    if (rp < ra) {
        geom::Copy(n, a);
    } else if (rp > rb) {
        geom::Copy(n, b);
    } else {
        const double radius = sqrt(Dot(ac, ac));
        const double len = sqrt(Dot(pc, pc));
        const double k = len != 0.0 ? radius / len : radius;
        for (int i = 0; i < 3; i++)
            n[i] = centre[i] + k * pc[i];
    }
    if (nearest)
        geom::Copy(nearest, n);
    return Dist(p, n);
}

double DistancePointTriangle(const double* p, const double* a, const double* b, const double* c,
                             double* nearest, double* sOut, double* tOut)
{
    double e0[3], e1[3], dv[3];
    Sub(e0, b, a);
    Sub(e1, c, a);
    Sub(dv, a, p);
    const double A = Dot(e0, e0), B = Dot(e0, e1), C = Dot(e1, e1);
    const double D = Dot(e0, dv), E = Dot(e1, dv), F = Dot(dv, dv);
    const double det = fabs(A * C - B * B);
    double s = B * E - C * D;
    double t = B * D - A * E;
    double sq;
    // Along an edge through a: parameter x of the edge (length2 L, d = edge.dv).
    auto edgeFromA = [&](double d, double L, double& x) {
        if (d >= 0.0) {
            x = 0.0;
            return F;
        }
        if (-d >= L) {
            x = 1.0;
            return L + 2.0 * d + F;
        }
        x = -d / L;
        return d * x + F;
    };
    auto full = [&] { return s * (A * s + B * t + 2.0 * D) + t * (B * s + C * t + 2.0 * E) + F; };
    if (s + t <= det) {
        if (s < 0.0) {
            if (t < 0.0) { // region 4
                if (D < 0.0) {
                    t = 0.0;
                    sq = edgeFromA(D, A, s);
                } else {
                    s = 0.0;
                    sq = edgeFromA(E, C, t);
                }
            } else { // region 3
                s = 0.0;
                sq = edgeFromA(E, C, t);
            }
        } else if (t < 0.0) { // region 5
            t = 0.0;
            sq = edgeFromA(D, A, s);
        } else { // region 0
            const double inv = 1.0 / det;
            s *= inv;
            t *= inv;
            sq = full();
        }
    } else if (s < 0.0) { // region 2
        const double t0 = B + D, t1 = C + E;
        if (t1 > t0) {
            const double numer = t1 - t0, denom = A - 2.0 * B + C;
            if (numer >= denom) {
                s = 1.0;
                t = 0.0;
                sq = A + 2.0 * D + F;
            } else {
                s = numer / denom;
                t = 1.0 - s;
                sq = full();
            }
        } else {
            s = 0.0;
            if (t1 <= 0.0) {
                t = 1.0;
                sq = C + 2.0 * E + F;
            } else {
                sq = edgeFromA(E, C, t);
            }
        }
    } else if (t < 0.0) { // region 6
        const double t0 = B + E, t1 = A + D;
        if (t1 > t0) {
            const double numer = t1 - t0, denom = A - 2.0 * B + C;
            if (numer >= denom) {
                t = 1.0;
                s = 0.0;
                sq = C + 2.0 * E + F;
            } else {
                t = numer / denom;
                s = 1.0 - t;
                sq = full();
            }
        } else {
            t = 0.0;
            if (t1 <= 0.0) {
                s = 1.0;
                sq = A + 2.0 * D + F;
            } else {
                sq = edgeFromA(D, A, s);
            }
        }
    } else { // region 1
        const double numer = C + E - B - D;
        if (numer <= 0.0) {
            s = 0.0;
            t = 1.0;
            sq = C + 2.0 * E + F;
        } else {
            const double denom = A - 2.0 * B + C;
            if (numer >= denom) {
                s = 1.0;
                t = 0.0;
                sq = A + 2.0 * D + F;
            } else {
                s = numer / denom;
                t = 1.0 - s;
                sq = full();
            }
        }
    }
    if (sq < 0.0)
        sq = 0.0;
    if (nearest)
        for (int i = 0; i < 3; i++)
            nearest[i] = a[i] + s * e0[i] + t * e1[i];
    if (sOut)
        *sOut = s;
    if (tOut)
        *tOut = t;
    return sq;
}

double DistancePointPlane(const double* p, const double* q, const double* n, double* projected)
{
    double w[3];
    Sub(w, p, q);
    const double h = Dot(w, n);
    if (projected)
        for (int i = 0; i < 3; i++)
            projected[i] = p[i] - h * n[i];
    return h;
}

double AreaTriangle(const double* a, const double* b, const double* c)
{
    double u[3], v[3];
    Sub(u, b, a);
    Sub(v, c, a);
    const double uv = Dot(u, v);
    const double x = Dot(u, u) * Dot(v, v) - uv * uv;
    return x > 0.0 ? 0.5 * sqrt(x) : 0.0;
}

double AreaTriangleF(const float* a, const float* b, const float* c)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double uv = Dot(u, v);
    const double x = Dot(u, u) * Dot(v, v) - uv * uv;
    return x > 0.0 ? 0.5 * sqrt(x) : 0.0;
}

double AreaTriangle2D(double x0, double y0, double x1, double y1, double x2, double y2)
{
    return ((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0)) / 2.0;
}
