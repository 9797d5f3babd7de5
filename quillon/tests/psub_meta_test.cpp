// The multiresolution metadata of a mesh: levels from the levels record,
// the ring buffer size, meshes without psubdiv polygons, UV nets dropped
// with their maps, and records that survive a flush.
#include "psub_fixture.h"

namespace {

using PsubMetaTest = PsubTest;

TEST_F(PsubMetaTest, LevelsComeFromTheLevelsRecord)
{
    struct Row
    {
        int subd, multi, current, level, curLevel;
    } rows[] = {
        {0, 0, -2, 1, 1},  // below 1 gives 1
        {12, 0, -2, 8, 8}, // above 8 gives 8
        {3, 0, 1, 3, 3},   // without multiresolution the current level is the level
        {3, 1, 1, 3, 1},   //
        {3, 1, -1, 3, 0},  // a negative current level gives 0
        {3, 1, 9, 3, 3},   //
    };
    for (const Row& r : rows) {
        Mesh* saved = mesh;
        mesh = MeshCreate();
        Levels(r.subd, r.multi, r.current);
        PSUBMeta* meta = Meta();
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->level, r.level) << r.subd;
        EXPECT_EQ(meta->curLevel, r.curLevel) << r.subd << " " << r.current;
        EXPECT_EQ(meta->multiResGrid, r.multi);
        EXPECT_EQ(meta->boundRule, 1);
        MeshDestroy(mesh);
        mesh = saved;
    }
}

TEST_F(PsubMetaTest, RingBufferFitsTheLargestValenceAndPolygon)
{
    // A cube: valence 3, quads: 5 entries.
    Cube();
    EXPECT_EQ(Meta()->ringBufSize, 5);
    Mesh* saved = mesh;
    mesh = MeshCreate();
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 7; ++i)
        v.push_back(Vertex(mesh, i, i * i, 0));
    Cage(v);
    Changed();
    EXPECT_EQ(Meta()->ringBufSize, 8);
    MeshDestroy(mesh);
    mesh = saved;
}

TEST_F(PsubMetaTest, MeshWithoutPsubPolygonsHasNoTopology)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    PSUBMeta* meta = Meta();
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->polyCount, 0);
    EXPECT_EQ(Net()->netFlags & PSNET_BUILT, 0);
    EXPECT_EQ(PSNodeCount(Net()), 0u);
}

TEST_F(PsubMetaTest, RenamedOrDeletedUVMapsLoseTheirNets)
{
    Grid(1);
    VMap* uv[2] = {VMapFindPublic(mesh, VMAP_TEXTURE, "a", 1), VMapFindPublic(mesh, VMAP_TEXTURE, "b", 1)};
    for (int i = 0; i < MeshNumVrts(mesh); ++i) {
        MeshVertex* v = MeshVrtByIndex(mesh, static_cast<uint32_t>(i));
        float p[3];
        MeshVertexPosF(mesh, v, p);
        VMapSet(uv[0], v, p);
        VMapSet(uv[1], v, p);
    }
    PSUBMeta* meta = Meta();
    PSNet* nets[2];
    for (int i = 0; i < 2; ++i) {
        nets[i] = PSUBNetCreate(meta, uv[i]);
        ASSERT_EQ(PSUBNetBuild(nets[i], MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS), 1);
        EXPECT_EQ(PSUBFindNet(mesh, MeshPolByIndex(mesh, 0), uv[i]), nets[i]);
    }
    ASSERT_NE(PSUBPolyOf(nets[0], MeshPolByIndex(mesh, 0)), nullptr);
    // A map change that keeps both names keeps both nets.
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    ASSERT_EQ(Meta(), meta);
    EXPECT_EQ(meta->posNet->next, nets[0]);
    VMapSetPublicName(uv[0], "renamed");
    VMapDestroy(uv[1]);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    ASSERT_EQ(Meta(), meta);
    EXPECT_EQ(meta->nets, meta->posNet);
    EXPECT_EQ(meta->posNet->next, nullptr);
    EXPECT_EQ(PSUBFindNet(mesh, MeshPolByIndex(mesh, 0), uv[0]), nullptr);
}

TEST_F(PsubMetaTest, FlushKeepsTheRecordAndItsNets)
{
    Levels(2, 1);
    Grid(2);
    PSUBMeta* meta = Meta();
    ASSERT_NE(meta, nullptr);
    PSNet* net = meta->posNet;
    const uint32_t nodes = PSNodeCount(net);
    MeshPurgeMetaData(mesh);
    EXPECT_EQ(Meta(), meta);
    EXPECT_EQ(meta->posNet, net);
    EXPECT_EQ(PSNodeCount(net), nodes);
    EXPECT_NE(meta->posNet->netFlags & PSNET_BUILT, 0);
}

} // namespace
