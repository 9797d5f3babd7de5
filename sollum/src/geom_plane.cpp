// geom_plane.cpp -- least-squares plane of a set of points.
#include <sollum/geomaxis.h>
#include <sollum/geomplane.h>

#include <math.h>
#include <string.h>

#include "geom_internal.h"
#include "math_internal.h"

namespace {

constexpr int kSweeps = 50;

template <class T>
void Add(PlaneFit* fit, const T* p)
{
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            fit->moments[i][j] += double(T(p[j] * p[i]));
        fit->moments[i][3] += double(p[i]);
        fit->center[i] += double(p[i]);
    }
    const double d[3] = {double(p[0]), double(p[1]), double(p[2])};
    if (fit->count == 0)
        BBoxInit(&fit->box, d);
    else
        BBoxExpand(&fit->box, d);
    fit->count++;
}

// Below this fraction of the moments' scale a pivot is rounding noise: the
// points' plane passes through the origin (or the points are too close to
// it to tell), and the least spread gives the plane instead.
constexpr double kSingular = 1e-10;

// Gauss-Jordan elimination with partial pivoting on the moment rows; 0 when
// the system is singular.
int Solve(double (*m)[4], double* n)
{
    double scale = 0.0;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            scale = fmax(scale, fabs(m[r][c]));
    for (int i = 0; i < 3; i++) {
        int pivot = i;
        for (int r = i + 1; r < 3; r++)
            if (fabs(m[r][i]) > fabs(m[pivot][i]))
                pivot = r;
        if (!(fabs(m[pivot][i]) > kSingular * scale))
            return 0;
        if (pivot != i)
            for (int c = 0; c < 4; c++) {
                const double t = m[i][c];
                m[i][c] = m[pivot][c];
                m[pivot][c] = t;
            }
        const double d = m[i][i];
        for (int c = i; c < 4; c++)
            m[i][c] /= d;
        for (int r = 0; r < 3; r++) {
            if (r == i)
                continue;
            const double f = m[r][i];
            for (int c = i; c < 4; c++)
                m[r][c] -= f * m[i][c];
        }
    }
    for (int i = 0; i < 3; i++)
        n[i] = m[i][3];
    return 1;
}

// The direction of least spread about the mean: the eigenvector of the
// smallest covariance eigenvalue. 0 when it is not unique (one point, or
// points on a line).
int LeastSpread(const double (*m)[4], int count, const double* mean, double* n)
{
    const double w = 1.0 / count;
    double k[9];
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++)
            k[a * 3 + b] = w * m[a][b] - mean[a] * mean[b];
    double values[3], vectors[9];
    MatrixJacobiEigen(k, values, vectors, kSweeps);
    int lo = 0, hi = 0;
    for (int i = 1; i < 3; i++) {
        if (values[i] < values[lo])
            lo = i;
        if (values[i] > values[hi])
            hi = i;
    }
    if (lo == hi)
        return 0;
    const int mid = 3 - lo - hi;
    if (!(values[mid] - values[lo] > 1e-9 * values[hi]))
        return 0;
    for (int r = 0; r < 3; r++)
        n[r] = vectors[r * 3 + lo];
    return VNormalize(n);
}

} // namespace

void PlaneFitStart(PlaneFit* fit)
{
    memset(fit, 0, sizeof *fit);
}

void PlaneFitAddPos(PlaneFit* fit, const double* point)
{
    Add(fit, point);
}

void PlaneFitAddPosF(PlaneFit* fit, const float* point)
{
    Add(fit, point);
}

int PlaneFitDone(PlaneFit* fit)
{
    if (fit->count < 1)
        return 0;
    const double w = 1.0 / fit->count;
    for (int i = 0; i < 3; i++)
        fit->center[i] *= w;
    double kept[3][4];
    memcpy(kept, fit->moments, sizeof kept);
    double n[3];
    if (Solve(fit->moments, n)) {
        if (geom::Dot(fit->center, n) < 0.0)
            for (double& c : n)
                c = -c;
        if (geom::Dot(n, n) > 0.0) {
            VNormalized(fit->normal, n);
            return 1;
        }
    }
    // No plane n.x = 1 (the points' plane passes through the origin).
    BBoxSetExtent(&fit->box);
    if (!LeastSpread(kept, fit->count, fit->center, n))
        AxisGetVector(AxisMinExtent(fit->box.extent), n);
    if (geom::Dot(fit->center, n) < 0.0)
        for (double& c : n)
            c = -c;
    geom::Copy(fit->normal, n);
    return 1;
}
