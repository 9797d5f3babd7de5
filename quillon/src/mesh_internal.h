// mesh_internal.h -- the mesh record, the vertex map records and the module
// state, shared by the mesh family's sources (mesh_*.cpp) and by the other
// families of the library that work on meshes.
//
// Sections: records; module state; element lists and the local-copy rule;
// vertex maps; polygon tags; mesh undo steps and deltas; helpers of the other
// families.
#pragma once

#include <stdint.h>

#include <type_traits>

#include <sollum/btree.h>
#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/worker.h>
#include <sollum/xcon.h>
#include <sollum/xtra.h>
#include <sollum/zone.h>

#include <quillon/item.h>
#include <quillon/mesh.h>
#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathgeom.h>

// The source name of the family's assertion lines.
#define MESH_SOURCE "quillon/mesh"

// --- Records ---------------------------------------------------------------------

// Element kinds, in list order; the local flag of kind k is (1 << k).
enum {
    MESH_KIND_VERTEX = 0,
    MESH_KIND_POLYGON = 1,
    MESH_KIND_MAP = 2,
    MESH_KIND_COUNT = 3,
};

// Mesh flags
enum {
    MESHF_LOCAL_VERTICES = 0x1,
    MESHF_LOCAL_POLYGONS = 0x2,
    MESHF_LOCAL_MAPS = 0x4,
    MESHF_COUNTED = 0x400,
    MESHF_MERGE = 0x800,
    MESHF_DEFORM = 0x1000,
    MESHF_UNDOABLE = 0x2000,
    MESHF_QUIET = 0x4000,
    MESHF_KIND_MASK = 0xFFFF0000u, // preview, animation, stroke (meshdelta.h)
};

// An element system flag of the family's own: the owner killed the
// element and took it out of its group (until the batch end frees it).
enum {
    MESH_SYS_UNGROUPED = 0x0800,
};

// Delta states (iupdateState)
enum {
    MESH_DELTA_NONE = 0,
    MESH_DELTA_COLLECTING = 1,
    MESH_DELTA_FINAL = 2,
};

typedef struct MeshElementList
{
    OrdArray items;    // element pointers in creation order
    XConGroup* group;  // the list's container group (the root's)
    int32_t deadCount; // entries marked dead and not yet removed
} MeshElementList;

typedef struct MeshDefaultTagEntry
{
    uint32_t type;
    char* value;
} MeshDefaultTagEntry;

// A mesh. Its third word is the 'MESH' container's, like every item's.
struct Mesh
{
    ListNode meshLinks;   // the list of all meshes
    uintptr_t* xconArray; // the item container's word
    XConGroup* group;     // the root's group in 'MESH'
    OrdArray instances;   // root only: itself, then every instance in creation order
    Mesh* source;         // null for a root
    Mesh* strokeMesh;
    int32_t lockCount; // live counted instances
    uint32_t flags;    // MESHF_*, kind in the upper 16 bits
    uint32_t delta;    // every change bit reported on the mesh
    int32_t editDepth;
    MeshElementList lists[MESH_KIND_COUNT]; // vertices, polygons, maps
    OrdArray iupdatePolygons;
    OrdArray iupdateVertices;
    int32_t iupdateState;
    VMap* positionMap;
    VMap* inheritedPositionMap;
    OrdArray instanceMaps; // virtual maps and overrides of this instance
    Port* port;
    LMap* copyMap;
    int32_t batchDepth; // -1 while being created or destroyed
    uint32_t batchMask;
    OrdArray defaultTags; // MeshDefaultTagEntry*
    MeshMetaLockFn metaLockTest;
    void* metaLockData;
    int32_t metaLockEnable;
    int32_t metaFast;
    MeshUndoStep* iupdateStep; // the step of a running incremental update
    uint32_t strokeMorph;      // bit 0: the stroke-morph flag
};

typedef struct VMapTypeDef
{
    ListNode links;
    uint32_t code;
    char* name;
    BZZone* zone; // the type's value entries
    int32_t dimension;
    uint32_t flags;
} VMapTypeDef;

typedef struct VMapPublicEntry
{
    char* name;
    uint32_t code;
    int32_t refs;
} VMapPublicEntry;

// The keys of a value or of a removal record, chained through the first
// word in a map's hash.
typedef struct VMapKeys
{
    struct VMapKeys* next;
    MeshElement* key1;
    MeshElement* key2;
} VMapKeys;

// A value entry, from its type's zone.
typedef struct VMapEntry
{
    VMapKeys keys;
    float values[]; // dimension floats
} VMapEntry;

// A removal record of a counterpart hides a key its source still holds.
typedef VMapKeys VMapRemoval;

struct VMap
{
    MeshElement head;
    VMap* sourceMap; // counterpart: the source's map; virtual: the map it stands for
    VMapTypeDef* type;
    VMapPublicEntry* publicEntry;
    HashTable* values;   // own entries (null for a virtual map)
    HashTable* removals; // counterparts only
    uint32_t userFlags;
    VMapVirtualFn callback; // virtual maps
    VMapVirtualDestroyFn destroy;
    void* data;
};

// --- Module state ------------------------------------------------------------------

// One slice of a threaded enumeration, run as one work item.
typedef struct MeshSlice MeshSlice;

typedef struct MeshModuleState
{
    void* listLock; // the cache system's critical section
    ListHeader meshes;
    BZZone* vertexZone;
    BZZone* polygonZone;
    BZZone* vlistZones[4]; // lists of 1 to 4 entries
    BZZone* removalZone;
    XConKind* containers[4]; // 'MESH', 'VERX', 'POLY', 'VMAP'
    Cache* stackCache;
    Port* meshesPort;
    Port* vmapsPort;
    int32_t processors;
    RWorker* pools[2]; // vertices, polygons
    MeshSlice* slices; // one per processor
    BTree* tagTree;
    ListHeader vmapTypes;
    OrdArray publicNames; // VMapPublicEntry*, by name then code
    Mesh* clipboard;
} MeshModuleState;

extern MeshModuleState g_mesh;

// The container of an element kind, and of the meshes.
inline XConKind* MeshKindContainer(int kind)
{
    return g_mesh.containers[kind + 1];
}

// --- Element lists and the local-copy rule -----------------------------------------

inline bool MeshLocked(const Mesh* mesh)
{
    return mesh->lockCount != 0;
}

inline bool MeshElementVisible(const Mesh* mesh, const MeshElement* element)
{
    return !(element->sysFlags & MESH_SYS_DEAD) || MeshLocked(mesh);
}

inline bool MeshElementDead(const MeshElement* element)
{
    return (element->sysFlags & MESH_SYS_DEAD) != 0;
}

// An element carries a value array of its family's group while it is
// registered (from its creation until its owner kills it) and the family
// has extra-data slots.
inline bool MeshElementRegistered(const MeshElement* element)
{
    return element->xconArray != nullptr;
}

// An element its owner killed has left its group (its array is gone, and
// a family without slots gives no array to tell it by). Other dead elements
// are the shared ones an instance killed: they stay in the group.
inline bool MeshElementUngrouped(const MeshElement* element)
{
    return (element->sysFlags & MESH_SYS_UNGROUPED) != 0;
}

// The value of an extra-data slot on an element, null for an element that
// is not registered (MeshSlotGet makes a block slot's value on first use).
template <class T>
T* MeshSlotGet(XtraSlot* slot, MeshElement* element)
{
    return MeshElementRegistered(element) ? static_cast<T*>(XtraGet(slot, element)) : nullptr;
}

template <class T>
T* MeshSlotPeek(XtraSlot* slot, MeshElement* element)
{
    return MeshElementRegistered(element) ? static_cast<T*>(XtraFastGet(slot, element)) : nullptr;
}

// Calls fn (element) for the vertices or polygons a walk with the mode (and
// type list) selects, leaving out dead ones that a locked mesh still shows.
template <class Fn>
void MeshForLiveVertices(Mesh* mesh, uint32_t mode, Fn&& fn)
{
    MeshEnumerateVrts(
        mesh, mode,
        [](MeshVertex* vertex, void* data, void*) {
            if (!MeshElementDead(&vertex->head))
                (*static_cast<std::remove_reference_t<Fn>*>(data))(vertex);
            return 0;
        },
        &fn, nullptr, nullptr);
}

template <class Fn>
void MeshForLivePolygons(Mesh* mesh, uint32_t mode, const uint32_t* types, Fn&& fn)
{
    MeshEnumeratePols(
        mesh, mode, types,
        [](MeshPolygon* polygon, void* data, void*) {
            if (!MeshElementDead(&polygon->head))
                (*static_cast<std::remove_reference_t<Fn>*>(data))(polygon);
            return 0;
        },
        &fn, nullptr, nullptr);
}

inline uint32_t MeshPolygonTypeFlags(const MeshPolygon* polygon)
{
    return polygon->type ? polygon->type->flags : 0;
}

inline uint32_t MeshPolygonTypeCode(const MeshPolygon* polygon)
{
    return polygon->type ? polygon->type->code : 0;
}

inline bool MeshMarksPass(uint16_t marks, uint32_t mode)
{
    const uint32_t need = mode & 0xFFFF;
    const uint32_t none = mode >> 16;
    return (marks & need) == need && (marks & none) == 0;
}

inline uint16_t MeshApplyMarkWord(uint16_t marks, uint32_t markWord)
{
    return static_cast<uint16_t>((markWord & 0xFFFF) | (marks & ~(markWord >> 16)));
}

// The list of a kind as the mesh reads it: its own when local, else the
// first local one up the source chain.
MeshElementList* MeshListFor(Mesh* mesh, int kind);
// The mesh's own list of the kind, copied from the source chain first.
MeshElementList* MeshListWritable(Mesh* mesh, int kind);
// Appends a new element to the mesh's own list of the kind, setting its
// owner and registering it in the list group.
void MeshListAppend(Mesh* mesh, int kind, MeshElement* element);
// Marks an element dead in the mesh's own list of the kind (inside a batch
// of the caller's); an element already dead is left alone.
void MeshListKill(Mesh* mesh, int kind, MeshElement* element);
// Frees an element through the kind's row of the element table.
void MeshElementFree(int kind, MeshElement* element);
// Records on a mesh undo step what the edit copy changes of its source
// element (copy null: the element is being removed), through the kind's row
// of the element table. The step's first application gives the copy's data
// to the source element. False when the change is more than a change of
// positions (the step's mask then loses MESH_CHANGE_DELTA).
bool MeshElementRecordState(int kind, MeshUndoStep* step, MeshElement* element, MeshElement* copy);
bool MeshPolygonRecordState(MeshUndoStep* step, MeshPolygon* polygon, MeshPolygon* copy);
bool MeshMapRecordState(MeshUndoStep* step, VMap* map, VMap* counterpart);
// The removal of dead elements at the outermost batch close.
void MeshCompact(Mesh* mesh);
// The builder of polygons from an edge list that the polygon accessor's
// contour methods use (installed by the edit engine's start, null to
// remove): the pairs (count pairs, two vertices each) within the polygon
// (or null) become polygons; answers how many were made and the first.
typedef int (*MeshContourBuilderFn)(Mesh* mesh, MeshPolygon* within, MeshVertex* const* pairs, int count,
                                    MeshPolygon** first);
void MeshSetContourBuilder(MeshContourBuilderFn fn);

// The root at the end of the source chain.
Mesh* MeshRootOf(Mesh* mesh);
// A new instance record of source (MeshInstCreate).
Mesh* MeshCreateInstance(Mesh* source, int counted);

void MeshPolygonFree(MeshPolygon* polygon);
// A new vertex appended to the mesh's list without a position (read and
// copied meshes get their positions from the position map's entries).
MeshVertex* MeshNewVertexBare(Mesh* mesh);

// Reports to the instances, the metadata and the ports (the report steps of
// a change event that is not gathered by a batch).
void MeshReport(Mesh* mesh, uint32_t mask);
// Notifies the mesh's port, then "meshes".
void MeshNotifyPorts(Mesh* mesh, uint32_t code);
void MeshBatchEndArm(void* mesh);

// Runs body inside a batch of the mesh; the batch closes on every path.
template <class Body>
void MeshInBatch(Mesh* mesh, Body&& body)
{
    MeshBatchBegin(mesh);
    const bool done = CkptFrame(
        [&] {
            body();
            return true;
        },
        [&] {
            MeshBatchEnd(mesh);
            CkptPropagate();
            return false;
        });
    if (done)
        MeshBatchEnd(mesh);
}

// --- Vertex maps -------------------------------------------------------------------

VMapTypeDef* VMapTypeFind(uint32_t code);
void VMapModuleStart(void);
void VMapModuleStop(void);
// Frees a map record with its entries, removal records and public entry.
void VMapFreeRecord(VMap* map);
// Drops the entries keyed by dead elements (the batch-end purge).
void VMapPurgeDead(VMap* map);
// Returns every value entry and removal record to its zone, frees the hashes.
void VMapFreeEntries(VMap* map);
// The hash of a value entry or removal record.
uint32_t VMapKeysHash(const void* element);
// The position map as the mesh reads it, and the mesh's own one.
VMap* MeshPositionMap(Mesh* mesh);
VMap* MeshOwnPositionMap(Mesh* mesh);
// The chain rule and the set rule on one key.
const float* VMapLookup(const VMap* map, MeshElement* key1, MeshElement* key2);
void VMapStore(VMap* map, MeshElement* key1, MeshElement* key2, const float* values);
void VMapUnstore(VMap* map, MeshElement* key1, MeshElement* key2);
// The override of a map in the mesh's instance maps, or the map.
VMap* VMapOverride(Mesh* mesh, VMap* map);
// The maps that the single-element functions take (mesh list, visible, not
// virtual, owner unlocked, and without flags 0x1 and 0x2 when polygonal).
template <class Fn>
void VMapForEachEditable(Mesh* mesh, bool polygonal, Fn&& fn);

// --- Polygon tags ------------------------------------------------------------------

void PTagModuleStart(void);
void PTagModuleStop(void);

// --- Mesh undo steps and deltas ----------------------------------------------------

typedef struct MeshUndoAction
{
    ListNode links;
    void* data;
    MeshUndoApplyFn apply;
    MeshUndoFreeFn free;
} MeshUndoAction;

// States of a step
enum {
    MESH_STEP_UNDONE = 0,
    MESH_STEP_APPLIED = 1,
    MESH_STEP_REAPPLIED = 2, // re-applied by its virtual entry
};

struct MeshUndoStep
{
    Mesh* target;
    ListHeader actions; // MeshUndoAction, applied first to last
    UndoVirtual* virtualEntry;
    void* userData;
    MeshUserFreeFn userFree; // also the key of MeshIUpdateActive
    MeshIC* interconnect;    // the target's, while deltas are collected
    OrdArray elements;       // elements recorded by the step
    uint32_t mask;           // reported when the step is applied
    int32_t state;           // MESH_STEP_*
};

// The owner code of the virtual undo entries of mesh steps.
#define MESH_VIRTUAL_OWNER (reinterpret_cast<void*>(static_cast<uintptr_t>(ZT_ID4('M', 'E', 'S', 'H'))))

MeshUndoStep* MeshUndoStepCreate(Mesh* target, uint32_t mask);
// Applies the step: forward from the undone state, backward otherwise.
void MeshUndoStepApply(MeshUndoStep* step);
// Frees the step (only releases its virtual entry when it has one).
void MeshUndoStepFree(MeshUndoStep* step);
// Applies the step now as an undo step, recorded when undo records.
void MeshUndoStepRecord(MeshUndoStep* step);
// Gives the step a virtual undo entry of its target carrying the user data.
UndoVirtual* MeshUndoStepVirtualize(MeshUndoStep* step, void* data, MeshUserFreeFn free);
// Delta collection on the step's target: prepared before the actions run,
// finished after them.
void MeshDeltaPrepare(MeshUndoStep* step);
void MeshDeltaFinish(MeshUndoStep* step);
// Adds to the delta lists the vertices of the listed polygons, then the
// neighbours (unmarked) and the polygons of each vertex so added.
void MeshDeltaCollect(Mesh* mesh, MeshIC* ic);
// Lists a vertex and its polygons in the delta lists of a mesh collecting
// deltas (through the interconnect given), unless it is listed already.
void MeshDeltaListVertex(Mesh* mesh, MeshIC* ic, MeshVertex* vertex);
// The mark word that clears the delta mark.
#define MESH_UNMARK_DELTA (static_cast<uint32_t>(MESH_MARK_DELTA) << 16)

// --- Helpers of the other families ---------------------------------------------------

// Metadata: frees every kind (the module's last stop).
void MeshMetaFreeKinds(void);
// Defines the metadata kinds of this library in their order (the mesh
// module's start).
void PVMathDefineKinds(void);
// The handler table of a kind that pvmathgeom.h serves (null for the
// others), and the variable that keeps the kind.
const MeshMetaHandlers* PVMathGeomHandlers(const char* name, MeshMetaKind*** variable);

// The registry record of a GUID text; a text that does not parse fails the
// start with ZTe_STARTUP.
const ZtGUID* MeshGuid(const char* text);

// The packet copied into every "mesh.ro" and "mesh.rw" object: the object
// does not own the mesh.
typedef struct MeshObjectPacket
{
    Mesh* mesh;
    uintptr_t flags;       // bit 0: writable
    void* state = nullptr; // the read interface's edges and cursor (null until used)
} MeshObjectPacket;

// The mesh of a "mesh.ro" or "mesh.rw" object; null for other objects.
Mesh* MeshObjectMesh(void* object);

// Defines the "mesh.ro" and "mesh.rw" object types, and the mesh stack type
// with its filter object types.
void MeshObjectsDefine(void);
void MeshStackDefine(void);

template <class Fn>
void VMapForEachEditable(Mesh* mesh, bool polygonal, Fn&& fn)
{
    MeshElementList* list = MeshListFor(mesh, MESH_KIND_MAP);
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* map = static_cast<VMap*>(list->items.items[i]);
        if (!MeshElementVisible(mesh, &map->head) || (map->head.sysFlags & MESH_SYS_VIRTUAL)
            || MeshLocked(map->head.mesh))
            continue;
        if (polygonal && (map->type->flags & (VMAP_CONTINUOUS | VMAP_EDGE)))
            continue;
        fn(map);
    }
}
