// Corner and UV questions about multiresolution polygons: corner normals,
// the UV range test, subdivided corner UVs and UV boxes, and the node walk
// with interpolated UVs that stores what its callback changes.
#include <math.h>

#include <algorithm>

#include <assert_made.h>

#include "psub_fixture.h"

namespace {

class PsubUvTest : public PsubTest
{
protected:
    VMap* UVs(const std::vector<MeshVertex*>& v, const std::vector<std::array<float, 2>>& values)
    {
        VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
        if (!uv)
            return nullptr;
        for (size_t i = 0; i < v.size() && i < values.size(); ++i)
            VMapSet(uv, v[i], values[i].data());
        MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
        return uv;
    }
    // A triangle at level 1 with UVs that pass the range test.
    void Triangle(MeshVertex** first, MeshPolygon** tri, VMap** uv)
    {
        Levels(1, 1);
        MeshVertex* a = Vertex(mesh, 0, 0, 0);
        MeshVertex* b = Vertex(mesh, 1, 0, 0);
        MeshVertex* c = Vertex(mesh, 0, 1, 0);
        ASSERT_MADE(*tri = Cage({a, b, c}));
        Changed();
        ASSERT_MADE(*uv = UVs({a, b, c}, {{0.1f, 0.2f}, {0.4f, 0.2f}, {0.1f, 0.8f}}));
        ASSERT_NE(Poly(*tri), nullptr);
        *first = a;
    }
};

TEST_F(PsubUvTest, RangeTestRefusesSpansAndHalfUnitCrossings)
{
    struct Case
    {
        float u0, u1, v0, v1;
        int ok;
    };
    Levels(1, 1);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(1, &quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    for (Case c : {Case{0.4f, 0.6f, 0.1f, 0.2f, 0}, Case{0.6f, 1.4f, 0.1f, 0.2f, 1},
                   Case{0.0f, 1.0f, 0.1f, 0.2f, 0}, Case{0.1f, 0.2f, 0.0f, 1.0f, 0},
                   Case{-0.4f, 0.4f, 2.0f, 2.9f, 1}}) {
        SCOPED_TRACE(testing::Message() << c.u0 << ".." << c.u1 << ", " << c.v0 << ".." << c.v1);
        VMap* uv = UVs(v, {{c.u0, c.v0}, {c.u1, c.v0}, {c.u0, c.v1}, {c.u1, c.v1}});
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(PSUBUVRangeOK(uv, quads[0]), c.ok);
    }
    VMap* partial = VMapFindPublic(mesh, VMAP_TEXTURE, "partial", 1);
    ASSERT_NE(partial, nullptr);
    const float one[2] = {0.1f, 0.1f};
    VMapSet(partial, v[0], one);
    EXPECT_EQ(PSUBUVRangeOK(partial, quads[0]), 0);
}

TEST_F(PsubUvTest, CornerNormalsAndCornerUVs)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads, 0.0, 0.0);
    ASSERT_EQ(quads.size(), 4u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    std::vector<std::array<float, 2>> values;
    for (int i = 0; i < 9; ++i)
        values.push_back({static_cast<float>(i % 3) / 4, static_cast<float>(i / 3) / 4});
    VMap* uv = UVs(v, values);
    ASSERT_NE(uv, nullptr);
    for (int corner = 0; corner < 4; ++corner) {
        float n[3] = {0, 0, 0};
        ASSERT_EQ(PSUBCornerNormal(mesh, quads[0], corner, n), 1);
        EXPECT_VEC3(n, 0.0f, 0.0f, 1.0f);
    }
    float out[3] = {7, 7, 7};
    EXPECT_EQ(PSUBCornerNormal(mesh, quads[0], 4, out), 0);
    // No UV net yet: nothing to answer.
    EXPECT_EQ(PSUBGetUVCorner(mesh, uv, quads[0], 0, out), 0);
    float box[6];
    EXPECT_EQ(PSUBGetUVBBox(mesh, uv, quads[0], box), 0);
    PSNet* net = PSUBUVNet(mesh, uv);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(PSUBGetUVCorner(mesh, uv, quads[0], 4, out), 0);
    // The cage's corner keeps its value; the inner vertex is its own smoothed UV.
    ASSERT_EQ(PSUBGetUVCorner(mesh, uv, quads[0], 0, out), 1);
    EXPECT_VEC3(out, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(PSUBGetUVCorner(mesh, uv, quads[0], 2, out), 1);
    const float* inner = PSUBPolyOf(net, quads[0])->quads[2].vert->node->pos;
    EXPECT_VEC3(out, inner[0], inner[1], 0.0f);
    ASSERT_EQ(PSUBGetUVBBox(mesh, uv, quads[0], box), 1);
    EXPECT_NEAR(box[0], 0.0f, 1e-6);
    EXPECT_NEAR(box[1], 0.0f, 1e-6);
    EXPECT_GE(box[3], inner[0] - 1e-6f);
    EXPECT_GE(box[4], inner[1] - 1e-6f);
    EXPECT_EQ(box[2], 0.0f);
    EXPECT_EQ(box[5], 0.0f);
}

struct Seen
{
    std::map<PSNode*, std::array<float, 2>> uv;
    std::map<PSNode*, std::array<float, 3>> disp;
    int answer = 0;
};

int Collect(void* user, MeshPolygon*, PSNode* node, float* uv, float* disp)
{
    auto* s = static_cast<Seen*>(user);
    s->uv[node] = {uv[0], uv[1]};
    s->disp[node] = {disp[0], disp[1], disp[2]};
    if (s->answer)
        disp[2] += 0.5f;
    return s->answer;
}

TEST_F(PsubUvTest, NodeWalkOfATriangleAtLevelOne)
{
    MeshVertex* a = nullptr;
    MeshPolygon* tri = nullptr;
    VMap* uv = nullptr;
    ASSERT_NO_FATAL_FAILURE(Triangle(&a, &tri, &uv));
    PSPoly* poly = Poly(tri);
    std::vector<std::pair<void*, uint16_t>> before;
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i)
        before.emplace_back(PSNodeAt(Net(), i)->link, PSNodeAt(Net(), i)->flags);

    Seen quiet;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &quiet);
    ASSERT_EQ(quiet.uv.size(), 7u);
    const float corners[3][2] = {{0.1f, 0.2f}, {0.4f, 0.2f}, {0.1f, 0.8f}};
    for (int i = 0; i < 3; ++i) {
        const auto& corner = quiet.uv[poly->quads[i].corner[0]];
        EXPECT_NEAR(corner[0], corners[i][0], 1e-6);
        EXPECT_NEAR(corner[1], corners[i][1], 1e-6);
        const auto& middle = quiet.uv[poly->quads[i].corner[1]];
        EXPECT_NEAR(middle[0], 0.5f * (corners[i][0] + corners[(i + 1) % 3][0]), 1e-6);
        EXPECT_NEAR(middle[1], 0.5f * (corners[i][1] + corners[(i + 1) % 3][1]), 1e-6);
    }
    const auto& centre = quiet.uv[poly->centre];
    EXPECT_NEAR(centre[0], 0.2f, 1e-6);
    EXPECT_NEAR(centre[1], 0.4f, 1e-6);
    // Answering 0 changes no node.
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i) {
        EXPECT_EQ(PSNodeAt(Net(), i)->link, before[i].first);
        EXPECT_EQ(PSNodeAt(Net(), i)->flags, before[i].second);
    }
    // Answering 1 stores the changed displacement; the next walk reads it.
    Seen store;
    store.answer = 1;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &store);
    Seen again;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &again);
    for (auto& [node, disp] : again.disp) {
        EXPECT_EQ(disp[2], 0.5f);
        EXPECT_EQ(node->flags & (PSN_DISP | PSN_DISP_LONG), PSN_DISP);
        EXPECT_EQ(PSNodeMakerLink(node), before[node->index].first);
    }
    // A polygon whose UVs cross u = 0.5 is not walked.
    const float across[2] = {0.6f, 0.2f};
    VMapSet(uv, a, across);
    Seen none;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &none);
    EXPECT_TRUE(none.uv.empty());
}

TEST_F(PsubUvTest, NodeWalkStoresObjectDeltasDuringASession)
{
    MeshVertex* a = nullptr;
    MeshPolygon* tri = nullptr;
    VMap* uv = nullptr;
    ASSERT_NO_FATAL_FAILURE(Triangle(&a, &tri, &uv));
    PSPoly* poly = Poly(tri);
    // A short record made outside the session is lengthened, keeping its d.
    Seen store;
    store.answer = 1;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &store);
    Meta()->editActive = 1;
    PSUBEnumeratePolyUVNodes(mesh, uv, tri, Collect, 0, &store);
    Meta()->editActive = 0;
    PSNode* node = poly->centre;
    ASSERT_EQ(node->flags & (PSN_DISP | PSN_DISP_LONG), PSN_DISP | PSN_DISP_LONG);
    auto* d = static_cast<PSDispLong*>(node->link);
    EXPECT_EQ(d->disp[2], 0.5f);
    EXPECT_EQ(d->delta[2], 0.5f);
}

} // namespace
