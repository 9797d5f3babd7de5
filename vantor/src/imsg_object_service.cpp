// imsg_object_service.cpp -- the "messageservice" interface of the "global"
// object and its script query object "messageservice.sq", which answers
// the attributes "msgfind", "msgsub" and "msgcompose".
#include <string.h>
#include <strings.h>

#include <string>

#include <vantor/imsg.h>
#include <vantor/imsgobject.h>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <zthost.h>

#include "imsg_internal.h"

namespace {

const char* const kAttributes[] = {"msgfind", "msgsub", "msgcompose"};
// Longest table name and key of a selector, and longest argument of a
// brace group.
const size_t kSelectorPartLimit = 511;
const size_t kGroupLimit = 1023;

enum Attribute {
    ATTR_NONE = -1, // no attribute given
    ATTR_UNKNOWN = -2,
    ATTR_FIND = 0,
    ATTR_SUB = 1,
    ATTR_COMPOSE = 2,
};

// Which attribute a name gives; for select, text from the first dot on is
// not part of the name.
Attribute AttributeOf(const char* name, bool select)
{
    if (!name || !*name)
        return ATTR_NONE;
    std::string word = name;
    if (select)
        word = word.substr(0, word.find('.'));
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(word.c_str(), kAttributes[i]) == 0)
            return static_cast<Attribute>(i);
    return ATTR_UNKNOWN;
}

MsgQueryRecord* QueryOf(void* self)
{
    return static_cast<MsgQueryRecord*>(XObjectPtr(self));
}

void DropMessage(MsgQueryRecord* q)
{
    if (q->message)
        XObjectRelease(q->message);
    q->message = nullptr;
}

void FreeQuery(void* data)
{
    DropMessage(static_cast<MsgQueryRecord*>(data));
}

// A reference "@table@key@" or "@table@@number@" at the start of text.
struct Reference
{
    std::string table;
    std::string key; // empty in the numeric form
    uint32_t number = 0;
    const char* end = nullptr; // after the closing "@"
};

bool ParseReference(const char* text, Reference& out)
{
    if (!text || text[0] != '@')
        return false;
    const char* name = text + 1;
    const char* at = strchr(name, '@');
    if (!at || at == name || static_cast<size_t>(at - name) > kSelectorPartLimit)
        return false;
    out.table.assign(name, at);
    if (at[1] == '@') {
        int32_t number = 0;
        const char* after = PullInteger(at + 2, &number);
        if (!after || after == at + 2 || *after != '@' || number < 0 || at[2] == ' ' || at[2] == '\t')
            return false;
        out.number = static_cast<uint32_t>(number);
        out.end = after + 1;
        return true;
    }
    const char* key = at + 1;
    const char* close = strchr(key, '@');
    if (!close || close == key || static_cast<size_t>(close - key) > kSelectorPartLimit)
        return false;
    out.key.assign(key, close);
    out.end = close + 1;
    return true;
}

// The message a reference names, as a new object (the failure of a
// missing table passes on, after the object is released).
void* MakeMessage(const Reference& ref)
{
    return CkptInner<void*>(nullptr, [&] {
        void* message = ImsgNewMessage(nullptr);
        CkptArm1(0, ImsgReleaseArm, message);
        const ZTresult code = MsgObjIDSetMessage(message, ref.table.c_str(),
                                                 ref.key.empty() ? nullptr : ref.key.c_str(), ref.number);
        if (ZT_FAILED(code))
            CkptRecover(code);
        return message;
    });
}

// The brace groups after a reference, each one argument in turn: the whole
// content of the group, nested braces included.
ZTresult ComposeArguments(MsgQueryRecord* q, const char* p)
{
    while (true) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p)
            return ZTe_OK;
        if (*p != '{')
            return ZTe_FAILED;
        const char* start = ++p;
        int depth = 1;
        for (; *p && depth; ++p) {
            if (*p == '{')
                ++depth;
            else if (*p == '}')
                --depth;
        }
        if (depth)
            return ZTe_FAILED; // a group left open
        const size_t length = static_cast<size_t>(p - 1 - start);
        if (length > kGroupLimit)
            return ZTe_FAILED;
        const std::string argument(start, length);
        if (ZT_FAILED(MsgObjIDSetArgumentString(q->message, q->argument, argument.c_str())))
            return ZTe_FAILED;
        ++q->argument;
    }
}

ZTresult Query_Select(void* self, const char* attribute, const char* which) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MsgQueryRecord* q = QueryOf(self);
        const Attribute a = AttributeOf(attribute, true);
        if (a == ATTR_SUB) {
            if (!q->message)
                return ZTe_FAILED;
            const ZTresult code = MsgObjIDSetArgumentString(q->message, q->argument, which);
            if (ZT_SUCCEEDED(code))
                ++q->argument;
            return code;
        }
        if (a != ATTR_FIND && a != ATTR_COMPOSE)
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        DropMessage(q);
        q->argument = 1;
        Reference ref;
        if (!ParseReference(which, ref) || (a == ATTR_FIND && *ref.end))
            return ZTe_FAILED;
        q->message = MakeMessage(ref);
        if (a == ATTR_COMPOSE && ZT_FAILED(ComposeArguments(q, ref.end))) {
            DropMessage(q);
            q->argument = 1;
            return ZTe_FAILED;
        }
        return ZTe_OK;
    });
}

ZTresult Append(void* array, const char* text)
{
    auto* va = static_cast<IZtValueArray*>(array);
    return va->table->AddString(array, text);
}

ZTresult Query_Query(void* self, const char* attribute, void* array) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        MsgQueryRecord* q = QueryOf(self);
        if (!array)
            return ZTe_INVALIDARG;
        const Attribute a = AttributeOf(attribute, false);
        if (a == ATTR_UNKNOWN)
            return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
        if (a == ATTR_NONE) {
            const char* typeName = nullptr;
            auto* va = static_cast<IZtValueArray*>(array);
            if (ZT_FAILED(va->table->TypeName(array, &typeName)) || !typeName
                || strcmp(typeName, "string") != 0)
                return ZTe_QUERY_MISMATCHED_TYPE;
            for (const char* name : kAttributes)
                CkptMethod(Append(array, name));
            return ZTe_OK;
        }
        if (!q->message)
            return ZTe_FAILED;
        const char* text = MsgObjIDMessage(q->message);
        return Append(array, text ? text : "");
    });
}

ZTresult Query_Type(void*, const char* attribute, int32_t* type) noexcept
{
    if (AttributeOf(attribute, false) == ATTR_UNKNOWN)
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    *type = 3;
    return ZTe_OK;
}

ZTresult Query_TypeName(void*, const char* attribute, const char** name) noexcept
{
    if (AttributeOf(attribute, false) == ATTR_UNKNOWN)
        return ZTe_QUERY_UNKNOWN_ATTRIBUTE;
    *name = "string";
    return ZTe_OK;
}

IZtScriptQueryTable s_queryTable = {
    nullptr, nullptr, nullptr, Query_Select, Query_Query, Query_Type, Query_TypeName,
};

// --- messageservice -------------------------------------------------------------------

ZTresult Service_ScriptQuery(void*, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        MsgQueryRecord zero{};
        *out = XObjectAllocate("messageservice.sq", &zero, g_imsg.scriptQueryGuid);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Service_Allocate(void*, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = ImsgNewMessage(nullptr);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Service_Duplicate(void*, void* message, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        const MsgRecord* r = ImsgRecordOf(message);
        if (!r)
            return ZTe_NOINTERFACE;
        *out = ImsgDuplicate(r);
        return ZTe_OK;
    });
}

ZTresult Service_MessageText(void*, void* message, char* buffer, int32_t length) noexcept
{
    if (!buffer || length <= 0)
        return ZTe_INVALIDARG;
    buffer[0] = '\0';
    const MsgRecord* r = ImsgRecordOf(message);
    if (!r)
        return message ? ZTe_NOINTERFACE : ZTe_INVALIDARG;
    if (!r->text)
        return ZTe_FAILED;
    return ImsgCopyCut(buffer, static_cast<size_t>(length), r->text);
}

ZTresult Service_LookupText(void*, const char* table, const char* key, const char** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        *out = table ? MessageDictLookup(table, key) : MessageDecode(key);
        return *out ? ZTe_OK : ZTe_FAILED;
    });
}

IZtMessageServiceTable s_serviceTable = {
    nullptr,
    nullptr,
    nullptr,
    Service_ScriptQuery,
    Service_Allocate,
    Service_Duplicate,
    Service_MessageText,
    Service_LookupText,
};

} // namespace

void ImsgServiceInstall()
{
    if (!XCOMDefineObject("messageservice.sq", nullptr)
        || !XCOMSetPacket("messageservice.sq", sizeof(MsgQueryRecord), nullptr, FreeQuery)
        || !XCOMAddInterface("messageservice.sq", g_imsg.scriptQueryGuid, &s_queryTable)
        || !XCOMAddInterface("global", g_imsg.serviceGuid, &s_serviceTable))
        CkptRecover(ZTe_STARTUP);
}
