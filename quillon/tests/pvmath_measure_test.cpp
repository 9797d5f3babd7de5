// Polygon measures: flatness, normals, areas and boxes, centroids, spheres,
// representative points and position weights.
#include <math.h>

#include <numeric>
#include <vector>

#include <sollum/geombox.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathpoly.h>

#include "pvmath_fixture.h"

namespace {

using MeasureTest = PolyGeomTest;

TEST_F(MeasureTest, FlatnessAndNormals)
{
    EXPECT_EQ(PolygonFlatness(mesh, Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})), 0.0);
    for (double h : {0.1, 0.5, 1.0}) { // the box extent stays 1
        MeshPolygon* raised = Polygon3({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, h}});
        EXPECT_NEAR(PolygonFlatness(mesh, raised), h / sqrt(1 + h * h), 1e-6) << h;
    }
    MeshPolygon* collinear = Polygon({{0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    EXPECT_EQ(PolygonFlatness(mesh, collinear), -1.0);
    EXPECT_EQ(PolygonBadFlatness(mesh, collinear, 100.0), 1);
    EXPECT_EQ(PolygonBadFlatness(mesh, Polygon({{0.5, 0}, {1, 0}, {1, 1}, {0, 0}}, Curve()), 0.0), 0);
    double n[3] = {9, 9, 9};
    EXPECT_EQ(PolygonGetNormal(collinear, n, mesh), 0);
    EXPECT_EQ(n[2], 0.0);

    // A flat concave polygon: its first corner's normal.
    MeshPolygon* ell = Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(PolygonAverageNormal(ell, n, mesh), 1);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 1.0);
    // Not flat and concave: the ear triangles' normals, turned to agree.
    MeshPolygon* bent = Polygon3({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0.5}, {1, 2, 0}, {0, 2, 0}});
    ASSERT_EQ(PolygonAverageNormal(bent, n, mesh), 1);
    double sum[3] = {0, 0, 0};
    PolygonTriangulateEars(
        bent,
        [](void* data, MeshPolygon*, MeshVertex* a, MeshVertex* b, MeshVertex* c) {
            double pa[3], pb[3], pc[3];
            MeshVertexPos(a->head.mesh, a, pa);
            MeshVertexPos(b->head.mesh, b, pb);
            MeshVertexPos(c->head.mesh, c, pc);
            const double e[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            const double f[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
            double t[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
            const double l = sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            for (int k = 0; k < 3; ++k)
                static_cast<double*>(data)[k] += t[k] / l;
        },
        sum);
    const double l = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(n[k], sum[k] / l, 1e-6);
    EXPECT_GT(n[2], 0.0);

    // The scaled normal of a 2 x 2 square: the bounding sphere's radius times 0.7071.
    double center[3];
    MeshPolygon* square2 = Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_NEAR(PolygonGetSphere(square2, center, mesh), sqrt(2.0), 1e-6);
    EXPECT_NEAR(center[0], 1.0, 1e-6);
    ASSERT_EQ(PolygonGetScaledNormal(square2, center, n, mesh), 1);
    EXPECT_NEAR(n[2], 0.7071 * sqrt(2.0), 1e-6);
}

TEST_F(MeasureTest, AreasBoxesAndCentroids)
{
    MeshPolygon* square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    BBox box;
    EXPECT_NEAR(PolygonArea(mesh, square, &box), 1.0, 1e-9);
    EXPECT_EQ(box.min[0], 0.0);
    EXPECT_EQ(box.min[1], 0.0);
    EXPECT_EQ(box.max[0], 1.0);
    EXPECT_EQ(box.max[1], 1.0);
    EXPECT_EQ(box.max[2], 0.0);
    EXPECT_NEAR(PolygonArea(mesh, Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), nullptr), 3.0,
                1e-9);
    EXPECT_EQ(PolygonArea(mesh, Polygon({{0, 0}, {1, 0}, {1, 1}}, Curve()), nullptr), 0.0);
    BBox bound;
    PolygonGetBound(square, &bound, mesh);
    EXPECT_EQ(bound.max[1], 1.0);
    EXPECT_EQ(PolygonGetTolerance(square, mesh), 1.0 / 3360000.0);

    double c[3];
    PolygonGetCentroid(square, c, mesh);
    EXPECT_EQ(c[0], 0.5);
    EXPECT_EQ(c[1], 0.5);

    // UVs: folded layouts add up; a vertex without a value ends the centroid.
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float values[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int i = 0; i < 4; ++i)
        VMapSet(uv, square->vertexList[i], values[i]);
    EXPECT_NEAR(PolygonAreaUV(uv, square, nullptr), 4.0, 1e-6);
    double uvc[2];
    ASSERT_EQ(PolygonGetUVCentroid(square, uv, uvc), 1);
    EXPECT_EQ(uvc[0], 1.0);
    MeshPolygon* triangle = Polygon({{0, 0}, {1, 0}, {0, 1}});
    VMapSet(uv, triangle->vertexList[0], values[0]);
    VMapSet(uv, triangle->vertexList[1], values[1]);
    EXPECT_EQ(PolygonGetUVCentroid(triangle, uv, uvc), 0);
    EXPECT_EQ(PolygonAreaUV(uv, triangle, nullptr), 0.0);

    // A representative point lies inside the L.
    double r[3];
    PolygonRepresentativePoint(mesh, Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), r);
    EXPECT_TRUE((r[0] > 0 && r[0] < 2 && r[1] > 0 && r[1] < 1)
                || (r[0] > 0 && r[0] < 1 && r[1] > 0 && r[1] < 2))
        << r[0] << ", " << r[1];
    PolygonRepresentativePoint(mesh, triangle, r);
    EXPECT_NEAR(r[0], 1.0 / 3.0, 1e-12);
}

TEST_F(MeasureTest, PositionWeights)
{
    MeshPolygon* square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case
    {
        double x, y;
        int result;
        std::vector<double> weights;
    };
    const Case cases[] = {
        {1, 1, 1, {0, 0, 1, 0}},
        {0.25, 0, 1, {0.75, 0.25, 0, 0}},
        {1, 0.5, 1, {0, 0.5, 0.5, 0}},
        {0.2, 0.3, 1, {}}, // inside: the corner triangle
    };
    for (const Case& c : cases) {
        const double p[3] = {c.x, c.y, 0};
        double w[4] = {-1, -1, -1, -1};
        EXPECT_EQ(PolygonPositionWeights(mesh, square, p, w), c.result);
        for (size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-12) << c.x << ", " << c.y << " #" << i;
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);
    }
    // Outside: inverse-square weights.
    const double far[3] = {3, 0, 0};
    double w[4];
    EXPECT_EQ(PolygonPositionWeights(mesh, square, far, w), 0);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);
    EXPECT_NEAR(w[1] / w[0], 9.0 / 4.0, 1e-9);
}

} // namespace
