// tsurf_trigen_test.cpp -- the triangle builder: welding by position and
// values, vectors added late, the order in which triangles come out, and
// meshes turned into one surface per polygon tag set.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include <capture.h>

#include <quillon/mesh.h>
#include <quillon/meshtag.h>
#include <quillon/poly.h>

#include "tsurf_fixture.h"

namespace {

const uint32_t kMatr = ZT_ID4('M', 'A', 'T', 'R'), kPart = ZT_ID4('P', 'A', 'R', 'T');

class TriGenTest : public TSurfTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TSurfTest::SetUp());
        gen = TriGenCreate();
        ASSERT_MADE(gen);
    }
    void TearDown() override
    {
        TriGenDestroy(gen);
        if (mesh)
            MeshDestroy(mesh);
        TSurfTest::TearDown();
    }

    // A quad of the mesh at (x, y) in the x-y plane, with its default tags.
    MeshPolygon* Quad(float x, float y)
    {
        const double p[4][3] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        MeshVertex* v[4];
        for (int i = 0; i < 4; ++i)
            if (!(v[i] = MeshNewVertex(mesh, p[i])))
                return nullptr;
        return MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), 4, v, 0);
    }

    // The group's surface whose 'MATR' tag is the text (null: none).
    TriSurf* WithMaterial(const char* material)
    {
        for (int32_t i = 0; i < TriGroupCount(group); ++i) {
            TriSurf* s = TriGroupByIndex(group, i);
            const char* m = TriSurfGetTag(s, kMatr);
            if (material ? m && strcmp(m, material) == 0 : !m)
                return s;
        }
        return nullptr;
    }

    TriGen* gen = nullptr;
    Mesh* mesh = nullptr;
};

TEST_F(TriGenTest, VerticesWeldOnlyWhenPositionAndValuesAgree)
{
    const int32_t normal = TriGenAddVector(gen, VMAP_NORMAL, "normals");
    ASSERT_EQ(normal, 3);
    struct Case
    {
        float position[3];
        float normal[3];
        int32_t index;
    };
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 1}, 0},
        {{1, 1, 1}, {0, 0, 1}, 0},              // equal: welded
        {{1, 1, 1}, {0, 2e-5f, 1}, 1},          // a normal 2e-5 off: new
        {{1.0000001f, 1, 1}, {0, 0, 1}, 0},     // 1e-7 apart near 1: welded
        {{1.000001f, 1, 1}, {0, 0, 1}, 2},      // 1e-6 apart near 1: new
        {{1, 1, 1}, {0, 8e-6f, 1}, 0},          // within 1e-5 of the first
    };
    for (const Case& c : cases) {
        TriGenSetVector(gen, normal, c.normal);
        EXPECT_EQ(TriGenAddVert(gen, c.position), c.index)
            << c.position[0] << " " << c.normal[1];
    }
    TriGenAddTriangle(gen, 0, 1, 2);
    TriSurf* s = TriGroupAddSurf(group);
    ASSERT_MADE(s);
    TriGenMakeSurf(gen, s);
    ASSERT_EQ(TriSurfNumVrts(s), 3);
    ASSERT_EQ(TriSurfNumVectors(s), 2);
    EXPECT_EQ(TriSurfVecType(s, 1), VMAP_NORMAL);
    EXPECT_STREQ(TriSurfVecName(s, 1), "normals");
    const auto* n = static_cast<const float*>(AVBGetSystemData(TriSurfVector(s, 1), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(n[4], 2e-5f);
}

TEST_F(TriGenTest, AVectorAddedAfterTheFirstVertexIsLoggedAndStillAdded)
{
    const float p[3] = {0, 0, 0}, q[3] = {1, 0, 0};
    ASSERT_EQ(TriGenAddVert(gen, p), 0);
    DebugCapture out;
    DBenable(1);
    const int32_t slot = TriGenAddVector(gen, VMAP_TEXTURE, "uv");
    DBenable(0);
    EXPECT_EQ(slot, 3);
    EXPECT_NE(out.str().find("#[fail] <quillon/tsurf>:"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("attempting to add a vector to a non-empty TriGen"), std::string::npos);
    const float uv[2] = {0.5f, 0.25f};
    TriGenSetVector(gen, slot, uv);
    ASSERT_EQ(TriGenAddVert(gen, q), 1);
    TriSurf* s = TriGroupAddSurf(group);
    ASSERT_MADE(s);
    TriGenMakeSurf(gen, s);
    ASSERT_EQ(TriSurfNumVectors(s), 2);
    const auto* v = static_cast<const float*>(AVBGetSystemData(TriSurfVector(s, 1), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(v[0], 0.0f) << "the earlier vertex has no value of its own";
    EXPECT_EQ(v[2], 0.5f);
    EXPECT_EQ(v[3], 0.25f);
}

// Triangle i of insertion order carries i as its first index.
TEST_F(TriGenTest, TrianglesComeOutNewestThousandFirst)
{
    const float p[3] = {0, 0, 0};
    ASSERT_EQ(TriGenAddVert(gen, p), 0);
    for (int32_t i = 0; i < 2500; ++i)
        TriGenAddTriangle(gen, i, 0, 0);
    TriSurf* s = TriGroupAddSurf(group);
    ASSERT_MADE(s);
    IZtTriangleSurface* ifc = Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s)));
    ASSERT_EQ(ifc->table->AddVector(ifc, VMAP_TEXTURE, "old", nullptr), ZTe_OK);
    TriGenMakeSurf(gen, s);
    EXPECT_EQ(TriSurfNumVectors(s), 1) << "the surface's own vectors go";
    ASSERT_EQ(TriSurfNumTris(s), 2500);
    const int32_t* t = ifc->table->TriangleData(ifc);
    struct Case
    {
        int32_t triangle, inserted;
    };
    for (Case c : {Case{0, 2000}, Case{499, 2499}, Case{500, 1000}, Case{1499, 1999}, Case{1500, 0},
                   Case{2499, 999}})
        EXPECT_EQ(t[3 * c.triangle], c.inserted) << c.triangle;
}

// Quads of 'MATR' "red", "red", "blue" and one without any tag.
TEST_F(TriGenTest, AMeshBecomesOneSurfacePerTagSet)
{
    mesh = MeshCreate();
    ASSERT_MADE(mesh);
    MeshPolygon* q[4] = {Quad(0, 0), Quad(1, 0), Quad(5, 5), Quad(9, 0)};
    for (MeshPolygon* p : q)
        ASSERT_MADE(p);
    PTagSet(q[0], kMatr, "red");
    PTagSet(q[1], kMatr, "red");
    PTagSet(q[2], kMatr, "blue");
    PTagDelete(q[3]);
    ASSERT_EQ(TriGroupFromMesh(group, mesh), 1);
    ASSERT_EQ(TriGroupCount(group), 3);
    TriSurf* red = WithMaterial("red");
    TriSurf* blue = WithMaterial("blue");
    TriSurf* none = WithMaterial(nullptr);
    ASSERT_TRUE(red && blue && none);
    EXPECT_EQ(TriSurfNumTris(red), 4);
    EXPECT_EQ(TriSurfNumVrts(red), 6) << "the shared edge welds";
    EXPECT_STREQ(TriSurfGetTag(red, kPart), MeshDefaultTag(mesh, kPart));
    EXPECT_EQ(TriSurfNumTris(blue), 2);
    EXPECT_EQ(TriSurfNumVrts(blue), 4);
    EXPECT_EQ(TriSurfNumTris(none), 2);
    EXPECT_EQ(TriSurfGetTag(none, kPart), nullptr);
    ASSERT_EQ(TriSurfNumVectors(red), 2);
    EXPECT_EQ(TriSurfVecType(red, 1), VMAP_NORMAL);
    EXPECT_STREQ(TriSurfVecName(red, 1), "normals");
    const auto* n = static_cast<const float*>(AVBGetSystemData(TriSurfVector(red, 1), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(n[2], 1.0f);
}

// An "edgepick" map is left out; a UV map with a value per polygon at the
// shared edge splits those vertices.
TEST_F(TriGenTest, PublicMapsBecomeVectorsAndSplitWhereTheirValuesDiffer)
{
    mesh = MeshCreate();
    ASSERT_MADE(mesh);
    MeshPolygon* a = Quad(0, 0);
    MeshPolygon* b = Quad(1, 0);
    ASSERT_TRUE(a && b);
    ASSERT_MADE(VMapFindPublic(mesh, VMAP_EDGEPICK, "picked", 1));
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uvmap", 1);
    ASSERT_MADE(uv);
    for (MeshPolygon* p : {a, b})
        for (int i = 0; i < 4; ++i) {
            MeshVertex* v = MeshPolVrtByIndex(p, i);
            const float value[2] = {p == a ? 0.0f : 0.5f, static_cast<float>(i)};
            VMapAssign(uv, v, p, value);
        }
    ASSERT_EQ(TriGroupFromMesh(group, mesh), 1);
    ASSERT_EQ(TriGroupCount(group), 1);
    TriSurf* s = TriGroupByIndex(group, 0);
    ASSERT_EQ(TriSurfNumVectors(s), 3);
    EXPECT_STREQ(TriSurfVecName(s, 0), "opos");
    EXPECT_STREQ(TriSurfVecName(s, 1), "normals");
    EXPECT_EQ(TriSurfVecType(s, 2), VMAP_TEXTURE);
    EXPECT_STREQ(TriSurfVecName(s, 2), "uvmap");
    EXPECT_EQ(TriSurfNumVrts(s), 8) << "the shared edge's UVs differ";
    EXPECT_EQ(TriSurfNumTris(s), 4);
}

} // namespace
