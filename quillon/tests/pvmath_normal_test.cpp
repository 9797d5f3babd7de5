// Vertex normals, smooth normals, corner positions on plain faces, and the
// element counts of a mesh.
#include <cmath>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>

#include "pvmath_fixture.h"

namespace {

using NormalTest = PVMathTest;

void ExpectVector(const double* v, double x, double y, double z)
{
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

TEST_F(NormalTest, VertexNormalsOfQuadsLonePointsAndTwoVertexPolygons)
{
    MeshVertex* v[6] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 2, 0),
                        Vertex(mesh, 0, 1), Vertex(mesh, 1, 1), Vertex(mesh, 2, 1)};
    AddFace(mesh, {v[0], v[1], v[4], v[3]});
    AddFace(mesh, {v[1], v[2], v[5], v[4]});
    MeshVertex* lone = Vertex(mesh, 5, 5);
    MeshVertex* far = Vertex(mesh, 3, 3, 3);
    AddFace(mesh, {v[2], far});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    double n[3];
    EXPECT_EQ(VertexGeoNormal(v[1], n), 1);
    ExpectVector(n, 0, 0, 1);
    EXPECT_EQ(VertexGeoNormal(lone, n), 0);
    ExpectVector(n, 0, 0, 0);
    EXPECT_EQ(VertexVirtualNormal(mesh, lone, n), 0);
    EXPECT_EQ(VertexVirtualNormal(mesh, v[2], n), 1); // the quad's corner, the segment adds nothing
    ExpectVector(n, 0, 0, 1);

    // Plain faces have no limit values: the functions fall back.
    float f[3];
    EXPECT_EQ(VertexCornerNormal(mesh, v[4], f), 0);
    EXPECT_FLOAT_EQ(f[2], 1.0f);
    MeshVertexSet(mesh, v[4], std::array<double, 3>{1, 1, 7}.data()); // not reported: the cache keeps z 0
    EXPECT_EQ(VertexCornerPosition(mesh, v[4], f), 0);
    EXPECT_FLOAT_EQ(f[2], 0.0f);
    EXPECT_EQ(VertexPositionToProject(mesh, v[4], f), 0);
    EXPECT_FLOAT_EQ(f[2], 7.0f);

    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    const float value[2] = {0.25f, 0.75f};
    VMapSet(uv, v[0], value);
    EXPECT_EQ(VertexUVPosition(mesh, uv, v[0], nullptr, n), 1);
    ExpectVector(n, 0.25, 0.75, 0);
    EXPECT_EQ(VertexUVPosition(mesh, uv, v[1], nullptr, n), 0);
    EXPECT_EQ(VertexUVPosition(mesh, uv, lone, nullptr, n), 0);
}

TEST_F(NormalTest, SmoothNormalsBlendNeighboursWithinTheAngleAndTheirGroups)
{
    // Three triangles at the origin: flat, tilted about x, tilted about y.
    MeshVertex* c = Vertex(mesh, 0, 0);
    MeshPolygon* flat = AddFace(mesh, {c, Vertex(mesh, 1, 0), Vertex(mesh, 0, 1)});
    MeshPolygon* tiltY = AddFace(mesh, {c, Vertex(mesh, 0, 1), Vertex(mesh, -1, 0, 1)});
    MeshPolygon* tiltX = AddFace(mesh, {c, Vertex(mesh, 0, -1, 1), Vertex(mesh, 1, 0)});
    PTagSet(flat, MESH_TAG_SMOOTHING, "ab");
    PTagSet(tiltY, MESH_TAG_SMOOTHING, "b");
    PTagSet(tiltX, MESH_TAG_SMOOTHING, "c");
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshIC* ic = MeshICValidate(mesh);
    double n[3];
    EXPECT_EQ(MeshICGetSmoothNormal(ic, mesh, flat, c, -1.0, 0.0, n), 1);
    ExpectVector(n, 0, 0, 1);
    EXPECT_EQ(MeshICGetSmoothNormal(ic, mesh, flat, c, 1.0, 1.0, n), 1);
    ExpectVector(n, 0, 0, 1);
    // -1: the neighbour of group b, not the one of group c.
    EXPECT_EQ(MeshICGetSmoothNormal(ic, mesh, flat, c, -1.0, 1.0, n), 1);
    const double s = 1.0 / std::sqrt(2.0);
    const double expected[3] = {s, 0, 1 + s};
    const double length = std::sqrt(expected[0] * expected[0] + expected[2] * expected[2]);
    ExpectVector(n, expected[0] / length, 0, expected[2] / length);
    EXPECT_EQ(MeshICGetSmoothNormal(ic, mesh, flat, c, -1.0, 0.5, n), 1);
    ExpectVector(n, 0.5 * expected[0] / length, 0, 0.5 + 0.5 * expected[2] / length);
    EXPECT_EQ(MeshICGetSmoothNormalAverage(ic, mesh, flat, c, -1.0, 1.0, n), 1);
    ExpectVector(n, expected[0] / length, 0, expected[2] / length);
}

TEST_F(NormalTest, CountsOfAMesh)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshPolygon* pentagon = Polygon({{3, 0}, {4, 0}, {5, 1}, {4, 2}, {3, 1}});
    Polygon({{6, 0}, {7, 0}}, Curve());
    MeshVertex* c = Vertex(mesh, 10, 10);
    for (int i = 0; i < 4; ++i)
        AddFace(mesh, {c, Vertex(mesh, 11 + i, 10), Vertex(mesh, 11 + i, 11)});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(MeshNumMarkVrts(mesh, 0), 3 + 5 + 2 + 9);
    EXPECT_EQ(MeshNumMarkPols(mesh, nullptr, 0), 7);
    const uint32_t curves[] = {POLY_CURVE, 0};
    EXPECT_EQ(MeshNumMarkPols(mesh, curves, 0), 1);
    EXPECT_EQ(MeshMaxPolygonSize(mesh, 0), 5);
    EXPECT_EQ(MeshMaxVertPolygons(mesh, 0), 4);
    EXPECT_EQ(MeshMaxValence(mesh, 0), 8);
    MeshMarkPolygon(pentagon, 0x1);
    EXPECT_EQ(MeshNumMarkPols(mesh, nullptr, 0x1), 1);
    MeshMarkVertex(c, 0x2);
    EXPECT_EQ(MeshNumMarkVrts(mesh, 0x2), 1);
    EXPECT_EQ(MeshMaxValence(mesh, 0x00020000), 2);
}

} // namespace
