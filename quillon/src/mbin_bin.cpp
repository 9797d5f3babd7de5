// mbin_bin.cpp -- mesh bins: the bin sets of meshes (filled by the octree's
// binning pass through the bin table installed here) and of surface items,
// keys built from the shader-tree groups that a polygon's tags pass, bin
// lookup and the end of a pass, polygon and item tests, the "mesh.bin" tag
// objects, the vertex-buffer signature and texture-coordinate data, and the
// module's start and stop.
//
// Sections: Records and module state, Membership, Keys, Bin sets, Binning,
// Tag objects, Module, Lookups and tests, Display data.
#include <string.h>

#include <algorithm>

#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/group.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathot.h>
#include <quillon/shade.h>

#include "mbin_internal.h"
#include "mbin_shade_internal.h"

// --- Records and module state --------------------------------------------------------

namespace {

ZtModuleCount s_module;
XtraSlot* s_meshSlot;
XtraSlot* s_itemSlot;
XtraSlot* s_indexSlot;
const void* s_previousBins;
const ZtGUID* s_stringTag;
Port* s_port;
int s_portKey;
void* s_lock;
std::vector<MeshBinSet*> s_sets;

template <class Table>
const Table* TableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// The group tree of a bin stack: every entry with a textureMask path is a
// group, its inner groups come from its child stack; the bottom of a stack
// first.
void ReadGroups(EvalStack* entry, std::vector<MBinGroupNode>* out, int depth)
{
    if (!entry || depth > 256)
        return;
    ReadGroups(EvalStackSource(entry), out, depth + 1);
    void* eval = EvalStackPath(entry, ShadeStackPathNumber(SHADE_PATH_EVAL));
    void* mask = EvalStackPath(entry, ShadeStackPathNumber(SHADE_PATH_MASK));
    if (!mask)
        return;
    const auto* m = TableOf<IZtTextureMaskTable>(mask);
    MBinGroupNode node;
    node.tagType = m->TagType(mask);
    const char* tag = nullptr;
    if (m->Tag(mask, &tag) == ZTe_OK && tag)
        node.tag = tag;
    CineItem* object = nullptr;
    if (m->MaskItem(mask, &object) == ZTe_OK)
        node.maskObject = object;
    CineItem* item = nullptr;
    if (eval && TableOf<IZtTextureEvalTable>(eval)->Item(eval, &item) == ZTe_OK)
        node.groupItem = item;
    node.groupIndex = MBinGroupIndex(item);
    EvalStack* inner = nullptr;
    if (m->ChildStack(mask, &inner) == ZTe_OK && inner)
        ReadGroups(inner, &node.children, depth + 1);
    out->push_back(std::move(node));
}

void ReadStack(EvalStack* stack, std::vector<MBinGroupNode>* out)
{
    ReadGroups(stack, out, 0);
}

MBinGroupReaderFn s_reader = ReadStack;

constexpr uint32_t kMeshContainer = ZT_ID4('M', 'E', 'S', 'H');
constexpr int32_t kGroupLocator = 17;

void Lock()
{
    if (s_lock)
        MTEnterCS(s_lock);
}

void Unlock()
{
    if (s_lock)
        MTLeaveCS(s_lock);
}

void Notify(uint32_t code, MeshBin* bin)
{
    if (s_port)
        PortNotify(s_port, &s_portKey, code, bin);
}

// --- Membership ------------------------------------------------------------------------

bool OfType(CineItem* item, const char* name)
{
    const int32_t type = CineLookupType(name);
    return item && type > 0 && CineItemTestType(item, type);
}

bool IsGroupItem(CineItem* item)
{
    return OfType(item, "group") && !CineItemTestType(item, kGroupLocator);
}

bool GroupHas(CineItem* group, CineItem* item, int depth)
{
    if (depth > 64)
        return false; // a cycle of groups holds nothing more
    HyGraph* graph = GroupItemGraph(CineItemContext(group));
    if (graph && HyGraphFwdTest(graph, group, item))
        return true;
    OrdArray children{};
    CineItemCollectChildren(group, &children);
    bool found = false;
    for (uint32_t i = 0; i < children.count && !found; ++i) {
        auto* child = static_cast<CineItem*>(children.items[i]);
        if (IsGroupItem(child))
            found = GroupHas(child, item, depth + 1);
        else if (CineItemTestType(child, kGroupLocator))
            found = MBinIsMember(child, item, 0) != 0;
    }
    OrdFree(&children);
    return found;
}

// The source of a mesh instance: its reverse link in "meshInst".
CineItem* InstanceSource(CineItem* instance)
{
    Cinema* scene = CineItemContext(instance);
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, "meshInst") : nullptr;
    HyGraph* links = graph ? CinemaGraphHyGraph(graph) : nullptr;
    return links && HyGraphRevCount(links, instance) > 0 ? static_cast<CineItem*>(HyGraphRevByIndex(links, instance, 0))
                                                         : nullptr;
}

HyGraph* ShadeLinks(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, "shadeLoc") : nullptr;
    return graph ? CinemaGraphHyGraph(graph) : nullptr;
}

// -1: the mask object is named by no group; else whether its group is on.
int MaskEnabled(CineItem* object)
{
    HyGraph* graph = ShadeLinks(object);
    if (!graph || HyGraphRevCount(graph, object) < 1)
        return -1;
    auto* group = static_cast<CineItem*>(HyGraphRevByIndex(graph, object, 0));
    Cinema* scene = CineItemContext(object);
    CineAction* setup = scene ? CineActionGetDefault(scene, 0) : nullptr;
    const int32_t enable = CineItemLookupChannel(group, "enable");
    if (!setup || enable < 0)
        return 1;
    return CineActionValueInt(setup, group, enable, 0.0) != 0 ? 1 : 0;
}

// --- Keys -----------------------------------------------------------------------------

void KeyWalk(std::vector<MBinGroupNode>& nodes, const MeshBinKey& in, MeshBinKey* out)
{
    for (MBinGroupNode& node : nodes) {
        const bool hasTag = !node.tag.empty();
        const bool hasObject = node.maskObject != nullptr;
        bool match = false;
        if (hasTag) {
            const char* value = node.tagType == MBIN_TAG_MATERIAL ? in.material
                                : node.tagType == MBIN_TAG_PART   ? in.part
                                                                  : nullptr;
            if (node.tagType == MBIN_TAG_MATERIAL || node.tagType == MBIN_TAG_PART)
                match = value && strcmp(value, node.tag.c_str()) == 0;
            else
                match = MBinPickHas(in.pick, node.tag.c_str()) != 0;
        }
        node.pass = (!hasObject || MBinIsMember(node.maskObject, in.item, 1)) && (!hasTag || match);
        if (!node.pass)
            continue;
        out->key.push_back(node.groupIndex);
        auto at = std::lower_bound(out->groupItems.begin(), out->groupItems.end(), node.groupItem);
        if (at == out->groupItems.end() || *at != node.groupItem)
            out->groupItems.insert(at, node.groupItem);
        if (hasObject)
            out->maskObjects.push_back(node.maskObject);
        if (hasTag) {
            if (node.tagType == MBIN_TAG_MATERIAL)
                out->tagUse |= 1;
            else if (node.tagType == MBIN_TAG_PART)
                out->tagUse |= 2;
            else if (node.tagType == MBIN_TAG_PICK)
                out->tagUse |= 4;
        }
        KeyWalk(node.children, in, out);
    }
}

// --- Bin sets -------------------------------------------------------------------------------

CineItem* RootItemOf(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    const int32_t render = CineLookupType("render");
    return scene && render > 0 ? CineItemByIndex(scene, render, 0) : nullptr;
}

void ResolveRoot(MeshBinSet* set)
{
    if (!set->item && set->mesh)
        set->item = MeshOTItemOf(set->mesh);
    if (!set->rootItem)
        set->rootItem = RootItemOf(set->item);
}

void DestroyBin(MeshBin* bin)
{
    MBinFreeLayerCache(bin);
    delete bin;
}

void ForgetBin(MeshBinSet* set, MeshBin* bin)
{
    set->bins.erase(bin->k.key);
    set->order.erase(std::remove(set->order.begin(), set->order.end(), bin), set->order.end());
    if (set->lastBin == bin)
        set->lastBin = nullptr;
}

void DestroySet(void* value, void*)
{
    auto* set = static_cast<MeshBinSet*>(value);
    Lock();
    s_sets.erase(std::remove(s_sets.begin(), s_sets.end(), set), s_sets.end());
    Unlock();
    set->mesh = nullptr;
    set->item = nullptr;
    set->rootItem = nullptr;
    set->groups.clear();
    set->groupCount = 0;
    set->lastBin = nullptr;
    for (MeshBin* bin : std::vector<MeshBin*>(set->order)) {
        Notify(MBIN_EVENT_DESTROY, bin);
        DestroyBin(bin);
    }
    set->order.clear();
    set->bins.clear();
    OrdFree(&set->binList);
    delete set;
}

MeshBinSet* NewSet(Mesh* mesh, CineItem* item, XtraSlot* slot, void* owner)
{
    return CkptInner<MeshBinSet*>(nullptr, [&] {
        auto* set = new MeshBinSet();
        CkptArm1(0, [](void* p) { delete static_cast<MeshBinSet*>(p); }, set);
        set->mesh = mesh;
        set->item = item ? item : (mesh ? MeshOTItemOf(mesh) : nullptr);
        set->rootItem = RootItemOf(set->item);
        Lock();
        s_sets.push_back(set);
        Unlock();
        XtraSet(slot, owner, set);
        return set;
    });
}

MeshBinSet* MeshSet(Mesh* mesh, int create)
{
    if (!mesh || !s_meshSlot)
        return nullptr;
    Mesh* root = MeshInstRoot(mesh);
    auto* set = static_cast<MeshBinSet*>(XtraGet(s_meshSlot, root));
    if (set) {
        if (!set->item)
            set->item = MeshOTItemOf(set->mesh);
        if (!set->item)
            set->rootItem = nullptr;
        else
            ResolveRoot(set);
        return set;
    }
    return create ? NewSet(root, nullptr, s_meshSlot, root) : nullptr;
}

// Numbers the groups of the scene's shader tree in enumeration order.
void NumberGroups(Cinema* scene)
{
    const int32_t layer = CineLookupType("textureLayer");
    const int32_t mask = CineLookupType("mask");
    if (!scene || layer <= 0 || mask <= 0)
        return;
    const int n = CineItemCount(scene, layer);
    uint32_t next = 0;
    for (int i = 0; i < n; ++i) {
        CineItem* item = CineItemByIndex(scene, layer, i);
        if (item && CineItemTestType(item, mask))
            XtraSet(s_indexSlot, item, reinterpret_cast<void*>(static_cast<uintptr_t>(++next)));
    }
}

int CountNodes(const std::vector<MBinGroupNode>& nodes)
{
    int n = 0;
    for (const MBinGroupNode& node : nodes)
        n += 1 + CountNodes(node.children);
    return n;
}

void RebuildGroups(MeshBinSet* set)
{
    Cinema* scene = set->item ? CineItemContext(set->item) : MBinShadeScene();
    NumberGroups(scene);
    for (MeshBin* bin : set->order)
        bin->polygonCount = 0;
    set->groups.clear();
    set->groupCount = 0;
    EvalStack* stack = MBinEvalStack(set, 1);
    if (stack && s_reader)
        s_reader(stack, &set->groups);
    set->groupCount = CountNodes(set->groups);
    set->groupsValid = 1;
    ++set->generation;
    set->lastBin = nullptr;
}

void InitBin(MeshBin* bin, MeshBinKey&& key)
{
    bin->k = std::move(key);
    if (!(bin->k.tagUse & 1))
        bin->k.material = nullptr;
    if (!(bin->k.tagUse & 2))
        bin->k.part = nullptr;
    if (!(bin->k.tagUse & 4))
        bin->k.pick = nullptr;
    MBinFreeLayerCache(bin);
    bin->displaced = -1;
    bin->furry = -1;
    bin->generation = bin->set->generation;
}

// --- Binning ------------------------------------------------------------------------------

// The bin of the tags, made when missing; `count` adds the polygon (value:
// its identifier) to it, else it is only looked up.
MeshBin* LookupKey(MeshBinSet* set, const char* material, const char* part, const char* pick, uint32_t value,
                   bool count = true)
{
    if (!set->groupsValid)
        RebuildGroups(set);
    if (count && set->lastBin && material == set->lastMaterial && part == set->lastPart && pick == set->lastPick) {
        ++set->lastBin->polygonCount;
        set->lastBin->signature += value;
        return set->lastBin;
    }
    MeshBinKey key;
    MBinKeyBuild(set->groups, set->item, material, part, pick, &key);
    auto found = set->bins.find(key.key);
    MeshBin* bin = found == set->bins.end() ? nullptr : found->second;
    if (bin) {
        if (bin->polygonCount == 0 && bin->generation != set->generation)
            InitBin(bin, std::move(key));
        if (!count)
            return bin;
    } else {
        bin = CkptInner<MeshBin*>(nullptr, [&] {
            auto* made = new MeshBin();
            CkptArm1(0, [](void* p) { delete static_cast<MeshBin*>(p); }, made);
            made->set = set;
            InitBin(made, std::move(key));
            set->order.push_back(made);
            set->bins.emplace(made->k.key, made);
            return made;
        });
        if (!bin)
            CkptRecover(ZTe_OUTOFMEMORY);
        Notify(MBIN_EVENT_CREATE, bin);
        if (!count)
            return bin;
    }
    ++bin->polygonCount;
    bin->signature += value;
    set->lastBin = bin;
    set->lastMaterial = material;
    set->lastPart = part;
    set->lastPick = pick;
    return bin;
}

const char* PolygonTag(MeshPolygon* polygon, uint32_t type)
{
    const char* text = PTagGet(polygon, type);
    return text ? text : MeshDefaultTag(polygon->head.mesh, type);
}

void OpenPass(MeshBinSet* set)
{
    if (set->passOpen)
        return;
    set->passOpen = 1;
    for (MeshBin* bin : set->order) {
        MeshBinAVBReset(bin);
        bin->polygonCount = 0;
    }
    set->lastBin = nullptr;
}

// The octree's context is the mesh itself: its set is found again in the
// mesh's slot, so an octree that outlives a stop and start of this module
// never holds a freed set.
void* BinsContextCreate(Mesh* mesh)
{
    return mesh;
}

void BinsContextRelease(Mesh*, void*) {}

void* BinsOf(void*, MeshPolygon* polygon)
{
    MeshBinSet* set = MeshSet(polygon->head.mesh, 1);
    if (!set)
        CkptRecover(ZTe_OUTOFMEMORY);
    ResolveRoot(set);
    // Outside a pass (the octree's check whether bins changed) a polygon's
    // bin is only looked up.
    return LookupKey(set, PolygonTag(polygon, MBIN_TAG_MATERIAL), PolygonTag(polygon, MBIN_TAG_PART),
                     PolygonTag(polygon, MBIN_TAG_PICK),
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(polygon)), set->passOpen != 0);
}

// Reads the groups of a mesh's bins before its octree bins it: reading them
// evaluates the scene, and evaluation takes the evaluation and cache locks
// and, when meshes change, the metadata lock, so it must not run under the
// metadata lock the binning holds. Binning then only looks groups up. A
// failure leaves the groups unread, and binning reads them itself.
void BinsPrepare(Mesh* mesh)
{
    CkptFrame(
        [&] {
            MeshBinSet* set = MeshSet(mesh, 1);
            if (set && !set->groupsValid)
                RebuildGroups(set);
            return 0;
        },
        [] { return 0; });
}

void BinsStart(void* context)
{
    if (MeshBinSet* set = MeshSet(static_cast<Mesh*>(context), 1))
        OpenPass(set);
}

int BinsAVBIsValid(void* key)
{
    return MeshBinAVBIsValid(static_cast<MeshBin*>(key));
}

uint32_t BinsAVBReset(void* key)
{
    return MeshBinAVBReset(static_cast<MeshBin*>(key));
}

void PassEnd(MeshBinSet* set)
{
    OpenPass(set); // a pass without polygons empties every bin
    set->passOpen = 0;
    set->lastBin = nullptr;
    std::vector<MeshBin*> empty;
    for (MeshBin* bin : set->order)
        if (bin->polygonCount == 0)
            empty.push_back(bin);
    for (MeshBin* bin : empty) {
        ForgetBin(set, bin);
        Notify(MBIN_EVENT_DESTROY, bin);
        DestroyBin(bin);
    }
    OrdArray list{};
    for (MeshBin* bin : set->order)
        if (!OrdAppend(&list, bin)) {
            OrdFree(&list);
            CkptRecover(ZTe_OUTOFMEMORY);
        }
    OrdFree(&set->binList);
    set->binList = list;
    for (MeshBin* bin : set->order)
        Notify(MBIN_EVENT_CHANGED, bin);
}

void BinsDone(void* context)
{
    if (MeshBinSet* set = MeshSet(static_cast<Mesh*>(context), 0))
        PassEnd(set);
}

const MeshBinFunctions kBins = {BinsContextCreate, BinsContextRelease, BinsOf, BinsDone, BinsStart, BinsAVBIsValid, BinsAVBReset,
                                BinsPrepare};

// --- Tag objects -----------------------------------------------------------------------------

MeshBin* TagsBin(void* self)
{
    return static_cast<MeshBin*>(XObjectPtr(self));
}

ZTresult Tags_Get(void* self, uint32_t tag, const char** text) noexcept
{
    MeshBin* bin = TagsBin(self);
    switch (tag) {
    case MBIN_TAG_MATERIAL:
        *text = bin->k.material;
        return ZTe_OK;
    case MBIN_TAG_PART:
        *text = bin->k.part;
        return ZTe_OK;
    case MBIN_TAG_PICK:
        *text = bin->k.pick;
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

// The text of one tag of an IZtStringTag interface, or null; no interface
// gives the empty string.
const char* ReadTag(void* tags, uint32_t type)
{
    if (!tags)
        return "";
    auto* ifc = static_cast<IZtStringTag*>(tags);
    const char* text = nullptr;
    if (ZT_FAILED(ifc->table->Get(ifc, type, &text)))
        return nullptr;
    return text;
}

} // namespace

// --- Module -----------------------------------------------------------------------------------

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
        s_indexSlot = CineItemAllocXtraF(nullptr, 0, nullptr, nullptr);
        CkptArm0(0, [] {
            XtraFree(s_indexSlot);
            s_indexSlot = nullptr;
        });
        s_itemSlot = CineItemAllocXtraF(nullptr, 0, DestroySet, nullptr);
        CkptArm0(0, [] {
            XtraFree(s_itemSlot);
            s_itemSlot = nullptr;
        });
        s_meshSlot = XtraAlloc(kMeshContainer, nullptr, 0, DestroySet, nullptr);
        CkptArm0(0, [] {
            XtraFree(s_meshSlot);
            s_meshSlot = nullptr;
        });
        s_port = GlobalPortAcquire("mbinPort", nullptr, &s_portKey, nullptr);
        if (!s_port)
            CkptRecover(ZTe_FAILED);
        CkptArm0(0, [] {
            PortDestroy(s_port);
            s_port = nullptr;
        });
        s_lock = MTCreateCriticalSection();
        if (!s_lock)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm0(0, [] {
            MTDestroyCriticalSection(s_lock);
            s_lock = nullptr;
        });
        MBinShadeStart();
        CkptArm0(0, MBinShadeStop);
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
        MBinShadeStop();
        XtraFree(s_itemSlot);
        s_itemSlot = nullptr;
        XtraFree(s_meshSlot);
        s_meshSlot = nullptr;
        XtraFree(s_indexSlot);
        s_indexSlot = nullptr;
        PortDestroy(s_port);
        s_port = nullptr;
        MTDestroyCriticalSection(s_lock);
        s_lock = nullptr;
        CinemaShutdown();
        PVMathShutdown();
    });
}

} // extern "C"

MBinGroupReaderFn MBinSetGroupReader(MBinGroupReaderFn reader)
{
    MBinGroupReaderFn old = s_reader;
    s_reader = reader;
    return old;
}

void MBinKeyBuild(std::vector<MBinGroupNode>& groups, CineItem* item, const char* material, const char* part,
                  const char* pick, MeshBinKey* out)
{
    *out = MeshBinKey{};
    out->item = item;
    out->material = material;
    out->part = part;
    out->pick = pick;
    KeyWalk(groups, *out, out);
}

int MBinPickHas(const char* pick, const char* element)
{
    if (!pick || !element)
        return 0;
    const size_t n = strlen(element);
    for (const char* at = strstr(pick, element); at; at = strstr(at + 1, element)) {
        const bool starts = at == pick || at[-1] == ';';
        const bool ends = at[n] == '\0' || at[n] == ';';
        if (starts && ends)
            return 1;
    }
    return 0;
}

int MBinIsMember(CineItem* object, CineItem* item, int wide)
{
    if (!object || !item)
        return 0;
    if (IsGroupItem(object))
        return GroupHas(object, item, 0) ? 1 : 0;
    if (CineItemTestType(object, kGroupLocator)) {
        for (CineItem* up = CineItemParent(item); up; up = CineItemParent(up))
            if (up == object)
                return 1;
        return 0;
    }
    if (object == item)
        return 1;
    if (wide && OfType(object, "meshInst") && InstanceSource(object) == item)
        return 1;
    return wide && OfType(object, "replicator") ? 1 : 0;
}

uint32_t MBinGroupIndex(CineItem* groupItem)
{
    const auto stored = groupItem && s_indexSlot ? reinterpret_cast<uintptr_t>(XtraGet(s_indexSlot, groupItem)) : 0;
    return stored ? static_cast<uint32_t>(stored - 1) : 0;
}

std::vector<MeshBinSet*> MBinAllSets(void)
{
    Lock();
    std::vector<MeshBinSet*> sets = s_sets;
    Unlock();
    return sets;
}

void MBinLockLayers(int enter)
{
    enter ? Lock() : Unlock();
}

void MBinRebin(MeshBinSet* set)
{
    for (MeshBin* bin : set->order) {
        bin->k.groupItems.clear();
        bin->vbValid = 0;
        bin->savedSignature = bin->signature;
        bin->signature = 0;
    }
    if (set->mesh)
        MeshOTBinInvalidateAll(set->mesh);
    set->rootItem = nullptr;
    set->groupsValid = 0;
}

void MBinNotify(uint32_t code, MeshBin* bin)
{
    Notify(code, bin);
}

// --- Lookups and tests ----------------------------------------------------------------------

extern "C" {

MeshBin* MeshBinLookup(CineItem* item, void* tags)
{
    return CkptInner<MeshBin*>(nullptr, [&]() -> MeshBin* {
        if (!item || !s_itemSlot)
            CkptRecover(ZTe_INVALIDARG);
        auto* set = static_cast<MeshBinSet*>(XtraGet(s_itemSlot, item));
        if (!set)
            set = NewSet(nullptr, item, s_itemSlot, item);
        if (!set)
            CkptRecover(ZTe_OUTOFMEMORY);
        ResolveRoot(set);
        return LookupKey(set, ReadTag(tags, MBIN_TAG_MATERIAL), ReadTag(tags, MBIN_TAG_PART),
                         ReadTag(tags, MBIN_TAG_PICK), 0);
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
    if (!set || !set->item || !set->rootItem)
        return;
    for (uint32_t i = 0; i < set->binList.count; ++i)
        fn(data, static_cast<MeshBin*>(set->binList.items[i]));
}

void PreviewMeshBinEnumerate(Mesh* mesh, MeshBinEnumFn fn, void* data, int validate)
{
    if (validate)
        MeshOTValidatePCount(mesh, nullptr);
    MeshBinSet* set = MeshSet(mesh, 0);
    if (!set)
        return;
    for (uint32_t i = 0; i < set->binList.count; ++i)
        fn(data, static_cast<MeshBin*>(set->binList.items[i]));
}

void MeshBinEnumerateItem(Cinema* scene, CineItem* item, MeshBinEnumFn fn, void* data, int validate)
{
    for (MeshBinSet* set : MBinAllSets()) {
        if (!set->item || !set->rootItem || (item && set->item != item) ||
            (scene && CineItemContext(set->item) != scene))
            continue;
        if (validate && set->mesh)
            MeshOTValidatePCount(set->mesh, nullptr);
        for (MeshBin* bin : std::vector<MeshBin*>(set->order))
            fn(data, bin);
    }
}

OrdArray* MeshBinList(Mesh* mesh)
{
    MeshBinSet* set = MeshSet(mesh, 1);
    return set && set->item && set->rootItem ? &set->binList : nullptr;
}

int MeshNumBins(Mesh* mesh)
{
    OrdArray* list = MeshBinList(mesh);
    return list ? static_cast<int>(list->count) : 0;
}

int MeshBinTestPol(MeshBin* bin, MeshPolygon* polygon, CineItem* item)
{
    MeshBinSet* set = bin ? bin->set : nullptr;
    if (!set || !set->mesh || !polygon)
        return 0;
    // The key binning builds for the polygon's tags, compared with the
    // bin's: a selection set passes as a whole element, never as a part of
    // one, and a bin of fewer groups does not take the polygon.
    MeshBinKey key;
    MBinKeyBuild(set->groups, set->item, PolygonTag(polygon, MBIN_TAG_MATERIAL), PolygonTag(polygon, MBIN_TAG_PART),
                 PolygonTag(polygon, MBIN_TAG_PICK), &key);
    if (key.key != bin->k.key)
        return 0;
    return item ? MeshBinTestObject(bin, item) : 1;
}

MeshBin* MeshBinFromPol(CineItem* item, MeshPolygon* polygon)
{
    if (!polygon)
        return nullptr;
    if (item && OfType(item, "meshInst"))
        item = InstanceSource(item);
    MeshBin* last = nullptr;
    for (MeshBinSet* set : MBinAllSets()) {
        if (!set->item || !set->rootItem || (item && set->item != item))
            continue;
        for (MeshBin* bin : set->order)
            if (MeshBinTestPol(bin, polygon, nullptr))
                last = bin;
    }
    if (!last) {
        // Sets of meshes outside a render scene: the polygon's own bin.
        MeshBinSet* set = MeshSet(polygon->head.mesh, 0);
        if (set && !set->rootItem)
            for (MeshBin* bin : set->order)
                if (MeshBinTestPol(bin, polygon, nullptr))
                    last = bin;
    }
    return last;
}

int MeshBinTestObject(MeshBin* bin, CineItem* item)
{
    if (item == bin->set->item || bin->k.maskObjects.empty())
        return 1;
    bool enabled = false;
    for (CineItem* object : bin->k.maskObjects) {
        const int on = MaskEnabled(object);
        if (on <= 0)
            continue;
        enabled = true;
        if (MBinIsMember(object, item, 0))
            return 1;
    }
    return enabled ? 0 : 1;
}

int MeshBinHasMaskObject(MeshBin* bin, CineItem* item)
{
    for (CineItem* object : bin->k.maskObjects)
        if (MBinIsMember(object, item, 0))
            return 1;
    return 0;
}

int MeshBinHasMaskItem(MeshBin* bin, CineItem* groupItem)
{
    return std::find(bin->k.groupItems.begin(), bin->k.groupItems.end(), groupItem) != bin->k.groupItems.end();
}

int ShadeMaskTestObject(CineItem* object, CineItem* item)
{
    return MBinIsMember(object, item, 0);
}

CineItem* MeshBinningSetItem(CineItem* item)
{
    MBinSetBinningItem(item);
    return item;
}

int MeshBinIsCompatible(MeshBin* bin, Mesh* mesh)
{
    return mesh && (bin->set->mesh == mesh || MeshInstRoot(mesh) == bin->set->mesh);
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
    return bin->k.material;
}

const char* MeshBinPartPTag(MeshBin* bin)
{
    return bin->k.part;
}

const char* MeshBinPickPTag(MeshBin* bin)
{
    return bin->k.pick;
}

int MeshBinNumPol(MeshBin* bin)
{
    return bin->polygonCount;
}

int MeshBinNumObject(MeshBin* bin)
{
    return static_cast<int>(bin->k.maskObjects.size());
}

uint32_t MeshBinFlagsGet(MeshBin* bin)
{
    return bin->flags;
}

void MeshBinFlagsSet(MeshBin* bin, uint32_t flags)
{
    bin->flags = flags;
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

// --- Display data --------------------------------------------------------------------------

int MeshBinAVBIsValid(MeshBin* bin)
{
    if (bin->signature != 0 && bin->signature == bin->savedSignature)
        bin->vbValid = 1;
    return bin->vbValid;
}

uint32_t MeshBinAVBReset(MeshBin* bin)
{
    const uint32_t old = bin->signature;
    if (old != 0)
        bin->savedSignature = old;
    bin->signature = 0;
    return old;
}

void MeshBinSetTCData(MeshBin* bin, void* data)
{
    bin->tcData = data;
    bin->tcValid = 1;
}

void* MeshBinTCData(MeshBin* bin, int* valid)
{
    if (valid)
        *valid = bin->tcValid;
    return bin->tcData;
}

const char* MeshBinSynthName(MeshBin* bin)
{
    std::string name = "Surf(";
    for (size_t i = 0; i < bin->k.groupItems.size(); ++i) {
        if (i)
            name += '\\';
        const char* unique = CineItemUniqueName(bin->k.groupItems[i]);
        name += unique ? unique : "";
    }
    name += ')';
    bin->name = std::move(name);
    return bin->name.c_str();
}

uint32_t MeshBinSignature(MeshBin* bin)
{
    return bin->signature;
}

} // extern "C"
