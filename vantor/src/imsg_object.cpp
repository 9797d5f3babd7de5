// imsg_object.cpp -- message objects: the "message.internal" type and its
// "message" interface, and the exported MsgObj functions that reach any
// object's "message" interface.
#include <stdio.h>
#include <string.h>

#include <string>

#include <vantor/imsg.h>
#include <vantor/imsgobject.h>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

namespace {

MsgRecord* Record(void* self)
{
    return static_cast<MsgRecord*>(XObjectPtr(self));
}

void FreeText(char** slot)
{
    StringFree(*slot);
    *slot = nullptr;
}

void FreeRecord(void* data)
{
    auto* r = static_cast<MsgRecord*>(data);
    FreeText(&r->text);
    FreeText(&r->table);
    FreeText(&r->key);
}

// Fills the first "%N" of the text (a doubled percent sign starts none).
ZTresult SetArgument(void* self, int32_t argument, const char* value)
{
    MsgRecord* r = Record(self);
    if (!r || !r->text || argument < 0 || argument > 9)
        return ZTe_FAILED;
    const char digit = static_cast<char>('0' + argument);
    const char* p = r->text;
    while (*p) {
        if (p[0] == '%' && p[1] == '%') {
            p += 2;
            continue;
        }
        if (p[0] == '%' && p[1] == digit)
            break;
        int code = 0;
        const char* next = LingraPullChar(p, &code, nullptr);
        p = next && next > p ? next : p + 1;
    }
    if (!*p)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        const std::string text = std::string(static_cast<const char*>(r->text), p) + value + (p + 2);
        StringSwap(&r->text, text.c_str());
        return ZTe_OK;
    });
}

// --- The "message" interface ----------------------------------------------------------

ZTresult Msg_Code(void* self) noexcept
{
    MsgRecord* r = Record(self);
    return r ? r->code : ZTe_FAILED;
}

ZTresult Msg_SetCode(void* self, ZTresult code) noexcept
{
    if (MsgRecord* r = Record(self))
        r->code = code;
    return ZTe_OK;
}

ZTresult Msg_SetMessage(void* self, const char* table, const char* key, uint32_t number) noexcept
{
    MsgRecord* r = Record(self);
    if (!r)
        return ZTe_FAILED;
    FreeText(&r->text);
    FreeText(&r->table);
    FreeText(&r->key);
    return CkptBoundary([&] {
        MsgTable* t = MsgTableFind(table, nullptr);
        if (!t)
            return ZTe_FAILED;
        char number_key[16];
        if (!key)
            key = ImsgNumberKey(number_key, number);
        std::string text;
        ImsgAppendConverted(text, MsgTableMessage(t, key));
        r->text = StringCopy(text.c_str());
        r->table = StringCopy(t->name);
        r->key = StringCopy(key);
        return ZTe_OK;
    });
}

ZTresult Msg_SetArgumentInt(void* self, int32_t argument, int32_t value) noexcept
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return SetArgument(self, argument, text);
}

ZTresult Msg_SetArgumentFloat(void* self, int32_t argument, double value) noexcept
{
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return SetArgument(self, argument, text);
}

ZTresult Msg_SetArgumentString(void* self, int32_t argument, const char* text) noexcept
{
    return SetArgument(self, argument, text ? text : "");
}

ZTresult Msg_SetArgumentObject(void* self, int32_t argument, void* object) noexcept
{
    if (!object)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        void* text = XObjectQuery(object, GUIDLookup(ZT_GUID_VALUETEXT));
        if (!text)
            return ZTe_FAILED;
        CkptArm1(1, ImsgReleaseArm, text);
        char buffer[512] = {};
        const ZTresult code = static_cast<IZtValueText*>(text)->table->Encode(text, buffer, sizeof buffer);
        if (ZT_FAILED(code))
            return code;
        buffer[sizeof buffer - 1] = '\0';
        return SetArgument(self, argument, buffer);
    });
}

ZTresult Msg_Reset(void* self) noexcept
{
    if (MsgRecord* r = Record(self)) {
        r->code = ZTe_OK;
        FreeText(&r->text);
    }
    return ZTe_OK;
}

ZTresult Msg_Table(void* self, const char** out) noexcept
{
    MsgRecord* r = Record(self);
    *out = r ? r->table : nullptr;
    return *out ? ZTe_OK : ZTe_FAILED;
}

ZTresult Msg_Key(void* self, const char** out) noexcept
{
    MsgRecord* r = Record(self);
    *out = r ? r->key : nullptr;
    return *out ? ZTe_OK : ZTe_FAILED;
}

IZtMessageTable s_messageTable = {
    nullptr,
    nullptr,
    nullptr,
    Msg_Code,
    Msg_SetCode,
    Msg_SetMessage,
    Msg_SetArgumentInt,
    Msg_SetArgumentFloat,
    Msg_SetArgumentString,
    Msg_SetArgumentObject,
    Msg_Reset,
    Msg_Table,
    Msg_Key,
};

// --- Reaching an object's "message" interface ---------------------------------------

const IZtMessageTable* TableOf(void* message)
{
    return static_cast<IZtMessage*>(message)->table;
}

// Calls fn(message interface) inside one frame: the object's interface is
// asked for and released again; an object without one answers none.
template <class Fn>
ZTresult ViaObject(void* object, Fn&& fn)
{
    if (!object || !g_imsg.messageGuid)
        return ZTe_NOINTERFACE;
    return CkptBoundary([&]() -> ZTresult {
        void* message = XObjectQuery(object, g_imsg.messageGuid);
        if (!message)
            return ZTe_NOINTERFACE;
        CkptArm1(1, ImsgReleaseArm, message);
        return fn(message);
    });
}

// The same for functions that answer a text or an object (null for none).
template <class T, class Fn>
T* ViaObjectPtr(void* object, Fn&& fn)
{
    T* out = nullptr;
    ViaObject(object, [&](void* message) {
        out = fn(message);
        return ZTe_OK;
    });
    return out;
}

} // namespace

// --- Shared with the service ----------------------------------------------------------

MsgRecord* ImsgRecordOf(void* message)
{
    if (!message || TableOf(message) != &s_messageTable)
        return nullptr;
    return Record(message);
}

void ImsgReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void* ImsgNewMessage(void* master)
{
    if (!g_imsg.messageGuid)
        CkptRecover(ZTe_STARTUP);
    MsgRecord zero{};
    return master ? XObjectSubAllocate("message.internal", &zero, master, g_imsg.messageGuid)
                  : XObjectAllocate("message.internal", &zero, g_imsg.messageGuid);
}

void* ImsgDuplicate(const MsgRecord* record)
{
    void* copy = ImsgNewMessage(nullptr);
    CkptArm1(0, ImsgReleaseArm, copy);
    MsgRecord* r = Record(copy);
    r->code = record->code;
    if (record->text)
        r->text = StringCopy(record->text);
    return copy;
}

void ImsgObjectsInstall()
{
    // The object model keeps its types until its last stop: a restart of
    // this module alone finds them defined.
    if (XCOMSetPacket("message.internal", sizeof(MsgRecord), nullptr, FreeRecord))
        return;
    if (!XCOMDefineObject("message.internal", nullptr)
        || !XCOMSetPacket("message.internal", sizeof(MsgRecord), nullptr, FreeRecord)
        || !XCOMAddInterface("message.internal", g_imsg.messageGuid, &s_messageTable))
        CkptRecover(ZTe_STARTUP);
    ImsgServiceInstall();
}

// --- Exported functions ------------------------------------------------------------------

void* MsgObjectAllocate(void)
{
    return ImsgGuard<void*>(nullptr, [] { return ImsgNewMessage(nullptr); });
}

void* MsgObjectSubAllocate(void* master)
{
    return ImsgGuard<void*>(nullptr, [&] { return ImsgNewMessage(master); });
}

ZTresult MsgObjIDCode(void* message)
{
    return message ? TableOf(message)->Code(message) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetCode(void* message, ZTresult code)
{
    return message ? TableOf(message)->SetCode(message, code) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetMessage(void* message, const char* table, const char* key, uint32_t number)
{
    return message ? TableOf(message)->SetMessage(message, table, key, number) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetArgumentInt(void* message, int32_t argument, int32_t value)
{
    return message ? TableOf(message)->SetArgumentInt(message, argument, value) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetArgumentFloat(void* message, int32_t argument, double value)
{
    return message ? TableOf(message)->SetArgumentFloat(message, argument, value) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetArgumentString(void* message, int32_t argument, const char* text)
{
    return message ? TableOf(message)->SetArgumentString(message, argument, text) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDSetArgumentObject(void* message, int32_t argument, void* value)
{
    return message ? TableOf(message)->SetArgumentObject(message, argument, value) : ZTe_NOINTERFACE;
}

ZTresult MsgObjIDReset(void* message)
{
    return message ? TableOf(message)->Reset(message) : ZTe_NOINTERFACE;
}

const char* MsgObjIDTable(void* message)
{
    const char* out = nullptr;
    if (message && ZT_FAILED(TableOf(message)->Table(message, &out)))
        out = nullptr;
    return out;
}

const char* MsgObjIDIdent(void* message)
{
    const char* out = nullptr;
    if (message && ZT_FAILED(TableOf(message)->Key(message, &out)))
        out = nullptr;
    return out;
}

ZTresult MsgObjCode(void* object)
{
    return ViaObject(object, [](void* m) { return MsgObjIDCode(m); });
}

ZTresult MsgObjSetCode(void* object, ZTresult code)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetCode(m, code); });
}

ZTresult MsgObjSetMessage(void* object, const char* table, const char* key, uint32_t number)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetMessage(m, table, key, number); });
}

ZTresult MsgObjSetArgumentInt(void* object, int32_t argument, int32_t value)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetArgumentInt(m, argument, value); });
}

ZTresult MsgObjSetArgumentFloat(void* object, int32_t argument, double value)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetArgumentFloat(m, argument, value); });
}

ZTresult MsgObjSetArgumentString(void* object, int32_t argument, const char* text)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetArgumentString(m, argument, text); });
}

ZTresult MsgObjSetArgumentObject(void* object, int32_t argument, void* value)
{
    return ViaObject(object, [&](void* m) { return MsgObjIDSetArgumentObject(m, argument, value); });
}

ZTresult MsgObjReset(void* object)
{
    return ViaObject(object, [](void* m) { return MsgObjIDReset(m); });
}

const char* MsgObjTable(void* object)
{
    return ViaObjectPtr<const char>(object, [](void* m) { return MsgObjIDTable(m); });
}

const char* MsgObjIdent(void* object)
{
    return ViaObjectPtr<const char>(object, [](void* m) { return MsgObjIDIdent(m); });
}

ZTresult MsgObjGetMessage(void* object, const char** text)
{
    if (text)
        *text = nullptr;
    return ViaObject(object, [&](void* m) {
        MsgRecord* r = ImsgRecordOf(m);
        if (!r)
            return ZTe_NOINTERFACE;
        if (text)
            *text = r->text;
        return ZTe_OK;
    });
}

const char* MsgObjMessage(void* object)
{
    const char* text = nullptr;
    return ZT_FAILED(MsgObjGetMessage(object, &text)) ? nullptr : text;
}

const char* MsgObjIDMessage(void* message)
{
    MsgRecord* r = ImsgRecordOf(message);
    return r ? r->text : nullptr;
}

void* MsgObjIDDuplicate(void* message)
{
    MsgRecord* r = ImsgRecordOf(message);
    return r ? ImsgGuard<void*>(nullptr, [&] { return ImsgDuplicate(r); }) : nullptr;
}

void* MsgObjDuplicate(void* object)
{
    return ViaObjectPtr<void>(object, [](void* m) { return MsgObjIDDuplicate(m); });
}

ZTresult MsgObjIDSetMessageDirect(void* message, const char* text)
{
    MsgRecord* r = ImsgRecordOf(message);
    if (!r)
        return ZTe_NOINTERFACE;
    return CkptBoundary([&] { StringSwap(&r->text, text); });
}
