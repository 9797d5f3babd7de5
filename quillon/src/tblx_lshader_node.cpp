// tblx_lshader_node.cpp -- the built-in nodes of layered shaders: fixed
// packets, nested shaders and group initialisation; the fixed-packet
// look-ups (LShaderType, LShaderStatic); the hide shader and the shared one
// the render snapshot module keeps.
#include <stddef.h>
#include <string.h>

#include <ztsample.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "svec_internal.h"
#include "tblx_internal.h"
#include "tblx_lshader_internal.h"

namespace {

void* s_hide;

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

// The index of a packet of the shader's category whose data holds at least
// minSize bytes and no object; -1 otherwise.
int DataPacketIndex(LShader* shader, const char* name, size_t minSize)
{
    int index = VPacketOffset(shader->category, name);
    if (index < 0)
        return -1;
    VPacketEntry* entry = SVecEntry(SVecCategory(shader->category), index);
    if (!entry || entry->objectInterface || entry->size < 0 || static_cast<size_t>(entry->size) < minSize)
        return -1;
    return index;
}

// --- Fixed packets ---

typedef struct FixedPacket
{
    uint32_t size;     // bytes given
    int32_t index;     // in the shader's category, -1 when it has none
    uint32_t copySize; // what evaluation writes: at most the packet's size
    uint32_t spare;
    // the bytes follow
} FixedPacket;

uint8_t* FixedBytes(FixedPacket* packet)
{
    return reinterpret_cast<uint8_t*>(packet + 1);
}

void FixedFree(void* data)
{
    auto* packet = static_cast<FixedPacket*>(data);
    FreeHeap(packet, sizeof(FixedPacket) + packet->size);
}

void FixedEvaluate(void* data, GenVector* vector, void*)
{
    auto* packet = static_cast<FixedPacket*>(data);
    if (packet->index < 0 || !packet->copySize)
        return;
    if (void* dest = GVPacket(vector, packet->index, GV_WRITE))
        memcpy(dest, FixedBytes(packet), packet->copySize);
}

const LayerNodeMethods kFixedMethods = {FixedFree, FixedEvaluate, nullptr, nullptr, nullptr, nullptr};

// The highest-priority fixed node named name, or null.
FixedPacket* FindFixed(LShader* shader, const char* name)
{
    for (uint32_t i = shader->nodes.count; i > 0; --i) {
        auto* node = static_cast<LShaderNode*>(shader->nodes.items[i - 1]);
        if (node->name && strcmp(node->name, name) == 0)
            return node->methods == &kFixedMethods ? static_cast<FixedPacket*>(node->data) : nullptr;
    }
    return nullptr;
}

// --- Nested shaders ---

void NestedFree(void* data)
{
    Release(data);
}

void NestedDeclare(void* data, void* element, void* vertex)
{
    auto* nested = static_cast<IZtTableauShader*>(data);
    CkptMethod(nested->table->DeclareFeatures(nested, element, vertex));
}

void* NestedSlice(void* data, void* outputType, void* argument)
{
    auto* nested = static_cast<IZtTableauShader*>(data);
    void* slice = nullptr;
    CkptMethod(nested->table->Slice(nested, outputType, argument, &slice));
    return slice;
}

const LayerNodeMethods kNestedMethods = {NestedFree, nullptr, NestedDeclare, nullptr, NestedSlice, nullptr};

// --- Word-clearing nodes (group initialisation, hide shader) ---
//
// Their data is the packet index itself (no block to free), -1 when the
// category has no such packet large enough.

void* IndexedPacket(void* data, GenVector* vector)
{
    auto index = static_cast<int>(reinterpret_cast<intptr_t>(data));
    return index < 0 ? nullptr : GVPacket(vector, index, GV_WRITE);
}

// Zeroes the two counters of the fur groups.
void GroupInitEvaluate(void* data, GenVector* vector, void*)
{
    if (auto* group = static_cast<ZtGroupLayer*>(IndexedPacket(data, vector))) {
        group->count2 = 0;
        group->count3 = 0;
    }
}

// No shadows cast or received, visible to no ray.
void HideEvaluate(void* data, GenVector* vector, void*)
{
    if (auto* flags = static_cast<ZtSurfFlags*>(IndexedPacket(data, vector)))
        flags->surfFlags = 0;
}

const LayerNodeMethods kGroupInitMethods = {nullptr, GroupInitEvaluate, nullptr, nullptr, nullptr, nullptr};
const LayerNodeMethods kHideMethods = {nullptr, HideEvaluate, nullptr, nullptr, nullptr, nullptr};

void AddIndexedNode(void* shaderIfc, int priority, const LayerNodeMethods* methods, const char* name, int always,
                    const char* packet, size_t minSize)
{
    CkptInnerVoid([&] {
        LShader* shader = LShaderRecordOf(shaderIfc);
        intptr_t index = DataPacketIndex(shader, packet, minSize);
        LShaderNode* node =
            LShaderInsertNode(shader, priority, methods, name, always, reinterpret_cast<void*>(index));
        LShaderArmUnlink(shader, node);
        VTypeAddPacket(node->input, packet, VTYPE_SET);
    });
}

} // namespace

void TblxShaderStart(void)
{
    if (!SVecStartup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, [] { SVecShutdown(); });
    s_hide = HideShaderAllocate(nullptr);
    if (!s_hide)
        CkptRecover(CkptLatchCode());
}

void TblxShaderStop(void)
{
    Release(s_hide);
    s_hide = nullptr;
    SVecShutdown();
}

extern "C" {

void LShaderAddStatic(void* shaderIfc, int priority, const char* packetName, const void* bytes, uint32_t size)
{
    CkptInnerVoid([&] {
        LShader* shader = LShaderRecordOf(shaderIfc);
        if (!packetName)
            CkptRecover(ZTe_INVALIDARG);
        auto* packet = static_cast<FixedPacket*>(StdAlloc(sizeof(FixedPacket) + size));
        CkptArm1(0, FixedFree, packet);
        packet->size = size;
        if (bytes && size)
            memcpy(FixedBytes(packet), bytes, size);
        packet->index = DataPacketIndex(shader, packetName, 0);
        if (packet->index >= 0) {
            auto packetSize = static_cast<uint32_t>(VPacketSize(shader->category, packet->index));
            packet->copySize = size < packetSize ? size : packetSize;
        }
        LShaderNode* node = LShaderInsertNode(shader, priority, &kFixedMethods, packetName, 0, packet);
        LShaderArmUnlink(shader, node);
        VTypeAddPacket(node->input, node->name, VTYPE_SET); // the type keeps the name
    });
}

void LShaderAddShader(void* shaderIfc, int priority, void* nested)
{
    CkptInnerVoid([&] {
        LShader* shader = LShaderRecordOf(shaderIfc);
        void* nestedShader = XObjectMorph(nested, TblxShaderGuid());
        CkptArm1(0, Release, nestedShader);
        void* nestedType = XObjectMorph(nested, VTypeGuid());
        CkptArm1(1, Release, nestedType);
        LShaderNode* node = LShaderInsertNode(shader, priority, &kNestedMethods, "subObject", 0, nestedShader);
        LShaderArmUnlink(shader, node);
        VTypeMerge(node->input, nestedType);
    });
}

void LShaderAddGroupInit(void* shader, int priority)
{
    AddIndexedNode(shader, priority, &kGroupInitMethods, "groupInit", 1, ZT_PACKET_GROUPLAYER, sizeof(ZtGroupLayer));
}

int LShaderType(void* shader)
{
    return CkptInner<int>(0, [&] {
        FixedPacket* packet = FindFixed(LShaderRecordOf(shader), ZT_PACKET_SHADERTYPE);
        if (!packet || packet->size < sizeof(int32_t))
            return 0;
        int32_t value;
        memcpy(&value, FixedBytes(packet), sizeof(value));
        return static_cast<int>(value);
    });
}

const void* LShaderStatic(void* shader, const char* packetName, uint32_t* size)
{
    return CkptInner<const void*>(nullptr, [&]() -> const void* {
        FixedPacket* packet = packetName ? FindFixed(LShaderRecordOf(shader), packetName) : nullptr;
        if (!packet)
            return nullptr;
        if (size)
            *size = packet->size;
        return FixedBytes(packet);
    });
}

void* HideShaderAllocate(void*)
{
    return CkptInner<void*>(nullptr, [&] {
        void* shader = LShaderAllocate("sample", nullptr, nullptr, nullptr);
        CkptArm1(0, Release, shader);
        AddIndexedNode(shader, 0, &kHideMethods, ZT_PACKET_SURFFLAGS, 0, ZT_PACKET_SURFFLAGS, sizeof(ZtSurfFlags));
        static const ZtDisplace kNoDisplacement = {};
        LShaderAddStatic(shader, 1, ZT_PACKET_DISPLACE, &kNoDisplacement, sizeof(kNoDisplacement));
        return shader;
    });
}

void* HideShaderReference(void)
{
    return s_hide ? XObjectAddRef(s_hide) : nullptr;
}

} // extern "C"
