// Mesh stacks: cached levels, deform instances over applied meshes, levels
// emptied by events of the mesh below, filter identity and the basis, the
// synthesised filter of a stack, and evaluation errors.
#include <gtest/gtest.h>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/meshinst.h>
#include <quillon/meshstack.h>

#include "mesh_fixture.h"

namespace {

// A legacy filter: a base making a strip of quads, or a modifier moving
// vertex 0 up by one; it counts its calls.
struct Counter
{
    int generated = 0;
    int modified = 0;
};

Mesh* GenerateStrip(void* data)
{
    ++static_cast<Counter*>(data)->generated;
    Mesh* mesh = MeshCreate();
    if (mesh)
        MeshTest::QuadStrip(mesh, 2); // a part-made strip fails the test
    return mesh;
}

void LiftFirst(void* data, Mesh* mesh, void*)
{
    ++static_cast<Counter*>(data)->modified;
    MeshVertex* v = MeshVrtByIndex(mesh, 0);
    double p[3];
    MeshVertexPos(mesh, v, p);
    p[2] += 1.0;
    MeshVertexSet(mesh, v, p);
}

int Same(void* a, void* b)
{
    return a == b;
}

const MeshFilterOps kBase = {nullptr, nullptr, Same, nullptr, nullptr, nullptr, GenerateStrip, nullptr};
const MeshFilterOps kLift = {nullptr, nullptr, Same, nullptr, nullptr, LiftFirst, nullptr, nullptr};

class MeshStackTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        stack = MeshStackCreate();
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        MeshStackDestroy(stack);
        EvalStackPurgeImmediate();
        OneMeshTest::TearDown();
    }

    static double Z(Mesh* m, int index)
    {
        double p[3];
        MeshVertexPos(m, MeshVrtByIndex(m, static_cast<uint32_t>(index)), p);
        return p[2];
    }

    EvalStack* stack = nullptr;
};

TEST_F(MeshStackTest, EvaluatingTwiceRunsEachFilterOnce)
{
    Counter base, lift;
    ASSERT_EQ(MeshStackAddFilter(stack, &kBase, &base, 0), 1);
    ASSERT_EQ(MeshStackAddFilter(stack, &kLift, &lift, 0), 1);
    Mesh* first = MeshStackEvaluate(stack);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Z(first, 0), 1.0);
    EXPECT_EQ(MeshNumPols(first), 2);
    EXPECT_EQ(MeshStackEvaluate(stack), first);
    EXPECT_EQ(base.generated, 1);
    EXPECT_EQ(lift.modified, 1);
    EXPECT_EQ(MeshInstIsDeform(first), 0);
    EXPECT_EQ(MeshStackHasDeform(stack), 0);
}

TEST_F(MeshStackTest, DeformersOverAppliedMeshesMoveOnlyWhatTheyMove)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2));
    Counter lift;
    ASSERT_EQ(MeshStackApplyMesh(stack, mesh, MESHAPPLY_BASE), 1);
    ASSERT_EQ(MeshStackAddFilter(stack, &kLift, &lift, 1), 1);
    EXPECT_EQ(MeshStackHasDeform(stack), 1);
    Mesh* result = MeshStackEvaluate(stack);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(MeshInstIsDeform(result), 1);
    EXPECT_EQ(MeshInstSource(result), mesh);
    EXPECT_EQ(Z(result, 0), 1.0);
    EXPECT_EQ(Z(mesh, 0), 0.0); // the level below is untouched
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(MeshVrtByIndex(result, i), MeshVrtByIndex(mesh, i));
}

TEST_F(MeshStackTest, EventsOfTheMeshBelowEmptyTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    Counter lift;
    ASSERT_EQ(MeshStackApplyMesh(stack, mesh, MESHAPPLY_BASE), 1);
    ASSERT_EQ(MeshStackAddFilter(stack, &kLift, &lift, 0), 1);
    ASSERT_NE(MeshStackEvaluate(stack), nullptr);
    CacheSlot* slot = EvalStackFilterCache(stack);
    ASSERT_NE(CacheSlotData(slot), nullptr);

    // A counted instance locks the mesh below: the level is rebuilt.
    Mesh* counted = MeshInstCreate(mesh, 1);
    EXPECT_EQ(CacheSlotData(slot), nullptr);
    Mesh* rebuilt = MeshStackEvaluate(stack);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(lift.modified, 2);
    EXPECT_EQ(Z(rebuilt, 0), 1.0);
    MeshDestroy(counted);

    // Destroying the mesh below frees the level's instance with it.
    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    ASSERT_NO_FATAL_FAILURE(QuadStrip(other, 1));
    EvalStack* second = MeshStackCreate();
    ASSERT_EQ(MeshStackApplyMesh(second, other, MESHAPPLY_BASE), 1);
    ASSERT_EQ(MeshStackAddFilter(second, &kLift, &lift, 0), 1);
    ASSERT_NE(MeshStackEvaluate(second), nullptr);
    MeshDestroy(other);
    EXPECT_EQ(CacheSlotData(EvalStackFilterCache(second)), nullptr);
    MeshStackDestroy(second);
}

TEST_F(MeshStackTest, ApplyFiltersCompareByMeshAndFlags)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    ASSERT_EQ(MeshStackApplyMesh(stack, mesh, MESHAPPLY_BASE), 1);
    EXPECT_EQ(MeshStackBasis(stack), nullptr); // 0x1003 is not 3
    EvalStack* same = MeshStackCreate();
    ASSERT_EQ(MeshStackApplyMesh(same, mesh, MESHAPPLY_BASE), 1);
    EXPECT_EQ(EvalStackTopRefs(stack), 2); // identical: one shared level
    EvalStack* other = MeshStackCreate();
    ASSERT_EQ(MeshStackApplyMesh(other, mesh, 0), 1);
    EXPECT_EQ(EvalStackTopRefs(other), 1);
    EXPECT_EQ(MeshStackEvaluate(same), mesh);
    MeshStackDestroy(same);
    MeshStackDestroy(other);
}

TEST_F(MeshStackTest, NestedStacksAreSharedBasesAndEmptyStacksAreRefused)
{
    Counter base;
    ASSERT_EQ(MeshStackAddFilter(stack, &kBase, &base, 0), 1);
    Mesh* inner = MeshStackEvaluate(stack);
    // A stack asked for the mesh filter interface is a shared base.
    EvalStack* outer = MeshStackCreate();
    ASSERT_MADE(outer);
    void* exported = EvalStackToExport(stack);
    ASSERT_NE(exported, nullptr);
    void* synth = XObjectQuery(exported, GUIDLookup(MESH_GUID_FILTER));
    XObjectRelease(exported);
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(MeshStackEvaluateObj(synth), inner);
    ASSERT_EQ(MeshStackAddFilter2(outer, synth), 1);
    EXPECT_EQ(MeshStackBasis(outer), outer);
    EXPECT_EQ(MeshStackEvaluate(outer), inner);
    EXPECT_EQ(base.generated, 1);
    MeshStackDestroy(outer);

    EvalStack* empty = MeshStackCreate();
    ASSERT_MADE(empty);
    ZTresult code = ZTe_OK;
    CkptFrame([&] { return MeshStackEvaluate(empty); },
              [&]() -> Mesh* {
                  code = CkptLatchCode();
                  return nullptr;
              });
    EXPECT_EQ(code, ZTe_INVALIDARG);
    MeshStackDestroy(empty);
}

} // namespace
