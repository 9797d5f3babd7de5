// pvmath_sym.cpp -- the kind "symmetry": mirror tables of vertices and
// polygons across a plane, built through a point octree of all positions.
//
// Sections: plane arithmetic; the build (vertices, tie-break, polygons);
// the kind; setting the plane; queries.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>
#include <sollum/xtra.h>

#include <quillon/pvmathgeom.h>
#include <quillon/pvmathsym.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint16_t kDone = 0x40;

MeshMetaKind* s_symKind;

// --- Plane arithmetic ---

int SideF(const MeshSym* sym, const float* p)
{
    if (sym->axisIndex >= 0)
        return FCompare(p[sym->axisIndex], sym->offset);
    float d = 0.0f;
    for (int k = 0; k < 3; ++k)
        d += sym->axis[k] * (p[k] - sym->offset * sym->axis[k]);
    return FCompare(d, 0.0f);
}

// The mirror image (foot false) or the foot on the plane (foot true).
void ReflectF(const MeshSym* sym, const float* p, float* out, bool foot)
{
    if (out != p)
        memcpy(out, p, 3 * sizeof(float));
    if (sym->axisIndex >= 0) {
        const int i = sym->axisIndex;
        out[i] = foot ? sym->offset : 2.0f * sym->offset - p[i];
        return;
    }
    const float* a = sym->axis;
    const float dot = a[0] * p[0] + a[1] * p[1] + a[2] * p[2];
    const float len2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    float s = -2.0f * (dot - sym->offset) / len2;
    if (foot)
        s /= 2.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + s * a[k];
}

// A slot value: the mirror element, or null (also for an element outside
// the mesh's instance group).
template <class T>
T* MirrorOf(XtraSlot* slot, T* element)
{
    auto** value = MeshSlotGet<T*>(slot, &element->head);
    return value ? *value : nullptr;
}

template <class T>
void SetMirror(XtraSlot* slot, T* element, T* mirror)
{
    if (auto** value = MeshSlotGet<T*>(slot, &element->head))
        *value = mirror;
}

// A vertex's position as the build reads it.
void BuildPosition(MeshSym* sym, MeshVertex* v, float* out)
{
    const VPosEntry* top = VPosTop(sym->positions);
    const float* p = nullptr;
    if (top->fn)
        p = top->fn(top->data, v, out);
    if (!p)
        p = MeshVertexPosV(sym->mesh, v);
    if (p != out)
        memcpy(out, p, 3 * sizeof(float));
    if (sym->xfrmInUse)
        TVXfrmApplyF(&sym->xfrm, out);
}

bool Near(const float* a, const float* b)
{
    for (int k = 2; k >= 0; --k) {
        const double x = a[k], y = b[k];
        if (fabs(x - y) >= 10.0 * DTolerance(fmax(fabs(x), fabs(y))))
            return false;
    }
    return true;
}

// --- The build ---

void Fold(const MeshSym* sym, float* p)
{
    if (SideF(sym, p) == -1)
        ReflectF(sym, p, p, false);
}

// A later match w replaces the first when its neighbourhood mirrors v's.
bool TieBreak(MeshSym* sym, MeshIC* ic, MeshVertex* v, MeshVertex* w)
{
    int nv = 0, nw = 0;
    MeshVertex** lv = MeshICVertexList(ic, v, &nv);
    MeshVertex** lw = MeshICVertexList(ic, w, &nw);
    if (nv != nw)
        return false;
    for (int i = 0; i < nv; ++i) {
        float a[3];
        BuildPosition(sym, lv[i], a);
        Fold(sym, a);
        bool found = false;
        for (int j = 0; j < nw && !found; ++j) {
            float b[3];
            BuildPosition(sym, lw[j], b);
            Fold(sym, b);
            found = Near(a, b);
        }
        if (!found)
            return false;
    }
    return true;
}

struct Scan
{
    MeshSym* sym;
    MeshIC* ic;
    MeshVertex* vertex;
    const float* image;
    MeshVertex* candidate;
};

int ScanPoint(void* user, const float* point, void* data)
{
    auto* s = static_cast<Scan*>(user);
    auto* w = static_cast<MeshVertex*>(data);
    if ((w->head.marks & kDone) || !Near(s->image, point))
        return 0;
    if (!s->candidate) {
        s->candidate = w;
        return 0;
    }
    if (TieBreak(s->sym, s->ic, s->vertex, w)) {
        s->candidate = w;
        return 1;
    }
    return 0;
}

void PairPolygon(MeshSym* sym, MeshIC* ic, MeshPolygon* p)
{
    SetMirror<MeshPolygon>(sym->polygonMirrors, p, nullptr);
    const int n = p->vertexCount;
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
        if (!(p->vertexList[i]->head.marks & kDone))
            return;
    int c = -1;
    MeshVertex* m = nullptr;
    for (int i = 0; i < n && !m; ++i)
        if ((m = MirrorOf(sym->vertexMirrors, p->vertexList[i])))
            c = i;
    if (!m)
        return;
    const bool surface = (MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE) != 0;
    int count = 0;
    MeshPolygon** list = MeshICPolygonList(ic, m, &count);
    for (int q = 0; q < count; ++q) {
        MeshPolygon* Q = list[q];
        if (Q->vertexCount != n || Q->type != p->type)
            continue;
        const int k = PolygonVertexIndex(Q, m);
        if (k < 0)
            continue;
        bool agree = true;
        for (int j = 0; j < n && agree; ++j) {
            const int qi = surface ? ((k - j) % n + n) % n : (k + j) % n;
            MeshVertex* pv = p->vertexList[(c + j) % n];
            MeshVertex* pm = MirrorOf(sym->vertexMirrors, pv);
            agree = Q->vertexList[qi] == (pm ? pm : pv);
        }
        if (agree) {
            SetMirror(sym->polygonMirrors, p, Q);
            SetMirror(sym->polygonMirrors, Q, p);
            MeshMarkPolygon(Q, kDone);
            return;
        }
    }
}

void DestroyOctree(void* user)
{
    auto* sym = static_cast<MeshSym*>(user);
    if (sym->buildOctree)
        OctreeDestroy(sym->buildOctree);
    sym->buildOctree = nullptr;
}

int Build(MeshSym* sym)
{
    Mesh* mesh = sym->mesh;
    return CkptInner<int>(0, [&] {
        MeshForLiveVertices(mesh, 0, [](MeshVertex* v) { MeshMarkVertex(v, kDone << 16); });
        sym->buildOctree = OctreeCreate(8, nullptr);
        CkptArm1(1, DestroyOctree, sym);
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
            float p[3];
            BuildPosition(sym, v, p);
            if (!(v->head.marks & kDone)) {
                SetMirror<MeshVertex>(sym->vertexMirrors, v, nullptr);
                if (!sym->active || SideF(sym, p) == 0)
                    MeshMarkVertex(v, kDone);
            }
            OctreeAddPoint(sym->buildOctree, p, v);
        });
        MeshIC* ic = MeshICValidate(mesh);
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
            if ((v->head.marks & kDone) || !ic)
                return;
            float p[3], m[3];
            BuildPosition(sym, v, p);
            ReflectF(sym, p, m, false);
            const double grow = 10.0 * VToleranceF(m);
            const double box[6] = {m[0] - grow, m[1] - grow, m[2] - grow,
                                   m[0] + grow, m[1] + grow, m[2] + grow};
            Scan scan{sym, ic, v, m, nullptr};
            OctreeScanBBox(sym->buildOctree, box, ScanPoint, &scan);
            if (MeshVertex* w = scan.candidate) {
                SetMirror(sym->vertexMirrors, v, w);
                SetMirror(sym->vertexMirrors, w, v);
                MeshMarkVertex(v, kDone);
                MeshMarkVertex(w, kDone);
            }
        });
        DestroyOctree(sym);
        MeshForLivePolygons(mesh, 0, nullptr, [](MeshPolygon* p) { MeshMarkPolygon(p, kDone << 16); });
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            if (!(p->head.marks & kDone) && ic)
                PairPolygon(sym, ic, p);
        });
        return 1;
    });
}

// --- The kind ---

void SymDestroy(void* data)
{
    auto* sym = static_cast<MeshSym*>(data);
    if (sym->vertexMirrors)
        XtraFree(sym->vertexMirrors);
    if (sym->polygonMirrors)
        XtraFree(sym->polygonMirrors);
    VPosDestroy(sym->positions);
    FreeHeap(sym, sizeof(MeshSym));
}

void* SymCreate(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* sym = static_cast<MeshSym*>(StdAlloc(sizeof(MeshSym)));
        memset(sym, 0, sizeof(MeshSym));
        CkptArm1(0, SymDestroy, sym);
        sym->active = 1;
        sym->axis[0] = 1.0f;
        sym->mesh = mesh;
        TVXfrmIdentity(&sym->xfrm);
        sym->vertexMirrors = XtraAlloc(kVerx, MeshRootOf(mesh), sizeof(void*), nullptr, nullptr);
        sym->polygonMirrors = XtraAlloc(kPoly, MeshRootOf(mesh), sizeof(void*), nullptr, nullptr);
        sym->positions = VPosCreate();
        if (!sym->positions)
            CkptRecover(ZTe_OUTOFMEMORY);
        return static_cast<void*>(sym);
    });
}

int SymValidate(void* data, Mesh*, uint32_t)
{
    return Build(static_cast<MeshSym*>(data));
}

const MeshMetaHandlers kSymHandlers = {SymCreate, SymDestroy, SymValidate, nullptr, 0};

bool SameTransform(const MeshSym* sym, const ToolXfrmPacket* xfrm)
{
    if (sym->xfrmInUse) {
        double sum = 0.0;
        return xfrm && MatrixEqual(sym->xfrm.matrix, xfrm->matrix, &sum)
            && DVecEqual(sym->xfrm.offset, xfrm->offset, 3);
    }
    return !xfrm || TVXfrmIsIdentity(xfrm);
}

int AxisIndexOf(const float* n)
{
    for (int i = 0; i < 3; ++i) {
        float unit[3] = {0.0f, 0.0f, 0.0f};
        unit[i] = 1.0f;
        if (FVecEqual(n, unit, 3))
            return i;
    }
    return -1;
}

int SetPlane(MeshSym* sym, const float* n, float offset, const ToolXfrmPacket* xfrm)
{
    if (offset == sym->offset && FVecEqual(sym->axis, n, 3) && SameTransform(sym, xfrm))
        return 2;
    sym->axisIndex = AxisIndexOf(n);
    memcpy(sym->axis, n, 3 * sizeof(float));
    sym->offset = offset;
    if (xfrm && !TVXfrmIsIdentity(xfrm)) {
        sym->xfrm = *xfrm;
        sym->xfrmInUse = 1;
    } else {
        TVXfrmIdentity(&sym->xfrm);
        sym->xfrmInUse = 0;
    }
    // A rebuild that fails leaves the record stale, so the next request
    // builds it again on the new plane instead of answering half a table.
    int result = 0;
    CkptFrame(
        [&] {
            result = Build(sym);
            return 0;
        },
        [&] {
            MeshMetaInvalidate(s_symKind, sym->mesh, 0x20);
            CkptPropagate();
            return 0;
        });
    return result;
}

// The side of the position; out receives its mirror image or its foot
// (the position itself on the plane or with symmetry off).
int MirrorQuery(MeshSym* sym, const float* position, float* out, bool foot)
{
    memcpy(out, position, 3 * sizeof(float));
    if (!sym->active)
        return 0;
    const int side = SideF(sym, position);
    if (side != 0)
        ReflectF(sym, position, out, foot);
    return side;
}

// The same on doubles, computed in floats.
int MirrorQueryD(MeshSym* sym, const double* position, double* out, bool foot)
{
    const float p[3] = {static_cast<float>(position[0]), static_cast<float>(position[1]),
                        static_cast<float>(position[2])};
    float o[3];
    memcpy(out, position, 3 * sizeof(double));
    const int side = MirrorQuery(sym, p, o, foot);
    if (side != 0)
        for (int k = 0; k < 3; ++k)
            out[k] = o[k];
    return side;
}

} // namespace

bool PVMathPlaneThrough(const float* p0, const float* p1, int index, float* normal, float* offset)
{
    float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    VNormalizeF(d);
    float e[3] = {0.0f, 0.0f, 0.0f};
    e[index] = 1.0f;
    normal[0] = d[1] * e[2] - d[2] * e[1];
    normal[1] = d[2] * e[0] - d[0] * e[2];
    normal[2] = d[0] * e[1] - d[1] * e[0];
    if (!VNormalizeF(normal))
        return false;
    // (p0 . n) / |n| of the unnormalised normal: p0 . n of the unit one.
    *offset = p0[0] * normal[0] + p0[1] * normal[1] + p0[2] * normal[2];
    return true;
}

const MeshMetaHandlers* PVMathSymHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "symmetry") != 0)
        return nullptr;
    *variable = &s_symKind;
    return &kSymHandlers;
}

extern "C" {

// --- Setting the plane ---

MeshSym* MeshSMValidate(Mesh* mesh)
{
    return static_cast<MeshSym*>(MeshMetaValidate(s_symKind, mesh));
}

int MeshSymSetAxis(MeshSym* sym, const float* axis, float offset, const ToolXfrmPacket* xfrm)
{
    float n[3] = {axis[0], axis[1], axis[2]};
    VNormalizeF(n);
    return SetPlane(sym, n, offset, xfrm);
}

int MeshSymSetAxisByIndex(MeshSym* sym, int index, float offset, const ToolXfrmPacket* xfrm)
{
    if (index < 0 || index > 2)
        return 0;
    float n[3] = {0.0f, 0.0f, 0.0f};
    n[index] = 1.0f;
    return SetPlane(sym, n, offset, xfrm);
}

int MeshSymSetAxisByPlane(MeshSym* sym, const float* p0, const float* p1, int index, const ToolXfrmPacket* xfrm)
{
    if (index < 0 || index > 2)
        return 0;
    float n[3], offset;
    if (!PVMathPlaneThrough(p0, p1, index, n, &offset))
        return 0;
    return MeshSymSetAxis(sym, n, offset, xfrm);
}

int MeshSymSetActive(MeshSym* sym, int on)
{
    return sym->active = on;
}

int MeshSymGetActive(MeshSym* sym)
{
    return sym->active;
}

// --- Queries ---

int MeshSymPositionF(MeshSym* sym, const float* position, float* out)
{
    return MirrorQuery(sym, position, out, false);
}

int MeshSymCenterF(MeshSym* sym, const float* position, float* out)
{
    return MirrorQuery(sym, position, out, true);
}

int MeshSymPosition(MeshSym* sym, const double* position, double* out)
{
    return MirrorQueryD(sym, position, out, false);
}

int MeshSymCenter(MeshSym* sym, const double* position, double* out)
{
    return MirrorQueryD(sym, position, out, true);
}

MeshVertex* MeshSymVertex(MeshSym* sym, MeshVertex* vertex)
{
    if (!sym || !sym->active)
        return nullptr;
    auto** slot = MeshSlotPeek<MeshVertex*>(sym->vertexMirrors, &vertex->head);
    return slot ? *slot : nullptr;
}

MeshPolygon* MeshSymPolygon(MeshSym* sym, MeshPolygon* polygon)
{
    if (!sym || !sym->active)
        return nullptr;
    auto** slot = MeshSlotPeek<MeshPolygon*>(sym->polygonMirrors, &polygon->head);
    return slot ? *slot : nullptr;
}

MeshEdge* MeshSymEdge(MeshSym* sym, MeshEdge* edge)
{
    if (!sym || !sym->active)
        return nullptr;
    MeshVertex* a = MeshSymVertex(sym, edge->vrt0);
    MeshVertex* b = MeshSymVertex(sym, edge->vrt1);
    if (!a && !b)
        return nullptr;
    MeshEdgeTable* table = MeshEdgesValidate(sym->mesh);
    if (!table)
        return nullptr;
    return MeshGetPolyEdge(sym->mesh, table, a ? a : edge->vrt0, b ? b : edge->vrt1);
}

} // extern "C"
