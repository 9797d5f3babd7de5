// item_channel.cpp -- the channels of items: channel views (the type
// chain's view shared by plain items, an item's own view otherwise),
// counting, lookup and vector modes, channel information, matching channels
// between items, and channel references in channel graphs.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/texthint.h>

#include "item_internal.h"

namespace {

// The channel records of a type chain or an item, in channel order.
struct ChannelView
{
    OrdArray defs; // ChannelDef*, not owned
    int32_t uses;
};

// The view answered when a view cannot be made (an allocation failed with
// no frame open): no channels, never cached, never freed.
ChannelView s_noView = {{}, 1};

void FreeView(ChannelView* view)
{
    OrdFree(&view->defs);
    FreeHeap(view, sizeof(ChannelView));
}

ChannelView* NewView()
{
    auto* view = static_cast<ChannelView*>(StdAlloc(sizeof(ChannelView)));
    OrdInit(&view->defs);
    view->uses = 1;
    CkptArm1(
        0, [](void* v) { FreeView(static_cast<ChannelView*>(v)); }, view);
    return view;
}

void AppendAll(ChannelView* view, const OrdArray* defs)
{
    for (uint32_t i = 0; i < defs->count; ++i)
        OrdAppend(&view->defs, defs->items[i]);
}

// The view of the package's type chain, root first (kept by the package).
ChannelView* TypeView(CinePackage* package)
{
    if (!package->typeView) {
        CinePackageSetUp(package);
        ChannelView* super = package->superPackage ? TypeView(package->superPackage) : nullptr;
        // In a frame of its own: once kept by the package, no clean-up may free it.
        package->typeView = CkptInner<ChannelView*>(nullptr, [&] {
            ChannelView* view = NewView();
            if (super)
                AppendAll(view, &super->defs);
            AppendAll(view, &package->channels);
            return view;
        });
    }
    return static_cast<ChannelView*>(package->typeView);
}

ChannelView* BuildItemView(CineItem* item)
{
    PackageSlot* own = item->packages.own;
    ChannelView* typeView = own ? TypeView(own->package) : nullptr;
    if (typeView && &own->link == item->packages.slots.head && item->packages.userChannels.count == 0) {
        typeView->uses++;
        return typeView;
    }
    ChannelView* view = NewView();
    if (typeView)
        AppendAll(view, &typeView->defs);
    // Extra packages lie between the head and the own slot, the oldest nearest to it.
    ListNode* first = own ? own->link.pred : item->packages.slots.tailpred;
    for (ListNode* n = first; n != reinterpret_cast<ListNode*>(&item->packages.slots); n = n->pred) {
        CinePackage* package = reinterpret_cast<PackageSlot*>(n)->package;
        CinePackageSetUp(package);
        AppendAll(view, &package->channels);
    }
    AppendAll(view, &item->packages.userChannels);
    return view;
}

ChannelView* ItemView(CineItem* item)
{
    if (item->packages.channelView)
        return static_cast<ChannelView*>(item->packages.channelView);
    // Made whole or not at all; a failure goes to the caller's frame, and
    // with none open the item has no channels until a view can be made.
    ChannelView* view = CkptInner<ChannelView*>(nullptr, [&] { return BuildItemView(item); });
    if (!view)
        return &s_noView;
    item->packages.channelView = view;
    return view;
}

void ViewRelease(void* view)
{
    auto* v = static_cast<ChannelView*>(view);
    if (v && v != &s_noView && --v->uses == 0)
        FreeView(v);
}

} // namespace

// --- Views (library-wide) -----------------------------------------------------------------------

void CineItemDropChannelView(CineItem* item)
{
    ViewRelease(item->packages.channelView);
    item->packages.channelView = nullptr;
}

void CinePackageDropTypeView(CinePackage* package)
{
    ViewRelease(package->typeView);
    package->typeView = nullptr;
}

// --- Counting and lookup ------------------------------------------------------------------------

int32_t CineChannelCount(CineItem* item)
{
    return item ? static_cast<int32_t>(ItemView(item)->defs.count) : 0;
}

ChannelDef* Item_Chan(CineItem* item, int32_t index)
{
    ChannelView* view = ItemView(item);
    ZT_ASSERT(index >= 0 && static_cast<uint32_t>(index) < view->defs.count, "channel index out of range");
    return OrdAt<ChannelDef>(&view->defs, static_cast<uint32_t>(index));
}

const char* CineChannelName(CineItem* item, int32_t index)
{
    return Item_Chan(item, index)->name;
}

int32_t CineItemLookupChannel(CineItem* item, const char* name)
{
    ChannelView* view = ItemView(item);
    for (uint32_t i = 0; i < view->defs.count; ++i)
        if (strcmp(OrdAt<ChannelDef>(&view->defs, i)->name, name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CineChannelVectorSize(int32_t mode)
{
    static const int32_t kSizes[] = {1, 2, 3, 3, 4};
    return mode >= 0 && mode <= 4 ? kSizes[mode] : 0;
}

const TextHint* CineChannelVectorTextHints(void)
{
    return CineChannelVectorHints();
}

// --- Packages, vectors and ranges ----------------------------------------------------------------

// The number of channels before the channel's package (or before the user
// channels), and the package (null for a user channel).
int32_t CineChannelStart(CineItem* item, int32_t index, CinePackage** package)
{
    int32_t start = 0;
    for (ListNode* n = item->packages.slots.tailpred; n != reinterpret_cast<ListNode*>(&item->packages.slots);
         n = n->pred) {
        CinePackage* p = reinterpret_cast<PackageSlot*>(n)->package;
        const int32_t size = static_cast<int32_t>(p->channels.count);
        if (index < start + size) {
            *package = p;
            return start;
        }
        start += size;
    }
    *package = nullptr;
    return start;
}

int32_t CineItemLookupUserChannel(CineItem* item, const char* name)
{
    const OrdArray* user = &item->packages.userChannels;
    const int32_t before = CineChannelCount(item) - static_cast<int32_t>(user->count);
    for (uint32_t i = 0; i < user->count; ++i)
        if (strcmp(OrdAt<ChannelDef>(user, i)->name, name) == 0)
            return before + static_cast<int32_t>(i);
    return -1;
}

CinePackage* CineChannelPackage(CineItem* item, int32_t index)
{
    return Item_Chan(item, index)->owner;
}

int32_t CineChannelVectorMode(CineItem* item, int32_t index, int32_t* component)
{
    ChannelDef* def = Item_Chan(item, index);
    if (component) {
        CinePackage* package = nullptr;
        *component = index - CineChannelStart(item, index, &package) - def->vectorBase;
    }
    return def->vectorMode;
}

int32_t Item_ChanRange(CineItem* item, int32_t index, int32_t mode, int32_t* count)
{
    if (mode == 2) {
        *count = CineChannelCount(item);
        return 0;
    }
    if (mode == 0) {
        ChannelDef* def = Item_Chan(item, index);
        if (def->vectorMode != 0) {
            CinePackage* package = nullptr;
            *count = CineChannelVectorSize(def->vectorMode);
            return CineChannelStart(item, index, &package) + def->vectorBase;
        }
    }
    *count = 1;
    return index;
}

// --- The flat scene numbering -------------------------------------------------------------------

int32_t Cinema_ChanCount(Cinema* scene)
{
    if (scene->channelTotal == -1) {
        int32_t total = 0;
        CineForEachItem(scene, [&](CineItem* item) {
            item->channelOffset = total;
            total += CineChannelCount(item);
        });
        scene->channelTotal = total;
    }
    return scene->channelTotal;
}

int32_t Item_ChanOffset(Cinema*, CineItem* item)
{
    return item->channelOffset;
}

// --- Channel information ------------------------------------------------------------------------

namespace {

int32_t KindOfType(void* type)
{
    auto* t = static_cast<ExoType*>(type);
    return t && t->query ? static_cast<int32_t>(t->query(t, nullptr, EXOOP_KIND, nullptr)) : EXOKIND_OTHER;
}

bool IsGradient(const ChannelDef* def)
{
    return def->storageType && KindOfType(def->valueType) == EXOKIND_FLOAT
        && KindOfType(def->storageType) == EXOKIND_FLOAT;
}

} // namespace

int32_t CineChannelType(CineItem* item, int32_t index)
{
    ChannelView* view = ItemView(item);
    if (index < 0 || static_cast<uint32_t>(index) >= view->defs.count)
        return 0;
    return OrdAt<ChannelDef>(&view->defs, static_cast<uint32_t>(index))->storageMode;
}

int CineChannelIsInternal(CineItem* item, int32_t index)
{
    return Item_Chan(item, index)->internal;
}

const TextHint* CineChannelIntHint(CineItem* item, int32_t index)
{
    return static_cast<const TextHint*>(Item_Chan(item, index)->hints);
}

void* CineChannelStorageType(CineItem* item, int32_t index)
{
    ChannelDef* def = Item_Chan(item, index);
    if (!def->storageType) {
        const int32_t kind = KindOfType(def->valueType);
        return kind == EXOKIND_INTEGER || kind == EXOKIND_FLOAT ? def->valueType : nullptr;
    }
    return IsGradient(def) ? nullptr : def->storageType;
}

void* CineChannelEvalType(CineItem* item, int32_t index)
{
    ChannelDef* def = Item_Chan(item, index);
    // Gradient channels evaluate to a gradient stack.
    return IsGradient(def) ? ExoTypeLookup(0, "gradstack") : def->valueType;
}

int CineChannelGradient(CineItem* item, int32_t index, int32_t* input, int32_t* output)
{
    ChannelDef* def = Item_Chan(item, index);
    if (!IsGradient(def))
        return 0;
    *input = static_cast<ExoType*>(def->storageType)->code;
    *output = static_cast<ExoType*>(def->valueType)->code;
    return 1;
}

int CineChannelGetInfo(CineItem* item, int32_t index, CineChannelInfo* info)
{
    memset(info, 0, sizeof(CineChannelInfo));
    if (CineChannelType(item, index) == 0)
        return 0;
    ChannelDef* def = Item_Chan(item, index);
    info->item = item;
    info->index = index;
    info->name = def->name;
    info->storageMode = def->storageMode;
    info->vectorMode = def->vectorMode;
    info->component = index - def->vectorBase;
    switch (def->storageMode) {
    case 1:
        info->valueType = def->valueType;
        info->hints = static_cast<const TextHint*>(def->hints);
        info->defaultInt = def->defaultInt;
        break;
    case 2:
        info->valueType = def->valueType;
        info->hints = static_cast<const TextHint*>(def->hints);
        info->defaultFloat = static_cast<float>(def->defaultFloat);
        break;
    case 3:
        info->gradientInput = static_cast<ExoType*>(def->storageType)->code;
        info->gradientOutput = static_cast<ExoType*>(def->valueType)->code;
        break;
    case 4:
        info->valueType = def->storageType;
        break;
    default:
        break;
    }
    info->evalType = CineChannelEvalType(item, index);
    return 1;
}

// --- Matching between items ---------------------------------------------------------------------

int32_t CineItemMatchChannelIndex(CineItem* a, int32_t index, CineItem* b)
{
    if (CineItemType(a) == CineItemType(b))
        return index;
    CinePackage* package = nullptr;
    const int32_t start = CineChannelStart(a, index, &package);
    if (!package)
        return CineItemLookupUserChannel(b, CineChannelName(a, index));
    if (!CineItemTestPackage(b, package))
        return -1;
    return index - start + CineItemPackageStartIndex(b, package);
}

int CineChannelIsCommon(CineItem* a, int32_t index, CineItem* b)
{
    const auto* end = reinterpret_cast<ListNode*>(&a->packages.slots);
    const auto* endB = reinterpret_cast<ListNode*>(&b->packages.slots);
    ListNode* x = a->packages.slots.tailpred;
    ListNode* y = b->packages.slots.tailpred;
    int32_t start = 0;
    for (; x != end || y != endB; x = x->pred, y = y->pred) {
        if (x == end || y == endB)
            return 0;
        CinePackage* package = reinterpret_cast<PackageSlot*>(x)->package;
        if (package != reinterpret_cast<PackageSlot*>(y)->package)
            return 0;
        start += static_cast<int32_t>(package->channels.count);
        if (index < start)
            return 1;
    }
    if (index - start >= static_cast<int32_t>(b->packages.userChannels.count))
        return 0;
    auto* ta = static_cast<ExoType*>(Item_Chan(a, index)->valueType);
    auto* tb = static_cast<ExoType*>(Item_Chan(b, index)->valueType);
    return ta && tb && ta->code == tb->code && strcmp(ta->name, tb->name) == 0 ? 1 : 0;
}

// --- Channel references -------------------------------------------------------------------------
//
// A reference is a link of a channel graph from {item, -1} to {channel item, channel}.

int CineChannelRefAdd(CinemaGraph* graph, CineItem* item, CineItem* channelItem, int32_t channel)
{
    if (channel < 0 || channel >= CineChannelCount(channelItem))
        return 0;
    const CineChanNode from = {item, -1};
    const CineChanNode to = {channelItem, channel};
    return HyGraphAddLink(CinemaGraphHyGraph(graph), &from, &to) == ZTe_OK ? 1 : 0;
}

int CineChannelRefRemove(CinemaGraph* graph, CineItem* item, CineItem* channelItem, int32_t channel)
{
    const CineChanNode from = {item, -1};
    const CineChanNode to = {channelItem, channel};
    return HyGraphDeleteLink(CinemaGraphHyGraph(graph), &from, &to) == 0 ? 1 : 0;
}

int32_t CineChannelRefCount(CinemaGraph* graph, CineItem* item)
{
    const CineChanNode from = {item, -1};
    return HyGraphFwdCount(CinemaGraphHyGraph(graph), &from);
}

const CineChanNode* CineChannelRefByIndex(CinemaGraph* graph, CineItem* item, int32_t index)
{
    const CineChanNode from = {item, -1};
    return static_cast<const CineChanNode*>(HyGraphFwdByIndex(CinemaGraphHyGraph(graph), &from, index));
}

const CineChanNode* CineChannelRefLookup(CinemaGraph* graph, CineItem* item, CineItem* channelItem,
                                         int32_t channel)
{
    const CineChanNode from = {item, -1};
    HyGraph* links = CinemaGraphHyGraph(graph);
    const int32_t n = HyGraphFwdCount(links, &from);
    for (int32_t i = 0; i < n; ++i) {
        auto* node = static_cast<const CineChanNode*>(HyGraphFwdByIndex(links, &from, i));
        if (node && node->item == channelItem && node->channel == channel)
            return node;
    }
    return nullptr;
}
