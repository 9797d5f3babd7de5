// Polygon loops: validation, areas, the point test with its tolerance,
// distances, list tests, nesting, reversal and copies.
#include <gtest/gtest.h>

#include <math.h>

#include <sollum/ckpt.h>
#include <sollum/geoloop.h>

namespace {

class GeoLoopTest : public ::testing::Test
{
protected:
    ListHeader list;
    void SetUp() override { NewList(&list); }
    void TearDown() override { GeoLoopFreeList(&list); }

    GeoLoop* Square(double x0, double y0, double x1, double y1, bool ccw = true)
    {
        GeoLoop* l = GeoLoopNew(&list, nullptr);
        if (!l) // the sweeps failed its allocation: the caller stops
            return nullptr;
        if (ccw) {
            GeoLoopAddNode(l, x0, y0, 0, 0);
            GeoLoopAddNode(l, x1, y0, 0, 1);
            GeoLoopAddNode(l, x1, y1, 0, 2);
            GeoLoopAddNode(l, x0, y1, 0, 3);
        } else {
            GeoLoopAddNode(l, x0, y0, 0, 0);
            GeoLoopAddNode(l, x0, y1, 0, 1);
            GeoLoopAddNode(l, x1, y1, 0, 2);
            GeoLoopAddNode(l, x1, y0, 0, 3);
        }
        return l;
    }
};

int TestAt(const GeoLoop* l, double x, double y, double* d = nullptr)
{
    const double p[3] = {x, y, 0};
    return GeoLoopTestPos(l, p, d);
}

TEST_F(GeoLoopTest, UnitSquare)
{
    GeoLoop* l = Square(0, 0, 1, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->valid, 0);
    EXPECT_EQ(l->test.first, 0);
    EXPECT_EQ(l->test.second, 1);
    EXPECT_EQ(GeoLoopValidate(l), 1);
    EXPECT_EQ(l->valid, 1);
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(l->box.min[a], 0.0);
        EXPECT_EQ(l->box.max[a], a < 2 ? 1.0 : 0.0);
    }
    EXPECT_EQ(l->box.extent[0], 1.0);
    EXPECT_EQ(l->box.center[1], 0.5);
    EXPECT_EQ(GeoLoopArea(l), 1.0);
    EXPECT_EQ(l->ccw, 1);

    struct Case
    {
        double x, y;
        int want;
        double dist;
    };
    const Case cases[] = {
        {0.5, 0.5, 1, 0.5}, {2, 0.5, -1, 1},    {1, 0.5, 0, 0},       {0, 0.5, 0, 0},
        {0, 0, 0, 0},       {0.9, 0.2, 1, 0.1}, {0.5, -0.5, -1, 0.5}, {-3, -3, -1, INFINITY},
    };
    for (const Case& c : cases) {
        double d = -7;
        EXPECT_EQ(TestAt(l, c.x, c.y, &d), c.want) << c.x << "," << c.y;
        if (isinf(c.dist))
            EXPECT_EQ(d, c.dist);
        else
            EXPECT_NEAR(d, c.dist, 1e-12) << c.x << "," << c.y;
        EXPECT_EQ(TestAt(l, c.x, c.y), c.want);
    }
    const float pf[3] = {0.5f, 0.5f, 0};
    EXPECT_EQ(GeoLoopTestPosF(l, pf, nullptr), 1);

    EXPECT_EQ(GeoLoopReverse(l), 0);
    EXPECT_EQ(GeoLoopArea(l), -1.0);
    EXPECT_EQ(l->ccw, 0);
    EXPECT_EQ(TestAt(l, 0.5, 0.5), 1); // containment does not depend on direction
}

TEST_F(GeoLoopTest, TinyLoopTolerance)
{
    GeoLoop* l = Square(0, 0, 1e-4, 1e-4);
    ASSERT_NE(l, nullptr);
    GeoLoopValidate(l);
    EXPECT_EQ(TestAt(l, 0.5e-4, -0.5e-10), 0);
    EXPECT_EQ(TestAt(l, 0.5e-4, -2e-10), -1);
    EXPECT_EQ(TestAt(l, 0.5e-4, 2e-10), 1);
    EXPECT_EQ(TestAt(l, 1e-4 + 0.5e-10, 0.5e-4), 0);
}

TEST_F(GeoLoopTest, RepeatedPointsAndControlPoints)
{
    GeoLoop* l = GeoLoopNew(&list, nullptr);
    ASSERT_NE(l, nullptr);
    // Each node is marked as it is made (the sweeps may fail one).
    auto mark = [&](double x, double y, int user, int kind) {
        GeoLoopNode* node = GeoLoopAddNode(l, x, y, 0, user);
        if (node)
            node->kind = kind;
        return node != nullptr;
    };
    GeoLoopAddNode(l, 0, 0, 0, 0);
    ASSERT_TRUE(mark(1, 0, 1, GEOLOOP_CUBIC));
    GeoLoopAddNode(l, 1 + 1e-9, 0, 0, 2); // the same point within the tolerance
    // Two equal control points are both kept.
    ASSERT_TRUE(mark(1, 1, 3, GEOLOOP_CONTROL));
    ASSERT_TRUE(mark(1, 1, 4, GEOLOOP_CONTROL));
    GeoLoopAddNode(l, 0, 1, 0, 5);
    GeoLoopAddNode(l, 0, 0, 0, 6); // equals the first: the last is not compared with it
    GeoLoopValidate(l);
    int users[8], n = 0;
    for (ListNode* k = l->nodes.head; k->succ; k = k->succ)
        users[n++] = reinterpret_cast<GeoLoopNode*>(k)->user;
    ASSERT_EQ(n, 6);
    const int want[6] = {0, 1, 3, 4, 5, 6};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(users[i], want[i]);

    // Adding clears valid again; validating an already valid loop does nothing.
    GeoLoopAddNode(l, 0, 1, 0, 7);
    EXPECT_EQ(l->valid, 0);
}

TEST_F(GeoLoopTest, OpenLoopsAndEmptyLoops)
{
    GeoLoop* outer = Square(-5, -5, 5, 5);
    ASSERT_NE(outer, nullptr);
    GeoLoop* open = Square(0, 0, 1, 1, false);
    ASSERT_NE(open, nullptr);
    open->closed = 0;
    GeoLoopListSetParents(&list);
    double d = -7;
    EXPECT_EQ(TestAt(open, 0.5, 0.5, &d), -1);
    EXPECT_EQ(d, -7); // not written
    EXPECT_EQ(open->parent, nullptr);
    EXPECT_EQ(open->ccw, 1); // neither given a direction nor reversed
    EXPECT_EQ(reinterpret_cast<GeoLoopNode*>(open->nodes.head)->user, 0);
    const double p[3] = {0.5, 0.5, 0};
    EXPECT_EQ(GeoLoopListTestPos(&list, p, &d), 1); // only the outer square counts
    EXPECT_EQ(outer->parent, nullptr);

    GeoLoop* empty = GeoLoopNew(&list, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GeoLoopArea(empty), 0.0);
    EXPECT_EQ(GeoLoopDistToPos(empty, p), INFINITY);
    EXPECT_EQ(TestAt(empty, 0, 0), -1);
    GeoLoopValidate(empty);
    BBox keep;
    const double lo[3] = {1, 2, 3}, hi[3] = {4, 6, 8};
    BBoxExpand(BBoxInit(&keep, lo), hi);
    GeoLoopBBox(empty, &keep);
    EXPECT_EQ(keep.min[1], 2.0);
    EXPECT_EQ(keep.extent[2], 5.0);
    EXPECT_EQ(keep.center[0], 2.5);
}

TEST_F(GeoLoopTest, NestingInEitherOrder)
{
    for (int innerFirst = 0; innerFirst < 2; innerFirst++) {
        GeoLoopFreeList(&list);
        // Both drawn the wrong way round at first.
        GeoLoop* inner = innerFirst ? Square(1, 1, 2, 2, true) : nullptr;
        GeoLoop* outer = Square(0, 0, 3, 3, false);
        ASSERT_NE(outer, nullptr);
        if (!innerFirst)
            inner = Square(1, 1, 2, 2, true);
        ASSERT_NE(inner, nullptr);
        GeoLoopListSetParents(&list);
        EXPECT_EQ(inner->parent, outer) << innerFirst;
        EXPECT_EQ(outer->parent, nullptr);
        EXPECT_EQ(inner->ccw, 0);
        EXPECT_LT(GeoLoopArea(inner), 0);
        EXPECT_EQ(outer->ccw, 1);
        EXPECT_GT(GeoLoopArea(outer), 0);

        double d;
        const double in[3] = {1.5, 1.5, 0}, between[3] = {0.5, 1.5, 0}, out[3] = {4, 1, 0},
                     on[3] = {1, 1.5, 0};
        EXPECT_EQ(GeoLoopListTestPos(&list, in, &d), -1);
        EXPECT_DOUBLE_EQ(d, 0.5);
        EXPECT_EQ(GeoLoopListTestPos(&list, between, &d), 1);
        EXPECT_DOUBLE_EQ(d, 0.5);
        EXPECT_EQ(GeoLoopListTestPos(&list, out, &d), -1);
        EXPECT_DOUBLE_EQ(d, 1.0);
        EXPECT_EQ(GeoLoopListTestPos(&list, on, &d), 0);
        EXPECT_EQ(d, 0.0);
        const float fin[3] = {1.5f, 1.5f, 0};
        EXPECT_EQ(GeoLoopListTestPosF(&list, fin, nullptr), -1);
    }

    // Three levels: the nearest container is the parent, and the innermost
    // runs counter-clockwise again.
    GeoLoopFreeList(&list);
    GeoLoop* a = Square(0, 0, 10, 10);
    ASSERT_NE(a, nullptr);
    GeoLoop* b = Square(1, 1, 9, 9);
    ASSERT_NE(b, nullptr);
    GeoLoop* c = Square(2, 2, 3, 3);
    ASSERT_NE(c, nullptr);
    GeoLoopListSetParents(&list);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(c->parent, b);
    EXPECT_EQ(a->ccw, 1);
    EXPECT_EQ(b->ccw, 0);
    EXPECT_EQ(c->ccw, 1);
}

TEST_F(GeoLoopTest, ReverseRelabelsCubics)
{
    GeoLoop* l = GeoLoopNew(&list, nullptr);
    ASSERT_NE(l, nullptr);
    GeoLoopNode* n[4] = {GeoLoopAddNode(l, 0, 0, 0, 0), GeoLoopAddNode(l, 1, 1, 0, 1),
                         GeoLoopAddNode(l, 2, 1, 0, 2), GeoLoopAddNode(l, 3, 0, 0, 3)};
    for (GeoLoopNode* x : n)
        ASSERT_NE(x, nullptr);
    n[0]->kind = GEOLOOP_CUBIC;
    n[1]->kind = n[2]->kind = GEOLOOP_CONTROL;
    const int before = l->ccw;
    EXPECT_EQ(GeoLoopReverse(l), before ? 0 : 1);
    const int users[4] = {3, 2, 1, 0},
              kinds[4] = {GEOLOOP_CUBIC, GEOLOOP_CONTROL, GEOLOOP_CONTROL, GEOLOOP_POINT};
    int i = 0;
    for (ListNode* k = l->nodes.head; k->succ; k = k->succ, i++) {
        auto* node = reinterpret_cast<GeoLoopNode*>(k);
        EXPECT_EQ(node->user, users[i]);
        EXPECT_EQ(node->kind, kinds[i]);
    }
    EXPECT_EQ(i, 4);
}

TEST_F(GeoLoopTest, CopyAndRotatedPlanes)
{
    AxisTest t;
    AxisTestSet(&t, 0); // plane axes y and z
    GeoLoop* l = GeoLoopNew(&list, &t);
    ASSERT_NE(l, nullptr);
    GeoLoopAddNode(l, 7, 0, 0, 0);
    GeoLoopAddNode(l, 7, 2, 0, 0);
    GeoLoopAddNode(l, 7, 2, 2, 0);
    GeoLoopAddNode(l, 7, 0, 2, 0);
    GeoLoopValidate(l);
    EXPECT_EQ(GeoLoopArea(l), 4.0);
    const double in[3] = {-100, 1, 1};
    EXPECT_EQ(GeoLoopTestPos(l, in, nullptr), 1);

    l->parent = l;
    GeoLoop* c = GeoLoopCopy(&list, l);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(c->valid, 0);
    EXPECT_EQ(c->test.first, 1);
    EXPECT_EQ(c->box.max[2], 2.0);
    EXPECT_EQ(c->box.extent[1], 2.0);
    EXPECT_EQ(c->reference[0], 7.0);
    EXPECT_EQ(EListCount(&c->nodes), 4);
    EXPECT_EQ(GeoLoopTestPos(c, in, nullptr), 1);
    EXPECT_EQ(EListCount(&list), 2);
    l->parent = nullptr;
    GeoLoopFree(l);
    EXPECT_EQ(EListCount(&list), 1);
}

} // namespace
