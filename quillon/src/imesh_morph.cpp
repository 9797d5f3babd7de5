// imesh_morph.cpp -- the morph primary (a process-wide vertex map, by type
// and name, that moves the points of every mesh through the mesh's morph
// instance), the face type's material callbacks (the smoothing of a polygon
// comes from its bin), and smoothed normals written into a vertex map.
#include <math.h>
#include <stddef.h>
#include <string.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/port.h>
#include <sollum/xtra.h>

#include <quillon/imesh.h>
#include <quillon/mbin.h>
#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/meshvmap.h>
#include <quillon/polyface.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>

#include "imesh_internal.h"

namespace {

constexpr uint32_t kMeshContainer = ZT_ID4('M', 'E', 'S', 'H');
constexpr uint32_t kPositionsChanged = 0x400;
constexpr uint32_t kVirtualChange = MESH_CHANGE_VIRTUAL; // 32

// --- Morph instances ------------------------------------------------------------------------

struct MorphRecord;
using PositionFn = const float* (*)(MorphRecord* record, MeshVertex* vertex);

// The position record of a morph instance, freed with its virtual map.
struct MorphRecord
{
    PositionFn position;
    Mesh* source;
    Mesh* instance;
    VMap* map;
    float scratch[3];
};

const float* StoredPosition(MorphRecord* r, MeshVertex* vertex)
{
    return MeshVertexPosV(r->source, vertex);
}

const float* MorphPosition(MorphRecord* r, MeshVertex* vertex)
{
    const float* p = MeshVertexPosV(r->source, vertex);
    const float* offset = r->map ? VMapGet(r->map, vertex) : nullptr;
    if (!p || !offset)
        return p;
    for (int k = 0; k < 3; ++k)
        r->scratch[k] = p[k] + offset[k];
    return r->scratch;
}

const float* SpotPosition(MorphRecord* r, MeshVertex* vertex)
{
    const float* spot = r->map ? VMapGet(r->map, vertex) : nullptr;
    return spot ? spot : MeshVertexPosV(r->source, vertex);
}

PositionFn PositionOf(uint32_t type)
{
    if (type == VMAP_MORPH)
        return MorphPosition;
    if (type == VMAP_SPOT)
        return SpotPosition;
    return StoredPosition;
}

struct MorphState
{
    char* name = nullptr;
    uint32_t type = 0;
    XtraSlot* slot = nullptr; // 'MESH': a mesh's morph instance
    int meshesKey = 0;
    // The live morph instances with their records: a slot value that is no
    // longer here was destroyed with its source's family.
    std::unordered_map<Mesh*, MorphRecord*> live;
};

MorphState s_morph;

const float* VirtualPosition(void* data, MeshElement* key, MeshElement*)
{
    auto* r = static_cast<MorphRecord*>(data);
    return r->position(r, reinterpret_cast<MeshVertex*>(key));
}

void FreeRecord(void* data)
{
    auto* r = static_cast<MorphRecord*>(data);
    s_morph.live.erase(r->instance);
    FreeHeap(r, sizeof(MorphRecord));
}

// The slot's free function: destroys the instance unless its family went first.
void FreeInstance(void* value, void*)
{
    auto* instance = static_cast<Mesh*>(value);
    if (s_morph.live.erase(instance))
        MeshDestroy(instance);
}

void Aim(MorphRecord* r)
{
    r->map = s_morph.name ? VMapFindPublic(r->instance, s_morph.type, s_morph.name, 0) : nullptr;
    r->position = r->map ? PositionOf(s_morph.type) : StoredPosition;
}

Mesh* LiveInstance(Mesh* mesh)
{
    auto* instance = static_cast<Mesh*>(XtraOptGet(s_morph.slot, mesh));
    return instance && s_morph.live.count(instance) ? instance : nullptr;
}

void DestroyArm(void* mesh)
{
    MeshDestroy(static_cast<Mesh*>(mesh));
}

void EraseArm(void* instance)
{
    s_morph.live.erase(static_cast<Mesh*>(instance));
}

// A failure before the virtual map takes the record frees the record, then
// the instance; nothing after that step can fail.
Mesh* CreateInstance(Mesh* mesh)
{
    return CkptInner<Mesh*>(nullptr, [&] {
        Mesh* instance = MeshInstCreate(mesh, 0);
        CkptArm1(0, DestroyArm, instance);
        auto* r = static_cast<MorphRecord*>(StdAlloc(sizeof(MorphRecord)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(MorphRecord));
        r->position = StoredPosition;
        r->source = mesh;
        r->instance = instance;
        s_morph.live.emplace(instance, r);
        CkptArm1(0, EraseArm, instance);
        VMapVirtualizeF(instance, nullptr, VirtualPosition, FreeRecord, r);
        if (s_morph.name)
            Aim(r);
        XtraSet(s_morph.slot, mesh, instance);
        return instance;
    });
}

void OnMeshes(void*, void*, uint32_t code, void* data)
{
    auto* mesh = static_cast<Mesh*>(data);
    if (!mesh || !s_morph.slot)
        return;
    if (code == MESH_NOTIFY_DESTROYED) {
        if (XtraOptGet(s_morph.slot, mesh))
            XtraSet(s_morph.slot, mesh, nullptr);
        return;
    }
    if ((code & kPositionsChanged) && !(code & MESH_NOTIFY))
        if (Mesh* instance = LiveInstance(mesh))
            MeshChangeEvent(instance, kVirtualChange);
}

// --- Face smoothing ---------------------------------------------------------------------

const FACESmoothing kDefaultSmoothing = {1.0, 0.0001};

// The material records the face type makes per mesh, listed.
struct MaterialRecord
{
    ListNode link;
};

std::mutex s_materialLock;
ListHeader s_materials;
bool s_materialsReady;

void* MaterialCreate(Mesh*, void*)
{
    auto* record = static_cast<MaterialRecord*>(StdAlloc(sizeof(MaterialRecord)));
    std::lock_guard<std::mutex> hold(s_materialLock);
    if (!s_materialsReady) {
        NewList(&s_materials);
        s_materialsReady = true;
    }
    AddTail(&s_materials, &record->link);
    return record;
}

void MaterialFree(void* data)
{
    auto* record = static_cast<MaterialRecord*>(data);
    if (!record)
        return;
    {
        std::lock_guard<std::mutex> hold(s_materialLock);
        Remove(&record->link);
    }
    FreeHeap(record, sizeof(MaterialRecord));
}

// A bin's smoothing record is the face type's record: the same two doubles.
static_assert(sizeof(MeshBinSmooth) == sizeof(FACESmoothing), "smoothing records agree");
static_assert(offsetof(MeshBinSmooth, cosLimit) == offsetof(FACESmoothing, minCosine), "smoothing records agree");

const FACESmoothing* BinSmoothing(void* bin)
{
    return reinterpret_cast<const FACESmoothing*>(MeshBinSmoothing(static_cast<MeshBin*>(bin), 0));
}

// The last answer, per thread (the callback may run on render threads).
thread_local const FACESmoothing* t_lastSmoothing;

const FACESmoothing* MaterialSmoothing(void*, Mesh* mesh, MeshPolygon* polygon)
{
    return IMeshPolygonSmoothing(mesh, polygon);
}

// --- Smoothed normals ---------------------------------------------------------------------

void SmoothNormals(Mesh* mesh, VMap* normals)
{
    MeshIC* ic = MeshICValidate(mesh);
    MeshGNCache* gn = MeshGNValidate(mesh);
    if (!ic || !gn)
        CkptRecover(ZTe_FAILED);
    VMapClear(normals);
    const double amount = 1.0;
    const double limit = 0.5;
    const int polygons = MeshNumPols(mesh);
    for (int p = 0; p < polygons; ++p) {
        MeshPolygon* polygon = MeshPolByIndex(mesh, static_cast<uint32_t>(p));
        if (!polygon)
            break;
        const float* n = MeshPolyGeoNormal(gn, polygon);
        if (!n)
            continue;
        for (int c = 0; c < polygon->vertexCount; ++c) {
            MeshVertex* vertex = polygon->vertexList[c];
            double sum[3] = {n[0], n[1], n[2]};
            int count = 0;
            MeshPolygon** around = MeshICPolygonList(ic, vertex, &count);
            for (int i = 0; i < count; ++i) {
                if (around[i] == polygon)
                    continue;
                const float* q = MeshPolyGeoNormal(gn, around[i]);
                if (q && fabs(double(q[0]) * n[0] + double(q[1]) * n[1] + double(q[2]) * n[2]) > limit)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += q[k];
            }
            const double length = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            float normal[3];
            for (int k = 0; k < 3; ++k) {
                const double unit = length > 0.0 ? sum[k] / length : 0.0;
                normal[k] = static_cast<float>(unit * amount + n[k] * (1.0 - amount));
            }
            VMapAssign(normals, vertex, polygon, normal);
        }
    }
}

void DetachMeshes()
{
    GlobalPortDetach("meshes", &s_morph.meshesKey);
}

void ClearPrimary()
{
    StringFree(s_morph.name);
    s_morph.name = nullptr;
    s_morph.type = 0;
}

} // namespace

void IMeshMorphStart()
{
    ClearPrimary();
    s_morph.slot = XtraAlloc(kMeshContainer, nullptr, 0, FreeInstance, nullptr);
    CkptArm0(0, [] {
        XtraFree(s_morph.slot);
        s_morph.slot = nullptr;
    });
    if (!GlobalPortAttach("meshes", &s_morph.meshesKey, OnMeshes))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, DetachMeshes);
    FACESetMaterials(MaterialCreate, MaterialFree, MaterialSmoothing);
    CkptArm0(0, [] { FACESetMaterials(nullptr, nullptr, nullptr); });
}

void IMeshMorphStop()
{
    FACESetMaterials(nullptr, nullptr, nullptr);
    DetachMeshes();
    XtraFree(s_morph.slot);
    s_morph.slot = nullptr;
    ClearPrimary();
}

extern "C" {

Mesh* MeshMorphPrimary(Mesh* mesh)
{
    if (!mesh)
        return nullptr;
    if (Mesh* stroke = MeshStroke(mesh))
        return stroke;
    if (!s_morph.name)
        return mesh;
    return MeshMorphInstance(mesh, nullptr, nullptr, nullptr);
}

Mesh* MeshMorphInstance(Mesh* mesh, void*, void*, int* out)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!mesh || !s_morph.slot)
        return nullptr;
    if (Mesh* instance = LiveInstance(mesh))
        return instance;
    Mesh* instance = CreateInstance(mesh);
    if (instance && out)
        *out = 0;
    return instance;
}

void MeshMorphSetPrimary(uint32_t type, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name && !s_morph.name)
        return;
    if (name && s_morph.name && type == s_morph.type && strcmp(name, s_morph.name) == 0)
        return;
    CkptInnerVoid([&] {
        std::vector<MorphRecord*> records;
        for (auto& entry : s_morph.live)
            records.push_back(entry.second);
        char* copy = name ? StringCopy(name) : nullptr;
        StringFree(s_morph.name);
        s_morph.name = copy;
        s_morph.type = type;
        for (MorphRecord* r : records)
            Aim(r);
        for (MorphRecord* r : records)
            MeshChangeEvent(r->instance, kVirtualChange);
    });
}

const FACESmoothing* IMeshPolygonSmoothing(Mesh* mesh, MeshPolygon* polygon)
{
    void* bin = CkptGuard<void*>(nullptr, [&] { return MeshOTPolyBin(mesh, polygon); });
    const FACESmoothing* settings = bin ? BinSmoothing(bin) : nullptr;
    if (!settings)
        settings = &kDefaultSmoothing;
    t_lastSmoothing = settings;
    return settings;
}

int IMeshSmoothNormals(CineItem*, Mesh* mesh, VMap* normals, void*, void*)
{
    if (!mesh || !normals)
        return 0;
    return CkptGuard(0, [&] {
        SmoothNormals(mesh, normals);
        return 1;
    });
}

} // extern "C"
