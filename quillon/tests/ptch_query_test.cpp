// Limit queries of subdivision polygons, the geometry library's view of them
// through its hooks, and refreshes after incremental updates.
#include <cmath>

#include <quillon/pvmathgeom.h>

#include "ptch_fixture.h"

namespace {

using PtchQueryTest = SubdTest;

TEST_F(PtchQueryTest, CornersNormalsAndTheirAbsence)
{
    std::vector<MeshVertex*> v = Cube();
    MeshVertex* lone = Vertex(mesh, 9, 9, 9);
    Changed();
    float out[3] = {7, 7, 7};
    EXPECT_EQ(SUBDGetCorner(mesh, lone, out), 0);
    EXPECT_VEC3(out, 7.0f, 7.0f, 7.0f);
    ASSERT_EQ(SUBDGetCorner(mesh, v[0], out), 1);
    EXPECT_NEAR(out[0], out[1], 1e-6f);
    EXPECT_GT(out[0], 0.0f);
    // The geometry library sees the limit points and normals.
    float corner[3];
    EXPECT_EQ(VertexCornerPosition(mesh, v[0], corner), 1);
    EXPECT_VEC3(corner, out[0], out[1], out[2]);
    EXPECT_EQ(VertexCornerNormal(mesh, v[0], corner), 1);
    const float k = -1.0f / std::sqrt(3.0f);
    EXPECT_VEC3(corner, k, k, k);
    MeshPolygon* face = MeshPolByIndex(mesh, 0);
    EXPECT_EQ(SUBDCornerNormal(mesh, face, 4, out), 0);
}

TEST_F(PtchQueryTest, CreasedEdgeCurvesStayOnTheEdge)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads);
    SetWeight(v[3], v[4], 1.0f);
    float points[21];
    ASSERT_EQ(SUBDGetEdgeBezier(mesh, quads[0], 2, points), 1); // v4 to v3
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(points[3 * i + 1], 1.0f, 1e-5f) << i;
        EXPECT_NEAR(points[3 * i + 2], 0.0f, 1e-6f) << i;
    }
    EXPECT_GT(points[0], points[18]); // from v4 toward v3
    EXPECT_EQ(SUBDGetEdgeBezier(mesh, quads[0], 4, points), 0);
    // The UV curve of the position layer is the same curve.
    float uv[21];
    ASSERT_EQ(SUBDGetUVEdgeBezier(mesh, nullptr, quads[0], 2, uv), 1);
    EXPECT_VEC3(uv + 9, points[9], points[10], points[11]);
}

TEST_F(PtchQueryTest, IncrementalRefreshesTouchOnlyMarkedElements)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(1, &quads);
    ASSERT_NE(Layer(), nullptr);
    MeshMarkVertex(v[0], MESH_MARK_DELTA);
    MeshMarkPolygon(quads[0], MESH_MARK_DELTA);
    const double lifted[3] = {0, 0, 1};
    MeshVertexSet(mesh, v[0], lifted);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS | MESH_CHANGE_DELTA);
    EXPECT_FLOAT_EQ(Rec(v[0])->vertexPoint[2], 0.0f); // no position change reported
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
    EXPECT_FLOAT_EQ(Rec(v[0])->vertexPoint[2], 0.75f);
    EXPECT_FLOAT_EQ(Rec(v[1])->vertexPoint[2], 0.0f); // not in the update
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    EXPECT_FLOAT_EQ(Rec(v[1])->vertexPoint[2], 0.125f);
}

} // namespace
