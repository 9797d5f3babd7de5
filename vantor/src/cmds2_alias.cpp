// cmds2_alias.cpp -- command aliases: names that stand for another command
// with preset arguments, made at run time, kept in the configuration
// ("CmdSysAliases" > "Alias") and read back when it is rebuilt.
//
// Sections: records and keys; target chains; creating and deleting; the
// configuration.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include <vantor/cmds2.h>
#include <vantor/command.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

// --- Records and keys -----------------------------------------------------------------------

constexpr uint32_t kAliasAdded = 0x10003;
constexpr uint32_t kAliasRemoved = 0x10004;
constexpr uint32_t kOnCommand = 0x20000000;

struct AliasParms
{
    ConfigParm* root;
    ConfigParm* alias;
    ConfigParm* name;
    ConfigParm* args;
    ConfigParm* target;
};

AliasParms s_parms;
time_t (*s_clock)(time_t*) = time;

void Announce(uint32_t code, CmdTableEntry* e)
{
    if (!g_cmds.announce)
        return;
    if (!e->aliasOnly)
        code |= kOnCommand;
    CmdGlobalNotify(code, e->name);
}

CmdAlias* NewAlias(const char* key, const char* targetName, const char* args)
{
    return CkptInner<CmdAlias*>(nullptr, [&] {
        auto* a = static_cast<CmdAlias*>(StdAlloc(sizeof(CmdAlias)));
        CkptArm1(
            0, [](void* p) { CmdAliasFree(static_cast<CmdAlias*>(p)); }, a);
        a->key = StringCopy(key);
        a->targetName = StringCopy(targetName);
        a->args = args ? StringCopy(args) : nullptr;
        return a;
    });
}

// Takes an alias off its entry: a pure alias entry leaves the table, an
// existing command's entry gets its own kind back. The record is freed.
void Detach(CmdTableEntry* e)
{
    if (e->aliasOnly) {
        CmdEntryRemove(e);
        return;
    }
    CmdAliasFree(e->alias);
    e->alias = nullptr;
    CmdEntryDropPrototype(e);
    e->kind = e->server ? CMDENTRY_COMMAND : CMDENTRY_CONTAINER;
}

// Attaches an alias record to an entry (found or made); an alias already
// there is announced as removed and freed. Raises.
void Attach(CmdTableEntry* e, CmdAlias* alias)
{
    if (e->alias) {
        Announce(kAliasRemoved, e);
        CmdAliasFree(e->alias);
        e->alias = nullptr;
    }
    e->alias = alias;
    CmdEntryDropPrototype(e); // the prototype is made again with the alias
    Announce(kAliasAdded, e);
}

// The entry of an alias name, made (kind alias) when missing. Raises.
CmdTableEntry* AliasEntry(const char* name)
{
    if (CmdTableEntry* e = CmdFindEntry(0, name, 0))
        return e;
    char normal[CMD_NAME_MAX + 1];
    if (!CmdNormaliseName(name, normal) || !normal[0])
        CkptRecover(ZTe_INVALIDARG);
    CmdTableEntry* e = CmdCreateEntry(normal, nullptr, CMDENTRY_ALIAS);
    e->aliasOnly = 1;
    return e;
}

ConfigValue* AliasRoot(int create)
{
    return s_parms.root ? ConfigFindAtom(nullptr, s_parms.root, create) : nullptr;
}

// The configuration is rebuilt first when it waits for that, so that the
// rebuild (which remakes every alias) never runs in the middle of a change.
void Validate()
{
    if (s_parms.root)
        ConfigValidate();
}

void RemoveConfigEntry(const char* key)
{
    if (!key)
        return;
    const std::string copy = key;
    if (ConfigValue* root = AliasRoot(0))
        if (ConfigValue* v = ConfigFindHash(root, s_parms.alias, copy.c_str()))
            ConfigRemValue(v);
}

// --- Target chains ------------------------------------------------------------------------------

// Follows an alias target name to the entry of a command. *cycle is set
// when the chain comes back to `from` or is longer than CMD_ALIAS_DEPTH.
CmdTableEntry* Follow(CmdTableEntry* from, const char* targetName, bool* cycle)
{
    *cycle = false;
    const char* name = targetName;
    for (int depth = 0; depth <= CMD_ALIAS_DEPTH; ++depth) {
        CmdTableEntry* t = CmdFindEntry(0, name, 1);
        if (!t)
            return nullptr;
        if (t == from) {
            *cycle = true;
            return nullptr;
        }
        if (!t->alias)
            return t;
        name = t->alias->targetName;
    }
    *cycle = true;
    return nullptr;
}

} // namespace

void CmdAliasFree(CmdAlias* alias)
{
    if (!alias)
        return;
    StringFree(alias->key);
    CmdRelease(alias->target);
    StringFree(alias->targetName);
    StringFree(alias->args);
    FreeHeap(alias, sizeof(CmdAlias));
}

CmdTableEntry* CmdAliasTarget(CmdTableEntry* entry)
{
    if (!entry || !entry->alias)
        return entry;
    bool cycle = false;
    return Follow(entry, entry->alias->targetName, &cycle);
}

char* CmdAliasKey(const char* name, time_t when, char* buffer, size_t size)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm t = {};
    localtime_r(&when, &t);
    snprintf(buffer, size, "{command alias} %s (%s %s %2d %02d:%02d:%02d %d)", name ? name : "",
             kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
             t.tm_year + 1900);
    return buffer;
}

void CmdAliasSetClock(time_t (*clock)(time_t*))
{
    s_clock = clock ? clock : time;
}

// --- Creating and deleting ---------------------------------------------------------------------

ZTresult CmdSysAliasCreate(const char* name, void* command, uint16_t tag, const char* targetName,
                           const char* args)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name)
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        Validate();
        CmdTableEntry* target = nullptr;
        if (CmdWrapper* w = CmdWrapperOf(command))
            target = w->entry;
        else
            target = CmdFindEntry(tag, targetName, 0);
        if (!target)
            return ZTe_NOTFOUND;
        // A chain that comes back to the alias would spawn without end.
        bool cycle = false;
        Follow(CmdFindEntry(0, name, 0), target->name, &cycle);
        if (cycle)
            return ZTe_INVALIDARG;
        char key[CMD_NAME_MAX + 96];
        CmdAliasKey(name, s_clock(nullptr), key, sizeof key);
        CmdAlias* alias = NewAlias(key, target->name, args);
        alias->persist = 1;
        CkptArm1(
            0, [](void* p) { CmdAliasFree(static_cast<CmdAlias*>(p)); }, alias);
        CmdTableEntry* e = AliasEntry(name);
        Attach(e, alias);
        return ZTe_OK;
    });
}

ZTresult CmdSysAliasDelete(void* command, uint16_t tag, const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptBoundary([&]() -> ZTresult {
        Validate();
        CmdTableEntry* e = nullptr;
        if (command) {
            CmdWrapper* w = CmdWrapperOf(command);
            if (!w || !w->aliasEntry)
                return ZTe_CMD_NOT_ALIASED;
            e = w->aliasEntry;
        } else {
            e = CmdFindEntry(tag, name, 0);
        }
        if (!e)
            return ZTe_NOTFOUND;
        CmdAlias* alias = e->alias;
        if (!alias)
            return ZTe_CMD_NOT_ALIASED;
        Announce(kAliasRemoved, e);
        if (e->alias != alias)
            return ZTe_OK; // a listener removed it meanwhile
        RemoveConfigEntry(alias->key);
        Detach(e);
        return ZTe_OK;
    });
}

int32_t CmdSysIsAliased(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    return w && w->aliasEntry ? 1 : 0;
}

// --- The configuration ---------------------------------------------------------------------------

namespace {

std::string Text(ConfigValue* parent, ConfigParm* parm)
{
    std::string out;
    if (ConfigValue* v = ConfigFindAtom(parent, parm, 0))
        ImsgConfigText(v, out);
    return out;
}

void SetText(ConfigValue* parent, ConfigParm* parm, const char* text)
{
    if (ConfigValue* v = ConfigFindAtom(parent, parm, 1))
        ConfigSet(v, text ? text : "");
}

// Every entry with an alias, in tag order (a copy: the table changes).
std::vector<CmdTableEntry*> AliasEntries()
{
    std::vector<CmdTableEntry*> out;
    for (uint32_t i = 0; i < g_cmds.byTag.count; ++i) {
        auto* e = OrdAt<CmdTableEntry>(&g_cmds.byTag, i);
        if (e->alias)
            out.push_back(e);
    }
    return out;
}

void Store()
{
    ConfigValue* root = nullptr;
    for (CmdTableEntry* e : AliasEntries()) {
        CmdAlias* a = e->alias;
        if (!a->persist)
            continue;
        if (!root && !(root = AliasRoot(1)))
            return;
        ConfigValue* v = ConfigAddHash(root, s_parms.alias, a->key);
        if (!v)
            continue;
        SetText(v, s_parms.name, e->name);
        SetText(v, s_parms.args, a->args);
        const char* target = a->target ? CommandName(a->target) : nullptr;
        SetText(v, s_parms.target, target ? target : (a->targetName ? a->targetName : ""));
    }
}

void Load()
{
    // 1. What is in memory goes; the rebuilt configuration brings it back.
    for (CmdTableEntry* e : AliasEntries()) {
        Announce(kAliasRemoved, e);
        if (e->alias)
            Detach(e);
    }
    // 2. Every entry with a target.
    ConfigValue* root = AliasRoot(0);
    const int n = root ? ConfigHashCount(root, s_parms.alias) : 0;
    for (int i = 0; i < n; ++i) {
        ConfigValue* v = ConfigHashByIndex(root, s_parms.alias, i);
        const char* key = v ? ConfigGetRawHash(v) : nullptr;
        const std::string target = v ? Text(v, s_parms.target) : std::string();
        if (!key || target.empty())
            continue;
        const std::string name = Text(v, s_parms.name);
        const std::string args = Text(v, s_parms.args);
        ConfigValue* argsValue = ConfigFindAtom(v, s_parms.args, 0);
        if (name.empty()) {
            DBfail(CMDS2_SOURCE, __LINE__, "Cmd_SyncAliases():  Alias missing name.", "");
            continue;
        }
        ImsgGuard(0, [&] {
            CmdAlias* a = NewAlias(key, target.c_str(), argsValue ? args.c_str() : nullptr);
            CkptArm1(
                0, [](void* p) { CmdAliasFree(static_cast<CmdAlias*>(p)); }, a);
            a->persist = -1;
            CmdTableEntry* e = AliasEntry(name.c_str());
            bool cycle = false;
            Follow(e, a->targetName, &cycle);
            if (cycle) {
                DBfail(CMDS2_SOURCE, __LINE__,
                       "Cmd_SyncAliases():  Alias names itself through its targets:", name.c_str());
                if (e->aliasOnly && !e->alias)
                    CmdEntryRemove(e);
                CkptRecover(ZTe_INVALIDARG);
            }
            Attach(e, a);
            return 0;
        });
    }
    // 3. Loaded aliases are marked as such; anything else goes with its entry.
    for (CmdTableEntry* e : AliasEntries()) {
        if (e->alias->persist == -1) {
            e->alias->persist = 0;
            continue;
        }
        Announce(kAliasRemoved, e);
        if (e->alias) {
            RemoveConfigEntry(e->alias->key);
            Detach(e);
        }
    }
}

void SyncAliases(ConfigParm*, int direction)
{
    if (!g_cmds.running)
        return;
    CkptGuard(0, [&] {
        if (direction == CONFIG_SYNC_STORE)
            Store();
        else
            Load();
        return 0;
    });
}

} // namespace

void CmdAliasDeclare()
{
    s_parms.root = ImsgDeclare(nullptr, "CmdSysAliases", CONFIG_ATOM, nullptr);
    s_parms.alias = ImsgDeclare(s_parms.root, "Alias", CONFIG_HASH, "s");
    s_parms.name = ImsgDeclare(s_parms.alias, "Name", CONFIG_ATOM, "s");
    s_parms.args = ImsgDeclare(s_parms.alias, "Args", CONFIG_ATOM, "s");
    s_parms.target = ImsgDeclare(s_parms.alias, "Target", CONFIG_ATOM, "s");
    ConfigSetSyncFunc(s_parms.root, SyncAliases);
}
