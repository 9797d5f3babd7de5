// cmds2_refire.cpp -- refire and post mode: re-running a command while the
// user drags or edits without one undo step per change.
//
// Refire remembers the first root-level command (or block) after
// CmdSysRefireBegin; each later run of the same command first undoes the
// previous one. Post mode re-fires a post command after every post command
// round; its state is saved in the undo history (two state-saving steps),
// so undo and redo across its begin or end give it back as it was.
//
// Sections: refire; post mode state steps; post mode.
#include <string.h>

#include <vantor/cmds2exec.h>
#include <vantor/command.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

CmdRefireState g_refire;

namespace {

constexpr uint32_t kModelClass = ZTfCMD_MODEL | ZTfCMD_UNDO | ZTfCMD_UNDOSPECIAL;

void RefireClear()
{
    StringFree(g_refire.block);
    g_refire.block = nullptr;
    if (g_refire.command)
        CmdRelease(g_refire.command);
    g_refire.command = nullptr;
    g_refire.state = CMDREFIRE_NONE;
    g_refire.skip = 0;
    g_refire.undoNeeded = 0;
    g_refire.deferredEnd = 0;
}

void RefireEndNow()
{
    RefireClear();
    CmdGlobalNotify(CMDEV_REFIRE_ENDED, nullptr);
}

} // namespace

// --- Refire ------------------------------------------------------------------------------------

bool CmdRefireTest(CmdExecEntry* entry)
{
    const uint32_t cls = entry->kind == 1 ? CmdEntryClass(entry) : entry->cmdFlags;
    const bool noModel = !(cls & kModelClass);
    const CmdExecEntry* bottom = g_cmds.exec[0];
    const bool post = (cls & ZTfCMD_POSTCMD) || (bottom && (CmdEntryClass(bottom) & ZTfCMD_POSTCMD));
    if ((g_refire.post & 0x10) && !post && !noModel) {
        // A model change outside the post commands ends post mode.
        if (g_refire.endFn)
            g_refire.endFn(g_refire.endData);
        g_refire.endFn = nullptr;
        if (g_refire.steps.empty())
            CmdPostAbandonBranches();
        g_refire.branches.clear();
        g_refire.applyMode = 2;
    }
    if (g_refire.state == CMDREFIRE_NONE)
        return true;
    if (noModel) {
        g_refire.skip = 1;
        return true;
    }
    g_refire.skip = 0;
    const int32_t depth = g_cmds.nonQuiet;
    if (g_refire.state == CMDREFIRE_BEGUN) {
        if (depth == 0)
            return true;
        if (depth != 1) {
            DBprintf("CmdSys_RefireTest():  Sub-commands cannot create refiring blocks\n");
            return false;
        }
        if (entry->kind == 1) {
            g_refire.block = StringCopy(CmdBlockOf(entry->block)->name);
            g_refire.state = CMDREFIRE_BLOCK;
            return true;
        }
        void* copy = CmdSysSpawnFromCommand(entry->command);
        if (!copy) {
            DBfail(CMDS2_SOURCE, __LINE__, "CmdSys_RefireTest():  Error spawning refire command.", "");
            RefireClear();
            return false;
        }
        g_refire.command = copy;
        g_refire.state = CMDREFIRE_COMMAND;
        return true;
    }
    if (depth != 1)
        return true;
    if (g_refire.state == CMDREFIRE_COMMAND) {
        if (entry->kind == 1 || CommandTag(entry->command) != CommandTag(g_refire.command)
            || !(entry->cmdFlags & ZTfCMD_UNDO) || CmdUndoSuspended())
            return true;
    } else {
        const char* name = entry->kind == 1 ? CmdBlockOf(entry->block)->name : nullptr;
        if (entry->kind != 1 || !name || !g_refire.block || CIstrcmp(name, g_refire.block, 1) != 0)
            return true;
    }
    if (!g_refire.undoNeeded)
        return true;
    CmdGlobalNotify(CMDEV_REFIRE_STEP, nullptr);
    UndoSysUndo(1);
    if (g_refire.post & 0x10) {
        g_refire.restarts--;
        int32_t sum = g_refire.restarts;
        for (int32_t c : g_refire.steps)
            sum += c;
        if (sum == 0) {
            g_refire.applyMode = 1;
            g_refire.post = 0x10;
        }
    }
    return true;
}

void CmdRefireBookkeeping(uint32_t cls)
{
    if (g_refire.state == CMDREFIRE_NONE)
        return;
    if (!g_refire.skip)
        g_refire.undoNeeded = (cls & ZTfCMD_MODEL) && (cls & ZTfCMD_UNDO) ? 1 : 0;
    else if (cls & ZTfCMD_MODEL)
        g_refire.undoNeeded = 1;
}

void CmdRefireDeferredEnd()
{
    if (g_refire.deferredEnd && g_cmds.nonQuiet == 0 && g_cmds.sandboxDepth == 0) {
        g_refire.deferredEnd = 0;
        if (g_refire.state != CMDREFIRE_NONE)
            RefireEndNow();
    }
}

ZTresult CmdSysRefireBegin(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_cmds.nonQuiet != 0) {
        DBprintf("RefireBegin():  ERROR - Refiring can only be initiated from a root-level block\n");
        return ZTe_CMD_ILLEGAL_REFIRE_BEGIN;
    }
    if (g_refire.state != CMDREFIRE_NONE)
        return ZTe_CMD_ALREADY_REFIRING;
    g_refire.state = CMDREFIRE_BEGUN;
    CmdGlobalNotify(CMDEV_REFIRE_BEGAN, nullptr);
    return ZTe_OK;
}

ZTresult CmdSysRefireEnd(void)
{
    if (g_refire.commandRan && g_cmds.execTop >= 0) {
        g_refire.deferredEnd = 1;
        return ZTe_OK;
    }
    if (g_cmds.nonQuiet != 0) {
        DBprintf("RefireEnd():  ERROR - Refiring can only be ended from a root-level block\n");
        return ZTe_CMD_ILLEGAL_REFIRE_END;
    }
    if (g_refire.state == CMDREFIRE_NONE) {
        DBprintf("RefireEnd():  ERROR - No refire block currently active; nothing to do\n");
        return ZTe_CMD_ILLEGAL_REFIRE_END;
    }
    RefireEndNow();
    return ZTe_OK;
}

int32_t CmdSysRefireState(void)
{
    return g_refire.state;
}

void* CmdSysRefireCmd(void)
{
    return g_refire.state == CMDREFIRE_COMMAND ? g_refire.command : nullptr;
}

const char* CmdSysRefireBlock(void)
{
    return g_refire.state == CMDREFIRE_BLOCK ? g_refire.block : nullptr;
}

int32_t CmdSysRefireTest(void)
{
    return g_cmds.nonQuiet == 0 ? 1 : 0;
}

// --- Post mode state steps ---------------------------------------------------------------------------

namespace {

// What post mode is, saved by the state steps in the undo history. The
// step's action swaps it with the live state: applying, undoing and redoing
// are the same swap.
struct PostSnapshot
{
    int32_t post;
    void* command; // one reference, or null
    CmdPostModeEndFn endFn;
    void* endData;
    int32_t restarts;
    int32_t position;
    std::vector<int32_t> steps;
};

int32_t s_snapshots = 0; // state steps alive in the undo history

PostSnapshot* TakeSnapshot(int32_t post)
{
    auto* s = new PostSnapshot();
    ++s_snapshots;
    s->post = post;
    s->command = g_refire.postCommand ? XObjectAddRef(g_refire.postCommand) : nullptr;
    s->endFn = g_refire.endFn;
    s->endData = g_refire.endData;
    s->restarts = g_refire.restarts;
    s->position = g_refire.position;
    s->steps = g_refire.steps;
    return s;
}

void SwapSnapshot(void* data, int32_t, void*)
{
    auto* s = static_cast<PostSnapshot*>(data);
    const bool wasActive = (g_refire.post & 0x10) != 0;
    std::swap(s->post, g_refire.post);
    std::swap(s->command, g_refire.postCommand);
    std::swap(s->endFn, g_refire.endFn);
    std::swap(s->endData, g_refire.endData);
    std::swap(s->restarts, g_refire.restarts);
    std::swap(s->position, g_refire.position);
    std::swap(s->steps, g_refire.steps);
    g_refire.fired = 0;
    if (!wasActive && (g_refire.post & 0x10) && (UndoSysState() & UNDO_UNDOING))
        CmdGlobalNotify(CMDEV_POSTMODE_BEGAN, nullptr);
}

void FreeSnapshot(void* data, int32_t)
{
    auto* s = static_cast<PostSnapshot*>(data);
    if (s->command)
        XObjectRelease(s->command);
    delete s;
    --s_snapshots;
}

// Hands a state step to the undo system: 1 the begin step (0x11), 2 the
// end step (0).
void ApplyStep(int32_t mode)
{
    CkptGuard(0, [&] {
        PostSnapshot* s = TakeSnapshot(mode == 1 ? 0x11 : 0);
        if (mode == 2) {
            if (s->command)
                XObjectRelease(s->command);
            s->command = nullptr;
            s->endFn = nullptr;
            s->endData = nullptr;
            s->steps.clear();
            s->position = 0;
            s->restarts = 0;
        }
        UndoApplyPending(mode, SwapSnapshot, s, FreeSnapshot);
        return 1;
    });
}

// Records a round of firings (restart and the first step of the end).
void RecordRound()
{
    if (g_refire.position < 1)
        g_refire.steps.clear();
    else if (static_cast<size_t>(g_refire.position) < g_refire.steps.size())
        g_refire.steps.resize(static_cast<size_t>(g_refire.position));
    g_refire.position = static_cast<int32_t>(g_refire.steps.size());
    if (g_refire.restarts > 0) {
        g_refire.steps.push_back(g_refire.restarts);
        g_refire.position++;
    }
    g_refire.restarts = 0;
    g_refire.fired = 0;
    if (g_refire.steps.empty())
        CmdPostAbandonBranches();
    g_refire.branches.clear();
}

void ResetPostItems()
{
    g_refire.steps.clear();
    g_refire.position = 0;
    CmdPostAbandonBranches();
    g_refire.branches.clear();
    g_refire.restarts = 0;
    g_refire.fired = 0;
    g_refire.pendingFire = 0;
    g_refire.extraUndo = 0;
    if (g_refire.postCommand)
        XObjectRelease(g_refire.postCommand);
    g_refire.postCommand = nullptr;
    g_refire.endFn = nullptr;
    g_refire.endData = nullptr;
}

} // namespace

void CmdPostAbandonBranches()
{
    for (UndoEntry* b : g_refire.branches)
        if (b)
            UndoBranchAbandon(b);
    g_refire.branches.clear();
}

void CmdPostApplyPending()
{
    if (g_refire.applyMode != 1 && g_refire.applyMode != 2)
        return;
    const int32_t mode = g_refire.applyMode;
    g_refire.applyMode = 0;
    UndoVirtualSafe();
    ApplyStep(mode);
}

void CmdPostModelSucceeded()
{
    g_refire.post = 0x10;
    if (g_refire.steps.empty()) {
        CmdPostAbandonBranches();
        g_refire.branches.clear();
    }
}

uint16_t CmdPostCommandTag()
{
    return g_refire.postCommand ? CommandTag(g_refire.postCommand) : 0;
}

void CmdPostUndoFiredLast()
{
    if (g_cmds.nonQuiet == 0 && (g_refire.post & 0x10) && g_refire.fired) {
        CmdGlobalNotify(CMDEV_POST_UNDONE, nullptr);
        UndoSysUndo(1);
        g_refire.fired = 0;
    }
}

void CmdPostFire(bool counted)
{
    if (counted && (!(g_refire.post & 0x10) || g_refire.fired))
        return;
    void* copy = g_refire.postCommand ? CmdSysSpawnFromCommand(g_refire.postCommand) : nullptr;
    if (!copy) {
        DBfail(CMDS2_SOURCE, __LINE__, "CmdPostMode_FirePost():  Unable to spawn post command for firing.",
               "");
    } else {
        g_refire.postFireOnce = 1;
        const ZTresult code = CmdSysExecute(copy, CMDEXEC_DEFAULT);
        g_refire.postFireOnce = 0;
        if (ZT_FAILED(code))
            DBfail(CMDS2_SOURCE, __LINE__, "CmdPostMode_FirePost():  Execution of post command failed.", "");
        CmdRelease(copy);
    }
    if (counted) {
        g_refire.fired = 1;
        g_refire.restarts++;
    }
}

void CmdRefireTeardown()
{
    // The state steps hold commands: the history goes before the objects.
    if (s_snapshots > 0)
        UndoSysClear();
    RefireClear();
    ResetPostItems();
    g_refire.post = 0;
    g_refire.applyMode = 0;
    g_refire.commandRan = 0;
    g_refire.postFireOnce = 0;
    g_refire.branchTaken = 0;
    g_refire.selGroup = 0;
    g_refire.steps.shrink_to_fit();
    g_refire.branches.shrink_to_fit();
}

// --- Post mode ---------------------------------------------------------------------------------------

namespace {

ZTresult Begin(void* command, const char* args, CmdPostModeEndFn end, void* endData)
{
    g_refire.postCommand = command;
    g_refire.post = 0x10;
    g_refire.applyMode = 1;
    // The end function is kept (and the event sent) with or without text.
    g_refire.endFn = end;
    g_refire.endData = endData;
    if (args) {
        const ZTresult code = CmdParseArgs(command, CmdResolveFlags(CMDEXEC_DEFAULT), args);
        if (ZT_FAILED(code)) {
            DBprintf("CmdPostBeginMode():  Error parsing arguments for post command.\n");
            return code;
        }
    }
    CmdGlobalNotify(CMDEV_POSTMODE_BEGAN, nullptr);
    return ZTe_OK;
}

bool AtRoot()
{
    if (g_cmds.nonQuiet == 0)
        return true;
    DBfail(CMDS2_SOURCE, __LINE__,
           "SCmd_PostModeBegin():  ERROR - Post mode can only be started from a root-level block\n", "");
    return false;
}

} // namespace

ZTresult CmdSysPostModeBegin(const char* name, uint16_t tag, const char* args, CmdPostModeEndFn end,
                             void* endData)
{
    if (!AtRoot())
        return ZTe_FAILED;
    ResetPostItems();
    void* command = nullptr;
    if (ZT_FAILED(CmdSpawnByTag(tag, tag ? nullptr : name, &command))) {
        DBfail(CMDS2_SOURCE, __LINE__, "CmdPostBeginMode():  Error spawning post command.", "");
        return ZTe_FAILED;
    }
    if (args && !tag) {
        // The argument text follows the command name.
        const char* p = CmdSkipSpace(args);
        const char* n = CmdSkipSpace(name);
        const size_t length = strlen(n);
        if (length && strncmp(p, n, length) == 0)
            args = CmdSkipSpace(p + length);
    }
    return Begin(command, args, end, endData);
}

ZTresult CmdSysPostModeBeginObj(void* command, CmdPostModeEndFn end, void* endData)
{
    if (!AtRoot())
        return ZTe_FAILED;
    ResetPostItems();
    void* copy = command ? CmdSysSpawnFromCommand(command) : nullptr;
    if (!copy) {
        DBfail(CMDS2_SOURCE, __LINE__, "CmdPostBeginMode():  Error spawning post command.", "");
        return ZTe_FAILED;
    }
    return Begin(copy, nullptr, end, endData);
}

ZTresult CmdSysPostModeEnd(void)
{
    if (!(g_refire.post & 0x10))
        return ZTe_OK;
    RecordRound();
    const int32_t state = UndoSysState();
    if ((state & UNDO_COMPLETE) && !(state & UNDO_SUSPENDED)) {
        ApplyStep(2);
    } else if (!(state & UNDO_SUSPENDED)) {
        DBfail(CMDS2_SOURCE, __LINE__, "WARN:", "CmdPostModeEnd called outside of undo block");
    }
    return ZTe_OK;
}

int32_t CmdSysPostModeState(void)
{
    return (g_refire.post & 0x10) ? 1 : 0;
}

int32_t CmdSysPostModeCmdNum(void)
{
    return g_refire.restarts;
}

int32_t CmdSysPostModeUndoable(void)
{
    return (g_refire.post & 0x10) && g_refire.fired ? 1 : 0;
}

ZTresult CmdSysPostModeRestart(void)
{
    if (!(g_refire.post & 0x10))
        return ZTe_FAILED;
    RecordRound();
    CmdGlobalNotify(CMDEV_POSTMODE_RESTART, nullptr);
    return ZTe_OK;
}

void CmdSysPostModeSetExtraUndo(void)
{
    g_refire.extraUndo = 1;
}
