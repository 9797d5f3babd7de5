// svec_iface.cpp -- the vector system's interfaces for plug-ins: the packet
// service of "global", the packet interface of "vecPacket" objects, and the
// "vec.stack" and "vec.list" objects over vectors (GVToExport).
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "svec_internal.h"

namespace {

const char kStackObject[] = "vec.stack";
const char kListObject[] = "vec.list";

const ZtGUID* s_stackGuid;
const ZtGUID* s_listGuid;
const ZtGUID* s_serviceGuid;

VPacket* DefOf(void* self)
{
    return static_cast<VPacket*>(XObjectPtr(self));
}

GenVector* VectorOf(void* self)
{
    return static_cast<GenVector*>(XObjectPtr(self));
}

ZTresult NotImplemented(void*) noexcept
{
    return ZTe_NOTIMPL;
}

// --- Packet service ---

ZTresult Service_Lookup(void*, const char* category, const char* name, int32_t* index) noexcept
{
    return CkptBoundary([&] {
        int i = VPacketOffset(category, name);
        if (i < 0)
            return ZTe_NOTFOUND;
        if (index)
            *index = i;
        return ZTe_OK;
    });
}

ZTresult Service_Name(void*, const char* category, int32_t index, const char** name) noexcept
{
    return CkptBoundary([&] {
        const char* found = VPacketName(category, index);
        if (!found)
            return ZTe_OUTOFBOUNDS;
        if (name)
            *name = found;
        return ZTe_OK;
    });
}

void* Service_FastPacket(void*, void* vector, int32_t index) noexcept
{
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        GenVector* v = GVFromExport(vector);
        if (!v || !v->record)
            return nullptr;
        return GVPacketFast(v, index);
    });
}

ZTresult Service_NewType(void*, const char* category, void** type) noexcept
{
    return CkptBoundary([&] {
        void* made = VTypeAllocate(category);
        if (!made)
            return ZTe_FAILED;
        if (type)
            *type = made;
        else
            XObjectRelease(made);
        return ZTe_OK;
    });
}

ZTresult Service_AddPacket(void*, void* type, const char* name, int32_t flags) noexcept
{
    return CkptBoundary([&] {
        VTypeAddPacket(type, name, flags);
        return ZTe_OK;
    });
}

IZtPacketServiceTable s_serviceTable = {
    nullptr,
    nullptr,
    nullptr,
    NotImplemented,
    Service_Lookup,
    Service_Name,
    Service_FastPacket,
    Service_NewType,
    Service_AddPacket,
};

// --- Packet interface ---

int32_t Packet_Size(void* self) noexcept
{
    return DefOf(self)->size;
}

const ZtGUID* Packet_Interface(void* self) noexcept
{
    return DefOf(self)->objectInterface;
}

ZTresult Packet_Initialize(void* self, void* packet) noexcept
{
    return CkptBoundary([&] {
        const VPacketHandlers* h = DefOf(self)->handlers;
        if (h && h->initialise && !h->initialise(packet))
            return ZTe_FAILED;
        return ZTe_OK;
    });
}

void Packet_Reset(void* self, void* packet) noexcept
{
    VPacket* def = DefOf(self);
    if (def->handlers && def->handlers->reset)
        def->handlers->reset(packet);
    else
        memset(packet, 0, static_cast<size_t>(def->size));
}

ZTresult Packet_Copy(void* self, void* dest, const void* source) noexcept
{
    return CkptBoundary([&] {
        VPacket* def = DefOf(self);
        if (def->handlers && def->handlers->copy)
            return def->handlers->copy(dest, source) ? ZTe_OK : ZTe_FAILED;
        memcpy(dest, source, static_cast<size_t>(def->size));
        return ZTe_OK;
    });
}

void Packet_Cleanup(void* self, void* packet) noexcept
{
    const VPacketHandlers* h = DefOf(self)->handlers;
    if (h && h->cleanup)
        CkptBoundary([&] {
            h->cleanup(packet);
            return ZTe_OK;
        });
}

ZTresult Packet_Blend(void* self, void* out, const void* a, const void* b, float t, int32_t mode) noexcept
{
    return CkptBoundary([&] {
        const VPacketHandlers* h = DefOf(self)->handlers;
        if (h && h->blend)
            h->blend(out, a, b, t, mode);
        return ZTe_OK;
    });
}

ZTresult Packet_Invert(void* self, void* packet) noexcept
{
    return CkptBoundary([&] {
        const VPacketHandlers* h = DefOf(self)->handlers;
        if (h && h->invert)
            h->invert(packet);
        return ZTe_OK;
    });
}

// --- Stacks and lists ---

void* Vector_Optional(void* self, int32_t index) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return GVPacket(VectorOf(self), index, GV_READ | GV_PRESENT); });
}

ZTresult Access(void* self, int32_t index, void** packet, int flags)
{
    if (packet)
        *packet = nullptr;
    return CkptBoundary([&] {
        void* p = GVPacket(VectorOf(self), index, flags);
        if (!p)
            return ZTe_NOTFOUND;
        if (packet)
            *packet = p;
        return ZTe_OK;
    });
}

ZTresult Vector_Readable(void* self, int32_t index, void** packet) noexcept
{
    return Access(self, index, packet, GV_READ);
}

ZTresult Vector_Writable(void* self, int32_t index, void** packet) noexcept
{
    return Access(self, index, packet, GV_WRITE | GV_READ);
}

ZTresult Vector_SetPacket(void* self, int32_t index, void* source) noexcept
{
    return CkptBoundary([&] { return GVSetPacket(VectorOf(self), index, source); });
}

ZTresult Stack_Push(void* self) noexcept
{
    GVPush(VectorOf(self));
    return ZTe_OK;
}

ZTresult Stack_Pop(void* self) noexcept
{
    GenVector* v = VectorOf(self);
    if (v->current == 0)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        GVPop(v);
        return ZTe_OK;
    });
}

ZTresult List_Append(void* self, int32_t* index) noexcept
{
    int32_t n = GVAppend(VectorOf(self));
    if (index)
        *index = n;
    return ZTe_OK;
}

int32_t List_Current(void* self) noexcept
{
    return GVCurrent(VectorOf(self));
}

ZTresult List_Select(void* self, int32_t n) noexcept
{
    GenVector* v = VectorOf(self);
    if (n < 0 || n >= v->count)
        return ZTe_OUTOFBOUNDS;
    GVSetCurrent(v, n);
    return ZTe_OK;
}

int32_t List_Count(void* self) noexcept
{
    return GVCount(VectorOf(self));
}

ZTresult List_Clear(void* self) noexcept
{
    return CkptBoundary([&] {
        GVClear(VectorOf(self));
        return ZTe_OK;
    });
}

IZtVectorStackTable s_stackTable = {
    nullptr,         nullptr,          nullptr,    Vector_Optional, Vector_Readable,
    Vector_Writable, Vector_SetPacket, Stack_Push, Stack_Pop,
};

IZtVectorListTable s_listTable = {
    nullptr,          nullptr,     nullptr,      Vector_Optional, Vector_Readable, Vector_Writable,
    Vector_SetPacket, List_Append, List_Current, List_Select,     List_Count,      List_Clear,
};

// Asked for the vector type interface, a vector answers its type.
void* QueryType(void* data, const ZtGUID* guid, void*)
{
    auto* v = static_cast<GenVector*>(data);
    if (v->type && GUIDCompare(guid, VTypeGuid()) == 0)
        return XObjectAddRef(v->type);
    return nullptr;
}

} // namespace

IZtVectorPacketTable g_svecPacketTable = {
    nullptr,           nullptr,        nullptr,      Packet_Size,    Packet_Interface,
    Packet_Initialize, Packet_Reset,   Packet_Copy,  Packet_Cleanup, NotImplemented,
    NotImplemented,    NotImplemented, Packet_Blend, Packet_Invert,
};

GenVector* GVFromExport(void* object)
{
    if (!object || !(XObjectIsType(object, kStackObject) || XObjectIsType(object, kListObject)))
        return nullptr;
    return static_cast<GenVector*>(XObjectPtr(object));
}

void SVecIfaceStartup()
{
    s_stackGuid = GUIDLookup(ZT_GUID_VECTORSTACK);
    s_listGuid = GUIDLookup(ZT_GUID_VECTORLIST);
    s_serviceGuid = GUIDLookup(ZT_GUID_PACKETSERVICE);
    if (XCOMSetPacket(kStackObject, 0, nullptr, nullptr))
        return; // an earlier life of the vector system defined everything below
    XCOMDefineObject(kStackObject, nullptr);
    XCOMAddInterface(kStackObject, s_stackGuid, &s_stackTable);
    XCOMSetContainer2(kStackObject, QueryType);
    XCOMDefineObject(kListObject, nullptr);
    XCOMAddInterface(kListObject, s_listGuid, &s_listTable);
    XCOMSetContainer2(kListObject, QueryType);
    XCOMAddInterface("global", s_serviceGuid, &s_serviceTable);
}

extern "C" void* GVToExport(GenVector* vector)
{
    if (!vector)
        return nullptr;
    return vector->list ? XObjectAllocate(kListObject, vector, s_listGuid)
                        : XObjectAllocate(kStackObject, vector, s_stackGuid);
}
