// The face polygon type: triangulation of convex, concave, degenerate and
// self-crossing polygons, smoothed vertex normals by material smoothing,
// hard edges, the normal map, and invalidation.
#include <math.h>

#include <array>
#include <map>

#include <quillon/meshdelta.h>
#include <quillon/polyface.h>

#include "mesh_fixture.h"

namespace {

using Point = std::vector<double>;
using Triangles = std::vector<std::array<int, 3>>;

// A fixture whose material callbacks answer each polygon's smoothing from a
// table (flat for polygons not in it).
class PolyFaceTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        FACESetMaterials(CreateMaterial, FreeMaterial, Smoothing);
    }
    void TearDown() override
    {
        OneMeshTest::TearDown();
        FACESetMaterials(nullptr, nullptr, nullptr);
        EXPECT_EQ(s_materials, 0);
    }

    static void* CreateMaterial(Mesh*, void*)
    {
        ++s_materials;
        return &s_table;
    }
    static void FreeMaterial(void* data)
    {
        EXPECT_EQ(data, &s_table);
        --s_materials;
    }
    static const FACESmoothing* Smoothing(void* data, Mesh*, MeshPolygon* polygon)
    {
        auto* table = static_cast<std::map<MeshPolygon*, FACESmoothing>*>(data);
        auto at = table->find(polygon);
        return at == table->end() ? nullptr : &at->second;
    }

    MeshPolygon* Face(const std::vector<Point>& points)
    {
        std::vector<MeshVertex*> v;
        for (const Point& p : points)
            v.push_back(Vertex(mesh, p[0], p[1], p.size() > 2 ? p[2] : 0.0));
        MeshPolygon* polygon = AddFace(mesh, v);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return polygon;
    }

    Triangles TrianglesOf(MeshPolygon* polygon)
    {
        PolyTess tess = {};
        polygon->type->tessellate(polygon, mesh, &tess);
        EXPECT_EQ(tess.kind, 3);
        Triangles out;
        for (int i = 0; i < tess.elementCount; ++i)
            out.push_back({static_cast<int>(tess.elements[3 * i]), static_cast<int>(tess.elements[3 * i + 1]),
                           static_cast<int>(tess.elements[3 * i + 2])});
        return out;
    }

    static std::vector<float> NormalOf(MeshPolygon* polygon, MeshVertex* vertex, Mesh* mesh)
    {
        float n[3] = {9, 9, 9};
        EXPECT_EQ(FACEVertexNormal(mesh, polygon, vertex, n), 1);
        return {n[0], n[1], n[2]};
    }

    static inline int s_materials = 0;
    static inline std::map<MeshPolygon*, FACESmoothing> s_table;
};

// Twice the signed area of a triangle in the xy plane.
double Turn(const std::vector<Point>& p, const std::array<int, 3>& t)
{
    const Point &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

TEST_F(PolyFaceTest, PolygonsBecomeNMinusTwoTrianglesOfTheirOwnVertices)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        int turn;    // how the outline turns in the xy plane; 0: not checked
        double area; // of the outline
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1, 0.5},
        {"quad", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 1},
        {"clockwise quad", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1, 1},
        {"L hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1, 3},
        {"comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
         1,
         11},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}}, 0, 0},
        // Crosses itself: clipping runs out of ears with area left.
        {"self-crossing", {{3, 4}, {0, 1}, {1, 4}, {4, 1}, {0, 4}, {2, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPolygon* polygon = Face(c.points);
        const int n = static_cast<int>(c.points.size());
        const Triangles triangles = TrianglesOf(polygon);
        ASSERT_EQ(static_cast<int>(triangles.size()), n - 2);
        double area = 0;
        for (const auto& t : triangles) {
            for (int k : t)
                EXPECT_TRUE(k >= 0 && k < n);
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
            const double turn = Turn(c.points, t);
            if (c.turn != 0) {
                EXPECT_GT(turn * c.turn, 0); // each triangle turns with the polygon
            }
            area += fabs(turn) / 2;
        }
        if (c.turn != 0) {
            EXPECT_NEAR(area, c.area, 1e-9);
        }
    }
}

TEST_F(PolyFaceTest, AConcaveLeavesItsNotchOpen)
{
    const std::vector<Point> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (const auto& t : TrianglesOf(Face(l))) {
        const double x = (l[t[0]][0] + l[t[1]][0] + l[t[2]][0]) / 3;
        const double y = (l[t[0]][1] + l[t[1]][1] + l[t[2]][1]) / 3;
        EXPECT_FALSE(x > 1 && y > 1) << x << " " << y;
    }
    // A triangle takes the shared list (0, 1, 2) whichever way it turns;
    // clipping would have written (1, 2, 0).
    EXPECT_EQ(TrianglesOf(Face({{0, 0}, {0, 1}, {1, 0}})), (Triangles{{0, 1, 2}}));
    // Collinear vertices have no normal: they are projected along x and
    // still give n - 2 triangles (in the y-z plane the points coincide).
    MeshPolygon* line = Face({{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}});
    EXPECT_EQ(TrianglesOf(line).size(), 2u);
}

TEST_F(PolyFaceTest, NormalsFollowTheSmoothingOfTheMaterial)
{
    // Two quads folded 90 degrees along the edge x = 1.
    MeshVertex* v[6] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 0, 1),
                        Vertex(mesh, 0, 1), Vertex(mesh, 1, 1), Vertex(mesh, 1, 1, 1)};
    MeshPolygon* floor = AddFace(mesh, {v[0], v[1], v[4], v[3]});
    MeshPolygon* wall = AddFace(mesh, {v[1], v[2], v[5], v[4]});
    const std::vector<float> up = {0, 0, 1}, side = {-1, 0, 0};

    // Flat: every normal is the polygon's own, and the fold is a hard edge.
    s_table = {{floor, {0.0, 0.0}}, {wall, {0.0, 0.0}}};
    EXPECT_EQ(NormalOf(floor, v[1], mesh), up);
    EXPECT_EQ(NormalOf(wall, v[1], mesh), side);
    EXPECT_EQ(floor->type->hardEdge(floor, mesh, 1), 1);
    EXPECT_EQ(floor->type->hardEdge(floor, mesh, 0), 1); // a border

    // Full smoothing within 90 degrees: one shared normal at the fold.
    s_table = {{floor, {1.0, 0.0}}, {wall, {1.0, 0.0}}};
    FACESmoothInvalidate(mesh);
    const std::vector<float> shared = NormalOf(floor, v[1], mesh);
    EXPECT_NEAR(shared[0], -M_SQRT1_2, 1e-6);
    EXPECT_NEAR(shared[2], M_SQRT1_2, 1e-6);
    EXPECT_EQ(NormalOf(wall, v[1], mesh), shared);
    EXPECT_EQ(NormalOf(floor, v[0], mesh), up); // only the floor is there
    EXPECT_EQ(floor->type->hardEdge(floor, mesh, 1), 0);

    // Smoothing groups that differ keep the fold sharp.
    PTagSet(wall, MESH_TAG_SMOOTHING, "b");
    FACESmoothInvalidate(mesh);
    EXPECT_EQ(NormalOf(floor, v[1], mesh), up);
    EXPECT_EQ(NormalOf(wall, v[1], mesh), side);

    // While tools drag, normals are flat.
    PTagSet(wall, MESH_TAG_SMOOTHING, nullptr);
    FACESmoothInvalidate(mesh);
    MeshMetaSetFast(mesh, 1);
    EXPECT_EQ(NormalOf(floor, v[1], mesh), up);
    MeshMetaSetFast(mesh, 0);

    // A normal map gives the normals it holds.
    VMap* normals = VMapCreate(mesh, VMAP_NORMAL);
    const float given[3] = {0, 1, 0};
    VMapSet(normals, v[1], given);
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    EXPECT_EQ(NormalOf(floor, v[1], mesh), (std::vector<float>{0, 1, 0}));
    float computed[3];
    EXPECT_EQ(FACEComputeVertexNormal(mesh, floor, v[1], computed), 1);
    EXPECT_NEAR(computed[0], -M_SQRT1_2, 1e-6);
    s_table.clear();
}

TEST_F(PolyFaceTest, CoplanarNeighboursShareASmoothEdge)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2));
    MeshPolygon* left = MeshPolByIndex(mesh, 0);
    EXPECT_EQ(left->type->hardEdge(left, mesh, 1), 0); // flat, and still in one plane
    EXPECT_EQ(FACEPolyValidate(mesh, left), 1);

    // Moving a point refreshes the normals when the move is reported.
    MeshVertex* corner = MeshVrtByIndex(mesh, 0);
    const double lifted[3] = {0, 0, 1};
    MeshVertexSet(mesh, corner, lifted);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    const std::vector<float> tilted = NormalOf(left, corner, mesh);
    EXPECT_GT(tilted[0], 0.5f);
    EXPECT_EQ(left->type->hardEdge(left, mesh, 1), 1);

    // A curve is no face.
    MeshVertex* ends[2] = {MeshVrtByIndex(mesh, 0), MeshVrtByIndex(mesh, 1)};
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 2, ends, 0);
    float n[3];
    EXPECT_EQ(FACEVertexNormal(mesh, curve, ends[0], n), 0);
}

TEST_F(PolyFaceTest, InvalidationReachesMeshesWithFaces)
{
    Mesh* curves = MeshCreate();
    MeshVertex* ends[2] = {Vertex(curves, 0), Vertex(curves, 1)};
    MeshNewPolygon(curves, Curve(), 2, ends, 0);
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    EventLog withFaces;
    withFaces.AttachMesh(mesh);
    EventLog withoutFaces;
    withoutFaces.AttachMesh(curves);
    FACESmoothInvalidate(nullptr);
    EXPECT_EQ(withFaces.Codes("mesh"), std::vector<uint32_t>{0x120});
    EXPECT_TRUE(withoutFaces.Codes("mesh").empty());
    withoutFaces.DetachMesh();
    MeshDestroy(curves);
}

} // namespace
