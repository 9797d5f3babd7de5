// shade_group.cpp -- groups and masks of the shader tree: the "mask" layer
// type, the group filter ("sfilt.txtrGroup") with its per-bin entries, its
// evaluation (surface kind, fur layering, group mask, blend of the
// children), the "mbinPort" handler that drops a destroyed bin's entries,
// and TLayerIsOpaque.
//
// Sections: records; evaluation; interfaces; creation; the "mask" type;
// exported functions.
#include <string.h>

#include <new>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/port.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "iloc_internal.h"
#include "shade_internal.h"

namespace {

// --- Records ---

constexpr const char* kBinPort = "mbinPort";
constexpr int kShaderForm = 5;
constexpr uint32_t kTagMaterial = 0x4D415452; // 'MATR'
constexpr uint32_t kTagPart = 0x50415254;     // 'PART'
constexpr uint32_t kTagPick = 0x5049434B;     // 'PICK'

struct GroupFilter
{
    void* childPath;   // the child stack's textureEval path (the stack's)
    void* effect;      // the effect object, or null
    void* effectType;  // the effect's packets and the mask packets, or null
    std::vector<GroupBinEntry*> entries;
    std::vector<void*> passMask;  // slices for the group mask (referenced), or null
    std::vector<void*> passChild; // slices of the children (referenced), or null
    std::vector<GroupBinEntry*> passEntries; // null once the bin went
    EvalStack* childStack;
    CineItem* maskItem;
    CineItem* item;
    CineItem* parent;
    double opacity;
    char* ptag;
    char* ptyp;
    char* effectName;
    int32_t enable;
    int32_t blend;
    int32_t invert;
    int32_t submask;
    int32_t parentSubmask;
    int32_t answer;
    int32_t surfType;
    int32_t addLayer;
    uint32_t tagType;
    bool attached; // to "mbinPort"
};

// The bin and item the build asks PassIndex and Features for.
MeshBin* s_currentBin;
CineItem* s_currentItem;

template <class Table> const Table* TableOf(void* ifc)
{
    return *static_cast<Table* const*>(ifc);
}

void Release(void* object)
{
    if (object)
        XObjectRelease(object);
}

GroupFilter* GroupOf(void* ifc)
{
    return ifc && XObjectIsType(ifc, SHADE_OBJECT_GROUP) ? static_cast<GroupFilter*>(XObjectCast(ifc, SHADE_OBJECT_GROUP))
                                                        : nullptr;
}

void EntryFree(GroupBinEntry* entry)
{
    ShadeScratchDestroy(static_cast<ShadeScratch*>(entry->scratch));
    Release(entry->vectorType);
    Release(entry->shader);
    FreeHeap(entry, sizeof(GroupBinEntry));
}

// The entry for (bin, item, kind): the first match, or a new one appended.
GroupBinEntry* FindEntry(GroupFilter* g, MeshBin* bin, CineItem* item, int32_t kind)
{
    for (GroupBinEntry* e : g->entries)
        if (e->bin == bin && e->item == item && e->surfaceKind == kind)
            return e;
    g->entries.reserve(g->entries.size() + 1);
    auto* e = static_cast<GroupBinEntry*>(StdAlloc(sizeof(GroupBinEntry)));
    CkptArm1(0, [](void* p) { EntryFree(static_cast<GroupBinEntry*>(p)); }, e);
    e->bin = bin;
    e->item = item;
    e->surfaceKind = kind;
    e->group = g;
    e->vectorType = VTypeAllocate("sample");
    VTypeMerge(e->vectorType, ShadeMaskVType());
    // The scratch holds what the group copies aside: its entry's packets and
    // its effect's.
    void* scratchType = VTypeCopy(e->vectorType);
    CkptArm1(1, Release, scratchType);
    if (g->effectType)
        VTypeMerge(scratchType, g->effectType);
    e->scratch = ShadeScratchCreate(scratchType);
    g->entries.push_back(e); // reserved
    return e;
}

// Drops the bin's entries (the mesh bin goes); a pass that used one keeps a
// null slot.
void DropBin(GroupFilter* g, MeshBin* bin)
{
    for (size_t i = g->entries.size(); i-- > 0;) {
        GroupBinEntry* e = g->entries[i];
        if (e->bin != bin)
            continue;
        for (GroupBinEntry*& p : g->passEntries)
            if (p == e)
                p = nullptr;
        g->entries.erase(g->entries.begin() + static_cast<std::ptrdiff_t>(i));
        EntryFree(e);
    }
}

void BinPortEvent(void* user, void*, uint32_t code, void* data)
{
    if (code == 1 && data)
        DropBin(static_cast<GroupFilter*>(user), static_cast<MeshBin*>(data));
}

void GroupFree(void* data)
{
    auto* g = static_cast<GroupFilter*>(data);
    if (!g)
        return;
    if (g->childStack)
        EvalStackRelease(g->childStack);
    if (g->attached)
        GlobalPortDetach(kBinPort, g);
    Release(g->effect);
    Release(g->effectType);
    for (GroupBinEntry* e : g->entries)
        EntryFree(e);
    for (void* s : g->passMask)
        Release(s);
    for (void* s : g->passChild)
        Release(s);
    StringFree(g->ptag);
    StringFree(g->ptyp);
    StringFree(g->effectName);
    g->~GroupFilter();
    FreeHeap(g, sizeof(GroupFilter));
}

// --- Evaluation ---

void EvaluateSlice(void* slice, GenVector* vector)
{
    CkptMethod(TableOf<LShaderSliceTable>(slice)->Evaluate(slice, vector));
}

// Fur layering of a fur group; false when the sample's fur layer is not this
// group's.
bool FurLayer(const GroupFilter* g, GenVector* vector)
{
    ZtGroupLayer* layer = SVGroupLayer(vector);
    const ZtShaderType* type = SVShaderType(vector);
    if (!layer || !type)
        return true;
    if (g->addLayer) {
        if (layer->count0 != 0 && layer->count3 > 0) {
            ++layer->count1;
        } else {
            const int32_t before = layer->count2++;
            if (before != type->index)
                return false;
        }
    }
    ++layer->count3;
    return true;
}

void Evaluate(GroupFilter* g, GenVector* vector, int32_t pass)
{
    if (pass < 0 || static_cast<size_t>(pass) >= g->passEntries.size() || !g->enable || g->opacity == 0.0)
        return;
    if (!SVMaskPacket(vector))
        return;
    const ZtShaderType* type = SVShaderType(vector);
    if (g->surfType != 0 && g->surfType != (type ? type->kind : 0))
        return;
    if (g->surfType == 2 && !FurLayer(g, vector))
        return;
    GroupBinEntry* entry = g->passEntries[static_cast<size_t>(pass)];
    if (!entry) {
        DBfail("quillon/shade", 3232, "Group_Eval() has no shader evaluation path.",
               "That means that a mesh bin was destroyed independently of its mesh item.");
        return;
    }
    float start = (g->ptag || g->maskItem) ? 1.0f : (g->submask ? 0.0f : 1.0f);
    if (g->answer == 2)
        start = 0.0f;
    ZtSampleMask* mask = SVMaskPacket(vector);
    mask->groupMask = start;
    const float keptLayer = mask->layerMask;
    const uintptr_t keptOwner = mask->owner;
    GenVector* scratch = nullptr;
    auto Scratch = [&] {
        if (!scratch)
            scratch = ShadeScratchVector(static_cast<ShadeScratch*>(entry->scratch));
        return scratch;
    };

    double w = g->opacity;
    void* groupMask = g->passMask[static_cast<size_t>(pass)];
    const ZtGroupLayer* layer = SVGroupLayer(vector);
    if (groupMask && (!layer || layer->count0 == 0)) {
        GVCopyType(Scratch(), vector, entry->vectorType);
        EvaluateSlice(groupMask, vector);
        w = SVMaskPacket(vector)->groupMask * g->opacity;
        GVCopyType(vector, scratch, entry->vectorType);
    }
    void* children = g->passChild[static_cast<size_t>(pass)];
    if (w > 0.0 && children) {
        void* t = g->effectType ? g->effectType : entry->vectorType;
        ZtGroupLayer* counts = SVGroupLayer(vector);
        const int32_t ordinal = counts ? counts->count2 : 0;
        const bool copied = w != 1.0 || g->blend != 0 || g->submask;
        if (copied)
            GVCopyType(Scratch(), vector, t);
        if (counts)
            counts->count2 = 0;
        EvaluateSlice(children, vector);
        if (g->invert)
            GVInvert(vector, t);
        if (g->submask)
            w *= SVMaskPacket(vector)->groupMask;
        if (w != 1.0 || g->blend != 0)
            GVBlend(vector, scratch, vector, w, g->blend, t);
        if ((counts = SVGroupLayer(vector)) != nullptr)
            counts->count2 = ordinal;
    }
    if (g->answer != 2) {
        mask = SVMaskPacket(vector);
        mask->groupMask = start;
        mask->layerMask = keptLayer;
        mask->owner = keptOwner;
    }
}

// --- Interfaces ---

ZTresult Grp_Setup(void*, int32_t) noexcept
{
    return ZTe_OK;
}

void Grp_Cleanup(void*) noexcept {}

void Grp_Evaluate(void* self, GenVector* vector, int32_t pass) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!g || !vector)
        return;
    CkptBoundary([&] {
        Evaluate(g, vector, pass);
        return ZTe_OK;
    });
}

// A slice of the shader for the type; null when the shader gives none.
void* SliceOf(void* shader, void* vectorType, void* argument)
{
    void* slice = nullptr;
    const ZTresult r = TableOf<IZtTableauShaderTable>(shader)->Slice(shader, vectorType, argument, &slice);
    if (r == ZTe_NOTFOUND)
        return nullptr;
    CkptMethod(r);
    return slice;
}

int32_t Grp_PassIndex(void* self, void* vectorType, void* argument, MeshBin*, int32_t surfaceKind) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!g)
        return -1;
    return CkptGuard<int32_t>(-1, [&] {
        GroupBinEntry* e = FindEntry(g, s_currentBin, s_currentItem, surfaceKind);
        if (e->shader) {
            g->passMask.reserve(g->passMask.size() + 1);
            g->passChild.reserve(g->passChild.size() + 1);
            g->passEntries.reserve(g->passEntries.size() + 1);
            void* mask = SliceOf(e->shader, ShadeGroupMaskVType(), argument);
            CkptArm1(0, Release, mask);
            void* children = SliceOf(e->shader, vectorType, argument);
            // Reserved: nothing below fails.
            g->passMask.push_back(mask);
            g->passChild.push_back(children);
            g->passEntries.push_back(e);
        }
        return static_cast<int32_t>(g->passEntries.size()) - 1;
    });
}

ZTresult Grp_Features(void* self, void* element, void* vertex, MeshBin*, int32_t surfaceKind) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!g)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        GroupBinEntry* e = FindEntry(g, s_currentBin, s_currentItem, surfaceKind);
        if (e->shader)
            CkptMethod(TableOf<IZtTableauShaderTable>(e->shader)->DeclareFeatures(e->shader, element, vertex));
        return ZTe_OK;
    });
}

int32_t Grp_BlendInfo(void* self, double* opacity, int32_t* invert, int32_t* mode) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!g)
        return 0;
    if (opacity)
        *opacity = g->opacity;
    if (invert)
        *invert = g->invert;
    if (mode)
        *mode = g->blend;
    return g->enable;
}

ZTresult Grp_VectorType(void* self, void** type) noexcept
{
    if (!type)
        return ZTe_INVALIDARG;
    *type = GroupOf(self) ? XObjectAddRef(ShadeMaskVType()) : nullptr;
    return *type ? ZTe_OK : ZTe_FAILED;
}

ZTresult Grp_Item(void* self, CineItem** item) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!item)
        return ZTe_INVALIDARG;
    *item = g ? g->item : nullptr;
    return g ? ZTe_OK : ZTe_FAILED;
}

IZtTextureEvalTable s_evalTable = {
    nullptr,      nullptr,       nullptr,       Grp_Setup,     Grp_Cleanup, Grp_Evaluate,   nullptr, Grp_PassIndex,
    Grp_Features, Nil_Smoothing, Grp_BlendInfo, nullptr,       Grp_VectorType, nullptr,     Grp_Item,
};

int32_t Grp_MapCount(void*) noexcept
{
    return 0;
}

ZTresult Grp_MapName(void*, int32_t, const char** name) noexcept
{
    if (name)
        *name = nullptr;
    return ZTe_NOTIMPL;
}

uint32_t Grp_MapType(void*, int32_t) noexcept
{
    return 0;
}

IZtTextureVMapTable s_vmapTable = {nullptr, nullptr, nullptr, Grp_MapCount, Grp_MapName, Grp_MapType};

uint32_t Grp_TagType(void* self) noexcept
{
    GroupFilter* g = GroupOf(self);
    return g ? g->tagType : 0;
}

ZTresult Grp_Tag(void* self, const char** tag) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!tag)
        return ZTe_INVALIDARG;
    *tag = g ? g->ptag : nullptr;
    return g ? ZTe_OK : ZTe_FAILED;
}

ZTresult Grp_MaskItem(void* self, CineItem** item) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!item)
        return ZTe_INVALIDARG;
    *item = g ? g->maskItem : nullptr;
    return g ? ZTe_OK : ZTe_FAILED;
}

int32_t Grp_SurfaceKind(void* self) noexcept
{
    GroupFilter* g = GroupOf(self);
    return g ? g->surfType : 0;
}

ZTresult Grp_ChildStack(void* self, EvalStack** stack) noexcept
{
    GroupFilter* g = GroupOf(self);
    if (!stack)
        return ZTe_INVALIDARG;
    *stack = g ? g->childStack : nullptr;
    return g ? ZTe_OK : ZTe_FAILED;
}

IZtTextureMaskTable s_maskTable = {nullptr,         nullptr,          nullptr, Grp_TagType, Grp_Tag, Grp_MaskItem,
                                   Grp_SurfaceKind, Grp_ChildStack};

const char* Grp_TypeName(void*) noexcept
{
    return "group:_internal";
}

int32_t Grp_Compare(void*, void*) noexcept
{
    return 0;
}

ZTresult Grp_TakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtEvalFilterTable s_filterTable = {nullptr, nullptr, nullptr, Grp_TypeName, Grp_Compare, Grp_TakeOver};

// --- Creation ---

bool IsLayer(CineItem* item)
{
    return item && CineItemTestType(item, SHADE_TYPE_LAYER);
}

bool IsRenderOutput(CineItem* item)
{
    const int32_t output = CineLookupType("renderOutput");
    return output > 0 && CineItemTestType(item, output);
}

// The first item of a mask item type the group links to in "shadeLoc".
CineItem* MaskItemOf(CineItem* group)
{
    HyGraph* graph = TextureLayerHyGraph(CineItemContext(group));
    const int32_t* types = CineMaskTypes();
    if (!graph || !types)
        return nullptr;
    const int32_t count = HyGraphFwdCount(graph, group);
    for (int32_t i = 0; i < count; ++i) {
        auto* to = static_cast<CineItem*>(HyGraphFwdByIndex(graph, group, i));
        if (to && CineItemTestTypes(to, types))
            return to;
    }
    return nullptr;
}

// Adds the filter of the attribute (a reference of the stack's own); a null
// value only uses up its attribute.
void AddChild(EvalStack* stack, const ShadeAttrs& a, int32_t* counter)
{
    void* filter = a.Object((*counter)++);
    if (!filter)
        return;
    XObjectAddRef(filter);
    EvalStackAddFilter(stack, filter); // takes the reference over, also on failure
}

void BuildChildStack(GroupFilter* g, const ShadeAttrs& a, int32_t* counter, int32_t form)
{
    g->childStack = EvalStackCreate();
    if (!g->childStack)
        CkptRecover(ZTe_OUTOFMEMORY);
    EvalStackSetType(g->childStack, "shaderStack");
    Cinema* scene = CineItemContext(g->item);
    const int count = CineSubItemCount(scene, g->item);
    for (int i = 0; i < count; ++i) {
        CineItem* child = CineSubItemByIndex(scene, g->item, i);
        if (!IsLayer(child) || IsRenderOutput(child))
            continue;
        if (form == kShaderForm) {
            if (TLayerMaskLayer(child))
                AddChild(g->childStack, a, counter);
            AddChild(g->childStack, a, counter);
        } else if (TLayerIsGroup(child)) {
            AddChild(g->childStack, a, counter);
        }
    }
    g->childPath = EvalStackPath(g->childStack, ShadeStackPathNumber(SHADE_PATH_EVAL));
}

double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// --- The "mask" type ---

int32_t MaskUpdateClass(void*, int32_t channel)
{
    return channel > 5 || channel == -1 ? 1 : 2;
}

ZTresult MaskLinkChannels(void*, void*, CineItem*)
{
    return ZTe_OK;
}

void* MaskFilter(void*, void* attributes, CineItem* item, int32_t* counter, int32_t form)
{
    return GroupFilterCreate(attributes, counter, item, form);
}

static_assert(sizeof(TextureLayerTypeFuncs) == sizeof(TextureLayerFuncs), "the typed view of the table");

const TextureLayerTypeFuncs s_maskFuncs = {
    {nullptr, nullptr}, MaskUpdateClass, MaskLinkChannels, MaskFilter, nullptr, nullptr, nullptr,
};

const TextHint kSurfTypes[] = {{0, "all"}, {1, "surface"}, {2, "fur"}, {0, nullptr}};

const ILocChannelRow kMaskChannels[] = {
    {"ptag", "string", "string", 0.0, 0, -1, nullptr, 0, nullptr},
    {"ptyp", "string", "string", 0.0, 0, -1, nullptr, 0, nullptr},
    {"submask", "boolean", nullptr, 0.0, 2, -1, nullptr, 0, nullptr},
    {"surfType", "integer", nullptr, 0.0, 2, -1, kSurfTypes, 0, nullptr},
    {"addLayer", "boolean", nullptr, 1.0, 2, -1, nullptr, 0, nullptr},
    {"binFilter", "texFilter", "texFilter", 0.0, 0, -1, nullptr, 0, nullptr},
};

} // namespace

void* GroupFilterMake(const ShadeAttrs& a, int32_t* counter, CineItem* group, int32_t form)
{
    return CkptInner<void*>(nullptr, [&] {
        void* block = StdAlloc(sizeof(GroupFilter));
        CkptArm2PS(0, StdFreeArm, block, sizeof(GroupFilter));
        auto* g = new (block) GroupFilter();
        // From here the record is freed whole on failure.
        CkptArm1(0, GroupFree, g);
        g->item = group;
        g->parent = CineItemParent(group);
        const int32_t n = *counter;
        const int32_t s = form == kShaderForm ? 1 : 0;
        g->enable = a.Int(n);
        g->opacity = Clamp01(a.Float(n + 1));
        g->blend = a.Int(n + 2);
        g->invert = a.Int(n + 3);
        g->effectName = a.Text(n + 4) ? StringCopy(a.Text(n + 4)) : nullptr;
        g->ptag = a.Text(n + 5 + s) ? StringCopy(a.Text(n + 5 + s)) : nullptr;
        g->ptyp = a.Text(n + 6 + s) ? StringCopy(a.Text(n + 6 + s)) : nullptr;
        g->submask = a.Int(n + 7 + s);
        g->surfType = a.Int(n + 8 + s);
        g->addLayer = a.Int(n + 9 + s);
        *counter = n + 11;
        if (g->parent && TLayerIsGroup(g->parent))
            g->parentSubmask = a.Int((*counter)++);
        g->tagType = PTagTypeCode(g->ptyp);
        g->maskItem = MaskItemOf(group);
        if (g->effectName) {
            g->effect = TextureEffectAllocate(g->effectName);
            if (g->effect) {
                g->effectType = VTypeAllocate("sample");
                VTypeMerge(g->effectType, g->effect);
                VTypeMerge(g->effectType, ShadeMaskVType());
            }
        }
        BuildChildStack(g, a, counter, form);
        if (!GlobalPortAttach(kBinPort, g, BinPortEvent))
            CkptRecover(ZTe_FAILED);
        g->attached = true;
        // The last step that may fail: from here the object owns the record.
        return XObjectAllocate(SHADE_OBJECT_GROUP, g, ShadeEvalGuid());
    });
}

void ShadeDefineGroupObject(void)
{
    if (XCOMSetPacket(SHADE_OBJECT_GROUP, 0, nullptr, GroupFree))
        return;
    XCOMDefineObject(SHADE_OBJECT_GROUP, nullptr);
    XCOMSetPacket(SHADE_OBJECT_GROUP, 0, nullptr, GroupFree);
    XCOMAddInterface(SHADE_OBJECT_GROUP, ShadeEvalGuid(), &s_evalTable);
    XCOMAddInterface(SHADE_OBJECT_GROUP, ShadeVMapGuid(), &s_vmapTable);
    XCOMAddInterface(SHADE_OBJECT_GROUP, ShadeMaskGuid(), &s_maskTable);
    XCOMAddInterface(SHADE_OBJECT_GROUP, GUIDLookup(EVAL_GUID_FILTER), &s_filterTable);
}

void ShadeDefineMaskType(void)
{
    if (!CinePackageFind("mask")) {
        ShadeBaseType();
        if (!CinePackageDefine("mask"))
            CkptRecover(ZTe_FAILED);
        ILocAddChannels(kMaskChannels, static_cast<int>(sizeof(kMaskChannels) / sizeof(kMaskChannels[0])));
        ShadeSetLayerFuncs("mask");
    }
    if (TextureLayerDefine("procedural", "mask", ShadeMaskVType(), 0x79,
                           reinterpret_cast<const TextureLayerFuncs*>(&s_maskFuncs)) <= 0)
        CkptRecover(ZTe_FAILED);
}

// --- Exported functions ---

extern "C" {

uint32_t PTagTypeCode(const char* ptyp)
{
    if (!ptyp || !*ptyp || strcmp(ptyp, "Material") == 0)
        return kTagMaterial;
    if (strcmp(ptyp, "Part") == 0)
        return kTagPart;
    if (strcmp(ptyp, "Selection Set") == 0)
        return kTagPick;
    return 0;
}

void ShadeSetGroupContext(MeshBin* bin, CineItem* item)
{
    s_currentBin = bin;
    s_currentItem = item;
}

GroupBinEntry* GroupFilterEntry(void* group, MeshBin* bin, CineItem* item, int32_t surfaceKind)
{
    GroupFilter* g = GroupOf(group);
    if (!g)
        return nullptr;
    return CkptInner<GroupBinEntry*>(nullptr, [&] { return FindEntry(g, bin, item, surfaceKind); });
}

void GroupFilterSetAnswer(void* group, int32_t answer)
{
    if (GroupFilter* g = GroupOf(group))
        g->answer = answer;
}

void* GroupFilterCreate(void* attributes, int32_t* counter, CineItem* group, int32_t form)
{
    if (!counter || !group)
        return nullptr;
    return GroupFilterMake(ShadeAttrs(attributes), counter, group, form);
}

int TLayerIsOpaque(double opacity, int blend, CineItem* layer)
{
    if (blend != 0 || opacity != 1.0)
        return 0;
    if (!layer || TLayerMaskLayer(layer))
        return layer ? 0 : 1;
    CineItem* parent = CineItemParent(layer);
    if (!parent)
        return 1;
    Cinema* scene = CineItemContext(layer);
    const int count = CineSubItemCount(scene, parent);
    for (int i = 0; i < count; ++i) {
        CineItem* sibling = CineSubItemByIndex(scene, parent, i);
        if (!IsLayer(sibling))
            continue;
        const char* effect = TLayerEffect(sibling);
        if (effect && (strcmp(effect, "layerMask") == 0 || strcmp(effect, "groupMask") == 0))
            return 0;
    }
    return 1;
}

} // extern "C"
