// seltools_load.cpp -- "app.load" through the loader-class registry, the
// side-effect loader class, the help commands "openURL", "openHelpURL" and
// "openHelp", and "debug.stackDump".
#include <string.h>

#include <algorithm>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <vantor/awin.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>
#include <vantor/sel.h>

#include "seltools_internal.h"

namespace {

constexpr const char* kSideEffectClass = "sideeffect";
constexpr const char* kSideEffectGuid = "75A235A4-7CE4-5F7F-BDE5-E6B4CCE01F4F";
constexpr uint32_t kNoDialogFlags = 0;

// Command values are at most 4095 bytes; a file name is at most
// SELPATH_MAX (511).
constexpr size_t kValueMax = 4096;

const CmdArgDef kUrlArgs[] = {{"URL", "string", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};
const CmdArgDef kLoadArgs[] = {{"filename", "string", 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

int CompareClass(const char* a, const char* b)
{
    return GUIDCompare(GUIDClass(a), GUIDClass(b));
}

// The registry entry of a class: the sorted part by binary search, then
// the entries registered after the sort.
const SelLoadEntry* FindEntry(const ZtGUID* klass)
{
    SelToolsState& s = g_seltools;
    const ZtGUID* wanted = GUIDClassPtr(klass);
    if (!wanted)
        return nullptr;
    size_t low = 0, high = s.sorted;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int r = GUIDCompare(GUIDClass(s.loaders[mid].className), wanted);
        if (r == 0)
            return &s.loaders[mid];
        if (r < 0)
            low = mid + 1;
        else
            high = mid;
    }
    for (size_t i = s.sorted; i < s.loaders.size(); ++i)
        if (GUIDCompare(GUIDClass(s.loaders[i].className), wanted) == 0)
            return &s.loaders[i];
    return nullptr;
}

ZTresult LoadCallback(void*, ZtLoadRequest* match)
{
    const SelLoadEntry* entry = FindEntry(match->klass);
    if (!entry)
        return ZTe_NOTFOUND;
    g_seltools.lastLoaded = entry->className;
    const GenLoadFn callback = entry->callback;
    return CkptBoundary([&] { return callback ? callback(match) : ZTe_OK; });
}

ZTresult RecordCallback(void*, ZtLoadRequest* match)
{
    const SelLoadEntry* entry = FindEntry(match->klass);
    if (!entry)
        return ZTe_NOTFOUND;
    g_seltools.lastLoaded = entry->className;
    return ZTe_OK;
}

// The open scene loaded from the file, or null.
Cinema* SceneOfFile(const char* path)
{
    const int n = CinemaCount();
    for (int i = 0; i < n; ++i) {
        Cinema* scene = CinemaByIndex(i);
        const char* name = scene ? CinemaFilename(scene) : nullptr;
        if (name && *name && FilePathsEqual(name, path))
            return scene;
    }
    return nullptr;
}

void Fail(void* command, ZTresult code, const char* path)
{
    void* message = CommandMessage(command);
    if (!message)
        return;
    MsgObjSetCode(message, code);
    if (path) {
        MsgObjSetMessage(message, "common", nullptr, 1040);
        MsgObjSetArgumentString(message, 1, path);
    }
    XObjectRelease(message);
}

void LoadExecute(void* command, int32_t)
{
    std::string name(kValueMax, '\0');
    if (!CommandArgGetString(command, nullptr, 0, name.data(), int32_t(name.size()))) {
        Fail(command, ZTe_NOTFOUND, nullptr);
        return;
    }
    name.resize(strlen(name.c_str()));
    // A cut name could name another file: refuse it before anything else.
    if (name.size() > SELPATH_MAX) {
        Fail(command, ZTe_TRUNCATED, nullptr);
        return;
    }
    if (FileTestType(name.c_str()) != 1) {
        Fail(command, ZTe_NOTFOUND, nullptr);
        return;
    }
    g_seltools.lastLoaded = nullptr;
    const char* const* classes = g_seltools.classList.data();
    static const char* const kNone[] = {nullptr};
    if (!classes)
        classes = kNone;
    if (SceneOfFile(name.c_str())) {
        LoaderFindAny(name.c_str(), classes, RecordCallback, nullptr, 0);
        return;
    }
    if (!LoaderFindAny(name.c_str(), classes, LoadCallback, nullptr, 0))
        Fail(command, ZTe_FAILED, name.c_str());
}

// The side-effect class: the loader acts on its own, inside a monitor.
ZTresult SideEffectLoad(ZtLoadRequest* match)
{
    auto* server = static_cast<ServerRecord*>(match->server);
    const char* title = server ? ServerUserName(server) : nullptr;
    void* monitor = CompStandardMonitor(title ? title : "");
    const ZTresult code = LoaderLoadData(nullptr);
    CompReleaseMonitor(monitor);
    return code;
}

void OpenUrlExecute(void* command, int32_t)
{
    char url[kValueMax] = "";
    CommandArgGetString(command, nullptr, 0, url, sizeof url);
    const ZTresult code = WManOpenURL(url);
    if (ZT_FAILED(code))
        Fail(command, code, nullptr);
}

void OpenHelpUrlExecute(void* command, int32_t)
{
    char key[kValueMax] = "";
    CommandArgGetString(command, nullptr, 0, key, sizeof key);
    const ZTresult code = WManOpenHelpURL(key);
    if (ZT_FAILED(code))
        Fail(command, code, nullptr);
}

void HelpModeKey(const char* key)
{
    if (key)
        WManOpenHelpURL(key);
}

void OpenHelpExecute(void* command, int32_t)
{
    const ZTresult code = WManActivateHelpMode(HelpModeKey);
    if (ZT_FAILED(code))
        Fail(command, code, nullptr);
}

void StackDumpExecute(void*, int32_t)
{
    SelectDump(14);
}

} // namespace

void SelToolsDefineLoadCommands(void)
{
    // Once per life of the command system: a restart of this module alone
    // finds them.
    if (HostTestServer("command", "app.load"))
        return;
    CmdDefine("openURL", OpenUrlExecute);
    CmdDefineArgs(kUrlArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("openHelpURL", OpenHelpUrlExecute);
    CmdDefineArgs(kUrlArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_UI, nullptr);
    CmdDefine("openHelp", OpenHelpExecute);
    CmdDefineFlags(ZTfCMD_QUIET, nullptr);
    CmdDefine("app.load", LoadExecute);
    CmdDefineArgs(kLoadArgs, 0, nullptr);
    CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO, nullptr);
    CmdDefine("debug.stackDump", StackDumpExecute);
    CmdDefineFlags(0x20000, nullptr);
    (void)kNoDialogFlags;
}

void SelToolsLoadStart(void)
{
    SelToolsState& s = g_seltools;
    s.loaders.clear();
    s.sorted = 0;
    s.classList.clear();
    s.lastLoaded = nullptr;
    if (!GUIDLookup(kSideEffectClass)) {
        GUIDSetAlias(kSideEffectClass, kSideEffectGuid);
        GUIDSetClass(kSideEffectClass, kSideEffectClass);
    }
    GenLoadRegister(kSideEffectClass, SideEffectLoad);
}

void SelToolsLoadStop(void)
{
    SelToolsState& s = g_seltools;
    s.loaders.clear();
    s.loaders.shrink_to_fit();
    s.classList.clear();
    s.classList.shrink_to_fit();
    s.sorted = 0;
    s.lastLoaded = nullptr;
}

// Once: the registry sorted by class GUID and the class list in that order.
void SelToolsLoadEnable(void)
{
    SelToolsState& s = g_seltools;
    if (!s.classList.empty())
        return;
    std::stable_sort(s.loaders.begin(), s.loaders.end(), [](const SelLoadEntry& a, const SelLoadEntry& b) {
        return CompareClass(a.className, b.className) < 0;
    });
    s.sorted = s.loaders.size();
    for (const SelLoadEntry& e : s.loaders)
        s.classList.push_back(e.className);
    s.classList.push_back(nullptr);
}

void GenLoadRegister(const char* className, GenLoadFn callback)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!className)
        return;
    g_seltools.loaders.push_back({className, callback});
}

const char* GenLoadedClass(void)
{
    return g_seltools.lastLoaded;
}
