// pvmath_bbox.cpp -- boxes of polygons, bins and whole meshes: the kind
// "bbAVB" (the box of a mesh's visible vertices with its corner and edge
// buffers), the octree's boxes as box records, and the box of what lies in
// front of a plane.
//
// Sections: the kind; public functions.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint16_t kExcluded = 0x80; // vertex mark of MeshBinFrontBox

struct BoxData
{
    AVBuffer* corners;
    AVBuffer* edges;
    BBox box;
};

MeshMetaKind* s_boxKind;

// --- The kind ----------------------------------------------------------------------------------

void FreeDataArm(void* data)
{
    auto* d = static_cast<BoxData*>(data);
    AVBDestroy(d->edges);
    AVBDestroy(d->corners);
    FreeHeap(d, sizeof(BoxData));
}

void* BoxCreate(Mesh*)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* d = static_cast<BoxData*>(StdAlloc(sizeof(BoxData)));
        *d = BoxData{};
        CkptArm1(0, FreeDataArm, d);
        const int type = MeshVBGetAVBType();
        d->edges = BBoxEdgeAVB(type);
        d->corners = BBoxVertexAVB(nullptr, nullptr, type);
        return static_cast<void*>(d);
    });
}

void BoxDestroy(void* data)
{
    FreeDataArm(data);
}

int BoxValidate(void* data, Mesh* mesh, uint32_t)
{
    auto* d = static_cast<BoxData*>(data);
    CkptInnerVoid([&] {
        MeshPPCache* points = MeshPPValidate(mesh);
        BBox box = {};
        bool any = false;
        MeshForLiveVertices(mesh, MESH_MARK_HIDE << 16, [&](MeshVertex* v) {
            const float* p = MeshPPositionV(points, mesh, v);
            if (!any)
                BBoxInitF(&box, p);
            else
                BBoxExpandF(&box, p);
            any = true;
        });
        if (!any)
            return;
        d->box = box;
        BBoxSetExtent(&d->box);
        if (d->corners)
            BBoxVertexAVB(&d->box, d->corners, 0);
    });
    return 1;
}

const MeshMetaHandlers kBoxHandlers = {BoxCreate, BoxDestroy, BoxValidate, nullptr, 0};

BoxData* DataOf(Mesh* mesh)
{
    return static_cast<BoxData*>(MeshMetaValidate(s_boxKind, mesh));
}

void Grow(BBox* box, bool& any, const float* min, const float* max)
{
    const double lo[3] = {min[0], min[1], min[2]};
    const double hi[3] = {max[0], max[1], max[2]};
    if (!any)
        BBoxInit(box, lo);
    else
        BBoxExpand(box, lo);
    BBoxExpand(box, hi);
    any = true;
}

double Side(const float* p, const double* point, const double* normal)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (p[k] - point[k]) * normal[k];
    return s;
}

} // namespace

const MeshMetaHandlers* PVMathBoxHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "bbAVB") != 0)
        return nullptr;
    *variable = &s_boxKind;
    return &kBoxHandlers;
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

MeshOT* MeshBBValidate(Mesh* mesh)
{
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    if (ot)
        MeshOTTableBounds(ot, 1);
    return ot;
}

const float* MeshBBGet(MeshOT* ot, MeshPolygon* polygon)
{
    auto* entry = ot ? MeshSlotPeek<MeshOTEntry>(ot->entrySlot, &polygon->head) : nullptr;
    return entry && entry->bin ? entry->box : nullptr;
}

void MeshBBGetBox(MeshOT* ot, MeshPolygon* polygon, BBox* box)
{
    *box = BBox{};
    if (const float* b = MeshBBGet(ot, polygon)) {
        for (int k = 0; k < 3; ++k) {
            box->min[k] = b[k];
            box->max[k] = b[k + 3];
        }
    }
    BBoxSetExtent(box);
}

void MeshBBGroupBox(MeshOT* ot, BBox* box, int tables, void* binKey)
{
    *box = BBox{};
    bool any = false;
    for (int t = 0; t < 2; ++t) {
        if (!(tables & (1 << t)))
            continue;
        MeshOTTableBounds(ot, t);
        auto add = [&](MeshOTBin* bin) { Grow(box, any, bin->root->box, bin->root->box + 3); };
        if (binKey) {
            if (MeshOTBin* bin = PVMathFindBin(ot->tables[t], binKey))
                add(bin);
        } else {
            HashCursor cursor;
            for (void* e = HashIterate(ot->tables[t], &cursor, nullptr); e;
                 e = HashIterate(ot->tables[t], &cursor, e))
                add(static_cast<MeshOTBin*>(e));
        }
    }
    if (!any)
        *box = BBox{};
    BBoxSetExtent(box);
}

AVBuffer* MeshBBGroupAVB(Mesh* mesh, AVBuffer** edges)
{
    BoxData* d = DataOf(mesh);
    if (edges)
        *edges = d ? d->edges : nullptr;
    return d ? d->corners : nullptr;
}

BBox* MeshBBGroupAVBBox(Mesh* mesh)
{
    BoxData* d = DataOf(mesh);
    return d ? &d->box : nullptr;
}

int MeshBBPurgeNonAVB(Mesh* mesh)
{
    int deleted = 0;
    MeshEnumMeshInst(
        MeshInstRoot(mesh),
        [](void* data, Mesh* m) {
            *static_cast<int*>(data) |= MeshMetaPurgeExcept(m, s_boxKind);
            return 0;
        },
        &deleted);
    return deleted ? 1 : 0;
}

void MeshBinFrontBox(Mesh* mesh, void* binKey, const double* point, const double* normal, BBox* box)
{
    if (!binKey) {
        // The cached box is in front when its corner farthest behind is.
        if (BBox* cached = MeshBBGroupAVBBox(mesh)) {
            float corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = static_cast<float>(normal[k] >= 0.0 ? cached->min[k] : cached->max[k]);
            double behind = 0.0;
            for (int k = 0; k < 3; ++k)
                behind += (corner[k] - point[k]) * normal[k];
            if (behind > 0.0) {
                *box = *cached;
                return;
            }
        }
    }
    MeshMarkVrts(mesh, 0, kExcluded << 16, nullptr, nullptr, nullptr);
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (p->head.marks & MESH_MARK_HIDE)
            return;
        bool exclude = binKey && MeshOTPolyBin(mesh, p) != binKey;
        for (int i = 0; !exclude && i < p->vertexCount; ++i) {
            float pos[3];
            MeshVertexPosF(mesh, p->vertexList[i], pos);
            exclude = Side(pos, point, normal) < 0.0;
        }
        if (exclude)
            for (int i = 0; i < p->vertexCount; ++i)
                MeshMarkVertex(p->vertexList[i], kExcluded);
    });
    BBox found = {};
    bool any = false;
    MeshForLiveVertices(mesh, (MESH_MARK_HIDE | kExcluded) << 16, [&](MeshVertex* v) {
        float pos[3];
        MeshVertexPosF(mesh, v, pos);
        if (Side(pos, point, normal) < 0.0) // used by no polygon, and behind
            return;
        Grow(&found, any, pos, pos);
    });
    *box = BBox{};
    for (int k = 0; k < 3; ++k) {
        box->min[k] = found.min[k];
        box->max[k] = found.max[k];
    }
}

} // extern "C"
