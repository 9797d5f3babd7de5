// pvmath_distance.cpp -- triangle measures (normal, plane determinant,
// goodness, corner angle) and distances from a point to a vertex, a
// polygon and an edge's shape, in model space and in UV maps.
#include <math.h>

#include <sollum/geomdist.h>
#include <sollum/math.h>

#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"
#include "pvmath_edgeshape.h"
#include "pvmath_internal.h"

namespace {

using Flat = PVMathFlat;

double Length2(Flat a)
{
    return a.u * a.u + a.w * a.w;
}

double Clamp01(double t)
{
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

// The distance from the point to the segment a-b and its clamped parameter.
double SegmentDistance(const double* point, const double* a, const double* b, double* parameter)
{
    double distance = 0.0;
    const double t = DistancePointLineSegment(point, a, b, &distance);
    if (parameter)
        *parameter = Clamp01(t);
    return distance;
}

// A shape measured from the edge record's first vertex: the parameter of a
// shape running the other way is turned round.
double ShapeDistance(const PVMathShape& shape, MeshEdge* edge, const double* point, double* parameter)
{
    double t = 0.0;
    const double d = PVMathShapeDistance(&shape, point, &t);
    if (shape.from != edge->vrt0)
        t = 1.0 - t;
    if (parameter)
        *parameter = Clamp01(t);
    return d;
}

} // namespace

extern "C" {

// --- Triangles -----------------------------------------------------------------------------------

int TriangleNormal(double* normal, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    float pa[3], pb[3], pc[3];
    MeshVertexPosF(a->head.mesh, a, pa);
    MeshVertexPosF(b->head.mesh, b, pb);
    MeshVertexPosF(c->head.mesh, c, pc);
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = static_cast<double>(pb[i]) - pa[i];
        e2[i] = static_cast<double>(pc[i]) - pa[i];
    }
    normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
    normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
    normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
    if (VNormalize(normal))
        return 1;
    normal[0] = normal[1] = normal[2] = 0.0;
    return 0;
}

double TriangleDeterm(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    const Flat pa = PVMathInPlane(test, a);
    return PVMathCross((PVMathInPlane(test, b) - pa), (PVMathInPlane(test, c) - pa));
}

double TriangleGoodness(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    const Flat pa = PVMathInPlane(test, a), pb = PVMathInPlane(test, b), pc = PVMathInPlane(test, c);
    const double sum = Length2((pb - pa)) + Length2((pc - pb)) + Length2((pa - pc));
    if (sum == 0.0)
        return 0.0;
    return fabs(PVMathCross((pb - pa), (pc - pa))) / sum;
}

double TriangleCornerAngle(const AxisTest* test, MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    const Flat pb = PVMathInPlane(test, b);
    const Flat d1 = (pb - PVMathInPlane(test, a)), d2 = (PVMathInPlane(test, c) - pb);
    return XYAngle(d1.u * d2.u + d1.w * d2.w, PVMathCross(d1, d2));
}

// --- Distances to a point ---------------------------------------------------------------------

double VertexDistanceToPoint(Mesh* mesh, MeshVertex* vertex, const double* point)
{
    double p[3];
    MeshVertexPos(mesh, vertex, p);
    return sqrt((p[0] - point[0]) * (p[0] - point[0]) + (p[1] - point[1]) * (p[1] - point[1])
                + (p[2] - point[2]) * (p[2] - point[2]));
}

double PolygonDistanceToPoint(Mesh* mesh, MeshPolygon* polygon, const double* point)
{
    const int n = polygon->vertexCount;
    if (n == 0)
        return -1.0;
    Mesh* in = mesh ? mesh : polygon->head.mesh;
    double g[3], normal[3];
    PolygonGetCentroid(polygon, g, mesh);
    if (PolygonAverageNormal(polygon, normal, mesh) && VNormalize(normal)) {
        double q[3], offset[3];
        for (int i = 0; i < 3; ++i)
            offset[i] = point[i] - g[i];
        VOrthogonalize(offset, normal);
        for (int i = 0; i < 3; ++i)
            q[i] = g[i] + offset[i];
        AxisTest test;
        AxisTestSetFromVector(&test, normal);
        if (PolygonTestPos(mesh, polygon, &test, q))
            return sqrt((point[0] - q[0]) * (point[0] - q[0]) + (point[1] - q[1]) * (point[1] - q[1])
                        + (point[2] - q[2]) * (point[2] - q[2]));
    }
    if (n == 1)
        return VertexDistanceToPoint(in, polygon->vertexList[0], point);
    // The nearest edge; an edge without a distance (the closing pair of a
    // curve, whose ends share no edge) is passed over.
    double best = -1.0;
    for (int i = 0; i < n; ++i) {
        const double d =
            EdgeDistanceToPoint(in, polygon->vertexList[i], polygon->vertexList[(i + 1) % n], point, nullptr);
        if (d >= 0.0 && (best < 0.0 || d < best))
            best = d;
    }
    return best;
}

double EdgeDistanceToPoint(Mesh* mesh, MeshVertex* a, MeshVertex* b, const double* point, double* parameter)
{
    MeshEdge* edge = PVMathNeighbourEdge(mesh, a, b);
    if (!edge)
        return -1.0;
    MeshPolygon* polygon = MeshEdgeCommonPolygon(edge);
    if (!polygon)
        return -1.0;
    PVMathShape shape;
    if (PVMathEdgeShape(mesh, polygon, MeshEdgePolygonIndex(edge, polygon), &shape))
        return ShapeDistance(shape, edge, point, parameter);
    double pa[3], pb[3];
    MeshVertexPos(mesh, a, pa);
    MeshVertexPos(mesh, b, pb);
    return SegmentDistance(point, pa, pb, parameter);
}

double EdgeUVDistanceToPoint(VMap* map, MeshVertex* a, MeshVertex* b, MeshPolygon* polygon, const float* uv,
                             double* parameter)
{
    Mesh* mesh = a->head.mesh;
    MeshEdge* edge = PVMathNeighbourEdge(mesh, a, b);
    if (!edge)
        return -1.0;
    if (!polygon)
        polygon = MeshEdgeCommonPolygon(edge);
    if (!polygon)
        return -1.0;
    const double point[3] = {uv[0], uv[1], 0.0};
    const PolySubdivHooks* hooks = PVMathSubdivHooks();
    if (MeshPolygonTypeCode(polygon) != POLY_SUBDIV || hooks->linearUV(mesh)) {
        const float* ua = VMapEval(map, a, polygon);
        const float* ub = VMapEval(map, b, polygon);
        if (!ua || !ub)
            return -1.0;
        const double pa[3] = {ua[0], ua[1], 0.0}, pb[3] = {ub[0], ub[1], 0.0};
        return SegmentDistance(point, pa, pb, parameter);
    }
    const int row = MeshEdgePolygonIndex(edge, polygon);
    float points[14];
    if (row >= polygon->vertexCount || !hooks->uvEdgeBezier(polygon, map, row, points))
        return -1.0;
    PVMathShape shape;
    PVMathUVCubic(points, 0, 1, &shape.cubics[0]);
    PVMathUVCubic(points, 3, 1, &shape.cubics[1]);
    shape.count = 2;
    shape.from = polygon->vertexList[row];
    return ShapeDistance(shape, edge, point, parameter);
}

double DiscoUVDistanceToPoint(VMap* map, MeshDisco* disco, const float* uv)
{
    const float* value = VMapEval(map, disco->vertex, disco->polygon);
    if (!value)
        return -1.0;
    const double du = static_cast<double>(value[0]) - uv[0], dv = static_cast<double>(value[1]) - uv[1];
    return sqrt(du * du + dv * dv);
}

} // extern "C"
