// Node normals: the face normal at the current level 0, plane normals and
// the cache, one-sided normals on creases and the blend by sharpness.
#include <math.h>

#include <thread>

#include "psub_fixture.h"

namespace {

using PsubNormalTest = PsubTest;

float Length(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(PsubNormalTest, CurrentLevelZeroGivesTheQuadsFaceNormal)
{
    Levels(2, 1, 0);
    Cube();
    PSNet* net = Net();
    for (int i = 0; i < MeshNumPols(mesh); ++i) {
        MeshPolygon* p = MeshPolByIndex(mesh, static_cast<uint32_t>(i));
        double a[3], b[3], c[3];
        MeshVertexPos(mesh, p->vertexList[0], a);
        MeshVertexPos(mesh, p->vertexList[1], b);
        MeshVertexPos(mesh, p->vertexList[3], c);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double face[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
        float n[3];
        ASSERT_EQ(PSNodeNormal(net, &Poly(p)->quads[0], 0, 0, n), 1);
        EXPECT_VEC3(n, face[0], face[1], face[2]);
    }
}

TEST_F(PsubNormalTest, PlaneNormalAndTheCache)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(3, &quads, 0.5, 0.0);
    PSUBSetNormCache(mesh, 1);
    PSNet* net = Net();
    PSQuad* q = &Poly(quads[4])->quads[0];
    const float s = 1.0f / sqrtf(1.25f);
    float n[3];
    ASSERT_EQ(PSNodeNormal(net, q, 0, 0, n), 1);
    EXPECT_VEC3(n, -0.5f * s, 0.0f, s);
    PSUBMeta* meta = Meta();
    ASSERT_GT(meta->normCacheCount, static_cast<int32_t>(q->corner[0]->index));
    float* cached = meta->normCache + 3 * q->corner[0]->index;
    EXPECT_VEC3(cached, n[0], n[1], n[2]);
    // The second call answers from the cache (planted here to show it).
    cached[0] = 0.0f;
    cached[1] = 1.0f;
    cached[2] = 0.0f;
    ASSERT_EQ(PSNodeNormal(net, q, 0, 0, n), 1);
    EXPECT_VEC3(n, 0.0f, 1.0f, 0.0f);
    // Without the cache nothing is kept; on again it starts empty.
    PSUBSetNormCache(mesh, 0);
    EXPECT_EQ(meta->normCache, nullptr);
    EXPECT_EQ(meta->normCacheCount, 0);
    ASSERT_EQ(PSNodeNormal(net, q, 0, 0, n), 1);
    EXPECT_EQ(meta->normCache, nullptr);
    PSUBSetNormCache(mesh, 1);
    EXPECT_EQ(meta->normCacheCount, 0);
    ASSERT_EQ(PSNodeNormal(net, q, 0, 0, n), 1);
    EXPECT_VEC3(n, -0.5f * s, 0.0f, s);
}

class PsubRoofTest : public PsubTest
{
protected:
    // Two quads folded along the edge (a, b): the left one flat, the right
    // one rising; the ridge weight given.
    void Roof(float weight)
    {
        Levels(1, 1);
        a = Vertex(mesh, 0, 0, 0);
        b = Vertex(mesh, 0, 1, 0);
        left = Cage({Vertex(mesh, -1, 0, 0), a, b, Vertex(mesh, -1, 1, 0)});
        right = Cage({a, Vertex(mesh, 1, 0, 1), Vertex(mesh, 1, 1, 1), b});
        Changed();
        SetWeight(a, b, weight);
        ASSERT_NE(Meta(), nullptr);
    }
    MeshVertex *a = nullptr, *b = nullptr;
    MeshPolygon *left = nullptr, *right = nullptr;
};

TEST_F(PsubRoofTest, CreaseNormalsTakeTheStartQuadsSide)
{
    Roof(1.0f);
    PSNet* net = Net();
    // The ridge's edge point seen from either side.
    PSQuad* fromLeft = &Poly(left)->quads[1];
    PSQuad* fromRight = &Poly(right)->quads[3];
    ASSERT_EQ(fromLeft->corner[1], fromRight->corner[1]);
    PSNode* ridge = fromLeft->corner[1];
    ASSERT_NE(ridge->flags & PSN_SHARP, 0);
    EXPECT_GE(ridge->sharp, 1.0f);
    float n[3];
    ASSERT_EQ(PSNodeNormal(net, fromLeft, 1, 0, n), 1);
    EXPECT_VEC3(n, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(PSNodeNormal(net, fromRight, 1, 0, n), 1);
    const float h = sqrtf(0.5f);
    EXPECT_VEC3(n, -h, 0.0f, h);
    EXPECT_EQ(PSNodeCreaseSide(net, fromLeft, 1, &Poly(left)->quads[2]), 1);
    EXPECT_EQ(PSNodeCreaseSide(net, fromLeft, 1, fromRight), 0);
}

TEST_F(PsubRoofTest, HalfSharpCreaseBlendsWithoutRenormalising)
{
    Roof(0.05f);
    PSNet* net = Net();
    PSQuad* q = &Poly(left)->quads[1];
    PSNode* ridge = q->corner[1];
    ASSERT_FLOAT_EQ(ridge->sharp, 0.5f);
    float blend[3], smooth[3], side[3];
    ASSERT_EQ(PSNodeNormal(net, q, 1, 0, blend), 1);
    ridge->sharp = 1.0f;
    ASSERT_EQ(PSNodeNormal(net, q, 1, 0, side), 1);
    ridge->flags = static_cast<uint16_t>(ridge->flags & ~PSN_SHARP);
    ASSERT_EQ(PSNodeNormal(net, q, 1, 0, smooth), 1);
    EXPECT_GT(fabsf(side[0] - smooth[0]), 0.05f);
    EXPECT_VEC3(blend, (smooth[0] + side[0]) / 2, (smooth[1] + side[1]) / 2, (smooth[2] + side[2]) / 2);
    EXPECT_LT(Length(blend), 0.999f);
}

TEST_F(PsubNormalTest, WorkersAndTheMainThreadShareNormalsSafely)
{
    Levels(3, 1);
    std::vector<MeshPolygon*> quads;
    Grid(4, &quads, 0.25, 0.5);
    PSUBSetNormCache(mesh, 1);
    PSNet* net = Net();
    std::vector<PSQuad*> level2;
    for (MeshPolygon* p : quads)
        PSUBForQuadsAtLevel(net, Poly(p), 2, [&](PSQuad* q) { level2.push_back(q); });
    auto sweep = [&](std::vector<float>* out) {
        for (PSQuad* q : level2)
            for (int k = 0; k < 4; ++k) {
                float n[3];
                PSNodeNormal(net, q, k, 0, n);
                out->insert(out->end(), n, n + 3);
            }
    };
    std::vector<float> main, w1, w2;
    std::thread t1([&] { sweep(&w1); });
    std::thread t2([&] { sweep(&w2); });
    sweep(&main);
    t1.join();
    t2.join();
    EXPECT_EQ(w1, main);
    EXPECT_EQ(w2, main);
}

} // namespace
