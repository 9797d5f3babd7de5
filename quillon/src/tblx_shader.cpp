// tblx_shader.cpp -- placeholder layered shaders ("lShader" objects holding
// their bin, category and constant packets), the hide shader, shader-stack
// builds without a shader tree, and an item's surface from an action.
#include <atomic>
#include <string.h>

#include <ztsurface.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kShaderObject = "lShader";

typedef struct StaticPacket
{
    int32_t priority;
    uint32_t size;
    char* name;
    void* bytes;
} StaticPacket;

typedef struct LShaderRecord
{
    char* category;
    LShaderFreeFn freeFn;
    void* clientData;
    MeshBin* bin;
    OrdArray statics; // StaticPacket, ascending priority, stable
} LShaderRecord;

std::atomic<int> s_live{0};
void* s_hide;

void StaticFree(StaticPacket* packet)
{
    StringFree(packet->name);
    if (packet->bytes)
        FreeHeap(packet->bytes, packet->size);
    FreeHeap(packet, sizeof(StaticPacket));
}

void ShaderFree(void* data)
{
    auto* shader = static_cast<LShaderRecord*>(data);
    if (shader->freeFn)
        shader->freeFn(shader->clientData);
    for (uint32_t i = 0; i < shader->statics.count; ++i)
        StaticFree(static_cast<StaticPacket*>(shader->statics.items[i]));
    OrdFree(&shader->statics);
    StringFree(shader->category);
    FreeHeap(shader, sizeof(LShaderRecord));
    s_live.fetch_sub(1, std::memory_order_relaxed);
}

LShaderRecord* RecordOf(void* shader)
{
    if (!shader || !XObjectIsType(shader, kShaderObject))
        CkptRecover(ZTe_INVALIDARG);
    return static_cast<LShaderRecord*>(XObjectCast(shader, kShaderObject));
}

ZTresult Shd_Declare(void*, void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult Shd_Slice(void*, void*, void*, void** slice) noexcept
{
    if (slice)
        *slice = nullptr;
    return ZTe_NOTFOUND;
}

IZtTableauShaderTable s_shaderTable = {nullptr, nullptr, nullptr, Shd_Declare, Shd_Slice};

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

} // namespace

void TblxDefineShaderTypes(void)
{
    if (XCOMSetPacket(kShaderObject, 0, nullptr, ShaderFree))
        return;
    XCOMDefineObject(kShaderObject, nullptr);
    XCOMSetPacket(kShaderObject, 0, nullptr, ShaderFree);
    XCOMAddInterface(kShaderObject, TblxShaderGuid(), &s_shaderTable);
}

void TblxShaderStart(void)
{
    s_hide = HideShaderAllocate(nullptr);
}

void TblxShaderStop(void)
{
    Release(s_hide);
    s_hide = nullptr;
}

extern "C" {

void* LShaderAllocate(const char* category, LShaderFreeFn freeFn, void* clientData, MeshBin* bin)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* record = static_cast<LShaderRecord*>(StdAlloc(sizeof(LShaderRecord)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(LShaderRecord));
        record->category = StringCopy(category ? category : "sample");
        CkptArm1(0, StringFreeArm, record->category);
        void* shader = XObjectAllocate(kShaderObject, record, nullptr);
        // From here the object owns the record (and calls freeFn).
        record->freeFn = freeFn;
        record->clientData = clientData;
        record->bin = bin;
        s_live.fetch_add(1, std::memory_order_relaxed);
        return shader;
    });
}

MeshBin* LShaderGetMeshBin(void* shader)
{
    return CkptInner<MeshBin*>(nullptr, [&] { return RecordOf(shader)->bin; });
}

const char* LShaderCategory(void* shader)
{
    return CkptInner<const char*>(nullptr, [&]() -> const char* { return RecordOf(shader)->category; });
}

void LShaderAddStatic(void* shader, int priority, const char* packetName, const void* bytes, uint32_t size)
{
    CkptInnerVoid([&] {
        LShaderRecord* record = RecordOf(shader);
        auto* packet = static_cast<StaticPacket*>(StdAlloc(sizeof(StaticPacket)));
        CkptArm1(0, [](void* p) { StaticFree(static_cast<StaticPacket*>(p)); }, packet);
        packet->priority = priority;
        packet->name = StringCopy(packetName ? packetName : "");
        packet->size = size;
        if (size) {
            packet->bytes = StdAlloc(size);
            if (bytes)
                memcpy(packet->bytes, bytes, size);
        }
        uint32_t at = record->statics.count;
        while (at > 0 && static_cast<StaticPacket*>(record->statics.items[at - 1])->priority > priority)
            --at;
        if (!OrdInsertX(&record->statics, packet, at))
            CkptRecover(ZTe_OUTOFMEMORY);
    });
}

const void* LShaderStatic(void* shader, const char* packetName, uint32_t* size)
{
    return CkptInner<const void*>(nullptr, [&]() -> const void* {
        LShaderRecord* record = RecordOf(shader);
        for (uint32_t i = record->statics.count; i > 0; --i) {
            auto* packet = static_cast<StaticPacket*>(record->statics.items[i - 1]);
            if (strcmp(packet->name, packetName ? packetName : "") == 0) {
                if (size)
                    *size = packet->size;
                return packet->bytes;
            }
        }
        return nullptr;
    });
}

int LShaderLiveCount(void)
{
    return s_live.load(std::memory_order_relaxed);
}

void* HideShaderAllocate(void*)
{
    return CkptInner<void*>(nullptr, [&] {
        void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
        CkptArm1(0, Release, shader);
        static const uint8_t kZeros[44] = {};
        LShaderAddStatic(shader, 1, "displace", kZeros, sizeof(kZeros));
        return shader;
    });
}

void* HideShaderReference(void)
{
    return s_hide ? XObjectAddRef(s_hide) : nullptr;
}

void* TLStackEvalTblx(void*, MeshBin* bin, CineItem*, int surfaceKind, int shaderIndex, const char*, const char*,
                      const char*, void*, TLayerFilterFn, void*)
{
    return CkptInner<void*>(nullptr, [&] {
        void* shader = LShaderAllocate("sample", nullptr, nullptr, bin);
        CkptArm1(0, Release, shader);
        const int32_t type[2] = {surfaceKind, shaderIndex};
        LShaderAddStatic(shader, 1, "shaderType", type, sizeof(type));
        return shader;
    });
}

void* CineItemGetActionSurface(CineItem* item, CineAction* action, int flag)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* source = static_cast<IZtSurfaceItem*>(CineItemInterface(item, GUIDLookup(ZT_GUID_SURFACEITEM)));
        if (!source)
            return nullptr;
        CkptArm1(1, Release, source);
        void* channels = CineActionToExport(action, 0.0);
        CkptArm1(1, Release, channels);
        void* surface = nullptr;
        if (ZT_FAILED(source->table->GetSurface(source, channels, flag, &surface)))
            return nullptr;
        return surface;
    });
}

} // extern "C"
