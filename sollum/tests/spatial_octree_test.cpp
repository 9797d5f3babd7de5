// Point octree: root sizing and growth, octants, finding within the
// tolerance, leaf splitting and its limits, box scans, clearing.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/octree.h>

namespace {

struct TreeDeleter
{
    void operator()(Octree* t) const { OctreeDestroy(t); }
};
using TreePtr = std::unique_ptr<Octree, TreeDeleter>;

void* Tag(intptr_t i)
{
    return reinterpret_cast<void*>(i);
}

void Add(Octree* t, float x, float y, float z, intptr_t tag)
{
    const float p[3] = {x, y, z};
    OctreeAddPoint(t, p, Tag(tag));
}

void* Find(Octree* t, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    return OctreeFind(t, p);
}

std::vector<intptr_t> Scan(Octree* t, const double* box)
{
    std::vector<intptr_t> out;
    OctreeScanBBox(
        t, box,
        [](void* user, const float*, void* data) {
            static_cast<std::vector<intptr_t>*>(user)->push_back(reinterpret_cast<intptr_t>(data));
            return 0;
        },
        &out);
    return out;
}

int CountPoints(const OctreeNode* n)
{
    int c = EListCount(&n->points);
    for (const OctreeNode* k : n->child)
        if (k)
            c += CountPoints(k);
    return c;
}

TEST(Octree, RootSizeAndGrowth)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    Add(t.get(), 3, 0.5f, 0.5f, 1);
    ASSERT_NE(t->root[0], nullptr);
    EXPECT_EQ(t->root[0]->edge, 4.0);

    Add(t.get(), 9, 0, 0, 2);
    const OctreeNode* r = t->root[0];
    EXPECT_EQ(r->edge, 16.0);
    ASSERT_NE(r->child[0], nullptr);
    EXPECT_EQ(r->child[0]->edge, 8.0);
    ASSERT_NE(r->child[0]->child[0], nullptr);
    EXPECT_EQ(r->child[0]->child[0]->edge, 4.0);
    // (9, 0, 0) lies in the upper x half of the edge-16 root: a new child 1.
    ASSERT_NE(r->child[1], nullptr);
    EXPECT_EQ(r->child[1]->cell[0], 1u);
    EXPECT_EQ(Find(t.get(), 9, 0, 0), Tag(2));
    EXPECT_EQ(Find(t.get(), 3, 0.5f, 0.5f), Tag(1));

    TreePtr o(OctreeCreate(8, nullptr));
    ASSERT_NE(o, nullptr);
    Add(o.get(), 0, 0, 0, 1);
    ASSERT_NE(o->root[0], nullptr);
    EXPECT_EQ(o->root[0]->edge, ldexp(1.0, -16));
    EXPECT_EQ(Find(o.get(), 0, 0, 0), Tag(1));
}

TEST(Octree, OctantsAndBoxes)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    Add(t.get(), 1, 1, 1, 1);
    Add(t.get(), -1, 1, 1, 2);
    Add(t.get(), -0.0f, 1, 1, 3); // -0 is not negative
    EXPECT_NE(t->root[0], nullptr);
    EXPECT_NE(t->root[1], nullptr);
    for (int k = 2; k < 8; k++)
        EXPECT_EQ(t->root[k], nullptr);
    EXPECT_EQ(CountPoints(t->root[0]), 2);

    const double both[6] = {-2, 0, 0, 2, 2, 2};
    EXPECT_EQ(Scan(t.get(), both), (std::vector<intptr_t>{1, 3, 2}));
    const double left[6] = {-2, 0, 0, -0.5, 2, 2};
    EXPECT_EQ(Scan(t.get(), left), (std::vector<intptr_t>{2}));
    const double edge[6] = {1, 1, 1, 1, 1, 1}; // closed bounds
    EXPECT_EQ(Scan(t.get(), edge), (std::vector<intptr_t>{1}));

    // The first non-zero answer ends the scan and is returned.
    int calls = 0;
    EXPECT_EQ(OctreeScanBBox(
                  t.get(), both,
                  [](void* user, const float*, void*) {
                      ++*static_cast<int*>(user);
                      return 7;
                  },
                  &calls),
              7);
    EXPECT_EQ(calls, 1);
}

TEST(Octree, FindTolerance)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    Add(t.get(), 1.0000005f, 2, 3, 1);
    EXPECT_EQ(Find(t.get(), 1, 2, 3), Tag(1));
    TreePtr u(OctreeCreate(8, nullptr));
    ASSERT_NE(u, nullptr);
    Add(u.get(), 1.00001f, 2, 3, 1);
    EXPECT_EQ(Find(u.get(), 1, 2, 3), nullptr);
    EXPECT_EQ(Find(u.get(), -1.00001f, 2, 3), nullptr);

    // The first match in scan order wins, not the nearest.
    Add(u.get(), 1, 2, 3, 2);
    Add(u.get(), 1.0000005f, 2, 3, 3);
    EXPECT_EQ(Find(u.get(), 1.0000004f, 2, 3), Tag(2));
}

TEST(Octree, SplittingAndLimits)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 8; i++)
        Add(t.get(), 0.3f, 0.3f, 0.3f, i);
    const OctreeNode* r = t->root[0];
    EXPECT_EQ(r->count, 8);
    Add(t.get(), 0.3f, 0.3f, 0.3f, 8);
    EXPECT_EQ(r->count, 0);
    EXPECT_TRUE(ListIsEmpty(&r->points));
    int kids = 0;
    const OctreeNode* only = nullptr;
    for (const OctreeNode* c : r->child)
        if (c) {
            kids++;
            only = c;
        }
    ASSERT_EQ(kids, 1);
    EXPECT_EQ(only->count, 9);
    // Insertion order survives the split.
    intptr_t expect = 0;
    for (ListNode* l = only->points.head; l->succ; l = l->succ)
        EXPECT_EQ(reinterpret_cast<OctreePoint*>(l)->data, Tag(expect++));

    // Each further copy splits one more level, until the cell coordinate
    // limit ends it.
    Add(t.get(), 0.3f, 0.3f, 0.3f, 9);
    int depth = 0;
    const OctreeNode* n = r;
    while (ListIsEmpty(&n->points)) {
        const OctreeNode* next = nullptr;
        for (const OctreeNode* c : n->child)
            if (c)
                next = c;
        ASSERT_NE(next, nullptr);
        n = next;
        depth++;
    }
    EXPECT_EQ(depth, 2);
    for (int i = 10; i < 80; i++)
        Add(t.get(), 0.3f, 0.3f, 0.3f, i);
    n = r;
    depth = 0;
    while (ListIsEmpty(&n->points)) {
        const OctreeNode* next = nullptr;
        for (const OctreeNode* c : n->child) {
            if (c) {
                EXPECT_EQ(next, nullptr);
                next = c;
            }
        }
        ASSERT_NE(next, nullptr);
        n = next;
        depth++;
    }
    EXPECT_EQ(n->count, 80);
    EXPECT_GE(n->cell[0], 35000000u);
    EXPECT_LT(depth, 40);
    EXPECT_EQ(Find(t.get(), 0.3f, 0.3f, 0.3f), Tag(0));

    // Near the origin the edge limit ends it instead.
    TreePtr s(OctreeCreate(0, nullptr));
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 40; i++)
        Add(s.get(), 1e-9f, 1e-9f, 1e-9f, i);
    n = s->root[0];
    while (ListIsEmpty(&n->points))
        for (const OctreeNode* c : n->child)
            if (c)
                n = c;
    EXPECT_LE(n->edge, 5e-11);
    EXPECT_GT(n->edge * 2, 5e-11);
    EXPECT_EQ(n->count, 40);
    EXPECT_EQ(n->edge, ldexp(1.0, -35));
}

TEST(Octree, ZeroCapacitySplitsOnEveryAdd)
{
    TreePtr t(OctreeCreate(0, nullptr));
    ASSERT_NE(t, nullptr);
    Add(t.get(), 0.75f, 0.25f, 0.25f, 1);
    const OctreeNode* r = t->root[0];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 0);
    ASSERT_NE(r->child[1], nullptr);
    EXPECT_EQ(r->child[1]->count, 1);
    Add(t.get(), 0.75f, 0.25f, 0.25f, 2);
    EXPECT_EQ(r->child[1]->count, 0);
    EXPECT_EQ(CountPoints(r), 2);
}

TEST(Octree, ScanAgreesWithLinearScan)
{
    TreePtr t(OctreeCreate(3, nullptr));
    ASSERT_NE(t, nullptr);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-10, 10);
    std::vector<std::array<float, 3>> pts;
    for (int i = 0; i < 600; i++) {
        std::array<float, 3> p{coord(rng), coord(rng), coord(rng)};
        if (i % 50 == 0)
            p[1] = 0; // on a sign plane
        pts.push_back(p);
        OctreeAddPoint(t.get(), p.data(), Tag(i));
    }
    for (int q = 0; q < 60; q++) {
        double box[6];
        for (int a = 0; a < 3; a++) {
            const double u = coord(rng), v = coord(rng);
            box[a] = fmin(u, v);
            box[3 + a] = fmax(u, v);
        }
        std::vector<intptr_t> got = Scan(t.get(), box), want;
        for (size_t i = 0; i < pts.size(); i++) {
            bool in = true;
            for (int a = 0; a < 3; a++)
                in = in && box[a] <= pts[i][a] && pts[i][a] <= box[3 + a];
            if (in)
                want.push_back(intptr_t(i));
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "query " << q;
    }
    for (size_t i = 0; i < pts.size(); i += 37)
        EXPECT_EQ(OctreeFind(t.get(), pts[i].data()), Tag(intptr_t(i)));
}

TEST(Octree, NonFinitePointsAreNotStored)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    Add(t.get(), NAN, 0, 0, 1);
    Add(t.get(), 1, INFINITY, 0, 2);
    Add(t.get(), 1, 0, -INFINITY, 3);
    for (const OctreeNode* r : t->root)
        EXPECT_EQ(r, nullptr);
    EXPECT_EQ(Find(t.get(), NAN, 0, 0), nullptr);
    Add(t.get(), 1, 0, 0, 4);
    EXPECT_EQ(Find(t.get(), 1, 0, 0), Tag(4));
}

std::vector<intptr_t> g_freed;

TEST(Octree, ClearHandsOverEveryDataAndStaysUsable)
{
    g_freed.clear();
    TreePtr t(OctreeCreate(2, [](void* d) { g_freed.push_back(reinterpret_cast<intptr_t>(d)); }));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 50; i++)
        Add(t.get(), float(i % 7) - 3, float(i % 5) - 2, float(i % 3) - 1, i + 1);
    OctreeClear(t.get());
    std::sort(g_freed.begin(), g_freed.end());
    ASSERT_EQ(g_freed.size(), 50u);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(g_freed[i], i + 1);
    for (const OctreeNode* r : t->root)
        EXPECT_EQ(r, nullptr);
    Add(t.get(), 1, 2, 3, 99);
    EXPECT_EQ(Find(t.get(), 1, 2, 3), Tag(99));
    g_freed.clear();
    t.reset();
    EXPECT_EQ(g_freed, (std::vector<intptr_t>{99}));
}

TEST(Octree, FailedAllocationStoresNothing)
{
    TreePtr t(OctreeCreate(8, nullptr));
    ASSERT_NE(t, nullptr);
    StdSetAllocFailHook([](size_t) { return 1; });
    const float p[3] = {1, 1, 1};
    OctreeAddPoint(t.get(), p, Tag(1)); // no frame open: returns quietly
    EXPECT_EQ(OctreeCreate(1, nullptr), nullptr);
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(OctreeFind(t.get(), p), nullptr);
}

} // namespace
