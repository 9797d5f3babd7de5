// Boxes: bin and polygon boxes from the octree, the whole mesh's "bbAVB"
// box with its corner buffer, the purge that spares it, and the box of what
// lies in front of a plane.
#include <cstring>

#include <sollum/zone.h>

#include <quillon/meshinst.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathvb.h>

#include "pvmath_fixture.h"

namespace {

using BoxTest = PVMathTest;

MeshMetaKind* Kind(const char* name)
{
    for (MeshMetaKind* k = MeshMetaKindNext(nullptr); k; k = MeshMetaKindNext(k))
        if (strcmp(MeshMetaKindName(k), name) == 0)
            return k;
    return nullptr;
}

void ExpectBox(const BBox& box, std::array<double, 3> min, std::array<double, 3> max)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(box.min[k], min[k]) << k;
        EXPECT_DOUBLE_EQ(box.max[k], max[k]) << k;
    }
}

TEST_F(BoxTest, BinAndPolygonBoxesComeFromTheOctree)
{
    MeshPolygon* a = Polygon3({{0, 0, 0}, {1, 0, 0}, {1, 2, 1}});
    Polygon3({{-1, 3, 0}, {0, 3, 0}, {0, 4, -2}});
    MeshOT* ot = MeshBBValidate(mesh);
    ASSERT_NE(ot, nullptr);
    BBox box;
    MeshBBGetBox(ot, a, &box);
    ExpectBox(box, {0, 0, 0}, {1, 2, 1});
    EXPECT_DOUBLE_EQ(box.center[1], 1.0);
    MeshBBGroupBox(ot, &box, 0x2, nullptr);
    ExpectBox(box, {-1, 0, -2}, {1, 4, 1});
    EXPECT_DOUBLE_EQ(box.extent[2], 3.0);
    MeshBBGroupBox(ot, &box, 0x2, MeshOTPolyBin(mesh, a));
    ExpectBox(box, {-1, 0, -2}, {1, 4, 1});
    int unknown = 0;
    MeshBBGroupBox(ot, &box, 0x3, &unknown);
    ExpectBox(box, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(box.extent[0], 0.0);
    MeshBBGroupBox(ot, &box, 0x1, MeshOTPolyBin(mesh, a)); // no hidden bin
    ExpectBox(box, {0, 0, 0}, {0, 0, 0});
}

TEST_F(BoxTest, TheMeshBoxHoldsTheVisibleVerticesAndSurvivesThePurge)
{
    Polygon3({{0, 0, 0}, {2, 0, 0}, {2, 1, 3}});
    MeshVertex* hidden = Vertex(mesh, 50, 50, 50);
    MeshMarkVertex(hidden, MESH_MARK_HIDE);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    const BBox* box = MeshBBGroupAVBBox(mesh);
    ASSERT_NE(box, nullptr);
    ExpectBox(*box, {0, 0, 0}, {2, 1, 3});
    EXPECT_DOUBLE_EQ(box->center[2], 1.5);
    AVBuffer* edges = nullptr;
    AVBuffer* corners = MeshBBGroupAVB(mesh, &edges);
    ASSERT_NE(edges, nullptr);
    int count = 0;
    const auto* c = static_cast<const float*>(AVBGetSystemData(corners, nullptr, nullptr, &count, nullptr));
    ASSERT_EQ(count, 8);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c[3 * k + i], (k >> i) & 1 ? box->max[i] : box->min[i]);

    Mesh* instance = MeshInstCreate(mesh, 0);
    MeshOTValidatePCount(mesh, nullptr);
    EXPECT_EQ(MeshBBPurgeNonAVB(instance), 1);
    EXPECT_EQ(MeshMetaRetrieve(Kind("octtree"), mesh, nullptr), nullptr);
    EXPECT_NE(MeshMetaRetrieve(Kind("bbAVB"), mesh, nullptr), nullptr);
    EXPECT_EQ(MeshMetaTestValid(Kind("bbAVB"), instance), 1);
    MeshDestroy(instance);
}

TEST_F(BoxTest, TheFrontBoxLeavesOutStraddlingPolygonsAndVerticesBehind)
{
    const double origin[3] = {0, 0, 0};
    MeshPolygon* front = Polygon({{3, 0}, {5, 0}, {5, 1}});
    BBox box;
    // Wholly in front: the cached box with extent and centre.
    const double x[3] = {1, 0, 0};
    MeshBinFrontBox(mesh, nullptr, std::array<double, 3>{-1, 0, 0}.data(), x, &box);
    ExpectBox(box, {3, 0, 0}, {5, 1, 0});
    EXPECT_DOUBLE_EQ(box.extent[0], 2.0);
    EXPECT_DOUBLE_EQ(box.center[1], 0.5);

    // The box (1, 0)-(5, 4) has its min and max in front of x = y, not its
    // corner (1, 4); the quad straddles, the lone vertex lies behind.
    MeshPolygon* quad = Polygon({{1, 0}, {5, 0}, {5, 4}, {1, 4}});
    MeshVertex* behind = Vertex(mesh, 1, 3);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    const double diagonal[3] = {1, -1, 0};
    MeshBinFrontBox(mesh, nullptr, origin, diagonal, &box);
    ExpectBox(box, {3, 0, 0}, {5, 1, 0});
    EXPECT_EQ(box.extent[0], 0.0);
    EXPECT_EQ(box.center[0], 0.0);
    EXPECT_NE(quad->vertexList[1]->head.marks & 0x80, 0);
    EXPECT_EQ(behind->head.marks & 0x80, 0);
    EXPECT_EQ(front->vertexList[0]->head.marks & 0x80, 0);

    // One bin: the same answer through the polygons' bin.
    MeshBinFrontBox(mesh, MeshOTPolyBin(mesh, front), origin, diagonal, &box);
    ExpectBox(box, {3, 0, 0}, {5, 1, 0});
    // Everything straddles: zeros.
    const double y[3] = {0, 1, 0};
    MeshBinFrontBox(mesh, nullptr, std::array<double, 3>{0, 0.5, 0}.data(), y, &box);
    ExpectBox(box, {1, 3, 0}, {1, 3, 0}); // only the lone vertex is left
    MeshBinFrontBox(mesh, nullptr, std::array<double, 3>{0, 3.5, 0}.data(), y, &box);
    ExpectBox(box, {0, 0, 0}, {0, 0, 0});
}

} // namespace
