// imesh_inst_test.cpp -- mesh instances: sources resolved to their roots,
// links of duplicates and copies (alone, with their mesh, in deeply nested
// batches), items made in place of others, and the scene services' instance
// slots.
#include <gtest/gtest.h>

#include <vector>

#include <ztscene.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/itemiface.h>

#include "imesh_fixture.h"

namespace {

using InstanceTest = IMeshTest;

std::vector<CineItem*> InstancesOf(CineItem* item)
{
    std::vector<CineItem*> out;
    for (int i = 0; i < IMeshInstCount(item); ++i)
        out.push_back(IMeshInstByIndex(item, i));
    return out;
}

TEST_F(InstanceTest, SourcesResolveToTheRootAndOnlyMeshesCanBeRoots)
{
    CineItem* mesh = MeshItem(3);
    ASSERT_NE(mesh, nullptr);
    CineItem* first = Instance(mesh);
    CineItem* second = Make(IMESH_TYPE_INSTANCE);
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    ASSERT_TRUE(first && second && camera);
    EXPECT_EQ(IInstGetSource(first), mesh);

    Step([&] { IInstSetSource(second, first); }); // an instance of an instance
    EXPECT_EQ(IInstGetSource(second), mesh);
    // The links are undoable scene data.
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(IInstGetSource(second), nullptr);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(IInstGetSource(second), mesh);
    EXPECT_EQ(InstancesOf(mesh), (std::vector<CineItem*>{first, second}));
    EXPECT_EQ(IMeshInstCount(first), 0);

    for (CineItem* refused : {camera, static_cast<CineItem*>(nullptr)}) {
        Step([&] { IInstSetSource(second, refused); });
        EXPECT_EQ(IInstGetSource(second), mesh);
    }
    EXPECT_EQ(IInstGetSource(mesh), nullptr);
    EXPECT_EQ(IMeshInstByIndex(mesh, 2), nullptr);
}

// A duplicate of a mesh is an instance of it; an instance copied together
// with its mesh shows the mesh's copy, one copied alone the same mesh, also
// inside batches nested deeper than eight.
TEST_F(InstanceTest, CopiedInstancesFollowTheirMeshIntoTheCopy)
{
    CineItem* mesh = MeshItem(3);
    ASSERT_NE(mesh, nullptr);
    CineItem* duplicate = nullptr;
    Step([&] { duplicate = CineItemDuplicate(mesh, 0); });
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(CineItemType(duplicate), IMESH_TYPE_INSTANCE);
    EXPECT_EQ(IInstGetSource(duplicate), mesh);

    CineItem* meshCopy = nullptr;
    CineItem* together = nullptr;
    Step([&] {
        CinemaCopyBegin(scene, nullptr);
        meshCopy = CineItemCopy(mesh, 0);
        together = CineItemCopy(duplicate, 0);
        CinemaCopyEnd(scene);
    });
    ASSERT_TRUE(meshCopy && together);
    EXPECT_EQ(IInstGetSource(together), meshCopy);
    EXPECT_EQ(InstancesOf(meshCopy), (std::vector<CineItem*>{together}));

    for (int depth : {0, 12}) {
        SCOPED_TRACE(depth);
        CineItem* alone = nullptr;
        for (int i = 0; i < depth; ++i)
            Cinema_OutEvent(scene, CINEV_BEGIN, scene);
        Step([&] { alone = CineItemCopy(together, 0); });
        for (int i = 0; i < depth; ++i)
            Cinema_OutEvent(scene, CINEV_END, scene);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(IInstGetSource(alone), meshCopy);
    }
}

// A mesh item made in place of an instance takes the source's stored mesh;
// one made in place of a mesh takes over its instances.
TEST_F(InstanceTest, ItemsMadeInPlaceOfOthersTakeMeshAndInstances)
{
    CineItem* mesh = MeshItem(5);
    ASSERT_NE(mesh, nullptr);
    CineItem* instance = Instance(mesh);
    ASSERT_NE(instance, nullptr);

    CineItem* fromInstance = nullptr;
    Step([&] { fromInstance = CineItemReplace(instance, IMESH_TYPE_MESH); });
    ASSERT_NE(fromInstance, nullptr);
    Mesh* copied = IMeshGetMesh(fromInstance, setup);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, IMeshGetMesh(mesh, setup));
    EXPECT_EQ(MeshNumVrts(copied), 5);
    EXPECT_EQ(MeshNumPols(copied), 1);

    CineItem* fromMesh = nullptr;
    Step([&] { fromMesh = CineItemReplace(mesh, IMESH_TYPE_MESH); });
    ASSERT_NE(fromMesh, nullptr);
    EXPECT_EQ(IInstGetSource(instance), fromMesh);
    EXPECT_EQ(IMeshInstCount(mesh), 0);
}

// The scene services answer an instance's source and an item's instances.
TEST_F(InstanceTest, SceneServicesAnswerSourcesAndInstances)
{
    ASSERT_EQ(IZtItemStartup(), 1);
    CineItem* mesh = MeshItem(3);
    ASSERT_NE(mesh, nullptr);
    CineItem* instance = Instance(mesh);
    ASSERT_NE(instance, nullptr);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);
    void* three = XObjectQuery(global, GUIDLookup(ZT_GUID_SCENESERVICE));
    void* two = XObjectQuery(global, GUIDLookup(ZT_GUID_SCENESERVICE2));
    ASSERT_TRUE(three && two);
    const auto* s3 = *static_cast<const IZtSceneServiceTable* const*>(three);
    const auto* s2 = *static_cast<const IZtSceneService2Table* const*>(two);
    void* meshObject = CineItemAsXObject(mesh);
    void* instanceObject = CineItemAsXObject(instance);

    void* out = nullptr;
    EXPECT_EQ(s3->MeshInstanceSource(three, instanceObject, &out), ZTe_OK);
    EXPECT_EQ(XObjectPtr(out), mesh);
    XObjectRelease(out);
    EXPECT_EQ(s2->MeshInstanceSource(two, meshObject, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s3->MeshInstanceCount(three, meshObject), 1);
    EXPECT_EQ(s2->MeshInstanceCount(two, meshObject), 1);
    EXPECT_EQ(s2->MeshInstanceByIndex(two, meshObject, 0, &out), ZTe_OK);
    EXPECT_EQ(XObjectPtr(out), instance);
    XObjectRelease(out);
    EXPECT_EQ(s3->MeshInstanceByIndex(three, meshObject, 1, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    XObjectRelease(three);
    XObjectRelease(two);
    XObjectRelease(global);
    IZtItemShutdown();
}

} // namespace
