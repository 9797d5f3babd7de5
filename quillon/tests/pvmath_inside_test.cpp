// Inside tests on the unit square in model space and UV space, and UV
// distances to its edges and vertices.
#include <quillon/meshvmap.h>
#include <quillon/pvmathpoly.h>

#include "pvmath_fixture.h"

namespace {

class InsideTest : public PolyGeomTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PolyGeomTest::SetUp());
        square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        uv = VMapCreate(mesh, VMAP_TEXTURE);
        for (int i = 0; i < 4; ++i) {
            double p[3];
            MeshVertexPos(mesh, square->vertexList[i], p);
            const float value[2] = {float(p[0]), float(p[1])};
            VMapSet(uv, square->vertexList[i], value);
        }
        PolygonSetTestAxis(mesh, square, &axis);
    }
    MeshPolygon* square = nullptr;
    VMap* uv = nullptr;
    AxisTest axis{};
};

TEST_F(InsideTest, ModelSpace)
{
    struct Case
    {
        double x, y;
        int plain, tolerant;
    };
    const Case cases[] = {
        {0.5, 0.5, 1, 1}, {1.0, 0.5, -2, 0},   {1.0, 1.0, -2, 0},
        {2, 2, 0, -1},    {0.5, 1.005, -2, 0}, {0.5, 1.02, 0, -1},
    };
    for (const Case& c : cases) {
        const double p[3] = {c.x, c.y, 0};
        const float pf[3] = {float(c.x), float(c.y), 0};
        if (c.plain != -2) {
            EXPECT_EQ(PolygonTestPos(mesh, square, &axis, p), c.plain) << c.x << ", " << c.y;
            EXPECT_EQ(PolygonTestPosF(mesh, square, &axis, pf), c.plain);
        }
        EXPECT_EQ(PolygonTestPosTol(mesh, square, &axis, p, 0.01), c.tolerant) << c.x << ", " << c.y;
        EXPECT_EQ(PolygonTestPosTolF(mesh, square, &axis, pf, 0.01), c.tolerant);
    }
}

TEST_F(InsideTest, UVSpace)
{
    const double centre[2] = {0.5, 0.5}, outside[2] = {1.5, 0.5};
    EXPECT_EQ(PolygonTestUVPos(uv, square, centre), 1);
    EXPECT_EQ(PolygonTestUVPos(uv, square, outside), 0);
    const float centreF[2] = {0.5f, 0.5f};
    EXPECT_EQ(PolygonTestUVPosF(uv, square, centreF), 1);

    const double near[2] = {0.5, 0.2}, beyond[2] = {1.5, 0.2}, far[2] = {3, 4};
    EXPECT_DOUBLE_EQ(PolyEdgeTestUVPos(uv, square, 0, near), 0.2);
    EXPECT_EQ(PolyEdgeTestUVPos(uv, square, 0, beyond), 1e10);
    EXPECT_DOUBLE_EQ(PolyVerxTestUVPos(uv, square, 0, far), 5.0);
    const float farF[2] = {3, 4};
    EXPECT_DOUBLE_EQ(PolyVerxTestUVPosF(uv, square, 0, farF), 5.0);

    // A vertex without a value: outside and far away.
    VMapUnset(uv, square->vertexList[2]);
    EXPECT_EQ(PolygonTestUVPos(uv, square, centre), 0);
    EXPECT_EQ(PolyEdgeTestUVPos(uv, square, 0, near), 1e10);
    EXPECT_EQ(PolyVerxTestUVPos(uv, square, 0, far), 1e10);

    // A subdivision cage while subdivision UVs are not linear, of a type
    // that draws no UV outline: its straight outline.
    MeshPolygon* cage = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, PolyTypeCodeLookup(POLY_SUBDIV));
    for (int i = 0; i < 4; ++i) {
        const float corner[2] = {float(i == 1 || i == 2), float(i >= 2)};
        VMapSet(uv, cage->vertexList[i], corner);
    }
    EXPECT_EQ(PolygonTestUVPos(uv, cage, centre), 1);
    EXPECT_EQ(PolygonTestUVPos(uv, cage, outside), 0);
    EXPECT_LT(PolyEdgeTestUVPos(uv, cage, 0, near), 0.5);
    EXPECT_LT(PolyVerxTestUVPos(uv, cage, 0, far), 5.5);

    // A curve is never inside.
    MeshPolygon* curve = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Curve());
    const float value[2] = {0, 0};
    for (int i = 0; i < 4; ++i)
        VMapSet(uv, curve->vertexList[i], value);
    EXPECT_EQ(PolygonTestUVPos(uv, curve, centre), 0);
}

} // namespace
