// cmds2_wrapper.cpp -- "command.wrapper": the object every spawned command
// is handed out as. It wraps a server instance (a built-in
// "command.internal" or a plug-in's command) and adds the table entry and
// alias, the message object, the prototype rule, the argument state checks
// and clamping, user texts from the configuration and the enable test.
// Also the "commandblock" object.
//
// Sections: records; user texts; checks; command interface; attributes;
// UI hints; command blocks; object types.
#include <stdio.h>
#include <string.h>

#include <string>

#include <vantor/awin.h>
#include <vantor/cmds2.h>
#include <vantor/imsghelp.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

// --- Records ----------------------------------------------------------------------------

CmdWrapper* WrapperOf(void* self)
{
    return static_cast<CmdWrapper*>(XObjectPtr(self));
}

void FreeWrapper(CmdWrapper* w)
{
    CmdRelease(w->attributes);
    CmdRelease(w->uiHelp);
    CmdRelease(w->message);
    CmdRelease(w->wrapped);
    if (w->instance)
        ServerDelete(w->instance);
    FreeHeap(w, sizeof(CmdWrapper));
}

void FreeWrapperArm(void* w)
{
    FreeWrapper(static_cast<CmdWrapper*>(w));
}

void WrapperReference(void* data, int flag)
{
    if (flag == 0)
        FreeWrapper(static_cast<CmdWrapper*>(data));
}

void* WrapperContainer(void* data, const ZtGUID* guid)
{
    auto* w = static_cast<CmdWrapper*>(data);
    if (CmdSameGuid(guid, g_cmdGuids.message) && w->message)
        return XObjectAddRef(w->message);
    return nullptr;
}

uint16_t TagOf(const CmdWrapper* w)
{
    return w->aliasEntry ? w->aliasEntry->tag : w->entry->tag;
}

int32_t ArgCount(const CmdWrapper* w)
{
    return w->attributes ? AttrTable(w->attributes)->Count(w->attributes) : 0;
}

// The flags of an argument as the wrapper sees them (wrapped | state).
ZTresult ArgFlags(CmdWrapper* w, int32_t index, uint32_t* flags)
{
    uint32_t f = 0;
    const ZTresult code = CmdTable(w->wrapped)->ArgFlags(w->wrapped, index, &f);
    *flags = ZT_FAILED(code) ? 0 : (f | w->state);
    return code;
}

// --- User texts ---------------------------------------------------------------------------

// The help entry of an argument of a "Command" entry, or null.
ConfigValue* ArgumentEntry(ConfigValue* command, const char* argument)
{
    if (!command || !argument)
        return nullptr;
    return ConfigFindHash(command, g_cmds.parms.argument, argument);
}

// Slots 5 to 8 and 10: the wrapped answer, else the atom of the first help
// entry found. The user name falls back to the name.
ZTresult UserText(void* self, ZTresult (*IZtCommandTable::*slot)(void*, const char**), ConfigParm* atom,
                  const char** out, bool isUserName)
{
    CmdWrapper* w = WrapperOf(self);
    const char* text = nullptr;
    const ZTresult code = (CmdTable(w->wrapped)->*slot)(w->wrapped, &text);
    if (!ZT_FAILED(code) && text) {
        if (out)
            *out = text;
        return code;
    }
    const char* name = CmdWrapperName(w);
    text = ImsgAtomText(CmdHelpEntry(name), atom);
    if (out)
        *out = text ? text : (isUserName ? name : nullptr);
    return text ? ZTe_OK : ZTe_CMD_NOT_AVAILABLE;
}

// The name of an argument through the wrapped attributes, or null.
const char* ArgName(CmdWrapper* w, int32_t index)
{
    const char* name = nullptr;
    if (!w->attributes || index < 0
        || ZT_FAILED(AttrTable(w->attributes)->Name(w->attributes, static_cast<uint32_t>(index), &name)))
        return nullptr;
    return name;
}

// Slots 28 to 31: the wrapped answer, else the argument's atom in the
// command entry's help. *why gets the code of a failed index check.
ZTresult ArgText(void* self, int32_t index, ZTresult (*IZtCommandTable::*slot)(void*, int32_t, const char**),
                 ConfigParm* atom, const char** out)
{
    CmdWrapper* w = WrapperOf(self);
    const char* text = nullptr;
    if (out)
        *out = nullptr;
    const ZTresult code = (CmdTable(w->wrapped)->*slot)(w->wrapped, index, &text);
    if (!ZT_FAILED(code) && text) {
        if (out)
            *out = text;
        return code;
    }
    ConfigValue* entry = CmdHelpEntry(w->entry->name);
    if (!entry)
        return ZTe_CMD_NOT_AVAILABLE;
    const int32_t count = ArgCount(w);
    if (count <= 0)
        return ZTe_CMD_HAS_NO_ARGUMENTS;
    if (index >= count || index < -1)
        return ZTe_OUTOFBOUNDS;
    text = ImsgAtomText(ArgumentEntry(entry, ArgName(w, index)), atom);
    if (!text)
        return ZTe_CMD_NOT_AVAILABLE;
    if (out)
        *out = text;
    return ZTe_OK;
}

// The argument type of an argument from the configuration, or null.
const char* ConfiguredArgType(CmdWrapper* w, int32_t index)
{
    return ImsgAtomText(ArgumentEntry(CmdHelpEntry(w->entry->name), ArgName(w, index)), g_cmds.parms.argType);
}

// --- Checks ---------------------------------------------------------------------------------

// The index check of the attribute operations.
ZTresult IndexCheck(CmdWrapper* w, uint32_t index)
{
    const int32_t count = ArgCount(w);
    if (count <= 0)
        return ZTe_CMD_HAS_NO_ARGUMENTS;
    return index >= static_cast<uint32_t>(count) ? ZTe_OUTOFBOUNDS : ZTe_OK;
}

// Index and pending-datatype checks; with `setting` also the prototype and
// datatypes-set rules.
ZTresult ArgCheck(CmdWrapper* w, uint32_t index, bool setting, bool setRule)
{
    if (setting && w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    const ZTresult code = IndexCheck(w, index);
    if (ZT_FAILED(code))
        return code;
    uint32_t flags = 0;
    ArgFlags(w, static_cast<int32_t>(index), &flags);
    if ((flags & ZTfCMDARG_VARIABLE) && !(flags & ZTfCMDARG_RESOLVED))
        return ZTe_CMD_VARIABLE_DATATYPES_PENDING;
    if (setRule && (flags & ZTfCMDARG_REQFORVARIABLE) && (flags & ZTfCMDARG_RESOLVED))
        return ZTe_CMD_VARIABLE_DATATYPES_SET;
    return ZTe_OK;
}

// The enable test with a message object.
ZTresult EnableTest(void* self, void* message)
{
    CmdWrapper* w = WrapperOf(self);
    MsgObjIDReset(message);
    const ZTresult code = CmdTable(w->wrapped)->Enable(w->wrapped, message);
    if (ZT_FAILED(code) && !MsgObjIDMessage(message)) {
        MsgObjIDSetCode(message, code);
        MsgObjIDSetMessage(message, "command.system", "Disabled", 0);
    }
    if (message && code != MsgObjIDCode(message))
        DBfail(CMDS2_SOURCE, __LINE__,
               "Command Enable: IZtMessageID and Enable() method returned different ZtResult codes; is this "
               "correct?  ",
               CmdWrapperName(w));
    return code;
}

// The enable test with a fresh message object; raises its failure unless
// it is `allowed`.
void EnableTestRaise(void* self, ZTresult allowed)
{
    void* message = MsgObjectAllocate();
    if (!message)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm1(1, CmdReleaseArm, message);
    const ZTresult code = EnableTest(self, message);
    if (ZT_FAILED(code) && code != allowed)
        CkptRecover(code);
}

// --- Command interface ---------------------------------------------------------------------

ZTresult W_Tag(void* self, uint16_t* out) noexcept
{
    if (out)
        *out = TagOf(WrapperOf(self));
    return ZTe_OK;
}

ZTresult W_Name(void* self, const char** out) noexcept
{
    static char s_name[CMD_NAME_MAX + 1];
    const char* name = CmdWrapperName(WrapperOf(self));
    if (g_cmds.separator != 0) {
        static const char kSeparators[] = ".\\/:";
        size_t i = 0;
        for (; name[i] && i < CMD_NAME_MAX; ++i)
            s_name[i] = name[i] == '.' ? kSeparators[g_cmds.separator] : name[i];
        s_name[i] = 0;
        name = s_name;
    }
    if (out)
        *out = name;
    return ZTe_OK;
}

ZTresult W_UserName(void* self, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return UserText(self, &IZtCommandTable::UserName, g_cmds.parms.userName, out, true); });
}

ZTresult W_ButtonName(void* self, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return UserText(self, &IZtCommandTable::ButtonName, g_cmds.parms.buttonName, out, false); });
}

ZTresult W_Desc(void* self, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return UserText(self, &IZtCommandTable::Desc, g_cmds.parms.desc, out, false); });
}

ZTresult W_Tooltip(void* self, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return UserText(self, &IZtCommandTable::Tooltip, g_cmds.parms.tooltip, out, false); });
}

ZTresult W_Help(void* self, const char** out) noexcept
{
    static std::string s_key;
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdWrapper* w = WrapperOf(self);
        const char* key = nullptr;
        if (!ZT_FAILED(CmdTable(w->wrapped)->Help(w->wrapped, &key)) && key && WManTestHelpKey(key)) {
            if (out)
                *out = key;
            return ZTe_OK;
        }
        s_key = std::string("command:") + CmdWrapperName(w);
        if (!WManTestHelpKey(s_key.c_str()))
            return ZTe_CMD_NOT_AVAILABLE;
        if (out)
            *out = s_key.c_str();
        return ZTe_OK;
    });
}

ZTresult W_Example(void* self, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return UserText(self, &IZtCommandTable::Example, g_cmds.parms.example, out, false); });
}

ZTresult W_Icon(void* self, const char** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const char* icon = nullptr;
    if (ZT_FAILED(CmdTable(w->wrapped)->Icon(w->wrapped, &icon)) || !icon)
        icon = CmdWrapperName(w);
    if (out)
        *out = icon;
    return ZTe_OK;
}

ZTresult W_Flags(void* self, uint32_t* out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    uint32_t flags = 0;
    const ZTresult code = CmdTable(w->wrapped)->Flags(w->wrapped, &flags);
    if (out)
        *out = ZT_FAILED(code) ? 0 : flags;
    return code;
}

ZTresult W_PostExecFlags(void* self, uint32_t* out) noexcept
{
    if (out)
        *out = WrapperOf(self)->postExecFlags;
    return ZTe_OK;
}

ZTresult W_PostExecBehaviorFlags(void* self, uint32_t* out) noexcept
{
    if (out)
        *out = WrapperOf(self)->postExecBehavior;
    return ZTe_OK;
}

ZTresult W_PostExecHints(void*, uint32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult W_SandboxGUID(void* self, const ZtGUID** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->SandboxGUID(w->wrapped, out);
}

ZTresult W_Message(void* self, void** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (!out)
        return ZTe_INVALIDARG;
    *out = XObjectAddRef(w->message);
    return ZTe_OK;
}

ZTresult W_Enable(void* self, void* message) noexcept
{
    return CkptBoundary([&] { return EnableTest(self, message); });
}

ZTresult W_Container(void* self, void* argument) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->Container(w->wrapped, argument);
}

ZTresult W_Interact(void* self) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->Interact(w->wrapped);
}

ZTresult W_PostInteract(void* self) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->PostInteract(w->wrapped);
}

ZTresult W_Execute(void* self, int32_t flags) noexcept
{
    return CkptBoundary([&] { return CmdExecute(self, flags); });
}

ZTresult W_ToggleArg(void* self, int32_t* index, void** value, int32_t* kind, const char** typeName) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->ToggleArg(w->wrapped, index, value, kind, typeName);
}

ZTresult W_ArgFlags(void* self, int32_t index, uint32_t* out) noexcept
{
    uint32_t flags = 0;
    const ZTresult code = ArgFlags(WrapperOf(self), index, &flags);
    if (out)
        *out = flags;
    return code;
}

ZTresult W_ArgClear(void* self, int32_t index) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    uint32_t flags = 0;
    ArgFlags(w, index, &flags);
    const ZTresult code = CmdTable(w->wrapped)->ArgClear(w->wrapped, index);
    const uint32_t setRequired = ZTfCMDARG_VALUESET | ZTfCMDARG_REQFORVARIABLE;
    if (!ZT_FAILED(code) && (flags & setRequired) == setRequired)
        w->state = 0;
    return code;
}

ZTresult W_ArgResetAll(void* self) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    const ZTresult code = CmdTable(w->wrapped)->ArgResetAll(w->wrapped);
    w->state = 0;
    return code;
}

ZTresult W_UpdateDatatypes(void* self) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    const int32_t count = ArgCount(w);
    if (count <= 0)
        return ZTe_CMD_HAS_NO_ARGUMENTS;
    return CkptBoundary([&] {
        EnableTestRaise(self, ZTe_CMD_DISABLED);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t flags = 0;
            ArgFlags(w, i, &flags);
            if ((flags & ZTfCMDARG_REQFORVARIABLE) && !(flags & (ZTfCMDARG_OPTIONAL | ZTfCMDARG_VALUESET)))
                CkptRecover(ZTe_CMD_MISSING_ARGS);
        }
        CkptRecover(CmdTable(w->wrapped)->UpdateDatatypes(w->wrapped));
        w->state |= ZTfCMDARG_RESOLVED;
    });
}

ZTresult W_ArgUserName(void* self, int32_t index, const char** out) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        const ZTresult code =
            ArgText(self, index, &IZtCommandTable::ArgUserName, g_cmds.parms.argUserName, out);
        if (ZT_FAILED(code) && out) {
            const char* name = ArgName(WrapperOf(self), index);
            *out = name ? name : "(unknwown)";
        }
        return code;
    });
}

ZTresult W_ArgDesc(void* self, int32_t index, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return ArgText(self, index, &IZtCommandTable::ArgDesc, g_cmds.parms.argDesc, out); });
}

ZTresult W_ArgExample(void* self, int32_t index, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return ArgText(self, index, &IZtCommandTable::ArgExample, g_cmds.parms.argExample, out); });
}

ZTresult W_ArgType(void* self, int32_t index, const char** out) noexcept
{
    return CkptBoundary(
        [&] { return ArgText(self, index, &IZtCommandTable::ArgType, g_cmds.parms.argType, out); });
}

// Slots 32 and 33: the argument's argument type, then its help text.
ZTresult ArgTypeText(void* self, int32_t index, const char** out, bool userName)
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        const char* argType = nullptr;
        const ZTresult code = W_ArgType(self, index, &argType);
        if (ZT_FAILED(code) || !argType)
            return ZT_FAILED(code) ? code : ZTe_CMD_NOT_AVAILABLE;
        const char* text = userName ? ArgTypeUserName(argType) : ArgTypeDesc(argType);
        if (!text)
            return ZTe_CMD_NOT_AVAILABLE;
        if (out)
            *out = text;
        return ZTe_OK;
    });
}

ZTresult W_ArgTypeUserName(void* self, int32_t index, const char** out) noexcept
{
    return ArgTypeText(self, index, out, true);
}

ZTresult W_ArgTypeDesc(void* self, int32_t index, const char** out) noexcept
{
    return ArgTypeText(self, index, out, false);
}

// Slots 34 and 35: the wrapped answer, else the option's text in the help
// of the hint table's choice type or of the argument's argument type.
ZTresult OptionText(void* self, int32_t index, int32_t option, const char** out, bool userName)
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdWrapper* w = WrapperOf(self);
        const char* text = nullptr;
        const auto slot =
            userName ? CmdTable(w->wrapped)->ArgOptionUserName : CmdTable(w->wrapped)->ArgOptionDesc;
        if (!ZT_FAILED(slot(w->wrapped, index, option, &text)) && text) {
            if (out)
                *out = text;
            return ZTe_OK;
        }
        if (!w->attributes || index < 0)
            return ZTe_CMD_NOT_AVAILABLE;
        const auto* hints = static_cast<const TextHint*>(
            AttrTable(w->attributes)->Hints(w->attributes, static_cast<uint32_t>(index)));
        if (!hints || option < 0 || option >= TextHintChoiceCount(hints))
            return ZTe_CMD_NOT_AVAILABLE;
        const TextHint* choice = TextHintChoiceByIndex(hints, option);
        if (!choice || !choice->name)
            return ZTe_CMD_NOT_AVAILABLE;
        const char* argType = TextHintChoiceType(hints);
        if (argType) {
            text = userName ? ArgTypeOptionUserName(argType, choice->name)
                            : ArgTypeOptionDesc(argType, choice->name);
            if (!text && userName)
                text = choice->name;
        } else if ((argType = ConfiguredArgType(w, index)) != nullptr) {
            text = userName ? ArgTypeOptionUserName(argType, choice->name)
                            : ArgTypeOptionDesc(argType, choice->name);
        }
        if (!text)
            return ZTe_CMD_NOT_AVAILABLE;
        if (out)
            *out = text;
        return ZTe_OK;
    });
}

ZTresult W_ArgOptionUserName(void* self, int32_t index, int32_t option, const char** out) noexcept
{
    return OptionText(self, index, option, out, true);
}

ZTresult W_ArgOptionDesc(void* self, int32_t index, int32_t option, const char** out) noexcept
{
    return OptionText(self, index, option, out, false);
}

ZTresult W_ArgSetup(void* self) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->ArgSetup(w->wrapped);
}

ZTresult W_ArgChanged(void* self, int32_t index) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->ArgChanged(w->wrapped, index);
}

ZTresult W_ArgEnable(void* self, int32_t index) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->ArgEnable(w->wrapped, index);
}

ZTresult W_ArgParse(void* self, int32_t index, const char* text) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->ArgParse(w->wrapped, index, text);
}

// Copies the value of one argument through value objects of the wrapped
// attribute sets (raises ZTe_FAILED when one cannot be had).
void CopyArgument(CmdWrapper* to, CmdWrapper* from, int32_t index)
{
    void* source = nullptr;
    void* target = nullptr;
    const uint32_t i = static_cast<uint32_t>(index);
    if (ZT_FAILED(AttrTable(from->attributes)->Value(from->attributes, i, &source, 0)) || !source)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, CmdReleaseArm, source);
    if (ZT_FAILED(AttrTable(to->attributes)->Value(to->attributes, i, &target, 1)) || !target)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, CmdReleaseArm, target);
    CkptRecover(ValueTable(target)->Copy(target, source));
}

// Whether an argument of `from` is set and has the type `to` has (and is,
// or is not, required for variable datatypes).
bool CopyWanted(CmdWrapper* to, CmdWrapper* from, int32_t index, bool required)
{
    uint32_t flags = 0;
    if (ZT_FAILED(ArgFlags(from, index, &flags)) || !(flags & ZTfCMDARG_VALUESET))
        return false;
    if (((flags & ZTfCMDARG_REQFORVARIABLE) != 0) != required)
        return false;
    const char* a = nullptr;
    const char* b = nullptr;
    const uint32_t i = static_cast<uint32_t>(index);
    if (ZT_FAILED(AttrTable(from->attributes)->TypeName(from->attributes, i, &a))
        || ZT_FAILED(AttrTable(to->attributes)->TypeName(to->attributes, i, &b)) || !a || !b)
        return false;
    return strcmp(a, b) == 0;
}

ZTresult W_Copy(void* self, void* other) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdWrapper* w = WrapperOf(self);
        CmdWrapper* o = CmdWrapperOf(other);
        if (!o || o == w)
            return ZTe_FAILED;
        if (TagOf(w) != TagOf(o))
            return ZTe_CMD_DIFFERENT_TYPES;
        w->postExecFlags = o->postExecFlags;
        w->execState = o->execState;
        w->reported = o->reported;
        w->state = o->state;
        w->prototype = 0;
        const ZTresult own = CmdTable(w->wrapped)->Copy(w->wrapped, o->wrapped);
        if (own != ZTe_NOTIMPL)
            return own;
        const int32_t count = ArgCount(w);
        if (count <= 0 || ArgCount(o) != count)
            return ZTe_NOTIMPL;
        CkptRecover(W_ArgResetAll(self));
        for (int32_t i = 0; i < count; ++i)
            if (CopyWanted(w, o, i, true))
                CopyArgument(w, o, i);
        const ZTresult check = CmdArgCheck(self, w->attributes, 0);
        if (ZT_FAILED(check))
            return check;
        for (int32_t i = 0; i < count; ++i)
            if (CopyWanted(w, o, i, false))
                CopyArgument(w, o, i);
        return ZTe_OK;
    });
}

ZTresult W_Query(void* self, int32_t index, void* values) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdWrapper* w = WrapperOf(self);
        CkptRecover(IndexCheck(w, static_cast<uint32_t>(index)));
        uint32_t flags = 0;
        ArgFlags(w, index, &flags);
        if (!(flags & ZTfCMDARG_QUERYNOENABLE)) {
            int32_t toggle = -1;
            if (ZT_FAILED(CmdTable(w->wrapped)->ToggleArg(w->wrapped, &toggle, nullptr, nullptr, nullptr)))
                toggle = -1;
            if (toggle < 0 || !(flags & ZTfCMDARG_VALUESET))
                EnableTestRaise(self, ZTe_OK);
        }
        const ZTresult sandbox = CmdSandboxTest(self);
        if (ZT_FAILED(sandbox))
            return sandbox;
        const char* argType = nullptr;
        const char* arrayType = nullptr;
        CkptRecover(
            AttrTable(w->attributes)->TypeName(w->attributes, static_cast<uint32_t>(index), &argType));
        if (!values || ZT_FAILED(ArrayTable(values)->TypeName(values, &arrayType)) || !argType || !arrayType
            || strcmp(argType, arrayType) != 0)
            return ZTe_CMD_QUERY_MISMATCHED_DATATYPES;
        CkptRecover(CmdTable(w->wrapped)->QueryArg(w->wrapped, index, values));
        return ZTe_OK;
    });
}

ZTresult W_NotifyAddClient(void* self, int32_t index, void* client) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->NotifyAddClient(w->wrapped, index, client);
}

ZTresult W_NotifyRemoveClient(void* self, void* client) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return CmdTable(w->wrapped)->NotifyRemoveClient(w->wrapped, client);
}

IZtCommandTable s_commandTable = {
    nullptr,
    nullptr,
    nullptr,
    W_Tag,
    W_Name,
    W_UserName,
    W_ButtonName,
    W_Desc,
    W_Tooltip,
    W_Help,
    W_Example,
    W_Icon,
    W_Flags,
    W_PostExecFlags,
    W_PostExecBehaviorFlags,
    W_PostExecHints,
    W_SandboxGUID,
    W_Message,
    W_Enable,
    W_Container,
    W_Interact,
    W_PostInteract,
    W_Execute,
    W_ToggleArg,
    W_ArgFlags,
    W_ArgClear,
    W_ArgResetAll,
    W_UpdateDatatypes,
    W_ArgUserName,
    W_ArgDesc,
    W_ArgExample,
    W_ArgType,
    W_ArgTypeUserName,
    W_ArgTypeDesc,
    W_ArgOptionUserName,
    W_ArgOptionDesc,
    W_ArgSetup,
    W_ArgChanged,
    W_ArgEnable,
    W_ArgParse,
    W_Copy,
    W_Query,
    W_NotifyAddClient,
    W_NotifyRemoveClient,
};

// --- Attributes ----------------------------------------------------------------------------------

int32_t A_Count(void* self) noexcept
{
    return ArgCount(WrapperOf(self));
}

ZTresult A_Name(void* self, uint32_t index, const char** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = IndexCheck(w, index);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->Name(w->attributes, index, out);
}

ZTresult A_Lookup(void* self, const char* name, uint32_t* out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (!w->attributes)
        return ZTe_NOTFOUND;
    return AttrTable(w->attributes)->Lookup(w->attributes, name, out);
}

ZTresult A_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, false, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->Type(w->attributes, index, kind);
}

ZTresult A_TypeName(void* self, uint32_t index, const char** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, false, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->TypeName(w->attributes, index, out);
}

const void* A_Hints(void* self, uint32_t index) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    return ZT_FAILED(IndexCheck(w, index)) ? nullptr : AttrTable(w->attributes)->Hints(w->attributes, index);
}

ZTresult A_Value(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, writable != 0, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->Value(w->attributes, index, out, writable);
}

ZTresult A_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, false, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->GetInt(w->attributes, index, out);
}

ZTresult A_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, true, true);
    if (ZT_FAILED(code))
        return code;
    value = CmdClampInt(self, w->attributes, static_cast<int32_t>(index), value);
    return AttrTable(w->attributes)->SetInt(w->attributes, index, value);
}

ZTresult A_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, false, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->GetFlt(w->attributes, index, out);
}

ZTresult A_SetFlt(void* self, uint32_t index, double value) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, true, true);
    if (ZT_FAILED(code))
        return code;
    value = CmdClampFloat(self, w->attributes, static_cast<int32_t>(index), value);
    return AttrTable(w->attributes)->SetFlt(w->attributes, index, value);
}

ZTresult A_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, false, false);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->GetString(w->attributes, index, buffer, size);
}

ZTresult A_SetString(void* self, uint32_t index, const char* text) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = ArgCheck(w, index, true, true);
    return ZT_FAILED(code) ? code : AttrTable(w->attributes)->SetString(w->attributes, index, text);
}

IZtAttributesTable s_attributesTable = {
    nullptr, nullptr, nullptr,  A_Count,  A_Name,   A_Lookup, A_Type,      A_TypeName,
    A_Hints, A_Value, A_GetInt, A_SetInt, A_GetFlt, A_SetFlt, A_GetString, A_SetString,
};

// --- UI hints ----------------------------------------------------------------------------------------

ZTresult U_Hints(void* self, int32_t index, void* hints) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    const ZTresult code = IndexCheck(w, static_cast<uint32_t>(index));
    if (ZT_FAILED(code))
        return code;
    return w->uiHelp ? UIHelpTable(w->uiHelp)->Hints(w->uiHelp, index, hints) : ZTe_FAILED;
}

ZTresult U_ValueHints(void* self, int32_t index, void** out) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    if (out)
        *out = nullptr;
    if (w->prototype)
        return ZTe_CMD_INVALID_ON_PROTO;
    const ZTresult code = IndexCheck(w, static_cast<uint32_t>(index));
    if (ZT_FAILED(code))
        return code;
    return w->uiHelp ? UIHelpTable(w->uiHelp)->ValueHints(w->uiHelp, index, out) : ZTe_FAILED;
}

ZTresult U_DisableMessage(void* self, int32_t index, void* message) noexcept
{
    CmdWrapper* w = WrapperOf(self);
    const ZTresult code = IndexCheck(w, static_cast<uint32_t>(index));
    if (ZT_FAILED(code))
        return code;
    return w->uiHelp ? UIHelpTable(w->uiHelp)->DisableMessage(w->uiHelp, index, message) : ZTe_FAILED;
}

IZtUIHelpTable s_uiHelpTable = {nullptr, nullptr, nullptr, U_Hints, U_ValueHints, U_DisableMessage};

// --- Command blocks ----------------------------------------------------------------------------------

CmdBlockRecord* BlockOf(void* self)
{
    return static_cast<CmdBlockRecord*>(XObjectPtr(self));
}

void BlockReference(void* data, int flag)
{
    if (flag)
        return;
    auto* b = static_cast<CmdBlockRecord*>(data);
    StringFree(b->name);
    FreeHeap(b, sizeof(CmdBlockRecord));
}

ZTresult B_Name(void* self, const char** out) noexcept
{
    if (out)
        *out = BlockOf(self)->name;
    return ZTe_OK;
}

ZTresult B_Flags(void* self, uint32_t* out) noexcept
{
    if (out)
        *out = BlockOf(self)->flags;
    return ZTe_OK;
}

ZTresult B_SubExecs(void* self, int32_t* out) noexcept
{
    if (out)
        *out = BlockOf(self)->subExecs;
    return ZTe_OK;
}

ZTresult B_PostExecFlags(void* self, uint32_t* out) noexcept
{
    if (out)
        *out = BlockOf(self)->postExecFlags;
    return ZTe_OK;
}

IZtCommandBlockTable s_blockTable = {nullptr, nullptr, nullptr, B_Name, B_Flags, B_SubExecs, B_PostExecFlags};

} // namespace

// --- Object types and shared functions ---------------------------------------------------------------

void Cmds2WrapperInstall()
{
    if (!XCOMSetPacket("command.wrapper", 0, nullptr, nullptr)) {
        XCOMDefineObject("command.wrapper", WrapperReference);
        XCOMSetContainer("command.wrapper", WrapperContainer);
        XCOMAddInterface("command.wrapper", g_cmdGuids.command, &s_commandTable);
        XCOMAddInterface("command.wrapper", g_cmdGuids.attributes, &s_attributesTable);
        XCOMAddInterface("command.wrapper", g_cmdGuids.uiHelp, &s_uiHelpTable);
    }
    if (!XCOMSetPacket("commandblock", 0, nullptr, nullptr)) {
        XCOMDefineObject("commandblock", BlockReference);
        XCOMAddInterface("commandblock", g_cmdGuids.commandBlock, &s_blockTable);
    }
}

void* CmdWrapperCreate(CmdTableEntry* entry, int prototype)
{
    return CkptInner<void*>(nullptr, [&] {
        // An alias spawns its target with the alias attached.
        CmdTableEntry* aliasEntry = nullptr;
        if (entry->alias) {
            aliasEntry = entry;
            entry = CmdAliasTarget(aliasEntry);
            if (!entry)
                CkptRecover(ZTe_CMD_UNKNOWN_COMMAND);
            if (!aliasEntry->alias->target) {
                void* target = CmdEntryPrototype(entry);
                if (!target)
                    CkptRecover(ZTe_FAILED);
                aliasEntry->alias->target = XObjectAddRef(target);
            }
        }
        auto* w = static_cast<CmdWrapper*>(StdAlloc(sizeof(CmdWrapper)));
        CkptArm1(0, FreeWrapperArm, w);
        w->entry = entry;
        w->aliasEntry = aliasEntry;
        w->prototype = prototype;
        if (entry->server) {
            ZTresult code = ServerAllocateErr(entry->server, &w->instance);
            if (code == ZTe_NOTFOUND) {
                // The host replaced the record (a module's servers are listed
                // again when it loads): the entry takes the current one.
                ServerRecord* now = HostLookupServer("command", ServerName(entry->server), 0);
                if (now && now != entry->server) {
                    PlugServerAddRef(now);
                    PlugServerRelease(entry->server);
                    entry->server = now;
                    code = ServerAllocateErr(now, &w->instance);
                }
            }
            if (ZT_FAILED(code) || !w->instance)
                CkptRecover(ZTe_FAILED);
            w->wrapped = CmdQueryIfc(w->instance, g_cmdGuids.command);
        } else {
            w->wrapped = CmdContainerCreate(entry); // the wrapper holds the container's one reference
        }
        if (!w->wrapped)
            CkptRecover(ZTe_NOINTERFACE);
        w->attributes = CmdQueryIfc(w->wrapped, g_cmdGuids.attributes);
        w->uiHelp = CmdQueryIfc(w->wrapped, g_cmdGuids.uiHelp);
        void* message = nullptr;
        if (!ZT_FAILED(CmdTable(w->wrapped)->Message(w->wrapped, &message)) && message)
            w->message = message;
        else if (!(w->message = MsgObjectAllocate()))
            CkptRecover(ZTe_OUTOFMEMORY);
        return XObjectAllocate("command.wrapper", w, g_cmdGuids.command);
    });
}

CmdWrapper* CmdWrapperOf(void* command)
{
    if (!command)
        return nullptr;
    const void* table = static_cast<const ZtEntry*>(command)->table;
    if (table == &s_commandTable || table == &s_attributesTable || table == &s_uiHelpTable)
        return WrapperOf(command);
    return nullptr;
}

const char* CmdWrapperName(const CmdWrapper* w)
{
    return w->aliasEntry ? w->aliasEntry->name : w->entry->name;
}

ConfigValue* CmdHelpEntry(const char* name)
{
    if (!name || !g_cmds.parms.commandHelp)
        return nullptr;
    ConfigValue* root = ConfigFindAtom(nullptr, g_cmds.parms.commandHelp, 0);
    if (!root)
        return nullptr;
    for (const char* const* language = LanguageSequence(); language && *language; ++language) {
        const std::string key = std::string(name) + "@" + *language;
        if (ConfigValue* entry = ConfigFindHash(root, g_cmds.parms.command, key.c_str()))
            return entry;
    }
    return nullptr;
}

int32_t CmdClampInt(void* command, void* attributes, int32_t index, int32_t value)
{
    const auto i = static_cast<uint32_t>(index);
    if (const auto* hints = static_cast<const TextHint*>(AttrTable(attributes)->Hints(attributes, i)))
        value = TextHintLimit(value, hints);
    if (void* ui = CmdSysUIHintsAllocate(command, index)) {
        const CmdUIHints* h = CmdUIHintsRecord(ui);
        if ((h->flags & CMDUIHINT_MININT) && value < h->minInt)
            value = h->minInt;
        if ((h->flags & CMDUIHINT_MAXINT) && value > h->maxInt)
            value = h->maxInt;
        CmdRelease(ui);
    }
    return value;
}

double CmdClampFloat(void* command, void* attributes, int32_t index, double value)
{
    const auto i = static_cast<uint32_t>(index);
    if (const auto* hints = static_cast<const TextHint*>(AttrTable(attributes)->Hints(attributes, i)))
        value = TextHintFloatLimit(value, hints);
    if (void* ui = CmdSysUIHintsAllocate(command, index)) {
        const CmdUIHints* h = CmdUIHintsRecord(ui);
        if ((h->flags & CMDUIHINT_MINFLOAT) && value < h->minFloat)
            value = h->minFloat;
        if ((h->flags & CMDUIHINT_MAXFLOAT) && value > h->maxFloat)
            value = h->maxFloat;
        CmdRelease(ui);
    }
    return value;
}
