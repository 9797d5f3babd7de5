// cmds2_service.cpp -- the "commandservice" interface of the "global"
// object: the command system's exported functions in interface form (slots
// 3 to 66; slot 31 holds no operation), and the accessors of the table
// the service and the script queries share.
#include <string.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/cmds2query.h>
#include <vantor/cmds2service.h>
#include <vantor/cmds2start.h>
#include <vantor/command.h>
#include <vantor/imsgobject.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

template <class T>
ZTresult Out(T* out, T value)
{
    if (out)
        *out = value;
    return ZTe_OK;
}

ZTresult OkIf(bool ok)
{
    return ok ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ScriptQuery(void*, void** out)
{
    void* q = CmdSysScriptQueryCreate();
    if (out)
        *out = q;
    return q ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_MasterStatus(void*, int32_t* out)
{
    return Out(out, CmdSysMasterStatus());
}

ZTresult S_NameSeparator(void*, int32_t* out)
{
    return Out(out, CmdSysNameSeparator());
}

ZTresult S_SetNameSeparator(void*, int32_t style)
{
    return CmdSysSetNameSeparator(style) ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult S_Proto(void*, uint16_t tag, const char* name, void** out)
{
    void* p = CmdSysProto(tag, name);
    if (out)
        *out = p;
    return p ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ProtoFromCommand(void*, void* command, void** out)
{
    void* p = CmdSysProtoFromCommand(command);
    if (out)
        *out = p;
    return p ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_Lookup(void*, const char* name, uint16_t* tag)
{
    const uint16_t t = CmdSysLookup(name);
    if (tag)
        *tag = t;
    return t ? ZTe_OK : ZTe_CMD_UNKNOWN_COMMAND;
}

ZTresult S_Spawn(void*, uint16_t tag, const char* name, void** out)
{
    void* c = nullptr;
    const ZTresult code = CmdSpawnByTag(tag, tag ? nullptr : name, &c);
    if (out)
        *out = c;
    else if (c)
        CmdRelease(c);
    return code;
}

ZTresult S_SpawnFromCommand(void*, void* command, void** out)
{
    return CmdSysSpawnFromCommandAlt(command, out);
}

ZTresult S_SpawnFromString(void*, const char* text, int32_t* flags, int32_t* query, void** out)
{
    int32_t f = flags ? *flags : CMDEXEC_DEFAULT;
    const ZTresult code = CmdSysSpawnFromStringAlt(text, &f, query, out);
    if (flags)
        *flags = f;
    return code;
}

ZTresult S_ExecuteArgString(void*, int32_t flags, uint16_t tag, const char* text)
{
    return CmdSysExecuteArgString(flags, tag, text);
}

ZTresult S_ExecuteToggleArgString(void*, int32_t flags, uint16_t tag, const char* text, int32_t state)
{
    return CmdSysExecuteToggleArgString(flags, tag, text, state);
}

ZTresult S_IsToggleArgString(void*, const char* text, int32_t* out)
{
    return Out(out, CmdSysIsToggleArgString(text));
}

ZTresult S_IsBooleanArgString(void*, const char* text, int32_t* out)
{
    return Out(out, static_cast<int32_t>(CmdSysIsBooleanArgString(text)));
}

ZTresult S_ExecuteBooleanArgString(void*, int32_t flags, uint16_t tag, const char* text)
{
    return CmdSysExecuteBooleanArgString(flags, tag, text);
}

ZTresult S_ExecuteSpecial(void*, int32_t flags, void* command, int32_t index)
{
    return CmdSysExecuteSpecial(flags, command, index);
}

ZTresult S_ExecuteArgAttributes(void*, int32_t flags, uint16_t tag, const char* name, void* source)
{
    flags = CmdResolveFlags(flags);
    void* command = nullptr;
    const char* args = nullptr;
    ZTresult code = CmdSpawnLine(tag, CmdSkipSpace(name ? name : ""), &flags, &command, &args);
    if (ZT_FAILED(code))
        return code;
    code = CmdSysParseAttributeArgs(command, flags, source);
    if (!ZT_FAILED(code))
        code = CmdSysExecute(command, flags);
    CmdRelease(command);
    return code;
}

ZTresult S_ProcessStringFlags(void*, int32_t flags, const char* text, int32_t* outFlags, const char** rest)
{
    return CmdSysProcessStringFlags(flags, text, outFlags, rest);
}

ZTresult S_ExecFlagsAsPrefixString(void*, int32_t flags, char* buffer)
{
    return buffer ? CmdSysExecFlagsAsPrefixString(flags, buffer) : ZTe_INVALIDARG;
}

ZTresult S_SetToggleArgState(void*, void* command, int32_t state)
{
    return CmdSysSetToggleArgState(command, state);
}

ZTresult S_GetToggleArgState(void*, void* command, int32_t* state, void** value)
{
    return CmdSysGetToggleArgState(command, state, value);
}

ZTresult S_IsImplicitScript(void*, const char* text)
{
    return CmdSysIsImplicitScript(text);
}

ZTresult S_SpawnImplicitScript(void*, const char* text, void** out)
{
    void* c = CmdSysSpawnImplicitScript(text);
    if (out)
        *out = c;
    else if (c)
        CmdRelease(c);
    return c ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ExecuteImplicitScript(void*, const char* text, int32_t flags)
{
    return CmdSysExecuteImplicitScript(text, flags);
}

ZTresult S_RefireBegin(void*)
{
    return CmdSysRefireBegin();
}

ZTresult S_RefireEnd(void*)
{
    return CmdSysRefireEnd();
}

ZTresult S_RefireState(void*, int32_t* out)
{
    return Out(out, CmdSysRefireState());
}

ZTresult S_RefireCommand(void*, void** out)
{
    void* c = CmdSysRefireCmd();
    if (out)
        *out = c;
    return c ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_Reserved(void*)
{
    return ZTe_NOTIMPL;
}

ZTresult S_PostModeBegin(void*, const char* name, uint16_t tag, const char* args, void (*end)(void*),
                         void* data)
{
    return CmdSysPostModeBegin(name, tag, args, end, data);
}

ZTresult S_PostModeEnd(void*)
{
    return CmdSysPostModeEnd();
}

ZTresult S_PostModeActive(void*)
{
    return OkIf((CmdSysPostModeState() & 0x10) != 0);
}

ZTresult S_PostModeRestart(void*)
{
    return CmdSysPostModeRestart();
}

ZTresult S_CurrentExecDepth(void*, int32_t* out)
{
    return Out(out, CmdSysCurrentExecDepth());
}

ZTresult S_BlockBegin(void*, const char* name, uint32_t flags)
{
    return CmdSysBlockBegin(name, flags);
}

ZTresult S_BlockEnd(void*)
{
    return CmdSysBlockEnd();
}

ZTresult S_CurrentBlock(void*, void** out)
{
    if (out)
        *out = nullptr;
    for (int32_t d = g_cmds.execTop; d >= 0; --d) {
        CmdExecEntry* e = g_cmds.exec[d];
        if (e && e->kind == 1 && e->block) {
            if (out)
                *out = e->block;
            return ZTe_OK;
        }
    }
    return ZTe_NOTFOUND;
}

ZTresult S_SandboxFlags(void*, uint32_t* out)
{
    return Out(out, CmdSysSandboxFlags());
}

ZTresult S_SandboxAddObject(void*, void* object)
{
    return CmdSysSandboxAddObject(object);
}

ZTresult S_SandboxObjectCount(void*, int32_t* out)
{
    return Out(out, CmdSysSandboxObjectCount());
}

ZTresult S_SandboxObjectByIndex(void*, int32_t index, void** out)
{
    void* o = CmdSysSandboxObjectByIndex(index);
    if (out)
        *out = o;
    else if (o)
        CmdRelease(o);
    return o ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult S_SandboxObjectLookup(void*, const ZtGUID* guid, void** out)
{
    void* o = CmdSysSandboxObjectLookup(guid);
    if (out)
        *out = o;
    return o ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_SandboxObjectByCommand(void*, void* command, void** out)
{
    void* o = CmdSysSandboxObjectByCommand(command);
    if (out)
        *out = o;
    return o ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_SandboxBegin(void*, uint32_t flags)
{
    return CmdSysSandboxBegin(flags);
}

ZTresult S_SandboxState(void*)
{
    return CmdSysSandboxState();
}

ZTresult S_SandboxEnd(void*)
{
    return CmdSysSandboxEnd();
}

ZTresult S_ParseArgString(void*, void* command, int32_t flags, const char* text)
{
    return CmdSysParseArgString(command, flags, text);
}

ZTresult S_ParseArgAttributes(void*, void* command, int32_t flags, void* source)
{
    return CmdSysParseAttributeArgs(command, flags, source);
}

ZTresult S_Usage(void*, void* command, const char** out)
{
    const char* u = command ? CmdSysUsage(command) : nullptr;
    if (out)
        *out = u;
    return u ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ArgsAsString(void*, void* command, char* buffer, int32_t length, int32_t withName)
{
    return CmdSysArgsAsString(command, buffer, length, withName) ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_QueryArg(void*, void* command, int32_t index, void** out)
{
    if (out)
        *out = nullptr;
    if (!command)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        void* values = CmdQueryArgument(command, index);
        if (out)
            *out = values;
        else
            CmdRelease(values);
    });
}

ZTresult S_QueryArgString(void*, void* command, int32_t flags, const char* text, void** values,
                          int32_t* index, int32_t hasName)
{
    return CmdSysQueryArgString(command, flags, text, values, index, hasName);
}

ZTresult S_CreateQueryObject(void*, const char* typeName, void** out)
{
    void* v = CmdSysCreateQueryObject(typeName);
    if (out)
        *out = v;
    else if (v)
        CmdRelease(v);
    return v ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult S_AliasCreate(void*, const char* alias, void* command, uint16_t tag, const char* name,
                       const char* args)
{
    return CmdSysAliasCreate(alias, command, tag, name, args);
}

ZTresult S_AliasDelete(void*, void* command, uint16_t tag, const char* name)
{
    return CmdSysAliasDelete(command, tag, name);
}

ZTresult S_IsContainer(void*, void* command)
{
    return OkIf(CmdSysIsContainer(command) != 0);
}

ZTresult S_IsAliased(void*, void* command)
{
    return OkIf(CmdSysIsAliased(command) != 0);
}

ZTresult S_CommandCount(void*, int32_t* out)
{
    return Out(out, CmdSysCommandCount());
}

ZTresult S_CommandByIndex(void*, int32_t index, void** out)
{
    if (out)
        *out = nullptr;
    if (index < 0 || index >= CmdSysCommandCount())
        return ZTe_OUTOFBOUNDS;
    void* c = CmdSysCommandByIndex(index);
    if (out)
        *out = c;
    else if (c)
        CmdRelease(c);
    return c ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ExecEntryType(void*, int32_t depth, int32_t* out)
{
    return Out(out, CmdSysExecEntryType(depth));
}

ZTresult S_ExecEntryName(void*, int32_t depth, const char** out)
{
    const char* n = CmdSysExecEntryName(depth);
    if (out)
        *out = n;
    return n ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ExecEntryUserName(void*, int32_t depth, const char** out)
{
    const char* n = CmdSysExecEntryUserName(depth);
    if (out)
        *out = n;
    return n ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_ExecEntryAsArgString(void*, int32_t depth, char* buffer, int32_t length)
{
    return CmdSysExecEntryAsArgString(depth, buffer, length) ? ZTe_OK : ZTe_FAILED;
}

ZTresult S_IsGlobalInteractionOK(void*)
{
    return OkIf(CmdSysIsGlobalInteractionOK() != 0);
}

IZtCommandServiceTable s_serviceTable = {
    nullptr,
    nullptr,
    nullptr,
    S_ScriptQuery,
    S_MasterStatus,
    S_NameSeparator,
    S_SetNameSeparator,
    S_Proto,
    S_ProtoFromCommand,
    S_Lookup,
    S_Spawn,
    S_SpawnFromCommand,
    S_SpawnFromString,
    S_ExecuteArgString,
    S_ExecuteToggleArgString,
    S_IsToggleArgString,
    S_IsBooleanArgString,
    S_ExecuteBooleanArgString,
    S_ExecuteSpecial,
    S_ExecuteArgAttributes,
    S_ProcessStringFlags,
    S_ExecFlagsAsPrefixString,
    S_SetToggleArgState,
    S_GetToggleArgState,
    S_IsImplicitScript,
    S_SpawnImplicitScript,
    S_ExecuteImplicitScript,
    S_RefireBegin,
    S_RefireEnd,
    S_RefireState,
    S_RefireCommand,
    S_Reserved,
    S_PostModeBegin,
    S_PostModeEnd,
    S_PostModeActive,
    S_PostModeRestart,
    S_CurrentExecDepth,
    S_BlockBegin,
    S_BlockEnd,
    S_CurrentBlock,
    S_SandboxFlags,
    S_SandboxAddObject,
    S_SandboxObjectCount,
    S_SandboxObjectByIndex,
    S_SandboxObjectLookup,
    S_SandboxObjectByCommand,
    S_SandboxBegin,
    S_SandboxState,
    S_SandboxEnd,
    S_ParseArgString,
    S_ParseArgAttributes,
    S_Usage,
    S_ArgsAsString,
    S_QueryArg,
    S_QueryArgString,
    S_CreateQueryObject,
    S_AliasCreate,
    S_AliasDelete,
    S_IsContainer,
    S_IsAliased,
    S_CommandCount,
    S_CommandByIndex,
    S_ExecEntryType,
    S_ExecEntryName,
    S_ExecEntryUserName,
    S_ExecEntryAsArgString,
    S_IsGlobalInteractionOK,
};

} // namespace

void Cmds2ServiceInstall()
{
    // "commandservice" joins "global" once per life of the object model;
    // the query object's type is the mark that it did.
    if (!XCOMSetPacket("commandservice.sq", 0, nullptr, nullptr)) {
        Cmds2ScriptQueryInstall();
        XCOMAddInterface("global", GUIDLookup(ZT_GUID_COMMANDSERVICE), &s_serviceTable);
    }
}

void* CmdSysCommandByIndex(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= g_cmds.byName.count)
        return nullptr;
    return ImsgGuard<void*>(nullptr, [&]() -> void* {
        void* proto = CmdEntryPrototype(OrdAt<CmdTableEntry>(&g_cmds.byName, static_cast<uint32_t>(index)));
        return proto ? XObjectAddRef(proto) : nullptr;
    });
}

void* CmdInternalCmdID(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    return w ? w->wrapped : nullptr;
}

int32_t CmdSysAreUIHintsEqual(void* a, void* b)
{
    const CmdUIHints* x = CmdUIHintsRecord(a);
    const CmdUIHints* y = CmdUIHintsRecord(b);
    if (!x || !y)
        return 0;
    auto sameText = [](const char* p, const char* q) { return (!p && !q) || (p && q && strcmp(p, q) == 0); };
    const ZTresult mx = x->message ? MsgObjIDCode(x->message) : ZTe_OK;
    const ZTresult my = y->message ? MsgObjIDCode(y->message) : ZTe_OK;
    if (mx != my || !sameText(x->className, y->className))
        return 0;
    if (x->flags != y->flags || x->minInt != y->minInt || x->maxInt != y->maxInt || x->hintA != y->hintA)
        return 0;
    if (x->minFloat != y->minFloat || x->maxFloat != y->maxFloat || x->hintB != y->hintB)
        return 0;
    if (x->hintC != y->hintC || x->hintD != y->hintD || x->hintE != y->hintE || x->hintF != y->hintF
        || x->hintG != y->hintG || x->choices != y->choices)
        return 0;
    if ((x->valueHints == nullptr) != (y->valueHints == nullptr))
        return 0;
    if (x->valueHints) {
        if (ValueHintsTable(x->valueHints) != ValueHintsTable(y->valueHints))
            return 0;
        if (ValueHintsTable(x->valueHints)->Flags(x->valueHints)
            != ValueHintsTable(y->valueHints)->Flags(y->valueHints))
            return 0;
    }
    return sameText(x->textH, y->textH) ? 1 : 0;
}

ZTresult CmdSysFindQueryArg(void* command, const char* text, int32_t* index)
{
    int32_t found = -1;
    const ZTresult code = CmdSysFindQueryArgSpecial(command, text, &found, nullptr, nullptr, nullptr);
    if (ZT_FAILED(code) || code == ZTe_CMD_NO_QUERY_MARKED)
        return code;
    if (found < 0)
        return ZTe_CMD_NO_QUERY_MARKED;
    if (index)
        *index = found;
    return code;
}
