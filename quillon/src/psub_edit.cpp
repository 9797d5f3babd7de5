// psub_edit.cpp -- sculpt edit sessions of multiresolution meshes: opening
// and closing a session (object mode, the session octree of mirror pairs),
// spreading a stroke's current-level deltas to the finer levels, the shown
// positions of nodes, the nodes around a node, mirror searches, and the
// stroke-merge values the undo records read.
//
// The session octree pairs a node (keyed by its base position) with its
// mirror; it is destroyed when the session ends and before any rebuild or
// trim of its net, whose nodes its records point at. The symmetry cache and
// the stroke-merge values are process-wide state of the main thread.
//
// Sections: process state; sessions; strokes; shown positions; nodes
// around a node; mirrors.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

void Set3(float* a, const float* b)
{
    memcpy(a, b, 3 * sizeof(float));
}

// --- Process state -----------------------------------------------------------------------------

// One pair of the session octree: the mirror found for the node whose
// base position keys it.
struct SymRecord
{
    PSNode* node;
    PSQuad* quad;
    int32_t corner;
};

void SymRecordFree(void* data)
{
    FreeHeap(data, sizeof(SymRecord));
}

// The node list of the last searched polygon.
struct SymCache
{
    MeshPolygon* polygon;
    int32_t count;
    PSNode** nodes;
    PSQuad** quads;
    uint16_t* corners;
};

SymCache s_symCache;

struct StrokeMerge
{
    uint32_t id;
    uint32_t mask;
};

StrokeMerge s_strokeMerge;

void SymCacheFree()
{
    ZT_ASSERT_MAIN_THREAD();
    SymCache& c = s_symCache;
    const size_t n = static_cast<size_t>(c.count);
    if (c.nodes)
        FreeHeap(c.nodes, sizeof(PSNode*) * n);
    if (c.quads)
        FreeHeap(c.quads, sizeof(PSQuad*) * n);
    if (c.corners)
        FreeHeap(c.corners, sizeof(uint16_t) * n);
    c = SymCache{};
}

DBTimerRecord s_beginTimer;
DBTimerRecord s_endTimer;

PolyType* PsubType()
{
    return PSUBTypeRecord();
}

// The instance's own record, not its source's.
PSUBMeta* OwnMeta(Mesh* mesh)
{
    PolyType* type = PsubType();
    return type && type->meta ? static_cast<PSUBMeta*>(MeshMetaInstValidate(type->meta, mesh)) : nullptr;
}

const float* BaseOf(PSNet* net, PSNode* node)
{
    PSUBMeta* meta = net->meta;
    if (meta->basePos && static_cast<int32_t>(node->index) < meta->basePosCount)
        return meta->basePos + 3 * node->index;
    return node->pos;
}

} // namespace

uint32_t PSUBStrokeMergeMask(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return s_strokeMerge.mask;
}

void PSUBSessionOctreeDestroy(PSNet* net)
{
    if (!net)
        return;
    if (net->octree)
        OctreeDestroy(static_cast<Octree*>(net->octree));
    net->octree = nullptr;
    // The cached node list may name nodes this rebuild frees.
    if (!net->uvMap && DBonMainThread())
        SymCacheFree();
}

// --- Sessions ---------------------------------------------------------------------------------

extern "C" int PSUBEditBegin(Mesh* mesh)
{
    ZT_ASSERT_MAIN_THREAD();
    DBprintf("-- PSUBEditBegin mesh %p inst %p\n", static_cast<void*>(mesh), static_cast<void*>(MeshInstSource(mesh)));
    int morph = 0;
    if (MeshIsStroke(mesh)) {
        OwnMeta(mesh);
        morph = MeshStrokeMorph(mesh);
        mesh = MeshInstSource(mesh);
    }
    DBtimer(&s_beginTimer, DBTIMER_START, "EditBegin: start");
    PSUBMeta* meta = mesh ? PSUBMetaOf(mesh) : nullptr;
    if (!meta || !meta->multiRes || PSUBEditActive(meta))
        return 0;
    meta->editActive = 1;
    meta->strokeMorph = morph;
    DBtimer(&s_beginTimer, DBTIMER_STOP, "EditBegin: total");
    return CkptInner<int>(0, [&] {
        CkptArm1(
            0, [](void* m) { static_cast<PSUBMeta*>(m)->editActive = 0; }, meta);
        PSUBSessionOctreeDestroy(meta->posNet);
        meta->posNet->octree = OctreeCreate(16, SymRecordFree);
        s_symCache.polygon = nullptr;
        return 1;
    });
}

namespace {

void EditEndRedraw(Mesh* inst)
{
    if (!inst || !MeshIsStroke(inst))
        return;
    MeshOT* ot = MeshOTValidatePCount(inst, nullptr);
    if (!ot)
        return;
    PSUBForPolygons(inst, MESH_MARK_DELTA, [&](MeshPolygon* p) { MeshVBPolyUpdate(p, ot); });
}

constexpr uint16_t kFreeMarks = 0xF000;

} // namespace

extern "C" void PSUBEditEnd(Mesh* mesh)
{
    ZT_ASSERT_MAIN_THREAD();
    DBprintf("-- PSUBEditEnd mesh %p inst %p\n", static_cast<void*>(mesh), static_cast<void*>(MeshInstSource(mesh)));
    DBtimer(&s_endTimer, DBTIMER_START, "EditEnd: start");
    int morph = 0;
    Mesh* inst = nullptr;
    if (mesh && MeshIsStroke(mesh)) {
        PSUBMeta* own = OwnMeta(mesh);
        if (MeshStrokeMorph(mesh) && own && own->posNet) {
            PSNet* net = own->posNet;
            for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
                PSNode* node = PSNodeAt(net, i);
                PSNode* from = PSNodeSource(net, node);
                if (PSDispLong* d = PSDispLongRecord(from, 0))
                    for (int k = 0; k < 3; ++k)
                        node->pos[k] += d->delta[k];
            }
            morph = 1;
        }
        inst = mesh;
        mesh = MeshInstSource(mesh);
    }
    PSUBMeta* meta = mesh ? PSUBMetaOf(mesh) : nullptr;
    if (!meta || !PSUBEditActive(meta))
        return;
    PSNet* net = meta->posNet;
    bool foldedOutside = false;
    CkptInnerVoid([&] {
        if (!morph) {
            PSUBNodesClearFlags(net, static_cast<uint16_t>(PSN_CLAIMED | kFreeMarks));
            PSUBForPolygons(mesh, MESH_MARK_DELTA, [&](MeshPolygon* p) {
                PSUBForOwnedCorners(net, PSUBPolyOf(net, p), meta->level,
                                    [](PSNode* node) { node->flags |= PSN_CLAIMED; });
            });
            // A delta outside the listed polygons is folded too: no long
            // record outlives object mode.
            for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
                PSNode* node = PSNodeAt(net, i);
                if (node->flags & PSN_CLAIMED) {
                    PSNodeStoreDisp(net, node);
                } else if (node->flags & PSN_DISP_LONG) {
                    PSNodeStoreDisp(net, node);
                    foldedOutside = true;
                }
            }
        } else {
            PSUBNodesClearFlags(net, kFreeMarks);
            for (uint32_t i = 0; i < PSNodeCount(net); ++i)
                PSNodeStoreDisp(net, PSNodeAt(net, i));
        }
        PSUBPolysUpdateDispFlag(net, foldedOutside ? 0 : MESH_MARK_DELTA);
    });
    meta->editActive = 0;
    meta->strokeMorph = 0;
    // The session's mirror pairs end with it.
    PSUBSessionOctreeDestroy(net);
    SymCacheFree();
    if (morph)
        MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    if (meta->curLevel < meta->level || morph)
        EditEndRedraw(inst);
    DBtimer(&s_endTimer, DBTIMER_STOP, "EditEnd: total");
}

extern "C" void PSUBStrokeMergeBegin(uint32_t strokeId, uint32_t mask)
{
    ZT_ASSERT_MAIN_THREAD();
    s_strokeMerge.id = strokeId;
    s_strokeMerge.mask = mask;
}

extern "C" void PSUBStrokeMergeEnd(void)
{
    ZT_ASSERT_MAIN_THREAD();
    s_strokeMerge = StrokeMerge{};
}

// --- Strokes -----------------------------------------------------------------------------------

namespace {

// The working positions saved while the node positions hold deltas; put
// back when the stroke's frame ends, on every path.
struct SavedPositions
{
    PSNet* net;
    float* pos;
    uint32_t count;
};

void RestorePositions(void* data)
{
    auto* s = static_cast<SavedPositions*>(data);
    if (!s->pos)
        return;
    for (uint32_t i = 0; i < s->count && i < PSNodeCount(s->net); ++i)
        Set3(PSNodeAt(s->net, i)->pos, s->pos + 3 * i);
    FreeHeap(s->pos, 3 * sizeof(float) * s->count);
    s->pos = nullptr;
    PSUBLevelBufFree(s->net);
}

void LinearStep(PSNet* net, MeshPolygon* polygon, int level)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!PSUBMultiResGrid(net->meta) || !poly)
        return;
    PSUBForQuadsAtLevel(net, poly, level, [&](PSQuad* q) {
        if (q->centre)
            PSQuadCornerMean(q, q->centre->pos);
        for (int s = 0; s < 4; ++s) {
            PSNode* e = q->edgeNode[s];
            if (!e)
                continue;
            const float* a = q->corner[s]->pos;
            const float* b = q->corner[(s + 1) & 3]->pos;
            for (int k = 0; k < 3; ++k)
                e->pos[k] = a[k] + (b[k] - a[k]) * 0.5f;
        }
    });
}

} // namespace

extern "C" void PSUBEditStroke(Mesh* mesh, uint32_t markMode, int smooth)
{
    ZT_ASSERT_MAIN_THREAD();
    if (mesh && MeshIsStroke(mesh))
        mesh = MeshInstSource(mesh);
    PSUBMeta* meta = mesh ? PSUBMetaOf(mesh) : nullptr;
    if (!meta || !PSUBEditActive(meta) || meta->curLevel == meta->level)
        return;
    PSNet* net = meta->posNet;
    PSUBNetCountCurrent(net);
    SavedPositions saved{net, nullptr, PSNodeCount(net)};
    CkptInnerVoid([&] {
        CkptArm1(1, RestorePositions, &saved);
        saved.pos = static_cast<float*>(StdAlloc(3 * sizeof(float) * saved.count));
        for (uint32_t i = 0; i < saved.count; ++i)
            Set3(saved.pos + 3 * i, PSNodeAt(net, i)->pos);
        const float zero[3] = {0, 0, 0};
        for (uint32_t i = 0; i < saved.count; ++i) {
            PSNode* node = PSNodeAt(net, i);
            PSDispLong* d = static_cast<int32_t>(i) < net->curCount ? PSDispLongRecord(node, 0) : nullptr;
            Set3(node->pos, d ? d->delta : zero);
        }
        if (smooth) {
            PSUBLevelPasses(net, markMode, meta->curLevel, meta->level);
            PSUBLevelBufFree(net);
        } else {
            for (int level = meta->curLevel; level < meta->level; ++level)
                PSUBForPolygons(mesh, markMode, [&](MeshPolygon* p) { LinearStep(net, p, level); });
        }
        net->buildLevel = meta->level;
        for (uint32_t i = 0; i < saved.count; ++i) {
            PSNode* node = PSNodeAt(net, i);
            if (node->pos[0] == 0.0f && node->pos[1] == 0.0f && node->pos[2] == 0.0f)
                continue;
            Set3(PSDispLongRecord(node, 1)->delta, node->pos);
        }
    });
}

// --- Shown positions ---------------------------------------------------------------------------

void PSNodeShowPos(PSNet* net, PSNode* node, int stroke, float* pos)
{
    // Outside a stroke instance the node's own position.
    if (stroke)
        PSUBShownPos(net, node, pos);
    else
        Set3(pos, node->pos);
}

extern "C" int PSUBGetCorner(Mesh* mesh, MeshVertex* vertex, float* pos)
{
    PSNet* net = PSUBMeshNet(mesh);
    PSVert* r = net ? PSUBVertOf(net, vertex) : nullptr;
    if (!r || !r->node)
        return 0;
    PSNode* node = r->node;
    Set3(pos, node->pos);
    if (PSUBMultiRes(net->meta) && PSUBEditActive(net->meta) && !net->uvMap)
        if (PSDispLong* d = PSDispLongRecord(node, 0))
            for (int k = 0; k < 3; ++k)
                pos[k] += d->delta[k];
    return 1;
}

// --- Nodes around a node -----------------------------------------------------------------------

extern "C" PSICNode* PSUBICNodeList(Mesh* mesh, PSQuad* quad, int corner, int* count)
{
    *count = 0;
    if (!mesh || !quad || corner < 0 || corner > 3)
        return nullptr;
    const int stroke = MeshIsStroke(mesh) ? 1 : 0;
    if (stroke && !MeshStrokeMorph(mesh))
        mesh = MeshInstSource(mesh);
    PSUBMeta* meta = PSUBMetaOf(mesh);
    if (!meta)
        return nullptr;
    PSNet* net = meta->posNet;
    PSNode* centre = quad->corner[corner];
    int n = 0;
    PSQuad** ring = PSQuad_QuadIC(net, quad, corner, &n);
    if (n <= 0)
        return nullptr;
    // Normals walk rings of their own: the ring is copied first.
    auto** quads = static_cast<PSQuad**>(RollBuf(static_cast<uint32_t>(sizeof(PSQuad*) * static_cast<size_t>(n))));
    memcpy(quads, ring, sizeof(PSQuad*) * static_cast<size_t>(n));
    auto* out = static_cast<PSICNode*>(RollBuf(static_cast<uint32_t>(sizeof(PSICNode) * static_cast<size_t>(n))));
    for (int r = 0; r < n; ++r)
        for (PSNode* c : quads[r]->corner)
            c->flags = static_cast<uint16_t>(c->flags & ~PSN_UPDATED);
    for (int r = 0; r < n && *count < n; ++r) {
        PSQuad* q = quads[r];
        const int k = PSQuadIndexOf(q, centre);
        if (k < 0)
            continue;
        for (int side : {(k + 1) & 3, (k + 3) & 3}) {
            PSNode* node = q->corner[side];
            if (*count >= n || (node->flags & PSN_UPDATED))
                continue;
            PSICNode& e = out[(*count)++];
            e.node = node;
            PSNodeShowPos(net, node, stroke, e.pos);
            PSNodeNormal(net, q, side, stroke, e.normal);
            node->flags |= PSN_UPDATED;
        }
    }
    return out;
}

// --- Mirrors -----------------------------------------------------------------------------------

namespace {

void SymCacheFill(Mesh* mesh, MeshPolygon* search)
{
    int count = 0;
    PSQuad** quads = nullptr;
    uint16_t* corners = nullptr;
    PSNode** nodes = PSUBPolyNodeList(mesh, search, 0, 0, &count, nullptr, &quads, &corners);
    struct Lists
    {
        PSNode** nodes;
        PSQuad** quads;
        uint16_t* corners;
        size_t n;
    } lists{nodes, quads, corners, static_cast<size_t>(count > 0 ? count : 1)};
    // The returned arrays go in every case.
    CkptInnerVoid([&] {
        CkptArm1(
            1,
            [](void* d) {
                auto* l = static_cast<Lists*>(d);
                if (l->nodes)
                    FreeHeap(l->nodes, sizeof(PSNode*) * l->n);
                if (l->quads)
                    FreeHeap(l->quads, sizeof(PSQuad*) * l->n);
                if (l->corners)
                    FreeHeap(l->corners, sizeof(uint16_t) * l->n);
            },
            &lists);
        SymCache& c = s_symCache;
        c.polygon = nullptr;
        if (count != c.count || !c.nodes) {
            SymCacheFree();
            if (count > 0) {
                const size_t n = static_cast<size_t>(count);
                c.nodes = static_cast<PSNode**>(StdAlloc(sizeof(PSNode*) * n));
                c.count = count;
                c.quads = static_cast<PSQuad**>(StdAlloc(sizeof(PSQuad*) * n));
                c.corners = static_cast<uint16_t*>(StdAlloc(sizeof(uint16_t) * n));
            }
        }
        if (count > 0 && nodes && quads && corners) {
            memcpy(c.nodes, nodes, sizeof(PSNode*) * static_cast<size_t>(count));
            memcpy(c.quads, quads, sizeof(PSQuad*) * static_cast<size_t>(count));
            memcpy(c.corners, corners, sizeof(uint16_t) * static_cast<size_t>(count));
        }
        c.polygon = search; // only a complete list is kept
    });
}

// Each record in a frame of its own: once stored, the tree owns it.
void AddPair(Octree* tree, const float* at, PSNode* node, PSQuad* quad, int corner)
{
    CkptInnerVoid([&] {
        auto* r = static_cast<SymRecord*>(StdAlloc(sizeof(SymRecord)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(SymRecord));
        r->node = node;
        r->quad = quad;
        r->corner = corner;
        OctreeAddPoint(tree, at, r);
    });
}

} // namespace

extern "C" PSNode* PSUBSymmetricNode(Mesh* mesh, MeshPolygon* polygon, MeshPolygon* search, PSNode* node, int axis,
                                     float plane, PSQuad* quad, int corner, PSQuad** outQuad, int* outCorner)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!polygon || polygon->vertexCount < 3 || polygon->vertexCount > 255 || !node || axis < 0 || axis > 2)
        return nullptr;
    PSNet* net = PSUBMeshNet(mesh);
    if (!net)
        return nullptr;
    float B0[3], M[3];
    Set3(B0, BaseOf(net, node));
    Set3(M, B0);
    if (FCompare(M[axis], plane) != 0)
        M[axis] = (plane - M[axis]) + plane;
    PSUBMeta* meta = net->meta;
    PSNet* treeNet = meta->srcMeta && meta->srcMeta->posNet ? meta->srcMeta->posNet : net;
    auto* tree = static_cast<Octree*>(treeNet->octree);
    if (tree)
        if (auto* r = static_cast<SymRecord*>(OctreeFind(tree, B0))) {
            *outQuad = r->quad;
            *outCorner = r->corner;
            return r->node;
        }
    if (search != s_symCache.polygon || !s_symCache.nodes)
        SymCacheFill(mesh, search);
    const SymCache& c = s_symCache;
    for (int i = 0; i < c.count; ++i) {
        const int k = c.corners[i];
        if ((corner == 0 && k != 0) || (corner == 2 && k != 2))
            continue;
        const float* BC = BaseOf(net, c.nodes[i]);
        if (tree && OctreeFind(tree, BC))
            continue;
        float sum = 0.0f;
        for (int a = 0; a < 3; ++a)
            sum += (M[a] - BC[a]) * (M[a] - BC[a]);
        if (static_cast<double>(sum) >= 1e-10)
            continue;
        PSNode* match = c.nodes[i];
        *outQuad = c.quads[i];
        *outCorner = k;
        if (tree) {
            float at[3];
            Set3(at, BC);
            AddPair(tree, B0, match, c.quads[i], k);
            AddPair(tree, at, node, quad, corner);
        }
        return match;
    }
    return nullptr;
}
