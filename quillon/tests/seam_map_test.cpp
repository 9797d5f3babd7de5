// UV seam maps: records and their pairing across a seam, the quadtree's
// split, point lookups, positions across a seam, neighbours, pixel blends,
// invalidation by mesh changes, and maps of destroyed items.
#include <math.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <assert_made.h>

#include "iloc_fixture.h"
#include "imesh_fixture.h"

#include <quillon/imesh.h>
#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>
#include <quillon/seam.h>

namespace {

constexpr float kPi = 3.14159265358979f;

// The UV of a polygon's corner: polygon index (column, row) and the
// corner's grid position.
using UVFn = std::function<void(int column, int row, double x, double y, float* uv)>;

class SeamTest : public SceneModuleTest<UVSMapStartup, UVSMapShutdown>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneModuleTest::SetUp());
        ASSERT_MADE(Make(CineLookupType("polyRender"))); // bins hang on the render item's shader tree
        ASSERT_MADE(layer = Make(ILOC_TYPE_LOCATOR));
        ASSERT_MADE(item = Make(IMESH_TYPE_MESH));
        ASSERT_MADE(mesh = static_cast<Mesh*>(CineActionWriteCustom(setup, item, IMESH_CHAN_MESH)));
    }

    // A grid of columns x rows unit quads in z = 0, each with its own UVs
    // from uv (so every inner edge whose two sides disagree is a seam).
    void Grid(int columns, int rows, const UVFn& uv)
    {
        std::vector<MeshVertex*> v;
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                ASSERT_MADE(v.emplace_back(IMeshTest::Vertex(mesh, x, y)));
        ASSERT_MADE(map = VMapFindPublic(mesh, VMAP_TEXTURE, "Texture", 1));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
                std::vector<MeshVertex*> q;
                for (auto& c : corners)
                    q.push_back(v[static_cast<size_t>(c[1] * (columns + 1) + c[0])]);
                MeshPolygon* p = IMeshTest::AddFace(mesh, q);
                ASSERT_NE(p, nullptr);
                polygons.push_back(p);
                for (int i = 0; i < 4; ++i) {
                    float value[2];
                    uv(x, y, corners[i][0], corners[i][1], value);
                    VMapPSet(map, q[static_cast<size_t>(i)], p, value);
                }
            }
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    }

    // Two quads side by side; the right one's island is turned a quarter
    // turn, so the seam at x = 1 runs along v on the left and along u on the
    // right (left: (0.4, 0.1)-(0.4, 0.4); right: (0.6, 0.1)-(0.9, 0.1)).
    void TwoIslands()
    {
        Grid(2, 1, [](int column, int, double x, double y, float* uv) {
            if (column == 0) {
                uv[0] = static_cast<float>(0.1 + 0.3 * x);
                uv[1] = static_cast<float>(0.1 + 0.3 * y);
            } else {
                uv[0] = static_cast<float>(0.6 + 0.3 * (1.0 - y));
                uv[1] = static_cast<float>(0.1 + 0.3 * (x - 1.0));
            }
        });
    }

    UVSMap* Map() { return UVSMapGet(layer, "Texture"); }

    CineItem* layer = nullptr;
    CineItem* item = nullptr;
    Mesh* mesh = nullptr;
    VMap* map = nullptr;
    std::vector<MeshPolygon*> polygons;
};

struct Blend
{
    float weight, u, v, angle;
};

struct Blends
{
    std::vector<Blend> calls;
    int finished = 0;
};

void Record(void* data, float weight, float u, float v, float angle)
{
    static_cast<Blends*>(data)->calls.push_back({weight, u, v, angle});
}

void Finish(void* data)
{
    static_cast<Blends*>(data)->finished++;
}

TEST_F(SeamTest, ASeamBetweenTwoIslandsGivesTwoPairedRecordsWithOppositeAngles)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Map(), m) << "one item and name, one map";
    EXPECT_NE(UVSMapGet(layer, "Other"), m);
    EXPECT_EQ(UVSMapGet(nullptr, "Texture"), nullptr);
    UVSMapValidate(m);
    ASSERT_EQ(UVSMapRecordCount(m), 2);
    UVSRecord* a = UVSMapRecordByIndex(m, 0);
    UVSRecord* b = UVSMapRecordByIndex(m, 1);
    EXPECT_EQ(a->opposite, b);
    EXPECT_EQ(b->opposite, a);
    EXPECT_NE(a->polygon, b->polygon);
    EXPECT_EQ(a->edge, b->edge);
    EXPECT_EQ(a->segmentCount, 1);
    EXPECT_NE(a->reversed, b->reversed);
    EXPECT_NEAR(a->length, 0.3f, 1e-6);
    // A quarter turn between the islands, seen from each side.
    EXPECT_NEAR(fabsf(a->angleA), kPi / 2, 1e-4);
    EXPECT_FLOAT_EQ(b->angleA, -a->angleA);
    EXPECT_FLOAT_EQ(b->angleB, -a->angleB);
    // Inward normals point into each island.
    const UVSRecord* left = a->polygon == polygons[0] ? a : b;
    const UVSRecord* right = left->opposite;
    EXPECT_NEAR(left->inward[0], -1.0f, 1e-6);
    EXPECT_NEAR(right->inward[1], 1.0f, 1e-6);
}

TEST_F(SeamTest, LookupsFindTheSeamOnlyWithinTheirRadius)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    UVSRecord* onSeam = UVSMapEdgeLookup(m, 0.4f, 0.25f, nullptr);
    ASSERT_NE(onSeam, nullptr);
    EXPECT_EQ(onSeam->polygon, polygons[0]);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f + 1e-6f, 0.25f, nullptr), nullptr);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f - 1e-6f, 0.25f, nullptr), nullptr);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.75f, 0.1f + 1e-6f, nullptr), nullptr);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f, 0.45f, nullptr), nullptr) << "beyond the segment's end";
    EXPECT_EQ(UVSMapEdgeLookup(m, -0.2f, 0.25f, nullptr), nullptr);

    // Across the seam: 0.01 inside the left island, a quarter of the way
    // along, lands 0.01 outside the right island three quarters along its
    // (reversed) segment.
    float u = 0, v = 0, angle = 0;
    ASSERT_EQ(UVSMapOppositePixel(m, nullptr, 0.39f, 0.175f, 0.05f, nullptr, &u, &v, &angle), 1);
    EXPECT_NEAR(u, 0.825f, 1e-5);
    EXPECT_NEAR(v, 0.09f, 1e-5);
    EXPECT_NEAR(fabsf(angle), kPi / 2, 1e-4);
    EXPECT_EQ(UVSMapOppositePixel(m, nullptr, 0.30f, 0.175f, 0.05f, nullptr, &u, &v, &angle), 0);
    EXPECT_EQ(UVSMapOppositePixel(m, nullptr, 1.2f, 0.175f, 0.05f, nullptr, &u, &v, &angle), 0)
        << "outside the unit square beyond the radius";
    EXPECT_EQ(UVSMapOppositePixel(m, nullptr, -0.06f, 0.175f, 0.05f, nullptr, &u, &v, &angle), 0);

    // A bin of another mesh finds nothing.
    CineItem* other = Make(IMESH_TYPE_MESH);
    ASSERT_NE(other, nullptr);
    Mesh* otherMesh = static_cast<Mesh*>(CineActionWriteCustom(setup, other, IMESH_CHAN_MESH));
    ASSERT_NE(otherMesh, nullptr);
    ASSERT_MADE(IMeshTest::AddFace(otherMesh, {IMeshTest::Vertex(otherMesh, 0), IMeshTest::Vertex(otherMesh, 1),
                                               IMeshTest::Vertex(otherMesh, 1, 1)}));
    MeshChangeEvent(otherMesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    std::vector<MeshBin*> bins[2];
    for (int i = 0; i < 2; ++i)
        MeshBinEnumerate(i ? otherMesh : mesh,
                         [](void* d, MeshBin* bin) { static_cast<std::vector<MeshBin*>*>(d)->push_back(bin); },
                         &bins[i], 1);
    ASSERT_EQ(bins[0].size(), 1u);
    ASSERT_EQ(bins[1].size(), 1u);
    EXPECT_NE(UVSMapEdgeLookup(m, 0.4f, 0.25f, bins[0][0]), nullptr);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f, 0.25f, bins[1][0]), nullptr);
}

TEST_F(SeamTest, BlendsWeighBothSidesHalfOnTheSeamAndOneSideAwayFromIt)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    Blends on;
    EXPECT_EQ(UVSMapBlendPixel(m, Record, Finish, &on, 0.4f, 0.175f, 100.0f, 0.0f, nullptr), 1);
    ASSERT_EQ(on.calls.size(), 2u);
    EXPECT_NEAR(on.calls[0].weight, 0.5f, 1e-3);
    EXPECT_NEAR(on.calls[1].weight, 0.5f, 1e-3);
    EXPECT_NEAR(on.calls[1].u, 0.825f, 1e-5);
    EXPECT_NEAR(on.calls[1].v, 0.1f, 1e-5);
    EXPECT_EQ(on.finished, 1);

    // Half a pixel away the far side no longer counts.
    Blends edge;
    UVSMapBlendPixel(m, Record, nullptr, &edge, 0.4f - 0.0049f, 0.175f, 100.0f, 0.0f, nullptr);
    ASSERT_EQ(edge.calls.size(), 2u);
    EXPECT_GT(edge.calls[0].weight, 0.99f);

    Blends far;
    UVSMapBlendPixel(m, Record, Finish, &far, 0.25f, 0.25f, 100.0f, 0.0f, nullptr);
    ASSERT_EQ(far.calls.size(), 1u);
    EXPECT_EQ(far.calls[0].weight, 1.0f);
    EXPECT_EQ(far.calls[0].u, 0.25f);
    EXPECT_EQ(far.finished, 1);
}

TEST_F(SeamTest, NeighboursAreTheRecordsSharingEachEnd)
{
    // Two columns of three rows: the seam at x = 1 has three segments on
    // each side.
    ASSERT_NO_FATAL_FAILURE(Grid(2, 3, [](int column, int, double x, double y, float* uv) {
        uv[0] = static_cast<float>(column == 0 ? 0.1 + 0.3 * x : 0.3 + 0.3 * x);
        uv[1] = static_cast<float>(0.1 + 0.25 * y);
    }));
    UVSMap* m = Map();
    UVSMapValidate(m);
    ASSERT_EQ(UVSMapRecordCount(m), 6);
    UVSRecord* middle = UVSMapEdgeLookup(m, 0.4f, 0.475f, nullptr);
    ASSERT_NE(middle, nullptr);
    UVSRecord* a = nullptr;
    UVSRecord* b = nullptr;
    ASSERT_EQ(UVSMapEdgeNeighbors(m, middle, &a, &b), 2);
    EXPECT_NE(a, middle);
    EXPECT_NE(b, middle);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->uvA[0] == middle->uvA[0] && (a->uvB[1] == middle->uvA[1] || a->uvA[1] == middle->uvA[1]));
    EXPECT_TRUE(b->uvB[1] == middle->uvB[1] || b->uvA[1] == middle->uvB[1]);

    // The bottom segment has no neighbour below.
    UVSRecord* bottom = UVSMapEdgeLookup(m, 0.4f, 0.2f, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(UVSMapEdgeNeighbors(m, bottom, &a, &b), 0);
}

TEST_F(SeamTest, TheRootSplitsAboveSixteenRecords)
{
    struct Case
    {
        bool fin; // a third polygon on the first seam adds one record
        int records;
        int children;
    };
    for (const Case& c : {Case{false, 16, 0}, Case{true, 17, 4}}) {
        SCOPED_TRACE(c.records);
        MeshClear(mesh);
        polygons.clear();
        // Nine columns, each its own island: eight seams.
        ASSERT_NO_FATAL_FAILURE(Grid(9, 1, [](int column, int, double x, double y, float* uv) {
            uv[0] = static_cast<float>((x + 0.1 * (column + 1)) / 10.0);
            uv[1] = static_cast<float>(0.1 + 0.5 * y);
        }));
        if (c.fin) {
            MeshVertex* b = polygons[0]->vertexList[1];
            MeshVertex* e = polygons[0]->vertexList[2];
            MeshVertex* g = IMeshTest::Vertex(mesh, 1, 0.5, 1);
            MeshPolygon* fin = IMeshTest::AddFace(mesh, {e, b, g});
            ASSERT_NE(fin, nullptr);
            const float ue[2] = {0.95f, 0.9f}, ub[2] = {0.95f, 0.7f}, ug[2] = {0.8f, 0.8f};
            VMapPSet(map, e, fin, ue);
            VMapPSet(map, b, fin, ub);
            VMapPSet(map, g, fin, ug);
            MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        }
        UVSMap* m = Map();
        UVSMapValidate(m);
        EXPECT_EQ(UVSMapRecordCount(m), c.records);
        const UVSNode* root = UVSMapRoot(m);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->childCount, c.children);
        for (int i = 0; i < root->childCount; ++i) {
            EXPECT_EQ(root->children[i]->childCount, 0) << "split once";
            EXPECT_EQ(root->children[i]->depth, 1);
        }
    }
}

TEST_F(SeamTest, AMeshChangeInvalidatesAndTheNextQueryRebuilds)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    ASSERT_NE(UVSMapEdgeLookup(m, 0.4f, 0.25f, nullptr), nullptr);
    EXPECT_EQ(UVSMapIsValid(m), 1);
    // The right quad takes the left one's UVs on the shared edge: no seam.
    MeshPolygon* right = polygons[1];
    const float b[2] = {0.4f, 0.1f}, e[2] = {0.4f, 0.4f};
    VMapPSet(map, right->vertexList[0], right, b);
    VMapPSet(map, right->vertexList[3], right, e);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(UVSMapIsValid(m), 0);
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f, 0.25f, nullptr), nullptr);
    EXPECT_EQ(UVSMapRecordCount(m), 0);
    EXPECT_EQ(UVSMapIsValid(m), 1);
}

TEST_F(SeamTest, RenderThreadsQueryWhileChangesRebuildTheMap)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    UVSMapValidate(m);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                float u = 0, v = 0, angle = 0;
                if (UVSMapOppositePixel(m, nullptr, 0.39f, 0.175f, 0.05f, nullptr, &u, &v, &angle) != 1 ||
                    fabsf(u - 0.825f) > 1e-5f)
                    wrong++;
                Blends b;
                UVSMapBlendPixel(m, Record, nullptr, &b, 0.4f, 0.175f, 100.0f, 0.0f, nullptr);
                if (b.calls.size() != 2)
                    wrong++;
            }
        });
    // Each change only marks the map; a querying thread rebuilds it.
    int rebuilt = 0;
    for (int i = 0; i < 50; ++i) {
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
        for (int spin = 0; spin < 2000 && !UVSMapIsValid(m); ++spin)
            std::this_thread::yield();
        rebuilt += UVSMapIsValid(m);
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(rebuilt, 0);
}

TEST_F(SeamTest, AMapOfADestroyedLayerAnswersNothing)
{
    ASSERT_NO_FATAL_FAILURE(TwoIslands());
    UVSMap* m = Map();
    ASSERT_NE(UVSMapEdgeLookup(m, 0.4f, 0.25f, nullptr), nullptr);
    Step([&] { CineItemDestroy(layer); });
    EXPECT_EQ(UVSMapEdgeLookup(m, 0.4f, 0.25f, nullptr), nullptr);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    EXPECT_EQ(UVSMapRecordCount(m), 0);
    float u, v, angle;
    EXPECT_EQ(UVSMapOppositePixel(m, nullptr, 0.39f, 0.2f, 0.05f, nullptr, &u, &v, &angle), 0);
}

} // namespace
