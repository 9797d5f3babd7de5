// pvmath_tri.cpp -- polygon triangulation by the ear, strip and split
// methods, and the planar tests they share: test axes, orientations, ear
// tests, the best ear, long-list splits and segment contacts.
//
// Sections: positions and planes; axes and orientations; ear tests; the
// best ear; splits; segment contact; the methods; corner tests.
//
// Every method emits triangles in the polygon's own winding. Splits draw
// their directions from a minimal-standard generator of the calling thread.
// Scratch lists come from the temporary pool and go back to it on every
// path, a failure included.
#include <math.h>

#include <algorithm>
#include <utility>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/geomdist.h>
#include <sollum/math.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>

#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

// --- Positions and planes -----------------------------------------------------------------

Mesh* MeshOf(Mesh* mesh, MeshVertex* v)
{
    return mesh ? mesh : v->head.mesh;
}

void Pos(Mesh* mesh, MeshVertex* v, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    MeshVertexPos(MeshOf(mesh, v), v, out);
}

void PosF(Mesh* mesh, MeshVertex* v, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    MeshVertexPosF(MeshOf(mesh, v), v, out);
}

struct Plane2
{
    double u;
    double v;
};

Plane2 ToPlane(const AxisTest* test, const double* p)
{
    double q[3];
    AxisTestMultiply(q, test, p);
    return {q[test->first], q[test->second]};
}

Plane2 VertexPlane(const AxisTest* test, Mesh* mesh, MeshVertex* v)
{
    double p[3];
    Pos(mesh, v, p);
    return ToPlane(test, p);
}

double Cross2(Plane2 a, Plane2 b, Plane2 c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

} // namespace

bool PVMathFirstCornerNormal(Mesh* mesh, MeshVertex* const* list, int count, double* normal)
{
    if (count < 3)
        return false;
    float p0[3], p1[3], pl[3];
    PosF(mesh, list[0], p0);
    PosF(mesh, list[1], p1);
    PosF(mesh, list[count - 1], pl);
    const double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double b[3] = {double(pl[0]) - p0[0], double(pl[1]) - p0[1], double(pl[2]) - p0[2]};
    normal[0] = a[1] * b[2] - a[2] * b[1];
    normal[1] = a[2] * b[0] - a[0] * b[2];
    normal[2] = a[0] * b[1] - a[1] * b[0];
    return VNormalize(normal) != 0;
}

namespace {

bool FirstCornerNormal(Mesh* mesh, MeshVertex** list, int count, double* normal)
{
    return PVMathFirstCornerNormal(mesh, list, count, normal);
}

BBox ListBox(Mesh* mesh, MeshVertex** list, int count)
{
    BBox box{};
    for (int i = 0; i < count; ++i) {
        float p[3];
        PosF(mesh, list[i], p);
        if (i == 0)
            BBoxInitF(&box, p);
        else
            BBoxExpandF(&box, p);
    }
    BBoxSetExtent(&box);
    return box;
}

int ListOrientation(const AxisTest* test, Mesh* mesh, MeshVertex** list, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const Plane2 a = VertexPlane(test, mesh, list[i]);
        const Plane2 b = VertexPlane(test, mesh, list[(i + 1) % count]);
        sum += a.u * b.v - b.u * a.v;
    }
    return sum >= 0.0 ? 1 : 0;
}

double SquaredDistance(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

bool Surface(const MeshPolygon* polygon)
{
    return (MeshPolygonTypeFlags(polygon) & POLYTYPE_SURFACE) != 0;
}

// A scratch copy of a vertex list, handed back on every path of the
// caller's frame.
MeshVertex** ScratchList(MeshVertex* const* list, int count)
{
    auto* copy =
        static_cast<MeshVertex**>(TempAcquireFast(static_cast<uint32_t>(sizeof(MeshVertex*) * count)));
    CkptArm1(1, TempRelease, copy);
    std::copy(list, list + count, copy);
    return copy;
}

// --- Triangle tests -------------------------------------------------------------------------------

bool SameVertex(MeshVertex* w, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    return w == a || w == b || w == c;
}

// The ear method's inside test: zero or against the flag on all three sides.
bool InsideOrOn(Plane2 w, Plane2 prev, Plane2 cur, Plane2 next, int flag)
{
    const Plane2 edges[3][2] = {{cur, prev}, {prev, next}, {next, cur}};
    for (const auto& e : edges) {
        const double c = Cross2(e[0], e[1], w);
        const int sign = c > 0.0 ? 1 : 0;
        if (c != 0.0 && sign == flag)
            return false;
    }
    return true;
}

} // namespace

extern "C" {

// --- Axes and orientations ------------------------------------------------------------------

int PolygonSetTestAxis(Mesh* mesh, MeshPolygon* polygon, AxisTest* test)
{
    double normal[3];
    if (FirstCornerNormal(mesh, polygon->vertexList, polygon->vertexCount, normal)) {
        AxisTestSetFromVector(test, normal);
        return 1;
    }
    if (polygon->vertexCount == 0) {
        AxisTestSet(test, 2);
        return 0;
    }
    const BBox box = ListBox(mesh, polygon->vertexList, polygon->vertexCount);
    AxisTestSet(test, AxisMinExtent(box.extent));
    return 0;
}

int PolygonOrientation(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test)
{
    return ListOrientation(test, mesh, polygon->vertexList, polygon->vertexCount);
}

int TriangleOrient(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    return Cross2(VertexPlane(test, nullptr, a), VertexPlane(test, nullptr, b), VertexPlane(test, nullptr, c))
            >= 0.0
        ? 1
        : 0;
}

double TriangleQuality(Mesh* mesh, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    double pa[3], pb[3], pc[3];
    Pos(mesh, a, pa);
    Pos(mesh, b, pb);
    Pos(mesh, c, pc);
    const double ab = SquaredDistance(pa, pb), bc = SquaredDistance(pb, pc), ca = SquaredDistance(pc, pa);
    if (ab == 0.0 || bc == 0.0 || ca == 0.0)
        return -1.0;
    return 2.0 * AreaTriangle(pa, pb, pc) / std::max({ab, bc, ca});
}

// --- Ear tests ---------------------------------------------------------------------------------------

int EarIsEmpty(const EarTestContext* context, MeshVertex* prev, MeshVertex* cur, MeshVertex* next)
{
    const AxisTest* t = &context->axis;
    const Plane2 p = VertexPlane(t, context->mesh, prev);
    const Plane2 c = VertexPlane(t, context->mesh, cur);
    const Plane2 n = VertexPlane(t, context->mesh, next);
    const Plane2 edges[3][2] = {{c, p}, {p, n}, {n, c}};
    for (int i = 0; i < context->count; ++i) {
        MeshVertex* w = context->list[i];
        if (SameVertex(w, prev, cur, next))
            continue;
        const Plane2 q = VertexPlane(t, context->mesh, w);
        bool inside = true;
        for (const auto& e : edges)
            if ((Cross2(e[0], e[1], q) >= 0.0 ? 1 : 0) == context->orientation) {
                inside = false;
                break;
            }
        if (inside)
            return 0;
    }
    return 1;
}

double EarClearance(const EarTestContext* context, MeshVertex* prev, MeshVertex* cur, MeshVertex* next)
{
    const AxisTest* t = &context->axis;
    MeshVertex* corners[3] = {prev, cur, next};
    double best = -1.0;
    for (int i = 0; i < context->count; ++i) {
        MeshVertex* w = context->list[i];
        if (SameVertex(w, prev, cur, next))
            continue;
        const Plane2 q = VertexPlane(t, context->mesh, w);
        double far2 = 0.0;
        for (MeshVertex* k : corners) {
            const Plane2 kp = VertexPlane(t, context->mesh, k);
            far2 = std::max(far2, (kp.u - q.u) * (kp.u - q.u) + (kp.v - q.v) * (kp.v - q.v));
        }
        const double d = sqrt(far2);
        if (best < 0.0 || best > d)
            best = d;
        // The sides, in the raw plane components.
        double raw[3][3], wp[3], wr[3];
        Pos(context->mesh, w, wp);
        wr[0] = wp[t->first];
        wr[1] = wp[t->second];
        wr[2] = 0.0;
        for (int k = 0; k < 3; ++k) {
            double p[3];
            Pos(context->mesh, corners[k], p);
            raw[k][0] = p[t->first];
            raw[k][1] = p[t->second];
            raw[k][2] = 0.0;
        }
        for (int k = 0; k < 3; ++k) {
            double distance = 0.0;
            const double s = DistancePointLineSegment(wr, raw[k], raw[(k + 1) % 3], &distance);
            if (s >= 0.0 && s <= 1.0)
                best = std::min(best, distance);
        }
    }
    return best;
}

// --- The best ear --------------------------------------------------------------------------------------

int VertexGoodPoint(MeshVertex** list, int count, Mesh* mesh)
{
    EarTestContext context{};
    double normal[3];
    const BBox box = ListBox(mesh, list, count);
    if (FirstCornerNormal(mesh, list, count, normal))
        AxisTestSet(&context.axis, AxisMaxExtent(normal));
    else
        AxisTestSetFromExtent(&context.axis, box.extent);
    context.mesh = mesh;
    context.list = list;
    context.count = count;
    context.tolerance = BBoxTolerance(&box);
    context.orientation = ListOrientation(&context.axis, mesh, list, count);
    return PVMathBestEar(&context);
}

} // extern "C"

int PVMathBestEar(const EarTestContext* ctx)
{
    const EarTestContext& context = *ctx;
    MeshVertex** list = context.list;
    const int count = context.count;
    Mesh* mesh = context.mesh;
    const double threshold = MeshTriangleQualityThreshold();
    double best = -1.0;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        MeshVertex* prev = list[(i + count - 1) % count];
        MeshVertex* cur = list[i];
        MeshVertex* next = list[(i + 1) % count];
        if (TriangleOrient(&context.axis, prev, cur, next) != context.orientation
            || !EarIsEmpty(&context, prev, cur, next))
            continue;
        double q = TriangleQuality(mesh, prev, cur, next);
        if (q > threshold)
            return i;
        if (EarClearance(&context, prev, cur, next) < context.tolerance)
            q /= 1000.0;
        if (q > best && DCompare(q, best) != 0) {
            best = q;
            result = i;
        }
    }
    return result;
}

namespace {

// --- Splits ------------------------------------------------------------------------------------------------

thread_local int32_t t_splitRandom = 1;

struct Crossing
{
    int edge;
    double distance;
};

Plane2 RawPlane(const AxisTest* test, const float* p)
{
    return {p[test->first], p[test->second]};
}

// The midpoint rule of a diagonal: an odd crossing count inside, rejected
// near a vertex or a side.
bool MidpointInside(const AxisTest* test, MeshPPCache* cache, Mesh* mesh, MeshVertex** list, int count,
                    Plane2 m, double tol)
{
    int crossings = 0;
    Plane2 prev = RawPlane(test, MeshPPositionV(cache, mesh, list[count - 1]));
    for (int i = 0; i < count; ++i) {
        const Plane2 cur = RawPlane(test, MeshPPositionV(cache, mesh, list[i]));
        if (fabs(m.v - cur.v) < tol) {
            if (fabs(m.u - cur.u) < tol)
                return false;
            if (fabs(prev.v - cur.v) < tol && m.u >= std::min(prev.u, cur.u)
                && m.u <= std::max(prev.u, cur.u))
                return false;
        }
        if ((cur.v < m.v) != (prev.v < m.v)) {
            const double x = (m.v - cur.v) * (prev.u - cur.u) / (prev.v - cur.v) - (m.u - cur.u);
            const double length = hypot(prev.u - cur.u, prev.v - cur.v);
            if (fabs(x) * fabs(prev.v - cur.v) / length < tol)
                return false;
            if (x > 0.0)
                ++crossings;
        }
        prev = cur;
    }
    return (crossings & 1) != 0;
}

bool SplitDiagonalIsValid(const AxisTest* test, MeshPPCache* cache, Mesh* mesh, MeshVertex** list, int count,
                          int from, int to)
{
    MeshVertex* p = list[from];
    MeshVertex* q = list[to];
    int seenP = 0, seenQ = 0;
    for (int i = 0; i < count; ++i) {
        seenP += list[i] == p;
        seenQ += list[i] == q;
    }
    if (seenP != 1 || seenQ != 1)
        return false;
    const double tol = DTolerance(0.0);
    double pp[3], pq[3];
    const float* fp = MeshPPositionV(cache, mesh, p);
    const float* fq = MeshPPositionV(cache, mesh, q);
    for (int k = 0; k < 3; ++k) {
        pp[k] = fp[k];
        pq[k] = fq[k];
    }
    for (int i = 0; i < count; ++i) {
        MeshVertex* a = list[i];
        MeshVertex* b = list[(i + 1) % count];
        if (a == p || a == q || b == p || b == q)
            continue;
        double pa[3], pb[3], s = 0.0;
        const float* fa = MeshPPositionV(cache, mesh, a);
        const float* fb = MeshPPositionV(cache, mesh, b);
        for (int k = 0; k < 3; ++k) {
            pa[k] = fa[k];
            pb[k] = fb[k];
        }
        if (EdgeIntersectTolByPos(test, pp, pq, pa, pb, tol, &s) != 3)
            return false;
    }
    const Plane2 m = {(pp[test->first] + pq[test->first]) / 2, (pp[test->second] + pq[test->second]) / 2};
    return MidpointInside(test, cache, mesh, list, count, m, tol);
}

struct Emitter
{
    MeshPolygon* polygon;
    PolyTriangleFn fn;
    void* data;
    void operator()(MeshVertex* a, MeshVertex* b, MeshVertex* c) const { fn(data, polygon, a, b, c); }
};

// Cuts the list, or splits it first when it is long; triangles keep the
// list's winding.
void VertexListTriangulate(const Emitter& emit, const AxisTest* test, MeshVertex** list, int count)
{
    Mesh* mesh = emit.polygon->head.mesh;
    int startA = 0, startB = 0, countA = 0, countB = 0;
    if (VertexSplitList(test, mesh, count, list, &startA, &startB, &countA, &countB)) {
        const std::pair<int, int> parts[2] = {{startA, countA}, {startB, countB}};
        for (const auto& part : parts) {
            // Plain copies, not structured bindings: the fuzzing build's
            // clang cannot capture those in a lambda.
            const int start = part.first, n = part.second;
            CkptInnerVoid([&] {
                auto* sub = static_cast<MeshVertex**>(
                    TempAcquireFast(static_cast<uint32_t>(sizeof(MeshVertex*) * n)));
                CkptArm1(1, TempRelease, sub);
                for (int k = 0; k < n; ++k)
                    sub[k] = list[(start + k) % count];
                VertexListTriangulate(emit, test, sub, n);
            });
        }
        return;
    }
    while (count > 3) {
        const int i = VertexGoodPoint(list, count, mesh);
        emit(list[(i + count - 1) % count], list[i], list[(i + 1) % count]);
        std::copy(list + i + 1, list + count, list + i);
        --count;
    }
    emit(list[0], list[1], list[2]);
}

} // namespace

extern "C" {

int VertexSplitList(const AxisTest* test, Mesh* mesh, int count, MeshVertex** list, int* startA, int* startB,
                    int* countA, int* countB)
{
    if (count < 50)
        return 0;
    MeshPPCache* cache = MeshPPValidate(mesh);
    double cu = 0.0, cv = 0.0;
    for (int i = 0; i < count; ++i) {
        const Plane2 p = RawPlane(test, MeshPPositionV(cache, mesh, list[i]));
        cu += p.u;
        cv += p.v;
    }
    cu /= count;
    cv /= count;
    Crossing crossings[128];
    for (int attempt = 0; attempt < 50; ++attempt) {
        const double angle = 2.0 * M_PI * NextRandom(&t_splitRandom);
        const double du = cos(angle), dv = sin(angle);
        int found = 0;
        bool abandoned = false;
        for (int k = 0; k < count && !abandoned; ++k) {
            const Plane2 a = RawPlane(test, MeshPPositionV(cache, mesh, list[k]));
            const Plane2 b = RawPlane(test, MeshPPositionV(cache, mesh, list[(k + 1) % count]));
            const double eu = b.u - a.u, ev = b.v - a.v;
            const double det = du * ev - dv * eu;
            if (det == 0.0)
                continue;
            // centroid + t d = a + s e
            const double ru = a.u - cu, rv = a.v - cv;
            const double t = (ru * ev - rv * eu) / det;
            const double s = (ru * dv - rv * du) / det;
            if (s < 0.0 || s > 1.0)
                continue;
            if (found == 128) {
                abandoned = true;
                break;
            }
            crossings[found++] = {k, t};
        }
        if (abandoned || found == 0 || (found & 1))
            continue;
        std::sort(crossings, crossings + found,
                  [](const Crossing& x, const Crossing& y) { return x.distance > y.distance; });
        for (int i = 0; i + 1 < found; i += 2) {
            const int k = crossings[i].edge, j = crossings[i + 1].edge;
            const int a = j > k ? j - k + 1 : count - k + j + 1;
            const int b = count - a + 2;
            if (a >= 4 && b >= 4 && SplitDiagonalIsValid(test, cache, mesh, list, count, k, j)) {
                *startA = k;
                *startB = j;
                *countA = a;
                *countB = b;
                return 1;
            }
        }
    }
    *startA = 0;
    *startB = 0;
    *countA = count;
    *countB = 0;
    return 0;
}

// --- Segment contact -------------------------------------------------------------------------------------

} // extern "C"

namespace {

double AxisGap(Plane2 p, Plane2 b0, Plane2 b1)
{
    const double dbu = b1.u - b0.u, dbv = b1.v - b0.v;
    if (dbu == 0.0 && dbv == 0.0)
        return std::max(fabs(b0.u - p.u), fabs(b0.v - p.v));
    double g = INFINITY;
    if (dbv != 0.0 && p.v >= std::min(b0.v, b1.v) && p.v <= std::max(b0.v, b1.v))
        g = std::min(g, fabs((b0.u - p.u) - dbu * (b0.v - p.v) / dbv));
    if (dbu != 0.0 && p.u >= std::min(b0.u, b1.u) && p.u <= std::max(b0.u, b1.u))
        g = std::min(g, fabs((b0.v - p.v) - dbv * (b0.u - p.u) / dbu));
    return g;
}

} // namespace

extern "C" {

int EdgeIntersectTolByPos(const AxisTest* test, const double* a0, const double* a1, const double* b0,
                          const double* b1, double tolerance, double* parameter)
{
    const Plane2 pa0 = {a0[test->first], a0[test->second]}, pa1 = {a1[test->first], a1[test->second]};
    const Plane2 pb0 = {b0[test->first], b0[test->second]}, pb1 = {b1[test->first], b1[test->second]};
    if (tolerance > AxisGap(pa0, pb0, pb1)) {
        *parameter = 0.0;
        return 1;
    }
    if (tolerance > AxisGap(pa1, pb0, pb1)) {
        *parameter = 1.0;
        return 2;
    }
    const double dau = pa1.u - pa0.u, dav = pa1.v - pa0.v;
    const double dbu = pb1.u - pb0.u, dbv = pb1.v - pb0.v;
    const double r = dav * dbu - dbv * dau;
    if (r == 0.0)
        return 3;
    const double s = (dbu * (pb0.v - pa0.v) - dbv * (pb0.u - pa0.u)) / r;
    if (!(s > 0.0 && s < 1.0))
        return 3;
    const double cu = pa0.u + s * dau, cv = pa0.v + s * dav;
    if (fabs(dbu) > fabs(dbv)) {
        if (!(cu > std::min(pb0.u, pb1.u) - tolerance && cu < std::max(pb0.u, pb1.u) + tolerance))
            return 3;
    } else if (!(cv > std::min(pb0.v, pb1.v) - tolerance && cv < std::max(pb0.v, pb1.v) + tolerance)) {
        return 3;
    }
    *parameter = s;
    return 0;
}

// --- The methods -----------------------------------------------------------------------------------------------

void PolygonTriangulateEars(MeshPolygon* polygon, PolyTriangleFn fn, void* data)
{
    if (polygon->vertexCount < 3)
        return;
    const Emitter emit{polygon, fn, data};
    CkptInnerVoid([&] {
        int n = polygon->vertexCount;
        MeshVertex* local[4];
        MeshVertex** list = local;
        if (n <= 4)
            std::copy(polygon->vertexList, polygon->vertexList + n, local);
        else
            list = ScratchList(polygon->vertexList, n);
        Mesh* mesh = polygon->head.mesh;
        AxisTest test;
        PolygonSetTestAxis(mesh, polygon, &test);
        const int flag = PolygonOrientation(mesh, polygon, &test);
        while (n > 3) {
            int ear = -1;
            for (int c = 0; c < n && ear < 0; ++c) {
                MeshVertex* prev = list[(c + n - 1) % n];
                MeshVertex* cur = list[c];
                MeshVertex* next = list[(c + 1) % n];
                if (TriangleOrient(&test, prev, cur, next) != flag)
                    continue;
                const Plane2 pp = VertexPlane(&test, mesh, prev), pc = VertexPlane(&test, mesh, cur),
                             pn = VertexPlane(&test, mesh, next);
                bool empty = true;
                for (int k = 0; k < n && empty; ++k)
                    if (!SameVertex(list[k], prev, cur, next))
                        empty = !InsideOrOn(VertexPlane(&test, mesh, list[k]), pp, pc, pn, flag);
                if (empty)
                    ear = c;
            }
            if (ear < 0)
                ear = n - 1;
            emit(list[ear], list[(ear + 1) % n], list[(ear + n - 1) % n]);
            std::copy(list + ear + 1, list + n, list + ear);
            --n;
        }
        emit(list[0], list[1], list[2]);
    });
}

int PolygonTriangulateStrip(MeshPolygon* polygon, PolyTriangleFn fn, void* data)
{
    const int n = polygon->vertexCount;
    if (n < 3)
        return 0;
    Mesh* mesh = polygon->head.mesh;
    const double minimum = MeshTriangleQualityMinimum();
    if (PolygonIsConvex(mesh, polygon) == 0)
        return 0;
    MeshVertex** v = polygon->vertexList;
    const int s = VertexGoodPoint(v, n, mesh);
    auto at = [&](int k) { return v[(s + k) % n]; };
    auto walk = [&](auto&& visit) {
        int lo = 0, hi = n - 1;
        for (int step = 0; step < n - 2; ++step) {
            if ((step & 1) == 0) {
                if (!visit(at(lo), at(lo + 1), at(hi)))
                    return false;
                ++lo;
            } else {
                if (!visit(at(hi - 1), at(hi), at(lo)))
                    return false;
                --hi;
            }
        }
        return true;
    };
    if (!walk([&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
            return TriangleQuality(mesh, a, b, c) >= minimum;
        }))
        return 0;
    walk([&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
        fn(data, polygon, a, b, c);
        return true;
    });
    return 1;
}

void PolygonTriangulateSplit(MeshPolygon* polygon, PolyTriangleFn fn, void* data)
{
    if (polygon->vertexCount < 3)
        return;
    const Emitter emit{polygon, fn, data};
    CkptInnerVoid([&] {
        MeshVertex** list = ScratchList(polygon->vertexList, polygon->vertexCount);
        AxisTest test;
        PolygonSetTestAxis(polygon->head.mesh, polygon, &test);
        VertexListTriangulate(emit, &test, list, polygon->vertexCount);
    });
}

void PolygonTriangulate(MeshPolygon* polygon, PolyTriangleFn fn, void* data, int method)
{
    if (!Surface(polygon) || polygon->vertexCount < 3)
        return;
    if (polygon->vertexCount == 3) {
        fn(data, polygon, polygon->vertexList[0], polygon->vertexList[1], polygon->vertexList[2]);
        return;
    }
    switch (method) {
    case POLY_TRIANGULATE_EARS:
        PolygonTriangulateEars(polygon, fn, data);
        break;
    case POLY_TRIANGULATE_STRIP:
        if (!PolygonTriangulateStrip(polygon, fn, data))
            PolygonTriangulateSplit(polygon, fn, data);
        break;
    case POLY_TRIANGULATE_SPLIT:
        PolygonTriangulateSplit(polygon, fn, data);
        break;
    default:
        break;
    }
}

// --- Corner tests -------------------------------------------------------------------------------------------------

int PolygonFirstConvex(Mesh* mesh, MeshPolygon* polygon)
{
    double normal[3];
    if (!FirstCornerNormal(mesh, polygon->vertexList, polygon->vertexCount, normal))
        return 0;
    const int a = AxisMaxExtent(normal);
    AxisTest test;
    AxisTestSet(&test, a);
    const int positive = ListOrientation(&test, mesh, polygon->vertexList, polygon->vertexCount);
    return (normal[a] < 0.0) != (positive != 0) ? 1 : -1;
}

int PolygonIsConvex(Mesh* mesh, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    if (!Surface(polygon) || n <= 3)
        return 1;
    Mesh* owner = mesh ? mesh : polygon->head.mesh;
    const float* normal = MeshPolyGeoNormal(MeshGNValidate(owner), polygon);
    if (!normal)
        return 1;
    for (int i = 0; i < n; ++i) {
        float a[3], b[3], c[3], turn[3] = {0, 0, 0};
        PosF(owner, polygon->vertexList[i], a);
        PosF(owner, polygon->vertexList[(i + 1) % n], b);
        PosF(owner, polygon->vertexList[(i + 2) % n], c);
        VCrossNormalF(turn, a, b, c);
        if (turn[0] * normal[0] + turn[1] * normal[1] + turn[2] * normal[2] < 0.0f)
            return 0;
    }
    return 1;
}

int PolygonEdgeIsKeyholeBridge(MeshPolygon* polygon, MeshVertex* a, MeshVertex* b)
{
    if (!Surface(polygon))
        return 0;
    const int n = polygon->vertexCount;
    bool forward = false, backward = false;
    for (int i = 0; i < n; ++i) {
        MeshVertex* x = polygon->vertexList[i];
        MeshVertex* y = polygon->vertexList[(i + 1) % n];
        forward |= x == a && y == b;
        backward |= x == b && y == a;
    }
    return forward && backward ? 1 : 0;
}

} // extern "C"
