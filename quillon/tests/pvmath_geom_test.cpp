// The interconnect: polygon and neighbour lists of surfaces and curves,
// duplicates, polygons across a side, and corner normals.
#include <algorithm>
#include <set>
#include <vector>

#include <quillon/pvmathgeom.h>

#include "mesh_fixture.h"

namespace {

using GeomTest = OneMeshTest;

std::set<MeshPolygon*> Polygons(MeshIC* ic, MeshVertex* v, int* count)
{
    MeshPolygon** list = MeshICPolygonList(ic, v, count);
    return std::set<MeshPolygon*>(list, list + *count);
}

std::set<MeshVertex*> Neighbours(MeshIC* ic, MeshVertex* v, int* count)
{
    MeshVertex** list = MeshICVertexList(ic, v, count);
    return std::set<MeshVertex*>(list, list + *count);
}

TEST_F(GeomTest, SurfacesListTheirPolygonsAndNeighboursOnce)
{
    // Two quads sharing the side v[2]-v[3]; a triangle that uses v[0] twice.
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(Vertex(mesh, i % 3, i / 3));
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    MeshIC* ic = MeshICValidate(mesh);
    ASSERT_NE(ic, nullptr);
    int n = 0;
    EXPECT_EQ(Polygons(ic, v[0], &n), (std::set<MeshPolygon*>{left}));
    EXPECT_EQ(Neighbours(ic, v[0], &n), (std::set<MeshVertex*>{v[1], v[3]}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Polygons(ic, v[1], &n), (std::set<MeshPolygon*>{left, right}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Neighbours(ic, v[1], &n), (std::set<MeshVertex*>{v[0], v[2], v[4]}));
    EXPECT_EQ(n, 3); // the shared neighbour once
    // The side v[1]-v[4] has one polygon on each side; a border side none.
    int across = -1;
    EXPECT_EQ(MeshICNeighborPol(ic, left, 1, &across), right);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(MeshICNeighborPol(ic, left, -4, &across), nullptr); // corner 0: v[0]-v[1]
    EXPECT_EQ(across, 0);

    // A third polygon on the shared side: two across, so no single neighbour.
    MeshVertex* top = Vertex(mesh, 1, 0.5, 1);
    MeshPolygon* fin = AddFace(mesh, {v[1], v[4], top});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    ic = MeshICValidate(mesh);
    EXPECT_EQ(MeshICNeighborPol(ic, left, 1, &across), nullptr);
    EXPECT_EQ(across, 2);
    // The walk sees both, skips those whose marks fail, and stops on non-zero.
    std::vector<MeshPolygon*> seen;
    auto collect = [](MeshPolygon* p, void* data, int) {
        static_cast<std::vector<MeshPolygon*>*>(data)->push_back(p);
        return 0;
    };
    EXPECT_EQ(MeshICEnumerateEdgePols(ic, left, 1, 0, collect, &seen), 0);
    EXPECT_EQ(std::set<MeshPolygon*>(seen.begin(), seen.end()), (std::set<MeshPolygon*>{right, fin}));
    MeshMarkPolygon(fin, 0x8);
    seen.clear();
    MeshICEnumerateEdgePols(ic, left, 1, 0x8, collect, &seen);
    EXPECT_EQ(seen, (std::vector<MeshPolygon*>{fin}));
    EXPECT_EQ(MeshICEnumerateEdgePols(
                  ic, left, 1, 0, [](MeshPolygon*, void*, int) { return 7; }, nullptr),
              7);

    // A vertex used twice by one polygon lists it once.
    MeshPolygon* twice = AddFace(mesh, {v[0], top, v[0], v[3]});
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    ic = MeshICValidate(mesh);
    EXPECT_EQ(Polygons(ic, v[0], &n), (std::set<MeshPolygon*>{left, twice}));
    EXPECT_EQ(n, 2);
}

TEST_F(GeomTest, CurvesJoinTheirSegmentsAndBezierChainsOnlyTheirPointsOnTheCurve)
{
    struct Case
    {
        uint32_t type;
        int vertices;
        std::vector<int> neighbourCounts;
    };
    const Case cases[] = {
        {POLY_CURVE, 4, {1, 2, 2, 1}},
        {POLY_BEZIER, 7, {1, 0, 0, 2, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Mesh* m = MeshCreate();
        std::vector<MeshVertex*> v;
        for (int i = 0; i < c.vertices; ++i)
            v.push_back(Vertex(m, i));
        MeshPolygon* p = MeshNewPolygon(m, PolyTypeCodeLookup(c.type), c.vertices, v.data(), 0);
        MeshIC* ic = MeshICValidate(m);
        std::vector<int> counts;
        for (MeshVertex* x : v) {
            int n = 0;
            MeshICVertexList(ic, x, &n);
            counts.push_back(n);
            EXPECT_EQ(Polygons(ic, x, &n), (std::set<MeshPolygon*>{p})); // every vertex lists it
        }
        EXPECT_EQ(counts, c.neighbourCounts);
        MeshDestroy(m);
    }
}

TEST_F(GeomTest, LargeFansDoNotWrapTheCounts)
{
    MeshVertex* c = Vertex(mesh, 0);
    MeshVertex* a = Vertex(mesh, 1);
    MeshVertex* b = Vertex(mesh, 0, 1);
    // 65,536 faces on one triangle: 131,072 neighbour entries for each vertex.
    MeshBatchBegin(mesh);
    for (int i = 0; i < 65536; ++i)
        AddFace(mesh, {c, a, b});
    MeshBatchEnd(mesh);
    MeshIC* ic = MeshICValidate(mesh);
    int n = 0;
    EXPECT_EQ(Neighbours(ic, c, &n), (std::set<MeshVertex*>{a, b}));
    EXPECT_EQ(n, 2);
}

TEST_F(GeomTest, CornerNormalsTurnToTheFirstCornersSide)
{
    // An L-shaped hexagon in the x-y plane, counter-clockwise: its notch
    // corner (index 3) is concave.
    const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<MeshVertex*> v;
    for (const auto& p : xy)
        v.push_back(Vertex(mesh, p[0], p[1]));
    MeshPolygon* ell = AddFace(mesh, v);
    double n[3];
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(PolygonVertexNormal(nullptr, ell, v[i], n), 1);
        EXPECT_EQ(n[0], 0.0);
        EXPECT_EQ(n[1], 0.0);
        EXPECT_NEAR(n[2], 1.0, 1e-6);
    }
    // Degenerate: two vertices, a vertex not used, a straight corner.
    MeshVertex* a = Vertex(mesh, 5);
    MeshPolygon* line = AddFace(mesh, {v[0], a});
    EXPECT_EQ(PolygonVertexNormal(mesh, line, a, n), 0);
    EXPECT_EQ(PolygonVertexNormal(mesh, ell, a, n), 0);
    MeshVertex* mid = Vertex(mesh, 1, 0);
    MeshPolygon* flat = AddFace(mesh, {v[0], mid, v[1], v[2]});
    n[0] = n[1] = n[2] = 9;
    EXPECT_EQ(PolygonVertexNormal(mesh, flat, mid, n), 0);
    EXPECT_EQ(n[0] + n[1] + n[2], 0.0);
}

} // namespace
