// pvmath_vbuf.cpp -- the display buffers of the octree's bins: clients and
// global display state, the full build of a bin table, the in-place
// refreshes after point moves, the queries, and the plain-array geometry of
// one polygon.
//
// Sections: global state; descriptors and walks; freeing; the full build;
// refreshes; internal entry points for the octree; public functions.
#include <math.h>
#include <string.h>

#include <atomic>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathsample.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kDisplayValid = 0x4;
constexpr uint32_t kUVKept = 0x8;
constexpr int kCounters = 5;
constexpr int kNormalsCounter = 4;

// --- Global state ------------------------------------------------------------------------------

struct Scratch
{
    PolyVBDesc desc[2];
    PolyVBuf* set = nullptr;
    Mesh* mesh = nullptr;
    VMap* map = nullptr;
    int32_t triangleRoom = 0; // counts the scratch buffers were made for
    int32_t vertexRoom = 0;
    float* positions = nullptr; // 3 floats per element of `room`
    float* normals = nullptr;
    uint32_t* triangles = nullptr;
    size_t room = 0;
    float* mapValues = nullptr; // map dimension floats per vertex
    size_t mapRoom = 0;
    float* tangents = nullptr; // 6 floats per vertex
    size_t tangentRoom = 0;
};

struct Globals
{
    std::vector<MeshVBClient*> clients;
    int32_t counters[kCounters] = {};
    int32_t bufferType = 0;
    MeshVBInvalFn inval = nullptr;
    void* invalData = nullptr;
    MeshVBDispFn disp = nullptr;
    MeshVBUVProjectFn project = nullptr;
    MeshVBUVTransformFn transform = nullptr;
    double pixelBlending = 1.0;
    const MeshBinDisplayHooks* hooks = nullptr;
    Scratch scratch;
};

Globals g;
DBTimerRecord s_tableTimer;
DBTimerRecord s_binTimer;

bool Shaded()
{
    return g.counters[0] > 0;
}

int BinIsDisplaced(void* key)
{
    return g.hooks && g.hooks->isDisplaced ? g.hooks->isDisplaced(key) : 0;
}

const char* BinName(void* key)
{
    const char* name = g.hooks && g.hooks->name ? g.hooks->name(key) : nullptr;
    return name ? name : "default";
}

// The subdivision surfaces write their smoothed edge values into a base
// normal copy; without limit data there is nothing to write.
void SmoothEdges(PolyVBuf* build, MeshPolygon* polygon, AVBuffer* normals, int start)
{
    PVMathSubdivHooks()->smoothEdge(build, polygon, normals, start);
}

void Begin(AVBuffer* buffer, int mode)
{
    if (buffer)
        AVBUpdateBegin(buffer, mode);
}

void End(AVBuffer* buffer)
{
    if (buffer)
        AVBUpdateEnd(buffer);
}

uint32_t TableState(MeshOT* ot, int table)
{
    return std::atomic_ref<uint32_t>(ot->tableState[table]).load(std::memory_order_acquire);
}

void SetTableState(MeshOT* ot, int table, uint32_t state)
{
    std::atomic_ref<uint32_t>(ot->tableState[table]).store(state, std::memory_order_release);
}

// --- Descriptors and walks -----------------------------------------------------------------------

bool Refreshable(const PolyVBDesc& d)
{
    return d.kind != POLYVB_TRIANGLES && d.kind != POLYVB_LINES;
}

PolyVBDesc* FindDesc(PolyVBDesc* descs, uint32_t count, int kind, int set)
{
    if (set == 1 && Shaded())
        set = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (descs[i].kind == kind && descs[i].pass == set)
            return &descs[i];
    return nullptr;
}

AVBuffer* FindBuffer(PolyVBDesc* descs, uint32_t count, int kind, int set)
{
    PolyVBDesc* d = FindDesc(descs, count, kind, set);
    if (!d || (kind == POLYVB_POSITIONS && d->vertexCount == 0))
        return nullptr;
    return d->buffer;
}

// The main descriptors the registered clients ask for.
uint32_t ChooseDescs(PolyVBDesc* out)
{
    bool none = true;
    for (int32_t c : g.counters)
        none = none && c == 0;
    if (none)
        for (int32_t& c : g.counters)
            c = 1;
    uint32_t n = 0;
    auto add = [&](int set, int kind) {
        out[n] = PolyVBDesc{};
        out[n].pass = set;
        out[n].kind = kind;
        ++n;
    };
    if (g.counters[0] > 0) {
        add(0, POLYVB_TRIANGLES);
        add(0, POLYVB_POSITIONS);
    }
    if (g.counters[kNormalsCounter] > 0)
        add(0, POLYVB_NORMALS);
    if (g.counters[1] > 0) {
        if (g.counters[0] > 0) {
            add(0, POLYVB_LINES);
        } else {
            add(1, POLYVB_LINES);
            add(1, POLYVB_POSITIONS);
        }
    }
    return n;
}

template <class Fn>
void WalkBin(MeshOTBin* bin, Fn&& fn)
{
    PVMathWalkEntries(bin, fn);
}

template <class Fn>
void ForBins(HashTable* table, Fn&& fn)
{
    HashCursor cursor;
    for (void* e = HashIterate(table, &cursor, nullptr); e; e = HashIterate(table, &cursor, e))
        fn(static_cast<MeshOTBin*>(e));
}

bool InCurveSet(const MeshPolygon* polygon)
{
    return (polygon->head.marks & MESHVB_CURVE_MARK) != 0;
}

MeshOTEntry* EntryOf(MeshOT* ot, MeshPolygon* polygon)
{
    return ot->entrySlot ? MeshSlotPeek<MeshOTEntry>(ot->entrySlot, &polygon->head) : nullptr;
}

void ComputeBox(MeshOT* ot, MeshPolygon* polygon, float* box)
{
    if (polygon->type && polygon->type->bound)
        polygon->type->bound(polygon, ot->mesh, ot->points, box);
}

// --- Freeing -----------------------------------------------------------------------------------

void Destroy(AVBuffer*& buffer)
{
    PVMathDestroy(buffer);
}

void Destroy(PolyVBuf*& generator)
{
    PVMathDestroy(generator);
}

void FreeMainBuffers(MeshOTBin* bin)
{
    for (uint32_t i = 0; i < MESHVB_MAIN_SLOTS; ++i) {
        Destroy(bin->mainDesc[i].buffer);
        Destroy(bin->mainRefresh[i]);
    }
}

void FreeBaseCopies(MeshOTBin* bin)
{
    Destroy(bin->basePositions);
    Destroy(bin->baseNormals);
    bin->baseDesc[0].buffer = bin->baseDesc[1].buffer = nullptr;
}

// Every buffer of the bin; descriptors, generators and counts stay.
void FreeBinBuffers(MeshOTBin* bin)
{
    for (PolyVBDesc& d : bin->mainDesc)
        Destroy(d.buffer);
    for (PolyVBDesc& d : bin->curveDesc)
        Destroy(d.buffer);
    FreeBaseCopies(bin);
    Destroy(bin->shadingNormals);
    PVMathVariantsFree(bin);
}

void DestroyGenerators(MeshOTBin* bin)
{
    for (PolyVBuf*& r : bin->mainRefresh)
        Destroy(r);
    Destroy(bin->curveRefresh);
    Destroy(bin->baseRefresh);
}

void FreeMainArm(void* bin)
{
    FreeMainBuffers(static_cast<MeshOTBin*>(bin));
}

void FreeShadingArm(void* bin)
{
    Destroy(static_cast<MeshOTBin*>(bin)->shadingNormals);
}

void FreeBaseArm(void* bin)
{
    auto* b = static_cast<MeshOTBin*>(bin);
    FreeBaseCopies(b);
    Destroy(b->baseRefresh);
}

void FreeScratchSet()
{
    Scratch& s = g.scratch;
    if (s.set) {
        PolyVBufFree(s.set);
        PolyVBufDestroy(s.set);
    }
    s.set = nullptr;
    s.mesh = nullptr;
    s.map = nullptr;
    s.desc[0].buffer = s.desc[1].buffer = nullptr;
    s.triangleRoom = s.vertexRoom = 0;
}

template <class T>
void FreeArray(T*& array, size_t floats)
{
    if (array)
        FreeHeap(array, sizeof(T) * floats);
    array = nullptr;
}

void FreeScratchArrays()
{
    Scratch& s = g.scratch;
    FreeArray(s.positions, 3 * s.room);
    FreeArray(s.normals, 3 * s.room);
    FreeArray(s.triangles, 3 * s.room);
    s.room = 0;
    FreeArray(s.mapValues, s.mapRoom);
    s.mapRoom = 0;
    FreeArray(s.tangents, s.tangentRoom);
    s.tangentRoom = 0;
}

// --- The full build ----------------------------------------------------------------------------

// A refresh build over one descriptor.
PolyVBuf* RefreshOf(Mesh* mesh, PolyVBDesc* d)
{
    return PolyVBufCreate(mesh, d, 1);
}

void MakeMainRefresh(Mesh* mesh, MeshOTBin* bin)
{
    for (uint32_t i = 0; i < MESHVB_MAIN_SLOTS; ++i)
        if (!bin->mainRefresh[i] && i < bin->mainCount && Refreshable(bin->mainDesc[i]))
            bin->mainRefresh[i] = RefreshOf(mesh, &bin->mainDesc[i]);
}

// A copy of a system buffer's contents in another definition.
AVBuffer* CopyBuffer(AVBuffer* source, int definition)
{
    int components = 0, count = 0, integer = 0;
    void* data = AVBGetSystemData(source, nullptr, &components, &count, &integer);
    if (!data)
        return nullptr;
    return integer ? AVBCreateI(definition, count, components, data)
                   : AVBCreateV(definition, count, components, data);
}

void BuildBaseCopies(MeshOT* ot, MeshOTBin* bin, AVBuffer* positions, AVBuffer* normals)
{
    CkptInnerVoid([&] {
        CkptArm1(0, FreeBaseArm, bin);
        bin->basePositions = CopyBuffer(positions, 0);
        if (normals)
            bin->baseNormals = CopyBuffer(normals, 0);
        bin->baseDesc[0].buffer = bin->basePositions;
        bin->baseDesc[1].buffer = bin->baseNormals;
        bin->baseRefresh = PolyVBufCreate(ot->mesh, bin->baseDesc, 2);
        if (bin->baseNormals) {
            Begin(bin->baseNormals, 0);
            WalkBin(bin, [&](MeshOTEntry* e) {
                SmoothEdges(bin->baseRefresh, e->polygon, bin->baseNormals, e->vertexStart);
            });
            End(bin->baseNormals);
        }
    });
}

void BuildBin(MeshOT* ot, MeshOTBin* bin)
{
    Mesh* mesh = ot->mesh;
    DBtimer(&s_binTimer, DBTIMER_START, "MeshBin AVB Start (%p= %s)", bin->key, BinName(bin->key));
    // 1. Everything of the last build goes.
    FreeBinBuffers(bin);
    DestroyGenerators(bin);
    // 2. The descriptors.
    PolyVBDesc chosen[MESHVB_MAIN_SLOTS] = {};
    const uint32_t count = ChooseDescs(chosen);
    for (uint32_t i = 0; i < MESHVB_MAIN_SLOTS; ++i)
        bin->mainDesc[i] = chosen[i];
    bin->mainCount = count;
    bin->curveDesc[0] = PolyVBDesc{};
    bin->curveDesc[1] = PolyVBDesc{};
    bin->curveDesc[0].pass = bin->curveDesc[1].pass = POLYVB_WIRE;
    bin->curveDesc[0].kind = POLYVB_LINES;
    bin->curveDesc[1].kind = POLYVB_POSITIONS;
    bin->largestVertices = 0;
    bin->vertexCount = bin->elementCount = 0;
    // 3. The two sets.
    PolyVBuf* main = nullptr;
    PolyVBuf* curves = nullptr;
    CkptFrame(
        [&] {
            main = PolyVBufCreate(mesh, bin->mainDesc, static_cast<int>(count));
            curves = PolyVBufCreate(mesh, bin->curveDesc, 2);
            PolyVBufResetCount(main);
            PolyVBufResetCount(curves);
            // 4. Count; polygons without surface vertices go to the curve set.
            PolyVBDesc& grown = bin->mainDesc[count > 1 ? 1 : 0];
            WalkBin(bin, [&](MeshOTEntry* e) {
                MeshPolygon* p = e->polygon;
                ComputeBox(ot, p, e->box);
                const int32_t before = grown.vertexCount;
                PolyVBufCountPoly(p, main);
                const uint32_t added = static_cast<uint32_t>(grown.vertexCount - before);
                if (added > bin->largestVertices)
                    bin->largestVertices = added;
                bool curve = false;
                if (added == 0) {
                    const int32_t curveBefore = bin->curveDesc[1].vertexCount;
                    PolyVBufCountPoly(p, curves);
                    curve = bin->curveDesc[1].vertexCount > curveBefore;
                }
                MeshMarkPolygon(p, curve ? MESHVB_CURVE_MARK : MESHVB_CURVE_MARK << 16);
            });
            // 5. Main buffers in system memory.
            CkptInnerVoid([&] {
                CkptArm1(0, FreeMainArm, bin);
                PolyVBufAllocate(main, 0);
            });
            // 6. Generate.
            PolyVBufResetCount(main);
            for (uint32_t i = 0; i < count; ++i)
                Begin(bin->mainDesc[i].buffer, 0);
            PolyVBDesc& first = bin->mainDesc[0];
            WalkBin(bin, [&](MeshOTEntry* e) {
                e->vertexStart = first.vertexCount;
                e->indexStart = first.elementCount;
                PolyVBufGenPoly(e->polygon, main);
                e->indexCount = first.elementCount - e->indexStart;
            });
            for (uint32_t i = 0; i < count; ++i)
                End(bin->mainDesc[i].buffer);
            // 7. Refresh builds.
            MakeMainRefresh(mesh, bin);
            // 8. The curve set.
            if (bin->curveDesc[1].vertexCount > 0) {
                ot->curveSet = 1;
                PolyVBufAllocate(curves, g.bufferType);
                PolyVBufResetCount(curves);
                for (PolyVBDesc& d : bin->curveDesc)
                    Begin(d.buffer, 0);
                WalkBin(bin, [&](MeshOTEntry* e) {
                    if (!InCurveSet(e->polygon))
                        return;
                    e->vertexStart = bin->curveDesc[0].vertexCount;
                    e->indexStart = bin->curveDesc[0].elementCount;
                    PolyVBufGenPoly(e->polygon, curves);
                    e->indexCount = bin->curveDesc[0].elementCount - e->indexStart;
                });
                for (PolyVBDesc& d : bin->curveDesc)
                    End(d.buffer);
                bin->curveRefresh = RefreshOf(mesh, &bin->curveDesc[1]);
            }
            // 9. The sets go; their buffers stay with the descriptors.
            PolyVBufDestroy(main);
            PolyVBufDestroy(curves);
            return 0;
        },
        [&] {
            PolyVBufDestroy(main);
            PolyVBufDestroy(curves);
            CkptPropagate();
            return 0;
        });
    const bool hasVertices = bin->mainDesc[0].vertexCount > 0;
    AVBuffer* normals = FindBuffer(bin->mainDesc, count, POLYVB_NORMALS, 0);
    AVBuffer* positions = FindBuffer(bin->mainDesc, count, POLYVB_POSITIONS, 0);
    // 10. The shading normal copy.
    if (hasVertices && normals)
        CkptInnerVoid([&] {
            CkptArm1(0, FreeShadingArm, bin);
            bin->shadingNormals = CopyBuffer(normals, g.bufferType);
        });
    // 11. Base copies of a displaced bin.
    if (GLDisplacement() && BinIsDisplaced(bin->key) && hasVertices && positions)
        BuildBaseCopies(ot, bin, positions, normals);
    // 12. The drawing layer's buffers.
    if (g.bufferType == 1)
        for (uint32_t i = 0; i < count; ++i) {
            AVBuffer*& b = bin->mainDesc[i].buffer;
            if (AVBuffer* converted = b ? CopyBuffer(b, 1) : nullptr) {
                AVBDestroy(b);
                b = converted;
            }
        }
    // 13. Counts and cell boxes.
    bin->vertexCount = bin->mainDesc[0].vertexCount;
    bin->elementCount = bin->mainDesc[0].elementCount;
    PVMathCellBoxes(bin->root);
    DBtimer(&s_binTimer, DBTIMER_STOP, "MeshBin AVB End (%p= %s)", bin->key, BinName(bin->key));
}

void BuildTable(MeshOT* ot, int table)
{
    PVMathLockScope lock;
    DBtimer(&s_tableTimer, DBTIMER_START, "OT validate AVBs start (%d)", table);
    if (table == 1 && !(TableState(ot, table) & kUVKept))
        PVMathUVClientsDrop(ot);
    ForBins(ot->tables[table], [&](MeshOTBin* bin) { BuildBin(ot, bin); });
    SetTableState(ot, table, (TableState(ot, table) & ~kUVKept) | kDisplayValid);
    DBtimer(&s_tableTimer, DBTIMER_STOP, "OT validate AVBs end (%d)", table);
}

// --- Refreshes ---------------------------------------------------------------------------------

// Generates the polygon through a refresh build whose descriptors are
// placed at the vertex start; their running counts are kept.
void Regenerate(PolyVBuf* refresh, PolyVBDesc* descs, int n, MeshPolygon* polygon, int32_t start)
{
    int32_t saved[2][2];
    for (int i = 0; i < n; ++i) {
        saved[i][0] = descs[i].vertexCount;
        saved[i][1] = descs[i].elementCount;
        descs[i].vertexCount = start;
    }
    PolyVBufGenPoly(polygon, refresh);
    for (int i = 0; i < n; ++i) {
        descs[i].vertexCount = saved[i][0];
        descs[i].elementCount = saved[i][1];
    }
}

void RefreshDisplacedBase(MeshOT* ot, MeshOTBin* bin)
{
    if (!GLDisplacement() || !BinIsDisplaced(bin->key) || bin->baseNormals)
        return;
    AVBuffer* positions = FindBuffer(bin->mainDesc, bin->mainCount, POLYVB_POSITIONS, 0);
    if (!positions)
        return;
    AVBuffer* normals = FindBuffer(bin->mainDesc, bin->mainCount, POLYVB_NORMALS, 0);
    CkptInnerVoid([&] {
        CkptArm1(0, FreeShadingArm, bin);
        if (normals && !bin->shadingNormals) {
            Begin(normals, 2);
            bin->shadingNormals = CopyBuffer(normals, g.bufferType);
            End(normals);
        }
        FreeBaseCopies(bin);
        Destroy(bin->baseRefresh);
        BuildBaseCopies(ot, bin, positions, normals);
    });
}

void RefreshBin(MeshOT* ot, MeshOTBin* bin)
{
    RefreshDisplacedBase(ot, bin);
    for (uint32_t i = 0; i < bin->mainCount; ++i) {
        PolyVBDesc& d = bin->mainDesc[i];
        if (!Refreshable(d) || !bin->mainRefresh[i] || !d.buffer)
            continue;
        Begin(d.buffer, 0);
        WalkBin(bin, [&](MeshOTEntry* e) {
            if (!InCurveSet(e->polygon))
                Regenerate(bin->mainRefresh[i], &d, 1, e->polygon, e->vertexStart);
        });
        End(d.buffer);
    }
    if (bin->curveRefresh && bin->curveDesc[1].buffer) {
        Begin(bin->curveDesc[1].buffer, 0);
        WalkBin(bin, [&](MeshOTEntry* e) {
            if (InCurveSet(e->polygon))
                Regenerate(bin->curveRefresh, &bin->curveDesc[1], 1, e->polygon, e->vertexStart);
        });
        End(bin->curveDesc[1].buffer);
    }
    if (GLDisplacement() && BinIsDisplaced(bin->key) && bin->basePositions && bin->baseRefresh) {
        Begin(bin->basePositions, 0);
        if (bin->baseNormals)
            Begin(bin->baseNormals, 0);
        WalkBin(bin, [&](MeshOTEntry* e) {
            if (InCurveSet(e->polygon))
                return;
            Regenerate(bin->baseRefresh, bin->baseDesc, 2, e->polygon, e->vertexStart);
            SmoothEdges(bin->baseRefresh, e->polygon, bin->baseNormals, e->vertexStart);
        });
        if (bin->baseNormals)
            End(bin->baseNormals);
        End(bin->basePositions);
    }
    PVMathVariantsRefresh(ot, bin, nullptr);
}

void UpdatePolygon(MeshOT* ot, MeshOTEntry* e)
{
    MeshPolygon* p = e->polygon;
    MeshOTBin* bin = e->bin;
    if (!bin || (p->head.marks & MESH_MARK_HIDE))
        return;
    if (!InCurveSet(p)) {
        ComputeBox(ot, p, e->box);
        for (uint32_t i = 0; i < bin->mainCount; ++i) {
            PolyVBDesc& d = bin->mainDesc[i];
            if (!Refreshable(d) || !bin->mainRefresh[i] || !d.buffer)
                continue;
            Begin(d.buffer, 1);
            Regenerate(bin->mainRefresh[i], &d, 1, p, e->vertexStart);
            End(d.buffer);
        }
        if (GLDisplacement() && BinIsDisplaced(bin->key) && bin->basePositions && bin->baseRefresh) {
            Begin(bin->basePositions, 1);
            if (bin->baseNormals)
                Begin(bin->baseNormals, 1);
            Regenerate(bin->baseRefresh, bin->baseDesc, 2, p, e->vertexStart);
            End(bin->basePositions);
            SmoothEdges(bin->baseRefresh, p, bin->baseNormals, e->vertexStart);
            if (bin->baseNormals)
                End(bin->baseNormals);
        }
        PVMathVariantsRefresh(ot, bin, e);
    } else if (bin->mainCount && bin->curveRefresh && bin->curveDesc[1].buffer) {
        Begin(bin->curveDesc[1].buffer, 1);
        Regenerate(bin->curveRefresh, &bin->curveDesc[1], 1, p, e->vertexStart);
        End(bin->curveDesc[1].buffer);
    }
}

// The mesh whose octree data a mesh uses: instances that change nothing the
// kind cares about share their source's.
MeshOT* DataOf(Mesh* mesh)
{
    if (!mesh)
        return nullptr;
    return static_cast<MeshOT*>(MeshMetaRetrieve(PVMathOctreeKind(), mesh, nullptr));
}

// --- Scratch arrays of MeshVBGetPolyVrts -----------------------------------------------------------

template <class T>
T* Alloc(size_t count)
{
    return static_cast<T*>(StdAlloc(sizeof(T) * (count ? count : 1)));
}

void GrowScratch(size_t elements, size_t mapFloats)
{
    Scratch& s = g.scratch;
    if (elements > s.room) {
        FreeArray(s.positions, 3 * s.room);
        FreeArray(s.normals, 3 * s.room);
        FreeArray(s.triangles, 3 * s.room);
        s.room = 0;
        s.positions = Alloc<float>(3 * elements);
        s.normals = Alloc<float>(3 * elements);
        s.triangles = Alloc<uint32_t>(3 * elements);
        s.room = elements;
    }
    if (mapFloats > s.mapRoom) {
        FreeArray(s.mapValues, s.mapRoom);
        s.mapRoom = 0;
        s.mapValues = Alloc<float>(mapFloats);
        s.mapRoom = mapFloats;
    }
}

template <class T>
void ReadBuffer(AVBuffer* buffer, int first, int count, int components, T* out)
{
    PVMathReadBuffer(buffer, first, count, components, out);
}

void FillTangents(MeshPolygon* polygon, Mesh* mesh, VMap* map, int vertices)
{
    Scratch& s = g.scratch;
    const size_t floats = 6 * static_cast<size_t>(vertices);
    if (floats > s.tangentRoom) {
        FreeArray(s.tangents, s.tangentRoom);
        s.tangentRoom = 0;
        s.tangents = Alloc<float>(floats);
        s.tangentRoom = floats;
    }
    PVMathDerivSource source = {MeshUVDerivValidate(mesh), map, {}};
    PolyVBDesc desc = {};
    desc.kind = POLYVB_VALUES;
    desc.width = 6;
    desc.value = PVMathDerivValue;
    desc.userData = &source;
    PolyVBuf* set = nullptr;
    CkptFrame(
        [&] {
            desc.buffer = AVBCreateV(0, vertices, 6, nullptr);
            set = PolyVBufCreate(mesh, &desc, 1);
            PolyVBufResetCount(set);
            Begin(desc.buffer, 0);
            PolyVBufGenPoly(polygon, set);
            End(desc.buffer);
            const auto* data =
                static_cast<const float*>(AVBGetSystemData(desc.buffer, nullptr, nullptr, nullptr, nullptr));
            for (int i = 0; i < 2 * vertices; ++i) {
                float v[3] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
                const float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                for (int k = 0; k < 3; ++k)
                    s.tangents[3 * i + k] = length > 0.0f ? v[k] / length : 0.0f;
            }
            PolyVBufDestroy(set);
            AVBDestroy(desc.buffer);
            return 0;
        },
        [&] {
            PolyVBufDestroy(set);
            if (desc.buffer)
                AVBDestroy(desc.buffer);
            CkptPropagate();
            return 0;
        });
}

} // namespace

const float* PVMathDerivValue(void* data, MeshVertex* vertex, MeshPolygon* polygon)
{
    auto* source = static_cast<PVMathDerivSource*>(data);
    MeshUVDerivGet(source->derivatives, vertex, polygon, source->map, source->value, source->value + 3);
    return source->value;
}

const MeshBinDisplayHooks* PVMathVBHooks(void)
{
    return g.hooks;
}

int PVMathVBBinDisplaced(void* binKey)
{
    return BinIsDisplaced(binKey);
}

MeshVBDispFn PVMathVBDispFunc(void)
{
    return g.disp;
}

MeshVBUVProjectFn PVMathVBProjectFunc(void)
{
    return g.project;
}

MeshVBUVTransformFn PVMathVBTransformFunc(void)
{
    return g.transform;
}

AVBuffer* PVMathVBCopyBuffer(AVBuffer* source, int definition)
{
    return CopyBuffer(source, definition);
}

void PVMathVBRegenerate(PolyVBuf* refresh, PolyVBDesc* descs, int n, MeshPolygon* polygon, int32_t start)
{
    Regenerate(refresh, descs, n, polygon, start);
}

AVBuffer* PVMathVBMainBuffer(MeshOTBin* bin, int kind)
{
    return FindBuffer(bin->mainDesc, bin->mainCount, kind, 0);
}

MeshOTEntry* PVMathVBEntry(MeshOT* ot, MeshPolygon* polygon)
{
    return EntryOf(ot, polygon);
}

void PVMathWalkBin(MeshOTBin* bin, void (*fn)(void* data, MeshOTEntry* entry), void* data)
{
    WalkBin(bin, [&](MeshOTEntry* e) { fn(data, e); });
}

// --- Internal entry points for the octree ------------------------------------------------------

bool PVMathCellBoxes(MeshOTCell* cell)
{
    if (!cell)
        return false;
    bool any = false;
    auto grow = [&](const float* box) {
        for (int k = 0; k < 3; ++k) {
            cell->box[k] = any ? fminf(cell->box[k], box[k]) : box[k];
            cell->box[k + 3] = any ? fmaxf(cell->box[k + 3], box[k + 3]) : box[k + 3];
        }
        any = true;
    };
    for (MeshOTCell* child : cell->children)
        if (PVMathCellBoxes(child))
            grow(child->box);
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        grow(e->box);
    return any;
}

void PVMathVBBinInit(MeshOTBin* bin)
{
    bin->baseDesc[0].kind = POLYVB_POSITIONS;
    bin->baseDesc[1].kind = POLYVB_NORMALS;
}

void PVMathVBBinFree(MeshOTBin* bin)
{
    FreeBinBuffers(bin);
}

void PVMathVBBinDestroy(MeshOTBin* bin)
{
    FreeBinBuffers(bin);
    DestroyGenerators(bin);
    PVMathTexDestroy(bin);
}

void PVMathVBRecreateRefresh(MeshOT* ot)
{
    FreeScratchSet();
    for (HashTable* table : ot->tables)
        ForBins(table, [&](MeshOTBin* bin) {
            for (PolyVBuf*& r : bin->mainRefresh)
                Destroy(r);
            Destroy(bin->baseRefresh);
            for (uint32_t i = 0; i < MESHVB_MAIN_SLOTS; ++i)
                if (Refreshable(bin->mainDesc[i]) && (i < bin->mainCount))
                    bin->mainRefresh[i] = RefreshOf(ot->mesh, &bin->mainDesc[i]);
            if (bin->vertexCount > 0 && bin->basePositions)
                bin->baseRefresh = PolyVBufCreate(ot->mesh, bin->baseDesc, 2);
        });
}

void PVMathVBRefresh(MeshOT* ot)
{
    if (!ot->displayWanted)
        return;
    ForBins(ot->tables[1], [&](MeshOTBin* bin) { RefreshBin(ot, bin); });
}

void PVMathVBRefreshMarked(MeshOT* ot, Mesh* mesh)
{
    if (!ot->displayWanted)
        return;
    ForBins(ot->tables[1], [&](MeshOTBin* bin) { RefreshDisplacedBase(ot, bin); });
    MeshForLivePolygons(mesh, MESH_MARK_DELTA, nullptr, [&](MeshPolygon* p) {
        if (MeshOTEntry* e = EntryOf(ot, p); e && e->bin)
            UpdatePolygon(ot, e);
    });
}

void PVMathVBFreeAll(MeshOT* ot)
{
    for (int t = 0; t < 2; ++t) {
        ForBins(ot->tables[t], [](MeshOTBin* bin) { FreeBinBuffers(bin); });
        SetTableState(ot, t, TableState(ot, t) & ~kDisplayValid);
    }
    PVMathVariantsFreeShared(ot);
    ot->displayWanted = 0;
}

void PVMathVBForgetScratch(void)
{
    FreeScratchSet();
}

void PVMathVBShutdown(void)
{
    FreeScratchSet();
    FreeScratchArrays();
    // The client array goes (its records stay with their owners), and with
    // it the counts; the next start begins as if no client ever registered.
    g.clients.clear();
    g.clients.shrink_to_fit();
    for (int32_t& c : g.counters)
        c = 0;
    g.bufferType = 0;
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

MeshOT* MeshVBValidate(Mesh* mesh)
{
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    if (!ot)
        return nullptr;
    ot->displayWanted = 1;
    if (!(TableState(ot, 1) & kDisplayValid)) {
        BuildTable(ot, 1);
        if (g.inval)
            g.inval(g.invalData);
    }
    if (!MeshStroke(mesh))
        if (Mesh* stroke = MeshHasStroke(mesh); stroke && stroke != mesh)
            MeshVBValidate(stroke);
    return ot;
}

int MeshVBGet(MeshOT* ot, MeshVBClient* client, void* binKey, int table, AVBuffer** positions,
              AVBuffer** normals, void*, AVBuffer** indices)
{
    if (!ot || table < 0 || table > 1)
        return 0;
    MeshOTBin* bin = PVMathFindBin(ot->tables[table], binKey);
    if (!bin)
        return 0;
    const int set = client->index == 1 ? 1 : 0;
    PolyVBDesc* d = FindDesc(bin->mainDesc, bin->mainCount, POLYVB_POSITIONS, set);
    if (!d || d->vertexCount == 0) {
        if (positions)
            *positions = nullptr;
        return 0;
    }
    if (positions)
        *positions = d->buffer;
    if (!d->buffer)
        return 0;
    if (normals)
        *normals = client->normals ? FindBuffer(bin->mainDesc, bin->mainCount, POLYVB_NORMALS, set) : nullptr;
    if (indices)
        *indices = FindBuffer(bin->mainDesc, bin->mainCount,
                              client->index == 0 ? POLYVB_TRIANGLES : POLYVB_LINES, set);
    return 1;
}

int MeshVBGLPolyCount(Mesh* mesh)
{
    MeshOT* ot = DataOf(mesh);
    if (!ot)
        return 0;
    int count = 0;
    for (HashTable* table : ot->tables)
        ForBins(table, [&](MeshOTBin* bin) { count += bin->elementCount; });
    return count;
}

AVBuffer* MeshVBGetPolyAVB(MeshPolygon* polygon, MeshOT* ot, int* vertexStart, AVBuffer** indexBuffer,
                           int* indexStart)
{
    MeshOTEntry* e = ot ? EntryOf(ot, polygon) : nullptr;
    if (!e || !e->bin) {
        if (indexBuffer)
            *indexBuffer = nullptr;
        return nullptr;
    }
    MeshOTBin* bin = e->bin;
    if (vertexStart)
        *vertexStart = e->vertexStart;
    if (InCurveSet(polygon)) {
        if (indexBuffer) {
            *indexBuffer = bin->curveDesc[0].buffer;
            if (indexStart)
                *indexStart = e->indexStart;
        }
        return bin->curveDesc[1].buffer;
    }
    if (indexBuffer) {
        PolyVBDesc* d = FindDesc(bin->mainDesc, bin->mainCount, POLYVB_TRIANGLES, 0);
        *indexBuffer = d ? d->buffer : nullptr;
        if (indexStart)
            *indexStart = e->indexStart;
    }
    return FindBuffer(bin->mainDesc, bin->mainCount, POLYVB_POSITIONS, 0);
}

float* MeshVBGetPolyVrts(MeshPolygon* polygon, Mesh* mesh, float** normals, uint32_t** triangles, VMap* map,
                         float** mapValues, float** tangents, int* triangleCount, int* vertexCount)
{
    MeshOT* ot = MeshVBValidate(mesh);
    Scratch& s = g.scratch;
    // The scratch set: triangles and, with a map, its values.
    bool fresh = false;
    if (!s.set || s.mesh != mesh || s.map != map) {
        FreeScratchSet();
        s.desc[0] = PolyVBDesc{};
        s.desc[1] = PolyVBDesc{};
        s.desc[0].kind = POLYVB_TRIANGLES;
        s.desc[1].kind = POLYVB_MAP;
        s.desc[1].map = map;
        s.set = PolyVBufCreate(mesh, s.desc, map ? 2 : 1);
        s.mesh = mesh;
        s.map = map;
        fresh = true;
    }
    PolyVBufResetCount(s.set);
    PolyVBufCountPoly(polygon, s.set);
    const int vertices = s.desc[0].vertexCount;
    const int tris = s.desc[0].elementCount;
    if (vertexCount)
        *vertexCount = vertices;
    if (triangleCount)
        *triangleCount = 0;
    if (vertices <= 0)
        return nullptr;
    const int dimension = map ? VMapDimension(map) : 0;
    GrowScratch(static_cast<size_t>(vertices > tris ? vertices : tris),
                static_cast<size_t>(dimension) * static_cast<size_t>(vertices));
    if (mapValues)
        *mapValues = s.mapValues;
    int start = 0;
    AVBuffer* positions = MeshVBGetPolyAVB(polygon, ot, &start, nullptr, nullptr);
    if (!positions)
        return nullptr;
    ReadBuffer(positions, start, vertices, 3, s.positions);
    if (triangleCount)
        *triangleCount = tris;
    if (normals) {
        MeshOTEntry* e = EntryOf(ot, polygon);
        AVBuffer* buffer =
            e && e->bin ? FindBuffer(e->bin->mainDesc, e->bin->mainCount, POLYVB_NORMALS, 0) : nullptr;
        if (buffer && !InCurveSet(polygon))
            ReadBuffer(buffer, start, vertices, 3, s.normals);
        else
            memset(s.normals, 0, sizeof(float) * 3 * static_cast<size_t>(vertices));
        *normals = s.normals;
    }
    if (triangles) {
        if (!s.desc[0].buffer || (map && !s.desc[1].buffer) || tris > s.triangleRoom
            || vertices > s.vertexRoom || fresh) {
            PolyVBufFree(s.set);
            s.triangleRoom = s.vertexRoom = 0;
            PolyVBufSetCount(s.set, tris, vertices);
            PolyVBufAllocate(s.set, 0);
            s.triangleRoom = tris;
            s.vertexRoom = vertices;
        }
        PolyVBufResetCount(s.set);
        for (int i = 0; i < (map ? 2 : 1); ++i)
            Begin(s.desc[i].buffer, 0);
        PolyVBufGenPoly(polygon, s.set);
        for (int i = 0; i < (map ? 2 : 1); ++i)
            End(s.desc[i].buffer);
        memcpy(s.triangles, AVBGetSystemData(s.desc[0].buffer, nullptr, nullptr, nullptr, nullptr),
               sizeof(uint32_t) * 3 * static_cast<size_t>(tris));
        if (mapValues && map && dimension > 0)
            memcpy(s.mapValues, AVBGetSystemData(s.desc[1].buffer, nullptr, nullptr, nullptr, nullptr),
                   sizeof(float) * static_cast<size_t>(dimension) * static_cast<size_t>(vertices));
        *triangles = s.triangles;
    }
    if (tangents) {
        *tangents = nullptr;
        if (map && dimension == 2) {
            FillTangents(polygon, mesh, map, vertices);
            *tangents = s.tangents;
        }
    }
    return s.positions;
}

MeshVBClient* MeshVBClientRegister(void* data, int index, int normals, int bufferType)
{
    auto* client = static_cast<MeshVBClient*>(StdAlloc(sizeof(MeshVBClient)));
    *client = {data, index, normals};
    if (index >= 0 && index < 4)
        g.counters[index]++;
    if (normals)
        g.counters[kNormalsCounter]++;
    g.clients.push_back(client);
    g.bufferType = bufferType;
    return client;
}

void MeshVBClientRemove(MeshVBClient* client)
{
    if (!client)
        return;
    if (client->index >= 0 && client->index < 4)
        g.counters[client->index]--;
    if (client->normals)
        g.counters[kNormalsCounter]--;
    for (auto it = g.clients.begin(); it != g.clients.end(); ++it)
        if (*it == client) {
            g.clients.erase(it);
            break;
        }
    FreeHeap(client, sizeof(MeshVBClient));
}

int MeshVBClientCount(int counter)
{
    return counter >= 0 && counter < kCounters ? g.counters[counter] : 0;
}

int MeshVBGetAVBType(void)
{
    return g.bufferType;
}

void MeshVBSetAVBType(int type)
{
    g.bufferType = type;
}

void MeshVBFreeAVBs(Mesh* mesh)
{
    if (MeshOT* ot = DataOf(mesh))
        PVMathVBFreeAll(ot);
}

void AVBClientSetInvalFunc(MeshVBInvalFn fn, void* data)
{
    g.inval = fn;
    g.invalData = data;
}

void MeshVBSetDispFunc(MeshVBDispFn fn)
{
    g.disp = fn;
}

void MeshVBSetUVFunc(MeshVBUVProjectFn a, MeshVBUVTransformFn b)
{
    g.project = a;
    g.transform = b;
}

void MeshDispSetPixelBlending(double value)
{
    g.pixelBlending = value;
}

double MeshDispPixelBlending(void)
{
    return g.pixelBlending;
}

double MeshVBGetMaxDisp(MeshOT* ot)
{
    double largest = 0.0;
    for (HashTable* table : ot->tables)
        ForBins(table, [&](MeshOTBin* bin) {
            if (bin->maxDisplacement > largest)
                largest = bin->maxDisplacement;
        });
    return largest;
}

int MeshVBPolyUpdate(MeshPolygon* polygon, MeshOT* ot)
{
    if (MeshOTEntry* e = EntryOf(ot, polygon); e && e->bin)
        UpdatePolygon(ot, e);
    return 0;
}

const MeshBinDisplayHooks* MeshSetBinDisplayHooks(const MeshBinDisplayHooks* hooks)
{
    const MeshBinDisplayHooks* old = g.hooks;
    g.hooks = hooks;
    return old;
}

} // extern "C"
