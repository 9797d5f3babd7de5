// Surface point clouds: repeatable scattering, the minimum distance, the
// split rules, blended values, large means and failures in callbacks.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/math.h>
#include <sollum/pointcloud.h>

namespace {

class SurfaceCloudTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(VMathStartup(), 1); }
    static void TearDownTestSuite() { VMathShutdown(); }
};

// Vertices are x, y, z, density, extra.
constexpr int kValues = 5;

struct Sink
{
    std::vector<std::vector<double>> points;
    int densityCalls = 0;
    int failAt = -1; // emit number that raises
};

float DensityOf(void* user, const float* v)
{
    static_cast<Sink*>(user)->densityCalls++;
    return v[3];
}

int Emit(void* user, const double* v)
{
    auto* s = static_cast<Sink*>(user);
    s->points.emplace_back(v, v + kValues);
    if (int(s->points.size()) == s->failAt)
        CkptRecover(ZTe_FAILED);
    return 0;
}

struct Tri
{
    float v[3][kValues];
};

Tri Triangle(float x0, float y0, float x1, float y1, float x2, float y2, float d0, float d1, float d2,
             float extra = 0)
{
    return Tri{{{x0, y0, 0, d0, extra}, {x1, y1, 0, d1, extra}, {x2, y2, 0, d2, extra}}};
}

struct CloudDeleter
{
    void operator()(SurfaceCloud* c) const { SurfaceCloudDestroy(c); }
};
using CloudPtr = std::unique_ptr<SurfaceCloud, CloudDeleter>;

CloudPtr Make(Sink* sink, double maxEdge, double minEdge = 0)
{
    return CloudPtr(SurfaceCloudCreate(kValues, 0, maxEdge, minEdge, DensityOf, Emit, sink));
}

void Feed(SurfaceCloud* c, const Tri& t)
{
    SurfaceCloudTriangle(c, t.v[0], t.v[1], t.v[2]);
}

TEST_F(SurfaceCloudTest, SameSeedSamePoints)
{
    const Tri a = Triangle(0, 0, 4, 0, 0, 3, 20, 20, 60);
    const Tri b = Triangle(4, 0, 4, 3, 0, 3, 60, 20, 10);
    auto run = [&](int seed) {
        Sink s;
        CloudPtr c = Make(&s, 1.0);
        if (!c)
            return decltype(s.points){}; // too few points: the test stops below
        SurfaceCloudSetSeed(c.get(), seed);
        Feed(c.get(), a);
        Feed(c.get(), b);
        return s.points;
    };
    const auto p1 = run(5), p2 = run(5), p3 = run(6);
    ASSERT_GT(p1.size(), 100u);
    EXPECT_EQ(p1, p2);
    EXPECT_NE(p1, p3);
    // Every point lies on the triangle pair's square.
    for (const auto& p : p1) {
        EXPECT_GE(p[0], -1e-6);
        EXPECT_LE(p[0], 4 + 1e-6);
        EXPECT_GE(p[1], -1e-6);
        EXPECT_LE(p[1], 3 + 1e-6);
        EXPECT_EQ(p[2], 0.0);
    }
}

TEST_F(SurfaceCloudTest, MinimumDistance)
{
    Sink s;
    CloudPtr c = Make(&s, 0.5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->octree, nullptr);
    SurfaceCloudSetCollision(c.get(), 0);
    EXPECT_EQ(c->octree, nullptr);
    const double d = 0.1;
    SurfaceCloudSetCollision(c.get(), d);
    ASSERT_NE(c->octree, nullptr);
    Feed(c.get(), Triangle(0, 0, 2, 0, 0, 2, 400, 400, 400));
    Feed(c.get(), Triangle(2, 0, 2, 2, 0, 2, 400, 400, 400));
    ASSERT_GT(s.points.size(), 100u);
    // A second distance keeps the octree and the points it holds.
    Octree* kept = c->octree;
    SurfaceCloudSetCollision(c.get(), d);
    EXPECT_EQ(c->octree, kept);
    for (size_t i = 0; i < s.points.size(); i++)
        for (size_t j = i + 1; j < s.points.size(); j++) {
            const double dx = s.points[i][0] - s.points[j][0], dy = s.points[i][1] - s.points[j][1];
            ASSERT_GE(sqrt(dx * dx + dy * dy), d * (1 - 1e-6)) << i << " " << j;
        }

    // Without the test the same triangles give many more, closer points.
    Sink t;
    CloudPtr free = Make(&t, 0.5);
    ASSERT_NE(free, nullptr);
    Feed(free.get(), Triangle(0, 0, 2, 0, 0, 2, 400, 400, 400));
    EXPECT_GT(t.points.size(), s.points.size());
    EXPECT_EQ(free->octree, nullptr);
}

TEST_F(SurfaceCloudTest, NothingFromZeroDensityOrDegenerateTriangles)
{
    Sink s;
    CloudPtr c = Make(&s, 1.5);
    ASSERT_NE(c, nullptr);
    Feed(c.get(), Triangle(0, 0, 1, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(s.densityCalls, 3);                                   // no split by the density rule
    Feed(c.get(), Triangle(0, 0, 0.5f, 0, 1, 0, 1000, 1000, 1000)); // collinear
    EXPECT_TRUE(s.points.empty());
}

TEST_F(SurfaceCloudTest, SplitRules)
{
    // Each midpoint made is one density call beyond the three corners.
    struct Case
    {
        const char* what;
        double maxEdge, minEdge;
        Tri tri;
        int densityCalls;
    };
    const Case cases[] = {
        {"edges within maxEdge stay whole", 1.5, 0, Triangle(0, 0, 1, 0, 0, 1, 5, 5, 5), 3},
        {"longest edge in (maxEdge, 2 maxEdge] gives two pieces", 1.0, 0,
         Triangle(0, 0, 1.5f, 0, 0.75f, 0.5f, 5, 5, 5), 4},
        {"edges below minEdge never split", 0.001, 2.0, Triangle(0, 0, 1, 0, 0, 1, 0, 1000, 0), 3},
        {"steep density splits", 100, 0, Triangle(0, 0, 4, 0, 0, 4, 0, 100, 0), -1},
    };
    for (const Case& k : cases) {
        Sink s;
        CloudPtr c = Make(&s, k.maxEdge, k.minEdge);
        ASSERT_NE(c, nullptr);
        Feed(c.get(), k.tri);
        if (k.densityCalls < 0)
            EXPECT_GT(s.densityCalls, 3) << k.what;
        else
            EXPECT_EQ(s.densityCalls, k.densityCalls) << k.what;
    }

    // A maxEdge and minEdge both 0 or less would split for ever: refused.
    Sink s;
    EXPECT_EQ(SurfaceCloudCreate(kValues, 0, 0, 0, DensityOf, Emit, &s), nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_INVALIDARG);
    EXPECT_EQ(SurfaceCloudCreate(kValues, 3, 1, 0, DensityOf, Emit, &s), nullptr); // position past the values
    EXPECT_EQ(SurfaceCloudCreate(2, 0, 1, 0, DensityOf, Emit, &s), nullptr);
    CloudPtr ok(SurfaceCloudCreate(kValues, 0, 0, 0.5, DensityOf, Emit, &s));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->counter, 2251);
}

TEST_F(SurfaceCloudTest, ValuesAreBlended)
{
    Sink s;
    CloudPtr c = Make(&s, 0.7);
    ASSERT_NE(c, nullptr);
    Feed(c.get(), Triangle(0, 0, 2, 0, 0, 2, 50, 80, 50, 7.25f));
    ASSERT_GT(s.points.size(), 20u);
    for (const auto& p : s.points) {
        EXPECT_NEAR(p[4], 7.25, 1e-12);
        // The density channel is linear over the triangle (50 + 15 x), and
        // so are the midpoints the pieces are made of.
        EXPECT_NEAR(p[3], 50 + 15 * p[0], 1e-4);
        EXPECT_LE(p[0] + p[1], 2 + 1e-6);
    }
}

TEST_F(SurfaceCloudTest, LargeMeansEnd)
{
    // e^-mean underflows for a mean of 2000: drawn as a sum of smaller means.
    Sink s;
    CloudPtr c = Make(&s, 10);
    ASSERT_NE(c, nullptr);
    Feed(c.get(), Triangle(0, 0, 1, 0, 0, 1, 4000, 4000, 4000));
    EXPECT_GT(s.points.size(), 1700u);
    EXPECT_LT(s.points.size(), 2300u);
}

TEST_F(SurfaceCloudTest, CallbackFailurePassesOn)
{
    Sink s;
    s.failAt = 3;
    CloudPtr c = Make(&s, 1.0);
    ASSERT_NE(c, nullptr);
    SurfaceCloudSetCollision(c.get(), 0.01);
    ASSERT_NE(c->octree, nullptr);
    const Tri t = Triangle(0, 0, 2, 0, 0, 2, 100, 100, 100);
    const int before = c->counter;
    const ZTresult r = CkptBoundary([&] { Feed(c.get(), t); });
    EXPECT_EQ(r, ZTe_FAILED);
    EXPECT_EQ(s.points.size(), 3u);
    EXPECT_EQ(c->pool->used, 0u);
    EXPECT_NE(c->counter, before);
    int stored = 0;
    const double all[6] = {-10, -10, -10, 10, 10, 10};
    OctreeScanBBox(
        c->octree, all,
        [](void* u, const float*, void*) {
            ++*static_cast<int*>(u);
            return 0;
        },
        &stored);
    EXPECT_EQ(stored, 2); // the failing point never reached the octree

    // The cloud goes on working.
    s.failAt = -1;
    Feed(c.get(), t);
    EXPECT_GT(s.points.size(), 10u);
}

} // namespace
