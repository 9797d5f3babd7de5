// psub_disp.cpp -- displacement records of multiresolution nodes and the
// spaces they are kept in: the short (local frame) and long (object delta
// while editing) records, the prediction of a node from its parents, single
// node reads and writes, moving every displacement into object deltas and
// back, clearing, and copying displacements between meshes.
//
// A node has at most one record, in front of its link; PSN_DISP_LONG is set
// exactly when the record is long. Main thread only.
//
// Sections: records; prediction; node reads and writes; object mode;
// clearing and copying.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/meshinst.h>
#include <quillon/pvmath.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

const float kZero[3] = {0, 0, 0};

void Set3(float* a, const float* b)
{
    memcpy(a, b, 3 * sizeof(float));
}

bool HasLong(const PSNode* node)
{
    return (node->flags & (PSN_DISP | PSN_DISP_LONG)) == (PSN_DISP | PSN_DISP_LONG);
}

} // namespace

// --- Records -----------------------------------------------------------------------------------

PSDisp* PSDispShort(PSNode* node, int create)
{
    if (node->flags & PSN_DISP)
        return (node->flags & PSN_DISP_LONG) ? nullptr : static_cast<PSDisp*>(node->link);
    if (!create)
        return nullptr;
    auto* disp = static_cast<PSDisp*>(StdAlloc(sizeof(PSDisp)));
    disp->link = node->link;
    node->link = disp;
    node->flags |= PSN_DISP;
    return disp;
}

PSDispLong* PSDispLongRecord(PSNode* node, int create)
{
    if (HasLong(node))
        return static_cast<PSDispLong*>(node->link);
    if (!create)
        return nullptr;
    // A short record is lengthened rather than hidden behind a new one.
    if (node->flags & PSN_DISP)
        return PSDispLengthen(node);
    auto* disp = static_cast<PSDispLong*>(StdAlloc(sizeof(PSDispLong)));
    disp->link = node->link;
    node->link = disp;
    node->flags |= PSN_DISP | PSN_DISP_LONG;
    return disp;
}

PSDispLong* PSDispLengthen(PSNode* node)
{
    if (!(node->flags & PSN_DISP))
        return nullptr;
    if (node->flags & PSN_DISP_LONG)
        return static_cast<PSDispLong*>(node->link);
    auto* grown = static_cast<PSDispLong*>(StdAlloc(sizeof(PSDispLong)));
    auto* old = static_cast<PSDisp*>(node->link);
    grown->link = old->link;
    Set3(grown->disp, old->disp);
    node->link = grown;
    node->flags |= PSN_DISP_LONG;
    FreeHeap(old, sizeof(PSDisp));
    return grown;
}

PSDisp* PSDispShorten(PSNode* node)
{
    if (!HasLong(node))
        return nullptr;
    auto* shrunk = static_cast<PSDisp*>(StdAlloc(sizeof(PSDisp)));
    auto* old = static_cast<PSDispLong*>(node->link);
    shrunk->link = old->link;
    Set3(shrunk->disp, old->disp);
    node->link = shrunk;
    node->flags = static_cast<uint16_t>(node->flags & ~PSN_DISP_LONG);
    FreeHeap(old, sizeof(PSDispLong));
    return shrunk;
}

void PSDispRemove(PSNode* node)
{
    if (!(node->flags & PSN_DISP))
        return;
    auto* disp = static_cast<PSDisp*>(node->link);
    node->link = disp->link;
    FreeHeap(disp, (node->flags & PSN_DISP_LONG) ? sizeof(PSDispLong) : sizeof(PSDisp));
    node->flags = static_cast<uint16_t>(node->flags & ~(PSN_DISP | PSN_DISP_LONG));
}

float* PSDispVector(PSNode* node)
{
    return (node->flags & PSN_DISP) ? static_cast<PSDisp*>(node->link)->disp : nullptr;
}

// --- Prediction ---------------------------------------------------------------------------------

namespace {

const float* PosOf(PSNet* net, PSNode* node, bool base)
{
    PSUBMeta* meta = net->meta;
    if (base && meta->basePos && static_cast<int32_t>(node->index) < meta->basePosCount)
        return meta->basePos + 3 * node->index;
    return node->pos;
}

void Mid(const float* a, const float* b, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] + (b[k] - a[k]) * 0.5f;
}

int Predict(PSNet* net, PSNode* node, bool base, float* out)
{
    if (!PSUBMultiRes(net->meta))
        return 0;
    void* maker = PSNodeMakerLink(node);
    if (!maker)
        return 0;
    if (PSNodeLevelOf(node) > 0) {
        auto* q = static_cast<PSQuad*>(maker);
        if (q->centre == node) {
            float sum[3] = {0, 0, 0};
            for (PSNode* c : q->corner)
                for (int k = 0; k < 3; ++k)
                    sum[k] += PosOf(net, c, base)[k];
            for (int k = 0; k < 3; ++k)
                out[k] = sum[k] * 0.25f;
            return 1;
        }
        for (int s = 0; s < 4; ++s)
            if (q->edgeNode[s] == node) {
                Mid(PosOf(net, q->corner[s], base), PosOf(net, q->corner[(s + 1) & 3], base), out);
                return 1;
            }
        return 0;
    }
    if (node->flags & PSN_VERTEX)
        return 0;
    auto* poly = static_cast<PSPoly*>(maker);
    const int n = poly->n;
    if (!poly->quads || n <= 0)
        return 0;
    if (poly->centre == node) {
        float sum[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                sum[k] += PosOf(net, poly->quads[i].corner[0], base)[k];
        for (int k = 0; k < 3; ++k)
            out[k] = sum[k] / static_cast<float>(n);
        return 1;
    }
    for (int i = 0; i < n; ++i)
        if (poly->quads[i].edge && poly->quads[i].edge->node == node) {
            Mid(PosOf(net, poly->quads[i].corner[0], base), PosOf(net, poly->quads[(i + 1) % n].corner[0], base),
                out);
            return 1;
        }
    return 0;
}

} // namespace

int PSNodePredict(PSNet* net, PSNode* node, float* out)
{
    return Predict(net, node, false, out);
}

int PSNodePredictBase(PSNet* net, PSNode* node, float* out)
{
    return Predict(net, node, true, out);
}

void PSNodeUndisplaced(PSNet* net, PSNode* node, float* out)
{
    const float* base = PosOf(net, node, true);
    float pd[3], pb[3];
    if (PSNodePredict(net, node, pd) && PSNodePredictBase(net, node, pb)) {
        // The base moved by how far the parents moved: exactly the base
        // when they did not.
        for (int k = 0; k < 3; ++k)
            out[k] = base[k] + (pd[k] - pb[k]);
        return;
    }
    Set3(out, base);
}

PSNet* PSNodeSourceNet(PSNet* net, PSNode* node)
{
    PSUBMeta* src = net->meta->srcMeta;
    if (src && src->posNet && node->index < PSNodeCount(src->posNet))
        return src->posNet;
    return net;
}

PSNode* PSNodeSource(PSNet* net, PSNode* node)
{
    PSNet* from = PSNodeSourceNet(net, node);
    return from == net ? node : PSNodeAt(from, node->index);
}

int PSPolyUpdateDispFlag(MeshPolygon* polygon, PSNet* net)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly)
        return 0;
    poly->flags = static_cast<uint16_t>(poly->flags & ~PSP_DISPLACED);
    PSQuad* first = PSQuadFirstAtLevel(poly, net->meta->level);
    if (!first)
        return 0;
    poly->levelList = first;
    PSQuad* q = first;
    do {
        for (PSNode* c : q->corner)
            if ((c->flags & PSN_DISP) && c->link) {
                poly->flags |= PSP_DISPLACED;
                return 0;
            }
        q = q->next;
    } while (q && q != first);
    return 0;
}

void PSUBPolysUpdateDispFlag(PSNet* net, uint32_t markMode)
{
    PSUBForPolygons(net->meta->mesh, markMode, [&](MeshPolygon* p) { PSPolyUpdateDispFlag(p, net); });
}

void PSUBNormCacheClear(PSNet* net, PSNode* node)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !meta->normCacheOn || !meta->normCache)
        return;
    if (!node) {
        memset(meta->normCache, 0, 3 * sizeof(float) * static_cast<size_t>(meta->normCacheCount));
        return;
    }
    PSUBZeroNormal(net, node);
}

// --- Node reads and writes -------------------------------------------------------------------

extern "C" void PSUBGetNodeDisp(Mesh*, PSNode* node, int objectSpace, float* out)
{
    Set3(out, kZero);
    if (!node)
        return;
    if (objectSpace) {
        if (PSDispLong* d = PSDispLongRecord(node, 0))
            Set3(out, d->delta);
    } else if (PSDisp* d = PSDispShort(node, 0)) {
        Set3(out, d->disp);
    }
}

extern "C" void PSUBSetNodePos(Mesh* mesh, PSNode* node, const float* pos)
{
    if (!node || !pos)
        return;
    CkptInnerVoid([&] {
        PSNet* net = PSUBMeshNet(mesh);
        if (!net)
            return;
        PSNet* targetNet = PSNodeSourceNet(net, node);
        PSNode* target = PSNodeSource(net, node);
        if (PSUBEditActive(net->meta)) {
            float v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = pos[k] - node->pos[k];
            if (FVecEqual(pos, node->pos, 3)) {
                if (PSDispLong* d = PSDispLongRecord(target, 0))
                    Set3(d->delta, kZero);
            } else {
                Set3(PSDispLongRecord(target, 1)->delta, v);
            }
        } else {
            // Outside object mode the position is folded into the local
            // displacement against the node's predicted position.
            float P[3], local[3], v[3];
            PSDispShorten(target);
            PSNodeUndisplaced(targetNet, target, P);
            for (int k = 0; k < 3; ++k)
                v[k] = pos[k] - P[k];
            if (FVecEqual(pos, P, 3)) {
                PSDispRemove(target);
            } else {
                PSNodeToLocal(targetNet, target, v, local);
                Set3(PSDispShort(target, 1)->disp, local);
            }
            Set3(node->pos, pos);
        }
        PSUBNormCacheClear(net, node);
    });
}

// --- Object mode -------------------------------------------------------------------------------

extern "C" void PSUBEditSet(Mesh* mesh, int value)
{
    if (PSUBMeta* meta = PSUBMetaOf(mesh))
        meta->editActive = value;
}

extern "C" int PSUBDispToObject(Mesh* mesh)
{
    PolyType* type = PSUBTypeRecord();
    if (!type || !type->meta)
        return 1;
    MeshMetaInvalidate(type->meta, mesh, 0);
    PSUBMeta* meta = PSUBMetaOf(mesh);
    if (!meta)
        return 1;
    PSNet* net = meta->posNet;
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            PSNode* node = PSNodeAt(net, i);
            const float* B = PosOf(net, node, true);
            PSDispLong* d = PSDispLengthen(node);
            if (!d) {
                if (FVecEqual(node->pos, B, 3))
                    continue;
                d = PSDispLongRecord(node, 1);
            }
            for (int k = 0; k < 3; ++k)
                d->delta[k] = node->pos[k] - B[k];
            Set3(node->pos, B);
        }
    });
    meta->editActive = 1;
    return 1;
}

extern "C" int PSUBDispToLocal(Mesh* mesh)
{
    PSNet* net = PSUBMeshNet(mesh);
    PSUBMeta* meta = net ? net->meta : nullptr;
    if (!meta || !PSUBEditActive(meta))
        return 0;
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            PSNode* node = PSNodeAt(net, i);
            if (PSDispLong* d = PSDispLongRecord(node, 0)) {
                for (int k = 0; k < 3; ++k)
                    node->pos[k] += d->delta[k];
                Set3(d->delta, kZero);
            }
        }
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            PSNode* node = PSNodeAt(net, i);
            float P[3], v[3];
            PSNodeUndisplaced(net, node, P);
            if (FVecEqual(node->pos, P, 3)) {
                if (HasLong(node))
                    PSDispRemove(node);
                continue;
            }
            PSDisp* d = PSDispShorten(node);
            if (!d)
                d = PSDispShort(node, 1);
            for (int k = 0; k < 3; ++k)
                v[k] = node->pos[k] - P[k];
            PSNodeToLocal(net, node, v, d->disp);
        }
        PSUBPolysUpdateDispFlag(net, 0);
    });
    PSUBMetaOf(mesh)->editActive = 0;
    return 0;
}

extern "C" int PSUBDispToBase(Mesh* mesh)
{
    PSNet* net = PSUBMeshNet(mesh);
    PSUBMeta* meta = net ? net->meta : nullptr;
    if (!meta || !PSUBEditActive(meta))
        return 0;
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < PSNodeCount(net); ++i)
            PSDispShorten(PSNodeAt(net, i));
    });
    PSUBMetaOf(mesh)->editActive = 0;
    return 0;
}

// --- Clearing and copying -------------------------------------------------------------------

namespace {

// During a session the long record goes (a short one stays), outside it
// the short one (a long one stays).
void ClearNode(PSNode* node, bool editing)
{
    if (!(node->flags & PSN_DISP) || !node->link)
        return;
    if (HasLong(node) == editing)
        PSDispRemove(node);
}

} // namespace

extern "C" void PSUBClearDisp(Mesh* mesh, uint32_t markMode)
{
    PSNet* net = PSUBMeshNet(mesh);
    PSUBMeta* meta = net ? net->meta : nullptr;
    if (!meta || !meta->multiRes)
        return;
    PSUBClearDispRecord(mesh);
    const bool editing = PSUBEditActive(meta);
    if (markMode) {
        PSUBForPolygons(mesh, markMode, [&](MeshPolygon* p) {
            PSUBForOwnedCorners(net, PSUBPolyOf(net, p), meta->level, [&](PSNode* node) { ClearNode(node, editing); });
        });
        return;
    }
    for (uint32_t i = 0; i < PSNodeCount(net); ++i)
        ClearNode(PSNodeAt(net, i), editing);
}

extern "C" void PSUBCopyMesh(Mesh* target, Mesh* source)
{
    if (!target || !source || MeshNumPols(target) != MeshNumPols(source))
        return;
    PSUBMeta* from = PSUBMetaOf(source);
    if (!from || !from->multiRes || !from->multiResGrid)
        return;
    PSUBMeta* to = PSUBMetaOf(target);
    if (!to)
        return;
    to->level = from->level;
    to->multiRes = from->multiRes;
    to->boundRule = from->boundRule;
    to->multiResGrid = from->multiResGrid;
    to->curLevel = from->curLevel;
    to->builtCurLevel = from->curLevel;
    PSNet* net = to->posNet;
    net->netFlags = static_cast<uint8_t>(net->netFlags & ~PSNET_BUILT);
    PSUBNetBuild(net, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    PSNet* src = from->posNet;
    if (PSNodeCount(net) != PSNodeCount(src))
        return;
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < PSNodeCount(src); ++i)
            if (PSDisp* d = PSDispShort(PSNodeAt(src, i), 0))
                if (PSDisp* e = PSDispShort(PSNodeAt(net, i), 1))
                    Set3(e->disp, d->disp);
        PSUBPolysUpdateDispFlag(net, 0);
    });
}
