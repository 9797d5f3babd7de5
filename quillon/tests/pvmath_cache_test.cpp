// Point and polygon caches: polygon and vertex normals, refreshes of the
// changed elements only, and UV derivatives around seams.
#include <atomic>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>

#include "mesh_fixture.h"

namespace {

using CacheTest = OneMeshTest;

std::vector<float> Vec(const float* p)
{
    return p ? std::vector<float>(p, p + 3) : std::vector<float>{};
}

std::vector<float> Cached(Mesh* mesh, MeshVertex* v)
{
    return Vec(MeshPPosition(MeshPPValidate(mesh), v));
}

TEST_F(CacheTest, NormalsOfPolygonsAndVertices)
{
    MeshVertex* a = Vertex(mesh, 0, 0);
    MeshVertex* b = Vertex(mesh, 1, 0);
    MeshVertex* c = Vertex(mesh, 0, 1);
    MeshVertex* lone = Vertex(mesh, 5, 5);
    MeshPolygon* triangle = AddFace(mesh, {a, b, c});
    MeshPolygon* line = AddFace(mesh, {lone, a});
    MeshGNCache* normals = MeshGNValidate(mesh);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(Vec(MeshPolyGeoNormal(normals, triangle)), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Vec(MeshPolyGeoNormal(normals, line)), (std::vector<float>{0, 0, 0}));

    MeshVNCache* vertexNormals = MeshVNValidate(mesh);
    ASSERT_NE(vertexNormals, nullptr);
    EXPECT_EQ(Vec(MeshVertexGeoNormal(vertexNormals, a)), (std::vector<float>{0, 0, 1}));
    for (int i = 0; i < 2; ++i) // summed again on each request, still zero
        EXPECT_EQ(Vec(MeshVertexGeoNormal(vertexNormals, lone)), (std::vector<float>{0, 0, 0}));

    // Turning the triangle over reaches the vertex normals after the change.
    const double up[3] = {0, 2, 0}, side[3] = {1, 0, 0};
    MeshVertexSet(mesh, b, up);
    MeshVertexSet(mesh, c, side);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    vertexNormals = MeshVNValidate(mesh);
    EXPECT_EQ(Vec(MeshVertexGeoNormal(vertexNormals, a)), (std::vector<float>{0, 0, -1}));

    EXPECT_EQ(PolygonVertexIndex(triangle, b), 1);
    EXPECT_EQ(PolygonVertexIndex(triangle, lone), -1);
}

TEST_F(CacheTest, ARefreshRecomputesOnlyTheElementsOfTheUpdate)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshVertex* marked = MeshVrtByIndex(mesh, 0);
    MeshVertex* other = MeshVrtByIndex(mesh, 3);
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    MeshVertex* t[3] = {Vertex(mesh, 5, 0), Vertex(mesh, 6, 0), Vertex(mesh, 5, 1)};
    MeshPolygon* triangle = AddFace(mesh, {t[0], t[1], t[2]});
    MeshGNValidate(mesh);
    MeshVNValidate(mesh);
    MeshMarkVertex(marked, MESH_MARK_DELTA);
    MeshMarkPolygon(quad, MESH_MARK_DELTA);

    const double lifted[3] = {0, 0, 1};
    MeshVertexSet(mesh, marked, lifted);
    const double moved[3] = {7, 7, 7};
    MeshVertexSet(mesh, other, moved);
    const double standing[3] = {5, 0, 1};
    MeshVertexSet(mesh, t[2], standing); // the triangle stands up
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);

    EXPECT_EQ(Cached(mesh, marked), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Cached(mesh, other), (std::vector<float>{1, 1, 0})); // not in the update
    MeshGNCache* normals = MeshGNValidate(mesh);
    EXPECT_NE(Vec(MeshPolyGeoNormal(normals, quad)), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Vec(MeshPolyGeoNormal(normals, triangle)), (std::vector<float>{0, 0, 1}));

    // A full change brings everything up to date.
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    EXPECT_EQ(Cached(mesh, other), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(Vec(MeshPolyGeoNormal(MeshGNValidate(mesh), triangle)), (std::vector<float>{0, -1, 0}));
}

// --- UV derivatives ---------------------------------------------------------------------

class DerivTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        map = VMapFindPublic(mesh, VMAP_TEXTURE, "Texture", 1);
        ASSERT_NE(map, nullptr);
    }
    // A vertex whose UV is its x and y.
    MeshVertex* UVVertex(double x, double y)
    {
        MeshVertex* v = Vertex(mesh, x, y);
        const float uv[2] = {static_cast<float>(x), static_cast<float>(y)};
        VMapSet(map, v, uv);
        return v;
    }
    void Expect(MeshVertex* v, MeshPolygon* p, std::vector<float> dPdu, std::vector<float> dPdv)
    {
        float u[3], w[3];
        MeshUVDerivGet(MeshUVDerivValidate(mesh), v, p, map, u, w);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(u[k], dPdu[k], 1e-5) << k;
            EXPECT_NEAR(w[k], dPdv[k], 1e-5) << k;
        }
    }
    VMap* map = nullptr;
};

TEST_F(DerivTest, OneUVValueGivesOneRecordForEveryPolygon)
{
    // Two quads on x = 0..1 and 1..2; the right one stretches u twice as
    // fast, so the shared vertices average the two gradients.
    MeshVertex* v[6] = {UVVertex(0, 0), UVVertex(1, 0), UVVertex(2, 0),
                        UVVertex(0, 1), UVVertex(1, 1), UVVertex(2, 1)};
    const float stretched[2][2] = {{3, 0}, {3, 1}};
    VMapSet(map, v[2], stretched[0]);
    VMapSet(map, v[5], stretched[1]);
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    Expect(v[0], left, {1, 0, 0}, {0, 1, 0});
    Expect(v[1], left, {0.75f, 0, 0}, {0, 1, 0});
    Expect(v[1], right, {0.75f, 0, 0}, {0, 1, 0});
    Expect(v[1], nullptr, {0.75f, 0, 0}, {0, 1, 0}); // the record has no polygon

    // An unknown map gives zero vectors.
    VMap* other = VMapFindPublic(mesh, VMAP_TEXTURE, "Other", 1);
    float u[3] = {9, 9, 9}, w[3] = {9, 9, 9};
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    MeshUVDerivGet(MeshUVDerivValidate(mesh), v[1], left, other, u, w);
    EXPECT_EQ(Vec(u), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Vec(w), (std::vector<float>{0, 0, 0}));
}

TEST_F(DerivTest, ASeamGivesOneRecordPerPolygonAndEqualUVsShareTheirAverage)
{
    // Four triangles around c; the lower two give c a UV of their own.
    MeshVertex* c = UVVertex(0, 0);
    MeshVertex* east = UVVertex(1, 0);
    MeshVertex* north = UVVertex(0, 1);
    MeshVertex* west = UVVertex(-1, 0);
    MeshVertex* south = UVVertex(0, -1);
    const float wide[2] = {2, 0};
    VMapSet(map, east, wide); // the north-east triangle stretches u
    MeshPolygon* ne = AddFace(mesh, {c, east, north});
    MeshPolygon* nw = AddFace(mesh, {c, north, west});
    MeshPolygon* sw = AddFace(mesh, {c, west, south});
    MeshPolygon* se = AddFace(mesh, {c, south, east});
    const float seam[2] = {0.5f, 0.5f};
    VMapPSet(map, c, sw, seam);
    VMapPSet(map, c, se, seam);

    Expect(c, ne, {0.75f, 0, 0}, {0, 1, 0});
    Expect(c, nw, {0.75f, 0, 0}, {0, 1, 0});
    float a[3], b[3], d[3], e[3];
    MeshUVDerivData* data = MeshUVDerivValidate(mesh);
    MeshUVDerivGet(data, c, sw, map, a, b);
    MeshUVDerivGet(data, c, se, map, d, e);
    EXPECT_EQ(Vec(a), Vec(d));
    EXPECT_EQ(Vec(b), Vec(e));
    EXPECT_NE(Vec(a), (std::vector<float>{0.75f, 0, 0}));
}

TEST_F(DerivTest, AVertexWithoutUVsHasNoDerivatives)
{
    MeshVertex* v[4] = {UVVertex(0, 0), UVVertex(1, 0), UVVertex(1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    Expect(v[3], quad, {0, 0, 0}, {0, 0, 0}); // never had UVs
    Expect(v[0], quad, {0, 0, 0}, {0, 0, 0}); // its polygon lacks a UV
    const float uv[2] = {0, 1};
    VMapSet(map, v[3], uv);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    Expect(v[0], quad, {1, 0, 0}, {0, 1, 0});
    // UVs removed: the old derivatives go with them.
    VMapUnset(map, v[0]);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    Expect(v[0], quad, {0, 0, 0}, {0, 0, 0});
}

int g_failAt = 0;
int g_allocations = 0;

int FailNth(size_t)
{
    return ++g_allocations == g_failAt ? 1 : 0;
}

TEST_F(DerivTest, AFailedPassLeavesTheDataStaleAndTheNextRequestCompletesIt)
{
    MeshVertex* v[4] = {UVVertex(0, 0), UVVertex(1, 0), UVVertex(1, 1), UVVertex(0, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    int failed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        MeshPurgeMetaData(mesh); // every kind made again
        g_allocations = 0;
        g_failAt = n;
        StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
        MeshUVDerivData* data = MeshUVDerivValidate(mesh);
        StdSetAllocFailHook(previous);
        if (!data) {
            CkptLatchCode();
            Expect(v[2], quad, {1, 0, 0}, {0, 1, 0}); // rebuilt in full
            ++failed;
        }
        if (g_allocations < n)
            break;
    }
    EXPECT_GT(failed, 3);
}

TEST(DerivClientTest, TheCounterStopsAtZero)
{
    const int before = MeshUVDerivativeClientCount();
    MeshUVDerivativeClientAdd();
    EXPECT_EQ(MeshUVDerivativeClientCount(), before + 1);
    for (int i = 0; i <= before + 1; ++i)
        MeshUVDerivativeClientRemove();
    EXPECT_EQ(MeshUVDerivativeClientCount(), 0);
    MeshUVDerivativeClientRemove();
    EXPECT_EQ(MeshUVDerivativeClientCount(), 0);
}

} // namespace

namespace {

TEST_F(CacheTest, ValidDataIsServedToManyThreadsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 4));
    MeshPPCache* cache = MeshPPValidate(mesh);
    std::vector<std::thread> threads;
    std::atomic<int> same{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            bool all = true;
            for (int i = 0; i < 1000; ++i)
                all = all && MeshPPValidate(mesh) == cache;
            same += all;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(same.load(), 8);
}

} // namespace
