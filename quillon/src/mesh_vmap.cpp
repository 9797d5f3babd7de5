// mesh_vmap.cpp -- vertex maps as mesh elements: the type registry,
// creating, finding, counting and destroying maps, counterparts in
// instances, public names with their undoable renames, the "vmaps"
// announcements and virtual maps.
//
// Sections: types; announcements; public entries; creating and destroying;
// counting and lookup; public names; virtual maps.
#include <stddef.h>
#include <string.h>

#include <lingra/lang.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include "mesh_internal.h"

namespace {

// --- Types ------------------------------------------------------------------------------

struct BuiltInType
{
    uint32_t code;
    const char* name;
    int dimension;
    uint32_t flags;
};

const BuiltInType kBuiltInTypes[] = {
    {VMAP_PICK, "pick", 0, 0},
    {VMAP_WEIGHT, "weight", 1, VMAP_ZERO_MISSING},
    {VMAP_EDGEPICK, "edgepick", 0, VMAP_CONTINUOUS | VMAP_EDGE},
    {VMAP_SUBDIV, "subvweight", 1, VMAP_EDGE | VMAP_SINGLE},
    {VMAP_TEXTURE, "texture", 2, 0},
    {VMAP_POSITION, "position", 3, VMAP_CONTINUOUS | VMAP_SINGLE},
    {VMAP_MORPH, "morph", 3, VMAP_CONTINUOUS | VMAP_ZERO_MISSING},
    {VMAP_SPOT, "spot", 3, VMAP_CONTINUOUS},
    {VMAP_NORMAL, "normal", 3, VMAP_ZERO_MISSING | VMAP_SINGLE},
    {VMAP_RGB, "rgb", 3, 0},
    {VMAP_RGBA, "rgba", 4, 0},
};

void FreeType(VMapTypeDef* type)
{
    BZDestroy(type->zone);
    StringFree(type->name);
    FreeHeap(type, sizeof(VMapTypeDef));
}

void FreeTypeArm(void* type)
{
    FreeType(static_cast<VMapTypeDef*>(type));
}

// --- Announcements ------------------------------------------------------------------------

void Notify(uint32_t event, VMap* map, uint32_t code, const char* name)
{
    VMapEvent data = {nullptr, map, code, name};
    PortNotify(g_mesh.vmapsPort, &g_mesh.vmapsPort, event, &data);
}

// A recorded announcement keeps what it sends: the map may be gone when undo
// or redo replays it.
struct Announcement
{
    VMap* map;
    uint32_t code;
    uint32_t event;
    char* name;
};

// Undo and redo send the event again, creation and deletion swapped on undo.
void AnnounceApply(void* data, int32_t code, void*)
{
    auto* a = static_cast<Announcement*>(data);
    uint32_t event = a->event;
    if (code == 0 && (event == VMAP_EVENT_CREATED || event == VMAP_EVENT_DELETED))
        event = VMAP_EVENT_CREATED + VMAP_EVENT_DELETED - event;
    Notify(event, a->map, a->code, a->name);
    UndoNewCode(code ? 0 : 1);
}

void AnnounceFree(void* data, int32_t)
{
    auto* a = static_cast<Announcement*>(data);
    StringFree(a->name);
    FreeHeap(a, sizeof(Announcement));
}

bool Recording()
{
    const int32_t state = UndoSysState();
    return (state & UNDO_COMPLETE) && !(state & UNDO_SUSPENDED);
}

// A map creation or deletion: an undo step on an undoable mesh while undo
// records, else sent at once.
void Announce(VMap* map, uint32_t event)
{
    const char* name = map->publicEntry ? map->publicEntry->name : nullptr;
    if (!(map->head.mesh->flags & MESHF_UNDOABLE) || !Recording()) {
        Notify(event, map, map->type->code, name);
        return;
    }
    auto* a = static_cast<Announcement*>(StdAlloc(sizeof(Announcement)));
    a->map = map;
    a->code = map->type->code;
    a->event = event;
    a->name = StringCopy(name);
    UndoApplyPending(1, AnnounceApply, a, AnnounceFree);
}

// --- Public entries -------------------------------------------------------------------------

// The language's order, then bytes and code, so that equal means identical.
int ComparePublic(const void* key, const void* element)
{
    const auto* a = static_cast<const VMapPublicEntry*>(key);
    const auto* b = static_cast<const VMapPublicEntry*>(element);
    if (const int order = LingraCompare(a->name, b->name))
        return order;
    if (const int bytes = strcmp(a->name, b->name))
        return bytes;
    return a->code < b->code ? -1 : a->code > b->code ? 1 : 0;
}

VMapPublicEntry* FindEntry(const char* name, uint32_t code)
{
    VMapPublicEntry probe = {const_cast<char*>(name), code, 0};
    const int at = OrdSearch(&g_mesh.publicNames, &probe, ComparePublic);
    return at >= 0 ? OrdAt<VMapPublicEntry>(&g_mesh.publicNames, static_cast<uint32_t>(at)) : nullptr;
}

// The entry for (name, code), made with no reference when missing.
VMapPublicEntry* MakeEntry(const char* name, uint32_t code)
{
    if (VMapPublicEntry* entry = FindEntry(name, code))
        return entry;
    return CkptInner<VMapPublicEntry*>(nullptr, [&] {
        auto* entry = static_cast<VMapPublicEntry*>(StdAlloc(sizeof(VMapPublicEntry)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(VMapPublicEntry));
        entry->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, entry->name);
        entry->code = code;
        OrdInsert(&g_mesh.publicNames, entry, ComparePublic);
        return entry;
    });
}

// Frees an entry that no map uses.
void DropEntryIfUnused(VMapPublicEntry* entry)
{
    if (!entry || entry->refs > 0)
        return;
    OrdRemove(&g_mesh.publicNames, entry, static_cast<uint32_t>(-1));
    StringFree(entry->name);
    FreeHeap(entry, sizeof(VMapPublicEntry));
}

void DropEntryArm(void* entry)
{
    DropEntryIfUnused(static_cast<VMapPublicEntry*>(entry));
}

void ReleaseEntry(VMapPublicEntry* entry)
{
    if (!entry)
        return;
    ZT_ASSERT(entry->refs > 0, "public map name released more often than taken");
    entry->refs--;
    DropEntryIfUnused(entry);
}

// --- Creating and destroying ----------------------------------------------------------------

void FreeMapArm(void* map)
{
    VMapFreeRecord(static_cast<VMap*>(map));
}

// A new map of the type in the mesh; a counterpart when source is given,
// which then stands in for source in the mesh's list.
VMap* MakeMap(Mesh* mesh, VMapTypeDef* type, VMap* source)
{
    VMap* map = CkptInner<VMap*>(nullptr, [&] {
        auto* m = static_cast<VMap*>(StdAlloc(sizeof(VMap)));
        CkptArm1(0, FreeMapArm, m);
        m->type = type;
        m->values = HashCreate(VMapKeysHash);
        if (source) {
            m->sourceMap = source;
            m->removals = HashCreate(VMapKeysHash);
        }
        m->head.sysFlags = MESH_SYS_MAP;
        MeshListAppend(mesh, MESH_KIND_MAP, &m->head);
        if (source) {
            MeshInBatch(mesh, [&] { MeshListKill(mesh, MESH_KIND_MAP, &source->head); });
            m->publicEntry = source->publicEntry;
            if (m->publicEntry)
                m->publicEntry->refs++;
        }
        return m;
    });
    if (map && !source) {
        MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
        Announce(map, VMAP_EVENT_CREATED);
    }
    return map;
}

// Takes a virtual record out of its mesh's instance maps and frees it.
void DropVirtual(VMap* record)
{
    Mesh* mesh = record->head.mesh;
    OrdRemove(&mesh->instanceMaps, record, static_cast<uint32_t>(-1));
    if (mesh->inheritedPositionMap == record)
        mesh->inheritedPositionMap = nullptr;
    if (record->destroy)
        record->destroy(record->data);
    FreeHeap(record, sizeof(VMap));
}

// --- Counting and lookup --------------------------------------------------------------------

bool Selected(uint32_t code, const uint32_t* codes)
{
    if (!codes)
        return true;
    for (const uint32_t* c = codes; *c; ++c)
        if (*c == code)
            return true;
    return false;
}

// Calls fn (map) for every visible map of the mesh's list whose type is
// selected, until fn answers true; answers that map.
template <class Fn>
VMap* FirstMap(Mesh* mesh, const uint32_t* codes, Fn&& fn)
{
    MeshElementList* list = MeshListFor(mesh, MESH_KIND_MAP);
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* map = static_cast<VMap*>(list->items.items[i]);
        if (map && MeshElementVisible(mesh, &map->head) && Selected(map->type->code, codes) && fn(map))
            return map;
    }
    return nullptr;
}

// The map that the mesh's list holds for the position map: its own, else the
// first position map of the list.
VMap* ListedPositionMap(Mesh* mesh)
{
    if (mesh->positionMap)
        return mesh->positionMap;
    const uint32_t codes[2] = {VMAP_POSITION, 0};
    return FirstMap(mesh, codes, [](VMap*) { return true; });
}

VMap* Virtualize(Mesh* mesh, VMap* map, VMapVirtualFn callback, VMapVirtualDestroyFn destroy, void* data)
{
    return CkptInner<VMap*>(nullptr, [&] {
        VMap* stands = map ? map : ListedPositionMap(mesh);
        if (!stands)
            CkptRecover(ZTe_NOTFOUND);
        auto* record = static_cast<VMap*>(StdAlloc(sizeof(VMap)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(VMap));
        record->head.mesh = mesh;
        record->head.sysFlags = MESH_SYS_VIRTUAL;
        record->sourceMap = stands;
        record->type = stands->type;
        record->publicEntry = stands->publicEntry;
        record->callback = callback;
        record->destroy = destroy;
        record->data = data;
        OrdAppend(&mesh->instanceMaps, record);
        mesh->positionMap = mesh->inheritedPositionMap = nullptr;
        mesh->delta = MESH_CHANGE_VIRTUAL;
        return record;
    });
}

// --- Public names ------------------------------------------------------------------------

struct Rename
{
    VMap* map;
    VMapPublicEntry* entry; // the entry the map does not carry
};

// Exchanges the names: undo and redo exchange them back.
void RenameApply(void* data, int32_t, void*)
{
    auto* r = static_cast<Rename*>(data);
    VMapPublicEntry* carried = r->map->publicEntry;
    r->map->publicEntry = r->entry;
    r->entry = carried;
    Notify(VMAP_EVENT_RENAMED, r->map, r->map->type->code,
           r->map->publicEntry ? r->map->publicEntry->name : nullptr);
    MeshChangeEvent(r->map->head.mesh, MESH_CHANGE_MAPS);
}

void RenameFree(void* data, int32_t)
{
    auto* r = static_cast<Rename*>(data);
    ReleaseEntry(r->entry);
    FreeHeap(r, sizeof(Rename));
}

void FreeBufferArm(void* buffer, size_t size)
{
    FreeHeap(buffer, size);
}

} // namespace

// --- Module state ------------------------------------------------------------------------

VMapTypeDef* VMapTypeFind(uint32_t code)
{
    if (!g_mesh.vmapTypes.head)
        return nullptr;
    for (ListNode* n = g_mesh.vmapTypes.head; n->succ; n = n->succ)
        if (reinterpret_cast<VMapTypeDef*>(n)->code == code)
            return reinterpret_cast<VMapTypeDef*>(n);
    return nullptr;
}

void VMapModuleStart(void)
{
    NewList(&g_mesh.vmapTypes);
    OrdInit(&g_mesh.publicNames);
    for (const BuiltInType& t : kBuiltInTypes)
        VMapDefineType(t.code, t.name, t.dimension, t.flags);
    g_mesh.removalZone = BZCreate(sizeof(VMapRemoval));
}

// Null-safe, so that it also takes back a start that failed half-way.
void VMapModuleStop(void)
{
    BZDestroy(g_mesh.removalZone);
    g_mesh.removalZone = nullptr;
    if (g_mesh.vmapTypes.head)
        while (ListNode* n = RemHead(&g_mesh.vmapTypes))
            FreeType(reinterpret_cast<VMapTypeDef*>(n));
    g_mesh.vmapTypes = ListHeader{};
    OrdFree(&g_mesh.publicNames);
}

void VMapFreeRecord(VMap* map)
{
    VMapFreeEntries(map);
    ReleaseEntry(map->publicEntry);
    FreeHeap(map, sizeof(VMap));
}

VMap* VMapOverride(Mesh* mesh, VMap* map)
{
    for (uint32_t i = 0; i < mesh->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&mesh->instanceMaps, i);
        if (record->sourceMap == map)
            return record;
    }
    return map;
}

extern "C" {

// --- Types ---------------------------------------------------------------------------------

int VMapDefineType(uint32_t code, const char* name, int dimension, uint32_t flags)
{
    return CkptInner(0, [&] {
        auto* type = static_cast<VMapTypeDef*>(StdAlloc(sizeof(VMapTypeDef)));
        CkptArm1(0, FreeTypeArm, type);
        type->code = code;
        type->name = StringCopy(name);
        type->dimension = dimension < 0 ? 0 : dimension;
        type->flags = flags;
        type->zone = BZCreate(static_cast<uint32_t>(offsetof(VMapEntry, values)
                                                    + sizeof(float) * static_cast<size_t>(type->dimension)));
        AddTail(&g_mesh.vmapTypes, &type->links);
        return 1;
    });
}

uint32_t VMapTypeByName(const char* name)
{
    if (!name || !g_mesh.vmapTypes.head)
        return 0;
    for (ListNode* n = g_mesh.vmapTypes.head; n->succ; n = n->succ) {
        auto* type = reinterpret_cast<VMapTypeDef*>(n);
        if (type->name && strcmp(type->name, name) == 0)
            return type->code;
    }
    return 0;
}

const char* VMapTypeName(uint32_t code)
{
    VMapTypeDef* type = VMapTypeFind(code);
    return type ? type->name : nullptr;
}

int VMapTypeDimension(uint32_t code)
{
    VMapTypeDef* type = VMapTypeFind(code);
    return type ? type->dimension : -1;
}

uint32_t VMapTypeFlags(uint32_t code)
{
    VMapTypeDef* type = VMapTypeFind(code);
    return type ? type->flags : 0xFFFFFFFFu;
}

// --- Maps of a mesh ------------------------------------------------------------------------

VMap* VMapCreate(Mesh* mesh, uint32_t code)
{
    VMapTypeDef* type = VMapTypeFind(code);
    if (!type)
        return nullptr;
    if (type->flags & VMAP_SINGLE) {
        const uint32_t codes[2] = {code, 0};
        if (VMap* present = FirstMap(mesh, codes, [](VMap*) { return true; }))
            return present->head.mesh == mesh ? present : MakeMap(mesh, type, present);
    }
    return MakeMap(mesh, type, nullptr);
}

VMap* VMapEdit(Mesh* mesh, VMap* map)
{
    if (map->head.mesh == mesh)
        return map;
    return MakeMap(mesh, map->type, map);
}

VMap* VMapFindInst(Mesh* mesh, VMap* map, int create)
{
    if (!map)
        return nullptr;
    if (map->head.mesh == mesh)
        return map;
    if (VMap* counterpart = FirstMap(mesh, nullptr, [&](VMap* m) { return m->sourceMap == map; }))
        return counterpart;
    return create ? MakeMap(mesh, map->type, map) : nullptr;
}

void VMapDestroy(VMap* map)
{
    if (map->head.sysFlags & MESH_SYS_VIRTUAL) {
        DropVirtual(map);
        return;
    }
    Mesh* mesh = map->head.mesh;
    MeshInBatch(mesh, [&] {
        Announce(map, VMAP_EVENT_DELETED);
        MeshInBatch(mesh, [&] { MeshListKill(mesh, MESH_KIND_MAP, &map->head); });
        if (mesh->positionMap == map)
            mesh->positionMap = nullptr;
        if (mesh->inheritedPositionMap == map)
            mesh->inheritedPositionMap = nullptr;
        mesh->batchMask |= MESH_CHANGE_MAPS;
    });
}

int VMapCount(Mesh* mesh, uint32_t code)
{
    const uint32_t codes[2] = {code, 0};
    return VMapXCount(mesh, code ? codes : nullptr);
}

VMap* VMapByIndex(Mesh* mesh, uint32_t code, int index)
{
    const uint32_t codes[2] = {code, 0};
    return VMapXByIndex(mesh, code ? codes : nullptr, index);
}

int VMapXCount(Mesh* mesh, const uint32_t* codes)
{
    int count = 0;
    FirstMap(mesh, codes, [&](VMap*) {
        ++count;
        return false;
    });
    return count;
}

VMap* VMapXByIndex(Mesh* mesh, const uint32_t* codes, int index)
{
    if (index < 0)
        return nullptr;
    VMap* map = FirstMap(mesh, codes, [&](VMap*) { return index-- == 0; });
    return map ? VMapOverride(mesh, map) : nullptr;
}

int VMapGetList(OrdArray* list, Mesh* mesh, const uint32_t* codes)
{
    FirstMap(mesh, codes, [&](VMap* map) {
        OrdAppend(list, VMapOverride(mesh, map));
        return false;
    });
    return static_cast<int>(list->count);
}

int VMapIndex(VMap* map)
{
    Mesh* mesh = map->head.mesh;
    const uint32_t codes[2] = {map->type->code, 0};
    int index = 0;
    return FirstMap(mesh, codes,
                    [&](VMap* m) {
                        if (VMapOverride(mesh, m) == map)
                            return true;
                        ++index;
                        return false;
                    })
        ? index
        : -1;
}

uint32_t VMapType(const VMap* map)
{
    return map->type->code;
}

uint32_t VMapFlags(const VMap* map)
{
    return map->type->flags;
}

int VMapDimension(const VMap* map)
{
    return map ? map->type->dimension : 0;
}

Mesh* VMapMesh(const VMap* map)
{
    return map->head.mesh;
}

uint32_t VMapUserFlags(const VMap* map)
{
    return map->userFlags;
}

uint32_t VMapSetUserFlags(VMap* map, uint32_t flags)
{
    const uint32_t old = map->userFlags;
    map->userFlags = flags;
    return old;
}

uint32_t VMapMarks(const VMap* map)
{
    return map->head.marks;
}

void VMapSetMarks(VMap* map, uint32_t markWord)
{
    map->head.marks = MeshApplyMarkWord(map->head.marks, markWord);
}

int VMapNumEntries(const VMap* map)
{
    return map->values ? HashNumEntries(map->values) : 0;
}

void VMapClear(VMap* map)
{
    if (!map->values)
        return;
    for (uint32_t b = 0; b < map->values->bucketCount; ++b)
        for (auto* keys = static_cast<VMapKeys*>(map->values->buckets[b]); keys;) {
            VMapKeys* next = keys->next;
            BZFree(map->type->zone, keys);
            keys = next;
        }
    HashClear(map->values);
}

// --- Public names ------------------------------------------------------------------------

const char* VMapPublicName(const VMap* map)
{
    if (!map)
        return "(- null vmap -)";
    return map->publicEntry ? map->publicEntry->name : nullptr;
}

const char* VMapFindName(const VMap* map)
{
    if (!map)
        return "<NULL MAP>";
    if (const VMapPublicEntry* entry = map->publicEntry) {
        if (entry->code != map->type->code)
            DBfail(MESH_SOURCE, __LINE__, "Corrupt VMap!", "Public map entry probably deleted");
        return entry->name;
    }
    if (!map->type->name)
        DBfail(MESH_SOURCE, __LINE__, "NULL vmap type name!", "");
    return map->type->name;
}

VMap* VMapFindPublic(Mesh* mesh, uint32_t code, const char* name, int create)
{
    if (!name)
        return nullptr;
    VMapPublicEntry* entry = create ? MakeEntry(name, code) : FindEntry(name, code);
    if (!entry)
        return nullptr;
    for (uint32_t i = 0; i < mesh->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&mesh->instanceMaps, i);
        if (record->publicEntry == entry)
            return record;
    }
    if (VMap* found = FirstMap(mesh, nullptr, [&](VMap* m) {
            if (m->sourceMap && m->publicEntry != m->sourceMap->publicEntry)
                DBfail(MESH_SOURCE, __LINE__, "instance maps types don't match!", "");
            return m->publicEntry == entry;
        }))
        return found;
    VMapTypeDef* type = create ? VMapTypeFind(code) : nullptr;
    if (!type) {
        DropEntryIfUnused(entry);
        return nullptr;
    }
    return CkptInner<VMap*>(nullptr, [&] {
        CkptArm1(0, DropEntryArm, entry);
        VMap* map = MakeMap(mesh, type, nullptr);
        map->publicEntry = entry;
        entry->refs++;
        return map;
    });
}

VMap* VMapSetPublicName(VMap* map, const char* name)
{
    if (!map->publicEntry || map->sourceMap || !name)
        return map;
    Mesh* owner = map->head.mesh;
    const uint32_t code = map->type->code;
    for (Mesh* up = owner->source; up; up = up->source)
        if (VMap* held = FirstMap(up, nullptr, [&](VMap* m) { return m->publicEntry == map->publicEntry; }))
            return held;

    const size_t room = strlen(name) + CINEMA_INDEX_ROOM;
    char* buffer = nullptr;
    return CkptInner<VMap*>(nullptr, [&] {
        const char* unique = name;
        if (VMapFindPublic(owner, code, name, 0)) {
            buffer = static_cast<char*>(StdAlloc(room));
            CkptArm2PS(1, FreeBufferArm, buffer, room);
            for (int index = 2; VMapFindPublic(owner, code, unique, 0); ++index)
                unique = CinemaAppendIndex(name, buffer, index);
        }
        VMapPublicEntry* entry = MakeEntry(unique, code);
        entry->refs++;
        auto* rename = static_cast<Rename*>(StdAlloc(sizeof(Rename)));
        rename->map = map;
        rename->entry = entry;
        UndoApplyPending(1, RenameApply, rename, RenameFree);
        return map;
    });
}

VMap* VMapFindForMesh(VMap* map, Mesh* mesh)
{
    if (!map || map->head.mesh == mesh)
        return map;
    if (!map->publicEntry)
        return nullptr;
    return VMapFindPublic(mesh, map->type->code, map->publicEntry->name, 0);
}

// --- Virtual maps -------------------------------------------------------------------------

VMap* VMapVirtualize(Mesh* mesh, VMap* map, VMapVirtualFn callback, void* data)
{
    return Virtualize(mesh, map, callback, nullptr, data);
}

VMap* VMapVirtualizeF(Mesh* mesh, VMap* map, VMapVirtualFn callback, VMapVirtualDestroyFn destroy, void* data)
{
    return Virtualize(mesh, map, callback, destroy, data);
}

void* VMapVirtualData(Mesh* mesh, VMap* map, Mesh* instance)
{
    VMap* stands = map ? map : ListedPositionMap(mesh);
    for (uint32_t i = 0; i < instance->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&instance->instanceMaps, i);
        if (record->sourceMap == stands)
            return record->data;
    }
    return nullptr;
}

} // extern "C"
