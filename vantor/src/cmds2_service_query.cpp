// cmds2_service_query.cpp -- "commandservice.sq": the script query object
// that answers questions about commands ("command.username" of a selected
// command, its arguments, flags and states) and about the table and its
// categories ("commands", "categories", "category.commands").
//
// Sections: records; attributes; answers; the interface.
#include <string.h>

#include <set>
#include <string>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2service.h>
#include <vantor/command.h>
#include <vantor/imsgcategory.h>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

// --- Records ---------------------------------------------------------------------------

enum { kNothing = -1, kCommand = 0, kCommands = 1, kCategory = 2, kCategories = 3 };

struct QueryRecord
{
    int32_t mode;
    void* command; // the selected prototype (one reference)
    char* category;
};

void Clear(QueryRecord* q)
{
    CmdRelease(q->command);
    q->command = nullptr;
    StringFree(q->category);
    q->category = nullptr;
}

void QueryReference(void* data, int flag)
{
    if (flag)
        return;
    auto* q = static_cast<QueryRecord*>(data);
    Clear(q);
    FreeHeap(q, sizeof(QueryRecord));
}

QueryRecord* RecordOf(void* self)
{
    return static_cast<QueryRecord*>(XObjectPtr(self));
}

// --- Attributes --------------------------------------------------------------------------

enum Need { kNone, kNeedsCommand, kNeedsCategory };

struct Attribute
{
    const char* name;
    bool integer;
    Need need;
};

const Attribute kAttributes[] = {
    {"commands", false, kNone},
    {"command.username", false, kNeedsCommand},
    {"command.buttonName", false, kNeedsCommand},
    {"command.desc", false, kNeedsCommand},
    {"command.usage", false, kNeedsCommand},
    {"command.example", false, kNeedsCommand},
    {"command.tooltip", false, kNeedsCommand},
    {"command.help", false, kNeedsCommand},
    {"command.icon", false, kNeedsCommand},
    {"command.flags", true, kNeedsCommand},
    {"command.toggleArg", true, kNeedsCommand},
    {"command.argNames", false, kNeedsCommand},
    {"command.argUsernames", false, kNeedsCommand},
    {"command.argDescs", false, kNeedsCommand},
    {"command.argExamples", false, kNeedsCommand},
    {"command.argTypes", true, kNeedsCommand},
    {"command.argTypeNames", false, kNeedsCommand},
    {"command.argFlags", true, kNeedsCommand},
    {"command.isAlias", true, kNeedsCommand},
    {"command.isContainer", true, kNeedsCommand},
    {"categories", false, kNone},
    {"category.categories", false, kNeedsCategory},
    {"category.commands", false, kNeedsCategory},
    {"currentExecDepth", true, kNone},
};

const Attribute* Find(const char* name)
{
    for (const Attribute& a : kAttributes)
        if (CIstrcmp(a.name, name, 1) == 0)
            return &a;
    return nullptr;
}

const char* const kPseudo[] = {"all", "uncategorized", "containers", "sandboxed"};

// --- Answers --------------------------------------------------------------------------------

const IZtValueArrayTable* Values(void* array)
{
    return ArrayTable(array);
}

// Adds texts to an array, each once (without regard to case).
struct Adder
{
    void* array;
    std::set<std::string> seen;

    ZTresult Add(const char* text)
    {
        std::string key = text ? text : "";
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (!seen.insert(key).second)
            return ZTe_OK;
        return Values(array)->AddString(array, text ? text : "");
    }
};

const char* PathOf(const CmdTableEntry* e)
{
    return CatByEntry("Commands", e->name);
}

// The first n components of a path, or "" when it has fewer.
std::string Components(const char* path, int n)
{
    char buffer[1024];
    if (!path || CatPathPull(path, n, buffer, sizeof buffer, nullptr) != ZTe_OK)
        return std::string();
    return buffer;
}

void* Proto(CmdTableEntry* e)
{
    return CmdEntryPrototype(e);
}

bool Sandboxed(void* proto)
{
    return proto && ((CommandFlags(proto) & ZTfCMD_SANDBOX) || CommandSandboxGUID(proto));
}

const char* GuidText(const ZtGUID* guid)
{
    const char* name = GUIDGetName(guid);
    return name ? name : GUIDGetString(guid);
}

template <class Fn>
void EachEntry(Fn&& fn)
{
    for (uint32_t i = 0; i < g_cmds.byName.count; ++i)
        fn(OrdAt<CmdTableEntry>(&g_cmds.byName, i));
}

ZTresult AddCommands(void* array)
{
    ZTresult code = ZTe_OK;
    EachEntry([&](CmdTableEntry* e) {
        if (!ZT_FAILED(code))
            code = Values(array)->AddString(array, e->name);
    });
    return code;
}

ZTresult AddCategories(void* array)
{
    Adder adder{array, {}};
    ZTresult code = ZTe_OK;
    EachEntry([&](CmdTableEntry* e) {
        const std::string first = Components(PathOf(e), 1);
        if (!first.empty() && !ZT_FAILED(code))
            code = adder.Add(first.c_str());
    });
    for (const char* p : kPseudo)
        if (!ZT_FAILED(code))
            code = Values(array)->AddString(array, p);
    return code;
}

ZTresult AddSubCategories(void* array, const char* k)
{
    if (CIstrcmp(k, "uncategorized", 1) == 0 || CIstrcmp(k, "containers", 1) == 0)
        return ZTe_OK;
    Adder adder{array, {}};
    ZTresult code = ZTe_OK;
    if (CIstrcmp(k, "sandboxed", 1) == 0) {
        EachEntry([&](CmdTableEntry* e) {
            void* proto = Proto(e);
            const ZtGUID* guid = proto ? CommandSandboxGUID(proto) : nullptr;
            if (guid && !ZT_FAILED(code))
                code = adder.Add(GuidText(guid));
        });
        return code;
    }
    const int n = CatPathComponents(k);
    EachEntry([&](CmdTableEntry* e) {
        const char* path = PathOf(e);
        if (!path || Sandboxed(Proto(e)) || Components(path, n) != k)
            return;
        const std::string next = Components(path, n + 1);
        if (!next.empty() && !ZT_FAILED(code))
            code = adder.Add(next.c_str());
    });
    return code;
}

ZTresult AddCategoryCommands(void* array, const char* k)
{
    if (CIstrcmp(k, "all", 1) == 0)
        return AddCommands(array);
    Adder adder{array, {}};
    ZTresult code = ZTe_OK;
    const bool uncategorized = CIstrcmp(k, "uncategorized", 1) == 0;
    const bool containers = CIstrcmp(k, "containers", 1) == 0;
    const bool sandboxed = strncasecmp(k, "sandboxed/", 10) == 0;
    const int n = CatPathComponents(k);
    EachEntry([&](CmdTableEntry* e) {
        if (ZT_FAILED(code))
            return;
        bool take = false;
        if (uncategorized) {
            const char* path = PathOf(e);
            take = !path || !*path;
        } else if (containers) {
            take = e->kind == CMDENTRY_CONTAINER;
        } else if (sandboxed) {
            void* proto = Proto(e);
            const ZtGUID* guid = proto ? CommandSandboxGUID(proto) : nullptr;
            take = guid && (CommandFlags(proto) & ZTfCMD_SANDBOX) && CIstrcmp(GuidText(guid), k + 10, 1) == 0;
        } else {
            take = Components(PathOf(e), n) == k;
        }
        if (take)
            code = adder.Add(e->name);
    });
    return code;
}

// The answers about the selected command.
ZTresult AddCommandAnswer(void* command, const char* attribute, void* array)
{
    const IZtValueArrayTable* t = Values(array);
    auto text = [&](const char* s) { return t->AddString(array, s ? s : ""); };
    if (!strcmp(attribute, "command.username"))
        return text(CommandUserName(command));
    if (!strcmp(attribute, "command.buttonName"))
        return text(CommandButtonName(command));
    if (!strcmp(attribute, "command.desc"))
        return text(CommandDesc(command));
    if (!strcmp(attribute, "command.usage"))
        return text(CmdSysUsage(command));
    if (!strcmp(attribute, "command.example"))
        return text(CommandExample(command));
    if (!strcmp(attribute, "command.tooltip"))
        return text(CommandTooltip(command));
    if (!strcmp(attribute, "command.help"))
        return text(CommandHelp(command));
    if (!strcmp(attribute, "command.icon"))
        return text(CommandIcon(command));
    if (!strcmp(attribute, "command.flags"))
        return t->AddInt(array, static_cast<int32_t>(CommandFlags(command)));
    if (!strcmp(attribute, "command.toggleArg")) {
        const int32_t index = CommandToggleArg(command, nullptr, nullptr, nullptr);
        return index < 0 ? ZTe_QUERY_NOT_APPLICABLE_TO_SELECTED : t->AddInt(array, index);
    }
    if (!strcmp(attribute, "command.isAlias"))
        return t->AddInt(array, CmdSysIsAliased(command));
    if (!strcmp(attribute, "command.isContainer"))
        return t->AddInt(array, CmdSysIsContainer(command));
    // The argument queries.
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!attributes)
        return ZTe_QUERY_ERROR;
    const IZtAttributesTable* a = AttrTable(attributes);
    const int32_t count = a->Count(attributes);
    ZTresult code = ZTe_OK;
    for (int32_t i = 0; i < count && !ZT_FAILED(code); ++i) {
        const auto u = static_cast<uint32_t>(i);
        if (!strcmp(attribute, "command.argNames")) {
            const char* name = nullptr;
            a->Name(attributes, u, &name);
            code = text(name);
        } else if (!strcmp(attribute, "command.argUsernames")) {
            code = text(CommandArgUserName(command, i));
        } else if (!strcmp(attribute, "command.argDescs")) {
            code = text(CommandArgDesc(command, i));
        } else if (!strcmp(attribute, "command.argExamples")) {
            code = text(CommandArgExample(command, i));
        } else if (!strcmp(attribute, "command.argTypes")) {
            int32_t kind = 0;
            a->Type(attributes, u, &kind);
            code = t->AddInt(array, kind);
        } else if (!strcmp(attribute, "command.argTypeNames")) {
            const char* name = nullptr;
            a->TypeName(attributes, u, &name);
            code = text(name);
        } else if (!strcmp(attribute, "command.argFlags")) {
            code = t->AddInt(array, static_cast<int32_t>(CommandArgFlags(command, i)));
        }
    }
    CmdRelease(attributes);
    return code;
}

// --- The interface -----------------------------------------------------------------------

ZTresult Q_Select(void* self, const char* attribute, const char* selector) noexcept
{
    QueryRecord* q = RecordOf(self);
    Clear(q);
    q->mode = kNothing;
    if (!selector || !*selector)
        return ZTe_OK;
    // Text from the first dot on is ignored: "command.username" selects "command".
    std::string what = attribute ? attribute : "";
    const size_t dot = what.find('.');
    if (dot != std::string::npos)
        what.resize(dot);
    return CkptBoundary([&]() -> ZTresult {
        if (CIstrcmp(what.c_str(), "categories", 1) == 0) {
            q->mode = kCategories;
        } else if (CIstrcmp(what.c_str(), "commands", 1) == 0) {
            q->mode = kCommands;
        } else if (CIstrcmp(what.c_str(), "category", 1) == 0) {
            q->category = StringCopy(selector);
            q->mode = kCategory;
        } else if (CIstrcmp(what.c_str(), "command", 1) == 0) {
            void* proto = CmdEntryPrototype(CmdFindEntry(0, selector, 1));
            if (!proto)
                return ZTe_CMD_UNKNOWN_COMMAND;
            q->command = XObjectAddRef(proto);
            q->mode = kCommand;
        } else {
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        }
        return ZTe_OK;
    });
}

ZTresult Q_Query(void* self, const char* attribute, void* array) noexcept
{
    if (!array)
        return ZTe_INVALIDARG;
    QueryRecord* q = RecordOf(self);
    const char* typeName = nullptr;
    Values(array)->TypeName(array, &typeName);
    const bool isString = typeName && strcmp(typeName, "string") == 0;
    const bool isInteger = typeName && strcmp(typeName, "integer") == 0;
    return CkptBoundary([&]() -> ZTresult {
        if (!attribute || !*attribute) {
            if (!isString)
                return ZTe_QUERY_MISMATCHED_TYPE;
            for (const Attribute& a : kAttributes)
                CkptMethod(Values(array)->AddString(array, a.name));
            return ZTe_OK;
        }
        const Attribute* a = Find(attribute);
        if (!a)
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        if (!strcmp(a->name, "category.commands")) {
            if (!isString)
                return ZTe_QUERY_MISMATCHED_TYPE;
            if (q->mode != kCategory || !q->category)
                return ZTe_QUERY_MISMATCHED_SELECTION;
            return AddCategoryCommands(array, q->category);
        }
        if (a->integer ? !isInteger : !isString)
            return ZTe_QUERY_MISMATCHED_TYPE;
        if (a->need == kNeedsCommand) {
            if (!q->command)
                return ZTe_QUERY_NEED_SELECTION;
            if (q->mode != kCommand)
                return ZTe_QUERY_MISMATCHED_SELECTION;
            return AddCommandAnswer(q->command, a->name, array);
        }
        if (a->need == kNeedsCategory) {
            if (!q->category)
                return ZTe_QUERY_NEED_SELECTION;
            if (q->mode != kCategory)
                return ZTe_QUERY_MISMATCHED_SELECTION;
            return AddSubCategories(array, q->category);
        }
        if (!strcmp(a->name, "commands"))
            return AddCommands(array);
        if (!strcmp(a->name, "categories"))
            return AddCategories(array);
        return Values(array)->AddInt(array, CmdSysCurrentExecDepth());
    });
}

ZTresult Q_Type(void*, const char* attribute, int32_t* type) noexcept
{
    const Attribute* a = attribute ? Find(attribute) : nullptr;
    if (!a)
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    if (type)
        *type = a->integer ? 1 : 3;
    return ZTe_OK;
}

ZTresult Q_TypeName(void*, const char* attribute, const char** name) noexcept
{
    const Attribute* a = attribute ? Find(attribute) : nullptr;
    if (!a)
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    if (name)
        *name = a->integer ? "integer" : "string";
    return ZTe_OK;
}

IZtScriptQueryTable s_queryTable = {nullptr, nullptr, nullptr, Q_Select, Q_Query, Q_Type, Q_TypeName};

} // namespace

void Cmds2ScriptQueryInstall()
{
    XCOMDefineObject("commandservice.sq", QueryReference);
    XCOMAddInterface("commandservice.sq", GUIDLookup(ZT_GUID_SCRIPTQUERY), &s_queryTable);
}

void* CmdSysScriptQueryCreate(void)
{
    return CkptGuard<void*>(nullptr, [] {
        auto* q = static_cast<QueryRecord*>(StdAlloc(sizeof(QueryRecord)));
        CkptArm2PS(0, StdFreeArm, q, sizeof(QueryRecord));
        q->mode = kCommand; // a new object: "a command", none held
        return XObjectAllocate("commandservice.sq", q, GUIDLookup(ZT_GUID_SCRIPTQUERY));
    });
}
