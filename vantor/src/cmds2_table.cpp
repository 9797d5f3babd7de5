// cmds2_table.cpp -- the command table: entries by name and by tag, their
// prototypes, spawning by tag or name, command name normalisation, the
// name separator style, and the execution-prefix characters.
#include <stdio.h>
#include <string.h>

#include <vantor/cmds2.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <lingra/lang.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

// The name index is ordered by the names with ASCII letters folded to lower
// case, so a lookup folds its name once and compares bytes.
int CompareName(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const CmdTableEntry*>(element)->key);
}

void FoldCase(char* text)
{
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

int CompareTag(const void* key, const void* element)
{
    const uint32_t k = *static_cast<const uint16_t*>(key);
    const uint32_t t = static_cast<const CmdTableEntry*>(element)->tag;
    return k < t ? -1 : (k > t ? 1 : 0);
}

} // namespace

bool CmdNormaliseName(const char* text, char buffer[CMD_NAME_MAX + 1])
{
    text = CmdSkipSpace(text);
    size_t n = 0;
    for (; text[n] && text[n] != ' '; ++n) {
        if (n == CMD_NAME_MAX)
            return false;
        const char c = text[n];
        buffer[n] = (c == '/' || c == ':' || c == '\\') ? '.' : c;
    }
    buffer[n] = 0;
    return true;
}

namespace {

// A command server of the host with this name, compared without regard to
// ASCII case when the exact name is not registered.
ServerRecord* FindCommandServer(const char* name)
{
    if (ServerRecord* s = HostLookupServer("command", name, 0))
        return s;
    const int n = HostNumServers("command");
    for (int i = 0; i < n; ++i) {
        ServerRecord* s = ServerByIndex("command", i);
        if (s && CIstrcmp(ServerName(s), name, 1) == 0)
            return s;
    }
    return nullptr;
}

OrdArray s_retired; // entries taken out of the indexes, freed with the table

void FreeEntry(CmdTableEntry* e)
{
    CmdEntryDropPrototype(e);
    CmdAliasFree(e->alias);
    if (e->server)
        PlugServerRelease(e->server);
    StringFree(e->name);
    StringFree(e->key);
    FreeHeap(e, sizeof(CmdTableEntry));
}

void FreeEntryArm(void* e)
{
    FreeEntry(static_cast<CmdTableEntry*>(e));
}

void RemoveNameArm(void* e)
{
    OrdRemoveElt(&g_cmds.byName, e);
}

// Applies one prefix (doubled when twice) to the flags.
void ApplyPrefix(int code, bool twice, int32_t* flags)
{
    int32_t f = *flags;
    if (code == '!') {
        f &= ~0x303;
        if (twice)
            f |= 0x404;
    } else {
        f &= twice ? ~0x505 : ~0x606;
        f |= twice ? 0x202 : 0x101;
    }
    *flags = f | ZTfCMDEXEC_PREFIXED;
}

} // namespace

// --- Entries ------------------------------------------------------------------------------

CmdTableEntry* CmdCreateEntry(const char* name, ServerRecord* server, int32_t kind)
{
    return CkptInner<CmdTableEntry*>(nullptr, [&] {
        if (g_cmds.nextTag > 0xFFFF)
            CkptRecover(ZTe_OUTOFBOUNDS); // every tag was handed out once
        auto* e = static_cast<CmdTableEntry*>(StdAlloc(sizeof(CmdTableEntry)));
        CkptArm1(0, FreeEntryArm, e);
        e->name = StringCopy(name);
        e->key = StringCopy(name);
        FoldCase(e->key);
        e->kind = kind;
        e->tag = static_cast<uint16_t>(g_cmds.nextTag);
        int at = OrdSearch(&g_cmds.byName, e->key, CompareName);
        at = at >= 0 ? at + 1 : -(at + 1);
        OrdInsertX(&g_cmds.byName, e, static_cast<uint32_t>(at));
        CkptArm1(0, RemoveNameArm, e);
        OrdAppend(&g_cmds.byTag, e); // tags only grow: the index stays sorted
        ++g_cmds.nextTag;
        if (server) {
            PlugServerAddRef(server);
            e->server = server;
        }
        return e;
    });
}

CmdTableEntry* CmdFindEntry(uint16_t tag, const char* name, int create, int* refused)
{
    if (refused)
        *refused = 0;
    if (tag) {
        const int at = OrdSearch(&g_cmds.byTag, &tag, CompareTag);
        return at >= 0 ? OrdAt<CmdTableEntry>(&g_cmds.byTag, static_cast<uint32_t>(at)) : nullptr;
    }
    name = CmdSkipSpace(name);
    if (!name || !*name)
        return nullptr;
    int32_t flags = 0;
    bool ended = false;
    name = CmdReadPrefixes(name, &flags, &ended);
    char buffer[CMD_NAME_MAX + 1];
    if (!CmdNormaliseName(name, buffer)) {
        if (refused)
            *refused = 1;
        return nullptr;
    }
    if (!buffer[0])
        return nullptr;
    char key[CMD_NAME_MAX + 1];
    memcpy(key, buffer, strlen(buffer) + 1);
    FoldCase(key);
    const int at = OrdSearch(&g_cmds.byName, key, CompareName);
    if (at >= 0)
        return OrdAt<CmdTableEntry>(&g_cmds.byName, static_cast<uint32_t>(at));
    if (!create || !g_cmds.running)
        return nullptr;
    ServerRecord* server = FindCommandServer(buffer);
    if (!server)
        return nullptr;
    return CmdCreateEntry(ServerName(server), server, CMDENTRY_COMMAND);
}

void* CmdEntryPrototype(CmdTableEntry* e)
{
    if (!e)
        return nullptr;
    if (e->prototype)
        return e->prototype;
    return ImsgGuard<void*>(nullptr, [&] {
        void* proto = CmdWrapperCreate(e, 1);
        CkptArm1(0, CmdReleaseArm, proto);
        e->kind = e->alias ? CMDENTRY_ALIAS : (e->server ? CMDENTRY_COMMAND : CMDENTRY_CONTAINER);
        uint32_t flags = 0;
        CmdTable(proto)->Flags(proto, &flags);
        const ZtGUID* guid = nullptr;
        CmdTable(proto)->SandboxGUID(proto, &guid);
        if (((flags & ZTfCMD_SANDBOX) != 0) != (guid != nullptr))
            DBLprintf(
                1,
                "ERROR:  %s -- Sandboxed commmands must have both the ZTfCMD_SANDBOX flag and a sandboxed "
                "GUID.\n",
                e->name);
        e->prototype = proto;
        return proto;
    });
}

ZTresult CmdSpawnByTag(uint16_t tag, const char* name, void** out)
{
    *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        int refused = 0;
        CmdTableEntry* e = CmdFindEntry(tag, name, 1, &refused);
        if (refused)
            return ZTe_INVALIDARG;
        if (!e)
            return ZTe_CMD_UNKNOWN_COMMAND;
        if (!CmdEntryPrototype(e))
            return ZTe_FAILED;
        *out = CmdWrapperCreate(e, 0);
        return ZTe_OK;
    });
}

void CmdEntryDropPrototype(CmdTableEntry* e)
{
    CmdRelease(e->prototype);
    e->prototype = nullptr;
    for (int32_t i = 0; i < e->argCacheCount; ++i)
        CmdRelease(e->argCache[i]);
    if (e->argCache)
        FreeHeap(e->argCache, e->argCacheCount * sizeof(void*));
    e->argCache = nullptr;
    e->argCacheCount = 0;
}

void CmdEntryRemove(CmdTableEntry* e)
{
    if (e->removed)
        return;
    OrdSetMax(&s_retired, s_retired.count + 1);
    OrdRemoveElt(&g_cmds.byName, e);
    OrdRemoveElt(&g_cmds.byTag, e);
    CmdEntryDropPrototype(e);
    CmdAliasFree(e->alias);
    e->alias = nullptr;
    OrdAppend(&s_retired, e); // room was made first: cannot fail
    e->removed = 1;
}

void CmdTableFree()
{
    while (s_retired.count)
        FreeEntry(static_cast<CmdTableEntry*>(OrdPop(&s_retired)));
    OrdFree(&s_retired);
    while (g_cmds.byTag.count)
        FreeEntry(static_cast<CmdTableEntry*>(OrdPop(&g_cmds.byTag)));
    OrdFree(&g_cmds.byTag);
    OrdFree(&g_cmds.byName);
}

// --- Flags and prefixes --------------------------------------------------------------------

int32_t CmdResolveFlags(int32_t flags)
{
    if (flags != CMDEXEC_DEFAULT)
        return flags;
    if (g_cmds.execTop >= 0 && g_cmds.exec[g_cmds.execTop])
        return (g_cmds.exec[g_cmds.execTop]->execFlags & ~ZTfCMDEXEC_ARGDIALOG) | ZTfCMDEXEC_RESOLVED;
    return CMDEXEC_ROOT;
}

const char* CmdReadPrefixes(const char* text, int32_t* flags, bool* ended)
{
    const char* p = text;
    for (;;) {
        int code = 0;
        const char* next = p ? LingraPullChar(p, &code, nullptr) : nullptr;
        if (!next || code == 0) {
            *ended = true;
            return p;
        }
        if (code == '!' || code == '+') {
            int second = 0;
            const char* after = LingraPullChar(next, &second, nullptr);
            const bool twice = after && second == code;
            ApplyPrefix(code, twice, flags);
            p = twice ? after : next;
        } else if (code == '?') {
            *flags |= ZTfCMDEXEC_ARGDIALOG;
            p = next;
        } else {
            *ended = false;
            return p;
        }
    }
}

// --- Exported ----------------------------------------------------------------------------

ZTresult CmdSysProcessStringFlags(int32_t flags, const char* text, int32_t* outFlags, const char** rest)
{
    flags = CmdResolveFlags(flags);
    if (!text)
        return ZTe_OK;
    bool ended = false;
    const char* p = CmdReadPrefixes(text, &flags, &ended);
    if (ended)
        return ZTe_OK;
    if (outFlags)
        *outFlags = flags;
    if (rest)
        *rest = p;
    return ZTe_OK;
}

uint16_t CmdSysLookup(const char* name)
{
    CmdTableEntry* e = CmdFindEntry(0, name, 0);
    return e ? e->tag : 0;
}

void* CmdSysProto(uint16_t tag, const char* name)
{
    return ImsgGuard<void*>(nullptr, [&]() -> void* {
        void* proto = CmdEntryPrototype(CmdFindEntry(tag, name, 1));
        return proto ? XObjectAddRef(proto) : nullptr;
    });
}

void* CmdSysProtoFromCommand(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w)
        return nullptr;
    void* proto = CmdEntryPrototype(w->entry);
    return proto ? XObjectAddRef(proto) : nullptr;
}

int32_t CmdSysCommandCount(void)
{
    return static_cast<int32_t>(g_cmds.byName.count);
}

int32_t CmdSysNameSeparator(void)
{
    return g_cmds.separator;
}

int CmdSysSetNameSeparator(int32_t style)
{
    if (style < 0 || style > 3)
        return 0;
    g_cmds.separator = style;
    return 1;
}

void* CmdSysSpawn(uint16_t tag, const char* text)
{
    void* out = nullptr;
    CmdSpawnByTag(tag, text, &out);
    return out;
}
