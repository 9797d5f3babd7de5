// Edge geometry: crossings, split points and the inside test in a plane,
// per-edge map values, points along straight, curve and subdivision edges;
// triangle measures; distances to vertices, polygons and edges.
#include <math.h>

#include <vector>

#include <sollum/curvecubic.h>

#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathspline.h>

#include "pvmath_fixture.h"

namespace {

class EdgeGeomTest : public PolyGeomTest
{
protected:
    void SetUp() override
    {
        PolyGeomTest::SetUp();
        AxisTestSet(&flat, 2); // the xy plane
    }
    MeshVertex* V(double x, double y, double z = 0.0) { return Vertex(mesh, x, y, z); }
    AxisTest flat;
};

TEST_F(EdgeGeomTest, CrossingsOfTwoSegments)
{
    MeshVertex *a0 = V(0, 0), *a1 = V(2, 0);
    struct Case
    {
        double b0x, b0y, b1x, b1y, want;
    };
    const Case cases[] = {
        {1, -1, 1, 1, 0.5},   // crossing mid-way
        {1, 0, 1, 1, 0.5},    // b0 on a: still a crossing
        {1, 1, 1, 0, -1.0},   // b1 on a: excluded
        {3, -1, 3, 1, -1.0},  // beyond a1
        {0, 1, 2, 1, -1.0},   // parallel
        {0.5, 1, 1.5, 1, -1}, // same side
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EdgeIntersect(&flat, a0, a1, V(c.b0x, c.b0y), V(c.b1x, c.b1y)), c.want)
            << c.b0x << c.b0y;

    // The tolerant form: an end near q wins over a proper crossing.
    MeshVertex *q0 = V(0, 0), *q1 = V(2, 0);
    double t = -5;
    EXPECT_EQ(EdgeIntersectTol(&flat, V(1, 0.001), V(1, -1), q0, q1, 0.01, &t), EDGE_HIT_START);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(EdgeIntersectTol(&flat, V(1, 1), V(1.5, 0.001), q0, q1, 0.01, &t), EDGE_HIT_END);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(EdgeIntersectTol(&flat, V(0.5, 1), V(1.5, -1), q0, q1, 0.01, &t), EDGE_HIT_CROSS);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(EdgeIntersectTol(&flat, V(0, 1), V(2, 1), q0, q1, 0.01, &t), EDGE_HIT_NONE);

    // Split points at tolerance 0.01: the end test is squared.
    MeshVertex *s0 = V(0, 0), *s1 = V(10, 0);
    EXPECT_EQ(EdgeSplitTol(&flat, s0, s1, V(0.05, 0), 0.01, &t), EDGE_HIT_START);
    EXPECT_EQ(EdgeSplitTol(&flat, s0, s1, V(9.95, 0), 0.01, &t), EDGE_HIT_END);
    EXPECT_EQ(EdgeSplitTol(&flat, s0, s1, V(5, 0.05), 0.01, &t), EDGE_HIT_NONE);
    EXPECT_EQ(EdgeSplitTol(&flat, s0, s1, V(5, 0.005), 0.01, &t), EDGE_HIT_CROSS);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(EdgeSplitTol(&flat, s0, s0, V(5, 0), 0.01, &t), EDGE_HIT_NONE); // zero length
}

TEST_F(EdgeGeomTest, ContourListsCrossingAndInside)
{
    std::vector<MeshVertex*> sq = {V(0, 0), V(2, 0), V(2, 2), V(0, 2)};
    EdgeList list;
    EdgeInitList(&list);
    // Nodes in a scrambled order and direction.
    EdgeCreate(&list, nullptr, sq[2], sq[1], EDGE_DIR_FORWARD);
    EdgeCreate(&list, nullptr, sq[0], sq[1], EDGE_DIR_FORWARD);
    EdgeCreate(&list, nullptr, sq[0], sq[3], EDGE_DIR_BACKWARD);
    EdgeListNode* top = EdgeCreate(&list, nullptr, sq[3], sq[2], EDGE_DIR_FORWARD);
    const double centre[3] = {1, 1, 0}, outside[3] = {3, 1, 0}, left[3] = {-1, 1, 0};
    EXPECT_EQ(EdgeInsideTestPos(&list, &flat, centre), 1);
    EXPECT_EQ(EdgeInsideTestPos(&list, &flat, outside), 0);
    EXPECT_EQ(EdgeInsideTestPos(&list, &flat, left), 0);

    // A segment across the top edge meets the list; one from a corner of the
    // list across the same edge does not (the sharing nodes are skipped, and
    // the top edge shares sq[2]).
    EXPECT_EQ(EdgeCrossingTest(&list, &flat, 1e-6, V(1, 1), V(1, 3)), 1);
    EXPECT_EQ(EdgeCrossingTest(&list, &flat, 1e-6, sq[2], V(1, 3)), 0);
    top->dir = 0;
    EXPECT_EQ(EdgeCrossingTest(&list, &flat, 1e-6, V(1, 1), V(1, 3)), 0);
    EdgeFreeList(&list);
}

// Subdivision hooks answering a fixed seven-point curve for every edge.
int FakeEdgeBezier(Mesh*, MeshPolygon*, int, float* points)
{
    for (int k = 0; k < 7; ++k) {
        points[3 * k] = static_cast<float>(k);
        points[3 * k + 1] = k == 3 ? 5.0f : 1.0f;
        points[3 * k + 2] = 0.0f;
    }
    return 1;
}
int NoLinear(Mesh*)
{
    return 0;
}
int FakeUVBezier(MeshPolygon*, VMap*, int, float* points)
{
    for (int k = 0; k < 7; ++k) {
        points[2 * k] = static_cast<float>(k) / 6.0f;
        points[2 * k + 1] = 0.0f;
    }
    return 1;
}
int NoBox(MeshPolygon*, VMap*, float*)
{
    return 0;
}
const PolySubdivHooks kFakeSubdiv = {
    .linearUV = NoLinear,
    .uvEdgeBezier = FakeUVBezier,
    .uvBox = NoBox,
    .limitPosition = [](uint32_t, Mesh*, MeshVertex*, float*) { return 0; },
    .limitNormal = [](uint32_t, Mesh*, MeshPolygon*, int, float*) { return 0; },
    .limitUV = [](uint32_t, Mesh*, VMap*, MeshPolygon*, int, float*) { return 0; },
    .smoothEdge = [](PolyVBuf*, MeshPolygon*, void*, int) {},
    .edgeBezier = FakeEdgeBezier,
    .patchEdgeBezier = nullptr,
};

TEST_F(EdgeGeomTest, PointsAlongEdgesFollowTheirShape)
{
    MeshVertex *a = V(0, 0), *b = V(4, 0), *c = V(4, 4), *d = V(0, 4);
    AddFace(mesh, {a, b, c, d});
    double out[3];
    EdgeEval0(mesh, a, b, 0.25, out);
    EXPECT_EQ(out[0], 1.0);
    EdgeEval0(mesh, b, a, 0.25, out);
    EXPECT_EQ(out[0], 3.0);
    EdgeEval0(mesh, a, c, 0.5, out); // a diagonal: not neighbours
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 2.0);

    // A subdivision edge takes the curve from the hooks (straight without).
    MeshVertex *p = V(0, 10), *q = V(6, 10), *r = V(6, 16);
    MeshPolygon* subd =
        MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_SUBDIV), 3, std::vector{p, q, r}.data(), 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    PolySubdivHooks straight = kFakeSubdiv;
    straight.edgeBezier = nullptr;
    const PolySubdivHooks* old = PolySetSubdivHooks(&straight);
    EdgeEval0(mesh, p, q, 0.5, out);
    EXPECT_EQ(out[1], 10.0);
    PolySetSubdivHooks(&kFakeSubdiv);
    EdgeEval0(mesh, p, q, 0.5, out);
    EXPECT_NEAR(out[0], 3.0, 1e-6);
    EXPECT_NEAR(out[1], 5.0, 1e-6);
    EdgeEval0(mesh, q, p, 0.25, out); // from the far end: the curve at 0.75
    EXPECT_NEAR(out[0], 4.5, 1e-5);

    // Its UV curve in a non-linear map, forwards and backwards.
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    MeshEdge* e = MeshGetEdge(mesh, MeshEdgesValidate(mesh), p, q);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(EdgeUVEval0(mesh, uv, e, subd, 0.25, out), 1);
    EXPECT_NEAR(out[0], e->vrt0 == p ? 0.25 : 0.75, 1e-6);
    PolySetSubdivHooks(old);

    // A face edge's UVs interpolate; a missing one gives 0.
    const float u0[2] = {0, 0}, u1[2] = {1, 0.5f};
    VMapSet(uv, a, u0);
    MeshEdge* ab = MeshGetEdge(mesh, MeshEdgesValidate(mesh), a, b);
    EXPECT_EQ(EdgeUVEval0(mesh, uv, ab, nullptr, 0.5, out), 0);
    VMapSet(uv, b, u1);
    ASSERT_EQ(EdgeUVEval0(mesh, uv, ab, nullptr, 0.5, out), 1);
    EXPECT_NEAR(out[0], 0.5, 1e-7);
    EXPECT_NEAR(out[1], 0.25, 1e-7);
}

TEST_F(EdgeGeomTest, CurveEdgesFollowTheEncodedSegment)
{
    std::vector<MeshVertex*> v = {V(0, 0), V(1, 2), V(3, 2), V(4, 0)};
    MeshPolygon* curve = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_CURVE), 4, v.data(), 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    Cubic cubic;
    ASSERT_NE(SplineEdgeCubic(mesh, curve, 1, &cubic), nullptr);
    double want[3], out[3];
    CubicEval0(&cubic, 0.3, want);
    EdgeEval0(mesh, v[1], v[2], 0.3, out);
    EXPECT_NEAR(out[0], want[0], 1e-9);
    EXPECT_NEAR(out[1], want[1], 1e-9);
    EdgeEval0(mesh, v[2], v[1], 0.7, out);
    EXPECT_NEAR(out[1], want[1], 1e-9);

    // The distance agrees with dense sampling of the segment.
    const double point[3] = {2.2, 3.5, 0.0};
    double best = 1e9, bestT = 0;
    for (int i = 0; i <= 20000; ++i) {
        double p[3];
        CubicEval0(&cubic, i / 20000.0, p);
        const double d = hypot(p[0] - point[0], p[1] - point[1]);
        if (d < best) {
            best = d;
            bestT = i / 20000.0;
        }
    }
    double t = -1;
    EXPECT_NEAR(EdgeDistanceToPoint(mesh, v[1], v[2], point, &t), best, 1e-6);
    MeshEdge* e = MeshGetEdge(mesh, MeshEdgesValidate(mesh), v[1], v[2]);
    EXPECT_NEAR(e->vrt0 == v[1] ? t : 1 - t, bestT, 1e-3);
    // The curve's ends share no edge: its distance comes from its segments.
    EXPECT_NEAR(PolygonDistanceToPoint(mesh, curve, point), best, 1e-6);
}

TEST_F(EdgeGeomTest, EdgeMapValuesAreCopied)
{
    MeshVertex *a = V(0, 0), *b = V(1, 0);
    Mesh* other = MeshCreate();
    MeshVertex *c = Vertex(other, 0, 0), *d = Vertex(other, 1, 0);
    EXPECT_EQ(EdgeCopyWeight(other, mesh, c, d, a, b), 0); // no weight map
    VMap* weights = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
    EXPECT_EQ(EdgeCopyWeight(other, mesh, c, d, a, b), 0); // no values
    const float w = 0.75f;
    VMapESet(weights, a, b, &w);
    EXPECT_EQ(EdgeCopyWeight(other, mesh, c, d, a, b), 1);
    VMap* copied = VMapFindPublic(other, VMAP_SUBDIV, "Subdivision", 0);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(VMapEGet(copied, c, d), nullptr);
    EXPECT_EQ(*VMapEGet(copied, c, d), 0.75f);

    const float pick = 1.0f;
    VMap* picks = VMapFindPublic(mesh, VMAP_EDGEPICK, "Picked", 1);
    ASSERT_NE(picks, nullptr);
    VMapESet(picks, b, a, &pick);
    EXPECT_EQ(EdgeCopyVMap(other, mesh, d, c, b, a), 0);
    VMap* picked = VMapFindPublic(other, VMAP_EDGEPICK, "Picked", 0);
    ASSERT_NE(picked, nullptr);
    EXPECT_NE(VMapEGet(picked, d, c), nullptr); // a pick map holds no floats
    EXPECT_EQ(VMapEGet(picked, c, d), VMapEGet(picked, d, c));
    MeshDestroy(other);
}

TEST_F(EdgeGeomTest, TriangleMeasures)
{
    MeshVertex *o = V(0, 0), *x = V(1, 0), *y = V(0, 1), *xy = V(1, 1), *xm = V(1, -1), *x2 = V(2, 0);
    double n[3];
    EXPECT_EQ(TriangleNormal(n, o, x, y), 1);
    EXPECT_EQ(n[2], 1.0);
    EXPECT_EQ(TriangleNormal(n, o, x, x2), 0);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(TriangleDeterm(&flat, o, x, y), 1.0);
    EXPECT_EQ(TriangleDeterm(&flat, o, y, x), -1.0);
    EXPECT_DOUBLE_EQ(TriangleGoodness(&flat, o, x, y), 0.25);
    EXPECT_EQ(TriangleGoodness(&flat, o, o, o), 0.0);
    EXPECT_DOUBLE_EQ(TriangleCornerAngle(&flat, o, x, xy), M_PI / 2);
    EXPECT_DOUBLE_EQ(TriangleCornerAngle(&flat, o, x, x2), 0.0);
    EXPECT_DOUBLE_EQ(TriangleCornerAngle(&flat, o, x, xm), -M_PI / 2);
    MeshVertex* e3 = V(0.5, sqrt(3.0) / 2);
    EXPECT_NEAR(TriangleGoodness(&flat, o, x, e3), sqrt(3.0) / 6, 1e-7);
}

TEST_F(EdgeGeomTest, DistancesToAPoint)
{
    MeshVertex *a = V(0, 0), *b = V(2, 0), *c = V(2, 2), *far = V(9, 9);
    AddFace(mesh, {a, b, c});
    const double p[3] = {3, 1, 0};
    double t = -1;
    EXPECT_DOUBLE_EQ(EdgeDistanceToPoint(mesh, a, b, p, &t), sqrt(2.0));
    EXPECT_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(EdgeDistanceToPoint(mesh, b, a, p, &t), sqrt(2.0));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(EdgeDistanceToPoint(mesh, a, far, p, &t), -1.0);
    double normal[3];
    EXPECT_EQ(EdgeAverageNormal(MeshGetEdge(mesh, MeshEdgesValidate(mesh), a, b), normal, mesh), 1);
    EXPECT_EQ(fabs(normal[2]), 1.0);
    EXPECT_DOUBLE_EQ(VertexDistanceToPoint(mesh, b, p), sqrt(2.0));

    MeshPolygon* square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const double above[3] = {0.5, 0.5, 2}, beside[3] = {3, 0.5, 0};
    EXPECT_DOUBLE_EQ(PolygonDistanceToPoint(mesh, square, above), 2.0);
    EXPECT_DOUBLE_EQ(PolygonDistanceToPoint(nullptr, square, beside), 2.0);

    // UV distances on a face edge and to a discontinuous value.
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float u0[2] = {0, 0}, u1[2] = {1, 0}, at[2] = {0.5f, 0.25f};
    VMapSet(uv, a, u0);
    EXPECT_EQ(EdgeUVDistanceToPoint(uv, a, b, nullptr, at, &t), -1.0);
    VMapSet(uv, b, u1);
    EXPECT_DOUBLE_EQ(EdgeUVDistanceToPoint(uv, a, b, nullptr, at, &t), 0.25);
    EXPECT_DOUBLE_EQ(t, 0.5);
    MeshDisco disco = {nullptr, b, square, 0};
    EXPECT_EQ(DiscoUVDistanceToPoint(uv, &disco, at), hypot(0.5, 0.25));
    disco.vertex = c;
    EXPECT_EQ(DiscoUVDistanceToPoint(uv, &disco, at), -1.0);
}

} // namespace
