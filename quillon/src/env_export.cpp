// env_export.cpp -- the access objects handed to plug-ins and scripts: an
// "env.access" object for an envelope (IZtEnvelopeAccess) and "key.access"
// objects (IZtKeyAccess) that walk and edit its keys through the undoable
// envelope edits. Every slot is a checkpoint boundary.
//
// Sections: envelope access; key access; definitions.
#include <ztenvelope.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "env_internal.h"

namespace {

#define ENV_OBJECT "env.access"
#define KEY_OBJECT "key.access"

struct EnvPacket
{
    Env* env;
    int32_t writable;
    int32_t integer;
};

struct KeyPacket
{
    Env* env;
    EnvKey* current;
    int32_t writable;
    int32_t integer;
    Port* port; // where the listener is attached, or null
};

EnvPacket* EnvOf(void* self)
{
    return static_cast<EnvPacket*>(XObjectPtr(self));
}

KeyPacket* KeyOf(void* self)
{
    return static_cast<KeyPacket*>(XObjectPtr(self));
}

// The current key goes whenever a key of the envelope may have gone: a
// single removal, a bulk change (clear, range removal, cut) or the
// envelope's destruction.
void KeyListener(void* user, void*, uint32_t code, void* data)
{
    auto* p = static_cast<KeyPacket*>(user);
    if (code != ENVEV_KEY_REMOVE && code != ENVEV_BULK && code != ENVEV_DESTROY)
        return;
    if (data && static_cast<EnvEvent*>(data)->env == p->env)
        p->current = nullptr;
}

void KeyPacketFree(void* data)
{
    auto* p = static_cast<KeyPacket*>(data);
    if (p->port)
        PortDetach(p->port, p);
}

// Sides of the interface: 1 in, 2 out, 3 both.
int32_t SideIndex(int32_t side)
{
    return side == 1 ? 0 : 1;
}

void DefineTypes();

// --- Envelope access -------------------------------------------------------------------------

int32_t Env_IsInt(void* self) noexcept
{
    return EnvOf(self)->integer;
}

ZTresult Env_Keys(void* self, void** keys) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        *keys = nullptr;
        EnvPacket* e = EnvOf(self);
        KeyPacket packet{e->env, nullptr, e->writable, e->integer, nullptr};
        void* object = XObjectAllocate(KEY_OBJECT, &packet, GUIDLookup(ZT_GUID_KEYACCESS));
        if (!object)
            return ZTe_OUTOFMEMORY;
        KeyPacket* p = KeyOf(object);
        if (Port* port = e->env->port) {
            if (!PortAttach(port, p, KeyListener)) {
                XObjectRelease(object);
                return ZTe_OUTOFMEMORY;
            }
            p->port = port;
        }
        *keys = object;
        return ZTe_OK;
    });
}

ZTresult Env_Value(void* self, double time, double* value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EnvPacket* e = EnvOf(self);
        if (e->integer)
            return ZTe_NOTAVAILABLE;
        *value = EnvEvaluate(e->env, time);
        return ZTe_OK;
    });
}

ZTresult Env_IntValue(void* self, double time, int32_t* value) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EnvPacket* e = EnvOf(self);
        if (!e->integer)
            return ZTe_NOTAVAILABLE;
        *value = EnvEvaluateInt(e->env, time);
        return ZTe_OK;
    });
}

int32_t Env_Behavior(void* self, int32_t side) noexcept
{
    Env* env = EnvOf(self)->env;
    return side == 1 ? env->preBehavior : env->postBehavior;
}

ZTresult Env_SetBehavior(void* self, int32_t behavior, int32_t mask) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EnvPacket* e = EnvOf(self);
        if (!e->writable)
            return ZTe_NOACCESS;
        if (mask & 1)
            EnvSetPreBehavior(e->env, behavior);
        if (mask & 2)
            EnvSetPostBehavior(e->env, behavior);
        return ZTe_OK;
    });
}

ZTresult Env_Clear(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        EnvPacket* e = EnvOf(self);
        if (!e->writable)
            return ZTe_NOACCESS;
        EnvClearKeys(e->env);
        return ZTe_OK;
    });
}

// --- Key access ------------------------------------------------------------------------------

// Runs a key operation: the checks it needs, then its body.
enum : uint32_t {
    NEED_KEY = 1,
    NEED_WRITE = 2,
    NEED_FLOAT = 4,
    NEED_INT = 8,
};

template <class Body>
ZTresult KeyOp(void* self, uint32_t needs, Body body) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        KeyPacket* p = KeyOf(self);
        if ((needs & NEED_WRITE) && !p->writable)
            return ZTe_NOACCESS;
        if ((needs & NEED_KEY) && !p->current)
            return ZTe_NOTFOUND;
        if (((needs & NEED_FLOAT) && p->integer) || ((needs & NEED_INT) && !p->integer))
            return ZTe_NOTAVAILABLE;
        return body(p);
    });
}

ZTresult Current(KeyPacket* p, EnvKey* key)
{
    p->current = key;
    return key ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult Key_First(void* self) noexcept
{
    return KeyOp(self, 0, [](KeyPacket* p) { return Current(p, EnvFirstKey(p->env)); });
}

ZTresult Key_Last(void* self) noexcept
{
    return KeyOp(self, 0, [](KeyPacket* p) { return Current(p, EnvLastKey(p->env)); });
}

ZTresult Key_Next(void* self) noexcept
{
    return KeyOp(self, 0, [](KeyPacket* p) {
        if (!p->current && Current(p, EnvFirstKey(p->env)) != ZTe_OK)
            return ZTe_NOTFOUND;
        return Current(p, EnvNextKey(p->env, p->current->time));
    });
}

ZTresult Key_Prev(void* self) noexcept
{
    return KeyOp(self, 0, [](KeyPacket* p) {
        if (!p->current && Current(p, EnvLastKey(p->env)) != ZTe_OK)
            return ZTe_NOTFOUND;
        return Current(p, EnvPrevKey(p->env, p->current->time));
    });
}

ZTresult Key_Find(void* self, double time, int32_t mode) noexcept
{
    return KeyOp(self, 0, [&](KeyPacket* p) {
        EnvKey* key = mode == 1 ? EnvPrevKey(p->env, time)
            : mode == 2         ? EnvNextKey(p->env, time)
                                : EnvGetKey(p->env, time);
        return Current(p, key);
    });
}

ZTresult Key_Time(void* self, double* time) noexcept
{
    return KeyOp(self, NEED_KEY, [&](KeyPacket* p) {
        *time = p->current->time;
        return ZTe_OK;
    });
}

ZTresult Key_GetBroken(void* self, int32_t* types, int32_t* side) noexcept
{
    return KeyOp(self, NEED_KEY, [&](KeyPacket* p) {
        const uint32_t broken = EnvKeyGetBreakTypes(p->current);
        if (types)
            *types = static_cast<int32_t>(broken);
        if (side)
            *side = broken && (p->current->flags & ENVKEY_OUT_ACTIVE) ? 2 : 1;
        return ZTe_OK;
    });
}

ZTresult Key_Value(void* self, double* value, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_FLOAT, [&](KeyPacket* p) {
        *value = side == 2 ? p->current->out.value
            : side == 1    ? p->current->in.value
                           : EnvKeyValue(p->current);
        return ZTe_OK;
    });
}

ZTresult Key_IntValue(void* self, int32_t* value, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_INT, [&](KeyPacket* p) {
        *value = side == 2 ? p->current->out.valueInt
            : side == 1    ? p->current->in.valueInt
                           : EnvKeyValueInt(p->current);
        return ZTe_OK;
    });
}

const int32_t kSlopeTypes[7] = {ENV_SLOPE_MANUAL,     ENV_SLOPE_AUTO, ENV_SLOPE_LINEAR_IN,
                                ENV_SLOPE_LINEAR_OUT, ENV_SLOPE_FLAT, ENV_SLOPE_AUTO_FLAT,
                                ENV_SLOPE_STEPPED};

ZTresult Key_SlopeType(void* self, int32_t* type, int32_t* manual, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_FLOAT, [&](KeyPacket* p) {
        const EnvSide* s = EnvKeySide(p->current, SideIndex(side));
        const int32_t byte = static_cast<int32_t>(s->flags & ENV_SLOPE_TYPE_MASK);
        for (int32_t i = 0; i < 7; ++i)
            if (kSlopeTypes[i] == byte)
                *type = i;
        if (manual)
            *manual = (s->flags & ENV_WEIGHT_MANUAL) ? 1 : 0;
        return ZTe_OK;
    });
}

ZTresult Key_Slope(void* self, double* slope, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_FLOAT, [&](KeyPacket* p) {
        *slope = EnvKeyGetSlopeValue(p->current, SideIndex(side));
        return ZTe_OK;
    });
}

ZTresult Key_Weight(void* self, double* weight, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_FLOAT, [&](KeyPacket* p) {
        *weight = EnvKeyGetWeightValue(p->current, SideIndex(side));
        return ZTe_OK;
    });
}

ZTresult Key_SetTime(void* self, double time) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE, [&](KeyPacket* p) {
        EnvKeySetTime(p->env, p->current, time, 1);
        return ZTe_OK;
    });
}

// Side 3 unifies the break type, 1 and 2 break it; answers the side to set.
int32_t BreakFor(KeyPacket* p, uint32_t type, int32_t side)
{
    if (side == 3) {
        EnvKeyUnify(p->env, p->current, type);
        return 0;
    }
    EnvKeyBreak(p->env, p->current, type);
    return SideIndex(side);
}

template <class Set>
ZTresult SetValueOn(KeyPacket* p, int32_t side, Set set)
{
    const int32_t s = BreakFor(p, ENVKEY_BROKEN_VALUE, side);
    if (side == 3) {
        set(-1);
    } else {
        set(s);
        // Setting one side's value makes the other side active.
        EnvKeySetActiveValue(p->env, p->current, s ? 0 : 1);
    }
    return ZTe_OK;
}

ZTresult Key_SetValue(void* self, double value, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE | NEED_FLOAT, [&](KeyPacket* p) {
        return SetValueOn(p, side, [&](int32_t s) {
            if (s < 0)
                EnvKeySetValue(p->env, p->current, value);
            else
                EnvKeySetTangentValue(p->env, p->current, s, value);
        });
    });
}

ZTresult Key_SetIntValue(void* self, int32_t value, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE | NEED_INT, [&](KeyPacket* p) {
        return SetValueOn(p, side, [&](int32_t s) {
            if (s < 0)
                EnvKeySetValueInt(p->env, p->current, value);
            else
                EnvKeySetTangentValueInt(p->env, p->current, s, value);
        });
    });
}

ZTresult Key_SetSlope(void* self, double slope, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE | NEED_FLOAT, [&](KeyPacket* p) {
        EnvKeySetSlopeValue(p->env, p->current, BreakFor(p, ENVKEY_BROKEN_SLOPE, side), slope);
        return ZTe_OK;
    });
}

ZTresult Key_SetSlopeType(void* self, int32_t type, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE | NEED_FLOAT, [&](KeyPacket* p) -> ZTresult {
        if (type < 0 || type > 6)
            return ZTe_INVALIDARG; // no such slope type: nothing changes
        EnvKeySetSlopeType(p->env, p->current, BreakFor(p, ENVKEY_BROKEN_SLOPE, side), kSlopeTypes[type]);
        return ZTe_OK;
    });
}

ZTresult Key_SetWeight(void* self, double weight, int32_t automatic, int32_t side) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE | NEED_FLOAT, [&](KeyPacket* p) {
        const int32_t s = BreakFor(p, ENVKEY_BROKEN_WEIGHT, side);
        if (automatic) {
            EnvKeySetWeightType(p->env, p->current, s, 0);
        } else {
            EnvKeySetWeightType(p->env, p->current, s, ENV_WEIGHT_MANUAL);
            EnvKeySetWeightValue(p->env, p->current, s, weight);
        }
        return ZTe_OK;
    });
}

ZTresult Key_AddKey(void* self, double time, double value) noexcept
{
    return KeyOp(self, NEED_WRITE | NEED_FLOAT,
                 [&](KeyPacket* p) { return Current(p, EnvAddKey(p->env, time, value)); });
}

ZTresult Key_AddIntKey(void* self, double time, int32_t value) noexcept
{
    return KeyOp(self, NEED_WRITE | NEED_INT,
                 [&](KeyPacket* p) { return Current(p, EnvAddKeyInt(p->env, time, value)); });
}

ZTresult Key_Delete(void* self) noexcept
{
    return KeyOp(self, NEED_KEY | NEED_WRITE, [](KeyPacket* p) {
        EnvKey* key = p->current;
        p->current = nullptr; // also without a port to tell us
        EnvDelKey(p->env, key);
        return ZTe_OK;
    });
}

// --- Definitions -----------------------------------------------------------------------------

IZtEnvelopeAccessTable s_envTable = {nullptr,   nullptr,      nullptr,      Env_IsInt,       Env_Keys,
                                     Env_Value, Env_IntValue, Env_Behavior, Env_SetBehavior, Env_Clear};

IZtKeyAccessTable s_keyTable = {nullptr,       nullptr,      nullptr,         Key_First,    Key_Last,
                                Key_Next,      Key_Prev,     Key_Find,        Key_Time,     Key_GetBroken,
                                Key_Value,     Key_IntValue, Key_SlopeType,   Key_Slope,    Key_Weight,
                                Key_SetTime,   Key_SetValue, Key_SetIntValue, Key_SetSlope, Key_SetSlopeType,
                                Key_SetWeight, Key_AddKey,   Key_AddIntKey,   Key_Delete};

// Each type is defined on first use (and again after the object model restarted).
void DefineTypes()
{
    if (!XCOMSetPacket(ENV_OBJECT, sizeof(EnvPacket), nullptr, nullptr)) {
        XCOMDefineObject(ENV_OBJECT, nullptr);
        XCOMSetPacket(ENV_OBJECT, sizeof(EnvPacket), nullptr, nullptr);
        XCOMAddInterface(ENV_OBJECT, GUIDLookup(ZT_GUID_ENVELOPEACCESS), &s_envTable);
    }
    if (!XCOMSetPacket(KEY_OBJECT, sizeof(KeyPacket), nullptr, KeyPacketFree)) {
        XCOMDefineObject(KEY_OBJECT, nullptr);
        XCOMSetPacket(KEY_OBJECT, sizeof(KeyPacket), nullptr, KeyPacketFree);
        XCOMAddInterface(KEY_OBJECT, GUIDLookup(ZT_GUID_KEYACCESS), &s_keyTable);
    }
}

} // namespace

extern "C" {

void* EnvToExport(Env* env, int writable)
{
    if (!env)
        return nullptr;
    DefineTypes();
    EnvPacket packet{env, writable ? 1 : 0, env->type == ENV_INTEGER ? 1 : 0};
    return XObjectAllocate(ENV_OBJECT, &packet, GUIDLookup(ZT_GUID_ENVELOPEACCESS));
}

} // extern "C"
