// Display buffer variants: vertex colours from weight, colour and edge maps,
// cage and guide lines, flipped and flat normals, and point buffers.
#include <math.h>

#include <set>
#include <vector>

#include <quillon/meshvmap.h>
#include <quillon/pvmathvb.h>

#include "pvmath_fixture.h"

namespace {

class VariantTest : public DisplayTest
{
protected:
    // The colours of the bin's display vertices as (r, g, b) triples.
    static std::set<std::vector<float>> Colours(AVBuffer* buffer)
    {
        const std::vector<float> c = BufferData(buffer);
        std::set<std::vector<float>> out;
        for (size_t i = 0; i + 2 < c.size(); i += 3)
            out.insert({c[i], c[i + 1], c[i + 2]});
        return out;
    }
};

TEST(WeightRamp, Rows)
{
    const struct
    {
        float w;
        float rgb[3];
    } rows[] = {{0.0f, {0.5f, 0.55f, 0.5f}},     {NAN, {0.5f, 0.55f, 0.5f}},     {1.0f, {2.0f, 0.0f, 0.0f}},
                {-0.5f, {0.25f, 0.275f, 1.25f}}, {0.5f, {1.25f, 0.275f, 0.25f}}, {-2.0f, {0.0f, 0.0f, 4.0f}},
                {3.0f, {6.0f, 0.0f, 0.0f}}};
    for (const auto& row : rows) {
        float rgb[3];
        MeshVBWeightColor(row.w, rgb);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(rgb[k], row.rgb[k]) << row.w;
    }
}

TEST_F(VariantTest, ColourBuffersFollowTheMapsDimension)
{
    Grid(1);
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "UV", 1);
    EXPECT_EQ(MeshVBValidateColorMap(ot, 1, 0, bin->key, uv), nullptr);
    EXPECT_EQ(MeshVBValidateColorMap(ot, 1, 0, bin->key, nullptr), nullptr);
    EXPECT_EQ(MeshVBValidateColorMap(ot, 1, 0, reinterpret_cast<void*>(0x5), uv), nullptr);

    VMap* rgba = VMapFindPublic(mesh, VMAP_RGBA, "Paint", 1);
    const float red[4] = {1, 0, 0, 0.5f};
    VMapSet(rgba, MeshVrtByIndex(mesh, 0), red);
    AVBuffer* colours = MeshVBValidateColorMap(ot, 1, 0, bin->key, rgba);
    ASSERT_NE(colours, nullptr);
    int components = 0, count = 0;
    AVBGetSystemData(colours, nullptr, &components, &count, nullptr);
    EXPECT_EQ(components, 4);
    EXPECT_EQ(count, bin->vertexCount);
    EXPECT_EQ(MeshVBValidateColorMap(ot, 1, 0, bin->key, rgba), colours); // kept

    // Weights through the ramp, one colour per display vertex.
    VMap* weight = VMapFindPublic(mesh, VMAP_WEIGHT, "Weight", 1);
    const float w[4] = {0.0f, 1.0f, -0.5f, NAN};
    for (int i = 0; i < 4; ++i)
        VMapSet(weight, MeshVrtByIndex(mesh, i), &w[i]);
    AVBuffer* weights = MeshVBValidateColorMap(ot, 1, 0, bin->key, weight);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(
        Colours(weights),
        (std::set<std::vector<float>>{{0.5f, 0.55f, 0.5f}, {2.0f, 0.0f, 0.0f}, {0.25f, 0.275f, 1.25f}}));
    EXPECT_EQ(bin->colorDesc.buffer, weights); // asking another map dropped the RGBA colours

    // Removing the current map drops the buffers; another map changes nothing.
    MeshVBRemoveColorMap(ot, rgba);
    EXPECT_EQ(bin->colorDesc.buffer, weights);
    MeshVBRemoveColorMap(ot, weight);
    EXPECT_EQ(bin->colorDesc.buffer, nullptr);
}

TEST_F(VariantTest, AnEdgeMapColoursOnlyItsEdgesVertices)
{
    ASSERT_EQ(VMapDefineType(ZT_ID4('E', 'W', 'G', 'T'), "edgeWeightTest", 1, VMAP_EDGE), 1);
    Grid(1);
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    VMap* edges = VMapCreate(mesh, ZT_ID4('E', 'W', 'G', 'T'));
    ASSERT_NE(edges, nullptr);
    MeshVertex* v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = MeshVrtByIndex(mesh, i);
    // Vertices 0, 1, 3, 2 form the quad; edge 0-1 weighs 1, edge 1-3 weighs -0.5.
    const float one = 1.0f, half = -0.5f;
    VMapESet(edges, v[0], v[1], &one);
    VMapESet(edges, v[1], v[3], &half);
    AVBuffer* colours = MeshVBValidateColorMap(ot, 1, 0, bin->key, edges);
    ASSERT_NE(colours, nullptr);
    const std::vector<float> c = BufferData(colours);
    ASSERT_EQ(c.size(), 12u);
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    for (int k = 0; k < 4; ++k) {
        const std::vector<float> got(c.begin() + 3 * k, c.begin() + 3 * k + 3);
        MeshVertex* corner = quad->vertexList[k];
        if (corner == v[0] || corner == v[1])
            EXPECT_EQ(got, (std::vector<float>{2, 0, 0})) << k; // the larger magnitude wins at v1
        else if (corner == v[3])
            EXPECT_EQ(got, (std::vector<float>{0.25f, 0.275f, 1.25f})) << k;
        else
            EXPECT_EQ(got, (std::vector<float>{0.5f, 0.55f, 0.5f})) << k;
    }
}

TEST_F(VariantTest, FacesGiveEmptyCageAndGuideButFlatAndFlippedNormals)
{
    Client(0, 1);
    Grid(2);
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    AVBuffer *positions = nullptr, *lines = nullptr;
    ASSERT_EQ(MeshVBValidateCage(ot, bin->key, 1, &positions, &lines), 1);
    EXPECT_TRUE(BufferData(positions).empty());
    EXPECT_TRUE(BufferData<uint32_t>(lines).empty());
    ASSERT_EQ(MeshVBValidateGuide(ot, bin->key, 1, &positions, &lines), 1);
    EXPECT_TRUE(BufferData(positions).empty());
    EXPECT_EQ(MeshVBValidateCage(ot, reinterpret_cast<void*>(0x5), 1, &positions, &lines), 0);
    EXPECT_EQ(MeshVBGetCurves(ot, bin->key, 1, &positions, &lines), 0);

    AVBuffer* normals = nullptr;
    for (uint32_t i = 0; i < bin->mainCount; ++i)
        if (bin->mainDesc[i].kind == POLYVB_NORMALS)
            normals = bin->mainDesc[i].buffer;
    ASSERT_NE(normals, nullptr);
    const std::vector<float> n = BufferData(normals);
    std::vector<float> negated(n);
    for (float& x : negated)
        x = -x;
    AVBuffer* flipped = MeshVBValidateFlipNormals(ot, 1, bin->key);
    EXPECT_EQ(BufferData(flipped), negated);
    EXPECT_EQ(MeshVBValidateFlipNormals(ot, 1, bin->key), flipped);

    AVBuffer* flat = MeshVBValidateFlatNormals(ot, 1, bin->key);
    ASSERT_NE(flat, nullptr);
    const std::vector<float> f = BufferData(flat);
    ASSERT_EQ(f.size(), n.size());
    std::set<std::vector<float>> perPolygon;
    for (size_t q = 0; q < f.size() / 12; ++q) {
        for (size_t k = 1; k < 4; ++k)
            for (size_t a = 0; a < 3; ++a)
                EXPECT_EQ(f[12 * q + 3 * k + a], f[12 * q + a]) << "polygon " << q;
        perPolygon.insert({f[12 * q], f[12 * q + 1], f[12 * q + 2]});
    }
    EXPECT_GT(perPolygon.size(), 1u); // the bumps tilt the polygons apart
}

TEST_F(VariantTest, PointBuffersNumberTheVisibleVertices)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(Vertex(mesh, i, i % 3));
    for (int i : {1, 4, 8})
        MeshMarkVertex(v[static_cast<size_t>(i)], MESH_MARK_HIDE);
    AddFace(mesh, {v[0], v[2], v[3]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshOT* ot = MeshVBValidate(mesh);
    AVBuffer *positions = nullptr, *indices = nullptr;
    MeshVBGetPoints(ot, &positions, &indices);
    EXPECT_EQ(BufferData<int32_t>(indices), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(BufferData(positions).size(), 21u);
    int index = -1;
    EXPECT_EQ(MeshVBGetVrtAVB(v[9], ot, &index), positions);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(BufferData(positions)[3 * 6], 9.0f);

    // A point move rewrites the buffers in place.
    MeshVertexSet(mesh, v[9], std::array<double, 3>{20, 0, 0}.data());
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    MeshVBValidate(mesh);
    AVBuffer* again = nullptr;
    MeshVBGetPoints(ot, &again, nullptr);
    EXPECT_EQ(again, positions);
    EXPECT_EQ(BufferData(positions)[3 * 6], 20.0f);
}

} // namespace
