// psub_frame.cpp -- local frames of multiresolution nodes and the
// displacement steps that follow the position passes: re-applying stored
// displacements in the current frames, folding positions back into them,
// carrying the finest level's displacements across a full rebuild,
// re-expressing them when the level is raised, and an instance copying its
// source's nodes when its cage sits where the source's does.
//
// A node of level above 0 takes the frame of the polygon its level-1
// ancestor quad belongs to, a polygon centre or edge node that of its
// polygon, a cage vertex node a frame of its own from the vertex normal.
// Frames are cached until the polygon's centre or the vertex is recomputed.
//
// Sections: frames; conversions; frames across a rebuild; instances;
// applying and storing; raising the level.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/geomaxis.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathedge.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr size_t kFrameBytes = 6 * sizeof(float);

void Set3(float* a, const float* b)
{
    memcpy(a, b, 3 * sizeof(float));
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void DefaultFrame(float* T, float* B, float* N)
{
    const float t[3] = {1, 0, 0}, b[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    Set3(T, t);
    Set3(B, b);
    Set3(N, n);
}

const float kZero[3] = {0, 0, 0};

const float* Value(PSNet* net, MeshVertex* vertex)
{
    const float* v = net->value(net, vertex, nullptr);
    return v ? v : kZero;
}

// T along t made orthogonal to the unit N, B = N x T; false when T vanishes.
bool Complete(float* T, float* B, const float* N)
{
    VOrthogonalizeF(T, N);
    if (!VNormalizeF(T))
        return false;
    Cross(N, T, B);
    return true;
}

} // namespace

// --- Frames ------------------------------------------------------------------------------------

PSPoly* PSNodeFramePoly(PSNode* node)
{
    if (PSNodeLevelOf(node) != 0 || (node->flags & PSN_VERTEX))
        return nullptr;
    return static_cast<PSPoly*>(PSNodeMakerLink(node));
}

PSQuad* PSNodeMaker(PSNode* node)
{
    return PSNodeLevelOf(node) > 0 ? static_cast<PSQuad*>(PSNodeMakerLink(node)) : nullptr;
}

PSVert* PSNodeFrameVert(PSNode* node)
{
    return (PSNodeLevelOf(node) == 0 && (node->flags & PSN_VERTEX)) ? static_cast<PSVert*>(PSNodeMakerLink(node))
                                                                     : nullptr;
}

PSPoly* PSQuadFramePoly(PSNet*, PSQuad* quad)
{
    return quad ? PSQuadPoly(quad) : nullptr;
}

namespace {

// While frames are being saved, a vertex's listed edge counts only when
// the mesh still has it.
bool VertEdgeInMesh(PSNet* net, PSVert* vert)
{
    if (!net->frameSlot)
        return true;
    PSEdge* e = vert->edges;
    if (!e)
        return false;
    Mesh* mesh = net->meta->mesh;
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    return table && MeshGetPolyEdge(mesh, table, e->fromVert->vertex, e->toVert->vertex) != nullptr;
}

int PolyFrame(PSNet* net, PSPoly* poly, float* T, float* B, float* N)
{
    if ((poly->flags & PSP_RELEASED) || !poly->quads || poly->n < 3)
        return 0;
    if ((poly->flags & PSP_FRAME) && poly->frame) {
        Set3(T, poly->frame);
        Set3(B, poly->frame + 3);
        Cross(T, B, N);
        return 1;
    }
    const float* p0 = Value(net, poly->quads[0].vert->vertex);
    float P0[3], e1[3], en[3];
    Set3(P0, p0);
    const float* p1 = Value(net, poly->quads[1].vert->vertex);
    for (int k = 0; k < 3; ++k)
        e1[k] = p1[k] - P0[k];
    const float* pn = Value(net, poly->quads[poly->n - 1].vert->vertex);
    for (int k = 0; k < 3; ++k)
        en[k] = pn[k] - P0[k];
    Cross(e1, en, N);
    if (!VNormalizeF(N))
        return 0;
    Set3(T, e1);
    if (!Complete(T, B, N))
        return 0;
    if (!poly->frame)
        poly->frame = static_cast<float*>(AllocHeap(kFrameBytes));
    if (poly->frame) {
        Set3(poly->frame, T);
        Set3(poly->frame + 3, B);
        poly->flags |= PSP_FRAME;
    }
    return 1;
}

int VertFrame(PSNet* net, PSVert* vert, float* T, float* B, float* N)
{
    PSUBMeta* meta = net->meta;
    if ((vert->flags & PSV_FRAME) && vert->frame) {
        Set3(T, vert->frame);
        Set3(B, vert->frame + 3);
        Cross(T, B, N);
        return 1;
    }
    Mesh* mesh = meta->mesh;
    MeshVNCache* vn = MeshVNValidate(mesh);
    const float* n = vn ? MeshVertexGeoNormal(vn, vert->vertex) : nullptr;
    if (!n)
        return 0;
    Set3(N, n);
    if (!VNormalizeF(N))
        return 0;
    PSVert* head = PSUBVertOf(net, vert->vertex);
    bool along = false;
    if (head && head->edges && VertEdgeInMesh(net, head)) {
        PSEdge* e = head->edges;
        MeshVertex* other = e->fromVert->vertex == vert->vertex ? e->toVert->vertex : e->fromVert->vertex;
        const float* a = Value(net, other);
        float A[3];
        Set3(A, a);
        const float* v = Value(net, vert->vertex);
        for (int k = 0; k < 3; ++k)
            T[k] = A[k] - v[k];
        along = Complete(T, B, N);
    }
    if (!along) {
        const int axis = (AxisMaxExtentF(N) + 1) % 3;
        T[0] = T[1] = T[2] = 0.0f;
        T[axis] = 1.0f;
        if (!Complete(T, B, N))
            return 0;
    }
    if (!vert->frame) {
        // A frame that cannot be kept is recomputed on the next request.
        CkptFrame(
            [&] {
                if (!meta->frameZone)
                    meta->frameZone = BZCreate(static_cast<uint32_t>(kFrameBytes));
                vert->frame = static_cast<float*>(BZAlloc(meta->frameZone));
            },
            [&] { vert->frame = nullptr; });
    }
    if (vert->frame) {
        Set3(vert->frame, T);
        Set3(vert->frame + 3, B);
        vert->flags |= PSV_FRAME;
    }
    return 1;
}

} // namespace

int PSNodeFrame(PSNet* net, PSNode* node, float* T, float* B, float* N)
{
    DefaultFrame(T, B, N);
    if (!(net->netFlags & PSNET_BUILT) || !node)
        return 0;
    int ok = 0;
    float t[3], b[3], n[3];
    if (PSNodeLevelOf(node) > 0) {
        PSPoly* poly = PSQuadFramePoly(net, PSNodeMaker(node));
        ok = poly ? PolyFrame(net, poly, t, b, n) : 0;
    } else if (PSPoly* poly = PSNodeFramePoly(node)) {
        ok = PolyFrame(net, poly, t, b, n);
    } else if (PSVert* vert = PSNodeFrameVert(node)) {
        ok = VertFrame(net, vert, t, b, n);
    }
    if (ok) {
        Set3(T, t);
        Set3(B, b);
        Set3(N, n);
    }
    return ok;
}

// --- Conversions -------------------------------------------------------------------------------

void PSNodeToObject(PSNet* net, PSNode* node, const float* d, float* out)
{
    float T[3], B[3], N[3];
    if (!PSNodeFrame(net, node, T, B, N)) {
        Set3(out, d);
        return;
    }
    const float x = d[0], y = d[1], z = d[2];
    for (int k = 0; k < 3; ++k)
        out[k] = T[k] * x + B[k] * y + N[k] * z;
}

void PSNodeToLocal(PSNet* net, PSNode* node, const float* v, float* out)
{
    float T[3], B[3], N[3];
    if (!PSNodeFrame(net, node, T, B, N)) {
        Set3(out, v);
        return;
    }
    const float x = v[0], y = v[1], z = v[2];
    out[0] = T[0] * x + T[1] * y + T[2] * z;
    out[1] = B[0] * x + B[1] * y + B[2] * z;
    out[2] = N[0] * x + N[1] * y + N[2] * z;
}

// --- Frames across a rebuild -----------------------------------------------------------------

namespace {

// What a polygon's finest level held before a full rebuild: the displaced
// corner slots (counted over the level's quads in list order) with their
// displacements in object space.
struct FrameRec
{
    int32_t count;
    int32_t visited;
    int32_t stored;
    int32_t* indices;
    float* vectors;
};

void FrameRecFree(void* value, void*)
{
    auto* r = static_cast<FrameRec*>(value);
    if (r->count > 0) {
        if (r->indices)
            FreeHeap(r->indices, sizeof(int32_t) * static_cast<size_t>(r->count));
        if (r->vectors)
            FreeHeap(r->vectors, 3 * sizeof(float) * static_cast<size_t>(r->count));
    }
    FreeHeap(r, sizeof(FrameRec));
}

void QuadFramesCollect(PSNet* net, PSQuad* quad, FrameRec* r, bool restore)
{
    for (int k = 0; k < 4; ++k, ++r->visited) {
        if (!(quad->flags & (PSQ_OWNS0 << k)))
            continue;
        PSNode* node = quad->corner[k];
        if (!restore) {
            PSDisp* d = PSDispShort(node, 0);
            if (!d || (d->disp[0] == 0.0f && d->disp[1] == 0.0f && d->disp[2] == 0.0f))
                continue;
            if (!r->indices) {
                r->count++;
                continue;
            }
            r->indices[r->stored] = r->visited;
            PSNodeToObject(net, node, d->disp, r->vectors + 3 * r->stored);
            r->stored++;
        } else if (r->stored < r->count && r->indices[r->stored] == r->visited) {
            PSDisp* d = PSDispShort(node, 1);
            if (d)
                PSNodeToLocal(net, node, r->vectors + 3 * r->stored, d->disp);
            r->stored++;
        }
    }
}

void PolyFramesSave(MeshPolygon* polygon, PSNet* net)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly || !(poly->flags & PSP_DISPLACED))
        return;
    auto* r = static_cast<FrameRec*>(StdAlloc(sizeof(FrameRec)));
    XtraSet(net->frameSlot, &polygon->head, r);
    const int level = net->meta->level;
    PSUBForQuadsAtLevel(net, poly, level, [&](PSQuad* q) { QuadFramesCollect(net, q, r, false); });
    if (r->count <= 0)
        return;
    const size_t n = static_cast<size_t>(r->count);
    r->indices = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * n));
    r->vectors = static_cast<float*>(StdAlloc(3 * sizeof(float) * n));
    net->updatedPolys++;
    r->visited = r->stored = 0;
    PSUBForQuadsAtLevel(net, poly, level, [&](PSQuad* q) { QuadFramesCollect(net, q, r, false); });
}

void PolyFramesRestore(MeshPolygon* polygon, PSNet* net)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    auto* r = poly ? static_cast<FrameRec*>(XtraFastGet(net->frameSlot, &polygon->head)) : nullptr;
    if (!r || r->count <= 0 || !r->indices)
        return;
    r->stored = r->visited = 0;
    PSUBForQuadsAtLevel(net, poly, net->meta->level, [&](PSQuad* q) { QuadFramesCollect(net, q, r, true); });
}

} // namespace

int PSUBFramesSave(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !PSUBMultiRes(meta) || meta->srcMeta)
        return 0;
    if (!meta->frameZone)
        meta->frameZone = BZCreate(static_cast<uint32_t>(kFrameBytes));
    net->updatedPolys = 0;
    Mesh* mesh = meta->mesh;
    if (PSUBEditActive(meta) || meta->builtLevel != meta->level || MeshInstRoot(mesh) != mesh)
        return 0;
    if (net->frameSlot)
        XtraFree(net->frameSlot);
    net->frameSlot = nullptr;
    net->frameSlot = XtraAlloc(kPoly, MeshRootOf(mesh), 0, FrameRecFree, net);
    PSUBForPolygons(mesh, 0, [&](MeshPolygon* p) { PolyFramesSave(p, net); });
    return net->updatedPolys != 0;
}

void PSUBFramesRestore(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !PSUBMultiRes(meta) || meta->srcMeta || !net->frameSlot)
        return;
    if (net->updatedPolys > 0)
        PSUBForPolygons(meta->mesh, 0, [&](MeshPolygon* p) { PolyFramesRestore(p, net); });
    XtraFree(net->frameSlot);
    net->frameSlot = nullptr;
}

// --- Instances ---------------------------------------------------------------------------------

namespace {

int VertPosDiffers(Mesh* mesh, Mesh* root)
{
    MeshPPCache* own = MeshPPValidate(mesh);
    MeshPPCache* theirs = MeshPPValidate(root);
    if (!own || !theirs)
        return 1;
    int differs = 0;
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        if (differs)
            return;
        const float* a = MeshPPosition(own, v);
        const float* b = MeshPPosition(theirs, v);
        if (!a || !b || a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
            differs = 1;
    });
    return differs;
}

} // namespace

int PSUBNetCopySource(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    PSUBMeta* src = meta->srcMeta;
    if (net->uvMap || !src || !src->multiRes || !src->posNet)
        return 0;
    Mesh* mesh = meta->mesh;
    if (VertPosDiffers(mesh, MeshInstRoot(mesh)))
        return 0;
    PSNet* from = src->posNet;
    const int32_t count = static_cast<int32_t>(PSNodeCount(from));
    if (meta->basePosCount < count || !meta->basePos) {
        if (meta->basePos)
            FreeHeap(meta->basePos, 3 * sizeof(float) * static_cast<size_t>(meta->basePosCount));
        meta->basePos = nullptr;
        meta->basePosCount = 0;
        meta->basePos = static_cast<float*>(StdAlloc(3 * sizeof(float) * static_cast<size_t>(count)));
        meta->basePosCount = count;
    }
    for (uint32_t i = 0; i < PSNodeCount(from) && i < PSNodeCount(net); ++i) {
        if (src->basePos && static_cast<int32_t>(i) < src->basePosCount)
            Set3(meta->basePos + 3 * i, src->basePos + 3 * i);
        Set3(PSNodeAt(net, i)->pos, PSNodeAt(from, i)->pos);
    }
    return 1;
}

// --- Applying and storing ------------------------------------------------------------------

int PSNodeHasDisp(PSNet* net, PSNode* node)
{
    PSNet* from = PSNodeSourceNet(net, node);
    node = PSNodeSource(net, node);
    if (node->flags & PSN_DISP)
        return 1;
    PSPoly* poly = nullptr;
    if (PSNodeLevelOf(node) > 0) {
        poly = PSQuadFramePoly(from, PSNodeMaker(node));
    } else if (!(node->flags & PSN_VERTEX)) {
        poly = PSNodeFramePoly(node);
    } else if (PSVert* vert = PSNodeFrameVert(node)) {
        PSVert* head = PSUBVertOf(from, vert->vertex);
        if (head && head->edges && head->edges->node)
            poly = static_cast<PSPoly*>(PSNodeMakerLink(head->edges->node));
    }
    return poly && (poly->flags & PSP_DISPLACED) ? 1 : 0;
}

void PSNodeApplyDisp(PSNet* net, PSNode* node)
{
    PSUBMeta* meta = net->meta;
    PSNodeUndisplaced(net, node, node->pos);
    PSNet* from = net;
    PSNode* source = node;
    const float* d = nullptr;
    if (PSUBEditActive(meta)) {
        if (PSUBFlagSource(meta)->strokeMorph) {
            from = PSNodeSourceNet(net, node);
            source = PSNodeSource(net, node);
        }
        if (PSDispLong* r = PSDispLongRecord(source, 0))
            d = r->disp;
    } else {
        from = PSNodeSourceNet(net, node);
        source = PSNodeSource(net, node);
        d = PSDispVector(source);
    }
    if (!d)
        return;
    float v[3];
    PSNodeToObject(from, source, d, v);
    for (int k = 0; k < 3; ++k)
        node->pos[k] += v[k];
}

void PSNodeStoreDisp(PSNet* net, PSNode* node)
{
    float P[3], v[3];
    PSNodeUndisplaced(net, node, P);
    const bool editing = PSUBEditActive(net->meta);
    if (editing)
        if (PSDispLong* r = PSDispLongRecord(node, 0))
            for (int k = 0; k < 3; ++k)
                node->pos[k] += r->delta[k];
    if (FVecEqual(node->pos, P, 3)) {
        // A node on its prediction keeps no displacement.
        PSDispRemove(node);
        return;
    }
    PSDisp* d = editing ? PSDispShorten(node) : nullptr;
    if (!d)
        d = PSDispShort(node, 1);
    for (int k = 0; k < 3; ++k)
        v[k] = node->pos[k] - P[k];
    PSNodeToLocal(net, node, v, d->disp);
}

void PSUBBasePosStore(PSNet* net, int updatedOnly);

void PSUBDispApply(PSNet* net, int refresh)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !PSUBMultiRes(meta) || net->curCount <= 0 || PSNodeCount(net) == 0)
        return;
    PSUBBasePosStore(net, refresh);
    const bool onlyUpdated = refresh && net->updatedPolys < MeshNumPols(meta->mesh) / 2;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (onlyUpdated && !(node->flags & PSN_UPDATED))
            continue;
        if (PSNodeHasDisp(net, node))
            PSNodeApplyDisp(net, node);
        else if (meta->basePos && static_cast<int32_t>(i) < meta->basePosCount)
            Set3(node->pos, meta->basePos + 3 * i);
    }
}

// --- Raising the level -----------------------------------------------------------------------

void PSUBNetRaiseLevel(PSNet* net, int prevLevel)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !meta->multiRes || meta->srcMeta || prevLevel >= meta->level)
        return;
    PSUBBasePosStore(net, 0);
    // Back to the previous level's surface, displaced level by level.
    PSUBLevelZeroPass(net);
    if (meta->curLevel > 0)
        PSUBLevelPasses(net, 0, 1, prevLevel);
    int applied = 0;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (PSNodeLevelOf(node) >= prevLevel)
            break;
        if (PSNodeHasDisp(net, node)) {
            PSNodeApplyDisp(net, node);
            applied++;
        }
    }
    // The new finer levels subdivide the displaced coarser ones.
    if (meta->curLevel > 0)
        PSUBLevelPasses(net, 0, prevLevel, meta->level);
    PSUBLevelBufFree(net);
    net->buildLevel = meta->level;
    if (applied > 0) {
        for (uint32_t i = 0; i < PSNodeCount(net); ++i)
            PSNodeStoreDisp(net, PSNodeAt(net, i));
        PSUBPolysUpdateDispFlag(net, 0);
    }
}
