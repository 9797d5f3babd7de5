// The multiresolution level and mode settings: what they store in the
// levels record and the metadata, and the events they send.
#include "psub_fixture.h"

namespace {

using PsubSettingTest = PsubTest;
using Codes = std::vector<uint32_t>;

TEST_F(PsubSettingTest, CurrentLevelIsClampedByTheMode)
{
    struct Row
    {
        int multi, request, stored, curLevel;
    } rows[] = {
        {0, 2, 3, 3}, // without multiresolution: the level itself
        {1, 5, 3, 3}, // at most the SUBD level
        {1, 0, 1, 1}, // at least 1
        {1, 2, 2, 2},
    };
    for (const Row& r : rows) {
        Mesh* saved = mesh;
        mesh = MeshCreate();
        Levels(3, r.multi, 1);
        Grid(1);
        ASSERT_NE(Meta(), nullptr);
        EXPECT_EQ(PSUBSetCurrentLevel(mesh, r.request), r.request);
        EXPECT_EQ(PSUBGetCurrentLevel(mesh), r.stored) << r.multi << " " << r.request;
        EXPECT_EQ(Meta()->level, 3);
        EXPECT_EQ(Meta()->curLevel, r.curLevel) << r.multi << " " << r.request;
        MeshDestroy(mesh);
        mesh = saved;
    }
    // The stored level again only announces.
    Levels(3, 1, 2);
    Grid(1);
    ASSERT_NE(Meta(), nullptr);
    EventLog log(true);
    log.AttachMesh(mesh);
    EXPECT_EQ(PSUBSetCurrentLevel(mesh, 2), 2);
    EXPECT_EQ(log.Codes("mesh"), Codes{0x140000});
    log.DetachMesh();
}

TEST_F(PsubSettingTest, ModeSettersWriteBothPlacesAndEndWithEvent3)
{
    Levels(2, 0);
    Grid(1);
    PSUBMeta* meta = Meta();
    ASSERT_NE(meta, nullptr);
    EventLog log(true);
    log.AttachMesh(mesh);
    PSUBSetMultiReso(mesh, 1);
    EXPECT_EQ(meta->multiRes, 1);
    EXPECT_EQ(meta->multiResGrid, 1);
    EXPECT_EQ(PSUBGetMultiReso(mesh), 1);
    Codes codes = log.Codes("mesh");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 0x140000u);
    EXPECT_EQ(codes.back(), 3u);
    log.events.clear();
    PSUBSetBoundRule(mesh, 0);
    EXPECT_EQ(meta->boundRule, 0);
    EXPECT_EQ(PSUBGetBoundRule(mesh), 0);
    codes = log.Codes("mesh");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 0x140000u);
    EXPECT_EQ(codes.back(), 3u);
    log.events.clear();
    PSUBSetNormCache(mesh, 1);
    EXPECT_EQ(meta->normCacheOn, 1);
    EXPECT_EQ(PSUBGetNormCache(mesh), 1);
    EXPECT_EQ(log.Codes("mesh"), Codes{0x140000});
    log.DetachMesh();
    // The next validation builds full grids with the new rule.
    ASSERT_EQ(Meta(), meta);
    EXPECT_EQ(QuadLevels(meta->posNet)[2], 16);
}

TEST_F(PsubSettingTest, SubdivLevelMovesTheMultiresolutionLevels)
{
    Levels(2, 1);
    Grid(1);
    PSUBMeta* meta = Meta();
    EventLog log(true);
    log.AttachMesh(mesh);
    SUBDSetLevel(mesh, 3);
    Codes codes = log.Codes("mesh");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 0x103u);
    EXPECT_EQ(PSUBGetCurrentLevel(mesh), 3);
    EXPECT_EQ(meta->level, 3);
    EXPECT_EQ(meta->builtLevel, 2);
    EXPECT_EQ(meta->posNet->netFlags & PSNET_COUNTED, 0);
    ASSERT_EQ(Meta(), meta);
    EXPECT_EQ(QuadLevels(meta->posNet)[3], 64);
    log.DetachMesh();
    // A mesh without psubdiv polygons keeps the plain event.
    Mesh* saved = mesh;
    mesh = MeshCreate();
    EventLog plain(true);
    plain.AttachMesh(mesh);
    SUBDSetLevel(mesh, 3);
    EXPECT_EQ(plain.Codes("mesh").back(), 0x100u);
    plain.DetachMesh();
    MeshDestroy(mesh);
    mesh = saved;
}

TEST_F(PsubSettingTest, UpdateTopologyBuildsNewPolygons)
{
    Levels(1, 1);
    std::vector<MeshVertex*> v = Grid(1);
    ASSERT_NE(Meta(), nullptr);
    MeshPolygon* added = Cage({v[1], Vertex(mesh, 2, 0, 0), v[3]});
    PSUBUpdateTopology(mesh);
    EXPECT_NE(PSUBPolyOf(Meta()->posNet, added), nullptr);
    EXPECT_EQ(Meta()->polyCount, 2);
}

} // namespace
