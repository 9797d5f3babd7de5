// imesh_elt.cpp -- the render elements of mesh items: proxy and element
// records, the "imesh.surface" object with its tableau surface interface
// (bounds, vertex features, the vertex description, sampling, margin) and
// its tableau instance interface (the proxy's placement), the on-demand
// elements over one bin or a polygon list, their local bounds, and freeing.
#include <math.h>
#include <string.h>

#include <ztcom.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <sollum/mathmatrix.h>

#include <quillon/meshinst.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/ptch.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>
#include <quillon/tblx.h>
#include <quillon/xfrm.h>

#include "imesh_internal.h"

namespace {

constexpr uint32_t kVertexFeature = ZT_TABLEAU_VERTEX_FEATURE; // ' vrt'
constexpr uint32_t kDerivative = ZT_ID4('d', 'p', 'd', 'u');
constexpr int kVisiblePolygons = 14;

const char* const kSurfaceFeatures[] = {"pos", "opos", "vel", "norm", "rad", "plen"};

IZtTableauSurfaceTable s_surface;
IZtTableauInstanceTable s_placement;

// --- Foreign interfaces ------------------------------------------------------------------

void Hold(void* ifc)
{
    if (ifc)
        IMeshTableOf<IZtUnknownTable>(ifc)->AddRef(ifc);
}

void Drop(void*& ifc)
{
    if (ifc)
        IMeshTableOf<IZtUnknownTable>(ifc)->Release(ifc);
    ifc = nullptr;
}

void FreeInstance(IMeshInstance* instance)
{
    for (void*& shader : instance->shaders)
        Drop(shader);
    Drop(instance->instance);
    delete instance;
}

void FreeElement(IMeshElement* e)
{
    Drop(e->shader);
    Drop(e->vertex);
    Drop(e->companion);
    delete e;
}

// --- Bounds ------------------------------------------------------------------------------

struct BoundWalk
{
    Mesh* mesh;
    MeshPPCache* points;
    BBox* box;
    bool any;
    bool curvesOnly; // the margin's walk
    double largest;
};

int BoundVisit(void* data, MeshPolygon* polygon)
{
    auto* w = static_cast<BoundWalk*>(data);
    if (!polygon->type || !polygon->type->bound)
        return 1;
    if (w->curvesOnly && !(polygon->type->flags & POLYTYPE_CURVE))
        return 1;
    float corners[6];
    polygon->type->bound(polygon, w->mesh, w->points, corners);
    if (w->curvesOnly) {
        const double dx = corners[3] - corners[0], dy = corners[4] - corners[1], dz = corners[5] - corners[2];
        w->largest = fmax(w->largest, sqrt(dx * dx + dy * dy + dz * dz));
        return 1;
    }
    if (!w->any)
        BBoxInitF(w->box, corners);
    else
        BBoxExpandF(w->box, corners);
    BBoxExpandF(w->box, corners + 3);
    w->any = true;
    return 1;
}

void WalkPolygons(IMeshElement* e, Mesh* mesh, BoundWalk* walk)
{
    if (e->bin) {
        MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
        if (ot)
            MeshOTEnumerateMBinCull(ot, kVisiblePolygons, e->bin, nullptr, nullptr, BoundVisit, walk);
        return;
    }
    for (MeshPolygon* polygon : e->polygons)
        BoundVisit(walk, polygon);
}

// --- The tableau surface interface -------------------------------------------------------

IMeshElement* ElementOf(void* self)
{
    return static_cast<IMeshElement*>(XObjectPtr(self));
}

ZTresult S_Bounds(void* self, float* box) noexcept
{
    return CkptBoundary([&] {
        IMeshElement* e = ElementOf(self);
        IMeshElementBound(e);
        for (int k = 0; k < 3; ++k) {
            box[k] = static_cast<float>(e->localBound.min[k]);
            box[k + 3] = static_cast<float>(e->localBound.max[k]);
        }
    });
}

uint32_t MapCount(Mesh* mesh, uint32_t type)
{
    const uint32_t code = type == kDerivative ? VMAP_TEXTURE : type;
    return mesh ? static_cast<uint32_t>(VMapCount(mesh, code)) : 0;
}

uint32_t S_CountFeatures(void* self, uint32_t type) noexcept
{
    return CkptGuard<uint32_t>(0, [&]() -> uint32_t {
        IMeshElement* e = ElementOf(self);
        if (type == kVertexFeature)
            return e->kind == IMESH_KIND_STRANDS ? 6 : 4;
        return MapCount(IMeshElementMesh(e), type);
    });
}

ZTresult S_FeatureName(void* self, uint32_t type, uint32_t index, const char** name) noexcept
{
    *name = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        IMeshElement* e = ElementOf(self);
        if (type == kVertexFeature) {
            const uint32_t count = e->kind == IMESH_KIND_STRANDS ? 6 : 4;
            if (index >= count)
                return ZTe_OUTOFBOUNDS;
            *name = kSurfaceFeatures[index];
            return ZTe_OK;
        }
        Mesh* mesh = IMeshElementMesh(e);
        if (index >= MapCount(mesh, type))
            return ZTe_OUTOFBOUNDS;
        VMap* map = VMapByIndex(mesh, type == kDerivative ? VMAP_TEXTURE : type, static_cast<int>(index));
        *name = map ? VMapPublicName(map) : nullptr;
        return ZTe_OK;
    });
}

ZTresult S_SetVertexLayout(void* self, void* vertex) noexcept
{
    return CkptBoundary([&] {
        IMeshElement* e = ElementOf(self);
        Hold(vertex);
        Drop(e->vertex);
        e->vertex = vertex;
        if (!vertex)
            return;
        Mesh* mesh = IMeshElementMesh(e);
        const auto* t = IMeshTableOf<IZtTableauVertexTable>(vertex);
        const uint32_t count = t->Count(vertex);
        for (uint32_t i = 4; mesh && i < count; ++i) {
            uint32_t type = 0, offset = 0;
            const char* name = nullptr;
            if (ZT_FAILED(t->ByIndex(vertex, i, &type, &name, &offset)) || !name)
                continue;
            if (type != kDerivative && type != VMAP_TEXTURE)
                continue;
            VMap* map = VMapFindPublic(mesh, VMAP_TEXTURE, name, 0);
            if (!map)
                continue;
            SUBDSolveUVs(mesh, map);
            if (type == VMAP_TEXTURE)
                MeshUVDerivValidate(mesh);
        }
    });
}

ZTresult S_SampleElement(void* self, const float* box, float scale, void* soup) noexcept
{
    return CkptBoundary([&] { return IMeshElementSample(ElementOf(self), box, scale, soup); });
}

// The margin: the largest strand extent of a fur layer that asks for it.
ZTresult S_Margin(void* self, void** out) noexcept
{
    return CkptBoundary([&] {
        IMeshElement* e = ElementOf(self);
        const float margin = (e->flags & IMESH_ELT_MARGIN) ? e->margin : 0.0f;
        memcpy(static_cast<void*>(out), &margin, sizeof margin);
    });
}

// The element's placement: the proxy's transform at the shutter start, or
// at its end for index 1 when the proxy moves.
ZTresult P_Properties(void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult P_Transform(void* self, int32_t end, double* position, double* matrix) noexcept
{
    return CkptBoundary([&] {
        IMeshProxy* p = ElementOf(self)->proxy;
        IMeshProxyTransforms(p);
        const bool atEnd = end == 1 && p->motion;
        memcpy(position, atEnd ? p->endOffset : p->startOffset, 3 * sizeof(double));
        memcpy(matrix, atEnd ? p->endMatrix : p->startMatrix, 9 * sizeof(double));
    });
}

// An element object: while it lives, an element of a proxy object holds
// that object (so the record outlives the object); at its last release only
// an element that owns its record frees it.
void ElementRefs(void* data, int flag)
{
    auto* e = static_cast<IMeshElement*>(data);
    const bool owns = e->flags & IMESH_ELT_OWNS_PROXY;
    if (flag) {
        e->flags |= IMESH_ELT_REFERENCED;
        if (!owns && e->proxy->object)
            XObjectAddRef(e->proxy->object);
        return;
    }
    e->flags &= ~static_cast<uint32_t>(IMESH_ELT_REFERENCED);
    if (owns)
        IMeshProxyFree(e->proxy);
    else if (e->proxy->object)
        XObjectRelease(e->proxy->object);
}

void FreeProxyArm(void* proxy)
{
    IMeshProxyFree(static_cast<IMeshProxy*>(proxy));
}

} // namespace

void IMeshDefineElementObjects()
{
    if (XCOMSetPacket(IMESH_SURFACE_TYPE, 0, nullptr, nullptr))
        return; // an earlier life of the module defined them
    s_surface = {nullptr, nullptr,      nullptr,          S_Bounds, S_CountFeatures, S_FeatureName, S_SetVertexLayout,
                 S_SampleElement, S_Margin};
    s_placement = {nullptr, nullptr, nullptr, P_Properties, P_Transform};
    const ZtGUID* surface = GUIDLookup(ZT_GUID_TABLEAUSURFACE);
    const ZtGUID* instance = GUIDLookup(ZT_GUID_TABLEAUINSTANCE);
    if (!surface || !instance)
        CkptRecover(ZTe_STARTUP);
    XCOMDefineObject(IMESH_SURFACE_TYPE, ElementRefs);
    XCOMAddInterface(IMESH_SURFACE_TYPE, surface, &s_surface);
    XCOMAddInterface(IMESH_SURFACE_TYPE, instance, &s_placement);
}

IMeshElement* IMeshElementOf(void* object)
{
    return object && XObjectIsType(object, IMESH_SURFACE_TYPE) ? ElementOf(object) : nullptr;
}

Mesh* IMeshElementMesh(IMeshElement* e)
{
    if (e->mesh)
        return e->mesh;
    IMeshProxy* p = e->proxy;
    if (p->sampleMesh)
        return p->sampleMesh;
    return p->startStack ? MeshStackEvaluate(p->startStack) : nullptr;
}

void IMeshElementBoundOn(IMeshElement* e, Mesh* mesh, BBox* box)
{
    *box = {};
    if (mesh) {
        BoundWalk walk = {mesh, MeshPPValidate(mesh), box, false, false, 0.0};
        WalkPolygons(e, mesh, &walk);
        if (e->kind == IMESH_KIND_STRANDS && walk.any)
            BBoxInflate(box, e->proxy->radius);
        if (e->flags & IMESH_ELT_MARGIN) {
            walk.curvesOnly = true;
            WalkPolygons(e, mesh, &walk);
            e->margin = static_cast<float>(walk.largest);
        }
    }
    BBoxSetExtent(box);
}

void IMeshElementBound(IMeshElement* e)
{
    if (!(e->flags & IMESH_ELT_BOUNDS))
        return;
    IMeshElementBoundOn(e, IMeshElementMesh(e), &e->localBound);
    e->flags &= ~static_cast<uint32_t>(IMESH_ELT_BOUNDS);
}

void IMeshProxyTransforms(IMeshProxy* p)
{
    auto* con = static_cast<TxCon*>(p->context);
    if (!con)
        return;
    if (p->sampleMesh) {
        memcpy(p->startMatrix, p->sampleMatrix, sizeof p->startMatrix);
        memcpy(p->endMatrix, p->sampleMatrix, sizeof p->endMatrix);
        memset(p->startOffset, 0, sizeof p->startOffset);
        memset(p->endOffset, 0, sizeof p->endOffset);
    } else {
        for (int i = 0; i < 9; ++i)
            p->startMatrix[i] = p->endMatrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
        if (CineEval* start = TxConGetEvalStart(con)) {
            CinemaEvaluate(start);
            XfrmWorldTransform3Off(start, p->item, p->startMatrix, p->startOffset);
        }
        CineEval* end = p->motion ? TxConGetEvalEnd(con) : nullptr;
        if (end) {
            CinemaEvaluate(end);
            XfrmWorldTransform3Off(end, p->item, p->endMatrix, p->endOffset);
        } else {
            memcpy(p->endMatrix, p->startMatrix, sizeof p->endMatrix);
            memcpy(p->endOffset, p->startOffset, sizeof p->endOffset);
        }
    }
    if (!MatrixInvert(p->inverseMatrix, p->startMatrix))
        for (int i = 0; i < 9; ++i)
            p->inverseMatrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void IMeshProxyFree(IMeshProxy* p)
{
    if (!p)
        return;
    for (EvalStack* stack : {p->startStack, p->endStack, p->basisStack})
        if (stack)
            MeshStackDestroy(stack);
    for (IMeshElement* e : p->elements)
        FreeElement(e);
    for (IMeshInstance* instance : p->instances)
        FreeInstance(instance);
    delete p;
}

void* IMeshElementCreate(CineItem* item, void* context, Mesh* mesh, void* bin, bool strands)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* p = new IMeshProxy();
        CkptArm1(0, FreeProxyArm, p);
        p->item = item;
        p->context = context;
        p->sampleMesh = mesh;
        if (mesh && MeshInstIsDeform(mesh)) {
            Mesh* root = mesh;
            while (root && MeshInstIsDeform(root))
                root = MeshInstSource(root);
            p->deformRoot = root;
        }
        p->elements.reserve(1);
        auto* e = new IMeshElement();
        p->elements.push_back(e);
        e->proxy = p;
        e->mesh = mesh;
        e->bin = bin;
        e->shaderKind = 1;
        e->flags = IMESH_ELT_BOUNDS | IMESH_ELT_OWNS_PROXY;
        e->kind = strands ? IMESH_KIND_STRANDS : IMESH_KIND_SURFACE;
        // From here the object frees the record with its last release.
        return XObjectAllocate(IMESH_SURFACE_TYPE, e, GUIDLookup(ZT_GUID_TABLEAUSURFACE));
    });
}
