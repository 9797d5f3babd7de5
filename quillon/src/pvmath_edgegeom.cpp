// pvmath_edgegeom.cpp -- the geometry of single edges: direction and average
// normal; crossings, split points and the inside test in an axis test's
// plane; copying per-edge map values; and the shape of an edge (subdivision
// and patch curves, curve segments, straight segments) with the points
// along it, in model space and in UV maps.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include <sollum/curvecubic.h>
#include <sollum/math.h>
#include <sollum/ord.h>

#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathspline.h>

#include "mesh_internal.h"
#include "pvmath_edgeshape.h"
#include "pvmath_internal.h"

namespace {

using Plane = PVMathFlat;

// The vertex of the polygon at index, wrapped.
MeshVertex* At(const MeshPolygon* polygon, int index)
{
    const int n = polygon->vertexCount;
    return polygon->vertexList[((index % n) + n) % n];
}

// The polygon that shapes the edge for EdgeEval0: the first visible,
// usable surface polygon, else the edge's common polygon.
MeshPolygon* ShapingPolygon(MeshEdge* edge)
{
    const int count = MeshEdgePolyCount(edge);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(edge, i);
        if ((p->head.marks & 0x8000) || !(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE))
            continue;
        if (p->type->usable && !p->type->usable(p))
            continue;
        return p;
    }
    return edge->polygon;
}

// The values of a per-edge map for (a, b) and (b, a); false when neither.
bool EdgeValues(VMap* map, MeshVertex* a, MeshVertex* b, const float** ab, const float** ba)
{
    *ab = VMapEGet(map, a, b);
    *ba = VMapEGet(map, b, a);
    return *ab || *ba;
}

void WriteEdgeValues(VMap* map, MeshVertex* a, MeshVertex* b, const float* ab, const float* ba)
{
    if (ab)
        VMapESet(map, a, b, ab);
    if (ba)
        VMapESet(map, b, a, ba);
}

} // namespace

// --- Edge shapes (shared with the distances) ---------------------------------------------------

bool PVMathEdgeShape(Mesh* mesh, MeshPolygon* polygon, int row, PVMathShape* shape)
{
    shape->count = 0;
    shape->from = nullptr;
    if (!polygon || row < 0)
        return false;
    const uint32_t code = MeshPolygonTypeCode(polygon);
    const int n = polygon->vertexCount;
    const PolySubdivHooks* hooks = PVMathSubdivHooks();
    if (code == POLY_SUBDIV || code == POLY_PATCH) {
        if (row >= n)
            return false;
        float points[21];
        if (code == POLY_SUBDIV) {
            if (!hooks->edgeBezier || !hooks->edgeBezier(mesh, polygon, row, points))
                return false;
            CubicBezierF(&shape->cubics[0], points, points + 3, points + 6, points + 9);
            CubicBezierF(&shape->cubics[1], points + 9, points + 12, points + 15, points + 18);
            shape->count = 2;
        } else {
            if (!hooks->patchEdgeBezier || !hooks->patchEdgeBezier(mesh, polygon, row, points))
                return false;
            CubicBezierF(&shape->cubics[0], points, points + 3, points + 6, points + 9);
            shape->count = 1;
        }
        shape->from = polygon->vertexList[row];
        return true;
    }
    if (code == POLY_CURVE && polygon->type == PolyTypeLookup("curve")) {
        const int first = polygon->head.sysFlags & 1;
        const int k = first + row;
        if (k + 1 > n - 1 - ((polygon->head.sysFlags >> 1) & 1))
            return false; // not one of the curve's edges
        if (!SplineEdgeCubic(mesh, polygon, k, &shape->cubics[0]))
            return false;
        shape->count = 1;
        shape->from = polygon->vertexList[k];
        return true;
    }
    if (code == POLY_BEZIER && polygon->type == PolyTypeLookup("bezier")) {
        if (3 * row + 3 > n - 1 || !SplineEdgeCubic(mesh, polygon, row, &shape->cubics[0]))
            return false;
        shape->count = 1;
        shape->from = At(polygon, 3 * row);
        return true;
    }
    return false;
}

MeshEdge* PVMathNeighbourEdge(Mesh* mesh, MeshVertex* a, MeshVertex* b)
{
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    MeshIC* ic = MeshICValidate(mesh);
    if (!table || !ic)
        return nullptr;
    int count = 0;
    MeshVertex** list = MeshICVertexList(ic, a, &count);
    if (!list || std::find(list, list + count, b) == list + count)
        return nullptr;
    return MeshGetPolyEdge(mesh, table, a, b);
}

void PVMathUVCubic(const float* points, int start, int step, Cubic* out)
{
    float p[4][3];
    for (int k = 0; k < 4; ++k) {
        p[k][0] = points[2 * (start + k * step)];
        p[k][1] = points[2 * (start + k * step) + 1];
        p[k][2] = 0.0f;
    }
    CubicBezierF(out, p[0], p[1], p[2], p[3]);
}

void PVMathShapeEval(const PVMathShape* shape, double s, double* out)
{
    if (shape->count == 1) {
        CubicEval0(&shape->cubics[0], s, out);
        return;
    }
    if (s <= 0.5)
        CubicEval0(&shape->cubics[0], 2.0 * s, out);
    else
        CubicEval0(&shape->cubics[1], (s - 0.5) * 2.0, out);
}

double PVMathShapeDistance(const PVMathShape* shape, const double* point, double* parameter)
{
    double d0 = 0.0;
    const double t0 = CubicDistanceToPoint(&shape->cubics[0], point, &d0);
    if (shape->count == 1) {
        *parameter = t0;
        return d0;
    }
    double d1 = 0.0;
    const double t1 = CubicDistanceToPoint(&shape->cubics[1], point, &d1);
    if (d1 < d0) {
        *parameter = 0.5 + 0.5 * t1;
        return d1;
    }
    *parameter = 0.5 * t0;
    return d0;
}

extern "C" {

// --- Direction and normal -------------------------------------------------------------------------

double* EdgeVector(double* out, MeshVertex* a, MeshVertex* b)
{
    float pa[3], pb[3];
    MeshVertexPosF(a->head.mesh, a, pa);
    MeshVertexPosF(b->head.mesh, b, pb);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<double>(pb[i] - pa[i]);
    return out;
}

int EdgeAverageNormal(MeshEdge* edge, double* out, Mesh* mesh)
{
    out[0] = out[1] = out[2] = 0.0;
    const int count = MeshEdgePolyCount(edge);
    for (int i = 0; i < count; ++i) {
        double n[3];
        PolygonAverageNormal(MeshEdgePolyByIndex(edge, i), n, mesh);
        for (int k = 0; k < 3; ++k)
            out[k] += n[k];
    }
    return VNormalize(out);
}

// --- Crossings -----------------------------------------------------------------------------------

double EdgeIntersect(const AxisTest* test, MeshVertex* a0, MeshVertex* a1, MeshVertex* b0, MeshVertex* b1)
{
    const Plane pa0 = PVMathInPlane(test, a0), pa1 = PVMathInPlane(test, a1);
    const Plane pb0 = PVMathInPlane(test, b0), pb1 = PVMathInPlane(test, b1);
    const Plane dA = (pa1 - pa0), dB = (pb1 - pb0);
    const double s0 = PVMathCross(dB, (pb0 - pa0));
    const double s1 = PVMathCross(dB, (pb0 - pa1));
    if ((s0 < 0.0) == (s1 < 0.0))
        return -1.0;
    const double den = PVMathCross(dB, dA);
    if (den == 0.0)
        return -1.0;
    const double sB = PVMathCross(dA, (pb0 - pa0)) / den;
    if (sB < 0.0 || sB >= 1.0)
        return -1.0;
    return s0 / den;
}

int EdgeIntersectTol(const AxisTest* test, MeshVertex* p0, MeshVertex* p1, MeshVertex* q0, MeshVertex* q1,
                     double tolerance, double* out)
{
    double a0[3], a1[3], b0[3], b1[3];
    VertexTestAxisPos(test, p0->head.mesh, p0, a0);
    VertexTestAxisPos(test, p1->head.mesh, p1, a1);
    VertexTestAxisPos(test, q0->head.mesh, q0, b0);
    VertexTestAxisPos(test, q1->head.mesh, q1, b1);
    return EdgeIntersectTolByPos(test, a0, a1, b0, b1, tolerance, out);
}

int EdgeCrossingTest(EdgeList* list, const AxisTest* test, double tolerance, MeshVertex* a, MeshVertex* b)
{
    for (EdgeListNode* n = ListFirst<EdgeListNode>(list); n; n = ListNext<EdgeListNode>(n)) {
        if (!n->dir || n->vrt0 == a || n->vrt0 == b || n->vrt1 == a || n->vrt1 == b)
            continue;
        double t;
        if (EdgeIntersectTol(test, n->vrt0, n->vrt1, a, b, tolerance, &t) != EDGE_HIT_NONE)
            return 1;
    }
    return 0;
}

int EdgeSplitTol(const AxisTest* test, MeshVertex* a0, MeshVertex* a1, MeshVertex* p, double tolerance,
                 double* out)
{
    const Plane pa0 = PVMathInPlane(test, a0), pa1 = PVMathInPlane(test, a1), pp = PVMathInPlane(test, p);
    const Plane d0 = (pp - pa0), d1 = (pp - pa1), dA = (pa1 - pa0);
    if (tolerance > d0.u * d0.u + d0.w * d0.w) {
        *out = 0.0;
        return EDGE_HIT_START;
    }
    if (tolerance > d1.u * d1.u + d1.w * d1.w) {
        *out = 1.0;
        return EDGE_HIT_END;
    }
    const double length2 = dA.u * dA.u + dA.w * dA.w;
    const double g = length2 == 0.0 ? -1.0 : (d0.u * dA.u + d0.w * dA.w) / length2;
    if (g <= 0.0 || g >= 1.0 || fabs(g * dA.u - d0.u) > tolerance || fabs(g * dA.w - d0.w) > tolerance)
        return EDGE_HIT_NONE;
    *out = g;
    return EDGE_HIT_CROSS;
}

int EdgeInsideTestPos(EdgeList* list, const AxisTest* test, const double* position)
{
    double px[3];
    AxisTestMultiply(px, test, position);
    const Plane x = {px[test->first], px[test->second]};
    int count = 0;
    for (EdgeListNode* n = ListFirst<EdgeListNode>(list); n; n = ListNext<EdgeListNode>(n)) {
        const Plane A = PVMathInPlane(test, n->vrt0), B = PVMathInPlane(test, n->vrt1);
        if ((x.w < A.w) == (x.w < B.w))
            continue;
        if (B.u + (x.w - B.w) * (A.u - B.u) / (A.w - B.w) > x.u)
            ++count;
    }
    return count % 2;
}

// --- Per-edge map values ------------------------------------------------------------------------

int EdgeCopyWeight(Mesh* destination, Mesh* source, MeshVertex* da, MeshVertex* db, MeshVertex* sa,
                   MeshVertex* sb)
{
    VMap* from = VMapByIndex(source, VMAP_SUBDIV, 0);
    if (!from)
        return 0;
    const float *ab, *ba;
    if (!EdgeValues(from, sa, sb, &ab, &ba))
        return 0;
    VMap* to = VMapByIndex(destination, VMAP_SUBDIV, 0);
    to = to ? VMapEdit(destination, to) : VMapFindPublic(destination, VMAP_SUBDIV, VMapPublicName(from), 1);
    if (!to)
        return 0;
    WriteEdgeValues(to, da, db, ab, ba);
    return 1;
}

int EdgeCopyVMap(Mesh* destination, Mesh* source, MeshVertex* da, MeshVertex* db, MeshVertex* sa,
                 MeshVertex* sb)
{
    OrdArray maps;
    OrdInit(&maps);
    VMapGetList(&maps, source, nullptr);
    for (uint32_t i = 0; i < maps.count; ++i) {
        auto* from = static_cast<VMap*>(maps.items[i]);
        if (!(VMapFlags(from) & VMAP_EDGE))
            continue;
        const float *ab, *ba;
        if (!EdgeValues(from, sa, sb, &ab, &ba))
            continue;
        const uint32_t type = VMapType(from);
        const char* name = VMapPublicName(from);
        VMap* to = VMapFindPublic(destination, type, name, 0);
        to = to ? VMapEdit(destination, to) : VMapFindPublic(destination, type, name, 1);
        if (to)
            WriteEdgeValues(to, da, db, ab, ba);
    }
    OrdFree(&maps);
    return 0;
}

// --- Points along an edge --------------------------------------------------------------------------

double* EdgeEval0(Mesh* mesh, MeshVertex* a, MeshVertex* b, double t, double* out)
{
    MeshEdge* edge = PVMathNeighbourEdge(mesh, a, b);
    MeshPolygon* polygon = edge ? ShapingPolygon(edge) : nullptr;
    PVMathShape shape;
    if (polygon && PVMathEdgeShape(mesh, polygon, MeshEdgePolygonIndex(edge, polygon), &shape)) {
        PVMathShapeEval(&shape, shape.from == a ? t : 1.0 - t, out);
        return out;
    }
    float pa[3], pb[3];
    MeshVertexPosF(mesh, a, pa);
    MeshVertexPosF(mesh, b, pb);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<double>(pa[i]) + t * (static_cast<double>(pb[i]) - static_cast<double>(pa[i]));
    return out;
}

int EdgeUVEval0(Mesh* mesh, VMap* map, MeshEdge* edge, MeshPolygon* polygon, double t, double* out)
{
    if (!polygon)
        polygon = edge->polygon;
    const PolySubdivHooks* hooks = PVMathSubdivHooks();
    if (!polygon || MeshPolygonTypeCode(polygon) != POLY_SUBDIV || hooks->linearUV(mesh)) {
        const float* ua = VMapEval(map, edge->vrt0, polygon);
        const float* ub = VMapEval(map, edge->vrt1, polygon);
        if (!ua || !ub)
            return 0;
        out[0] = ua[0] + t * (static_cast<double>(ub[0]) - ua[0]);
        out[1] = ua[1] + t * (static_cast<double>(ub[1]) - ua[1]);
        out[2] = 0.0;
        return 1;
    }
    const int row = MeshEdgePolygonIndex(edge, polygon);
    float points[14];
    if (row >= polygon->vertexCount || !hooks->uvEdgeBezier(polygon, map, row, points))
        return 0;
    const bool forward = edge->vrt0 == polygon->vertexList[row];
    Cubic cubic;
    if (t < 0.5) {
        PVMathUVCubic(points, forward ? 0 : 6, forward ? 1 : -1, &cubic);
        CubicEval0(&cubic, 2.0 * t, out);
    } else {
        PVMathUVCubic(points, 3, forward ? 1 : -1, &cubic);
        CubicEval0(&cubic, (t - 0.5) * 2.0, out);
    }
    return 1;
}

} // extern "C"
