// cmds2_container.cpp -- container commands: the container records (one
// per container name: members in joining order, type codes, the port that
// announces new members), CmdDefineContainer, and the "command.container"
// object a container entry spawns, which runs the member that applies now.
//
// Sections: records; choosing the member; command interface; attributes;
// UI hints; object type and records' life; exported.
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <vantor/cmds2notify.h>
#include <vantor/command.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/notify.h>
#include <sollum/texthint.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

// --- Records --------------------------------------------------------------------------------

OrdArray s_records;    // CmdContainerRecord*, by name
Port* s_containerPort; // "commandcontainer.internal"
int s_containerPortKey;

struct ContainerInstance
{
    CmdContainerRecord* record;
    void* running;        // member copy ("command" interface), or null
    void* runningMessage; // its message object, or null
    void* message;
    void* updateNotifier;
    OrdArray clients;
    void* eventClient;
    ExoType* type; // "integer"
    void* state;   // raw integer; -1 flips
    void* second;  // raw integer 0: the toggle value
    int32_t stateSet;
    void* self; // the "command" interface
};

int CompareRecordName(const void* key, const void* element)
{
    return CIstrcmp(static_cast<const char*>(key), static_cast<const CmdContainerRecord*>(element)->name, 1);
}

ContainerInstance* InstanceOf(void* self)
{
    return static_cast<ContainerInstance*>(XObjectPtr(self));
}

int32_t& StateOf(ContainerInstance* c)
{
    return *static_cast<int32_t*>(c->state);
}

// --- Choosing the member ---------------------------------------------------------------------

// The type codes handed to members: the record's codes (ending with 'NULL').
const uint32_t* CachedCodes(CmdContainerRecord* r)
{
    if (!r->cached && r->types.count) {
        r->cached = static_cast<uint32_t*>(StdAlloc(r->types.count * sizeof(uint32_t)));
        r->cachedCount = r->types.count;
        for (uint32_t i = 0; i < r->types.count; ++i)
            r->cached[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r->types.items[i]));
    }
    return r->cached;
}

// The member that applies now, or null (no reference added).
void* Choose(ContainerInstance* c)
{
    CmdContainerRecord* r = c->record;
    if (!r->members.count)
        return nullptr;
    if (!r->types.count)
        return r->members.items[r->members.count - 1];
    const uint32_t* codes = CkptGuard<const uint32_t*>(nullptr, [&] { return CachedCodes(r); });
    if (!codes)
        return nullptr;
    for (uint32_t i = 0; i < r->members.count; ++i) {
        void* m = r->members.items[i];
        if (!ZT_FAILED(CmdTable(m)->Container(m, const_cast<uint32_t*>(codes))))
            return m;
    }
    return nullptr;
}

void DropRunning(ContainerInstance* c)
{
    CmdRelease(c->runningMessage);
    CmdRelease(c->running);
    c->runningMessage = nullptr;
    c->running = nullptr;
}

// --- Command interface -----------------------------------------------------------------------

ZTresult NotImpl(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_Tag(void*, uint16_t*) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult C_Name(void*, const char**) noexcept
{
    return ZTe_NOTIMPL;
}

// Slots 5 to 9: the chosen member's text.
template <ZTresult (*IZtCommandTable::*Slot)(void*, const char**)>
ZTresult C_Text(void* self, const char** out) noexcept
{
    if (out)
        *out = nullptr;
    void* m = Choose(InstanceOf(self));
    return m ? (CmdTable(m)->*Slot)(m, out) : ZTe_NOTIMPL;
}

ZTresult C_TextNotImpl(void*, const char**) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_Icon(void* self, const char** out) noexcept
{
    if (out)
        *out = nullptr;
    void* m = Choose(InstanceOf(self));
    if (!m)
        return ZTe_FAILED;
    const char* icon = nullptr;
    if (!ZT_FAILED(CmdTable(m)->Icon(m, &icon)) && icon) {
        if (out)
            *out = icon;
        return ZTe_OK;
    }
    return CmdTable(m)->Name(m, out);
}

ZTresult C_Flags(void* self, uint32_t* out) noexcept
{
    void* m = Choose(InstanceOf(self));
    if (!m) {
        if (out)
            *out = ZTfCMD_UI;
        return ZTe_OK;
    }
    return CmdTable(m)->Flags(m, out);
}

ZTresult C_Flags32NotImpl(void*, uint32_t*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_SandboxGUID(void*, const ZtGUID**) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_Message(void* self, void** out) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    if (out)
        *out = c->message ? XObjectAddRef(c->message) : nullptr;
    return c->message ? ZTe_OK : ZTe_FAILED;
}

void Disabled(void* message)
{
    MsgObjIDSetCode(message, ZTe_CMD_DISABLED);
    MsgObjIDSetMessage(message, "command.container", "AllContainedDisabled", 0);
}

ZTresult C_Enable(void* self, void* message) noexcept
{
    void* m = Choose(InstanceOf(self));
    if (m)
        return CmdTable(m)->Enable(m, message);
    if (message)
        Disabled(message);
    return ZTe_CMD_DISABLED;
}

ZTresult C_Container(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_Nothing(void*) noexcept
{
    return ZTe_OK;
}

ZTresult C_Execute(void* self, int32_t flags) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    void* m = Choose(c);
    DropRunning(c);
    if (!m) {
        Disabled(c->message);
        return ZTe_CMD_DISABLED;
    }
    void* copy = nullptr;
    if (ZT_FAILED(CmdSysSpawnFromCommandAlt(m, &copy)) || !copy) {
        MsgObjIDSetCode(c->message, ZTe_FAILED);
        MsgObjIDSetMessage(c->message, "command.container", "ErrorSpawningContained", 0);
        return ZTe_FAILED;
    }
    int32_t index = -1;
    void* toggle = nullptr;
    if (!ZT_FAILED(CmdTable(copy)->ToggleArg(copy, &index, &toggle, nullptr, nullptr)) && index >= 0)
        CmdSysSetToggleArgState(copy, c->stateSet ? StateOf(c) : -1); // unreadable states change nothing
    CmdRelease(toggle);
    const ZTresult code = CmdSysExecute(copy, flags & ~0x9);
    c->running = copy;
    c->runningMessage = CommandMessage(copy);
    // The container reports what its member did.
    MsgObjIDSetCode(c->message, code);
    return code;
}

ZTresult C_ToggleArg(void* self, int32_t* index, void** value, int32_t* kind, const char** typeName) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    if (index)
        *index = 0;
    if (value)
        *value = CkptGuard<void*>(nullptr, [&] { return ExoValueToExport(c->type, c->second, 0); });
    if (kind)
        *kind = c->type->code;
    if (typeName)
        *typeName = "integer";
    return ZTe_OK;
}

ZTresult C_ArgFlags(void* self, int32_t index, uint32_t* flags) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (flags)
        *flags = InstanceOf(self)->stateSet ? 0x10003u : 3u;
    return ZTe_OK;
}

void ClearState(ContainerInstance* c)
{
    c->stateSet = 0;
    StateOf(c) = 0;
}

ZTresult C_ArgClear(void* self, int32_t index) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    ClearState(InstanceOf(self));
    return ZTe_OK;
}

ZTresult C_ArgReset(void* self) noexcept
{
    ClearState(InstanceOf(self));
    return ZTe_OK;
}

ZTresult C_ArgText(void*, int32_t, const char**) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult C_ArgOption(void*, int32_t, int32_t, const char**) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult C_ArgIndex(void*, int32_t) noexcept
{
    return ZTe_NOTIMPL;
}
ZTresult C_ArgParse(void*, int32_t, const char*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult C_Copy(void* self, void* other) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    CmdWrapper* w = CmdWrapperOf(other);
    void* inner = w ? w->wrapped : other;
    if (!inner || CmdTable(inner) != CmdTable(self))
        return ZTe_FAILED;
    ContainerInstance* o = InstanceOf(inner);
    DropRunning(c);
    StateOf(c) = StateOf(o);
    *static_cast<int32_t*>(c->second) = *static_cast<int32_t*>(o->second);
    c->stateSet = o->stateSet;
    if (o->running && !ZT_FAILED(CmdSysSpawnFromCommandAlt(o->running, &c->running)))
        c->runningMessage = CommandMessage(c->running);
    void* copy = o->message ? MsgObjIDDuplicate(o->message) : nullptr;
    if (!copy)
        return ZTe_FAILED;
    CmdRelease(c->message);
    c->message = copy;
    return ZTe_OK;
}

ZTresult C_QueryArg(void* self, int32_t index, void* values) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    int32_t state = 0;
    void* m = Choose(InstanceOf(self));
    if (m)
        CmdToggleState(m, &state, nullptr);
    return ArrayTable(values)->AddInt(values, state ? 1 : 0);
}

ZTresult C_AddClient(void* self, int32_t, void* client) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    if (!client)
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        if (!c->updateNotifier) {
            char args[32];
            snprintf(args, sizeof args, "%p", static_cast<void*>(c));
            c->updateNotifier = NotifySysSpawn("notifier.containerUpdate", args);
            if (!c->updateNotifier)
                return ZTe_FAILED;
        }
        OrdAppend(&c->clients, client);
        XObjectAddRef(client);
        NotifierAddClient(c->updateNotifier, client);
        return ZTe_OK;
    });
}

ZTresult C_RemoveClient(void* self, void* client) noexcept
{
    ContainerInstance* c = InstanceOf(self);
    for (uint32_t i = 0; i < c->clients.count; ++i)
        if (c->clients.items[i] == client) {
            NotifierRemoveClient(c->updateNotifier, client);
            OrdRemove(&c->clients, nullptr, i);
            CmdRelease(client);
            return ZTe_OK;
        }
    return ZTe_NOTFOUND;
}

IZtCommandTable s_commandTable = {
    nullptr,
    nullptr,
    nullptr,
    C_Tag,
    C_Name,
    C_Text<&IZtCommandTable::UserName>,
    C_Text<&IZtCommandTable::ButtonName>,
    C_Text<&IZtCommandTable::Desc>,
    C_Text<&IZtCommandTable::Tooltip>,
    C_Text<&IZtCommandTable::Help>,
    C_TextNotImpl,
    C_Icon,
    C_Flags,
    C_Flags32NotImpl,
    C_Flags32NotImpl,
    C_Flags32NotImpl,
    C_SandboxGUID,
    C_Message,
    C_Enable,
    C_Container,
    C_Nothing,
    C_Nothing,
    C_Execute,
    C_ToggleArg,
    C_ArgFlags,
    C_ArgClear,
    C_ArgReset,
    NotImpl,
    C_ArgText,
    C_ArgText,
    C_ArgText,
    C_ArgText,
    C_ArgText,
    C_ArgText,
    C_ArgOption,
    C_ArgOption,
    NotImpl,
    C_ArgIndex,
    C_ArgIndex,
    C_ArgParse,
    C_Copy,
    C_QueryArg,
    C_AddClient,
    C_RemoveClient,
};

// --- Attributes -------------------------------------------------------------------------------

int32_t A_Count(void*) noexcept
{
    return 1;
}

ZTresult A_Name(void*, uint32_t index, const char** name) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (name)
        *name = "state";
    return ZTe_OK;
}

ZTresult A_Lookup(void*, const char* name, uint32_t* index) noexcept
{
    if (!name || strcmp(name, "state") != 0)
        return ZTe_NOTFOUND;
    if (index)
        *index = 0;
    return ZTe_OK;
}

ZTresult A_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (kind)
        *kind = CmdKindOf(InstanceOf(self)->type);
    return ZTe_OK;
}

ZTresult A_TypeName(void*, uint32_t index, const char** name) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (name)
        *name = "integer";
    return ZTe_OK;
}

const void* A_Hints(void*, uint32_t index) noexcept
{
    return index == 0 ? TextHintBoolean() : nullptr;
}

ZTresult A_Value(void* self, uint32_t index, void** out, int32_t writable) noexcept
{
    if (out)
        *out = nullptr;
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    ContainerInstance* c = InstanceOf(self);
    return CkptBoundary([&]() -> ZTresult {
        void* v = ExoValueToExport(c->type, c->state, writable);
        if (!v)
            return ZTe_FAILED;
        if (writable)
            c->stateSet = 1;
        if (out)
            *out = v;
        else
            CmdRelease(v);
        return ZTe_OK;
    });
}

ZTresult A_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (out)
        *out = StateOf(InstanceOf(self));
    return ZTe_OK;
}

ZTresult A_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    ContainerInstance* c = InstanceOf(self);
    StateOf(c) = value;
    c->stateSet = 1;
    return ZTe_OK;
}

ZTresult A_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (out)
        *out = StateOf(InstanceOf(self));
    return ZTe_OK;
}

ZTresult A_SetFlt(void* self, uint32_t index, double value) noexcept
{
    return A_SetInt(self, index, CmdTruncToInt(value));
}

ZTresult A_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    if (!buffer || size < 2)
        return ZTe_FAILED;
    snprintf(buffer, static_cast<size_t>(size), "%d", static_cast<int>(StateOf(InstanceOf(self))));
    return ZTe_OK;
}

ZTresult A_SetString(void* self, uint32_t index, const char* text) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    return A_SetInt(self, index, text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0);
}

IZtAttributesTable s_attributesTable = {nullptr,  nullptr,    nullptr,     A_Count,    A_Name,   A_Lookup,
                                        A_Type,   A_TypeName, A_Hints,     A_Value,    A_GetInt, A_SetInt,
                                        A_GetFlt, A_SetFlt,   A_GetString, A_SetString};

// --- UI hints ----------------------------------------------------------------------------------

ZTresult H_Hints(void*, int32_t index, void* hints) noexcept
{
    if (index != 0)
        return ZTe_OUTOFBOUNDS;
    auto* h = static_cast<IZtUIHints*>(hints);
    return h ? h->table->Class(hints, "boolean") : ZTe_INVALIDARG;
}

ZTresult H_ValueHints(void*, int32_t, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult H_Disable(void*, int32_t, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtUIHelpTable s_uiHelpTable = {nullptr, nullptr, nullptr, H_Hints, H_ValueHints, H_Disable};

// --- Object type and the records' life -------------------------------------------------------------

// The event client's callback: a member's event goes to
// "commandcontainer.internal" with the container as its datum.
void RelayEvent(void* data, uint32_t flags, void*)
{
    if (s_containerPort)
        PortNotify(s_containerPort, &s_containerPortKey, flags, data);
}

// The record announced a new member (event 1).
void RecordEvent(void* user, void*, uint32_t code, void* data)
{
    auto* c = static_cast<ContainerInstance*>(user);
    if (code == 1 && data && c->eventClient)
        CommandNotifyAddClient(data, -1, c->eventClient);
}

void FreeInstance(ContainerInstance* c)
{
    if (c->record && c->record->port)
        PortDetach(c->record->port, c);
    while (c->clients.count) {
        void* client = OrdPop(&c->clients);
        NotifierRemoveClient(c->updateNotifier, client);
        CmdRelease(client);
    }
    OrdFree(&c->clients);
    CmdRelease(c->updateNotifier);
    if (c->eventClient) {
        if (c->record)
            for (uint32_t i = 0; i < c->record->members.count; ++i)
                CommandNotifyRemoveClient(c->record->members.items[i], c->eventClient);
        CmdRelease(c->eventClient);
    }
    DropRunning(c);
    CmdRelease(c->message);
    if (c->state)
        ExoFree(c->type, c->state);
    if (c->second)
        ExoFree(c->type, c->second);
    FreeHeap(c, sizeof(ContainerInstance));
}

void FreeInstanceArm(void* c)
{
    FreeInstance(static_cast<ContainerInstance*>(c));
}

void InstanceReference(void* data, int flag)
{
    if (flag == 0)
        FreeInstance(static_cast<ContainerInstance*>(data));
}

void FreeRecord(CmdContainerRecord* r)
{
    if (r->port)
        PortDestroy(r->port);
    for (uint32_t i = 0; i < r->members.count; ++i)
        CmdRelease(r->members.items[i]);
    OrdFree(&r->members);
    OrdFree(&r->types);
    if (r->cached)
        FreeHeap(r->cached, r->cachedCount * sizeof(uint32_t));
    StringFree(r->name);
    FreeHeap(r, sizeof(CmdContainerRecord));
}

void FreeRecordArm(void* r)
{
    FreeRecord(static_cast<CmdContainerRecord*>(r));
}

} // namespace

void Cmds2ContainerInstall()
{
    if (!XCOMSetPacket("command.container", 0, nullptr, nullptr)) {
        XCOMDefineObject("command.container", InstanceReference);
        XCOMAddInterface("command.container", g_cmdGuids.command, &s_commandTable);
        XCOMAddInterface("command.container", g_cmdGuids.attributes, &s_attributesTable);
        XCOMAddInterface("command.container", g_cmdGuids.uiHelp, &s_uiHelpTable);
    }
}

void CmdContainersStart()
{
    s_containerPort = GlobalPortAcquire("commandcontainer.internal", nullptr, &s_containerPortKey, nullptr);
    if (!s_containerPort)
        CkptRecover(ZTe_OUTOFMEMORY);
}

void CmdContainersStop()
{
    if (s_containerPort)
        PortDestroy(s_containerPort);
    s_containerPort = nullptr;
}

void CmdContainersFree()
{
    while (s_records.count)
        FreeRecord(static_cast<CmdContainerRecord*>(OrdPop(&s_records)));
    OrdFree(&s_records);
}

CmdContainerRecord* CmdContainerRecordFind(const char* name, int create)
{
    const int at = OrdSearch(&s_records, name, CompareRecordName);
    if (at >= 0)
        return OrdAt<CmdContainerRecord>(&s_records, static_cast<uint32_t>(at));
    if (!create)
        return nullptr;
    return CkptInner<CmdContainerRecord*>(nullptr, [&] {
        auto* r = static_cast<CmdContainerRecord*>(StdAlloc(sizeof(CmdContainerRecord)));
        CkptArm1(0, FreeRecordArm, r);
        r->name = StringCopy(name);
        r->port = PortCreate(r, r, nullptr);
        if (!r->port)
            CkptRecover(ZTe_OUTOFMEMORY);
        OrdInsertX(&s_records, r, static_cast<uint32_t>(-(at + 1)));
        return r;
    });
}

void CmdContainerAddMember(CmdContainerRecord* r, void* member)
{
    OrdAppend(&r->members, member);
    PortNotify(r->port, r, 1, member);
}

void CmdContainerAddType(CmdContainerRecord* r, uint32_t code)
{
    for (uint32_t i = 0; i < r->types.count; ++i)
        if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r->types.items[i])) == code)
            return;
    CmdContainerDropCache(r);
    OrdAppend(&r->types, reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

void CmdContainerDropCache(CmdContainerRecord* r)
{
    if (r->cached)
        FreeHeap(r->cached, r->cachedCount * sizeof(uint32_t));
    r->cached = nullptr;
    r->cachedCount = 0;
}

void* CmdContainerCreate(CmdTableEntry* entry)
{
    CmdContainerRecord* r = CmdContainerRecordFind(entry->name, 1);
    auto* c = CkptInner<ContainerInstance*>(nullptr, [&] {
        auto* i = static_cast<ContainerInstance*>(StdAlloc(sizeof(ContainerInstance)));
        CkptArm1(0, FreeInstanceArm, i);
        i->record = r;
        i->type = ExoTypeLookup(0, "integer");
        if (!i->type)
            CkptRecover(ZTe_FAILED);
        i->state = ExoAlloc(i->type);
        i->second = ExoAlloc(i->type);
        StateOf(i) = -1;
        i->message = MsgObjectAllocate();
        if (!i->message)
            CkptRecover(ZTe_OUTOFMEMORY);
        i->eventClient = CommandNotify_CreateClientObject("Command Container", i, RelayEvent);
        if (!i->eventClient)
            CkptRecover(ZTe_OUTOFMEMORY);
        return i;
    });
    void* object = CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, FreeInstanceArm, c);
        return XObjectAllocate("command.container", c, g_cmdGuids.command);
    });
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, CmdReleaseArm, object);
        c->self = object;
        PortAttach(r->port, c, RecordEvent);
        for (uint32_t i = 0; i < r->members.count; ++i)
            CommandNotifyAddClient(r->members.items[i], -1, c->eventClient);
        return object;
    });
}

// --- Exported -------------------------------------------------------------------------------------

void CmdDefineContainer(const char* names, const char* args, CmdContainerFn fn, ...)
{
    CmdDefinition* def = CmdsiCurrentDefinition();
    if (!def)
        return;
    def->container = fn;
    // Five characters a code: four and a blank.
    char codes[CMD_CONTAINER_MAX_CODES * 5 + 1];
    size_t at = 0;
    int count = 0;
    bool dropped = false;
    va_list list;
    va_start(list, fn);
    for (;;) {
        const uint32_t code = va_arg(list, uint32_t);
        if (code == CMD_CONTAINER_END)
            break;
        if (count == CMD_CONTAINER_MAX_CODES) {
            dropped = true;
            continue;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            codes[at++] = static_cast<char>((code >> shift) & 0xFF);
        codes[at++] = ' ';
        ++count;
    }
    va_end(list);
    codes[at] = 0;
    if (dropped)
        DBfail(CMDS2_SOURCE, __LINE__,
               "CmdDefineContainer():", "more than 102 type codes; the first 102 are kept");
    HostAddTag(def->server, "command.container.name", names ? names : "");
    HostAddTag(def->server, "command.container.args", args ? args : "");
    if (count)
        HostAddTag(def->server, "command.container.types", codes);
}

int32_t CmdSysIsContainer(void* command)
{
    CmdWrapper* w = CmdWrapperOf(command);
    return w && w->entry->kind == CMDENTRY_CONTAINER ? 1 : 0;
}
