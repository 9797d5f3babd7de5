// geom_axis.cpp -- axis tests and major-axis projection.
#include <sollum/geomaxis.h>

#include <math.h>
#include <string.h>

#include "geom_internal.h"
#include "math_internal.h"

using geom::Dot;

namespace {

const int kPlaneAxes[3][2] = {{1, 2}, {2, 0}, {0, 1}};
const int kViewAxes[3][2] = {{2, 1}, {0, 2}, {0, 1}};

template <class T>
inline int MaxExtent(const T* v)
{
    const double x = fabs(double(v[0])), y = fabs(double(v[1])), z = fabs(double(v[2]));
    if (x > y && x > z)
        return 0;
    if (y >= x && y > z)
        return 1;
    return 2;
}

template <class T>
inline int MinExtent(const T* v)
{
    const double x = fabs(double(v[0])), y = fabs(double(v[1])), z = fabs(double(v[2]));
    if (x < y && x < z)
        return 0;
    if (y <= x && y < z)
        return 1;
    return 2;
}

// Side of a signed height: 0 within the relative tolerance of the height.
inline int SideOf(double h)
{
    const double t = geom::Tol(h);
    if (h >= t)
        return 1;
    if (h <= -t)
        return -1;
    return 0;
}

template <class T>
int Symmetry(const T* n, double d, const T* p, T* out, double fraction)
{
    const double nn = Dot(n, n);
    const double np = Dot(n, p);
    const double dn[3] = {d * n[0], d * n[1], d * n[2]};
    const double w[3] = {p[0] - dn[0], p[1] - dn[1], p[2] - dn[2]};
    const double h = double(static_cast<float>(Dot(w, n)));
    const double k = fraction * (np - d) / nn;
    for (int i = 0; i < 3; i++)
        out[i] = static_cast<T>(double(p[i]) + double(n[i]) * k);
    return SideOf(h);
}

} // namespace

int AxisMaxExtent(const double* v)
{
    return MaxExtent(v);
}

int AxisMaxExtentF(const float* v)
{
    return MaxExtent(v);
}

int AxisMinExtent(const double* v)
{
    return MinExtent(v);
}

int AxisMinExtentF(const float* v)
{
    return MinExtent(v);
}

void AxisGetNormals(int axis, int* first, int* second)
{
    if (axis < 0 || axis > 2)
        return;
    *first = kPlaneAxes[axis][0];
    *second = kPlaneAxes[axis][1];
}

void AxisGetViewPlane(int axis, int* horizontal, int* vertical)
{
    if (axis < 0 || axis > 2)
        return;
    *horizontal = kViewAxes[axis][0];
    *vertical = kViewAxes[axis][1];
}

int AxisGetMajor(const double* v)
{
    const double len = sqrt(Dot(v, v));
    if (!(len > 0.0))
        return -1;
    for (int i = 0; i < 3; i++)
        if (fabs(v[i] / len) > 0.999)
            return i;
    return -1;
}

void AxisSetMajor(double* v, int axis, double length)
{
    if (axis < 0 || axis > 2)
        axis = 2;
    if (!(length > 0.0))
        length = 1.0;
    v[0] = v[1] = v[2] = 0.0;
    v[axis] = length;
}

void AxisTestSet(AxisTest* test, int axis)
{
    if (axis < 0 || axis > 2)
        axis = 2;
    test->axis = axis;
    test->first = kPlaneAxes[axis][0];
    test->second = kPlaneAxes[axis][1];
    test->flags = 0;
    MatrixIdent(test->matrix);
    MatrixIdent(test->inverse);
}

void AxisTestSetFromExtent(AxisTest* test, const double* size)
{
    AxisTestSet(test, MinExtent(size));
}

void AxisTestSetFromVector(AxisTest* test, const double* direction)
{
    const int axis = MaxExtent(direction);
    AxisTestSet(test, axis);
    double unit[3] = {0.0, 0.0, 0.0};
    unit[axis] = 1.0;
    if (DVecEqual(direction, unit, 3))
        return;
    MatrixVectorRotation(test->matrix, direction, unit);
    MatrixCopy(test->inverse, test->matrix);
    MatrixTranspose(test->inverse);
    test->flags = AXISTEST_ROTATED | AXISTEST_INVERSE;
}

void AxisTestSetFromXYZ(AxisTest* test, const double* x, const double* y, const double* z)
{
    AxisTestSet(test, MaxExtent(z));
    double* f = test->matrix;
    geom::Copy(f + 3 * MaxExtent(x), x);
    geom::Copy(f + 3 * MaxExtent(y), y);
    geom::Copy(f + 3 * MaxExtent(z), z);
    MatrixCopy(test->inverse, f);
    MatrixTranspose(test->inverse);
    test->flags = AXISTEST_ROTATED | AXISTEST_INVERSE;
}

void AxisTestMultiply(double* out, const AxisTest* test, const double* in)
{
    if (test->flags & AXISTEST_ROTATED)
        geom::Mul(out, test->matrix, in);
    else
        geom::Copy(out, in);
}

void AxisTestMultiplyF(float* out, const AxisTest* test, const float* in)
{
    if (test->flags & AXISTEST_ROTATED) {
        MatrixMultiplyF(out, test->matrix, in);
    } else {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void AxisTestToPlane(const AxisTest* test, const double* v, double* first, double* second, double* depth)
{
    if (first)
        *first = v[test->first];
    if (second)
        *second = v[test->second];
    if (depth)
        *depth = v[test->axis];
}

void AxisTestToPlaneF(const AxisTest* test, const float* v, float* first, float* second, float* depth)
{
    if (first)
        *first = v[test->first];
    if (second)
        *second = v[test->second];
    if (depth)
        *depth = v[test->axis];
}

int AxisProjectVertex(AxisTest* test, const double* normal, const float* point, const float* vertex,
                      double* out)
{
    const int k = test->axis, i = test->first, j = test->second;
    if (!(test->flags & AXISTEST_ROTATED)) {
        if (normal[k] == 0.0)
            return 0;
        const double pi = point[i], pj = point[j], vi = vertex[i], vj = vertex[j];
        out[i] = vi;
        out[j] = vj;
        out[k] = double(point[k]) + ((pi - vi) * normal[i] + (pj - vj) * normal[j]) / normal[k];
        return 1;
    }
    double n[3], pd[3], vd[3];
    geom::Mul(n, test->matrix, normal);
    if (n[k] == 0.0)
        return 0;
    geom::Mul(pd, test->matrix, point);
    geom::Mul(vd, test->matrix, vertex);
    double p[3], v[3];
    for (int c = 0; c < 3; c++) {
        p[c] = static_cast<float>(pd[c]);
        v[c] = static_cast<float>(vd[c]);
    }
    double x[3];
    x[i] = v[i];
    x[j] = v[j];
    x[k] = p[k] + ((p[i] - v[i]) * n[i] + (p[j] - v[j]) * n[j]) / n[k];
    if (!(test->flags & AXISTEST_INVERSE)) {
        double lu[9];
        int16_t pivot[3];
        memcpy(lu, test->matrix, sizeof lu);
        if (MatrixLUDecompose(lu, pivot)) {
            for (int c = 0; c < 3; c++) {
                double b[3] = {0.0, 0.0, 0.0};
                b[c] = 1.0;
                MatrixLUSolve(lu, pivot, b);
                for (int r = 0; r < 3; r++)
                    test->inverse[r * 3 + c] = b[r];
            }
        }
        test->flags |= AXISTEST_INVERSE;
    }
    geom::Mul(out, test->inverse, x);
    return 1;
}

double AxisTriangleDeterm(const AxisTest* test, const double* a, const double* b, const double* c)
{
    double ta[3], tb[3], tc[3];
    AxisTestMultiply(ta, test, a);
    AxisTestMultiply(tb, test, b);
    AxisTestMultiply(tc, test, c);
    const int i = test->first, j = test->second;
    return (tb[i] - ta[i]) * (tc[j] - ta[j]) - (tc[i] - ta[i]) * (tb[j] - ta[j]);
}

int AxisTriangleOrient(const AxisTest* test, const double* a, const double* b, const double* c)
{
    return AxisTriangleDeterm(test, a, b, c) >= 0.0;
}

int AxisComputeCross(const double* direction, const double* up, double* side, double* other,
                     double* unitDirection)
{
    double local[3];
    double* u = unitDirection ? unitDirection : local;
    if (!VNormalized(u, direction))
        return 0;
    int result = 0;
    if (up) {
        const double h = Dot(u, up);
        for (int c = 0; c < 3; c++)
            side[c] = up[c] - u[c] * h;
        if (Dot(side, side) > 0.0) {
            VNormalize(side);
            result = 2;
        }
    }
    if (!result) {
        // The seed below is -u for directions along (1, 1, -1); those take the
        // unit vector of their smallest component instead.
        double seed[3] = {-u[1], u[2], u[0]};
        for (int pass = 0; pass < 2; pass++) {
            const double h = Dot(u, seed);
            for (int c = 0; c < 3; c++)
                side[c] = seed[c] - u[c] * h;
            if (Dot(side, side) > 1e-16 || pass == 1)
                break;
            AxisGetVector(MinExtent(u), seed);
        }
        if (Dot(side, side) > 0.0)
            VNormalize(side);
        result = 1;
    }
    geom::Cross(other, side, u);
    return result;
}

int AxisSymmetryPos(const double* normal, double offset, const double* p, double* out)
{
    return Symmetry(normal, offset, p, out, -2.0);
}

int AxisSymmetryPosF(const float* normal, double offset, const float* p, float* out)
{
    return Symmetry(normal, offset, p, out, -2.0);
}

int AxisSymmetryCenter(const double* normal, double offset, const double* p, double* out)
{
    return Symmetry(normal, offset, p, out, -1.0);
}

int AxisSymmetryCenterF(const float* normal, double offset, const float* p, float* out)
{
    return Symmetry(normal, offset, p, out, -1.0);
}
