// pvmath_edgelist.cpp -- edge lists: nodes, polygon edges, consolidation of
// opposite uses, removal of extra, null and inner nodes, and searches; then
// the edge hash.
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/poly.h>
#include <quillon/pvmathedgelist.h>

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

// A zero-filled node with those fields, linked nowhere.
EdgeListNode* NewNode(MeshPolygon* polygon, MeshVertex* vrt0, MeshVertex* vrt1, int dir)
{
    auto* node = static_cast<EdgeListNode*>(StdAlloc(sizeof(EdgeListNode)));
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

} // extern "C"
