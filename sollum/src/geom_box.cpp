// geom_box.cpp -- axis-aligned bounding boxes.
#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/mathmatrix.h>

#include <math.h>

#include "geom_internal.h"

namespace {

template <class T>
inline void InitFrom(BBox* box, const T* p)
{
    for (int i = 0; i < 3; i++)
        box->min[i] = box->max[i] = double(p[i]);
}

template <class T>
inline void ExpandBy(BBox* box, const T* p)
{
    for (int i = 0; i < 3; i++) {
        const double v = double(p[i]);
        if (v < box->min[i])
            box->min[i] = v;
        if (v > box->max[i])
            box->max[i] = v;
    }
}

template <class T>
inline int Contains(const BBox* box, const T* p)
{
    for (int i = 0; i < 3; i++) {
        const double v = double(p[i]);
        if (!(box->min[i] <= v && v <= box->max[i]))
            return 0;
    }
    return 1;
}

template <class T>
inline int ContainsOnAxis(const BBox* box, const T* p, const AxisTest* test)
{
    const int axes[2] = {test->first, test->second};
    for (int i : axes) {
        const double v = double(p[i]);
        if (!(box->min[i] <= v && v <= box->max[i]))
            return 0;
    }
    return 1;
}

inline void Corner(const BBox* box, int k, double* out)
{
    out[0] = (k & 1) ? box->max[0] : box->min[0];
    out[1] = (k & 2) ? box->max[1] : box->min[1];
    out[2] = (k & 4) ? box->max[2] : box->min[2];
}

// The face search shared by the ray and line functions. mode 0: ray (t > 0),
// 1: segment (t0 <= t <= t1), 2: line (every t).
int FaceSearch(const BBox* box, const double* o, const double* d, int mode, double t0, double t1, double* hit)
{
    for (int i = 0; i < 3; i++) {
        if (d[i] == 0.0)
            continue;
        const double faces[2] = {box->max[i], box->min[i]};
        for (double f : faces) {
            const double t = (f - o[i]) / d[i];
            if (mode == 0 && !(t > 0.0))
                continue;
            if (mode == 1 && !(t0 <= t && t <= t1))
                continue;
            const double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
            if (hit)
                geom::Copy(hit, p);
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            if (box->min[j] <= p[j] && p[j] <= box->max[j] && box->min[k] <= p[k] && p[k] <= box->max[k])
                return 1;
        }
    }
    return 0;
}

void DestroyArm(void* buffer)
{
    AVBDestroy(static_cast<AVBuffer*>(buffer));
}

void UpdateEndArm(void* buffer)
{
    AVBUpdateEnd(static_cast<AVBuffer*>(buffer));
}

void DropArm(void* buffer)
{
    AVBDrop(static_cast<AVBuffer*>(buffer));
}

// The edges as corner pairs: x edges, y edges, z edges.
const int32_t kEdges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};

} // namespace

BBox* BBoxInit(BBox* box, const double* point)
{
    InitFrom(box, point);
    return box;
}

void BBoxInitF(BBox* box, const float* point)
{
    InitFrom(box, point);
}

void BBoxExpand(BBox* box, const double* point)
{
    ExpandBy(box, point);
}

void BBoxExpandF(BBox* box, const float* point)
{
    ExpandBy(box, point);
}

void BBoxUnifon(BBox* box, const BBox* other)
{
    for (int i = 0; i < 3; i++) {
        if (other->min[i] < box->min[i])
            box->min[i] = other->min[i];
        if (other->max[i] > box->max[i])
            box->max[i] = other->max[i];
    }
}

void BBoxCopy(BBox* dst, const BBox* src)
{
    for (int i = 0; i < 3; i++) {
        dst->min[i] = src->min[i];
        dst->max[i] = src->max[i];
    }
    BBoxSetExtent(dst);
}

BBox* BBoxSetExtent(BBox* box)
{
    for (int i = 0; i < 3; i++) {
        box->extent[i] = box->max[i] - box->min[i];
        box->center[i] = (box->min[i] + box->max[i]) * 0.5;
    }
    return box;
}

BBox* BBoxSetMinMax(BBox* box)
{
    for (int i = 0; i < 3; i++) {
        box->min[i] = box->center[i] - 0.5 * box->extent[i];
        box->max[i] = box->center[i] + 0.5 * box->extent[i];
    }
    return box;
}

BBox* BBoxInflate(BBox* box, double margin)
{
    for (int i = 0; i < 3; i++) {
        box->min[i] -= margin;
        box->max[i] += margin;
        box->extent[i] += 2.0 * margin;
    }
    return box;
}

void BBoxOffset(BBox* box, const double* delta)
{
    for (int i = 0; i < 3; i++) {
        box->min[i] += delta[i];
        box->max[i] += delta[i];
        box->center[i] += delta[i];
    }
}

void BBoxTransform(BBox* box, const double* matrix)
{
    BBox out;
    for (int k = 0; k < 8; k++) {
        double c[3], t[3];
        Corner(box, k, c);
        geom::Mul(t, matrix, c);
        if (k == 0)
            InitFrom(&out, t);
        else
            ExpandBy(&out, t);
    }
    BBoxCopy(box, &out);
}

double BBoxFudge(BBox* box)
{
    const double pad = BBoxTolerance(box);
    for (int i = 0; i < 3; i++) {
        box->min[i] -= pad;
        box->max[i] += pad;
        box->extent[i] += 2.0 * pad;
    }
    return pad;
}

double BBoxTolerance(const BBox* box)
{
    double big = 0.0;
    for (int i = 0; i < 3; i++) {
        big = fmax(big, fabs(box->min[i]));
        big = fmax(big, fabs(box->max[i]));
    }
    return geom::Tol(big);
}

double BBoxMaxExtent(const BBox* box)
{
    return fmax(box->extent[0], fmax(box->extent[1], box->extent[2]));
}

double BBoxMaxOffset(const BBox* a, const BBox* b)
{
    double best = 0.0;
    for (int k = 0; k < 8; k++) {
        double ca[3], cb[3], d[3];
        Corner(a, k, ca);
        Corner(b, k, cb);
        geom::Sub(d, ca, cb);
        const double len = sqrt(geom::Dot(d, d));
        if (len > best)
            best = len;
    }
    return best;
}

double BBoxDistanceToPoint(const BBox* box, const double* point)
{
    double sum = 0.0;
    for (int i = 0; i < 3; i++) {
        if (point[i] < box->min[i]) {
            const double d = box->min[i] - point[i];
            sum += d * d;
        } else if (point[i] > box->max[i]) {
            const double d = point[i] - box->max[i];
            sum += d * d;
        }
    }
    return sum;
}

int BBoxOverlap(const BBox* a, const BBox* b)
{
    for (int i = 0; i < 3; i++)
        if (!(a->min[i] <= b->max[i] && b->min[i] <= a->max[i]))
            return 0;
    return 1;
}

int BBoxTestPoint(const BBox* box, const double* point)
{
    return Contains(box, point);
}

int BBoxTestPointF(const BBox* box, const float* point)
{
    return Contains(box, point);
}

int BBoxTestPointOnAxis(const BBox* box, const double* point, const AxisTest* test)
{
    return ContainsOnAxis(box, point, test);
}

int BBoxTestPointOnAxisF(const BBox* box, const float* point, const AxisTest* test)
{
    return ContainsOnAxis(box, point, test);
}

int BBoxRayIntersect(const BBox* box, const double* origin, const double* direction, double* hit)
{
    return FaceSearch(box, origin, direction, 0, 0.0, 0.0, hit);
}

int BBoxRayIntersectTest(const BBox* box, const double* origin, const double* direction, double t0, double t1)
{
    double a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = origin[i] + t0 * direction[i];
        b[i] = origin[i] + t1 * direction[i];
        const double lo = fmin(a[i], b[i]), hi = fmax(a[i], b[i]);
        if (lo > box->max[i] || hi < box->min[i])
            return 0;
    }
    if (FaceSearch(box, origin, direction, 1, t0, t1, nullptr))
        return 1;
    return Contains(box, a) || Contains(box, b);
}

int BBoxLineIntersect(const BBox* box, const double* point, const double* direction, double* hit)
{
    return FaceSearch(box, point, direction, 2, 0.0, 0.0, hit);
}

AVBuffer* BBoxVertexAVB(BBox* box, AVBuffer* buffer, int kind)
{
    return CkptInner<AVBuffer*>(nullptr, [&]() -> AVBuffer* {
        AVBuffer* b = buffer;
        if (!b) {
            b = AVBCreateV(kind, 8, 3, nullptr);
            if (!b)
                return nullptr;
            CkptArm1(0, DestroyArm, b);
        }
        if (box) {
            AVBUpdateBegin(b, 0);
            CkptArm1(1, UpdateEndArm, b);
            auto* data = static_cast<float*>(AVBGrab(b, 0, 8));
            CkptArm1(1, DropArm, b);
            BBoxSetExtent(box);
            if (data) {
                for (int k = 0; k < 8; k++)
                    for (int i = 0; i < 3; i++) {
                        const double h = box->extent[i] * 0.5;
                        data[k * 3 + i] =
                            static_cast<float>((k >> i) & 1 ? box->center[i] + h : box->center[i] - h);
                    }
            }
        }
        return b;
    });
}

AVBuffer* BBoxEdgeAVB(int kind)
{
    return CkptInner<AVBuffer*>(nullptr, [&]() -> AVBuffer* {
        AVBuffer* b = AVBCreateI(kind, 12, 2, nullptr);
        if (!b)
            return nullptr;
        CkptArm1(0, DestroyArm, b);
        AVBUpdateBegin(b, 0);
        CkptArm1(1, UpdateEndArm, b);
        auto* data = static_cast<int32_t*>(AVBGrab(b, 0, 12));
        CkptArm1(1, DropArm, b);
        if (data)
            for (int i = 0; i < 24; i++)
                data[i] = kEdges[i];
        return b;
    });
}
