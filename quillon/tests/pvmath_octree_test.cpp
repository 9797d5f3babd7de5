// The polygon octree: binning into hidden and visible tables, the split of
// a bin into cells, and the validation paths that keep, flatten or rebuild
// the bins.
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>

#include <quillon/meshtag.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathot.h>

#include "capture.h"
#include "mesh_fixture.h"

namespace {

// One bin per material name.
std::map<std::string, int> g_bins;
int g_binningsDone = 0;

void* BinByMaterial(void*, MeshPolygon* p)
{
    const char* material = PTagGet(p, MESH_TAG_MATERIAL);
    return &g_bins[material ? material : ""];
}

void BinningDone(void*)
{
    ++g_binningsDone;
}

const MeshBinFunctions kMaterialBins = {nullptr, nullptr, BinByMaterial, BinningDone, nullptr, nullptr, nullptr, nullptr};

class OctreeTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        MeshSetBinFunctions(&kMaterialBins);
        g_binningsDone = 0;
    }
    void TearDown() override
    {
        OneMeshTest::TearDown();
        MeshSetBinFunctions(nullptr);
    }

    // A small triangle centred at (x, y, z), flat in z (sizes and centres
    // exact in binary, so that centres are compared exactly).
    MeshPolygon* Small(double x, double y, double z, const char* material = "A", double size = 0.125)
    {
        MeshPolygon* p =
            AddFace(mesh,
                    {Vertex(mesh, x - size / 2, y - size / 2, z), Vertex(mesh, x + size / 2, y - size / 2, z),
                     Vertex(mesh, x, y + size / 2, z)});
        PTagSet(p, MESH_TAG_MATERIAL, material);
        return p;
    }

    static MeshOTBin* Bin(MeshOT* ot, int table, const char* material)
    {
        void* key = &g_bins[material];
        for (auto* b = static_cast<MeshOTBin*>(HashLookup(ot->tables[table], HashPointerIndex(key))); b;
             b = b->next)
            if (b->key == key)
                return b;
        return nullptr;
    }
};

int Count(const MeshOTCell* cell)
{
    int n = 0;
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        ++n;
    return n;
}

std::vector<int> ChildCounts(const MeshOTCell* cell)
{
    std::vector<int> counts;
    for (MeshOTCell* child : cell->children)
        counts.push_back(child ? Count(child) : -1);
    return counts;
}

using Seen = std::vector<MeshPolygon*>;

int CollectBox(void* data, MeshPolygon* p)
{
    static_cast<Seen*>(static_cast<MeshOTBoxQuery*>(data)->data)->push_back(p);
    return 1;
}

bool Lists(const MeshOTCell* cell, const MeshPolygon* polygon)
{
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        if (e->polygon == polygon)
            return true;
    return false;
}

TEST_F(OctreeTest, PolygonsAreBinnedByMaterialInTheTableOfTheirHiddenMark)
{
    MeshPolygon* a = Small(0, 0, 0, "A");
    MeshPolygon* b = Small(1, 0, 0, "B");
    MeshPolygon* hidden = Small(2, 0, 0, "A");
    MeshMarkPolygon(hidden, MESH_MARK_HIDE);
    int count = 0;
    MeshOT* ot = MeshOTValidatePCount(mesh, &count);
    ASSERT_NE(ot, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(g_binningsDone, 1);
    EXPECT_EQ(HashNumEntries(ot->tables[0]), 1);
    EXPECT_EQ(HashNumEntries(ot->tables[1]), 2);
    MeshOTBin* visibleA = Bin(ot, 1, "A");
    ASSERT_NE(visibleA, nullptr);
    EXPECT_EQ(visibleA->polygonCount, 1);
    EXPECT_TRUE(Lists(visibleA->root, a));
    EXPECT_TRUE(Lists(Bin(ot, 1, "B")->root, b));
    EXPECT_TRUE(Lists(Bin(ot, 0, "A")->root, hidden));
    EXPECT_EQ(MeshOTPolyBin(mesh, b), &g_bins["B"]);
    EXPECT_EQ(MeshOTPolyBin(mesh, hidden), &g_bins["A"]);
}

TEST_F(OctreeTest, WithoutABinTableEveryPolygonSharesOneBin)
{
    MeshSetBinFunctions(nullptr);
    Small(0, 0, 0, "A");
    Small(1, 0, 0, "B");
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    EXPECT_EQ(HashNumEntries(ot->tables[1]), 1);
    EXPECT_NE(MeshOTPolyBin(mesh, MeshPolByIndex(mesh, 0)), nullptr);
    EXPECT_EQ(MeshOTPolyBin(mesh, MeshPolByIndex(mesh, 0)), MeshOTPolyBin(mesh, MeshPolByIndex(mesh, 1)));
}

TEST_F(OctreeTest, SortingSplitsBinsIntoCells)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> centres; // x, y, z (size 0.125, or 0 for a point)
        int root;                                 // polygons left in the root
        std::vector<int> children;                // per child index, -1 for none
    };
    std::vector<std::vector<double>> octants, twoInOne, same, points, quadrants;
    for (int i = 0; i < 8; ++i)
        octants.push_back({i & 1 ? 3.0 : 1.0, i & 2 ? 3.0 : 1.0, i & 4 ? 3.0 : 1.0});
    twoInOne = octants;
    twoInOne.push_back({3.25, 3.25, 3.0}); // a second one in octant 7
    for (int i = 0; i < 10; ++i) {
        same.push_back({1, 1, 1});
        points.push_back({2, 2, 2, 0});
    }
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 4; ++i)
            quadrants.push_back({q & 1 ? 3.0 : 1.0, (q & 2 ? 3.0 : 1.0) + 0.25 * i, 0});
    quadrants.push_back({2, 1, 0}); // on the x centre plane: the lower side
    const Case cases[] = {
        {"eight stay", octants, 8, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"two in one octant", twoInOne, 7, {-1, -1, -1, -1, -1, -1, -1, 2}},
        {"one box", same, 10, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"one point", points, 10, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"flat in z", quadrants, 0, {5, 4, 4, 4, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshDestroy(mesh);
        mesh = MeshCreate();
        MeshPolygon* last = nullptr;
        for (const auto& p : c.centres)
            last = Small(p[0], p[1], p[2], "A", p.size() > 3 ? p[3] : 0.125);
        MeshOT* ot = MeshOTValidateSubdivision(mesh, 0x2);
        ASSERT_NE(ot, nullptr);
        EXPECT_EQ(ot->tableState[1] & (MESHOT_BOUNDS | MESHOT_SORTED),
                  uint32_t{MESHOT_BOUNDS | MESHOT_SORTED});
        MeshOTCell* root = Bin(ot, 1, "A")->root;
        EXPECT_EQ(Count(root), c.root);
        EXPECT_EQ(ChildCounts(root), c.children);
        if (c.children[0] == 5) {
            EXPECT_TRUE(Lists(root->children[0], last));
        }
    }
}

TEST_F(OctreeTest, ChangesKeepFlattenOrRebuildTheBins)
{
    std::vector<MeshPolygon*> polygons;
    for (int i = 0; i < 12; ++i)
        polygons.push_back(Small(i % 4, i / 4, 0));
    MeshOT* ot = MeshOTValidateSubdivision(mesh, 0x2);
    MeshOTBin* bin = Bin(ot, 1, "A");
    ASSERT_LT(Count(bin->root), 12);

    // Exactly 0x1000 with the bins unchanged: nothing is rebuilt.
    MeshOTBinInvalidate(mesh);
    DebugCapture cap;
    DBselect("time", 1);
    EXPECT_EQ(MeshOTValidatePCount(mesh, nullptr), ot);
    DBselect("time", 0);
    EXPECT_NE(cap.str().find("OT binning end: skipped (no bin changes)"), std::string::npos) << cap.str();
    EXPECT_EQ(Bin(ot, 1, "A"), bin);
    EXPECT_EQ(ot->tableState[1] & MESHOT_SORTED, uint32_t{MESHOT_SORTED});

    // A position change flattens the cells and takes the new boxes; the next
    // walk sorts again.
    const double far[3] = {50, 50, 50};
    MeshVertexSet(mesh, polygons[0]->vertexList[0], far);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    EXPECT_EQ(MeshOTValidatePCount(mesh, nullptr), ot);
    EXPECT_EQ(Bin(ot, 1, "A"), bin);
    EXPECT_EQ(Count(bin->root), 12);
    EXPECT_EQ(ChildCounts(bin->root), (std::vector<int>(8, -1)));
    EXPECT_EQ(ot->tableState[1] & (MESHOT_BOUNDS | MESHOT_SORTED), 0u);
    const double box[6] = {49, 49, 49, 51, 51, 51};
    Seen seen;
    MeshOTEnumerateBBox(ot, 0x2, box, CollectBox, &seen);
    EXPECT_EQ(seen, (std::vector<MeshPolygon*>{polygons[0]}));
    EXPECT_EQ(ot->tableState[1] & MESHOT_SORTED, uint32_t{MESHOT_SORTED});

    // A new material: the bin check finds the missing bin and rebins.
    PTagSet(polygons[5], MESH_TAG_MATERIAL, "B");
    MeshOTBinInvalidate(mesh);
    cap.clear();
    DBselect("time", 1);
    ot = MeshOTValidatePCount(mesh, nullptr);
    DBselect("time", 0);
    EXPECT_NE(cap.str().find("OT binning end: complete"), std::string::npos) << cap.str();
    EXPECT_EQ(MeshOTPolyBin(mesh, polygons[5]), &g_bins["B"]);
    EXPECT_EQ(ot->binnedCount, 12u);
}

TEST_F(OctreeTest, ValidationOffTheMainThreadFails)
{
    Small(0, 0, 0);
    ZTresult code = ZTe_OK;
    DebugCapture cap;
    DBenable(1);
    std::thread worker([&] { code = CkptBoundary([&] { MeshOTValidatePCount(mesh, nullptr); }); });
    worker.join();
    DBenable(0);
    EXPECT_EQ(code, ZTe_ABORT);
    EXPECT_NE(cap.str().find("<quillon/pvmath>:7269"), std::string::npos) << cap.str();
    EXPECT_NE(MeshOTValidatePCount(mesh, nullptr), nullptr); // the main thread still can
}

int g_failAt = 0;
int g_allocations = 0;

int FailNth(size_t)
{
    return ++g_allocations == g_failAt ? 1 : 0;
}

TEST_F(OctreeTest, AFailedBinningIsDoneAgainInFullByTheNextRequest)
{
    for (int i = 0; i < 20; ++i)
        Small(i, i % 3, 0, i % 2 ? "A" : "B");
    int failed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        MeshPurgeMetaData(mesh);
        g_allocations = 0;
        g_failAt = n;
        StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
        MeshOT* ot = MeshOTValidateSubdivision(mesh, 0x3);
        StdSetAllocFailHook(previous);
        if (!ot) {
            CkptLatchCode();
            ++failed;
            int count = 0;
            ASSERT_NE(MeshOTValidatePCount(mesh, &count), nullptr);
            EXPECT_EQ(count, 20);
        }
        if (g_allocations < n)
            break;
    }
    EXPECT_GT(failed, 3);
}

} // namespace

namespace {

MeshMetaKind* KindNamed(const char* name)
{
    for (MeshMetaKind* k = MeshMetaKindNext(nullptr); k; k = MeshMetaKindNext(k))
        if (std::string(MeshMetaKindName(k)) == name)
            return k;
    return nullptr;
}

TEST_F(OctreeTest, RefreshesOfTheLibrarysKinds)
{
    std::vector<MeshPolygon*> polygons;
    for (int i = 0; i < 12; ++i)
        polygons.push_back(Small(i % 4, i / 4, 0));
    MeshOT* ot = MeshOTValidateSubdivision(mesh, 0x2);
    MeshMetaKind* octree = KindNamed("octtree");
    ASSERT_NE(octree, nullptr);

    // An incremental update: positions refreshed within the event, the
    // cells flattened, and the moved polygon's box taken anew.
    MeshVertex* moved = polygons[0]->vertexList[0];
    MeshMarkVertex(moved, MESH_MARK_DELTA);
    MeshMarkPolygon(polygons[0], MESH_MARK_DELTA);
    const double to[3] = {0, 0, 9};
    MeshVertexSet(mesh, moved, to);
    DebugCapture cap;
    DBselect("time", 1);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
    EXPECT_NE(cap.str().find("md refresh: pntPos/"), std::string::npos) << cap.str();
    EXPECT_NE(cap.str().find("md refresh: octtree/"), std::string::npos) << cap.str();
    EXPECT_EQ(MeshMetaTestValid(octree, mesh), 1);
    EXPECT_EQ(ot->tableState[1], 0x8u);
    EXPECT_EQ(ChildCounts(Bin(ot, 1, "A")->root), (std::vector<int>(8, -1)));
    Seen seen;
    const double high[6] = {-1, -1, 8, 1, 1, 10};
    MeshOTEnumerateBBox(ot, 0x2, high, CollectBox, &seen);
    EXPECT_EQ(seen, Seen{polygons[0]});

    // Exactly 0x100 refreshes the octree at once; with another bit it goes
    // stale.
    cap.clear();
    MeshChangeEvent(mesh, MESH_CHANGE_POLYTYPE);
    EXPECT_NE(cap.str().find("md polytype: octtree/"), std::string::npos) << cap.str();
    EXPECT_EQ(MeshMetaTestValid(octree, mesh), 1);
    MeshChangeEvent(mesh, MESH_CHANGE_POLYTYPE | MESH_CHANGE_VERTICES);
    EXPECT_EQ(MeshMetaTestValid(octree, mesh), 0);
    DBselect("time", 0);
}

} // namespace
