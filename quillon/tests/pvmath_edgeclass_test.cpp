// Edge classification: each question on the small fixtures that tell its
// answers apart (no polygons, tags, UV seams and folds, flat and folded
// squares, borders, two-vertex polygons, Bezier control vertices).
#include <math.h>

#include <vector>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathedge.h>

#include "pvmath_fixture.h"

namespace {

// A tag type new polygons do not get by default.
constexpr uint32_t kMatr = ZT_ID4('X', 'T', 'A', 'G');

class EdgeClassTest : public PVMathTest
{
protected:
    MeshVertex* V(double x, double y, double z = 0.0) { return Vertex(mesh, x, y, z); }
    MeshEdge* Edge(MeshVertex* a, MeshVertex* b) { return MeshGetEdge(mesh, MeshEdgesValidate(mesh), a, b); }
    void Changed() { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); }
};

TEST_F(EdgeClassTest, AnEdgeWithoutPolygons)
{
    MeshVertex* a = V(0, 0);
    MeshVertex* b = V(1, 0);
    MeshEdge* e = Edge(a, b);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const double view[3] = {0, 0, 1};
    MeshVertex* c1 = nullptr;
    EXPECT_EQ(MeshEdgeIsBoundary(e, kMatr, nullptr), 0);
    EXPECT_EQ(MeshEdgeIsUVBoundary(e, uv), 0);
    EXPECT_EQ(MeshEdgeIsUVFold(e, uv), 0);
    EXPECT_EQ(MeshEdgeIsCoplanar(e, mesh, 1.0), 0);
    EXPECT_EQ(MeshEdgeIsBorder(e), 0);
    EXPECT_EQ(MeshEdgeControlVertex(e, &c1, &c1), 0);
    EXPECT_EQ(MeshEdgeSharpness(e, mesh), 0.0);
    EXPECT_EQ(MeshEdgeRepresentativePol(e, nullptr), nullptr);
    EXPECT_EQ(MeshEdgeSharedPolygon(e, e), nullptr);
    EXPECT_EQ(MeshEdgeIsContour(e, nullptr, view), 1);
}

TEST_F(EdgeClassTest, TagBoundaries)
{
    struct Case
    {
        const char* left;
        const char* right; // null: no second polygon; "" untagged
        const char* value;
        int expect;
    };
    const Case cases[] = {
        {"A", nullptr, "A", 1}, {"A", nullptr, "B", 0}, {"A", nullptr, nullptr, 0},
        {"A", "B", nullptr, 1}, {"A", "B", "A", 1},     {"A", "B", "B", 1},
        {"A", "B", "C", 0},     {"A", "", nullptr, 0},  {"A", "", "A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.left << "|" << (c.right ? c.right : "-") << "|" << (c.value ? c.value : "-"));
        MeshClear(mesh);
        MeshVertex* a = V(0, 0);
        MeshVertex* b = V(1, 0);
        PTagSet(AddFace(mesh, {a, b, V(1, 1)}), kMatr, c.left);
        if (c.right) {
            MeshPolygon* p = AddFace(mesh, {b, a, V(0, -1)});
            if (*c.right)
                PTagSet(p, kMatr, c.right);
        }
        Changed();
        EXPECT_EQ(MeshEdgeIsBoundary(Edge(a, b), kMatr, c.value), c.expect);
    }
}

TEST_F(EdgeClassTest, UVSeamsAndFolds)
{
    MeshVertex* a = V(0, 0);
    MeshVertex* b = V(1, 0);
    MeshVertex* c = V(0.5, 1);
    MeshVertex* d = V(0.5, -1);
    MeshPolygon* t0 = AddFace(mesh, {a, b, c});
    MeshPolygon* t1 = AddFace(mesh, {b, a, d});
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float ua[2] = {0, 0}, ub[2] = {1, 0}, uc[2] = {0.5f, 1};
    VMapSet(uv, a, ua);
    VMapSet(uv, b, ub);
    VMapSet(uv, c, uc);
    VMapSet(uv, d, uc); // the third corners share a UV: a fold
    Changed();
    MeshEdge* e = Edge(a, b);
    EXPECT_EQ(MeshEdgeIsUVBoundary(e, uv), 0);
    EXPECT_EQ(MeshEdgeIsUVFold(e, uv), 1);
    EXPECT_EQ(MeshEdgeIsUVBoundary(Edge(a, c), uv), 1); // one polygon
    const float other[2] = {0.25f, 0};
    VMapPSet(uv, d, t1, other);
    EXPECT_EQ(MeshEdgeIsUVFold(e, uv), 0);
    VMapPSet(uv, a, t0, ua); // only the first has its own value at vrt0
    EXPECT_EQ(MeshEdgeIsUVBoundary(e, uv), 1);

    // A quad and a triangle on one edge never fold.
    MeshClear(mesh);
    a = V(0, 0);
    b = V(1, 0);
    AddFace(mesh, {a, b, V(1, 1), V(0, 1)});
    AddFace(mesh, {b, a, V(0.5, -1)});
    Changed();
    EXPECT_EQ(MeshEdgeIsUVFold(Edge(a, b), uv), 0);
}

TEST_F(EdgeClassTest, FlatAndFoldedSquares)
{
    const double pi = 3.14159265358979323846;
    const double view[3] = {-0.3, 0.2, 1}; // sees both sides of the fold
    for (bool folded : {false, true}) {
        SCOPED_TRACE(folded);
        MeshClear(mesh);
        MeshVertex* a = V(1, 0);
        MeshVertex* b = V(1, 1);
        AddFace(mesh, {V(0, 0), a, b, V(0, 1)});
        if (folded)
            AddFace(mesh, {b, a, V(1, 0, 1), V(1, 1, 1)});
        else
            AddFace(mesh, {b, a, V(2, 0), V(2, 1)});
        Changed();
        MeshEdge* e = Edge(a, b);
        EXPECT_NEAR(MeshEdgeSharpness(e, mesh), folded ? pi / 2 : 0.0, 1e-6);
        EXPECT_EQ(MeshEdgeIsCoplanar(e, mesh, 0.0), folded ? 0 : 1);
        EXPECT_EQ(MeshEdgeIsCoplanar(e, nullptr, 0.99), folded ? 0 : 1);
        EXPECT_EQ(MeshEdgeIsCoplanar(e, mesh, 1.0), 1);
        EXPECT_EQ(MeshEdgeIsBorder(e), 0);
        EXPECT_EQ(MeshEdgeIsContour(e, nullptr, view), 0);
    }

    // A two-vertex polygon beside a quad counts with the zero normal.
    MeshClear(mesh);
    MeshVertex* a = V(1, 0);
    MeshVertex* b = V(1, 1);
    AddFace(mesh, {V(0, 0), a, b, V(0, 1)});
    AddFace(mesh, {a, b});
    Changed();
    MeshEdge* e = Edge(a, b);
    EXPECT_NEAR(MeshEdgeSharpness(e, mesh), pi / 2, 1e-9);
    EXPECT_EQ(MeshEdgeIsCoplanar(e, mesh, 0.0), 1);
    for (double z : {1.0, -1.0}) {
        const double v[3] = {0, 0, z};
        EXPECT_EQ(MeshEdgeIsContour(e, nullptr, v), 0);
    }
}

TEST_F(EdgeClassTest, BordersRepresentativesAndSharedPolygons)
{
    MeshVertex* a = V(0, 0);
    MeshVertex* b = V(1, 0);
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 2, std::vector<MeshVertex*>{a, b}.data(), 0);
    MeshVertex* x = V(0, 5);
    MeshVertex* y = V(1, 5);
    AddFace(mesh, {x, y, x, V(0.5, 6)}); // along x-y and back
    MeshPolygon* quad = AddFace(mesh, {a, V(0, -1), V(1, -1), b});
    Changed();
    EXPECT_EQ(MeshEdgeIsBorder(Edge(x, y)), 0);
    EXPECT_EQ(MeshEdgeSharedPolygon(Edge(x, y), Edge(a, b)), nullptr);
    MeshEdge* ab = Edge(a, b);
    EXPECT_EQ(MeshEdgeIsBorder(ab), 0); // a curve and a quad
    EXPECT_EQ(MeshEdgeSharedPolygon(ab, Edge(b, V(9, 9))), nullptr);
    MeshVertex* q1 = quad->vertexList[2];
    EXPECT_EQ(MeshEdgeSharedPolygon(ab, Edge(b, q1)), quad);
    int index = -1;
    EXPECT_EQ(MeshEdgeRepresentativePol(ab, &index), quad);
    EXPECT_EQ(MeshEdgePolyByIndex(ab, index), quad);
    quad->head.marks |= 0x8000;
    index = -7;
    EXPECT_EQ(MeshEdgeRepresentativePol(ab, &index), nullptr); // hidden and a curve
    EXPECT_EQ(index, -7);
    MeshFreePolygon(mesh, quad);
    Changed();
    ab = Edge(a, b);
    EXPECT_EQ(MeshEdgePolyByIndex(ab, 0), curve);
    EXPECT_EQ(MeshEdgeIsBorder(ab), 1); // a lone curve
}

TEST_F(EdgeClassTest, BezierControlVertices)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 7; ++i)
        v.push_back(V(i, i % 2));
    MeshNewPolygon(mesh, PolyTypeLookup("bezier"), 7, v.data(), 0);
    Changed();
    MeshVertex* first = nullptr;
    MeshVertex* second = nullptr;
    EXPECT_EQ(MeshEdgeControlVertex(Edge(v[3], v[6]), &first, &second), 1);
    EXPECT_EQ(first, v[4]);
    EXPECT_EQ(second, v[5]);
}

} // namespace
