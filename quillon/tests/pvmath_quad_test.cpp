// UV and geometry quads: cutting triangles, UV corners and boxes, maps,
// subdivision, invalidation by change bits, and the display quads' grid.
#include <math.h>

#include <set>
#include <vector>

#include <sollum/voxel.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathquad.h>
#include <quillon/pvmathvb.h>

#include "pvmath_fixture.h"

namespace {

class QuadTest : public PVMathTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PVMathTest::SetUp());
        // The face type without "every triangle is a quad": its display
        // triangles pair up. It builds through the face type's state, which
        // a face of the mesh brings.
        Polygon({{-5, -5}, {-4, -5}, {-4, -4}});
        paired = *Face();
        paired.flags &= ~static_cast<uint32_t>(POLYTYPE_FLAT);
        uv = VMapFindPublic(mesh, VMAP_TEXTURE, "UV", 1);
    }
    // A polygon of the type over new vertices, each with its x and y as UV
    // (shifted by du along u).
    MeshPolygon* WithUV(const std::vector<std::array<double, 2>>& points, PolyType* type, float du = 0.0f)
    {
        std::vector<MeshVertex*> v;
        for (auto [x, y] : points) {
            v.push_back(Vertex(mesh, x, y));
            const float value[2] = {static_cast<float>(x) + du, static_cast<float>(y)};
            VMapSet(uv, v.back(), value);
        }
        MeshPolygon* p = MeshNewPolygon(mesh, type, static_cast<int>(v.size()), v.data(), 0);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return p;
    }
    std::vector<std::array<double, 2>> Pentagon()
    {
        return {{0, 0}, {1, 0}, {1.3, 0.6}, {0.5, 1}, {-0.3, 0.6}};
    }
    PolyType paired;
    VMap* uv = nullptr;
};

TEST_F(QuadTest, TrianglesPairUpUnlessTheTypeAsksForSingles)
{
    // Three display triangles: two quads, the second from the last alone.
    MeshPolygon* pent = WithUV(Pentagon(), &paired);
    int n = 0;
    MeshUVQuad* q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), pent, uv, &n);
    ASSERT_EQ(n, 2);
    EXPECT_NE(q[0].corner[3][0] == q[0].corner[2][0] && q[0].corner[3][1] == q[0].corner[2][1], true);
    EXPECT_EQ(q[1].corner[3][0], q[1].corner[2][0]);
    EXPECT_EQ(q[1].corner[3][1], q[1].corner[2][1]);
    MeshGeoQuad* g = MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), pent, nullptr, 0, &n, nullptr);
    ASSERT_EQ(n, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(g[1].position[3][k], g[1].position[2][k]);
    // The pairs match: UV quad k and geometry quad k have the same corners.
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(q[0].corner[c][0], g[0].position[c][0]);
        EXPECT_FLOAT_EQ(q[0].corner[c][1], 1.0f - g[0].position[c][1]);
    }

    // A quad polygon of a pairing type is one quad; faces give one per triangle.
    MeshPolygon* square = WithUV({{2, 0}, {3, 0}, {3, 1}, {2, 1}}, &paired);
    MeshPolyUVQuads(MeshUVQuadValidate(mesh), square, uv, &n);
    EXPECT_EQ(n, 1);
    MeshPolygon* face = WithUV({{4, 0}, {5, 0}, {5, 1}, {4, 1}}, Face());
    MeshPolygon* facePent = WithUV(Pentagon(), Face());
    MeshPolyUVQuads(MeshUVQuadValidate(mesh), face, uv, &n);
    EXPECT_EQ(n, 2);
    MeshPolyUVQuads(MeshUVQuadValidate(mesh), facePent, uv, &n);
    EXPECT_EQ(n, 3);
}

TEST_F(QuadTest, UVCornersFlipVAndBoxesClamp)
{
    MeshPolygon* tri = WithUV({{0.25, 0.25}, {0.75, 0.25}, {0.5, 0.5}}, Face());
    int n = 0;
    MeshUVQuad* q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), tri, uv, &n);
    ASSERT_EQ(n, 1);
    std::multiset<std::pair<float, float>> corners;
    for (int c = 0; c < 3; ++c)
        corners.insert({q->corner[c][0], q->corner[c][1]});
    EXPECT_EQ(corners,
              (std::multiset<std::pair<float, float>>{{0.25f, 0.75f}, {0.75f, 0.75f}, {0.5f, 0.5f}}));
    EXPECT_EQ(q->box[0], 0.25f);
    EXPECT_EQ(q->box[1], 0.5f);
    EXPECT_EQ(q->box[2], 0.75f);
    EXPECT_EQ(q->box[3], 0.75f);

    // All corners beyond u = 1: the minimum u stays at 1.
    MeshPolygon* far = WithUV({{0, 0}, {1, 0}, {1, 1}}, Face(), 2.0f);
    q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), far, uv, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(q->box[0], 1.0f);
    EXPECT_EQ(q->box[2], 3.0f);
}

TEST_F(QuadTest, AnotherMapRebuildsAndAMissingMapGivesTheOrigin)
{
    MeshPolygon* tri = WithUV({{0.25, 0.25}, {0.75, 0.25}, {0.5, 0.5}}, Face());
    VMap* second = VMapFindPublic(mesh, VMAP_TEXTURE, "Second", 1);
    const float fixed[2] = {0.125f, 0.5f};
    for (int i = 0; i < tri->vertexCount; ++i)
        VMapSet(second, tri->vertexList[i], fixed);
    MeshQuadData* data = MeshUVQuadValidate(mesh);
    int n = 0;
    MeshUVQuad* q = MeshPolyUVQuads(data, tri, uv, &n);
    ImageUVQuadSubdivide(q, 2);
    q = MeshPolyUVQuads(data, tri, second, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(q->subCount, 0);
    EXPECT_EQ(q->corner[0][0], 0.125f);
    EXPECT_EQ(q->corner[0][1], 0.5f);

    Mesh* other = MeshCreate();
    VMap* elsewhere = VMapFindPublic(other, VMAP_TEXTURE, "Elsewhere", 1);
    q = MeshPolyUVQuads(data, tri, elsewhere, &n);
    ASSERT_EQ(n, 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(q->corner[c][0], 0.0f);
        EXPECT_EQ(q->corner[c][1], 1.0f);
    }
    EXPECT_EQ(q->box[0], 0.0f);
    EXPECT_EQ(q->box[1], 1.0f);
    EXPECT_EQ(q->box[2], 0.0f);
    EXPECT_EQ(q->box[3], 1.0f);
    MeshDestroy(other);
}

TEST_F(QuadTest, SubdivisionIsBilinearAndKept)
{
    MeshPolygon* square = WithUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &paired);
    int n = 0;
    MeshUVQuad* q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), square, uv, &n);
    ASSERT_EQ(n, 1);
    ImageUVQuadSubdivide(q, 1);
    ASSERT_EQ(q->subCount, 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(q->sub->corner[c][0], q->corner[c][0]);
        EXPECT_EQ(q->sub->corner[c][1], q->corner[c][1]);
    }
    ImageUVQuadSubdivide(q, 4);
    MeshUVQuad* first = q->sub;
    ASSERT_EQ(q->subCount, 16);
    ImageUVQuadSubdivide(q, 4);
    EXPECT_EQ(q->sub, first);
    // The sub-quads tile the quad: their areas add up to the quad's.
    double area = 0.0;
    for (int i = 0; i < 16; ++i) {
        const MeshUVQuad& s = q->sub[i];
        EXPECT_EQ(s.subCount, 0);
        area += (s.box[2] - s.box[0]) * (s.box[3] - s.box[1]);
    }
    EXPECT_NEAR(area, 1.0, 1e-5);

    MeshGeoQuad* g = MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), square, uv, 0, &n, nullptr);
    ASSERT_EQ(n, 1);
    GeoQuadSubdivide(g, 2);
    ASSERT_EQ(g->subCount, 4);
    const MeshGeoQuad& centre = g->sub[3]; // row 1, column 1: its first corner is the middle
    EXPECT_NEAR(centre.position[0][0], 0.5f, 1e-6);
    EXPECT_NEAR(centre.position[0][1], 0.5f, 1e-6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(centre.box[k],
                  std::min({centre.position[0][k], centre.position[1][k], centre.position[2][k],
                            centre.position[3][k]}));
    }
    // The generated quads carry unit tangents along u and v.
    EXPECT_NEAR(g->tangentU[0][0], 1.0f, 1e-5);
    EXPECT_NEAR(g->tangentV[0][1], 1.0f, 1e-5);
}

TEST_F(QuadTest, ChangesFreeTheirKindsQuads)
{
    MeshPolygon* square = WithUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, &paired);
    auto subdivided = [&](int bits) {
        int n = 0;
        MeshUVQuad* q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), square, uv, &n);
        MeshGeoQuad* g = MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), square, uv, 0, &n, nullptr);
        ImageUVQuadSubdivide(q, 2);
        GeoQuadSubdivide(g, 2);
        MeshChangeEvent(mesh, static_cast<uint32_t>(bits));
        q = MeshPolyUVQuads(MeshUVQuadValidate(mesh), square, uv, &n);
        g = MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), square, uv, 0, &n, nullptr);
        return std::pair<bool, bool>{q->subCount == 4, g->subCount == 4};
    };
    EXPECT_EQ(subdivided(0x20), (std::pair<bool, bool>{true, false}));
    EXPECT_EQ(subdivided(0x208), (std::pair<bool, bool>{false, true}));
}

int Gather(USub* grid, const int* voxel, void* a, void*)
{
    if (USubCell* cell = USubVoxelToIndex(grid, voxel))
        for (uint32_t i = 0; i < cell->count; ++i)
            static_cast<std::set<const void*>*>(a)->insert(
                USubIndexToObject(grid, static_cast<int>(cell->run[i]))->prim);
    return 0;
}

TEST_F(QuadTest, TheDisplayGridReachesEveryQuadUnderABox)
{
    // A wavy disc: the grid needs depth on every axis.
    std::vector<std::array<double, 3>> ring;
    for (int i = 0; i < 40; ++i) {
        const double t = 2 * M_PI * i / 40;
        ring.push_back({3.0 * cos(t), 2.0 * sin(t), 0.3 * sin(3 * t)});
    }
    MeshPolygon* disc = Polygon3(ring);
    int n = 0;
    USub* grid = nullptr;
    MeshGeoQuad* quads = MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), disc, nullptr, 1, &n, &grid);
    ASSERT_EQ(n, 38);
    ASSERT_NE(grid, nullptr);
    const double boxes[][6] = {
        {-0.5, -0.5, -1, 0.5, 0.5, 1}, {1, 0.5, 0, 3, 2, 0.2}, {-3, -2, -1, -2.5, 0, 1}};
    for (const auto& b : boxes) {
        std::set<const void*> found;
        USubBoxScanVoxels(grid, b, b + 3, Gather, &found, nullptr);
        for (int i = 0; i < n; ++i) {
            const float* qb = quads[i].box;
            const bool meets = qb[0] <= b[3] && qb[3] >= b[0] && qb[1] <= b[4] && qb[4] >= b[1]
                && qb[2] <= b[5] && qb[5] >= b[2];
            if (meets) {
                EXPECT_TRUE(found.count(&quads[i])) << "quad " << i;
            }
        }
    }
    // Asked again, the same grid.
    USub* again = nullptr;
    MeshPolyGeoQuads(MeshGeoQuadValidate(mesh), disc, nullptr, 1, &n, &again);
    EXPECT_EQ(again, grid);
}

} // namespace
