// The multiresolution type's geometry slots and vertex buffers: points of
// tessellations and edges, the cached bound, every request written exactly
// as counted, flat normals, linear and smooth UVs, and tessellation and
// buffer builds on several threads at once.
#include <math.h>

#include <algorithm>
#include <string.h>

#include <atomic>
#include <thread>

#include <quillon/polyvbuf.h>

#include "polyvb_fixture.h"
#include "psub_fixture.h"

namespace {

class PsubVbufTest : public PsubTest, protected PolyVBHelpers
{
protected:
    // Counts, allocates and writes every polygon; the counts of the two
    // rounds must agree.
    void Build(PolyVBDesc* d, int count) { CountAndWrite(mesh, d, count); }
    // A UV map laid flat over the cage: (x, y) / 4.
    VMap* FlatUVs(const std::vector<MeshVertex*>& v)
    {
        VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
        if (!uv)
            return nullptr;
        for (MeshVertex* vertex : v) {
            if (!vertex)
                return nullptr; // the cage was not made
            double p[3] = {0, 0, 0};
            MeshVertexPos(mesh, vertex, p);
            const float value[2] = {static_cast<float>(p[0] / 4), static_cast<float>(p[1] / 4)};
            VMapSet(uv, vertex, value);
        }
        MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
        return uv;
    }
};

const float* Constant(void* data, MeshVertex*, MeshPolygon*)
{
    return static_cast<const float*>(data);
}

TEST_F(PsubVbufTest, TessellationAndEdgePointsAtTheCurrentLevel)
{
    struct Case
    {
        int current, points, edge;
    };
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    MeshPolygon* p = quads[0];
    ASSERT_TRUE(p->type && p->type->code == POLY_PSUBDIV);
    for (Case c : {Case{0, 9, 3}, Case{1, 9, 3}, Case{2, 25, 5}}) {
        SCOPED_TRACE(testing::Message() << "current level " << c.current);
        PSUBSetCurrentLevel(mesh, c.current);
        PolyTess t = {};
        p->type->count(p, mesh, &t);
        EXPECT_EQ(t.kind, 4);
        EXPECT_EQ(t.vertexCount, c.points);
        t.flags = 1;
        p->type->tessellate(p, mesh, &t);
        ASSERT_EQ(t.vertexCount, c.points);
        ASSERT_NE(t.normals, nullptr);
        PSPoly* poly = Poly(p);
        ASSERT_NE(poly, nullptr);
        EXPECT_VEC3(t.positions, poly->centre->pos[0], poly->centre->pos[1], poly->centre->pos[2]);
        EXPECT_VEC3(t.normals, 0.0f, 0.0f, 1.0f);
        for (int e = 0; e < 4; ++e) {
            PolyEdgeGeom g = {};
            g.edge = e;
            p->type->edge(p, mesh, &g);
            ASSERT_EQ(g.pointCount, c.edge);
            const float* from = poly->quads[e].corner[0]->pos;
            const float* middle = poly->quads[e].corner[1]->pos;
            const float* to = poly->quads[(e + 1) % 4].corner[0]->pos;
            const int m = c.edge / 2;
            EXPECT_VEC3(g.points, from[0], from[1], from[2]);
            EXPECT_VEC3(g.points + 3 * m, middle[0], middle[1], middle[2]);
            EXPECT_VEC3(g.points + 3 * (c.edge - 1), to[0], to[1], to[2]);
        }
        PolyEdgeGeom outside = {};
        outside.edge = 4;
        p->type->edge(p, mesh, &outside);
        EXPECT_EQ(outside.pointCount, 0);
    }
}

TEST_F(PsubVbufTest, BoundIsCachedUntilThePolygonChanges)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(2, &quads, 0.0, 0.5);
    ASSERT_EQ(quads.size(), 4u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    MeshPolygon* p = quads[3];
    ASSERT_NE(Poly(p), nullptr);
    float box[6] = {};
    p->type->bound(p, mesh, nullptr, box);
    EXPECT_NEAR(box[0], 1.0f, 0.2f);
    EXPECT_NEAR(box[3], 2.0f, 0.2f);
    EXPECT_LT(box[2], box[5]);
    PSPoly* poly = Poly(p);
    ASSERT_NE(poly, nullptr);
    ASSERT_TRUE(poly->flags & PSP_BOUND);
    // A second bound answers the cached box (planted here to show it).
    poly->bound[0] = -100.0f;
    float again[6];
    p->type->bound(p, mesh, nullptr, again);
    EXPECT_EQ(again[0], -100.0f);
    poly->flags = static_cast<uint16_t>(poly->flags & ~PSP_BOUND);
    p->type->bound(p, mesh, nullptr, again);
    EXPECT_EQ(again[0], box[0]);
}

TEST_F(PsubVbufTest, EveryRequestIsWrittenAsCounted)
{
    Levels(2, 1);
    std::vector<MeshVertex*> v = Grid(1);
    ASSERT_EQ(MeshNumPols(mesh), 1);
    MeshVertex* apex = Vertex(mesh, 0.5, 2.0, 0.0);
    ASSERT_EQ(v.size(), 4u);
    ASSERT_NE(Cage({v[2], v[3], apex}), nullptr); // a triangle above the quad
    Changed();
    const float values[2] = {0.25f, 4.0f};
    std::vector<PolyVBDesc> d;
    for (int pass = 0; pass < 4; ++pass)
        for (int kind = 0; kind < POLYVB_KINDS; ++kind) {
            d.push_back(Desc(pass, kind, kind == POLYVB_VALUES ? 2 : 1));
            d.back().value = Constant;
            d.back().userData = const_cast<float*>(values);
        }
    ASSERT_NO_FATAL_FAILURE(Build(d.data(), static_cast<int>(d.size())));
    auto at = [&](int pass, int kind) -> PolyVBDesc& { return d[static_cast<size_t>(pass * POLYVB_KINDS + kind)]; };
    // c = 2: a quad has 25 table points and 32 quads' triangles, a triangle 19 and 12.
    ASSERT_EQ(at(0, POLYVB_POSITIONS).vertexCount, 25 + 19);
    ASSERT_EQ(at(0, POLYVB_TRIANGLES).elementCount, 2 * (16 + 12));
    EXPECT_EQ(at(1, POLYVB_LINES).elementCount, 16 + 12);
    ASSERT_EQ(at(2, POLYVB_POSITIONS).vertexCount, 2 * (4 + 3));
    ASSERT_EQ(at(1, POLYVB_POSITIONS).vertexCount, 16 + 12);
    EXPECT_EQ(at(3, POLYVB_LINES).elementCount, 4 + 3);
    EXPECT_EQ(at(1, POLYVB_EDGE).elementCount, 4 + 4);
    // Not written and not counted: triangles of the outline, normals of the cage.
    EXPECT_EQ(at(1, POLYVB_TRIANGLES).elementCount, 0);
    EXPECT_EQ(at(2, POLYVB_NORMALS).vertexCount, 0);
    EXPECT_EQ(at(3, POLYVB_MAP).vertexCount, 0);
    // Outline positions are the table points the outline names.
    const std::vector<float> all = Data<float>(at(0, POLYVB_POSITIONS));
    const std::vector<float> outline = Data<float>(at(1, POLYVB_POSITIONS));
    PSLevelTable* t = PSUBLevelTable(Meta(), 4);
    ASSERT_NE(t, nullptr);
    for (int k = 0; k < t->outlineCount; ++k)
        EXPECT_VEC3(&outline[3 * static_cast<size_t>(k)], all[3 * static_cast<size_t>(t->outline[k])],
                    all[3 * static_cast<size_t>(t->outline[k]) + 1], all[3 * static_cast<size_t>(t->outline[k]) + 2]);
    // Cage pairs: the vertex, then its node.
    const std::vector<float> pairs = Data<float>(at(2, POLYVB_POSITIONS));
    ASSERT_NE(Poly(MeshPolByIndex(mesh, 0)), nullptr);
    PSNode* node = Poly(MeshPolByIndex(mesh, 0))->quads[2].vert->node;
    EXPECT_VEC3(&pairs[12], 1.0f, 1.0f, 0.0f);
    EXPECT_VEC3(&pairs[15], node->pos[0], node->pos[1], node->pos[2]);
    // Values of the function are weighted by the table: constant stays constant.
    const std::vector<float> fn = Data<float>(at(0, POLYVB_VALUES));
    for (size_t k = 0; k < fn.size(); k += 2) {
        EXPECT_NEAR(fn[k], 0.25f, 1e-6);
        EXPECT_NEAR(fn[k + 1], 4.0f, 1e-6);
    }
    // Triangle indices stay inside each polygon's own points.
    const std::vector<uint32_t> tri = Data<uint32_t>(at(0, POLYVB_TRIANGLES));
    for (size_t k = 0; k < 3 * 32; ++k)
        EXPECT_LT(tri[k], 25u);
    for (size_t k = 3 * 32; k < tri.size(); ++k)
        EXPECT_GE(tri[k], 25u);
    Free(d.data(), static_cast<int>(d.size()));
}

TEST_F(PsubVbufTest, FlatNormalsReachBothOuterPointsWithMultiresolution)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    PolyVBDesc d[2] = {Desc(0, POLYVB_POLYNORMAL), Desc(0, POLYVB_TRIANGLES)};
    ASSERT_NO_FATAL_FAILURE(Build(d, 2));
    const std::vector<float> n = Data<float>(d[0]);
    ASSERT_EQ(n.size(), 3u * 25u);
    PSLevelTable* t = PSUBLevelTable(Meta(), 4);
    ASSERT_NE(t, nullptr);
    for (int q = 0; q < t->quadCount; ++q)
        for (int corner : {1, 2}) {
            const float* at = &n[3 * static_cast<size_t>(t->quads[4 * q + corner])];
            EXPECT_VEC3(at, 0.0f, 0.0f, 1.0f);
        }
    Free(d, 2);
}

TEST_F(PsubVbufTest, UVsAreLinearWithTheFlagAndSmoothFromAUVNetWithout)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads, 0.0, 0.0);
    ASSERT_EQ(quads.size(), 4u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    VMap* uv = FlatUVs(v);
    ASSERT_NE(uv, nullptr);
    SUBDSetLinearUV(mesh, 1);
    PolyVBDesc linear = Desc(0, POLYVB_MAP, 0, uv);
    ASSERT_NO_FATAL_FAILURE(Build(&linear, 1));
    PSUBMeta* meta = Meta();
    ASSERT_NE(meta, nullptr);
    for (PSNet* net = meta->nets; net; net = net->next)
        EXPECT_EQ(net->uvMap, nullptr);
    // The centre of the first quad is the mean of its corners' UVs.
    std::vector<float> values = Data<float>(linear);
    ASSERT_EQ(values.size(), 2u * 4u * 25u);
    EXPECT_NEAR(values[0], 0.125f, 1e-6);
    EXPECT_NEAR(values[1], 0.125f, 1e-6);
    Free(&linear, 1);

    SUBDSetLinearUV(mesh, 0);
    PolyVBDesc smooth = Desc(0, POLYVB_MAP, 0, uv);
    ASSERT_NO_FATAL_FAILURE(Build(&smooth, 1));
    PSNet* uvNet = PSUBFindNet(mesh, quads[0], uv);
    ASSERT_NE(uvNet, nullptr);
    EXPECT_TRUE(uvNet->netFlags & PSNET_BUILT);
    PSLevelTable* t = PSUBLevelTable(meta, 4);
    ASSERT_NE(t, nullptr);
    values = Data<float>(smooth);
    ASSERT_EQ(values.size(), 2u * 4u * 25u);
    std::vector<float> expected(2 * static_cast<size_t>(t->pointCount));
    PSUBTableEvalUV(uvNet, t, expected.data(), quads[0], nullptr, t->pointCount);
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_FLOAT_EQ(values[k], expected[k]) << k;
    // At the cage's corner the smoothed UV is the corner's own value.
    EXPECT_NEAR(values[2 * static_cast<size_t>(t->outline[0])], 0.0f, 1e-6);
    Free(&smooth, 1);
}

// The UV values of every polygon through one buffer build.
std::vector<float> BuildUVs(Mesh* mesh, VMap* uv, const std::vector<MeshPolygon*>& quads)
{
    PolyVBDesc d = {};
    d.pass = 0;
    d.kind = POLYVB_MAP;
    d.map = uv;
    PolyVBuf* buffer = PolyVBufCreate(mesh, &d, 1);
    if (!buffer)
        return {};
    PolyVBufResetCount(buffer);
    for (MeshPolygon* p : quads)
        PolyVBufCountPoly(p, buffer);
    std::vector<float> out;
    if (PolyVBufAllocate(buffer, 0) && d.buffer) {
        PolyVBufResetCount(buffer);
        AVBUpdateBegin(d.buffer, 0);
        for (MeshPolygon* p : quads)
            PolyVBufGenPoly(p, buffer);
        AVBUpdateEnd(d.buffer);
        int components = 0, count = 0;
        auto* data = static_cast<float*>(AVBGetSystemData(d.buffer, nullptr, &components, &count, nullptr));
        out.assign(data, data + static_cast<size_t>(components) * static_cast<size_t>(count));
    }
    PolyVBufDestroy(buffer);
    if (d.buffer)
        AVBDestroy(d.buffer);
    return out;
}

TEST_F(PsubVbufTest, SeveralThreadsTessellateAndBuildAtOnce)
{
    // Regular patches (no multiresolution) so that points come from each
    // thread's grids.
    Levels(3, 0);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(3, &quads, 0.2, 0.1);
    ASSERT_EQ(quads.size(), 9u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    VMap* uv = FlatUVs(v);
    ASSERT_NE(uv, nullptr);
    const float bent[2] = {0.3f, 0.2f}; // an inner vertex off the plane of UVs
    VMapSet(uv, v[5], bent);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    std::vector<std::vector<float>> reference;
    for (MeshPolygon* p : quads) {
        PolyTess t = {};
        t.flags = 1;
        p->type->tessellate(p, mesh, &t);
        ASSERT_EQ(t.vertexCount, 81);
        reference.emplace_back(t.positions, t.positions + 3 * t.vertexCount);
    }
    SUBDSetLinearUV(mesh, 1);
    const std::vector<float> linear = BuildUVs(mesh, uv, quads);
    ASSERT_FALSE(linear.empty());
    SUBDSetLinearUV(mesh, 0);
    auto run = [&](std::vector<std::vector<float>>& uvs) {
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < 4; ++w)
            threads.emplace_back([&, w] {
                for (int round = 0; round < 3; ++round)
                    for (size_t i = 0; i < quads.size(); ++i) {
                        const size_t at = (i + static_cast<size_t>(w)) % quads.size();
                        MeshPolygon* p = quads[at];
                        PolyTess t = {};
                        t.flags = 1;
                        p->type->tessellate(p, mesh, &t);
                        const auto& want = reference[at];
                        if (t.vertexCount * 3 != static_cast<int>(want.size())
                            || memcmp(t.positions, want.data(), want.size() * sizeof(float)) != 0)
                            mismatches++;
                        float n[3];
                        if (!PSUBCornerNormal(mesh, p, 0, n))
                            mismatches++;
                    }
                uvs[static_cast<size_t>(w)] = BuildUVs(mesh, uv, quads);
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(mismatches.load(), 0);
    };
    // Workers do not make the UV net: they take linear UVs.
    std::vector<std::vector<float>> uvs(4);
    run(uvs);
    for (PSNet* net = Meta()->nets; net; net = net->next)
        EXPECT_NE(net->uvMap, uv);
    for (const auto& got : uvs)
        EXPECT_EQ(got, linear);
    // Once the main thread made it, they use it.
    const std::vector<float> smooth = BuildUVs(mesh, uv, quads);
    ASSERT_FALSE(smooth.empty());
    ASSERT_NE(PSUBFindNet(mesh, quads[0], uv), nullptr);
    EXPECT_NE(smooth, linear);
    run(uvs);
    for (const auto& got : uvs)
        EXPECT_EQ(got, smooth);
}

} // namespace
