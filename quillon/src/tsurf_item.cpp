// tsurf_item.cpp -- the "triSurf" item type (a locator whose "surf" channel
// holds a triangle group) and the surface interfaces of its items: the
// item's "triSurf.item" (surfaceItem), the surface over its group
// ("surface.triSurf": bounds, front box, rays, bins and tags) and the bin of
// one surface ("surfBin.triSurf").
//
// Sections: Surface data, surfaceItem, surface, surfaceBin, The item type.
#include <string.h>

#include <ztscene.h>
#include <ztsurface.h>
#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "tsurf_internal.h"

namespace {

#define ITEM_OBJECT "triSurf.item"
#define SURFACE_OBJECT "surface.triSurf"
#define BIN_OBJECT "surfBin.triSurf"

int32_t s_itemType;

static_assert(sizeof(ZtSurfaceBox) == sizeof(BBox), "surface boxes are BBox records");

// --- Surface data --------------------------------------------------------------------

struct SurfaceData
{
    void* itemObject;  // a reference
    void* groupObject; // a reference
    CineItem* item;
    TriGroup* group;
    OrdArray collected; // TriTag* of the last TagCount
};

void SurfaceReference(void* data, int flag)
{
    if (flag != 0 || !data)
        return;
    auto* d = static_cast<SurfaceData*>(data);
    if (d->itemObject)
        XObjectRelease(d->itemObject);
    if (d->groupObject)
        XObjectRelease(d->groupObject);
    OrdFree(&d->collected);
    FreeHeap(d, sizeof(SurfaceData));
}

void BinReference(void* data, int flag)
{
    if (flag != 0 || !data)
        return;
    FreeHeap(data, sizeof(TriBinData));
}

SurfaceData* SurfaceOf(void* self)
{
    return static_cast<SurfaceData*>(XObjectPtr(self));
}

TriBinData* BinOf(void* self)
{
    return static_cast<TriBinData*>(XObjectPtr(self));
}

// The surface over a "trigroup" object whose reference it takes over (it is
// released on a failure too).
void* MakeSurface(CineItem* item, void* groupObject)
{
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, [](void* o) { XObjectRelease(o); }, groupObject);
        if (!groupObject || !XObjectIsType(groupObject, TGROUP_OBJECT))
            CkptRecover(ZTe_INVALIDARG);
        auto* d = static_cast<SurfaceData*>(StdAlloc(sizeof(SurfaceData)));
        CkptArm2PS(0, StdFreeArm, d, sizeof(SurfaceData));
        d->item = item;
        d->group = static_cast<TriGroup*>(XObjectPtr(groupObject));
        d->itemObject = CineItemToExport(item);
        CkptArm1(0, [](void* o) { XObjectRelease(o); }, d->itemObject);
        void* surface = XObjectAllocate(SURFACE_OBJECT, d, GUIDLookup(ZT_GUID_SURFACE));
        d->groupObject = groupObject; // from here the surface's release frees it all
        return surface;
    });
}

// --- surfaceItem ----------------------------------------------------------------------

CineItem* ItemOf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

ZTresult GetSurface(void* self, void* channels, int32_t, void** surface) noexcept
{
    *surface = nullptr;
    return CkptBoundary([&] {
        CineItem* item = ItemOf(self);
        auto* read = static_cast<IZtChannelRead*>(XObjectMorph(channels, GUIDLookup(ZT_GUID_CHANNELREAD)));
        CkptArm1(1, ReleaseArm, read);
        void* value = nullptr;
        CkptMethod(read->table->ValueObj(read, CineItemAsXObject(item), TRISURF_CHAN_SURF, &value));
        *surface = MakeSurface(item, value);
    });
}

ZTresult Prepare(void* self, void* evaluation, int32_t* index) noexcept
{
    return CkptBoundary([&] {
        auto* eval = static_cast<IZtEvaluation*>(XObjectMorph(evaluation, GUIDLookup(ZT_GUID_EVALUATION)));
        CkptArm1(1, ReleaseArm, eval);
        int32_t made = -1;
        CkptMethod(eval->table->AddChannel(eval, CineItemAsXObject(ItemOf(self)), TRISURF_CHAN_SURF, 1, &made));
        if (index)
            *index = made;
    });
}

ZTresult Evaluate(void* self, void* attributes, int32_t index, void** surface) noexcept
{
    *surface = nullptr;
    return CkptBoundary([&] {
        auto* attr = static_cast<IZtAttributes*>(XObjectMorph(attributes, GUIDLookup(ZT_GUID_ATTRIBUTES)));
        CkptArm1(1, ReleaseArm, attr);
        void* value = nullptr;
        CkptMethod(attr->table->Value(attr, static_cast<uint32_t>(index), &value, 0));
        *surface = MakeSurface(ItemOf(self), value);
    });
}

IZtSurfaceItemTable s_item = {nullptr, nullptr, nullptr, GetSurface, Prepare, Evaluate};

// --- surface ----------------------------------------------------------------------------

TriSurf* SurfaceAt(TriGroup* g, uint32_t index)
{
    return static_cast<TriSurf*>(g->surfaces.items[index]);
}

bool StrictlyInFront(const double* corner, const double* point, const double* axis)
{
    return (corner[0] - point[0]) * axis[0] + (corner[1] - point[1]) * axis[1] + (corner[2] - point[2]) * axis[2]
        > 0.0;
}

ZTresult SurfBound(void* self, ZtSurfaceBox* box) noexcept
{
    BBox b;
    TriGroupBound(SurfaceOf(self)->group, &b);
    BBoxCopy(reinterpret_cast<BBox*>(box), &b);
    return ZTe_OK;
}

ZTresult SurfFrontBox(void* self, const double* point, const double* axis, ZtSurfaceBox* box) noexcept
{
    TriGroup* g = SurfaceOf(self)->group;
    BBox b;
    if (!TriGroupBound(g, &b))
        return ZTe_NOTFOUND;
    auto* out = reinterpret_cast<BBox*>(box);
    if (StrictlyInFront(b.min, point, axis) && StrictlyInFront(b.max, point, axis)) {
        *out = b;
        return ZTe_OK;
    }
    for (uint32_t i = 0; i < g->surfaces.count; ++i) {
        BBox front;
        if (TriSurfFrontBox(SurfaceAt(g, i), point, axis, &front) > 0) {
            BBoxExpand(out, front.min);
            BBoxExpand(out, front.max);
        }
    }
    return ZTe_OK;
}

ZTresult SurfRayCast(void* self, const ZtSurfaceRay* ray, ZtSurfaceHit* hit) noexcept
{
    SurfaceData* d = SurfaceOf(self);
    TriSurf* surface = nullptr;
    double distance = 0.0, u = 0.0, v = 0.0, normal[3];
    if (!TriGroupHitTestByRay(d->group, ray->cull, ray->forward, ray->origin, ray->direction, &surface, nullptr,
                              &distance, &u, &v, normal))
        return ZTe_OK;
    return CkptBoundary([&] {
        MeshBin* bin = TriSurfBinOf(surface, d->item);
        hit->distance = distance;
        memcpy(hit->normal, normal, sizeof(normal));
        hit->uv[0] = u;
        hit->uv[1] = v;
        hit->uv[2] = 0.0;
        hit->bin = bin;
    });
}

ZTresult SurfBinCount(void* self, int32_t* count) noexcept
{
    *count = TriGroupCount(SurfaceOf(self)->group);
    return ZTe_OK;
}

ZTresult SurfBinByIndex(void* self, uint32_t index, void** bin) noexcept
{
    *bin = nullptr;
    SurfaceData* d = SurfaceOf(self);
    if (index >= d->group->surfaces.count)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        auto* b = static_cast<TriBinData*>(StdAlloc(sizeof(TriBinData)));
        CkptArm2PS(0, StdFreeArm, b, sizeof(TriBinData));
        b->group = d->group;
        b->surface = SurfaceAt(d->group, index);
        b->bin = TriSurfBinOf(b->surface, d->item);
        *bin = XObjectAllocate(BIN_OBJECT, b, GUIDLookup(ZT_GUID_SURFACEBIN));
        TriSurfBinLock(b->bin, 1);
    });
}

ZTresult SurfTagCount(void* self, uint32_t type, int32_t* count) noexcept
{
    SurfaceData* d = SurfaceOf(self);
    return CkptBoundary([&] {
        d->collected.count = 0;
        for (uint32_t i = 0; i < d->group->surfaces.count; ++i) {
            TriSurf* s = SurfaceAt(d->group, i);
            for (ListNode* n = s->tags.head; n->succ; n = n->succ)
                if (reinterpret_cast<TriTag*>(n)->type == type) {
                    OrdSetMax(&d->collected, d->collected.count + 1);
                    OrdAppend(&d->collected, n);
                }
        }
        *count = static_cast<int32_t>(d->collected.count);
    });
}

// The type is not consulted: the list of the last TagCount answers.
ZTresult SurfTagByIndex(void* self, uint32_t, uint32_t index, const char** text) noexcept
{
    SurfaceData* d = SurfaceOf(self);
    if (index >= d->collected.count) {
        *text = nullptr;
        return ZTe_OUTOFBOUNDS;
    }
    *text = static_cast<TriTag*>(d->collected.items[index])->value;
    return ZTe_OK;
}

ZTresult SurfGLCount(void* self, int32_t* count) noexcept
{
    TriGroup* g = SurfaceOf(self)->group;
    int32_t total = 0;
    for (uint32_t i = 0; i < g->surfaces.count; ++i)
        total += SurfaceAt(g, i)->numTris;
    *count = total;
    return ZTe_OK;
}

IZtSurfaceTable s_surface = {nullptr,     nullptr,        nullptr,      SurfBound,      SurfFrontBox, SurfRayCast,
                             SurfBinCount, SurfBinByIndex, SurfTagCount, SurfTagByIndex, SurfGLCount};

// --- surfaceBin -------------------------------------------------------------------------

ZTresult BinBound(void* self, ZtSurfaceBox* box) noexcept
{
    BBoxCopy(reinterpret_cast<BBox*>(box), TriSurfBound(BinOf(self)->surface));
    return ZTe_OK;
}

// The box is left as it was when no triangle lies in front.
ZTresult BinFrontBox(void* self, const double* point, const double* axis, ZtSurfaceBox* box) noexcept
{
    TriSurfFrontBox(BinOf(self)->surface, point, axis, reinterpret_cast<BBox*>(box));
    return ZTe_OK;
}

IZtSurfaceBinTable s_bin = {nullptr, nullptr, nullptr, BinBound, BinFrontBox};

void BinRelease(void* data, int flag)
{
    if (flag == 0 && data)
        TriSurfBinLock(static_cast<TriBinData*>(data)->bin, 0);
    BinReference(data, flag);
}

// --- The item type -----------------------------------------------------------------------

void* Attach(CineItem* item)
{
    return XObjectAllocate(ITEM_OBJECT, item, GUIDLookup(ZT_GUID_SURFACEITEM));
}

int AnswersSurfaceItem(void*, const ZtGUID* guid)
{
    return GUIDCompare(guid, GUIDLookup(ZT_GUID_SURFACEITEM)) == 0;
}

// Request 3: the type a duplicate gets (7, a mesh instance).
int32_t TypeQuery(CineItem*, void*, int32_t event, void*)
{
    return event == CINEPKG_DUPLICATE_TYPE ? 7 : 0;
}

void Define(const char* name, XCOMRefFn reference, const char* guid, void* table)
{
    if (!XCOMDefineObject(name, reference) || !XCOMAddInterface(name, GUIDLookup(guid), table))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void TriSurfDefineSurfaceObjects(void)
{
    // Defined once per life of the object model (a known type takes the probe).
    if (XCOMSetPacket(ITEM_OBJECT, 0, nullptr, nullptr))
        return;
    Define(ITEM_OBJECT, nullptr, ZT_GUID_SURFACEITEM, &s_item);
    Define(SURFACE_OBJECT, SurfaceReference, ZT_GUID_SURFACE, &s_surface);
    Define(BIN_OBJECT, BinRelease, ZT_GUID_SURFACEBIN, &s_bin);
    XCOMSetContainer2(BIN_OBJECT, TriSurfBinQuery);
}

void TriSurfDefineItemType(void)
{
    // The package and type last as long as the scene database's run.
    if (CinePackageFind("triSurf")) {
        s_itemType = CineLookupType("triSurf");
        return;
    }
    if (!CinePackageDefine("triSurf"))
        CkptRecover(ZTe_FAILED);
    CkptMethod(CinePackageSetLocal(nullptr, TypeQuery, TriSurfItemEvent, 0));
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "surf", 0, 0.0, "tgroup"},
        {CINECHAN_STORAGE, "tgroup", 0, 0.0, nullptr},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, 3))
        CkptRecover(ZTe_FAILED);
    s_itemType = CineDefineType(0, ILOC_TYPE_LOCATOR, "triSurf");
    if (s_itemType <= 0)
        CkptRecover(ZTe_FAILED);
    CkptMethod(CinePackageAttachFunc("triSurf", Attach, AnswersSurfaceItem));
    CineTypeAddTag(s_itemType, "isMaskItem", ".");
    CineTypeAddTag(s_itemType, "pkg.createCmd", "-");
}

extern "C" int32_t TriGroupItemType(void)
{
    return s_itemType;
}
