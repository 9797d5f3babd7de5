// pvmath_geom.cpp -- the metadata kinds "interconnect", "pntPos" and
// "geoNormal", kept in extra-data slots on the vertices and polygons of the
// mesh's family, and the smooth normal of a polygon at a vertex.
//
// Sections: records; the interconnect; point positions; polygon normals;
// smooth normals; definition.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xtra.h>

#include "mesh_internal.h"

struct MeshIC
{
    XtraSlot* slot; // ICRecord on every vertex of the family
};

struct MeshPPCache
{
    XtraSlot* slot; // float[3] on every vertex of the family
};

struct MeshGNCache
{
    XtraSlot* slot; // float[3] on every polygon of the family
    MeshPPCache* points;
};

namespace {

// --- Records --------------------------------------------------------------------------------

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kBezier = ZT_ID4('B', 'E', 'Z', 'R');
constexpr uint32_t kRefresh = 0x80;

MeshMetaKind* s_icKind;
MeshMetaKind* s_ppKind;
MeshMetaKind* s_gnKind;

// One vertex's neighbours and polygons. Duplicates stay until a list is
// asked for; the state bits say which list has lost them.
struct ICRecord
{
    MeshVertex** neighbours;
    MeshPolygon** polygons;
    uint32_t neighbourCount;
    uint32_t neighbourRoom;
    uint32_t polygonCount;
    uint32_t polygonRoom;
    uint32_t state; // 0x1 neighbours without duplicates, 0x2 polygons
};

enum {
    IC_UNIQUE_NEIGHBOURS = 0x1,
    IC_UNIQUE_POLYGONS = 0x2,
};

// --- The interconnect -------------------------------------------------------------------

void ICRecordFree(void* value, void*)
{
    auto* r = static_cast<ICRecord*>(value);
    if (r->neighbours)
        FreeHeap(r->neighbours, sizeof(MeshVertex*) * r->neighbourRoom);
    if (r->polygons)
        FreeHeap(r->polygons, sizeof(MeshPolygon*) * r->polygonRoom);
    *r = ICRecord{};
}

void* ICCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* ic = static_cast<MeshIC*>(StdAlloc(sizeof(MeshIC)));
        CkptArm2PS(0, StdFreeArm, ic, sizeof(MeshIC));
        ic->slot = XtraAlloc(kVerx, MeshRootOf(mesh), sizeof(ICRecord), ICRecordFree, nullptr);
        return static_cast<void*>(ic);
    });
}

void ICDestroy(void* data)
{
    auto* ic = static_cast<MeshIC*>(data);
    XtraFree(ic->slot);
    FreeHeap(ic, sizeof(MeshIC));
}

// Calls fn (vertex a, vertex b) for every neighbour pair of the polygon:
// the sides of a surface, the segments of a curve (for a Bezier chain its
// points on the curve only); fn (vertex, null) first for every vertex that
// lists the polygon.
template <class Fn>
void ForPolygonLinks(MeshPolygon* polygon, Fn&& fn)
{
    const uint32_t flags = MeshPolygonTypeFlags(polygon);
    const int n = polygon->vertexCount;
    MeshVertex** v = polygon->vertexList;
    if (flags & POLYTYPE_SURFACE) {
        for (int i = 0; i < n; ++i) {
            fn(v[i], static_cast<MeshVertex*>(nullptr));
            fn(v[i], v[(i + n - 1) % n]);
        }
    } else if (flags & POLYTYPE_CURVE) {
        for (int i = 0; i < n; ++i)
            fn(v[i], static_cast<MeshVertex*>(nullptr));
        const int step = MeshPolygonTypeCode(polygon) == kBezier ? 3 : 1;
        for (int i = 0; i + step < n; i += step)
            fn(v[i], v[i + step]);
    }
}

void GrowArray(void** array, uint32_t* room, uint32_t count, size_t entry)
{
    if (count <= *room)
        return;
    void* fresh = StdAlloc(entry * count);
    if (*array)
        FreeHeap(*array, entry * *room);
    *array = fresh;
    *room = count;
}

int ICValidate(void* data, Mesh* mesh, uint32_t)
{
    XtraSlot* slot = static_cast<MeshIC*>(data)->slot;
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        if (auto* r = MeshSlotGet<ICRecord>(slot, &v->head))
            r->neighbourCount = r->polygonCount = r->state = 0;
    });
    auto record = [&](MeshVertex* v) { return MeshSlotPeek<ICRecord>(slot, &v->head); };
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        ForPolygonLinks(p, [&](MeshVertex* a, MeshVertex* b) {
            ICRecord* ra = record(a);
            ICRecord* rb = b ? record(b) : nullptr;
            if (!b) {
                if (ra)
                    ra->polygonCount++;
            } else if (ra && rb) {
                ra->neighbourCount++;
                rb->neighbourCount++;
            }
        });
    });
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        if (ICRecord* r = record(v)) {
            GrowArray(reinterpret_cast<void**>(&r->neighbours), &r->neighbourRoom, r->neighbourCount,
                      sizeof(MeshVertex*));
            GrowArray(reinterpret_cast<void**>(&r->polygons), &r->polygonRoom, r->polygonCount,
                      sizeof(MeshPolygon*));
            r->neighbourCount = r->polygonCount = 0;
        }
    });
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        ForPolygonLinks(p, [&](MeshVertex* a, MeshVertex* b) {
            ICRecord* ra = record(a);
            ICRecord* rb = b ? record(b) : nullptr;
            if (!b) {
                if (ra && ra->polygonCount < ra->polygonRoom)
                    ra->polygons[ra->polygonCount++] = p;
            } else if (ra && rb && ra->neighbourCount < ra->neighbourRoom
                       && rb->neighbourCount < rb->neighbourRoom) {
                ra->neighbours[ra->neighbourCount++] = b;
                rb->neighbours[rb->neighbourCount++] = a;
            }
        });
    });
    return 1;
}

const MeshMetaHandlers kICHandlers = {ICCreate, ICDestroy, ICValidate, nullptr, 0};

// Drops the later copies of every entry, keeping the order.
template <class T>
uint32_t Unique(T** items, uint32_t count)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        bool seen = false;
        for (uint32_t j = 0; j < kept && !seen; ++j)
            seen = items[j] == items[i];
        if (!seen)
            items[kept++] = items[i];
    }
    return kept;
}

ICRecord* ICRecordOf(MeshIC* ic, MeshVertex* vertex)
{
    return ic && vertex ? MeshSlotPeek<ICRecord>(ic->slot, &vertex->head) : nullptr;
}

// --- Point positions -------------------------------------------------------------------

// A cache record whose first field is a slot of 3 floats on the family's
// vertices or polygons.
template <class T>
void* SlotCreate(Mesh* mesh, uint32_t code)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* record = static_cast<T*>(StdAlloc(sizeof(T)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(T));
        record->slot = XtraAlloc(code, MeshRootOf(mesh), 3 * sizeof(float), nullptr, nullptr);
        return static_cast<void*>(record);
    });
}

void* PPCreate(Mesh* mesh)
{
    return SlotCreate<MeshPPCache>(mesh, kVerx);
}

void PPDestroy(void* data)
{
    auto* cache = static_cast<MeshPPCache*>(data);
    XtraFree(cache->slot);
    FreeHeap(cache, sizeof(MeshPPCache));
}

int PPValidate(void* data, Mesh* mesh, uint32_t bits)
{
    XtraSlot* slot = static_cast<MeshPPCache*>(data)->slot;
    MeshForLiveVertices(mesh, (bits & kRefresh) ? MESH_MARK_DELTA : 0, [&](MeshVertex* v) {
        if (auto* value = MeshSlotGet<float>(slot, &v->head))
            MeshVertexPosF(mesh, v, value);
    });
    return 1;
}

const MeshMetaHandlers kPPHandlers = {PPCreate, PPDestroy, PPValidate, nullptr, 0};

// --- Polygon normals --------------------------------------------------------------------

void* GNCreate(Mesh* mesh)
{
    return SlotCreate<MeshGNCache>(mesh, kPoly);
}

void GNDestroy(void* data)
{
    auto* cache = static_cast<MeshGNCache*>(data);
    XtraFree(cache->slot);
    FreeHeap(cache, sizeof(MeshGNCache));
}

void Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

int GNValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* cache = static_cast<MeshGNCache*>(data);
    cache->points = MeshPPValidate(mesh);
    const uint32_t mode =
        (bits & kRefresh) && !(bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) ? MESH_MARK_DELTA : 0;
    MeshForLivePolygons(mesh, mode, nullptr, [&](MeshPolygon* p) {
        auto* normal = MeshSlotGet<float>(cache->slot, &p->head);
        if (!normal)
            return;
        normal[0] = normal[1] = normal[2] = 0.0f;
        const int n = p->vertexCount;
        if (n < 3 || !cache->points)
            return;
        float a[3], b[3], c[3], ab[3], ac[3];
        MeshPPositionF(cache->points, p->vertexList[0], a);
        MeshPPositionF(cache->points, p->vertexList[1], b);
        MeshPPositionF(cache->points, p->vertexList[n - 1], c);
        Sub(b, a, ab);
        Sub(c, a, ac);
        Cross(ab, ac, normal);
        const float length = sqrtf(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0f)
            for (int i = 0; i < 3; ++i)
                normal[i] /= length;
    });
    return 1;
}

const MeshMetaHandlers kGNHandlers = {GNCreate, GNDestroy, GNValidate, nullptr, 0};

// Calls fn (other) for each polygon other than the given one, passing the
// mark mode, that lists both ends of the side from corner to corner + 1;
// stops at and answers the first non-zero result.
template <class Fn>
int ForPolygonsAcross(MeshIC* ic, MeshPolygon* polygon, int corner, uint32_t markMode, Fn&& fn)
{
    const int n = polygon->vertexCount;
    if (n <= 0)
        return 0;
    const int at = ((corner % n) + n) % n;
    int na = 0, nb = 0;
    MeshPolygon** a = MeshICPolygonList(ic, polygon->vertexList[at], &na);
    MeshPolygon** b = MeshICPolygonList(ic, polygon->vertexList[(at + 1) % n], &nb);
    for (int i = 0; i < na; ++i) {
        if (a[i] == polygon || !MeshMarksPass(a[i]->head.marks, markMode))
            continue;
        for (int j = 0; j < nb; ++j)
            if (b[j] == a[i])
                if (const int result = fn(a[i]))
                    return result;
    }
    return 0;
}

// The unit normal (next - p) x (previous - p) at a corner, in single
// precision; false for a zero vector.
bool CornerNormal(Mesh* mesh, MeshPolygon* polygon, int at, float* out)
{
    const int n = polygon->vertexCount;
    float p[3], next[3], previous[3];
    MeshVertexPosF(mesh, polygon->vertexList[at], p);
    MeshVertexPosF(mesh, polygon->vertexList[(at + 1) % n], next);
    MeshVertexPosF(mesh, polygon->vertexList[(at + n - 1) % n], previous);
    float u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = next[i] - p[i];
        v[i] = previous[i] - p[i];
    }
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
    const float length = sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (!(length > 0.0f)) {
        out[0] = out[1] = out[2] = 0.0f;
        return false;
    }
    for (int i = 0; i < 3; ++i)
        out[i] /= length;
    return true;
}

} // namespace

// --- Definition --------------------------------------------------------------------------

const MeshMetaHandlers* PVMathGeomHandlers(const char* name, MeshMetaKind*** variable)
{
    static const struct
    {
        const char* name;
        const MeshMetaHandlers* handlers;
        MeshMetaKind** variable;
    } kOwn[] = {
        {"interconnect", &kICHandlers, &s_icKind},
        {"pntPos", &kPPHandlers, &s_ppKind},
        {"geoNormal", &kGNHandlers, &s_gnKind},
    };
    for (const auto& own : kOwn)
        if (strcmp(own.name, name) == 0) {
            *variable = own.variable;
            return own.handlers;
        }
    return nullptr;
}

extern "C" {

// --- The interconnect -------------------------------------------------------------------

MeshIC* MeshICValidate(Mesh* mesh)
{
    return static_cast<MeshIC*>(MeshMetaValidate(s_icKind, mesh));
}

MeshPolygon** MeshICPolygonList(MeshIC* ic, MeshVertex* vertex, int* count)
{
    ICRecord* r = ICRecordOf(ic, vertex);
    if (!r) {
        *count = 0;
        return nullptr;
    }
    if (!(r->state & IC_UNIQUE_POLYGONS)) {
        r->polygonCount = Unique(r->polygons, r->polygonCount);
        r->state |= IC_UNIQUE_POLYGONS;
    }
    *count = static_cast<int>(r->polygonCount);
    return r->polygons;
}

MeshVertex** MeshICVertexList(MeshIC* ic, MeshVertex* vertex, int* count)
{
    ICRecord* r = ICRecordOf(ic, vertex);
    if (!r) {
        *count = 0;
        return nullptr;
    }
    if (!(r->state & IC_UNIQUE_NEIGHBOURS)) {
        r->neighbourCount = Unique(r->neighbours, r->neighbourCount);
        r->state |= IC_UNIQUE_NEIGHBOURS;
    }
    *count = static_cast<int>(r->neighbourCount);
    return r->neighbours;
}

int MeshICEnumerateEdgePols(MeshIC* ic, MeshPolygon* polygon, int corner, uint32_t markMode,
                            MeshICPolygonFn fn, void* data)
{
    return ForPolygonsAcross(ic, polygon, corner, markMode,
                             [&](MeshPolygon* other) { return fn(other, data, 0); });
}

MeshPolygon* MeshICNeighborPol(MeshIC* ic, MeshPolygon* polygon, int corner, int* count)
{
    int found = 0;
    MeshPolygon* other = nullptr;
    ForPolygonsAcross(ic, polygon, corner, 0, [&](MeshPolygon* p) {
        ++found;
        other = p;
        return 0;
    });
    if (count)
        *count = found;
    return found == 1 ? other : nullptr;
}

int PolygonVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double* out)
{
    const int n = polygon->vertexCount;
    if (n <= 2)
        return 0;
    if (!mesh)
        mesh = polygon->head.mesh;
    int at = 0;
    while (at < n && polygon->vertexList[at] != vertex)
        ++at;
    if (at == n)
        return 0;
    float normal[3];
    if (!CornerNormal(mesh, polygon, at, normal)) {
        out[0] = out[1] = out[2] = 0.0;
        return 0;
    }
    if (at > 0) {
        float first[3];
        if (CornerNormal(mesh, polygon, 0, first)
            && first[0] * normal[0] + first[1] * normal[1] + first[2] * normal[2] < 0.0f)
            for (float& c : normal)
                c = -c;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = normal[i];
    return 1;
}

// --- Point positions and polygon normals ------------------------------------------------

MeshPPCache* MeshPPValidate(Mesh* mesh)
{
    return static_cast<MeshPPCache*>(MeshMetaValidate(s_ppKind, mesh));
}

const float* MeshPPosition(MeshPPCache* cache, MeshVertex* vertex)
{
    return MeshSlotPeek<float>(cache->slot, &vertex->head);
}

void MeshPPositionF(MeshPPCache* cache, MeshVertex* vertex, float* out)
{
    const float* p = MeshPPosition(cache, vertex);
    for (int i = 0; i < 3; ++i)
        out[i] = p ? p[i] : 0.0f;
}

float* MeshPPositionV(MeshPPCache* cache, Mesh* mesh, MeshVertex* vertex)
{
    if (float* p = MeshSlotPeek<float>(cache->slot, &vertex->head))
        return p;
    float* p = MeshSlotGet<float>(cache->slot, &vertex->head);
    if (p)
        MeshVertexPosF(mesh, vertex, p);
    return p;
}

MeshGNCache* MeshGNValidate(Mesh* mesh)
{
    return static_cast<MeshGNCache*>(MeshMetaValidate(s_gnKind, mesh));
}

const float* MeshPolyGeoNormal(MeshGNCache* cache, MeshPolygon* polygon)
{
    return MeshSlotPeek<float>(cache->slot, &polygon->head);
}

} // extern "C"
