// Mesh copy: whole meshes with their tags and maps, reversed copies, the
// correspondence kept for one batch, per-polygon values, named maps, the
// per-mesh settings and clones.
#include <gtest/gtest.h>

#include <vector>

#include <quillon/meshcopy.h>
#include <quillon/meshinst.h>
#include <quillon/polycurve.h>
#include <quillon/ptch.h>

#include "mesh_fixture.h"

namespace {

class MeshCopyTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        target = MeshCreate();
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override
    {
        MeshDestroy(target);
        OneMeshTest::TearDown();
    }

    // The positions of a polygon's vertices, x only (the fixtures give each
    // vertex its own x).
    static std::vector<double> Xs(Mesh* m, MeshPolygon* p)
    {
        std::vector<double> out;
        for (int i = 0; i < p->vertexCount; ++i) {
            double pos[3];
            MeshVertexPos(m, p->vertexList[i], pos);
            out.push_back(pos[0]);
        }
        return out;
    }

    Mesh* target = nullptr;
};

TEST_F(MeshCopyTest, CopiesVerticesPolygonsTagsAndMapsReportingOnce)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 2, 1), Vertex(mesh, 3, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    ASSERT_MADE(quad);
    PTagSet(quad, MESH_TAG_MATERIAL, "Glass");
    const float w = 0.5f, uv[2] = {0.1f, 0.2f}, uvp[2] = {0.7f, 0.8f};
    VMapSet(VMapFindPublic(mesh, VMAP_WEIGHT, "Heat", 1), v[2], &w);
    VMap* texture = VMapCreate(mesh, VMAP_TEXTURE);
    VMapSet(texture, v[1], uv);
    VMapPSet(texture, v[1], quad, uvp);

    EventLog log;
    log.AttachMesh(target);
    MeshCopy(target, mesh, 0);
    EXPECT_EQ(log.Codes("mesh"), (std::vector<uint32_t>{11}));
    log.DetachMesh();

    ASSERT_EQ(MeshNumVrts(target), 4);
    ASSERT_EQ(MeshNumPols(target), 1);
    MeshPolygon* copy = MeshPolByIndex(target, 0);
    EXPECT_EQ(copy->type, Face());
    EXPECT_EQ(Xs(target, copy), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_STREQ(PTagGet(copy, MESH_TAG_MATERIAL), "Glass");
    EXPECT_STREQ(PTagGet(copy, MESH_TAG_PART), "Default");
    VMap* heat = VMapFindPublic(target, VMAP_WEIGHT, "Heat", 0);
    ASSERT_NE(heat, nullptr);
    ASSERT_NE(VMapGet(heat, copy->vertexList[2]), nullptr);
    EXPECT_EQ(*VMapGet(heat, copy->vertexList[2]), 0.5f);
    VMap* uvs = VMapByIndex(target, VMAP_TEXTURE, 0);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(VMapGet(uvs, copy->vertexList[1])[1], 0.2f);
    ASSERT_NE(VMapPGet(uvs, copy->vertexList[1], copy), nullptr);
    EXPECT_EQ(VMapPGet(uvs, copy->vertexList[1], copy)[0], 0.7f);
    // The source is untouched.
    EXPECT_EQ(MeshNumPols(mesh), 1);
    EXPECT_EQ(VMapNumEntries(heat), 1);
}

TEST_F(MeshCopyTest, ReverseKeepsTheFirstVertexAndSwapsTwo)
{
    MeshVertex* v[4] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 2), Vertex(mesh, 3)};
    ASSERT_MADE(AddFace(mesh, {v[0], v[1], v[2], v[3]}));
    MeshVertex* ends[2] = {v[0], v[1]};
    ASSERT_MADE(MeshNewPolygon(mesh, Curve(), 2, ends, 0));
    MeshCopy(target, mesh, 1);
    ASSERT_EQ(MeshNumPols(target), 2);
    EXPECT_EQ(Xs(target, MeshPolByIndex(target, 0)), (std::vector<double>{0, 3, 2, 1}));
    EXPECT_EQ(Xs(target, MeshPolByIndex(target, 1)), (std::vector<double>{1, 0}));
}

TEST_F(MeshCopyTest, OneBatchSharesCopiedVerticesSeparateBatchesDoNot)
{
    MeshVertex* v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = Vertex(mesh, i);
        ASSERT_MADE(v[i]);
    }
    MeshPolygon* a = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    ASSERT_MADE(a);
    MeshPolygon* b = AddFace(mesh, {v[3], v[2], v[4], v[5]});
    ASSERT_MADE(b);
    const float uvp[2] = {0.3f, 0.4f};
    VMapPSet(VMapCreate(mesh, VMAP_TEXTURE), v[2], a, uvp);

    MeshBatchBegin(target);
    MeshPolygon* ca = MeshCopyPolygon(target, a, 0);
    ASSERT_MADE(ca);
    MeshPolygon* cb = MeshCopyPolygon(target, b, 0);
    ASSERT_MADE(cb);
    EXPECT_EQ(MeshCopyPolygon(target, a, 0), ca); // remembered
    MeshBatchEnd(target);
    EXPECT_EQ(MeshNumVrts(target), 6);
    EXPECT_EQ(ca->vertexList[2], cb->vertexList[1]);
    EXPECT_EQ(ca->vertexList[3], cb->vertexList[0]);
    EXPECT_EQ(Xs(target, cb), (std::vector<double>{3, 2, 4, 5}));
    // A lone polygon copy carries no per-polygon value.
    VMap* uvs = VMapByIndex(target, VMAP_TEXTURE, 0);
    EXPECT_TRUE(uvs == nullptr || VMapNumEntries(uvs) == 0);

    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    MeshPolygon* oa = MeshCopyPolygon(other, a, 0);
    ASSERT_MADE(oa);
    MeshPolygon* ob = MeshCopyPolygon(other, b, 0);
    ASSERT_MADE(ob);
    EXPECT_EQ(MeshNumVrts(other), 8);
    EXPECT_NE(oa->vertexList[2], ob->vertexList[1]);
    MeshDestroy(other);
}

TEST_F(MeshCopyTest, NamedMapsLandInTheTargetsMapOfThatName)
{
    MeshVertex* v = Vertex(mesh, 1);
    ASSERT_MADE(v);
    const float w = 0.25f, old = 0.75f;
    VMap* heat = VMapFindPublic(mesh, VMAP_WEIGHT, "Heat", 1);
    ASSERT_MADE(heat);
    VMapSet(heat, v, &w);
    VMap* existing = VMapFindPublic(target, VMAP_WEIGHT, "Heat", 1);
    ASSERT_MADE(existing);
    MeshVertex* kept = Vertex(target, 9);
    ASSERT_MADE(kept);
    VMapSet(existing, kept, &old);
    MeshCopy(target, mesh, 0);
    EXPECT_EQ(VMapCount(target, VMAP_WEIGHT), 1);
    EXPECT_EQ(VMapNumEntries(existing), 2);
    EXPECT_EQ(*VMapGet(existing, MeshVrtByIndex(target, 1)), 0.25f);
}

TEST_F(MeshCopyTest, AttrsCarryTheTypeSettingsAndClonesCopyEverything)
{
    SUBDSetLevel(mesh, 3);
    SUBDSetLinearUV(mesh, 1);
    SPCHSetLevel(mesh, 2);
    PSUBSetBoundRule(mesh, 2);
    PSUBSetMultiReso(mesh, 1);
    CURVSetLevel(mesh, 2);
    CURVSetMaxAngle(mesh, 1, 0.1);
    MeshCopyAttrs(target, mesh);
    EXPECT_EQ(SUBDGetLevel(target), 3);
    EXPECT_EQ(PTCHGetLevel(target), 3);
    EXPECT_EQ(PSUBGetCurrentLevel(target), PSUBGetCurrentLevel(mesh));
    EXPECT_EQ(SUBDGetLinearUV(target), 1);
    EXPECT_EQ(SPCHGetLevel(target), 2);
    EXPECT_EQ(PSUBGetBoundRule(target), 2);
    EXPECT_EQ(PSUBGetMultiReso(target), 1);
    EXPECT_DOUBLE_EQ(CURVGetMaxAngle(target, 0), CURVGetMaxAngle(mesh, 0));
    EXPECT_DOUBLE_EQ(BEZRGetMaxAngle(target, 1), CURVGetMaxAngle(mesh, 1));

    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 3));
    Mesh* clone = MeshClone(mesh);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(MeshInstSource(clone), nullptr);
    EXPECT_EQ(MeshNumVrts(clone), 8);
    EXPECT_EQ(MeshNumPols(clone), 3);
    MeshDestroy(clone);
}

} // namespace
