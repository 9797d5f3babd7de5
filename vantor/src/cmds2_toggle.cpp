// cmds2_toggle.cpp -- toggle and boolean command lines, and implicit
// scripts ("@file arguments" lines run by the "script.implicit" command).
#include <stdarg.h>
#include <string.h>

#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/command.h>

#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

// Sets the toggle argument's writable value from a value object.
ZTresult CopyInto(void* command, int32_t index, void* source)
{
    void* attributes = CmdQueryIfc(command, g_cmdGuids.attributes);
    if (!attributes)
        return ZTe_NOINTERFACE;
    void* value = nullptr;
    ZTresult code = AttrTable(attributes)->Value(attributes, static_cast<uint32_t>(index), &value, 1);
    if (!ZT_FAILED(code) && value)
        code = ValueTable(value)->Copy(value, source);
    else if (!ZT_FAILED(code))
        code = ZTe_FAILED;
    CmdRelease(value);
    CmdRelease(attributes);
    return code;
}

// Steps 2 to 5 of a toggle: the toggle argument and value, the current
// state, and the argument set for the requested state (-1 flips).
ZTresult SetToggle(void* command, int32_t requested)
{
    int32_t index = -1;
    void* toggle = nullptr;
    ZTresult code = CmdTable(command)->ToggleArg(command, &index, &toggle, nullptr, nullptr);
    if (ZT_FAILED(code))
        return code;
    if (index < 0) {
        CmdRelease(toggle);
        return ZTe_NOTFOUND;
    }
    if (!toggle)
        return ZTe_CMD_NOT_AVAILABLE;
    int32_t state = 0;
    void* current = nullptr;
    code = CmdToggleState(command, &state, &current);
    if (ZT_FAILED(code)) {
        CmdRelease(toggle);
        return ZTe_FAILED;
    }
    if (requested == -1)
        requested = state ? 0 : 1;
    if (requested != state)
        code = requested == 0 ? CopyInto(command, index, toggle) : CopyInto(command, index, current);
    CmdRelease(current);
    CmdRelease(toggle);
    return code;
}

ZTresult ExecuteToggleList(uint16_t tag, const char* name, int32_t flags, int32_t state, bool named,
                           va_list list)
{
    void* command = nullptr;
    ZTresult code = CmdSpawnByTag(tag, tag ? nullptr : name, &command);
    if (ZT_FAILED(code))
        return code;
    code = named ? CmdSysParseNamedArgListV(command, flags, list) : CmdSysParseArgListV(command, flags, list);
    if (!ZT_FAILED(code))
        code = SetToggle(command, state);
    if (!ZT_FAILED(code))
        code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}

} // namespace

ZTresult CmdSysExecuteToggleArgString(int32_t flags, uint16_t tag, const char* text, int32_t state)
{
    flags = CmdResolveFlags(flags);
    void* command = nullptr;
    const char* args = nullptr;
    ZTresult code = CmdSpawnLine(tag, CmdSkipSpace(text ? text : ""), &flags, &command, &args);
    if (ZT_FAILED(code))
        return code;
    if (args && *args)
        code = CmdParseArgs(command, flags, args);
    if (!ZT_FAILED(code))
        code = SetToggle(command, state);
    if (!ZT_FAILED(code))
        code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}

ZTresult CmdSysExecuteToggleNamedArgList(uint16_t tag, const char* name, int32_t flags, int32_t state, ...)
{
    va_list list;
    va_start(list, state);
    const ZTresult code = ExecuteToggleList(tag, name, flags, state, true, list);
    va_end(list);
    return code;
}

ZTresult CmdSysExecuteToggleArgList(uint16_t tag, const char* name, int32_t flags, int32_t state, ...)
{
    va_list list;
    va_start(list, state);
    const ZTresult code = ExecuteToggleList(tag, name, flags, state, false, list);
    va_end(list);
    return code;
}

int32_t CmdSysIsToggleArgString(const char* text)
{
    const char* p = CmdSkipSpace(text ? text : "");
    if (!*p || CmdIsImplicitScript(p))
        return 0;
    int32_t flags = 0;
    void* command = nullptr;
    const char* args = nullptr;
    if (ZT_FAILED(CmdSpawnLine(0, p, &flags, &command, &args)))
        return 0;
    int32_t answer = 0;
    const int32_t index = CommandToggleArg(command, nullptr, nullptr, nullptr);
    if (index >= 0) {
        const uint32_t argFlags = CommandArgFlags(command, index);
        if (!(argFlags & ZTfCMDARG_OPTIONAL)) {
            answer = 1;
        } else if (args && *args && !ZT_FAILED(CmdParseArgs(command, 0, args))) {
            answer = (CommandArgFlags(command, index) & ZTfCMDARG_VALUESET) ? 1 : 0;
        }
    }
    CmdRelease(command);
    return answer;
}

ZTresult CmdSysSetToggleArgState(void* command, int32_t state)
{
    return command ? SetToggle(command, state) : ZTe_INVALIDARG;
}

ZTresult CmdSysGetToggleArgState(void* command, int32_t* state, void** value)
{
    if (value)
        *value = nullptr;
    if (!command)
        return ZTe_INVALIDARG;
    int32_t index = -1;
    void* toggle = nullptr;
    ZTresult code = CmdTable(command)->ToggleArg(command, &index, &toggle, nullptr, nullptr);
    CmdRelease(toggle);
    if (ZT_FAILED(code))
        return code;
    if (index < 0)
        return ZTe_NOTFOUND;
    if (!toggle)
        return ZTe_CMD_NOT_AVAILABLE;
    int32_t s = 0;
    code = CmdToggleState(command, &s, value);
    if (!ZT_FAILED(code) && state)
        *state = s;
    return code;
}

// --- Boolean lines -------------------------------------------------------------------------

ZTresult CmdSysExecuteBooleanArgString(int32_t flags, uint16_t tag, const char* text)
{
    flags = CmdResolveFlags(flags);
    void* command = nullptr;
    const char* args = nullptr;
    ZTresult code = CmdSpawnLine(tag, CmdSkipSpace(text ? text : ""), &flags, &command, &args);
    if (ZT_FAILED(code))
        return code;
    int32_t index = -1;
    if (args && *args)
        code = CmdParseArgs(command, flags, args);
    if (!ZT_FAILED(code)) {
        CmdQueryMark mark;
        const ZTresult found = args && *args ? CmdFindQueryMark(command, args, &index, &mark) : ZTe_NOTFOUND;
        if (ZT_FAILED(found) || index < 0)
            code = ZTe_NOTFOUND;
        else if (!CmdIsBooleanArgument(command, index))
            code = ZTe_FAILED;
    }
    if (!ZT_FAILED(code)) {
        int32_t current = 0;
        void* values = CmdSysQuery(command, index);
        if (values) {
            current = QueryValGetInt(values, 0, 0);
            CmdRelease(values);
        }
        const bool set = (CommandArgFlags(command, index) & ZTfCMDARG_VALUESET) != 0;
        CommandArgSetInt(command, nullptr, index, set && current != 0 ? 0 : 1);
        code = CmdSysExecute(command, flags);
    }
    CmdRelease(command);
    return code;
}

// --- Implicit scripts ----------------------------------------------------------------------------

ZTresult CmdSysIsImplicitScript(const char* text)
{
    return text && CmdIsImplicitScript(text) ? ZTe_OK : ZTe_FAILED;
}

namespace {

// Splits a script line after its prefixes: path and argument text.
ZTresult SplitScript(const char* text, int32_t* flags, char* path, size_t pathSize, const char** args)
{
    bool ended = false;
    const char* p = CmdReadPrefixes(CmdSkipSpace(text), flags, &ended);
    p = CmdSkipSpace(p);
    if (!p || *p != '@')
        return ZTe_FAILED;
    ++p;
    path[0] = 0;
    *args = "";
    if (!*p)
        return ZTe_OK;
    if (*p == ' ') {
        *args = CmdSkipSpace(p);
        return ZTe_OK;
    }
    int which = 0;
    const char* delimiter = CmdFindFirstOf(p, "\"{[", &which);
    const char* blank = strchr(p, ' ');
    const char* start = p;
    const char* end = nullptr;
    const char* after = nullptr;
    if (blank && (!delimiter || blank < delimiter)) {
        end = blank;
        after = blank;
    } else if (!delimiter) {
        end = p + strlen(p);
        after = end;
    } else {
        // The delimiter opens the path.
        const char open = *delimiter;
        start = delimiter + 1;
        if (open == '"') {
            end = strchr(start, '"');
        } else {
            const char close = open == '{' ? '}' : ']';
            int depth = 1;
            for (const char* q = start; *q; ++q) {
                if (*q == open)
                    ++depth;
                else if (*q == close && --depth == 0) {
                    end = q;
                    break;
                }
            }
        }
        if (!end)
            return ZTe_CMD_UNBALANCED_BRACES;
        after = end + 1;
    }
    const size_t length = static_cast<size_t>(end - start);
    if (length >= pathSize)
        return ZTe_FAILED;
    memcpy(path, start, length);
    path[length] = 0;
    *args = CmdSkipSpace(after);
    return ZTe_OK;
}

ZTresult SpawnScript(const char* text, int32_t* flags, void** out)
{
    *out = nullptr;
    char path[512];
    const char* args = nullptr;
    ZTresult code = SplitScript(text, flags, path, sizeof path, &args);
    if (ZT_FAILED(code))
        return code;
    void* command = nullptr;
    if (ZT_FAILED(CmdSpawnByTag(0, "script.implicit", &command)))
        return ZTe_FAILED;
    if ((path[0] && !CommandArgSetString(command, nullptr, 0, path))
        || (*args && !CommandArgSetString(command, nullptr, 1, args))) {
        CmdRelease(command);
        return ZTe_FAILED;
    }
    *out = command;
    return ZTe_OK;
}

} // namespace

void* CmdSysSpawnImplicitScript(const char* text)
{
    if (!text)
        return nullptr;
    int32_t flags = 0;
    void* command = nullptr;
    SpawnScript(text, &flags, &command);
    return command;
}

ZTresult CmdSysExecuteImplicitScript(const char* text, int32_t flags)
{
    if (!text)
        return ZTe_INVALIDARG;
    flags = CmdResolveFlags(flags);
    void* command = nullptr;
    ZTresult code = SpawnScript(text, &flags, &command);
    if (ZT_FAILED(code))
        return code;
    code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}
