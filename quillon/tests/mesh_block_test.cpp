// The mesh block format: round trips through the binary and XML forms, the
// grouping of polygons and tags, maps with and without names, edge maps,
// hand-written blocks the reader must tolerate or refuse, and the "mesh"
// value type's stream and copy codes.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <capture.h>
#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/stream.h>

#include <quillon/meshblock.h>

#include "block_bytes.h"
#include "mesh_fixture.h"

namespace {

const BlockDesc kMeshDesc = {ZT_ID4('M', 'E', 'S', 'H'), "mesh"};
const BlockDesc kMeshList[] = {{ZT_ID4('M', 'E', 'S', 'H'), "mesh"}, {0, nullptr}};

std::string Written(int mode, const std::function<void(IZtBlockWrite*)>& body)
{
    return BlockBytes(mode, kMeshDesc, body);
}

std::string WriteMesh(Mesh* mesh, int mode)
{
    return Written(mode, [&](IZtBlockWrite* w) { EXPECT_EQ(MeshWrite(mesh, w), 1); });
}

// Reads data into mesh inside a frame: 0, or the failure code.
ZTresult ReadMesh(Mesh* mesh, const std::string& data, int mode)
{
    ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    IZtBlockRead* r = s ? BlkReadCreate(s, mode) : nullptr;
    if (!r) {
        if (s)
            StrmReadDestroy(s);
        return ZTe_OUTOFMEMORY;
    }
    const ZTresult code = CkptBoundary([&] {
        if (BlkFindBlock(r, kMeshList, 0))
            MeshRead(mesh, r);
    });
    BlkReadDestroy(r);
    StrmReadDestroy(s);
    return code;
}

class MeshBlockTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StreamStartup(), 1);
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
    }
    void TearDown() override
    {
        if (copy)
            MeshDestroy(copy);
        OneMeshTest::TearDown();
        StreamShutdown();
    }

    // Reads data into `copy` (made here) and expects success.
    void ReadBack(const std::string& data, int mode)
    {
        copy = MeshCreate();
        ASSERT_MADE(copy);
        ASSERT_EQ(ReadMesh(copy, data, mode), ZTe_OK);
    }

    static std::vector<int> Indices(Mesh* m, MeshPolygon* p)
    {
        std::vector<int> out;
        for (int i = 0; i < p->vertexCount; ++i)
            for (int j = 0; j < MeshNumVrts(m); ++j)
                if (MeshVrtByIndex(m, static_cast<uint32_t>(j)) == p->vertexList[i])
                    out.push_back(j);
        return out;
    }

    Mesh* copy = nullptr;
};

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A mesh of two face triangles and one curve, a shared material, a named
// weight map, an unnamed texture map with a per-polygon value and an edge
// map value.
struct Sample
{
    MeshVertex* v[4];
    MeshPolygon* p[3];
};

// Call it inside ASSERT_NO_FATAL_FAILURE: it stops where an element or a
// map was not made.
void BuildSample(Mesh* mesh, Sample& s)
{
    s.v[0] = MeshTest::Vertex(mesh, 0.1, 0.2, 0.3);
    s.v[1] = MeshTest::Vertex(mesh, 1.0 / 3.0, 0, 0);
    s.v[2] = MeshTest::Vertex(mesh, 0, 1e-7, 123456.7);
    s.v[3] = MeshTest::Vertex(mesh, -5, 2, 1);
    for (MeshVertex* v : s.v)
        ASSERT_MADE(v);
    MeshVertex* curve[2] = {s.v[3], s.v[0]};
    s.p[0] = MeshNewPolygon(mesh, MeshTest::Curve(), 2, curve, 0); // listed first, written last
    s.p[1] = MeshTest::AddFace(mesh, {s.v[0], s.v[1], s.v[2]});
    s.p[2] = MeshTest::AddFace(mesh, {s.v[0], s.v[2], s.v[3]});
    for (MeshPolygon* p : s.p)
        ASSERT_MADE(p);
    PTagSet(s.p[1], MESH_TAG_MATERIAL, "Steel");
    PTagSet(s.p[2], MESH_TAG_MATERIAL, "Steel");
    PTagSet(s.p[2], MESH_TAG_SMOOTHING, "ba");
    const float w = 0.75f, uv[2] = {0.25f, 0.5f}, uvp[2] = {0.9f, 0.1f}, e = 0.5f;
    VMap* heat = VMapFindPublic(mesh, VMAP_WEIGHT, "Heat", 1);
    ASSERT_MADE(heat);
    VMapSet(heat, s.v[1], &w);
    VMap* texture = VMapCreate(mesh, VMAP_TEXTURE);
    ASSERT_MADE(texture);
    VMapSet(texture, s.v[0], uv);
    VMapPSet(texture, s.v[0], s.p[2], uvp);
    VMap* subdivision = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
    ASSERT_MADE(subdivision);
    VMapESet(subdivision, s.v[1], s.v[2], &e);
}

TEST_F(MeshBlockTest, RoundTripsThroughBinaryExactlyAndXmlToSixDigits)
{
    Sample s;
    ASSERT_NO_FATAL_FAILURE(BuildSample(mesh, s));
    for (int mode : {BLK_MODE_BINARY, BLK_MODE_XML_DECL}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(ReadBack(WriteMesh(mesh, mode), mode));
        ASSERT_EQ(MeshNumVrts(copy), 4);
        ASSERT_EQ(MeshNumPols(copy), 3);
        for (int i = 0; i < 4; ++i) {
            float a[3], b[3];
            MeshVertexPosF(mesh, s.v[i], a);
            ASSERT_TRUE(MeshVertexPosF(copy, MeshVrtByIndex(copy, static_cast<uint32_t>(i)), b));
            for (int k = 0; k < 3; ++k) {
                if (mode == BLK_MODE_BINARY)
                    EXPECT_EQ(a[k], b[k]);
                else
                    EXPECT_NEAR(a[k], b[k], 1e-5 * fabs(a[k]) + 1e-12);
            }
        }
        // Faces come first (registered first), then the curve.
        MeshPolygon* q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = MeshPolByIndex(copy, static_cast<uint32_t>(i));
        EXPECT_EQ(q[0]->type, Face());
        EXPECT_EQ(q[1]->type, Face());
        EXPECT_EQ(q[2]->type, Curve());
        EXPECT_EQ(Indices(copy, q[0]), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Indices(copy, q[1]), (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(Indices(copy, q[2]), (std::vector<int>{3, 0}));
        EXPECT_STREQ(PTagGet(q[0], MESH_TAG_MATERIAL), "Steel");
        EXPECT_STREQ(PTagGet(q[1], MESH_TAG_SMOOTHING), "ab");
        EXPECT_STREQ(PTagGet(q[2], MESH_TAG_MATERIAL), "Default");
        EXPECT_STREQ(PTagGet(q[0], MESH_TAG_PART), "Default");

        MeshVertex* v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = MeshVrtByIndex(copy, static_cast<uint32_t>(i));
        VMap* heat = VMapFindPublic(copy, VMAP_WEIGHT, "Heat", 0);
        ASSERT_NE(heat, nullptr);
        ASSERT_NE(VMapGet(heat, v[1]), nullptr);
        EXPECT_EQ(*VMapGet(heat, v[1]), 0.75f);
        EXPECT_EQ(VMapGet(heat, v[0]), nullptr);
        VMap* texture = VMapByIndex(copy, VMAP_TEXTURE, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(VMapPublicName(texture), nullptr);
        ASSERT_NE(VMapPGet(texture, v[0], q[1]), nullptr);
        EXPECT_EQ(VMapPGet(texture, v[0], q[1])[0], 0.9f);
        EXPECT_EQ(VMapGet(texture, v[0])[1], 0.5f);
        VMap* edges = VMapFindPublic(copy, VMAP_SUBDIV, "Subdivision", 0);
        ASSERT_NE(edges, nullptr);
        ASSERT_NE(VMapEGet(edges, v[2], v[1]), nullptr);
        EXPECT_EQ(*VMapEGet(edges, v[2], v[1]), 0.5f);
        EXPECT_EQ(VMapGet(edges, v[1]), nullptr); // not a continuous value
        MeshDestroy(copy);
        copy = nullptr;
    }
}

TEST_F(MeshBlockTest, GroupsPolygonsByTypeAndTagsByRecord)
{
    Sample s;
    ASSERT_NO_FATAL_FAILURE(BuildSample(mesh, s));
    const std::string xml = WriteMesh(mesh, BLK_MODE_XML_DECL);
    EXPECT_EQ(Count(xml, "<polygons"), 2);
    EXPECT_LT(xml.find("<polygons type=\"face\""), xml.find("<polygons type=\"curve\""));
    EXPECT_EQ(Count(xml, "name=\"Steel\""), 1);
    // The unnamed texture map has no name; the named maps have theirs.
    EXPECT_NE(xml.find("<vmap type=\"texture\">"), std::string::npos);
    EXPECT_NE(xml.find("<vmap type=\"weight\" name=\"Heat\">"), std::string::npos);

    // A tag shared by 1000 polygons: its text once, then the 1000 IDs.
    MeshClear(mesh);
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1000));
    MeshSetDefaultTag(mesh, MESH_TAG_PART, nullptr);
    for (int i = 0; i < 1000; ++i)
        PTagSet(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), MESH_TAG_MATERIAL, "Shared");
    const std::string binary = WriteMesh(mesh, BLK_MODE_BINARY);
    EXPECT_EQ(Count(binary, "Shared"), 1);
    const std::string tagged = WriteMesh(mesh, BLK_MODE_XML_DECL);
    const size_t at = tagged.find("name=\"Shared\">");
    ASSERT_NE(at, std::string::npos);
    const std::string ids = tagged.substr(at, tagged.find("</tags>", at) - at);
    EXPECT_EQ(Count(ids, " ") + Count(ids, "\n"), 999); // separators of 1000 IDs
    ASSERT_NO_FATAL_FAILURE(ReadBack(binary, BLK_MODE_BINARY));
    ASSERT_EQ(MeshNumPols(copy), 1000);
    EXPECT_STREQ(PTagGet(MeshPolByIndex(copy, 999), MESH_TAG_MATERIAL), "Shared");
}

TEST_F(MeshBlockTest, DimensionZeroMapsWriteIdPairsOnly)
{
    MeshVertex* a = Vertex(mesh, 1);
    ASSERT_MADE(a);
    MeshVertex* b = Vertex(mesh, 2);
    ASSERT_MADE(b);
    VMap* pick = VMapCreate(mesh, VMAP_PICK);
    const float none = 0.0f;
    VMapSet(pick, b, &none);
    (void)a;
    const std::string xml = WriteMesh(mesh, BLK_MODE_XML_DECL);
    const size_t at = xml.find("<vmap type=\"pick\">");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(xml.substr(at, xml.find("</vmap>", at) - at), "<vmap type=\"pick\">2 0");
    ASSERT_NO_FATAL_FAILURE(ReadBack(WriteMesh(mesh, BLK_MODE_BINARY), BLK_MODE_BINARY));
    VMap* read = VMapByIndex(copy, VMAP_PICK, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(VMapNumEntries(read), 1);
    EXPECT_NE(VMapGet(read, MeshVrtByIndex(copy, 1)), nullptr);
}

// Hand-written XML the reader must tolerate.
TEST_F(MeshBlockTest, ToleratesUnknownAndMissingValueBlocks)
{
    const std::string xml = "<mesh>"
                            "<polygons>3 1 2 3</polygons>"
                            "<polygons type=\"nosuch\">2 3 1</polygons>"
                            "<tags type=\"material\" color=\"red\" name=\"Wood\">1 2</tags>"
                            "<tags type=\"rubbish\" name=\"X\">1</tags>"
                            "<tags type=\"part\" name=\"\">1</tags>"
                            "<vmap type=\"position\" extra=\"1\">1 0 1 2 3 2 0 4 5 6 3 0 7 8 9</vmap>"
                            "<vmap type=\"nosuch\">1 0 5</vmap>"
                            "<vmap type=\"weight\">3 0 0.5 2 1 0.25 1 9 0.125</vmap>"
                            "</mesh>";
    copy = MeshCreate();
    ASSERT_MADE(copy);
    MeshSetDefaultTag(copy, MESH_TAG_PART, nullptr);
    ASSERT_EQ(ReadMesh(copy, xml, BLK_MODE_XML), ZTe_OK);
    ASSERT_EQ(MeshNumVrts(copy), 3);
    ASSERT_EQ(MeshNumPols(copy), 2);
    MeshPolygon* first = MeshPolByIndex(copy, 0);
    MeshPolygon* second = MeshPolByIndex(copy, 1);
    EXPECT_EQ(first->type, Face());  // no type: face
    EXPECT_EQ(second->type, Face()); // unknown type: face
    EXPECT_STREQ(PTagGet(first, MESH_TAG_MATERIAL), "Wood");
    EXPECT_STREQ(PTagGet(second, MESH_TAG_MATERIAL), "Wood");
    EXPECT_EQ(PTagGet(first, MESH_TAG_PART), nullptr); // empty name: skipped
    float p[3];
    ASSERT_TRUE(MeshVertexPosF(copy, MeshVrtByIndex(copy, 2), p));
    EXPECT_EQ(p[2], 9.0f);
    VMap* weight = VMapByIndex(copy, VMAP_WEIGHT, 0);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(*VMapGet(weight, MeshVrtByIndex(copy, 2)), 0.5f);
    EXPECT_EQ(*VMapPGet(weight, MeshVrtByIndex(copy, 1), first), 0.25f);
    // Polygon ID 9 names no polygon: a continuous value.
    EXPECT_EQ(*VMapGet(weight, MeshVrtByIndex(copy, 0)), 0.125f);
    EXPECT_EQ(VMapCount(copy, ZT_ID4('N', 'O', 'S', 'U')), 0);
}

TEST_F(MeshBlockTest, LogsUnknownPolygonsOfTagsAndRefusesOversizedRecords)
{
    {
        DebugCapture capture;
        DBenable(1);
        copy = MeshCreate();
        ASSERT_MADE(copy);
        ASSERT_EQ(
            ReadMesh(copy,
                     "<mesh><polygons>3 1 2 3</polygons><tags type=\"part\" name=\"P\">4 1</tags></mesh>",
                     BLK_MODE_XML),
            ZTe_OK);
        EXPECT_NE(capture.str().find("Ouch!!! Crapulent polygon from RefTabGetPointer() in Material read"),
                  std::string::npos);
        DBenable(0);
        EXPECT_STREQ(PTagGet(MeshPolByIndex(copy, 0), MESH_TAG_PART), "P");
    }
    // A vertex count beyond 16 bits fails with the I/O code; what was read stays.
    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    EXPECT_EQ(ReadMesh(other, "<mesh><polygons>2 1 2 65536 1 2</polygons></mesh>", BLK_MODE_XML),
              ZTe_IO_ERROR);
    EXPECT_EQ(MeshNumPols(other), 1);
    MeshDestroy(other);
}

TEST_F(MeshBlockTest, OldEdgeEntriesWithoutSecondVertexReadAsContinuous)
{
    const BlockDesc vmap = {3, "vmap"}, type = {1, "type"}, name = {2, "name"};
    const std::string data = Written(BLK_MODE_BINARY, [&](IZtBlockWrite* w) {
        BlkWriteBlock(w, &vmap, 0);
        for (auto [desc, text] : {std::pair{&type, "subvweight"}, std::pair{&name, "S"}}) {
            BlkWriteBlock(w, desc, ZT_BLOCK_ATTRIBUTE);
            BlkWriteString(w, text);
            BlkWriteEnd(w);
        }
        const uint32_t keys[2] = {1, 0xFFFFFFFFu};
        const float value = 0.5f;
        BlkWriteU4(w, keys, 2);
        BlkWriteFP(w, &value, 1);
        BlkWriteEnd(w);
    });
    copy = MeshCreate();
    ASSERT_MADE(copy);
    ASSERT_EQ(ReadMesh(copy, data, BLK_MODE_BINARY), ZTe_OK);
    ASSERT_EQ(MeshNumVrts(copy), 1);
    VMap* map = VMapFindPublic(copy, VMAP_SUBDIV, "S", 0);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(VMapGet(map, MeshVrtByIndex(copy, 0)), nullptr);
    EXPECT_EQ(*VMapGet(map, MeshVrtByIndex(copy, 0)), 0.5f);
}

TEST_F(MeshBlockTest, TheMeshValueTypeStreamsAndCopies)
{
    Sample sample;
    ASSERT_NO_FATAL_FAILURE(BuildSample(mesh, sample));
    ExoType* type = ExoTypeLookup(0, "mesh");
    ASSERT_NE(type, nullptr);
    const std::string data = Written(
        BLK_MODE_BINARY, [&](IZtBlockWrite* w) { EXPECT_EQ(type->query(type, mesh, EXOOP_STREAM, w), 0); });
    // The meshes of the value type go on every path: left alive, they
    // would outlive the mesh module.
    struct Owned
    {
        ExoType* type;
        Mesh* mesh;
        ~Owned()
        {
            if (mesh)
                ExoFree(type, mesh);
        }
    };
    auto* read = static_cast<Mesh*>(ExoAlloc(type));
    ASSERT_MADE(read);
    Owned ownRead{type, read};
    ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    ASSERT_MADE(s);
    IZtBlockRead* r = BlkReadCreate(s, BLK_MODE_BINARY);
    ASSERT_MADE(r);
    ASSERT_NE(BlkFindBlock(r, kMeshList, 0), 0u);
    EXPECT_EQ(type->modify(type, read, EXOOP_STREAM, r), 1);
    BlkReadDestroy(r);
    StrmReadDestroy(s);
    EXPECT_EQ(MeshNumPols(read), 3);

    // Copying clears the target first.
    auto* target = static_cast<Mesh*>(ExoAlloc(type));
    ASSERT_MADE(target);
    Owned ownTarget{type, target};
    ASSERT_NO_FATAL_FAILURE(QuadStrip(target, 5));
    EXPECT_EQ(type->modify(type, target, EXOOP_COPY, read), 1);
    EXPECT_EQ(MeshNumPols(target), 3);
    EXPECT_EQ(MeshNumVrts(target), 4);
}

} // namespace
