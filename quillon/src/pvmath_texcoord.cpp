// pvmath_texcoord.cpp -- texture coordinates and tangents of display bins,
// and displacement in display.
//
// Sections: helpers; tangents; displacing one polygon; the build; the
// refreshes; public functions.
//
// Coordinates are written at each polygon's vertex start in the bin's
// layout; the UV functions work in place. Displacement always starts from
// the bin's undisplaced base copies, so it never accumulates.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/scan.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathsample.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kFrameWanted = 0x1;
constexpr uint32_t kDisplaced = 0x6;
constexpr uint32_t kTangents = 0x7;
constexpr uint32_t kBezier = ZT_ID4('B', 'E', 'Z', 'R');
constexpr uint32_t kCurve = ZT_ID4('C', 'U', 'R', 'V');

// --- Helpers -----------------------------------------------------------------------------------

void Destroy(AVBuffer*& buffer)
{
    PVMathDestroy(buffer);
}

void FreeName(MeshOTBin* bin)
{
    if (bin->uvName)
        FreeHeap(bin->uvName, strlen(bin->uvName) + 1);
    bin->uvName = nullptr;
}

void CopyName(MeshOTBin* bin, const char* name)
{
    const size_t size = strlen(name) + 1;
    bin->uvName = static_cast<char*>(StdAlloc(size));
    memcpy(bin->uvName, name, size);
}

// The first 'TXUV' map of the mesh whose public name is exactly the name.
VMap* MapByName(Mesh* mesh, const char* name)
{
    if (!name)
        return nullptr;
    const uint32_t codes[] = {VMAP_TEXTURE, 0};
    OrdArray list = {};
    VMap* found = nullptr;
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* l) { OrdFree(static_cast<OrdArray*>(l)); }, &list);
        VMapGetList(&list, mesh, codes);
        for (uint32_t i = 0; i < list.count && !found; ++i) {
            auto* map = static_cast<VMap*>(list.items[i]);
            const char* public_name = VMapPublicName(map);
            if (public_name && strcmp(public_name, name) == 0)
                found = map;
        }
    });
    return found;
}

bool Skipped(const MeshPolygon* p)
{
    const uint32_t code = p->type ? p->type->code : 0;
    return code == kBezier || code == kCurve || p->vertexCount < 3
        || (p->head.marks & MESHVB_CURVE_MARK) != 0;
}

template <class T>
void Read(AVBuffer* buffer, int first, int count, int components, T* out)
{
    PVMathReadBuffer(buffer, first, count, components, out);
}

// A system buffer's data, read while the buffer is being updated.
template <class T>
T* Data(AVBuffer* buffer)
{
    return static_cast<T*>(AVBGetSystemData(buffer, nullptr, nullptr, nullptr, nullptr));
}

// --- Tangents ------------------------------------------------------------------------------------

// One walk's tangent generation: a six-float buffer for the bin's largest
// polygon and a generator over it, made once for the walk.
struct TangentPass
{
    MeshOT* ot;
    MeshOTBin* bin;
    bool accumulate;
    double sums[2] = {0.0, 0.0};
    PVMathDerivSource source = {};
    PolyVBDesc desc = {};
    PolyVBuf* gen = nullptr;
    int room = 0;

    TangentPass(MeshOT* o, MeshOTBin* b, VMap* map, bool accumulating)
        : ot(o)
        , bin(b)
        , accumulate(accumulating)
    {
        source.derivatives = map ? MeshUVDerivValidate(ot->mesh) : nullptr;
        source.map = map;
        room = static_cast<int>(std::max<uint32_t>(bin->largestVertices, 1));
        desc.kind = POLYVB_VALUES;
        desc.width = 6;
        desc.value = PVMathDerivValue;
        desc.userData = &source;
        desc.buffer = AVBCreateV(0, room, 6, nullptr);
        gen = PolyVBufCreate(ot->mesh, &desc, 1);
    }
    ~TangentPass()
    {
        PVMathDestroy(gen);
        PVMathDestroy(desc.buffer);
    }
    TangentPass(const TangentPass&) = delete;
    TangentPass& operator=(const TangentPass&) = delete;
};

// Writes unit dP/du and dP/dv of the polygon's n display vertices at its
// vertex start; accumulating adds its first vertex's lengths to the sums.
void PolygonTangents(TangentPass& pass, MeshOTEntry* e, int n)
{
    MeshOTBin* bin = pass.bin;
    if (n <= 0 || n > pass.room || !bin->tangentFrame[0] || !pass.gen)
        return;
    PolyVBufResetCount(pass.gen);
    AVBUpdateBegin(pass.desc.buffer, 0);
    PolyVBufGenPoly(e->polygon, pass.gen);
    AVBUpdateEnd(pass.desc.buffer);
    const float* d = Data<float>(pass.desc.buffer);
    const int written = std::min(pass.desc.vertexCount, n);
    if (pass.accumulate && written > 0) {
        const double lu = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double lv = sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]);
        const double mean =
            bin->tangentSamples ? 0.5 * (pass.sums[0] + pass.sums[1]) / bin->tangentSamples : 0.0;
        if (lu != 0.0 && lv != 0.0
            && (bin->tangentSamples == 0 || (lu <= 10.0 * mean && lv <= 10.0 * mean))) {
            pass.sums[0] += lu;
            pass.sums[1] += lv;
            ++bin->tangentSamples;
        }
    }
    for (int k = 0; k < written; ++k)
        for (int side = 0; side < 2; ++side) {
            float v[3] = {d[6 * k + 3 * side], d[6 * k + 3 * side + 1], d[6 * k + 3 * side + 2]};
            const float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (float& c : v)
                c = l > 0.0f ? c / l : 0.0f;
            AVBSet(bin->tangentFrame[side], e->vertexStart + k, v, sizeof v);
        }
}

void FinishAverages(MeshOTBin* bin, const TangentPass& pass)
{
    if (bin->tangentSamples > 0) {
        bin->tangentLength[0] = static_cast<float>(pass.sums[0] / bin->tangentSamples);
        bin->tangentLength[1] = static_cast<float>(pass.sums[1] / bin->tangentSamples);
    }
}

void MakeTangentBuffers(MeshOTBin* bin)
{
    Destroy(bin->tangentFrame[0]);
    Destroy(bin->tangentFrame[1]);
    bin->tangentFrame[0] = AVBCreateV(0, bin->vertexCount, 3, nullptr);
    bin->tangentFrame[1] = AVBCreateV(0, bin->vertexCount, 3, nullptr);
    bin->tangentSamples = 0;
    bin->tangentLength[0] = bin->tangentLength[1] = 0.0f;
}

void ConvertTangents(MeshOTBin* bin)
{
    if (MeshVBGetAVBType() != 1)
        return;
    for (int side = 0; side < 2; ++side)
        if (AVBuffer* converted = PVMathVBCopyBuffer(bin->tangentFrame[side], 1)) {
            AVBDestroy(bin->tangentFrame[side]);
            bin->tangentFrame[side] = converted;
        }
}

// The count of a polygon's display vertices.
int CountVertices(PolyVBuf* counter, PolyVBDesc* desc, MeshPolygon* p)
{
    PolyVBufResetCount(counter);
    PolyVBufCountPoly(p, counter);
    return desc->vertexCount;
}

void BuildTangents(MeshOT* ot, MeshOTBin* bin)
{
    const bool wanted = (bin->texFlags & kDisplaced) || MeshUVDerivativeClientCount() != 0;
    if (!wanted || bin->vertexCount <= 0 || bin->tangentFrame[0])
        return;
    MakeTangentBuffers(bin);
    TangentPass pass(ot, bin, MapByName(ot->mesh, bin->uvName), true);
    PolyVBDesc desc = {};
    desc.kind = POLYVB_POSITIONS;
    PolyVBuf* counter = PolyVBufCreate(ot->mesh, &desc, 1);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, counter);
        AVBUpdateBegin(bin->tangentFrame[0], 0);
        AVBUpdateBegin(bin->tangentFrame[1], 0);
        PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
            if ((e->polygon->head.marks & MESHVB_CURVE_MARK) != 0)
                return;
            PolygonTangents(pass, e, CountVertices(counter, &desc, e->polygon));
        });
        AVBUpdateEnd(bin->tangentFrame[1]);
        AVBUpdateEnd(bin->tangentFrame[0]);
    });
    if (bin->texFlags & kTangents)
        FinishAverages(bin, pass);
    ConvertTangents(bin);
}

// --- Displacing one polygon ------------------------------------------------------------------------

double BinQuery(MeshOTBin* bin)
{
    MeshVBDispFn fn = PVMathVBDispFunc();
    if (!fn)
        return 0.0;
    MeshDispSample sample = {};
    sample.bin = bin->key;
    sample.mode = 1;
    sample.maxDisplacement = 0.0;
    fn(bin->textureValue, &sample, bin->texFlags);
    return sample.maxDisplacement;
}

// Per-vertex arrays of the largest polygon, sized once per pass.
struct DisplaceScratch
{
    std::vector<float> positions, normals, uv, tangentU, tangentV, base;
    AVBuffer* triangles = nullptr; // six triangles per vertex of the largest polygon
    PolyVBDesc triangleDesc = {};
    PolyVBuf* triangleGen = nullptr;

    DisplaceScratch(Mesh* mesh, int room)
    {
        const size_t n = static_cast<size_t>(std::max(room, 1));
        positions.resize(3 * n);
        normals.resize(3 * n);
        uv.resize(2 * n);
        tangentU.resize(3 * n);
        tangentV.resize(3 * n);
        base.resize(3 * n);
        triangleDesc.kind = POLYVB_TRIANGLES;
        triangles = AVBCreateI(0, 6 * static_cast<int>(n), 3, nullptr);
        triangleDesc.buffer = triangles;
        triangleGen = PolyVBufCreate(mesh, &triangleDesc, 1);
    }
    ~DisplaceScratch()
    {
        if (triangleGen)
            PolyVBufDestroy(triangleGen);
        if (triangles)
            AVBDestroy(triangles);
    }
    DisplaceScratch(const DisplaceScratch&) = delete;
    DisplaceScratch& operator=(const DisplaceScratch&) = delete;
};

// Displaces the polygon's n display vertices from the base copies into the
// bin's position and normal buffers; refresh: normals always recomputed.
void DisplacePolygon(MeshOTBin* bin, MeshOTEntry* e, int n, DisplaceScratch& s, bool refresh)
{
    MeshVBDispFn fn = PVMathVBDispFunc();
    AVBuffer* positions = PVMathVBMainBuffer(bin, POLYVB_POSITIONS);
    AVBuffer* normals = PVMathVBMainBuffer(bin, POLYVB_NORMALS);
    if (!fn || !positions || n <= 0 || !bin->basePositions || !bin->texCoords)
        return;
    const int start = e->vertexStart;
    Read(bin->basePositions, start, n, 3, s.positions.data());
    if (bin->baseNormals)
        Read(bin->baseNormals, start, n, 3, s.normals.data());
    else
        std::fill(s.normals.begin(), s.normals.end(), 0.0f);
    Read(bin->texCoords, start, n, 2, s.uv.data());
    if (bin->tangentFrame[0]) {
        Read(bin->tangentFrame[0], start, n, 3, s.tangentU.data());
        Read(bin->tangentFrame[1], start, n, 3, s.tangentV.data());
    }
    bool displaced = false;
    for (int k = 0; k < n; ++k) {
        MeshDispSample sample = {};
        sample.bin = bin->key;
        sample.position = &s.positions[3 * static_cast<size_t>(k)];
        sample.normal = &s.normals[3 * static_cast<size_t>(k)];
        sample.uv = &s.uv[2 * static_cast<size_t>(k)];
        sample.tangentU = &s.tangentU[3 * static_cast<size_t>(k)];
        sample.tangentV = &s.tangentV[3 * static_cast<size_t>(k)];
        sample.mode = 0;
        float* own = sample.position;
        if (!fn(bin->textureValue, &sample, bin->texFlags))
            continue;
        displaced = true;
        const float p[3] = {sample.position[0], sample.position[1], sample.position[2]};
        for (int a = 0; a < 3; ++a) {
            if (p[a] < e->box[a])
                e->box[a] = p[a];
            else
                e->box[a + 3] = std::max(e->box[a + 3], p[a]);
            own[a] = p[a];
            s.normals[3 * static_cast<size_t>(k) + static_cast<size_t>(a)] = 0.0f;
        }
    }
    if (displaced || refresh) {
        // Face normals of the polygon's triangles, numbered from its first vertex.
        PolyVBufResetCount(s.triangleGen);
        AVBUpdateBegin(s.triangles, 0);
        PolyVBufGenPoly(e->polygon, s.triangleGen);
        AVBUpdateEnd(s.triangles);
        const int count = s.triangleDesc.elementCount;
        const uint32_t* tri = Data<uint32_t>(s.triangles);
        for (int t = 0; t < count; ++t) {
            const uint32_t* c = &tri[3 * t];
            if (c[0] >= static_cast<uint32_t>(n) || c[1] >= static_cast<uint32_t>(n)
                || c[2] >= static_cast<uint32_t>(n))
                continue;
            const float* p0 = &s.positions[3 * c[0]];
            const float* p1 = &s.positions[3 * c[1]];
            const float* p2 = &s.positions[3 * c[2]];
            const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]};
            for (int k = 0; k < 3; ++k)
                for (int a2 = 0; a2 < 3; ++a2)
                    s.normals[3 * c[k] + static_cast<uint32_t>(a2)] += f[a2];
        }
        for (int k = 0; k < n; ++k) {
            float* v = &s.normals[3 * static_cast<size_t>(k)];
            const float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (l > 0.0f)
                for (int a = 0; a < 3; ++a)
                    v[a] /= l;
        }
    }
    AVBUpdateBegin(positions, 1);
    AVBSet(positions, start, s.positions.data(),
           static_cast<int>(sizeof(float) * 3 * static_cast<size_t>(n)));
    AVBUpdateEnd(positions);
    if (normals) {
        AVBUpdateBegin(normals, 1);
        AVBSet(normals, start, s.normals.data(),
               static_cast<int>(sizeof(float) * 3 * static_cast<size_t>(n)));
        AVBUpdateEnd(normals);
    }
}

// --- The build ---------------------------------------------------------------------------------------

void BuildFromMap(MeshOT* ot, MeshOTBin* bin, VMap* map)
{
    Mesh* mesh = ot->mesh;
    bin->texCoords = AVBCreateV(MeshVBGetAVBType(), bin->vertexCount, 2, nullptr);
    PolyVBDesc desc = {};
    desc.kind = POLYVB_MAP;
    desc.map = map;
    desc.buffer = bin->texCoords;
    const bool tangents = (bin->texFlags & kTangents) != 0;
    const bool displacing = (bin->texFlags & kDisplaced) && bin->basePositions && GLDisplacement();
    if (tangents)
        MakeTangentBuffers(bin);
    if (bin->texFlags & kDisplaced)
        bin->maxDisplacement = BinQuery(bin);
    MeshVBUVTransformFn transform = PVMathVBTransformFunc();
    DisplaceScratch scratch(mesh, static_cast<int>(bin->largestVertices));
    std::optional<TangentPass> pass;
    if (tangents)
        pass.emplace(ot, bin, map, true);
    PolyVBuf* gen = PolyVBufCreate(mesh, &desc, 1);
    bin->texGenerator = gen;
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, gen);
        PolyVBufResetCount(gen);
        std::vector<float> pair;
        PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
            if (Skipped(e->polygon))
                return;
            desc.vertexCount = e->vertexStart;
            AVBUpdateBegin(bin->texCoords, 1);
            PolyVBufGenPoly(e->polygon, gen);
            AVBUpdateEnd(bin->texCoords);
            const int n = desc.vertexCount - e->vertexStart;
            if (n <= 0) {
                DBLprintf(1, "OTAVB_TexCoordEnumerate(): PolyVBufGenPoly generated no vertices !\n");
                return;
            }
            if (transform) {
                pair.resize(2 * static_cast<size_t>(n));
                Read(bin->texCoords, e->vertexStart, n, 2, pair.data());
                for (int k = 0; k < n; ++k)
                    transform(bin->uvData, &pair[2 * static_cast<size_t>(k)]);
                AVBUpdateBegin(bin->texCoords, 1);
                AVBSet(bin->texCoords, e->vertexStart, pair.data(),
                       static_cast<int>(sizeof(float) * pair.size()));
                AVBUpdateEnd(bin->texCoords);
            }
            if (pass)
                PolygonTangents(*pass, e, n);
            if (displacing)
                DisplacePolygon(bin, e, n, scratch, false);
        });
    });
    bin->texGenerator = nullptr;
    if (pass)
        FinishAverages(bin, *pass);
    ConvertTangents(bin);
    if (displacing) {
        MeshOTTableBounds(ot, 1);
        HashCursor cursor;
        for (void* b = HashIterate(ot->tables[1], &cursor, nullptr); b;
             b = HashIterate(ot->tables[1], &cursor, b))
            PVMathCellBoxes(static_cast<MeshOTBin*>(b)->root);
    }
}

void BuildProjected(MeshOT* ot, MeshOTBin* bin)
{
    Mesh* mesh = ot->mesh;
    bin->texCoords = AVBCreateV(MeshVBGetAVBType(), bin->vertexCount, 2, nullptr);
    if ((bin->texFlags & kTangents) && ((bin->texFlags & kDisplaced) || MeshUVDerivativeClientCount()))
        BuildTangents(ot, bin);
    MeshVBUVProjectFn project = PVMathVBProjectFunc();
    const int room = static_cast<int>(std::max<uint32_t>(bin->largestVertices, 1));
    PolyVBDesc desc[2] = {};
    desc[0].kind = POLYVB_POSITIONS;
    desc[1].kind = POLYVB_NORMALS;
    desc[0].buffer = AVBCreateV(0, room, 3, nullptr);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* b) { AVBDestroy(static_cast<AVBuffer*>(b)); }, desc[0].buffer);
        desc[1].buffer = AVBCreateV(0, room, 3, nullptr);
        CkptArm1(
            1, [](void* b) { AVBDestroy(static_cast<AVBuffer*>(b)); }, desc[1].buffer);
        PolyVBuf* gen = PolyVBufCreate(mesh, desc, 2);
        CkptArm1(
            1, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, gen);
        PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
            MeshPolygon* p = e->polygon;
            if (Skipped(p))
                return;
            PolyVBufResetCount(gen);
            AVBUpdateBegin(desc[0].buffer, 0);
            AVBUpdateBegin(desc[1].buffer, 0);
            PolyVBufGenPoly(p, gen);
            AVBUpdateEnd(desc[1].buffer);
            AVBUpdateEnd(desc[0].buffer);
            const int n = std::min(desc[0].vertexCount, room);
            double normal[3] = {0.0, 0.0, 0.0};
            if (!PVMathFirstCornerNormal(mesh, p->vertexList, p->vertexCount, normal))
                normal[0] = normal[1] = normal[2] = 0.0;
            const float polygonNormal[3] = {static_cast<float>(normal[0]), static_cast<float>(normal[1]),
                                            static_cast<float>(normal[2])};
            const float* positions = Data<float>(desc[0].buffer);
            const float* normals = Data<float>(desc[1].buffer);
            AVBUpdateBegin(bin->texCoords, 1);
            for (int k = 0; k < n; ++k) {
                float uv[2] = {0.0f, 0.0f};
                if (project)
                    project(bin->uvData, &positions[3 * k], &normals[3 * k], polygonNormal, uv,
                            bin->textureValue2);
                AVBSet(bin->texCoords, e->vertexStart + k, uv, sizeof uv);
            }
            AVBUpdateEnd(bin->texCoords);
        });
    });
}

void Build(MeshOT* ot, MeshOTBin* bin)
{
    if (bin->vertexCount <= 0)
        return;
    CkptInnerVoid([&] {
        if (VMap* map = MapByName(ot->mesh, bin->uvName))
            BuildFromMap(ot, bin, map);
        else
            BuildProjected(ot, bin);
    });
}

} // namespace

// --- The refreshes -------------------------------------------------------------------------------

void PVMathTexFree(MeshOTBin* bin)
{
    Destroy(bin->tangentFrame[0]);
    Destroy(bin->tangentFrame[1]);
    bin->tangentFrame[2] = nullptr;
    Destroy(bin->texCoords);
}

void PVMathTexDestroy(MeshOTBin* bin)
{
    PVMathTexFree(bin);
    FreeName(bin);
}

void PVMathTexRefreshCoords(MeshOT* ot, MeshOTBin* bin, Mesh* mesh)
{
    VMap* map = MapByName(mesh, bin->uvName);
    if (!map) {
        Destroy(bin->texCoords);
        return;
    }
    PolyVBDesc desc = {};
    desc.kind = POLYVB_MAP;
    desc.map = map;
    desc.buffer = bin->texCoords;
    PolyVBuf* gen = PolyVBufCreate(mesh, &desc, 1);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, gen);
        AVBUpdateBegin(bin->texCoords, 1);
        MeshForLivePolygons(mesh, MESH_MARK_DELTA | (MESH_MARK_HIDE << 16), nullptr, [&](MeshPolygon* p) {
            MeshOTEntry* e = PVMathVBEntry(ot, p);
            if (!e || e->bin != bin || Skipped(p))
                return;
            PVMathVBRegenerate(gen, &desc, 1, p, e->vertexStart);
        });
        AVBUpdateEnd(bin->texCoords);
    });
}

void PVMathTexDisplace(MeshOT* ot, MeshOTBin* bin, int all)
{
    Mesh* mesh = ot->mesh;
    if (bin->vertexCount <= 0 || !MapByName(mesh, bin->uvName) || !(bin->texFlags & kTangents)
        || !((bin->texFlags & kDisplaced) || MeshUVDerivativeClientCount()) || !bin->texCoords)
        return;
    BuildTangents(ot, bin);
    const bool displacing = (bin->texFlags & kDisplaced) != 0;
    const int room = static_cast<int>(std::max<uint32_t>(bin->largestVertices, 1));
    DisplaceScratch scratch(mesh, room);
    PolyVBDesc count = {};
    count.kind = POLYVB_POSITIONS;
    count.buffer = bin->basePositions;
    PolyVBuf* counter = PolyVBufCreate(mesh, &count, 1);
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* g) { PolyVBufDestroy(static_cast<PolyVBuf*>(g)); }, counter);
        if (displacing)
            bin->maxDisplacement = std::max(bin->maxDisplacement, BinQuery(bin));
        TangentPass pass(ot, bin, MapByName(mesh, bin->uvName), false);
        const uint32_t mode = (all ? 0u : static_cast<uint32_t>(MESH_MARK_DELTA)) | (MESH_MARK_HIDE << 16);
        MeshForLivePolygons(mesh, mode, nullptr, [&](MeshPolygon* p) {
            MeshOTEntry* e = PVMathVBEntry(ot, p);
            if (!e || e->bin != bin || Skipped(p))
                return;
            const int n = std::min(CountVertices(counter, &count, p), room);
            if (bin->tangentFrame[0]) {
                AVBUpdateBegin(bin->tangentFrame[0], 1);
                AVBUpdateBegin(bin->tangentFrame[1], 1);
                PolygonTangents(pass, e, n);
                AVBUpdateEnd(bin->tangentFrame[1]);
                AVBUpdateEnd(bin->tangentFrame[0]);
            }
            if (displacing)
                DisplacePolygon(bin, e, n, scratch, true);
        });
    });
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

AVBuffer* MeshVBValidateTexInfo(MeshOT* ot, void* binKey, uint32_t textureValue, AVBuffer*** frame,
                                float* lengths, uint32_t textureValue2, uint32_t flags, uint32_t uvData,
                                const char* uvName, uint32_t key1, uint32_t key2)
{
    MeshOTBin* bin = ot ? PVMathFindBin(ot->tables[1], binKey) : nullptr;
    if (!bin)
        return nullptr;
    bin->uvData = uvData;
    const MeshBinDisplayHooks* hooks = PVMathVBHooks();
    uint32_t word = 0;
    int valid = 1;
    if (hooks && hooks->tcData)
        hooks->tcData(binKey, &word, &valid);
    // Kept only for the exact map name (or, without names, the same keys).
    bool keep;
    if (bin->uvName) {
        keep = uvName && strcmp(bin->uvName, uvName) == 0;
        if (!keep) {
            FreeName(bin);
            if (uvName)
                CopyName(bin, uvName);
        }
    } else if (uvName) {
        CopyName(bin, uvName);
        keep = false;
    } else {
        keep = bin->keys[0] == key1 && bin->keys[1] == key2;
        bin->keys[0] = key1;
        bin->keys[1] = key2;
    }
    if (!valid)
        keep = false;
    bin->textureValue = textureValue;
    bin->textureValue2 = textureValue2;
    bin->texFlags = flags;
    if (!keep) {
        PVMathTexFree(bin);
        Build(ot, bin);
    } else if (!bin->texCoords) {
        Build(ot, bin);
    } else if ((flags & kTangents) && !bin->tangentFrame[0]) {
        BuildTangents(ot, bin);
    }
    if ((flags & kFrameWanted) && frame) {
        bin->tangentFrame[2] = bin->shadingNormals;
        *frame = bin->tangentFrame;
    }
    if (lengths) {
        lengths[0] = bin->tangentLength[0];
        lengths[1] = bin->tangentLength[1];
    }
    if (hooks && hooks->setTCData)
        hooks->setTCData(binKey, word);
    return bin->texCoords;
}

void MeshVBDisplaceBin(MeshOT* ot, void* binKey, int all)
{
    if (MeshOTBin* bin = ot ? PVMathFindBin(ot->tables[1], binKey) : nullptr)
        PVMathTexDisplace(ot, bin, all);
}

} // extern "C"
