// The process-wide symmetry setting: undoable plane and UV changes, sides
// and mirror images, counterparts through a mesh's table, the mirrored
// strip of a ring, and the symmetric-safe readers.
#include <math.h>

#include <vector>

#include <sollum/undo.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathsym.h>

#include "pvmath_fixture.h"

namespace {

class SymGlobalTest : public PVMathTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PVMathTest::SetUp());
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
    }
    MeshVertex* V(double x, double y, double z = 0.0) { return Vertex(mesh, x, y, z); }
    void Changed() { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); }
    // Runs the change inside a recording block: true when it recorded a step.
    template <class Fn>
    static bool Recorded(Fn&& change)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        change();
        const bool recorded = !UndoBlockIsEmpty();
        UndoBlockEnd();
        return recorded;
    }
    static void On(int index, float offset, int useXfrm = 0)
    {
        Recorded([&] { SymSetAxisByIndex(1, index, offset, useXfrm); });
    }
};

TEST_F(SymGlobalTest, PlaneChangesAreUndoSteps)
{
    const SymSettings* s = SymGetSettings();
    SymSetAxisByIndex(1, 0, 2.0f, 0); // not recordable here: nothing changes
    EXPECT_EQ(s->active, 0);
    EXPECT_FALSE(Recorded([] { SymSetAxisByIndex(0, 0, 0.0f, 0); })); // the current values
    EXPECT_FALSE(Recorded([] { SymSetAxisByIndex(1, 3, 0.0f, 0); })); // no such axis
    const float p[3] = {0, 0, 0};
    EXPECT_FALSE(Recorded([&] { SymSetAxisByPlane(1, p, p, 0, 0); })); // no plane

    SymSetActive(1);
    const double base[3] = {1, 0, 0};
    SymSetBase(base);
    ToolXfrmPacket shift;
    TVXfrmIdentity(&shift);
    shift.flags = 0x1;
    shift.offset[1] = 3.0;
    SymSetXfrm(&shift);
    EXPECT_TRUE(Recorded([] { SymSetAxisByIndex(1, 0, 5.0f, 0); }));
    EXPECT_EQ(s->offset, 5.0f);
    UndoSysUndo(0);
    EXPECT_EQ(s->offset, 0.0f);
    EXPECT_EQ(s->active, 1); // as it was when the step was made
    EXPECT_EQ(s->baseSide, -1);
    EXPECT_EQ(s->xfrm.offset[1], 3.0);
    UndoSysRedo(0);
    EXPECT_EQ(s->offset, 5.0f);

    // A plane through two points containing the Y direction.
    const float p0[3] = {2, 0, 0}, p1[3] = {2, 0, 4};
    EXPECT_TRUE(Recorded([&] { SymSetAxisByPlane(1, p0, p1, 1, 0); }));
    EXPECT_EQ(fabs(s->axis[0]), 1.0);
    EXPECT_EQ(s->offset * s->axis[0], 2.0);

    // The UV setting records even without a change.
    const UVSymSettings* uv = UVSymGetSettings();
    EXPECT_TRUE(Recorded([] { UVSymSetAxis(0, 0, 0.5f); }));
    EXPECT_TRUE(Recorded([] { UVSymSetAxis(1, 1, 0.25f); }));
    float offset = 0;
    EXPECT_EQ(UVSymAxis(&offset), 1);
    EXPECT_EQ(offset, 0.25f);
    UndoSysUndo(0);
    EXPECT_EQ(uv->active, 0);
    EXPECT_EQ(uv->offset, 0.5f);
}

TEST_F(SymGlobalTest, SidesAndMirrorImages)
{
    MeshVertex *l = V(-1, 0), *r = V(1, 0);
    AddFace(mesh, {l, r, V(0, 1)});
    Changed();
    // Off: nothing is mirrored.
    double out[3] = {7, 7, 7};
    const double left[3] = {-2, 1, 0}, right[3] = {2, 1, 0}, onPlane[3] = {0, 4, 0};
    EXPECT_EQ(SymPosition(right, out), 0);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(SymTestSide(right, 0), 0);
    EXPECT_EQ(SymBaseSide(), 1);
    EXPECT_EQ(SymVertex(mesh, l), nullptr);

    float axis[3], offset;
    const float z[3] = {0, 0, 1}, slanted[3] = {0.6f, 0.8f, 0};
    Recorded([&] { SymSetAxis(1, z, 0, 0); });
    EXPECT_EQ(SymAxis(axis, &offset), 2);
    Recorded([&] { SymSetAxis(1, slanted, 0, 0); });
    EXPECT_EQ(SymAxis(axis, &offset), 3);
    EXPECT_EQ(axis[1], 0.8f);

    // Sides relative to the base point.
    On(0, 0.0f);
    EXPECT_EQ(SymPosition(right, out), -1); // no base yet: the negative side is the base's
    EXPECT_EQ(out[0], -2.0);
    EXPECT_EQ(SymTestSide(right, 0), 1);
    SymSetBase(right);
    EXPECT_EQ(SymBaseSide(), 1);
    EXPECT_EQ(SymTestSide(right, 1), 1);
    EXPECT_EQ(SymTestSide(left, 1), -1);
    SymSetBase(onPlane);
    EXPECT_EQ(SymBaseSide(), -1);
    EXPECT_EQ(SymTestSide(left, 1), 1);
    EXPECT_EQ(SymTestSide(onPlane, 1), 0);
    float fout[3];
    const float fright[3] = {2, 1, 0};
    SymCenterF(fright, fout);
    EXPECT_EQ(fout[0], 0.0f);

    // With the transform, mirroring happens in its frame; sides ignore it.
    ToolXfrmPacket shift;
    TVXfrmIdentity(&shift);
    shift.flags = 0x1;
    shift.offset[0] = 1.0;
    SymSetXfrm(&shift);
    On(0, 0.0f, 1);
    const double near[3] = {-0.5, 0, 0};
    SymPosition(near, out);
    EXPECT_EQ(out[0], -1.5); // (0.5 mirrored to -0.5) - 1
    EXPECT_EQ(SymTestSide(near, 0), -1);
    SymSetXfrm(nullptr);

    // Counterparts follow the plane: moving it rebuilds the mesh's table.
    On(0, 0.0f);
    EXPECT_EQ(SymVertex(mesh, l), r);
    MeshVertex *a = V(3, 0), *b = V(5, 0);
    AddFace(mesh, {a, b, V(4, 1)});
    Changed();
    EXPECT_EQ(SymVertex(mesh, a), nullptr);
    On(0, 4.0f);
    EXPECT_EQ(SymVertex(mesh, a), b);
    EXPECT_EQ(SymVertex(mesh, l), nullptr);
    SymSetActive(0);
    EXPECT_EQ(SymVertex(mesh, a), nullptr);
}

TEST_F(SymGlobalTest, RingPolygonsIncludeTheMirroredStrip)
{
    // Two strips of two quads, mirrored across x = 0.
    auto strip = [&](double sign) {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < 3; ++i) {
            v.push_back(V(sign * (1 + i), 0));
            v.push_back(V(sign * (1 + i), 1));
        }
        for (int i = 0; i < 2; ++i)
            AddFace(mesh, {v[2 * i], v[2 * i + 2], v[2 * i + 3], v[2 * i + 1]});
        return v;
    };
    const std::vector<MeshVertex*> left = strip(-1);
    strip(1);
    Changed();
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    MeshEdge* start = MeshGetEdge(mesh, table, left[2], left[3]);
    int count = 0;
    ASSERT_NE(MeshLoopPolygonList(mesh, table, start, &count), nullptr);
    EXPECT_EQ(count, 2);
    On(0, 0.0f);
    ASSERT_NE(MeshLoopPolygonList(mesh, table, start, &count), nullptr);
    EXPECT_EQ(count, 4);
}

TEST_F(SymGlobalTest, SymmetricSafeReaders)
{
    // Tilted triangles mirrored across x = 5, and one touching the plane.
    MeshVertex *l0 = V(4, 0), *l1 = V(3, 0, 1), *l2 = V(3, 1, 0);
    MeshVertex *r0 = V(6, 0), *r1 = V(7, 0, 1), *r2 = V(7, 1, 0);
    MeshPolygon* left = AddFace(mesh, {l0, l1, l2});
    MeshPolygon* right = AddFace(mesh, {r0, r2, r1}); // the mirror winds the other way
    MeshVertex* on = V(5, 5);
    AddFace(mesh, {on, V(4, 5, 1), V(4, 6, 0)});
    Changed();
    On(0, 5.0f);

    // Normals follow the rule on an unlocked mesh: the mirror's first-corner
    // normal (1, -1, -1) / sqrt 3 with X negated.
    double n[3];
    ASSERT_EQ(SymSafePolygonGetNormal(mesh, left, n), 1);
    const double k = -1.0 / sqrt(3.0);
    EXPECT_NEAR(n[0], k, 1e-6);
    EXPECT_NEAR(n[1], k, 1e-6);
    EXPECT_NEAR(n[2], k, 1e-6);
    double plainRight[3], safeRight[3];
    PolygonGetNormal(right, plainRight, mesh);
    SymSafePolygonGetNormal(mesh, right, safeRight); // positive side: plain
    EXPECT_EQ(safeRight[0], plainRight[0]);
    AxisTest test;
    EXPECT_EQ(SymSafePolygonSetTestAxis(mesh, left, &test), 1);
    double avg[3];
    SymSafePolygonAverageNormal(mesh, left, avg);
    EXPECT_NEAR(avg[0], k, 1e-6);
    ASSERT_NE(SymSafePolygonVertexNormal(mesh, left, l0, n), 0);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-6);

    // Positions: plain on an unlocked mesh, the mirror's carried on a locked one.
    double p[3];
    EXPECT_EQ(SymSafeMeshVertexPos(mesh, l1, p), nullptr);
    EXPECT_EQ(p[0], 3.0);
    Mesh* instance = MeshInstCreate(mesh, 1);
    ASSERT_EQ(MeshIsLocked(mesh), 1);
    EXPECT_EQ(SymSafeMeshVertexPos(mesh, l1, p), r1);
    EXPECT_NEAR(p[0], 3.0, 1e-6);
    EXPECT_NEAR(p[2], 1.0, 1e-6);
    EXPECT_EQ(SymSafeMeshVertexPos(mesh, r1, p), nullptr);
    double edge[3];
    SymSafeEdgeVector(edge, l0, l1);
    EXPECT_NEAR(edge[0], -1.0, 1e-6);

    // On the plane: the plain position, and a virtual normal in the plane.
    EXPECT_EQ(SymSafeMeshVertexPos(mesh, on, p), nullptr);
    EXPECT_EQ(p[0], 5.0);
    ASSERT_NE(SymSafeVertexVirtualNormal(mesh, on, n), 0);
    EXPECT_NEAR(n[0], 0.0, 1e-6);
    EXPECT_NEAR(n[1] * n[1] + n[2] * n[2], 1.0, 1e-6);
    MeshDestroy(instance);
}

} // namespace
