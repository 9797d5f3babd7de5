// cmds2_parse.cpp -- command strings: the query-mark reader, the token
// reader, setting an argument from its text, the parse passes around the
// resolution of variable datatypes, the argument check, the reports of
// parse failures, and spawning from a string.
//
// Sections: query marks; tokens; reports; setting arguments; passes;
// spawning.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2query.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>

#include <sollum/attrib.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <lingra/lang.h>

#include "cmds2_internal.h"

namespace {

// --- Query marks ---------------------------------------------------------------------------

void SetText(CmdQueryMark* m, const char* text, size_t length)
{
    if (length > CMD_VALUE_MAX)
        length = CMD_VALUE_MAX;
    memcpy(m->text, text, length);
    m->text[length] = 0;
}

void SetKind(CmdQueryMark* m, int32_t kind, int32_t chars, double relative, const char* text)
{
    m->kind = kind;
    m->chars = chars;
    m->relative = relative;
    SetText(m, text, strlen(text));
}

// A number in the standard decimal form at text; false when none starts there.
bool ReadNumber(const char* text, double* out)
{
    char* end = nullptr;
    *out = strtod(text, &end);
    return end && end != text;
}

// The display text of a value type read as a number (integer types give an
// integer).
double DecodeAmount(ExoType* type, const char* text)
{
    if (!type)
        return 0.0;
    return CkptGuard(0.0, [&] {
        void* value = ExoAlloc(type);
        CkptArm2(1, CmdFreeValueArm, type, value);
        type->modify(type, value, EXOOP_TEXT, const_cast<char*>(text));
        void* raw = reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr));
        switch (CmdKindOf(type)) {
        case EXOKIND_INTEGER:
            return static_cast<double>(*static_cast<int32_t*>(raw));
        case EXOKIND_FLOAT:
            return *static_cast<double*>(raw);
        default:
            return 0.0;
        }
    });
}

// --- Reports ------------------------------------------------------------------------------------

const char* NameOf(void* command)
{
    const char* name = CommandName(command);
    return name ? name : "";
}

// --- Setting arguments --------------------------------------------------------------------------

// Decodes text into a value object: raw text, or display text for a
// bracketed value.
ZTresult DecodeInto(void* value, const char* text, bool raw)
{
    void* coder = CmdQueryIfc(value, raw ? g_cmdGuids.valueRawText : g_cmdGuids.valueText);
    if (!coder)
        return ZTe_FAILED;
    const auto* table = static_cast<const IZtValueTextTable*>(static_cast<const ZtEntry*>(coder)->table);
    const ZTresult code = table->Decode(coder, text);
    CmdRelease(coder);
    return code;
}

ZTresult SetFromText(void* command, void* attributes, int32_t flags, bool raw, int32_t index,
                     const char* text, const char* argString)
{
    const ZTresult own = CmdTable(command)->ArgParse(command, index, text);
    if (!ZT_FAILED(own))
        return ZTe_OK;
    if (own != ZTe_NOTIMPL)
        return own;
    const auto* at = AttrTable(attributes);
    const auto i = static_cast<uint32_t>(index);
    void* value = nullptr;
    int32_t kind = EXOKIND_OTHER;
    if (ZT_FAILED(at->Value(attributes, i, &value, 1)) || !value
        || ZT_FAILED(at->Type(attributes, i, &kind))) {
        CmdRelease(value);
        if ((flags & ZTfCMDEXEC_REPORT_SPAWN) && argString) {
            const char* name = nullptr;
            at->Name(attributes, i, &name);
            const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(name ? name : ""),
                                   MsgArgText(argString)};
            CmdReport(command, ZTe_FAILED, "ArgParsingErrorInvalidDatatype", args, 3);
        }
        return ZTe_CMD_BAD_DEFINITION;
    }
    const auto* vt = ValueTable(value);
    ZTresult code = ZTe_OK;
    const auto* hints = static_cast<const TextHint*>(at->Hints(attributes, i));
    if (kind == EXOKIND_INTEGER && hints && TextHintChoiceCount(hints) > 0) {
        code = at->SetInt(attributes, i, TextHintDecode(text, hints));
    } else {
        code = DecodeInto(value, text, raw);
        if (!ZT_FAILED(code) && kind == EXOKIND_INTEGER) {
            int32_t v = 0;
            vt->GetInt(value, &v);
            vt->SetInt(value, CmdClampInt(command, attributes, index, v));
        } else if (!ZT_FAILED(code) && kind == EXOKIND_FLOAT) {
            double v = 0.0;
            vt->GetFlt(value, &v);
            vt->SetFlt(value, CmdClampFloat(command, attributes, index, v));
        }
    }
    CmdRelease(value);
    return code;
}

// --- Passes -----------------------------------------------------------------------------------------

// One pass over an argument string: pass 1 sets the arguments required for
// variable datatypes, pass 0 the others, -1 all. In alias mode an argument
// already set is skipped.
ZTresult ParsePass(void* command, void* attributes, int32_t flags, const char* text, int pass, bool aliasMode,
                   const char* argString)
{
    if (!text || !*text)
        return ZTe_OK;
    return CkptBoundary([&]() -> ZTresult {
        const bool report = (flags & ZTfCMDEXEC_REPORT_SPAWN) != 0;
        const int32_t count = AttrTable(attributes)->Count(attributes);
        int32_t index = -1;
        bool named = false;
        CmdToken tokenBuffer; // read in place: no allocation per token
        CmdToken* token = &tokenBuffer;
        for (const char* p = text;;) {
            const ZTresult read = CmdReadToken(command, p, flags, token);
            if (ZT_FAILED(read))
                return read;
            if (token->end)
                return ZTe_OK;
            p = token->next;
            if (token->name[0] == '?') {
                memmove(token->name, token->name + 1, strlen(token->name));
                strcpy(token->value, "?");
            }
            if (!token->name[0]) {
                if (named)
                    return ZTe_OK;
                ++index;
            } else {
                ZTresult why = ZTe_OK;
                const int32_t found = CmdArgByName(attributes, token->name, &why);
                if (ZT_FAILED(why)) {
                    const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgInt(found)};
                    CmdReport(command, ZTe_CMD_BAD_DEFINITION, "ArgParsingErrorNoName", args, 2);
                    return ZTe_CMD_BAD_DEFINITION;
                }
                if (found < 0) {
                    if (report) {
                        const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(token->name)};
                        CmdReport(command, ZTe_CMD_UNKNOWN_ARGUMENT, "ArgParsingErrorUnknownName", args, 2);
                    }
                    return ZTe_CMD_UNKNOWN_ARGUMENT;
                }
                index = found;
                named = true;
            }
            if (index >= count) {
                if (report) {
                    const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(argString)};
                    CmdReport(command, ZTe_FAILED, "ArgParsingErrorTooMany", args, 2);
                }
                return ZTe_CMD_TOO_MANY_ARGUMENTS;
            }
            if (token->value[0] == '?')
                continue; // answered by a query, or applied after the parse
            uint32_t argFlags = 0;
            if (ZT_FAILED(CmdTable(command)->ArgFlags(command, index, &argFlags))) {
                const char* name = nullptr;
                AttrTable(attributes)->Name(attributes, static_cast<uint32_t>(index), &name);
                const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(name ? name : "")};
                CmdReport(command, ZTe_FAILED, "ArgParsingErrorGettingFlags", args, 2);
                return ZTe_CMD_BAD_DEFINITION;
            }
            const bool required = (argFlags & ZTfCMDARG_REQFORVARIABLE) != 0;
            if ((pass == 1 && !required) || (pass == 0 && required))
                continue;
            if (argFlags & ZTfCMDARG_VALUESET) {
                if (aliasMode)
                    continue;
                if (report) {
                    const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgInt(index),
                                           MsgArgText(argString)};
                    CmdReport(command, ZTe_FAILED, "ArgParsingErrorAlreadySet", args, 3);
                }
                return ZTe_CMD_ARGUMENT_ALREADY_SET;
            }
            const ZTresult set =
                SetFromText(command, attributes, flags, token->raw, index, token->value, argString);
            if (ZT_FAILED(set))
                return set;
        }
    });
}

// The alias's argument string, when the command was spawned through an
// alias whose target is resolved.
const char* AliasArgs(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w || !w->aliasEntry || !w->aliasEntry->alias)
        return nullptr;
    const CmdAlias* alias = w->aliasEntry->alias;
    return alias->target ? alias->args : nullptr;
}

// Whether a failed datatype resolution is reported: by the flags, or by
// the nearest running command that decides (deep reporting or silence).
bool ReportDatatypes(int32_t flags)
{
    if (flags & (ZTfCMDEXEC_REPORT | ZTfCMDEXEC_REPORT_DEEP))
        return true;
    for (int32_t i = g_cmds.execTop; i >= 0; --i) {
        const CmdExecEntry* e = g_cmds.exec[i];
        if (!e)
            continue;
        if (e->execFlags & ZTfCMDEXEC_REPORT_DEEP)
            return true;
        if (e->execFlags & ZTfCMDEXEC_SILENT_DEEP)
            return false;
    }
    return false;
}

} // namespace

// --- Query marks ---------------------------------------------------------------------------------------

void CmdReadQueryMark(const char* text, ExoType* type, CmdQueryMark* m)
{
    m->kind = CMDQUERY_NONE;
    m->chars = 0;
    m->relative = 0.0;
    m->text[0] = 0;
    if (!text || text[0] != '?')
        return;
    const char* p = text + 1;
    if (LingraSearch(p, '|', 0)) {
        const char* close = p[0] == '(' ? LingraSearch(p, ')', 0) : nullptr;
        if (!close)
            return; // a bar without a list: no query mark at all
        m->kind = CMDQUERY_CYCLE;
        m->chars = 1;
        SetText(m, text, static_cast<size_t>(close - text + 1));
        return;
    }
    const char sign = p[0];
    double number = 0.0;
    if (!sign) {
        SetKind(m, CMDQUERY_PLAIN, 1, 0.0, "?");
    } else if (strncmp(p, "min", 3) == 0) {
        SetKind(m, CMDQUERY_MIN, 4, 0.0, "?min");
    } else if (strncmp(p, "max", 3) == 0) {
        SetKind(m, CMDQUERY_MAX, 4, 0.0, "?max");
    } else if ((sign == '+' || sign == '-') && (p[1] == '>' || p[1] == '<')) {
        const char canonical[] = {'?', sign, p[1], 0};
        SetKind(m, p[1] == '>' ? CMDQUERY_STEP_COARSE : CMDQUERY_STEP_FINE, 3, sign == '+' ? 1.0 : -1.0,
                canonical);
    } else if ((sign == '+' || sign == '-') && !p[1]) {
        const char canonical[] = {'?', sign, 0};
        SetKind(m, CMDQUERY_STEP, 2, sign == '+' ? 1.0 : -1.0, canonical);
    } else if ((sign == '+' || sign == '-') && p[1] == '[') {
        // A bracketed amount with its unit: the text after "[" without the
        // closing character, read as display text of the argument's type.
        const size_t length = strlen(p + 2);
        char amount[CMD_VALUE_MAX + 1];
        const size_t n = length > 0 ? (length - 1 > CMD_VALUE_MAX ? CMD_VALUE_MAX : length - 1) : 0;
        memcpy(amount, p + 2, n);
        amount[n] = 0;
        const double value = DecodeAmount(type, amount);
        m->kind = CMDQUERY_ADD;
        m->chars = 2;
        m->relative = sign == '-' ? -value : value;
        SetText(m, text, strlen(text));
    } else if ((sign == '+' || sign == '-') && ReadNumber(p + 1, &number)) {
        char canonical[64];
        snprintf(canonical, sizeof canonical, "?%c%g", sign, number);
        SetKind(m, CMDQUERY_ADD, 2, sign == '-' ? -number : number, canonical);
    } else if (sign == '*' && ReadNumber(p + 1, &number)) {
        char canonical[64];
        snprintf(canonical, sizeof canonical, "?*%g", number);
        SetKind(m, CMDQUERY_SCALE, 2, number, canonical);
    } else if (sign == '/' && ReadNumber(p + 1, &number)) {
        char canonical[64];
        snprintf(canonical, sizeof canonical, "?/%g", number);
        const double inverse = 1.0 / number;
        SetKind(m, CMDQUERY_SCALE, 2, isfinite(inverse) ? inverse : 0.0, canonical);
    } else {
        SetKind(m, CMDQUERY_PLAIN, 1, 0.0, "?");
    }
}

// --- Tokens ----------------------------------------------------------------------------------------------

ZTresult CmdReadToken(void* command, const char* text, int32_t flags, CmdToken* t)
{
    t->name[0] = 0;
    t->value[0] = 0;
    t->raw = true;
    t->end = false;
    const char* p = CmdSkipSpace(text);
    t->next = p;
    if (!p || !*p) {
        t->end = true;
        return ZTe_OK;
    }
    int which = 0;
    const char* stop = CmdFindFirstOf(p, " \"{[:", &which);
    const char* v = p;
    if (stop && which == ':') {
        const size_t length = static_cast<size_t>(stop - p);
        if (length > CMD_ARGNAME_MAX)
            return ZTe_INVALIDARG;
        memcpy(t->name, p, length);
        t->name[length] = 0;
        v = stop + 1;
        if (!*v || CmdIsSpace(*v)) {
            if (command && (flags & ZTfCMDEXEC_REPORT_SPAWN)) {
                const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(t->name)};
                CmdReport(command, ZTe_CMD_MISSING_VALUE, "NamedArgMissingValue", args, 2);
            }
            return ZTe_CMD_MISSING_VALUE;
        }
        stop = CmdFindFirstOf(v, " \"{[", &which);
    }
    const char* from = v;
    const char* to = nullptr;
    if (!stop) {
        to = v + strlen(v);
        t->next = to;
    } else if (which == ' ') {
        to = stop;
        t->next = stop + 1;
    } else {
        const int close = which == '"' ? '"' : (which == '{' ? '}' : ']');
        t->raw = which != '[';
        bool marked = false;
        if (*v == '?') {
            CmdQueryMark markBuffer;
            CmdQueryMark* mark = &markBuffer;
            CmdReadQueryMark(v, nullptr, mark);
            marked = mark->kind != CMDQUERY_NONE;
        }
        if (!marked && v != stop)
            return ZTe_CMD_EXPECTED_OPENING_BRACE;
        int depth = 1;
        const char* q = stop + 1;
        for (;;) {
            int code = 0;
            const char* next = LingraPullChar(q, &code, nullptr);
            if (!next || code == 0)
                return ZTe_CMD_UNBALANCED_BRACES;
            if (code == close) {
                if (--depth == 0)
                    break;
            } else if (code == which && which != '"') {
                ++depth;
            }
            q = next;
        }
        if (marked) {
            to = q + 1;
            t->next = *to ? to + 1 : to; // and the separating blank
        } else {
            from = stop + 1;
            to = q;
            t->next = q + 1;
        }
    }
    const size_t length = static_cast<size_t>(to - from);
    if (length > CMD_VALUE_MAX)
        return ZTe_INVALIDARG;
    memcpy(t->value, from, length);
    t->value[length] = 0;
    return ZTe_OK;
}

// --- Reports ----------------------------------------------------------------------------------------------

void CmdReport(void* command, ZTresult code, const char* key, const MsgArg* args, int32_t count)
{
    CompStandardMessageComposeTyped(CommandUserName(command), CommandHelp(command), code, "command.system",
                                    key, 0, nullptr, args, count);
}

int32_t CmdArgByName(void* attributes, const char* name, ZTresult* code)
{
    *code = ZTe_OK;
    const auto* at = AttrTable(attributes);
    const int32_t count = at->Count(attributes);
    for (int32_t i = 0; i < count; ++i) {
        const char* argName = nullptr;
        if (ZT_FAILED(at->Name(attributes, static_cast<uint32_t>(i), &argName)) || !argName) {
            *code = ZTe_CMD_BAD_DEFINITION;
            return i;
        }
        if (CIstrcmp(argName, name, 1) == 0)
            return i;
    }
    return -1;
}

// --- The argument check and the parse ---------------------------------------------------------------------

void CmdMissingArgument(void* command, void* attributes, int32_t index, int32_t flags)
{
    void* message = CommandMessage(command);
    if (!message)
        return;
    const char* name = nullptr;
    AttrTable(attributes)->Name(attributes, static_cast<uint32_t>(index), &name);
    MsgObjIDSetCode(message, ZTe_CMD_MISSING_ARGS);
    MsgObjIDSetMessage(message, "command.system", "MissingReqArg", 0);
    MsgObjIDSetArgumentString(message, 1, name ? name : "");
    if (flags & ZTfCMDEXEC_REPORT_SPAWN)
        CompStandardMessage(message, CommandUserName(command), CommandHelp(command), nullptr);
    CmdRelease(message);
}

ZTresult CmdArgCheck(void* command, void* attributes, int32_t flags)
{
    return CkptBoundary([&]() -> ZTresult {
        const ZTresult sandbox = CmdSandboxTest(command);
        if (ZT_FAILED(sandbox))
            return sandbox;
        const int32_t count = AttrTable(attributes)->Count(attributes);
        bool missing = false;
        bool variable = false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t argFlags = 0;
            CmdTable(command)->ArgFlags(command, i, &argFlags);
            if (argFlags & ZTfCMDARG_VARIABLE)
                variable = true;
            if ((argFlags & ZTfCMDARG_REQFORVARIABLE)
                && !(argFlags & (ZTfCMDARG_OPTIONAL | ZTfCMDARG_VALUESET))) {
                CmdMissingArgument(command, attributes, i, flags);
                missing = true;
            }
        }
        if (missing)
            return ZTe_CMD_MISSING_ARGS;
        if (!variable)
            return ZTe_OK;
        const ZTresult code = CmdTable(command)->UpdateDatatypes(command);
        if (!ZT_FAILED(code))
            return ZTe_OK;
        if (ReportDatatypes(flags)) {
            const MsgArg args[] = {MsgArgText(NameOf(command)), MsgArgText(ZtResultMsg(code))};
            CmdReport(command, code, "DatatypeParseError", args, 2);
        }
        return code;
    });
}

ZTresult CmdParseArgs(void* command, int32_t flags, const char* text)
{
    if (!command)
        return ZTe_INVALIDARG;
    if (!text || !*text)
        return ZTe_OK;
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!attributes)
        return ZTe_NOINTERFACE;
    ZTresult code = CmdTable(command)->ArgResetAll(command);
    const char* alias = AliasArgs(command);
    if (!ZT_FAILED(code))
        code = ParsePass(command, attributes, flags, text, 1, false, text);
    if (!ZT_FAILED(code) && alias)
        code = ParsePass(command, attributes, flags, alias, 1, true, alias);
    if (!ZT_FAILED(code)) {
        const ZTresult check = CmdArgCheck(command, attributes, flags);
        if (ZT_FAILED(check) && check != ZTe_NOTIMPL)
            code = check;
    }
    if (!ZT_FAILED(code))
        code = ParsePass(command, attributes, flags, text, 0, false, text);
    if (!ZT_FAILED(code) && alias)
        code = ParsePass(command, attributes, flags, alias, 0, true, alias);
    if (!ZT_FAILED(code)) {
        CmdQueryMark markBuffer;
        CmdQueryMark* mark = &markBuffer;
        int32_t index = -1;
        if (!ZT_FAILED(CmdFindQueryMark(command, text, &index, mark)) && mark->kind != CMDQUERY_PLAIN)
            CmdApplyRelativeMark(command, index, *mark);
    }
    CmdRelease(attributes);
    return code;
}

bool CmdIsImplicitScript(const char* text)
{
    const char* p = CmdSkipSpace(text);
    if (!p || !*p)
        return false;
    int32_t flags = 0;
    bool ended = false;
    p = CmdSkipSpace(CmdReadPrefixes(p, &flags, &ended));
    if (!p || !*p)
        return false;
    int which = 0;
    const char* delimiter = CmdFindFirstOf(p, "\"{[", &which);
    const char* blank = strchr(p, ' ');
    const char c = (!delimiter || (blank && blank < delimiter)) ? *p : (delimiter > p ? delimiter[-1] : 0);
    return c == '@';
}

// --- Spawning ----------------------------------------------------------------------------------------------

ZTresult CmdSysSpawnFromStringAlt(const char* text, int32_t* flags, int32_t* queryIndex, void** out)
{
    if (out)
        *out = nullptr;
    if (queryIndex)
        *queryIndex = -1;
    if (!out || !flags)
        return ZTe_INVALIDARG;
    const char* p = CmdSkipSpace(text);
    if (!p || !*p)
        return ZTe_CMD_UNKNOWN_COMMAND;
    int32_t resolved = CmdResolveFlags(*flags);
    bool ended = false;
    const char* rest = CmdReadPrefixes(p, &resolved, &ended);
    if (ended)
        rest = p;
    else
        *flags = resolved;
    if (CmdIsImplicitScript(rest))
        return ZTe_NOTIMPL; // script lines are run by the script host
    void* command = nullptr;
    const ZTresult spawned = CmdSpawnByTag(0, rest, &command);
    if (ZT_FAILED(spawned))
        return spawned;
    const char* blank = strchr(CmdSkipSpace(rest), ' ');
    if (!blank) {
        *out = command;
        return ZTe_OK;
    }
    const char* args = blank + 1;
    ZTresult code = CmdParseArgs(command, resolved, args);
    if (!ZT_FAILED(code) && queryIndex) {
        CmdQueryMark markBuffer;
        CmdQueryMark* mark = &markBuffer;
        int32_t index = -1;
        const ZTresult found = CmdFindQueryMark(command, args, &index, mark);
        if (!ZT_FAILED(found))
            *queryIndex = index;
        else if (found != ZTe_CMD_NO_QUERY_MARKED)
            code = found;
    }
    if (ZT_FAILED(code)) {
        CmdRelease(command);
        return code;
    }
    *out = command;
    return ZTe_OK;
}

void* CmdSysSpawnFromString(const char* text, int32_t* flags, int32_t* queryIndex)
{
    void* out = nullptr;
    CmdSysSpawnFromStringAlt(text, flags, queryIndex, &out);
    return out;
}

ZTresult CmdSysSpawnFromCommandAlt(void* command, void** out)
{
    if (out)
        *out = nullptr;
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w || !out)
        return ZTe_FAILED;
    return CkptBoundary([&]() -> ZTresult {
        CmdTableEntry* entry = w->aliasEntry ? w->aliasEntry : w->entry;
        if (!CmdEntryPrototype(entry))
            return ZTe_FAILED;
        void* copy = CmdWrapperCreate(entry, 0);
        CkptArm1(0, CmdReleaseArm, copy);
        CkptRecover(CommandCopy(copy, command));
        *out = copy;
        return ZTe_OK;
    });
}

ZTresult CmdSysParseArgString(void* command, int32_t flags, const char* text)
{
    return CmdParseArgs(command, CmdResolveFlags(flags), text);
}

// The first of the characters of `set` in text, read character by
// character in the current encoding; null when none occurs.
const char* CmdFindFirstOf(const char* text, const char* set, int* which)
{
    for (const char* p = text;;) {
        int code = 0;
        const char* next = LingraPullChar(p, &code, nullptr);
        if (!next || code == 0)
            return nullptr;
        if (code < 128 && strchr(set, code)) {
            *which = code;
            return p;
        }
        p = next;
    }
}

const char* CmdAliasArgs(void* command)
{
    return AliasArgs(command);
}

ZTresult CmdParsePass(void* command, void* attributes, int32_t flags, const char* text, int pass,
                      bool aliasMode)
{
    return ParsePass(command, attributes, flags, text, pass, aliasMode, text);
}
