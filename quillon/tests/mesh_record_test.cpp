// The mesh record: a new mesh, deferred freeing and compaction, clearing,
// lookups by index, marks and mode filters, and the plain and threaded
// enumerations.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <sollum/mt.h>
#include <sollum/zeze.h>

#include "mesh_fixture.h"

namespace {

using Codes = std::vector<uint32_t>;

int Collect(MeshVertex* vertex, void* data1, void*)
{
    static_cast<std::vector<MeshVertex*>*>(data1)->push_back(vertex);
    return 0;
}

int CollectPolygon(MeshPolygon* polygon, void* data1, void*)
{
    static_cast<std::vector<MeshPolygon*>*>(data1)->push_back(polygon);
    return 0;
}

std::vector<MeshPolygon*> Polygons(Mesh* mesh, uint32_t mode, const uint32_t* types)
{
    std::vector<MeshPolygon*> out;
    MeshEnumeratePols(mesh, mode, types, CollectPolygon, &out, nullptr, nullptr);
    return out;
}

// A monitor whose Increment counts and fails from the call given on.
struct TestMonitor
{
    IZtMonitor ifc;
    std::atomic<int> calls{0};
    int failFrom = 1 << 30;
    std::atomic<bool>* released = nullptr;
};

ZTresult MonitorIncrement(void* self, uint32_t)
{
    auto* m = reinterpret_cast<TestMonitor*>(self);
    if (m->released)
        m->released->store(true);
    return ++m->calls >= m->failFrom ? ZTe_ABORT : ZTe_OK;
}

const IZtMonitorTable kMonitorTable = {nullptr, nullptr, nullptr, nullptr, MonitorIncrement};

TestMonitor* NewMonitor(int failFrom)
{
    auto* m = new TestMonitor;
    m->ifc.table = &kMonitorTable;
    m->failFrom = failFrom;
    return m;
}

using MeshRecordTest = OneMeshTest;

TEST_F(MeshRecordTest, NewMeshIsEmptyWithItsPositionMapAndDefaultTags)
{
    EXPECT_EQ(MeshIsEmpty(mesh), 1);
    EXPECT_EQ(MeshSizeOf(mesh), 0u);
    EXPECT_EQ(MeshNumVrts(mesh), 0);
    EXPECT_EQ(MeshNumPols(mesh), 0);
    EXPECT_EQ(VMapCount(mesh, VMAP_POSITION), 1);
    VMap* positions = VMapByIndex(mesh, VMAP_POSITION, 0);
    EXPECT_EQ(VMapCreate(mesh, VMAP_POSITION), positions); // one per mesh
    EXPECT_STREQ(MeshDefaultTag(mesh, MESH_TAG_MATERIAL), "Default");
    EXPECT_STREQ(MeshDefaultTag(mesh, MESH_TAG_PART), "Default");
    EXPECT_EQ(MeshDefaultTag(mesh, MESH_TAG_SMOOTHING), nullptr);

    MeshVertex* a = Vertex(mesh, 1);
    ASSERT_MADE(a);
    MeshVertex* b = Vertex(mesh, 2);
    ASSERT_MADE(b);
    MeshVertex* c = Vertex(mesh, 3);
    ASSERT_MADE(c);
    ASSERT_MADE(AddFace(mesh, {a, b, c}));
    EXPECT_EQ(MeshIsEmpty(mesh), 0);
    EXPECT_EQ(MeshSizeOf(mesh), 3u * MESH_VERTEX_BYTES + MESH_POLYGON_BYTES);
}

TEST_F(MeshRecordTest, FreedVertexLeavesAtOnceAndIsRemovedWhenTheBatchCloses)
{
    MeshVertex* v[3] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 2)};
    VMap* positions = VMapByIndex(mesh, VMAP_POSITION, 0);
    EventLog log;
    log.AttachMesh(mesh);

    MeshBatchBegin(mesh);
    MeshFreeVertex(mesh, v[1]);
    EXPECT_EQ(MeshNumVrts(mesh), 2);
    EXPECT_EQ(MeshVrtByIndex(mesh, 0), v[0]);
    EXPECT_EQ(MeshVrtByIndex(mesh, 1), v[2]); // the dead vertex is skipped
    EXPECT_EQ(MeshVrtByIndex(mesh, 2), nullptr);
    EXPECT_EQ(MeshVrtByIndex(mesh, static_cast<uint32_t>(-1)), nullptr);
    EXPECT_TRUE(v[1]->head.sysFlags & MESH_SYS_DEAD); // the record is still there
    std::vector<MeshVertex*> dead;
    MeshEnumDeadVrts(mesh, Collect, &dead, nullptr);
    EXPECT_EQ(dead, std::vector<MeshVertex*>{v[1]});
    std::vector<MeshVertex*> live;
    MeshEnumerateVrts(mesh, 0, Collect, &live, nullptr, nullptr);
    EXPECT_EQ(live, (std::vector<MeshVertex*>{v[0], v[2]}));
    EXPECT_TRUE(log.events.empty());
    MeshBatchEnd(mesh);

    // Removed at the close, with its position, and reported once.
    EXPECT_EQ(log.Codes("mesh"), Codes{MESH_CHANGE_VERTICES});
    EXPECT_EQ(VMapNumEntries(positions), 2);
    EXPECT_EQ(MeshEnumDeadVrts(mesh, Collect, &dead, nullptr), 0);
    EXPECT_EQ(MeshVrtByIndex(mesh, 1), v[2]);

    // Outside a batch the free is its own batch.
    MeshFreeVertex(mesh, v[0]);
    EXPECT_EQ(log.Codes("mesh"), (Codes{MESH_CHANGE_VERTICES, MESH_CHANGE_VERTICES}));
    EXPECT_EQ(MeshNumVrts(mesh), 1);
}

TEST_F(MeshRecordTest, FreeingAnElementTwiceCountsOnce)
{
    MeshVertex* v = Vertex(mesh, 0);
    ASSERT_MADE(v);
    ASSERT_MADE(Vertex(mesh, 1));
    std::vector<MeshVertex*> corners = {v, Vertex(mesh, 2), Vertex(mesh, 3)};
    MeshPolygon* p = AddFace(mesh, corners);
    ASSERT_MADE(p);
    MeshBatchBegin(mesh);
    MeshFreeVertex(mesh, v);
    MeshFreeVertex(mesh, v);
    MeshFreePolygon(mesh, p);
    MeshFreePolygon(mesh, p);
    EXPECT_EQ(MeshNumVrts(mesh), 3);
    EXPECT_EQ(MeshNumPols(mesh), 0);
    MeshBatchEnd(mesh);
    EXPECT_EQ(MeshNumVrts(mesh), 3);
}

TEST_F(MeshRecordTest, ADestroyedPositionMapLeavesVerticesWithoutPositions)
{
    MeshVertex* v = Vertex(mesh, 4);
    ASSERT_MADE(v);
    VMapDestroy(VMapCreate(mesh, VMAP_POSITION));
    double p[3] = {1, 1, 1};
    EXPECT_EQ(MeshVertexPos(mesh, v, p), 0);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(MeshVertexPosV(mesh, v), nullptr);
    EXPECT_EQ(VMapCount(mesh, VMAP_POSITION), 1); // a new, empty one
}

TEST_F(MeshRecordTest, ClearLeavesExactlyThePositionMap)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2));
    VMap* positions = VMapByIndex(mesh, VMAP_POSITION, 0);
    VMapCreate(mesh, VMAP_WEIGHT);
    VMapFindPublic(mesh, VMAP_TEXTURE, "UV", 1);
    VMapCreate(mesh, VMAP_MORPH);
    ASSERT_GE(VMapXCount(mesh, nullptr), 4);
    EventLog log;
    log.AttachMesh(mesh);

    MeshClear(mesh);
    EXPECT_EQ(MeshNumVrts(mesh), 0);
    EXPECT_EQ(MeshNumPols(mesh), 0);
    EXPECT_EQ(VMapXCount(mesh, nullptr), 1);
    EXPECT_EQ(VMapXByIndex(mesh, nullptr, 0), positions);
    EXPECT_EQ(log.Codes("mesh"), Codes{MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS | MESH_CHANGE_MAPS});
    EXPECT_EQ(MeshIsEmpty(mesh), 1);
}

TEST_F(MeshRecordTest, TypeListsAndModesSelectPolygons)
{
    MeshVertex* v[4] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* face1 = AddFace(mesh, {v[0], v[1], v[2]});
    ASSERT_MADE(face1);
    MeshPolygon* face2 = AddFace(mesh, {v[0], v[2], v[3]});
    ASSERT_MADE(face2);
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 2, v, 0);
    ASSERT_MADE(curve);

    const uint32_t none[] = {0};
    const uint32_t curves[] = {POLY_CURVE, 0};
    EXPECT_TRUE(Polygons(mesh, 0, none).empty());
    EXPECT_EQ(Polygons(mesh, 0, nullptr), (std::vector<MeshPolygon*>{face1, face2, curve}));
    EXPECT_EQ(Polygons(mesh, 0, curves), std::vector<MeshPolygon*>{curve});

    // Select the faces; a mode needs all its low bits and none of its high bits.
    const uint32_t faces[] = {POLY_FACE, 0};
    MeshMarkPols(mesh, 0, 0x1000, faces, nullptr, nullptr, nullptr);
    EXPECT_EQ(Polygons(mesh, 0x1000, nullptr), (std::vector<MeshPolygon*>{face1, face2}));
    EXPECT_EQ(Polygons(mesh, 0x1000u << 16, nullptr), std::vector<MeshPolygon*>{curve});
    MeshMarkPolygon(face1, 0x1000u << 16); // clear
    EXPECT_EQ(Polygons(mesh, 0x1000, nullptr), std::vector<MeshPolygon*>{face2});

    MeshMarkVrtsOfPols(mesh, 0x1000, 0x2, nullptr);
    std::vector<MeshVertex*> marked;
    MeshEnumerateVrts(mesh, 0x2, Collect, &marked, nullptr, nullptr);
    EXPECT_EQ(marked, (std::vector<MeshVertex*>{v[0], v[2], v[3]}));

    // A test function chooses among the candidates.
    MeshMarkVrts(
        mesh, 0x2, 0x8, [](MeshVertex* vertex, void* d, void*) { return vertex == d ? 1 : 0; }, v[3],
        nullptr);
    marked.clear();
    MeshEnumerateVrts(mesh, 0x8, Collect, &marked, nullptr, nullptr);
    EXPECT_EQ(marked, std::vector<MeshVertex*>{v[3]});
}

TEST_F(MeshRecordTest, EnumerationStopsOnAResultOrAtTheMonitorsRequest)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 3));
    int seen = 0;
    auto stopAtThird = [](MeshVertex*, void* d, void*) { return ++*static_cast<int*>(d) == 3 ? 42 : 0; };
    EXPECT_EQ(MeshEnumerateVrts(mesh, 0, stopAtThird, &seen, nullptr, nullptr), 42);
    EXPECT_EQ(seen, 3);

    TestMonitor* monitor = NewMonitor(2);
    std::vector<MeshVertex*> visited;
    EXPECT_EQ(MeshEnumerateVrts(mesh, 0, Collect, &visited, nullptr, &monitor->ifc), 1);
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_EQ(monitor->calls.load(), 2);
    delete monitor;
}

// --- Threaded enumeration ----------------------------------------------------------------

void* KeepEven(MeshPolygon* polygon, void* data1, void*)
{
    auto* all = static_cast<std::vector<MeshPolygon*>*>(data1);
    const auto at = std::find(all->begin(), all->end(), polygon) - all->begin();
    return at % 2 == 0 ? polygon : nullptr;
}

struct Gathered
{
    std::vector<void*> results;
    std::set<std::thread::id> threads;
};

void Gather(void* result, void*, void* data2)
{
    auto* g = static_cast<Gathered*>(data2);
    g->results.push_back(result);
}

TEST(MeshThreadedTest, ThreadedWalkVisitsThePlainSelectionForEveryProcessorCount)
{
    for (int processors : {1, 2, 4}) {
        SCOPED_TRACE(processors);
        ZEZE_ProcessorCountOverride(processors);
        ASSERT_EQ(PolyTypeStartup(), 1);
        Mesh* mesh = MeshCreate();
        ASSERT_MADE(mesh);
        ASSERT_NO_FATAL_FAILURE(MeshTest::QuadStrip(mesh, 40));
        int counter = 0; // two of every three
        MeshMarkPols(
            mesh, 0, 0x1, nullptr, [](MeshPolygon*, void* n, void*) { return ++*static_cast<int*>(n) % 3; },
            &counter, nullptr);
        std::vector<MeshPolygon*> all = Polygons(mesh, 0, nullptr);
        std::vector<MeshPolygon*> selected = Polygons(mesh, 0x1, nullptr);
        ASSERT_EQ(selected.size(), 27u);

        Gathered gathered;
        EXPECT_EQ(MeshEnumPolsThreaded(mesh, 0x1, nullptr, KeepEven, Gather, &all, &gathered, nullptr), 0);
        std::multiset<void*> expected;
        size_t nulls = 0;
        for (MeshPolygon* p : selected) {
            if (void* r = KeepEven(p, &all, nullptr))
                expected.insert(r);
            else
                ++nulls;
        }
        std::multiset<void*> got;
        size_t gotNulls = 0;
        for (void* r : gathered.results) {
            if (r)
                got.insert(r);
            else
                ++gotNulls;
        }
        EXPECT_EQ(got, expected);
        // One processor walks on the calling thread and collects null results too.
        EXPECT_EQ(gotNulls, processors == 1 ? nulls : 0u);

        std::vector<MeshVertex*> vertices;
        MeshEnumerateVrts(mesh, 0, Collect, &vertices, nullptr, nullptr);
        std::atomic<int> visits{0};
        MeshEnumVrtsThreaded(
            mesh, 0,
            [](MeshVertex*, void* n, void*) -> void* {
                static_cast<std::atomic<int>*>(n)->fetch_add(1);
                return nullptr;
            },
            nullptr, &visits, nullptr, nullptr);
        EXPECT_EQ(visits.load(), static_cast<int>(vertices.size()));

        MeshDestroy(mesh);
        PolyTypeShutdown();
    }
    ZEZE_ProcessorCountOverride(0);
}

struct Blocking
{
    std::atomic<int> visited{0};
    std::atomic<int> active{0};
    std::atomic<bool> released{false};
};

void* BlockUntilReleased(MeshVertex*, void* data1, void*)
{
    auto* b = static_cast<Blocking*>(data1);
    b->active++;
    // Every slice finishes its first element at once, so that progress is
    // counted and the monitor is asked.
    if (b->visited++ >= 4)
        while (!b->released.load())
            std::this_thread::yield();
    b->active--;
    return nullptr;
}

TEST(MeshThreadedTest, MonitorStopWaitsForTheSlices)
{
    ZEZE_ProcessorCountOverride(4);
    ASSERT_EQ(PolyTypeStartup(), 1);
    Mesh* mesh = MeshCreate();
    ASSERT_MADE(mesh);
    ASSERT_NO_FATAL_FAILURE(MeshTest::QuadStrip(mesh, 200));

    Blocking blocking;
    TestMonitor* monitor = NewMonitor(1);
    monitor->released = &blocking.released;
    EXPECT_EQ(MeshEnumVrtsThreaded(mesh, 0, BlockUntilReleased, nullptr, &blocking, nullptr, &monitor->ifc),
              1);
    // Nothing runs on once the call has returned, and the walk was cut short.
    EXPECT_EQ(blocking.active.load(), 0);
    const int visited = blocking.visited.load();
    std::this_thread::yield();
    EXPECT_EQ(blocking.visited.load(), visited);
    EXPECT_LT(visited, MeshNumVrts(mesh));
    delete monitor;

    MeshDestroy(mesh);
    PolyTypeShutdown();
    ZEZE_ProcessorCountOverride(0);
}

} // namespace
