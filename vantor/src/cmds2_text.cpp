// cmds2_text.cpp -- commands written back as text (the argument string a
// command string reads back unchanged), the standard form of a command
// string, and arguments set from lists of values.
//
// Sections: writing; the standard form; value lists.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/command.h>

#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

// --- Writing ---------------------------------------------------------------------------------

// Appends to a caller's buffer; remembers when the text did not fit.
struct Writer
{
    char* buffer;
    size_t size;
    size_t used;
    bool full;

    void Put(const char* text, size_t length)
    {
        if (full || used + length + 1 > size) {
            full = true;
            return;
        }
        memcpy(buffer + used, text, length);
        used += length;
        buffer[used] = 0;
    }
    void Put(const char* text) { Put(text, strlen(text)); }
};

bool HasSpecial(const char* text)
{
    return strpbrk(text, "\"{}[]: \t\n\r") != nullptr;
}

// A value with its enclosing characters; braced: the kind written in
// braces when special (numbers and other raw texts), else in quotes.
void PutValue(Writer& w, const char* text, bool braced)
{
    if (!*text) {
        w.Put(braced ? "{}" : "\"\"");
    } else if (strchr(text, '"') || (braced && HasSpecial(text))) {
        w.Put("{");
        w.Put(text);
        w.Put("}");
    } else if (HasSpecial(text)) {
        w.Put("\"");
        w.Put(text);
        w.Put("\"");
    } else {
        w.Put(text);
    }
}

// The prefix text of the flags a command carries.
void PutPrefix(Writer& w, void* command)
{
    const uint32_t flags = CommandPostExecBehaviorFlags(command);
    if (!(flags & ZTfCMDEXEC_PREFIXED))
        return;
    if (flags & 0x202)
        w.Put("++");
    else if (flags & 0x404)
        w.Put("!!");
    else if (flags & 0x101)
        w.Put("+");
    else
        w.Put("!");
}

// Whether the alias copy holds an equal value for an argument.
bool SameAsAlias(void* copyAttributes, void* attributes, int32_t index)
{
    if (!copyAttributes)
        return false;
    void* mine = nullptr;
    void* theirs = nullptr;
    bool same = false;
    if (!ZT_FAILED(AttrTable(attributes)->Value(attributes, static_cast<uint32_t>(index), &mine, 0)) && mine
        && !ZT_FAILED(
            AttrTable(copyAttributes)->Value(copyAttributes, static_cast<uint32_t>(index), &theirs, 0))
        && theirs) {
        int32_t order = 0;
        same = ValueTable(mine)->Compare(mine, theirs, &order) == ZTe_OK;
    }
    CmdRelease(mine);
    CmdRelease(theirs);
    return same;
}

// The alias defaults: a copy with the alias's argument string alone.
void* AliasCopy(void* command)
{
    const char* alias = CmdAliasArgs(command);
    if (!alias)
        return nullptr;
    void* copy = CmdSysSpawnFromCommand(command);
    if (!copy)
        return nullptr;
    void* attributes = CmdQueryIfc(copy, g_cmdGuids.attributes);
    ZTresult code = attributes ? CmdTable(copy)->ArgResetAll(copy) : ZTe_NOINTERFACE;
    if (!ZT_FAILED(code))
        code = CmdParsePass(copy, attributes, 0, alias, 1, true);
    if (!ZT_FAILED(code))
        code = CmdParsePass(copy, attributes, 0, alias, 0, true);
    CmdRelease(attributes);
    if (ZT_FAILED(code)) {
        CmdRelease(copy);
        return nullptr;
    }
    return copy;
}

// Writes the arguments; false with the code when a value cannot be read.
bool PutArguments(Writer& w, void* command, void* attributes, bool nameWritten, ZTresult* code)
{
    const auto* at = AttrTable(attributes);
    const int32_t count = at->Count(attributes);
    void* copy = AliasCopy(command);
    void* copyAttributes = copy ? CmdQueryIfc(copy, g_cmdGuids.attributes) : nullptr;
    bool names = false;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t flags = CommandArgFlags(command, i);
        if (!(flags & ZTfCMDARG_VALUESET) || SameAsAlias(copyAttributes, attributes, i)) {
            names = true;
            continue;
        }
        const char* name = nullptr;
        const char* typeName = nullptr;
        int32_t kind = 0;
        if (ZT_FAILED(at->Name(attributes, static_cast<uint32_t>(i), &name)) || !name
            || ZT_FAILED(at->TypeName(attributes, static_cast<uint32_t>(i), &typeName)) || !typeName
            || ZT_FAILED(at->Type(attributes, static_cast<uint32_t>(i), &kind)))
            break;
        char raw[512];
        bool braced = true;
        const auto* hints = static_cast<const TextHint*>(at->Hints(attributes, static_cast<uint32_t>(i)));
        int32_t value = 0;
        ZTresult choice = ZTe_HINT_NOTCHOICELIST;
        char encoded[TEXTHINT_BUFSIZE] = "";
        if (kind == EXOKIND_INTEGER && hints) {
            at->GetInt(attributes, static_cast<uint32_t>(i), &value);
            TextHintEncode2(value, hints, encoded, &choice);
        }
        if (choice != ZTe_HINT_NOTCHOICELIST) {
            snprintf(raw, sizeof raw, "%s", encoded);
            braced = false;
        } else {
            ZTresult read = at->GetString(attributes, static_cast<uint32_t>(i), raw, sizeof raw);
            if (ZT_FAILED(read))
                read = at->GetString(attributes, static_cast<uint32_t>(i), raw, sizeof raw);
            if (ZT_FAILED(read)) {
                *code = read;
                ok = false;
                break;
            }
            braced = !(kind == EXOKIND_STRING || typeName[0] == '&');
        }
        if (w.used > 0 && (i > 0 || nameWritten))
            w.Put(" ");
        if (names) {
            w.Put(name);
            w.Put(":");
        }
        PutValue(w, raw, braced);
    }
    CmdRelease(copyAttributes);
    CmdRelease(copy);
    return ok;
}

bool IsScriptCommand(void* command)
{
    const char* name = CommandName(command);
    return name && CIstrcmp(name, "script.implicit", 1) == 0;
}

} // namespace

char* CmdSysArgsAsString(void* command, char* buffer, int32_t length, int32_t withName)
{
    if (!command || !buffer || length <= 0)
        return nullptr;
    buffer[0] = 0;
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    Writer w{buffer, static_cast<size_t>(length), 0, false};
    ZTresult code = ZTe_OK;
    bool ok = true;
    if (IsScriptCommand(command)) {
        PutPrefix(w, command);
        w.Put("@");
        char text[512] = "";
        CommandArgGetString(command, nullptr, 0, text, sizeof text);
        if (strpbrk(text, " \t")) {
            w.Put("{");
            w.Put(text);
            w.Put("}");
        } else {
            w.Put(text);
        }
        if (CommandArgFlags(command, 1) & ZTfCMDARG_VALUESET) {
            CommandArgGetString(command, nullptr, 1, text, sizeof text);
            w.Put(" ");
            w.Put(text);
        }
    } else {
        if (withName) {
            PutPrefix(w, command);
            w.Put(CommandName(command));
        }
        if (attributes)
            ok = PutArguments(w, command, attributes, withName != 0, &code);
    }
    CmdRelease(attributes);
    if (!ok || w.full) {
        buffer[0] = 0;
        return nullptr;
    }
    return buffer;
}

// --- The usage line -----------------------------------------------------------------------------

namespace {

bool IsChoiceName(const char* name)
{
    return name && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// The choice names of a table as "{a|b|c}"; false when it has none.
bool PutChoices(Writer& w, const TextHint* hints)
{
    bool any = false;
    for (const TextHint* h = hints; h && h->name; ++h) {
        if (!IsChoiceName(h->name))
            continue;
        w.Put(any ? "|" : "{");
        w.Put(h->name);
        any = true;
    }
    if (any)
        w.Put("}");
    return any;
}

void PutToggle(Writer& w, void* command, int32_t kind, const TextHint* hints)
{
    void* off = nullptr;
    CommandToggleArg(command, &off, nullptr, nullptr);
    if (!off)
        return;
    char text[600] = "";
    if (kind == EXOKIND_INTEGER) {
        int32_t value = 0;
        ValueTable(off)->GetInt(off, &value);
        ZTresult status = ZTe_HINT_NOTCHOICELIST;
        char encoded[TEXTHINT_BUFSIZE] = "";
        if (hints)
            TextHintEncode2(value, hints, encoded, &status);
        if (status == ZTe_OK)
            snprintf(text, sizeof text, "!{%s}", encoded);
        else
            snprintf(text, sizeof text, "!{%d}", static_cast<int>(value));
    } else {
        char raw[512] = "";
        ValueTable(off)->GetString(off, raw, sizeof raw);
        snprintf(text, sizeof text, "!{%s}", raw);
    }
    w.Put(text);
    CmdRelease(off);
}

} // namespace

const char* CmdSysUsage(void* command)
{
    static char s_usage[4096];
    s_usage[0] = 0;
    if (!command)
        return s_usage;
    Writer w{s_usage, sizeof s_usage, 0, false};
    w.Put(CommandName(command));
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!attributes)
        return s_usage;
    const auto* at = AttrTable(attributes);
    void* copy = AliasCopy(command);
    const int32_t toggle = CommandToggleArg(command, nullptr, nullptr, nullptr);
    const int32_t count = at->Count(attributes);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t flags = CommandArgFlags(command, i);
        const bool optional =
            (flags & ZTfCMDARG_OPTIONAL) || (copy && (CommandArgFlags(copy, i) & ZTfCMDARG_VALUESET));
        w.Put(" ");
        if (flags & ZTfCMDARG_READONLY)
            w.Put("#");
        else if (flags & ZTfCMDARG_QUERY)
            w.Put("?");
        if (optional)
            w.Put("<");
        const char* name = nullptr;
        if (ZT_FAILED(at->Name(attributes, static_cast<uint32_t>(i), &name)) || !name)
            name = "(unknown)";
        w.Put(name);
        w.Put(":");
        int32_t kind = 0;
        const char* typeName = nullptr;
        const bool typed =
            !ZT_FAILED(at->TypeName(attributes, static_cast<uint32_t>(i), &typeName)) && typeName;
        at->Type(attributes, static_cast<uint32_t>(i), &kind);
        const auto* hints = static_cast<const TextHint*>(at->Hints(attributes, static_cast<uint32_t>(i)));
        if (flags & ZTfCMDARG_VARIABLE)
            w.Put("*");
        else if (kind == EXOKIND_INTEGER && (flags & ZTfCMDARG_DYNAMICHINTS))
            w.Put("{...}");
        else if (!(kind == EXOKIND_INTEGER && PutChoices(w, hints)))
            w.Put(typed ? typeName : kind == EXOKIND_INTEGER ? "integer" : "(unknown)");
        if (i == toggle)
            PutToggle(w, command, kind, hints);
        if (optional)
            w.Put(">");
    }
    CmdRelease(copy);
    CmdRelease(attributes);
    return s_usage;
}

// --- The standard form -------------------------------------------------------------------------

namespace {

constexpr size_t kStandardSize = 4096;

char* CopyInput(const char* text, char* output)
{
    snprintf(output, kStandardSize, "%s", CmdSkipSpace(text));
    return output;
}

void Complain(const char* text, const char* what)
{
    DBfail(CMDS2_SOURCE, __LINE__, text, what);
}

} // namespace

char* CmdSysStandardizeArgs(const char* text, char* output)
{
    if (!output)
        return nullptr;
    output[0] = 0;
    if (!text)
        return output;
    int32_t flags = 0x109;
    const char* p = CmdSkipSpace(text);
    bool ended = false;
    const char* rest = CmdReadPrefixes(p, &flags, &ended);
    if (ended)
        rest = p;
    if (CmdIsImplicitScript(p)) {
        void* script = CmdSysSpawnImplicitScript(p);
        if (!script)
            return nullptr;
        if (CmdWrapper* sw = CmdWrapperOf(script))
            sw->postExecBehavior = static_cast<uint32_t>(flags);
        char* answer = CmdSysArgsAsString(script, output, kStandardSize, 1);
        CmdRelease(script);
        return answer;
    }
    void* command = nullptr;
    if (ZT_FAILED(CmdSpawnByTag(0, rest, &command)))
        return CopyInput(text, output);
    const char* q = CmdSkipSpace(rest);
    while (*q && !CmdIsSpace(*q))
        ++q;
    const char* args = CmdSkipSpace(q);
    int32_t marked = -1;
    CmdQueryMark mark;
    if (*args) {
        const ZTresult code = CmdParseArgs(command, 0, args);
        if (ZT_FAILED(code)) {
            if (code != ZTe_CMD_DISABLED && code != ZTe_CMD_NOT_AVAILABLE)
                Complain(text, " --- Error parsing argument string.");
            CmdRelease(command);
            return CopyInput(text, output);
        }
        const ZTresult found = CmdFindQueryMark(command, args, &marked, &mark);
        if (found == ZTe_CMD_NO_QUERY_MARKED) {
            marked = -1;
        } else if (ZT_FAILED(found)) {
            Complain(text, " --- Error looking for ? in argument string.");
            CmdRelease(command);
            return CopyInput(text, output);
        } else {
            CommandArgClear(command, marked);
        }
    }
    char prefix[8];
    CmdSysExecFlagsAsPrefixString(flags, prefix);
    char body[kStandardSize];
    const bool written = CmdSysArgsAsString(command, body, sizeof body, 1) != nullptr;
    int n = 0;
    if (written && marked >= 0) {
        const char* name = nullptr;
        void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
        if (attributes)
            AttrTable(attributes)->Name(attributes, static_cast<uint32_t>(marked), &name);
        n = snprintf(output, kStandardSize, "%s%s %s:%s", prefix, body, name ? name : "", mark.text);
        CmdRelease(attributes);
    } else if (written) {
        n = snprintf(output, kStandardSize, "%s%s", prefix, body);
    }
    CmdRelease(command);
    if (!written || n < 0 || static_cast<size_t>(n) >= kStandardSize)
        return CopyInput(text, output);
    return output;
}

// --- Value lists ---------------------------------------------------------------------------------

namespace {

// One item of a list by the argument's base kind; set when `apply`.
void TakeItem(void* command, void* attributes, int32_t index, va_list* list, bool apply)
{
    const auto* at = AttrTable(attributes);
    int32_t kind = 0;
    at->Type(attributes, static_cast<uint32_t>(index), &kind);
    switch (kind) {
    case EXOKIND_INTEGER: {
        const int32_t v = va_arg(*list, int32_t);
        if (apply)
            at->SetInt(attributes, static_cast<uint32_t>(index), v);
        break;
    }
    case EXOKIND_FLOAT: {
        const double v = va_arg(*list, double);
        if (apply)
            at->SetFlt(attributes, static_cast<uint32_t>(index), v);
        break;
    }
    case EXOKIND_STRING: {
        const char* v = va_arg(*list, const char*);
        if (apply && v)
            at->SetString(attributes, static_cast<uint32_t>(index), v);
        break;
    }
    case EXOKIND_OTHER: {
        const void* v = va_arg(*list, const void*);
        if (apply && v)
            CommandArgSetVal(command, static_cast<IZtAttributes*>(attributes), index,
                             v); // a failure is ignored
        break;
    }
    default:
        DBfail(CMDS2_SOURCE, __LINE__, "CmdSys_ParseVAArg:  Error: Unknown argument datatype", "");
        break;
    }
}

// The positional pass: one item per argument.
void PositionalPass(void* command, void* attributes, va_list list, int pass)
{
    va_list items;
    va_copy(items, list);
    const int32_t count = AttrTable(attributes)->Count(attributes);
    for (int32_t i = 0; i < count; ++i) {
        const bool required = (CommandArgFlags(command, i) & ZTfCMDARG_REQFORVARIABLE) != 0;
        TakeItem(command, attributes, i, &items, pass == 1 ? required : !required);
    }
    va_end(items);
}

// Named values from a list of pairs ended by a null name.
struct ListPairs
{
    va_list items;
    explicit ListPairs(va_list list) { va_copy(items, list); }
    ~ListPairs() { va_end(items); }
    ListPairs(const ListPairs&) = delete;
    ListPairs& operator=(const ListPairs&) = delete;

    // false at the end; *name null when it cannot be read.
    bool Next(const char** name)
    {
        *name = va_arg(items, const char*);
        return *name != nullptr;
    }
    void Take(void* command, void* attributes, int32_t index, bool apply)
    {
        TakeItem(command, attributes, index, &items, apply);
    }
};

// Named values from a source object's attributes interface.
struct SourcePairs
{
    void* source;
    int32_t next = 0;
    int32_t current = -1;

    bool Next(const char** name)
    {
        const auto* st = AttrTable(source);
        if (next >= st->Count(source))
            return false;
        current = next++;
        *name = nullptr;
        if (ZT_FAILED(st->Name(source, static_cast<uint32_t>(current), name)))
            *name = nullptr;
        return true;
    }
    void Take(void* command, void* attributes, int32_t index, bool apply)
    {
        if (!apply)
            return;
        const auto* st = AttrTable(source);
        const auto* at = AttrTable(attributes);
        const uint32_t from = static_cast<uint32_t>(current);
        const uint32_t to = static_cast<uint32_t>(index);
        int32_t kind = 0;
        at->Type(attributes, to, &kind);
        bool done = false;
        if (kind == EXOKIND_INTEGER) {
            int32_t v = 0;
            done = !ZT_FAILED(st->GetInt(source, from, &v)) && !ZT_FAILED(at->SetInt(attributes, to, v));
        } else if (kind == EXOKIND_FLOAT) {
            double v = 0.0;
            done = !ZT_FAILED(st->GetFlt(source, from, &v)) && !ZT_FAILED(at->SetFlt(attributes, to, v));
        } else if (kind == EXOKIND_OTHER) {
            void* value = nullptr;
            void* target = nullptr;
            if (!ZT_FAILED(st->Value(source, from, &value, 0)) && value
                && !ZT_FAILED(at->Value(attributes, to, &target, 1)) && target)
                done = !ZT_FAILED(ValueTable(target)->Copy(target, value));
            CmdRelease(value);
            CmdRelease(target);
        }
        if (!done) {
            char text[2048] = "";
            if (!ZT_FAILED(st->GetString(source, from, text, sizeof text)))
                at->SetString(attributes, to, text);
        }
        (void)command;
    }
};

// The named pass over pairs.
template <class Pairs>
ZTresult NamedPass(void* command, void* attributes, Pairs& pairs, int pass)
{
    bool variableSeen = false;
    const char* name = nullptr;
    while (pairs.Next(&name)) {
        ZTresult code = ZTe_OK;
        const int32_t index = name ? CmdArgByName(attributes, name, &code) : -1;
        if (!name || ZT_FAILED(code) || index < 0) {
            if (pass == 0) {
                const MsgArg args[] = {MsgArgText(CommandName(command)), MsgArgText(name ? name : "")};
                CmdReport(command, ZTe_FAILED,
                          name && !ZT_FAILED(code) ? "ArgParsingErrorUnknownName" : "ArgParsingErrorNoName",
                          args, 2);
            }
            return ZTe_OK; // the pass ends as a success
        }
        const uint32_t flags = CommandArgFlags(command, index);
        if (pass == 1 && (flags & ZTfCMDARG_VARIABLE))
            return ZTe_OK;
        if (pass == 0 && (flags & ZTfCMDARG_REQFORVARIABLE) && variableSeen)
            return ZTe_CMD_VARIABLE_DATATYPES_PENDING;
        if (flags & ZTfCMDARG_VARIABLE)
            variableSeen = true;
        const bool required = (flags & ZTfCMDARG_REQFORVARIABLE) != 0;
        pairs.Take(command, attributes, index, pass == 1 ? required : !required);
    }
    return ZTe_OK;
}

// The six steps round the two passes; pass(p) runs pass p.
template <class Pass>
ZTresult ParseTwoPasses(void* command, int32_t flags, Pass&& pass)
{
    if (!command)
        return ZTe_INVALIDARG;
    flags = CmdResolveFlags(flags);
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!attributes)
        return ZTe_NOINTERFACE;
    const char* alias = CmdAliasArgs(command);
    const ZTresult code = CkptBoundary([&]() -> ZTresult {
        ZTresult c = CmdTable(command)->ArgResetAll(command);
        if (ZT_FAILED(c))
            return c;
        c = pass(attributes, 1);
        if (!ZT_FAILED(c) && alias)
            c = CmdParsePass(command, attributes, flags, alias, 1, true);
        if (ZT_FAILED(c))
            return c;
        const ZTresult check = CmdArgCheck(command, attributes, flags);
        if (ZT_FAILED(check) && check != ZTe_NOTIMPL)
            return check;
        c = pass(attributes, 0);
        if (!ZT_FAILED(c) && alias)
            c = CmdParsePass(command, attributes, flags, alias, 0, true);
        return c;
    });
    CmdRelease(attributes);
    return code;
}

ZTresult ParseList(void* command, int32_t flags, va_list list, bool named)
{
    return ParseTwoPasses(command, flags, [&](void* attributes, int pass) -> ZTresult {
        if (!named) {
            PositionalPass(command, attributes, list, pass);
            return ZTe_OK;
        }
        ListPairs pairs(list);
        return NamedPass(command, attributes, pairs, pass);
    });
}

} // namespace

ZTresult CmdSysParseArgListV(void* command, int32_t flags, va_list list)
{
    return ParseList(command, flags, list, false);
}

ZTresult CmdSysParseNamedArgListV(void* command, int32_t flags, va_list list)
{
    return ParseList(command, flags, list, true);
}

ZTresult CmdSysParseArgList(void* command, int32_t flags, ...)
{
    va_list list;
    va_start(list, flags);
    const ZTresult code = ParseList(command, flags, list, false);
    va_end(list);
    return code;
}

ZTresult CmdSysParseNamedArgList(void* command, int32_t flags, ...)
{
    va_list list;
    va_start(list, flags);
    const ZTresult code = ParseList(command, flags, list, true);
    va_end(list);
    return code;
}

ZTresult CmdSysParseAttributeArgs(void* command, int32_t flags, void* source)
{
    void* from = source ? CmdQueryIfc(source, g_cmdGuids.attributes) : nullptr;
    if (!from)
        return ZTe_NOINTERFACE;
    const ZTresult code = ParseTwoPasses(command, flags, [&](void* attributes, int pass) -> ZTresult {
        SourcePairs pairs{from};
        return NamedPass(command, attributes, pairs, pass);
    });
    CmdRelease(from);
    return code;
}
