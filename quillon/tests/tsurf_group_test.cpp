// tsurf_group_test.cpp -- triangle groups: their "trigroup" object, bounds
// and box buffer (kept current as surfaces come and change), hit tests over
// their surfaces, enumeration, and the "tgroup" value type.
#include <gtest/gtest.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>

#include "tsurf_fixture.h"

namespace {

using GroupTest = TSurfTest;

std::vector<float> Floats(AVBuffer* b)
{
    int components = 0, count = 0;
    auto* p = static_cast<float*>(AVBGetSystemData(b, nullptr, &components, &count, nullptr));
    return p ? std::vector<float>(p, p + components * count) : std::vector<float>();
}

// A triangle facing +z at height z, from (x, 0) to (x + 1, 1).
std::vector<float> At(float x, float z)
{
    return {x, 0, z, x + 1, 0, z, x, 1, z};
}

TEST_F(GroupTest, TheGroupObjectAddsSurfacesAndRefusesIndicesPastTheEnd)
{
    auto* ifc = Hold(static_cast<IZtTriangleGroup*>(TriGroupToExport(group)));
    ASSERT_MADE(ifc);
    void* a = nullptr;
    ASSERT_EQ(ifc->table->AddSurface(ifc, &a), ZTe_OK);
    ASSERT_MADE(Hold(a));
    EXPECT_EQ(TriGroupCount(group), 1);
    EXPECT_EQ(XObjectPtr(a), TriGroupByIndex(group, 0));
    void* b = nullptr;
    ASSERT_EQ(ifc->table->SurfaceByIndex(ifc, 0, &b), ZTe_OK);
    EXPECT_EQ(XObjectPtr(Hold(b)), XObjectPtr(a));
    void* c = reinterpret_cast<void*>(1);
    EXPECT_EQ(ifc->table->SurfaceByIndex(ifc, 1, &c), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(c, nullptr);
}

// The example: one surface of three vertices and one without any.
TEST_F(GroupTest, BoundsCoverTheSurfacesWithVerticesAndFollowTheirChanges)
{
    BBox box;
    EXPECT_EQ(TriGroupBound(group, &box), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(box.min[k] == 0.0 && box.max[k] == 0.0);
    IZtTriangleSurface* s = NewSurface();
    ASSERT_MADE(s);
    ASSERT_TRUE(Fill(s, {1, 1, 1, 2, 1, 1, 1, 2, 1}, {0, 1, 2}));
    ASSERT_MADE(NewSurface());
    ASSERT_EQ(TriGroupBound(group, &box), 3);
    EXPECT_EQ(box.min[0], 1.0);
    EXPECT_EQ(box.min[1], 1.0);
    EXPECT_EQ(box.min[2], 1.0);
    EXPECT_EQ(box.max[0], 2.0);
    EXPECT_EQ(box.max[1], 2.0);
    EXPECT_EQ(box.max[2], 1.0);
    AVBuffer* edges = nullptr;
    AVBuffer* corners = TriGroupBoxAVB(group, &edges);
    ASSERT_MADE(corners);
    ASSERT_MADE(edges);
    EXPECT_EQ(Floats(corners)[21], 2.0f); // corner 7, the maximum
    // A moved vertex and an added surface both show.
    float* p = s->table->VectorAccess(s, 0, 0);
    ASSERT_MADE(p);
    p[2] = -3.0f;
    IZtTriangleSurface* t = NewSurface();
    ASSERT_MADE(t);
    ASSERT_TRUE(Fill(t, At(10, 0), {0, 1, 2}));
    ASSERT_EQ(TriGroupBound(group, &box), 6);
    EXPECT_EQ(box.min[2], -3.0);
    EXPECT_EQ(box.max[0], 11.0);
    EXPECT_EQ(TriGroupBoxAVB(group, nullptr), corners);
    const std::vector<float> c = Floats(corners);
    EXPECT_EQ(c[2], -3.0f);
    EXPECT_EQ(c[21], 11.0f);
}

// Surface 0 lies at distance 3, surfaces 1 and 2 at distance 2 (equal).
TEST_F(GroupTest, TheNearestSurfaceWinsAndAnEarlierOneATie)
{
    TriSurf* made[3] = {};
    const float heights[3] = {0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        IZtTriangleSurface* s = NewSurface(&made[i]);
        ASSERT_MADE(s);
        ASSERT_TRUE(Fill(s, At(0, heights[i]), {0, 1, 2}));
    }
    ASSERT_MADE(TriGroupAddSurf(group)); // without triangles: a miss, no failure
    const double o[3] = {0.25, 0.25, 3.0}, d[3] = {0.0, 0.0, -1.0};
    TriSurf* hit = nullptr;
    double t = 0.0;
    ASSERT_EQ(TriGroupHitTestByRay(group, 0, 1, o, d, &hit, nullptr, &t, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(hit, made[1]);
    EXPECT_DOUBLE_EQ(t, 2.0);
    struct Filter
    {
        static int OnlyFirst(void* data, TriSurf* s) { return s == *static_cast<TriSurf**>(data); }
        static int None(void*, TriSurf*) { return 0; }
    };
    ASSERT_EQ(TriGroupHitTestByRayF(group, 0, 1, o, d, &hit, nullptr, &t, nullptr, nullptr, nullptr,
                                    Filter::OnlyFirst, &made[0]),
              1);
    EXPECT_EQ(hit, made[0]);
    EXPECT_DOUBLE_EQ(t, 3.0);
    hit = nullptr;
    t = -7.0;
    EXPECT_EQ(TriGroupHitTestByRayF(group, 0, 1, o, d, &hit, nullptr, &t, nullptr, nullptr, nullptr, Filter::None,
                                    nullptr),
              0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(t, -7.0);
}

struct Visits
{
    std::vector<int32_t> triangles;
    int stopAt = -1;
    static int Box(void*, const float* min, const float*) { return min[0] < 5.0f; }
    static int Triangle(void* data, TriSurf*, int32_t t, const float*, const float*, const float*)
    {
        auto* v = static_cast<Visits*>(data);
        v->triangles.push_back(t);
        return t == v->stopAt ? 40 + t : 0;
    }
};

TEST_F(GroupTest, EnumerationVisitsTrianglesThroughTheBoxTestAndStopsOnAnAnswer)
{
    IZtTriangleSurface* s = NewSurface();
    ASSERT_MADE(s);
    std::vector<float> p;
    std::vector<int32_t> t;
    for (int i = 0; i < 20; ++i) {
        const std::vector<float> tri = At(static_cast<float>(i), 0);
        p.insert(p.end(), tri.begin(), tri.end());
        t.insert(t.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    ASSERT_TRUE(Fill(s, p, t));
    Visits all;
    ASSERT_EQ(TriGroupEnumerate(group, nullptr, Visits::Triangle, &all), 0);
    EXPECT_EQ(all.triangles.size(), 20u);
    Visits near;
    ASSERT_EQ(TriGroupEnumerate(group, Visits::Box, Visits::Triangle, &near), 0);
    for (int32_t i : near.triangles)
        EXPECT_LT(i, 5);
    EXPECT_GE(near.triangles.size(), 5u);
    Visits stop;
    stop.stopAt = 3;
    EXPECT_EQ(TriGroupEnumerate(group, nullptr, Visits::Triangle, &stop), 43);
}

TEST_F(GroupTest, EnumerationFailsOnASurfaceWithoutTriangles)
{
    ASSERT_MADE(TriGroupAddSurf(group));
    Visits v;
    int answer = -1;
    const ZTresult code = CkptBoundary([&] { answer = TriGroupEnumerate(group, nullptr, Visits::Triangle, &v); });
    EXPECT_EQ(code, ZTe_FAILED);
    EXPECT_EQ(answer, -1);
}

TEST_F(GroupTest, ATGroupValueHoldsAnEmptyGroupThatCopiesShare)
{
    ExoType* type = ExoTypeLookup(0, "tgroup");
    ASSERT_MADE(type);
    void* a = ExoAlloc(type);
    ASSERT_MADE(a);
    auto* g = reinterpret_cast<TriGroup*>(type->query(type, a, EXOOP_RAW, nullptr));
    ASSERT_MADE(g);
    EXPECT_EQ(TriGroupCount(g), 0);
    void* b = ExoAlloc(type);
    if (!b)
        ExoFree(type, a);
    ASSERT_MADE(b);
    EXPECT_EQ(type->modify(type, b, EXOOP_COPY, a), 1);
    EXPECT_EQ(reinterpret_cast<TriGroup*>(type->query(type, b, EXOOP_RAW, nullptr)), g);
    // A surface added through one value is seen by the other.
    ASSERT_MADE(TriGroupAddSurf(g));
    auto* object = reinterpret_cast<IZtTriangleGroup*>(type->query(type, b, EXOOP_OBJECT, nullptr));
    ASSERT_MADE(Hold(object));
    void* s = nullptr;
    EXPECT_EQ(object->table->SurfaceByIndex(object, 0, &s), ZTe_OK);
    Hold(s);
    EXPECT_EQ(type->query(type, b, EXOOP_TEXT, nullptr), 0);
    EXPECT_EQ(type->modify(type, b, EXOOP_CLEAR, nullptr), -1);
    // Freeing one value leaves the group to the other (and to the object).
    ExoFree(type, a);
    EXPECT_EQ(TriGroupCount(g), 1);
    // Setting a group without an object wraps it without owning it.
    EXPECT_EQ(type->modify(type, b, EXOOP_RAW, group), 1);
    EXPECT_EQ(reinterpret_cast<TriGroup*>(type->query(type, b, EXOOP_RAW, nullptr)), group);
    ExoFree(type, b);
    EXPECT_EQ(TriGroupCount(group), 0);
}

} // namespace
