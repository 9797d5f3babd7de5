// pvmath_symglobal.cpp -- the process-wide symmetry settings: the undoable
// plane and UV setters, sides and mirror images through the setting; the
// counterparts of a mesh's elements with its table brought in line; and the
// symmetric-safe readers of positions and normals.
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/undo.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathsym.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

SymSettings s_sym;
UVSymSettings s_uv;

// The undo records: the values that a swap exchanges with the setting.
struct SymChange
{
    int32_t active;
    double axis[3];
    float offset;
    int32_t useXfrm;
};

struct UVSymChange
{
    int32_t active;
    int32_t axisIndex;
    float offset;
};

void SwapSym(void* data, int32_t, void*)
{
    auto* c = static_cast<SymChange*>(data);
    std::swap(c->active, s_sym.active);
    for (int i = 0; i < 3; ++i)
        std::swap(c->axis[i], s_sym.axis[i]);
    std::swap(c->offset, s_sym.offset);
    std::swap(c->useXfrm, s_sym.useXfrm);
}

void FreeSymChange(void* data, int32_t)
{
    FreeHeap(data, sizeof(SymChange));
}

void SwapUVSym(void* data, int32_t, void*)
{
    auto* c = static_cast<UVSymChange*>(data);
    std::swap(c->active, s_uv.active);
    std::swap(c->axisIndex, s_uv.axisIndex);
    std::swap(c->offset, s_uv.offset);
}

void FreeUVSymChange(void* data, int32_t)
{
    FreeHeap(data, sizeof(UVSymChange));
}

// A change can be recorded: inside a complete block, not suspended.
bool Recordable()
{
    const int32_t state = UndoSysState();
    return (state & UNDO_COMPLETE) && !(state & UNDO_SUSPENDED);
}

void Change(int active, const double* axis, float offset, int useXfrm)
{
    if (active == s_sym.active && useXfrm == s_sym.useXfrm && DVecEqual(axis, s_sym.axis, 3)
        && DCompare(offset, s_sym.offset) == 0)
        return;
    auto* c = static_cast<SymChange*>(StdAlloc(sizeof(SymChange)));
    c->active = active;
    memcpy(c->axis, axis, sizeof(c->axis));
    c->offset = offset;
    c->useXfrm = useXfrm;
    UndoApplyPending(0, SwapSym, c, FreeSymChange);
}

const double kUVAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};

// The side of a position without the transform.
int RawSide(const double* p)
{
    double mirror[3];
    return AxisSymmetryPos(s_sym.axis, s_sym.offset, p, mirror);
}

// The position carried across the plane (through the transform when set).
void Carry(const double* p, double* out)
{
    double q[3] = {p[0], p[1], p[2]};
    if (s_sym.useXfrm)
        TVXfrmApply(&s_sym.xfrm, q);
    AxisSymmetryPos(s_sym.axis, s_sym.offset, q, out);
    if (s_sym.useXfrm)
        TVXfrmApplyInverse(&s_sym.xfrm, out);
}

// A direction carried across: the difference of the carried images of n
// and of the origin.
void CarryDirection(double* n)
{
    const double origin[3] = {0, 0, 0};
    double a[3], b[3];
    Carry(n, a);
    Carry(origin, b);
    for (int i = 0; i < 3; ++i)
        n[i] = a[i] - b[i];
}

Mesh* Own(Mesh* mesh, const MeshElement& head)
{
    return mesh ? mesh : head.mesh;
}

// The mesh's table brought in line with the setting, or null (off, none).
MeshSym* Table(Mesh* mesh)
{
    if (!s_sym.active)
        return nullptr;
    MeshSym* sym = MeshSMValidate(mesh);
    if (!sym)
        return nullptr;
    const float axis[3] = {static_cast<float>(s_sym.axis[0]), static_cast<float>(s_sym.axis[1]),
                           static_cast<float>(s_sym.axis[2])};
    MeshSymSetAxis(sym, axis, s_sym.offset, s_sym.useXfrm ? &s_sym.xfrm : nullptr);
    sym->active = s_sym.active;
    return sym;
}

// Whether the rule replaces the value of an element at the position: on,
// and on the negative side (the counterpart is asked for by the caller).
bool OnNegativeSide(const double* p)
{
    return s_sym.active && RawSide(p) == -1;
}

bool FirstVertexNegative(Mesh* mesh, MeshPolygon* polygon)
{
    if (polygon->vertexCount == 0)
        return false;
    double p[3];
    MeshVertexPos(mesh, polygon->vertexList[0], p);
    return OnNegativeSide(p);
}

// The normal a polygon on the negative side takes from its mirror: the
// mirror's first-corner normal, carried; false on the positive side, with
// no mirror, or when the mirror has fewer than three vertices or no normal.
bool MirroredFirstCornerNormal(Mesh* mesh, MeshPolygon* polygon, double* out)
{
    if (!FirstVertexNegative(mesh, polygon))
        return false;
    MeshPolygon* mirror = SymPolygon(mesh, polygon);
    if (!mirror || !PVMathFirstCornerNormal(mesh, mirror->vertexList, mirror->vertexCount, out))
        return false;
    CarryDirection(out);
    return VNormalize(out) != 0;
}

// The corner normal of the polygon at the vertex from single positions.
bool CornerNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double* out)
{
    const int n = polygon->vertexCount;
    for (int i = 0; i < n; ++i) {
        if (polygon->vertexList[i] != vertex)
            continue;
        float p[3], next[3], prev[3];
        MeshVertexPosF(mesh, vertex, p);
        MeshVertexPosF(mesh, polygon->vertexList[(i + 1) % n], next);
        MeshVertexPosF(mesh, polygon->vertexList[(i + n - 1) % n], prev);
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = static_cast<double>(next[k]) - p[k];
            b[k] = static_cast<double>(prev[k]) - p[k];
        }
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
        return VNormalize(out) != 0;
    }
    return false;
}

template <class T>
void Widen(const T* in, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<double>(in[i]);
}

// A position reader made symmetric-safe: plain(mesh, vertex, double out).
template <class Plain>
MeshVertex* SafePosition(Mesh* mesh, MeshVertex* vertex, double* out, Plain&& plain)
{
    mesh = Own(mesh, vertex->head);
    plain(mesh, vertex, out);
    if (!OnNegativeSide(out) || !MeshIsLocked(mesh))
        return nullptr;
    MeshVertex* mirror = SymVertex(mesh, vertex);
    if (!mirror)
        return nullptr;
    double p[3];
    plain(mesh, mirror, p);
    Carry(p, out);
    return mirror;
}

// The float form of a double position reader.
MeshVertex* Narrowed(MeshVertex* (*reader)(Mesh*, MeshVertex*, double*), Mesh* mesh, MeshVertex* vertex,
                     float* out)
{
    double p[3];
    MeshVertex* mirror = reader(mesh, vertex, p);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(p[i]);
    return mirror;
}

void PlainPosition(Mesh* mesh, MeshVertex* vertex, double* out)
{
    MeshVertexPos(mesh, vertex, out);
}

void PlainCorner(Mesh* mesh, MeshVertex* vertex, double* out)
{
    float f[3];
    VertexCornerPosition(mesh, vertex, f);
    Widen(f, out);
}

} // namespace

extern "C" {

// --- The setting ------------------------------------------------------------------------------

void SymResetSettings(void)
{
    s_sym = SymSettings{};
    s_sym.axis[0] = 1.0;
    s_sym.baseSide = 1;
    TVXfrmIdentity(&s_sym.xfrm);
    s_uv = UVSymSettings{0, 0, 0.5f};
}

const SymSettings* SymGetSettings(void)
{
    return &s_sym;
}

const UVSymSettings* UVSymGetSettings(void)
{
    return &s_uv;
}

void SymSetAxis(int active, const float* axis, float offset, int useXfrm)
{
    if (!Recordable())
        return;
    double a[3];
    Widen(axis, a);
    Change(active, a, offset, useXfrm);
}

void SymSetAxisByIndex(int active, int index, float offset, int useXfrm)
{
    if (index < 0 || index > 2 || !Recordable())
        return;
    double a[3] = {0, 0, 0};
    a[index] = 1.0;
    Change(active, a, offset, useXfrm);
}

void SymSetAxisByPlane(int active, const float* p0, const float* p1, int index, int useXfrm)
{
    if (index < 0 || index > 2 || !Recordable())
        return;
    float n[3], offset;
    if (!PVMathPlaneThrough(p0, p1, index, n, &offset))
        return;
    double a[3];
    Widen(n, a);
    Change(active, a, offset, useXfrm);
}

int SymSetActive(int on)
{
    const int previous = s_sym.active;
    s_sym.active = on;
    return previous;
}

int SymActive(void)
{
    return s_sym.active;
}

int SymAxis(float* axis, float* offset)
{
    for (int i = 0; i < 3; ++i)
        axis[i] = static_cast<float>(s_sym.axis[i]);
    *offset = s_sym.offset;
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0};
        unit[i] = 1.0;
        if (DVecEqual(s_sym.axis, unit, 3))
            return i;
    }
    return 3;
}

void SymSetXfrm(const ToolXfrmPacket* xfrm)
{
    if (xfrm)
        s_sym.xfrm = *xfrm;
    else
        TVXfrmIdentity(&s_sym.xfrm);
}

int SymUseXfrm(void)
{
    return s_sym.useXfrm;
}

void SymSetBase(const double* position)
{
    if (s_sym.active)
        s_sym.baseSide = RawSide(position) == 1 ? -1 : 1;
}

int SymBaseSide(void)
{
    return s_sym.active ? -s_sym.baseSide : 1;
}

int SymTestSide(const double* position, int relative)
{
    if (!s_sym.active)
        return 0;
    const int side = RawSide(position);
    return relative ? -s_sym.baseSide * side : side;
}

int SymTestSideF(const float* position, int relative)
{
    double p[3];
    Widen(position, p);
    return SymTestSide(p, relative);
}

int SymPosition(const double* position, double* out)
{
    if (!s_sym.active)
        return 0;
    double q[3] = {position[0], position[1], position[2]};
    if (s_sym.useXfrm)
        TVXfrmApply(&s_sym.xfrm, q);
    double m[3];
    const int side = AxisSymmetryPos(s_sym.axis, s_sym.offset, q, m);
    if (s_sym.useXfrm)
        TVXfrmApplyInverse(&s_sym.xfrm, m);
    memcpy(out, m, sizeof(m));
    return -s_sym.baseSide * side;
}

int SymPositionF(const float* position, float* out)
{
    double p[3], m[3];
    Widen(position, p);
    const int side = SymPosition(p, m);
    if (s_sym.active)
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(m[i]);
    return side;
}

void SymCenterF(const float* position, float* out)
{
    if (!s_sym.active)
        return;
    double q[3], c[3];
    Widen(position, q);
    if (s_sym.useXfrm)
        TVXfrmApply(&s_sym.xfrm, q);
    AxisSymmetryCenter(s_sym.axis, s_sym.offset, q, c);
    if (s_sym.useXfrm)
        TVXfrmApplyInverse(&s_sym.xfrm, c);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(c[i]);
}

void UVSymSetAxis(int active, int index, float offset)
{
    if (index < 0 || index > 2 || !Recordable())
        return;
    auto* c = static_cast<UVSymChange*>(StdAlloc(sizeof(UVSymChange)));
    *c = UVSymChange{active, index, offset};
    UndoApplyPending(0, SwapUVSym, c, FreeUVSymChange);
}

int UVSymActive(void)
{
    return s_uv.active;
}

int UVSymAxis(float* offset)
{
    if (offset)
        *offset = s_uv.offset;
    return s_uv.axisIndex;
}

int UVSymPosition(const double* uv, double* out)
{
    if (!s_uv.active)
        return 0;
    double m[3];
    const int side = AxisSymmetryPos(kUVAxes[s_uv.axisIndex], s_uv.offset, uv, m);
    memcpy(out, m, sizeof(m));
    return -s_sym.baseSide * side;
}

int UVSymPositionF(const float* uv, float* out)
{
    if (!s_uv.active)
        return 0;
    double p[3], m[3];
    Widen(uv, p);
    const int side = UVSymPosition(p, m);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(m[i]);
    return side;
}

void UVSymCenterF(const float* uv, float* out)
{
    if (!s_uv.active)
        return;
    double p[3], c[3];
    Widen(uv, p);
    AxisSymmetryCenter(kUVAxes[s_uv.axisIndex], s_uv.offset, p, c);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(c[i]);
}

void UVSymSetBase(const double* uv)
{
    if (!s_uv.active)
        return;
    double m[3];
    s_sym.baseSide = AxisSymmetryPos(kUVAxes[s_uv.axisIndex], s_uv.offset, uv, m) == 1 ? -1 : 1;
}

// --- Counterparts ---------------------------------------------------------------------------------

MeshVertex* SymVertex(Mesh* mesh, MeshVertex* vertex)
{
    MeshSym* sym = Table(mesh);
    return sym ? MeshSymVertex(sym, vertex) : nullptr;
}

MeshPolygon* SymPolygon(Mesh* mesh, MeshPolygon* polygon)
{
    MeshSym* sym = Table(mesh);
    return sym ? MeshSymPolygon(sym, polygon) : nullptr;
}

MeshEdge* SymEdge(Mesh* mesh, MeshEdge* edge)
{
    MeshSym* sym = Table(mesh);
    return sym ? MeshSymEdge(sym, edge) : nullptr;
}

// --- Symmetric-safe geometry ----------------------------------------------------------------

MeshVertex* SymSafeMeshVertexPos(Mesh* mesh, MeshVertex* vertex, double* out)
{
    return SafePosition(mesh, vertex, out, PlainPosition);
}

MeshVertex* SymSafeMeshVertexPosF(Mesh* mesh, MeshVertex* vertex, float* out)
{
    return Narrowed(SymSafeMeshVertexPos, mesh, vertex, out);
}

MeshVertex* SymSafeMeshCornerPos(Mesh* mesh, MeshVertex* vertex, double* out)
{
    return SafePosition(mesh, vertex, out, PlainCorner);
}

MeshVertex* SymSafeMeshCornerPosF(Mesh* mesh, MeshVertex* vertex, float* out)
{
    return Narrowed(SymSafeMeshCornerPos, mesh, vertex, out);
}

double* SymSafeEdgeVector(double* out, MeshVertex* a, MeshVertex* b)
{
    double pa[3], pb[3];
    SymSafeMeshVertexPos(nullptr, a, pa);
    SymSafeMeshVertexPos(nullptr, b, pb);
    for (int i = 0; i < 3; ++i)
        out[i] = pb[i] - pa[i];
    return out;
}

int SymSafePolygonGetNormal(Mesh* mesh, MeshPolygon* polygon, double* out)
{
    mesh = Own(mesh, polygon->head);
    const int plain = PolygonGetNormal(polygon, out, mesh);
    double n[3];
    if (!MirroredFirstCornerNormal(mesh, polygon, n))
        return plain;
    memcpy(out, n, sizeof(n));
    return 1;
}

int SymSafePolygonAverageNormal(Mesh* mesh, MeshPolygon* polygon, double* out)
{
    mesh = Own(mesh, polygon->head);
    const int plain = PolygonAverageNormal(polygon, out, mesh);
    if (!FirstVertexNegative(mesh, polygon))
        return plain;
    MeshPolygon* mirror = SymPolygon(mesh, polygon);
    if (!mirror || mirror->vertexCount < 3)
        return plain;
    double n[3];
    const int result = PolygonAverageNormal(mirror, n, mesh);
    CarryDirection(n);
    if (!VNormalize(n))
        return plain;
    memcpy(out, n, sizeof(n));
    return result;
}

int SymSafeVertexVirtualNormal(Mesh* mesh, MeshVertex* vertex, double* out)
{
    mesh = Own(mesh, vertex->head);
    const int plain = VertexVirtualNormal(mesh, vertex, out);
    if (!s_sym.active)
        return plain;
    double p[3];
    MeshVertexPos(mesh, vertex, p);
    const int side = RawSide(p);
    if (side == 1)
        return plain;
    MeshVertex* mirror = SymVertex(mesh, vertex);
    if (!mirror) {
        if (side != 0)
            return plain;
        // On the plane: the plain normal turned into the plane.
        float c[3], cs[3], fp[3], tip[3];
        for (int i = 0; i < 3; ++i)
            fp[i] = static_cast<float>(p[i]);
        SymCenterF(fp, c);
        for (int i = 0; i < 3; ++i)
            tip[i] = static_cast<float>(c[i] + out[i]);
        SymCenterF(tip, cs);
        double n[3];
        for (int i = 0; i < 3; ++i)
            n[i] = static_cast<double>(cs[i]) - c[i];
        if (!VNormalize(n))
            return plain;
        memcpy(out, n, sizeof(n));
        return 1;
    }
    if (side != -1)
        return plain;
    MeshIC* ic = MeshICValidate(mesh);
    int count = 0;
    MeshPolygon** polygons = ic ? MeshICPolygonList(ic, mirror, &count) : nullptr;
    const std::vector<MeshPolygon*> list(polygons, polygons + (polygons ? count : 0));
    double sum[3] = {0, 0, 0};
    for (MeshPolygon* q : list) {
        double n[3];
        if (PolygonVertexNormal(mesh, q, mirror, n))
            for (int i = 0; i < 3; ++i)
                sum[i] += n[i];
    }
    if (!VNormalize(sum))
        return plain;
    CarryDirection(sum);
    if (!VNormalize(sum))
        return plain;
    memcpy(out, sum, sizeof(sum));
    return 1;
}

int SymSafePolygonVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double* out)
{
    mesh = Own(mesh, polygon->head);
    if (polygon->vertexCount < 3)
        return 0;
    const int plain = PolygonVertexNormal(mesh, polygon, vertex, out);
    double p[3];
    MeshVertexPos(mesh, vertex, p);
    if (!OnNegativeSide(p))
        return plain;
    MeshPolygon* mirrorPolygon = SymPolygon(mesh, polygon);
    MeshVertex* mirror = SymVertex(mesh, vertex);
    double n[3];
    if (!mirrorPolygon || !mirror || mirrorPolygon->vertexCount < 3
        || !CornerNormal(mesh, mirrorPolygon, mirror, n))
        return plain;
    CarryDirection(n);
    if (!VNormalize(n))
        return plain;
    memcpy(out, n, sizeof(n));
    return 1;
}

int SymSafePolygonSetTestAxis(Mesh* mesh, MeshPolygon* polygon, AxisTest* test)
{
    mesh = Own(mesh, polygon->head);
    const int plain = PolygonSetTestAxis(mesh, polygon, test);
    double n[3];
    if (!MirroredFirstCornerNormal(mesh, polygon, n))
        return plain;
    AxisTestSetFromVector(test, n);
    return 1;
}

} // extern "C"
