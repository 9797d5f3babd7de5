// item_record.cpp -- item identity: idents and their generation, ego items
// and reference items, instances in the "source" graph, the instance
// family, item destruction, and the "item" object with its interface.
//
// Sections: idents; references; instances; destruction; the item object.
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "item_internal.h"

namespace {

// --- Idents ---------------------------------------------------------------------------------

constexpr size_t kIdentLength = 120;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool Taken(Cinema* scene, const std::string& candidate)
{
    return StrHashLookup(scene->idents, candidate.c_str())
        || StrHashLookup(scene->uniqueNames, candidate.c_str());
}

// Letters always; digits and "_" after the first character; a first
// character that is no letter becomes one.
std::string CleanName(const char* name)
{
    std::string out;
    for (const char* p = name; *p && out.size() < kIdentLength; ++p) {
        const char c = *p;
        if (out.empty()) {
            const int code = static_cast<signed char>(c);
            out += IsLetter(c) ? c : static_cast<char>('A' + (code + 131) % 26);
        } else if (IsLetter(c) || IsDigit(c) || c == '_') {
            out += c;
        }
    }
    return out;
}

// The idents of the sub-scene entries from the scene down to a scene below
// it, joined by ":"; empty when the other scene is not below.
std::string SubScenePath(Cinema* scene, Cinema* below)
{
    std::string path;
    Cinema* s = below;
    for (; s && s != scene; s = s->parent) {
        const char* ident = s->parent ? CineSubCinemaIdent(s->parent, s) : nullptr;
        if (!ident)
            return std::string();
        path = path.empty() ? std::string(ident) : std::string(ident) + ":" + path;
    }
    return s ? path : std::string();
}

bool InScene(CineItem* item)
{
    return !(item->flags & CINEITEM_TRANSITION);
}

// Re-keys the scene's ident table when the item is in it under its old ident.
void SetIdent(CineItem* item, const char* ident)
{
    Cinema* scene = CineItemContext(item);
    char* fresh = StringCopy(ident);
    if (InScene(item) && item->ident && StrHashLookup(scene->idents, item->ident) == item)
        StrHashRemove(scene->idents, item->ident);
    StringFree(item->ident);
    item->ident = fresh;
    CineItemEnterIdent(item);
}

// --- Destruction ------------------------------------------------------------------------------

// The reference items that stand for the item's ego item in the scenes
// enclosing its scene, below the root.
template <class Fn>
void ForEachEnclosing(CineItem* item, Fn&& fn)
{
    CineItem* ego = CineEgo(item);
    for (Cinema* s = CineItemContext(item)->parent; s && s != g_cine.root; s = s->parent)
        if (CineItem* ref = CineItemLookupEgo(s, ego))
            fn(ref);
}

void Destroy(CineItem* item, bool instances)
{
    if (!item || !InScene(item))
        return;
    OrdArray members = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &members);
        OrdAppend(&members, item);
        if (instances)
            CineItemCollectInstances(item, &members);
        // References in enclosing scenes go first, so that none outlives its target.
        for (uint32_t i = 0; i < members.count; ++i) {
            auto* member = OrdAt<CineItem>(&members, i);
            if (!member->reference)
                ForEachEnclosing(member, [](CineItem* ref) { Destroy(ref, true); });
        }
        DBprintf("item destroy:\n");
        CineItemBatch* batch = CineBatchBegin(CineItemContext(item), true);
        for (uint32_t i = 0; i < members.count; ++i)
            if (InScene(OrdAt<CineItem>(&members, i)))
                CineBatchAdd(batch, OrdAt<CineItem>(&members, i), nullptr);
        CineBatchRunRemove(batch);
    });
}

// --- The item object ----------------------------------------------------------------------------

CineItem* ItemOf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

ZTresult NotImplemented() noexcept
{
    return ZTe_NOTIMPL;
}

const char* Ifc_TypeName(void* self) noexcept
{
    return ItemOf(self)->typeList->package->name;
}

ZTresult Ifc_TestType(void* self, const char* name) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const int32_t type = CineLookupType(name);
        if (type <= 0)
            return ZTe_NOTFOUND;
        return CineItemTestType(ItemOf(self), type) ? ZTe_OK : ZTe_FALSE;
    });
}

const char* Ifc_Ident(void* self) noexcept
{
    return ItemOf(self)->ident;
}

const char* Ifc_GetTag(void* self, uint32_t type) noexcept
{
    CineItem* item = ItemOf(self);
    if (type == 0x4e414d45u) // 'NAME'
        return CineItemUniqueName(item);
    return CineItemGetTag(item, type);
}

ZTresult Ifc_SetTag(void* self, uint32_t type, const char* text) noexcept
{
    return CkptBoundary([&] { CineItemSetTag(ItemOf(self), type, text); });
}

int32_t Ifc_SubCount(void* self) noexcept
{
    return CineSubItemCount(nullptr, ItemOf(self));
}

// The item's object with a new reference and 0, or ZTe_NOTFOUND for none.
ZTresult ObjectOut(CineItem* item, void** out)
{
    *out = item ? CineItemToExport(item) : nullptr;
    return item ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult Ifc_SubByIndex(void* self, int32_t index, void** out) noexcept
{
    return ObjectOut(CineSubItemByIndex(nullptr, ItemOf(self), index), out);
}

ZTresult Ifc_Root(void* self, void** out) noexcept
{
    return ObjectOut(CineItemRoot(ItemOf(self)), out);
}

ZTresult Ifc_Parent(void* self, void** out) noexcept
{
    return ObjectOut(CineItemParent(ItemOf(self)), out);
}

const char* Ifc_UniqueName(void* self) noexcept
{
    const char* name = nullptr;
    CkptBoundary([&] { name = CineItemUniqueName(ItemOf(self)); });
    return name;
}

ZTresult Ifc_SetName(void* self, const char* name) noexcept
{
    return CkptBoundary([&] { CineItemSetName(ItemOf(self), name); });
}

ZTresult Ifc_SetParent(void* self, void* parent, int32_t position) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        auto* item = parent ? static_cast<CineItem*>(XObjectPtr(parent)) : nullptr;
        if (parent && !item)
            return ZTe_INVALIDARG;
        return CineItemSetParent(ItemOf(self), item, position);
    });
}

int32_t Ifc_ChannelCount(void* self) noexcept
{
    return CkptGuard(0, [&] { return CineChannelCount(ItemOf(self)); });
}

const char* Ifc_ChannelName(void* self, int32_t channel) noexcept
{
    return CkptGuard<const char*>(nullptr, [&]() -> const char* {
        CineItem* item = ItemOf(self);
        if (channel < 0 || channel >= CineChannelCount(item))
            return nullptr;
        return CineChannelName(item, channel);
    });
}

ZTresult Ifc_ChannelLookup(void* self, const char* name, int32_t* channel) noexcept
{
    return CkptBoundary([&] {
        const int32_t index = name ? CineItemLookupChannel(ItemOf(self), name) : -1;
        if (channel)
            *channel = index;
        return index < 0 ? ZTe_NOTFOUND : ZTe_OK;
    });
}

CineLegacyChannelFn s_legacyChannel;

ZTresult Ifc_LegacyChannel(void* self, const char* name, int32_t* channel, void** transform) noexcept
{
    if (transform)
        *transform = nullptr;
    if (!s_legacyChannel)
        return NotImplemented();
    return CkptBoundary([&]() -> ZTresult {
        int32_t index = -1;
        CineItem* found = name ? s_legacyChannel(ItemOf(self), name, &index) : nullptr;
        if (!found)
            return ZTe_FAILED;
        if (channel)
            *channel = index;
        if (transform)
            *transform = CineItemToExport(found);
        return ZTe_OK;
    });
}

CineItemIfcTable s_itemTable = {nullptr,         nullptr,           nullptr,          Ifc_TypeName,
                                Ifc_TestType,    Ifc_Ident,         Ifc_GetTag,       Ifc_SetTag,
                                Ifc_SubCount,    Ifc_SubByIndex,    Ifc_UniqueName,   Ifc_SetName,
                                Ifc_Root,        Ifc_Parent,        Ifc_SetParent,    Ifc_ChannelCount,
                                Ifc_ChannelName, Ifc_ChannelLookup, Ifc_LegacyChannel};

// Other interfaces come from the item's packages, newest first: the first
// whose package answers the interface is asked through its object. A package
// object hands queries it cannot answer back to its item (its master), so
// an item already asking on this thread answers nothing the second time.
constexpr int kQueryNesting = 16;
thread_local CineItem* t_asking[kQueryNesting];
thread_local int t_askingCount = 0;

void* ItemQuery(void* data, const ZtGUID* guid, void*)
{
    auto* item = static_cast<CineItem*>(data);
    for (int i = 0; i < t_askingCount; ++i)
        if (t_asking[i] == item)
            return nullptr;
    if (t_askingCount == kQueryNesting)
        return nullptr;
    t_asking[t_askingCount++] = item;
    struct Leave
    {
        ~Leave() { --t_askingCount; }
    } leave;
    for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ) {
        auto* slot = reinterpret_cast<PackageSlot*>(n);
        IZtPackage* ifc = slot->package->ifc;
        if (!ifc || !slot->attached || ifc->table->SupportsInterface(ifc, guid) != ZTe_OK)
            continue;
        if (void* answer = XObjectQuery(slot->attached, guid))
            return answer;
    }
    return nullptr;
}

} // namespace

CineItem* CineEgo(CineItem* item)
{
    while (item && item->reference)
        item = item->reference;
    return item;
}

bool CineItemIsTransition(CineItem* item)
{
    return !InScene(item);
}

std::string CineItemMakeIdent(CineItem* item)
{
    Cinema* scene = CineItemContext(item);
    if (CineItem* target = item->reference) {
        const std::string path = SubScenePath(scene, CineItemContext(target));
        const std::string ident = target->ident ? target->ident : "";
        return path.empty() ? ident : path + ":" + ident;
    }
    if (item->userName && item->userName[0]) {
        const std::string clean = CleanName(item->userName);
        std::string candidate = clean;
        for (int n = 1; Taken(scene, candidate); ++n)
            candidate = clean + std::to_string(n);
        return candidate;
    }
    const char* base = item->typeList->package->name;
    std::string candidate;
    do {
        char digits[16];
        snprintf(digits, sizeof digits, "%03d", ++scene->identCounter);
        candidate = std::string(base) + digits;
    } while (Taken(scene, candidate));
    return candidate;
}

void CineItemEnterIdent(CineItem* item)
{
    if (item->ident && InScene(item))
        StrHashAdd(CineItemContext(item)->idents, item->ident, item, 1);
}

bool CineItemFamily(CineItem* item, OrdArray* out)
{
    CineItem* root = CineItemRootSource(item);
    if (!root)
        root = item;
    if (root->reference)
        return false;
    OrdAppend(out, root);
    CineItemCollectInstances(root, out);
    for (uint32_t i = out->count; i-- > 0;)
        ForEachEnclosing(OrdAt<CineItem>(out, i), [&](CineItem* ref) { OrdAppend(out, ref); });
    return true;
}

void CineItemObjectsDefine(void)
{
    CineDefineObjectOnce("item", nullptr, [] {
        XCOMAddInterface("item", g_cine.guidItem, &s_itemTable);
        XCOMSetContainer2("item", ItemQuery);
        XCOMMergeInst("item", 1);
    });
}

extern "C" {

void CineItemSetLegacyChannelHook(CineLegacyChannelFn fn)
{
    s_legacyChannel = fn;
}

// --- Records and idents -----------------------------------------------------------------------

Cinema* CineItemContext(CineItem* item)
{
    return item->typeList->scene;
}

int CineItemTestContext(CineItem* item, Cinema* scene)
{
    return item && CineItemContext(item) == scene ? 1 : 0;
}

void* CineItemAsXObject(CineItem* item)
{
    return item->object;
}

void* CineItemToExport(CineItem* item)
{
    return XObjectAddRef(item->object);
}

const char* CineItemIdentString(CineItem* item)
{
    return item->ident;
}

const char* CineItemSetIdentString(CineItem* item, const char* text)
{
    Cinema* scene = CineItemContext(item);
    if (scene->loading == 2)
        return nullptr;
    if (item->reference) {
        DBprintf("attempt to set reference ident %s ignored\n", text ? text : "");
        return text;
    }
    std::string clean;
    for (const char* p = text ? text : ""; *p; ++p)
        if (IsLetter(*p) || IsDigit(*p) || *p == '_')
            clean += *p;
    if (StrHashLookup(scene->idents, clean.c_str())) {
        DBLprintf(1, "Attempt to set duplicate ident ignored: %s\n", clean.c_str());
        return item->ident;
    }
    CkptInnerVoid([&] {
        if (scene->loading) {
            StringSwap(&item->ident, clean.c_str());
            return;
        }
        SetIdent(item, clean.c_str());
    });
    return item->ident;
}

const char* CineItemGenerateIdent(CineItem* item)
{
    CkptInnerVoid([&] {
        const std::string ident = CineItemMakeIdent(item);
        SetIdent(item, ident.c_str());
    });
    return item->ident;
}

// --- References ---------------------------------------------------------------------------------

CineItem* CineItemEgoPointer(CineItem* item)
{
    return CineEgo(item);
}

CineItem* CineItemReference(CineItem* item)
{
    return item->reference;
}

CineItem* CineItemLookupEgo(Cinema* scene, CineItem* item)
{
    void* found = nullptr;
    if (!scene || !item || !LMapGet(scene->egoMap, item, &found))
        return nullptr;
    return static_cast<CineItem*>(found);
}

CineItem* CineItemLocalize(Cinema* scene, CineItem* item)
{
    if (!item)
        return nullptr;
    if (CineItemContext(item) == scene)
        return item;
    return CineItemLookupEgo(scene, CineEgo(item));
}

int CineItemCollectReferences(CineItem* item, OrdArray* out)
{
    int n = 0;
    CkptInnerVoid([&] {
        ForEachEnclosing(item, [&](CineItem* ref) {
            OrdAppend(out, ref);
            ++n;
        });
    });
    return n;
}

// --- Instances -----------------------------------------------------------------------------------

CineItem* CineItemSource(CineItem* item)
{
    HyGraph* links = CineItemContext(item)->sourceLinks;
    return links ? static_cast<CineItem*>(HyGraphFwdByIndex(links, item, 0)) : nullptr;
}

void CineItemSetSource(CineItem* item, CineItem* source)
{
    ZT_ASSERT_MAIN_THREAD();
    Cinema* scene = CineItemContext(item);
    if (!scene->sourceLinks)
        return;
    CkptInnerVoid([&] {
        Cinema_UndoableEvent(0, scene, CINEV_ITEM_SOURCE, item);
        if (CineItem* old = CineItemSource(item))
            HyGraphDeleteLink(scene->sourceLinks, item, old);
        if (source)
            CkptRecover(HyGraphAddLink(scene->sourceLinks, item, source));
        Cinema_UndoableEvent(1, scene, CINEV_ITEM_SOURCE, item);
    });
}

CineItem* CineItemRootSource(CineItem* item)
{
    CineItem* source = CineItemSource(item);
    while (source)
        if (CineItem* up = CineItemSource(source))
            source = up;
        else
            break;
    return source;
}

int CineItemInstanceCount(CineItem* item)
{
    HyGraph* links = CineItemContext(item)->sourceLinks;
    return links ? HyGraphRevCount(links, item) : 0;
}

CineItem* CineItemInstanceByIndex(CineItem* item, int index)
{
    HyGraph* links = CineItemContext(item)->sourceLinks;
    return links ? static_cast<CineItem*>(HyGraphRevByIndex(links, item, index)) : nullptr;
}

int CineItemCollectInstances(CineItem* item, OrdArray* out)
{
    int n = 0;
    for (int i = 0, count = CineItemInstanceCount(item); i < count; ++i) {
        CineItem* instance = CineItemInstanceByIndex(item, i);
        OrdAppend(out, instance);
        n += 1 + CineItemCollectInstances(instance, out);
    }
    return n;
}

int CineItemIsRefed(CineItem* item)
{
    Cinema* scene = CineItemContext(item);
    int n = 0;
    for (uint32_t i = 0; i < scene->graphs.count; ++i) {
        auto* graph = OrdAt<CinemaGraph>(&scene->graphs, i);
        if ((graph->kind & CINEGRAPH_ITEM) && graph != scene->parentGraph
            && HyGraphRevCount(graph->links, item) > 0)
            ++n;
    }
    return n;
}

// --- Destruction -----------------------------------------------------------------------------------

void CineItemDestroy(CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    Destroy(item, true);
}

void CineItemDestroySingle(CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    Destroy(item, false);
}

} // extern "C"
