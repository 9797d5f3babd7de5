// eval_export.cpp -- the "action.t" objects: an action and a time behind the
// channel read interface (the values the action gives at that time) and the
// channel write interface (constants written into the action itself).
// Every method is a checkpoint boundary: failures come back as codes.
#include <string.h>

#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "eval_internal.h"

namespace {

#define ACTION_OBJECT "action.t"

// The object's packet.
struct ActionPacket
{
    CineAction* action;
    int32_t unused;
    double time;
};

ActionPacket* Packet(void* self)
{
    return static_cast<ActionPacket*>(XObjectPtr(self));
}

CineItem* ItemOf(void* object)
{
    return object ? static_cast<CineItem*>(XObjectCast(object, "item")) : nullptr;
}

// The channel's type, or the failure code: ZTe_OUTOFBOUNDS for no such
// channel, ZTe_NOACCESS for a type the method does not serve (mask of types
// 1 to 4 as bits 1 to 4; 0 serves every type).
ZTresult Check(CineItem* item, int32_t channel, uint32_t served)
{
    if (!ActChannelDef(item, channel))
        return ZTe_OUTOFBOUNDS;
    const int32_t type = CineChannelType(item, channel);
    if (type <= 0)
        return ZTe_OUTOFBOUNDS;
    if (served && !(served & (1u << type)))
        return ZTe_NOACCESS;
    return ZTe_OK;
}

const uint32_t kInteger = 1u << 1, kFloat = 1u << 2, kObject = 1u << 4;

// --- Reading --------------------------------------------------------------------------------

ZTresult ReadValueObj(void* self, void* itemObject, int32_t channel, void** value)
{
    return CkptBoundary([&]() -> ZTresult {
        *value = nullptr;
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kObject))
            return r;
        CineAction* action = Packet(self)->action;
        ActValue* v = ActLookup(action, item, channel, false);
        if (!action || !v || !(ActFlags(v) & ACTV_OBJECT) || !v->value.pointer)
            return ZTe_NOTFOUND;
        *value = ExoValueToExport(static_cast<ExoType*>(CineChannelStorageType(item, channel)),
                                  v->value.pointer, 0);
        return *value ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult ReadInteger(void* self, void* itemObject, int32_t channel, int32_t* value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kInteger))
            return r;
        ActionPacket* p = Packet(self);
        *value = CineActionValueInt(p->action, item, channel, p->time);
        return ZTe_OK;
    });
}

ZTresult ReadDouble(void* self, void* itemObject, int32_t channel, double* value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kFloat))
            return r;
        ActionPacket* p = Packet(self);
        *value = CineActionValue(p->action, item, channel, p->time);
        return ZTe_OK;
    });
}

ZTresult ReadString(void* self, void* itemObject, int32_t channel, const char** value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, 0))
            return r;
        *value = static_cast<const char*>(CineActionValueCust(Packet(self)->action, item, channel));
        return ZTe_OK;
    });
}

// The envelope that animates the channel, read-only.
ZTresult ReadEnvelope(void* self, void* itemObject, int32_t channel, void** envelope)
{
    return CkptBoundary([&]() -> ZTresult {
        *envelope = nullptr;
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kInteger | kFloat))
            return r;
        Env* env = CineActionValueEnv(Packet(self)->action, item, channel);
        if (!env)
            return ZTe_NOTFOUND;
        *envelope = EnvToExport(env, 0);
        return *envelope ? ZTe_OK : ZTe_OUTOFMEMORY;
    });
}

double ReadTime(void* self)
{
    ActionPacket* p = Packet(self);
    return p ? p->time : 0.0;
}

// --- Writing -----------------------------------------------------------------------------------

ZTresult WriteValueObj(void* self, void* itemObject, int32_t channel, void** value)
{
    return CkptBoundary([&]() -> ZTresult {
        *value = nullptr;
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kObject))
            return r;
        void* object = CineActionWriteCustom(Packet(self)->action, item, channel);
        if (!object)
            return ZTe_NOTFOUND;
        *value = ExoValueToExport(static_cast<ExoType*>(CineChannelStorageType(item, channel)), object, 1);
        return *value ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult WriteInteger(void* self, void* itemObject, int32_t channel, int32_t value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kInteger))
            return r;
        CineActionSetValueInt(Packet(self)->action, item, channel, value, 0.0, ACTMODE_CONSTANT);
        return ZTe_OK;
    });
}

ZTresult WriteDouble(void* self, void* itemObject, int32_t channel, double value)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kFloat))
            return r;
        CineActionSetValue(Packet(self)->action, item, channel, value, 0.0, ACTMODE_CONSTANT);
        return ZTe_OK;
    });
}

ZTresult WriteString(void* self, void* itemObject, int32_t channel, const char* text)
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kObject))
            return r;
        CineAction* action = Packet(self)->action;
        void* object = CineActionWriteCustom(action, item, channel);
        ExoType* type = ExoTypeLookup(EXOCODE_STRING, nullptr);
        if (!object || !type)
            return ZTe_NOTFOUND;
        type->modify(type, object, EXOOP_RAW, const_cast<char*>(text));
        return ZTe_OK;
    });
}

// Makes the channel animated in the action and hands out its envelope.
ZTresult WriteEnvelope(void* self, void* itemObject, int32_t channel, void** envelope)
{
    return CkptBoundary([&]() -> ZTresult {
        *envelope = nullptr;
        CineItem* item = ItemOf(itemObject);
        if (ZTresult r = Check(item, channel, kInteger | kFloat))
            return r;
        CineAction* action = Packet(self)->action;
        CineActionSetState(action, item, channel, ACTSTATE_ANIMATED, 0.0);
        Env* env = CineActionEnv(action, item, channel);
        if (!env)
            return ZTe_NOTFOUND;
        *envelope = EnvToExport(env, 1);
        return *envelope ? ZTe_OK : ZTe_OUTOFMEMORY;
    });
}

IZtChannelReadTable s_read = {nullptr,    nullptr,    nullptr,      ReadValueObj, ReadInteger,
                              ReadDouble, ReadString, ReadEnvelope, ReadTime};
IZtChannelWriteTable s_write = {nullptr,      nullptr,     nullptr,     WriteValueObj,
                                WriteInteger, WriteDouble, WriteString, WriteEnvelope};

void* Make(CineAction* action, double time, const char* guid)
{
    ActionPacket packet{action, 0, time};
    return XObjectAllocate(ACTION_OBJECT, &packet, GUIDLookup(guid));
}

} // namespace

void CineActionExportDefine(void)
{
    if (XCOMSetPacket(ACTION_OBJECT, sizeof(ActionPacket), nullptr, nullptr))
        return;
    XCOMDefineObject(ACTION_OBJECT, nullptr);
    XCOMSetPacket(ACTION_OBJECT, sizeof(ActionPacket), nullptr, nullptr);
    XCOMAddInterface(ACTION_OBJECT, GUIDLookup(ZT_GUID_CHANNELREAD), &s_read);
    XCOMAddInterface(ACTION_OBJECT, GUIDLookup(ZT_GUID_CHANNELWRITE), &s_write);
}

extern "C" {

void* CineActionToExport(CineAction* action, double time)
{
    return Make(action, time, ZT_GUID_CHANNELREAD);
}

void* CineActionWriteExport(CineAction* action)
{
    return Make(action, 0.0, ZT_GUID_CHANNELWRITE);
}

CineAction* CineActionExportExtract(void* object, double* time)
{
    // Only an action object: other objects' data is no action.
    auto* p = XObjectIsType(object, ACTION_OBJECT) ? static_cast<ActionPacket*>(XObjectPtr(object)) : nullptr;
    if (!p)
        return nullptr;
    if (time)
        *time = p->time;
    return p->action;
}

} // extern "C"
