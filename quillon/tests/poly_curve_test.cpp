// The curve and Bezier polygon types: their sampling settings (defaults,
// levels, per-mesh angles), their splines, and how they are drawn.
#include <math.h>

#include <quillon/polycurve.h>
#include <quillon/polyvbuf.h>

#include "mesh_fixture.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

using PolyCurveTest = OneMeshTest;

// The settings of one of the two types.
struct Settings
{
    const char* name;
    double (*getDefaultAngle)(int);
    double (*setDefaultAngle)(double, int);
    int (*getDefaultLevel)(int);
    int (*setDefaultLevel)(int, int);
    double (*getMaxAngle)(Mesh*, int);
    double (*setMaxAngle)(Mesh*, int, double);
    int (*getLevel)(Mesh*);
    int (*setLevel)(Mesh*, int);
    float* (*levelAngles)(PolyTypeLevels*);
};

const Settings kSettings[] = {
    {"curve", CURVGetDefaultAngle, CURVSetDefaultAngle, CURVGetDefaultLevel, CURVSetDefaultLevel,
     CURVGetMaxAngle, CURVSetMaxAngle, CURVGetLevel, CURVSetLevel,
     [](PolyTypeLevels* l) { return l->curveAngle; }},
    {"bezier", BEZRGetDefaultAngle, BEZRSetDefaultAngle, BEZRGetDefaultLevel, BEZRSetDefaultLevel,
     BEZRGetMaxAngle, BEZRSetMaxAngle, BEZRGetLevel, BEZRSetLevel,
     [](PolyTypeLevels* l) { return l->bezierAngle; }},
};

TEST_F(PolyCurveTest, SamplingSettings)
{
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        EXPECT_NEAR(s.getDefaultAngle(0), 0.1047197551, 1e-9); // 6 degrees
        EXPECT_NEAR(s.getDefaultAngle(1), 0.0872664626, 1e-9); // 5 degrees
        EXPECT_EQ(s.getDefaultLevel(0), 0);
        EXPECT_EQ(s.getDefaultLevel(1), 1);
        EXPECT_EQ(s.setDefaultLevel(2, 0), 2);
        EXPECT_NEAR(s.getDefaultAngle(0), 0.0523598776, 1e-9);
        EXPECT_EQ(s.getDefaultLevel(0), 2);
        s.setDefaultLevel(7, 0);
        EXPECT_NEAR(s.getDefaultAngle(0), 6 * kDegree, 1e-12);
        EXPECT_NEAR(s.setDefaultAngle(2.0, 1), 89 * kDegree, 1e-12);
        s.setDefaultAngle(5 * kDegree, 1);

        Mesh* m = MeshCreate();
        PolyTypeLevels* levels = PolyTypeGetLevels(m);
        EventLog log(true);
        log.AttachMesh(m);
        EXPECT_NEAR(s.setMaxAngle(m, 1, 0.0001), 5 * kDegree, 1e-7);
        for (int flag : {0, 1}) {
            EXPECT_NEAR(s.getMaxAngle(m, flag), 0.0026179939, 1e-9);
            EXPECT_NEAR(s.levelAngles(levels)[flag], 0.0026179939, 1e-9);
        }
        // The setter's own notice, then the metadata's notice before it processes 0x100.
        EXPECT_EQ(log.Codes("mesh"),
                  (std::vector<uint32_t>{MESH_NOTIFY_DELTA, MESH_NOTIFY_DELTA, MESH_CHANGE_POLYTYPE}));

        // A level sets the levels record, not the metadata's own angles.
        EXPECT_EQ(s.setLevel(m, 9), 0);
        EXPECT_EQ(s.getLevel(m), 2);
        EXPECT_NEAR(s.levelAngles(levels)[0], 3 * kDegree, 1e-7);
        EXPECT_NEAR(s.getMaxAngle(m, 0), 0.0026179939, 1e-9);
        log.DetachMesh();
        MeshDestroy(m);
    }
}

std::vector<double> At(Spline* spline, int segment, double t)
{
    double p[3];
    CubicEval0(SplineGetCubic(spline, segment), t, p);
    return {p[0], p[1], p[2]};
}

std::vector<double> PositionOf(Mesh* mesh, MeshVertex* vertex)
{
    double p[3];
    MeshVertexPos(mesh, vertex, p);
    return {p[0], p[1], p[2]};
}

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6);
}

TEST_F(PolyCurveTest, BezierSegmentsTakeFourVerticesEach)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(Vertex(mesh, i, i % 2));
    PolyType* bezier = PolyTypeCodeLookup(POLY_BEZIER);
    MeshPolygon* six = MeshNewPolygon(mesh, bezier, 6, v.data(), 0);
    MeshPolygon* five = MeshNewPolygon(mesh, bezier, 5, v.data(), 0);
    MeshPolygon* three = MeshNewPolygon(mesh, bezier, 3, v.data(), 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);

    // (n - 1) div 3 segments: the sixth vertex starts no segment of its own.
    Spline* s6 = BEZRSpline(mesh, six);
    ASSERT_NE(s6, nullptr);
    ASSERT_EQ(SplineNumSegment(s6), 1);
    ExpectNear(At(s6, 0, 0), PositionOf(mesh, v[0]));
    ExpectNear(At(s6, 0, 1), PositionOf(mesh, v[3]));
    Spline* s5 = BEZRSpline(mesh, five);
    ASSERT_NE(s5, nullptr);
    EXPECT_EQ(SplineNumSegment(s5), 1);
    ExpectNear(At(s5, 0, 1), PositionOf(mesh, v[3]));
    EXPECT_EQ(BEZRSpline(mesh, three), nullptr);
    EXPECT_EQ(CURVSpline(mesh, six), nullptr);
}

TEST_F(PolyCurveTest, ACurvePassesThroughItsVertices)
{
    std::vector<MeshVertex*> v = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 1), Vertex(mesh, 2, 0),
                                  Vertex(mesh, 3, 1)};
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 4, v.data(), 0);
    MeshPolygon* trimmed = MeshNewPolygon(mesh, Curve(), 4, v.data(), 0);
    trimmed->head.sysFlags |= 0x1; // the first vertex only shapes the curve
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);

    Spline* spline = CURVSpline(mesh, curve);
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(SplineNumSegment(spline), 3);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(At(spline, i, 0), PositionOf(mesh, v[i]));
        ExpectNear(At(spline, i, 1), PositionOf(mesh, v[i + 1]));
    }
    Spline* rest = CURVSpline(mesh, trimmed);
    ASSERT_EQ(SplineNumSegment(rest), 2);
    ExpectNear(At(rest, 0, 0), PositionOf(mesh, v[1]));

    // Drawn in fixed steps of 6 degrees: 30 steps per segment.
    PolyTess tess = {};
    curve->type->tessellate(curve, mesh, &tess);
    EXPECT_EQ(tess.kind, 2);
    EXPECT_EQ(tess.vertexCount, 91);
    EXPECT_EQ(tess.elementCount, 90);
    EXPECT_EQ(tess.elements[2 * 89 + 1], 90u);
    PolyEdgeGeom edge = {1, 0, nullptr};
    curve->type->edge(curve, mesh, &edge);
    ASSERT_EQ(edge.pointCount, 31);
    EXPECT_NEAR(edge.points[0], 1.0f, 1e-6);
    EXPECT_NEAR(edge.points[3 * 30], 2.0f, 1e-6);
    float box[6];
    curve->type->bound(curve, mesh, nullptr, box);
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[3], 3.0f);
    EXPECT_GE(box[4], 1.0f);
}

TEST_F(PolyCurveTest, DrawnValuesRunBetweenTheSegmentEnds)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 7; ++i)
        v.push_back(Vertex(mesh, i, i % 3 == 0 ? 0 : 1));
    MeshPolygon* chain = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_BEZIER), 7, v.data(), 0);
    VMap* weights = VMapCreate(mesh, VMAP_WEIGHT);
    const float w[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
        VMapSet(weights, v[3 * i], &w[i]);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);

    PolyVBDesc d[3] = {};
    d[0].pass = d[1].pass = d[2].pass = POLYVB_WIRE;
    d[0].kind = POLYVB_LINES;
    d[1].kind = POLYVB_MAP;
    d[1].map = weights;
    d[2].kind = POLYVB_EDGE;
    d[2].width = 1;
    PolyVBuf* buffer = PolyVBufCreate(mesh, d, 3);
    PolyVBufCountPoly(chain, buffer);
    EXPECT_EQ(d[0].vertexCount, 62); // each segment writes its own ends
    EXPECT_EQ(d[0].elementCount, 60);
    EXPECT_EQ(d[2].elementCount, 30);
    PolyVBufAllocate(buffer, 0);
    PolyVBufResetCount(buffer);
    PolyVBufGenPoly(chain, buffer);
    auto* values = static_cast<float*>(AVBGetSystemData(d[1].buffer, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[30], 1.0f);
    EXPECT_EQ(values[31], 1.0f);
    EXPECT_FLOAT_EQ(values[46], 2.0f);
    EXPECT_EQ(values[61], 3.0f);
    auto* lines = static_cast<uint32_t*>(AVBGetSystemData(d[2].buffer, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(lines[0], 31u); // the selected segment's first line
    PolyVBufFree(buffer);
    PolyVBufDestroy(buffer);
}

} // namespace
