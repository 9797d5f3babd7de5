// The undo history: entries, blocks, branches, undo and redo, the maximum,
// virtual entries, the "undoglobal" port and the undo service.
//
// Sections: modes; virtual entries; entries; walking steps; the undo service;
// shared with the undoable changes; start and stop; blocks; branches; undo and
// redo; virtual entries.
#include <sollum/undo.h>

#include <stddef.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "undo_internal.h"

namespace {

// An open block: its begin marker (in the history) and its end marker,
// made with the begin so that ending the block cannot fail for want of it.
struct Block
{
    UndoEntry* begin;
    UndoEntry* end;
    int32_t kind;
};

// The redo steps kept aside while a branch marker is in the history.
struct Branch
{
    ListHeader entries;
    int32_t redoCount;
};

constexpr int32_t kSuspendedAtStart = 4819819;

ZtModuleCount s_undo;
ListHeader s_history = {reinterpret_cast<ListNode*>(&s_history.tail), nullptr,
                        reinterpret_cast<ListNode*>(&s_history)};
ListNode* s_insert = reinterpret_cast<ListNode*>(&s_history);  // P: new entries go after it
ListNode* s_applied = reinterpret_cast<ListNode*>(&s_history); // U: the last applied entry
int32_t s_undoCount;
int32_t s_redoCount;
int32_t s_max;
Block s_blocks[UNDO_MAX_BLOCKS];
int s_depth = -1;
int s_mode;
int s_modes[UNDO_MAX_MODES];
int s_modeTop;
int32_t s_suspend = kSuspendedAtStart;
thread_local UndoEntry* s_current;
UndoEntry* s_topBranch;
ListHeader s_virtual = {reinterpret_cast<ListNode*>(&s_virtual.tail), nullptr,
                        reinterpret_cast<ListNode*>(&s_virtual)};
int s_virtualSafe;
bool s_lenient;
UndoSanityFn s_sanity;
Port* s_port;
int s_portKey;
bool s_ripcordAdded;
const ZtGUID* s_actionGuid;

ListNode* Front()
{
    return reinterpret_cast<ListNode*>(&s_history);
}
inline bool IsFront(const ListNode* n)
{
    return n->pred == nullptr;
}
inline bool IsEnd(const ListNode* n)
{
    return n->succ == nullptr;
}
inline UndoEntry* E(ListNode* n)
{
    return reinterpret_cast<UndoEntry*>(n);
}
inline bool IsBegin(const UndoEntry* e)
{
    return !e->action && e->code == 1;
}
inline bool IsEndMarker(const UndoEntry* e)
{
    return !e->action && e->code == -1;
}
inline bool IsStepMark(const UndoEntry* e)
{
    return e->action || e->code != 0;
}

void InsertAfter(ListNode* pred, ListNode* node)
{
    node->succ = pred->succ;
    node->pred = pred;
    pred->succ->pred = node;
    pred->succ = node;
}

void Notify(uint32_t event, intptr_t datum)
{
    if (s_port)
        PortNotify(s_port, &s_portKey, event, reinterpret_cast<void*>(datum));
}

// --- Modes ------------------------------------------------------------------------

// Saves the mode and sets another; deeper nesting than the saved-mode stack
// holds fails with ZTe_OUTOFBOUNDS.
struct ModeScope
{
    bool pushed = false;
    explicit ModeScope(int mode)
    {
        if (s_modeTop >= UNDO_MAX_MODES) {
            CkptRecover(ZTe_OUTOFBOUNDS);
            return;
        }
        s_modes[s_modeTop++] = s_mode;
        s_mode = mode;
        pushed = true;
    }
    ~ModeScope()
    {
        if (pushed)
            s_mode = s_modes[--s_modeTop];
    }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;
};

// --- Virtual entries ----------------------------------------------------------------

void VirtualUnlink(UndoVirtual* v)
{
    Remove(&v->link);
    v->link.succ = v->link.pred = nullptr;
}

void VirtualRelease(UndoVirtual* v)
{
    if (--v->refs != 0)
        return;
    if (v->free)
        v->free(v->data);
    FreeHeap(v, sizeof(UndoVirtual));
}

void VirtualRevert(UndoVirtual* v)
{
    VirtualUnlink(v);
    if (v->undo)
        v->undo(v->data);
    VirtualRelease(v);
}

void RevertAllVirtual()
{
    while (UndoVirtual* v = ListFirst<UndoVirtual>(&s_virtual))
        VirtualRevert(v);
}

// --- Entries ------------------------------------------------------------------------

void FreeEntry(UndoEntry* e)
{
    struct Release
    {
        UndoEntry* e;
        ~Release() { FreeHeap(e, sizeof(UndoEntry)); }
    } release{e};
    if (!e->data || !e->free)
        return;
    if (UndoOnMainThread()) {
        ModeScope mode(UNDO_MODE_FREEING);
        e->free(e->data, e->code);
    } else {
        e->free(e->data, e->code);
    }
}

// Links an entry after P and makes it P; the first step mark after
// UndoVirtualSafe carries the virtual-safe mark.
void LinkEntry(UndoEntry* e)
{
    if (s_virtualSafe && IsStepMark(e)) {
        e->virtualSafe = 1;
        s_virtualSafe = 0;
    }
    InsertAfter(s_insert, &e->link);
    s_insert = &e->link;
}

void DropOldestStep()
{
    int level = 0;
    bool seen = false;
    while (!ListIsEmpty(&s_history)) {
        UndoEntry* e = E(s_history.head);
        if (IsBegin(e)) {
            level++;
            seen = true;
        } else if (IsEndMarker(e)) {
            level--;
            seen = true;
        }
        UndoDropEntry(e);
        if (seen && level == 0)
            break;
    }
    s_undoCount--;
}

void DropNewestRedoStep()
{
    int level = 0;
    bool seen = false;
    while (!ListIsEmpty(&s_history)) {
        UndoEntry* e = E(s_history.tailpred);
        if (IsEndMarker(e)) {
            level++;
            seen = true;
        } else if (IsBegin(e)) {
            level--;
            seen = true;
        }
        UndoDropEntry(e);
        if (seen && level == 0)
            break;
    }
    s_redoCount--;
}

void ApplyMax()
{
    if (s_max == -1)
        return;
    RevertAllVirtual();
    while (s_undoCount > 0 && s_undoCount + s_redoCount > s_max)
        DropOldestStep();
    while (s_redoCount > 0 && s_undoCount + s_redoCount > s_max)
        DropNewestRedoStep();
}

void BranchFree(void* data, int32_t)
{
    auto* branch = static_cast<Branch*>(data);
    while (!ListIsEmpty(&branch->entries))
        UndoDropEntry(E(branch->entries.tailpred));
    FreeHeap(branch, sizeof(Branch));
}

// --- Walking steps ---------------------------------------------------------------------

// The nearest entry at or before n that marks a step (passing branch markers).
UndoEntry* StepMarkAtOrBefore(ListNode* n)
{
    for (; !IsFront(n); n = n->pred)
        if (IsStepMark(E(n)))
            return E(n);
    return nullptr;
}

UndoEntry* StepMarkAfter(ListNode* n)
{
    for (n = n->succ; !IsEnd(n); n = n->succ)
        if (IsStepMark(E(n)))
            return E(n);
    return nullptr;
}

// Undoes the block that ends with `end`, newest entry first; answers its
// begin marker (the list's front when the history is malformed).
ListNode* UndoBackward(UndoEntry* end, bool revertVirtual)
{
    void* blockData = end->data;
    ListNode* n = end->link.pred;
    while (!IsFront(n)) {
        UndoEntry* e = E(n);
        if (!e->action) {
            if (e->code == 1)
                return n;
            if (e->code == -1) {
                n = UndoBackward(e, revertVirtual);
                if (IsFront(n))
                    return n;
            }
            n = n->pred;
            continue;
        }
        if (!e->virtualSafe)
            RevertAllVirtual();
        UndoRunAction(e, blockData);
        if (revertVirtual)
            RevertAllVirtual();
        n = n->pred;
    }
    return n;
}

// Redoes the block that begins with `begin`, oldest entry first; answers its
// end marker (the list's end node when the history is malformed).
ListNode* RedoForward(UndoEntry* begin, bool revertVirtual)
{
    void* blockData = begin->data;
    ListNode* n = begin->link.succ;
    while (!IsEnd(n)) {
        UndoEntry* e = E(n);
        if (!e->action) {
            if (e->code == -1)
                return n;
            if (e->code == 1) {
                n = RedoForward(e, revertVirtual);
                if (IsEnd(n))
                    return n;
            }
            n = n->succ;
            continue;
        }
        UndoRunAction(e, blockData);
        if (revertVirtual)
            RevertAllVirtual();
        n = n->succ;
    }
    return n;
}

// The data of the block enclosing n (n included), passing closed blocks.
void* EnclosingBlockData(ListNode* n)
{
    int closed = 0;
    for (; !IsFront(n); n = n->pred) {
        UndoEntry* e = E(n);
        if (IsEndMarker(e))
            closed++;
        else if (IsBegin(e) && closed-- == 0)
            return e->data;
    }
    return nullptr;
}

// Undoes one step ending at `end`; P and U move before it. Answers false
// when the mode could not be saved.
bool UndoStep(UndoEntry* end, bool revertVirtual)
{
    ListNode* begin;
    {
        ModeScope mode(UNDO_MODE_UNDOING);
        if (!mode.pushed)
            return false;
        begin = UndoBackward(end, revertVirtual);
    }
    s_insert = s_applied = IsFront(begin) ? begin : begin->pred;
    s_undoCount--;
    s_redoCount++;
    return true;
}

void LowMemory()
{
    if (s_undo.count == 0 || !UndoOnMainThread())
        return;
    const int32_t keep = s_max;
    UndoSysSetMax(s_undoCount / 4);
    UndoSysSetMax(keep);
}

// --- The undo service -------------------------------------------------------------------

void PluginAction(void* data, int32_t code, void*)
{
    auto* action = static_cast<IZtUndoAction*>(data);
    CkptMethod(code == 0 ? action->table->Forward(action) : action->table->Reverse(action));
    UndoNewCode(code == 0 ? 1 : 0);
}

void PluginFree(void* data, int32_t)
{
    XObjectRelease(data);
}

ZTresult ServiceReserved(void*) noexcept
{
    return ZTe_NOTIMPL;
}

int32_t ServiceRecording(void*) noexcept
{
    const int32_t state = UndoSysState();
    if ((state & 0x110) == UNDO_COMPLETE)
        return 1;
    if ((state & UNDO_COMPLETE) && (state & UNDO_SUSPENDED))
        return 2;
    return 0;
}

ZTresult ServiceApply(void*, void* object) noexcept
{
    return CkptBoundary([&] {
        if (!(UndoSysState() & UNDO_COMPLETE))
            return ZTe_NOACCESS;
        void* action = XObjectMorph(object, s_actionGuid);
        UndoApplyPending(0, PluginAction, action, PluginFree);
        return ZTe_OK;
    });
}

ZTresult ServiceRecord(void*, void* object) noexcept
{
    return CkptBoundary([&] {
        const int32_t state = UndoSysState();
        if (!(state & UNDO_COMPLETE))
            return ZTe_NOACCESS;
        if (state & UNDO_SUSPENDED)
            return ZTe_OUTOFBOUNDS;
        if (state == UNDO_PENDING)
            return ZTe_FAILED;
        void* action = XObjectMorph(object, s_actionGuid);
        UndoAddComplete(1, PluginAction, action, PluginFree);
        return ZTe_OK;
    });
}

IZtUndoServiceTable s_serviceTable = {nullptr,          nullptr,      nullptr,      ServiceReserved,
                                      ServiceRecording, ServiceApply, ServiceRecord};

void ResetState()
{
    NewList(&s_history);
    NewList(&s_virtual);
    s_insert = s_applied = Front();
    s_undoCount = s_redoCount = 0;
    s_max = 0;
    s_depth = -1;
    s_mode = UNDO_MODE_IDLE;
    s_modeTop = 0;
    s_suspend = kSuspendedAtStart;
    s_topBranch = nullptr;
    s_virtualSafe = 0;
    s_sanity = nullptr;
}

void DestroyPort()
{
    PortDestroy(s_port);
    s_port = nullptr;
}

void DropEverything()
{
    while (UndoVirtual* v = ListFirst<UndoVirtual>(&s_virtual)) {
        VirtualUnlink(v);
        VirtualRelease(v);
    }
    while (!ListIsEmpty(&s_history))
        UndoDropEntry(E(s_history.head));
    for (int d = 0; d <= s_depth; ++d)
        if (s_blocks[d].end)
            FreeHeap(s_blocks[d].end, sizeof(UndoEntry));
    ResetState();
}

} // namespace

// --- Shared with the undoable changes ------------------------------------------------------

UndoEntry* UndoNewEntry(UndoActionFn action, UndoFreeFn free, void* data, int32_t code)
{
    auto* e = static_cast<UndoEntry*>(StdAlloc(sizeof(UndoEntry)));
    e->action = action;
    e->free = free;
    e->data = data;
    e->code = code;
    return e;
}

void UndoInsertEntry(UndoEntry* e, bool complete)
{
    LinkEntry(e);
    if (complete)
        s_applied = &e->link;
    if (!e->virtualSafe)
        RevertAllVirtual();
}

void UndoDropEntry(UndoEntry* e)
{
    if (e->link.succ) {
        if (s_insert == &e->link)
            s_insert = e->link.pred;
        if (s_applied == &e->link)
            s_applied = e->link.pred;
        Remove(&e->link);
    }
    FreeEntry(e);
}

void UndoRunAction(UndoEntry* e, void* blockData)
{
    struct Current
    {
        UndoEntry* saved = s_current;
        ~Current() { s_current = saved; }
    } current;
    s_current = e;
    e->action(e->data, e->code, blockData);
}

void* UndoInnermostData()
{
    return s_depth >= 0 ? s_blocks[s_depth].begin->data : nullptr;
}

bool UndoOnMainThread()
{
    thread_local bool isMain = false;
    if (!isMain)
        isMain = MTSysMainThread() != 0;
    return isMain;
}

int UndoMode()
{
    return s_mode;
}

bool UndoLenient()
{
    return s_lenient;
}

UndoSanityFn UndoSanity()
{
    return s_sanity;
}

void UndoNewCode(int32_t code)
{
    if (s_current)
        s_current->code = code;
}

void UndoNewData(void* data, UndoFreeFn free)
{
    if (s_current) {
        s_current->data = data;
        s_current->free = free;
    }
}

void UndoNewAction(UndoActionFn action)
{
    if (s_current)
        s_current->action = action;
}

// --- Start and stop ----------------------------------------------------------------------------

int UndoSysStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    const int ok = ZtModuleStart(s_undo, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ResetState();
        s_port = GlobalPortAcquire("undoglobal", &s_history, &s_portKey, nullptr);
        CkptArm0(0, DestroyPort);
        if (!s_ripcordAdded) {
            RipcordAddClient(LowMemory);
            s_ripcordAdded = true;
        }
        s_lenient = DBtest("undosLenient") != 0;
        const ZtGUID* service = GUIDSetAlias("undoservice", ZT_GUID_UNDOSERVICE);
        s_actionGuid = GUIDSetAlias("undoaction", ZT_GUID_UNDOACTION);
        if (!service || !s_actionGuid)
            CkptRecover(ZTe_STARTUP);
        XCOMAddInterface("global", service, &s_serviceTable);
    });
    if (!ok)
        CkptRecover(CkptLatchCode());
    return ok;
}

void UndoSysShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_undo, [] {
        DestroyPort();
        DropEverything();
        PortsShutdown();
        XCOMShutdown();
    });
}

void UndoSysMasterEnable(void)
{
    ZT_ASSERT_MAIN_THREAD();
    s_suspend = 0;
}

void UndoSuspendBegin(void)
{
    ZT_ASSERT_MAIN_THREAD();
    s_suspend++;
}

void UndoSuspendEnd(void)
{
    ZT_ASSERT_MAIN_THREAD();
    s_suspend--;
}

int32_t UndoSysState(void)
{
    if (s_mode == UNDO_MODE_FREEING || !UndoOnMainThread())
        return UNDO_SUSPENDED;
    int32_t state = s_suspend != 0 ? UNDO_SUSPENDED : 0;
    if (s_mode == UNDO_MODE_REDOING)
        state |= UNDO_REDOING;
    else if (s_mode == UNDO_MODE_UNDOING)
        state |= UNDO_UNDOING;
    else if (s_depth >= 0)
        state |= s_blocks[s_depth].kind;
    return state;
}

// --- Blocks --------------------------------------------------------------------------------------

void UndoBlockBegin(int32_t kind, void* data, UndoFreeFn free)
{
    ZT_ASSERT_MAIN_THREAD();
    const bool outermost = s_depth < 0;
    const int ok = CkptInner(0, [&] {
        if (s_depth + 1 >= UNDO_MAX_BLOCKS)
            CkptRecover(ZTe_OUTOFBOUNDS);
        UndoEntry* branch = nullptr;
        if (outermost) {
            s_mode = UNDO_MODE_RECORDING;
            CkptArm0(0, [] { s_mode = UNDO_MODE_IDLE; });
            branch = UndoBranchCreate();
            // A failed start gives the redo steps back.
            CkptArm1(
                0, [](void* m) { UndoBranchRestore(static_cast<UndoEntry*>(m)); }, branch);
        }
        UndoEntry* end = UndoNewEntry(nullptr, nullptr, data, -1);
        CkptArm2PS(0, StdFreeArm, end, sizeof(UndoEntry));
        UndoEntry* begin = UndoNewEntry(nullptr, free, data, 1);
        LinkEntry(begin);
        if (outermost)
            s_topBranch = branch;
        s_blocks[++s_depth] = {begin, end, kind};
        return 1;
    });
    if (ok && outermost && kind == UNDO_COMPLETE)
        Notify(UNDOEV_BEGIN, 0);
}

void UndoBlockEnd(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_depth < 0)
        return;
    const int32_t kind = s_blocks[s_depth].kind;
    CkptInnerVoid([&] {
        UndoEntry* begin = s_blocks[s_depth].begin;
        // The marker made with the begin (made again after an end that
        // failed later on).
        UndoEntry* end = s_blocks[s_depth].end;
        if (!end)
            end = UndoNewEntry(nullptr, nullptr, begin->data, -1);
        s_blocks[s_depth].end = nullptr;
        LinkEntry(end);
        if (kind == UNDO_PENDING && (s_depth == 0 || s_blocks[s_depth - 1].kind != UNDO_PENDING)) {
            // The pending changes are made now.
            ModeScope mode(UNDO_MODE_REDOING);
            if (mode.pushed)
                RedoForward(begin, false);
            s_applied = &end->link;
        }
        s_depth--;
        if (s_depth < 0) {
            s_applied = s_insert;
            UndoEntry* branch = s_topBranch;
            s_topBranch = nullptr;
            if (branch)
                UndoBranchAbandon(branch);
            s_undoCount++;
        }
    });
    while (s_max != -1 && s_undoCount != 0 && s_undoCount + s_redoCount > s_max)
        DropOldestStep();
    if (s_depth < 0) {
        s_mode = UNDO_MODE_IDLE;
        if (kind == UNDO_COMPLETE)
            Notify(UNDOEV_END, 0);
    }
}

void UndoBlockAbort(int undo)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_depth < 0)
        return;
    UndoEntry* begin = s_blocks[s_depth].begin;
    {
        ModeScope mode(UNDO_MODE_UNDOING);
        for (;;) {
            ListNode* n = s_insert;
            if (IsFront(n))
                break; // the begin marker is gone: nothing more of this block
            UndoEntry* e = E(n);
            const bool applied = s_applied == n;
            s_insert = n->pred;
            if (applied)
                s_applied = n->pred;
            Remove(n);
            n->succ = n->pred = nullptr;
            if (e->action && undo && applied)
                UndoRunAction(e, EnclosingBlockData(s_insert));
            RevertAllVirtual();
            const bool last = e == begin;
            FreeEntry(e);
            if (last)
                break;
        }
    }
    if (s_blocks[s_depth].end)
        FreeHeap(s_blocks[s_depth].end, sizeof(UndoEntry));
    s_depth--;
    if (s_depth >= 0)
        return;
    s_mode = UNDO_MODE_IDLE;
    UndoEntry* branch = s_topBranch;
    s_topBranch = nullptr;
    if (branch)
        UndoBranchRestore(branch);
}

int UndoBlockIsEmpty(void)
{
    return s_depth >= 0 && s_history.tailpred == &s_blocks[s_depth].begin->link;
}

void* UndoBlockGetData(int32_t kind)
{
    if (kind == UNDO_COMPLETE) {
        UndoEntry* e = StepMarkAtOrBefore(s_applied);
        return e && IsEndMarker(e) ? e->data : nullptr;
    }
    if (kind == UNDO_PENDING) {
        UndoEntry* e = StepMarkAfter(s_applied);
        return e && IsBegin(e) ? e->data : nullptr;
    }
    return nullptr;
}

// --- Branches ---------------------------------------------------------------------------------

UndoEntry* UndoBranchCreate(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<UndoEntry*>(nullptr, [&] {
        auto* branch = static_cast<Branch*>(StdAlloc(sizeof(Branch)));
        CkptArm2PS(0, StdFreeArm, branch, sizeof(Branch));
        NewList(&branch->entries);
        branch->redoCount = s_redoCount;
        UndoEntry* marker = UndoNewEntry(nullptr, BranchFree, branch, 0);
        LinkEntry(marker);
        s_applied = &marker->link;
        while (!IsEnd(marker->link.succ)) {
            ListNode* n = marker->link.succ;
            Remove(n);
            AddTail(&branch->entries, n);
        }
        s_redoCount = 0;
        return marker;
    });
}

void UndoBranchAbandon(UndoEntry* marker)
{
    ZT_ASSERT_MAIN_THREAD();
    if (marker)
        UndoDropEntry(marker);
}

void UndoBranchRestore(UndoEntry* marker)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!marker)
        return;
    ListNode* m = &marker->link;
    // Undo back to the marker.
    for (;;) {
        ListNode* n = s_applied;
        while (n != m && !IsFront(n) && !IsStepMark(E(n)))
            n = n->pred;
        if (n == m || IsFront(n)) {
            s_applied = n;
            break;
        }
        if (!IsEndMarker(E(n)) || !UndoStep(E(n), true))
            break;
    }
    while (s_redoCount > 0)
        DropNewestRedoStep();
    auto* branch = static_cast<Branch*>(marker->data);
    while (ListNode* n = RemHead(&branch->entries))
        AddTail(&s_history, n);
    s_redoCount = branch->redoCount;
    s_insert = s_applied;
    if (s_applied == m)
        s_insert = s_applied = m->pred;
    UndoDropEntry(marker);
}

// --- Undo and redo --------------------------------------------------------------------------

int UndoSysUndo(int revertVirtual)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_depth >= 0)
        return 0; // never in the middle of recording a step
    UndoEntry* end = StepMarkAtOrBefore(s_applied);
    if (!end || !IsEndMarker(end) || !UndoStep(end, revertVirtual != 0))
        return 0;
    Notify(UNDOEV_UNDONE, 0);
    return 1;
}

int UndoSysRedo(int revertVirtual)
{
    ZT_ASSERT_MAIN_THREAD();
    if (s_depth >= 0)
        return 0;
    UndoEntry* begin = StepMarkAfter(s_applied);
    if (!begin || !IsBegin(begin))
        return 0;
    ListNode* end;
    {
        ModeScope mode(UNDO_MODE_REDOING);
        if (!mode.pushed)
            return 0;
        end = RedoForward(begin, revertVirtual != 0);
    }
    s_insert = s_applied = IsEnd(end) ? s_history.tailpred : end;
    s_redoCount--;
    s_undoCount++;
    Notify(UNDOEV_REDONE, 0);
    return 1;
}

int32_t UndoNumUndo(void)
{
    return s_undoCount;
}

int32_t UndoNumRedo(void)
{
    return s_redoCount;
}

void UndoSysSetMax(int32_t maximum)
{
    ZT_ASSERT_MAIN_THREAD();
    s_max = maximum;
    ApplyMax();
    Notify(UNDOEV_MAX, maximum);
}

int32_t UndoSysGetMax(void)
{
    return s_max;
}

void UndoSysClear(void)
{
    ZT_ASSERT_MAIN_THREAD();
    RevertAllVirtual();
    while (s_undoCount > 0)
        DropOldestStep();
    while (s_redoCount > 0)
        DropNewestRedoStep();
    Notify(UNDOEV_CLEARED, 0);
}

void UndoSysSetExternalSanityCheckFunc(UndoSanityFn check)
{
    ZT_ASSERT_MAIN_THREAD();
    s_sanity = check;
}

// --- Virtual entries --------------------------------------------------------------------------

UndoVirtual* UndoVirtualCreate(void* owner, void* key, void* data, UndoVirtualFn free, UndoVirtualFn undo)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<UndoVirtual*>(nullptr, [&] {
        auto* v = static_cast<UndoVirtual*>(StdAlloc(sizeof(UndoVirtual)));
        v->owner = owner;
        v->key = key;
        v->data = data;
        v->free = free;
        v->undo = undo;
        v->refs = 1;
        return v;
    });
}

void UndoVirtualAdd(UndoVirtual* entry)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!entry || entry->link.succ)
        return; // already in the list
    AddHead(&s_virtual, &entry->link);
    entry->refs++;
}

void UndoVirtualDestroy(UndoVirtual* entry)
{
    ZT_ASSERT_MAIN_THREAD();
    if (entry)
        VirtualRelease(entry);
}

void* UndoVirtualGetData(UndoVirtual* entry)
{
    return entry ? entry->data : nullptr;
}

UndoVirtual* UndoVirtualActive(void* owner, void* key)
{
    for (UndoVirtual* v : ListItems<UndoVirtual>(&s_virtual)) {
        if (v->owner == owner && (!key || v->key == key))
            return v;
    }
    return nullptr;
}

void UndoVirtualSafe(void)
{
    ZT_ASSERT_MAIN_THREAD();
    s_virtualSafe = 1;
}

void UndoVirtualUnsafe(void)
{
    ZT_ASSERT_MAIN_THREAD();
    RevertAllVirtual();
}

namespace {

// Reverts the entries before `entry` that belong to other owners and
// unlinks `entry`; answers whether it was in the list.
bool VirtualRevertBefore(UndoVirtual* entry)
{
    if (!entry) {
        RevertAllVirtual();
        return false;
    }
    for (UndoVirtual* v : ListItems<UndoVirtual>(&s_virtual)) {
        if (v == entry) {
            VirtualUnlink(v);
            return true;
        }
        if (v->owner != entry->owner)
            VirtualRevert(v);
    }
    return false;
}

} // namespace

void UndoVirtualClear(UndoVirtual* entry)
{
    ZT_ASSERT_MAIN_THREAD();
    if (VirtualRevertBefore(entry))
        VirtualRelease(entry);
}

void UndoVirtualRemove(UndoVirtual* entry)
{
    ZT_ASSERT_MAIN_THREAD();
    VirtualRevertBefore(entry);
}
