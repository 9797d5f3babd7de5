// awin_core.cpp -- the window manager module: start and stop, the
// configuration schema, mode flags and global input settings, active-state
// procedures, the user-idle test and the idle request queue, pointer shapes
// and input attributes.
//
// Sections: State, Start and stop, Flags and globals, Active-state
// procedures, Idle, Pointers, Input attributes.
#include <locale.h>

#include <algorithm>
#include <map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/log.h>
#include <sollum/port.h>
#include <ztresult.h>

#include <vantor/awin.h>
#include <vantor/opalnt.h>

#include "awin_internal.h"

// --- State ---

namespace {

struct IdleRequest
{
    int32_t requireActive;
    WManIdleFn run;
    WManIdleFn cleanup;
    void* data;
};

struct ActiveProc
{
    void* data;
    WManActiveFn procedure;
};

struct WMan
{
    int32_t startCount = 0;
    int32_t headless = 0;
    int32_t mainHidden = 0;
    int32_t absPointer = 0;
    int32_t chording = 0;
    int32_t toolTipMs = 1200;
    WManMouseDownFn mouseDown = nullptr;
    int32_t mouseCycle = 0;
    void* instance = nullptr;
    uintptr_t instanceValue1 = 0, instanceValue2 = 0;
    int32_t (*execDepth)(void) = nullptr;
    std::vector<ActiveProc> activeProcs;
    std::vector<IdleRequest> normal, deferred;
    int32_t executing = 0;
    LazyHandler* idleHandler = nullptr;
    std::map<uint32_t, PointerDef*> pointers;
    Port* appEvents = nullptr;
    Port* asyncPort = nullptr;
    Port* help = nullptr;
    Port* global = nullptr;
    Port* inactivity = nullptr;
    int32_t portKey = 0;
    uint32_t debugFlags = 0;
};

WMan s_wman;

constexpr const char* kDebugChannels[] = {
    "mouse-x",      "mouse-mapmouser",     "mouse-allquals", "mouse-chords",    "mouse-nme",   "mouse-xy",
    "mouse-downxy", "inmap-regionSpecial", "dragdrop",       "syssupportdebug", "FileMonitors"};

struct SchemaRow
{
    const char* name;
    int parent; // index of an earlier row, -1: top level
    int kind;
    const char* signature;
};

constexpr SchemaRow kSchema[] = {
    {"Window", -1, 0, nullptr},        {"Position", 0, 2, "siiiii"},
    {"DlgCenter", 0, 0, "ii"},         {"DlgAtMouse", 0, 0, "i"},
    {"Transparency", 0, 0, "f"},       {"PaletteTransparency", 0, 0, "f"},
    {"SystemSupport", -1, 0, nullptr}, {"Component", 6, 1, "ss"},
    {"IsOS64Bit", 7, 0, "i"},          {"AffectsMultiMonitorOnly", 7, 0, "i"},
    {"KnownGood", 7, 0, "s"},          {"BadVersion", 7, 0, nullptr},
    {"Version", 11, 1, "s"},           {"Problem", 12, 2, "s"},
    {"GoodVersion", 7, 0, nullptr},    {"Version", 14, 1, "s"},
    {"Problem", 15, 2, "s"},           {"HelpURLs", -1, 0, nullptr},
    {"HelpURL", 17, 2, "ss"},
};

struct BuiltinPointer
{
    uint32_t id;
    int32_t width, rows, hotX, hotY;
};

// Help, blank and size first (the start adds them early), then the rest.
constexpr BuiltinPointer kEarlyPointers[] = {
    {0xF5A84666u, 13, 15, 6, 8}, {1, 1, 1, 0, 0}, {0xF5A8E004u, 16, 11, 8, 6}};
constexpr BuiltinPointer kLatePointers[] = {
    {0xF5A8E001u, 15, 15, 7, 7}, {0xF5A8E002u, 13, 15, 6, 9}, {0xF5A8E003u, 16, 16, 6, 6},
    {0xF5A8E005u, 11, 16, 6, 8}, {0xF5A8E006u, 16, 16, 8, 6}, {0xF5A8E007u, 16, 16, 6, 8},
    {0xF5A8E008u, 16, 16, 0, 0}, {0xF5A8E009u, 16, 16, 0, 0}, {0xF5A8E00Au, 16, 16, 0, 0},
    {0xF5A8E00Bu, 16, 16, 0, 0}, {0xF5A8E00Cu, 16, 16, 0, 0}, {0xF5A8E00Du, 16, 16, 0, 0},
    {0xF5A8E00Eu, 16, 16, 0, 0}, {0xF5A8E00Fu, 16, 16, 0, 0}, {0xF5A8E010u, 16, 16, 0, 0},
    {0xF5A8E011u, 16, 16, 0, 0}, {0xF5A8E012u, 16, 16, 0, 0}, {0xF5A8E013u, 16, 16, 6, 0},
    {0xF5A8E014u, 16, 16, 6, 0}, {0xF5A8E015u, 16, 11, 6, 0}, {0xF5A8E016u, 16, 11, 6, 0},
    {0xF5A8E017u, 11, 16, 6, 0}, {0xF5A8E018u, 11, 16, 6, 0}};

// The built-in shapes share one blank bitmap (two word pairs per row, 16
// rows at most); their drawings come with the pointer images.
constexpr uint16_t kBlankBits[16 * 4] = {};

ConfigParm* DeclareParm(ConfigParm* parent, const char* name, int kind, const char* signature)
{
    if (ConfigParm* p = ConfigAddParm(parent, name, kind, signature))
        return p;
    return ConfigFindParm(parent, name); // declared by an earlier start
}

void DeclareSchema()
{
    ConfigParm* parms[sizeof kSchema / sizeof kSchema[0]] = {};
    for (size_t i = 0; i < sizeof kSchema / sizeof kSchema[0]; i++) {
        const SchemaRow& row = kSchema[i];
        parms[i] =
            DeclareParm(row.parent < 0 ? nullptr : parms[row.parent], row.name, row.kind, row.signature);
    }
}

void AddPointers(const BuiltinPointer* table, size_t count)
{
    for (size_t i = 0; i < count; i++)
        WManAddPointer(table[i].id, table[i].id == 1 ? nullptr : kBlankBits, table[i].width, table[i].rows,
                       table[i].hotX, table[i].hotY);
}

void FreeNative(void* pointer)
{
    ZEZEWin_PointerFree(static_cast<ZezePointer*>(pointer));
}

void FreePointers()
{
    for (auto& entry : s_wman.pointers) {
        ZEZEWin_PointerFree(static_cast<ZezePointer*>(entry.second->native));
        FreeHeap(entry.second, sizeof(PointerDef));
    }
    s_wman.pointers.clear();
}

void DestroyPort(Port** port)
{
    if (*port) {
        PortDestroy(*port);
        *port = nullptr;
    }
}

void DestroyPorts()
{
    DestroyPort(&s_wman.appEvents);
    DestroyPort(&s_wman.asyncPort);
    DestroyPort(&s_wman.help);
    DestroyPort(&s_wman.global);
}

void CleanUpRequests(std::vector<IdleRequest>& list)
{
    std::vector<IdleRequest> taken;
    taken.swap(list);
    for (const IdleRequest& r : taken)
        if (r.cleanup)
            r.cleanup(r.data);
}

void UserIdleExecute(void*);

// The stop's work (also the unwinding of a failed start: every step is safe
// on what was not done).
void StopWork()
{
    DestroyPorts();
    AwinRedrawStop();
    CleanUpRequests(s_wman.normal);
    CleanUpRequests(s_wman.deferred);
    if (s_wman.idleHandler)
        WManLazyHandlerDestroy(s_wman.idleHandler);
    s_wman.idleHandler = nullptr;
    s_wman.activeProcs.clear();
    DestroyPort(&s_wman.inactivity);
    FreePointers();
    AwinLazyFreeAll();
    s_wman.executing = 0;
}

void AsyncRelease(void*, uint32_t) {}

} // namespace

// --- Start and stop ---

int WManStartup(void)
{
    if (s_wman.startCount++ > 0)
        return 1;
    const int ok = CkptGuard(0, [] {
        setlocale(LC_ALL, "");
        DBLprintf(1, "current locale is {%s}\n", setlocale(LC_ALL, nullptr));
        ZEZEWin_Startup();
        CkptArm0(0, ZEZEWin_Shutdown);
        if (!ConfigStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, ConfigShutdown);
        DeclareSchema();
        s_wman.debugFlags = 0;
        for (size_t i = 0; i < sizeof kDebugChannels / sizeof kDebugChannels[0]; i++)
            if (DBtest(kDebugChannels[i]))
                s_wman.debugFlags |= 1u << i;
        if (!LogStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, LogShutdown);
        LogRegisterSubSystem("hwcompatability");
        CkptArm0(0, StopWork);
        AwinLazyStart();
        s_wman.appEvents = GlobalPortAcquire("application-events", nullptr, &s_wman.portKey, nullptr);
        s_wman.asyncPort = PortCreate(nullptr, &s_wman.portKey, nullptr);
        PortSetAsync(s_wman.asyncPort, AsyncRelease);
        s_wman.help = GlobalPortAcquire("awinhelp", nullptr, &s_wman.portKey, nullptr);
        s_wman.global = GlobalPortAcquire("awinglobal", nullptr, &s_wman.portKey, nullptr);
        s_wman.inactivity = GlobalPortAcquire("inactivity", nullptr, &s_wman.portKey, nullptr);
        AddPointers(kEarlyPointers, sizeof kEarlyPointers / sizeof kEarlyPointers[0]);
        AwinRedrawStart();
        s_wman.normal.clear();
        s_wman.deferred.clear();
        s_wman.idleHandler = WManLazyHandlerCreate(nullptr, UserIdleExecute, 2);
        AddPointers(kLatePointers, sizeof kLatePointers / sizeof kLatePointers[0]);
        return 1;
    });
    if (!ok)
        s_wman.startCount = 0;
    return ok;
}

int WManShutdown(void)
{
    if (s_wman.startCount <= 0 || --s_wman.startCount > 0)
        return 0;
    StopWork();
    LogShutdown();
    ZEZEWin_Shutdown();
    ConfigShutdown();
    return 1;
}

Port* AwinAsyncPort(void)
{
    return s_wman.asyncPort;
}

// --- Flags and globals ---

void WManSetHeadless(int32_t value)
{
    s_wman.headless = value;
}
int32_t WManIsHeadless(void)
{
    return s_wman.headless;
}
void WManSetMainWindowIsHidden(int32_t flag)
{
    s_wman.mainHidden = flag;
}
int32_t WManMainWindowIsHidden(void)
{
    return s_wman.mainHidden;
}
void WManAbsPointerSet(int32_t flag)
{
    s_wman.absPointer = flag;
}
int32_t WManAbsPointerGet(void)
{
    return s_wman.absPointer;
}
void WManAllowModifierChordingSet(int32_t flag)
{
    s_wman.chording = flag;
}
int32_t WManAllowModifierChordingGet(void)
{
    return s_wman.chording;
}
void WManToolTipDelay(double seconds)
{
    s_wman.toolTipMs = int32_t(seconds * 1000.0);
}
double WManGetToolTipDelay(void)
{
    return s_wman.toolTipMs / 1000.0;
}

void WManOpenDialogsUnderMouseSet(int32_t flag)
{
    if (ConfigValue* atom = ConfigLookupAtom(nullptr, "Window.DlgAtMouse", 1))
        ConfigSet(atom, int(flag));
}

int32_t WManOpenDialogsUnderMouseGet(void)
{
    ConfigValue* atom = ConfigLookupAtom(nullptr, "Window.DlgAtMouse", 0);
    int value = 0;
    return atom && ConfigGet(atom, &value) && value != 0;
}

void WManSetMouseDownClient(WManMouseDownFn procedure)
{
    s_wman.mouseDown = procedure;
}
WManMouseDownFn WManGetMouseDownClient(void)
{
    return s_wman.mouseDown;
}

int32_t WManMouseCycleMonitor(int32_t flag)
{
    if (!flag)
        s_wman.mouseCycle = 0;
    return s_wman.mouseCycle;
}

void WManSetInstance(void* instance, uintptr_t value1, uintptr_t value2)
{
    s_wman.instance = instance;
    s_wman.instanceValue1 = value1;
    s_wman.instanceValue2 = value2;
    // The layer shows the first window with the host's show command and
    // registers its classes with the icon name.
    ZEZEWin_SetStartValues(int32_t(value1), reinterpret_cast<const char*>(value2));
}
void* WManGetInstance(void)
{
    return s_wman.instance;
}

void* WObjGetMainWindowHWND(void)
{
    return nullptr; // no window object opens yet
}

void WManSetClipboard(const void*, int32_t) {}
int32_t WManTestClipboard(void)
{
    return 0;
}

void WManSetExecDepthProbe(int32_t (*probe)(void))
{
    s_wman.execDepth = probe;
}

// --- Active-state procedures ---

void WManActiveProc(void* data, WManActiveFn procedure)
{
    for (const ActiveProc& p : s_wman.activeProcs)
        if (p.data == data && p.procedure == procedure)
            return;
    s_wman.activeProcs.push_back(ActiveProc{data, procedure});
}

void WManActiveProcRemove(void* data, WManActiveFn procedure)
{
    auto& v = s_wman.activeProcs;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->data == data && it->procedure == procedure) {
            v.erase(it);
            return;
        }
    }
}

int32_t WManActiveProcCount(void)
{
    return int32_t(s_wman.activeProcs.size());
}

// --- Idle ---

namespace {

int NotIdle(const char* why)
{
    DBSprintf("useridle", "WManIsUserIdle() called; FAILED: %s\n", why);
    return 0;
}

// The application is active while it has a window with the activation; in
// a run without windows it counts as active.
int AppIsActive()
{
    return 1;
}

// Ends a pass, also one left by a failing run procedure: the mark is cleared
// and the deferred requests join the normal list; requests still waiting
// re-arm the handler.
void EndIdlePass(void*)
{
    s_wman.executing = 0;
    s_wman.normal.insert(s_wman.normal.end(), s_wman.deferred.begin(), s_wman.deferred.end());
    s_wman.deferred.clear();
    if (!s_wman.normal.empty() && s_wman.idleHandler)
        WManArmLazyHandler(s_wman.idleHandler);
}

void NoCleanup(void*) {}

void UserIdleExecute(void*)
{
    if (s_wman.normal.empty())
        return;
    if (!WManIsUserIdle(0)) {
        WManArmLazyHandler(s_wman.idleHandler);
        return;
    }
    DBSprintf("useridle", "UserIdle_Execute() called; %d queued clients\n", int(s_wman.normal.size()));
    s_wman.executing = 1;
    CkptInnerVoid([] {
        CkptArm1(1, EndIdlePass, nullptr);
        size_t i = 0;
        while (i < s_wman.normal.size()) {
            const IdleRequest r = s_wman.normal[i];
            if (WManIsUserIdle(r.requireActive)) {
                s_wman.normal.erase(s_wman.normal.begin() + long(i));
                DBSprintf("useridle", "- UserIdle_Execute() processing client; %d clients left\n",
                          int(s_wman.normal.size()));
                // The record is out of the list: its clean-up runs also when
                // the run procedure fails.
                CkptInnerVoid([&] {
                    CkptArm1(1, r.cleanup ? r.cleanup : NoCleanup, r.data);
                    r.run(r.data);
                });
                continue;
            }
            DBSprintf("useridle", "- UserIdle_Execute() reports the user is no longer idle; aborting\n");
            if (r.requireActive && AppIsActive())
                break; // the rest waits, in order, for a later pass
            i++;
        }
    });
}

} // namespace

int32_t WManIsUserIdle(int32_t requireActive)
{
    if (s_wman.execDepth && s_wman.execDepth() != -1)
        return NotIdle("Command stack not empty");
    if (s_wman.headless) {
        DBSprintf("useridle", "WManIsUserIdle() called; user is idle (headless)\n");
        return 1;
    }
    if (WManGetInputWasModal())
        return NotIdle("Modal dialog open");
    if (!AppIsActive()) {
        if (requireActive)
            return NotIdle("App inactive");
        DBSprintf("useridle",
                  "WManIsUserIdle() called; user is idle (app inactive and client doesn't require it to be "
                  "active)\n");
        return 1;
    }
    if (ZEZE_MouseButtonsDown())
        return NotIdle("Mouse button down");
    int32_t keys = 0;
    WManKeysDown(&keys);
    if (keys > 0)
        return NotIdle("Key down");
    DBSprintf("useridle", "WManIsUserIdle() called; user is idle\n");
    return 1;
}

int32_t WManDoWhenUserIsIdle(int32_t requireActive, WManIdleFn run, WManIdleFn cleanup, void* data, int32_t)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!s_wman.idleHandler)
        return 0;
    auto same = [&](const IdleRequest& r) { return r.run == run && r.cleanup == cleanup && r.data == data; };
    if (std::any_of(s_wman.normal.begin(), s_wman.normal.end(), same)
        || std::any_of(s_wman.deferred.begin(), s_wman.deferred.end(), same))
        return 0;
    return CkptInner<int32_t>(0, [&] {
        DBSprintf("useridle", "WManDoWhenUserIsIdle() called; Adding to %s list\n",
                  s_wman.executing ? "deffered" : "normal");
        (s_wman.executing ? s_wman.deferred : s_wman.normal)
            .push_back(IdleRequest{requireActive, run, cleanup, data});
        if (s_wman.normal.empty())
            return int32_t(0);
        return int32_t(WManArmLazyHandler(s_wman.idleHandler));
    });
}

int32_t WManIdleRequestCount(void)
{
    return int32_t(s_wman.normal.size() + s_wman.deferred.size());
}

// --- Pointers ---

PointerDef* WManAddPointer(uint32_t id, const uint16_t* bits, int32_t width, int32_t rows, int32_t hotX,
                           int32_t hotY)
{
    auto found = s_wman.pointers.find(id);
    if (found != s_wman.pointers.end())
        return found->second;
    return CkptInner<PointerDef*>(nullptr, [&] {
        auto* p = static_cast<PointerDef*>(StdAlloc(sizeof(PointerDef)));
        CkptArm2PS(0, StdFreeArm, p, sizeof(PointerDef));
        *p = PointerDef{id, bits, width, rows, hotX, hotY, nullptr};
        p->native = ZEZEWin_PointerAlloc(p);
        CkptArm1(0, FreeNative, p->native);
        s_wman.pointers.emplace(id, p);
        return p;
    });
}

PointerDef* WManFindPointer(uint32_t id)
{
    auto found = s_wman.pointers.find(id);
    return found == s_wman.pointers.end() ? nullptr : found->second;
}

// --- Input attributes ---

float WManInputAttr(uint32_t code, uint32_t* result)
{
    float value = 0.0f;
    const uint32_t code2 = ZEZE_InputAttr(code, &value);
    if (result)
        *result = code2;
    const bool failed = (code2 & 0x80000000u) != 0;
    if (code == 0x1000 || code == 0x1001)
        return failed ? 0.0f : 1.0f;
    if (code >= 0x1002 && code <= 0x1006) {
        if (!failed)
            return value;
        return code == 0x1002 ? 1.0f : 0.0f;
    }
    DBfail("front/awin", __LINE__, "WManInputAtr():  Unknown attribute!", "");
    if (result)
        *result = ZTe_NOTIMPL;
    return 0.0f;
}
