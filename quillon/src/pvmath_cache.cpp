// pvmath_cache.cpp -- the metadata kinds "pntNormal" (vertex normals made on
// request) and "dpdu" (the UV derivatives of every vertex for every UV map),
// the counter of UV-derivative clients, and the corner of a vertex in a
// polygon.
//
// Sections: vertex normals; UV derivatives (records, one corner, grouping
// around a vertex, one vertex, the kind); definition; public functions.
//
// A vertex's derivatives are one record with a null polygon when all its
// polygons share one UV value and no smoothing break separates them, and
// one record per polygon otherwise; polygons that share a UV value and can
// be reached from each other around the vertex share averaged derivatives.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>
#include <sollum/xtra.h>

#include <quillon/meshvmap.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

struct MeshVNCache
{
    XtraSlot* slot; // float[3] on every vertex of the family
    Mesh* mesh;
};

struct MeshUVDerivGroup
{
    float uv[2];
    double dPdu[3];
    double dPdv[3];
    int32_t count;
    MeshPolygon* first;
};

struct MeshUVDerivData
{
    Mesh* mesh;
    MeshIC* ic;
    OrdArray maps; // MeshUVDerivMap*, one per UV map met so far
    // Scratch of one vertex: its groups, and per polygon its derivatives.
    MeshUVDerivGroup* groups;
    uint32_t groupCount;
    uint32_t groupRoom;
};

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kRefresh = 0x80;
constexpr uint16_t kWalkMark = 0x40;

MeshMetaKind* s_vnKind;
MeshMetaKind* s_derivKind;
int32_t s_derivClients;

// --- Vertex normals ------------------------------------------------------------------------

void* VNCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* cache = static_cast<MeshVNCache*>(StdAlloc(sizeof(MeshVNCache)));
        CkptArm2PS(0, StdFreeArm, cache, sizeof(MeshVNCache));
        cache->mesh = mesh;
        cache->slot = XtraAlloc(kVerx, MeshRootOf(mesh), 3 * sizeof(float), nullptr, nullptr);
        return static_cast<void*>(cache);
    });
}

void VNDestroy(void* data)
{
    auto* cache = static_cast<MeshVNCache*>(data);
    XtraFree(cache->slot);
    FreeHeap(cache, sizeof(MeshVNCache));
}

int VNValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* cache = static_cast<MeshVNCache*>(data);
    const uint32_t mode =
        (bits & kRefresh) && !(bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) ? MESH_MARK_DELTA : 0;
    MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) {
        if (auto* value = MeshSlotGet<float>(cache->slot, &v->head))
            value[0] = value[1] = value[2] = 0.0f;
    });
    return 1;
}

const MeshMetaHandlers kVNHandlers = {VNCreate, VNDestroy, VNValidate, nullptr, 0};

// --- UV derivatives: records -----------------------------------------------------------------

struct DerivCorner
{
    MeshPolygon* polygon; // null: every polygon of the vertex
    float dPdu[3];
    float dPdv[3];
};

struct DerivList
{
    uint32_t count;
    DerivCorner* corners;
};

struct DerivMap
{
    VMap* map;
    XtraSlot* slot; // DerivList on every vertex of the family
};

void DerivListFree(void* value, void*)
{
    auto* list = static_cast<DerivList*>(value);
    if (list->corners)
        FreeHeap(list->corners, sizeof(DerivCorner) * list->count);
    *list = DerivList{};
}

void FreeDerivMap(void* element)
{
    auto* record = static_cast<DerivMap*>(element);
    XtraFree(record->slot);
    FreeHeap(record, sizeof(DerivMap));
}

DerivMap* FindDerivMap(MeshUVDerivData* data, const VMap* map)
{
    for (uint32_t i = 0; i < data->maps.count; ++i) {
        auto* record = static_cast<DerivMap*>(data->maps.items[i]);
        if (record->map == map)
            return record;
    }
    return nullptr;
}

DerivMap* AddDerivMap(MeshUVDerivData* data, VMap* map)
{
    return CkptInner<DerivMap*>(nullptr, [&] {
        auto* record = static_cast<DerivMap*>(StdAlloc(sizeof(DerivMap)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(DerivMap));
        record->map = map;
        record->slot = XtraAlloc(kVerx, MeshRootOf(data->mesh), sizeof(DerivList), DerivListFree, nullptr);
        CkptArm1(
            0, [](void* slot) { XtraFree(static_cast<XtraSlot*>(slot)); }, record->slot);
        OrdAppend(&data->maps, record);
        return record;
    });
}

// --- UV derivatives: one corner ------------------------------------------------------------

// The derivatives of the polygon's corner at c from the first triangle
// (previous, v, w) with a usable UV triangle; false when a UV is missing
// (the polygon then contributes nothing), zero vectors when no triangle
// works.
bool CornerDerivatives(MeshPPCache* points, Mesh* mesh, VMap* map, MeshPolygon* polygon, int c, float* dPdu,
                       float* dPdv)
{
    const int n = polygon->vertexCount;
    MeshVertex** list = polygon->vertexList;
    MeshVertex* previous = list[(c + n - 1) % n];
    const float* uvPrevious = VMapEval(map, previous, polygon);
    const float* uvHere = VMapEval(map, list[c], polygon);
    if (!uvPrevious || !uvHere)
        return false;
    for (int i = 0; i < 3; ++i)
        dPdu[i] = dPdv[i] = 0.0f;
    bool found = false;
    for (int k = 1; k < n - 1; ++k) {
        MeshVertex* w = list[(c + k) % n];
        const float* uvW = VMapEval(map, w, polygon);
        if (!uvW)
            return false;
        if (found)
            continue;
        float u[3], v[3];
        found = UVGradient(MeshPPositionV(points, mesh, previous), MeshPPositionV(points, mesh, list[c]),
                           MeshPPositionV(points, mesh, w), uvPrevious, uvHere, uvW, u, v)
            != 0;
        if (found)
            for (int i = 0; i < 3; ++i) {
                dPdu[i] = u[i];
                dPdv[i] = v[i];
            }
    }
    return true;
}

// --- UV derivatives: grouping around a vertex ----------------------------------------------

bool IsCurve(const MeshPolygon* polygon)
{
    return (MeshPolygonTypeFlags(polygon) & POLYTYPE_CURVE) != 0;
}

bool BreakAt(Mesh* mesh, MeshPolygon* polygon, int edge)
{
    return polygon->type && polygon->type->hardEdge && polygon->type->hardEdge(polygon, mesh, edge) != 0;
}

// Whether target can be reached from start by walking around the vertex
// across sides that no break test reports.
bool ReachableAround(Mesh* mesh, MeshPolygon** polygons, int count, MeshVertex* v, MeshPolygon* start,
                     MeshPolygon* target)
{
    for (int i = 0; i < count; ++i)
        polygons[i]->head.marks &= static_cast<uint16_t>(~kWalkMark);
    start->head.marks |= kWalkMark;
    const int n0 = start->vertexCount;
    const int c0 = PolygonVertexIndex(start, v);
    MeshVertex* firstSides[2] = {start->vertexList[(c0 + 1) % n0], start->vertexList[(c0 + n0 - 1) % n0]};
    for (MeshVertex* side : firstSides) {
        MeshVertex* w = side;
        for (;;) {
            MeshPolygon* entered = nullptr;
            MeshVertex* nextSide = nullptr;
            for (int i = 0; i < count && !entered; ++i) {
                MeshPolygon* q = polygons[i];
                if ((q->head.marks & kWalkMark) || IsCurve(q))
                    continue;
                const int n = q->vertexCount;
                const int c = PolygonVertexIndex(q, v);
                if (c < 0 || n < 2)
                    continue;
                MeshVertex* after = q->vertexList[(c + 1) % n];
                MeshVertex* before = q->vertexList[(c + n - 1) % n];
                int edge;
                if (after == w) {
                    edge = c;
                    nextSide = before;
                } else if (before == w) {
                    edge = (c + n - 1) % n;
                    nextSide = after;
                } else {
                    continue;
                }
                entered = q;
                if (BreakAt(mesh, q, edge))
                    entered = reinterpret_cast<MeshPolygon*>(-1);
            }
            if (!entered || entered == reinterpret_cast<MeshPolygon*>(-1))
                break;
            if (entered == target)
                return true;
            entered->head.marks |= kWalkMark;
            w = nextSide;
        }
    }
    return false;
}

bool HasBreaks(Mesh* mesh, MeshPolygon** polygons, int count, MeshVertex* v)
{
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = polygons[i];
        const int n = p->vertexCount;
        const int c = PolygonVertexIndex(p, v);
        if (IsCurve(p) || c < 0 || n < 1)
            continue;
        if (BreakAt(mesh, p, c) || BreakAt(mesh, p, (c + n - 1) % n))
            return true;
    }
    return false;
}

MeshUVDerivGroup* NewGroup(MeshUVDerivData* data)
{
    if (data->groupCount == data->groupRoom) {
        const uint32_t room = data->groupRoom ? 2 * data->groupRoom : 8;
        data->groups = static_cast<MeshUVDerivGroup*>(StdRealloc(
            data->groups, sizeof(MeshUVDerivGroup) * data->groupRoom, sizeof(MeshUVDerivGroup) * room));
        data->groupRoom = room;
    }
    MeshUVDerivGroup* group = &data->groups[data->groupCount++];
    *group = MeshUVDerivGroup{};
    return group;
}

// --- UV derivatives: one vertex ---------------------------------------------------------------

// Per polygon of the vertex while it is computed.
struct PolygonDeriv
{
    float dPdu[3];
    float dPdv[3];
    int32_t group; // -1: contributes nothing
};

void ComputeVertex(MeshUVDerivData* data, MeshPPCache* points, Mesh* mesh, DerivMap* record, MeshVertex* v,
                   PolygonDeriv* scratch)
{
    int count = 0;
    MeshPolygon** polygons = MeshICPolygonList(data->ic, v, &count);
    bool anyUV = false;
    for (int i = 0; i < count && !anyUV; ++i)
        anyUV = !IsCurve(polygons[i]) && VMapEval(record->map, v, polygons[i]);
    if (!anyUV) {
        // No UVs here (any more): the vertex has no derivatives.
        if (auto* list = MeshSlotPeek<DerivList>(record->slot, &v->head))
            DerivListFree(list, nullptr);
        return;
    }
    const bool breaks = HasBreaks(mesh, polygons, count, v);
    data->groupCount = 0;
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = polygons[i];
        PolygonDeriv& mine = scratch[i];
        mine.group = -1;
        const int c = PolygonVertexIndex(p, v);
        if (IsCurve(p) || c < 0 || !CornerDerivatives(points, mesh, record->map, p, c, mine.dPdu, mine.dPdv))
            continue;
        const float* uv = VMapEval(record->map, v, p);
        int32_t found = -1;
        for (uint32_t g = 0; g < data->groupCount && found < 0; ++g) {
            const MeshUVDerivGroup& group = data->groups[g];
            if (group.uv[0] != uv[0] || group.uv[1] != uv[1])
                continue;
            if (!breaks || ReachableAround(mesh, polygons, count, v, p, group.first))
                found = static_cast<int32_t>(g);
        }
        if (found < 0) {
            MeshUVDerivGroup* group = NewGroup(data);
            group->uv[0] = uv[0];
            group->uv[1] = uv[1];
            group->first = p;
            found = static_cast<int32_t>(data->groupCount - 1);
        }
        MeshUVDerivGroup& group = data->groups[found];
        for (int k = 0; k < 3; ++k) {
            group.dPdu[k] += mine.dPdu[k];
            group.dPdv[k] += mine.dPdv[k];
        }
        group.count++;
        mine.group = found;
    }
    for (uint32_t g = 0; g < data->groupCount; ++g)
        for (int k = 0; k < 3; ++k) {
            data->groups[g].dPdu[k] /= data->groups[g].count;
            data->groups[g].dPdv[k] /= data->groups[g].count;
        }

    uint32_t records = 0;
    if (data->groupCount == 1)
        records = 1;
    else if (data->groupCount > 1)
        for (int i = 0; i < count; ++i)
            records += scratch[i].group >= 0;
    auto* list = MeshSlotGet<DerivList>(record->slot, &v->head);
    if (!list)
        return;
    if (list->count != records) {
        DerivCorner* fresh =
            records ? static_cast<DerivCorner*>(StdAlloc(sizeof(DerivCorner) * records)) : nullptr;
        DerivListFree(list, nullptr);
        list->corners = fresh;
        list->count = records;
    }
    auto fill = [](DerivCorner& corner, MeshPolygon* polygon, const MeshUVDerivGroup& group) {
        corner.polygon = polygon;
        for (int k = 0; k < 3; ++k) {
            corner.dPdu[k] = static_cast<float>(group.dPdu[k]);
            corner.dPdv[k] = static_cast<float>(group.dPdv[k]);
        }
    };
    if (records == 1 && data->groupCount == 1) {
        fill(list->corners[0], nullptr, data->groups[0]);
    } else {
        uint32_t at = 0;
        for (int i = 0; i < count; ++i)
            if (scratch[i].group >= 0)
                fill(list->corners[at++], polygons[i], data->groups[scratch[i].group]);
    }
    data->groupCount = 0;
}

// --- UV derivatives: the kind -----------------------------------------------------------------

void* DerivCreate(Mesh* mesh)
{
    auto* data = static_cast<MeshUVDerivData*>(StdAlloc(sizeof(MeshUVDerivData)));
    *data = MeshUVDerivData{};
    data->mesh = mesh;
    OrdInit(&data->maps);
    return data;
}

void DerivDestroy(void* value)
{
    auto* data = static_cast<MeshUVDerivData*>(value);
    OrdFreeAll(&data->maps, FreeDerivMap);
    if (data->groups)
        FreeHeap(data->groups, sizeof(MeshUVDerivGroup) * data->groupRoom);
    FreeHeap(data, sizeof(MeshUVDerivData));
}

void FreeScratchArm(void* block, size_t size)
{
    if (block)
        FreeHeap(block, size);
}

int DerivValidate(void* value, Mesh* mesh, uint32_t)
{
    auto* data = static_cast<MeshUVDerivData*>(value);
    data->ic = MeshICValidate(mesh);
    MeshPPCache* points = MeshPPValidate(mesh);
    if (!data->ic || !points)
        return 0;
    // Room for the polygons of the busiest vertex.
    uint32_t most = 0;
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        int count = 0;
        MeshICPolygonList(data->ic, v, &count);
        most = count > static_cast<int>(most) ? static_cast<uint32_t>(count) : most;
    });
    const size_t scratchSize = sizeof(PolygonDeriv) * (most ? most : 1);
    return CkptInner<int>(0, [&] {
        auto* scratch = static_cast<PolygonDeriv*>(StdAlloc(scratchSize));
        CkptArm2PS(1, FreeScratchArm, scratch, scratchSize);
        const int maps = VMapCount(mesh, VMAP_TEXTURE);
        for (int m = 0; m < maps; ++m) {
            VMap* map = VMapByIndex(mesh, VMAP_TEXTURE, m);
            DerivMap* record = FindDerivMap(data, map);
            if (!record)
                record = AddDerivMap(data, map);
            MeshForLiveVertices(
                mesh, 0, [&](MeshVertex* v) { ComputeVertex(data, points, mesh, record, v, scratch); });
        }
        return 1;
    });
}

const MeshMetaHandlers kDerivHandlers = {DerivCreate, DerivDestroy, DerivValidate, nullptr, 0};

} // namespace

// --- Definition --------------------------------------------------------------------------------

const MeshMetaHandlers* PVMathCacheHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "pntNormal") == 0) {
        *variable = &s_vnKind;
        return &kVNHandlers;
    }
    if (strcmp(name, "dpdu") == 0) {
        *variable = &s_derivKind;
        return &kDerivHandlers;
    }
    return nullptr;
}

extern "C" {

// --- Public functions -----------------------------------------------------------------------

MeshVNCache* MeshVNValidate(Mesh* mesh)
{
    return static_cast<MeshVNCache*>(MeshMetaValidate(s_vnKind, mesh));
}

const float* MeshVertexGeoNormal(MeshVNCache* cache, MeshVertex* vertex)
{
    auto* value = MeshSlotGet<float>(cache->slot, &vertex->head);
    if (!value)
        return nullptr;
    if (value[0] != 0.0f || value[1] != 0.0f || value[2] != 0.0f)
        return value;
    MeshGNCache* normals = MeshGNValidate(cache->mesh);
    MeshIC* ic = MeshICValidate(cache->mesh);
    if (!normals || !ic)
        return value;
    int count = 0;
    MeshPolygon** polygons = MeshICPolygonList(ic, vertex, &count);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
        if (const float* n = MeshPolyGeoNormal(normals, polygons[i]))
            for (int k = 0; k < 3; ++k)
                sum[k] += n[k];
    const float length = sqrtf(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            value[k] = sum[k] / length;
    return value;
}

MeshUVDerivData* MeshUVDerivValidate(Mesh* mesh)
{
    return static_cast<MeshUVDerivData*>(MeshMetaValidate(s_derivKind, mesh));
}

void MeshUVDerivGet(MeshUVDerivData* data, MeshVertex* vertex, MeshPolygon* polygon, VMap* map, float* dPdu,
                    float* dPdv)
{
    for (int k = 0; k < 3; ++k)
        dPdu[k] = dPdv[k] = 0.0f;
    DerivMap* record = data ? FindDerivMap(data, map) : nullptr;
    const DerivList* list = record ? MeshSlotPeek<DerivList>(record->slot, &vertex->head) : nullptr;
    if (!list)
        return;
    for (uint32_t i = 0; i < list->count; ++i) {
        const DerivCorner& corner = list->corners[i];
        if (!corner.polygon || corner.polygon == polygon) {
            memcpy(dPdu, corner.dPdu, sizeof corner.dPdu);
            memcpy(dPdv, corner.dPdv, sizeof corner.dPdv);
            return;
        }
    }
}

void MeshUVDerivativeClientAdd(void)
{
    ++s_derivClients;
}

void MeshUVDerivativeClientRemove(void)
{
    if (s_derivClients > 0)
        --s_derivClients;
}

int MeshUVDerivativeClientCount(void)
{
    return s_derivClients;
}

int PolygonVertexIndex(MeshPolygon* polygon, MeshVertex* vertex)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        if (polygon->vertexList[i] == vertex)
            return i;
    return -1;
}

} // extern "C"
