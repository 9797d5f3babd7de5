// mesh_vmap_value.cpp -- vertex map values: keys and their hashes, the
// chain rule of lookups through counterparts, the set and unset rules, the
// batch-end purge, and the functions that move values of single elements
// across all maps of a mesh.
//
// Sections: keys; the three rules; the purge; values; single elements.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/mathvec.h>

#include "mesh_internal.h"

namespace {

// --- Keys ------------------------------------------------------------------------------

// The same for both orders of two keys, so that edge keys match either way.
inline uint32_t KeyHash(const MeshElement* key1, const MeshElement* key2)
{
    return HashPointerIndex(key1) + HashPointerIndex(key2);
}

inline bool Matches(const VMapKeys* keys, const MeshElement* key1, const MeshElement* key2, bool edge)
{
    return (keys->key1 == key1 && keys->key2 == key2) || (edge && keys->key1 == key2 && keys->key2 == key1);
}

VMapKeys* Find(const HashTable* table, const MeshElement* key1, const MeshElement* key2, bool edge)
{
    for (auto* keys = static_cast<VMapKeys*>(HashLookup(table, KeyHash(key1, key2))); keys; keys = keys->next)
        if (Matches(keys, key1, key2, edge))
            return keys;
    return nullptr;
}

inline bool IsEdge(const VMap* map)
{
    return (map->type->flags & VMAP_EDGE) != 0;
}

inline bool IsVirtual(const VMap* map)
{
    return (map->head.sysFlags & MESH_SYS_VIRTUAL) != 0;
}

// A per-polygon key of an instance's edit copy is the source's polygon,
// as long as that one is marked as edit-copied.
inline MeshElement* PolygonKey(MeshElement* key2)
{
    if (!key2 || !(key2->sysFlags & MESH_SYS_POLYGON))
        return key2;
    MeshPolygon* source = reinterpret_cast<MeshPolygon*>(key2)->sourcePolygon;
    if (source && (source->head.sysFlags & MESH_SYS_EDITCOPY))
        return &source->head;
    return key2;
}

size_t ValueBytes(const VMap* map)
{
    return sizeof(float) * static_cast<size_t>(map->type->dimension);
}

void RemoveEntry(VMap* map, VMapEntry* entry)
{
    HashRemove(map->values, entry);
    BZFree(map->type->zone, entry);
}

void AddRemoval(VMap* map, MeshElement* key1, MeshElement* key2)
{
    auto* removal = static_cast<VMapRemoval*>(BZAlloc(g_mesh.removalZone));
    removal->key1 = key1;
    removal->key2 = key2;
    HashAdd(map->removals, removal);
}

// Removes from a table the records the test selects, back to their zone.
template <class Test>
void Drop(HashTable* table, BZZone* zone, Test&& test)
{
    for (uint32_t b = 0; b < table->bucketCount; ++b) {
        for (auto* keys = static_cast<VMapKeys*>(table->buckets[b]); keys;) {
            VMapKeys* next = keys->next;
            if (test(keys)) {
                HashRemove(table, keys);
                BZFree(zone, keys);
            }
            keys = next;
        }
    }
}

// A key made stale by the batch: a dead vertex, or a dead second element
// that is not a polygon whose values an edit copy still uses.
bool KeyDied(const VMapKeys* keys)
{
    if (MeshElementDead(keys->key1))
        return true;
    const MeshElement* second = keys->key2;
    if (!second || !MeshElementDead(second))
        return false;
    return !((second->sysFlags & MESH_SYS_POLYGON) && (second->sysFlags & MESH_SYS_EDITCOPY));
}

// For a virtual map, the callback with both orders of two vertices.
const float* EdgeGet(const VMap* map, MeshVertex* vertex1, MeshVertex* vertex2)
{
    if (IsVirtual(map)) {
        if (const float* value = map->callback(map->data, &vertex1->head, &vertex2->head))
            return value;
        return map->callback(map->data, &vertex2->head, &vertex1->head);
    }
    return VMapLookup(map, &vertex1->head, &vertex2->head);
}

} // namespace

uint32_t VMapKeysHash(const void* element)
{
    const auto* keys = static_cast<const VMapKeys*>(element);
    return KeyHash(keys->key1, keys->key2);
}

// --- The three rules ---------------------------------------------------------------------

const float* VMapLookup(const VMap* map, MeshElement* key1, MeshElement* key2)
{
    if (IsVirtual(map))
        return map->callback(map->data, key1, key2);
    key2 = PolygonKey(key2);
    const bool edge = IsEdge(map);
    for (const VMap* m = map; m; m = m->sourceMap) {
        if (VMapKeys* found = Find(m->values, key1, key2, edge))
            return reinterpret_cast<VMapEntry*>(found)->values;
        if (!m->sourceMap || IsVirtual(m->sourceMap))
            return nullptr;
        if (m->removals && Find(m->removals, key1, key2, edge))
            return nullptr;
    }
    return nullptr;
}

void VMapStore(VMap* map, MeshElement* key1, MeshElement* key2, const float* values)
{
    if (IsVirtual(map))
        return; // a virtual map's values are its callback's
    key2 = PolygonKey(key2);
    if (VMapKeys* found = Find(map->values, key1, key2, IsEdge(map))) {
        memmove(reinterpret_cast<VMapEntry*>(found)->values, values, ValueBytes(map));
        return;
    }
    // An entry that cannot be had (no frame open: the failure is latched)
    // stores nothing.
    auto* entry = static_cast<VMapEntry*>(BZAlloc(map->type->zone));
    if (!entry)
        return;
    entry->keys.key1 = key1;
    entry->keys.key2 = key2;
    memcpy(entry->values, values, ValueBytes(map));
    HashAdd(map->values, entry);
}

void VMapUnstore(VMap* map, MeshElement* key1, MeshElement* key2)
{
    if (IsVirtual(map))
        return;
    key2 = PolygonKey(key2);
    if (VMapKeys* found = Find(map->values, key1, key2, IsEdge(map)))
        RemoveEntry(map, reinterpret_cast<VMapEntry*>(found));
    if (map->sourceMap && map->removals && VMapLookup(map, key1, key2))
        AddRemoval(map, key1, key2);
}

// --- The purge ------------------------------------------------------------------------------

void VMapPurgeDead(VMap* map)
{
    if (IsVirtual(map))
        return;
    Drop(map->values, map->type->zone, KeyDied);
    if (map->removals)
        Drop(map->removals, g_mesh.removalZone, KeyDied);
}

void VMapFreeEntries(VMap* map)
{
    if (map->values) {
        Drop(map->values, map->type->zone, [](const VMapKeys*) { return true; });
        HashDestroy(map->values);
    }
    if (map->removals) {
        Drop(map->removals, g_mesh.removalZone, [](const VMapKeys*) { return true; });
        HashDestroy(map->removals);
    }
    map->values = map->removals = nullptr;
}

extern "C" {

// --- Values ------------------------------------------------------------------------------

const float* VMapGet(const VMap* map, MeshVertex* vertex)
{
    return VMapLookup(map, &vertex->head, nullptr);
}

const float* VMapPGet(const VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    return VMapLookup(map, &vertex->head, &polygon->head);
}

const float* VMapEGet(const VMap* map, MeshVertex* vertex1, MeshVertex* vertex2)
{
    return EdgeGet(map, vertex1, vertex2);
}

const float* VMapEval(const VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    if (IsVirtual(map)) {
        if (const float* value = map->callback(map->data, &vertex->head, &polygon->head))
            return value;
        return map->callback(map->data, &vertex->head, nullptr);
    }
    if (const float* value = VMapLookup(map, &vertex->head, &polygon->head))
        return value;
    return IsEdge(map) ? nullptr : VMapLookup(map, &vertex->head, nullptr);
}

const float* VMapEdgeEval(const VMap* map, MeshVertex* vertex1, MeshVertex* vertex2)
{
    if (const float* value = EdgeGet(map, vertex1, vertex2))
        return value;
    return EdgeGet(map, vertex2, vertex1);
}

void VMapSet(VMap* map, MeshVertex* vertex, const float* values)
{
    VMapStore(map, &vertex->head, nullptr, values);
}

void VMapPSet(VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* values)
{
    VMapStore(map, &vertex->head, &polygon->head, values);
}

void VMapESet(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2, const float* values)
{
    VMapStore(map, &vertex1->head, &vertex2->head, values);
}

void VMapAssign(VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* values)
{
    if (IsEdge(map)) {
        VMapStore(map, &vertex->head, &polygon->head, values);
        return;
    }
    const float* continuous = VMapLookup(map, &vertex->head, nullptr);
    if (!continuous)
        VMapStore(map, &vertex->head, nullptr, values);
    else if (!FVecEqual(continuous, values, map->type->dimension))
        VMapStore(map, &vertex->head, &polygon->head, values);
}

void VMapEdgeAssign(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2, const float* values)
{
    VMapStore(map, &vertex1->head, &vertex2->head, values);
    // In an edge map both orders are one key: unsetting the reverse would
    // remove the value just set.
    if (!IsEdge(map))
        VMapUnstore(map, &vertex2->head, &vertex1->head);
}

void VMapUnset(VMap* map, MeshVertex* vertex)
{
    VMapUnstore(map, &vertex->head, nullptr);
}

void VMapPUnset(VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    VMapUnstore(map, &vertex->head, &polygon->head);
}

void VMapEUnset(VMap* map, MeshVertex* vertex1, MeshVertex* vertex2)
{
    VMapUnstore(map, &vertex1->head, &vertex2->head);
}

void VMapUnsetDiscos(VMap* map, MeshVertex* vertex)
{
    if (IsVirtual(map))
        return;
    Drop(map->values, map->type->zone,
         [&](const VMapKeys* keys) { return keys->key1 == &vertex->head && keys->key2 != nullptr; });
}

void VMapDelete(Mesh* mesh, MeshVertex* vertex)
{
    if (!(mesh->flags & MESHF_LOCAL_MAPS))
        return;
    const auto byVertex = [&](const VMapKeys* keys) { return keys->key1 == &vertex->head; };
    MeshElementList* list = &mesh->lists[MESH_KIND_MAP];
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* map = static_cast<VMap*>(list->items.items[i]);
        if (!map || !MeshElementVisible(mesh, &map->head) || IsVirtual(map))
            continue;
        Drop(map->values, map->type->zone, byVertex);
        if (map->removals)
            Drop(map->removals, g_mesh.removalZone, byVertex);
    }
}

int VMapTestPolygon(const VMap* map, MeshPolygon* polygon)
{
    for (int i = 0; i < polygon->vertexCount; ++i) {
        MeshElement* vertex = &polygon->vertexList[i]->head;
        if (VMapLookup(map, vertex, &polygon->head))
            continue;
        if (IsEdge(map) || !VMapLookup(map, vertex, nullptr))
            return 0;
    }
    return 1;
}

// --- Single elements ----------------------------------------------------------------------

void VMapMerge(MeshVertex* vertex, MeshVertex* fromVertex)
{
    VMapForEachEditable(vertex->head.mesh, false, [&](VMap* map) {
        if (map->type->code == VMAP_POSITION || IsEdge(map))
            return;
        if (const float* value = VMapLookup(map, &fromVertex->head, nullptr))
            VMapStore(map, &vertex->head, nullptr, value);
    });
}

void VMapCopyPolygon(MeshVertex* vertex, MeshPolygon* fromPolygon, MeshPolygon* toPolygon)
{
    VMapForEachEditable(toPolygon->head.mesh, true, [&](VMap* map) {
        if (const float* value = VMapLookup(map, &vertex->head, &fromPolygon->head))
            VMapStore(map, &vertex->head, &toPolygon->head, value);
    });
}

void VMapAssignPolygon(MeshVertex* fromVertex, MeshVertex* toVertex, MeshPolygon* fromPolygon,
                       MeshPolygon* toPolygon)
{
    VMapForEachEditable(toPolygon->head.mesh, true, [&](VMap* map) {
        const float* value = VMapLookup(map, &fromVertex->head, &fromPolygon->head);
        if (!value)
            value = VMapLookup(map, &fromVertex->head, nullptr);
        if (value)
            VMapAssign(map, toVertex, toPolygon, value);
    });
}

void VMapRemovePolygon(MeshVertex* vertex, MeshPolygon* polygon)
{
    VMapForEachEditable(polygon->head.mesh, true,
                        [&](VMap* map) { VMapUnstore(map, &vertex->head, &polygon->head); });
}

} // extern "C"
