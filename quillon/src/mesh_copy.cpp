// mesh_copy.cpp -- copying meshes and elements (meshcopy.h) through the
// target's copy map, and vertices without a position.
#include <sollum/btree.h>
#include <sollum/ckpt.h>

#include <quillon/meshcopy.h>
#include <quillon/polycurve.h>
#include <quillon/ptch.h>

#include "mesh_internal.h"

namespace {

constexpr uint16_t kVertexFlags = MESH_SYS_VERTEX | MESH_SYS_ELEMENT;
// System flags a copy never takes over: they describe the source's record.
constexpr uint16_t kRecordFlags = MESH_SYS_DEAD | MESH_SYS_EDITCOPY | MESH_SYS_UNGROUPED;

bool InBatch(const Mesh* mesh)
{
    return mesh->batchDepth > 0;
}

// The copy of a source element in the target's map, or null.
template <class T>
T* CopyOf(Mesh* target, const void* source)
{
    void* copy = nullptr;
    if (target->copyMap && LMapGet(target->copyMap, source, &copy))
        return static_cast<T*>(copy);
    return nullptr;
}

void Remember(Mesh* target, void* source, void* copy)
{
    if (!InBatch(target))
        return;
    if (!target->copyMap)
        target->copyMap = LMapCreate(32);
    LMapSet(target->copyMap, source, copy);
}

void FreeVertexArm(void* vertex)
{
    BZFree(g_mesh.vertexZone, vertex);
}

// The map of the target that receives the values of a source map.
VMap* TargetMap(Mesh* target, VMap* map)
{
    if (VMap* copy = CopyOf<VMap>(target, map))
        return copy;
    VMap* found = nullptr;
    if (const char* name = VMapPublicName(map)) {
        found = VMapFindPublic(target, map->type->code, name, 1);
        // Values written into a map another mesh owns would change that mesh.
        if (found && found->head.mesh != target)
            found = VMapFindInst(target, found, 1);
    } else {
        // A one-per-mesh type gives the target's map (or its counterpart).
        found = VMapCreate(target, map->type->code);
    }
    if (found)
        Remember(target, map, found);
    return found;
}

void CopyMap(Mesh* target, VMap* map)
{
    VMap* copy = TargetMap(target, map);
    if (!copy || !map->values)
        return;
    HashCursor cursor = {};
    for (void* e = HashIterate(map->values, &cursor, nullptr); e; e = HashIterate(map->values, &cursor, e)) {
        auto* entry = static_cast<VMapEntry*>(e);
        auto* key1 = CopyOf<MeshElement>(target, entry->keys.key1);
        MeshElement* key2 = nullptr;
        if (!key1 || (entry->keys.key2 && !(key2 = CopyOf<MeshElement>(target, entry->keys.key2))))
            continue;
        VMapStore(copy, key1, key2, entry->values);
    }
}

} // namespace

MeshVertex* MeshNewVertexBare(Mesh* mesh)
{
    return CkptInner<MeshVertex*>(nullptr, [&] {
        auto* vertex = static_cast<MeshVertex*>(BZAlloc(g_mesh.vertexZone));
        CkptArm1(0, FreeVertexArm, vertex);
        vertex->head.sysFlags = kVertexFlags;
        MeshListAppend(mesh, MESH_KIND_VERTEX, &vertex->head);
        return vertex;
    });
}

extern "C" {

void MeshCopy(Mesh* target, Mesh* source, int reverse)
{
    CkptInnerVoid([&] {
        MeshInBatch(target, [&] {
            if (!target->copyMap)
                target->copyMap = LMapCreate(32);
            MeshEnumerateVrts(
                source, 0,
                [](MeshVertex* v, void* t, void*) {
                    auto* into = static_cast<Mesh*>(t);
                    Remember(into, v, MeshNewVertexBare(into));
                    return 0;
                },
                target, nullptr, nullptr);
            MeshEnumeratePols(
                source, 0, nullptr,
                [](MeshPolygon* p, void* t, void* r) {
                    MeshCopyPolygon(static_cast<Mesh*>(t), p, r != nullptr);
                    return 0;
                },
                target, reverse ? target : nullptr, nullptr);
            MeshElementList* maps = MeshListFor(source, MESH_KIND_MAP);
            for (uint32_t i = 0; i < maps->items.count; ++i) {
                auto* map = static_cast<VMap*>(maps->items.items[i]);
                if (MeshElementVisible(source, &map->head) && !(map->head.sysFlags & MESH_SYS_VIRTUAL))
                    CopyMap(target, map);
            }
            MeshChangeEvent(target, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS | MESH_CHANGE_MAPS);
        });
    });
}

MeshPolygon* MeshCopyPolygon(Mesh* target, MeshPolygon* polygon, int reverse)
{
    if (MeshPolygon* copy = CopyOf<MeshPolygon>(target, polygon))
        return copy;
    return CkptInner<MeshPolygon*>(nullptr, [&] {
        const int n = polygon->vertexCount;
        MeshPolygon* copy = MeshNewEmptyPolygon(target, polygon->type, n);
        PTagDuplicate(copy, polygon);
        copy->head.sysFlags = static_cast<uint16_t>((copy->head.sysFlags & kRecordFlags)
                                                    | (polygon->head.sysFlags & ~kRecordFlags));
        for (int i = 0; i < n; ++i) {
            MeshVertex* vertex = polygon->vertexList[i];
            int at = i;
            if (reverse)
                at = n == 2 ? 1 - i : (n - i) % n;
            copy->vertexList[at] = MeshCopyVertex(target, vertex->head.mesh, vertex);
        }
        Remember(target, polygon, copy);
        return copy;
    });
}

MeshVertex* MeshCopyVertex(Mesh* target, Mesh* sourceMesh, MeshVertex* vertex)
{
    if (MeshVertex* copy = CopyOf<MeshVertex>(target, vertex))
        return copy;
    return CkptInner<MeshVertex*>(nullptr, [&] {
        MeshVertex* copy;
        if (const float* p = MeshVertexPosV(sourceMesh, vertex)) {
            const double position[3] = {p[0], p[1], p[2]};
            copy = MeshNewVertex(target, position);
        } else {
            copy = MeshNewVertexBare(target);
        }
        Remember(target, vertex, copy);
        return copy;
    });
}

void MeshCopyAttrs(Mesh* target, Mesh* source)
{
    CkptInnerVoid([&] {
        MeshInBatch(target, [&] {
            const int level = SUBDGetLevel(source);
            SUBDSetLevel(target, level);
            PTCHSetLevel(target, level);
            PSUBSetCurrentLevel(target, level);
            SUBDSetLinearUV(target, SUBDGetLinearUV(source));
            SPCHSetLevel(target, SPCHGetLevel(source));
            const int curve = CURVGetLevel(source);
            CURVSetLevel(target, curve);
            BEZRSetLevel(target, curve);
            for (int i = 0; i < 2; ++i) {
                const double angle = CURVGetMaxAngle(source, i);
                CURVSetMaxAngle(target, i, angle);
                BEZRSetMaxAngle(target, i, angle);
            }
            PSUBSetBoundRule(target, PSUBGetBoundRule(source));
            PSUBSetCurrentLevel(target, PSUBGetCurrentLevel(source));
            PSUBSetMultiReso(target, PSUBGetMultiReso(source));
            PSUBCopyMesh(target, source);
        });
    });
}

Mesh* MeshClone(Mesh* mesh)
{
    return CkptInner<Mesh*>(nullptr, [&] {
        Mesh* clone = MeshCreate();
        CkptArm1(
            0, [](void* m) { MeshDestroy(static_cast<Mesh*>(m)); }, clone);
        MeshCopy(clone, mesh, 0);
        return clone;
    });
}

} // extern "C"
