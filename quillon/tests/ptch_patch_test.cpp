// The legacy patch record, registered by the test: tables per level, handle
// scales, patches of quads and triangles, and the two queries of the gone
// evaluator.
#include <cmath>

#include <capture.h>

#include "ptch_fixture.h"

namespace {

class PtchPatchTest : public SubdTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SubdTest::SetUp());
        patch = PTCHPolyType();
        patch->meta = MeshMetaDefine("patch", patch->metaHandlers, patch->metaChangeMask, 0);
        ASSERT_NE(patch->meta, nullptr);
    }
    void TearDown() override
    {
        // The polygons go back to a registered type before the mesh goes.
        for (MeshPolygon* p : made)
            p->type = Face();
        SubdTest::TearDown();
    }
    // A polygon of the patch type (made as a face, then retyped).
    MeshPolygon* Patch(std::vector<MeshVertex*> v)
    {
        MeshPolygon* p = AddFace(mesh, v);
        p->type = patch;
        made.push_back(p);
        Changed();
        return p;
    }
    PTCHMeta* Meta() { return static_cast<PTCHMeta*>(MeshMetaValidate(patch->meta, mesh)); }

    PolyType* patch = nullptr;
    std::vector<MeshPolygon*> made;
};

TEST_F(PtchPatchTest, LevelsClampAndSizeTheTables)
{
    Patch({Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1)});
    PTCHMeta* meta = Meta();
    ASSERT_NE(meta, nullptr);
    PTCHMetaSetLevel(meta, 0);
    EXPECT_EQ(meta->level, 1);
    EXPECT_EQ(meta->quadPoints, 4);
    EXPECT_EQ(meta->triPoints, 3);
    EXPECT_EQ(meta->quadCount, 1);
    PTCHMetaSetLevel(meta, 3);
    EXPECT_EQ(meta->triPoints, 10);
    // Every triangle of the triangle table indexes a point of it.
    for (int i = 0; i < 3 * meta->quadCount; ++i)
        EXPECT_LT(meta->triangles[i], meta->triPoints);
    EXPECT_FLOAT_EQ(PTCHHandleScale(0.0f), 1.0f / 3);
    EXPECT_FLOAT_EQ(PTCHHandleScale(1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(PTCHHandleScale(-1.0f), 0.5f);
}

TEST_F(PtchPatchTest, LevelOnePatchesGiveTheirCorners)
{
    PTCHSetLevel(mesh, 1);
    MeshPolygon* quad =
        Patch({Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)});
    MeshPolygon* tri = Patch({Vertex(mesh, 3, 0), Vertex(mesh, 4, 0), Vertex(mesh, 4, 1)});
    PolyTess t = {};
    t.flags = 0x3;
    patch->tessellate(quad, mesh, &t);
    ASSERT_EQ(t.kind, 4);
    EXPECT_EQ(t.vertexCount, 4);
    EXPECT_EQ(t.elementCount, 1);
    EXPECT_EQ(t.weighted, 4);
    patch->tessellate(tri, mesh, &t);
    ASSERT_EQ(t.kind, 3);
    EXPECT_EQ(t.vertexCount, 3);
    EXPECT_EQ(t.elementCount, 1);
    EXPECT_EQ(t.sourceIndices[0], 2);
    // A lone patch's corners sit where its boundary handles average.
    float box[6];
    patch->bound(quad, mesh, nullptr, box);
    EXPECT_LE(box[0], 0.0f);
    EXPECT_GE(box[3], 1.0f);
    PolyEdgeGeom g = {};
    g.edge = 0;
    patch->edge(quad, mesh, &g);
    EXPECT_EQ(g.pointCount, 2);
    // At level 2 the middle of a flat quad faces along z.
    PTCHSetLevel(mesh, 2);
    patch->tessellate(quad, mesh, &t);
    ASSERT_EQ(t.vertexCount, 9);
    EXPECT_NEAR(std::fabs(t.normals[3 * 4 + 2]), 1.0f, 1e-5f);
}

TEST_F(PtchPatchTest, TheGoneEvaluatorLogsAndAnswersZero)
{
    MeshVertex* v = Vertex(mesh, 1, 2, 3);
    float out[3] = {0, 0, 0};
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(PTCHGetCorner(mesh, v, out), 0);
    EXPECT_VEC3(out, 1.0f, 2.0f, 3.0f);
    EXPECT_NE(capture.str().find("PTCHGetCorner: SubPatch was removed."), std::string::npos);
    EXPECT_EQ(PTCHGetEdgeBezier(mesh, nullptr, 0, out), 0);
    EXPECT_NE(capture.str().find("PTCHGetEdgeBezier: SubPatch was removed."), std::string::npos);
}

} // namespace
