// tpipe_pipe.cpp -- tool pipes: entries ordered by their order strings,
// lookups and accessors, adding, removing and retiring tools with undo,
// clearing a task, activation, moving, the packet-use tests and evaluation.
//
// Sections: Entries, Undo of adding and removing, Move undo, Activation
// helpers, Family entries, Retiring, Lookups, Changes, Activation, Packet
// use, Evaluation.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/typecode.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "tpipe_internal.h"

namespace {

// --- Entries ---

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

void ServerDeleteArm(void* instance)
{
    ServerDelete(instance);
}

bool InRange(ToolPipe* pipe, int index)
{
    return pipe && index >= 0 && static_cast<uint32_t>(index) < pipe->entries.count;
}

ToolPipeEntry* At(ToolPipe* pipe, int index)
{
    return static_cast<ToolPipeEntry*>(pipe->entries.items[index]);
}

void OutOfRange(const char* operation, int line)
{
    DBfail(TPIPE_SOURCE, line, operation, "index out of range");
}

// --- Undo of adding and removing ---

struct AddRecord
{
    ToolPipe* pipe;
    char* name;
    ToolPreset* preset;
    uint32_t flags;
    int present; // the entry is in the pipe
};

void FreeRecord(AddRecord* r)
{
    StringFree(r->name);
    FreeHeap(r, sizeof(AddRecord));
}

void FreeRecordUndo(void* data, int32_t)
{
    FreeRecord(static_cast<AddRecord*>(data));
}

void FreeRecordArm(void* data)
{
    FreeRecord(static_cast<AddRecord*>(data));
}

AddRecord* NewRecord(ToolPipe* pipe, const char* name, ToolPreset* preset, uint32_t flags, int present)
{
    auto* r = static_cast<AddRecord*>(StdAlloc(sizeof(AddRecord)));
    CkptArm2PS(0, StdFreeArm, r, sizeof(AddRecord));
    r->name = StringCopy(name);
    r->pipe = pipe;
    r->preset = preset;
    r->flags = flags;
    r->present = present;
    return r;
}

// The add step: the entry (made now when none is given) goes in after the
// same-named entries are retired and, for a task that does not cooperate,
// the task is cleared.
void AddStep(AddRecord* r, ToolPipeEntry* entry)
{
    CkptInnerVoid([&] {
        if (!entry) {
            entry = TPipeEntryCreate(r->name);
            if (!entry)
                CkptRecover(ZTe_NOTFOUND);
        }
        CkptArm1(0, [](void* e) { TPipeEntryFree(static_cast<ToolPipeEntry*>(e)); }, entry);
        ToolPipe* pipe = r->pipe;
        for (int i = static_cast<int>(pipe->entries.count) - 1; i >= 0; --i)
            if (InRange(pipe, i) && strcmp(At(pipe, i)->name, entry->name) == 0)
                TPipeRetire(pipe, i, 0, 1);
        if (!ToolPipeTaskCooperates(entry->task))
            ToolPipeClearTask(pipe, entry->task);
        entry->preset = r->preset;
        entry->flags = r->flags;
        TPipeInsertSorted(pipe, entry);
        r->present = 1;
    });
}

void RemoveStep(AddRecord* r)
{
    const int i = ToolPipeNameIndex(r->pipe, r->name);
    if (i >= 0)
        TPipeRemoveEntry(r->pipe, i);
    r->present = 0;
}

void ApplyRecord(void* data, int32_t, void*)
{
    auto* r = static_cast<AddRecord*>(data);
    if (r->present)
        RemoveStep(r);
    else
        AddStep(r, nullptr);
}

void Keep(AddRecord* r)
{
    if (TPipeUndoRecording())
        UndoAddComplete(0, ApplyRecord, r, FreeRecordUndo);
    else
        FreeRecord(r);
}

// --- Move undo ---

struct MoveRecord
{
    ToolPipe* pipe;
    void* tool;
    int index;
    char* order;
};

void FreeMove(void* data, int32_t)
{
    auto* m = static_cast<MoveRecord*>(data);
    StringFree(m->order);
    FreeHeap(m, sizeof(MoveRecord));
}

void ApplyMove(void* data, int32_t, void*)
{
    auto* m = static_cast<MoveRecord*>(data);
    const int current = ToolPipeFindIndex(m->pipe, m->tool);
    if (current < 0 || !InRange(m->pipe, m->index))
        return;
    ToolPipeEntry* e = At(m->pipe, current);
    OrdRemove(&m->pipe->entries, nullptr, static_cast<uint32_t>(current));
    OrdInsertX(&m->pipe->entries, e, static_cast<uint32_t>(m->index));
    char* order = e->order;
    e->order = m->order;
    m->order = order;
    m->index = current;
}

// --- Activation helpers ---

void RestoreFlags(void* entry, int flags)
{
    static_cast<ToolPipeEntry*>(entry)->flags = static_cast<uint32_t>(flags);
}

bool Reads(ToolPipeEntry* earlier, ToolPipeEntry* later)
{
    void* a = TPipeEntryType(earlier);
    void* b = TPipeEntryType(later);
    return a && b && (VTypeIntersect(a, b, 1) & VTYPE_GET);
}

bool Required(ToolPipeEntry* earlier, ToolPipeEntry* later)
{
    void* a = TPipeEntryType(earlier);
    void* b = TPipeEntryType(later);
    if (!a || !b)
        return false;
    const int f = VTypeIntersect(a, b, 1);
    return (f & VTYPE_GET) && !(f & VTYPE_MARK);
}

bool Filtered(ToolPipeEntry* e, uint32_t mask)
{
    return mask == 0 || (e->flags & mask);
}

int PacketTest(ToolPipe* pipe, const char* packet, uint32_t mask, int swap, int bit)
{
    return CkptInner<int>(0, [&] {
        void* type = VTypeAllocate("tool");
        if (!type)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, ReleaseArm, type);
        VTypeAddPacket(type, packet, VTYPE_SET);
        for (uint32_t i = 0; i < pipe->entries.count; ++i) {
            ToolPipeEntry* e = At(pipe, static_cast<int>(i));
            void* t = TPipeEntryType(e);
            if (Filtered(e, mask) && t && (VTypeIntersect(type, t, swap) & bit))
                return 1;
        }
        return 0;
    });
}

void Evaluate(ToolPipe* pipe, GenVector* vector, const uint32_t* tasks, int activeOnly)
{
    CkptInnerVoid([&] {
        void* exported = GVToExport(vector);
        if (!exported)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, ReleaseArm, exported);
        for (uint32_t i = 0; i < pipe->entries.count; ++i) {
            ToolPipeEntry* e = At(pipe, static_cast<int>(i));
            if (!(e->flags & TOOLF_ENABLED) || (activeOnly && !(e->flags & TOOLF_ACTIVE)))
                continue;
            if (tasks) {
                bool listed = false;
                for (const uint32_t* t = tasks; *t; ++t)
                    listed = listed || *t == e->task;
                if (!listed)
                    continue;
            }
            CkptMethod(e->toolIfc->table->Evaluate(e->toolIfc, exported));
        }
    });
}

} // namespace

// --- Family entries ---

ToolPipeEntry* TPipeEntry(ToolPipe* pipe, int index)
{
    return InRange(pipe, index) ? At(pipe, index) : nullptr;
}

ToolPipeEntry* TPipeEntryCreate(const char* name)
{
    void* tool = ToolByName(name);
    if (!tool)
        return nullptr;
    return CkptInner<ToolPipeEntry*>(nullptr, [&] {
        CkptArm1(0, ServerDeleteArm, tool);
        auto* toolIfc = static_cast<IZtTool*>(XObjectMorph(tool, g_tpipe.toolGuid));
        CkptArm1(0, ReleaseArm, toolIfc);
        auto* e = static_cast<ToolPipeEntry*>(StdAlloc(sizeof(ToolPipeEntry)));
        CkptArm2PS(0, StdFreeArm, e, sizeof(ToolPipeEntry));
        e->attrs = static_cast<IZtAttributes*>(XObjectQuery(tool, g_tpipe.attrGuid));
        if (e->attrs)
            CkptArm1(0, ReleaseArm, e->attrs);
        e->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, e->name);
        const char* order = toolIfc->table->Order(toolIfc);
        e->order = StringCopy(order ? order : "");
        e->tool = tool;
        e->toolIfc = toolIfc;
        e->task = toolIfc->table->Task(toolIfc);
        e->flags = TOOLF_NEW;
        return e;
    });
}

void TPipeEntryFree(ToolPipeEntry* e)
{
    if (!e)
        return;
    if (e->attrs)
        XObjectRelease(e->attrs);
    if (e->toolIfc)
        XObjectRelease(e->toolIfc);
    ServerDelete(e->tool);
    StringFree(e->name);
    StringFree(e->order);
    FreeHeap(e, sizeof(ToolPipeEntry));
}

void TPipeInsertSorted(ToolPipe* pipe, ToolPipeEntry* entry)
{
    uint32_t i = 0;
    while (i < pipe->entries.count && strcmp(At(pipe, static_cast<int>(i))->order, entry->order) <= 0)
        ++i;
    OrdInsertX(&pipe->entries, entry, i);
}

void TPipeRemoveEntry(ToolPipe* pipe, int index)
{
    ToolPipeEntry* e = At(pipe, index);
    OrdRemove(&pipe->entries, nullptr, static_cast<uint32_t>(index));
    TPipeEntryFree(e);
}

void TPipeEmpty(ToolPipe* pipe)
{
    while (pipe->entries.count > 0)
        TPipeRemoveEntry(pipe, static_cast<int>(pipe->entries.count) - 1);
}

void* TPipeEntryType(ToolPipeEntry* entry)
{
    return entry->toolIfc->table->VectorType(entry->toolIfc);
}

// --- Retiring ---

void TPipeRetire(ToolPipe* pipe, int index, int deactivate, int breakPreset)
{
    ToolPipeEntry* e = At(pipe, index);
    ToolPreset* preset = e->preset;
    if (deactivate && (e->flags & TOOLF_ACTIVE))
        ToolPipeDeactivate(pipe, index);
    if (preset && preset->pipe != pipe)
        ToolPresetUpdate(pipe, index);
    TPipeCacheRetired(pipe, index);
    ToolPipeRemove(pipe, index);
    if (preset && breakPreset)
        ToolPipeBreakPreset(pipe, preset->name);
}

extern "C" {

// --- Lookups ---

ToolPipe* ToolPipeCreate(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<ToolPipe*>(nullptr, [] {
        auto* pipe = static_cast<ToolPipe*>(StdAlloc(sizeof(ToolPipe)));
        OrdInit(&pipe->entries);
        return pipe;
    });
}

void ToolPipeDestroy(ToolPipe* pipe)
{
    if (!pipe)
        return;
    TPipeEmpty(pipe);
    OrdFree(&pipe->entries);
    FreeHeap(pipe, sizeof(ToolPipe));
}

int ToolPipeCount(ToolPipe* pipe)
{
    return pipe ? static_cast<int>(pipe->entries.count) : 0;
}

void* ToolPipeLookupTool(ToolPipe* pipe, const char* name)
{
    const int i = ToolPipeNameIndex(pipe, name);
    return i >= 0 ? At(pipe, i)->tool : nullptr;
}

int ToolPipeNameIndex(ToolPipe* pipe, const char* name)
{
    for (int i = 0; name && i < ToolPipeCount(pipe); ++i)
        if (strcmp(At(pipe, i)->name, name) == 0)
            return i;
    return -1;
}

int ToolPipeFindIndex(ToolPipe* pipe, void* tool)
{
    for (int i = 0; tool && i < ToolPipeCount(pipe); ++i)
        if (At(pipe, i)->tool == tool)
            return i;
    return -1;
}

const char* ToolPipeFindName(ToolPipe* pipe, void* tool)
{
    const int i = ToolPipeFindIndex(pipe, tool);
    return i >= 0 ? At(pipe, i)->name : nullptr;
}

int ToolPipeHasTask(ToolPipe* pipe, uint32_t task, int* index)
{
    for (int i = 0; i < ToolPipeCount(pipe); ++i)
        if (At(pipe, i)->task == task) {
            if (index)
                *index = i;
            return 1;
        }
    return 0;
}

int ToolPipeHasActor(ToolPipe* pipe, int* index)
{
    for (int i = ToolPipeCount(pipe) - 1; i >= 0; --i) {
        const uint32_t t = At(pipe, i)->task;
        if (t == ZT_TOOLTASK_ACTR || t == ZT_TOOLTASK_EFFR || t == ZT_TOOLTASK_PATH || t == ZT_TOOLTASK_PTCL) {
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}

int ToolPipeIsAutoActive(ToolPipe* pipe, int* index)
{
    for (int i = ToolPipeCount(pipe) - 1; i >= 0; --i)
        if (At(pipe, i)->flags & TOOLF_AUTOACTIVE) {
            if (index)
                *index = i;
            return 1;
        }
    return 0;
}

void* ToolPipeTool(ToolPipe* pipe, int index)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeTool():", __LINE__);
        return nullptr;
    }
    return At(pipe, index)->tool;
}

IZtAttributes* ToolPipeAttrs(ToolPipe* pipe, int index)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeAttrs():", __LINE__);
        return nullptr;
    }
    return At(pipe, index)->attrs;
}

uint32_t ToolPipeTask(ToolPipe* pipe, int index)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeTask():", __LINE__);
        return 0;
    }
    return At(pipe, index)->task;
}

const char* ToolPipeName(ToolPipe* pipe, int index)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeName():", __LINE__);
        return "NO_TOOL";
    }
    return At(pipe, index)->name;
}

uint32_t ToolPipeFlags(ToolPipe* pipe, int index)
{
    return InRange(pipe, index) ? At(pipe, index)->flags : 0;
}

void ToolPipeSetFlags(ToolPipe* pipe, int index, uint32_t flags)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeSetFlags():", __LINE__);
        return;
    }
    At(pipe, index)->flags = flags;
}

void ToolPipeSetPresetFlags(ToolPipe* pipe, int index, uint32_t flags)
{
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeSetPresetFlags():", __LINE__);
        return;
    }
    ToolPipeEntry* e = At(pipe, index);
    if (e->preset && e->preset->pipe != pipe)
        ToolPipeSetFlags(e->preset->pipe, ToolPipeNameIndex(e->preset->pipe, e->name), flags);
}

const char* ToolPipePresetName(ToolPipe* pipe, int index)
{
    ToolPipeEntry* e = At(pipe, index);
    return e->preset ? e->preset->name : e->name;
}

uint32_t ToolPipeUserFlags(ToolPipe* pipe)
{
    return pipe->userFlags;
}

void ToolPipeSetUserFlags(ToolPipe* pipe, uint32_t flags)
{
    pipe->userFlags = flags;
}

int ToolPipeTaskCooperates(uint32_t task)
{
    switch (task) {
    case ZT_TOOLTASK_CONS:
    case ZT_TOOLTASK_NOZL:
    case ZT_TOOLTASK_PINK:
    case ZT_TOOLTASK_SIDE:
    case ZT_TOOLTASK_SNAP:
    case ZT_TOOLTASK_WGHT:
        return 1;
    default:
        return 0;
    }
}

// --- Changes ---

void* ToolPipeAdd(ToolPipe* pipe, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (!name || !HostTestServer("tool", name))
            return nullptr;
        AddRecord* r =
            CkptInner<AddRecord*>(nullptr, [&] { return NewRecord(pipe, name, nullptr, TOOLF_NEW, 0); });
        void* tool = nullptr;
        CkptInnerVoid([&] {
            CkptArm1(0, FreeRecordArm, r);
            ToolPipeEntry* entry = TPipeEntryCreate(name);
            if (!entry)
                CkptRecover(ZTe_NOTFOUND);
            tool = entry->tool;
            AddStep(r, entry); // takes the entry over
        });
        Keep(r); // takes the record over
        return tool;
    });
}

void ToolPipeRemove(ToolPipe* pipe, int index)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!InRange(pipe, index)) {
        OutOfRange("ToolPipeRemove():", __LINE__);
        return;
    }
    CkptInnerVoid([&] {
        ToolPipeEntry* e = At(pipe, index);
        AddRecord* r = CkptInner<AddRecord*>(nullptr, [&] {
            return NewRecord(pipe, e->name, e->preset, e->flags & ~static_cast<uint32_t>(TOOLF_RUNTIME), 1);
        });
        TPipeRemoveEntry(pipe, index);
        r->present = 0;
        Keep(r);
    });
}

ToolPipe* ToolPipeClearTask(ToolPipe* pipe, uint32_t task)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<ToolPipe*>(nullptr, [&]() -> ToolPipe* {
        ToolPreset* kept = nullptr;
        for (int i = ToolPipeCount(pipe) - 1; i >= 0; --i) {
            if (!InRange(pipe, i))
                continue;
            ToolPipeEntry* e = At(pipe, i);
            if (task != 0 && e->task != task)
                continue;
            ToolPreset* preset = e->preset;
            TPipeRetire(pipe, i, 1, 0);
            if (!preset)
                continue;
            if (task != 0 && ToolPipeTaskShouldBeAttr(pipe, task))
                kept = preset;
            else
                ToolPipeBreakPreset(pipe, preset->name);
        }
        return kept ? kept->pipe : nullptr;
    });
}

int ToolPipeMove(ToolPipe* pipe, void* tool, int newIndex)
{
    ZT_ASSERT_MAIN_THREAD();
    const int old = ToolPipeFindIndex(pipe, tool);
    if (old < 0 || !InRange(pipe, newIndex))
        return -1;
    if (pipe->entries.count == 1)
        return 0;
    if (old == newIndex)
        return newIndex;
    MoveRecord* record = nullptr;
    const int moved = CkptInner<int>(-1, [&] {
        ToolPipeEntry* e = At(pipe, old);
        // The neighbours at the new place, counted without the moved entry.
        auto neighbour = [&](int i) -> const char* {
            const int j = i < old ? i : i + 1;
            return i >= 0 && InRange(pipe, j) && i < static_cast<int>(pipe->entries.count) - 1 ? At(pipe, j)->order
                                                                                                : "";
        };
        const char* low = neighbour(newIndex - 1);
        const char* high = neighbour(newIndex);
        const size_t room = (strlen(low) > strlen(high) ? strlen(low) : strlen(high)) + 4;
        auto* order = static_cast<char*>(StdAlloc(room));
        CkptArm2PS(0, StdFreeArm, order, room);
        OrdinalGenerate(low, high, order);
        auto* m = static_cast<MoveRecord*>(StdAlloc(sizeof(MoveRecord)));
        CkptArm2PS(0, StdFreeArm, m, sizeof(MoveRecord));
        char* copy = StringCopy(order);
        OrdRemove(&pipe->entries, nullptr, static_cast<uint32_t>(old));
        OrdInsertX(&pipe->entries, e, static_cast<uint32_t>(newIndex));
        m->pipe = pipe;
        m->tool = tool;
        m->index = old;
        m->order = e->order;
        e->order = copy;
        FreeHeap(order, room);
        record = m;
        return old;
    });
    if (moved >= 0 && record) {
        if (TPipeUndoRecording())
            UndoAddComplete(0, ApplyMove, record, FreeMove);
        else
            FreeMove(record, 0);
    }
    return moved;
}

// --- Activation ---

void ToolPipeClientActivate(ToolPipe* pipe, int index, ToolActivateFn callback, void* client)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        ToolPipeEntry* e = At(pipe, index);
        if (e->flags & TOOLF_ACTIVE)
            return;
        for (int j = 0; j < index; ++j) {
            ToolPipeEntry* d = At(pipe, j);
            if (!(d->flags & TOOLF_ENABLED) || (d->flags & TOOLF_ACTIVE) || !Reads(d, e))
                continue;
            if (callback)
                callback(client, j, 0);
            CkptArm2PI(0, RestoreFlags, d, static_cast<int>(d->flags));
            d->flags |= TOOLF_ACTIVE | TOOLF_DEPENDENCY;
        }
        if (callback)
            callback(client, index, 1);
        e->flags = (e->flags & ~static_cast<uint32_t>(TOOLF_DEPENDENCY)) | TOOLF_ACTIVE;
    });
}

void ToolPipeActivate(ToolPipe* pipe, int index)
{
    ToolPipeClientActivate(pipe, index, nullptr, nullptr);
}

void ToolPipeDeactivate(ToolPipe* pipe, int index)
{
    ZT_ASSERT_MAIN_THREAD();
    ToolPipeEntry* e = At(pipe, index);
    if (!(e->flags & TOOLF_ACTIVE))
        return;
    e->flags &= ~static_cast<uint32_t>(TOOLF_ACTIVE | TOOLF_DEPENDENCY);
    for (int j = 0; j < index; ++j) {
        ToolPipeEntry* d = At(pipe, j);
        const bool samePreset = d->preset && d->preset == e->preset;
        if (!(d->flags & TOOLF_ACTIVE) || !((d->flags & TOOLF_DEPENDENCY) || samePreset))
            continue;
        if ((d->flags & TOOLF_EXCLUSIVE) && !samePreset)
            continue;
        if (Reads(d, e))
            d->flags &= ~static_cast<uint32_t>(TOOLF_RUNTIME);
    }
}

uint32_t ToolPipeIsActive(ToolPipe* pipe, int index)
{
    return At(pipe, index)->flags & TOOLF_ACTIVE;
}

// --- Packet use ---

int ToolPipeIsRequired(ToolPipe* pipe, int index)
{
    ToolPipeEntry* e = At(pipe, index);
    if (e->task == ZT_TOOLTASK_ACTR)
        return 1;
    for (int j = index + 1; j < ToolPipeCount(pipe); ++j)
        if (Required(e, At(pipe, j)))
            return 1;
    return 0;
}

int ToolPipeIsUsed(ToolPipe* pipe, int index, uint32_t flagMask)
{
    ToolPipeEntry* e = At(pipe, index);
    if (e->task == ZT_TOOLTASK_ACTR)
        return 0;
    for (int j = index + 1; j < ToolPipeCount(pipe); ++j)
        if (Filtered(At(pipe, j), flagMask) && Reads(e, At(pipe, j)))
            return 1;
    return 0;
}

int ToolPipePacketUsed(ToolPipe* pipe, const char* packet, uint32_t flagMask)
{
    return PacketTest(pipe, packet, flagMask, 1, VTYPE_GET);
}

int ToolPipePacketIsSet(ToolPipe* pipe, const char* packet, uint32_t flagMask)
{
    return PacketTest(pipe, packet, flagMask, 0, VTYPE_SET);
}

int ToolPipeTaskShouldBeAttr(ToolPipe* pipe, uint32_t task)
{
    for (int i = ToolPipeCount(pipe) - 1; i >= 0; --i) {
        ToolPipeEntry* e = At(pipe, i);
        if (e->task != task && (e->toolIfc->table->TaskAsAttr(e->toolIfc, task) & 1))
            return 1;
    }
    return 0;
}

// --- Evaluation ---

void ToolPipeEvaluate(ToolPipe* pipe, GenVector* vector, int activeOnly)
{
    Evaluate(pipe, vector, nullptr, activeOnly);
}

void ToolPipeEvaluateTask(ToolPipe* pipe, GenVector* vector, const uint32_t* tasks, int activeOnly)
{
    if (!tasks || !tasks[0])
        return;
    Evaluate(pipe, vector, tasks, activeOnly);
}

} // extern "C"
