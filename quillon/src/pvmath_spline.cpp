// pvmath_spline.cpp -- splines: encoding curve and bezier polygons and
// position arrays (Hermite segments through the points with chord tangents
// and phantom end points), evaluation by the global parameter with the
// optional arc-length table, arc length, nearest point; then the scans with
// their fixed-step parameter cache; last, vertices along a spline and the
// intersection of two splines.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>
#include <sollum/heap.h>
#include <sollum/geomdist.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>

#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathspline.h>

#include "mesh_internal.h"

namespace {

constexpr double kMinAngle = 0.002617993877991494; // 0.15 degrees
constexpr int kMinSteps = 3;
constexpr int kTableSteps = 200; // length table steps per segment
constexpr uint32_t kCurve = ZT_ID4('C', 'U', 'R', 'V');
constexpr uint32_t kBezier = ZT_ID4('B', 'E', 'Z', 'R');

// The parameters of a fixed-step scan, for the step count and the segment
// count they were made for.
struct FixedCache
{
    int32_t steps;
    int32_t segments;
    SplineParms parms;
};

void FreeCacheArm(void* value)
{
    auto* cache = static_cast<FixedCache*>(value);
    if (cache->parms.values)
        FreeHeap(cache->parms.values, sizeof(double) * static_cast<size_t>(cache->parms.capacity));
    FreeHeap(cache, sizeof(FixedCache));
}

int StepsFor(double angle)
{
    if (!(angle >= kMinAngle))
        angle = kMinAngle;
    // Angles kept as 32-bit floats land a hair off their degrees.
    const int steps = static_cast<int>(M_PI / angle + 1e-4);
    return steps < kMinSteps ? kMinSteps : steps;
}

// The points a curve is encoded through: polygon vertices (from the point
// cache on the main thread, else the mesh) or a position array.
struct Points
{
    Mesh* mesh = nullptr;
    MeshPolygon* polygon = nullptr;
    MeshPPCache* cache = nullptr;
    const double (*array)[3] = nullptr;
    int n = 0;

    static Points Of(Mesh* mesh, MeshPolygon* polygon)
    {
        Points p;
        p.mesh = mesh;
        p.polygon = polygon;
        p.cache = MTSysMainThread() ? MeshPPValidate(mesh) : nullptr;
        p.n = polygon->vertexCount;
        return p;
    }
    static Points Of(const double (*positions)[3], int n)
    {
        Points p;
        p.array = positions;
        p.n = n;
        return p;
    }
    void GetF(int k, float* out) const
    {
        if (array) {
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<float>(array[k][i]);
        } else if (cache) {
            MeshPPositionF(cache, polygon->vertexList[k], out);
        } else {
            MeshVertexPosF(mesh, polygon->vertexList[k], out);
        }
    }
    // Bezier control points: double precision off the main thread.
    void GetD(int k, double* out) const
    {
        if (array) {
            memcpy(out, array[k], sizeof(double) * 3);
        } else if (cache) {
            float f[3];
            MeshPPositionF(cache, polygon->vertexList[k], f);
            for (int i = 0; i < 3; ++i)
                out[i] = f[i];
        } else {
            MeshVertexPos(mesh, polygon->vertexList[k], out);
        }
    }
    // Control point k, -1 and n being the phantom points.
    void Control(int k, double* out) const
    {
        if (k >= 0 && k < n) {
            if (array) {
                memcpy(out, array[k], sizeof(double) * 3);
                return;
            }
            float f[3];
            GetF(k, f);
            for (int i = 0; i < 3; ++i)
                out[i] = f[i];
            return;
        }
        const int q0 = k < 0 ? 0 : n - 1;
        const int step = k < 0 ? 1 : -1;
        float a[3], b[3];
        GetF(q0, a);
        GetF(q0 + step, b);
        if (n < 3) {
            for (int i = 0; i < 3; ++i)
                out[i] = 2.0f * a[i] - b[i];
            return;
        }
        float c[3];
        GetF(q0 + 2 * step, c);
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
    // The Hermite segment from control point k to k + d.
    void Segment(int k, int d, Cubic* out) const
    {
        double p[4][3], t0[3], t1[3];
        for (int j = 0; j < 4; ++j)
            Control(k + (j - 1) * d, p[j]);
        ChordTangent(p[0], p[1], p[2], t0);
        ChordTangent(p[1], p[2], p[3], t1);
        CubicFit(out, p[1], p[2], t0, t1);
    }
};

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

void FreeCubics(Spline* spline)
{
    if (spline->cubics)
        FreeHeap(spline->cubics, sizeof(Cubic) * static_cast<size_t>(spline->room));
    spline->cubics = nullptr;
    spline->room = 0;
}

void FreeLengthTable(Spline* spline)
{
    if (spline->lengthTable)
        FreeHeap(spline->lengthTable,
                 sizeof(double)
                     * (static_cast<size_t>(kTableSteps) * static_cast<size_t>(spline->count) + 1));
    spline->lengthTable = nullptr;
}

// Writes the curve range first..last into the spline's cubics from index 0,
// holding four control points and two tangents at a time.
void EncodeRange(const Points& points, int first, int last, Cubic* out)
{
    const int d = first < last ? 1 : -1;
    double p[3][3], t[2][3];
    points.Control(first - d, p[0]);
    points.Control(first, p[1]);
    int written = 0;
    for (int k = first;; k += d) {
        points.Control(k + d, p[2]);
        ChordTangent(p[0], p[1], p[2], t[1]);
        if (k != first)
            CubicFit(&out[written++], p[0], p[1], t[0], t[1]);
        if (k == last)
            break;
        memcpy(p[0], p[1], sizeof p[0]);
        memcpy(p[1], p[2], sizeof p[1]);
        memcpy(t[0], t[1], sizeof t[0]);
    }
}

// A curve range; a range of one point gives one constant segment when
// constant is set, else an empty spline.
Spline* EncodeCurve(const Points& points, int first, int last, bool constant)
{
    const int count = first < last ? last - first : first - last;
    return CkptInner<Spline*>(nullptr, [&] {
        if (count == 0) {
            Spline* spline = NewSpline(constant ? 1 : 0);
            if (constant) {
                CkptArm1(0, FreeSplineArm, spline);
                points.Control(first, spline->cubics[0].a);
                spline->count = 1;
            }
            return spline;
        }
        Spline* spline = NewSpline(count);
        CkptArm1(0, FreeSplineArm, spline);
        EncodeRange(points, first, last, spline->cubics);
        spline->count = count;
        return spline;
    });
}

// A bezier range; null when it rounds to no segment.
Spline* EncodeBezier(const Points& points, int first, int last)
{
    const int b = 3 * (first / 3);
    const int e = 3 * (last / 3);
    if (b == e || points.n <= 0)
        return nullptr;
    const int d = b < e ? 3 : -3;
    const int step = b < e ? 1 : -1;
    return CkptInner<Spline*>(nullptr, [&] {
        Spline* spline = nullptr;
        for (int k = b; d > 0 ? k < e : k > e; k += d) {
            double p[4][3];
            for (int j = 0; j < 4; ++j)
                points.GetD(((k + j * step) % points.n + points.n) % points.n, p[j]);
            Cubic cubic;
            CubicBezier(&cubic, p[0], p[1], p[2], p[3]);
            Spline* grown = SplineAddCubic(spline, &cubic);
            if (!spline)
                CkptArm1(0, FreeSplineArm, grown);
            spline = grown;
        }
        return spline;
    });
}

// Segment i and local t of the parameter s.
int32_t Locate(const Spline* spline, double s, double* t)
{
    const int32_t count = spline->count;
    double u;
    if (const double* table = spline->lengthTable) {
        const double n = static_cast<double>(kTableSteps) * count;
        if (s < 0.0) {
            u = (table[1] - table[0]) * s / n;
        } else if (s >= 1.0) {
            const int64_t last = static_cast<int64_t>(kTableSteps) * count;
            u = table[last] + (s - 1.0) * (table[last] - table[last - 1]) / n;
        } else {
            const double x = n * s;
            int64_t j = static_cast<int64_t>(x);
            if (j >= static_cast<int64_t>(n))
                j = static_cast<int64_t>(n) - 1;
            u = table[j] + (table[j + 1] - table[j]) * (x - static_cast<double>(j));
        }
    } else {
        u = count * s;
    }
    int32_t i;
    if (u < 0.0)
        i = 0;
    else if (u >= count)
        i = count - 1;
    else
        i = static_cast<int32_t>(u);
    *t = u - i;
    return i;
}

// The parameter s at which the length table reaches u segment units.
double InverseTable(const Spline* spline, double u)
{
    const double* table = spline->lengthTable;
    const int64_t n = static_cast<int64_t>(kTableSteps) * spline->count;
    int64_t lo = 0, hi = n; // table[lo] <= u <= table[hi]
    if (u <= table[0])
        return 0.0;
    if (u >= table[n])
        return 1.0;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (table[mid] <= u)
            lo = mid;
        else
            hi = mid;
    }
    const double step = table[hi] - table[lo];
    const double f = step > 0.0 ? (u - table[lo]) / step : 0.0;
    return (static_cast<double>(lo) + f) / static_cast<double>(n);
}

// --- Scans ---------------------------------------------------------------------------

constexpr double kMaxAngle = 1.5533430342749532; // 89 degrees

// One spline of a synchronised scan: the adaptive step's trial step and
// tolerances, and the step bounds.
struct ScanState
{
    const Spline* spline;
    double h0;
    double minStep;
    double tau;
    double valueTol;
    double smax;
    double smin;
};

ScanState StateOf(const Spline* spline, int trial, double tau, int cmax, int cmin)
{
    const double count = spline->count;
    ScanState st{
        spline, 1.0 / (trial * count), 0.0, tau, tau / 10.0, 1.0 / (cmax * count), 1.0 / (cmin * count)};
    st.minStep = st.h0 / 20.0;
    return st;
}

ScanState QualityState(const Spline* spline, int quality)
{
    static const struct
    {
        int trial;
        double tau;
        int cmax, cmin;
    } levels[] = {{10, 0.011, 4, 10}, {12, 0.0076, 5, 15}, {18, 0.0027, 6, 18}};
    const int q = quality < 0 ? 0 : quality > 2 ? 2 : quality;
    return StateOf(spline, levels[q].trial, levels[q].tau, levels[q].cmax, levels[q].cmin);
}

double ClampAngle(double angle)
{
    return !(angle >= kMinAngle) ? kMinAngle : angle > kMaxAngle ? kMaxAngle : angle;
}

ScanState AngleState(const Spline* spline, double angle)
{
    const double a = ClampAngle(angle);
    int trial = static_cast<int>(32.0 - (a - kMinAngle) / kMaxAngle * 28.0);
    trial = trial < 4 ? 4 : trial > 32 ? 32 : trial;
    const double sine = sin(a);
    return StateOf(spline, trial, sine * sine, static_cast<int>(8.0 - a / 2.0), static_cast<int>(19.0 - a));
}

double CrossSquared(const double* a, const double* b)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    return x * x + y * y + z * z;
}

// The next parameter after x: the chord from x may turn from the tangents
// at its two ends by at most the state's angle.
double AdaptiveStep(const ScanState& st, double x)
{
    double p0[3], t0[3];
    SplineEval0(st.spline, x, p0);
    SplineEval1n(st.spline, x, t0);
    auto f = [&](double t) {
        double p[3], d[3], c[3];
        SplineEval0(st.spline, t, p);
        SplineEval1n(st.spline, t, d);
        for (int i = 0; i < 3; ++i)
            c[i] = p[i] - p0[i];
        const double length = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length == 0.0)
            return -st.tau;
        for (int i = 0; i < 3; ++i)
            c[i] /= length;
        const double e0 = CrossSquared(c, t0), e1 = CrossSquared(c, d);
        return (e0 > e1 ? e0 : e1) - st.tau;
    };
    double h = st.h0;
    double a = x + h / 2.0, b = x + h;
    double fa = f(a), fb = f(b);
    for (int pass = 0; pass <= 30; ++pass) {
        if ((fa < 0.0) != (fb < 0.0)) {
            const double gap = fabs(a - b);
            if (h > gap)
                h = gap / 2.0;
            if (gap < st.minStep)
                break;
        }
        if (fabs(fa) < st.valueTol && fabs(fb) < st.valueTol)
            break;
        if (fa < 0.0 && fb < 0.0 && a > 1.02 && b > 1.02)
            break;
        const double delta = fa == fb ? h / 2.0 : -fa / (fb - fa) * (b - a);
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        const bool negative = fa < 0.0 || fb < 0.0;
        double p = a + delta;
        if (delta > 0.0) {
            if (!negative)
                p = (lo + x) / 2.0;
            else if (delta > h)
                p = hi + h;
        } else if (delta < 0.0) {
            if (fa < 0.0 && fb < 0.0)
                p = hi + h;
            else if (a + delta <= x)
                p = (lo + x) / 2.0;
            else if (delta < -h) {
                h *= 0.9;
                p = a - h;
            }
        }
        if (fabs(fa) > fabs(fb) || (fa == fb && (fa < 0.0) == (a < b))) {
            a = p;
            fa = f(a);
        } else {
            b = p;
            fb = f(b);
        }
        if (pass > 2 && a == b)
            break;
    }
    return a;
}

// Steps all splines together from 0 to 1: each step the smallest of the
// splines' bounded adaptive steps. report(s) sees every parameter.
template <typename Report>
int SyncScan(const ScanState* states, int n, Report&& report)
{
    int reported = 1;
    report(0.0);
    double end = 0.0;
    for (int k = 0; k < n; ++k)
        end = 1.0 - states[k].smin > end ? 1.0 - states[k].smin : end;
    const double mid = 1.0 - (1.0 - end) / 2.0;
    for (double h = 0.0;;) {
        double next = 2.0;
        for (int k = 0; k < n; ++k) {
            const double r = AdaptiveStep(states[k], h);
            const double limited = r - h > states[k].smax ? h + states[k].smax
                : r - h < states[k].smin                  ? h + states[k].smin
                                                          : r;
            next = limited < next ? limited : next;
        }
        if (next > end && next < mid)
            next = end;
        ++reported;
        if (next > mid) {
            report(1.0);
            return reported;
        }
        report(next);
        h = next;
    }
}

void ReportAt(const Spline* spline, SplineScanFunc fn, void* data, double s)
{
    if (!fn)
        return;
    double position[3];
    SplineEval0(spline, s, position);
    fn(data, s, position);
}

// The evenly spaced parameters of a fixed-step scan of steps intervals.
template <typename Report>
int FixedScan(int steps, Report&& report)
{
    const double step = 1.0 / steps;
    const double end = 1.0 - step > 0.0 ? 1.0 - step : 0.0;
    const double mid = 1.0 - (1.0 - end) / 2.0;
    report(0.0);
    int reported = 1;
    for (double value = step;; value += step) {
        if (value > end && value < mid)
            value = end;
        ++reported;
        if (value > mid) {
            report(1.0);
            return reported;
        }
        report(value);
    }
}

// A one-segment spline over the spline's segment, sharing its cubic.
Spline SegmentSpline(Spline* spline, int segment)
{
    Spline one{};
    one.cubics = &spline->cubics[segment];
    one.count = 1;
    return one;
}

// Grows a full array by 100 entries (the growing lists of this file).
template <typename T>
void MakeRoom(T*& array, int32_t count, int32_t& capacity)
{
    if (count < capacity)
        return;
    const int32_t grown = capacity + 100;
    array = static_cast<T*>(
        StdRealloc(array, sizeof(T) * static_cast<size_t>(capacity), sizeof(T) * static_cast<size_t>(grown)));
    capacity = grown;
}

void ParmsAppend(SplineParms* parms, double value)
{
    MakeRoom(parms->values, parms->count, parms->capacity);
    parms->values[parms->count++] = value;
}

void FreeParmsArm(void* parms)
{
    SplineParmsDestroy(static_cast<SplineParms*>(parms));
}

FixedCache* CacheOf(Spline* spline)
{
    return static_cast<FixedCache*>(spline->fixedCache);
}

void FreeVertsArm(void* verts)
{
    SplineVertsDestroy(static_cast<SplineVerts*>(verts));
}

// A point of an intersection polyline.
struct Node
{
    double s;
    double p[3];
};

// A scanned polyline; its array is freed by FreePolylineArm.
struct Polyline
{
    Node* nodes;
    int32_t count;
    int32_t capacity;
};

void FreePolylineArm(void* value)
{
    auto* line = static_cast<Polyline*>(value);
    if (line->nodes)
        FreeHeap(line->nodes, sizeof(Node) * static_cast<size_t>(line->capacity));
    line->nodes = nullptr;
}

void PolylineScan(Spline* spline, Polyline* line)
{
    SplineScan(
        spline,
        [](void* user, double s, const double* position) {
            auto* l = static_cast<Polyline*>(user);
            MakeRoom(l->nodes, l->count, l->capacity);
            Node& node = l->nodes[l->count++];
            node.s = s;
            memcpy(node.p, position, sizeof(node.p));
        },
        line, 2);
}

// The global parameter of segment i at local t: through the inverse of the
// length table when the spline has one.
double GlobalParameter(const Spline* spline, int32_t i, double t)
{
    if (spline->lengthTable)
        return InverseTable(spline, i + t);
    return (i + t) / spline->count;
}

} // namespace

extern "C" {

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

void CurveControlPoint(Mesh* mesh, MeshPolygon* polygon, int k, double* out)
{
    Points::Of(mesh, polygon).Control(k, out);
}

Spline* SplineCreate(void)
{
    return NewSpline(0);
}

Spline* SplineEncode(Mesh* mesh, MeshPolygon* polygon)
{
    const uint32_t code = MeshPolygonTypeCode(polygon);
    const int n = polygon->vertexCount;
    if (code == kCurve)
        return SplinePartialEncode(mesh, polygon, polygon->head.sysFlags & 1,
                                   n - 1 - ((polygon->head.sysFlags >> 1) & 1));
    if (code == kBezier)
        return SplinePartialEncode(mesh, polygon, 0, n - 1);
    return nullptr;
}

Spline* SplinePartialEncode(Mesh* mesh, MeshPolygon* polygon, int first, int last)
{
    const uint32_t code = MeshPolygonTypeCode(polygon);
    if (code == kCurve)
        return EncodeCurve(Points::Of(mesh, polygon), first, last, true);
    if (code == kBezier)
        return EncodeBezier(Points::Of(mesh, polygon), first, last);
    return nullptr;
}

Spline* SplineEncodeV(const double (*positions)[3], int n)
{
    if (n < 2)
        return SplineCreate();
    return EncodeCurve(Points::Of(positions, n), 0, n - 1, false);
}

Spline* SplinePartialEncodeV(const double (*positions)[3], int n, PolyType* type, int flags, int first,
                             int last)
{
    (void)flags; // the range alone says which positions are used
    if (!type)
        return nullptr;
    if (type->code == kCurve)
        return n < 2 ? SplineCreate() : EncodeCurve(Points::Of(positions, n), first, last, false);
    if (type->code == kBezier)
        return EncodeBezier(Points::Of(positions, n), first, last);
    return nullptr;
}

Spline* SplineRecodeV(Spline* spline, const double (*positions)[3], int n, int first, int last)
{
    if (!spline && n < 2)
        return SplineCreate();
    const int count = first < last ? last - first : first - last;
    return CkptInner<Spline*>(nullptr, [&] {
        Spline* s = spline;
        if (!s) {
            s = NewSpline(count);
            CkptArm1(0, FreeSplineArm, s);
        } else {
            FreeLengthTable(s);
            if (count == 0) {
                FreeCubics(s);
                s->count = 0;
                return s;
            }
            if (count != s->room) {
                auto* cubics = static_cast<Cubic*>(StdAlloc(sizeof(Cubic) * static_cast<size_t>(count)));
                FreeCubics(s);
                s->cubics = cubics;
                s->room = count;
            }
        }
        if (count > 0)
            EncodeRange(Points::Of(positions, n), first, last, s->cubics);
        s->count = count;
        return s;
    });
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

Spline* SplineDuplicate(const Spline* spline)
{
    return CkptInner<Spline*>(nullptr, [&] {
        Spline* copy = NewSpline(spline->count);
        CkptArm1(0, FreeSplineArm, copy);
        if (spline->count > 0)
            memcpy(copy->cubics, spline->cubics, sizeof(Cubic) * static_cast<size_t>(spline->count));
        copy->count = spline->count;
        if (spline->lengthTable) {
            const size_t size =
                sizeof(double) * (static_cast<size_t>(kTableSteps) * static_cast<size_t>(spline->count) + 1);
            copy->lengthTable = static_cast<double*>(StdAlloc(size));
            memcpy(copy->lengthTable, spline->lengthTable, size);
        }
        return copy;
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
    FreeLengthTable(spline);
    FreeCubics(spline);
    FreeHeap(spline, sizeof(Spline));
}

Cubic* SplineEdgeCubic(Mesh* mesh, MeshPolygon* polygon, int edge, Cubic* cubic)
{
    const uint32_t code = MeshPolygonTypeCode(polygon);
    const Points points = code == kCurve || code == kBezier ? Points::Of(mesh, polygon) : Points();
    if (code == kCurve) {
        points.Segment(edge, 1, cubic);
        return cubic;
    }
    if (code != kBezier || points.n <= 0)
        return nullptr;
    double p[4][3];
    for (int k = 0; k < 4; ++k)
        points.GetD((3 * edge + k) % points.n, p[k]);
    CubicBezier(cubic, p[0], p[1], p[2], p[3]);
    return cubic;
}

void CubicEncode(Cubic* cubic, Mesh* mesh, MeshPolygon* polygon, int segment)
{
    Points::Of(mesh, polygon).Segment(segment + (polygon->head.sysFlags & 1), 1, cubic);
}

void CubicEncodeV(Cubic* cubic, const double (*positions)[3], int n, int segment)
{
    Points::Of(positions, n).Segment(segment, 1, cubic);
}

double CubicEncodeByVrts(Cubic* cubic, Mesh* mesh, MeshVertex* v0, MeshVertex* v1, MeshVertex* previous,
                         MeshVertex* next)
{
    double p0[3], p1[3];
    MeshVertexPos(mesh, v0, p0);
    MeshVertexPos(mesh, v1, p1);
    if (!previous || !next) {
        double q1[3], q2[3];
        for (int i = 0; i < 3; ++i) {
            q1[i] = p0[i] + (p1[i] - p0[i]) / 3.0;
            q2[i] = p0[i] + 2.0 * (p1[i] - p0[i]) / 3.0;
        }
        CubicBezier(cubic, p0, q1, q2, p1);
        return 1.0;
    }
    double pp[3], pn[3], t0[3], t1[3];
    MeshVertexPos(mesh, previous, pp);
    MeshVertexPos(mesh, next, pn);
    ChordTangent(pp, p0, p1, t0);
    ChordTangent(p0, p1, pn, t1);
    CubicFit(cubic, p0, p1, t0, t1);
    return t0[0] * t1[0] + t0[1] * t1[1] + t0[2] * t1[2];
}

void SplineReparmLen(Spline* spline)
{
    FreeLengthTable(spline);
    if (spline->count <= 0)
        return;
    const int64_t n = static_cast<int64_t>(kTableSteps) * spline->count;
    const size_t size = sizeof(double) * static_cast<size_t>(n + 1);
    CkptInner(0, [&] {
        auto* lengths = static_cast<double*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, lengths, size);
        auto* table = static_cast<double*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, table, size);
        // Cumulative lengths by the midpoint rule, 200 steps per segment.
        constexpr double h = 1.0 / kTableSteps;
        double sum = 0.0;
        lengths[0] = 0.0;
        for (int64_t k = 0; k < n; ++k) {
            const Cubic& c = spline->cubics[k / kTableSteps];
            const double a = (static_cast<double>(k % kTableSteps) + 0.5) * h;
            double v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = c.b[i] + 2.0 * c.c[i] * a + 3.0 * c.d[i] * a * a;
            sum += sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * h;
            lengths[k + 1] = sum;
        }
        for (int64_t k = 0; k <= n; ++k)
            lengths[k] = sum != 0.0 ? lengths[k] / sum : static_cast<double>(k) / static_cast<double>(n);
        table[0] = 0.0;
        table[n] = spline->count;
        int64_t j = 0;
        for (int64_t k = 1; k < n; ++k) {
            const double g = static_cast<double>(k) / static_cast<double>(n);
            while (j < n && lengths[j] < g)
                ++j;
            const double step = j > 0 ? lengths[j] - lengths[j - 1] : 0.0;
            const double back = step > 0.0 ? (lengths[j] - g) / step : 0.0;
            table[k] = (static_cast<double>(j) - back) / kTableSteps;
        }
        FreeHeap(lengths, size);
        spline->lengthTable = table;
        return 1;
    });
}

void SplineEval0(const Spline* spline, double s, double* out)
{
    double t;
    const int32_t i = Locate(spline, s, &t);
    CubicEval0(&spline->cubics[i], t, out);
}

void SplineEval1(const Spline* spline, double s, double* out)
{
    SplineEval1d(spline, s, out);
    for (int i = 0; i < 3; ++i)
        out[i] *= spline->count;
}

void SplineEval1d(const Spline* spline, double s, double* out)
{
    double t;
    const int32_t i = Locate(spline, s, &t);
    CubicEval1(&spline->cubics[i], t, out);
}

int SplineEval1n(const Spline* spline, double s, double* out)
{
    SplineEval1d(spline, s, out);
    return VNormalize(out);
}

int SplineSegment(const Spline* spline, double s, double* t)
{
    return Locate(spline, s, t);
}

double SplineArcLength(const Spline* spline, double s0, double s1)
{
    s0 = s0 < 0.0 ? 0.0 : s0;
    s1 = s1 > 1.0 ? 1.0 : s1;
    if (!(s0 < s1) || spline->count <= 0)
        return 0.0;
    double t0, t1;
    const int32_t i0 = Locate(spline, s0, &t0);
    const int32_t i1 = Locate(spline, s1, &t1);
    if (i0 == i1)
        return CubicArcLength(&spline->cubics[i0], t0, t1);
    double length = CubicArcLength(&spline->cubics[i0], t0, 1.0);
    for (int32_t i = i0 + 1; i < i1; ++i)
        length += CubicArcLength(&spline->cubics[i], 0.0, 1.0);
    return length + CubicArcLength(&spline->cubics[i1], 0.0, t1);
}

double SplinePointClosestToPos(const Spline* spline, const double* position, double* distance, double* point)
{
    ZT_ASSERT(spline->count > 0, "a spline with segments");
    int32_t best = 0;
    double bestT = 0.0, bestD = 0.0;
    for (int32_t i = 0; i < spline->count; ++i) {
        double d;
        const double t = CubicDistanceToPoint(&spline->cubics[i], position, &d);
        if (i == 0 || d < bestD) {
            best = i;
            bestT = t;
            bestD = d;
        }
    }
    if (point)
        CubicEval0(&spline->cubics[best], bestT, point);
    if (distance)
        *distance = bestD;
    const double t = bestT < 0.0 ? 0.0 : bestT > 1.0 ? 1.0 : bestT;
    const double u = best + t;
    if (spline->lengthTable)
        return InverseTable(spline, u);
    return u / spline->count;
}

int SplineIsClosed(const Spline* spline)
{
    double a[3], b[3];
    SplineEval0(spline, 0.0, a);
    SplineEval0(spline, 1.0, b);
    return DVecEqual(a, b, 3);
}

int SplineScan(Spline* spline, SplineScanFunc fn, void* data, int quality)
{
    if (!spline || spline->count <= 0)
        return 0;
    const ScanState st = QualityState(spline, quality);
    return SyncScan(&st, 1, [&](double s) { ReportAt(spline, fn, data, s); });
}

int SplineScanF(Spline* spline, SplineScanFunc fn, void* data, double angle)
{
    if (!spline || spline->count <= 0)
        return 0;
    const ScanState st = AngleState(spline, angle);
    const int total = SyncScan(&st, 1, [](double) {});
    return CkptInner(0, [&] {
        const size_t size = sizeof(double) * static_cast<size_t>(total);
        auto* params = static_cast<double*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, params, size);
        int n = 0;
        SyncScan(&st, 1, [&](double s) { params[n++] = s; });
        // Collinear reduction: drop the inner points that lie within the
        // size tolerance of the chord over them.
        double largest = 0.0;
        for (int i = 0; i <= spline->count; ++i) {
            const double* p = i < spline->count ? spline->cubics[i].a : nullptr;
            double end[3];
            if (!p) {
                CubicEval0(&spline->cubics[spline->count - 1], 1.0, end);
                p = end;
            }
            for (int c = 0; c < 3; ++c)
                largest = fabs(p[c]) > largest ? fabs(p[c]) : largest;
        }
        const double tol = DTolerance(largest);
        auto at = [&](int k, double* out) { SplineEval0(spline, params[k], out); };
        for (int v = 0, w = 2; w < n;) {
            double pv[3];
            at(v, pv);
            // w ends at the first end point whose chord leaves a point
            // behind, or at n.
            for (;;) {
                double pw[3], worst = 0.0;
                at(w, pw);
                for (int k = v + 1; k < w; ++k) {
                    double pk[3], d;
                    at(k, pk);
                    DistancePointLineSegment(pk, pv, pw, &d);
                    worst = d > worst ? d : worst;
                }
                if (worst > tol || ++w >= n)
                    break;
            }
            const int grown = w - (v + 2);
            if (grown >= 1) {
                memmove(&params[v + 1], &params[v + 1 + grown],
                        sizeof(double) * static_cast<size_t>(n - v - 1 - grown));
                n -= grown;
            }
            v = w - 1 - grown;
            w = v + 2;
        }
        for (int k = 0; k < n; ++k)
            ReportAt(spline, fn, data, params[k]);
        FreeHeap(params, size);
        return n;
    });
}

int SplineScanFSegment(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment)
{
    if (!spline || segment < 0 || segment >= spline->count)
        return 0;
    Spline one = SegmentSpline(spline, segment);
    return SplineScanF(&one, fn, data, angle);
}

int SplineScanPoly(Mesh* mesh, MeshPolygon* polygon, SplineScanFunc fn, void* data, double angle)
{
    const uint32_t code = MeshPolygonTypeCode(polygon);
    if (code != kCurve && code != kBezier)
        return 0;
    return CkptInner(0, [&] {
        Spline* spline = SplineEncode(mesh, polygon);
        if (!spline)
            return 0;
        CkptArm1(0, FreeSplineArm, spline);
        int reported = 0;
        if (code == kCurve) {
            reported = SplineScanF(spline, fn, data, angle);
        } else {
            const double n = polygon->vertexCount;
            for (int k = 0; k < spline->count; ++k) {
                struct Shift
                {
                    SplineScanFunc fn;
                    void* data;
                    int k;
                    double n;
                    bool skip;
                } shift{fn, data, k, n, k > 0};
                reported += SplineScanFSegment(
                                spline,
                                [](void* user, double t, const double* position) {
                                    auto* sh = static_cast<Shift*>(user);
                                    if (sh->skip) {
                                        sh->skip = false;
                                        return;
                                    }
                                    if (sh->fn)
                                        sh->fn(sh->data, (sh->k + t) / sh->n, position);
                                },
                                &shift, angle, k)
                    - (k > 0 ? 1 : 0);
            }
        }
        SplineDestroy(spline);
        return reported;
    });
}

int SplineScanRange(Spline* spline, SplineScanFunc fn, void* data, double angle, double s0, double s1)
{
    const double a = ClampAngle(angle);
    s0 = s0 < 0.0 ? 0.0 : s0;
    s1 = s1 > 1.0 ? 1.0 : s1;
    if (!spline || spline->count <= 0 || !(s0 < s1))
        return 0;
    static const struct
    {
        double below;
        int cmax, cmin;
    } bounds[] = {{0.01, 8, 20}, {0.03, 6, 18}, {0.05, 5, 15}, {0.1, 4, 12}, {0.4, 3, 8}, {HUGE_VAL, 2, 7}};
    int b = 0;
    while (!(a < bounds[b].below))
        ++b;
    ScanState st = AngleState(spline, a);
    st.smax = 1.0 / (bounds[b].cmax * static_cast<double>(spline->count));
    st.smin = 1.0 / (bounds[b].cmin * static_cast<double>(spline->count));
    const double end = 1.0 - st.smin > 0.0 ? 1.0 - st.smin : 0.0;
    const double mid = 1.0 - (1.0 - end) / 2.0;
    ReportAt(spline, fn, data, s0);
    int reported = 1;
    for (double h = s0;;) {
        const double r = AdaptiveStep(st, h);
        double next = r - h > st.smax ? h + st.smax : r - h < st.smin ? h + st.smin : r;
        if (next > end && next < mid)
            next = end;
        if (next > mid || next >= s1)
            break;
        ReportAt(spline, fn, data, next);
        ++reported;
        h = next;
    }
    ReportAt(spline, fn, data, s1);
    return reported + 1;
}

int SplineScanFixed(Spline* spline, SplineScanFunc fn, void* data, double angle)
{
    if (!spline || spline->count <= 0)
        return 0;
    const int steps = StepsFor(angle);
    FixedCache* cache = CacheOf(spline);
    if (cache && cache->steps == steps && cache->segments == spline->count) {
        for (int i = 0; i < cache->parms.count; ++i)
            ReportAt(spline, fn, data, cache->parms.values[i]);
        return cache->parms.count;
    }
    return FixedScan(steps * spline->count, [&](double s) { ReportAt(spline, fn, data, s); });
}

int SplineScanSegmentFixed(Spline* spline, SplineScanFunc fn, void* data, double angle, int segment)
{
    if (!spline || segment < 0 || segment >= spline->count)
        return 0;
    Spline one = SegmentSpline(spline, segment);
    return FixedScan(StepsFor(angle), [&](double s) { ReportAt(&one, fn, data, s); });
}

int CacheSplineParamsFixed(Spline* spline, double angle)
{
    if (!spline || spline->count <= 0)
        return 0;
    const int steps = StepsFor(angle);
    if (FixedCache* cache = CacheOf(spline);
        cache && cache->steps == steps && cache->segments == spline->count)
        return cache->parms.count;
    FreeSplineParamsCache(spline);
    return CkptInner(0, [&] {
        auto* cache = static_cast<FixedCache*>(StdAlloc(sizeof(FixedCache)));
        CkptArm1(0, FreeCacheArm, cache);
        cache->steps = steps;
        cache->segments = spline->count;
        FixedScan(steps * spline->count, [&](double s) { ParmsAppend(&cache->parms, s); });
        spline->fixedCache = cache;
        return cache->parms.count;
    });
}

void FreeSplineParamsCache(Spline* spline)
{
    FixedCache* cache = spline ? CacheOf(spline) : nullptr;
    if (!cache)
        return;
    spline->fixedCache = nullptr;
    FreeCacheArm(cache);
}

SplineParms* SplineParmsCreate(Spline** splines, int n)
{
    return CkptInner<SplineParms*>(nullptr, [&] {
        auto* parms = static_cast<SplineParms*>(StdAlloc(sizeof(SplineParms)));
        CkptArm1(0, FreeParmsArm, parms);
        const size_t size = sizeof(ScanState) * static_cast<size_t>(n > 0 ? n : 1);
        auto* states = static_cast<ScanState*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, states, size);
        int used = 0;
        for (int k = 0; k < n; ++k)
            if (splines[k] && splines[k]->count > 0)
                states[used++] = QualityState(splines[k], 1);
        SyncScan(states, used, [&](double s) { ParmsAppend(parms, s); });
        FreeHeap(states, size);
        return parms;
    });
}

void SplineParmsDestroy(SplineParms* parms)
{
    if (!parms)
        return;
    if (parms->values)
        FreeHeap(parms->values, sizeof(double) * static_cast<size_t>(parms->capacity));
    FreeHeap(parms, sizeof(SplineParms));
}

SplineVerts* SplineVertsCreate(Spline* spline, Mesh* mesh, int quality)
{
    return CkptInner<SplineVerts*>(nullptr, [&] {
        auto* verts = static_cast<SplineVerts*>(StdAlloc(sizeof(SplineVerts)));
        CkptArm1(0, FreeVertsArm, verts);
        struct Builder
        {
            SplineVerts* verts;
            Mesh* mesh;
            double first[3];
        } b{verts, mesh, {0, 0, 0}};
        const int count = SplineScan(
            spline,
            [](void* user, double s, const double* position) {
                auto* bd = static_cast<Builder*>(user);
                SplineVerts* v = bd->verts;
                MakeRoom(v->vertices, v->count, v->capacity);
                MeshVertex* vertex;
                if (v->count == 0) {
                    memcpy(bd->first, position, sizeof(bd->first));
                    vertex = MeshNewVertex(bd->mesh, position);
                } else if (s > 0.99 && DVecEqual(position, bd->first, 3)) {
                    vertex = v->vertices[0]; // a closed curve ends on its start
                } else {
                    vertex = MeshNewVertex(bd->mesh, position);
                }
                v->vertices[v->count++] = vertex;
            },
            &b, quality);
        verts->count = count;
        verts->closed = spline && spline->count > 0 ? SplineIsClosed(spline) : 0;
        return verts;
    });
}

void SplineVertsDestroy(SplineVerts* verts)
{
    if (!verts)
        return;
    if (verts->vertices)
        FreeHeap(verts->vertices, sizeof(MeshVertex*) * static_cast<size_t>(verts->capacity));
    FreeHeap(verts, sizeof(SplineVerts));
}

int SL_NewtonRaphson(const Spline* a, const Spline* b, const AxisTest* test, double* s1, double* s2)
{
    const int u = test->first, v = test->second;
    double t1, t2;
    const int32_t i1 = Locate(a, *s1, &t1);
    const int32_t i2 = Locate(b, *s2, &t2);
    double p[3], q[3], dp[3], dq[3];
    double det = 0.0, ds = 0.0, dt = 0.0;
    for (int updates = 0;; ++updates) {
        CubicEval0(&a->cubics[i1], t1, p);
        CubicEval0(&b->cubics[i2], t2, q);
        if (DCompare(p[u], q[u]) == 0 && DCompare(p[v], q[v]) == 0) {
            *s1 = GlobalParameter(a, i1, t1);
            *s2 = GlobalParameter(b, i2, t2);
            return 1;
        }
        if (updates == 101)
            break;
        CubicEval1(&a->cubics[i1], t1, dp);
        CubicEval1(&b->cubics[i2], t2, dq);
        det = dp[u] * -dq[v] - dp[v] * -dq[u];
        if (det == 0.0) {
            DBprintf("SL_NewtonRaphson (ZERO DET) - det[%f] ds[%f] dt[%f]\n", det, ds, dt);
            return 0;
        }
        // dp dt1 - dq dt2 = q - p in the plane, by Cramer's rule.
        const double ru = q[u] - p[u], rv = q[v] - p[v];
        ds = (ru * -dq[v] - -dq[u] * rv) / det;
        dt = (dp[u] * rv - dp[v] * ru) / det;
        t1 += ds;
        t2 += dt;
    }
    DBprintf("SL_NewtonRaphson (COUNT OVER) - det[%f] ds[%f] dt[%f]\n", det, ds, dt);
    return 0;
}

int SplineIntersect(Spline* a, Spline* b, int max, double* s1, double* s2)
{
    if (!a || !b || a->count <= 0 || b->count <= 0 || max <= 0)
        return 0;
    // The polylines outlive the frame, whose failure path frees their arrays.
    Polyline one{}, two{};
    return CkptInner(0, [&] {
        CkptArm1(0, FreePolylineArm, &one);
        CkptArm1(0, FreePolylineArm, &two);
        PolylineScan(a, &one);
        PolylineScan(b, &two);
        int found = 0;
        for (int i = 0; i + 1 < one.count && found < max; ++i) {
            const Node& q = one.nodes[i];
            const Node& r = one.nodes[i + 1];
            for (int j = 0; j + 1 < two.count && found < max; ++j) {
                const Node& m = two.nodes[j];
                const Node& k = two.nodes[j + 1];
                BBox box;
                BBoxInit(&box, q.p);
                BBoxExpand(&box, r.p);
                BBoxExpand(&box, m.p);
                BBoxExpand(&box, k.p);
                BBoxSetExtent(&box);
                AxisTest test;
                AxisTestSetFromExtent(&test, box.extent);
                double along;
                // Only a crossing or a touch at the first segment's start:
                // a crossing at a shared node is seen once.
                const int code =
                    EdgeIntersectTolByPos(&test, q.p, r.p, m.p, k.p, BBoxTolerance(&box), &along);
                if (code != 0 && code != 1)
                    continue;
                double fa, fb;
                DistanceLineSegments(q.p, r.p, m.p, k.p, &fa, &fb);
                double u1 = q.s + (r.s - q.s) * fa, u2 = m.s + (k.s - m.s) * fb;
                double n1 = u1, n2 = u2;
                if (SL_NewtonRaphson(a, b, &test, &n1, &n2)) {
                    u1 = n1;
                    u2 = n2;
                }
                bool seen = false;
                for (int e = 0; e < found && !seen; ++e)
                    seen = DCompare(s1[e], u1) == 0 && DCompare(s2[e], u2) == 0;
                if (!seen) {
                    s1[found] = u1;
                    s2[found] = u2;
                    ++found;
                }
            }
        }
        FreePolylineArm(&one);
        FreePolylineArm(&two);
        return found;
    });
}

} // extern "C"
