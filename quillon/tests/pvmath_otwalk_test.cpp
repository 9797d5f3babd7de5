// Walks over the polygon octree against the same tests tried on every
// polygon, pruning and ordering of visits, and ray-polygon intersection.
#include <math.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include <sollum/geombox.h>
#include <sollum/geomdist.h>

#include <quillon/pvmathot.h>

#include "mesh_fixture.h"

namespace {

using Seen = std::vector<MeshPolygon*>;

int Collect(void* data, MeshPolygon* p)
{
    static_cast<Seen*>(data)->push_back(p);
    return 1;
}

// The visits of the geometric walks find the caller's data in the query.
int CollectQuery(void* data, MeshPolygon* p)
{
    return Collect(static_cast<MeshOTQuery*>(data)->data, p);
}

int CollectBox(void* data, MeshPolygon* p)
{
    return Collect(static_cast<MeshOTBoxQuery*>(data)->data, p);
}

BBox BoxOf(Mesh* mesh, MeshPolygon* p)
{
    BBox box;
    for (int i = 0; i < p->vertexCount; ++i) {
        float f[3];
        MeshVertexPosF(mesh, p->vertexList[i], f);
        const double d[3] = {f[0], f[1], f[2]};
        if (i == 0)
            BBoxInit(&box, d);
        else
            BBoxExpand(&box, d);
    }
    BBoxSetExtent(&box);
    return box;
}

class WalkTest : public OneMeshTest
{
protected:
    MeshPolygon* Triangle(const double* centre, double size)
    {
        return AddFace(mesh,
                       {Vertex(mesh, centre[0] - size, centre[1], centre[2]),
                        Vertex(mesh, centre[0] + size, centre[1] + size * 0.5, centre[2] + size * 0.3),
                        Vertex(mesh, centre[0], centre[1] + size, centre[2] - size * 0.4)});
    }

    // Polygons scattered in a 10-unit cube, every fifth one hidden.
    std::vector<MeshPolygon*> Scatter(unsigned seed, int count)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> where(0.0, 10.0), size(0.05, 0.8);
        std::vector<MeshPolygon*> polygons;
        for (int i = 0; i < count; ++i) {
            const double c[3] = {where(random), where(random), where(random)};
            polygons.push_back(Triangle(c, size(random)));
            if (i % 5 == 0)
                MeshMarkPolygon(polygons.back(), MESH_MARK_HIDE);
        }
        return polygons;
    }

    std::set<MeshPolygon*> Expected(const std::vector<MeshPolygon*>& polygons,
                                    const std::function<bool(const BBox&)>& accepts)
    {
        std::set<MeshPolygon*> out;
        for (MeshPolygon* p : polygons)
            if (accepts(BoxOf(mesh, p)))
                out.insert(p);
        return out;
    }
};

TEST_F(WalkTest, GeometricWalksVisitWhatTheirTestAcceptsOnEveryPolygon)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        MeshDestroy(mesh);
        mesh = MeshCreate();
        const std::vector<MeshPolygon*> polygons = Scatter(seed, 300);
        MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
        ASSERT_NE(ot, nullptr);
        const double origin[3] = {-1, 2.0 + seed, 3}, direction[3] = {1, 0.3, 0.2 * seed};
        const double start = 2.0, end = 7.0;
        const double box[6] = {2, 2, 2, 6, 5, 7};
        Seen seen;
        auto walked = [&] {
            std::set<MeshPolygon*> set(seen.begin(), seen.end());
            EXPECT_EQ(set.size(), seen.size()); // each once
            seen.clear();
            return set;
        };

        MeshOTEnumerateRay(ot, 0x3, origin, direction, nullptr, CollectQuery, &seen);
        const auto ray = walked();
        EXPECT_EQ(ray, Expected(polygons, [&](const BBox& b) {
                      return BBoxRayIntersect(&b, origin, direction, nullptr) != 0;
                  }));
        EXPECT_FALSE(ray.empty());
        MeshOTEnumerateLine(ot, 0x3, origin, direction, nullptr, CollectQuery, &seen);
        EXPECT_EQ(walked(), Expected(polygons, [&](const BBox& b) {
                      return BBoxLineIntersect(&b, origin, direction, nullptr) != 0;
                  }));
        MeshOTEnumerateRaySegment(ot, 0x3, origin, direction, nullptr, start, end, CollectQuery, &seen);
        EXPECT_EQ(walked(), Expected(polygons, [&](const BBox& b) {
                      return BBoxRayIntersectTest(&b, origin, direction, start, end) != 0;
                  }));
        MeshOTEnumerateBBox(ot, 0x3, box, CollectBox, &seen);
        EXPECT_EQ(walked(), Expected(polygons, [&](const BBox& b) {
                      for (int k = 0; k < 3; ++k)
                          if (b.max[k] < box[k] || b.min[k] > box[k + 3])
                              return false;
                      return true;
                  }));
        // Only the visible table.
        MeshOTEnumerateRay(ot, 0x2, origin, direction, nullptr, CollectQuery, &seen);
        for (MeshPolygon* p : walked())
            EXPECT_FALSE(p->head.marks & MESH_MARK_HIDE);
        // A cone of half-angle 0: the axis meets the box, or the box centre
        // lies within 0.707 times its largest extent of the axis line.
        MeshOTEnumerateCone(ot, 0x3, origin, direction, nullptr, 0.0, CollectQuery, &seen);
        EXPECT_EQ(walked(), Expected(polygons, [&](const BBox& b) {
                      if (BBoxRayIntersect(&b, origin, direction, nullptr))
                          return true;
                      const double d = DistancePointLine(b.center, origin, direction, nullptr);
                      return d <= 0.707 * std::max({b.extent[0], b.extent[1], b.extent[2]});
                  }));
    }
}

TEST_F(WalkTest, ScaleEnlargesTestedBoxesExceptInTheSegmentWalk)
{
    const double c[3] = {5, 0, 0};
    MeshPolygon* p = Triangle(c, 0.5); // y from 0 to 0.5
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    const double origin[3] = {0, 0.6, 0}, direction[3] = {1, 0, 0};
    const double one[3] = {1, 1, 1}, negative[3] = {-3, -3, -3};
    Seen seen;
    MeshOTEnumerateRay(ot, 0x2, origin, direction, nullptr, CollectQuery, &seen);
    MeshOTEnumerateRay(ot, 0x2, origin, direction, one, CollectQuery, &seen);
    EXPECT_TRUE(seen.empty()); // passes just above
    MeshOTEnumerateRay(ot, 0x2, origin, direction, negative, CollectQuery, &seen);
    EXPECT_EQ(seen, Seen{p});
    seen.clear();
    MeshOTEnumerateCyl(ot, 0x2, origin, direction, negative, 0.0, CollectQuery, &seen);
    EXPECT_EQ(seen, Seen{p});
    seen.clear();
    MeshOTEnumerateRaySegment(ot, 0x2, origin, direction, negative, 0.0, 10.0, CollectQuery, &seen);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WalkTest, AVisitAnswering0SkipsItsCellButNotTheSiblings)
{
    // Four quadrants of four polygons each: the root keeps none.
    std::vector<MeshPolygon*> polygons;
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 4; ++i) {
            const double c[3] = {q & 1 ? 3.0 : 1.0, (q & 2 ? 3.0 : 1.0) + 0.25 * i, 0};
            polygons.push_back(Triangle(c, 0.05));
        }
    // Unsorted: every polygon from the root, last binned first.
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    Seen seen;
    MeshOTEnumerateFlat(ot, 0x2, nullptr, Collect, &seen);
    EXPECT_EQ(seen, Seen(polygons.rbegin(), polygons.rend()));
    EXPECT_EQ(ot->tableState[1] & MESHOT_SORTED, 0u);

    struct Stop
    {
        Seen seen;
        int calls = 0;
    } stop;
    MeshOTEnumerate(
        ot, 0x2, nullptr, nullptr,
        [](void* data, MeshPolygon* p) {
            auto* s = static_cast<Stop*>(data);
            s->seen.push_back(p);
            return ++s->calls == 1 ? 0 : 1;
        },
        &stop);
    EXPECT_EQ(stop.seen.size(), 13u); // its cell's other three are skipped
    EXPECT_EQ(ot->tableState[1] & MESHOT_SORTED, uint32_t{MESHOT_SORTED});
}

TEST_F(WalkTest, OneBinWalksTestCellNumbersBeforeTheirPolygons)
{
    // Eight polygons in the octants and a second one in octant 7: seven in
    // the root, two in one child.
    std::vector<MeshPolygon*> polygons;
    for (int i = 0; i < 9; ++i) {
        const double c[3] = {i & 1 ? 3.0 : 1.0, i & 2 ? 3.0 : 1.0, i & 4 ? 3.0 : 1.0};
        const double d[3] = {3.25, 3.25, 3.25};
        polygons.push_back(Triangle(i < 8 ? c : d, 0.05));
    }
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    void* key = MeshOTPolyBin(mesh, polygons[0]);
    Seen seen;
    MeshOTEnumerateMBin(ot, 0x3, key, Collect, &seen);
    EXPECT_EQ(seen.size(), 9u);
    seen.clear();
    MeshOTEnumerateMBinCull(
        ot, 0x2, key, nullptr, [](void*, uint32_t number) { return number != 1 ? 1 : 0; }, Collect, &seen);
    EXPECT_EQ(std::set<MeshPolygon*>(seen.begin(), seen.end()),
              (std::set<MeshPolygon*>{polygons[7], polygons[8]}));
    seen.clear();
    MeshOTEnumerateMBin(ot, 0x2, &seen, Collect, &seen); // no such bin
    EXPECT_TRUE(seen.empty());
}

TEST_F(WalkTest, TheNearestVisibleHitInFrontOfTheOriginWins)
{
    auto square = [&](double z) {
        return AddFace(
            mesh,
            {Vertex(mesh, -1, -1, z), Vertex(mesh, 1, -1, z), Vertex(mesh, 1, 1, z), Vertex(mesh, -1, 1, z)});
    };
    MeshPolygon* behind = square(-1);
    MeshPolygon* hidden = square(2);
    MeshPolygon* front = square(5);
    square(9);
    MeshMarkPolygon(hidden, MESH_MARK_HIDE);
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    const double origin[3] = {0.2, 0.3, 0}, direction[3] = {0, 0, 1};
    double normal[3] = {}, distance = 0;
    EXPECT_EQ(MeshOTPolygonIntersect(ot, origin, direction, normal, &distance), front);
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_NEAR(fabs(normal[2]), 1.0, 1e-6);
    EXPECT_LT(PolygonRayIntersect(mesh, behind, origin, direction, nullptr, nullptr, nullptr), 0.0);
    const double away[3] = {0, 0, -1}, aside[3] = {5, 5, 0};
    EXPECT_EQ(MeshOTPolygonIntersect(ot, aside, away, nullptr, &distance), nullptr);
    EXPECT_DOUBLE_EQ(distance, 5.0); // not written on a miss
}

TEST_F(WalkTest, RaysMeetPointsAndLinesOfTheirTessellation)
{
    MeshVertex* a = Vertex(mesh, 0, 1, 4);
    MeshVertex* b = Vertex(mesh, 0, -1, 4);
    MeshPolygon* line = AddFace(mesh, {a, b});
    const double origin[3] = {1, 0, 0}, direction[3] = {0, 0, 1};
    // The segment crosses the ray's line 1 unit aside, 4 units along.
    EXPECT_NEAR(PolygonRayIntersect(mesh, line, origin, direction, nullptr, nullptr, nullptr), sqrt(17.0),
                1e-9);
    MeshPolygon* point = AddFace(mesh, {Vertex(mesh, 0, 0, 3)});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_NEAR(PolygonRayIntersect(mesh, point, origin, direction, nullptr, nullptr, nullptr), 3.0, 1e-9);
    MeshPolygon* none = AddFace(mesh, {});
    EXPECT_EQ(PolygonRayIntersect(mesh, none, origin, direction, nullptr, nullptr, nullptr), -1.0);
}

} // namespace
