// Corner records: finding and making them, the complete and lazy tables,
// marks and tests, start and end corners of edges, and the merging and
// splitting of per-polygon values.
#include <set>

#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathedge.h>

#include "pvmath_fixture.h"

namespace {

class DiscoTest : public PVMathTest
{
protected:
    // Three triangles around a centre vertex.
    MeshVertex* Fan(MeshPolygon* out[3])
    {
        MeshVertex* c = Vertex(mesh, 0, 0);
        MeshVertex* r[3] = {Vertex(mesh, 1, 0), Vertex(mesh, 0, 1), Vertex(mesh, -1, -1)};
        for (int i = 0; i < 3; ++i)
            out[i] = AddFace(mesh, {c, r[i], r[(i + 1) % 3]});
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return c;
    }
};

int Count(MeshDisco*, void* a, void*)
{
    ++*static_cast<int*>(a);
    return 0;
}

int Collect(MeshDisco* d, void* a, void*)
{
    static_cast<std::set<MeshDisco*>*>(a)->insert(d);
    return 0;
}

int RecordCount(MeshDiscoTable* table)
{
    int n = 0;
    MeshEnumerateDiscos(table, 0, nullptr, Count, &n, nullptr);
    return n;
}

TEST_F(DiscoTest, RecordsAreFoundOnceAndMadeEvenWhenTheMapHasNoValue)
{
    MeshPolygon* tri = Polygon({{0, 0}, {1, 0}, {0, 1}});
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    const float value[2] = {0.5f, 0.5f};
    VMapSet(uv, tri->vertexList[0], value);
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    ASSERT_NE(table, nullptr);
    MeshDisco* d = MeshGetDisco(table, nullptr, tri->vertexList[0], tri);
    EXPECT_EQ(MeshGetDisco(table, uv, tri->vertexList[0], tri), d);
    EXPECT_EQ(MeshEvalDisco(table, uv, d)[0], 0.5f);
    EXPECT_EQ(MeshGetDisco(table, uv, tri->vertexList[1], tri), nullptr);
    MeshDisco* made = MeshGetDisco(table, nullptr, tri->vertexList[1], tri);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->marks, 0);
    EXPECT_EQ(MeshEvalDisco(table, nullptr, made), nullptr);
}

TEST_F(DiscoTest, AllocationMakesEveryCornerAndKeepsMarksOnlyOnACompleteTable)
{
    MeshPolygon* quad = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Polygon({{2, 0}, {3, 0}, {3, 1}});
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    EXPECT_EQ(table->complete, 0);
    MeshMarkDisco(MeshGetDisco(table, nullptr, quad->vertexList[0], quad), 0x1);
    table = MeshDiscoAllocate(mesh);
    EXPECT_EQ(table->complete, 1);
    std::set<MeshDisco*> all;
    MeshEnumerateDiscos(table, 0, nullptr, Collect, &all, nullptr);
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(RecordCount(table), 7);
    for (MeshDisco* d : all)
        EXPECT_EQ(d->marks, 0); // the mark of the lazy table is gone
    MeshMarkDisco(MeshGetDisco(table, nullptr, quad->vertexList[0], quad), 0x1);
    EXPECT_EQ(MeshDiscoAllocate(mesh), table);
    EXPECT_EQ(MeshGetDisco(table, nullptr, quad->vertexList[0], quad)->marks, 0x1);
    EXPECT_EQ(RecordCount(table), 7);
}

TEST_F(DiscoTest, LazyValidationsKeepLiveRecordsAndDropThoseOfRemovedCorners)
{
    MeshDiscoValidate(mesh); // an incomplete table: lazy from here on
    MeshPolygon* a = Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshPolygon* b = Polygon({{2, 0}, {3, 0}, {2, 1}});
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    EXPECT_EQ(RecordCount(table), 0);
    MeshDisco* da = MeshGetDisco(table, nullptr, a->vertexList[0], a);
    MeshMarkDisco(da, 0x2);
    MeshGetDisco(table, nullptr, b->vertexList[1], b);
    MeshPolygon* c = Polygon({{4, 0}, {5, 0}, {4, 1}});
    table = MeshDiscoValidate(mesh);
    EXPECT_EQ(RecordCount(table), 2);
    EXPECT_EQ(MeshGetDisco(table, nullptr, a->vertexList[0], a), da);
    EXPECT_EQ(da->marks, 0x2);
    EXPECT_EQ(RecordCount(table), 2); // nothing made for c yet
    MeshTestDiscosOfPol(table, c, 0);
    EXPECT_EQ(RecordCount(table), 5);

    MeshFreePolygon(mesh, b);
    MeshChangeEvent(mesh, MESH_CHANGE_POLYGONS);
    table = MeshDiscoValidate(mesh);
    EXPECT_EQ(RecordCount(table), 4); // b's record went, a's and c's stay
    EXPECT_EQ(MeshGetDisco(table, nullptr, a->vertexList[0], a)->marks, 0x2);
}

TEST_F(DiscoTest, MarkAndTestWords)
{
    MeshPolygon* tri = Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    MeshDisco* d = MeshGetDisco(table, nullptr, tri->vertexList[0], tri);
    struct Case
    {
        uint16_t marks;
        uint32_t word;
        uint16_t marked;
        int passes; // the word as a test word on the old marks
    };
    const Case cases[] = {
        {0x0007, 0x00050004, 0x0006, 0},
        {0x0081, 0x00800001, 0x0001, 0},
        {0x0001, 0x00800001, 0x0001, 1},
        {0x0000, 0, 0x0000, 1},
    };
    for (const Case& c : cases) {
        d->marks = c.marks;
        EXPECT_EQ(MeshDiscoTest(d, c.word), c.passes) << std::hex << c.marks;
        MeshMarkDisco(d, c.word);
        EXPECT_EQ(d->marks, c.marked) << std::hex << c.word;
    }
    d->marks = 0x1;
    EXPECT_EQ(MeshTestDiscosOfPol(table, tri, 0x1), 0); // the other corners lack it
    MeshMarkDiscosOfPol(table, tri, 0x1, nullptr);
    EXPECT_EQ(MeshTestDiscosOfPol(table, tri, 0x1), 1);
    EXPECT_EQ(MeshDiscoVertexTestAll(tri->vertexList[1], 0x1), 1);
    EXPECT_EQ(MeshDiscoVertexTestAny(tri->vertexList[1], 0x2), 0);
}

TEST_F(DiscoTest, PolygonsRunningOppositeWaysAlongAnEdgeHaveOppositeStartCorners)
{
    MeshVertex* v[6] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 2, 0),
                        Vertex(mesh, 0, 1), Vertex(mesh, 1, 1), Vertex(mesh, 2, 1)};
    MeshPolygon* left = AddFace(mesh, {v[0], v[1], v[4], v[3]});  // runs 1 -> 4
    MeshPolygon* right = AddFace(mesh, {v[1], v[2], v[5], v[4]}); // runs 4 -> 1
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    MeshEdge* edge = MeshGetEdge(mesh, MeshEdgesValidate(mesh), v[1], v[4]);
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->vrt0, v[1]);
    MeshDiscoEdgeMarkAll(edge, 0x1, 0x2, 0x10);
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    EXPECT_EQ(MeshGetDisco(table, nullptr, v[1], left)->marks, 0x1);
    EXPECT_EQ(MeshGetDisco(table, nullptr, v[4], left)->marks, 0x2);
    EXPECT_EQ(MeshGetDisco(table, nullptr, v[4], right)->marks, 0x1);
    EXPECT_EQ(MeshGetDisco(table, nullptr, v[1], right)->marks, 0x2);
    EXPECT_NE(left->head.marks & 0x10, 0);
    EXPECT_EQ(MeshDiscoEdgeTestAll(edge, 0x1, 0x2), 1);
    EXPECT_EQ(MeshDiscoEdgeTestAll(edge, 0x2, 0x1), 0);
    EXPECT_EQ(MeshDiscoEdgeTest(left, 1, 0x1, 0x2), 1);
    EXPECT_EQ(MeshDiscoEdgeTestByEdge(right, edge, 0x1, 0x2), 1);
    MeshMarkDisco(MeshGetDisco(table, nullptr, v[1], left), 0x1 << 16);
    EXPECT_EQ(MeshDiscoEdgeTestAny(edge, 0x1, 0x2), 1); // the right polygon still passes
    EXPECT_EQ(MeshDiscoEdgeTestAll(edge, 0x1, 0x2), 0);
    MeshEdge* other = MeshGetEdge(mesh, MeshEdgesValidate(mesh), v[0], v[1]);
    EXPECT_EQ(MeshDiscoEdgeTestByEdge(right, other, 0, 0), 0);
}

struct MergeCase
{
    const char* name;
    bool continuous;
    std::array<float, 2> k;
    std::array<std::array<float, 2>, 3> corners;
    std::array<bool, 3> set;
    std::array<float, 2> kAfter;
    std::array<bool, 3> setAfter;
};

TEST_F(DiscoTest, MergingFoldsEqualCornerValuesIntoTheContinuousValue)
{
    const MergeCase cases[] = {
        {"one matches K",
         true,
         {0.5f, 0.5f},
         {{{0.5f, 0.5f}, {0.25f, 0.5f}, {0, 0}}},
         {true, true, false},
         {0.5f, 0.5f},
         {false, true, false}},
        {"no K",
         false,
         {0, 0},
         {{{0.1f, 0.1f}, {0.1f, 0.1f}, {0.2f, 0.2f}}},
         {true, true, true},
         {0.1f, 0.1f},
         {false, false, true}},
        {"no match",
         true,
         {0.5f, 0.5f},
         {{{0.7f, 0.7f}, {0, 0}, {0, 0}}},
         {true, false, false},
         {0.5f, 0.5f},
         {true, false, false}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPolygon* p[3];
        MeshVertex* centre = Fan(p);
        VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, c.name, 1);
        if (c.continuous)
            VMapSet(uv, centre, c.k.data());
        for (int i = 0; i < 3; ++i)
            if (c.set[i])
                VMapPSet(uv, centre, p[i], c.corners[i].data());
        MeshDiscoMergeValues(centre, uv);
        ASSERT_NE(VMapGet(uv, centre), nullptr);
        EXPECT_EQ(VMapGet(uv, centre)[0], c.kAfter[0]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(VMapPGet(uv, centre, p[i]) != nullptr, c.setAfter[i]) << i;
    }
}

TEST_F(DiscoTest, SplittingGivesMarkedPolygonsTheirOwnCopyAndPositionMapsAreLeftAlone)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 0, 1), Vertex(mesh, 1, 1)};
    MeshPolygon* a = AddFace(mesh, {v[0], v[1], v[2]});
    MeshPolygon* b = AddFace(mesh, {v[1], v[3], v[2]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    const float k[2] = {0.3f, 0.4f};
    VMapSet(uv, v[1], k);
    MeshMarkPolygon(a, 0x20);
    MeshDiscoUnMergeValues(v[1], uv, 0x20);
    ASSERT_NE(VMapPGet(uv, v[1], a), nullptr);
    EXPECT_EQ(VMapPGet(uv, v[1], a)[1], 0.4f);
    EXPECT_EQ(VMapPGet(uv, v[1], b), nullptr);
    MeshMarkPolygon(b, 0x20);
    MeshDiscoUnMergeValues(v[2], uv, 0x20); // v[2] has no continuous value
    VMapSet(uv, v[2], k);
    MeshDiscoUnMergeValues(v[2], uv, 0x20); // both marked, both bare: nothing
    EXPECT_EQ(VMapPGet(uv, v[2], a), nullptr);
    EXPECT_EQ(VMapPGet(uv, v[2], b), nullptr);

    for (uint32_t type : {VMAP_POSITION, VMAP_MORPH}) {
        VMap* map = VMapFindPublic(mesh, type, "shape", 1);
        const float offset[3] = {1, 2, 3};
        VMapPSet(map, v[1], a, offset);
        VMapPSet(map, v[1], b, offset);
        MeshDiscoMergeValues(v[1], map);
        EXPECT_NE(VMapPGet(map, v[1], a), nullptr);
        EXPECT_EQ(VMapGet(map, v[1]), nullptr);
        MeshMarkPolygon(a, 0x40);
        VMapSet(map, v[0], offset);
        MeshDiscoUnMergeValues(v[0], map, 0x40);
        EXPECT_EQ(VMapPGet(map, v[0], a), nullptr);
    }
}

} // namespace
