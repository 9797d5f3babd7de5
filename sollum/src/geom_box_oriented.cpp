// geom_box_oriented.cpp -- oriented bounding boxes fitted to points by principal
// components.
#include <sollum/geombox.h>

#include <math.h>
#include <string.h>

#include "geom_internal.h"
#include "math_internal.h"

namespace {

constexpr int kSweeps = 50;

// The three passes over the points: the axis-aligned box and count, the
// sums about the box's centre, the projection onto the fitted axes.
struct Fit
{
    BBox box;
    int count = 0;
    double s[3] = {0, 0, 0};
    double ss[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double axis[3][3];
    double lo[3], hi[3];
    int projected = 0;

    void Bound(const double* p)
    {
        if (count++ == 0)
            BBoxInit(&box, p);
        else
            BBoxExpand(&box, p);
    }

    void Sum(const double* p)
    {
        double d[3];
        geom::Sub(d, p, box.center);
        for (int a = 0; a < 3; a++) {
            s[a] += d[a];
            for (int b = a; b < 3; b++)
                ss[a][b] += d[a] * d[b];
        }
    }

    // Eigenvectors of the covariance, ordered by decreasing eigenvalue.
    void Axes()
    {
        const double w = 1.0 / count;
        double k[9];
        for (int a = 0; a < 3; a++)
            for (int b = a; b < 3; b++)
                k[a * 3 + b] = k[b * 3 + a] = w * ss[a][b] - (w * s[a]) * (w * s[b]);
        double values[3], vectors[9];
        MatrixJacobiEigen(k, values, vectors, kSweeps);
        int order[3] = {0, 1, 2};
        int first = 0;
        for (int i = 1; i < 3; i++)
            if (values[i] >= values[first])
                first = i;
        int rest[2], n = 0;
        for (int i = 0; i < 3; i++)
            if (i != first)
                rest[n++] = i;
        order[0] = first;
        if (values[rest[1]] >= values[rest[0]]) {
            order[1] = rest[1];
            order[2] = rest[0];
        } else {
            order[1] = rest[0];
            order[2] = rest[1];
        }
        for (int i = 0; i < 3; i++)
            for (int r = 0; r < 3; r++)
                axis[i][r] = vectors[r * 3 + order[i]];
    }

    void Project(const double* p)
    {
        double d[3];
        geom::Sub(d, p, box.center);
        for (int k = 0; k < 3; k++) {
            const double q = geom::Dot(d, axis[k]);
            if (projected == 0 || q < lo[k])
                lo[k] = q;
            if (projected == 0 || q > hi[k])
                hi[k] = q;
        }
        projected = 1;
    }

    int Finish(OBBox* out)
    {
        memcpy(out->axis, axis, sizeof axis);
        for (int k = 0; k < 3; k++)
            out->extent[k] = hi[k] - lo[k];
        for (int r = 0; r < 3; r++) {
            double c = box.center[r];
            for (int k = 0; k < 3; k++)
                c += axis[k][r] * (lo[k] + hi[k]) / 2.0;
            out->center[r] = c;
        }
        const double e = fmin(out->extent[0], fmin(out->extent[1], out->extent[2]));
        const double m = fmin(box.extent[0], fmin(box.extent[1], box.extent[2]));
        if (fabs(e) < 1e-10 || fabs(m) < 1e-10)
            return 0;
        const double big = fmax(out->extent[0], fmax(out->extent[1], out->extent[2]));
        const double tol = geom::Tol(big);
        const double fitted = out->extent[0] * out->extent[1] * out->extent[2];
        const double aligned = box.extent[0] * box.extent[1] * box.extent[2];
        if (fabs(fitted - aligned) > tol)
            return 0;
        MatrixIdent(&out->axis[0][0]);
        for (int k = 0; k < 3; k++) {
            out->extent[k] = box.extent[k];
            out->center[k] = box.center[k];
        }
        return 1;
    }
};

template <class P>
int MakeFromArray(OBBox* out, int count, const P* points)
{
    if (count < 1)
        return 0;
    Fit fit;
    auto at = [&](int i, double* p) {
        for (int c = 0; c < 3; c++)
            p[c] = double(points[i][c]);
    };
    double p[3];
    for (int i = 0; i < count; i++) {
        at(i, p);
        fit.Bound(p);
    }
    BBoxSetExtent(&fit.box);
    for (int i = 0; i < count; i++) {
        at(i, p);
        fit.Sum(p);
    }
    fit.Axes();
    for (int i = 0; i < count; i++) {
        at(i, p);
        fit.Project(p);
    }
    return fit.Finish(out);
}

int VisitBound(const double* p, void* data)
{
    static_cast<Fit*>(data)->Bound(p);
    return 0;
}

int VisitSum(const double* p, void* data)
{
    static_cast<Fit*>(data)->Sum(p);
    return 0;
}

int VisitProject(const double* p, void* data)
{
    static_cast<Fit*>(data)->Project(p);
    return 0;
}

} // namespace

int OBBoxMake(OBBox* box, int count, const Vector* points)
{
    return MakeFromArray(box, count, points);
}

int OBBoxMakeF(OBBox* box, int count, const FVector* points)
{
    return MakeFromArray(box, count, points);
}

int OBBoxMakeByEnum(OBBox* box, OBBoxEnumFn enumerate, void* enumData)
{
    Fit fit;
    enumerate(enumData, VisitBound, &fit);
    if (fit.count < 1)
        return 0;
    BBoxSetExtent(&fit.box);
    enumerate(enumData, VisitSum, &fit);
    fit.Axes();
    enumerate(enumData, VisitProject, &fit);
    if (!fit.projected)
        return 0;
    return fit.Finish(box);
}
