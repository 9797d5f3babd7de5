// seam_map.cpp -- UV seam maps: the module's list of maps, the build (seam
// scan of the meshes a texture layer applies to, pairing of the two sides
// of every seam segment, the quadtree), and the queries (point search,
// position across a seam, neighbours, pixel blending).
//
// Sections: module state; building; searching; exported.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geomdist.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/zone.h>

#include <quillon/action.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/mbin.h>
#include <quillon/meshinst.h>
#include <quillon/meshvmap.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/seam.h>
#include <quillon/tblx.h>

#include "mesh_internal.h"

// --- Module state ------------------------------------------------------------------------

struct UVSMap
{
    std::vector<std::unique_ptr<UVSRecord>> records;
    UVSNode* root = nullptr;
    char* name = nullptr; // owned copy
    Cinema* scene = nullptr;
    CineItem* item = nullptr;
    std::atomic<int> valid{0};
    std::shared_mutex lock; // shared while searching, exclusive while building
};

namespace {

ZtModuleCount s_module;
std::vector<UVSMap*> s_maps;
void* s_buildSemaphore;
int s_meshesKey;
int s_cinemaKey;

constexpr int kLeafMax = 16;
constexpr int kDepthMax = 10;
constexpr uint16_t kHidden = 0x8000;

void FreeNode(UVSNode* node)
{
    if (!node)
        return;
    for (UVSNode* child : node->children)
        FreeNode(child);
    delete[] node->indexes;
    delete node;
}

void Clear(UVSMap* map)
{
    FreeNode(map->root);
    map->root = nullptr;
    map->records.clear();
}

void FreeMap(UVSMap* map)
{
    Clear(map);
    StringFree(map->name);
    delete map;
}

// A map whose item or scene leaves forgets them: it answers nothing from
// then on and is never built again.
void Forget(UVSMap* map)
{
    std::unique_lock<std::shared_mutex> hold(map->lock);
    Clear(map);
    map->item = nullptr;
    map->scene = nullptr;
    map->valid.store(1, std::memory_order_release);
}

void OnMeshes(void*, void*, uint32_t, void*)
{
    for (UVSMap* map : s_maps)
        if (map->item)
            map->valid.store(0, std::memory_order_release);
}

void OnCinema(void*, void*, uint32_t code, void* data)
{
    for (UVSMap* map : s_maps) {
        if ((code == CINEV_ITEM_REMOVE && map->item == data) || (code == CINEV_SCENE_REMOVE && map->scene == data))
            Forget(map);
    }
}

// --- Building ----------------------------------------------------------------------------

// The values a seam record needs at each sampled point of an edge: the
// vertex normal, then dP/du and dP/dv of the polygon's corner.
struct FrameSource
{
    Mesh* mesh;
    VMap* map;
    MeshVNCache* normals;
    MeshUVDerivData* derivatives;
    float values[9];
};

const float* FrameValues(void* data, MeshVertex* vertex, MeshPolygon* polygon)
{
    auto* s = static_cast<FrameSource*>(data);
    const float* n = s->normals ? MeshVertexGeoNormal(s->normals, vertex) : nullptr;
    for (int i = 0; i < 3; ++i)
        s->values[i] = n ? n[i] : 0.0f;
    MeshUVDerivGet(s->derivatives, vertex, polygon, s->map, s->values + 3, s->values + 6);
    return s->values;
}

// One edge of a polygon sampled as drawn: its segments' index pairs, and
// per sampled point the UV value and the frame values.
struct EdgeSamples
{
    std::vector<uint32_t> lines;
    std::vector<float> uv;     // 2 per point
    std::vector<float> frames; // 9 per point
};

void FreeBuffersArm(void* buffer)
{
    PolyVBufFree(static_cast<PolyVBuf*>(buffer));
}

void DestroyArm(void* buffer)
{
    PolyVBufDestroy(static_cast<PolyVBuf*>(buffer));
}

template <class T>
void CopyOut(std::vector<T>& out, AVBuffer* buffer, size_t count)
{
    out.assign(count, T());
    if (count && buffer)
        memcpy(out.data(), AVBGetSystemData(buffer, nullptr, nullptr, nullptr, nullptr), sizeof(T) * count);
}

void SampleEdge(Mesh* mesh, MeshPolygon* polygon, int edge, FrameSource* source, EdgeSamples* out)
{
    PolyVBDesc d[3] = {};
    d[0].pass = d[1].pass = d[2].pass = POLYVB_WIRE;
    d[0].kind = POLYVB_EDGE;
    d[0].width = edge;
    d[1].kind = POLYVB_MAP;
    d[1].map = source->map;
    d[2].kind = POLYVB_VALUES;
    d[2].width = 9;
    d[2].value = FrameValues;
    d[2].userData = source;
    CkptInnerVoid([&] {
        PolyVBuf* buffer = PolyVBufCreate(mesh, d, 3);
        CkptArm1(1, DestroyArm, buffer);
        CkptArm1(1, FreeBuffersArm, buffer);
        PolyVBufResetCount(buffer);
        PolyVBufCountPoly(polygon, buffer);
        PolyVBufAllocate(buffer, 0);
        PolyVBufResetCount(buffer);
        for (PolyVBDesc& x : d)
            AVBUpdateBegin(x.buffer, 0);
        PolyVBufGenPoly(polygon, buffer);
        for (PolyVBDesc& x : d)
            AVBUpdateEnd(x.buffer);
        const size_t points = static_cast<size_t>(d[1].vertexCount);
        CopyOut(out->lines, d[0].buffer, 2 * static_cast<size_t>(d[0].elementCount));
        CopyOut(out->uv, d[1].buffer, 2 * points);
        CopyOut(out->frames, d[2].buffer, 9 * points);
    });
}

float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// acos with its argument held to [-1, 1] (rounding may leave a unit dot
// product just outside).
float SafeAcos(float c)
{
    return acosf(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c));
}

void PairAngles(UVSRecord* r, UVSRecord* o)
{
    const float cA = Dot3(r->tangentA, o->tangentA), sA = Dot3(r->tangentA, o->bitangentA);
    const float cB = Dot3(r->tangentB, o->tangentB), sB = Dot3(r->tangentB, o->bitangentB);
    r->angleA = sA < 0 ? SafeAcos(cA) : -SafeAcos(cA);
    r->angleB = sB < 0 ? SafeAcos(cB) : -SafeAcos(cB);
    o->angleA = -r->angleA;
    o->angleB = -r->angleB;
}

using PairingTable = std::unordered_map<MeshEdge*, std::vector<UVSRecord*>>;

struct Scan
{
    UVSMap* map;
    PairingTable pairs;
    EdgeSamples samples;
};

// The records of one seam edge of one polygon (its corner at `corner`).
void ScanEdge(Scan& scan, Mesh* mesh, MeshPolygon* polygon, int corner, MeshEdge* edge, FrameSource* source,
              const float* centroid)
{
    const int n = polygon->vertexCount;
    MeshVertex* first = polygon->vertexList[corner];
    MeshVertex* second = polygon->vertexList[(corner + 1) % n];
    const float* uvFirst = VMapEval(source->map, first, polygon);
    const float* uvSecond = VMapEval(source->map, second, polygon);
    if (!uvFirst || !uvSecond)
        return;
    // The edge's own vertex order in UV: vrt0 to vrt1.
    const float* uv0 = edge->vrt0 == first ? uvFirst : uvSecond;
    const float* uv1 = edge->vrt0 == first ? uvSecond : uvFirst;
    const float edgeDir[2] = {uv1[0] - uv0[0], uv1[1] - uv0[1]};

    SampleEdge(mesh, polygon, MeshEdgePolygonIndex(edge, polygon), source, &scan.samples);
    const EdgeSamples& s = scan.samples;
    const int count = static_cast<int>(s.lines.size() / 2);
    for (int k = 0; k < count; ++k) {
        const uint32_t a = s.lines[2 * k], b = s.lines[2 * k + 1];
        if (2 * static_cast<size_t>(std::max(a, b)) + 1 >= s.uv.size())
            continue;
        const float* ua = &s.uv[2 * a];
        const float* ub = &s.uv[2 * b];
        const float dir[2] = {ub[0] - ua[0], ub[1] - ua[1]};
        const float length = sqrtf(Dot2(dir, dir));
        if (length == 0.0f)
            continue;
        auto record = std::make_unique<UVSRecord>();
        UVSRecord* r = record.get();
        r->polygon = polygon;
        r->edge = edge;
        r->segment = k;
        r->segmentCount = count;
        r->length = length;
        memcpy(r->uvA, ua, sizeof(r->uvA));
        memcpy(r->uvB, ub, sizeof(r->uvB));
        const float unit[2] = {dir[0] / length, dir[1] / length};
        float in[2] = {centroid[0] - ua[0], centroid[1] - ua[1]};
        const float along = Dot2(in, unit);
        in[0] -= along * unit[0];
        in[1] -= along * unit[1];
        const float inLength = sqrtf(Dot2(in, in));
        if (inLength > 0.0f) {
            r->inward[0] = in[0] / inLength;
            r->inward[1] = in[1] / inLength;
        }
        r->reversed = !(Dot2(unit, edgeDir) > 0.0f);
        const float* fa = &s.frames[9 * a];
        const float* fb = &s.frames[9 * b];
        memcpy(r->tangentA, fa + 3, sizeof(r->tangentA));
        memcpy(r->bitangentA, fa + 6, sizeof(r->bitangentA));
        memcpy(r->tangentB, fb + 3, sizeof(r->tangentB));
        memcpy(r->bitangentB, fb + 6, sizeof(r->bitangentB));
        NUVBasisF(fa, r->tangentA, r->bitangentA);
        NUVBasisF(fb, r->tangentB, r->bitangentB);

        std::vector<UVSRecord*>& chain = scan.pairs[edge];
        for (UVSRecord* o : chain) {
            if (o->polygon == polygon || o->opposite)
                continue;
            const bool match = o->reversed == r->reversed ? o->segment == r->segment
                                                          : o->segment + r->segment == count - 1;
            if (!match)
                continue;
            r->opposite = o;
            o->opposite = r;
            PairAngles(r, o);
            break;
        }
        chain.push_back(r);
        scan.map->records.push_back(std::move(record));
    }
}

void ScanPolygon(Scan& scan, Mesh* mesh, MeshEdgeTable* edges, MeshPolygon* polygon, FrameSource* source)
{
    if (polygon->head.marks & kHidden)
        return;
    const int n = polygon->vertexCount;
    bool haveCentroid = false;
    float centroid[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        MeshVertex* a = polygon->vertexList[i];
        MeshVertex* b = polygon->vertexList[(i + 1) % n];
        if (a == b || !VMapEval(source->map, a, polygon) || !VMapEval(source->map, b, polygon))
            continue;
        MeshEdge* edge = MeshGetPolyEdge(mesh, edges, a, b);
        if (!edge || MeshEdgePolyCount(edge) < 2 || !MeshEdgeIsUVBoundary(edge, source->map))
            continue;
        if (!haveCentroid) {
            int used = 0;
            for (int j = 0; j < n; ++j)
                if (const float* uv = VMapEval(source->map, polygon->vertexList[j], polygon)) {
                    centroid[0] += uv[0];
                    centroid[1] += uv[1];
                    ++used;
                }
            centroid[0] /= static_cast<float>(used);
            centroid[1] /= static_cast<float>(used);
            haveCentroid = true;
        }
        ScanEdge(scan, mesh, polygon, i, edge, source, centroid);
    }
}

void ScanMesh(Scan& scan, Mesh* mesh, const char* name)
{
    VMap* map = VMapFindPublic(mesh, VMAP_TEXTURE, name, 0);
    if (!map)
        return;
    MeshEdgeTable* edges = MeshEdgesValidate(mesh);
    FrameSource source = {mesh, map, MeshVNValidate(mesh), MeshUVDerivValidate(mesh), {}};
    MeshForLivePolygons(mesh, 0, nullptr,
                        [&](MeshPolygon* polygon) { ScanPolygon(scan, mesh, edges, polygon, &source); });
}

bool Meets(const float* box, const UVSRecord* r)
{
    const float x0 = fminf(r->uvA[0], r->uvB[0]), x1 = fmaxf(r->uvA[0], r->uvB[0]);
    const float y0 = fminf(r->uvA[1], r->uvB[1]), y1 = fmaxf(r->uvA[1], r->uvB[1]);
    return x0 <= box[2] && x1 >= box[0] && y0 <= box[3] && y1 >= box[1];
}

void Split(UVSMap* map, UVSNode* node)
{
    if (node->indexCount <= kLeafMax || node->depth > kDepthMax)
        return;
    const float* b = node->box;
    const float xm = 0.5f * (b[0] + b[2]), ym = 0.5f * (b[1] + b[3]);
    const float boxes[4][4] = {
        {b[0], b[1], xm, ym}, {xm, b[1], b[2], ym}, {b[0], ym, xm, b[3]}, {xm, ym, b[2], b[3]}};
    for (int c = 0; c < 4; ++c) {
        auto* child = new UVSNode();
        node->children[c] = child;
        node->childCount = c + 1;
        memcpy(child->box, boxes[c], sizeof(child->box));
        child->parent = node;
        child->depth = node->depth + 1;
        std::vector<int32_t> in;
        for (int i = 0; i < node->indexCount; ++i)
            if (Meets(child->box, map->records[static_cast<size_t>(node->indexes[i])].get()))
                in.push_back(node->indexes[i]);
        child->indexes = new int32_t[in.size() ? in.size() : 1];
        child->indexCount = static_cast<int32_t>(in.size());
        memcpy(child->indexes, in.data(), sizeof(int32_t) * in.size());
    }
    delete[] node->indexes;
    node->indexes = nullptr;
    node->indexCount = 0;
    for (UVSNode* child : node->children)
        Split(map, child);
}

void BuildTree(UVSMap* map)
{
    auto* root = new UVSNode();
    map->root = root;
    root->box[2] = root->box[3] = 1.0f;
    const size_t n = map->records.size();
    root->indexes = new int32_t[n ? n : 1];
    root->indexCount = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i)
        root->indexes[i] = static_cast<int32_t>(i);
    Split(map, root);
}

void Build(UVSMap* map)
{
    Clear(map);
    if (!map->item || !map->scene)
        return;
    OrdArray bins;
    OrdInit(&bins);
    CkptInnerVoid([&] {
        CkptArm1(1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &bins);
        TLayerBins(map->item, &bins);
        Scan scan{map, {}, {}};
        CineAction* edit = CineActionGetDefault(map->scene, 9);
        const int count = CineItemCount(map->scene, IMESH_TYPE_MESH);
        for (int i = 0; i < count && edit; ++i) {
            CineItem* item = CineItemByIndex(map->scene, IMESH_TYPE_MESH, i);
            Mesh* mesh = item ? IMeshGetMesh(item, edit) : nullptr;
            if (!mesh)
                continue;
            Mesh* root = MeshInstRoot(mesh);
            for (uint32_t b = 0; b < bins.count; ++b)
                if (MeshBinGetMesh(static_cast<MeshBin*>(bins.items[b])) == root) {
                    ScanMesh(scan, mesh, map->name);
                    break;
                }
        }
        BuildTree(map);
    });
}

// Builds the map unless it is valid; a thread that finds it valid after
// waiting does not build again. Never called with the map's lock held.
void Ensure(UVSMap* map)
{
    if (map->valid.load(std::memory_order_acquire))
        return;
    MTSemaphoreWait(s_buildSemaphore);
    CkptInnerVoid([&] {
        CkptArm1(1, [](void* s) { MTSemaphoreSignal(s); }, s_buildSemaphore);
        std::unique_lock<std::shared_mutex> hold(map->lock);
        if (map->valid.load(std::memory_order_acquire))
            return;
        Build(map);
        map->valid.store(1, std::memory_order_release);
    });
}

// --- Searching ---------------------------------------------------------------------------

struct Query
{
    UVSMap* map;
    UVSRecord* best = nullptr;
    UVSRecord* neighbourA = nullptr;
    UVSRecord* neighbourB = nullptr;
    UVSRecord* reference = nullptr;
    float bestDistance = -1.0f; // absolute
    float bestT = 0.0f;
    float radius = 0.0f;
    MeshBin* bin = nullptr;
};

bool InBox(const float* box, float u, float v, float r)
{
    return u >= box[0] - r && u <= box[2] + r && v >= box[1] - r && v <= box[3] + r;
}

void TestPoint(Query& q, UVSRecord* r, float u, float v)
{
    if (!r->opposite)
        return;
    if (q.bin && MeshInstRoot(r->polygon->head.mesh) != MeshInstRoot(MeshBinGetMesh(q.bin)))
        return;
    const double p[3] = {u, v, 0.0};
    const double a[3] = {r->uvA[0], r->uvA[1], 0.0};
    const double b[3] = {r->uvB[0], r->uvB[1], 0.0};
    double distance = 0.0;
    const double t = DistancePointLineSegment(p, a, b, &distance);
    const float toB[2] = {u - r->uvB[0], v - r->uvB[1]};
    const float d = Dot2(toB, r->inward) >= 0.0f ? static_cast<float>(distance) : -static_cast<float>(distance);
    if (!(-q.radius < d && d < q.radius) || t < 0.0 || t > 1.0)
        return;
    if (q.bestDistance < 0.0f || fabsf(d) < q.bestDistance) {
        q.best = r;
        q.bestDistance = fabsf(d);
        q.bestT = static_cast<float>(t);
    }
}

void TestNeighbour(Query& q, UVSRecord* r)
{
    const UVSRecord* ref = q.reference;
    if (r == ref)
        return; // a record is not its own neighbour
    auto same = [](const float* x, const float* y) { return x[0] == y[0] && x[1] == y[1]; };
    if (same(r->uvA, ref->uvA) || same(r->uvB, ref->uvA))
        q.neighbourA = r;
    if (same(r->uvA, ref->uvB) || same(r->uvB, ref->uvB))
        q.neighbourB = r;
}

void Visit(Query& q, const UVSNode* node, float u, float v)
{
    if (!node || !InBox(node->box, u, v, q.radius))
        return;
    if (node->childCount) {
        for (int c = 0; c < node->childCount; ++c)
            Visit(q, node->children[c], u, v);
        return;
    }
    for (int i = 0; i < node->indexCount; ++i) {
        UVSRecord* r = q.map->records[static_cast<size_t>(node->indexes[i])].get();
        if (q.reference)
            TestNeighbour(q, r);
        else
            TestPoint(q, r, u, v);
    }
}

// The parameter on the opposite record of a found one: clamped, and
// flipped when the two run opposite ways.
float OppositeT(const UVSRecord* r, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return r->reversed != r->opposite->reversed ? 1.0f - t : t;
}

float OppositeAngle(const UVSRecord* o, float t)
{
    return o->angleA + t * (o->angleB - o->angleA);
}

} // namespace

// --- Exported ----------------------------------------------------------------------------

extern "C" {

int UVSMapStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(IMeshStartup, IMeshShutdown);
        ZtModuleRequire(MBinStartup, MBinShutdown);
        s_buildSemaphore = MTCreateSemaphore(1, 1);
        if (!s_buildSemaphore)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm0(0, [] {
            MTDestroySemaphore(s_buildSemaphore);
            s_buildSemaphore = nullptr;
        });
        if (!GlobalPortAttach("meshes", &s_meshesKey, OnMeshes))
            CkptRecover(ZTe_FAILED);
        CkptArm0(0, [] { GlobalPortDetach("meshes", &s_meshesKey); });
        GlobalPortSetFilter("meshes", &s_meshesKey, 0xE0B, 0);
        if (!GlobalPortAttach("cinema-db", &s_cinemaKey, OnCinema))
            CkptRecover(ZTe_FAILED);
        GlobalPortSetFilter("cinema-db", &s_cinemaKey, 0x13000, 0);
    });
}

void UVSMapShutdown(void)
{
    ZtModuleStop(s_module, [] {
        GlobalPortDetach("cinema-db", &s_cinemaKey);
        GlobalPortDetach("meshes", &s_meshesKey);
        for (UVSMap* map : s_maps)
            FreeMap(map);
        s_maps.clear();
        s_maps.shrink_to_fit();
        MTDestroySemaphore(s_buildSemaphore);
        s_buildSemaphore = nullptr;
        MBinShutdown();
        IMeshShutdown();
    });
}

UVSMap* UVSMapGet(CineItem* item, const char* name)
{
    if (!item || !name)
        return nullptr;
    ZT_ASSERT_MAIN_THREAD();
    for (UVSMap* map : s_maps)
        if (map->item == item && strcmp(map->name, name) == 0)
            return map;
    return CkptInner<UVSMap*>(nullptr, [&] {
        auto* map = new UVSMap();
        CkptArm1(0, [](void* m) { FreeMap(static_cast<UVSMap*>(m)); }, map);
        map->name = StringCopy(name);
        map->item = item;
        map->scene = CineItemContext(item);
        s_maps.push_back(map);
        return map;
    });
}

void UVSMapValidate(UVSMap* map)
{
    if (map)
        CkptInnerVoid([&] { Ensure(map); });
}

UVSRecord* UVSMapEdgeLookup(UVSMap* map, float u, float v, MeshBin* bin)
{
    if (!map)
        return nullptr;
    return CkptInner<UVSRecord*>(nullptr, [&]() -> UVSRecord* {
        Ensure(map);
        std::shared_lock<std::shared_mutex> hold(map->lock);
        const float r = 1e-7f;
        if (!map->root || !InBox(map->root->box, u, v, r))
            return nullptr;
        Query q{map};
        q.radius = r;
        q.bin = bin;
        Visit(q, map->root, u, v);
        return q.best;
    });
}

int UVSMapOppositePixel(UVSMap* map, void*, float u, float v, float radius, MeshBin* bin, float* uOut,
                        float* vOut, float* angleOut)
{
    if (!map)
        return 0;
    return CkptInner<int>(0, [&] {
        Ensure(map);
        std::shared_lock<std::shared_mutex> hold(map->lock);
        if (!map->root || !InBox(map->root->box, u, v, radius))
            return 0;
        Query q{map};
        q.radius = radius;
        q.bin = bin;
        Visit(q, map->root, u, v);
        if (!q.best)
            return 0;
        const UVSRecord* r = q.best;
        const UVSRecord* o = r->opposite;
        const float toA[2] = {u - r->uvA[0], v - r->uvA[1]};
        const float d = Dot2(toA, r->inward) * (o->length / r->length);
        const float t = OppositeT(r, q.bestT);
        if (uOut)
            *uOut = o->uvA[0] + (o->uvB[0] - o->uvA[0]) * t - o->inward[0] * d;
        if (vOut)
            *vOut = o->uvA[1] + (o->uvB[1] - o->uvA[1]) * t - o->inward[1] * d;
        if (angleOut)
            *angleOut = OppositeAngle(o, t);
        return 1;
    });
}

int UVSMapEdgeNeighbors(UVSMap* map, UVSRecord* record, UVSRecord** a, UVSRecord** b)
{
    if (!map || !record)
        return 0;
    return CkptInner<int>(0, [&] {
        Ensure(map);
        std::shared_lock<std::shared_mutex> hold(map->lock);
        Query q{map};
        q.reference = record;
        Visit(q, map->root, record->uvA[0], record->uvA[1]);
        Visit(q, map->root, record->uvB[0], record->uvB[1]);
        if (a)
            *a = q.neighbourA;
        if (b)
            *b = q.neighbourB;
        return q.neighbourA && q.neighbourB ? 2 : 0;
    });
}

int UVSMapBlendPixel(UVSMap* map, UVSBlendFn blend, UVSFinishFn finish, void* data, float u, float v, float size,
                     float, MeshBin* bin)
{
    if (!map)
        return 0;
    return CkptInner<int>(0, [&] {
        Ensure(map);
        std::shared_lock<std::shared_mutex> hold(map->lock);
        const float r = size > 0.0f ? 0.5f / size : 0.0f;
        Query q{map};
        q.radius = r;
        q.bin = bin;
        if (map->root && InBox(map->root->box, u, v, r))
            Visit(q, map->root, u, v);
        if (blend) {
            if (!q.best) {
                blend(data, 1.0f, u, v, 0.0f);
            } else {
                const float pi = 3.14159265358979f;
                const float w = cosf(pi / 4.0f * (1.0f - q.bestDistance / r)) * 1.7071f - 0.7071f;
                blend(data, w, u, v, 0.0f);
                const UVSRecord* o = q.best->opposite;
                const float t = OppositeT(q.best, q.bestT);
                blend(data, 1.0f - w, o->uvA[0] + (o->uvB[0] - o->uvA[0]) * t, o->uvA[1] + (o->uvB[1] - o->uvA[1]) * t,
                      OppositeAngle(o, t));
            }
        }
        if (finish)
            finish(data);
        return 1;
    });
}

int UVSMapRecordCount(UVSMap* map)
{
    return map ? static_cast<int>(map->records.size()) : 0;
}

UVSRecord* UVSMapRecordByIndex(UVSMap* map, int index)
{
    if (!map || index < 0 || static_cast<size_t>(index) >= map->records.size())
        return nullptr;
    return map->records[static_cast<size_t>(index)].get();
}

const UVSNode* UVSMapRoot(UVSMap* map)
{
    return map ? map->root : nullptr;
}

int UVSMapIsValid(UVSMap* map)
{
    return map && map->valid.load(std::memory_order_acquire) ? 1 : 0;
}

} // extern "C"
