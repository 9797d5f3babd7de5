// imesh_module_test.cpp -- the mesh item module's start and stop, its item
// types and channels, the "meshInst" graph, the mesh stack of the "mesh"
// channel, and the lookup of the item that owns a mesh.
#include <gtest/gtest.h>

#include <fault_points.h>

#include <string>

#include <sollum/exotype.h>

#include <quillon/eval.h>
#include <quillon/itemtype.h>
#include <quillon/meshinst.h>
#include <quillon/tsurf.h>

#include "imesh_fixture.h"

namespace {

using IMeshTypesTest = IMeshTest;

TEST_F(IMeshTypesTest, TypesChannelsAndGraphAreRegistered)
{
    struct Row
    {
        const char* name;
        int32_t code;
        int createOK;
    };
    for (const Row& r : {Row{"mesh", 4, 1}, Row{"meshInst", 7, 0}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CineLookupType(r.name), r.code);
        EXPECT_EQ(CineLookupSuper(r.code), ILOC_TYPE_LOCATOR);
        EXPECT_NE(CineTypeIsMask(r.code), 0);
        EXPECT_EQ(CineTypeCreateOK(r.code) != 0, r.createOK != 0);
    }
    CineItem* item = Make(IMESH_TYPE_MESH);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(CineChannelCount(item), 26);
    struct Channel
    {
        int32_t index;
        const char* name;
        const char* type;
    };
    for (const Channel& c : {Channel{23, "curves", "boolean"}, Channel{24, "radius", "distance"},
                             Channel{25, "mesh", "mesh"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CineItemLookupChannel(item, c.name), c.index);
        CineChannelInfo info = {};
        ASSERT_TRUE(CineChannelGetInfo(item, c.index, &info));
        ASSERT_NE(info.valueType, nullptr);
        EXPECT_STREQ(static_cast<ExoType*>(info.valueType)->name, c.type);
    }
    EXPECT_STREQ(static_cast<ExoType*>(CineChannelEvalType(item, IMESH_CHAN_MESH))->name, "evalstack");
    EXPECT_EQ(CineActionValueInt(setup, item, IMESH_CHAN_CURVES, 0.0), 0);
    EXPECT_DOUBLE_EQ(CineActionValue(setup, item, IMESH_CHAN_RADIUS, 0.0), 0.05);
    EXPECT_EQ(Make(IMESH_TYPE_INSTANCE) ? CineChannelCount(Make(IMESH_TYPE_INSTANCE)) : -1, 23);

    CinemaGraph* graph = CinemaGraphLookup(scene, IMESH_GRAPH_INSTANCE);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(CinemaGraphType(graph), 17u);
}

// A second start only counts; the module keeps working until the last stop.
TEST_F(IMeshTypesTest, StartsAreCounted)
{
    ASSERT_EQ(IMeshStartup(), 1);
    IMeshShutdown();
    EXPECT_EQ(CineLookupType("mesh"), IMESH_TYPE_MESH);
    CineItem* item = MeshItem(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(IMeshGetItem(IMeshGetMesh(item, setup), nullptr), item);
}

// A start that fails at an allocation answers 0 and leaves nothing behind:
// the next start registers everything once. (The first points and then a
// spread over the rest: every point takes a whole start and stop.)
TEST(IMeshStartTest, AFailedAllocationOfTheStartLeavesNothing)
{
    long total = 0;
    {
        FaultPoints counting(FaultKind::Alloc, 0);
        ASSERT_EQ(IMeshStartup(), 1);
        total = FaultPoints::count();
    }
    IMeshShutdown();
    ASSERT_GT(total, 0);
    const long stride = total > 160 ? total / 80 : 1;
    for (long n = 1; n <= total; n += n < 40 ? 1 : stride) {
        SCOPED_TRACE(n);
        int ok = 0;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            ok = IMeshStartup();
        }
        if (ok) {
            IMeshShutdown();
            continue; // a step that may fail absorbed it
        }
        ASSERT_EQ(IMeshStartup(), 1);
        EXPECT_EQ(CineLookupType("meshInst"), IMESH_TYPE_INSTANCE);
        int clients = 0;
        for (int i = 0; i < CinemaIOClientCount(); ++i)
            clients += std::string(CinemaIOClientName(i)) == "mesh";
        EXPECT_EQ(clients, 1);
        IMeshShutdown();
    }
}

// The triangle surfaces started before the mesh items and stopped after
// them: the scene database's last stop frees the "mesh" channel's default
// mesh while the meshes still run.
TEST(IMeshStartTest, MeshItemsStartedInsideTheTriangleSurfacesStopCleanly)
{
    ASSERT_EQ(TriSurfStartup(), 1);
    ASSERT_EQ(IMeshStartup(), 1);
    IMeshShutdown();
    TriSurfShutdown();
    // Once more, with the mesh items' start failing part-way.
    ASSERT_EQ(TriSurfStartup(), 1);
    {
        FaultPoints faults(FaultKind::Alloc, 200);
        if (IMeshStartup())
            IMeshShutdown();
    }
    TriSurfShutdown();
}

using IMeshItemTest = IMeshTest;

// The "mesh" channel evaluates to a mesh stack whose base is the stored mesh.
TEST_F(IMeshItemTest, TheMeshChannelEvaluatesToAStackOverTheStoredMesh)
{
    CineItem* item = MeshItem(4);
    ASSERT_NE(item, nullptr);
    Mesh* stored = IMeshGetMesh(item, setup);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(MeshNumVrts(stored), 4);
    EXPECT_EQ(IMeshAutoMesh(item), stored); // "edit" shows what "setup" holds

    CineEval* eval = CineEvalCreate(scene);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, setup);
    CineEvalSetTime(eval, 0.0);
    CinemaEvaluate(eval);
    Mesh* evaluated = IMeshGetEvalMesh(item, eval);
    ASSERT_NE(evaluated, nullptr);
    EXPECT_EQ(MeshNumVrts(evaluated), 4);
    EXPECT_EQ(MeshNumPols(evaluated), 1);
    CineEvalDestroy(eval);
}

// The item of a mesh: its stored mesh, an instance of it, or nothing.
TEST_F(IMeshItemTest, TheItemOfAMeshIsFoundThroughInstancesOfItsStoredMesh)
{
    CineItem* first = MeshItem(3);
    CineItem* second = MeshItem(5);
    ASSERT_TRUE(first && second);
    Mesh* stored = IMeshGetMesh(second, setup);
    Mesh* instance = MeshInstCreate(stored, 0);
    Mesh* unrelated = MeshCreate();
    ASSERT_TRUE(instance && unrelated);
    EXPECT_EQ(IMeshGetItem(IMeshGetMesh(first, setup), nullptr), first);
    EXPECT_EQ(IMeshGetItem(instance, nullptr), second);
    EXPECT_EQ(IMeshGetItem(instance, scene), second);
    EXPECT_EQ(IMeshGetItem(unrelated, nullptr), nullptr);
    EXPECT_EQ(IMeshGetItem(nullptr, nullptr), nullptr);
    MeshDestroy(unrelated);
    MeshDestroy(instance);
}

} // namespace
