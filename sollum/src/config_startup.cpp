// config_startup.cpp -- start and stop of the configuration database, the
// database file, and the master enable.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/module.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/scan.h>
#include <sollum/undo.h>
#include <sollum/zezefile.h>

#include "config_internal.h"

namespace {

ZtModuleCount s_module;

void FreeParm(ConfigParm* parm)
{
    while (ConfigParm* c = ListFirst<ConfigParm>(&parm->children)) {
        Remove(&c->link);
        FreeParm(c);
    }
    StringFree(parm->name);
    StringFree(parm->signature);
    if (parm->hints)
        FreeHeap(parm->hints, sizeof(TextHint*) * parm->hintCount);
    FreeHeap(parm, sizeof(ConfigParm));
}

void AppEvent(void*, void*, uint32_t code, void*)
{
    if (code == 5)
        ConfigSave();
}

} // namespace

// --- Lifecycle ---------------------------------------------------------------------------

const char* ConfigGenerateName(const char* prefix, const char* name, const char* fileOrFolder)
{
    std::string file = std::string(prefix ? prefix : "") + (name ? name : "");
    for (char& c : file)
        c = static_cast<char>(UpperCase(static_cast<unsigned char>(c)));
    file += ".CFG";
    auto* out = static_cast<char*>(RollBuf(1024));
    if (!out)
        return nullptr; // no rolling buffer to answer in
    std::string folder;
    if (!fileOrFolder || !*fileOrFolder) {
        const char* prefs = FileSystemPath(ZEZE_SYSPATH_PREFS);
        folder = prefs ? prefs : "";
    } else {
        std::string abs(strlen(fileOrFolder) + 4096, '\0');
        FileMakeAbsolute(abs.data(), fileOrFolder);
        folder = abs.c_str();
        if (FileTestType(folder.c_str()) != 2) {
            SafeStrncpy(out, folder.c_str(), 1024);
            return out;
        }
    }
    std::string path(folder.size() + file.size() + 2, '\0');
    FilePathCompose(path.data(), file.c_str(), folder.c_str());
    SafeStrncpy(out, path.c_str(), 1024);
    return out;
}

void ConfigSetDatabase(const char* prefix, const char* name, const char* fileOrFolder)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        const char* generated = ConfigGenerateName(prefix, name, fileOrFolder);
        if (!generated)
            CkptRecover(ZTe_OUTOFMEMORY); // the database stays as it was
        StringSwap(&g_conf.database, generated);
        if (fileOrFolder && *fileOrFolder) {
            std::string abs(strlen(fileOrFolder) + 4096, '\0');
            FileMakeAbsolute(abs.data(), fileOrFolder);
            std::string folder(abs.size(), '\0');
            if (FileTestType(abs.c_str()) == 2)
                folder = abs.c_str();
            else
                FileParseName(abs.c_str(), nullptr, folder.data());
            FileSetSystemPath(ZEZE_SYSPATH_PREFS, folder.c_str());
        }
    });
}

const char* ConfigGetDatabase(void)
{
    return g_conf.database;
}

static void ShutdownState()
{
    OrdFree(&g_conf.optional);
    OrdFree(&g_conf.required);
    OrdFree(&g_conf.depends);
    GlobalPortDetach("application-events", &g_conf);
    for (int i = CONFIG_LEVELS - 1; i >= 0; --i) {
        if (g_conf.stack[i].merged)
            ConfValueFree(g_conf.stack[i].merged);
        g_conf.stack[i] = ConfigLevel{};
    }
    g_conf.level = -1;
    while (ConfigSource* source = ListFirst<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources))
        ConfSourceFree(source);
    OrdFree(&g_conf.syncs);
    OrdFree(&g_conf.waiters);
    ConfKitsFree();
    OrdFree(&g_conf.partial);
    while (ConfigParm* p = ListFirst<ConfigParm>(&g_conf.parms)) {
        Remove(&p->link);
        FreeParm(p);
    }
    StringFree(g_conf.database);
    g_conf.database = nullptr;
    ConfDropBasisPaths();
    g_conf.valid = g_conf.enabled = g_conf.fresh = 0;
    g_conf.syncDepth = g_conf.partialPass = g_conf.babel = 0;
}

int ConfigStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(UndoSysStartup, UndoSysShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ConfFilesStartup();
        char* database = g_conf.database;
        g_conf.database = nullptr;
        ShutdownState();
        g_conf.database = database;
        CkptArm0(0, ShutdownState);
        GlobalPortAttach("application-events", &g_conf, AppEvent);
        if (!g_conf.database)
            return;
        ConfigSource* user = ConfigSourceFind(g_conf.database, nullptr);
        g_conf.stack[0].source = user;
        g_conf.stack[0].merged = ConfAlloc<ConfigValue>();
        NewList(&g_conf.stack[0].merged->children);
        g_conf.level = 0;
        if (FileTestType(g_conf.database) == 0) {
            user->flags |= SRC_READ | SRC_ASGIVEN;
            char path[1024];
            ConfigSourceImport("resource:", user, 0);
            snprintf(path, sizeof path, "module:%s", LingraSpecial(6) ? LingraSpecial(6) : "Scripts");
            ConfigSourceImport(path, user, 1);
            snprintf(path, sizeof path, "user:%s", LingraSpecial(4) ? LingraSpecial(4) : "Configs");
            ConfigSourceImport(path, user, 1);
            snprintf(path, sizeof path, "user:%s", LingraSpecial(5) ? LingraSpecial(5) : "Scripts");
            ConfigSourceImport(path, user, 1);
            g_conf.fresh = 1;
        }
        ConfReadAll();
    });
}

void ConfigShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, [] {
        ShutdownState();
        ConfFilesShutdown();
        PortsShutdown();
        UndoSysShutdown();
    });
}

void ConfigMasterEnable(void)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([] {
        g_conf.enabled = 1;
        g_conf.babel = DBtest("babel") ? 1 : 0;
        if (g_conf.babel && g_conf.valid) {
            // The merged copies are rebuilt, scrambled; the sources keep their texts.
            g_conf.valid = 0;
        }
        ConfigValidate();
        while (g_conf.waiters.count >= 2) {
            auto fn = reinterpret_cast<ConfigEnableFn>(OrdShift(&g_conf.waiters));
            void* data = OrdShift(&g_conf.waiters);
            fn(data);
        }
        ConfigValidate();
    });
}

void ConfigWaitForEnable(ConfigEnableFn function, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        if (g_conf.enabled)
            DBfail(CONFIG_SOURCE, __LINE__, "Can't wait for enable when already enabled!", "");
        OrdAppend(&g_conf.waiters, reinterpret_cast<void*>(function));
        OrdAppend(&g_conf.waiters, data);
    });
}

int ConfigHasUserConfig(void)
{
    return g_conf.fresh ? 0 : 1;
}
