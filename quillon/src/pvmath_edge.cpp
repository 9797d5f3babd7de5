// pvmath_edge.cpp -- the metadata kind "edges": the edge table of a mesh,
// edges found or made on demand, the polygons of an edge, visibility and
// marks.
//
// Sections: records and the hash; the thread's caches; the edges of a
// polygon; building and refreshing; the kind; public functions.
//
// The hash keys on a symmetric mix of the two vertex addresses, so both
// orders of a pair find one bucket. The lazy mode switch, the edge-polygon
// cache, the visible-edge list and the iteration cursor belong to the
// calling thread; the caches grow past their usual sizes (1152 polygons of
// an edge, 64 visible edges of a vertex). A generation count, raised when a
// table is made, validated, completed, emptied or freed, tells a thread's
// edge-polygon cache that its edge may be gone.
#include <string.h>

#include <atomic>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/math.h>

#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

struct MeshEdgeTable
{
    HashTable* hash;
    uint32_t state;
    Mesh* mesh;
};

namespace {

constexpr uint16_t kHidden = MESH_MARK_HIDE;
constexpr uint16_t kStale = 0x8000;
constexpr uint16_t kVisited = 0x80;

MeshMetaKind* s_edgeKind;

// --- Records and the hash -----------------------------------------------------------------

uint64_t Mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

uint32_t PairKey(const MeshVertex* a, const MeshVertex* b)
{
    const uint64_t h = Mix(reinterpret_cast<uintptr_t>(a)) + Mix(reinterpret_cast<uintptr_t>(b));
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t EdgeHash(const void* element)
{
    const auto* e = static_cast<const MeshEdge*>(element);
    return PairKey(e->vrt0, e->vrt1);
}

bool Hidden(const MeshElement& head)
{
    return (head.marks & kHidden) != 0;
}

MeshEdge* Find(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    for (auto* e = static_cast<MeshEdge*>(HashLookup(table->hash, PairKey(a, b))); e; e = e->next)
        if ((e->vrt0 == a && e->vrt1 == b) || (e->vrt0 == b && e->vrt1 == a))
            return e;
    return nullptr;
}

void FreeEdge(void* element)
{
    FreeHeap(element, sizeof(MeshEdge));
}

// --- The thread's caches ----------------------------------------------------------------------

std::atomic<uint64_t> s_generation{1};
thread_local bool t_lazy = true;

struct EdgePolyCache
{
    MeshEdge* edge = nullptr;
    uint64_t generation = 0;
    std::vector<MeshPolygon*> polygons;
    std::vector<int> index0;
    std::vector<int> index1;
};
thread_local EdgePolyCache t_polyCache;
thread_local std::vector<MeshEdge*> t_visible;
thread_local HashCursor t_cursor;

void EmptyPolyCaches()
{
    s_generation.fetch_add(1, std::memory_order_relaxed);
}

// --- The edges of a polygon -------------------------------------------------------------------

template <class Fn>
int ForPolygonEdges(MeshPolygon* polygon, Fn&& fn)
{
    const uint32_t flags = MeshPolygonTypeFlags(polygon);
    MeshVertex** v = polygon->vertexList;
    if (flags & POLYTYPE_SURFACE) {
        for (int i = 0; i < polygon->vertexCount && polygon->vertexCount >= 2; ++i)
            if (const int r = fn(v[i], v[(i + 1) % polygon->vertexCount]))
                return r;
        return 0;
    }
    if (!(flags & POLYTYPE_CURVE))
        return 0;
    const uint32_t code = MeshPolygonTypeCode(polygon);
    if (code == POLY_BEZIER) {
        for (int i = 0; i < polygon->vertexCount - 3; i += 3)
            if (const int r = fn(v[i], v[i + 3]))
                return r;
        return 0;
    }
    int first = 0, trailing = 0;
    if (code == POLY_CURVE) {
        first = polygon->head.sysFlags & 1;
        trailing = (polygon->head.sysFlags >> 1) & 1;
    }
    for (int i = first; i <= polygon->vertexCount - 2 - trailing; ++i)
        if (const int r = fn(v[i], v[i + 1]))
            return r;
    return 0;
}

bool Joins(MeshVertex* a, MeshVertex* b, const MeshEdge* e)
{
    return (a == e->vrt0 && b == e->vrt1) || (a == e->vrt1 && b == e->vrt0);
}

int LastIndex(const MeshPolygon* polygon, const MeshVertex* vertex)
{
    for (int i = polygon->vertexCount - 1; i >= 0; --i)
        if (polygon->vertexList[i] == vertex)
            return i;
    return -1;
}

MeshPolygon* CommonPolygon(MeshVertex* a, MeshVertex* b)
{
    MeshIC* ic = MeshICValidate(a->head.mesh);
    if (!ic)
        return nullptr;
    int count = 0;
    MeshPolygon** list = MeshICPolygonList(ic, a, &count);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = list[i];
        if (Hidden(p->head))
            continue;
        const int n = p->vertexCount;
        const int step = MeshPolygonTypeCode(p) == POLY_BEZIER ? 3 : 1;
        for (int j = 0; j < n; ++j) {
            if (p->vertexList[j] != b)
                continue;
            if (p->vertexList[((j - step) % n + n) % n] == a || p->vertexList[(j + step) % n] == a)
                return p;
        }
    }
    return nullptr;
}

EdgePolyCache& PolysOf(MeshEdge* edge)
{
    EdgePolyCache& c = t_polyCache;
    const uint64_t generation = s_generation.load(std::memory_order_relaxed);
    if (c.edge == edge && c.generation == generation)
        return c;
    c.edge = nullptr;
    c.polygons.clear();
    c.index0.clear();
    c.index1.clear();
    MeshIC* ic = MeshICValidate(edge->vrt0->head.mesh);
    int count = 0;
    MeshPolygon** list = ic ? MeshICPolygonList(ic, edge->vrt0, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = list[i];
        if (!ForPolygonEdges(p, [&](MeshVertex* a, MeshVertex* b) { return Joins(a, b, edge) ? 1 : 0; }))
            continue;
        c.polygons.push_back(p);
        c.index0.push_back(LastIndex(p, edge->vrt0));
        c.index1.push_back(LastIndex(p, edge->vrt1));
    }
    c.edge = edge;
    c.generation = generation;
    return c;
}

// --- Building and refreshing ----------------------------------------------------------------

// The record is whole before it enters the hash; the add cannot fail (a
// growth that cannot be had leaves the hash at its size), so a record in the
// hash is never freed by a failure.
MeshEdge* NewEdge(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    MeshEdge* made = CkptInner<MeshEdge*>(nullptr, [&] {
        auto* e = static_cast<MeshEdge*>(StdAlloc(sizeof(MeshEdge)));
        CkptArm2PS(0, StdFreeArm, e, sizeof(MeshEdge));
        e->vrt0 = a;
        e->vrt1 = b;
        if (Hidden(a->head) && Hidden(b->head))
            e->marks = kHidden;
        e->polygon = CommonPolygon(a, b);
        return e;
    });
    if (made)
        HashAdd(table->hash, made);
    return made;
}

MeshEdge* FindOrMake(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    if (MeshEdge* e = Find(table, a, b))
        return e;
    return NewEdge(table, a, b);
}

void BuildAll(MeshEdgeTable* table, Mesh* mesh, MeshIC* ic)
{
    MeshMarkVrts(mesh, 0, static_cast<uint32_t>(kVisited) << 16, nullptr, nullptr, nullptr);
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        int count = 0;
        MeshVertex** list = MeshICVertexList(ic, v, &count);
        for (int i = 0; i < count; ++i)
            if (!(list[i]->head.marks & kVisited))
                NewEdge(table, v, list[i]);
        v->head.marks |= kVisited;
    });
}

void RefreshCollect(void* user, void* element)
{
    auto* e = static_cast<MeshEdge*>(element);
    if (e->state & kStale)
        static_cast<std::vector<MeshEdge*>*>(user)->push_back(e);
}

void MarkStale(void*, void* element)
{
    static_cast<MeshEdge*>(element)->state |= kStale;
}

void Refresh(MeshEdgeTable* table, Mesh* mesh, MeshIC* ic)
{
    HashEnumerate(table->hash, MarkStale, nullptr);
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        int count = 0;
        MeshVertex** list = MeshICVertexList(ic, v, &count);
        for (int i = 0; i < count; ++i) {
            if (MeshEdge* e = Find(table, v, list[i])) {
                e->polygon = CommonPolygon(e->vrt0, e->vrt1);
                e->state &= static_cast<uint16_t>(~kStale);
                if (Hidden(e->vrt0->head) && Hidden(e->vrt1->head))
                    e->marks |= kHidden;
                else
                    e->marks &= static_cast<uint16_t>(~kHidden);
            } else if (!t_lazy) {
                NewEdge(table, v, list[i]);
            }
        }
    });
    std::vector<MeshEdge*> dead;
    HashEnumerate(table->hash, RefreshCollect, &dead);
    for (MeshEdge* e : dead) {
        HashRemove(table->hash, e);
        FreeEdge(e);
    }
}

// Steps of a validation: build when new, refresh when built.
void Update(MeshEdgeTable* table, Mesh* mesh)
{
    MeshIC* ic = MeshICValidate(mesh);
    table->state &= ~static_cast<uint32_t>(MESH_EDGES_COMPLETE);
    EmptyPolyCaches();
    if (!(table->state & MESH_EDGES_BUILT)) {
        if (!t_lazy && ic)
            BuildAll(table, mesh, ic);
        table->state = MESH_EDGES_BUILT;
    } else if (ic) {
        Refresh(table, mesh, ic);
    }
    EmptyPolyCaches();
}

// --- The kind -----------------------------------------------------------------------------------

void* EdgeCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* table = static_cast<MeshEdgeTable*>(StdAlloc(sizeof(MeshEdgeTable)));
        CkptArm2PS(0, StdFreeArm, table, sizeof(MeshEdgeTable));
        table->hash = HashCreate(EdgeHash);
        table->mesh = mesh;
        EmptyPolyCaches();
        return static_cast<void*>(table);
    });
}

void EdgeDestroy(void* data)
{
    auto* table = static_cast<MeshEdgeTable*>(data);
    HashFlush(table->hash, FreeEdge);
    HashDestroy(table->hash);
    FreeHeap(table, sizeof(MeshEdgeTable));
    EmptyPolyCaches();
}

int EdgeValidate(void* data, Mesh* mesh, uint32_t)
{
    Update(static_cast<MeshEdgeTable*>(data), mesh);
    return 1;
}

const MeshMetaHandlers kEdgeHandlers = {EdgeCreate, EdgeDestroy, EdgeValidate, nullptr, 0};

MeshEdgeTable* LazyTable(Mesh* mesh)
{
    t_lazy = true;
    return static_cast<MeshEdgeTable*>(MeshMetaValidate(s_edgeKind, mesh));
}

} // namespace

MeshEdge* PVMathEdgeFind(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    return Find(table, a, b);
}

HashTable* PVMathEdgeHash(MeshEdgeTable* table)
{
    return table->hash;
}

uint64_t PVMathEdgeGeneration(void)
{
    return s_generation.load(std::memory_order_relaxed);
}

const MeshMetaHandlers* PVMathEdgeHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "edges") != 0)
        return nullptr;
    *variable = &s_edgeKind;
    return &kEdgeHandlers;
}

extern "C" {

// --- The table ------------------------------------------------------------------------------------

MeshEdgeTable* MeshEdgesValidate(Mesh* mesh)
{
    return LazyTable(mesh);
}

MeshEdgeTable* MeshEdgesAllocate(Mesh* mesh)
{
    t_lazy = false;
    auto* table = static_cast<MeshEdgeTable*>(MeshMetaValidate(s_edgeKind, mesh));
    if (!table || (table->state & MESH_EDGES_COMPLETE))
        return table;
    {
        PVMathLockScope lock;
        Update(table, table->mesh);
    }
    table->state |= MESH_EDGES_COMPLETE;
    EmptyPolyCaches();
    return table;
}

void MeshEdgesFree(MeshEdgeTable* table)
{
    MeshChangeEvent(table->mesh, 0x150000);
    HashFlush(table->hash, FreeEdge);
    // The table is empty now: a later MeshEdgesAllocate must fill it again.
    table->state &= ~static_cast<uint32_t>(MESH_EDGES_COMPLETE);
    EmptyPolyCaches();
}

uint32_t MeshEdgeTableState(const MeshEdgeTable* table)
{
    return table->state;
}

int MeshNumEdges(Mesh*, MeshEdgeTable* table)
{
    return HashNumEntries(table->hash);
}

MeshEdge* MeshIterateEdges(MeshEdgeTable* table, MeshEdge* previous)
{
    if (!previous)
        t_cursor = HashCursor{};
    return static_cast<MeshEdge*>(HashIterate(table->hash, &t_cursor, previous));
}

MeshEdge* MeshGetEdgeByIndex(Mesh*, MeshEdgeTable* table, int index)
{
    if (index < 0)
        return nullptr;
    HashCursor cursor{};
    MeshEdge* e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, nullptr));
    for (int i = 0; e && i < index; ++i)
        e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, e));
    return e;
}

int MeshEnumDeadEdges(Mesh*, MeshEdgeTable* table, MeshEdgeVisitFn fn, void* a, void* b)
{
    HashCursor cursor{};
    for (auto* e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, nullptr)); e;
         e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, e)))
        if (e->state & kStale)
            if (const int r = fn(e, a, b))
                return r;
    return 0;
}

// --- Finding edges ------------------------------------------------------------------------------

MeshEdge* MeshGetEdge(Mesh*, MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    return FindOrMake(table, a, b);
}

MeshEdge* MeshGetPolyEdge(Mesh* mesh, MeshEdgeTable* table, MeshVertex* a, MeshVertex* b)
{
    MeshIC* ic = MeshICValidate(mesh);
    int count = 0;
    MeshVertex** list = ic ? MeshICVertexList(ic, a, &count) : nullptr;
    for (int i = 0; i < count; ++i)
        if (list[i] == b)
            return FindOrMake(table, a, b);
    return nullptr;
}

MeshEdge** MeshVertexEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshVertex* vertex, int* count)
{
    *count = 0;
    MeshIC* ic = MeshICValidate(mesh);
    int n = 0;
    MeshVertex** list = ic ? MeshICVertexList(ic, vertex, &n) : nullptr;
    auto* edges = static_cast<MeshEdge**>(RollBuf(static_cast<uint32_t>(sizeof(MeshEdge*) * (n + 1))));
    if (!edges)
        return nullptr; // no room, no frame open: the failure is latched
    for (int i = 0; i < n; ++i)
        if (!(edges[i] = FindOrMake(table, vertex, list[i])))
            return nullptr; // an edge that could not be made: none, never holes
    *count = n;
    return edges;
}

MeshEdge** MeshVertVisibleEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshVertex* vertex, int* count)
{
    int n = 0;
    MeshEdge** all = MeshVertexEdgeList(mesh, table, vertex, &n);
    t_visible.clear();
    for (int i = 0; i < n; ++i)
        if (!MeshEdgeIsHidden(all[i]))
            t_visible.push_back(all[i]);
    *count = static_cast<int>(t_visible.size());
    return *count == n ? all : t_visible.data();
}

MeshEdge** MeshPolyEdgeList(Mesh*, MeshEdgeTable* table, MeshPolygon* polygon, int* count)
{
    *count = 0;
    if (polygon->vertexCount < 2)
        return nullptr;
    int n = 0;
    ForPolygonEdges(polygon, [&](MeshVertex*, MeshVertex*) {
        ++n;
        return 0;
    });
    auto* edges = static_cast<MeshEdge**>(RollBuf(static_cast<uint32_t>(sizeof(MeshEdge*) * (n + 1))));
    if (!edges)
        return nullptr; // no room, no frame open: the failure is latched
    int i = 0;
    const bool unmade = ForPolygonEdges(polygon, [&](MeshVertex* a, MeshVertex* b) {
        edges[i] = FindOrMake(table, a, b);
        return edges[i++] ? 0 : 1; // an edge that could not be made ends the list
    });
    if (unmade)
        return nullptr;
    *count = i;
    return edges;
}

// --- Polygons of an edge ---------------------------------------------------------------------------

int PolygonEnumerateEdges(MeshPolygon* polygon, PolygonEdgeFn fn, void* user)
{
    return ForPolygonEdges(polygon, [&](MeshVertex* a, MeshVertex* b) { return fn(polygon, a, b, user); });
}

MeshPolygon* MeshEdgeCommonPolygon(MeshEdge* edge)
{
    return CommonPolygon(edge->vrt0, edge->vrt1);
}

int MeshEdgePolyCount(MeshEdge* edge)
{
    return static_cast<int>(PolysOf(edge).polygons.size());
}

MeshPolygon** MeshEdgePolyList(MeshEdge* edge)
{
    return PolysOf(edge).polygons.data();
}

MeshPolygon* MeshEdgePolyByIndex(MeshEdge* edge, int index)
{
    return PolysOf(edge).polygons[static_cast<size_t>(index)];
}

int* MeshEdgeVPIndex(MeshEdge* edge, MeshVertex* vertex)
{
    EdgePolyCache& c = PolysOf(edge);
    if (vertex == edge->vrt0)
        return c.index0.data();
    if (vertex == edge->vrt1)
        return c.index1.data();
    return nullptr;
}

int MeshEdgeVisiblePolyCount(MeshEdge* edge)
{
    int n = 0;
    for (MeshPolygon* p : PolysOf(edge).polygons)
        n += Hidden(p->head) ? 0 : 1;
    return n;
}

MeshPolygon* MeshEdgeVisiblePolyByIndex(MeshEdge* edge, int index)
{
    for (MeshPolygon* p : PolysOf(edge).polygons)
        if (!Hidden(p->head) && index-- == 0)
            return p;
    return nullptr;
}

int MeshEdgeIsHidden(MeshEdge* edge)
{
    if (!edge || (edge->marks & kHidden) || Hidden(edge->vrt0->head) || Hidden(edge->vrt1->head))
        return 1;
    const EdgePolyCache& c = PolysOf(edge);
    if (c.polygons.empty())
        return 0;
    for (MeshPolygon* p : c.polygons)
        if (!Hidden(p->head))
            return 0;
    return 1;
}

int MeshEdgeIsReverse(MeshVertex* a, MeshVertex* b, MeshPolygon* polygon)
{
    const int r = ForPolygonEdges(polygon, [&](MeshVertex* x, MeshVertex* y) {
        if (x == a && y == b)
            return 1;
        if (x == b && y == a)
            return 2;
        return 0;
    });
    return r == 2 ? 1 : 0;
}

int MeshEdgePolygonIndex(MeshEdge* edge, MeshPolygon* polygon)
{
    int index = 0;
    ForPolygonEdges(polygon, [&](MeshVertex* a, MeshVertex* b) {
        if (Joins(a, b, edge))
            return 1;
        ++index;
        return 0;
    });
    return index;
}

// --- Marks ------------------------------------------------------------------------------------------

void MeshMarkEdge(MeshEdge* edge, uint32_t mark)
{
    edge->marks = MeshApplyMarkWord(edge->marks, mark);
}

void MeshMarkVrtsOfEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark)
{
    HashCursor cursor{};
    for (auto* e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, nullptr)); e;
         e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, e)))
        if (MeshMarksPass(e->marks, test)) {
            MeshMarkVertex(e->vrt0, mark);
            MeshMarkVertex(e->vrt1, mark);
        }
}

int MeshMarkEdgesOfVrts(Mesh* mesh, uint32_t test, uint32_t mark)
{
    MeshEdgeTable* table = LazyTable(mesh);
    if (!table)
        return 0;
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        if (!MeshMarksPass(v->head.marks, test))
            return;
        int n = 0;
        MeshEdge** edges = MeshVertexEdgeList(mesh, table, v, &n);
        for (int i = 0; i < n; ++i) {
            MeshEdge* e = edges[i];
            if (MeshMarksPass(e->marks, mark) || !MeshMarksPass(e->vrt0->head.marks, test)
                || !MeshMarksPass(e->vrt1->head.marks, test))
                continue;
            MeshMarkEdge(e, mark);
            MeshMarkVertex(e->vrt0, mark);
            MeshMarkVertex(e->vrt1, mark);
        }
    });
    return 0;
}

int MeshMarkEdgesOfPols(Mesh* mesh, uint32_t test, uint32_t mark)
{
    MeshEdgeTable* table = LazyTable(mesh);
    if (!table)
        return 0;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (p->vertexCount < 2 || !MeshMarksPass(p->head.marks, test))
            return;
        int n = 0;
        MeshEdge** edges = MeshPolyEdgeList(mesh, table, p, &n);
        for (int i = 0; i < n; ++i)
            if (!MeshMarksPass(edges[i]->marks, mark))
                MeshMarkEdge(edges[i], mark);
    });
    return 0;
}

void MeshMarkPolsOfEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark)
{
    HashCursor cursor{};
    for (auto* e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, nullptr)); e;
         e = static_cast<MeshEdge*>(HashIterate(table->hash, &cursor, e)))
        if (MeshMarksPass(e->marks, test))
            for (MeshPolygon* p : PolysOf(e).polygons)
                MeshMarkPolygon(p, mark);
}

} // extern "C"
