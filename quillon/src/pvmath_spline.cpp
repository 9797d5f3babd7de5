// pvmath_spline.cpp -- splines of curve polygons (Hermite segments through
// the vertices with chord tangents and phantom end points), splines built
// segment by segment, and fixed-step scans with their parameter cache.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/pvmathspline.h>

#include "mesh_internal.h"

namespace {

constexpr double kMinAngle = 0.002617993877991494; // 0.15 degrees
constexpr int kMinSteps = 3;
constexpr uint32_t kCurve = ZT_ID4('C', 'U', 'R', 'V');

// The parameters of a fixed-step scan, for the step count they were made for.
struct FixedCache
{
    int32_t steps;
    int32_t count;
    double* parameters;
};

int StepsFor(double angle)
{
    if (!(angle >= kMinAngle))
        angle = kMinAngle;
    // Angles kept as 32-bit floats land a hair off their degrees.
    const int steps = static_cast<int>(M_PI / angle + 1e-4);
    return steps < kMinSteps ? kMinSteps : steps;
}

void Position(Mesh* mesh, MeshPolygon* polygon, int k, double* out)
{
    float p[3];
    MeshVertexPosF(mesh, polygon->vertexList[k], p);
    for (int i = 0; i < 3; ++i)
        out[i] = p[i];
}

// Control point k of a curve polygon, -1 and n being the phantom points.
void ControlPoint(Mesh* mesh, MeshPolygon* polygon, int k, double* out)
{
    const int n = polygon->vertexCount;
    if (k >= 0 && k < n) {
        Position(mesh, polygon, k, out);
        return;
    }
    const int q0 = k < 0 ? 0 : n - 1;
    const int step = k < 0 ? 1 : -1;
    float a[3], b[3];
    MeshVertexPosF(mesh, polygon->vertexList[q0], a);
    MeshVertexPosF(mesh, polygon->vertexList[q0 + step], b);
    if (n < 3) {
        for (int i = 0; i < 3; ++i)
            out[i] = 2.0f * a[i] - b[i];
        return;
    }
    float c[3];
    MeshVertexPosF(mesh, polygon->vertexList[q0 + 2 * step], c);
    float d01 = 0.0f, d12 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        d01 += (a[i] - b[i]) * (a[i] - b[i]);
        d12 += (b[i] - c[i]) * (b[i] - c[i]);
    }
    const double l01 = sqrt(static_cast<double>(d01));
    const double l12 = sqrt(static_cast<double>(d12));
    const double w = l12 > l01 ? l12 / l01 + 2.0 : 3.0;
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + w * static_cast<double>(a[i] - b[i]);
}

void ChordTangent(const double* p0, const double* p1, const double* p2, double* out)
{
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = p1[i] - p0[i];
        b[i] = p2[i] - p1[i];
    }
    const double d0 = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double d1 = sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (DCompare(d0 + d1, 0.0) == 0) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = (d1 * a[i] + d0 * b[i]) / (d0 + d1);
}

Spline* NewSpline(int room)
{
    return CkptInner<Spline*>(nullptr, [&] {
        auto* spline = static_cast<Spline*>(StdAlloc(sizeof(Spline)));
        CkptArm2PS(0, StdFreeArm, spline, sizeof(Spline));
        if (room > 0)
            spline->cubics = static_cast<Cubic*>(StdAlloc(sizeof(Cubic) * static_cast<size_t>(room)));
        spline->room = room;
        return spline;
    });
}

void FreeSplineArm(void* spline)
{
    SplineDestroy(static_cast<Spline*>(spline));
}

Spline* EncodeCurve(Mesh* mesh, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    const int first = polygon->head.sysFlags & 1;
    const int last = n - 1 - ((polygon->head.sysFlags >> 1) & 1);
    const int d = first < last ? 1 : -1;
    const int count = first < last ? last - first : first - last;
    return CkptInner<Spline*>(nullptr, [&] {
        Spline* spline = NewSpline(count > 0 ? count : 1);
        CkptArm1(0, FreeSplineArm, spline);
        if (count == 0) {
            if (n > 0)
                Position(mesh, polygon, first, spline->cubics[0].a);
            spline->count = 1;
            return spline;
        }
        double p[3][3], t[2][3];
        ControlPoint(mesh, polygon, first - d, p[0]);
        ControlPoint(mesh, polygon, first, p[1]);
        for (int k = first;; k += d) {
            ControlPoint(mesh, polygon, k + d, p[2]);
            ChordTangent(p[0], p[1], p[2], t[1]);
            if (k != first)
                CubicFit(&spline->cubics[spline->count++], p[0], p[1], t[0], t[1]);
            if (k == last)
                break;
            memcpy(p[0], p[1], sizeof p[0]);
            memcpy(p[1], p[2], sizeof p[1]);
            memcpy(t[0], t[1], sizeof t[0]);
        }
        return spline;
    });
}

// Reports the samples of segments [first, last) at steps per segment; a
// later segment's first sample is the previous one's last and is not
// reported again.
int Scan(Spline* spline, SplineScanFunc fn, void* data, int steps, int first, int last)
{
    int reported = 0;
    const double span = last - first;
    for (int segment = first; segment < last; ++segment) {
        for (int j = segment == first ? 0 : 1; j <= steps; ++j) {
            const double t = static_cast<double>(j) / steps;
            if (fn) {
                double position[3];
                CubicEval0(&spline->cubics[segment], t, position);
                fn(data, (segment - first + t) / span, position);
            }
            ++reported;
        }
    }
    return reported;
}

FixedCache* CacheOf(Spline* spline)
{
    return static_cast<FixedCache*>(spline->fixedCache);
}

} // namespace

extern "C" {

Spline* SplineEncode(Mesh* mesh, MeshPolygon* polygon)
{
    if (MeshPolygonTypeCode(polygon) != kCurve)
        return nullptr;
    return EncodeCurve(mesh, polygon);
}

Spline* SplineAddCubic(Spline* spline, const Cubic* cubic)
{
    return CkptInner<Spline*>(nullptr, [&] {
        Spline* s = spline;
        if (!s) {
            s = NewSpline(4);
            CkptArm1(0, FreeSplineArm, s);
        }
        if (s->count == s->room) {
            const int room = s->room ? s->room * 2 : 4;
            s->cubics =
                static_cast<Cubic*>(StdRealloc(s->cubics, sizeof(Cubic) * static_cast<size_t>(s->room),
                                               sizeof(Cubic) * static_cast<size_t>(room)));
            s->room = room;
        }
        s->cubics[s->count++] = *cubic;
        return s;
    });
}

int SplineNumSegment(const Spline* spline)
{
    return spline ? spline->count : 0;
}

Cubic* SplineGetCubic(Spline* spline, int index)
{
    return &spline->cubics[index];
}

void SplineDestroy(Spline* spline)
{
    if (!spline)
        return;
    FreeSplineParamsCache(spline);
    if (spline->cubics)
        FreeHeap(spline->cubics, sizeof(Cubic) * static_cast<size_t>(spline->room));
    FreeHeap(spline, sizeof(Spline));
}

int SplineScanFixed(Spline* spline, SplineScanFunc fn, void* data, double angle)
{
    if (!spline || spline->count <= 0)
        return 0;
    const int steps = StepsFor(angle);
    FixedCache* cache = CacheOf(spline);
    if (!cache || cache->steps != steps || !fn)
        return Scan(spline, fn, data, steps, 0, spline->count);
    for (int i = 0; i < cache->count; ++i) {
        const double u = cache->parameters[i] * spline->count;
        int segment = static_cast<int>(u);
        if (segment >= spline->count)
            segment = spline->count - 1;
        double position[3];
        CubicEval0(&spline->cubics[segment], u - segment, position);
        fn(data, cache->parameters[i], position);
    }
    return cache->count;
}

int SplineScanSegmentFixed(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment)
{
    if (!spline || segment < 0 || segment >= spline->count)
        return 0;
    return Scan(spline, fn, data, StepsFor(angle), segment, segment + 1);
}

int SplineScanF(Spline* spline, SplineScanFunc fn, void* data, double angle)
{
    return SplineScanFixed(spline, fn, data, angle);
}

int SplineScanFSegment(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment)
{
    return SplineScanSegmentFixed(spline, fn, data, angle, segment);
}

int CacheSplineParamsFixed(Spline* spline, double angle)
{
    if (!spline || spline->count <= 0)
        return 0;
    const int steps = StepsFor(angle);
    if (FixedCache* cache = CacheOf(spline); cache && cache->steps == steps)
        return cache->count;
    FreeSplineParamsCache(spline);
    return CkptInner(0, [&] {
        auto* cache = static_cast<FixedCache*>(StdAlloc(sizeof(FixedCache)));
        CkptArm2PS(0, StdFreeArm, cache, sizeof(FixedCache));
        cache->steps = steps;
        cache->count = steps * spline->count + 1;
        cache->parameters =
            static_cast<double*>(StdAlloc(sizeof(double) * static_cast<size_t>(cache->count)));
        for (int i = 0; i < cache->count; ++i)
            cache->parameters[i] = static_cast<double>(i) / (cache->count - 1);
        spline->fixedCache = cache;
        return cache->count;
    });
}

void FreeSplineParamsCache(Spline* spline)
{
    FixedCache* cache = spline ? CacheOf(spline) : nullptr;
    if (!cache)
        return;
    FreeHeap(cache->parameters, sizeof(double) * static_cast<size_t>(cache->count));
    FreeHeap(cache, sizeof(FixedCache));
    spline->fixedCache = nullptr;
}

} // extern "C"
