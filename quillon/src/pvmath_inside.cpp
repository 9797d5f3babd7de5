// pvmath_inside.cpp -- whether a position lies inside a polygon, in model
// space along a test axis or in a UV map, and distances to a polygon's UV
// edges and vertices.
//
// Sections: the crossing rule; model space; the drawn UV outline; UV space.
#include <math.h>

#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/geomdist.h>
#include <sollum/zone.h>

#include <quillon/meshvmap.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr double kFar = 1e10;

struct UV
{
    double u;
    double v;
};

// --- The crossing rule -------------------------------------------------------------------------

bool Crossings(const UV* points, int count, UV p)
{
    if (count == 0)
        return false;
    bool inside = false;
    UV prev = points[count - 1];
    for (int i = 0; i < count; ++i) {
        const UV cur = points[i];
        if ((p.v < prev.v) != (p.v < cur.v)) {
            const double x = cur.u + (p.v - cur.v) * (prev.u - cur.u) / (prev.v - cur.v);
            if (x > p.u)
                inside = !inside;
        }
        prev = cur;
    }
    return inside;
}

// --- The drawn UV outline ------------------------------------------------------------------------

bool CurvedUV(MeshPolygon* polygon, VMap* map)
{
    const uint32_t flags = MeshPolygonTypeFlags(polygon);
    return (flags & POLYTYPE_SURFACE) && !(flags & POLYTYPE_FLAT)
        && !PVMathSubdivHooks()->linearUV(VMapMesh(map));
}

void FreeBuild(void* build)
{
    auto* b = static_cast<PolyVBuf*>(build);
    PolyVBufFree(b);
    PolyVBufDestroy(b);
}

// The polygon's values in the map as its type draws them (the outline, or
// with triangles the filled shape and its index triples).
std::vector<UV> Generated(VMap* map, MeshPolygon* polygon, std::vector<uint32_t>* triangles)
{
    std::vector<UV> out;
    PolyVBDesc d[2] = {}; // outlives the frame, whose clean-up reads it
    CkptInnerVoid([&] {
        const int pass = triangles ? POLYVB_SURFACE : POLYVB_WIRE;
        d[0].pass = pass;
        d[0].kind = POLYVB_MAP;
        d[0].map = map;
        d[1].pass = pass;
        d[1].kind = POLYVB_TRIANGLES;
        const int count = triangles ? 2 : 1;
        PolyVBuf* build = PolyVBufCreate(polygon->head.mesh, d, count);
        CkptArm1(1, FreeBuild, build);
        PolyVBufResetCount(build);
        PolyVBufCountPoly(polygon, build);
        PolyVBufAllocate(build, 0);
        PolyVBufResetCount(build);
        for (int i = 0; i < count; ++i)
            if (d[i].buffer)
                AVBUpdateBegin(d[i].buffer, 0);
        PolyVBufGenPoly(polygon, build);
        for (int i = 0; i < count; ++i)
            if (d[i].buffer)
                AVBUpdateEnd(d[i].buffer);
        int size = 0, components = 0, n = 0, kind = 0;
        if (d[0].buffer)
            if (const auto* values =
                    static_cast<const float*>(AVBGetSystemData(d[0].buffer, &size, &components, &n, &kind)))
                for (int i = 0; i < d[0].vertexCount; ++i)
                    out.push_back({values[i * components], values[i * components + 1]});
        if (triangles && d[1].buffer)
            if (const auto* index = static_cast<const uint32_t*>(
                    AVBGetSystemData(d[1].buffer, &size, &components, &n, &kind)))
                triangles->assign(index, index + 3 * d[1].elementCount);
    });
    return out;
}

bool Values(VMap* map, MeshPolygon* polygon, std::vector<UV>* out)
{
    if (polygon->vertexCount == 0 || !VMapTestPolygon(map, polygon))
        return false;
    for (int i = 0; i < polygon->vertexCount; ++i) {
        const float* value = VMapEval(map, polygon->vertexList[i], polygon);
        out->push_back({value[0], value[1]});
    }
    return true;
}

double SegmentDistance(UV p, UV a, UV b)
{
    const double pp[3] = {p.u, p.v, 0.0}, pa[3] = {a.u, a.v, 0.0}, pb[3] = {b.u, b.v, 0.0};
    double distance = 0.0;
    const double s = DistancePointLineSegment(pp, pa, pb, &distance);
    return s >= 0.0 && s <= 1.0 ? distance : kFar;
}

// --- Model space ------------------------------------------------------------------------------------

int TestPos(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const double* position)
{
    const int n = polygon->vertexCount;
    if (n == 0)
        return 0;
    double q[3];
    AxisTestMultiply(q, test, position);
    const UV p = {q[test->first], q[test->second]};
    bool inside = false;
    auto plane = [&](int i) {
        double w[3] = {0, 0, 0}, t[3];
        MeshVertex* v = polygon->vertexList[i];
        MeshVertexPos(mesh ? mesh : v->head.mesh, v, w);
        AxisTestMultiply(t, test, w);
        return UV{t[test->first], t[test->second]};
    };
    UV prev = plane(n - 1);
    for (int i = 0; i < n; ++i) {
        const UV cur = plane(i);
        if ((p.v < prev.v) != (p.v < cur.v)) {
            const double x = cur.u + (p.v - cur.v) * (prev.u - cur.u) / (prev.v - cur.v);
            if (x > p.u)
                inside = !inside;
        }
        prev = cur;
    }
    return inside ? 1 : 0;
}

int TestPosTol(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const double* position, double tol)
{
    const int n = polygon->vertexCount;
    if (n == 0)
        return -1;
    const UV p = {position[test->first], position[test->second]};
    auto raw = [&](int i) {
        double w[3] = {0, 0, 0};
        MeshVertex* v = polygon->vertexList[i];
        MeshVertexPos(mesh ? mesh : v->head.mesh, v, w);
        return UV{w[test->first], w[test->second]};
    };
    int count = 0;
    UV prev = raw(n - 1);
    for (int i = 0; i < n; ++i) {
        const UV cur = raw(i);
        if (fabs(p.v - cur.v) < tol) {
            if (fabs(p.u - cur.u) < tol)
                return 0;
            if (fabs(p.v - prev.v) < tol && p.u >= std::min(prev.u, cur.u) && p.u <= std::max(prev.u, cur.u))
                return 0;
        }
        if ((p.v < prev.v) != (p.v < cur.v)) {
            const double x = (p.v - cur.v) * (prev.u - cur.u) / (prev.v - cur.v) - (p.u - cur.u);
            if (fabs(x) * fabs(prev.v - cur.v) / hypot(prev.u - cur.u, prev.v - cur.v) < tol)
                return 0;
            if (x > 0.0)
                ++count;
        }
        prev = cur;
    }
    return (count & 1) ? 1 : -1;
}

// --- UV space ------------------------------------------------------------------------------------------

int TestUVPos(VMap* map, MeshPolygon* polygon, UV p)
{
    std::vector<UV> values;
    if (!(MeshPolygonTypeFlags(polygon) & POLYTYPE_SURFACE) || !Values(map, polygon, &values))
        return 0;
    if (CurvedUV(polygon, map)) {
        std::vector<UV> outline = Generated(map, polygon, nullptr);
        if (outline.empty())
            outline = values; // a type that draws nothing: its straight outline
        UV lo = outline[0], hi = outline[0];
        for (const UV& q : outline) {
            lo = {std::min(lo.u, q.u), std::min(lo.v, q.v)};
            hi = {std::max(hi.u, q.u), std::max(hi.v, q.v)};
        }
        if (p.u < lo.u || p.u > hi.u || p.v < lo.v || p.v > hi.v)
            return 0;
        return Crossings(outline.data(), static_cast<int>(outline.size()), p) ? 1 : 0;
    }
    if (MeshPolygonTypeCode(polygon) == POLY_TEXT) {
        // The glyph's corners are not available until the text type answers
        // them: test the drawn triangles.
        std::vector<uint32_t> triangles;
        const std::vector<UV> points = Generated(map, polygon, &triangles);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            int positive = 0, negative = 0;
            for (int j = 0; j < 3; ++j) {
                const uint32_t ia = triangles[t + j], ib = triangles[t + (j + 1) % 3];
                if (ia >= points.size() || ib >= points.size())
                    break;
                const UV a = points[ia], b = points[ib];
                const double c = (a.u - p.u) * (b.v - p.v) - (a.v - p.v) * (b.u - p.u);
                positive += c > 0.0;
                negative += c < 0.0;
            }
            if (positive == 3 || negative == 3)
                return 1;
        }
        return 0;
    }
    return Crossings(values.data(), static_cast<int>(values.size()), p) ? 1 : 0;
}

double EdgeUV(VMap* map, MeshPolygon* polygon, int edge, UV p)
{
    std::vector<UV> values;
    if (!Values(map, polygon, &values))
        return kFar;
    const int n = polygon->vertexCount;
    const std::vector<UV> outline =
        CurvedUV(polygon, map) ? Generated(map, polygon, nullptr) : std::vector<UV>{};
    if (outline.empty())
        return SegmentDistance(p, values[edge % n], values[(edge + 1) % n]);
    const int total = static_cast<int>(outline.size());
    const int m = total / n;
    double best = kFar;
    for (int i = 0; i < m; ++i) {
        const int a = edge * m + i;
        int b = a + 1;
        if (b >= total)
            b = n > 2 ? 0 : total - 1;
        if (a >= total)
            break;
        best = std::min(best, SegmentDistance(p, outline[a], outline[b]));
    }
    return best;
}

double VertexUV(VMap* map, MeshPolygon* polygon, int vertex, UV p)
{
    std::vector<UV> values;
    if (!Values(map, polygon, &values))
        return kFar;
    UV q = values[vertex % polygon->vertexCount];
    if (CurvedUV(polygon, map)) {
        const std::vector<UV> outline = Generated(map, polygon, nullptr);
        const size_t at = outline.size() / polygon->vertexCount * vertex;
        if (at < outline.size())
            q = outline[at];
    }
    return hypot(p.u - q.u, p.v - q.v);
}

} // namespace

extern "C" {

int PolygonTestPos(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const double* position)
{
    return TestPos(mesh, polygon, test, position);
}

int PolygonTestPosF(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const float* position)
{
    const double p[3] = {position[0], position[1], position[2]};
    return TestPos(mesh, polygon, test, p);
}

int PolygonTestPosTol(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const double* position,
                      double tolerance)
{
    return TestPosTol(mesh, polygon, test, position, tolerance);
}

int PolygonTestPosTolF(Mesh* mesh, MeshPolygon* polygon, const AxisTest* test, const float* position,
                       double tolerance)
{
    const double p[3] = {position[0], position[1], position[2]};
    return TestPosTol(mesh, polygon, test, p, tolerance);
}

int PolygonTestUVPos(VMap* map, MeshPolygon* polygon, const double* uv)
{
    return TestUVPos(map, polygon, {uv[0], uv[1]});
}

int PolygonTestUVPosF(VMap* map, MeshPolygon* polygon, const float* uv)
{
    return TestUVPos(map, polygon, {uv[0], uv[1]});
}

double PolyEdgeTestUVPos(VMap* map, MeshPolygon* polygon, int edge, const double* uv)
{
    return EdgeUV(map, polygon, edge, {uv[0], uv[1]});
}

double PolyEdgeTestUVPosF(VMap* map, MeshPolygon* polygon, int edge, const float* uv)
{
    return EdgeUV(map, polygon, edge, {uv[0], uv[1]});
}

double PolyVerxTestUVPos(VMap* map, MeshPolygon* polygon, int vertex, const double* uv)
{
    return VertexUV(map, polygon, vertex, {uv[0], uv[1]});
}

double PolyVerxTestUVPosF(VMap* map, MeshPolygon* polygon, int vertex, const float* uv)
{
    return VertexUV(map, polygon, vertex, {uv[0], uv[1]});
}

} // extern "C"
