// Vertices and polygons: positions, vertex order on reversal, the tags and
// values new polygons start with, vertex lists and their zones, freeing.
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/meshinst.h>

#include "mesh_fixture.h"

namespace {

class MeshElementTest : public OneMeshTest
{
protected:
    std::vector<MeshVertex*> Vertices(int n)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Vertex(mesh, i));
        return v;
    }
    static std::vector<MeshVertex*> ListOf(const MeshPolygon* polygon)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < MeshNumVrtInPol(polygon); ++i)
            v.push_back(MeshPolVrtByIndex(polygon, i));
        return v;
    }
};

TEST_F(MeshElementTest, PositionsAreStoredAsFloats)
{
    MeshVertex* v = Vertex(mesh, 0.1, -2.0, 1e10);
    ASSERT_MADE(v);
    double d[3];
    EXPECT_EQ(MeshVertexPos(mesh, v, d), 1);
    EXPECT_EQ(d[0], static_cast<double>(0.1f));
    EXPECT_EQ(d[2], static_cast<double>(1e10f));
    const float* stored = MeshVertexPosV(mesh, v);
    ASSERT_NE(stored, nullptr);
    const double moved[3] = {1, 2, 3};
    MeshVertexSet(mesh, v, moved);
    EXPECT_EQ(MeshVertexPosV(mesh, v), stored); // the same stored floats, changed in place
    float f[3];
    MeshVertexPosF(mesh, v, f);
    EXPECT_EQ(f[1], 2.0f);
}

TEST_F(MeshElementTest, ReversalKeepsTheFirstVertexOfSurfacesOnly)
{
    std::vector<MeshVertex*> v = Vertices(4);
    MeshVertex *a = v[0], *b = v[1], *c = v[2], *d = v[3];
    struct Case
    {
        PolyType* type;
        std::vector<MeshVertex*> in;
        int reverse;
        std::vector<MeshVertex*> out;
    } cases[] = {
        {Face(), {a, b, c, d}, 1, {a, d, c, b}},
        {Curve(), {a, b, c, d}, 1, {d, c, b, a}},
        {Face(), {a, b}, 1, {a, b}},
        {Curve(), {a, b}, 1, {a, b}},
        {Face(), {a, b, c, d}, 0, {a, b, c, d}},
    };
    for (const Case& k : cases) {
        MeshPolygon* p = MeshNewPolygon(mesh, k.type, static_cast<int>(k.in.size()), k.in.data(), k.reverse);
        ASSERT_MADE(p);
        EXPECT_EQ(ListOf(p), k.out);
        EXPECT_EQ(p->type, k.type);
        EXPECT_EQ(p->head.sysFlags, MESH_SYS_POLYGON | MESH_SYS_ELEMENT);
    }
    MeshPolygon* p = AddFace(mesh, {a, b, c});
    EXPECT_EQ(MeshPolVrtByIndex(p, 3), nullptr);
    EXPECT_EQ(MeshPolVrtByIndex(p, -1), nullptr);
    MeshRetypePolygon(mesh, p, Curve());
    EXPECT_EQ(p->type, Curve());
    EXPECT_EQ(MeshEditPolygon(mesh, p), p); // the mesh owns it
}

TEST_F(MeshElementTest, NewPolygonsStartWithTheirTags)
{
    std::vector<MeshVertex*> v = Vertices(3);
    MeshPolygon* plain = AddFace(mesh, v);
    ASSERT_MADE(plain);
    EXPECT_EQ(PTagCount(plain), 2);
    EXPECT_STREQ(PTagGet(plain, MESH_TAG_MATERIAL), "Default");
    EXPECT_STREQ(PTagGet(plain, MESH_TAG_PART), "Default");

    MeshSetDefaultTag(mesh, MESH_TAG_PART, nullptr);
    MeshSetDefaultTag(mesh, MESH_TAG_PART, nullptr); // no entry: nothing happens
    MeshSetDefaultTag(mesh, MESH_TAG_MATERIAL, "Steel");
    MeshPolygon* steel = AddFace(mesh, v);
    ASSERT_MADE(steel);
    EXPECT_EQ(PTagCount(steel), 1);
    EXPECT_STREQ(PTagGet(steel, MESH_TAG_MATERIAL), "Steel");

    MeshPolygon* empty = MeshNewEmptyPolygon(mesh, Face(), 3);
    ASSERT_MADE(empty);
    EXPECT_EQ(PTagCount(empty), 0);
    EXPECT_EQ(MeshNumVrtInPol(empty), 3);
    EXPECT_EQ(MeshPolVrtByIndex(empty, 0), nullptr);
    EXPECT_EQ(MeshNewEmptyPolygon(mesh, Face(), 0)->vertexList, nullptr);

    // A prototype passes on exactly its tags, its low flags and its
    // per-polygon values of the maps that keep them.
    MeshPolygon* proto = AddFace(mesh, v);
    PTagSet(proto, MESH_TAG_MATERIAL, nullptr);
    PTagSet(proto, MESH_TAG_SMOOTHING, "ab");
    proto->head.sysFlags |= 0x3;
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    VMap* spot = VMapCreate(mesh, VMAP_SPOT); // continuous only
    const float corner[3] = {0.25f, 0.75f, 1.0f};
    VMapPSet(uv, v[1], proto, corner);
    VMapPSet(spot, v[1], proto, corner);
    MeshPolygon* copy = MeshNewPolygonProto(mesh, proto, 3, v.data(), 0);
    ASSERT_MADE(copy);
    EXPECT_EQ(PTagCount(copy), 1);
    EXPECT_EQ(PTagGet(copy, MESH_TAG_MATERIAL), nullptr);
    EXPECT_STREQ(PTagGet(copy, MESH_TAG_SMOOTHING), "ab");
    EXPECT_EQ(copy->head.sysFlags & 0xFF, 0x3);
    const float* value = VMapPGet(uv, v[1], copy);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value[1], 0.75f);
    EXPECT_EQ(VMapPGet(uv, v[0], copy), nullptr);
    EXPECT_EQ(VMapPGet(spot, v[1], copy), nullptr);

    // A new mesh takes the default names of the module.
    MeshSetDefaultMaterialName("Glass");
    Mesh* other = MeshCreate();
    ASSERT_MADE(other);
    EXPECT_STREQ(MeshDefaultTag(other, MESH_TAG_MATERIAL), "Glass");
    MeshDestroy(other);
    MeshSetDefaultMaterialName("Default");
}

std::vector<size_t>* g_allocations;

int RecordAllocation(size_t size)
{
    if (g_allocations)
        g_allocations->push_back(size);
    return 0;
}

TEST_F(MeshElementTest, ShortVertexListsComeFromZonesAndLongOnesFromTheHeap)
{
    MeshVertex** first = MeshAllocVList(3);
    std::vector<size_t> allocations;
    g_allocations = &allocations;
    StdAllocFailHook previous = StdSetAllocFailHook(RecordAllocation);
    MeshVertex** second = MeshAllocVList(3);
    MeshFreeVList(first, 3);
    MeshVertex** again = MeshAllocVList(3);
    EXPECT_TRUE(allocations.empty());
    EXPECT_EQ(again, first); // back to its zone, and out of it again
    MeshVertex** longer = MeshAllocVList(5);
    EXPECT_EQ(allocations, std::vector<size_t>{5 * sizeof(MeshVertex*)});
    StdSetAllocFailHook(previous);
    g_allocations = nullptr;
    EXPECT_EQ(MeshAllocVList(0), nullptr);
    MeshFreeVList(nullptr, 0);
    MeshFreeVList(second, 3);
    MeshFreeVList(again, 3);
    MeshFreeVList(longer, 5);
}

TEST_F(MeshElementTest, FreedPolygonsReleaseTheirTagsWhenTheBatchCloses)
{
    std::vector<MeshVertex*> v = Vertices(3);
    MeshPolygon* kept = AddFace(mesh, v);
    ASSERT_MADE(kept);
    MeshPolygon* freed = AddFace(mesh, v);
    ASSERT_EQ(kept->tags[0], freed->tags[0]); // one shared record
    EXPECT_EQ(kept->tags[0]->refs, 2);
    EventLog log;
    log.AttachMesh(mesh);
    MeshBatchBegin(mesh);
    MeshFreePolygon(mesh, freed);
    EXPECT_EQ(MeshNumPols(mesh), 1);
    EXPECT_EQ(kept->tags[0]->refs, 2);
    MeshBatchEnd(mesh);
    EXPECT_EQ(kept->tags[0]->refs, 1);
    EXPECT_EQ(log.Codes("mesh"), std::vector<uint32_t>{MESH_CHANGE_POLYGONS});
    EXPECT_EQ(MeshPolByIndex(mesh, 0), kept);
}

TEST_F(MeshElementTest, PolygonsAreRefusedBeyondTheirVertexLimit)
{
    MeshVertex* v = Vertex(mesh, 0);
    ASSERT_MADE(v);
    std::vector<MeshVertex*> many(MESH_MAX_POLYGON_VERTICES + 1, v);
    EXPECT_EQ(MeshNewPolygon(mesh, Face(), static_cast<int>(many.size()), many.data(), 0), nullptr);
    EXPECT_EQ(MeshNumPols(mesh), 0);
    MeshPolygon* largest = MeshNewPolygon(mesh, Face(), MESH_MAX_POLYGON_VERTICES, many.data(), 0);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(MeshNumVrtInPol(largest), MESH_MAX_POLYGON_VERTICES);
}

int g_failAt = 0;
int g_allocationCount = 0;

int FailNth(size_t)
{
    return ++g_allocationCount == g_failAt ? 1 : 0;
}

// Runs make with the n-th allocation failing, for every n it reaches.
template <class Make>
void SweepFailures(Make&& make)
{
    for (int n = 1;; ++n) {
        g_allocationCount = 0;
        g_failAt = n;
        StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
        make();
        StdSetAllocFailHook(previous);
        if (g_allocationCount < n)
            break;
    }
}

TEST_F(MeshElementTest, FailedAllocationsLeaveNoHalfMadeElements)
{
    MeshVertex* a = Vertex(mesh, 0);
    ASSERT_MADE(a);
    MeshVertex* b = Vertex(mesh, 1);
    ASSERT_MADE(b);
    VMap* positions = VMapCreate(mesh, VMAP_POSITION);
    SweepFailures([&] {
        const int vertices = MeshNumVrts(mesh);
        const int polygons = MeshNumPols(mesh);
        MeshVertex* v = Vertex(mesh, 2);
        MeshVertex* corners[3] = {a, b, v};
        MeshPolygon* p = v ? MeshNewPolygon(mesh, Face(), 3, corners, 0) : nullptr;
        EXPECT_EQ(MeshNumVrts(mesh), vertices + (v ? 1 : 0));
        EXPECT_EQ(MeshNumPols(mesh), polygons + (p ? 1 : 0));
        EXPECT_EQ(VMapNumEntries(positions), MeshNumVrts(mesh));
        if (p) {
            EXPECT_EQ(PTagCount(p), 2);
        }
    });
    // A failed tag change leaves the polygon's tags as they were.
    MeshPolygon* first = MeshPolByIndex(mesh, 0);
    ASSERT_MADE(first);
    MeshPolygon* p = AddFace(mesh, {a, b, MeshPolVrtByIndex(first, 2)});
    ASSERT_MADE(p);
    SweepFailures([&] {
        PTagSet(p, ZT_ID4('N', 'E', 'W', ' '), "new");
        const char* added = PTagGet(p, ZT_ID4('N', 'E', 'W', ' '));
        EXPECT_EQ(PTagCount(p), added ? 3 : 2);
        PTagSet(p, ZT_ID4('N', 'E', 'W', ' '), nullptr);
    });
    EXPECT_STREQ(PTagGet(p, MESH_TAG_PART), "Default");
}

// An instance's position map is made when a position is first set there;
// when it cannot be made (no frame open) nothing is stored.
TEST_F(MeshElementTest, APositionWithoutRoomForItsMapIsNotStored)
{
    MeshVertex* v = Vertex(mesh, 1);
    ASSERT_MADE(v);
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    const double to[3] = {5, 6, 7};
    g_allocationCount = 0;
    g_failAt = 1;
    StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
    MeshVertexSet(instance, v, to);
    StdSetAllocFailHook(previous);
    EXPECT_GE(g_allocationCount, 1);
    EXPECT_NE(CkptLatchCode(), ZTe_OK);
    float p[3];
    MeshVertexPosF(instance, v, p);
    EXPECT_EQ(p[0], 1.0f);
    MeshVertexSet(instance, v, to);
    MeshVertexPosF(instance, v, p);
    EXPECT_EQ(p[0], 5.0f);
    MeshDestroy(instance);
}

// A vertex whose creation failed is null: a polygon of it is refused, for
// it would be read by whatever walks the polygon later (spline encoding,
// the geometry cache).
TEST_F(MeshElementTest, APolygonOfAVertexThatWasNotMadeIsRefused)
{
    MeshVertex* a = Vertex(mesh, 0);
    MeshVertex* b = Vertex(mesh, 1);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    const int polygons = MeshNumPols(mesh);
    for (int missing = 0; missing < 3; ++missing) {
        MeshVertex* v[3] = {a, b, Vertex(mesh, 0, 1)};
        ASSERT_MADE(v[2]);
        v[missing] = nullptr;
        MeshPolygon* made = MeshNewPolygon(mesh, Face(), 3, v, 0);
        EXPECT_EQ(made, nullptr) << missing;
        EXPECT_EQ(CkptLatchCode(), ZTe_INVALIDARG) << missing;
        EXPECT_EQ(MeshNumPols(mesh), polygons) << missing;
    }
}

TEST(MeshCreateTest, AFailedCreationLeavesNothingBehind)
{
    ASSERT_EQ(PolyTypeStartup(), 1);
    SweepFailures([] {
        if (Mesh* made = MeshCreate()) {
            EXPECT_EQ(VMapCount(made, VMAP_POSITION), 1);
            MeshDestroy(made);
        }
    });
    Mesh* mesh = MeshCreate();
    ASSERT_NE(mesh, nullptr);
    MeshDestroy(mesh);
    PolyTypeShutdown();
}

} // namespace
