// cmdsi_command.cpp -- the accessors of command objects over the "command"
// interface and the attribute set, the user names from the implementation
// or the configuration only, and the command block accessors.
#include <string.h>

#include <vantor/command.h>

#include <sollum/debug.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"
#include "cmdsi_internal.h"
#include "imsg_internal.h"

namespace {

using TextSlot = ZTresult (*IZtCommandTable::*)(void*, const char**);
using ArgTextSlot = ZTresult (*IZtCommandTable::*)(void*, int32_t, const char**);
using FlagsSlot = ZTresult (*IZtCommandTable::*)(void*, uint32_t*);

// The text a slot gives out; with `always`, also when the slot failed.
const char* Text(void* command, TextSlot slot, bool always)
{
    if (!command)
        return nullptr;
    const char* text = nullptr;
    const ZTresult code = (CmdTable(command)->*slot)(command, &text);
    return (ZT_FAILED(code) && !always) ? nullptr : text;
}

const char* ArgText(void* command, int32_t index, ArgTextSlot slot)
{
    if (!command)
        return nullptr;
    const char* text = nullptr;
    return ZT_FAILED((CmdTable(command)->*slot)(command, index, &text)) ? nullptr : text;
}

uint32_t Flags(void* command, FlagsSlot slot)
{
    uint32_t flags = 0;
    if (command)
        (CmdTable(command)->*slot)(command, &flags);
    return flags;
}

// The attributes to read and write: the caller's, or the command's own for
// the call (*own then holds the reference to release).
void* AttributesFor(void* command, IZtAttributes* attributes, void** own)
{
    *own = nullptr;
    if (attributes)
        return attributes;
    *own = CmdQueryIfc(command, g_cmdGuids.attributes);
    return *own;
}

// Whether the argument is set (its flags readable and the value-set bit on).
bool IsSet(void* command, int32_t index)
{
    return (CommandArgFlags(command, index) & ZTfCMDARG_VALUESET) != 0;
}

template <class T, class Fn>
T WithArgument(void* command, IZtAttributes* attributes, int32_t index, T fallback, bool needSet, Fn&& fn)
{
    if (!command || (needSet && !IsSet(command, index)))
        return fallback;
    void* own = nullptr;
    void* a = AttributesFor(command, attributes, &own);
    if (!a)
        return fallback;
    T result = fn(a, static_cast<uint32_t>(index));
    CmdRelease(own);
    return result;
}

} // namespace

// --- The command ------------------------------------------------------------------------

uint16_t CommandTag(void* command)
{
    uint16_t tag = 0;
    if (command)
        CmdTable(command)->Tag(command, &tag);
    return tag;
}

const char* CommandName(void* command)
{
    return Text(command, &IZtCommandTable::Name, true);
}

const char* CommandUserName(void* command)
{
    return Text(command, &IZtCommandTable::UserName, true);
}

const char* CommandButtonName(void* command)
{
    return Text(command, &IZtCommandTable::ButtonName, false);
}

const char* CommandDesc(void* command)
{
    return Text(command, &IZtCommandTable::Desc, false);
}

const char* CommandTooltip(void* command)
{
    return Text(command, &IZtCommandTable::Tooltip, false);
}

const char* CommandHelp(void* command)
{
    return Text(command, &IZtCommandTable::Help, false);
}

const char* CommandExample(void* command)
{
    return Text(command, &IZtCommandTable::Example, false);
}

const char* CommandIcon(void* command)
{
    return Text(command, &IZtCommandTable::Icon, true);
}

uint32_t CommandFlags(void* command)
{
    return Flags(command, &IZtCommandTable::Flags);
}

uint32_t CommandPostExecFlags(void* command)
{
    return Flags(command, &IZtCommandTable::PostExecFlags);
}

uint32_t CommandPostExecBehaviorFlags(void* command)
{
    return Flags(command, &IZtCommandTable::PostExecBehaviorFlags);
}

uint32_t CommandPostExecHints(void* command)
{
    return Flags(command, &IZtCommandTable::PostExecHints);
}

const ZtGUID* CommandSandboxGUID(void* command)
{
    const ZtGUID* guid = nullptr;
    if (!command || CmdTable(command)->SandboxGUID(command, &guid) != ZTe_OK)
        return nullptr;
    return guid;
}

void* CommandMessage(void* command)
{
    void* message = nullptr;
    if (!command || ZT_FAILED(CmdTable(command)->Message(command, &message)))
        return nullptr;
    return message;
}

ZTresult CommandEnable(void* command, void* message)
{
    return command ? CmdTable(command)->Enable(command, message) : ZTe_INVALIDARG;
}

ZTresult CommandExecute(void* command, int32_t flags)
{
    return command ? CmdTable(command)->Execute(command, flags) : ZTe_INVALIDARG;
}

int32_t CommandToggleArg(void* command, void** value, int32_t* kind, const char** typeName)
{
    int32_t index = -1;
    if (value)
        *value = nullptr;
    if (!command || ZT_FAILED(CmdTable(command)->ToggleArg(command, &index, value, kind, typeName)))
        return -1;
    return index;
}

ZTresult CommandCopy(void* command, void* other)
{
    return command && other ? CmdTable(command)->Copy(command, other) : ZTe_INVALIDARG;
}

int CommandUpdateDatatypes(void* command)
{
    return command && !ZT_FAILED(CmdTable(command)->UpdateDatatypes(command)) ? 1 : 0;
}

ZTresult CommandNotifyAddClient(void* command, int32_t index, void* client)
{
    return command ? CmdTable(command)->NotifyAddClient(command, index, client) : ZTe_INVALIDARG;
}

ZTresult CommandNotifyRemoveClient(void* command, void* client)
{
    return command ? CmdTable(command)->NotifyRemoveClient(command, client) : ZTe_INVALIDARG;
}

const char* CommandUserNameOnly(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w)
        return Text(command, &IZtCommandTable::UserName, false);
    const char* text = Text(w->wrapped, &IZtCommandTable::UserName, false);
    if (text)
        return text;
    return ImsgAtomText(CmdHelpEntry(CmdWrapperName(w)), g_cmds.parms.userName);
}

const char* CommandArgUserNameOnly(void* command, int32_t index)
{
    CmdWrapper* w = CmdWrapperOf(command);
    if (!w)
        return ArgText(command, index, &IZtCommandTable::ArgUserName);
    if (const char* text = ArgText(w->wrapped, index, &IZtCommandTable::ArgUserName))
        return text;
    const char* name = nullptr;
    if (!w->attributes || index < 0
        || ZT_FAILED(AttrTable(w->attributes)->Name(w->attributes, static_cast<uint32_t>(index), &name)))
        return nullptr;
    ConfigValue* entry = CmdHelpEntry(w->entry->name);
    ConfigValue* argument = entry ? ConfigFindHash(entry, g_cmds.parms.argument, name) : nullptr;
    return ImsgAtomText(argument, g_cmds.parms.argUserName);
}

// --- Arguments --------------------------------------------------------------------------------

uint32_t CommandArgFlags(void* command, int32_t index)
{
    uint32_t flags = 0;
    if (!command || ZT_FAILED(CmdTable(command)->ArgFlags(command, index, &flags)))
        return 0;
    return flags;
}

ZTresult CommandArgClear(void* command, int32_t index)
{
    return command ? CmdTable(command)->ArgClear(command, index) : ZTe_INVALIDARG;
}

const char* CommandArgUserName(void* command, int32_t index)
{
    if (!command)
        return nullptr;
    const char* text = nullptr;
    const ZTresult code = CmdTable(command)->ArgUserName(command, index, &text);
    return (!ZT_FAILED(code) || code == ZTe_CMD_NOT_AVAILABLE) ? text : nullptr;
}

const char* CommandArgDesc(void* command, int32_t index)
{
    return ArgText(command, index, &IZtCommandTable::ArgDesc);
}

const char* CommandArgExample(void* command, int32_t index)
{
    return ArgText(command, index, &IZtCommandTable::ArgExample);
}

const char* CommandArgType(void* command, int32_t index)
{
    return ArgText(command, index, &IZtCommandTable::ArgType);
}

const char* CommandArgTypeUserName(void* command, int32_t index)
{
    return ArgText(command, index, &IZtCommandTable::ArgTypeUserName);
}

const char* CommandArgTypeDesc(void* command, int32_t index)
{
    return ArgText(command, index, &IZtCommandTable::ArgTypeDesc);
}

const char* CommandArgOptionUserName(void* command, int32_t index, int32_t option)
{
    const char* text = nullptr;
    if (!command || ZT_FAILED(CmdTable(command)->ArgOptionUserName(command, index, option, &text)))
        return nullptr;
    return text;
}

const char* CommandArgOptionDesc(void* command, int32_t index, int32_t option)
{
    const char* text = nullptr;
    if (!command || ZT_FAILED(CmdTable(command)->ArgOptionDesc(command, index, option, &text)))
        return nullptr;
    return text;
}

int32_t CommandArgGetInt(void* command, IZtAttributes* attributes, int32_t index, int32_t fallback)
{
    return WithArgument(command, attributes, index, fallback, true, [&](void* a, uint32_t i) {
        int32_t v = 0;
        return ZT_FAILED(AttrTable(a)->GetInt(a, i, &v)) ? fallback : v;
    });
}

double CommandArgGetFloat(void* command, IZtAttributes* attributes, int32_t index, double fallback)
{
    return WithArgument(command, attributes, index, fallback, true, [&](void* a, uint32_t i) {
        double v = 0.0;
        return ZT_FAILED(AttrTable(a)->GetFlt(a, i, &v)) ? fallback : v;
    });
}

char* CommandArgGetString(void* command, IZtAttributes* attributes, int32_t index, char* buffer,
                          int32_t length)
{
    if (!buffer || length < 1) {
        CmdsiFail(__LINE__,
                  "CommandArgGetString():", "buffer must be non-NULL and length must be greater than 0");
        return nullptr;
    }
    return WithArgument<char*>(command, attributes, index, nullptr, true, [&](void* a, uint32_t i) -> char* {
        return ZT_FAILED(AttrTable(a)->GetString(a, i, buffer, length)) ? nullptr : buffer;
    });
}

namespace {

// The native form of an argument's value (the address of a number, the
// text of a string), as the argument's value object answers it.
void* ValueStorage(void* a, uint32_t i)
{
    void* object = nullptr;
    if (ZT_FAILED(AttrTable(a)->Value(a, i, &object, 0)) || !object)
        return nullptr;
    void* raw = ValueTable(object)->RawValue(object);
    CmdRelease(object); // the storage stays the command's
    return raw;
}

} // namespace

void* CommandArgGetVal(void* command, IZtAttributes* attributes, int32_t index)
{
    return WithArgument<void*>(command, attributes, index, nullptr, true,
                               [&](void* a, uint32_t i) { return ValueStorage(a, i); });
}

void* CommandArgGetValueID(void* command, IZtAttributes* attributes, int32_t index)
{
    return WithArgument<void*>(command, attributes, index, nullptr, true,
                               [&](void* a, uint32_t i) { return ValueStorage(a, i); });
}

int CommandArgSetInt(void* command, IZtAttributes* attributes, int32_t index, int32_t value)
{
    return WithArgument(command, attributes, index, 0, false, [&](void* a, uint32_t i) {
        return ZT_FAILED(AttrTable(a)->SetInt(a, i, value)) ? 0 : 1;
    });
}

int CommandArgSetFloat(void* command, IZtAttributes* attributes, int32_t index, double value)
{
    return WithArgument(command, attributes, index, 0, false, [&](void* a, uint32_t i) {
        return ZT_FAILED(AttrTable(a)->SetFlt(a, i, value)) ? 0 : 1;
    });
}

int CommandArgSetString(void* command, IZtAttributes* attributes, int32_t index, const char* text)
{
    return WithArgument(command, attributes, index, 0, false, [&](void* a, uint32_t i) {
        return ZT_FAILED(AttrTable(a)->SetString(a, i, text)) ? 0 : 1;
    });
}

int CommandArgSetVal(void* command, IZtAttributes* attributes, int32_t index, const void* raw)
{
    return WithArgument(command, attributes, index, 0, false, [&](void* a, uint32_t i) {
        const char* typeName = nullptr;
        ExoType* type =
            ZT_FAILED(AttrTable(a)->TypeName(a, i, &typeName)) ? nullptr : ExoTypeLookup(0, typeName);
        if (!type || !raw)
            return 0;
        return CkptGuard(0, [&] {
            void* source = ExoValueToExport(type, const_cast<void*>(raw), 0);
            CkptArm1(1, CmdReleaseArm, source);
            void* target = nullptr;
            CkptRecover(AttrTable(a)->Value(a, i, &target, 1));
            CkptArm1(1, CmdReleaseArm, target);
            return ZT_FAILED(ValueTable(target)->Copy(target, source)) ? 0 : 1;
        });
    });
}

// --- Command blocks -------------------------------------------------------------------------------

namespace {

const IZtCommandBlockTable* BlockTable(void* block)
{
    return static_cast<const IZtCommandBlockTable*>(static_cast<const ZtEntry*>(block)->table);
}

} // namespace

const char* CommandBlockName(void* block)
{
    const char* name = nullptr;
    if (!block || ZT_FAILED(BlockTable(block)->Name(block, &name)))
        return nullptr;
    return name;
}

uint32_t CommandBlockFlags(void* block)
{
    uint32_t flags = 0;
    if (block)
        BlockTable(block)->Flags(block, &flags);
    return flags;
}

int32_t CommandBlockSubExecs(void* block)
{
    int32_t count = 0;
    if (block)
        BlockTable(block)->SubExecs(block, &count);
    return count;
}

uint32_t CommandBlockPostExecFlags(void* block)
{
    uint32_t flags = 0;
    if (block)
        BlockTable(block)->PostExecFlags(block, &flags);
    return flags;
}
