// mesh_element.cpp -- vertices and polygons: creation, positions, polygon
// vertex lists, edit copies in instances, retyping and freeing.
//
// Sections: vertex lists; the position map; vertices; polygons.
#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "mesh_internal.h"

namespace {

constexpr uint16_t kVertexFlags = MESH_SYS_VERTEX | MESH_SYS_ELEMENT;
constexpr uint16_t kPolygonFlags = MESH_SYS_POLYGON | MESH_SYS_ELEMENT;

void FreeVertexArm(void* vertex)
{
    BZFree(g_mesh.vertexZone, vertex);
}

void UnstoreArm(void* map, void* key)
{
    VMapUnstore(static_cast<VMap*>(map), static_cast<MeshElement*>(key), nullptr);
}

void FreePolygonArm(void* polygon)
{
    MeshPolygonFree(static_cast<MeshPolygon*>(polygon));
}

// Takes a polygon appended last back out of the mesh's list.
void UnlistPolygonArm(void* mesh, void* polygon)
{
    MeshElementList* list = &static_cast<Mesh*>(mesh)->lists[MESH_KIND_POLYGON];
    OrdRemove(&list->items, polygon, static_cast<uint32_t>(-1));
    XConRemoveItem(list->group, polygon);
}

void ToFloats(const double* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(in[i]);
}

// A polygon record with its vertex list, not yet in a list.
MeshPolygon* MakePolygon(PolyType* type, int count)
{
    if (count < 0 || count > MESH_MAX_POLYGON_VERTICES)
        CkptRecover(ZTe_INVALIDARG);
    auto* polygon = static_cast<MeshPolygon*>(BZAlloc(g_mesh.polygonZone));
    CkptArm1(0, FreePolygonArm, polygon);
    polygon->vertexList = MeshAllocVList(count);
    polygon->vertexCount = static_cast<uint16_t>(count);
    polygon->type = type;
    polygon->head.sysFlags = kPolygonFlags;
    return polygon;
}

// Appends the polygon to the mesh, to be taken back out on failure.
void ListPolygon(Mesh* mesh, MeshPolygon* polygon)
{
    MeshListAppend(mesh, MESH_KIND_POLYGON, &polygon->head);
    CkptArm2(0, UnlistPolygonArm, mesh, polygon);
}

void FillVertices(MeshPolygon* polygon, MeshVertex* const* vertices, int reverse)
{
    const int n = polygon->vertexCount;
    MeshVertex** list = polygon->vertexList;
    if (!reverse || n <= 2) {
        for (int i = 0; i < n; ++i)
            list[i] = vertices[i];
    } else if (polygon->type && (polygon->type->flags & POLYTYPE_SURFACE)) {
        list[0] = vertices[0];
        for (int i = 1; i < n; ++i)
            list[i] = vertices[n - i];
    } else {
        for (int i = 0; i < n; ++i)
            list[i] = vertices[n - 1 - i];
    }
}

MeshPolygon* NewPolygon(Mesh* mesh, PolyType* type, int count, MeshVertex* const* vertices, int reverse,
                        MeshPolygon* prototype)
{
    return CkptInner<MeshPolygon*>(nullptr, [&] {
        // A vertex whose creation failed would be read by everything that
        // walks the polygon, far from here.
        for (int i = 0; i < count; ++i)
            if (!vertices[i])
                CkptRecover(ZTe_INVALIDARG);
        MeshPolygon* polygon = MakePolygon(type, count);
        ListPolygon(mesh, polygon);
        FillVertices(polygon, vertices, reverse);
        if (!prototype) {
            for (uint32_t i = 0; i < mesh->defaultTags.count; ++i) {
                auto* tag = OrdAt<MeshDefaultTagEntry>(&mesh->defaultTags, i);
                PTagSet(polygon, tag->type, tag->value);
            }
            return polygon;
        }
        // Exactly the prototype's tags (the defaults would all be replaced).
        PTagDuplicate(polygon, prototype);
        polygon->head.sysFlags |= prototype->head.sysFlags & 0xFF;
        for (int i = 0; i < count; ++i) {
            VMapForEachEditable(mesh, true, [&](VMap* map) {
                if (const float* value = VMapLookup(map, &vertices[i]->head, &prototype->head))
                    VMapStore(map, &vertices[i]->head, &polygon->head, value);
            });
        }
        return polygon;
    });
}

} // namespace

// --- The position map ------------------------------------------------------------------

VMap* MeshPositionMap(Mesh* mesh)
{
    if (mesh->positionMap)
        return mesh->positionMap;
    if (mesh->inheritedPositionMap)
        return mesh->inheritedPositionMap;
    for (uint32_t i = 0; i < mesh->instanceMaps.count; ++i) {
        auto* record = OrdAt<VMap>(&mesh->instanceMaps, i);
        if (record->type->code == VMAP_POSITION)
            return mesh->inheritedPositionMap = record;
    }
    if (mesh->source)
        return mesh->inheritedPositionMap = MeshPositionMap(mesh->source);
    return MeshOwnPositionMap(mesh);
}

VMap* MeshOwnPositionMap(Mesh* mesh)
{
    if (!mesh->positionMap)
        mesh->positionMap = VMapCreate(mesh, VMAP_POSITION);
    return mesh->positionMap;
}

void MeshPolygonFree(MeshPolygon* polygon)
{
    PTagDelete(polygon);
    MeshFreeVList(polygon->vertexList, polygon->vertexCount);
    BZFree(g_mesh.polygonZone, polygon);
}

extern "C" {

// --- Vertex lists ------------------------------------------------------------------------

MeshVertex** MeshAllocVList(int count)
{
    if (count <= 0)
        return nullptr;
    if (count <= 4)
        return static_cast<MeshVertex**>(BZAlloc(g_mesh.vlistZones[count - 1]));
    return static_cast<MeshVertex**>(StdAlloc(sizeof(MeshVertex*) * static_cast<size_t>(count)));
}

void MeshFreeVList(MeshVertex** list, int count)
{
    if (!list || count <= 0)
        return;
    if (count <= 4)
        BZFree(g_mesh.vlistZones[count - 1], list);
    else
        FreeHeap(list, sizeof(MeshVertex*) * static_cast<size_t>(count));
}

// --- Vertices ----------------------------------------------------------------------------

MeshVertex* MeshNewVertex(Mesh* mesh, const double* position)
{
    return CkptInner<MeshVertex*>(nullptr, [&] {
        VMap* positions = MeshOwnPositionMap(mesh);
        auto* vertex = static_cast<MeshVertex*>(BZAlloc(g_mesh.vertexZone));
        CkptArm1(0, FreeVertexArm, vertex);
        vertex->head.sysFlags = kVertexFlags;
        float value[3];
        ToFloats(position, value);
        VMapStore(positions, &vertex->head, nullptr, value);
        CkptArm2(0, UnstoreArm, positions, vertex);
        MeshListAppend(mesh, MESH_KIND_VERTEX, &vertex->head);
        return vertex;
    });
}

const float* MeshVertexPosV(Mesh* mesh, MeshVertex* vertex)
{
    return VMapLookup(MeshPositionMap(mesh), &vertex->head, nullptr);
}

int MeshVertexPos(Mesh* mesh, MeshVertex* vertex, double* out)
{
    const float* p = MeshVertexPosV(mesh, vertex);
    for (int i = 0; i < 3; ++i)
        out[i] = p ? p[i] : 0.0;
    return p != nullptr;
}

int MeshVertexPosF(Mesh* mesh, MeshVertex* vertex, float* out)
{
    const float* p = MeshVertexPosV(mesh, vertex);
    for (int i = 0; i < 3; ++i)
        out[i] = p ? p[i] : 0.0f;
    return p != nullptr;
}

void MeshVertexSet(Mesh* mesh, MeshVertex* vertex, const double* position)
{
    float value[3];
    ToFloats(position, value);
    MeshVertexSetF(mesh, vertex, value);
}

// A position map that could not be made (no frame open: the failure is
// latched) stores nothing.
void MeshVertexSetF(Mesh* mesh, MeshVertex* vertex, const float* position)
{
    if (VMap* map = MeshOwnPositionMap(mesh))
        VMapStore(map, &vertex->head, nullptr, position);
}

// Freeing no element (the null of a failed create) does nothing, as free does.
void MeshFreeVertex(Mesh* mesh, MeshVertex* vertex)
{
    if (!vertex)
        return;
    MeshInBatch(mesh, [&] { MeshListKill(mesh, MESH_KIND_VERTEX, &vertex->head); });
}

// --- Polygons ----------------------------------------------------------------------------

MeshPolygon* MeshNewPolygon(Mesh* mesh, PolyType* type, int count, MeshVertex* const* vertices, int reverse)
{
    return NewPolygon(mesh, type, count, vertices, reverse, nullptr);
}

MeshPolygon* MeshNewEmptyPolygon(Mesh* mesh, PolyType* type, int count)
{
    return CkptInner<MeshPolygon*>(nullptr, [&] {
        MeshPolygon* polygon = MakePolygon(type, count);
        MeshListAppend(mesh, MESH_KIND_POLYGON, &polygon->head);
        return polygon;
    });
}

MeshPolygon* MeshNewPolygonProto(Mesh* mesh, MeshPolygon* prototype, int count, MeshVertex* const* vertices,
                                 int reverse)
{
    return NewPolygon(mesh, prototype->type, count, vertices, reverse, prototype);
}

MeshPolygon* MeshEditPolygon(Mesh* mesh, MeshPolygon* polygon)
{
    if (polygon->head.mesh == mesh)
        return polygon;
    return CkptInner<MeshPolygon*>(nullptr, [&] {
        MeshPolygon* copy = MakePolygon(polygon->type, polygon->vertexCount);
        PTagDuplicate(copy, polygon);
        copy->head.sysFlags = polygon->head.sysFlags;
        for (int i = 0; i < polygon->vertexCount; ++i)
            copy->vertexList[i] = polygon->vertexList[i];
        copy->sourcePolygon = polygon;
        MeshInBatch(mesh, [&] { MeshListKill(mesh, MESH_KIND_POLYGON, &polygon->head); });
        MeshListAppend(mesh, MESH_KIND_POLYGON, &copy->head);
        polygon->head.sysFlags |= MESH_SYS_EDITCOPY;
        return copy;
    });
}

void MeshRetypePolygon(Mesh*, MeshPolygon* polygon, PolyType* type)
{
    polygon->type = type;
}

void MeshFreePolygon(Mesh* mesh, MeshPolygon* polygon)
{
    if (!polygon)
        return;
    polygon->head.sysFlags &= static_cast<uint16_t>(~MESH_SYS_EDITCOPY);
    MeshInBatch(mesh, [&] { MeshListKill(mesh, MESH_KIND_POLYGON, &polygon->head); });
}

int MeshNumVrtInPol(const MeshPolygon* polygon)
{
    return polygon->vertexCount;
}

MeshVertex* MeshPolVrtByIndex(const MeshPolygon* polygon, int index)
{
    if (index < 0 || index >= polygon->vertexCount)
        return nullptr;
    return polygon->vertexList[index];
}

int MeshPolTestDelta(const MeshPolygon* polygon)
{
    return polygon->head.marks & MESH_MARK_DELTA;
}

} // extern "C"
