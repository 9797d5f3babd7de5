// The subdivision type's geometry slots and vertex buffers: tessellation,
// edge points, sharp edges, every request kind written exactly as counted,
// facet normals, map values with missing corners, per-build levels and
// tessellation from several threads at once.
#include <cmath>
#include <thread>

#include <quillon/polyvbuf.h>

#include "polyvb_fixture.h"
#include "ptch_fixture.h"

namespace {

class PtchSubdopTest : public SubdTest, protected PolyVBHelpers
{
protected:
    // Counts, allocates and writes every polygon; the counts of the two
    // rounds must agree. level (when positive) is the build's own level.
    void Build(PolyVBDesc* d, int count, int level = 0)
    {
        CountAndWrite(mesh, d, count, [level](PolyVBuf* buffer) {
            if (level > 0)
                SUBDVBufSetLevel(buffer, level);
        });
    }
};

const float* Constant(void* data, MeshVertex*, MeshPolygon*)
{
    return static_cast<const float*>(data);
}

TEST_F(PtchSubdopTest, TessellationAndEdgePointsFollowTheLevel)
{
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    SUBDSetLevel(mesh, 1);
    PolyTess t = {};
    t.flags = 0x1;
    Subd()->count(quads[0], mesh, &t);
    EXPECT_EQ(t.kind, 4);
    EXPECT_EQ(t.vertexCount, 9);
    EXPECT_EQ(t.elementCount, 4);
    Subd()->tessellate(quads[0], mesh, &t);
    ASSERT_EQ(t.vertexCount, 9);
    EXPECT_EQ(t.weighted, 4);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(t.normals[3 * i + 2], 1.0f, 1e-4f) << i;
    PolyEdgeGeom g = {};
    g.edge = 1;
    Subd()->edge(quads[0], mesh, &g);
    ASSERT_EQ(g.pointCount, 3);
    const SUBDPoly* rec = SUBDPolyOf(Layer(), quads[0]);
    EXPECT_VEC3(g.points, rec->corners[1].record->limit[0], rec->corners[1].record->limit[1], 0.0f);
    EXPECT_VEC3(g.points + 3, rec->corners[1].edge->midpoint[0], rec->corners[1].edge->midpoint[1], 0.0f);
    g.edge = 4;
    Subd()->edge(quads[0], mesh, &g);
    EXPECT_EQ(g.pointCount, 0);
    // A face polygon gets nothing from the subdivision slots.
    MeshVertex* f[3] = {Vertex(mesh, 5, 0), Vertex(mesh, 6, 0), Vertex(mesh, 6, 1)};
    MeshPolygon* two = Cage({f[0], f[1]});
    Changed();
    Subd()->count(two, mesh, &t);
    EXPECT_EQ(t.kind, 0);
}

TEST_F(PtchSubdopTest, EdgeSharpnessStartsAtWeightOne)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads);
    SetWeight(v[0], v[1], 0.99f);
    SetWeight(v[1], v[2], 1.0f);
    EXPECT_EQ(Subd()->hardEdge(quads[0], mesh, 0), 0);
    EXPECT_EQ(Subd()->hardEdge(quads[1], mesh, 0), 1);
    EXPECT_EQ(Subd()->hardEdge(quads[1], mesh, 1), 0);
}

TEST_F(PtchSubdopTest, LevelOneQuadBuffersAreWrittenAsCounted)
{
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    SUBDSetLevel(mesh, 1);
    const float constant[2] = {3, 4};
    PolyVBDesc d[] = {Desc(0, POLYVB_TRIANGLES),  Desc(1, POLYVB_LINES),     Desc(0, POLYVB_EDGE, 1),
                      Desc(1, POLYVB_VERTEX, 2),  Desc(0, POLYVB_POSITIONS), Desc(0, POLYVB_NORMALS),
                      Desc(0, POLYVB_POLYNORMAL), Desc(1, POLYVB_VALUES, 2), Desc(2, POLYVB_POSITIONS),
                      Desc(3, POLYVB_LINES),      Desc(2, POLYVB_LINES),     Desc(3, POLYVB_NORMALS)};
    d[7].value = Constant;
    d[7].userData = const_cast<float*>(constant);
    const int count = static_cast<int>(sizeof(d) / sizeof(d[0]));
    Build(d, count);
    EXPECT_EQ(d[0].elementCount, 8);
    EXPECT_EQ(d[0].vertexCount, 9);
    EXPECT_EQ(d[1].elementCount, 8);
    std::vector<uint32_t> lines = Data<uint32_t>(d[1]);
    ASSERT_EQ(lines.size(), 16u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(lines[2 * k + 1], lines[(2 * k + 2) % 16]);
    // Edge 1's run: two lines from corner 1 over the middle of edge 1.
    std::vector<uint32_t> edge = Data<uint32_t>(d[2]);
    ASSERT_EQ(edge.size(), 4u);
    EXPECT_EQ(edge[1], edge[2]);
    EXPECT_EQ(Data<uint32_t>(d[3]), (std::vector<uint32_t>{4}));
    // Facet normals sit on the four corners only (points 1, 3, 5, 7 are the
    // corners of a level-1 quad's table).
    std::vector<float> facets = Data<float>(d[6]);
    ASSERT_EQ(facets.size(), 27u);
    int set = 0;
    for (int p = 0; p < 9; ++p)
        if (facets[3 * p + 2] != 0.0f) {
            EXPECT_NEAR(facets[3 * p + 2], 1.0f, 1e-5f);
            set++;
        }
    EXPECT_EQ(set, 4);
    EXPECT_EQ(facets[2], 0.0f); // the centre
    std::vector<float> values = Data<float>(d[7]);
    ASSERT_EQ(values.size(), 16u);
    EXPECT_FLOAT_EQ(values[0], 3.0f);
    EXPECT_FLOAT_EQ(values[1], 4.0f);
    // Cage to limit segments: the cage corner then its limit point.
    std::vector<float> segments = Data<float>(d[8]);
    ASSERT_EQ(segments.size(), 24u);
    EXPECT_VEC3(segments.data(), 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(segments[3], Rec(quads[0]->vertexList[0])->limit[0], 1e-6f);
    EXPECT_EQ(d[9].elementCount, 4);
    EXPECT_EQ(d[10].elementCount, 4);
    EXPECT_EQ(Data<float>(d[11]), std::vector<float>(12, 0.0f));
    Free(d, count);
}

TEST_F(PtchSubdopTest, MapValuesWithAMissingCornerAreZeros)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(1, &quads);
    SUBDSetLevel(mesh, 1);
    VMap* weights = VMapCreate(mesh, VMAP_WEIGHT);
    VMap* rgb = VMapCreate(mesh, VMAP_RGB);
    for (int i = 0; i < 3; ++i) {
        const float w[3] = {1, 1, 1};
        VMapSet(weights, v[static_cast<size_t>(i)], w);
        VMapSet(rgb, v[static_cast<size_t>(i)], w);
    }
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    PolyVBDesc d[] = {Desc(0, POLYVB_MAP), Desc(0, POLYVB_MAP)};
    d[0].map = rgb;
    d[1].map = weights;
    Build(d, 2);
    const bool weightsKeepSums = (VMapFlags(weights) & VMAP_ZERO_MISSING) != 0;
    const bool rgbKeepsSums = (VMapFlags(rgb) & VMAP_ZERO_MISSING) != 0;
    std::vector<float> colours = Data<float>(d[0]);
    std::vector<float> sums = Data<float>(d[1]);
    // Point 0, the centre, takes a quarter of every corner.
    EXPECT_FLOAT_EQ(colours[0], rgbKeepsSums ? 0.75f : 0.0f);
    EXPECT_FLOAT_EQ(sums[0], weightsKeepSums ? 0.75f : 0.0f);
    EXPECT_NE(weightsKeepSums, rgbKeepsSums);
    Free(d, 2);
}

TEST_F(PtchSubdopTest, ABuildDrawsAtItsOwnLevel)
{
    std::vector<MeshPolygon*> quads;
    Grid(1, &quads);
    SUBDSetLevel(mesh, 2);
    PolyVBDesc d[] = {Desc(0, POLYVB_POSITIONS)};
    Build(d, 1, 3);
    EXPECT_EQ(d[0].vertexCount, 4 * 3 * 4 + 1);
    Free(d, 1);
    PolyVBDesc e[] = {Desc(0, POLYVB_POSITIONS)};
    Build(e, 1, 2); // the mesh's level: the shared tables again
    EXPECT_EQ(e[0].vertexCount, 4 * 2 * 3 + 1);
    Free(e, 1);
}

TEST_F(PtchSubdopTest, WorkersTessellateOneMeshAtOnce)
{
    std::vector<MeshPolygon*> polygons;
    Grid(3, &polygons);
    std::vector<MeshVertex*> ring;
    for (int i = 0; i < 5; ++i)
        ring.push_back(Vertex(mesh, 10 + std::cos(i * 1.2566), std::sin(i * 1.2566)));
    polygons.push_back(Cage(ring));
    polygons.push_back(Cage({ring[0], ring[1], ring[2]}));
    Changed();
    ASSERT_NE(Layer(), nullptr);
    SUBDSetLevel(mesh, 3); // the workers make the tables
    auto tessellate = [&](std::vector<float>& out) {
        for (MeshPolygon* p : polygons) {
            PolyTess t = {};
            t.flags = 0x1;
            Subd()->tessellate(p, mesh, &t);
            out.insert(out.end(), t.positions, t.positions + 3 * t.vertexCount);
            out.insert(out.end(), t.normals, t.normals + 3 * t.vertexCount);
            PolyEdgeGeom g = {};
            Subd()->edge(p, mesh, &g);
            out.insert(out.end(), g.points, g.points + 3 * g.pointCount);
        }
    };
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int round = 0; round < 3; ++round) {
                results[static_cast<size_t>(w)].clear();
                tessellate(results[static_cast<size_t>(w)]);
            }
        });
    for (std::thread& t : workers)
        t.join();
    std::vector<float> reference;
    tessellate(reference);
    ASSERT_FALSE(reference.empty());
    for (const std::vector<float>& r : results)
        EXPECT_EQ(r, reference);
}

TEST_F(PtchSubdopTest, EdgeSmoothingAddsTheNeighboursNormals)
{
    std::vector<MeshPolygon*> quads;
    Grid(2, &quads, 4); // the middle vertex lifted
    PolyVBDesc d[] = {Desc(0, POLYVB_NORMALS)};
    PolyVBuf* buffer = PolyVBufCreate(mesh, d, 1);
    ASSERT_NE(buffer, nullptr);
    PolyVBufResetCount(buffer);
    for (MeshPolygon* p : quads)
        PolyVBufCountPoly(p, buffer);
    ASSERT_EQ(PolyVBufAllocate(buffer, 0), 1);
    PolyVBufResetCount(buffer);
    AVBUpdateBegin(d[0].buffer, 0);
    for (MeshPolygon* p : quads)
        PolyVBufGenPoly(p, buffer);
    AVBUpdateEnd(d[0].buffer);
    const std::vector<float> before = Data<float>(d[0]);
    SUBDVBufSmoothEdge(buffer, quads[0], d[0].buffer, 0);
    const std::vector<float> after = Data<float>(d[0]);
    PolyVBufDestroy(buffer);
    // Quad 0's edge 1 (v1 to v4) is quad 1's edge 3 (v4 to v1); at level 2
    // the inner outline entries are 5..7 and 13..15 of a 25-point table.
    SUBDLevelTable* t = SUBDLevelTableCreate(4, 2);
    ASSERT_NE(t, nullptr);
    for (int k = 1; k < 4; ++k) {
        const float* mine = before.data() + 3 * t->outline[4 + k];
        const float* theirs = before.data() + 3 * (25 + t->outline[12 + (4 - k)]);
        float sum[3] = {mine[0] + theirs[0], mine[1] + theirs[1], mine[2] + theirs[2]};
        const float l = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        const float* smoothed = after.data() + 3 * t->outline[4 + k];
        EXPECT_VEC3(smoothed, sum[0] / l, sum[1] / l, sum[2] / l);
    }
    // The other polygon is left alone.
    for (size_t i = 75; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]);
    SUBDLevelTableFree(t);
    Free(d, 1);
}

} // namespace
