// pvedit_vmap_test.cpp -- vertex maps carried by an edit session: values
// interpolated onto a split edge (seams, missing values, edge values,
// morphs), setters without a base mesh, and per-polygon copies onto a
// reversed polygon.
#include <gtest/gtest.h>

#include "pvedit_fixture.h"

namespace {

using V2 = std::vector<float>;

class VMapCarryTest : public EditTest
{
protected:
    // Two quads sharing the edge a-b: left (l0, a, b, l1) and right (a, r0,
    // r1, b).
    void TwoQuads()
    {
        a = Vertex(mesh, 1, 0);
        b = Vertex(mesh, 1, 1);
        MeshVertex* l0 = Vertex(mesh, 0, 0);
        MeshVertex* l1 = Vertex(mesh, 0, 1);
        MeshVertex* r0 = Vertex(mesh, 2, 0);
        MeshVertex* r1 = Vertex(mesh, 2, 1);
        ASSERT_MADE(a && b && l0 && l1 && r0 && r1 ? a : nullptr);
        left = Face({l0, a, b, l1});
        right = Face({a, r0, r1, b});
        ASSERT_MADE(left && right ? left : nullptr);
    }
    MeshVertex* Split(double t)
    {
        Changed();
        return PolEditAddMidVertex(session, a, b, t, nullptr, nullptr);
    }
    MeshVertex* a = nullptr;
    MeshVertex* b = nullptr;
    MeshPolygon* left = nullptr;
    MeshPolygon* right = nullptr;
};

TEST_F(VMapCarryTest, ASplitInterpolatesUVsAndKeepsSeamsPerPolygon)
{
    ASSERT_NO_FATAL_FAILURE(TwoQuads());
    SetUV(a, 0, 0);
    SetUV(b, 1, 0);
    MeshVertex* m = Split(0.25);
    ASSERT_MADE(m);
    EXPECT_EQ(PosOf(m), P(1, 0.25));
    EXPECT_EQ(Value(VMapGet(UV(), m), 2), (V2{0.25f, 0.0f}));
    EXPECT_EQ(VMapPGet(UV(), m, left), nullptr);
    EXPECT_EQ(VMapPGet(UV(), m, right), nullptr);

    // A seam at a: the right quad has its own value there. The first
    // polygon's interpolation becomes the continuous value, the other's
    // differs and stays with its polygon.
    const float seam[2] = {5, 4};
    VMapPSet(UV(), a, right, seam);
    MeshVertex* n = Split(0.5);
    ASSERT_MADE(n);
    const float* cont = VMapGet(UV(), n);
    ASSERT_NE(cont, nullptr);
    const V2 fromLeft{0.5f, 0.0f}, fromRight{3.0f, 2.0f};
    const V2 got = Value(cont, 2);
    ASSERT_TRUE(got == fromLeft || got == fromRight);
    MeshPolygon* other = got == fromLeft ? right : left;
    EXPECT_EQ(Value(VMapPGet(UV(), n, other), 2), got == fromLeft ? fromRight : fromLeft);
}

TEST_F(VMapCarryTest, MissingValuesGiveZeroWeightsAndNoUV)
{
    ASSERT_NO_FATAL_FAILURE(TwoQuads());
    VMap* weight = VMapFindPublic(mesh, VMAP_WEIGHT, "w", 1);
    ASSERT_NE(weight, nullptr);
    const float one = 1.0f;
    VMapSet(weight, b, &one);
    SetUV(b, 1, 1);
    MeshVertex* m = Split(0.5);
    ASSERT_MADE(m);
    EXPECT_EQ(Value(VMapGet(weight, m), 1), V2{0.0f});
    EXPECT_EQ(VMapGet(UV(), m), nullptr);

    // The plain interpolation does the same.
    MeshVertex* n = Vertex(mesh, 5, 5);
    ASSERT_MADE(n);
    PolEditLerpVMaps(session, n, a, b, 0.5);
    EXPECT_EQ(Value(VMapGet(weight, n), 1), V2{0.0f});
    EXPECT_EQ(VMapGet(UV(), n), nullptr);
}

TEST_F(VMapCarryTest, AnEdgeValueGoesToBothHalves)
{
    ASSERT_NO_FATAL_FAILURE(TwoQuads());
    VMap* edge = VMapCreate(mesh, VMAP_SUBDIV);
    ASSERT_NE(edge, nullptr);
    const float w = 0.75f;
    VMapESet(edge, a, b, &w);
    MeshVertex* m = Split(0.5);
    ASSERT_MADE(m);
    EXPECT_EQ(Value(VMapEGet(edge, a, m), 1), V2{0.75f});
    EXPECT_EQ(Value(VMapEGet(edge, m, b), 1), V2{0.75f});
}

TEST_F(VMapCarryTest, MorphValuesAreStoredOnlyWhereTheyMoveTheVertex)
{
    ASSERT_NO_FATAL_FAILURE(TwoQuads());
    VMap* morph = VMapFindPublic(mesh, VMAP_MORPH, "m", 1);
    ASSERT_NE(morph, nullptr);
    MeshVertex* still = Split(0.5);
    ASSERT_MADE(still);
    EXPECT_EQ(VMapGet(morph, still), nullptr);

    const float lift[3] = {0, 0, 2};
    VMapSet(morph, a, lift);
    MeshVertex* moved = Split(0.25);
    ASSERT_MADE(moved);
    EXPECT_EQ(Value(VMapGet(morph, moved), 3), (V2{0, 0, 1.5f}));
}

TEST_F(VMapCarryTest, SettersNeedABaseMesh)
{
    MeshVertex* v = Vertex(mesh, 0, 0);
    ASSERT_MADE(v);
    ASSERT_NE(UV(), nullptr);
    const float value[2] = {1, 2};
    PolEditSetMesh(session, mesh, nullptr);
    PolEditVMapSet(session, UV(), v, value);
    EXPECT_EQ(PolEditVMapGet(session, UV(), v), nullptr);
    PolEditSetMesh(session, mesh, mesh);
    PolEditVMapSet(session, UV(), v, value);
    EXPECT_EQ(Value(PolEditVMapGet(session, UV(), v), 2), (V2{1, 2}));
}

TEST_F(VMapCarryTest, ReversedCopiesFollowTheTypesFirstVertexRule)
{
    struct Case
    {
        uint32_t type;
        int target[3]; // where source vertex k's value lands
    } cases[] = {{POLY_FACE, {0, 2, 1}}, {POLY_CURVE, {2, 1, 0}}};
    for (const Case& c : cases) {
        MeshVertex* s[3] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 0, 1)};
        MeshVertex* t[3] = {Vertex(mesh, 5, 0), Vertex(mesh, 6, 0), Vertex(mesh, 5, 1)};
        MeshPolygon* source = MeshNewPolygon(mesh, PolyTypeCodeLookup(c.type), 3, s, 0);
        MeshPolygon* target = MeshNewPolygon(mesh, PolyTypeCodeLookup(c.type), 3, t, 0);
        ASSERT_MADE(source);
        ASSERT_MADE(target);
        for (int k = 0; k < 3; ++k) {
            const float value[2] = {static_cast<float>(k), 9};
            VMapPSet(UV(), s[k], source, value);
        }
        PolEditVMapPECopy(session, target, source, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Value(VMapPGet(UV(), t[c.target[k]], target), 2), (V2{static_cast<float>(k), 9}))
                << c.type << " source " << k;
    }
}

} // namespace
