// pvmath_disco.cpp -- the kind "discos": corner records in a hash keyed by
// vertex and polygon, their marks and tests by element, and the merging and
// splitting of per-polygon map values.
//
// Sections: records and the table; the kind; corners of elements; public
// functions (table, walks, marks and tests by element, values).
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathgeom.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

MeshMetaKind* s_discoKind;
bool s_lazy = false; // process-wide, as the lazy edge mode

// --- Records and the table -----------------------------------------------------------------------

uint32_t CornerHash(const MeshVertex* vertex, const MeshPolygon* polygon)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vertex))
        + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(polygon));
}

uint32_t DiscoHash(const void* element)
{
    const auto* d = static_cast<const MeshDisco*>(element);
    return CornerHash(d->vertex, d->polygon);
}

MeshDisco* Find(HashTable* records, MeshVertex* vertex, MeshPolygon* polygon)
{
    for (auto* d = static_cast<MeshDisco*>(HashLookup(records, CornerHash(vertex, polygon))); d; d = d->next)
        if (d->vertex == vertex && d->polygon == polygon)
            return d;
    return nullptr;
}

void FreeRecord(void* record)
{
    FreeHeap(record, sizeof(MeshDisco));
}

void Add(HashTable* records, MeshVertex* vertex, MeshPolygon* polygon)
{
    CkptInnerVoid([&] {
        auto* d = static_cast<MeshDisco*>(StdAlloc(sizeof(MeshDisco)));
        *d = MeshDisco{nullptr, vertex, polygon, 0};
        CkptArm1(0, FreeRecord, d);
        HashAdd(records, d);
    });
}

MeshDisco* Get(MeshDiscoTable* table, MeshVertex* vertex, MeshPolygon* polygon)
{
    if (MeshDisco* d = Find(table->records, vertex, polygon))
        return d;
    Add(table->records, vertex, polygon);
    return static_cast<MeshDisco*>(HashLookup(table->records, CornerHash(vertex, polygon)));
}

void FreeRecords(HashTable* records)
{
    HashFlush(records, FreeRecord);
}

// One record for every corner, without searching.
void BuildAll(MeshDiscoTable* table, Mesh* mesh)
{
    FreeRecords(table->records);
    table->mesh = mesh;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        for (int i = 0; i < p->vertexCount; ++i)
            Add(table->records, p->vertexList[i], p);
    });
}

// Lazy mode after points or polygons went: the records of live corners
// move to a new hash with their marks, the rest are freed. Only the
// records' own words are read, never a freed vertex or polygon.
void DropDeadCorners(MeshDiscoTable* table, Mesh* mesh)
{
    HashTable* live = HashCreate(DiscoHash);
    CkptFrame(
        [&] {
            MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
                for (int i = 0; i < p->vertexCount; ++i)
                    if (MeshDisco* d = Find(table->records, p->vertexList[i], p)) {
                        HashRemove(table->records, d);
                        d->next = nullptr;
                        HashAdd(live, d);
                    }
            });
            return 0;
        },
        [&] {
            // Put back what moved; the table stays as it was.
            HashCursor cursor;
            while (void* e = HashIterate(live, &cursor, nullptr)) {
                HashRemove(live, e);
                HashAdd(table->records, e);
            }
            HashDestroy(live);
            CkptPropagate();
            return 0;
        });
    FreeRecords(table->records);
    HashDestroy(table->records);
    table->records = live;
}

// --- The kind ----------------------------------------------------------------------------------

void DestroyTableArm(void* table)
{
    auto* t = static_cast<MeshDiscoTable*>(table);
    if (t->records)
        HashDestroy(t->records);
    FreeHeap(t, sizeof(MeshDiscoTable));
}

void* DiscoCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* table = static_cast<MeshDiscoTable*>(StdAlloc(sizeof(MeshDiscoTable)));
        *table = MeshDiscoTable{};
        CkptArm1(0, DestroyTableArm, table);
        table->records = HashCreate(DiscoHash);
        table->mesh = mesh;
        return static_cast<void*>(table);
    });
}

void DiscoDestroy(void* data)
{
    auto* table = static_cast<MeshDiscoTable*>(data);
    FreeRecords(table->records);
    DestroyTableArm(table);
}

int DiscoValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* table = static_cast<MeshDiscoTable*>(data);
    table->complete = 0;
    if (s_lazy) {
        if (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
            DropDeadCorners(table, mesh);
        return 1;
    }
    BuildAll(table, mesh);
    return 1;
}

const MeshMetaHandlers kDiscoHandlers = {DiscoCreate, DiscoDestroy, DiscoValidate, nullptr, 0};

// --- Corners of elements ---------------------------------------------------------------------------

bool Passes(uint16_t marks, uint32_t test)
{
    const uint16_t all = static_cast<uint16_t>(test & 0xffff);
    const uint16_t none = static_cast<uint16_t>(test >> 16);
    return (marks & all) == all && (marks & none) == 0;
}

void Apply(MeshDisco* d, uint32_t mark)
{
    d->marks = static_cast<uint16_t>((d->marks & ~(mark >> 16)) | (mark & 0xffff));
}

bool HasValue(VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    return !map || VMapEval(map, vertex, polygon);
}

// The vertex's polygons, duplicate-free.
std::vector<MeshPolygon*> PolygonsOf(Mesh* mesh, MeshVertex* vertex)
{
    int count = 0;
    MeshPolygon** list = MeshICPolygonList(MeshICValidate(mesh), vertex, &count);
    return std::vector<MeshPolygon*>(list, list + (list ? count : 0));
}

// One polygon of an edge with its start and end corners' vertices.
struct EdgeCorners
{
    MeshPolygon* polygon;
    MeshVertex* start;
    MeshVertex* end;
};

std::vector<EdgeCorners> CornersOfEdge(MeshEdge* edge)
{
    std::vector<EdgeCorners> out;
    const int count = MeshEdgePolyCount(edge);
    if (count <= 0)
        return out;
    MeshPolygon** list = MeshEdgePolyList(edge);
    std::vector<MeshPolygon*> polygons(list, list + count);
    const int* at0 = MeshEdgeVPIndex(edge, edge->vrt0);
    std::vector<int> first(at0, at0 + count);
    const int* at1 = MeshEdgeVPIndex(edge, edge->vrt1);
    std::vector<int> second(at1, at1 + count);
    for (int i = 0; i < count; ++i) {
        const int c = polygons[i]->vertexCount;
        const bool forward = c > 0 && (first[i] + 1) % c == second[i];
        out.push_back({polygons[i], forward ? edge->vrt0 : edge->vrt1, forward ? edge->vrt1 : edge->vrt0});
    }
    return out;
}

MeshDiscoTable* TableOf(Mesh* mesh)
{
    return MeshDiscoValidate(mesh);
}

Mesh* MeshOfVertex(MeshVertex* vertex)
{
    return vertex->head.mesh;
}

bool Merging(VMap* map)
{
    return map && (VMapFlags(map) & 0x3) == 0;
}

} // namespace

const MeshMetaHandlers* PVMathDiscoHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "discos") != 0)
        return nullptr;
    *variable = &s_discoKind;
    return &kDiscoHandlers;
}

extern "C" {

// --- The table -------------------------------------------------------------------------------------

MeshDiscoTable* MeshDiscoValidate(Mesh* mesh)
{
    auto* table = static_cast<MeshDiscoTable*>(MeshMetaValidate(s_discoKind, mesh));
    if (table && !table->complete)
        s_lazy = true;
    return table;
}

MeshDiscoTable* MeshDiscoAllocate(Mesh* mesh)
{
    s_lazy = false;
    auto* table = static_cast<MeshDiscoTable*>(MeshMetaValidate(s_discoKind, mesh));
    if (!table || table->complete)
        return table;
    if (!s_lazy)
        BuildAll(table, mesh);
    table->complete = 1;
    return table;
}

MeshDisco* MeshGetDisco(MeshDiscoTable* table, VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    MeshDisco* d = Get(table, vertex, polygon);
    return HasValue(map, vertex, polygon) ? d : nullptr;
}

const float* MeshEvalDisco(MeshDiscoTable*, VMap* map, MeshDisco* disco)
{
    return map ? VMapEval(map, disco->vertex, disco->polygon) : nullptr;
}

int MeshDiscoTest(const MeshDisco* disco, uint32_t test)
{
    return Passes(disco->marks, test) ? 1 : 0;
}

int MeshEnumerateDiscos(MeshDiscoTable* table, uint32_t test, VMap* map, MeshDiscoVisitFn fn, void* a,
                        void* b)
{
    HashCursor cursor;
    for (void* e = HashIterate(table->records, &cursor, nullptr); e;
         e = HashIterate(table->records, &cursor, e)) {
        auto* d = static_cast<MeshDisco*>(e);
        if (!Passes(d->marks, test) || !HasValue(map, d->vertex, d->polygon))
            continue;
        if (int result = fn(d, a, b))
            return result;
    }
    return 0;
}

void MeshMarkDisco(MeshDisco* disco, uint32_t mark)
{
    Apply(disco, mark);
}

void MeshMarkDiscos(MeshDiscoTable* table, uint32_t test, uint32_t mark, VMap* map, MeshDiscoVisitFn fn,
                    void* a, void* b)
{
    HashCursor cursor;
    for (void* e = HashIterate(table->records, &cursor, nullptr); e;
         e = HashIterate(table->records, &cursor, e)) {
        auto* d = static_cast<MeshDisco*>(e);
        if (Passes(d->marks, test) && HasValue(map, d->vertex, d->polygon) && (!fn || fn(d, a, b)))
            Apply(d, mark);
    }
}

// --- Marks and tests by element ----------------------------------------------------------------------

void MeshMarkDiscosOfPols(MeshDiscoTable* table, uint32_t test, uint32_t mark, const uint32_t* types,
                          VMap* map)
{
    MeshForLivePolygons(table->mesh, test, types,
                        [&](MeshPolygon* p) { MeshMarkDiscosOfPol(table, p, mark, map); });
}

void MeshMarkDiscosOfPol(MeshDiscoTable* table, MeshPolygon* polygon, uint32_t mark, VMap* map)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        if (HasValue(map, polygon->vertexList[i], polygon))
            Apply(Get(table, polygon->vertexList[i], polygon), mark);
}

void MeshMarkDiscosOfVrt(MeshDiscoTable* table, MeshVertex* vertex, uint32_t mark, VMap* map)
{
    for (MeshPolygon* p : PolygonsOf(table->mesh, vertex))
        if (HasValue(map, vertex, p))
            Apply(Get(table, vertex, p), mark);
}

void MeshMarkDiscosOfEdge(MeshDiscoTable* table, MeshEdge* edge, uint32_t mark, VMap* map)
{
    const int count = MeshEdgePolyCount(edge);
    MeshPolygon** list = MeshEdgePolyList(edge);
    std::vector<MeshPolygon*> polygons(list, list + (count > 0 ? count : 0));
    for (MeshPolygon* p : polygons)
        for (MeshVertex* v : {edge->vrt0, edge->vrt1})
            if (HasValue(map, v, p))
                Apply(Get(table, v, p), mark);
}

int MeshTestDiscosOfPol(MeshDiscoTable* table, MeshPolygon* polygon, uint32_t test)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        if (!Passes(Get(table, polygon->vertexList[i], polygon)->marks, test))
            return 0;
    return 1;
}

int MeshTestDiscosOfVrt(MeshDiscoTable* table, MeshVertex* vertex, uint32_t test)
{
    for (MeshPolygon* p : PolygonsOf(table->mesh, vertex))
        if (!Passes(Get(table, vertex, p)->marks, test))
            return 0;
    return 1;
}

int MeshTestDiscosOfEdge(MeshDiscoTable* table, MeshEdge* edge, uint32_t test)
{
    const int count = MeshEdgePolyCount(edge);
    MeshPolygon** list = MeshEdgePolyList(edge);
    std::vector<MeshPolygon*> polygons(list, list + (count > 0 ? count : 0));
    for (MeshPolygon* p : polygons)
        for (MeshVertex* v : {edge->vrt0, edge->vrt1})
            if (!Passes(Get(table, v, p)->marks, test))
                return 0;
    return 1;
}

int MeshDiscoVertexTestAll(MeshVertex* vertex, uint32_t test)
{
    Mesh* mesh = MeshOfVertex(vertex);
    return MeshTestDiscosOfVrt(TableOf(mesh), vertex, test);
}

int MeshDiscoVertexTestAny(MeshVertex* vertex, uint32_t test)
{
    Mesh* mesh = MeshOfVertex(vertex);
    MeshDiscoTable* table = TableOf(mesh);
    for (MeshPolygon* p : PolygonsOf(mesh, vertex))
        if (Passes(Get(table, vertex, p)->marks, test))
            return 1;
    return 0;
}

int MeshDiscoEdgeTestAll(MeshEdge* edge, uint32_t startTest, uint32_t endTest)
{
    MeshDiscoTable* table = TableOf(MeshOfVertex(edge->vrt0));
    for (const EdgeCorners& c : CornersOfEdge(edge))
        if (!Passes(Get(table, c.start, c.polygon)->marks, startTest)
            || !Passes(Get(table, c.end, c.polygon)->marks, endTest))
            return 0;
    return 1;
}

int MeshDiscoEdgeTestAny(MeshEdge* edge, uint32_t startTest, uint32_t endTest)
{
    MeshDiscoTable* table = TableOf(MeshOfVertex(edge->vrt0));
    for (const EdgeCorners& c : CornersOfEdge(edge))
        if (Passes(Get(table, c.start, c.polygon)->marks, startTest)
            && Passes(Get(table, c.end, c.polygon)->marks, endTest))
            return 1;
    return 0;
}

void MeshDiscoEdgeMarkAll(MeshEdge* edge, uint32_t startMark, uint32_t endMark, uint32_t polygonMark)
{
    MeshDiscoTable* table = TableOf(MeshOfVertex(edge->vrt0));
    for (const EdgeCorners& c : CornersOfEdge(edge)) {
        Apply(Get(table, c.start, c.polygon), startMark);
        Apply(Get(table, c.end, c.polygon), endMark);
        MeshMarkPolygon(c.polygon, polygonMark);
    }
}

int MeshDiscoEdgeTest(MeshPolygon* polygon, int position, uint32_t startTest, uint32_t endTest)
{
    const int c = polygon->vertexCount;
    if (c <= 0)
        return 0;
    MeshDiscoTable* table = TableOf(polygon->head.mesh);
    MeshVertex* start = polygon->vertexList[((position % c) + c) % c];
    MeshVertex* end = polygon->vertexList[(((position + 1) % c) + c) % c];
    return Passes(Get(table, start, polygon)->marks, startTest)
            && Passes(Get(table, end, polygon)->marks, endTest)
        ? 1
        : 0;
}

int MeshDiscoEdgeTestByEdge(MeshPolygon* polygon, MeshEdge* edge, uint32_t startTest, uint32_t endTest)
{
    const int c = polygon->vertexCount;
    for (int k = 0; k < c; ++k) {
        MeshVertex* a = polygon->vertexList[k];
        MeshVertex* b = polygon->vertexList[(k + 1) % c];
        if ((a == edge->vrt0 && b == edge->vrt1) || (a == edge->vrt1 && b == edge->vrt0))
            return MeshDiscoEdgeTest(polygon, k, startTest, endTest);
    }
    return 0;
}

void MeshDiscoEdgeMark(MeshPolygon* polygon, int position, uint32_t startMark, uint32_t endMark)
{
    const int c = polygon->vertexCount;
    if (c <= 0)
        return;
    MeshDiscoTable* table = TableOf(polygon->head.mesh);
    Apply(Get(table, polygon->vertexList[((position % c) + c) % c], polygon), startMark);
    Apply(Get(table, polygon->vertexList[(((position + 1) % c) + c) % c], polygon), endMark);
}

// --- Values ----------------------------------------------------------------------------------------

void MeshDiscoMergeValues(MeshVertex* vertex, VMap* map)
{
    if (!Merging(map))
        return;
    const std::vector<MeshPolygon*> polygons = PolygonsOf(MeshOfVertex(vertex), vertex);
    const int n = VMapDimension(map);
    const float* k = VMapGet(map, vertex);
    const float* target = nullptr;
    bool all = !polygons.empty();
    for (MeshPolygon* p : polygons) {
        const float* v = VMapPGet(map, vertex, p);
        all = all && v;
        if (k && v && FVecEqual(v, k, n))
            target = k;
    }
    std::vector<float> kept;
    if (target) { // the map's own storage may move while values go
        kept.assign(k, k + n);
        target = kept.data();
    }
    if (!target && !all)
        return;
    for (MeshPolygon* p : polygons) {
        const float* v = VMapPGet(map, vertex, p);
        if (!v)
            continue;
        if (!target) {
            std::vector<float> copy(v, v + n);
            VMapSet(map, vertex, copy.data());
            kept.assign(copy.begin(), copy.end());
            target = kept.data();
            VMapPUnset(map, vertex, p);
            continue;
        }
        bool equal = true;
        for (int i = 0; i < n; ++i)
            equal = equal && v[i] == target[i];
        if (equal)
            VMapPUnset(map, vertex, p);
    }
}

void MeshDiscoUnMergeValues(MeshVertex* vertex, VMap* map, uint32_t polygonMask)
{
    if (!Merging(map))
        return;
    const std::vector<MeshPolygon*> polygons = PolygonsOf(MeshOfVertex(vertex), vertex);
    const float* k = VMapGet(map, vertex);
    if (!k || polygons.empty())
        return;
    const int n = VMapDimension(map);
    const std::vector<float> value(k, k + n);
    size_t bare = 0;
    for (MeshPolygon* p : polygons)
        if ((p->head.marks & polygonMask) && !VMapPGet(map, vertex, p))
            ++bare;
    if (bare == 0 || bare == polygons.size())
        return;
    for (MeshPolygon* p : polygons) {
        const float* v = VMapPGet(map, vertex, p);
        if (p->head.marks & polygonMask) {
            if (!v)
                VMapPSet(map, vertex, p, value.data());
        } else if (v && FVecEqual(v, value.data(), n)) {
            VMapPUnset(map, vertex, p);
        }
    }
}

} // extern "C"
