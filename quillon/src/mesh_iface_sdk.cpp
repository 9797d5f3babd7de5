// mesh_iface_sdk.cpp -- the plug-in interfaces of meshes (meshiface.h):
// IZtMesh on the mesh objects, the point, polygon (with IZtStringTag), edge
// and map accessors, the "meshservice" of "global" and its script query,
// and their start and stop.
//
// Sections: helpers; IZtMesh; walks and marks; IZtPoint; IZtPolygon; IZtStringTag;
// IZtEdge; IZtMeshMap; meshservice; start and stop.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <ztcom.h>
#include <zthost.h>
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include <quillon/meshiface.h>
#include <quillon/pvmathedge.h>
#include <quillon/polyface.h>
#include <quillon/ptch.h>

#include "mesh_iface_internal.h"
#include "pvmath_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------

ZtModuleCount s_module;
const ZtGUID* s_visitorGuid;
const ZtGUID* s_monitorGuid;

constexpr uint32_t kWritable = 1;

template <class Table>
const Table* TableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

template <class T>
T* DataOf(void* self)
{
    return static_cast<T*>(XObjectPtr(self));
}

// Every element's marks: vertices and polygons begin with MeshElement.
bool MarksPass(const MeshElement* e, uint32_t mode)
{
    return MeshMarksPass(e->marks, mode);
}

void SetMarks(MeshElement* e, uint32_t mode)
{
    e->marks = MeshApplyMarkWord(e->marks, mode);
}

// The visitor and monitor interfaces of enumeration callers' objects.
struct Walkers
{
    void* visitor = nullptr;
    void* monitor = nullptr;
    ~Walkers()
    {
        if (visitor)
            XObjectRelease(visitor);
        if (monitor)
            XObjectRelease(monitor);
    }
    Walkers(void* visitorObject, void* monitorObject)
    {
        visitor = XObjectQuery(visitorObject, s_visitorGuid);
        if (!visitor)
            CkptRecover(ZTe_INVALIDARG);
        if (monitorObject)
            monitor = XObjectQuery(monitorObject, s_monitorGuid);
    }
    Walkers(const Walkers&) = delete;
    Walkers& operator=(const Walkers&) = delete;
    ZTresult Visit() const { return TableOf<IZtVisitorTable>(visitor)->Evaluate(visitor); }
};

// A new accessor object over a copy of data.
template <class T>
void* NewAccessor(const char* type, const T& data)
{
    auto* copy = static_cast<T*>(StdAlloc(sizeof(T)));
    CkptArm2PS(0, StdFreeArm, copy, sizeof(T));
    *copy = data;
    return XObjectAllocate(type, copy, nullptr);
}

// Out parameters are cleared first; a method without an element fails.
#define NEED(x)                                                                                              \
    do {                                                                                                     \
        if (!(x))                                                                                            \
            return ZTe_FAILED;                                                                               \
    } while (0)
#define NEED_WRITE(flags)                                                                                    \
    do {                                                                                                     \
        if (!((flags)&kWritable))                                                                            \
            return ZTe_NOACCESS;                                                                             \
    } while (0)

VMap* MapOf(void* id)
{
    return static_cast<VMap*>(id);
}

// A value read by a map value or map evaluate method.
ZTresult AnswerValue(const VMap* map, const float* value, float* out, bool evaluate)
{
    const int n = map->type->dimension;
    if (value) {
        memcpy(out, value, sizeof(float) * static_cast<size_t>(n));
        return ZTe_OK;
    }
    if (evaluate && (map->type->flags & VMAP_ZERO_MISSING)) {
        memset(out, 0, sizeof(float) * static_cast<size_t>(n));
        return ZTe_OK;
    }
    return ZTe_FALSE;
}

// --- IZtMesh ------------------------------------------------------------------------------

MeshObjectPacket* PacketOf(void* self)
{
    return DataOf<MeshObjectPacket>(self);
}

struct PointData
{
    MeshVertex* current;
    Mesh* mesh;
    int32_t index;
    int32_t last;
    uint32_t flags;
};

struct PolygonData
{
    MeshPolygon* current;
    Mesh* mesh;
    std::vector<std::pair<MeshVertex*, MeshVertex*>>* edges;
    int32_t index;
    int32_t last;
    uint32_t flags;
};

struct EdgeData
{
    MeshEdge* current;
    Mesh* mesh;
    int32_t last;
    uint32_t flags;
};

struct MapData
{
    VMap* current;
    Mesh* mesh;
    uint32_t filter;
    uint32_t flags;
};

ZTresult M_PointCount(void* self, int32_t* count) noexcept
{
    *count = MeshNumVrts(PacketOf(self)->mesh);
    return ZTe_OK;
}

ZTresult M_PolygonCount(void* self, int32_t* count) noexcept
{
    *count = MeshNumPols(PacketOf(self)->mesh);
    return ZTe_OK;
}

ZTresult M_EdgeCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        Mesh* mesh = PacketOf(self)->mesh;
        *count = MeshNumEdges(mesh, MeshEdgesAllocate(mesh));
    });
}

ZTresult M_MapCount(void* self, int32_t* count) noexcept
{
    *count = VMapCount(PacketOf(self)->mesh, 0);
    return ZTe_OK;
}

ZTresult M_BoundingBox(void* self, uint32_t mode, double* out) noexcept
{
    return CkptBoundary([&] {
        Mesh* mesh = PacketOf(self)->mesh;
        BBox box = {};
        bool first = true;
        MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) {
            double p[3];
            if (!MeshVertexPos(mesh, v, p))
                return;
            if (first)
                BBoxInit(&box, p);
            else
                BBoxExpand(&box, p);
            first = false;
        });
        BBoxSetExtent(&box);
        memcpy(out, &box, sizeof(BBox));
    });
}

ZTresult M_MaxPointPolygons(void* self, uint32_t mode, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        Mesh* mesh = PacketOf(self)->mesh;
        std::map<MeshVertex*, int32_t> uses;
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            for (int i = 0; i < p->vertexCount; ++i)
                if (MarksPass(&p->vertexList[i]->head, mode))
                    *count = std::max(*count, ++uses[p->vertexList[i]]);
        });
    });
}

ZTresult M_MaxPolygonSize(void* self, uint32_t mode, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        MeshForLivePolygons(PacketOf(self)->mesh, mode, nullptr,
                            [&](MeshPolygon* p) { *count = std::max<int32_t>(*count, p->vertexCount); });
    });
}

ZTresult M_PolyTagSetDefault(void* self, uint32_t tag, const char* text) noexcept
{
    NEED_WRITE(PacketOf(self)->flags);
    return CkptBoundary([&] { MeshSetDefaultTag(PacketOf(self)->mesh, tag, text); });
}

template <class T>
ZTresult MakeAccessor(void* self, void** out, const char* type, T data) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        data.mesh = PacketOf(self)->mesh;
        data.flags = static_cast<uint32_t>(PacketOf(self)->flags & kWritable);
        *out = NewAccessor(type, data);
    });
}

ZTresult M_PointAccessor(void* self, void** out) noexcept
{
    return MakeAccessor(self, out, "acc.point", PointData{nullptr, nullptr, -1, 0, 0});
}

ZTresult M_PolygonAccessor(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = PolyAccessAlloc(PacketOf(self)->mesh);
        DataOf<PolygonData>(*out)->flags = static_cast<uint32_t>(PacketOf(self)->flags & kWritable);
    });
}

ZTresult M_EdgeAccessor(void* self, void** out) noexcept
{
    return MakeAccessor(self, out, "acc.edge", EdgeData{nullptr, nullptr, 0, 0});
}

ZTresult M_MeshMapAccessor(void* self, void** out) noexcept
{
    return MakeAccessor(self, out, "acc.vmap", MapData{nullptr, nullptr, 0, 0});
}

ZTresult M_SetMeshEdits(void* self, uint32_t bits) noexcept
{
    NEED_WRITE(PacketOf(self)->flags);
    return CkptBoundary([&] { MeshChangeEvent(PacketOf(self)->mesh, MeshSDKChangeMask(bits)); });
}

ZTresult M_SubdivGetLevel(void* self, int32_t* level) noexcept
{
    *level = SUBDGetLevel(PacketOf(self)->mesh);
    return ZTe_OK;
}

ZTresult M_SubdivSetLevel(void* self, int32_t level) noexcept
{
    NEED_WRITE(PacketOf(self)->flags);
    SUBDSetLevel(PacketOf(self)->mesh, level);
    return ZTe_OK;
}

ZTresult M_SubdivGetLinearUV(void* self, int32_t* linear) noexcept
{
    *linear = SUBDGetLinearUV(PacketOf(self)->mesh);
    return ZTe_OK;
}

ZTresult M_SubdivSetLinearUV(void* self, int32_t linear) noexcept
{
    NEED_WRITE(PacketOf(self)->flags);
    SUBDSetLinearUV(PacketOf(self)->mesh, linear);
    return ZTe_OK;
}

ZTresult M_PatchGetBoundRule(void* self, int32_t* rule) noexcept
{
    *rule = PSUBGetBoundRule(PacketOf(self)->mesh);
    return ZTe_OK;
}

ZTresult M_PatchSetBoundRule(void* self, int32_t rule) noexcept
{
    NEED_WRITE(PacketOf(self)->flags);
    PSUBSetBoundRule(PacketOf(self)->mesh, rule);
    return ZTe_OK;
}

// --- Walks and marks shared by the point and polygon accessors ------------------------

// One element of a walk becomes the accessor's current element.
template <class D>
struct WalkContext
{
    D* d;
    const Walkers* walk;
};

template <class D, class Element>
int VisitCurrent(Element* element, void* context, void*)
{
    auto* k = static_cast<WalkContext<D>*>(context);
    k->d->current = element;
    k->d->index = -1;
    const ZTresult code = k->walk->Visit();
    return ZT_FAILED(code) ? code : 0;
}

template <class D>
ZTresult EnumerateOf(void* self, uint32_t mode, void* visitor, void* monitor) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        D* d = DataOf<D>(self);
        Walkers walk(visitor, monitor);
        WalkContext<D> context{d, &walk};
        auto* progress = static_cast<IZtMonitor*>(walk.monitor);
        int result;
        if constexpr (std::is_same_v<D, PointData>)
            result =
                MeshEnumerateVrts(d->mesh, mode, VisitCurrent<D, MeshVertex>, &context, nullptr, progress);
        else
            result = MeshEnumeratePols(d->mesh, mode, nullptr, VisitCurrent<D, MeshPolygon>, &context,
                                       nullptr, progress);
        d->last = result;
        return result < 0 ? result : ZTe_OK;
    });
}

template <class D>
ZTresult TestMarksOf(void* self, uint32_t mode) noexcept
{
    D* d = DataOf<D>(self);
    NEED(d->current);
    return MarksPass(&d->current->head, mode) ? ZTe_OK : ZTe_FALSE;
}

template <class D>
ZTresult SetMarksOf(void* self, uint32_t mode) noexcept
{
    D* d = DataOf<D>(self);
    NEED(d->current);
    SetMarks(&d->current->head, mode);
    return ZTe_OK;
}

// --- IZtPoint -----------------------------------------------------------------------------

ZTresult P_Spawn(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] { *out = NewAccessor("acc.point", *DataOf<PointData>(self)); });
}

ZTresult P_Select(void* self, ZtPointID id) noexcept
{
    if (!id)
        return ZTe_INVALIDARG;
    PointData* d = DataOf<PointData>(self);
    d->current = static_cast<MeshVertex*>(id);
    d->index = -1;
    return ZTe_OK;
}

ZTresult P_SelectByIndex(void* self, int32_t index) noexcept
{
    PointData* d = DataOf<PointData>(self);
    MeshVertex* v = index >= 0 ? MeshVrtByIndex(d->mesh, static_cast<uint32_t>(index)) : nullptr;
    if (!v)
        return ZTe_INVALIDARG;
    d->current = v;
    d->index = index;
    return ZTe_OK;
}

ZTresult P_SelectPolygonVertex(void* self, ZtPolygonID polygon, int32_t index) noexcept
{
    auto* p = static_cast<MeshPolygon*>(polygon);
    if (!p || index < 0 || index >= p->vertexCount)
        return ZTe_INVALIDARG;
    PointData* d = DataOf<PointData>(self);
    d->current = p->vertexList[index];
    d->index = -1;
    return ZTe_OK;
}

ZtPointID P_ID(void* self) noexcept
{
    return DataOf<PointData>(self)->current;
}

ZTresult P_Index(void* self, int32_t* index) noexcept
{
    PointData* d = DataOf<PointData>(self);
    *index = -1;
    NEED(d->current);
    if (d->index < 0)
        d->index = MeshIfaceIndex(d->mesh, MESH_KIND_VERTEX, &d->current->head);
    *index = d->index;
    return ZTe_OK;
}

ZTresult P_Pos(void* self, float* position) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED(d->current);
    MeshVertexPosF(d->mesh, d->current, position);
    return ZTe_OK;
}

ZTresult P_Normal(void* self, ZtPolygonID polygon, double* normal) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED(d->current);
    return CkptBoundary([&] {
        auto* p = static_cast<MeshPolygon*>(polygon);
        float f[3];
        if (p && MeshPolygonTypeCode(p) == POLY_FACE && FACEVertexNormal(d->mesh, p, d->current, f)) {
            for (int k = 0; k < 3; ++k)
                normal[k] = f[k];
            return;
        }
        MeshIfaceVertexNormal(d->mesh, d->current, normal);
    });
}

ZTresult P_MapValue(void* self, ZtMeshMapID map, float* values) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED(d->current && map);
    return AnswerValue(MapOf(map), VMapGet(MapOf(map), d->current), values, false);
}

ZTresult P_MapEvaluate(void* self, ZtMeshMapID map, float* values) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED(d->current && map);
    return AnswerValue(MapOf(map), VMapGet(MapOf(map), d->current), values, true);
}

ZTresult P_PolygonCount(void* self, int32_t* count) noexcept
{
    PointData* d = DataOf<PointData>(self);
    *count = 0;
    NEED(d->current);
    return CkptBoundary(
        [&] { *count = static_cast<int32_t>(MeshIfacePolygonsOf(d->mesh, d->current).size()); });
}

ZTresult P_PolygonByIndex(void* self, int32_t index, ZtPolygonID* polygon) noexcept
{
    PointData* d = DataOf<PointData>(self);
    *polygon = nullptr;
    NEED(d->current);
    return CkptBoundary([&]() -> ZTresult {
        const std::vector<MeshPolygon*> all = MeshIfacePolygonsOf(d->mesh, d->current);
        if (index < 0 || static_cast<size_t>(index) >= all.size())
            return ZTe_INVALIDARG;
        *polygon = all[static_cast<size_t>(index)];
        return ZTe_OK;
    });
}

ZTresult P_New(void* self, const double* position, ZtPointID* point) noexcept
{
    PointData* d = DataOf<PointData>(self);
    *point = nullptr;
    NEED_WRITE(d->flags);
    return CkptBoundary([&] { *point = MeshNewVertex(d->mesh, position); });
}

ZTresult P_Copy(void* self, ZtPointID* point) noexcept
{
    PointData* d = DataOf<PointData>(self);
    *point = nullptr;
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] {
        double p[3];
        MeshVertexPos(d->mesh, d->current, p);
        *point = MeshNewVertex(d->mesh, p);
    });
}

ZTresult P_Remove(void* self) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] {
        MeshFreeVertex(d->mesh, d->current);
        d->current = nullptr;
        d->index = -1;
    });
}

ZTresult P_SetPos(void* self, const double* position) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] { MeshVertexSet(d->mesh, d->current, position); });
}

ZTresult P_SetMapValue(void* self, ZtMeshMapID map, const float* values) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map);
    return CkptBoundary([&] { VMapSet(MapOf(map), d->current, values); });
}

ZTresult P_ClearMapValue(void* self, ZtMeshMapID map) noexcept
{
    PointData* d = DataOf<PointData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map);
    return CkptBoundary([&] { VMapUnset(MapOf(map), d->current); });
}

// --- IZtPolygon ---------------------------------------------------------------------------

using EdgePairs = std::vector<std::pair<MeshVertex*, MeshVertex*>>;

void* NewPolygonAccessor(const PolygonData& from)
{
    PolygonData data = from;
    data.edges = new EdgePairs;
    void* object = CkptInner<void*>(nullptr, [&] {
        CkptArm1(
            0, [](void* e) { delete static_cast<EdgePairs*>(e); }, data.edges);
        return NewAccessor("acc.polygon", data);
    });
    return object;
}

ZTresult G_Spawn(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] { *out = NewPolygonAccessor(*DataOf<PolygonData>(self)); });
}

ZTresult G_Select(void* self, ZtPolygonID id) noexcept
{
    NEED(id);
    PolygonData* d = DataOf<PolygonData>(self);
    d->current = static_cast<MeshPolygon*>(id);
    d->index = -1;
    return ZTe_OK;
}

ZTresult G_SelectByIndex(void* self, int32_t index) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    MeshPolygon* p = index >= 0 ? MeshPolByIndex(d->mesh, static_cast<uint32_t>(index)) : nullptr;
    if (!p)
        return ZTe_INVALIDARG;
    d->current = p;
    d->index = index;
    return ZTe_OK;
}

ZtPolygonID G_ID(void* self) noexcept
{
    return DataOf<PolygonData>(self)->current;
}

ZTresult G_Index(void* self, int32_t* index) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *index = -1;
    NEED(d->current);
    if (d->index < 0)
        d->index = MeshIfaceIndex(d->mesh, MESH_KIND_POLYGON, &d->current->head);
    *index = d->index;
    return ZTe_OK;
}

ZTresult G_Type(void* self, uint32_t* type) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *type = 0;
    NEED(d->current);
    *type = MeshPolygonTypeCode(d->current);
    return ZTe_OK;
}

ZTresult G_VertexCount(void* self, int32_t* count) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *count = 0;
    NEED(d->current);
    *count = d->current->vertexCount;
    return ZTe_OK;
}

ZTresult G_VertexByIndex(void* self, int32_t index, ZtPointID* point) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *point = nullptr;
    NEED(d->current);
    if (index < 0 || index >= d->current->vertexCount)
        return ZTe_INVALIDARG;
    *point = d->current->vertexList[index];
    return ZTe_OK;
}

ZTresult ControlEnd(void* self, uint16_t bit) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->current);
    if (MeshPolygonTypeCode(d->current) != POLY_CURVE)
        return ZTe_INVALIDARG;
    return (d->current->head.sysFlags & bit) ? ZTe_OK : ZTe_FALSE;
}

ZTresult G_FirstIsControl(void* self) noexcept
{
    return ControlEnd(self, 0x1);
}

ZTresult G_LastIsControl(void* self) noexcept
{
    return ControlEnd(self, 0x2);
}

ZTresult G_Normal(void* self, double* normal) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->current);
    return CkptBoundary([&] { MeshIfaceGeoNormal(d->mesh, d->current, normal); });
}

ZTresult G_MapValue(void* self, ZtMeshMapID map, ZtPointID point, float* values) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->current && map && point);
    if (MapOf(map)->type->flags & (VMAP_CONTINUOUS | VMAP_EDGE))
        return ZTe_INVALIDARG;
    return AnswerValue(MapOf(map), VMapPGet(MapOf(map), static_cast<MeshVertex*>(point), d->current), values,
                       false);
}

ZTresult G_MapEvaluate(void* self, ZtMeshMapID map, ZtPointID point, float* values) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->current && map && point);
    if (MapOf(map)->type->flags & VMAP_EDGE)
        return ZTe_INVALIDARG;
    return AnswerValue(MapOf(map), VMapEval(MapOf(map), static_cast<MeshVertex*>(point), d->current), values,
                       true);
}

ZTresult G_New(void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
               ZtPolygonID* polygon) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *polygon = nullptr;
    NEED(d->flags & kWritable);
    PolyType* t = PolyTypeCodeLookup(type);
    if (!t)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        *polygon =
            MeshNewPolygon(d->mesh, t, count, reinterpret_cast<MeshVertex* const*>(points), reverse ? 1 : 0);
    });
}

ZTresult G_NewProto(void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                    ZtPolygonID* polygon) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *polygon = nullptr;
    NEED(d->current && (d->flags & kWritable));
    PolyType* t =
        type && type != MeshPolygonTypeCode(d->current) ? PolyTypeCodeLookup(type) : d->current->type;
    if (!t)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        MeshPolygon* p =
            MeshNewPolygon(d->mesh, t, count, reinterpret_cast<MeshVertex* const*>(points), reverse ? 1 : 0);
        PTagDuplicate(p, d->current);
        *polygon = p;
    });
}

ZTresult G_Remove(void* self) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->current && (d->flags & kWritable));
    return CkptBoundary([&] {
        MeshFreePolygon(d->mesh, d->current);
        d->current = nullptr;
        d->index = -1;
    });
}

ZTresult SetControlEnd(void* self, uint16_t bit, int32_t flag) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    if (MeshPolygonTypeCode(d->current) != POLY_CURVE)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        MeshPolygon* p = MeshEditPolygon(d->mesh, d->current);
        p->head.sysFlags = static_cast<uint16_t>(flag ? p->head.sysFlags | bit : p->head.sysFlags & ~bit);
        d->current = p;
        MeshChangeEvent(d->mesh, MESH_CHANGE_POLYGONS);
    });
}

ZTresult G_SetFirstIsControl(void* self, int32_t flag) noexcept
{
    return SetControlEnd(self, 0x1, flag);
}

ZTresult G_SetLastIsControl(void* self, int32_t flag) noexcept
{
    return SetControlEnd(self, 0x2, flag);
}

ZTresult G_SetVertexList(void* self, const ZtPointID* points, int32_t count, int32_t reverse) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    if (count < 0 || count > MESH_MAX_POLYGON_VERTICES)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        MeshPolygon* p = MeshEditPolygon(d->mesh, d->current);
        if (p->vertexCount != count) {
            MeshVertex** list = MeshAllocVList(count);
            MeshFreeVList(p->vertexList, p->vertexCount);
            p->vertexList = list;
            p->vertexCount = static_cast<uint16_t>(count);
        }
        for (int i = 0; i < count; ++i)
            p->vertexList[i] = static_cast<MeshVertex*>(points[reverse && i ? count - i : i]);
        d->current = p;
        MeshChangeEvent(d->mesh, MESH_CHANGE_POLYGONS);
    });
}

ZTresult G_SetMapValue(void* self, ZtPointID point, ZtMeshMapID map, const float* values) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map && point);
    if (MapOf(map)->type->flags & VMAP_EDGE)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] { VMapPSet(MapOf(map), static_cast<MeshVertex*>(point), d->current, values); });
}

ZTresult G_ClearMapValue(void* self, ZtPointID point, ZtMeshMapID map) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map && point);
    return CkptBoundary([&] { VMapPUnset(MapOf(map), static_cast<MeshVertex*>(point), d->current); });
}

ZTresult G_ClearEdges(void* self) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    d->edges->clear();
    return ZTe_OK;
}

ZTresult G_AddEdge(void* self, ZtPointID a, ZtPointID b) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED(d->flags & kWritable);
    return CkptBoundary([&] {
        d->edges->push_back({static_cast<MeshVertex*>(a), static_cast<MeshVertex*>(b)});
    });
}

MeshContourBuilderFn s_contourBuilder = nullptr;

// The accessor's edges as one closed loop of vertices, or empty (while no
// edit engine builds contours).
std::vector<MeshVertex*> ChainLoop(const EdgePairs& edges)
{
    std::vector<MeshVertex*> loop;
    if (edges.size() < 3)
        return loop;
    std::vector<bool> used(edges.size());
    loop.push_back(edges[0].first);
    MeshVertex* at = edges[0].second;
    used[0] = true;
    for (size_t step = 1; step < edges.size(); ++step) {
        size_t next = edges.size();
        for (size_t i = 0; i < edges.size() && next == edges.size(); ++i)
            if (!used[i] && (edges[i].first == at || edges[i].second == at))
                next = i;
        if (next == edges.size())
            return {};
        used[next] = true;
        loop.push_back(at);
        at = edges[next].first == at ? edges[next].second : edges[next].first;
    }
    if (at != loop[0])
        return {};
    return loop;
}

ZTresult Contour(void* self, bool inside, ZtPolygonID* polygon) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *polygon = nullptr;
    NEED(d->flags & kWritable);
    if (inside)
        NEED(d->current);
    return CkptBoundary([&] {
        if (s_contourBuilder) {
            std::vector<MeshVertex*> pairs;
            for (const auto& [a, b] : *d->edges) {
                pairs.push_back(a);
                pairs.push_back(b);
            }
            MeshPolygon* first = nullptr;
            const int made = s_contourBuilder(d->mesh, inside ? d->current : nullptr, pairs.data(),
                                              static_cast<int>(d->edges->size()), &first);
            if (made == 1)
                *polygon = first;
            return;
        }
        const std::vector<MeshVertex*> loop = ChainLoop(*d->edges);
        if (!loop.empty())
            *polygon = MeshNewPolygon(d->mesh, PolyTypeCodeLookup(POLY_FACE), static_cast<int>(loop.size()),
                                      loop.data(), 0);
    });
}

ZTresult G_BuildFromEdges(void* self, uint32_t, ZtPolygonID* polygon) noexcept
{
    return Contour(self, false, polygon);
}

ZTresult G_BuildFromEdgesInto(void* self, ZtPolygonID* polygon) noexcept
{
    return Contour(self, true, polygon);
}

// --- IZtStringTag -------------------------------------------------------------------------

ZTresult T_Get(void* self, uint32_t tag, const char** text) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *text = nullptr;
    NEED(d->current);
    *text = PTagGet(d->current, tag);
    return ZTe_OK;
}

ZTresult T_Set(void* self, uint32_t tag, const char* text) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] {
        d->current = MeshEditPolygon(d->mesh, d->current);
        PTagSet(d->current, tag, text);
        MeshChangeEvent(d->mesh, MESH_CHANGE_POLYGONS);
    });
}

ZTresult T_Count(void* self, int32_t* count) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *count = 0;
    NEED(d->current);
    *count = PTagCount(d->current);
    return ZTe_OK;
}

ZTresult T_ByIndex(void* self, int32_t index, uint32_t* tag, const char** text) noexcept
{
    PolygonData* d = DataOf<PolygonData>(self);
    *text = nullptr;
    *tag = 0;
    NEED(d->current);
    *text = PTagGetByIndex(d->current, index, tag);
    return *text ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

// --- IZtEdge ------------------------------------------------------------------------------

ZTresult E_Spawn(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] { *out = NewAccessor("acc.edge", *DataOf<EdgeData>(self)); });
}

// Every edge of the mesh's table that passes the mode, taken when the walk
// starts. A visitor may change the mesh: once records may have been freed,
// each edge is looked up again by its vertices and skipped when gone.
ZTresult E_Enumerate(void* self, uint32_t mode, void* visitor, void*) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EdgeData* d = DataOf<EdgeData>(self);
        Walkers walk(visitor, nullptr);
        struct Taken
        {
            MeshEdge* edge;
            MeshVertex* a;
            MeshVertex* b;
        };
        std::vector<Taken> taken;
        MeshEdgeTable* table = MeshEdgesAllocate(d->mesh);
        for (MeshEdge* e = MeshIterateEdges(table, nullptr); e; e = MeshIterateEdges(table, e))
            if (MeshMarksPass(e->marks, mode))
                taken.push_back({e, e->vrt0, e->vrt1});
        uint64_t generation = PVMathEdgeGeneration();
        for (const Taken& t : taken) {
            if (PVMathEdgeGeneration() != generation) {
                table = MeshEdgesValidate(d->mesh);
                generation = PVMathEdgeGeneration();
            }
            if (PVMathEdgeFind(table, t.a, t.b) != t.edge || !MeshMarksPass(t.edge->marks, mode))
                continue;
            d->current = t.edge;
            const ZTresult code = walk.Visit();
            if (ZT_FAILED(code))
                return d->last = code;
        }
        return d->last = ZTe_OK;
    });
}

ZTresult E_TestMarks(void* self, uint32_t mode) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    NEED(d->current);
    return MeshMarksPass(d->current->marks, mode) ? ZTe_OK : ZTe_FALSE;
}

ZTresult E_SetMarks(void* self, uint32_t mode) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    NEED(d->current);
    d->current->marks = MeshApplyMarkWord(d->current->marks, mode);
    return ZTe_OK;
}

ZTresult E_Select(void* self, ZtEdgeID edge) noexcept
{
    if (!edge)
        return ZTe_INVALIDARG;
    DataOf<EdgeData>(self)->current = static_cast<MeshEdge*>(edge);
    return ZTe_OK;
}

ZTresult E_SelectEndpoints(void* self, ZtPointID a, ZtPointID b) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    MeshEdge* found = nullptr;
    const ZTresult code = CkptBoundary([&] {
        found = MeshGetPolyEdge(d->mesh, MeshEdgesValidate(d->mesh), static_cast<MeshVertex*>(a),
                                static_cast<MeshVertex*>(b));
    });
    if (ZT_FAILED(code))
        return code;
    if (!found)
        return ZTe_NOTFOUND;
    d->current = found;
    return ZTe_OK;
}

ZtEdgeID E_ID(void* self) noexcept
{
    return DataOf<EdgeData>(self)->current;
}

ZTresult E_Endpoints(void* self, ZtPointID* a, ZtPointID* b) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    *a = *b = nullptr;
    NEED(d->current);
    *a = d->current->vrt0;
    *b = d->current->vrt1;
    return ZTe_OK;
}

ZTresult EdgeValue(void* self, ZtMeshMapID map, float* values, bool evaluate) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    NEED(d->current && map);
    if (!(MapOf(map)->type->flags & VMAP_EDGE))
        return ZTe_INVALIDARG;
    return AnswerValue(MapOf(map), VMapEGet(MapOf(map), d->current->vrt0, d->current->vrt1), values,
                       evaluate);
}

ZTresult E_MapValue(void* self, ZtMeshMapID map, float* values) noexcept
{
    return EdgeValue(self, map, values, false);
}

ZTresult E_MapEvaluate(void* self, ZtMeshMapID map, float* values) noexcept
{
    return EdgeValue(self, map, values, true);
}

ZTresult E_SetMapValue(void* self, ZtMeshMapID map, const float* values) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map);
    if (!(MapOf(map)->type->flags & VMAP_EDGE))
        return ZTe_INVALIDARG;
    return CkptBoundary([&] { VMapESet(MapOf(map), d->current->vrt0, d->current->vrt1, values); });
}

ZTresult E_ClearMapValue(void* self, ZtMeshMapID map) noexcept
{
    EdgeData* d = DataOf<EdgeData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current && map);
    if (!(MapOf(map)->type->flags & VMAP_EDGE))
        return ZTe_INVALIDARG;
    return CkptBoundary([&] { VMapEUnset(MapOf(map), d->current->vrt0, d->current->vrt1); });
}

// --- IZtMeshMap ---------------------------------------------------------------------------

ZTresult V_Spawn(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] { *out = NewAccessor("acc.vmap", *DataOf<MapData>(self)); });
}

ZTresult V_Enumerate(void* self, uint32_t, void* visitor, void* monitor) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MapData* d = DataOf<MapData>(self);
        Walkers walk(visitor, monitor);
        const int total = VMapCount(d->mesh, d->filter);
        if (walk.monitor)
            TableOf<IZtMonitorTable>(walk.monitor)->Initialize(walk.monitor, static_cast<uint32_t>(total));
        for (int i = 0; i < total; ++i) {
            d->current = VMapByIndex(d->mesh, d->filter, i);
            const ZTresult code = walk.Visit();
            if (ZT_FAILED(code))
                return code;
            if (walk.monitor)
                TableOf<IZtMonitorTable>(walk.monitor)->Increment(walk.monitor, 1);
        }
        return ZTe_OK;
    });
}

ZTresult V_Select(void* self, ZtMeshMapID map) noexcept
{
    if (!map)
        return ZTe_INVALIDARG;
    DataOf<MapData>(self)->current = MapOf(map);
    return ZTe_OK;
}

ZTresult V_SelectByName(void* self, uint32_t type, const char* name) noexcept
{
    MapData* d = DataOf<MapData>(self);
    return CkptBoundary([&]() -> ZTresult {
        const uint32_t code = type ? type : d->filter;
        for (int i = 0, n = VMapCount(d->mesh, code); i < n; ++i) {
            VMap* map = VMapByIndex(d->mesh, code, i);
            const char* own = VMapPublicName(map);
            if (own && name && strcmp(own, name) == 0) {
                d->current = map;
                return ZTe_OK;
            }
        }
        return ZTe_NOTFOUND;
    });
}

ZTresult V_FilterByType(void* self, uint32_t type) noexcept
{
    MapData* d = DataOf<MapData>(self);
    d->filter = type;
    if (type && d->current && d->current->type->code != type)
        d->current = nullptr;
    return ZTe_OK;
}

ZtMeshMapID V_ID(void* self) noexcept
{
    return DataOf<MapData>(self)->current;
}

ZTresult V_Name(void* self, const char** name) noexcept
{
    MapData* d = DataOf<MapData>(self);
    *name = nullptr;
    NEED(d->current);
    *name = VMapPublicName(d->current);
    return ZTe_OK;
}

ZTresult V_Type(void* self, uint32_t* type) noexcept
{
    MapData* d = DataOf<MapData>(self);
    *type = 0;
    NEED(d->current);
    *type = d->current->type->code;
    return ZTe_OK;
}

ZTresult V_Dimension(void* self, int32_t* dimension) noexcept
{
    MapData* d = DataOf<MapData>(self);
    *dimension = 0;
    NEED(d->current);
    *dimension = d->current->type->dimension;
    return ZTe_OK;
}

ZTresult MapFlag(void* self, uint32_t flag) noexcept
{
    MapData* d = DataOf<MapData>(self);
    NEED(d->current);
    return (d->current->type->flags & flag) ? ZTe_OK : ZTe_FALSE;
}

ZTresult V_TestEdge(void* self) noexcept
{
    return MapFlag(self, VMAP_EDGE);
}

ZTresult V_TestContinuous(void* self) noexcept
{
    return MapFlag(self, VMAP_CONTINUOUS);
}

ZTresult V_TestZero(void* self) noexcept
{
    return MapFlag(self, VMAP_ZERO_MISSING);
}

ZTresult V_New(void* self, uint32_t type, const char* name, ZtMeshMapID* map) noexcept
{
    MapData* d = DataOf<MapData>(self);
    *map = nullptr;
    NEED_WRITE(d->flags);
    return CkptBoundary([&]() -> ZTresult {
        VMap* found = VMapFindPublic(d->mesh, type ? type : d->filter, name, 1);
        if (!found)
            return ZTe_NOTFOUND;
        *map = d->current = found;
        return ZTe_OK;
    });
}

ZTresult V_Remove(void* self) noexcept
{
    MapData* d = DataOf<MapData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] {
        VMapDestroy(d->current);
        d->current = nullptr;
    });
}

ZTresult V_Clear(void* self) noexcept
{
    MapData* d = DataOf<MapData>(self);
    NEED_WRITE(d->flags);
    NEED(d->current);
    return CkptBoundary([&] { VMapClear(d->current); });
}

// --- meshservice --------------------------------------------------------------------------

ZTresult S_ScriptQuery(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

struct MarkName
{
    const char* name;
    uint32_t bit;
};

const MarkName kMarks[] = {{"hide", 0x8000}, {"halo", 0x4000}, {"lock", 0x2000}, {"select", 0x1000},
                           {"user0", 0x80},  {"user1", 0x40},  {"user2", 0x20},  {"user3", 0x10},
                           {"user4", 0x8},   {"user5", 0x4},   {"user6", 0x2},   {"user7", 0x1}};

// The mark bits of a blank-separated list of names or numbers.
bool ParseMarks(const char* text, uint32_t* bits)
{
    *bits = 0;
    if (!text)
        return true;
    while (*text) {
        while (*text == ' ' || *text == '\t')
            ++text;
        const char* end = text;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        if (end == text)
            break;
        const size_t n = static_cast<size_t>(end - text);
        bool known = false;
        for (const MarkName& m : kMarks)
            if (strlen(m.name) == n && strncmp(m.name, text, n) == 0) {
                *bits |= m.bit;
                known = true;
            }
        if (!known) {
            char number[32];
            if (n >= sizeof number)
                return false;
            memcpy(number, text, n);
            number[n] = 0;
            char* stop = nullptr;
            const unsigned long value = strtoul(number, &stop, 0);
            if (*stop || value > 0xFFFF)
                return false;
            *bits |= static_cast<uint32_t>(value);
        }
        text = end;
    }
    return true;
}

ZTresult S_ModeCompose(void*, const char* set, const char* clear, uint32_t* mode) noexcept
{
    uint32_t on = 0, off = 0;
    *mode = 0;
    if (!ParseMarks(set, &on) || !ParseMarks(clear, &off))
        return ZTe_NOTFOUND;
    *mode = on | (off << 16);
    return ZTe_OK;
}

ZTresult S_LookupType(void*, const char* name, uint32_t* type) noexcept
{
    *type = VMapTypeByName(name);
    return *type ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_LookupName(void*, uint32_t type, const char** name) noexcept
{
    *name = VMapTypeName(type);
    return *name ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_Dimension(void*, uint32_t type, int32_t* dimension) noexcept
{
    *dimension = VMapTypeDimension(type);
    return *dimension >= 0 ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult TypeFlag(uint32_t type, uint32_t flag)
{
    const uint32_t flags = VMapTypeFlags(type);
    if (flags == 0xFFFFFFFFu)
        return ZTe_NOTFOUND;
    return (flags & flag) ? ZTe_OK : ZTe_FALSE;
}

ZTresult S_IsEdge(void*, uint32_t type) noexcept
{
    return TypeFlag(type, VMAP_EDGE);
}

ZTresult S_IsContinuous(void*, uint32_t type) noexcept
{
    return TypeFlag(type, VMAP_CONTINUOUS);
}

ZTresult S_ZeroDefault(void*, uint32_t type) noexcept
{
    return TypeFlag(type, VMAP_ZERO_MISSING);
}

ZTresult Q_Select(void*, const char*, const char*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_Values(void*, const char*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_Type(void*, const char*, int32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_TypeName(void*, const char*, const char**) noexcept
{
    return ZTe_NOTIMPL;
}

// --- Start and stop -----------------------------------------------------------------------

IZtMeshTable s_mesh;
IZtPointTable s_point;
IZtPolygonTable s_polygon;
IZtStringTagTable s_tags;
IZtEdgeTable s_edge;
IZtMeshMapTable s_map;
IZtMeshServiceTable s_service;
IZtScriptQueryTable s_query;

void FillTables()
{
    s_mesh = {nullptr,
              nullptr,
              nullptr,
              M_PointCount,
              M_PolygonCount,
              M_EdgeCount,
              M_MapCount,
              M_BoundingBox,
              M_MaxPointPolygons,
              M_MaxPolygonSize,
              M_PolyTagSetDefault,
              M_PointAccessor,
              M_PolygonAccessor,
              M_EdgeAccessor,
              M_MeshMapAccessor,
              M_SetMeshEdits,
              M_SubdivGetLevel,
              M_SubdivSetLevel,
              M_SubdivGetLinearUV,
              M_SubdivSetLinearUV,
              M_PatchGetBoundRule,
              M_PatchSetBoundRule};
    s_point = {nullptr,
               nullptr,
               nullptr,
               P_Spawn,
               EnumerateOf<PointData>,
               TestMarksOf<PointData>,
               SetMarksOf<PointData>,
               P_Select,
               P_SelectByIndex,
               P_SelectPolygonVertex,
               P_ID,
               P_Index,
               P_Pos,
               P_Normal,
               P_MapValue,
               P_MapEvaluate,
               P_PolygonCount,
               P_PolygonByIndex,
               P_New,
               P_Copy,
               P_Remove,
               P_SetPos,
               P_SetMapValue,
               P_ClearMapValue};
    s_polygon = {nullptr,
                 nullptr,
                 nullptr,
                 G_Spawn,
                 EnumerateOf<PolygonData>,
                 TestMarksOf<PolygonData>,
                 SetMarksOf<PolygonData>,
                 G_Select,
                 G_SelectByIndex,
                 G_ID,
                 G_Index,
                 G_Type,
                 G_VertexCount,
                 G_VertexByIndex,
                 G_FirstIsControl,
                 G_LastIsControl,
                 G_Normal,
                 G_MapValue,
                 G_MapEvaluate,
                 G_New,
                 G_NewProto,
                 G_Remove,
                 G_SetFirstIsControl,
                 G_SetLastIsControl,
                 G_SetVertexList,
                 G_SetMapValue,
                 G_ClearMapValue,
                 G_ClearEdges,
                 G_AddEdge,
                 G_BuildFromEdges,
                 G_BuildFromEdgesInto};
    s_tags = {nullptr, nullptr, nullptr, T_Get, T_Set, T_Count, T_ByIndex};
    s_edge = {nullptr,     nullptr,    nullptr,       E_Spawn,           E_Enumerate,
              E_TestMarks, E_SetMarks, E_Select,      E_SelectEndpoints, E_ID,
              E_Endpoints, E_MapValue, E_MapEvaluate, E_SetMapValue,     E_ClearMapValue};
    s_map = {nullptr,        nullptr,          nullptr,    V_Spawn, V_Enumerate, V_Select,
             V_SelectByName, V_FilterByType,   V_ID,       V_Name,  V_Type,      V_Dimension,
             V_TestEdge,     V_TestContinuous, V_TestZero, V_New,   V_Remove,    V_Clear};
    s_service = {nullptr,      nullptr,     nullptr,  S_ScriptQuery,  S_ModeCompose, S_LookupType,
                 S_LookupName, S_Dimension, S_IsEdge, S_IsContinuous, S_ZeroDefault};
    s_query = {nullptr, nullptr, nullptr, Q_Select, Q_Values, Q_Type, Q_TypeName};
}

void PointRefs(void* data, int flag)
{
    if (!flag)
        FreeHeap(data, sizeof(PointData));
}

void PolygonRefs(void* data, int flag)
{
    if (flag)
        return;
    delete static_cast<PolygonData*>(data)->edges;
    FreeHeap(data, sizeof(PolygonData));
}

void EdgeRefs(void* data, int flag)
{
    if (!flag)
        FreeHeap(data, sizeof(EdgeData));
}

void MapRefs(void* data, int flag)
{
    if (!flag)
        FreeHeap(data, sizeof(MapData));
}

void QueryRefs(void*, int) {}

const ZtGUID* Named(const char* name, const char* text)
{
    const ZtGUID* guid = GUIDSetAlias(name, text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

// Object types and interfaces are defined once per life of the object model.
void DefineAccessor(const char* type, XCOMRefFn refs, const ZtGUID* guid, void* table)
{
    if (XCOMSetPacket(type, 0, nullptr, nullptr))
        return;
    XCOMDefineObject(type, refs);
    XCOMAddInterface(type, guid, table);
}

void Start()
{
    ZtModuleRequire(MeshStartup, MeshShutdown);
    FillTables();
    const ZtGUID* service = Named("meshservice", ZT_GUID_MESHSERVICE);
    const ZtGUID* mesh = Named("mesh", ZT_GUID_MESH);
    const ZtGUID* point = Named("point", ZT_GUID_POINT);
    const ZtGUID* polygon = Named("polygon", ZT_GUID_POLYGON);
    const ZtGUID* edge = Named("edge", ZT_GUID_EDGE);
    const ZtGUID* meshmap = Named("meshmap", ZT_GUID_MESHMAP);
    s_visitorGuid = MeshGuid(ZT_GUID_VISITOR);
    s_monitorGuid = MeshGuid(ZT_GUID_MONITOR);
    if (XCOMSetPacket("acc.point", 0, nullptr, nullptr))
        return; // an earlier life of this module defined everything below
    XCOMAddInterface("global", service, &s_service);
    XCOMDefineObject("meshservice.sq", QueryRefs);
    XCOMAddInterface("meshservice.sq", MeshGuid(ZT_GUID_SCRIPTQUERY), &s_query);
    XCOMAddInterface("mesh.ro", mesh, &s_mesh);
    XCOMAddInterface("mesh.rw", mesh, &s_mesh);
    DefineAccessor("acc.point", PointRefs, point, &s_point);
    DefineAccessor("acc.polygon", PolygonRefs, polygon, &s_polygon);
    XCOMAddInterface("acc.polygon", MeshGuid(ZT_GUID_STRINGTAG), &s_tags);
    DefineAccessor("acc.edge", EdgeRefs, edge, &s_edge);
    DefineAccessor("acc.vmap", MapRefs, meshmap, &s_map);
}

} // namespace

void MeshSetContourBuilder(MeshContourBuilderFn fn)
{
    s_contourBuilder = fn;
}

extern "C" {

int IZtMeshStartup(void)
{
    return ZtModuleStart(s_module, Start);
}

void IZtMeshShutdown(void)
{
    ZtModuleStop(s_module, [] { MeshShutdown(); });
}

void* MeshToExportNEW(Mesh* mesh, int writable)
{
    return CkptInner<void*>(nullptr, [&] {
        MeshObjectPacket packet = {mesh, static_cast<uintptr_t>(writable ? kWritable : 0)};
        return XObjectAllocate(writable ? "mesh.rw" : "mesh.ro", &packet, MeshGuid(ZT_GUID_MESH));
    });
}

void* PolyAccessAlloc(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        return NewPolygonAccessor(PolygonData{nullptr, mesh, nullptr, -1, 0, kWritable});
    });
}

uint32_t MeshSDKChangeMask(uint32_t sdkBits)
{
    static const uint32_t kChange[9] = {0x20, 0x1, 0x2, 0x4, 0x100, 0x10, 0x200, 0x400, 0x800};
    uint32_t mask = 0;
    for (int i = 0; i < 9; ++i)
        if (sdkBits & (1u << i))
            mask |= kChange[i];
    return mask;
}

} // extern "C"
