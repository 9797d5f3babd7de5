// mesh_enum.cpp -- walking the element lists: marks, the plain and the
// dead-element enumerations, and the threaded enumeration that spreads a
// read-only walk over one slice per processor in two worker pools.
//
// Sections: selection; plain walks and marks; threaded walks; the pools.
#include <atomic>
#include <mutex>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "mesh_internal.h"

// One slice of a threaded enumeration.
struct MeshSlice
{
    Mesh* mesh;
    int32_t kind;
    int32_t index;
    int32_t count;
    uint32_t mode;
    void* visit; // MeshVertexThreadFn or MeshPolygonThreadFn
    MeshCollectFn collect;
    void* data1;
    void* data2;
    bool counting;                  // progress is counted (mode, type list or monitor)
    std::atomic<int32_t>* progress; // the call's counter
    std::atomic<int32_t>* stop;     // set when the monitor asked to stop
    void** results;
    uint32_t resultCount;
    uint32_t resultRoom;
    const uint32_t* types;
};

namespace {

// --- Selection ----------------------------------------------------------------------------

// What a walk goes over: the chosen mesh's list, or its incremental-update
// array when the mode asks for one and the mesh has it.
struct Selection
{
    Mesh* mesh;
    const OrdArray* items;
    uint32_t mode;
    bool dense; // every entry passes: a list without dead entries, and no mode
};

constexpr int kIUpdateFinal = 2;

Selection Select(Mesh* mesh, int kind, uint32_t mode)
{
    Mesh* chosen = mesh;
    if ((mode & MESH_MARK_DELTA) && chosen->source && chosen->source->iupdateState == kIUpdateFinal)
        chosen = chosen->source;
    if ((mode & MESH_MARK_DELTA) && chosen->iupdateState == kIUpdateFinal && kind != MESH_KIND_MAP) {
        const OrdArray* array =
            kind == MESH_KIND_VERTEX ? &chosen->iupdateVertices : &chosen->iupdatePolygons;
        return {chosen, array, mode & ~static_cast<uint32_t>(MESH_MARK_DELTA), false};
    }
    const MeshElementList* list = MeshListFor(chosen, kind);
    return {chosen, &list->items, mode, mode == 0 && list->deadCount == 0};
}

// Visible and passing the mode.
inline bool Passes(const Selection& s, const MeshElement* element)
{
    return element && MeshElementVisible(s.mesh, element) && MeshMarksPass(element->marks, s.mode);
}

bool TypeListed(const MeshElement* element, const uint32_t* types)
{
    if (!types)
        return true;
    const uint32_t code = PolyTypeGetID(reinterpret_cast<const MeshPolygon*>(element)->type);
    for (const uint32_t* t = types; *t; ++t)
        if (*t == code)
            return true;
    return false;
}

bool MonitorStops(IZtMonitor* monitor)
{
    return monitor && ZT_FAILED(monitor->table->Increment(monitor, 1));
}

// --- Plain walks --------------------------------------------------------------------------

// Calls step (element) for the selection; a non-zero result stops the walk.
template <class Step>
int Walk(Mesh* mesh, int kind, uint32_t mode, const uint32_t* types, IZtMonitor* monitor, Step&& step)
{
    const Selection s = Select(mesh, kind, mode);
    const OrdArray* items = s.items;
    if (s.mode == 0 && !types && !monitor) {
        for (uint32_t i = 0; i < items->count; ++i) {
            auto* element = static_cast<MeshElement*>(items->items[i]);
            if (element && MeshElementVisible(mesh, element))
                if (const int result = step(element))
                    return result;
        }
        return 0;
    }
    for (uint32_t i = 0; i < items->count; ++i) {
        auto* element = static_cast<MeshElement*>(items->items[i]);
        if (!Passes(s, element) || !TypeListed(element, types))
            continue;
        if (const int result = step(element))
            return result;
        if (MonitorStops(monitor))
            return 1;
    }
    return 0;
}

template <class Fn>
int EnumDead(Mesh* mesh, int kind, Fn&& visit)
{
    if (!(mesh->flags & (1u << kind)))
        return 0;
    const OrdArray* items = &mesh->lists[kind].items;
    for (uint32_t i = 0; i < items->count; ++i) {
        auto* element = static_cast<MeshElement*>(items->items[i]);
        if (element && MeshElementDead(element))
            if (const int result = visit(element))
                return result;
    }
    return 0;
}

// --- Threaded walks ---------------------------------------------------------------------

std::mutex s_threadedLock; // the pools and the slice records serve one walk at a time

// Walks the slice's share of the selection: the elements whose running
// number among the visible ones that pass the mode is the slice index
// modulo the slice count.
template <class T>
void RunSlice(MeshSlice* slice)
{
    const Selection s = Select(slice->mesh, slice->kind, slice->mode);
    auto visit = reinterpret_cast<void* (*)(T*, void*, void*)>(slice->visit);
    const auto count = static_cast<uint32_t>(slice->count);
    const auto index = static_cast<uint32_t>(slice->index);
    auto step = [&](MeshElement* element) {
        if (slice->stop->load(std::memory_order_relaxed))
            return false;
        void* result = visit(reinterpret_cast<T*>(element), slice->data1, slice->data2);
        if (slice->collect && result && slice->resultCount < slice->resultRoom)
            slice->results[slice->resultCount++] = result;
        if (slice->counting)
            slice->progress->fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    if (s.dense) {
        // The running number is the position: each slice reads only its own entries.
        for (uint32_t i = index; i < s.items->count; i += count) {
            auto* element = static_cast<MeshElement*>(s.items->items[i]);
            if (element && TypeListed(element, slice->types) && !step(element))
                return;
        }
        return;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < s.items->count; ++i) {
        auto* element = static_cast<MeshElement*>(s.items->items[i]);
        if (!Passes(s, element) || n++ % count != index || !TypeListed(element, slice->types))
            continue;
        if (!step(element))
            return;
    }
}

void VertexWork(RWorker*, void* item, void** out, void*)
{
    RunSlice<MeshVertex>(static_cast<MeshSlice*>(item));
    *out = item;
}

void PolygonWork(RWorker*, void* item, void** out, void*)
{
    RunSlice<MeshPolygon>(static_cast<MeshSlice*>(item));
    *out = item;
}

// After each slice, one at a time: its results go to collect.
void SliceDone(RWorker*, void* result, void*)
{
    auto* slice = static_cast<MeshSlice*>(result);
    for (uint32_t i = 0; i < slice->resultCount; ++i)
        slice->collect(slice->results[i], slice->data1, slice->data2);
    if (slice->results)
        FreeHeap(slice->results, sizeof(void*) * slice->resultRoom);
    slice->results = nullptr;
    slice->resultCount = slice->resultRoom = 0;
}

void FreeResultsArm()
{
    for (int32_t i = 0; i < g_mesh.processors; ++i) {
        MeshSlice* slice = &g_mesh.slices[i];
        if (slice->results)
            FreeHeap(slice->results, sizeof(void*) * slice->resultRoom);
        slice->results = nullptr;
        slice->resultCount = slice->resultRoom = 0;
    }
}

// Calls the monitor once per element counted since the last report; false
// when a call asked to stop.
bool Report(IZtMonitor* monitor, const std::atomic<int32_t>& progress, int32_t& reported)
{
    const int32_t now = progress.load(std::memory_order_relaxed);
    for (; reported < now; ++reported)
        if (MonitorStops(monitor))
            return false;
    return true;
}

template <class T, class Visit>
int Threaded(Mesh* mesh, int kind, uint32_t mode, const uint32_t* types, Visit visit, MeshCollectFn collect,
             void* data1, void* data2, IZtMonitor* monitor)
{
    if (g_mesh.processors <= 1) {
        return Walk(mesh, kind, mode, types, monitor, [&](MeshElement* element) {
            void* result = visit(reinterpret_cast<T*>(element), data1, data2);
            if (collect)
                collect(result, data1, data2);
            return 0;
        });
    }
    std::lock_guard<std::mutex> guard(s_threadedLock);
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> stop{0};
    RWorker* pool = g_mesh.pools[kind == MESH_KIND_VERTEX ? 0 : 1];
    const int32_t slices = g_mesh.processors;
    return CkptInner(0, [&] {
        CkptArm0(0, FreeResultsArm);
        const uint32_t walkLength = Select(mesh, kind, mode).items->count;
        for (int32_t i = 0; i < slices; ++i) {
            MeshSlice* slice = &g_mesh.slices[i];
            *slice = MeshSlice{mesh,      kind,
                               i,         slices,
                               mode,      reinterpret_cast<void*>(visit),
                               collect,   data1,
                               data2,     mode != 0 || types || monitor,
                               &progress, &stop,
                               nullptr,   0,
                               0,         types};
            if (collect) {
                slice->resultRoom = walkLength / static_cast<uint32_t>(slices) + 1;
                slice->results = static_cast<void**>(StdAlloc(sizeof(void*) * slice->resultRoom));
            }
        }
        for (int32_t i = 0; i < slices; ++i)
            RWorkerAddWork(pool, &g_mesh.slices[i]);
        if (!monitor) {
            RWorkerProcessWork(pool, slices);
            return 0;
        }
        RWorkerProcessWorkAsync(pool, slices, 0, 0);
        int32_t reported = 0;
        for (;;) {
            const int running = RWorkerWaitCompletion(pool, 100);
            if (!Report(monitor, progress, reported)) {
                // The slices write to this call's counters: stop and wait for them.
                stop.store(1, std::memory_order_relaxed);
                if (running)
                    RWorkerWaitCompletion(pool, -1);
                return 1;
            }
            if (!running)
                return 0;
        }
    });
}

} // namespace

// --- The pools ------------------------------------------------------------------------

void MeshEnumStart(void)
{
    g_mesh.processors = MTSysNumProcessors();
    if (g_mesh.processors <= 1)
        return;
    g_mesh.pools[0] = RWorkerCreate(nullptr, VertexWork, SliceDone);
    g_mesh.pools[1] = RWorkerCreate(nullptr, PolygonWork, SliceDone);
    g_mesh.slices =
        static_cast<MeshSlice*>(StdAlloc(sizeof(MeshSlice) * static_cast<size_t>(g_mesh.processors)));
}

// Null-safe, so that it also takes back a start that failed half-way.
void MeshEnumStop(void)
{
    if (g_mesh.slices)
        FreeHeap(g_mesh.slices, sizeof(MeshSlice) * static_cast<size_t>(g_mesh.processors));
    g_mesh.slices = nullptr;
    if (g_mesh.pools[1])
        RWorkerDestroy(g_mesh.pools[1]);
    if (g_mesh.pools[0])
        RWorkerDestroy(g_mesh.pools[0]);
    g_mesh.pools[0] = g_mesh.pools[1] = nullptr;
    g_mesh.processors = 0;
}

extern "C" {

// --- Marks ---------------------------------------------------------------------------

void MeshMarkVertex(MeshVertex* vertex, uint32_t markWord)
{
    vertex->head.marks = MeshApplyMarkWord(vertex->head.marks, markWord);
}

void MeshMarkPolygon(MeshPolygon* polygon, uint32_t markWord)
{
    polygon->head.marks = MeshApplyMarkWord(polygon->head.marks, markWord);
}

void MeshMarkVrts(Mesh* mesh, uint32_t mode, uint32_t markWord, MeshVertexVisitFn test, void* data1,
                  void* data2)
{
    Walk(mesh, MESH_KIND_VERTEX, mode, nullptr, nullptr, [&](MeshElement* element) {
        if (!test || test(reinterpret_cast<MeshVertex*>(element), data1, data2))
            element->marks = MeshApplyMarkWord(element->marks, markWord);
        return 0;
    });
}

void MeshMarkPols(Mesh* mesh, uint32_t mode, uint32_t markWord, const uint32_t* types,
                  MeshPolygonVisitFn test, void* data1, void* data2)
{
    Walk(mesh, MESH_KIND_POLYGON, mode, types, nullptr, [&](MeshElement* element) {
        if (!test || test(reinterpret_cast<MeshPolygon*>(element), data1, data2))
            element->marks = MeshApplyMarkWord(element->marks, markWord);
        return 0;
    });
}

void MeshMarkVrtsOfPols(Mesh* mesh, uint32_t mode, uint32_t markWord, const uint32_t* types)
{
    Walk(mesh, MESH_KIND_POLYGON, mode, types, nullptr, [&](MeshElement* element) {
        auto* polygon = reinterpret_cast<MeshPolygon*>(element);
        for (int i = 0; i < polygon->vertexCount; ++i)
            MeshMarkVertex(polygon->vertexList[i], markWord);
        return 0;
    });
}

// --- Enumerations --------------------------------------------------------------------------

int MeshEnumerateVrts(Mesh* mesh, uint32_t mode, MeshVertexVisitFn visit, void* data1, void* data2,
                      IZtMonitor* monitor)
{
    return Walk(mesh, MESH_KIND_VERTEX, mode, nullptr, monitor, [&](MeshElement* element) {
        return visit(reinterpret_cast<MeshVertex*>(element), data1, data2);
    });
}

int MeshEnumeratePols(Mesh* mesh, uint32_t mode, const uint32_t* types, MeshPolygonVisitFn visit, void* data1,
                      void* data2, IZtMonitor* monitor)
{
    return Walk(mesh, MESH_KIND_POLYGON, mode, types, monitor, [&](MeshElement* element) {
        return visit(reinterpret_cast<MeshPolygon*>(element), data1, data2);
    });
}

int MeshEnumDeadVrts(Mesh* mesh, MeshVertexVisitFn visit, void* data1, void* data2)
{
    return EnumDead(mesh, MESH_KIND_VERTEX, [&](MeshElement* element) {
        return visit(reinterpret_cast<MeshVertex*>(element), data1, data2);
    });
}

int MeshEnumDeadPols(Mesh* mesh, MeshPolygonVisitFn visit, void* data1, void* data2)
{
    return EnumDead(mesh, MESH_KIND_POLYGON, [&](MeshElement* element) {
        return visit(reinterpret_cast<MeshPolygon*>(element), data1, data2);
    });
}

int MeshEnumVrtsThreaded(Mesh* mesh, uint32_t mode, MeshVertexThreadFn visit, MeshCollectFn collect,
                         void* data1, void* data2, IZtMonitor* monitor)
{
    return Threaded<MeshVertex>(mesh, MESH_KIND_VERTEX, mode, nullptr, visit, collect, data1, data2, monitor);
}

int MeshEnumPolsThreaded(Mesh* mesh, uint32_t mode, const uint32_t* types, MeshPolygonThreadFn visit,
                         MeshCollectFn collect, void* data1, void* data2, IZtMonitor* monitor)
{
    return Threaded<MeshPolygon>(mesh, MESH_KIND_POLYGON, mode, types, visit, collect, data1, data2, monitor);
}

} // extern "C"
