// Vertex lists and vertices: plane distances, winding, the best start of a
// list, rotations to a usable corner, the point inside a list, the border's
// direction and straight runs.
#include <vector>

#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "pvmath_fixture.h"

namespace {

class VertexGeomTest : public PVMathTest
{
protected:
    std::vector<MeshVertex*> Points(const std::vector<std::array<double, 2>>& xy)
    {
        std::vector<MeshVertex*> v;
        for (auto p : xy)
            v.push_back(Vertex(mesh, p[0], p[1]));
        return v;
    }
};

TEST_F(VertexGeomTest, DistancesAndWinding)
{
    AxisTest z;
    AxisTestSet(&z, 2);
    std::vector<MeshVertex*> v = Points({{0, 0}, {3, 4}});
    EXPECT_EQ(VertexDistance2D(&z, v[0], v[1]), 25.0);
    EXPECT_EQ(VertexDistance(v[0], v[1]), 5.0);

    std::vector<MeshVertex*> ccw = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    std::vector<MeshVertex*> cw(ccw.rbegin(), ccw.rend());
    EXPECT_EQ(VertexListOrientation(&z, mesh, 4, ccw.data()), 1);
    EXPECT_EQ(VertexListOrientation(&z, mesh, 4, cw.data()), 0);

    std::vector<MeshVertex*> out(4);
    VertexCorrectList(ccw.data(), 4, mesh, &z, 1, out.data());
    EXPECT_EQ(out, ccw); // equal corners: the first stays
    VertexCorrectList(ccw.data(), 4, mesh, &z, 0, out.data());
    EXPECT_EQ(out, ccw); // no corner of the other winding
    // The most pronounced corner of the winding (5, 5) comes first.
    std::vector<MeshVertex*> kite = Points({{0, 0}, {1, 0}, {5, 5}, {0, 1}});
    VertexCorrectList(kite.data(), 4, mesh, &z, 1, out.data());
    EXPECT_EQ(out[0], kite[2]);
}

TEST_F(VertexGeomTest, AdjustOrderFindsAUsableCorner)
{
    std::vector<MeshVertex*> v = Points({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}});
    std::vector<MeshVertex*> start = v;
    const int r = VertexAdjustOrder(nullptr, v.data(), 5);
    EXPECT_GT(r, 0);
    EXPECT_EQ(v[0], start[(5 - r) % 5]);
    std::vector<MeshVertex*> same = Points({{0, 0}, {0, 0}, {0, 0}, {0, 0}});
    EXPECT_EQ(VertexAdjustOrder(nullptr, same.data(), 4), -1);
}

TEST_F(VertexGeomTest, RepresentativePointsOrientAndColinear)
{
    std::vector<MeshVertex*> tri = Points({{0, 0}, {3, 0}, {0, 3}});
    double p[3];
    VertexRepresentativePoint(tri.data(), 3, mesh, p);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], 1.0);
    std::vector<MeshVertex*> ell = Points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    VertexRepresentativePoint(ell.data(), 6, nullptr, p);
    EXPECT_TRUE(p[0] > 0 && p[1] > 0 && (p[0] < 1 || p[1] < 1)) << p[0] << "," << p[1];

    // Along the open border of one quad.
    std::vector<MeshVertex*> q = Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddFace(mesh, q);
    MeshVertex* below = Vertex(mesh, 0.5, -1);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    std::vector<MeshVertex*> along{q[0], q[1], below};
    std::vector<MeshVertex*> against{q[1], q[0], below};
    EXPECT_EQ(VertexPolygonOrient(nullptr, along.data(), 3, nullptr, 7), 1);
    EXPECT_EQ(VertexPolygonOrient(nullptr, against.data(), 3, nullptr, 7), 0);
    EXPECT_EQ(VertexPolygonOrient(nullptr, along.data(), 2, nullptr, 7), 7);

    // A square with its bottom midpoint.
    MeshClear(mesh);
    std::vector<MeshVertex*> s = Points({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    AddFace(mesh, s);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(VertexIsColinear(mesh, s[1], 0.0), 1);
    EXPECT_EQ(VertexIsColinear(mesh, s[3], 0.01), 0);
    EXPECT_EQ(VertexIsColinear(mesh, s[0], 0.01), 0);

    VertexMarkNeighbors(s[0], 0x4, 0);
    EXPECT_FALSE(s[0]->head.marks & 0x4);
    EXPECT_TRUE(s[1]->head.marks & 0x4);
    EXPECT_TRUE(s[3]->head.marks & 0x4);
}

} // namespace
