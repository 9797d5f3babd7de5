// cmds2_exec.cpp -- executing a command: the entry points, the flags and
// their resolution, the exec stack, admission, the run with its undo block
// and the end with its report and events.
//
// Sections: the stack and events; undo records; flags and rules; starting
// a command; running; ending; entry points; stack readers.
#include <stdarg.h>
#include <string.h>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

constexpr uint32_t kClassBits = ZTfCMD_UI | ZTfCMD_MODEL | ZTfCMD_UNDO | ZTfCMD_UNDOSPECIAL;
constexpr uint32_t kNoUndoRecord = ZTfCMD_UNDOSPECIAL | ZTfCMD_QUIET;
constexpr uint32_t kFlagKeepMask = 0x000FFFF0u; // bits 4 to 19 of a run's command flags
constexpr uint32_t kRepeatable = 0x80u;
constexpr uint32_t kDialogOnEmpty = 0x1000u;
constexpr ZTresult kAnswerNo = ZT_RESULT(0x85000047);
constexpr ZTresult kWarning = ZT_RESULT(2);

bool Failed(ZTresult code)
{
    return ZT_FAILED(code);
}

} // namespace

// --- The stack and events -----------------------------------------------------------------

void CmdGlobalNotify(uint32_t code, void* object)
{
    if (g_cmds.port)
        PortNotify(g_cmds.port, &g_cmds, code, object);
}

bool CmdUndoSuspended()
{
    return (UndoSysState() & UNDO_SUSPENDED) != 0;
}

ZTresult CmdPush(CmdExecEntry* entry)
{
    if (g_cmds.execTop + 1 >= CMD_EXEC_STACK_MAX)
        return ZTe_OUTOFBOUNDS;
    g_cmds.exec[++g_cmds.execTop] = entry;
    return ZTe_OK;
}

void CmdPop()
{
    if (g_cmds.execTop >= 0)
        g_cmds.exec[g_cmds.execTop--] = nullptr;
    if (g_cmds.execTop < 0)
        CompSetGlobalAbort(0);
}

void CmdEntryRelease(CmdExecEntry* entry)
{
    if (!entry)
        return;
    CmdRelease(entry->attributes);
    CmdRelease(entry->command);
    if (entry->block)
        XObjectRelease(entry->block);
    FreeHeap(entry, sizeof(CmdExecEntry));
}

uint32_t CmdEntryClass(const CmdExecEntry* entry)
{
    if (entry->kind == 1)
        return CmdBlockOf(entry->block)->postExecFlags;
    return entry->wrapper ? entry->wrapper->postExecFlags : entry->cmdFlags;
}

namespace {

void SetEntryClass(CmdExecEntry* entry, uint32_t flags)
{
    if (entry->kind == 1)
        CmdBlockOf(entry->block)->postExecFlags = flags;
    else if (entry->wrapper)
        entry->wrapper->postExecFlags = flags;
}

// One direction of the class merge: target adjusted by other.
uint32_t MergeInto(uint32_t target, uint32_t other)
{
    if (!(other & ZTfCMD_UI))
        target &= ~ZTfCMD_UI;
    if (other & ZTfCMD_MODEL) {
        target = (target & ~(ZTfCMD_UI | ZTfCMD_UNDO)) | ZTfCMD_MODEL;
        if (other & ZTfCMD_UNDO)
            target |= ZTfCMD_UNDO;
    }
    return target;
}

uint32_t ModelOnlyWhenSuspended(uint32_t flags)
{
    return CmdUndoSuspended() ? ((flags & ~(ZTfCMD_UI | ZTfCMD_UNDO)) | ZTfCMD_MODEL) : flags;
}

} // namespace

uint32_t CmdClassMerge(uint32_t finishing)
{
    uint32_t c = finishing;
    if (g_cmds.nonQuiet > 1) {
        if (CmdExecEntry* below = CmdExecBelowTop()) {
            const uint32_t p = ModelOnlyWhenSuspended(CmdEntryClass(below));
            c = MergeInto(c, p);
            SetEntryClass(below, MergeInto(p, ModelOnlyWhenSuspended(c)));
        }
    }
    if (!(c & ZTfCMD_QUIET))
        CmdRefireBookkeeping(c);
    return c;
}

// --- Undo records ---------------------------------------------------------------------------

CmdUndoRecord* CmdUndoRecordNew(const char* name, uint32_t flags)
{
    return CkptInner<CmdUndoRecord*>(nullptr, [&] {
        auto* r = static_cast<CmdUndoRecord*>(StdAlloc(sizeof(CmdUndoRecord)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(CmdUndoRecord));
        r->magic = CMD_UNDO_MAGIC;
        r->name = StringCopy(name ? name : "");
        r->flags = flags;
        r->repeatable = 1;
        return r;
    });
}

void CmdUndoRecordFree(void* data, int32_t)
{
    auto* r = static_cast<CmdUndoRecord*>(data);
    if (!r)
        return;
    StringFree(r->name);
    r->magic = 0;
    FreeHeap(r, sizeof(CmdUndoRecord));
}

CmdUndoRecord* CmdUndoTop()
{
    auto* r = static_cast<CmdUndoRecord*>(UndoBlockGetData(UNDO_COMPLETE));
    return r && r->magic == CMD_UNDO_MAGIC ? r : nullptr;
}

bool CmdUndoBlockBegin(CmdUndoRecord* record)
{
    // A refused begin leaves the record to its caller.
    const int ok = CkptGuard(0, [&] {
        UndoBlockBegin(UNDO_COMPLETE, record, CmdUndoRecordFree);
        return 1;
    });
    if (!ok)
        CmdUndoRecordFree(record, 0);
    return ok != 0;
}

// --- Flags and rules ------------------------------------------------------------------------

namespace {

// A rule of the flags: allowed by one of `own` in the flags; otherwise the
// stack is walked from the top, the first entry with `deep` allows, one
// with `stop` (checked after `deep`) or the bottom forbids.
bool StackRule(int32_t flags, int32_t own, int32_t deep, int32_t stop)
{
    if (flags & own)
        return true;
    for (int32_t i = g_cmds.execTop; i >= 0; --i) {
        const int32_t f = g_cmds.exec[i]->execFlags;
        if (f & deep)
            return true;
        if (f & stop)
            return false;
    }
    return false;
}

// The report rule.
bool ReportAllowed(int32_t flags)
{
    return StackRule(flags, ZTfCMDEXEC_REPORT | ZTfCMDEXEC_REPORT_DEEP, ZTfCMDEXEC_REPORT_DEEP,
                     ZTfCMDEXEC_SILENT_DEEP);
}

// The dialog rule.
bool DialogsAllowed(int32_t flags)
{
    return StackRule(flags, ZTfCMDEXEC_DIALOGS | ZTfCMDEXEC_DIALOGS_DEEP, ZTfCMDEXEC_DIALOGS_DEEP,
                     ZTfCMDEXEC_NODIALOGS_DEEP);
}

void SetMessage(CmdWrapper* w, ZTresult code, const char* key, const char* argument)
{
    MsgObjIDSetCode(w->message, code);
    MsgObjIDSetMessage(w->message, "command.system", key, 0);
    if (argument)
        MsgObjIDSetArgumentString(w->message, 1, argument);
}

void Show(void* command, CmdWrapper* w)
{
    CompStandardMessage(w->message, CommandUserName(command), CommandHelp(command), CmdWrapperName(w));
}

uint32_t ReportKind(ZTresult code)
{
    return Failed(code) ? 4u : code == kWarning ? 2u : 1u;
}

// Marks the command below the top as having seen a report of this kind.
void MarkCaller(uint32_t kind)
{
    CmdExecEntry* below = CmdExecBelowTop();
    if (g_cmds.nonQuiet > 1 && below && below->kind == 0 && below->wrapper)
        below->wrapper->reported |= kind;
}

// Reporting the result of a command on top of the stack.
void ReportResult(CmdExecEntry* e)
{
    CmdWrapper* w = e->wrapper;
    if (!ReportAllowed(e->execFlags))
        return;
    const ZTresult code = MsgObjIDCode(w->message);
    const bool keyed = MsgObjIDTable(w->message) != nullptr;
    if (!keyed && !(Failed(code) && code != ZTe_ABORT))
        return;
    const uint32_t kind = ReportKind(code);
    if (w->reported & kind)
        return;
    Show(e->command, w);
    MarkCaller(kind);
}

uint32_t EventCode(const CmdExecEntry* e, uint32_t phase)
{
    uint32_t kind = 0;
    switch (e->wrapper->execState) {
    case 0:
        kind = CMDEV_QUIET;
        break;
    case 1:
        kind = CMDEV_ROOT;
        break;
    case 2:
        kind = CMDEV_SUB;
        break;
    default:
        return 0xFFFFFFFFu;
    }
    return phase + (e->postFire ? uint32_t{CMDEV_POSTFIRE} : 0u) + kind + e->notifyBase;
}

void SendPhase(CmdExecEntry* e, uint32_t phase)
{
    CmdGlobalNotify(EventCode(e, phase), e->command);
}

// The first required argument without a value; -2 when every argument is
// optional or read-only and none is set; -1 when nothing is missing.
int32_t MissingArgument(CmdExecEntry* e)
{
    const int32_t count = e->attributes ? AttrTable(e->attributes)->Count(e->attributes) : 0;
    bool anySet = false;
    bool allOptional = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t f = CommandArgFlags(e->command, i);
        if (f & ZTfCMDARG_VALUESET)
            anySet = true;
        if (!(f & (ZTfCMDARG_OPTIONAL | ZTfCMDARG_READONLY))) {
            allOptional = false;
            if (!(f & ZTfCMDARG_VALUESET))
                return i;
        }
    }
    return count > 0 && allOptional && !anySet && (e->cmdFlags & kDialogOnEmpty) ? -2 : -1;
}

// The argument dialog decision. Headless no dialog can be shown, so a
// wanted dialog for a missing argument counts as no dialog allowed: the
// command fails with "MissingReqArg". Answers false when the command fails.
bool DecideDialog(CmdExecEntry* e)
{
    e->dialogWanted = 0;
    if (e->execFlags & ZTfCMDEXEC_ARGDIALOG) {
        e->dialogWanted = 1;
        const int32_t missing = MissingArgument(e);
        if (missing == -1 || missing == -2)
            return true; // nothing missing: run with the values set
        CmdMissingArgument(e->command, e->attributes, missing, e->execFlags);
        return false;
    }
    if (!e->attributes || AttrTable(e->attributes)->Count(e->attributes) == 0)
        return true;
    int32_t missing = MissingArgument(e);
    if (missing == -1)
        return true;
    if (missing == -2)
        missing = 0;
    if (DialogsAllowed(e->execFlags))
        e->dialogWanted = 1; // wanted, but there is no dialog to show
    CmdMissingArgument(e->command, e->attributes, missing, e->execFlags);
    return false;
}

} // namespace

// --- Starting a command -----------------------------------------------------------------------

namespace {

// Drops an entry that was never pushed.
void Drop(CmdExecEntry* e)
{
    CmdEntryRelease(e);
}

// Pops the entry on top (this one) with the non-quiet depth.
void PopEntry(CmdExecEntry* e)
{
    CmdPop();
    if (!(e->cmdFlags & ZTfCMD_QUIET) && g_cmds.nonQuiet > 0)
        g_cmds.nonQuiet--;
}

// Fails a pushed command before it ran: failure event, pop, release.
ZTresult FailPushed(CmdExecEntry* e)
{
    const ZTresult code = MsgObjIDCode(e->wrapper->message);
    SendPhase(e, CMDEV_FAILED);
    PopEntry(e);
    CmdEntryRelease(e);
    return code;
}

bool SubCommandRefused(const CmdExecEntry* e)
{
    if (!(e->cmdFlags & ZTfCMD_UNDOSPECIAL))
        return false;
    // Every entry on the stack is below the new command.
    for (int32_t i = 0; i <= g_cmds.execTop; ++i) {
        const CmdExecEntry* b = g_cmds.exec[i];
        if (b->kind == 0 && !(b->cmdFlags & (ZTfCMD_UNDOSPECIAL | ZTfCMD_QUIET)))
            return true;
    }
    return false;
}

// The post-command rule: while a block is refired in post mode only post
// commands run below it.
bool PostRuleRefused(const CmdExecEntry* e)
{
    if (!(g_refire.post & 0x10) || g_refire.state != CMDREFIRE_BLOCK || g_cmds.nonQuiet == 0)
        return false;
    return !(e->cmdFlags & ZTfCMD_POSTCMD);
}

ZTresult Run(CmdExecEntry* e);

// Steps 10 to 15 of starting a command, with its entry pushed: 1 when it
// runs, 0 when it ended (popped and released, *code its result).
int AdmitPushed(CmdExecEntry* e, ZTresult enabled, bool hadEntries, bool sandboxed, ZTresult* code)
{
    CmdWrapper* w = e->wrapper;
    void* command = e->command;
    const int32_t flags = e->execFlags;
    // 10. The refire test.
    if (!sandboxed && !CmdRefireTest(e)) {
        PopEntry(e);
        CmdEntryRelease(e);
        *code = MsgObjIDCode(w->message);
        return 0;
    }
    // 11. Started.
    SendPhase(e, CMDEV_STARTED);
    // 12. Arguments the variable datatypes need.
    e->attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    const int32_t count = e->attributes ? AttrTable(e->attributes)->Count(e->attributes) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t f = CommandArgFlags(command, i);
        if (!(f & ZTfCMDARG_VARIABLE) && (f & ZTfCMDARG_REQFORVARIABLE)
            && !(f & (ZTfCMDARG_OPTIONAL | ZTfCMDARG_VALUESET))) {
            CmdMissingArgument(command, e->attributes, i, flags);
            *code = FailPushed(e);
            return 0;
        }
    }
    // 13. A disabled command.
    if (Failed(enabled)) {
        if (MsgObjIDCode(w->message) != enabled)
            MsgObjIDSetCode(w->message, enabled);
        if (!(w->reported & 4u) && ReportAllowed(flags)) {
            Show(command, w);
            MarkCaller(4u);
        }
        *code = FailPushed(e);
        return 0;
    }
    // 14. A sub-command's class.
    if (hadEntries) {
        uint32_t below = e->cmdFlags;
        for (int32_t i = g_cmds.execTop - 1; i >= 0; --i)
            if (g_cmds.exec[i]->kind == 0) {
                below = CmdEntryClass(g_cmds.exec[i]);
                break;
            }
        w->postExecFlags &= below;
    }
    // 15. The argument dialog.
    if (!DecideDialog(e)) {
        *code = FailPushed(e);
        return 0;
    }
    return 1;
}

} // namespace

ZTresult CmdExecute(void* command, int32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w)
        return ZTe_INVALIDARG;
    CmdExecEntry* e = CkptGuard<CmdExecEntry*>(nullptr, [&] {
        auto* entry = static_cast<CmdExecEntry*>(StdAlloc(sizeof(CmdExecEntry)));
        entry->command = XObjectAddRef(command);
        return entry;
    });
    if (!e)
        return CkptLatchCode();
    // 1-2. The entry and the execution record.
    e->kind = 0;
    e->execFlags = flags;
    e->wrapper = w;
    e->firePostAfter = 0;
    e->postFire = g_refire.postFireOnce;
    g_refire.postFireOnce = 0;
    e->sandboxDepth = g_cmds.sandboxDepth;
    e->sandbox = CmdSandboxInnermost();
    e->cmdFlags = CommandFlags(command);
    if (g_cmds.nonQuiet > 0)
        e->cmdFlags &= ~ZTfCMD_QUIET;
    e->notifyBase = g_cmds.sandboxDepth > 0 ? uint32_t{CMDEV_SANDBOX} : 0u;
    const bool sandboxed = g_cmds.sandboxDepth > 0;
    // 3. Prototypes never run.
    MsgObjIDReset(w->message);
    if (w->prototype) {
        SetMessage(w, ZTe_CMD_INVALID_ON_PROTO, "CannotExecuteProto", nullptr);
        Drop(e);
        return ZTe_CMD_INVALID_ON_PROTO;
    }
    w->postExecFlags = e->cmdFlags;
    // 4. The flags.
    CmdExecEntry* top = CmdExecTop();
    CmdExecEntry* parent = top && top->kind == 0 ? top : nullptr;
    if (flags == CMDEXEC_DEFAULT) {
        flags = parent ? ((parent->execFlags & ~0x8800) | ZTfCMDEXEC_RESOLVED) : CMDEXEC_ROOT;
    } else if (parent && !(flags & ZTfCMDEXEC_RESOLVED)) {
        const char* parentName = CmdWrapperName(parent->wrapper);
        DBprintf(
            "Command \"%s\" didn't use its executed 'flags' when calling the sub-command \"%s\".\nThis can "
            "break script-based and user based dialog suppression.\n  Please bug this so \"%s\" can be "
            "fixed.\n",
            parentName, CmdWrapperName(w), parentName);
    }
    e->execFlags = flags;
    w->postExecBehavior = static_cast<uint32_t>(flags) | ZTfCMDEXEC_RESOLVED;
    // 5. Admission: sandboxes, then the post-command rule.
    ZTresult code = CmdSandboxAdmit(command, e->cmdFlags);
    if (Failed(code)) {
        if (ReportAllowed(flags))
            Show(command, w);
        Drop(e);
        return code;
    }
    if (!sandboxed && PostRuleRefused(e)) {
        DBprintf("Command Execute:  Cannot execute non-postcmd commands during refiring.\n");
        MsgObjIDSetCode(w->message, ZTe_FAILED);
        Drop(e);
        return ZTe_FAILED;
    }
    // 6. The enable test.
    const ZTresult enabled = CommandEnable(command, w->message);
    if (!sandboxed && !Failed(enabled) && (e->cmdFlags & ZTfCMD_POSTCMD) && (g_refire.post & 0x10)
        && g_cmds.nonQuiet == 0 && CommandTag(command) != CmdPostCommandTag()) {
        e->firePostAfter = 1;
        CmdPostUndoFiredLast();
    }
    // 7. Sub-command rules; the stack's room.
    if (SubCommandRefused(e)) {
        DBprintf("Command Execute:  UNDOSPECIAL commands cannot be fired as sub-commands.\n");
        SetMessage(w, ZTe_FAILED, "InvalidSubcommand", nullptr);
        if (ReportAllowed(flags))
            Show(command, w);
        Drop(e);
        return ZTe_FAILED;
    }
    if (g_cmds.execTop + 1 >= CMD_EXEC_STACK_MAX) {
        DBfail(CMDS2_SOURCE, __LINE__,
               "Command Execute:  exec stack full; command refused:", CmdWrapperName(w));
        MsgObjIDSetCode(w->message, ZTe_OUTOFBOUNDS);
        Drop(e);
        return ZTe_OUTOFBOUNDS;
    }
    const bool hadEntries = g_cmds.execTop >= 0;
    if (!((e->cmdFlags & ZTfCMD_QUIET) && !(e->cmdFlags & ZTfCMD_UNDOSPECIAL)))
        g_cmds.nonQuiet++;
    // 8-9. Remember the root, push.
    if (g_cmds.rememberNext) {
        e->rememberRoot = 1;
        g_cmds.rememberNext = 0;
    }
    CmdPush(e);
    w->execState = (e->cmdFlags & ZTfCMD_QUIET) ? 0 : 1;
    // A non-quiet command started below another entry is a sub-command from
    // its first event on.
    if (hadEntries && w->execState != 0)
        w->execState = 2;
    ZTresult ended = ZTe_OK;
    const int admitted =
        CkptGuard(-1, [&] { return AdmitPushed(e, enabled, hadEntries, sandboxed, &ended); });
    if (admitted == -1) {
        // A failure raised on the way: the entry is dropped.
        if (!Failed(MsgObjIDCode(w->message)))
            MsgObjIDSetCode(w->message, CkptLatchCode());
        return FailPushed(e);
    }
    return admitted ? Run(e) : ended;
}

// --- Running ------------------------------------------------------------------------------------

namespace {

// Ends the command: events, pop, post mode, undo suspension, release.
ZTresult End(CmdExecEntry* e, bool events);

// Resolves variable datatypes once per execution.
ZTresult ResolveDatatypes(CmdExecEntry* e)
{
    if (e->datatypesResolved)
        return ZTe_OK;
    e->datatypesResolved = 1;
    const int32_t count = e->attributes ? AttrTable(e->attributes)->Count(e->attributes) : 0;
    bool variable = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t f = CommandArgFlags(e->command, i);
        if (f & ZTfCMDARG_VARIABLE) {
            if (f & ZTfCMDARG_VALUESET)
                return ZTe_OK;
            variable = true;
        }
    }
    if (!variable)
        return ZTe_OK;
    const ZTresult code = CmdTable(e->command)->UpdateDatatypes(e->command);
    return code == ZTe_NOTIMPL ? ZTe_OK : code;
}

// Sets a failure code on the message unless it already has one.
void SetFailure(CmdWrapper* w, ZTresult code)
{
    if (Failed(code) && !Failed(MsgObjIDCode(w->message)))
        MsgObjIDSetCode(w->message, code);
}

// Step 9: the undo block round the command, or the suspension of undo.
void OpenUndo(CmdExecEntry* e, bool sandboxed)
{
    const uint32_t f = e->cmdFlags;
    const bool model = (f & ZTfCMD_MODEL) != 0;
    const bool undoable = model && (f & ZTfCMD_UNDO);
    if (!model || undoable) {
        if (sandboxed || (f & kNoUndoRecord) || CmdUndoSuspended())
            return;
        uint32_t recordFlags = f;
        if (!(g_refire.post & 0x10))
            recordFlags &= ~0x2000u;
        else if (!(recordFlags & 0x2000u) && g_refire.extraUndo
                 && CommandTag(e->command) == CmdPostCommandTag()) {
            recordFlags |= 0x2000u;
            g_refire.extraUndo = 0;
        }
        CmdUndoRecord* r = CmdUndoRecordNew(CmdWrapperName(e->wrapper), recordFlags);
        if (r && CmdUndoBlockBegin(r))
            e->undo = r;
        return;
    }
    if (CmdUndoSuspended())
        return;
    // A model change that cannot be undone: no undo step survives it.
    for (int32_t i = g_cmds.execTop - 1; i >= 0; --i) {
        CmdExecEntry* b = g_cmds.exec[i];
        if (b->kind == 1)
            CmdBlockOf(b->block)->undo = nullptr;
        if (b->undo && !(b->cmdFlags & kNoUndoRecord)) {
            UndoBlockAbort(0);
            b->undo = nullptr;
        }
    }
    while (UndoSysState() & UNDO_COMPLETE)
        UndoBlockAbort(0);
    UndoSysClear();
    UndoSuspendBegin();
    g_cmds.suspended++;
}

// Closing the undo block after the run.
void CloseUndo(CmdExecEntry* e, bool success, bool sandboxed)
{
    const uint32_t f = e->cmdFlags;
    const bool open = e->undo != nullptr;
    e->undo = nullptr;
    if (!success) {
        if (open && !sandboxed && !CmdUndoSuspended() && !(f & kNoUndoRecord))
            UndoBlockAbort(1);
        else if (open)
            UndoBlockAbort(0);
        return;
    }
    if (!((f & kNoUndoRecord) || sandboxed)) {
        if (!(f & ZTfCMD_MODEL)) {
            if (open) {
                if (!UndoBlockIsEmpty())
                    DBfail(CMDS2_SOURCE, __LINE__,
                           "UI command performing undo actions:", CmdWrapperName(e->wrapper));
                UndoBlockAbort(0);
            }
        } else {
            if (g_refire.post == 0x11)
                CmdPostModelSucceeded();
            if (open) {
                if (f & ZTfCMD_UNDO)
                    UndoBlockEnd();
                else
                    UndoBlockAbort(0);
            }
        }
    } else if (open) {
        UndoBlockAbort(0);
    }
    CmdExecEntry* below = CmdExecBelowTop();
    if (below && below->kind == 1)
        CmdBlockOf(below->block)->subExecs++;
}

// Closes blocks the command left open, and checks selection batches.
void CloseLeftOpen(CmdExecEntry* e)
{
    while (CmdExecTop() && CmdExecTop() != e && CmdExecTop()->kind == 1) {
        DBfail(CMDS2_SOURCE, __LINE__,
               "WCmd_Execute() ERROR:  Command block created during command execution not closed.  "
               "Automatically rebalanced.",
               CmdWrapperName(e->wrapper));
        if (Failed(CmdBlockEnd()))
            break;
    }
    if (CmdSelTestBatch())
        DBfail(CMDS2_SOURCE, __LINE__, "ERROR:  Batch selection left active.", "");
}

// The part of the run inside the checkpoint frame; answers false when the
// command failed before its own execute (the failure is on the message).
bool RunBody(CmdExecEntry* e, bool sandboxed, bool* again)
{
    CmdWrapper* w = e->wrapper;
    void* command = e->command;
    *again = false;
    // 1-2.
    MsgObjIDReset(w->message);
    ZTresult code = ResolveDatatypes(e);
    if (Failed(code)) {
        SetFailure(w, code);
        return false;
    }
    // 3. The non-undoable confirmation.
    if ((w->postExecFlags & ZTfCMD_MODEL) && !(w->postExecFlags & ZTfCMD_UNDO) && w->execState != 2) {
        const MsgArg name = MsgArgText(CommandUserName(command));
        const ZTresult answer = CompStandardMessageComposeTyped(
            "@command.system@NonUndoableTitle@", CommandHelp(command), 0x5000033, "command.system",
            "NonUndoableBody", 0, nullptr, &name, 1);
        if (answer == kAnswerNo) {
            SetMessage(w, ZTe_ABORT, "UserAbortNonUndoable", nullptr);
            return false;
        }
    }
    // 4. Interaction.
    if (e->execFlags & (ZTfCMDEXEC_DIALOGS | ZTfCMDEXEC_ARGDIALOG)) {
        code = CmdTable(command)->Interact(command);
        if (Failed(code) && code != ZTe_NOTIMPL)
            SetFailure(w, code);
        if (Failed(MsgObjIDCode(w->message))) {
            ReportResult(e);
            return false;
        }
    }
    // 5-6. The dialog decision again (no dialog can be shown).
    if (!DecideDialog(e))
        return false;
    // 7. The second interaction step.
    code = CmdTable(command)->PostInteract(command);
    if (Failed(code) && code != ZTe_NOTIMPL)
        SetFailure(w, code);
    if (Failed(MsgObjIDCode(w->message))) {
        ReportResult(e);
        return false;
    }
    // 8. Refresh the flags.
    e->cmdFlags = (e->cmdFlags & kFlagKeepMask) | (CommandFlags(command) & ~kFlagKeepMask);
    if (w->execState != 2)
        w->execState = (e->cmdFlags & ZTfCMD_QUIET) ? 0 : 1;
    // 9-10. Undo; post mode's pending work.
    OpenUndo(e, sandboxed);
    if (!sandboxed && (e->cmdFlags & ZTfCMD_UNDO))
        CmdPostApplyPending();
    // 11. The command's own execute.
    w->postExecFlags = e->cmdFlags;
    w->reported = 0;
    g_refire.commandRan = 1;
    code = CmdTable(w->wrapped)
               ->Execute(w->wrapped, (e->execFlags & ~ZTfCMDEXEC_PREFIXED) | ZTfCMDEXEC_RESOLVED);
    if (code != ZTe_NOTIMPL)
        SetFailure(w, code);
    // 12. What the command left behind.
    CmdSandboxBalance(e, CmdWrapperName(w));
    CloseLeftOpen(e);
    // 13. Class merge.
    e->cmdFlags = (e->cmdFlags & ~kClassBits) | (CmdClassMerge(w->postExecFlags) & kClassBits);
    w->postExecFlags = e->cmdFlags;
    // 14. Repeatable marks.
    const uint32_t f = e->cmdFlags;
    if (!sandboxed && !CmdUndoSuspended() && !(f & (ZTfCMD_UNDOSPECIAL | ZTfCMD_QUIET | ZTfCMD_UI))
        && !(f & kRepeatable)) {
        if (e->undo)
            e->undo->repeatable = 0;
        if (g_cmds.nonQuiet > 1)
            for (int32_t i = 0; i < g_cmds.execTop; ++i)
                if (g_cmds.exec[i]->undo)
                    g_cmds.exec[i]->undo->repeatable = 0;
    }
    // 15-16.
    const bool success = !Failed(MsgObjIDCode(w->message));
    CloseUndo(e, success, sandboxed);
    ReportResult(e);
    // 17. A failure after a wanted dialog would show the dialog again; no
    // dialog can be shown, so the command ends at once.
    if (!success && e->dialogWanted)
        *again = true;
    return true;
}

ZTresult Run(CmdExecEntry* e)
{
    CmdWrapper* w = e->wrapper;
    const bool sandboxed = e->sandboxDepth > 0;
    bool again = false;
    bool ran = false;
    const int ok = CkptGuard(0, [&] {
        ran = RunBody(e, sandboxed, &again);
        return 1;
    });
    if (!ok) {
        // A failure raised while running.
        SetFailure(w, CkptLatchCode());
        if (e->undo) {
            e->undo = nullptr;
            UndoBlockAbort(!sandboxed && !CmdUndoSuspended() ? 1 : 0);
        }
        while (CmdExecTop() && CmdExecTop() != e && CmdExecTop()->kind == 1)
            if (Failed(CmdBlockEnd()))
                break;
        CkptGuard(0, [&] {
            ReportResult(e);
            return 1;
        });
        return FailPushed(e);
    }
    if (!ran)
        return FailPushed(e);
    if (again) {
        // Popped and released without the end events.
        const ZTresult code = MsgObjIDCode(w->message);
        PopEntry(e);
        CmdEntryRelease(e);
        return code;
    }
    return End(e, true);
}

// --- Ending -----------------------------------------------------------------------------------------

ZTresult End(CmdExecEntry* e, bool)
{
    CmdWrapper* w = e->wrapper;
    const ZTresult code = MsgObjIDCode(w->message);
    const bool success = !Failed(code);
    const bool sandboxed = e->sandboxDepth > 0;
    const uint32_t f = e->cmdFlags;
    if (success)
        w->entry->execCount++;
    SendPhase(e, success ? CMDEV_SUCCEEDED : CMDEV_FAILED);
    PopEntry(e);
    if (!sandboxed) {
        if (f & ZTfCMD_UNDOSPECIAL) {
            if (g_refire.pendingFire) {
                g_refire.pendingFire = 0;
                CmdPostFire(false);
            }
        } else if ((f & ZTfCMD_MODEL) && !(f & (ZTfCMD_UNDO | ZTfCMD_QUIET)) && g_cmds.execTop < 0) {
            UndoSysClear();
        }
    }
    if (success && e->firePostAfter)
        CmdPostFire(true);
    if (g_cmds.nonQuiet == 0 && !sandboxed) {
        g_refire.commandRan = 0;
        CmdRefireDeferredEnd();
    }
    if (e->rememberRoot) {
        if (g_cmds.justExecutedRoot)
            XObjectRelease(g_cmds.justExecutedRoot);
        g_cmds.justExecutedRoot = XObjectAddRef(e->command);
    }
    uint32_t last = e->notifyBase;
    if (!(f & (ZTfCMD_UNDOSPECIAL | ZTfCMD_QUIET | ZTfCMD_UI)))
        last += CMDEV_ENDED;
    CmdGlobalNotify(last, e->command);
    CmdEntryRelease(e);
    if (g_cmds.execTop < 0 && g_cmds.suspended > 0) {
        while (g_cmds.suspended > 0) {
            UndoSuspendEnd();
            g_cmds.suspended--;
        }
    }
    return code;
}

} // namespace

ZTresult CmdPushCommandEntry(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w)
        return ZTe_INVALIDARG;
    if (g_cmds.execTop + 1 >= CMD_EXEC_STACK_MAX)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        auto* e = static_cast<CmdExecEntry*>(StdAlloc(sizeof(CmdExecEntry)));
        e->command = XObjectAddRef(command);
        e->wrapper = w;
        e->cmdFlags = CommandFlags(command);
        e->execFlags = CMDEXEC_ROOT;
        CmdPush(e);
        if (!(e->cmdFlags & ZTfCMD_QUIET))
            g_cmds.nonQuiet++;
        w->execState = (e->cmdFlags & ZTfCMD_QUIET) ? 0 : 1;
        return ZTe_OK;
    });
}

void CmdExecTeardown()
{
    while (g_cmds.execTop >= 0) {
        CmdExecEntry* e = g_cmds.exec[g_cmds.execTop];
        g_cmds.exec[g_cmds.execTop--] = nullptr;
        CmdEntryRelease(e);
    }
    g_cmds.nonQuiet = 0;
    while (g_cmds.suspended > 0) {
        UndoSuspendEnd();
        g_cmds.suspended--;
    }
    if (g_cmds.justExecutedRoot)
        XObjectRelease(g_cmds.justExecutedRoot);
    g_cmds.justExecutedRoot = nullptr;
    g_cmds.rememberNext = 0;
    CmdSandboxTeardown();
    CmdRefireTeardown();
}

// --- Entry points ----------------------------------------------------------------------------------

ZTresult CmdSysExecute(void* command, int32_t flags)
{
    return command ? CmdTable(command)->Execute(command, flags) : ZTe_INVALIDARG;
}

namespace {

ZTresult ExecuteList(uint16_t tag, const char* name, int32_t flags, bool named, va_list list)
{
    void* command = nullptr;
    const ZTresult spawned = CmdSpawnByTag(tag, tag ? nullptr : name, &command);
    if (Failed(spawned))
        return spawned;
    ZTresult code =
        named ? CmdSysParseNamedArgListV(command, flags, list) : CmdSysParseArgListV(command, flags, list);
    if (!Failed(code))
        code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}

} // namespace

ZTresult CmdSysExecuteNamedArgList(uint16_t tag, const char* name, int32_t flags, ...)
{
    va_list list;
    va_start(list, flags);
    const ZTresult code = ExecuteList(tag, name, flags, true, list);
    va_end(list);
    return code;
}

ZTresult CmdSysExecuteArgList(uint16_t tag, const char* name, int32_t flags, ...)
{
    va_list list;
    va_start(list, flags);
    const ZTresult code = ExecuteList(tag, name, flags, false, list);
    va_end(list);
    return code;
}

ZTresult CmdSysExecuteArgString(int32_t flags, uint16_t tag, const char* text)
{
    const char* p = CmdSkipSpace(text ? text : "");
    if (tag == 0 && CmdIsImplicitScript(p))
        return CmdSysExecuteImplicitScript(p, flags);
    void* command = nullptr;
    const char* args = nullptr;
    flags = CmdResolveFlags(flags);
    ZTresult code = CmdSpawnLine(tag, p, &flags, &command, &args);
    if (Failed(code))
        return code;
    int32_t marked = -1;
    CmdQueryMark mark;
    if (args && *args) {
        code = CmdParseArgs(command, flags, args);
        if (!Failed(code)) {
            const ZTresult found = CmdFindQueryMark(command, args, &marked, &mark);
            if (found == ZTe_CMD_NO_QUERY_MARKED)
                marked = -1;
            else if (Failed(found))
                code = found;
        }
    }
    if (!Failed(code) && marked >= 0 && mark.kind == CMDQUERY_PLAIN)
        code = ZTe_CMD_REQUIRES_USER_INTERACTION; // no picker opens headless
    if (!Failed(code))
        code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}

ZTresult CmdSpawnLine(uint16_t tag, const char* text, int32_t* flags, void** command, const char** args)
{
    bool ended = false;
    const char* rest = CmdReadPrefixes(text, flags, &ended);
    if (ended)
        rest = text;
    const ZTresult code = CmdSpawnByTag(tag, tag ? nullptr : rest, command);
    if (Failed(code)) {
        if (*flags & ZTfCMDEXEC_REPORT_SPAWN) {
            const MsgArg arg = MsgArgText(text);
            g_cmds.dialogsSuppressed++; // the dialog check stays quiet meanwhile
            CompStandardMessageComposeTyped("@chist.view@UnknownCommand@", nullptr, code, "chist.view",
                                            "UnknownCommandBody", 0, nullptr, &arg, 1);
            g_cmds.dialogsSuppressed--;
        }
        return code;
    }
    if (tag) {
        *args = CmdSkipSpace(rest);
    } else {
        const char* q = CmdSkipSpace(rest);
        while (*q && !CmdIsSpace(*q))
            ++q;
        *args = CmdSkipSpace(q);
    }
    return ZTe_OK;
}

ZTresult CmdSysExecuteSpecial(int32_t, void* command, int32_t index)
{
    if (!command)
        return ZTe_INVALIDARG;
    if (index < 0)
        return ZTe_OUTOFBOUNDS;
    return ZTe_CMD_REQUIRES_USER_INTERACTION; // no picker opens headless
}

int32_t CmdSysExecFlagsAsPrefixString(int32_t flags, char* buffer)
{
    if (!buffer)
        return 0;
    char* p = buffer;
    *p = 0;
    if (flags & ZTfCMDEXEC_ARGDIALOG)
        *p++ = '?';
    if (flags & ZTfCMDEXEC_PREFIXED) {
        if (flags & ZTfCMDEXEC_SILENT_DEEP) {
            *p++ = '!';
            *p++ = '!';
        } else if (!(flags & (ZTfCMDEXEC_REPORT | ZTfCMDEXEC_DIALOGS))) {
            *p++ = '!';
        }
        if (flags & ZTfCMDEXEC_REPORT_DEEP) {
            *p++ = '+';
            *p++ = '+';
        } else if ((flags & ZTfCMDEXEC_REPORT) && (flags & ZTfCMDEXEC_DIALOGS)) {
            *p++ = '+';
        }
    }
    *p = 0;
    return 0;
}

int32_t CmdSysIsGlobalInteractionOK(void)
{
    if (WManIsHeadless())
        return 0;
    CmdExecEntry* top = CmdExecTop();
    return !top || (top->execFlags & (ZTfCMDEXEC_DIALOGS | ZTfCMDEXEC_ARGDIALOG)) ? 1 : 0;
}

// --- Stack readers ------------------------------------------------------------------------------------

int32_t CmdSysCurrentExecDepth(void)
{
    return g_cmds.execTop;
}

namespace {

CmdExecEntry* EntryAt(int32_t depth)
{
    return depth >= 0 && depth <= g_cmds.execTop ? g_cmds.exec[depth] : nullptr;
}

} // namespace

void* CmdSysExecStackCommand(int32_t depth)
{
    CmdExecEntry* e = EntryAt(depth);
    return e && e->kind == 0 ? e->command : nullptr;
}

int32_t CmdSysExecEntryType(int32_t depth)
{
    CmdExecEntry* e = EntryAt(depth);
    return !e ? 0 : e->kind == 0 ? 1 : e->kind == 1 ? 2 : 0;
}

const char* CmdSysExecEntryName(int32_t depth)
{
    CmdExecEntry* e = EntryAt(depth);
    if (!e)
        return nullptr;
    return e->kind == 0 ? CommandName(e->command) : CmdBlockOf(e->block)->name;
}

const char* CmdSysExecEntryUserName(int32_t depth)
{
    CmdExecEntry* e = EntryAt(depth);
    if (!e)
        return nullptr;
    return e->kind == 0 ? CommandUserName(e->command) : CmdBlockOf(e->block)->name;
}

char* CmdSysExecEntryAsArgString(int32_t depth, char* buffer, int32_t length)
{
    CmdExecEntry* e = EntryAt(depth);
    if (!e || e->kind != 0)
        return nullptr;
    return CmdSysArgsAsString(e->command, buffer, length, 1);
}

int32_t CmdSysSetExecError(void* command, ZTresult code, const char* text1, const char* text2)
{
    const char* name = "(unknown)";
    for (int32_t i = 0; i <= g_cmds.execTop; ++i)
        if (g_cmds.exec[i]->kind == 0
            && (g_cmds.exec[i]->command == command || g_cmds.exec[i]->wrapper->wrapped == command)) {
            name = CmdWrapperName(g_cmds.exec[i]->wrapper);
            break;
        }
    DBprintf("CmdSysSetExecError() ERROR:  Command \"%s\" is still using this legacy function!\n", name);
    DBprintf("   ---  %s\n", text1 ? text1 : "(null)");
    DBprintf("   ---  %s\n", text2 ? text2 : "(null)");
    void* message = command ? CommandMessage(command) : nullptr;
    if (message) {
        MsgObjIDSetCode(message, code);
        MsgObjIDSetMessage(message, "command.legacy", "default", 0);
        MsgObjIDSetArgumentString(message, 1, text1 ? text1 : "");
        MsgObjIDSetArgumentString(message, 2, text2 ? text2 : "");
        CmdRelease(message);
    }
    return 0;
}

void* CmdSysSpawnFromCommand(void* command)
{
    void* copy = nullptr;
    return Failed(CmdSysSpawnFromCommandAlt(command, &copy)) ? nullptr : copy;
}

int32_t CmdSysGroupSelCmds(void)
{
    return g_cmds.groupSelCmds;
}

void CmdSysSetGroupSelCmds(int32_t on)
{
    g_cmds.groupSelCmds = on ? 1 : 0;
}
