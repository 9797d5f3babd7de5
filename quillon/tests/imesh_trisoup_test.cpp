// imesh_trisoup_test.cpp -- the triangle soup that freezes sampled surfaces
// into meshes: welding, quads rebuilt from triangle pairs, points shared
// across differing UVs, skipped strand segments, polylines longer than a
// polygon can hold, and the element's tags on the polygons; mesh items made
// from triangle-surface items and from items with any other surface.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include <ztcom.h>
#include <ztscene.h>
#include <zttableau.h>
#include <zttrisurf.h>

#include <sollum/xcom.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>

#include <quillon/tblx.h>
#include <quillon/tsurf.h>

#include "imesh_fixture.h"
#include "mbin_fixture.h"
#include "surfitem_fixture.h"
#include "../src/imesh_internal.h"

namespace {

constexpr uint32_t kMaterial = ZT_ID4('M', 'A', 'T', 'R');

// The element's tags: a material only.
struct FakeTags
{
    const IZtStringTagTable* table;
};

ZTresult TagGet(void*, uint32_t tag, const char** text)
{
    *text = tag == kMaterial ? "Steel" : nullptr;
    return tag == kMaterial ? ZTe_OK : ZTe_NOTFOUND;
}

const IZtStringTagTable kTags = {nullptr, nullptr, nullptr, TagGet, nullptr, nullptr, nullptr};

class TriSoupTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
        object = IMeshTriSoupCreate(nullptr, mesh);
        ASSERT_NE(object, nullptr);
        soup = IMeshTriSoupOf(object);
        ASSERT_NE(soup, nullptr);
        table = *static_cast<const IZtTriangleSoupTable* const*>(object);
    }
    void TearDown() override
    {
        if (object)
            XObjectRelease(object);
        MeshDestroy(mesh);
        IMeshTest::TearDown();
    }

    // A vertex vector at the position with a +z normal and, with a UV map,
    // its two values.
    uint32_t Send(double x, double y, double z = 0.0, float u = 0.0f, float v = 0.0f)
    {
        std::vector<float> f(static_cast<size_t>(soup->vertexSize), 0.0f);
        f[0] = f[3] = static_cast<float>(x);
        f[1] = f[4] = static_cast<float>(y);
        f[2] = f[5] = static_cast<float>(z);
        f[8] = 1.0f;
        if (soup->vertexSize >= 14) {
            f[12] = u;
            f[13] = v;
        }
        uint32_t index = 99;
        EXPECT_EQ(table->EmitVertex(object, f.data(), &index), ZTe_OK);
        return index;
    }

    void Triangle(uint32_t a, uint32_t b, uint32_t c) { EXPECT_EQ(table->EmitTriangle(object, a, b, c), ZTe_OK); }

    Mesh* mesh = nullptr;
    void* object = nullptr;
    IMeshTriSoup* soup = nullptr;
    const IZtTriangleSoupTable* table = nullptr;
};

TEST_F(TriSoupTest, TrianglePairsWithConnectCodeZeroBecomeQuads)
{
    FakeTags tags{&kTags};
    soup->tags = &tags;
    EXPECT_EQ(table->BoxVisible(object, nullptr), 1);
    ASSERT_EQ(table->BeginSegment(object, 1, 3), ZTe_OK);
    const uint32_t a = Send(0, 0), b = Send(1, 0), c = Send(1, 1), d = Send(0, 1);
    EXPECT_EQ((std::vector<uint32_t>{a, b, c, d}), (std::vector<uint32_t>{0, 1, 2, 3}));
    Triangle(a, b, c);
    ASSERT_EQ(table->Connect(object, 0), ZTe_OK);
    Triangle(a, c, d);
    Triangle(a, c, d); // no code: a triangle of its own
    IMeshTriSoupBuild(soup);
    ASSERT_EQ(MeshNumPols(mesh), 2);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->vertexCount, 4);
    EXPECT_EQ(MeshPolByIndex(mesh, 1)->vertexCount, 3);
    EXPECT_STREQ(PTagGet(quad, kMaterial), "Steel");
    const float* normal = VMapEval(soup->normals, quad->vertexList[0], quad);
    ASSERT_NE(normal, nullptr);
    EXPECT_FLOAT_EQ(normal[2], 1.0f);
}

TEST_F(TriSoupTest, EqualPositionsSharePointsAndKeepTheirOwnValues)
{
    soup->vertexSize = 14;
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    ASSERT_NE(uv, nullptr);
    soup->uvs.push_back({uv, 12});
    ASSERT_EQ(table->BeginSegment(object, 1, 3), ZTe_OK);
    Triangle(Send(0, 0, 0, 0.1f, 0.1f), Send(1, 0), Send(1, 1));
    Triangle(Send(0, 0, 0, 0.9f, 0.9f), Send(1, 1), Send(0, 1));
    Triangle(Send(5, 0), Send(5 + 2e-5, 1), Send(5, 1));     // 2e-5 apart: apart
    Triangle(Send(5, 0), Send(5 + 5e-6, 1.0), Send(6, 1)); // 5e-6 apart: one point
    IMeshTriSoupBuild(soup);
    ASSERT_EQ(MeshNumPols(mesh), 4);
    EXPECT_EQ(MeshNumVrts(mesh), 4 + 4);
    MeshPolygon* first = MeshPolByIndex(mesh, 0);
    MeshPolygon* second = MeshPolByIndex(mesh, 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->vertexList[0], second->vertexList[0]);
    const float* u1 = VMapEval(uv, first->vertexList[0], first);
    const float* u2 = VMapEval(uv, second->vertexList[0], second);
    ASSERT_TRUE(u1 && u2);
    EXPECT_FLOAT_EQ(u1[0], 0.1f);
    EXPECT_FLOAT_EQ(u2[0], 0.9f);
}

TEST_F(TriSoupTest, OnlySurfaceSegmentsAreTaken)
{
    EXPECT_EQ(table->BeginSegment(object, 1, 2), ZTe_FALSE);
    EXPECT_EQ(table->BeginSegment(object, 2, 3), ZTe_OK);
}

// A polyline longer than a polygon can hold is written out at that length
// and goes on from its last point.
TEST_F(TriSoupTest, PolylinesLongerThanAPolygonGoOnInANewOne)
{
    ASSERT_EQ(table->BeginSegment(object, 1, 3), ZTe_OK);
    const int points = MESH_MAX_POLYGON_VERTICES + 10;
    for (int i = 0; i < points; ++i)
        Send(i, 0);
    ASSERT_EQ(table->Connect(object, 1), ZTe_OK);
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(points); ++i)
        Triangle(i, i + 1, i);
    IMeshTriSoupBuild(soup);
    ASSERT_EQ(MeshNumPols(mesh), 2);
    EXPECT_EQ(MeshNumVrts(mesh), points);
    MeshPolygon* first = MeshPolByIndex(mesh, 0);
    MeshPolygon* second = MeshPolByIndex(mesh, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->vertexCount, MESH_MAX_POLYGON_VERTICES);
    EXPECT_EQ(second->vertexCount, points - MESH_MAX_POLYGON_VERTICES + 1);
    EXPECT_EQ(second->vertexList[0], first->vertexList[MESH_MAX_POLYGON_VERTICES - 1]);
}

// --- Mesh items made from other items ---

constexpr uint32_t kUV = ZT_ID4('T', 'X', 'U', 'V');

class MadeFromTest : public IMeshTest
{
protected:
    std::unique_ptr<MaterialGroups> groups;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        ASSERT_EQ(TriSurfStartup(), 1);
        triSurfStarted = true;
        groups = std::make_unique<MaterialGroups>(scene, std::initializer_list<const char*>{"Steel", "Brass"});
    }
    void TearDown() override
    {
        for (void* object : held)
            XObjectRelease(object);
        groups.reset();
        // The modules stop in the reverse order of their starts.
        UndoSysClear();
        CinemaCleanup();
        if (triSurfStarted)
            TriSurfShutdown();
        IMeshTest::TearDown();
    }

    // A triangle surface of the group over the positions and triangles,
    // tagged with the material, with the UV values when given.
    ::testing::AssertionResult AddSurface(TriGroup* g, const std::vector<float>& positions,
                                          const std::vector<int32_t>& triangles, const char* material,
                                          const std::vector<float>& uvs = {})
    {
        TriSurf* s = TriGroupAddSurf(g);
        auto* ifc = s ? static_cast<IZtTriangleSurface*>(TriSurfToExport(s)) : nullptr;
        if (!ifc)
            return ::testing::AssertionFailure() << "no surface";
        held.push_back(ifc);
        const auto vertices = static_cast<int32_t>(positions.size() / 3);
        if (ifc->table->SetSize(ifc, vertices, static_cast<int32_t>(triangles.size() / 3)) != ZTe_OK)
            return ::testing::AssertionFailure() << "SetSize";
        for (int32_t i = 0; i < vertices; ++i)
            memcpy(ifc->table->VectorAccess(ifc, 0, i), &positions[3 * static_cast<size_t>(i)], 3 * sizeof(float));
        for (size_t t = 0; t < triangles.size() / 3; ++t)
            memcpy(ifc->table->TriangleAccess(ifc, static_cast<int32_t>(t)), &triangles[3 * t], 3 * sizeof(int32_t));
        int32_t uv = -1;
        if (!uvs.empty() && ifc->table->AddVector(ifc, kUV, "uv", &uv) != ZTe_OK)
            return ::testing::AssertionFailure() << "AddVector";
        for (int32_t i = 0; uv >= 0 && i < vertices; ++i)
            memcpy(ifc->table->VectorAccess(ifc, uv, i), &uvs[2 * static_cast<size_t>(i)], 2 * sizeof(float));
        TriSurfSetTag(s, kMaterial, material);
        return ::testing::AssertionSuccess();
    }

    CineItem* Replace(CineItem* templateItem, int32_t type)
    {
        CineItem* made = nullptr;
        Step([&] { made = CineItemReplace(templateItem, type); });
        return made;
    }

    // The polygons of the mesh by material.
    static int Tagged(Mesh* mesh, const char* material)
    {
        int n = 0;
        for (int i = 0; i < MeshNumPols(mesh); ++i) {
            const char* tag = PTagGet(MeshPolByIndex(mesh, i), kMaterial);
            n += tag && strcmp(tag, material) == 0;
        }
        return n;
    }

    bool triSurfStarted = false;
    std::vector<void*> held;
};

// A "triSurf" (or an instance of one) converts its group; an item with any
// other surface is frozen bin by bin, with normals, UV values and tags.
TEST_F(MadeFromTest, TriangleSurfacesConvertAndOtherSurfacesFreeze)
{
    CineItem* triSurf = Make(TriGroupItemType());
    ASSERT_MADE(triSurf);
    auto* g = static_cast<TriGroup*>(CineActionWriteCustom2(setup, triSurf, TRISURF_CHAN_SURF));
    ASSERT_MADE(g);
    ASSERT_TRUE(AddSurface(g, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}, "Steel",
                           {0, 0, 1, 0, 0, 1, 1, 1}));
    ASSERT_TRUE(AddSurface(g, {5, 0, 0, 6, 0, 0, 5, 1, 0}, {0, 1, 2}, "Brass"));

    CineItem* converted = Replace(Instance(triSurf), IMESH_TYPE_MESH);
    ASSERT_MADE(converted);
    Mesh* fromGroup = IMeshGetMesh(converted, setup);
    ASSERT_MADE(fromGroup);
    EXPECT_EQ(MeshNumVrts(fromGroup), 7);
    EXPECT_EQ(MeshNumPols(fromGroup), 3);
    EXPECT_EQ(VMapFindPublic(fromGroup, VMAP_NORMAL, "normals", 0), nullptr); // the group has none

    g_standInShown = triSurf;
    const int32_t standIn = SurfaceStandInType();
    ASSERT_GT(standIn, 0);
    CineItem* other = Make(standIn);
    ASSERT_MADE(other);
    CineItem* frozen = Replace(other, IMESH_TYPE_MESH);
    g_standInShown = nullptr;
    ASSERT_MADE(frozen);
    Mesh* mesh = IMeshGetMesh(frozen, setup);
    ASSERT_MADE(mesh);
    EXPECT_EQ(MeshNumVrts(mesh), 7);
    EXPECT_EQ(MeshNumPols(mesh), 3);
    EXPECT_EQ(Tagged(mesh, "Steel"), 2);
    EXPECT_EQ(Tagged(mesh, "Brass"), 1);
    VMap* normals = VMapFindPublic(mesh, VMAP_NORMAL, "normals", 0);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 0);
    ASSERT_TRUE(normals && uv);
    // The corner at (1, 1, 0) keeps its UV values (1, 1).
    bool found = false;
    for (int i = 0; i < MeshNumPols(mesh); ++i) {
        MeshPolygon* polygon = MeshPolByIndex(mesh, i);
        for (int k = 0; k < polygon->vertexCount; ++k) {
            double p[3];
            MeshVertexPos(mesh, polygon->vertexList[k], p);
            if (p[0] != 1.0 || p[1] != 1.0)
                continue;
            const float* value = VMapEval(uv, polygon->vertexList[k], polygon);
            ASSERT_NE(value, nullptr);
            EXPECT_FLOAT_EQ(value[0], 1.0f);
            EXPECT_FLOAT_EQ(value[1], 1.0f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// Freezing a mesh item's own surface goes through its tessellated elements.
TEST_F(MadeFromTest, MeshSurfacesFreezeThroughTheirElements)
{
    CineItem* source = MeshItem(0);
    ASSERT_MADE(source);
    Mesh* stored = Stored(source);
    MeshVertex* v[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_MADE(v[i] = Vertex(stored, i % 2, i / 2));
    MeshPolygon* quad = AddFace(stored, {v[0], v[1], v[3], v[2]});
    ASSERT_MADE(quad);
    PTagSet(quad, kMaterial, "Steel");
    void* surface = CineItemGetActionSurface(source, setup, 0);
    ASSERT_MADE(surface);
    held.push_back(surface);
    Mesh* mesh = MeshCreate();
    ASSERT_MADE(mesh);
    IMeshFreezeSurface(source, surface, mesh);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    EXPECT_EQ(MeshNumPols(mesh), 2); // triangles: the elements send no quad codes
    EXPECT_EQ(Tagged(mesh, "Steel"), 2);
    MeshDestroy(mesh);
}

} // namespace
