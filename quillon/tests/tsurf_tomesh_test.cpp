// tsurf_tomesh_test.cpp -- a triangle group into a mesh: corners welded by
// position within and across surfaces, vectors as vertex maps with
// per-polygon values where they differ, position-like maps splitting
// corners, surface tags on their own polygons, and the change report.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include <quillon/mesh.h>
#include <quillon/meshtag.h>

#include "mesh_fixture.h"
#include "tsurf_fixture.h"

namespace {

const uint32_t kMatr = ZT_ID4('M', 'A', 'T', 'R'), kPart = ZT_ID4('P', 'A', 'R', 'T');

class ToMeshTest : public TSurfTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TSurfTest::SetUp());
        mesh = MeshCreate();
        ASSERT_MADE(mesh);
        // Polygons made here carry only the tags the surfaces give them.
        MeshSetDefaultTag(mesh, kMatr, nullptr);
        MeshSetDefaultTag(mesh, kPart, nullptr);
    }
    void TearDown() override
    {
        if (mesh)
            MeshDestroy(mesh);
        TSurfTest::TearDown();
    }

    Mesh* mesh = nullptr;
};

TEST_F(ToMeshTest, SharedPositionsWeldWithinAndAcrossSurfaces)
{
    IZtTriangleSurface* a = NewSurface();
    IZtTriangleSurface* b = NewSurface();
    ASSERT_TRUE(a && b);
    // Two triangles sharing an edge; a second surface touching that square
    // along x = 1.
    ASSERT_TRUE(Fill(a, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}));
    ASSERT_TRUE(Fill(b, {1, 0, 0, 2, 0, 0, 1, 1, 0}, {0, 1, 2}));
    EventLog log;
    log.AttachMesh(mesh);
    ASSERT_EQ(TriGroupToMesh(group, mesh), 1);
    EXPECT_EQ(MeshNumPols(mesh), 3);
    EXPECT_EQ(MeshNumVrts(mesh), 5);
    EXPECT_EQ(log.Codes("mesh"), std::vector<uint32_t>{3u});
    MeshPolygon* second = MeshPolByIndex(mesh, 1);
    ASSERT_MADE(second);
    EXPECT_EQ(MeshNumVrtInPol(second), 3);
    EXPECT_EQ(MeshPolVrtByIndex(second, 1), MeshPolVrtByIndex(MeshPolByIndex(mesh, 0), 1));
}

// Two triangles of separate surfaces; the second's first corner lies the
// offset away from the first's first corner, near (1, 1, 1).
TEST_F(ToMeshTest, PositionsWithinTheToleranceWeld)
{
    struct Case
    {
        float offset;
        int vertices;
    };
    for (Case c : {Case{1e-7f, 5}, Case{1e-6f, 6}}) {
        TriGroup* g = TriGroupCreate();
        ASSERT_MADE(g);
        TriSurf* s = TriGroupAddSurf(g);
        TriSurf* t = s ? TriGroupAddSurf(g) : nullptr;
        auto* a = t ? Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s))) : nullptr;
        auto* b = a ? Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(t))) : nullptr;
        Mesh* m = b ? MeshCreate() : nullptr;
        const bool filled = m && Fill(a, {1, 1, 1, 2, 1, 1, 1, 2, 1}, {0, 1, 2})
            && Fill(b, {1 + c.offset, 1, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2});
        const int converted = filled ? TriGroupToMesh(g, m) : 0;
        const int vertices = m ? MeshNumVrts(m) : -1;
        if (m)
            MeshDestroy(m);
        TriGroupDestroy(g);
        ASSERT_EQ(converted, 1);
        EXPECT_EQ(vertices, c.vertices) << c.offset;
    }
}

// A cube of 12 triangles over 8 positions, each face with its own normal and
// UVs per corner: 8 vertices, the face values per polygon.
TEST_F(ToMeshTest, ACubeKeepsEightVerticesWithPerPolygonValues)
{
    IZtTriangleSurface* s = NewSurface();
    ASSERT_MADE(s);
    const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    std::vector<float> p, n, uv;
    std::vector<int32_t> t;
    for (int f = 0; f < 6; ++f) {
        const int32_t base = static_cast<int32_t>(p.size() / 3);
        for (int k = 0; k < 4; ++k) {
            p.insert(p.end(), corner[faces[f][k]], corner[faces[f][k]] + 3);
            n.insert(n.end(), normals[f], normals[f] + 3);
            uv.insert(uv.end(), {static_cast<float>(k & 1), static_cast<float>(k >> 1)});
        }
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    ASSERT_TRUE(Fill(s, p, t));
    ASSERT_EQ(AddValues(s, VMAP_NORMAL, "normals", n), 1);
    ASSERT_EQ(AddValues(s, VMAP_TEXTURE, "uv", uv), 2);
    ASSERT_EQ(TriGroupToMesh(group, mesh), 1);
    EXPECT_EQ(MeshNumVrts(mesh), 8);
    ASSERT_EQ(MeshNumPols(mesh), 12);
    VMap* nm = VMapFindPublic(mesh, VMAP_NORMAL, "normals", 0);
    VMap* um = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 0);
    ASSERT_TRUE(nm && um);
    for (int f = 0; f < 6; ++f) {
        MeshPolygon* poly = MeshPolByIndex(mesh, static_cast<uint32_t>(2 * f));
        ASSERT_MADE(poly);
        for (int k = 0; k < 3; ++k) {
            const float* value = VMapEval(nm, MeshPolVrtByIndex(poly, k), poly);
            ASSERT_MADE(value);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(value[i], normals[f][i]) << f << " " << k;
        }
        const float* first = VMapEval(um, MeshPolVrtByIndex(poly, 1), poly);
        ASSERT_MADE(first);
        EXPECT_EQ(first[0], 1.0f);
        EXPECT_EQ(first[1], 0.0f);
    }
}

// The same position twice: with equal 'MORF' values one vertex, with
// different ones a second vertex at the same position; a UV difference
// never splits.
TEST_F(ToMeshTest, ADifferingMorphValueSplitsACorner)
{
    IZtTriangleSurface* s = NewSurface();
    ASSERT_MADE(s);
    ASSERT_TRUE(Fill(s, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(AddValues(s, VMAP_MORPH, "morph",
                        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}),
              1);
    ASSERT_EQ(AddValues(s, VMAP_TEXTURE, "uv", {0, 0, 1, 0, 0, 1, 5, 5, 6, 6, 7, 7}), 2);
    ASSERT_EQ(TriGroupToMesh(group, mesh), 1);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    ASSERT_EQ(MeshNumPols(mesh), 2);
    EXPECT_NE(MeshPolVrtByIndex(MeshPolByIndex(mesh, 0), 0), MeshPolVrtByIndex(MeshPolByIndex(mesh, 1), 0));
    EXPECT_EQ(MeshPolVrtByIndex(MeshPolByIndex(mesh, 0), 1), MeshPolVrtByIndex(MeshPolByIndex(mesh, 1), 1));
}

TEST_F(ToMeshTest, SurfaceTagsGoOnTheirOwnPolygonsOnly)
{
    TriSurf* a = nullptr;
    TriSurf* b = nullptr;
    IZtTriangleSurface* sa = NewSurface(&a);
    IZtTriangleSurface* sb = NewSurface(&b);
    ASSERT_TRUE(sa && sb);
    ASSERT_TRUE(Fill(sa, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    ASSERT_TRUE(Fill(sb, {5, 0, 0, 6, 0, 0, 5, 1, 0}, {0, 1, 2}));
    TriSurfSetTag(a, kMatr, "steel");
    TriSurfSetTag(a, kPart, "bolt");
    ASSERT_EQ(TriGroupToMesh(group, mesh), 1);
    ASSERT_EQ(MeshNumPols(mesh), 2);
    EXPECT_STREQ(PTagGet(MeshPolByIndex(mesh, 0), kMatr), "steel");
    EXPECT_STREQ(PTagGet(MeshPolByIndex(mesh, 0), kPart), "bolt");
    EXPECT_EQ(PTagGet(MeshPolByIndex(mesh, 1), kMatr), nullptr);
    EXPECT_EQ(PTagGet(MeshPolByIndex(mesh, 1), kPart), nullptr);
}

TEST_F(ToMeshTest, AnEmptyGroupStillReportsTheChange)
{
    EventLog log;
    log.AttachMesh(mesh);
    ASSERT_EQ(TriGroupToMesh(group, mesh), 1);
    EXPECT_EQ(MeshNumVrts(mesh), 0);
    EXPECT_EQ(log.Codes("mesh"), std::vector<uint32_t>{3u});
}

} // namespace
