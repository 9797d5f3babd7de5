// pvmath_edgeclass.cpp -- questions asked of one edge, answered from the
// polygons that share it: tag and UV boundaries, UV folds, contours,
// coplanarity, borders, sharpness, the representative polygon, Bezier
// control vertices and the polygon two edges share.
//
// Sections: corner normals; tags and UVs; shape; polygons of edges.
#include <math.h>
#include <string.h>

#include <sollum/geomaxis.h>
#include <sollum/geombox.h>
#include <sollum/mathvec.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"

namespace {

// --- Corner normals ---

void PosF(Mesh* mesh, MeshVertex* v, float* out)
{
    MeshVertexPosF(mesh ? mesh : v->head.mesh, v, out);
}

void PosD(Mesh* mesh, MeshVertex* v, double* out)
{
    MeshVertexPos(mesh ? mesh : v->head.mesh, v, out);
}

// (p1 - p0) x (pL - p0) normalised in floats, widened; zero when degenerate.
void CornerNormal(Mesh* mesh, MeshPolygon* p, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    const int n = p->vertexCount;
    if (n < 3)
        return;
    float a[3], b[3], c[3];
    PosF(mesh, p->vertexList[0], a);
    PosF(mesh, p->vertexList[1], b);
    PosF(mesh, p->vertexList[n - 1], c);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    if (!VNormalizeF(x))
        return;
    for (int k = 0; k < 3; ++k)
        out[k] = x[k];
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool UVEqual(const float* a, const float* b)
{
    return FVecEqual(a, b, 2) != 0;
}

} // namespace

extern "C" {

// --- Tags and UVs ---

int MeshEdgeIsBoundary(MeshEdge* edge, uint32_t type, const char* value)
{
    const int count = MeshEdgePolyCount(edge);
    const char* reference = nullptr;
    int hit = 0;
    for (int i = 0; i < count; ++i) {
        const char* tag = PTagGet(MeshEdgePolyByIndex(edge, i), type);
        if (!tag)
            continue;
        if (!reference) {
            reference = tag;
            if (count == 1 && value && strcmp(tag, value) == 0)
                return 1;
            continue;
        }
        if (strcmp(tag, reference) != 0
            && (!value || strcmp(tag, value) == 0 || strcmp(reference, value) == 0))
            hit = 1;
    }
    return hit;
}

int MeshEdgeIsUVBoundary(MeshEdge* edge, VMap* map)
{
    const int count = MeshEdgePolyCount(edge);
    if (count == 1)
        return 1;
    if (count == 0)
        return 0;
    MeshPolygon* p0 = MeshEdgePolyByIndex(edge, 0);
    const int covered0 = VMapTestPolygon(map, p0);
    const float* a0 = VMapPGet(map, edge->vrt0, p0);
    const float* b0 = VMapPGet(map, edge->vrt1, p0);
    for (int k = 1; k < count; ++k) {
        MeshPolygon* pk = MeshEdgePolyByIndex(edge, k);
        if (covered0 && !VMapTestPolygon(map, pk))
            return 1;
        const float* ak = VMapPGet(map, edge->vrt0, pk);
        const float* bk = VMapPGet(map, edge->vrt1, pk);
        if (!a0 != !ak || !b0 != !bk)
            return 1;
        if ((a0 && ak && !UVEqual(a0, ak)) || (b0 && bk && !UVEqual(b0, bk)))
            return 1;
    }
    return 0;
}

int MeshEdgeIsUVFold(MeshEdge* edge, VMap* map)
{
    if (MeshEdgePolyCount(edge) != 2)
        return 0;
    MeshPolygon* p0 = MeshEdgePolyByIndex(edge, 0);
    MeshPolygon* p1 = MeshEdgePolyByIndex(edge, 1);
    const int c = p0->vertexCount;
    if (p1->vertexCount != c || c == 0)
        return 0;
    const int i0 = PolygonVertexIndex(p0, edge->vrt0), j0 = PolygonVertexIndex(p0, edge->vrt1);
    const int i1 = PolygonVertexIndex(p1, edge->vrt0), j1 = PolygonVertexIndex(p1, edge->vrt1);
    const int d0 = (i0 + 1) % c == j0 ? -1 : 1;
    const int d1 = (i1 + 1) % c == j1 ? -1 : 1;
    int u = ((i0 + d0) % c + c) % c, w = ((i1 + d1) % c + c) % c;
    for (int step = 0; step <= c; ++step) {
        if (u == j0)
            return 1;
        const float* a = VMapEval(map, p0->vertexList[u], p0);
        const float* b = VMapEval(map, p1->vertexList[w], p1);
        if (!a || !b || !UVEqual(a, b))
            return 0;
        u = ((u + d0) % c + c) % c;
        w = ((w + d1) % c + c) % c;
    }
    return 0;
}

// --- Shape ---

int MeshEdgeIsContour(MeshEdge* edge, void*, const double* view)
{
    const int count = MeshEdgePolyCount(edge);
    if (count < 2)
        return 1;
    double n0[3] = {0.0, 0.0, 0.0};
    MeshPolygon* p0 = MeshEdgePolyByIndex(edge, 0);
    if (p0->vertexCount >= 3)
        PolygonAverageNormal(p0, n0, nullptr);
    const double v0 = Dot(n0, view);
    for (int k = 1; k < count; ++k) {
        MeshPolygon* pk = MeshEdgePolyByIndex(edge, k);
        double nk[3] = {0.0, 0.0, 0.0};
        if (pk->vertexCount >= 3)
            PolygonAverageNormal(pk, nk, nullptr);
        if (Dot(nk, n0) < 0.0 || v0 * Dot(nk, view) < 0.0)
            return 1;
    }
    return 0;
}

int MeshEdgeIsCoplanar(MeshEdge* edge, Mesh* mesh, double tolerance)
{
    if (MeshEdgePolyCount(edge) != 2)
        return 0;
    MeshPolygon* polys[2] = {MeshEdgePolyByIndex(edge, 0), MeshEdgePolyByIndex(edge, 1)};
    double n[3], o[3];
    CornerNormal(mesh, polys[0], n);
    PosD(mesh, edge->vrt0, o);
    double lo[3] = {o[0], o[1], o[2]}, hi[3] = {o[0], o[1], o[2]};
    double dmax = 0.0;
    for (MeshPolygon* p : polys)
        for (int i = 0; i < p->vertexCount; ++i) {
            MeshVertex* v = p->vertexList[i];
            double q[3];
            PosD(mesh, v, q);
            for (int k = 0; k < 3; ++k) {
                lo[k] = fmin(lo[k], q[k]);
                hi[k] = fmax(hi[k], q[k]);
            }
            if (v == edge->vrt0 || v == edge->vrt1)
                continue;
            const double d[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
            dmax = fmax(dmax, fabs(Dot(d, n)));
        }
    if (dmax == 0.0)
        return 1;
    const double size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const double extent = size[AxisMaxExtent(size)];
    if (extent == 0.0)
        return 1;
    return dmax / extent <= tolerance ? 1 : 0;
}

int MeshEdgeIsBorder(MeshEdge* edge)
{
    if (MeshEdgePolyCount(edge) != 1)
        return 0;
    MeshPolygon* p = MeshEdgePolyByIndex(edge, 0);
    if (!(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE))
        return 1;
    const int c = p->vertexCount;
    int pairs = 0;
    for (int i = 0; i < c; ++i) {
        MeshVertex* a = p->vertexList[i];
        MeshVertex* b = p->vertexList[(i + 1) % c];
        if ((a == edge->vrt0 && b == edge->vrt1) || (a == edge->vrt1 && b == edge->vrt0))
            if (++pairs == 2)
                return 0;
    }
    return 1;
}

double MeshEdgeSharpness(MeshEdge* edge, Mesh* mesh)
{
    if (MeshEdgePolyCount(edge) != 2)
        return 0.0;
    double n0[3], n1[3];
    CornerNormal(mesh, MeshEdgePolyByIndex(edge, 0), n0);
    CornerNormal(mesh, MeshEdgePolyByIndex(edge, 1), n1);
    return acos(fmax(-1.0, fmin(1.0, Dot(n0, n1))));
}

// --- Polygons of edges ---

MeshPolygon* MeshEdgeRepresentativePol(MeshEdge* edge, int* index)
{
    const int count = MeshEdgePolyCount(edge);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(edge, i);
        if (!(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE) || (p->head.marks & 0x8000))
            continue;
        if (p->type->usable && !p->type->usable(p))
            continue;
        if (index)
            *index = i;
        return p;
    }
    return nullptr;
}

int MeshEdgeControlVertex(MeshEdge* edge, MeshVertex** first, MeshVertex** second)
{
    PolyType* bezier = PolyTypeLookup("bezier");
    const int count = MeshEdgePolyCount(edge);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(edge, i);
        if (!bezier || p->type != bezier)
            continue;
        for (int k = 0; k < p->vertexCount; ++k)
            if (p->vertexList[k] == edge->vrt0 || p->vertexList[k] == edge->vrt1) {
                if (k + 2 >= p->vertexCount)
                    return 0;
                *first = p->vertexList[k + 1];
                *second = p->vertexList[k + 2];
                return 1;
            }
        return 0;
    }
    return 0;
}

MeshPolygon* MeshEdgeSharedPolygon(MeshEdge* a, MeshEdge* b)
{
    const int na = MeshEdgePolyCount(a);
    const int nb = MeshEdgePolyCount(b);
    for (int i = 0; i < na; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(a, i);
        for (int j = 0; j < nb; ++j)
            if (MeshEdgePolyByIndex(b, j) == p)
                return p;
    }
    return nullptr;
}

} // extern "C"
