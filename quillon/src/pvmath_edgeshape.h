// pvmath_edgeshape.h -- the shape of one edge as the mesh draws it, shared
// by the points along edges and the distances to them: one cubic (a patch
// edge, a curve or bezier segment) or two halves meeting at the middle (a
// subdivision edge), running from `from` to the edge's other vertex.
#pragma once

#include <sollum/curvecubic.h>
#include <sollum/geomaxis.h>

#include <quillon/mesh.h>
#include <quillon/pvmathpoly.h>

typedef struct MeshEdge MeshEdge;

struct PVMathShape
{
    Cubic cubics[2];
    int count;        // 0 straight, 1 or 2 cubics
    MeshVertex* from; // the vertex the curve starts at
};

// The shape of the polygon's edge at row (its place among the polygon's
// edges); false when the polygon's type gives no curve for it (straight).
bool PVMathEdgeShape(Mesh* mesh, MeshPolygon* polygon, int row, PVMathShape* shape);
// The point at s along the shape from `from`.
void PVMathShapeEval(const PVMathShape* shape, double s, double* out);
// The distance from the point to the shape; the parameter of the nearest
// point from `from` (half per half of a two-cubic shape).
double PVMathShapeDistance(const PVMathShape* shape, const double* point, double* parameter);
// The edge record of a and b (made when missing, in lazy edge mode), or
// null when b is not among a's neighbour vertices.
MeshEdge* PVMathNeighbourEdge(Mesh* mesh, MeshVertex* a, MeshVertex* b);
// A cubic from four (u, v) pairs of a UV Bezier, from index start by step.
void PVMathUVCubic(const float* points, int start, int step, Cubic* out);

// A point in an axis test's plane: its first (u) and second (w) coordinates.
struct PVMathFlat
{
    double u, w;
};

// The vertex's double position in its own mesh, in the test's plane.
inline PVMathFlat PVMathInPlane(const AxisTest* test, MeshVertex* vertex)
{
    double p[3];
    VertexTestAxisPos(test, vertex->head.mesh, vertex, p);
    return {p[test->first], p[test->second]};
}

inline PVMathFlat operator-(PVMathFlat a, PVMathFlat b)
{
    return {a.u - b.u, a.w - b.w};
}

inline double PVMathCross(PVMathFlat a, PVMathFlat b)
{
    return a.u * b.w - a.w * b.u;
}
