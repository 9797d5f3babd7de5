// shade_mod.cpp -- the channel modifiers that build the shader tree's
// filters in scene evaluation: "$shader" (a layer's "filter" from its
// channels and links), "$shaderGroup" (a group's "filter" over its
// children's "filter" channels) and "$shaderBin" (a group's "binFilter"
// over its child groups' "binFilter" channels). Each records the items its
// result depends on, so a changed link or parent makes it again.
#include <string.h>

#include <new>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>

#include "shade_internal.h"

namespace {

constexpr int32_t kFilterChannel = 5;
constexpr int32_t kSubmaskChannel = 8;
constexpr int32_t kBinFilterChannel = 11;
constexpr int32_t kLocatorStackChannel = 35;
constexpr int32_t kTypeGroupItem = 1;
constexpr uint32_t kFlagLights = 0x4000;
constexpr uint32_t kFlagGroups = 0x20000;

enum Kind { kLayer, kGroup, kBin };

struct ShaderMod
{
    CineItem* item = nullptr;
    std::vector<CineItem*> links;
    int32_t parentAttr = -1;
    int32_t clipAttr = 0;
    int32_t locatorAttr = 0;
    int32_t baseAttr = -1;
    size_t afterParent = 0, afterBase = 0, afterMask = 0, afterLocators = 0, afterClips = 0, afterLights = 0;
    CineItem* parent = nullptr; // groups: the parent group
    size_t linkCount = 0;
};

const TextureLayerTypeFuncs* FuncsOf(CineItem* item)
{
    const TLayerTypeDef* def = TextureLayerTypeDef(CineItemType(item));
    return def ? reinterpret_cast<const TextureLayerTypeFuncs*>(def->funcs) : nullptr;
}

bool IsRenderOutput(CineItem* item)
{
    const int32_t output = CineLookupType("renderOutput");
    return output > 0 && CineItemTestType(item, output);
}

bool IsLayer(CineItem* item)
{
    return item && CineItemTestType(item, SHADE_TYPE_LAYER) && TextureLayerTypeDef(CineItemType(item)) &&
           !IsRenderOutput(item);
}

HyGraph* Links(CineItem* item)
{
    return TextureLayerHyGraph(CineItemContext(item));
}

// The forward "shadeLoc" links of the item of the type, in link order.
std::vector<CineItem*> LinksOfType(CineItem* item, int32_t type)
{
    std::vector<CineItem*> found;
    HyGraph* graph = Links(item);
    const int32_t count = graph ? HyGraphFwdCount(graph, item) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* to = static_cast<CineItem*>(HyGraphFwdByIndex(graph, item, i));
        if (to && CineItemTestType(to, type))
            found.push_back(to);
    }
    return found;
}

int32_t ForwardCount(CineItem* item)
{
    HyGraph* graph = Links(item);
    return graph ? HyGraphFwdCount(graph, item) : 0;
}

void FreeNode(void*, void* node)
{
    delete static_cast<ShaderMod*>(node);
}

// Declares a channel to the evaluation; without one (the links alone are
// recorded) it answers 0.
int32_t Declare(void* evaluation, CineItem* item, int32_t channel, int32_t flags)
{
    return evaluation ? CineEval2AddChannel(evaluation, item, channel, flags) : 0;
}

// Runs a record step in a frame of its own; the caller's frame frees the
// record until the modifier holds it.
template <class Fn> void* Allocate(Fn&& fn)
{
    void* made = CkptInner<void*>(nullptr, [&]() -> void* {
        auto* m = new ShaderMod;
        CkptArm1(0, [](void* p) { delete static_cast<ShaderMod*>(p); }, m);
        if (!fn(m)) {
            delete m;
            return nullptr;
        }
        return m;
    });
    if (made)
        CkptArm1(0, [](void* p) { delete static_cast<ShaderMod*>(p); }, made);
    return made;
}

// Writes the filter (whose reference the call takes over) into the output.
void WriteFilter(void* attributes, int32_t index, void* filter)
{
    CkptArm1(1, [](void* f) { if (f) XObjectRelease(f); }, filter);
    void* value = CineEval2AttrWriteRawVal(attributes, index);
    ExoType* type = ExoTypeLookup(0, "texFilter");
    if (!value || !type)
        CkptRecover(ZTe_FAILED);
    if (filter)
        type->modify(type, value, EXOOP_RAW, filter);
}

// --- "$shader" ---

int LayerApplies(void*, CineItem* item)
{
    return IsLayer(item) && !TLayerIsGroup(item) ? 1 : 0;
}

// The default channel declaration: every channel from 6 that belongs to a
// package.
void DeclareOwnChannels(void* evaluation, CineItem* item)
{
    const int32_t count = CineChannelCount(item);
    for (int32_t c = 6; c < count; ++c)
        if (CineChannelPackage(item, c))
            CineEval2AddChannel(evaluation, item, c, CINEMOD_READ);
}

bool RecordLayer(ShaderMod* m, void* evaluation, CineItem* item)
{
    m->item = item;
    const uint32_t flags = TLayerFlags(item);
    for (int32_t c = 0; c <= kFilterChannel; ++c) {
        const int32_t flag = c == kFilterChannel ? CINEMOD_READ | CINEMOD_WRITE : CINEMOD_READ;
        if (Declare(evaluation, item, c, flag) < 0)
            return false;
    }
    const TextureLayerTypeFuncs* funcs = FuncsOf(item);
    if (evaluation && funcs && funcs->linkChannels)
        CkptMethod(funcs->linkChannels(nullptr, evaluation, item));
    else if (evaluation)
        DeclareOwnChannels(evaluation, item);
    CineItem* parent = CineItemParent(item);
    if (parent && TLayerIsGroup(parent))
        m->parentAttr = Declare(evaluation, parent, 4, CINEMOD_READ);
    m->links.push_back(parent);
    m->afterParent = m->links.size();
    CineItem* base = TLayerBaseLayer(item);
    if (base)
        m->baseAttr = Declare(evaluation, base, 0, CINEMOD_READ);
    m->links.push_back(base);
    m->afterBase = m->links.size();
    m->links.push_back(TLayerMaskLayer(item));
    m->afterMask = m->links.size();
    if (flags & TLAYER_FLAG_LOCATOR)
        for (CineItem* locator : LinksOfType(item, SHADE_TYPE_LOCATOR)) {
            const int32_t attr = Declare(evaluation, locator, kLocatorStackChannel, CINEMOD_READ);
            if (!m->locatorAttr)
                m->locatorAttr = attr;
            m->links.push_back(locator);
        }
    m->afterLocators = m->links.size();
    if (flags & TLAYER_FLAG_CLIP)
        for (CineItem* clip : LinksOfType(item, SHADE_TYPE_CLIP)) {
            const int32_t attr =
                evaluation ? CineEval2AddChannelName(evaluation, clip, "imageStack", CINEMOD_READ) : 0;
            if (!m->clipAttr)
                m->clipAttr = attr;
            m->links.push_back(clip);
        }
    m->afterClips = m->links.size();
    if (flags & kFlagLights)
        for (CineItem* light : LinksOfType(item, SHADE_TYPE_LIGHT))
            m->links.push_back(light);
    m->afterLights = m->links.size();
    if (flags & kFlagGroups)
        for (CineItem* group : LinksOfType(item, kTypeGroupItem))
            m->links.push_back(group);
    return true;
}

void* LayerAllocate(void*, void* evaluation, CineItem* item)
{
    return Allocate([&](ShaderMod* m) { return RecordLayer(m, evaluation, item); });
}

void LayerEvaluate(void*, void* node, void* attributes)
{
    auto* m = static_cast<ShaderMod*>(node);
    const ShadeLayerAttrs at = {m->parentAttr, m->baseAttr, m->locatorAttr ? m->locatorAttr : -1};
    WriteFilter(attributes, kFilterChannel, TLayerFilterMake(ShadeAttrs(attributes), at, attributes, m->item));
}

bool SameRun(const std::vector<CineItem*>& found, const std::vector<CineItem*>& links, size_t from, size_t to)
{
    if (found.size() != to - from)
        return false;
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i] != links[from + i])
            return false;
    return true;
}

int LayerStillValid(void*, void* node, CineItem* item)
{
    auto* m = static_cast<ShaderMod*>(node);
    const uint32_t flags = TLayerFlags(item);
    if (m->links.size() < 3 || CineItemParent(item) != m->links[0])
        return 0;
    if (TLayerIsMaskLayer(item) && TLayerBaseLayer(item) != m->links[1])
        return 0;
    const size_t expected = static_cast<size_t>(ForwardCount(item)) + 2 + (m->links[2] ? 0 : 1);
    if (m->links.size() != expected)
        return 0;
    size_t at = 2;
    for (CineItem* layer : LinksOfType(item, SHADE_TYPE_LAYER)) {
        if (at >= m->links.size() || m->links[at] != layer)
            return 0;
        ++at;
    }
    if ((flags & TLAYER_FLAG_LOCATOR) &&
        !SameRun(LinksOfType(item, SHADE_TYPE_LOCATOR), m->links, m->afterMask, m->afterLocators))
        return 0;
    if ((flags & TLAYER_FLAG_CLIP) &&
        !SameRun(LinksOfType(item, SHADE_TYPE_CLIP), m->links, m->afterLocators, m->afterClips))
        return 0;
    if ((flags & kFlagLights) &&
        !SameRun(LinksOfType(item, SHADE_TYPE_LIGHT), m->links, m->afterClips, m->afterLights))
        return 0;
    if ((flags & kFlagGroups) &&
        !SameRun(LinksOfType(item, kTypeGroupItem), m->links, m->afterLights, m->links.size()))
        return 0;
    return 1;
}

// --- "$shaderGroup" and "$shaderBin" ---

int GroupApplies(void*, CineItem* item)
{
    return item && TLayerIsGroup(item) ? 1 : 0;
}

CineItem* ParentGroup(CineItem* group)
{
    CineItem* parent = CineItemParent(group);
    return parent && TLayerIsGroup(parent) ? parent : nullptr;
}

// The children a group's filter reads, in attribute order.
std::vector<CineItem*> GroupInputs(CineItem* group, Kind kind)
{
    std::vector<CineItem*> inputs;
    Cinema* scene = CineItemContext(group);
    const int count = CineSubItemCount(scene, group);
    for (int i = 0; i < count; ++i) {
        CineItem* child = CineSubItemByIndex(scene, group, i);
        if (!IsLayer(child) && !(child && TLayerIsGroup(child)))
            continue;
        if (kind == kGroup) {
            if (CineItem* mask = TLayerMaskLayer(child))
                inputs.push_back(mask);
            inputs.push_back(child);
        } else if (TLayerIsGroup(child)) {
            inputs.push_back(child);
        }
    }
    return inputs;
}

bool RecordGroup(ShaderMod* m, Kind kind, void* evaluation, CineItem* item)
{
    m->item = item;
    const int32_t count = CineChannelCount(item);
    const int32_t output = kind == kGroup ? kFilterChannel : kBinFilterChannel;
    const int32_t skipped = kind == kGroup ? kBinFilterChannel : kFilterChannel;
    for (int32_t c = 0; c <= kBinFilterChannel && c < count; ++c) {
        if (c == skipped)
            continue;
        if (Declare(evaluation, item, c, c == output ? CINEMOD_READ | CINEMOD_WRITE : CINEMOD_READ) < 0)
            return false;
    }
    m->links.push_back(item);
    m->links.push_back(MaskObject(item));
    if ((m->parent = ParentGroup(item)) != nullptr)
        Declare(evaluation, m->parent, kSubmaskChannel, CINEMOD_READ);
    for (CineItem* input : GroupInputs(item, kind)) {
        Declare(evaluation, input, kind == kGroup ? kFilterChannel : kBinFilterChannel, CINEMOD_READ);
        m->links.push_back(input);
    }
    m->linkCount = m->links.size();
    return true;
}

void* GroupAllocate(Kind kind, void* evaluation, CineItem* item)
{
    return Allocate([&](ShaderMod* m) { return RecordGroup(m, kind, evaluation, item); });
}

void* GroupFilterAllocate(void*, void* evaluation, CineItem* item)
{
    return GroupAllocate(kGroup, evaluation, item);
}

void* BinFilterAllocate(void*, void* evaluation, CineItem* item)
{
    return GroupAllocate(kBin, evaluation, item);
}

void GroupEvaluate(Kind kind, void* node, void* attributes)
{
    auto* m = static_cast<ShaderMod*>(node);
    int32_t counter = 0;
    void* filter = GroupFilterMake(ShadeAttrs(attributes), &counter, m->item, kind == kGroup ? 5 : 11);
    if (!filter)
        CkptRecover(ZTe_FAILED);
    // Without channel 5 declared, "binFilter" is attribute 10.
    WriteFilter(attributes, kind == kGroup ? kFilterChannel : kBinFilterChannel - 1, filter);
}

void GroupFilterEvaluate(void*, void* node, void* attributes)
{
    GroupEvaluate(kGroup, node, attributes);
}

void BinFilterEvaluate(void*, void* node, void* attributes)
{
    GroupEvaluate(kBin, node, attributes);
}

int GroupStillValid(Kind kind, void* node, CineItem* item)
{
    auto* m = static_cast<ShaderMod*>(node);
    if (ParentGroup(item) != m->parent || m->links.size() < 2 || m->links[0] != item ||
        m->links[1] != MaskObject(item))
        return 0;
    const std::vector<CineItem*> inputs = GroupInputs(item, kind);
    return SameRun(inputs, m->links, 2, m->links.size()) && m->links.size() == m->linkCount ? 1 : 0;
}

int GroupFilterStillValid(void*, void* node, CineItem* item)
{
    return GroupStillValid(kGroup, node, item);
}

int BinFilterStillValid(void*, void* node, CineItem* item)
{
    return GroupStillValid(kBin, node, item);
}

const ModifierFuncs kLayerMod = {LayerApplies, LayerAllocate, LayerEvaluate, LayerStillValid, FreeNode,
                                 nullptr,      nullptr,       nullptr,       nullptr};
const ModifierFuncs kGroupMod = {GroupApplies, GroupFilterAllocate, GroupFilterEvaluate, GroupFilterStillValid,
                                 FreeNode,     nullptr,             nullptr,             nullptr,
                                 nullptr};
const ModifierFuncs kBinMod = {GroupApplies, BinFilterAllocate, BinFilterEvaluate, BinFilterStillValid, FreeNode,
                               nullptr,      nullptr,           nullptr,           nullptr};

} // namespace

void ShadeDefineModifiers(void)
{
    const struct
    {
        const char* name;
        const ModifierFuncs* funcs;
    } mods[] = {{"$shader", &kLayerMod}, {"$shaderGroup", &kGroupMod}, {"$shaderBin", &kBinMod}};
    for (const auto& m : mods)
        if (!CineMod2Define(m.name, "textureLayer", "parent shadeLoc", m.funcs, nullptr))
            CkptRecover(ZTe_FAILED);
}

// --- Tests ---

void* ShadeModRecord(int kind, CineItem* item)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* m = new ShaderMod;
        CkptArm1(0, [](void* p) { delete static_cast<ShaderMod*>(p); }, m);
        if (kind == kLayer)
            RecordLayer(m, nullptr, item);
        else
            RecordGroup(m, kind == kGroup ? kGroup : kBin, nullptr, item);
        return m;
    });
}

int ShadeModStillValid(int kind, void* node, CineItem* item)
{
    return kind == kLayer ? LayerStillValid(nullptr, node, item)
                          : GroupStillValid(kind == kGroup ? kGroup : kBin, node, item);
}

void ShadeModFree(void* node)
{
    delete static_cast<ShaderMod*>(node);
}
