// shade_default_build.cpp -- the layered shader of a shader stack for a
// mesh bin, a light, the environment or another item: the fixed packets a
// build adds (mask, driver, texture value; for a bin the surface flags, the
// default surface parameters, the displacement bound, the shader type and
// the group initialisation; a light's colour; the environment's colour) and
// the automatic default shader layer of a bin. Builds are serialised by one
// lock, and what a build shares between its steps travels in its context
// record, never in module globals.
#include <stdint.h>
#include <string.h>

#include <mutex>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/shade.h>
#include <quillon/svec.h>
#include <quillon/tblx.h>

namespace {

// Every build holds it from start to end: builds walk a bin's scan state
// and collect cached group shaders, which must not interleave.
std::mutex s_buildLock;

constexpr int32_t kLightType = 5;

// What one build shares between its steps and hands to the shader as its
// client data.
struct StackEvalContext
{
    void* vtype;      // the packets the layers read and write
    MeshBin* bin;     // the bin being built for, or null
    CineItem* item;   // the item being shaded
    int surfaceKind;  // 1 ordinary surface, 2 fur
    int nextSequence; // the priority of the next layer, counting down
};

void FreeContext(void* data)
{
    auto* c = static_cast<StackEvalContext*>(data);
    if (c->vtype)
        XObjectRelease(c->vtype);
    FreeHeap(c, sizeof(StackEvalContext));
}

void Release(void* object)
{
    if (object)
        XObjectRelease(object);
}

// --- The default shader layer ---

struct DefaultNode
{
    DefaultShaderFilter shader;
    int output, flags, fog, bump, geometry; // packet indexes, -1 when missing
};

int Packet(const char* name)
{
    return VPacketOffset("sample", name);
}

void DefaultNodeFree(void* data)
{
    FreeHeap(data, sizeof(DefaultNode));
}

// The pass the wanted packets select, plus one (0: none).
void* DefaultNodeSetup(void* data, void* outputType, void*)
{
    auto* node = static_cast<DefaultNode*>(data);
    static const char* const kPackets[] = {"surfFog", "surfFlags", "sample.bump", "shade.opacity", "shade.output"};
    for (const char* name : kPackets)
        if (outputType && VTypeTestName(outputType, name))
            return reinterpret_cast<void*>(static_cast<intptr_t>(DefaultShaderPassIndex(&node->shader, name) + 1));
    return nullptr;
}

void* PacketOf(GenVector* vector, int index, int flags)
{
    return index >= 0 ? GVPacket(vector, index, flags) : nullptr;
}

void DefaultNodeEvaluate(void* data, GenVector* vector, void* setupValue)
{
    auto* node = static_cast<DefaultNode*>(data);
    const int pass = static_cast<int>(reinterpret_cast<intptr_t>(setupValue)) - 1;
    if (pass < 0)
        return;
    DefaultShaderPackets s{};
    s.output = static_cast<ZtShadeOutput*>(PacketOf(vector, node->output, GV_WRITE));
    s.flags = static_cast<ZtSurfFlags*>(PacketOf(vector, node->flags, GV_WRITE));
    s.fog = static_cast<ZtSurfFog*>(PacketOf(vector, node->fog, GV_WRITE));
    s.bump = static_cast<ZtSampleBump*>(PacketOf(vector, node->bump, GV_WRITE));
    const auto* geometry = static_cast<void* const*>(PacketOf(vector, node->geometry, GV_READ));
    s.hasGeometry = geometry && *geometry;
    DefaultShaderEvaluate(&node->shader, &s, pass);
}

const LayerNodeMethods kDefaultMethods = {DefaultNodeFree, DefaultNodeEvaluate, nullptr,
                                          DefaultNodeSetup, nullptr,             nullptr};

void AddDefaultShader(void* shader, StackEvalContext* c)
{
    // Until the shader takes the node, a failure frees it.
    CkptInnerVoid([&] {
        auto* node = static_cast<DefaultNode*>(StdAlloc(sizeof(DefaultNode)));
        CkptArm1(0, DefaultNodeFree, node);
        DefaultShaderDefaults(&node->shader);
        node->output = Packet("shade.output");
        node->flags = Packet("surfFlags");
        node->fog = Packet("surfFog");
        node->bump = Packet("sample.bump");
        node->geometry = Packet("geometry");
        LShaderAddLayer(shader, c->nextSequence--, &kDefaultMethods, "sfilt.defShade", 0, node);
    });
    for (const char* name : {"sample.parms", "sample.ray", "sample.position", "surface.normal", "displace", "fur"})
        LShaderAddPacket(shader, name, VTYPE_GET);
    for (const char* name : {"shade.opacity", "shade.output", "surfFlags", "sample.bump", "surfFog"})
        LShaderAddPacket(shader, name, VTYPE_SET | VTYPE_GET);
}

template <class T>
void Static(void* shader, const char* name, const T& value)
{
    LShaderAddStatic(shader, 1, name, &value, sizeof(T));
}

void AddStatics(void* shader, StackEvalContext* c, const char* component, int surfaceKind, int shaderIndex,
                bool layersWriteOutput, bool layersWriteEnvironment)
{
    const uint8_t mask[12] = {};
    const uint8_t driver[16] = {};
    const ZtTextureValue value = {};
    Static(shader, "sample.mask", mask);
    Static(shader, "sample.driver", driver);
    Static(shader, "texture.value", value);
    if (c->bin) {
        ZtSurfFlags flags{};
        flags.shadeRate = flags.dirMult = flags.indMult = flags.indSat = 1.0f;
        flags.indType = 2;
        flags.surfFlags = DEFSHADE_VISIBILITY;
        Static(shader, "surfFlags", flags);
        ZtSampleParms parms;
        DefaultSurfaceParms(component, &parms);
        Static(shader, "sample.parms", parms);
        if (!(c->vtype && VTypeTestNameSet(c->vtype, "displace"))) {
            ZtDisplace displace{};
            displace.largest = 0.1f;
            Static(shader, "displace", displace);
        }
        if (!layersWriteOutput)
            AddDefaultShader(shader, c);
        const int32_t type[2] = {surfaceKind, shaderIndex};
        LShaderAddStatic(shader, 1, "shaderType", type, sizeof(type));
        LShaderAddGroupInit(shader, 1);
        return;
    }
    if (c->item) {
        if (CineItemTestType(c->item, kLightType)) {
            const uint8_t color[56] = {};
            LShaderAddStatic(shader, 1, "light.color", color, sizeof(color));
        }
        return;
    }
    if (!layersWriteEnvironment) {
        const uint8_t color[16] = {};
        LShaderAddStatic(shader, 1, "environment.color", color, sizeof(color));
    }
}

} // namespace

extern "C" {

void* TLStackEvalTblx(void*, MeshBin* bin, CineItem* item, int surfaceKind, int shaderIndex, const char*,
                      const char*, const char* componentName, void*, TLayerFilterFn, void*)
{
    std::lock_guard<std::mutex> hold(s_buildLock);
    return CkptInner<void*>(nullptr, [&] {
        StackEvalContext* c = nullptr;
        // Until the shader holds the context, a failure frees it; then the
        // shader frees it when it goes.
        void* shader = CkptInner<void*>(nullptr, [&] {
            c = static_cast<StackEvalContext*>(StdAlloc(sizeof(StackEvalContext)));
            *c = StackEvalContext{};
            CkptArm1(0, FreeContext, c);
            c->bin = bin;
            c->item = item;
            c->surfaceKind = surfaceKind;
            c->vtype = VTypeAllocate("sample");
            return LShaderAllocate("sample", FreeContext, c, bin);
        });
        if (!shader)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(0, Release, shader);
        if (bin)
            MeshBinScanInit(bin);
        const bool writesOutput = c->vtype && VTypeTestNameSet(c->vtype, "shade.output");
        const bool writesEnvironment = c->vtype && VTypeTestNameSet(c->vtype, "environment.color");
        AddStatics(shader, c, componentName, surfaceKind, shaderIndex, writesOutput, writesEnvironment);
        return shader;
    });
}

} // extern "C"
