// pvedit_session_test.cpp -- the edit module's counted start, and edit
// sessions: polygon creation and deletion through callbacks, the polygon,
// part and tolerance settings, mesh changes and morphs.
#include <gtest/gtest.h>

#include <ztmesh.h>

#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/meshiface.h>

#include "fault_points.h"
#include "pvedit_fixture.h"

namespace {

TEST(PVEditModule, AFailedFirstStartUndoesItselfAndLaterStartsCount)
{
    // Every allocation of the first start fails in turn: a start that
    // answers 0 leaves nothing started, so the next start is a first start.
    int failed = 0;
    for (long n = 1;; ++n) {
        int started;
        bool fired;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            started = PVEditStartup();
            fired = faults.fired();
        }
        if (started)
            PVEditShutdown();
        else
            ++failed;
        if (!fired) {
            ASSERT_EQ(started, 1);
            break;
        }
    }
    EXPECT_GT(failed, 0);
    ASSERT_EQ(PVEditStartup(), 1);
    ASSERT_EQ(PVEditStartup(), 1);
    PVEditShutdown();
    // Still running: meshes and sessions work until the last stop.
    Mesh* mesh = MeshCreate();
    ASSERT_NE(mesh, nullptr);
    PolEdit* session = PolEditCreate();
    ASSERT_NE(session, nullptr);
    PolEditSetMesh(session, mesh, mesh);
    const double at[3] = {1, 2, 3};
    EXPECT_NE(PolEditNewVertex(session, at), nullptr);
    PolEditDestroy(session);
    MeshDestroy(mesh);
    PVEditShutdown();
}

class SessionTest : public EditTest
{
protected:
    struct Calls
    {
        int made = 0;
        int deleted = 0;
        Mesh* mesh = nullptr;
        void* data = nullptr;
    };
    static MeshPolygon* OnNew(void* data, Mesh* mesh, MeshPolygon* prototype, int count, MeshVertex**, int)
    {
        auto* calls = static_cast<Calls*>(data);
        ++calls->made;
        calls->mesh = mesh;
        calls->data = data;
        // The caller's own record of the polygon: here, a plain face.
        return count == prototype->vertexCount ? prototype : nullptr;
    }
    static void OnDelete(void* data, Mesh* mesh, MeshPolygon*)
    {
        auto* calls = static_cast<Calls*>(data);
        ++calls->deleted;
        calls->mesh = mesh;
    }
};

TEST_F(SessionTest, PolygonCallbacksStandInForTheMeshOnlyWithAPrototype)
{
    MeshVertex* v[3] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 0, 1)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    MeshPolygon* proto = Face({v[0], v[1], v[2]});
    ASSERT_MADE(proto);
    Calls calls;
    PolEditSetNewPolygon(session, OnNew, &calls);
    PolEditSetDelPolygon(session, OnDelete, &calls);

    EXPECT_EQ(PolEditNewPolygon(session, proto, 3, v, 0), proto);
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.mesh, mesh);
    EXPECT_EQ(calls.data, &calls);
    EXPECT_EQ(MeshNumPols(mesh), 1);

    MeshPolygon* plain = PolEditNewPolygon(session, nullptr, 3, v, 0);
    ASSERT_MADE(plain);
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(PolyTypeGetID(plain->type), POLY_FACE);
    EXPECT_FALSE(plain->head.marks & PVEDIT_MARK_NEW);
    EXPECT_EQ(MeshNumPols(mesh), 2);

    // A delete callback that keeps the polygon leaves it in the mesh.
    PolEditDelPolygon(session, plain);
    EXPECT_EQ(calls.deleted, 1);
    EXPECT_EQ(MeshNumPols(mesh), 2);
    PolEditSetDelPolygon(session, nullptr, nullptr);
    PolEditDelPolygon(session, plain);
    EXPECT_EQ(MeshNumPols(mesh), 1);
}

TEST_F(SessionTest, ClearingThePolygonKeepsToleranceAndPart)
{
    QuadStrip(mesh, 1);
    MeshVertex* far[3] = {Vertex(mesh, 10, 10), Vertex(mesh, 14, 10), Vertex(mesh, 10, 14)};
    MeshPolygon* other = Face({far[0], far[1], far[2]});
    ASSERT_MADE(other);
    const int part = PolEditSetPolygon(session, other);
    const double tolerance = PolEditTolerance(session);
    EXPECT_GT(tolerance, 0.0);
    EXPECT_EQ(PolEditSetPolygon(session, nullptr), part);
    EXPECT_EQ(PolEditPolygon(session), nullptr);
    EXPECT_EQ(PolEditTolerance(session), tolerance);
    EXPECT_EQ(session->part, part);
    EXPECT_NE(PolEditSetPolygon(session, MeshPolByIndex(mesh, 0)), part);
}

TEST_F(SessionTest, AnotherEditedMeshRenewsThePartStampsAndKeepsTheTable)
{
    PolEditSetSearch(session, 1, 0.0);
    PolEditSetPart(session, 6);
    MeshVertex* v = PolEditNewVertex(session, P(1, 1).data());
    ASSERT_MADE(v);
    XtraSlot* stamps = session->partStamps;
    ASSERT_NE(stamps, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(XtraFastGet(stamps, &v->head)), 7u);
    VerxNode* root = session->table->root;

    Mesh* other = MeshCreate();
    ASSERT_NE(other, nullptr);
    PolEditSetMesh(session, other, mesh);
    EXPECT_EQ(session->table->root, root);
    EXPECT_EQ(PolEditFindVertex(session, MeshVertexPosV(mesh, v)), v);
    PolEditSetMesh(session, mesh, mesh);
    ASSERT_NE(session->partStamps, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(XtraFastGet(session->partStamps, &v->head)), 0u);
    MeshDestroy(other);
}

TEST_F(SessionTest, AMorphIsSetOnlyForAnInstanceBase)
{
    VMap* morph = VMapFindPublic(mesh, VMAP_MORPH, "smile", 1);
    ASSERT_NE(morph, nullptr);
    PolEditSetMorph(session, morph);
    EXPECT_EQ(session->morph, nullptr);
    EXPECT_TRUE(VPosIsBase(session->vpos));

    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_NE(instance, nullptr);
    PolEditSetMesh(session, instance, instance);
    PolEditSetMorph(session, morph);
    ASSERT_NE(session->morph, nullptr);
    EXPECT_EQ(VMapMesh(session->morph), instance);
    PolEditSetMorph(session, nullptr);
    EXPECT_NE(session->morph, nullptr); // kept, though the source reads no morph
    PolEditSetMesh(session, mesh, mesh);
    EXPECT_EQ(session->morph, nullptr);
    MeshDestroy(instance);
}

TEST_F(SessionTest, ThePolygonAccessorBuildsItsContoursThroughTheEditEngine)
{
    ASSERT_EQ(IZtMeshStartup(), 1);
    void* rw = MeshToExportNEW(mesh, 1);
    ASSERT_NE(rw, nullptr);
    void* polygons = nullptr;
    auto accessor = reinterpret_cast<ZTresult (*)(void*, void**)>(ZT_SLOT(rw, 12));
    EXPECT_EQ(accessor(rw, &polygons), ZTe_OK);
    if (polygons) {
        const IZtPolygonTable* g = *static_cast<const IZtPolygonTable* const*>(polygons);
        // A clockwise outline around a counterclockwise hole, the pairs in
        // mixed order and direction: one polygon, bridged.
        const double outline[4][2] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
        const double hole[4][2] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
        MeshVertex* o[4];
        MeshVertex* h[4];
        for (int i = 0; i < 4; ++i) {
            o[i] = Vertex(mesh, outline[i][0], outline[i][1]);
            h[i] = Vertex(mesh, hole[i][0], hole[i][1]);
        }
        for (int i = 0; i < 4; ++i) {
            if (i == 0)
                g->AddEdge(polygons, h[0], h[1]);
            else
                g->AddEdge(polygons, h[(i + 1) % 4], h[i]);
            if (i % 2)
                g->AddEdge(polygons, o[(i + 1) % 4], o[i]);
            else
                g->AddEdge(polygons, o[i], o[(i + 1) % 4]);
        }
        ZtPolygonID made = nullptr;
        EXPECT_EQ(g->BuildFromEdges(polygons, 0, &made), ZTe_OK);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<MeshPolygon*>(made)->vertexCount, 10);
        XObjectRelease(polygons);
    }
    XObjectRelease(rw);
    IZtMeshShutdown();
}

} // namespace
