// psys_particle.cpp -- particle sources: the "mesh.particles" object that
// turns a mesh's vertices or polygons into particles, the particle item
// objects of mesh items and instances ("imesh.pItem", "inst.pItem") and of
// replicators ("repl.pItem", which answers nothing), the "particle.trisoup"
// that hands sampled particles to a callback, and ParticleItemSample, which
// runs the whole chain for a caller.
//
// Sections: Layouts, Mesh particles, Particle soup, Particle items,
// Registration, Sampling.
#include <math.h>
#include <string.h>

#include <ztparticle.h>
#include <ztscene.h>
#include <zttableau.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/tblx.h>

#include "psys_internal.h"

PSysGuids g_psysGuids;

namespace {

constexpr const char* kMeshParticles = "mesh.particles";
constexpr const char* kMeshItem = "imesh.pItem";
constexpr const char* kInstItem = "inst.pItem";
constexpr const char* kSoup = "particle.trisoup";
constexpr const char* kReplItem = "repl.pItem";

constexpr uint32_t kXFRM = 0x5846524du; // 'XFRM'
constexpr const char* const kFeatures[3] = {"pos", "xfrm", "id"};

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

} // namespace

// --- Layouts ---

ZTresult PSysSurfNoBound(void*, float*) noexcept
{
    return ZTe_NOTIMPL;
}

uint32_t PSysSurfFeatureCount(void*, uint32_t type) noexcept
{
    return type == ZT_PARTICLE_FEATURE ? 3 : 0;
}

ZTresult PSysSurfFeatureName(void*, uint32_t type, uint32_t index, const char** name) noexcept
{
    if (type != ZT_PARTICLE_FEATURE || index >= 3)
        return ZTe_OUTOFBOUNDS;
    *name = kFeatures[index];
    return ZTe_OK;
}

ZTresult PSysSurfNoMargin(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

void PSysReadLayout(void* vertex, PSysLayout* layout)
{
    auto* v = static_cast<IZtTableauVertex*>(XObjectMorph(vertex, g_psysGuids.tableauVertex));
    CkptArm1(1, Release, v);
    *layout = PSysLayout{};
    static const int kWidth[3] = {3, 9, 1};
    int* offsets[3] = {&layout->pos, &layout->xfrm, &layout->id};
    for (int i = 0; i < 3; ++i) {
        uint32_t offset = 0;
        if (ZT_FAILED(v->table->LookupFeature(v, ZT_PARTICLE_FEATURE, kFeatures[i], &offset)))
            continue;
        *offsets[i] = static_cast<int>(offset);
        if (static_cast<int>(offset) + kWidth[i] > layout->size)
            layout->size = static_cast<int>(offset) + kWidth[i];
    }
}

void PSysEmitBegin(PSysEmitter* e, void* soupObject)
{
    e->soup = static_cast<IZtTriangleSoup*>(XObjectMorph(soupObject, g_psysGuids.triangleSoup));
    CkptArm1(1, Release, e->soup);
    const uint32_t bytes = static_cast<uint32_t>((e->layout.size > 0 ? e->layout.size : 1) * sizeof(float));
    e->scratch = static_cast<float*>(TempAcquire(bytes));
    CkptArm1(1, TempRelease, e->scratch);
    memset(e->scratch, 0, bytes);
    CkptMethod(e->soup->table->BeginSegment(e->soup, 1, 1));
}

void PSysEmit(PSysEmitter* e, const double* position, const double* matrix, const float* id)
{
    float* v = e->scratch;
    const PSysLayout& l = e->layout;
    if (l.pos >= 0)
        for (int i = 0; i < 3; ++i)
            v[l.pos + i] = static_cast<float>(position[i]);
    if (l.xfrm >= 0)
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                v[l.xfrm + c * 3 + r] = static_cast<float>(matrix[r * 3 + c]);
    if (l.id >= 0 && id)
        v[l.id] = *id;
    uint32_t index = 0;
    CkptMethod(e->soup->table->EmitVertex(e->soup, v, &index));
    CkptMethod(e->soup->table->EmitTriangle(e->soup, index, 0, 0));
}

namespace {

// --- Mesh particles ---

struct MeshParticles
{
    Mesh* mesh;
    VMap* xfrm;
    VMap* norm;
    void* attributes; // IZtAttributes, owned
    int seedIndex;
    int usePolIndex;
    int upAxisIndex;
    PSysEmitter emitter; // the layout, and the soup and scratch while sampling
    double up[3];
    double polygonFrame[9];
    int32_t polygonsAllowed;
    int32_t random;
    int32_t usePol;
};

MeshParticles* ParticlesOf(void* self)
{
    return static_cast<MeshParticles*>(XObjectPtr(self));
}

void FreeParticles(void* data)
{
    auto* p = static_cast<MeshParticles*>(data);
    Release(p->attributes);
    FreeHeap(p, sizeof(MeshParticles));
}

void FreeParticlesArm(void* data)
{
    FreeParticles(data);
}

void* ParticlesFallback(void* data, const ZtGUID* guid, void*)
{
    auto* p = static_cast<MeshParticles*>(data);
    if (p->attributes && GUIDCompare(guid, g_psysGuids.attributes) == 0)
        return XObjectAddRef(p->attributes);
    return nullptr;
}

int32_t GetInt(void* attributes, int index)
{
    auto* a = static_cast<IZtAttributes*>(attributes);
    int32_t value = 0;
    CkptMethod(a->table->GetInt(a, static_cast<uint32_t>(index), &value));
    return value;
}

// The rotation that carries the up vector onto n, scaled by s.
void NormalFrame(double* m, const double* up, const double* normal, double s)
{
    double n[3] = {normal[0], normal[1], normal[2]};
    VNormalize(n);
    double a[3] = {up[1] * n[2] - up[2] * n[1], up[2] * n[0] - up[0] * n[2], up[0] * n[1] - up[1] * n[0]};
    const double length = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (length == 0.0) {
        a[0] = 1.0;
        a[1] = a[2] = 0.0;
    } else {
        for (double& x : a)
            x /= length;
    }
    MatrixAxisRotation(m, a, length, up[0] * n[0] + up[1] * n[1] + up[2] * n[2]);
    const double scale[3] = {s, s, s};
    MatrixScale(m, scale);
}

void Emit(MeshParticles* p, const double* position, const double* matrix)
{
    float id = 0.0f;
    if (p->emitter.layout.id >= 0)
        id = NextRandom(&p->random);
    PSysEmit(&p->emitter, position, matrix, &id);
}

void PlaceOnPolygon(MeshParticles* p, MeshPolygon* polygon)
{
    Mesh* mesh = p->mesh;
    double n[3];
    if (!PolygonAverageNormal(polygon, n, mesh))
        return;
    double m[9];
    double e[3] = {0, 0, 0};
    if (MeshNumVrtInPol(polygon) >= 2) {
        double a[3], b[3];
        MeshVertexPos(mesh, MeshPolVrtByIndex(polygon, 0), a);
        MeshVertexPos(mesh, MeshPolVrtByIndex(polygon, 1), b);
        for (int i = 0; i < 3; ++i)
            e[i] = b[i] - a[i];
        VOrthogonalize(e, n);
        VNormalize(e);
    }
    if (e[0] != 0.0 || e[1] != 0.0 || e[2] != 0.0) {
        const double b[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
        double frame[9];
        MatrixFromXYZ(frame, n, e, b);
        MatrixCopy(m, p->polygonFrame);
        MatrixCompose(m, frame);
    } else {
        NormalFrame(m, p->up, n, 1.0);
    }
    double center[3];
    PolygonGetCentroid(polygon, center, mesh);
    Emit(p, center, m);
}

void PlaceOnVertex(MeshParticles* p, MeshVertex* vertex)
{
    Mesh* mesh = p->mesh;
    double m[9];
    const float* value = p->xfrm ? VMapGet(p->xfrm, vertex) : nullptr;
    double n[3];
    if (value) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[r * 3 + c] = value[c * 3 + r];
    } else if (const float* normal = p->norm ? VMapGet(p->norm, vertex) : nullptr) {
        for (int i = 0; i < 3; ++i)
            n[i] = normal[i];
        NormalFrame(m, p->up, n, sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
    } else if (VertexVirtualNormal(mesh, vertex, n)) {
        NormalFrame(m, p->up, n, 1.0);
    } else {
        MatrixIdent(m);
    }
    float corner[3];
    VertexCornerPosition(mesh, vertex, corner);
    const double position[3] = {corner[0], corner[1], corner[2]};
    Emit(p, position, m);
}

ZTresult Mp_SetVertex(void* self, void* vertex) noexcept
{
    return CkptBoundary([&] { PSysReadLayout(vertex, &ParticlesOf(self)->emitter.layout); });
}

ZTresult Mp_Sample(void* self, const float*, float, void* soupObject) noexcept
{
    return CkptBoundary([&] {
        MeshParticles* p = ParticlesOf(self);
        p->random = GetInt(p->attributes, p->seedIndex);
        p->usePol = p->polygonsAllowed ? GetInt(p->attributes, p->usePolIndex) : 0;
        const int axis = GetInt(p->attributes, p->upAxisIndex);
        p->up[0] = p->up[1] = p->up[2] = 0.0;
        if (axis >= 0 && axis < 3)
            p->up[axis] = 1.0;
        PSysEmitBegin(&p->emitter, soupObject);
        if (p->usePol != 1) {
            const int count = MeshNumVrts(p->mesh);
            for (int i = 0; i < count; ++i)
                PlaceOnVertex(p, MeshVrtByIndex(p->mesh, static_cast<uint32_t>(i)));
        } else {
            MatrixIdent(p->polygonFrame);
            MatrixRotate(p->polygonFrame, -1.5707963267948966, 2);
            const int count = MeshNumPols(p->mesh);
            for (int i = 0; i < count; ++i)
                PlaceOnPolygon(p, MeshPolByIndex(p->mesh, static_cast<uint32_t>(i)));
        }
        p->emitter.soup = nullptr;
        p->emitter.scratch = nullptr;
    });
}

IZtTableauSurfaceTable s_meshParticles = {nullptr,          nullptr,          nullptr,
                                          PSysSurfNoBound,  PSysSurfFeatureCount, PSysSurfFeatureName,
                                          Mp_SetVertex,     Mp_Sample,        PSysSurfNoMargin};

// --- Particle soup ---

struct ParticleSoup
{
    ParticleFn fn;
    void* data;
    PSysLayout layout;
    uint32_t counter;
};

ParticleSoup* SoupOf(void* self)
{
    return static_cast<ParticleSoup*>(XObjectPtr(self));
}

ZTresult Ps_Box(void*, const float*) noexcept
{
    return 1;
}

ZTresult Ps_Segment(void*, uint32_t, uint32_t) noexcept
{
    return ZTe_OK;
}

ZTresult Ps_Vertex(void* self, const float* v, uint32_t* index) noexcept
{
    return CkptBoundary([&] {
        ParticleSoup* s = SoupOf(self);
        float position[3] = {0, 0, 0};
        double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float id = 0.0f;
        if (s->layout.pos >= 0)
            memcpy(position, v + s->layout.pos, sizeof(position));
        if (s->layout.xfrm >= 0)
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    matrix[r * 3 + c] = v[s->layout.xfrm + c * 3 + r];
        if (s->layout.id >= 0)
            id = v[s->layout.id];
        s->fn(s->data, position, matrix, id);
        if (index)
            *index = s->counter;
        ++s->counter;
    });
}

ZTresult Ps_Polygon(void*, uint32_t, uint32_t, uint32_t) noexcept
{
    return ZTe_OK;
}

ZTresult Ps_Connect(void*, uint32_t) noexcept
{
    return ZTe_OK;
}

IZtTriangleSoupTable s_soup = {nullptr, nullptr, nullptr, Ps_Box, Ps_Segment, Ps_Vertex, Ps_Polygon, Ps_Connect};

// --- Particle items ---

CineItem* ItemOfSelf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

ZTresult Mi_Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    *index = -1;
    return CkptBoundary([&] {
        auto* e = static_cast<IZtEvaluation*>(XObjectMorph(evaluation, g_psysGuids.evaluation));
        CkptArm1(1, Release, e);
        CkptMethod(e->table->AddChannel(e, CineItemAsXObject(ItemOfSelf(self)), IMESH_CHAN_MESH, 1, index));
    });
}

ZTresult Mi_Evaluate(void*, void* attributes, int32_t index, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        auto* a = static_cast<IZtAttributes*>(XObjectMorph(attributes, g_psysGuids.attributes));
        CkptArm1(1, Release, a);
        void* value = nullptr;
        CkptMethod(a->table->Value(a, static_cast<uint32_t>(index), &value, 0));
        CkptArm1(1, Release, value);
        Mesh* mesh = MeshStackEvaluateObj(value);
        if (!mesh)
            CkptRecover(ZTe_NOTFOUND);
        *out = MeshAsParticleObject(mesh, 1);
    });
}

// An instance answers through its source's particle item interface.
template <class Call>
ZTresult ThroughSource(void* self, Call&& call) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* source = IInstGetSource(ItemOfSelf(self));
        if (!source)
            return ZTe_NOTFOUND;
        auto* ifc = static_cast<IZtParticleItem*>(CineItemInterface(source, g_psysGuids.particleItem));
        if (!ifc)
            CkptRecover(ZTe_NOINTERFACE);
        CkptArm1(1, Release, ifc);
        CkptMethod(call(ifc));
        return ZTe_OK;
    });
}

ZTresult In_Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    return ThroughSource(self, [&](IZtParticleItem* ifc) { return ifc->table->Prepare(ifc, evaluation, index); });
}

ZTresult In_Evaluate(void* self, void* attributes, int32_t index, void** out) noexcept
{
    *out = nullptr;
    return ThroughSource(self,
                         [&](IZtParticleItem* ifc) { return ifc->table->Evaluate(ifc, attributes, index, out); });
}

ZTresult Re_Prepare(void*, void*, int32_t* index) noexcept
{
    *index = -1;
    return ZTe_NOTIMPL;
}

ZTresult Re_Evaluate(void*, void*, int32_t, void** out) noexcept
{
    *out = nullptr;
    return ZTe_NOTIMPL;
}

IZtParticleItemTable s_meshItem = {nullptr, nullptr, nullptr, Mi_Prepare, Mi_Evaluate};
IZtParticleItemTable s_instItem = {nullptr, nullptr, nullptr, In_Prepare, In_Evaluate};
IZtParticleItemTable s_replItem = {nullptr, nullptr, nullptr, Re_Prepare, Re_Evaluate};

void* QueryMesh(CineItem* item, void*, const ZtGUID*)
{
    return XObjectAllocate(kMeshItem, item, g_psysGuids.particleItem);
}

void* QueryInstance(CineItem* item, void*, const ZtGUID*)
{
    return XObjectAllocate(kInstItem, item, g_psysGuids.particleItem);
}

void Define(const char* name, const ZtGUID* guid, void* table)
{
    if (!XCOMDefineObject(name, nullptr) || !XCOMAddInterface(name, guid, table))
        CkptRecover(ZTe_FAILED);
}

} // namespace

// --- Registration ---

ZTresult (*PSysMeshItemEvaluate())(void*, void*, int32_t, void**)
{
    return Mi_Evaluate;
}

void PSysDefineParticleObjects()
{
    // Defined once per life of the object model (a known type takes the probe).
    if (!XCOMSetPacket(kMeshParticles, 0, nullptr, FreeParticles)) {
        Define(kMeshParticles, g_psysGuids.tableauSurface, &s_meshParticles);
        XCOMSetPacket(kMeshParticles, 0, nullptr, FreeParticles);
        XCOMSetContainer2(kMeshParticles, ParticlesFallback);
        Define(kMeshItem, g_psysGuids.particleItem, &s_meshItem);
        Define(kInstItem, g_psysGuids.particleItem, &s_instItem);
        Define(kSoup, g_psysGuids.triangleSoup, &s_soup);
        XCOMSetPacket(kSoup, sizeof(ParticleSoup), nullptr, nullptr);
        Define(kReplItem, g_psysGuids.particleItem, &s_replItem);
    }
    PSysDefineReplicatorObjects();
    // The packages keep their query functions for the scene database's run.
    if (!CineTypeSupportIfc(IMESH_TYPE_MESH, g_psysGuids.particleItem))
        CkptMethod(CinePackageAddQueryFunc("mesh", QueryMesh, nullptr, g_psysGuids.particleItem));
    if (!CineTypeSupportIfc(IMESH_TYPE_INSTANCE, g_psysGuids.particleItem))
        CkptMethod(CinePackageAddQueryFunc("meshInst", QueryInstance, nullptr, g_psysGuids.particleItem));
}

extern "C" {

void* MeshAsParticleObject(Mesh* mesh, int polygonsAllowed)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* p = static_cast<MeshParticles*>(StdAlloc(sizeof(MeshParticles)));
        CkptArm1(0, FreeParticlesArm, p);
        p->mesh = mesh;
        p->xfrm = VMapByIndex(mesh, kXFRM, 0);
        p->norm = VMapByIndex(mesh, VMAP_NORMAL, 0);
        p->polygonsAllowed = polygonsAllowed;
        p->attributes = DynAttrSubAlloc(nullptr);
        if (!p->attributes)
            CkptRecover(ZTe_OUTOFMEMORY);
        auto add = [&](const char* name, int32_t value) {
            int index = -1;
            CkptMethod(DynAttrAddAttribute(p->attributes, name, "integer", &index));
            auto* a = static_cast<IZtAttributes*>(p->attributes);
            CkptMethod(a->table->SetInt(a, static_cast<uint32_t>(index), value));
            return index;
        };
        p->seedIndex = add("seed", 137);
        p->usePolIndex = add("usePol", 0);
        p->upAxisIndex = add("upAxis", 1);
        return XObjectAllocate(kMeshParticles, p, g_psysGuids.tableauSurface);
    });
}

int ReplicatorTestParticle(int32_t type)
{
    return g_psysGuids.particleItem ? CineTypeSupportIfc(type, g_psysGuids.particleItem) : 0;
}

// --- Sampling ---

void ParticleItemSample(CineItem* item, CineEval* eval, int usePolygons, int32_t seed, ParticleFn fn, void* data)
{
    if (!g_psysGuids.particleItem)
        return;
    auto* ifc = static_cast<IZtParticleItem*>(CineItemInterface(item, g_psysGuids.particleItem));
    if (!ifc)
        return;
    CkptInnerVoid([&] {
        CkptArm1(1, Release, ifc);
        void* prep = CineEvalGeneratePrepObject(eval);
        if (!prep)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, Release, prep);
        int32_t index = -1;
        CkptMethod(ifc->table->Prepare(ifc, prep, &index));
        void* object = nullptr;
        CkptMethod(ifc->table->Evaluate(ifc, prep, index, &object));
        CkptArm1(1, Release, object);
        auto* surface = static_cast<IZtTableauSurface*>(XObjectMorph(object, g_psysGuids.tableauSurface));
        CkptArm1(1, Release, surface);
        if (auto* a = static_cast<IZtAttributes*>(XObjectQuery(object, g_psysGuids.attributes))) {
            CkptArm1(1, Release, a);
            const struct
            {
                const char* name;
                int32_t value;
            } sets[3] = {{"usePol", usePolygons}, {"seed", seed}, {"upAxis", SceneUpAxis(eval)}};
            for (const auto& s : sets) {
                uint32_t at = 0;
                if (a->table->Lookup(a, s.name, &at) == ZTe_OK)
                    CkptMethod(a->table->SetInt(a, at, s.value));
            }
        }
        auto* vertex = static_cast<IZtTableauVertex*>(TableauVertexAllocate());
        CkptArm1(1, Release, vertex);
        for (const char* name : kFeatures)
            CkptMethod(vertex->table->AddFeature(vertex, ZT_PARTICLE_FEATURE, name, nullptr));
        CkptMethod(surface->table->SetVertexLayout(surface, vertex));
        ParticleSoup soup{fn, data, {}, 0};
        PSysReadLayout(vertex, &soup.layout);
        void* soupObject = XObjectAllocate(kSoup, &soup, g_psysGuids.triangleSoup);
        CkptArm1(1, Release, soupObject);
        const float box[6] = {-1e31f, -1e31f, -1e31f, 1e31f, 1e31f, 1e31f};
        CkptMethod(surface->table->SampleElement(surface, box, -1.0f, soupObject));
    });
}

} // extern "C"
