/*
 * command_guest.c -- a plug-in module written in C that uses command
 * objects. It links against no engine library: every call goes through a
 * table slot of <ztcommand.h> or <ztcom.h>.
 */
#include <stddef.h>

#include <ztsdk.h>

#include "command_guest.h"

#define GUEST_API __attribute__((visibility("default")))

static const ZtGUID* s_attributes;
static const ZtGUID* s_uiHelp;

static const IZtCommandTable* Cmd(void* command)
{
    return ((const IZtCommand*)command)->table;
}

static ZTresult Text(void* command, int slot, const char** out)
{
    const IZtCommandTable* t = Cmd(command);
    switch (slot) {
    case 4:
        return t->Name(command, out);
    case 5:
        return t->UserName(command, out);
    case 6:
        return t->ButtonName(command, out);
    case 7:
        return t->Desc(command, out);
    case 8:
        return t->Tooltip(command, out);
    case 9:
        return t->Help(command, out);
    case 10:
        return t->Example(command, out);
    case 11:
        return t->Icon(command, out);
    default:
        return ZTe_INVALIDARG;
    }
}

static ZTresult Word(void* command, int slot, uint32_t* out)
{
    const IZtCommandTable* t = Cmd(command);
    switch (slot) {
    case 12:
        return t->Flags(command, out);
    case 13:
        return t->PostExecFlags(command, out);
    case 14:
        return t->PostExecBehaviorFlags(command, out);
    case 15:
        return t->PostExecHints(command, out);
    default:
        return ZTe_INVALIDARG;
    }
}

static ZTresult Tag(void* command, uint16_t* out)
{
    return Cmd(command)->Tag(command, out);
}

static ZTresult Sandbox(void* command, const ZtGUID** out)
{
    return Cmd(command)->SandboxGUID(command, out);
}

static ZTresult Message(void* command, void** out)
{
    return Cmd(command)->Message(command, out);
}

static ZTresult Enable(void* command, void* message)
{
    return Cmd(command)->Enable(command, message);
}

static ZTresult Execute(void* command, int32_t flags)
{
    return Cmd(command)->Execute(command, flags);
}

static ZTresult Toggle(void* command, int32_t* index, void** value, int32_t* kind, const char** type)
{
    return Cmd(command)->ToggleArg(command, index, value, kind, type);
}

static ZTresult ArgFlags(void* command, int32_t index, uint32_t* out)
{
    return Cmd(command)->ArgFlags(command, index, out);
}

static ZTresult ArgClear(void* command, int32_t index)
{
    return Cmd(command)->ArgClear(command, index);
}

static ZTresult ResetAll(void* command)
{
    return Cmd(command)->ArgResetAll(command);
}

static ZTresult UpdateDatatypes(void* command)
{
    return Cmd(command)->UpdateDatatypes(command);
}

static ZTresult ArgText(void* command, int slot, int32_t index, const char** out)
{
    const IZtCommandTable* t = Cmd(command);
    switch (slot) {
    case 28:
        return t->ArgUserName(command, index, out);
    case 29:
        return t->ArgDesc(command, index, out);
    case 30:
        return t->ArgExample(command, index, out);
    case 31:
        return t->ArgType(command, index, out);
    case 32:
        return t->ArgTypeUserName(command, index, out);
    case 33:
        return t->ArgTypeDesc(command, index, out);
    default:
        return ZTe_INVALIDARG;
    }
}

static ZTresult OptionText(void* command, int slot, int32_t index, int32_t option, const char** out)
{
    const IZtCommandTable* t = Cmd(command);
    if (slot == 34)
        return t->ArgOptionUserName(command, index, option, out);
    if (slot == 35)
        return t->ArgOptionDesc(command, index, option, out);
    return ZTe_INVALIDARG;
}

static ZTresult Copy(void* command, void* other)
{
    return Cmd(command)->Copy(command, other);
}

static ZTresult Query(void* command, int32_t index, void* values)
{
    return Cmd(command)->QueryArg(command, index, values);
}

/* The command's IZtAttributes (one reference), or null. */
static IZtAttributes* Attributes(void* command)
{
    void* out = NULL;
    if (Cmd(command)->Query(command, s_attributes, &out) != ZTe_OK)
        return NULL;
    return (IZtAttributes*)out;
}

static int32_t AttrCount(void* command)
{
    IZtAttributes* a = Attributes(command);
    int32_t n;
    if (!a)
        return -1;
    n = a->table->Count(a);
    a->table->Release(a);
    return n;
}

static ZTresult AttrGetInt(void* command, uint32_t index, int32_t* out)
{
    IZtAttributes* a = Attributes(command);
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->GetInt(a, index, out);
    a->table->Release(a);
    return code;
}

static ZTresult AttrSetInt(void* command, uint32_t index, int32_t value)
{
    IZtAttributes* a = Attributes(command);
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->SetInt(a, index, value);
    a->table->Release(a);
    return code;
}

static ZTresult AttrGetFlt(void* command, uint32_t index, double* out)
{
    IZtAttributes* a = Attributes(command);
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->GetFlt(a, index, out);
    a->table->Release(a);
    return code;
}

static ZTresult AttrSetFlt(void* command, uint32_t index, double value)
{
    IZtAttributes* a = Attributes(command);
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->SetFlt(a, index, value);
    a->table->Release(a);
    return code;
}

static ZTresult AttrSetString(void* command, uint32_t index, const char* text)
{
    IZtAttributes* a = Attributes(command);
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->SetString(a, index, text);
    a->table->Release(a);
    return code;
}

static ZTresult AttrValue(void* command, uint32_t index, int32_t writable)
{
    IZtAttributes* a = Attributes(command);
    void* value = NULL;
    ZTresult code;
    if (!a)
        return ZTe_NOINTERFACE;
    code = a->table->Value(a, index, &value, writable);
    if (value)
        ((IZtValue*)value)->table->Release(value);
    a->table->Release(a);
    return code;
}

static ZTresult ArrayKind(void* values, int32_t* kind)
{
    return ((IZtValueArray*)values)->table->Type(values, kind);
}

static ZTresult ArrayAddInt(void* values, int32_t value)
{
    return ((IZtValueArray*)values)->table->AddInt(values, value);
}

static ZTresult ArrayAddString(void* values, const char* text)
{
    return ((IZtValueArray*)values)->table->AddString(values, text);
}

static int32_t ArrayCount(void* values)
{
    return ((IZtValueArray*)values)->table->Count(values);
}

static ZTresult UIHints(void* command, int32_t index, void* hints)
{
    void* help = NULL;
    ZTresult code;
    if (Cmd(command)->Query(command, s_uiHelp, &help) != ZTe_OK || !help)
        return ZTe_NOINTERFACE;
    code = ((IZtUIHelp*)help)->table->Hints(help, index, hints);
    ((IZtUIHelp*)help)->table->Release(help);
    return code;
}

static const GuestCommandCalls s_calls = {
    Text,          Word,      Tag,       Sandbox,     Message,         Enable,     Execute,
    Toggle,        ArgFlags,  ArgClear,  ResetAll,    UpdateDatatypes, ArgText,    OptionText,
    Copy,          Query,     AttrCount, AttrGetInt,  AttrSetInt,      AttrGetFlt, AttrSetFlt,
    AttrSetString, AttrValue, ArrayKind, ArrayAddInt, ArrayAddString,  ArrayCount, UIHints,
};

GUEST_API const GuestCommandCalls* GuestCommandTable(const ZtGUID* attributes, const ZtGUID* uiHelp);

GUEST_API const GuestCommandCalls* GuestCommandTable(const ZtGUID* attributes, const ZtGUID* uiHelp)
{
    s_attributes = attributes;
    s_uiHelp = uiHelp;
    return &s_calls;
}
