// imsg_module.cpp -- start and stop of the message module, the
// configuration schema it declares, the language sequence, the message
// sources and the alert hook.
#include <string.h>

#include <vantor/imsg.h>
#include <vantor/imsgobject.h>

#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/log.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <ztmessage.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

ImsgState g_imsg = [] {
    ImsgState s{};
    s.maxRecent = 5;
    return s;
}();

namespace {

// The named answers of message dialogs, stored in "D".
const TextHint kDispositionHints[] = {
    {0, "dialog"}, {0x101, "ok"},     {0x101, "yes"},    {0x102, "yestoall"},
    {0x103, "no"}, {0x104, "cancel"}, {0x201, "hidden"}, {0, nullptr},
};

uint32_t TableHash(const void* element)
{
    const auto* t = static_cast<const MsgTable*>(element);
    return HashStringIndex(t->name) + HashStringIndex(t->language);
}

ConfigParm* Declare(ConfigParm* parent, const char* name, int kind, const char* signature)
{
    return ImsgDeclare(parent, name, kind, signature);
}

ConfigParm* DeclareText(ConfigParm* parent, const char* name, bool userName)
{
    return ImsgDeclareText(parent, name, userName);
}

void DeclareSchema()
{
    ImsgParms& p = g_imsg.parms;
    p.messages = Declare(nullptr, "Messages", CONFIG_ATOM, nullptr);
    p.table = Declare(p.messages, "Table", CONFIG_HASH, "s");
    p.text = Declare(p.table, "T", CONFIG_HASH, "ss");
    p.dictionary = Declare(p.messages, "Dictionary", CONFIG_HASH, "s");
    p.substitute = Declare(p.dictionary, "E", CONFIG_HASH, "ss");
    p.dispositions = Declare(p.messages, "Dispositions", CONFIG_ATOM, nullptr);
    p.perContext = Declare(p.dispositions, "D", CONFIG_HASH, "si");
    ConfigParmSetHint(p.perContext, 1, kDispositionHints);
    p.global = Declare(p.dispositions, "G", CONFIG_HASH, "si");

    p.commandHelp = Declare(nullptr, "CommandHelp", CONFIG_ATOM, nullptr);
    p.datatype = Declare(p.commandHelp, "Datatype", CONFIG_HASH, "s");
    p.datatypeUserName = DeclareText(p.datatype, "UserName", true);
    p.datatypeDescription = DeclareText(p.datatype, "Description", true);
    p.datatypeHelpURL = DeclareText(p.datatype, "HelpURL", false);
    p.argumentType = Declare(p.commandHelp, "ArgumentType", CONFIG_HASH, "s");
    p.argumentTypeUserName = DeclareText(p.argumentType, "UserName", true);
    p.argumentTypeDesc = DeclareText(p.argumentType, "Desc", true);
    p.argumentTypeHelpURL = DeclareText(p.argumentType, "HelpURL", false);
    p.option = Declare(p.argumentType, "Option", CONFIG_HASH, "s");
    p.optionUserName = DeclareText(p.option, "UserName", true);
    p.optionDesc = DeclareText(p.option, "Desc", true);

    p.categories = Declare(nullptr, "Categories", CONFIG_ATOM, nullptr);
    p.category = Declare(p.categories, "Category", CONFIG_HASH, "s");
    p.categoryEntry = Declare(p.category, "C", CONFIG_HASH, "ss");
    p.canBeRecent = Declare(p.categoryEntry, "CanBeRecent", CONFIG_ATOM, "i");
    p.recents = Declare(p.categories, "Recents", CONFIG_HASH, "s");
    p.recentList = Declare(p.recents, "R", CONFIG_LIST, "s");

    p.fileSystem = Declare(nullptr, "FileSystem", CONFIG_ATOM, nullptr);
    p.fileType = Declare(p.fileSystem, "FileType", CONFIG_HASH, "s");
    p.fileTypeClass = DeclareText(p.fileType, "Class", false);
    p.fileTypePattern = DeclareText(p.fileType, "Pattern", false);
    p.fileTypeExtension = DeclareText(p.fileType, "Extension", false);
}

void FreeEntry(void* element)
{
    auto* e = static_cast<MsgEntry*>(element);
    StringFree(e->key);
    StringFree(e->text);
    if (e->lines) {
        for (int32_t i = 0; i < e->lineCount; ++i)
            StringFree(e->lines[i]);
        FreeHeap(e->lines, static_cast<size_t>(e->lineCount) * sizeof(char*));
    }
    FreeHeap(e, sizeof(MsgEntry));
}

void FreeTable(void* element)
{
    auto* t = static_cast<MsgTable*>(element);
    if (t->entries) {
        HashFlush(t->entries, FreeEntry);
        HashDestroy(t->entries);
    }
    StringFree(t->name);
    StringFree(t->language);
    FreeHeap(t, sizeof(MsgTable));
}

// Frees everything the module made; also the clean-up of a failed start.
void Teardown()
{
    HostSetUsernameFunc(nullptr);
    LogSetMessageObjDecoderFunc(nullptr);
    g_imsg.running = 0;
    if (g_imsg.tables) {
        HashFlush(g_imsg.tables, FreeTable);
        HashDestroy(g_imsg.tables);
    }
    g_imsg.tables = nullptr;
    if (g_imsg.markers)
        StrHashDestroy(g_imsg.markers);
    g_imsg.markers = nullptr;
    if (g_imsg.texts)
        StrHashDestroy(g_imsg.texts);
    g_imsg.texts = nullptr;
    OrdFree(&g_imsg.sources);
    g_imsg.sequenceBuilt = 0;
    g_imsg.last = g_imsg.common = g_imsg.ztresult = nullptr;
    g_imsg.parms = ImsgParms{};
    g_imsg.messageGuid = g_imsg.serviceGuid = g_imsg.scriptQueryGuid = nullptr;
}

} // namespace

int MsgTableStartup(void)
{
    return ZtModuleStart(g_imsg.module, [] {
        if (!ConfigStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, ConfigShutdown);
        if (!XCOMStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, XCOMShutdown);
        CkptArm0(0, Teardown);
        OrdInit(&g_imsg.sources);
        g_imsg.tables = HashCreate(TableHash);
        DeclareSchema();
        ImsgFileTypesInstall();
        HostSetUsernameFunc(MessageDecode);
        g_imsg.messageGuid = GUIDSetAlias("message", ZT_GUID_MESSAGE);
        g_imsg.serviceGuid = GUIDSetAlias("messageservice", ZT_GUID_MESSAGESERVICE);
        g_imsg.scriptQueryGuid = GUIDSetAlias("scriptquery", ZT_GUID_SCRIPTQUERY);
        if (!g_imsg.messageGuid || !g_imsg.serviceGuid || !g_imsg.scriptQueryGuid)
            CkptRecover(ZTe_STARTUP);
        g_imsg.tracking = DBtest("msgtrak");
        g_imsg.markers = StrHashCreate(1);
        g_imsg.texts = StrHashCreate(1);
        ImsgObjectsInstall();
        LogSetMessageObjDecoderFunc(MsgObjGetMessage);
        g_imsg.running = 1;
    });
}

void MsgTableShutdown(void)
{
    ZtModuleStop(g_imsg.module, [] {
        Teardown();
        XCOMShutdown();
        ConfigShutdown();
    });
}

const char* const* LanguageSequence(void)
{
    if (!g_imsg.sequenceBuilt) {
        const int n = ImsgSequence(LingraLanguage(), g_imsg.sequenceNames);
        for (int i = 0; i < n; ++i)
            g_imsg.sequence[i] = g_imsg.sequenceNames[i];
        g_imsg.sequence[n] = nullptr;
        g_imsg.sequenceBuilt = 1;
    }
    return g_imsg.sequence;
}

void MsgTableAddService(MsgSourceFn source)
{
    if (!g_imsg.running || !source)
        return;
    CkptInnerVoid([&] { OrdAppend(&g_imsg.sources, reinterpret_cast<void*>(source)); });
}

void CommonAlertOverride(CommonAlertFn hook, void* userData)
{
    g_imsg.alert = hook;
    g_imsg.alertData = userData;
}

int CommonAlert(uintptr_t a, uintptr_t b, uintptr_t c)
{
    return g_imsg.alert ? g_imsg.alert(g_imsg.alertData, a, b, c) : 0;
}

// --- Configuration helpers ---------------------------------------------------------

ConfigParm* ImsgDeclare(ConfigParm* parent, const char* name, int kind, const char* signature)
{
    if (ConfigParm* p = ConfigAddParm(parent, name, kind, signature))
        return p;
    ConfigParm* p = ConfigFindParm(parent, name);
    if (!p)
        CkptRecover(ZTe_STARTUP);
    return p;
}

ConfigParm* ImsgDeclareText(ConfigParm* parent, const char* name, bool userName)
{
    ConfigParm* p = ImsgDeclare(parent, name, CONFIG_ATOM, "s");
    if (userName)
        ConfigParmSetUserName(p);
    return p;
}

bool ImsgConfigText(ConfigValue* value, std::string& out)
{
    const char* text = nullptr;
    if (!value || !ConfigGet(value, &text) || !text)
        return false;
    out = text;
    return true;
}

ConfigValue* ImsgAtom(ConfigValue* parent, ConfigParm* parm)
{
    return parent && parm ? ConfigFindAtom(parent, parm, 0) : nullptr;
}

const char* ImsgAtomText(ConfigValue* parent, ConfigParm* parm)
{
    std::string text;
    if (!ImsgConfigText(ImsgAtom(parent, parm), text))
        return nullptr;
    return ImsgIntern(text.c_str());
}
