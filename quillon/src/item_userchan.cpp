// item_userchan.cpp -- the user channels of items: adding, removing, moving
// and duplicating them, and renaming, retyping, defaults and limit hints.
// Every change runs over the item's instance family and is undoable.
//
// Sections: helpers; the undoable steps; user channels (exported); names.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <lingra/lang.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include "item_internal.h"

namespace {

// --- Helpers ------------------------------------------------------------------------------------

constexpr uint32_t kHintEntries = 3;
constexpr size_t kHintTableSize = kHintEntries * sizeof(TextHint);

OrdArray* Users(CineItem* item)
{
    return &item->packages.userChannels;
}

int32_t UserCount(CineItem* item)
{
    return static_cast<int32_t>(Users(item)->count);
}

// The number of package channels of the item (the index of its first user channel).
int32_t PackageChannels(CineItem* item)
{
    return CineChannelCount(item) - UserCount(item);
}

ChannelDef* User(CineItem* item, int32_t position)
{
    return OrdAt<ChannelDef>(Users(item), static_cast<uint32_t>(position));
}

// The position among the user channels of the channel at index, or -1 for a
// package channel (or an index past the end).
int32_t UserPosition(CineItem* item, int32_t index)
{
    const int32_t position = index - PackageChannels(item);
    return position >= 0 && position < UserCount(item) ? position : -1;
}

int32_t GroupSize(const ChannelDef* def)
{
    const int32_t size = CineChannelVectorSize(def->vectorMode);
    return size > 0 ? size : 1;
}

// Each user channel's vector base is the first member of its group: a scalar
// stands alone, consecutive channels of one vector mode group by its size.
void Regroup(CineItem* item)
{
    const int32_t n = UserCount(item);
    for (int32_t i = 0; i < n;) {
        ChannelDef* first = User(item, i);
        const int32_t size = GroupSize(first);
        int32_t j = i;
        for (; j < n && j < i + size && User(item, j)->vectorMode == first->vectorMode; ++j)
            User(item, j)->vectorBase = i;
        i = j;
    }
}

// The group of the user channel at position: its first position and length.
int32_t GroupOf(CineItem* item, int32_t position, int32_t* length)
{
    ChannelDef* def = User(item, position);
    const int32_t first = def->vectorBase;
    int32_t n = 0;
    while (first + n < UserCount(item) && User(item, first + n)->vectorBase == first)
        ++n;
    *length = n;
    return first;
}

int32_t PositionOfName(CineItem* item, const char* name, int32_t skipFirst = 0, int32_t skipCount = 0)
{
    for (int32_t i = 0; i < UserCount(item); ++i)
        if ((i < skipFirst || i >= skipFirst + skipCount) && strcmp(User(item, i)->name, name) == 0)
            return i;
    return -1;
}

// Runs change(member) for every member of the item's instance family, each in
// a frame of its own; false when the family is refused or a change failed.
template <class Change>
bool ForFamily(CineItem* item, Change&& change)
{
    OrdArray family = {};
    return CkptInner(0,
                     [&] {
                         CkptArm1(
                             1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &family);
                         if (!CineItemFamily(item, &family))
                             return 0;
                         bool all = true;
                         for (uint32_t i = 0; i < family.count; ++i) {
                             CineItem* member = OrdAt<CineItem>(&family, i);
                             all = CkptInner(0, [&] { return change(member) ? 1 : 0; }) && all;
                         }
                         return all ? 1 : 0;
                     })
        != 0;
}

// The user channel at the same position on a member, or null.
ChannelDef* MemberUser(CineItem* member, int32_t position)
{
    return position < UserCount(member) ? User(member, position) : nullptr;
}

void Send(CineItem* item, uint32_t code, void* data)
{
    Cinema_OutEvent(CineItemContext(item), code, data);
}

void SendBegin(CineItem* item)
{
    Cinema* scene = CineItemContext(item);
    Cinema_OutEvent(scene, CINEV_BEGIN, scene);
}

void SendEnd(CineItem* item)
{
    Cinema* scene = CineItemContext(item);
    Cinema_OutEvent(scene, CINEV_END, scene);
}

void SendEndArm(void* item)
{
    SendEnd(static_cast<CineItem*>(item));
}

void Changed(CineItem* item)
{
    CinemaChanged(CineItemContext(item), 1);
}

bool IsSceneTable(Cinema* scene, const void* hints)
{
    for (uint32_t i = 0; i < scene->hintTables.count; ++i)
        if (scene->hintTables.items[i] == hints)
            return true;
    return false;
}

// --- The undoable steps -------------------------------------------------------------------------

// A run of user channels going in (code 1) or out (code 0) at a position.
struct RunStep
{
    CineItem* item;
    OrdArray records; // held while they are out
    uint32_t position;
    uint32_t count;
    int32_t bracketed; // the first application's opening event was sent already
};

void RunAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<RunStep*>(data);
    CineItem* item = step->item;
    if (!step->bracketed)
        SendBegin(item);
    step->bracketed = 0;
    OrdArray* users = Users(item);
    if (code) {
        for (uint32_t i = 0; i < step->records.count; ++i)
            OrdInsertX(users, step->records.items[i], step->position + i);
        step->records.count = 0;
    } else {
        for (uint32_t i = 0; i < step->count; ++i)
            OrdAppend(&step->records, users->items[step->position + i]);
        for (uint32_t i = step->count; i-- > 0;)
            OrdRemove(users, nullptr, step->position + i);
    }
    UndoNewCode(code ? 0 : 1);
    CineItemDropChannelView(item);
    Regroup(item);
    Send(item, code ? CINEV_ITEM_ADDCHAN : CINEV_ITEM_REMCHAN, item);
    SendEnd(item);
}

void RunFree(void* data, int32_t code)
{
    auto* step = static_cast<RunStep*>(data);
    if (code == 1)
        CineChannelDefsFree(&step->records);
    OrdFree(&step->records);
    FreeHeap(step, sizeof(RunStep));
}

// Frees the step alone (an armed clean-up while it is being filled).
void RunShallowArm(void* data)
{
    auto* step = static_cast<RunStep*>(data);
    OrdFree(&step->records);
    FreeHeap(step, sizeof(RunStep));
}

// A zero-filled undo record.
template <class T>
T* NewStep()
{
    auto* step = static_cast<T*>(StdAlloc(sizeof(T)));
    memset(static_cast<void*>(step), 0, sizeof(T));
    return step;
}

RunStep* NewRun(CineItem* item, uint32_t position, uint32_t count)
{
    auto* step = NewStep<RunStep>();
    step->item = item;
    step->position = position;
    step->count = count;
    return step;
}

// Frees the records past `before` of the item's user channels (a failed addition).
void TruncateArm(void* item, int before)
{
    OrdArray* users = Users(static_cast<CineItem*>(item));
    while (users->count > static_cast<uint32_t>(before))
        CineChannelDefFree(static_cast<ChannelDef*>(OrdPop(users)));
    CineItemDropChannelView(static_cast<CineItem*>(item));
}

// Takes the records past `before` out of the member's user channels and puts
// them back through the undoable step.
void InsertAddedRaising(CineItem* member, uint32_t before)
{
    OrdArray* users = Users(member);
    RunStep* step = CkptInner<RunStep*>(nullptr, [&] {
        RunStep* s = NewRun(member, before, users->count - before);
        CkptArm1(0, RunShallowArm, s);
        for (uint32_t i = before; i < users->count; ++i)
            OrdAppend(&s->records, users->items[i]);
        return s;
    });
    users->count = before;
    CineItemDropChannelView(member);
    step->bracketed = 1;
    UndoApplyPending(1, RunAction, step, RunFree);
}

// The user channels' order swapped with a kept one. The first application
// sends the move record, whose relinking of channel graphs the graphs record
// and undo themselves.
struct MoveStep
{
    CineItem* item;
    OrdArray order;
    CineMoveEvent move;
    int32_t sent;
};

void MoveAction(void* data, int32_t, void*)
{
    auto* step = static_cast<MoveStep*>(data);
    CineItem* item = step->item;
    SendBegin(item);
    const OrdArray kept = step->order;
    step->order = *Users(item);
    *Users(item) = kept;
    CineItemDropChannelView(item);
    Regroup(item);
    if (!step->sent) {
        step->sent = 1;
        Send(item, CINEV_CHANNEL_MOVE, &step->move);
    }
    SendEnd(item);
}

void MoveFree(void* data, int32_t)
{
    auto* step = static_cast<MoveStep*>(data);
    OrdFree(&step->order);
    FreeHeap(step, sizeof(MoveStep));
}

// A channel record's field swapped with the step's copy.
struct SwapStep
{
    CineItem* item;
    int32_t position;
    uint32_t event;
    char* name;
    void* valueType;
    int32_t storageMode;
    double defaultFloat;
    int32_t defaultInt;
    TextHint hints[kHintEntries];
};

template <class T>
void Swap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

void SwapAction(void* data, int32_t, void*)
{
    auto* step = static_cast<SwapStep*>(data);
    ChannelDef* def = User(step->item, step->position);
    const int32_t index = PackageChannels(step->item) + step->position;
    CineChanNode node = {step->item, index};
    switch (step->event) {
    case CINEV_CHANNEL_NAME:
        Swap(def->name, step->name);
        Send(step->item, step->event, step->item);
        break;
    case CINEV_CHANNEL_TYPE:
        Swap(def->valueType, step->valueType);
        Swap(def->storageMode, step->storageMode);
        CineActionPurgeChannel(step->item, index);
        Send(step->item, step->event, &node);
        break;
    case CINEV_CHANNEL_DEFAULT:
        Swap(def->defaultFloat, step->defaultFloat);
        Swap(def->defaultInt, step->defaultInt);
        Send(step->item, step->event, step->item);
        break;
    default: {
        auto* table = static_cast<TextHint*>(const_cast<void*>(def->hints));
        for (uint32_t i = 0; i < kHintEntries; ++i)
            Swap(table[i], step->hints[i]);
        Send(step->item, step->event, step->item);
        break;
    }
    }
}

void SwapFree(void* data, int32_t)
{
    auto* step = static_cast<SwapStep*>(data);
    StringFree(step->name);
    FreeHeap(step, sizeof(SwapStep));
}

SwapStep* NewSwap(CineItem* item, int32_t position, uint32_t event)
{
    auto* step = NewStep<SwapStep>();
    step->item = item;
    step->position = position;
    step->event = event;
    return step;
}

void SwapFreeArm(void* data)
{
    SwapFree(data, 0);
}

void ApplySwap(SwapStep* step)
{
    CineItem* item = step->item; // the step is freed at once when nothing records it
    UndoApplyPending(1, SwapAction, step, SwapFree);
    Changed(item);
}

// --- Hints --------------------------------------------------------------------------------------

const char* LimitText(const ChannelDef* def, int32_t which)
{
    const bool degrees = def->valueType && static_cast<ExoType*>(def->valueType)->code == EXOCODE_ANGLE;
    if (which == 0)
        return degrees ? "%minDegrees" : "%min";
    return degrees ? "%maxDegrees" : "%max";
}

// The entry of the table that holds the limit (either form), or -1.
int32_t LimitEntry(const TextHint* table, int32_t which)
{
    const char* plain = which == 0 ? "%min" : "%max";
    const char* degrees = which == 0 ? "%minDegrees" : "%maxDegrees";
    for (uint32_t i = 0; i < kHintEntries && table[i].name; ++i)
        if (strcmp(table[i].name, plain) == 0 || strcmp(table[i].name, degrees) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t LimitValue(double value)
{
    const double scaled = value * 10000.0;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (scaled <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

int32_t IntegerDefault(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// --- Names --------------------------------------------------------------------------------------

bool NameTaken(CineItem* item, const std::string& name)
{
    return CineItemLookupChannel(item, name.c_str()) >= 0;
}

// The name with the lowest number 1, 2, ... that no channel of the item has.
std::string UniqueName(CineItem* item, const char* name)
{
    for (int n = 1;; ++n) {
        std::string candidate = std::string(name) + std::to_string(n);
        if (!NameTaken(item, candidate))
            return candidate;
    }
}

} // namespace

// --- Library-wide ---------------------------------------------------------------------------------

void CinemaHintTablesFree(Cinema* scene)
{
    for (uint32_t i = 0; i < scene->hintTables.count; ++i)
        FreeHeap(scene->hintTables.items[i], kHintTableSize);
    OrdFree(&scene->hintTables);
}

extern "C" {

// --- User channels ------------------------------------------------------------------------------

int CineItemAddChannelTags(CineItem* item, const CineChannelTag* tags, int count)
{
    ZT_ASSERT_MAIN_THREAD();
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    return ForFamily(item,
                     [&](CineItem* member) {
                         SendBegin(member);
                         CkptArm1(0, SendEndArm, member);
                         const uint32_t before = Users(member)->count;
                         CkptArm2PI(0, TruncateArm, member, static_cast<int>(before));
                         void* adder = CineAddChannelCreate(member, nullptr, Users(member));
                         CkptArm1(
                             1, [](void* a) { XObjectRelease(a); }, adder);
                         CineAddChannelParse(adder, tags, n);
                         // A channel that failed to complete (its failure kept
                         // by the object) fails the addition.
                         CkptMethod(CineAddChannelEnd(adder));
                         InsertAddedRaising(member, before);
                         return true;
                     })
        ? 1
        : 0;
}

int CineItemAddChannel(CineItem* item, ...)
{
    va_list args;
    va_start(args, item);
    const std::vector<CineChannelTag> tags = CineChannelTagsRead(args);
    va_end(args);
    return CineItemAddChannelTags(item, tags.data(), static_cast<int>(tags.size()));
}

void* CineItemAddChannelToExport(CineItem* item)
{
    if (item->reference)
        return nullptr;
    return CineAddChannelCreate(item, nullptr, Users(item));
}

void CineItemRemChannel(CineItem* item, int32_t index)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0)
        return;
    int32_t length = 0;
    const int32_t first = GroupOf(item, position, &length);
    ForFamily(item, [&](CineItem* member) {
        const int32_t n = UserCount(member) - first < length ? UserCount(member) - first : length;
        if (n <= 0)
            return false;
        const int32_t base = PackageChannels(member);
        Cinema* scene = CineItemContext(member);
        for (int32_t k = base + first; k < base + first + n; ++k) {
            CineActionPurgeChannel(member, k);
            const CineChanNode node = {member, k};
            for (uint32_t g = 0; g < scene->graphs.count; ++g) {
                auto* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
                if (graph->kind & CINEGRAPH_CHANNEL)
                    HyGraphDeleteNode(graph->links, &node);
            }
        }
        RunStep* step = NewRun(member, static_cast<uint32_t>(first), static_cast<uint32_t>(n));
        UndoApplyPending(0, RunAction, step, RunFree);
        return true;
    });
}

int CineItemMoveChannel(CineItem* item, int32_t index, int32_t target)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0)
        return 0;
    int32_t length = 0;
    const int32_t first = GroupOf(item, position, &length);
    // The moved group goes after the anchor: the user channel before the last
    // component of the target's group (none: first).
    const int32_t users = UserCount(item);
    const int32_t t = target - PackageChannels(item);
    int32_t anchor;
    if (t < 0) {
        anchor = -1;
    } else if (t >= users) {
        anchor = users - 1;
    } else {
        int32_t targetLength = 0;
        anchor = GroupOf(item, t, &targetLength) + targetLength - 2;
    }
    if (anchor >= first && anchor < first + length)
        anchor = first - 1;
    const int32_t destination = anchor >= first ? anchor - length + 1 : anchor + 1;
    if (destination == first)
        return 0;
    const std::string movedName = User(item, first)->name;
    const std::string anchorName = anchor >= 0 ? User(item, anchor)->name : std::string();
    ForFamily(item, [&](CineItem* member) {
        const int32_t start = PositionOfName(member, movedName.c_str());
        if (start < 0)
            return false;
        int32_t n = 0;
        GroupOf(member, start, &n);
        int32_t after = anchor >= 0 ? PositionOfName(member, anchorName.c_str(), start, n) : -1;
        if (anchor >= 0 && after < 0)
            return false;
        const int32_t to = after > start ? after - n + 1 : after + 1;
        if (to == start)
            return true;
        MoveStep* step = CkptInner<MoveStep*>(nullptr, [&] {
            auto* s = NewStep<MoveStep>();
            CkptArm1(
                0, [](void* d) { MoveFree(d, 0); }, s);
            // The new order: the group taken out and put back at `to`.
            for (int32_t i = 0; i < UserCount(member); ++i)
                if (i < start || i >= start + n)
                    OrdAppend(&s->order, User(member, i));
            for (int32_t i = 0; i < n; ++i)
                OrdInsertX(&s->order, User(member, start + i), static_cast<uint32_t>(to + i));
            return s;
        });
        step->item = member;
        const int32_t base = PackageChannels(member);
        CineMoveEvent& move = step->move;
        move.item = member;
        move.destination = base + to;
        move.count = n;
        move.firstA = base + start;
        move.lastA = base + start + n - 1;
        move.shiftA = to - start;
        if (to < start) {
            move.firstB = base + to;
            move.lastB = base + start - 1;
            move.shiftB = n;
        } else {
            move.firstB = base + start + n;
            move.lastB = base + to + n - 1;
            move.shiftB = -n;
        }
        UndoApplyPending(1, MoveAction, step, MoveFree);
        return true;
    });
    return 1;
}

const char* CineItemDuplicateChannel(CineItem* destination, CineItem* source, int32_t index)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<const char*>(nullptr, [&] {
        SendBegin(destination);
        CkptArm1(0, SendEndArm, destination);
        const ChannelDef* from = Item_Chan(source, index);
        ChannelDef* copy = nullptr;
        RunStep* step = CkptInner<RunStep*>(nullptr, [&] {
            RunStep* s = NewRun(destination, Users(destination)->count, 1);
            CkptArm1(
                0, [](void* r) { RunFree(r, 1); }, s); // with the copy
            copy = CineChannelDefCopy(from, nullptr, &s->records);
            copy->vectorMode = 0;
            copy->vectorBase = 0;
            if (copy->evalFunc && CineTypeTest(CineItemType(source), 4))
                copy->evalFunc = nullptr;
            if (NameTaken(destination, copy->name)) {
                char* unique = StringCopy(UniqueName(destination, copy->name).c_str());
                StringFree(copy->name);
                copy->name = unique;
            }
            // A user hint table belongs to its scene: the copy gets its own.
            if (copy->hints && IsSceneTable(CineItemContext(source), copy->hints)) {
                TextHint* table = UserChannelCreateHints(CineItemContext(destination));
                memcpy(table, copy->hints, kHintTableSize);
                copy->hints = table;
            }
            return s;
        });
        step->bracketed = 1;
        UndoApplyPending(1, RunAction, step, RunFree);
        return static_cast<const char*>(copy->name);
    });
}

int CineChannelSetName(CineItem* item, int32_t index, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0 || !name)
        return 0;
    ForFamily(item, [&](CineItem* member) {
        if (!MemberUser(member, position))
            return false;
        SwapStep* step = CkptInner<SwapStep*>(nullptr, [&] {
            SwapStep* s = NewSwap(member, position, CINEV_CHANNEL_NAME);
            CkptArm1(0, SwapFreeArm, s);
            s->name = StringCopy(name);
            return s;
        });
        ApplySwap(step);
        return true;
    });
    return 1;
}

int CineChannelSetType(CineItem* item, int32_t index, int32_t type)
{
    ZT_ASSERT_MAIN_THREAD();
    static const char* const kTypes[] = {"float", "distance", "angle", "percent", "integer", "boolean"};
    const int32_t position = UserPosition(item, index);
    if (position < 0)
        return 0;
    if (type < 0 || type > 5)
        return 1;
    ExoType* valueType = ExoTypeLookup(0, kTypes[type]);
    if (!valueType)
        return 0;
    ForFamily(item, [&](CineItem* member) {
        ChannelDef* def = MemberUser(member, position);
        if (!def)
            return false;
        if (def->valueType == valueType)
            return true;
        SwapStep* step = NewSwap(member, position, CINEV_CHANNEL_TYPE);
        step->valueType = valueType;
        step->storageMode = type >= 4 ? 1 : 2;
        ApplySwap(step);
        return true;
    });
    return 1;
}

int CineChannelSetDefault(CineItem* item, int32_t index, double value)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0)
        return 0;
    return ForFamily(item,
                     [&](CineItem* member) {
                         ChannelDef* def = MemberUser(member, position);
                         if (!def)
                             return false;
                         SwapStep* step = NewSwap(member, position, CINEV_CHANNEL_DEFAULT);
                         step->defaultFloat = def->defaultFloat;
                         step->defaultInt = def->defaultInt;
                         auto* type = static_cast<ExoType*>(def->valueType);
                         const int32_t kind = type && type->query
                             ? static_cast<int32_t>(type->query(type, nullptr, EXOOP_KIND, nullptr))
                             : EXOKIND_OTHER;
                         if (kind == EXOKIND_FLOAT)
                             step->defaultFloat = value;
                         else
                             step->defaultInt = IntegerDefault(value);
                         ApplySwap(step);
                         return true;
                     })
        ? 1
        : 0;
}

int CineChannelSetMinMaxHint(CineItem* item, int32_t index, int32_t which, double value)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0 || which < 0 || which > 1)
        return 0;
    ForFamily(item, [&](CineItem* member) {
        ChannelDef* def = MemberUser(member, position);
        if (!def)
            return false;
        Cinema* scene = CineItemContext(member);
        // Only a table of the scene's own is written; a shared one (a
        // package's, the boolean names) is replaced by a new table.
        if (!def->hints || !IsSceneTable(scene, def->hints)) {
            if (!def->hints)
                DBprintf("CineChannelSetMinMaxHint: Channel has no hints assigned - adding.\n");
            def->hints = UserChannelCreateHints(scene);
        }
        const auto* table = static_cast<const TextHint*>(def->hints);
        int32_t entry = LimitEntry(table, which);
        if (entry < 0)
            entry = LimitEntry(table, 1 - which) < 0 ? 0 : 1;
        SwapStep* step = NewSwap(member, position, CINEV_CHANNEL_HINT);
        memcpy(step->hints, table, kHintTableSize);
        step->hints[entry].value = LimitValue(value);
        step->hints[entry].name = LimitText(def, which);
        ApplySwap(step);
        return true;
    });
    return 1;
}

int CineChannelRemoveMinMaxHint(CineItem* item, int32_t index, int32_t which)
{
    ZT_ASSERT_MAIN_THREAD();
    const int32_t position = UserPosition(item, index);
    if (position < 0 || which < 0 || which > 1)
        return 0;
    ForFamily(item, [&](CineItem* member) {
        ChannelDef* def = MemberUser(member, position);
        if (!def || !def->hints || !IsSceneTable(CineItemContext(member), def->hints))
            return true;
        const auto* table = static_cast<const TextHint*>(def->hints);
        const int32_t entry = LimitEntry(table, which);
        if (entry < 0)
            return true;
        SwapStep* step = NewSwap(member, position, CINEV_CHANNEL_HINT);
        memcpy(step->hints, table, kHintTableSize);
        if (entry == 0 && LimitEntry(table, 1 - which) == 1) {
            step->hints[0] = step->hints[1];
            step->hints[1] = TextHint{-1, nullptr};
        } else {
            step->hints[entry] = TextHint{-1, nullptr};
        }
        ApplySwap(step);
        return true;
    });
    return 1;
}

TextHint* UserChannelCreateHints(Cinema* scene)
{
    return CkptInner<TextHint*>(nullptr, [&] {
        auto* table = static_cast<TextHint*>(StdAlloc(kHintTableSize));
        memset(table, 0, kHintTableSize);
        CkptArm2PS(0, StdFreeArm, table, kHintTableSize);
        OrdAppend(&scene->hintTables, table);
        return table;
    });
}

// --- Names --------------------------------------------------------------------------------------

int CineChannelNameVerify(const char* name, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    int clean = 1;
    size_t out = 0;
    for (const char* p = name; p && *p;) {
        int code = 0;
        int length = 0;
        const char* next = LingraPullChar(p, &code, &length);
        const bool keep = code == '.' || code == '_' || (code >= '0' && code <= '9')
            || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
        if (keep && out + 1 < size)
            buffer[out++] = static_cast<char>(code);
        else
            clean = 0;
        if (!next)
            break;
        p = next;
    }
    buffer[out] = '\0';
    return clean;
}

int CineChannelUniqueName(CineItem* item, const char* name, char* buffer, size_t size)
{
    if (!NameTaken(item, name))
        return 0;
    const std::string unique = UniqueName(item, name);
    if (!buffer || unique.size() + 1 > size)
        return static_cast<int>(ZTe_INVALIDARG);
    memcpy(buffer, unique.c_str(), unique.size() + 1);
    return 1;
}

} // extern "C"
