// pvmath_vertex.cpp -- vertex lists and small vertex queries: distances,
// positions in a test axis' plane, the winding of a list, its best start,
// a point inside it, the direction of the border beside it, straight runs
// and neighbour marks.
//
// Sections: positions; lists; single vertices.
#include <math.h>

#include <vector>

#include <sollum/geomdist.h>
#include <sollum/mathvec.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"

namespace {

// --- Positions ---

// The vertex's u and v in the test's plane, in floats or doubles.
void PlaneF(const AxisTest* test, Mesh* mesh, MeshVertex* v, float* uv)
{
    float q[3];
    VertexTestAxisPosF(test, mesh, v, q);
    uv[0] = q[test->first];
    uv[1] = q[test->second];
}

void PlaneD(const AxisTest* test, Mesh* mesh, MeshVertex* v, double* uv)
{
    double q[3];
    VertexTestAxisPos(test, mesh, v, q);
    uv[0] = q[test->first];
    uv[1] = q[test->second];
}

} // namespace

extern "C" {

double VertexDistance(MeshVertex* a, MeshVertex* b)
{
    double p[3], q[3];
    MeshVertexPos(a->head.mesh, a, p);
    MeshVertexPos(b->head.mesh, b, q);
    return sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1])
                + (p[2] - q[2]) * (p[2] - q[2]));
}

double VertexDistance2D(const AxisTest* test, MeshVertex* a, MeshVertex* b)
{
    double p[2], q[2];
    PlaneD(test, a->head.mesh, a, p);
    PlaneD(test, b->head.mesh, b, q);
    return (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]);
}

void VertexTestAxisPos(const AxisTest* test, Mesh* mesh, MeshVertex* vertex, double* out)
{
    double p[3];
    MeshVertexPos(mesh, vertex, p);
    AxisTestMultiply(out, test, p);
}

void VertexTestAxisPosF(const AxisTest* test, Mesh* mesh, MeshVertex* vertex, float* out)
{
    float p[3];
    MeshVertexPosF(mesh, vertex, p);
    AxisTestMultiplyF(out, test, p);
}

// --- Lists ---

int VertexListOrientation(const AxisTest* test, Mesh* mesh, int count, MeshVertex** list)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double a[2], b[2];
        PlaneD(test, mesh, list[i], a);
        PlaneD(test, mesh, list[(i + 1) % count], b);
        sum += a[0] * b[1] - b[0] * a[1];
    }
    return sum >= 0.0 ? 1 : 0;
}

void VertexCorrectList(MeshVertex** list, int count, Mesh* mesh, const AxisTest* test, int winding,
                       MeshVertex** output)
{
    if (count < 1)
        return;
    int kept = 0;
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        MeshVertex* q = list[i];
        // The vertex's position in the given mesh when it shares its
        // instance chain, else in its own.
        Mesh* m = mesh && MeshInstRoot(q->head.mesh) == MeshInstRoot(mesh) ? mesh : q->head.mesh;
        MeshVertex* pv = list[(i + count - 1) % count];
        MeshVertex* rv = list[(i + 1) % count];
        Mesh* mp = mesh && MeshInstRoot(pv->head.mesh) == MeshInstRoot(mesh) ? mesh : pv->head.mesh;
        Mesh* mr = mesh && MeshInstRoot(rv->head.mesh) == MeshInstRoot(mesh) ? mesh : rv->head.mesh;
        float P[2], Q[2], R[2];
        PlaneF(test, mp, pv, P);
        PlaneF(test, m, q, Q);
        PlaneF(test, mr, rv, R);
        const float h = (Q[0] - P[0]) * (R[1] - P[1]) - (R[0] - P[0]) * (Q[1] - P[1]);
        if ((h >= 0.0f) == (winding != 0) && fabsf(h) > best) {
            best = fabsf(h);
            kept = i;
        }
    }
    for (int j = 0; j < count; ++j)
        output[j] = list[(kept + j) % count];
}

int VertexAdjustOrder(void*, MeshVertex** list, int count)
{
    if (count <= 3)
        return 0;
    auto usable = [&] {
        float a[3], b[3], c[3];
        MeshVertexPosF(list[0]->head.mesh, list[0], a);
        MeshVertexPosF(list[1]->head.mesh, list[1], b);
        MeshVertexPosF(list[count - 1]->head.mesh, list[count - 1], c);
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        return VNormalizeF(n) != 0;
    };
    if (usable())
        return 0;
    for (int r = 1; r <= count; ++r) {
        MeshVertex* last = list[count - 1];
        for (int i = count - 1; i > 0; --i)
            list[i] = list[i - 1];
        list[0] = last;
        if (r < count && usable())
            return r;
    }
    return -1;
}

void VertexRepresentativePoint(MeshVertex** list, int count, Mesh* mesh, double* out)
{
    const int a = count > 3 ? VertexGoodPoint(list, count, mesh) : 0;
    out[0] = out[1] = out[2] = 0.0;
    for (int d = -1; d <= 1; ++d) {
        MeshVertex* v = list[((a + d) % count + count) % count];
        double p[3];
        MeshVertexPos(mesh ? mesh : v->head.mesh, v, p);
        for (int k = 0; k < 3; ++k)
            out[k] += p[k] / 3.0;
    }
}

int VertexPolygonOrient(void*, MeshVertex** list, int count, PolyType* type, int fallback)
{
    if (count < 3 || (type && !(type->flags & POLYTYPE_SURFACE)))
        return fallback;
    for (int m = 0; m < count; ++m) {
        MeshVertex* a = list[m];
        MeshVertex* b = list[(m + 1) % count];
        Mesh* mesh = a->head.mesh;
        MeshEdgeTable* table = MeshEdgesValidate(mesh);
        if (!table)
            continue;
        MeshEdge* e = MeshGetPolyEdge(mesh, table, a, b);
        if (!e || MeshEdgePolyCount(e) != 1)
            continue;
        MeshPolygon* p = MeshEdgePolyByIndex(e, 0);
        if (!(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE))
            continue;
        const int n = p->vertexCount;
        for (int i = 0; i < n; ++i) {
            MeshVertex* x = p->vertexList[i];
            MeshVertex* y = p->vertexList[(i + 1) % n];
            if (x == a && y == b)
                return 1;
            if (x == b && y == a)
                return 0;
        }
    }
    return fallback;
}

// --- Single vertices ---

int VertexIsColinear(Mesh* mesh, MeshVertex* vertex, double tolerance)
{
    MeshIC* ic = MeshICValidate(mesh);
    if (!ic)
        return 0;
    int neighbours = 0, polys = 0;
    MeshICVertexList(ic, vertex, &neighbours);
    MeshPolygon** list = MeshICPolygonList(ic, vertex, &polys);
    if (neighbours != 2 || polys < 1)
        return 0;
    MeshPolygon* p = list[0];
    MeshPPCache* cache = MeshPPValidate(mesh);
    const int n = p->vertexCount;
    const int w = MeshPolygonTypeFlags(p) & POLYTYPE_CURVE ? n : n + 1;
    auto pos = [&](int i, double* out) {
        MeshVertex* v = p->vertexList[i % n];
        float f[3];
        if (cache)
            MeshPPositionF(cache, v, f);
        else
            MeshVertexPosF(mesh, v, f);
        for (int k = 0; k < 3; ++k)
            out[k] = f[k];
    };
    auto within = [&](int s, int e) {
        double a[3], b[3];
        pos(s, a);
        pos(e, b);
        for (int i = s + 1; i < e; ++i) {
            double q[3], d = 0.0;
            pos(i, q);
            DistancePointLineSegment(q, a, b, &d);
            if (d > tolerance)
                return false;
        }
        return true;
    };
    int s = 0;
    while (s + 2 < w) {
        // k counts the tries at extending a straight run, the failed one
        // included.
        int k = 0;
        if (within(s, s + 2))
            for (int e = s + 3; e <= w; ++e) {
                ++k;
                if (!within(s, e))
                    break;
            }
        for (int i = s + 1; i <= s + k; ++i)
            if (p->vertexList[i % n] == vertex)
                return 1;
        s += k + 1;
    }
    return 0;
}

void VertexMarkNeighbors(MeshVertex* vertex, uint32_t markWord, uint32_t mode)
{
    MeshIC* ic = MeshICValidate(vertex->head.mesh);
    if (!ic)
        return;
    int count = 0;
    MeshPolygon** list = MeshICPolygonList(ic, vertex, &count);
    const std::vector<MeshPolygon*> polys(list, list + count);
    const uint16_t on = static_cast<uint16_t>(mode & 0xffff), off = static_cast<uint16_t>(mode >> 16);
    for (MeshPolygon* p : polys)
        for (int i = 0; i < p->vertexCount; ++i) {
            MeshVertex* w = p->vertexList[i];
            if (w == vertex)
                continue;
            if ((w->head.marks & on) == on && !(w->head.marks & off))
                MeshMarkVertex(w, markWord);
        }
}

} // extern "C"
