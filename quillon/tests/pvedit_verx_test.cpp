// pvedit_verx_test.cpp -- the vertex table: leaf splits, searches on and
// across split planes, the tolerance box (against a linear scan), vertex
// comparison with maps, and the session's gathering of merge candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "pvedit_fixture.h"

namespace {

class VerxTest : public EditTest
{
protected:
    void TearDown() override
    {
        VerxTableDestroy(table);
        EditTest::TearDown();
    }
    void MakeTable(const uint32_t* filter = nullptr)
    {
        table = VerxTableCreate(filter);
        ASSERT_NE(table, nullptr);
    }
    MeshVertex* Add(double x, double y = 0.0, double z = 0.0)
    {
        MeshVertex* v = Vertex(mesh, x, y, z);
        if (v)
            VerxTableAdd(table, v);
        return v;
    }
    MeshVertex* FindPos(double x, double y = 0.0, double z = 0.0)
    {
        const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        return VerxTableFindPos(table, p);
    }
    VerxTable* table = nullptr;
};

TEST_F(VerxTest, TheThirtyThirdVertexSplitsTheLeafAtItsMedian)
{
    ASSERT_NO_FATAL_FAILURE(MakeTable());
    // Inserted out of order: leaves keep their vertices sorted.
    std::vector<int> order(32);
    for (int i = 0; i < 32; ++i)
        order[i] = (i * 7) % 32;
    for (int x : order)
        ASSERT_MADE(Add(x, 0.5 * (x % 3)));
    ASSERT_TRUE(table->root->flags & VERX_NODE_LEAF);
    EXPECT_EQ(table->root->count, 32);
    EXPECT_EQ(table->root->flags & VERX_NODE_AXIS, 0u);
    for (int i = 1; i < 32; ++i)
        EXPECT_LE(PosOf(table->root->vertices[i - 1])[0], PosOf(table->root->vertices[i])[0]);

    ASSERT_MADE(Add(40));
    const VerxNode* root = table->root;
    ASSERT_FALSE(root->flags & VERX_NODE_LEAF);
    EXPECT_EQ(root->flags & VERX_NODE_AXIS, 0u);
    EXPECT_FLOAT_EQ(root->split, 15.5f);
    ASSERT_TRUE(root->lower->flags & VERX_NODE_LEAF);
    EXPECT_EQ(root->lower->count, 16);
    EXPECT_EQ(root->upper->count, 17);
    for (int x = 0; x < 32; ++x)
        EXPECT_NE(FindPos(x, 0.5 * (x % 3)), nullptr) << x;
}

TEST_F(VerxTest, ATargetOnASplitPlaneIsFoundOnEitherSide)
{
    ASSERT_NO_FATAL_FAILURE(MakeTable());
    for (int x = 0; x < 33; ++x)
        ASSERT_MADE(Add(x));
    ASSERT_FLOAT_EQ(table->root->split, 15.5f);
    // Just below the plane (in the lower child) and exactly on it (upper).
    const float below = std::nextafter(15.5f, 0.0f);
    MeshVertex* low = Add(below, 3.0);
    MeshVertex* on = Add(15.5, 4.0);
    EXPECT_EQ(FindPos(15.5, 3.0), low);
    EXPECT_EQ(FindPos(below, 4.0), on);
}

TEST_F(VerxTest, TheToleranceBoxFindsNeighboursAlsoAcrossASplitPlane)
{
    ASSERT_NO_FATAL_FAILURE(MakeTable());
    MeshVertex* a = Add(100, 100, 100);
    ASSERT_MADE(a);
    VerxTableSetTolerance(table, 1, 0.01);
    EXPECT_EQ(FindPos(100.009, 99.991, 100.009), a);
    EXPECT_EQ(FindPos(100.011, 100, 100), nullptr);
    VerxTableSetTolerance(table, 0, 0.01);
    EXPECT_EQ(FindPos(100.009, 100, 100), nullptr);

    // Split at 15.5 along x; w sits in the lower leaf, 0.008 from a target
    // that lies in the upper half.
    VerxTableClear(table);
    for (int x = 0; x < 33; ++x)
        ASSERT_MADE(Add(x));
    ASSERT_FLOAT_EQ(table->root->split, 15.5f);
    MeshVertex* w = Add(15.496);
    VerxTableSetTolerance(table, 1, 0.01);
    EXPECT_EQ(FindPos(15.504), w);
}

TEST_F(VerxTest, FindPosAgreesWithALinearScan)
{
    ASSERT_NO_FATAL_FAILURE(MakeTable());
    std::mt19937 random(85);
    std::uniform_int_distribution<int> grid(0, 40);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::vector<MeshVertex*> all;
    for (int i = 0; i < 1500; ++i) {
        MeshVertex* v = Add(grid(random) * 0.05 + jitter(random), grid(random) * 0.05, grid(random) * 0.05);
        ASSERT_MADE(v);
        all.push_back(v);
    }
    for (int on = 0; on < 2; ++on) {
        const double tol = 0.01;
        VerxTableSetTolerance(table, on, tol);
        int hits = 0;
        const double steps[] = {0.0, 1e-7, 0.005, -0.005, 0.009, -0.0095, 0.011, -0.0105, 0.3};
        std::uniform_int_distribution<size_t> pick(0, all.size() - 1), step(0, std::size(steps) - 1);
        for (int q = 0; q < 3000; ++q) {
            const float* base = MeshVertexPosV(mesh, all[pick(random)]);
            float target[3];
            for (int k = 0; k < 3; ++k)
                target[k] = static_cast<float>(base[k] + steps[step(random)]);
            auto passes = [&](MeshVertex* v) {
                const float* p = MeshVertexPosV(mesh, v);
                for (int k = 0; k < 3; ++k) {
                    if (on ? std::fabs(static_cast<double>(p[k] - target[k])) > tol : FCompare(p[k], target[k]) != 0)
                        return false;
                }
                return true;
            };
            const bool scan = std::any_of(all.begin(), all.end(), passes);
            MeshVertex* found = VerxTableFindPos(table, target);
            ASSERT_EQ(found != nullptr, scan) << "query " << q << " tolerance " << on;
            if (found) {
                EXPECT_TRUE(passes(found));
                ++hits;
            }
        }
        EXPECT_GT(hits, 0);
    }
}

TEST_F(VerxTest, VertexEqualComparesMapValuesByType)
{
    VMap* morph = VMapFindPublic(mesh, VMAP_MORPH, "m", 1);
    ASSERT_NE(morph, nullptr);
    const uint32_t all[] = {0};
    const uint32_t uvOnly[] = {VMAP_TEXTURE, 0};
    struct Case
    {
        const char* name;
        double bx;
        bool uvA, uvB, morphA;
        const uint32_t* filter;
        int expected;
    } cases[] = {
        {"positions only", 0, true, false, true, nullptr, 2},
        {"other position", 1, false, false, false, all, 0},
        {"same values", 0, true, true, false, all, 2},
        {"UV on one side", 0, true, false, false, all, 1},
        {"morph on one side", 0, false, false, true, all, 0},
        {"morph outside the filter", 0, false, false, true, uvOnly, 2},
    };
    for (const Case& c : cases) {
        MeshVertex* a = Vertex(mesh, 1, 2, 3);
        MeshVertex* b = Vertex(mesh, 1 + c.bx, 2, 3);
        ASSERT_MADE(a);
        ASSERT_MADE(b);
        if (c.uvA)
            SetUV(a, 0.5f, 0.5f);
        if (c.uvB)
            SetUV(b, 0.5f, 0.5f);
        if (c.morphA) {
            const float d[3] = {0, 1, 0};
            VMapSet(morph, a, d);
        }
        EXPECT_EQ(VertexEqual(a, b, c.filter), c.expected) << c.name;
    }
}

TEST_F(VerxTest, SessionToleranceAndSearchBoxes)
{
    EXPECT_EQ(PolEditSetVerxTolerance(session, 0.25), 0.0);
    EXPECT_TRUE(session->table->toleranceOn);
    EXPECT_EQ(PolEditSetVerxTolerance(session, 0.0), 0.25);
    EXPECT_FALSE(session->table->toleranceOn);

    MeshVertex* inside = Vertex(mesh, 0.5, 0.5, 0.5);
    MeshVertex* edge = Vertex(mesh, 1.0, 0.5, 0.5);
    ASSERT_MADE(inside);
    ASSERT_MADE(edge);
    Changed();
    const double box[6] = {0, 0, 0, 1, 1, 1};
    PolEditSetVrtsSearchBox(session, 0, box);
    EXPECT_EQ(session->vertices.count, 2u);
    EXPECT_EQ(PolEditFindVertex(session, MeshVertexPosV(mesh, edge)), edge);

    PolEditSetSearchBox(session, box, 0.001);
    EXPECT_EQ(session->searchMode, 1);
    EXPECT_EQ(PolEditFindVertex(session, MeshVertexPosV(mesh, inside)), inside);
    EXPECT_EQ(PolEditFindVertex(session, MeshVertexPosV(mesh, edge)), nullptr);
    PolEditSetSearchBox(session, nullptr, 0.5);
    EXPECT_EQ(session->searchMode, 0);
    EXPECT_EQ(PolEditTolerance(session), 0.001);
}

TEST_F(VerxTest, SearchModeTwoMergesWithGatheredVerticesOnly)
{
    MeshVertex* old = Vertex(mesh, 1, 1, 1);
    ASSERT_MADE(old);
    Changed();
    PolEditSetVrts(session, 0);
    PolEditSetSearch(session, 2, 0.0);
    const double at[3] = {1, 1, 1};
    const double fresh[3] = {5, 5, 5};
    EXPECT_EQ(PolEditNewVertex(session, at), old);
    MeshVertex* made = PolEditNewVertex(session, fresh);
    ASSERT_MADE(made);
    EXPECT_TRUE(made->head.marks & PVEDIT_MARK_NEW);
    MeshVertex* again = PolEditNewVertex(session, fresh);
    EXPECT_NE(again, made);
    PolEditSetSearch(session, 1, 0.0);
    MeshVertex* adopted = PolEditNewVertex(session, P(7, 7).data());
    EXPECT_EQ(PolEditNewVertex(session, P(7, 7).data()), adopted);
}

TEST_F(VerxTest, PartStampsKeepVerticesOfOtherPartsApart)
{
    PolEditSetSearch(session, 1, 0.0);
    PolEditSetPart(session, 3);
    MeshVertex* first = PolEditNewVertex(session, P(1, 2).data());
    ASSERT_MADE(first);
    PolEditSetPart(session, 4);
    MeshVertex* second = PolEditNewVertex(session, P(1, 2).data());
    EXPECT_NE(second, first);
    PolEditSetPart(session, 3);
    EXPECT_EQ(PolEditNewVertex(session, P(1, 2).data()), first);
}

} // namespace
