// mesh_delta.cpp -- the per-mesh switches of interactive tools (edit mode,
// mesh kinds, stroke morph, metadata lock, fast metadata), strokes and their
// delta lists, and delta recording on a mesh that collects deltas.
#include <sollum/ckpt.h>

#include "mesh_internal.h"

namespace {

struct StrokeInval
{
    MeshStrokeInvalFn fn;
    void* data;
} s_strokeInval;

Mesh* EditCounterOf(Mesh* mesh)
{
    return mesh->source ? mesh->source : mesh;
}

uint32_t KindOf(const Mesh* mesh)
{
    return mesh->flags & MESHF_KIND_MASK;
}

bool Marked(const MeshElement* element)
{
    return (element->marks & MESH_MARK_DELTA) != 0;
}

void Append(OrdArray* list, MeshElement* element)
{
    OrdAppend(list, element);
    element->marks |= MESH_MARK_DELTA;
}

// A stroke's first record makes its deltas final and its source's void.
void StrokeRecorded(Mesh* stroke)
{
    stroke->iupdateState = MESH_DELTA_FINAL;
    if (stroke->source)
        stroke->source->iupdateState = MESH_DELTA_NONE;
}

} // namespace

extern "C" {

// --- Modes and switches -----------------------------------------------------------------

int MeshSetEditMode(Mesh* mesh, int on)
{
    Mesh* counter = EditCounterOf(mesh);
    return counter->editDepth += on ? 1 : -1;
}

int MeshIsEditMode(Mesh* mesh)
{
    return EditCounterOf(mesh)->editDepth;
}

void MeshSetPreview(Mesh* mesh)
{
    mesh->flags |= MESH_KIND_FLAG_PREVIEW;
}

int MeshIsPreview(Mesh* mesh)
{
    return KindOf(mesh) == MESH_KIND_FLAG_PREVIEW ? 1 : 0;
}

void MeshSetAnimation(Mesh* mesh)
{
    mesh->flags |= MESH_KIND_FLAG_ANIMATION;
}

int MeshIsAnimation(Mesh* mesh)
{
    return KindOf(mesh) == MESH_KIND_FLAG_ANIMATION ? 1 : 0;
}

uint32_t MeshSetStrokeMorph(Mesh* mesh, int on)
{
    if (on)
        mesh->strokeMorph |= 1u;
    else
        mesh->strokeMorph &= ~1u;
    return mesh->strokeMorph;
}

int MeshStrokeMorph(Mesh* mesh)
{
    return static_cast<int>(mesh->strokeMorph & 1u);
}

void MeshSetMetaLock(Mesh* mesh, MeshMetaLockFn test, void* data, int enable)
{
    mesh->metaLockTest = test;
    mesh->metaLockData = data;
    mesh->metaLockEnable = enable;
}

int MeshMetaTestLock(Mesh* mesh, const char* kindName)
{
    if (!mesh->metaLockEnable)
        return 0;
    return mesh->metaLockTest ? mesh->metaLockTest(mesh->metaLockData, mesh, kindName) : 1;
}

int MeshMetaSetFast(Mesh* mesh, int fast)
{
    return mesh->metaFast = fast;
}

int MeshMetaFast(Mesh* mesh)
{
    return mesh->metaFast;
}

// --- Strokes ----------------------------------------------------------------------------

Mesh* MeshStrokeCreate(Mesh* source)
{
    Mesh* stroke = MeshCreateInstance(source, 0);
    if (stroke)
        stroke->flags |= MESH_KIND_FLAG_STROKE;
    return stroke;
}

int MeshSetStroke(Mesh* mesh, Mesh* stroke)
{
    mesh->strokeMesh = stroke;
    return s_strokeInval.fn ? s_strokeInval.fn(s_strokeInval.data) : 0;
}

Mesh* MeshStroke(Mesh* mesh)
{
    return mesh->strokeMesh;
}

int MeshIsStroke(Mesh* mesh)
{
    return mesh && MeshRootOf(mesh)->strokeMesh == mesh ? 1 : 0;
}

Mesh* MeshHasStroke(Mesh* mesh)
{
    if (mesh->strokeMesh)
        return mesh->strokeMesh;
    for (uint32_t i = 0; i < mesh->instances.count; ++i)
        if (OrdAt<Mesh>(&mesh->instances, i)->flags & MESH_KIND_FLAG_STROKE)
            return OrdAt<Mesh>(&mesh->instances, i);
    return nullptr;
}

void MeshStrokeSetInvalFunc(MeshStrokeInvalFn fn, void* data)
{
    s_strokeInval = {fn, data};
}

void MeshStrokeAddVertex(Mesh* stroke, MeshVertex* vertex)
{
    if (Marked(&vertex->head))
        return;
    Append(&stroke->iupdateVertices, &vertex->head);
    MeshIC* ic = MeshICValidate(stroke);
    int count = 0;
    MeshPolygon** around = MeshICPolygonList(ic, vertex, &count);
    for (int i = 0; i < count; ++i)
        if (!Marked(&around[i]->head))
            Append(&stroke->iupdatePolygons, &around[i]->head);
    StrokeRecorded(stroke);
}

int MeshStrokeAddPolygon(Mesh* stroke, MeshPolygon* polygon, int copyPositions)
{
    if (copyPositions) {
        VMap* own = MeshOwnPositionMap(stroke);
        for (int i = 0; i < polygon->vertexCount; ++i) {
            MeshVertex* vertex = polygon->vertexList[i];
            if (const float* position = MeshVertexPosV(stroke, vertex)) {
                float value[3] = {position[0], position[1], position[2]};
                VMapStore(own, &vertex->head, nullptr, value);
            }
        }
    }
    OrdArray* list = &stroke->iupdatePolygons;
    if (Marked(&polygon->head))
        for (uint32_t i = 0; i < list->count; ++i)
            if (list->items[i] == polygon)
                return static_cast<int>(i);
    Append(list, &polygon->head);
    StrokeRecorded(stroke);
    return static_cast<int>(list->count - 1);
}

void MeshStrokeEndDeltas(Mesh* stroke, int collect)
{
    if (collect)
        MeshDeltaCollect(stroke, MeshICValidate(stroke));
    stroke->iupdateState = MESH_DELTA_FINAL;
}

void MeshStrokeClearDeltas(Mesh* stroke)
{
    OrdFree(&stroke->iupdatePolygons);
    OrdFree(&stroke->iupdateVertices);
}

OrdArray* MeshStrokePolygonList(Mesh* stroke)
{
    return &stroke->iupdatePolygons;
}

OrdArray* MeshStrokeVertexList(Mesh* stroke)
{
    return &stroke->iupdateVertices;
}

// --- Deltas ----------------------------------------------------------------------------

void MeshDeltaAddPolygon(Mesh* mesh, MeshPolygon* polygon)
{
    if (mesh->iupdateState != MESH_DELTA_COLLECTING)
        return;
    if (!Marked(&polygon->head))
        Append(&mesh->iupdatePolygons, &polygon->head);
    for (int i = 0; i < polygon->vertexCount; ++i)
        if (!Marked(&polygon->vertexList[i]->head))
            Append(&mesh->iupdateVertices, &polygon->vertexList[i]->head);
}

} // extern "C"
