// pvmath_edgelist.cpp -- edge lists: nodes, polygon and curve edges,
// consolidation of opposite uses, removal of extra, null and inner nodes,
// group borders and selected edges ordered into chains, and searches; then
// the edge hash; then marking and enumerating the mesh's edge table.
#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/poly.h>
#include <quillon/polycurve.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathedgelist.h>
#include <quillon/pvmathspline.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

ListNode* LinkOf(EdgeListNode* node)
{
    return reinterpret_cast<ListNode*>(node);
}

EdgeListNode* First(const EdgeList* list)
{
    return ListFirst<EdgeListNode>(list);
}

EdgeListNode* Next(const EdgeListNode* node)
{
    return ListNext<EdgeListNode>(node);
}

EdgeListNode* TakeHead(EdgeList* list)
{
    return reinterpret_cast<EdgeListNode*>(RemHead(list));
}

void FreeNode(EdgeListNode* node)
{
    FreeHeap(node, sizeof(EdgeListNode));
}

// A zero-filled node with those fields, linked nowhere; null when it could
// not be allocated with no frame open.
EdgeListNode* NewNode(MeshPolygon* polygon, MeshVertex* vrt0, MeshVertex* vrt1, int dir)
{
    auto* node = static_cast<EdgeListNode*>(StdAlloc(sizeof(EdgeListNode)));
    if (!node)
        return nullptr;
    node->polygon = polygon;
    node->vrt0 = vrt0;
    node->vrt1 = vrt1;
    node->dir = dir;
    return node;
}

bool SamePair(const EdgeListNode* n, const MeshVertex* a, const MeshVertex* b)
{
    return (n->vrt0 == a && n->vrt1 == b) || (n->vrt0 == b && n->vrt1 == a);
}

// Whether n may merge with h as the other use of its edge.
bool MayMerge(const EdgeListNode* h, const EdgeListNode* n, int strict)
{
    if (!h->dir || !n->dir)
        return false;
    if (!h->polygon || !n->polygon)
        return !strict;
    if (h->polygon == n->polygon && h->polygon->vertexCount == 2
        && h->polygon->type == PolyTypeLookup("face"))
        return false;
    if (h->polygon->type != n->polygon->type)
        return false;
    return !strict || h->polygon == n->polygon;
}

// Frees every node that drop() selects.
template <typename Drop>
void FreeWhere(EdgeList* list, Drop&& drop)
{
    for (EdgeListNode* n = First(list); n;) {
        EdgeListNode* next = Next(n);
        if (drop(n)) {
            Remove(LinkOf(n));
            FreeNode(n);
        }
        n = next;
    }
}

// The key of the ordered pair: both full addresses mixed.
uint32_t PairKey(const MeshVertex* a, const MeshVertex* b)
{
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t NodeKey(const void* element)
{
    const auto* node = static_cast<const EdgeListNode*>(element);
    return PairKey(node->vrt0, node->vrt1);
}

void FreeNodeArm(void* node)
{
    FreeNode(static_cast<EdgeListNode*>(node));
}

// The first node of the chain of key (a, b) on the pair in either order.
EdgeListNode* FindInChain(EdgeHash* hash, MeshVertex* a, MeshVertex* b)
{
    for (auto* n = static_cast<EdgeListNode*>(HashLookup(hash, PairKey(a, b))); n; n = n->next)
        if (SamePair(n, a, b))
            return n;
    return nullptr;
}

// --- Curves -----------------------------------------------------------------------------

struct CurveSampler
{
    EdgeList* list;
    MeshPolygon* curve;
    Mesh* mesh;
    EdgeVertexFn fn;
    void* data;
    MeshVertex* previous;
};

void SampleToVertex(void* user, double parameter, const double* position)
{
    auto* s = static_cast<CurveSampler*>(user);
    MeshVertex* v =
        s->fn ? s->fn(s->mesh, s->curve, position, parameter, s->data) : MeshNewVertex(s->mesh, position);
    if (s->previous)
        EdgeCreate(s->list, s->curve, s->previous, v, EDGE_DIR_FORWARD);
    s->previous = v;
}

void DestroySplineArm(void* spline)
{
    SplineDestroy(static_cast<Spline*>(spline));
}

void AddFromCurve(EdgeList* list, MeshPolygon* curve, Mesh* mesh, EdgeVertexFn fn, void* data)
{
    const uint32_t code = MeshPolygonTypeCode(curve);
    double angle;
    if (code == POLY_CURVE && curve->vertexCount >= 2)
        angle = CURVGetMaxAngle(mesh, 1);
    else if (code == POLY_BEZIER && curve->vertexCount >= 4)
        angle = BEZRGetMaxAngle(mesh, 1);
    else
        return;
    CkptInnerVoid([&] {
        Spline* spline = SplineEncode(curve->head.mesh, curve);
        if (!spline)
            return;
        CkptArm1(1, DestroySplineArm, spline);
        CurveSampler sampler{list, curve, mesh, fn, data, nullptr};
        SplineScanF(spline, SampleToVertex, &sampler, angle);
    });
}

// --- Ordering into chains ---------------------------------------------------------------------

enum : uint16_t {
    kStarts = 0x80, // some node leaves the vertex
    kEnds = 0x40,   // some node enters it
};

// Puts the list's nodes in chains: each from a free start (a vertex that
// begins an edge but ends none) or, when none is left, from the unplaced node
// nearest the tail, each node's vrt1 the next one's vrt0. The vertices' mark
// words are given back afterwards.
void OrderContour(EdgeList* list)
{
    std::vector<std::pair<MeshVertex*, uint16_t>> saved;
    auto restore = [&] {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            it->first->head.marks = it->second;
    };
    CkptInnerVoid([&] {
        std::vector<EdgeListNode*> nodes; // from the tail towards the head
        for (EdgeListNode* n = ListLast<EdgeListNode>(list); n; n = ListPrev<EdgeListNode>(n))
            nodes.push_back(n);
        saved.reserve(2 * nodes.size());
        for (EdgeListNode* n : nodes) {
            saved.push_back({n->vrt0, n->vrt0->head.marks});
            saved.push_back({n->vrt1, n->vrt1->head.marks});
        }
        for (EdgeListNode* n : nodes) {
            n->vrt0->head.marks = static_cast<uint16_t>(n->vrt0->head.marks & ~(kStarts | kEnds));
            n->vrt1->head.marks = static_cast<uint16_t>(n->vrt1->head.marks & ~(kStarts | kEnds));
        }
        for (EdgeListNode* n : nodes) {
            n->vrt0->head.marks |= kStarts;
            n->vrt1->head.marks |= kEnds;
            n->work &= ~1;
        }
        std::vector<EdgeListNode*> order;
        order.reserve(nodes.size());
        auto place = [&](EdgeListNode* n) {
            n->work |= 1;
            order.push_back(n);
            return n->vrt1;
        };
        auto nextFrom = [&](MeshVertex* e) -> EdgeListNode* {
            for (EdgeListNode* n : nodes)
                if (!(n->work & 1) && n->vrt0 == e)
                    return n;
            return nullptr;
        };
        while (order.size() < nodes.size()) {
            EdgeListNode* start = nullptr;
            for (EdgeListNode* n : nodes)
                if (!(n->work & 1) && (n->vrt0->head.marks & (kStarts | kEnds)) == kStarts) {
                    start = n;
                    break;
                }
            if (!start)
                for (EdgeListNode* n : nodes)
                    if (!(n->work & 1)) {
                        start = n;
                        break;
                    }
            MeshVertex* e = place(start);
            for (EdgeListNode* n : nodes)
                if (!(n->work & 1) && n->vrt0 == e)
                    e = place(n);
            while (EdgeListNode* n = nextFrom(e))
                e = place(n);
        }
        restore();
        saved.clear();
        for (EdgeListNode* n : order) {
            Remove(LinkOf(n));
            AddTail(list, LinkOf(n));
        }
    });
    restore(); // after a failure the marks are given back as well
}

// The pair (a, b) in the order in which the polygon first runs along it.
std::pair<MeshVertex*, MeshVertex*> InPolygonOrder(MeshPolygon* polygon, MeshVertex* a, MeshVertex* b)
{
    std::pair<MeshVertex*, MeshVertex*> pair{a, b};
    struct Look
    {
        std::pair<MeshVertex*, MeshVertex*>* pair;
    } look{&pair};
    PolygonEnumerateEdges(
        polygon,
        [](MeshPolygon*, MeshVertex* x, MeshVertex* y, void* user) {
            auto* p = static_cast<Look*>(user)->pair;
            if ((x == p->first && y == p->second) || (x == p->second && y == p->first)) {
                *p = {x, y};
                return 1;
            }
            return 0;
        },
        &look);
    return pair;
}

template <class Fn>
int ForEdges(MeshEdgeTable* table, uint32_t test, Fn&& fn);

// A node for every edge that passes the test, run the way the polygon that
// ownerOf (edge) answers runs along it (the stored order without one), then
// the list ordered into chains.
template <class OwnerOf>
void ChainsOfEdges(EdgeList* list, MeshEdgeTable* table, uint32_t test, OwnerOf&& ownerOf)
{
    CkptInnerVoid([&] {
        ForEdges(table, test, [&](MeshEdge* e) {
            MeshPolygon* owner = ownerOf(e);
            auto [a, b] = owner ? InPolygonOrder(owner, e->vrt0, e->vrt1) : std::pair{e->vrt0, e->vrt1};
            EdgeCreate(list, owner, a, b, EDGE_DIR_FORWARD);
            return 0;
        });
        OrderContour(list);
    });
}

template <class Fn>
int ForEdges(MeshEdgeTable* table, uint32_t test, Fn&& fn)
{
    HashTable* hash = PVMathEdgeHash(table);
    HashCursor cursor{};
    for (auto* e = static_cast<MeshEdge*>(HashIterate(hash, &cursor, nullptr)); e;
         e = static_cast<MeshEdge*>(HashIterate(hash, &cursor, e)))
        if (MeshMarksPass(e->marks, test))
            if (int r = fn(e))
                return r;
    return 0;
}

// The contour step on one polygon: its edges whose other polygons do not
// all pass get the mark word, with their vertices.
struct ContourStep
{
    MeshEdgeTable* table;
    uint32_t test;
    uint32_t mark;
    const uint32_t* types;
};

bool InTypes(const uint32_t* types, uint32_t code)
{
    for (; *types; ++types)
        if (*types == code)
            return true;
    return false;
}

int MarkContourOfPolygon(MeshPolygon* p, void* data, void*)
{
    const auto* step = static_cast<const ContourStep*>(data);
    if (MeshElementDead(&p->head) || p->vertexCount < 2)
        return 0;
    int n = 0;
    MeshEdge** edges = MeshPolyEdgeList(p->head.mesh, step->table, p, &n);
    // The list lives in a rolling buffer: copy it before the cache moves.
    std::vector<MeshEdge*> list(edges, edges + n);
    for (MeshEdge* e : list) {
        if (MeshApplyMarkWord(e->marks, step->mark) == e->marks)
            continue;
        const int count = MeshEdgePolyCount(e);
        bool contour = count == 1;
        for (int i = 0; i < count && !contour; ++i) {
            MeshPolygon* q = MeshEdgePolyByIndex(e, i);
            if (q == p)
                continue;
            if (!MeshMarksPass(q->head.marks, step->test))
                contour = true;
            else if (step->types)
                contour = !InTypes(step->types, MeshPolygonTypeCode(q));
            else
                contour = !(MeshPolygonTypeFlags(q) & 0x1);
        }
        if (contour) {
            MeshMarkEdge(e, step->mark);
            MeshMarkVertex(e->vrt0, step->mark);
            MeshMarkVertex(e->vrt1, step->mark);
        }
    }
    return 0;
}

} // namespace

extern "C" {

void EdgeInitList(EdgeList* list)
{
    NewList(list);
}

EdgeListNode* EdgeFreeList(EdgeList* list)
{
    while (EdgeListNode* n = TakeHead(list))
        FreeNode(n);
    return nullptr;
}

EdgeListNode* EdgeCreate(EdgeList* list, MeshPolygon* polygon, MeshVertex* vrt0, MeshVertex* vrt1, int dir)
{
    EdgeListNode* node = NewNode(polygon, vrt0, vrt1, dir);
    if (node)
        AddHead(list, LinkOf(node));
    return node;
}

EdgeListNode* EdgeFindAny(EdgeList* list, MeshVertex* a, MeshVertex* b)
{
    for (EdgeListNode* n = First(list); n; n = Next(n))
        if (SamePair(n, a, b))
            return n;
    return nullptr;
}

void EdgeAddFromPoly(EdgeList* list, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i)
        EdgeCreate(list, polygon, polygon->vertexList[(i + n - 1) % n], polygon->vertexList[i],
                   EDGE_DIR_FORWARD);
}

void EdgeConsolidate(EdgeList* list, int strict)
{
    EdgeList result;
    NewList(&result);
    while (EdgeListNode* h = TakeHead(list)) {
        for (EdgeListNode* n = First(list); n; n = Next(n)) {
            const bool opposite = n->dir == h->dir ? (n->vrt0 == h->vrt1 && n->vrt1 == h->vrt0)
                                                   : (n->vrt0 == h->vrt0 && n->vrt1 == h->vrt1);
            if (opposite && MayMerge(h, n, strict)) {
                h->dir = EDGE_DIR_INNER;
                Remove(LinkOf(n));
                FreeNode(n);
                break;
            }
        }
        AddHead(&result, LinkOf(h));
    }
    MoveList(list, &result);
}

void EdgeRemoveExtra(EdgeList* list)
{
    EdgeList result;
    NewList(&result);
    while (EdgeListNode* h = TakeHead(list)) {
        EdgeListNode* n = First(list);
        while (n
               && !(SamePair(n, h->vrt0, h->vrt1) && (h->dir == EDGE_DIR_INNER || n->dir == EDGE_DIR_INNER)))
            n = Next(n);
        if (!n) {
            AddHead(&result, LinkOf(h));
        } else if (h->dir == EDGE_DIR_INNER) {
            FreeNode(h);
        } else {
            Remove(LinkOf(n));
            FreeNode(n);
            AddHead(list, LinkOf(h));
        }
    }
    MoveList(list, &result);
}

void EdgeRemoveNull(EdgeList* list)
{
    FreeWhere(list, [](const EdgeListNode* n) {
        return n->vrt0 == n->vrt1 && !(n->polygon && n->polygon->vertexCount == 1);
    });
}

void EdgeReduceToContour(EdgeList* list)
{
    FreeWhere(list, [](const EdgeListNode* n) { return n->dir == EDGE_DIR_INNER; });
}

void EdgeContourFromPoly(EdgeList* list, MeshPolygon* polygon)
{
    CkptInnerVoid([&] {
        EdgeAddFromPoly(list, polygon);
        EdgeConsolidate(list, 0);
        EdgeRemoveNull(list);
        EdgeReduceToContour(list);
    });
}

void EdgeAddFromCurve(EdgeList* list, MeshPolygon* curve, Mesh* mesh)
{
    AddFromCurve(list, curve, mesh, nullptr, nullptr);
}

void EdgeAddFromCurveVerx(EdgeList* list, MeshPolygon* curve, Mesh* mesh, EdgeVertexFn fn, void* data)
{
    AddFromCurve(list, curve, mesh, fn, data);
}

void EdgeContourFromPolyGroup(EdgeList* list, Mesh* mesh, uint32_t groupMark, const uint32_t* types)
{
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    if (!table)
        return;
    MeshMarkEdges(table, 0, groupMark << 16, nullptr, nullptr, nullptr);
    MeshMarkVrts(mesh, 0, groupMark << 16, nullptr, nullptr, nullptr);
    MeshMarkContourOfPols(mesh, groupMark, groupMark, types);
    ChainsOfEdges(list, table, groupMark, [groupMark](MeshEdge* e) {
        // The first polygon in the group, else the last one.
        const int count = MeshEdgePolyCount(e);
        MeshPolygon* owner = nullptr;
        for (int i = 0; i < count; ++i) {
            owner = MeshEdgePolyByIndex(e, i);
            if (owner->head.marks & groupMark)
                break;
        }
        return owner;
    });
}

void EdgeContourFromEdges(EdgeList* list, Mesh* mesh, uint32_t test)
{
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    if (!table)
        return;
    ChainsOfEdges(list, table, test, MeshEdgeCommonPolygon);
}

EdgeListNode* EdgeFindVertexEdge(EdgeList* list, MeshVertex* vertex, int reverse, EdgeListNode* after)
{
    for (EdgeListNode* n = after ? Next(after) : First(list); n; n = Next(n)) {
        MeshVertex* from = reverse ? n->vrt1 : n->vrt0;
        MeshVertex* to = reverse ? n->vrt0 : n->vrt1;
        if (((n->dir & EDGE_DIR_FORWARD) && from == vertex) || ((n->dir & EDGE_DIR_BACKWARD) && to == vertex))
            return n;
    }
    return nullptr;
}

EdgeListNode* EdgeSingleDir(EdgeList* list)
{
    for (EdgeListNode* n = First(list); n; n = Next(n))
        if (n->dir != 0 && n->dir != EDGE_DIR_INNER)
            return n;
    return nullptr;
}

// --- Edge hashes -----------------------------------------------------------------------

EdgeHash* EdgeHashCreate(void)
{
    return HashCreate(NodeKey);
}

void EdgeHashDestroy(EdgeHash* hash)
{
    if (!hash)
        return;
    HashFlush(hash, FreeNodeArm);
    HashDestroy(hash);
}

EdgeListNode* EdgeHashCreateEdge(EdgeHash* hash, MeshPolygon* polygon, MeshVertex* vrt0, MeshVertex* vrt1,
                                 int dir)
{
    return CkptInner<EdgeListNode*>(nullptr, [&] {
        EdgeListNode* node = NewNode(polygon, vrt0, vrt1, dir);
        CkptArm1(0, FreeNodeArm, node);
        HashAdd(hash, node);
        return node;
    });
}

EdgeListNode* EdgeHashFindAny(EdgeHash* hash, MeshVertex* a, MeshVertex* b)
{
    return EdgeHashFindDir(hash, a, b, 3);
}

EdgeListNode* EdgeHashFindDir(EdgeHash* hash, MeshVertex* a, MeshVertex* b, int flags)
{
    EdgeListNode* found = (flags & 1) ? FindInChain(hash, a, b) : nullptr;
    if (!found && (flags & 2))
        found = FindInChain(hash, b, a);
    return found;
}

// --- Marks on the mesh's edge table --------------------------------------------------

void* MeshMarkEdges(MeshEdgeTable* table, uint32_t test, uint32_t mark, MeshEdgeTestFn fn, void* data1,
                    void* data2)
{
    ForEdges(table, test, [&](MeshEdge* e) {
        if (!fn || fn(e, data1, data2))
            MeshMarkEdge(e, mark);
        return 0;
    });
    return nullptr;
}

int MeshMarkContourOfPols(Mesh* mesh, uint32_t test, uint32_t mark, const uint32_t* types)
{
    ContourStep step{MeshEdgesValidate(mesh), test, mark, types};
    if (!step.table)
        return 0;
    return MeshEnumeratePols(mesh, test, types, MarkContourOfPolygon, &step, nullptr, nullptr);
}

int MeshEnumerateEdges(Mesh*, MeshEdgeTable* table, uint32_t test, MeshEdgeTestFn fn, void* data1,
                       void* data2)
{
    static thread_local DBTimerRecord timer;
    DBtimer(&timer, DBTIMER_START, nullptr);
    const int result = ForEdges(table, test, [&](MeshEdge* e) { return fn(e, data1, data2); });
    if (result)
        DBtimer(&timer, DBTIMER_STOP, "EdgeEnumerate, quick stop");
    else
        DBtimer(&timer, DBTIMER_STOP, "EdgeEnumerate, %d edges", MeshNumEdges(nullptr, table));
    return result;
}

} // extern "C"
