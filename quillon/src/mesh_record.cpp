// mesh_record.cpp -- the mesh record: creation and destruction of roots and
// instances, the element lists with their local-copy rule, dead elements and
// their removal at the outermost batch close, counts and lookup by index, and
// clearing a mesh.
//
// Sections: element lists; compaction; creation and destruction; counts and
// lookups; clearing.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "mesh_internal.h"

namespace {

// --- Element lists ----------------------------------------------------------------------

void FreeVertexElement(MeshElement* element)
{
    BZFree(g_mesh.vertexZone, element);
}

void FreePolygonElement(MeshElement* element)
{
    MeshPolygonFree(reinterpret_cast<MeshPolygon*>(element));
}

void FreeMapElement(MeshElement* element)
{
    VMapFreeRecord(reinterpret_cast<VMap*>(element));
}

// Vertices hold nothing a step must record: their positions are map values.
bool RecordVertexState(MeshUndoStep*, MeshElement*, MeshElement*)
{
    return true;
}

bool RecordPolygonState(MeshUndoStep* step, MeshElement* element, MeshElement* copy)
{
    return MeshPolygonRecordState(step, reinterpret_cast<MeshPolygon*>(element),
                                  reinterpret_cast<MeshPolygon*>(copy));
}

bool RecordMapState(MeshUndoStep* step, MeshElement* element, MeshElement* copy)
{
    return MeshMapRecordState(step, reinterpret_cast<VMap*>(element), reinterpret_cast<VMap*>(copy));
}

// How an element of each kind is freed and how a step records it, in kind
// order. (A polygon record re-applies itself through its type's hook.)
struct ElementKindRow
{
    void (*free)(MeshElement* element);
    bool (*recordState)(MeshUndoStep* step, MeshElement* element, MeshElement* copy);
};

const ElementKindRow kElementKinds[MESH_KIND_COUNT] = {
    {FreeVertexElement, RecordVertexState},
    {FreePolygonElement, RecordPolygonState},
    {FreeMapElement, RecordMapState},
};

// Removes the dead entries of the mesh's own list in place, keeping the
// order: owned ones are freed, shared ones are the source's live elements
// again.
void CompactList(Mesh* mesh, int kind)
{
    MeshElementList* list = &mesh->lists[kind];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* element = static_cast<MeshElement*>(list->items.items[i]);
        if (element && MeshElementDead(element)) {
            if (element->mesh == mesh)
                MeshElementFree(kind, element);
            else
                element->sysFlags &= static_cast<uint16_t>(~(MESH_SYS_DEAD | MESH_SYS_EDITCOPY));
            continue;
        }
        list->items.items[kept++] = element;
    }
    list->items.count = kept;
    list->deadCount = 0;
}

bool HasDead(const Mesh* mesh, int kind)
{
    return (mesh->flags & (1u << kind)) && mesh->lists[kind].deadCount > 0;
}

// --- Destruction ------------------------------------------------------------------------

// Frees the elements the mesh owns in its local lists: maps, polygons, then
// vertices.
void FreeLists(Mesh* mesh)
{
    static const int order[MESH_KIND_COUNT] = {MESH_KIND_MAP, MESH_KIND_POLYGON, MESH_KIND_VERTEX};
    for (int kind : order) {
        MeshElementList* list = &mesh->lists[kind];
        if (mesh->flags & (1u << kind)) {
            for (uint32_t i = 0; i < list->items.count; ++i) {
                auto* element = static_cast<MeshElement*>(list->items.items[i]);
                if (!element) {
                    DBfail(MESH_SOURCE, __LINE__, "Elt_Destroy:", "NULL element in mesh element list");
                    continue;
                }
                if (element->mesh != mesh)
                    continue;
                if (list->group)
                    XConRemoveItem(list->group, element);
                MeshElementFree(kind, element);
            }
        }
        OrdFree(&list->items);
    }
}

void FreeDefaultTags(Mesh* mesh)
{
    for (uint32_t i = 0; i < mesh->defaultTags.count; ++i) {
        auto* entry = OrdAt<MeshDefaultTagEntry>(&mesh->defaultTags, i);
        StringFree(entry->value);
        FreeHeap(entry, sizeof(MeshDefaultTagEntry));
    }
    OrdFree(&mesh->defaultTags);
}

// Virtual maps and overrides: each destroy function gets its data.
void FreeInstanceMaps(Mesh* mesh)
{
    for (uint32_t i = 0; i < mesh->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&mesh->instanceMaps, i);
        if (record->destroy)
            record->destroy(record->data);
        FreeHeap(record, sizeof(VMap));
    }
    OrdFree(&mesh->instanceMaps);
}

// The last steps for every mesh: the copy map, the port, the list of all
// meshes and the record.
void FreeRecord(Mesh* mesh)
{
    if (mesh->copyMap)
        LMapDestroy(mesh->copyMap);
    if (mesh->port)
        PortDestroy(mesh->port);
    if (mesh->meshLinks.succ) {
        MTEnterCS(g_mesh.listLock);
        Remove(&mesh->meshLinks);
        MTLeaveCS(g_mesh.listLock);
    }
    FreeHeap(mesh, sizeof(Mesh));
}

// A root's own part: its groups and arrays. Null-safe, so that it also
// takes back a creation that failed half-way.
void FreeRootParts(Mesh* mesh)
{
    OrdFree(&mesh->instances);
    OrdFree(&mesh->iupdatePolygons);
    OrdFree(&mesh->iupdateVertices);
    if (mesh->group) {
        XConRemoveItem(mesh->group, mesh);
        XConRemoveGroup(mesh->group, 0);
    }
    for (MeshElementList& list : mesh->lists)
        if (list.group)
            XConRemoveGroup(list.group, 0);
}

// Failure path of an instance's creation: every step is undone as far as
// it got.
void DiscardInstanceArm(void* data)
{
    auto* mesh = static_cast<Mesh*>(data);
    FreeDefaultTags(mesh);
    FreeInstanceMaps(mesh);
    if (mesh->flags & MESHF_COUNTED)
        mesh->source->lockCount--;
    OrdRemove(&MeshRootOf(mesh->source)->instances, mesh, static_cast<uint32_t>(-1));
    FreeRecord(mesh);
}

void UnregisterArm(void* group, void* item)
{
    XConRemoveItem(static_cast<XConGroup*>(group), item);
}

// Failure path of MeshCreate.
void DiscardArm(void* data)
{
    auto* mesh = static_cast<Mesh*>(data);
    FreeLists(mesh);
    FreeDefaultTags(mesh);
    FreeInstanceMaps(mesh);
    FreeRootParts(mesh);
    FreeRecord(mesh);
}

// The newest instance made from the mesh itself, or null.
Mesh* NewestInstanceOf(Mesh* mesh)
{
    Mesh* root = MeshRootOf(mesh);
    for (uint32_t i = root->instances.count; i-- > 1;)
        if (OrdAt<Mesh>(&root->instances, i)->source == mesh)
            return OrdAt<Mesh>(&root->instances, i);
    return nullptr;
}

void DestroyMesh(Mesh* mesh)
{
    mesh->batchDepth = 0;
    if (!CkptRecovering() && !(mesh->flags & MESHF_QUIET))
        MeshNotifyPorts(mesh, MESH_NOTIFY_DESTROYED);
    mesh->batchDepth = -1;

    // The instances read the mesh's elements: they go first. (Entry 0 of a
    // root's instances is the root; the others leave the array as they go.)
    if (mesh->source) {
        while (Mesh* dependent = NewestInstanceOf(mesh))
            DestroyMesh(dependent);
    } else {
        while (mesh->instances.count > 1)
            DestroyMesh(OrdAt<Mesh>(&mesh->instances, mesh->instances.count - 1));
    }

    FreeLists(mesh);
    FreeDefaultTags(mesh);
    FreeInstanceMaps(mesh);

    if (Mesh* source = mesh->source) {
        Mesh* root = MeshRootOf(mesh);
        OrdRemove(&root->instances, mesh, static_cast<uint32_t>(-1));
        for (uint32_t i = 0; i < root->instances.count; ++i)
            if (OrdAt<Mesh>(&root->instances, i)->strokeMesh == mesh)
                OrdAt<Mesh>(&root->instances, i)->strokeMesh = nullptr;
        OrdFree(&mesh->iupdatePolygons);
        OrdFree(&mesh->iupdateVertices);
        if ((mesh->flags & MESHF_COUNTED) && --source->lockCount == 0 && source->batchDepth != -1
            && !CkptRecovering() && !(source->flags & MESHF_QUIET))
            MeshNotifyPorts(source, MESH_NOTIFY_UNLOCKED);
        if (mesh->group)
            XConRemoveItem(mesh->group, mesh);
    } else {
        FreeRootParts(mesh);
    }
    FreeRecord(mesh);
}

// Destroys a map: its override in the mesh's instance maps when it has one.
void DeleteMapOf(Mesh* mesh, VMap* map)
{
    for (uint32_t i = 0; i < mesh->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&mesh->instanceMaps, i);
        if (record->sourceMap != map)
            continue;
        OrdRemove(&mesh->instanceMaps, nullptr, i);
        if (record->destroy)
            record->destroy(record->data);
        FreeHeap(record, sizeof(VMap));
        return;
    }
    VMapDestroy(map);
}

// The visible elements of a kind, as a snapshot the caller frees.
void Snapshot(Mesh* mesh, int kind, OrdArray* out)
{
    MeshElementList* list = MeshListFor(mesh, kind);
    OrdSetMax(out, list->items.count);
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* element = static_cast<MeshElement*>(list->items.items[i]);
        if (element && MeshElementVisible(mesh, element))
            OrdAppend(out, element);
    }
}

void OrdFreeArm(void* array)
{
    OrdFree(static_cast<OrdArray*>(array));
}

template <class T>
T* ByIndex(Mesh* mesh, int kind, uint32_t index)
{
    MeshElementList* list = MeshListFor(mesh, kind);
    if (list->deadCount == 0)
        return index < list->items.count ? static_cast<T*>(list->items.items[index]) : nullptr;
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* element = static_cast<MeshElement*>(list->items.items[i]);
        if (element && MeshElementVisible(mesh, element) && index-- == 0)
            return reinterpret_cast<T*>(element);
    }
    return nullptr;
}

int LiveCount(Mesh* mesh, int kind)
{
    MeshElementList* list = MeshListFor(mesh, kind);
    return static_cast<int>(list->items.count) - list->deadCount;
}

} // namespace

// --- Element lists ------------------------------------------------------------------------

Mesh* MeshRootOf(Mesh* mesh)
{
    while (mesh && mesh->source)
        mesh = mesh->source;
    return mesh;
}

MeshElementList* MeshListFor(Mesh* mesh, int kind)
{
    for (Mesh* m = mesh; m; m = m->source)
        if (m->flags & (1u << kind))
            return &m->lists[kind];
    return &mesh->lists[kind]; // a chain without a local list: the empty own one
}

MeshElementList* MeshListWritable(Mesh* mesh, int kind)
{
    MeshElementList* own = &mesh->lists[kind];
    if (mesh->flags & (1u << kind))
        return own;
    MeshElementList* found = MeshListFor(mesh, kind);
    if (found != own)
        OrdCopy(&own->items, &found->items);
    mesh->flags |= 1u << kind;
    return own;
}

void MeshListAppend(Mesh* mesh, int kind, MeshElement* element)
{
    MeshElementList* list = MeshListWritable(mesh, kind);
    element->mesh = mesh;
    // Room first, so that nothing can fail once the element is registered.
    OrdSetMax(&list->items, list->items.count + 1);
    XConAddItem(list->group, element);
    OrdAppend(&list->items, element);
}

void MeshListKill(Mesh* mesh, int kind, MeshElement* element)
{
    if (MeshElementDead(element))
        return;
    MeshElementList* list = MeshListWritable(mesh, kind);
    element->sysFlags |= MESH_SYS_DEAD;
    list->deadCount++;
    if (element->mesh == mesh) {
        XConRemoveItem(list->group, element);
        element->sysFlags |= MESH_SYS_UNGROUPED;
    }
}

void MeshElementFree(int kind, MeshElement* element)
{
    kElementKinds[kind].free(element);
}

// --- Compaction -----------------------------------------------------------------------------

void MeshCompact(Mesh* mesh)
{
    const bool vertices = HasDead(mesh, MESH_KIND_VERTEX);
    const bool polygons = HasDead(mesh, MESH_KIND_POLYGON);
    if ((vertices || polygons) && (mesh->flags & MESHF_LOCAL_MAPS)) {
        MeshElementList* maps = &mesh->lists[MESH_KIND_MAP];
        for (uint32_t i = 0; i < maps->items.count; ++i) {
            auto* map = static_cast<VMap*>(maps->items.items[i]);
            if (map && map->head.mesh == mesh && MeshElementVisible(mesh, &map->head))
                VMapPurgeDead(map);
        }
    }
    if (vertices) {
        CompactList(mesh, MESH_KIND_VERTEX);
        mesh->batchMask |= MESH_CHANGE_VERTICES;
    }
    if (polygons) {
        CompactList(mesh, MESH_KIND_POLYGON);
        mesh->batchMask |= MESH_CHANGE_POLYGONS;
    }
    if (HasDead(mesh, MESH_KIND_MAP))
        CompactList(mesh, MESH_KIND_MAP);
}

extern "C" {

// --- Creation and destruction -------------------------------------------------------------

Mesh* MeshCreate(void)
{
    return CkptInner<Mesh*>(nullptr, [] {
        auto* mesh = static_cast<Mesh*>(StdAlloc(sizeof(Mesh)));
        CkptArm1(0, DiscardArm, mesh);
        mesh->flags = MESHF_LOCAL_VERTICES | MESHF_LOCAL_POLYGONS | MESHF_LOCAL_MAPS;
        mesh->batchDepth = -1;

        mesh->group = XConAddGroup(g_mesh.containers[0], mesh);
        OrdAppend(&mesh->instances, mesh);
        for (int kind = 0; kind < MESH_KIND_COUNT; ++kind)
            mesh->lists[kind].group = XConAddGroup(MeshKindContainer(kind), mesh);
        mesh->port = PortCreate(mesh, mesh, nullptr);
        XConAddItem(mesh->group, mesh);

        MTEnterCS(g_mesh.listLock);
        AddTail(&g_mesh.meshes, &mesh->meshLinks);
        MTLeaveCS(g_mesh.listLock);

        MeshSetDefaultTag(mesh, MESH_TAG_MATERIAL, MeshDefaultMaterialName());
        MeshSetDefaultTag(mesh, MESH_TAG_PART, MeshDefaultPartName());

        PolyTypeMeshInitialize(mesh);
        mesh->positionMap = VMapCreate(mesh, VMAP_POSITION);
        mesh->batchDepth = 0;
        return mesh;
    });
}

void MeshDestroy(Mesh* mesh)
{
    if (mesh)
        DestroyMesh(mesh);
}

} // extern "C"

Mesh* MeshCreateInstance(Mesh* source, int counted)
{
    return CkptInner<Mesh*>(nullptr, [&] {
        auto* mesh = static_cast<Mesh*>(StdAlloc(sizeof(Mesh)));
        mesh->source = source;
        mesh->batchDepth = -1;
        CkptArm1(0, DiscardInstanceArm, mesh);
        if (counted) {
            mesh->flags = (source->flags & MESHF_UNDOABLE) | MESHF_COUNTED;
            if (source->lockCount++ == 0)
                MeshChangeEvent(source, MESH_NOTIFY_LOCKED);
        }
        Mesh* root = MeshRootOf(source);
        OrdAppend(&root->instances, mesh);
        // The family's extra data lives in the root's groups.
        mesh->group = root->group;
        for (int kind = 0; kind < MESH_KIND_COUNT; ++kind)
            mesh->lists[kind].group = root->lists[kind].group;
        mesh->port = PortCreate(mesh, mesh, nullptr);
        XConAddItem(mesh->group, mesh);
        CkptArm2(0, UnregisterArm, mesh->group, mesh);

        MTEnterCS(g_mesh.listLock);
        AddTail(&g_mesh.meshes, &mesh->meshLinks);
        MTLeaveCS(g_mesh.listLock);

        MeshSetDefaultTag(mesh, MESH_TAG_MATERIAL, MeshDefaultMaterialName());
        MeshSetDefaultTag(mesh, MESH_TAG_PART, MeshDefaultPartName());
        mesh->batchDepth = 0;
        return mesh;
    });
}

bool MeshElementRecordState(int kind, MeshUndoStep* step, MeshElement* element, MeshElement* copy)
{
    return kElementKinds[kind].recordState(step, element, copy);
}

extern "C" {

// --- Counts and lookups -------------------------------------------------------------------

int MeshIsEmpty(Mesh* mesh)
{
    return LiveCount(mesh, MESH_KIND_VERTEX) == 0 && LiveCount(mesh, MESH_KIND_POLYGON) == 0;
}

size_t MeshSizeOf(Mesh* mesh)
{
    return static_cast<size_t>(LiveCount(mesh, MESH_KIND_VERTEX)) * MESH_VERTEX_BYTES
        + static_cast<size_t>(LiveCount(mesh, MESH_KIND_POLYGON)) * MESH_POLYGON_BYTES;
}

int MeshNumVrts(Mesh* mesh)
{
    return LiveCount(mesh, MESH_KIND_VERTEX);
}

int MeshNumPols(Mesh* mesh)
{
    return LiveCount(mesh, MESH_KIND_POLYGON);
}

MeshVertex* MeshVrtByIndex(Mesh* mesh, uint32_t index)
{
    return ByIndex<MeshVertex>(mesh, MESH_KIND_VERTEX, index);
}

MeshPolygon* MeshPolByIndex(Mesh* mesh, uint32_t index)
{
    return ByIndex<MeshPolygon>(mesh, MESH_KIND_POLYGON, index);
}

Port* MeshEventPort(Mesh* mesh)
{
    return mesh->port;
}

// --- Clearing -------------------------------------------------------------------------------

void MeshClear(Mesh* mesh)
{
    OrdArray snapshot = {};
    CkptInnerVoid([&] {
        CkptArm1(1, OrdFreeArm, &snapshot);
        MeshInBatch(mesh, [&] {
            Snapshot(mesh, MESH_KIND_MAP, &snapshot);
            for (uint32_t i = 0; i < snapshot.count; ++i) {
                auto* map = OrdAt<VMap>(&snapshot, i);
                if (map != mesh->positionMap && map != mesh->inheritedPositionMap)
                    DeleteMapOf(mesh, map);
            }
            snapshot.count = 0;
            Snapshot(mesh, MESH_KIND_POLYGON, &snapshot);
            for (uint32_t i = 0; i < snapshot.count; ++i)
                MeshFreePolygon(mesh, OrdAt<MeshPolygon>(&snapshot, i));
            snapshot.count = 0;
            Snapshot(mesh, MESH_KIND_VERTEX, &snapshot);
            for (uint32_t i = 0; i < snapshot.count; ++i)
                MeshFreeVertex(mesh, OrdAt<MeshVertex>(&snapshot, i));
        });
    });
}

} // extern "C"
