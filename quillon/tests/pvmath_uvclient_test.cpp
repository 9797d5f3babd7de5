// UV display clients: shared index buffers, hidden polygons, removal,
// colour buffers and in-place refreshes.
#include <vector>

#include <quillon/meshvmap.h>
#include <quillon/pvmathvb.h>

#include "pvmath_fixture.h"

namespace {

class UVClientTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
        Grid(2);
        a = VMapFindPublic(mesh, VMAP_TEXTURE, "A", 1);
        b = VMapFindPublic(mesh, VMAP_TEXTURE, "B", 1);
        for (uint32_t i = 0; i < 9; ++i) {
            const float value[2] = {static_cast<float>(i % 3), static_cast<float>(i / 3)};
            const float other[2] = {value[1], value[0]};
            VMapSet(a, MeshVrtByIndex(mesh, i), value);
            VMapSet(b, MeshVrtByIndex(mesh, i), other);
        }
        MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
        ot = MeshVBValidate(mesh);
    }
    VMap* a = nullptr;
    VMap* b = nullptr;
    MeshOT* ot = nullptr;
};

TEST_F(UVClientTest, ClientsShareTheIndexBuffers)
{
    MeshMarkPolygon(MeshPolByIndex(mesh, 3), MESH_MARK_HIDE);
    AVBuffer *lines = nullptr, *triangles = nullptr, *lines2 = nullptr, *triangles2 = nullptr;
    AVBuffer* first = MeshVBUVClientValidate(a, ot, &lines, &triangles);
    AVBuffer* second = MeshVBUVClientValidate(b, ot, &lines2, &triangles2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lines, lines2);
    EXPECT_EQ(triangles, triangles2);
    EXPECT_EQ(BufferData(first).size(), 3u * 4u * 2u); // three visible quads
    EXPECT_EQ(BufferData(second).size(), BufferData(first).size());
    EXPECT_EQ(BufferData<uint32_t>(triangles).size(), 3u * 2u * 3u);
    EXPECT_EQ(MeshVBGetUVClientCount(ot), 2);

    int start = -1;
    EXPECT_EQ(MeshVBUVClientGetPolyAVB(ot, 1, MeshPolByIndex(mesh, 2), &start), second);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(MeshVBUVClientGetPolyAVB(ot, 2, MeshPolByIndex(mesh, 2), &start), nullptr);
    EXPECT_EQ(MeshVBUVClientGetPolyAVB(ot, -1, MeshPolByIndex(mesh, 2), &start), nullptr);

    // Without clients the index buffers stay; a new client builds its UVs only.
    MeshVBUVClientRemove(a, ot);
    MeshVBUVClientRemove(b, ot);
    EXPECT_EQ(MeshVBGetUVClientCount(ot), 0);
    AVBuffer* again = MeshVBUVClientValidate(a, ot, &lines2, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lines2, lines);
    EXPECT_EQ(ot->uvTriangles, triangles);
}

TEST_F(UVClientTest, AColourBufferStaysUntilRemoved)
{
    VMap* paint = VMapFindPublic(mesh, VMAP_RGB, "Paint", 1);
    VMap* other = VMapFindPublic(mesh, VMAP_RGB, "Other", 1);
    AVBuffer* colours = nullptr;
    ASSERT_NE(MeshVBUVClientValidateColor(a, paint, ot, nullptr, nullptr, &colours), nullptr);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(BufferData(colours).size(), 4u * 4u * 3u);
    AVBuffer* kept = nullptr;
    MeshVBUVClientValidateColor(a, other, ot, nullptr, nullptr, &kept);
    EXPECT_EQ(kept, colours);
    MeshVBUVClientRemoveColor(a, ot);
    MeshVBUVClientValidateColor(a, nullptr, ot, nullptr, nullptr, &kept);
    EXPECT_EQ(kept, nullptr);
}

TEST_F(UVClientTest, AnInteractiveRefreshEqualsAFreshBuild)
{
    AVBuffer* buffer = MeshVBUVClientValidate(a, ot, nullptr, nullptr);
    // The polygons around the moved UV are marked; the others keep theirs.
    MeshVertex* v = MeshVrtByIndex(mesh, 1);
    const float moved[2] = {7.0f, 8.0f};
    VMapSet(a, v, moved);
    std::vector<MeshPolygon*> around;
    for (uint32_t i = 0; i < 4; ++i) {
        MeshPolygon* p = MeshPolByIndex(mesh, i);
        for (int k = 0; k < p->vertexCount; ++k)
            if (p->vertexList[k] == v)
                around.push_back(p);
    }
    ASSERT_EQ(around.size(), 2u);
    for (MeshPolygon* p : around)
        MeshMarkPolygon(p, MESH_MARK_DELTA);
    MeshChangeEvent(mesh, MESH_CHANGE_DELTA | 0x200);
    MeshVBValidate(mesh);
    for (MeshPolygon* p : around)
        MeshMarkPolygon(p, MESH_MARK_DELTA << 16);
    EXPECT_EQ(MeshVBUVClientValidate(a, ot, nullptr, nullptr), buffer);
    const std::vector<float> refreshed = BufferData(buffer);
    MeshVBUVClientRemove(a, ot);
    EXPECT_EQ(BufferData(MeshVBUVClientValidate(a, ot, nullptr, nullptr)), refreshed);
}

} // namespace
