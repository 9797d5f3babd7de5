// curve_planar_parallax.cpp -- ray casts against a plane and the stereo parallax of
// a point.
#include <sollum/curveplanar.h>

#include <math.h>

namespace {

inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The horizontal image position, as a fraction of the image width, of the
// point p (in the plane of the eye axis and the view) seen from the eye at
// offset o along the unit eye axis u.
double EyePosition(const double* u, const double* w, const double* p, double o, double halfWidth)
{
    double v[3], q[3];
    for (int i = 0; i < 3; i++) {
        v[i] = w[i] - u[i] * o;
        q[i] = p[i] - u[i] * o;
    }
    const double f = Dot(v, q) / Dot(v, v);
    double along[3], side[3];
    for (int i = 0; i < 3; i++) {
        along[i] = v[i] * f;
        side[i] = q[i] - along[i];
    }
    const double depth = sqrt(Dot(along, along));
    const double sign = Dot(side, u) < 0.0 ? -1.0 : 1.0;
    return (depth * halfWidth + sqrt(Dot(side, side)) * sign) / (2.0 * depth * halfWidth);
}

} // namespace

int RaytracePlane(const double* planePoint, const double* planeNormal, const double* origin,
                  const double* direction, double* hit)
{
    const double d = Dot(direction, planeNormal);
    if (d == 0.0)
        return 0;
    const double rel[3] = {planePoint[0] - origin[0], planePoint[1] - origin[1], planePoint[2] - origin[2]};
    const double t = Dot(rel, planeNormal) / d;
    if (hit)
        for (int i = 0; i < 3; i++)
            hit[i] = origin[i] + direction[i] * t;
    return t > 0.0 ? 1 : -1;
}

double StereoParallaxOffset(const double* camera, double halfWidth, const double* eyeAxis,
                            const double* convergence, const double* point)
{
    double u[3] = {eyeAxis[0], eyeAxis[1], eyeAxis[2]};
    const double e = sqrt(Dot(u, u));
    if (e > 0.0)
        for (double& x : u)
            x /= e;
    const double wl = sqrt(Dot(convergence, convergence));
    double wn[3] = {convergence[0], convergence[1], convergence[2]};
    if (wl > 0.0)
        for (double& x : wn)
            x /= wl;
    const double n[3] = {u[1] * wn[2] - u[2] * wn[1], u[2] * wn[0] - u[0] * wn[2],
                         u[0] * wn[1] - u[1] * wn[0]};
    double p[3] = {point[0] - camera[0], point[1] - camera[1], point[2] - camera[2]};
    const double pn = Dot(p, n);
    for (int i = 0; i < 3; i++)
        p[i] -= n[i] * pn;
    return EyePosition(u, convergence, p, e / 2.0, halfWidth)
        - EyePosition(u, convergence, p, -e / 2.0, halfWidth);
}
