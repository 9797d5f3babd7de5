// item_channel.cpp -- the channels of items: channel views (the type
// chain's view shared by plain items, an item's own view otherwise),
// counting, lookup and vector modes.
#include <string.h>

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

ChannelView* NewView()
{
    auto* view = static_cast<ChannelView*>(StdAlloc(sizeof(ChannelView)));
    OrdInit(&view->defs);
    view->uses = 1;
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
        ChannelView* view = NewView();
        if (super)
            AppendAll(view, &super->defs);
        AppendAll(view, &package->channels);
        package->typeView = view;
    }
    return static_cast<ChannelView*>(package->typeView);
}

ChannelView* ItemView(CineItem* item)
{
    if (item->packages.channelView)
        return static_cast<ChannelView*>(item->packages.channelView);
    PackageSlot* own = item->packages.own;
    ChannelView* typeView = own ? TypeView(own->package) : nullptr;
    ChannelView* view;
    if (typeView && &own->link == item->packages.slots.head && item->packages.userChannels.count == 0) {
        view = typeView;
        view->uses++;
    } else {
        view = NewView();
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
    }
    item->packages.channelView = view;
    return view;
}

void ViewRelease(void* view)
{
    auto* v = static_cast<ChannelView*>(view);
    if (v && --v->uses == 0) {
        OrdFree(&v->defs);
        FreeHeap(v, sizeof(ChannelView));
    }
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

namespace {

// The number of channels before the channel's package (or before the user
// channels), and the package (null for a user channel).
int32_t ChannelStart(CineItem* item, int32_t index, CinePackage** package)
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

} // namespace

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
        *component = index - ChannelStart(item, index, &package) - def->vectorBase;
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
            return ChannelStart(item, index, &package) + def->vectorBase;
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
    // Gradient channels evaluate to a gradient stack, which has no value type yet.
    return IsGradient(def) ? nullptr : def->valueType;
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
