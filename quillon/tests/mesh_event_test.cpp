// Change events and batches: gathering, nesting, notifications, quiet
// meshes, silence while a mesh is made, and the metadata that hears reports.
#include <sollum/exotype.h>

#include <quillon/pvmath.h>

#include "mesh_fixture.h"

namespace {

using Codes = std::vector<uint32_t>;

using MeshEventTest = OneMeshTest;

TEST_F(MeshEventTest, BatchGathersChangesIntoOneReportAtTheOutermostClose)
{
    EventLog log;
    log.AttachMesh(mesh);
    log.AttachGlobal("meshes");
    EXPECT_EQ(MeshBatchMask(mesh), 0xFFFFFFFFu);

    MeshBatchBegin(mesh);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    MeshBatchBegin(mesh);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    MeshBatchEnd(mesh); // inner close: nothing yet
    EXPECT_EQ(MeshBatchMask(mesh), 0x9u);
    EXPECT_TRUE(log.events.empty());
    MeshBatchEnd(mesh);

    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].port, "mesh"); // the mesh's own port hears first
    EXPECT_EQ(log.events[1].port, "meshes");
    EXPECT_EQ(log.events[0].code, 0x9u);
    EXPECT_EQ(log.events[1].code, 0x9u);
    EXPECT_EQ(log.events[1].data, mesh);
    EXPECT_EQ(MeshBatchMask(mesh), 0xFFFFFFFFu);

    // Outside a batch a report goes out at once.
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    EXPECT_EQ(log.Codes("mesh"), (Codes{0x9, 0x2}));
}

TEST_F(MeshEventTest, NotificationsBypassTheBatch)
{
    EventLog log(true);
    log.AttachMesh(mesh);
    log.AttachGlobal("meshes");
    MeshBatchBegin(mesh);
    MeshChangeEvent(mesh, MESH_NOTIFY_DELTA);
    EXPECT_EQ(log.Codes("mesh"), (Codes{MESH_NOTIFY_DELTA}));
    EXPECT_EQ(log.Codes("meshes"), (Codes{MESH_NOTIFY_DELTA}));
    EXPECT_EQ(MeshBatchMask(mesh), 0u);
    MeshBatchEnd(mesh);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(MeshEventTest, QuietMeshWithholdsReportsUntilVerticesAndPolygonsChange)
{
    // The value type's own code 18 makes a mesh undoable, and quiet with a
    // non-zero argument.
    ExoType* type = ExoTypeLookup(0, "mesh");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->modify(type, mesh, 18, reinterpret_cast<void*>(1)), 1);

    EventLog log;
    log.AttachMesh(mesh);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    EXPECT_TRUE(log.events.empty());
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS); // the flag is gone
    EXPECT_EQ(log.Codes("mesh"), (Codes{0x3, 0x8}));
}

TEST_F(MeshEventTest, MakingAMeshIsSilentAndDestroyingItIsAnnounced)
{
    EventLog log;
    log.AttachGlobal("meshes");
    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    EXPECT_TRUE(log.events.empty());
    MeshDestroy(other);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].code, MESH_NOTIFY_DESTROYED);
    EXPECT_EQ(log.events[0].data, other);
}

// --- Metadata ---------------------------------------------------------------------

struct Counted
{
    int validations = 0;
    uint32_t lastBits = 0;
    int destroyed = 0;
    int valid = 1;
};

Counted g_counted;

void* CountedCreate(Mesh*)
{
    return &g_counted;
}
void CountedDestroy(void* data)
{
    static_cast<Counted*>(data)->destroyed++;
}
int CountedValidate(void* data, Mesh*, uint32_t bits)
{
    auto* c = static_cast<Counted*>(data);
    c->validations++;
    c->lastBits = bits;
    return c->valid;
}

const MeshMetaHandlers kCountedHandlers = {CountedCreate, CountedDestroy, CountedValidate, nullptr, 0};

TEST_F(MeshEventTest, MetadataIsValidatedWithTheBitsGatheredSinceItWentStale)
{
    g_counted = Counted{};
    MeshMetaKind* kind = MeshMetaDefine("counted", &kCountedHandlers, 0x3, 0x400);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(MeshMetaDefine("counted", &kCountedHandlers, 0x3, 0x400), kind); // defined once

    EXPECT_EQ(MeshMetaValidate(kind, mesh), &g_counted);
    EXPECT_EQ(g_counted.validations, 1);
    EXPECT_EQ(g_counted.lastBits, 0x3u); // a new entry: the whole change mask
    EXPECT_EQ(MeshMetaValidate(kind, mesh), &g_counted);
    EXPECT_EQ(g_counted.validations, 1); // still valid

    MeshChangeEvent(mesh, MESH_CHANGE_MAPS); // not in the mask
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    MeshMetaValidate(kind, mesh);
    EXPECT_EQ(g_counted.validations, 2);
    EXPECT_EQ(g_counted.lastBits, 0x2u);

    g_counted.valid = 0;
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), nullptr);

    MeshChangeEvent(mesh, 0x400); // the delete mask
    EXPECT_EQ(g_counted.destroyed, 1);

    // A mesh that goes takes its data with it.
    g_counted.valid = 1;
    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    MeshMetaValidate(kind, other);
    MeshDestroy(other);
    EXPECT_EQ(g_counted.destroyed, 2);
}

} // namespace
