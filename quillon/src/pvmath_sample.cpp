// pvmath_sample.cpp -- sample meshes, the displacement switch and the UV
// distortion colouring.
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geomdist.h>
#include <sollum/xtra.h>

#include <quillon/meshdelta.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathsample.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

struct Sample
{
    Mesh* mesh;
    const char* name;
};

std::vector<Sample> s_samples;
bool s_open;
int s_displacement = 1;
MeshBinDispFn s_dispInvalidate;

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint16_t kMeasured = 0x80;

struct Areas
{
    double space;
    double uv;
};

void FreeSlotArm(void* slot)
{
    XtraFree(static_cast<XtraSlot*>(slot));
}

void Measure(MeshPolygon* polygon, VMap* uv, MeshPPCache* cache, Areas* areas)
{
    *areas = Areas{};
    if (polygon->vertexCount <= 2)
        return;
    auto add = [&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
        const float* ua = VMapEval(uv, a, polygon);
        const float* ub = VMapEval(uv, b, polygon);
        const float* uc = VMapEval(uv, c, polygon);
        areas->uv += fabs(AreaTriangle2D(ua[0], ua[1], ub[0], ub[1], uc[0], uc[1]));
        float pa[3], pb[3], pc[3];
        MeshPPositionF(cache, a, pa);
        MeshPPositionF(cache, b, pb);
        MeshPPositionF(cache, c, pc);
        areas->space += fabs(AreaTriangleF(pa, pb, pc));
    };
    if (polygon->vertexCount == 3) {
        add(polygon->vertexList[0], polygon->vertexList[1], polygon->vertexList[2]);
        return;
    }
    PolygonTriangulateEars(
        polygon,
        [](void* data, MeshPolygon*, MeshVertex* a, MeshVertex* b, MeshVertex* c) {
            (*static_cast<decltype(add)*>(data))(a, b, c);
        },
        &add);
}

} // namespace

void PVMathSamplesOpen(void)
{
    s_open = true;
}

void PVMathSamplesClose(void)
{
    s_open = false;
    std::vector<Sample> samples;
    samples.swap(s_samples);
    for (const Sample& s : samples)
        MeshDestroy(s.mesh);
}

extern "C" {

int AddSampleMesh(Mesh* mesh, const char* name)
{
    return CkptFrame(
        [&] {
            if (!s_open) {
                DBfail("quillon/pvmath", __LINE__, "", "");
                CkptRecover(ZTe_STARTUP);
            }
            s_samples.push_back({mesh, name});
            MeshSetPreview(mesh);
            return static_cast<int>(s_samples.size());
        },
        [] { return -1; });
}

int SampleMeshCount(void)
{
    return static_cast<int>(s_samples.size());
}

Mesh* SampleMeshByIndex(int index)
{
    return s_samples[static_cast<size_t>(index)].mesh;
}

const char* SampleMeshName(int index)
{
    return s_samples[static_cast<size_t>(index)].name;
}

Mesh* SampleMeshLookup(const char* name)
{
    for (const Sample& s : s_samples)
        if (s.name && name && strcmp(s.name, name) == 0)
            return s.mesh;
    return nullptr;
}

void GLSetDisplacement(int flag)
{
    s_displacement = flag;
    if (!flag)
        return;
    if (s_dispInvalidate)
        s_dispInvalidate(nullptr, nullptr);
}

MeshBinDispFn MeshSetBinDispInvalidate(MeshBinDispFn fn)
{
    const MeshBinDispFn old = s_dispInvalidate;
    s_dispInvalidate = fn;
    return old;
}

int GLDisplacement(void)
{
    return s_displacement;
}

int VMapSetUVDistotionColor(Mesh* mesh, VMap* uv, VMap* colour)
{
    if (!uv || !colour || VMapType(uv) != VMAP_TEXTURE
        || (VMapType(colour) != VMAP_RGB && VMapType(colour) != VMAP_RGBA))
        return -1;
    return CkptInner(-1, [&] {
        MeshPPCache* cache = MeshPPValidate(mesh);
        XtraSlot* slot = XtraAlloc(kPoly, MeshRootOf(mesh), sizeof(Areas), nullptr, nullptr);
        CkptArm1(1, FreeSlotArm, slot);
        double total3d = 0.0, totalUV = 0.0;
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            p->head.marks &= static_cast<uint16_t>(~kMeasured);
            if (!(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE) || !VMapTestPolygon(uv, p))
                return;
            auto* areas = MeshSlotGet<Areas>(slot, &p->head);
            if (!areas)
                return;
            Measure(p, uv, cache, areas);
            total3d += areas->space;
            totalUV += areas->uv;
            p->head.marks |= kMeasured;
        });
        if (total3d == 0.0 || totalUV == 0.0)
            return 1;
        VMapClear(colour);
        const double k = sqrt(totalUV / total3d);
        const float c0 = 0.50196081f, g0 = 0.54901963f;
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            if (!(p->head.marks & kMeasured) || (p->head.marks & MESH_MARK_HIDE))
                return;
            const Areas* areas = MeshSlotGet<Areas>(slot, &p->head);
            const double d = sqrt(areas->space / areas->uv) * k - 1.0;
            float rgba[4];
            if (d == 0.0) {
                rgba[0] = c0;
                rgba[1] = g0;
                rgba[2] = c0;
            } else if (d > 0.0) {
                const double e = d < 1.0 ? 1.0 - d : 0.0;
                rgba[0] = static_cast<float>(d + c0 * e);
                rgba[1] = static_cast<float>(g0 * e);
                rgba[2] = static_cast<float>(c0 * e);
            } else {
                const double e = d > -1.0 ? 1.0 + d : 0.0;
                rgba[0] = static_cast<float>(c0 * e);
                rgba[1] = static_cast<float>(g0 * e);
                rgba[2] = static_cast<float>(-d + c0 * e);
            }
            rgba[3] = static_cast<float>(d); // read by 'RGBA' maps only
            for (int i = 0; i < p->vertexCount; ++i)
                VMapAssign(colour, p->vertexList[i], p, rgba);
        });
        return 0;
    });
}

} // extern "C"
