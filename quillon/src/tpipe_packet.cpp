// tpipe_packet.cpp -- the tool vector packets: the twelve packets of the
// category "tool", the default objects of the object packets, the accessors
// and the tests whether an object packet still holds its default object.
//
// Sections: Default objects, Packets, Accessors.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include "tpipe_internal.h"

namespace {

const char kCategory[] = "tool";

// --- Default objects ---

double D_Weight(void*, const double*, void*, void*) noexcept
{
    return 1.0;
}

double D_ScreenWeight(void*, void*, double, double) noexcept
{
    return 1.0;
}

IZtFalloffTable s_falloff = {nullptr, nullptr, nullptr, D_Weight, D_ScreenWeight};

ZTresult D_TextureValue(void*, void*, const double*, float*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult D_Center(void*, void*, double*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult D_Axis(void*, void*, double*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtToolTextureTable s_texture = {nullptr, nullptr, nullptr, D_TextureValue};
IZtElementCenterTable s_center = {nullptr, nullptr, nullptr, D_Center};
IZtElementAxisTable s_axis = {nullptr, nullptr, nullptr, D_Axis};

ZTresult P_Position(void*, void*, double, double* out) noexcept
{
    if (out)
        out[0] = out[1] = out[2] = 0.0;
    return ZTe_OUTOFBOUNDS;
}

double P_Length(void*, void*) noexcept
{
    return 0.0;
}

ZTresult P_Tangent(void*, void*, double, double* out) noexcept
{
    if (out) {
        out[0] = out[1] = 0.0;
        out[2] = 1.0;
    }
    return ZTe_OUTOFBOUNDS;
}

int32_t P_Zero(void*, void*) noexcept
{
    return 0;
}

ZTresult P_Frame(void*, void*, double, double*) noexcept
{
    return ZTe_NOTIMPL;
}

int32_t P_SegmentCount(void*, void*) noexcept
{
    return -1;
}

ZTresult P_Segment(void*, void*, int32_t, double*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult P_Walk(void*, void*, void*, double, double, double) noexcept
{
    return 0;
}

IZtPathGeneratorTable s_pathgen = {nullptr,   nullptr, nullptr, P_Position,     P_Length,  P_Tangent,
                                   P_Zero,    P_Zero,  P_Frame, P_SegmentCount, P_Segment, P_Walk};

int32_t Q_Count(void*, void*) noexcept
{
    return 0;
}

ZTresult Q_Position(void*, void*, int32_t, double*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Q_Data(void*, void*, int32_t, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtPartGeneratorTable s_partgen = {nullptr, nullptr, nullptr, Q_Count, Q_Position, Q_Position, Q_Data};

void DefineDefault(const char* type, const char* guid, void* table)
{
    if (XCOMSetPacket(type, 0, nullptr, nullptr))
        return;
    XCOMDefineObject(type, nullptr);
    XCOMAddInterface(type, GUIDLookup(guid), table);
}

// --- Packets ---

void IdentityMatrices(ToolXfrmPacket* x)
{
    for (int i = 0; i < 9; ++i)
        x->matrix[i] = x->inverse[i] = i % 4 == 0 ? 1.0 : 0.0;
}

int XfrmInit(void* packet)
{
    IdentityMatrices(static_cast<ToolXfrmPacket*>(packet));
    return 1;
}

void XfrmReset(void* packet)
{
    IdentityMatrices(static_cast<ToolXfrmPacket*>(packet));
}

const VPacketHandlers kXfrmHandlers = {XfrmInit, XfrmReset, nullptr, nullptr, {}, nullptr, nullptr};

struct PacketInfo
{
    const char* name;
    int size;
    const VPacketHandlers* handlers;
    const char* objectType;
    const char* guid;
};

const PacketInfo kPackets[TPIPE_PACKETS] = {
    {"tool.subject", 16, nullptr, nullptr, nullptr},
    {"tool.actionCenter", 24, nullptr, nullptr, nullptr},
    {"tool.axis", 224, nullptr, nullptr, nullptr},
    {"tool.xfrm", 184, &kXfrmHandlers, nullptr, nullptr},
    {"tool.content", 80, nullptr, nullptr, nullptr},
    {"tool.falloff", 0, nullptr, "def.falloff", ZT_GUID_FALLOFF},
    {"tool.symmetry", 0, nullptr, "def.symmetry", ZT_GUID_SYMMETRY},
    {"tool.texture", 0, nullptr, "def.texture", ZT_GUID_TOOLTEXTURE},
    {"tool.eltCenter", 0, nullptr, "def.eltcenter", ZT_GUID_ELTCENTER},
    {"tool.eltAxis", 0, nullptr, "def.eltaxis", ZT_GUID_ELTAXIS},
    {"tool.pathGenerator", 0, nullptr, "def.pathgen", ZT_GUID_PATHGENERATOR},
    {"tool.partGenerator", 0, nullptr, "def.partgen", ZT_GUID_PARTGENERATOR},
};

// --- Accessors ---

void* Fetch(GenVector* vector, int slot)
{
    return vector ? GVPacket(vector, g_tpipe.packets[slot], GV_WRITE | GV_READ) : nullptr;
}

} // namespace

void TPipeDefinePackets()
{
    DefineDefault("def.falloff", ZT_GUID_FALLOFF, &s_falloff);
    DefineDefault("def.texture", ZT_GUID_TOOLTEXTURE, &s_texture);
    DefineDefault("def.eltcenter", ZT_GUID_ELTCENTER, &s_center);
    DefineDefault("def.eltaxis", ZT_GUID_ELTAXIS, &s_axis);
    DefineDefault("def.pathgen", ZT_GUID_PATHGENERATOR, &s_pathgen);
    DefineDefault("def.partgen", ZT_GUID_PARTGENERATOR, &s_partgen);
    for (const PacketInfo& p : kPackets) {
        // A restart of this module alone finds its packets declared.
        if (HostTestServer("vectorPacket", p.name))
            continue;
        VPacketDefine(kCategory, p.name, p.handlers, p.size);
        if (p.objectType)
            VPacketSetObject(GUIDLookup(p.guid), p.objectType, nullptr);
    }
    for (int i = 0; i < TPIPE_PACKETS; ++i) {
        g_tpipe.packets[i] = VPacketOffset(kCategory, kPackets[i].name);
        if (g_tpipe.packets[i] < 0)
            CkptRecover(ZTe_FAILED);
    }
}

extern "C" {

void* TVSubjectPacket(GenVector* vector)
{
    return Fetch(vector, TP_SUBJECT);
}

double* TVActionCenterPacket(GenVector* vector)
{
    return static_cast<double*>(Fetch(vector, TP_ACTIONCENTER));
}

void* TVAxisPacket(GenVector* vector)
{
    return Fetch(vector, TP_AXIS);
}

ToolXfrmPacket* TVXfrmPacket(GenVector* vector)
{
    return static_cast<ToolXfrmPacket*>(Fetch(vector, TP_XFRM));
}

void* TVContentPacket(GenVector* vector)
{
    return Fetch(vector, TP_CONTENT);
}

void TVContentSetPacket(GenVector* vector, const void* content)
{
    GVSetPacket(vector, g_tpipe.packets[TP_CONTENT], content);
}

IZtFalloff* TVFalloffPacket(GenVector* vector)
{
    return static_cast<IZtFalloff*>(Fetch(vector, TP_FALLOFF));
}

void* TVSymmetryPacket(GenVector* vector)
{
    return Fetch(vector, TP_SYMMETRY);
}

void* TVTexturePacket(GenVector* vector)
{
    return Fetch(vector, TP_TEXTURE);
}

void* TVElementCenterPacket(GenVector* vector)
{
    return Fetch(vector, TP_ELTCENTER);
}

void* TVElementAxisPacket(GenVector* vector)
{
    return Fetch(vector, TP_ELTAXIS);
}

IZtPathGenerator* TVPathGenPacket(GenVector* vector)
{
    return static_cast<IZtPathGenerator*>(Fetch(vector, TP_PATHGEN));
}

void TVPathGenSetPacket(GenVector* vector, void* generator)
{
    GVSetPacket(vector, g_tpipe.packets[TP_PATHGEN], generator);
}

void* TVParticleGenPacket(GenVector* vector)
{
    return Fetch(vector, TP_PARTGEN);
}

void TVParticleGenSetPacket(GenVector* vector, void* generator)
{
    GVSetPacket(vector, g_tpipe.packets[TP_PARTGEN], generator);
}

int TVFalloffIsDefault(void* falloff)
{
    auto* f = static_cast<IZtFalloff*>(falloff);
    return f && f->table->Weight == D_Weight ? 1 : 0;
}

int TVFalloffScreenIsDefault(void* falloff)
{
    auto* f = static_cast<IZtFalloff*>(falloff);
    return f && f->table->ScreenWeight == D_ScreenWeight ? 1 : 0;
}

int TVElementCenterIsDefault(void* center)
{
    auto* c = static_cast<const ZtEntry*>(center);
    return c && static_cast<const IZtElementCenterTable*>(c->table)->Center == D_Center ? 1 : 0;
}

int TVElementAxisIsDefault(void* axis)
{
    auto* a = static_cast<const ZtEntry*>(axis);
    return a && static_cast<const IZtElementAxisTable*>(a->table)->Axis == D_Axis ? 1 : 0;
}

} // extern "C"
