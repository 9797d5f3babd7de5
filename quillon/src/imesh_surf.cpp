// imesh_surf.cpp -- the surface interfaces of mesh items: "meshSurf.item"
// and "surfItem.instance" (surfaceItem: a mesh item's surface from channel
// values or an evaluation; an instance asks its source), "surface.imesh"
// (bounds, front box, ray casts, bins, polygon tags, drawn polygons) and
// "surfBin.imesh" (one bin's bounds, its tags and its render element).
#include <string.h>

#include <ztcom.h>
#include <ztscene.h>
#include <ztsurface.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/imesh.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/meshinst.h>
#include <quillon/meshstack.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathquery.h>
#include <quillon/pvmathtags.h>
#include <quillon/pvmathvb.h>

#include "imesh_internal.h"

namespace {

constexpr int kVisiblePolygons = 14;
constexpr const char* kMeshItemType = "meshSurf.item";
constexpr const char* kInstanceType = "surfItem.instance";
constexpr const char* kSurfaceType = "surface.imesh";
constexpr const char* kBinType = "surfBin.imesh";
constexpr const char* kStringTagGuid = "CECE293E-346B-5CA8-999C-270267394E57";

struct Guids
{
    const ZtGUID* surface;
    const ZtGUID* surfaceItem;
    const ZtGUID* surfaceBin;
    const ZtGUID* meshStack;
    const ZtGUID* channelRead;
    const ZtGUID* evaluation;
    const ZtGUID* attributes;
    const ZtGUID* stringTag;
    const ZtGUID* tableauSurface;
};
Guids s_guid;

// The data of a surface: freed with its object.
struct SurfaceData
{
    CineItem* item;
    void* itemObject; // held
    Mesh* mesh;       // not held
};

struct BinData
{
    SurfaceData* surface;
    Mesh* mesh;
    MeshBin* bin;
};

void ToBox(const BBox& from, ZtSurfaceBox* to)
{
    memcpy(to->min, from.min, sizeof to->min);
    memcpy(to->max, from.max, sizeof to->max);
    memcpy(to->extent, from.extent, sizeof to->extent);
    memcpy(to->center, from.center, sizeof to->center);
}

// --- Surfaces ------------------------------------------------------------------------------

void FreeSurface(void* data)
{
    auto* d = static_cast<SurfaceData*>(data);
    if (d->itemObject)
        XObjectRelease(d->itemObject);
    FreeHeap(d, sizeof(SurfaceData));
}

void FreeSurfaceArm(void* data)
{
    FreeSurface(data);
}

// A surface over the value object: an evaluated mesh stack's mesh (the
// morph flag unused), else the value's mesh or its morph primary.
void* MakeSurface(CineItem* item, void* value, int morph)
{
    auto* d = static_cast<SurfaceData*>(StdAlloc(sizeof(SurfaceData)));
    CkptArm1(0, FreeSurfaceArm, d);
    d->item = item;
    d->itemObject = item ? CineItemToExport(item) : nullptr;
    if (void* stack = value ? XObjectQuery(value, s_guid.meshStack) : nullptr) {
        void* evaluated = nullptr;
        const ZTresult code = IMeshTableOf<MeshFilterTable>(stack)->Generate(stack, &evaluated);
        XObjectRelease(stack);
        CkptMethod(code);
        d->mesh = MeshFromExport(evaluated);
        if (evaluated)
            XObjectRelease(evaluated);
    } else {
        d->mesh = value ? MeshFromExport(value) : nullptr;
        if (d->mesh && morph)
            d->mesh = MeshMorphPrimary(d->mesh);
    }
    return XObjectAllocate(kSurfaceType, d, s_guid.surface);
}

SurfaceData* SurfaceOf(void* self)
{
    return static_cast<SurfaceData*>(XObjectPtr(self));
}

ZTresult Sf_Bound(void* self, ZtSurfaceBox* box) noexcept
{
    return CkptBoundary([&] {
        Mesh* mesh = SurfaceOf(self)->mesh;
        MeshOT* ot = mesh ? MeshOTValidatePCount(mesh, nullptr) : nullptr;
        if (!ot)
            return;
        BBox b = {};
        MeshBBGroupBox(ot, &b, kVisiblePolygons, nullptr);
        ToBox(b, box);
    });
}

ZTresult Sf_FrontBox(void* self, const double* point, const double* axis, ZtSurfaceBox* box) noexcept
{
    return CkptBoundary([&] {
        Mesh* mesh = SurfaceOf(self)->mesh;
        if (!mesh)
            return;
        BBox b = {};
        MeshBinFrontBox(mesh, nullptr, point, axis, &b);
        ToBox(b, box);
    });
}

ZTresult Sf_RayCast(void* self, const ZtSurfaceRay* ray, ZtSurfaceHit* hit) noexcept
{
    return CkptBoundary([&] {
        SurfaceData* d = SurfaceOf(self);
        if (!d->mesh)
            return;
        VMap* uv = ray->uvMap ? VMapFindPublic(d->mesh, ray->uvType, ray->uvMap, 0) : nullptr;
        const double scale[3] = {1, 1, 1};
        MeshPolygon* polygon = MeshHitTestByRay(d->mesh, kVisiblePolygons, 0, 1, 1, ray->origin, ray->direction,
                                                scale, &hit->distance, hit->normal, uv, hit->uv);
        for (int k = 0; k < 3; ++k)
            hit->position[k] = ray->origin[k] + ray->direction[k] * hit->distance;
        if (polygon)
            hit->bin = MeshBinFromPol(d->item, polygon);
    });
}

ZTresult Sf_BinCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        Mesh* mesh = SurfaceOf(self)->mesh;
        if (!mesh)
            return;
        MeshOTValidatePCount(mesh, nullptr);
        *count = MeshNumBins(mesh);
    });
}

ZTresult Sf_BinByIndex(void* self, uint32_t index, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        SurfaceData* d = SurfaceOf(self);
        if (!d->mesh)
            return ZTe_OK;
        OrdArray* bins = MeshBinList(d->mesh);
        const uint32_t count = bins ? bins->count : 0;
        if (index >= count) {
            DBfail(IMESH_SOURCE, __LINE__, "BinByIndex", "index out of bounds");
            return ZTe_OUTOFBOUNDS;
        }
        auto* b = static_cast<BinData*>(StdAlloc(sizeof(BinData)));
        CkptArm2PS(0, StdFreeArm, b, sizeof(BinData));
        b->surface = d;
        b->mesh = d->mesh;
        b->bin = static_cast<MeshBin*>(bins->items[index]);
        *out = XObjectAllocate(kBinType, b, s_guid.surfaceBin);
        MeshBinSetLock(b->bin, 1);
        return ZTe_OK;
    });
}

const OrdArray* TagList(SurfaceData* d, uint32_t type)
{
    MeshTagLists* lists = d->mesh ? MeshMPValidate(d->mesh) : nullptr;
    return lists ? MeshPTagList(lists, type) : nullptr;
}

ZTresult Sf_TagCount(void* self, uint32_t type, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        const OrdArray* list = TagList(SurfaceOf(self), type);
        *count = list ? static_cast<int32_t>(list->count) : 0;
    });
}

// An index at or past the count answers ZTe_OUTOFBOUNDS (it is not read).
ZTresult Sf_TagByIndex(void* self, uint32_t type, uint32_t index, const char** text) noexcept
{
    *text = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        SurfaceData* d = SurfaceOf(self);
        if (!d->mesh)
            return ZTe_OK;
        const OrdArray* list = TagList(d, type);
        if (!list || index >= list->count)
            return ZTe_OUTOFBOUNDS;
        *text = static_cast<const char*>(list->items[index]);
        return ZTe_OK;
    });
}

ZTresult Sf_GLCount(void* self, int32_t* count) noexcept
{
    *count = 0;
    return CkptBoundary([&] {
        Mesh* mesh = SurfaceOf(self)->mesh;
        *count = mesh ? MeshVBGLPolyCount(mesh) : 0;
    });
}

// --- Bin objects ---------------------------------------------------------------------------

BinData* BinOf(void* self)
{
    return static_cast<BinData*>(XObjectPtr(self));
}

void FreeBin(void* data)
{
    auto* b = static_cast<BinData*>(data);
    MeshBinSetLock(b->bin, 0);
    FreeHeap(b, sizeof(BinData));
}

ZTresult Bn_Bound(void* self, ZtSurfaceBox* box) noexcept
{
    return CkptBoundary([&] {
        BinData* b = BinOf(self);
        MeshOT* ot = MeshOTValidatePCount(b->mesh, nullptr);
        if (!ot)
            return;
        BBox out = {};
        MeshBBGroupBox(ot, &out, kVisiblePolygons, b->bin);
        ToBox(out, box);
    });
}

ZTresult Bn_FrontBox(void* self, const double* point, const double* axis, ZtSurfaceBox* box) noexcept
{
    return CkptBoundary([&] {
        BinData* b = BinOf(self);
        BBox out = {};
        MeshBinFrontBox(b->mesh, b->bin, point, axis, &out);
        ToBox(out, box);
    });
}

// The bin's tags and its render element, each with the bin as master.
void* BinFallback(void* data, const ZtGUID* guid, void* self)
{
    auto* b = static_cast<BinData*>(data);
    void* object = nullptr;
    if (guid == s_guid.stringTag) {
        void* tags = MeshBinAcquireTags(b->bin);
        object = tags ? XObjectQuery(tags, guid) : nullptr;
        if (tags)
            XObjectRelease(tags);
    } else if (guid == s_guid.tableauSurface) {
        object = IMeshElementCreate(b->surface->item, nullptr, b->mesh, b->bin, false);
    }
    if (object)
        XObjectSetMaster(object, self);
    return object;
}

// --- surfaceItem of mesh items and of instances ----------------------------------------------

CineItem* ItemOfSelf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

ZTresult Mi_GetSurface(void* self, void* channels, int32_t morph, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        CineItem* item = ItemOfSelf(self);
        void* read = XObjectMorph(channels, s_guid.channelRead);
        void* value = nullptr;
        const ZTresult code = IMeshTableOf<IZtChannelReadTable>(read)->ValueObj(read, CineItemAsXObject(item),
                                                                            IMESH_CHAN_MESH, &value);
        XObjectRelease(read);
        CkptMethod(code);
        *out = MakeSurface(item, value, morph);
        if (value)
            XObjectRelease(value);
    });
}

ZTresult Mi_Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    *index = -1;
    return CkptBoundary([&] {
        void* e = XObjectMorph(evaluation, s_guid.evaluation);
        const ZTresult code = IMeshTableOf<IZtEvaluationTable>(e)->AddChannel(e, CineItemAsXObject(ItemOfSelf(self)),
                                                                          IMESH_CHAN_MESH, 1, index);
        XObjectRelease(e);
        CkptMethod(code);
    });
}

ZTresult Mi_Evaluate(void* self, void* attributes, int32_t index, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        void* a = XObjectMorph(attributes, s_guid.attributes);
        void* value = nullptr;
        const ZTresult code =
            IMeshTableOf<IZtAttributesTable>(a)->Value(a, static_cast<uint32_t>(index), &value, 0);
        XObjectRelease(a);
        CkptMethod(code);
        if (value)
            CkptArm1(
                1, [](void* v) { XObjectRelease(v); }, value);
        *out = MakeSurface(ItemOfSelf(self), value, 1);
    });
}

// An instance answers through its source's surfaceItem.
template <class Call>
ZTresult ThroughSource(void* self, Call&& call) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* source = IInstGetSource(ItemOfSelf(self));
        if (!source)
            return ZTe_NOTFOUND;
        void* ifc = CineItemInterface(source, s_guid.surfaceItem);
        if (!ifc)
            return ZTe_NOINTERFACE;
        const ZTresult code = call(ifc, IMeshTableOf<IZtSurfaceItemTable>(ifc));
        XObjectRelease(ifc);
        return code;
    });
}

ZTresult In_GetSurface(void* self, void* channels, int32_t morph, void** out) noexcept
{
    *out = nullptr;
    return ThroughSource(self, [&](void* ifc, const IZtSurfaceItemTable* t) {
        return t->GetSurface(ifc, channels, morph, out);
    });
}

ZTresult In_Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    return ThroughSource(self,
                         [&](void* ifc, const IZtSurfaceItemTable* t) { return t->Prepare(ifc, evaluation, index); });
}

ZTresult In_Evaluate(void* self, void* attributes, int32_t index, void** out) noexcept
{
    *out = nullptr;
    return ThroughSource(self, [&](void* ifc, const IZtSurfaceItemTable* t) {
        return t->Evaluate(ifc, attributes, index, out);
    });
}

IZtSurfaceTable s_surface;
IZtSurfaceBinTable s_bin;
IZtSurfaceItemTable s_meshItem;
IZtSurfaceItemTable s_instance;

void* AttachMesh(CineItem* item)
{
    return XObjectAllocate(kMeshItemType, item, s_guid.surfaceItem);
}

void* AttachInstance(CineItem* item)
{
    return XObjectAllocate(kInstanceType, item, s_guid.surfaceItem);
}

int AnswersSurfaceItem(void*, const ZtGUID* guid)
{
    return guid == s_guid.surfaceItem;
}

const ZtGUID* Named(const char* name, const char* text)
{
    const ZtGUID* guid = name ? GUIDSetAlias(name, text) : GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

} // namespace

void IMeshDefineSurfaceGuids()
{
    s_guid.surface = Named("surface", ZT_GUID_SURFACE);
    s_guid.surfaceItem = Named("surfaceItem", ZT_GUID_SURFACEITEM);
    s_guid.surfaceBin = Named("surfaceBin", ZT_GUID_SURFACEBIN);
    s_guid.meshStack = Named(nullptr, MESH_GUID_FILTER);
    s_guid.channelRead = Named(nullptr, ZT_GUID_CHANNELREAD);
    s_guid.evaluation = Named(nullptr, ZT_GUID_EVALUATION);
    s_guid.attributes = Named(nullptr, ZT_GUID_ATTRIBUTES);
    s_guid.stringTag = Named(nullptr, kStringTagGuid);
    s_guid.tableauSurface = Named(nullptr, ZT_GUID_TABLEAUSURFACE);
}

void IMeshAttachSurfaceItems()
{
    CkptMethod(CinePackageAttachFunc("mesh", AttachMesh, AnswersSurfaceItem));
    CkptMethod(CinePackageAttachFunc("meshInst", AttachInstance, AnswersSurfaceItem));
}

void IMeshDefineSurfaceObjects()
{
    if (XCOMSetPacket(kSurfaceType, 0, nullptr, FreeSurface))
        return; // an earlier life of the module defined them
    s_surface = {nullptr,       nullptr,     nullptr,       Sf_Bound,      Sf_FrontBox, Sf_RayCast,
                 Sf_BinCount,   Sf_BinByIndex, Sf_TagCount, Sf_TagByIndex, Sf_GLCount};
    s_bin = {nullptr, nullptr, nullptr, Bn_Bound, Bn_FrontBox};
    s_meshItem = {nullptr, nullptr, nullptr, Mi_GetSurface, Mi_Prepare, Mi_Evaluate};
    s_instance = {nullptr, nullptr, nullptr, In_GetSurface, In_Prepare, In_Evaluate};
    XCOMDefineObject(kSurfaceType, nullptr);
    XCOMSetPacket(kSurfaceType, 0, nullptr, FreeSurface);
    XCOMAddInterface(kSurfaceType, s_guid.surface, &s_surface);
    XCOMDefineObject(kBinType, nullptr);
    XCOMSetPacket(kBinType, 0, nullptr, FreeBin);
    XCOMAddInterface(kBinType, s_guid.surfaceBin, &s_bin);
    XCOMSetContainer2(kBinType, BinFallback);
    XCOMDefineObject(kMeshItemType, nullptr);
    XCOMAddInterface(kMeshItemType, s_guid.surfaceItem, &s_meshItem);
    XCOMDefineObject(kInstanceType, nullptr);
    XCOMAddInterface(kInstanceType, s_guid.surfaceItem, &s_instance);
}
