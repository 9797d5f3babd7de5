// cmds2_start.cpp -- the command system's outer start and stop, the master
// enable, the user's start-up commands, the record of the command strings
// fired last (with its "lastFired" log entry), the remembered root command
// and the dialog check.
//
// Sections: state; start and enable; start-up commands; last fired; the
// dialog check.
#include <stdio.h>
#include <string.h>

#include <string>

#include <vantor/awin.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2start.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsg.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/undo.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

// --- State --------------------------------------------------------------------------------

constexpr int kSources = 7; // 1 to 6 used
constexpr uint32_t kMasterEnabled = 0x50001;
constexpr uint32_t kSelectionFlag = 0x80;
constexpr uint32_t kTypeMask = 0xFF000000u;

struct Slot
{
    char* text;
    int32_t stamp;
};

struct StartState
{
    ZtModuleCount outer;
    Slot slots[kSources][CMDFIRED_CLASSES];
    int32_t lastSource[CMDFIRED_CLASSES];
    int32_t fired;
    LogSubSystem* log;
    int32_t logOwned; // a reference from a lookup (the log kept the name)
    char* labels[6];
    char* values[6];
};

StartState s_start = [] {
    StartState s{};
    for (auto& source : s.slots)
        for (auto& slot : source)
            slot.stamp = -1;
    return s;
}();

void UndoSanity() {}

// --- Last fired -------------------------------------------------------------------------------

void RollLog()
{
    if (!s_start.log || !s_start.labels[0])
        return;
    const char* pairs[13] = {};
    for (int i = 0; i < 6; ++i) {
        pairs[2 * i] = s_start.labels[i];
        pairs[2 * i + 1] = s_start.values[i] ? s_start.values[i] : "";
    }
    LogRollPairsMessage(s_start.log, ZTe_INFO, nullptr, pairs);
}

void FillLog(void*)
{
    static const char* const kKeys[6] = {"KeyRaw",  "KeyProcessed", "MouseButtonRaw", "MouseButtonProcessed",
                                         "FormRaw", "FormProcessed"};
    ImsgGuard(0, [] {
        MsgTable* table = MsgTableFind("attrs.view", nullptr);
        for (int i = 0; i < 6; ++i) {
            const char* label = table ? MsgTableMessage(table, kKeys[i]) : nullptr;
            StringSwap(&s_start.labels[i], label ? label : kKeys[i]);
            const char* value = CommonMsg(125);
            StringSwap(&s_start.values[i], value ? value : "");
        }
        RollLog();
        return 0;
    });
}

bool Store(int32_t source, int32_t cls, const char* text, int32_t stamp)
{
    Slot& s = s_start.slots[source][cls];
    if (stamp <= s.stamp)
        return false;
    StringSwap(&s.text, text);
    s.stamp = stamp;
    return true;
}

void FreeLastFired()
{
    for (auto& source : s_start.slots)
        for (auto& slot : source) {
            StringFree(slot.text);
            slot.text = nullptr;
            slot.stamp = -1;
        }
    for (int i = 0; i < 6; ++i) {
        StringFree(s_start.labels[i]);
        StringFree(s_start.values[i]);
        s_start.labels[i] = s_start.values[i] = nullptr;
    }
    if (s_start.log && s_start.logOwned)
        CmdRelease(s_start.log);
    s_start.log = nullptr;
    s_start.logOwned = 0;
    s_start.fired = 0;
}

bool IsSelection(void* command, uint32_t flags)
{
    const char* name = CommandName(command);
    return (flags & kSelectionFlag) || (name && strncmp(name, "select.", 7) == 0);
}

} // namespace

// --- Start and enable ------------------------------------------------------------------------------

void CmdStartBegin()
{
    g_cmds.announce = 0;
    g_cmds.masterStatus = 0;
    g_cmds.finalShutdown = 0;
    g_cmds.dialogsSuppressed = 0;
    if (LogSubSystem* s = LogRegisterSubSystem("lastFired")) {
        s_start.log = s;
    } else {
        s_start.log = LogSubSystemLookup("lastFired");
        s_start.logOwned = s_start.log != nullptr;
    }
    ConfigWaitForEnable(FillLog, nullptr);
}

void CmdStartTeardown()
{
    FreeLastFired();
    g_cmds.announce = 0;
    g_cmds.masterStatus = 0;
}

void CmdLastFiredTopOfCycle()
{
    if (!s_start.fired)
        return;
    for (auto& source : s_start.slots)
        for (auto& slot : source)
            slot.stamp = -1;
    s_start.fired = 0;
}

int CmdSysStartup(void)
{
    return ZtModuleStart(s_start.outer, [] {
        UndoSysSetExternalSanityCheckFunc(UndoSanity);
        if (!CmdIntStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, CmdIntShutdown);
    });
}

void CmdSysShutdown(void)
{
    ZtModuleStop(s_start.outer, [] { CmdIntShutdown(); });
}

void CmdSysMasterEnable(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_cmds.running)
        return;
    CmdUpkeepScan();
    ImsgGuard(0, [] {
        if (ConfigParm* options = ConfigFindParm(nullptr, "CmdSysOptions"))
            if (ConfigValue* atom = ConfigFindAtom(nullptr, options, 1))
                if (ConfigParm* separator = ConfigFindParm(options, "NameSeparator"))
                    ConfigFindAtom(atom, separator, 1); // read; the style stays 0 (see docs)
        return 0;
    });
    for (int32_t& source : s_start.lastSource)
        source = 1;
    for (auto& source : s_start.slots)
        for (auto& slot : source)
            slot.stamp = -1;
    g_cmds.separator = 0;
    CmdRelease(g_cmds.justExecutedRoot);
    g_cmds.justExecutedRoot = nullptr;
    g_cmds.rememberNext = 0;
    s_start.fired = 0;
    g_cmds.announce = 1;
    g_cmds.masterStatus = 1;
    CmdGlobalNotify(kMasterEnabled, nullptr);
}

int32_t CmdSysMasterStatus(void)
{
    return g_cmds.masterStatus;
}

void CmdSysFinalShutdown(void)
{
    g_cmds.finalShutdown = 1;
}

int32_t CmdSysIsFinalShutdown(void)
{
    return g_cmds.finalShutdown;
}

// --- Start-up commands ---------------------------------------------------------------------------

int32_t CmdSysExecuteUserStartupCommands(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigParm* root = ConfigFindParm(nullptr, "StartupCommands");
    ConfigParm* command = root ? ConfigFindParm(root, "Command") : nullptr;
    if (!command)
        return 1;
    ConfigValue* atom = ConfigFindAtom(nullptr, root, 0);
    const int n = atom ? ConfigListCount(atom, command) : 0;
    if (n > 0)
        g_cmds.masterStatus = 2;
    for (int i = 0; i < n; ++i) {
        // The stored text itself: a typed read cuts long lines.
        ConfigValue* v = ConfigListByIndex(atom, command, i);
        const char* raw = v ? ConfigRawGet(v) : nullptr;
        const std::string line = raw ? raw : "";
        if (line.empty())
            continue;
        // The whole line runs, whatever its length.
        DBSprintf("consoleToDebugLog", "[execute startup command via config] %d  %s\n", i, line.c_str());
        CmdSysExecuteArgString(0x109, 0, line.c_str());
        // A command may have changed the list.
        atom = ConfigFindAtom(nullptr, root, 0);
        if (!atom)
            break;
    }
    g_cmds.masterStatus = 1;
    return 0;
}

// --- Last fired --------------------------------------------------------------------------------------

int32_t CmdSysSetLastFiredCmd(int32_t source, void* command, const char* text, int32_t stamp)
{
    ZT_ASSERT_MAIN_THREAD();
    if (source < 1 || source >= kSources || !command || !text)
        return 0;
    const char* name = CommandName(command);
    if (name && strcmp(name, "cmds.fireAgain") == 0)
        return 0;
    return ImsgGuard(0, [&] {
        s_start.fired = 1;
        if (Store(source, 0, text, stamp)) {
            StringSwap(&s_start.values[source - 1], text);
            RollLog();
        }
        const uint32_t flags = CommandFlags(command);
        const uint32_t type = flags & kTypeMask;
        const bool selection = IsSelection(command, flags);
        int32_t cls = 0;
        if (type == 0 || type == ZTfCMD_UI) {
            cls = selection ? 3 : 1;
        } else {
            if (!selection)
                for (int32_t c : {1, 3})
                    if (Store(source, c, text, stamp))
                        s_start.lastSource[c] = source;
            cls = 2;
        }
        if (Store(source, cls, text, stamp))
            s_start.lastSource[cls] = source;
        return 0;
    });
}

const char* CmdSysLastFiredCmd(int32_t source, int32_t cls)
{
    if (source < 1 || source >= kSources || cls < 0 || cls >= CMDFIRED_CLASSES)
        return nullptr;
    return s_start.slots[source][cls].text;
}

int32_t CmdSysLastFiredSource(int32_t cls)
{
    return cls >= 0 && cls < CMDFIRED_CLASSES ? s_start.lastSource[cls] : -1;
}

int32_t CmdSysStoreNextAsJustExecutedRootCmd(void)
{
    g_cmds.rememberNext = 1;
    return CmdSysCurrentExecDepth() + 1;
}

void* CmdSysGetJustExecutedRootCmd(void)
{
    return g_cmds.justExecutedRoot;
}

// --- The dialog check -----------------------------------------------------------------------------

int32_t CmdSysTestDialogsOKFromCommands(void)
{
    const int32_t depth = CmdSysCurrentExecDepth();
    if (depth < 0 || g_cmds.dialogsSuppressed)
        return 0;
    CmdExecEntry* top = CmdExecTop();
    if (!WManIsHeadless() && top && (top->execFlags & (ZTfCMDEXEC_DIALOGS | ZTfCMDEXEC_ARGDIALOG)))
        return 0;
    const char* name = CmdSysExecEntryName(depth);
    if (!name)
        name = "";
    if (strcmp(name, "attr.formPopover") == 0)
        return 0;
    DBLprintf(
        1,
        "ERROR: Command attempted to open dialog when interaction is not allowed.  Please bug this command: "
        "%s\n",
        name);
    if (DBtest("bugme"))
        CompStandardDialog(
            0x8000, "Bug This!",
            "Command attempted to open dialog when interaction is not allowed.  Please bug this "
            "command:",
            name);
    return 0;
}
