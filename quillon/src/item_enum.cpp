// item_enum.cpp -- walks over a scene's items: enumerator objects, the
// scene's stack of walks with the check for walks left open, and the counts
// and lookups built on the same walk order.
#include <ctype.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>

#include "item_internal.h"

namespace {

bool ListMatches(const CineItemEnum* walk, const CineTypeItems* list)
{
    const int32_t code = list->package->typeCode;
    if (walk->type != -1 && !CineTypeTest(code, walk->type))
        return false;
    return !walk->ifc || CineTypeSupportIfc(code, walk->ifc);
}

// Calls fn(list) for every type list matching the type code (negative: all).
template <class Fn>
bool ForEachList(Cinema* scene, int32_t type, Fn&& fn)
{
    for (uint32_t l = 0; l < scene->itemLists.count; ++l) {
        auto* list = static_cast<CineTypeItems*>(scene->itemLists.items[l]);
        if (!list || (type >= 0 && !CineTypeTest(list->package->typeCode, type)))
            continue;
        if (fn(list))
            return true;
    }
    return false;
}

int CountOf(Cinema* scene, int32_t type)
{
    int n = 0;
    ForEachList(scene, type, [&](CineTypeItems* list) {
        n += static_cast<int>(list->items.count);
        return false;
    });
    return n;
}

CineItem* ItemAt(Cinema* scene, int32_t type, int index)
{
    CineItem* found = nullptr;
    ForEachList(scene, type, [&](CineTypeItems* list) {
        if (static_cast<uint32_t>(index) < list->items.count) {
            found = OrdAt<CineItem>(&list->items, static_cast<uint32_t>(index));
            return true;
        }
        index -= static_cast<int>(list->items.count);
        return false;
    });
    return found;
}

CineItemEnum* Top(Cinema* scene)
{
    return scene->enumDepth >= 0 ? &scene->enumStack[scene->enumDepth] : nullptr;
}

CineItem* StackAdvance(Cinema* scene)
{
    CineItemEnum* top = Top(scene);
    if (!top)
        return nullptr;
    CineItem* item = CineEnumAdvance(top);
    if (!item)
        scene->enumDepth--;
    return item;
}

// The whole text as a hexadecimal number.
bool IsHexNumber(const char* text)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    if (!*text)
        return false;
    for (; *text; ++text)
        if (!isxdigit(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

} // namespace

void CineEnumReset(CineItemEnum* walk, Cinema* scene, const ZtGUID* ifc, int32_t type)
{
    walk->scene = scene;
    walk->ifc = ifc;
    walk->type = type;
    walk->position = -2;
    walk->current = nullptr;
    walk->listIndex = 0;
    walk->itemIndex = 0;
}

void CineEnumStart(CineItemEnum* walk)
{
    walk->position = -2;
    walk->current = nullptr;
    walk->listIndex = 0;
    walk->itemIndex = 0;
    if (!walk->scene->itemLists.count)
        return;
    walk->current = static_cast<CineTypeItems*>(walk->scene->itemLists.items[0]);
    walk->position = -1;
}

CineItem* CineEnumAdvance(CineItemEnum* walk)
{
    if (walk->position == -2)
        return nullptr;
    OrdArray* lists = &walk->scene->itemLists;
    while (!walk->current || walk->itemIndex >= walk->current->items.count) {
        if (++walk->listIndex >= lists->count) {
            walk->position = -2;
            walk->current = nullptr;
            return nullptr;
        }
        auto* list = static_cast<CineTypeItems*>(lists->items[walk->listIndex]);
        walk->current = list && ListMatches(walk, list) ? list : nullptr;
        walk->itemIndex = 0;
    }
    auto* item = static_cast<CineItem*>(walk->current->items.items[walk->itemIndex++]);
    if (!item) {
        walk->position = -2;
        walk->current = nullptr;
        return nullptr;
    }
    walk->position++;
    return item;
}

extern "C" {

// --- Enumerator objects --------------------------------------------------------------------------

CineItemEnum* CineItemEnumCreate(Cinema* scene, int32_t type)
{
    return CkptInner<CineItemEnum*>(nullptr, [&] {
        auto* walk = static_cast<CineItemEnum*>(StdAlloc(sizeof(CineItemEnum)));
        CineEnumReset(walk, scene, nullptr, type);
        return walk;
    });
}

CineItemEnum* CineItemEnumIfcCreate(Cinema* scene, const ZtGUID* guid)
{
    return CkptInner<CineItemEnum*>(nullptr, [&] {
        auto* walk = static_cast<CineItemEnum*>(StdAlloc(sizeof(CineItemEnum)));
        CineEnumReset(walk, scene, guid, -1);
        return walk;
    });
}

void CineItemEnumDestroy(CineItemEnum* walk)
{
    if (walk)
        FreeHeap(walk, sizeof(CineItemEnum));
}

CineItem* CineItemEnumFirst(CineItemEnum* walk)
{
    CineEnumStart(walk);
    return CineEnumAdvance(walk);
}

CineItem* CineItemEnumNext(CineItemEnum* walk)
{
    return CineEnumAdvance(walk);
}

CineItem* CineItemEnumCinemaFirst(Cinema* scene, CineItemEnum* walk)
{
    walk->scene = scene;
    return CineItemEnumFirst(walk);
}

// --- The walk stack ------------------------------------------------------------------------------

CineItem* CineFirstItem(Cinema* scene, int32_t type)
{
    ZT_ASSERT_MAIN_THREAD();
    if (scene->enumDepth + 1 >= CINEMA_ENUM_STACK) {
        DBLprintf(1, "cinema enumeration stack full (%d walks)\n", CINEMA_ENUM_STACK);
        CkptRecover(ZTe_OUTOFBOUNDS);
        return nullptr;
    }
    CineItemEnum* walk = &scene->enumStack[++scene->enumDepth];
    CineEnumReset(walk, scene, nullptr, type);
    CineEnumStart(walk);
    return StackAdvance(scene);
}

CineItem* CineNextItem(Cinema* scene)
{
    return StackAdvance(scene);
}

void CineAbortEnum(Cinema* scene)
{
    if (CineItemEnum* top = Top(scene)) {
        top->position = -2;
        scene->enumDepth--;
    }
}

int CineEnumDepth(Cinema* scene)
{
    return scene->enumDepth;
}

void CinemaResetEnumStacks(CinemaReportFn report)
{
    for (ListNode* n = g_cine.scenes.head; n->succ; n = n->succ) {
        auto* scene = reinterpret_cast<Cinema*>(n);
        if (scene->enumDepth == -1)
            continue;
        DBLprintf(1, "unbalanced enum stacks %d\n", scene->enumDepth);
        const std::string name = CinemaDisplayName(scene);
        const std::string text =
            std::to_string(scene->enumDepth + 1) + " enumerators left allocated in " + name + ".\n";
        if (report)
            report("DEBUG INFO", "Cinema enumeration stack unbalanced!", text.c_str());
        scene->enumDepth = -1;
    }
}

// --- Counts and lookups ----------------------------------------------------------------------------

int CineItemCount(Cinema* scene, int32_t type)
{
    return CountOf(scene, type < 0 ? -1 : type);
}

int CineItemCountByTypes(Cinema* scene, const int32_t* types)
{
    int n = 0;
    for (; types && *types; ++types)
        n += CineItemCount(scene, *types);
    return n;
}

CineItem* CineItemByIndex(Cinema* scene, int32_t type, int index)
{
    if (index < 0)
        return nullptr;
    return ItemAt(scene, type < 0 ? -1 : type, index);
}

CineItem* CineItemByIndexByTypes(Cinema* scene, const int32_t* types, int index)
{
    if (index < 0)
        return nullptr;
    int before = 0;
    for (; types && *types; ++types) {
        const int n = CineItemCount(scene, *types);
        if (before + n > index)
            return ItemAt(scene, *types, index - before);
        before += n;
    }
    return nullptr;
}

CineItem* CineLookupItem(Cinema* scene, const char* text)
{
    if (!scene || !text)
        return nullptr;
    if (auto* item = static_cast<CineItem*>(StrHashLookup(scene->idents, text)))
        return item;
    CineNamesFillAll(scene);
    if (auto* item = static_cast<CineItem*>(StrHashLookup(scene->uniqueNames, text)))
        return item;
    if (IsHexNumber(text)) {
        DBfail(ITEM_SOURCE, __LINE__, "legacy numeric item code ignored:", text);
        return nullptr;
    }
    const size_t cut = strcspn(text, "[/{_.: ");
    if (text[cut] != '[')
        return nullptr;
    const std::string typeName(text, cut);
    const int32_t type = CineLookupType(typeName.c_str());
    int32_t index = 0;
    if (type <= 0 || !PullInteger(text + cut + 1, &index))
        return nullptr;
    return CineItemByIndex(scene, type, index);
}

CineItem* CinemaAnyItem(Cinema* scene, int32_t type)
{
    CineItem* found = nullptr;
    ForEachList(scene, type < 0 ? -1 : type, [&](CineTypeItems* list) {
        if (!list->items.count)
            return false;
        found = OrdAt<CineItem>(&list->items, 0);
        return true;
    });
    return found;
}

int CineItemToIndex(Cinema* scene, CineItem* item)
{
    int index = 0;
    bool found = false;
    ForEachList(scene, CineItemType(item), [&](CineTypeItems* list) {
        if (list == item->typeList) {
            index += static_cast<int>(item->position);
            found = true;
            return true;
        }
        index += static_cast<int>(list->items.count);
        return false;
    });
    return found ? index : -1;
}

int CineItemSubIndex(Cinema* scene, CineItem* item)
{
    Cinema* own = CineItemContext(item);
    HyGraph* links = own->parentLinks;
    if (void* parent = links ? HyGraphFwdByIndex(links, item, 0) : nullptr)
        return HyGraphRevTest(links, parent, item);
    if (!scene || !scene->parentGraph)
        return -1;
    int i = 0;
    for (CineItem* root = CinemaGraphFirstRoot(scene->parentGraph); root;
         root = CinemaGraphNextRoot(scene->parentGraph), ++i) {
        if (root == item) {
            CinemaGraphAbortEnum(scene->parentGraph);
            return i;
        }
    }
    return -1;
}

CineItem* CineItemLookupByNameType(Cinema* scene, const char* name)
{
    if (!name)
        return nullptr;
    CineItemEnum* walk = &scene->walk;
    CineEnumReset(walk, scene, nullptr, -1);
    for (CineItem* item = CineItemEnumFirst(walk); item; item = CineEnumAdvance(walk)) {
        if (item->userName && strcmp(item->userName, name) == 0) {
            walk->position = -2;
            return item;
        }
    }
    return nullptr;
}

} // extern "C"
