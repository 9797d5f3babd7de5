// cmdsi_instance.cpp -- "command.internal": the per-use instance of a
// built-in definition, made by the host through the definition's server,
// with its three interfaces (command, IZtAttributes, UI hints), and the
// calls that act on an instance directly (defaults, changes, datatypes).
//
// Sections: records; command interface; attributes; UI hints; object
// types; instance calls.
#include <math.h>
#include <string.h>

#include <vantor/cmdsi.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mathint.h>
#include <sollum/scan.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"
#include "cmdsi_internal.h"

CmdGuids g_cmdGuids;

namespace {

// --- Records --------------------------------------------------------------------------

CmdInstance* RecordOf(void* self)
{
    return static_cast<CmdInstance*>(XObjectPtr(self));
}

void FreeValues(CmdInstance* rec)
{
    for (int32_t i = 0; i < rec->count; ++i) {
        if (rec->values[i])
            ExoFree(rec->types[i], rec->values[i]);
        rec->values[i] = nullptr;
        rec->state[i] = 0;
    }
}

void ReleaseAll(OrdArray* array)
{
    for (uint32_t i = 0; i < array->count; ++i)
        CmdRelease(array->items[i]);
    OrdFree(array);
}

// Frees an instance record and everything it holds.
void FreeRecord(CmdInstance* rec)
{
    if (rec->def && rec->def->instFree && rec->instData)
        rec->def->instFree(rec->instData);
    if (rec->count > 0) {
        FreeValues(rec);
        FreeHeap(rec->types, rec->count * sizeof(ExoType*));
        FreeHeap(rec->values, rec->count * sizeof(void*));
        FreeHeap(rec->state, rec->count * sizeof(uint32_t));
    }
    CmdRelease(rec->message);
    CmdsiDropClients(rec);
    ReleaseAll(&rec->notifiers);
    ReleaseAll(&rec->extraNotifiers);
    OrdFreeAllStrings(&rec->extraNames);
    OrdFreeAllStrings(&rec->extraArgs);
    FreeHeap(rec, sizeof(CmdInstance));
}

void FreeRecordArm(void* rec)
{
    FreeRecord(static_cast<CmdInstance*>(rec));
}

void InstanceReference(void* data, int flag)
{
    if (flag == 0)
        FreeRecord(static_cast<CmdInstance*>(data));
}

void* InstanceContainer(void* data, const ZtGUID* guid)
{
    auto* rec = static_cast<CmdInstance*>(data);
    if (CmdSameGuid(guid, g_cmdGuids.message) && rec->message)
        return XObjectAddRef(rec->message);
    return nullptr;
}

bool BadIndex(const CmdInstance* rec, int32_t index)
{
    return index < 0 || index >= rec->count;
}

// A text slot over one definition function: the function's non-null answer,
// else ZTe_CMD_NOT_AVAILABLE.
ZTresult TextSlot(void* self, const char** out, CmdTextFn CmdDefinition::*field)
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdTextFn fn = RecordOf(self)->def->*field;
        const char* text = fn ? fn(self) : nullptr;
        if (!text)
            return ZTe_CMD_NOT_AVAILABLE;
        if (out)
            *out = text;
        return ZTe_OK;
    });
}

// The value of an argument, allocated when absent.
void* ValueOf(CmdInstance* rec, int32_t index)
{
    if (!rec->values[index])
        rec->values[index] = ExoAlloc(rec->types[index]);
    return rec->values[index];
}

void* RawOf(ExoType* type, void* value)
{
    return reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr));
}

// Stores an integer or a float by the argument's kind (ZTe_FAILED for other
// kinds) and marks the argument set.
ZTresult StoreNumber(CmdInstance* rec, int32_t index, bool isInt, int32_t i, double d)
{
    ExoType* type = rec->types[index];
    if (!type)
        return ZTe_FAILED;
    const int32_t kind = CmdKindOf(type);
    if (kind == EXOKIND_INTEGER) {
        int32_t v = isInt ? i : CmdTruncToInt(d);
        type->modify(type, ValueOf(rec, index), EXOOP_RAW, &v);
    } else if (kind == EXOKIND_FLOAT) {
        double v = isInt ? static_cast<double>(i) : d;
        type->modify(type, ValueOf(rec, index), EXOOP_RAW, &v);
    } else {
        return ZTe_FAILED;
    }
    rec->state[index] |= ZTfCMDARG_VALUESET;
    return ZTe_OK;
}

ZTresult StoreString(CmdInstance* rec, int32_t index, const char* text)
{
    ExoType* type = rec->types[index];
    if (!type || CmdKindOf(type) != EXOKIND_STRING)
        return ZTe_FAILED;
    type->modify(type, ValueOf(rec, index), EXOOP_RAW, const_cast<char*>(text ? text : ""));
    rec->state[index] |= ZTfCMDARG_VALUESET;
    return ZTe_OK;
}

// --- Command interface -----------------------------------------------------------------

ZTresult Cmd_Tag(void*, uint16_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Cmd_Name(void*, const char**) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Cmd_UserName(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::userName);
}

ZTresult Cmd_ButtonName(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::buttonName);
}

ZTresult Cmd_Desc(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::desc);
}

ZTresult Cmd_Tooltip(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::tooltip);
}

ZTresult Cmd_Help(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::help);
}

ZTresult Cmd_Example(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::example);
}

ZTresult Cmd_Icon(void* self, const char** out) noexcept
{
    return TextSlot(self, out, &CmdDefinition::icon);
}

ZTresult Cmd_Flags(void* self, uint32_t* out) noexcept
{
    return CkptBoundary([&] {
        CmdDefinition* def = RecordOf(self)->def;
        const uint32_t flags = def->flagsFn ? def->flagsFn(self) : def->flags;
        if (out)
            *out = flags;
    });
}

ZTresult Cmd_NoFlags(void*, uint32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Cmd_PostExecHints(void* self, uint32_t* out) noexcept
{
    if (out)
        *out = RecordOf(self)->postExecHints;
    return ZTe_OK;
}

ZTresult Cmd_SandboxGUID(void* self, const ZtGUID** out) noexcept
{
    const ZtGUID* guid = RecordOf(self)->def->sandboxGuid;
    if (out)
        *out = guid;
    return guid ? ZTe_OK : ZTe_CMD_SANDBOX_GLOBAL;
}

ZTresult Cmd_Message(void* self, void** out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (!out)
        return ZTe_INVALIDARG;
    *out = rec->message ? XObjectAddRef(rec->message) : nullptr;
    return rec->message ? ZTe_OK : ZTe_FAILED;
}

ZTresult Cmd_Enable(void* self, void* message) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->enable ? def->enable(self, message) : ZTe_OK;
    });
}

ZTresult Cmd_Container(void* self, void* argument) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->container ? def->container(self, argument) : ZTe_OK;
    });
}

ZTresult Cmd_Interact(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->interact ? def->interact(self) : ZTe_OK;
    });
}

ZTresult Cmd_PostInteract(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->interact2 ? def->interact2(self) : ZTe_OK;
    });
}

ZTresult Cmd_Execute(void* self, int32_t flags) noexcept
{
    return CkptBoundary([&] {
        CmdInstance* rec = RecordOf(self);
        rec->postExecHints = 0;
        if (rec->def->execute)
            rec->def->execute(self, flags);
    });
}

ZTresult Cmd_ToggleArg(void* self, int32_t* index, void** value, int32_t* kind,
                       const char** typeName) noexcept
{
    if (value)
        *value = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        CmdDefinition* def = rec->def;
        if (def->toggleIndex < 0 || BadIndex(rec, def->toggleIndex))
            return ZTe_CMD_NOT_AVAILABLE;
        ExoType* type = rec->types[def->toggleIndex];
        if (index)
            *index = def->toggleIndex;
        if (kind)
            *kind = CmdKindOf(type);
        if (typeName)
            *typeName = type->name;
        if (value && def->toggleValue)
            *value = ExoWrapValue(def->toggleType, def->toggleValue, 0);
        return ZTe_OK;
    });
}

ZTresult Cmd_ArgFlags(void* self, int32_t index, uint32_t* out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (BadIndex(rec, index))
        return ZTe_OUTOFBOUNDS;
    uint32_t init = rec->def->args[index].flags;
    if (init > 0xFFFF) {
        CmdsiFail(
            __LINE__,
            "IZtCommand::ICmd_ArgFlags() ERROR:  state flags set for command arguments; only init flags "
            "should be set",
            "");
        init &= 0xFFFF;
    }
    if (out)
        *out = init | rec->state[index];
    return ZTe_OK;
}

ZTresult Cmd_ArgClear(void* self, int32_t index) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (BadIndex(rec, index))
        return ZTe_OUTOFBOUNDS;
    if (!rec->types[index])
        return ZTe_FAILED;
    if (rec->values[index])
        ExoFree(rec->types[index], rec->values[index]);
    rec->values[index] = nullptr;
    rec->state[index] = 0;
    return ZTe_OK;
}

ZTresult Cmd_ArgResetAll(void* self) noexcept
{
    return CkptBoundary([&] {
        CmdInstance* rec = RecordOf(self);
        FreeValues(rec);
        if (rec->def->argDefaults)
            rec->def->argDefaults(rec);
    });
}

ZTresult Cmd_UpdateDatatypes(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->datatype ? def->datatype(self) : ZTe_NOTIMPL;
    });
}

ZTresult Cmd_ArgText(void*, int32_t, const char** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult OptionText(void* self, int32_t index, int32_t option, const char** out, CmdOptionTextFn fn)
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        const char* text = fn ? fn(self, index, option) : nullptr;
        if (!text)
            return ZTe_CMD_NOT_AVAILABLE;
        if (out)
            *out = text;
        return ZTe_OK;
    });
}

ZTresult Cmd_ArgOptionUserName(void* self, int32_t index, int32_t option, const char** out) noexcept
{
    return OptionText(self, index, option, out, RecordOf(self)->def->optionUserName);
}

ZTresult Cmd_ArgOptionDesc(void* self, int32_t index, int32_t option, const char** out) noexcept
{
    return OptionText(self, index, option, out, RecordOf(self)->def->optionDesc);
}

ZTresult Cmd_ArgSetup(void* self) noexcept
{
    return CkptBoundary([&] {
        CmdDefinition* def = RecordOf(self)->def;
        if (def->argSetup)
            def->argSetup(self);
    });
}

ZTresult Cmd_ArgChanged(void* self, int32_t index) noexcept
{
    return CkptBoundary([&] {
        CmdDefinition* def = RecordOf(self)->def;
        if (def->argChanged)
            def->argChanged(self, index);
    });
}

ZTresult Cmd_ArgEnable(void* self, int32_t index) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        if (!def->argEnable)
            return ZTe_NOTIMPL;
        return def->argEnable(self, index) ? ZTe_OK : ZTe_CMD_DISABLED;
    });
}

ZTresult Cmd_ArgParse(void* self, int32_t index, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdDefinition* def = RecordOf(self)->def;
        return def->argParse ? def->argParse(self, index, text) : ZTe_NOTIMPL;
    });
}

// Takes the other instance's types, values and state, then its instance
// data through the definition's copy function.
ZTresult Cmd_Copy(void* self, void* other) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        CmdInstance* src = CmdsiInstanceOf(other);
        if (!src || src == rec || src->def != rec->def || src->count != rec->count)
            return ZTe_NOTIMPL;
        FreeValues(rec);
        for (int32_t i = 0; i < rec->count; ++i) {
            rec->types[i] = src->types[i];
            if (src->values[i]) {
                void* value = ValueOf(rec, i);
                rec->types[i]->modify(rec->types[i], value, EXOOP_COPY, src->values[i]);
            }
            rec->state[i] = src->state[i];
        }
        if (rec->def->instCopy)
            rec->def->instCopy(rec->instData, src->instData);
        return ZTe_OK;
    });
}

ZTresult Cmd_Query(void* self, int32_t index, void* values) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (BadIndex(rec, index))
            return ZTe_OUTOFBOUNDS;
        return rec->def->query ? rec->def->query(self, index, values) : ZTe_NOTIMPL;
    });
}

ZTresult Cmd_NotifyAddClient(void* self, int32_t index, void* client) noexcept
{
    return CmdsiAttachClient(RecordOf(self), index, client);
}

ZTresult Cmd_NotifyRemoveClient(void* self, void* client) noexcept
{
    return CmdsiDetachClient(RecordOf(self), client);
}

IZtCommandTable s_commandTable = {
    nullptr,
    nullptr,
    nullptr,
    Cmd_Tag,
    Cmd_Name,
    Cmd_UserName,
    Cmd_ButtonName,
    Cmd_Desc,
    Cmd_Tooltip,
    Cmd_Help,
    Cmd_Example,
    Cmd_Icon,
    Cmd_Flags,
    Cmd_NoFlags,
    Cmd_NoFlags,
    Cmd_PostExecHints,
    Cmd_SandboxGUID,
    Cmd_Message,
    Cmd_Enable,
    Cmd_Container,
    Cmd_Interact,
    Cmd_PostInteract,
    Cmd_Execute,
    Cmd_ToggleArg,
    Cmd_ArgFlags,
    Cmd_ArgClear,
    Cmd_ArgResetAll,
    Cmd_UpdateDatatypes,
    Cmd_ArgText,
    Cmd_ArgText,
    Cmd_ArgText,
    Cmd_ArgText,
    Cmd_ArgText,
    Cmd_ArgText,
    Cmd_ArgOptionUserName,
    Cmd_ArgOptionDesc,
    Cmd_ArgSetup,
    Cmd_ArgChanged,
    Cmd_ArgEnable,
    Cmd_ArgParse,
    Cmd_Copy,
    Cmd_Query,
    Cmd_NotifyAddClient,
    Cmd_NotifyRemoveClient,
};

// --- Attributes ---------------------------------------------------------------------------

int32_t Attr_Count(void* self) noexcept
{
    return RecordOf(self)->count;
}

ZTresult Attr_Name(void* self, uint32_t index, const char** out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    if (out)
        *out = rec->def->args[index].name;
    return ZTe_OK;
}

ZTresult Attr_Lookup(void* self, const char* name, uint32_t* out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    for (int32_t i = 0; name && i < rec->count; ++i) {
        if (CIstrcmp(rec->def->args[i].name, name, 1) == 0) {
            if (out)
                *out = static_cast<uint32_t>(i);
            return ZTe_OK;
        }
    }
    if (out)
        *out = static_cast<uint32_t>(-1);
    return ZTe_NOTFOUND;
}

ZTresult Attr_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    if (kind)
        *kind = CmdKindOf(rec->types[index]);
    return ZTe_OK;
}

ZTresult Attr_TypeName(void* self, uint32_t index, const char** out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    if (out)
        *out = rec->types[index]->name;
    return ZTe_OK;
}

const void* Attr_Hints(void* self, uint32_t index) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return nullptr;
    const CmdArgDef& arg = rec->def->args[index];
    const TextHint* hints = arg.hints;
    if ((arg.flags & ZTfCMDARG_DYNAMICHINTS) && rec->def->textHints) {
        void* command = rec->self;
        const TextHint* dynamic = CkptGuard<const TextHint*>(
            nullptr, [&] { return rec->def->textHints(command, static_cast<int32_t>(index)); });
        if (dynamic)
            hints = dynamic;
    }
    return hints;
}

ZTresult Attr_Value(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (index >= static_cast<uint32_t>(rec->count))
            return ZTe_OUTOFBOUNDS;
        void* value = ValueOf(rec, static_cast<int32_t>(index));
        void* object = ExoWrapValue(rec->types[index], value, writable ? EXOWRAP_WRITABLE : 0);
        if (!object)
            return ZTe_FAILED;
        if (writable)
            rec->state[index] |= ZTfCMDARG_VALUESET;
        if (out)
            *out = object;
        else
            XObjectRelease(object);
        return ZTe_OK;
    });
}

ZTresult Attr_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    int32_t v = 0;
    ExoType* type = rec->types[index];
    void* value = rec->values[index];
    const int32_t kind = CmdKindOf(type);
    if (kind != EXOKIND_INTEGER && kind != EXOKIND_FLOAT)
        return ZTe_INVALIDARG;
    if (value)
        v = kind == EXOKIND_INTEGER ? *static_cast<int32_t*>(RawOf(type, value))
                                    : CmdRoundToInt(*static_cast<double*>(RawOf(type, value)));
    if (out)
        *out = v;
    return ZTe_OK;
}

ZTresult Attr_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (index >= static_cast<uint32_t>(rec->count))
            return ZTe_OUTOFBOUNDS;
        return StoreNumber(rec, static_cast<int32_t>(index), true, value, 0.0);
    });
}

ZTresult Attr_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    double v = 0.0;
    ExoType* type = rec->types[index];
    void* value = rec->values[index];
    const int32_t kind = CmdKindOf(type);
    if (kind != EXOKIND_INTEGER && kind != EXOKIND_FLOAT)
        return ZTe_INVALIDARG;
    if (value)
        v = kind == EXOKIND_INTEGER ? *static_cast<int32_t*>(RawOf(type, value))
                                    : *static_cast<double*>(RawOf(type, value));
    if (out)
        *out = v;
    return ZTe_OK;
}

ZTresult Attr_SetFlt(void* self, uint32_t index, double value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (index >= static_cast<uint32_t>(rec->count))
            return ZTe_OUTOFBOUNDS;
        return StoreNumber(rec, static_cast<int32_t>(index), false, 0, value);
    });
}

ZTresult Attr_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    CmdInstance* rec = RecordOf(self);
    if (index >= static_cast<uint32_t>(rec->count))
        return ZTe_OUTOFBOUNDS;
    if (!buffer || size < 1)
        return ZTe_INVALIDARG;
    buffer[0] = 0;
    if (void* value = rec->values[index]) {
        ExoType* type = rec->types[index];
        ExoTextBuf text = {buffer, size};
        return CkptBoundary([&] { type->query(type, value, EXOOP_RAWTEXT, &text); });
    }
    return ZTe_OK;
}

ZTresult Attr_SetString(void* self, uint32_t index, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (index >= static_cast<uint32_t>(rec->count))
            return ZTe_OUTOFBOUNDS;
        return StoreString(rec, static_cast<int32_t>(index), text);
    });
}

IZtAttributesTable s_attributesTable = {
    nullptr,     nullptr,       nullptr,        Attr_Count,     Attr_Name,   Attr_Lookup,
    Attr_Type,   Attr_TypeName, Attr_Hints,     Attr_Value,     Attr_GetInt, Attr_SetInt,
    Attr_GetFlt, Attr_SetFlt,   Attr_GetString, Attr_SetString,
};

// --- UI hints -------------------------------------------------------------------------------

ZTresult Help_Hints(void* self, int32_t index, void* hints) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (BadIndex(rec, index))
            return ZTe_OUTOFBOUNDS;
        return rec->def->uiHints ? rec->def->uiHints(rec->self, index, hints) : ZTe_OK;
    });
}

ZTresult Help_ValueHints(void* self, int32_t index, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        CmdInstance* rec = RecordOf(self);
        if (CmdArgUI* ui = CmdDefArgUI(rec->def, index))
            return CmdUIValueHintsAllocateErr(ui, rec->self, out);
        void* hints = rec->def->uiValueHints ? rec->def->uiValueHints(rec->self, index) : nullptr;
        if (!hints)
            return ZTe_NOTFOUND;
        if (out)
            *out = hints;
        else
            CmdRelease(hints);
        return ZTe_OK;
    });
}

ZTresult Help_DisableMessage(void*, int32_t, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtUIHelpTable s_uiHelpTable = {nullptr, nullptr, nullptr, Help_Hints, Help_ValueHints, Help_DisableMessage};

} // namespace

// --- Object types -------------------------------------------------------------------------------

void CmdsiObjectsInstall()
{
    if (!XCOMSetPacket("command.internal", 0, nullptr, nullptr)) {
        XCOMDefineObject("command.internal", InstanceReference);
        XCOMSetContainer("command.internal", InstanceContainer);
        XCOMAddInterface("command.internal", g_cmdGuids.command, &s_commandTable);
        XCOMAddInterface("command.internal", g_cmdGuids.attributes, &s_attributesTable);
        XCOMAddInterface("command.internal", g_cmdGuids.uiHelp, &s_uiHelpTable);
    }
}

void* CmdsiCreate(void* definition)
{
    auto* def = static_cast<CmdDefinition*>(definition);
    // The record, freed by this frame when a later step fails.
    CmdInstance* rec = CkptInner<CmdInstance*>(nullptr, [&]() -> CmdInstance* {
        auto* r = static_cast<CmdInstance*>(StdAlloc(sizeof(CmdInstance)));
        CkptArm1(0, FreeRecordArm, r);
        r->def = def;
        r->message = MsgObjectAllocate();
        if (!r->message)
            CkptRecover(ZTe_OUTOFMEMORY);
        const int32_t count = CmdDefArgCount(def->args);
        if (count > 0) {
            r->types = static_cast<ExoType**>(StdAlloc(count * sizeof(ExoType*)));
            r->values = static_cast<void**>(StdAlloc(count * sizeof(void*)));
            r->state = static_cast<uint32_t*>(StdAlloc(count * sizeof(uint32_t)));
            r->count = count;
        }
        for (int32_t i = 0; i < count; ++i) {
            r->types[i] = def->args[i].type ? ExoTypeLookup(0, def->args[i].type) : nullptr;
            if (!r->types[i]) {
                FreeRecord(r); // reported by the caller as a failed spawn
                return nullptr;
            }
        }
        if (def->argDefaults)
            def->argDefaults(r);
        return r;
    });
    if (!rec)
        return nullptr;
    void* object = CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, FreeRecordArm, rec);
        return XObjectAllocate("command.internal", rec, g_cmdGuids.command);
    });
    if (!object)
        return nullptr;
    // From here the record belongs to the object.
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, CmdReleaseArm, object);
        rec->self = object;
        if (def->instInit)
            rec->instData = def->instInit(object);
        return object;
    });
}

CmdInstance* CmdsiInstanceOf(void* command)
{
    if (!command)
        return nullptr;
    const void* table = static_cast<const ZtEntry*>(command)->table;
    if (table == &s_commandTable || table == &s_attributesTable || table == &s_uiHelpTable)
        return RecordOf(command);
    if (CmdWrapper* w = CmdWrapperOf(command))
        return w->wrapped ? CmdsiInstanceOf(w->wrapped) : nullptr;
    return nullptr;
}

int32_t CmdKindOf(ExoType* type)
{
    return type ? static_cast<int32_t>(type->query(type, nullptr, EXOOP_KIND, nullptr)) : EXOKIND_OTHER;
}

void* CmdQueryIfc(void* ifc, const ZtGUID* guid)
{
    if (!ifc || !guid)
        return nullptr;
    void* out = nullptr;
    const auto* unknown = static_cast<IZtUnknown*>(ifc);
    if (unknown->table->Query(ifc, guid, &out) != ZTe_OK)
        return nullptr;
    return out;
}

void CmdRelease(void* ifc)
{
    if (ifc)
        static_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

void CmdReleaseArm(void* ifc)
{
    CmdRelease(ifc);
}

int32_t CmdRoundToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(lround(x));
}

int32_t CmdTruncToInt(double x)
{
    return UmathTruncate(x);
}

void CmdFreeValueArm(void* type, void* value)
{
    ExoFree(static_cast<ExoType*>(type), value);
}

void CmdsiFail(int line, const char* text1, const char* text2)
{
    DBfail(CMDSI_SOURCE, line, text1, text2);
}

// --- Instance calls ----------------------------------------------------------------------------

void* CommandDefData(void* command)
{
    CmdInstance* rec = CmdsiInstanceOf(command);
    return rec ? rec->def->defData : nullptr;
}

void* CommandInstData(void* command)
{
    CmdInstance* rec = CmdsiInstanceOf(command);
    return rec ? rec->instData : nullptr;
}

void CommandSetPostExecHints(void* command, uint32_t hints)
{
    if (CmdInstance* rec = CmdsiInstanceOf(command))
        rec->postExecHints = hints;
}

namespace {

// Stores a raw value by the argument's base kind through the setters
// (which mark it set); other kinds are copied through value objects. A
// failing copy raises into the caller's frame. False when refused.
bool StoreDefault(CmdInstance* rec, int32_t index, const void* raw)
{
    if (!rec || BadIndex(rec, index))
        return false;
    const CmdArgDef* args = rec->def->args;
    if (args[index].flags & ZTfCMDARG_REQFORVARIABLE) {
        CmdsiFail(__LINE__,
                  "CommandArgDefaultTo() Error:  Default values are not supported for ReqForVariable args.",
                  "");
        return false;
    }
    for (int32_t i = 0; i < rec->count; ++i) {
        if ((args[i].flags & ZTfCMDARG_REQFORVARIABLE) && !(rec->state[i] & ZTfCMDARG_VALUESET)) {
            CmdsiFail(__LINE__, "CommandArgDefaultTo() Error:  All ReqForVariable args must be set first.",
                      "");
            return false;
        }
    }
    CkptInnerVoid([&] {
        ExoType* type = rec->types[index];
        switch (CmdKindOf(type)) {
        case EXOKIND_INTEGER:
            CkptRecover(StoreNumber(rec, index, true, *static_cast<const int32_t*>(raw), 0.0));
            break;
        case EXOKIND_FLOAT:
            CkptRecover(StoreNumber(rec, index, false, 0, *static_cast<const double*>(raw)));
            break;
        case EXOKIND_STRING:
            CkptRecover(StoreString(rec, index, static_cast<const char*>(raw)));
            break;
        default: {
            void* temp = ExoAlloc(type);
            CkptArm2(1, CmdFreeValueArm, type, temp);
            type->modify(type, temp, EXOOP_RAW, const_cast<void*>(raw));
            void* source = ExoWrapValue(type, temp, 0);
            CkptArm1(1, CmdReleaseArm, source);
            void* target = ExoWrapValue(type, ValueOf(rec, index), EXOWRAP_WRITABLE);
            CkptArm1(1, CmdReleaseArm, target);
            CkptRecover(ValueTable(target)->Copy(target, source));
            break;
        }
        }
    });
    return true;
}

} // namespace

void CommandArgDefaultTo(CmdInstance* instance, int32_t index, const void* raw)
{
    if (StoreDefault(instance, index, raw))
        instance->state[index] = 0; // present, but not set by anyone
}

void CommandArgChangeTo(void* command, int32_t index, const void* raw)
{
    CmdInstance* rec = CmdsiInstanceOf(command);
    if (StoreDefault(rec, index, raw))
        rec->state[index] = ZTfCMDARG_CHANGED;
}

void CommandArgSetDatatype(void* command, int32_t index, int32_t code, const char* typeName)
{
    CmdInstance* rec = CmdsiInstanceOf(command);
    if (!rec || BadIndex(rec, index))
        return;
    ExoType* type = ExoTypeLookup(code, typeName);
    if (!type)
        return;
    ExoType* old = rec->types[index];
    if (old && strcmp(old->name, type->name) == 0)
        return;
    if (rec->values[index])
        ExoFree(old, rec->values[index]);
    rec->values[index] = nullptr;
    rec->state[index] = 0;
    rec->types[index] = type;
}
