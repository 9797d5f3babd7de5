// cmds2_builtin.cpp -- the command system's own commands: undo and redo
// (which know how post mode and selection commands group undo steps),
// firing the last command again, suspending undo, a command that does
// nothing, and the hidden test commands.
//
// Sections: undo and redo; the other commands; test commands; definitions.
#include <stdio.h>
#include <string.h>

#include <string>

#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/cmds2start.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

constexpr ZTresult kAnswerCancel = ZT_RESULT(0x85000049);
constexpr uint32_t kSelectionCommand = 0x80u;
constexpr uint32_t kRestartMark = 0x2000u;
constexpr uint32_t kPostModeMark = 0x4000u;

// --- Undo and redo ------------------------------------------------------------------------------

void Disable(void* message, const char* table, const char* key)
{
    MsgObjIDSetCode(message, ZTe_CMD_DISABLED);
    MsgObjIDSetMessage(message, table, key, 0);
}

int32_t Steps(void* command)
{
    const int32_t steps = CommandArgGetInt(command, nullptr, 0, 1);
    return steps > 0 ? steps : 1;
}

ZTresult UndoEnable(void*, void* message)
{
    if (CmdSysCurrentExecDepth() != -1) {
        Disable(message, "command.system", "InvalidSubcommand");
        return ZTe_CMD_DISABLED;
    }
    if (UndoNumUndo() > 0)
        return ZTe_OK;
    Disable(message, "command.system", "NoMoreUndos");
    return ZTe_CMD_DISABLED;
}

ZTresult RedoEnable(void*, void* message)
{
    if (CmdSysCurrentExecDepth() != -1) {
        Disable(message, "command.system", "InvalidSubcommand");
        return ZTe_CMD_DISABLED;
    }
    bool can = false;
    if (!(g_refire.post & 0x10))
        can = UndoNumRedo() > 0;
    else if (static_cast<size_t>(g_refire.position) < g_refire.steps.size())
        can = g_refire.steps[static_cast<size_t>(g_refire.position)] > 0;
    else
        can = !g_refire.branches.empty() || UndoNumRedo() > 0;
    if (can)
        return ZTe_OK;
    Disable(message, "command.system", "NoMoreRedos");
    return ZTe_CMD_DISABLED;
}

// Ends a post mode that waits to be ended.
void EndWaitingPostMode()
{
    if (g_refire.post != 0x11)
        return;
    if (g_refire.endFn)
        g_refire.endFn(g_refire.endData);
    g_refire.endFn = nullptr;
    g_refire.restarts = 0;
    g_refire.position = 0;
    CmdPostAbandonBranches();
    if (g_refire.postCommand)
        XObjectRelease(g_refire.postCommand);
    g_refire.postCommand = nullptr;
    g_refire.post = 0;
    CmdGlobalNotify(CMDEV_POSTMODE_ENDED, nullptr);
}

bool TopHas(uint32_t mark)
{
    CmdUndoRecord* r = CmdUndoTop();
    return r && (r->flags & mark);
}

int32_t UndoSteps(int32_t count)
{
    int32_t done = 0;
    while (done < count && UndoNumUndo() > 0 && UndoSysUndo(1))
        ++done;
    return done;
}

// One post-mode undo round; answers the steps it counts.
int32_t PostModeUndo()
{
    // The counters move before the steps are undone: undoing a state step of
    // post mode gives back the counters it saved.
    if (g_refire.restarts > 0 && UndoNumUndo() >= 2) {
        g_refire.restarts--;
        UndoSteps(2);
        if (g_refire.restarts > 0) {
            g_refire.branchTaken = 1;
            UndoEntry* branch = CkptGuard<UndoEntry*>(nullptr, [] { return UndoBranchCreate(); });
            g_refire.branches.push_back(branch);
            return 1;
        }
        g_refire.branches.push_back(nullptr);
        g_refire.branchTaken = 0;
        return 2;
    }
    if (g_refire.position > 0 && static_cast<size_t>(g_refire.position) <= g_refire.steps.size()) {
        const int32_t c = g_refire.steps[static_cast<size_t>(g_refire.position - 1)];
        g_refire.position--;
        UndoSteps(c + 1);
        return 1;
    }
    UndoSteps(1);
    return 1;
}

void UndoExecute(void* command, int32_t)
{
    int32_t steps = Steps(command);
    EndWaitingPostMode();
    const bool restartMarked = TopHas(kRestartMark);
    g_refire.branchTaken = 0;
    if (!(g_refire.post & 0x10)) {
        for (; steps > 0 && UndoNumUndo() > 0; --steps) {
            CmdUndoRecord* top = CmdUndoTop();
            if (top && (top->flags & kSelectionCommand) && g_cmds.groupSelCmds) {
                if (g_refire.selGroup) {
                    while (TopHas(kSelectionCommand) && UndoSteps(1))
                        ;
                    UndoSteps(1);
                    g_refire.selGroup = 0;
                } else {
                    UndoSteps(1);
                    g_refire.selGroup = 1;
                }
            } else {
                UndoSteps(1);
                g_refire.selGroup = 0;
            }
            CmdGlobalNotify(CMDEV_UNDONE, nullptr);
        }
    } else {
        while (steps > 0 && UndoNumUndo() >= 2 && !g_refire.branchTaken)
            steps -= PostModeUndo();
    }
    if (restartMarked && !TopHas(kRestartMark) && (g_refire.post & 0x10)) {
        EndWaitingPostMode();
        PostModeUndo();
    }
    if (TopHas(kPostModeMark) && (g_refire.post & 0x10))
        PostModeUndo();
}

int32_t RedoSteps(int32_t count)
{
    int32_t done = 0;
    while (done < count && UndoNumRedo() > 0 && UndoSysRedo(1))
        ++done;
    return done;
}

void RedoCounted(int32_t* steps)
{
    const int32_t c = g_refire.steps[static_cast<size_t>(g_refire.position)];
    g_refire.position++;
    const int32_t done = RedoSteps(c + 1);
    *steps -= done > 0 ? done : 1;
}

void RedoExecute(void* command, int32_t)
{
    int32_t steps = Steps(command);
    while (steps > 0) {
        const bool post = (g_refire.post & 0x10) != 0;
        if (post && static_cast<size_t>(g_refire.position) < g_refire.steps.size()) {
            RedoCounted(&steps);
        } else if (post) {
            if (!g_refire.branches.empty()) {
                UndoEntry* branch = g_refire.branches.back();
                g_refire.branches.pop_back();
                if (branch)
                    UndoBranchRestore(branch);
                RedoSteps(2);
                g_refire.restarts++;
                --steps;
            } else if (RedoSteps(1) == 0) {
                break;
            } else {
                --steps;
            }
        } else {
            if (UndoNumRedo() <= 0)
                break;
            auto* next = static_cast<CmdUndoRecord*>(UndoBlockGetData(UNDO_PENDING));
            const bool restart = next && next->magic == CMD_UNDO_MAGIC && (next->flags & kPostModeMark);
            const int32_t done = RedoSteps(restart ? 2 : 1);
            if (done == 0)
                break;
            steps -= done;
            if ((g_refire.post & 0x10) && static_cast<size_t>(g_refire.position) < g_refire.steps.size()
                && steps > 0)
                RedoCounted(&steps);
        }
    }
    CmdGlobalNotify(CMDEV_REDONE, nullptr);
}

// --- The other commands -------------------------------------------------------------------------

// The string "cmds.fireAgain" fires: the slot its arguments choose, or null
// with *code set.
const char* FireAgainString(void* command, ZTresult* code)
{
    *code = ZTe_OK;
    int32_t source = 0;
    if (CommandArgFlags(command, 0) & ZTfCMDARG_VALUESET) {
        const int32_t mode = CommandArgGetInt(command, nullptr, 0, 0);
        if (mode < 1 || mode > 3) {
            *code = ZTe_OUTOFBOUNDS;
            return nullptr;
        }
        source = 2 * mode - 1;
    }
    auto flag = [&](int32_t index) {
        return (CommandArgFlags(command, index) & ZTfCMDARG_VALUESET)
            ? CommandArgGetInt(command, nullptr, index, 1)
            : 1;
    };
    const bool ui = flag(1) != 0;
    const bool selection = flag(2) != 0;
    const int32_t cls = ui ? (selection ? 0 : 1) : (selection ? 3 : 2);
    if (!source) {
        source = CmdSysLastFiredSource(cls);
        if (source < 1) {
            *code = ZTe_OUTOFBOUNDS;
            return nullptr;
        }
        if (source % 2 == 0)
            --source;
    }
    const bool raw = flag(3) != 0;
    return CmdSysLastFiredCmd(raw ? source : source + 1, cls);
}

ZTresult FireAgainEnable(void* command, void* message)
{
    ZTresult code = ZTe_OK;
    const char* text = FireAgainString(command, &code);
    const char* placeholder = CommonMsg(125);
    if (!text || !*text || (placeholder && strcmp(text, placeholder) == 0)) {
        Disable(message, "attrs.commands", "NoPreviouslyFiredCommand");
        return ZTe_CMD_DISABLED;
    }
    return ZTe_OK;
}

void FireAgainExecute(void* command, int32_t flags)
{
    ZTresult code = ZTe_OK;
    const char* recorded = FireAgainString(command, &code);
    if (!recorded)
        return;
    const std::string text = recorded; // the record may change while it runs
    const bool raw =
        !(CommandArgFlags(command, 3) & ZTfCMDARG_VALUESET) || CommandArgGetInt(command, nullptr, 3, 1);
    if (!raw || CmdSysIsImplicitScript(text.c_str()) == ZTe_OK) {
        code = CmdSysExecuteArgString(flags, 0, text.c_str());
    } else {
        // The raw string again, its command's toggle flipped; a command
        // without a toggle argument is not run.
        void* again = nullptr;
        const char* args = nullptr;
        int32_t lineFlags = flags;
        code = CmdSpawnLine(0, CmdSkipSpace(text.c_str()), &lineFlags, &again, &args);
        if (!ZT_FAILED(code) && args && *args)
            code = CmdParseArgs(again, lineFlags, args);
        if (!ZT_FAILED(code) && CommandToggleArg(again, nullptr, nullptr, nullptr) >= 0) {
            CmdSysSetToggleArgState(again, -1); // an unset or unreadable state changes nothing
            code = CmdSysExecute(again, lineFlags);
        }
        CmdRelease(again);
    }
    if (ZT_FAILED(code)) {
        void* message = CommandMessage(command);
        MsgObjIDSetCode(message, code);
        CmdRelease(message);
    }
}

void Nothing(void*, int32_t) {}

ZTresult UndoSuspendInteract(void* command)
{
    const ZTresult answer =
        CompStandardMessageCompose("@command.system@UndoSuspendTitle@", CommandHelp(command), 0x5000032,
                                   "command.system", "UndoSuspendBody", 0, nullptr);
    if (answer == kAnswerCancel) {
        void* message = CommandMessage(command);
        MsgObjIDSetCode(message, ZTe_ABORT);
        CmdRelease(message);
        return ZTe_ABORT;
    }
    // Headless no box is shown: the command goes on.
    return answer == ZTeMSGDIALOG_INVALID ? ZTe_OK : answer;
}

// --- Test commands --------------------------------------------------------------------------------

ZTresult StringTestQuery(void*, int32_t index, void* values)
{
    return QueryValAddString(values, index == 0 ? "First String" : "Second String");
}

void Say(const char* text)
{
    DBprintf("%s", text);
}

void Check(bool ok, const char* what)
{
    DBprintf("%s %s\n", ok ? "-- OK:" : "-- ERROR:", what);
}

void SandboxedExecute(void*, int32_t)
{
    Say("-- Sandbox Sub-Command.\n");
}

void SandboxedBadExecute(void*, int32_t)
{
    Say("-- Bad Sandbox Sub-Command; should not have executed.\n");
}

void SandboxTestExecute(void* command, int32_t)
{
    Say("Sandbox Test Command\n");
    Check(ZT_FAILED(CmdSysBlockBegin("debug.sandbox", ZTfBLOCK_SANDBOX)), "sandboxed block refused outside");
    if (ZT_FAILED(CmdSysSandboxBegin(0))) {
        Check(false, "sandbox begun");
        return;
    }
    CmdSysSandboxAddObject(command);
    char line[64];
    snprintf(line, sizeof line, "sandbox objects: %d", static_cast<int>(CmdSysSandboxObjectCount()));
    Check(CmdSysSandboxObjectCount() == 1, line);
    Check(ZT_FAILED(CmdSysBlockBegin("debug.sandbox", 0)), "plain block refused inside");
    const bool block = !ZT_FAILED(CmdSysBlockBegin("debug.sandbox", ZTfBLOCK_SANDBOX));
    Check(block, "sandboxed block begun");
    Check(!ZT_FAILED(CmdSysExecuteArgString(0x109, 0, "debug.sandboxed")), "debug.sandboxed ran");
    Check(ZT_FAILED(CmdSysExecuteArgString(0x109, 0, "debug.sandboxedBad")), "debug.sandboxedBad refused");
    Check(ZT_FAILED(CmdSysExecuteArgString(0x109, 0, "item.name")), "item.name refused");
    CmdSysExecuteArgString(0x109, 0, "cmds.nameSep");
    Check(true, "cmds.nameSep tried");
    if (block)
        CmdSysBlockEnd();
    CmdSysSandboxEnd();
    Check(ZT_FAILED(CmdSysExecuteArgString(0x109, 0, "debug.sandboxed")), "debug.sandboxed refused outside");
    Say("- Done.\n");
}

void TypeInheritExecute(void*, int32_t flags)
{
    CmdSysExecuteArgString(flags, 0, "item.name");
}

ZTresult EyedropperQuery(void*, int32_t, void* values)
{
    uint8_t rgb[3] = {};
    const ZTresult code = CompStandardEyeDropper(rgb);
    if (ZT_FAILED(code))
        return code;
    char text[64];
    snprintf(text, sizeof text, "%g %g %g", rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
    return QueryValAddString(values, text);
}

constexpr int32_t kLongPopupDefault = 300;

int32_t LongPopupCount(void* data, void*)
{
    const int32_t length = CommandArgGetInt(data, nullptr, 0, kLongPopupDefault);
    return length > 0 ? length : 0;
}

const char* LongPopupName(void*, int32_t index, void*)
{
    static char s_name[32];
    snprintf(s_name, sizeof s_name, "Entry %d", static_cast<int>(index));
    return s_name;
}

ZTresult LongPopupHints(void*, int32_t index, void*)
{
    return index == 1 ? ZTe_OK : ZTe_FAILED;
}

const TextHint kWhich[] = {{0, "fail"},  {0, "failed"},      {1, "warn"},  {1, "warning"},
                           {2, "info"},  {2, "ok"},          {3, "yesno"}, {4, "okcancel"},
                           {4, "okcan"}, {5, "yesnocancel"}, {0, nullptr}};

void MsgObjExecute(void* command, int32_t)
{
    static const char* const kTexts[] = {
        "This is a test of the IZtMessage Alert System (Failure)",
        "This is a test of the IZtMessage Alert System (Warning)",
        "This is a test of the IZtMessage Alert System (Info)",
    };
    static const ZTresult kCodes[] = {ZTe_FAILED, ZT_RESULT(2), ZT_RESULT(1)};
    const int32_t which = CommandArgGetInt(command, nullptr, 0, 0);
    if (which >= 0 && which <= 2) {
        CmdSysSetExecError(command, kCodes[which], kTexts[which], "This is only a test.");
        return;
    }
    static const char* const kDialogs[] = {
        "This is a Yes/No Message Dialog.",
        "This is an OK/Cancel Message Dialog.",
        "This is a Yes/No/Cancel Message Dialog.",
        "This is a SaveOK Message Dialog.",
        "This is a Yes/No/Cancel/Yes To All Message Dialog.",
    };
    static const ZTresult kKinds[] = {0x5000033, 0x5000032, 0x5000034, 0x5000033, 0x5000036};
    if (which < 3 || which > 7)
        return;
    const MsgArg args[] = {MsgArgText("debug.msgObj"), MsgArgText(kDialogs[which - 3]),
                           MsgArgText("Pick one.")};
    const ZTresult answer = CompStandardMessageComposeTyped(nullptr, nullptr, kKinds[which - 3],
                                                            "command.legacy", "default", 0, nullptr, args, 3);
    const char* chosen = answer == 0      ? "Yes/OK"
        : answer == ZT_RESULT(0x85000047) ? "No"
        : answer == kAnswerCancel         ? "Cancel"
        : answer == ZT_RESULT(0x5000046)  ? "Yes To All"
                                          : nullptr;
    if (chosen)
        CompStandardDialog(0x8000, "debug.msgObj", "User Has Chosen:", chosen);
}

const TextHint* DynamicHints(void* command, int32_t)
{
    static const TextHint kFirst[] = {{0, "zero"}, {1, "one"}, {0, nullptr}};
    static const TextHint kSecond[] = {{0, "none"}, {1, "some"}, {2, "many"}, {0, nullptr}};
    const bool set = (CommandArgFlags(command, 0) & ZTfCMDARG_VALUESET) != 0;
    return set && CommandArgGetInt(command, nullptr, 0, 0) != 0 ? kSecond : kFirst;
}

// --- Definitions ----------------------------------------------------------------------------------------

const TextHint kModeHints[] = {{1, "key"}, {2, "button"}, {3, "form"}, {0, nullptr}};

const CmdArgDef kStepsArgs[] = {{"steps", "integer", ZTfCMDARG_OPTIONAL, nullptr},
                                {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kFireAgainArgs[] = {
    {"mode", "integer", ZTfCMDARG_OPTIONAL, kModeHints},
    {"uiCmds", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {"selectionCmds", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {"raw", "boolean", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const CmdArgDef kStringTestArgs[] = {
    {"first", "string", ZTfCMDARG_QUERY | ZTfCMDARG_OPTIONAL, nullptr},
    {"second", "string", ZTfCMDARG_QUERY | ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const CmdArgDef kDynamicArgs[] = {
    {"which", "integer", ZTfCMDARG_REQFORVARIABLE | ZTfCMDARG_OPTIONAL, nullptr},
    {"hints", "integer", ZTfCMDARG_QUERY | ZTfCMDARG_DYNAMICHINTS | ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const CmdArgDef kMsgObjArgs[] = {{"which", "integer", 0, kWhich}, {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kEyedropperArgs[] = {{"color", "color", ZTfCMDARG_QUERY | ZTfCMDARG_OPTIONAL, nullptr},
                                     {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kLogArgs[] = {
    {"module", "string", ZTfCMDARG_OPTIONAL, nullptr},
    {"max", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
const CmdArgDef kLongPopupArgs[] = {
    {"length", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {"value", "integer", 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

constexpr uint32_t kHidden = 0x20000;
constexpr uint32_t kHiddenUI = 0x1020000;

} // namespace

void CmdSysDefineBuiltins(void)
{
    CmdDefine("app.undo", UndoExecute);
    CmdDefineArgs(kStepsArgs, 0, nullptr);
    CmdDefineFlags(0x8100800, nullptr);
    CmdDefineEnable(UndoEnable);

    CmdDefine("app.redo", RedoExecute);
    CmdDefineArgs(kStepsArgs, 0, nullptr);
    CmdDefineFlags(0x8100800, nullptr);
    CmdDefineEnable(RedoEnable);

    CmdDefine("cmds.fireAgain", FireAgainExecute);
    CmdDefineArgs(kFireAgainArgs, 0, nullptr);
    CmdDefineFlags(0x1000400, nullptr);
    CmdDefineEnable(FireAgainEnable);

    CmdDefine("app.undoSuspend", Nothing);
    CmdDefineFlags(ZTfCMD_MODEL, nullptr);
    CmdDefineInteract(UndoSuspendInteract, nullptr);

    CmdDefine("noop", Nothing);
    CmdDefineFlags(0x1000400, nullptr);

    CmdDefine("debug.crash", Nothing);
    CmdDefineFlags(kHidden, nullptr);

    CmdDefine("debug.stringTest", Nothing);
    CmdDefineArgs(kStringTestArgs, 0, StringTestQuery);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.dynamicHints", Nothing);
    CmdDefineArgs(kDynamicArgs, 0, nullptr);
    CmdDefineTextHintFuncs(DynamicHints);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.msgObj", MsgObjExecute);
    CmdDefineArgs(kMsgObjArgs, 0, nullptr);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.sandbox", SandboxTestExecute);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.sandboxed", SandboxedExecute);
    CmdDefineFlags(kHidden | ZTfCMD_SANDBOX, nullptr);
    CmdDefineSandboxGUID(GUIDLookup(ZT_GUID_ATTRIBUTES));

    CmdDefine("debug.sandboxedBad", SandboxedBadExecute);
    CmdDefineFlags(kHidden | ZTfCMD_SANDBOX, nullptr);
    CmdDefineSandboxGUID(GUIDLookup("commandevent"));

    CmdDefine("debug.eyedropper", Nothing);
    CmdDefineArgs(kEyedropperArgs, 0, EyedropperQuery);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.log", Nothing);
    CmdDefineArgs(kLogArgs, 0, nullptr);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.typeInherit", TypeInheritExecute);
    CmdDefineFlags(kHiddenUI, nullptr);

    CmdDefine("debug.longPopup", Nothing);
    CmdDefineArgs(kLongPopupArgs, 0, nullptr);
    CmdDefineFlags(kHiddenUI, nullptr);
    CmdDefineUIHintsFunc(LongPopupHints);
    CmdDefineUIPopupFuncs(1, LongPopupCount, LongPopupName, nullptr);
}
