// Surface evaluation of multiresolution polygons: level table layouts and
// weights, the refined grids of regular quads (against the limit surface
// and after their net moved, and per thread), snapping to the nearest
// corner, and the quad enumeration down to the current or finest level.
#include <math.h>

#include <algorithm>

#include <random>
#include <thread>

#include <sollum/curvepatch.h>

#include "psub_fixture.h"

namespace {

using PsubEvalTest = PsubTest;

struct TableCase
{
    int n, c;
};

TEST_F(PsubEvalTest, TableLayoutAndCornerWeights)
{
    for (TableCase tc : {TableCase{3, 1}, TableCase{4, 1}, TableCase{5, 2}, TableCase{4, 4}}) {
        SCOPED_TRACE(testing::Message() << "n " << tc.n << " c " << tc.c);
        const int n = tc.n, c = tc.c;
        PSLevelTable* t = PSLevelTableCreate(n, c);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pointCount, n * (c + c * c) + 1);
        EXPECT_EQ(t->quadCount, n * c * c);
        EXPECT_EQ(t->outlineCount, 2 * n * c);
        EXPECT_EQ(t->weightsPerPoint, n);
        const PSTableParam* p = PSTableParams(t);
        auto weights = [&](int point) { return t->cornerWeight + point * n; };
        // The centre takes 1/n of every vertex.
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(weights(0)[j], 1.0 / n, 1e-6);
        for (int e = 0; e < n; ++e) {
            // Edge e's run starts at corner e, whose weight is all vertex e,
            // and passes the middle of the edge, half of each end.
            const int corner = t->outline[2 * c * e];
            const int middle = t->outline[2 * c * e + c];
            EXPECT_EQ(p[corner].quad, e);
            EXPECT_FLOAT_EQ(p[corner].v, 1.0f);
            EXPECT_FLOAT_EQ(p[corner].x, 1.0f);
            EXPECT_FLOAT_EQ(p[middle].v, 1.0f);
            EXPECT_FLOAT_EQ(p[middle].x, 0.0f);
            for (int j = 0; j < n; ++j) {
                EXPECT_NEAR(weights(corner)[j], j == e ? 1.0 : 0.0, 1e-6);
                EXPECT_NEAR(weights(middle)[j], (j == e || j == (e + 1) % n) ? 0.5 : 0.0, 1e-6);
            }
        }
        for (int k = 0; k < t->pointCount; ++k) {
            float sum = 0.0f;
            for (int j = 0; j < n; ++j)
                sum += weights(k)[j];
            EXPECT_NEAR(sum, 1.0f, 1e-5) << "point " << k;
        }
        PSLevelTableFree(t);
    }
}

// A regular quad of its own: a 4 x 4 net of control points.
class PsubGridTest : public PsubTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PsubTest::SetUp());
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                float* p = patch + 3 * (4 * j + k);
                p[0] = static_cast<float>(k) + jitter(random);
                p[1] = static_cast<float>(j) + jitter(random);
                p[2] = jitter(random);
            }
        quad.flags = static_cast<uint16_t>(1 | PSQ_PATCH);
        quad.patch = patch;
        net.meta = &meta;
    }
    // The limit of a refined net at an inner grid point: the 1-4-1 mask.
    static void Limit(const float* grid, int side, int a, int b, float* out)
    {
        const float w[3] = {1.0f / 6, 4.0f / 6, 1.0f / 6};
        out[0] = out[1] = out[2] = 0.0f;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                for (int m = 0; m < 3; ++m)
                    out[m] += w[i + 1] * w[j + 1] * grid[3 * ((a + i) + side * (b + j)) + m];
    }
    float patch[48] = {};
    PSQuad quad = {};
    PSUBMeta meta = {};
    PSNet net = {};
};

TEST_F(PsubGridTest, GridIsTheRefinedNetOfTheCentralFace)
{
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "steps " << k);
        meta.curLevel = 1 + k;
        const float* grid = PSQuadPatchGrid(&net, &quad, 1);
        ASSERT_NE(grid, nullptr);
        const int c = 1 << k, side = c + 1;
        if (k == 1) {
            // One step by hand: the centre is the central face's point,
            // corner 0 the vertex point of control point 5.
            for (int m = 0; m < 3; ++m) {
                const float* P = patch;
                EXPECT_NEAR(grid[3 * 4 + m], 0.25f * (P[15 + m] + P[18 + m] + P[27 + m] + P[30 + m]), 1e-5);
                double faces = 0.0, around = P[12 + m] + P[18 + m] + P[3 + m] + P[27 + m];
                const int corners[4][4] = {{0, 1, 4, 5}, {1, 2, 5, 6}, {4, 5, 8, 9}, {5, 6, 9, 10}};
                for (auto& face : corners)
                    for (int i : face)
                        faces += 0.25 * P[3 * i + m];
                EXPECT_NEAR(grid[m], (around + faces) / 16.0 + 0.5 * P[15 + m], 1e-5);
            }
        }
        // Every inner grid point's limit lies on the patch.
        for (int b = 1; b < c; ++b)
            for (int a = 1; a < c; ++a) {
                float limit[3], surface[3];
                Limit(grid, side, a, b, limit);
                CubicPatchEval0F(CUBIC_BASIS_BSPLINE, reinterpret_cast<const FVector*>(patch),
                                 static_cast<double>(a) / c, static_cast<double>(b) / c, surface);
                EXPECT_VEC3(limit, surface[0], surface[1], surface[2]);
            }
    }
}

TEST_F(PsubGridTest, GridFollowsItsNetAndBelongsToItsThread)
{
    meta.curLevel = 3;
    const float* grid = PSQuadPatchGrid(&net, &quad, 1);
    ASSERT_NE(grid, nullptr);
    const float before = grid[3 * 12 + 2];
    // Moving a control point of the same quad gives a new grid, not the
    // one cached for the old net.
    patch[3 * 5 + 2] += 1.0f;
    EXPECT_EQ(PSQuadPatchGrid(&net, &quad, 0), nullptr);
    grid = PSQuadPatchGrid(&net, &quad, 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid[3 * 12 + 2], before);
    // Another thread's grid of another quad leaves this thread's alone.
    float other[48];
    for (int i = 0; i < 48; ++i)
        other[i] = patch[i] * 2.0f;
    PSQuad quad2 = quad;
    quad2.patch = other;
    const float* theirs = nullptr;
    std::thread([&] { theirs = PSQuadPatchGrid(&net, &quad2, 1); }).join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_EQ(PSQuadPatchGrid(&net, &quad, 0), grid);
    // A quad at the current level has no grid.
    meta.curLevel = 1;
    EXPECT_EQ(PSQuadPatchGrid(&net, &quad, 1), nullptr);
}

TEST_F(PsubEvalTest, PointsOfIrregularQuadsSnapToTheNearestCorner)
{
    Levels(1, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_NE(Poly(quads.at(0)), nullptr);
    PSQuad* q = &Poly(quads[0])->quads[0];
    ASSERT_FALSE(q->flags & PSQ_PATCH);
    struct Case
    {
        double s, t;
        int corner;
    };
    for (Case c : {Case{0.5, 0.5, 0}, Case{0.51, 0.5, 1}, Case{0.51, 0.51, 2}, Case{0.5, 0.51, 3},
                   Case{0.0, 1.0, 3}, Case{1.0, 0.0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.s << ", " << c.t);
        float p[3];
        PSQuadPointAt(net, q, c.s, c.t, p);
        const float* want = q->corner[c.corner]->pos;
        EXPECT_VEC3(p, want[0], want[1], want[2]);
    }
}

TEST_F(PsubEvalTest, RegularQuadsUseTheirGridBelowTheCurrentLevel)
{
    // Without multiresolution the inner polygon of a 3 x 3 cage is one
    // regular patch per corner quad.
    Levels(3, 0);
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(3, &quads);
    ASSERT_EQ(quads.size(), 9u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    PSNet* net = Net();
    ASSERT_NE(net, nullptr);
    ASSERT_NE(Poly(quads.at(4)), nullptr);
    PSQuad* q = &Poly(quads[4])->quads[0];
    ASSERT_TRUE(q->flags & PSQ_PATCH);
    ASSERT_EQ(PSQuadLevelOf(q), 1);
    const float* grid = PSQuadPatchGrid(net, q, 1);
    ASSERT_NE(grid, nullptr);
    float p[3];
    PSQuadPointAt(net, q, 0.25, 0.75, p);
    EXPECT_VEC3(p, grid[3 * 16], grid[3 * 16 + 1], grid[3 * 16 + 2]); // (1, 3) of a 5 x 5 grid
    // At the level of the quad itself there is no grid: points snap.
    PSUBMeta* meta = Meta();
    const int cur = meta->curLevel;
    meta->curLevel = 1;
    PSQuadPointAt(net, q, 0.25, 0.75, p);
    EXPECT_VEC3(p, q->corner[3]->pos[0], q->corner[3]->pos[1], q->corner[3]->pos[2]);
    meta->curLevel = cur;
    (void)v;
}

struct Visits
{
    int quads = 0;
    int grids = 0;
    int gridPoints = 0;
    std::map<int, int> levels;
    int stopAt = -1;
};

int CountQuad(void* user, const float*, const float* normals, int isGrid, int level, int limit)
{
    auto* v = static_cast<Visits*>(user);
    EXPECT_LE(level, limit);
    EXPECT_NEAR(normals[0] * normals[0] + normals[1] * normals[1] + normals[2] * normals[2], 1.0f, 1e-4);
    v->levels[level]++;
    v->grids += isGrid;
    return ++v->quads == v->stopAt ? 42 : 0;
}

TEST_F(PsubEvalTest, EnumerationReachesTheCurrentOrTheFinestLevel)
{
    Levels(3, 1, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    Visits current;
    EXPECT_EQ(PSUBEnumeratePolyQuads(mesh, quads[0], CountQuad, 0, &current), 0);
    EXPECT_EQ(current.levels, (std::map<int, int>{{1, 4}}));
    Visits finest;
    EXPECT_EQ(PSUBEnumeratePolyQuads(mesh, quads[0], CountQuad, PSUB_OPT_FINEST, &finest), 0);
    EXPECT_EQ(finest.levels, (std::map<int, int>{{3, 64}}));
    Visits stopped;
    stopped.stopAt = 5;
    EXPECT_EQ(PSUBEnumeratePolyQuads(mesh, quads[0], CountQuad, PSUB_OPT_FINEST, &stopped), 42);
    EXPECT_EQ(stopped.quads, 5);
}

TEST_F(PsubEvalTest, EnumerationHandsRegularQuadsAsGrids)
{
    Levels(2, 0);
    std::vector<MeshPolygon*> quads;
    Grid(3, &quads);
    ASSERT_EQ(quads.size(), 9u);
    ASSERT_EQ(std::count(quads.begin(), quads.end(), nullptr), 0);
    Visits v;
    EXPECT_EQ(PSUBEnumeratePolyQuads(mesh, quads[4], CountQuad, 0, &v), 0);
    EXPECT_EQ(v.grids, 4);
    EXPECT_EQ(v.quads, 4);
    // A polygon at the border is not regular: its leaves come as corners.
    Visits border;
    EXPECT_EQ(PSUBEnumeratePolyQuads(mesh, quads[0], CountQuad, 0, &border), 0);
    EXPECT_LT(border.grids, border.quads);
}

} // namespace
