// pvmath_quad.cpp -- UV and geometry quads of polygons: the kinds "uvQuad"
// and "geoQuad", cutting display triangles into quads, building both kinds
// of quads, the voxel grid over display quads, and subdivision.
//
// Sections: cutting and freeing; the kinds; UV quads; geometry quads;
// subdivision; public functions.
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/xtra.h>

#include <quillon/meshvmap.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathquad.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kEachTriangle = 0x2; // polygon type flag: every triangle is a quad
constexpr uint32_t kInteractive = 0x80;
constexpr uint16_t kQuadMark = 0x4;

MeshMetaKind* s_uvKind;
MeshMetaKind* s_geoKind;

// --- Cutting and freeing ---------------------------------------------------------------------

// The corner numbers (into the triangles' vertices) of each quad of a
// polygon: four per quad; answers the quad count.
int Cut(const uint32_t* triangles, int n, bool eachTriangle, uint32_t (*out)[4])
{
    if (eachTriangle) {
        for (int k = 0; k < n; ++k) {
            const uint32_t* t = &triangles[3 * k];
            out[k][0] = t[0];
            out[k][1] = t[1];
            out[k][2] = t[2];
            out[k][3] = t[2];
        }
        return n;
    }
    int count = 0;
    for (int k = 0; k < n; k += 2, ++count) {
        const uint32_t* t = &triangles[3 * k];
        out[count][0] = t[0];
        out[count][1] = t[1];
        out[count][2] = t[2];
        out[count][3] = k + 1 < n ? triangles[3 * (k + 1)] : t[2];
    }
    return count;
}

int QuadCount(int n, bool eachTriangle)
{
    return eachTriangle ? n : (n + 1) / 2;
}

template <class Q>
Q* AllocQuads(int count)
{
    auto* q = static_cast<Q*>(StdAlloc(sizeof(Q) * static_cast<size_t>(count > 0 ? count : 1)));
    memset(q, 0, sizeof(Q) * static_cast<size_t>(count > 0 ? count : 1));
    return q;
}

template <class Q>
void FreeQuads(Q*& quads, int32_t& count)
{
    if (!quads)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (quads[i].sub)
            FreeHeap(quads[i].sub, sizeof(Q) * static_cast<size_t>(quads[i].subCount));
    FreeHeap(quads, sizeof(Q) * static_cast<size_t>(count > 0 ? count : 1));
    quads = nullptr;
    count = 0;
}

void FreeGrid(MeshGeoQuadSet* set)
{
    if (set->grid)
        USubDestroy(set->grid);
    set->grid = nullptr;
    const size_t n = static_cast<size_t>(set->displayCount);
    if (set->elements)
        FreeHeap(set->elements, sizeof(SSubObj) * (n ? n : 1));
    if (set->elementList)
        FreeHeap(set->elementList, sizeof(SSubObj*) * (n + 1));
    set->elements = nullptr;
    set->elementList = nullptr;
}

void FreeGeo(MeshGeoQuadSet* set)
{
    FreeGrid(set);
    FreeQuads(set->display, set->displayCount);
    FreeQuads(set->generated, set->generatedCount);
}

void FreeUVValue(void* value, void*)
{
    auto* set = static_cast<MeshUVQuadSet*>(value);
    FreeQuads(set->quads, set->count);
}

void FreeGeoValue(void* value, void*)
{
    FreeGeo(static_cast<MeshGeoQuadSet*>(value));
}

// --- The kinds ---------------------------------------------------------------------------------

template <XtraFreeFn Free, class Set>
void* QuadCreate(Mesh* mesh)
{
    return XtraAlloc(kPoly, mesh ? MeshInstRoot(mesh) : nullptr, sizeof(Set), Free, nullptr);
}

void QuadDestroy(void* data)
{
    XtraFree(static_cast<XtraSlot*>(data));
}

template <class Fn>
void ForChanged(Mesh* mesh, uint32_t bits, Fn&& fn)
{
    const bool marked = (bits & kInteractive) && !(bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS));
    MeshForLivePolygons(mesh, marked ? kQuadMark : 0, nullptr, fn);
}

int UVValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* slot = static_cast<XtraSlot*>(data);
    ForChanged(mesh, bits, [&](MeshPolygon* p) {
        auto* set = MeshSlotGet<MeshUVQuadSet>(slot, &p->head);
        if (!set)
            return;
        if (set->count != 0) {
            FreeQuads(set->quads, set->count);
            set->map = nullptr;
        }
        set->mesh = mesh;
    });
    return 1;
}

int GeoValidate(void* data, Mesh* mesh, uint32_t bits)
{
    auto* slot = static_cast<XtraSlot*>(data);
    ForChanged(mesh, bits, [&](MeshPolygon* p) {
        auto* set = MeshSlotGet<MeshGeoQuadSet>(slot, &p->head);
        if (!set)
            return;
        if (set->displayCount != 0 || set->generatedCount != 0)
            FreeGeo(set);
        set->mesh = mesh;
    });
    return 1;
}

const MeshMetaHandlers kUVHandlers = {QuadCreate<FreeUVValue, MeshUVQuadSet>, QuadDestroy, UVValidate,
                                      nullptr, 0};
const MeshMetaHandlers kGeoHandlers = {QuadCreate<FreeGeoValue, MeshGeoQuadSet>, QuadDestroy, GeoValidate,
                                       nullptr, 0};

// A generation over the descriptors for one polygon, its buffers freed at
// the end (or on a failure).
struct OnePolygon
{
    PolyVBDesc* desc;
    int count;
    PolyVBuf* set = nullptr;

    ~OnePolygon()
    {
        if (set) {
            PolyVBufFree(set);
            PolyVBufDestroy(set);
        }
    }
    // Counts the polygon; false when it gives no vertex.
    bool Count(Mesh* mesh, MeshPolygon* polygon)
    {
        set = PolyVBufCreate(mesh, desc, count);
        PolyVBufResetCount(set);
        PolyVBufCountPoly(polygon, set);
        return desc[0].vertexCount > 0;
    }
    void Generate(MeshPolygon* polygon)
    {
        PolyVBufAllocate(set, 0);
        PolyVBufResetCount(set);
        for (int i = 0; i < count; ++i)
            AVBUpdateBegin(desc[i].buffer, 0);
        PolyVBufGenPoly(polygon, set);
        for (int i = 0; i < count; ++i)
            AVBUpdateEnd(desc[i].buffer);
    }
    template <class T>
    const T* Data(int i) const
    {
        return static_cast<const T*>(AVBGetSystemData(desc[i].buffer, nullptr, nullptr, nullptr, nullptr));
    }
};

Mesh* SetMesh(Mesh* stored, MeshPolygon* polygon)
{
    return stored ? stored : polygon->head.mesh;
}

// --- UV quads ----------------------------------------------------------------------------------

void UVBox(MeshUVQuad* q)
{
    q->box[0] = q->box[1] = 1.0f;
    q->box[2] = q->box[3] = 0.0f;
    for (const auto& c : q->corner) {
        q->box[0] = std::min(q->box[0], c[0]);
        q->box[1] = std::min(q->box[1], c[1]);
        q->box[2] = std::max(q->box[2], c[0]);
        q->box[3] = std::max(q->box[3], c[1]);
    }
}

void BuildUV(MeshUVQuadSet* set, MeshPolygon* polygon, VMap* asked)
{
    Mesh* mesh = SetMesh(set->mesh, polygon);
    VMap* map = asked ? VMapFindForMesh(asked, mesh) : nullptr;
    const bool each = (MeshPolygonTypeFlags(polygon) & kEachTriangle) != 0;
    CkptFrame(
        [&] {
            PolyVBDesc desc[2] = {};
            desc[0].kind = POLYVB_MAP;
            desc[0].map = map;
            desc[1].kind = POLYVB_TRIANGLES;
            OnePolygon gen = {map ? desc : desc + 1, map ? 2 : 1};
            if (!gen.Count(mesh, polygon))
                return 0;
            gen.Generate(polygon);
            const int triangles = desc[1].elementCount;
            const uint32_t* tri = gen.Data<uint32_t>(map ? 1 : 0);
            const int count = QuadCount(triangles, each);
            const size_t cornerBytes = sizeof(uint32_t) * 4 * static_cast<size_t>(count + 1);
            auto* corners = static_cast<uint32_t(*)[4]>(StdAlloc(cornerBytes));
            CkptArm2PS(1, StdFreeArm, corners, cornerBytes);
            Cut(tri, triangles, each, corners);
            MeshUVQuad* quads = AllocQuads<MeshUVQuad>(count);
            const float* uv = map ? gen.Data<float>(0) : nullptr;
            const int dimension = map ? VMapDimension(map) : 0;
            for (int k = 0; k < count; ++k) {
                MeshUVQuad& q = quads[k];
                for (int c = 0; c < 4; ++c) {
                    if (uv) {
                        const float* value = &uv[static_cast<size_t>(dimension) * corners[k][c]];
                        q.corner[c][0] = value[0];
                        q.corner[c][1] = 1.0f - (dimension > 1 ? value[1] : 0.0f);
                    } else {
                        q.corner[c][0] = 0.0f;
                        q.corner[c][1] = 1.0f;
                    }
                }
                UVBox(&q);
            }
            set->quads = quads;
            set->count = count;
            return 0;
        },
        [] { return 0; });
}

// --- Geometry quads ----------------------------------------------------------------------------

void Normalize(float* v)
{
    VNormalizeF(v);
}

void GeoBox(MeshGeoQuad* q, float start)
{
    for (int k = 0; k < 3; ++k) {
        q->box[k] = start;
        q->box[k + 3] = -start;
    }
    for (const auto& p : q->position)
        for (int k = 0; k < 3; ++k) {
            q->box[k] = std::min(q->box[k], p[k]);
            q->box[k + 3] = std::max(q->box[k + 3], p[k]);
        }
}

// Fills the quads from per-vertex positions, normals and (optional) six
// tangent floats; answers the count.
MeshGeoQuad* FillGeo(const uint32_t* tri, int triangles, bool each, const float* positions,
                     const float* normals, const float* tangents, int* count)
{
    const int n = QuadCount(triangles, each);
    const size_t cornerBytes = sizeof(uint32_t) * 4 * static_cast<size_t>(n + 1);
    auto* corners = static_cast<uint32_t(*)[4]>(StdAlloc(cornerBytes));
    MeshGeoQuad* quads = CkptInner<MeshGeoQuad*>(nullptr, [&] {
        CkptArm2PS(1, StdFreeArm, corners, cornerBytes);
        Cut(tri, triangles, each, corners);
        MeshGeoQuad* q = AllocQuads<MeshGeoQuad>(n);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 4; ++c) {
                const size_t v = corners[k][c];
                memcpy(q[k].position[c], &positions[3 * v], sizeof(float) * 3);
                if (normals)
                    memcpy(q[k].normal[c], &normals[3 * v], sizeof(float) * 3);
                if (tangents) {
                    memcpy(q[k].tangentU[c], &tangents[6 * v], sizeof(float) * 3);
                    memcpy(q[k].tangentV[c], &tangents[6 * v + 3], sizeof(float) * 3);
                    Normalize(q[k].tangentU[c]);
                    Normalize(q[k].tangentV[c]);
                }
            }
        for (int k = 0; k < n; ++k)
            GeoBox(&q[k], 1e24f);
        return q;
    });
    *count = quads ? n : 0;
    return quads;
}

// The polygon's tangents in its display layout: dP/du and dP/dv per vertex,
// six floats each (from the mesh's UV derivatives).
void BuildGenerated(MeshGeoQuadSet* set, MeshPolygon* polygon, VMap* map)
{
    Mesh* mesh = SetMesh(set->mesh, polygon);
    const bool each = (MeshPolygonTypeFlags(polygon) & kEachTriangle) != 0;
    CkptFrame(
        [&] {
            PVMathDerivSource source = {
                map ? MeshUVDerivValidate(mesh) : nullptr, map ? VMapFindForMesh(map, mesh) : nullptr, {}};
            PolyVBDesc desc[4] = {};
            desc[0].kind = POLYVB_POSITIONS;
            desc[1].kind = POLYVB_NORMALS;
            desc[2].kind = POLYVB_TRIANGLES;
            desc[3].kind = POLYVB_VALUES;
            desc[3].width = 6;
            desc[3].value = PVMathDerivValue;
            desc[3].userData = &source;
            OnePolygon gen = {desc, map ? 4 : 3};
            if (!gen.Count(mesh, polygon))
                return 0;
            gen.Generate(polygon);
            // The subdivision surfaces write their smoothed edge values
            // into the normals.
            PVMathSubdivHooks()->smoothEdge(gen.set, polygon, desc[1].buffer, 0);
            set->generated =
                FillGeo(gen.Data<uint32_t>(2), desc[2].elementCount, each, gen.Data<float>(0),
                        gen.Data<float>(1), map ? gen.Data<float>(3) : nullptr, &set->generatedCount);
            return 0;
        },
        [] { return 0; });
}

void BuildDisplay(MeshGeoQuadSet* set, MeshPolygon* polygon, VMap* map)
{
    Mesh* mesh = SetMesh(set->mesh, polygon);
    const bool each = (MeshPolygonTypeFlags(polygon) & kEachTriangle) != 0;
    CkptFrame(
        [&] {
            float* normals = nullptr;
            float* tangents = nullptr;
            uint32_t* tri = nullptr;
            int triangles = 0;
            float* positions = MeshVBGetPolyVrts(polygon, mesh, &normals, &tri, map, nullptr,
                                                 map ? &tangents : nullptr, &triangles, nullptr);
            if (!positions || triangles <= 0)
                return 0;
            set->display = FillGeo(tri, triangles, each, positions, normals, map ? tangents : nullptr,
                                   &set->displayCount);
            return 0;
        },
        [] { return 0; });
}

USub* BuildGrid(MeshGeoQuadSet* set)
{
    if (set->grid || set->displayCount == 0)
        return set->grid;
    const size_t n = static_cast<size_t>(set->displayCount);
    CkptFrame(
        [&] {
            set->elements = static_cast<SSubObj*>(StdAlloc(sizeof(SSubObj) * n));
            set->elementList = static_cast<SSubObj**>(StdAlloc(sizeof(SSubObj*) * (n + 1)));
            for (size_t i = 0; i < n; ++i) {
                memcpy(set->elements[i].box, set->display[i].box, sizeof(float) * 6);
                set->elements[i].prim = reinterpret_cast<PrimObj*>(&set->display[i]);
                set->elementList[i] = &set->elements[i];
            }
            set->elementList[n] = nullptr;
            set->grid = USubCreate(set->elementList);
            return 0;
        },
        [&] {
            FreeGrid(set);
            return 0;
        });
    return set->grid;
}

// --- Subdivision -------------------------------------------------------------------------------

// Bilinear blend of four corner vectors of `width` floats.
void Bilinear(const float* p0, const float* p1, const float* p2, const float* p3, float s, float t, int width,
              float* out)
{
    for (int k = 0; k < width; ++k)
        out[k] = (p0[k] * (1.0f - s) + p1[k] * s) * (1.0f - t) + (p2[k] * s + p3[k] * (1.0f - s)) * t;
}

// The n x n sub-quads: blend(corners, s, t, out corner) writes one corner.
template <class Q, class Blend>
void Subdivide(Q* quad, int n, Blend&& blend)
{
    if (n < 1)
        return;
    const int32_t total = n * n;
    if (quad->sub && quad->subCount == total)
        return;
    if (quad->sub)
        FreeHeap(quad->sub, sizeof(Q) * static_cast<size_t>(quad->subCount));
    quad->sub = nullptr;
    quad->subCount = 0;
    Q* sub = CkptFrame([&] { return static_cast<Q*>(StdAlloc(sizeof(Q) * static_cast<size_t>(total))); },
                       []() -> Q* { return nullptr; });
    if (!sub)
        return;
    memset(sub, 0, sizeof(Q) * static_cast<size_t>(total));
    const float step = 1.0f / static_cast<float>(n);
    float t = 0.0f;
    for (int i = 0; i < n; ++i, t += step) {
        float s = 0.0f;
        for (int j = 0; j < n; ++j, s += step) {
            Q& q = sub[i * n + j];
            blend(q, 0, s, t);
            blend(q, 1, s + step, t);
            blend(q, 2, s + step, t + step);
            blend(q, 3, s, t + step);
        }
    }
    quad->sub = sub;
    quad->subCount = total;
}

} // namespace

const MeshMetaHandlers* PVMathQuadHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "uvQuad") == 0) {
        *variable = &s_uvKind;
        return &kUVHandlers;
    }
    if (strcmp(name, "geoQuad") == 0) {
        *variable = &s_geoKind;
        return &kGeoHandlers;
    }
    return nullptr;
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

MeshQuadData* MeshUVQuadValidate(Mesh* mesh)
{
    return static_cast<MeshQuadData*>(MeshMetaValidate(s_uvKind, mesh));
}

MeshUVQuad* MeshPolyUVQuads(MeshQuadData* data, MeshPolygon* polygon, VMap* uvMap, int* count)
{
    auto* set = data ? MeshSlotGet<MeshUVQuadSet>(data, &polygon->head) : nullptr;
    if (count)
        *count = 0;
    if (!set)
        return nullptr;
    if (set->map == uvMap && set->count > 0) {
        if (count)
            *count = set->count;
        return set->quads;
    }
    if (set->map != uvMap) {
        FreeQuads(set->quads, set->count);
        set->map = uvMap;
    }
    if (set->count == 0)
        BuildUV(set, polygon, uvMap);
    if (count)
        *count = set->count;
    return set->quads;
}

int MeshPolyUVQuadsByMesh(void)
{
    return 0;
}

void MeshPolyUVQuadsFree(void) {}

void ImageUVQuadSubdivide(MeshUVQuad* quad, int n)
{
    Subdivide(quad, n, [&](MeshUVQuad& q, int corner, float s, float t) {
        Bilinear(quad->corner[0], quad->corner[1], quad->corner[2], quad->corner[3], s, t, 2,
                 q.corner[corner]);
        if (corner == 3)
            UVBox(&q);
    });
}

MeshQuadData* MeshGeoQuadValidate(Mesh* mesh)
{
    return static_cast<MeshQuadData*>(MeshMetaValidate(s_geoKind, mesh));
}

MeshGeoQuad* MeshPolyGeoQuads(MeshQuadData* data, MeshPolygon* polygon, VMap* map, int fromDisplay,
                              int* count, USub** grid)
{
    auto* set = data ? MeshSlotGet<MeshGeoQuadSet>(data, &polygon->head) : nullptr;
    if (count)
        *count = 0;
    if (grid)
        *grid = nullptr;
    if (!set)
        return nullptr;
    if (set->map != map) {
        FreeGeo(set);
        set->map = map;
    }
    if (fromDisplay && set->displayCount == 0)
        BuildDisplay(set, polygon, map);
    if (!fromDisplay && set->generatedCount == 0)
        BuildGenerated(set, polygon, map);
    if (grid)
        *grid = BuildGrid(set);
    if (count)
        *count = fromDisplay ? set->displayCount : set->generatedCount;
    return fromDisplay ? set->display : set->generated;
}

void GeoQuadSubdivide(MeshGeoQuad* quad, int n)
{
    Subdivide(quad, n, [&](MeshGeoQuad& q, int corner, float s, float t) {
        Bilinear(quad->position[0], quad->position[1], quad->position[2], quad->position[3], s, t, 3,
                 q.position[corner]);
        Bilinear(quad->normal[0], quad->normal[1], quad->normal[2], quad->normal[3], s, t, 3,
                 q.normal[corner]);
        Bilinear(quad->tangentU[0], quad->tangentU[1], quad->tangentU[2], quad->tangentU[3], s, t, 3,
                 q.tangentU[corner]);
        Bilinear(quad->tangentV[0], quad->tangentV[1], quad->tangentV[2], quad->tangentV[3], s, t, 3,
                 q.tangentV[corner]);
        if (corner == 3)
            GeoBox(&q, 1e24f);
    });
}

} // extern "C"
