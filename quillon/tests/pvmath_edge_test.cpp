// The edge table: records found from either order, full builds and lazy
// validations, the edges of each polygon type, refreshes after a deletion,
// visibility and marks, failed record creation, and threads each with
// their own caches.
#include <algorithm>
#include <atomic>
#include <barrier>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sollum/ckpt.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>

#include "fault_points.h"
#include "pvmath_fixture.h"

namespace {

class EdgeTest : public PolyGeomTest
{
protected:
    // A grid of 2 x 2 quads over 3 x 3 vertices (12 edges).
    std::vector<MeshVertex*> Grid(std::vector<MeshPolygon*>* quads = nullptr) { return GridOn(mesh, quads); }
    // side x side quads: 2 side (side + 1) edges.
    static std::vector<MeshVertex*> GridOn(Mesh* on, std::vector<MeshPolygon*>* quads = nullptr, int side = 2)
    {
        return QuadGrid(on, side, quads);
    }

    // Whether every vertex and polygon was made (a test stops where one was not).
    static bool Made(const std::vector<MeshVertex*>& v, const std::vector<MeshPolygon*>& polygons = {})
    {
        return std::find(v.begin(), v.end(), nullptr) == v.end()
            && std::find(polygons.begin(), polygons.end(), nullptr) == polygons.end();
    }

    static std::vector<std::pair<MeshVertex*, MeshVertex*>> Pairs(MeshPolygon* p)
    {
        std::vector<std::pair<MeshVertex*, MeshVertex*>> out;
        PolygonEnumerateEdges(
            p,
            [](MeshPolygon*, MeshVertex* a, MeshVertex* b, void* user) {
                static_cast<std::vector<std::pair<MeshVertex*, MeshVertex*>>*>(user)->push_back({a, b});
                return 0;
            },
            &out);
        return out;
    }

    // The number of distinct vertex pairs among the table's records.
    static size_t DistinctPairs(MeshEdgeTable* table)
    {
        std::set<std::pair<MeshVertex*, MeshVertex*>> pairs;
        for (MeshEdge* e = MeshIterateEdges(table, nullptr); e; e = MeshIterateEdges(table, e))
            pairs.insert(std::minmax(e->vrt0, e->vrt1));
        return pairs.size();
    }
};

TEST_F(EdgeTest, OneRecordPerPairMadeOnDemandOrAllAtOnce)
{
    const std::vector<MeshVertex*> v = Grid();
    ASSERT_TRUE(Made(v));
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(MeshNumEdges(mesh, table), 0);
    EXPECT_EQ(MeshEdgeTableState(table), static_cast<uint32_t>(MESH_EDGES_BUILT));

    MeshEdge* e = MeshGetEdge(mesh, table, v[4], v[1]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(MeshGetEdge(mesh, table, v[1], v[4]), e);
    EXPECT_EQ(e->vrt0, v[4]);
    EXPECT_EQ(MeshNumEdges(mesh, table), 1);
    EXPECT_EQ(MeshGetPolyEdge(mesh, table, v[0], v[4]), nullptr); // a diagonal
    EXPECT_EQ(MeshNumEdges(mesh, table), 1);

    EXPECT_EQ(MeshEdgesAllocate(mesh), table);
    EXPECT_EQ(MeshNumEdges(mesh, table), 12);
    EXPECT_EQ(MeshEdgeTableState(table), static_cast<uint32_t>(MESH_EDGES_BUILT | MESH_EDGES_COMPLETE));
    EXPECT_EQ(MeshGetEdge(mesh, table, v[1], v[4]), e); // kept
    EXPECT_EQ(MeshEdgesValidate(mesh), table);
    EXPECT_EQ(MeshNumEdges(mesh, table), 12);

    // Iteration and indices see every record once.
    std::set<MeshEdge*> iterated, indexed;
    for (MeshEdge* it = MeshIterateEdges(table, nullptr); it; it = MeshIterateEdges(table, it))
        iterated.insert(it);
    for (int i = 0; MeshGetEdgeByIndex(mesh, table, i); ++i)
        indexed.insert(MeshGetEdgeByIndex(mesh, table, i));
    EXPECT_EQ(iterated.size(), 12u);
    EXPECT_EQ(iterated, indexed);

    // Freeing posts 0x150000 and leaves a table that must be filled again.
    EventLog log;
    log.AttachMesh(mesh);
    MeshEdgesFree(table);
    EXPECT_EQ(log.Codes("mesh"), (std::vector<uint32_t>{0x150000}));
    EXPECT_EQ(MeshNumEdges(mesh, table), 0);
    EXPECT_EQ(MeshEdgesAllocate(mesh), table);
    EXPECT_EQ(MeshNumEdges(mesh, table), 12);
}

TEST_F(EdgeTest, EdgesOfEachPolygonType)
{
    struct Case
    {
        uint32_t type;
        int vertices;
        uint16_t flags;
        std::vector<std::pair<int, int>> edges;
    };
    const Case cases[] = {
        {POLY_FACE, 4, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {POLY_FACE, 2, 0, {{0, 1}, {1, 0}}},
        {POLY_FACE, 1, 0, {}},
        {POLY_CURVE, 6, 3, {{1, 2}, {2, 3}, {3, 4}}},
        {POLY_CURVE, 6, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {POLY_BEZIER, 7, 0, {{0, 3}, {3, 6}}},
        {POLY_BEZIER, 3, 0, {}},
    };
    for (const Case& c : cases) {
        Mesh* m = MeshCreate(); // left at a failed step, the last stop destroys it
        ASSERT_MADE(m);
        std::vector<MeshVertex*> v;
        for (int i = 0; i < c.vertices; ++i)
            v.push_back(Vertex(m, i, i % 2));
        ASSERT_TRUE(Made(v));
        MeshPolygon* p = MeshNewPolygon(m, PolyTypeCodeLookup(c.type), c.vertices, v.data(), 0);
        ASSERT_MADE(p);
        p->head.sysFlags = static_cast<uint16_t>(p->head.sysFlags | c.flags);
        std::vector<std::pair<MeshVertex*, MeshVertex*>> want;
        for (auto [a, b] : c.edges)
            want.push_back({v[a], v[b]});
        EXPECT_EQ(Pairs(p), want) << c.vertices;

        MeshEdgeTable* table = MeshEdgesValidate(m);
        ASSERT_MADE(table);
        int n = -1;
        MeshEdge** list = MeshPolyEdgeList(m, table, p, &n);
        ASSERT_EQ(n, static_cast<int>(want.size()));
        EXPECT_EQ(list == nullptr, c.vertices < 2);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(list[i]->vrt0, want[c.vertices == 2 ? 0 : i].first);
            EXPECT_EQ(MeshEdgePolygonIndex(list[i], p), c.vertices == 2 ? 0 : i);
            EXPECT_EQ(MeshEdgePolyCount(list[i]), 1);
            EXPECT_EQ(MeshEdgeCommonPolygon(list[i]), p);
        }
        if (c.vertices == 2) {
            EXPECT_EQ(list[0], list[1]);
        }
        MeshDestroy(m);
    }
}

TEST_F(EdgeTest, ARefreshDropsOnlyEdgesWhoseVerticesStoppedBeingNeighbours)
{
    std::vector<MeshPolygon*> quads;
    const std::vector<MeshVertex*> v = Grid(&quads);
    ASSERT_TRUE(Made(v, quads));
    MeshEdgeTable* table = MeshEdgesAllocate(mesh); // a full build
    ASSERT_MADE(table);
    EXPECT_EQ(MeshNumEdges(mesh, table), 12);
    for (MeshVertex* vertex : v)
        EXPECT_TRUE(vertex->head.marks & 0x80);
    MeshEdge* shared = MeshGetEdge(mesh, table, v[1], v[4]);
    MeshEdge* border = MeshGetEdge(mesh, table, v[0], v[1]);
    MeshMarkEdge(shared, 0x1);
    MeshMarkEdge(border, 0x1);
    EXPECT_EQ(MeshEdgePolygonIndex(shared, quads[1]), 3);
    EXPECT_EQ(MeshEdgeIsReverse(v[1], v[4], quads[0]), 0);
    EXPECT_EQ(MeshEdgeIsReverse(v[1], v[4], quads[1]), 1);
    EXPECT_EQ(MeshEdgePolygonIndex(shared, quads[3]), 4); // not its edge
    EXPECT_EQ(MeshEdgeIsReverse(v[1], v[4], quads[3]), 0);
    ASSERT_EQ(MeshEdgePolyCount(shared), 2);
    MeshPolygon* byIndex[2] = {MeshEdgePolyByIndex(shared, 0), MeshEdgePolyByIndex(shared, 1)};
    int* at1 = MeshEdgeVPIndex(shared, v[1]);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(byIndex[i]->vertexList[at1[i]], v[1]);
    EXPECT_EQ(MeshEdgeVPIndex(shared, v[0]), nullptr);

    // Removing quad 1 ends the edges v1-v2 and v2-v5; v4-v5 stays in quad 3.
    MeshFreePolygon(mesh, quads[1]);
    EXPECT_EQ(MeshEdgesValidate(mesh), table);
    EXPECT_EQ(MeshNumEdges(mesh, table), 10);
    EXPECT_EQ(MeshGetEdge(mesh, table, v[4], v[1]), shared);
    EXPECT_EQ(MeshGetEdge(mesh, table, v[1], v[0]), border);
    EXPECT_EQ(shared->marks & 0x1, 0x1);
    EXPECT_EQ(border->marks & 0x1, 0x1);
    EXPECT_EQ(MeshEdgePolyCount(shared), 1);
    EXPECT_EQ(MeshNumEdges(mesh, table), 10);
    EXPECT_EQ(MeshGetPolyEdge(mesh, table, v[1], v[2]), nullptr);
}

TEST_F(EdgeTest, VisibilityAndMarks)
{
    std::vector<MeshPolygon*> quads;
    const std::vector<MeshVertex*> v = Grid(&quads);
    ASSERT_TRUE(Made(v, quads));
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    ASSERT_MADE(table);
    MeshEdge* shared = MeshGetEdge(mesh, table, v[1], v[4]);
    MeshEdge* loose = MeshGetEdge(mesh, table, v[0], v[8]); // no polygon
    ASSERT_MADE(shared);
    ASSERT_MADE(loose);
    EXPECT_EQ(MeshEdgeIsHidden(shared), 0);
    EXPECT_EQ(MeshEdgeIsHidden(loose), 0);
    EXPECT_EQ(MeshEdgeIsHidden(nullptr), 1);

    MeshMarkPolygon(quads[0], MESH_MARK_HIDE);
    EXPECT_EQ(MeshEdgeIsHidden(shared), 0);
    EXPECT_EQ(MeshEdgeVisiblePolyCount(shared), 1);
    EXPECT_EQ(MeshEdgeVisiblePolyByIndex(shared, 0), quads[1]);
    EXPECT_EQ(MeshEdgeVisiblePolyByIndex(shared, 1), nullptr);
    MeshMarkPolygon(quads[1], MESH_MARK_HIDE);
    EXPECT_EQ(MeshEdgeIsHidden(shared), 1);
    EXPECT_EQ(MeshEdgeVisiblePolyByIndex(shared, 0), nullptr);
    MeshMarkPolygon(quads[0], MESH_MARK_HIDE << 16);
    MeshMarkPolygon(quads[1], MESH_MARK_HIDE << 16);

    MeshMarkVertex(v[8], MESH_MARK_HIDE);
    MeshEdge* hiddenEnd = MeshGetEdge(mesh, table, v[7], v[8]);
    ASSERT_MADE(hiddenEnd);
    EXPECT_EQ(MeshEdgeIsHidden(hiddenEnd), 1);
    int n = 0;
    MeshEdge** all = MeshVertexEdgeList(mesh, table, v[7], &n);
    EXPECT_EQ(n, 3);
    std::set<MeshEdge*> allSet(all, all + n);
    MeshEdge** visible = MeshVertVisibleEdgeList(mesh, table, v[7], &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::set<MeshEdge*>(visible, visible + n).count(hiddenEnd), 0u);
    EXPECT_EQ(allSet.count(hiddenEnd), 1u);
    MeshMarkVertex(v[8], MESH_MARK_HIDE << 16);

    // Edges of the selected vertices: an edge already marked keeps its
    // vertices as they were.
    for (int i : {0, 1, 3})
        MeshMarkVertex(v[i], 0x1);
    MeshEdge* done = MeshGetEdge(mesh, table, v[0], v[1]);
    ASSERT_MADE(done);
    MeshMarkEdge(done, 0x2);
    EXPECT_EQ(MeshMarkEdgesOfVrts(mesh, 0x1, 0x2), 0);
    MeshEdge* side = MeshGetEdge(mesh, table, v[0], v[3]);
    ASSERT_MADE(side);
    EXPECT_EQ(side->marks & 0x2, 0x2);
    EXPECT_EQ(v[0]->head.marks & 0x2, 0x2); // through v0-v3
    EXPECT_EQ(v[1]->head.marks & 0x2, 0);   // only v0-v1 reaches it, already marked
    EXPECT_EQ(shared->marks & 0x2, 0);

    // Polygons of marked edges, edges of marked polygons.
    MeshMarkPolsOfEdges(table, 0x2, 0x4);
    EXPECT_EQ(quads[0]->head.marks & 0x4, 0x4);
    EXPECT_EQ(quads[1]->head.marks & 0x4, 0);
    EXPECT_EQ(MeshMarkEdgesOfPols(mesh, 0x4, 0x8), 0);
    int count = 0;
    for (MeshEdge* it = MeshIterateEdges(table, nullptr); it; it = MeshIterateEdges(table, it))
        count += (it->marks & 0x8) ? 1 : 0;
    EXPECT_EQ(count, 4);
    MeshMarkVrtsOfEdges(table, 0x8, 0x10);
    EXPECT_EQ(v[4]->head.marks & 0x10, 0x10);
    EXPECT_EQ(v[8]->head.marks & 0x10, 0);
}

// Each allocation of a full build fails in turn, of a new table (2 x 2
// quads) and of one that already holds 100 records made on demand (8 x 8
// quads, 144 edges: the hash grows past 104 records). The failure reaches
// the caller (but for the hash's growth, which an add survives: the build
// completes on the smaller hash), no record is half made or freed while in
// the hash, the records made before keep their address, and the next full
// build completes the table without doubles.
// With no frame open, an edge list (of a polygon, of a vertex, of its
// visible edges) that cannot be had whole (the list or one of its edges not
// made) is answered as none, never with holes.
TEST_F(EdgeTest, PolygonEdgeListIsWholeOrNone)
{
    using ListFn = MeshEdge** (*)(Mesh*, MeshEdgeTable*, MeshPolygon*, int*);
    const struct
    {
        const char* name;
        ListFn list;
        int edges;
    } cases[] = {
        {"polygon",
         [](Mesh* m, MeshEdgeTable* t, MeshPolygon* p, int* n) { return MeshPolyEdgeList(m, t, p, n); }, 4},
        {"vertex", // the centre vertex of the grid: four neighbours
         [](Mesh* m, MeshEdgeTable* t, MeshPolygon* p, int* n) {
             return MeshVertexEdgeList(m, t, p->vertexList[2], n);
         },
         4},
        {"visible",
         [](Mesh* m, MeshEdgeTable* t, MeshPolygon* p, int* n) {
             return MeshVertVisibleEdgeList(m, t, p->vertexList[2], n);
         },
         4},
    };
    for (const auto& c : cases)
        for (long k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << ", allocation " << k);
            Mesh* fresh = MeshCreate();
            ASSERT_NE(fresh, nullptr);
            std::vector<MeshPolygon*> quads;
            GridOn(fresh, &quads);
            MeshChangeEvent(fresh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
            MeshEdgeTable* lazy = MeshEdgesValidate(fresh);
            if (quads.size() != 4u || !quads[0] || !lazy) {
                MeshDestroy(fresh);
                FAIL() << "the grid or its edge table was not made";
            }
            int n = -1;
            MeshEdge** list;
            bool fired;
            {
                FaultPoints faults(FaultKind::Alloc, k);
                list = c.list(fresh, lazy, quads[0], &n);
                fired = FaultPoints::fired();
            }
            if (list) {
                ASSERT_EQ(n, c.edges);
                for (int i = 0; i < n; ++i)
                    EXPECT_NE(list[i], nullptr) << i;
            } else {
                EXPECT_TRUE(fired);
                EXPECT_EQ(n, 0);
            }
            MeshDestroy(fresh);
            if (!fired)
                break;
        }
}

TEST_F(EdgeTest, AFailedBuildLeavesATableTheNextBuildCompletes)
{
    for (int side : {2, 8}) {
        const int edges = 2 * side * (side + 1);
        int survived = 0; // failed allocations the build completed without
        for (long k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << side << " x " << side << ", allocation " << k);
            Mesh* fresh = MeshCreate();
            ASSERT_NE(fresh, nullptr);
            const std::vector<MeshVertex*> v = GridOn(fresh, nullptr, side);
            MeshChangeEvent(fresh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
            std::vector<MeshEdge*> before;
            if (side == 8) {
                MeshEdgeTable* lazy = MeshEdgesValidate(fresh);
                for (size_t i = 0; MeshNumEdges(fresh, lazy) < 100; ++i) {
                    int n = 0;
                    MeshEdge** list = MeshVertexEdgeList(fresh, lazy, v[i], &n);
                    before.insert(before.end(), list, list + n);
                }
                std::sort(before.begin(), before.end());
                before.erase(std::unique(before.begin(), before.end()), before.end());
            }
            ZTresult code;
            bool fired;
            {
                FaultPoints faults(FaultKind::Alloc, k);
                code = CkptBoundary([&] { MeshEdgesAllocate(fresh); });
                fired = FaultPoints::fired();
            }
            if (fired && code == ZTe_OK)
                ++survived;
            else
                EXPECT_EQ(code, fired ? ZTe_OUTOFMEMORY : ZTe_OK);
            MeshEdgeTable* table = MeshEdgesAllocate(fresh);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(MeshNumEdges(fresh, table), edges);
            EXPECT_EQ(DistinctPairs(table), static_cast<size_t>(edges));
            for (MeshEdge* e : before)
                EXPECT_EQ(MeshGetEdge(fresh, table, e->vrt1, e->vrt0), e);
            MeshDestroy(fresh);
            if (!fired) {
                EXPECT_GT(k, 1);
                break;
            }
        }
        EXPECT_EQ(survived, side == 8 ? 1 : 0);
    }
}

// A mesh its caller left alive when the modules stop (a test that stopped
// at a failed step), with an edge table and vertex links whose clean-up
// visits its vertices: the last stop destroys it first, reads nothing it
// freed and leaves nothing behind; the next start begins with no mesh.
TEST_F(EdgeTest, TheLastStopDestroysAMeshLeftAlive)
{
    Mesh* left = MeshCreate();
    ASSERT_MADE(left);
    std::vector<MeshPolygon*> quads;
    GridOn(left, &quads);
    ASSERT_EQ(quads.size(), 4u);
    ASSERT_MADE(quads[0]);
    MeshEdgeTable* table = MeshEdgesValidate(left);
    ASSERT_MADE(table);
    int n = 0;
    ASSERT_MADE(MeshPolyEdgeList(left, table, quads[0], &n));
    MeshDestroy(mesh);
    mesh = nullptr;
    PolyTypeShutdown();
    VMathShutdown();

    ASSERT_EQ(PolyTypeStartup(), 1);
    ASSERT_EQ(VMathStartup(), 1);
    int meshes = 0;
    MeshEnumMeshes(
        [](void* count, Mesh*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &meshes);
    EXPECT_EQ(meshes, 0);
    mesh = MeshCreate();
    ASSERT_MADE(mesh);
}

// The lazy switch, the edge-polygon cache, the visible-edge list and the
// iteration cursor belong to each thread: threads working on their own
// meshes at the same time each get their own answers.
TEST_F(EdgeTest, ThreadsKeepTheirOwnEdgeCaches)
{
    constexpr int kThreads = 4;
    struct Work
    {
        Mesh* mesh;
        std::vector<MeshVertex*> v;
        std::vector<MeshPolygon*> quads;
    };
    std::vector<Work> work(kThreads);
    for (Work& w : work) {
        w.mesh = MeshCreate();
        ASSERT_NE(w.mesh, nullptr);
        w.v = GridOn(w.mesh, &w.quads);
        ASSERT_TRUE(Made(w.v, w.quads));
        MeshChangeEvent(w.mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        ASSERT_NE(MeshICValidate(w.mesh), nullptr);
        ASSERT_NE(MeshEdgesValidate(w.mesh), nullptr);
    }
    std::atomic<int> wrong{0};
    std::barrier<> start(kThreads);
    auto body = [&](Work* w, int index) {
        start.arrive_and_wait();
        for (int round = 0; round < 40; ++round) {
            // Odd threads fill their tables, even ones stay lazy.
            MeshEdgeTable* table = index % 2 ? MeshEdgesAllocate(w->mesh) : MeshEdgesValidate(w->mesh);
            MeshEdge* shared = table ? MeshGetEdge(w->mesh, table, w->v[1], w->v[4]) : nullptr;
            if (!shared) { // no frame on a worker: a failure answers null
                ++wrong;
                continue;
            }
            const int count = MeshEdgePolyCount(shared);
            MeshPolygon** list = MeshEdgePolyList(shared);
            int n = 0;
            MeshEdge** visible = MeshVertVisibleEdgeList(w->mesh, table, w->v[4], &n);
            bool right = count == 2 && n == 4;
            for (int i = 0; right && i < count; ++i)
                right = std::count(w->quads.begin(), w->quads.end(), list[i]) == 1;
            for (int i = 0; right && i < n; ++i)
                right = visible[i]->vrt0 == w->v[4] || visible[i]->vrt1 == w->v[4];
            int walked = 0;
            for (MeshEdge* e = MeshIterateEdges(table, nullptr); e; e = MeshIterateEdges(table, e))
                ++walked;
            right = right && walked == MeshNumEdges(w->mesh, table) && (index % 2 == 0 || walked == 12);
            if (!right)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(body, &work[i], i);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < kThreads; ++i) {
        // A lazy thread made only the records it asked for.
        MeshEdgeTable* table = MeshEdgesValidate(work[i].mesh);
        if (table) {
            EXPECT_EQ(MeshNumEdges(work[i].mesh, table), i % 2 ? 12 : 4) << i;
        }
        MeshDestroy(work[i].mesh);
    }
}

} // namespace
