// cmds2_block.cpp -- command blocks: a named group of commands on the exec
// stack that becomes one undo step; and the repair at the top of each
// main-loop cycle (blocks and entries left behind).
#include <stdio.h>
#include <string.h>

#include <vantor/cmds2exec.h>
#include <vantor/command.h>
#include <vantor/comp.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

constexpr uint32_t kNoDoneEvent = ZTfCMD_UNDOSPECIAL | ZTfCMD_QUIET | ZTfCMD_UI;

void FreeRecordArm(void* record)
{
    auto* b = static_cast<CmdBlockRecord*>(record);
    StringFree(b->name);
    FreeHeap(b, sizeof(CmdBlockRecord));
}

// A new "commandblock" object (its interface, one reference).
void* BlockCreate(const char* name, uint32_t flags)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* b = static_cast<CmdBlockRecord*>(StdAlloc(sizeof(CmdBlockRecord)));
        CkptArm1(0, FreeRecordArm, b);
        b->name = StringCopy(name);
        b->flags = flags;
        if (flags & ZTfBLOCK_SANDBOX)
            b->postExecFlags = ZTfCMD_SANDBOX;
        else if (flags & ZTfBLOCK_UI)
            b->postExecFlags = ZTfCMD_UI;
        else
            b->postExecFlags = ZTfCMD_MODEL | ZTfCMD_UNDO;
        if (flags & ZTfBLOCK_POSTCMD)
            b->postExecFlags |= ZTfCMD_POSTCMD;
        void* block = XObjectAllocate("commandblock", b, g_cmdGuids.commandBlock);
        if (!block)
            CkptRecover(ZTe_FAILED);
        return block;
    });
}

} // namespace

CmdBlockRecord* CmdBlockOf(void* block)
{
    return block ? static_cast<CmdBlockRecord*>(XObjectPtr(block)) : nullptr;
}

ZTresult CmdSysBlockBegin(const char* name, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name) {
        DBprintf("BlockBegin():  NULL block names are illegal.\n");
        return ZTe_FAILED;
    }
    const bool sandboxed = g_cmds.sandboxDepth > 0;
    if (!sandboxed && (flags & ZTfBLOCK_SANDBOX)) {
        DBprintf("BlockBegin():  Cannot create sandboxed block \"%s\" without a sandbox.\n", name);
        return ZTe_CMD_SANDBOX_NOT_COMPATIBLE;
    }
    if (sandboxed && !(flags & ZTfBLOCK_SANDBOX)) {
        DBprintf("BlockBegin():  Cannot create non-sandboxed block \"%s\" within sandbox.\n", name);
        return ZTe_CMD_SANDBOX_NOT_COMPATIBLE;
    }
    if (!sandboxed && g_cmds.nonQuiet == 0)
        CmdPostUndoFiredLast();
    if (g_cmds.execTop + 1 >= CMD_EXEC_STACK_MAX) {
        DBfail(CMDS2_SOURCE, __LINE__, "BlockBegin():  exec stack full; block refused:", name);
        return ZTe_OUTOFBOUNDS;
    }
    CmdExecEntry* entry = nullptr;
    const ZTresult code = CkptBoundary([&]() -> ZTresult {
        void* block = BlockCreate(name, flags);
        CkptArm1(0, CmdReleaseArm, block);
        entry = static_cast<CmdExecEntry*>(StdAlloc(sizeof(CmdExecEntry)));
        entry->kind = 1;
        entry->block = block;
        entry->execFlags = ZTfCMDEXEC_DIALOGS;
        entry->notifyBase = sandboxed ? uint32_t{CMDEV_SANDBOX} : 0u;
        entry->sandboxDepth = g_cmds.sandboxDepth;
        CmdPush(entry);
        g_cmds.nonQuiet++;
        g_refire.commandRan = 1;
        return ZTe_OK;
    });
    if (ZT_FAILED(code))
        return code;
    CmdBlockRecord* record = CmdBlockOf(entry->block);
    if (!sandboxed) {
        if (!CmdRefireTest(entry)) {
            CmdPop();
            g_cmds.nonQuiet--;
            CmdEntryRelease(entry);
            return ZTe_FAILED; // no block was opened: the caller must not end one
        }
        CmdPostAbandonBranches();
        if (!CmdUndoSuspended()) {
            CmdUndoRecord* undo = CmdUndoRecordNew(name, 0);
            if (undo && CmdUndoBlockBegin(undo)) {
                entry->undo = undo;
                record->undo = undo;
            }
        }
        if (record->postExecFlags & ZTfCMD_UNDO)
            CmdPostApplyPending();
    }
    CmdGlobalNotify(CMDEV_BLOCK_BEGAN + entry->notifyBase, entry->block);
    return ZTe_OK;
}

ZTresult CmdBlockEnd()
{
    ZT_ASSERT_MAIN_THREAD();
    CmdExecEntry* entry = CmdExecTop();
    if (!entry) {
        DBprintf("BlockEnd(): No blocks on stack; check caller.\n");
        return ZTe_FAILED;
    }
    if (entry->kind != 1) {
        DBprintf("BlockEnd(): Block nesting error; command attempting to close block it didn't create.\n");
        return ZTe_FAILED;
    }
    CmdBlockRecord* record = CmdBlockOf(entry->block);
    const bool sandboxed = entry->notifyBase != 0;
    record->postExecFlags = CmdClassMerge(record->postExecFlags);
    CmdExecEntry* below = CmdExecBelowTop();
    if (record->subExecs > 0 && below && below->kind == 1)
        CmdBlockOf(below->block)->subExecs++;
    const bool empty = record->subExecs == 0;
    if (entry->undo) {
        if (!sandboxed && !CmdUndoSuspended() && !empty)
            UndoBlockEnd();
        else
            UndoBlockAbort(0);
        entry->undo = nullptr;
        record->undo = nullptr;
    }
    CmdGlobalNotify((empty ? CMDEV_BLOCK_EMPTY : CMDEV_BLOCK_ENDED) + entry->notifyBase, entry->block);
    CmdPop();
    if (g_cmds.nonQuiet > 0)
        g_cmds.nonQuiet--;
    if (!sandboxed && !empty && g_cmds.nonQuiet == 0 && (g_refire.post & 0x10) && !g_refire.fired)
        CmdPostFire(true);
    if (g_cmds.nonQuiet == 0) {
        g_refire.commandRan = 0;
        CmdRefireDeferredEnd();
    }
    if (!(record->flags & kNoDoneEvent))
        CmdGlobalNotify(CMDEV_BLOCK_DONE + entry->notifyBase, entry->block);
    CmdEntryRelease(entry);
    return ZTe_OK;
}

ZTresult CmdSysBlockEnd(void)
{
    return CmdBlockEnd();
}

void* CmdSysBlockCurrent(void)
{
    CmdExecEntry* top = CmdExecTop();
    return top && top->kind == 1 ? top->block : nullptr;
}

// --- Top of cycle -------------------------------------------------------------------------

void CmdSysTopOfCycle(CmdCycleReportFn report)
{
    ZT_ASSERT_MAIN_THREAD();
    CmdLastFiredTopOfCycle();
    CmdExecEntry* top = CmdExecTop();
    if (top && top->kind == 1 && top->block) {
        char name[512];
        const char* n = CommandBlockName(top->block);
        snprintf(name, sizeof name, "%s", n ? n : "(unnamed)");
        while ((top = CmdExecTop()) && top->kind == 1 && top->block)
            if (ZT_FAILED(CmdBlockEnd()))
                break;
        if (report)
            report("DEBUG INFO", "Command Block Left Opened!", name);
    }
    if (g_cmds.execTop < 0)
        return;
    if (report) {
        char text[128];
        snprintf(text, sizeof text, "Exec stack is not empty at top of cycle! (%d commands on stack)",
                 static_cast<int>(g_cmds.execTop + 1));
        report("DEBUG INFO", text, nullptr);
    }
    // Release what was left, so that later commands run at root again.
    while (g_cmds.execTop >= 0) {
        CmdExecEntry* e = g_cmds.exec[g_cmds.execTop];
        g_cmds.exec[g_cmds.execTop--] = nullptr;
        if (e->undo)
            UndoBlockAbort(0);
        CmdEntryRelease(e);
    }
    g_cmds.nonQuiet = 0;
    CompSetGlobalAbort(0);
    while (g_cmds.suspended > 0) {
        UndoSuspendEnd();
        g_cmds.suspended--;
    }
}
