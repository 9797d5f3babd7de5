// tpipe_path_test.cpp -- path steps, block generators and the nearest point
// of a generated path, over a fake generator of straight segments.
#include <gtest/gtest.h>

#include <string.h>

#include <array>
#include <vector>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;

// A polyline: sample i at parameter i / (n - 1).
struct Polyline
{
    std::vector<std::array<double, 3>> points;
};

Polyline* Line(void* self)
{
    return static_cast<Polyline*>(XObjectPtr(self));
}

double Param(const Polyline* l, size_t i)
{
    return l->points.size() < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(l->points.size() - 1);
}

ZTresult G_Position(void* self, void*, double t, double* out) noexcept
{
    const Polyline* l = Line(self);
    const size_t n = l->points.size();
    if (n == 1) {
        memcpy(out, l->points[0].data(), sizeof(double) * 3);
        return ZTe_OK;
    }
    double u = t * static_cast<double>(n - 1);
    size_t i = u <= 0 ? 0 : (u >= static_cast<double>(n - 1) ? n - 2 : static_cast<size_t>(u));
    const double f = u - static_cast<double>(i);
    for (int k = 0; k < 3; ++k)
        out[k] = l->points[i][k] + f * (l->points[i + 1][k] - l->points[i][k]);
    return ZTe_OK;
}

ZTresult G_Walk(void* self, void*, void* step, double, double, double) noexcept
{
    const Polyline* l = Line(self);
    auto* s = static_cast<IZtPathStep*>(step);
    s->table->Reset(s);
    for (size_t i = 0; i < l->points.size(); ++i)
        s->table->Step(s, Param(l, i), l->points[i].data());
    s->table->Finish(s);
    return ZTe_OK;
}

class PathWalk : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        static IZtPathGeneratorTable table = {nullptr, nullptr, nullptr, G_Position, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr,    nullptr, G_Walk};
        if (!XCOMSetPacket("test.pathgen", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.pathgen", nullptr);
            XCOMAddInterface("test.pathgen", GUIDLookup(ZT_GUID_PATHGENERATOR), &table);
        }
    }
    IZtPathGenerator* Generator(Polyline* line)
    {
        void* g = XObjectAllocate("test.pathgen", line, nullptr);
        made.push_back(g);
        return static_cast<IZtPathGenerator*>(g);
    }
    void TearDown() override
    {
        for (void* g : made)
            XObjectRelease(g);
        TPipeFixture::TearDown();
    }
    std::vector<void*> made;
};

TEST_F(PathWalk, NearestPointCases)
{
    Polyline one{{{1, 2, 3}}};
    Polyline line{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    Polyline fold{{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}};
    struct Row
    {
        Polyline* path;
        float x, y, z;
        double t, d;
    };
    const Row rows[] = {
        {&one, 1, 2, 5, 0.0, 4.0},               // one sample: its parameter and distance
        {&line, 1.5f, 0, 0, 0.5, 0.0},           // on a straight segment: interpolated, distance 0
        {&line, 1.25f, 1, 0, 5.0 / 12.0, 1.0},   // beside a segment: the foot of the perpendicular
        // Projected outside the segment to the nearer neighbour: not clamped
        // (the parameter leaves the segment, 0.5 to 1.0); the distance is
        // the nearer of the sample's and the evaluated point's.
        {&fold, 2.5f, 0, 0, 0.25, 0.25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        IZtPathGenerator* g = Generator(r.path);
        ASSERT_MADE(g);
        const float p[3] = {r.x, r.y, r.z};
        double d = -1;
        EXPECT_NEAR(NearestPointOnPath(g, nullptr, p, &d), r.t, 1e-12);
        EXPECT_NEAR(d, r.d, 1e-12);
    }
}

TEST_F(PathWalk, DefaultGeneratorWalksNothing)
{
    GenVector* v = GVCreate("tool", nullptr, 0);
    ASSERT_MADE(v);
    const float p[3] = {5, 5, 5};
    double d = -1;
    EXPECT_EQ(NearestPointOnPath(TVPathGenPacket(v), nullptr, p, &d), 0.0);
    EXPECT_EQ(d, 0.0);
    // A generator stored in the packet is handed out instead.
    Polyline line{{{0, 0, 0}, {1, 0, 0}}};
    TVPathGenSetPacket(v, Generator(&line));
    EXPECT_NEAR(NearestPointOnPath(TVPathGenPacket(v), nullptr, p, nullptr), 1.0, 1e-12);
    GVDestroy(v);
}

struct Steps
{
    std::vector<double> t;
};

TEST_F(PathWalk, StepObjectCallsBack)
{
    Steps seen;
    void* step = ToolPathStepAllocate(
        [](void* user, double t, const double*) { static_cast<Steps*>(user)->t.push_back(t); }, &seen);
    ASSERT_MADE(step);
    Polyline line{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    IZtPathGenerator* g = Generator(&line);
    g->table->Walk(g, nullptr, step, 1.0, 0.0, 1.0);
    EXPECT_EQ(seen.t, (std::vector<double>{0.0, 0.5, 1.0}));
    XObjectRelease(step);
}

TEST_F(PathWalk, BlockGenerator)
{
    auto* bag = static_cast<IZtBlockGenerator*>(ToolBagGenAllocate(16));
    ASSERT_MADE(bag);
    unsigned char buffer[20];
    memset(buffer, 0xAB, sizeof(buffer));
    auto* block = static_cast<unsigned char*>(bag->table->Make(bag, nullptr, buffer));
    ASSERT_MADE(block);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block[i], 0);
        EXPECT_EQ(buffer[i], 0);
    }
    EXPECT_EQ(buffer[16], 0xAB);
    void* second = bag->table->Make(bag, nullptr, nullptr);
    ASSERT_MADE(second);
    EXPECT_EQ(bag->table->Free(bag, nullptr), 0);
    bag->table->Free(bag, block);
    bag->table->Free(bag, second);
    XObjectRelease(bag);
}

} // namespace
