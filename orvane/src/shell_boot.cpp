// shell_boot.cpp -- engine start-up and shut-down: the client binding, the
// bootstrap table with its filter, and the shell's own entries.
//
// Sections: Binding, Shell entries, The table, Entry points.
#include <orvane/shell.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imageutil.h>
#include <sollum/list.h>
#include <sollum/log.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/persist.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <quillon/cinema.h>
#include <quillon/clip.h>
#include <quillon/deform.h>
#include <quillon/group.h>
#include <quillon/itemiface.h>
#include <quillon/meshiface.h>
#include <quillon/psys.h>
#include <quillon/shade.h>
#include <quillon/svec.h>
#include <quillon/tsurf.h>

#include <vantor/awin.h>
#include <vantor/cmds2start.h>
#include <vantor/net.h>
#include <vantor/sel.h>

#include <tressel/telnet.h>

#include "shell_internal.h"

// --- Binding ---

namespace {

ShellBinding g_bind;
int g_failAt = -1;
int g_trace[2 * (SHELL_BOOT_ENTRIES + 1)];
int g_traced = 0;
// How often each stand-in entry is started (its stop counts down).
int g_standIn[SHELL_BOOT_ENTRIES];
// Error codes the tests set in place of the table's (-1: the table's).
int64_t g_codeOverride[SHELL_BOOT_ENTRIES];
// The lock-down switches of modules not built yet.
ShellSwitches g_switches;
// The client's path aliases: names and local paths, in the client's order.
std::vector<std::pair<std::string, std::string>> g_aliases;

void Trace(int value)
{
    if (g_traced < static_cast<int>(sizeof g_trace / sizeof g_trace[0]))
        g_trace[g_traced++] = value;
}

void* QueryClient(const char* guid)
{
    void* out = nullptr;
    ZtGUID id;
    auto* c = static_cast<IZtUnknown*>(g_bind.clientObject);
    if (!c || !GUIDDecode(&id, guid) || c->table->Query(c, &id, &out) != ZTe_OK)
        return nullptr;
    return out;
}

// Lets go of the client's interface the binding holds.
void ReleaseClient()
{
    if (IZtApplicationClient* c = g_bind.client)
        c->table->Release(c);
    g_bind.client = nullptr;
}

void BindClient(void* clientObject)
{
    ReleaseClient();
    g_bind = ShellBinding{};
    g_switches = ShellSwitches{1, 1, 1, 1, 1, 0, 1, 1};
    ShellClearSettings();
    g_bind.clientObject = clientObject;
    g_bind.client = static_cast<IZtApplicationClient*>(QueryClient(ZT_GUID_APPLICATIONCLIENT));
    if (!g_bind.client)
        CkptRecover(ZTe_NOINTERFACE);
    IZtApplicationClient* c = g_bind.client;
    g_bind.flags = c->table->Flags(c);
    g_bind.headless = (g_bind.flags & 0x1) == 0;
    g_bind.version = c->table->Version(c);
    const char* name = nullptr;
    g_bind.name = c->table->Name(c, &name) == ZTe_OK && name ? name : "";
    if (g_bind.flags & 0x2) {
        DBenable(0);
        DBsetPrefix("#");
    }
    const ShellPlatformData data = {g_bind.headless, g_bind.name, g_bind.version, SHELL_BUILD};
    PlatformServiceSetGlobalData(&data);
}

// --- Shell entries ---

// Reads the client's arguments into the program argument list: 1 when it
// could (the client offers them), else 0.
int ReadArguments()
{
    auto* args = static_cast<IZtValueArray*>(QueryClient(ZT_GUID_VALUEARRAY));
    if (!args)
        return 0;
    return CkptFrame(
        [&] {
            CkptArm1(1, [](void* a) { static_cast<IZtValueArray*>(a)->table->Release(a); }, args);
            CLineInitialize();
            CLineInsert("appName");
            int32_t count = args->table->Count(args);
            char buffer[511];
            for (int32_t i = 0; i < count; ++i)
                if (args->table->GetText(args, static_cast<uint32_t>(i), buffer, sizeof buffer) == ZTe_OK)
                    CLineInsert(buffer);
            CLineValidate();
            return 1;
        },
        [] { return 0; });
}

int ShellArgsStartup()
{
    // Embedded, the host set the argument list itself.
    if ((g_bind.flags & 0x100000) || ReadArguments())
        ShellParseArguments();
    return 1;
}

int ShellConfigStartup()
{
    IZtApplicationClient* c = g_bind.client;
    const char* name = nullptr;
    ZTresult code = c->table->ConfigName(c, &name);
    if (code == ZTe_FALSE)
        name = "temp_unused";
    else if (ZT_FAILED(code) || !name)
        name = g_bind.name;
    const char* version = nullptr;
    static char versionText[24];
    if (ZT_FAILED(c->table->ConfigVersion(c, &version)) || !version) {
        if (g_bind.flags & 0x80000000u)
            snprintf(versionText, sizeof versionText, "%d", g_bind.version);
        else
            snprintf(versionText, sizeof versionText, "_%d", SHELL_BUILD);
        version = versionText;
    }
    ConfigSetDatabase(name, version, ShellGetSettings()->config);
    return 1;
}

int ClientLockouts()
{
    const uint32_t f = g_bind.flags;
    if (f & 0x40000000u)
        DBselect("bugme", 1);
    if (!(f & 0x8))
        NetSupportEnable(0);
    if (!(f & 0x10)) {
        DBSprintf("gnb", "Client_Lockouts() reports that ZTfBOOT_BONJOUR flag was not found; Bonjour disabled\n");
        NetBonjourEnable(0);
    }
    // The switches of modules not built yet, in the order the flags apply.
    static const struct
    {
        uint32_t bit;
        int32_t ShellSwitches::*field;
        int32_t value;
    } kLocks[] = {
        {0x80000, &ShellSwitches::monitorsAllowed, 0},  {0x2000, &ShellSwitches::dropFallThrough, 0},
        {0x20000, &ShellSwitches::valuePresets, 0},     {0x40000, &ShellSwitches::exposureControls, 0},
        {0x200000, &ShellSwitches::inAppList, 0},       {0x4000, &ShellSwitches::framesLocked, 1},
        {0x8000, &ShellSwitches::dirBrowserEdits, 0},   {0x10000, &ShellSwitches::newDirControl, 0},
    };
    for (const auto& lock : kLocks)
        if (f & lock.bit)
            g_switches.*lock.field = lock.value;
    return 1;
}

// The client's path aliases, offered to the file layer after the system's.
int ClientAliases(NFileAliasFn callback, void* data, int aliasableOnly)
{
    if (aliasableOnly)
        return 0;
    for (const auto& alias : g_aliases)
        if (int r = callback(data, alias.first.c_str(), alias.second.c_str()))
            return r;
    return 0;
}

int ClientAliasStartup()
{
    return CkptFrame([] {
        g_aliases.clear();
        IZtApplicationClient* c = g_bind.client;
        const char* name = nullptr;
        const char* path = nullptr;
        while (c->table->PathAlias(c, &name, &path) == ZTe_OK && name && path) {
            char local[NFILE_PATH_SIZE];
            g_aliases.emplace_back(name, NFileToLocalAlias(local, path));
            name = path = nullptr;
        }
        NFileAddAliasClient(ClientAliases, 10);
        return 1;
    }, [] { return 0; });
}

void ClientAliasShutdown()
{
    g_aliases.clear();
    g_aliases.shrink_to_fit();
}

// The shading side of the engine: the modules rendering and previews need,
// in their order (a failure stops those started, newest first).
int ShadingModuleStartup()
{
    return CkptFrame([] {
        ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
        ZtModuleRequire(ClipStartup, ClipShutdown);
        ZtModuleRequire(ShadeStartup, ShadeShutdown);
        return 1;
    }, [] { return 0; });
}

void ShadingModuleShutdown()
{
    ShadeShutdown();
    ClipShutdown();
    SVecShutdown();
}

int RunIfaceStartup()
{
    return ShellAddRunInterface();
}

int ShellFinalStartup()
{
    if (g_bind.headless)
        WManSetHeadless(1);
    const char* resource = FileSystemPath(FileSystemPathIndex("resource"));
    if (!resource || FileTestType(resource) != 2)
        panic("System paths incorrect");
    // Without the engine's own format, scenes load and save only through
    // the client's default format and the other scene servers.
    if (!(g_bind.flags & 0x20))
        for (const char* kind : {"loader", "saver"})
            if (ServerRecord* server = HostLookupServer(kind, "$Cinema", 0))
                ServerRemove(server);
    UndoSysSetMax(100);
    IZtApplicationClient* c = g_bind.client;
    const char* format = nullptr;
    if (c->table->DefaultSceneFormat(c, &format) == ZTe_OK && format)
        CinemaSetDefaultFormat(format);
    ShellDefineQuit();
    LogMasterEnable();
    ConfigMasterEnable();
    CmdSysMasterEnable();
    if (g_bind.flags & 0x3)
        UndoSysMasterEnable();
    return 1;
}

void ShellFinalShutdown()
{
    CmdSysFinalShutdown();
    UndoSuspendBegin();
    UndoSysClear();
    SelectionCleanup();
    CinemaCleanup();
}

void WManStop()
{
    WManShutdown();
}

// --- The table ---

// A module not built yet: it answers 1, and its stop undoes its start.
template <int N>
int StandInStart()
{
    ++g_standIn[N];
    return 1;
}
template <int N>
void StandInStop()
{
    --g_standIn[N];
}

struct Impl
{
    const char* name;
    BootstrapStartFn start;
    BootstrapStopFn stop;
    uint32_t code;
    uint32_t mask;
};

#define REAL(name, start, stop, code, mask) {name, start, stop, code, mask}
#define STAND(n, name, code, mask) {name, StandInStart<n>, StandInStop<n>, code, mask}

const Impl kImpl[SHELL_BOOT_ENTRIES] = {
    REAL("ShellArgsStartup", ShellArgsStartup, nullptr, 0x2a, 0),
    REAL("ShellConfigStartup", ShellConfigStartup, nullptr, 0x2c, 0),
    REAL("Client_Lockouts", ClientLockouts, nullptr, 0x2e, 0),
    REAL("NFileStartup", NFileStartup, NFileShutdown, 0x5a, 0),
    REAL("ClientAliasStartup", ClientAliasStartup, ClientAliasShutdown, 0x5e, 0),
    REAL("MTStartup", MTStartup, MTShutdown, 0x65, 0),
    REAL("ImageStartup", ImageStartup, ImageShutdown, 0x66, 0),
    REAL("ConfigStartup", ConfigStartup, ConfigShutdown, 0x67, 0),
    REAL("WManStartup", WManStartup, WManStop, 0x68, 0),
    REAL("SelectionStartup", SelectionStartup, SelectionShutdown, 0x6b, 0),
    STAND(10, "FrameStartup", 0x6c, 0x1),
    STAND(11, "AnimStartup", 0x6d, 0),
    REAL("DeformStartup", DeformStartup, DeformShutdown, 0x6f, 0),
    REAL("RunIfaceStartup", RunIfaceStartup, nullptr, 0x70, 0),
    REAL("ShadingModuleStartup", ShadingModuleStartup, ShadingModuleShutdown, 0x71, 0),
    STAND(15, "SceneFormatsStartup", 0x72, 0),
    STAND(16, "ItemDrawingStartup", 0x73, 0),
    STAND(17, "AppCommandsStartup", 0x74, 0),
    REAL("GroupStartup", GroupStartup, GroupShutdown, 0x75, 0),
    STAND(19, "AsmStartup", 0x76, 0),
    STAND(20, "UIImageStartup", 0x78, 0x1),
    STAND(21, "AttrStartup", 0x7a, 0x1),
    STAND(22, "Schema2Startup", 0x7b, 0x21),
    STAND(23, "AEdStartup", 0x7c, 0x1),
    STAND(24, "ToolsStartup", 0x7e, 0),
    STAND(25, "GamesStartup", 0x7f, 0x41),
    STAND(26, "FilterStartup", 0x81, 0),
    STAND(27, "LogViewStartup", 0x85, 0x1),
    STAND(28, "InfoViewStartup", 0x86, 0x1),
    STAND(29, "PrefViewStartup", 0x88, 0x1),
    REAL("CmdSysStartup", CmdSysStartup, CmdSysShutdown, 0x8b, 0),
    STAND(31, "StatViewStartup", 0x8c, 0x1),
    STAND(32, "MatrViewStartup", 0x8d, 0x1),
    STAND(33, "VMapViewStartup", 0x8e, 0x1),
    STAND(34, "ScriptSysStartup", 0x8f, 0),
    STAND(35, "RiggingStartup", 0x90, 0),
    STAND(36, "PListViewStartup", 0x91, 0x1),
    STAND(37, "AboutStartup", 0x96, 0x1),
    REAL("IUtilStartup", IUtilStartup, IUtilShutdown, 0x97, 0),
    STAND(39, "SelStackViewStartup", 0x98, 0x5),
    STAND(40, "InputMapStartup", 0x99, 0x1),
    STAND(41, "IViewStartup", 0x9a, 0x1),
    STAND(42, "KeyEd2Startup", 0x9b, 0x1),
    STAND(43, "CompStartup", 0x9c, 0x1),
    STAND(44, "NewUIStartup", 0x9d, 0x1),
    STAND(45, "TargetCompStartup", 0xa1, 0x1),
    STAND(46, "ChannelUIStartup", 0xa2, 0),
    STAND(47, "ItemCommandsStartup", 0xa3, 0),
    STAND(48, "CardViewStartup", 0xa4, 0x1),
    STAND(49, "ThumbBrowserStartup", 0xa5, 0x1),
    STAND(50, "NetCacheStartup", 0xa6, 0x8),
    STAND(51, "LanViewStartup", 0xa7, 0x9),
    REAL("IZtMeshStartup", IZtMeshStartup, IZtMeshShutdown, 0xa8, 0),
    REAL("IZtItemStartup", IZtItemStartup, IZtItemShutdown, 0xa9, 0),
    REAL("TriSurfStartup", TriSurfStartup, TriSurfShutdown, 0xaa, 0),
    REAL("PSysStartup", PSysStartup, PSysShutdown, 0xab, 0),
    STAND(56, "PreDestStartup", 0xac, 0),
    REAL("TelnetStartup", TelnetStartup, TelnetShutdown, 0xae, 0x8),
    STAND(58, "PreviewSocketStartup", 0xaf, 0x8),
    STAND(59, "CHistViewStartup", 0xb0, 0x1),
    STAND(60, "CHistCoreStartup", 0xb1, 0),
    STAND(61, "RenderControlStartup", 0xb2, 0),
    STAND(62, "MovieServerStartup", 0xb3, 0),
    STAND(63, "PathAliasViewStartup", 0xb4, 0x1),
    STAND(64, "PathAliasCoreStartup", 0xb5, 0),
    STAND(65, "ItemTagDefViewStartup", 0xb6, 0x1),
    STAND(66, "ItemTagDefCoreStartup", 0xb7, 0),
    STAND(67, "AutoSaveStartup", 0xb8, 0x80),
    STAND(68, "ColorPickerStartup", 0xb9, 0x1),
    REAL("PersistStartup", PersistStartup, PersistShutdown, 0xba, 0),
    STAND(70, "ProjDirStartup", 0xbb, 0),
    STAND(71, "UpdateCheckStartup", 0xbc, 0x1),
    REAL("ShellFinalStartup", ShellFinalStartup, ShellFinalShutdown, 0x384, 0),
};

// Every entry runs through these, so that a test can fail one start and
// read the order of starts and stops.
template <int N>
int EntryStart()
{
    Trace(N);
    if (N == g_failAt)
        return 0;
    return kImpl[N].start();
}
template <int N>
void EntryStop()
{
    Trace(-N - 1);
    if (kImpl[N].stop)
        kImpl[N].stop();
}

template <int... N>
constexpr void FillTable(BootstrapEntry* table, std::integer_sequence<int, N...>)
{
    ((table[N] = BootstrapEntry{EntryStart<N>, kImpl[N].stop ? EntryStop<N> : nullptr, kImpl[N].code, kImpl[N].mask}), ...);
}

BootstrapEntry g_table[SHELL_BOOT_ENTRIES + 1];

void ResetTable()
{
    FillTable(g_table, std::make_integer_sequence<int, SHELL_BOOT_ENTRIES>{});
    for (int i = 0; i < SHELL_BOOT_ENTRIES; ++i)
        if (g_codeOverride[i] >= 0)
            g_table[i].code = static_cast<uint32_t>(g_codeOverride[i]);
    g_table[SHELL_BOOT_ENTRIES] = BootstrapEntry{nullptr, nullptr, 0, 0};
}

struct TableInit
{
    TableInit()
    {
        for (int64_t& code : g_codeOverride)
            code = -1;
        ResetTable();
    }
} g_tableInit;

} // namespace

ShellBinding& ShellBind()
{
    return g_bind;
}

// --- Entry points ---

namespace {
ShellPlatformData g_platform = {1, "", 0, SHELL_BUILD};
}

void PlatformServiceSetGlobalData(const ShellPlatformData* data)
{
    if (data)
        g_platform = *data;
}

int32_t PDIsHeadless(void)
{
    return g_platform.headless;
}

const char* PDAppName(void)
{
    return g_platform.name ? g_platform.name : "";
}

int32_t PDAppVersion(void)
{
    return g_platform.version;
}

int32_t PDAppBuild(void)
{
    return g_platform.build;
}

const BootstrapEntry* ShellBootTable(void)
{
    return g_table;
}

void ShellBootFilter(uint32_t flags)
{
    if (g_bind.filtered)
        return;
    g_bind.filtered = 1;
    for (BootstrapEntry* e = g_table; e->start || e->stop; ++e)
        e->enabled = e->enabled == 0 || (e->enabled & flags) == e->enabled ? 1 : 0;
}

void ShellBootFailAt(int entry)
{
    g_failAt = entry;
    g_traced = 0;
}

int ShellBootTrace(int* out, int capacity)
{
    int n = g_traced < capacity ? g_traced : capacity;
    memcpy(out, g_trace, static_cast<size_t>(n) * sizeof(int));
    return g_traced;
}

void ShellBootSetCode(int entry, int64_t code)
{
    if (entry >= 0 && entry < SHELL_BOOT_ENTRIES)
        g_codeOverride[entry] = code;
}

const ShellSwitches* ShellGetSwitches(void)
{
    return &g_switches;
}

void ShellBootReset(void)
{
    ReleaseClient();
    g_bind = ShellBinding{};
    ResetTable();
}

void* orvane_Startup(void* client, uint32_t flags)
{
#if GLISTEN_FAULT_INJECTION
    // Test builds: a start that fails at an entry, for tests of a program's
    // failure path.
    if (const char* at = getenv("ORVANE_TEST_BOOT_FAIL"))
        ShellBootFailAt(atoi(at));
#endif
    if (!(flags & 0x100000)) {
        CkptInitialize();
        DBenable(2);
    }
    void* global = CkptGuard<void*>(nullptr, [&]() -> void* {
        BindClient(client);
        ShellBootFilter(g_bind.flags);
        CkptMethod(BootstrapStart(g_table));
        CkptArm1(0, [](void* table) { BootstrapStop(static_cast<const BootstrapEntry*>(table)); }, g_table);
        ZtGUID service;
        GUIDDecode(&service, ZT_GUID_GUIDSERVICE);
        void* global = XObjectAllocate("global", &g_bind, &service);
        g_bind.started = 1;
        return global;
    });
    if (!global)
        ReleaseClient();
    return global;
}

void orvane_Shutdown(void)
{
    if (g_bind.started)
        XObjectDelete("global", &g_bind);
    g_bind.started = 0;
    ShellBootFilter(g_bind.flags);
    BootstrapStop(g_table);
    if (!(g_bind.flags & 0x100000))
        GlobalListCleanup();
    ReleaseClient();
}
