// pvmath_compare.cpp -- comparisons of polygons, their neighbours, the edge
// two polygons share, straight runs of vertices, and which polygons may be
// made.
#include <math.h>

#include <quillon/meshtag.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include <sollum/geomdist.h>

#include "mesh_internal.h"

namespace {

constexpr float kCoplanar = 0.98f;

constexpr uint32_t kMaterial = ZT_ID4('M', 'A', 'T', 'R');
constexpr uint32_t kPart = ZT_ID4('P', 'A', 'R', 'T');

// The same cycle of vertices: 1 forwards, -1 backwards, 0 neither.
int SameCycle(const MeshPolygon* a, const MeshPolygon* b)
{
    const int n = a->vertexCount;
    if (n == 0)
        return 1;
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (b->vertexList[i] == a->vertexList[0])
            at = i;
    if (at < 0)
        return 0;
    bool forward = true, backward = true;
    for (int k = 1; k < n; ++k) {
        forward = forward && b->vertexList[(at + k) % n] == a->vertexList[k];
        backward = backward && b->vertexList[(at - k + n) % n] == a->vertexList[k];
    }
    return forward ? 1 : backward ? -1 : 0;
}

bool Alike(const MeshPolygon* a, const MeshPolygon* b)
{
    return a->type == b->type && a->vertexCount == b->vertexCount && a->head.sysFlags == b->head.sysFlags;
}

// fn (neighbour) for each polygon around each vertex, the polygon excluded;
// a non-zero result stops the walk and is returned.
template <class Fn>
int ForNeighbours(MeshPolygon* polygon, Fn&& fn)
{
    MeshIC* ic = MeshICValidate(polygon->head.mesh);
    if (!ic)
        return 0;
    for (int i = 0; i < polygon->vertexCount; ++i) {
        int count = 0;
        MeshPolygon** list = MeshICPolygonList(ic, polygon->vertexList[i], &count);
        for (int k = 0; k < count; ++k)
            if (list[k] != polygon)
                if (const int r = fn(list[k]))
                    return r;
    }
    return 0;
}

int AngleFound(Mesh* mesh, MeshPolygon* polygon)
{
    MeshGNCache* normals = MeshGNValidate(mesh ? mesh : polygon->head.mesh);
    const float* own = MeshPolyGeoNormal(normals, polygon);
    if (!own)
        return 0;
    return ForNeighbours(polygon, [&](MeshPolygon* other) {
        const float* n = MeshPolyGeoNormal(normals, other);
        if (!n)
            return 0;
        return own[0] * n[0] + own[1] * n[1] + own[2] * n[2] < kCoplanar ? 1 : 0;
    });
}

} // namespace

extern "C" {

int PolygonsEquivalent(MeshPolygon* a, MeshPolygon* b, int compareTags)
{
    if (!Alike(a, b))
        return 0;
    if (compareTags
        && (PTagGet(a, kMaterial) != PTagGet(b, kMaterial) || PTagGet(a, kPart) != PTagGet(b, kPart)))
        return 0;
    return SameCycle(a, b);
}

int PolygonCoLocated(Mesh* mesh, MeshPolygon* polygon)
{
    if (polygon->vertexCount == 0)
        return 0;
    MeshIC* ic = MeshICValidate(mesh ? mesh : polygon->head.mesh);
    if (!ic)
        return 0;
    int count = 0;
    MeshPolygon** list = MeshICPolygonList(ic, polygon->vertexList[0], &count);
    for (int i = 0; i < count; ++i)
        if (list[i] != polygon && Alike(list[i], polygon) && SameCycle(polygon, list[i]) != 0)
            return 1;
    return 0;
}

int PolygonCoPlanar(Mesh* mesh, MeshPolygon* polygon)
{
    return AngleFound(mesh, polygon) ? 0 : 1;
}

int PolygonIsAngle(Mesh* mesh, MeshPolygon* polygon)
{
    return AngleFound(mesh, polygon);
}

void PolygonMarkNeighbors(MeshPolygon* polygon, uint32_t mark, uint32_t test)
{
    ForNeighbours(polygon, [&](MeshPolygon* other) {
        if (MeshMarksPass(other->head.marks, test))
            other->head.marks = MeshApplyMarkWord(other->head.marks, mark);
        return 0;
    });
}

MeshEdge* PolygonCommonEdge(MeshPolygon* a, MeshPolygon* b)
{
    Mesh* mesh = a->head.mesh;
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    const int n = a->vertexCount, m = b->vertexCount;
    for (int i = 0; i < n; ++i) {
        MeshVertex* p = a->vertexList[i];
        MeshVertex* q = a->vertexList[(i + 1) % n];
        for (int j = 0; j < m; ++j) {
            MeshVertex* x = b->vertexList[j];
            MeshVertex* y = b->vertexList[(j + 1) % m];
            if ((x == p && y == q) || (x == q && y == p))
                return table ? MeshGetEdge(mesh, table, p, q) : nullptr;
        }
    }
    return nullptr;
}

int PolygonMarkColinearVrts(Mesh* mesh, MeshPolygon* polygon, uint16_t bits, double tolerance)
{
    const int n = polygon->vertexCount;
    if (n < 3)
        return 0;
    for (int i = 0; i < n; ++i)
        MeshMarkVertex(polygon->vertexList[i], static_cast<uint32_t>(bits) << 16);
    const int last = (MeshPolygonTypeFlags(polygon) & POLYTYPE_CURVE) ? n : n + 1;
    if (last <= 2)
        return 0;
    Mesh* owner = mesh ? mesh : polygon->head.mesh;
    MeshPPCache* cache = MeshPPValidate(owner);
    auto at = [&](int i, double* out) {
        float p[3];
        MeshPPositionF(cache, polygon->vertexList[i % n], p);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    };
    // Every vertex strictly between s and e lies near the segment s-e.
    auto straight = [&](int s, int e) {
        double a[3], b[3];
        at(s, a);
        at(e, b);
        for (int k = s + 1; k < e; ++k) {
            double p[3], distance = 0.0;
            at(k, p);
            const double t = DistancePointLineSegment(p, a, b, &distance);
            if (t < 0.0 || t > 1.0) {
                double end[3];
                at(t < 0.0 ? s : e, end);
                const double d[3] = {p[0] - end[0], p[1] - end[1], p[2] - end[2]};
                distance = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            }
            if (distance > tolerance)
                return false;
        }
        return true;
    };
    int total = 0;
    int s = 0, e = 2;
    while (e < last) {
        int f = 0;
        if (straight(s, e)) {
            int candidate = e;
            while (candidate < last) {
                ++candidate;
                ++f;
                if (!straight(s, candidate) || candidate >= last)
                    break;
            }
            for (int k = 1; k <= f; ++k)
                MeshMarkVertex(polygon->vertexList[(s + k) % n], bits);
            e = candidate;
        }
        total += f;
        s = e - 1;
        e = e + 1;
    }
    return total;
}

int PolygonCreatable(int count, uint32_t typeCode)
{
    if (count > 2)
        return 1;
    if (count <= 0)
        return 0;
    return typeCode == POLY_FACE && MeshDeleteMode() == 1 ? 1 : 0;
}

int PolygonEnumerateVrts(MeshPolygon* polygon, PolyVertexFn fn, void* data)
{
    const uint32_t flags = MeshPolygonTypeFlags(polygon);
    int step = 1, end = polygon->vertexCount;
    if (!(flags & POLYTYPE_SURFACE)) {
        if (!(flags & POLYTYPE_CURVE))
            return 0;
        if (polygon->type == PolyTypeLookup("bezier")) {
            step = 3;
            end = polygon->vertexCount - 3;
        }
    }
    for (int i = 0; i < end; i += step)
        if (const int r = fn(polygon, polygon->vertexList[i], data))
            return r;
    return 0;
}

} // extern "C"
