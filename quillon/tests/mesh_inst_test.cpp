// Mesh instances: the instance relation and its walks, locking by counted
// instances, reports through a family, reading through and editing a
// source's elements, destruction, merging (with undo) and mesh objects.
#include <algorithm>

#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathgeom.h>

#include "mesh_fixture.h"

namespace {

using Codes = std::vector<uint32_t>;
using MeshInstTest = OneMeshTest;

int Collect(void* data, Mesh* mesh)
{
    static_cast<std::vector<Mesh*>*>(data)->push_back(mesh);
    return static_cast<int>(static_cast<std::vector<Mesh*>*>(data)->size());
}

std::vector<Mesh*> AllMeshes()
{
    std::vector<Mesh*> all;
    MeshEnumMeshes(Collect, &all);
    return all;
}

std::vector<MeshPolygon*> PolygonsOf(Mesh* mesh)
{
    std::vector<MeshPolygon*> out;
    for (int i = 0; i < MeshNumPols(mesh); ++i)
        out.push_back(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
    return out;
}

std::vector<float> PositionOf(Mesh* mesh, MeshVertex* vertex)
{
    float p[3];
    MeshVertexPosF(mesh, vertex, p);
    return {p[0], p[1], p[2]};
}

// Records the undo history, with any number of steps kept.
struct UndoRecording
{
    UndoRecording()
    {
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
    }
    ~UndoRecording() { UndoSysClear(); }
    template <class Fn>
    void Step(Fn&& fn)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        fn();
        UndoBlockEnd();
    }
};

TEST_F(MeshInstTest, InstancesAreListedOnTheRootInCreationOrder)
{
    EXPECT_EQ(MeshInstDelta(mesh), 0xFFFFFFFFu);
    EXPECT_EQ(MeshInstSource(mesh), nullptr);
    EXPECT_EQ(MeshInstRoot(nullptr), nullptr);

    Mesh* a = MeshInstCreate(mesh, 0);
    ASSERT_MADE(a);
    Mesh* b = MeshInstCreate(a, 0); // an instance of an instance
    Mesh* c = MeshInstCreate(mesh, 0);
    ASSERT_MADE(c);
    EXPECT_EQ(MeshInstDelta(a), 0u);
    EXPECT_EQ(MeshInstSource(b), a);
    EXPECT_EQ(MeshInstRoot(b), mesh);

    std::vector<Mesh*> family;
    EXPECT_EQ(MeshEnumMeshInst(mesh, Collect, &family), 4); // the last call's result
    EXPECT_EQ(family, (std::vector<Mesh*>{mesh, a, b, c}));
    family.clear();
    MeshEnumMeshInst(a, Collect, &family); // the instance lists none of its own
    EXPECT_EQ(family, std::vector<Mesh*>{a});

    std::vector<Mesh*> all = AllMeshes();
    const auto at = std::find(all.begin(), all.end(), mesh);
    ASSERT_NE(at, all.end());
    EXPECT_EQ(std::vector<Mesh*>(at, all.end()), (std::vector<Mesh*>{mesh, a, b, c}));

    // An instance takes the current default names as its default tags.
    MeshSetDefaultMaterialName("Steel");
    Mesh* d = MeshInstCreate(mesh, 0);
    ASSERT_MADE(d);
    EXPECT_STREQ(MeshDefaultTag(d, MESH_TAG_MATERIAL), "Steel");
    MeshSetDefaultMaterialName("Default");

    // Both share the root's levels record.
    EXPECT_EQ(PolyTypeGetLevels(b), PolyTypeGetLevels(c));
    EXPECT_EQ(PolyTypeGetLevels(b), PolyTypeGetLevels(mesh));
}

TEST_F(MeshInstTest, CountedInstancesLockTheirSource)
{
    MeshVertex* v[2] = {Vertex(mesh, 0), Vertex(mesh, 1)};
    EventLog log;
    log.AttachMesh(mesh);

    Mesh* first = MeshInstCreate(mesh, 1);
    ASSERT_MADE(first);
    Mesh* second = MeshInstCreate(mesh, 1);
    ASSERT_MADE(second);
    EXPECT_EQ(log.Codes("mesh"), Codes{MESH_NOTIFY_LOCKED});
    EXPECT_EQ(MeshIsLocked(mesh), 1);
    EXPECT_EQ(MeshIsLocked(first), 0);

    // The locked source still answers an element freed in its open batch.
    MeshBatchBegin(mesh);
    MeshFreeVertex(mesh, v[0]);
    EXPECT_EQ(MeshNumVrts(mesh), 1);
    EXPECT_EQ(MeshVrtByIndex(mesh, 0), v[0]);
    MeshBatchEnd(mesh);
    EXPECT_EQ(MeshVrtByIndex(mesh, 0), v[1]);

    log.events.clear();
    MeshDestroy(second);
    EXPECT_TRUE(log.Codes("mesh").empty());
    MeshDestroy(first);
    EXPECT_EQ(log.Codes("mesh"), Codes{MESH_NOTIFY_UNLOCKED});
    EXPECT_EQ(MeshIsLocked(mesh), 0);
}

TEST_F(MeshInstTest, ReportsReachUncountedInstancesBeforeTheRoot)
{
    Mesh* plain = MeshInstCreate(mesh, 0);
    ASSERT_MADE(plain);
    Mesh* counted = MeshInstCreate(mesh, 1);
    ASSERT_MADE(counted);
    EventLog log;
    log.AttachGlobal("meshes");
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    std::vector<void*> order;
    for (const EventLog::Event& e : log.events)
        order.push_back(e.data);
    EXPECT_EQ(order, (std::vector<void*>{plain, mesh}));
    EXPECT_EQ(MeshInstDelta(plain), 0u); // passing a report on leaves the instance's delta alone
    (void)counted;
}

TEST_F(MeshInstTest, AFreshInstanceReadsThroughItsSource)
{
    MeshVertex* a = Vertex(mesh, 0);
    ASSERT_MADE(a);
    MeshVertex* b = Vertex(mesh, 1);
    ASSERT_MADE(b);
    MeshVertex* c = Vertex(mesh, 0, 1);
    ASSERT_MADE(c);
    MeshPolygon* face = AddFace(mesh, {a, b, c});
    ASSERT_MADE(face);
    VMap* weights = VMapCreate(mesh, VMAP_WEIGHT);
    const float one = 1.0f;
    VMapSet(weights, a, &one);

    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    EXPECT_EQ(MeshIsEmpty(instance), 0);
    EXPECT_EQ(MeshNumVrts(instance), 3);
    EXPECT_EQ(MeshPolByIndex(instance, 0), face);
    EXPECT_EQ(MeshIsVirtualized(instance), 0);
    EXPECT_EQ(MeshIsVirtualized(mesh), 0);

    // Moving a point gives the instance only its own positions.
    const double moved[3] = {5, 5, 5};
    MeshVertexSet(instance, b, moved);
    EXPECT_EQ(PositionOf(instance, b), (std::vector<float>{5, 5, 5}));
    EXPECT_EQ(PositionOf(mesh, b), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(PositionOf(instance, a), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(MeshIsVirtualized(instance), 1);

    // Unsetting a value of the source hides it in the instance only.
    VMap* mine = VMapFindInst(instance, weights, 1);
    ASSERT_NE(mine, weights);
    VMapUnset(mine, a);
    EXPECT_EQ(VMapGet(mine, a), nullptr);
    ASSERT_NE(VMapGet(weights, a), nullptr);
    EXPECT_EQ(*VMapGet(weights, a), 1.0f);

    // Its own polygon list makes it more than a set of positions.
    ASSERT_MADE(AddFace(instance, {a, c, b}));
    EXPECT_EQ(MeshIsVirtualized(instance), 0);
    EXPECT_EQ(MeshNumPols(instance), 2);
    EXPECT_EQ(MeshNumPols(mesh), 1);
}

TEST_F(MeshInstTest, EditingSharedElementsLeavesTheSourceAlone)
{
    MeshVertex* v[4] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    ASSERT_MADE(quad);
    PTagSet(quad, MESH_TAG_SMOOTHING, "a");
    quad->head.sysFlags |= 0x3;
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);

    // A shared vertex freed in the instance.
    MeshBatchBegin(instance);
    MeshFreeVertex(instance, v[3]);
    EXPECT_EQ(MeshNumVrts(instance), 3);
    MeshBatchEnd(instance);
    EXPECT_EQ(MeshNumVrts(instance), 3);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    EXPECT_EQ(MeshVrtByIndex(mesh, 3), v[3]);
    EXPECT_FALSE(v[3]->head.sysFlags & MESH_SYS_DEAD);

    // An edit copy of a shared polygon.
    MeshPolygon* copy = MeshEditPolygon(instance, quad);
    ASSERT_NE(copy, quad);
    EXPECT_EQ(copy->type, quad->type);
    EXPECT_EQ(copy->sourcePolygon, quad);
    EXPECT_EQ(std::vector<MeshVertex*>(copy->vertexList, copy->vertexList + 4),
              std::vector<MeshVertex*>(quad->vertexList, quad->vertexList + 4));
    EXPECT_STREQ(PTagGet(copy, MESH_TAG_SMOOTHING), "a");
    EXPECT_STREQ(PTagGet(copy, MESH_TAG_MATERIAL), "Default");
    EXPECT_EQ(copy->head.sysFlags & 0xFF, 0x3);
    EXPECT_EQ(MeshNumPols(instance), 1);
    EXPECT_EQ(MeshPolByIndex(instance, 0), copy);
    EXPECT_EQ(MeshPolByIndex(mesh, 0), quad);
    EXPECT_EQ(MeshEditPolygon(instance, copy), copy);
}

TEST_F(MeshInstTest, ExtraDataAddedWhileAnInstanceHidesAPolygonReachesIt)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    MeshBatchBegin(instance);
    MeshEditPolygon(instance, quad); // the source's quad is dead-flagged until the batch closes
    MeshGNValidate(mesh);            // a new slot on the family's polygons
    MeshBatchEnd(instance);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    const float* normal = MeshPolyGeoNormal(MeshGNValidate(mesh), quad);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal[2], 1.0f);
}

TEST_F(MeshInstTest, DestroyingAMeshDestroysTheInstancesMadeFromIt)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2));
    const size_t before = AllMeshes().size();
    Mesh* a = MeshInstCreate(mesh, 1);
    ASSERT_MADE(a);
    Mesh* b = MeshInstCreate(a, 0);
    ASSERT_MADE(b);
    ASSERT_MADE(MeshInstCreate(b, 1));
    ASSERT_MADE(MeshInstCreate(mesh, 0));
    EXPECT_EQ(AllMeshes().size(), before + 4);

    // An intermediate instance takes the ones made from it along.
    MeshDestroy(b);
    EXPECT_EQ(AllMeshes().size(), before + 2);
    EXPECT_EQ(MeshIsLocked(a), 0);

    Mesh* root = MeshCreate();
    ASSERT_MADE(root);
    Mesh* r1 = MeshInstCreate(root, 1);
    ASSERT_MADE(r1);
    ASSERT_MADE(MeshInstCreate(r1, 0));
    MeshDestroy(root);
    EXPECT_EQ(AllMeshes().size(), before + 2);
}

TEST_F(MeshInstTest, MergingGivesTheSourceTheEditsAndUndoTakesThemBack)
{
    MeshVertex* v[6] = {Vertex(mesh, 0),    Vertex(mesh, 1),    Vertex(mesh, 2),
                        Vertex(mesh, 0, 1), Vertex(mesh, 1, 1), Vertex(mesh, 2, 1)};
    MeshPolygon* edited = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    ASSERT_MADE(edited);
    MeshPolygon* deleted = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    ASSERT_MADE(deleted);
    MeshPolygon* kept = AddFace(mesh, {v[0], v[4], v[3]});
    ASSERT_MADE(kept);
    const std::vector<MeshPolygon*> before = PolygonsOf(mesh);

    UndoRecording undo;
    Mesh* instance = MeshInstCreate(mesh, 1);
    ASSERT_MADE(instance);
    MeshPolygon* copy = MeshEditPolygon(instance, edited);
    PTagSet(copy, MESH_TAG_MATERIAL, "Glass");
    copy->vertexList[2] = v[5];
    MeshFreePolygon(instance, deleted);
    MeshVertex* extra = Vertex(instance, 3, 3);
    ASSERT_MADE(extra);
    MeshPolygon* added = AddFace(instance, {v[2], extra, v[5]});
    ASSERT_MADE(added);
    MeshChangeEvent(instance, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);

    EventLog log;
    log.AttachMesh(mesh);
    undo.Step([&] { MeshInstMerge(instance); });
    const std::vector<MeshPolygon*> merged = PolygonsOf(mesh);
    // The source takes the instance's order: the edit copy came after kept.
    EXPECT_EQ(merged, (std::vector<MeshPolygon*>{kept, edited, added}));
    EXPECT_STREQ(PTagGet(edited, MESH_TAG_MATERIAL), "Glass"); // in the source's own record
    EXPECT_EQ(edited->vertexList[2], v[5]);
    EXPECT_EQ(added->head.mesh, mesh);
    EXPECT_EQ(extra->head.mesh, mesh);
    EXPECT_EQ(PositionOf(mesh, extra), (std::vector<float>{3, 3, 0}));
    EXPECT_EQ(MeshNumVrts(mesh), 7);
    EXPECT_EQ(MeshIsLocked(mesh), 0);
    for (MeshPolygon* p : merged)
        EXPECT_FALSE(p->head.sysFlags & (MESH_SYS_DEAD | MESH_SYS_EDITCOPY));
    const Codes reported = log.Codes("mesh");
    EXPECT_TRUE(
        std::any_of(reported.begin(), reported.end(), [](uint32_t code) { return (code & 0x3) == 0x3; }));

    UndoSysUndo(0);
    EXPECT_EQ(PolygonsOf(mesh), before);
    EXPECT_STREQ(PTagGet(edited, MESH_TAG_MATERIAL), "Default");
    EXPECT_EQ(edited->vertexList[2], v[4]);
    EXPECT_EQ(MeshNumVrts(mesh), 6);

    UndoSysRedo(0);
    EXPECT_EQ(PolygonsOf(mesh), merged);
    EXPECT_STREQ(PTagGet(edited, MESH_TAG_MATERIAL), "Glass");
}

TEST_F(MeshInstTest, MergingIntoAnInstanceLeavesTheRootAlone)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    Mesh* middle = MeshInstCreate(mesh, 0);
    ASSERT_MADE(middle);
    Mesh* top = MeshInstCreate(middle, 0);
    ASSERT_MADE(top);
    PTagSet(MeshEditPolygon(top, quad), MESH_TAG_MATERIAL, "Glass");

    UndoRecording undo;
    undo.Step([&] { MeshInstMerge(top); });
    EXPECT_STREQ(PTagGet(quad, MESH_TAG_MATERIAL), "Default");
    MeshPolygon* mine = MeshPolByIndex(middle, 0);
    ASSERT_NE(mine, quad);
    EXPECT_EQ(mine->head.mesh, middle);
    EXPECT_STREQ(PTagGet(mine, MESH_TAG_MATERIAL), "Glass");
    EXPECT_EQ(MeshPolByIndex(mesh, 0), quad);

    UndoSysUndo(0);
    EXPECT_EQ(MeshPolByIndex(middle, 0), quad);
    EXPECT_EQ(MeshNumPols(middle), 1);
}

TEST_F(MeshInstTest, MergedMapValuesFollowTheirElements)
{
    MeshVertex* v[4] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    ASSERT_MADE(quad);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float corner[2] = {0.25f, 0.5f};
    VMapPSet(uv, v[0], quad, corner);

    UndoRecording undo;
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    const double moved[3] = {0, 0, 7};
    MeshVertexSet(instance, v[0], moved);
    MeshPolygon* copy = MeshEditPolygon(instance, quad);
    const float other[2] = {0.75f, 1.0f};
    VMapPSet(VMapFindInst(instance, uv, 1), v[1], copy, other);
    undo.Step([&] { MeshInstMerge(instance); });

    EXPECT_EQ(PositionOf(mesh, v[0]), (std::vector<float>{0, 0, 7}));
    ASSERT_NE(VMapPGet(uv, v[1], quad), nullptr); // keyed by the source's polygon
    EXPECT_EQ(VMapPGet(uv, v[1], quad)[0], 0.75f);
    EXPECT_EQ(VMapPGet(uv, v[0], quad)[1], 0.5f);
    EXPECT_EQ(VMapCount(mesh, VMAP_TEXTURE), 1);

    UndoSysUndo(0);
    EXPECT_EQ(PositionOf(mesh, v[0]), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(VMapPGet(uv, v[1], quad), nullptr);
}

TEST_F(MeshInstTest, RemovedElementsTakeTheirValuesAlong)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2)); // vertices 4 and 5 belong to the right quad only
    MeshPolygon* right = MeshPolByIndex(mesh, 1);
    MeshVertex* lone = MeshVrtByIndex(mesh, 4);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float value[2] = {0.5f, 0.5f};
    VMapPSet(uv, lone, right, value);
    VMapSet(uv, lone, value);

    UndoRecording undo;
    Mesh* instance = MeshInstCreate(mesh, 1);
    ASSERT_MADE(instance);
    MeshBatchBegin(instance);
    MeshFreePolygon(instance, right);
    MeshFreeVertex(instance, lone);
    MeshFreeVertex(instance, MeshVrtByIndex(mesh, 5));
    MeshBatchEnd(instance);
    undo.Step([&] { MeshInstMerge(instance); });
    EXPECT_EQ(MeshNumVrts(mesh), 4);
    EXPECT_EQ(MeshNumPols(mesh), 1);
    EXPECT_EQ(VMapNumEntries(uv), 0); // no value is left keyed by a removed element

    UndoSysUndo(0);
    EXPECT_EQ(MeshNumVrts(mesh), 6);
    EXPECT_EQ(MeshPolByIndex(mesh, 1), right);
    ASSERT_NE(VMapPGet(uv, lone, right), nullptr);
    EXPECT_EQ(VMapPGet(uv, lone, right)[0], 0.5f);
    EXPECT_EQ(PositionOf(mesh, lone), (std::vector<float>{2, 0, 0}));
    UndoSysRedo(0);
    EXPECT_EQ(MeshNumVrts(mesh), 4);
}

TEST_F(MeshInstTest, AMergedStrokeBecomesAFreshViewOfItsSource)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshVertex* moved = MeshVrtByIndex(mesh, 1);
    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);
    const double to[3] = {0, 2, 0};
    MeshVertexSet(stroke, moved, to);
    MeshChangeEvent(stroke, MESH_CHANGE_VIRTUAL);
    MeshStrokeMerge(stroke);
    EXPECT_EQ(PositionOf(mesh, moved), (std::vector<float>{0, 2, 0}));
    EXPECT_EQ(PositionOf(stroke, moved), (std::vector<float>{0, 2, 0}));
    EXPECT_EQ(MeshIsVirtualized(stroke), 0);
    EXPECT_EQ(MeshNumPols(stroke), 1);
    EXPECT_EQ(MeshInstSource(stroke), mesh);

    // It reads its source again: later changes of the source show through.
    const double again[3] = {0, 3, 0};
    MeshVertexSet(mesh, moved, again);
    EXPECT_EQ(PositionOf(stroke, moved), (std::vector<float>{0, 3, 0}));
}

TEST_F(MeshInstTest, MeshObjectsCarryTheirMesh)
{
    void* readable = MeshToExport(mesh, 0);
    void* writable = MeshToExport(mesh, 1);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(MeshFromExport(readable), mesh);
    EXPECT_EQ(MeshFromExport(writable), mesh);
    EXPECT_EQ(MeshFromExport(nullptr), nullptr);
    XObjectRelease(readable);
    XObjectRelease(writable);
    EXPECT_EQ(MeshExport(mesh, "no-such-saver", "/tmp/never.written", 0), ZTe_NOTFOUND);
}

} // namespace
