// item_name.cpp -- item names: user names, display names, unique names with
// the scene's unique-name table and its per-name hints, and the index styles
// that number names (also the unique names of vertex maps and untitled
// scenes).
//
// Sections: index styles; display names; unique names; setting names.
#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/path.h>
#include <sollum/undo.h>

#include "item_internal.h"

namespace {

// --- Index styles ------------------------------------------------------------------------------

int s_style = CINEMA_STYLE_PAREN;
const char* s_untitled = "untitled";

const char* const kFormats[] = {"%s (%d)", "%s(%d)", "%s %d", "%s_%d", "%s%d"};
const char* const kSuffixes[][2] = {{" (", ")"}, {"(", ")"}, {" ", ""}, {"_", ""}, {"", ""}};

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string WithIndex(const std::string& name, int index)
{
    if (index == 1)
        return name;
    std::string buffer(name.size() + CINEMA_INDEX_ROOM, '\0');
    CinemaAppendIndex(name.c_str(), buffer.data(), index);
    return std::string(buffer.c_str());
}

// --- Unique names --------------------------------------------------------------------------------
//
// The hint of a display name is an index below which every index is taken
// in the scene's unique-name table. A name that leaves the table lowers the
// hint of every display name it could have been built from.

int32_t Hint(Cinema* scene, const std::string& display)
{
    const auto value = reinterpret_cast<intptr_t>(StrHashLookup(scene->nameHints, display.c_str()));
    return value > 0 ? static_cast<int32_t>(value) : 1;
}

void SetHint(Cinema* scene, const std::string& display, int32_t index)
{
    StrHashAdd(scene->nameHints, display.c_str(), reinterpret_cast<void*>(static_cast<intptr_t>(index)), 1);
}

void LowerHint(Cinema* scene, const std::string& display, int32_t index)
{
    const auto value = reinterpret_cast<intptr_t>(StrHashLookup(scene->nameHints, display.c_str()));
    if (value > index)
        SetHint(scene, display, index);
}

// The unique name leaves the table: every (display name, index) pair that
// formats to it under the current style may have become free.
void FreedName(Cinema* scene, const char* unique)
{
    const std::string text = unique;
    LowerHint(scene, text, 1);
    const char* open = kSuffixes[s_style][0];
    const char* close = kSuffixes[s_style][1];
    const size_t closeLength = strlen(close);
    if (text.size() < closeLength || text.compare(text.size() - closeLength, closeLength, close) != 0)
        return;
    const size_t digitsEnd = text.size() - closeLength;
    size_t start = digitsEnd;
    while (start > 0 && IsAsciiDigit(text[start - 1]))
        --start;
    // Every split of the digits (the plain style lets the name end in digits).
    for (size_t at = start; at < digitsEnd; ++at) {
        if (text[at] == '0' || digitsEnd - at > 10)
            continue;
        const long index = strtol(text.substr(at, digitsEnd - at).c_str(), nullptr, 10);
        const size_t openLength = strlen(open);
        if (index < 2 || index > INT32_MAX || at < openLength
            || text.compare(at - openLength, openLength, open) != 0)
            continue;
        LowerHint(scene, text.substr(0, at - openLength), static_cast<int32_t>(index));
    }
}

void DropCached(CineItem* item)
{
    if (!item->uniqueName)
        return;
    Cinema* scene = CineItemContext(item);
    if (StrHashLookup(scene->uniqueNames, item->uniqueName) == item) {
        StrHashRemove(scene->uniqueNames, item->uniqueName);
        FreedName(scene, item->uniqueName);
    }
    StringFree(item->uniqueName);
    item->uniqueName = nullptr;
    scene->uniqueNamesComplete = 0;
}

bool Free(Cinema* scene, const std::string& candidate)
{
    return !StrHashLookup(scene->uniqueNames, candidate.c_str());
}

const char* BuildUnique(CineItem* item)
{
    Cinema* scene = CineItemContext(item);
    const std::string display = CineItemDisplayName(item);
    if (CineItemIsTransition(item)) {
        // Not in the scene: nothing to be unique against.
        return RollBufCopy(display.c_str());
    }
    std::string candidate;
    bool found = false;
    if (item->uniqueIndex != -1) {
        candidate = WithIndex(display, item->uniqueIndex);
        found = Free(scene, candidate);
    }
    if (!found) {
        int32_t index = Hint(scene, display);
        for (candidate = WithIndex(display, index); !Free(scene, candidate);
             candidate = WithIndex(display, index))
            ++index;
        item->uniqueIndex = index;
        SetHint(scene, display, index + 1);
    }
    char* copy = StringCopy(candidate.c_str());
    StrHashAdd(scene->uniqueNames, copy, item, 1);
    item->uniqueName = copy;
    return copy;
}

// --- Setting names ---------------------------------------------------------------------------------

struct NameStep
{
    CineItem* item;
    char* name;
};

void Invalidate(CineItem* item);

void NameAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<NameStep*>(data);
    CineItem* item = step->item;
    Cinema* scene = CineItemContext(item);
    char* old = item->userName;
    item->userName = step->name;
    step->name = old;
    UndoNewCode(code);
    DropCached(item);
    scene->uniqueNamesComplete = 0;
    item->uniqueIndex = -1;
    Cinema_OutEvent(scene, CINEV_ITEM_NAME, item);
    if (Cinema* parent = scene->parent; parent && parent != g_cine.root)
        if (CineItem* there = CineItemLookupEgo(parent, CineEgo(item)))
            Invalidate(there);
    if (HyGraph* links = scene->sourceLinks)
        for (int32_t i = 0, n = HyGraphRevCount(links, item); i < n; ++i)
            if (auto* instance = static_cast<CineItem*>(HyGraphRevByIndex(links, item, i)))
                Invalidate(instance);
}

void NameFree(void* data, int32_t)
{
    auto* step = static_cast<NameStep*>(data);
    StringFree(step->name);
    FreeHeap(step, sizeof(NameStep));
}

void Invalidate(CineItem* item)
{
    while (item && !(item->userName || item->uniqueIndex == -1)) {
        Cinema* scene = CineItemContext(item);
        DropCached(item);
        item->uniqueIndex = -1;
        Cinema_OutEvent(scene, CINEV_ITEM_NAME, item);
        Cinema* parent = scene->parent;
        if (!parent || parent == g_cine.root)
            return;
        item = CineItemLookupEgo(parent, CineEgo(item));
    }
}

} // namespace

// --- Display names ---------------------------------------------------------------------------------

std::string CineItemDisplayName(CineItem* item)
{
    std::string name;
    for (CineItem* i = item; i && name.empty(); i = i->reference)
        if (i->userName && i->userName[0])
            name = i->userName;
    if (name.empty())
        if (HyGraph* links = CineItemContext(item)->sourceLinks)
            if (auto* source = static_cast<CineItem*>(HyGraphFwdByIndex(links, item, 0)))
                name = CineItemDisplayName(source);
    if (name.empty())
        name = CinePackageInstanceName(item);
    if (name.empty() && g_cine.synthFallback)
        if (const char* text = g_cine.synthFallback(item))
            name = text;
    if (name.empty())
        name = item->typeList->package->name;
    if (CineItem* target = item->reference) {
        Cinema* scene = CineItemContext(target);
        if (scene->rootType == 2)
            return name;
        std::string prefix = CinemaDisplayName(scene);
        if (scene->fileName && scene->fileName[0])
            if (char* dot = FileExtension(prefix.data()))
                prefix.resize(static_cast<size_t>(dot - prefix.data()));
        return prefix + ": " + name;
    }
    return name;
}

void CineNameDrop(CineItem* item)
{
    DropCached(item);
}

void CineNamesFillAll(Cinema* scene)
{
    if (scene->uniqueNamesComplete)
        return;
    CineForEachItem(scene, [](CineItem* item) {
        if (!item->uniqueName)
            BuildUnique(item);
    });
    scene->uniqueNamesComplete = 1;
}

extern "C" {

// --- Index styles -----------------------------------------------------------------------------------

const char* CinemaAppendIndex(const char* name, char* buffer, int index)
{
    if (index == 1)
        return name;
    snprintf(buffer, strlen(name) + CINEMA_INDEX_ROOM, kFormats[s_style], name, index);
    return buffer;
}

int CinemaIndexStyle(void)
{
    return s_style;
}

ZTresult CinemaSetIndexStyle(int style)
{
    if (style < CINEMA_STYLE_PAREN || style > CINEMA_STYLE_PLAIN)
        return ZTe_INVALIDARG;
    s_style = style;
    for (ListNode* n = g_cine.running ? g_cine.scenes.head : nullptr; n && n->succ; n = n->succ) {
        auto* scene = reinterpret_cast<Cinema*>(n);
        StrHashClear(scene->nameHints);
        for (uint32_t l = 0; l < scene->itemLists.count; ++l) {
            auto* list = static_cast<CineTypeItems*>(scene->itemLists.items[l]);
            for (uint32_t i = 0; list && i < list->items.count; ++i) {
                auto* item = OrdAt<CineItem>(&list->items, i);
                if (item->uniqueIndex == 1 || !item->uniqueName)
                    continue;
                if (StrHashLookup(scene->uniqueNames, item->uniqueName) == item)
                    StrHashRemove(scene->uniqueNames, item->uniqueName);
                StringFree(item->uniqueName);
                item->uniqueName = nullptr;
                scene->uniqueNamesComplete = 0;
                Cinema_OutEvent(scene, CINEV_ITEM_NAME, item);
            }
        }
    }
    return ZTe_OK;
}

char* CinemaRemoveIndex(char* name)
{
    const size_t length = strlen(name);
    bool digit = false;
    for (size_t i = length > 3 ? length - 3 : 0; i < length; ++i)
        digit = digit || IsAsciiDigit(name[i]);
    if (!digit)
        return name;
    for (size_t end = length; end > 0 && !IsAsciiLetter(name[end - 1]); --end)
        name[end - 1] = 0;
    return name;
}

const char* CinemaDefineStrings(const char* untitled)
{
    if (untitled)
        s_untitled = untitled;
    return s_untitled;
}

// --- Names of items ------------------------------------------------------------------------------------

void CineItemSetName(CineItem* item, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    if (name && !name[0])
        name = nullptr;
    CkptInnerVoid([&] {
        NameStep* step = CkptInner<NameStep*>(nullptr, [&] {
            auto* s = static_cast<NameStep*>(StdAlloc(sizeof(NameStep)));
            CkptArm2PS(0, StdFreeArm, s, sizeof(NameStep));
            s->item = item;
            s->name = StringCopy(name);
            return s;
        });
        UndoApplyPending(1, NameAction, step, NameFree);
        CinemaChanged(CineItemContext(item), 1);
    });
}

const char* CineItemName(CineItem* item)
{
    return item->userName;
}

const char* CineItemUniqueName(CineItem* item)
{
    if (!item)
        return "*bad*";
    if (item->uniqueName)
        return item->uniqueName;
    return CkptInner<const char*>("*bad*", [&] { return BuildUnique(item); });
}

int32_t CineItemUniqueIndex(CineItem* item)
{
    return item->uniqueIndex;
}

void CineItemSetUniqueIndex(CineItem* item, int32_t index)
{
    item->uniqueIndex = index;
}

void CineItemInvalidateName(CineItem* item)
{
    Invalidate(item);
}

} // extern "C"
