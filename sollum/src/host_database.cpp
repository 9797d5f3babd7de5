// host_database.cpp -- the plug-in database in the configuration: every
// module server with its class, module file and tags, so that the servers
// are known at start without loading any module; and the scan of the module
// folders, done only when a folder's date changed.
#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/fileref.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/nfile.h>

#include "host_internal.h"

namespace {

struct Parms
{
    ConfigParm* root;
    ConfigParm* server;
    ConfigParm* module;
    ConfigParm* direct;
    ConfigParm* tag;
    ConfigParm* autoScan;
    ConfigParm* scanTime;
    ConfigParm* init;
} s_db;

const char* Text(ConfigValue* v)
{
    const char* text = nullptr;
    return v && ConfigGet(v, &text) ? text : nullptr;
}

void Store(ConfigValue* root)
{
    ConfigClear(root, s_db.server);
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        const char* guidText = GUIDGetString(c->guid);
        for (uint32_t j = 0; j < c->servers.count; ++j) {
            ServerRecord* s = OrdAt<ServerRecord>(&c->servers, j);
            if (!s->module)
                continue;
            const std::string key = std::string(guidText) + ":" + s->name;
            ConfigValue* e = ConfigAddHash(root, s_db.server, key.c_str());
            if (!e)
                continue;
            ConfigSet(ConfigFindAtom(e, s_db.module, 1), s->module->path);
            if (s->flags & SERVER_DIRECT)
                ConfigSet(ConfigFindAtom(e, s_db.direct, 1), 1);
            for (ServerTag* t : ListItems<ServerTag>(&s->tags)) {
                ConfigSet(ConfigAddHash(e, s_db.tag, t->name), t->value);
            }
        }
    }
}

const char* Resolve(ConfigValue* entry)
{
    const char* stored = ConfigRawGet(entry);
    if (!stored)
        return nullptr;
    const char* from = ConfigValueFilepath(entry);
    const char* path = NFileResolveRef(stored, NFILE_RESOLVE_FOLDER | NFILE_RESOLVE_BASEFILE, from);
    if (!path)
        DBprintf("AutoScan value %s @ {%s} unresolved\n", stored, from ? from : "");
    return path;
}

bool FoldersChanged(ConfigValue* root)
{
    ConfigMarkParm(root, s_db.scanTime, 0, 1);
    bool changed = false;
    const int n = ConfigListCount(root, s_db.autoScan);
    for (int i = 0; i < n; ++i) {
        const char* resolved = Resolve(ConfigListByIndex(root, s_db.autoScan, i));
        if (!resolved)
            continue;
        const std::string path = resolved;
        ConfigValue* stored = ConfigFindHash(root, s_db.scanTime, path.c_str());
        const char* date = FileDateString(path.c_str());
        const char* was = Text(stored);
        if (!stored || !date || !was || strcmp(date, was) != 0)
            changed = true;
        else
            ConfigMarkValue(stored, 0);
    }
    const int times = ConfigHashCount(root, s_db.scanTime);
    for (int i = 0; i < times; ++i)
        if (ConfigValueIsMarked(ConfigHashByIndex(root, s_db.scanTime, i)))
            changed = true;
    return changed;
}

void ApplyEntry(ConfigValue* e, bool scan)
{
    const char* rawKey = nullptr;
    if (!ConfigGetHash(e, &rawKey) || !rawKey || strlen(rawKey) < 38 || rawKey[36] != ':')
        return;
    const std::string key = rawKey;
    int32_t direct = 0;
    ConfigValue* d = ConfigFindAtom(e, s_db.direct, 0);
    if (d)
        ConfigGet(d, &direct);
    if (scan && !direct)
        return;
    const char* modulePath = Text(ConfigFindAtom(e, s_db.module, 0));
    const ZtGUID* guid = GUIDLookup(key.substr(0, 36).c_str());
    if (!guid || !modulePath)
        return;
    const std::string name = key.substr(37);
    ModuleRecord* m = PlugModuleFindOrMake(modulePath);
    ServerClassRecord* c = PlugClassFindOrMake(guid);
    ServerRecord* s = PlugServerFind(c, name.c_str());
    if (s && s->module == m) {
        PlugServerFreeTags(s);
    } else {
        if (s && s->module && m->module)
            return;
        s = PlugServerAdd(c, name.c_str(), 0);
        if (!s)
            return;
        s->module = m;
        s->flags &= ~static_cast<uint32_t>(SERVER_TAGSREAD);
    }
    s->flags &= ~static_cast<uint32_t>(SERVER_UNCONFIRMED);
    if (direct)
        s->flags |= SERVER_DIRECT;
    else
        s->flags &= ~static_cast<uint32_t>(SERVER_DIRECT);
    const int tags = ConfigHashCount(e, s_db.tag);
    for (int i = 0; i < tags; ++i) {
        ConfigValue* t = ConfigHashByIndex(e, s_db.tag, i);
        const char* tagName = nullptr;
        if (!ConfigGetHash(t, &tagName) || !tagName)
            continue;
        const std::string tagKey = tagName;
        const char* value = Text(t);
        if (value)
            PlugServerAppendTag(s, tagKey.c_str(), value);
    }
    PlugServerFinish(s);
}

void ScanFolders(ConfigValue* root)
{
    ConfigClear(root, s_db.scanTime);
    const int n = ConfigListCount(root, s_db.autoScan);
    for (int i = 0; i < n; ++i) {
        const char* resolved = Resolve(ConfigListByIndex(root, s_db.autoScan, i));
        if (!resolved)
            continue;
        const std::string folder = resolved;
        FileRef* ref = FileRefAlloc(folder.c_str());
        if (!ref)
            continue;
        FileRefScan(ref, 10);
        const int files = FileRefSubCount(ref, FILEREF_FILES);
        for (int k = 0; k < files; ++k) {
            FileRef* sub = FileRefSubRef(ref, FILEREF_FILES | FILEREF_ORDER_LISTING, k);
            if (sub && FileRefType(sub) == 1)
                HostAddModule(FileRefPath(sub), nullptr, 0);
        }
        const std::string date = FileRefDate(ref) ? FileRefDate(ref) : "";
        FileRefFree(ref);
        ConfigSet(ConfigAddHash(root, s_db.scanTime, folder.c_str()), date.c_str());
    }
}

void RemoveUnconfirmed()
{
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        for (uint32_t j = c->servers.count; j-- > 0;) {
            ServerRecord* s = OrdAt<ServerRecord>(&c->servers, j);
            if (s->flags & SERVER_UNCONFIRMED)
                PlugServerUnlink(s, 1);
        }
    }
}

void Apply(ConfigValue* root)
{
    bool scan;
    if (ConfigFindAtom(root, s_db.init, 0)) {
        scan = FoldersChanged(root);
    } else {
        bool listed = false;
        const int n = ConfigListCount(root, s_db.autoScan);
        for (int i = 0; i < n; ++i) {
            const char* text = ConfigRawGet(ConfigListByIndex(root, s_db.autoScan, i));
            listed = listed || (text && strcmp(text, "module:") == 0);
        }
        if (!listed)
            ConfigSet(ConfigListAppend(root, s_db.autoScan), "module:");
        ConfigSet(ConfigFindAtom(root, s_db.init, 1), 1);
        scan = true;
    }
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        for (uint32_t j = 0; j < c->servers.count; ++j) {
            ServerRecord* s = OrdAt<ServerRecord>(&c->servers, j);
            if (s->module)
                s->flags |= SERVER_UNCONFIRMED;
            else
                s->flags &= ~static_cast<uint32_t>(SERVER_UNCONFIRMED);
        }
    }
    const int entries = ConfigHashCount(root, s_db.server);
    for (int i = 0; i < entries; ++i)
        ApplyEntry(ConfigHashByIndex(root, s_db.server, i), scan);
    if (scan)
        ScanFolders(root);
    RemoveUnconfirmed();
}

void Sync(ConfigParm*, int direction)
{
    if (!g_host.running)
        return;
    CkptGuard(0, [&] {
        ConfigValue* root = ConfigFindAtom(nullptr, s_db.root, 1);
        if (!root)
            return 0;
        if (direction == CONFIG_SYNC_STORE)
            Store(root);
        else
            Apply(root);
        return 1;
    });
}

} // namespace

void PlugDatabaseDeclare()
{
    char name[32];
    snprintf(name, sizeof(name), "Extensions%d", 32);
    s_db.root = ConfigAddParm(nullptr, name, CONFIG_ATOM, nullptr);
    s_db.server = ConfigAddParm(s_db.root, "Server", CONFIG_HASH, "s");
    s_db.module = ConfigAddParm(s_db.server, "Module", CONFIG_ATOM, "s");
    s_db.direct = ConfigAddParm(s_db.server, "Direct", CONFIG_ATOM, "i");
    s_db.tag = ConfigAddParm(s_db.server, "Tag", CONFIG_HASH, "ss");
    s_db.autoScan = ConfigAddParm(s_db.root, "AutoScan", CONFIG_LIST, "s");
    s_db.scanTime = ConfigAddParm(s_db.root, "ScanTime", CONFIG_HASH, "ss");
    s_db.init = ConfigAddParm(s_db.root, "Init", CONFIG_ATOM, "i");
    if (!s_db.root || !s_db.server || !s_db.module || !s_db.direct || !s_db.tag || !s_db.autoScan
        || !s_db.scanTime || !s_db.init)
        CkptRecover(ZTe_STARTUP);
    ConfigSetSyncFunc(s_db.root, Sync);
}

void PlugDatabaseForget()
{
    if (s_db.root)
        ConfigSetSyncFunc(s_db.root, nullptr);
    s_db = Parms{};
}
