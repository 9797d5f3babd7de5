// psub_meta.cpp -- the multiresolution metadata of a mesh: its record, the
// nets of positions and UVs with their value functions, the node array and
// the validate handler that rebuilds the nets after mesh changes.
//
// Sections: values; nets; node array; the record; validation.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmath.h>

#include "mesh_internal.h"
#include "psub_internal.h"

int PSQuad_Free(PSNet* net, PSQuad* group, int count, int limit);

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
const float kZero[3] = {0, 0, 0};

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// --- Values ----------------------------------------------------------------------------------

int PosIsSplit(PSNet*, MeshVertex*, MeshPolygon*)
{
    return 0;
}

const float* PosValue(PSNet* net, MeshVertex* vertex, MeshPolygon*)
{
    const float* p = net->pp ? MeshPPosition(net->pp, vertex) : nullptr;
    return p ? p : kZero;
}

int UVIsSplit(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon)
{
    return polygon && VMapPGet(net->uvMap, vertex, polygon) != nullptr;
}

const float* UVValue(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon)
{
    const float* uv = polygon ? VMapEval(net->uvMap, vertex, polygon) : VMapGet(net->uvMap, vertex);
    if (!uv)
        return nullptr;
    net->uvScratch[0] = uv[0];
    net->uvScratch[1] = uv[1];
    net->uvScratch[2] = 0.0f;
    return net->uvScratch;
}

float Sharpness(PSNet* net, MeshVertex* a, MeshVertex* b)
{
    if (!net->weightMap)
        return 0.0f;
    const float* w = VMapEGet(net->weightMap, a, b);
    if (!w || !(w[0] > 0.0f))
        return 0.0f;
    const float s = 10.0f * w[0];
    const float cap = static_cast<float>(net->meta->level);
    return s > cap ? cap : s;
}

// --- Nets ------------------------------------------------------------------------------------

void PolyFree(void* value, void* user)
{
    auto* poly = static_cast<PSPoly*>(value);
    auto* net = static_cast<PSNet*>(user);
    if (poly->quads)
        PSQuad_Free(net, poly->quads, poly->n, 0);
    poly->quads = nullptr;
    poly->levelList = nullptr;
    if (poly->frame)
        FreeHeap(poly->frame, 6 * sizeof(float));
    poly->frame = nullptr;
    poly->n = 0;
    poly->flags |= PSP_RELEASED;
}

void NetFree(PSNet* net)
{
    if (net->vertSlot)
        XtraFree(net->vertSlot);
    if (net->polySlot)
        XtraFree(net->polySlot);
    if (net->frameSlot)
        XtraFree(net->frameSlot);
    if (net->name)
        StringFree(net->name);
    if (net->nodeZone)
        PSUBNodesFree(net);
    for (BZZone* zone : {net->edgeZone, net->vertZone, net->polyZone, net->nodeZone, net->quadZone})
        if (zone)
            BZDestroy(zone);
    FreeHeap(net, sizeof(PSNet));
}

void NetFreeArm(void* net)
{
    NetFree(static_cast<PSNet*>(net));
}

void Unlink(PSUBMeta* meta, PSNet* net)
{
    if (!net->prev && meta->nets != net)
        return; // built apart, never linked
    if (net->prev)
        net->prev->next = net->next;
    else
        meta->nets = net->next;
    if (net->next)
        net->next->prev = net->prev;
    net->next = net->prev = nullptr;
}

} // namespace

PSNet* PSUBNetCreate(PSUBMeta* meta, VMap* uvMap)
{
    return CkptInner<PSNet*>(nullptr, [&] {
        PSNet* net = PSUBNetCreateApart(meta, uvMap);
        PSUBNetLink(meta, net);
        return net;
    });
}

void PSUBNetLink(PSUBMeta* meta, PSNet* net)
{
    PSNet** at = &meta->nets;
    PSNet* prev = nullptr;
    while (*at) {
        prev = *at;
        at = &(*at)->next;
    }
    net->prev = prev;
    *at = net;
}

PSNet* PSUBNetCreateApart(PSUBMeta* meta, VMap* uvMap)
{
    return CkptInner<PSNet*>(nullptr, [&] {
        auto* net = static_cast<PSNet*>(StdAlloc(sizeof(PSNet)));
        CkptArm1(0, NetFreeArm, net);
        net->meta = meta;
        net->uvMap = uvMap;
        net->edgeZone = BZCreate(sizeof(PSEdge));
        net->vertZone = BZCreate(sizeof(PSVert));
        net->polyZone = BZCreate(sizeof(PSPoly));
        net->nodeZone = BZCreate(sizeof(PSNode));
        net->quadZone = BZCreate(4 * sizeof(PSQuad));
        Mesh* root = MeshRootOf(meta->mesh);
        net->polySlot = XtraAlloc(kPoly, root, 0, PolyFree, net);
        net->vertSlot = XtraAlloc(kVerx, root, 0, nullptr, nullptr);
        net->weightMap = VMapFindPublic(meta->mesh, VMAP_SUBDIV, "Subdivision", 0);
        net->sharpness = Sharpness;
        if (uvMap) {
            net->isSplit = UVIsSplit;
            net->value = UVValue;
            if (VMapPublicName(uvMap))
                net->name = StringCopy(VMapPublicName(uvMap));
        } else {
            net->isSplit = PosIsSplit;
            net->value = PosValue;
        }
        PSUBResetNodeArray(net);
        return net;
    });
}

void PSUBNetDestroy(PSUBMeta* meta, PSNet* net)
{
    Unlink(meta, net);
    NetFree(net);
}

PSPoly* PSUBPolyOf(PSNet* net, MeshPolygon* polygon)
{
    if (!net || !polygon || !MeshElementRegistered(&polygon->head))
        return nullptr;
    auto* poly = static_cast<PSPoly*>(XtraFastGet(net->polySlot, &polygon->head));
    return poly && poly->quads && poly->n == polygon->vertexCount ? poly : nullptr;
}

PSVert* PSUBVertOf(PSNet* net, MeshVertex* vertex)
{
    if (!net || !vertex || !MeshElementRegistered(&vertex->head))
        return nullptr;
    return static_cast<PSVert*>(XtraFastGet(net->vertSlot, &vertex->head));
}

// --- Node array ------------------------------------------------------------------------------

PSNode* PSNodeCreate(PSNet* net, void* maker)
{
    auto* node = static_cast<PSNode*>(BZAlloc(net->nodeZone));
    memset(node, 0, sizeof(*node));
    node->index = net->nodes.count;
    OrdAppend(&net->nodes, node);
    node->flags = static_cast<uint16_t>(net->buildLevel & PSN_LEVEL);
    node->link = maker;
    net->curCount = static_cast<int32_t>(net->nodes.count);
    return node;
}

void PSUBNodesReserve(PSNet* net)
{
    // The reservation grows the array once for the finest grid; it is
    // made lazily by the appends when the estimate is out of reach.
    const uint64_t vertices = static_cast<uint64_t>(MeshNumVrts(net->meta->mesh));
    const uint64_t level = static_cast<uint64_t>(net->meta->level);
    uint64_t want = vertices * level * level;
    if (want < 16)
        want = 16;
    if (want > (1u << 24))
        return;
    if (net->nodes.capacity < want)
        OrdSetMax(&net->nodes, static_cast<uint32_t>(want));
}

void PSUBResetNodeArray(PSNet* net)
{
    net->nodes.count = 0;
    PSUBNodesReserve(net);
    net->curCount = 0;
}

void PSUBNodesFree(PSNet* net)
{
    for (uint32_t i = 0; i < net->nodes.count; ++i) {
        PSNode* node = PSNodeAt(net, i);
        PSDispRemove(node);
        BZFree(net->nodeZone, node);
    }
    OrdFree(&net->nodes);
    net->curCount = 0;
}

void PSUBNodesCompact(PSNet* net)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < net->nodes.count; ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (node->flags & PSN_CLAIMED) {
            node->index = kept;
            net->nodes.items[kept++] = node;
        } else {
            PSDispRemove(node);
            BZFree(net->nodeZone, node);
        }
    }
    net->nodes.count = kept;
}

void PSUBNodesClearFlags(PSNet* net, uint16_t mask)
{
    for (uint32_t i = 0; i < net->nodes.count; ++i)
        PSNodeAt(net, i)->flags = static_cast<uint16_t>(PSNodeAt(net, i)->flags & ~mask);
}

void PSUBNetCountCurrent(PSNet* net)
{
    if (net->uvMap || (net->netFlags & PSNET_COUNTED))
        return;
    PSUBMeta* meta = net->meta;
    net->curCount = static_cast<int32_t>(net->nodes.count);
    if (meta->curLevel != meta->level && meta->curLevel != 0)
        for (uint32_t i = 0; i < net->nodes.count; ++i)
            if (PSNodeLevelOf(PSNodeAt(net, i)) >= meta->curLevel) {
                net->curCount = static_cast<int32_t>(i);
                break;
            }
    net->netFlags |= PSNET_COUNTED;
}

// --- The record ------------------------------------------------------------------------------

void PSLevelTableFree(PSLevelTable* table)
{
    if (!table)
        return;
    const size_t points = static_cast<size_t>(table->paramCapacity);
    const size_t n = static_cast<size_t>(table->corners);
    if (table->params)
        FreeHeap(table->params, points * static_cast<size_t>(table->paramSize));
    if (table->quads)
        FreeHeap(table->quads, 4 * sizeof(int32_t) * static_cast<size_t>(table->quadCount));
    if (table->cornerIndex)
        FreeHeap(table->cornerIndex, n * sizeof(int32_t) * static_cast<size_t>(table->pointCount));
    if (table->outline)
        FreeHeap(table->outline, sizeof(int32_t) * static_cast<size_t>(table->outlineCount));
    if (table->cornerWeight)
        FreeHeap(table->cornerWeight, n * sizeof(float) * static_cast<size_t>(table->pointCount));
    FreeHeap(table, sizeof(PSLevelTable));
}

void PSUBFreeLevelTables(PSUBMeta* meta)
{
    // Workers fill slots under the semaphore; taking it here too costs
    // nothing on the main thread and closes the race with a filling worker.
    MTSemaphoreWait(meta->sem);
    for (PSLevelTable*& table : meta->levelTables) {
        PSLevelTableFree(table);
        table = nullptr;
    }
    MTSemaphoreSignal(meta->sem);
}

bool PSUBMetaSetLevels(PSUBMeta* meta, int subdLevel, int currentLevel)
{
    const int level = Clamp(subdLevel, 1, PSUB_MAX_LEVEL);
    // Without multiresolution the current level is the level: a stored
    // current level that differs moves nothing.
    const int cur = PSUBMultiRes(meta) ? Clamp(currentLevel, 0, level) : level;
    if (level == meta->level && cur == meta->curLevel)
        return false;
    meta->builtLevel = meta->level;
    meta->builtCurLevel = meta->curLevel;
    meta->level = level;
    meta->curLevel = cur;
    if (meta->posNet)
        meta->posNet->netFlags &= static_cast<uint8_t>(~PSNET_COUNTED);
    PSUBFreeLevelTables(meta);
    return true;
}

namespace {

void MetaDestroy(void* data)
{
    auto* meta = static_cast<PSUBMeta*>(data);
    while (PSNet* net = meta->nets)
        PSUBNetDestroy(meta, net);
    if (meta->ringBuf)
        FreeHeap(meta->ringBuf, sizeof(PSQuad*) * static_cast<size_t>(meta->ringBufSize));
    if (meta->basePos)
        FreeHeap(meta->basePos, 3 * sizeof(float) * static_cast<size_t>(meta->basePosCount));
    if (meta->levelBuf)
        FreeHeap(meta->levelBuf, sizeof(PSLevelEntry) * static_cast<size_t>(meta->levelBufCapacity));
    PSUBNormCacheFree(meta);
    if (meta->frameZone)
        BZDestroy(meta->frameZone);
    if (meta->threadPair) {
        for (int i = 0; i < meta->threadPairCount; ++i)
            if (meta->threadPair[i].vectors)
                FreeHeap(meta->threadPair[i].vectors,
                         3 * sizeof(float) * static_cast<size_t>(meta->threadPair[i].count));
        FreeHeap(meta->threadPair, sizeof(PSThreadPair) * static_cast<size_t>(meta->threadPairCount));
    }
    if (meta->sem) {
        PSUBFreeLevelTables(meta);
        MTDestroySemaphore(meta->sem);
    }
    PSUBPairFree(meta->pairCache);
    FreeHeap(meta, sizeof(PSUBMeta));
}

void MetaDestroyArm(void* data)
{
    MetaDestroy(data);
}

void* MetaCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        PolyTypeLevels* levels = PolyTypeGetLevels(mesh);
        auto* meta = static_cast<PSUBMeta*>(StdAlloc(sizeof(PSUBMeta)));
        CkptArm1(0, MetaDestroyArm, meta);
        meta->mesh = mesh;
        meta->level = Clamp(levels ? levels->subdivLevel[0] : 1, 1, PSUB_MAX_LEVEL);
        meta->boundRule = levels ? levels->boundRule : 1;
        meta->multiRes = meta->multiResGrid = levels ? levels->multiReso : 0;
        meta->curLevel = meta->multiRes ? Clamp(levels->currentLevel, 0, meta->level) : meta->level;
        meta->builtLevel = meta->level;
        meta->builtCurLevel = meta->curLevel;
        meta->sem = MTCreateSemaphore(1, 1);
        if (!meta->sem)
            CkptRecover(ZTe_OUTOFMEMORY);
        meta->pairCache = PSUBPairAlloc();
        meta->posNet = PSUBNetCreate(meta, nullptr);
        if (!meta->posNet)
            CkptRecover(ZTe_OUTOFMEMORY);
        Mesh* root = MeshInstRoot(mesh);
        int size = MeshMaxValence(root, 0) + 1;
        const int polygonSize = MeshMaxPolygonSize(root, 0) + 1;
        if (size < 5)
            size = 5;
        if (size < polygonSize)
            size = polygonSize;
        meta->ringBuf = static_cast<PSQuad**>(StdAlloc(sizeof(PSQuad*) * static_cast<size_t>(size)));
        meta->ringBufSize = size;
        meta->srcMeta = PSUBMetaSource(mesh);
        meta->threadPair = static_cast<PSThreadPair*>(StdAlloc(2 * sizeof(PSThreadPair)));
        meta->threadPairCount = 2;
        return static_cast<void*>(meta);
    });
}

bool MapChanged(VMap* map)
{
    return map && (VMapMarks(map) & MESH_MARK_DELTA);
}

int MetaValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* meta = static_cast<PSUBMeta*>(data);
    meta->mesh = mesh;
    if (MeshInMerge(mesh) && meta->editActive)
        return 1;
    if (MeshIsStroke(mesh) && (bits & MESH_CHANGE_DELTA) && PSUBEditActive(meta))
        return 1;
    if (meta->srcMeta && !MeshInMerge(mesh))
        meta->srcMeta = PSUBMetaSource(mesh);
    if (PolyTypeLevels* levels = PolyTypeGetLevels(mesh)) {
        const int level = Clamp(levels->subdivLevel[0], 1, PSUB_MAX_LEVEL);
        PSUBMetaSetLevels(meta, level, levels->currentLevel);
    }
    int ok = 1;
    PSNet* next = nullptr;
    for (PSNet* net = meta->nets; net; net = next) {
        next = net->next;
        const bool uv = net->uvMap != nullptr;
        if ((bits & MESH_CHANGE_MAPS) && uv
            && (!net->name || VMapFindPublic(mesh, VMAP_TEXTURE, net->name, 0) != net->uvMap)) {
            PSUBNetDestroy(meta, net);
            continue;
        }
        bool build;
        if (bits & MESH_CHANGE_DELTA) {
            if (!uv)
                build = (bits & MESH_CHANGE_VIRTUAL) || ((bits & 0xE00) && MapChanged(net->weightMap));
            else
                build = MapChanged(net->uvMap) || MapChanged(net->weightMap);
        } else if (!uv) {
            build = (bits & ~static_cast<uint32_t>(MESH_CHANGE_MAPS)) != 0;
        } else if (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) {
            PSUBNetDestroy(meta, net);
            continue;
        } else {
            build = true;
        }
        if (build && !PSUBNetBuild(net, bits))
            ok = 0;
    }
    return ok;
}

// Flags 1: a flush of the mesh's metadata keeps the record (and so the
// displacements) and passes it to the change processing.
const MeshMetaHandlers kHandlers = {MetaCreate, MetaDestroy, MetaValidate, nullptr, 1};

} // namespace

const MeshMetaHandlers* PSUBMetaHandlers(void)
{
    return &kHandlers;
}

PSUBMeta* PSUBMetaOf(Mesh* mesh)
{
    PolyType* type = PSUBTypeRecord();
    if (!mesh || !type || !type->meta)
        return nullptr;
    return static_cast<PSUBMeta*>(MeshMetaValidate(type->meta, mesh));
}

PSUBMeta* PSUBMetaSource(Mesh* mesh)
{
    if (MeshInMerge(mesh))
        return nullptr;
    Mesh* root = MeshInstRoot(mesh);
    if (!root || root == mesh)
        return nullptr;
    return PSUBMetaOf(root);
}
