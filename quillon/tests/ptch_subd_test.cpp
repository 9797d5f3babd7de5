// Construction of the subdivision surface over small cages: vertex, edge and
// limit points, boundaries, creases, odd polygons, UV layers and seams.
#include <cmath>

#include "ptch_fixture.h"

namespace {

using PtchSubdTest = SubdTest;

const float* ControlAt(const SUBDEdge* e, const SUBDVertex* r)
{
    return e->start == r ? e->startControl : e->endControl;
}

TEST_F(PtchSubdTest, CubeVerticesUseTheSmoothRule)
{
    std::vector<MeshVertex*> v = Cube();
    SUBDLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(SUBDGetTotal(mesh), 6);
    // Vertex 0 at the origin: P/3 + (S + F)/9 with S = F = (1, 1, 1).
    EXPECT_VEC3(Rec(v[0])->vertexPoint, 2.0f / 9, 2.0f / 9, 2.0f / 9);
    for (MeshVertex* vertex : v) {
        SUBDVertex* r = Rec(vertex);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(SUBDUses(r), 3);
        float sum[3] = {0, 0, 0};
        int edges = 0;
        for (MeshVertex* other : v)
            for (SUBDVertex* o = Rec(other); o; o = o->next)
                for (SUBDEdge* e = o->edges; e; e = e->next)
                    if (e->start == r || e->end == r) {
                        const float* c = ControlAt(e, r);
                        for (int k = 0; k < 3; ++k)
                            sum[k] += c[k];
                        edges++;
                    }
        ASSERT_EQ(edges, 3);
        EXPECT_VEC3(r->limit, sum[0] / 3, sum[1] / 3, sum[2] / 3);
    }
}

TEST_F(PtchSubdTest, LoneQuadFollowsTheBoundaryRule)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(1, &quads);
    SUBDPoly* rec = SUBDPolyOf(Layer(), quads[0]);
    ASSERT_NE(rec, nullptr);
    // Corners (0,0), (1,0), (1,1), (0,1): 0.75 P + 0.125 (its two neighbours).
    EXPECT_VEC3(Rec(v[0])->vertexPoint, 0.125f, 0.125f, 0.0f);
    EXPECT_VEC3(Rec(v[3])->vertexPoint, 0.875f, 0.875f, 0.0f);
    EXPECT_VEC3(rec->corners[0].edge->edgePoint, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(rec->corners[0].edge->polygon[1], nullptr);
    // The limit of a boundary corner is the mean of its two edge controls.
    const SUBDVertex* r = rec->corners[0].record;
    const float* a = ControlAt(rec->corners[0].edge, r);
    const float* b = ControlAt(rec->corners[3].edge, r);
    EXPECT_VEC3(r->limit, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
}

TEST_F(PtchSubdTest, WeightsMakeCreasesAndClampToOne)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads, 4);
    SetWeight(v[3], v[4], 1.0f);
    SetWeight(v[4], v[5], 3.0f); // counts as 1
    SetWeight(v[1], v[2], -3.0f);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    ASSERT_NE(Layer(), nullptr);
    SUBDPoly* rec = SUBDPolyOf(Layer(), quads[0]); // v0 v1 v4 v3
    ASSERT_NE(rec, nullptr);
    const SUBDEdge* crease = rec->corners[2].edge; // v4 to v3
    EXPECT_FLOAT_EQ(crease->weight, 1.0f);
    EXPECT_VEC3(crease->edgePoint, 0.5f, 1.0f, 0.5f);
    // Two weight-1 edges: the crease rule 0.75 P + 0.125 (v3 + v5).
    SUBDVertex* middle = Rec(v[4]);
    EXPECT_VEC3(middle->vertexPoint, 1.0f, 1.0f, 0.75f);
    EXPECT_FLOAT_EQ(middle->sharpness, 1.0f);
    SUBDPoly* right = SUBDPolyOf(Layer(), quads[1]); // v1 v2 v5 v4
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(right->corners[0].edge->weight, -1.0f);
}

TEST_F(PtchSubdTest, OddPolygonsAndThreePolygonEdges)
{
    std::vector<MeshVertex*> ring;
    for (int i = 0; i < 256; ++i)
        ring.push_back(Vertex(mesh, std::cos(i * 0.0245), std::sin(i * 0.0245), 5));
    MeshPolygon* huge = Cage(ring);
    MeshPolygon* two = Cage({ring[0], ring[1]});
    // Three quads on the edge (a, b).
    MeshVertex* a = Vertex(mesh, 0, 0);
    MeshVertex* b = Vertex(mesh, 1, 0);
    std::vector<MeshPolygon*> fan;
    for (int i = 0; i < 3; ++i) {
        MeshVertex* c = Vertex(mesh, 1, 1, i);
        MeshVertex* d = Vertex(mesh, 0, 1, i);
        fan.push_back(Cage({a, b, c, d}));
    }
    Changed();
    ASSERT_NE(Layer(), nullptr);
    EXPECT_EQ(SUBDPolyOf(Layer(), huge), nullptr);
    EXPECT_EQ(SUBDPolyOf(Layer(), two), nullptr);
    EXPECT_EQ(SUBDGetTotal(mesh), 3);
    SUBDPoly* rec = SUBDPolyOf(Layer(), fan[0]);
    ASSERT_NE(rec, nullptr);
    const SUBDEdge* shared = rec->corners[0].edge;
    EXPECT_EQ(shared->polygon[0], nullptr);
    EXPECT_EQ(shared->polygon[1], nullptr);
    EXPECT_VEC3(shared->edgePoint, 0.5f, 0.0f, 0.0f);
}

TEST_F(PtchSubdTest, UVLayersSkipIncompletePolygonsAndSplitSeams)
{
    std::vector<MeshPolygon*> quads;
    std::vector<MeshVertex*> v = Grid(2, &quads);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    for (MeshVertex* vertex : v) {
        const float p[2] = {static_cast<float>(Pos(vertex)[0]) / 2, static_cast<float>(Pos(vertex)[1]) / 2};
        if (vertex != v[8])
            VMapSet(uv, vertex, p);
    }
    // A seam between the two lower quads along v1-v4: the right quad has its own UVs there.
    for (MeshVertex* vertex : {v[1], v[4]}) {
        const float p[2] = {0.9f, Pos(vertex)[1] / 2 + 0.1f};
        VMapPSet(uv, vertex, quads[1], p);
    }
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    float out[3] = {7, 7, 7};
    EXPECT_EQ(SUBDGetUVCorner(mesh, uv, quads[0], 0, out), 0); // not solved yet
    ASSERT_EQ(SUBDSolveUVs(mesh, uv), 1);
    EXPECT_EQ(SUBDGetUVCorner(mesh, uv, quads[3], 0, out), 0); // v8 has no UV
    float left[3], right[3];
    ASSERT_EQ(SUBDGetUVCorner(mesh, uv, quads[0], 1, left), 1);  // v1 in the left quad
    ASSERT_EQ(SUBDGetUVCorner(mesh, uv, quads[1], 0, right), 1); // v1 in the right quad
    EXPECT_EQ(left[2], 0.0f);
    EXPECT_GT(std::fabs(left[0] - right[0]), 0.1f);
    // A topology change drops the layer; it is made again on demand.
    Changed();
    ASSERT_NE(Layer(), nullptr);
    EXPECT_EQ(SUBDGetUVCorner(mesh, uv, quads[0], 1, out), 0);
    EXPECT_EQ(SUBDSolveUVs(mesh, uv), 1);
}

} // namespace
