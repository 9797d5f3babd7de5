// imesh_trisoup.cpp -- freezing an item's surface into a mesh: the
// "imesh.trisoup" triangle soup welds equal vertex vectors (points of equal
// position are shared, their vectors kept apart), rebuilds quads and
// polylines from the triangles and segments it receives, and writes face
// and curve polygons with normals, UV values and polygon tags; the
// conversion samples the surface's bins through their render elements into
// it, one bin after the other.
#include <math.h>
#include <string.h>

#include <vector>

#include <ztcom.h>
#include <ztscene.h>
#include <ztsurface.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>
#include <sollum/guid.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>
#include <sollum/xcom.h>
#include <sollum/zone.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>

#include "imesh_internal.h"
#include "tsurf_fromitem_internal.h"

namespace {

constexpr double kWeldDistance = 1e-5;
constexpr uint32_t kSurfaceSegment = 3;
constexpr uint32_t kCopiedTags[] = {ZT_ID4('M', 'A', 'T', 'R'), ZT_ID4('P', 'A', 'R', 'T'), ZT_ID4('P', 'I', 'C', 'K'),
                                    ZT_ID4('S', 'M', 'G', 'P')};

IZtTriangleSoupTable s_table;

IMeshTriSoup* SoupOf(void* self)
{
    return static_cast<IMeshTriSoup*>(XObjectPtr(self));
}

// --- Welding -------------------------------------------------------------------------------

struct Probe
{
    const float* position;
    IMeshSoupVertex* match;
};

int ProbeVisit(void* user, const float* point, void* data)
{
    auto* probe = static_cast<Probe*>(user);
    for (int k = 0; k < 3; ++k)
        if (fabs(double(point[k]) - probe->position[k]) > kWeldDistance)
            return 0;
    probe->match = static_cast<IMeshSoupVertex*>(data);
    return 1;
}

uint32_t Weld(IMeshTriSoup* s, const float* vector)
{
    BBox box = {};
    BBoxInitF(&box, vector);
    BBoxSetExtent(&box);
    BBoxFudge(&box);
    const double scan[6] = {box.min[0] - kWeldDistance, box.min[1] - kWeldDistance, box.min[2] - kWeldDistance,
                            box.max[0] + kWeldDistance, box.max[1] + kWeldDistance, box.max[2] + kWeldDistance};
    Probe probe = {vector, nullptr};
    OctreeScanBBox(s->octree, scan, ProbeVisit, &probe);
    if (s->vertices.size() == s->vertices.capacity()) // room first: the record goes in whole
        s->vertices.reserve(s->vertices.empty() ? 64 : 2 * s->vertices.size());
    if (probe.match && FVecEqual(probe.match->vector, vector, s->vertexSize)) {
        s->vertices.push_back(probe.match);
    } else {
        auto* v = static_cast<IMeshSoupVertex*>(GoPoolAlloc(s->pool, sizeof(IMeshSoupVertex)));
        v->point = nullptr;
        v->vector = static_cast<float*>(GoPoolAlloc(s->pool, sizeof(float) * static_cast<size_t>(s->vertexSize)));
        memcpy(v->vector, vector, sizeof(float) * static_cast<size_t>(s->vertexSize));
        v->twin = probe.match;
        if (!probe.match)
            OctreeAddPoint(s->octree, vector, v);
        s->vertices.push_back(v);
    }
    return static_cast<uint32_t>(s->vertices.size() - 1 - s->segmentBase);
}

// --- The soup interface ----------------------------------------------------------------------

ZTresult T_BoxVisible(void*, const float*) noexcept
{
    return 1;
}

ZTresult T_BeginSegment(void* self, uint32_t, uint32_t kind) noexcept
{
    IMeshTriSoup* s = SoupOf(self);
    s->segmentBase = s->vertices.size();
    return kind == kSurfaceSegment ? ZTe_OK : ZTe_FALSE;
}

ZTresult T_EmitVertex(void* self, const float* vector, uint32_t* index) noexcept
{
    return CkptBoundary([&] { *index = Weld(SoupOf(self), vector); });
}

ZTresult T_EmitTriangle(void* self, uint32_t a, uint32_t b, uint32_t c) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        IMeshTriSoup* s = SoupOf(self);
        const size_t base = s->segmentBase, count = s->vertices.size();
        if (base + a >= count || base + b >= count || base + c >= count)
            return ZTe_OUTOFBOUNDS;
        s->primitives.push_back({{s->vertices[base + a], s->vertices[base + b], s->vertices[base + c]}, s->connect});
        s->connect = -1;
        return ZTe_OK;
    });
}

ZTresult T_Connect(void* self, uint32_t code) noexcept
{
    SoupOf(self)->connect = static_cast<int32_t>(code);
    return ZTe_OK;
}

void FreeSoup(void* data)
{
    auto* s = static_cast<IMeshTriSoup*>(data);
    if (s->octree)
        OctreeDestroy(s->octree);
    if (s->pool)
        GoPoolDestroy(s->pool);
    delete s;
}

void FreeSoupArm(void* data)
{
    FreeSoup(data);
}

// --- Polygons ------------------------------------------------------------------------------

enum Pending { NONE, FACE, CURVE };

struct Builder
{
    IMeshTriSoup* soup = nullptr;
    Pending kind = NONE;
    std::vector<IMeshSoupVertex*> vertices;
};

void CopyTags(IMeshTriSoup* s, MeshPolygon* polygon)
{
    if (!s->tags)
        return;
    const auto* t = *static_cast<const IZtStringTagTable* const*>(s->tags);
    for (uint32_t type : kCopiedTags) {
        const char* text = nullptr;
        if (t->Get(s->tags, type, &text) == ZTe_OK && text)
            PTagSet(polygon, type, text);
    }
}

void Write(Builder& b)
{
    const int n = static_cast<int>(b.vertices.size());
    const Pending kind = b.kind;
    b.kind = NONE;
    if (kind == NONE || n < (kind == CURVE ? 2 : 3)) {
        b.vertices.clear();
        return;
    }
    IMeshTriSoup* s = b.soup;
    MeshVertex* local[4];
    std::vector<MeshVertex*> heap;
    MeshVertex** points = local;
    if (n > 4) {
        heap.resize(static_cast<size_t>(n));
        points = heap.data();
    }
    for (int i = 0; i < n; ++i)
        points[i] = b.vertices[static_cast<size_t>(i)]->point;
    PolyType* type = PolyTypeCodeLookup(kind == CURVE ? POLY_CURVE : POLY_FACE);
    MeshPolygon* polygon = MeshNewPolygon(s->mesh, type, n, points, 0);
    if (polygon && type && (type->flags & POLYTYPE_SURFACE) && s->normals)
        for (int i = 0; i < n; ++i)
            VMapAssign(s->normals, points[i], polygon, b.vertices[static_cast<size_t>(i)]->vector + s->normalOffset);
    for (const IMeshSoupUV& uv : s->uvs)
        for (int i = 0; polygon && uv.map && i < n; ++i)
            VMapAssign(uv.map, points[i], polygon, b.vertices[static_cast<size_t>(i)]->vector + uv.offset);
    if (polygon)
        CopyTags(s, polygon);
    b.vertices.clear();
}

void Start(Builder& b, Pending kind, std::initializer_list<IMeshSoupVertex*> vertices)
{
    b.kind = kind;
    b.vertices.assign(vertices);
}

// A polyline at the longest a polygon can be is written out; the next one
// starts at its last point.
void Extend(Builder& b, IMeshSoupVertex* next)
{
    if (b.vertices.size() >= MESH_MAX_POLYGON_VERTICES) {
        IMeshSoupVertex* last = b.vertices.back();
        Write(b);
        Start(b, CURVE, {last});
    }
    b.vertices.push_back(next);
}

void Walk(Builder& b, const IMeshSoupPrimitive& p)
{
    IMeshSoupVertex* a = p.vertices[0];
    IMeshSoupVertex* bv = p.vertices[1];
    IMeshSoupVertex* c = p.vertices[2];
    switch (p.connect) {
    case 1:
        Write(b);
        Start(b, CURVE, {a, bv});
        return;
    case 2:
        Write(b);
        Start(b, FACE, {a, bv, c});
        return;
    case 0:
        if (b.kind == FACE && b.vertices.size() == 3 && b.vertices[2]->point == bv->point
            && b.vertices[0]->point == a->point) {
            b.vertices.push_back(c);
            return;
        }
        Write(b);
        Start(b, FACE, {a, bv, c});
        return;
    default:
        break;
    }
    if (b.kind == CURVE) {
        if (b.vertices.size() < 2) {
            b.vertices.assign({a, bv});
            return;
        }
        if (a->point == b.vertices.back()->point) {
            Extend(b, bv);
            return;
        }
        Write(b);
        Start(b, CURVE, {a, bv});
        return;
    }
    Write(b);
    Start(b, FACE, {a, bv, c});
}

} // namespace

void IMeshDefineTriSoupObject()
{
    if (XCOMSetPacket(IMESH_TRISOUP_TYPE, 0, nullptr, nullptr))
        return; // an earlier life of the module defined it
    s_table = {nullptr, nullptr, nullptr, T_BoxVisible, T_BeginSegment, T_EmitVertex, T_EmitTriangle, T_Connect};
    const ZtGUID* soup = GUIDLookup(ZT_GUID_TRIANGLESOUP);
    if (!soup)
        CkptRecover(ZTe_STARTUP);
    XCOMDefineObject(IMESH_TRISOUP_TYPE, nullptr);
    XCOMSetPacket(IMESH_TRISOUP_TYPE, 0, nullptr, FreeSoup);
    XCOMAddInterface(IMESH_TRISOUP_TYPE, soup, &s_table);
}

void* IMeshTriSoupCreate(CineItem* item, Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* s = new IMeshTriSoup();
        CkptArm1(0, FreeSoupArm, s);
        s->item = item;
        s->mesh = mesh;
        s->pool = GoPoolCreate();
        s->octree = OctreeCreate(8, nullptr);
        s->normals = VMapFindPublic(mesh, VMAP_NORMAL, "normals", 1);
        // From here the object frees the record with its last release.
        return XObjectAllocate(IMESH_TRISOUP_TYPE, s, GUIDLookup(ZT_GUID_TRIANGLESOUP));
    });
}

IMeshTriSoup* IMeshTriSoupOf(void* object)
{
    return object && XObjectIsType(object, IMESH_TRISOUP_TYPE) ? SoupOf(object) : nullptr;
}

void IMeshTriSoupReset(IMeshTriSoup* s)
{
    GoPoolReset(s->pool);
    s->vertices.clear();
    s->primitives.clear();
    s->segmentBase = 0;
    s->connect = -1;
    OctreeClear(s->octree);
}

void IMeshTriSoupBuild(IMeshTriSoup* s)
{
    for (IMeshSoupVertex* v : s->vertices) {
        if (v->point)
            continue;
        v->point = v->twin && v->twin->point ? v->twin->point : nullptr;
        if (!v->point) {
            const double p[3] = {v->vector[0], v->vector[1], v->vector[2]};
            v->point = MeshNewVertex(s->mesh, p);
        }
    }
    Builder b;
    b.soup = s;
    for (const IMeshSoupPrimitive& p : s->primitives)
        Walk(b, p);
    Write(b);
}

// --- Freezing a surface --------------------------------------------------------------------

namespace {

void StackFreeArm(void* stack)
{
    TriFreezeStackFree(stack);
}

struct BinWork
{
    IMeshTriSoup* soup = nullptr;
    TriFreezeBin bin;
};

void EndBin(void* p)
{
    auto* w = static_cast<BinWork*>(p);
    w->soup->tags = nullptr;
    w->soup->uvs.clear();
    TriFreezeBinClose(&w->bin);
}

// One bin of the surface: its render element sampled into the soup at the
// mesh's own level, then written as polygons.
void FreezeBin(const IZtSurfaceTable* t, void* surface, uint32_t index, void* soupObject, void* stack)
{
    BinWork w;
    w.soup = SoupOf(soupObject);
    CkptInnerVoid([&] {
        CkptArm1(1, EndBin, &w);
        if (!TriFreezeBinOpen(&w.bin, t, surface, index))
            return;
        IMeshTriSoup* s = w.soup;
        IMeshTriSoupReset(s);
        TriFreezeLayoutMake(&w.bin.layout, w.bin.element, stack, s->item);
        s->tags = w.bin.tags;
        s->vertexSize = static_cast<int>(w.bin.layout.size);
        for (const TriFreezeUV& uv : w.bin.layout.uvs)
            s->uvs.push_back({VMapFindPublic(s->mesh, VMAP_TEXTURE, uv.name.c_str(), 1), static_cast<int>(uv.offset)});
        TriFreezeBinSample(&w.bin, soupObject);
        IMeshTriSoupBuild(s);
    });
}

} // namespace

void IMeshFreezeSurface(CineItem* item, void* surface, Mesh* mesh)
{
    CkptInnerVoid([&] {
        void* stack = TriFreezeStackCreate();
        CkptArm1(1, StackFreeArm, stack);
        void* soup = IMeshTriSoupCreate(item, mesh);
        CkptArm1(1, IMeshRelease, soup);
        const auto* t = IMeshTableOf<IZtSurfaceTable>(surface);
        int32_t bins = 0;
        CkptMethod(t->BinCount(surface, &bins));
        for (int32_t i = 0; i < bins; ++i)
            FreezeBin(t, surface, static_cast<uint32_t>(i), soup, stack);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    });
}
