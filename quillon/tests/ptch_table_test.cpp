// Level tables of subdivision polygons and the corner-quad patches: sizes,
// numbering, weights, patch corners and the bound around the surface.
#include <cmath>

#include "ptch_fixture.h"

namespace {

using PtchTableTest = SubdTest;

struct TableRow
{
    int n, level, points, quads, outline;
};

TEST_F(PtchTableTest, TablesHaveTheirSizesOutlineAndUnitWeights)
{
    const TableRow rows[] = {{3, 1, 7, 3, 6}, {4, 2, 25, 16, 16}, {5, 3, 61, 45, 30}};
    for (const TableRow& r : rows) {
        SCOPED_TRACE(r.n * 100 + r.level);
        SUBDLevelTable* t = SUBDLevelTableCreate(r.n, r.level);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pointCount, r.points);
        EXPECT_EQ(t->quadCount, r.quads);
        EXPECT_EQ(t->outlineCount, r.outline);
        // The outline starts at corner 0, which has all of its weight.
        const int first = t->outline[0];
        EXPECT_FLOAT_EQ(t->weights[first * r.n], 1.0f);
        EXPECT_FLOAT_EQ(t->params[3 * first], 1.0f);
        EXPECT_FLOAT_EQ(t->params[3 * first + 1], 1.0f);
        for (int p = 0; p < t->pointCount; ++p) {
            float sum = 0;
            for (int k = 0; k < r.n; ++k)
                sum += t->weights[p * r.n + k];
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << "point " << p;
        }
        // Every point is used by a quad, and every quad index is a point.
        std::vector<int> used(static_cast<size_t>(t->pointCount));
        for (int q = 0; q < 4 * t->quadCount; ++q) {
            ASSERT_GE(t->quads[q], 0);
            ASSERT_LT(t->quads[q], t->pointCount);
            used[static_cast<size_t>(t->quads[q])]++;
        }
        for (int u : used)
            EXPECT_GT(u, 0);
        SUBDLevelTableFree(t);
    }
}

TEST_F(PtchTableTest, PatchCornersAreCentreEdgeMiddleAndLimit)
{
    Cube();
    MeshPolygon* polygon = MeshPolByIndex(mesh, 0);
    SUBDLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    ASSERT_NE(rec, nullptr);
    for (int c = 0; c < 4; ++c) {
        SUBDPatch patch;
        SUBDPatchSetup(layer, polygon, &patch, c, 1, 2);
        float p[3], n[3];
        SUBDPatchEval(&patch, p, n, 0.0f, 0.0f);
        EXPECT_VEC3(p, rec->centre[0], rec->centre[1], rec->centre[2]);
        EXPECT_LT(n[2], -0.999f); // the bottom face (z 0) faces down
        SUBDPatchEval(&patch, p, n, 1.0f, 0.0f);
        const float* m = rec->corners[c].edge->midpoint;
        EXPECT_VEC3(p, m[0], m[1], m[2]);
        SUBDPatchEval(&patch, p, n, 1.0f, 1.0f);
        const float* limit = rec->corners[c].record->limit;
        EXPECT_VEC3(p, limit[0], limit[1], limit[2]);
        // A cube's corner normal points along its diagonal.
        EXPECT_NEAR(std::fabs(n[0]), 0.57735f, 1e-4f);
        EXPECT_NEAR(n[2], -0.57735f, 1e-4f);
    }
}

TEST_F(PtchTableTest, BoundEnclosesTheSampledSurface)
{
    std::vector<MeshPolygon*> quads;
    Grid(2, &quads, 4);
    MeshPolygon* polygon = quads[0];
    float box[6];
    Subd()->bound(polygon, mesh, nullptr, box);
    SUBDLayer* layer = Layer();
    for (int c = 0; c < 4; ++c) {
        SUBDPatch patch;
        SUBDPatchSetup(layer, polygon, &patch, c, 0, 8);
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j) {
                float p[3], n[3];
                SUBDPatchEval(&patch, p, n, i / 16.0f, j / 16.0f);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(p[k], box[k] - 1e-5f);
                    EXPECT_LE(p[k], box[3 + k] + 1e-5f);
                }
            }
    }
}

} // namespace
