// cmds2_query.cpp -- queries: the search for the marked argument of an
// argument string, querying from a command string, the single-argument
// query and the toggle state, relative marks, and boolean command lines.
//
// Sections: the search; queries; relative marks; boolean lines.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <vantor/cmds2query.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>

#include <sollum/attrib.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <lingra/lang.h>

#include "cmds2_internal.h"

namespace {

// Runs fn with the command's attributes (ZTe_NOINTERFACE without them).
template <class Fn>
ZTresult WithAttributes(void* command, Fn&& fn)
{
    void* attributes = command ? CmdQueryIfc(command, g_cmdGuids.attributes) : nullptr;
    if (!attributes)
        return ZTe_NOINTERFACE;
    const ZTresult code = fn(attributes);
    CmdRelease(attributes);
    return code;
}

// The value type of an argument, or null.
ExoType* ArgType(void* attributes, int32_t index)
{
    const char* name = nullptr;
    if (ZT_FAILED(AttrTable(attributes)->TypeName(attributes, static_cast<uint32_t>(index), &name)) || !name)
        return nullptr;
    return ExoTypeLookup(0, name);
}

bool HasClass(const CmdUIHints* ui, const char* name)
{
    return ui && (ui->flags & CMDUIHINT_CLASS) && ui->className && strcmp(ui->className, name) == 0;
}

} // namespace

// --- The search ------------------------------------------------------------------------------

ZTresult CmdFindQueryMark(void* command, const char* text, int32_t* index, CmdQueryMark* mark)
{
    const char* first = text ? strchr(text, '?') : nullptr;
    if (!first)
        return ZTe_CMD_NO_QUERY_MARKED;
    if (strchr(first + 1, '?'))
        return ZTe_CMD_TOO_MANY_QUERIES_MARKED;
    return WithAttributes(command, [&](void* attributes) {
        return CkptBoundary([&]() -> ZTresult {
            const int32_t count = AttrTable(attributes)->Count(attributes);
            CmdToken tokenBuffer; // read in place: no allocation per token
            CmdToken* token = &tokenBuffer;
            int32_t at = 0;
            for (const char* p = text;;) {
                const ZTresult read = CmdReadToken(nullptr, p, 0, token);
                if (ZT_FAILED(read))
                    return read;
                if (token->end)
                    return ZTe_CMD_NO_QUERY_MARKED;
                p = token->next;
                if (token->name[0] && token->name[0] != '?') {
                    ZTresult why = ZTe_OK;
                    const int32_t found = CmdArgByName(attributes, token->name, &why);
                    if (ZT_FAILED(why))
                        return why;
                    if (found < 0)
                        return ZTe_CMD_UNKNOWN_ARGUMENT;
                    at = found;
                }
                if (at >= count)
                    return ZTe_CMD_NO_QUERY_MARKED;
                if (token->name[0] == '?' || token->value[0] == '?') {
                    uint32_t flags = 0;
                    CmdTable(command)->ArgFlags(command, at, &flags);
                    if (!(flags & (ZTfCMDARG_QUERY | ZTfCMDARG_READONLY)))
                        return ZTe_CMD_ARGUMENT_NOT_QUERYABLE;
                    const char* source = token->value[0] == '?' ? token->value : token->name;
                    CmdReadQueryMark(source, ArgType(attributes, at), mark);
                    *index = at;
                    return ZTe_OK;
                }
                ++at;
            }
        });
    });
}

ZTresult CmdSysFindQueryArgSpecial(void* command, const char* text, int32_t* index, int32_t* kind,
                                   double* relative, const char** mark)
{
    static CmdQueryMark s_mark;
    int32_t at = -1;
    const ZTresult code = CmdFindQueryMark(command, text, &at, &s_mark);
    if (ZT_FAILED(code))
        return code;
    if (index)
        *index = at;
    if (kind)
        *kind = s_mark.kind;
    if (relative)
        *relative = s_mark.relative;
    if (mark)
        *mark = s_mark.text;
    return ZTe_OK;
}

// --- Queries ----------------------------------------------------------------------------------

void* CmdQueryArgument(void* command, int32_t index)
{
    return CkptInner<void*>(nullptr, [&] {
        const ZTresult resolved = CmdTable(command)->UpdateDatatypes(command);
        if (ZT_FAILED(resolved) && resolved != ZTe_NOTIMPL)
            CkptRecover(resolved); // a command without a datatype function has nothing to resolve
        uint32_t flags = 0;
        CkptRecover(CmdTable(command)->ArgFlags(command, index, &flags));
        if (!(flags & (ZTfCMDARG_QUERY | ZTfCMDARG_READONLY)))
            CkptRecover(ZTe_CMD_ARGUMENT_NOT_QUERYABLE);
        const char* typeName = nullptr;
        void* values = nullptr;
        CkptRecover(WithAttributes(command, [&](void* attributes) {
            return AttrTable(attributes)->TypeName(attributes, static_cast<uint32_t>(index), &typeName);
        }));
        values = CmdSysCreateQueryObject(typeName);
        if (!values)
            CkptRecover(ZTe_NOTFOUND);
        CkptArm1(0, CmdReleaseArm, values);
        CkptRecover(CmdTable(command)->QueryArg(command, index, values));
        return values;
    });
}

void* CmdSysQuery(void* command, int32_t index)
{
    if (!command)
        return nullptr;
    return CkptGuard<void*>(nullptr, [&] { return CmdQueryArgument(command, index); });
}

ZTresult CmdSysQueryArgString(void* command, int32_t flags, const char* text, void** values, int32_t* index,
                              int hasName)
{
    if (values)
        *values = nullptr;
    const char* args = CmdSkipSpace(text);
    if (!args || !command)
        return ZTe_CMD_NO_QUERY_MARKED;
    if (hasName) {
        flags = CmdResolveFlags(flags);
        bool ended = false;
        const char* rest = CmdSkipSpace(CmdReadPrefixes(args, &flags, &ended));
        const char* blank = ended ? nullptr : strchr(rest, ' ');
        if (!blank)
            return ZTe_CMD_NO_QUERY_MARKED;
        args = blank + 1;
        flags &= ~0xff00;
    }
    CmdQueryMark markBuffer;
    CmdQueryMark* mark = &markBuffer;
    int32_t at = -1;
    ZTresult code = CmdFindQueryMark(command, args, &at, mark);
    const int32_t kind = mark->kind;
    if (ZT_FAILED(code))
        return code;
    if (kind != CMDQUERY_PLAIN)
        return ZTe_CMD_NO_QUERY_MARKED; // a relative mark: the line is executed
    if (index)
        *index = at;
    if (!values)
        return ZTe_OK;
    code = CmdParseArgs(command, flags, args);
    if (ZT_FAILED(code))
        return code;
    code = WithAttributes(command, [&](void* attributes) {
        const int32_t count = AttrTable(attributes)->Count(attributes);
        ZTresult missing = ZTe_OK;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t argFlags = 0;
            CmdTable(command)->ArgFlags(command, i, &argFlags);
            if (i == at || (argFlags & (ZTfCMDARG_OPTIONAL | ZTfCMDARG_READONLY | ZTfCMDARG_VALUESET)))
                continue;
            CmdMissingArgument(command, attributes, i, flags);
            missing = ZTe_CMD_MISSING_ARGS;
        }
        return missing;
    });
    if (ZT_FAILED(code))
        return code;
    return CkptBoundary([&] { *values = CmdQueryArgument(command, at); });
}

ZTresult CmdToggleState(void* command, int32_t* state, void** current)
{
    if (current)
        *current = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        int32_t index = -1;
        void* toggle = nullptr;
        if (ZT_FAILED(CmdTable(command)->ToggleArg(command, &index, &toggle, nullptr, nullptr)) || index < 0)
            return ZTe_NOTFOUND;
        if (!toggle)
            return ZTe_CMD_NOT_AVAILABLE;
        CkptArm1(1, CmdReleaseArm, toggle);
        void* values = CmdSysQuery(command, index);
        if (!values)
            return ZTe_FAILED;
        CkptArm1(1, CmdReleaseArm, values);
        void* first = nullptr;
        if (ArrayTable(values)->Count(values) < 1
            || ZT_FAILED(ArrayTable(values)->GetValue(values, 0, &first)))
            return ZTe_FAILED;
        CkptArm1(1, CmdReleaseArm, first);
        int32_t order = 0;
        const ZTresult compared = ValueTable(toggle)->Compare(toggle, first, &order);
        if (state)
            *state = compared == ZTe_OK ? 0 : 1; // on when the value differs from the toggle value
        if (current) {
            uint32_t flags = 0;
            CmdTable(command)->ArgFlags(command, index, &flags);
            if (!(flags & ZTfCMDARG_VALUESET))
                return ZTe_FAILED;
            void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
            if (!attributes)
                return ZTe_NOINTERFACE;
            CkptArm1(1, CmdReleaseArm, attributes);
            if (ZT_FAILED(AttrTable(attributes)->Value(attributes, static_cast<uint32_t>(index), current, 0))
                || !*current)
                return ZTe_FAILED;
        }
        return ZTe_OK;
    });
}

// --- Relative marks ------------------------------------------------------------------------------

namespace {

// The entries of a cycle list "?(a|b|c)".
std::vector<std::string> CycleEntries(const char* text)
{
    std::vector<std::string> entries;
    const char* p = strchr(text, '(');
    const char* end = p ? strrchr(p, ')') : nullptr;
    if (!p || !end)
        return entries;
    std::string current;
    for (++p; p < end; ++p) {
        if (*p == '|') {
            entries.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    entries.push_back(current);
    return entries;
}

// The sign of the step of a mark (step kinds), its truncated amount (add),
// or 0.
int32_t StepOf(const CmdQueryMark& mark)
{
    switch (mark.kind) {
    case CMDQUERY_STEP:
    case CMDQUERY_STEP_FINE:
    case CMDQUERY_STEP_COARSE:
        return mark.relative < 0 ? -1 : (mark.relative > 0 ? 1 : 0);
    case CMDQUERY_ADD:
        return static_cast<int32_t>(mark.relative);
    default:
        return 0;
    }
}

int32_t Wrap(int64_t position, int32_t count)
{
    if (position < 0)
        return count - 1;
    if (position >= count)
        return 0;
    return static_cast<int32_t>(position);
}

// The position a mark chooses among n entries from the current one: the
// first for a minimum, the last for a maximum, else the step, wrapped.
int32_t StepPosition(const CmdQueryMark& mark, int32_t current, int32_t n)
{
    if (mark.kind == CMDQUERY_MIN)
        return 0;
    if (mark.kind == CMDQUERY_MAX)
        return n - 1;
    return Wrap(static_cast<int64_t>(current) + StepOf(mark), n);
}

// The working value of a relative mark: the current value of the argument
// in the argument's type, with its text when the type is a text.
struct Working
{
    ExoType* type;
    void* value;
    int32_t code;
    int32_t kind; // EXOKIND_*
    int32_t& I() { return *static_cast<int32_t*>(Raw()); }
    double& D() { return *static_cast<double*>(Raw()); }
    void* Raw() { return reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)); }
    const char* Text() { return static_cast<const char*>(Raw()); }
};

// Cycle list: true when it set the value.
bool ApplyCycle(Working& w, const CmdQueryMark& mark, const TextHint* hints)
{
    const std::vector<std::string> entries = CycleEntries(mark.text);
    const int32_t n = static_cast<int32_t>(entries.size());
    if (n == 0)
        return false;
    const bool integer = w.kind == EXOKIND_INTEGER;
    if (integer && hints) {
        int32_t chosen = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (TextHintDecode(entries[i].c_str(), hints) == w.I()) {
                chosen = (i + 1) % n;
                break;
            }
        }
        w.I() = TextHintDecode(entries[chosen].c_str(), hints);
        return true;
    }
    std::vector<double> numbers;
    for (const std::string& e : entries)
        numbers.push_back(integer ? static_cast<double>(strtol(e.c_str(), nullptr, 10))
                                  : strtod(e.c_str(), nullptr));
    const double current = integer ? w.I() : w.D();
    int32_t chosen = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (current == numbers[i]) {
            chosen = (i + 1) % n;
            break;
        }
        if (i + 1 < n) {
            const double lo = fmin(numbers[i], numbers[i + 1]);
            const double hi = fmax(numbers[i], numbers[i + 1]);
            if (current > lo && current < hi) {
                chosen = i + 1;
                break;
            }
        }
    }
    if (integer)
        w.I() = static_cast<int32_t>(numbers[chosen]);
    else
        w.D() = numbers[chosen];
    return true;
}

// The choices of a popup: the value hints' names, or the UI hints' list.
// False when there are none to be had.
bool PopupEntries(const CmdUIHints* ui, std::vector<std::string>* entries)
{
    if ((ui->flags & CMDUIHINT_POPUP) && ui->valueHints) {
        const auto* vh = ValueHintsTable(ui->valueHints);
        const int32_t n = vh->Count(ui->valueHints);
        for (int32_t i = 0; i < n; ++i) {
            const char* name = vh->Name(ui->valueHints, i);
            entries->push_back(name ? name : "");
        }
        return true;
    }
    if (!(ui->flags & CMDUIHINT_CHOICELIST) || !ui->choices)
        return false;
    for (const char* const* c = ui->choices; *c; ++c)
        entries->push_back(*c);
    return true;
}

// Popup choices: false when the entries cannot be had; *changed tells
// whether a value was chosen.
bool ApplyPopup(Working& w, const CmdQueryMark& mark, const CmdUIHints* ui, std::string* text, bool* changed)
{
    std::vector<std::string> entries;
    if (!PopupEntries(ui, &entries))
        return false;
    *changed = false;
    const int32_t n = static_cast<int32_t>(entries.size());
    if (n == 0)
        return true; // nothing to step through: no change
    const bool isText = w.kind == EXOKIND_STRING;
    int32_t current = 0;
    if (isText) {
        current = (ui->flags & CMDUIHINT_POPUP) && ui->valueHints ? 0 : -1;
        for (int32_t i = 0; i < n; ++i)
            if (entries[i] == w.Text()) {
                current = i;
                break;
            }
    } else {
        current = w.I();
    }
    const int32_t position = StepPosition(mark, current, n);
    if (isText)
        *text = entries[position];
    else
        w.I() = position;
    *changed = true;
    return true;
}

} // namespace

ZTresult CmdApplyRelativeMark(void* command, int32_t index, const CmdQueryMark& mark)
{
    if (mark.kind == CMDQUERY_PLAIN || mark.kind == CMDQUERY_NONE)
        return ZTe_OK;
    return WithAttributes(command, [&](void* attributes) {
        return CkptBoundary([&]() -> ZTresult {
            void* values = CmdQueryArgument(command, index);
            CkptArm1(1, CmdReleaseArm, values);
            ExoType* type = QueryValExoType(values);
            void* current = QueryValGetExoValue(values, 0);
            if (!type || !current || QueryValType(values) <= 0)
                return ZTe_FAILED;
            Working w{type, ExoAlloc(type), type->code, CmdKindOf(type)};
            CkptArm2(1, CmdFreeValueArm, type, w.value);
            type->modify(type, w.value, EXOOP_RAW, current); // the array answers the native form
            const auto* hints = static_cast<const TextHint*>(
                AttrTable(attributes)->Hints(attributes, static_cast<uint32_t>(index)));
            void* uiObject = CmdSysUIHintsAllocate(command, index);
            CkptArm1(1, CmdReleaseArm, uiObject);
            const CmdUIHints* ui = CmdUIHintsRecord(uiObject);
            const bool integer = w.kind == EXOKIND_INTEGER;
            std::string text;
            bool useText = false;

            if (w.code == EXOCODE_BOOLEAN || (hints && hints == TextHintBoolean())
                || (integer && HasClass(ui, "iBoolean"))) {
                if (mark.kind == CMDQUERY_MIN)
                    w.I() = 0;
                else if (mark.kind == CMDQUERY_MAX)
                    w.I() = 1;
                else
                    w.I() = w.I() ? 0 : 1;
            } else if (mark.kind == CMDQUERY_CYCLE && w.code >= 1 && w.code <= 19 && w.code != EXOCODE_STRING
                       && w.code != EXOCODE_MEMORY) {
                if (!ApplyCycle(w, mark, hints))
                    return ZTe_FAILED;
            } else if (integer && hints && TextHintChoiceCount(hints) > 0) {
                const int32_t n = TextHintChoiceCount(hints);
                int32_t current = 0; // a value that is no choice counts as the first
                for (int32_t i = 0; i < n; ++i)
                    if (TextHintChoiceByIndex(hints, i)->value == w.I()) {
                        current = i;
                        break;
                    }
                const int32_t position = StepPosition(mark, current, n);
                w.I() = TextHintChoiceByIndex(hints, position)->value;
            } else if ((integer || w.code == EXOCODE_STRING || w.code == EXOCODE_FILEPATH)
                       && (HasClass(ui, "iPopChoice") || HasClass(ui, "iChoice"))) {
                bool changed = false;
                if (!ApplyPopup(w, mark, ui, &text, &changed))
                    return ZTe_FAILED;
                if (!changed)
                    return ZTe_OK;
                useText = w.kind == EXOKIND_STRING;
            } else if (mark.kind == CMDQUERY_ADD) {
                if (integer)
                    w.I() += CmdTruncToInt(mark.relative);
                else if (w.kind == EXOKIND_FLOAT)
                    w.D() += mark.relative;
                else
                    return ZTe_FAILED;
            } else if (mark.kind == CMDQUERY_SCALE) {
                if (integer)
                    w.I() = CmdTruncToInt(mark.relative * static_cast<double>(static_cast<float>(w.I())));
                else if (w.kind == EXOKIND_FLOAT)
                    w.D() *= mark.relative;
                else
                    return ZTe_FAILED;
            } else if (mark.kind == CMDQUERY_STEP || mark.kind == CMDQUERY_STEP_FINE
                       || mark.kind == CMDQUERY_STEP_COARSE) {
                ExoStep step = {fabs(mark.relative), mark.relative < 0 ? -1 : 1, 0};
                if (mark.kind == CMDQUERY_STEP_FINE)
                    step.flags = EXOSTEP_FINE;
                else if (mark.kind == CMDQUERY_STEP_COARSE)
                    step.flags = EXOSTEP_COARSE;
                type->modify(type, w.value, EXOOP_STEP, &step);
            } else {
                return ZTe_FAILED;
            }

            if (integer)
                w.I() = CmdClampInt(command, attributes, index, w.I());
            else if (w.kind == EXOKIND_FLOAT)
                w.D() = CmdClampFloat(command, attributes, index, w.D());
            const void* raw = useText ? static_cast<const void*>(text.c_str()) : w.Raw();
            return AttribIDSet(static_cast<IZtAttributes*>(attributes), index, raw) ? ZTe_OK : ZTe_FAILED;
        });
    });
}

// --- Boolean lines -------------------------------------------------------------------------------------

bool CmdIsBooleanArgument(void* command, int32_t index)
{
    bool answer = false;
    WithAttributes(command, [&](void* attributes) {
        ExoType* type = ArgType(attributes, index);
        if (type && type->code == EXOCODE_BOOLEAN) {
            answer = true;
        } else if (type && type->code == EXOCODE_INTEGER) {
            void* ui = CmdSysUIHintsAllocate(command, index);
            answer = HasClass(CmdUIHintsRecord(ui), "iBoolean");
            CmdRelease(ui);
        }
        return ZTe_OK;
    });
    return answer;
}

int CmdSysIsBooleanArgString(const char* text)
{
    const char* p = CmdSkipSpace(text);
    if (!p || !*p || CmdIsImplicitScript(p))
        return 0;
    const char* blank = strchr(p, ' ');
    if (!blank)
        return 0;
    void* command = nullptr;
    if (ZT_FAILED(CmdSpawnByTag(0, p, &command)))
        return 0;
    const char* args = blank + 1;
    int answer = 0;
    if (!ZT_FAILED(CmdParseArgs(command, ZTfCMDEXEC_REPORT | ZTfCMDEXEC_REPORT_SPAWN, args))) {
        CmdQueryMark markBuffer;
        CmdQueryMark* mark = &markBuffer;
        int32_t at = -1;
        if (!ZT_FAILED(CmdFindQueryMark(command, args, &at, mark)))
            answer = CmdIsBooleanArgument(command, at) ? 1 : 0;
    }
    CmdRelease(command);
    return answer;
}
