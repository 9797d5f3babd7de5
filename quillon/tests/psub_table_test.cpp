// Displacement tables: the grid layout of a made table, and pasting onto
// finer and coarser grids, outside object mode and with zero values.
#include "psub_disp_fixture.h"

namespace {

struct TableGuard
{
    PSUBDispTable* table;
    ~TableGuard() { PSUBDispTableDestroy(table); }
};

class PsubTableTest : public PsubDispTest
{
protected:
    // A second mesh of one unit quad at its own level, current while the
    // scope lasts; destroyed with it.
    struct OtherQuad
    {
        PsubTableTest* test;
        Mesh* home;
        Mesh* other;
        MeshPolygon* polygon = nullptr;
        OtherQuad(PsubTableTest* t, int level)
            : test(t)
            , home(t->mesh)
            , other(MeshCreate())
        {
            if (!other)
                return;
            t->mesh = other;
            if (!PolyTypeGetLevels(other))
                return;
            t->Levels(level, 1);
            std::vector<MeshPolygon*> quads;
            t->Grid(1, &quads);
            polygon = quads.empty() ? nullptr : quads[0];
        }
        ~OtherQuad()
        {
            test->mesh = home;
            if (other)
                MeshDestroy(other);
        }
    };
    // The object delta of every node, by index.
    std::vector<float> DeltaZ()
    {
        std::vector<float> z;
        for (uint32_t i = 0; Net() && i < PSNodeCount(Net()); ++i) {
            PSDispLong* d = PSDispLongRecord(PSNodeAt(Net(), i), 0);
            z.push_back(d ? d->delta[2] : 0.0f);
        }
        return z;
    }
};

TEST_F(PsubTableTest, ATriangleAtLevelOneGivesThreeRowsOfItsCornerQuads)
{
    Levels(1, 1);
    MeshPolygon* tri = Cage({Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 0, 1)});
    Changed();
    EXPECT_EQ(PSUBDispTableCreate(mesh, tri, 0), nullptr);
    PSUBDispTable* t = PSUBDispTableCreate(mesh, tri, PSUB_TABLE_DISP | PSUB_TABLE_NODES);
    ASSERT_MADE(t);
    TableGuard guard{t};
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(t->side, 2);
    EXPECT_EQ(t->level, 1);
    PSPoly* poly = Poly(tri);
    ASSERT_NE(poly, nullptr);
    for (int i = 0; i < 3; ++i) {
        const PSUBDispRow& row = t->rows[i];
        EXPECT_EQ(row.vertex, tri->vertexList[i]);
        EXPECT_EQ(row.base, nullptr);
        ASSERT_NE(row.nodes, nullptr);
        PSQuad* q = &poly->quads[i];
        EXPECT_EQ(row.nodes[0], q->corner[0]); // (0, 0): the vertex
        EXPECT_EQ(row.nodes[1], q->corner[1]); // (1, 0): the edge leaving it
        EXPECT_EQ(row.nodes[3], q->corner[2]); // (1, 1): the centre
        EXPECT_EQ(row.nodes[2], q->corner[3]); // (0, 1)
        for (int e = 0; e < 4; ++e)
            EXPECT_VEC3(row.disp + 3 * e, 0.0f, 0.0f, 0.0f);
    }
}

TEST_F(PsubTableTest, PastingReachesOnlyTheGridsBothHave)
{
    // A level-2 quad with every node raised by its index.
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    ASSERT_NE(Net(), nullptr);
    std::vector<std::pair<uint32_t, std::array<float, 3>>> moves;
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i)
        moves.push_back({i, {0.0f, 0.0f, 0.01f * static_cast<float>(i + 1)}});
    ASSERT_NO_FATAL_FAILURE(Sculpt(moves));
    // Made outside object mode: the nodes stand where they are shown.
    PSUBDispTable* t = PSUBDispTableCreate(mesh, quads[0], PSUB_TABLE_DISP | PSUB_TABLE_NODES | PSUB_TABLE_BASE);
    ASSERT_MADE(t);
    TableGuard guard{t};
    ASSERT_EQ(t->side, 3);
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 9; ++e)
            ASSERT_NEAR(t->rows[i].disp[3 * e + 2], 0.01f * static_cast<float>(t->rows[i].nodes[e]->index + 1),
                        1e-5);
    // Onto a finer grid: nodes down to level 2's quads; deeper ones keep theirs.
    {
        OtherQuad finer(this, 3);
        ASSERT_NE(finer.polygon, nullptr);
        ASSERT_NE(Poly(finer.polygon), nullptr);
        ASSERT_EQ(PSUBEditBegin(mesh), 1);
        PSNode* deep = At(NodeNear(0.125f, 0.125f, 2));
        const float deepTo[3] = {deep->pos[0], deep->pos[1], deep->pos[2] + 0.7f};
        PSUBSetNodePos(mesh, deep, deepTo);
        PSUBDispTablePaste(mesh, finer.polygon, t);
        std::vector<float> z = DeltaZ();
        for (uint32_t i = 0; i < z.size(); ++i) {
            PSNode* n = PSNodeAt(Net(), i);
            if (n == deep)
                EXPECT_NEAR(z[i], 0.7f, 1e-6);
            else if (PSNodeLevelOf(n) == 2)
                EXPECT_EQ(z[i], 0.0f) << i;
            else
                EXPECT_GT(z[i], 0.0f) << i;
        }
        PSUBEditEnd(mesh);
    }
    // Onto a coarser grid: every other point of the table.
    {
        OtherQuad coarser(this, 1);
        ASSERT_NE(coarser.polygon, nullptr);
        PSPoly* poly = Poly(coarser.polygon);
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(PSUBEditBegin(mesh), 1);
        PSUBDispTablePaste(mesh, coarser.polygon, t);
        for (int i = 0; i < 4; ++i) {
            PSQuad* q = &poly->quads[i];
            const int at[4] = {0, 2, 8, 6}; // (0, 0), (2, 0), (2, 2), (0, 2)
            for (int k = 0; k < 4; ++k) {
                PSDispLong* d = PSDispLongRecord(q->corner[k], 0);
                ASSERT_NE(d, nullptr);
                EXPECT_NEAR(d->delta[2], t->rows[i].disp[3 * at[k] + 2], 1e-6);
            }
        }
        PSUBEditEnd(mesh);
    }
}

TEST_F(PsubTableTest, PastingNeedsObjectModeAndZerosMakeNoRecords)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    PSUBDispTable* t = PSUBDispTableCreate(mesh, quads[0], PSUB_TABLE_DISP);
    ASSERT_MADE(t);
    TableGuard guard{t};
    t->rows[1].disp[2] = 0.5f;
    PSUBDispTablePaste(mesh, quads[0], t); // not in object mode
    EXPECT_EQ(Records(Net()), 0);
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    PSUBDispTable wrong = *t;
    wrong.count = 3;
    PSUBDispTablePaste(mesh, quads[0], &wrong); // another vertex count
    EXPECT_EQ(Records(Net()), 0);
    PSUBDispTablePaste(mesh, quads[0], t);
    EXPECT_EQ(Records(Net(), true), 1);
    ASSERT_NE(Poly(quads[0]), nullptr);
    PSDispLong* d = PSDispLongRecord(Poly(quads[0])->quads[1].corner[0], 0);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->delta[2], 0.5f, 1e-6);
    PSUBEditEnd(mesh);
}

} // namespace
