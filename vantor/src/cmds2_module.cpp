// cmds2_module.cpp -- start and stop of the command system's core: the
// modules it needs, the command table, the GUIDs and object types of the
// command objects, and the configuration schema of command help (and of
// the help pages the window manager resolves).
#include <string.h>

#include <string>

#include <vantor/awin.h>
#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/imsg.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/log.h>
#include <sollum/notify.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/xcon.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

CmdSysState g_cmds = [] {
    CmdSysState s{};
    s.execTop = -1;
    s.nextTag = 1;
    return s;
}();

namespace {

void NameGuids()
{
    CmdGuids& g = g_cmdGuids;
    g.command = GUIDSetAlias("command", ZT_GUID_COMMAND);
    GUIDSetAlias("commandpostmodeend", "228DDA8E-573A-524B-AC42-6FB85D68C88C");
    GUIDSetAlias("commandservice", "ED2EAE2D-E1F5-5002-A15C-AB0A2BEF7824");
    g.commandBlock = GUIDSetAlias("commandblock", ZT_GUID_COMMANDBLOCK);
    g.commandEvent = GUIDSetAlias("commandevent", "61C262D1-396D-5BAb-8310-E60F8F7A1526");
    g.attributes = GUIDLookup(ZT_GUID_ATTRIBUTES);
    g.uiHelp = GUIDLookup(ZT_GUID_UIHELP);
    g.uiHints = GUIDLookup(ZT_GUID_UIHINTS);
    g.valueHints = GUIDLookup(ZT_GUID_VALUEHINTS);
    g.message = GUIDLookup("message");
    g.valueArray = GUIDLookup(ZT_GUID_VALUEARRAY);
    g.value = GUIDLookup(ZT_GUID_VALUE);
    g.valueText = GUIDLookup(ZT_GUID_VALUETEXT);
    g.valueRawText = GUIDLookup(ZT_GUID_VALUERAWTEXT);
    if (!g.command || !g.commandBlock || !g.commandEvent || !g.attributes || !g.uiHelp || !g.uiHints
        || !g.valueHints || !g.message || !g.valueArray || !g.value || !g.valueText || !g.valueRawText)
        CkptRecover(ZTe_STARTUP);
}

// The command help schema ("CommandHelp" > "Command"), and the help pages
// of the window manager ("HelpURLs" > "HelpURL": key and URL).
void DeclareSchema()
{
    CmdSysParms& p = g_cmds.parms;
    p.commandHelp = ImsgDeclare(nullptr, "CommandHelp", CONFIG_ATOM, nullptr);
    p.command = ImsgDeclare(p.commandHelp, "Command", CONFIG_HASH, "s");
    p.userName = ImsgDeclareText(p.command, "UserName", true);
    p.buttonName = ImsgDeclareText(p.command, "ButtonName", true);
    p.example = ImsgDeclareText(p.command, "Example", true);
    p.desc = ImsgDeclareText(p.command, "Desc", true);
    p.tooltip = ImsgDeclareText(p.command, "Tooltip", true);
    p.seeAlso = ImsgDeclare(p.command, "SeeAlso", CONFIG_LIST, "s");
    p.message = ImsgDeclare(p.command, "Message", CONFIG_HASH, "ss");
    p.argument = ImsgDeclare(p.command, "Argument", CONFIG_HASH, "s");
    p.argUserName = ImsgDeclareText(p.argument, "UserName", false);
    p.argExample = ImsgDeclareText(p.argument, "Example", true);
    p.argDesc = ImsgDeclareText(p.argument, "Desc", true);
    p.argType = ImsgDeclareText(p.argument, "ArgumentType", false);

    ConfigParm* help = ImsgDeclare(nullptr, "HelpURLs", CONFIG_ATOM, nullptr);
    ImsgDeclare(help, "HelpURL", CONFIG_HASH, "ss");
}

// The command help message source: the "Message" entries of a command's
// help, the table name being the command's name.
const char* CmdHelpMessageSource(const char* table, const char* key)
{
    if (!table || !key)
        return nullptr;
    ConfigValue* entry = CmdHelpEntry(table);
    if (!entry)
        return nullptr;
    static std::string s_text;
    if (!ImsgConfigText(ConfigFindHash(entry, g_cmds.parms.message, key), s_text))
        return nullptr;
    return s_text.c_str();
}

// The schema of the options, aliases, categories and start-up commands.
void DeclareStartSchema()
{
    ConfigParm* options = ImsgDeclare(nullptr, "CmdSysOptions", CONFIG_ATOM, nullptr);
    ImsgDeclare(options, "NameSeparator", CONFIG_ATOM, "s");
    CmdAliasDeclare();
    ConfigParm* categories = ImsgDeclare(nullptr, "CommandCategories", CONFIG_ATOM, nullptr);
    ImsgDeclare(categories, "C", CONFIG_HASH, "s");
    ConfigParm* startup = ImsgDeclare(nullptr, "StartupCommands", CONFIG_ATOM, nullptr);
    ImsgDeclare(startup, "Command", CONFIG_LIST, "s");
}

int s_undoVeryStrict;

void Teardown()
{
    g_cmds.running = 0;
    CmdExecTeardown();
    CmdUpkeepDetach();
    CmdContainersStop();
    if (g_cmds.port)
        PortDestroy(g_cmds.port);
    g_cmds.port = nullptr;
    CmdStartTeardown();
    CmdTableFree();
    CmdContainersFree();
    g_cmds.separator = 0;
    g_cmds.execTop = -1;
    g_cmds.sandboxDepth = 0;
    g_cmds.parms = CmdSysParms{};
}

} // namespace

int CmdSysRealStartup(void)
{
    return ZtModuleStart(g_cmds.real, [] {
        g_cmds.announce = 0;
        g_cmds.masterStatus = 0;
        WManSetExecDepthProbe(CmdSysCurrentExecDepth);
        ZtModuleRequire(ConfigStartup, ConfigShutdown);
        ZtModuleRequire(HostStartup, HostShutdown);
        ZtModuleRequire(UndoSysStartup, UndoSysShutdown);
        ZtModuleRequire(XConStartup, XConShutdown);
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        if (!WManStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { WManShutdown(); });
        ZtModuleRequire(NotifyStartup, NotifyShutdown);
        ZtModuleRequire(MsgTableStartup, MsgTableShutdown);
        ZtModuleRequire(LogStartup, LogShutdown);

        CkptArm0(0, Teardown);
        g_cmds.separator = 0;
        g_cmds.execTop = -1;
        g_cmds.nonQuiet = 0;
        NameGuids();
        Cmds2WrapperInstall();
        Cmds2QueryValuesInstall();
        CmdsiUIHintsInstall();
        Cmds2ContainerInstall();
        Cmds2NotifyInstall();
        Cmds2ServiceInstall();
        DeclareSchema();
        DeclareStartSchema();
        MsgTableAddService(CmdHelpMessageSource);
        g_cmds.port = GlobalPortAcquire("cmdsysglobal", nullptr, &g_cmds, nullptr);
        if (!g_cmds.port)
            CkptRecover(ZTe_OUTOFMEMORY);
        CmdContainersStart();
        CmdUpkeepAttach();
        CmdStartBegin();
        g_cmds.groupSelCmds = 1;
        s_undoVeryStrict = DBtest("undoVeryStrict");
        g_cmds.running = 1;
    });
}

void CmdSysRealShutdown(void)
{
    ZtModuleStop(g_cmds.real, [] {
        WManSetExecDepthProbe(nullptr);
        const int32_t sandboxes = g_cmds.sandboxDepth;
        if (sandboxes > 0)
            DBLprintf(1, "ERROR:  %d command sandboxes still on the stack\n", static_cast<int>(sandboxes));
        Teardown();
        LogShutdown();
        MsgTableShutdown();
        NotifyShutdown();
        WManShutdown();
        XCOMShutdown();
        XConShutdown();
        UndoSysShutdown();
        HostShutdown();
        ConfigShutdown();
        CmdNotifyFreeDefinitions();
        CmdNotifyReportClients();
    });
}
