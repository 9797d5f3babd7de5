// mesh_iface_read.cpp -- the engine's own interfaces of the mesh objects
// (meshiface.h: MeshReadIfc and MeshWriteIfc), and the stand-in they and
// the plug-in interfaces share: corner-angle vertex normals. Edges come from
// the mesh's edge table; indexes from its element indices; material and
// part lists from its tag lists; geometric normals, centroids, the first
// corner and the ray test from the mesh geometry.
//
// Sections: shared helpers; per-object state; MeshReadIfc; MeshWriteIfc.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <quillon/meshiface.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathtags.h>

#include "mesh_iface_internal.h"

ZT_CHECK_COMMON(MeshReadTable);
ZT_CHECK_SLOT(MeshReadTable, Bounds, 3);
ZT_CHECK_SLOT(MeshReadTable, PolygonIndex, 40);
ZT_CHECK_COMMON(MeshWriteTable);
ZT_CHECK_SLOT(MeshWriteTable, NewVertex, 3);
ZT_CHECK_SLOT(MeshWriteTable, SetEdgeValue, 14);

// --- Shared helpers -------------------------------------------------------------------------

std::vector<MeshPolygon*> MeshIfacePolygonsOf(Mesh* mesh, MeshVertex* vertex)
{
    std::vector<MeshPolygon*> out;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        for (int i = 0; i < p->vertexCount; ++i)
            if (p->vertexList[i] == vertex) {
                out.push_back(p);
                break;
            }
    });
    return out;
}

int MeshIfaceIndex(Mesh* mesh, int kind, MeshElement* element)
{
    MeshElementIndex* index = MeshIndexValidate(mesh);
    if (!index)
        return -1;
    return kind == MESH_KIND_VERTEX ? MeshVertexIndex(index, reinterpret_cast<MeshVertex*>(element))
                                    : MeshPolygonIndex(index, reinterpret_cast<MeshPolygon*>(element));
}

void MeshIfacePolygonNormal(Mesh* mesh, MeshPolygon* p, double* normal)
{
    normal[0] = normal[1] = normal[2] = 0;
    const int n = p->vertexCount;
    if (n < 3)
        return;
    for (int i = 0; i < n; ++i) {
        double a[3], b[3];
        MeshVertexPos(mesh, p->vertexList[i], a);
        MeshVertexPos(mesh, p->vertexList[(i + 1) % n], b);
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    VNormalize(normal);
}

void MeshIfaceGeoNormal(Mesh* mesh, MeshPolygon* polygon, double* normal)
{
    const float* n = MeshPolyGeoNormal(MeshGNValidate(mesh), polygon);
    for (int k = 0; k < 3; ++k)
        normal[k] = n ? n[k] : 0.0;
}

void MeshIfaceVertexNormal(Mesh* mesh, MeshVertex* vertex, double* normal)
{
    double sum[3] = {0, 0, 0};
    double at[3];
    MeshVertexPos(mesh, vertex, at);
    for (MeshPolygon* q : MeshIfacePolygonsOf(mesh, vertex)) {
        const int n = q->vertexCount;
        if (n < 3)
            continue;
        int i = 0;
        while (q->vertexList[i] != vertex)
            ++i;
        double a[3], b[3], e1[3], e2[3], face[3];
        MeshVertexPos(mesh, q->vertexList[(i + n - 1) % n], a);
        MeshVertexPos(mesh, q->vertexList[(i + 1) % n], b);
        for (int k = 0; k < 3; ++k) {
            e1[k] = b[k] - at[k];
            e2[k] = a[k] - at[k];
        }
        const double l1 = sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        const double l2 = sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        if (l1 <= 0 || l2 <= 0)
            continue;
        MeshIfacePolygonNormal(mesh, q, face);
        double cosine = (e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]) / (l1 * l2);
        cosine = cosine < -1 ? -1 : (cosine > 1 ? 1 : cosine);
        const double angle = acos(cosine);
        for (int k = 0; k < 3; ++k)
            sum[k] += face[k] * angle;
    }
    VNormalize(sum);
    for (int k = 0; k < 3; ++k)
        normal[k] = sum[k];
}

// --- Per-object state -----------------------------------------------------------------------

namespace {

// What one mesh object's read interface keeps between calls: the lists its
// records point into.
struct ReadState
{
    std::vector<MeshPolygon*> polygons;
    std::vector<MeshPolygon*> edgePolygons;
    std::vector<void*> edgeList;
};

MeshObjectPacket* PacketOf(void* self)
{
    return static_cast<MeshObjectPacket*>(XObjectPtr(self));
}

Mesh* MeshOf(void* self)
{
    return PacketOf(self)->mesh;
}

ReadState* StateOf(void* self)
{
    MeshObjectPacket* packet = PacketOf(self);
    if (!packet->state)
        packet->state = new ReadState;
    return static_cast<ReadState*>(packet->state);
}

// The mesh's table with every edge in it.
MeshEdgeTable* AllEdges(void* self)
{
    return MeshEdgesAllocate(MeshOf(self));
}

// The record's polygons are copied: they stay valid until the next call on
// the object, whatever edges are asked about meanwhile.
void FillEdge(void* self, MeshEdge* edge, MeshEdgeInfo* info)
{
    memset(info, 0, sizeof *info);
    if (!edge)
        return;
    Mesh* mesh = MeshOf(self);
    ReadState* state = StateOf(self);
    const int count = MeshEdgePolyCount(edge);
    MeshPolygon** polygons = MeshEdgePolyList(edge);
    state->edgePolygons.assign(polygons, polygons + count);
    info->edge = edge;
    info->vertex1 = edge->vrt0;
    info->vertex2 = edge->vrt1;
    info->index1 = MeshIfaceIndex(mesh, MESH_KIND_VERTEX, &edge->vrt0->head);
    info->index2 = MeshIfaceIndex(mesh, MESH_KIND_VERTEX, &edge->vrt1->head);
    info->polygons = state->edgePolygons.data();
    info->polygonCount = count;
}

void FillVertex(void* self, MeshVertex* vertex, MeshVertexInfo* info)
{
    memset(info, 0, sizeof *info);
    if (!vertex)
        return;
    ReadState* state = StateOf(self);
    state->polygons = MeshIfacePolygonsOf(MeshOf(self), vertex);
    info->vertex = vertex;
    info->polygons = state->polygons.data();
    info->polygonCount = static_cast<int32_t>(state->polygons.size());
    MeshVertexPosF(MeshOf(self), vertex, info->position);
}

void FillPolygon(MeshPolygon* polygon, MeshPolygonInfo* info)
{
    memset(info, 0, sizeof *info);
    if (!polygon)
        return;
    info->polygon = polygon;
    info->typeName = polygon->type ? polygon->type->name : nullptr;
    info->vertices = polygon->vertexList;
    info->vertexCount = polygon->vertexCount;
    info->sysFlags = polygon->head.sysFlags;
}

void FillMap(VMap* map, MeshMapInfo* info)
{
    memset(info, 0, sizeof *info);
    if (!map)
        return;
    info->map = map;
    info->type = map->type->code;
    info->name = VMapPublicName(map);
    info->dimension = map->type->dimension;
}

ZTresult Answer(const VMap* map, const float* value, float* out)
{
    if (!value)
        return ZTe_FALSE;
    memcpy(out, value, sizeof(float) * static_cast<size_t>(map->type->dimension));
    return ZTe_OK;
}

// The sorted distinct values of one tag type (visible polygons).
const OrdArray* TagTexts(void* self, uint32_t type)
{
    static const OrdArray kNone = {nullptr, 0, 0};
    MeshTagLists* lists = MeshMPValidate(MeshOf(self));
    return lists ? MeshPTagList(lists, type) : &kNone;
}

// --- MeshReadIfc ----------------------------------------------------------------------------

ZTresult R_Bounds(void* self, BBox* box) noexcept
{
    return CkptBoundary([&] {
        struct Walk
        {
            Mesh* mesh;
            BBox* box;
            bool first;
        } walk = {MeshOf(self), box, true};
        memset(box, 0, sizeof *box);
        MeshEnumerateVrts(
            walk.mesh, 0,
            [](MeshVertex* v, void* data, void*) {
                auto* k = static_cast<Walk*>(data);
                double p[3];
                if (!MeshVertexPos(k->mesh, v, p))
                    return 0;
                if (k->first)
                    BBoxInit(k->box, p);
                else
                    BBoxExpand(k->box, p);
                k->first = false;
                return 0;
            },
            &walk, nullptr, nullptr);
        BBoxSetExtent(box);
    });
}

int32_t R_VertexCount(void* self) noexcept
{
    return MeshNumVrts(MeshOf(self));
}

int32_t R_PolygonCount(void* self) noexcept
{
    return MeshNumPols(MeshOf(self));
}

int32_t R_EdgeCount(void* self) noexcept
{
    return CkptGuard(0, [&] { return static_cast<int32_t>(MeshNumEdges(MeshOf(self), AllEdges(self))); });
}

ZTresult R_EdgeByIndex(void* self, int32_t index, MeshEdgeInfo* info) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MeshEdge* edge = MeshGetEdgeByIndex(MeshOf(self), AllEdges(self), index);
        if (!edge)
            return ZTe_OUTOFBOUNDS;
        FillEdge(self, edge, info);
        return ZTe_OK;
    });
}

// The thread's edge iteration (MeshIterateEdges): one at a time.
ZTresult R_NextEdge(void* self, MeshEdgeInfo* info) noexcept
{
    return CkptBoundary([&] {
        MeshEdge* next = MeshIterateEdges(AllEdges(self), static_cast<MeshEdge*>(info->edge));
        FillEdge(self, next, info);
    });
}

ZTresult R_EdgeVector(void* self, const MeshEdgeInfo* info, double* out) noexcept
{
    double a[3], b[3];
    MeshVertexPos(MeshOf(self), info->vertex1, a);
    MeshVertexPos(MeshOf(self), info->vertex2, b);
    for (int k = 0; k < 3; ++k)
        out[k] = b[k] - a[k];
    return ZTe_OK;
}

ZTresult R_EdgeMidpoint(void* self, const MeshEdgeInfo* info, float* out) noexcept
{
    float a[3], b[3];
    MeshVertexPosF(MeshOf(self), info->vertex1, a);
    MeshVertexPosF(MeshOf(self), info->vertex2, b);
    for (int k = 0; k < 3; ++k)
        out[k] = (a[k] + b[k]) * 0.5f;
    return ZTe_OK;
}

ZTresult R_EdgeInfo(void* self, void* edge, MeshEdgeInfo* info) noexcept
{
    if (!edge)
        return ZTe_NOTFOUND;
    return CkptBoundary([&] { FillEdge(self, static_cast<MeshEdge*>(edge), info); });
}

ZTresult R_EdgeBetween(void* self, MeshVertex* a, MeshVertex* b, MeshEdgeInfo* info) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MeshEdge* edge = MeshGetPolyEdge(MeshOf(self), MeshEdgesValidate(MeshOf(self)), a, b);
        FillEdge(self, edge, info);
        return edge ? ZTe_OK : ZTe_NOTFOUND;
    });
}

// A list of the edge table copied into the object's state.
int32_t EdgeListOf(void* self, void* const** out, MeshEdge** (*list)(Mesh*, MeshEdgeTable*, void*, int*),
                   void* element)
{
    *out = nullptr;
    return CkptGuard(0, [&] {
        ReadState* state = StateOf(self);
        int count = 0;
        MeshEdge** edges = list(MeshOf(self), MeshEdgesValidate(MeshOf(self)), element, &count);
        state->edgeList.assign(edges, edges + count);
        *out = state->edgeList.data();
        return static_cast<int32_t>(count);
    });
}

int32_t R_VertexEdges(void* self, MeshVertex* vertex, void* const** out) noexcept
{
    return EdgeListOf(
        self, out,
        [](Mesh* mesh, MeshEdgeTable* table, void* v, int* count) {
            return MeshVertexEdgeList(mesh, table, static_cast<MeshVertex*>(v), count);
        },
        vertex);
}

int32_t R_PolygonEdges(void* self, MeshPolygon* polygon, void* const** out) noexcept
{
    return EdgeListOf(
        self, out,
        [](Mesh* mesh, MeshEdgeTable* table, void* p, int* count) {
            return MeshPolyEdgeList(mesh, table, static_cast<MeshPolygon*>(p), count);
        },
        polygon);
}

int32_t R_MapCount(void* self, uint32_t type) noexcept
{
    return VMapCount(MeshOf(self), type);
}

ZTresult R_VertexByIndex(void* self, int32_t index, MeshVertexInfo* info) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MeshVertex* v = index >= 0 ? MeshVrtByIndex(MeshOf(self), static_cast<uint32_t>(index)) : nullptr;
        if (!v)
            return ZTe_OUTOFBOUNDS;
        FillVertex(self, v, info);
        return ZTe_OK;
    });
}

ZTresult R_VertexPosition(void* self, int32_t index, float* position) noexcept
{
    MeshVertex* v = index >= 0 ? MeshVrtByIndex(MeshOf(self), static_cast<uint32_t>(index)) : nullptr;
    if (!v)
        return ZTe_OUTOFBOUNDS;
    MeshVertexPosF(MeshOf(self), v, position);
    return ZTe_OK;
}

ZTresult R_PolygonByIndex(void* self, int32_t index, MeshPolygonInfo* info) noexcept
{
    MeshPolygon* p = index >= 0 ? MeshPolByIndex(MeshOf(self), static_cast<uint32_t>(index)) : nullptr;
    if (!p)
        return ZTe_OUTOFBOUNDS;
    FillPolygon(p, info);
    return ZTe_OK;
}

ZTresult R_PolygonNormal(void* self, MeshPolygon* polygon, double* normal) noexcept
{
    return CkptBoundary([&] { MeshIfaceGeoNormal(MeshOf(self), polygon, normal); });
}

ZTresult R_VertexNormal(void* self, MeshVertex* vertex, double* normal) noexcept
{
    return CkptBoundary([&] {
        const float* n = MeshVertexGeoNormal(MeshVNValidate(MeshOf(self)), vertex);
        for (int k = 0; k < 3; ++k)
            normal[k] = n ? n[k] : 0.0;
    });
}

ZTresult R_PolygonCentroid(void* self, MeshPolygon* polygon, double* centroid) noexcept
{
    return CkptBoundary([&] { PolygonGetCentroid(polygon, centroid, MeshOf(self)); });
}

int32_t R_TagCount(void*, MeshPolygon* polygon) noexcept
{
    return PTagCount(polygon);
}

const char* R_TagByIndex(void*, MeshPolygon* polygon, int32_t index, uint32_t* type) noexcept
{
    return PTagGetByIndex(polygon, index, type);
}

const char* R_TagByType(void*, MeshPolygon* polygon, uint32_t type) noexcept
{
    return PTagGet(polygon, type);
}

int32_t R_MaterialCount(void* self) noexcept
{
    return CkptGuard(0, [&] { return static_cast<int32_t>(TagTexts(self, MESH_TAG_MATERIAL)->count); });
}

const char* TextAt(void* self, uint32_t type, int32_t index)
{
    return CkptGuard<const char*>(nullptr, [&]() -> const char* {
        const OrdArray* texts = TagTexts(self, type);
        return index >= 0 && static_cast<uint32_t>(index) < texts->count
            ? static_cast<const char*>(texts->items[index])
            : nullptr;
    });
}

const char* R_MaterialByIndex(void* self, int32_t index) noexcept
{
    return TextAt(self, MESH_TAG_MATERIAL, index);
}

int32_t R_PartCount(void* self) noexcept
{
    return CkptGuard(0, [&] { return static_cast<int32_t>(TagTexts(self, MESH_TAG_PART)->count); });
}

const char* R_PartByIndex(void* self, int32_t index) noexcept
{
    return TextAt(self, MESH_TAG_PART, index);
}

ZTresult R_VertexPolygon(void* self, MeshVertex* vertex, int32_t index, MeshPolygonInfo* info) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const std::vector<MeshPolygon*> all = MeshIfacePolygonsOf(MeshOf(self), vertex);
        if (index < 0 || static_cast<size_t>(index) >= all.size())
            return ZTe_OUTOFBOUNDS;
        FillPolygon(all[static_cast<size_t>(index)], info);
        return ZTe_OK;
    });
}

ZTresult R_PolygonVertex(void* self, MeshPolygon* polygon, int32_t index, MeshVertexInfo* info) noexcept
{
    if (index < 0 || index >= polygon->vertexCount)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] { FillVertex(self, polygon->vertexList[index], info); });
}

ZTresult R_MapByIndex(void* self, const uint32_t* types, int32_t index, MeshMapInfo* info) noexcept
{
    VMap* map = index >= 0 ? VMapXByIndex(MeshOf(self), types, index) : nullptr;
    FillMap(map, info);
    return map ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult R_MapByName(void* self, const char* name, uint32_t type, MeshMapInfo* info) noexcept
{
    VMap* found = nullptr;
    for (int i = 0, n = VMapCount(MeshOf(self), type); i < n && !found; ++i) {
        VMap* map = VMapByIndex(MeshOf(self), type, i);
        const char* own = VMapPublicName(map);
        if (own && name && strcmp(own, name) == 0)
            found = map;
    }
    FillMap(found, info);
    return ZTe_OK;
}

const char* R_MapName(void*, VMap* map) noexcept
{
    if (!map)
        return "(- null vmap -)";
    const char* name = VMapPublicName(map);
    return name ? name : "";
}

ZTresult R_VertexValue(void*, VMap* map, MeshVertex* vertex, float* values) noexcept
{
    return Answer(map, VMapGet(map, vertex), values);
}

ZTresult R_PolygonValue(void*, VMap* map, MeshVertex* vertex, MeshPolygon* polygon, float* values,
                        int32_t* perPolygon) noexcept
{
    const float* own = VMapPGet(map, vertex, polygon);
    *perPolygon = own != nullptr;
    return Answer(map, own ? own : VMapGet(map, vertex), values);
}

// 1 when the first corner turns with the polygon, -1 against it, 0 when it
// cannot be told (PolygonFirstConvex).
ZTresult R_FirstConvexCorner(void* self, MeshPolygon* polygon, int32_t* answer) noexcept
{
    *answer = 0;
    return CkptBoundary([&] { *answer = PolygonFirstConvex(MeshOf(self), polygon); });
}

ZTresult R_EdgeValue(void*, VMap* map, const MeshEdgeInfo* info, float* values) noexcept
{
    return Answer(map, VMapEGet(map, info->vertex1, info->vertex2), values);
}

// The nearest visible polygon hit in front of the ray's origin (the
// mesh's polygon octree).
ZTresult R_RayHit(void* self, const double* origin, const double* direction, MeshPolygonInfo* info) noexcept
{
    MeshPolygon* hit = nullptr;
    const ZTresult code = CkptBoundary([&] {
        double distance = 0;
        hit = MeshOTPolygonIntersect(MeshOTValidatePCount(MeshOf(self), nullptr), origin, direction, nullptr,
                                     &distance);
    });
    FillPolygon(hit, info);
    if (ZT_FAILED(code))
        return code;
    return hit ? ZTe_OK : ZTe_FALSE;
}

int32_t R_VertexIndex(void* self, MeshVertex* vertex) noexcept
{
    return MeshIfaceIndex(MeshOf(self), MESH_KIND_VERTEX, &vertex->head);
}

int32_t R_PolygonIndex(void* self, MeshPolygon* polygon) noexcept
{
    return MeshIfaceIndex(MeshOf(self), MESH_KIND_POLYGON, &polygon->head);
}

// --- MeshWriteIfc ---------------------------------------------------------------------------

ZTresult W_NewVertex(void* self, MeshVertexInfo* info) noexcept
{
    return CkptBoundary([&] {
        const double p[3] = {info->position[0], info->position[1], info->position[2]};
        info->vertex = MeshNewVertex(MeshOf(self), p);
        MeshChangeEvent(MeshOf(self), MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    });
}

ZTresult W_NewPolygon(void* self, MeshPolygonInfo* info) noexcept
{
    PolyType* type = info->typeName ? PolyTypeLookup(info->typeName) : nullptr;
    if (!type)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        info->polygon = MeshNewPolygon(MeshOf(self), type, info->vertexCount, info->vertices, 0);
        MeshChangeEvent(MeshOf(self), MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    });
}

ZTresult W_SetPosition(void* self, MeshVertex* vertex, const double* position) noexcept
{
    return CkptBoundary([&] { MeshVertexSet(MeshOf(self), vertex, position); });
}

ZTresult W_SetTag(void*, MeshPolygon* polygon, uint32_t type, const char* text) noexcept
{
    return CkptBoundary([&] { PTagSet(polygon, type, text); });
}

ZTresult W_SetDefaultTag(void* self, uint32_t type, const char* text) noexcept
{
    return CkptBoundary([&] { MeshSetDefaultTag(MeshOf(self), type, text); });
}

ZTresult W_CopyTags(void*, MeshPolygon* from, MeshPolygon* to) noexcept
{
    return CkptBoundary([&] { PTagDuplicate(to, from); });
}

ZTresult W_ClearTags(void*, MeshPolygon* polygon) noexcept
{
    return CkptBoundary([&] { PTagDelete(polygon); });
}

ZTresult W_MoveVertex(void* self, MeshVertex* vertex, const double* offset) noexcept
{
    return CkptBoundary([&] {
        double p[3];
        MeshVertexPos(MeshOf(self), vertex, p);
        for (int k = 0; k < 3; ++k)
            p[k] += offset[k];
        MeshVertexSet(MeshOf(self), vertex, p);
    });
}

ZTresult W_FindMap(void* self, uint32_t type, const char* name, MeshMapInfo* info) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        VMap* map = VMapFindPublic(MeshOf(self), type, name, 1);
        FillMap(map, info);
        return map ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult W_SetValue(void*, VMap* map, MeshVertex* vertex, const float* values) noexcept
{
    return CkptBoundary([&] { VMapSet(map, vertex, values); });
}

ZTresult W_AssignValue(void*, VMap* map, MeshPolygon* polygon, MeshVertex* vertex,
                       const float* values) noexcept
{
    return CkptBoundary([&] { VMapAssign(map, vertex, polygon, values); });
}

ZTresult W_SetEdgeValue(void*, VMap* map, const MeshEdgeInfo* info, const float* values) noexcept
{
    return CkptBoundary([&] { VMapESet(map, info->vertex1, info->vertex2, values); });
}

} // namespace

void MeshIfaceFreeState(void* packet)
{
    auto* p = static_cast<MeshObjectPacket*>(packet);
    delete static_cast<ReadState*>(p->state);
    p->state = nullptr;
}

void MeshIfaceFillTables(MeshReadTable* r, MeshWriteTable* w)
{
    r->Bounds = R_Bounds;
    r->VertexCount = R_VertexCount;
    r->PolygonCount = R_PolygonCount;
    r->EdgeCount = R_EdgeCount;
    r->EdgeByIndex = R_EdgeByIndex;
    r->NextEdge = R_NextEdge;
    r->EdgeVector = R_EdgeVector;
    r->EdgeMidpoint = R_EdgeMidpoint;
    r->EdgeInfo = R_EdgeInfo;
    r->EdgeBetween = R_EdgeBetween;
    r->VertexEdges = R_VertexEdges;
    r->PolygonEdges = R_PolygonEdges;
    r->MapCount = R_MapCount;
    r->VertexByIndex = R_VertexByIndex;
    r->VertexPosition = R_VertexPosition;
    r->PolygonByIndex = R_PolygonByIndex;
    r->PolygonNormal = R_PolygonNormal;
    r->VertexNormal = R_VertexNormal;
    r->PolygonCentroid = R_PolygonCentroid;
    r->TagCount = R_TagCount;
    r->TagByIndex = R_TagByIndex;
    r->TagByType = R_TagByType;
    r->MaterialCount = R_MaterialCount;
    r->MaterialByIndex = R_MaterialByIndex;
    r->PartCount = R_PartCount;
    r->PartByIndex = R_PartByIndex;
    r->VertexPolygon = R_VertexPolygon;
    r->PolygonVertex = R_PolygonVertex;
    r->MapByIndex = R_MapByIndex;
    r->MapByName = R_MapByName;
    r->MapName = R_MapName;
    r->VertexValue = R_VertexValue;
    r->PolygonValue = R_PolygonValue;
    r->FirstConvexCorner = R_FirstConvexCorner;
    r->EdgeValue = R_EdgeValue;
    r->RayHit = R_RayHit;
    r->VertexIndex = R_VertexIndex;
    r->PolygonIndex = R_PolygonIndex;
    w->NewVertex = W_NewVertex;
    w->NewPolygon = W_NewPolygon;
    w->SetPosition = W_SetPosition;
    w->SetTag = W_SetTag;
    w->SetDefaultTag = W_SetDefaultTag;
    w->CopyTags = W_CopyTags;
    w->ClearTags = W_ClearTags;
    w->MoveVertex = W_MoveVertex;
    w->FindMap = W_FindMap;
    w->SetValue = W_SetValue;
    w->AssignValue = W_AssignValue;
    w->SetEdgeValue = W_SetEdgeValue;
}
