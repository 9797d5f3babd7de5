// mbin_bin.cpp -- mesh bins keyed by material and part: the bin sets of
// meshes (filled by the octree's binning pass through the bin table
// installed here) and of surface items, the "mesh.bin" tag objects, and
// the module's start and stop.
#include <string.h>

#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/item.h>
#include <quillon/mbin.h>
#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathot.h>

struct MeshBinSet;

struct MeshBin
{
    MeshBinSet* set;
    char* material; // owned copies; null when the tag set has none
    char* part;
    int32_t polygonCount; // in the current (or last) binning pass
    int32_t lock;
};

struct MeshBinSet
{
    Mesh* mesh;     // instance root, or null for an item's set
    CineItem* item; // the surface item, or null for a mesh's set
    OrdArray bins;  // every bin, in the order made
    OrdArray list;  // the bins of the last pass
    int32_t passEnded;
};

namespace {

ZtModuleCount s_module;
XtraSlot* s_meshSlot;
XtraSlot* s_itemSlot;
const void* s_previousBins;
const ZtGUID* s_stringTag;

constexpr uint32_t kMeshContainer = ZT_ID4('M', 'E', 'S', 'H');

void BinFree(MeshBin* bin)
{
    StringFree(bin->material);
    StringFree(bin->part);
    FreeHeap(bin, sizeof(MeshBin));
}

void SetFree(void* value, void*)
{
    auto* set = static_cast<MeshBinSet*>(value);
    for (uint32_t i = 0; i < set->bins.count; ++i)
        BinFree(static_cast<MeshBin*>(set->bins.items[i]));
    OrdFree(&set->bins);
    OrdFree(&set->list);
    FreeHeap(set, sizeof(MeshBinSet));
}

int SameText(const char* a, const char* b)
{
    return (a == nullptr || b == nullptr) ? a == b : strcmp(a, b) == 0;
}

// Empty texts count as none.
const char* TagOrNone(const char* text)
{
    return text && *text ? text : nullptr;
}

// The bin of a list for a tag pair (texts already through TagOrNone).
MeshBin* BinIn(const OrdArray& list, const char* material, const char* part)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        auto* bin = static_cast<MeshBin*>(list.items[i]);
        if (SameText(bin->material, material) && SameText(bin->part, part))
            return bin;
    }
    return nullptr;
}

// The set's bin for a tag pair, made when missing.
MeshBin* FindBin(MeshBinSet* set, const char* material, const char* part)
{
    material = TagOrNone(material);
    part = TagOrNone(part);
    if (MeshBin* bin = BinIn(set->bins, material, part))
        return bin;
    return CkptInner<MeshBin*>(nullptr, [&] {
        auto* bin = static_cast<MeshBin*>(StdAlloc(sizeof(MeshBin)));
        CkptArm1(0, [](void* p) { BinFree(static_cast<MeshBin*>(p)); }, bin);
        bin->set = set;
        bin->material = material ? StringCopy(material) : nullptr;
        bin->part = part ? StringCopy(part) : nullptr;
        if (!OrdAppend(&set->bins, bin))
            CkptRecover(ZTe_OUTOFMEMORY);
        return bin;
    });
}

MeshBinSet* NewSet(Mesh* mesh, CineItem* item)
{
    auto* set = static_cast<MeshBinSet*>(StdAlloc(sizeof(MeshBinSet)));
    set->mesh = mesh;
    set->item = item;
    return set;
}

MeshBinSet* MeshSet(Mesh* mesh, int create)
{
    if (!mesh || !s_meshSlot)
        return nullptr;
    Mesh* root = MeshInstRoot(mesh);
    auto* set = static_cast<MeshBinSet*>(XtraGet(s_meshSlot, root));
    if (!set && create) {
        set = NewSet(root, nullptr);
        XtraSet(s_meshSlot, root, set);
    }
    return set;
}

// --- The octree's bin table -----------------------------------------------------------

// The context is the mesh itself: its set is found again in the mesh's
// slot, so an octree that outlives a stop and start of this module never
// holds a freed set.
void* BinsContextCreate(Mesh* mesh)
{
    return mesh;
}

void BinsContextRelease(Mesh*, void*) {}

void* BinsOf(void*, MeshPolygon* polygon)
{
    Mesh* mesh = polygon->head.mesh;
    MeshBinSet* set = MeshSet(mesh, 1);
    if (set->passEnded) {
        for (uint32_t i = 0; i < set->bins.count; ++i)
            static_cast<MeshBin*>(set->bins.items[i])->polygonCount = 0;
        set->passEnded = 0;
    }
    const char* material = PTagGet(polygon, MBIN_TAG_MATERIAL);
    if (!material)
        material = MeshDefaultTag(mesh, MBIN_TAG_MATERIAL);
    const char* part = PTagGet(polygon, MBIN_TAG_PART);
    if (!part)
        part = MeshDefaultTag(mesh, MBIN_TAG_PART);
    MeshBin* bin = FindBin(set, material, part);
    ++bin->polygonCount;
    return bin;
}

void BinsDone(void* context)
{
    MeshBinSet* set = MeshSet(static_cast<Mesh*>(context), 0);
    if (!set)
        return;
    OrdArray list{};
    for (uint32_t i = 0; i < set->bins.count; ++i) {
        auto* bin = static_cast<MeshBin*>(set->bins.items[i]);
        if (bin->polygonCount > 0 && !OrdAppend(&list, bin)) {
            OrdFree(&list);
            CkptRecover(ZTe_OUTOFMEMORY);
        }
    }
    OrdFree(&set->list);
    set->list = list;
    set->passEnded = 1;
}

const MeshBinFunctions kBins = {BinsContextCreate, BinsContextRelease, BinsOf, BinsDone};

// --- "mesh.bin": the tags of a bin ------------------------------------------------------

MeshBin* TagsBin(void* self)
{
    return static_cast<MeshBin*>(XObjectPtr(self));
}

ZTresult Tags_Get(void* self, uint32_t tag, const char** text) noexcept
{
    MeshBin* bin = TagsBin(self);
    switch (tag) {
    case MBIN_TAG_MATERIAL:
        *text = bin->material;
        return ZTe_OK;
    case MBIN_TAG_PART:
        *text = bin->part;
        return ZTe_OK;
    case MBIN_TAG_PICK:
        *text = nullptr;
        return ZTe_OK;
    default:
        return ZTe_NOTFOUND;
    }
}

ZTresult Tags_Set(void*, uint32_t, const char*) noexcept
{
    return ZTe_OK;
}

ZTresult Tags_Count(void*, int32_t* count) noexcept
{
    *count = 3;
    return ZTe_OK;
}

ZTresult Tags_ByIndex(void* self, int32_t index, uint32_t* tag, const char** text) noexcept
{
    static const uint32_t kTypes[3] = {MBIN_TAG_MATERIAL, MBIN_TAG_PART, MBIN_TAG_PICK};
    if (index < 0 || index > 2)
        return ZTe_OUTOFBOUNDS;
    if (tag)
        *tag = kTypes[index];
    const char* value = nullptr;
    Tags_Get(self, kTypes[index], &value);
    if (text)
        *text = value;
    return ZTe_OK;
}

IZtStringTagTable s_tagTable = {nullptr, nullptr, nullptr, Tags_Get, Tags_Set, Tags_Count, Tags_ByIndex};

// The text of one tag of an IZtStringTag interface, or null.
const char* ReadTag(void* tags, uint32_t type)
{
    if (!tags)
        return nullptr;
    auto* ifc = static_cast<IZtStringTag*>(tags);
    const char* text = nullptr;
    if (ZT_FAILED(ifc->table->Get(ifc, type, &text)))
        return nullptr;
    return text;
}

} // namespace

extern "C" {

int MBinStartup(void)
{
    return ZtModuleStart(s_module, [] {
        // The meshes outlive the scene database: its channel definitions
        // may hold meshes.
        ZtModuleRequire(PVMathStartup, PVMathShutdown);
        if (!CinemaStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { CinemaShutdown(); });
        s_meshSlot = XtraAlloc(kMeshContainer, nullptr, 0, SetFree, nullptr);
        CkptArm0(0, [] {
            XtraFree(s_meshSlot);
            s_meshSlot = nullptr;
        });
        s_itemSlot = CineItemAllocXtraF(nullptr, 0, SetFree, nullptr);
        CkptArm0(0, [] {
            XtraFree(s_itemSlot);
            s_itemSlot = nullptr;
        });
        s_stringTag = GUIDLookup(ZT_GUID_STRINGTAG);
        // Object types last as long as the object model.
        if (!XCOMSetPacket("mesh.bin", 0, nullptr, nullptr)) {
            XCOMDefineObject("mesh.bin", nullptr);
            XCOMAddInterface("mesh.bin", s_stringTag, &s_tagTable);
        }
        s_previousBins = MeshSetBinFunctions(&kBins);
    });
}

void MBinShutdown(void)
{
    ZtModuleStop(s_module, [] {
        MeshSetBinFunctions(s_previousBins);
        s_previousBins = nullptr;
        XtraFree(s_itemSlot);
        s_itemSlot = nullptr;
        XtraFree(s_meshSlot);
        s_meshSlot = nullptr;
        CinemaShutdown();
        PVMathShutdown();
    });
}

MeshBin* MeshBinLookup(CineItem* item, void* tags)
{
    return CkptInner<MeshBin*>(nullptr, [&]() -> MeshBin* {
        if (!item || !s_itemSlot)
            CkptRecover(ZTe_INVALIDARG);
        auto* set = static_cast<MeshBinSet*>(XtraGet(s_itemSlot, item));
        if (!set) {
            set = NewSet(nullptr, item);
            XtraSet(s_itemSlot, item, set);
        }
        return FindBin(set, ReadTag(tags, MBIN_TAG_MATERIAL), ReadTag(tags, MBIN_TAG_PART));
    });
}

MeshBin* MeshBinLookupObj(CineItem* item, void* object)
{
    return CkptInner<MeshBin*>(nullptr, [&] {
        void* tags = XObjectMorph(object, s_stringTag);
        CkptArm1(1, [](void* p) { XObjectRelease(p); }, tags);
        return MeshBinLookup(item, tags);
    });
}

void MeshBinEnumerate(Mesh* mesh, MeshBinEnumFn fn, void* data, int validate)
{
    if (validate)
        MeshOTValidatePCount(mesh, nullptr);
    MeshBinSet* set = MeshSet(mesh, 0);
    if (!set)
        return;
    for (uint32_t i = 0; i < set->list.count; ++i)
        fn(data, static_cast<MeshBin*>(set->list.items[i]));
}

void PreviewMeshBinEnumerate(Mesh* mesh, MeshBinEnumFn fn, void* data, int validate)
{
    MeshBinEnumerate(mesh, fn, data, validate);
}

OrdArray* MeshBinList(Mesh* mesh)
{
    MeshBinSet* set = MeshSet(mesh, 0);
    return set ? &set->list : nullptr;
}

int MeshNumBins(Mesh* mesh)
{
    MeshBinSet* set = MeshSet(mesh, 0);
    return set ? static_cast<int>(set->list.count) : 0;
}

MeshBin* MeshBinFromPol(CineItem*, MeshPolygon* polygon)
{
    if (!polygon)
        return nullptr;
    MeshBinSet* set = MeshSet(polygon->head.mesh, 0);
    if (!set)
        return nullptr;
    Mesh* mesh = polygon->head.mesh;
    const char* material = PTagGet(polygon, MBIN_TAG_MATERIAL);
    if (!material)
        material = MeshDefaultTag(mesh, MBIN_TAG_MATERIAL);
    const char* part = PTagGet(polygon, MBIN_TAG_PART);
    if (!part)
        part = MeshDefaultTag(mesh, MBIN_TAG_PART);
    return BinIn(set->list, TagOrNone(material), TagOrNone(part));
}

Mesh* MeshBinGetMesh(MeshBin* bin)
{
    return bin->set->mesh;
}

CineItem* MeshBinGetItem(MeshBin* bin)
{
    return bin->set->item;
}

const char* MeshBinMaterialPTag(MeshBin* bin)
{
    return bin->material;
}

const char* MeshBinPartPTag(MeshBin* bin)
{
    return bin->part;
}

const char* MeshBinPickPTag(MeshBin*)
{
    return nullptr;
}

int MeshBinNumPol(MeshBin* bin)
{
    return bin->polygonCount;
}

void* MeshBinAcquireTags(MeshBin* bin)
{
    return XObjectAllocate("mesh.bin", bin, nullptr);
}

void MeshBinSetLock(MeshBin* bin, int32_t value)
{
    bin->lock = value;
}

int32_t MeshBinGetLock(MeshBin* bin)
{
    return bin->lock;
}

int MeshBinIsFurry(MeshBin*, int)
{
    return 0;
}

const MeshBinSmooth* MeshBinSmoothing(MeshBin*, int)
{
    return nullptr;
}

} // extern "C"
