// psub_node.cpp -- access to the nodes of multiresolution meshes: choosing
// a mesh's net, walks over a polygon's quads with visit functions, marks,
// node lists with the quads and corner indices that refer to them, and
// access by index.
//
// Sections: nets; walks; marks; node lists; nodes.
#include <limits.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmath.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

PSUBMeta* ChooseMeta(Mesh* mesh, MeshMetaKind* kind)
{
    if (!kind)
        return nullptr;
    if (MeshIsStroke(mesh) && !MeshStrokeMorph(mesh)) {
        Mesh* source = MeshInstSource(mesh);
        auto* meta = source ? static_cast<PSUBMeta*>(MeshMetaValidate(kind, source)) : nullptr;
        if (meta && meta->multiRes && PSUBEditActive(meta))
            return meta;
    }
    return static_cast<PSUBMeta*>(MeshMetaValidate(kind, mesh));
}

PSUBMeta* MeshMetaOrFail(Mesh* mesh, MeshMetaKind* kind)
{
    return CkptInner<PSUBMeta*>(nullptr, [&] {
        PSUBMeta* meta = mesh ? ChooseMeta(mesh, kind) : nullptr;
        if (!meta)
            CkptRecover(ZTe_FAILED);
        return meta;
    });
}

int WalkLevel(const PSUBMeta* meta, uint32_t options)
{
    return (options & PSUB_OPT_FINEST) ? meta->level : meta->curLevel;
}

inline bool Usable(const MeshPolygon* polygon)
{
    return polygon && polygon->vertexCount >= 3 && polygon->vertexCount <= 255;
}

} // namespace

// --- Nets ------------------------------------------------------------------------------------

extern "C" PSNet* PSUBMeshNet(Mesh* mesh)
{
    PolyType* type = PSUBTypeRecord();
    PSUBMeta* meta = MeshMetaOrFail(mesh, type ? type->meta : nullptr);
    return meta ? meta->posNet : nullptr;
}

extern "C" PSNet* PSUBFindNet(Mesh* mesh, MeshPolygon* polygon, VMap* map)
{
    // The kind comes from the polygon's type record; a type whose data is
    // not multiresolution data has none to give.
    MeshMetaKind* kind = polygon && polygon->type ? polygon->type->meta : nullptr;
    PolyType* psub = PSUBTypeRecord();
    if (!psub || kind != psub->meta)
        kind = nullptr;
    PSUBMeta* meta = MeshMetaOrFail(mesh, kind);
    if (!meta)
        return nullptr;
    if (!map)
        return meta->posNet;
    for (PSNet* net = meta->nets; net; net = net->next)
        if (net->uvMap == map)
            return net;
    return nullptr;
}

// --- Walks -----------------------------------------------------------------------------------

namespace {

void ApplyMark(PSNode* node, uint32_t mark)
{
    node->flags = MeshApplyMarkWord(node->flags, mark);
}

void FetchDisp(PSNet* net, PSNode* node, float* pos, float* disp)
{
    PSUBMeta* meta = net->meta;
    memcpy(pos, node->pos, sizeof(float) * 3);
    disp[0] = disp[1] = disp[2] = 0.0f;
    PSNode* from = node;
    if (meta->srcMeta && meta->srcMeta->posNet && node->index < PSNodeCount(meta->srcMeta->posNet))
        from = PSNodeAt(meta->srcMeta->posNet, node->index);
    if (!(from->flags & PSN_DISP))
        return;
    if (PSUBEditActive(meta) && !net->uvMap && (from->flags & PSN_DISP_LONG))
        memcpy(disp, static_cast<PSDispLong*>(from->link)->delta, sizeof(float) * 3);
    else
        memcpy(disp, static_cast<PSDisp*>(from->link)->disp, sizeof(float) * 3);
}

void VisitNormal(PSNet* net, PSQuad* quad, int k, const PSVisit* b, float* normal)
{
    PSNode* node = quad->corner[k];
    const bool editing = PSUBEditActive(net->meta);
    if (editing && !b->cachedNormal) {
        PSNodeNormal(net, quad, k, 1, normal);
        return;
    }
    if ((node->flags & (PSN_DISP | PSN_DISP_LONG)) == (PSN_DISP | PSN_DISP_LONG)) {
        auto* d = static_cast<PSDispLong*>(node->link);
        if (d->normal[0] != 0.0f || d->normal[1] != 0.0f || d->normal[2] != 0.0f) {
            memcpy(normal, d->normal, sizeof(float) * 3);
            return;
        }
        PSNodeNormal(net, quad, k, 0, normal);
        memcpy(d->normal, normal, sizeof(float) * 3);
        return;
    }
    PSNodeNormal(net, quad, k, 0, normal);
}

int QuadVisit(PSNet* net, PSQuad* quad, PSVisit* b, int L)
{
    if (b->levelLimit != 0 && L > b->levelLimit)
        return 0;
    if (!PSUBMultiResGrid(net->meta) && quad->children && PSQuadLevelOf(quad) < L) {
        for (int c = 0; c < 4; ++c)
            if (int r = QuadVisit(net, &quad->children[c], b, L))
                return r;
        return 0;
    }
    if (b->markWord) {
        for (PSNode* c : quad->corner)
            ApplyMark(c, b->markWord);
        return 0;
    }
    int result = 0;
    for (int k = 0; k < 4; ++k) {
        PSNode* node = quad->corner[k];
        if (b->visitMask ? (node->flags & b->visitMask) != 0 : !(quad->flags & (PSQ_OWNS0 << k))) {
            b->count++;
            continue;
        }
        float pos[3] = {0, 0, 0}, disp[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
        float weight = 1.0f;
        if (b->wantDisp)
            FetchDisp(net, node, pos, disp);
        if (b->preVisit) {
            result = b->preVisit(b->user, b->polygon, node, quad, k, pos, disp, &weight);
            if (result == 0)
                continue;
        }
        if (b->wantNormal)
            VisitNormal(net, quad, k, b, normal);
        if (b->postVisit) {
            result = b->postVisit(b->user, b->polygon, node, quad, k, pos, disp, normal, weight);
            if (result == 1)
                return 1;
        }
        node->flags = static_cast<uint16_t>(node->flags | b->visitMask);
        b->count++;
    }
    return result;
}

// Walks one polygon: its quads of the walk level in list order.
int WalkPolygon(PSNet* net, MeshPolygon* polygon, PSVisit* b)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly)
        return 0;
    const int L = WalkLevel(net->meta, b->options);
    int result = 0;
    if (PSUBMultiResGrid(net->meta)) {
        PSQuad* first = PSQuadFirstAtLevel(poly, L);
        if (!first)
            return 0;
        poly->levelList = first;
        PSQuad* q = first;
        do {
            result = QuadVisit(net, q, b, L);
            if (result)
                break;
            q = q->next;
        } while (q && q != first);
    } else {
        for (int i = 0; i < poly->n && !result; ++i)
            result = QuadVisit(net, &poly->quads[i], b, L);
    }
    return result;
}

} // namespace

extern "C" int PSUBEnumerateNodes(Mesh* mesh, uint32_t markMode, PSPostVisitFn postVisit, uint32_t options,
                                  void* user)
{
    PSNet* net = PSUBMeshNet(mesh);
    if (!net)
        return 0;
    PSUBNetCountCurrent(net);
    const uint32_t end =
        (options & PSUB_OPT_FINEST) ? PSNodeCount(net) : static_cast<uint32_t>(net->curCount);
    for (uint32_t i = 0; i < end && i < PSNodeCount(net); ++i)
        PSNodeAt(net, i)->flags = static_cast<uint16_t>(PSNodeAt(net, i)->flags & ~PSN_CLAIMED);
    struct Data
    {
        Mesh* mesh;
        PSPostVisitFn post;
        uint32_t options;
        void* user;
    } data = {mesh, postVisit, options, user};
    const uint32_t types[2] = {POLY_PSUBDIV, 0};
    return MeshEnumeratePols(
        mesh, markMode, types,
        [](MeshPolygon* polygon, void* d, void*) -> int {
            auto* data = static_cast<Data*>(d);
            if (!Usable(polygon) || (polygon->head.sysFlags & MESH_SYS_DEAD))
                return 0;
            PSNet* net = PSUBFindNet(data->mesh, polygon, nullptr);
            if (!net)
                return 0;
            PSVisit b = {};
            b.postVisit = data->post;
            b.user = data->user;
            b.options = data->options;
            b.polygon = polygon;
            return WalkPolygon(net, polygon, &b);
        },
        &data, nullptr, nullptr);
}

extern "C" int PSUBEnumeratePolyNodes(Mesh* mesh, MeshPolygon* polygon, uint32_t visitMask,
                                      PSPreVisitFn preVisit, PSPostVisitFn postVisit, uint32_t options,
                                      int* count, void* user, int levelLimit)
{
    if (count)
        *count = 0;
    PSNet* net = Usable(polygon) ? PSUBFindNet(mesh, polygon, nullptr) : nullptr;
    if (!net)
        return 0;
    PSVisit b = {};
    b.preVisit = preVisit;
    b.postVisit = postVisit;
    b.user = user;
    b.polygon = polygon;
    b.visitMask = visitMask;
    b.wantDisp = (options & PSUB_OPT_DISP) != 0;
    b.wantNormal = (options & PSUB_OPT_NORMAL) != 0;
    b.cachedNormal = (options & PSUB_OPT_CACHED) != 0;
    b.options = options;
    b.levelLimit = levelLimit;
    const int result = WalkPolygon(net, polygon, &b);
    if (count)
        *count = b.count;
    return result;
}

// --- Marks -----------------------------------------------------------------------------------

extern "C" int PSUBMarkPolyNodes(Mesh* mesh, MeshPolygon* polygon, uint32_t options, uint32_t mark)
{
    PSNet* net = Usable(polygon) ? PSUBFindNet(mesh, polygon, nullptr) : nullptr;
    if (!net)
        return 0;
    PSVisit b = {};
    b.markWord = mark;
    b.options = options;
    b.polygon = polygon;
    WalkPolygon(net, polygon, &b);
    return 0;
}

extern "C" void PSUBSetNodeMark(PSNode* node, uint32_t mark)
{
    if (node)
        ApplyMark(node, mark);
}

extern "C" uint32_t PSUBGetNodeMark(PSNode* node)
{
    return node ? node->flags : 0;
}

extern "C" void PSUBMarkNodes(Mesh* mesh, uint32_t mark)
{
    PSNet* net = PSUBMeshNet(mesh);
    for (uint32_t i = 0; net && i < PSNodeCount(net); ++i)
        ApplyMark(PSNodeAt(net, i), mark);
}

extern "C" void PSUBMarkCurrNodes(Mesh* mesh, uint32_t mark)
{
    PSNet* net = PSUBMeshNet(mesh);
    if (net)
        PSUBNetCountCurrent(net);
    for (uint32_t i = 0; net && i < static_cast<uint32_t>(net->curCount) && i < PSNodeCount(net); ++i)
        ApplyMark(PSNodeAt(net, i), mark);
}

// --- Node lists ------------------------------------------------------------------------------

namespace {

struct ListBlock
{
    PSNode** nodes; // null while counting
    PSQuad** quads;
    uint16_t* corners;
    uint16_t* cornerIndex;
    int count;
    int cornerCount;
};

int Position(const ListBlock* list, const PSNode* node)
{
    for (int i = 0; i < list->count; ++i)
        if (list->nodes[i] == node)
            return i;
    return 0;
}

void Append(ListBlock* list, PSQuad* quad, int k)
{
    if (list->cornerIndex)
        list->cornerIndex[list->cornerCount++] = static_cast<uint16_t>(list->count);
    if (list->quads)
        list->quads[list->count] = quad;
    if (list->corners)
        list->corners[list->count] = static_cast<uint16_t>(k);
    list->nodes[list->count++] = quad->corner[k];
}

void Refer(ListBlock* list, const PSNode* node)
{
    if (list->cornerIndex)
        list->cornerIndex[list->cornerCount++] = static_cast<uint16_t>(Position(list, node));
}

void QuadListNodes(PSNet* net, PSQuad* quad, ListBlock* list, int L)
{
    const bool grid = PSUBMultiResGrid(net->meta);
    if (!grid && PSQuadLevelOf(quad) < L) {
        if (!quad->children || (quad->flags & PSQ_PATCH))
            return;
        for (int c = 0; c < 4; ++c)
            QuadListNodes(net, &quad->children[c], list, L);
        return;
    }
    if (!list->nodes) {
        list->count += 4;
        if (!grid)
            for (PSNode* c : quad->corner)
                c->flags = static_cast<uint16_t>(c->flags & ~PSN_CLAIMED);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        PSNode* node = quad->corner[k];
        if (grid) {
            if (quad->flags & (PSQ_OWNS0 << k))
                Append(list, quad, k);
            else
                Refer(list, node);
        } else if (!(node->flags & PSN_CLAIMED)) {
            node->flags |= PSN_CLAIMED;
            Append(list, quad, k);
        } else {
            Refer(list, node);
        }
    }
}

void ListPass(PSNet* net, PSPoly* poly, ListBlock* list, int L)
{
    if (PSUBMultiResGrid(net->meta)) {
        PSQuad* first = PSQuadFirstAtLevel(poly, L);
        if (!first)
            return;
        poly->levelList = first;
        PSQuad* q = first;
        do {
            QuadListNodes(net, q, list, L);
            q = q->next;
        } while (q && q != first);
        return;
    }
    for (int i = 0; i < poly->n; ++i)
        QuadListNodes(net, &poly->quads[i], list, L);
}

// The polygon's record and walk level, and the count of candidate
// corners (0 for none; then the result is null).
PSPoly* ListSetup(Mesh* mesh, MeshPolygon* polygon, uint32_t options, PSNet** netOut, int* L, int* total)
{
    *total = 0;
    if (!Usable(polygon))
        return nullptr;
    PSNet* net = PSUBFindNet(mesh, polygon, nullptr);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly)
        return nullptr;
    *netOut = net;
    *L = WalkLevel(net->meta, options);
    ListBlock counting = {};
    ListPass(net, poly, &counting, *L);
    *total = counting.count;
    return *total > 0 ? poly : nullptr;
}

// A block of exactly the found entries (at least one) holding the first
// of the filled ones; freed again when the frame fails.
template <class T>
T* Exact(const T* filled, int found)
{
    const size_t bytes = sizeof(T) * static_cast<size_t>(found > 0 ? found : 1);
    auto* out = static_cast<T*>(StdAlloc(bytes));
    CkptArm2PS(0, StdFreeArm, out, bytes);
    memcpy(out, filled, sizeof(T) * static_cast<size_t>(found));
    return out;
}

// The filling pass into scratch arrays for the counted total, then copied
// into blocks of the nodes found; the index buffer (when given) is the
// caller's. The scratch goes on every path, and a failure leaves nothing.
PSNode** FillAllocated(PSNet* net, PSPoly* poly, int L, int total, PSQuad*** quadsOut, uint16_t** cornersOut,
                       uint16_t* indices, int* count, int* indexCount)
{
    return CkptInner<PSNode**>(nullptr, [&] {
        const size_t n = static_cast<size_t>(total);
        ListBlock list = {};
        list.nodes = static_cast<PSNode**>(StdAlloc(sizeof(PSNode*) * n));
        CkptArm2PS(1, StdFreeArm, list.nodes, sizeof(PSNode*) * n);
        if (quadsOut) {
            list.quads = static_cast<PSQuad**>(StdAlloc(sizeof(PSQuad*) * n));
            CkptArm2PS(1, StdFreeArm, list.quads, sizeof(PSQuad*) * n);
        }
        if (cornersOut) {
            list.corners = static_cast<uint16_t*>(StdAlloc(sizeof(uint16_t) * n));
            CkptArm2PS(1, StdFreeArm, list.corners, sizeof(uint16_t) * n);
        }
        list.cornerIndex = indices;
        ListPass(net, poly, &list, L);
        PSNode** nodes = Exact(list.nodes, list.count);
        PSQuad** quads = quadsOut ? Exact(list.quads, list.count) : nullptr;
        uint16_t* corners = cornersOut ? Exact(list.corners, list.count) : nullptr;
        if (quadsOut)
            *quadsOut = quads;
        if (cornersOut)
            *cornersOut = corners;
        if (count)
            *count = list.count;
        if (indexCount)
            *indexCount = list.cornerCount;
        return nodes;
    });
}

} // namespace

extern "C" PSNode** PSUBPolyNodeList(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int maxCount,
                                     int* count, PSNode** buffer, PSQuad*** quadsOut, uint16_t** cornersOut)
{
    if (count)
        *count = 0;
    if (quadsOut)
        *quadsOut = nullptr;
    if (cornersOut)
        *cornersOut = nullptr;
    PSNet* net = nullptr;
    int L = 0;
    int total = 0;
    PSPoly* poly = ListSetup(mesh, polygon, options, &net, &L, &total);
    if (!poly || (maxCount > 0 && total > maxCount))
        return nullptr;
    if (maxCount > 0) {
        ListBlock list = {};
        list.nodes = buffer;
        ListPass(net, poly, &list, L);
        if (count)
            *count = list.count;
        return buffer;
    }
    return FillAllocated(net, poly, L, total, quadsOut, cornersOut, nullptr, count, nullptr);
}

extern "C" PSNode** PSUBPolyNodeTraceListN(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int* count,
                                           int* indexCount, uint16_t* indices, int capacity)
{
    if (count)
        *count = 0;
    if (indexCount)
        *indexCount = 0;
    PSNet* net = nullptr;
    int L = 0;
    int total = 0;
    PSPoly* poly = ListSetup(mesh, polygon, options, &net, &L, &total);
    if (!poly)
        return nullptr;
    // Every quad of the level gives four indices: the count of candidate
    // corners is exactly the number written.
    if (total > capacity) {
        CkptRecover(ZTe_OUTOFBOUNDS);
        return nullptr;
    }
    return FillAllocated(net, poly, L, total, nullptr, nullptr, indices, count, indexCount);
}

extern "C" PSNode** PSUBPolyNodeTraceList(Mesh* mesh, MeshPolygon* polygon, uint32_t options, int* count,
                                          void*, int* indexCount, uint16_t* indices)
{
    return PSUBPolyNodeTraceListN(mesh, polygon, options, count, indexCount, indices, INT_MAX);
}

// --- Nodes -----------------------------------------------------------------------------------

extern "C" int PSUBNodeIndex(PSNode* node)
{
    return node ? static_cast<int>(node->index) : -1;
}

extern "C" int PSUBNodeLevel(PSNode* node)
{
    return node ? PSNodeLevelOf(node) : 0;
}

extern "C" int PSUBQuadLevel(PSQuad* quad)
{
    return quad ? PSQuadLevelOf(quad) : 0;
}

extern "C" int PSUBNodeNum(Mesh* mesh)
{
    PSNet* net = PSUBMeshNet(mesh);
    return net ? static_cast<int>(PSNodeCount(net)) : 0;
}

extern "C" PSNode* PSUBNodeByIndex(Mesh* mesh, int index)
{
    PSNet* net = PSUBMeshNet(mesh);
    if (!net || index < 0 || static_cast<uint32_t>(index) >= PSNodeCount(net))
        return nullptr;
    return PSNodeAt(net, static_cast<uint32_t>(index));
}

extern "C" int PSUBGetNodePos(Mesh*, PSNode* node, float* pos, float* disp)
{
    memcpy(pos, node->pos, sizeof(float) * 3);
    const bool shortForm = (node->flags & (PSN_DISP | PSN_DISP_LONG)) == PSN_DISP;
    if (disp) {
        if (shortForm)
            memcpy(disp, static_cast<PSDisp*>(node->link)->disp, sizeof(float) * 3);
        else
            disp[0] = disp[1] = disp[2] = 0.0f;
    }
    return shortForm ? 1 : 0;
}

extern "C" void PSUBGetNodeBasePos(Mesh* mesh, PSNode* node, float* pos)
{
    PSNet* net = PSUBMeshNet(mesh);
    PSUBMeta* meta = net ? net->meta : nullptr;
    if (meta && meta->basePos && static_cast<int32_t>(node->index) < meta->basePosCount)
        memcpy(pos, meta->basePos + 3 * node->index, sizeof(float) * 3);
    else
        memcpy(pos, node->pos, sizeof(float) * 3);
}

extern "C" int PSUBConvertLevel(int n)
{
    if (n <= 0)
        return n;
    int i = 1;
    while (i < 31 && (1 << i) <= n)
        ++i;
    return i;
}
