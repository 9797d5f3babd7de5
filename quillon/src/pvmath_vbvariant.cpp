// pvmath_vbvariant.cpp -- the display buffers that only some display modes
// need: vertex colours from a map, cage and guide lines, flipped and flat
// normals, and the points of a mesh; their freeing and in-place refreshes,
// and the dispatch of octree changes to the display periphery.
//
// Sections: helpers; colours; cage and guide; normals; points; freeing and
// refreshes; public functions.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xtra.h>

#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathsample.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kEdgeMapFlag = 0x2; // a map with one value per edge
constexpr uint32_t kRefresh = 0x80;
constexpr uint32_t kUVEdits = 0x200 | 0x400 | 0x800;
constexpr uint32_t kPositions = 0x20;

// --- Helpers -----------------------------------------------------------------------------------

void Destroy(AVBuffer*& buffer)
{
    PVMathDestroy(buffer);
}

void Destroy(PolyVBuf*& generator)
{
    PVMathDestroy(generator);
}

MeshOTBin* BinOf(MeshOT* ot, int table, void* key)
{
    if (!ot || table < 0 || table > 1)
        return nullptr;
    return PVMathFindBin(ot->tables[table], key);
}

bool InCurveSet(const MeshPolygon* p)
{
    return (p->head.marks & MESHVB_CURVE_MARK) != 0;
}

template <class Fn>
void ForBins(HashTable* table, Fn&& fn)
{
    HashCursor cursor;
    for (void* e = HashIterate(table, &cursor, nullptr); e; e = HashIterate(table, &cursor, e))
        fn(static_cast<MeshOTBin*>(e));
}

// Generates every surface polygon of the bin at its vertex start through a
// generator over the descriptor.
void GenerateAtStarts(MeshOTBin* bin, PolyVBuf* gen, PolyVBDesc* desc)
{
    PolyVBufResetCount(gen);
    PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
        if (InCurveSet(e->polygon))
            return;
        desc->vertexCount = e->vertexStart;
        PolyVBufGenPoly(e->polygon, gen);
    });
}

// --- Colours -----------------------------------------------------------------------------------

void Ramp(float w, float* rgb)
{
    if (w > 0.0f) {
        if (w >= 1.0f) {
            rgb[0] = 2.0f * w;
            rgb[1] = rgb[2] = 0.0f;
        } else {
            rgb[0] = 2.0f * w + 0.5f * (1.0f - w);
            rgb[1] = 0.55f * (1.0f - w);
            rgb[2] = 0.5f * (1.0f - w);
        }
    } else if (w < 0.0f) {
        const float a = -w;
        if (w <= -1.0f) {
            rgb[0] = rgb[1] = 0.0f;
            rgb[2] = 2.0f * a;
        } else {
            rgb[0] = 0.5f * (1.0f - a);
            rgb[1] = 0.55f * (1.0f - a);
            rgb[2] = 2.0f * a + 0.5f * (1.0f - a);
        }
    } else {
        rgb[0] = 0.5f;
        rgb[1] = 0.55f;
        rgb[2] = 0.5f;
    }
}

struct EdgeFinder
{
    MeshVertex* a;
    MeshVertex* b;
    int visited;
    int found;
};

int CountEdgesBefore(MeshPolygon*, MeshVertex* a, MeshVertex* b, void* user)
{
    auto* f = static_cast<EdgeFinder*>(user);
    if ((a == f->a && b == f->b) || (a == f->b && b == f->a)) {
        f->found = f->visited;
        return 1;
    }
    ++f->visited;
    return 0;
}

// Colours one polygon of an edge map at its vertex start.
void ColourEdges(MeshOT* ot, MeshOTEntry* e, PolyVBuf* gen, PolyVBDesc* desc, AVBuffer* temp,
                 AVBuffer* colours, MeshEdgeTable* edges, std::vector<float>& scratch)
{
    MeshPolygon* p = e->polygon;
    desc->width = 0;
    PolyVBufResetCount(gen);
    PolyVBufGenPoly(p, gen);
    const int n = desc->vertexCount;
    if (n <= 0)
        return;
    const float base[3] = {0.5f, 0.55f, 0.5f};
    for (int k = 0; k < n; ++k) {
        AVBSet(colours, e->vertexStart + k, base, sizeof base);
        scratch[static_cast<size_t>(k)] = 0.0f;
    }
    const int corners = p->vertexCount;
    for (int i = 0; i < corners; ++i) {
        MeshVertex* va = p->vertexList[i];
        MeshVertex* vb = p->vertexList[(i + 1) % corners];
        const float* value = VMapEdgeEval(desc->map, va, vb);
        const float signedValue = value ? value[0] : 0.0f;
        const float t = fabsf(signedValue);
        const float atA = i < n ? scratch[static_cast<size_t>(i)] : 0.0f;
        const float atB = (i + 1) % corners < n ? scratch[static_cast<size_t>((i + 1) % corners)] : 0.0f;
        if (!(t > atA || t > atB))
            continue;
        MeshGetEdge(ot->mesh, edges, va, vb);
        EdgeFinder finder = {va, vb, 0, -1};
        PolygonEnumerateEdges(p, CountEdgesBefore, &finder);
        if (finder.found < 0)
            continue;
        desc->width = finder.found;
        PolyVBufResetCount(gen);
        PolyVBufGenPoly(p, gen);
        const int lines = desc->elementCount;
        if (lines <= 0)
            continue;
        AVBUpdateBegin(temp, 2);
        const auto* list = static_cast<const uint32_t*>(AVBGrab(temp, 0, lines));
        std::vector<uint32_t> numbers(list, list + 2 * lines);
        AVBDrop(temp);
        AVBUpdateEnd(temp);
        float rgb[3];
        Ramp(signedValue, rgb);
        for (uint32_t k : numbers)
            if (k < static_cast<uint32_t>(n) && t > scratch[k]) {
                AVBSet(colours, e->vertexStart + static_cast<int>(k), rgb, sizeof rgb);
                scratch[k] = t;
            }
    }
}

// The bin's colour buffer for the current colour map, or null.
AVBuffer* BuildColours(MeshOT* ot, MeshOTBin* bin)
{
    VMap* map = ot->colorMap;
    const int d = map ? VMapDimension(map) : 0;
    if (!map || d == 2 || d < 1 || bin->vertexCount <= 0)
        return nullptr;
    const int type = MeshVBGetAVBType();
    PolyVBuf* gen = nullptr;
    AVBuffer* temp = nullptr;
    return CkptFrame(
        [&]() -> AVBuffer* {
            PolyVBDesc& cd = bin->colorDesc;
            cd = PolyVBDesc{};
            cd.kind = POLYVB_MAP;
            cd.map = map;
            if (d >= 3) {
                cd.buffer = AVBCreateV(type, bin->vertexCount, d, nullptr);
                gen = PolyVBufCreate(ot->mesh, &cd, 1);
                AVBUpdateBegin(cd.buffer, 0);
                GenerateAtStarts(bin, gen, &cd);
                AVBUpdateEnd(cd.buffer);
                Destroy(gen);
                return cd.buffer;
            }
            // Weights: each polygon through a one-polygon buffer and the ramp.
            const bool edgeMap = (VMapFlags(map) & kEdgeMapFlag) != 0;
            const int room = static_cast<int>(std::max<uint32_t>(bin->largestVertices, 1));
            PolyVBDesc td = {};
            td.kind = edgeMap ? POLYVB_EDGE : POLYVB_MAP;
            td.map = map;
            temp = edgeMap ? AVBCreateI(0, 4 * room, 2, nullptr) : AVBCreateV(0, room, 1, nullptr);
            td.buffer = temp;
            std::vector<float> scratch(static_cast<size_t>(room), 0.0f);
            cd.buffer = AVBCreateV(type, bin->vertexCount, 3, nullptr);
            gen = PolyVBufCreate(ot->mesh, &td, 1);
            AVBUpdateBegin(cd.buffer, 0);
            MeshEdgeTable* edges = MeshEdgesValidate(ot->mesh);
            PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
                if (InCurveSet(e->polygon))
                    return;
                if (edgeMap) {
                    ColourEdges(ot, e, gen, &td, temp, cd.buffer, edges, scratch);
                    return;
                }
                PolyVBufResetCount(gen);
                AVBUpdateBegin(temp, 0);
                PolyVBufGenPoly(e->polygon, gen);
                AVBUpdateEnd(temp);
                const int n = std::min(td.vertexCount, room);
                const auto* w =
                    static_cast<const float*>(AVBGetSystemData(temp, nullptr, nullptr, nullptr, nullptr));
                for (int k = 0; k < n; ++k) {
                    float rgb[3];
                    Ramp(w[k], rgb);
                    AVBSet(cd.buffer, e->vertexStart + k, rgb, sizeof rgb);
                }
            });
            AVBUpdateEnd(cd.buffer);
            Destroy(gen);
            Destroy(temp);
            return cd.buffer;
        },
        [&]() -> AVBuffer* {
            Destroy(gen);
            Destroy(temp);
            Destroy(bin->colorDesc.buffer);
            CkptPropagate();
            return nullptr;
        });
}

void DropColours(MeshOT* ot, int table)
{
    ForBins(ot->tables[table], [](MeshOTBin* bin) { Destroy(bin->colorDesc.buffer); });
}

// --- Cage and guide ----------------------------------------------------------------------------

// Builds one set (cage: slot word 0, set 3; guide: word 1, set 2).
void BuildLineSet(MeshOT* ot, MeshOTBin* bin, PolyVBDesc* set, int pass, int word)
{
    set[0] = PolyVBDesc{};
    set[1] = PolyVBDesc{};
    set[0].pass = set[1].pass = pass;
    set[0].kind = POLYVB_LINES;
    set[1].kind = POLYVB_POSITIONS;
    PolyVBuf* gen = PolyVBufCreate(ot->mesh, set, 2);
    CkptInnerVoid([&] {
        CkptArm1(
            0, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, gen);
        PolyVBufResetCount(gen);
        PVMathWalkEntries(bin, [&](MeshOTEntry* e) { PolyVBufCountPoly(e->polygon, gen); });
        PolyVBufAllocate(gen, MeshVBGetAVBType());
        PolyVBufResetCount(gen);
        AVBUpdateBegin(set[0].buffer, 0);
        AVBUpdateBegin(set[1].buffer, 0);
        PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
            if (auto* starts = MeshSlotGet<int32_t>(ot->lineSlot, &e->polygon->head))
                starts[word] = set[1].vertexCount;
            PolyVBufGenPoly(e->polygon, gen);
        });
        AVBUpdateEnd(set[1].buffer);
        AVBUpdateEnd(set[0].buffer);
        PolyVBufDestroy(gen);
    });
}

void BuildCageAndGuide(MeshOT* ot, MeshOTBin* bin)
{
    if (!ot->lineSlot)
        ot->lineSlot = XtraAlloc(kPoly, MeshRootOf(ot->mesh), 2 * sizeof(int32_t), nullptr, nullptr);
    for (PolyVBDesc& d : bin->cageDesc)
        Destroy(d.buffer);
    for (PolyVBDesc& d : bin->guideDesc)
        Destroy(d.buffer);
    BuildLineSet(ot, bin, bin->cageDesc, 3, 0);
    BuildLineSet(ot, bin, bin->guideDesc, 2, 1);
}

int LineSet(MeshOT* ot, void* key, int table, bool cage, AVBuffer** positions, AVBuffer** lines)
{
    MeshOTBin* bin = BinOf(ot, table, key);
    if (!bin)
        return 0;
    PolyVBDesc* set = cage ? bin->cageDesc : bin->guideDesc;
    if (!set[0].buffer)
        BuildCageAndGuide(ot, bin);
    if (positions)
        *positions = set[1].buffer;
    if (!set[1].buffer)
        return 0;
    if (lines)
        *lines = set[0].buffer;
    return 1;
}

// --- Normals -----------------------------------------------------------------------------------

AVBuffer* BuildFlipped(MeshOTBin* bin)
{
    AVBuffer* normals = PVMathVBMainBuffer(bin, POLYVB_NORMALS);
    if (!normals || bin->vertexCount <= 0)
        return nullptr;
    const int n = bin->vertexCount;
    AVBuffer* flipped = AVBCreateV(0, n, 3, nullptr);
    CkptInnerVoid([&] {
        CkptArm1(
            0, [](void* b) { AVBDestroy(static_cast<AVBuffer*>(b)); }, flipped);
        AVBUpdateBegin(normals, 2);
        const auto* in = static_cast<const float*>(AVBGrab(normals, 0, n));
        auto* out = static_cast<float*>(AVBGetSystemData(flipped, nullptr, nullptr, nullptr, nullptr));
        AVBUpdateBegin(flipped, 0);
        for (int i = 0; in && i < 3 * n; ++i)
            out[i] = -in[i];
        AVBUpdateEnd(flipped);
        if (in)
            AVBDrop(normals);
        AVBUpdateEnd(normals);
        if (MeshVBGetAVBType() == 1)
            if (AVBuffer* converted = PVMathVBCopyBuffer(flipped, 1)) {
                AVBDestroy(flipped);
                flipped = converted;
            }
    });
    bin->flipNormals = flipped;
    return flipped;
}

AVBuffer* BuildFlat(MeshOT* ot, MeshOTBin* bin)
{
    if (bin->vertexCount <= 0)
        return nullptr;
    PolyVBDesc& d = bin->flatDesc;
    d = PolyVBDesc{};
    d.kind = POLYVB_POLYNORMAL;
    d.buffer = AVBCreateV(MeshVBGetAVBType(), bin->vertexCount, 3, nullptr);
    Destroy(bin->flatRefresh);
    bin->flatRefresh = PolyVBufCreate(ot->mesh, &d, 1);
    AVBUpdateBegin(d.buffer, 0);
    GenerateAtStarts(bin, bin->flatRefresh, &d);
    AVBUpdateEnd(d.buffer);
    return d.buffer;
}

// --- Points ------------------------------------------------------------------------------------

constexpr uint32_t kVisible = MESH_MARK_HIDE << 16;

// A point's position: its subdivision limit when the subdivision surfaces
// give one, else its cached position.
void WritePoint(MeshOT* ot, MeshVertex* v, int32_t number)
{
    float p[3];
    const PolySubdivHooks* hooks = PVMathSubdivHooks();
    if (!hooks->limitPosition(POLY_SUBDIV, ot->mesh, v, p)
        && !hooks->limitPosition(POLY_PSUBDIV, ot->mesh, v, p))
        MeshPPositionF(ot->points ? ot->points : MeshPPValidate(ot->mesh), v, p);
    AVBSet(ot->pointPositions, number, p, sizeof p);
    AVBSet(ot->pointIndices, number, &number, sizeof number);
}

void BuildPoints(MeshOT* ot)
{
    Mesh* mesh = ot->mesh;
    ot->points = MeshPPValidate(mesh);
    if (!ot->pointSlot)
        ot->pointSlot = XtraAlloc(kVerx, MeshRootOf(mesh), sizeof(int32_t), nullptr, nullptr);
    int32_t count = 0;
    MeshForLiveVertices(mesh, kVisible, [&](MeshVertex*) { ++count; });
    const int type = MeshVBGetAVBType();
    ot->pointPositions = AVBCreateV(type, count, 3, nullptr);
    ot->pointIndices = AVBCreateI(type, count, 1, nullptr);
    AVBUpdateBegin(ot->pointPositions, 0);
    AVBUpdateBegin(ot->pointIndices, 0);
    ot->pointCounter = 0;
    MeshForLiveVertices(mesh, kVisible, [&](MeshVertex* v) {
        const int32_t number = ot->pointCounter++;
        if (auto* slot = MeshSlotGet<int32_t>(ot->pointSlot, &v->head))
            *slot = number;
        WritePoint(ot, v, number);
    });
    AVBUpdateEnd(ot->pointIndices);
    AVBUpdateEnd(ot->pointPositions);
}

// After point moves: every visible vertex numbered and written again, or
// (marked) each marked one at its number.
void RewritePoints(MeshOT* ot, bool marked)
{
    if (!ot->pointPositions || !ot->pointIndices)
        return;
    ot->updateMode = marked ? 1 : 0;
    const int mode = marked ? 1 : 0;
    AVBUpdateBegin(ot->pointPositions, mode);
    AVBUpdateBegin(ot->pointIndices, mode);
    if (marked) {
        MeshForLiveVertices(ot->mesh, kVisible | MESH_MARK_DELTA, [&](MeshVertex* v) {
            if (const int32_t* slot = MeshSlotPeek<int32_t>(ot->pointSlot, &v->head);
                slot && *slot < ot->pointCounter)
                WritePoint(ot, v, *slot);
        });
    } else {
        ot->pointCounter = 0;
        MeshForLiveVertices(ot->mesh, kVisible, [&](MeshVertex* v) {
            const int32_t number = ot->pointCounter++;
            if (auto* slot = MeshSlotGet<int32_t>(ot->pointSlot, &v->head))
                *slot = number;
            WritePoint(ot, v, number);
        });
    }
    AVBUpdateEnd(ot->pointIndices);
    AVBUpdateEnd(ot->pointPositions);
    ot->updateMode = 0;
}

// Rewrites the positions of a line set for one polygon at its stored start.
void RefreshLineSet(MeshOT* ot, PolyVBDesc* set, MeshOTEntry* e, int word, PolyVBuf* gen)
{
    const int32_t* starts = MeshSlotPeek<int32_t>(ot->lineSlot, &e->polygon->head);
    if (starts)
        PVMathVBRegenerate(gen, &set[1], 1, e->polygon, starts[word]);
}

} // namespace

// --- Freeing and refreshes -----------------------------------------------------------------------

void PVMathVariantsFree(MeshOTBin* bin)
{
    Destroy(bin->colorDesc.buffer);
    for (PolyVBDesc& d : bin->cageDesc)
        Destroy(d.buffer);
    for (PolyVBDesc& d : bin->guideDesc)
        Destroy(d.buffer);
    Destroy(bin->flipNormals);
    Destroy(bin->flatDesc.buffer);
    Destroy(bin->flatRefresh);
    PVMathTexFree(bin);
}

void PVMathVariantsFreeShared(MeshOT* ot)
{
    Destroy(ot->pointPositions);
    Destroy(ot->pointIndices);
    ot->pointCounter = 0;
    PVMathUVClientsDrop(ot);
}

void PVMathVariantsRefresh(MeshOT* ot, MeshOTBin* bin, MeshOTEntry* entry)
{
    const int mode = entry ? 1 : 0;
    auto each = [&](auto&& fn) {
        if (entry)
            fn(entry);
        else
            PVMathWalkEntries(bin, fn);
    };
    if (bin->flatDesc.buffer && bin->flatRefresh) {
        AVBUpdateBegin(bin->flatDesc.buffer, mode);
        each([&](MeshOTEntry* e) {
            if (!InCurveSet(e->polygon))
                PVMathVBRegenerate(bin->flatRefresh, &bin->flatDesc, 1, e->polygon, e->vertexStart);
        });
        AVBUpdateEnd(bin->flatDesc.buffer);
    }
    for (int word = 0; word < 2 && ot->lineSlot; ++word) {
        PolyVBDesc* set = word == 0 ? bin->cageDesc : bin->guideDesc;
        if (!set[1].buffer || set[1].vertexCount == 0)
            continue;
        PolyVBuf* gen = PolyVBufCreate(ot->mesh, &set[1], 1);
        AVBUpdateBegin(set[1].buffer, mode);
        each([&](MeshOTEntry* e) { RefreshLineSet(ot, set, e, word, gen); });
        AVBUpdateEnd(set[1].buffer);
        PolyVBufDestroy(gen);
    }
}

void PVMathVBChanged(MeshOT* ot, Mesh* mesh, uint32_t bits)
{
    const bool refresh = (bits & kRefresh) != 0;
    const bool uvEdit = refresh && (bits & kUVEdits);
    // Colours: UV values and interactive UV edits; flipped normals: every
    // position or UV change and every interactive refresh.
    for (int t = 0; t < 2; ++t)
        ForBins(ot->tables[t], [&](MeshOTBin* bin) {
            if ((bits & 0x200) || uvEdit)
                Destroy(bin->colorDesc.buffer);
            Destroy(bin->flipNormals);
            if (!refresh && (bits & (kPositions | 0x200)))
                PVMathTexFree(bin);
        });
    if (refresh) {
        ForBins(ot->tables[1], [&](MeshOTBin* bin) {
            if (uvEdit && bin->texCoords && bin->uvName)
                PVMathTexRefreshCoords(ot, bin, mesh);
            if (GLDisplacement() && PVMathVBBinDisplaced(bin->key))
                PVMathTexDisplace(ot, bin, 0);
        });
        RewritePoints(ot, true);
        if (uvEdit)
            PVMathUVClientsRefresh(ot, mesh, 1);
        return;
    }
    RewritePoints(ot, false);
    PVMathUVClientsRefresh(ot, mesh, 0);
}

void PVMathVariantsDestroy(MeshOT* ot)
{
    PVMathVariantsFreeShared(ot);
    PVMathUVClientsDestroy(ot);
    if (ot->lineSlot)
        XtraFree(ot->lineSlot);
    if (ot->pointSlot)
        XtraFree(ot->pointSlot);
    ot->lineSlot = ot->pointSlot = nullptr;
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

void MeshVBWeightColor(float weight, float* rgb)
{
    Ramp(weight, rgb);
}

AVBuffer* MeshVBValidateColorMap(MeshOT* ot, int table, int, void* binKey, VMap* map)
{
    MeshOTBin* bin = BinOf(ot, table, binKey);
    if (!bin)
        return nullptr;
    if (map != ot->colorMap) {
        ot->colorMap = map;
        DropColours(ot, table);
    }
    if (bin->colorDesc.buffer)
        return bin->colorDesc.buffer;
    return BuildColours(ot, bin);
}

void MeshVBRemoveColorMap(MeshOT* ot, VMap* map)
{
    if (!ot || map != ot->colorMap)
        return;
    DropColours(ot, 0);
    DropColours(ot, 1);
}

int MeshVBValidateCage(MeshOT* ot, void* binKey, int table, AVBuffer** positions, AVBuffer** lines)
{
    return LineSet(ot, binKey, table, true, positions, lines);
}

int MeshVBValidateGuide(MeshOT* ot, void* binKey, int table, AVBuffer** positions, AVBuffer** lines)
{
    return LineSet(ot, binKey, table, false, positions, lines);
}

int MeshVBGetCurves(MeshOT* ot, void* binKey, int table, AVBuffer** positions, AVBuffer** lines)
{
    MeshOTBin* bin = BinOf(ot, table, binKey);
    if (!bin)
        return 0;
    if (positions)
        *positions = bin->curveDesc[1].buffer;
    if (!bin->curveDesc[1].buffer)
        return 0;
    if (lines)
        *lines = bin->curveDesc[0].buffer;
    return 1;
}

AVBuffer* MeshVBValidateFlipNormals(MeshOT* ot, int table, void* binKey)
{
    MeshOTBin* bin = BinOf(ot, table, binKey);
    if (!bin)
        return nullptr;
    return bin->flipNormals ? bin->flipNormals : BuildFlipped(bin);
}

AVBuffer* MeshVBValidateFlatNormals(MeshOT* ot, int table, void* binKey)
{
    MeshOTBin* bin = BinOf(ot, table, binKey);
    if (!bin)
        return nullptr;
    return bin->flatDesc.buffer ? bin->flatDesc.buffer : BuildFlat(ot, bin);
}

void MeshVBGetPoints(MeshOT* ot, AVBuffer** positions, AVBuffer** indices)
{
    if (!ot->pointPositions)
        BuildPoints(ot);
    if (positions)
        *positions = ot->pointPositions;
    if (indices)
        *indices = ot->pointIndices;
}

AVBuffer* MeshVBGetVrtAVB(MeshVertex* vertex, MeshOT* ot, int* index)
{
    if (!ot->pointPositions)
        BuildPoints(ot);
    const int32_t* number = MeshSlotPeek<int32_t>(ot->pointSlot, &vertex->head);
    if (index)
        *index = number ? *number : -1;
    return ot->pointPositions;
}

} // extern "C"
