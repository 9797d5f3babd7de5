// tsurf_fromitem_test.cpp -- "triSurf" items made from other items: an
// instance of a "triSurf" shares its group, a mesh (or an instance of one)
// converts, and any other item's surface is sampled bin by bin, one surface
// per bin that gives triangles.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <quillon/imesh.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

#include "surfitem_fixture.h"
#include "mbin_fixture.h"
#include "tsurf_fixture.h"

namespace {

constexpr uint32_t kMATR = 0x4d415452u;
constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kNORM = 0x4e4f524du;

class FromItemTest : public TSurfSceneTest
{
protected:
    // The mesh item module starts first and stops last: the scene database
    // it keeps running holds a default mesh, which goes before the meshes.
    void SetUp() override
    {
        ASSERT_EQ(IMeshStartup(), 1);
        meshStarted = true;
        ASSERT_NO_FATAL_FAILURE(TSurfSceneTest::SetUp());
    }
    void TearDown() override
    {
        TSurfSceneTest::TearDown();
        if (meshStarted)
            IMeshShutdown();
    }

    // A "triSurf" item and its own group in "setup".
    CineItem* Item(TriGroup** out)
    {
        CineItem* item = Make(TriGroupItemType());
        *out = item ? static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF)) : nullptr;
        return *out ? item : nullptr;
    }

    // A surface of the group over the positions and triangles, tagged with
    // the material (null: none).
    IZtTriangleSurface* Surface(TriGroup* g, const std::vector<float>& positions,
                                const std::vector<int32_t>& triangles, const char* material)
    {
        TriSurf* s = TriGroupAddSurf(g);
        auto* ifc = s ? Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s))) : nullptr;
        if (!ifc || !Fill(ifc, positions, triangles))
            return nullptr;
        if (material)
            TriSurfSetTag(s, kMATR, material);
        return ifc;
    }

    // An item of the type made in place of the template (one undo step).
    CineItem* Replace(CineItem* templateItem, int32_t type)
    {
        CineItem* made = nullptr;
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        made = CineItemReplace(templateItem, type);
        UndoBlockEnd();
        return made;
    }

    CineItem* InstanceOf(CineItem* source)
    {
        CineItem* instance = Make(IMESH_TYPE_INSTANCE);
        if (instance) {
            UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
            IInstSetSource(instance, source);
            UndoBlockEnd();
        }
        return instance && IInstGetSource(instance) == source ? instance : nullptr;
    }

    bool meshStarted = false;
};

int32_t FindVector(TriSurf* s, uint32_t type, const char* name)
{
    for (int32_t i = 0; i < TriSurfNumVectors(s); ++i) {
        const char* n = TriSurfVecName(s, i);
        if (TriSurfVecType(s, i) == type && n && strcmp(n, name) == 0)
            return i;
    }
    return -1;
}

// An instance of a "triSurf" item passes its group on; an instance of a
// mesh item converts the mesh.
TEST_F(FromItemTest, InstancesOfTriSurfacesShareTheirGroupAndInstancesOfMeshesConvert)
{
    TriGroup* g = nullptr;
    CineItem* triSurf = Item(&g);
    ASSERT_MADE(triSurf);
    ASSERT_MADE(Surface(g, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, "steel"));
    CineItem* surfInstance = InstanceOf(triSurf);
    ASSERT_MADE(surfInstance);
    CineItem* shared = Replace(surfInstance, TriGroupItemType());
    ASSERT_MADE(shared);
    EXPECT_EQ(TriGroupFromItem(shared, setup), g);

    CineItem* meshItem = Make(IMESH_TYPE_MESH);
    ASSERT_MADE(meshItem);
    auto* mesh = static_cast<Mesh*>(CineActionWriteCustom(setup, meshItem, IMESH_CHAN_MESH));
    ASSERT_MADE(mesh);
    MeshVertex* v[4];
    for (int i = 0; i < 4; ++i) {
        const double p[3] = {double(i % 2), double(i / 2), 0.0};
        ASSERT_MADE(v[i] = MeshNewVertex(mesh, p));
    }
    MeshVertex* quad[4] = {v[0], v[1], v[3], v[2]};
    ASSERT_MADE(MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), 4, quad, 0));
    CineItem* meshInstance = InstanceOf(meshItem);
    ASSERT_MADE(meshInstance);
    CineItem* converted = Replace(meshInstance, TriGroupItemType());
    ASSERT_MADE(converted);
    TriGroup* made = TriGroupFromItem(converted, setup);
    ASSERT_MADE(made);
    EXPECT_NE(made, g);
    ASSERT_EQ(TriGroupCount(made), 1);
    EXPECT_EQ(TriSurfNumVrts(TriGroupByIndex(made, 0)), 4);
    EXPECT_EQ(TriSurfNumTris(TriGroupByIndex(made, 0)), 2);
}

// Any other item is sampled through its bins' render elements: a bin whose
// element gives no triangles adds no surface; the others keep their tags,
// normals and UV maps.
TEST_F(FromItemTest, SampledBinsWithoutTrianglesAddNoSurface)
{
    MaterialGroups groups(scene, {"steel", "brass"});
    TriGroup* g = nullptr;
    CineItem* source = Item(&g);
    ASSERT_MADE(source);
    IZtTriangleSurface* textured = Surface(g, {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0}, {0, 1, 2, 2, 1, 3}, "steel");
    ASSERT_MADE(textured);
    ASSERT_GE(AddValues(textured, kTXUV, "uv", {0, 0, 1, 0, 0, 1, 1, 1}), 0);
    ASSERT_MADE(Surface(g, {5, 0, 0, 6, 0, 0, 5, 1, 0}, {}, "brass")); // vertices only

    g_standInShown = source;
    const int32_t standIn = SurfaceStandInType();
    ASSERT_GT(standIn, 0);
    CineItem* other = Make(standIn);
    ASSERT_MADE(other);
    CineItem* made = Replace(other, TriGroupItemType());
    g_standInShown = nullptr;
    ASSERT_MADE(made);
    TriGroup* out = TriGroupFromItem(made, setup);
    ASSERT_MADE(out);
    ASSERT_NE(out, g);
    ASSERT_EQ(TriGroupCount(out), 1);
    TriSurf* s = TriGroupByIndex(out, 0);
    EXPECT_STREQ(TriSurfGetTag(s, kMATR), "steel");
    EXPECT_EQ(TriSurfNumVrts(s), 4);
    EXPECT_EQ(TriSurfNumTris(s), 2);
    EXPECT_GE(FindVector(s, kNORM, "normals"), 0);
    const int32_t uv = FindVector(s, kTXUV, "uv");
    ASSERT_GE(uv, 0);
    // Each vertex keeps its own UV values: (1, 1) went with (2, 2, 0).
    const float* positions = static_cast<const float*>(AVBGetSystemData(TriSurfVector(s, 0), nullptr, nullptr,
                                                                        nullptr, nullptr));
    const float* uvs = static_cast<const float*>(AVBGetSystemData(TriSurfVector(s, uv), nullptr, nullptr, nullptr,
                                                                  nullptr));
    ASSERT_TRUE(positions && uvs);
    int corner = -1;
    for (int i = 0; i < 4; ++i)
        if (positions[3 * i] == 2.0f && positions[3 * i + 1] == 2.0f)
            corner = i;
    ASSERT_GE(corner, 0);
    EXPECT_FLOAT_EQ(uvs[2 * corner], 1.0f);
    EXPECT_FLOAT_EQ(uvs[2 * corner + 1], 1.0f);
}

} // namespace
