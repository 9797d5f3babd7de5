// Vertex maps: one-per-mesh types, keys of the three kinds, the assign
// rules, counting, public names and their undoable announcements, virtual
// maps, and the values that go with dead elements.
#include <fault_points.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/undo.h>

#include "mesh_fixture.h"

namespace {

using Codes = std::vector<uint32_t>;

class MeshVMapTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        a = Vertex(mesh, 0);
        b = Vertex(mesh, 1);
        c = Vertex(mesh, 1, 1);
        polygon = AddFace(mesh, {a, b, c});
    }
    MeshVertex *a = nullptr, *b = nullptr, *c = nullptr;
    MeshPolygon* polygon = nullptr;
};

const float kHalf[4] = {0.5f, 0.5f, 0.5f, 0.5f};
const float kOne[4] = {1, 1, 1, 1};

TEST_F(MeshVMapTest, OnePerMeshTypesAnswerTheMapTheMeshHas)
{
    VMap* positions = VMapCreate(mesh, VMAP_POSITION);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(VMapCreate(mesh, VMAP_POSITION), positions);
    EXPECT_EQ(VMapMesh(positions), mesh);
    EXPECT_EQ(VMapType(positions), VMAP_POSITION);
    EXPECT_EQ(VMapFlags(positions), 0x9u);
    EXPECT_EQ(VMapDimension(positions), 3);
    EXPECT_EQ(VMapNumEntries(positions), 3);
    EXPECT_EQ(VMapCreate(mesh, ZT_ID4('N', 'O', 'N', 'E')), nullptr);

    // The subdivision types gave the mesh its edge-weight map.
    VMap* weights = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 0);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(VMapCreate(mesh, VMAP_SUBDIV), weights);
    EXPECT_NE(VMapCreate(mesh, VMAP_WEIGHT), VMapCreate(mesh, VMAP_WEIGHT)); // not one per mesh
}

TEST_F(MeshVMapTest, EdgeKeysMatchInEitherOrder)
{
    VMap* edges = VMapCreate(mesh, VMAP_SUBDIV);
    ASSERT_MADE(edges);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    ASSERT_MADE(uv);
    VMapESet(edges, a, b, kHalf);
    VMapESet(uv, a, b, kHalf);
    ASSERT_NE(VMapEGet(edges, b, a), nullptr);
    EXPECT_EQ(VMapEGet(edges, b, a)[0], 0.5f);
    EXPECT_EQ(VMapEGet(uv, b, a), nullptr);
    EXPECT_NE(VMapEGet(uv, a, b), nullptr);
    EXPECT_NE(VMapEdgeEval(uv, b, a), nullptr); // tries both orders
    EXPECT_EQ(VMapEval(edges, a, polygon), nullptr);

    // Assigning an edge value keeps it in an edge map.
    VMapEdgeAssign(edges, b, c, kOne);
    ASSERT_NE(VMapEGet(edges, c, b), nullptr);
    EXPECT_EQ(VMapEGet(edges, c, b)[0], 1.0f);
    // Elsewhere it moves the value to the given order.
    VMapESet(uv, c, b, kOne);
    VMapEdgeAssign(uv, b, c, kHalf);
    EXPECT_NE(VMapEGet(uv, b, c), nullptr);
    EXPECT_EQ(VMapEGet(uv, c, b), nullptr);
}

TEST_F(MeshVMapTest, AssignStoresOnlyWhatDiffersFromTheContinuousValue)
{
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    ASSERT_MADE(uv);
    VMapAssign(uv, a, polygon, kHalf); // no value yet: the continuous one
    EXPECT_EQ(VMapNumEntries(uv), 1);
    EXPECT_EQ(VMapPGet(uv, a, polygon), nullptr);
    VMapAssign(uv, a, polygon, kHalf); // equal: nothing
    EXPECT_EQ(VMapNumEntries(uv), 1);
    VMapAssign(uv, a, polygon, kOne); // different: a per-polygon value
    EXPECT_EQ(VMapNumEntries(uv), 2);
    EXPECT_EQ(VMapGet(uv, a)[0], 0.5f);
    EXPECT_EQ(VMapPGet(uv, a, polygon)[0], 1.0f);
    EXPECT_EQ(VMapEval(uv, a, polygon)[0], 1.0f);
    EXPECT_EQ(VMapEval(uv, b, polygon), nullptr);
    VMapSet(uv, b, kHalf);
    EXPECT_EQ(VMapEval(uv, b, polygon)[0], 0.5f); // falls back to the continuous value
    EXPECT_EQ(VMapTestPolygon(uv, polygon), 0);   // c has no value
    VMapSet(uv, c, kHalf);
    EXPECT_EQ(VMapTestPolygon(uv, polygon), 1);

    VMapUnsetDiscos(uv, a);
    EXPECT_EQ(VMapPGet(uv, a, polygon), nullptr);
    EXPECT_NE(VMapGet(uv, a), nullptr);
    VMapPUnset(uv, b, polygon); // absent: nothing
    VMapUnset(uv, b);
    EXPECT_EQ(VMapGet(uv, b), nullptr);
    VMapDelete(mesh, a);
    EXPECT_EQ(VMapGet(uv, a), nullptr);
    VMapClear(uv);
    EXPECT_EQ(VMapNumEntries(uv), 0);
}

TEST_F(MeshVMapTest, SingleElementFunctionsWorkAcrossTheMapsOfAMesh)
{
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    ASSERT_MADE(uv);
    VMap* weight = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(weight);
    VMap* spot = VMapCreate(mesh, VMAP_SPOT); // continuous only
    MeshPolygon* other = AddFace(mesh, {a, c, b});
    ASSERT_MADE(other);
    VMapSet(weight, b, kOne);
    VMapSet(uv, b, kHalf);
    VMapMerge(a, b); // every map but positions and edge maps
    EXPECT_EQ(VMapGet(weight, a)[0], 1.0f);
    EXPECT_EQ(VMapGet(uv, a)[0], 0.5f);
    EXPECT_NE(VMapGet(VMapCreate(mesh, VMAP_POSITION), a)[0], 1.0f);

    VMapPSet(uv, a, polygon, kOne);
    VMapPSet(spot, a, polygon, kOne);
    VMapCopyPolygon(a, polygon, other);
    EXPECT_EQ(VMapPGet(uv, a, other)[0], 1.0f);
    EXPECT_EQ(VMapPGet(spot, a, other), nullptr);
    VMapRemovePolygon(a, other);
    EXPECT_EQ(VMapPGet(uv, a, other), nullptr);
    VMapAssignPolygon(a, c, polygon, other); // c has no uv value: it becomes continuous
    EXPECT_EQ(VMapGet(uv, c)[0], 1.0f);
}

TEST_F(MeshVMapTest, TypesOutsideTheRegistryAnswerNothing)
{
    const uint32_t unknown = ZT_ID4('N', 'O', 'N', 'E');
    EXPECT_EQ(VMapTypeDimension(unknown), -1);
    EXPECT_EQ(VMapTypeFlags(unknown), 0xFFFFFFFFu);
    EXPECT_EQ(VMapTypeName(unknown), nullptr);
    EXPECT_EQ(VMapTypeByName("none"), 0u);
    EXPECT_EQ(VMapDimension(nullptr), 0);
    EXPECT_STREQ(VMapPublicName(nullptr), "(- null vmap -)");
    EXPECT_STREQ(VMapFindName(nullptr), "<NULL MAP>");
    EXPECT_STREQ(VMapFindName(VMapCreate(mesh, VMAP_POSITION)), "position");
}

TEST_F(MeshVMapTest, CountsAndIndexesGoOverTheVisibleMaps)
{
    const int before = VMapCount(mesh, 0);
    EXPECT_EQ(VMapXCount(mesh, nullptr), before);
    VMap* w1 = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(w1);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    ASSERT_MADE(uv);
    VMap* w2 = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(w2);
    EXPECT_EQ(VMapCount(mesh, 0), before + 3);
    EXPECT_EQ(VMapCount(mesh, VMAP_WEIGHT), 2);
    EXPECT_EQ(VMapByIndex(mesh, VMAP_WEIGHT, 1), w2);
    EXPECT_EQ(VMapByIndex(mesh, VMAP_WEIGHT, 2), nullptr);
    EXPECT_EQ(VMapIndex(w2), 1);
    EXPECT_EQ(VMapIndex(uv), 0);
    const uint32_t both[] = {VMAP_TEXTURE, VMAP_WEIGHT, 0};
    EXPECT_EQ(VMapXCount(mesh, both), 3);
    EXPECT_EQ(VMapXByIndex(mesh, both, 0), w1);
    OrdArray list = {};
    EXPECT_EQ(VMapGetList(&list, mesh, both), 3);
    OrdFree(&list);

    VMapDestroy(w1); // dead at once
    EXPECT_EQ(VMapCount(mesh, VMAP_WEIGHT), 1);
    EXPECT_EQ(VMapIndex(w2), 0);
    EXPECT_EQ(VMapSetUserFlags(w2, 5), 0u);
    EXPECT_EQ(VMapUserFlags(w2), 5u);
    VMapSetMarks(w2, 0x3);
    VMapSetMarks(w2, 0x1u << 16);
    EXPECT_EQ(VMapMarks(w2), 0x2u);
}

TEST_F(MeshVMapTest, RenamingToANameInUseNumbersIt)
{
    EventLog log;
    log.AttachGlobal("vmaps");
    VMap* first = VMapFindPublic(mesh, VMAP_WEIGHT, "Weight", 1);
    VMap* second = VMapFindPublic(mesh, VMAP_WEIGHT, "Other", 1);
    VMap* third = VMapFindPublic(mesh, VMAP_WEIGHT, "Third", 1);
    EXPECT_EQ(VMapFindPublic(mesh, VMAP_WEIGHT, "Weight", 1), first);
    EXPECT_EQ(VMapSetPublicName(second, "Weight"), second);
    EXPECT_STREQ(VMapPublicName(second), "Weight (2)");
    VMapSetPublicName(third, "Weight");
    EXPECT_STREQ(VMapPublicName(third), "Weight (3)");
    EXPECT_STREQ(VMapFindName(third), "Weight (3)");
    EXPECT_EQ(VMapFindPublic(mesh, VMAP_WEIGHT, "Other", 0), nullptr);   // the old name went with its map
    EXPECT_EQ(VMapFindPublic(mesh, VMAP_TEXTURE, "Weight", 0), nullptr); // names belong to a type
    EXPECT_EQ(VMapFindForMesh(third, mesh), third);

    // Created maps are announced before they are named; a rename carries the new name.
    EXPECT_EQ(log.Codes("vmaps"), (Codes{1, 1, 1, 4, 4}));
    EXPECT_EQ(log.events[0].name, "");
    EXPECT_EQ(log.events[3].name, "Weight (2)");
    EXPECT_EQ(log.events[3].data, second);

    VMap* unnamed = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(unnamed);
    EXPECT_EQ(VMapSetPublicName(unnamed, "Weight"), unnamed);
    EXPECT_EQ(VMapPublicName(unnamed), nullptr);
}

TEST_F(MeshVMapTest, AnnouncementsOfAnUndoableMeshAreUndoSteps)
{
    ExoType* type = ExoTypeLookup(0, "mesh");
    type->modify(type, mesh, 18, nullptr); // undoable, not quiet
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    EventLog log;
    log.AttachGlobal("vmaps");

    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    VMap* map = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(map);
    UndoBlockEnd();
    EXPECT_EQ(log.Codes("vmaps"), Codes{VMAP_EVENT_CREATED});
    EXPECT_EQ(log.events[0].data, map);
    UndoSysUndo(0);
    UndoSysRedo(0);
    EXPECT_EQ(log.Codes("vmaps"), (Codes{VMAP_EVENT_CREATED, VMAP_EVENT_DELETED, VMAP_EVENT_CREATED}));

    // Outside an undo block the announcement is sent at once.
    VMapDestroy(map);
    EXPECT_EQ(log.Codes("vmaps").back(), static_cast<uint32_t>(VMAP_EVENT_DELETED));
    UndoSysClear();
}

struct Virtual
{
    float position[3] = {7, 8, 9};
    int destroyed = 0;
};

const float* VirtualPosition(void* data, MeshElement*, MeshElement* key2)
{
    return key2 ? nullptr : static_cast<Virtual*>(data)->position;
}

void VirtualDestroy(void* data)
{
    static_cast<Virtual*>(data)->destroyed++;
}

TEST_F(MeshVMapTest, AVirtualPositionMapAnswersFromItsCallback)
{
    Virtual v;
    const int maps = VMapXCount(mesh, nullptr);
    VMap* positions = VMapCreate(mesh, VMAP_POSITION);
    ASSERT_MADE(positions);
    VMap* record = VMapVirtualizeF(mesh, nullptr, VirtualPosition, VirtualDestroy, &v);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(MeshVertexPosV(mesh, a), v.position);
    EXPECT_EQ(VMapVirtualData(mesh, nullptr, mesh), &v);
    EXPECT_EQ(VMapXCount(mesh, nullptr), maps);             // not in the list
    EXPECT_EQ(VMapByIndex(mesh, VMAP_POSITION, 0), record); // but in its place
    EXPECT_EQ(VMapIndex(record), 0);
    EXPECT_EQ(VMapGet(record, b), v.position);
    VMapSet(record, b, kOne); // nothing is stored in a virtual map
    EXPECT_EQ(VMapGet(positions, b)[0], 1.0f);
    MeshDestroy(mesh);
    mesh = nullptr;
    EXPECT_EQ(v.destroyed, 1);
}

TEST_F(MeshVMapTest, ValuesOfDeadElementsGoBackToTheirZone)
{
    VMap* weight = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(weight);
    VMapSet(weight, a, kOne);
    VMapSet(weight, b, kOne);
    VMapPSet(weight, c, polygon, kOne);
    const float* freedPosition = MeshVertexPosV(mesh, a);

    MeshBatchBegin(mesh);
    MeshFreeVertex(mesh, a);
    MeshFreePolygon(mesh, polygon);
    MeshBatchEnd(mesh);
    EXPECT_EQ(VMapNumEntries(weight), 1); // b's value stays
    EXPECT_EQ(VMapNumEntries(VMapCreate(mesh, VMAP_POSITION)), 2);

    // The next value of the type takes the slot the dead vertex's value left.
    MeshVertex* d = Vertex(mesh, 3);
    ASSERT_MADE(d);
    EXPECT_EQ(MeshVertexPosV(mesh, d), freedPosition);
}

// A value whose entry cannot be allocated (no frame open: the failure is
// latched) is not stored; the map keeps its values and takes the next one.
// Entries come from their type's zone: values go to new vertices until one
// needs a new block of the zone.
TEST_F(MeshVMapTest, AValueWithoutRoomForItsEntryIsNotStored)
{
    VMap* weight = VMapCreate(mesh, VMAP_WEIGHT);
    ASSERT_MADE(weight);
    MeshVertex* v = nullptr;
    bool fired = false;
    int stored = 0;
    while (!fired && stored < 5000) {
        v = Vertex(mesh, 10 + stored);
        ASSERT_MADE(v);
        FaultPoints faults(FaultKind::Alloc, 1);
        VMapSet(weight, v, kHalf);
        fired = faults.fired();
        stored += fired ? 0 : 1;
    }
    ASSERT_TRUE(fired);
    EXPECT_NE(CkptLatchCode(), ZTe_OK);
    EXPECT_EQ(VMapGet(weight, v), nullptr);
    EXPECT_EQ(VMapNumEntries(weight), stored);
    VMapSet(weight, v, kOne);
    ASSERT_NE(VMapGet(weight, v), nullptr);
    EXPECT_EQ(VMapGet(weight, v)[0], 1.0f);
    EXPECT_EQ(VMapNumEntries(weight), stored + 1);
}

} // namespace
