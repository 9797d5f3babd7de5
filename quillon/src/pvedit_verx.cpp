// pvedit_verx.cpp -- the vertex table: a k-d tree of vertex pointers keyed
// by their stored positions (leaves of 32, median splits on the axis of the
// largest extent, nodes from a pool per table), its searches by vertex and
// by position with an optional tolerance box, VertexEqual; then the
// session's merge lookup and the operations that gather its candidates.
//
// Sections: Nodes, Insertion, Search, Tables, Comparing vertices, Session
#include <cmath>
#include <cstring>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/meshinst.h>
#include <quillon/poly.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathsym.h>
#include <quillon/pvmathtags.h>

#include "pvedit_internal.h"

struct VerxNodeBlock
{
    VerxNodeBlock* next;
    int32_t used;
    VerxNode nodes[64];
};

namespace {

constexpr int kHalf = VERX_LEAF_SIZE / 2;

const float* StoredPos(MeshVertex* vertex)
{
    return MeshVertexPosV(vertex->head.mesh, vertex);
}

float Coord(const VerxNode* node, MeshVertex* vertex, int axis)
{
    const float* p = node->pos(vertex);
    return p ? p[axis] : 0.0f;
}

int AxisOf(const VerxNode* node)
{
    return static_cast<int>(node->flags & VERX_NODE_AXIS);
}

bool IsLeaf(const VerxNode* node)
{
    return (node->flags & VERX_NODE_LEAF) != 0;
}

// --- Nodes ---

// Makes sure n nodes can be taken without an allocation (may fail the frame).
void ReserveNodes(VerxTable* table, int n)
{
    int available = table->blocks ? 64 - table->blocks->used : 0;
    for (VerxNode* f = table->freeNodes; f && available < n; f = f->upper)
        ++available;
    if (available >= n)
        return;
    auto* block = static_cast<VerxNodeBlock*>(StdAlloc(sizeof(VerxNodeBlock)));
    block->next = table->blocks;
    table->blocks = block;
}

VerxNode* TakeNode(VerxTable* table, uint32_t flags)
{
    VerxNode* node;
    if (table->blocks && table->blocks->used < 64)
        node = &table->blocks->nodes[table->blocks->used++];
    else {
        node = table->freeNodes;
        table->freeNodes = node->upper;
    }
    memset(node, 0, sizeof(VerxNode));
    node->flags = flags;
    node->pos = StoredPos;
    return node;
}

void FreeBlocks(VerxNodeBlock* block)
{
    while (block) {
        VerxNodeBlock* next = block->next;
        FreeHeap(block, sizeof(VerxNodeBlock));
        block = next;
    }
}

// --- Insertion ---

void LeafInsert(VerxNode* leaf, MeshVertex* v)
{
    const int axis = AxisOf(leaf);
    const float p = Coord(leaf, v, axis);
    int at = leaf->count;
    while (at > 0 && Coord(leaf, leaf->vertices[at - 1], axis) > p) {
        leaf->vertices[at] = leaf->vertices[at - 1];
        --at;
    }
    leaf->vertices[at] = v;
    ++leaf->count;
}

// Empties the leaf, picks its axis from the vertices' box and inserts them.
void Refill(VerxNode* leaf, MeshVertex* const* list, int count)
{
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const float* p = leaf->pos(list[i]);
        const float q[3] = {p ? p[0] : 0.0f, p ? p[1] : 0.0f, p ? p[2] : 0.0f};
        for (int k = 0; k < 3; ++k) {
            if (i == 0 || q[k] < lo[k])
                lo[k] = q[k];
            if (i == 0 || q[k] > hi[k])
                hi[k] = q[k];
        }
    }
    const double e[3] = {static_cast<double>(hi[0]) - lo[0], static_cast<double>(hi[1]) - lo[1],
                         static_cast<double>(hi[2]) - lo[2]};
    int axis = 2;
    if (e[0] > e[1] && e[0] > e[2])
        axis = 0;
    else if (e[1] > e[0] && e[1] > e[2])
        axis = 1;
    leaf->flags = VERX_NODE_LEAF | static_cast<uint32_t>(axis);
    leaf->count = 0;
    for (int i = 0; i < count; ++i)
        LeafInsert(leaf, list[i]);
}

VerxNode* Insert(VerxTable* table, VerxNode* n, MeshVertex* v)
{
    for (VerxNode* at = n;;) {
        if (!IsLeaf(at)) {
            VerxNode*& child = at->split > Coord(at, v, AxisOf(at)) ? at->lower : at->upper;
            if (IsLeaf(child) && child->count == VERX_LEAF_SIZE) {
                child = Insert(table, child, v);
                return n;
            }
            at = child;
            continue;
        }
        if (at->count < VERX_LEAF_SIZE) {
            LeafInsert(at, v);
            return n;
        }
        // A full leaf: split it at its median.
        ReserveNodes(table, 2);
        const int axis = AxisOf(at);
        VerxNode* inner = TakeNode(table, static_cast<uint32_t>(axis));
        VerxNode* low = TakeNode(table, VERX_NODE_LEAF);
        inner->split = static_cast<float>(
            (static_cast<double>(Coord(at, at->vertices[kHalf - 1], axis)) + Coord(at, at->vertices[kHalf], axis))
            * 0.5);
        MeshVertex* all[VERX_LEAF_SIZE];
        memcpy(all, at->vertices, sizeof(all));
        Refill(low, all, kHalf);
        Refill(at, all + kHalf, kHalf);
        inner->lower = low;
        inner->upper = at;
        VerxNode*& child = inner->split > Coord(inner, v, axis) ? inner->lower : inner->upper;
        LeafInsert(child, v);
        return inner;
    }
}

// --- Search ---

// The tree walk with an axis mask; nearTol > 0 also searches both sides of a
// split plane that the target lies within nearTol of.
template <class Test>
MeshVertex* Search(const VerxNode* node, const float* target, uint32_t mask, double nearTol, Test& test)
{
    while (!IsLeaf(node)) {
        const int axis = AxisOf(node);
        const int c = FCompare(node->split, target[axis]);
        bool near = c == 0;
        if (!near && nearTol > 0.0)
            near = std::fabs(static_cast<double>(node->split - target[axis])) <= nearTol;
        if (near)
            mask |= 1u << axis;
        else
            mask &= ~(1u << axis);
        if (mask || near) {
            if (MeshVertex* v = Search(node->upper, target, mask, nearTol, test))
                return v;
            node = node->lower;
            continue;
        }
        node = c > 0 ? node->lower : node->upper;
    }
    for (int i = 0; i < node->count; ++i)
        if (test(node->vertices[i]))
            return node->vertices[i];
    return nullptr;
}

bool PosEqual(const float* a, const float* b)
{
    return a && b && FVecEqual(a, b, 3);
}

bool WithinBox(const float* p, const float* target, double tolerance)
{
    if (!p)
        return false;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(static_cast<double>(p[k] - target[k])) > tolerance)
            return false;
    return true;
}

// Compares the maps of the filter: 0 different, 1 values missing on one
// side, 2 the same.
int CompareMaps(MeshVertex* a, MeshVertex* b, const uint32_t* filter)
{
    int result = 2;
    Mesh* mesh = a->head.mesh;
    for (const uint32_t* code = filter;; ++code) {
        const uint32_t type = *code;
        const int n = VMapCount(mesh, type);
        for (int i = 0; i < n; ++i) {
            VMap* map = VMapByIndex(mesh, type, i);
            if (!map || VMapType(map) == VMAP_POSITION || (VMapFlags(map) & VMAP_EDGE))
                continue;
            const float* va = VMapGet(map, a);
            const float* vb = VMapGet(map, b);
            if (va && vb) {
                if (!FVecEqual(va, vb, VMapDimension(map)))
                    return 0;
            } else if (va || vb) {
                if (VMapType(map) == VMAP_SPOT || VMapType(map) == VMAP_MORPH)
                    return 0;
                result = 1;
            }
        }
        if (type == 0)
            break;
        if (code[1] == 0)
            break;
    }
    return result;
}

} // namespace

// --- Tables ---

VerxTable* VerxTableCreate(const uint32_t* filter)
{
    return CkptInner<VerxTable*>(nullptr, [&] {
        auto* table = static_cast<VerxTable*>(StdAlloc(sizeof(VerxTable)));
        CkptArm2PS(0, StdFreeArm, table, sizeof(VerxTable));
        table->filter = filter;
        CkptArm1(0, [](void* t) { FreeBlocks(static_cast<VerxTable*>(t)->blocks); }, table);
        ReserveNodes(table, 1);
        table->root = TakeNode(table, VERX_NODE_LEAF);
        return table;
    });
}

int VerxTableAdd(VerxTable* table, MeshVertex* vertex)
{
    return CkptInner<int>(0, [&] {
        table->root = Insert(table, table->root, vertex);
        return 1;
    });
}

MeshVertex* VerxTableFind(VerxTable* table, MeshVertex* vertex)
{
    float target[3];
    MeshVertexPosF(vertex->head.mesh, vertex, target);
    auto test = [&](MeshVertex* c) {
        if (!PosEqual(StoredPos(c), target))
            return false;
        return !table->filter || CompareMaps(vertex, c, table->filter) != 0;
    };
    return Search(table->root, target, 0, 0.0, test);
}

MeshVertex* VerxTableFindPos(VerxTable* table, const float* position)
{
    if (table->toleranceOn) {
        const double tol = table->tolerance;
        auto test = [&](MeshVertex* c) { return WithinBox(StoredPos(c), position, tol); };
        return Search(table->root, position, 0, tol, test);
    }
    auto test = [&](MeshVertex* c) { return PosEqual(StoredPos(c), position); };
    return Search(table->root, position, 0, 0.0, test);
}

int VerxTableClear(VerxTable* table)
{
    return CkptInner<int>(0, [&] {
        // The newest block is kept for the new tree; the others go.
        VerxNodeBlock* keep = table->blocks;
        if (!keep) {
            keep = static_cast<VerxNodeBlock*>(StdAlloc(sizeof(VerxNodeBlock)));
            keep->next = nullptr;
        } else {
            FreeBlocks(keep->next);
            keep->next = nullptr;
        }
        keep->used = 0;
        table->blocks = keep;
        table->freeNodes = nullptr;
        table->root = TakeNode(table, VERX_NODE_LEAF);
        return 1;
    });
}

void VerxTableSetTolerance(VerxTable* table, int on, double tolerance)
{
    table->toleranceOn = on;
    table->tolerance = tolerance;
}

void VerxTableDestroy(VerxTable* table)
{
    if (!table)
        return;
    FreeBlocks(table->blocks);
    FreeHeap(table, sizeof(VerxTable));
}

// --- Comparing vertices ---

int VertexEqual(MeshVertex* a, MeshVertex* b, const uint32_t* filter)
{
    float pa[3], pb[3];
    MeshVertexPosF(a->head.mesh, a, pa);
    MeshVertexPosF(b->head.mesh, b, pb);
    if (!FVecEqual(pa, pb, 3))
        return 0;
    if (!filter)
        return 2;
    return CompareMaps(a, b, filter);
}

// --- Session ---

MeshVertex* PolEditFindVertex(PolEdit* s, const float* position)
{
    VerxTable* table = s->table;
    const double tol = table->toleranceOn ? table->tolerance : 0.0;
    auto test = [&](MeshVertex* c) {
        if (s->partStamps && c->head.mesh == s->mesh) {
            const int32_t stamp = PolEditStampOf(s, c);
            if (stamp != 0 && stamp != s->part + 1)
                return false;
        }
        const float* p = StoredPos(c);
        return table->toleranceOn ? WithinBox(p, position, tol) : PosEqual(p, position);
    };
    return Search(table->root, position, 0, tol, test);
}

double PolEditSetVerxTolerance(PolEdit* s, double tolerance)
{
    const double previous = s->table->tolerance;
    VerxTableSetTolerance(s->table, tolerance > 0.0 ? 1 : 0, tolerance);
    return previous;
}

bool PolEditMayEnter(PolEdit* s, MeshVertex* vertex)
{
    if (s->shared)
        return true;
    Mesh* root = s->base ? MeshInstRoot(s->base) : nullptr;
    return MeshInstRoot(vertex->head.mesh) == root;
}

void PolEditSetSearch(PolEdit* s, int mode, double tolerance)
{
    s->searchMode = mode;
    s->tolerance = tolerance;
    if (mode)
        PolEditRebuildTable(s, [](MeshVertex*) { return true; });
}

void PolEditSetSearchBox(PolEdit* s, const double* box, double tolerance)
{
    if (!box) {
        s->searchMode = 0;
        return;
    }
    PolEditRebuildTable(s, [&](MeshVertex* v) {
        const float* p = StoredPos(v);
        if (!p)
            return false;
        for (int k = 0; k < 3; ++k)
            if (!(p[k] > box[k] && p[k] < box[k + 3]))
                return false;
        return true;
    });
    s->tolerance = tolerance;
    s->searchMode = 1;
}

void PolEditSetSearchPolygon(PolEdit* s, MeshPolygon* polygon, int search)
{
    s->polygon = polygon;
    if (!polygon) {
        s->searchMode = 0;
        return;
    }
    SymSafePolygonSetTestAxis(s->base, polygon, &s->testAxis);
    if (!search) {
        s->searchMode = 0;
        return;
    }
    Mesh* root = s->base ? MeshInstRoot(s->base) : polygon->head.mesh;
    PolygonGetBound(polygon, &s->searchBox, root);
    const uint32_t flags = polygon->type ? polygon->type->flags : 0;
    if ((flags & 1) && !(flags & 2)) {
        for (int i = 0; i < polygon->vertexCount; ++i) {
            float p[3];
            PolEditBasePosF(s, polygon->vertexList[i], p);
            BBoxExpandF(&s->searchBox, p);
        }
        BBoxSetExtent(&s->searchBox);
    }
    const double pad = BBoxFudge(&s->searchBox);
    s->tolerance = pad;
    s->part = PolEditPolygonPart(polygon);
    const BBox& b = s->searchBox;
    PolEditRebuildTable(s, [&](MeshVertex* v) {
        const float* p = StoredPos(v);
        if (!p)
            return false;
        for (int k = 0; k < 3; ++k)
            if (!(p[k] > b.min[k] && p[k] < b.max[k]))
                return false;
        return true;
    });
    s->tolerance = pad;
    s->searchMode = 1;
}

namespace {

struct Gather
{
    PolEdit* s;
    const double* box;
};

int GatherVertex(MeshVertex* v, void* data, void*)
{
    auto* g = static_cast<Gather*>(data);
    PolEdit* s = g->s;
    if (g->box) {
        float p[3];
        PolEditBasePosF(s, v, p);
        for (int k = 0; k < 3; ++k)
            if (p[k] < g->box[k] || p[k] > g->box[k + 3])
                return 0;
    }
    VerxTableAdd(s->table, v);
    OrdAppend(&s->vertices, v);
    if (v->head.mesh == s->mesh)
        PolEditStamp(s, v);
    return 0;
}

} // namespace

void PolEditSetVrts(PolEdit* s, uint32_t markMode)
{
    VerxTableClear(s->table);
    Gather g{s, nullptr};
    MeshEnumerateVrts(s->mesh, markMode, GatherVertex, &g, nullptr, nullptr);
}

void PolEditSetVrtsSearchBox(PolEdit* s, uint32_t markMode, const double* box)
{
    VerxTableClear(s->table);
    Gather g{s, box};
    MeshEnumerateVrts(s->mesh, markMode, GatherVertex, &g, nullptr, nullptr);
}
