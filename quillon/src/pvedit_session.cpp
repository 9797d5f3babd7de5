// pvedit_session.cpp -- the edit engine's module (counted start and stop,
// the frozen-mesh list) and the edit session: creation and destruction,
// the edited and base meshes, polygon, part, morph and callbacks, part
// stamps, the common vertex step, and the polygon primitives every creating
// operation goes through.
#include <cstring>
#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/xtra.h>

#include <quillon/meshinst.h>
#include <quillon/poly.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathtags.h>

#include "mesh_internal.h"
#include "pvedit_internal.h"

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');

ZtModuleCount s_pvedit;
ListHeader s_frozen;

// The polygon accessor's contours: the edge pairs (chained to run one way)
// become polygons
// through a session on the mesh, within the polygon when one is given
// (its test axis and prototype), else seen along the pairs' box's
// thinnest direction.
int BuildContours(Mesh* mesh, MeshPolygon* within, MeshVertex* const* pairs, int count, MeshPolygon** first)
{
    *first = nullptr;
    if (count <= 0)
        return 0;
    PolEdit* s = PolEditCreate();
    if (!s)
        return 0;
    EdgeList edges;
    EdgeInitList(&edges);
    OrdArray made{};
    struct Owned
    {
        PolEdit* s;
        EdgeList* edges;
        OrdArray* made;
    } owned{s, &edges, &made};
    return CkptInner<int>(0, [&] {
        CkptArm1(
            1,
            [](void* p) {
                auto* o = static_cast<Owned*>(p);
                EdgeFreeList(o->edges);
                OrdFree(o->made);
                PolEditDestroy(o->s);
            },
            &owned);
        PolEditSetMesh(s, mesh, nullptr);
        BBox box;
        for (int i = 0; i < 2 * count; ++i) {
            float p[3];
            MeshVertexPosF(pairs[i]->head.mesh, pairs[i], p);
            if (i == 0)
                BBoxInitF(&box, p);
            else
                BBoxExpandF(&box, p);
        }
        BBoxSetExtent(&box);
        // The pairs come in any order and direction: turn each chain of them
        // to run one way (an edge follows the one that ends where it starts).
        std::vector<std::pair<MeshVertex*, MeshVertex*>> run;
        std::vector<bool> placed(count, false);
        for (int seed = 0; seed < count; ++seed) {
            if (placed[seed])
                continue;
            placed[seed] = true;
            run.emplace_back(pairs[2 * seed], pairs[2 * seed + 1]);
            for (bool grew = true; grew;) {
                grew = false;
                for (int i = 0; i < count; ++i) {
                    if (placed[i])
                        continue;
                    MeshVertex* a = pairs[2 * i];
                    MeshVertex* b = pairs[2 * i + 1];
                    MeshVertex* end = run.back().second;
                    if (a != end && b != end)
                        continue;
                    placed[i] = true;
                    run.emplace_back(a == end ? a : b, a == end ? b : a);
                    grew = true;
                }
            }
        }
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            if (!EdgeCreate(&edges, within, it->first, it->second, EDGE_DIR_FORWARD))
                CkptRecover(ZTe_OUTOFMEMORY);
        AxisTest axis;
        if (within)
            PolygonSetTestAxis(mesh, within, &axis);
        else
            AxisTestSetFromExtent(&axis, box.extent);
        PolEditUnwrapPolygonsList(s, &edges, within, &axis, 0, BBoxTolerance(&box), &made);
        if (made.count)
            *first = static_cast<MeshPolygon*>(made.items[0]);
        return static_cast<int>(made.count);
    });
}

} // namespace

// --- The module ---

int PVEditStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_pvedit, [] {
        ZtModuleRequire(PVMathStartup, PVMathShutdown);
        NewList(&s_frozen);
        MeshSetContourBuilder(BuildContours);
    });
}

void PVEditShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_pvedit, [] {
        MeshSetContourBuilder(nullptr);
        PVMathShutdown();
    });
}

ListHeader* PVEditFrozenList()
{
    return &s_frozen;
}

// --- Sessions ---

PolEdit* PolEditCreate(void)
{
    return CkptInner<PolEdit*>(nullptr, [] {
        auto* s = static_cast<PolEdit*>(StdAlloc(sizeof(PolEdit)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(PolEdit));
        AxisTestSet(&s->testAxis, 1);
        s->table = VerxTableCreate(nullptr);
        CkptArm1(0, [](void* t) { VerxTableDestroy(static_cast<VerxTable*>(t)); }, s->table);
        s->vpos = VPosCreate();
        if (!s->vpos)
            CkptRecover(ZTe_OUTOFMEMORY);
        s->mapsInvalid = 1;
        return s;
    });
}

void PolEditDestroy(PolEdit* s)
{
    if (!s)
        return;
    if (s->partStamps)
        XtraFree(s->partStamps);
    VPosDestroy(s->vpos);
    VerxTableDestroy(s->table);
    OrdFree(&s->vertices);
    // The stores of the displacement operations are theirs to free; the
    // list itself is the session's.
    OrdFree(&s->stores);
    FreeHeap(s, sizeof(PolEdit));
}

void PolEditSetMesh(PolEdit* s, Mesh* mesh, Mesh* base)
{
    const bool newBase = base != s->base;
    if (newBase)
        s->mapsInvalid = 1;
    if (mesh != s->mesh) {
        if (s->partStamps)
            XtraFree(s->partStamps);
        s->partStamps = nullptr;
        if (mesh)
            s->partStamps = XtraAlloc(kVerx, MeshRootOf(mesh), 0, nullptr, nullptr);
    }
    s->mesh = mesh;
    s->base = base;
    if (s->searchMode && !s->shared && newBase)
        PolEditRebuildTable(s, [](MeshVertex*) { return true; });
    s->morph = nullptr;
    VPosSetMorph(s->vpos, nullptr);
    s->basePositions = base ? MeshPPValidate(base) : nullptr;
}

Mesh* PolEditMesh(PolEdit* s)
{
    return s->mesh;
}

Mesh* PolEditBaseMesh(PolEdit* s)
{
    return s->base;
}

MeshPolygon* PolEditPolygon(PolEdit* s)
{
    return s->polygon;
}

AxisTest* PolEditTestAxis(PolEdit* s)
{
    return &s->testAxis;
}

double PolEditTolerance(PolEdit* s)
{
    return s->tolerance;
}

VPos* PolEditGetVPos(PolEdit* s)
{
    return s->vpos;
}

int PolEditPolygonPart(MeshPolygon* polygon)
{
    return MeshPolygonPart(MeshIndexValidate(polygon->head.mesh), polygon);
}

int PolEditSetPolygon(PolEdit* s, MeshPolygon* polygon)
{
    s->polygon = polygon;
    if (!polygon)
        return s->part;
    SymSafePolygonSetTestAxis(nullptr, polygon, &s->testAxis);
    s->tolerance = PolygonGetTolerance(polygon, nullptr);
    s->part = PolEditPolygonPart(polygon);
    return s->part;
}

void PolEditSetPart(PolEdit* s, int part)
{
    s->part = part;
}

void PolEditSetMorph(PolEdit* s, VMap* morph)
{
    if (morph && s->base && MeshInstRoot(s->base) != s->base) {
        s->morph = VMapFindInst(s->mesh, morph, 1);
        VPosSetMorph(s->vpos, s->morph);
        return;
    }
    VPosSetMorph(s->vpos, nullptr);
}

void PolEditSetNewPolygon(PolEdit* s, PolEditNewPolygonFn fn, void* data)
{
    s->newPolygon = fn;
    s->newPolygonData = fn ? data : nullptr;
}

void PolEditSetDelPolygon(PolEdit* s, PolEditDelPolygonFn fn, void* data)
{
    s->delPolygon = fn;
    s->delPolygonData = fn ? data : nullptr;
}

MeshPolygon* PolEditNewPolygon(PolEdit* s, MeshPolygon* prototype, int count, MeshVertex** list, int flip)
{
    MeshPolygon* p;
    if (prototype)
        p = s->newPolygon ? s->newPolygon(s->newPolygonData, s->mesh, prototype, count, list, flip)
                          : MeshNewPolygonProto(s->mesh, prototype, count, list, flip);
    else
        p = MeshNewPolygon(s->mesh, PolyTypeCodeLookup(POLY_FACE), count, list, flip);
    if (p && s->stores.count)
        MeshMarkPolygon(p, PVEDIT_MARK_NEW);
    return p;
}

void PolEditDelPolygon(PolEdit* s, MeshPolygon* polygon)
{
    if (s->delPolygon)
        s->delPolygon(s->delPolygonData, s->mesh, polygon);
    else
        MeshFreePolygon(s->mesh, polygon);
}

// --- Vertex steps ---

void PolEditBasePosF(PolEdit* s, MeshVertex* vertex, float* out)
{
    if (PolEditIsBase(s, vertex) && (s->basePositions = MeshPPValidate(s->base)) != nullptr) {
        const float* p = MeshPPositionV(s->basePositions, s->base, vertex);
        if (p) {
            memcpy(out, p, 3 * sizeof(float));
            return;
        }
    }
    MeshVertexPosF(vertex->head.mesh, vertex, out);
}

void PolEditStamp(PolEdit* s, MeshVertex* vertex)
{
    if (!s->partStamps || vertex->head.mesh != s->mesh)
        return;
    if (MeshElementRegistered(&vertex->head))
        XtraSet(s->partStamps, &vertex->head, reinterpret_cast<void*>(static_cast<uintptr_t>(s->part + 1)));
}

int32_t PolEditStampOf(PolEdit* s, MeshVertex* vertex)
{
    if (!s->partStamps)
        return 0;
    if (!MeshElementRegistered(&vertex->head))
        return 0;
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(XtraFastGet(s->partStamps, &vertex->head)));
}

void PolEditAdopt(PolEdit* s, MeshVertex* vertex)
{
    if (s->searchMode != 1)
        return;
    VerxTableAdd(s->table, vertex);
    OrdAppend(&s->vertices, vertex);
    PolEditStamp(s, vertex);
}

MeshVertex* PolEditVertexAt(PolEdit* s, const double* position, bool* merged)
{
    if (merged)
        *merged = false;
    if (s->searchMode) {
        const float f[3] = {static_cast<float>(position[0]), static_cast<float>(position[1]),
                            static_cast<float>(position[2])};
        if (MeshVertex* v = PolEditFindVertex(s, f)) {
            if (merged)
                *merged = true;
            return v;
        }
    }
    MeshVertex* v = MeshNewVertex(s->mesh, position);
    if (!v)
        return nullptr;
    MeshMarkVertex(v, PVEDIT_MARK_NEW);
    PolEditAdopt(s, v);
    return v;
}
