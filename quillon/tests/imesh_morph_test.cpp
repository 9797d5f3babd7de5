// imesh_morph_test.cpp -- the morph primary and morph instances, the face
// polygons' smoothing settings, and smoothed normals.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/port.h>

#include <quillon/meshinst.h>
#include <quillon/meshvmap.h>

#include "imesh_fixture.h"

namespace {

class MorphTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override
    {
        MeshMorphSetPrimary(0, nullptr);
        MeshDestroy(mesh);
        IMeshTest::TearDown();
    }
    Mesh* mesh = nullptr;
};

int FamilySize(Mesh* mesh)
{
    int count = 0;
    MeshEnumMeshInst(
        mesh,
        [](void* data, Mesh*) {
            ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}

// Counts the virtual-position changes reported on one mesh.
struct VirtualChanges
{
    Mesh* mesh;
    int count = 0;
    static void Hear(void* user, void*, uint32_t code, void* data)
    {
        auto* self = static_cast<VirtualChanges*>(user);
        if (data == self->mesh && code == MESH_CHANGE_VIRTUAL)
            self->count++;
    }
};

TEST_F(MorphTest, WithoutAPrimaryTheMeshIsItsOwnPrimary)
{
    EXPECT_EQ(MeshMorphPrimary(mesh), mesh);
    EXPECT_EQ(FamilySize(mesh), 1); // no instance was made
}

TEST_F(MorphTest, SettingWhatIsSetChangesNothing)
{
    int out = 7;
    Mesh* instance = MeshMorphInstance(mesh, nullptr, nullptr, &out);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(MeshMorphInstance(mesh, nullptr, nullptr, nullptr), instance);
    VirtualChanges changes{instance};
    ASSERT_TRUE(GlobalPortAttach("meshes", &changes, VirtualChanges::Hear));
    MeshMorphSetPrimary(VMAP_MORPH, "pose");
    MeshMorphSetPrimary(VMAP_MORPH, "pose");
    EXPECT_EQ(changes.count, 1);
    MeshMorphSetPrimary(VMAP_SPOT, "pose"); // another type
    EXPECT_EQ(changes.count, 2);
    MeshMorphSetPrimary(VMAP_SPOT, nullptr);
    MeshMorphSetPrimary(VMAP_MORPH, nullptr); // both null
    EXPECT_EQ(changes.count, 3);
    GlobalPortDetach("meshes", &changes);
    EXPECT_EQ(MeshMorphPrimary(mesh), mesh);
}

// A 'MORF' value moves its vertex by the value, a 'SPOT' value puts it
// there; vertices without a value stay.
TEST_F(MorphTest, ThePrimaryMapMovesOnlyTheVerticesItHolds)
{
    MeshVertex* moved = Vertex(mesh, 1, 2, 3);
    MeshVertex* kept = Vertex(mesh, 4, 5, 6);
    ASSERT_TRUE(moved && kept);
    struct Case
    {
        uint32_t type;
        float expected[3];
    };
    for (const Case& c : {Case{VMAP_MORPH, {1, 3, 3}}, Case{VMAP_SPOT, {0, 1, 0}}}) {
        SCOPED_TRACE(c.type);
        VMap* map = VMapFindPublic(mesh, c.type, "pose", 1);
        ASSERT_NE(map, nullptr);
        const float value[3] = {0, 1, 0};
        VMapSet(map, moved, value);
        MeshMorphSetPrimary(c.type, "pose");
        Mesh* primary = MeshMorphPrimary(mesh);
        ASSERT_NE(primary, nullptr);
        EXPECT_NE(primary, mesh);
        const float* p = MeshVertexPosV(primary, moved);
        const float* q = MeshVertexPosV(primary, kept);
        ASSERT_TRUE(p && q);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(p[k], c.expected[k]) << k;
            EXPECT_FLOAT_EQ(q[k], static_cast<float>(4 + k)) << k;
        }
        EXPECT_FLOAT_EQ(MeshVertexPosV(mesh, moved)[1], 2.0f); // the mesh itself stays
    }
}

// Two faces sharing the edge x = 1, the second turned by the angle about it.
struct Hinge
{
    MeshVertex* shared;
    MeshPolygon* flat;
    MeshPolygon* turned;
};

void MakeHinge(Mesh* mesh, double degrees, Hinge* out)
{
    const double a = degrees * M_PI / 180.0;
    const double c = cos(a), s = sin(a);
    MeshVertex* v[6] = {IMeshTest::Vertex(mesh, 0, 0), IMeshTest::Vertex(mesh, 1, 0),
                        IMeshTest::Vertex(mesh, 1, 1), IMeshTest::Vertex(mesh, 0, 1),
                        IMeshTest::Vertex(mesh, 1 + c, 0, s), IMeshTest::Vertex(mesh, 1 + c, 1, s)};
    for (MeshVertex* vertex : v)
        ASSERT_NE(vertex, nullptr);
    out->shared = v[1];
    ASSERT_MADE(out->flat = IMeshTest::AddFace(mesh, {v[0], v[1], v[2], v[3]}));
    ASSERT_MADE(out->turned = IMeshTest::AddFace(mesh, {v[1], v[4], v[5], v[2]}));
}

TEST_F(MorphTest, SmoothedNormalsAverageOnlyNeighboursWithinTheLimit)
{
    struct Case
    {
        double degrees;
        bool shared;
    };
    for (const Case& c : {Case{90.0, false}, Case{30.0, true}}) {
        SCOPED_TRACE(c.degrees);
        Mesh* hinge = MeshCreate();
        ASSERT_NE(hinge, nullptr);
        Hinge h{};
        MakeHinge(hinge, c.degrees, &h);
        VMap* normals = VMapFindPublic(hinge, VMAP_NORMAL, "smooth", 1);
        if (HasFatalFailure() || !normals) {
            MeshDestroy(hinge);
            FAIL();
        }
        EXPECT_EQ(IMeshSmoothNormals(nullptr, hinge, normals, nullptr, nullptr), 1);
        const double a = c.degrees * M_PI / 180.0;
        const double turned[3] = {-sin(a), 0.0, cos(a)};
        double mean[3] = {turned[0], 0.0, 1.0 + turned[2]};
        const double length = sqrt(mean[0] * mean[0] + mean[2] * mean[2]);
        for (double& m : mean)
            m /= length;
        const float* onFlat = VMapEval(normals, h.shared, h.flat);
        const float* onTurned = VMapEval(normals, h.shared, h.turned);
        ASSERT_TRUE(onFlat && onTurned);
        for (int k = 0; k < 3; ++k) {
            const double flatOwn = k == 2 ? 1.0 : 0.0;
            EXPECT_NEAR(onFlat[k], c.shared ? mean[k] : flatOwn, 1e-5) << k;
            EXPECT_NEAR(onTurned[k], c.shared ? mean[k] : turned[k], 1e-5) << k;
        }
        MeshDestroy(hinge);
    }
}

TEST_F(MorphTest, FacesWithoutBinSettingsGetTheDefaultRecord)
{
    Hinge h{};
    ASSERT_NO_FATAL_FAILURE(MakeHinge(mesh, 30.0, &h));
    const FACESmoothing* first = IMeshPolygonSmoothing(mesh, h.flat);
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->amount, 1.0);
    EXPECT_DOUBLE_EQ(first->minCosine, 0.0001);
    EXPECT_EQ(IMeshPolygonSmoothing(mesh, h.turned), first); // one record for the bin
}

} // namespace
